// The text automaton on its own, and the nucleotide pattern search over
// characters and over whole bioseqs, linear and circular.

#include "loc_test_util.hpp"

#include <util/util_exception.hpp>

#include <string>
#include <vector>

namespace vorn {
namespace objects {
namespace {

using namespace testing;

/// The match values of every state reached while reading `text`.
std::vector<std::vector<int>> s_Scan(const CTextFsm<int>& fsm, const std::string& text)
{
    std::vector<std::vector<int>> seen;
    int state = 0;
    for (char ch : text) {
        state = fsm.GetNextState(state, ch);
        seen.push_back(fsm.GetOutputs(state));
    }
    return seen;
}

TEST(TextFsm, OutputsOwnFirstThenInherited)
{
    CTextFsm<int> fsm(false);
    fsm.AddWord("he", 1);
    fsm.AddWord("she", 2);
    fsm.AddWord("his", 3);
    fsm.AddWord("hers", 4);
    EXPECT_FALSE(fsm.IsReady());
    fsm.ComputeFail();
    EXPECT_TRUE(fsm.IsReady());
    const std::vector<std::vector<int>> seen = s_Scan(fsm, "uSHers");
    const std::vector<std::vector<int>> expected = {{}, {}, {}, {2, 1}, {}, {4}};
    EXPECT_EQ(expected, seen);

    // a second call changes nothing: the inherited outputs stay single
    fsm.ComputeFail();
    EXPECT_EQ(expected, s_Scan(fsm, "uSHers"));
}

TEST(TextFsm, StatesAndCase)
{
    CTextFsm<int> fsm(true);
    fsm.AddWord("abc", 1);
    fsm.AddWord("ab", 2);      // a prefix: no new state, its value appended
    fsm.AddWord("ab", 3);      // twice: stored twice
    fsm.AddWord("", 9);        // the root's own match
    fsm.ComputeFail();
    EXPECT_EQ(-1, fsm.GetNextState(4, 'a'));
    EXPECT_EQ(-1, fsm.GetNextState(-1, 'a'));
    EXPECT_TRUE(fsm.GetOutputs(4).empty());
    EXPECT_EQ(0, fsm.GetNextState(0, 'z'));
    EXPECT_EQ(std::vector<int>{9}, fsm.GetOutputs(0));
    const int a = fsm.GetNextState(0, 'a');
    const int ab = fsm.GetNextState(a, 'b');
    EXPECT_EQ(3, fsm.GetNextState(ab, 'c'));   // states 1, 2, 3 only
    EXPECT_EQ((std::vector<int>{2, 3, 9}), fsm.GetOutputs(ab));
    // case counts
    EXPECT_EQ(0, fsm.GetNextState(0, 'A'));
}

struct SFound
{
    std::string name;
    std::string text;
    int start;
    int cut;
    ENa_strand strand;

