// Vouchers and institution codes with the built-in institution table.

#include "source_table_test.hpp"

#include <objects/seqfeat/OrgMod.hpp>

using namespace vorn;
using namespace vorn::objects;

namespace {

// Makes the table load from built-in data, with no files supplied. The tests that look up
// institutions call it first, so they work in any order or when run alone.
void s_Load(void)
{
    // A function-local static is initialized once per process, so the load and the capture of its
    // log happen on the first call. The lambda performs the lookup that triggers the loading.
    static const source_table_test::SFirstLoad s_Loaded = source_table_test::Load(
        {}, [] { COrgMod::GetInstitutionFullName("x"); });
    // The log line is compared on the first call only, so a wrong message is reported once and not
    // again by later tests.
    static bool s_Checked = false;
    if (!s_Checked) {
        s_Checked = true;
        source_table_test::ExpectLogLine(
            s_Loaded, "Falling back on built-in data for institution code list.");
    }
}

} // namespace

TEST(VouchersBuiltin, ParseAndMake)
{
    // The outputs start as "x" to show that a refused voucher, here a blank one, leaves the
    // institution untouched.
    std::string inst = "x", coll = "x", id = "x";
    EXPECT_FALSE(COrgMod::ParseStructuredVoucher(" ", inst, coll, id));
    EXPECT_EQ(inst, "x");
    // The first two colons separate and later ones belong to the identifier, so "a:b:c:d" ends in
    // "c:d". Text without a colon is all identifier, and a leading colon means an empty
    // institution.
    struct { const char* voucher; const char* inst; const char* coll; const char* id; } cases[] = {
        {"a:b:c:d", "a", "b", "c:d"}, {"abc", "", "", "abc"}, {":123", "", "", "123"},
        {"AM:1", "AM", "", "1"},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(COrgMod::ParseStructuredVoucher(c.voucher, inst, coll, id));
        EXPECT_EQ(inst, c.inst) << c.voucher;
        EXPECT_EQ(coll, c.coll) << c.voucher;
        EXPECT_EQ(id, c.id) << c.voucher;
    }
    EXPECT_EQ(COrgMod::MakeStructuredVoucher("", "", ""), "");
    EXPECT_EQ(COrgMod::MakeStructuredVoucher("ABC", "", "12"), "ABC:12");
    // The leading colon has to stay when there is a collection but no institution. Without it,
    // "X:12" would read back as institution X.
    EXPECT_EQ(COrgMod::MakeStructuredVoucher("", "X", "12"), ":X:12");
    EXPECT_EQ(COrgMod::MakeStructuredVoucher("", "", "12"), "12");

    typedef std::vector<std::string> V;
    // Codes are compared ignoring case, so "AM:R" and "am:r" clash. Two vouchers sharing both
    // parts get the more specific message, not the one about the institution alone.
    EXPECT_EQ(COrgMod::CheckMultipleVouchers(V{"AM:R:1", "am:r:2"}),
              "Multiple vouchers with same institution:collection");
    EXPECT_EQ(COrgMod::CheckMultipleVouchers(V{"AM:1", "AM:2"}),
              "Multiple vouchers with same institution");
    // Personal collections, in any case, and DNA collections may repeat without a complaint. In
    // the last check the codes differ, and a voucher without an institution clashes with nothing.
    EXPECT_EQ(COrgMod::CheckMultipleVouchers(V{"personal:1", "Personal:2"}), "");
    EXPECT_EQ(COrgMod::CheckMultipleVouchers(V{"AM:DNA:1", "AM:DNA:2"}), "");
    EXPECT_EQ(COrgMod::CheckMultipleVouchers(V{"AM:1", "AMS:2", "1"}), "");
}

TEST(VouchersBuiltin, InstitutionCodes)
{
    s_Load();
    // Each row gives a code and what the lookup must report for it. The letters in kinds are those
    // the Checks test uses: s for specimen voucher, c for culture collection, b for biomaterial. A
    // code can be valid and still be flagged: "abs" differs in case and also needs a country,
    // while "AM<AUS>" carries a country it should not have and gets no listed spelling.
    struct {
        const char* inst;
        bool valid, case_differs, country_needed, country_bad;
        const char* listed;
        const char* kinds;
    } cases[] = {
        {"am", true, true, false, false, "AM", "sb"},
        {"ABS", true, false, true, false, "ABS", "sc"},
        {"abs", true, true, true, false, "ABS", "sc"},
        {"AM<AUS>", true, false, false, true, "", "sb"},
        {"AAU<ETH>", true, false, false, false, "AAU<ETH>", "s"},   // trimmed first line
        {"AC<FRA>", true, false, false, false, "AC<FRA>", "c"},     // a synonym
        {"XYZ", false, false, false, false, "", ""},
    };
    for (const auto& c : cases) {
        // The outputs start with the opposite of what most rows expect, so a row such as "XYZ"
        // proves that the flags are cleared and the old spelling is emptied even when the code is
        // unknown.
        std::string kinds, listed = "old";
        bool case_differs = true, country_needed = true, country_bad = true;
        EXPECT_EQ(COrgMod::IsInstitutionCodeValid(c.inst, kinds, case_differs, listed,
                                                  country_needed, country_bad), c.valid)
            << c.inst;
        EXPECT_EQ(case_differs, c.case_differs) << c.inst;
        EXPECT_EQ(country_needed, c.country_needed) << c.inst;
        EXPECT_EQ(country_bad, c.country_bad) << c.inst;
        EXPECT_EQ(listed, c.listed) << c.inst;
        EXPECT_EQ(kinds, c.kinds) << c.inst;
    }
}

