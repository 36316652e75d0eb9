// Line syntax of five-column feature tables and the locations built from it.

#include "readfeat_imp.hpp"

#include <objtools/readers/message_listener.hpp>
#include <objects/seqfeat/Seq_feat.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objects/seqloc/Seq_loc.hpp>
#include <objects/seqloc/Seq_loc_mix.hpp>
#include <objects/seqloc/Seq_point.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::objects;

namespace {

// Checks the lowest layer of the reader: header, comment and offset lines, the two tokenizers, the
// line parser, number conversion and the building of locations from intervals. Parse gathers the
// many output arguments of the line parser in one SParsed, so a table row can be compared field by
// field. Positions in the text start at 1, while parsed ones start at 0, with -1 for a position
// that is missing or refused. Location tests add intervals first and then call x_FinishFeature,
// which settles the final form of the location.
struct SParsed {
    bool ok = false;
    int start = 0, stop = 0;
    bool p5 = false, p3 = false, point = false, minus = false;
    std::string key, qual, val;
};

// The id is set because locations are built on it. The number 7 is the line number that reported
// problems carry, which NumberConversion checks.
struct SFixture {
    CMessageListenerLenient listener;
    CFeature_table_reader_imp imp{nullptr, 7, &listener};

    SFixture() { imp.m_SeqId.Reset(new CSeq_id("lcl|seq1")); }

    // Passes the fields of a new SParsed as outputs. The result ok says whether the line held
    // feature data, not whether its positions were usable.
    SParsed Parse(const std::string& line, int offset = 0)
    {
        SParsed p;
        p.ok = imp.x_ParseFeatureTableLine(line, &p.start, &p.stop, &p.p5, &p.p3, &p.point,
                                           &p.minus, &p.key, &p.qual, &p.val, offset);
        return p;
    }

