// The description list over a small scope of profile-database subjects, and
// the id and title services the other reports use.

#include "format_fixtures.hpp"

#include <objtools/align_format/defline_list.hpp>

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Checks the description list in its forms: plain text, HTML lines, a table of subjects and rows
// filled from templates. SProfileScope loads a query and several subjects, Hit builds alignments
// that point at them by number, and a D object turns the set into text, which is compared with
// expected strings. Options, request ids and templates are set on the object before it is
// displayed. Further tests cover the id and title lookups, and the query strings from which the
// table's heading links are made.
typedef CShowTovinDefline D;

// At 83 characters this is longer than the 68 columns that the tests give to a description. Its
// row keeps 63 characters and adds "...", which with the two leading blanks fills the 68.
const std::string kLongTitle =
    "cd00030 a domain title long enough that it cannot fit beside its scores in the list";

// The query is local id 7 with 60 residues, and that length is the base of the coverage column.
// The subjects are known by the ordinal numbers 3 to 6, which Hit uses to refer to them, so a test
// that adds a subject should choose another number.
struct SProfileScope {
    SProfileScope(void) : scope(new CScope(*CObjectManager::GetInstance()))
    {
        scope->AddTopLevelSeqEntry(*ReadAsn<CSeq_entry>(
            "Seq-entry ::= seq { id { local id 7 }, inst { repr raw, mol aa, length 60, "
            "seq-data iupacaa \"" + std::string(60, 'A') + "\" } }"));
        // Two descriptions on one sequence: the lists show the first alone, while the title lookup
        // joins both.
        scope->AddTopLevelSeqEntry(*Subject(3, std::string(200, 'A'),
                                            {{"cd00017, kinase domain", 9606},
                                             {"cd00018 kinase-like", 0}}));
        scope->AddTopLevelSeqEntry(*Subject(4, "AAAAC", {{"cd00020 short", 0}}));
        scope->AddTopLevelSeqEntry(*Subject(5, std::string(90, 'A'), {{kLongTitle, 0}}));
        // Holds the characters <, > and &, to tell HTML output, which encodes them, from plain
        // text, which does not.
        scope->AddTopLevelSeqEntry(*Subject(6, "AAAAA", {{"SH3 <src> & kinase", 0}}));
    }
    CRef<CScope> scope;
};

CRef<CSeq_align> Hit(int subject, int score, const std::string& evalue)
{
    return ReadAsn<CSeq_align>(
        "Seq-align ::= { type partial, dim 2, score { { id str \"score\", value int " +
        std::to_string(score) + " }, { id str \"bit_score\", value real { " +
        std::to_string(score * 4) + ", 10, -1 } }, { id str \"e_value\", value real " +
        evalue + " } }, segs denseg { dim 2, numseg 1, ids { local id 7, general { db "
        "\"TV_ORD_ID\", tag id " + std::to_string(subject) + " } }, starts { 0, 0 }, lens "
        "{ 5 } } }");
}

// Builds a new list object for each call, so no setting carries over from one case to the next.
// The defaults, -1 for both ends of the skip range, leave no row out.
std::string List(CScope& scope, const std::vector<CRef<CSeq_align>>& hits, size_t max_rows,
                 int options = 0, int skip_begin = -1, int skip_end = -1)
{
    CSeq_align_set set;
    for (const CRef<CSeq_align>& hit : hits) {
        set.Set().push_back(hit);
    }
    // 68 is the width of the description column, and the expected lines are padded to it; max_rows
    // limits the rows.
    D list(set, scope, 68, max_rows, false, nullptr);
    list.SetDisplayOptions(options);
    list.SetSkipRange(skip_begin, skip_end);
    list.SetDbIsNucleotide(false);
    std::ostringstream out;
    list.DisplayTovinDefline(out);
    return out.str();
}

// The 70 blanks span the two leading blanks and the 68-column description. In the second line the
// sentence has 43 characters, so after 26 blanks "(Bits)" starts one column to the left of
// "Score".
const std::string kHeading =
    std::string(70, ' ') + "Score     E\n" + "Sequences producing significant alignments:" +
    std::string(26, ' ') + "(Bits)  Value\n\n";

}  // namespace

