// Feature lines of the alignment view: features of long subjects from the
// feature files named in the format configuration, annotated genes and
// coding regions, and a row link taken from the same configuration.

#include "format_fixtures.hpp"

#include <objtools/align_format/showalign.hpp>
#include <objmgr/object_manager.hpp>

#include "../../data_loaders/velbrin/id2/test/id2_catalogue.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

typedef CDisplaySeqalign V;

// The remote loader's ID2 service for the whole program: a fake on the
// loopback interface by the default service name, no other service mapper.
// It holds none of the sequences shown here.
struct SFakeId2Service : public ::testing::Environment {
    vorn::objects::testing::CId2Catalogue catalogue;
    std::unique_ptr<vorn::objects::testing::CFakeId2Server> server;
    std::unique_ptr<vorn_test::CEnvSettings> env;
    void SetUp() override
    {
        server.reset(new vorn::objects::testing::CFakeId2Server(catalogue.Script(), 4, 1000));
        env.reset(new vorn_test::CEnvSettings(vorn_test::LocalServiceEnv(
            "ID2", "STANDALONE 127.0.0.1:" + std::to_string(server->Port()))));
        env->Set("CONN_NAMERD_ENABLE", "0");
        env->Set("CONN_OLVANE_ENABLE", "0");
    }
    void TearDown() override
    {
        CObjectManager::TRegisteredNames names;
        CObjectManager::GetInstance()->GetRegisteredNames(names);
        if (std::find(names.begin(), names.end(), "VBLOADER") != names.end())
            CObjectManager::GetInstance()->RevokeDataLoader("VBLOADER");
        server.reset();
        env.reset();
    }
};
SFakeId2Service* s_Id2 =
    static_cast<SFakeId2Service*>(::testing::AddGlobalTestEnvironment(new SFakeId2Service));

// A fresh working directory holding the format configuration and the
// feature files; the process-wide configuration is forgotten around it.
class CFeatureDir
{
public:
    CFeatureDir(void)
    {
        char tmpl[] = "/tmp/aln_features_XXXXXX";
        m_Dir = mkdtemp(tmpl);
        m_Back = std::filesystem::current_path();
        std::filesystem::current_path(m_Dir);
        unsetenv("FMTCFG");
        U::m_Reg.reset();
    }
    ~CFeatureDir(void)
    {
        U::m_Reg.reset();
        std::filesystem::current_path(m_Back);
        std::filesystem::remove_all(m_Dir);
    }
    void Write(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(m_Dir + "/" + name, std::ios::binary) << bytes;
    }
    /// One id's features, from and end (exclusive) with their texts.
    void WriteFeatures(const std::string& id,
                       const std::vector<std::tuple<std::uint32_t, std::uint32_t, std::string>>&
                           feats) const
    {
        std::string data, index(28, '\0');
        memcpy(&index[0], id.data(), id.size());
        for (const auto& f : feats) {
            std::string rec(100, '\0');
            memcpy(&rec[0], id.data(), id.size());
            memcpy(&rec[24], &std::get<0>(f), 4);
            memcpy(&rec[28], &std::get<1>(f), 4);
            memcpy(&rec[32], std::get<2>(f).data(), std::get<2>(f).size());
            data += rec;
        }
        Write("feat.bin", data);
        Write("feat.idx", index);
        Write(".vornrc", "[FEATURE_INFO]\nFEATURE_FILE = feat.bin\nFEATURE_FILE_INDEX = feat.idx\n");
    }

    std::string m_Dir;

private:
    std::filesystem::path m_Back;
};

