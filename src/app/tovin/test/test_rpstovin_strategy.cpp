// The built program with saved search strategies: a strategy it exported
// repeats the search, and a strategy it cannot use ends the run with a
// message, never a crash.
#include "rpstovin_run.hpp"

#include <objects/general/Object_id.hpp>
#include <objects/seq/Bioseq.hpp>
#include <objects/seq/Seq_descr.hpp>
#include <objects/seq/Seqdesc.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqset/Bioseq_set.hpp>
#include <objects/seqset/Seq_entry.hpp>
#include <objects/tovin/Tovin4_queries.hpp>
#include <objects/tovin/Tovin4_queue_search_request.hpp>
#include <objects/tovin/Tovin4_request.hpp>
#include <objects/tovin/Tovin4_request_body.hpp>
#include <serial/objostrxml.hpp>
#include <serial/serial.hpp>

#include <fstream>
#include <string>
#include <vector>

using namespace rpstovin_test;

namespace {

// Counts overlapping matches too, because each search resumes one character after the last hit:
// "aa" in "aaa" counts as 2. The callers pass a request header or a line break, which cannot
// overlap themselves, so there the result is a plain count.
size_t s_Count(const std::string& text, const std::string& what)
{
    // An empty `what` would match at every position and at the end of the text, giving the text's
    // length plus one, so callers pass real text.
    size_t n = 0;
    for (size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1))
        ++n;
    return n;
}

// Runs the built program inside the scratch directory m_Dir and passes files between runs there.
// Export leaves its strategy in saved.asn, and the tests either import that file as it is or edit
// the returned text into a second file. Each export writes to the same name, so a test must use or
// copy the old strategy before it exports again.
class RpsTovinStrategy : public CRpsTovinRun
{
protected:
    /// The program's own strategy for `args`, with its report.
    std::string Export(const std::vector<std::string>& args, std::string* report = nullptr)
    {
        // The query, database and export file are fixed here and the caller's options follow them,
        // so `args` should hold just what differs from the plain search.
        std::vector<std::string> all = {"-query", "query.fa", "-db", "profiles",
                                        "-export_search_strategy", "saved.asn"};
        all.insert(all.end(), args.begin(), args.end());
        // The checks are EXPECT and not ASSERT because gtest's ASSERT macros return without a
        // value, which a function returning a string does not allow. After a failed run the
        // function still goes on to read saved.asn, so callers assert on the text they need from
        // it.
        SResult r = Run(all);
        EXPECT_EQ(r.status, 0) << r.err;
        if (report)
            *report = r.out;
        return s_Slurp(m_Dir / "saved.asn");
    }
};

// An exported strategy, imported again, gives the same search and output.
TEST_F(RpsTovinStrategy, ImportRepeatsTheExportedSearch)
{
    // The first two entries of each row must be the output format and its value, because the
    // import below passes just those two again. What follows them is the search setting that has
    // to survive in the saved file.
    const std::vector<std::vector<std::string>> searches = {
        {"-outfmt", "6"},
        {"-outfmt", "7", "-evalue", "1e-60"},
        {"-outfmt", "0"},
        {"-outfmt", "6", "-query_loc", "31-200"},
        {"-outfmt", "6", "-seg", "yes", "-comp_based_stats", "0"},
        {"-outfmt", "6", "-searchsp", "100000"},
        {"-outfmt", "6", "-searchsp", "0"},
    };
    // For the second row the export runs with "-outfmt 7 -evalue 1e-60" and the import with
    // "-outfmt 7" alone. Equal reports then show that the threshold came from the strategy and not
    // from the command line.
    for (const auto& search : searches) {
        std::string report;
        const std::string saved = Export(search, &report);
        SCOPED_TRACE(search[1] + (search.size() > 2 ? " " + search[2] : ""));
        // Stops the test when no request was written, since the import that follows would then
        // fail for a reason that has nothing to do with the setting under test.
        ASSERT_NE(saved.find("Tovin4-request ::="), std::string::npos);
        std::vector<std::string> again = {"-import_search_strategy", "saved.asn"};
        // Copies just the format pair. Passing the whole row would let the command line supply the
        // setting, and the test would pass even if the strategy had lost it.
        again.insert(again.end(), search.begin(), search.begin() + 2);
        SResult r = Run(again);
        EXPECT_EQ(r.status, 0) << r.err;
        // Two empty reports would compare equal, so the exported run must have printed something
        // before the comparison means anything.
        EXPECT_FALSE(report.empty());
        EXPECT_EQ(r.out, report);
    }
}