TEST(DeflineList, PlainListOfProfileHits)
{
    // In the lines expected below, the 22 characters of "cd00017, kinase domain" and 44 blanks
    // make 66, and the two leading blanks bring them to 68. The scores 250, 30 and 12 appear as
    // 100, 12.0 and 4.8 bits. The score of 200 does not appear, because the first alignment of a
    // run gives the row its values.
    SProfileScope s;
    // A run of two alignments on subject 3 is one row; subject 3 again after
    // another subject is a row of its own.
    const std::string text =
        List(*s.scope, {Hit(3, 250, "{ 2, 10, -30 }"), Hit(3, 200, "{ 1, 10, -20 }"),
                        Hit(5, 30, "{ 15, 10, -3 }"), Hit(3, 12, "{ 15, 10, -1 }")},
             10);
    // Ordinal ids show no id: each line starts with its description.
    EXPECT_EQ(text, kHeading +
                        "  cd00017, kinase domain" + std::string(44, ' ') + "  100     2e-30\n" +
                        "  " + kLongTitle.substr(0, 63) + "...  12.0    0.015\n" +
                        "  cd00017, kinase domain" + std::string(44, ' ') + "   4.8    1.5  \n");
}

TEST(DeflineList, RowsTakenAndHeadings)
{
    SProfileScope s;
    // No two neighbours share a subject, so these five alignments make five rows, even though
    // subjects 3 and 4 come back.
    const std::vector<CRef<CSeq_align>> hits = {
        Hit(3, 250, "{ 2, 10, -30 }"), Hit(4, 200, "{ 1, 10, -20 }"),
        Hit(5, 30, "{ 15, 10, -3 }"), Hit(3, 12, "{ 15, 10, -1 }"), Hit(4, 12, "{ 2, 10, 0 }")};
    struct SCase {
        size_t max_rows;
        int skip_begin, skip_end;
        size_t lines;
    };
    // The skip range counts rows from 0 and leaves out its end: 2 to 5 drops rows 2, 3 and 4 and
    // keeps two of the five, while 1 to 2 drops a single row and keeps four. A limit of 0 rows
    // gives no lines.
    const SCase cases[] = {
        {10, -1, -1, 5}, {3, -1, -1, 3}, {0, -1, -1, 0}, {10, 2, 5, 2}, {10, 1, 2, 4},
    };
    for (const SCase& c : cases) {
        // The headings are switched off so that every newline counted below belongs to a row.
        const std::string text = List(*s.scope, hits, c.max_rows, D::fDeflineNoHeader,
                                      c.skip_begin, c.skip_end);
        EXPECT_EQ(size_t(std::count(text.begin(), text.end(), '\n')), c.lines)
            << c.max_rows << " " << c.skip_begin << " " << c.skip_end;
    }
    // Without hits the headings and the empty line remain.
    EXPECT_EQ(List(*s.scope, {}, 10), kHeading);
    // With the linked-set column the sizes follow the e-values.
    EXPECT_NE(List(*s.scope, {Hit(4, 12, "{ 2, 10, 0 }")}, 10, D::fDeflineShowSumN)
                  .find("(Bits)  Value  N\n\n  cd00020 short"),
              std::string::npos);
}

TEST(DeflineList, IdTextOfIdLists)
{
    struct SCase {
        std::vector<const char*> ids;
        bool show_gi;
        const char* text;
    };
    // Turning the gi off removes it even when it is the sole id, which leaves an empty text. A
    // local id stands bare, without the "lcl|" prefix that its FASTA form has.
    const SCase cases[] = {
        {{"gi 42", "other { accession \"NP_000001\", version 2 }"}, true, "gi|42|qrb|NP_000001.2|"},
        {{"gi 42", "other { accession \"NP_000001\", version 2 }"}, false, "qrb|NP_000001.2|"},
        {{"gi 42"}, true, "gi|42"},
        {{"gi 42"}, false, ""},
        {{"local str \"dom1\""}, false, "dom1"},
        {{}, true, ""},
    };
    for (const SCase& c : cases) {
        std::list<CRef<CSeq_id>> ids;
        for (const char* id : c.ids) {
            ids.push_back(ReadAsn<CSeq_id>(std::string("Seq-id ::= ") + id));
        }
        EXPECT_EQ(D::GetSeqIdListString(ids, c.show_gi), c.text) << c.text;
    }
}

