/*
 * Turns a packed substitution matrix into a score table, indexed either by position in a given
 * letter list or, without one, directly by character code, with a fill value for cells the matrix
 * does not reach.
 */
#include <objtools/alnmgr/letter_score_table.hpp>

#include <cstring>
#include <memory>

namespace vorn {
namespace objects {

void CLetterScoreTable::Fill(TTable& table, size_t size, int fill,
                             const VORNSM_PackedMatrix& matrix, const char* letters)
{
    std::unique_ptr<VORNSM_FullMatrix> full(new VORNSM_FullMatrix);
    VORNSM_Unpack(&matrix, full.get());
    if (letters) {
        FillByCode(table, size, fill, letters, std::strlen(letters),
                   [&](size_t r, size_t c) {
                       const unsigned char lr = letters[r], lc = letters[c];
                       return lr < 128 && lc < 128 ? int(full->s[lr][lc]) : fill;
                   });
        return;
    }
    table.Clear();
    table.Resize(size, size, fill);
    // With size 200, rows and columns 128 to 199 keep fill.
    for (size_t r = 0;  r < size && r < 128;  ++r) {
        for (size_t c = 0;  c < size && c < 128;  ++c) {
            table(r, c) = full->s[r][c];
        }
    }
}

} // namespace objects
} // namespace vorn
