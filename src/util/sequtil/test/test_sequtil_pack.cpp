// Packing into a chain of segments chosen by cost.

#include <util/sequtil/sequtil_convert.hpp>
#include <util/sequtil/sequtil_expt.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vorn;

namespace {

typedef CSeqUtil C;

/// Records each segment as "coding:length" and keeps its bytes.
class CRecorder : public CSeqConvert::IPackTarget
{
public:
    // The two overheads and the gap permission are all that steers the choice, so each test can
    // set its own prices.
    CRecorder(SIZE_TYPE data, SIZE_TYPE gap, bool gaps_ok)
        : m_Data(data), m_Gap(gap), m_GapsOK(gaps_ok) {}

    // A flat price a segment, whatever its data coding; e_not_set stands for a gap.
    SIZE_TYPE GetOverhead(C::TCoding coding) const override
    {
        return coding == C::e_not_set ? m_Gap : m_Data;
    }
    bool GapsOK(C::ECodingType) const override { return m_GapsOK; }
    // Logs the segment and hands back the buffer that Pack fills. A later call can move the stored
    // strings, so a pointer is good only until the next segment is asked for.
    char* NewSegment(C::TCoding coding, TSeqPos length) override
    {
        if (!m_Segments.empty()) {
            m_Segments += ' ';
        }
        m_Segments += std::to_string(int(coding)) + ":" + std::to_string(length);
        // A gap needs no bytes, so its entry is an empty string and the pointer returned leads
        // only to the terminator.
        m_Bytes.emplace_back(GetBytesNeeded(coding, length), '\0');
        return &m_Bytes.back()[0];
    }

    SIZE_TYPE m_Data, m_Gap;
    bool m_GapsOK;
    std::string m_Segments;
    std::vector<std::string> m_Bytes;
};

} // namespace

TEST(SeqPack, ChoosesByCost)
{
    // The cost is the bytes of data plus the overhead of each segment. For ACGTNNNNACGT at 2 and 1
    // the split costs 3 + 1 + 3 = 7 against 6 + 2 = 8 for one 4-bit segment. At 100 and 50 it is
    // 252 against 106, so one segment wins.
    struct {
        C::TCoding coding;
        std::string src;
        SIZE_TYPE data, gap;
        bool gaps;
        std::string segments;   // coding:length, 2 is 2-bit, 4 is 4-bit, 0 a gap
    } cases[] = {
        {C::e_Iupacna, "ACGTNNNNACGT", 2, 1, true, "2:4 0:4 2:4"},
        {C::e_Iupacna, "ACGTNNNNACGT", 100, 50, true, "4:12"},
        {C::e_Iupacna, "ACGTNNNNACGT", 2, 1, false, "4:12"},
        {C::e_Iupacna, "ACGTNNNNACGT", 0, 0, false, "2:4 4:4 2:4"},
        {C::e_Iupacna, "ACGTNNNNACGT", 100, 50, false, "4:12"},
        {C::e_Iupacna, "ACGTRYACGT", 0, 0, true, "2:4 4:2 2:4"},
        {C::e_Iupacna, "ACGT", 5, 5, true, "2:4"},
        // a 2-bit source is one segment whatever the target allows
        {C::e_Vorn2na, "\x1b\x1b", 0, 0, true, "2:8"},
        {C::e_Vorn2na_expand, std::string("\x00\x01\x02", 3), 0, 0, true, "2:3"},
        // 4-bit bytes whose halves want different codings
        // (a tie between the arrangements goes to the one ending wide)
        {C::e_Vorn4na, "\x12\x4f\xff\xff\x12", 1, 1, true, "2:3 0:5 4:2"},
        {C::e_Vorn8na, std::string("\x01\x00\x00\x00\x00\x02", 6), 1, 1, true, "4:6"},
        {C::e_Vorn8na, std::string("\x01\x00\x00\x00\x00\x00\x00\x00\x00\x02", 10), 1, 1,
         true, "2:1 0:8 4:1"},
        // protein: one segment without gaps, gap runs of "-" and X with them
        {C::e_Iupacaa, "MK----XXXXVL", 1, 1, false, "7:12"},
        {C::e_Iupacaa, "MK----XXXXVL", 1, 1, true, "9:2 0:8 7:2"},
        {C::e_Vorneaa, "MK----XXXXVL", 1, 1, true, "9:2 0:8 9:2"},
        {C::e_Vornstdaa, std::string("\x0c\x15\x15\x15\x15\x0a", 6), 1, 1, true, "10:1 0:4 10:1"},
        {C::e_Vornstdaa, std::string("\x0c\x15\x0a", 3), 5, 5, true, "10:3"},
    };
    for (const auto& c : cases) {
        CRecorder target(c.data, c.gap, c.gaps);
        // Packed sources hold several residues a byte, so the byte count is multiplied up to the
        // full residue count.
        TSeqPos length = TSeqPos(c.src.size() * GetBasesPerByte(c.coding));
        // The count returned includes the residues that went into gaps.
        EXPECT_EQ(length, CSeqConvert::Pack(c.src, c.coding, target, length)) << c.src;
        EXPECT_EQ(c.segments, target.m_Segments) << c.src << " " << c.data << "/" << c.gap;
    }
}

