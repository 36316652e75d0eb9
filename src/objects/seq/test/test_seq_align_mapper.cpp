// Alignment mapper: reading alignments of every kind into segments,
// converting their rows through mapping ranges, and building the mapped
// alignment.  Expected coordinates are worked out by hand (internal units
// count a protein residue 3).

#include "seq_loc_mapper_test_util.hpp"
#include "../../general/test/objects_test_util.hpp"

#include <objects/seq/seq_align_mapper_base.hpp>
#include <objects/seqalign/Dense_diag.hpp>
#include <objects/seqalign/Dense_seg.hpp>
#include <objects/seqalign/Packed_seg.hpp>
#include <objects/seqalign/Product_pos.hpp>
#include <objects/seqalign/Prot_pos.hpp>
#include <objects/seqalign/Score.hpp>
#include <objects/seqalign/Seq_align_set.hpp>
#include <objects/seqalign/Sparse_align.hpp>
#include <objects/seqalign/Sparse_seg.hpp>
#include <objects/seqalign/Spliced_exon.hpp>
#include <objects/seqalign/Spliced_seg.hpp>
#include <objects/seqalign/Std_seg.hpp>

namespace {

typedef SAlignment_Segment TSeg;

/// Opens the alignment mapper's protected side to the tests.
class CTestAlignMapper : public CSeq_align_Mapper_Base
{
public:
    // Reading happens in the constructor, so a source that is refused throws here, before any call
    // to Convert.
    CTestAlignMapper(const CSeq_align& align, CSeq_loc_Mapper_Base& mapper)
        : CSeq_align_Mapper_Base(align, mapper) {}
    // Starts without an alignment. Tests that use it push segments by hand and set whatever else
    // the output step needs.
    explicit CTestAlignMapper(CSeq_loc_Mapper_Base& mapper) : CSeq_align_Mapper_Base(mapper) {}

    using CSeq_align_Mapper_Base::InitExon;
    using CSeq_align_Mapper_Base::x_IsEmpty;
    using CSeq_align_Mapper_Base::x_HaveMixedStrand;
    using CSeq_align_Mapper_Base::x_FillKnownStrands;
    using CSeq_align_Mapper_Base::x_InvalidateScores;
    using CSeq_align_Mapper_Base::x_PushSeg;
    using CSeq_align_Mapper_Base::m_Segs;
    using CSeq_align_Mapper_Base::m_Dim;
    using CSeq_align_Mapper_Base::m_AlignFlags;
    using CSeq_align_Mapper_Base::m_AlignScores;
    using CSeq_align_Mapper_Base::m_SegsScores;
    using CSeq_align_Mapper_Base::m_GroupScores;
    using CSeq_align_Mapper_Base::m_SubAligns;
    using CSeq_align_Mapper_Base::m_ScoresInvalidated;
    using CSeq_align_Mapper_Base::m_OrigAlign;
    using CSeq_align_Mapper_Base::eAlignShape_Normal;
    using CSeq_align_Mapper_Base::eAlignShape_MixedIds;
    using CSeq_align_Mapper_Base::eAlignShape_MixedDims;
};

// Wraps the text of the segments into a full alignment and parses it. The extra text is put in
// front of "segs" as it stands, so it has to end with a comma and a space. The type is always
// partial, which is why members of a disc print as "type partial" in the expected texts.
CRef<CSeq_align> s_Align(const std::string& segs, const std::string& extra = "")
{
    CRef<CSeq_align> align(new CSeq_align);
    objects_test::Read("Seq-align ::= { type partial, " + extra + "segs " + segs + " }",
                       *align);
    return align;
}

// Gives "R:300+" for a row at 300 on plus, and "R:-+" for a gap whose strand is plus. A row
// without an id shows "?". No strand mark means that the strand is not set, while "/" means that
// it is set to something other than plus or minus.
std::string s_RowText(const TSeg::SAlignment_Row& row)
{
    std::string id = row.m_Id ? s_IdText(*row.m_Id.GetSeqId()) : "?";
    std::string text = id + ":" + (row.m_Start == kInvalidSeqPos ? "-" : std::to_string(row.m_Start));
    if (row.m_IsSetStrand) {
        text += row.m_Strand == eNa_strand_minus ? "-" : row.m_Strand == eNa_strand_plus ? "+" : "/";
    }
    return text;
}

/// Each segment as "len rows..." for comparison.
std::vector<std::string> s_Segs(const CSeq_align_Mapper_Base::TSegments& segs)
{
    std::vector<std::string> out;
    for (const TSeg& seg : segs) {
        // The length is printed in internal units and as a signed number, so a length that is not
        // known shows as -1.
        std::string text = std::to_string(seg.m_Len);
        for (const TSeg::SAlignment_Row& row : seg.m_Rows) {
            text += " " + s_RowText(row);
        }
        out.push_back(text);
    }
    return out;
}

// A short name for the expected lists. In the checks the braced list stands in parentheses,
// because the preprocessor would otherwise split the macro's arguments at its commas.
typedef std::vector<std::string> TTexts;

/// A short text of a mapped alignment, written as ASN.1 without spaces
/// for the segments only.
std::string s_SegsAsn(const CSeq_align& align)
{
    std::string text = objects_test::Write(align.GetSegs());
    // Drops the type name in front of the value, up to and including the four characters of "::=
    // ".
    text = text.substr(text.find("::= ") + 4);
    std::string out;
    // Remembers that white space was seen and writes one space only when another character
    // follows. Line breaks and indentation thus shrink to one space, and a trailing line break
    // leaves nothing.
    bool space = false;
    for (char c : text) {
        if (c == '\n' || c == ' ') {
            space = true;
            continue;
        }
        if (space && !out.empty()) {
            out += ' ';
        }
        space = false;
        out += c;
    }
    return out;
}

// The id list shared by many two-row sources: row 0 is P and row 1 is Q.
const char* const kTwoRows = "{ local str \"P\", local str \"Q\" }";

} // namespace


/////////////////////////////////////////////////////////////////////////////
// Reading alignments

