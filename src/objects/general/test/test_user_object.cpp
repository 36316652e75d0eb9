// User objects and fields: values, fields by dotted path, the well-known
// kinds, experiments, unverified records, record makers, labels, and the
// trip through every format.

#include <objects/general/User_object.hpp>
#include <objects/general/User_field.hpp>
#include <objects/general/Object_id.hpp>
#include <corelib/vorntime.hpp>
#include "../../seqloc/test/seqloc_test_util.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

using namespace vorn;
using namespace vorn::objects;

namespace {

// Checks how user objects and fields store values, find, create and delete fields by path,
// recognise well-known kinds, and survive writing and reading. s_Value shows a field's kind
// together with its value or size, s_Message turns an expected exception into its text, and s_Tree
// supplies a small tree with repeated names. Fields are often compared by address, because equal
// labels would hide which one was found. The record maker test also changes the process
// environment and has to clear it again.
std::string s_Value(const CUser_field& f)
{
    const CUser_field::C_Data& d = f.GetData();
    switch (d.Which()) {
    case CUser_field::C_Data::e_Int:    return "int " + std::to_string(d.GetInt());
    case CUser_field::C_Data::e_Real: {
        std::ostringstream s;
        // The default of 6 digits would print 99999999999 as 1e+11, and the tables could no longer
        // tell near values apart.
        s.precision(17);
        s << "real " << d.GetReal();
        return s.str();
    }
    case CUser_field::C_Data::e_Str:    return "str " + d.GetStr();
    case CUser_field::C_Data::e_Bool:   return d.GetBool() ? "bool true" : "bool false";
    case CUser_field::C_Data::e_Fields: return "fields " + std::to_string(d.GetFields().size());
    case CUser_field::C_Data::e_Ints:   return "ints " + std::to_string(d.GetInts().size());
    case CUser_field::C_Data::e_Object: return "object";
    case CUser_field::C_Data::e_not_set: return "not set";
    default: return "other";
    }
}

// A call that throws nothing gives a fixed text, so the comparison fails with a readable message.
// Exceptions not derived from CException pass through and fail the test.
std::string s_Message(const std::function<void()>& f)
{
    try {
        f();
    } catch (const CException& e) {
        return e.GetMsg();
    }
    return "(nothing thrown)";
}

/// Fields "a" (fields: "b" int 1, "b" int 3) and "a" (int 2).
CRef<CUser_object> s_Tree(void)
{
    CRef<CUser_object> obj(new CUser_object);
    obj->SetType().SetStr("test");
    CRef<CUser_field> a(new CUser_field);
    a->SetLabel().SetStr("a");
    // AddField appends even when the label is taken, which is how the two "b" fields come about.
    a->AddField("b", 1);
    a->AddField("b", 3);
    obj->SetData().push_back(a);
    obj->AddField("a", 2);
    return obj;
}

} // namespace

