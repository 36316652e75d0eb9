// GFF alignment lines to Dense-seg and Spliced-seg alignments, and the
// merging of lines that share an identifier.

#include <objtools/readers/gff3_reader.hpp>

#include <objects/general/Object_id.hpp>
#include <objects/seqalign/Dense_seg.hpp>
#include <objects/seqalign/Product_pos.hpp>
#include <objects/seqalign/Score.hpp>
#include <objects/seqalign/Seq_align_set.hpp>
#include <objects/seqalign/Spliced_exon.hpp>
#include <objects/seqalign/Spliced_exon_chunk.hpp>
#include <objects/seqalign/Spliced_seg.hpp>

#include <gtest/gtest.h>

#include <sstream>

using namespace vorn;
using namespace vorn::objects;

namespace {

// Feeds GFF3 lines to the reader and compares the coordinates, strands, parts and scores of the
// resulting alignments with expected values. s_Align parses one line and calls the alignment
// builder directly, which CTestReader makes reachable through its using-declarations, so a refusal
// shows up as a null reference or an exception. s_Read sends a whole text through ReadSeqAnnot
// instead, where lines are grouped and merged and bad ones land in the listener that SMerged
// carries next to the result. s_Scores flattens scores to name=value text in stored order, so a
// change of order also fails the tests.
class CTestReader : public CGff3Reader
{
public:
    CTestReader(void) : CGff3Reader(0) {}
    using CGff2Reader::x_CreateAlignment;
    using CGff2Reader::xUpdateSplicedAlignment;
};

// The place argument holds the five columns from start to phase, already joined by tabs. A failed
// parse is recorded but does not stop the helper, and a builder that returns false gives a null
// reference, so callers have to assert on the result before reading it.
CRef<CSeq_align> s_Align(const std::string& type, const std::string& place,
                         const std::string& attrs)
{
    CGff3ReadRecord record;
    EXPECT_TRUE(record.AssignFromGff("chr1\ts\t" + type + "\t" + place + "\t" + attrs));
    CTestReader reader;
    CRef<CSeq_align> align;
    return reader.x_CreateAlignment(record, align) ? align : CRef<CSeq_align>();
}

// Values that are not integers go through std::to_string on a double, which writes six decimals,
// so 1e-5 reads 0.000010. An alignment without scores gives an empty vector.
std::vector<std::string> s_Scores(const CSeq_align& align)
{
    std::vector<std::string> scores;
    if (align.IsSetScore()) {
        for (const auto& s : align.GetScore()) {
            scores.push_back(s->GetId().GetStr() + "=" +
                             (s->GetValue().IsInt() ? std::to_string(s->GetValue().GetInt())
                                                    : std::to_string(s->GetValue().GetReal())));
        }
    }
    return scores;
}

const char* kGap = ";Gap=M4 D2 M3 I1 M1";

TEST(GffAlignments, DenseSegs)
{
    // On a minus target the segments are laid out from its far end: M4 takes 5-8, M3 takes 2-4, I1
    // takes 1 and M1 takes 0. If the sequence is minus too, the genomic side descends likewise,
    // from M4 at 106-109 to M1 at 100. A start is the lowest position of its segment on either
    // strand. Without a Gap there is one segment of 10, the genomic length, although target 1-9
    // covers 9.
    struct {
        const char* place;
        const char* target;
        const char* gap;
        // One pair per segment, target before genomic, both zero-based, with -1 for the row that
        // has no bases there. In the first case D2 gives -1, 104 and I1 gives 7, -1.
        std::vector<int> starts;
        std::vector<TSeqPos> lens;
    } cases[] = {
        {"101\t110\t.\t+\t.", "t1 1 9 +", kGap, {0, 100, -1, 104, 4, 106, 7, -1, 8, 109},
         {4, 2, 3, 1, 1}},
        {"101\t110\t.\t+\t.", "t1 1 9 -", kGap, {5, 100, -1, 104, 2, 106, 1, -1, 0, 109},
         {4, 2, 3, 1, 1}},
        {"101\t110\t.\t-\t.", "t1 1 9 -", kGap, {5, 106, -1, 104, 2, 101, 1, -1, 0, 100},
         {4, 2, 3, 1, 1}},
        {"101\t110\t.\t+\t.", "t1 1 9 +", "", {0, 100}, {10}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.target) + c.gap);
        CRef<CSeq_align> align =
            s_Align("match", c.place, std::string("Target=") + c.target + c.gap);
        ASSERT_TRUE(align);
        EXPECT_EQ(CSeq_align::eType_partial, align->GetType());
        EXPECT_EQ(2, align->GetDim());
        const CDense_seg& denseg = align->GetSegs().GetDenseg();
        EXPECT_EQ(c.starts, denseg.GetStarts());
        EXPECT_EQ(c.lens, denseg.GetLens());
        // The target is the first row, in line with the first number of a pair in starts.
        EXPECT_EQ("t1", denseg.GetIds().front()->GetLocal().GetStr());
    }
    // Targets and Gaps that make no alignment.
    for (const char* attrs : {"Target=t1 1 9", "Target=t1  1 9 +", "ID=a",
                              "Target=t1 1 9 +;Gap=X5"}) {
        // These are turned down by a false return rather than an exception: a Target of three
        // fields, one with a doubled blank, no Target, and a Gap operation X.
        EXPECT_FALSE(s_Align("match", "101\t110\t.\t+\t.", attrs)) << attrs;
    }
    // A malformed number throws instead: a Gap operation without a length, an empty operation
    // between two blanks, a target start of x, and a score that is a word.
    for (const char* attrs : {"Target=t1 1 9 +;Gap=M", "Target=t1 1 9 +;Gap=M4  M5",
                              "Target=t1 x 9 +", "Target=t1 1 9 +;num_ident=many"}) {
        EXPECT_THROW(s_Align("match", "101\t110\t.\t+\t.", attrs), CObjReaderLineException)
            << attrs;
    }
}

