// Object information handles, their iterators, universal tags and tag
// patterns.

#include <serial/objectinfo.hpp>
#include <serial/serialimpl.hpp>
#include <serial/impl/enumerated.hpp>

#include "serial_test_util.hpp"

#include <list>
#include <set>

using namespace vorn;
using namespace vorn_test;

namespace {

/// Rec ::= SEQUENCE { a INTEGER, b INTEGER DEFAULT 5,
///                    c INTEGER OPTIONAL, d VisibleString OPTIONAL (flag) }
/// a, b and c have no set flag.
struct SRec
{
    // The starting values matter to the tests: a fresh record has b equal to its declared default,
    // c at zero and the flag of d clear, so only a counts as set.
    int    a = 0;
    int    b = 5;
    int    c = 0;
    string d;
    bool   d_set = false;
};

// The description is given the address of this value, so it needs static storage to last as long
// as the description does.
const int s_DefaultB = 5;

const CClassTypeInfo* s_RecInfo(void)
{
    // Built once, on first use, and shared by the tests. The type info mutex is held while the
    // description is put together. Member indexes follow the order of adding: a is 1, b is 2, c is
    // 3 and d is 4.
    static const CClassTypeInfo* info = [] {
        CMutexGuard guard(GetTypeInfoMutex());
        CClassTypeInfo* c = CClassInfoHelperBase::CreateClassInfo(
            "Rec", sizeof(SRec), static_cast<const void*>(0),
            &CVoidTypeFunctions::Create, typeid(SRec), 0);
        AddMember(c, "a", MemberOffset(offsetof(SRec, a)),
                  &CStdTypeInfo<int>::GetTypeInfo);
        AddMember(c, "b", MemberOffset(offsetof(SRec, b)),
                  &CStdTypeInfo<int>::GetTypeInfo)->SetDefault(&s_DefaultB);
        AddMember(c, "c", MemberOffset(offsetof(SRec, c)),
                  &CStdTypeInfo<int>::GetTypeInfo)->SetOptional();
        // The only member with a set flag. For it the flag decides whether the member is set,
        // where b and c are judged by their values.
        AddMember(c, "d", MemberOffset(offsetof(SRec, d)),
                  &CStdTypeInfo<string>::GetTypeInfo)
            ->SetOptional()->SetSetFlag(OffsetAs<bool>(offsetof(SRec, d_set)));
        // Numbers the members once they are all added, giving tags 0 to 3. A tag is thus one less
        // than the index of its member.
        c->AssignItemsTags();
        return c;
    }();
    return info;
}

/// Two-variant choice kept as index plus inline storage.
struct SAlt
{
    // Zero means that nothing is selected, 1 is num and 2 is text. It matches the order in which
    // the variants are added to the description.
    TMemberIndex which = 0;
    int          num = 0;
    string       text;
};

TMemberIndex s_AltWhich(const CChoiceTypeInfo*, TConstObjectPtr p)
{
    return static_cast<const SAlt*>(p)->which;
}

void s_AltSelect(const CChoiceTypeInfo*, TObjectPtr p, TMemberIndex i, CObjectMemoryPool*)
{
    // Only the index changes. Both values have storage of their own, so there is nothing to
    // construct or destroy when the selection moves.
    static_cast<SAlt*>(p)->which = i;
}

void s_AltReset(const CChoiceTypeInfo*, TObjectPtr p)
{
    // Clears the selection but leaves num and text with whatever they held.
    static_cast<SAlt*>(p)->which = 0;
}

const CChoiceTypeInfo* s_AltInfo(void)
{
    static const CChoiceTypeInfo* info = [] {
        CMutexGuard guard(GetTypeInfoMutex());
        CChoiceTypeInfo* c = CClassInfoHelperBase::CreateChoiceInfo(
            "Alt", sizeof(SAlt), static_cast<const void*>(0),
            &CVoidTypeFunctions::Create, typeid(SAlt),
            &s_AltWhich, &s_AltSelect, &s_AltReset);
        // The order fixes the indexes stored in the object: num becomes 1 and text 2, with tags 0
        // and 1 after the numbering below.
        AddVariant(c, "num", MemberOffsetOf(&SAlt::num), &CStdTypeInfo<int>::GetTypeInfo);
        AddVariant(c, "text", MemberOffsetOf(&SAlt::text),
                   &CStdTypeInfo<string>::GetTypeInfo);
        c->AdjustChoiceTypeInfoFunctions();
        c->AssignItemsTags();
        return c;
    }();
    return info;
}

TTypeInfo s_IntList(void)
{
    return CStlClassInfo_list<int>::GetTypeInfo(CStdTypeInfo<int>::GetTypeInfo());
}

/// A reference-counted object whose destruction can be seen.
class CCounted : public CObject
{
public:
    // Counts live instances over the whole process. Tests that check it set it to zero first, so
    // that their results do not depend on earlier tests.
    static int sm_Alive;
    CCounted(void) { ++sm_Alive; }
    ~CCounted(void) { --sm_Alive; }
    int m_Value = 0;
};
int CCounted::sm_Alive = 0;

TObjectPtr s_CreateCounted(TTypeInfo, CObjectMemoryPool*)
{
    // The object starts with no owner. Whoever asks for it through the description must put it
    // into a reference to have it destroyed.
    return new CCounted;
}

TTypeInfo s_CountedInfo(void)
{
    static TTypeInfo info = [] {
        CMutexGuard guard(GetTypeInfoMutex());
        // The null pointer carries only a type. Being a CObject pointer, where the other
        // descriptions pass void, it marks the instances as reference counted, which is what lets
        // a handle hold on to them.
        CClassTypeInfo* c = CClassInfoHelperBase::CreateClassInfo(
            "Counted", sizeof(CCounted), static_cast<const CObject*>(0),
            &s_CreateCounted, typeid(CCounted), 0);
        AddMember(c, "value", MemberOffsetOf(&CCounted::m_Value),
                  &CStdTypeInfo<int>::GetTypeInfo);
        c->AssignItemsTags();
        return c;
    }();
    return info;
}

} // namespace


