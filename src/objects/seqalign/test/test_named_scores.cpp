// Scores looked up, set and removed by name: the first of a name wins,
// ids that are not strings never match, values convert between the int
// and real readers, and the score tables refuse values outside them.

#include <objects/general/Object_id.hpp>
#include <objects/seqalign/Score.hpp>
#include <objects/seqalign/Seq_align.hpp>
#include <objects/seqalign/seqalign_exception.hpp>
#include <serial/exception.hpp>

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::objects;

namespace {

// Builds a score to be pushed straight into the list. That is how a test gets two scores of one
// name, since SetNamedScore would overwrite the first instead of adding a second.
CRef<CScore> s_Score(const std::string& name, int value)
{
    CRef<CScore> score(new CScore);
    score->SetId().SetStr(name);
    score->SetValue().SetInt(value);
    return score;
}

} // namespace

TEST(NamedScores, TablesAndNameMap)
{
    const CSeq_align::TScoreNameMap& names = CSeq_align::ScoreNameMap();
    // eScore_Score and eScore_TovinScore share the name "score", so the map has one entry for the
    // two of them, and it leads to eScore_TovinScore.
    EXPECT_EQ(names.size(), 22u);
    EXPECT_EQ(names.at("score"), CSeq_align::eScore_TovinScore);
    // The same address on a second call: callers may hold on to the reference, as the map is not
    // rebuilt.
    EXPECT_EQ(&CSeq_align::ScoreNameMap(), &names);
    // every name but the shared first maps back to its own row
    for (int t = CSeq_align::eScore_TovinScore;  t <= CSeq_align::eScore_ExonIdentity;  ++t) {
        const std::string& name = CSeq_align::ScoreName(CSeq_align::EScoreType(t));
        EXPECT_EQ(names.at(name), CSeq_align::EScoreType(t)) << name;
    }
    EXPECT_EQ(CSeq_align::ScoreName(CSeq_align::eScore_Score), "score");
    EXPECT_EQ(CSeq_align::ScoreName(CSeq_align::eScore_ExonIdentity), "exon_identity");
    EXPECT_EQ(CSeq_align::HelpText(CSeq_align::eScore_PctIdentityGapOpenOnly),
              "Percent identity (0.0-100.0); count a gap of any length in any row as a "
              "mismatch of length 1");
    EXPECT_FALSE(CSeq_align::IsIntegerScore(CSeq_align::eScore_EValue));
    EXPECT_TRUE(CSeq_align::IsIntegerScore(CSeq_align::eScore_Splices));
    EXPECT_FALSE(CSeq_align::IsIntegerScore(CSeq_align::eScore_CompAdjustmentMethod));
}

TEST(NamedScores, CastValuesOutsideTheTablesAreRefused)
{
    // -1 and 23 lie just outside the two ends of the tables, and 1000 lies far beyond them.
    for (int t : { -1, 23, 1000 }) {
        CSeq_align::EScoreType type = CSeq_align::EScoreType(t);
        EXPECT_THROW(CSeq_align::ScoreName(type), CSeqalignException) << t;
        EXPECT_THROW(CSeq_align::HelpText(type), CSeqalignException) << t;
        EXPECT_THROW(CSeq_align::IsIntegerScore(type), CSeqalignException) << t;
        CSeq_align align;
        EXPECT_THROW(align.SetNamedScore(type, 1), CSeqalignException) << t;
        // The type is refused before the alignment is touched, so a failed set does not leave an
        // empty score list behind.
        EXPECT_FALSE(align.IsSetScore());
    }
}

TEST(NamedScores, ReadersConvertBetweenIntAndReal)
{
    CSeq_align align;
    // Both start at a value no score holds, to show that a failed lookup leaves the caller's
    // variable as it was.
    int i = -5;
    double d = -5;
    EXPECT_FALSE(align.GetNamedScore("bit_score", d));
    EXPECT_FALSE(align.GetNamedScore(CSeq_align::eScore_BitScore, i));
    EXPECT_EQ(i, -5);
    EXPECT_EQ(d, -5);
    // Looking for a score must not create the list.
    EXPECT_FALSE(align.IsSetScore());

    align.SetNamedScore("bit_score", 42);
    // Set by name as an int and found by type as a real: both routes lead to the same string id.
    ASSERT_TRUE(align.GetNamedScore(CSeq_align::eScore_BitScore, d));
    EXPECT_EQ(d, 42.0);
    // Conversion cuts towards zero, so -7.9 gives -7 and not -8. The lowest int is written as
    // -2147483647 - 1 because the literal 2147483648 does not fit an int.
    const struct { double real; int truncated; } cases[] = {
        { 7.9, 7 }, { -7.9, -7 }, { 0.5, 0 },
        // beyond the int range the int reader holds the range's ends
        { 1e300, 2147483647 }, { -1e300, -2147483647 - 1 },
    };
    for (const auto& c : cases) {
        align.SetNamedScore(CSeq_align::eScore_EValue, c.real);
        ASSERT_TRUE(align.GetNamedScore("e_value", i));
        EXPECT_EQ(i, c.truncated) << c.real;
    }
    // Five sets of "e_value" replaced one another, leaving that score and "bit_score".
    EXPECT_EQ(align.GetScore().size(), 2u);
}

