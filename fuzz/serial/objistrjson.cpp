// The JSON reader over arbitrary text: reading and skipping a record of
// every kind of value, with a recursive member, in each binary data form,
// and an open record whose unknown keys are any-content values.
// Any failure must be an exception.
#include <serial/objistrjson.hpp>
#include <serial/bitstring.hpp>
#include <serial/enumvalues.hpp>
#include <serial/impl/classinfo.hpp>
#include <serial/impl/enumerated.hpp>
#include <serial/impl/member.hpp>
#include <serial/impl/ptrinfo.hpp>
#include <serial/impl/stdtypes.hpp>
#include <serial/impl/stltypes.hpp>
#include <serial/serialobject.hpp>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

using namespace vorn;

namespace {

// Counted, so that a node whose read fails is freed by the reader.
struct SNode : public CObject
{
    int    n = 0;
    SNode* next = nullptr;
    SNode() = default;
    // the element vector copies its nodes as it grows
    SNode(const SNode& other) : CObject(), n(other.n), next(other.next ? new SNode(*other.next) : 0) {}
    // Copy and swap: the deep copy is finished before this node changes, so a throw while copying
    // leaves it as it was. After the swaps the local copy holds the old chain and frees it on
    // leaving the block.
    SNode& operator=(const SNode& other)
    {
        if (this != &other) {
            SNode copy(other);
            std::swap(n, copy.n);
            std::swap(next, copy.next);
        }
        return *this;
    }
    ~SNode() { delete next; }
};

struct SRecord
{
    int               i = 0;
    std::string       s;
    std::string       u;
    double            r = 0;
    bool              b = false;
    char              c = 0;
    int               e = 0;
    std::vector<char> o;
    CBitString        bits;
    std::vector<int>  list;
    std::vector<SNode> nodes;
    // Owned raw pointer, deleted with the record. An implicit copy would duplicate the bare
    // pointer and have two records delete one node, so a record has to be used in place and not
    // copied.
    SNode*            node = nullptr;
    ~SRecord() { delete node; }
};

// Gives the distance in bytes from the start of T to the member, carried in a pointer because that
// is the form AddMember takes here. It is measured on a real probe object, so T must be default
// constructible, and the result must not be dereferenced.
template<class T, class M>
const void* s_Offset(M T::*member)
{
    T probe;
    return reinterpret_cast<const void*>(
        reinterpret_cast<const char*>(&(probe.*member)) - reinterpret_cast<const char*>(&probe));
}

TTypeInfo s_Node(void);

TTypeInfo s_NodePointer(void)
{
    static TTypeInfo info = [] {
        // If s_Node() has not run yet, it takes the same mutex again while this guard holds it, so
        // the mutex has to allow repeated locking by one thread.
        CMutexGuard guard(GetTypeInfoMutex());
        return CPointerTypeInfo::GetTypeInfo(s_Node());
    }();
    return info;
}

TTypeInfo s_Node(void)
{
    static TTypeInfo info = [] {
        CMutexGuard guard(GetTypeInfoMutex());
        CClassTypeInfo* c = new CClassTypeInfo(
            sizeof(SNode), "Node", static_cast<const CObject*>(0),
            [](TTypeInfo, CObjectMemoryPool*) -> TObjectPtr {
                // The class info is told above that its objects are CObject, so the factory
                // converts to that base before the address loses its type.
                return static_cast<CObject*>(new SNode);
            },
            typeid(SNode), 0);
        c->AddMember("n", s_Offset(&SNode::n), CTypeRef(CStdTypeInfo<int>::GetTypeInfo()))
            ->SetOptional();
        // Passes the address of the function instead of calling it. A call could lead back into
        // s_Node() while its static is still being initialized, which C++ does not allow. Being
        // optional, next can be left out, and that ends a chain.
        c->AddMember("next", s_Offset(&SNode::next), CTypeRef(&s_NodePointer))->SetOptional();
        return c;
    }();
    return info;
}

const CEnumeratedTypeValues* s_Values(void)
{
    static const CEnumeratedTypeValues* values = [] {
        CEnumeratedTypeValues* v = new CEnumeratedTypeValues("Kind", false);
        v->AddValue("one", 1);
        v->AddValue("two-words", 2);
        return v;
    }();
    return values;
}

const CClassTypeInfo* s_Record(void)
{
    static const CClassTypeInfo* info = [] {
        CMutexGuard guard(GetTypeInfoMutex());
        CClassTypeInfo* c = new CClassTypeInfo(
            sizeof(SRecord), "Record-1", static_cast<const void*>(0),
            [](TTypeInfo, CObjectMemoryPool*) -> TObjectPtr { return new SRecord; },
            typeid(SRecord), 0);
        // Every member is added through this helper and so is optional: an object with few keys,
        // or none, still makes a record.
        auto add = [&](const char* name, const void* place, TTypeInfo type) {
            c->AddMember(name, place, CTypeRef(type))->SetOptional();
        };
        add("i", s_Offset(&SRecord::i), CStdTypeInfo<int>::GetTypeInfo());
        add("s-s", s_Offset(&SRecord::s), CStdTypeInfo<std::string>::GetTypeInfo());
        add("u", s_Offset(&SRecord::u), CStdTypeInfo<utf8_string_type>::GetTypeInfo());
        add("r", s_Offset(&SRecord::r), CStdTypeInfo<double>::GetTypeInfo());
        add("b", s_Offset(&SRecord::b), CStdTypeInfo<bool>::GetTypeInfo());
        add("c", s_Offset(&SRecord::c), CStdTypeInfo<char>::GetTypeInfo());
        add("e", s_Offset(&SRecord::e), new CEnumeratedTypeInfo(sizeof(int), s_Values(), true));
        add("o", s_Offset(&SRecord::o), CStdTypeInfo<std::vector<char> >::GetTypeInfo());
        add("bits", s_Offset(&SRecord::bits), CStdTypeInfo<CBitString>::GetTypeInfo());
        add("list", s_Offset(&SRecord::list),
            CStlClassInfo_vector<int>::GetTypeInfo(CStdTypeInfo<int>::GetTypeInfo()));
        // Here nodes sit in the vector by value, while the node member below holds one behind a
        // pointer, so SNode is reached in both forms.
        add("nodes", s_Offset(&SRecord::nodes), CStlClassInfo_vector<SNode>::GetTypeInfo(s_Node()));
        add("node", s_Offset(&SRecord::node), s_NodePointer());
        c->AssignItemsTags();
        return c;
    }();
    return info;
}

/// Open ::= { i INTEGER OPTIONAL, x any content, rest any content list }
struct SOpen
{
    int                            i = 0;
    CAnyContentObject              x;
    std::vector<CAnyContentObject> rest;
};

const CClassTypeInfo* s_Open(void)
{
    static const CClassTypeInfo* info = [] {
        CMutexGuard guard(GetTypeInfoMutex());
        CClassTypeInfo* c = new CClassTypeInfo(
            sizeof(SOpen), "Open", static_cast<const void*>(0),
            [](TTypeInfo, CObjectMemoryPool*) -> TObjectPtr { return new SOpen; },
            typeid(SOpen), 0);
        c->AddMember("i", s_Offset(&SOpen::i), CTypeRef(CStdTypeInfo<int>::GetTypeInfo()))
            ->SetOptional();
        c->AddMember("x", s_Offset(&SOpen::x), CTypeRef(CAnyContentObject::GetTypeInfo()))
            ->SetOptional()->SetAnyContent();
        c->AddMember("rest", s_Offset(&SOpen::rest),
                     CTypeRef(CStlClassInfo_vector<CAnyContentObject>::GetTypeInfo(
                                  CAnyContentObject::GetTypeInfo())))
            ->SetOptional()->SetNotag()->SetAnyContent();
        return c;
    }();
    return info;
}

} // namespace

