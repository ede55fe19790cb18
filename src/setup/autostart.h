// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The XDG autostart entry that starts the controller when its user logs in
// (a dedicated control PC logs that user in by itself).

#include <QString>

// <per-user config folder>/autostart/com.lumeno.AvmeshController.desktop
QString autostartEntryPath();

// Writes the entry (atomically), starting `program`. Returns an error text, or "".
QString writeAutostartEntry(const QString &path, const QString &program);
// Removes it; an absent entry is no error. Returns an error text, or "".
QString removeAutostartEntry(const QString &path);
