// The profile files of one volume as opened for a search with composition
// statistics, then the engine's lookup table over what was accepted.  A
// sound volume of three profiles is written once; each input spoils one of
// its files.  The input: a file selector (byte 0: 0 ".rps", 1 ".loo",
// 2 ".aux", 3 ".freq", 4 ".pin"), a mode (byte 1: 0 replace the file by the
// rest, 1 write the rest over the file at the byte offset of bytes 2-3,
// 2 cut the file to the length in bytes 2-3).
#include "../fuzz_files.hpp"
#include "seqdb_writer.hpp"

#include <algo/tovin/api/rps_aux.hpp>

#include <filesystem>
#include <fstream>
#include <iterator>

using namespace vorn;

namespace {

const char* const kExtensions[] = {".rps", ".loo", ".aux", ".freq", ".pin"};

std::string s_Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string dir = fuzz_files::TempDir("rps_files");
    static const std::string base = dir + "/dom";
    static const std::vector<std::string> sound = [] {
        const std::vector<std::vector<std::uint8_t>> consensus = {
            {1, 4, 7, 10, 13, 16, 19, 2}, {3, 5, 9, 11, 15, 17}, {18, 2, 4, 6, 8, 10, 12}};
        seqdb_test::WriteProfileVolume(base, seqdb_test::ConsensusFixture(consensus), consensus,
                                       "profiles");
        std::vector<std::string> files;
        for (const char* ext : kExtensions)
            files.push_back(s_Read(base + ext));
        return files;
    }();
    if (dir.empty() || size < 4)
        return 0;
    const size_t which = data[0] % 5;
    const std::string path = base + kExtensions[which];
    std::string file = sound[which];
    const size_t at = data[2] | (size_t(data[3]) << 8);
    switch (data[1] % 3) {
    case 0:
        file.assign(reinterpret_cast<const char*>(data + 4), size - 4);
        break;
    case 1:
        if (at <= file.size())
            file.replace(at, std::min(size - 4, file.size() - at),
                         reinterpret_cast<const char*>(data + 4), size - 4);
        break;
    default:
        file.resize(std::min(at, file.size()));
        break;
    }
    fuzz_files::WriteFile(path, file.data(), file.size());
    try {
        tovin::CTovinRPSInfo info(base, tovin::CTovinRPSInfo::fRpsOpenSearchWithCbs);
        RPSLookupTable* lut = nullptr;
        RPSLookupTableNew(info(), &lut);
        RPSLookupTableDestruct(lut);
    } catch (const CException&) {
    }
    fuzz_files::WriteFile(path, sound[which].data(), sound[which].size());
    return 0;
}
