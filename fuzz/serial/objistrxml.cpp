// The XML reader over arbitrary text: reading and skipping records in the
// default and the enforced standard form, with a recursive member, a choice,
// an enumeration, a member kept unparsed and parsed afterwards, and free
// content.  Any failure must be an exception.
#include "fuzz_types.hpp"
#include <serial/objistrxml.hpp>
#include <serial/delaybuf.hpp>
#include <serial/serialobject.hpp>
#include <serial/impl/choice.hpp>
#include <serial/impl/enumerated.hpp>
#include <serial/impl/member.hpp>

#include <cstddef>
#include <string>
#include <vector>

using namespace vorn;
using namespace fuzz_serial;

namespace {

// A choice between leaf and nodes, with which holding the selected index and 0 meaning none. Both
// fields exist side by side rather than in a union, so destruction need not look at which.
struct SNode
{
    TMemberIndex       which = 0;
    int                leaf = 0;
    std::vector<SNode> nodes;   // nesting without end is the reader's to refuse
};

/// The standard form: members without prefix, an attribute list first.
struct SAttrs { int id = 0; std::string lang; };
struct STagged
{
    SAttrs attrs;
    int count = 0;
    std::vector<std::string> names;
    CAnyContentObject extra;
};

// The fields item and later share one type, as do bytes and packed; the pairs differ in how
// s_Doc() registers them. laterBuffer is not registered as a member itself: it serves later and
// holds its unparsed form.
struct SDoc
{
    SItem        item;
    SNode        node;
    int          kind = 0;
    bool         flag = false;
    std::vector<char> bytes;
    std::vector<char> packed;
    SItem        later;
    CDelayBuffer laterBuffer;
    STagged      tagged;
};

// Builds a T to measure how far a member lies from its start and returns that byte count as a
// pointer value, not to be dereferenced. The first field of SAttrs, id, gives 0: a null pointer
// here is a valid place.
template<class T, class M>
const void* s_Offset(M T::*member)
{
    T probe;
    return reinterpret_cast<const void*>(
        reinterpret_cast<const char*>(&(probe.*member)) - reinterpret_cast<const char*>(&probe));
}

TTypeInfo s_Node(void);

TTypeInfo s_Node(void)
{
    static TTypeInfo info = [] {
        CMutexGuard guard(GetTypeInfoMutex());
        CChoiceTypeInfo* c = new CChoiceTypeInfo(
            sizeof(SNode), "Node", static_cast<const void*>(0),
            [](TTypeInfo, CObjectMemoryPool*) -> TObjectPtr { return new SNode; },
            typeid(SNode),
            [](const CChoiceTypeInfo*, TConstObjectPtr p) {
                return static_cast<const SNode*>(p)->which;
            },
            [](const CChoiceTypeInfo*, TObjectPtr p, TMemberIndex i, CObjectMemoryPool*) {
                // Selecting a variant, like the reset below, changes which alone; leaf and nodes
                // keep their values.
                static_cast<SNode*>(p)->which = i;
            },
            [](const CChoiceTypeInfo*, TObjectPtr p) {
                static_cast<SNode*>(p)->which = 0;
            });
        c->AddVariant("leaf", s_Offset(&SNode::leaf), CTypeRef(CStdTypeInfo<int>::GetTypeInfo()));
        // The vector type is described by a function and its argument, with s_Node passed by
        // address. Calling it here would re-enter the initialization of its own static.
        c->AddVariant("nodes", s_Offset(&SNode::nodes),
                      CTypeRef(&CStlClassInfo_vector<SNode>::GetTypeInfo, CTypeRef(&s_Node)));
        return c;
    }();
    return info;
}

TTypeInfo s_Tagged(void)
{
    static TTypeInfo info = [] {
        CMutexGuard guard(GetTypeInfoMutex());
        CClassTypeInfo* a = new CClassTypeInfo(
            sizeof(SAttrs), "", static_cast<const void*>(0),
            [](TTypeInfo, CObjectMemoryPool*) -> TObjectPtr { return new SAttrs; },
            typeid(SAttrs), 0);
        // Within the attribute list id is required, while lang may be missing.
        a->AddMember("id", s_Offset(&SAttrs::id), CTypeRef(CStdTypeInfo<int>::GetTypeInfo()))
            ->SetNoPrefix();
        a->AddMember("lang", s_Offset(&SAttrs::lang),
                     CTypeRef(CStdTypeInfo<std::string>::GetTypeInfo()))
            ->SetNoPrefix()->SetOptional();
        CClassTypeInfo* c = new CClassTypeInfo(
            sizeof(STagged), "Tagged", static_cast<const void*>(0),
            [](TTypeInfo, CObjectMemoryPool*) -> TObjectPtr { return new STagged; },
            typeid(STagged), 0);
        c->AddMember("attrs", s_Offset(&STagged::attrs), CTypeRef(a))
            ->SetNoPrefix()->SetAttlist();
        c->AddMember("count", s_Offset(&STagged::count),
                     CTypeRef(CStdTypeInfo<int>::GetTypeInfo()))->SetNoPrefix()->SetOptional();
        c->AddMember("names", s_Offset(&STagged::names),
                     CTypeRef(CStlClassInfo_vector<std::string>::GetTypeInfo(
                         CStdTypeInfo<std::string>::GetTypeInfo())))
            ->SetNoPrefix()->SetOptional();
        c->AddMember("extra", s_Offset(&STagged::extra),
                     CTypeRef(CAnyContentObject::GetTypeInfo()))
            ->SetNoPrefix()->SetAnyContent()->SetOptional();
        return c;
    }();
    return info;
}

TTypeInfo s_Doc(void)
{
    static TTypeInfo info = [] {
        CMutexGuard guard(GetTypeInfoMutex());
        CEnumeratedTypeValues* values = new CEnumeratedTypeValues("Kind", false);
        values->AddValue("one", 1);
        values->AddValue("two", 2);
        CClassTypeInfo* c = new CClassTypeInfo(
            sizeof(SDoc), "Doc", static_cast<const void*>(0),
            [](TTypeInfo, CObjectMemoryPool*) -> TObjectPtr { return new SDoc; },
            typeid(SDoc), 0);
        c->AddMember("item", s_Offset(&SDoc::item), CTypeRef(s_ItemType()))->SetOptional();
        c->AddMember("node", s_Offset(&SDoc::node), CTypeRef(s_Node()))->SetOptional();
        c->AddMember("kind", s_Offset(&SDoc::kind),
                     CTypeRef(new CEnumeratedTypeInfo(sizeof(int), values, true)))
            ->SetOptional();
        c->AddMember("flag", s_Offset(&SDoc::flag),
                     CTypeRef(CStdTypeInfo<bool>::GetTypeInfo()))->SetOptional();
        c->AddMember("bytes", s_Offset(&SDoc::bytes),
                     CTypeRef(CStdTypeInfo<std::vector<char> >::GetTypeInfo()))->SetOptional();
        c->AddMember("packed", s_Offset(&SDoc::packed),
                     CTypeRef(CStdTypeInfo<std::vector<char> >::GetTypeInfo()))
            ->SetOptional()->SetCompressed();
        // SetDelayBuffer is given an offset too, that of laterBuffer within SDoc, cast to the
        // pointer type it asks for; no CDelayBuffer lives at that address. The const_cast merely
        // removes the const that s_Offset put on its result.
        c->AddMember("later", s_Offset(&SDoc::later), CTypeRef(s_ItemType()))
            ->SetOptional()
            ->SetDelayBuffer(const_cast<CDelayBuffer*>(static_cast<const CDelayBuffer*>(
                s_Offset(&SDoc::laterBuffer))));
        c->AddMember("tagged", s_Offset(&SDoc::tagged), CTypeRef(s_Tagged()))->SetOptional();
        // Lets the members of Doc come in any order; s_Tagged() does not ask for this.
        c->SetRandomOrder();
        return c;
    }();
    return info;
}

} // namespace

