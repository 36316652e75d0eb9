// The template mode of the pairwise view, and the subject links of its HTML
// form.

#include "format_fixtures.hpp"

#include <objtools/align_format/showalign.hpp>

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Renders small in-memory alignments and compares the written text with the expected text, either
// whole or by fragments. Most tests take sequences from Scope() and placeholder strings from
// Templates(), and pass both to View(), which builds the alignments with Hit(), sets up a display
// and returns its output. A test changes its own copy of the templates to narrow the output to the
// fields it checks. Tests that need another sequence length, other ids or a view without templates
// build the display themselves. The expected texts depend on the fixed sequences, scores and line
// length used here, so a change to a helper changes many expectations.
typedef CDisplaySeqalign V;

// The host that the expected protein links start with; the tests add path and parameters to it.
const std::string kWeb = "https://www.example.org";

// Every placeholder in view, separated by bars.
V::SAlnTemplates Templates(void)
{
    V::SAlnTemplates t;
    // The brackets and bars keep an empty value visible as two neighbouring bars, so a value that
    // lands in the wrong field fails the comparison. The deflines come first, which is why the
    // expected headers begin with "H[D[".
    t.headerTemplate = "H[<@aln_deflines@>|<@alnSeqTitlesNum@>|<@alnSeqTitlesShow@>|<@alnSeqGi@>|"
                       "<@alnQueryNum@>|<@alnSeqRet@>|<@firstSeqID@>|<@dwGnbn@>|<@hideDndl@>|"
                       "<@aln_ord_pos@>|<@sortInfo@>]\n";
    // A bare marker is enough here: it shows whether the sort links were written at all.
    // HspNumbersOfTheRequest replaces it to see which sort is marked.
    t.sortLinksTemplate = "X";
    t.deflineTemplate = "D[<@seq_info@>|<@alnSeqLength@>|<@alnHspNum@>|<@frstDfl@>|<@alnIdLbl@>|"
                        "<@alnLinkout@>|<@dndlLinkt@>|<@alnTitle@>]";
    t.titlesLinkTemplate = "T<@titleNum@>";
    t.titlesTemplate = "B{<@seqTitles@>}";
    t.idLinkTemplate = "<a href=\"<@aln_url@>\"<@aln_target@>><@aln_gi@><@aln_seqid@></a>";
    t.scoreTemplate = "S[<@aln_curr_num@>|<@alnSeqGi@>|<@fromHSP@>-<@toHSP@>|<@aln_hide_prev@>|"
                      "<@aln_hide_next@>|<@aln_hide_fst@>|<@firstSeqID@>|<@aln_score@>|"
                      "<@aln_score_bits@>|<@aln_eval@>|<@sumNshow@>|<@aln_params_method@>|"
                      "<@aln_match@>|<@aln_ident@>|<@aln_pos@>|<@aln_pos_prc@>|<@aln_gaps@>|"
                      "<@aln_gaps_prc@>|<@aln_params_frame@>|<@multiHSP@>]\n";
    t.frameTemplate = "F";
    t.methodTemplate = "M";
    // R and L tell the two row templates apart in the output: the subject's last HSP is written
    // with L, the ones before it with R.
    t.rowsTemplate = "R<@aln_curr_num@>{<@align_rows@>}";
    t.lastRowsTemplate = "L<@aln_curr_num@>{<@align_rows@>}";
    return t;
}

// Query 7: 80 A; subject 3: 200 residues, the 70 aligned ones all A.
CRef<CScope> Scope(const std::vector<std::pair<std::string, int>>& lines,
                   const std::vector<std::string>& line_ids = {})
{
    // Each call makes a new scope, because the tests add a different subject under the same
    // ordinal id 3 and the titles of one must not reach another.
    CRef<CScope> scope(new CScope(*CObjectManager::GetInstance()));
    scope->AddTopLevelSeqEntry(*ReadAsn<CSeq_entry>(
        "Seq-entry ::= seq { id { local id 7 }, inst { repr raw, mol aa, length 80, "
        "seq-data iupacaa \"" + std::string(80, 'A') + "\" } }"));
    // The ids in line_ids go to the title lines in order. There may be fewer ids than lines; the
    // lines left over then have just the ordinal id.
    scope->AddTopLevelSeqEntry(
        *Subject(3, std::string(100, 'C') + std::string(100, 'A'), lines, {}, line_ids));
    return scope;
}

