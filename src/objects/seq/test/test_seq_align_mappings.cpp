// Location mappers built from alignments of every kind: which rows map,
// where each aligned run lands (worked out by hand, in internal units:
// protein positions count 3), groups, size checks and refused rows.

#include "seq_loc_mapper_test_util.hpp"
#include "../../general/test/objects_test_util.hpp"

#include <objects/seqalign/Seq_align.hpp>
#include <objects/seqalign/Spliced_exon_chunk.hpp>
#include <objects/seqalign/Spliced_seg.hpp>

namespace {

// Each test writes an alignment as ASN.1 text, has a CTestMapper take it in, and compares the
// ranges and group numbers the mapper then holds with expected values. s_Align supplies the outer
// Seq-align, so a test gives only its segs choice, and s_Ids spells out an id list for it.
// Expected text such as "0..9->B:100" reads as the source range, then the destination id and the
// lowest destination position, with "rev" added when the strands are opposed. Where diagnostics
// are checked, the capture is created before the mapper takes the alignment, because the messages
// are posted during that step.
CRef<CSeq_align> s_Align(const std::string& segs)
{
    CRef<CSeq_align> align(new CSeq_align);
    objects_test::Read("Seq-align ::= { type partial, segs " + segs + " }", *align);
    return align;
}

// Gives the whole ids field with its closing brace but no comma after it, so callers start the
// next field with ", ". For {"A", "B"} the result is ids { local str "A", local str "B" }.
std::string s_Ids(std::initializer_list<const char*> ids)
{
    std::string text;
    for (const char* id : ids) {
        text += std::string(text.empty() ? "" : ", ") + "local str \"" + id + "\"";
    }
    return "ids { " + text + " }";
}

// Lists of this type stand in an extra pair of parentheses inside EXPECT_EQ, since the
// preprocessor would otherwise split the macro's arguments at the commas between the braces.
typedef std::vector<std::string> TTexts;

// Rows A and B; A has a gap in segment 1 and B one in segment 2, so that
// the rows span 25 each: A 0..24, B 100..124.
const char* const kTwoGaps =
    "denseg { dim 2, numseg 4, ids { local str \"A\", local str \"B\" }, "
    "starts { 0, 100, -1, 110, 10, -1, 15, 115 }, lens { 10, 5, 5, 10 } }";

// A 0..19 against B 100..124: the spans differ.
const char* const kUnequal =
    "denseg { dim 2, numseg 3, ids { local str \"A\", local str \"B\" }, "
    "starts { 0, 100, -1, 110, 10, 115 }, lens { 10, 5, 10 } }";

} // namespace

TEST(AlignMappings, DenseSegBySegmentsAndWholeRows)
{
    CRef<CSeq_align> two_gaps = s_Align(kTwoGaps);
    CTestMapper segs(*two_gaps, *s_Id("B"));
    // Only segments where both rows have a start can map. Segment 0 pairs A 0 with B 100 for 10
    // positions and segment 3 pairs A 15 with B 115 for 10; segments 1 and 2 each have -1 in one
    // row and drop out, so A 10..14 maps nowhere.
    EXPECT_EQ(segs.Ranges("A"), (TTexts{"0..9->B:100", "15..24->B:115"}));
    // Both runs share group 0, unlike the pieces of dense-diags and spliced exons below, whose
    // groups count from 1.
    EXPECT_EQ(segs.Groups("A"), (std::vector<int>{0, 0}));

    CSeq_loc_Mapper_Options whole(0, CSeq_loc_Mapper_Options::fDensegWholeRows);
    CTestMapper rows(*two_gaps, *s_Id("B"), whole);
    // The gaps are ignored and each row is taken from its lowest to its highest position. Both
    // spans are 25 long, so a single range covers A 10..14 as well.
    EXPECT_EQ(rows.Ranges("A"), (TTexts{"0..24->B:100"}));

    // the common part is added before the spans' difference is refused
    vorn_test::CDiagCapture capture(eDiag_Info);
    // The mapper is built empty and given the alignment in a second step, so that it outlives the
    // exception and its mappings can still be read afterwards. A constructor that threw would
    // leave no object to look at.
    CTestMapper unequal(whole);
    try {
        // The destination row comes first here, B being row 1, and size_t(-1) stands for no
        // particular source row.
        unequal.x_InitializeAlign(*s_Align(kUnequal), 1, size_t(-1));
        ADD_FAILURE() << "no exception";
    } catch (const CAnnotMapperException& e) {
        EXPECT_EQ(e.GetErrCode(), CAnnotMapperException::eBadAlignment);
        EXPECT_EQ(e.GetMsg(), "Different lengths of source and destination rows in dense-seg.");
    }
    // A spans 20 positions and B 25, so the common part is min(20, 25) = 20, which gives 0..19.
    EXPECT_EQ(unequal.Ranges("A"), (TTexts{"0..19->B:100"}));
    capture.ExpectOne(eDiag_Error, 1305, 23, "Genomic vs product length mismatch in dense-seg");
}

