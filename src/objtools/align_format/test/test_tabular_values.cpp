// The values the tabular report takes from one alignment, over a small
// scope of profile-database subjects with ordinal ids and titles.

#include "format_fixtures.hpp"

#include <objtools/align_format/tabular.hpp>

#include <gtest/gtest.h>

#include <sstream>

namespace {

const std::string kQueryLetters(60, 'A');

struct SProfileScope {
    SProfileScope(void) : scope(new CScope(*CObjectManager::GetInstance()))
    {
        scope->AddTopLevelSeqEntry(*ReadAsn<CSeq_entry>(
            "Seq-entry ::= seq { id { local id 7 }, descr { title \"abc def\" }, inst { repr "
            "raw, mol aa, length 60, seq-data iupacaa \"" + kQueryLetters + "\" } }"));
        scope->AddTopLevelSeqEntry(*Subject(3, std::string(100, 'C') + std::string(50, 'A') +
                                                   std::string(50, 'C'),
                                            {{"cd00017, kinase domain", 9606},
                                             {"cd00018 kinase-like", 0},
                                             {"cd00019 other", 9606}}));
        scope->AddTopLevelSeqEntry(*Subject(4, "AAAAC", {{"cd00020 short", 0}}));
    }
    CRef<CScope> scope;
};

// Query 11..60 against subject 101..150 of ordinal 3, 50 columns.
CRef<CSeq_align> Hit(int subject = 3, const std::string& scores = "",
                     const std::string& strands = "")
{
    return ReadAsn<CSeq_align>(
        "Seq-align ::= { type partial, dim 2, score { { id str \"score\", value int 250 }, "
        "{ id str \"bit_score\", value real { 1005, 10, -1 } }, { id str \"e_value\", value "
        "real { 2, 10, -30 } }, { id str \"num_ident\", value int 50 }" + scores + " }, segs "
        "denseg { dim 2, numseg 1, ids { local id 7, general { db \"TV_ORD_ID\", tag id " +
        std::to_string(subject) + " } }, starts { 10, 100 }, lens { 50 }" + strands + " } }");
}

std::string Line(CScope& scope, const CSeq_align& aln, const std::string& fields,
                 bool believe = false, int* result = nullptr)
{
    std::ostringstream out;
    CTovinTabularInfo tab(out, fields, CTovinTabularInfo::eTab, believe);
    const int r = tab.SetFields(aln, scope);
    if (result) {
        *result = r;
    }
    tab.Print();
    return out.str();
}

}  // namespace

TEST(TabularValues, EachFieldOfAProfileHit)
{
    SProfileScope s;
    CRef<CSeq_align> hit = Hit();
    struct SCase {
        const char* field;
        const char* text;
    };
    const SCase cases[] = {
        {"qseqid", "abc"}, {"qacc", "abc"}, {"qgi", "0"}, {"qlen", "60"},
        {"sseqid", "cd00017,"}, {"sacc", "cd00017,"},
        {"sallseqid", "cd00017,;cd00017,;cd00017,"}, {"slen", "200"},
        {"qstart", "11"}, {"qend", "60"}, {"sstart", "101"}, {"send", "150"},
        {"evalue", "2.00e-30"}, {"score", "250"}, {"length", "50"}, {"nident", "50"},
        {"pident", "100.000"}, {"mismatch", "0"}, {"gaps", "0"}, {"gapopen", "0"},
        {"positive", "50"}, {"ppos", "100.00"}, {"ttop", "50"}, {"frames", "1/1"},
        {"sframe", "1"}, {"sstrand", "N/A"}, {"staxid", "9606"}, {"staxids", "9606"},
        {"stitle", "cd00017, kinase domain"},
        {"salltitles", "cd00017, kinase domain<>cd00018 kinase-like<>cd00019 other"},
        {"qcovhsp", "83"}, {"qcovs", "N/A"},
        // No taxonomy database here: names print "N/A", one per listed tax id.
        {"staxids sscinames", "9606\tN/A"}, {"sscinames", "N/A"}, {"ssciname", "N/A"},
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(Line(*s.scope, *hit, c.field), std::string(c.text) + "\n") << c.field;
    }
    // Believed local ids keep their content.
    EXPECT_EQ(Line(*s.scope, *hit, "qseqid", true), "7\n");
}

