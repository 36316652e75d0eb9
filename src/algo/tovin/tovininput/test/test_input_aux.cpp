/*
 * Tests the helpers that prepare search input and output: batch sizes, formatting limits, sequence
 * ranges, checks for empty sequences, output files that are reopened, and reading FASTA text into
 * queries. Most tests run a table of cases through one function and compare either the values or
 * the exact error text. The sequence tests build small protein records with s_Raw, group them with
 * s_Set, and use s_Error to turn an expected exception into its message. The batch size depends on
 * an environment variable, so those cases hold a guard that sets it and clears it again.
 */
#include <algo/tovin/tovininput/tovin_input_aux.hpp>

#include <algo/tovin/api/tovin_exception.hpp>
#include <corelib/vornfile.hpp>
#include <objects/general/Object_id.hpp>
#include <objects/seq/Bioseq.hpp>
#include <objects/seq/Delta_ext.hpp>
#include <objects/seq/Delta_seq.hpp>
#include <objects/seq/Seq_ext.hpp>
#include <objects/seq/Seq_inst.hpp>
#include <objects/seq/Seq_literal.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objects/seqset/Bioseq_set.hpp>
#include <objects/seqset/Seq_entry.hpp>
#include <objmgr/object_manager.hpp>

#include "file_test_util.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <fstream>
#include <sstream>
#include <unistd.h>

using namespace vorn;
using namespace vorn::tovin;
using namespace vorn::objects;

