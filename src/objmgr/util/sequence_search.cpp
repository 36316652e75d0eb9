// Nucleotide pattern search: patterns with ambiguity letters on both
// strands, found through one text automaton in a single pass.

#include "sequence_priv.hpp"

#include <objmgr/seq_vector.hpp>
#include <util/util_exception.hpp>
#include <corelib/vornstr.hpp>

#include <algorithm>
#include <array>
#include <utility>

namespace vorn {
namespace objects {

namespace {

/// Sorted by character for the bisection.
const std::pair<char, char> kComplement[] = {
    {'A', 'T'}, {'B', 'V'}, {'C', 'G'}, {'D', 'H'}, {'G', 'C'}, {'H', 'D'},
    {'K', 'M'}, {'M', 'K'}, {'N', 'N'}, {'R', 'Y'}, {'S', 'S'}, {'T', 'A'},
    {'U', 'A'}, {'V', 'B'}, {'W', 'W'}, {'Y', 'R'},
    {'a', 'T'}, {'b', 'V'}, {'c', 'G'}, {'d', 'H'}, {'g', 'C'}, {'h', 'D'},
    {'k', 'M'}, {'m', 'K'}, {'n', 'N'}, {'r', 'Y'}, {'s', 'S'}, {'t', 'A'},
    {'u', 'A'}, {'v', 'B'}, {'w', 'W'}, {'y', 'R'}
};

/// '\0' for a character without a complement.
char s_Complement(char ch)
{
    const auto* end = std::end(kComplement);
    // The bisection relies on plain character order, where capitals come before small letters.
    // Results are capitals, and U gives A just as T does.
    const auto* it = std::lower_bound(std::begin(kComplement), end, ch,
                                      [](const std::pair<char, char>& p, char c) {
                                          return p.first < c;
                                      });
    return it != end && it->first == ch ? it->second : '\0';
}

/// Bits 1, 2, 4, 8 for A, C, G, T; unknown characters stand for any base.
std::array<unsigned char, 256> s_MakeExpansionTable(void)
{
    std::array<unsigned char, 256> table;
    // Entry 0 keeps this 15, so the '\0' that s_Complement leaves for an unknown letter expands to
    // all four bases. Codes 1 to 15 serve as their own mask.
    table.fill(15);
    for (int b = 1; b < 16; ++b) {
        table[b] = (unsigned char) b;
    }
    const std::pair<char, unsigned char> codes[] = {
        {'A', 1}, {'C', 2}, {'G', 4}, {'T', 8}, {'U', 8}, {'M', 3}, {'R', 5}, {'S', 6},
        {'V', 7}, {'W', 9}, {'Y', 10}, {'H', 11}, {'K', 12}, {'D', 13}, {'B', 14}, {'N', 15}
    };
    for (const auto& c : codes) {
        table[(unsigned char) c.first] = c.second;
        table[(unsigned char) tolower((unsigned char) c.first)] = c.second;
    }
    return table;
}

const std::array<unsigned char, 256> kExpansion = s_MakeExpansionTable();

} // namespace

CSeqSearch::CSeqSearch(IClient* client, TPatternFlags flags)
    : m_Listener(client), m_SearchFlags(flags), m_MaxPatternLength(0), m_Automaton(true)
{}

void CSeqSearch::AddNucleotidePattern(const std::string& name, const std::string& sequence,
                                      Int2 cut_site, TPatternFlags flags)
{
    if (NStr::IsBlank(name) || NStr::IsBlank(sequence)) {
        VORN_THROW(CUtilException, eNoInput, "Empty input value");
    }
    std::string pattern = NStr::TruncateSpaces(sequence);
    NStr::ToUpper(pattern);
    std::string revcomp(pattern.rbegin(), pattern.rend());
    for (char& ch : revcomp) {
        ch = s_Complement(ch);
    }
    // A pattern equal to its reverse complement, such as GAATTC, matches both strands at the same
    // place. It is stored once, or each site would be reported twice.
    if (revcomp == pattern) {
        x_AddNucleotidePattern(name, pattern, cut_site, eNa_strand_both, flags);
        return;
    }
    x_AddNucleotidePattern(name, pattern, cut_site, eNa_strand_plus, flags);
    // The cut site is counted from the other end for the minus strand: 1 in a pattern of 6 becomes
    // 5. Flags work alike whether set for this pattern or for the whole search.
    if (!((flags | m_SearchFlags) & fTopStrandOnly)) {
        x_AddNucleotidePattern(name, revcomp, Int2(Int2(pattern.size()) - cut_site),
                               eNa_strand_minus, flags);
    }
}

void CSeqSearch::x_AddNucleotidePattern(const std::string& name, const std::string& pattern,
                                        Int2 cut_site, ENa_strand strand,
                                        TPatternFlags flags)
{
    // The longest length tells Search how far to read past a circular origin. Expansion swaps
    // letters one for one, so it cannot lengthen a pattern.
    m_MaxPatternLength = std::max(m_MaxPatternLength, pattern.size());
    CPatternInfo info(name, std::string(), cut_site, strand);
    if ((flags | m_SearchFlags) & fExpandAmbiguous) {
        std::string buffer;
        x_ExpandPattern(pattern, buffer, 0, info, flags);
    }
    else {
        x_AddPattern(info, pattern, flags);
    }
}

// Expands depth first: buffer holds the letters chosen before pos, and the resize drops the last
// choice before the next is tried. RY yields AC, AT, GC and GT. The choices multiply, so four N's
// make 256 words.
void CSeqSearch::x_ExpandPattern(const std::string& pattern, std::string& buffer, size_t pos,
                                 CPatternInfo& info, TPatternFlags flags)
{
    if (pos >= pattern.size()) {
        x_AddPattern(info, buffer, flags);
        return;
    }
    static const char kBases[] = {'A', 'C', 'G', 'T'};
    const unsigned char mask = kExpansion[(unsigned char) pattern[pos]];
    for (int i = 0; i < 4; ++i) {
        if (mask & (1 << i)) {
            buffer += kBases[i];
            x_ExpandPattern(pattern, buffer, pos + 1, info, flags);
            buffer.resize(pos);
        }
    }
}

// text is a copy, so putting in N leaves the buffer of x_ExpandPattern intact. With fAddNVariants,
// ACG stores ACG, NCG, ANG and ACN.
void CSeqSearch::x_AddPattern(CPatternInfo& info, std::string text, TPatternFlags flags)
{
    x_StorePattern(info, text);
    if ((flags | m_SearchFlags) & fAddNVariants) {
        for (char& ch : text) {
            const char kept = ch;
            ch = 'N';
            x_StorePattern(info, text);
            ch = kept;
        }
    }
}

void CSeqSearch::x_StorePattern(CPatternInfo& info, const std::string& text)
{
    // info is reused for successive words, so its text must be set before AddWord; Search derives
    // a match's start from that text's length.
    info.m_PatternText = text;
    m_Automaton.AddWord(text, info);
}

int CSeqSearch::Search(int current_state, char ch, int position, int length)
{
    if (!m_Listener) {
        return 0;
    }
    if (!m_Automaton.IsReady()) {
        m_Automaton.ComputeFail();
    }
    const int next = m_Automaton.GetNextState(current_state, ch);
    for (const CPatternInfo& match : m_Automaton.GetOutputs(next)) {
        // position is the match's last base: a word of 6 ending at 5 starts at 0. When OnMatch
        // returns false the other matches at this position are skipped, but the state is still
        // returned, so a scan can go on.
        const int start = position - int(match.m_PatternText.size()) + 1;
        // a match wrapping a circular origin again starts at or past the end
        if (start < length && !m_Listener->OnMatch(match, start)) {
            break;
        }
    }
    return next;
}

void CSeqSearch::Search(const CBioseq_Handle& bsh)
{
    if (!bsh || !m_Listener) {
        return;
    }
    CSeqVector vec = bsh.GetSeqVector(CBioseq_Handle::eVectorCoding_Iupac, eNa_strand_plus);
    const TSeqPos n = vec.size();
    if (n == 0) {
        return;
    }
    std::string bases;
    vec.GetSeqData(0, n, bases);
    size_t steps = n;
    if (bsh.IsSetInst_Topology() && bsh.GetInst_Topology() == CSeq_inst::eTopology_circular &&
        m_MaxPatternLength > 0) {
        // Reading on by the longest pattern less one is enough for a match starting at the last
        // base. With 10 bases and a longest pattern of 6, i runs to 14, while i % n picks the
        // base.
        steps += m_MaxPatternLength - 1;
    }
    int state = 0;
    for (size_t i = 0; i < steps; ++i) {
        state = Search(state, bases[i % n], int(i), int(n));
    }
}

} // namespace objects
} // namespace vorn