TEST(DeflineList, IdsAndTitlesOfDatabaseSequences)
{
    SProfileScope s;
    CBioseq_Handle subject =
        s.scope->GetBioseqHandle(*ReadAsn<CSeq_id>("Seq-id ::= general { db \"TV_ORD_ID\", tag id 3 }"));
    // An ordinal id stands in the id list as the first word of the title.
    std::list<CRef<CSeq_id>> ids;
    // Subject 3 has two descriptions, but the list gets one id, made from the first title. The
    // word is taken up to the blank, so the comma stays in "lcl|cd00017,".
    D::GetSeqIdList(subject, ids);
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_EQ(ids.front()->AsFastaString(), "lcl|cd00017,");

    // An empty gi list sets no restriction, so both descriptions are used. The first gives the id
    // and opens the text; the second is appended after " >" with its own id.
    std::list<TGi> any;
    std::string seqid, defline;
    D::GetBioseqHandleDeflineAndId(subject, any, seqid, defline, true, -1);
    EXPECT_EQ(seqid, "gnl|TV_ORD_ID|3");
    EXPECT_EQ(defline, "cd00017, kinase domain >gnl|TV_ORD_ID|3 cd00018 kinase-like");

    // A gi list that names no entry uses none: nothing changes.
    std::list<TGi> other(1, 99);
    // Both outputs are set to a marker first, since a call that cleared them could not otherwise
    // be told from one that left them alone.
    seqid = defline = "unchanged";
    D::GetBioseqHandleDeflineAndId(subject, other, seqid, defline, true, -1);
    EXPECT_EQ(seqid, "unchanged");
    EXPECT_EQ(defline, "unchanged");
}

TEST(DeflineList, HtmlLinesAndHeadings)
{
    SProfileScope s;
    CSeq_align_set set;
    set.Set().push_back(Hit(6, 250, "{ 2, 10, -30 }"));
    // A blank image of width 30 and one of width 15. With the marks and the checkbox both switched
    // on, the pair stands twice in each of the two heading lines.
    const std::string blanks =
        "<IMG SRC=\"images/bg.gif\" WIDTH=30 HEIGHT=15 ALT=\" \">"
        "<IMG SRC=\"images/bg.gif\" WIDTH=15 HEIGHT=15 ALT=\" \">";
    // An anchor of -1 gives the bare id as link target, and a query number of 2 puts "_2_" before
    // it. This keeps the links apart when several queries report the same subject on one page.
    struct SCase {
        int options;
        int anchor;
        std::string heading_images;
        std::string score_link;
    };
    // Marks and boxes need a gi: an ordinal-id subject has none, so only
    // the headings make room for them.
    const SCase cases[] = {
        {D::fDeflineHtml, -1, "", "<a href=#TV_ORD_ID:6>"},
        {D::fDeflineHtml, 2, "", "<a href=#_2_TV_ORD_ID:6>"},
        {D::fDeflineHtml | D::fDeflineNewSeqMarks | D::fDeflineCheckbox, -1, blanks + blanks,
         "<a href=#TV_ORD_ID:6>"},
    };
    for (const SCase& c : cases) {
        D list(set, *s.scope, 68, 10, false, nullptr);
        list.SetDisplayOptions(c.options);
        list.SetAnchorQueryNumber(c.anchor);
        std::ostringstream out;
        list.DisplayTovinDefline(out);
        // The padding is counted on the title before encoding: "SH3 <src> & kinase" has 18
        // characters, and 48 blanks bring it to 66. The encoded text is ten characters longer, so
        // counting that instead would shift the score columns.
        EXPECT_EQ(out.str(), std::string(70, ' ') + c.heading_images + "Score     E\n" +
                                 "Sequences producing significant alignments:" +
                                 c.heading_images + std::string(26, ' ') + "(Bits)  Value\n\n" +
                                 "  SH3 &lt;src&gt; &amp; kinase" + std::string(48, ' ') + "  " +
                                 c.score_link + "100</a>     2e-30\n")
            << c.options << " " << c.anchor;
    }
    // The plain list writes the title as it is.
    EXPECT_NE(List(*s.scope, {Hit(6, 250, "{ 2, 10, -30 }")}, 10).find("  SH3 <src> & kinase "),
              std::string::npos);
}

