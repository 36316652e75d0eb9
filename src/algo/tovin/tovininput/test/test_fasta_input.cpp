// What the query input makes of FASTA text: ids, titles, intervals, masks,
// batches, and every message, exactly.

#include <algo/tovin/tovininput/tovin_input.hpp>
#include <algo/tovin/tovininput/tovin_input_aux.hpp>

#include <algo/tovin/api/tovin_exception.hpp>
#include <objects/general/User_field.hpp>
#include <objects/general/User_object.hpp>
#include <objects/seq/Bioseq.hpp>
#include <objects/seq/Seq_descr.hpp>
#include <objects/seq/Seqdesc.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objmgr/bioseq_handle.hpp>
#include <objmgr/object_manager.hpp>

#include "diag_test_util.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <sstream>
#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::tovin;
using namespace vorn::objects;

namespace {

// One query as "id|title|from-to|strand|mask"; a whole location shows "whole".
std::string s_Describe(const CTovinSearchQuery& query)
{
    const CSeq_loc& loc = *query.GetSeqLoc();
    CScope& scope = *query.GetScope();
    // The id comes from whichever form the location takes, since an interval and a whole location
    // store it in different places. A record with no residues arrives as a whole location, as the
    // "empty record" case shows.
    const CSeq_id& id = loc.IsInt() ? loc.GetInt().GetId() : loc.GetWhole();
    std::string title;
    CConstRef<CBioseq> seq = scope.GetBioseqHandle(id).GetCompleteBioseq();
    // A sequence without descriptors leaves the title empty, which prints as two bars in a row.
    // Were there several titles, the last would win.
    if (seq->IsSetDescr()) {
        for (const auto& desc : seq->GetDescr().Get()) {
            if (desc->IsTitle())
                title = desc->GetTitle();
        }
    }
    std::string where = "whole";
    // Coordinates are zero-based and inclusive, so four residues print as "0-3". The strand is
    // printed as its number and adds a field that "whole" lacks: "0-1|0|" against "whole|".
    if (loc.IsInt()) {
        where = std::to_string(loc.GetInt().GetFrom()) + "-" +
                std::to_string(loc.GetInt().GetTo()) + "|" +
                std::to_string(int(loc.GetInt().GetStrand()));
    }
    std::string mask;
    for (const auto& info : query.GetMaskedRegions()) {
        const CSeq_interval& ival = info->GetInterval();
        // Masks follow the order of GetMaskedRegions. For "mkLVmk" with masking on, the two
        // lower-case runs give "0-1,4-5"; no masks leave the last field empty.
        mask += (mask.empty() ? "" : ",") + std::to_string(ival.GetFrom()) + "-" +
                std::to_string(ival.GetTo());
    }
    return id.AsFastaString() + "|" + title + "|" + where + "|" + mask;
}

// Rows in s_Cases fill this struct by position, so a member added or moved here means changing the
// rows as well.
struct SCase {
    const char* name;
    std::string input;
    // When false, ids are counted as Query_1, Query_2 and so on, and the text after ">" becomes
    // the title. When true, the id is taken from the line and the title is what remains: ">a,b t"
    // gives "lcl|a_b" and "t".
    bool        parse_deflines;
    bool        lowercase;
    // Written one-based and inclusive, while the expected interval is zero-based: "3-5" gives 2-4.
    // An end past the sequence is clipped, so "3-50" on ten residues gives 2-9, but a start past
    // it, as in "11-20", is an error.
    const char* query_loc;      // as given on the command line, or null
    // Counted in residues, not queries. With 4, the first record's 4 residues fill a batch; the
    // second has 3, so the third is added whole and that batch ends at 5. Records are not split to
    // fit.
    unsigned    batch_size;
    // The queries of each batch, as s_Describe writes them, one text a batch
    // with "; " between queries.
    std::vector<std::string> batches;
    // Posted warnings, in order.
    std::vector<std::string> warnings;
    // The message of the exception that ends reading, or empty.
    std::string thrown;
};

// Exactly as long as the limit named in the title warning. It is used in both the input and the
// expected title, which shows that the warning leaves the title uncut. It stands above s_Cases so
// that it is constructed before the rows read it.
const std::string kFifty(50, 'M');

// Names must stay distinct once every character other than a letter or digit has become an
// underscore, because they turn into test names.
std::vector<SCase> s_Cases(void)
{
    // An empty batch list means that reading failed before a batch was complete, while {""} means
    // one batch without queries. The repeated ids show the difference: at size 10000 the error
    // strikes while the first batch is filling and nothing is returned, but at size 2 two batches
    // are already out when "q5" comes again.
    return {
        {"ids counted across batches", ">a first\nMKLV\n>b second\nMKL\n>c\nMK\n", false,
         false, nullptr, 4,
         {"lcl|Query_1|a first|0-3|0|", "lcl|Query_2|b second|0-2|0|; lcl|Query_3|c|0-1|0|"},
         {}, ""},
        {"title cut at a control character", ">q first\tsecond\nMK\n", false, false, nullptr,
         10000, {"lcl|Query_1|q first|0-1|0|"}, {}, ""},
        {"residues with no definition line", "MKLV\nMK\n", false, false, nullptr, 10000,
         {"lcl|Query_1||0-5|0|"}, {}, ""},
        {"parsed id with a range", ">id:11-20\nMKLVMKLVMKLV\n", true, false, nullptr, 10000,
         {"lcl|Query_1||0-11|0|"}, {}, ""},
        {"parsed id with a comma", ">a,b t\nMKLV\n", true, false, nullptr, 10000,
         {"lcl|a_b|t|0-3|0|"},
         {"CFastaReader: Near line 1, the sequence id string contains 'comma' symbol, which "
          "has been replaced with 'underscore' symbol. Please correct the sequence id string."},
         ""},
        // Ids that name nucleotide records leave the residues protein ones.
        {"parsed embl id", ">emb|X00001.1| t\nMKLVEFIPQ\n", true, false, nullptr, 10000,
         {"emb|X00001.1||t|0-8|0|"}, {}, ""},
        {"parsed vb id", ">vb|U00001.1|\nMKLVEFIPQ\n", true, false, nullptr, 10000,
         {"vb|U00001.1|||0-8|0|"}, {}, ""},
        {"parsed ddbj id", ">dbj|AB000001.1|\nMKLVEFIPQ\n", true, false, nullptr, 10000,
         {"dbj|AB000001.1|||0-8|0|"}, {}, ""},
        {"parsed tpg id", ">tpg|BK000001.1|\nMKLVEFIPQ\n", true, false, nullptr, 10000,
         {"tpg|BK000001.1|||0-8|0|"}, {}, ""},
        {"parsed trace id", ">gnl|ti|5\nMKLVEFIPQ\n", true, false, nullptr, 10000,
         {"gnl|ti|5||0-8|0|"}, {}, ""},
        // A repeated id is refused wherever the batches end.
        {"repeated id in one batch", ">q5\nMK\n>q6\nMK\n>q5\nMK\n", true, false, nullptr,
         10000, {}, {}, "CFastaReader: Seq-id lcl|q5 is a duplicate around line 5"},
        {"repeated id in another batch", ">q5\nMK\n>q6\nMK\n>q5\nMK\n", true, false, nullptr,
         2, {"lcl|q5||0-1|0|", "lcl|q6||0-1|0|"}, {},
         "CFastaReader: Seq-id lcl|q5 is a duplicate around line 5"},
        {"parsed ids without a definition line", "MKLV\n", true, false, nullptr, 10000,
         {}, {}, "CFastaReader: Input doesn't start with a defline or comment around line 1"},
        {"upper-cased, lower case masked", ">q\nmkLVmk\n", false, true, nullptr, 10000,
         {"lcl|Query_1|q|0-5|0|0-1,4-5"}, {}, ""},
        {"lower case without masking", ">q\nmkLVmk\n", false, false, nullptr, 10000,
         {"lcl|Query_1|q|0-5|0|"}, {}, ""},
        {"hyphens warned and dropped", ">q\nMK--LV\n", false, false, nullptr, 10000,
         {"lcl|Query_1|q|0-3|0|"},
         {"CFastaReader: Hyphens are invalid and will be ignored around line 2"}, ""},
        {"invalid residues with positions", ">q\nMKLV 1234\nMK%V\n", false, false, nullptr,
         10000, {"lcl|Query_1|q|0-6|0|"},
         {"FASTA-Reader: Ignoring invalid residues at position(s): On line 2: 6-9",
          "FASTA-Reader: Ignoring invalid residues at position(s): On line 3: 3"}, ""},
        {"implausible first line", ">q\n12345\n", false, false, nullptr, 10000, {}, {},
         "CFastaReader: Near line 2, there's a line that doesn't look like plausible data, "
         "but it's not marked as defline or comment."},
        {"empty record", ">q1\n>q2\nMK\n", false, false, nullptr, 10000,
         {"lcl|Query_1|q1|whole|; lcl|Query_2|q2|0-1|0|"}, {}, ""},
        {"empty input", "", false, false, nullptr, 10000, {""}, {}, ""},
        {"blank lines after the last record", ">q\nMK\n\n\n", false, false, nullptr, 10000,
         {"lcl|Query_1|q|0-1|0|"}, {}, ""},
        {"binary bytes", std::string("\x01\x02\xff\xfe\n", 5), false, false, nullptr, 10000,
         {}, {},
         "CFastaReader: Near line 1, there's a line that doesn't look like plausible data, "
         "but it's not marked as defline or comment."},
        {"a line of 1 MB", std::string(1 << 20, 'M') + "\n", false, false, nullptr, 10000,
         {"lcl|Query_1||0-1048575|0|"}, {}, ""},
        {"title ending in 50 residue letters", ">q x" + kFifty + "\nMK\n", false, false,
         nullptr, 10000, {"lcl|Query_1|q x" + kFifty + "|0-1|0|"},
         {"FASTA-Reader: Title ends with at least 50 valid amino acid characters.  Was the "
          "sequence accidentally put in the title line?"}, ""},
        {"query_loc inside", ">q\nMKLVMKLVMK\n", false, false, "3-5", 10000,
         {"lcl|Query_1|q|2-4|0|"}, {}, ""},
        {"query_loc end clipped", ">q\nMKLVMKLVMK\n", false, false, "3-50", 10000,
         {"lcl|Query_1|q|2-9|0|"}, {}, ""},
        {"query_loc at the last residue", ">q\nMKLVMKLVMK\n", false, false, "10-11", 10000,
         {"lcl|Query_1|q|9-9|0|"}, {}, ""},
        {"query_loc starting past the end", ">q\nMKLVMKLVMK\n", false, false, "11-20", 10000,
         {}, {}, "Invalid from coordinate (greater than sequence length)"},
        {"query_loc empty", ">q\nMKLV\n", false, false, "5-5", 10000, {}, {},
         "Failed to parse sequence range (range cannot be empty)"},
        {"query_loc reversed", ">q\nMKLV\n", false, false, "4-2", 10000, {}, {},
         "Failed to parse sequence range (start cannot be larger than stop)"},
    };
}

// Holds what a run produced in the same form as the last three members of SCase, so the test can
// compare them one to one.
struct SResult {
    std::vector<std::string> batches;
    std::vector<std::string> warnings;
    std::string              thrown;
};

SResult s_Read(const SCase& c)
{
    SResult result;
    // Declared outside the try block and ahead of the reading, so that warnings posted before an
    // exception can still be collected after it.
    vorn_test::CDiagCapture capture(eDiag_Warning);
    // Parsing the range belongs inside the try, because the messages for "5-5" and "4-2" come from
    // there and are expected in thrown like those of the reader.
    try {
        // Stays at its default when the case gives no query_loc, and then the intervals cover the
        // full sequence.
        TSeqRange range;
        if (c.query_loc)
            range = ParseSequenceRange(c.query_loc);
        CTovinInputSourceConfig config(SDataLoaderConfig(true, SDataLoaderConfig::EConfigOpts(0)),
                                       eNa_strand_other, c.lowercase, c.parse_deflines, range);
        // The stream and the source are declared before the input that reads through them, so they
        // are destroyed after it. The input is handed a bare pointer, and the CRef here keeps the
        // source alive.
        std::istringstream in(c.input);
        CRef<CTovinFastaInputSource> source(new CTovinFastaInputSource(in, config));
        CTovinInput input(source.GetPointer(), c.batch_size);
        CRef<CScope> scope(new CScope(*CObjectManager::GetInstance()));
        // A batch is requested before End() is asked, so empty input still yields one batch, which
        // is recorded as an empty text.
        do {
            CRef<CTovinQueryVector> batch = input.GetNextSeqBatch(*scope);
            std::string text;
            for (size_t i = 0; i < batch->Size(); ++i)
                text += (i ? "; " : "") + s_Describe(*batch->GetQuery(i));
            // Reached after the whole batch has been described, so an exception leaves the earlier
            // batches in the result and adds no partial one.
            result.batches.push_back(text);
        } while (!input.End());
    } catch (const CException& e) {
        result.thrown = e.GetMsg();
    }
    for (const auto& post : capture.Posted()) {
        // Severity and code are checked here for every post, so the cases need to list texts
        // alone. These checks do not stop the run, and the text is shown to identify the post that
        // failed.
        EXPECT_EQ(eDiag_Warning, post.severity) << post.text;
        EXPECT_EQ(1431, post.err_code) << post.text;
        result.warnings.push_back(post.text);
    }
    return result;
}

class CFastaInputMessages : public ::testing::TestWithParam<SCase> {};

TEST_P(CFastaInputMessages, Read)
{
    const SCase& c = GetParam();
    const SResult r = s_Read(c);
    // Three separate non-fatal checks, so a case that goes wrong shows its batches, warnings and
    // message together. Order matters in both lists.
    EXPECT_EQ(c.batches, r.batches);
    EXPECT_EQ(c.warnings, r.warnings);
    EXPECT_EQ(c.thrown, r.thrown);
}

INSTANTIATE_TEST_SUITE_P(Cases, CFastaInputMessages, ::testing::ValuesIn(s_Cases()),
                         [](const ::testing::TestParamInfo<SCase>& info) {
                             std::string name;
                             // Test names may hold only letters, digits and underscores, so
                             // "parsed id with a comma" becomes "parsed_id_with_a_comma". The cast
                             // is needed because isalnum is undefined for negative char values.
                             for (const char* p = info.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

// The verbatim definition line is kept only when asked for; the title and
// the residues are the same either way.
TEST(FastaInputDeflineRecord, KeptOnlyWhenAsked)
{
    for (const bool keep : {true, false}) {
        CTovinInputSourceConfig config(SDataLoaderConfig(true, SDataLoaderConfig::EConfigOpts(0)),
                                       eNa_strand_other, false, false, TSeqRange());
        // Set before the source is built, since the source receives the config in its constructor.
        config.SetKeepDeflineRecord(keep);
        std::istringstream in(">seq1  first one\nMKLV\n>seq2 [mod=x] second\nMKLVWQ\n");
        CRef<CTovinFastaInputSource> source(new CTovinFastaInputSource(in, config));
        // The limit of 1000 is far above the 4 + 6 residues of the input, so both records arrive
        // in one batch.
        CTovinInput input(source.GetPointer(), 1000);
        CRef<CScope> scope(new CScope(*CObjectManager::GetInstance()));
        CRef<CTovinQueryVector> batch = input.GetNextSeqBatch(*scope);
        // Fatal, unlike the checks below, because the loop uses the batch size to index arrays of
        // two entries.
        ASSERT_EQ(2u, batch->Size()) << keep;
        // The kept line includes the ">" and the title does not; otherwise they match, down to the
        // double space and the "[mod=x]" text.
        const char* const deflines[] = {">seq1  first one", ">seq2 [mod=x] second"};
        const char* const titles[] = {"seq1  first one", "seq2 [mod=x] second"};
        for (size_t i = 0; i < batch->Size(); ++i) {
            const CSeq_loc& loc = *batch->GetQuery(i)->GetSeqLoc();
            CConstRef<CBioseq> seq = scope->GetBioseqHandle(loc).GetCompleteBioseq();
            std::string title, defline;
            // Counting the user descriptors catches a line stored twice, which comparing the text
            // alone would miss.
            int users = 0;
            for (const auto& desc : seq->GetDescr().Get()) {
                if (desc->IsTitle())
                    title = desc->GetTitle();
                if (desc->IsUser()) {
                    ++users;
                    // The line is read from the first field of the user object, as a string.
                    defline = desc->GetUser().GetData().front()->GetData().GetStr();
                }
            }
            EXPECT_EQ(titles[i], title) << keep << " " << i;
            EXPECT_EQ(keep ? 1 : 0, users) << keep << " " << i;
            // With keep off no user descriptor is expected, so defline keeps its initial empty
            // value.
            EXPECT_EQ(keep ? deflines[i] : "", defline) << keep << " " << i;
            EXPECT_EQ(i == 0 ? 4u : 6u, seq->GetInst().GetLength()) << keep << " " << i;
        }
    }
}

} // namespace
