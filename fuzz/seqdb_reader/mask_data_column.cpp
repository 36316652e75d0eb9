// The mask-data columns of a database of two volumes (2 and 3 sequences):
// the algorithm table merged across the volumes, its descriptions, and
// every sequence's masks under every algorithm.  The input: the byte
// lengths of the first volume's column index and data files and of the
// second volume's index file (16 bits each, little endian), then the four
// files in that order.
#include "../fuzz_files.hpp"

#include "seqdb_writer.hpp"

#include <objtools/tovin/seqdb_reader/seqdb.hpp>

#include <algorithm>

using namespace vorn;

static const bool s_Quiet = (SetDiagPostLevel(eDiag_Fatal), true);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    (void)s_Quiet;
    static const std::string dir = fuzz_files::TempDir("seqdb_mask_column");
    if (dir.empty() || size < 6)
        return 0;
    static const std::vector<std::string> vols = [&] {
        std::vector<seqdb_test::SProfileVolume> v(2);
        v[0].consensus.assign(2, std::vector<std::uint8_t>(6, 1));
        v[1].consensus.assign(3, std::vector<std::uint8_t>(9, 2));
        return seqdb_test::WriteProfileDatabase(dir, "db", v, "db");
    }();
    size_t rest = size - 6;
    const uint8_t* p = data + 6;
    size_t lengths[4];
    for (int i = 0; i < 3; ++i) {
        lengths[i] = std::min<size_t>(data[2 * i] | (size_t(data[2 * i + 1]) << 8), rest);
        rest -= lengths[i];
    }
    lengths[3] = rest;
    const char* const ext[] = {".paa", ".pab"};
    for (int i = 0; i < 4; ++i) {
        if (!fuzz_files::WriteFile(vols[size_t(i / 2)] + ext[i % 2], p, lengths[i]))
            return 0;
        p += lengths[i];
    }
    try {
        // Each input opens the database anew, so no file size is remembered.
        CSeqDB db(dir + "/db", CSeqDB::eProtein);
        std::vector<int> algorithms;
        db.GetAvailableMaskAlgorithms(algorithms);
        db.GetAvailableMaskAlgorithmDescriptions();
        algorithms.push_back(-1);
        algorithms.push_back(100);
        CSeqDB::TSequenceRanges ranges;
        for (int algo : algorithms) {
            try {
                std::string program, name, options;
                db.GetMaskAlgorithmDetails(algo, program, name, options);
                db.GetMaskAlgorithmId(program);
            } catch (const CException&) {
            }
            for (int oid = 0; oid < 5; ++oid) {
                try {
                    db.GetMaskData(oid, algo, ranges);
                } catch (const CException&) {
                }
            }
        }
    } catch (const CException&) {
    }
    return 0;
}
