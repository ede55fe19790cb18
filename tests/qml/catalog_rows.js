// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

.pragma library

// The rows of a catalog model (ZoneNamesModel, DisplayInfoModel,
// SourceNamesModel) as the tests compare them.

// One field of every row, in list order: field(ZoneNamesModel, "zoneName").
function field(model, name) {
    const values = []
    for (let row = 0; row < model.count; ++row)
        values.push(model.get(row)[name])
    return values
}