/////////////////////////////////////////////////////////////////////////////
// Handles and families

TEST(ObjectInfo, EmptyAndFamilyChecks)
{
    // A null object makes the whole handle empty: even the type passed in here is dropped, as the
    // check on GetTypeInfo shows.
    CObjectInfo empty(0, CStdTypeInfo<int>::GetTypeInfo());
    EXPECT_FALSE(empty);
    EXPECT_EQ(nullptr, empty.GetTypeInfo());

    SRec rec;
    CObjectInfo info(&rec, s_RecInfo());
    EXPECT_TRUE(info);
    EXPECT_EQ(eTypeFamilyClass, info.GetTypeFamily());
    // The record is of the class family, so calls meant for primitives, pointers, containers and
    // choices are refused with the same message, for reading and writing alike.
    EXPECT_SERIAL_ERROR(info.GetPrimitiveValueInt(), "wrong type family");
    EXPECT_SERIAL_ERROR(info.SetPrimitiveValueInt(3), "wrong type family");
    EXPECT_SERIAL_ERROR(info.GetPointedObject(), "wrong type family");
    EXPECT_SERIAL_ERROR(info.AddNewElement(), "wrong type family");
    EXPECT_SERIAL_ERROR(info.GetCurrentChoiceVariantIndex(), "wrong type family");
    EXPECT_SERIAL_ERROR(info.GetElementType(), "wrong type family");
    EXPECT_SERIAL_ERROR(CObjectTypeInfo(CStdTypeInfo<int>::GetTypeInfo())
                        .GetEnumeratedTypeValues(), "wrong type family");
    try {
        info.GetPrimitiveValueBool();
    } catch (const CSerialException& e) {
        EXPECT_EQ(CSerialException::eInvalidData, e.GetErrCode());
    }
    EXPECT_EQ(2u, CObjectTypeInfo(s_RecInfo()).FindMemberIndex("b"));
    // A number is looked up as a tag, not as an index. Tag 2 belongs to c, which is item 3, and in
    // the choice tag 0 belongs to num, which is item 1.
    EXPECT_EQ(3u, CObjectTypeInfo(s_RecInfo()).FindMemberIndex(2));
    EXPECT_EQ(kNoItemIndex, CObjectTypeInfo(s_RecInfo()).FindMemberIndex("zz"));
    EXPECT_EQ(2u, CObjectTypeInfo(s_AltInfo()).FindVariantIndex("text"));
    EXPECT_EQ(1u, CObjectTypeInfo(s_AltInfo()).FindVariantIndex(0));
}