TEST(AlignMappings, RowsChosenByIdsAndNumbers)
{
    // the target in two rows: the first one is the destination, the other
    // maps onto it
    CRef<CSeq_align> twice = s_Align(
        "denseg { dim 3, numseg 1, " + s_Ids({"A", "B", "B"}) +
        ", starts { 0, 50, 200 }, lens { 10 } }");
    CTestMapper by_id(*twice, *s_Id("B"));
    EXPECT_EQ(by_id.Ranges("A"), (TTexts{"0..9->B:50"}));
    // The second B row is treated like any other source row, so positions of the target sequence
    // itself get a mapping: 200..209 lands on 50..59.
    EXPECT_EQ(by_id.Ranges("B"), (TTexts{"200..209->B:50"}));

    // a source id: only its row maps
    CTestMapper from_a(*s_Id("A"), *s_Id("B"), *s_Align(
        "denseg { dim 3, numseg 1, " + s_Ids({"A", "C", "B"}) +
        ", starts { 0, 20, 40 }, lens { 5 } }"));
    EXPECT_EQ(from_a.Ranges("A"), (TTexts{"0..4->B:40"}));
    EXPECT_TRUE(from_a.Ranges("C").empty());

    // by numbers: row 2 onto row 0
    CTestMapper by_row(size_t(2), size_t(0), *s_Align(
        "denseg { dim 3, numseg 1, " + s_Ids({"A", "C", "B"}) +
        ", starts { 0, 20, 40 }, lens { 5 } }"));
    EXPECT_EQ(by_row.Ranges("B"), (TTexts{"40..44->A:0"}));
    EXPECT_TRUE(by_row.Ranges("C").empty());

    const struct {
        const char* segs;
        const char* to;
        // Null picks the constructor that takes only a target id. Otherwise both ids are given and
        // the source id is the one that must be found missing.
        const char* from;
        const char* message;
    } refused[] = {
        {"denseg { dim 2, numseg 1, ids { local str \"A\", local str \"C\" }, "
         "starts { 0, 1 }, lens { 1 } }", "B", 0, "Target ID not found in the alignment"},
        {"denseg { dim 2, numseg 1, ids { local str \"A\", local str \"B\" }, "
         "starts { 0, 1 }, lens { 1 } }", "B", "D", "Source ID not found in the alignment"},
        {"dendiag { { dim 2, ids { }, starts { }, len 3 } }", "B", 0,
         "Target ID not found in the alignment"},
        {"std { { dim 2, loc { int { from 0, to 4, id local str \"A\" }, "
         "int { from 0, to 4, id local str \"C\" } } } }", "B", 0,
         "Target ID not found in the alignment"},
    };
    for (const auto& c : refused) {
        try {
            if (c.from) {
                CTestMapper m(*s_Id(c.from), *s_Id(c.to), *s_Align(c.segs));
            } else {
                CTestMapper m(*s_Align(c.segs), *s_Id(c.to));
            }
            ADD_FAILURE() << c.segs;
        } catch (const CAnnotMapperException& e) {
            EXPECT_EQ(e.GetErrCode(), CAnnotMapperException::eBadAlignment);
            EXPECT_EQ(e.GetMsg(), c.message);
        }
    }
    // No segs choice is set at all, so neither an id nor a row number can be resolved, and both
    // ways of choosing the destination must throw.
    CRef<CSeq_align> unset(new CSeq_align);
    EXPECT_THROW(CTestMapper(*unset, *s_Id("B")), CAnnotMapperException);
    EXPECT_THROW(CTestMapper(*unset, size_t(0)), CAnnotMapperException);
}

