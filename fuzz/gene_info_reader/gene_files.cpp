// A directory of gene-information files, read through both lookup modes.
// The input: the byte lengths of the gi-to-gene, gene-to-offset,
// gi-to-offset and gene-to-gi files (16 bits each, little endian), those
// four files, then the data file.  Every key the lookup files hold is asked
// for, with a few that they may not.
#include "../fuzz_files.hpp"

#include <objtools/tovin/gene_info_reader/gene_info_reader.hpp>

#include <algorithm>
#include <cstring>
#include <list>

using namespace vorn;

static const bool s_Quiet = (SetDiagPostLevel(eDiag_Fatal), true);

namespace {

const char* const kNames[] = {"geneinfo.g2i", "geneinfo.i2o", "geneinfo.g2o", "geneinfo.i2g",
                              "geneinfo.dat"};

// The first integers of the first records of a lookup file.
std::list<int> s_Keys(const uint8_t* p, size_t len, size_t record)
{
    std::list<int> keys = {0, -1, 1};
    for (size_t at = 0; at + record <= len && keys.size() < 20; at += record) {
        std::int32_t key;
        std::memcpy(&key, p + at, sizeof(key));
        keys.push_back(key);
    }
    return keys;
}

void s_Ask(CGeneInfoFileReader& reader, const std::list<int>& gis,
           const std::list<int>& gene_ids)
{
    IGeneInfoInput::TGeneInfoList infos;
    std::list<int> values;
    for (int gi : gis) {
        try {
            reader.GetGeneIdsForGi(gi, values);
        } catch (const CException&) {
        }
        try {
            reader.GetGeneInfoForGi(gi, infos);
        } catch (const CException&) {
        }
    }
    for (int gene_id : gene_ids) {
        try {
            reader.GetGeneInfoForId(gene_id, infos);
        } catch (const CException&) {
        }
        try {
            reader.GetRNAGisForGeneId(gene_id, values);
            reader.GetProteinGisForGeneId(gene_id, values);
            reader.GetGenomicGisForGeneId(gene_id, values);
        } catch (const CException&) {
        }
    }
    std::string text;
    for (const CRef<CGeneInfo>& info : infos) {
        info->ToString(text, true, "u", 0);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    (void)s_Quiet;
    static const std::string dir = fuzz_files::TempDir("gene_files");
    if (dir.empty() || size < 8)
        return 0;
    size_t lens[5];
    size_t left = size - 8;
    for (int k = 0; k < 4; ++k) {
        lens[k] = std::min<size_t>(data[2 * k] | (size_t(data[2 * k + 1]) << 8), left);
        left -= lens[k];
    }
    lens[4] = left;
    const uint8_t* parts[5];
    const uint8_t* p = data + 8;
    for (int k = 0; k < 5; ++k) {
        parts[k] = p;
        if (!fuzz_files::WriteFile(dir + "/" + kNames[k], p, lens[k]))
            return 0;
        p += lens[k];
    }
    const std::list<int> gis = s_Keys(parts[0], lens[0], 8);
    std::list<int> gene_ids = s_Keys(parts[1], lens[1], 8);
    gene_ids.splice(gene_ids.end(), s_Keys(parts[3], lens[3], 16));
    for (bool gi_to_offset : {false, true}) {
        try {
            CGeneInfoFileReader reader(dir + "/" + kNames[0], dir + "/" + kNames[1],
                                       dir + "/" + kNames[2], dir + "/" + kNames[4],
                                       dir + "/" + kNames[3], gi_to_offset);
            s_Ask(reader, gis, gene_ids);
        } catch (const CException&) {
        }
    }
    return 0;
}
