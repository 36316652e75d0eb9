// Comparison, ordering and ranking of Seq-ids, with the settings that
// rank gi numbers last.

#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqloc/Textseq_id.hpp>
#include <corelib/vornenv.hpp>
#include <corelib/vorn_param.hpp>

// Checks whether Seq-ids match, how they are ordered and how they are ranked, and then how two
// settings move gi numbers to the end of the ranking. The helpers parse FASTA-style text with
// flags 0x06, so the tables can hold plain text. The two parameters are declared here so that the
// last test can call ResetDefault on them. That test works on the environment and on process-wide
// defaults, and clears both again when it is done.
VORN_PARAM_DECL(std::string, SeqId, AvoidGi);
VORN_PARAM_DECL(std::string, SeqId, PreferAccessionOverGi);

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>

using namespace vorn;
using namespace vorn::objects;

namespace {

CSeq_id::ESeqIdMatch s_Compare(const char* a, const char* b)
{
    return CSeq_id(a, 0x06).Compare(CSeq_id(b, 0x06));
}

// Returning a CRef keeps the id alive through the whole expression in which it is dereferenced, as
// in *s_Id("gi|5").
CRef<CSeq_id> s_Id(const char* text)
{
    return CRef<CSeq_id>(new CSeq_id(text, 0x06));
}

} // namespace

TEST(SeqIdCompare, Matches)
{
    struct SCase { const char* a; const char* b; CSeq_id::ESeqIdMatch result; };
    // Different means that the ids cannot be compared, No that they can and disagree: gnl|DB|1
    // against gnl|db|2 is No, against gnl|OTHER|1 Different. vb and emb share accessions, but qrb
    // stands apart. A version missing on one side does not prevent a match. Names decide only when
    // an accession is missing, so A1 and A2 differ in spite of the same name N. PDB chains are
    // case-sensitive.
    const SCase cases[] = {
        { "vb|AC000001.2|", "emb|AC000001.2|", CSeq_id::eSeqIdMatch_Yes },
        { "vb|AC000001.2|", "emb|AC000001.3|", CSeq_id::eSeqIdMatch_No },
        { "vb|AC000001|", "emb|AC000001.3|", CSeq_id::eSeqIdMatch_Yes },
        { "vb|AC000001.2|", "qrb|AC000001.2|", CSeq_id::eSeqIdMatch_Different },
        { "vb|X|", "gi|5", CSeq_id::eSeqIdMatch_Different },
        { "vb|ac000001.1|", "vb|AC000001.1|", CSeq_id::eSeqIdMatch_Yes },
        { "vb||NAME", "vb||name", CSeq_id::eSeqIdMatch_Yes },
        { "vb|A1|N", "vb||N", CSeq_id::eSeqIdMatch_Yes },
        { "vb|A1|N", "vb|A2|N", CSeq_id::eSeqIdMatch_No },
        { "gnl|DB|1", "gnl|db|2", CSeq_id::eSeqIdMatch_No },
        { "gnl|DB|1", "gnl|db|1", CSeq_id::eSeqIdMatch_Yes },
        { "gnl|DB|1", "gnl|OTHER|1", CSeq_id::eSeqIdMatch_Different },
        { "lcl|abc", "lcl|ABC", CSeq_id::eSeqIdMatch_Yes },
        { "gi|5", "gi|6", CSeq_id::eSeqIdMatch_No },
        { "pdb|1ABC|A", "pdb|1ABC|a", CSeq_id::eSeqIdMatch_No },
        { "pat|US|1|2", "pat|us|1|2", CSeq_id::eSeqIdMatch_Yes },
        { "pat|US|1|2", "pat|US|1|3", CSeq_id::eSeqIdMatch_No },
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(c.result, s_Compare(c.a, c.b)) << c.a << " ~ " << c.b;
    }
    EXPECT_EQ(CSeq_id::eSeqIdMatch_Error, CSeq_id().Compare(CSeq_id()));
}

TEST(SeqIdCompare, TotalOrder)
{
    EXPECT_LT(s_Id("lcl|zzz")->CompareOrdered(*s_Id("vb|A1|")), 0);
    // An absent field sorts before a present one: no version before version 1 here, and no
    // accession before accession A in the next check.
    EXPECT_LT(s_Id("vb|AC000001|")->CompareOrdered(*s_Id("vb|AC000001.1|")), 0);
    EXPECT_LT(s_Id("vb||X")->CompareOrdered(*s_Id("vb|A|")), 0);
    // Numbers are compared by value; as text, 10 would come before 3.
    EXPECT_LT(s_Id("gi|3")->CompareOrdered(*s_Id("gi|10")), 0);
    EXPECT_LT(s_Id("lcl|5")->CompareOrdered(*s_Id("lcl|abc")), 0);
    // equal accession and version: names are not looked at
    CTextseq_id a, b;
    a.Set("AC1", "X", 2);
    b.Set("AC1", "Y", 2);
    EXPECT_EQ(0, a.Compare(b));
    EXPECT_TRUE(a.Match(b));
    // Compare reports an error for two unset ids, but an ordering needs an answer for every pair,
    // so here they are equal.
    EXPECT_EQ(0, CSeq_id().CompareOrdered(CSeq_id()));
}

