/*
 * Looks up substitution scores for pairs of residues, given either as small numeric codes or as
 * letters in either case. VORNSM_GetStandardMatrix turns a name into a packed matrix,
 * VORNSM_GetScore reads single scores from it, and VORNSM_Unpack spreads it into a table that
 * gives the same scores by direct indexing.
 */
#include <util/tables/score_matrices.hpp>

#include <cstring>

namespace vorn {

// Standard amino-acid code -> letter; code 28 has none.
static const char s_StdAaLetters[] = "-ABCDEFGHIKLMNPQRSTVWXYZU*OJ";

static int s_Lower(int c)
{
    return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c;
}

// Values 0 to 27 are taken as codes, others as characters, so 1 and 'a' both mean 'A'. Returns -1
// for a residue without a row in the matrix.
int VORNSM_GetIndex(const VORNSM_PackedMatrix* matrix, int residue)
{
    int c;
    if (residue >= 0 && residue <= 27) {
        c = s_StdAaLetters[residue];
    } else if (residue == 28) {
        return -1;
    } else {
        c = residue & 0xFF;
        if (c >= 'a' && c <= 'z')
            c = c - 'a' + 'A';
    }
    // strchr would find the terminating zero and return an index one past the last symbol.
    if (c == 0)
        return -1;
    const char* p = std::strchr(matrix->symbols, c);
    return p ? static_cast<int>(p - matrix->symbols) : -1;
}

int32_t VORNSM_GetScore(const VORNSM_PackedMatrix* matrix, int residue1, int residue2)
{
    int i = VORNSM_GetIndex(matrix, residue1);
    int j = VORNSM_GetIndex(matrix, residue2);
    if (i < 0 || j < 0)
        return matrix->default_score;
    size_t n = std::strlen(matrix->symbols);
    // Scores are stored row by row, n to a row.
    return matrix->scores[i * n + j];
}

void VORNSM_Unpack(const VORNSM_PackedMatrix* matrix, VORNSM_FullMatrix* full)
{
    const size_t n = std::strlen(matrix->symbols);
    for (int a = 0; a < 128; ++a)
        for (int b = 0; b < 128; ++b)
            full->s[a][b] = matrix->default_score;
    // Fills the rows of real symbols by letter, then copies their columns to codes and lower case.
    // Code 28 has no letter and borrows the '-' column.
    for (size_t i = 0; i < n; ++i) {
        int32_t* row = full->s[static_cast<unsigned char>(matrix->symbols[i])];
        for (size_t j = 0; j < n; ++j)
            row[static_cast<unsigned char>(matrix->symbols[j])] = matrix->scores[i * n + j];
        for (int k = 0; k <= 28; ++k)
            row[k] = row[static_cast<unsigned char>(s_StdAaLetters[k == 28 ? 0 : k])];
        for (int l = 'a'; l <= 'z'; ++l)
            row[l] = row[l - 'a' + 'A'];
    }
    // Whole rows are copied only now, when the letter rows have their code and lower-case columns.
    for (int k = 0; k <= 28; ++k) {
        int from = static_cast<unsigned char>(s_StdAaLetters[k == 28 ? 0 : k]);
        if (k == 28)
            from = 0;  // row 0 was copied first
        std::memcpy(full->s[k], full->s[from], sizeof full->s[k]);
    }
    for (int l = 'a'; l <= 'z'; ++l)
        std::memcpy(full->s[l], full->s[l - 'a' + 'A'], sizeof full->s[l]);
}

// True when `name` starts with `word` (compared in lower case); sets *rest.
static bool s_StartsWith(const char* name, const char* word, const char** rest)
{
    for (; *word; ++word, ++name)
        if (s_Lower(static_cast<unsigned char>(*name)) != *word)
            return false;
    *rest = name;
    return true;
}

const VORNSM_PackedMatrix* VORNSM_GetStandardMatrix(const char* name)
{
    if (!name)
        return nullptr;
    const char* rest = nullptr;
    switch (s_Lower(static_cast<unsigned char>(name[0]))) {
    case 'b':
        if (!s_StartsWith(name, "blosum", &rest))
            return nullptr;
        if (!std::strcmp(rest, "45")) return &VORNSM_Blosum45;
        if (!std::strcmp(rest, "50")) return &VORNSM_Blosum50;
        if (!std::strcmp(rest, "62")) return &VORNSM_Blosum62;
        if (!std::strcmp(rest, "80")) return &VORNSM_Blosum80;
        if (!std::strcmp(rest, "90")) return &VORNSM_Blosum90;
        return nullptr;
    case 'p':
        if (!s_StartsWith(name, "pam", &rest))
            return nullptr;
        if (!std::strcmp(rest, "30"))  return &VORNSM_Pam30;
        if (!std::strcmp(rest, "70"))  return &VORNSM_Pam70;
        if (!std::strcmp(rest, "250")) return &VORNSM_Pam250;
        return nullptr;
    case 'i':
        // Only the start of the name counts here, whereas the numbered matrices need an exact
        // ending.
        return s_StartsWith(name, "identity", &rest) ? &VORNSM_Identity : nullptr;
    default:
        return nullptr;
    }
}

}  // namespace vorn