TEST(AlignMapperInput, DenseSegsAndTheirTypes)
{
    CTestMapper loc;
    // Starts are listed segment by segment, so they pair up as (0, 100), (-1, 110) and (10, 115).
    // The -1 becomes a gap in P, while Q runs on from 100 through 110 to 115.
    CTestAlignMapper gaps(*s_Align(std::string("denseg { dim 2, numseg 3, ids ") + kTwoRows +
                                   ", starts { 0, 100, -1, 110, 10, 115 }, lens { 10, 5, 10 } }"),
                          loc);
    EXPECT_EQ(s_Segs(gaps.m_Segs), (TTexts{"10 P:0 Q:100", "5 P:- Q:110", "10 P:10 Q:115"}));
    // With no type known for either row, reading leaves both unknown and the coordinates are not
    // scaled.
    EXPECT_EQ(loc.GetSeqTypeById(*s_Id("P")), TInfo::eSeq_Unknown);

    // an unknown row takes the known protein's type; all is tripled
    CTestMapper typed;
    typed.SetSeqTypeById(s_H("P"), TInfo::eSeq_Prot);
    // P starts at residue 4 and Q at 7, with length 5. Times three this gives 12, 21 and 15. The
    // type found for Q is stored in the location mapper too, so reading an alignment can change
    // the mapper it is given.
    CTestAlignMapper prot(*s_Align(std::string("denseg { dim 2, numseg 1, ids ") + kTwoRows +
                                   ", starts { 4, 7 }, lens { 5 } }"),
                          typed);
    EXPECT_EQ(s_Segs(prot.m_Segs), (TTexts{"15 P:12 Q:21"}));
    EXPECT_EQ(typed.GetSeqTypeById(*s_Id("Q")), TInfo::eSeq_Prot);

    CTestMapper mixed;
    mixed.SetSeqTypeById(s_H("P"), TInfo::eSeq_Prot);
    mixed.SetSeqTypeById(s_H("Q"), TInfo::eSeq_Nuc);
    try {
        // The types are compared while the segments are read, so the constructor itself throws.
        CTestAlignMapper m(*s_Align(std::string("denseg { dim 2, numseg 1, ids ") + kTwoRows +
                                    ", starts { 4, 7 }, lens { 5 } }"),
                           mixed);
        ADD_FAILURE() << "mixed types read";
    } catch (const CAnnotMapperException& e) {
        EXPECT_EQ(e.GetMsg(), "Dense-segs with mixed sequence types are not supported");
    }

    // zero segments with starts: nothing read, nothing divided by
    vorn_test::CDiagCapture capture(eDiag_Critical);
    CTestAlignMapper none(*s_Align(std::string("denseg { dim 2, numseg 0, ids ") + kTwoRows +
                                   ", starts { 4, 7 }, lens { } }"),
                          loc);
    EXPECT_TRUE(none.m_Segs.empty());
}

TEST(AlignMapperInput, DiagonalsPackedAndSparse)
{
    CTestMapper loc;
    // The two diagonals have two and three rows. The mapper takes the larger number as its
    // dimension and flags the mix, while each segment keeps its own number of rows. The single
    // diagonal below leaves the flags at normal.
    CTestAlignMapper diags(
        *s_Align("dendiag { { dim 2, ids { local str \"A\", local str \"B\" }, starts { 0, 5 }, "
                 "len 4 }, { dim 3, ids { local str \"A\", local str \"B\", local str \"C\" }, "
                 "starts { 10, 15, 20 }, len 2 } }"),
        loc);
    EXPECT_EQ(diags.m_Dim, 3u);
    EXPECT_EQ(diags.m_AlignFlags, CTestAlignMapper::eAlignShape_MixedDims);
    EXPECT_EQ(s_Segs(diags.m_Segs), (TTexts{"4 A:0 B:5", "2 A:10 B:15 C:20"}));
    CTestAlignMapper one(*s_Align("dendiag { { dim 2, ids { local str \"A\", local str \"B\" }, "
                                  "starts { 0, 5 }, len 4 } }"),
                         loc);
    EXPECT_EQ(one.m_AlignFlags, CTestAlignMapper::eAlignShape_Normal);

    // The present bytes go with the starts one to one: 01, 01, 01, 00. The last start belongs to a
    // row that is absent, so Q becomes a gap in the second segment and its 0 is not taken as a
    // position.
    CTestAlignMapper packed(*s_Align(std::string("packed { dim 2, numseg 2, ids ") + kTwoRows +
                                     ", starts { 0, 50, 10, 0 }, present '01010100'H, "
                                     "lens { 5, 3 } }"),
                            loc);
    EXPECT_EQ(s_Segs(packed.m_Segs), (TTexts{"5 P:0 Q:50", "3 P:10 Q:-"}));

    try {
        // Both rows have no segments at all, which shows that the number of rows alone leads to
        // the refusal.
        CTestAlignMapper m(*s_Align("sparse { rows { { first-id local str \"A\", second-id local "
                                    "str \"B\", numseg 0, first-starts { }, second-starts { }, "
                                    "lens { } }, { first-id local str \"A\", second-id local str "
                                    "\"C\", numseg 0, first-starts { }, second-starts { }, lens "
                                    "{ } } } }"),
                           loc);
        ADD_FAILURE() << "two sparse rows read";
    } catch (const CAnnotMapperException& e) {
        EXPECT_EQ(e.GetMsg(), "Sparse-segs with multiple rows are not supported");
    }
    // Strands are given only for the second sequence. The first row then counts as having a strand
    // that is unknown, which prints as "/". B goes down from 30 to 20 as A goes up, as its minus
    // strand requires.
    CTestAlignMapper sparse(
        *s_Align("sparse { rows { { first-id local str \"A\", second-id local str \"B\", "
                 "numseg 2, first-starts { 0, 10 }, second-starts { 30, 20 }, lens { 5, 5 }, "
                 "second-strands { minus, minus }, seg-scores { { value int 7 } } } } }"),
        loc);
    EXPECT_EQ(s_Segs(sparse.m_Segs), (TTexts{"5 A:0/ B:30-", "5 A:10/ B:20-"}));
    // The single seg-scores entry becomes one score group, and both segments point to it by index
    // 0.
    ASSERT_EQ(sparse.m_GroupScores.size(), 1u);
    for (const TSeg& seg : sparse.m_Segs) {
        EXPECT_EQ(seg.m_ScoresGroupIdx, 0);
    }
}