TEST(GffAlignments, SplicedSegsAndScores)
{
    CRef<CSeq_align> align =
        s_Align("cDNA_match", "101\t110\t7.9\t+\t.", std::string("Target=t1 1 9 +") + kGap);
    ASSERT_TRUE(align);
    const CSpliced_seg& spliced = align->GetSegs().GetSpliced();
    EXPECT_EQ(CSpliced_seg::eProduct_type_transcript, spliced.GetProduct_type());
    EXPECT_EQ(eNa_strand_plus, spliced.GetProduct_strand());
    ASSERT_EQ(1u, spliced.GetExons().size());
    const CSpliced_exon& exon = *spliced.GetExons().front();
    EXPECT_EQ(0, exon.GetProduct_start().GetNucpos());
    // Product positions are zero-based with an inclusive end, so target 1-9 becomes 0-8.
    EXPECT_EQ(8, exon.GetProduct_end().GetNucpos());
    EXPECT_EQ(100u, exon.GetGenomic_start());
    EXPECT_EQ(109u, exon.GetGenomic_end());
    std::string parts;
    for (const auto& chunk : exon.GetParts()) {
        // Rebuilds the Gap text from the chunks. Whatever is neither a match nor a genomic
        // insertion is read as a product insertion, the remaining kind that kGap yields.
        parts += chunk->IsMatch() ? "M" + std::to_string(chunk->GetMatch())
                 : chunk->IsGenomic_ins() ? "D" + std::to_string(chunk->GetGenomic_ins())
                                          : "I" + std::to_string(chunk->GetProduct_ins());
    }
    EXPECT_EQ("M4D2M3I1M1", parts);
    // The score column's 7.9 is stored as an integer and loses its fraction.
    EXPECT_EQ((std::vector<std::string>{"score=7"}), s_Scores(*align));

    // The alignment type selects the protein product here, and the x in place of a strand leaves
    // the product strand unset without costing the line its alignment.
    CRef<CSeq_align> protein =
        s_Align("translated_nucleotide_match", "101\t110\t.\t+\t.", "Target=p1 1 9 x");
    ASSERT_TRUE(protein);
    EXPECT_EQ(CSpliced_seg::eProduct_type_protein,
              protein->GetSegs().GetSpliced().GetProduct_type());
    EXPECT_FALSE(protein->GetSegs().GetSpliced().IsSetProduct_strand());

    // The score attribute takes precedence over the score column, giving 3 and not 7. num_ident is
    // cut from 12.7 to 12, while e_value stays a real number.
    CRef<CSeq_align> scored = s_Align(
        "match", "101\t110\t7.9\t+\t.", "Target=t1 1 9 +;score=3;num_ident=12.7;e_value=1e-5");
    EXPECT_EQ((std::vector<std::string>{"score=3", "num_ident=12", "e_value=0.000010"}),
              s_Scores(*scored));

    // A further exon turns the product type to transcript and has no parts.
    CGff3ReadRecord record;
    ASSERT_TRUE(record.AssignFromGff("chr1\ts\tcDNA_match\t201\t210\t.\t-\t.\tTarget=p1 10 19 -"));
    CTestReader reader;
    ASSERT_TRUE(reader.xUpdateSplicedAlignment(record, protein));
    const CSpliced_seg& updated = protein->GetSegs().GetSpliced();
    EXPECT_EQ(CSpliced_seg::eProduct_type_transcript, updated.GetProduct_type());
    ASSERT_EQ(2u, updated.GetExons().size());
    EXPECT_EQ(200u, updated.GetExons().back()->GetGenomic_start());
    // The strand sits on the added exon itself, so it can be set although the first line gave the
    // alignment no product strand.
    EXPECT_EQ(eNa_strand_minus, updated.GetExons().back()->GetProduct_strand());
    EXPECT_FALSE(updated.GetExons().back()->IsSetParts());
}

