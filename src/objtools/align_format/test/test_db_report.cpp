// The database block at the top and the bottom of a report, the query and
// subject acknowledgements, database records and small lookups.

#include "format_fixtures.hpp"
#include <objtools/tovin/seqdb_reader/seqdbcommon.hpp>

#include "seqdb_writer.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

namespace {

// Checks report text by letting the U functions write into string streams and comparing the result
// with expected strings. The records made by TwoDatabases let the printer be tested without a
// database on disk; later tests fill the same record type from scan-mode totals, or from small
// volumes written to a temporary directory, and hand it to the same printer. Query gives the
// sequence behind the acknowledgement lines. The last test turns to lookups that go through a
// scope, so it loads its sequences before it asks about them.
std::vector<U::SDbInfo> TwoDatabases(void)
{
    std::vector<U::SDbInfo> dbs(2);
    dbs[0].title = "A";
    dbs[0].date = "Jan 1, 2026  1:00 PM";
    dbs[0].sequence_count = 10;
    dbs[0].total_letters = 1000;
    dbs[1].title = "B";
    dbs[1].date = "Feb 2, 2026  2:00 PM";
    dbs[1].sequence_count = 20;
    dbs[1].total_letters = 2500;
    return dbs;
}

// Gives a length but no residues: the acknowledgement lines need just the id, the title and the
// length, as in "q1 a small protein" and "Length=120".
CRef<CBioseq> Query(void)
{
    return ReadAsn<CBioseq>(
        "Bioseq ::= { id { local str \"q1\" }, descr { title \"a small protein\" }, "
        "inst { repr raw, mol aa, length 120 } }");
}

}

TEST(DbReport, TopAndBottomForms)
{
    std::vector<U::SDbInfo> dbs = TwoDatabases();
    std::ostringstream top;
    // The last argument true asks for the top form, one block for the whole list: titles joined by
    // "; ", 10 + 20 = 30 sequences and 1,000 + 2,500 = 3,500 letters.
    U::PrintDbReport(dbs, 80, top, true);
    EXPECT_EQ(top.str(), "Database: A; B\n           30 sequences; 3,500 total letters\n\n");

    std::ostringstream bottom;
    // With false the records are not summed: they follow one another in list order, each with its
    // own date and totals.
    U::PrintDbReport(dbs, 80, bottom, false);
    EXPECT_EQ(bottom.str(),
              "  Database: A\n    Posted date:  Jan 1, 2026  1:00 PM\n"
              "  Number of letters in database: 1,000\n"
              "  Number of sequences in database:  10\n\n"
              "  Database: B\n    Posted date:  Feb 2, 2026  2:00 PM\n"
              "  Number of letters in database: 2,500\n"
              "  Number of sequences in database:  20\n\n");

    // The subset flag replaces the title and date of the first record and changes "in database" to
    // "searched". The second record keeps the ordinary form and gains the mask line, because its
    // mask name is set. The total 1234567 needs two separators.
    dbs[0].is_subset = true;
    dbs[0].total_letters = 1234567;
    dbs[1].mask_name = "seg";
    dbs[1].mask_options = "window 12";
    std::ostringstream subset;
    U::PrintDbReport(dbs, 80, subset, false);
    EXPECT_EQ(subset.str(),
              "  Subset of the database(s) listed below\n"
              "  Number of letters searched: 1,234,567\n"
              "  Number of sequences searched:  10\n\n"
              "  Database: B\n  Masked using: 'seg', options: 'window 12'\n"
              "    Posted date:  Feb 2, 2026  2:00 PM\n"
              "  Number of letters in database: 2,500\n"
              "  Number of sequences in database:  20\n\n");

    std::ostringstream none;
    // An empty list writes nothing at all, not even the "Database:" heading.
    U::PrintDbReport(std::vector<U::SDbInfo>(), 80, none, true);
    EXPECT_EQ(none.str(), "");
}

