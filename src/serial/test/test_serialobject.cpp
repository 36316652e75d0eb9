// The base of data objects: assignment and comparison through the type
// description, the unassigned-member error and its setting, the dump.
// The setting is process-wide; each test runs in a process of its own.

#include "serial_test_util.hpp"
#include "serial_names.hpp"
#include "../../corelib/test/diag_test_util.hpp"
#include <serial/serialobject.hpp>
#include <serial/serial.hpp>
#include <functional>
#include <sstream>
#include <thread>

using namespace vorn;
using namespace vorn_test;

namespace {

/// Sample ::= SEQUENCE { note VisibleString, count INTEGER }
class CSample : public CSerialObject
{
public:
    std::string m_Note;
    int         m_Count = 0;
    // The static form needs no object and the virtual one below returns the same pointer, so a
    // sample seen through its base still finds this description.
    static TTypeInfo GetTypeInfo(void);
    virtual TTypeInfo GetThisTypeInfo(void) const { return GetTypeInfo(); }
};

// Creation function for the description. It allocates with plain new and ignores the pool, and the
// caller takes over the new object.
TObjectPtr s_CreateSample(TTypeInfo, CObjectMemoryPool*) { return new CSample; }

// Builds the description on the first call and returns the same pointer afterwards. Type checks
// such as the one in Assign depend on a class having one description.
TTypeInfo CSample::GetTypeInfo(void)
{
    // Initialisation of a local static runs once even when threads race here, so the lambda body
    // is not repeated.
    static TTypeInfo info = [] {
        // The shared mutex is held until the lambda returns, so the members and the module name
        // are in place before the description is handed out.
        CMutexGuard guard(GetTypeInfoMutex());
        // Nothing deletes this object: the static pointer keeps it until the process ends, so
        // descriptions may be held without counting.
        CClassTypeInfo* c = new CClassTypeInfo(
            sizeof(CSample), "Sample", static_cast<const CObject*>(0),
            &s_CreateSample, typeid(CSample), 0);
        // Order matters: the first member added gets index 0 and the next index 1, and the tests
        // below ask for note by index 0.
        c->AddMember("note", MemberOffsetOf(&CSample::m_Note),
                     CTypeRef(CStdTypeInfo<std::string>::GetTypeInfo()));
        c->AddMember("count", MemberOffsetOf(&CSample::m_Count),
                     CTypeRef(CStdTypeInfo<int>::GetTypeInfo()));
        c->SetModuleName("Sample-Module");
        return c;
    }();
    return info;
}

// Reports the description of a different type to provoke mismatches. It adds no fields of its own,
// so its memory must not be read through that description.
class COther : public CSerialObject
{
public:
    virtual TTypeInfo GetThisTypeInfo(void) const { return GetPointTypeInfo(); }
};

// Turns the two outcomes of ThrowUnassigned into one string: the message if it throws, or the
// marker "(returned)" if the setting in force lets it return. The setting tests compare against
// that marker.
std::string s_Unassigned(const CSerialObject& object, TMemberIndex index)
{
    try {
        object.ThrowUnassigned(index);
    } catch (const CUnassignedMember& e) {
        EXPECT_EQ(e.GetErrCode(), CUnassignedMember::eGet);
        return e.GetMsg();
    }
    return "(returned)";
}

} // namespace

TEST(SerialObject, UnassignedMemberMessages)
{
    CSample s;
    // The getter name in the message is built from the member name, so note becomes GetNote, and
    // the member is given with its module and type.
    EXPECT_EQ(s_Unassigned(s, 0),
              "CSample::GetNote(): Attempt to get unassigned member Sample-Module::Sample.note");
    // The sample has indexes 0 and 1 only. For an index out of range the message drops the getter
    // name and shows the position counted from one, so 5 appears as [6].
    EXPECT_EQ(s_Unassigned(s, 5),
              "CSample: Attempt to get unassigned member Sample-Module::Sample.[6]");
}

TEST(SerialObject, GlobalNoLetsGettersReturn)
{
    CSample s;
    // With No in force for the process, the call comes back to its caller instead of throwing.
    CSerialObject::SetVerifyDataGlobal(eSerialVerifyData_No);
    EXPECT_EQ(s_Unassigned(s, 0), "(returned)");
    // Default withdraws the earlier No, after which the same call throws again.
    CSerialObject::SetVerifyDataGlobal(eSerialVerifyData_Default);
    EXPECT_NE(s_Unassigned(s, 0), "(returned)");
}

TEST(SerialObject, NeverSticks)
{
    CSample s;
    // Never must be set first. Both later requests for Yes, for the process and for the thread,
    // are then without effect, and the call still returns.
    CSerialObject::SetVerifyDataGlobal(eSerialVerifyData_Never);
    CSerialObject::SetVerifyDataGlobal(eSerialVerifyData_Yes);
    CSerialObject::SetVerifyDataThread(eSerialVerifyData_Yes);
    EXPECT_EQ(s_Unassigned(s, 0), "(returned)");
}