TEST(TabularValues, MinusStrandSubjectAndTraceback)
{
    SProfileScope s;
    CRef<CSeq_align> minus = Hit(3, "", ", strands { plus, minus }");
    EXPECT_EQ(Line(*s.scope, *minus, "qstart qend sstart send sframe sstrand"),
              "11\t60\t150\t101\t-1\tN/A\n");

    // Rows AAAAC-G against AAATCAG; the matrix scores A against T only.
    s.scope->AddTopLevelSeqEntry(*ReadAsn<CSeq_entry>(
        "Seq-entry ::= seq { id { local str \"q2\" }, inst { repr raw, mol aa, length 6, "
        "seq-data iupacaa \"AAAACG\" } }"));
    s.scope->AddTopLevelSeqEntry(*Subject(5, "AAATCAG", {{"cd00021 gapped", 0}}));
    CRef<CSeq_align> gapped = ReadAsn<CSeq_align>(
        "Seq-align ::= { type partial, dim 2, segs denseg { dim 2, numseg 3, ids { local str "
        "\"q2\", general { db \"TV_ORD_ID\", tag id 5 } }, starts { 0, 0, -1, 5, 5, 6 }, "
        "lens { 5, 1, 1 } } }");
    CVornMatrix<int> matrix(128, 128, -1);
    matrix('A', 'T') = 1;
    const char* const fields = "qseq sseq ttop nident positive mismatch gaps gapopen";
    const struct {
        const CVornMatrix<int>* matrix;
        const char* line;
    } cases[] = {
        {&matrix, "AAAAC-G\tAAATCAG\t3AT1-A1\t5\t6\t1\t1\t1\n"},
        {nullptr, "AAAAC-G\tAAATCAG\t3AT1-A1\t5\t5\t1\t1\t1\n"},
    };
    for (const auto& c : cases) {
        std::ostringstream out;
        CTovinTabularInfo tab(out, fields);
        EXPECT_EQ(tab.SetFields(*gapped, *s.scope, c.matrix), 0);
        tab.Print();
        EXPECT_EQ(out.str(), c.line);
    }
    // A local id without a title keeps its content.
    EXPECT_EQ(Line(*s.scope, *gapped, "qseqid"), "q2\n");
}

TEST(TabularValues, CoveragePerSubjectCarriesOverTheSubjectsHsps)
{
    SProfileScope s;
    std::ostringstream out;
    CTovinTabularInfo tab(out, "qcovs qcovhsp");
    const CRef<CSeq_align> alns[] = {
        Hit(3, ", { id str \"seq_percent_coverage\", value int 83 }, "
               "{ id str \"hsp_percent_coverage\", value real { 995, 10, -1 } }"),
        Hit(3), Hit(4),
    };
    for (const auto& aln : alns) {
        EXPECT_EQ(tab.SetFields(*aln, *s.scope), 0);
        tab.Print();
    }
    EXPECT_EQ(out.str(), "83\t99\n83\t83\nN/A\t83\n");
}

TEST(TabularValues, SequenceThatCannotBeFetched)
{
    SProfileScope s;
    CRef<CSeq_align> missing = Hit(99);
    int result = 0;
    EXPECT_EQ(Line(*s.scope, *missing, "sseqid sallseqid slen score", false, &result),
              "gnl|TV_ORD_ID|99\tgnl|TV_ORD_ID|99\t0\t250\n");
    EXPECT_EQ(result, -1);
}

