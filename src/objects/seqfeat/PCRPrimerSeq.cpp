// PCR primer sequences: spelling, end marks, inosine and validity.

#include <objects/seqfeat/PCRPrimerSeq.hpp>

#include "source_text_util.hpp"

#include <cstring>

namespace vorn {
namespace objects {

using namespace source_text;

// The bound must equal the number of entries: with fewer, the rest would be null pointers, which
// IsValid must not compare with a string. Entries are matched exactly, including case and inner
// spaces.
const char* const sm_ValidModifiedPrimerBases[48] = {
    "ac4c", "chm5u", "cm", "cmnm5s2u", "cmnm5u", "d", "fm", "gal q", "gm", "i", "i6a",
    "m1a", "m1f", "m1g", "m1i", "m22g", "m2a", "m2g", "m3c", "m4c", "m5c", "m6a", "m7g",
    "mam5u", "mam5s2u", "man q", "mcm5s2u", "mcm5u", "mo5u", "ms2i6a", "ms2t6a", "mt6a", "mv",
    "o5u", "osyw", "p", "q", "s2c", "s2t", "s2u", "s4u", "t", "t6a", "tm", "um", "yw", "x",
    "OTHER"
};

// Lowers the case and drops spaces, except between angle brackets, where a name such as "gal q"
// needs its space: "AC <Gal Q> T" becomes "ac<gal q>t".
void CPCRPrimerSeq::Clean(std::string& seq)
{
    std::string cleaned;
    bool in_base = false;
    for (char c : Lower(seq)) {
        if (c == '<') {
            in_base = true;
        } else if (c == '>') {
            in_base = false;
        } else if (c == ' ' && !in_base) {
            continue;
        }
        cleaned += c;
    }
    // Lowering also changed this name, which the list of modified bases holds in capitals.
    ReplaceAll(cleaned, "<other>", "<OTHER>");
    seq = cleaned;
}

bool CPCRPrimerSeq::TrimJunk(std::string& seq)
{
    static const char* const kLeading[] = {"5'-", "5`-", "5-", "5'", "5`", "-"};
    static const char* const kTrailing[] = {"-3'", "-3`", "-3", "3'", "3`", "-"};
    const std::string original = seq;
    // Each mark is tried once, in order, on what is left, with longer marks before their own
    // shorter parts: "5'-ACGT-3'" loses "5'-" here and "-3'" in the next loop. Text that consists
    // of just one mark is kept, as the size must exceed the mark's.
    for (const char* mark : kLeading) {
        size_t len = std::strlen(mark);
        if (seq.size() > len && seq.compare(0, len, mark) == 0) {
            seq.erase(0, len);
        }
    }
    for (const char* mark : kTrailing) {
        size_t len = std::strlen(mark);
        if (seq.size() > len && seq.compare(seq.size() - len, len, mark) == 0) {
            seq.erase(seq.size() - len);
        }
    }
    return seq != original;
}

bool CPCRPrimerSeq::Fixi(std::string& seq)
{
    const std::string original = seq;
    for (char& c : seq) {
        if (c == 'I') {
            c = 'i';
        }
    }
    size_t pos = 0;
    // Each side is tested separately, so "<i>" gains nothing, while "AIG" becomes "AiG", "A<iG"
    // and then "A<i>G". Every insertion moves pos along, so the same letter is not found again.
    while ((pos = seq.find('i', pos)) != std::string::npos) {
        // an "i" at either end is bracketed too
        if (pos == 0 || seq[pos - 1] != '<') {
            seq.insert(pos, 1, '<');
            ++pos;
        }
        ++pos;
        if (pos == seq.size() || seq[pos] != '>') {
            seq.insert(pos, 1, '>');
            ++pos;
        }
    }
    return seq != original;
}

// On failure bad_ch names the offending character, in lower case for a letter. It stays 0 when the
// text is blank or the fault lies in commas, parentheses or semicolons.
bool CPCRPrimerSeq::IsValid(const std::string& seq, char& bad_ch)
{
    bad_ch = 0;
    if (IsBlank(seq)) {
        return false;
    }
    // A comma means a list of sequences, which must be enclosed in parentheses; without a comma,
    // parentheses are refused.
    if (seq.find(',') != std::string::npos) {
        if (seq.front() != '(' || seq.back() != ')') {
            return false;
        }
    } else if (seq.find_first_of("()") != std::string::npos) {
        return false;
    }
    if (seq.find(';') != std::string::npos) {
        return false;
    }
    for (size_t pos = 0; pos < seq.size(); ++pos) {
        char c = seq[pos];
        if (c == '(' || c == ')' || c == ',' || c == ':') {
            continue;
        }
        if (IsAlpha(c)) {
            // Bare "i" is not among these letters, so inosine passes only as "<i>", the form Fixi
            // writes.
            if (std::strchr("ABCDGHKMNRSTVWY", ToUpper(c)) == nullptr) {
                bad_ch = ToLower(c);
                return false;
            }
            continue;
        }
        if (c == '<') {
            size_t close = seq.find('>', pos + 1);
            bool listed = false;
            if (close != std::string::npos) {
                const std::string name = seq.substr(pos + 1, close - pos - 1);
                for (const char* base : sm_ValidModifiedPrimerBases) {
                    listed = listed || name == base;
                }
            }
            if (!listed) {
                bad_ch = '<';
                return false;
            }
            // Jumps to the closing bracket, so the letters of the name are not checked as bases.
            pos = close;
            continue;
        }
        bad_ch = c;
        return false;
    }
    return true;
}

} // namespace objects
} // namespace vorn