TEST(DeflineList, RelatedStructuresLink)
{
    SProfileScope s;
    // The extra list {1, 4} is what sets this subject apart from the fixture's; subject 4 is
    // passed without one. One such subject among the hits is enough for the link.
    s.scope->AddTopLevelSeqEntry(*Subject(7, "AAAAA", {{"with structure", 0}}, {1, 4}));
    CSeq_align_set set;
    set.Set().push_back(Hit(4, 250, "{ 2, 10, -30 }"));
    set.Set().push_back(Hit(7, 200, "{ 1, 10, -20 }"));
    const std::string long_rid(600, 'r');
    struct SCase {
        int options;
        bool db_is_na;
        std::string domain_rid;
        std::string term;
        std::string link;   // empty: none
    };
    const std::string head = "<a href=\"<@protocol@>//www.example.org/Structure/ctovin/"
                             "ctovin.cgi?tovin_RID=" + long_rid + "&tovin_rep_gi=0&hit=0&";
    // The link needs HTML, the linkout option and a database that is not nucleotide; the last two
    // cases each lack one of these. The domain request id "x_data_cache" leaves its parameter out,
    // so two ampersands meet at that place. An empty search term is written as "taxname=none".
    const SCase cases[] = {
        {D::fDeflineHtml | D::fDeflineLinkout, false, "cd7", "",
         head + "tovin_CD_RID=cd7&tovin_view=overview&hsp=0&taxname=none&client=tovin\">"
                "Related Structures</a>"},
        {D::fDeflineHtml | D::fDeflineLinkout, false, "x_data_cache", "mouse",
         head + "&tovin_view=overview&hsp=0&taxname=mouse&client=tovin\">"
                "Related Structures</a>"},
        // Request ids and the search term are URL parameter values.
        {D::fDeflineHtml | D::fDeflineLinkout, false, "c&d\"", "a b&c=<",
         head + "tovin_CD_RID=c%26d%22&tovin_view=overview&hsp=0&taxname=a+b%26c%3D%3C"
                "&client=tovin\">Related Structures</a>"},
        {D::fDeflineHtml, false, "", "", ""},
        {D::fDeflineHtml | D::fDeflineLinkout, true, "", "", ""},
    };
    for (const SCase& c : cases) {
        D list(set, *s.scope, 68, 10, false, nullptr);
        list.SetDisplayOptions(c.options);
        list.SetDbIsNucleotide(c.db_is_na);
        // A request id far longer than any fixed buffer would hold.
        list.SetRequestId(long_rid);
        list.SetDomainRequestId(c.domain_rid);
        list.SetSearchTerm(c.term);
        std::ostringstream out;
        list.DisplayTovinDefline(out);
        const std::string text = out.str();
        if (c.link.empty()) {
            EXPECT_EQ(text.find("Related Structures"), std::string::npos) << c.options;
        } else {
            // Comparing from the start of the text also checks the position: the link comes before
            // the headings and is followed by an empty line.
            EXPECT_EQ(text.substr(0, c.link.size() + 2), c.link + "\n\n");
        }
    }
}