TEST(AlignMapperInput, StdSegs)
{
    // 10 residues against 30 bases: the short row is the protein
    CTestMapper loc;
    // P covers 2 to 11, which is 10 long, and N covers 100 to 129, which is 30 long. The ratio of
    // three settles both types, and they are stored in the mapper. P then starts at 2 * 3 = 6 and
    // the segment is 30 units long.
    CTestAlignMapper pair(*s_Align("std { { dim 2, loc { int { from 2, to 11, id local str "
                                   "\"P\" }, int { from 100, to 129, id local str \"N\" } } } }"),
                          loc);
    EXPECT_EQ(loc.GetSeqTypeById(*s_Id("P")), TInfo::eSeq_Prot);
    EXPECT_EQ(loc.GetSeqTypeById(*s_Id("N")), TInfo::eSeq_Nuc);
    EXPECT_EQ(s_Segs(pair.m_Segs), (TTexts{"30 P:6 N:100"}));

    // A whole location starts at 0 and has no length that could be known here, so the segment's
    // length stays -1. An empty location becomes a gap that still carries its id.
    CTestAlignMapper whole(*s_Align("std { { dim 2, loc { whole local str \"A\", "
                                    "empty local str \"B\" } } }"),
                           loc);
    EXPECT_EQ(s_Segs(whole.m_Segs), (TTexts{"-1 A:0 B:-"}));

    vorn_test::CDiagCapture capture(eDiag_Info);
    // The source says dim 2 but lists three locations. That is only a warning: the three rows are
    // read and the mapper's dimension follows the locations.
    CTestAlignMapper three(*s_Align("std { { dim 2, loc { int { from 0, to 4, id local str \"A\" "
                                    "}, int { from 5, to 9, id local str \"B\" }, int { from 10, "
                                    "to 14, id local str \"C\" } } } }"),
                           loc);
    capture.ExpectOne(eDiag_Warning, 1304, 9, "Invalid number of rows in std-seg");
    EXPECT_EQ(three.m_Dim, 3u);
    EXPECT_EQ(s_Segs(three.m_Segs), (TTexts{"5 A:0 B:5 C:10"}));

    // The second case has lengths 5 and 10, which are neither equal nor in the ratio of one to
    // three. In the third, 5 and 15 fit a protein beside a nucleotide, but the 7 of the last row
    // fits neither.
    const struct {
        const char* locs;
        const char* message;
    } refused[] = {
        {"packed-int { { from 0, to 4, id local str \"A\" } }, int { from 0, to 4, id local "
         "str \"B\" }", "Unsupported seq-loc type in std-seg alignment"},
        {"int { from 0, to 4, id local str \"A\" }, int { from 0, to 9, id local str \"B\" }",
         "Inconsistent seq-loc lengths in std-seg rows"},
        {"int { from 0, to 4, id local str \"A\" }, int { from 0, to 14, id local str \"B\" }, "
         "int { from 0, to 6, id local str \"C\" }",
         "Rows of the same std-seg have different lengths"},
    };
    for (const auto& c : refused) {
        // A new mapper for each case, because types worked out while reading one source are kept
        // in the mapper and would influence the next.
        CTestMapper fresh;
        try {
            CTestAlignMapper m(*s_Align(std::string("std { { dim 3, loc { ") + c.locs + " } } }"),
                               fresh);
            ADD_FAILURE() << c.locs;
        } catch (const CAnnotMapperException& e) {
            EXPECT_EQ(e.GetMsg(), c.message);
        }
    }
}

TEST(AlignMapperInput, Exons)
{
    CTestMapper loc;
    // Residue 0 frame 1 to residue 99 frame 3 is 0 to 299 in internal units, the same 300 as
    // genomic 101 to 400. Only the genomic strand is given, so P prints with "/".
    CRef<CSeq_align> prot = s_Align(
        "spliced { product-id local str \"P\", genomic-id local str \"G\", product-type "
        "protein, exons { { product-start protpos { amin 0, frame 1 }, product-end protpos { "
        "amin 99, frame 3 }, genomic-start 101, genomic-end 400, genomic-strand plus } } }");
    CTestAlignMapper whole(*prot, loc);
    // Each exon is read into a sub-mapper of its own, and the outer mapper holds the list of them.
    ASSERT_EQ(whole.m_SubAligns.size(), 1u);
    // the exon sub-mappers are of the base kind: read through the public side
    const CSeq_align_Mapper_Base::TSegments& sub = whole.m_SubAligns[0]->GetSegments();
    EXPECT_EQ(s_Segs(sub), (TTexts{"300 P:0/ G:101+"}));
    // An exon without parts is read as one matching segment over its full length.
    EXPECT_EQ(sub.front().m_PartType, CSpliced_exon_chunk::e_Match);

    // minus genome: the genomic pieces come from the high end
    CRef<CSeq_align> parts = s_Align(
        "spliced { product-id local str \"T\", genomic-id local str \"G\", product-type "
        "transcript, exons { { product-start nucpos 0, product-end nucpos 296, genomic-start "
        "101, genomic-end 400, product-strand plus, genomic-strand minus, parts { match 150, "
        "genomic-ins 3, match 147 } } } }");
    // The parts take 150 + 3 + 147 = 300 genomic bases, counted down from 400: 251 to 400, then
    // 248 to 250, then 101 to 247. The product uses only 297, since the genomic insertion is a gap
    // in it, and it goes on at 150 afterwards.
    CTestAlignMapper by_parts(*parts, loc);
    EXPECT_EQ(s_Segs(by_parts.m_SubAligns[0]->GetSegments()),
              (TTexts{"150 T:0+ G:251-", "3 T:-+ G:248-", "147 T:150+ G:101-"}));

    vorn_test::CDiagCapture capture(eDiag_Info);
    // The exon still gets its sub-mapper, but without a product id no segments are read into it.
    // This is reported as a warning and not thrown.
    CTestAlignMapper no_id(*s_Align("spliced { genomic-id local str \"G\", product-type "
                                    "transcript, exons { { product-start nucpos 0, product-end "
                                    "nucpos 9, genomic-start 0, genomic-end 9 } } }"),
                           loc);
    capture.ExpectOne(eDiag_Warning, 1304, 15, "Missing product id in spliced-seg");
    EXPECT_TRUE(no_id.m_SubAligns[0]->GetSegments().empty());
}

