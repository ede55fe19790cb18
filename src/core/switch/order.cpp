#include "switch/order.h"

#include "common/wording.h"

QString OrderRef::described() const
{
    return number ? QString::number(*number) : wording::quoted(name);
}
