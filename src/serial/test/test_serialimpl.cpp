// Registration helpers, exercised the way a generated class uses them.

#include <serial/serialimpl.hpp>
#include <serial/impl/enumerated.hpp>

#include <serial/objostrasn.hpp>

#include "serial_test_util.hpp"
#include "serial_test_format.hpp"

#include <sstream>

#include <list>
#include <memory>
#include <set>

using namespace vorn;
using namespace vorn_test;

namespace {

/// Sample-value ::= CHOICE { num INTEGER, text VisibleString }
class CSample_value : public CSerialObject
{
public:
    enum E_Choice { e_not_set = 0, e_Num, e_Text };

    static TTypeInfo GetTypeInfo(void);
    virtual TTypeInfo GetThisTypeInfo(void) const { return GetTypeInfo(); }

    E_Choice Which(void) const { return m_Choice; }
    void Reset(void)
    {
        if (m_Choice != e_not_set) ResetSelection();
    }
    void ResetSelection(void)
    {
        m_Text.clear();
        m_Num = 0;
        m_Choice = e_not_set;
        ++m_Resets;
    }
    void Select(E_Choice index, EResetVariant reset = eDoResetVariant,
                CObjectMemoryPool* = 0)
    {
        if (reset == eDoResetVariant  ||  m_Choice != index) {
            if (m_Choice != e_not_set) ResetSelection();
            m_Choice = index;
            ++m_Selects;
        }
    }

    E_Choice m_Choice = e_not_set;
    int      m_Num = 0;
    string   m_Text;
    int      m_Resets = 0;
    int      m_Selects = 0;
};

/// Sample ::= SEQUENCE { id INTEGER, note VisibleString OPTIONAL,
///                       kind ENUMERATED { none (0), full (1) },
///                       value Sample-value }
class CSample : public CSerialObject
{
public:
    enum EKind { eKind_none = 0, eKind_full = 1 };

    static TTypeInfo GetTypeInfo(void);
    static const CEnumeratedTypeValues* GetTypeInfo_enum_EKind(void);
    virtual TTypeInfo GetThisTypeInfo(void) const { return GetTypeInfo(); }

    Uint4                m_set_State[1] = {0};
    int                  m_Id = 0;
    string               m_Note;
    EKind                m_Kind = eKind_none;
    CRef<CSample_value>  m_Value;
};

class CDerivedSample : public CSample
{
};

template<class C, class M>
const void* s_Addr(M C::*member)
{
    return MemberOffsetOf(member);
}

TTypeInfo s_SampleInfo;
TTypeInfo s_ValueInfo;

TTypeInfo CSample_value::GetTypeInfo(void)
{
    if ( s_ValueInfo ) return s_ValueInfo;
    CMutexGuard guard(GetTypeInfoMutex());
    if ( s_ValueInfo ) return s_ValueInfo;
    typedef CClassInfoHelper<CSample_value> THelper;
    CChoiceTypeInfo* info = CClassInfoHelperBase::CreateChoiceInfo(
        "Sample-value", sizeof(CSample_value), static_cast<const CObject*>(0),
        &THelper::CreateCObject, typeid(CSample_value), &THelper::WhichChoice,
        &THelper::SelectChoice, &THelper::ResetChoice);
    RegisterTypeInfoObject(info);
    SetModuleName(info, "Sample-Module");
    AddVariant(info, "num", s_Addr(&CSample_value::m_Num),
               &CStdTypeInfo<int>::GetTypeInfo);
    AddVariant(info, "text", s_Addr(&CSample_value::m_Text),
               &CStdTypeInfo<string>::GetTypeInfo);
    info->SetCodeVersion(21700);
    info->SetDataSpec(1);
    info->AdjustChoiceTypeInfoFunctions();
    info->AssignItemsTags();
    s_ValueInfo = info;
    return info;
}

const CEnumeratedTypeValues* CSample::GetTypeInfo_enum_EKind(void)
{
    static const CEnumeratedTypeValues* values = [] {
        CMutexGuard guard(GetTypeInfoMutex());
        CEnumeratedTypeValues* v = new CEnumeratedTypeValues("", false);
        RegisterEnumTypeValuesObject(v);
        SetInternalName(v, "Sample", "kind");
        SetModuleName(v, "Sample-Module");
        v->AddValue("none", eKind_none);
        v->AddValue("full", eKind_full);
        return v;
    }();
    return values;
}

TTypeInfo s_KindTypeInfo(void)
{
    static TTypeInfo info =
        new CEnumeratedTypeInfo(sizeof(CSample::EKind),
                                CSample::GetTypeInfo_enum_EKind(), true);
    return info;
}

TTypeInfo CSample::GetTypeInfo(void)
{
    if ( s_SampleInfo ) return s_SampleInfo;
    CMutexGuard guard(GetTypeInfoMutex());
    if ( s_SampleInfo ) return s_SampleInfo;
    typedef CClassInfoHelper<CSample> THelper;
    CClassTypeInfo* info = CClassInfoHelperBase::CreateClassInfo(
        "Sample", sizeof(CSample), static_cast<const CObject*>(0),
        &THelper::CreateCObject, typeid(CSample), &THelper::GetTypeId);
    RegisterTypeInfoObject(info);
    SetModuleName(info, "Sample-Module");
    const Uint4* state = static_cast<const Uint4*>(s_Addr(&CSample::m_set_State));
    AddMember(info, "id", s_Addr(&CSample::m_Id), &CStdTypeInfo<int>::GetTypeInfo)
        ->SetSetFlag(state);
    AddMember(info, "note", s_Addr(&CSample::m_Note),
              &CStdTypeInfo<string>::GetTypeInfo)->SetSetFlag(state)->SetOptional();
    AddMember(info, "kind", s_Addr(&CSample::m_Kind), &s_KindTypeInfo)
        ->SetSetFlag(state);
    AddMember(info, "value", s_Addr(&CSample::m_Value),
              &CRefTypeInfo<CSample_value>::GetTypeInfo, &CSample_value::GetTypeInfo);
    info->SetCodeVersion(21700);
    info->SetDataSpec(1);
    info->AssignItemsTags();
    s_SampleInfo = info;
    return info;
}

const CClassTypeInfo* s_Class(void)
{
    return static_cast<const CClassTypeInfo*>(CSample::GetTypeInfo());
}

const CChoiceTypeInfo* s_Choice(void)
{
    return static_cast<const CChoiceTypeInfo*>(CSample_value::GetTypeInfo());
}

} // namespace


