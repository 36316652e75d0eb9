// Configuration files found through the meta-registry and joined by
// ".Inherits" chains.  The input is up to five files separated by lines
// "%%": the main file "main.ini", then "a.ini", "b.ini", ".crc" and "d"
// (a name without extension), all in one directory.  Loading ends, with or
// without an exception, whatever the chains (cycles included).
#include "../fuzz_files.hpp"

#include <corelib/metareg.hpp>
#include <corelib/vornreg.hpp>

#include <cstdint>
#include <string>
#include <vector>

using namespace vorn;

static const bool s_Quiet = (SetDiagPostLevel(eDiag_Fatal), true);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    (void) s_Quiet;
    static const std::string dir = fuzz_files::TempDir("vorn_fuzz_reg");
    if (dir.empty())
        return 0;
    static const char* const kNames[] = {"main.ini", "a.ini", "b.ini", ".crc", "d"};
    const std::string all(reinterpret_cast<const char*>(data), size);
    size_t from = 0;
    for (const char* name : kNames) {
        const size_t sep = all.find("\n%%\n", from);
        const std::string part = from > all.size() ? std::string()
                               : sep == std::string::npos ? all.substr(from)
                                                          : all.substr(from, sep - from);
        fuzz_files::WriteFile(dir + "/" + name, part.data(), part.size());
        from = sep == std::string::npos ? all.size() + 1 : sep + 4;
    }
    const IRegistry::TFlags flags = size ? (data[0] & 1 ? IRegistry::fSpacesInNames : 0) : 0;
    try {
        CRef<CVornRegistry> reg(new CVornRegistry);
        CMetaRegistry::Load("main", CMetaRegistry::eStyle_IniFile, CMetaRegistry::fNoCache,
                            flags, reg.GetPointer(), dir);
        reg->Get("VORN", ".Inherits");
        reg->Get("a", "x");
    } catch (CException&) {
    }
    try {
        CRef<CCompoundRWRegistry> reg(new CCompoundRWRegistry);
        CMetaRegistry::Load(dir + "/c", CMetaRegistry::eStyle_HiddenRc,
                            CMetaRegistry::fNoCache, flags, reg.GetPointer());
    } catch (CException&) {
    }
    return 0;
}
