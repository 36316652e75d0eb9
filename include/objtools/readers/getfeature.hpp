#ifndef OBJTOOLS_READERS___GETFEATURE__HPP
#define OBJTOOLS_READERS___GETFEATURE__HPP

/// @file getfeature.hpp
/// Features of a sequence that overlap a range, and its nearest features
/// on either side, looked up in a prepared pair of binary files.

#include <corelib/range.hpp>
#include <objects/seqloc/seq_pos.hpp>

#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vorn {

/// One feature of the feature file.
struct SFeatInfo {
    /// Half-open, 0-based.
    CRange<TSeqPos> range;
    std::string featureText;
};

/// The feature file holds 100-byte records grouped by id and sorted by
/// position within an id; the index file maps each id to the byte offset
/// of its first record.  Unreadable files, unknown ids and short records
/// are never errors: they just find fewer features.
class CGetFeature
{
public:
    CGetFeature(const std::string& feat_file, const std::string& index_file);
    ~CGetFeature(void);

    CGetFeature(const CGetFeature&) = delete;
    CGetFeature& operator=(const CGetFeature&) = delete;

    /// The features of `id` overlapping `range`, at most `max_count` in
    /// file order.  The nearest features wholly before and after the range
    /// are handed out in `before` and `after` when there are any (else the
    /// pointers are left as they are).  Everything returned stays valid
    /// until the next call.
    std::vector<SFeatInfo*>& GetFeatInfo(const std::string& id, const CRange<TSeqPos>& range,
                                         SFeatInfo*& before, SFeatInfo*& after,
                                         int max_count);

private:
    bool x_FindOffset(const std::string& id, std::uint32_t& offset);
    void x_Clear(void);

    std::ifstream m_FeatFile;
    std::ifstream m_IndexFile;
    std::map<std::string, std::uint32_t> m_OffsetCache;
    std::vector<SFeatInfo*> m_Features;
    std::unique_ptr<SFeatInfo> m_Before;
    std::unique_ptr<SFeatInfo> m_After;
};

}  // namespace vorn

#endif