// Writers sharing id lists give the lines each would give alone: a list is
// kept per record and per local-id setting, and a new record of the same id
// (another scope's) is read anew.
TEST(TabularValues, IdListsSharedByWriters)
{
    const auto local_subject = [](const char* title) {
        return ReadAsn<CSeq_entry>(std::string("Seq-entry ::= seq { id { local str \"s9\" }, "
                                               "descr { title \"") + title +
                                   "\" }, inst { repr raw, mol aa, length 60, seq-data "
                                   "iupacaa \"" + kQueryLetters + "\" } }");
    };
    CRef<CSeq_align> to_local = ReadAsn<CSeq_align>(
        "Seq-align ::= { type partial, dim 2, segs denseg { dim 2, numseg 1, ids { local id "
        "7, local str \"s9\" }, starts { 0, 0 }, lens { 60 } } }");
    CTovinTabularInfo::CIdLists lists;
    const auto line = [&](CScope& scope, const CSeq_align& aln, bool believe, bool title_word) {
        std::ostringstream out;
        CTovinTabularInfo tab(out, "qseqid sseqid", CTovinTabularInfo::eTab, believe);
        tab.SetIdLists(&lists);
        tab.SetTitleIdsForLocalSubjects(title_word);
        EXPECT_EQ(tab.SetFields(aln, scope), 0);
        tab.Print();
        return out.str();
    };
    SProfileScope s;
    s.scope->AddTopLevelSeqEntry(*local_subject("first words"));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(line(*s.scope, *Hit(3), false, false), "abc\tcd00017,\n");
        EXPECT_EQ(line(*s.scope, *Hit(4), false, false), "abc\tcd00020\n");
        EXPECT_EQ(line(*s.scope, *Hit(3), true, false), "7\tcd00017,\n");
        EXPECT_EQ(line(*s.scope, *to_local, false, false), "abc\ts9\n");
        EXPECT_EQ(line(*s.scope, *to_local, false, true), "abc\tfirst\n");
    }
    SProfileScope other;
    other.scope->AddTopLevelSeqEntry(*local_subject("second words"));
    EXPECT_EQ(line(*other.scope, *to_local, false, true), "abc\tsecond\n");
    lists.Clear();
    EXPECT_EQ(line(*s.scope, *to_local, false, true), "abc\tfirst\n");
}

namespace {

const char* const kColumnFields =
    "qseq sseq ttop nident positive mismatch gaps gapopen length qstart qend sstart send";

// The values the columns take read through an alignment map, the reading the
// writer's own walk over the segments is held to.
std::string MapReading(const CSeq_align& aln, CScope& scope, const CVornMatrix<int>& matrix)
{
    CAlnVec vec(aln.GetSegs().GetDenseg(), scope);
    vec.SetAaCodingChoice(CSeq_data::e_Vorneaa);
    vec.SetGapCharacter('-');
    std::string q, s;
    vec.GetWholeAlnSeqString(0, q);
    vec.GetWholeAlnSeqString(1, s);
    int length = 0, gaps = 0, opens = 0;
    CAlignFormatUtil::GetAlignLengths(vec, length, gaps, opens);
    int ident = 0, positive = 0, run = 0;
    std::string ttop;
    for (size_t i = 0; i < std::min(q.size(), s.size()); ++i) {
        if (q[i] == s[i]) {
            ++ident;
            ++positive;
            ++run;
            continue;
        }
        ttop += (run > 0 ? std::to_string(run) : std::string()) + q[i] + s[i];
        run = 0;
        positive += q[i] > 0  &&  s[i] > 0  &&  matrix(size_t(q[i]), size_t(s[i])) > 0;
    }
    ttop += run > 0 ? std::to_string(run) : std::string();
    std::ostringstream out;
    out << q << '\t' << s << '\t' << ttop << '\t' << ident << '\t' << positive << '\t'
        << length - ident - gaps << '\t' << gaps << '\t' << opens << '\t' << length << '\t'
        << vec.GetSeqStart(0) + 1 << '\t' << vec.GetSeqStop(0) + 1 << '\t'
        << vec.GetSeqStart(1) + 1 << '\t' << vec.GetSeqStop(1) + 1 << '\n';
    return out.str();
}

}  // namespace