TEST(ObjectInfo, PrimitiveValuesGoThroughTheDescription)
{
    int i = 0;
    CObjectInfo iv(&i, CStdTypeInfo<int>::GetTypeInfo());
    // The handle writes straight into the variable it was made from, and the value can be read
    // back through a wider integer type.
    iv.SetPrimitiveValueInt(-7);
    EXPECT_EQ(-7, i);
    EXPECT_EQ(-7, iv.GetPrimitiveValueLong());
    EXPECT_TRUE(iv.IsPrimitiveValueSigned());
    EXPECT_EQ(ePrimitiveValueInteger, iv.GetPrimitiveValueType());
    // A negative value does not fit an unsigned getter.
    EXPECT_THROW(iv.GetPrimitiveValueUInt(), CSerialException);

    string s;
    CObjectInfo sv(&s, CStdTypeInfo<string>::GetTypeInfo());
    sv.SetPrimitiveValueString("abc");
    EXPECT_EQ("abc", s);
    EXPECT_EQ("abc", CConstObjectInfo(&s, CStdTypeInfo<string>::GetTypeInfo())
                         .GetPrimitiveValueString());

    std::vector<char> bytes;
    CObjectInfo ov(&bytes, CStdTypeInfo<std::vector<char> >::GetTypeInfo());
    // The handle replaces the content of the vector it describes, while the getter fills a vector
    // supplied by the caller.
    ov.SetPrimitiveValueOctetString(std::vector<char>{'x', 'y'});
    std::vector<char> back;
    ov.GetPrimitiveValueOctetString(back);
    EXPECT_EQ(bytes, back);
}

TEST(ObjectInfo, HandleKeepsReferenceCountedObjectAlive)
{
    CCounted::sm_Alive = 0;
    CRef<CCounted> ref(new CCounted);
    ref->m_Value = 11;
    // The handle takes a reference of its own. When ref lets go on the next line the count stays
    // at one object, and the value 11 can still be read.
    CConstObjectInfo handle(ref.GetPointer(), s_CountedInfo());
    ref.Reset();
    EXPECT_EQ(1, CCounted::sm_Alive);
    EXPECT_EQ(11, (*handle.BeginMembers()).GetPrimitiveValueInt());
    // This was the last reference, so the object is destroyed at once.
    handle.Reset();
    EXPECT_EQ(0, CCounted::sm_Alive);
}

TEST(ObjectInfo, PointedObjects)
{
    TTypeInfo ptrType = CRefTypeInfo<CCounted>::GetTypeInfo(s_CountedInfo());
    CRef<CCounted> ref;
    // The handle describes the reference variable, not the object behind it. It is therefore valid
    // while ref is empty, and only GetPointedObject gives an empty handle.
    CObjectInfo ptr(&ref, ptrType);
    EXPECT_FALSE(ptr.GetPointedObject());
    EXPECT_FALSE(CConstObjectInfo(&ref, ptrType).GetPointedObject());
    // Creates an object through the description of the pointed type and stores it in ref. The
    // returned handle refers to that new object and carries the pointed type, not the pointer
    // type.
    CObjectInfo made = ptr.SetPointedObject();
    ASSERT_TRUE(ref);
    EXPECT_EQ(ref.GetPointer(), made.GetObjectPtr());
    EXPECT_EQ(s_CountedInfo(), made.GetTypeInfo());
    // A second call keeps the object.
    EXPECT_EQ(ref.GetPointer(), ptr.SetPointedObject().GetObjectPtr());
}


