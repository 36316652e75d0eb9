// Choices: variants of each storage kind, the default read, write, skip
// and copy of a choice, comparison and assignment, variant hooks, and
// pointers to polymorphic classes written as choices of their sub-classes.

#include "serial_test_util.hpp"
#include <serial/impl/choiceptr.hpp>
#include <serial/impl/ptrinfo.hpp>
#include <memory>

using namespace vorn;
using namespace vorn_test;

namespace {

/// Counts the variants it sees and reads them as usual.
class CCountingVariantHook : public CReadChoiceVariantHook
{
public:
    std::vector<TMemberIndex> m_Seen;
    virtual void ReadChoiceVariant(CObjectIStream& in, const CObjectInfoCV& variant)
    {
        // The index is recorded before the read, so a variant whose content fails to read still
        // shows up in m_Seen. DefaultRead() must be called here, since the hook stands in place of
        // the normal read and would otherwise leave the content tokens in the stream.
        m_Seen.push_back(variant.GetVariantIndex());
        DefaultRead(in, variant);
    }
};

/// Sees each variant before it is read.
class CPeekVariantHook : public CPreReadChoiceVariantHook
{
public:
    std::vector<std::string> m_Seen;
    virtual void PreReadChoiceVariant(CObjectIStream&, const CObjectInfoCV& variant)
    {
        // The object is cast without a check, so the hook may be set on choices over SNumber and
        // no others. It leaves the stream alone: the content is read after it returns, and what it
        // sees here is still the previous value.
        const SNumber* n =
            static_cast<const SNumber*>(variant.GetChoiceObject().GetObjectPtr());
        m_Seen.push_back(std::to_string(variant.GetVariantIndex()) + ":" + n->s);
    }
};

} // namespace

TEST(VariantInfo, KindSettersRefuseASecondKind)
{
    // The setters change the description itself, so the type is built for this test instead of
    // taken from GetNumberType(), which other tests share. A repeat of the same setter is refused
    // just like a different one.
    std::unique_ptr<CChoiceTypeInfo> c(s_NewNumberType("Kinds"));
    CVariantInfo* i = c->GetVariantInfo(1);
    i->SetPointer();
    EXPECT_SERIAL_ERROR(i->SetPointer(), "SetPointer() is not first call");
    EXPECT_SERIAL_ERROR(i->SetObjectPointer(), "SetObjectPointer() is not first call");
    CVariantInfo* s = c->GetVariantInfo(2);
    s->SetSubClass();
    // refused whether or not delay buffers are on
    EXPECT_SERIAL_ERROR(s->SetDelayBuffer(0), "sub class cannot be delayed");
    if (EnabledDelayBuffers()) {
        std::unique_ptr<CChoiceTypeInfo> c2(s_NewNumberType("Kinds2"));
        CVariantInfo* v = c2->GetVariantInfo(1);
        // The pointer must not be followed: there is no buffer at this address, and it serves
        // because no object is read or written through this type.
        v->SetDelayBuffer(reinterpret_cast<CDelayBuffer*>(8));
        EXPECT_SERIAL_ERROR(v->SetSubClass(), "sub class cannot be delayed");
    }
}

TEST(ChoiceTypeInfo, ReadsEachStorageKindAndWritesItBack)
{
    struct SCase { std::vector<std::string> tokens; TMemberIndex which; };
    // The first token names the variant and the rest are its content; variant numbers start at 1.
    // For "pt", 3 and 4 end up as x and y, and the test ends by reading that case again to check
    // the two values.
    const SCase cases[] = {
        { {"i", "42"}, 1 },
        { {"s", "text"}, 2 },
        { {"pt", "3", "4", "a"}, 3 },
    };
    for (const SCase& t : cases) {
        CLogIStream in;
        for (const auto& tok : t.tokens) in.Add(tok);
        SNumber n;
        GetNumberType()->ReadData(in, &n);
        ASSERT_EQ(n.which, t.which) << t.tokens[0];
        EXPECT_TRUE(in.m_Tokens.empty());
        EXPECT_TRUE(in.StackIsEmpty());

        CLogOStream out;
        GetNumberType()->WriteData(out, &n);
        ASSERT_FALSE(out.m_Log.empty());
        EXPECT_EQ(out.m_Log[0], "BeginChoiceVariant " + t.tokens[0]);
    }
    CLogIStream in;
    in.Add("pt"); in.Add("3"); in.Add("4"); in.Add("a");
    SNumber n;
    GetNumberType()->ReadData(in, &n);
    ASSERT_NE(n.pt, nullptr);
    EXPECT_EQ(n.pt->x, 3);
    EXPECT_EQ(n.pt->y, 4);
}

