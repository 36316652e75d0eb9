// Connection settings from the environment and the registry: a net-info
// record made for a service, single values looked up as the connectors
// and the TLS set-up read them, and the service-name redirection behind
// both.  The input is lines: the first names the service; "NAME=VALUE"
// sets an environment variable, "[SECTION]NAME=VALUE" a registry entry,
// and "?PARAM" asks for one value (its first byte also sets the buffer
// size).  Everything set is taken back after the input.

#include <connect/vorn_connutil.hpp>
#include <connect/vorn_core.hpp>
#include <connect/vorn_core_cxx.hpp>
#include <corelib/vornreg.hpp>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

using namespace vorn;

namespace {

CMemoryRegistry& s_Registry(void)
{
    static CMemoryRegistry* reg = [] {
        CMemoryRegistry* r = new CMemoryRegistry;
        CORE_SetREG(REG_cxx2c(static_cast<IRWRegistry*>(r)));
        CORE_SetLOG(nullptr);
        return r;
    }();
    return *reg;
}

void s_Lookup(const char* service, const char* param, size_t size)
{
    std::vector<char> value(size ? size : 1);
    ConnNetInfo_GetValue(service, param, value.data(), size, "default");
    if (size && std::memchr(value.data(), '\0', size) == nullptr)
        std::abort();   // a value always ends within its buffer
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CMemoryRegistry& reg = s_Registry();
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::string service;
    std::getline(in, service);
    std::vector<std::string> env, params;
    for (std::string line;  std::getline(in, line);  ) {
        if (line.empty())
            continue;
        if (line[0] == '?') {
            params.push_back(line.substr(1));
            continue;
        }
        size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        if (line[0] == '[') {
            size_t close = line.find(']');
            if (close == std::string::npos  ||  close > eq)
                continue;
            try {
                reg.Set(line.substr(1, close - 1), line.substr(close + 1, eq - close - 1),
                        line.substr(eq + 1));
            } catch (const CException&) {
            }
        } else if (eq > 0  &&  line.find('\0') == std::string::npos) {
            std::string name = line.substr(0, eq);
            if (setenv(name.c_str(), line.c_str() + eq + 1, 1) == 0)
                env.push_back(name);
        }
    }
    const char* svc = service.find('\0') == std::string::npos ? service.c_str() : "";

    if (SConnNetInfo* info = ConnNetInfo_Create(svc)) {
        SConnNetInfo* copy = ConnNetInfo_Clone(info);
        std::free(ConnNetInfo_URL(copy));
        ConnNetInfo_Destroy(copy);
        ConnNetInfo_Destroy(info);
    }
    for (const std::string& p : params) {
        if (p.find('\0') == std::string::npos)
            s_Lookup(svc, p.c_str() + (p.empty() ? 0 : 1),
                     p.empty() ? 0 : size_t(uint8_t(p[0])) % 40);
    }
    // The TLS set-up's own settings, with the buffers it reads them into.
    char cafile[1024], level[32], usessl[32];
    ConnNetInfo_GetValue(nullptr, "TLS_CAFILE", cafile, sizeof(cafile), "/etc/ssl/cert.pem");
    ConnNetInfo_GetValue(nullptr, "TLS_LOGLEVEL", level, sizeof(level), nullptr);
    (void) std::strtol(level, nullptr, 10);
    ConnNetInfo_GetValue(nullptr, "USESSL", usessl, sizeof(usessl), nullptr);
    (void) ConnNetInfo_Boolean(usessl);
    free(SERV_ServiceName(svc));

    for (const std::string& name : env)
        unsetenv(name.c_str());
    reg.Clear();
    return 0;
}
