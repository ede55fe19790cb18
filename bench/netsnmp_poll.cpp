// SPDX-FileCopyrightText: 2024-2026 Lumeno
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "netsnmp_poll.h"

#include "monitor/switch_objects.h"

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <cstdlib>
#include <vector>

namespace {

std::vector<oid> parseOid(const std::string &dotted)
{
    std::vector<oid> arcs;
    oid arc = 0;
    for (char c : dotted) {
        if (c == '.') {
            arcs.push_back(arc);
            arc = 0;
        } else {
            arc = arc * 10 + oid(c - '0');
        }
    }
    // The last arc has no dot after it, so it is pushed here.
    arcs.push_back(arc);
    return arcs;
}

// One GET of several objects; keeps each value as the program would (a
// number or the bytes).
bool get(void *session, const std::vector<std::string> &dotted, std::vector<std::string> *values, std::string *error)
{
    netsnmp_pdu *request = snmp_pdu_create(SNMP_MSG_GET);
    for (const std::string &d : dotted) {
        const std::vector<oid> name = parseOid(d);
        // Each binding goes out with a null value, since a GET carries only the names and the
        // agent fills in the values.
        snmp_add_null_var(request, name.data(), name.size());
    }
    netsnmp_pdu *response = nullptr;
    // Blocks this thread until an answer, a time-out or an error; response stays null unless an
    // answer arrived.
    const int status = snmp_sess_synch_response(session, request, &response);
    bool ok = false;
    // Cleared on every path, so a failed GET leaves no values from an earlier one.
    values->clear();
    if (status != STAT_SUCCESS) {
        *error = dotted.front() + ": " + (status == STAT_TIMEOUT ? "time-out" : "error");
    } else if (response->errstat != SNMP_ERR_NOERROR || !response->variables) {
        *error = dotted.front() + ": error status or no binding";
    } else {
        ok = true;
        // The walk stops at the first binding of a type it does not keep; INTEGERs become decimal
        // text, and OCTET STRINGs keep their raw bytes through val_len, zero bytes included.
        for (const netsnmp_variable_list *v = response->variables; ok && v; v = v->next_variable) {
            switch (v->type) {
            case ASN_INTEGER:
                values->push_back(std::to_string(*v->val.integer));
                break;
            case ASN_OCTET_STR:
                values->emplace_back(reinterpret_cast<const char *>(v->val.string), v->val_len);
                break;
            default:
                *error = dotted.front() + ": unexpected type";
                ok = false;
            }
        }
        // Rejects an answer with fewer or more bindings than objects asked, even when every
        // binding had a kept type.
        if (ok && values->size() != dotted.size()) {
            *error = dotted.front() + ": not one binding per object";
            ok = false;
        }
    }
    // Freed on every path that got an answer, the error-status path included.
    if (response)
        snmp_free_pdu(response);
    return ok;
}

// The objects prefix.1 to prefix.count, perGet to a GET.
bool getAll(void *session, const std::string &prefix, int count, int perGet, std::vector<std::string> *values,
            std::string *error)
{
    values->clear();
    std::vector<std::string> answer;
    // Chunks of perGet consecutive indexes: with count 52 and perGet 13, first takes 1, 14, 27 and
    // 40, so four GETs; with perGet 1 it makes 52 GETs. The first failed GET ends the walk.
    for (int first = 1; first <= count; first += perGet) {
        std::vector<std::string> names;
        for (int n = first; n <= count && n < first + perGet; ++n)
            names.push_back(prefix + std::to_string(n));
        if (!get(session, names, &answer, error))
            return false;
        values->insert(values->end(), answer.begin(), answer.end());
    }
    return true;
}

} // namespace

void netsnmpInit()
{
    // Numeric OIDs only: no MIB files to load, no state files to write.
    setenv("MIBS", "", 1);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_PERSIST_STATE, 1);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_LOAD, 1);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_SAVE, 1);
    // Comes after the settings above so that the library starts with them in force; "poll-bench"
    // is the application name it is given.
    init_snmp("poll-bench");
}

bool netsnmpPoll(const std::string &host, int port, const std::string &community, int count, int perGet,
                 std::string *error)
{
    netsnmp_session settings;
    snmp_sess_init(&settings);
    const std::string peer = "udp:" + host + ":" + std::to_string(port);
    // A writable copy because the session's community field is a non-const byte pointer; peer and
    // communityCopy both outlive the session, which is closed before this function returns.
    std::string communityCopy = community;
    settings.peername = const_cast<char *>(peer.c_str());
    settings.version = SNMP_VERSION_2c;
    settings.community = reinterpret_cast<u_char *>(communityCopy.data());
    settings.community_len = communityCopy.size();
    // Net-SNMP takes the timeout in microseconds.
    settings.timeout = 5 * 1000 * 1000; // same as the program: 5 s, one resend
    settings.retries = 1;
    void *session = snmp_sess_open(&settings);
    if (!session) {
        *error = "cannot open a Net-SNMP session to " + peer;
        return false;
    }
    std::vector<std::string> values;
    // getAll clears values first, so the link states read next replace the VLAN values, and only
    // the link states reach the number check below.
    bool ok = getAll(session, switch_objects::kLldpVlanOid.toStdString(), count, perGet, &values, error);
    ok = ok && getAll(session, switch_objects::kLinkStateOid.toStdString(), count, perGet, &values, error);
    // strtol must consume the whole text: "12" passes, while "" or "12a" fails.
    for (size_t i = 0; ok && i < values.size(); ++i) {
        char *end = nullptr;
        std::strtol(values[i].c_str(), &end, 10);
        if (values[i].empty() || *end != '\0') {
            *error = "link state is not a number";
            ok = false;
        }
    }
    // Each poll opens and closes its own session.
    snmp_sess_close(session);
    return ok;
}