// Subject 3 with HSPs of 50 and 30 bits is one row (max 50, total 80); the
// walk stops when a third subject starts.  The titles keep the blank the
// title service ends them with.
TEST(DeflineList, TableOfSubjectsOverTheirHsps)
{
    SProfileScope s;
    CSeq_align_set set;
    // Scores of 125 and 75 are 50 and 30 bits, the source of the 50.0 and 80.0 expected in the
    // first row. Subject 6 below has a single HSP of 40 bits, so its maximum and total agree.
    set.Set().push_back(Hit(3, 125, "{ 2, 10, -30 }"));
    set.Set().push_back(Hit(3, 75, "{ 1, 10, -20 }"));
    set.Set().push_back(Hit(6, 100, "{ 1, 10, -10 }"));
    set.Set().push_back(Hit(4, 12, "{ 15, 10, -1 }"));
    // Identities of the highest-scoring HSPs: 4 and 5 of 5.
    set.Set().front()->SetNamedScore("num_ident", 4);
    (*std::next(set.Set().begin(), 2))->SetNamedScore("num_ident", 5);
    // The row limit is 2, so subject 4 falls outside the table. The same set serves each call,
    // which means that differences between the outputs come from the options alone.
    const auto table = [&](int options) {
        D list(set, *s.scope, 68, 2, false, nullptr);
        list.SetDisplayOptions(options);
        std::ostringstream out;
        list.DisplayTovinDeflineTable(out);
        return out.str();
    };
    // Text: headings in their widths; coverage 5 of 60 positions.
    EXPECT_EQ(table(0),
              "Sequences producing significant alignments:\n"
              "Max score  Total score  Query coverage  E value  "
              "  cd00017, kinase domain50.0        80.0   8%              2e-30\n"
              "  SH3 <src> & kinase40.0        40.0   8%              1e-10\n");
    // Without the heading sentence the column headings stay.
    EXPECT_EQ(table(D::fDeflineNoHeader).substr(0, 9), "Max score");

    // Writes one expected column heading; display 2 with hsp 1, for example, gives
    // "DISPLAY_SORT=2&HSP_SORT=1". The two ampersands after "CMD=Get" enclose the place where the
    // parameters of a request are repeated, empty here because no request is set.
    const auto heading = [](const char* cls, int display, int hsp, const char* caption) {
        return std::string("<th") + cls + "><a href=\"Tovin.cgi?CMD=Get&&DISPLAY_SORT=" +
               std::to_string(display) + "&HSP_SORT=" + std::to_string(hsp) + "#sort_mark\">" +
               caption + "</a></th>\n";
    };
    // HTML without a request: sort 0 selects the e-value column.
    EXPECT_EQ(table(D::fDeflineHtml | D::fDeflineShowIdentity),
              "<b>Sequences producing significant alignments:\n</b>"
              "(Click headers to sort columns)\n"
              "<div id=\"desctbl\"><table id=\"descs\">\n<thead>\n<tr class=\"first\">\n"
              "<th>Accession</th>\n<th>Description</th>\n" +
                  heading("", 1, 1, "Max score") + heading("", 2, 1, "Total score") +
                  heading("", 4, 0, "Query coverage") +
                  heading(" class=\"sel\"", 0, 0, "E value") + heading("", 3, 3, "Max ident") +
                  "<tbody>\n"
                  "<tr>\n<td class=\"l\">\n</td><td class=\"lim l\"><div class=\"lim\">  "
                  "cd00017, kinase domain</div></td><td><a href=#TV_ORD_ID:3>50.0</a></td>"
                  "<td>80.0</td><td>8%</td><td>2e-30</td><td>80%</td></tr>"
                  "<tr>\n<td class=\"l\">\n</td><td class=\"lim l\"><div class=\"lim\">  "
                  "SH3 &lt;src&gt; &amp; kinase</div></td><td><a href=#TV_ORD_ID:6>40.0</a>"
                  "</td><td>40.0</td><td>8%</td><td>1e-10</td><td>100%</td></tr>"
                  "</tbody>\n</table></div>\n");
}