// Query 11..80 against subject 101..170, or other places.
CRef<CSeq_align> Hit(const std::string& subject, int subject_start = 100, int length = 70)
{
    // Starts are zero-based and the view counts from one: start 10 with length 70 is 11 to 80, and
    // start 100 is 101 to 170. The query start is fixed, so a length above 70 would run past the
    // 80 query residues. A real is mantissa, base, exponent: 1005, 10, -1 is 100.5, shown as 100
    // bits, and 2, 10, -30 is 2e-30.
    return ReadAsn<CSeq_align>(
        "Seq-align ::= { type partial, dim 2, score { { id str \"score\", value int 250 }, "
        "{ id str \"bit_score\", value real { 1005, 10, -1 } }, "
        "{ id str \"e_value\", value real { 2, 10, -30 } } }, segs denseg { dim 2, numseg 1, "
        "ids { local id 7, " + subject + " }, starts { 10, " + std::to_string(subject_start) +
        " }, lens { " + std::to_string(length) + " } } }");
}

const char* const kOrdinal = "general { db \"TV_ORD_ID\", tag id 3 }";

std::string View(CScope& scope, V::SAlnTemplates& templates, int options, int hits = 1,
                 const std::string& subject = kOrdinal, CCgiContext* request = nullptr)
{
    CSeq_align_set set;
    for (int i = 0; i < hits; ++i) {
        // Every hit is the same alignment to the same subject, so the hits count as HSPs of one
        // subject and differ in the output by their number alone.
        set.Set().push_back(Hit(subject));
    }
    V view(set, scope, nullptr, nullptr, "BLOSUM62");
    // Generic row ids are added for every caller because kRows expects "Query" and "Sbjct" in
    // front of the rows.
    view.SetViewOptions(options | V::eGenericRowIds);
    view.SetAlignKind(V::eProteinAlign);
    view.SetMiddleLineStyle(V::eMiddleLineChars);
    // Must agree with kRows, where the 70 aligned columns are split into 60 and 10.
    view.SetLineLength(60);
    view.SetUseLongIds(true);
    view.SetDbIsNucleotide(false);
    view.SetRequestId("R");
    view.SetTemplates(&templates);
    // Null by default: the view then has no request parameters, and numbering, HSP total and sort
    // come from the alignments and the defaults.
    view.SetCgiContext(request);
    std::ostringstream out;
    view.DisplaySeqalign(out);
    return out.str();
}

// Worked out for the default Hit(): the first block covers query 11 to 70 and subject 101 to 160,
// the second the remaining ten residues. All aligned residues are A, so the middle line repeats
// them.
const std::string kRows = "Query  11   " + std::string(60, 'A') + "  70\n"
                          "            " + std::string(60, 'A') + "\n"
                          "Sbjct  101  " + std::string(60, 'A') + "  160\n"
                          "\n"
                          "Query  71   " + std::string(10, 'A') + "  80\n"
                          "            " + std::string(10, 'A') + "\n"
                          "Sbjct  161  " + std::string(10, 'A') + "  170\n"
                          "\n";

}  // namespace

// With a single HSP both the previous and the next control are disabled, and the rows go straight
// to the L template. T1 counts the lines beside the main one, 2 - 1, even though the box itself
// stays empty.
TEST(AlignmentTemplates, OrdinalSubjectWithTwoTitles)
{
    CRef<CScope> scope = Scope({{"cd00017, kinase domain", 0}, {"cd00018 kinase-like", 0}});
    V::SAlnTemplates templates = Templates();
    // Neither line has a gi: each is the main line in turn, the last one
    // stays; the first id text is the first word of the first title.
    EXPECT_EQ(View(*scope, templates, V::eAlignInfo | V::eMiddleLine),
              "H[D[|200||hidden|TV_ORD_ID:3|||cd00018 kinase-like]T1B{}|0|hidden|3|0|hidden|cd00017,|"
              "hidden||1|]\n"
              "S[1|3|101-170|disabled=\"disabled\"|disabled=\"disabled\"|hidden|cd00017,|100|250|"
              "2e-30|||70/70|100|70/70|100|0/70|0||hidden]\n"
              "L1{" + kRows + "}\n");
    // Without a titles box only the first line counts.
    templates.titlesTemplate.clear();
    // The first 50 characters end just after the defline and its bar, so neither T nor B can have
    // been written. The HSP number field is now 1 and the field after it empty, where the form
    // with the box had them empty and "hidden".
    EXPECT_EQ(View(*scope, templates, V::eAlignInfo | V::eMiddleLine).substr(0, 50),
              "H[D[|200|1||TV_ORD_ID:3|||cd00017, kinase domain]|");
}