TEST(AlignMapperInput, QueriesAndScores)
{
    CTestMapper loc;
    CTestAlignMapper m(loc);
    EXPECT_TRUE(m.x_IsEmpty());
    EXPECT_THROW(m.GetRowId(0), CAnnotMapperException);
    // Each of the three segments has a position in one row only: A in the first, B in the second
    // and C in the third. Having segments is therefore not enough for the mapper to count as
    // non-empty.
    TSeg& s1 = m.x_PushSeg(5, 2);
    s1.AddRow(0, *s_Id("A"), 0, false, eNa_strand_unknown);
    s1.AddRow(1, *s_Id("B"), -1, false, eNa_strand_unknown);
    TSeg& s2 = m.x_PushSeg(5, 2);
    s2.AddRow(0, *s_Id("A"), -1, false, eNa_strand_unknown);
    s2.AddRow(1, *s_Id("B"), 7, true, eNa_strand_minus);
    m.x_PushSeg(5, 3).AddRow(0, *s_Id("C"), 1, false, eNa_strand_unknown);
    // no segment aligns two rows
    EXPECT_TRUE(m.x_IsEmpty());
    EXPECT_EQ(m.GetRowId(1), s_H("B"));
    // Row 2 has no id to return, even though the last segment was made with room for three rows.
    EXPECT_THROW(m.GetRowId(2), CAnnotMapperException);
    std::vector<ENa_strand> strands;
    m.x_FillKnownStrands(strands);
    // A sets no strand anywhere and comes out as plus. B sets one only in the second segment, and
    // that minus stands for the whole row.
    EXPECT_EQ(strands, (std::vector<ENa_strand>{eNa_strand_plus, eNa_strand_minus}));
    EXPECT_FALSE(m.x_HaveMixedStrand());

    // The score passed as extra text belongs to the alignment, and the one inside the denseg
    // belongs to its segments. They are read into separate lists.
    CTestAlignMapper scored(*s_Align(std::string("denseg { dim 2, numseg 1, ids ") + kTwoRows +
                                         ", starts { 0, 0 }, lens { 5 }, scores { { value int 1 "
                                         "} } }",
                                     "score { { value int 2 } }, "),
                            loc);
    EXPECT_EQ(scored.m_AlignScores.size(), 1u);
    EXPECT_EQ(scored.m_SegsScores.size(), 1u);
    // Adds a score group by hand and ties the segment to it, since a denseg source does not fill
    // one.
    scored.m_GroupScores.resize(1);
    scored.m_Segs.front().m_ScoresGroupIdx = 0;
    scored.x_InvalidateScores(&scored.m_Segs.front());
    EXPECT_TRUE(scored.m_ScoresInvalidated);
    EXPECT_TRUE(scored.m_AlignScores.empty());
    EXPECT_TRUE(scored.m_SegsScores.empty());
    // The segment lets go of its group, but the list of groups keeps its size. Indexes held by
    // other segments would still point to the right entries.
    EXPECT_EQ(scored.m_Segs.front().m_ScoresGroupIdx, -1);
    EXPECT_EQ(scored.m_GroupScores.size(), 1u);
}


/////////////////////////////////////////////////////////////////////////////
// Conversion

TEST(AlignMapperConvert, TrimmedSegmentIsCutInThree)
{
    // P 1000..1099 plus against Q 5000..5099 minus; P 1020..1079 -> R 300
    CTestMapper loc;
    loc.Add("P", 1020, 60, eNa_strand_plus, "R", 300, eNa_strand_plus);
    CRef<CSeq_align> align = s_Align(std::string("denseg { dim 2, numseg 1, ids ") + kTwoRows +
                                         ", starts { 1000, 5000 }, lens { 100 }, strands { plus, "
                                         "minus }, scores { { value int 9 } } }");
    CTestAlignMapper m(*align, loc);
    // Converts row 0 only. The cut of P into 20, 60 and 20 is carried over to Q, which is on minus
    // and so gives its high end first: 5080, then 5020, then 5000. The pieces of P outside the
    // mapped range become gaps but already bear the new id R.
    m.Convert(0);
    EXPECT_EQ(s_Segs(m.m_Segs), (TTexts{"20 R:-+ Q:5080-", "60 R:300+ Q:5020-",
                                        "20 R:-+ Q:5000-"}));
    EXPECT_TRUE(m.m_ScoresInvalidated);

    // Runs reading, conversion and building in one call. The gaps are written as -1, and the
    // source's score of 9 is missing from the result because trimming made it invalid.
    CRef<CSeq_align> dst = loc.x_MapSeq_align(*align, 0);
    EXPECT_EQ(s_SegsAsn(*dst),
              "denseg { dim 2, numseg 3, ids { local str \"R\", local str \"Q\" }, starts { -1, "
              "5080, 300, 5020, -1, 5000 }, lens { 20, 60, 20 }, strands { plus, minus, plus, "
              "minus, plus, minus } }");

    // a whole cover keeps the segment's length and scores
    CTestMapper cover;
    // P 900 to 1199 goes to R 0 to 299 in reverse. P 1000 to 1099 lies at offsets 100 to 199, and
    // counted back from 299 that is again R 100 to 199, now on minus.
    cover.Add("P", 900, 300, eNa_strand_plus, "R", 0, eNa_strand_minus);
    CTestAlignMapper covered(*align, cover);
    covered.Convert();
    EXPECT_EQ(s_Segs(covered.m_Segs), (TTexts{"100 R:100- Q:5000-"}));
    EXPECT_EQ(covered.m_SegsScores.size(), 1u);
    EXPECT_FALSE(covered.m_ScoresInvalidated);

    CTestMapper strict;
    strict.Add("P", 1020, 60, eNa_strand_plus, "R", 300, eNa_strand_plus);
    strict.SetMiscFlags(TMapper::fThrowOnPartial);
    // Built outside the try block, since reading this source is fine. The refusal has to come from
    // Convert, once it finds that only 60 of the 100 bases are covered.
    CTestAlignMapper refused(*align, strict);
    try {
        refused.Convert();
        ADD_FAILURE() << "trimmed";
    } catch (const CAnnotMapperException& e) {
        EXPECT_EQ(e.GetErrCode(), CAnnotMapperException::eCanNotMap);
        EXPECT_EQ(e.GetMsg(), "Alignment segment can not be mapped without trimming.");
    }
}