TEST(DeflineList, TemplateRows)
{
    SProfileScope s;
    // 5000 characters with one blank, after the first 4000. The first 4096 characters therefore
    // end inside the second word, and the cut goes back to that blank, so no x is left.
    const std::string long_title = std::string(4000, 'w') + " " + std::string(999, 'x');
    s.scope->AddTopLevelSeqEntry(*Subject(8, "AAAAA", {{long_title, 0}}));
    CSeq_align_set set;
    set.Set().push_back(Hit(3, 125, "{ 2, 10, -30 }"));
    set.Set().push_back(Hit(6, 100, "{ 1, 10, -10 }"));
    set.Set().push_back(Hit(8, 75, "{ 1, 10, -5 }"));
    D::SDescriptionTemplates templates;
    // The bars keep neighbouring fields apart in the output, so that an empty field, such as the
    // second one from row two on, can be seen.
    templates.rowTemplate = "[<@trtp@>|<@firstSeq@>|<@seq_info@>|<@dfln_defline@>|"
                            "<@score_info@>|<@dfln_id@>|<@dfln_tovin_rank@>|<@psi_new_gi@>]";
    // Filled first for the score and then put into the row in place of <@score_info@>.
    templates.scoreTemplate = "<a <@score_url@>><@bit_string@></a>";
    D::SHitSummary summary;
    // Limits what the summary collects, not what is displayed: three rows are written, but the
    // count and the id list stop at two.
    summary.maxHits = 2;
    D list(set, *s.scope, 68, 10, false, nullptr);
    list.SetDisplayOptions(D::fDeflineHtml);
    // The templates, like the summary below, are handed over by address. Both are declared before
    // the list and so outlive it.
    list.SetTemplates(&templates);
    // Ranks go on from the offset, so the three rows are numbered 11, 12 and 13.
    list.SetRankOffset(10);
    list.SetHitSummary(&summary);
    // Template rows are written in two steps, Init and then Display, in place of the single call
    // used for the plain list.
    list.Init();
    std::ostringstream out;
    list.Display(out);
    // Classes alternate, only the first row is "firstSeq", the iterated
    // search's marks stay unfilled without their option, titles are encoded
    // and a long one ends at its last blank in the first 4096 characters.
    EXPECT_EQ(out.str(),
              "[odd|firstSeq||cd00017, kinase domain|<a TV_ORD_ID:3>50.0</a>|TV_ORD_ID:3|11|"
              "<@psi_new_gi@>]"
              "[even|||SH3 &lt;src&gt; &amp; kinase|<a TV_ORD_ID:6>40.0</a>|TV_ORD_ID:6|12|"
              "<@psi_new_gi@>]"
              "[odd|||" + std::string(4000, 'w') + "...|<a TV_ORD_ID:8>30.0</a>|TV_ORD_ID:8|13|"
              "<@psi_new_gi@>]");
    EXPECT_EQ(summary.hitCount, 2);
    // The ids are in display order and have the same form as the link targets in the rows.
    EXPECT_EQ(summary.ids, (std::list<std::string>{"TV_ORD_ID:3", "TV_ORD_ID:6"}));
}

TEST(DeflineList, SubjectPageLinksInHtml)
{
    SProfileScope s;
    // The last argument adds gi 42 to the ordinal id. A page link needs such an id, and the
    // fixture's subjects have none.
    s.scope->AddTopLevelSeqEntry(*Subject(8, "AAAAA", {{"with gi", 0}}, {}, {"gi 42"}));
    CSeq_align_set set;
    // Written out by hand because Hit refers to its subjects by ordinal id, while this alignment
    // has to name the gi.
    set.Set().push_back(ReadAsn<CSeq_align>(
        "Seq-align ::= { type partial, dim 2, score { { id str \"score\", value int 25 }, "
        "{ id str \"e_value\", value real { 2, 10, -30 } } }, segs denseg { dim 2, numseg 1, "
        "ids { local id 7, gi 42 }, starts { 0, 0 }, lens { 5 } } }"));
    set.Set().push_back(Hit(6, 20, "{ 2, 10, -20 }"));
    struct SCase {
        int options;
        bool link;
    };
    const SCase cases[] = {
        {D::fDeflineHtml, true},
        {0, false},
    };
    // The link combines several settings: the row's position gives "tovin_rank=1" and the request
    // id gives "RID=R".
    const std::string link = "<a title=\"Show report for 42\" href=\"https://www.example.org/"
                             "protein/42?report=velbrin&log$=prottop&tovin_rank=1&RID=R\" >gi|42</a>";
    for (const SCase& c : cases) {
        D list(set, *s.scope, 68, 10, false, nullptr);
        list.SetDisplayOptions(c.options);
        list.SetDbIsNucleotide(false);
        list.SetRequestId("R");
        std::ostringstream out;
        list.DisplayTovinDefline(out);
        const std::string text = out.str();
        // Compares presence with the flag, so one line covers both cases: HTML must have the link,
        // and plain text must not.
        EXPECT_EQ(text.find(link) != std::string::npos, c.link) << text;
        // The ordinal-id subject has no page to link to.
        EXPECT_EQ(text.find("Show report for 6"), std::string::npos) << text;
    }
}