// Runs the same text through separate rounds: reading records, skipping records, then reading and
// skipping the open type. Each round has its own stream and try block, so an exception in one does
// not keep the later ones from running. The handlers take CException alone; an exception of
// another type leaves the function.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    const char* text = reinterpret_cast<const char*>(data);
    // the first byte picks the binary data form and the string encoding
    auto form = CObjectIStreamJson::EBinaryDataFormat(data[0] & 7);
    // For a first byte of 26 the form is 26 & 7 = 2 and the encoding is (26 >> 3) % 5 = 3. For 255
    // they are 7 and 31 % 5 = 1.
    EEncoding encoding = EEncoding((data[0] >> 3) % 5);
    ++text;
    --size;
    try {
        CObjectIStreamJson in;
        in.OpenFromBuffer(text, size);
        in.SetBinaryDataFormat(form);
        in.SetDefaultStringEncoding(encoding);
        in.FixNonPrint(eFNP_Allow);
        for (int objects = 0;  objects < 4  &&  !in.EndOfData();  ++objects) {
            // A fresh record for each object: no values carry over, and its destructor also runs
            // when Read throws.
            SRecord record;
            in.Read(&record, s_Record());
        }
    } catch (CException&) {
    }
    try {
        CObjectIStreamJson in;
        in.OpenFromBuffer(text, size);
        in.SetBinaryDataFormat(form);
        in.SetSkipUnknownMembers(eSerialSkipUnknown_Yes);
        in.SetSkipUnknownVariants(eSerialSkipUnknown_Yes);
        for (int objects = 0;  objects < 4  &&  !in.EndOfData();  ++objects) {
            // Skipping takes the type alone, so the text is walked without any SRecord to fill.
            in.Skip(s_Record());
        }
    } catch (CException&) {
    }
    for (bool skip : {false, true}) {
        try {
            CObjectIStreamJson in;
            in.OpenFromBuffer(text, size);
            for (int objects = 0;  objects < 4  &&  !in.EndOfData();  ++objects) {
                if (skip) {
                    in.Skip(s_Open());
                } else {
                    SOpen open;
                    in.Read(&open, s_Open());
                }
            }
        } catch (CException&) {
        }
    }
    return 0;
}
