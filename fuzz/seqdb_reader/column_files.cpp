// A column's index and data file, opened by themselves and read OID by
// OID.  The input: the byte length L of the index file (16 bits, little
// endian), the index file (L bytes), then the data file.
#include "../fuzz_files.hpp"

#include <objtools/tovin/seqdb_reader/column_reader.hpp>

#include <algorithm>

using namespace vorn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string dir = fuzz_files::TempDir("seqdb_column");
    if (dir.empty() || size < 2)
        return 0;
    const size_t index_len = std::min<size_t>(data[0] | (size_t(data[1]) << 8), size - 2);
    const uint8_t* index = data + 2;
    if (!fuzz_files::WriteFile(dir + "/c.xqa", index, index_len)
        || !fuzz_files::WriteFile(dir + "/c.xqb", index + index_len, size - 2 - index_len))
        return 0;
    try {
        CSeqDB_ColumnReader reader(dir + "/c", 'q');
        reader.GetValue("key");
        CTovinDbBlob blob;
        for (int oid = 0; oid < std::min(reader.GetNumOIDs(), 64); ++oid) {
            try {
                reader.GetBlob(oid, blob);
            } catch (const CException&) {
            }
        }
    } catch (const CException&) {
    }
    return 0;
}