TEST(AlignmentTemplates, HspsOfOneSubject)
{
    CRef<CScope> scope = Scope({{"cd00017 kinase", 0}});
    V::SAlnTemplates templates = Templates();
    // Just the navigation fields are kept, so that each HSP's state can be matched as one short
    // string.
    templates.scoreTemplate = "S<@aln_curr_num@>:<@aln_hide_prev@>:<@aln_hide_next@>:"
                              "<@aln_hide_fst@>:<@aln_prev_num@>:<@aln_next_num@>\n";
    // The HSP count is gathered only for HTML with scores.
    const std::string text =
        View(*scope, templates, V::eHtmlView | V::eAlignInfo | V::eMiddleLine, 3);
    EXPECT_NE(text.find("D[|200|3||TV_ORD_ID:3|||cd00017 kinase]"), std::string::npos) << text;
    // Three subjects' worth of headers would repeat H; one subject has one.
    EXPECT_EQ(text.find("H["), 0u);
    EXPECT_EQ(text.find("H[", 1), std::string::npos);
    EXPECT_NE(text.find("|X]\n"), std::string::npos) << "sort links for three HSPs";
    // The neighbour numbers are plainly one less and one more than the current number, so the
    // first HSP names 0 and the last names 4, which don't exist. The disabled marks on those two
    // ends are what keeps them from being used.
    EXPECT_NE(text.find("S1:disabled=\"disabled\"::hidden:0:2\nR1{"), std::string::npos) << text;
    EXPECT_NE(text.find("S2::::1:3\nR2{"), std::string::npos) << text;
    EXPECT_NE(text.find("S3::disabled=\"disabled\"::2:4\nL3{"), std::string::npos) << text;
}

TEST(AlignmentTemplates, HspNumbersOfTheRequest)
{
    CRef<CScope> scope = Scope({{"cd00017 kinase", 0}});
    V::SAlnTemplates templates = Templates();
    // The dot separates the two sort keys, so the side on which the arrow class appears tells
    // which sort is current: before the dot for 0, after it for 3.
    templates.sortLinksTemplate = "X<@sorted_0@>.<@sorted_3@>";
    templates.scoreTemplate = "S<@aln_curr_num@>\n";
    const int options = V::eHtmlView | V::eAlignInfo | V::eMiddleLine;
    const auto view = [&](const char* query) {
        // The view gets a bare pointer to the request, so the owner has to stay alive until View()
        // has returned its text.
        std::unique_ptr<CCgiContext> request = Request(query);
        return View(*scope, templates, options, 3, kOrdinal, request.get());
    };
    // Rendered without any request; the reference that the requests with unusable or absent
    // parameters must match exactly.
    const std::string plain = View(*scope, templates, options, 3);
    EXPECT_NE(plain.find("|XsortAlnArrowLinkW.]\n"), std::string::npos) << plain;
    // Values that are no numbers are no values.
    EXPECT_EQ(view("HSP_START=one&TOTAL_HSPS=3x&HSP_SORT=%3C"), plain);
    EXPECT_EQ(view(""), plain);
    // A later page of the subject's HSPs: numbered on, sorted by identity,
    // and the last one written is not the subject's last.
    const std::string paged = view("HSP_START=2&TOTAL_HSPS=9&HSP_SORT=3");
    // The requested total of 9 replaces the 3 HSPs in the set. Numbers start after HSP_START, so
    // the page holds 3, 4 and 5; as 5 is below 9, the page's last HSP still gets the R template
    // and "L5{" must not appear.
    EXPECT_NE(paged.find("D[|200|9||"), std::string::npos) << paged;
    EXPECT_NE(paged.find("|X.sortAlnArrowLinkW]\n"), std::string::npos) << paged;
    EXPECT_NE(paged.find("S3\nR3{"), std::string::npos) << paged;
    EXPECT_EQ(paged.find("L5{"), std::string::npos) << paged;
}

