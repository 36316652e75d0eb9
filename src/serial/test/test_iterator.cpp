// Tree iterators: plain and typed walks, loop detection, pruning, erasing
// and path filters.

#include <serial/iterator.hpp>
#include <serial/serialimpl.hpp>

#include "serial_test_util.hpp"

#include <list>

using namespace vorn;
using namespace vorn_test;

namespace {

/// Leaf ::= SEQUENCE { v INTEGER }
class CLeaf : public CObject
{
public:
    static TTypeInfo GetTypeInfo(void);
    int v = 0;
};

/// Alt ::= CHOICE { num INTEGER }
struct SAlt
{
    // 0 means that nothing is selected and 1 selects num, matching the variant index used by the
    // type description.
    TMemberIndex which = 0;
    int          num = 0;
};

/// Node ::= SEQUENCE { name VisibleString, kids SEQUENCE OF Node,
///                     leaf Leaf OPTIONAL, leaf2 Leaf OPTIONAL,
///                     note VisibleString OPTIONAL, alt Alt }
class CNode : public CObject
{
public:
    static TTypeInfo GetTypeInfo(void);
    string                 name;
    // Kids are held by reference, so a walk meets a pointer object between the list and each Node.
    std::list<CRef<CNode> > kids;
    CRef<CLeaf>            leaf;
    CRef<CLeaf>            leaf2;
    string                 note;
    // Only note has a set flag. Whether leaf or leaf2 is present shows in the reference itself.
    bool                   note_set = false;
    SAlt                   alt;
};

// The static is initialized by the first call and later calls return the same description. The
// lambda holds the type-info mutex while it builds.
TTypeInfo CLeaf::GetTypeInfo(void)
{
    static TTypeInfo info = [] {
        CMutexGuard guard(GetTypeInfoMutex());
        typedef CClassInfoHelper<CLeaf> H;
        // The null pointer is passed for its type alone: const CObject* here, const void* for the
        // plain struct SAlt.
        CClassTypeInfo* c = CClassInfoHelperBase::CreateClassInfo(
            "Leaf", sizeof(CLeaf), static_cast<const CObject*>(0),
            &H::CreateCObject, typeid(CLeaf), &H::GetTypeId);
        AddMember(c, "v", MemberOffsetOf(&CLeaf::v), &CStdTypeInfo<int>::GetTypeInfo);
        // Tags are assigned once the members are in place, so a new member belongs above this
        // call.
        c->AssignItemsTags();
        return c;
    }();
    return info;
}

// Describes SAlt as a choice through three callbacks that read, select and reset the variant. All
// three work on the field which; the reset leaves the old value in num.
TTypeInfo s_AltInfo(void)
{
    static TTypeInfo info = [] {
        CMutexGuard guard(GetTypeInfoMutex());
        CChoiceTypeInfo* c = CClassInfoHelperBase::CreateChoiceInfo(
            "Alt", sizeof(SAlt), static_cast<const void*>(0),
            &CVoidTypeFunctions::Create, typeid(SAlt),
            [](const CChoiceTypeInfo*, TConstObjectPtr p) {
                // The field doubles as the variant index, so it must stay 0 or the index of an
                // added variant.
                return static_cast<const SAlt*>(p)->which;
            },
            [](const CChoiceTypeInfo*, TObjectPtr p, TMemberIndex i, CObjectMemoryPool*) {
                static_cast<SAlt*>(p)->which = i;
            },
            [](const CChoiceTypeInfo*, TObjectPtr p) { static_cast<SAlt*>(p)->which = 0; });
        AddVariant(c, "num", MemberOffsetOf(&SAlt::num), &CStdTypeInfo<int>::GetTypeInfo);
        c->AdjustChoiceTypeInfoFunctions();
        c->AssignItemsTags();
        return c;
    }();
    return info;
}

// Node contains itself through kids, so this function hands its own address to AddMember. Calling
// it there instead would enter the static's initialization again before it has finished.
TTypeInfo CNode::GetTypeInfo(void)
{
    static TTypeInfo info = [] {
        CMutexGuard guard(GetTypeInfoMutex());
        typedef CClassInfoHelper<CNode> H;
        CClassTypeInfo* c = CClassInfoHelperBase::CreateClassInfo(
            "Node", sizeof(CNode), static_cast<const CObject*>(0),
            &H::CreateCObject, typeid(CNode), &H::GetTypeId);
        AddMember(c, "name", MemberOffsetOf(&CNode::name),
                  &CStdTypeInfo<string>::GetTypeInfo);
        // The three functions describe the nesting from outside in: the list, the reference in
        // each element, and the Node it points to.
        AddMember(c, "kids", MemberOffsetOf(&CNode::kids),
                  &CStlClassInfo_list<CRef<CNode> >::GetTypeInfo,
                  &CRefTypeInfo<CNode>::GetTypeInfo, &CNode::GetTypeInfo);
        // Optional without a set flag: a walk still reports the null reference as a pointer and
        // finds nothing below it.
        AddMember(c, "leaf", MemberOffsetOf(&CNode::leaf),
                  &CRefTypeInfo<CLeaf>::GetTypeInfo, &CLeaf::GetTypeInfo)->SetOptional();
        AddMember(c, "leaf2", MemberOffsetOf(&CNode::leaf2),
                  &CRefTypeInfo<CLeaf>::GetTypeInfo, &CLeaf::GetTypeInfo)->SetOptional();
        // With a set flag the walk goes by note_set: root's note is unset and is not reported at
        // all, while k1's is.
        AddMember(c, "note", MemberOffsetOf(&CNode::note),
                  &CStdTypeInfo<string>::GetTypeInfo)
            ->SetOptional()->SetSetFlag(static_cast<const bool*>(
                MemberOffsetOf(&CNode::note_set)));
        AddMember(c, "alt", MemberOffsetOf(&CNode::alt), &s_AltInfo);
        c->AssignItemsTags();
        return c;
    }();
    return info;
}

/// root: leaf and leaf2 share one Leaf (v 1); one kid k1 with a note and
/// the choice selected (num 5).
struct STree
{
    // Both nodes are made before the constructor body runs. The kid ends up with two owners, this
    // field and root's list, which the erase test relies on.
    CRef<CNode> root{new CNode};
    CRef<CNode> kid{new CNode};
    STree(void)
    {
        root->name = "root";
        root->leaf.Reset(new CLeaf);
        root->leaf->v = 1;
        // Sharing one object is what makes walks with and without loop detection differ.
        root->leaf2 = root->leaf;
        kid->name = "k1";
        kid->note = "n";
        // Filling the string is not enough; without the flag the walk would pass over note.
        kid->note_set = true;
        kid->alt.which = 1;
        kid->alt.num = 5;
        root->kids.push_back(kid);
    }
};

/// A short form of each reported object.
string s_Sig(const CConstObjectInfo& o)
{
    // The signature depends on the type family, so the expected strings show structure as well as
    // values: "?1" is a choice with variant 1 selected, "?0" one with none, "[]" a list and "*" a
    // reference.
    switch (o.GetTypeFamily()) {
    case eTypeFamilyClass:
        return o.GetTypeInfo()->GetName();
    case eTypeFamilyChoice:
        return "?" + std::to_string(o.GetCurrentChoiceVariantIndex());
    case eTypeFamilyContainer:
        return "[]";
    case eTypeFamilyPointer:
        return "*";
    default:
        // Strings are quoted and every other primitive is read as an integer, so the trees walked
        // here should hold only these two kinds.
        if (o.GetPrimitiveValueType() == ePrimitiveValueString) {
            return "'" + o.GetPrimitiveValueString() + "'";
        }
        return std::to_string(o.GetPrimitiveValueInt());
    }
}

// Joins the signatures of the remaining objects with single spaces. The forwarding reference lets
// it take both a temporary iterator and a named one; an iterator already at its end gives an empty
// string.
template<class TIterator>
string s_Walk(TIterator&& it)
{
    string out;
    for (;  it;  ++it) {
        out += (out.empty() ? "" : " ") + s_Sig(*it);
    }
    return out;
}

/// Records the objects the walk goes into.
class CEnterSpy : public CTreeConstTypeIterator
{
public:
    // The start is set in the body and not through the base constructor. By then m_Entered exists
    // and virtual calls reach the CanEnter below, so objects entered at the very start are
    // recorded too.
    CEnterSpy(TTypeInfo type, const TBeginInfo& begin)
        : CTreeConstTypeIterator(type)
    {
        Init(begin);
    }
    std::vector<string> m_Entered;

protected:
    virtual bool CanEnter(const CConstObjectInfo& object)
    {
        // The base class decides and its answer is returned unchanged, so recording does not alter
        // the walk.
        bool enter = CTreeConstTypeIterator::CanEnter(object);
        if (enter) {
            m_Entered.push_back(s_Sig(object));
        }
        return enter;
    }
};

} // namespace