TEST(SerialObject, ThreadValueForItsThreadOnly)
{
    CSample s;
    // Set before the second thread starts, which shows that a new thread does not inherit the
    // value of the thread that created it.
    CSerialObject::SetVerifyDataThread(eSerialVerifyData_No);
    std::string other;
    // The second thread writes its result into a local of this one, so the string may be read only
    // after the join.
    std::thread t([&] { other = s_Unassigned(s, 0); });
    t.join();
    EXPECT_NE(other, "(returned)");
    EXPECT_EQ(s_Unassigned(s, 0), "(returned)");
    // Default clears the value of this thread, and the error comes back here too.
    CSerialObject::SetVerifyDataThread(eSerialVerifyData_Default);
    EXPECT_NE(s_Unassigned(s, 0), "(returned)");
}

TEST(SerialObject, AssignAndEquals)
{
    CRef<CSample> a(new CSample), b(new CSample);
    a->m_Note = "n";
    a->m_Count = 3;
    // At this point a holds "n" and 3 while b still has an empty note and 0.
    EXPECT_FALSE(a->Equals(*b));
    b->Assign(*a);
    EXPECT_EQ(b->m_Count, 3);
    EXPECT_TRUE(a->Equals(*b));
    {
        // Self-assignment is reported as a warning, not an exception. The capture lives in its own
        // block, so it has ended before the mismatch checks below.
        CDiagCapture capture(eDiag_Info);
        a->Assign(*a);
        capture.ExpectOne(eDiag_Warning, 801, 3,
                          "CSerialObject::Assign(): an attempt to assign a serial object to itself");
    }
    COther other;
    // Both operations compare the descriptions of the two objects and fail by exception when these
    // differ; Equals does not simply answer false.
    EXPECT_SERIAL_ERROR(a->Assign(other), "Assignment of incompatible types: ");
    EXPECT_SERIAL_ERROR(a->Equals(other), "Cannot compare types: ");
}

TEST(SerialObject, FreeCopyAndCompareHelpers)
{
    CSample a;
    a.m_Note = "n";
    a.m_Count = 3;
    // The clone is a separate heap object owned by the returned reference, equal in content but at
    // another address.
    CRef<CSample> clone = SerialClone(a);
    ASSERT_TRUE(clone);
    EXPECT_NE(clone.GetPointer(), &a);
    EXPECT_TRUE(SerialEquals(a, *clone));
    // Changing the clone to 4 must leave the source at 3, which shows that the two share no member
    // storage.
    clone->m_Count = 4;
    EXPECT_EQ(a.m_Count, 3);
    EXPECT_FALSE(SerialEquals(a, *clone));
    // The helper returns its target by reference, so the address of the result is that of the
    // clone, whose count goes from 4 back to 3.
    EXPECT_EQ(&SerialAssign(*clone, a), clone.GetPointer());
    EXPECT_EQ(clone->m_Count, 3);

    // Through the base the types may differ: an error, and nothing changes.
    COther other;
    CSerialObject& base = a;
    EXPECT_SERIAL_ERROR(SerialAssign<CSerialObject>(base, other),
                        "Assignment of incompatible types: ");
    EXPECT_EQ(a.m_Note, "n");
    EXPECT_SERIAL_ERROR(SerialEquals<CSerialObject>(base, other),
                        "Cannot compare types: ");
}

TEST(SerialObject, DumpHasTheBanners)
{
    CSample s;
    std::ostringstream out;
    s.DebugDumpText(out, "sample", 1);
    // Searching for the banners leaves the rest of the dump open; the next test fixes what stands
    // between them.
    EXPECT_NE(out.str().find("****** begin ASN dump ******"), std::string::npos);
    EXPECT_NE(out.str().find("****** end   ASN dump ******"), std::string::npos);
}

TEST(SerialObject, DumpHoldsTheObjectAsText)
{
    CSample s;
    s.m_Note = "hi";
    s.m_Count = 3;
    std::ostringstream out;
    s.DebugDumpText(out, "sample", 1);
    // The searched text runs from one banner to the other without a gap, so the object's text must
    // match exactly, including the indent, the member order and the line end before the closing
    // banner.
    EXPECT_NE(out.str().find("****** begin ASN dump ******\n"
                             "Sample ::= {\n  note \"hi\",\n  count 3\n}\n"
                             "****** end   ASN dump ******"),
              std::string::npos) << out.str();
}