// Query 7 of 80 A; subject gi 5 of `length` A, aligned at 1000..1069
// (1-based 1001..1070).
std::string DynamicView(TSeqPos length, int options, bool with_gi = true,
                        V::SAlnTemplates* templates = nullptr)
{
    CRef<CScope> scope(new CScope(*CObjectManager::GetInstance()));
    scope->AddTopLevelSeqEntry(*ReadAsn<CSeq_entry>(
        "Seq-entry ::= seq { id { local id 7 }, inst { repr raw, mol aa, length 80, "
        "seq-data iupacaa \"" + std::string(80, 'A') + "\" } }"));
    const std::string subject_id = with_gi ? "gi 5" : "local str \"chr5\"";
    scope->AddTopLevelSeqEntry(*ReadAsn<CSeq_entry>(
        "Seq-entry ::= seq { id { " + subject_id + " }, descr { title \"chromosome\" }, inst { "
        "repr raw, mol aa, length " + std::to_string(length) + ", seq-data iupacaa \"" +
        std::string(length, 'A') + "\" } }"));
    CSeq_align_set set;
    set.Set().push_back(ReadAsn<CSeq_align>(
        "Seq-align ::= { type partial, dim 2, score { { id str \"score\", value int 250 } }, "
        "segs denseg { dim 2, numseg 1, ids { local id 7, " + subject_id + " }, starts { 10, "
        "1000 }, lens { 70 } } }"));
    V view(set, *scope, nullptr, nullptr, "BLOSUM62");
    view.SetViewOptions(options);
    view.SetAlignKind(V::eProteinAlign);
    view.SetDbIsNucleotide(false);
    view.SetTemplates(templates);
    std::ostringstream out;
    view.DisplaySeqalign(out);
    return out.str();
}

const int kPlain = V::eAlignInfo | V::eGenericRowIds | V::eDynamicFeatures;

// The lines between the "Length=" block and the score line.
std::string FeatureLines(const std::string& text)
{
    const size_t start = text.find("Length=");
    const size_t from = text.find("\n\n", start) + 2;
    const size_t score = text.find(" Score = ", from);
    return from <= score  &&  score != std::string::npos ? text.substr(from, score - from)
                                                        : std::string("<no score line>");
}

}  // namespace

TEST(DynamicFeatures, OverlapsAndFlankingFeatures)
{
    CFeatureDir dir;
    struct SCase {
        const char* name;
        std::vector<std::tuple<std::uint32_t, std::uint32_t, std::string>> feats;
        const char* lines;
    } cases[] = {
        {"three overlap, two listed",
         {{0, 1001, "gene a"}, {1050, 1060, "gene b"}, {1069, 2000, "gene c"}},
         " Features in this part of subject sequence:\n   gene a\n   gene b\n\n"},
        // Ending right before the first aligned position and starting right
        // after the last: both at distance 1.
        {"neighbours at distance 1",
         {{10, 1000, "left"}, {1070, 1100, "right"}},
         " Features flanking this part of subject sequence:\n"
         "   1 bp at 5' side: left\n   1 bp at 3' side: right\n\n"},
        {"only a 3' neighbour",
         {{1200, 1300, "far right"}},
         " Features flanking this part of subject sequence:\n   131 bp at 3' side: far right\n\n"},
        {"no feature of the subject", {}, ""},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        dir.WriteFeatures("gi|5", c.feats);
        EXPECT_EQ(FeatureLines(DynamicView(200000, kPlain)), c.lines);
    }
}

TEST(DynamicFeatures, LongSubjectsOnlyAndOnlyWhenAsked)
{
    CFeatureDir dir;
    dir.WriteFeatures("gi|5", {{1000, 1010, "gene a"}});
    const std::string listed = " Features in this part of subject sequence:\n   gene a\n\n";
    EXPECT_EQ(FeatureLines(DynamicView(200000, kPlain)), listed);
    EXPECT_EQ(FeatureLines(DynamicView(199999, kPlain)), "");
    EXPECT_EQ(FeatureLines(DynamicView(200000, kPlain & ~V::eDynamicFeatures)), "");
    // Only one of the two files configured: no look-up.
    dir.Write(".vornrc", "[FEATURE_INFO]\nFEATURE_FILE = feat.bin\n");
    EXPECT_EQ(FeatureLines(DynamicView(200000, kPlain)), "");
}

