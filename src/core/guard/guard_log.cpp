#include "guard/guard_log.h"

Q_LOGGING_CATEGORY(lcGuard, "lumeno.guard", QtWarningMsg)
