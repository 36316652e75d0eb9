// A GI-keyed mask set read by asking the masks of GIs 1 to 8, as a database
// of 8 sequences with those GIs asks them.  The input: the byte lengths of
// the index and of the offset file (16 bits each, little endian), the index
// file, the offset file, then the data file.
#include "../fuzz_files.hpp"

#include "seqdbgimask.hpp"

#include <algorithm>

using namespace vorn;

static const bool s_Quiet = (SetDiagPostLevel(eDiag_Fatal), true);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    (void)s_Quiet;
    static const std::string dir = fuzz_files::TempDir("seqdb_gi_mask");
    if (dir.empty() || size < 4)
        return 0;
    const size_t index_len = std::min<size_t>(data[0] | (size_t(data[1]) << 8), size - 4);
    const size_t offset_len =
        std::min<size_t>(data[2] | (size_t(data[3]) << 8), size - 4 - index_len);
    const uint8_t* p = data + 4;
    if (!fuzz_files::WriteFile(dir + "/m.gni", p, index_len)
        || !fuzz_files::WriteFile(dir + "/m.gno", p + index_len, offset_len)
        || !fuzz_files::WriteFile(dir + "/m.gnd", p + index_len + offset_len,
                                  size - 4 - index_len - offset_len))
        return 0;
    // The mask set alone, without the database that names it: opening that
    // took most of each input's time.  A new atlas per input, since it keeps
    // the file sizes it has measured.
    CSeqDBAtlasHolder holder(false, nullptr);
    CSeqDBAtlas& atlas = holder.Get();
    CSeqDBLockHold locked(atlas);
    atlas.Lock(locked);
    CSeqDBGiMask mask(atlas, {dir + "/m"});
    CSeqDB::TSequenceRanges ranges;
    for (int gi = 1; gi <= 8; ++gi) {
        ranges.clear();
        try {
            mask.GetMaskData(0, gi, ranges, locked);
        } catch (const CException&) {
        }
    }
    return 0;
}
