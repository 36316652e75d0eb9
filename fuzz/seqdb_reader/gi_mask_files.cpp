// A GI-keyed mask set named by an alias file over one volume of 8
// sequences with GIs 1 to 8, read by asking every sequence's masks.  The
// input: the byte lengths of the index and of the offset file (16 bits
// each, little endian), the index file, the offset file, then the data
// file.
#include "../fuzz_files.hpp"

#include "seqdb_writer.hpp"

#include <objtools/tovin/seqdb_reader/seqdb.hpp>

#include <algorithm>

using namespace vorn;

static const bool s_Quiet = (SetDiagPostLevel(eDiag_Fatal), true);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    (void)s_Quiet;
    static const std::string dir = fuzz_files::TempDir("seqdb_gi_mask");
    if (dir.empty() || size < 4)
        return 0;
    static const bool written = [&] {
        std::vector<seqdb_test::SProfileVolume> v(1);
        for (int k = 0; k < 8; ++k) {
            v[0].consensus.push_back(std::vector<std::uint8_t>(4, 1));
            v[0].headers.push_back({"s", {"gi|" + std::to_string(k + 1)}});
        }
        seqdb_test::WriteProfileDatabase(dir, "v", v, "v");
        seqdb_test::WriteAliasFile(dir + "/a", {"v"}, "a", {{"MASKLIST", dir + "/m"}});
        return true;
    }();
    const size_t index_len = std::min<size_t>(data[0] | (size_t(data[1]) << 8), size - 4);
    const size_t offset_len =
        std::min<size_t>(data[2] | (size_t(data[3]) << 8), size - 4 - index_len);
    const uint8_t* p = data + 4;
    if (!written || !fuzz_files::WriteFile(dir + "/m.gni", p, index_len)
        || !fuzz_files::WriteFile(dir + "/m.gno", p + index_len, offset_len)
        || !fuzz_files::WriteFile(dir + "/m.gnd", p + index_len + offset_len,
                                  size - 4 - index_len - offset_len))
        return 0;
    try {
        // Each input opens the database anew, so no file size is remembered.
        CSeqDB db(dir + "/a", CSeqDB::eProtein);
        CSeqDB::TSequenceRanges ranges;
        for (int oid = 0; oid < 8; ++oid) {
            try {
                db.GetMaskData(oid, 0, ranges);
            } catch (const CException&) {
            }
        }
    } catch (const CException&) {
    }
    return 0;
}
