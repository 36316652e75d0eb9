// Sequence tables: what new columns and scaled data hold, a field id
// without a name, and the choices of multi-value, single-value data.

#include "../../general/test/objects_test_util.hpp"

#include <objects/seqtable/CommonString_table.hpp>
#include <objects/seqtable/Scaled_int_multi_data.hpp>
#include <objects/seqtable/SeqTable_column.hpp>
#include <objects/seqtable/SeqTable_column_info.hpp>
#include <objects/seqtable/SeqTable_multi_data.hpp>
#include <objects/seqtable/SeqTable_single_data.hpp>
#include <objects/seqloc/Seq_loc.hpp>

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::objects;
using objects_test::Read;
using objects_test::Write;

// The header address is taken at the start and compared again after ResetHeader, so the test shows
// that a reset clears the header in place and a reference to it stays valid.
TEST(SeqTable, NewColumnAndScaledData)
{
    CSeqTable_column column;
    const CSeqTable_column_info& header = column.GetHeader();
    EXPECT_FALSE(header.IsSetTitle() || header.IsSetField_id() || header.IsSetField_name());
    EXPECT_FALSE(column.IsSetData() || column.IsSetSparse() || column.IsSetDefault() ||
                 column.IsSetSparse_other());
    column.ResetHeader();
    EXPECT_EQ(&column.GetHeader(), &header);

    CScaled_int_multi_data scaled;
    EXPECT_FALSE(scaled.IsSetMul() || scaled.IsSetAdd());
    // The data member can be read at once, but no variant is selected in it yet.
    EXPECT_EQ(scaled.GetData().Which(), CSeqTable_multi_data::e_not_set);
    EXPECT_FALSE(scaled.IsSetMin() || scaled.IsSetMax());
}

TEST(SeqTable, FieldIdWithoutNameStaysANumber)
{
    CSeqTable_column_info info;
    Read("SeqTable-column-info ::= { field-id 8 }", info);
    EXPECT_EQ(info.GetField_id(), 8);
    // context tag [1], then INTEGER 8 (tag 2, not the enumerated tag 10)
    const std::string ber = Write(info, eSerial_AsnBinary);
    // The byte 80 opens a value of indefinite length, and 02 01 08 is an integer of one byte with
    // the value 8.
    EXPECT_NE(ber.find(std::string("\xA1\x80\x02\x01\x08", 5)), std::string::npos);
    CSeqTable_column_info back;
    Read(ber, back, eSerial_AsnBinary);
    EXPECT_EQ(back.GetField_id(), 8);
    EXPECT_EQ(Write(back), "SeqTable-column-info ::= {\n  field-id 8\n}\n");
}

TEST(SeqTable, DataChoices)
{
    // selecting a string releases the location held before
    CRef<CSeq_loc> loc(new CSeq_loc);
    loc->SetWhole();
    CSeqTable_single_data single;
    single.SetLoc(*loc);
    // The choice shares the location with the caller instead of copying it, so two references
    // exist here.
    EXPECT_FALSE(loc->ReferencedOnlyOnce());
    single.SetString();
    EXPECT_TRUE(loc->ReferencedOnlyOnce());
    EXPECT_EQ(single.GetString(), "");

    CSeqTable_multi_data multi;
    multi.SetInt().push_back(3);
    try {
        multi.GetInt_delta();
        // Reached only when the call above raises nothing, so a missing error fails the test.
        ADD_FAILURE() << "no error";
    } catch (const CInvalidChoiceSelection& e) {
        EXPECT_EQ(e.GetMsg(), "CSeqTable_multi_data::GetInt_delta(): Invalid choice "
                              "selection: VORN-SeqTable::SeqTable-multi-data.int");
    }

    // the table already selected stays as it is
    CRef<CCommonString_table> table(new CCommonString_table);
    table->SetStrings().push_back("a");
    table->SetIndexes().push_back(0);
    multi.SetCommon_string(*table);
    // Setting the object already held must not release it or empty it on the way.
    multi.SetCommon_string(*table);
    EXPECT_EQ(&multi.GetCommon_string(), table.GetPointer());
    EXPECT_EQ(multi.GetCommon_string().GetStrings().size(), 1u);
    multi.Select(CSeqTable_multi_data::e_Common_string, eDoNotResetVariant);
    EXPECT_EQ(&multi.GetCommon_string(), table.GetPointer());
    // Asking for a reset replaces the table even though the variant is the same. The local
    // reference keeps the old table alive, so its address cannot be reused by the new one and the
    // comparison holds.
    multi.Select(CSeqTable_multi_data::e_Common_string, eDoResetVariant);
    EXPECT_NE(&multi.GetCommon_string(), table.GetPointer());
}
