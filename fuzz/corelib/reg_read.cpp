// The configuration-file reader on arbitrary bytes: reading either parses
// or throws a registry or string exception, and what was read survives
// being written out and read back.
#include <corelib/vornreg.hpp>
#include <corelib/vornstr.hpp>

#include <cstdint>
#include <cstdlib>
#include <list>
#include <sstream>

using namespace vorn;

static std::string s_Write(const IRegistry& reg, IRegistry::TFlags flags)
{
    std::ostringstream os;
    reg.Write(os, flags);
    return os.str();
}

static CRef<CMemoryRegistry> s_Read(const std::string& text,
                                    IRegistry::TFlags flags)
{
    CRef<CMemoryRegistry> reg(new CMemoryRegistry);
    std::istringstream is(text);
    reg->Read(is, flags);
    return reg;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    int flags = size ? (data[0] & 0x3) : 0;
    IRegistry::TFlags read_flags = 0;
    if (flags & 1) read_flags |= IRegistry::fSkipBadLines;
    if (flags & 2) read_flags |= IRegistry::fSpacesInNames;
    CRef<CMemoryRegistry> reg(new CMemoryRegistry);
    std::istringstream is(text);
    try {
        reg->Read(is, read_flags, "fuzz.ini");
    }
    catch (CRegistryException&) {
        return 0;
    }
    catch (CStringException&) {
        return 0;
    }
    // Values are data and must survive a write and a read exactly; comment
    // white space may be normalised once, after which the text is stable.
    const IRegistry::TFlags wflags = read_flags & IRegistry::fSpacesInNames;
    std::string first = s_Write(*reg, wflags);
    CRef<CMemoryRegistry> back = s_Read(first, wflags);
    std::list<std::string> sections;
    reg->EnumerateSections(&sections, wflags);
    for (const std::string& sec : sections) {
        std::list<std::string> entries;
        reg->EnumerateEntries(sec, &entries, wflags);
        for (const std::string& e : entries) {
            if (reg->Get(sec, e, wflags) != back->Get(sec, e, wflags)) {
                abort();
            }
        }
    }
    std::string second = s_Write(*back, wflags);
    if (s_Write(*s_Read(second, wflags), wflags) != second) {
        abort();
    }
    return 0;
}
