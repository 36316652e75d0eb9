// The database date read from the volumes' index files without opening
// the database (CSeqDB::GetDate by name), over an alias file of two
// volumes.  The input: the byte length L of the first index file (16
// bits, little endian), the first index file (L bytes), then the second.
#include "../fuzz_files.hpp"

#include <objtools/tovin/seqdb_reader/seqdb.hpp>

#include <corelib/vorndiag.hpp>

#include <algorithm>

using namespace vorn;

static const bool s_Quiet = (SetDiagPostLevel(eDiag_Fatal), true);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    (void)s_Quiet;
    static const std::string dir = fuzz_files::TempDir("seqdb_date");
    static const bool written = !dir.empty()
                                && fuzz_files::WriteFile(dir + "/a.pal", "DBLIST v1 v2\n", 13);
    if (!written || size < 2)
        return 0;
    const size_t first_len = std::min<size_t>(data[0] | (size_t(data[1]) << 8), size - 2);
    if (!fuzz_files::WriteFile(dir + "/v1.pin", data + 2, first_len)
        || !fuzz_files::WriteFile(dir + "/v2.pin", data + 2 + first_len, size - 2 - first_len))
        return 0;
    for (const char* name : {"/a", "/v1"}) {
        try {
            CSeqDB::GetDate(dir + name, CSeqDB::eProtein);
        } catch (const CException&) {
        }
    }
    return 0;
}
