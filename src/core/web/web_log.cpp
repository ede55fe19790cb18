/*
 * Defines the lumeno.web category, with warnings and above enabled by default.
 */
#include "web/web_log.h"

Q_LOGGING_CATEGORY(lcWeb, "lumeno.web", QtWarningMsg)