TEST(DynamicFeatures, HtmlLinksNeedAGi)
{
    CFeatureDir dir;
    dir.WriteFeatures("gi|5", {{1000, 1010, "gene a"}});
    const std::string html = DynamicView(200000, kPlain | V::eHtmlView);
    EXPECT_NE(html.find(" Features in this part of subject sequence:\n   <a href=\"https://"),
              std::string::npos) << html;
    EXPECT_NE(html.find("/protein/5?report=vbwithparts&from=1001&to=1010&RID=0\">gene a</a>\n"),
              std::string::npos) << html;

    // Without a gi: no link and no closing tag, also on a 3' flanking line.
    dir.WriteFeatures("lcl|chr5", {{1100, 1110, "gene z"}});
    const std::string bare = DynamicView(200000, kPlain | V::eHtmlView, false);
    EXPECT_NE(bare.find(" Features flanking this part of subject sequence:\n"
                        "   31 bp at 3' side: gene z\n\n"),
              std::string::npos) << bare;
    EXPECT_EQ(bare.find("</a>\n\n Score"), std::string::npos) << bare;

    // Texts of the feature file are encoded in HTML, not in plain text.
    dir.WriteFeatures("gi|5", {{1000, 1010, "a<b>&c"}});
    EXPECT_NE(DynamicView(200000, kPlain | V::eHtmlView).find(">a&lt;b&gt;&amp;c</a>\n"),
              std::string::npos);
    EXPECT_NE(DynamicView(200000, kPlain).find("\n   a<b>&c\n"), std::string::npos);
}

TEST(DynamicFeatures, TemplateForm)
{
    CFeatureDir dir;
    V::SAlnTemplates templates;
    templates.scoreTemplate = "S[<@aln_feat_show@>|<@all_aln_features@>]";
    templates.featureTemplate = "(<@aln_feat_info@>)";
    templates.featureLinkTemplate = "<a href=\"<@aln_feat_url@>\"><@aln_feat@></a>";
    const std::string url = "https://www.example.org/protein/5?report=vbwithparts&";
    struct SCase {
        const char* name;
        std::vector<std::tuple<std::uint32_t, std::uint32_t, std::string>> feats;
        bool with_gi;
        std::string block;
    } cases[] = {
        {"three overlap, two listed, linked and encoded",
         {{0, 1001, "gene a"}, {1050, 1060, "b<c"}, {1069, 2000, "gene c"}}, true,
         "S[|(<a href=\"" + url + "from=1&to=1001&RID=0\">gene a</a>)"
         "(<a href=\"" + url + "from=1051&to=1060&RID=0\">b&lt;c</a>)]"},
        {"neighbours at distance 1, linked", {{10, 1000, "left"}, {1070, 1100, "right"}}, true,
         "S[|(<a href=\"" + url + "from=11&to=1000&RID=0\">1 bp at 5' side: left</a>)"
         "(<a href=\"" + url + "from=1071&to=1100&RID=0\">1 bp at 3' side: right</a>)]"},
        {"only a 3' neighbour, no gi: the text alone", {{1200, 1300, "far right"}}, false,
         "S[|(131 bp at 3' side: far right)]"},
        {"nothing to show: the block is hidden", {}, true, "S[hidden|]"},
    };
    for (SCase& c : cases) {
        SCOPED_TRACE(c.name);
        dir.WriteFeatures(c.with_gi ? "gi|5" : "lcl|chr5", c.feats);
        const std::string text = DynamicView(200000, kPlain, c.with_gi, &templates);
        const size_t from = text.find("S[");
        ASSERT_NE(from, std::string::npos) << text;
        EXPECT_EQ(text.substr(from, text.find(']', from) + 1 - from), c.block);
    }
}

