// Pointer and container descriptions over the standard containers and
// counted references.

#include "serial_test_util.hpp"
#include <serial/impl/stltypes.hpp>
#include <serial/impl/objlist.hpp>

using namespace vorn;
using namespace vorn_test;

namespace {

// Repeated calls return the same description, so the tests may compare these results by address;
// OneDescriptionPerKindAndElement checks this.
TTypeInfo s_IntList(void)
{
    return CStlClassInfo_list<int>::GetTypeInfo(CStdTypeInfo<int>::GetTypeInfo());
}

TTypeInfo s_IntVector(void)
{
    return CStlClassInfo_vector<int>::GetTypeInfo(CStdTypeInfo<int>::GetTypeInfo());
}

TTypeInfo s_IntSet(void)
{
    return CStlClassInfo_set<int>::GetTypeInfo(CStdTypeInfo<int>::GetTypeInfo());
}

TTypeInfo s_ShapeRef(void)
{
    return CRefTypeInfo<SShapeObject>::GetTypeInfo(s_ShapeInfo());
}

/// A pointer description of a counted reference, pointing at CObject data.
struct SRefHolder
{
    CRef<SShapeObject> ref;
};

// Converts to the CObject base while the type is still known. The calls that take the result see
// an untyped object address, where the conversion from derived class to base could no longer be
// made.
CObject* s_Obj(SShapeObject* s) { return s; }

} // namespace

TEST(PointerTypeInfo, RawPointerReadReusesOrCreates)
{
    std::unique_ptr<const CTypeInfo> ptr(CPointerTypeInfo::GetTypeInfo(GetPointTypeInfo()));
    EXPECT_EQ(ptr->GetTypeFamily(), eTypeFamilyPointer);
    EXPECT_EQ(ptr->GetSize(), sizeof(void*));
    SPoint existing;
    SPoint* p = &existing;
    // The three tokens go to x, y and label in that order. Since p already points at an SPoint,
    // the read fills that object and leaves the pointer alone.
    CLogIStream in;
    in.Add("1"); in.Add("2"); in.Add("lbl");
    ptr->ReadData(in, &p);
    EXPECT_EQ(p, &existing);
    EXPECT_EQ(existing.y, 2);
    EXPECT_EQ(in.m_Log.front(), "ReadClassSequential");

    // From a null pointer the read has to create the SPoint itself. The new object belongs to
    // whoever holds the pointer, hence the delete at the end.
    SPoint* q = 0;
    in.Add("3"); in.Add("4"); in.Add("new");
    ptr->ReadData(in, &q);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->x, 3);
    EXPECT_EQ(q->label, "new");
    delete q;
}

TEST(PointerTypeInfo, CountedReferenceHoldsTheObjectItReads)
{
    TTypeInfo ref = s_ShapeRef();
    EXPECT_EQ(ref, s_ShapeRef());
    EXPECT_EQ(ref->GetSize(), sizeof(CRef<SShapeObject>));
    SRefHolder h;
    CLogIStream in;
    in.Add("7");
    ref->ReadData(in, &h.ref);
    ASSERT_TRUE(h.ref.NotEmpty());
    EXPECT_EQ(h.ref->size, 7);
    // The reference in h must be the only one left after the read. An extra count from creating
    // the object would keep it alive after h is gone.
    EXPECT_TRUE(h.ref->ReferencedOnlyOnce());
    EXPECT_TRUE(ref->MayContainType(s_ShapeInfo()));
}