// Gaps at either end, runs of gap segments in one row and in turn in both,
// a column gapped in both rows, rows that skip residues and an empty segment:
// every value is the one the alignment map gives.
TEST(TabularValues, SegmentReadingMatchesTheAlignmentMap)
{
    CSeqScope s;
    s.Add("q", "MKVLAAGWSTRPQEDNX").Add("s", "MRVLSAGWTRPQKEDNY*A");
    CVornMatrix<int> matrix(128, 128, -1);
    matrix('K', 'R') = matrix('A', 'S') = matrix('X', 'Y') = 2;
    const struct {
        const char* starts;
        const char* lens;
        int numseg;
    } cases[] = {
        {"0, 0", "17", 1},
        {"0, 0, -1, 5, 5, 6", "5, 1, 12", 3},
        {"-1, 0, 0, 2, 5, -1, 10, 7", "2, 5, 5, 7", 4},
        {"3, 0, 8, -1, 10, 5", "5, 2, 7", 3},
        {"0, 0, 4, -1, 6, -1, 8, 4", "4, 2, 2, 9", 4},
        {"0, 0, 4, -1, -1, 4, 7, 6", "4, 3, 2, 10", 4},
        {"0, 0, -1, -1, 6, 6", "6, 3, 11", 3},
        {"0, 0, -1, 5, 5, 8, -1, 12", "5, 3, 4, 6", 4},
        {"0, 0, 8, 5", "5, 9", 2},
        {"0, 0, 5, 5, 5, 5", "5, 0, 12", 3},
        {"1, 2, -1, 7, 6, 12", "5, 5, 7", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.starts);
        CRef<CSeq_align> aln =
            DensegAlign("local str \"q\", local str \"s\"", c.starts, c.lens, c.numseg);
        std::ostringstream out;
        CTovinTabularInfo tab(out, kColumnFields);
        ASSERT_EQ(tab.SetFields(*aln, *s, &matrix), 0);
        tab.Print();
        EXPECT_EQ(out.str(), MapReading(*aln, *s, matrix));
    }
}

// Residues are kept per record: lines alternating between subjects, writers
// sharing an owner's lists and another scope's record under the same id each
// read their own letters.
TEST(TabularValues, ResiduesKeptPerRecord)
{
    CSeqScope s, other;
    s.Add("q", "MKVLAAGW").Add("a", "MKVLAAGW").Add("b", "MRVLSAGW");
    other.Add("q", "MKVLAAGW").Add("a", "WWWWWWWW");
    const auto aln = [](const char* subject) {
        return DensegAlign(std::string("local str \"q\", local str \"") + subject + "\"",
                           "0, 0", "8", 1);
    };
    CTovinTabularInfo::CIdLists lists;
    const auto lines = [&](CScope& scope, const std::vector<const char*>& subjects) {
        std::ostringstream out;
        CTovinTabularInfo tab(out, "sseq nident");
        tab.SetIdLists(&lists);
        for (const char* subject : subjects) {
            EXPECT_EQ(tab.SetFields(*aln(subject), scope), 0);
            tab.Print();
        }
        return out.str();
    };
    const std::string ab = "MKVLAAGW\t8\nMRVLSAGW\t6\nMKVLAAGW\t8\n";
    EXPECT_EQ(lines(*s, {"a", "b", "a"}), ab);
    EXPECT_EQ(lines(*s, {"a", "b", "a"}), ab);
    EXPECT_EQ(lines(*other, {"a"}), "WWWWWWWW\t1\n");
    lists.Clear();
    EXPECT_EQ(lines(*s, {"b"}), "MRVLSAGW\t6\n");
}