    bool operator==(const SFound& o) const
    {
        return name == o.name && text == o.text && start == o.start && cut == o.cut &&
            strand == o.strand;
    }
};

std::ostream& operator<<(std::ostream& os, const SFound& f)
{
    return os << f.name << ":" << f.text << "@" << f.start << " cut " << f.cut << " strand "
              << int(f.strand);
}

class CRecorder : public CSeqSearch::IClient
{
public:
    bool OnMatch(const CSeqSearch::CPatternInfo& p, int position) override
    {
        m_Found.push_back({p.m_PatternName, p.m_PatternText, position, p.m_CutOffset,
                           p.m_PatternStrand});
        return m_GoOn;
    }
    std::vector<SFound> m_Found;
    bool m_GoOn = true;
};

/// Every match reported while reading `text` one character at a time.
std::vector<SFound> s_Search(CSeqSearch& search, CRecorder& rec, const std::string& text)
{
    rec.m_Found.clear();
    int state = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        state = search.Search(state, text[i], int(i), int(text.size()));
    }
    return rec.m_Found;
}

TEST(SeqSearch, StrandsAndCutSites)
{
    CRecorder rec;
    CSeqSearch search(&rec);
    search.AddNucleotidePattern("EcoX", " gaattc ", 1);
    search.AddNucleotidePattern("FokX", "GGATG", 9);
    const std::vector<SFound> expected = {
        {"EcoX", "GAATTC", 2, 1, eNa_strand_both},
        {"FokX", "CATCC", 9, -4, eNa_strand_minus},
        {"FokX", "GGATG", 16, 9, eNa_strand_plus},
    };
    EXPECT_EQ(expected, s_Search(search, rec, "TTGAATTCTCATCCTTGGATGA"));
}

TEST(SeqSearch, AmbiguityAndNVariants)
{
    struct SCase {
        const char* pattern;
        CSeqSearch::TPatternFlags search_flags, pattern_flags;
        const char* text;
        std::vector<std::string> found;   // pattern texts in report order
    };
    const SCase cases[] = {
        // without expansion an ambiguity letter matches only itself
        { "GCNGC", 0, 0, "GCAGC GCNGC", {"GCNGC"} },
        { "GCNGC", CSeqSearch::fExpandAmbiguous, 0, "GCAGC GCTGC GCNGC", {"GCAGC", "GCTGC"} },
        { "GCNGC", 0, CSeqSearch::fExpandAmbiguous, "GCGGC", {"GCGGC"} },
        // one position read as N; an N only matches an N
        { "ACG", 0, CSeqSearch::fAddNVariants | CSeqSearch::fTopStrandOnly,
          "ACG ANG ACN TCG", {"ACG", "ANG", "ACN"} },
        // the reverse complement is found unless the top strand is asked for
        { "AAC", 0, 0, "GTT", {"GTT"} },
        { "AAC", CSeqSearch::fTopStrandOnly, 0, "GTT AAC", {"AAC"} },
        { "AAC", 0, CSeqSearch::fTopStrandOnly, "GTT AAC", {"AAC"} },
    };
    for (const SCase& c : cases) {
        CRecorder rec;
        CSeqSearch search(&rec, c.search_flags);
        search.AddNucleotidePattern("p", c.pattern, 0, c.pattern_flags);
        std::vector<std::string> texts;
        for (const SFound& f : s_Search(search, rec, c.text)) {
            texts.push_back(f.text);
        }
        EXPECT_EQ(c.found, texts) << c.pattern << " in " << c.text;
    }
}

TEST(SeqSearch, ExpandedPatternFoundOncePerPlace)
{
    CRecorder rec;
    CSeqSearch search(&rec, CSeqSearch::fExpandAmbiguous);
    search.AddNucleotidePattern("p", "GCNGC", 0);
    // patterns found where all four are written: each once, in place
    std::vector<SFound> found = s_Search(search, rec, "GCTGC-GCGGC-GCCGC-GCAGC");
    ASSERT_EQ(4u, found.size());
    EXPECT_EQ("GCTGC", found[0].text);
    EXPECT_EQ(eNa_strand_both, found[0].strand);
    EXPECT_EQ(18, found[3].start);
}

TEST(SeqSearch, SuffixPatternsAndTheClientsAnswer)
{
    CRecorder rec;
    CSeqSearch search(&rec);
    search.AddNucleotidePattern("atg", "ATG", 0);
    search.AddNucleotidePattern("catg", "CATG", 0);   // a palindrome
    const std::vector<SFound> expected = {
        {"atg", "CAT", 0, 3, eNa_strand_minus},
        {"catg", "CATG", 0, 0, eNa_strand_both},
        {"atg", "ATG", 1, 0, eNa_strand_plus},
    };
    EXPECT_EQ(expected, s_Search(search, rec, "CATG"));
    // false skips the rest ending at the same position
    rec.m_GoOn = false;
    EXPECT_EQ(2u, s_Search(search, rec, "CATG").size());
}

TEST(SeqSearch, BlankInputIsRefused)
{
    CSeqSearch search;
    for (const auto& in : {std::make_pair("  ", "ACGT"), std::make_pair("n", " \t"),
                           std::make_pair("", "ACGT")}) {
        try {
            search.AddNucleotidePattern(in.first, in.second, 0);
            ADD_FAILURE() << "no throw for '" << in.first << "' '" << in.second << "'";
        }
        catch (const CUtilException& e) {
            EXPECT_EQ(CUtilException::eNoInput, e.GetErrCode());
            EXPECT_EQ("Empty input value", e.GetMsg());
            EXPECT_EQ(eDiag_Error, e.GetSeverity());
        }
    }
    // no client: nothing reported, state 0
    search.AddNucleotidePattern("a", "AC", 0);
    EXPECT_EQ(0, search.Search(0, 'A', 0, 10));
}

TEST(SeqSearch, WholeBioseqsAcrossTheOrigin)
{
    SLocScope s;
    for (const char* topology : {"circular", "linear"}) {
        s.scope->AddTopLevelSeqEntry(*ReadEntry(
            std::string("Seq-entry ::= seq { id { local str \"") + topology +
            "\" }, inst { repr raw, mol dna, length 6, topology " + topology +
            ", seq-data iupacna \"ACGTAA\" } }"));
    }
    CRecorder rec;
    CSeqSearch search(&rec, CSeqSearch::fTopStrandOnly);
    search.AddNucleotidePattern("wrap", "AAAC", 0);
    search.AddNucleotidePattern("acg", "ACG", 0);

    search.Search(s.scope->GetBioseqHandle(*SeqId("lcl|circular")));
    const std::vector<SFound> circular = {
        {"acg", "ACG", 0, 0, eNa_strand_plus},
        {"wrap", "AAAC", 4, 0, eNa_strand_plus},
    };
    EXPECT_EQ(circular, rec.m_Found);   // ACG once, though read twice

    rec.m_Found.clear();
    search.Search(s.scope->GetBioseqHandle(*SeqId("lcl|linear")));
    EXPECT_EQ(std::vector<SFound>({{"acg", "ACG", 0, 0, eNa_strand_plus}}), rec.m_Found);

    rec.m_Found.clear();
    search.Search(CBioseq_Handle());
    EXPECT_TRUE(rec.m_Found.empty());
}

} // namespace
} // namespace objects
} // namespace vorn
