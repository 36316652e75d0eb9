/*
 * Numbers annotation types so that an index can keep one slot per feature subtype and answer a
 * selector with a half-open range of slots. x_InitIndexTables() fills static tables once under a
 * mutex, placing the subtypes of one feature type side by side, and the lookups depend on those
 * tables being filled. A subtype lookup that gives slot 0 means the subtype has no slot.
 */
#include <objmgr/impl/annot_type_index.hpp>
#include <objmgr/impl/tse_info.hpp>
#include <objects/seqfeat/SeqFeatData.hpp>

#include <algorithm>

#include <corelib/vornmtx.hpp>

#include <vector>

namespace vorn {
namespace objects {

Uint1 CAnnotType_Index::sm_AnnotTypeIndexRange[kAnnotType_max + 1][2];
Uint1 CAnnotType_Index::sm_FeatTypeIndexRange[kFeatType_max + 1][2];
Uint1 CAnnotType_Index::sm_FeatSubtypeIndex[kFeatSubtype_max + 1];
Uint1 CAnnotType_Index::sm_IndexSubtype[kAnnotIndex_size];
std::atomic<bool> CAnnotType_Index::sm_TablesInitialized(false);

namespace {

DEFINE_STATIC_FAST_MUTEX(s_IndexTablesMutex);

enum {
    kAnnot_ftable = 1,
    kAnnot_align = 2,
    kAnnot_graph = 3,
    kAnnot_seq_table = 6
};

} // namespace

void CAnnotType_Index::x_InitIndexTables(void)
{
    CFastMutexGuard guard(s_IndexTablesMutex);
    // A thread that waited for the mutex while another one filled the tables finds the flag set
    // and leaves.
    if (sm_TablesInitialized.load(std::memory_order_acquire)) {
        return;
    }
    sm_AnnotTypeIndexRange[0][0] = 0;
    sm_AnnotTypeIndexRange[kAnnot_ftable][0] = kAnnotIndex_FirstFeat;
    sm_AnnotTypeIndexRange[kAnnot_align][0] = kAnnotIndex_Align;
    sm_AnnotTypeIndexRange[kAnnot_align][1] = kAnnotIndex_Align + 1;
    sm_AnnotTypeIndexRange[kAnnot_graph][0] = kAnnotIndex_Graph;
    sm_AnnotTypeIndexRange[kAnnot_graph][1] = kAnnotIndex_Graph + 1;
    sm_AnnotTypeIndexRange[kAnnot_seq_table][0] = kAnnotIndex_Seq_table;
    sm_AnnotTypeIndexRange[kAnnot_seq_table][1] = kAnnotIndex_Seq_table + 1;

    std::vector<std::vector<unsigned int>> by_type(kFeatType_max + 1);
    for (unsigned int s = 0; s <= kFeatSubtype_max; ++s) {
        unsigned int t = CSeqFeatData::GetTypeFromSubtype(CSeqFeatData::ESubtype(s));
        // A subtype that belongs to no type gets no slot. Its entry in sm_FeatSubtypeIndex stays
        // at the zero of static storage, which GetIndexRange() reads as not found.
        if (s != 0 && t == 0) {
            continue;
        }
        by_type[t].push_back(s);
    }
    size_t n = kAnnotIndex_FirstFeat;
    for (size_t i = 0; i < kAnnotIndex_FirstFeat; ++i) {
        sm_IndexSubtype[i] = 0;
    }
    for (unsigned int t = 0; t <= kFeatType_max; ++t) {
        // Say the first feature slot is 5, type 0 has subtype 0 and type 1 has subtypes 7 and 9:
        // type 0 gets [5,6), type 1 gets [6,8), and slot 7 maps back to subtype 9.
        sm_FeatTypeIndexRange[t][0] = Uint1(n);
        for (unsigned int s : by_type[t]) {
            sm_FeatSubtypeIndex[s] = Uint1(n);
            sm_IndexSubtype[n] = Uint1(s);
            ++n;
        }
        sm_FeatTypeIndexRange[t][1] = Uint1(n);
    }
    // Type 0 selects any feature, so its end moves to the end of all feature slots. This has to
    // follow the loop, which writes the narrow range.
    sm_FeatTypeIndexRange[0][1] = Uint1(n);
    sm_AnnotTypeIndexRange[kAnnot_ftable][1] = Uint1(n);
    sm_AnnotTypeIndexRange[0][1] = Uint1(n);
    for (size_t i = n; i < kAnnotIndex_size; ++i) {
        sm_IndexSubtype[i] = 0;
    }
    // the tables are complete before any reader can see the flag
    sm_TablesInitialized.store(true, std::memory_order_release);
}

CAnnotType_Index::TIndexRange
CAnnotType_Index::GetIndexRange(const SAnnotTypeSelector& sel)
{
    if (sel.GetFeatSubtype() != SAnnotTypeSelector::kAnySubtype) {
        size_t index = GetSubtypeIndex(sel.GetFeatSubtype());
        return index ? TIndexRange(index, index + 1) : TIndexRange(0, 0);
    }
    if (sel.GetFeatType() != 0) {
        return GetFeatTypeRange(sel.GetFeatType());
    }
    return GetAnnotTypeRange(sel.GetAnnotType());
}

CAnnotType_Index::TIndexRange
CAnnotType_Index::GetIndexRange(const SAnnotTypeSelector& sel, const SIdAnnotObjs& objs)
{
    TIndexRange range = GetIndexRange(sel);
    // Only the end is clipped: (10,11) against 5 maps becomes (10,5), so callers must take a start
    // at or past the end as empty.
    range.second = std::min(range.second, objs.x_GetRangeMapCount());
    return range;
}

CAnnotType_Index::TIndexRange
CAnnotType_Index::GetTypeIndex(const CAnnotObject_Info& info)
{
    const SAnnotTypeSelector& sel = info.GetTypeSelector();
    if (sel.GetFeatSubtype() != SAnnotTypeSelector::kAnySubtype) {
        // a subtype without a slot falls back to its annotation type
        size_t index = GetSubtypeIndex(sel.GetFeatSubtype());
        if (index) {
            return TIndexRange(index, index + 1);
        }
        // The object then spans the whole range of its annotation type, while GetIndexRange()
        // gives an empty range for the same subtype.
        return GetAnnotTypeRange(sel.GetAnnotType());
    }
    if (sel.GetFeatType() != 0) {
        return GetFeatTypeRange(sel.GetFeatType());
    }
    return GetAnnotTypeRange(sel.GetAnnotType());
}

SAnnotTypeSelector CAnnotType_Index::GetTypeSelector(size_t index)
{
    SAnnotTypeSelector sel;
    switch (index) {
    case kAnnotIndex_Align:
        sel.SetAnnotType(kAnnot_align);
        return sel;
    case kAnnotIndex_Graph:
        sel.SetAnnotType(kAnnot_graph);
        return sel;
    case kAnnotIndex_Seq_table:
        sel.SetAnnotType(kAnnot_seq_table);
        return sel;
    default:
        break;
    }
    // Feature slots map back through the table; a slot that holds no subtype was filled with 0.
    unsigned int subtype = GetSubtypeForIndex(index);
    sel.SetAnnotType(kAnnot_ftable);
    sel.SetFeatSubtype(Uint2(subtype));
    return sel;
}

} // namespace objects
} // namespace vorn