TEST(SerialImplGenerated, DescriptionFollowsTheGeneratedProtocol)
{
    const CClassTypeInfo* info = s_Class();
    EXPECT_EQ(info, CSample::GetTypeInfo());
    EXPECT_EQ("Sample", info->GetName());
    EXPECT_EQ("Sample-Module", info->GetModuleName());
    EXPECT_EQ(21700, info->GetCodeVersion());
    EXPECT_EQ(1u, info->GetDataSpec());
    EXPECT_TRUE(info->IsCObject());
    EXPECT_EQ(info, CClassTypeInfoBase::GetClassInfoById(typeid(CSample)));

    ASSERT_EQ(4u, info->GetMembers().Size());
    const char* names[] = {"id", "note", "kind", "value"};
    for (TMemberIndex i = 1;  i <= 4;  ++i) {
        EXPECT_EQ(names[i - 1], info->GetMemberInfo(i)->GetId().GetName());
        EXPECT_EQ(int(i - 1), info->GetMemberInfo(i)->GetId().GetTag());
    }
    EXPECT_TRUE(info->GetMemberInfo(2)->Optional());
    EXPECT_FALSE(info->GetMemberInfo(1)->Optional());

    // The value member is ref-pointer-to(Sample-value).
    TTypeInfo value = info->GetMemberInfo(4)->GetTypeInfo();
    ASSERT_EQ(eTypeFamilyPointer, value->GetTypeFamily());
    EXPECT_EQ(CSample_value::GetTypeInfo(),
              static_cast<const CPointerTypeInfo*>(value)->GetPointedType());

    std::set<string> modules;
    CClassTypeInfoBase::GetRegisteredModuleNames(modules);
    EXPECT_EQ(1u, modules.count("Sample-Module"));

    const CEnumeratedTypeValues* kinds = CSample::GetTypeInfo_enum_EKind();
    EXPECT_EQ("Sample.kind", kinds->GetInternalName());
    EXPECT_EQ("Sample-Module", kinds->GetAccessModuleName());
    EXPECT_EQ(1, kinds->FindValue("full"));
}

