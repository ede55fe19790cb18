// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The same poll as the program's, done with Net-SNMP's own library: one
// session, the count VLAN objects then the count link states, `perGet`
// objects to a GET, one GET at a time. Kept apart from Qt because Net-SNMP's
// headers define many macros.

#include <string>

void netsnmpInit();

// Returns false and sets *error at the first failed GET.
bool netsnmpPoll(const std::string &host, int port, const std::string &community, int count, int perGet,
                 std::string *error);