// Text parsed as a number becomes an int if it fits, else a real, and stays text unless the whole
// of it is a number: "12abc" and " 12" are kept as they are.
TEST(UserField, StoredValues)
{
    struct SCase { const char* text; CUser_field::EParseField parse; const char* stored; };
    const SCase cases[] = {
        { "12", CUser_field::eParseAsNumber, "int 12" },
        { "1.5", CUser_field::eParseAsNumber, "real 1.5" },
        { "12abc", CUser_field::eParseAsNumber, "str 12abc" },
        { " 12", CUser_field::eParseAsNumber, "str  12" },
        { "99999999999", CUser_field::eParseAsNumber, "real 99999999999" },
        { "12", CUser_field::eParseAsString, "str 12" },
    };
    // Adding through an object and setting a field directly must store the same thing, so both go
    // through one table.
    for (const SCase& c : cases) {
        CUser_object obj;
        obj.AddField("n", c.text, c.parse);
        EXPECT_EQ(c.stored, s_Value(*obj.GetData().front())) << c.text;
        CUser_field f;
        EXPECT_EQ(c.stored, s_Value(f.SetValue(std::string(c.text), c.parse))) << c.text;
    }

    // A 64-bit value takes the first form that holds it exactly: int within 32 bits, real up to 15
    // digits, text from 1000000000000000 on. A double is exact for whole numbers up to 2^53, about
    // 9.007e15, so GetInt8 gets back the very value that was set.
    struct SInt8 { Int8 value; const char* stored; };
    const SInt8 int8s[] = {
        { 5, "int 5" },
        { -2147483648LL, "int -2147483648" },
        { 2147483648LL, "real 2147483648" },
        { 999999999999999LL, "real 999999999999999" },
        { 1000000000000000LL, "str 1000000000000000" },
        { -1000000000000000LL, "str -1000000000000000" },
    };
    for (const SInt8& c : int8s) {
        CUser_field f;
        f.SetInt8(c.value);
        EXPECT_EQ(c.stored, s_Value(f)) << c.value;
        EXPECT_EQ(c.value, f.GetInt8()) << c.value;
    }
    // Setting another kind of data drops the previous one, so one field serves for all the
    // refusals. A real too large for the 15-digit rule and a bool count as the wrong choice, while
    // malformed text fails in the number parsing.
    CUser_field big;
    big.SetData().SetReal(1e16);
    EXPECT_THROW(big.GetInt8(), CInvalidChoiceSelection);
    big.SetData().SetBool(true);
    EXPECT_THROW(big.GetInt8(), CInvalidChoiceSelection);
    big.SetData().SetStr("12x");
    EXPECT_THROW(big.GetInt8(), CStringException);

    CUser_field list;
    list.SetValue(std::vector<int>{ 1, 2, 3 });
    EXPECT_EQ(3, list.GetNum());
    // An empty list still sets the kind to ints and brings the count down to 0.
    list.SetValue(std::vector<int>());
    EXPECT_EQ(0, list.GetNum());
    EXPECT_EQ("ints 0", s_Value(list));

    // adding to a field with a value replaces it by a field list
    CUser_field parent;
    parent.SetData().SetInt(7);
    // AddField returns the parent, not the new field, so the calls chain as siblings. The Int8
    // cast is needed because shifting a 32-bit int by 40 is undefined; the result, 1099511627776,
    // is beyond int and so is stored as a real.
    parent.AddField("x", true).AddField("y", 2.5).AddField("z", Int8(1) << 40);
    ASSERT_EQ("fields 3", s_Value(parent));
    EXPECT_EQ("bool true", s_Value(*parent.GetData().GetFields()[0]));
    EXPECT_EQ("real 2.5", s_Value(*parent.GetData().GetFields()[1]));
    EXPECT_EQ("real 1099511627776", s_Value(*parent.GetData().GetFields()[2]));

    // The field refers to the object it is given and makes no copy, so later changes to the object
    // show through the field. The object is made with new because the field shares its ownership.
    CRef<CUser_object> shared(new CUser_object);
    CUser_field holder;
    holder.SetValue(*shared);
    EXPECT_EQ(shared.GetPointer(), &holder.GetData().GetObject());
}

// In "a.a" the first "a" has no "a" below it, so the search goes on to the second, an int field
// that answers to its own name. "a.b" stops at the first "b" met. A path consisting of delimiters
// alone names nothing and finds nothing.
TEST(UserField, FieldsByPath)
{
    CRef<CUser_object> obj = s_Tree();
    const CUser_field& first_a = *obj->GetData()[0];
    const CUser_field& second_a = *obj->GetData()[1];
    const CUser_field& first_b = *first_a.GetData().GetFields()[0];
    struct SCase { const char* path; NStr::ECase use_case; const CUser_field* found; };
    const SCase cases[] = {
        { "a.b", NStr::eCaseExact, &first_b },
        { "a", NStr::eCaseExact, &first_a },
        { "A", NStr::eCaseIgnore, &first_a },
        { "A", NStr::eCaseExact, nullptr },
        { "a.a", NStr::eCaseExact, &second_a },
        { "..a..b.", NStr::eCaseExact, &first_b },
        { "a.c", NStr::eCaseExact, nullptr },
        { "", NStr::eCaseExact, nullptr },
        { "...", NStr::eCaseExact, nullptr },
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(c.found, obj->GetFieldRef(c.path, ".", c.use_case).GetPointerOrNull())
            << c.path;
        EXPECT_EQ(c.found != nullptr, obj->HasField(c.path, ".", c.use_case)) << c.path;
    }
    // Paths given to a field start below it, so its own label is not part of them.
    EXPECT_EQ(&first_b, first_a.GetFieldRef("b").GetPointer());
    EXPECT_EQ(&first_a, first_a.GetFieldRef("").GetPointer());
    EXPECT_EQ(&second_a, second_a.GetFieldRef("a").GetPointer());
    EXPECT_EQ(&first_b, obj->GetFieldRef("a/b", "/.").GetPointer()) << "every character splits";
    EXPECT_EQ("Unable to find User-field x.y", s_Message([&]() { obj->GetField("x.y"); }));
    EXPECT_EQ("failed to find field named c", s_Message([&]() { first_a.GetField("c"); }));
}