/////////////////////////////////////////////////////////////////////////////
// Containers

TEST(ObjectInfoElements, IteratesAndErases)
{
    std::list<int> empty;
    CObjectInfo emptyInfo(&empty, s_IntList());
    CObjectInfoEI none(emptyInfo);
    EXPECT_FALSE(none.Valid());
    // Indexes count from 1, so 0 is free to mean that there is no current element. Reading the
    // element in that state raises an error.
    EXPECT_EQ(0u, none.GetIndex());
    EXPECT_SERIAL_ERROR(none.GetElement(), "no current element");

    std::list<int> three{10, 20, 30};
    CConstObjectInfoEI it(CConstObjectInfo(&three, s_IntList()));
    std::vector<size_t> indexes;
    std::vector<int> values;
    for (;  it.Valid();  it.Next()) {
        indexes.push_back(it.GetIndex());
        values.push_back((*it).GetPrimitiveValueInt());
    }
    EXPECT_EQ((std::vector<size_t>{1, 2, 3}), indexes);
    EXPECT_EQ((std::vector<int>{10, 20, 30}), values);
    // Running off the end brings the index back to 0, the same answer as for an empty container.
    EXPECT_EQ(0u, it.GetIndex());

    // Erasing keeps the index on the element that followed.
    CObjectInfoEI w(CObjectInfo(&three, s_IntList()));
    // Moves to 20, the second element. The first Erase then removes it and 30 slides into index 2.
    // The second Erase removes 30, and as nothing follows, the iterator ends and only 10 is left.
    w.Next();
    CObjectInfoEI copy(w);
    w.Erase();
    EXPECT_EQ(2u, w.GetIndex());
    EXPECT_EQ(30, (*w).GetPrimitiveValueInt());
    w.Erase();
    EXPECT_FALSE(w.Valid());
    EXPECT_EQ((std::list<int>{10}), three);
    // The copy kept its own record; reassigning releases it.
    copy = CObjectInfo(&three, s_IntList());
    EXPECT_EQ(10, (*copy).GetPrimitiveValueInt());
}

TEST(ObjectInfoElements, AddingElements)
{
    std::set<int> set;
    TTypeInfo setType = CStlClassInfo_set<int>::GetTypeInfo(CStdTypeInfo<int>::GetTypeInfo());
    CObjectInfo setInfo(&set, setType);
    // An element is added although the handle comes back empty. The elements of a set are
    // constant, so no handle for changing the new one can be offered, and callers must not read
    // the empty result as a failure to add.
    EXPECT_FALSE(setInfo.AddNewElement());
    EXPECT_EQ(1u, set.size());

    std::list<int> ints;
    CObjectInfo intsInfo(&ints, s_IntList());
    // A list gives a handle to the new element in place, so the value written through it appears
    // in the list itself.
    CObjectInfo e = intsInfo.AddNewElement();
    ASSERT_TRUE(e);
    e.SetPrimitiveValueInt(4);
    EXPECT_EQ((std::list<int>{4}), ints);
    // The elements are plain integers, not pointers. The refusal comes before anything is added,
    // which the unchanged size confirms.
    EXPECT_SERIAL_ERROR(intsInfo.AddNewPointedElement(), "wrong type family");
    EXPECT_EQ(1u, ints.size());

    CCounted::sm_Alive = 0;
    {
        // The list and the returned handle both refer to the new object. The inner block ends the
        // life of both, so that the count after it can fall to zero.
        std::list<CRef<CCounted> > refs;
        TTypeInfo refList = CStlClassInfo_list<CRef<CCounted> >::GetTypeInfo(
            CRefTypeInfo<CCounted>::GetTypeInfo(s_CountedInfo()));
        // Does two steps in one: it appends a reference and creates the object it points to. The
        // handle describes the object, so its type is the counted class and not the reference.
        CObjectInfo added = CObjectInfo(&refs, refList).AddNewPointedElement();
        ASSERT_EQ(1u, refs.size());
        EXPECT_EQ(refs.front().GetPointer(), added.GetObjectPtr());
        EXPECT_EQ(s_CountedInfo(), added.GetTypeInfo());
        EXPECT_EQ(1, CCounted::sm_Alive);
    }
    EXPECT_EQ(0, CCounted::sm_Alive);
}