TEST(PointerTypeInfo, EqualsAndAssignByRecursionMode)
{
    TTypeInfo ref = s_ShapeRef();
    CRef<SShapeObject> a(new SShapeObject), b(new SShapeObject), null1, null2;
    CRef<SShapeObject> sq(new SSquareObject);
    a->size = b->size = sq->size = 2;
    // Deep mode follows the references and compares the objects, both of size 2. Shallow mode
    // compares the pointers, so the same pair is unequal there.
    EXPECT_TRUE(ref->Equals(&a, &b, eRecursionDeep));
    EXPECT_FALSE(ref->Equals(&a, &b, eRecursionShallow));
    EXPECT_TRUE(ref->Equals(&null1, &null2, eRecursionDeep));
    EXPECT_FALSE(ref->Equals(&a, &null1, eRecursionDeep));
    // equal members, different dynamic types
    EXPECT_FALSE(ref->Equals(&a, &sq, eRecursionDeep));
    // Here a matches a null second reference but not b, although b's object equals its own. This
    // agrees with Assign in the same mode, which leaves the target null, as checked further down.
    EXPECT_TRUE(ref->Equals(&a, &null1, eRecursionShallowNoChildren));
    EXPECT_FALSE(ref->Equals(&a, &b, eRecursionShallowNoChildren));

    CRef<SShapeObject> target(new SShapeObject);
    ref->Assign(&target, &null1, eRecursionDeep);
    EXPECT_TRUE(target.IsNull());
    // The copy is made by the dynamic type: sq is held as SShapeObject but points at an
    // SSquareObject, and the clone must be one too, at a new address. Copying by the declared type
    // would lose the derived part.
    ref->Assign(&target, &sq, eRecursionDeep);
    ASSERT_TRUE(target.NotEmpty());
    EXPECT_NE(target.GetPointer(), sq.GetPointer());
    EXPECT_NE(dynamic_cast<SSquareObject*>(target.GetPointer()), nullptr);
    EXPECT_EQ(target->size, 2);
    // A shallow assignment shares the object instead of cloning it, so both references hold the
    // same address.
    ref->Assign(&target, &a, eRecursionShallow);
    EXPECT_EQ(target.GetPointer(), a.GetPointer());
    ref->Assign(&target, &a, eRecursionShallowNoChildren);
    EXPECT_TRUE(target.IsNull());
    EXPECT_TRUE(ref->IsDefault(&target));
    EXPECT_EQ(s_ShapeInfo()->GetRealTypeInfo(s_Obj(sq.GetPointer())), s_SquareInfo());
}

TEST(PointerTypeInfo, ImplicitTagTakesTheConstructedBitOfThePointedType)
{
    // An implicit tag replaces the tag of the pointed type but not the form of its encoding. An
    // int is encoded as primitive, so the tagged pointer is primitive as well.
    CPointerTypeInfo toInt(CStdTypeInfo<int>::GetTypeInfo());
    toInt.SetTag(3, CAsnBinaryDefs::eContextSpecific, CAsnBinaryDefs::eImplicit);
    EXPECT_EQ(toInt.GetTagConstructed(), CAsnBinaryDefs::ePrimitive);

    // An explicit tag wraps a complete inner encoding and is therefore constructed. The implicit
    // tag on outer takes that bit from inner, not from the int at the end of the chain.
    CPointerTypeInfo inner(CStdTypeInfo<int>::GetTypeInfo());
    inner.SetTag(4, CAsnBinaryDefs::eContextSpecific, CAsnBinaryDefs::eExplicit);
    CPointerTypeInfo outer(&inner);
    outer.SetTag(5, CAsnBinaryDefs::eContextSpecific, CAsnBinaryDefs::eImplicit);
    EXPECT_EQ(outer.GetTagConstructed(), CAsnBinaryDefs::eConstructed);

    // A pointer without a tag of its own adds nothing to the encoding, so the search goes on
    // through it to the int and ends at primitive.
    CPointerTypeInfo untagged(CStdTypeInfo<int>::GetTypeInfo());
    CPointerTypeInfo through(&untagged);
    through.SetTag(6, CAsnBinaryDefs::eContextSpecific, CAsnBinaryDefs::eImplicit);
    EXPECT_EQ(through.GetTagConstructed(), CAsnBinaryDefs::ePrimitive);
}

TEST(ContainerTypeInfo, OneDescriptionPerKindAndElement)
{
    EXPECT_EQ(s_IntList(), s_IntList());
    EXPECT_NE(s_IntList(), s_IntVector());
    // In ASN.1 the universal tag 16 marks a sequence and 17 a set. The tag follows the kind of
    // description and not the C++ container: a std::list described through GetSetTypeInfo has 17
    // too.
    EXPECT_EQ(s_IntList()->GetTag(), 16);
    EXPECT_EQ(s_IntSet()->GetTag(), 17);
    EXPECT_EQ(CStlClassInfo_list<int>::GetSetTypeInfo(CStdTypeInfo<int>::GetTypeInfo())
              ->GetTag(), 17);
    EXPECT_TRUE(s_IntList()->MayContainType(CStdTypeInfo<int>::GetTypeInfo()));
}

