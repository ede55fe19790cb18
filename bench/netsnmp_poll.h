#pragma once

// The same poll as the program's, done with Net-SNMP's own library: one
// session, 2 x count sequential GETs of one binding each. Kept apart from Qt
// because Net-SNMP's headers define many macros.

#include <string>

void netsnmpInit();

// Returns false and sets *error at the first failed GET.
bool netsnmpPoll(const std::string &host, int port, const std::string &community, int count, std::string *error);
