// The popular-organism table without a data file: the built-in lines,
// announced by their log line.

#include "common_tax_test.hpp"

#include <objects/general/Dbtag.hpp>
#include <objects/seqfeat/OrgName.hpp>

using namespace vorn;
using namespace vorn::objects;

namespace {

// Checks the built-in entries through the name list, the lookup and the copying of an entry into a
// caller's COrg_ref. Each test calls s_Load first, which hands FirstLoad a null pointer in place
// of file text, so the table is set up before the test looks at it. Lookups return a shared entry
// to read, while UpdateFromTable changes the object it is called on.
const common_tax_test::SFirstLoad& s_Load(void)
{
    return common_tax_test::FirstLoad(0);
}

} // namespace

TEST(CommonTaxBuiltin, FallsBackWithItsLogLine)
{
    common_tax_test::ExpectLogLine(s_Load(),
                                   "Falling back on built-in data for popular organisms.");
    const COrg_ref::TTaxnameList& names = COrg_ref::GetTaxnameList();
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.front(), "Acacia koa");
    // sorted without regard to case, no name twice: each finds its own line
    for (size_t i = 0;  i < names.size();  ++i) {
        // The first name has no predecessor to compare with.
        if (i) {
            EXPECT_LT(NStr::CompareNocase(names[i - 1], names[i]), 0) << names[i];
        }
        CConstRef<COrg_ref> org = COrg_ref::TableLookup(names[i]);
        ASSERT_TRUE(org) << names[i];
        EXPECT_EQ(org->GetTaxname(), names[i]);
        EXPECT_GT(org->GetTaxId(), 0) << names[i];
    }
}

TEST(CommonTaxBuiltin, Lookups)
{
    s_Load();
    CConstRef<COrg_ref> human = COrg_ref::TableLookup("homo SAPIENS");
    ASSERT_TRUE(human);
    EXPECT_EQ(human->GetTaxname(), "Homo sapiens");
    EXPECT_EQ(human->GetCommon(), "human");
    EXPECT_EQ(human->GetTaxId(), 9606);
    EXPECT_EQ(human->GetMgcode(), 2);
    EXPECT_FALSE(human->IsSetPgcode());
    EXPECT_EQ(human->GetDivision(), "PRI");
    EXPECT_FALSE(COrg_ref::TableLookup(""));
    // The whole name has to match; a genus alone finds nothing.
    EXPECT_FALSE(COrg_ref::TableLookup("Homo"));
    // every lookup hands out the one shared entry
    EXPECT_EQ(COrg_ref::TableLookup("Homo sapiens").GetPointer(), human.GetPointer());
}

TEST(CommonTaxBuiltin, UpdateFromTable)
{
    s_Load();
    COrg_ref coli;
    coli.SetTaxname("Escherichia coli");
    EXPECT_TRUE(coli.UpdateFromTable());
    EXPECT_EQ(coli.GetGcode(), 11);
    EXPECT_EQ(coli.GetMgcode(), 0);
    EXPECT_EQ(coli.GetDivision(), "BCT");
    EXPECT_EQ(coli.GetTaxId(), 562);
    EXPECT_EQ(coli.GetLineage(), "cellular organisms; Bacteria; Proteobacteria; "
              "Gammaproteobacteria; Enterobacterales; Enterobacteriaceae; Escherichia");
    EXPECT_FALSE(coli.IsSetPgcode());
    EXPECT_FALSE(coli.IsSetCommon());
    // The tax id is held as a single cross-reference, so an object that had none ends up with one.
    EXPECT_EQ(coli.GetDb().size(), 1u);

    // what the entry lacks stays; the name itself is not copied
    COrg_ref cress;
    // Values are set beforehand to tell overwriting from keeping: genetic code 4 becomes 1 and tax
    // id 1 becomes 3702, but pgcode stays 4 because the entry has none.
    cress.SetTaxname("ARABIDOPSIS thaliana");
    cress.SetOrgname().SetGcode(4);
    cress.SetOrgname().SetPgcode(4);
    cress.SetTaxId(1);
    cress.SetSyn().push_back("s");
    EXPECT_TRUE(cress.UpdateFromTable());
    EXPECT_EQ(cress.GetTaxname(), "ARABIDOPSIS thaliana");
    EXPECT_EQ(cress.GetCommon(), "thale cress");
    EXPECT_EQ(cress.GetGcode(), 1);
    EXPECT_EQ(cress.GetPgcode(), 4);
    EXPECT_EQ(cress.GetTaxId(), 3702);
    EXPECT_TRUE(cress.IsSetSyn());

    COrg_ref unknown;
    unknown.SetTaxname("Nonesuch organism");
    EXPECT_FALSE(unknown.UpdateFromTable());
    // A failed update must leave the object as it was, without empty parts created on the way.
    EXPECT_FALSE(unknown.IsSetOrgname() || unknown.IsSetDb());
    COrg_ref blank;
    blank.SetTaxname("  ");
    EXPECT_FALSE(blank.UpdateFromTable());
    // An object whose name was never set is refused like a blank one, without an exception.
    EXPECT_FALSE(COrg_ref().UpdateFromTable());
}
