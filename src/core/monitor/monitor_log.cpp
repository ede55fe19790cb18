/*
 * Defines the lumeno.monitor logging category, showing warnings and worse by default.
 */
#include "monitor/monitor_log.h"

Q_LOGGING_CATEGORY(lcMonitor, "lumeno.monitor", QtWarningMsg)
