#include "snmp_session.h"

// Placeholder until the SNMP session lands.

namespace snmp {

struct Session::Private
{
};

Session::~Session() = default;

std::unique_ptr<Session> Session::open(const QHostAddress &, quint16, const QByteArray &, QString *error)
{
    if (error)
        *error = QStringLiteral("not available");
    return nullptr;
}

QCoro::Task<GetResult> Session::get(const QString &)
{
    co_return GetResult{false, {}, QStringLiteral("not available")};
}

quint16 Session::localPort() const
{
    return 0;
}

} // namespace snmp
