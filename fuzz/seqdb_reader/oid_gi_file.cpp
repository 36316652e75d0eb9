// A volume's OID-to-GI file read for every OID of an 8-sequence volume and
// the OIDs just outside it.  The input is the file itself.
#include "../fuzz_files.hpp"

#include "seqdb_writer.hpp"

#include <objtools/tovin/seqdb_reader/impl/seqdbvol.hpp>

using namespace vorn;

static const bool s_Quiet = (SetDiagPostLevel(eDiag_Fatal), true);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    (void)s_Quiet;
    static const std::string dir = fuzz_files::TempDir("seqdb_oid_gi");
    if (dir.empty())
        return 0;
    const std::string base = dir + "/v";
    static const bool volume_written = [&] {
        const std::string pin =
            seqdb_test::ProteinIndexBytes("t", "d", std::vector<std::uint32_t>(8, 1));
        const std::string psq =
            seqdb_test::ProteinSequenceBytes(std::vector<std::vector<std::uint8_t>>(8, {1}));
        return fuzz_files::WriteFile(base + ".pin", pin.data(), pin.size())
               && fuzz_files::WriteFile(base + ".psq", psq.data(), psq.size());
    }();
    if (!volume_written || !fuzz_files::WriteFile(base + ".pog", data, size))
        return 0;

    // A new atlas per input: it keeps the file sizes it has measured.
    CSeqDBAtlasHolder holder(false, nullptr);
    CSeqDBAtlas& atlas = holder.Get();
    CSeqDBLockHold locked(atlas);
    try {
        CSeqDBVol vol(atlas, base, 'p', nullptr, nullptr, 0, locked);
        for (int k = -1; k <= vol.GetNumOIDs(); ++k)
            vol.GetSeqGI(k, locked);
    } catch (const CException&) {
    }
    return 0;
}
