// The binary object reader over arbitrary bytes: typed reads, skips and
// tag patterns must end in a serial or I/O error, never a crash, a hang or
// an unbounded allocation.
#include <serial/objistrasnb.hpp>
#include "fuzz_types.hpp"

#include <string>
#include <vector>

using namespace vorn;
using namespace fuzz_serial;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* bytes = reinterpret_cast<const char*>(data);
    TTypeInfo item = s_ItemType();
    s_Try([&] {
        CObjectIStreamAsnBinary in(bytes, size, eFNP_Replace);
        SItem obj;
        in.Read(&obj, item);
    });
    s_Try([&] {
        CObjectIStreamAsnBinary in(bytes, size, eFNP_Replace);
        in.SetSkipUnknownMembers(eSerialSkipUnknown_Yes);
        in.Skip(item);
    });
    s_Try([&] {
        CObjectIStreamAsnBinary in(bytes, size, eFNP_Replace);
        while (true) {
            in.SkipAnyContent();
        }
    });
    s_Try([&] {
        CObjectIStreamAsnBinary in(bytes, size, eFNP_Replace);
        std::vector<int> pattern;
        in.GetTagPattern(pattern, 300);
    });
    s_Try([&] {
        CObjectIStreamAsnBinary in(bytes, size, eFNP_Replace);
        CObjectIStream::TTypeInfoSet known{item};
        in.GuessDataType(known, 16, 4096);
        SItem obj;
        in.Read(&obj, item);
    });
    s_Try([&] {
        CObjectIStreamAsnBinary in(bytes, size, eFNP_Replace);
        std::string s;
        CBitString bits;
        in.ReadString(s, eStringTypeUTF8);
        in.ReadBitString(bits);
        in.ReadDouble();
        in.ReadUint8();
    });
    return 0;
}