TEST(DbReport, Acknowledgements)
{
    CRef<CBioseq> query = Query();
    struct SCase { bool html, tabular; const char* rid; const char* text; };
    // The tabular form has neither a length nor a closing newline, and a request id gets a "#"
    // line of its own. HTML changes just the label, and an empty request id leaves its line out.
    const SCase cases[] = {
        {false, false, "", "Query= q1 a small protein\n\nLength=120\n"},
        {false, false, "R1", "Query= q1 a small protein\n\nLength=120\n\nRID: R1\n"},
        {false, true, "", "# Query: q1 a small protein"},
        {false, true, "R1", "# Query: q1 a small protein\n# RID: R1"},
        {true, false, "", "<b>Query=</b> q1 a small protein\n\nLength=120\n"},
    };
    for (const SCase& c : cases) {
        std::ostringstream out;
        U::AcknowledgeTovinQuery(*query, 80, out, true, c.html, c.tabular, c.rid);
        EXPECT_EQ(out.str(), c.text) << c.html << c.tabular << c.rid;
    }
    std::ostringstream subject;
    // The tabular subject line shows the title alone; the id q1, which the query line has, does
    // not appear.
    U::AcknowledgeTovinSubject(*query, 80, subject, false, false, true);
    EXPECT_EQ(subject.str(), "# Subject: a small protein");
    // This sequence has no length, so the expected text ends after the title without a "Length="
    // line. Its title holds the characters that HTML output must encode.
    CRef<CBioseq> html = ReadAsn<CBioseq>(
        "Bioseq ::= { id { local str \"q1\" }, descr { title \"x<y & z\" }, "
        "inst { repr raw, mol aa } }");
    std::ostringstream encoded;
    U::AcknowledgeTovinQuery(*html, 80, encoded, true, true);
    EXPECT_EQ(encoded.str(), "<b>Query=</b> q1 x&lt;y &amp; z\n");
}

TEST(DbReport, Records)
{
    // Starting with three records shows that the call replaces the list: a single record is left
    // afterwards.
    std::vector<U::SDbInfo> dbs(3);
    std::string tag;
    U::FillScanModeTovinDbInfo(dbs, true, 3, 450, tag);
    // An assertion that ends the test, since the lines below index the first record and must not
    // run on an empty list.
    ASSERT_EQ(dbs.size(), 1u);
    EXPECT_EQ(dbs[0].title, "User specified sequence set.");
    EXPECT_EQ(dbs[0].date, "Unknown");
    EXPECT_EQ(dbs[0].db_names, "Unknown");
    EXPECT_EQ(dbs[0].sequence_count, 3);
    EXPECT_EQ(dbs[0].total_letters, 450);
    // A tag that is not empty goes into the title as the input's name, before the closing full
    // stop. The list still holds the first call's record, which is overwritten, and the false
    // argument now clears the protein flag.
    tag = "file.fa";
    U::FillScanModeTovinDbInfo(dbs, false, 3, 450, tag);
    EXPECT_EQ(dbs[0].title, "User specified sequence set (Input: file.fa).");
    EXPECT_FALSE(dbs[0].is_protein);
    std::ostringstream bottom;
    U::PrintDbReport(dbs, 80, bottom, false);
    // The "Unknown" date of a scan-mode record is printed like a real one; the line is not
    // dropped.
    EXPECT_NE(bottom.str().find("    Posted date:  Unknown\n"), std::string::npos);

    std::vector<U::SDbInfo> blank(1);
    // A string of blanks holds no database name, so the record put in beforehand is removed and
    // the list ends up empty.
    U::GetTovinDbInfo(blank, "   ", true, -1);
    EXPECT_TRUE(blank.empty());
}