TEST(SerialImplGenerated, ChoiceDescriptionAndHelperFunctions)
{
    const CChoiceTypeInfo* info = s_Choice();
    EXPECT_EQ("Sample-value", info->GetName());
    EXPECT_EQ("Sample-Module", info->GetModuleName());
    ASSERT_EQ(2u, info->GetVariants().Size());
    EXPECT_EQ("text", info->GetVariantInfo(2)->GetId().GetName());

    CRef<CSample_value> v(static_cast<CSample_value*>(info->Create()));
    EXPECT_EQ(kNoItemIndex, info->GetIndex(v.GetPointer()));
    // Resetting an empty choice releases nothing.
    info->ResetIndex(v.GetPointer());
    EXPECT_EQ(0, v->m_Resets);

    info->SetIndex(v.GetPointer(), CSample_value::e_Text);
    EXPECT_EQ(TMemberIndex(CSample_value::e_Text), info->GetIndex(v.GetPointer()));
    v->m_Text = "kept";
    // Selecting the selected variant again keeps its value.
    info->SetIndex(v.GetPointer(), CSample_value::e_Text);
    EXPECT_EQ("kept", v->m_Text);
    EXPECT_EQ(1, v->m_Selects);
    // Another variant releases the current one first.
    info->SetIndex(v.GetPointer(), CSample_value::e_Num);
    EXPECT_EQ(1, v->m_Resets);
    EXPECT_EQ("", v->m_Text);
    info->ResetIndex(v.GetPointer());
    EXPECT_EQ(kNoItemIndex, info->GetIndex(v.GetPointer()));
}

TEST(SerialImplGenerated, CreateAndTypeIdUseTheDynamicClass)
{
    CRef<CSample> s(static_cast<CSample*>(s_Class()->Create()));
    ASSERT_TRUE(s);
    EXPECT_EQ(0, s->m_Id);
    CDerivedSample derived;
    EXPECT_EQ(&typeid(CDerivedSample),
              CClassInfoHelper<CSample>::GetTypeId(static_cast<CSample*>(&derived)));
    EXPECT_EQ(&typeid(CSample), s_Class()->GetCPlusPlusTypeInfo(s.GetPointer()));

    TObjectPtr plain = CClassInfoHelper<CSample>::Create(s_Class(), 0);
    CRef<CSample> keep(static_cast<CSample*>(plain));
    EXPECT_TRUE(keep->m_Note.empty());
}


/////////////////////////////////////////////////////////////////////////////
// Chains of one-argument getters

namespace {

std::vector<char> s_Built;

TTypeInfo s_Ptr(TTypeInfo t)
{
    s_Built.push_back('P');
    return CPointerTypeInfo::GetTypeInfo(t);
}

TTypeInfo s_List(TTypeInfo t)
{
    s_Built.push_back('L');
    return CStlClassInfo_list<int>::GetTypeInfo(t);
}

int s_IntGets = 0;
TTypeInfo s_Int(void)
{
    ++s_IntGets;
    return CStdTypeInfo<int>::GetTypeInfo();
}

/// The families from the member's type inwards: 'P' pointer, 'L' container,
/// 'I' the integer.
string s_Shape(TTypeInfo t)
{
    string shape;
    for (;;) {
        switch (t->GetTypeFamily()) {
        case eTypeFamilyPointer:
            shape += 'P';
            t = static_cast<const CPointerTypeInfo*>(t)->GetPointedType();
            break;
        case eTypeFamilyContainer:
            shape += 'L';
            t = static_cast<const CContainerTypeInfo*>(t)->GetElementType();
            break;
        default:
            EXPECT_EQ(CStdTypeInfo<int>::GetTypeInfo(), t);
            return shape + 'I';
        }
    }
}

enum ELast { eLastRef, eLastType, eLastGetter };

template<class TInfo>
const CItemInfo* s_AddChain(TInfo* info, const char* name, int k, ELast last);

template<class... TArgs>
const CItemInfo* s_Add(CClassTypeInfo* c, TArgs... args)
{
    return AddMember(c, args...);
}

template<class... TArgs>
const CItemInfo* s_Add(CChoiceTypeInfo* c, TArgs... args)
{
    return AddVariant(c, args...);
}

/// Adds an item with the first k getters of `g` around `last`.
template<class TInfo, class TLast>
const CItemInfo* s_AddK(TInfo* c, const char* n, int k, TTypeInfoGetter1* g,
                        TLast last)
{
    const void* a = MemberOffset(0);
    switch (k) {
    case 0: return s_Add(c, n, a, last);
    case 1: return s_Add(c, n, a, g[0], last);
    case 2: return s_Add(c, n, a, g[0], g[1], last);
    case 3: return s_Add(c, n, a, g[0], g[1], g[2], last);
    default: return s_Add(c, n, a, g[0], g[1], g[2], g[3], last);
    }
}

template<class TInfo>
const CItemInfo* s_AddChain(TInfo* info, const char* name, int k, ELast last)
{
    TTypeInfoGetter1 g[4] = {&s_Ptr, &s_List, &s_Ptr, &s_List};
    switch (last) {
    case eLastRef:
        return s_AddK(info, name, k, g, CTypeRef(&s_Int));
    case eLastType:
        return s_AddK(info, name, k, g, CStdTypeInfo<int>::GetTypeInfo());
    default:
        return s_AddK(info, name, k, g, &s_Int);
    }
}

TMemberIndex s_Which(const CChoiceTypeInfo*, TConstObjectPtr) { return 0; }
void s_Select(const CChoiceTypeInfo*, TObjectPtr, TMemberIndex, CObjectMemoryPool*) {}
void s_Reset(const CChoiceTypeInfo*, TObjectPtr) {}

} // namespace