TEST(ContainerTypeInfo, EqualityComparesInOrder)
{
    TTypeInfo t = s_IntVector();
    typedef std::vector<int> V;
    struct SCase { V a, b; bool equal; };
    // The pairs where one side is a prefix of the other come in both orders, so running out of
    // elements on either side must count as a difference. {1, 2} against {2, 1} shows that
    // position matters, not just content.
    const SCase cases[] = {
        { {},        {},        true  },
        { {},        {1},       false },
        { {1},       {},        false },
        { {1, 2},    {1, 2, 3}, false },
        { {1, 2, 3}, {1, 2},    false },
        { {1, 2},    {2, 1},    false },
        { {4, 5},    {4, 5},    true  },
    };
    for (const SCase& k : cases) {
        EXPECT_EQ(t->Equals(&k.a, &k.b), k.equal);
    }
    // The vectors differ in length and in values, yet they are equal in this mode, because the
    // elements count as children and are left out.
    V x{1}, y{2, 3};
    EXPECT_TRUE(t->Equals(&x, &y, eRecursionShallowNoChildren));
}

TEST(ContainerTypeInfo, AssignReusesTargetElements)
{
    TTypeInfo t = s_IntList();
    std::list<int> small{1, 2}, large{5, 6, 7, 8, 9};
    std::list<int> target = large;
    // A std::list node keeps its address while it exists, so an unchanged address of the front
    // element shows that Assign wrote into the old node instead of clearing the list and building
    // it again. Going from five elements to two drops the surplus; going from two to five adds the
    // missing three.
    const int* first = &target.front();
    t->Assign(&target, &small);
    EXPECT_EQ(target, small);
    EXPECT_EQ(&target.front(), first);
    target = small;
    // The address is taken again because the plain list assignment above is not what is under test
    // and need not keep the node.
    first = &target.front();
    t->Assign(&target, &large);
    EXPECT_EQ(target, large);
    EXPECT_EQ(&target.front(), first);
    // Without children there is nothing to copy, so the target ends up empty whatever the source
    // holds.
    t->Assign(&target, &large, eRecursionShallowNoChildren);
    EXPECT_TRUE(target.empty());
    EXPECT_TRUE(t->IsDefault(&target));
}

TEST(ContainerTypeInfo, CountedReferenceElementsHoldTheirOwnReference)
{
    TTypeInfo t = CStlClassInfo_vector<CRef<SShapeObject> >::GetTypeInfo(s_ShapeRef());
    std::vector<CRef<SShapeObject> > src(1, CRef<SShapeObject>(new SShapeObject)), dst;
    // The shallow copy shares the object, so it now has two references, one in each vector. A
    // copied pointer without its own count would leave ReferencedOnlyOnce true.
    t->Assign(&dst, &src, eRecursionShallow);
    EXPECT_EQ(dst[0].GetPointer(), src[0].GetPointer());
    EXPECT_FALSE(src[0]->ReferencedOnlyOnce());
    // dst already has an element pointing at the shared object. The deep copy must put a new
    // object there rather than write through the old reference, and dst holds the only reference
    // to it.
    t->Assign(&dst, &src, eRecursionDeep);
    EXPECT_NE(dst[0].GetPointer(), src[0].GetPointer());
    EXPECT_TRUE(dst[0]->ReferencedOnlyOnce());
}

TEST(ContainerTypeInfo, ReadingElementsFromAStream)
{
    const CContainerTypeInfo* t = static_cast<const CContainerTypeInfo*>(s_IntVector());
    CLogIStream in;
    // The first token is the number of elements, and the elements follow: 3, then 10, 20 and 30.
    in.Add("3"); in.Add("10"); in.Add("20"); in.Add("30");
    std::vector<int> v;
    t->ReadData(in, &v);
    EXPECT_EQ(v, (std::vector<int>{10, 20, 30}));
    EXPECT_EQ(t->GetElementCount(&v), 3u);
    t->ReserveElements(&v, 50);
    EXPECT_GE(v.capacity(), 50u);

    // Raises the discard flag on a negative value but still returns the value, so the flag alone
    // tells the container reader to drop the element. From 1, -1, 2 the vector keeps 1 and 2. The
    // flag must be lowered after each dropped element, or the 2 would be lost as well.
    class CDiscardStream : public CLogIStream
    {
    public:
        virtual Int4 ReadInt4(void)
        {
            Int4 v = CLogIStream::ReadInt4();
            if (v < 0) SetDiscardCurrObject();
            return v;
        }
    } discard;
    discard.Add("3"); discard.Add("1"); discard.Add("-1"); discard.Add("2");
    v.clear();
    t->ReadData(discard, &v);
    EXPECT_EQ(v, (std::vector<int>{1, 2}));
    EXPECT_FALSE(discard.GetDiscardCurrObject());
}