// SetField walks the path, makes the names that are missing and returns the last field, unset if
// it is new. Repeating the path returns the same field, and the subtype text given to SetFieldRef
// doesn't change which one is found.
TEST(UserField, CreatingAndDeletingByPath)
{
    CUser_object obj;
    CUser_field& z = obj.SetField("x.y.z");
    EXPECT_EQ("not set", s_Value(z));
    EXPECT_EQ("fields 1", s_Value(obj.GetField("x")));
    EXPECT_EQ("fields 1", s_Value(obj.GetField("x.y")));
    EXPECT_EQ(&z, &obj.SetField("x.y.z"));
    EXPECT_EQ(&z, obj.SetFieldRef("x..y.z", ".", "any subtype").GetPointer());
    obj.SetField("x.y.w").SetValue("new");
    EXPECT_EQ("fields 2", s_Value(obj.GetField("x.y")));

    CRef<CUser_object> tree = s_Tree();
    // the first "a" holds fields, so "a.a.b" is made below it
    CUser_field& made = tree->SetField("a.a.b");
    EXPECT_EQ(&made, tree->GetFieldRef("a.a.b").GetPointer());
    // The two "b" fields and the new "a" make three. The second top-level "a", an int, is left
    // alone.
    EXPECT_EQ("fields 3", s_Value(*tree->GetData()[0]));
    // Unlike AddField, which replaces a plain value by a list, SetField refuses to go below an
    // int, so a mistyped path can't wipe a stored value. The message quotes the part that was left
    // over.
    CUser_object with_int;
    with_int.AddField("a", 5);
    EXPECT_EQ("Too many parts in key: \"b\"", s_Message([&]() { with_int.SetField("a.b"); }));
    EXPECT_EQ("Too many parts in key: \"...\"", s_Message([&]() { with_int.SetField("..."); }));

    // Each successful call removes a single match, the first: the "b" holding 1 goes, the one
    // holding 3 moves to the front, and a second call removes that one. The third finds no "b"
    // left.
    CRef<CUser_field> a = tree->SetData()[0];
    EXPECT_TRUE(a->DeleteField("b"));
    EXPECT_EQ(3, a->GetData().GetFields()[0]->GetData().GetInt());
    EXPECT_TRUE(a->DeleteField("b"));
    EXPECT_FALSE(a->DeleteField("b"));
    EXPECT_FALSE(a->DeleteField(""));

    CUser_field root;
    root.SetLabel().SetStr("root");
    root.SetField("p.q").SetValue("1");
    root.SetField("r").SetData().SetInt(1);
    EXPECT_FALSE(root.DeleteField("r.q")) << "r holds no fields";
    // Deleting the last child leaves its parent in place with an empty list; "p" is not pruned.
    EXPECT_TRUE(root.DeleteField("p.q"));
    EXPECT_EQ("fields 0", s_Value(*root.GetFieldRef("p")));
}

// The map is keyed by chains of names, so "a.b" comes before "a.c" although "c" was added first.
// fFieldMap_SkipSelf drops the root from the front of the chains.
TEST(UserField, FieldsMap)
{
    CUser_field a;
    a.SetLabel().SetStr("a");
    a.AddField("c", 1).AddField("b", 2);
    // A label that is a number has no name to put in a chain, so this field is left out together
    // with the named field below it.
    CRef<CUser_field> numbered(new CUser_field);
    numbered->SetLabel().SetId(9);
    numbered->AddField("hidden", 1);
    a.SetData().SetFields().push_back(numbered);
    auto chains = [](const CUser_field::TFieldsMap& m) {
        std::string s;
        for (const auto& entry : m) {
            std::ostringstream out;
            entry.first.Join(out, ".");
            s += out.str() + " ";
        }
        return s;
    };
    CUser_field::TFieldsMap all, children;
    a.GetFieldsMap(all);
    a.GetFieldsMap(children, CUser_field::fFieldMap_SkipSelf);
    EXPECT_EQ("a a.b a.c ", chains(all));
    EXPECT_EQ("b c ", chains(children));

    // Chains compare name by name. The first pair is settled at once by "a" against "ab", the
    // second only at the second name, "b" against "bb".
    CUser_field::SFieldNameChain ab, abc, b;
    ab.m_Chain = { "a", "b" };
    abc.m_Chain = { "ab" };
    b.m_Chain = { "a", "bb" };
    EXPECT_TRUE(ab < abc);
    EXPECT_TRUE(ab < b) << "a proper prefix first";
    EXPECT_FALSE(b < ab);
}

