#include "control/control_log.h"

Q_LOGGING_CATEGORY(lcControl, "lumeno.control", QtWarningMsg)