TEST(AlignMappings, RowsBeyondTheAlignmentAreRefused)
{
    // rows are checked against what the arrays back, and zero segments
    // map nothing (no division by them)
    const struct {
        const char* segs;
        // Row numbers count from 0, so 2 is the first one past a two-row alignment. In the sparse
        // case row 1 is already refused, although the single entry in rows names two ids: the
        // number does not choose between first-id and second-id.
        size_t      to_row;
        size_t      from_row;
        bool        refused;
    } cases[] = {
        {kTwoGaps, 2, size_t(-1), true},
        {kTwoGaps, 0, 5, true},
        {"dendiag { { dim 2, " "ids { local str \"A\", local str \"B\" }, starts { 0, 1 }, "
         "len 3 } }", 3, size_t(-1), true},
        {"packed { dim 2, numseg 1, ids { local str \"A\", local str \"B\" }, "
         "starts { 0, 1 }, present '0101'H, lens { 3 } }", 2, size_t(-1), true},
        {"std { { dim 2, loc { empty local str \"A\", empty local str \"B\" } } }", 2,
         size_t(-1), true},
        {"sparse { rows { { first-id local str \"A\", second-id local str \"B\", "
         "numseg 1, first-starts { 0 }, second-starts { 5 }, lens { 4 } } } }", 1,
         size_t(-1), true},
        {"denseg { dim 2, numseg 0, ids { local str \"A\", local str \"B\" }, "
         "starts { 0, 1 }, lens { } }", 1, size_t(-1), false},
        {"denseg { dim 2, numseg 3, ids { local str \"A\", local str \"B\" }, "
         "starts { 0, 1 }, lens { } }", 0, size_t(-1), false},
    };
    for (const auto& c : cases) {
        // No expectation reads this capture; a case is judged by the exception or by the empty
        // mappings alone.
        vorn_test::CDiagCapture capture(eDiag_Critical);
        CTestMapper m;
        if (c.refused) {
            EXPECT_THROW(m.x_InitializeAlign(*s_Align(c.segs), c.to_row, c.from_row),
                         CAnnotMapperException) << c.segs;
        } else {
            m.x_InitializeAlign(*s_Align(c.segs), c.to_row, c.from_row);
            // The last case claims numseg 3 but has no lens, so no segment is backed by data and
            // the result is the same as for numseg 0.
            EXPECT_TRUE(m.GetMappingRanges().GetIdMap().empty()) << c.segs;
        }
    }
}

TEST(AlignMappings, WidthsOfProteinAndNucleotideRows)
{
    // The alignment text does not say which row is protein, so the mapper has to learn the widths
    // from this object. The CRef keeps it alive while the options carry only the raw pointer.
    CRef<CTestSeqInfo> info(new CTestSeqInfo);
    info->m_Types[s_H("P")] = TInfo::eSeq_Prot;
    info->m_Types[s_H("N")] = TInfo::eSeq_Nuc;
    // protein row the destination: length unit 3, protein starts tripled
    CTestMapper m(*s_Align("denseg { dim 2, numseg 2, " + s_Ids({"P", "N"}) +
                           ", starts { 5, 30, 10, 50 }, lens { 4, 2 } }"),
                  *s_Id("P"), CSeq_loc_Mapper_Options(info.GetPointer()));
    // Segment 0 has length 4, which is 4 * 3 = 12 nucleotides, N 30..41, and P starts at 5 * 3 =
    // 15. Segment 1 gives 2 * 3 = 6 nucleotides, N 50..55, and P 10 * 3 = 30.
    EXPECT_EQ(m.Ranges("N"), (TTexts{"30..41->P:15", "50..55->P:30"}));
    // A mapped location is back in residues: internal 15..26 divided by 3 is 5..8.
    EXPECT_EQ(s_Map(m, *s_Int("N", 30, 41)), "P:5..8");

    // a dense-diag and a sparse-align mixing the widths the same way
    CTestMapper d(*s_Align("dendiag { { dim 2, " + s_Ids({"N", "P"}) +
                           ", starts { 9, 2 }, len 3 } }"),
                  *s_Id("N"), CSeq_loc_Mapper_Options(info.GetPointer()));
    // With the protein as source its side is tripled too: start 2 becomes 6 and length 3 becomes
    // 9, hence 6..14. The nucleotide start 9 stays as it is.
    EXPECT_EQ(d.Ranges("P"), (TTexts{"6..14->N:9"}));
    CTestMapper s(*s_Align("sparse { rows { { first-id local str \"N\", second-id local "
                           "str \"P\", numseg 1, first-starts { 9 }, second-starts { 2 }, "
                           "lens { 3 } } } }"),
                  *s_Id("N"), CSeq_loc_Mapper_Options(info.GetPointer()));
    EXPECT_EQ(s.Ranges("P"), (TTexts{"6..14->N:9"}));
}