// Kinds are recognised by exact, case-sensitive type text. The spelling "OrginalID" is accepted on
// reading, but SetObjectType writes "OriginalID". Setting the unknown kind clears the type, and a
// numeric type is of no known kind.
TEST(UserObject, KindsAndExperiments)
{
    CUser_object obj;
    EXPECT_EQ(CUser_object::eUserObject_Unknown, obj.GetObjectType());
    struct SCase { const char* text; CUser_object::EObjectType type; };
    const SCase cases[] = {
        { "DBLink", CUser_object::eUserObject_DBLink },
        { "OrginalID", CUser_object::eUserObject_OriginalID },
        { "VornCleanup", CUser_object::eUserObject_Cleanup },
        { "Dorvak", CUser_object::eUserObject_Dorvak },
        { "dblink", CUser_object::eUserObject_Unknown },
    };
    for (const SCase& c : cases) {
        obj.SetType().SetStr(c.text);
        EXPECT_EQ(c.type, obj.GetObjectType()) << c.text;
    }
    obj.SetObjectType(CUser_object::eUserObject_OriginalID);
    EXPECT_EQ("OriginalID", obj.GetType().GetStr());
    obj.SetObjectType(CUser_object::eUserObject_Unknown);
    EXPECT_EQ(CObject_id::e_not_set, obj.GetType().Which());
    obj.SetType().SetId(3);
    EXPECT_EQ(CUser_object::eUserObject_Unknown, obj.GetObjectType());

    std::string label;
    obj.GetLabel(&label, CUser_object::eUserLabel_Both);
    EXPECT_EQ("User: [User]", label);

    CUser_object exp;
    // SetCategory returns the nested object that holds the experiment, not the outer one. Details
    // are written to the nested object, while the category, experiment type and label can be asked
    // of the outer one, which looks through to it.
    CUser_object& nested = exp.SetCategory(CUser_object::eUserCategory_Experiment);
    EXPECT_NE(&nested, &exp);
    EXPECT_EQ(CUser_object::eUserCategory_Experiment, exp.GetCategory());
    EXPECT_EQ(CUser_object::eUserExperiment_Unknown, exp.GetExperimentType());
    label.clear();
    exp.GetLabel(&label, CUser_object::eUserLabel_Both);
    EXPECT_EQ("Experiment: [experiment]", label);
    nested.SetExperiment(CUser_object::eUserExperiment_Sage);
    EXPECT_EQ(CUser_object::eUserExperiment_Sage, exp.GetExperimentType());
    EXPECT_EQ(&nested, &exp.GetExperiment());
    struct SLabel { CUser_object::ELabelContent mode; const char* label; };
    // With no content yet, the combined label still ends in its separator. A mode outside the enum
    // adds nothing.
    const SLabel before[] = {
        { CUser_object::eUserLabel_Type, "SAGE" },
        { CUser_object::eUserLabel_Both, "SAGE: " },
        { CUser_object::ELabelContent(7), "" },
    };
    for (const SLabel& c : before) {
        label.clear();
        exp.GetLabel(&label, c.mode);
        EXPECT_EQ(c.label, label);
    }
    // The label picks "tag" by exact case, so the value under "Tag" doesn't appear in it.
    nested.AddField("Tag", "first").AddField("tag", "AATG").AddField("count", 12);
    label.clear();
    exp.GetLabel(&label, CUser_object::eUserLabel_Content);
    EXPECT_EQ("tag=AATG count=12", label);
    // A null label pointer must be accepted without a crash.
    exp.GetLabel(nullptr, CUser_object::eUserLabel_Both);

    // a second field, or another class, is no experiment
    exp.AddField("extra", 1);
    EXPECT_EQ(CUser_object::eUserCategory_Unknown, exp.GetCategory());
    EXPECT_EQ(&exp, &exp.GetExperiment());
    EXPECT_EQ(&exp, &exp.SetCategory(CUser_object::eUserCategory_Unknown));
    EXPECT_EQ("VORN", exp.GetClass());
    EXPECT_FALSE(exp.IsSetData());
}