TEST(RowLinks, LocalSubjectRowsCarryTheirTaxId)
{
    // A query-anchored HTML row of a subject known by a local id links with
    // the tax id of its definition line.
    CFeatureDir dir;
    dir.Write(".vornrc", "[LOCAL_ID]\nTOOL_URL = http://tool.example.org/?id=<@seq_id@>"
                         "&taxid=<@taxid@>\n");
    CRef<CScope> scope(new CScope(*CObjectManager::GetInstance()));
    scope->AddTopLevelSeqEntry(*ReadAsn<CSeq_entry>(
        "Seq-entry ::= seq { id { local id 7 }, inst { repr raw, mol aa, length 80, "
        "seq-data iupacaa \"" + std::string(80, 'A') + "\" } }"));
    scope->AddTopLevelSeqEntry(
        *Subject(5, std::string(80, 'A'), {{"cd00023 local", 9606}}, {}, {"local str \"s5\""}));
    CSeq_align_set set;
    set.Set().push_back(ReadAsn<CSeq_align>(
        "Seq-align ::= { type partial, dim 2, segs denseg { dim 2, numseg 1, ids { local id 7, "
        "local str \"s5\" }, starts { 0, 0 }, lens { 80 } } }"));
    V view(set, *scope, nullptr, nullptr, "BLOSUM62");
    view.SetViewOptions(V::eHtmlView | V::eQueryAnchored | V::eSubjectIdAnchors);
    view.SetAlignKind(V::eProteinAlign);
    std::ostringstream out;
    view.DisplaySeqalign(out);
    EXPECT_NE(out.str().find("?id=s5&taxid=9606"), std::string::npos) << out.str();
}

namespace {

// Query 7 (no gi) of 30 bases; subject gi 20: CCCCC, the query's bases,
// CCCCC, with a gene over all of it and a coding region of two pieces,
// 6..11 and 18..23 (1-based), around six intron bases.
const std::string kQueryBases = "ATGGCCAAATTTGGGCCCAAATTTGGGCCC";

CRef<CScope> NucleotideScope(const std::string& locus = "abcD")
{
    CRef<CScope> scope(new CScope(*CObjectManager::GetInstance()));
    scope->AddTopLevelSeqEntry(*ReadAsn<CSeq_entry>(
        "Seq-entry ::= seq { id { local id 7 }, inst { repr raw, mol dna, length 30, "
        "seq-data iupacna \"" + kQueryBases + "\" } }"));
    scope->AddTopLevelSeqEntry(*ReadAsn<CSeq_entry>(
        "Seq-entry ::= seq { id { gi 20 }, inst { repr raw, mol dna, length 40, seq-data "
        "iupacna \"CCCCC" + kQueryBases + "CCCCC\" }, annot { { data ftable { "
        "{ data gene { locus \"" + locus + "\" }, location int { from 0, to 39, id gi 20 } }, "
        "{ data cdregion { }, comment \"kinase\", location mix { int { from 5, to 10, "
        "strand plus, id gi 20 }, int { from 17, to 22, strand plus, id gi 20 } } } } } } }"));
    return scope;
}

std::string NucleotideView(CScope& scope, int query_from, int options, size_t line_length,
                           int translation_offset = 0)
{
    CSeq_align_set set;
    set.Set().push_back(ReadAsn<CSeq_align>(
        "Seq-align ::= { type partial, dim 2, score { { id str \"score\", value int 50 } }, "
        "segs denseg { dim 2, numseg 1, ids { local id 7, gi 20 }, starts { " +
        std::to_string(query_from) + ", " + std::to_string(query_from + 5) + " }, lens { " +
        std::to_string(30 - query_from) + " } } }"));
    V view(set, scope, nullptr, nullptr, nullptr);
    view.SetViewOptions(options);
    view.SetAlignKind(V::eNucleotideAlign);
    view.SetLineLength(line_length);
    view.SetTranslationOffset(translation_offset);
    std::ostringstream out;
    view.DisplaySeqalign(out);
    return out.str();
}

}  // namespace

