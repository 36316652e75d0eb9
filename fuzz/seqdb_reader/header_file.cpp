// A volume's header file read through every header operation and into
// Bioseqs (whole, and seen through a GI).  The input:
// a flags byte (bit 0: the volume starts at OID 1000; bits 1 to 3: the
// membership bit; bit 4: a user GI list; bit 5: a negative list), the
// entry count n (1 to 32), n entry lengths (16 bits, little endian) that
// make the index file's header offsets, then the header file.
#include "../fuzz_files.hpp"

#include "seqdb_writer.hpp"

#include <objtools/tovin/seqdb_reader/impl/seqdbvol.hpp>
#include <objtools/tovin/seqdb_reader/seqdb.hpp>

using namespace vorn;

static const bool s_Quiet = (SetDiagPostLevel(eDiag_Fatal), true);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    (void)s_Quiet;
    static const std::string dir = fuzz_files::TempDir("seqdb_header");
    if (dir.empty() || size < 2)
        return 0;
    const int flags = data[0];
    const size_t n = 1 + data[1] % 32;
    if (size < 2 + 2 * n)
        return 0;
    std::vector<std::uint32_t> offsets(1, 0);
    for (size_t k = 0; k < n; ++k)
        offsets.push_back(offsets.back() + (data[2 + 2 * k] | (data[3 + 2 * k] << 8)));
    const uint8_t* phr = data + 2 + 2 * n;
    const size_t phr_len = size - 2 - 2 * n;
    const std::string base = dir + "/v";
    const std::string pin = seqdb_test::ProteinIndexBytes(
        "t", "d", std::vector<std::uint32_t>(n, 1), offsets);
    const std::string psq =
        seqdb_test::ProteinSequenceBytes(std::vector<std::vector<std::uint8_t>>(n, {1}));
    if (!fuzz_files::WriteFile(base + ".pin", pin.data(), pin.size())
        || !fuzz_files::WriteFile(base + ".psq", psq.data(), psq.size())
        || !fuzz_files::WriteFile(base + ".phr", phr, phr_len))
        return 0;

    CSeqDBAtlasHolder holder(false, nullptr);
    CSeqDBAtlas& atlas = holder.Get();
    CSeqDBLockHold locked(atlas);
    CRef<CSeqDBGiList> user(new CSeqDBGiList);
    user->AddGi(7);
    user->AddSi("wp_000001.1");
    CRef<CSeqDBNegativeList> neg(new CSeqDBNegativeList);
    neg->AppendGi(2);
    neg->AppendSi("p12345");
    try {
        CSeqDBVol vol(atlas, base, 'p', (flags & 16) ? user.GetPointer() : nullptr,
                      (flags & 32) ? neg.GetPointer() : nullptr, (flags & 1) ? 1000 : 0,
                      locked);
        vol.SetMemBit((flags >> 1) & 7);
        for (int k = 0; k < vol.GetNumOIDs(); ++k) {
            try {
                std::vector<char> bytes;
                vol.x_GetFilteredBinaryHeader(k, bytes, locked);
                for (const auto& id : vol.GetSeqIDs(k, locked))
                    id->AsFastaString();
                int value = 0;
                vol.GetGi(k, value, locked);
                vol.GetPig(k, value, locked);
                CRef<objects::CTovin_def_line_set> set = vol.x_GetHdrAsn1(k, true, nullptr, locked);
                if (set)
                    set->SortBySeqIdRank(true);
                CRef<objects::CBioseq> bioseq = vol.GetBioseq(k, 0, nullptr, true, locked);
                if (bioseq)
                    CSeqDB::ExtractTovinDefline(*bioseq);
                vol.GetBioseq(k, 7, nullptr, false, locked);
            } catch (const CException&) {
            }
        }
        vol.UnLease();
    } catch (const CException&) {
    }
    return 0;
}