TEST(ChoiceTypeInfo, UnknownVariantFailsOrIsSkippedBySetting)
{
    {
        CLogIStream in;
        in.Add("nosuch");
        SNumber n;
        EXPECT_SERIAL_ERROR(GetNumberType()->ReadData(in, &n),
                            "choice variant id expected");
        EXPECT_TRUE(in.StackIsEmpty());
        EXPECT_NE(in.GetFailFlags() & CObjectIStream::fFormatError, 0u);
    }
    {
        CLogIStream in;
        in.SetSkipUnknownVariants(eSerialSkipUnknown_Yes);
        in.Add("nosuch");
        in.Add("content");
        SNumber n;
        // The choice is filled beforehand so that a skipped variant can be told from a reset one:
        // after "nosuch" and its content are dropped, the selection is still 1 and the value still
        // 7.
        n.which = 1;
        n.i = 7;
        GetNumberType()->ReadData(in, &n);
        EXPECT_EQ(n.which, 1u);
        EXPECT_EQ(n.i, 7);
        EXPECT_TRUE(in.m_Tokens.empty());
    }
}

TEST(ChoiceTypeInfo, FailureInsideVariantNamesThePath)
{
    CLogIStream in;
    in.Add("pt");
    in.Add("3");     // y missing
    SNumber n;
    try {
        GetNumberType()->ReadData(in, &n);
        ADD_FAILURE() << "no exception";
    } catch (const CSerialException& e) {
        EXPECT_NE(e.GetMsg().find("end of data"), std::string::npos) << e.GetMsg();
        // The path is looked for in what(), while the bare reason is looked for in GetMsg(). The
        // path has to be collected while the exception passes through the frames, since they are
        // gone by the time it is caught.
        EXPECT_NE(std::string(e.what()).find(" at .pt"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(in.StackIsEmpty());
}

TEST(ChoiceTypeInfo, EmptyChoices)
{
    SNumber n;
    CLogOStream out;
    EXPECT_SERIAL_ERROR(GetNumberType()->WriteData(out, &n),
                        "cannot write empty choice");
    EXPECT_TRUE(out.StackIsEmpty());

    // a choice without variants may be empty: read by skipping, written as is
    std::unique_ptr<CChoiceTypeInfo> none;
    {
        CMutexGuard guard(GetTypeInfoMutex());
        // The functions are those of a number choice, but no variant is added. The lock covers
        // building the description and ends with the block, before the type is used.
        none.reset(new CChoiceTypeInfo(sizeof(SNumber), "None",
                                       static_cast<const void*>(0), &s_CreateNumber,
                                       typeid(SNumber), &s_NumberWhich, &s_NumberSelect, &s_NumberReset));
    }
    // The adjustment depends on the variants present, so it comes after the type is set up. With
    // no variants, reading drops both tokens and writing puts out nothing, where a choice with
    // variants would throw on the same empty object.
    none->AdjustChoiceTypeInfoFunctions();
    EXPECT_TRUE(none->MayBeEmpty());
    CLogIStream in;
    in.Add("whatever");
    in.Add("content");
    none->ReadData(in, &n);
    EXPECT_TRUE(in.m_Tokens.empty());
    CLogOStream out2;
    none->WriteData(out2, &n);
    EXPECT_TRUE(out2.m_Log.empty());
}

TEST(ChoiceTypeInfo, AdjustedChoiceReadsThroughTheStreamsSimpleForm)
{
    std::unique_ptr<CChoiceTypeInfo> c(s_NewNumberType("Simple"));
    c->AdjustChoiceTypeInfoFunctions();
    EXPECT_FALSE(c->MayBeEmpty());
    CLogIStream in;
    in.Add("i"); in.Add("5");
    in.Add("s"); in.Add("x");
    SNumber n;
    c->ReadData(in, &n);
    EXPECT_EQ(n.i, 5);
    c->SkipData(in);
    EXPECT_EQ(in.m_Log[0], "ReadChoiceSimple");
    EXPECT_NE(std::find(in.m_Log.begin(), in.m_Log.end(), "SkipChoiceSimple"),
              in.m_Log.end());
}

TEST(ChoiceTypeInfo, EqualsAndAssign)
{
    const CChoiceTypeInfo* t = GetNumberType();
    SNumber a, b;
    EXPECT_TRUE(t->Equals(&a, &b));
    EXPECT_TRUE(t->IsDefault(&a));
    b.which = 1; b.i = 3;
    EXPECT_FALSE(t->Equals(&a, &b));
    a.which = 1; a.i = 3;
    EXPECT_TRUE(t->Equals(&a, &b));
    a.i = 4;
    EXPECT_FALSE(t->Equals(&a, &b));

    // deep assignment of a pointer variant gets its own object
    SNumber src, dst;
    s_NumberSelect(t, &src, 3, 0);
    src.pt->x = 9;
    t->Assign(&dst, &src);
    ASSERT_EQ(dst.which, 3u);
    // Were the pointer itself copied, both choices would refer to one object and a change to one
    // would show in the other. Equals() therefore has to compare the contents: 9 against 9 at two
    // addresses.
    ASSERT_NE(dst.pt, src.pt);
    EXPECT_EQ(dst.pt->x, 9);
    EXPECT_TRUE(t->Equals(&dst, &src));

    SNumber empty;
    t->Assign(&dst, &empty);
    EXPECT_EQ(dst.which, 0u);
    EXPECT_EQ(dst.pt, nullptr);
}

TEST(ChoiceTypeInfo, GlobalHooksByNameAndPerVariant)
{
    std::unique_ptr<CChoiceTypeInfo> c(s_NewNumberType("Hooked"));
    CRef<CCountingVariantHook> hook(new CCountingVariantHook);
    c->SetGlobalHook("i,pt", hook.GetPointer());
    CLogIStream in;
    in.Add("s"); in.Add("x");
    in.Add("i"); in.Add("1");
    in.Add("pt"); in.Add("1"); in.Add("2"); in.Add("b");
    SNumber n;
    c->ReadData(in, &n);
    c->ReadData(in, &n);
    c->ReadData(in, &n);
    EXPECT_EQ(hook->m_Seen, (std::vector<TMemberIndex>{1, 3}));
    EXPECT_EQ(n.pt->y, 2);

    // The hooks on 1 and 3 come off first, so that "*" is the one way the hook can be reached.
    // Reading "s" then adds a third index to the two already seen.
    c->GetVariantInfo(1)->ResetGlobalReadHook();
    c->GetVariantInfo(3)->ResetGlobalReadHook();
    c->SetGlobalHook("*", hook.GetPointer());
    in.Add("s"); in.Add("y");
    c->ReadData(in, &n);
    EXPECT_EQ(hook->m_Seen.size(), 3u);
    EXPECT_EQ(n.s, "y");
    for (TMemberIndex i = 1;  i <= 3;  ++i) {
        c->GetVariantInfo(i)->ResetGlobalReadHook();
    }
}

TEST(ChoiceTypeInfo, PreReadHookSeesTheVariantBeforeItIsRead)
{
    std::unique_ptr<CChoiceTypeInfo> c(s_NewNumberType("Peeked"));
    CRef<CPeekVariantHook> hook(new CPeekVariantHook);
    c->SetGlobalHook("s", hook.GetPointer());
    CLogIStream in;
    in.Add("s"); in.Add("first");
    in.Add("s"); in.Add("second");
    in.Add("i"); in.Add("3");
    SNumber n;
    for (int i = 0;  i < 3;  ++i) c->ReadData(in, &n);
    // The first read finds no text yet and logs "2:". It then stores "first", which is still there
    // when the second read begins, hence "2:first". The third read chooses "i", which has no hook,
    // so "second" is not logged.
    EXPECT_EQ(hook->m_Seen, (std::vector<std::string>{ "2:", "2:first" }));
    EXPECT_EQ(n.i, 3);
    EXPECT_TRUE(in.m_Tokens.empty());
    c->GetVariantInfo(2)->ResetGlobalReadHook();
}

TEST(ChoiceTypeInfo, LocalWriteHookSeesOnlyItsStream)
{
    class CHook : public CWriteChoiceVariantHook
    {
    public:
        int m_Calls = 0;
        virtual void WriteChoiceVariant(CObjectOStream& out,
                                        const CConstObjectInfoCV& variant)
        {
            ++m_Calls;
            DefaultWrite(out, variant);
        }
    };
    CRef<CHook> hook(new CHook);
    CLogOStream out1, out2;
    const CChoiceTypeInfo* t = GetNumberType();
    // A hook set for one stream is installed through the shared description, so the const of
    // GetNumberType() has to be cast away. It must be taken off again before the end, since the
    // description outlives both the stream and this test.
    const_cast<CVariantInfo*>(t->GetVariantInfo(1))->SetLocalWriteHook(out1, hook.GetPointer());
    SNumber n;
    n.which = 1;
    t->WriteData(out1, &n);
    t->WriteData(out2, &n);
    EXPECT_EQ(hook->m_Calls, 1);
    EXPECT_EQ(out1.m_Log, out2.m_Log);
    const_cast<CVariantInfo*>(t->GetVariantInfo(1))->ResetLocalWriteHook(out1);
}

TEST(ChoiceTypeInfo, CopiesTheVariantFoundInTheInput)
{
    CLogIStream in;
    in.Add("pt"); in.Add("5"); in.Add("6"); in.Add("c");
    CLogOStream out;
    CObjectStreamCopier copier(in, out);
    GetNumberType()->CopyData(copier);
    ASSERT_GE(out.m_Log.size(), 2u);
    EXPECT_EQ(out.m_Log[0], "BeginChoiceVariant pt");
    EXPECT_EQ(out.m_Log[1], "CopyClass Point");
    EXPECT_TRUE(in.StackIsEmpty());
    EXPECT_TRUE(out.StackIsEmpty());
}


/////////////////////////////////////////////////////////////////////////////
// Pointers to polymorphic classes

namespace {

struct SShape { virtual ~SShape() {} };
struct SCircle : SShape { int r = 0; };
struct SSquare : SShape { int side = 0; };

// The dynamic type is found through typeid of a dereferenced pointer, which works because SShape
// has a virtual function. The argument must point to the SShape part of the object; for null,
// typeid would throw std::bad_typeid.
const std::type_info* s_ShapeId(TConstObjectPtr object)
{
    return &typeid(*static_cast<const SShape*>(object));
}

// The new object is converted to SShape* before it becomes an untyped pointer, because s_ShapeId()
// and the tests turn the pointer back into SShape*.
template<class T>
TObjectPtr s_New(TTypeInfo, CObjectMemoryPool*) { return static_cast<SShape*>(new T); }

/// A sub-class with one integer member.
template<class T, int T::*Member>
TTypeInfo s_ShapeType(const char* name, const char* member)
{
    CMutexGuard guard(GetTypeInfoMutex());
    CClassTypeInfo* c = new CClassTypeInfo(sizeof(T), name,
        static_cast<const void*>(0), &s_New<T>, typeid(T), &s_ShapeId);
    c->AddMember(member, MemberOffsetOf(Member),
                 CTypeRef(CStdTypeInfo<int>::GetTypeInfo()));
    return c;
}

TTypeInfo GetCircleType(void)
{
    static TTypeInfo info = s_ShapeType<SCircle, &SCircle::r>("Circle", "r");
    return info;
}

TTypeInfo GetSquareType(void)
{
    static TTypeInfo info = s_ShapeType<SSquare, &SSquare::side>("Square", "side");
    return info;
}

TTypeInfo GetShapePointerType(void)
{
    static TTypeInfo info = [] {
        // GetShapeChoice() holds this mutex when it calls here, so the same thread may lock it
        // twice; the mutex has to allow that.
        CMutexGuard guard(GetTypeInfoMutex());
        CClassTypeInfo* c = new CClassTypeInfo(sizeof(SShape), "Shape",
            static_cast<const void*>(0), &s_New<SCircle>, typeid(SShape), &s_ShapeId);
        // The order of these calls fixes the variant numbers: circle 1, square 2, none 3. The
        // sub-classes are given as functions, so their descriptions can be fetched when needed.
        c->AddSubClass("circle", &GetCircleType);
        c->AddSubClass("square", &GetSquareType);
        c->AddSubClassNull("none");
        return CPointerTypeInfo::GetTypeInfo(c);
    }();
    return info;
}

const CChoicePointerTypeInfo* GetShapeChoice(void)
{
    CMutexGuard guard(GetTypeInfoMutex());
    return static_cast<const CChoicePointerTypeInfo*>(
        CChoicePointerTypeInfo::GetTypeInfo(GetShapePointerType()));
}

} // namespace

TEST(ChoicePointerTypeInfo, VariantsFollowTheSubClasses)
{
    const CChoicePointerTypeInfo* c = GetShapeChoice();
    EXPECT_EQ(c, GetShapeChoice());
    EXPECT_EQ(c->GetVariants().Size(), 3u);
    EXPECT_EQ(c->GetNullPointerIndex(), 3u);

    SShape* p = nullptr;
    EXPECT_EQ(c->GetIndex(&p), 3u);
    SSquare square;
    p = &square;
    EXPECT_EQ(c->GetIndex(&p), 2u);
    SShape plain;
    p = &plain;
    EXPECT_SERIAL_ERROR(c->GetIndex(&p), "incompatible CChoicePointerTypeInfo type");
}

TEST(ChoicePointerTypeInfo, RefusesWhatIsNoPointerToAClass)
{
    EXPECT_SERIAL_ERROR(CChoicePointerTypeInfo{CStdTypeInfo<int>::GetTypeInfo()},
                        "invalid argument: must be CPointerTypeInfo");
    CMutexGuard guard(GetTypeInfoMutex());
    std::unique_ptr<const CTypeInfo> intPtr(
        CPointerTypeInfo::GetTypeInfo(CStdTypeInfo<int>::GetTypeInfo()));
    EXPECT_SERIAL_ERROR(CChoicePointerTypeInfo{intPtr.get()},
                        "invalid argument: data must be CClassTypeInfo");
}

TEST(ChoicePointerTypeInfo, ReadsAndWritesSubClassesAndNull)
{
    const CChoicePointerTypeInfo* c = GetShapeChoice();
    CLogIStream in;
    in.Add("circle"); in.Add("12");
    SShape* p = nullptr;
    // The value of this choice is the pointer variable, so its address is passed, not the
    // object's. Reading creates the SCircle and the caller has to delete it, which works through
    // SShape* thanks to the virtual destructor.
    c->ReadData(in, &p);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(static_cast<SCircle*>(p)->r, 12);

    CLogOStream out;
    c->WriteData(out, &p);
    EXPECT_EQ(out.m_Log, (std::vector<std::string>{
        "BeginChoiceVariant circle", "WriteClass Circle", "WriteInt4 12"}));
    delete p;
    p = nullptr;

    in.Add("none"); in.Add("NULL");
    SShape* q = nullptr;
    c->ReadData(in, &q);
    EXPECT_EQ(q, nullptr);
    CLogOStream out2;
    c->WriteData(out2, &q);
    EXPECT_EQ(out2.m_Log, (std::vector<std::string>{
        "BeginChoiceVariant none", "WriteNull"}));
}

TEST(NullTypeInfo, RefusesANonNullValue)
{
    CLogIStream in;
    in.Add("NULL");
    int value = 0;
    // What counts as non-null is the object address, not the int behind it, which is 0 and still
    // refused. The check comes before any reading, so "NULL" stays in the stream.
    EXPECT_SERIAL_ERROR(CNullFunctions::Read(in, 0, &value),
                        "non-null value when reading NULL member");
    EXPECT_EQ(in.m_Tokens.size(), 1u);   // nothing read
    CLogOStream out;
    EXPECT_SERIAL_ERROR(CNullFunctions::Write(out, 0, &value),
                        "non-null value when writing NULL member");
    EXPECT_EQ(CNullFunctions::Create(0, 0), nullptr);
    std::unique_ptr<const CTypeInfo> a(CNullTypeInfo::GetTypeInfo());
    std::unique_ptr<const CTypeInfo> b(CNullTypeInfo::GetTypeInfo());
    EXPECT_NE(a.get(), b.get());
    EXPECT_EQ(a->GetTag(), 5);
}

TEST(ChoiceTypeInfo, HookGuardInstallsAVariantHookForABlock)
{
    CRef<CCountingVariantHook> hook(new CCountingVariantHook);
    CLogIStream in;
    SNumber n;
    {
        CObjectHookGuardBase guard(CObjectTypeInfo(GetNumberType()), "s", *hook, &in);
        in.Add("s"); in.Add("x");
        GetNumberType()->ReadData(in, &n);
        // The hook is tied to this stream and is taken off with the type it was set on, before the
        // guard ends. The second read, with "y", therefore adds nothing to m_Seen.
        guard.ResetHook(CObjectTypeInfo(GetNumberType()));
    }
    in.Add("s"); in.Add("y");
    GetNumberType()->ReadData(in, &n);
    EXPECT_EQ(hook->m_Seen, (std::vector<TMemberIndex>{2}));
    EXPECT_EQ(n.s, "y");
    EXPECT_THROW(CObjectHookGuardBase(CObjectTypeInfo(GetNumberType()), "nosuch",
                                      *hook, &in),
                 CException);
}