TEST(AlignMapperConvert, OverlappingReversedAndMissedRanges)
{
    CRef<CSeq_align> align = s_Align(std::string("denseg { dim 2, numseg 1, ids ") + kTwoRows +
                                     ", starts { 0, 500 }, lens { 100 } }");
    // sorted by start; the second applies to what the first left
    CTestMapper overlap;
    // Added in the wrong order on purpose. The range at 0 is applied first and takes P 0 to 49.
    // The range at 40 then gets only 50 to 99 and sends it to R 1050, although it also covers 40
    // to 49.
    overlap.Add("P", 40, 110, 0, "R", 1040, 0);
    overlap.Add("P", 0, 50, 0, "R", 0, 0);
    CTestAlignMapper m(*align, overlap);
    m.Convert(0);
    EXPECT_EQ(s_Segs(m.m_Segs), (TTexts{"50 R:0 Q:500", "50 R:1050 Q:550"}));
    EXPECT_TRUE(m.m_ScoresInvalidated);

    // a reverse row: pieces in decreasing order of its positions
    CRef<CSeq_align> minus = s_Align(std::string("denseg { dim 2, numseg 1, ids ") + kTwoRows +
                                     ", starts { 0, 500 }, lens { 100 }, strands { minus, "
                                     "plus } }");
    CTestMapper two;
    two.Add("P", 0, 50, eNa_strand_plus, "R", 0, eNa_strand_plus);
    two.Add("P", 50, 50, eNa_strand_plus, "R", 100, eNa_strand_plus);
    // P is on minus, so the segment begins at P 99. The upper half goes with Q 500 and maps to R
    // 100, and the lower half goes with Q 550 and maps to R 0.
    CTestAlignMapper rev(*minus, two);
    rev.Convert(0);
    EXPECT_EQ(s_Segs(rev.m_Segs), (TTexts{"50 R:100- Q:500+", "50 R:0- Q:550+"}));

    // wholly between ranges: the row becomes a gap, the segment stays
    CTestMapper apart;
    apart.Add("P", 200, 10, 0, "R", 0, 0);
    CTestAlignMapper miss(*align, apart);
    miss.Convert();
    EXPECT_EQ(s_Segs(miss.m_Segs), (TTexts{"100 R:- Q:500"}));
    // After the miss only Q has a position, so no pair of rows is aligned. Building the result
    // throws and does not return an empty alignment.
    EXPECT_THROW(miss.GetDstAlign(), CAnnotMapperException);

    // a row beyond the segments
    CTestAlignMapper beyond(*align, apart);
    // Row 5 does not exist in a two-row segment. The segment is left as it was, with P not
    // renamed, and the shape flag records that the dimensions do not agree.
    beyond.Convert(5);
    EXPECT_EQ(beyond.m_AlignFlags, CTestAlignMapper::eAlignShape_MixedDims);
    EXPECT_EQ(s_Segs(beyond.m_Segs), (TTexts{"100 P:0 Q:500"}));
}

TEST(AlignMapperConvert, RowOnTwoIdsBecomesADiscOfPartialDenseSegs)
{
    CTestMapper loc;
    // The halves of P go to different sequences. A denseg names one id per row, so the result has
    // to be split into one denseg for each of R and S, held together by a disc.
    loc.Add("P", 0, 50, 0, "R", 0, 0);
    loc.Add("P", 50, 50, 0, "S", 0, 0);
    CRef<CSeq_align> align = s_Align(std::string("denseg { dim 2, numseg 1, ids ") + kTwoRows +
                                     ", starts { 0, 500 }, lens { 100 } }");
    CTestAlignMapper m(*align, loc);
    m.Convert();
    EXPECT_EQ(m.m_AlignFlags, CTestAlignMapper::eAlignShape_MixedIds);
    CRef<CSeq_align> dst = m.GetDstAlign();
    // Asking twice returns the same object, so the mapped alignment is built once and kept by the
    // mapper.
    EXPECT_EQ(dst.GetPointer(), m.GetDstAlign().GetPointer());
    EXPECT_EQ(s_SegsAsn(*dst),
              "disc { { type partial, segs denseg { dim 2, numseg 1, ids { local str \"R\", "
              "local str \"Q\" }, starts { 0, 500 }, lens { 50 } } }, { type partial, segs denseg "
              "{ dim 2, numseg 1, ids { local str \"S\", local str \"Q\" }, starts { 0, 550 }, "
              "lens { 50 } } } }");
}


/////////////////////////////////////////////////////////////////////////////
// Building the mapped alignment

