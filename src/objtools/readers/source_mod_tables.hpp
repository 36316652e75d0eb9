/*
 * Maps the texts allowed for three modifiers to their numeric codes. Each table is a constant
 * array wrapped in a small class that offers iteration and a binary search, and is reached through
 * an inline function that builds it on first use. The search relies on the rows being sorted by
 * the very comparison it uses, so a row added out of place can make itself or others impossible to
 * find.
 */
#ifndef OBJTOOLS_READERS___SOURCE_MOD_TABLES__HPP
#define OBJTOOLS_READERS___SOURCE_MOD_TABLES__HPP

// The vocabularies of the molecule-type, technique and completeness
// modifiers, looked up with the modifiers' own key comparison.

#include <objtools/readers/source_mod_parser.hpp>

#include <algorithm>
#include <iterator>
#include <utility>

namespace vorn {
namespace objects {

// Several spellings can share one meaning: "rRNA" and "Ribosomal RNA" both give 4 and 2, and the
// hidden flag keeps the short one out of the list of accepted values.
struct SMolTypeInfo {
    int  biomol;     // MolInfo biomol
    int  inst_mol;   // Seq-inst molecule
    bool hidden;     // accepted, not listed among the accepted values
};

// A sorted constant array searched by binary search.  (The static-array
// map of the utilities cannot be included together with the string
// utilities at present.)
template<class TValue>
class CModVocabulary
{
public:
    typedef std::pair<const char*, TValue> TRow;
    typedef const TRow* const_iterator;

    // The row count is deduced from the array. Only pointers are kept, so the array must outlive
    // the table; those below are static for that reason.
    template<size_t N>
    explicit CModVocabulary(const TRow (&rows)[N]) : m_Begin(rows), m_End(rows + N) {}

    const_iterator begin(void) const { return m_Begin; }
    const_iterator end(void) const { return m_End; }
    // Returns end() when the key is unknown, so compare with end() before reading the row.
    const_iterator find(const CTempString& key) const
    {
        const_iterator it = std::lower_bound(
            m_Begin, m_End, key, [](const TRow& row, const CTempString& k) {
                return CSourceModParser::CompareKeys(row.first, k) < 0;
            });
        // The lower bound is only the first row not less than the key, which may be a different
        // row or the end. Hence the end test first, then a second comparison for equality.
        return it != m_End && CSourceModParser::CompareKeys(it->first, key) == 0 ? it : m_End;
    }

private:
    const_iterator m_Begin;
    const_iterator m_End;
};

typedef CModVocabulary<SMolTypeInfo> TMolTypeTable;
typedef CModVocabulary<int>          TModValueTable;

inline const TMolTypeTable& GetMolTypeTable(void)
{
    // Keep the rows in the order of CompareKeys, not in byte order, which would put "DNA" before
    // "cRNA" and "Transfer RNA" before "Transfer-messenger RNA".
    static const std::pair<const char*, SMolTypeInfo> kRows[] = {
        {"cRNA", {11, 2, false}},
        {"DNA", {1, 1, true}},
        {"Genomic", {1, 1, true}},
        {"Genomic DNA", {1, 1, false}},
        {"Genomic RNA", {1, 2, false}},
        {"mRNA", {3, 2, false}},
        {"ncRNA", {14, 2, true}},
        {"non-coding RNA", {14, 2, false}},
        {"Other-Genetic", {9, 255, false}},
        {"Precursor RNA", {2, 2, false}},
        {"Ribosomal RNA", {4, 2, false}},
        {"rRNA", {4, 2, true}},
        {"Transcribed RNA", {13, 2, false}},
        {"Transfer-messenger RNA", {15, 2, false}},
        {"Transfer RNA", {5, 2, false}},
        {"tRNA", {5, 2, true}},
    };
    static const TMolTypeTable s_Table(kRows);
    return s_Table;
}

inline const TModValueTable& GetTechTable(void)
{
    // Sorted by text, not by code: "htgs 0" is 18 and stands before "htgs 1", which is 14.
    static const std::pair<const char*, int> kRows[] = {
        {"?", 0}, {"barcode", 21}, {"both", 10}, {"composite-wgs-htgs", 22},
        {"concept-trans", 8}, {"concept-trans-a", 13}, {"derived", 7}, {"EST", 2},
        {"fli cDNA", 17}, {"genetic map", 5}, {"htc", 19}, {"htgs 0", 18}, {"htgs 1", 14},
        {"htgs 2", 15}, {"htgs 3", 16}, {"physical map", 6}, {"seq-pept", 9},
        {"seq-pept-homol", 12}, {"seq-pept-overlap", 11}, {"standard", 1}, {"STS", 3},
        {"survey", 4}, {"targeted", 24}, {"tsa", 23}, {"wgs", 20},
    };
    static const TModValueTable s_Table(kRows);
    return s_Table;
}

inline const TModValueTable& GetCompletenessTable(void)
{
    static const std::pair<const char*, int> kRows[] = {
        {"complete", 1}, {"has-left", 6}, {"has-right", 7}, {"no-ends", 5},
        {"no-left", 3}, {"no-right", 4}, {"partial", 2},
    };
    static const TModValueTable s_Table(kRows);
    return s_Table;
}

} // namespace objects
} // namespace vorn

#endif
