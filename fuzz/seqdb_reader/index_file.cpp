// A volume's index and sequence files, then every read of the volume over
// them.  The input: the byte length L of the index file (16 bits, little
// endian), the index file (L bytes), then the sequence file.  The index
// file's type word chooses protein or nucleotide.
#include "../fuzz_files.hpp"

#include <objtools/tovin/seqdb_reader/impl/seqdbvol.hpp>

#include <cstdlib>
#include <cstring>

using namespace vorn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string dir = fuzz_files::TempDir("seqdb_index");
    if (dir.empty() || size < 2)
        return 0;
    size_t index_len = data[0] | (size_t(data[1]) << 8);
    index_len = std::min(index_len, size - 2);
    const uint8_t* index = data + 2;
    const bool protein = index_len >= 8 && index[4] == 0 && index[5] == 0 && index[6] == 0
                         && index[7] == 1;
    const char type = protein ? 'p' : 'n';
    const std::string base = dir + "/v";
    if (!fuzz_files::WriteFile(base + "." + type + "in", index, index_len)
        || !fuzz_files::WriteFile(base + "." + type + "sq", index + index_len,
                                  size - 2 - index_len))
        return 0;

    // A fresh atlas each time: its size cache and shared mappings go with it.
    CSeqDBAtlasHolder holder(false, nullptr);
    CSeqDBAtlas& atlas = holder.Get();
    CSeqDBLockHold locked(atlas);
    try {
        CSeqDBVol vol(atlas, base, type, nullptr, nullptr, 0, locked);
        const int n = std::min(vol.GetNumOIDs(), 256);
        if (n > 0 && !protein)
            vol.SetOffsetRanges(0, {{0, 2}, {5, 1 << 20}}, false, false, locked);
        for (int k = 0; k < n; ++k) {
            try {
                const char* p = nullptr;
                const int len = vol.x_GetSequence(k, &p);
                int sum = 0;
                for (int i = 0; protein && i < len; ++i)
                    sum += p[i];
                (void)sum;
                vol.GetRawSeqAndAmbig(k, &p, nullptr, nullptr, locked);
                if (protein)
                    vol.GetSeqLengthProt(k, locked);
                else
                    vol.GetSeqLengthExact(k, locked);
                for (int code = 0; code < 2; ++code) {
                    CSeqDB::TSequenceRanges masks;
                    masks.push_back({1, 3});
                    char* buf = nullptr;
                    const int m = vol.GetAmbigSeq(k, &buf, code, eAllocMalloc, nullptr, &masks,
                                                  locked);
                    if (m > 0)
                        buf[m - 1] ^= 1;
                    free(buf);
                    SSeqDBSlice slice(len / 3, len);
                    buf = nullptr;
                    vol.GetAmbigSeq(k, &buf, code, eAllocAtlas, &slice, nullptr, locked);
                    atlas.x_RetRegion(buf);
                }
                vol.GetOidAtOffset(0, vol.GetVolumeLength() / (k + 1), locked);
            } catch (const CSeqDBException&) {
            }
        }
        vol.UnLease();
    } catch (const CSeqDBException&) {
    }
    return 0;
}
