// The binary object reader over arbitrary bytes: typed reads, skips and
// tag patterns must end in a serial or I/O error, never a crash, a hang or
// an unbounded allocation.
#include <serial/objistrasnb.hpp>
#include <serial/bitstring.hpp>
#include <serial/impl/classinfo.hpp>
#include <serial/impl/stdtypes.hpp>
#include <serial/impl/stltypes.hpp>
#include <serial/impl/typeref.hpp>

#include <list>
#include <string>
#include <vector>

using namespace vorn;

namespace {

struct SItem
{
    int         id = 0;
    std::string name;
    double      score = 0;
    std::list<std::list<int> > groups;
    CBitString  flags;
};

TObjectPtr s_Create(TTypeInfo, CObjectMemoryPool*) { return new SItem; }

// Offsets measured on an object: SItem is not standard-layout
template<class M>
const void* Offset(M SItem::*member)
{
    SItem probe;
    return reinterpret_cast<const void*>(
        reinterpret_cast<const char*>(&(probe.*member)) -
        reinterpret_cast<const char*>(&probe));
}

TTypeInfo s_ItemType(void)
{
    static TTypeInfo info = [] {
        CMutexGuard guard(GetTypeInfoMutex());
        CClassTypeInfo* c = new CClassTypeInfo(sizeof(SItem), "Item",
            static_cast<const void*>(0), &s_Create, typeid(SItem), 0);
        c->AddMember("id", Offset(&SItem::id),
                     CTypeRef(CStdTypeInfo<int>::GetTypeInfo()));
        c->AddMember("name", Offset(&SItem::name),
                     CTypeRef(CStdTypeInfo<std::string>::GetTypeInfo()))->SetOptional();
        c->AddMember("score", Offset(&SItem::score),
                     CTypeRef(CStdTypeInfo<double>::GetTypeInfo()))->SetOptional();
        TTypeInfo inner = CStlClassInfo_list<int>::GetTypeInfo(CStdTypeInfo<int>::GetTypeInfo());
        c->AddMember("groups", Offset(&SItem::groups),
                     CTypeRef(CStlClassInfo_list<std::list<int> >::GetTypeInfo(inner)))
            ->SetOptional();
        c->AddMember("flags", Offset(&SItem::flags),
                     CTypeRef(CStdTypeInfo<CBitString>::GetTypeInfo()))->SetOptional();
        c->AssignItemsTags();
        return c;
    }();
    return info;
}

template<class TBody>
void s_Try(TBody body)
{
    try {
        body();
    } catch (CException&) {
        // every refusal of bad input is a toolkit exception
    }
}

} // namespace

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
        std::string s;
        CBitString bits;
        in.ReadString(s, eStringTypeUTF8);
        in.ReadBitString(bits);
        in.ReadDouble();
        in.ReadUint8();
    });
    return 0;
}
