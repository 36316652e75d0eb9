#ifndef UTIL_TABLES___SCORE_MATRICES__HPP
#define UTIL_TABLES___SCORE_MATRICES__HPP

/// Built-in standard amino-acid substitution matrices: constant records that
/// need no allocation and may be read from any thread.

#include <cstdint>

namespace vorn {

/// A matrix over the letters of `symbols`, row-major.
struct VORNSM_PackedMatrix {
    const char*    symbols;
    const int32_t* scores;
    int32_t        default_score;
};

/// 128 x 128 table indexed directly by characters or standard amino-acid codes.
struct VORNSM_FullMatrix {
    int32_t s[128][128];
};

extern const VORNSM_PackedMatrix VORNSM_Blosum45;
extern const VORNSM_PackedMatrix VORNSM_Blosum50;
extern const VORNSM_PackedMatrix VORNSM_Blosum62;
extern const VORNSM_PackedMatrix VORNSM_Blosum80;
extern const VORNSM_PackedMatrix VORNSM_Blosum90;
extern const VORNSM_PackedMatrix VORNSM_Pam30;
extern const VORNSM_PackedMatrix VORNSM_Pam70;
extern const VORNSM_PackedMatrix VORNSM_Pam250;
extern const VORNSM_PackedMatrix VORNSM_Identity;

/// Position of a residue (a letter, or a standard amino-acid code 0..27)
/// among the matrix's symbols, or -1.
int VORNSM_GetIndex(const VORNSM_PackedMatrix* matrix, int residue);

/// Score of a pair; the default score when either residue is not a symbol.
int32_t VORNSM_GetScore(const VORNSM_PackedMatrix* matrix, int residue1, int residue2);

/// Expand into a table that answers for letters of either case and for codes 0..28.
void VORNSM_Unpack(const VORNSM_PackedMatrix* matrix, VORNSM_FullMatrix* full);

/// The built-in matrix of that name (word part in any case), or null.
const VORNSM_PackedMatrix* VORNSM_GetStandardMatrix(const char* name);

}  // namespace vorn

#endif
