// Matrix files are read from a user-chosen directory: protein and nucleotide readers.
#include "../fuzz_files.hpp"

#include <algo/tovin/core/tovin_stat.hpp>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

using namespace vorn;

// Writes the input after its first byte to a matrix file in a temporary directory, has a score
// block fill itself from there through s_Path, and computes ideal statistics if the scores allow
// it. The directory is made once and kept in s_Dir, and each run overwrites the same file.
static std::string s_Dir;

static char* s_Path(const char*, Boolean)
{
    return strdup(s_Dir.c_str());
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (s_Dir.empty()) {
        s_Dir = fuzz_files::TempDir("tovin_fuzz_matrix");
        if (s_Dir.empty())
            return 0;
        s_Dir += "/";
    }
    if (size < 1)
        return 0;
    const std::string name = "FUZZMATRIX";
    FILE* fp = fopen((s_Dir + name).c_str(), "wb");
    if (!fp)
        return 0;
    fwrite(data + 1, 1, size - 1, fp);
    fclose(fp);
    const bool protein = data[0] & 1;
    TovinScoreBlk* sbp = TovinScoreBlkNew(protein ? kTovinAlphabetProtein
                                                  : kTovinAlphabetNucleotide, 1);
    if (!sbp)
        return 0;
    sbp->name = strdup(name.c_str());
    sbp->read_in_matrix = true;
    // Karlin-Altschul statistics need a negative lowest and a positive highest score, so other
    // matrices stop after the fill.
    if (Tovin_ScoreBlkMatrixFill(sbp, s_Path) == 0 && sbp->loscore < 0 && sbp->hiscore > 0)
        Tovin_ScoreBlkKbpIdealCalc(sbp);
    TovinScoreBlkFree(sbp);
    return 0;
}
