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
    arcs.push_back(arc);
    return arcs;
}

// One GET; keeps the value as the program would (a number or the bytes).
bool get(void *session, const std::string &dotted, std::string *value, std::string *error)
{
    const std::vector<oid> name = parseOid(dotted);
    netsnmp_pdu *request = snmp_pdu_create(SNMP_MSG_GET);
    snmp_add_null_var(request, name.data(), name.size());
    netsnmp_pdu *response = nullptr;
    const int status = snmp_sess_synch_response(session, request, &response);
    bool ok = false;
    if (status != STAT_SUCCESS) {
        *error = dotted + ": " + (status == STAT_TIMEOUT ? "time-out" : "error");
    } else if (response->errstat != SNMP_ERR_NOERROR || !response->variables) {
        *error = dotted + ": error status or no binding";
    } else {
        const netsnmp_variable_list *v = response->variables;
        switch (v->type) {
        case ASN_INTEGER:
            *value = std::to_string(*v->val.integer);
            ok = true;
            break;
        case ASN_OCTET_STR:
            value->assign(reinterpret_cast<const char *>(v->val.string), v->val_len);
            ok = true;
            break;
        default:
            *error = dotted + ": unexpected type";
        }
    }
    if (response)
        snmp_free_pdu(response);
    return ok;
}

} // namespace

void netsnmpInit()
{
    // Numeric OIDs only: no MIB files to load, no state files to write.
    setenv("MIBS", "", 1);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_PERSIST_STATE, 1);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_LOAD, 1);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_SAVE, 1);
    init_snmp("poll-bench");
}

bool netsnmpPoll(const std::string &host, int port, const std::string &community, int count, std::string *error)
{
    netsnmp_session settings;
    snmp_sess_init(&settings);
    const std::string peer = "udp:" + host + ":" + std::to_string(port);
    std::string communityCopy = community;
    settings.peername = const_cast<char *>(peer.c_str());
    settings.version = SNMP_VERSION_2c;
    settings.community = reinterpret_cast<u_char *>(communityCopy.data());
    settings.community_len = communityCopy.size();
    settings.timeout = 5 * 1000 * 1000; // same as the program: 5 s, one resend
    settings.retries = 1;
    void *session = snmp_sess_open(&settings);
    if (!session) {
        *error = "cannot open a Net-SNMP session to " + peer;
        return false;
    }
    bool ok = true;
    std::string value;
    for (int n = 1; ok && n <= count; ++n)
        ok = get(session, switch_objects::kLldpVlanOid.toStdString() + std::to_string(n), &value, error);
    for (int n = 1; ok && n <= count; ++n) {
        ok = get(session, switch_objects::kLinkStateOid.toStdString() + std::to_string(n), &value, error);
        if (ok) {
            char *end = nullptr;
            std::strtol(value.c_str(), &end, 10);
            if (value.empty() || *end != '\0') {
                *error = "link state is not a number";
                ok = false;
            }
        }
    }
    snmp_sess_close(session);
    return ok;
}
