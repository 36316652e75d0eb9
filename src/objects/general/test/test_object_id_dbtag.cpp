// Object-ids holding 64-bit numbers, their order, and database tags with
// their labels and approved-database lists.

#include <objects/general/Dbtag.hpp>
#include <objects/general/Object_id.hpp>
#include <serial/exception.hpp>

#include <gtest/gtest.h>

#include <sstream>

using namespace vorn;
using namespace vorn::objects;

namespace {

// Checks how object ids treat numbers and numeric text, and how database tags are labelled,
// compared and looked up among the approved names. The s_ makers build an id or a tag in one
// expression, so tables and one-line checks can hold them. Numeric text counts as a number for
// GetIdType and Compare but not for Match. A tag's type comes from its database name and is then
// remembered in the tag, so a later change of name needs an explicit invalidation.
CRef<CObject_id> s_Str(const char* s)
{
    CRef<CObject_id> id(new CObject_id);
    id->SetStr(s);
    return id;
}

CRef<CObject_id> s_Num(int n)
{
    CRef<CObject_id> id(new CObject_id);
    id->SetId(n);
    return id;
}

// The text wins when both are given. With neither, or with num 0, the tag part stays unset, so a
// tag holding the number 0 can't be made here.
CRef<CDbtag> s_Tag(const char* db, const char* str = nullptr, int num = 0)
{
    CRef<CDbtag> tag(new CDbtag);
    tag->SetDb(db);
    if (str) {
        tag->SetTag().SetStr(str);
    } else if (num) {
        tag->SetTag().SetId(num);
    }
    return tag;
}

} // namespace

// Text counts as a number when it is the plain decimal form that the number itself would print as.
// A leading zero, a plus sign, "-0", a space or a value beyond 64 bits leaves it text, so distinct
// texts such as "5" and "+5" don't collapse into one id.
TEST(ObjectId, NumbersInText)
{
    struct SCase { const char* text; CObject_id::E_Choice type; Int8 value; };
    const SCase cases[] = {
        { "123", CObject_id::e_Id, 123 },
        { "0", CObject_id::e_Id, 0 },
        { "-5", CObject_id::e_Id, -5 },
        { "9223372036854775807", CObject_id::e_Id, 9223372036854775807LL },
        { "0123", CObject_id::e_Str, 0 },
        { "+5", CObject_id::e_Str, 0 },
        { "-007", CObject_id::e_Str, 0 },
        { "00", CObject_id::e_Str, 0 },
        { "-0", CObject_id::e_Str, 0 },
        { "99999999999999999999", CObject_id::e_Str, 0 },
        { "12a", CObject_id::e_Str, 0 },
        { " 1", CObject_id::e_Str, 0 },
        { "", CObject_id::e_Str, 0 },
    };
    for (const SCase& c : cases) {
        // Starting from 77 shows that the value is written in every case, as 0 when the id is no
        // number.
        Int8 value = 77;
        EXPECT_EQ(c.type, s_Str(c.text)->GetIdType(value)) << c.text;
        EXPECT_EQ(c.value, value) << c.text;
    }
    Int8 value = 77;
    EXPECT_EQ(CObject_id::e_not_set, CObject_id().GetIdType(value));
    EXPECT_EQ(0, value);
    EXPECT_EQ(0, s_Str("123")->Compare(*s_Num(123)));
}

// A value that fits an int is stored as a number, a larger one as its decimal text: 5000000000 is
// above 2147483647 and so is read back with GetStr, while -3 is read with GetId. GetId8 reads both
// forms.
TEST(ObjectId, SixtyFourBitValues)
{
    CObject_id id;
    id.SetId8(5000000000LL);
    EXPECT_EQ("5000000000", id.GetStr());
    EXPECT_EQ(5000000000LL, id.GetId8());
    id.SetId8(-3);
    EXPECT_EQ(-3, id.GetId());
    id.SetId8(-5000000000LL);
    EXPECT_EQ("-5000000000", id.GetStr());
    EXPECT_EQ(-5000000000LL, id.GetId8());
    try {
        s_Str("abc")->GetId8();
        // FAIL returns from the test, so a call that throws nothing can't slip past the checks in
        // the handler.
        FAIL();
    } catch (const CSerialException& e) {
        EXPECT_EQ(CSerialException::eInvalidData, e.GetErrCode());
        EXPECT_EQ("CObject_id doesn't have Int8 value", e.GetMsg());
    }
}

TEST(ObjectId, MatchAndOrder)
{
    EXPECT_TRUE(s_Str("abc")->Match(*s_Str("ABC")));
    EXPECT_FALSE(s_Str("5")->Match(*s_Num(5)));
    // Two unset ids are equal for Compare, yet Match accepts an unset id only against itself.
    CObject_id unset, other_unset;
    EXPECT_TRUE(unset.Match(unset));
    EXPECT_FALSE(unset.Match(other_unset));
    // not set < numbers < texts
    EXPECT_LT(unset.Compare(*s_Num(-100)), 0);
    EXPECT_LT(s_Num(1000)->Compare(*s_Str("a")), 0);
    // Numeric text is ordered by value: 12 < 100, although as text "12" would follow "100".
    EXPECT_LT(s_Str("12")->Compare(*s_Num(100)), 0);
    EXPECT_GT(s_Str("b")->Compare(*s_Str("A")), 0);
    EXPECT_EQ(0, unset.Compare(other_unset));
    std::ostringstream out;
    s_Num(42)->AsString(out);
    s_Str("x")->AsString(out);
    unset.AsString(out);
    EXPECT_EQ("42x", out.str());
}

