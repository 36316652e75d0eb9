// Query text of any bytes read with identifier lines recognised: lines that
// name a profile of a small database become queries resolved through its
// loader.  Every query must be an interval inside its sequence, or whole.
#include <algo/tovin/tovininput/tovin_input.hpp>

#include "read_batches.hpp"

#include "../fuzz_files.hpp"
#include "seqdb_writer.hpp"

#include <objmgr/object_manager.hpp>

#include <cstdint>
#include <sstream>
#include <string>

using namespace vorn;
using namespace vorn::tovin;
using namespace vorn::objects;

namespace {

// Profiles lcl|abc, lcl|xyz and the accession qrb|WP_000001.1.
const std::string& s_Database(void)
{
    static const std::string path = [] {
        const std::string dir = fuzz_files::TempDir("fuzz_id_input");
        seqdb_test::SProfileVolume v;
        v.consensus = {std::vector<std::uint8_t>(12, 1), std::vector<std::uint8_t>(15, 3),
                       std::vector<std::uint8_t>(20, 5)};
        v.headers = {{"abc", {"lcl|abc"}}, {"xyz", {"lcl|xyz"}}, {"acc", {"qrb|WP_000001.1|"}}};
        v.title = "fuzz";
        seqdb_test::WriteProfileDatabase(dir, "ids", {v});
        return dir + "/ids";
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const std::uint8_t opts = data[0];
    const SDataLoaderConfig loaders(s_Database(), true, SDataLoaderConfig::eUseTovinDbDataLoader);
    CTovinInputSourceConfig config(loaders, eNa_strand_other, (opts & 1) != 0, (opts & 2) != 0,
                                   TSeqRange(), (opts & 4) == 0);
    std::istringstream in(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
    CTovinInput input(new CTovinFastaInputSource(in, config), 1u + (opts >> 3));
    CRef<CScope> scope(new CScope(*CObjectManager::GetInstance()));
    fuzz_tovininput::ReadBatches(input, *scope);
    return 0;
}