TEST(AlignmentTemplates, SubjectWithGisAndManyTitles)
{
    // Nine lines, the first and third with gis 55 and 66 of their own.
    std::vector<std::pair<std::string, int>> lines;
    for (int i = 1; i <= 9; ++i) {
        lines.push_back({"title " + std::to_string(i), 0});
    }
    CRef<CScope> scope = Scope(lines, {"gi 55", "other { accession \"NP_9\", version 2 }",
                                       "gi 66"});
    V::SAlnTemplates templates = Templates();
    // The deflines move to a line of their own, so the counts can be checked at the very start of
    // the text and the main line after the first line break.
    templates.headerTemplate = "H[<@alnSeqTitlesNum@>|<@alnSeqTitlesShow@>|<@alnSeqGi@>|"
                               "<@dwGnbn@>]\n<@aln_deflines@>\n";
    templates.deflineTemplate = "D[<@seq_info@>|<@alnIdLbl@>|<@alnTitle@>]";
    templates.titlesTemplate = "B{<@seqTitles@>}";
    templates.scoreTemplate = "<@multiHSP@>:<@alnHSPLinks@>\n";
    // Aligned to gi 55: its line is the main one, every other line (with
    // another gi or none) goes into the box.
    const std::string text =
        View(*scope, templates, V::eHtmlView | V::eAlignInfo | V::eMiddleLine, 1, "gi 55");
    // Shared by two checks: the main line's own link, and the HSP link, which is the same address
    // with the aligned range 101 to 170 added.
    const std::string page = kWeb + "/protein/55?report=velbrin&log$=protalign&tovin_rank=1&RID=R";
    EXPECT_EQ(text.find("H[6||55|hidden]\n"), 0u) << text;
    // T8 is the nine lines less the main one, and the box opens directly after it.
    EXPECT_NE(text.find("\nD[<a href=\"" + page + "\">gi|55</a>|55|title 1]T8B{D["), std::string::npos)
        << text;
    EXPECT_NE(text.find("D[<a href=\"" + kWeb +
                        "/protein/66?report=velbrin&log$=protalign&tovin_rank=1&RID=R\">"
                        "gi|66</a>|66|title 3]D[|TV_ORD_ID:3|title 4]"),
              std::string::npos)
        << text;
    // The flat-file link of the main line, filled with the HSP's range.
    EXPECT_NE(text.find("\n:<a href=\"" + page + "&from=101&to=170\" class=\"\" target=\"lnkR\" "
                        "title=\"Aligned region spanning positions 101 to 170 on 55\">Morvask</a>"),
              std::string::npos)
        << text;
}

TEST(AlignmentTemplates, SequenceTextsEncoded)
{
    CRef<CScope> scope = Scope({{"<b>x</b> & more", 0}});
    V::SAlnTemplates templates = Templates();
    templates.headerTemplate = "<@firstSeqID@>|<@aln_deflines@>\n";
    templates.deflineTemplate = "<@alnTitle@>";
    // There is no HTML option here, yet both the title and the first id text taken from its first
    // word come out encoded: template values are encoded in either mode.
    const std::string text = View(*scope, templates, V::eAlignInfo);
    EXPECT_EQ(text.find("&lt;b&gt;x&lt;/b&gt;|&lt;b&gt;x&lt;/b&gt; &amp; more\n"), 0u) << text;
}