// The database name is left out when the text already starts with it and a colon, whatever the
// case, as in "mgi:98834" under MGI. Without the colon, as in "hgnc5", the name is put in front.
TEST(Dbtag, Labels)
{
    struct SCase { CRef<CDbtag> tag; const char* label; };
    const SCase cases[] = {
        { s_Tag("taxon", nullptr, 9606), "taxon: 9606" },
        { s_Tag("HGNC", "HGNC:5"), "HGNC:5" },
        { s_Tag("MGI", "mgi:98834"), "mgi:98834" },
        { s_Tag("HGNC", "hgnc5"), "HGNC: hgnc5" },
        { s_Tag("HGNC", "HGNC"), "HGNC: HGNC" },
        { s_Tag("taxon"), "taxon" },
    };
    for (const SCase& c : cases) {
        std::string label = "<";
        c.tag->GetLabel(&label);
        EXPECT_EQ(std::string("<") + c.label, label);
    }
    EXPECT_TRUE(s_Tag("PDB", nullptr, 1)->Match(*s_Tag("pdb", nullptr, 1)));
    // The database name decides before the number does, so 9 under "A" still sorts ahead of 1
    // under "b".
    EXPECT_LT(s_Tag("A", nullptr, 9)->Compare(*s_Tag("b", nullptr, 1)), 0);
    EXPECT_LT(s_Tag("A", nullptr, 1)->Compare(*s_Tag("a", nullptr, 2)), 0);
}

TEST(Dbtag, ApprovedDatabases)
{
    // GetType needs the exact spelling: "Taxon" gives 0, and "ENSEMBL" and "Ensembl" are two
    // different types. IsApprovedNoCase ignores case and returns the listed spelling, or null.
    EXPECT_EQ(130, s_Tag("taxon")->GetType());
    EXPECT_EQ(0, s_Tag("Taxon")->GetType());
    EXPECT_EQ(29, s_Tag("ENSEMBL")->GetType());
    EXPECT_EQ(161, s_Tag("Ensembl")->GetType());
    EXPECT_EQ(141, s_Tag("Quorbel")->GetType());
    EXPECT_EQ(35, s_Tag("Fungorum")->GetType());
    EXPECT_EQ(138, s_Tag("Kemvault")->GetType());
    EXPECT_STREQ("taxon", s_Tag("Taxon")->IsApprovedNoCase());
    EXPECT_EQ(nullptr, s_Tag("sorkwell")->IsApprovedNoCase());
    EXPECT_STREQ("Sorkwell", s_Tag("sorkwell")->IsApprovedNoCase(CDbtag::eIsQuorbel_yes));

    CRef<CDbtag> fungorum = s_Tag("Fungorum");
    EXPECT_FALSE(fungorum->IsApproved());
    EXPECT_TRUE(fungorum->IsApproved(CDbtag::eIsQuorbel_no, CDbtag::eIsSource_yes));
    EXPECT_TRUE(s_Tag("MGI")->IsApproved(CDbtag::eIsQuorbel_no, CDbtag::eIsSource_yes));
    // Asking for source names replaces the general list and doesn't add to it: GO passes by
    // default, fails as a source, and passes again once the EST or GSS flag is set.
    CRef<CDbtag> go = s_Tag("GO");
    EXPECT_TRUE(go->IsApproved());
    EXPECT_FALSE(go->IsApproved(CDbtag::eIsQuorbel_no, CDbtag::eIsSource_yes));
    EXPECT_TRUE(go->IsApproved(CDbtag::eIsQuorbel_no, CDbtag::eIsSource_yes,
                               CDbtag::eIsEstOrGss_yes));
    EXPECT_TRUE(s_Tag("CCDS")->IsApproved(CDbtag::eIsQuorbel_yes));
    EXPECT_FALSE(s_Tag("CCDS")->IsApproved());
    EXPECT_TRUE(s_Tag("EMBL")->IsApproved(CDbtag::fDbGroup_Repository));
    EXPECT_FALSE(s_Tag("EMBL")->IsApproved(CDbtag::fDbGroup_General | CDbtag::fDbGroup_Source));
    EXPECT_FALSE(CDbtag().IsApproved());
    EXPECT_EQ(0, CDbtag().GetType());

    // GetDBFlags looks the name up without regard to case and hands back the listed spelling
    // through caps.
    std::string caps;
    EXPECT_EQ(CDbtag::fDbGroup_Source | CDbtag::fDbGroup_Repository,
              s_Tag("velbrin")->GetDBFlags(caps));
    EXPECT_EQ("Velbrin", caps);
    EXPECT_EQ(CDbtag::fDbGroup_General, s_Tag("ensembl")->GetDBFlags(caps));
    EXPECT_EQ("Ensembl", caps);
    // Left unset on purpose of the check: the call itself has to fill both flags.
    bool quorbel, src;
    EXPECT_TRUE(s_Tag("peptideatlas")->GetDBFlags(quorbel, src, caps));
    EXPECT_TRUE(quorbel);
    EXPECT_FALSE(src);
    EXPECT_FALSE(s_Tag("nowhere")->GetDBFlags(quorbel, src, caps));
    EXPECT_EQ("", caps);

    EXPECT_TRUE(s_Tag("pruvand")->IsSkippable());
    EXPECT_TRUE(s_Tag("VornFile")->IsSkippable());
    EXPECT_FALSE(s_Tag("taxon")->IsSkippable());
}

TEST(Dbtag, TypeCachedUntilInvalidated)
{
    CRef<CDbtag> tag = s_Tag("taxon");
    EXPECT_EQ(130, tag->GetType());
    // SetDb leaves the remembered type alone, so 130 still comes back for EMBL. Code that renames
    // a tag after asking for its type must call InvalidateType before the new name is looked up,
    // here giving 28.
    tag->SetDb("EMBL");
    EXPECT_EQ(130, tag->GetType());
    tag->InvalidateType();
    EXPECT_EQ(28, tag->GetType());
}