TEST(AlignMapperOutput, KindsFollowTheSource)
{
    CRef<CTestSeqInfo> info(new CTestSeqInfo);
    info->m_Types[s_H("P")] = TInfo::eSeq_Prot;
    info->m_Types[s_H("Q")] = TInfo::eSeq_Prot;
    info->m_Types[s_H("R")] = TInfo::eSeq_Prot;
    CTestMapper loc(CSeq_loc_Mapper_Options(info.GetPointer()));
    // The numbers are internal units: P from 30 for 300 means residues 10 to 109, and R 90 means
    // residue 30. Residue 10 of P therefore becomes residue 30 of R, and residue 20 becomes 40.
    loc.Add("P", 30, 300, 0, "R", 90, 0);

    // In the packed case the absent start of Q is 0 in the source but is written as 4294967295,
    // the invalid position, with its present byte still 00. In the sparse case P 200 is outside
    // the mapped range, so the second segment has no pair left and is dropped.
    const struct {
        const char* segs;
        const char* expected;
    } cases[] = {
        // protein rows: starts and lengths are a third of the internal values
        {"denseg { dim 2, numseg 1, ids { local str \"P\", local str \"Q\" }, starts { 10, 40 "
         "}, lens { 5 } }",
         "denseg { dim 2, numseg 1, ids { local str \"R\", local str \"Q\" }, starts { 30, 40 "
         "}, lens { 5 } }"},
        {"packed { dim 2, numseg 2, ids { local str \"P\", local str \"Q\" }, starts { 10, 40, "
         "20, 0 }, present '01010100'H, lens { 5, 2 } }",
         "packed { dim 2, numseg 2, ids { local str \"R\", local str \"Q\" }, starts { 30, 40, "
         "40, 4294967295 }, present '01010100'H, lens { 5, 2 } }"},
        {"dendiag { { dim 2, ids { local str \"P\", local str \"Q\" }, starts { 10, 40 }, len 5 "
         "} }",
         "dendiag { { dim 2, ids { local str \"R\", local str \"Q\" }, starts { 30, 40 }, len 5 "
         "} }"},
        {"sparse { rows { { first-id local str \"P\", second-id local str \"Q\", numseg 2, "
         "first-starts { 10, 200 }, second-starts { 40, 60 }, lens { 5, 5 } } } }",
         "sparse { rows { { first-id local str \"R\", second-id local str \"Q\", numseg 1, "
         "first-starts { 30 }, second-starts { 40 }, lens { 5 } } } }"},
    };
    for (const auto& c : cases) {
        CRef<CSeq_align> dst = loc.x_MapSeq_align(*s_Align(c.segs), 0);
        EXPECT_EQ(s_SegsAsn(*dst), c.expected);
    }

    // a gap piece cannot be a dense-diag
    try {
        // P 5 to 14 is 15 to 44 in internal units, but the mapping starts at 30. The first half
        // becomes a gap piece, and a dense-diag has no way to write a gap.
        loc.x_MapSeq_align(*s_Align("dendiag { { dim 2, ids { local str \"P\", local str \"Q\" "
                                    "}, starts { 5, 40 }, len 10 } }"),
                           0);
        ADD_FAILURE() << "gaps in a dense-diag";
    } catch (const CAnnotMapperException& e) {
        EXPECT_EQ(e.GetMsg(),
                  "Mapped alignment contains gaps and can not be converted to dense-diag.");
    }
}

TEST(AlignMapperOutput, EmptyRowsAndDiscMembers)
{
    CTestMapper loc;
    loc.Add("P", 0, 10, 0, "R", 100, 0);
    // row Q is a gap wherever P maps
    try {
        // Starts are listed by segment, so Q has -1 in both of them. Its row has no position in
        // the mapped alignment, and the denseg is refused.
        loc.x_MapSeq_align(*s_Align("denseg { dim 3, numseg 2, ids { local str \"P\", local str "
                                    "\"Q\", local str \"T\" }, starts { 0, -1, 0, 50, -1, 50 }, "
                                    "lens { 10, 10 } }"),
                           0);
        ADD_FAILURE() << "empty row written";
    } catch (const CAnnotMapperException& e) {
        EXPECT_EQ(e.GetMsg(), "Mapped denseg contains empty row.");
    }
    // a disc member that maps to nothing is left out
    CRef<CSeq_align> disc = s_Align(
        "disc { { type partial, segs denseg { dim 2, numseg 1, ids { local str \"P\", local str "
        "\"Q\" }, starts { 0, 20 }, lens { 10 } } }, { type partial, segs denseg { dim 2, "
        "numseg 1, ids { local str \"P\", local str \"Q\" }, starts { 70, 20 }, lens { 10 } } } }");
    // The first member's P 0 to 9 maps to R 100. The second starts at 70, beyond the mapped range
    // of 10 bases. The disc still comes out, with one member, and no exception is thrown.
    CRef<CSeq_align> dst = loc.x_MapSeq_align(*disc, 0);
    EXPECT_EQ(s_SegsAsn(*dst),
              "disc { { type partial, segs denseg { dim 2, numseg 1, ids { local str \"R\", "
              "local str \"Q\" }, starts { 100, 20 }, lens { 10 } } } }");
}

// Std-seg locations name whole residues, so a segment that starts inside a codon has to be moved
// to a codon boundary. With the nucleotide at 10 its start goes back one base to 9. At 0 there is
// nothing to go back to, so it goes forward two bases to 2 and the protein begins at residue 2.
// The alt fuzz keeps an unshifted end: 10 + 6 - 1 = 15 or 0 + 6 - 1 = 5.
TEST(AlignMapperOutput, StdSegCodonFrames)
{
    // protein start 4 (residue 1, second base), length 6
    const struct {
        TSeqPos     nuc_start;
        const char* expected;
    } cases[] = {
        {10, "std { { dim 2, ids { local str \"P\", local str \"N\" }, loc { int { from 1, to 2, "
             "id local str \"P\" }, int { from 9, to 17, id local str \"N\", fuzz-from alt { 10 "
             "}, fuzz-to alt { 15 } } } } }"},
        {0, "std { { dim 2, ids { local str \"P\", local str \"N\" }, loc { int { from 2, to 2, "
            "id local str \"P\" }, int { from 2, to 7, id local str \"N\", fuzz-to alt { 5 } } } "
            "} }"},
    };
    for (const auto& c : cases) {
        CTestMapper loc;
        loc.SetSeqTypeById(s_H("P"), TInfo::eSeq_Prot);
        loc.SetSeqTypeById(s_H("N"), TInfo::eSeq_Nuc);
        CTestAlignMapper m(loc);
        // The output takes its kind from the source alignment. An empty std alignment stands in
        // for one, so that hand-made segments are written as std-segs.
        m.m_OrigAlign = s_Align("std { }");
        TSeg& seg = m.x_PushSeg(6, 2);
        seg.AddRow(0, *s_Id("P"), 4, false, eNa_strand_unknown);
        seg.AddRow(1, *s_Id("N"), int(c.nuc_start), false, eNa_strand_unknown);
        // Set by hand because no alignment was read that would have given the dimension.
        m.m_Dim = 2;
        EXPECT_EQ(s_SegsAsn(*m.GetDstAlign()), c.expected) << c.nuc_start;
    }
}


