/*
 * Defines the catalog's logging category, with messages below warning level off by default.
 */
#include "catalog/catalog_log.h"

Q_LOGGING_CATEGORY(lcCatalog, "lumeno.catalog", QtWarningMsg)
