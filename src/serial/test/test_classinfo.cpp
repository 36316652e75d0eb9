// Class descriptions and the class registry.

#include "serial_test_util.hpp"
#include <serial/impl/stltypes.hpp>

#include <atomic>
#include <thread>

using namespace vorn;
using namespace vorn_test;

namespace {

// The description registers itself when built and leaves the registry when the returned pointer
// dies, so a test's classes vanish with it. The default create function makes an SPoint; a class
// of another kind needs its own one as soon as an object is to be created through it.
std::unique_ptr<CClassTypeInfo> s_NewClass(const char* name, size_t size,
                                           const std::type_info& id,
                                           TTypeCreate create = &s_CreatePoint)
{
    return std::unique_ptr<CClassTypeInfo>(new CClassTypeInfo(
        size, name, static_cast<const void*>(0), create, id, 0));
}

// Empty types that serve as distinct type ids. SIdUnregistered must stay without a description, as
// a failed lookup depends on it.
struct SIdA {};
struct SIdB {};
struct SIdUnregistered {};

/// Node ::= SEQUENCE { value INTEGER, children SEQUENCE OF Node }
struct SNode
{
    int value = 0;
    std::list<SNode> children;
};

TTypeInfo s_GetNodeTypeInfo(void);

TTypeInfo s_GetNodeListTypeInfo(void)
{
    return CStlClassInfo_list<SNode>::GetTypeInfo(s_GetNodeTypeInfo());
}

TTypeInfo s_GetNodeTypeInfo(void)
{
    static TTypeInfo info = 0;
    CMutexGuard guard(GetTypeInfoMutex());
    // The pointer is stored before the members are added, because Node refers to itself through
    // its list. A call that comes back here in the meantime finds the unfinished description
    // instead of building a second one. Initialising the static from a function, as
    // s_GetCountedTypeInfo() does, would not allow that re-entry.
    if ( !info ) {
        CClassTypeInfo* c = new CClassTypeInfo(
            sizeof(SNode), "Node", static_cast<const void*>(0),
            [](TTypeInfo, CObjectMemoryPool*) -> TObjectPtr { return new SNode; },
            typeid(SNode), 0);
        info = c;
        c->AddMember("value", MemberOffsetOf(&SNode::value),
                     CTypeRef(CStdTypeInfo<int>::GetTypeInfo()));
        c->AddMember("children", MemberOffsetOf(&SNode::children),
                     CTypeRef(&s_GetNodeListTypeInfo));
        c->AssignItemsTags();
    }
    return info;
}

/// A reference-counted class whose own step runs after the members.
struct SCounted : public CObject, public CSerialUserOp
{
    int  value = 0;
    int  assigns = 0;
    bool equal = true;
protected:
    virtual void UserOp_Assign(const CSerialUserOp&) { ++assigns; }
    virtual bool UserOp_Equals(const CSerialUserOp&) const { return equal; }
};

TTypeInfo s_GetCountedTypeInfo(void)
{
    static TTypeInfo info = [] {
        CMutexGuard guard(GetTypeInfoMutex());
        CClassTypeInfo* c = new CClassTypeInfo(
            sizeof(SCounted), "Counted", static_cast<const CObject*>(0),
            [](TTypeInfo, CObjectMemoryPool*) -> TObjectPtr {
                // Objects of this type are addressed by their CObject part: the base pointer given
                // above, the pointer returned here and the member offset below must agree on it.
                // Callers have to make the same cast before they pass an SCounted, or value would
                // be looked up at the wrong address if the parts differ.
                return static_cast<CObject*>(new SCounted);
            },
            typeid(SCounted), 0);
        SCounted probe;
        // the offset taken on a real object, from its CObject part
        c->AddMember("value",
                     MemberOffset(reinterpret_cast<char*>(&probe.value) -
                                  reinterpret_cast<char*>(static_cast<CObject*>(&probe))),
                     CTypeRef(CStdTypeInfo<int>::GetTypeInfo()));
        c->AssignItemsTags();
        return c;
    }();
    return info;
}

std::vector<std::string> s_Calls;
void s_Pre(TTypeInfo, TObjectPtr) { s_Calls.push_back("pre"); }
void s_Post(TTypeInfo, TObjectPtr) { s_Calls.push_back("post"); }

} // namespace

