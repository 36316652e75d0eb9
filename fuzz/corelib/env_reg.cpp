// The registry view of environment variables: names of any shape mapped
// to sections and entries by the standard scheme and by a simple prefix
// mapper, and the view enumerated and read.  The input is an environment,
// one "NAME=VALUE" per line; the first line gives the simple mapper's
// section, prefix and suffix, separated by blanks.

#include <corelib/env_reg.hpp>
#include <corelib/vornenv.hpp>
#include <corelib/vorndiag.hpp>

#include <cstdint>
#include <list>
#include <sstream>
#include <string>
#include <vector>

using namespace vorn;

static const bool s_Quiet = (SetDiagPostLevel(eDiag_Fatal), true);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    (void) s_Quiet;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::string head;
    std::getline(in, head);
    std::istringstream words(head);
    std::string section, prefix, suffix;
    words >> section >> prefix >> suffix;

    std::vector<std::string> lines;
    for (std::string line;  std::getline(in, line);  ) {
        if (line.find('=') != std::string::npos)
            lines.push_back(line);
    }
    std::vector<const char*> envp;
    for (const std::string& l : lines)
        envp.push_back(l.c_str());
    envp.push_back(nullptr);

    try {
        CVornEnvironment env(envp.data());
        CEnvironmentRegistry reg(env);
        CRef<CSimpleEnvRegMapper> simple(new CSimpleEnvRegMapper(section, prefix, suffix));
        reg.AddMapper(*simple, CEnvironmentRegistry::ePriority_Max);

        std::list<std::string> sections;
        reg.EnumerateSections(&sections);
        for (const std::string& s : sections) {
            std::list<std::string> entries;
            reg.EnumerateEntries(s, &entries);
            for (const std::string& e : entries) {
                reg.Get(s, e);
                reg.HasEntry(s, e);
            }
        }
        // each variable through both mappers and back
        CVornEnvRegMapper standard;
        for (const std::string& l : lines) {
            const std::string name = l.substr(0, l.find('='));
            for (const IEnvRegMapper* m : {static_cast<const IEnvRegMapper*>(&standard),
                                           static_cast<const IEnvRegMapper*>(simple.GetPointer())}) {
                std::string s, e;
                if (m->EnvToReg(name, s, e)) {
                    m->RegToEnv(s, e);
                    reg.Get(s, e);
                }
            }
        }
    } catch (const CException&) {
    }
    return 0;
}
