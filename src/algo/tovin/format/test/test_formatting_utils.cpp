// The formatting utilities: per-subject coverage scores, the annotation
// around a query's alignments and the letter-indexed score matrix.

#include "../../../../objtools/align_format/test/format_fixtures.hpp"

#include <algo/tovin/format/tovinfmtutil.hpp>
#include <objects/general/User_field.hpp>
#include <objects/general/User_object.hpp>
#include <objects/seq/Annot_descr.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objects/seq/Annotdesc.hpp>
#include <objects/scoremat/PssmWithParameters.hpp>
#include <algo/tovin/api/tovin_results.hpp>

#include <gtest/gtest.h>

#include <climits>
#include <string>

using namespace vorn::tovin;

namespace {

// Checks the formatting helpers on small inputs whose results can be worked out by hand. The
// coverage tests make alignments with Covering, let InsertSubjectScores write into them in place
// and read the outcome back with Score. The annotation tests look at the descriptors and at the
// alignments shared with the source set. The remaining tests feed in a numbered score matrix, a
// gapped alignment and a matrix read from ASN.1 text, and compare cells or whole output strings.
typedef CTovinFormatUtil F;

// Query rows 0..len-1 of `query` against `subject` (local str names).
CRef<CSeq_align> Covering(const std::string& subject, int len, int qstart = 0)
{
    // One ungapped segment: `len` query residues from `qstart` on, against the subject from 0. The
    // coverage of such an alignment is simply `len` over the query length.
    return DensegAlign("local str \"q\", local str \"" + subject + "\"",
                       std::to_string(qstart) + ", 0", std::to_string(len), 1);
}

int Score(const CSeq_align& aln, const char* name)
{
    // Stays -1 when the alignment has no score of that name. A percentage cannot be negative, so
    // the tests read -1 as "not set" and can tell it from a coverage of 0.
    int value = -1;
    aln.GetNamedScore(name, value);
    return value;
}

// The percentages expected below come out against a query length of 1000: 300 covered residues are
// 30 percent.
const TSeqRange kQuery1000(0, 1000);

}  // namespace

TEST(SubjectScores, CoveragePercentRounding)
{
    struct SCase {
        int covered;
        int percent;
    };
    // Rounded to the nearest, but nothing short of the whole query is 100.
    const SCase cases[] = {{984, 98}, {985, 99}, {997, 99}, {1000, 100}, {4, 0}};
    for (const SCase& c : cases) {
        CSeq_align_set set;
        set.Set().push_back(Covering("s", c.covered));
        // The empty handle is enough here because the range supplies the query length.
        F::InsertSubjectScores(set, CBioseq_Handle(), kQuery1000);
        EXPECT_EQ(Score(*set.Get().front(), "seq_percent_coverage"), c.percent) << c.covered;
    }
}

TEST(SubjectScores, RunsOfOneSubjectAndScoresAlreadySet)
{
    // s, s, t, s: the last alignment on s is a run of its own.
    CSeq_align_set set;
    // The first two alignments cover 0..299 and 600..799 of the query without overlap, so their
    // run adds up to 500 of 1000, or 50 percent.
    set.Set().push_back(Covering("s", 300));
    set.Set().push_back(Covering("s", 200, 600));
    set.Set().push_back(Covering("t", 100));
    set.Set().push_back(Covering("s", 50));
    F::InsertSubjectScores(set, CBioseq_Handle(), kQuery1000,
                           F::eQueryCoverage | F::eUniqueQueryCoverage);
    std::vector<int> covs, uniq;
    for (const CRef<CSeq_align>& aln : set.Get()) {
        covs.push_back(Score(*aln, "seq_percent_coverage"));
        uniq.push_back(Score(*aln, "uniq_seq_percent_coverage"));
    }
    // The score of a run goes on its first alignment, and the second has none (-1). t gets 10. The
    // last s gets 5 from its own 50 residues, not a share of the earlier run, so alignments on one
    // subject must stand together to be counted together.
    EXPECT_EQ(covs, (std::vector<int>{50, -1, 10, 5}));
    EXPECT_NE(uniq[0], -1);
    EXPECT_EQ(uniq[1], -1);

    // A first alignment that carries one kind already gets only the other.
    CSeq_align_set again;
    again.Set().push_back(Covering("s", 300));
    // The true coverage would be 30; 77 is a value the calculation could not give, so finding it
    // afterwards shows that the score was left alone.
    again.Set().front()->SetNamedScore("seq_percent_coverage", 77);
    F::InsertSubjectScores(again, CBioseq_Handle(), kQuery1000,
                           F::eQueryCoverage | F::eUniqueQueryCoverage);
    EXPECT_EQ(Score(*again.Get().front(), "seq_percent_coverage"), 77);
    EXPECT_NE(Score(*again.Get().front(), "uniq_seq_percent_coverage"), -1);

    // Without a query range the query's length comes from its sequence.
    CSeqScope scope;
    scope.Add("q", std::string(600, 'A'));
    CSeq_align_set by_length;
    by_length.Set().push_back(Covering("s", 300));
    CBioseq_Handle query = (*scope).GetBioseqHandle(*ReadAsn<CSeq_id>("Seq-id ::= local str \"q\""));
    // Neither range nor flags are passed. The length is then the 600 residues behind the handle,
    // and 300 of them are 50 percent; the default flags include the coverage score.
    F::InsertSubjectScores(by_length, query);
    EXPECT_EQ(Score(*by_length.Get().front(), "seq_percent_coverage"), 50);
}