// Neither annot nor the index is checked in Align: annot must be set and i must be below the
// number of alignments, or the iterator runs past the list.
struct SMerged {
    CMessageListenerLenient listener;
    CRef<CSeq_annot> annot;
    const CSeq_align& Align(size_t i = 0) const
    {
        auto it = annot->GetData().GetAlign().begin();
        std::advance(it, i);
        return **it;
    }
};

std::unique_ptr<SMerged> s_Read(const std::string& text)
{
    // The object goes on the heap before reading starts, so the listener address handed to the
    // reader still holds after the return.
    std::unique_ptr<SMerged> read(new SMerged);
    CGff3Reader reader(0);
    std::istringstream in(text);
    read->annot = reader.ReadSeqAnnot(in, &read->listener);
    return read;
}

TEST(GffAlignments, Merging)
{
    auto spliced = s_Read(
        "chr1\ts\tcDNA_match\t101\t110\t.\t+\t.\tID=a;Target=t 1 10 +;num_ident=10\n"
        "chr1\ts\tcDNA_match\t201\t210\t.\t+\t.\tID=a;Target=t 11 20 +;num_ident=20\n"
        "chr1\ts\tcDNA_match\t301\t310\t.\t+\t.\tID=a;Target=t 21 30 +;num_ident=30\n");
    ASSERT_TRUE(spliced->annot);
    ASSERT_EQ(1u, spliced->annot->GetData().GetAlign().size());
    EXPECT_EQ(CSeq_align::eType_global, spliced->Align().GetType());
    EXPECT_EQ(2, spliced->Align().GetDim());
    // With num_ident as the sole score, the merged alignment is expected to hold the last line's
    // 30. In the next text, where all three lines also share e_value=0.5, the expected value is
    // the sum 10+20+30 = 60.
    EXPECT_EQ((std::vector<std::string>{"num_ident=30"}), s_Scores(spliced->Align()));
    EXPECT_EQ(3u, spliced->Align().GetSegs().GetSpliced().GetExons().size());

    auto common = s_Read(
        "chr1\ts\tcDNA_match\t101\t110\t.\t+\t.\tID=a;Target=t 1 10 +;num_ident=10;e_value=0.5\n"
        "chr1\ts\tcDNA_match\t201\t210\t.\t+\t.\tID=a;Target=t 11 20 +;num_ident=20;e_value=0.5\n"
        "chr1\ts\tcDNA_match\t301\t310\t.\t+\t.\tID=a;Target=t 21 30 +;num_ident=30;e_value=0.5\n");
    EXPECT_EQ((std::vector<std::string>{"num_ident=60", "e_value=0.500000"}),
              s_Scores(common->Align()));

    // The two lines with ID=m become one discontinuous alignment, the two lines for target u stay
    // apart because their sequences differ, and the line without a Target adds nothing. That makes
    // three.
    auto disc = s_Read(
        "chr1\ts\tmatch\t101\t110\t.\t+\t.\tID=m;Target=t 1 10 +;num_ident=5;num_mismatch=1;rank=1\n"
        "chr1\ts\tmatch\t201\t210\t.\t+\t.\tID=m;Target=t 11 20 +;num_ident=7;rank=1\n"
        "chr2\ts\tmatch\t1\t10\t.\t+\t.\tTarget=u 1 10 +\n"
        "chr1\ts\tmatch\t1\t10\t.\t+\t.\tTarget=u 1 10 +\n"
        "chr3\ts\tmatch\t1\t10\t.\t+\t.\tID=none\n");
    ASSERT_TRUE(disc->annot);
    ASSERT_EQ(3u, disc->annot->GetData().GetAlign().size());
    const CSeq_align& merged = disc->Align();
    EXPECT_EQ(CSeq_align::eType_disc, merged.GetType());
    EXPECT_FALSE(merged.IsSetDim());
    // num_ident is summed, 5+7 = 12, and stays on the members as well. rank is equal on both
    // lines, so it moves up and leaves them. num_mismatch is on one line alone and remains with
    // that member.
    EXPECT_EQ((std::vector<std::string>{"num_ident=12", "rank=1"}), s_Scores(merged));
    const auto& members = merged.GetSegs().GetDisc().Get();
    ASSERT_EQ(2u, members.size());
    EXPECT_EQ((std::vector<std::string>{"num_ident=5", "num_mismatch=1"}),
              s_Scores(*members.front()));
    EXPECT_EQ((std::vector<std::string>{"num_ident=7"}), s_Scores(*members.back()));
    // Groups keyed by sequence when there is no ID, in first-seen order.
    EXPECT_EQ("chr2", disc->Align(1).GetSegs().GetDenseg().GetIds().back()->GetLocal().GetStr());
    EXPECT_EQ(CSeq_align::eType_partial, disc->Align(2).GetType());
    // A match line without a Target is passed over silently; it does not count as an error.
    EXPECT_EQ(0u, disc->listener.Count());

    // A bad number drops its line with a line error; reading goes on.
    auto bad = s_Read("chr1\ts\tmatch\t1\t10\t.\t+\t.\tTarget=u x 10 +\n"
                      "chr1\ts\tmatch\t1\t10\t.\t+\t.\tTarget=u 1 10 +;Gap=M5  M5\n"
                      "chr1\ts\tmatch\t1\t10\t.\t+\t.\tTarget=u 1 10 +\n");
    ASSERT_TRUE(bad->annot);
    EXPECT_EQ(1u, bad->annot->GetData().GetAlign().size());
    ASSERT_EQ(2u, bad->listener.Count());
    EXPECT_EQ(ILineError::eProblem_GeneralParsingError, bad->listener.GetError(0).Problem());
    EXPECT_EQ(2u, bad->listener.GetError(1).Line());

    // An integer score must fit an int once truncated.
    struct {
        const char* score;
        const char* attrs;
        // Null means the line is accepted. The fraction is dropped before the range is checked, so
        // 2147483647.9 and -2147483648.9 still fit as the largest and smallest int.
        const char* error;
    } wide[] = {
        {"1e14", "", "Bad alignment line: score is beyond the integer range (1e+14)."},
        {".", ";num_ident=-3e9",
         "Bad alignment line: num_ident is beyond the integer range (-3e+09)."},
        {"2147483647.9", ";rank=-2147483648.9", nullptr},
    };
    for (const auto& c : wide) {
        SCOPED_TRACE(c.score + std::string(c.attrs));
        auto read = s_Read(std::string("chr1\ts\tmatch\t1\t10\t") + c.score +
                           "\t+\t.\tTarget=u 1 10 +" + c.attrs +
                           "\nchr2\ts\tmatch\t1\t10\t.\t+\t.\tTarget=v 1 10 +\n");
        ASSERT_TRUE(read->annot);
        // The chr2 line is there to show that a rejected score costs its own line and not the one
        // after it.
        EXPECT_EQ(c.error ? 1u : 2u, read->annot->GetData().GetAlign().size());
        if (c.error) {
            ASSERT_EQ(1u, read->listener.Count());
            EXPECT_EQ(c.error, read->listener.GetError(0).Message());
        } else {
            EXPECT_EQ(0u, read->listener.Count());
            EXPECT_EQ((std::vector<std::string>{"score=2147483647", "rank=-2147483648"}),
                      s_Scores(read->Align()));
        }
    }
}

TEST(GffAlignments, FeaturesAndAlignmentsApart)
{
    // A switch between features and alignments starts a new annotation. The second gene therefore
    // does not rejoin the first, and the order is features, alignments, features.
    std::istringstream in("chr1\ts\tgene\t1\t100\t.\t+\t.\tID=g\n"
                          "chr1\ts\tmatch\t1\t10\t.\t+\t.\tTarget=u 1 10 +\n"
                          "chr1\ts\tmatch\t11\t20\t.\t+\t.\tTarget=u 11 20 +\n"
                          "chr1\ts\tgene\t200\t300\t.\t+\t.\tID=h\n");
    CGff3Reader reader(0);
    CMessageListenerLenient listener;
    CGff2Reader::TAnnots annots;
    reader.ReadSeqAnnots(annots, in, &listener);
    ASSERT_EQ(3u, annots.size());
    auto it = annots.begin();
    EXPECT_TRUE((*it)->IsFtable());
    ++it;
    EXPECT_TRUE((*it)->IsAlign());
    EXPECT_FALSE(CGff2Reader::s_GetAnnotId(**it));
    ++it;
    EXPECT_TRUE((*it)->IsFtable());
}

} // namespace
