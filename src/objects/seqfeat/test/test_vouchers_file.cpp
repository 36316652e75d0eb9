// The institution table read from "institution_codes.txt".

#include "source_table_test.hpp"

#include <objects/seqfeat/OrgMod.hpp>

using namespace vorn;
using namespace vorn::objects;

TEST(VouchersFile, ReadsTheFileAlone)
{
    // Fields are separated by tabs and trimmed: code, kinds, name, then synonyms split at commas.
    // The line with two fields is skipped, as the lookup of "two" shows further down, and the
    // fields after the fourth on the QQ line do no harm.
    const source_table_test::SFirstLoad load = source_table_test::Load(
        {{"institution_codes.txt",
          "  ZZ  \t s \t Zed Museum \t Z1 , Z2 \n"
          "two\tfields\n"
          "zz\tc\tZed Collection\n"
          "QQ\thb\tQueue\t\textra\tmore\n"}},
        [] { COrgMod::GetInstitutionFullName("x"); });
    source_table_test::ExpectLogLine(load, "Reading from " + load.dir +
                                     "/institution_codes.txt for instition code list.");
    std::string kinds, listed;
    bool case_differs, country_needed, country_bad;
    // the later line replaced the value; the key kept its first spelling
    EXPECT_TRUE(COrgMod::IsInstitutionCodeValid("zz", kinds, case_differs, listed,
                                                country_needed, country_bad));
    EXPECT_EQ(kinds, "c");
    EXPECT_EQ(listed, "ZZ");
    EXPECT_EQ(COrgMod::GetInstitutionFullName("ZZ"), "Zed Collection");
    // Z2 was a synonym on the first ZZ line only, yet it leads to the kind from the later line, so
    // synonyms follow the replaced value.
    EXPECT_TRUE(COrgMod::IsInstitutionCodeValid("Z2", kinds, case_differs, listed,
                                                country_needed, country_bad));
    EXPECT_EQ(kinds, "c");
    // The kinds of QQ are "hb", and the b among them is enough to pass as biomaterial.
    EXPECT_EQ(COrgMod::IsBiomaterialValid("QQ:1"), "");
    EXPECT_FALSE(COrgMod::IsInstitutionCodeValid("two", kinds, case_differs, listed,
                                                 country_needed, country_bad));
    // no built-in line is mixed in
    EXPECT_EQ(COrgMod::IsSpecimenVoucherValid("AM:1"), "Institution code AM is not in list");
}
