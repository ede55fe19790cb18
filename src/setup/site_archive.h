// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// One file that holds a whole site, for backing up a control PC and setting
// up its replacement: the settings file and the installation file as they
// are stored (the admin password and the control token only as their salted
// hashes; the switch password and the community as the installation file
// keeps them, so the export is owner-only too).

#include <QString>

struct SiteFiles
{
    QString settings; // settings.json
    QString installation; // installation.json
};

// Writes both files into one export at `path` (mode 0600, atomically).
// Refuses, writing nothing, when either file cannot be read; an absent file
// counts as empty (a fresh installation). Returns an error text, or "".
QString exportSite(const SiteFiles &files, const QString &path);

// Replaces both files with the contents of the export at `path`. Everything
// is checked before anything is written: a file that is not an export, or
// whose settings or installation this version cannot read, changes nothing.
// Returns an error text, or "".
QString importSite(const QString &path, const SiteFiles &files);
