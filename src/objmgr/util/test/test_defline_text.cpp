// Title text: cleaning of spaces and punctuation, the title and organism
// name routines, the joiners, and the low-quality phrase automaton.

#include "loc_test_util.hpp"
#include "create_defline_priv.hpp"
#include "../../../corelib/test/diag_test_util.hpp"

#include <thread>
#include <vector>

namespace vorn {
namespace objects {
namespace {

using namespace sequence;
using vorn_test::CDiagCapture;

// Runs the helpers that clean and assemble definition line text against tables of inputs and exact
// expected results. The cleaning, title and organism name routines are called directly, row by
// row, and the tables pin the near misses as well as the hits. The joiner tests depend on state
// that outlives a joiner: the overflow message is posted once for each template size, so the two
// tests use different sizes, 4 and 3, and neither can use up the other's message. The phrase
// automaton is fetched through its static holder and stepped one letter at a time.
TEST(DeflineText, CleanAndCompress)
{
    struct SCase { const char* src; bool protein; const char* expected; };
    const SCase cases[] = {
        { "  a   b  ", false, "a b" },
        { "a , b", false, "a, b" },
        { "a ,b", false, "a, b" },
        { "a ;b", false, "a; b" },
        { "( a  b )", false, "(a b)" },
        { "a,,b", false, "a, b" },
        { "a,   ,, b", false, "a, b" },
        { "a;  ;;b", false, "a; b" },
        // a semicolon moved behind a space starts no "; " pair
        { "a ; ;b", false, "a;; b" },
        { "    ", false, "" },
        { "", false, "" },
        { "x", false, "x" },
        { "caf\xc3\xa9", false, "caf\xc3\xa9" },
        // skipping after ", " stops at the end
        { "a, ,,", false, "a, " },
        // runs of plain letters up to each kind of pair starter and the end
        { "protein kinase C (fragment )", false, "protein kinase C (fragment)" },
        { "abc)  de", false, "abc) de" },
        { "ab cd(", false, "ab cd(" },
        { "ab;", false, "ab;" },
        { "ab,cd ,ef;  gh", false, "ab,cd, ef; gh" },
        { "kinase. [Homo sapiens]", true, "kinase [Homo sapiens]" },
        { "kinase, [Homo sapiens]", true, "kinase [Homo sapiens]" },
        { "kinase. [Homo sapiens]", false, "kinase. [Homo sapiens]" },
    };
    for (const SCase& c : cases) {
        // The old content must be gone afterwards, which shows that the routine replaces the
        // output rather than appending to it.
        std::string out = "old";
        x_CleanAndCompress(out, c.src, c.protein);
        EXPECT_EQ(c.expected, out) << "'" << c.src << "'";
    }
    // a view that is part of a longer text is not read past its end
    const std::string longer = "a  b, c";
    std::string out;
    // The view covers "a  b," only. Reading on into the space and the "c" behind it would give "a
    // b, c" instead of "a b,".
    x_CleanAndCompress(out, CTempString(longer.data(), 5), false);
    EXPECT_EQ("a b,", out);
}

TEST(DeflineText, TitleAndNameRoutines)
{
    // Only the tail is trimmed, so the inner period of "a.b." stays. A title made of nothing but
    // such punctuation, "..~", is left as it is rather than emptied.
    struct STrim { const char* title; const char* expected; };
    for (const STrim& c : {STrim{"title.;~ ,", "title"}, STrim{"a.b.", "a.b"},
                           STrim{"..~", "..~"}, STrim{"", ""}}) {
        std::string t = c.title;
        s_TrimTitleEnd(t);
        EXPECT_EQ(c.expected, t);
    }

    const size_t none = std::string::npos;
    struct SBracket { const char* title; const char* name; size_t pos; };
    // The position is that of the opening bracket: in "protein X [homo sapiens]" it has index 10.
    // The first letter's case may differ, but a space must stand before the bracket and the
    // closing bracket must end the title. With a name of 12 letters, a title of 17 is accepted and
    // one of 16 is refused.
    const SBracket brackets[] = {
        { "protein X [homo sapiens]", "Homo sapiens", 10 },
        { "ab [Homo sapiens]", "Homo sapiens", 3 },
        { "a [Homo sapiens]", "Homo sapiens", none },     // not 4 shorter
        { "protein X[Homo sapiens]", "Homo sapiens", none },
        { "protein [Homo sapiens] X", "Homo sapiens", none },
        { "protein [Mus musculus]", "Homo sapiens", none },
        { "x", "Homo sapiens", none },
    };
    for (const SBracket& c : brackets) {
        EXPECT_EQ(c.pos, s_FindTaxnameBracket(c.title, c.name)) << c.title;
    }

    struct SQual { const char* taxname; const char* qual; bool ends; };
    // A match needs more than two words in the name and must be at its very end. The qualifier may
    // follow a space or a hyphen and may stand in single quotes, but not in parentheses, and its
    // case is ignored: "k12" matches "str-K12".
    const SQual quals[] = {
        { "Escherichia coli", "coli", false },              // two words
        { "Escherichia coli K12", "K12", true },
        { "Escherichia coli str-K12", "k12", true },
        { "Escherichia coli xK12", "K12", false },
        { "Escherichia coli 'K12'", "K12", true },
        { "Escherichia coli (K12)", "K12", false },
        { "Escherichia coli K12 x", "K12", false },
        { "a b c", "a b c", false },
        { "", "", false },
    };
    for (const SQual& c : quals) {
        EXPECT_EQ(c.ends, s_EndsWithQualifier(c.taxname, c.qual)) << c.taxname;
    }

    struct SRemove { const char* name; const char* taxname; const char* expected; };
    // Unlike the bracket search above, this one respects case, so "[homo sapiens]" stays. The
    // removal also cleans the rest, as the double space in "kinase  A." shows, yet keeps its final
    // period. An empty organism name changes nothing.
    const SRemove removes[] = {
        { "kinase [Homo sapiens]", "Homo sapiens", "kinase" },
        { "kinase  A. [Homo sapiens]", "Homo sapiens", "kinase A." },
        { "kinase [homo sapiens]", "Homo sapiens", "kinase [homo sapiens]" },
        { "subunit [NADH]", "NADH", "subunit [NADH]" },
        { "kinase [Homo sapiens x]", "Homo sapiens", "kinase [Homo sapiens x]" },
        { "kinase] x", "Homo sapiens", "kinase] x" },
        { "kinase Homo sapiens]", "Homo sapiens", "kinase Homo sapiens]" },
        { "[a]", "a", "[a]" },
        { "kinase [Homo sapiens]", "", "kinase [Homo sapiens]" },
        { "", "Homo sapiens", "" },
    };
    for (const SRemove& c : removes) {
        EXPECT_EQ(c.expected, s_RemoveTaxnameBracket(c.name, c.taxname)) << c.name;
    }
}

TEST(DeflineText, JoinerOverflowPostsOncePerSize)
{
    const char* const parts[] = {"a", "", "b", "c", "d", "e", "f", "g"};
    std::string joined;
    {
        CDiagCapture diag;
        CTextJoiner<4> joiner;
        for (int i = 0; i < 6; ++i) {    // five non-empty: the fifth goes to extra storage
            joiner.Add(parts[i]);
        }
        EXPECT_TRUE(diag.Posted().empty());
        // These are the sixth and seventh non-empty parts. Both go past what size 4 tolerates, but
        // one message is expected for the two, and no text may be lost.
        joiner.Add(parts[6]).Add(parts[7]);
        diag.ExpectOne(eDiag_Error, 216, 1, "exceeding anticipated count 4");
        joiner.Join(&joined);
        EXPECT_EQ("abcdefg", joined);
    }
    CDiagCapture diag;
    // A new joiner of the same size takes 14 non-empty parts and stays silent, because the message
    // was used up in the block above. This half therefore has to run second.
    CTextJoiner<4> again;
    for (const char* p : parts) {
        again.Add(p).Add(p);
    }
    EXPECT_TRUE(diag.Posted().empty());
    again.Join(&joined);
    EXPECT_EQ("aabbccddeeffgg", joined);
}

// Several threads overflowing joiners of one size at once still post once.
TEST(DeflineText, JoinerOverflowCounterSharedByThreads)
{
    CDiagCapture diag;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([] {
            for (int round = 0; round < 50; ++round) {
                // Each of the 400 joiners overflows size 3 with its six parts. The single message
                // can only be seen if nothing has overflowed this size earlier in the process.
                CTextJoiner<3> joiner;
                for (int i = 0; i < 6; ++i) {
                    joiner.Add("x");
                }
                std::string out;
                joiner.Join(&out);
                EXPECT_EQ("xxxxxx", out);
            }
        });
    }
    // All threads must have finished before the capture is examined, or a late post could be
    // missed.
    for (std::thread& t : threads) {
        t.join();
    }
    diag.ExpectOne(eDiag_Error, 216, 1, "exceeding anticipated count 3");
}

TEST(DeflineText, DefLineJoinerModes)
{
    std::string out;
    // In plain mode each piece gets a leading space. A hidden or empty label leaves the value
    // alone, and an empty value still leaves the label, hence the final "name".
    CDefLineJoiner plain;
    plain.Add("strain", "K12");
    plain.Add("clone", "x", CDefLineJoiner::eHideLabel);
    plain.Add("", "val");
    plain.Add("name", "");
    plain.Join(&out);
    EXPECT_EQ(" strain K12 x val name", out);

    // In modifier mode a pair lacking its label or value is dropped, and hiding the label has no
    // effect. A value with "=" or a double quote is put in quotes, its own double quotes turned
    // into single ones.
    CDefLineJoiner mods(true);
    mods.Add("organism", "Homo sapiens");
    mods.Add("note", "a=b");
    mods.Add("note", "say \"hi\"");
    mods.Add("strain", "K12", CDefLineJoiner::eHideLabel);
    mods.Add("x", "");
    mods.Add("", "v");
    mods.Join(&out);
    EXPECT_EQ(" [organism=Homo sapiens] [note=\"a=b\"] [note=\"say 'hi'\"] [strain=K12]", out);
}

/// The position of each letter at which a phrase ends, with its values.
std::vector<std::pair<size_t, std::vector<int>>> s_LowQuality(const std::string& text)
{
    const CTextFsm<int>& fsm = CDeflineGenerator::ms_p_Low_Quality_Fsa.Get();
    std::vector<std::pair<size_t, std::vector<int>>> found;
    int state = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // The step comes before the output test, so the recorded index is that of the phrase's
        // last letter, not the one after it.
        state = fsm.GetNextState(state, text[i]);
        if (!fsm.GetOutputs(state).empty()) {
            found.emplace_back(i, fsm.GetOutputs(state));
        }
    }
    return found;
}

TEST(DeflineText, LowQualityPhrases)
{
    typedef std::vector<std::pair<size_t, std::vector<int>>> TFound;
    EXPECT_TRUE(CDeflineGenerator::ms_p_Low_Quality_Fsa.Get().IsReady());
    EXPECT_EQ(TFound({{33, {3}}}), s_LowQuality("Unextendable Partial Coding Region"));
    const std::string inside = "note: LOW-QUALITY sequence region; other";
    // The phrase may sit inside other text: "note: " takes 6 letters and the phrase 27, so its
    // last letter has index 32.
    EXPECT_EQ(TFound({{32, {2}}}), s_LowQuality(inside));
    EXPECT_EQ(TFound({{33, {1}}}), s_LowQuality("heterogeneous population sequenced"));
    // A space in place of the hyphen is enough to miss the phrase; only case is forgiven.
    EXPECT_TRUE(s_LowQuality("low quality sequence region").empty());
    // A state outside the table yields -1 instead of an access past its end.
    EXPECT_EQ(-1, CDeflineGenerator::ms_p_Low_Quality_Fsa.Get().GetNextState(100000, 'a'));
}

} // namespace
} // namespace objects
} // namespace vorn