TEST(SeqIdCompare, OrderedNumberIdsGiveTheDifference)
{
    struct SCase { const char* a; const char* b; int result; };
    const SCase cases[] = {
        { "bbs|7", "bbs|4", 3 },
        { "bbs|4", "bbs|7", -3 },
        { "bbm|100", "bbm|1", 99 },
        { "gim|2", "gim|12", -10 },
        { "gim|5", "gim|5", 0 },
        { "gi|3", "gi|10", -1 },   // gi stays a sign
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(c.result, s_Id(c.a)->CompareOrdered(*s_Id(c.b))) << c.a << " ~ " << c.b;
    }
    // a difference past the int range keeps its sign
    CSeq_id lo, hi;
    lo.SetGibbsq(INT_MIN);
    hi.SetGibbsq(INT_MAX);
    // The true difference is -4294967295, which does not fit an int, so the result stops at
    // INT_MIN; the reverse order stops at INT_MAX.
    EXPECT_EQ(INT_MIN, lo.CompareOrdered(hi));
    EXPECT_EQ(INT_MAX, hi.CompareOrdered(lo));
}

TEST(SeqIdCompare, Ranks)
{
    CRef<CSeq_id> vb = s_Id("vb|AC000001.2|ABC");
    EXPECT_EQ(600, CSeq_id::BestRank(vb));
    EXPECT_EQ(700, CSeq_id::FastaNARank(vb));
    EXPECT_EQ(400, CSeq_id::FastaAARank(vb));
    // Without version and name the same accession ranks 706 instead of 700, that is, later.
    EXPECT_EQ(706, CSeq_id::FastaNARank(s_Id("vb|AC000001")));
    EXPECT_EQ(510, CSeq_id::BestRank(s_Id("gi|5")));
    EXPECT_EQ(155, CSeq_id::Score(s_Id("gnl|TRACE|1")));
    EXPECT_EQ(150, CSeq_id::WorstRank(s_Id("gnl|trace|1")));
    // The database name is matched with its case here: VORNFILE gives 2400, vornfile only 1000.
    EXPECT_EQ(2400, CSeq_id::FastaNARank(s_Id("gnl|VORNFILE|x")));
    EXPECT_EQ(1000, CSeq_id::FastaNARank(s_Id("gnl|vornfile|x")));
    CRef<CSeq_id> null;
    // A null reference gets the largest int from all five functions, so it sorts behind the ids
    // ranked above. The list works because the functions share one signature.
    for (auto rank : { &CSeq_id::Score, &CSeq_id::WorstRank, &CSeq_id::BestRank,
                       &CSeq_id::FastaNARank, &CSeq_id::FastaAARank }) {
        EXPECT_EQ(INT_MAX, rank(null));
    }
}

// Each setting is read on every call, so the environment may change it.
TEST(SeqIdCompare, GiRankedLastWhenAsked)
{
    struct SCase { const char* var; const char* value; bool avoid; bool prefer; int rank; };
    // AvoidGi brings PreferAccessionOverGi with it, but not the reverse. Either one moves the gi
    // from rank 510 to 1000000; the values 0 and no leave it at 510.
    const SCase cases[] = {
        { nullptr, nullptr, false, false, 510 },
        { "SEQ_ID_PREFER_ACCESSION_OVER_GI", "true", false, true, 1000000 },
        { "SEQ_ID_PREFER_ACCESSION_OVER_GI", "0", false, false, 510 },
        { "SEQ_ID_AVOID_GI", "1", true, true, 1000000 },
        { "SEQ_ID_AVOID_GI", "no", false, false, 510 },
    };
    CRef<CSeq_id> gi = s_Id("gi|5");
    for (const SCase& c : cases) {
        // Both variables are cleared first, so that a row sees only the one it sets.
        unsetenv("SEQ_ID_AVOID_GI");
        unsetenv("SEQ_ID_PREFER_ACCESSION_OVER_GI");
        if (c.var) {
            setenv(c.var, c.value, 1);
        }
        // The reset follows the change of environment, so that a default left from the previous
        // row cannot decide this one.
        VORN_PARAM_TYPE(SeqId, AvoidGi)::ResetDefault();
        VORN_PARAM_TYPE(SeqId, PreferAccessionOverGi)::ResetDefault();
        EXPECT_EQ(c.avoid, CSeq_id::AvoidGi()) << (c.var ? c.var : "none");
        EXPECT_EQ(c.prefer, CSeq_id::PreferAccessionOverGi()) << (c.var ? c.var : "none");
        EXPECT_EQ(c.rank, CSeq_id::BestRank(gi)) << (c.var ? c.var : "none");
    }
    // The last row leaves SEQ_ID_AVOID_GI set, so the variables and defaults are cleared for
    // whatever runs next.
    unsetenv("SEQ_ID_AVOID_GI");
    unsetenv("SEQ_ID_PREFER_ACCESSION_OVER_GI");
    VORN_PARAM_TYPE(SeqId, AvoidGi)::ResetDefault();
    VORN_PARAM_TYPE(SeqId, PreferAccessionOverGi)::ResetDefault();
}