// A set of distinct values takes repeats as no change, where the plain set
// refuses them.
TEST(ContainerTypeInfo, DistinctSetsCollapseRepeats)
{
    const CContainerTypeInfo* t = static_cast<const CContainerTypeInfo*>(
        CStlClassInfo_distinct_set<int>::GetTypeInfo(CStdTypeInfo<int>::GetTypeInfo()));
    // Both descriptions store a std::set<int>, but they treat repeats differently and so must not
    // share one cached object.
    EXPECT_NE(static_cast<TTypeInfo>(t), s_IntSet());
    CLogIStream in;
    in.Add("3"); in.Add("1"); in.Add("2"); in.Add("1");
    std::set<int> s;
    t->ReadData(in, &s);
    EXPECT_EQ(s, (std::set<int>{1, 2}));
    int one = 1;
    t->AddElement(&s, &one);
    EXPECT_EQ(s, (std::set<int>{1, 2}));
}

TEST(ContainerTypeInfo, SetsRejectDuplicatesAndWritableAccess)
{
    const CContainerTypeInfo* t = static_cast<const CContainerTypeInfo*>(s_IntSet());
    CLogIStream in;
    in.Add("3"); in.Add("1"); in.Add("2"); in.Add("1");
    std::set<int> s;
    // The error comes at the third element, when 1 and 2 are already in the set. Nothing is rolled
    // back, so the caller finds a partly filled container.
    EXPECT_SERIAL_ERROR(t->ReadData(in, &s), "duplicate element of unique container");
    EXPECT_EQ(s, (std::set<int>{1, 2}));
    int one = 1;
    EXPECT_SERIAL_ERROR(t->AddElement(&s, &one), "duplicate element of unique container");
    CContainerTypeInfo::CIterator it;
    ASSERT_TRUE(t->InitIterator(it, &s));
    // A writable pointer would let a caller change a key in place and break the ordering of the
    // set.
    EXPECT_SERIAL_ERROR(t->GetElementPtr(it), "cannot get pointer to element of set");
    // The iterator stands on 1, the smallest element. Erasing it moves on to 2, so the call
    // returns true.
    EXPECT_TRUE(t->EraseElement(it));
    EXPECT_EQ(s, std::set<int>{2});

    // Assign has to work without writable access to elements, since the set refuses to give it.
    std::set<int> copy;
    t->Assign(&copy, &s);
    EXPECT_EQ(copy, s);
}

TEST(ContainerTypeInfo, BareDescriptionCannotIterate)
{
    // Overrides just the two default-value methods, so that the calls below reach the base class
    // behaviour for iteration, counting and adding. The int merely supplies an address for them.
    class CBare : public CContainerTypeInfo
    {
    public:
        CBare(void) : CContainerTypeInfo(8, CStdTypeInfo<int>::GetTypeInfo(), false) {}
        virtual bool IsDefault(TConstObjectPtr) const { return true; }
        virtual void SetDefault(TObjectPtr) const {}
    } bare;
    int dummy = 0;
    EXPECT_SERIAL_ERROR(bare.Equals(&dummy, &dummy), "cannot create iterator");
    EXPECT_SERIAL_ERROR(bare.GetElementCount(&dummy), "illegal call");
    EXPECT_SERIAL_ERROR(bare.AddElement(&dummy, &dummy), "illegal call");
}

TEST(ContainerTypeInfo, WritingWalksTheElements)
{
    std::list<int> l{4, 5};
    CLogOStream out;
    s_IntList()->WriteData(out, &l);
    EXPECT_EQ(out.m_Log, (std::vector<std::string>{ "WriteContainer", "WriteInt4 4",
                                                    "WriteInt4 5" }));
}

