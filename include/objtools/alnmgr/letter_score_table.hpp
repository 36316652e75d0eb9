#ifndef OBJTOOLS_ALNMGR___LETTER_SCORE_TABLE__HPP
#define OBJTOOLS_ALNMGR___LETTER_SCORE_TABLE__HPP

/// @file letter_score_table.hpp
/// Square score tables indexed by residue letters, built from the standard
/// matrices; every letter-indexed table of the reports is made here.

#include <corelib/vorn_matrix.hpp>
#include <util/tables/score_matrices.hpp>

#include <cstddef>

namespace vorn {
namespace objects {

class CLetterScoreTable
{
public:
    typedef CVornMatrix<int> TTable;

    /// size x size cells of fill; then, for residue codes r and c below
    /// `codes`, score(r, c) at (letters[r], letters[c]) when both letters
    /// fall inside the table.  A later code with the same letter wins.
    template <class TScore>
    static void FillByCode(TTable& table, size_t size, int fill, const char* letters,
                           size_t codes, TScore score)
    {
        table.Clear();
        table.Resize(size, size, fill);
        for (size_t r = 0;  r < codes;  ++r) {
            const size_t lr = (unsigned char) letters[r];
            if (lr >= size) {
                continue;
            }
            for (size_t c = 0;  c < codes;  ++c) {
                const size_t lc = (unsigned char) letters[c];
                if (lc < size) {
                    table(lr, lc) = score(r, c);
                }
            }
        }
    }

    /// From a standard matrix.  With letters, size x size cells of fill and
    /// the matrix score of every pair of those letters; without, the whole
    /// unpacked matrix (either case of a letter, its default elsewhere).
    static void Fill(TTable& table, size_t size, int fill, const VORNSM_PackedMatrix& matrix,
                     const char* letters);
};

} // namespace objects
} // namespace vorn

#endif