// Goes over the whole input three times, with no selector byte: pass 0 reads in the default form,
// pass 1 reads with standard XML enforced, pass 2 skips in the default form. A new stream per pass
// starts again at the first byte.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The comma expression makes the call and then yields true, so the level is set once per
    // process by the static's initialization and not again for each input.
    static bool quiet = (SetDiagPostLevel(eDiag_Fatal), true);
    (void) quiet;
    const char* text = reinterpret_cast<const char*>(data);
    for (int pass = 0;  pass < 3;  ++pass) {
        s_Try([&] {
            CObjectIStreamXml in;
            in.OpenFromBuffer(text, size);
            in.FixNonPrint(eFNP_Replace);
            in.SetEnforcedStdXml(pass == 1);
            in.SetSkipUnknownMembers(eSerialSkipUnknown_Yes);
            // At most four documents per pass, which bounds the work one input can cause.
            for (int objects = 0;  objects < 4  &&  !in.EndOfData();  ++objects) {
                if (pass == 2) {
                    in.Skip(s_Doc());
                    continue;
                }
                SDoc doc;
                in.Read(&doc, s_Doc());
                // Read may leave later unparsed in laterBuffer, so errors in its text would go
                // unseen. Update parses it now, while doc is alive and still inside s_Try, so that
                // a failure is handled like one from Read.
                doc.laterBuffer.Update();
            }
        });
    }
    return 0;
}