TEST(DeflineList, RedrawQueriesEncodeTheRequest)
{
    // The values test decoding and encoding together: "a%26b" stands for "a&b", which has to be
    // encoded again or it would split into two parameters. The last parameter has an equals sign
    // in its name.
    std::unique_ptr<CCgiContext> ctx = Request(
        "RID=a%26b&FORMAT_TYPE=%3Cx%22%3E&FORMAT_EQ_TEXT=+q%20r+&DISPLAY_SORT=2&HSP_SORT=1"
        "&odd%3Dname=v");
    // The formatting parameters, each value URL-encoded; the searched text
    // trimmed first, empty searched texts left out.
    std::string fixed;
    U::BuildFormatQueryString(*ctx, fixed);
    // Position 0 fixes the order of the leading parameters. Those the request lacks, such as
    // ALIGNMENT_VIEW, are still written with an empty value, unlike the searched texts.
    EXPECT_EQ(fixed.find("RID=a%26b&FORMAT_TYPE=%3Cx%22%3E&ALIGNMENT_VIEW=&QUERY_NUMBER=&"), 0u)
        << fixed;
    // "+q%20r+" decodes to "q r" with a blank at either end. Trimming takes the outer blanks away,
    // and the inner one is encoded as "+".
    EXPECT_NE(fixed.find("&FORMAT_EQ_TEXT=q+r&EXPECT_LOW="), std::string::npos) << fixed;
    EXPECT_EQ(fixed.find("FORMAT_EQ_OP"), std::string::npos) << fixed;

    // Every parameter but the changed ones, names encoded like values.
    std::map<std::string, std::string> changes = {{"DISPLAY_SORT", ""}, {"HSP_SORT", ""}};
    // An empty new value removes the parameter, so both sorts are missing from the result. The
    // others come in order of name, not in the order of the request, and the searched text keeps
    // its outer blanks here.
    std::string all;
    U::BuildFormatQueryString(*ctx, changes, all);
    EXPECT_EQ(all, "FORMAT_EQ_TEXT=+q+r+&FORMAT_TYPE=%3Cx%22%3E&RID=a%26b&odd%3Dname=v");
}

TEST(DeflineList, TableHeadingsOfARequest)
{
    SProfileScope s;
    CSeq_align_set set;
    set.Set().push_back(Hit(3, 125, "{ 2, 10, -30 }"));
    // The list gets a bare pointer to the request, which must therefore live until the table is
    // written. As ctx is declared before the list, it is destroyed after it.
    const auto table = [&](const std::string& query) {
        std::unique_ptr<CCgiContext> ctx = Request(query);
        D list(set, *s.scope, 68, 2, false, nullptr);
        list.SetDisplayOptions(D::fDeflineHtml);
        list.SetCgiContext(ctx.get());
        std::ostringstream out;
        list.DisplayTovinDeflineTable(out);
        return out.str();
    };
    // The heading links repeat the request, encoded for the attribute.
    const std::string sorted = table("DISPLAY_SORT=2&HSP_SORT=1&RID=%22R%3C&X=1");
    // The request's own sort parameters are not repeated; each heading adds its own instead,
    // otherwise a link would carry two sorts. What remains, RID and X, keeps its URL encoding and
    // is joined by "&amp;". DISPLAY_SORT=2 selects the total score.
    EXPECT_NE(sorted.find("<th class=\"sel\"><a href=\"Tovin.cgi?CMD=Get&RID=%22R%3C&amp;X=1"
                          "&DISPLAY_SORT=2&HSP_SORT=1#sort_mark\">Total score</a>"),
              std::string::npos)
        << sorted;
    // The first and the last match are at the same place, so exactly one heading is selected.
    EXPECT_EQ(sorted.find("<th class=\"sel\">"), sorted.rfind("<th class=\"sel\">"));
    // A sort that is no number is no sort: the e-value column is selected.
    for (const char* query : {"DISPLAY_SORT=two", "DISPLAY_SORT=2x", "DISPLAY_SORT=99999999999"}) {
        // The three values are a word, a number with a letter after it, and a number too large for
        // a 32-bit integer. Reading just the leading digits of "2x" would wrongly select the total
        // score.
        const std::string text = table(query);
        EXPECT_NE(text.find("<th class=\"sel\"><a href=\"Tovin.cgi?CMD=Get&&DISPLAY_SORT=0&"),
                  std::string::npos)
            << query << "\n" << text;
    }
}