TEST(AlignMappings, GroupsOfDiagonalsStdSegsAndDiscMembers)
{
    CTestMapper diags(*s_Align(
        "dendiag { { dim 2, " + s_Ids({"A", "B"}) + ", starts { 0, 100 }, len 5 }, "
        "{ dim 2, " + s_Ids({"A", "B"}) + ", starts { 10, 110 }, len 5 }, "
        "{ dim 2, " + s_Ids({"A", "B"}) + ", starts { 20, 120 }, len 5, "
        "strands { plus, minus } } }"), *s_Id("B"));
    // The reversed diagonal still shows its low end, 120, so A 20 pairs with B 124 and A 24 with B
    // 120.
    EXPECT_EQ(diags.Ranges("A"), (TTexts{"0..4->B:100", "10..14->B:110", "20..24->B:120 rev"}));
    EXPECT_EQ(diags.Groups("A"), (std::vector<int>{1, 2, 3}));

    // a std-seg's row found through its location; an empty location maps
    // nothing
    CTestMapper stds(*s_Align(
        "std { { dim 3, loc { int { from 0, to 9, id local str \"A\" }, "
        "empty local str \"C\", int { from 30, to 39, id local str \"B\" } } } }"),
        *s_Id("B"));
    EXPECT_EQ(stds.Ranges("A"), (TTexts{"0..9->B:30"}));
    EXPECT_TRUE(stds.Ranges("C").empty());
    // one group for the std-seg, one more for the mapping of its locations
    EXPECT_EQ(stds.Groups("A"), (std::vector<int>{2}));

    // the source id applies at the top only: disc members map every row
    CTestMapper disc(*s_Id("A"), *s_Id("B"), *s_Align(
        "disc { { type partial, segs denseg { dim 3, numseg 1, " + s_Ids({"A", "B", "C"}) +
        ", starts { 0, 10, 20 }, lens { 4 } } }, { type partial, segs denseg { dim 2, "
        "numseg 1, " + s_Ids({"C", "B"}) + ", starts { 40, 60 }, lens { 2 } } } }"));
    EXPECT_EQ(disc.Ranges("A"), (TTexts{"0..3->B:10"}));
    // C maps although the source id was A. The first member pairs C 20 with B 10 for 4 positions,
    // the second C 40 with B 60 for 2, and each member has its own group.
    EXPECT_EQ(disc.Ranges("C"), (TTexts{"20..23->B:10", "40..41->B:60"}));
    EXPECT_EQ(disc.Groups("C"), (std::vector<int>{1, 2}));
}

TEST(AlignMappings, PackedSegUsesPresentSegmentsOnly)
{
    // present is laid out segment by segment: 01 01 | 01 00 | 01 01
    CTestMapper m(*s_Align("packed { dim 2, numseg 3, " + s_Ids({"A", "B"}) +
                           ", starts { 0, 100, 10, 0, 20, 110 }, "
                           "present '010101000101'H, lens { 5, 5, 5 } }"),
                  *s_Id("B"));
    // B is absent from the middle segment, so its start of 0 there is only a filler and must not
    // produce 10..14->B:0.
    EXPECT_EQ(m.Ranges("A"), (TTexts{"0..4->B:100", "20..24->B:110"}));
}