TEST(VouchersBuiltin, Checks)
{
    s_Load();
    // Each row is a voucher, the kind it is checked as, and the whole message, empty when it
    // passes. Unstructured text such as "123" is refused for culture collections only. Problems
    // can add up: ":" lacks both institution and identifier, and its two messages are joined by a
    // line break.
    struct { const char* value; char kind; const char* message; } cases[] = {
        {"AM:123", 's', ""},
        {"AM:123", 'c', "Institution code AM should be bio_material"},
        {"123", 'c', "Culture_collection should be structured, but is not"},
        {"123", 's', ""}, {"123", 'b', ""},
        {":123", 's', "Voucher is missing institution code"},
        {"AM:", 's', "Voucher is missing specific identifier"},
        {":", 'b', "Voucher is missing institution code\nVoucher is missing specific identifier"},
        {"AM:EBU:1", 's', ""},
        {"AM:XYZ:1", 's', "Institution code AM exists, but collection AM:XYZ is not in list"},
        {"AM:DNA:1", 's', "DNA should be bio_material"},
        {"am:1", 's', "Institution code am exists, but correct capitalization is AM"},
        {"ABS:1", 's', "Institution code ABS needs to be qualified with a <COUNTRY> designation"},
        {"AM<AUS>:1", 's',
         "Institution code AM<AUS> should not be qualified with a <COUNTRY> designation"},
        {"ABS:X:1", 's',
         "Institution code in ABS:X needs to be qualified with a <COUNTRY> designation"},
        {"ALGOBANK:1", 's', "Institution code ALGOBANK should be culture_collection"},
        {"AMS:1", 'b', "Institution code AMS should be specimen_voucher"},
        {"AKSU:1", 's', ""},
        {"XYZ:1", 's', "Institution code XYZ is not in list"},
        {"XYZ:A:1", 's', "Institution code XYZ:A is not in list"},
        {"personal:1", 's', "Personal collection does not have name of collector"},
        {"personal:Smith:1", 's', ""},
        {"CIMMYT:1", 'b', ""},
    };
    for (const auto& c : cases) {
        std::string message;
        switch (c.kind) {
        case 's': message = COrgMod::IsSpecimenVoucherValid(c.value); break;
        case 'c': message = COrgMod::IsCultureCollectionValid(c.value); break;
        default:  message = COrgMod::IsBiomaterialValid(c.value); break;
        }
        // The kind is printed with the value because some vouchers, such as "123", appear under
        // several kinds.
        EXPECT_EQ(message, c.message) << c.value << " " << c.kind;
    }
}

TEST(VouchersBuiltin, Repairs)
{
    s_Load();
    // The kind decides whether a repair is allowed: "am:123" becomes "AM:123" as a specimen, but
    // stays as it is as a culture because AM is not listed for that kind. A missing colon is put
    // in for "ATCC 12345" but not for "ATCC 12a", whose identifier is not all digits. Where fixed
    // is false, the text must come back unchanged.
    struct { const char* voucher; const char* kind; bool fixed; const char* result; } cases[] = {
        {"am:123", "s", true, "AM:123"}, {"am:123", "c", false, "am:123"},
        {"AM:123", "s", false, "AM:123"}, {"am:EBU:123", "b", true, "AM:EBU:123"},
        {"ATCC 12345", "c", true, "ATCC:12345"}, {"atcc12345", "c", true, "atcc:12345"},
        {"ATCC 12345", "s", false, "ATCC 12345"}, {"AM 12", "s", false, "AM 12"},
        {"ATCC 12a", "c", false, "ATCC 12a"}, {"12345 (ATCC)", "s", true, "ATCC:12345"},
        {"12345 (XYZ)", "s", false, "12345 (XYZ)"},
    };
    for (const auto& c : cases) {
        // The repair edits its argument, so each row works on a copy that can be compared
        // afterwards.
        std::string voucher = c.voucher;
        EXPECT_EQ(COrgMod::FixStructuredVoucher(voucher, c.kind), c.fixed) << c.voucher;
        EXPECT_EQ(voucher, c.result) << c.voucher;
    }
    // An empty institution before the colon still leaves room for the one in parentheses, while
    // "a:12" already names one and is refused.
    std::string voucher = ":12 (ATCC)";
    EXPECT_TRUE(COrgMod::RescueInstFromParentheses(voucher, "c"));
    EXPECT_EQ(voucher, "ATCC:12");
    voucher = "a:12 (ATCC)";
    EXPECT_FALSE(COrgMod::RescueInstFromParentheses(voucher, "c"));

    // Full and short names are found ignoring case, and an unknown code gives an empty string, not
    // an exception.
    EXPECT_EQ(COrgMod::GetInstitutionFullName("cimmyt"),
              "International Maize and Wheat Improvement Center");
    EXPECT_EQ(COrgMod::GetInstitutionShortName("australian museum"), "AMS");
    EXPECT_EQ(COrgMod::GetInstitutionFullName("XYZ"), "");
}