TEST(SerialImplAddMember, GettersWrapInnermostFirstAndResolveOnce)
{
    CMutexGuard guard(GetTypeInfoMutex());
    CClassTypeInfo* c = CClassInfoHelperBase::CreateClassInfo(
        "Chains", 1, static_cast<const void*>(0), &CVoidTypeFunctions::Create,
        CClassTypeInfoBase::GetPlaceholderId(), 0);
    CChoiceTypeInfo* ch = CClassInfoHelperBase::CreateChoiceInfo(
        "ChainChoice", 1, static_cast<const void*>(0), &CVoidTypeFunctions::Create,
        CClassTypeInfoBase::GetPlaceholderId(), &s_Which, &s_Select, &s_Reset);
    const char* shapes[] = {"I", "PI", "PLI", "PLPI", "PLPLI"};
    int n = 0;
    for (int k = 0;  k <= 4;  ++k) {
        for (ELast last : {eLastRef, eLastType, eLastGetter}) {
            for (int variant = 0;  variant < 2;  ++variant) {
                string name = "m" + std::to_string(n++);
                SCOPED_TRACE(name + " k=" + std::to_string(k) +
                             " last=" + std::to_string(int(last)));
                s_Built.clear();
                s_IntGets = 0;
                const CItemInfo* item = variant
                    ? s_AddChain(ch, name.c_str(), k, last)
                    : s_AddChain(c, name.c_str(), k, last);
                // Nothing is built until the type is asked for.
                EXPECT_TRUE(s_Built.empty());
                EXPECT_EQ(0, s_IntGets);
                TTypeInfo t = item->GetTypeInfo();
                EXPECT_EQ(size_t(k), s_Built.size());
                EXPECT_EQ(shapes[k], s_Shape(t));
                EXPECT_EQ(last == eLastType ? 0 : 1, s_IntGets);
                EXPECT_EQ(t, item->GetTypeInfo());
                EXPECT_EQ(size_t(k), s_Built.size());
            }
        }
    }
    EXPECT_EQ(15u, c->GetMembers().Size());
    EXPECT_EQ(15u, ch->GetVariants().Size());
}


/////////////////////////////////////////////////////////////////////////////
// Names

TEST(SerialImplNames, InternalNameJoinsOwnerAndMember)
{
    struct { const char* member; const char* expected; } cases[] = {
        {0, "Outer"}, {"", "Outer"}, {"inner", "Outer.inner"},
    };
    CMutexGuard guard(GetTypeInfoMutex());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        CTypeInfo* fresh = new CClassTypeInfo(
            1, string(), static_cast<const void*>(0), &CVoidTypeFunctions::Create,
            CClassTypeInfoBase::GetPlaceholderId(), 0);
        SetInternalName(fresh, "Outer", c.member);
        EXPECT_EQ(c.expected, fresh->GetInternalName());
        EXPECT_TRUE(fresh->IsInternal());

        std::unique_ptr<CEnumeratedTypeValues> values(new CEnumeratedTypeValues("", false));
        SetInternalName(values.get(), "Outer", c.member);
        EXPECT_EQ(c.expected, values->GetInternalName());
    }
}