TEST(AlignMappings, SplicedExonsAndTheirParts)
{
    // The parts add up to both spans: 10 + 2 + 5 = 17 product bases for 0..16, and 10 + 5 = 15
    // genomic bases for 100..114. The insertion uses up product 10..11 only, so the second match
    // starts at product 12.
    const std::string exon =
        "{ product-start nucpos 0, product-end nucpos 16, genomic-start 100, "
        "genomic-end 114, parts { match 10, product-ins 2, match 5 } }";
    const struct {
        const char* strand;
        TTexts      product_ranges;
    } cases[] = {
        {"plus", {"0..9->G:100", "12..16->G:110"}},
        // minus genome: the pieces are taken from the exon's high end
        {"minus", {"0..9->G:105 rev", "12..16->G:100 rev"}},
    };
    for (const auto& c : cases) {
        CTestMapper m(*s_Align(std::string("spliced { product-id local str \"P\", genomic-id "
                                           "local str \"G\", genomic-strand ") + c.strand +
                               ", product-type transcript, exons { " + exon + " } }"),
                      *s_Id("G"));
        // On plus, the matches take genomic 100..109 and then 110..114. On minus, the first match
        // takes the top ten, 105..114, and the second what is left below, 100..104.
        EXPECT_EQ(m.Ranges("P"), c.product_ranges) << c.strand;
        EXPECT_EQ(m.Groups("P"), (std::vector<int>{1, 1}));
    }

    // the product row as destination, by number
    CTestMapper to_product(*s_Align(
        "spliced { product-id local str \"P\", genomic-id local str \"G\", product-type "
        "transcript, exons { { product-start nucpos 0, product-end nucpos 9, genomic-start "
        "50, genomic-end 59 }, { product-start nucpos 10, product-end nucpos 19, "
        "genomic-start 80, genomic-end 89 } } }"), size_t(0));
    // Without parts an exon maps as one piece, and each exon opens a new group. The two matches
    // above share group 1 because they belong to one exon.
    EXPECT_EQ(to_product.Ranges("G"), (TTexts{"50..59->P:0", "80..89->P:10"}));
    EXPECT_EQ(to_product.Groups("G"), (std::vector<int>{1, 2}));

    try {
        // The exon list is empty, so the row number has to be refused before any exon is looked
        // at.
        CTestMapper m(*s_Align("spliced { product-type transcript, exons { } }"), size_t(2));
        ADD_FAILURE() << "row 2 taken";
    } catch (const CAnnotMapperException& e) {
        EXPECT_EQ(e.GetMsg(), "Invalid row number in spliced-seg alignment");
    }

    // ids matching neither row: nothing, quietly
    vorn_test::CDiagCapture capture(eDiag_Info);
    CTestMapper none(*s_Align(std::string("spliced { product-id local str \"P\", genomic-id "
                                          "local str \"G\", product-type transcript, "
                                          "exons { ") + exon + " } }"),
                     *s_Id("X"));
    EXPECT_TRUE(none.GetMappingRanges().GetIdMap().empty());
    EXPECT_TRUE(capture.Posted().empty());
}

TEST(AlignMappings, SplicedProblemsArePosted)
{
    const struct {
        const char* spliced;
        int         subcode;
        const char* text;
        // Expected number of entries in the id map. 0 means the exon was dropped, as without a
        // product id; 1 means the problem was posted but the exon was mapped all the same.
        size_t      mappings;
    } cases[] = {
        {"spliced { genomic-id local str \"G\", product-type transcript, exons { "
         "{ product-start nucpos 0, product-end nucpos 9, genomic-start 0, genomic-end 9 } } }",
         15, "Missing id in spliced-exon", 0},
        {"spliced { product-id local str \"P\", genomic-id local str \"G\", product-type "
         "transcript, exons { { product-start nucpos 0, product-end nucpos 9, genomic-start "
         "0, genomic-end 11 } } }",
         17, "Genomic vs product length mismatch in spliced-exon", 1},
        {"spliced { product-id local str \"P\", genomic-id local str \"G\", product-type "
         "protein, exons { { product-start nucpos 0, product-end protpos { amin 3, frame 3 }, "
         "genomic-start 0, genomic-end 11 } } }",
         24, "Wrong product-start type in spliced-exon, does not match product-type", 1},
    };
    for (const auto& c : cases) {
        vorn_test::CDiagCapture capture(eDiag_Info);
        CTestMapper m(*s_Align(c.spliced), *s_Id("G"));
        // In the protein case, amin 3 with frame 3 is 3 * 3 + 2 = 11, so the product span 0..11
        // equals the genomic one and no length mismatch is posted next to the wrong type.
        capture.ExpectOne(eDiag_Error, 1305, c.subcode, c.text);
        EXPECT_EQ(m.GetMappingRanges().GetIdMap().size(), c.mappings) << c.text;
    }

    // a part of no known kind is length 0; its neighbours flush apart
    CRef<CSeq_align> odd = s_Align(
        "spliced { product-id local str \"P\", genomic-id local str \"G\", product-type "
        "transcript, exons { { product-start nucpos 0, product-end nucpos 9, genomic-start "
        "20, genomic-end 29, parts { match 4, match 6 } } } }");
    // ASN.1 text cannot express a chunk with no choice selected, so an empty one is put between
    // the two matches in the object itself. The reference matters: a copy of the list would leave
    // the alignment unchanged.
    CSpliced_exon::TParts& parts =
        odd->SetSegs().SetSpliced().SetExons().front()->SetParts();
    parts.insert(std::next(parts.begin()), CRef<CSpliced_exon_chunk>(new CSpliced_exon_chunk));
    vorn_test::CDiagCapture capture(eDiag_Info);
    CTestMapper m(*odd, *s_Id("G"));
    capture.ExpectOne(eDiag_Warning, 1305, 22, "Unsupported CSpliced_exon_chunk type: ");
    // The second match starts at product 4 and genomic 20 + 4 = 24, right behind the first, so the
    // unknown part moved neither row.
    EXPECT_EQ(m.Ranges("P"), (TTexts{"0..3->G:20", "4..9->G:24"}));
}