TEST(TreeIterator, WalksEveryObjectDepthFirst)
{
    STree t;
    // Under k1 the two stars are its null leaf and leaf2. With loop detection the second reference
    // to the shared Leaf is still reported, but the Leaf behind it is not: "* Leaf 1 *" in place
    // of "* Leaf 1 * Leaf 1".
    struct { bool loops; const char* expected; } cases[] = {
        {false, "Node 'root' [] * Node 'k1' [] * * 'n' ?1 5 * Leaf 1 * Leaf 1 ?0"},
        {true,  "Node 'root' [] * Node 'k1' [] * * 'n' ?1 5 * Leaf 1 * ?0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.loops);
        EXPECT_EQ(c.expected, s_Walk(CTreeConstIterator(
            CTreeConstIterator::TBeginInfo(t.root.GetPointer(), CNode::GetTypeInfo(),
                                           c.loops))));
        // The writable walk reports the same.
        EXPECT_EQ(c.expected, s_Walk(CTreeIterator(
            CTreeIterator::TBeginInfo(t.root.GetPointer(), CNode::GetTypeInfo(),
                                      c.loops))));
    }
}

TEST(TreeIterator, PrimitiveRootAndLoopsOnSharedAddresses)
{
    int i = 3;
    EXPECT_EQ("3", s_Walk(CTreeConstIterator(
        CTreeConstIterator::TBeginInfo(&i, CStdTypeInfo<int>::GetTypeInfo()))));
    // A null start object gives an iterator that is at its end from the beginning.
    EXPECT_FALSE(CTreeConstIterator(
        CTreeConstIterator::TBeginInfo(0, CStdTypeInfo<int>::GetTypeInfo())));

    // A plain class and its first member share an address; loop detection
    // still reports both.
    SPoint p;
    p.x = 7;
    EXPECT_EQ("Point 7 0", s_Walk(CTreeConstIterator(
        CTreeConstIterator::TBeginInfo(&p, GetPointTypeInfo(), true))));
}

TEST(TreeIterator, BeginInfoTakesItsFormFromWhatItIsGiven)
{
    STree t;
    const CNode* constRoot = t.root.GetPointer();
    string names;
    // A const root gives a start for const iterators only; the walk finds the root itself first
    // and then the kid below it.
    for (CTypeConstIterator<CNode> it(CBeginInfo(constRoot, CNode::GetTypeInfo()));
         it;  ++it) {
        names += it->name + " ";
    }
    EXPECT_EQ("root k1 ", names);
    // a writable start serves both walks; the shared leaf is seen once
    // when loops are detected
    auto start = CBeginInfo(t.root.GetPointer(), CNode::GetTypeInfo(), true);
    static_assert(std::is_same<decltype(start), CBeginInfo<CObjectInfo> >::value,
                  "a writable object gives a writable start");
    int leaves = 0;
    // Two references lead to the Leaf, but the start asks for loop detection, so the count is 1.
    // The prune test walks the same tree without it and gets 2.
    for (CTypeIterator<CLeaf> it(start);  it;  ++it) ++leaves;
    EXPECT_EQ(1, leaves);
    leaves = 0;
    for (CTypeConstIterator<CLeaf> it(start);  it;  ++it) ++leaves;
    EXPECT_EQ(1, leaves);
}

TEST(TreeIterator, TypeIteratorPrunesAndKeepsOrder)
{
    STree t;
    // This node lives on the stack and k1's list only refers to it, which sets a rule for the
    // clean-up further down.
    CNode inner;
    inner.name = "inner";
    t.kid->kids.push_back(CRef<CNode>(&inner));
    string names;
    for (CTypeConstIterator<CNode> it(CTreeConstIterator::TBeginInfo(
             t.root.GetPointer(), CNode::GetTypeInfo()));  it;  ++it) {
        names += it->name + " ";
    }
    EXPECT_EQ("root k1 inner ", names);
    // The reference must go while inner is alive: locals are destroyed in reverse order, so inner
    // dies before t. It also keeps a third Node out of the walks below.
    t.kid->kids.clear();

    int leaves = 0;
    // Without loop detection the shared Leaf comes up twice, once through leaf and once through
    // leaf2.
    for (CTypeIterator<CLeaf> it(CTreeIterator::TBeginInfo(
             t.root.GetPointer(), CNode::GetTypeInfo()));  it;  ++it) {
        EXPECT_EQ(1, it->v);
        ++leaves;
    }
    EXPECT_EQ(2, leaves);

    // The choice (integers only) and the strings are never entered.
    CEnterSpy spy(CLeaf::GetTypeInfo(),
                  CTreeConstIterator::TBeginInfo(t.root.GetPointer(),
                                                 CNode::GetTypeInfo()));
    while (spy) {
        ++spy;
    }
    for (const string& entered : spy.m_Entered) {
        // s_Sig starts a choice with '?', so the first character is enough to tell one.
        EXPECT_NE('?', entered[0]) << entered;
    }
    // Without this the loop above would also pass if nothing had been recorded.
    EXPECT_NE(0u, spy.m_Entered.size());

    // Every class of reference-counted objects stands for CObject.
    string objects = s_Walk(CTreeConstTypeIterator(
        CObjectGetTypeInfo::GetTypeInfo(),
        CTreeConstIterator::TBeginInfo(t.root.GetPointer(), CNode::GetTypeInfo())));
    EXPECT_EQ("Node Node Leaf Leaf", objects);
}

TEST(TreeIterator, ContextFilterSelectsByPath)
{
    STree t;
    // Lists and references add no name to the path, so k1's name is Node.kids.name. The pattern
    // "*.v" meets the shared Leaf's value through both members. "Node.leaf" matches the reference
    // and the object behind it, but neither leaf2 nor the v inside.
    struct { const char* filter; const char* expected; } cases[] = {
        {"Node.kids.name", "'k1'"},
        {"*.v", "1 1"},
        {"Node.leaf", "* Leaf"},
        {"Node.nothing", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        EXPECT_EQ(c.expected, s_Walk(CTreeConstIterator(
            CTreeConstIterator::TBeginInfo(t.root.GetPointer(), CNode::GetTypeInfo()),
            c.filter)));
    }
}

TEST(TreeIterator, Erase)
{
    STree t;
    // The walk starts on the root, which has no container or optional member around it to be
    // erased from.
    CTreeIterator it(CTreeIterator::TBeginInfo(t.root.GetPointer(), CNode::GetTypeInfo()));
    // A refused erase leaves the walk where it stands.
    EXPECT_SERIAL_ERROR(it.Erase(), "cannot erase");
    ASSERT_TRUE(it);
    EXPECT_EQ(t.root.GetPointer(), (*it).GetObjectPtr());

    // The only kid: its level ends and the walk goes on with leaf.
    while (it  &&  s_Sig(*it) != "*") {
        ++it;
    }
    ASSERT_TRUE(it);
    it.Erase();
    EXPECT_TRUE(t.root->kids.empty());
    ASSERT_TRUE(it);
    // Erase has already moved the walk on, so no increment is needed to stand on the leaf member.
    EXPECT_EQ(t.root->leaf.GetPointer(), (*it).GetPointedObject().GetObjectPtr());
    // The list gave up its reference and only the tree's own field kid still holds the node.
    EXPECT_TRUE(t.kid->ReferencedOnlyOnce());

    // An optional member with a set flag is reset and then passed over.
    STree u;
    // This walk starts at the kid, since its note is the one that is set.
    CTreeIterator w(CTreeIterator::TBeginInfo(u.kid.GetPointer(), CNode::GetTypeInfo()));
    while (w  &&  s_Sig(*w) != "'n'") {
        ++w;
    }
    ASSERT_TRUE(w);
    w.Erase();
    EXPECT_FALSE(u.kid->note_set);
    EXPECT_EQ("", u.kid->note);
    // The walk now stands on alt, the member after note, with variant 1 still selected.
    EXPECT_EQ("?1", s_Sig(*w));
    // A mandatory member cannot go.
    CTreeIterator m(CTreeIterator::TBeginInfo(u.kid.GetPointer(), CNode::GetTypeInfo()));
    // One step from the kid leads to name, which is neither optional nor a list element.
    ++m;
    EXPECT_SERIAL_ERROR(m.Erase(), "cannot reset non OPTIONAL member");
}

TEST(TreeIterator, ContainsType)
{
    STree t;
    // The object itself counts as a match, so a Leaf contains Leaf. For a choice only the selected
    // variant counts: k1's alt holds an int, root's alt with nothing selected does not.
    struct { const char* what; CConstObjectInfo object; TTypeInfo type; bool contains; }
    cases[] = {
        {"root holds a leaf", CConstObjectInfo(t.root.GetPointer(), CNode::GetTypeInfo()),
         CLeaf::GetTypeInfo(), true},
        {"kid holds none", CConstObjectInfo(t.kid.GetPointer(), CNode::GetTypeInfo()),
         CLeaf::GetTypeInfo(), false},
        {"a leaf is one", CConstObjectInfo(t.root->leaf.GetPointer(), CLeaf::GetTypeInfo()),
         CLeaf::GetTypeInfo(), true},
        {"kid through the list", CConstObjectInfo(t.root.GetPointer(), CNode::GetTypeInfo()),
         CNode::GetTypeInfo(), true},
        {"selected variant", CConstObjectInfo(&t.kid->alt, s_AltInfo()),
         CStdTypeInfo<int>::GetTypeInfo(), true},
        {"no variant", CConstObjectInfo(&t.root->alt, s_AltInfo()),
         CStdTypeInfo<int>::GetTypeInfo(), false},
        {"member of the type itself", CConstObjectInfo(t.root->leaf.GetPointer(),
                                                       CLeaf::GetTypeInfo()),
         CStdTypeInfo<int>::GetTypeInfo(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.contains, SIteratorFunctions::s_ContainsType(c.object, c.type));
    }
}
