// The pairwise alignment view of profile hits: subject header, score and
// identity lines, and rows in line blocks with the middle line and masks.

#include "format_fixtures.hpp"

#include <objtools/align_format/showalign.hpp>
#include <objects/seqloc/Seq_interval.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace {

typedef CDisplaySeqalign V;

// Query 7: 80 A.  Subject 3: 100 C, then A with S at 105 and W at 106.
struct SViewScope {
    SViewScope(void) : scope(new CScope(*CObjectManager::GetInstance()))
    {
        scope->AddTopLevelSeqEntry(*ReadAsn<CSeq_entry>(
            "Seq-entry ::= seq { id { local id 7 }, inst { repr raw, mol aa, length 80, "
            "seq-data iupacaa \"" + std::string(80, 'A') + "\" } }"));
        std::string subject = std::string(100, 'C') + std::string(100, 'A');
        subject[105] = 'S';
        subject[106] = 'W';
        scope->AddTopLevelSeqEntry(*Subject(3, subject, {{"cd00017, kinase domain", 0},
                                                         {"cd00018 kinase-like", 0}}));
    }
    CRef<CScope> scope;
};

// Query 11..80 against subject 101..170.
CRef<CSeq_align> Hit(void)
{
    return ReadAsn<CSeq_align>(
        "Seq-align ::= { type partial, dim 2, score { { id str \"score\", value int 250 }, "
        "{ id str \"bit_score\", value real { 1005, 10, -1 } }, { id str \"e_value\", value "
        "real { 2, 10, -30 } } }, segs denseg { dim 2, numseg 1, ids { local id 7, general { "
        "db \"TV_ORD_ID\", tag id 3 } }, starts { 10, 100 }, lens { 70 } } }");
}

std::string View(CScope& scope, std::list<CRef<CSeqLocInfo>>* masks = nullptr,
                 int options = V::eAlignInfo | V::eMiddleLine | V::eGenericRowIds)
{
    CSeq_align_set set;
    set.Set().push_back(Hit());
    V view(set, scope, masks, nullptr, "BLOSUM62");
    view.SetViewOptions(options);
    view.SetAlignKind(V::eProteinAlign);
    view.SetMiddleLineStyle(V::eMiddleLineChars);
    view.SetMaskChar(V::eMaskLowerCase);
    view.SetLineLength(60);
    std::ostringstream out;
    view.DisplaySeqalign(out);
    return out.str();
}

}  // namespace

TEST(AlignmentView, PairwiseBlockOfAProfileHit)
{
    SViewScope s;
    const std::string a60(60, 'A'), a10(10, 'A');
    std::string subject1 = a60, middle1 = a60;
    subject1[5] = 'S';
    subject1[6] = 'W';
    middle1[5] = '+';
    middle1[6] = ' ';
    // Ordinal ids are not shown: each title line starts after ">" or a blank.
    EXPECT_EQ(View(*s.scope),
              "> cd00017, kinase domain\n"
              "  cd00018 kinase-like\n"
              "Length=200\n"
              "\n"
              " Score = 100 bits (250),  Expect = 2e-30\n"
              " Identities = 68/70 (97%), Positives = 69/70 (99%), Gaps = 0/70 (0%)\n"
              "\n"
              "Query  11   " + a60 + "  70\n"
              "            " + middle1 + "\n"
              "Sbjct  101  " + subject1 + "  160\n"
              "\n"
              "Query  71   " + a10 + "  80\n"
              "            " + a10 + "\n"
              "Sbjct  161  " + a10 + "  170\n"
              "\n"
              "\n");
}