TEST(SerialImplNames, ModuleNameIsPooledRegisteredAndFixed)
{
    CMutexGuard guard(GetTypeInfoMutex());
    CTypeInfo* a = CClassInfoHelperBase::CreateClassInfo(
        "ModA", 1, static_cast<const void*>(0), &CVoidTypeFunctions::Create,
        CClassTypeInfoBase::GetPlaceholderId(), 0);
    CTypeInfo* b = CClassInfoHelperBase::CreateClassInfo(
        "ModB", 1, static_cast<const void*>(0), &CVoidTypeFunctions::Create,
        CClassTypeInfoBase::GetPlaceholderId(), 0);
    string module = "Pool-Test-Module";
    SetModuleName(a, module.c_str());
    module[0] = 'X';    // the pool keeps its own copy
    SetModuleName(b, "Pool-Test-Module");
    EXPECT_EQ("Pool-Test-Module", a->GetModuleName());
    EXPECT_EQ("Pool-Test-Module", b->GetModuleName());

    std::set<string> modules;
    CClassTypeInfoBase::GetRegisteredModuleNames(modules);
    EXPECT_EQ(1u, modules.count("Pool-Test-Module"));

    EXPECT_SERIAL_ERROR(SetModuleName(a, "Other-Module"), "cannot change module name");
    EXPECT_EQ("Pool-Test-Module", a->GetModuleName());

    std::unique_ptr<CEnumeratedTypeValues> values(new CEnumeratedTypeValues("Levels", false));
    SetModuleName(values.get(), "Pool-Test-Module");
    EXPECT_EQ("Pool-Test-Module", values->GetModuleName());
    EXPECT_SERIAL_ERROR(SetModuleName(values.get(), "Other-Module"),
                        "cannot change module name");
}


/////////////////////////////////////////////////////////////////////////////
// Global read hooks by path

namespace {

/// Outer ::= SEQUENCE { m INTEGER, n INTEGER, items SEQUENCE OF Inner,
///                      sample Sample }
/// Inner ::= SEQUENCE { field INTEGER, other INTEGER }  (held by pointer)
struct SInner { int field = 0; int other = 0; };
struct SOuter { int m = 0; int n = 0; std::list<SInner*> items; CSample sample; };

TTypeInfo s_InnerInfo(void)
{
    static TTypeInfo info = [] {
        CMutexGuard guard(GetTypeInfoMutex());
        CClassTypeInfo* c = CClassInfoHelperBase::CreateClassInfo(
            "Inner", sizeof(SInner), static_cast<const void*>(0),
            &CVoidTypeFunctions::Create, typeid(SInner), 0);
        AddMember(c, "field", MemberOffset(offsetof(SInner, field)),
                  &CStdTypeInfo<int>::GetTypeInfo);
        AddMember(c, "other", MemberOffset(offsetof(SInner, other)),
                  &CStdTypeInfo<int>::GetTypeInfo);
        c->AssignItemsTags();
        return c;
    }();
    return info;
}

TTypeInfo s_OuterInfo(void)
{
    static TTypeInfo info = [] {
        CMutexGuard guard(GetTypeInfoMutex());
        CClassTypeInfo* c = CClassInfoHelperBase::CreateClassInfo(
            "Outer", sizeof(SOuter), static_cast<const void*>(0),
            &CVoidTypeFunctions::Create, typeid(SOuter), 0);
        AddMember(c, "m", MemberOffsetOf(&SOuter::m), &CStdTypeInfo<int>::GetTypeInfo);
        AddMember(c, "n", MemberOffsetOf(&SOuter::n), &CStdTypeInfo<int>::GetTypeInfo);
        AddMember(c, "items", MemberOffsetOf(&SOuter::items),
                  &CStlClassInfo_list<SInner*>::GetTypeInfo,
                  &CPointerTypeInfoGetTypeInfo, &s_InnerInfo);
        AddMember(c, "sample", MemberOffsetOf(&SOuter::sample), &CSample::GetTypeInfo);
        c->AssignItemsTags();
        return c;
    }();
    return info;
}

class CMemberSpy : public CReadClassMemberHook
{
public:
    std::vector<TMemberIndex> m_Seen;
    virtual void ReadClassMember(CObjectIStream&, const CObjectInfoMI& member)
    { m_Seen.push_back(member.GetMemberIndex()); }
};

class CVariantSpy : public CReadChoiceVariantHook
{
public:
    std::vector<TMemberIndex> m_Seen;
    virtual void ReadChoiceVariant(CObjectIStream&, const CObjectInfoCV& variant)
    { m_Seen.push_back(variant.GetVariantIndex()); }
};

/// Which members of `type` call the hook when read into `object`; the
/// hooks are removed.
std::vector<TMemberIndex> s_HookedMembers(TTypeInfo type, TObjectPtr object,
                                          CMemberSpy& spy)
{
    const CClassTypeInfo* c = static_cast<const CClassTypeInfo*>(type);
    CLogIStream in;
    spy.m_Seen.clear();
    for (TMemberIndex i = 1;  i <= c->GetMembers().LastIndex();  ++i) {
        try {
            c->GetMemberInfo(i)->ReadMember(in, object);
        } catch (const CSerialException&) {
            // no hook: the default read finds no data
        }
        const_cast<CMemberInfo*>(c->GetMemberInfo(i))->ResetGlobalReadHook();
    }
    return spy.m_Seen;
}

} // namespace

