#include "site/site_log.h"

Q_LOGGING_CATEGORY(lcSite, "lumeno.site", QtWarningMsg)