TEST(AnnotatedFeatures, GeneAndTwoPieceCodingRegionLines)
{
    CRef<CScope> scope = NucleotideScope();
    const std::string text =
        NucleotideView(*scope, 0, V::eGenericRowIds | V::eCdsFeatures | V::eGeneFeatures, 12);
    // Ids up to "CDS: Putative 1" (15), coordinates of 2: text from column 21.
    // The coding region shows its residues over the middle bases, "~" over
    // the intron, and the first residue number of each block; the query gets
    // the putative coding region facing it.
    const std::string block1 =
        "CDS: Putative 1  1   " " M  A ~~~~~~\n"
        "Query" + std::string(12, ' ') + "1   ATGGCCAAATTT  12\n"
        "Sbjct" + std::string(12, ' ') + "6   ATGGCCAAATTT  17\n"
        "CDS: kinase      1   " " M  A ~~~~~~\n"
        "Gene: abcD" + std::string(11, ' ') + std::string(12, '^') + "\n";
    EXPECT_NE(text.find(block1), std::string::npos) << text;
    const std::string block2 =
        "CDS: Putative 1  3   " " G  P       \n"
        "Query" + std::string(12, ' ') + "13  GGGCCCAAATTT  24\n"
        "Sbjct" + std::string(12, ' ') + "18  GGGCCCAAATTT  29\n"
        "CDS: kinase      3   " " G  P       \n"
        "Gene: abcD" + std::string(11, ' ') + std::string(12, '^') + "\n";
    EXPECT_NE(text.find(block2), std::string::npos) << text;
    // The last block lies past the coding region: its line is left out, the
    // gene's is not.
    const std::string block3 =
        "Query" + std::string(12, ' ') + "25  GGGCCC  30\n"
        "Sbjct" + std::string(12, ' ') + "30  GGGCCC  35\n"
        "Gene: abcD" + std::string(11, ' ') + std::string(6, '^') + "\n";
    EXPECT_NE(text.find(block3), std::string::npos) << text;

    // Gene labels come from annotation data: encoded in HTML.
    const std::string html = NucleotideView(
        *NucleotideScope("<x>"), 0, V::eGenericRowIds | V::eGeneFeatures | V::eHtmlView, 60);
    EXPECT_NE(html.find("\nGene: &lt;x&gt;" + std::string(6, ' ') + std::string(30, '^')),
              std::string::npos) << html;

    // Protein alignments and unrequested kinds draw nothing.
    EXPECT_EQ(NucleotideView(*scope, 0, V::eGenericRowIds | V::eGeneFeatures, 12).find("CDS:"),
              std::string::npos);
    EXPECT_EQ(NucleotideView(*scope, 0, V::eGenericRowIds | V::eCdsFeatures, 12).find("Gene:"),
              std::string::npos);
}

TEST(AnnotatedFeatures, AskTheRemoteLoaderFirst)
{
    // the service is asked about the subject (once: the loader keeps the
    // answer); knowing nothing of it, the display's own scope gives its gene
    const std::string text =
        NucleotideView(*NucleotideScope(), 0, V::eGenericRowIds | V::eGeneFeatures, 12);
    EXPECT_NE(text.find("Gene: abcD"), std::string::npos) << text;
    EXPECT_GT(s_Id2->catalogue.Count("blob-info") + s_Id2->catalogue.Count("blob-id"), 0);
    CObjectManager::TRegisteredNames names;
    CObjectManager::GetInstance()->GetRegisteredNames(names);
    EXPECT_NE(std::find(names.begin(), names.end(), "VBLOADER"), names.end());
}