TEST(AlignmentView, MaskedQueryResiduesAndRawScore)
{
    SViewScope s;
    std::list<CRef<CSeqLocInfo>> masks;
    masks.push_back(CRef<CSeqLocInfo>(new CSeqLocInfo(
        ReadAsn<CSeq_interval>("Seq-interval ::= { from 12, to 14, id local id 7 }")
            .GetPointer(),
        0)));
    const std::string text =
        View(*s.scope, &masks, V::eAlignInfo | V::eMiddleLine | V::eGenericRowIds |
                                   V::eRawScoreOnly);
    // Query positions 13..15 are columns 2..4 of the first line.
    EXPECT_NE(text.find("Query  11   AAaaa" + std::string(55, 'A') + "  70\n"),
              std::string::npos) << text;
    EXPECT_NE(text.find("\n Score = 250\n\n Identities = 68/70"), std::string::npos) << text;

    // A subject mask of its own: masked in the subject row; an empty list
    // (a subject without masks) is passed over instead of failing.
    {
        CSeq_align_set set;
        set.Set().push_back(Hit());
        V view(set, *s.scope, nullptr, nullptr, "BLOSUM62");
        view.SetViewOptions(V::eAlignInfo | V::eMiddleLine | V::eGenericRowIds);
        view.SetAlignKind(V::eProteinAlign);
        view.SetMaskChar(V::eMaskAsX);
        TMaskedQueryRegions subject_masks;
        subject_masks.push_back(CRef<CSeqLocInfo>(new CSeqLocInfo(
            ReadAsn<CSeq_interval>("Seq-interval ::= { from 100, to 101, id general { db "
                                   "\"TV_ORD_ID\", tag id 3 } }").GetPointer(),
            0)));
        view.SetSubjectMasks({TMaskedQueryRegions(), subject_masks});
        std::ostringstream out;
        view.DisplaySeqalign(out);
        EXPECT_NE(out.str().find("Sbjct  101  XXAAASW"), std::string::npos) << out.str();
    }

    // Without the option bits of the score and identity lines only rows remain.
    const std::string rows = View(*s.scope, nullptr, V::eGenericRowIds);
    EXPECT_EQ(rows.substr(0, 12), "Query  11   ");
}

TEST(AlignmentView, EmptySetWritesNothing)
{
    SViewScope s;
    CSeq_align_set empty;
    V view(empty, *s.scope, nullptr, nullptr, nullptr);
    std::ostringstream out;
    view.DisplaySeqalign(out);
    EXPECT_EQ(out.str(), "");
}

TEST(AlignmentView, QueryAnchoredWithDotsAndInserts)
{
    SViewScope s;
    s.scope->AddTopLevelSeqEntry(*Subject(4, "AAKKC", {{"cd00020 short", 0}}));
    CSeq_align_set set;
    set.Set().push_back(Hit());
    // Subject 4 has K K where the query has nothing, between query 22 and 23.
    set.Set().push_back(ReadAsn<CSeq_align>(
        "Seq-align ::= { type partial, dim 2, segs denseg { dim 2, numseg 3, ids { local id 7, "
        "general { db \"TV_ORD_ID\", tag id 4 } }, starts { 20, 0, -1, 2, 22, 4 }, lens { 2, 2, "
        "1 } } }"));
    auto view = [&](int options) {
        V display(set, *s.scope, nullptr, nullptr, "BLOSUM62");
        display.SetViewOptions(V::eAlignInfo | V::eQueryAnchored | options);
        display.SetAlignKind(V::eProteinAlign);
        std::ostringstream out;
        display.DisplaySeqalign(out);
        return out.str();
    };
    const std::string a60(60, 'A'), dots(60, '.');
    std::string dots3 = dots;
    dots3[5] = 'S';
    dots3[6] = 'W';
    // Anchored on the query: the insert is cut out and shown under its row.
    EXPECT_EQ(view(V::eIdentityDots | V::eQueryInserts),
              "\n"
              "7  11   " + a60 + "  70\n"
              "3  101  " + dots3 + "  160\n"
              "4  1    " + std::string(10, ' ') + "..C" + std::string(47, ' ') + "  5\n"
              "        " + std::string(12, ' ') + "\\" + std::string(47, ' ') + "\n"
              "        " + std::string(12, ' ') + "|" + std::string(47, ' ') + "\n"
              "        " + std::string(11, ' ') + "KK\n"
              "\n"
              "7  71   " + std::string(10, 'A') + "  80\n"
              "3  161  " + std::string(10, '.') + "  170\n"
              "\n");
    // Flat: the query takes gaps where the subject has the insert.
    std::string query = a60, subject3 = a60;
    query[12] = query[13] = '-';
    subject3[5] = 'S';
    subject3[6] = 'W';
    subject3[12] = subject3[13] = '-';
    EXPECT_EQ(view(0),
              "\n"
              "7  11   " + query + "  68\n"
              "3  101  " + subject3 + "  158\n"
              "4  1    " + std::string(10, ' ') + "AAKKC" + std::string(45, ' ') + "  5\n"
              "\n"
              "7  69   " + std::string(12, 'A') + "  80\n"
              "3  159  " + std::string(12, 'A') + "  170\n"
              "\n");
}