TEST(SerialImplPathHooks, MemberHookLandsWhereThePathLeads)
{
    SOuter outer;
    SInner inner;
    CSample sample;
    struct {
        const char* path;
        TTypeInfo (*type)(void);
        TObjectPtr object;
        std::vector<TMemberIndex> hooked;
    } cases[] = {
        {"m", &s_OuterInfo, &outer, {1}},
        {"*", &s_OuterInfo, &outer, {1, 2, 3, 4}},
        {"m,n", &s_OuterInfo, &outer, {1, 2}},
        {"items.E.field", &s_InnerInfo, &inner, {1}},
        {"sample.note", &CSample::GetTypeInfo, &sample, {2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        CRef<CMemberSpy> spy(new CMemberSpy);
        SetGlobalReadMemberHook(s_OuterInfo(), c.path, spy.GetPointer());
        EXPECT_EQ(c.hooked, s_HookedMembers(c.type(), c.object, *spy));
    }
}

TEST(SerialImplPathHooks, VariantHookThroughAReferenceMember)
{
    CRef<CVariantSpy> spy(new CVariantSpy);
    SetGlobalReadVariantHook(CSample::GetTypeInfo(), "value.text", spy.GetPointer());
    CLogIStream in;
    CSample_value object;
    in.Add("5");
    s_Choice()->GetVariantInfo(1)->ReadVariant(in, &object);
    EXPECT_EQ(5, object.m_Num);
    EXPECT_TRUE(spy->m_Seen.empty());
    s_Choice()->GetVariantInfo(2)->ReadVariant(in, &object);
    EXPECT_EQ(std::vector<TMemberIndex>{2}, spy->m_Seen);
    const_cast<CChoiceTypeInfo*>(s_Choice())->GetVariantInfo(2)->ResetGlobalReadHook();
}

TEST(SerialImplPathHooks, BadPathsNameTheConsumedPath)
{
    struct {
        bool        variant;
        const char* path;
        const char* message;
    } cases[] = {
        {false, "items.X.field", "Outer.items.: element name must be 'E'"},
        {false, "sample.value.text", "Outer.sample.value.: not a class"},
        {true,  "m", "Outer.: not a choice"},
        {false, "nope.field", "Outer.: no member named nope"},
        {true,  "sample.value.x.y", "Outer.sample.value.: no variant named x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        try {
            if (c.variant) {
                SetGlobalReadVariantHook(s_OuterInfo(), c.path, new CVariantSpy);
            } else {
                SetGlobalReadMemberHook(s_OuterInfo(), c.path, new CMemberSpy);
            }
            ADD_FAILURE() << "no exception";
        } catch (const CSerialException& e) {
            EXPECT_EQ(CSerialException::eInvalidData, e.GetErrCode());
            EXPECT_EQ(c.message, e.GetMsg());
        }
    }
}


/////////////////////////////////////////////////////////////////////////////
// Pre- and post-functions

namespace {
std::vector<string> s_Calls;
void s_PreRead(TTypeInfo, TObjectPtr) { s_Calls.push_back("pre-read"); }
void s_PostRead(TTypeInfo, TObjectPtr) { s_Calls.push_back("post-read"); }
void s_PreWrite(TTypeInfo, TConstObjectPtr) { s_Calls.push_back("pre-write"); }
void s_PostWrite(TTypeInfo, TConstObjectPtr) { s_Calls.push_back("post-write"); }

struct SPair { int a = 0; };
} // namespace

TEST(SerialImplCallbacks, RunAroundEveryReadAndWrite)
{
    struct {
        bool pre;
        std::vector<string> calls;
    } cases[] = {
        {true,  {"pre-read", "pre-write"}},
        {false, {"post-read", "post-write"}},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.pre ? "pre" : "post");
        CClassTypeInfo* c;
        {
            CMutexGuard guard(GetTypeInfoMutex());
            c = CClassInfoHelperBase::CreateClassInfo(
                "Pair", sizeof(SPair), static_cast<const void*>(0),
                &CVoidTypeFunctions::Create, CClassTypeInfoBase::GetPlaceholderId(), 0);
            AddMember(c, "a", MemberOffset(offsetof(SPair, a)),
                      &CStdTypeInfo<int>::GetTypeInfo);
            c->AssignItemsTags();
            if (t.pre) {
                SetPreRead(c, &s_PreRead);
                SetPreWrite(c, &s_PreWrite);
            } else {
                SetPostRead(c, &s_PostRead);
                SetPostWrite(c, &s_PostWrite);
            }
        }
        SPair pair;
        CLogIStream in;
        in.Add("7");
        s_Calls.clear();
        c->ReadData(in, &pair);
        EXPECT_EQ(7, pair.a);
        CLogOStream out;
        c->WriteData(out, &pair);
        EXPECT_EQ(t.calls, s_Calls);
        EXPECT_EQ(std::vector<string>{"WriteInt4 7"},
                  std::vector<string>(out.m_Log.end() - 1, out.m_Log.end()));
    }
}

TEST(SerialImplCallbacks, ChoiceCallbacksRunToo)
{
    CChoiceTypeInfo* ch;
    {
        CMutexGuard guard(GetTypeInfoMutex());
        typedef CClassInfoHelper<CSample_value> THelper;
        ch = CClassInfoHelperBase::CreateChoiceInfo(
            "Callback-value", sizeof(CSample_value), static_cast<const CObject*>(0),
            &THelper::CreateCObject, CClassTypeInfoBase::GetPlaceholderId(),
            &THelper::WhichChoice, &THelper::SelectChoice, &THelper::ResetChoice);
        AddVariant(ch, "num", s_Addr(&CSample_value::m_Num),
                   &CStdTypeInfo<int>::GetTypeInfo);
        ch->AdjustChoiceTypeInfoFunctions();
        ch->AssignItemsTags();
        SetPostRead(ch, &s_PostRead);
        SetPreWrite(ch, &s_PreWrite);
    }
    CSample_value v;
    CLogIStream in;
    in.Add("num");
    in.Add("3");
    s_Calls.clear();
    ch->ReadData(in, &v);
    EXPECT_EQ(3, v.m_Num);
    CLogOStream out;
    ch->WriteData(out, &v);
    EXPECT_EQ((std::vector<string>{"post-read", "pre-write"}), s_Calls);
}


/////////////////////////////////////////////////////////////////////////////
// Reading, writing and skipping through the helpers

TEST(SerialImplStreams, ReadWriteAndFilterSkip)
{
    {
        CTestFormatIStream in("{ id 3 note n kind full value * text abc }");
        CSample sample;
        Read(in, &sample, CTypeRef(&CSample::GetTypeInfo));
        EXPECT_EQ(3, sample.m_Id);
        EXPECT_EQ("n", sample.m_Note);
        EXPECT_EQ(CSample::eKind_full, sample.m_Kind);
        ASSERT_TRUE(sample.m_Value);
        EXPECT_EQ("abc", sample.m_Value->m_Text);

        std::ostringstream sink;
        {
            CObjectOStreamAsn out(sink, eFNP_Default);
            Write(out, &sample, CTypeRef(&CSample::GetTypeInfo));
        }
        EXPECT_NE(string::npos, sink.str().find("Sample ::= {")) << sink.str();
        EXPECT_NE(string::npos, sink.str().find("text \"abc\"")) << sink.str();
    }
    {
        CTestFormatIStream in("4 5");
        int i = 0;
        Read(in, &i, CStdTypeInfo<int>::GetTypeInfo());
        EXPECT_EQ(4, i);
        CObjectTypeInfo type(CStdTypeInfo<int>::GetTypeInfo());
        EXPECT_TRUE(Serial_FilterSkip(in, type));
        EXPECT_FALSE(Serial_FilterSkip(in, type));
        EXPECT_EQ(CObjectIStream::fNoError, in.GetFailFlags());
    }
}