TEST(SerialObject, GeneratedClassNames)
{
    struct SCase { const char* name; const char* form; };
    // A hyphen becomes an underscore and the first letter a capital. In a dotted name the last
    // part becomes a nested C_ class, and a part between is appended with a capital: Outer.items.E
    // gives C_E_Items inside Outer.
    const SCase cases[] = {
        { "seq-entry", "Seq_entry" },
        { "Outer.inner", "Outer::C_Inner" },
        { "Outer.items.E", "Outer::C_E_Items" },
        { "Outer.E", "Outer::C_E" },
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(SerialClassName(c.name), c.form) << c.name;
    }
}


/////////////////////////////////////////////////////////////////////////////
// Any content

namespace {

// Returns a new element with all its parts filled in. Because two calls give equal but independent
// elements, a test can change one part and compare with an untouched second one.
CAnyContentObject s_Element(void)
{
    CAnyContentObject a;
    a.SetName("note");
    a.SetValue("<b>text</b>");
    a.SetNamespaceName("urn:sample");
    a.SetNamespacePrefix("s");
    a.AddAttribute("lang", "", "en");
    return a;
}

} // namespace

TEST(AnyContent, EqualityComparesNameValueAndNamespaceOnly)
{
    struct SCase {
        const char*                       change;
        std::function<void(CAnyContentObject&)> apply;
        bool                              equal;
    };
    // The last two rows stay equal although the elements differ. Equality therefore cannot prove a
    // full copy, and the copy tests must look at prefix and attributes separately.
    const SCase cases[] = {
        { "name",      [](CAnyContentObject& a) { a.SetName("other"); },           false },
        { "value",     [](CAnyContentObject& a) { a.SetValue("other"); },          false },
        { "namespace", [](CAnyContentObject& a) { a.SetNamespaceName("urn:x"); },  false },
        { "prefix",    [](CAnyContentObject& a) { a.SetNamespacePrefix("t"); },    true },
        { "attribute", [](CAnyContentObject& a) { a.AddAttribute("id", "", "7"); }, true },
    };
    for (const SCase& c : cases) {
        CAnyContentObject a = s_Element();
        c.apply(a);
        // The operator and the comparison through the type description are separate ways in, and
        // both must ignore the same parts.
        EXPECT_EQ(a == s_Element(), c.equal) << c.change;
        EXPECT_EQ(a.Equals(s_Element()), c.equal) << c.change << " through the description";
    }
}

TEST(AnyContent, CopyReplacesEverythingAndResetEmpties)
{
    const CAnyContentObject source = s_Element();
    CAnyContentObject target;
    // The target starts with another prefix and two attributes. Assignment must replace them:
    // appending would leave three attributes instead of one.
    target.SetNamespacePrefix("old");
    target.AddAttribute("a", "", "1");
    target.AddAttribute("b", "", "2");
    target = source;
    CAnyContentObject copied(source);
    // One loop checks both results, the assignment over old content and the copy construction,
    // against the same expectations.
    for (const CAnyContentObject* a : { &target, &copied }) {
        EXPECT_EQ(a->GetName(), "note");
        EXPECT_EQ(a->GetValue(), "<b>text</b>");
        EXPECT_EQ(a->GetNamespaceName(), "urn:sample");
        EXPECT_EQ(a->GetNamespacePrefix(), "s");
        // On a wrong count this ends the test, so the element at index 0 is not touched in an
        // empty list.
        ASSERT_EQ(a->GetAttributes().size(), 1u);
        EXPECT_EQ(a->GetAttributes()[0].GetName(), "lang");
        EXPECT_EQ(a->GetAttributes()[0].GetValue(), "en");
    }

    // The alias makes the next line a self-assignment. An operator that cleared its target before
    // copying would lose the prefix and the attribute here.
    CAnyContentObject& same = target;
    target = same;
    EXPECT_EQ(target.GetNamespacePrefix(), "s");
    EXPECT_EQ(target.GetAttributes().size(), 1u) << "self-assignment keeps the attributes";

    target.Reset();
    EXPECT_TRUE(target.GetName().empty()  &&  target.GetValue().empty()  &&
                target.GetNamespaceName().empty()  &&
                target.GetNamespacePrefix().empty());
    EXPECT_TRUE(target.GetAttributes().empty());
}

TEST(AnyContent, AssignThroughTheBase)
{
    CAnyContentObject target;
    // Goes through the type description, yet it must carry over the attributes and the prefix as
    // well, which equality would not notice.
    target.Assign(s_Element());
    EXPECT_EQ(target.GetAttributes().size(), 1u);
    EXPECT_EQ(target.GetNamespacePrefix(), "s");
    EXPECT_EQ(target.GetThisTypeInfo(), CAnyContentObject::GetTypeInfo());
    CSample other;
    EXPECT_SERIAL_ERROR(target.Assign(other), "Assignment of incompatible types: ");
}