// What the segments cannot answer alone still goes through the map: a row
// past its sequence's end fails the same way, a nucleotide row is read in
// its own letters, a record made of pieces is read through the scope.
TEST(TabularValues, AlignmentsTheSegmentsDoNotSettle)
{
    CSeqScope s;
    s.Add("q", "MKVLAAGW").Add("s", "MKVL").Add("n", "ACGTACGT", "na");
    (*s).AddTopLevelSeqEntry(*ReadAsn<CSeq_entry>(
        "Seq-entry ::= seq { id { local str \"d\" }, inst { repr delta, mol aa, length 8, "
        "ext delta { literal { length 4, seq-data iupacaa \"MRVL\" }, literal { length 4, "
        "seq-data iupacaa \"SAGW\" } } } }"));
    CRef<CSeq_align> pieces = DensegAlign("local str \"q\", local str \"d\"", "0, 0", "8", 1);
    std::ostringstream pieces_out;
    CTovinTabularInfo pieces_tab(pieces_out, "sseq nident length");
    EXPECT_EQ(pieces_tab.SetFields(*pieces, *s), 0);
    pieces_tab.Print();
    EXPECT_EQ(pieces_out.str(), "MRVLSAGW\t6\t8\n");

    CRef<CSeq_align> past = DensegAlign("local str \"q\", local str \"s\"", "0, 0", "6", 1);
    std::ostringstream out;
    CTovinTabularInfo ends(out, "qstart qend sstart send length");
    EXPECT_EQ(ends.SetFields(*past, *s), 0);
    ends.Print();
    EXPECT_EQ(out.str(), "1\t6\t1\t6\t6\n");
    CTovinTabularInfo letters(out, "sseq");
    EXPECT_THROW(letters.SetFields(*past, *s), CException);

    CRef<CSeq_align> na = DensegAlign("local str \"q\", local str \"n\"", "0, 0", "8", 1);
    std::ostringstream na_out;
    CTovinTabularInfo na_tab(na_out, "sseq nident sstrand");
    EXPECT_EQ(na_tab.SetFields(*na, *s), 0);
    na_tab.Print();
    EXPECT_EQ(na_out.str(), "ACGTACGT\t2\tplus\n");
}

// A record's letters are read from its stored data in each one-byte protein
// coding, letters outside the common twenty included, as the alignment map
// reads them; data that is not all of the record is read the map's way too.
TEST(TabularValues, StoredCodingsReadAsTheAlignmentMap)
{
    const struct {
        const char* data;
        int length;
    } cases[] = {
        {"iupacaa \"MRVLUXBZ\"", 8},
        {"vorneaa \"MRVLU*OJ\"", 8},
        {"vornstdaa '0C10130B18191A1B'H", 8},
        {"vornstdaa '0C10130B1819'H", 6},
        {"vorneaa \"MRVLU*OJ\"", 6},
    };
    CVornMatrix<int> matrix(128, 128, -1);
    matrix('K', 'R') = matrix('A', 'U') = 2;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data);
        CSeqScope s;
        s.Add("q", "MKVLAAGWST");
        (*s).AddTopLevelSeqEntry(*ReadAsn<CSeq_entry>(
            "Seq-entry ::= seq { id { local str \"s\" }, inst { repr raw, mol aa, length " +
            std::to_string(c.length) + ", seq-data " + c.data + " } }"));
        CRef<CSeq_align> aln = DensegAlign("local str \"q\", local str \"s\"", "0, 0, 4, -1, 5, 4",
                                           "4, 1, " + std::to_string(c.length - 4), 3);
        std::ostringstream out;
        CTovinTabularInfo tab(out, kColumnFields);
        ASSERT_EQ(tab.SetFields(*aln, *s, &matrix), 0);
        tab.Print();
        EXPECT_EQ(out.str(), MapReading(*aln, *s, matrix));
    }
}

