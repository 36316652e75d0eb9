// Reading whole five-column feature tables.

#include <objtools/readers/readfeat.hpp>

#include <objtools/readers/message_listener.hpp>
#include <objects/seq/Seq_annot.hpp>
#include <objects/seqfeat/Gene_ref.hpp>
#include <objects/seqfeat/Imp_feat.hpp>
#include <objects/seqfeat/Prot_ref.hpp>
#include <objects/seqfeat/SeqFeatData.hpp>
#include <objects/seqfeat/Seq_feat.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objects/seqloc/Seq_loc.hpp>
#include <objects/seqloc/Seq_loc_mix.hpp>
#include <util/line_reader.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::objects;

namespace {

// Checks the reading of complete tables, from text lines to annotations holding feature tables,
// along with the problems and progress messages produced on the way. Most tests use Read, which
// runs the static read function a given number of times over one line reader, so each call goes on
// where the last one stopped. The remaining tests cover the general reader interface, the helpers
// for a single feature and the simple key filter. Problems are compared as pairs of number and
// severity, in the order reported.
typedef CFeature_table_reader TReader;

struct SRead {
    std::vector<CRef<CSeq_annot>> annots;
    std::vector<std::pair<int, EDiagSev>> problems;
    std::vector<std::string> progress;

    // Uses at(), so asking for a table that was not read throws an exception instead of reading
    // past the end of the vector.
    const CSeq_annot::C_Data::TFtable& Ftable(size_t i = 0) const
    {
        return annots.at(i)->GetData().GetFtable();
    }
};

// Stores progress messages in a vector owned by someone else. The pointer starts as null and is
// used without a check, so it has to be set before the listener is handed to a reader.
struct CRecorder : CMessageListenerLenient {
    std::vector<std::string>* progress = nullptr;
    void PutProgress(const std::string& message, std::uint64_t, std::uint64_t) override
    {
        progress->push_back(message);
    }
};

// Makes exactly as many read calls as the caller asks for and does not look for the end of input.
// A count beyond the tables present therefore shows what a read at the end returns.
SRead Read(const std::string& text, TReader::TFlags flags = 0, size_t tables = 1)
{
    SRead out;
    std::istringstream in(text);
    CStreamLineReader reader(in);
    CRecorder listener;
    listener.progress = &out.progress;
    for (size_t i = 0; i < tables; ++i) {
        out.annots.push_back(TReader::ReadPavletFeatureTable(reader, flags, &listener));
    }
    // The listener is local to this function, so the problems are copied into plain pairs that
    // outlive it.
    for (size_t i = 0; i < listener.Count(); ++i) {
        out.problems.emplace_back(listener.GetError(i).Problem(),
                                  listener.GetError(i).Severity());
    }
    return out;
}

// The same type as the problems member of SRead, so the two can be compared directly.
typedef std::vector<std::pair<int, EDiagSev>> TProblems;

TEST(FeatureTableReader, TablesFeaturesAndQualifiers)
{
    // Three reads cover this text. The header without an id yields no annotation of its own: the
    // first read goes on to seq1, the second returns seq2, and the third finds no more input.
    SRead r = Read("junk before the table\n"
                   ">Feature\n"
                   ">Feature lcl|seq1 Table One\n"
                   "<1\t>300\tgene\n"
                   "\t\t\tgene\tabc\n"
                   "1\t100\tCDS\n"
                   "150\t300\n"
                   "\t\t\tproduct\t\"a \"quoted\" protein\"\n"
                   "\t\t\tpseudo\n"
                   "\t\t\tnote\n"
                   ">Feature lcl|seq2\n"
                   "10\t20\tmisc_feature\n",
                   0, 3);
    ASSERT_EQ(3u, r.annots.size());
    ASSERT_EQ(2u, r.Ftable(0).size());
    const CSeq_feat& gene = *r.Ftable(0).front();
    EXPECT_EQ("abc", gene.GetData().GetGene().GetLocus());
    EXPECT_TRUE(gene.GetPartial());
    EXPECT_EQ("lcl|seq1", gene.GetLocation().GetInt().GetId().AsFastaString());
    // The line "150 300" has no key, so it extends the CDS above it, and the location becomes a
    // mix of two intervals.
    const CSeq_feat& cds = *r.Ftable(0).back();
    ASSERT_TRUE(cds.GetLocation().IsMix());
    EXPECT_EQ(2u, cds.GetLocation().GetMix().Get().size());
    EXPECT_TRUE(cds.GetPseudo());
    // The note line has no value and must not create an empty comment.
    EXPECT_FALSE(cds.IsSetComment());
    // The outer double quotes are removed and the inner ones become single quotes.
    EXPECT_EQ("a 'quoted' protein",
              cds.GetProtXref()->GetName().front());
    EXPECT_EQ(1u, r.Ftable(1).size());
    // A read at the end of input returns an annotation with an empty feature table, not a null
    // reference.
    EXPECT_EQ(0u, r.Ftable(2).size());
    EXPECT_TRUE(r.problems.empty());
    // The header without an id still sends a progress message, with an empty id and its line
    // number 2.
    EXPECT_EQ((std::vector<std::string>{"Seq-id , line 2", "Seq-id lcl|seq1, line 3",
                                        "Seq-id lcl|seq2, line 11"}),
              r.progress);
}

TEST(FeatureTableReader, LineStateMachine)
{
    // Each body follows a header line for lcl|s. The rows cover lines that arrive in a state where
    // they can't be used, such as an interval after qualifiers, or an interval and a qualifier
    // with no feature open.
    struct {
        const char* body;
        TReader::TFlags flags;
        size_t features;
        // Number and severity both matter. An interval after qualifiers is an error even with
        // flags 0, while an interval with no feature gives problem 7 as a warning, and only on
        // request. For "x y gene", each unreadable position gives a 10 before the two entries with
        // 9.
        TProblems problems;
    } cases[] = {
        // interval after qualifiers: the feature's later lines are dropped
        {"1\t10\tgene\n\t\t\tgene\tx\n20\t30\n\t\t\tnote\tlost\n", 0, 1,
         {{7, eDiag_Error}}},
        {"20\t30\n\t\t\tnote\tx\n", 0, 0, {}},
        {"20\t30\n\t\t\tnote\tx\n", TReader::fReportUnrecognized, 0,
         {{7, eDiag_Warning}, {8, eDiag_Warning}}},
        {"1\t10\tno_such_key\n\t\t\tnote\tx\n", 0, 0, {}},
        {"1\t10\tno_such_key\n", TReader::fKeepUnrecognized, 1, {}},
        {"[offset=100]\n1\t10\tgene\n[frobnicate]\n", 0, 1, {{18, eDiag_Warning}}},
        {"x\ty\tgene\n", TReader::fReportUnrecognized, 0,
         {{10, eDiag_Warning}, {10, eDiag_Warning}, {9, eDiag_Error}, {9, eDiag_Warning}}},
        {"\n"
         "===================================================================\n"
         "1\t10\tgene\n", TReader::fSkipWebComments, 1, {}},
        {"1\t10\tgene\n\t\t\tbogus\tx\n", TReader::fReportUnrecognized, 1,
         {{3, eDiag_Warning}}},
    };
    for (const auto& c : cases) {
        SRead r = Read(std::string(">Feature lcl|s\n") + c.body, c.flags);
        EXPECT_EQ(c.features, r.Ftable().size()) << c.body;
        EXPECT_EQ(c.problems, r.problems) << c.body;
    }
}

TEST(FeatureTableReader, OffsetsOrderAndNamedTables)
{
    SRead r = Read(">Feature lcl|s\n"
                   "[offset=100]\n"
                   "1\t10\tgene\n"
                   "1\t10\tmisc_feature\n"
                   "20\t30\n"
                   "40\t50\n"
                   "ORDER\n"
                   "60\t70\n");
    ASSERT_EQ(2u, r.Ftable().size());
    // The offset is added to the position and the result is zero-based: 1 + 100 - 1 = 100.
    EXPECT_EQ(100u, r.Ftable().front()->GetLocation().GetInt().GetFrom());
    // ORDER puts a null part between the intervals gathered so far: three intervals get two nulls.
    // The interval after ORDER is appended without one, which makes 3 + 2 + 1 = 6 parts.
    const auto& parts = r.Ftable().back()->GetLocation().GetMix().Get();
    ASSERT_EQ(6u, parts.size());
    std::vector<bool> nulls;
    for (const auto& part : parts) {
        nulls.push_back(part->IsNull());
    }
    EXPECT_EQ((std::vector<bool>{false, true, false, true, false, false}), nulls);
}

TEST(FeatureTableReader, ReadSeqAnnotIgnoresReaderFlags)
{
    // These flags would keep and report the unknown key if ReadSeqAnnot used them. The empty first
    // table and the silent listener below show that it does not.
    TReader reader(TReader::fReportUnrecognized | TReader::fKeepUnrecognized);
    std::istringstream in(">Feature lcl|s\n1\t10\tno_such_key\n>Feature lcl|t\n1\t5\tgene\n");
    CMessageListenerLenient listener;
    CReaderBase::TAnnots annots;
    // Both calls share this line reader, so the second one starts at the second table.
    CStreamLineReader lines(in);
    CRef<CSeq_annot> first = reader.ReadSeqAnnot(lines, &listener);
    CRef<CSeq_annot> second = reader.ReadSeqAnnot(lines, &listener);
    EXPECT_TRUE(first->GetData().GetFtable().empty());
    EXPECT_EQ(1u, second->GetData().GetFtable().size());
    EXPECT_EQ(0u, listener.Count());

    // The test owns the reader it gets from the factory. The cast proves the concrete type and
    // also fails on a null result.
    std::unique_ptr<CReaderBase> made(
        CReaderBase::GetReader(CFormatGuess::eFiveColFeatureTable, 0));
    EXPECT_NE(nullptr, dynamic_cast<CFeature_table_reader*>(made.get()));
}

TEST(FeatureTableReader, ReadingEndsAtTheEndOfInput)
{
    // Input with no lines gives no annotation, but blank lines alone give one. A blank line after
    // the last table does not add another.
    struct {
        const char* text;
        size_t annots;
    } cases[] = {
        {"", 0},
        {"\n\n", 1},   // lines but no table: one empty table
        {">Feature lcl|s\n1\t10\tgene\n", 1},
        {">Feature lcl|s\n1\t10\tgene\n>Feature lcl|t\n1\t5\tgene\n\n", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::unique_ptr<CReaderBase> reader(
            CReaderBase::GetReader(CFormatGuess::eFiveColFeatureTable, 0));
        std::istringstream in(c.text);
        CStreamLineReader lines(in);
        size_t read = 0;
        // The bound allows one read more than expected. A reader that fails to stop is then caught
        // by the ASSERT below instead of looping forever.
        while (read <= c.annots && reader->ReadSeqAnnot(lines)) {
            ++read;
        }
        ASSERT_EQ(c.annots, read);

        // The first stream is used up, so the stream overload gets a fresh copy of the text. The
        // same reader object serves both passes.
        std::istringstream again(c.text);
        CReaderBase::TAnnots annots;
        reader->ReadSeqAnnots(annots, again);
        EXPECT_EQ(c.annots, annots.size());
    }
}

TEST(FeatureTableReader, RefusalsAndBlankIds)
{
    struct CRefuse : CMessageListenerBase {
        bool PutError(const ILineError&) override { return false; }
    } refuse;
    // Positions in a table start at 1, so the 0 forces an error. The listener refuses it by
    // returning false, and the read must end with an exception.
    std::istringstream in(">Feature lcl|s\n0\t10\tgene\n");
    EXPECT_THROW(TReader::ReadPavletFeatureTable(in, 0, &refuse), CObjReaderLineException);

    // A table without an id builds nothing and says so.
    std::istringstream body("1\t10\tgene\n");
    CMessageListenerLenient listener;
    CRef<CSeq_annot> annot = TReader::ReadPavletFeatureTable(body, "", "", 0, &listener);
    EXPECT_TRUE(annot->GetData().GetFtable().empty());
    ASSERT_EQ(1u, listener.Count());
    EXPECT_EQ(eDiag_Error, listener.GetError(0).Severity());
}

TEST(FeatureTableReader, SingleFeatureEntryPoints)
{
    CRef<CSeq_loc> loc(new CSeq_loc);
    loc->SetNull();
    CRef<CSeq_feat> feat = TReader::CreateSeqFeat("gene", *loc);
    EXPECT_TRUE(feat->GetData().IsGene());
    // The addresses are compared, not the contents: the feature shares the caller's location
    // object, so a later change to that object also shows in the feature.
    EXPECT_EQ(loc.GetPointer(), &feat->GetLocation());
    // An unknown key still returns a feature. The caller recognises the failure by its data, which
    // has no type set.
    CRef<CSeq_feat> bad = TReader::CreateSeqFeat("no_such_key", *loc);
    EXPECT_EQ(CSeqFeatData::e_not_set, bad->GetData().Which());

    TReader::AddFeatQual(feat, "gene", "gene", "abc");
    TReader::AddFeatQual(feat, "gene", "pseudo", "");
    // The flag keeps the unknown qualifier in the free list. It is the one entry counted below,
    // because gene and pseudo went to fields of their own.
    TReader::AddFeatQual(feat, "gene", "bogus", "x", TReader::fKeepUnrecognized);
    EXPECT_EQ("abc", feat->GetData().GetGene().GetLocus());
    EXPECT_TRUE(feat->GetPseudo());
    ASSERT_EQ(1u, feat->GetQual().size());

    // Keys without an action of their own get the default given here, as CDS does. The lookup
    // ignores case: an action set for "Gene" is found for "GENE".
    CSimpleTableFilter filter(ITableFilter::eAction_Accept, false);
    filter.SetAction("Gene", ITableFilter::eAction_Reject);
    EXPECT_EQ(ITableFilter::eAction_Reject, filter.GetFeatAction("GENE"));
    EXPECT_EQ(ITableFilter::eAction_Accept, filter.GetFeatAction("CDS"));
}

} // namespace
