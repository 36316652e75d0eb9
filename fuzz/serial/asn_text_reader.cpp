// The ASN.1 value notation reader over arbitrary text: typed reads and
// skips must end in a serial or I/O error, never a crash, a hang or an
// unbounded allocation.
#include <serial/objistrasn.hpp>
#include "fuzz_types.hpp"

#include <string>

using namespace vorn;
using namespace fuzz_serial;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    TTypeInfo item = s_ItemType();
    s_Try([&] {
        CObjectIStreamAsn in(text, size, eFNP_Replace);
        SItem obj;
        in.Read(&obj, item);
    });
    s_Try([&] {
        CObjectIStreamAsn in(text, size, eFNP_Replace);
        in.SetSkipUnknownMembers(eSerialSkipUnknown_Yes);
        in.Skip(item);
    });
    s_Try([&] {
        CObjectIStreamAsn in(text, size, eFNP_Replace);
        in.SkipAnyContentObject();
    });
    return 0;
}