// Records filled from local databases: the reader's names, title, date and
// totals; a database without a title shows its name; one that cannot be
// opened ends the call with the reader's error.
TEST(DbReport, RecordsOfLocalDatabases)
{
    vorn::tovin_test::CTempDir dir;
    const std::string titled = dir.Path() + "/titled", untitled = dir.Path() + "/untitled";
    // Two sequences of 4 and 2 residues give the totals 2 and 6 expected below. No date is passed,
    // so the record must show DefaultDate(); the second volume sets its own date and leaves the
    // title empty.
    vorn::seqdb_test::WriteProteinVolume(titled, {{1, 2, 3, 4}, {5, 6}}, "Two domains");
    vorn::seqdb_test::WriteProteinVolume(untitled, {{7, 8, 9}}, "", "Mar 3, 2026  3:00 PM");

    std::vector<U::SDbInfo> dbs;
    // One string carries both names, separated by a blank, and the records come back in that
    // order. The -1 asks for no mask algorithm, so the mask name stays empty.
    U::GetTovinDbInfo(dbs, titled + " " + untitled, true, -1);
    ASSERT_EQ(dbs.size(), 2u);
    EXPECT_EQ(dbs[0].db_names, titled);
    EXPECT_EQ(dbs[0].title, "Two domains");
    EXPECT_EQ(dbs[0].date, vorn::seqdb_test::DefaultDate());
    EXPECT_EQ(dbs[0].sequence_count, 2);
    EXPECT_EQ(dbs[0].total_letters, 6);
    EXPECT_TRUE(dbs[0].mask_name.empty());
    EXPECT_EQ(dbs[1].title, untitled);
    EXPECT_EQ(dbs[1].date, "Mar 3, 2026  3:00 PM");
    EXPECT_EQ(dbs[1].total_letters, 3);

    std::ostringstream top;
    U::PrintDbReport(dbs, 80, top, true);
    // The totals are 2 + 1 sequences and 6 + 3 letters. A search for this part is enough, because
    // the untitled database prints its temporary path, which differs between runs.
    EXPECT_NE(top.str().find("3 sequences; 9 total letters"), std::string::npos) << top.str();

    EXPECT_THROW(U::GetTovinDbInfo(dbs, dir.Path() + "/nosuch", true, -1), CSeqDBException);
    // The volume exists but holds protein, so asking for it as nucleotide fails with the same
    // exception as a missing name.
    EXPECT_THROW(U::GetTovinDbInfo(dbs, titled, false, -1), CSeqDBException);
    // A database without masks has no algorithm 3 to describe.
    EXPECT_THROW(U::GetTovinDbInfo(dbs, titled, true, 3), CSeqDBException);

    // With a mask column the record names the algorithm and its options.
    vorn::seqdb_test::WriteColumn(titled, 'p', 'a', "TovinDb/MaskData",
                                  {{"3", "10:window=64"}},
                                  {vorn::seqdb_test::MaskDataBlob({{3, {{0, 2}}}}), ""});
    // The same call threw before the mask column was written, so the column has to be added after
    // that check. Algorithm 3 is stored as "10:window=64": the part before the colon comes back as
    // the name "dust", the part after it as the options.
    U::GetTovinDbInfo(dbs, titled, true, 3);
    ASSERT_EQ(dbs.size(), 1u);
    EXPECT_EQ(dbs[0].mask_name, "dust");
    EXPECT_EQ(dbs[0].mask_options, "window=64");
    std::ostringstream masked;
    U::PrintDbReport(dbs, 80, masked, true);
    EXPECT_NE(masked.str().find("Masked using: 'dust', options: 'window=64'"), std::string::npos)
        << masked.str();
}

TEST(DbReport, GeneInfoAndDatabaseKind)
{
    // The environment belongs to the whole process, so the variable is cleared first, to start
    // from a known state, and again after the check with an empty value. Both unset and empty give
    // an empty text for the gene.
    unsetenv("GENE_INFO_PATH");
    EXPECT_EQ(U::GetGeneInfo(555), "");
    setenv("GENE_INFO_PATH", "", 1);
    EXPECT_EQ(U::GetGeneInfo(555), "");
    unsetenv("GENE_INFO_PATH");

    CSeqScope scope;
    (*scope).AddTopLevelSeqEntry(*ReadAsn<CSeq_entry>(
        "Seq-entry ::= seq { id { gi 77, swissprot { accession \"P7\", version 1 } }, "
        "inst { repr raw, mol aa, length 4, seq-data iupacaa \"MKLV\" } }"));
    (*scope).AddTopLevelSeqEntry(*ReadAsn<CSeq_entry>(
        "Seq-entry ::= seq { id { general { db \"ti\", tag id 5 } }, "
        "inst { repr raw, mol aa, length 4, seq-data iupacaa \"MKLV\" } }"));
    scope.Add("s", "MKLV");
    struct SCase { const char* subject; U::EDbType type; };
    // The first alignment names just the accession, yet the answer is the gi type, because the
    // sequence found in the scope also has gi 77. An accession the scope does not hold gives the
    // unknown type instead of an error.
    const SCase cases[] = {
        {"swissprot { accession \"P7\", version 1 }", U::eDbTypeGi},
        {"general { db \"ti\", tag id 5 }", U::eDbTypeTrace},
        {"local str \"s\"", U::eDbTypeUnknown},
        {"swissprot { accession \"NOSUCH\", version 1 }", U::eDbTypeUnknown},
    };
    for (const SCase& c : cases) {
        CRef<CSeq_align_set> set(new CSeq_align_set);
        CRef<CSeq_align> aln = ReadAsn<CSeq_align>(
            std::string("Seq-align ::= { type partial, dim 2, segs denseg { dim 2, numseg 1, "
                        "ids { local str \"q\", ") + c.subject +
            " }, starts { 0, 0 }, lens { 4 } } }");
        set->Set().push_back(aln);
        EXPECT_EQ(U::GetDbType(*set, *scope), c.type) << c.subject;
    }
    // The entry with gi 77 was loaded without any organism, so the lookup answers 0.
    EXPECT_EQ(U::GetTaxidForSeqid(*ReadAsn<CSeq_id>("Seq-id ::= gi 77"), *scope), 0);
}