TEST(ContainerTypeInfo, MapElementsAreAClassOfKeyAndValue)
{
    typedef std::pair<int, std::string> TPair;
    // The offsets are measured on a real object because offsetof is not guaranteed to work on a
    // std::pair.
    TPair probe;
    TPointerOffsetType keyOffset = reinterpret_cast<char*>(&probe.first) -
                                   reinterpret_cast<char*>(&probe);
    TPointerOffsetType valueOffset = reinterpret_cast<char*>(&probe.second) -
                                     reinterpret_cast<char*>(&probe);
    CStlTwoArgsTemplate map(sizeof(std::map<int, std::string>),
                            CStdTypeInfo<int>::GetTypeInfo(), keyOffset,
                            CStdTypeInfo<std::string>::GetTypeInfo(), valueOffset,
                            true);
    map.SetKeyId(CMemberId("key"));
    map.SetValueId(CMemberId("value"));
    const CClassTypeInfo* element =
        static_cast<const CClassTypeInfo*>(map.GetElementType());
    EXPECT_EQ(element->GetTypeFamily(), eTypeFamilyClass);
    EXPECT_EQ(element->GetMembers().Size(), 2u);
    // Member indexes start at 1, so the key is member 1 and the value member 2. Tags start at 0,
    // which gives the value tag 1.
    EXPECT_EQ(element->GetMemberInfo(1)->GetId().GetName(), "key");
    EXPECT_EQ(element->GetMemberInfo(2)->GetOffset(), valueOffset);
    EXPECT_EQ(element->GetMemberInfo(2)->GetId().GetTag(), 1);
    TPair a(1, "x"), b(1, "x");
    EXPECT_TRUE(element->Equals(&a, &b));
    b.second = "y";
    EXPECT_FALSE(element->Equals(&a, &b));
}


/////////////////////////////////////////////////////////////////////////////
// Object lists

TEST(ObjectLists, ReadListKeepsIndexes)
{
    CReadObjectList list;
    EXPECT_SERIAL_ERROR(list.GetRegisteredObject(0), "invalid object index");
    CRef<SShapeObject> shape(new SShapeObject);
    SPoint p;
    // The four registrations take the indexes 0 to 3 in order. A registration with only a type
    // uses up an index too, and registering p again gives it a second one.
    list.RegisterObject(&p, GetPointTypeInfo());
    list.RegisterObject(s_Obj(shape.GetPointer()), s_ShapeInfo());
    list.RegisterObject(CStdTypeInfo<int>::GetTypeInfo());
    list.RegisterObject(&p, GetPointTypeInfo());
    EXPECT_FALSE(shape->ReferencedOnlyOnce());
    // The range is half open: 1 and 2 are emptied, 3 stays. The count remains 4, because later
    // objects must keep the indexes they were given. Emptying a slot also releases its reference
    // to the shape.
    list.ForgetObjects(1, 3);
    EXPECT_EQ(list.GetObjectCount(), 4u);
    EXPECT_EQ(list.GetRegisteredObject(1).GetTypeInfo(), nullptr);
    EXPECT_EQ(list.GetRegisteredObject(1).GetObjectPtr(), nullptr);
    EXPECT_TRUE(shape->ReferencedOnlyOnce());
    EXPECT_EQ(list.GetRegisteredObject(3).GetObjectPtr(), &p);
    list.Clear();
    EXPECT_EQ(list.GetObjectCount(), 0u);
}

TEST(ObjectLists, WriteListFindsRepeatedPointers)
{
    CWriteObjectList list;
    SPoint p, q;
    // A null result means the object is new and has just been added. Otherwise the result is the
    // entry made earlier, and the count does not grow.
    EXPECT_EQ(list.RegisterObject(&p, GetPointTypeInfo()), nullptr);
    const CWriteObjectInfo* again = list.RegisterObject(&p, GetPointTypeInfo());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetIndex(), 0u);
    EXPECT_EQ(list.GetObjectCount(), 1u);

    // a counted object only the list holds is never found again
    CObject* alone = new SShapeObject;
    EXPECT_EQ(list.RegisterObject(alone, s_ShapeInfo()), nullptr);
    EXPECT_EQ(list.RegisterObject(alone, s_ShapeInfo()), nullptr);
    EXPECT_EQ(list.GetObjectCount(), 3u);

    // This reference outside the list makes the difference: the second registration now finds the
    // first.
    CRef<SShapeObject> shared(new SShapeObject);
    EXPECT_EQ(list.RegisterObject(s_Obj(shared.GetPointer()), s_ShapeInfo()), nullptr);
    EXPECT_NE(list.RegisterObject(s_Obj(shared.GetPointer()), s_ShapeInfo()), nullptr);

    list.RegisterObject(&q, GetPointTypeInfo());
    // Only index 0 is forgotten, which is p. Its address must leave the lookup as well, so
    // registering p again reports a new object.
    list.ForgetObjects(0, 1);
    EXPECT_EQ(list.RegisterObject(&p, GetPointTypeInfo()), nullptr);
    list.Clear();
    EXPECT_EQ(list.GetObjectCount(), 0u);
    list.RegisterObject(CStdTypeInfo<int>::GetTypeInfo());
    EXPECT_EQ(list.GetObjectCount(), 1u);
}