TEST(SeqAnnotOfAlignments, DescriptorsAndSharedAlignments)
{
    CSeq_align_set set;
    set.Set().push_back(Covering("s", 30));
    struct SCase {
        const char* db_name;
        bool vdb;
        const char* type;
        const char* label;
        bool value;
    };
    // The title "Mini domains" is passed in all five cases but becomes the label for "minidom"
    // alone. An empty name and "N/A" both give "n/a", other names stand for themselves, and the
    // `vdb` flag changes the type of the descriptor. The last column is the boolean stored under
    // the label.
    const SCase cases[] = {
        {"minidom", false, "Tovin Database Title", "Mini domains", false},
        {"N/A", false, "Tovin Database Title", "n/a", false},
        {"", false, "Tovin Database Title", "n/a", false},
        {"HALVO", false, "Tovin Database Title", "HALVO", true},
        {"reads", true, "Database Names", "reads", true},
    };
    for (const SCase& c : cases) {
        CRef<CSeq_annot> annot =
            F::CreateSeqAnnotFromSeqAlignSet(set, eRPSTovin, c.db_name, "Mini domains", c.vdb);
        const auto& descs = annot->GetDesc().Get();
        ASSERT_EQ(descs.size(), 3u);
        // The descriptors are read by position, so their order is checked too: the alignment
        // marker, then the program, then the database.
        auto it = descs.begin();
        EXPECT_EQ((*it)->GetUser().GetType().GetStr(), "Hist Seqalign");
        EXPECT_TRUE((*it)->GetUser().GetData().front()->GetData().GetBool());
        ++it;
        EXPECT_EQ((*it)->GetUser().GetType().GetStr(), "Tovin Type");
        EXPECT_EQ((*it)->GetUser().GetData().front()->GetLabel().GetStr(), "rpstovin");
        EXPECT_EQ((*it)->GetUser().GetData().front()->GetData().GetInt(), int(eRPSTovin));
        ++it;
        const CUser_object& db = (*it)->GetUser();
        EXPECT_EQ(db.GetType().GetStr(), c.type) << c.db_name;
        EXPECT_EQ(db.GetData().front()->GetLabel().GetStr(), c.label) << c.db_name;
        EXPECT_EQ(db.GetData().front()->GetData().GetBool(), c.value) << c.db_name;
        ASSERT_EQ(annot->GetData().GetAlign().size(), 1u);
        // The same object, not an equal copy: a change made to the alignment through the
        // annotation is seen in the source set as well.
        EXPECT_EQ(annot->GetData().GetAlign().front().GetPointer(), set.Get().front().GetPointer());
    }
}

TEST(SeqAnnotOfAlignments, ProgramWithoutTaskIsAnErrorNotAnAbort)
{
    CSeq_align_set set;
    // Zero, a program that has no task name and a number beyond the enumeration. The error must be
    // an exception a caller can catch, and it comes even though there is no alignment to annotate.
    for (int program : {0, int(eKTovinp), 99}) {
        EXPECT_THROW(F::CreateSeqAnnotFromSeqAlignSet(set, EProgram(program), "db", "title"),
                     CException)
            << program;
    }
}