TEST(NamedScores, FirstOfANameAndOnlyStringIds)
{
    CSeq_align align;
    align.SetScore().push_back(s_Score("score", 1));
    align.SetScore().push_back(s_Score("score", 2));
    // an integer id whose text equals a name is not that name
    CRef<CScore> numeric(new CScore);
    numeric->SetId().SetId(7);
    numeric->SetValue().SetInt(70);
    align.SetScore().push_back(numeric);
    // A score with no id at all; each lookup by name has to step over it.
    CRef<CScore> anonymous(new CScore);
    anonymous->SetValue().SetInt(80);
    align.SetScore().push_back(anonymous);

    int v = 0;
    ASSERT_TRUE(align.GetNamedScore(CSeq_align::eScore_Score, v));
    EXPECT_EQ(v, 1);
    EXPECT_FALSE(align.GetNamedScore("7", v));
    // Names are compared with case.
    EXPECT_FALSE(align.GetNamedScore("Score", v));

    // Only the first of the two equal names takes the new value.
    align.SetNamedScore("score", 5);
    EXPECT_EQ(align.GetScore()[0]->GetValue().GetInt(), 5);
    EXPECT_EQ(align.GetScore()[1]->GetValue().GetInt(), 2);

    // eScore_TovinScore stands for the name "score". One entry goes, 4 scores become 3, and the
    // former second one, holding 2, is now the one found.
    align.ResetNamedScore(CSeq_align::eScore_TovinScore);
    ASSERT_EQ(align.GetScore().size(), 3u);
    ASSERT_TRUE(align.GetNamedScore("score", v));
    EXPECT_EQ(v, 2);
    align.ResetNamedScore("absent");
    EXPECT_EQ(align.GetScore().size(), 3u);

    // a new name is appended at the end
    align.SetNamedScore(CSeq_align::eScore_NumIdent, 3);
    EXPECT_EQ(align.GetScore().back()->GetId().GetStr(), "num_ident");
    // and a value may change its kind
    align.SetNamedScore("num_ident", 3.5);
    EXPECT_TRUE(align.GetScore().back()->GetValue().IsReal());
    EXPECT_EQ(align.GetScore().back()->GetValue().GetReal(), 3.5);
}

TEST(NamedScores, ResetOnAnAlignmentWithoutScores)
{
    CSeq_align align;
    // Resetting when there is no list must neither fail nor create one, whereas the set below does
    // create it.
    align.ResetNamedScore("score");
    EXPECT_FALSE(align.IsSetScore());
    align.SetNamedScore("sum_e", 0.25);
    ASSERT_EQ(align.GetScore().size(), 1u);
}

TEST(NamedScores, EmptyValueFails)
{
    CSeq_align align;
    // The name matches but no value was chosen. The reader throws here instead of returning false,
    // which is kept for names that are absent, and the output stays at 9.
    CRef<CScore> empty(new CScore);
    empty->SetId().SetStr("gap_count");
    align.SetScore().push_back(empty);
    int v = 9;
    EXPECT_THROW(align.GetNamedScore("gap_count", v), CInvalidChoiceSelection);
    EXPECT_EQ(v, 9);
}

TEST(NamedScores, EveryScoreSurvivesASerializationCopy)
{
    CSeq_align align;
    // Each type gets a value of its own, so mixed-up names would show. The + 0.5 on real scores
    // would reveal one that was stored as an int. eScore_Score is left out because it would write
    // to the same "score" entry.
    for (int t = CSeq_align::eScore_TovinScore;  t <= CSeq_align::eScore_ExonIdentity;  ++t) {
        CSeq_align::EScoreType type = CSeq_align::EScoreType(t);
        if (CSeq_align::IsIntegerScore(type)) {
            align.SetNamedScore(type, t);
        } else {
            align.SetNamedScore(type, t + 0.5);
        }
    }
    CSeq_align copy;
    copy.Assign(align);
    for (int t = CSeq_align::eScore_TovinScore;  t <= CSeq_align::eScore_ExonIdentity;  ++t) {
        double d = 0;
        // Integer scores are read through the real reader too, which gives their exact value.
        ASSERT_TRUE(copy.GetNamedScore(CSeq_align::EScoreType(t), d));
        EXPECT_EQ(d, CSeq_align::IsIntegerScore(CSeq_align::EScoreType(t)) ? t : t + 0.5);
    }
}
