// A feature file and its index of any bytes: the first byte gives the
// number of 28-byte index records that follow (low three bits) and the
// maximum count (high four bits); the rest is the feature file.  Every id
// of the index, and the first feature record's, is looked up over a narrow
// and a whole range, twice to go through the offset cache.
#include <objtools/readers/getfeature.hpp>

#include "../fuzz_files.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using namespace vorn;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    static const std::string feat_path = fuzz_files::TempFile("vorn_fuzz_feat");
    static const std::string index_path = fuzz_files::TempFile("vorn_fuzz_featidx");
    if (size < 1  ||  feat_path.empty()  ||  index_path.empty())
        return 0;
    const size_t index_size = std::min(size - 1, size_t(data[0] & 7) * 28);
    const std::uint8_t* index = data + 1;
    const std::uint8_t* feats = index + index_size;
    const size_t feat_size = size - 1 - index_size;
    if (!fuzz_files::WriteFile(index_path, index, index_size) ||
        !fuzz_files::WriteFile(feat_path, feats, feat_size))
        return 0;

    std::vector<std::string> ids;
    for (size_t at = 0; at + 28 <= index_size; at += 28)
        ids.emplace_back(reinterpret_cast<const char*>(index + at),
                         strnlen(reinterpret_cast<const char*>(index + at), 24));
    CRange<TSeqPos> narrow(0, 1);
    if (feat_size >= 32) {
        const char* rec = reinterpret_cast<const char*>(feats);
        ids.emplace_back(rec, strnlen(rec, 24));
        std::uint32_t from, end;
        memcpy(&from, feats + 24, 4);
        memcpy(&end, feats + 28, 4);
        narrow.Set(from, end);
    }

    CGetFeature lookup(feat_path, index_path);
    const int max_count = data[0] >> 4;
    size_t seen = 0;
    for (int pass = 0; pass < 2; ++pass) {
        for (const std::string& id : ids) {
            for (const CRange<TSeqPos>& r : {narrow, CRange<TSeqPos>::GetWhole()}) {
                SFeatInfo* before = nullptr;
                SFeatInfo* after = nullptr;
                for (const SFeatInfo* f : lookup.GetFeatInfo(id, r, before, after, max_count))
                    seen += f->featureText.size();
                if (before)
                    seen += before->featureText.size();
                if (after)
                    seen += after->featureText.size();
            }
        }
    }
    return seen == size_t(-1);
}
