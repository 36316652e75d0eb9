// The alignment classes beyond what the generator writes: the widths of a
// Dense-seg, the exception's code texts, and the segment choice's states.

#include <objects/seqalign/Dense_seg.hpp>
#include <objects/seqalign/Score.hpp>
#include <objects/seqalign/Seq_align.hpp>
#include <objects/seqalign/Std_seg.hpp>
#include <objects/seqalign/seqalign_exception.hpp>
#include <serial/exception.hpp>

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::objects;

TEST(SeqalignObjects, DenseSegCopiesItsWidths)
{
    CDense_seg a, b;
    EXPECT_FALSE(a.IsSetWidths());
    EXPECT_EQ(a.GetDim(), 2);
    a.SetNumseg(1);
    a.SetWidths().assign({ 1, 3 });
    b.Assign(a);
    EXPECT_TRUE(b.IsSetWidths());
    EXPECT_EQ(b.GetWidths(), (CDense_seg::TWidths{ 1, 3 }));
    EXPECT_EQ(b.GetNumseg(), 1);
    // unset widths are copied as unset
    CDense_seg c;
    b.Assign(c);
    EXPECT_FALSE(b.IsSetWidths());
    EXPECT_TRUE(b.GetWidths().empty());
}

TEST(SeqalignObjects, ExceptionCodeTexts)
{
    const char* const texts[] = {
        "eUnsupported", "eInvalidAlignment", "eInvalidInputAlignment", "eInvalidRowNumber",
        "eOutOfRange", "eInvalidInputData", "eInvalidSeqId", "eNotImplemented",
    };
    for (int code = 0;  code < 8;  ++code) {
        CSeqalignException e(DIAG_COMPILE_INFO, 0, CSeqalignException::EErrCode(code), "m");
        EXPECT_STREQ(e.GetErrCodeString(), texts[code]);
    }
    CSeqalignException e(DIAG_COMPILE_INFO, 0, CSeqalignException::eInvalidSeqId, "m");
    EXPECT_STREQ(e.GetType(), "CSeqalignException");
}

TEST(SeqalignObjects, SegmentsChoice)
{
    CSeq_align align;
    EXPECT_FALSE(align.IsSetType());
    EXPECT_EQ(align.GetSegs().Which(), CSeq_align::C_Segs::e_not_set);
    try {
        align.GetSegs().GetDenseg();
        ADD_FAILURE() << "no failure";
    } catch (const CInvalidChoiceSelection& e) {
        EXPECT_NE(e.GetMsg().find("GetDenseg"), std::string::npos) << e.GetMsg();
        EXPECT_NE(e.GetMsg().find("not set"), std::string::npos) << e.GetMsg();
    }
    CDense_seg& ds = align.SetSegs().SetDenseg();
    EXPECT_EQ(&align.SetSegs().SetDenseg(), &ds);
    align.SetSegs().SetStd().push_back(CRef<CStd_seg>(new CStd_seg));
    CDense_seg& fresh = align.SetSegs().SetDenseg();
    EXPECT_FALSE(fresh.IsSetNumseg());
    EXPECT_EQ(CSeq_align::C_Segs::SelectionName(CSeq_align::C_Segs::e_Sparse), "sparse");
    EXPECT_EQ(CSeq_align::C_Segs::SelectionName(CSeq_align::C_Segs::E_Choice(99)), "?unknown?");
    // "other" is 255, with no name between
    EXPECT_EQ(int(CSeq_align::eType_other), 255);

    // a Score keeps a real as a double, and selecting int replaces it by 0
    CScore score;
    score.SetValue().SetReal(1.5);
    score.SetValue().SetInt();
    EXPECT_EQ(score.GetValue().GetInt(), 0);
    // reset keeps the segment choice in place, with nothing selected
    const CSeq_align::C_Segs* segs = &align.GetSegs();
    align.Reset();
    EXPECT_EQ(&align.GetSegs(), segs);
    EXPECT_EQ(segs->Which(), CSeq_align::C_Segs::e_not_set);
}