TEST(AnnotatedFeatures, CodingRegionWithProductShowsItsTitleAndResidues)
{
    // gi 20's coding region with a protein product of its own: the product's
    // residues, not the translation, and "CDS:" with its title's first 16
    // characters as the id.
    CRef<CScope> scope(new CScope(*CObjectManager::GetInstance()));
    scope->AddTopLevelSeqEntry(*ReadAsn<CSeq_entry>(
        "Seq-entry ::= seq { id { local id 7 }, inst { repr raw, mol dna, length 30, "
        "seq-data iupacna \"" + kQueryBases + "\" } }"));
    scope->AddTopLevelSeqEntry(*ReadAsn<CSeq_entry>(
        "Seq-entry ::= seq { id { gi 20 }, inst { repr raw, mol dna, length 40, seq-data "
        "iupacna \"CCCCC" + kQueryBases + "CCCCC\" }, annot { { data ftable { "
        "{ data cdregion { }, product whole gi 30, location mix { int { from 5, to 10, "
        "strand plus, id gi 20 }, int { from 17, to 22, strand plus, id gi 20 } } } } } } }"));
    scope->AddTopLevelSeqEntry(*ReadAsn<CSeq_entry>(
        "Seq-entry ::= seq { id { gi 30 }, descr { title \"kinase alpha subunit\" }, "
        "inst { repr raw, mol aa, length 4, seq-data iupacaa \"WYVV\" } }"));
    const std::string text = NucleotideView(*scope, 0, V::eGenericRowIds | V::eCdsFeatures, 12);
    EXPECT_NE(text.find("\nCDS:kinase alpha sub  1   " " W  Y ~~~~~~\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("\nCDS:kinase alpha sub  3   " " V  V       \n"), std::string::npos)
        << text;
}

TEST(AnnotatedFeatures, TranslationOfBothRows)
{
    CRef<CScope> scope = NucleotideScope();
    struct SCase {
        int query_from;
        int offset;
        std::string line;
    } cases[] = {
        // From a codon boundary: M over the second base, A over the fifth.
        {0, 0, " M  A  K  F  G  P  K  F  G  P "},
        // Offset 1 from query position 5: translation starts at 7 (column 2).
        {5, 1, "   N  L  G  P  N  L  G  P"},
        // Offset 1 from query position 4: it starts there.
        {4, 1, " P  N  L  G  P  N  L  G  P"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.query_from);
        const std::string text = NucleotideView(*scope, c.query_from,
                                                V::eGenericRowIds | V::eLocalSeqTranslation, 60,
                                                c.offset);
        // Id " " and blanks up to column 11 (ids of 5, coordinates of 2).
        const std::string line = std::string(11, ' ') + c.line + "\n";
        const size_t query = text.find("Query");
        ASSERT_NE(query, std::string::npos) << text;
        EXPECT_EQ(text.substr(query - line.size(), line.size()), line) << text;
        const size_t subject = text.find("\n", text.find("Sbjct")) + 1;
        EXPECT_EQ(text.substr(subject, line.size()), line) << text;
    }
}

TEST(AnnotatedFeatures, FramesPrefixesAndMixedStrands)
{
    // Subject gi 21 as gi 20, with three coding regions over 6..23 (1-based):
    // one of frame two, one whose first 4 bases lie on another sequence, one
    // with pieces on both strands.
    CRef<CScope> scope(new CScope(*CObjectManager::GetInstance()));
    scope->AddTopLevelSeqEntry(*ReadAsn<CSeq_entry>(
        "Seq-entry ::= seq { id { local id 7 }, inst { repr raw, mol dna, length 30, "
        "seq-data iupacna \"" + kQueryBases + "\" } }"));
    scope->AddTopLevelSeqEntry(*ReadAsn<CSeq_entry>(
        "Seq-entry ::= seq { id { gi 21 }, inst { repr raw, mol dna, length 40, seq-data "
        "iupacna \"CCCCC" + kQueryBases + "CCCCC\" }, annot { { data ftable { "
        "{ data cdregion { frame two }, comment \"two\", location int { from 5, to 22, "
        "strand plus, id gi 21 } }, "
        "{ data cdregion { }, comment \"prefix\", location mix { int { from 0, to 3, strand "
        "plus, id gi 99 }, int { from 5, to 22, strand plus, id gi 21 } } }, "
        "{ data cdregion { }, comment \"mixed\", location mix { int { from 5, to 10, strand "
        "plus, id gi 21 }, int { from 17, to 22, strand minus, id gi 21 } } } } } } }"));
    CSeq_align_set set;
    set.Set().push_back(ReadAsn<CSeq_align>(
        "Seq-align ::= { type partial, dim 2, segs denseg { dim 2, numseg 1, ids { local id 7, "
        "gi 21 }, starts { 0, 5 }, lens { 30 } } }"));
    V view(set, *scope, nullptr, nullptr, nullptr);
    view.SetViewOptions(V::eGenericRowIds | V::eCdsFeatures);
    view.SetAlignKind(V::eNucleotideAlign);
    std::ostringstream out;
    view.DisplaySeqalign(out);
    const std::string text = out.str();
    // Frame two counts from the second base: the first residue stands on
    // the third.  A prefix of 4 leaves a codon offset of 2: translation
    // starts two bases in and counting two bases later.
    const std::string blank_end(12, ' ');
    EXPECT_NE(text.find("\nCDS: two" + std::string(9, ' ') + "1   " + "  M  A  K  F  G  P" +
                        blank_end + "\n"),
              std::string::npos) << text;
    EXPECT_NE(text.find("\nCDS: prefix" + std::string(6, ' ') + "1   " + "   G  Q  I  W  A  " +
                        blank_end + "\n"),
              std::string::npos) << text;
    EXPECT_EQ(text.find("CDS: mixed"), std::string::npos) << text;
}

TEST(AnnotatedFeatures, MinusStrandSubject)
{
    // gi 22 is gi 20 reverse-complemented, with the coding region on its
    // minus strand (18..23 and 30..35, 1-based); the subject row runs
    // 35 down to 6 and reads as the query does.
    CRef<CScope> scope(new CScope(*CObjectManager::GetInstance()));
    scope->AddTopLevelSeqEntry(*ReadAsn<CSeq_entry>(
        "Seq-entry ::= seq { id { local id 7 }, inst { repr raw, mol dna, length 30, "
        "seq-data iupacna \"" + kQueryBases + "\" } }"));
    scope->AddTopLevelSeqEntry(*ReadAsn<CSeq_entry>(
        "Seq-entry ::= seq { id { gi 22 }, inst { repr raw, mol dna, length 40, seq-data "
        "iupacna \"GGGGGGGGCCCAAATTTGGGCCCAAATTTGGCCATGGGGG\" }, annot { { data ftable { "
        "{ data cdregion { }, comment \"kinase\", location mix { int { from 29, to 34, "
        "strand minus, id gi 22 }, int { from 17, to 22, strand minus, id gi 22 } } } } } } }"));
    CSeq_align_set set;
    set.Set().push_back(ReadAsn<CSeq_align>(
        "Seq-align ::= { type partial, dim 2, segs denseg { dim 2, numseg 1, ids { local id 7, "
        "gi 22 }, starts { 0, 5 }, lens { 30 }, strands { plus, minus } } }"));
    V view(set, *scope, nullptr, nullptr, nullptr);
    view.SetViewOptions(V::eGenericRowIds | V::eCdsFeatures);
    view.SetAlignKind(V::eNucleotideAlign);
    view.SetLineLength(12);
    std::ostringstream out;
    view.DisplaySeqalign(out);
    const std::string text = out.str();
    // Same orientation as the row: numbered up from the feature's start.
    EXPECT_NE(text.find("Sbjct" + std::string(12, ' ') + "35  ATGGCCAAATTT  24\n"
                        "CDS: kinase      1   " " M  A ~~~~~~\n"),
              std::string::npos) << text;
    EXPECT_NE(text.find("Sbjct" + std::string(12, ' ') + "23  GGGCCCAAATTT  12\n"
                        "CDS: kinase      3   " " G  P       \n"),
              std::string::npos) << text;
    // The query's putative coding region faces it on the plus strand.
    EXPECT_NE(text.find("CDS: Putative 1  1   " " M  A ~~~~~~\nQuery"), std::string::npos)
        << text;
}
