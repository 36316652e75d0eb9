// The taxonomy name files, found along the search path and looked up by
// taxonomy id.  The input: the byte length L of the index file (16 bits,
// little endian), the index file (L bytes), then the data file.  The ids
// looked up are the index's first ones, their neighbours and a few others.
#include "../fuzz_files.hpp"

#include "seqdbtax.hpp"

#include <corelib/vorndiag.hpp>

#include <algorithm>
#include <cstdlib>

using namespace vorn;

static const bool s_Quiet = (SetDiagPostLevel(eDiag_Fatal), true);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    (void)s_Quiet;
    // Found through the search path's variable; the working directory,
    // which comes first, is left to the fuzzer's own files.
    static const std::string dir = fuzz_files::TempDir("seqdb_tax");
    static const bool found = !dir.empty() && setenv("TOVINDB", dir.c_str(), 1) == 0;
    if (!found || size < 2)
        return 0;
    const size_t index_len = std::min<size_t>(data[0] | (size_t(data[1]) << 8), size - 2);
    const uint8_t* index = data + 2;
    if (!fuzz_files::WriteFile(dir + "/taxdb.xti", index, index_len)
        || !fuzz_files::WriteFile(dir + "/taxdb.xtd", index + index_len, size - 2 - index_len))
        return 0;

    std::vector<int> ids = {0, -1, 1, 9606, 0x7FFFFFFF, int(0x80000000u)};
    for (size_t at = 24; at + 4 <= index_len && ids.size() < 30; at += 8) {
        const int id = int((uint32_t(index[at]) << 24) | (uint32_t(index[at + 1]) << 16)
                           | (uint32_t(index[at + 2]) << 8) | uint32_t(index[at + 3]));
        ids.insert(ids.end(), {id, int(unsigned(id) - 1u), int(unsigned(id) + 1u)});
    }
    try {
        // A fresh reader each time: the process-wide one maps its files once.
        CTaxDBFileInfo files;
        SSeqDBTaxInfo info;
        for (int id : ids)
            files.GetTaxNames(id, info);
    } catch (const CException&) {
    }
    return 0;
}
