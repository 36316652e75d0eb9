// Unit-count statistics files of any format, written to a scratch file and
// opened through the reader factory; what opens is then looked up.
#include "../fuzz_files.hpp"

#include <algo/winmask/seq_masker_istat.hpp>

using namespace vorn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = fuzz_files::TempFile("istat");
    if (path.empty() || !fuzz_files::WriteFile(path, data, size))
        return 0;
    try {
        CRef<CSeqMaskerIstat> stat =
            CSeqMaskerIstatFactory::create(path, 0, 0, 0, 0, 0, 0, true);
        const Uint1 k = stat->UnitSize();
        const Uint4 units = k >= 8 ? 0x10000 : Uint4(1) << (2 * k);
        for (Uint4 u = 0; u < units; u += 1 + units / 256)
            stat->at(u);
    } catch (const CException&) {
    }
    return 0;
}