TEST(FormattingMatrix, LetterIndexedCells)
{
    // Score of codes r, c: 100 r + c.
    std::vector<std::vector<int>> rows(28, std::vector<int>(28));
    std::vector<int*> pointers;
    for (int r = 0; r < 28; ++r) {
        for (int c = 0; c < 28; ++c) {
            // Since c stays below 100, a cell's value names its row and its column, and swapped
            // indexes cannot pass unnoticed: (1, 16) is 116 but (16, 1) is 1601.
            rows[r][c] = 100 * r + c;
        }
        // The pointers lead into the inner vectors, so `rows` must keep its size and outlive the
        // constructor call below.
        pointers.push_back(rows[r].data());
    }
    CTovinFormattingMatrix matrix(pointers.data(), 28, 28);
    // Any 8-bit character can be an index, hence 256 each way, although 28 codes came in.
    EXPECT_EQ(matrix.GetRows(), 256u);
    EXPECT_EQ(matrix.GetCols(), 256u);
    // Letters are turned into residue codes first: A is 1, R 16, V 19 and W 20, so W against V
    // reads row 20, column 19, which is 2019.
    EXPECT_EQ(matrix('A', 'R'), 100 * 1 + 16);
    EXPECT_EQ(matrix('R', 'A'), 100 * 16 + 1);
    EXPECT_EQ(matrix('W', 'V'), 100 * 20 + 19);
    // Lower case is not folded to upper case. A character without a code yields INT_MIN instead of
    // a score that could be mistaken for a real one.
    EXPECT_EQ(matrix('a', 'A'), INT_MIN);
    EXPECT_EQ(matrix('#', 'A'), INT_MIN);
}

TEST(WholeAlignmentStrings, TextsAndMaskedQuery)
{
    CSeqScope scope;
    scope.Add("q", "AAAACCDDEE").Add("s", "AAAAKKDDEE");
    // Query 4..5 against a subject gap, then a query gap against subject 4..5.
    CRef<CSeq_align> aln = DensegAlign("local str \"q\", local str \"s\"",
                                       "0, 0, 4, -1, -1, 4, 6, 6", "4, 2, 2, 4", 4);
    const CDense_seg& ds = aln->GetSegs().GetDenseg();
    std::string query, subject;
    F::GetWholeAlnSeqStrings(query, subject, ds, *scope, 1, 1);
    EXPECT_EQ(query, "AAAACC--DDEE");
    EXPECT_EQ(subject, "AAAA--KKDDEE");

    TMaskedQueryRegions masks;
    // Both ends belong to the mask, so it covers four residues, 3, 4, 5 and 6. The closing 0 is
    // its frame, which is compared with the frame asked for in the cases below.
    masks.push_back(CRef<CSeqLocInfo>(new CSeqLocInfo(
        ReadAsn<CSeq_interval>("Seq-interval ::= { from 3, to 6, id local str \"q\" }")
            .GetPointer(),
        0)));
    struct SCase {
        CDisplaySeqalign::SeqLocCharOption mask_char;
        int frame;
        const char* masked;
    };
    // Query positions 3..6 are columns 3..8; the gap columns stay.
    const SCase cases[] = {
        {CDisplaySeqalign::eMaskLowerCase, 0, "AAAacc--dDEE"},
        {CDisplaySeqalign::eMaskAsX, 0, "AAAXXX--XDEE"},
        {CDisplaySeqalign::eMaskAsN, 0, "AAANNN--NDEE"},
        {CDisplaySeqalign::eMaskAsX, 1, "AAAACC--DDEE"},
    };
    for (const SCase& c : cases) {
        std::string q, masked, s;
        F::GetWholeAlnSeqStrings(q, masked, s, ds, *scope, 1, 1, masks, c.mask_char, c.frame);
        // The plain query text must come out unmasked next to the masked one.
        EXPECT_EQ(q, query);
        EXPECT_EQ(s, subject);
        EXPECT_EQ(masked, c.masked) << c.mask_char << " " << c.frame;
    }
}

