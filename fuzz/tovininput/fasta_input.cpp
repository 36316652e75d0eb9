// Query text of any bytes, read into batches under options taken from the
// first byte; every query must be an interval inside its sequence, or a
// whole location.
#include <algo/tovin/tovininput/tovin_input.hpp>

#include "read_batches.hpp"

#include <objmgr/object_manager.hpp>

#include <cstdint>
#include <sstream>
#include <string>

using namespace vorn;
using namespace vorn::tovin;
using namespace vorn::objects;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const std::uint8_t opts = data[0];
    const bool proteins = !(opts & 4);
    CTovinInputSourceConfig config(SDataLoaderConfig(proteins, SDataLoaderConfig::EConfigOpts(0)),
                                   eNa_strand_other, (opts & 1) != 0, (opts & 2) != 0);
    config.SetGapsToN((opts & 8) != 0);
    if (opts & 16)
        config.SetQueryRange(TSeqRange(data[1] & 15, (data[1] & 15) + (data[1] >> 4) + 1));
    std::istringstream in(std::string(reinterpret_cast<const char*>(data) + 2, size - 2));
    CTovinInput input(new CTovinFastaInputSource(in, config), 1u + (data[1] & 63));
    CRef<CScope> scope(new CScope(*CObjectManager::GetInstance()));
    fuzz_tovininput::ReadBatches(input, *scope);
    return 0;
}
