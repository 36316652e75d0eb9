/*
 * Builds, fills and frees the score block that protein and nucleotide scoring share, and supplies
 * the residue frequencies used with it. A block is created zeroed for one alphabet, and the caller
 * then sets its name, or its reward and penalty. The matrix fill takes scores from a built-in
 * table, a matrix file or the reward and penalty, and on success ends by recording the lowest and
 * highest usable score. Constructors hand a half-built object to the matching free function, which
 * returns null. The frequency functions at the end turn fixed weights or residue counts into
 * fractions.
 */
#include <algo/tovin/core/tovin_stat.hpp>
#include <util/tables/score_matrices.hpp>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <algorithm>
#include <vector>
#include <algo/tovin/core/tovin_math.hpp>

namespace vorn {

// This is -2^30, half the lowest 32-bit int, so a running total can take on one such score and a
// good deal more before it wraps.
const int kNuclGapScore = -1073741824;

enum {
    // fgets stores at most 514 characters plus the terminator, so the longest accepted line has
    // 513 characters before its newline.
    kMatrixLineSize = 515,
    kMaxMatrixLetters = 32,
    kMaxMatrixToken = 511,
    kProteinAlphabetSize = 28,
    kNucleotideAlphabetSize = 16,
    kCodeC = 3, kCodeX = 21, kCodeU = 24, kCodeO = 26
};

// The first index of scores runs over ncols and the second over nrows. The caller owns the result
// and releases it with STovinScoreMatrixFree. Any failed allocation gives null, with the parts
// already made released.
STovinScoreMatrix* STovinScoreMatrixNew(size_t ncols, size_t nrows)
{
    STovinScoreMatrix* m = static_cast<STovinScoreMatrix*>(calloc(1, sizeof *m));
    if (!m)
        return nullptr;
    // Set before the arrays are allocated because STovinScoreMatrixFree counts columns by it.
    // Columns not reached yet are still null from calloc, which free ignores.
    m->ncols = ncols;
    m->nrows = nrows;
    // A zero dimension still asks for one element, since calloc may return null for a size of zero
    // and that would read as out of memory.
    m->scores = static_cast<int**>(calloc(ncols ? ncols : 1, sizeof(int*)));
    m->background = static_cast<double*>(calloc(ncols ? ncols : 1, sizeof(double)));
    if (!m->scores || !m->background)
        return STovinScoreMatrixFree(m);
    for (size_t i = 0; i < ncols; ++i)
        if (!(m->scores[i] = static_cast<int*>(calloc(nrows ? nrows : 1, sizeof(int)))))
            return STovinScoreMatrixFree(m);
    return m;
}

STovinScoreMatrix* STovinScoreMatrixFree(STovinScoreMatrix* m)
{
    if (m) {
        if (m->scores)
            for (size_t i = 0; i < m->ncols; ++i)
                free(m->scores[i]);
        free(m->scores);
        free(m->background);
        free(m);
    }
    return nullptr;
}

// Allocates a matrix with one column per query position and 28 rows, frequency ratios of the same
// shape and one Karlin block, all owned by the result.
SZevOvezoScoreMatrix* SZevOvezoScoreMatrixNew(size_t query_length)
{
    SZevOvezoScoreMatrix* m = static_cast<SZevOvezoScoreMatrix*>(calloc(1, sizeof *m));
    if (!m)
        return nullptr;
    m->matrix = STovinScoreMatrixNew(query_length, kProteinAlphabetSize);
    m->frequency_ratios = static_cast<double**>(calloc(query_length ? query_length : 1,
                                                       sizeof(double*)));
    m->karlin = Tovin_KarlinBlkNew();
    if (!m->matrix || !m->frequency_ratios || !m->karlin)
        return SZevOvezoScoreMatrixFree(m);
    for (size_t i = 0; i < query_length; ++i)
        if (!(m->frequency_ratios[i] =
                  static_cast<double*>(calloc(kProteinAlphabetSize, sizeof(double)))))
            return SZevOvezoScoreMatrixFree(m);
    return m;
}

SZevOvezoScoreMatrix* SZevOvezoScoreMatrixFree(SZevOvezoScoreMatrix* m)
{
    if (m) {
        // The ratio columns are counted by matrix->ncols, so they must go before the matrix does.
        // If the matrix was never made, no ratio column was either, because the constructor fills
        // them only once all three members exist.
        if (m->frequency_ratios && m->matrix)
            for (size_t i = 0; i < m->matrix->ncols; ++i)
                free(m->frequency_ratios[i]);
        free(m->frequency_ratios);
        STovinScoreMatrixFree(m->matrix);
        Tovin_KarlinBlkFree(m->karlin);
        free(m);
    }
    return nullptr;
}

// An alphabet other than nucleotide gets the 28-letter size, but protein_alphabet is set only for
// the protein code itself. Name, reward, penalty and read_in_matrix start as zero and have to be
// set before the matrix is filled.
TovinScoreBlk* TovinScoreBlkNew(uint8_t alphabet, int32_t number_of_contexts)
{
    TovinScoreBlk* sbp = static_cast<TovinScoreBlk*>(calloc(1, sizeof *sbp));
    if (!sbp)
        return nullptr;
    sbp->alphabet_id = alphabet;
    if (alphabet == kTovinAlphabetNucleotide) {
        sbp->alphabet_size = kNucleotideAlphabetSize;
        sbp->protein_alphabet = false;
    } else {
        sbp->alphabet_size = kProteinAlphabetSize;
        sbp->protein_alphabet = alphabet == kTovinAlphabetProtein;
    }
    sbp->alphabet_start = 0;
    sbp->scale_factor = 1.0;
    sbp->score_matrix = STovinScoreMatrixNew(sbp->alphabet_size, sbp->alphabet_size);
    if (!sbp->score_matrix)
        return TovinScoreBlkFree(sbp);
    // Setting this environment variable to any value, even an empty one, leaves gumbel null, so
    // users of the block have to allow for that.
    if (!getenv("OLD_FSC")) {
        sbp->gumbel = static_cast<Tovin_GumbelBlk*>(calloc(1, sizeof(Tovin_GumbelBlk)));
        if (!sbp->gumbel)
            return TovinScoreBlkFree(sbp);
    }
    sbp->number_of_contexts = number_of_contexts;
    // At least one slot is allocated so that null can only mean failure. number_of_contexts keeps
    // the value passed in, and with zero or less the loops over contexts do not run.
    const size_t n = number_of_contexts > 0 ? number_of_contexts : 1;
    sbp->score_freqs = static_cast<Tovin_ScoreFreq**>(calloc(n, sizeof(Tovin_ScoreFreq*)));
    sbp->karlin_std = static_cast<Tovin_KarlinBlk**>(calloc(n, sizeof(Tovin_KarlinBlk*)));
    sbp->karlin_gap_std = static_cast<Tovin_KarlinBlk**>(calloc(n, sizeof(Tovin_KarlinBlk*)));
    sbp->karlin_psi = static_cast<Tovin_KarlinBlk**>(calloc(n, sizeof(Tovin_KarlinBlk*)));
    sbp->karlin_gap_psi = static_cast<Tovin_KarlinBlk**>(calloc(n, sizeof(Tovin_KarlinBlk*)));
    if (!sbp->score_freqs || !sbp->karlin_std || !sbp->karlin_gap_std || !sbp->karlin_psi
        || !sbp->karlin_gap_psi)
        return TovinScoreBlkFree(sbp);
    return sbp;
}

static void s_FreeKarlinArray(Tovin_KarlinBlk** array, int32_t n)
{
    if (array)
        for (int32_t i = 0; i < n; ++i)
            Tovin_KarlinBlkFree(array[i]);
    free(array);
}

// Releases the block with what it owns, including name, pssm and comment_list, which are attached
// after creation. The name goes to free, so it must come from malloc or a relative such as strdup.
TovinScoreBlk* TovinScoreBlkFree(TovinScoreBlk* sbp)
{
    if (!sbp)
        return nullptr;
    // The per-context arrays are walked by this count, so it must not have grown since
    // TovinScoreBlkNew sized them.
    const int32_t n = sbp->number_of_contexts;
    if (sbp->score_freqs)
        for (int32_t i = 0; i < n; ++i)
            Tovin_ScoreFreqFree(sbp->score_freqs[i]);
    free(sbp->score_freqs);
    s_FreeKarlinArray(sbp->karlin_std, n);
    s_FreeKarlinArray(sbp->karlin_gap_std, n);
    s_FreeKarlinArray(sbp->karlin_psi, n);
    s_FreeKarlinArray(sbp->karlin_gap_psi, n);
    Tovin_KarlinBlkFree(sbp->karlin_ideal);
    free(sbp->gumbel);
    STovinScoreMatrixFree(sbp->score_matrix);
    ListNodeFreeData(sbp->comment_list);
    free(sbp->name);
    SZevOvezoScoreMatrixFree(sbp->pssm);
    free(sbp->ambiguous_residues);
    free(sbp);
    return nullptr;
}

// Returns -1 for a null block, 1 when no context holds statistics and 0 as soon as one context has
// either a Karlin block or score frequencies. A 0 therefore does not mean that each context is
// filled.
int16_t TovinScoreBlkCheck(const TovinScoreBlk* sbp)
{
    if (!sbp)
        return -1;
    if (!sbp->karlin_ungapped || !sbp->score_freqs || sbp->number_of_contexts <= 0)
        return 1;
    for (int32_t i = 0; i < sbp->number_of_contexts; ++i)
        if (sbp->karlin_ungapped[i] || sbp->score_freqs[i])
            return 0;
    return 1;
}

// Appends one residue, translated to the block's own alphabet. For an alphabet outside the three
// tested, the uppercase ASCII code is stored as it is.
int16_t TOVIN_ScoreSetAmbigRes(TovinScoreBlk* sbp, char ambiguous_res)
{
    if (!sbp)
        return 1;
    if (sbp->ambig_occupy >= sbp->ambig_size) {
        // Room grows five entries at a time. The old pointer and size are replaced only after
        // realloc succeeds, so the list stays usable when memory runs out.
        int16_t room = static_cast<int16_t>(sbp->ambig_size + 5);
        uint8_t* grown = static_cast<uint8_t*>(realloc(sbp->ambiguous_residues, room));
        if (!grown)
            return kTovinStatusOutOfMemory;
        sbp->ambiguous_residues = grown;
        sbp->ambig_size = room;
    }
    // The cast keeps toupper defined for negative char values, and the mask keeps the table index
    // within 0 to 127.
    const int c = toupper(static_cast<unsigned char>(ambiguous_res)) & 0x7F;
    uint8_t code = static_cast<uint8_t>(c);
    if (sbp->alphabet_id == kTovinAlphabetProtein)
        code = AMINOACID_TO_VORNSTDAA[c];
    else if (sbp->alphabet_id == kTovinAlphabetNucleotide)
        code = IUPACNA_TO_TOVINNA[c];
    else if (sbp->alphabet_id == kTovinAlphabetVorn4na)
        code = IUPACNA_TO_VORN4NA[c];
    sbp->ambiguous_residues[sbp->ambig_occupy++] = code;
    return 0;
}

static void s_FillAll(STovinScoreMatrix* m, int value)
{
    for (size_t i = 0; i < m->ncols; ++i)
        for (size_t j = 0; j < m->nrows; ++j)
            m->scores[i][j] = value;
}

// Makes code `to` score exactly like code `from` in both directions. Nothing happens when either
// code lies outside the alphabet.
static void s_CopyRowAndColumn(int** s, int n, int to, int from)
{
    if (to >= n || from >= n)
        return;
    for (int k = 0; k < n; ++k) {
        s[to][k] = s[from][k];
        s[k][to] = s[k][from];
    }
    // When `to` is the smaller code, the loop reaches the diagonal cell before the cells it reads
    // have been copied. This assignment gives the right diagonal for either order.
    s[to][to] = s[from][from];
}

// Overwrites row and column 15, so it has to run after the other scores are in place. The block
// needs an alphabet of at least 16 letters.
static void s_SetGapRowAndColumn(TovinScoreBlk* sbp)
{
    int** s = sbp->score_matrix->scores;
    for (int k = 0; k < sbp->alphabet_size; ++k)
        s[15][k] = s[k][15] = kNuclGapScore;
}

// Fills the 16 by 16 matrix from reward and penalty, which must already be set. Two codes are
// compared through their four-bit base masks: with no base in common they get the penalty,
// otherwise an average over the bases the higher code stands for.
int16_t TovinScoreBlkNuclMatrixCreate(TovinScoreBlk* sbp)
{
    if (!sbp || sbp->alphabet_size < kNucleotideAlphabetSize)
        return kTovinStatusInvalidArgument;
    int** s = sbp->score_matrix->scores;
    int degeneracy[kNucleotideAlphabetSize];
    for (int i = 0; i < kNucleotideAlphabetSize; ++i) {
        for (int j = 0; j < kNucleotideAlphabetSize; ++j)
            s[i][j] = 0;
        if (i < 4) {
            degeneracy[i] = 1;
        } else {
            // The number of set bits is the number of bases the code can mean. It may be zero, but
            // such a code shares no base with another and takes the penalty branch, so the
            // division below never sees a zero.
            int bits = TOVINNA_TO_VORN4NA[i], d = 0;
            for (int b = 0; b < 4; ++b)
                d += (bits >> b) & 1;
            degeneracy[i] = d;
        }
    }
    for (int i = 0; i < kNucleotideAlphabetSize; ++i)
        for (int j = i; j < kNucleotideAlphabetSize; ++j) {
            int value;
            if ((TOVINNA_TO_VORN4NA[i] & TOVINNA_TO_VORN4NA[j]) == 0) {
                value = sbp->penalty;
            } else {
                // One of the d bases matches and d - 1 do not. With reward 1 and penalty -3, d = 2
                // gives (-3 + 1) / 2 = -1 and d = 4 gives (-9 + 1) / 4 = -2; for d = 1 the result
                // is the plain reward.
                const int d = degeneracy[j];
                value = static_cast<int>(
                    TOVIN_Nint(static_cast<double>(sbp->penalty * (d - 1) + sbp->reward) / d));
            }
            s[i][j] = s[j][i] = value;
        }
    s_SetGapRowAndColumn(sbp);
    return 0;
}

// One line of a matrix file into `buf`; false at end of file.  A line too long
// for the buffer, or the last line without its newline, sets *bad.
static bool s_ReadLine(FILE* fp, char* buf, bool* bad)
{
    if (!fgets(buf, kMatrixLineSize, fp))
        return false;
    size_t n = strlen(buf);
    // Since false also means end of file, callers have to test *bad after their loop to tell a
    // broken file from a finished one.
    if (n == 0 || buf[n - 1] != '\n') {
        *bad = true;
        return false;
    }
    buf[n - 1] = '\0';
    // Files with CR LF line ends are accepted: after the newline is cut, a carriage return just
    // before it goes too.
    if (n >= 2 && buf[n - 2] == '\r')
        buf[n - 2] = '\0';
    return true;
}

static const char* s_SkipBlanks(const char* p)
{
    while (*p && isspace(static_cast<unsigned char>(*p)))
        ++p;
    return p;
}

// Next white-space separated token; false when none is left or it is too long.
static bool s_NextToken(const char** p, std::string* token, bool* too_long)
{
    const char* s = s_SkipBlanks(*p);
    if (!*s)
        return false;
    const char* e = s;
    while (*e && !isspace(static_cast<unsigned char>(*e)))
        ++e;
    // False has two meanings here, so callers check *too_long once their token loop ends. On
    // false, *p has not moved.
    if (e - s > kMaxMatrixToken) {
        *too_long = true;
        return false;
    }
    token->assign(s, e - s);
    *p = e;
    return true;
}

// Reads '#' lines, then a header line of letters, then one full row per header letter, and derives
// lambda from the result. Returns 0 on success, 2 for a malformed file or an out-of-memory status.
// The matrix may be partly filled after a failure.
static int16_t s_ReadNucleotideMatrixFile(TovinScoreBlk* sbp, FILE* fp)
{
    STovinScoreMatrix* m = sbp->score_matrix;
    s_FillAll(m, kScoreMin);
    for (size_t i = 0; i < m->ncols; ++i)
        m->background[i] = 0.0;
    char line[kMatrixLineSize];
    bool bad = false, too_long = false;
    int freqs_read = 0, rows = 0;
    int header[kMaxMatrixLetters];
    int nheader = -1;
    std::string tok;
    while (s_ReadLine(fp, line, &bad)) {
        const char* p = s_SkipBlanks(line);
        if (*p == '#') {
            const char* f = strstr(p, "FREQS");
            if (f) {
                p = f + 5;
                while (s_NextToken(&p, &tok, &too_long)) {
                    // Only the first character of a token names the base. Pairs are counted, not
                    // distinct letters, and the file must supply exactly four of them over all its
                    // FREQS lines.
                    int code = IUPACNA_TO_TOVINNA[toupper(static_cast<unsigned char>(tok[0])) & 0x7F];
                    std::string value;
                    if (!s_NextToken(&p, &value, &too_long))
                        return 2;
                    char* end = nullptr;
                    double fq = strtod(value.c_str(), &end);
                    if (end == value.c_str())
                        return 2;
                    m->background[code] = fq;
                    ++freqs_read;
                }
                if (too_long)
                    return 2;
            } else if (!ListNodeCopyStr(&sbp->comment_list, 0, p)) {
                return kTovinStatusOutOfMemory;
            }
            continue;
        }
        if (!*p)
            continue;
        if (nheader < 0) {
            if (!isalpha(static_cast<unsigned char>(*p)))
                continue;
            nheader = 0;
            while (s_NextToken(&p, &tok, &too_long)) {
                if (nheader == kMaxMatrixLetters)
                    return 2;  // more columns than any alphabet holds
                header[nheader++] =
                    IUPACNA_TO_TOVINNA[toupper(static_cast<unsigned char>(tok[0])) & 0x7F];
            }
            if (too_long)
                return 2;
            continue;
        }
        // The row's own letter is skipped without being looked up, because rows are matched to the
        // header by position. Under a header of A C G T, the third row fills the scores of G.
        if (isalpha(static_cast<unsigned char>(*p)))
            p = s_SkipBlanks(p + 1);
        if (!isdigit(static_cast<unsigned char>(*p)) && *p != '-')
            continue;
        // Keeps header[rows] within the entries that the header line filled.
        if (rows >= nheader)
            return 2;
        const int row = header[rows];
        int ncols = 0;
        while (s_NextToken(&p, &tok, &too_long)) {
            if (ncols >= nheader)
                return 2;
            char* end = nullptr;
            // strtol reports overflow only through errno and never clears it, so an old value has
            // to be wiped first. The explicit limits matter where long is wider than 32 bits.
            errno = 0;
            long v = strtol(tok.c_str(), &end, 10);
            if (end == tok.c_str() || *end || errno || v < INT32_MIN || v > INT32_MAX)
                return 2;
            m->scores[row][header[ncols++]] = static_cast<int>(v);
        }
        if (too_long || ncols != nheader)
            return 2;
        ++rows;
    }
    if (bad || freqs_read != 4 || nheader < 0 || rows != nheader)
        return 2;

    // Sums p_i * p_j * exp(lambda * s_ij) over the pairs of letters with a nonzero background.
    // Lambda is the positive value at which this sum is 1.
    auto sum_at = [&](double lambda) {
        double sum = 0.0;
        for (int i = 0; i < kNucleotideAlphabetSize; ++i)
            for (int j = 0; j < kNucleotideAlphabetSize; ++j)
                if (m->background[i] != 0.0 && m->background[j] != 0.0)
                    sum += m->background[i] * m->background[j] * exp(lambda * m->scores[i][j]);
        return sum;
    };
    // If the frequencies add up to 1, the sum is 1 at lambda zero too. With a negative average
    // score it first drops below 1 and then rises, so the search looks for the upper crossing and
    // doubles the bracket until the sum reaches 1.
    double lower = 0.0, upper = 0.5;
    int guard = 0;
    while (sum_at(upper) < 1.0 && guard++ < 60) {
        lower = upper;
        upper *= 2.0;
    }
    double lambda = upper;
    // Each pass halves the bracket. Starting from a width of 0.5, as in 0 to 0.5 or 0.5 to 1, it
    // takes 16 passes to get below 1e-5.
    while (upper - lower > 1e-5) {
        lambda = 0.5 * (lower + upper);
        if (sum_at(lambda) >= 1.0)
            upper = lambda;
        else
            lower = lambda;
    }
    m->lambda = lambda;
    // Done after lambda is found, so the gap scores play no part in the sum. It replaces whatever
    // the file gave for code 15.
    s_SetGapRowAndColumn(sbp);
    return 0;
}

// Unlike the nucleotide reader, this one places each row by its own letter and accepts rows
// shorter than the header. Cells the file does not give keep kScoreMin, and a repeated letter
// overwrites the earlier row.
static int16_t s_ReadProteinMatrixFile(TovinScoreBlk* sbp, FILE* fp)
{
    STovinScoreMatrix* m = sbp->score_matrix;
    s_FillAll(m, kScoreMin);
    char line[kMatrixLineSize];
    bool bad = false, too_long = false;
    int header[kMaxMatrixLetters];
    int nheader = -1, rows = 0;
    std::string tok;
    while (s_ReadLine(fp, line, &bad)) {
        if (line[0] == '#') {
            if (nheader < 0 && !ListNodeCopyStr(&sbp->comment_list, 0, line + 1))
                return kTovinStatusOutOfMemory;
            // Once the header has been read, a '#' line falls through. The cut below empties it,
            // and it is then skipped as a line without tokens.
            if (nheader < 0)
                continue;
        }
        if (char* hash = strchr(line, '#'))
            *hash = '\0';
        const char* p = line;
        if (nheader < 0) {
            if (!*s_SkipBlanks(p))
                continue;
            nheader = 0;
            while (s_NextToken(&p, &tok, &too_long)) {
                if (nheader == kMaxMatrixLetters)
                    return 2;  // more columns than any alphabet holds
                header[nheader++] =
                    AMINOACID_TO_VORNSTDAA[toupper(static_cast<unsigned char>(tok[0])) & 0x7F];
            }
            if (too_long || nheader < 2)
                return 2;
            continue;
        }
        if (!s_NextToken(&p, &tok, &too_long)) {
            if (too_long)
                return 2;
            continue;
        }
        const int row = AMINOACID_TO_VORNSTDAA[toupper(static_cast<unsigned char>(tok[0])) & 0x7F];
        if (rows >= kProteinAlphabetSize)
            return 2;
        int ncols = 0;
        while (s_NextToken(&p, &tok, &too_long)) {
            if (ncols >= nheader)
                return 2;
            int value;
            // "na" marks a pair without a score and is stored as the same value that cells missing
            // from the file hold.
            if (strcasecmp(tok.c_str(), "na") == 0) {
                value = kScoreMin;
            } else {
                char* end = nullptr;
                double v = strtod(tok.c_str(), &end);
                // Written as a negated range test so that NaN, which strtod accepts, is rejected:
                // both comparisons are false for it. Fractions within range are rounded, so 1.6
                // becomes 2.
                if (end == tok.c_str() || *end || !(v >= kScoreMin && v <= kScoreMax))
                    return 2;
                value = static_cast<int>(TOVIN_Nint(v));
            }
            m->scores[row][header[ncols++]] = value;
        }
        if (too_long || ncols == 0)
            return 2;
        ++rows;
    }
    if (bad || nheader < 0 || rows < 2)
        return 2;
    // U takes the scores of C, and O those of X, replacing anything the file said about U and O.
    s_CopyRowAndColumn(m->scores, sbp->alphabet_size, kCodeU, kCodeC);
    s_CopyRowAndColumn(m->scores, sbp->alphabet_size, kCodeO, kCodeX);
    return 0;
}

// Returns -1 when the block has no name or the file cannot be found or opened, otherwise the
// status of the reader for the block's alphabet.
static int16_t s_ReadMatrixFile(TovinScoreBlk* sbp, GET_MATRIX_PATH matrix_path)
{
    if (!sbp->name)
        return -1;
    char* prefix = matrix_path(sbp->name, false);
    if (!prefix)
        return -1;
    // The two strings are joined as they are, so the prefix must end with its own separator:
    // "data/" and "MYMAT" give "data/MYMAT". The prefix is ours to free.
    std::string path = std::string(prefix) + sbp->name;
    free(prefix);
    FILE* fp = fopen(path.c_str(), "r");
    if (!fp)
        return -1;
    int16_t status = (sbp->alphabet_id == kTovinAlphabetNucleotide)
        ? s_ReadNucleotideMatrixFile(sbp, fp) : s_ReadProteinMatrixFile(sbp, fp);
    fclose(fp);
    return status;
}

// Cells equal to either limit are left out, so a kScoreMin filler cannot become the lowest score.
// If no cell qualifies, loscore stays at kScoreMax and hiscore at kScoreMin, an inverted range.
static void s_ComputeScoreRange(TovinScoreBlk* sbp)
{
    int lo = kScoreMax, hi = kScoreMin;
    const STovinScoreMatrix* m = sbp->score_matrix;
    for (int i = sbp->alphabet_start; i < sbp->alphabet_start + sbp->alphabet_size; ++i)
        for (int j = sbp->alphabet_start; j < sbp->alphabet_start + sbp->alphabet_size; ++j) {
            int s = m->scores[i][j];
            if (s > kScoreMin && s < kScoreMax) {
                lo = std::min(lo, s);
                hi = std::max(hi, s);
            }
        }
    sbp->loscore = std::max(lo, static_cast<int>(kScoreMin));
    sbp->hiscore = std::min(hi, static_cast<int>(kScoreMax));
}

// A nucleotide block reads a file only if read_in_matrix is set and a path callback is given;
// otherwise it uses reward and penalty. For other alphabets a built-in matrix with the block's
// name wins over a file, and -1 is returned when neither is available. The score range is updated
// only on success.
int16_t Tovin_ScoreBlkMatrixFill(TovinScoreBlk* sbp, GET_MATRIX_PATH matrix_path)
{
    if (!sbp)
        return -1;
    int16_t status = 0;
    if (sbp->alphabet_id == kTovinAlphabetNucleotide) {
        if (sbp->read_in_matrix && matrix_path)
            status = s_ReadMatrixFile(sbp, matrix_path);
        else
            status = TovinScoreBlkNuclMatrixCreate(sbp);
    } else {
        const VORNSM_PackedMatrix* std_matrix =
            sbp->name ? VORNSM_GetStandardMatrix(sbp->name) : nullptr;
        if (std_matrix) {
            STovinScoreMatrix* m = sbp->score_matrix;
            s_FillAll(m, kScoreMin);
            // Each code's place in the packed matrix, looked up once: the
            // fill is made for every batch of queries.
            const int n = sbp->alphabet_size;
            // The packed scores form one flat array with a row per symbol, so the symbol count is
            // the row stride. With 25 symbols, places 2 and 3 lead to entry 2 * 25 + 3 = 53.
            const size_t width = strlen(std_matrix->symbols);
            std::vector<int> place(n > 0 ? n : 0);
            // Code 0 is passed over here and in the fill, so its row and column keep kScoreMin.
            for (int i = 1; i < n; ++i)
                place[i] = VORNSM_GetIndex(std_matrix, i);
            for (int i = 1; i < n; ++i) {
                if (i == kCodeU || i == kCodeO)
                    continue;
                for (int j = 1; j < n; ++j) {
                    if (j == kCodeU || j == kCodeO)
                        continue;
                    // A negative place means the packed matrix lacks that letter, and the pair
                    // gets the matrix's default score.
                    m->scores[i][j] = place[i] < 0 || place[j] < 0
                                          ? std_matrix->default_score
                                          : std_matrix->scores[place[i] * width + place[j]];
                }
            }
            // U and O were skipped above because these copies supply them. The second copy also
            // settles U against O, which ends up with the score of C against X.
            s_CopyRowAndColumn(m->scores, sbp->alphabet_size, kCodeU, kCodeC);
            s_CopyRowAndColumn(m->scores, sbp->alphabet_size, kCodeO, kCodeX);
        } else if (sbp->read_in_matrix && matrix_path) {
            status = s_ReadMatrixFile(sbp, matrix_path);
        } else {
            return -1;
        }
    }
    if (status)
        return status;
    s_ComputeScoreRange(sbp);
    return 0;
}

// Returns zeroed frequencies sized for the block's alphabet, or null if the block is null or
// memory runs out.
Tovin_ResFreq* Tovin_ResFreqNew(const TovinScoreBlk* sbp)
{
    if (!sbp)
        return nullptr;
    Tovin_ResFreq* rfp = static_cast<Tovin_ResFreq*>(calloc(1, sizeof *rfp));
    if (!rfp)
        return nullptr;
    rfp->alphabet_id = sbp->alphabet_id;
    rfp->prob_storage = static_cast<double*>(calloc(sbp->alphabet_size, sizeof(double)));
    if (!rfp->prob_storage)
        return Tovin_ResFreqFree(rfp);
    // Shifts the pointer so that prob can be indexed by residue code, with prob[alphabet_start]
    // being the first stored entry. Only prob_storage may be freed.
    rfp->prob = rfp->prob_storage - sbp->alphabet_start;
    return rfp;
}

Tovin_ResFreq* Tovin_ResFreqFree(Tovin_ResFreq* rfp)
{
    if (rfp) {
        free(rfp->prob_storage);
        free(rfp);
    }
    return nullptr;
}

static const char kStdAaOrder[] = "ACDEFGHIKLMNPQRSTVWY";
// Matched by position with kStdAaOrder: A has 78.05, C 19.25 and Y 32.16. The weights add up to
// 1000, so they must be normalized before use as probabilities.
static const double kStdAaWeights[20] = {
    78.05, 19.25, 53.64, 62.95, 38.56, 73.77, 21.99, 51.42, 57.44, 90.19,
    22.43, 44.87, 52.03, 42.64, 51.29, 71.20, 58.41, 64.41, 13.30, 32.16};

// Writes 20 residues and returns 20, or returns -2 if the buffer is null or too small. For a code
// other than protein, the plain letters are written.
int16_t Tovin_GetStdAlphabet(uint8_t alphabet_code, uint8_t* residues, uint32_t residues_size)
{
    if (!residues || residues_size < 20)
        return -2;
    for (int i = 0; i < 20; ++i)
        residues[i] = (alphabet_code == kTovinAlphabetProtein)
            ? AMINOACID_TO_VORNSTDAA[static_cast<int>(kStdAaOrder[i])]
            : static_cast<uint8_t>(kStdAaOrder[i]);
    return 20;
}

// Replaces rfp's contents with the standard composition, scaled to add up to 1. rfp must have been
// made for a block of the same alphabet, since the loops run over sbp's range.
int16_t Tovin_ResFreqStdComp(const TovinScoreBlk* sbp, Tovin_ResFreq* rfp)
{
    if (!sbp || !rfp)
        return 1;
    for (int i = sbp->alphabet_start; i < sbp->alphabet_start + sbp->alphabet_size; ++i)
        rfp->prob[i] = 0.0;
    if (sbp->protein_alphabet) {
        for (int i = 0; i < 20; ++i)
            rfp->prob[AMINOACID_TO_VORNSTDAA[static_cast<int>(kStdAaOrder[i])]] = kStdAaWeights[i];
    } else {
        for (int i = 0; i < 4; ++i)
            rfp->prob[i] = 25.0;
    }
    // Dividing by the sum turns the weight 78.05 into 78.05 / 1000 = 0.07805, and each nucleotide
    // weight of 25 into 0.25. Codes without a weight stay at zero.
    double sum = 0.0;
    for (int i = sbp->alphabet_start; i < sbp->alphabet_start + sbp->alphabet_size; ++i) {
        if (rfp->prob[i] < 0.0)
            return 0;
        sum += rfp->prob[i];
    }
    if (sum > 0.0)
        for (int i = sbp->alphabet_start; i < sbp->alphabet_start + sbp->alphabet_size; ++i)
            rfp->prob[i] /= sum;
    return 0;
}

// The standard composition, read from a fresh score block.
static bool s_StandardAaProbabilities(double* out)
{
    TovinScoreBlk* sbp = TovinScoreBlkNew(kTovinAlphabetProtein, 1);
    // A null sbp gives a null rfp, and both free functions accept null, so one test of the pair
    // covers each failure. `out` is written only on success.
    Tovin_ResFreq* rfp = Tovin_ResFreqNew(sbp);
    const bool ok = sbp && rfp;
    if (ok) {
        Tovin_ResFreqStdComp(sbp, rfp);
        memcpy(out, rfp->prob, kProteinAlphabetSize * sizeof(double));
    }
    Tovin_ResFreqFree(rfp);
    TovinScoreBlkFree(sbp);
    return ok;
}

// Each call returns a new array of 28 values that the caller must free, so changing it does not
// affect the kept table.
double* TOVIN_GetStandardAaProbabilities(void)
{
    // Made once: every profile's scaling asks for them.
    struct SKept {
        double prob[kProteinAlphabetSize] = {};
        // Must stay declared after prob. Members are initialized in declaration order, and the
        // other way round the empty initializer would wipe the values this call has just written.
        bool   ok = s_StandardAaProbabilities(prob);
    };
    static const SKept kKept;
    double* out = static_cast<double*>(calloc(kProteinAlphabetSize, sizeof(double)));
    if (!out)
        return nullptr;
    // A failed first attempt is kept as well; later calls then compute the table straight into
    // their own array.
    if (kKept.ok)
        memcpy(out, kKept.prob, sizeof kKept.prob);
    else if (!s_StandardAaProbabilities(out))
        sfree(out);
    return out;
}

// Fills 28 fractions from the residue counts. X and codes of 28 or more count neither as residues
// nor in the total: of 10 residues with 2 X and 4 of one code, that code gets 4 / 8 = 0.5.
void Tovin_FillResidueProbability(const uint8_t* sequence, int32_t length, double* resProb)
{
    int counts[kProteinAlphabetSize] = {0};
    int total = 0;
    for (int32_t i = 0; i < length; ++i) {
        uint8_t c = sequence[i];
        if (c == kCodeX || c >= kProteinAlphabetSize)
            continue;
        counts[c]++;
        total++;
    }
    // With nothing counted, as for an empty or all-X sequence, the result is all zeros and the
    // division by zero is avoided.
    for (int i = 0; i < kProteinAlphabetSize; ++i)
        resProb[i] = total > 0 ? static_cast<double>(counts[i]) / total : 0.0;
}

}  // namespace vorn