// Adding the same mark twice keeps one field, so three calls leave two. Removing the last mark
// unsets the data but keeps the Unverified kind, and new marks can be added without setting the
// type again.
TEST(UserObject, UnverifiedRecords)
{
    CUser_object obj;
    EXPECT_FALSE(obj.IsUnverifiedOrganism());
    obj.AddUnverifiedOrganism();
    obj.AddUnverifiedOrganism();
    obj.AddUnverifiedFeature();
    EXPECT_EQ(CUser_object::eUserObject_Unverified, obj.GetObjectType());
    EXPECT_EQ(2u, obj.GetData().size());
    EXPECT_TRUE(obj.IsUnverifiedOrganism());
    EXPECT_TRUE(obj.IsUnverifiedFeature());
    EXPECT_FALSE(obj.IsUnverifiedMisassembled());
    obj.RemoveUnverifiedOrganism();
    EXPECT_FALSE(obj.IsUnverifiedOrganism());
    obj.RemoveUnverifiedFeature();
    EXPECT_FALSE(obj.IsSetData());
    EXPECT_EQ(CUser_object::eUserObject_Unverified, obj.GetObjectType());
    obj.AddUnverifiedMisassembled();
    EXPECT_EQ("Misassembled", obj.GetData().front()->GetData().GetStr());

    // only an Unverified object counts
    CUser_object other;
    other.AddField("Type", "Organism");
    EXPECT_FALSE(other.IsUnverifiedOrganism());
    // The label and value match, but the object is of another kind, so removal must leave its
    // field alone.
    other.RemoveUnverifiedOrganism();
    EXPECT_TRUE(other.IsSetData());
}

TEST(UserObject, RecordMakers)
{
    CUser_object cleanup;
    // An old version in the object shows that the update reuses a field of that name: it stays
    // first, changes from 1 to 3, and the total is five and not six.
    cleanup.SetField("version").SetData().SetInt(1);
    cleanup.UpdateVornCleanup(3);
    EXPECT_EQ(CUser_object::eUserObject_Cleanup, cleanup.GetObjectType());
    ASSERT_EQ(5u, cleanup.GetData().size());
    EXPECT_EQ("version", cleanup.GetData()[0]->GetLabel().GetStr()) << "overwritten in place";
    EXPECT_EQ(3, cleanup.GetField("version").GetData().GetInt());
    EXPECT_EQ("ExtendedSeqEntryCleanup", cleanup.GetField("method").GetData().GetStr());
    CTime now(CTime::eInitCurrent);
    EXPECT_EQ(now.Year(), cleanup.GetField("year").GetData().GetInt());
    int month = cleanup.GetField("month").GetData().GetInt();
    EXPECT_TRUE(month >= 1 && month <= 12);

    CUser_object upload;
    // A value inherited from the shell that runs the tests would change the first result, so it is
    // cleared beforehand.
    unsetenv("VORN_CONFIG__DORVAK__UPLOADURL");
    upload.SetDorvakUploadId("42");
    EXPECT_EQ(CUser_object::eUserObject_Dorvak, upload.GetObjectType());
    EXPECT_EQ("", upload.GetField("BaseModification-DorvakURL").GetData().GetStr());
    setenv("VORN_CONFIG__DORVAK__UPLOADURL", "https://files.example/byid/", 1);
    // The second call sees the new setting, so the address is looked up per call and not
    // remembered. It replaces the earlier field, which keeps the count at 1, and appends the id 42
    // to the configured address.
    upload.SetDorvakUploadId("42");
    // The environment belongs to the whole process, so the setting is taken back before other
    // tests run.
    unsetenv("VORN_CONFIG__DORVAK__UPLOADURL");
    EXPECT_EQ(1u, upload.GetData().size());
    EXPECT_EQ("https://files.example/byid/42",
              upload.GetField("BaseModification-DorvakURL").GetData().GetStr());
}

// The object holds plain values, lists, nested fields and nested objects, so a format that loses
// or alters one of these kinds is caught. The quote in the text calls for escaping, and 2.25 and
// 0.5 are exact in binary, so rounding can't blur the comparison.
TEST(UserObject, TripThroughEveryFormat)
{
    CRef<CUser_object> obj = s_Tree();
    obj->SetClass("VORN");
    obj->AddField("real", 2.25).AddField("flag", false).AddField("text", "x\"y");
    obj->AddField("strs", std::vector<std::string>{ "p", "q" });
    obj->AddField("reals", std::vector<double>{ 0.5 });
    CRef<CUser_object> inner(new CUser_object);
    inner->SetType().SetId(4);
    inner->AddField("n", 1);
    obj->AddField("objects", std::vector<CRef<CUser_object>>{ inner });
    obj->AddField("object", *inner);
    // Both sides are compared as ASN.1 text, which shows differences in kind, value and order
    // whichever format made the trip.
    const std::string text = seqloc_test::Write(*obj, eSerial_AsnText);
    for (ESerialDataFormat f : { eSerial_AsnText, eSerial_AsnBinary, eSerial_Xml, eSerial_Json }) {
        CRef<CUser_object> back = seqloc_test::Read<CUser_object>(seqloc_test::Write(*obj, f), f);
        EXPECT_EQ(text, seqloc_test::Write(*back, eSerial_AsnText)) << int(f);
    }
}
