#ifndef OBJMGR_IMPL___ANNOT_TYPE_INDEX__HPP
#define OBJMGR_IMPL___ANNOT_TYPE_INDEX__HPP

/// @file annot_type_index.hpp
/// Small integer slots for the kinds of indexed annotation objects:
/// 0 alignments, 1 graphs, 2 sequence tables, then one per feature subtype.

#include <objmgr/annot_name.hpp>

#include <atomic>
#include <cstddef>
#include <utility>

namespace vorn {
namespace objects {

class CAnnotObject_Info;
struct SIdAnnotObjs;

class CAnnotType_Index
{
public:
    enum {
        kAnnotType_max = 6,     ///< seq-table
        kFeatType_max = 22,     ///< variation
        kFeatSubtype_max = 105,
        kAnnotIndex_Align = 0,
        kAnnotIndex_Graph = 1,
        kAnnotIndex_Seq_table = 2,
        kAnnotIndex_FirstFeat = 3,
        kAnnotIndex_size = 109
    };
    /// (first, end) of a run of slots.
    typedef std::pair<size_t, size_t> TIndexRange;

    static void x_InitIndexTables(void);

    static TIndexRange GetIndexRange(const SAnnotTypeSelector& sel);
    /// The end clipped to the slots the id's index holds; loop while
    /// first is below end.
    static TIndexRange GetIndexRange(const SAnnotTypeSelector& sel,
                                     const SIdAnnotObjs& objs);
    static TIndexRange GetTypeIndex(const CAnnotObject_Info& info);
    static SAnnotTypeSelector GetTypeSelector(size_t index);

    /// The slot of a subtype; 0 when it has none.
    static size_t GetSubtypeIndex(unsigned int subtype)
    {
        x_Init();
        return subtype <= kFeatSubtype_max ? sm_FeatSubtypeIndex[subtype] : 0;
    }
    /// The subtype held by a slot; 0 outside the feature slots.
    static unsigned int GetSubtypeForIndex(size_t index)
    {
        x_Init();
        return index < kAnnotIndex_size ? sm_IndexSubtype[index] : 0;
    }
    static TIndexRange GetAnnotTypeRange(unsigned int annot_type)
    {
        x_Init();
        return annot_type <= kAnnotType_max
            ? TIndexRange(sm_AnnotTypeIndexRange[annot_type][0],
                          sm_AnnotTypeIndexRange[annot_type][1])
            : TIndexRange(0, 0);
    }
    static TIndexRange GetFeatTypeRange(unsigned int feat_type)
    {
        x_Init();
        return feat_type <= kFeatType_max
            ? TIndexRange(sm_FeatTypeIndexRange[feat_type][0],
                          sm_FeatTypeIndexRange[feat_type][1])
            : TIndexRange(0, 0);
    }

private:
    static void x_Init(void)
    {
        if (!sm_TablesInitialized.load(std::memory_order_acquire)) {
            x_InitIndexTables();
        }
    }

    static Uint1 sm_AnnotTypeIndexRange[kAnnotType_max + 1][2];
    static Uint1 sm_FeatTypeIndexRange[kFeatType_max + 1][2];
    static Uint1 sm_FeatSubtypeIndex[kFeatSubtype_max + 1];
    static Uint1 sm_IndexSubtype[kAnnotIndex_size];
    static std::atomic<bool> sm_TablesInitialized;
};

} // namespace objects
} // namespace vorn

#endif
