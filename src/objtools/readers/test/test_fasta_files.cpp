// Aligned FASTA sets and the whole-file helpers: one entry per stream,
// scans and file maps.

#include <objtools/readers/fasta.hpp>
#include <objtools/readers/message_listener.hpp>

#include <objects/seq/Seq_annot.hpp>
#include <objects/seqalign/Dense_seg.hpp>
#include <objects/seqalign/Seq_align.hpp>
#include <objects/seqloc/Packed_seqint.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objects/seqset/Bioseq_set.hpp>

#include <gtest/gtest.h>

#include <fstream>
#include <numeric>
#include <sstream>

using namespace vorn;
using namespace vorn::objects;

namespace {

// Feeds short FASTA texts to the reader and compares alignments, offsets and messages with values
// worked out by hand. The aligned tests read through s_ReadAligned, pick the alignments with
// s_Aligns and flatten one to text with s_Segs, so that a whole dense segment compares as one
// string. The file tests write their input with s_WriteFile and reopen it in binary mode, since
// they check byte offsets. The listener decides how an error ends: accepted, it lets the read go
// on; refused, or with no listener, it becomes an exception.
typedef CFastaReader F;

// Keeps warnings, refuses errors.
class CWarningsOnly : public CMessageListenerBase
{
public:
    // Returning false refuses the error, which makes the reader throw. A refused error is not
    // stored, so Count() covers warnings and lower severities.
    bool PutError(const ILineError& error) override
    {
        if (error.GetSeverity() > eDiag_Warning) {
            return false;
        }
        StoreError(error);
        return true;
    }
};

// A ref_row of -1 asks for one alignment over all rows; 0 and up is the zero-based row that the
// others are paired with.
CRef<CSeq_entry> s_ReadAligned(const std::string& text, int ref_row, int flags = 0,
                               ILineErrorListener* listener = nullptr)
{
    CMemoryLineReader lines(text.data(), text.size());
    F reader(lines, flags);
    return reader.ReadAlignedSet(ref_row, listener);
}

// The reference points into the entry, so the caller has to keep the entry alive while using it.
const CSeq_annot::TData::TAlign& s_Aligns(const CSeq_entry& entry)
{
    return entry.GetSet().GetAnnot().front()->GetData().GetAlign();
}

// "start,start/len" per segment.
std::string s_Segs(const CSeq_align& align)
{
    const CDense_seg& ds = align.GetSegs().GetDenseg();
    const size_t dim = size_t(ds.GetDim());
    std::string out;
    for (size_t s = 0; s < ds.GetLens().size(); ++s) {
        out += out.empty() ? "" : " ";
        for (size_t r = 0; r < dim; ++r) {
            // Starts are stored segment after segment, dim values for each, so row r of segment s
            // sits at s * dim + r. A start of -1 means the row has a gap there.
            out += (r ? "," : "") + std::to_string(ds.GetStarts()[s * dim + r]);
        }
        out += "/" + std::to_string(ds.GetLens()[s]);
    }
    return out;
}

// Gaps change at columns 2 and 4, which cuts the six columns into three segments of two.
const char* const kThreeRows = ">a\nAC--GT\n>b\n--GTGT\n>c\nACGTGT\n";

TEST(AlignedSet, MultiwayCoversEveryColumn)
{
    CRef<CSeq_entry> entry = s_ReadAligned(kThreeRows, -1);
    ASSERT_EQ(3u, entry->GetSet().GetSeq_set().size());
    const auto& aligns = s_Aligns(*entry);
    ASSERT_EQ(1u, aligns.size());
    const CSeq_align& align = *aligns.front();
    EXPECT_EQ(3, align.GetDim());
    const CDense_seg& ds = align.GetSegs().GetDenseg();
    EXPECT_EQ(6, std::accumulate(ds.GetLens().begin(), ds.GetLens().end(), 0));
    EXPECT_EQ(int(ds.GetLens().size()), ds.GetNumseg());
    // Row b starts with gaps; its first residue sits in column 2.
    EXPECT_EQ("0,-1,0/2 -1,0,2/2 2,2,4/2", s_Segs(align));
    // Gap characters are not residues of the row.
    EXPECT_EQ(4u, entry->GetSet().GetSeq_set().front()->GetSeq().GetInst().GetLength());
}

TEST(AlignedSet, PairwiseAgainstReferenceRow)
{
    // Row 1 is b, so two alignments come out, a and c in input order, with b as the first row of
    // both.
    CRef<CSeq_entry> entry = s_ReadAligned(kThreeRows, 1);
    const auto& aligns = s_Aligns(*entry);
    ASSERT_EQ(2u, aligns.size());
    for (const auto& align : aligns) {
        EXPECT_EQ(2, align->GetDim());
        EXPECT_EQ("lcl|b", align->GetSegs().GetDenseg().GetIds().front()->AsFastaString());
    }
    EXPECT_EQ("lcl|a", aligns.front()->GetSegs().GetDenseg().GetIds().back()->AsFastaString());
    EXPECT_EQ("lcl|c", aligns.back()->GetSegs().GetDenseg().GetIds().back()->AsFastaString());
    // b is gapped for two columns and then runs beside c for four. The change at column 4 belongs
    // to row a, so it does not split this pair.
    EXPECT_EQ("-1,0/2 0,2/4", s_Segs(*aligns.back()));
}

TEST(AlignedSet, PairwiseSegments)
{
    // In the second case both rows stop after two residues and resume at residue 2, so the pieces
    // join into one segment of four. Row x fills those columns but has no part in the first pair.
    const struct { const char* text; const char* segs; } cases[] = {
        {">r\nAC--GT\n>o\nACGTGT\n", "0,0/2 -1,2/2 2,4/2"},
        // Columns where both rows have gaps leave the segment whole.
        {">r\nAC--GT\n>o\nAC--GT\n>x\nACGTGT\n", "0,0/4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        CRef<CSeq_entry> entry = s_ReadAligned(c.text, 0);
        EXPECT_EQ(c.segs, s_Segs(*s_Aligns(*entry).front()));
    }
}

TEST(AlignedSet, NotEnoughRows)
{
    // Three rows have indexes 0 to 2, so a reference row of 3 is out of range. A single row has
    // nothing to align with, in either mode.
    const struct { const char* text; int ref_row; } cases[] = {
        {kThreeRows, 3},
        {">a\nACGT\n", -1},
        {">a\nACGT\n", 0},
        {"", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ref_row);
        try {
            s_ReadAligned(c.text, c.ref_row);
            ADD_FAILURE() << "read";
        } catch (const CObjReaderParseException& e) {
            EXPECT_EQ(CObjReaderParseException::eEOF, e.GetErrCode());
            EXPECT_EQ("CFastaReader::ReadAlignedSet: not enough input sequences.", e.GetMsg());
        }
    }
}

TEST(AlignedSet, UnequalRowsUnderStrictResidues)
{
    const std::string text = ">a\nACGTACGTAC\n>b\nACGTACGTACGT\n";
    CMessageListenerLenient listener;
    CRef<CSeq_entry> entry = s_ReadAligned(text, -1, F::fStrictResidues, &listener);
    ASSERT_EQ(1u, listener.Count());
    EXPECT_EQ(eDiag_Error, listener.GetError(0).GetSeverity());
    EXPECT_EQ("CFastaReader::ReadAlignedSet: Rows have different lengths. "
              "For example, look around line 4",
              listener.GetError(0).ErrorMessage());
    // The shorter row is treated as gapped once it runs out: ten shared columns, then two where b
    // goes on alone from residue 10.
    EXPECT_EQ("0,0/10 -1,10/2", s_Segs(*s_Aligns(*entry).front()));

    // Without a listener the error is thrown.
    EXPECT_THROW(s_ReadAligned(text, -1, F::fStrictResidues), CObjReaderParseException);
    // Without the flag nobody checks.
    EXPECT_NO_THROW(s_ReadAligned(text, -1));
}

TEST(AlignedSet, FailedLastRowIsReported)
{
    CWarningsOnly listener;
    // The record c has a definition line but no residues. As it is the last one, it is dropped
    // with a warning, which this listener accepts, and the two complete rows are still aligned.
    CRef<CSeq_entry> entry = s_ReadAligned(">a\nAC-T\n>b\nACGT\n>c\n", -1, 0, &listener);
    EXPECT_EQ(2u, entry->GetSet().GetSeq_set().size());
    EXPECT_EQ(2, s_Aligns(*entry).front()->GetDim());
    EXPECT_EQ("0,0/2 -1,2/1 2,3/1", s_Segs(*s_Aligns(*entry).front()));
    ASSERT_EQ(1u, listener.Count());
    EXPECT_EQ(eDiag_Warning, listener.GetError(0).GetSeverity());
    EXPECT_NE(std::string::npos, listener.GetError(0).ErrorMessage().find("line 5"))
        << listener.GetError(0).ErrorMessage();

    // A row that fails before the end ends the read.
    EXPECT_THROW(s_ReadAligned(">a\nAC-T\n>c\n>b\nACGT\n", -1, 0, &listener),
                 CObjReaderParseException);
}

TEST(AlignedSet, BuilderSharesItsDenseSeg)
{
    CRef<CSeq_id> r(new CSeq_id("lcl|r")), o(new CSeq_id("lcl|o"));
    CFastaAlignmentBuilder builder(r, o);
    // The arguments are a column, then the position from there on in the first and in the second
    // row. -1 starts a gap and -2 lets the row run on, so from column 3 the second row continues
    // at residue 3.
    builder.AddData(0, 0, 0);
    builder.AddData(3, -1, -2);
    // A gap in both rows adds no segment; it closes the one before, giving it the length 5 - 3 =
    // 2.
    builder.AddData(5, -1, -1);
    CRef<CSeq_align> one = builder.GetCompletedAlignment();
    CRef<CSeq_align> two = builder.GetCompletedAlignment();
    EXPECT_EQ("0,0/3 -1,3/2", s_Segs(*one));
    // Both alignments point to one dense segment, so a change made through one shows in the other.
    EXPECT_EQ(&one->GetSegs().GetDenseg(), &two->GetSegs().GetDenseg());
}


std::string s_WriteFile(const std::string& name, const std::string& text)
{
    const std::string path = ::testing::TempDir() + "fasta_files_" + name;
    // Binary mode keeps line ends as given, so offsets in the text equal offsets in the file. The
    // temporary stream closes at the end of this statement, which flushes the file before the
    // caller opens it.
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

TEST(FastaFileMap, EntriesInFileOrder)
{
    // Line ends take part in the offsets: lcl|b starts at byte 29 with "\n" and at byte 32 with
    // "\r\n".
    for (const char* eol : {"\n", "\r\n"}) {
        SCOPED_TRACE(eol[0] == '\r' ? "crlf" : "lf");
        std::string text;
        for (const char* line : {">lcl|a first title", "ACGT", "ACGT", ">lcl|b", "TTTT",
                                 ">lcl|c|gnl|db|x last one", "GG"}) {
            text += std::string(line) + eol;
        }
        const std::string path = s_WriteFile("map", text);
        std::ifstream in(path, std::ios::binary);
        SFastaFileMap map;
        map.file_map.resize(4);   // emptied by the mapper
        ReadFastaFileMap(&map, in);
        ASSERT_EQ(3u, map.file_map.size());
        const char* ids[] = {"lcl|a", "lcl|b", "lcl|c"};
        const char* titles[] = {"first title", "", "last one"};
        for (size_t i = 0; i < 3; ++i) {
            const auto& e = map.file_map[i];
            EXPECT_EQ(ids[i], e.seq_id);
            EXPECT_EQ(titles[i], e.description);
            // An offset has to land on the '>' itself; the six characters from there are the mark
            // and the five-letter id.
            EXPECT_EQ(">" + std::string(ids[i]),
                      text.substr(size_t(std::streamoff(e.stream_offset)), 6));
        }
        // With several ids on one line, seq_id takes the first and all_seq_ids keeps the whole
        // list in order.
        EXPECT_EQ((std::list<std::string>{"lcl|c", "gnl|db|x"}),
                  map.file_map[2].all_seq_ids);
    }
}

TEST(FastaFileMap, ClosedStreamDoesNothing)
{
    std::ifstream closed;
    SFastaFileMap map;
    map.file_map.resize(1);
    // The map keeps its one old entry: on a stream that is not open, the mapper returns before it
    // clears anything.
    ReadFastaFileMap(&map, closed);
    EXPECT_EQ(1u, map.file_map.size());

    struct SNone : IFastaEntryScan {
        void ReportEntry(CSeq_entry&, std::streampos) override { ADD_FAILURE(); }
    } none;
    ScanFastaFile(&none, closed, 0);
}

TEST(FastaFileMap, ScanReportsEachRecordWithItsStart)
{
    // x takes 3 + 5 bytes and the blank line one more, so y starts at 9; y takes 3 + 3, so z
    // starts at 15.
    const std::string text = ">x\nACGT\n\n>y\nGG\n>z\nT\n";
    const std::string path = s_WriteFile("scan", text);
    std::ifstream in(path, std::ios::binary);
    struct SCollect : IFastaEntryScan {
        void ReportEntry(CSeq_entry& se, std::streampos pos) override
        {
            seen.push_back(se.GetSeq().GetId().front()->AsFastaString() + "@"
                           + std::to_string(std::streamoff(pos)));
        }
        std::vector<std::string> seen;
    } scan;
    ScanFastaFile(&scan, in, 0);
    EXPECT_EQ((std::vector<std::string>{"lcl|x@0", "lcl|y@9", "lcl|z@15"}), scan.seen);
}

TEST(FastaFileMap, ReadFastaContinuesCounterAndCollectsMasks)
{
    // Neither record has an id, so they take 5 and 6 from the counter, which is left at 7, the
    // next unused number.
    std::istringstream in(">\nACgt\n>\nAAAA\n");
    int counter = 5;
    CFastaReader::TMasks masks;
    CRef<CSeq_entry> entry = ReadFasta(in, F::fNucleotideByDefault, &counter,
                                       &masks);
    const auto& seqs = entry->GetSet().GetSeq_set();
    ASSERT_EQ(2u, seqs.size());
    EXPECT_EQ(7, counter);
    EXPECT_EQ("lcl|5", seqs.front()->GetSeq().GetId().front()->AsFastaString());
    EXPECT_EQ("lcl|6", seqs.back()->GetSeq().GetId().front()->AsFastaString());
    // A record without lower case still adds a null location, which keeps the masks in step with
    // the records.
    ASSERT_EQ(2u, masks.size());
    const CSeq_loc& mask = *masks.front();
    ASSERT_TRUE(mask.IsPacked_int());
    ASSERT_EQ(1u, mask.GetPacked_int().Get().size());
    EXPECT_EQ(2u, mask.GetPacked_int().Get().front()->GetFrom());
    EXPECT_EQ(3u, mask.GetPacked_int().Get().front()->GetTo());
    EXPECT_TRUE(masks.back()->IsNull());
}

} // namespace