/////////////////////////////////////////////////////////////////////////////
// Spliced output

TEST(AlignMapperSpliced, ExonsAcrossGroupsAndGenomicGaps)
{
    const std::string spliced =
        "spliced { product-id local str \"T\", genomic-id local str \"G\", genomic-strand plus, "
        "product-type transcript, exons { { product-start nucpos 0, product-end nucpos 99, "
        "genomic-start 100, genomic-end 199, acceptor-before-exon { bases \"AG\" }, "
        "donor-after-exon { bases \"GT\" } } }, poly-a 120 }";
    // two groups: the exon is cut in two; each keeps the site of its uncut side
    CTestMapper groups;
    // Both ranges lead to H, but their group numbers differ. The jump from 1049 to 2000 is
    // therefore taken as a break between exons and not as an insertion. Each half is 50 bases
    // long, so the product is cut between 49 and 50.
    groups.Add("G", 100, 50, eNa_strand_plus, "H", 1000, eNa_strand_plus).SetGroup(1);
    groups.Add("G", 150, 50, eNa_strand_plus, "H", 2000, eNa_strand_plus).SetGroup(2);
    CRef<CSeq_align> dst = groups.x_MapSeq_align(*s_Align(spliced), 0);
    EXPECT_EQ(s_SegsAsn(*dst),
              "spliced { product-id local str \"T\", genomic-id local str \"H\", genomic-strand "
              "plus, product-type transcript, exons { { product-start nucpos 0, product-end "
              "nucpos 49, genomic-start 1000, genomic-end 1049, parts { match 50 }, "
              "acceptor-before-exon { bases \"AG\" } }, { product-start nucpos 50, product-end "
              "nucpos 99, genomic-start 2000, genomic-end 2049, parts { match 50 }, "
              "acceptor-before-exon { bases \"AG\" }, donor-after-exon { bases \"GT\" } } }, "
              "poly-a 120 }");

    // one group with 7 bases between the pieces: a genomic insertion
    CTestMapper gap;
    // The first piece ends at H 1049 and the second starts at 1057, which leaves 1050 to 1056
    // between them. The exon stays whole: its product is still 0 to 99, while its genomic side
    // grows to 1000 to 1106, which is 50 + 7 + 50.
    gap.Add("G", 100, 50, eNa_strand_plus, "H", 1000, eNa_strand_plus);
    gap.Add("G", 150, 50, eNa_strand_plus, "H", 1057, eNa_strand_plus);
    dst = gap.x_MapSeq_align(*s_Align(spliced), 0);
    EXPECT_EQ(s_SegsAsn(*dst),
              "spliced { product-id local str \"T\", genomic-id local str \"H\", genomic-strand "
              "plus, product-type transcript, exons { { product-start nucpos 0, product-end "
              "nucpos 99, genomic-start 1000, genomic-end 1106, parts { match 50, genomic-ins 7, "
              "match 50 }, acceptor-before-exon { bases \"AG\" }, donor-after-exon { bases "
              "\"GT\" } } }, poly-a 120 }");

    // a partly mapped exon: the product-ins the mapping made at the start is dropped
    CTestMapper part;
    // Genomic 100 to 129 is not covered, so the first 30 product bases have no partner. The exon
    // now starts at product 30 and genomic 0 and has one match of 70.
    part.Add("G", 130, 70, eNa_strand_plus, "H", 0, eNa_strand_plus);
    dst = part.x_MapSeq_align(*s_Align(spliced), 0);
    EXPECT_EQ(s_SegsAsn(*dst),
              "spliced { product-id local str \"T\", genomic-id local str \"H\", genomic-strand "
              "plus, product-type transcript, exons { { product-start nucpos 30, product-end "
              "nucpos 99, genomic-start 0, genomic-end 69, parts { match 70 }, "
              "acceptor-before-exon { bases \"AG\" }, donor-after-exon { bases \"GT\" } } }, "
              "poly-a 120 }");
}

TEST(AlignMapperSpliced, MixedTypesAsSpliced)
{
    // protein in row 1: the rows are swapped, the nucleotide is genomic
    CTestMapper loc;
    loc.SetSeqTypeById(s_H("P"), TInfo::eSeq_Prot);
    loc.SetSeqTypeById(s_H("N"), TInfo::eSeq_Nuc);
    // N 30 to 59 is 30 bases and P 0 to 9 is 10 residues, so the lengths agree in internal units.
    // N 30 maps to M 5030, and the residues are written with frames 1 and 3 at their ends because
    // the exon covers whole codons.
    loc.Add("N", 0, 1000, 0, "M", 5000, 0);
    loc.SetMiscFlags(TMapper::fMixedAsSpliced | TMapper::fTrimSpliced);
    CRef<CSeq_align> std_seg = s_Align(
        "std { { dim 2, loc { int { from 30, to 59, id local str \"N\" }, int { from 0, to 9, "
        "id local str \"P\" } } } }");
    CRef<CSeq_align> dst = loc.x_MapSeq_align(*std_seg, 0);
    EXPECT_EQ(s_SegsAsn(*dst),
              "spliced { product-id local str \"P\", genomic-id local str \"M\", product-type "
              "protein, exons { { product-start protpos { amin 0, frame 1 }, product-end protpos "
              "{ amin 9, frame 3 }, genomic-start 5030, genomic-end 5059, parts { match 30 } } } }");

    // Setting the flags replaces the earlier ones. With the same source and the same ranges,
    // leaving out the mixed-as-spliced flag is enough to get a std-seg back.
    loc.SetMiscFlags(TMapper::fTrimSpliced);
    EXPECT_TRUE(loc.x_MapSeq_align(*std_seg, 0)->GetSegs().IsStd());
}