TEST(SeqPack, SegmentContents)
{
    CRecorder costly(100, 50, true);
    CSeqConvert::Pack(std::string("ACGTNNNNACGT"), C::e_Iupacna, costly, 12);
    // Splitting is too dear here, so the run of N stays in the data as FF FF.
    ASSERT_EQ(1u, costly.m_Bytes.size());
    EXPECT_EQ(std::string("\x12\x48\xff\xff\x12\x48", 6), costly.m_Bytes[0]);

    CRecorder cheap(2, 1, true);
    CSeqConvert::Pack(std::string("ACGTNNNNACGT"), C::e_Iupacna, cheap, 12);
    ASSERT_EQ(3u, cheap.m_Bytes.size());
    EXPECT_EQ("\x1b", cheap.m_Bytes[0]);
    // The gap has an entry of its own but no bytes; only its length was logged.
    EXPECT_EQ("", cheap.m_Bytes[1]);
    EXPECT_EQ("\x1b", cheap.m_Bytes[2]);

    CRecorder protein(1, 1, true);
    CSeqConvert::Pack(std::string("mk--"), C::e_Iupacaa, protein, 4);
    // Letters are written in upper case even when the protein coding stays a letter coding.
    EXPECT_EQ("MK", protein.m_Bytes[0]);
}

TEST(SeqPack, LengthsAndErrors)
{
    CRecorder target(1, 1, true);
    // Neither a zero length nor an empty container may open a segment, so the log is still empty
    // for the call below.
    EXPECT_EQ(0u, CSeqConvert::Pack("ACGT", 0, C::e_Iupacna, target));
    EXPECT_EQ(0u, CSeqConvert::Pack(std::string(), C::e_Iupacna, target, 4));
    EXPECT_EQ("", target.m_Segments);
    // The container form cuts 100 down to the four residues present.
    EXPECT_EQ(4u, CSeqConvert::Pack(std::vector<char>{'A', 'C', 'G', 'T'}, C::e_Iupacna,
                                    target, 100));
    EXPECT_EQ("2:4", target.m_Segments);

    // A fresh recorder shows that a bad coding is refused before NewSegment is called.
    CRecorder untouched(1, 1, true);
    EXPECT_THROW(CSeqConvert::Pack("AC", 2, C::TCoding(11), untouched), CSeqUtilException);
    EXPECT_THROW(CSeqConvert::Pack(std::string("AC"), C::e_not_set, untouched, 2),
                 CSeqUtilException);
    EXPECT_EQ("", untouched.m_Segments);
}

TEST(SeqPack, LongAlternation)
{
    // many runs: the arrangements share their history instead of copying it
    std::string src;
    // Makes 80000 residues in 20000 runs. With free gaps each ACGT costs 1 byte plus 1 overhead,
    // while a 4-bit segment pays 4 bytes for each ACGT and N pair, so splitting wins throughout.
    for (int i = 0; i < 20000; ++i) {
        src += (i % 2) ? "NNNN" : "ACGT";
    }
    CRecorder target(1, 0, true);
    EXPECT_EQ(src.size(), CSeqConvert::Pack(src, C::e_Iupacna, target, TSeqPos(src.size())));
    // One segment a run, with the gaps counted too.
    EXPECT_EQ(20000u, target.m_Bytes.size());
}
