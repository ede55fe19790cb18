#include "switch/switch_log.h"

Q_LOGGING_CATEGORY(lcSwitch, "lumeno.switch", QtWarningMsg)