TEST(AlignMapperOutput, PackedSegWithAnEmptyRowIsRefused)
{
    // row Q is absent wherever it appears: a packed-seg would name fewer
    // ids than its rows
    CTestMapper loc;
    loc.Add("P", 0, 100, 0, "R", 0, 0);
    try {
        // Six present bytes go with six starts, and the second of each three is 00, so Q is absent
        // from both segments. Its starts of 0 are fillers and not positions. P maps to R over its
        // full length, so trimming is not what causes the refusal.
        loc.x_MapSeq_align(*s_Align(std::string("packed { dim 3, numseg 2, ids { local str "
                                                "\"P\", local str \"Q\", local str \"T\" }, "
                                                "starts { 0, 0, 5, 10, 0, 15 }, present "
                                                "'010001010001'H, lens { 5, 5 } }")),
                           0);
        ADD_FAILURE() << "fewer ids than rows";
    } catch (const CAnnotMapperException& e) {
        EXPECT_EQ(e.GetErrCode(), CAnnotMapperException::eBadAlignment);
    }
}

TEST(AlignMapperOutput, MappedAlignmentsRoundTripInEveryFormat)
{
    CRef<CTestSeqInfo> info(new CTestSeqInfo);
    info->m_Types[s_H("P")] = TInfo::eSeq_Prot;
    info->m_Types[s_H("N")] = TInfo::eSeq_Nuc;
    CTestMapper loc(CSeq_loc_Mapper_Options(info.GetPointer()));
    // The target is on minus, so positions are counted back from 5999: N 10 to 14 becomes M 5985
    // to 5989. Strands are thus set in the results and have to survive each format as well.
    loc.Add("N", 0, 1000, eNa_strand_plus, "M", 5000, eNa_strand_minus);
    // One source for each of four kinds of segments. In the spliced one the parts add up on both
    // sides: 8 + 2 + 10 = 20 genomic bases for 40 to 59, and 8 + 10 = 18 product bases for 0 to
    // 17.
    const char* const sources[] = {
        "denseg { dim 2, numseg 2, ids { local str \"N\", local str \"Q\" }, starts { 10, 0, "
        "-1, 5 }, lens { 5, 3 }, strands { plus, plus, plus, plus } }",
        "std { { dim 2, loc { int { from 30, to 59, id local str \"N\" }, int { from 0, to 9, "
        "id local str \"P\" } } } }",
        "spliced { product-id local str \"T\", genomic-id local str \"N\", product-type "
        "transcript, exons { { product-start nucpos 0, product-end nucpos 17, genomic-start 40, "
        "genomic-end 59, genomic-strand plus, parts { match 8, genomic-ins 2, match 10 } } } }",
        "sparse { rows { { first-id local str \"N\", second-id local str \"Q\", numseg 1, "
        "first-starts { 3 }, second-starts { 9 }, lens { 4 } } } }",
    };
    const ESerialDataFormat formats[] = {eSerial_AsnText, eSerial_AsnBinary, eSerial_Xml,
                                         eSerial_Json};
    for (const char* src : sources) {
        // Mapped once per source, and the same result is then written in each format, so a
        // difference comes from writing or reading and not from the mapping.
        CRef<CSeq_align> dst = loc.x_MapSeq_align(*s_Align(src), 0);
        for (ESerialDataFormat f : formats) {
            // A new object for every format, so nothing read earlier can be left in it when the
            // two are compared.
            CSeq_align back;
            objects_test::Read(objects_test::Write(*dst, f), back, f);
            EXPECT_TRUE(back.Equals(*dst)) << src << " format " << int(f);
        }
    }
}

TEST(AlignMapperSpliced, ExonMappingNowhereMakesThePreviousPartial)
{
    // the second exon's genome maps nowhere: no exon for it, and the first
    // loses its donor site; a partial result keeps no modifiers
    CTestMapper loc;
    // Covers G 100 to 149, which is exactly the first exon. That exon maps in full to H 1000 to
    // 1049, while the second, at G 300 to 349, is out of reach.
    loc.Add("G", 100, 50, eNa_strand_plus, "H", 1000, eNa_strand_plus);
    CRef<CSeq_align> src = s_Align(
        "spliced { product-id local str \"T\", genomic-id local str \"G\", genomic-strand plus, "
        "product-type transcript, exons { { product-start nucpos 0, product-end nucpos 49, "
        "genomic-start 100, genomic-end 149, acceptor-before-exon { bases \"AG\" }, "
        "donor-after-exon { bases \"GT\" } }, { product-start nucpos 50, product-end nucpos "
        "99, genomic-start 300, genomic-end 349 } }, modifiers { start-codon-found TRUE } }");
    // The first exon is complete in its own coordinates, yet it is marked partial because its
    // neighbour is gone. The match part of 50 is written although the source exon had no parts.
    CRef<CSeq_align> dst = loc.x_MapSeq_align(*src, 0);
    EXPECT_EQ(s_SegsAsn(*dst),
              "spliced { product-id local str \"T\", genomic-id local str \"H\", genomic-strand "
              "plus, product-type transcript, exons { { product-start nucpos 0, product-end "
              "nucpos 49, genomic-start 1000, genomic-end 1049, parts { match 50 }, "
              "acceptor-before-exon { bases \"AG\" }, partial TRUE } } }");
}