TEST(AlignmentTemplates, LinksOverTheHspsOfALongSubject)
{
    // Scope() has a subject of 200 residues; this test needs one of 10001 and so builds its own.
    CRef<CScope> scope(new CScope(*CObjectManager::GetInstance()));
    scope->AddTopLevelSeqEntry(*ReadAsn<CSeq_entry>(
        "Seq-entry ::= seq { id { local id 7 }, inst { repr raw, mol aa, length 80, "
        "seq-data iupacaa \"" + std::string(80, 'A') + "\" } }"));
    scope->AddTopLevelSeqEntry(
        *Subject(3, std::string(10001, 'A'), {{"long one", 0}}, {}, {"gi 55"}));
    // Subject ranges 10-50, 100-150 and 30-60.
    CSeq_align_set set;
    // The end is start + length - 1: 10 + 41 - 1 = 50, 100 + 51 - 1 = 150 and 30 + 31 - 1 = 60.
    // The third range lies out of order and overlaps the first on purpose: the download link lists
    // the segments zero-based in hit order without merging them, while the graphics link needs
    // their union.
    set.Set().push_back(Hit("gi 55", 10, 41));
    set.Set().push_back(Hit("gi 55", 100, 51));
    set.Set().push_back(Hit("gi 55", 30, 31));
    // Null selects the plain HTML header, a pointer the template one; everything else is the same
    // for both.
    const auto view = [&](V::SAlnTemplates* templates) {
        V view(set, *scope, nullptr, nullptr, "BLOSUM62");
        view.SetViewOptions(V::eHtmlView | V::eAlignInfo | V::eLinkouts | V::eGenericRowIds);
        view.SetAlignKind(V::eProteinAlign);
        view.SetDbIsNucleotide(false);
        view.SetDbName("nr");
        view.SetRequestId("R");
        view.SetUseLongIds(true);
        view.SetTemplates(templates);
        std::ostringstream out;
        view.DisplaySeqalign(out);
        return out.str();
    };
    // The plain HTML header: the subject's link, then the download link of
    // every aligned segment.
    const std::string plain = view(nullptr);
    EXPECT_EQ(plain.find(
                  "><a title=\"Show report for 55\" href=\"" + kWeb + "/protein/55?report=velbrin"
                  "&log$=protalign&tovin_rank=1&RID=R\" >gi|55</a><a name=55></a> <a href=\""
                  "/tovin/dumpgnl.cgi?db=nr&na=0&gi=55&term=55%5Bgi%5D&RID=R&segs=10-50,100-150,"
                  "30-60\"><img border=0 height=16 width=16 src=\"images/D.gif\" alt=\"Download "
                  "subject sequence 55 spanning the HSP\"></a> long one\nLength=10001\n"),
              0u)
        << plain;
    // The template header: the graphics link spans the union 11 to 151 with
    // a margin of 7.
    V::SAlnTemplates templates = Templates();
    templates.headerTemplate = "<@alnCustomLinks@>\n";
    templates.scoreTemplate.clear();
    const std::string text = view(&templates);
    // The union 10 to 150 is 11 to 151 counted from one; 11 - 7 = 4 and 151 + 7 = 158.
    EXPECT_NE(text.find("&v=4:158&appname=vorntovin&link_loc=fromSubj"), std::string::npos)
        << text;
    // First and last position being equal means one occurrence, since the check before has shown
    // that there is at least one.
    EXPECT_EQ(text.find("fromSubj"), text.rfind("fromSubj")) << "one header for three HSPs";
}

TEST(AlignmentTemplates, QueryAnchoredRowsLinkTheirIds)
{
    CRef<CScope> scope = Scope({{"with gi", 0}}, {"gi 55"});
    CSeq_align_set set;
    set.Set().push_back(Hit("gi 55"));
    const auto view = [&](int options) {
        V display(set, *scope, nullptr, nullptr, "BLOSUM62");
        // The generic row ids are left out, so that the rows show the subject's id, which is the
        // text that carries the link.
        display.SetViewOptions(V::eAlignInfo | V::eQueryAnchored | options);
        display.SetAlignKind(V::eProteinAlign);
        display.SetDbIsNucleotide(false);
        display.SetRequestId("R");
        std::ostringstream out;
        display.DisplaySeqalign(out);
        return out.str();
    };
    // Starts with the quote that closes the title attribute. The check of the anchor's beginning
    // and this one together leave the text in between open.
    const std::string link = "\" href=\"" + kWeb + "/protein/55?report=velbrin&log$=protalign"
                             "&tovin_rank=1&RID=R\" >";
    const std::string anchored = view(V::eHtmlView | V::eSubjectIdAnchors);
    EXPECT_NE(anchored.find("<a name=55></a><a title=\"Show report for "), std::string::npos)
        << anchored;
    EXPECT_NE(anchored.find(link), std::string::npos) << anchored;
    // Rows without an anchor keep their plain id.
    EXPECT_EQ(view(V::eHtmlView).find(link), std::string::npos);
}

TEST(AlignmentTemplates, HtmlHeaderEncodesIds)
{
    CSeqScope scope;
    scope.Add("q", std::string(80, 'A')).Add("s<1>", std::string(200, 'A'));
    CSeq_align_set set;
    set.Set().push_back(Hit("local str \"s<1>\""));
    // Hit() writes local id 7 for the query, which this scope doesn't have. The first id of the
    // segment is the query row, so it is replaced by "q" before the display looks up the
    // sequences.
    set.Set().front()->SetSegs().SetDenseg().SetIds().front()->SetLocal().SetStr("q");
    V display(set, *scope, nullptr, nullptr, "BLOSUM62");
    display.SetViewOptions(V::eHtmlView | V::eAlignInfo);
    display.SetAlignKind(V::eProteinAlign);
    std::ostringstream out;
    display.DisplaySeqalign(out);
    // Unencoded, the id's "<1>" would stand in the page as markup. Position 0 also shows that the
    // header begins with its ">" and the id, with the anchor after them.
    EXPECT_EQ(out.str().find(">s&lt;1&gt;<a name="), 0u) << out.str();
}
