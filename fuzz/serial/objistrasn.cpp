// The ASN.1 value notation reader over arbitrary text: reading and skipping
// a record of every kind of value, with a member kept unparsed and parsed
// afterwards.  Any failure must be an exception.
#include <serial/objistrasn.hpp>
#include <serial/delaybuf.hpp>
#include <serial/bitstring.hpp>
#include <serial/impl/classinfo.hpp>
#include <serial/impl/member.hpp>
#include <serial/impl/stdtypes.hpp>
#include <serial/impl/stltypes.hpp>

#include <cstddef>
#include <string>
#include <vector>

using namespace vorn;

namespace {

struct SInner
{
    int                 n = 0;
    std::string         t;
    std::vector<SInner> sub;   // nesting without end is the reader's to refuse
};

struct SRecord
{
    int               i = 0;
    std::string       s;
    double            r = 0;
    bool              b = false;
    std::vector<char> o;
    CBitString        bits;
    std::vector<int>  list;
    SInner            inner;
    // Keeps the text of inner while it is unparsed. It is not added as a member of its own: it is
    // attached to inner in s_Record(), so it has no name in the input.
    CDelayBuffer      innerBuffer;
    std::vector<SInner> inners;
};

// Measures a member's distance from the start of a live T, which therefore needs a default
// constructor. The result is that distance dressed as a pointer, for AddMember() to take, and must
// not be dereferenced.
template<class T, class M>
const void* s_Offset(M T::*member)
{
    T probe;
    return reinterpret_cast<const void*>(
        reinterpret_cast<const char*>(&(probe.*member)) - reinterpret_cast<const char*>(&probe));
}

TTypeInfo s_Inner(void);

TTypeInfo s_Inner(void)
{
    static TTypeInfo info = [] {
        CMutexGuard guard(GetTypeInfoMutex());
        CClassTypeInfo* c = new CClassTypeInfo(
            sizeof(SInner), "Inner", static_cast<const void*>(0),
            [](TTypeInfo, CObjectMemoryPool*) -> TObjectPtr { return new SInner; },
            typeid(SInner), 0);
        c->AddMember("n", s_Offset(&SInner::n), CTypeRef(CStdTypeInfo<int>::GetTypeInfo()));
        c->AddMember("t", s_Offset(&SInner::t),
                     CTypeRef(CStdTypeInfo<std::string>::GetTypeInfo()))->SetOptional();
        // The element type is given as the address of s_Inner, not as a call to it. Calling it
        // here would re-enter the initialization of the static info that is still running; the
        // address lets the description refer to itself and be resolved later.
        c->AddMember("sub", s_Offset(&SInner::sub),
                     CTypeRef(&CStlClassInfo_vector<SInner>::GetTypeInfo,
                              CTypeRef(&s_Inner)))->SetOptional();
        // Inner's members may come in any order, so { t "a", n 1 } reads as well as { n 1, t "a"
        // }. Record does not ask for this and keeps the declared order.
        c->SetRandomOrder();
        c->AssignItemsTags();
        return c;
    }();
    return info;
}

const CClassTypeInfo* s_Record(void)
{
    static const CClassTypeInfo* info = [] {
        // The guard is still held when s_Inner() is called below, and on its first use that
        // function takes the same mutex again, so the lock must allow nesting within one thread.
        CMutexGuard guard(GetTypeInfoMutex());
        CClassTypeInfo* c = new CClassTypeInfo(
            sizeof(SRecord), "Record", static_cast<const void*>(0),
            [](TTypeInfo, CObjectMemoryPool*) -> TObjectPtr { return new SRecord; },
            typeid(SRecord), 0);
        c->AddMember("i", s_Offset(&SRecord::i), CTypeRef(CStdTypeInfo<int>::GetTypeInfo()));
        c->AddMember("s", s_Offset(&SRecord::s),
                     CTypeRef(CStdTypeInfo<std::string>::GetTypeInfo()))->SetOptional();
        c->AddMember("r", s_Offset(&SRecord::r),
                     CTypeRef(CStdTypeInfo<double>::GetTypeInfo()))->SetOptional();
        c->AddMember("b", s_Offset(&SRecord::b),
                     CTypeRef(CStdTypeInfo<bool>::GetTypeInfo()))->SetOptional();
        c->AddMember("o", s_Offset(&SRecord::o),
                     CTypeRef(CStdTypeInfo<std::vector<char> >::GetTypeInfo()))->SetOptional();
        c->AddMember("bits", s_Offset(&SRecord::bits),
                     CTypeRef(CStdTypeInfo<CBitString>::GetTypeInfo()))->SetOptional();
        c->AddMember("list", s_Offset(&SRecord::list),
                     CTypeRef(CStlClassInfo_vector<int>::GetTypeInfo(
                         CStdTypeInfo<int>::GetTypeInfo())))->SetOptional();
        // The delay buffer is named by its offset within SRecord, like the members, and not by a
        // real address. The casts only fit the untyped constant pointer from s_Offset() to the
        // parameter's type.
        c->AddMember("inner", s_Offset(&SRecord::inner), CTypeRef(s_Inner()))
            ->SetOptional()
            ->SetDelayBuffer(const_cast<CDelayBuffer*>(static_cast<const CDelayBuffer*>(
                s_Offset(&SRecord::innerBuffer))));
        c->AddMember("inners", s_Offset(&SRecord::inners),
                     CTypeRef(CStlClassInfo_vector<SInner>::GetTypeInfo(s_Inner())))
            ->SetOptional();
        c->AssignItemsTags();
        return c;
    }();
    return info;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool quiet = (SetDiagPostLevel(eDiag_Fatal), true);
    (void) quiet;
    const char* text = reinterpret_cast<const char*>(data);
    try {
        CObjectIStreamAsn in(text, size, eFNP_Replace);
        // Several records may follow one another in one input; the limit of four bounds the work.
        // Text with two records ends the loop through EndOfData(), while text with six leaves the
        // last two unread. A new SRecord each time keeps values of one record out of the next.
        for (int objects = 0;  objects < 4  &&  !in.EndOfData();  ++objects) {
            SRecord record;
            in.Read(&record, s_Record());
            // Parses what was kept back for inner, so errors inside that text can surface only
            // now. The call therefore belongs inside the try, while the record is alive.
            record.innerBuffer.Update();
        }
    } catch (CException&) {
    }
    // A second stream starts again from the first byte, and has its own try so that it runs even
    // when the typed read failed. Members that Record does not know are passed over here, and no
    // object is built.
    try {
        CObjectIStreamAsn in(text, size, eFNP_Replace);
        in.SetSkipUnknownMembers(eSerialSkipUnknown_Yes);
        for (int objects = 0;  objects < 4  &&  !in.EndOfData();  ++objects) {
            in.Skip(s_Record());
        }
    } catch (CException&) {
    }
    return 0;
}
