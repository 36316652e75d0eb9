// Service mapper replies: the first byte chooses the reader, the rest is
// the reply.  An even byte: a namerd reply, given as the fixed reply text
// of an iterator that asks namerd only; an odd byte: a load balancer's
// service list, read by its resolve step in place of an HTTP exchange.

#include <connect/vorn_service.hpp>
#include <connect/vorn_service_namerd.hpp>
#include <connect/vorn_service_olvane.hpp>
#include "vorn_servicep.hpp"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace vorn;

static std::string s_Reply;

static char* s_FixedRead(SConnNetInfo*, const char*, int* status_code, char** status_message)
{
    if (status_code)
        *status_code = 200;
    if (status_message)
        *status_message = nullptr;
    return strdup(s_Reply.c_str());
}

static SConnNetInfo* s_NetInfo()
{
    static SConnNetInfo* s_Info = [] {
        setenv("FUZZNMD_CONN_NAMERD_ENABLE", "1", 1);
        setenv("FUZZNMD_CONN_YARMAPD_DISABLE", "1", 1);
        setenv("FUZZNMD_CONN_VEXD_DISABLE", "1", 1);
        SConnNetInfo* ni = ConnNetInfo_Create("FUZZNMD");
        // A set client host that the hosts file knows spares a lookup
        // through the resolver for every input.
        std::strcpy(ni->client_host, "localhost");
        SOLVANE_Steps* steps = g_OLVANE_UnitTesting_GetOLVANEFuncs();
        steps->UrlReadAll = s_FixedRead;
        std::free(*g_OLVANE_UnitTesting_Instance());
        *g_OLVANE_UnitTesting_Instance() = strdup("127.0.0.1:1");
        return ni;
    }();
    return s_Info;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!size)
        return 0;
    SConnNetInfo* ni = s_NetInfo();
    s_Reply.assign(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (!(data[0] & 1)) {
        if (s_Reply.empty())
            return 0;
        SERV_NAMERD_SetConnectorSource(s_Reply.c_str());
        TSERV_Type types = data[0] & 0x40 ? fSERV_Http | fSERV_Standalone : 0;
        if (SERV_ITER iter = SERV_Open("FUZZNMD", types, 0, ni)) {
            for (int i = 0; i < 4 && SERV_GetNextInfo(iter); ++i) {
            }
            SERV_Close(iter);
        }
        SERV_NAMERD_SetConnectorSource(nullptr);
    } else {
        SSERV_Info** infos = g_OLVANE_UnitTesting_GetOLVANEFuncs()->ResolveIPPort(
            data[0] & 0x40 ? "/abs/svc" : "fuzzsvc", ni);
        for (size_t i = 0; infos && infos[i]; ++i) {
            if (char* text = SERV_WriteInfo(infos[i]))
                std::free(text);
            std::free(infos[i]);
        }
        std::free(infos);
    }
    return 0;
}