TEST(ClassRegistry, LookupByIdAndName)
{
    // Asking for the description registers it, so the lookups do not depend on which tests ran
    // before.
    TTypeInfo point = GetPointTypeInfo();
    EXPECT_EQ(CClassTypeInfoBase::GetClassInfoById(typeid(SPoint)), point);
    EXPECT_EQ(CClassTypeInfoBase::GetClassInfoByName("Point"), point);
    EXPECT_SERIAL_ERROR(CClassTypeInfoBase::GetClassInfoById(typeid(SIdUnregistered)),
                        "class not found: ");
    EXPECT_SERIAL_ERROR(CClassTypeInfoBase::GetClassInfoByName("NoSuchClass"),
                        "class not found: NoSuchClass");

    std::set<std::string> names;
    CClassTypeInfoBase::GetRegisteredClassNames("Test-Geometry", names);
    EXPECT_EQ(names.count("Point"), 1u);
    CClassTypeInfoBase::GetRegisteredClassNames("No-Module", names);
    EXPECT_TRUE(names.empty());
    CClassTypeInfoBase::RegisterModule("Test-Geometry");
    CClassTypeInfoBase::GetRegisteredModuleNames(names);
    EXPECT_EQ(names.count("Test-Geometry"), 1u);
}

TEST(ClassRegistry, DuplicateNameAcrossModulesIsAmbiguous)
{
    // The two ids differ and the modules do too, so nothing but the name clashes. A lookup by name
    // alone cannot choose between them.
    auto a = s_NewClass("Twice", 1, typeid(SIdA));
    a->SetModuleName("Module-A");
    auto b = s_NewClass("Twice", 1, typeid(SIdB));
    b->SetModuleName("Module-B");
    try {
        CClassTypeInfoBase::GetClassInfoByName("Twice");
        FAIL();
    } catch (const CSerialException& e) {
        EXPECT_EQ(e.GetErrCode(), CSerialException::eInvalidData);
        const std::string& msg = e.GetMsg();
        EXPECT_EQ(msg.find("ambiguous class name: Twice ("), 0u) << msg;
        // The order of the modules in the message is not fixed, so both orders are accepted.
        EXPECT_TRUE(msg == "ambiguous class name: Twice (Module-A&Module-B)" ||
                    msg == "ambiguous class name: Twice (Module-B&Module-A)") << msg;
    }
    b.reset();
    // the index is rebuilt after a deregistration
    EXPECT_EQ(CClassTypeInfoBase::GetClassInfoByName("Twice"), a.get());
}

TEST(ClassRegistry, DuplicateIdFailsTheIdLookupOnly)
{
    GetPointTypeInfo();
    // Both descriptions carry the id of SPoint but different names, so the lookup by name still
    // has one answer. The second one must go before the last check, and later tests need it gone
    // as well, since an id lookup of SPoint fails while it exists.
    auto dup = s_NewClass("SecondPoint", sizeof(SPoint), typeid(SPoint));
    EXPECT_SERIAL_ERROR(CClassTypeInfoBase::GetClassInfoById(typeid(SPoint)),
                        "duplicate class id: ");
    EXPECT_EQ(CClassTypeInfoBase::GetClassInfoByName("SecondPoint"), dup.get());
    dup.reset();
    EXPECT_EQ(CClassTypeInfoBase::GetClassInfoById(typeid(SPoint)), GetPointTypeInfo());
}

TEST(ClassRegistry, PlaceholderIdsDoNotCollide)
{
    GetPointTypeInfo();
    auto a = s_NewClass("", 1, CClassTypeInfoBase::GetPlaceholderId());
    auto b = s_NewClass("", 1, CClassTypeInfoBase::GetPlaceholderId());
    EXPECT_EQ(CClassTypeInfoBase::GetClassInfoById(typeid(SPoint)), GetPointTypeInfo());
}

