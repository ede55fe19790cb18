/*
 * Installation only keeps the file path it is given: loading reports success without reading
 * anything, while saving, checking and setting the admin password all report false, so no password
 * is ever accepted.
 */
#include "installation.h"

// Placeholder: defaults only, until the installation file lands.

Installation::Installation(QString filePath, QObject *parent)
    : QObject(parent)
    , m_filePath(std::move(filePath))
{
}

QString Installation::defaultFilePath() { return {}; }
bool Installation::load(QString *) { return true; }
bool Installation::save(QString *) { return false; }
bool Installation::hasAdminPassword() const { return false; }
bool Installation::checkAdminPassword(const QString &) const { return false; }
bool Installation::setAdminPassword(const QString &) { return false; }