/////////////////////////////////////////////////////////////////////////////
// Members

TEST(ObjectInfoMembers, IsSetFollowsFlagDefaultAndValue)
{
    // Each row changes a fresh record and names the member to test. An optional member without a
    // flag counts as set when its value differs from the default. For d the flag alone decides:
    // "x" with the flag clear is unset, while the flag with no text is set.
    struct {
        const char*  what;
        void       (*change)(SRec&);
        TMemberIndex member;
        bool         set;
    } cases[] = {
        {"mandatory, no default, empty value", [](SRec&) {}, 1, true},
        {"default, equal to it", [](SRec&) {}, 2, false},
        {"default, differs", [](SRec& r) { r.b = 6; }, 2, true},
        {"optional, default value", [](SRec&) {}, 3, false},
        {"optional, other value", [](SRec& r) { r.c = 1; }, 3, true},
        {"set flag clear, value present", [](SRec& r) { r.d = "x"; }, 4, false},
        {"set flag on, empty value", [](SRec& r) { r.d_set = true; }, 4, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SRec rec;
        c.change(rec);
        CConstObjectInfo info(&rec, s_RecInfo());
        // The same answer is expected from the iterator over the type, which is handed the object,
        // and from the iterator that already belongs to the object.
        EXPECT_EQ(c.set, CObjectTypeInfoMI(s_RecInfo(), c.member).IsSet(info));
        EXPECT_EQ(c.set, info.GetClassMemberIterator(c.member).IsSet());
    }
}

TEST(ObjectInfoMembers, WalkCanGetAndMarkSet)
{
    SRec rec;
    CObjectInfo info(&rec, s_RecInfo());
    std::vector<string> names;
    for (CConstObjectInfoMI i = CConstObjectInfo(info).BeginMembers();  i.Valid();  ++i) {
        // CanGet asks less than IsSet. In a fresh record b and c are unset but can still be read,
        // and only d, whose flag is clear, cannot.
        names.push_back(i.GetMemberInfo()->GetId().GetName() +
                        (i.CanGet() ? "+" : "-"));
    }
    EXPECT_EQ((std::vector<string>{"a+", "b+", "c+", "d-"}), names);

    CObjectInfoMI d = info.GetClassMemberIterator(4);
    EXPECT_FALSE(d.CanGet());
    (*d).SetPrimitiveValueString("v");
    // Asking a writable iterator for its member marks it as set, so that the value written is not
    // overlooked later.
    EXPECT_TRUE(rec.d_set);
    EXPECT_EQ("v", rec.d);

    // Cleared by hand so that the next line has to raise it again. SetClassMember marks the member
    // just as the iterator does.
    rec.d_set = false;
    info.SetClassMember(4).SetPrimitiveValueString("w");
    EXPECT_TRUE(rec.d_set);
    EXPECT_EQ("w", rec.d);
}

TEST(ObjectInfoMembers, Erase)
{
    typedef CObjectInfoMI MI;
    // The rows pair a member with the permission given. The mandatory a can be erased only with
    // the wider permission, b with its default value is refused under both, and the optional c and
    // d need just the narrower one.
    struct {
        TMemberIndex   member;
        MI::EEraseFlag flag;
        bool           fails;
    } cases[] = {
        {1, MI::eEraseOptionalOnly, true},
        {1, MI::eEraseMandatoryToo, false},
        {2, MI::eEraseOptionalOnly, true},
        {2, MI::eEraseMandatoryToo, true},
        {3, MI::eEraseOptionalOnly, false},
        {4, MI::eEraseOptionalOnly, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.member * 10 + c.flag);
        SRec rec;
        // The value 9 differs from the starting values of all three numbers, so a reset cannot go
        // unnoticed.
        rec.a = rec.b = rec.c = 9;
        rec.d = "x";
        rec.d_set = true;
        MI mi(CObjectInfo(&rec, s_RecInfo()), c.member);
        if (c.fails) {
            EXPECT_SERIAL_ERROR(mi.Erase(c.flag), "cannot reset non OPTIONAL member");
            // The failing rows concern only members 1 and 2. A refused erase must leave the value
            // as it was.
            EXPECT_EQ(9, c.member == 1 ? rec.a : rec.b);
        } else {
            mi.Erase(c.flag);
            // For d this compares a constant zero with itself, because its text and flag are
            // checked by the two lines that follow.
            EXPECT_EQ(0, c.member == 1 ? rec.a : c.member == 3 ? rec.c : 0);
            EXPECT_EQ(c.member == 4 ? "" : "x", rec.d);
            // Erasing d also takes its flag down. Erasing another member leaves the flag alone.
            EXPECT_EQ(c.member != 4, rec.d_set);
        }
    }
    // A member whose flag says unset is left as it is.
    SRec rec;
    // The flag is still clear in this new record, so Erase finds nothing to do: it neither throws
    // nor touches the text.
    rec.d = "kept";
    MI(CObjectInfo(&rec, s_RecInfo()), 4).Erase();
    EXPECT_EQ("kept", rec.d);
}

TEST(ObjectInfoMembers, SkipHookMonitorsTheClass)
{
    // The hook does nothing when called. The test needs it only as something to install, as no
    // data is read.
    class CNoSkip : public CSkipClassMemberHook
    {
    public:
        virtual void SkipClassMember(CObjectIStream&, const CObjectTypeInfoMI&) {}
    };
    CLogIStream in;
    CRef<CNoSkip> hook(new CNoSkip);
    CObjectTypeInfoMI member(s_RecInfo(), 1);
    EXPECT_FALSE(in.IsMonitoredType(s_RecInfo()));
    // The hook is set on a single member, yet it is the class containing that member that the
    // stream starts to monitor.
    member.SetLocalSkipHook(in, hook.GetPointer());
    EXPECT_TRUE(in.IsMonitoredType(s_RecInfo()));
    member.ResetLocalSkipHook(in);
}


/////////////////////////////////////////////////////////////////////////////
// Choices

TEST(ObjectInfoVariants, SelectionThroughHandles)
{
    SAlt alt;
    CObjectInfo info(&alt, s_AltInfo());
    // The stored 0 is reported as no item. Asking for the current variant gives an iterator that
    // is not valid, and the error is raised only when its value is wanted.
    EXPECT_EQ(kNoItemIndex, info.GetCurrentChoiceVariantIndex());
    EXPECT_FALSE(info.GetCurrentChoiceVariant().Valid());
    EXPECT_SERIAL_ERROR(info.GetCurrentChoiceVariant().GetVariant(), "no variant selected");

    // Selects the variant first and then returns a handle to its storage, so the string lands in
    // text with the index already at 2.
    info.SetChoiceVariant(2).SetPrimitiveValueString("t");
    EXPECT_EQ(2u, alt.which);
    CConstObjectInfoCV cv(info);
    EXPECT_EQ(2u, cv.GetVariantIndex());
    EXPECT_EQ("t", cv.GetVariant().GetPrimitiveValueString());

    // This iterator is for variant 1 while 2 is still current. Getting the value for writing must
    // leave 1 selected, or the 8 would sit in a variant that is not active.
    CObjectInfoCV other(info, 1);
    (*other).SetPrimitiveValueInt(8);
    EXPECT_EQ(1u, alt.which);
    EXPECT_EQ(8, alt.num);

    std::vector<string> names;
    // Walks the variants of the type, so no object and no selection is needed. They come in the
    // order in which they were added.
    for (CObjectTypeInfoVI v = CObjectTypeInfo(s_AltInfo()).BeginVariants();  v;  ++v) {
        names.push_back(v.GetVariantInfo()->GetId().GetName());
    }
    EXPECT_EQ((std::vector<string>{"num", "text"}), names);
}


/////////////////////////////////////////////////////////////////////////////
// Universal tags and tag patterns

namespace {

/// Descriptions made by the tests live, as all descriptions do, to the end
/// of the process.
template<class T>
T* s_Keep(T* object)
{
    // The list is allocated and not deleted, so the pointers in it stay reachable until the
    // process ends, whatever the order in which statics are destroyed.
    static std::vector<const void*>* kept = new std::vector<const void*>;
    kept->push_back(object);
    return object;
}

TTypeInfo s_Enum(bool integer)
{
    // The values are kept too, since the description is built on a plain pointer to them. The flag
    // decides between the tag of an integer, 2, and that of an enumeration, 10.
    CEnumeratedTypeValues* values = s_Keep(new CEnumeratedTypeValues("E", integer));
    values->AddValue("one", 1);
    return s_Keep(new CEnumeratedTypeInfo(sizeof(int), values, true));
}

const CClassTypeInfo* s_Class(const char* name, int kind)
{
    CMutexGuard guard(GetTypeInfoMutex());
    CClassTypeInfo* c = s_Keep(CClassInfoHelperBase::CreateClassInfo(
        name, sizeof(SRec), static_cast<const void*>(0),
        &CVoidTypeFunctions::Create, CClassTypeInfoBase::GetPlaceholderId(), 0));
    AddMember(c, "a", MemberOffset(offsetof(SRec, a)), &CStdTypeInfo<int>::GetTypeInfo);
    // The kind picks what the class looks like in tags: 1 gives a set with tag 17, 2 an implicit
    // class that reports 0, and other values an ordinary sequence with tag 16. Only the sequence
    // gets a second member, which the longer patterns below rely on.
    if (kind == 1) {
        c->SetRandomOrder();
    } else if (kind == 2) {
        c->SetImplicit();
    } else {
        AddMember(c, "b", MemberOffset(offsetof(SRec, b)),
                  &CStdTypeInfo<int>::GetTypeInfo);
    }
    c->AssignItemsTags();
    return c;
}

} // namespace

TEST(ObjectInfoTags, UniversalTagOfEachKind)
{
    // The result is the bare number, so different types can share one: bool and string store both
    // give 1, and a choice gives the same 16 as a sequence. An implicit class and a pointer give
    // 0.
    struct { const char* what; TTypeInfo type; int tag; } cases[] = {
        {"null", CStdTypeInfo<bool>::GetTypeInfoNullBool(), 5},
        {"bool", CStdTypeInfo<bool>::GetTypeInfo(), 1},
        {"char", CStdTypeInfo<char>::GetTypeInfo(), 27},
        {"int", CStdTypeInfo<int>::GetTypeInfo(), 2},
        {"real", CStdTypeInfo<double>::GetTypeInfo(), 9},
        {"utf8", CStdTypeInfo<utf8_string_type>::GetTypeInfo(), 12},
        {"string store", CStdTypeInfo<string>::GetTypeInfoStringStore(), 1},
        {"visible string", CStdTypeInfo<string>::GetTypeInfo(), 26},
        {"integer enum", s_Enum(true), 2},
        {"enum", s_Enum(false), 10},
        {"octets", CStdTypeInfo<std::vector<char> >::GetTypeInfo(), 4},
        {"bits", CStdTypeInfo<CBitString>::GetTypeInfo(), 3},
        {"sequence", s_Class("TagSeq", 0), 16},
        {"set", s_Class("TagSet", 1), 17},
        {"implicit", s_Class("TagImplicit", 2), 0},
        {"choice", s_AltInfo(), 16},
        {"sequence of", s_IntList(), 16},
        {"set of", CStlClassInfo_list<int>::GetSetTypeInfo(CStdTypeInfo<int>::GetTypeInfo()), 17},
        {"pointer", s_Keep(CPointerTypeInfo::GetTypeInfo(CStdTypeInfo<int>::GetTypeInfo())), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.tag, CObjectTypeInfo(c.type).GetASNTag());
    }
}

TEST(ObjectInfoTags, MatchPattern)
{
    const CClassTypeInfo* seq = s_Class("PatSeq", 0);
    // A pattern is read in threes: level, tag of the member or variant, and type tag. In 0 0 16, 2
    // 0 2, 2 1 2 the class comes first, then members 0 and 1 as integers at level 2. List elements
    // stand at level 1. The end is how far matching got: a mismatch in the first three leaves 0,
    // one in a member leaves 3.
    struct {
        const char*      what;
        TTypeInfo        type;
        std::vector<int> pattern;
        bool             match;
        size_t           end;
    } cases[] = {
        {"class tag alone", seq, {0, 0, 16}, true, 3},
        {"implicit class has no tag", s_Class("PatImplicit", 2), {0, 0, 16}, false, 0},
        {"class with both members", seq, {0, 0, 16, 2, 0, 2, 2, 1, 2}, true, 9},
        {"unknown member tag", seq, {0, 0, 16, 2, 7, 2}, false, 3},
        {"member of wrong type", seq, {0, 0, 16, 2, 0, 26}, false, 3},
        {"wrong level", CStdTypeInfo<int>::GetTypeInfo(), {1, 0, 2}, false, 0},
        {"integer", CStdTypeInfo<int>::GetTypeInfo(), {0, 0, 2}, true, 3},
        {"utf8 as visible", CStdTypeInfo<utf8_string_type>::GetTypeInfo(), {0, 0, 26}, true, 3},
        {"list of ints", s_IntList(), {0, 0, 16, 1, 0, 2, 1, 0, 2}, true, 9},
        {"choice variant", s_AltInfo(), {0, 0, 16, 2, 1, 26}, true, 6},
        {"unknown variant", s_AltInfo(), {0, 0, 16, 2, 5, 26}, false, 3},
        {"pointer looks through", s_Keep(CPointerTypeInfo::GetTypeInfo(seq)), {0, 0, 16}, true, 3},
        {"null for a class", seq, {0, 0, 5}, true, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // MatchPattern reads the position as its starting point and moves it on, so each case
        // needs its own zero.
        size_t position = 0;
        EXPECT_EQ(c.match, CObjectTypeInfo(c.type).MatchPattern(c.pattern, position, 0));
        EXPECT_EQ(c.end, position);
    }
}

TEST(ObjectInfoTags, NonEmptyContainerItemNeedsAnElement)
{
    // The second group is at level 5, which is no place for an element of this list, so the list
    // has to match without elements.
    std::vector<int> pattern{0, 0, 16, 5, 0, 2};
    CMutexGuard guard(GetTypeInfoMutex());
    CClassTypeInfo* owner = CClassInfoHelperBase::CreateClassInfo(
        "Holder", 1, static_cast<const void*>(0), &CVoidTypeFunctions::Create,
        CClassTypeInfoBase::GetPlaceholderId(), 0);
    // Both members have the same list type and offset. They serve only as item descriptions to
    // pass to MatchPattern, and no object of the owner is made.
    CMemberInfo* plain = AddMember(owner, "plain", MemberOffset(0),
                                   &CStlClassInfo_list<int>::GetTypeInfo,
                                   &CStdTypeInfo<int>::GetTypeInfo);
    CMemberInfo* nonEmpty = AddMember(owner, "nonempty", MemberOffset(0),
                                      &CStlClassInfo_list<int>::GetTypeInfo,
                                      &CStdTypeInfo<int>::GetTypeInfo);
    nonEmpty->SetNonEmpty();
    size_t position = 0;
    // The plain item accepts a list with no elements. Matching succeeds and stops at 3, leaving
    // the second group unread.
    EXPECT_TRUE(CObjectTypeInfo(s_IntList()).MatchPattern(pattern, position, 0, plain));
    EXPECT_EQ(3u, position);
    // The previous call moved the position to 3, so it is put back to compare the same pattern
    // from its start. Now the item demands an element, and the level 5 group cannot supply one.
    position = 0;
    EXPECT_FALSE(CObjectTypeInfo(s_IntList()).MatchPattern(pattern, position, 0, nonEmpty));
}