TEST(AlignmentView, InsertLinesOfAShortLastBlock)
{
    // Query 1..30 in blocks of 20: the second block has 10 columns.  Subject
    // 5 has two inserts after query 22 and after query 28 (far apart), or
    // four residues after 22 and two after 24 (overlapping texts).
    struct SCase {
        const char* name;
        std::string subject;
        std::string segs;
        std::vector<std::string> lines;
    } cases[] = {
        {"far apart: one pass", std::string(22, 'A') + "KK" + std::string(6, 'A') + "WW" + "AA",
         "starts { 0, 0, -1, 22, 22, 24, -1, 30, 28, 32 }, lens { 22, 2, 6, 2, 2 }",
         {"  \\     \\ ", "  |     | ", " KK    WW"}},
        {"overlapping: two passes",
         std::string(22, 'A') + "KKKK" + "AA" + "WW" + std::string(6, 'A'),
         "starts { 0, 0, -1, 22, 22, 26, -1, 28, 24, 30 }, lens { 22, 4, 2, 2, 6 }",
         {"  \\ \\     ", "  | |     ", "KKKK|", "    |     ", "   WW"}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        SViewScope s;
        s.scope->AddTopLevelSeqEntry(*Subject(5, c.subject, {{"cd00021 inserted", 0}}));
        const int segments = int(std::count(c.segs.begin(), c.segs.end(), ',') + 2) / 3;
        CSeq_align_set set;
        set.Set().push_back(ReadAsn<CSeq_align>(
            "Seq-align ::= { type partial, dim 2, segs denseg { dim 2, numseg " +
            std::to_string(segments) + ", ids { local id 7, general { db \"TV_ORD_ID\", tag id "
            "5 } }, " + c.segs + " } }"));
        V display(set, *s.scope, nullptr, nullptr, "BLOSUM62");
        display.SetViewOptions(V::eAlignInfo | V::eQueryAnchored | V::eQueryInserts);
        display.SetAlignKind(V::eProteinAlign);
        display.SetLineLength(20);
        std::ostringstream out;
        display.DisplaySeqalign(out);
        const std::string text = out.str();
        // The insert lines follow the subject row of the second block.
        size_t at = text.find("\n5  21 ");
        ASSERT_NE(at, std::string::npos) << text;
        at = text.find('\n', at + 1) + 1;
        for (const std::string& line : c.lines) {
            const size_t end = text.find('\n', at);
            ASSERT_NE(end, std::string::npos) << text;
            EXPECT_EQ(text.substr(at, end - at), std::string(7, ' ') + line) << text;
            at = end + 1;
        }
        EXPECT_EQ(text.substr(at), "\n") << text;
    }
}

TEST(AlignmentView, FrameOfATranslatedQueryRow)
{
    // Query 8: 41 bases coding alanine, translated against subject 3.
    SViewScope s;
    std::string bases;
    while (bases.size() < 41) {
        bases += "GCT";
    }
    bases.resize(41);
    s.scope->AddTopLevelSeqEntry(*ReadAsn<CSeq_entry>(
        "Seq-entry ::= seq { id { local id 8 }, inst { repr raw, mol dna, length 41, "
        "seq-data iupacna \"" + bases + "\" } }"));
    struct SCase {
        const char* segs;
        const char* frame;
    } cases[] = {
        // Plus strand from base 1 (0-based): 1 mod 3 + 1.
        {"starts { 1, 100 }, lens { 10 }, strands { plus, plus }", " Frame = +2\n"},
        // Minus strand ending at base 33 of 41: -((41 - 33 - 1) mod 3 + 1).
        {"starts { 4, 100 }, lens { 10 }, strands { minus, plus }", " Frame = -2\n"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.frame);
        CRef<CSeq_align> align = ReadAsn<CSeq_align>(
            std::string("Seq-align ::= { type partial, dim 2, segs denseg { dim 2, numseg 1, "
                        "ids { local id 8, general { db \"TV_ORD_ID\", tag id 3 } }, ") +
            c.segs + " } }");
        // Widths have no text form: the query row counts in codons.
        align->SetSegs().SetDenseg().SetWidths() = {3, 1};
        CSeq_align_set set;
        set.Set().push_back(align);
        V display(set, *s.scope, nullptr, nullptr, "BLOSUM62");
        display.SetViewOptions(V::eAlignInfo | V::eMiddleLine | V::eGenericRowIds);
        display.SetAlignKind(V::eProteinAlign);
        std::ostringstream out;
        display.DisplaySeqalign(out);
        EXPECT_NE(out.str().find(std::string("%)\n") + c.frame + "\n"), std::string::npos)
            << out.str();
    }

    // Both rows nucleotide, shown in translated frames: each row its frame.
    s.scope->AddTopLevelSeqEntry(*ReadAsn<CSeq_entry>(
        "Seq-entry ::= seq { id { local id 9 }, inst { repr raw, mol dna, length 41, "
        "seq-data iupacna \"" + bases + "\" } }"));
    CSeq_align_set set;
    set.Set().push_back(ReadAsn<CSeq_align>(
        "Seq-align ::= { type partial, dim 2, segs denseg { dim 2, numseg 1, ids { local id 8, "
        "local id 9 }, starts { 1, 5 }, lens { 30 }, strands { plus, plus } } }"));
    V display(set, *s.scope, nullptr, nullptr, "BLOSUM62");
    display.SetViewOptions(V::eAlignInfo | V::eMiddleLine | V::eGenericRowIds |
                           V::eTranslatedFrames);
    display.SetAlignKind(V::eProteinAlign);
    std::ostringstream out;
    display.DisplaySeqalign(out);
    EXPECT_NE(out.str().find("%)\n Frame = +2/+3\n\n"), std::string::npos) << out.str();
}

TEST(AlignmentView, SelectedSubjectsOnly)
{
    SViewScope s;
    s.scope->AddTopLevelSeqEntry(*Subject(4, "AAKKC", {{"cd00020 short", 0}}));
    CRef<CSeq_align> on4 = ReadAsn<CSeq_align>(
        "Seq-align ::= { type partial, dim 2, segs denseg { dim 2, numseg 1, ids { local id 7, "
        "general { db \"TV_ORD_ID\", tag id 4 } }, starts { 20, 0 }, lens { 5 } } }");
    CSeq_align_set set;
    set.Set().push_back(Hit());
    set.Set().push_back(on4);
    set.Set().push_back(Hit());
    const int options = V::eAlignInfo | V::eMiddleLine | V::eGenericRowIds;
    V view(set, *s.scope, nullptr, nullptr, "BLOSUM62");
    view.SetViewOptions(options);
    view.SetAlignKind(V::eProteinAlign);
    view.SetMiddleLineStyle(V::eMiddleLineChars);
    // Once subject 3 has started, the first other subject ends the walk.
    std::ostringstream out;
    const std::string id3 = ReadAsn<CSeq_id>("Seq-id ::= general { db \"TV_ORD_ID\", tag id 3 }")
                                ->GetSeqIdString(true);
    view.DisplayPairwiseSeqalign(out, {id3});
    EXPECT_EQ(out.str(), View(*s.scope));
}

TEST(AlignmentView, SelectedSubjectGathersTheLinksOfItsHsps)
{
    // Two HSPs of subject 3 in HTML with sort controls: the sort links need
    // the subject's HSP count, gathered when the subject starts, as the whole
    // view gathers it for all subjects.
    SViewScope s;
    s.scope->AddTopLevelSeqEntry(*Subject(4, "AAKKC", {{"cd00020 short", 0}}));
    const auto view = [&](bool with_other, bool selected) {
        CSeq_align_set set;
        set.Set().push_back(Hit());
        set.Set().push_back(Hit());
        if (with_other) {
            set.Set().push_back(ReadAsn<CSeq_align>(
                "Seq-align ::= { type partial, dim 2, segs denseg { dim 2, numseg 1, ids { "
                "local id 7, general { db \"TV_ORD_ID\", tag id 4 } }, starts { 20, 0 }, "
                "lens { 5 } } }"));
        }
        V display(set, *s.scope, nullptr, nullptr, "BLOSUM62");
        display.SetViewOptions(V::eAlignInfo | V::eMiddleLine | V::eGenericRowIds |
                               V::eHtmlView | V::eSortControls);
        display.SetAlignKind(V::eProteinAlign);
        std::ostringstream out;
        if (selected) {
            display.DisplayPairwiseSeqalign(
                out, {ReadAsn<CSeq_id>("Seq-id ::= general { db \"TV_ORD_ID\", tag id 3 }")
                          ->GetSeqIdString(true)});
        } else {
            display.DisplaySeqalign(out);
        }
        return out.str();
    };
    const std::string whole = view(false, false);
    EXPECT_NE(whole.find("HSP_SORT="), std::string::npos) << whole;
    EXPECT_EQ(view(true, true), whole);
}

TEST(AlignmentView, HtmlHeaderAnchorsMaskRunsAndMismatches)
{
    SViewScope s;
    std::list<CRef<CSeqLocInfo>> masks;
    // Query 59..73: columns 48..62, across the end of the first line.
    masks.push_back(CRef<CSeqLocInfo>(new CSeqLocInfo(
        ReadAsn<CSeq_interval>("Seq-interval ::= { from 58, to 72, id local id 7 }")
            .GetPointer(),
        0)));
    CSeq_align_set set;
    set.Set().push_back(Hit());
    const auto view = [&](int extra, std::list<CRef<CSeqLocInfo>>* mask_list) {
        V v(set, *s.scope, mask_list, nullptr, "BLOSUM62");
        v.SetViewOptions(V::eAlignInfo | V::eMiddleLine | V::eGenericRowIds | V::eHtmlView |
                         extra);
        v.SetAlignKind(V::eProteinAlign);
        v.SetMaskChar(V::eMaskLowerCase);
        v.SetMaskColor(V::eMaskGrey);
        std::ostringstream out;
        v.DisplaySeqalign(out);
        return out.str();
    };
    const std::string masked = view(0, &masks);
    EXPECT_EQ(masked.substr(0, masked.find("Length=")),
              "><a name=TV_ORD_ID:3></a> cd00017, kinase domain\n"
              " <a name=TV_ORD_ID:3></a> cd00018 kinase-like\n");
    const std::string grey = "<font color=\"#808080\">";
    EXPECT_NE(masked.find("Query  11   " + std::string(48, 'A') + grey + std::string(12, 'a') +
                          "</font>  70\n"),
              std::string::npos) << masked;
    EXPECT_NE(masked.find("Query  71   " + grey + "aaa</font>AAAAAAA  80\n"), std::string::npos)
        << masked;

    // Identity dots with coloured mismatches: the letters that differ, and
    // the id of a line that has them.
    const std::string dots = view(V::eIdentityDots | V::eColorMismatches, nullptr);
    const std::string red_sw = "<font color=\"#FF0000\"><b>SW</b></font>";
    EXPECT_NE(dots.find("\n<font color=\"#FF0000\"><b>Sbjct</b></font>  101  ....." + red_sw +
                        std::string(53, '.') + "  160\n"),
              std::string::npos) << dots;
    EXPECT_NE(dots.find("\nSbjct  161  " + std::string(10, '.') + "  170\n"), std::string::npos)
        << dots;
    // No retrieval form without its option.
    EXPECT_EQ(dots.find("<form"), std::string::npos);
}

TEST(AlignmentView, OnlyLetterIdentitiesLeaveTheIdPlain)
{
    // Subject 6 equals query 9 letter for letter, and both stop at "*":
    // the stop is no letter identity, so the line counts as differing.
    struct SCase {
        const char* residues;
        const char* id;
    } cases[] = {
        {"KLMNPQRS", "Sbjct"},
        {"KLMN*QRS", "<font color=\"#FF0000\"><b>Sbjct</b></font>"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.residues);
        CRef<CScope> scope(new CScope(*CObjectManager::GetInstance()));
        scope->AddTopLevelSeqEntry(*ReadAsn<CSeq_entry>(
            std::string("Seq-entry ::= seq { id { local id 9 }, inst { repr raw, mol aa, "
                        "length 8, seq-data iupacaa \"") + c.residues + "\" } }"));
        scope->AddTopLevelSeqEntry(*Subject(6, c.residues, {{"cd00022 same", 0}}));
        CSeq_align_set set;
        set.Set().push_back(ReadAsn<CSeq_align>(
            "Seq-align ::= { type partial, dim 2, segs denseg { dim 2, numseg 1, ids { local id "
            "9, general { db \"TV_ORD_ID\", tag id 6 } }, starts { 0, 0 }, lens { 8 } } }"));
        V view(set, *scope, nullptr, nullptr, "BLOSUM62");
        view.SetViewOptions(V::eGenericRowIds | V::eHtmlView | V::eIdentityDots |
                            V::eColorMismatches);
        view.SetAlignKind(V::eProteinAlign);
        std::ostringstream out;
        view.DisplaySeqalign(out);
        EXPECT_NE(out.str().find(std::string("\n") + c.id + "  1  "), std::string::npos)
            << out.str();
    }
}

TEST(AlignmentView, ExternalFeatureAndDomainLines)
{
    SViewScope s;
    // Query 16..20 (columns 5..9) marked "x"; domains over query 11..15
    // and 19..22, three columns apart.
    CRef<CSeq_loc> marked = ReadAsn<CSeq_loc>("Seq-loc ::= int { from 15, to 19, id local id 7 }");
    V::FeatureInfo feature;
    feature.seqloc = marked;
    feature.featureChar = 'x';
    feature.featureId = "ext";
    std::list<V::FeatureInfo*> features{&feature};
    std::list<CRef<V::DomainInfo>> domains;
    const auto domain = [&](int from, int to, const char* name) {
        CRef<V::DomainInfo> d(new V::DomainInfo);
        d->seqloc = ReadAsn<CSeq_loc>("Seq-loc ::= int { from " + std::to_string(from) +
                                      ", to " + std::to_string(to) + ", id local id 7 }");
        d->subjectSeqloc = d->seqloc;
        d->domainName = name;
        domains.push_back(d);
    };
    domain(10, 14, "FR1");
    domain(18, 21, "CDR");
    domain(400, 410, "OUT");   // past the aligned part: no columns
    CSeq_align_set set;
    set.Set().push_back(Hit());
    V view(set, *s.scope, nullptr, &features, "BLOSUM62");
    view.SetViewOptions(V::eAlignInfo | V::eMiddleLine | V::eGenericRowIds);
    view.SetAlignKind(V::eProteinAlign);
    view.SetDomainList(&domains);
    std::ostringstream out;
    view.DisplaySeqalign(out);
    const std::string text = out.str();
    // Id column of 5, coordinates of 3: the feature text starts in column 13.
    const std::string ext = "ext" + std::string(9, ' ') + "     xxxxx" + std::string(50, ' ');
    const std::string dom = " " + std::string(11, ' ') + "<FR1><-CDR->" + std::string(48, ' ');
    EXPECT_NE(text.find("\n" + ext + "\n" + dom + "\nQuery  11   "), std::string::npos) << text;
    // The second block shows the domain line blank and not the feature.
    EXPECT_NE(text.find("\n" + std::string(22, ' ') + "\nQuery  71   "), std::string::npos)
        << text;
    EXPECT_EQ(text.find("ext", text.find("Query  71")), std::string::npos);

    // A feature id wider than every row id widens the id column, so no
    // padding is ever negative and the marks stay over their residues; in
    // HTML the id is encoded and padded by what it shows.
    struct SCase { const char* id; int options; const char* written; };
    const SCase cases[] = {
        {"a-much-longer-id", 0, "a-much-longer-id"},
        {"<b>", V::eHtmlView, "&lt;b&gt;"},
    };
    for (const SCase& c : cases) {
        feature.featureId = c.id;
        V again(set, *s.scope, nullptr, &features, "BLOSUM62");
        again.SetViewOptions(V::eAlignInfo | V::eMiddleLine | V::eGenericRowIds | c.options);
        again.SetAlignKind(V::eProteinAlign);
        std::ostringstream written;
        again.DisplaySeqalign(written);
        const std::string w = written.str();
        const size_t line = w.find("\n" + std::string(c.written) + " ");
        const size_t query = w.find("\nQuery ", line);
        ASSERT_NE(line, std::string::npos) << c.id << "\n" << w;
        ASSERT_NE(query, std::string::npos) << c.id << "\n" << w;
        const size_t shown = std::string(c.written).size() - std::string(c.id).size();
        EXPECT_EQ(w.find('x', line) - line - shown, w.find("AAAA", query) - query + 5)
            << c.id << "\n" << w;
    }
}

TEST(AlignmentView, HtmlSortLinksTwoSequenceLinkAndMapAnchor)
{
    SViewScope s;
    CSeq_align_set set;
    // Three HSPs of subject 3.
    for (int i = 0; i < 3; ++i) {
        set.Set().push_back(Hit());
    }
    V view(set, *s.scope, nullptr, nullptr, "BLOSUM62");
    view.SetViewOptions(V::eAlignInfo | V::eMiddleLine | V::eGenericRowIds | V::eHtmlView |
                        V::eSortControls | V::eTwoSeqLink);
    view.SetAlignKind(V::eProteinAlign);
    view.SetServiceType(" Mavrel ");
    std::ostringstream out;
    view.DisplaySeqalign(out);
    const std::string text = out.str();
    const auto link = [](int key, const char* name) {
        return "<a href=\"Tovin.cgi?CMD=Get&&HSP_SORT=" + std::to_string(key) +
               "#3\">" + name + "</a>";
    };
    // Without a request the current sort is 0: the e-value key has no link.
    // The links point at the header's label (the id's own label).
    const std::string sort =
        "\n" + std::string(57, ' ') + "Sort alignments for this subject sequence by:\n" +
        std::string(59, ' ') + "E value  " + link(1, "Score") + "  " +
        link(3, "Percent identity") + "\n" + std::string(59, ' ') +
        link(2, "Query start position") + "  " + link(4, "Subject start position") + "\n";
    const std::string header_end =
        "Length=200\n"
        "<a href=\"search.example.org/Tovin.cgi?QUERY=0&SUBJECTS=0&PROGRAM=ttovinx&EXPECT=10"
        "&CMD=request&SHOW_OVERVIEW=on&OLD_TOVIN=false&NEW_VIEW=on\">Get TTOVINX alignments"
        "</a>\n\n"
        "<a name = TV_ORD_ID:3_250_11_80_101_170></a>\n";
    EXPECT_NE(text.find(header_end + sort + " Score = 100 bits"), std::string::npos) << text;
    // Only the subject's first alignment has them.
    EXPECT_EQ(text.find("Sort alignments"), text.rfind("Sort alignments"));

    // A request's parameters come back encoded; a sort that is no number is
    // sort 0.
    std::unique_ptr<CCgiContext> request = Request("HSP_SORT=1e&RID=%22R%3C&X=1");
    view.SetCgiContext(request.get());
    std::ostringstream again;
    view.DisplaySeqalign(again);
    EXPECT_NE(again.str().find(std::string(59, ' ') + "E value  <a href=\"Tovin.cgi?CMD=Get&"
                               "RID=%22R%3C&amp;X=1&HSP_SORT=1#3\">Score</a>"),
              std::string::npos)
        << again.str();
}

TEST(AlignmentView, QueryAnchoredStatisticsAndPropertyColumns)
{
    SViewScope s;
    s.scope->AddTopLevelSeqEntry(*Subject(4, "AAKKC", {{"cd00020 short", 0}}));
    CSeq_align_set set;
    set.Set().push_back(Hit());
    set.Set().push_back(ReadAsn<CSeq_align>(
        "Seq-align ::= { type partial, dim 2, segs denseg { dim 2, numseg 3, ids { local id 7, "
        "general { db \"TV_ORD_ID\", tag id 4 } }, starts { 20, 0, -1, 2, 22, 4 }, lens { 2, 2, "
        "1 } } }"));
    const auto view = [&](int options) {
        V display(set, *s.scope, nullptr, nullptr, "BLOSUM62");
        display.SetViewOptions(V::eAlignInfo | V::eQueryAnchored | V::eAlignStatsColumn |
                               V::eSeqPropertyLabels | options);
        display.SetAlignKind(V::eProteinAlign);
        // One label for two subject rows: the second row has none.
        display.SetSeqPropertyLabels({"P1"});
        std::ostringstream out;
        display.DisplaySeqalign(out);
        return out.str();
    };
    std::string query(60, 'A'), subject3(60, 'A');
    query[12] = query[13] = '-';
    subject3[5] = 'S';
    subject3[6] = 'W';
    subject3[12] = subject3[13] = '-';
    // Subject 3: 68 identities in 70 columns (its gaps facing query gaps do
    // not count); subject 4's end blanks are not gap characters, so its span
    // is the whole alignment.
    const std::string text = view(0);
    EXPECT_NE(text.find("\n" + std::string(19, ' ') + "7  11   " + query + "  68\n" +
                        "P1  97.1% (68/70)  3  101  " + subject3 + "  158\n" +
                        std::string(4, ' ') + "2.8% (2/72)    4  1    " + std::string(10, ' ') +
                        "AAKKC" + std::string(45, ' ') + "  5\n"),
              std::string::npos) << text;

    // HTML anchors of subject rows, named by the id text without a gi.
    const std::string html = view(V::eHtmlView | V::eSubjectIdAnchors);
    EXPECT_NE(html.find("\n<a name=3></a>P1  97.1% (68/70)  3  101  "), std::string::npos)
        << html;
    EXPECT_NE(html.find("\n" + std::string(19, ' ') + "7  11   "), std::string::npos) << html;
}