TEST(ClassRegistry, ConcurrentRegistrationAndLookup)
{
    GetPointTypeInfo();
    std::atomic<int> wrong(0);
    std::vector<std::thread> threads;
    for (int t = 0;  t < 6;  ++t) {
        // t is captured by value because the loop goes on changing it. Threads 1, 3 and 5 add and
        // drop a class 50 times over, while 0, 2 and 4 look up Point. Several classes named
        // Transient may exist at once, which does no harm because that name is not looked up.
        threads.emplace_back([&, t] {
            for (int i = 0;  i < 50;  ++i) {
                if (t % 2) {
                    auto c = s_NewClass("Transient", 1,
                                        CClassTypeInfoBase::GetPlaceholderId());
                    CClassTypeInfoBase::RegisterModule("Transient-Module");
                } else if (CClassTypeInfoBase::GetClassInfoById(typeid(SPoint)) !=
                           GetPointTypeInfo()  ||
                           CClassTypeInfoBase::GetClassInfoByName("Point") !=
                           GetPointTypeInfo()) {
                    ++wrong;
                }
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(wrong, 0);
}

TEST(ClassTypeInfo, MayContainTypeThroughRecursiveMembers)
{
    TTypeInfo node = s_GetNodeTypeInfo();
    // Node holds a list of Node, so the search comes back to its start and has to stop there
    // rather than loop. int is found through value, and nothing on the way is an SPoint.
    EXPECT_EQ(node->GetMayContainType(GetPointTypeInfo()), eMayContainNo);
    EXPECT_EQ(node->GetMayContainType(node), eMayContainYes);
    EXPECT_EQ(node->GetMayContainType(CStdTypeInfo<int>::GetTypeInfo()), eMayContainYes);
    // cached answers
    EXPECT_EQ(node->GetMayContainType(GetPointTypeInfo()), eMayContainNo);
}

TEST(ClassTypeInfo, MutuallyContainingClassesDecideAtTheTop)
{
    // A has a list of B, B a list of A
    auto a = s_NewClass("MutualA", 64, CClassTypeInfoBase::GetPlaceholderId());
    auto b = s_NewClass("MutualB", 64, CClassTypeInfoBase::GetPlaceholderId());
    a->AddMember("b", MemberOffset(0),
                 CTypeRef(CStlClassInfo_list<SPoint>::GetTypeInfo(b.get())));
    b->AddMember("a", MemberOffset(0),
                 CTypeRef(CStlClassInfo_vector<SPoint>::GetTypeInfo(a.get())));
    TTypeInfo third = CStdTypeInfo<double>::GetTypeInfo();
    EXPECT_EQ(a->GetMayContainType(third), eMayContainNo);
    // While A is being answered, B leads back to A, whose final answer is not known yet. A
    // provisional result must not be kept as B's own, which is why B is asked separately
    // afterwards.
    EXPECT_EQ(b->GetMayContainType(third), eMayContainNo);
    EXPECT_EQ(a->GetMayContainType(b.get()), eMayContainYes);
}

TEST(ClassTypeInfo, OrderKindsInstallTheirFunctionsAndTags)
{
    // 16 and 17 are the ASN.1 universal tags of SEQUENCE and SET, and -1 means that an implicit
    // class has no tag of its own. A change of order has to replace the tag and the read function
    // together, or the two would disagree about the input.
    auto c = s_NewClass("Kinds", sizeof(SPoint), CClassTypeInfoBase::GetPlaceholderId());
    EXPECT_EQ(c->GetTag(), 16);
    c->SetRandomOrder(true);
    EXPECT_EQ(c->GetTag(), 17);
    EXPECT_EQ(c->GetReadFunction(), &CClassTypeInfo::ReadClassRandom);
    c->SetRandomOrder(false);
    EXPECT_EQ(c->GetTag(), 16);
    EXPECT_EQ(c->GetReadFunction(), &CClassTypeInfo::ReadClassSequential);
    c->SetImplicit();
    EXPECT_EQ(c->GetTag(), -1);
    EXPECT_EQ(c->GetReadFunction(), &CClassTypeInfo::ReadImplicitMember);

    auto tagged = s_NewClass("Tagged", 1, CClassTypeInfoBase::GetPlaceholderId());
    tagged->SetTag(3, CAsnBinaryDefs::eApplication);
    tagged->SetRandomOrder(true);
    EXPECT_EQ(tagged->GetTag(), 3);
}

TEST(ClassTypeInfo, JsonInputCopiesASequentialClassInAnyOrder)
{
    class CCopyOStream : public CLogOStream
    {
    public:
        virtual void CopyClassRandom(const CClassTypeInfo*, CObjectStreamCopier&)
        { Put("CopyClassRandom"); }
        virtual void CopyClassSequential(const CClassTypeInfo*, CObjectStreamCopier&)
        { Put("CopyClassSequential"); }
    };
    CLogIStream json(eSerial_Json), asn(eSerial_AsnText);
    CCopyOStream out;
    CObjectStreamCopier c1(json, out), c2(asn, out);
    GetPointTypeInfo()->CopyData(c1);
    GetPointTypeInfo()->CopyData(c2);
    EXPECT_EQ(out.m_Log, (std::vector<std::string>{ "CopyClassRandom",
                                                    "CopyClassSequential" }));
}

TEST(ClassTypeInfo, EqualsAssignAndDefaultsFollowSetFlags)
{
    TTypeInfo type = GetPointTypeInfo();
    SPoint a, b;
    a.x = b.x = 1;
    EXPECT_TRUE(type->Equals(&a, &b));
    b.label_set = true;
    EXPECT_FALSE(type->Equals(&a, &b));

    SPoint c;
    c.x = 5; c.y = 6; c.label = "here"; c.label_set = true;
    type->Assign(&a, &c);
    EXPECT_EQ(a.x, 5);
    EXPECT_EQ(a.label, "here");
    EXPECT_TRUE(a.label_set);

    // unset members are left as they are; reset ones lose their flag
    SPoint d;
    d.x = 3; d.label = "kept";
    // x is set back to 0, but label has a set flag, which is false here, so its text stays. For c
    // the flag is true: the text is cleared and the flag drops to false.
    type->SetDefault(&d);
    EXPECT_EQ(d.x, 0);
    EXPECT_EQ(d.label, "kept");
    type->SetDefault(&c);
    EXPECT_EQ(c.label, "");
    EXPECT_FALSE(c.label_set);
}

TEST(ClassTypeInfo, UserOperationsRunAfterTheMembers)
{
    TTypeInfo type = s_GetCountedTypeInfo();
    CRef<SCounted> a(new SCounted), b(new SCounted);
    b->value = 9;
    type->Assign(static_cast<CObject*>(a.GetPointer()),
                 static_cast<CObject*>(b.GetPointer()));
    EXPECT_EQ(a->value, 9);
    EXPECT_EQ(a->assigns, 1);
    EXPECT_TRUE(type->Equals(static_cast<CObject*>(a.GetPointer()),
                             static_cast<CObject*>(b.GetPointer())));
    a->equal = false;
    EXPECT_FALSE(type->Equals(static_cast<CObject*>(a.GetPointer()),
                              static_cast<CObject*>(b.GetPointer())));
    EXPECT_EQ(type->GetCObjectPtr(static_cast<CObject*>(a.GetPointer())),
              static_cast<CObject*>(a.GetPointer()));
}

TEST(ClassTypeInfo, ParentClassAndIsType)
{
    auto base = s_NewClass("Base", sizeof(SPoint), CClassTypeInfoBase::GetPlaceholderId());
    auto derived = s_NewClass("Derived", sizeof(SPoint), CClassTypeInfoBase::GetPlaceholderId());
    derived->SetParentClass(base.get());
    EXPECT_EQ(derived->GetParentClassInfo(), base.get());
    const CMemberInfo* parent = derived->GetMemberInfo(1);
    EXPECT_TRUE(parent->IsParentClass());
    EXPECT_EQ(parent->GetId().GetTag(), 30);
    EXPECT_TRUE(derived->IsType(base.get()));
    EXPECT_FALSE(base->IsType(derived.get()));
    derived->AddMember("extra", MemberOffset(0), CTypeRef(CStdTypeInfo<int>::GetTypeInfo()));
    derived->AssignItemsTags();
    // The parent is stored as member 1 with tag 30, so extra is member 2. AssignItemsTags()
    // numbers the class's own members from 0 and leaves the parent out of the count.
    EXPECT_EQ(derived->GetMemberInfo(2)->GetId().GetTag(), 0);

    EXPECT_SERIAL_ERROR(derived->SetParentClass(CStdTypeInfo<int>::GetTypeInfo()),
                        "invalid parent class type: ");
}

TEST(ClassTypeInfo, PostReadFunctionReplacesThePreReadFunction)
{
    auto c = s_NewClass("Hooked", sizeof(SPoint), CClassTypeInfoBase::GetPlaceholderId());
    c->AddMember("x", MemberOffset(offsetof(SPoint, x)),
                 CTypeRef(CStdTypeInfo<int>::GetTypeInfo()));
    c->SetPreReadFunction(&s_Pre);
    c->SetPostReadFunction(&s_Post);
    // The list is shared by the file, so it is cleared before the read. Of the two functions set
    // above, the later one wins, and "pre" does not appear.
    s_Calls.clear();
    CLogIStream in;
    in.Add("4");
    SPoint p;
    c->ReadData(in, &p);
    EXPECT_EQ(p.x, 4);
    EXPECT_EQ(s_Calls, std::vector<std::string>{ "post" });
    EXPECT_EQ(in.m_Log.front(), "ReadClassSequential");
}

namespace {

/// Wrapper ::= [APPLICATION 1] IMPLICIT VisibleString, with a set flag
struct SWrapper
{
    std::string text;
    bool        text_set = false;
};

// Nillable belongs to the member id and is set before the id is handed over; optional and the set
// flag belong to the member itself. SetImplicit() makes the class take the form of its single
// member.
std::unique_ptr<CClassTypeInfo> s_Wrapper(bool optional, bool nillable)
{
    auto c = s_NewClass("Wrapper", sizeof(SWrapper),
                        CClassTypeInfoBase::GetPlaceholderId());
    CMemberId id("text");
    if (nillable) id.SetNillable();
    CMemberInfo* m = c->AddMember(id, MemberOffset(offsetof(SWrapper, text)),
                                  CTypeRef(CStdTypeInfo<std::string>::GetTypeInfo()));
    m->SetSetFlag(OffsetAs<bool>(offsetof(SWrapper, text_set)));
    if (optional) m->SetOptional();
    c->SetImplicit();
    return c;
}

} // namespace

TEST(ClassTypeInfo, ImplicitClassWritesItsUnsetMemberByVerifyMode)
{
    SWrapper w;
    // The text is filled but its flag is not set, so the results show that the flag decides and
    // not the content.
    w.text = "now";
    {
        auto c = s_Wrapper(true, false);
        CLogOStream out;
        c->WriteData(out, &w);
        EXPECT_TRUE(out.m_Log.empty());
    }
    auto c = s_Wrapper(false, false);
    // writes counts log entries. With eSerialVerifyData_Yes the write throws before anything is
    // logged; No and Never leave the member out silently. DefValue writes it all the same, which
    // gives two entries: WriteNamedType and WriteString.
    struct SCase { ESerialVerifyData verify; bool fails; size_t writes; };
    const SCase cases[] = {
        { eSerialVerifyData_Yes,      true,  0 },
        { eSerialVerifyData_No,       false, 0 },
        { eSerialVerifyData_Never,    false, 0 },
        { eSerialVerifyData_DefValue, false, 2 },
    };
    for (const SCase& k : cases) {
        CLogOStream out;
        out.SetVerifyData(k.verify);
        if (k.fails) {
            try {
                c->WriteData(out, &w);
                ADD_FAILURE();
            } catch (const CUnassignedMember& e) {
                EXPECT_EQ(e.GetErrCode(), CUnassignedMember::eWrite);
                EXPECT_NE(e.GetMsg().find("cannot write unassigned member implicit Wrapper"),
                          std::string::npos);
            }
        } else {
            c->WriteData(out, &w);
        }
        EXPECT_EQ(out.m_Log.size(), k.writes);
    }
    w.text_set = true;
    CLogOStream out;
    c->WriteData(out, &w);
    EXPECT_EQ(out.m_Log, (std::vector<std::string>{ "WriteNamedType Wrapper",
                                                    "WriteString now" }));
}

TEST(ClassTypeInfo, ImplicitNillableMemberWritesNilOutsideAsn)
{
    auto c = s_Wrapper(false, true);
    SWrapper w;
    CLogOStream xml(eSerial_Xml), asn(eSerial_AsnBinary);
    c->WriteData(xml, &w);
    EXPECT_EQ(xml.m_Log, std::vector<std::string>{ "WriteClassMemberSpecialCase Wrapper 2" });
    // The same unset member goes out as a special case in XML but as a plain string in ASN.1
    // binary. The text is empty, hence the entry that ends in a space.
    c->WriteData(asn, &w);
    EXPECT_EQ(asn.m_Log.back(), "WriteString ");
}

TEST(ClassTypeInfo, ImplicitReadMarksTheMemberSetUnlessNil)
{
    auto c = s_Wrapper(false, true);
    SWrapper w;
    CLogIStream in;
    in.Add("read");
    c->ReadData(in, &w);
    EXPECT_EQ(w.text, "read");
    EXPECT_TRUE(w.text_set);
    EXPECT_EQ(in.m_SpecialCaseToExpect, 0);

    // This stream reports nil without taking a token. The preceding read left text_set true, so
    // false afterwards shows that a nil value clears the flag. The stream's own mark must return
    // to eReadAsNormal, or a later member could be taken for nil as well.
    class CNilStream : public CLogIStream
    {
    public:
        virtual void ReadString(std::string& s, EStringType)
        {
            s.clear();
            m_SpecialCaseUsed = eReadAsNil;
        }
    } nil;
    c->ReadData(nil, &w);
    EXPECT_FALSE(w.text_set);
    EXPECT_EQ(nil.m_SpecialCaseUsed, CObjectIStream::eReadAsNormal);
}