// One writer's lines: queries in turn, the same query in another scope, a
// changed setting for local ids, and a query record replaced in the scope
// between two lines; each line names its own query and its length.
TEST(TabularValues, OneWriterOverQueriesInTurn)
{
    const auto entry = [](const char* id, const char* title, const std::string& letters) {
        return ReadAsn<CSeq_entry>(std::string("Seq-entry ::= seq { id { local str \"") + id +
                                   "\" }, descr { title \"" + title +
                                   "\" }, inst { repr raw, mol aa, length " +
                                   std::to_string(letters.size()) + ", seq-data iupacaa \"" +
                                   letters + "\" } }");
    };
    CSeqScope s, other;
    s.Add("s", "MKVLAAGW");
    other.Add("s", "MKVLAAGW");
    CSeq_entry_Handle a = (*s).AddTopLevelSeqEntry(*entry("a", "alpha one", "MKVLAAGW"));
    (*s).AddTopLevelSeqEntry(*entry("b", "beta two", "MKVLAAGWST"));
    (*other).AddTopLevelSeqEntry(*entry("a", "gamma three", "MKVLAAGWS"));
    const auto aln = [](const char* query) {
        return DensegAlign(std::string("local str \"") + query + "\", local str \"s\"", "0, 0",
                           "8", 1);
    };
    std::ostringstream out;
    CTovinTabularInfo tab(out, "qseqid qlen qseq");
    const auto line = [&](CScope& scope, const char* query) {
        out.str(std::string());
        EXPECT_EQ(tab.SetFields(*aln(query), scope), 0);
        tab.Print();
        return out.str();
    };
    EXPECT_EQ(line(*s, "a"), "alpha\t8\tMKVLAAGW\n");
    EXPECT_EQ(line(*s, "b"), "beta\t10\tMKVLAAGW\n");
    EXPECT_EQ(line(*s, "a"), "alpha\t8\tMKVLAAGW\n");
    EXPECT_EQ(line(*other, "a"), "gamma\t9\tMKVLAAGW\n");
    tab.SetBelieveLocalIds(true);
    EXPECT_EQ(line(*other, "a"), "a\t9\tMKVLAAGW\n");
    tab.SetBelieveLocalIds(false);
    EXPECT_EQ(line(*other, "a"), "gamma\t9\tMKVLAAGW\n");
    EXPECT_EQ(line(*s, "a"), "alpha\t8\tMKVLAAGW\n");
    (*s).RemoveTopLevelSeqEntry(a.GetTSE_Handle());
    (*s).AddTopLevelSeqEntry(*entry("a", "delta four", "WWWWWWWWWWWW"));
    EXPECT_EQ(line(*s, "a"), "delta\t12\tWWWWWWWW\n");
}

// Lists kept past the owner's clearing of the queries' lists: each batch
// of a scope that drops its sequences names the records it holds then.
TEST(TabularValues, SubjectListsKeptPastTheQueries)
{
    const auto entry = [](const char* id, const char* title) {
        return ReadAsn<CSeq_entry>(std::string("Seq-entry ::= seq { id { local str \"") + id +
                                   "\" }, descr { title \"" + title +
                                   "\" }, inst { repr raw, mol aa, length 8, seq-data "
                                   "iupacaa \"MKVLAAGW\" } }");
    };
    CRef<CSeq_align> aln =
        DensegAlign("local str \"q\", local str \"s\"", "0, 0", "8", 1);
    CTovinTabularInfo::CIdLists lists;
    CScope scope(*CObjectManager::GetInstance());
    const auto line = [&] {
        std::ostringstream out;
        CTovinTabularInfo tab(out, "qseqid sseqid");
        tab.SetIdLists(&lists);
        tab.SetTitleIdsForLocalSubjects(true);
        EXPECT_EQ(tab.SetFields(*aln, scope), 0);
        tab.Print();
        return out.str();
    };
    const char* const batches[][3] = {{"first query", "one subject", "first\tone\n"},
                                      {"second query", "two subject", "second\ttwo\n"}};
    CRef<CSeq_entry> kept_subject = entry("s", "kept subject");
    for (const auto& batch : batches) {
        SCOPED_TRACE(batch[0]);
        scope.AddTopLevelSeqEntry(*entry("q", batch[0]));
        scope.AddTopLevelSeqEntry(*entry("s", batch[1]));
        EXPECT_EQ(line(), batch[2]);
        scope.ResetDataAndHistory();
        lists.ClearQueries();
    }
    for (int round = 0; round < 2; ++round) {
        scope.AddTopLevelSeqEntry(*entry("q", "third query"));
        scope.AddTopLevelSeqEntry(*kept_subject);
        EXPECT_EQ(line(), "third\tkept\n");
        scope.ResetDataAndHistory();
        lists.ClearQueries();
    }
}
