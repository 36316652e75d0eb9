// The database-specific blocks: defaults of new blocks, the emptiness of a
// nucleotide block, and the database names of an EMBL cross-reference.

#include "../../general/test/objects_test_util.hpp"

#include <objects/seqblock/EMBL_block.hpp>
#include <objects/seqblock/EMBL_dbname.hpp>
#include <objects/seqblock/SP_block.hpp>
#include <objects/seqblock/VB_block.hpp>
#include <objects/general/Date.hpp>

#include <gtest/gtest.h>

#include <functional>

using namespace vorn;
using namespace vorn::objects;
using objects_test::Read;
using objects_test::Write;

TEST(SeqBlock, NewBlocksHoldTheirDefaults)
{
    CEMBL_block embl;
    // The getter supplies the standard class while the member itself stays unset, so reading a
    // default does not mark it.
    EXPECT_EQ(embl.GetClass(), CEMBL_block::eClass_standard);
    EXPECT_FALSE(embl.IsSetClass());
    EXPECT_EQ(embl.GetCreation_date().Which(), CDate::e_not_set);
    EXPECT_EQ(embl.GetUpdate_date().Which(), CDate::e_not_set);
    EXPECT_FALSE(embl.IsSetDiv() || embl.IsSetExtra_acc() || embl.IsSetKeywords() ||
                 embl.IsSetXref());

    // the mandatory class reads as not-set only without verification
    CSP_block sp;
    EXPECT_FALSE(sp.IsSetClass());
    EXPECT_THROW(sp.GetClass(), CUnassignedMember);
    // The setting belongs to the thread, not to the object, so it is put back below. Otherwise
    // later tests on this thread would read unset members without the exception expected above.
    CSerialObject::SetVerifyDataThread(eSerialVerifyData_No);
    EXPECT_EQ(sp.GetClass(), CSP_block::eClass_not_set);
    CSerialObject::SetVerifyDataThread(eSerialVerifyData_Default);
    EXPECT_FALSE(sp.GetImeth());
    EXPECT_FALSE(sp.IsSetImeth());
}

TEST(SeqBlock, NucleotideBlockIsEmptyUntilAnyMemberIsSet)
{
    // One setter for each member that IsEmpty() consults, so a new member needs an entry here too.
    // The empty origin and the empty keyword list show that being set is what counts, not the
    // content.
    const std::function<void(CVB_block&)> sets[] = {
        [](CVB_block& b) { b.SetExtra_accessions(); },
        [](CVB_block& b) { b.SetSource("s"); },
        [](CVB_block& b) { b.SetKeywords(); },
        [](CVB_block& b) { b.SetOrigin(""); },
        [](CVB_block& b) { b.SetDate("d"); },
        [](CVB_block& b) { b.SetEntry_date(); },
        [](CVB_block& b) { b.SetDiv("PLN"); },
        [](CVB_block& b) { b.SetTaxonomy("t"); },
    };
    for (size_t i = 0;  i < sizeof(sets) / sizeof(sets[0]);  ++i) {
        // A fresh block each round proves that the one member alone is enough, and Reset() must
        // then undo it.
        CVB_block block;
        EXPECT_TRUE(block.IsEmpty());
        sets[i](block);
        EXPECT_FALSE(block.IsEmpty()) << "member " << i + 1;
        block.Reset();
        EXPECT_TRUE(block.IsEmpty()) << "member " << i + 1;
    }
    // a block read from a stream is the same kind
    CVB_block read;
    // The keyword list is present but has no elements, so the block is not empty although the list
    // is.
    Read("VB-block ::= { keywords { } }", read);
    EXPECT_FALSE(read.IsEmpty());
    EXPECT_TRUE(read.GetKeywords().empty());
}

TEST(SeqBlock, EmblDatabaseNames)
{
    CEMBL_dbname name;
    name.SetCode(CEMBL_dbname::eCode_velbrin);
    // The name and the code are alternatives: once a code is chosen, asking for the name throws.
    EXPECT_THROW(name.GetName(), CInvalidChoiceSelection);
    const std::pair<CEMBL_dbname::ECode, const char*> codes[] = {
        { CEMBL_dbname::eCode_velbrin, "EMBL-dbname ::= code velbrin\n" },
        { CEMBL_dbname::eCode_talvex, "EMBL-dbname ::= code talvex\n" },
        { CEMBL_dbname::eCode_caldrix, "EMBL-dbname ::= code caldrix\n" },
    };
    for (const auto& c : codes) {
        name.SetCode(c.first);
        EXPECT_EQ(Write(name), c.second);
        // Reading into a new object keeps a failed read from passing on an old value.
        CEMBL_dbname back;
        Read(Write(name, eSerial_AsnBinary), back, eSerial_AsnBinary);
        EXPECT_EQ(back.GetCode(), c.first);
    }
    // Without an argument each setter only selects its alternative. Going back to the code yields
    // embl, not caldrix, the last one set in the loop.
    name.SetName();
    EXPECT_EQ(name.GetName(), "");
    name.SetCode();
    EXPECT_EQ(name.GetCode(), CEMBL_dbname::eCode_embl);
}
