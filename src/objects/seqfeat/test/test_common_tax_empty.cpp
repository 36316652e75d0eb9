// An existing but empty "common_tax.txt" is read as it is: the table stays
// empty and the built-in lines are not used.

#include "common_tax_test.hpp"

using namespace vorn;
using namespace vorn::objects;

TEST(CommonTaxEmpty, EveryLookupFails)
{
    const common_tax_test::SFirstLoad& load = common_tax_test::FirstLoad("");
    common_tax_test::ExpectLogLine(load, "Reading from " + load.dir +
                                   "/common_tax.txt for popular organisms.");
    EXPECT_TRUE(COrg_ref::GetTaxnameList().empty());
    EXPECT_FALSE(COrg_ref::TableLookup("Homo sapiens"));
    COrg_ref coli;
    coli.SetTaxname("Escherichia coli");
    EXPECT_FALSE(coli.UpdateFromTable());
}