TEST(AlignMappings, SparseDirectionFollowsTheMatchingId)
{
    const std::string row =
        "{ first-id local str \"M\", second-id local str \"S\", numseg 2, "
        "first-starts { 0, 20 }, second-starts { 100, 200 }, lens { 5, 5 }, "
        "second-strands { plus, minus } }";
    CTestMapper to_first(*s_Align("sparse { rows { " + row + " } }"), *s_Id("M"));
    EXPECT_EQ(to_first.Ranges("S"), (TTexts{"100..104->M:0", "200..204->M:20 rev"}));
    // The mapper records the direction it settled on in its own options: the bit is clear when
    // first-id is the destination and set when second-id is.
    EXPECT_FALSE(to_first.m_MapOptions.GetFlags() & CSeq_loc_Mapper_Options::fSparseSecondRow);

    CTestMapper to_second(*s_Align("sparse { rows { " + row + " } }"), *s_Id("S"));
    EXPECT_EQ(to_second.Ranges("M"), (TTexts{"0..4->S:100", "20..24->S:200 rev"}));
    EXPECT_TRUE(to_second.m_MapOptions.GetFlags() & CSeq_loc_Mapper_Options::fSparseSecondRow);

    // neither id: the direction the bit already gives
    CSeq_loc_Mapper_Options second(0, CSeq_loc_Mapper_Options::fSparseSecondRow);
    // X matches neither id, so the bit set by the caller stands and second-id S remains the
    // destination.
    CTestMapper neither(*s_Align("sparse { rows { " + row + " } }"), *s_Id("X"), second);
    EXPECT_EQ(neither.Ranges("M"), (TTexts{"0..4->S:100", "20..24->S:200 rev"}));
}

TEST(AlignMappings, SizeMismatchesArePostedAndTheSmallerCountWins)
{
    const struct {
        const char* segs;
        int         subcode;
        const char* text;
        // Every case keeps just the first pair, A 0..4 on B 100. In the first, for example, numseg
        // is 2 but there is one length, so the segment at 10 and 110 is not mapped.
        TTexts      ranges;
    } cases[] = {
        {"denseg { dim 2, numseg 2, ids { local str \"A\", local str \"B\" }, "
         "starts { 0, 100, 10, 110 }, lens { 5 } }",
         4, "Invalid 'lens' size in denseg", {"0..4->B:100"}},
        {"denseg { dim 3, numseg 1, ids { local str \"A\", local str \"B\" }, "
         "starts { 0, 100, 7 }, lens { 5 } }",
         5, "Invalid 'ids' size in denseg", {"0..4->B:100"}},
        {"dendiag { { dim 2, ids { local str \"A\", local str \"B\" }, starts { 0, 100, 4 }, "
         "len 5 } }",
         2, "Invalid 'starts' size in dendiag", {"0..4->B:100"}},
        {"std { { dim 3, loc { int { from 0, to 4, id local str \"A\" }, "
         "int { from 100, to 104, id local str \"B\" } } } }",
         8, "Invalid 'loc' size in std-seg", {"0..4->B:100"}},
        {"sparse { rows { { first-id local str \"B\", second-id local str \"A\", numseg 2, "
         "first-starts { 100 }, second-starts { 0, 9 }, lens { 5, 5 } } } }",
         18, "Invalid 'first-starts' size in sparse-align", {"0..4->B:100"}},
    };
    for (const auto& c : cases) {
        vorn_test::CDiagCapture capture(eDiag_Info);
        CTestMapper m(*s_Align(c.segs), *s_Id("B"));
        // The post is looked up by its text, so other messages from the same alignment do not
        // matter here.
        const vorn_test::SCaptured* post = vorn_test::FindPost(capture.Posted(), c.text);
        // ASSERT rather than EXPECT, because the pointer is dereferenced next and the test must
        // stop if no such message was posted.
        ASSERT_NE(post, nullptr);
        EXPECT_EQ(post->severity, eDiag_Warning);
        EXPECT_EQ(post->err_code, 1305);
        EXPECT_EQ(post->err_subcode, c.subcode);
        EXPECT_EQ(m.Ranges("A"), c.ranges) << c.text;
    }
}
