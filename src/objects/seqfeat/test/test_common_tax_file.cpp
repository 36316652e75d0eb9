// The popular-organism table read from "common_tax.txt": its log line, and
// how its lines are taken.

#include "common_tax_test.hpp"

#include <objects/general/Dbtag.hpp>
#include <objects/seqfeat/OrgName.hpp>

using namespace vorn;
using namespace vorn::objects;

namespace {

const char* const kFile =
    "Zeta one\tz\t1\t2\t3\t100\tINV\ta; b\n"
    "Seven fields\t-\t1\t1\t1\t7\tINV\n"
    "Nine fields\t-\t1\t1\t1\t9\tINV\tx\ty\n"
    "Dashes\t - \t-\t -\t\t200\t-\t-\n"
    "Bad code\t-\tx1\t+2\t2147483648\t300\tPLN\t-\n"
    "HOMO sapiens\tfirst\t1\t2\t-\t9606\tPRI\t-\n"
    "  Homo Sapiens  \tsecond\t1\t2\t-\t9606\tPRI\t-\r\n"
    "No tax id\t-\t-\t-\t-\t-\t-\t-";

const common_tax_test::SFirstLoad& s_Load(void)
{
    return common_tax_test::FirstLoad(kFile);
}

} // namespace

TEST(CommonTaxFile, ReadsTheFileWithItsLogLine)
{
    const common_tax_test::SFirstLoad& load = s_Load();
    common_tax_test::ExpectLogLine(load, "Reading from " + load.dir +
                                   "/common_tax.txt for popular organisms.");
    // the file alone: no built-in line mixed in
    EXPECT_FALSE(COrg_ref::TableLookup("Escherichia coli"));
    const COrg_ref::TTaxnameList expected = {"Zeta one", "Dashes", "Bad code",
                                             "HOMO sapiens", "Homo Sapiens", "No tax id"};
    EXPECT_EQ(COrg_ref::GetTaxnameList(), expected);
}

TEST(CommonTaxFile, Lines)
{
    s_Load();
    CConstRef<COrg_ref> zeta = COrg_ref::TableLookup("zeta ONE");
    ASSERT_TRUE(zeta);
    EXPECT_EQ(zeta->GetCommon(), "z");
    EXPECT_EQ(zeta->GetGcode(), 1);
    EXPECT_EQ(zeta->GetMgcode(), 2);
    EXPECT_EQ(zeta->GetPgcode(), 3);
    EXPECT_EQ(zeta->GetTaxId(), 100);
    EXPECT_EQ(zeta->GetLineage(), "a; b");

    EXPECT_FALSE(COrg_ref::TableLookup("Seven fields"));
    EXPECT_FALSE(COrg_ref::TableLookup("Nine fields"));

    // "-", " - " and an empty field are all none
    CConstRef<COrg_ref> dashes = COrg_ref::TableLookup("Dashes");
    ASSERT_TRUE(dashes);
    EXPECT_FALSE(dashes->IsSetCommon() || dashes->IsSetOrgname());
    EXPECT_EQ(dashes->GetTaxId(), 200);

    // what is no plain number is kept as -1
    CConstRef<COrg_ref> bad = COrg_ref::TableLookup("Bad code");
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->GetGcode(), -1);
    EXPECT_EQ(bad->GetMgcode(), 2);
    EXPECT_EQ(bad->GetPgcode(), -1);

    // the later line of a name wins; the first keeps its letter case as the key
    CConstRef<COrg_ref> human = COrg_ref::TableLookup("homo sapiens");
    ASSERT_TRUE(human);
    EXPECT_EQ(human->GetCommon(), "second");
    EXPECT_EQ(human->GetTaxname(), "Homo Sapiens");

    CConstRef<COrg_ref> no_id = COrg_ref::TableLookup("No tax id");
    ASSERT_TRUE(no_id);
    EXPECT_FALSE(no_id->IsSetDb());
    COrg_ref org;
    org.SetTaxname("no tax ID");
    EXPECT_TRUE(org.UpdateFromTable());
    EXPECT_EQ(org.GetTaxId(), 0);
    EXPECT_FALSE(org.IsSetOrgname());
}