namespace {

// Fixes BATCH_SIZE for one scope. A null value removes the variable, so that a setting inherited
// from the shell cannot disturb the default sizes. The destructor clears the variable and does not
// bring back an earlier value, so guards should not be nested.
struct SBatchEnv {
    explicit SBatchEnv(const char* value)
    {
        if (value) setenv("BATCH_SIZE", value, 1); else unsetenv("BATCH_SIZE");
    }
    ~SBatchEnv() { unsetenv("BATCH_SIZE"); }
};

TEST(InputAux, QueryBatchSize)
{
    {
        SBatchEnv env(nullptr);
        // With the variable unset the size depends on the program and the flags. For eMapper the
        // second flag brings 50000000 down to 10000, and a false last flag gives 0 instead of a
        // default.
        EXPECT_EQ(GetQueryBatchSize(eRPSTovin, false, false, true), 10000);
        EXPECT_EQ(GetQueryBatchSize(eMapper, false, false, true), 50000000);
        EXPECT_EQ(GetQueryBatchSize(eMapper, false, true, true), 10000);
        EXPECT_EQ(GetQueryBatchSize(eMapper, false, false, false), 0);
        EXPECT_EQ(GetQueryBatchSize(eTovinx, true, false, true), 10002);
    }
    {
        SBatchEnv env("500");
        // The variable wins over program and flags: even the call that gave 0 above now gives 500.
        EXPECT_EQ(GetQueryBatchSize(eRPSTovin, false, true, true), 500);
        EXPECT_EQ(GetQueryBatchSize(eMapper, false, false, false), 500);
    }
    // A batch of 0 residues would never finish the input.
    // Neither would a value that is not a number: both name the setting.
    for (const char* bad : {"0", "-3", "12x", "abc"}) {
        // A new guard for each value. "12x" shows that a number with trailing letters is refused
        // and not read as 12.
        SBatchEnv env(bad);
        try {
            GetQueryBatchSize(eRPSTovin, false, false, true);
            ADD_FAILURE() << bad;
        } catch (const CInputException& e) {
            EXPECT_EQ(e.GetErrCode(), CInputException::eInvalidInput);
            EXPECT_NE(std::string(e.GetMsg()).find("BATCH_SIZE"), std::string::npos);
        }
    }
}

TEST(InputAux, FormattingParams)
{
    // Descriptions follow the maximum and the overview stops at 100. Alignments stay at 100 up to
    // 499, then become half the maximum with a ceiling of 1000: 500 gives 250, while 2001 and 5000
    // both give 1000.
    struct { TSeqPos max; TSeqPos descr, aligns, overview; } cases[] = {
        {100, 100, 100, 100}, {499, 499, 100, 100}, {500, 500, 250, 100},
        {2001, 2001, 1000, 100}, {5000, 5000, 1000, 100}, {50, 50, 50, 50},
    };
    for (const auto& c : cases) {
        TSeqPos d = 0, a = 0, o = 0;
        CalculateFormattingParams(c.max, &d, &a, &o);
        EXPECT_EQ(d, c.descr) << c.max;
        EXPECT_EQ(a, c.aligns) << c.max;
        EXPECT_EQ(o, c.overview) << c.max;
    }
    TSeqPos d = 0, a = 0, o = 0;
    // The message lists descriptions, overview, then alignments, which is not the order of the
    // parameters.
    EXPECT_EQ(CalculateFormattingParams(500, &d, &a, &o),
              "Number of descriptions overridden to 500, number of overview alignments "
              "overridden to 100, number of alignments overridden to 250.");
    // A null output is skipped and left out of the message; with all three null the message is
    // empty.
    EXPECT_EQ(CalculateFormattingParams(50, nullptr, &a, nullptr),
              "Number of alignments overridden to 50.");
    EXPECT_EQ(CalculateFormattingParams(50, nullptr, nullptr, nullptr), "");
}

TEST(InputAux, SequenceRanges)
{
    const std::string kPrefix = "Failed to parse sequence range";
    const TSeqPos kOpen = TSeqRange::GetWholeToOpen();
    // Text ranges count from 1 and include both ends, while results count from 0 and exclude the
    // end: "10-20" becomes 9 to 20. The open-end parser also takes "10-" up to the end, "5" as the
    // single position 4 to 5, and "10-10", whereas the strict one refuses "5-5". In "1-5-9" the
    // middle number has no effect. Rows with an error leave the positions at 0, and these are not
    // compared.
    struct { const char* text; bool open_end; TSeqPos from, to_open; const char* error; } cases[] = {
        {"10-20", false, 9, 20, nullptr},
        {"20-10", false, 0, 0, " (start cannot be larger than stop)"},
        {"5-5", false, 0, 0, " (range cannot be empty)"},
        {"0-5", false, 0, 0, " (range elements cannot be less than or equal to 0)"},
        {"1--5", false, 0, 0, " (Format: start-stop)"},
        {"", false, 0, 0, " (Format: start-stop)"},
        {"7", false, 0, 0, " (Format: start-stop)"},
        {"10-", true, 9, kOpen, nullptr},
        {"10-10", true, 9, 10, nullptr},
        {"5", true, 4, 5, nullptr},
        {"1-5-9", true, 0, 9, nullptr},
        {"-10", true, 0, 0, " (start cannot be empty)"},
        {"", true, 0, 0, " (start cannot be empty)"},
        {"0-", true, 0, 0, " (range elements cannot be less than or equal to 0)"},
        {"9-3", true, 0, 0, " (start cannot be larger than stop)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Wrapped in a lambda so that the call happens where it is used: outside the try block for
        // valid rows, inside it for failing ones.
        auto parse = [&c]() {
            return c.open_end ? ParseSequenceRangeOpenEnd(c.text) : ParseSequenceRange(c.text);
        };
        if (c.error == nullptr) {
            const TSeqRange r = parse();
            EXPECT_EQ(r.GetFrom(), c.from);
            EXPECT_EQ(r.GetToOpen(), c.to_open);
            continue;
        }
        try {
            parse();
            ADD_FAILURE() << "no error";
        } catch (const CTovinException& e) {
            EXPECT_EQ(e.GetErrCode(), CTovinException::eInvalidArgument);
            EXPECT_EQ(e.GetMsg(), kPrefix + c.error);
        }
    }
    try {
        // The second argument replaces the default start of the message; the reason in brackets
        // stays the same.
        ParseSequenceRange("5-5", "Invalid query location");
        ADD_FAILURE();
    } catch (const CTovinException& e) {
        EXPECT_EQ(e.GetMsg(), "Invalid query location (range cannot be empty)");
    }
    // Text that is not a number is only promised to give some CException, so neither its code nor
    // its message is checked.
    EXPECT_THROW(ParseSequenceRange("a-5"), CException);
}

// Builds a protein record with a local id. Empty letters leave the sequence data unset, not set to
// an empty string, and `set_length` false leaves the length unset even when there are letters. The
// tests use both as forms of an empty sequence.
CRef<CBioseq> s_Raw(const std::string& id, const std::string& letters, bool set_length = true)
{
    CRef<CBioseq> seq(new CBioseq);
    CRef<CSeq_id> sid(new CSeq_id);
    sid->SetLocal().SetStr(id);
    seq->SetId().push_back(sid);
    seq->SetInst().SetRepr(CSeq_inst::eRepr_raw);
    seq->SetInst().SetMol(CSeq_inst::eMol_aa);
    if (set_length)
        seq->SetInst().SetLength(TSeqPos(letters.size()));
    if (!letters.empty())
        seq->SetInst().SetSeq_data().SetIupacaa().Set(letters);
    return seq;
}

// Wraps each record in an entry of its own, in the given order. An empty list gives a set that
// exists but has no entries, which is a different case from a null set.
CRef<CBioseq_set> s_Set(std::initializer_list<CRef<CBioseq>> seqs)
{
    CRef<CBioseq_set> set(new CBioseq_set);
    for (const CRef<CBioseq>& s : seqs) {
        CRef<CSeq_entry> entry(new CSeq_entry);
        entry->SetSeq(*s);
        set->SetSeq_set().push_back(entry);
    }
    return set;
}

// Returns the message of the input error thrown by `f`, or an empty string if nothing was thrown.
// It also checks the error code, so callers compare only the text. Exceptions of other types pass
// through and fail the test.
std::string s_Error(const std::function<void()>& f)
{
    try {
        f();
    } catch (const CInputException& e) {
        EXPECT_EQ(e.GetErrCode(), CInputException::eEmptyUserInput);
        return e.GetMsg();
    }
    return "";
}

TEST(InputAux, EmptySequences)
{
    // Starts with old text to show that the check replaces the string and does not append to it.
    std::string warnings = "stale";
    CheckForEmptySequences(s_Set({s_Raw("a", "MKV"), s_Raw("b", ""), s_Raw("c", "MK")}),
                           warnings);
    EXPECT_EQ(warnings, "The following sequences had no sequence data:lcl|b");
    // When every sequence is empty the result is an error instead of a warning. The second record
    // has a letter but no length, and still counts as empty.
    EXPECT_EQ(s_Error([&] { CheckForEmptySequences(s_Set({s_Raw("a", ""), s_Raw("b", "K", false)}),
                                                   warnings); }),
              "Query contains no sequence data");
    // A set without entries is reported as having no data, while the null set and the empty query
    // lists below are reported as no sequences at all.
    EXPECT_EQ(s_Error([&] { CheckForEmptySequences(s_Set({}), warnings); }),
              "Query contains no sequence data");
    EXPECT_EQ(s_Error([&] { CheckForEmptySequences(CRef<CBioseq_set>(), warnings); }),
              "No sequences provided");
    EXPECT_EQ(s_Error([&] { CheckForEmptySequences(TSeqLocVector(), warnings); }),
              "No sequences provided");
    EXPECT_EQ(s_Error([&] { CheckForEmptySequences(CRef<CTovinQueryVector>(new CTovinQueryVector),
                                                   warnings); }),
              "No sequences provided");

    // The query objects hold only a location and a scope, so each record must be in the scope for
    // its location to lead to a sequence. One scope serves all three queries.
    CRef<CScope> scope(new CScope(*CObjectManager::GetInstance()));
    CRef<CTovinQueryVector> queries(new CTovinQueryVector);
    for (auto seq : {s_Raw("q1", "MKVL"), s_Raw("q2", ""), s_Raw("q3", "AC")}) {
        CRef<CSeq_entry> entry(new CSeq_entry);
        entry->SetSeq(*seq);
        scope->AddTopLevelSeqEntry(*entry);
        CRef<CSeq_loc> loc(new CSeq_loc);
        loc->SetWhole().Assign(*seq->GetId().front());
        queries->AddQuery(CRef<CTovinSearchQuery>(new CTovinSearchQuery(*loc, *scope)));
    }
    // The string still holds the text about "b" from the first check, so finding only "q2" shows
    // again that it is replaced.
    CheckForEmptySequences(queries, warnings);
    EXPECT_EQ(warnings, "The following sequences had no sequence data:lcl|q2");
}

TEST(InputAux, RawSequenceData)
{
    EXPECT_TRUE(HasRawSequenceData(*s_Raw("a", "MKV")));
    EXPECT_FALSE(HasRawSequenceData(*s_Raw("a", "")));

    CRef<CBioseq> virt = s_Raw("v", "");
    // A virtual sequence counts as having its data although no letters are stored, unlike the raw
    // record without letters above.
    virt->SetInst().SetRepr(CSeq_inst::eRepr_virtual);
    EXPECT_TRUE(HasRawSequenceData(*virt));

    CRef<CBioseq> delta = s_Raw("d", "");
    delta->SetInst().SetRepr(CSeq_inst::eRepr_delta);
    CRef<CDelta_seq> lit(new CDelta_seq);
    // The literal has a length but no residues, and that is enough for the delta to count as
    // complete.
    lit->SetLiteral().SetLength(10);
    delta->SetInst().SetExt().SetDelta().Set().push_back(lit);
    EXPECT_TRUE(HasRawSequenceData(*delta));
    // Added to the same delta, behind the literal. A single piece that points to another sequence
    // is enough to turn the answer to false.
    CRef<CDelta_seq> loc(new CDelta_seq);
    loc->SetLoc().SetWhole().SetLocal().SetStr("x");
    delta->SetInst().SetExt().SetDelta().Set().push_back(loc);
    EXPECT_FALSE(HasRawSequenceData(*delta));
}

std::string s_Slurp(const std::string& name)
{
    return vorn_test::ReadFile(name);
}

TEST(InputAux, AutoOutputFileReset)
{
    const std::string base = CDirEntry::GetTmpName();
    {
        // Each GetStream call starts the file afresh, so the second text replaces the first. The
        // flush puts the text on disk, because the file is read while the object still has it
        // open.
        CRef<CAutoOutputFileReset> reset(new CAutoOutputFileReset(base));
        *reset->GetStream() << "first" << std::flush;
        *reset->GetStream() << "second" << std::flush;
        EXPECT_EQ(s_Slurp(base), "second");
    }
    {
        // With a starting number, each GetStream call opens a new file instead: base.1, then
        // base.2. The plain file is not touched and still holds "second" from the block above.
        CRef<CAutoOutputFileReset> versions(new CAutoOutputFileReset(base, 1));
        *versions->GetStream() << "one" << std::flush;
        *versions->GetStream() << "two" << std::flush;
    }
    EXPECT_EQ(s_Slurp(base + ".1"), "one");
    EXPECT_EQ(s_Slurp(base + ".2"), "two");
    EXPECT_EQ(s_Slurp(base), "second");
    for (const std::string& name : {base, base + ".1", base + ".2"})
        unlink(name.c_str());

    // A file that cannot be opened is an error, not a stream left failed.
    CRef<CAutoOutputFileReset> bad(new CAutoOutputFileReset(base + "/no/such/dir/out"));
    // The constructor above ran outside the check, so the error is expected from GetStream, when
    // the file is opened.
    EXPECT_THROW(bad->GetStream(), CInputException);
}

} // namespace

namespace {

TEST(InputAux, ReadSequencesToTovin)
{
    // The second record has a hyphen among its 8 letters, which makes 9 characters.
    std::istringstream in(">a\nACGTACGT\n>b\nAC-GTACGT\n");
    CRef<CTovinQueryVector> seqs;
    CRef<CScope> scope = ReadSequencesToTovin(in, false, TSeqRange(1, 6), false, false, seqs,
                                              true);
    ASSERT_EQ(seqs->Size(), 2u);
    // The queries carry numbered subject ids instead of the names "a" and "b" from the input.
    const char* ids[] = {"lcl|Subject_1", "lcl|Subject_2"};
    for (size_t i = 0; i < 2; ++i) {
        const CSeq_interval& ival = seqs->GetSeqLoc(i)->GetInt();
        EXPECT_EQ(ival.GetId().AsFastaString(), ids[i]);
        EXPECT_EQ(ival.GetFrom(), 1u);
        // The range 1 to 6 excludes its end, while an interval includes it, hence 5.
        EXPECT_EQ(ival.GetTo(), 5u);
        // Both queries must share the returned scope, since the length below is looked up through
        // it.
        EXPECT_EQ(seqs->GetScope(i).GetPointer(), scope.GetPointer());
    }
    // The hyphen became a residue, so the second sequence is one longer.
    EXPECT_EQ(scope->GetSequenceLength(seqs->GetSeqLoc(1)->GetInt().GetId()), 9u);
}

} // namespace
