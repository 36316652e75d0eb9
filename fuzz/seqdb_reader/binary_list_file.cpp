// Binary GI and TI list files read by name: the two tests of the list's
// kind and the reader of binary GI lists.  The input is the file.
#include "../fuzz_files.hpp"

#include <objtools/tovin/seqdb_reader/seqdbcommon.hpp>

#include <corelib/vorndiag.hpp>

using namespace vorn;

static const bool s_Quiet = (SetDiagPostLevel(eDiag_Fatal), true);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    (void)s_Quiet;
    static const std::string path = fuzz_files::TempFile("seqdb_binary_list");
    if (path.empty() || !fuzz_files::WriteFile(path, data, size))
        return 0;
    try {
        SeqDB_IsBinaryGiList(path);
    } catch (const CException&) {
    }
    try {
        SeqDB_IsBinaryTiList(path);
    } catch (const CException&) {
    }
    try {
        std::vector<int> gis;
        SeqDB_ReadBinaryGiList(path, gis);
        long sum = 0;
        for (int gi : gis)
            sum += gi;
        (void)sum;
    } catch (const CException&) {
    }
    return 0;
}