    std::vector<int> Problems()
    {
        std::vector<int> out;
        for (size_t i = 0; i < listener.Count(); ++i) {
            out.push_back(listener.GetError(i).Problem());
        }
        return out;
    }
};

TEST(FeatureTableSyntax, HeaderLines)
{
    // A header may have blanks around the > sign, any case and extra letters after the word. A tab
    // does not introduce the id: ">Feature" followed by a tab and seq1 is still a header, but its
    // id is empty.
    struct {
        const char* line;
        bool header;
        const char* id;
        const char* name;
    } cases[] = {
        {">Feature seq1", true, "seq1", ""},
        {"  >  feature   lcl|x  ", true, "lcl|x", ""},
        {">Features gb|AB123|  my  table ", true, "gb|AB123|", "my  table"},
        {">Feature\tseq1", true, "", ""},
        {">Feature", true, "", ""},
        {">Featur seq1", false, "", ""},
        {"Feature seq1", false, "", ""},
        {"", false, "", ""},
    };
    for (const auto& c : cases) {
        // The junk values show that both outputs are cleared, even for a line that is not a
        // header.
        std::string id = "junk", name = "junk";
        EXPECT_EQ(c.header, CFeature_table_reader_imp::ParseInitialFeatureLine(c.line, id, name))
            << c.line;
        EXPECT_EQ(c.id, id) << c.line;
        EXPECT_EQ(c.name, name) << c.line;
    }
}

TEST(FeatureTableSyntax, WebCommentsAndOffsets)
{
    SFixture f;
    // Sixty-seven equals signs are just enough for a separator line; sixty-six are not.
    EXPECT_TRUE(f.imp.x_IsWebComment(std::string(67, '=')));
    EXPECT_FALSE(f.imp.x_IsWebComment(std::string(66, '=')));
    EXPECT_TRUE(f.imp.x_IsWebComment(" WARNING: something"));
    EXPECT_FALSE(f.imp.x_IsWebComment("WARNING: no leading space"));
    EXPECT_FALSE(f.imp.x_IsWebComment(" INFO"));

    struct {
        const char* line;
        bool ok;
        int offset;
    } cases[] = {
        {"[offset=100]", true, 100},
        {" [ OFFSET = -20 ] ", true, -20},
        {"[offset=]", false, 5},
        {"[offset=100", false, 5},
        {"[offset=1x]", false, 5},
        {"[offset=99999999999]", false, 5},
        {"[other=3]", false, 5},
    };
    for (const auto& c : cases) {
        // Starting from 5 shows that a line which fails to parse leaves the offset alone. This
        // includes 99999999999, which does not fit an int.
        int offset = 5;
        EXPECT_EQ(c.ok, f.imp.x_TryToParseOffset(c.line, offset)) << c.line;
        EXPECT_EQ(c.offset, offset) << c.line;
    }
}

TEST(FeatureTableSyntax, Tokenizers)
{
    typedef std::vector<std::string> V;
    SFixture f;
    V t;
    // Three leading tabs give three empty columns, then the qualifier name and its value. Blanks
    // inside the value are kept and those at its end are removed.
    f.imp.x_TokenizeLenient("\t\t\tproduct  a  protein name ", t);
    EXPECT_EQ((V{"", "", "", "product", "a  protein name"}), t);
    f.imp.x_TokenizeLenient("\t\t\tpseudo  ", t);
    EXPECT_EQ((V{"", "", "", "pseudo"}), t);
    f.imp.x_TokenizeLenient("   \t", t);
    EXPECT_TRUE(t.empty());
    f.imp.x_TokenizeLenient("1 200", t);
    // A line with just two positions gets an empty third column, where the key would be.
    EXPECT_EQ((V{"1", "200", ""}), t);
    // The strand moves to index 5, behind empty columns for the qualifier and its value, and the
    // extra column is dropped.
    f.imp.x_TokenizeLenient("1\t200\tgene\tminus\textra", t);
    EXPECT_EQ((V{"1", "200", "gene", "", "", "minus"}), t);

    // The strict tokenizer splits at tabs alone and trims each column. The empty column in the
    // middle is kept, but the last tab adds none.
    f.imp.x_TokenizeStrict("  1\t\t gene \t", t);
    EXPECT_EQ((V{"1", "", "gene"}), t);
}

TEST(FeatureTableSyntax, LineParser)
{
    // The offset is added before the step to zero-based values: 5 and 20 with offset 100 give 104
    // and 119. A minus column swaps 1 and 200 into 199 and 0 and sets minus, whereas positions
    // written in reverse leave minus false.
    struct {
        const char* line;
        int offset;
        int start, stop;
        bool p5, p3, point, minus;
        const char* key;
        const char* val;
        // Problem 10 marks a number that can't be read cleanly, and 9 a position out of range.
        // "12ab" is used as 12 with a 10; "ab" gives both. One bad position refuses the pair, so
        // "0 20" yields -1 twice.
        std::vector<int> problems;
    } cases[] = {
        {"1^\t2\tmisc_feature", 0, 0, 1, false, false, true, false, "misc_feature", "", {}},
        {"<1\t>200\tgene", 0, 0, 199, true, true, false, false, "gene", "", {}},
        {"200\t1\tgene", 0, 199, 0, false, false, false, false, "gene", "", {}},
        {"1\t200\tgene\tminus", 0, 199, 0, false, false, false, true, "gene", "", {}},
        {"99\t100\tgene\t-", 0, 99, 98, false, false, false, true, "gene", "", {}},
        {"12ab\t20\tgene", 0, 11, 19, false, false, false, false, "gene", "", {10}},
        {"ab\t20\tgene", 0, -1, -1, false, false, false, false, "gene", "", {10, 9}},
        {"0\t20\tgene", 0, -1, -1, false, false, false, false, "gene", "", {9}},
        {"5\t20\tgene", 100, 104, 119, false, false, false, false, "gene", "", {}},
        {"5\t20\tgene", -10, -1, -1, false, false, false, false, "gene", "", {9}},
        // Positions that do not fit are refused, never wrapped.
        {"2147483649\t2147483650\tgene", 0, -1, -1, false, false, false, false, "gene", "",
         {9}},
        {"4294967297\t5\tgene", 0, -1, -1, false, false, false, false, "gene", "", {9}},
        {"2147483000\t2147483600\tgene", 1000, -1, -1, false, false, false, false, "gene", "",
         {9}},
        {"99999999999999999999\t5\tgene", 0, -1, -1, false, false, false, false, "gene", "",
         {10, 9}},
        {"1", 0, -1, -1, false, false, false, false, "", "", {9}},
        {"\t\t\tnote\t\"quoted text\"", 0, -1, -1, false, false, false, false, "",
         "quoted text", {}},
        {"\t\t\tnote\t\"", 0, -1, -1, false, false, false, false, "", "\"", {}},
    };
    for (const auto& c : cases) {
        SFixture f;
        SParsed p = f.Parse(c.line, c.offset);
        // A line with refused positions still counts as parsed, so a caller has to test the
        // positions for -1 as well.
        EXPECT_TRUE(p.ok) << c.line;
        EXPECT_EQ(c.start, p.start) << c.line;
        EXPECT_EQ(c.stop, p.stop) << c.line;
        EXPECT_EQ(c.p5, p.p5) << c.line;
        EXPECT_EQ(c.p3, p.p3) << c.line;
        EXPECT_EQ(c.point, p.point) << c.line;
        EXPECT_EQ(c.minus, p.minus) << c.line;
        EXPECT_EQ(c.key, p.key) << c.line;
        EXPECT_EQ(c.val, p.val) << c.line;
        EXPECT_EQ(c.problems, f.Problems()) << c.line;
    }
    SFixture f;
    // Empty lines and offset lines return false because they carry no feature data.
    EXPECT_FALSE(f.Parse("").ok);
    EXPECT_FALSE(f.Parse("[offset=3]").ok);
}

TEST(FeatureTableSyntax, NumberConversion)
{
    SFixture f;
    EXPECT_EQ(-42, f.imp.x_StringToLongNoThrow("-42", "gene", "q", ILineError::eProblem_Unset));
    // The leading digits are used and problem 4 is reported. With no digits, or with more than the
    // type can hold, the result is 0 with problem 5, even if other text follows.
    EXPECT_EQ(12, f.imp.x_StringToLongNoThrow("12x", "gene", "q", ILineError::eProblem_Unset));
    EXPECT_EQ(0, f.imp.x_StringToLongNoThrow("x", "gene", "q", ILineError::eProblem_Unset));
    EXPECT_EQ(0, f.imp.x_StringToLongNoThrow("99999999999999999999z", "gene", "q",
                                             ILineError::eProblem_Unset));
    EXPECT_EQ((std::vector<int>{4, 5, 5}), f.Problems());
    // The report carries the whole original text, not just the part that could be converted.
    EXPECT_EQ("12x", f.listener.GetError(0).QualifierValue());
    EXPECT_EQ(eDiag_Warning, f.listener.GetError(0).Severity());
    EXPECT_EQ(7u, f.listener.GetError(0).Line());
}

TEST(FeatureTableSyntax, LocationsOfFeatures)
{
    // Point only; interval with partials; nothing.
    {
        SFixture f;
        CRef<CSeq_feat> feat(new CSeq_feat);
        // A site between two bases is given by neighbouring positions, here 0 and 1, and is stored
        // as a point at 0 marked as lying to its right.
        f.imp.x_AddIntervalToFeature("misc_feature", feat, 0, 1, false, false, true, false);
        f.imp.x_FinishFeature(feat);
        ASSERT_TRUE(feat->GetLocation().IsPnt());
        EXPECT_EQ(0u, feat->GetLocation().GetPnt().GetPoint());
        EXPECT_TRUE(feat->GetLocation().GetPnt().IsRightOf());
        EXPECT_TRUE(f.Problems().empty());
        // Positions 0 and 2 are not neighbours, so they can't describe a site between two bases,
        // and problem 10 is reported.
        f.imp.x_AddIntervalToFeature("misc_feature", feat, 0, 2, false, false, true, false);
        EXPECT_EQ((std::vector<int>{10}), f.Problems());
    }
    {
        SFixture f;
        CRef<CSeq_feat> feat(new CSeq_feat);
        f.imp.x_AddIntervalToFeature("gene", feat, 0, 199, true, true, false, false);
        f.imp.x_FinishFeature(feat);
        ASSERT_TRUE(feat->GetLocation().IsInt());
        const CSeq_interval& ival = feat->GetLocation().GetInt();
        EXPECT_EQ(0u, ival.GetFrom());
        EXPECT_EQ(199u, ival.GetTo());
        EXPECT_TRUE(ival.IsPartialStart(eExtreme_Biological));
        EXPECT_TRUE(ival.IsPartialStop(eExtreme_Biological));
        EXPECT_TRUE(feat->GetPartial());
        EXPECT_EQ("lcl|seq1", ival.GetId().AsFastaString());
    }
    {
        SFixture f;
        CRef<CSeq_feat> feat(new CSeq_feat);
        // A mix without parts must end as a null location, not as an empty mix.
        feat->SetLocation().SetMix();
        f.imp.x_FinishFeature(feat);
        EXPECT_TRUE(feat->GetLocation().IsNull());
        CRef<CSeq_feat> none;
        // A null reference is allowed here, so finishing when no feature is open does nothing
        // harmful.
        f.imp.x_FinishFeature(none);
    }
    // A provisional point strand follows the first interval; internal partials.
    {
        SFixture f;
        CRef<CSeq_feat> feat(new CSeq_feat);
        // Equal positions give a point whose direction can't be known yet. The next interval runs
        // from 199 down to 100, so the point takes the minus strand as well.
        f.imp.x_AddIntervalToFeature("gene", feat, 5, 5, false, false, false, false);
        f.imp.x_AddIntervalToFeature("gene", feat, 199, 100, false, true, false, false);
        // The partial end of the second interval and the partial start of this one both lie inside
        // the feature. Together they give a single report of problem 15.
        f.imp.x_AddIntervalToFeature("gene", feat, 90, 50, true, false, false, false);
        f.imp.x_FinishFeature(feat);
        ASSERT_TRUE(feat->GetLocation().IsMix());
        const auto& parts = feat->GetLocation().GetMix().Get();
        ASSERT_EQ(3u, parts.size());
        EXPECT_EQ(eNa_strand_minus, parts.front()->GetPnt().GetStrand());
        EXPECT_EQ(eNa_strand_minus, parts.back()->GetInt().GetStrand());
        EXPECT_EQ((std::vector<int>{15}), f.Problems());
    }
}

TEST(FeatureTableSyntax, RefusingListenerStopsTheRead)
{
    // Returning false from PutError refuses the problem, and the parser must then throw instead of
    // going on.
    struct CRefuse : CMessageListenerBase {
        bool PutError(const ILineError&) override { return false; }
    } refuse;
    CFeature_table_reader_imp imp(nullptr, 3, &refuse);
    int a, b;
    bool p5, p3, pt, mi;
    std::string k, q, v;
    EXPECT_THROW(imp.x_ParseFeatureTableLine("0\t5\tgene", &a, &b, &p5, &p3, &pt, &mi, &k, &q,
                                             &v, 0),
                 CObjReaderLineException);
    // Without a listener nobody can refuse, so the same bad line parses without an exception. The
    // problem shows only in the position, which is -1.
    CFeature_table_reader_imp silent(nullptr, 3, nullptr);
    EXPECT_TRUE(silent.x_ParseFeatureTableLine("0\t5\tgene", &a, &b, &p5, &p3, &pt, &mi, &k,
                                               &q, &v, 0));
    EXPECT_EQ(-1, a);
}

} // namespace