namespace {

// A two-position matrix over the query "AX", column by column: position 1
// has A 12, R -9 and 0 elsewhere; position 2 has no A score and 1
// elsewhere.  The long form adds the per-position statistics.
CRef<CPssmWithParameters> AsciiPssm(bool long_form)
{
    std::string scores;
    for (int p = 0; p < 2; ++p) {
        for (int code = 0; code < 28; ++code) {
            // Code 1 is A and code 16 is R. The values run through all 28 codes of a position
            // before the next position starts. -32768 is the minimum score, which the table prints
            // as -I.
            const int score = p == 0 ? (code == 1 ? 12 : code == 16 ? -9 : 0)
                                     : (code == 1 ? -32768 : 1);
            scores += (scores.empty() ? "" : ", ") + std::to_string(score);
        }
    }
    std::string weighted;
    for (int p = 0; p < 2; ++p) {
        for (int code = 0; code < 28; ++code) {
            // Reals are written as mantissa, base and exponent: { 125, 10, -3 } is 0.125, printed
            // as 13 percent, and { 5, 10, -1 } is 0.5, printed as 50.
            const char* value = p == 0 && code == 1 ? "{ 125, 10, -3 }"
                                : p == 0 && code == 16 ? "{ 5, 10, -1 }" : "0";
            weighted += std::string(weighted.empty() ? "" : ", ") + value;
        }
    }
    std::string freq_ratios;
    // One ratio for each of 28 codes at two positions, 56 in all.
    for (int i = 0; i < 56; ++i) {
        freq_ratios += i ? ", 0" : "0";
    }
    // The short form leaves the whole block out, and its absence is what makes the printer choose
    // the plain table.
    const std::string intermediate =
        long_form ? ", intermediateData { weightedResFreqsPerPos { " + weighted +
                        " }, freqRatios { " + freq_ratios +
                        " }, informationContent { { 5, 10, -1 }, { 125, 10, -2 } }, "
                        "gaplessColumnWeights { { 75, 10, -2 }, { 25, 10, -1 } }, "
                        "numMatchingSeqs { 3, 5 } }"
                  : "";
    return ReadAsn<CPssmWithParameters>(
        "PssmWithParameters ::= { pssm { numRows 28, numColumns 2, query seq { id { local "
        "id 1 }, inst { repr raw, mol aa, length 2, seq-data iupacaa \"AX\" } }" +
        intermediate + ", finalData { scores { " + scores +
        " }, lambda { 267, 10, -3 }, kappa { 41, 10, -3 }, h { 14, 10, -2 } } } }");
}

std::string Repeat(const std::string& text, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i) {
        out += text;
    }
    return out;
}

}  // namespace

TEST(AsciiPssm, ShortAndLongForms)
{
    // Ungapped first, gapped second in each pair. The footer prints K before lambda, so the
    // ungapped line reads 0.1300 and then 0.3100.
    CConstRef<CTovinAncillaryData> stats(
        new CTovinAncillaryData({0.31, 0.267}, {0.13, 0.041}, {0.37, 0.14}, 1, false));
    std::string letters = "         ";
    // The table's columns follow this order of twenty letters, not the order of the codes, which
    // is why R, code 16, stands second. The other eight codes are not printed.
    for (char c : std::string("ARNDCQEGHILKMFPSTWYV")) {
        letters += std::string("   ") + c;
    }
    const std::string row1 = "\n    1 A    12  -9" + Repeat("   0", 18) + " ";
    const std::string row2 = "\n    2 X  -I " + Repeat("   1", 19) + " ";
    const std::string tail =
        "\n\n                      K         Lambda\n"
        "Standard Ungapped    0.1300     0.3100\n"
        "Standard Gapped      0.0410     0.2670\n";

    std::ostringstream plain;
    F::PrintAsciiPssm(*AsciiPssm(false), stats, plain);
    EXPECT_EQ(plain.str(),
              "\nLast position-specific scoring matrix computed\n" + letters + row1 + row2 + tail);

    std::ostringstream full;
    F::PrintAsciiPssm(*AsciiPssm(true), stats, full);
    // The letters twice; 12.5 percent rounds to 13; an X position has no
    // weight of real matches, and a residue without score no percentage.
    EXPECT_EQ(full.str(),
              "\nLast position-specific scoring matrix computed, weighted observed percentages "
              "rounded down, information per position, and relative weight of gapless real "
              "matches to pseudocounts\n" +
                  letters + letters.substr(9) + row1 + "  13  50" + Repeat("   0", 18) +
                  "  0.50 0.75" + row2 + Repeat("   0", 19) + "  1.25     0.00" + tail);

    // Without statistics the table is written before the failure.
    std::ostringstream partial;
    // The missing statistics are noticed only when the footer needs them, so a caller that catches
    // the exception is left with a partly filled stream.
    EXPECT_THROW(F::PrintAsciiPssm(*AsciiPssm(false), CConstRef<CTovinAncillaryData>(), partial),
                 CCoreException);
    EXPECT_EQ(partial.str(),
              "\nLast position-specific scoring matrix computed\n" + letters + row1 + row2 +
                  "\n\n                      K         Lambda\n");
}