TEST_F(RpsTovinStrategy, OneStrategyPerQueryBatch)
{
    // BATCH_SIZE=1 puts each query in a batch of its own, so the export file has to collect
    // several requests one after another. A file that was rewritten for each batch would hold just
    // the last one and fail the count.
    SResult r = Run({"-query", "query.fa", "-db", "profiles", "-outfmt", "6",
                     "-export_search_strategy", "saved.asn"},
                    "BATCH_SIZE=1");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string saved = s_Slurp(m_Dir / "saved.asn");
    std::ifstream query(m_Dir / "query.fa");
    // The expected number is read from the query file itself, one query for each line that starts
    // with '>', so adding a query to the file needs no change here.
    size_t queries = 0;
    for (std::string line; std::getline(query, line);)
        queries += !line.empty() && line[0] == '>';
    // With a single query one request would satisfy the comparison below whatever the batching
    // did. More than two queries make the count tell the cases apart.
    EXPECT_GT(queries, 2u);
    EXPECT_EQ(s_Count(saved, "Tovin4-request ::="), queries);
}

TEST_F(RpsTovinStrategy, CommandLineOverridesTheStrategy)
{
    // The returned text is not needed: the call is made for the file saved.asn, which both imports
    // below read. It holds a search limited to positions 31-200.
    Export({"-query_loc", "31-200"});
    // The query given wins, and the strategy's range is not applied to it.
    SResult full = Run({"-query", "query.fa", "-db", "profiles", "-outfmt", "6"});
    // The same query file is named again, now without a range. The output must equal that of the
    // full search, so a range of 31-200 carried over from the strategy would show up as a
    // difference.
    SResult r = Run({"-import_search_strategy", "saved.asn", "-query", "query.fa", "-outfmt", "6"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("Overriding query in saved strategy"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, full.out);

    // Naming the same database still counts as an override and brings the message. Just the status
    // and the message are checked here, since the strategy's range on the query still limits this
    // search.
    SResult db = Run({"-import_search_strategy", "saved.asn", "-db", "profiles", "-outfmt", "6"});
    EXPECT_EQ(db.status, 0) << db.err;
    EXPECT_NE(db.err.find("Overriding database/subject in saved strategy"), std::string::npos);
}

// Strategies come from outside: each case is one thing a file may hold
// that the program cannot use.
TEST_F(RpsTovinStrategy, StrategiesThatCannotBeUsed)
{
    // Opens two braces, one for the request and one for the search body, and leaves both open.
    // Each case closes them itself with " } }" after adding its own fields, and the truncated case
    // differs in leaving them open.
    const std::string head =
        "Tovin4-request ::= { body queue-search { program \"tovinp\", service \"rpstovin\", ";
    const std::string locs = "queries seq-loc-list { whole local str \"nosuch\" }, ";
    const std::string db = "subject database \"profiles\"";
    // One score for each cell of the matrix described below: 28 rows by 3 columns give 84 values.
    // Changing numRows or numColumns in the text means changing this loop too, or the size check
    // would answer before the case it is meant for.
    std::string scores;
    for (int i = 0; i < 28 * 3; ++i)
        scores += (i ? ", " : "") + std::string("1");
    // Builds a request whose query is a matrix, with the score list as the one variable part. The
    // list "1, 2" holds 2 values against 28 * 3 = 84 and meets the size check, while the full list
    // passes it and reaches the refusal of matrix queries as such.
    auto pssm = [&](const std::string& list) {
        return head
               + "queries pssm { pssm { isProtein TRUE, numRows 28, numColumns 3, query seq { "
                 "id { local str \"q\" }, inst { repr raw, mol aa, length 3, seq-data iupacaa "
                 "\"ACD\" } }, finalData { scores { "
               + list + " }, lambda { 3, 10, -1 }, kappa { 1, 10, -1 }, h { 4, 10, -1 } } } }, "
               + db + " } }\n";
    };
    struct SCase {
        const char* what;
        std::string text;
        int         status;
        std::string message;
    } cases[] = {
        {"not a request", "no strategy here\n", 1, "Failed to read search strategy"},
        {"truncated", head + locs, 1, "Failed to read search strategy"},
        // The reader's own words say why, and where.
        {"integer out of range", head + locs + db
                                     + ",\nalgorithm-options { { name \"HitlistSize\", value "
                                       "integer 99999999999 } } } }\n",
         1, "Failed to read search strategy: number overflow in line 2\n"},
        {"integer not a number", head + locs + db
                                     + ", algorithm-options { { name \"HitlistSize\", value "
                                       "integer abc } } } }\n",
         1, "Failed to read search strategy: bad number in line 1\n"},
        {"integer missing", head + locs + db
                                + ", algorithm-options { { name \"HitlistSize\", value "
                                  "integer } } } }\n",
         1, "Failed to read search strategy: bad number in line 1\n"},
        {"another body", "Tovin4-request ::= { body get-databases NULL }\n", 1,
         "No body in CTovin4_request"},
        {"matrix sizes and list disagree", pssm("1, 2"), 1,
         "PSSM has 28 rows and 3 columns, but its scores list holds 2 values"},
        {"matrix query", pssm(scores), 3,
         "PSSM found in saved strategy, but not supported for rpstovin"},
        {"unknown program", "Tovin4-request ::= { body queue-search { program \"nosuch\", "
                            "service \"weird\", " + locs + db + " } }\n",
         1, "Unsupported combination of program (nosuch) and service (weird)."},
        {"unknown option", head + locs + db
                               + ", algorithm-options { { name \"NoSuchThing\", value integer 3 } } } }\n",
         1, "The saved strategy holds an option this search cannot use: NoSuchThing\n"},
        // The ungapped X-drop-off is never saved: a file holding it is refused.
        {"ungapped X-drop-off", head + locs + db
                                    + ", algorithm-options { { name \"XDropoff\", value real "
                                      "{ 7, 10, 0 } } } } }\n",
         1, "The saved strategy holds an option this search cannot use: XDropoff\n"},
        {"known option in another form", head + locs + db
                                             + ", algorithm-options { { name \"WordSize\", value "
                                               "string \"3\" } } } }\n",
         1, "The saved strategy holds an option this search cannot use: WordSize\n"},
        {"query not found", head + locs + db + " } }\n", 1,
         "Query of the saved strategy not found: lcl|nosuch"},
        {"subjects as locations", head + locs + "subject seq-loc-list { whole local str \"x\" } } }\n",
         1, "The saved strategy's subject is not a database: rpstovin searches a database only"},
        {"porvane query run locally", head + locs + db
                                          + ", program-options { { name \"PorvaneQuery\", value "
                                            "string \"human[orgn]\" } } } }\n",
         255, "Porvane query 'human[orgn]' will not be processed locally.\nPlease use the -remote option."},
    };
    // All cases share one file name, each overwriting the one before, and the trace names the case
    // that failed. The report must be empty as well, so a refusal has to come before anything is
    // printed to standard output.
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        s_Put(m_Dir / "bad.asn", c.text);
        SResult r = Run({"-import_search_strategy", "bad.asn"});
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }

    // Subject sequences are refused whatever the report, never searched.
    const std::string own = Export({"-outfmt", "6"});
    // The edit depends on how the export spells and spaces this field. The assertion after it
    // catches a change of layout, which would otherwise make the replacement act on a position
    // that was never found.
    const size_t subject = own.find("subject database \"profiles\"");
    ASSERT_NE(subject, std::string::npos);
    std::string listed = own;
    // 27 is the length of the text searched for above, `subject database "profiles"` with its
    // quotes. It has to change with the database name, or part of the old field would stay behind
    // and the file would fail as unreadable instead of as a wrong subject.
    listed.replace(subject, 27,
                   "subject sequences { { id { local str \"subj1\" }, inst { repr raw, mol aa, "
                   "length 10, seq-data iupacaa \"MKVLAAGIVG\" } } }");
    s_Put(m_Dir / "bad.asn", listed);
    // The three formats must all give the same refusal, so no report writer may start its output
    // before the subject is checked.
    for (const char* format : {"6", "0", "5"}) {
        SCOPED_TRACE(format);
        SResult r = Run({"-import_search_strategy", "bad.asn", "-outfmt", format});
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find("subject is not a database"), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }

    // A stored range that selects nothing is refused, not searched.
    std::string saved = Export({"-query_loc", "31-200"});
    // The range is stored counting from zero, so the 31 of the command line appears as 30 in the
    // file.
    const size_t at = saved.find("value integer 30");
    ASSERT_NE(at, std::string::npos);
    // Replaces the 16 characters of "value integer 30". The new start of 250 lies past the end of
    // 31-200 however positions are counted, so the range covers no residue.
    saved.replace(at, 16, "value integer 250");
    s_Put(m_Dir / "bad.asn", saved);
    SResult r = Run({"-import_search_strategy", "bad.asn"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Invalid query range in saved strategy"), std::string::npos) << r.err;
}

// A strategy that cannot be written ends the run with that failure alone.
TEST_F(RpsTovinStrategy, StrategyThatCannotBeWritten)
{
    // On Linux /dev/full can be opened but refuses each write with "No space left on device". This
    // gives a failing write without filling a disk, and the error has to be noticed when the data
    // is flushed and not just when the file is opened.
    SResult r = Run({"-query", "query.fa", "-db", "profiles", "-outfmt", "6",
                     "-export_search_strategy", "/dev/full"});
    EXPECT_EQ(r.status, 6) << r.err;
    // Compares the whole error output and not a part of it, so a second message following from the
    // same failure would fail the test.
    EXPECT_EQ(r.err, "Error: [rpstovin] TOVIN failed to write output: Failed to write search "
                     "strategy: No space left on device\n");
}

// A value the command line would refuse is refused from a strategy too,
// with the command line's message; the command line may replace it.
TEST_F(RpsTovinStrategy, StrategyValuesMeetTheOptionChecks)
{
    // One export serves as the base for all the cases below. It is never changed itself: each case
    // gets an edited copy.
    const std::string saved = Export({"-outfmt", "6"});
    // Added last, so that it is the one of its name that counts.
    const size_t at = saved.rfind("\n    }\n  }\n}");
    ASSERT_NE(at, std::string::npos);
    // Inserts a further entry at the end of the last option list, in front of its closing brace.
    // The leading comma means that the list must already hold an entry. The lambda copies `saved`
    // on each call, so `at` stays valid and no case sees the option of another.
    auto with = [&](const std::string& option, const std::string& value) {
        std::string bad = saved;
        bad.insert(at, ",\n      { name \"" + option + "\", value " + value + " }");
        return bad;
    };
    // A real in braces is mantissa, base and exponent: { 1, 10, 9 } is 1e9, { 0, 10, 0 } is 0 and
    // { 1, 10, 308 } is 1e308, close to the largest double. The named values for infinity and
    // not-a-number need cases of their own, because a comparison with NaN is false and a simple
    // range test can let it through.
    struct SCase {
        const char* option;
        const char* value;
        const char* message;
    } cases[] = {
        {"WindowSize", "integer -2000000000",
         "Argument \"window_size\". Illegal value, expected >=0:  `-2000000000'"},
        {"WindowSize", "integer -1000", "Argument \"window_size\". Illegal value"},
        {"GapXDropoff", "real { 1, 10, 9 }", "Argument \"xdrop_gap\". Illegal value"},
        {"GapXDropoffFinal", "real { 0, 10, 0 }", "Argument \"xdrop_gap_final\". Illegal value"},
        {"DbLength", "big-integer -5", "Argument \"dbsize\". Illegal value, expected >=0"},
        {"EvalueThreshold", "real NOT-A-NUMBER",
         "expect value or cutoff score must be greater than zero"},
        {"EvalueThreshold", "cutoff e-value NOT-A-NUMBER",
         "expect value or cutoff score must be greater than zero"},
        {"GapTrigger", "real { 1, 10, 308 }", "gap_trigger must be between 0 and 1000000"},
        {"GapTrigger", "real PLUS-INFINITY", "gap_trigger must be between 0 and 1000000"},
        {"GapTrigger", "real NOT-A-NUMBER", "gap_trigger must be between 0 and 1000000"},
        // The SEG values go through the reading of -seg's text.
        {"SegFilteringLocut", "real NOT-A-NUMBER",
         "Saved strategy: Invalid input for filtering parameters"},
        {"SegFilteringHicut", "real PLUS-INFINITY",
         "Saved strategy: Invalid input for filtering parameters"},
    };
    // The trace joins name and value because several cases share an option name. The expected text
    // is searched for within the error output, so a case may give just the start of a message.
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::string(c.option) + " " + c.value);
        s_Put(m_Dir / "bad.asn", with(c.option, c.value));
        SResult r = Run({"-import_search_strategy", "bad.asn", "-outfmt", "6"});
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    // The command line replaces the length of a database it names ...
    s_Put(m_Dir / "bad.asn", with("DbLength", "big-integer -5"));
    // This is the same DbLength of -5 that the loop above saw refused. With -db and -dbsize both
    // on the command line the stored length is no longer used, and the run succeeds.
    SResult r = Run({"-import_search_strategy", "bad.asn", "-outfmt", "6", "-db", "profiles",
                     "-dbsize", "1000"});
    EXPECT_EQ(r.status, 0) << r.err;
    // ... but not a value of a saved search it cannot change.
    s_Put(m_Dir / "bad.asn", with("GapXDropoff", "real { 1, 10, 9 }"));
    // The value given here, 20, would be acceptable by itself. The run must still fail on the
    // stored 1e9, so the checks have to look at the strategy's own values and not just at the
    // final command line.
    r = Run({"-import_search_strategy", "bad.asn", "-outfmt", "6", "-xdrop_gap", "20"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("Argument \"xdrop_gap\". Illegal value"), std::string::npos) << r.err;
}

// Line breaks in a strategy's titles and ids (which XML can carry) stay
// inside their definition lines: the queries searched are the strategy's.
TEST_F(RpsTovinStrategy, LineBreaksInQueryTitlesAndIdsForgeNoQuery)
{
    using namespace vorn;
    using namespace vorn::objects;
    // Kept to compare with the run on the altered strategy: the changed titles and ids may not
    // alter the number of result lines.
    std::string report;
    Export({"-outfmt", "6 qseqid qlen sseqid"}, &report);
    // The strategy is edited as an object and not as text, since line breaks have to get into the
    // strings themselves, past the quoting of a file format.
    CRef<CTovin4_request> request(new CTovin4_request);
    {
        std::ifstream in(m_Dir / "saved.asn");
        in >> MSerial_Format_AsnText() >> *request;
    }
    // A reference into the request, so the edits below change the object that is written out
    // later. A copy of the list would need to be put back first.
    auto& entries = request->SetBody().SetQueue_search().SetQueries().SetBioseq_set().SetSeq_set();
    // The title of the first query and the id of the second are altered, so the test cannot go on
    // with fewer than two entries.
    ASSERT_GE(entries.size(), 2u);
    // Starts with a line break and '>', followed by a name and residues, and ends with a line
    // break. Copied unchanged into a FASTA definition line, it would end that line and begin a
    // further record named "forged".
    const std::string forged = "\n>forged MKVLAAGIVGLLLAQWERTYIPASDFGHKLCVNMMKVLAA\n";
    CBioseq& first = entries.front()->SetSeq();
    // Adds the text to whatever title descriptions the query has and leaves the other kinds alone.
    // The title's own words stay in front of it, as in an ordinary definition line.
    for (CRef<CSeqdesc>& desc : first.SetDescr().Set()) {
        if (desc->IsTitle())
            desc->SetTitle(desc->GetTitle() + forged);
    }
    // The id is tested on another query than the title, so that a failure in one does not hide the
    // other.
    CBioseq& second = (*std::next(entries.begin()))->SetSeq();
    second.SetId().front()->SetLocal().SetStr("Query_2" + forged);
    {
        // Written the way the program reads XML strategies.
        std::ofstream file(m_Dir / "evil.xml");
        // The stream object does not own `file`. It is declared after it and therefore destroyed
        // first, which lets it finish its output while the file is still open. The enclosing block
        // makes both end before the program runs and reads evil.xml.
        CObjectOStreamXml out(file, eNoOwnership);
        out.SetEnforcedStdXml(true);
        out.Write(request.GetPointer(), request->GetThisTypeInfo());
    }
    // The same three columns as in the export: the id shows what became of the line break, and the
    // query length shows whether residues were added or lost.
    SResult r = Run({"-import_search_strategy", "evil.xml", "-outfmt", "6 qseqid qlen sseqid"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The text stays in the id it was part of; no query of that name exists.
    EXPECT_EQ(("\n" + r.out).find("\nforged"), std::string::npos) << r.out;
    // The line break of the altered id appears as an underscore, so "Query_2", a line break and
    // ">forged" become one name on one line. This also shows that the altered id really reached
    // the report.
    EXPECT_NE(r.out.find("lcl|Query_2_>forged"), std::string::npos) << r.out;
    // Every query of the export is searched with its own residues.
    EXPECT_EQ(s_Count(r.out, "\n"), s_Count(report, "\n")) << r.out;
    // The length of 290 ties the hit to the unaltered residues of query1: a title that spilled
    // into the sequence would change it.
    EXPECT_NE(r.out.find("query1\t290\tfam045"), std::string::npos) << r.out;
    // This hit is matched by query length and family alone, without its query id.
    EXPECT_NE(r.out.find("\t151\tfam013"), std::string::npos) << r.out;
}

}  // namespace
