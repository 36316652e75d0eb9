/*
 * Gathers the annotation objects found on a sequence range, on a set of ranges or inside a limit
 * object, and leaves them sorted in m_AnnotRefs. Each x_Initialize holds the configuration read
 * lock and runs x_Initialize0 first, which turns the selector into type bitsets and limits. The
 * search then narrows from x_SearchLoc, which picks the entries, through x_SearchTSE to
 * x_SearchObjects and x_SearchRange, which walk the index of one annotation name. Segments are
 * searched level by level after the master, and objects needing mapping are finished before the
 * sort. The loops test x_NoMoreObjects so that a limit can end the work early.
 */
#include <objmgr/graph_ci.hpp>
#include <objmgr/impl/annot_collector.hpp>
#include <objmgr/impl/seq_table_info.hpp>
#include <objmgr/impl/annot_type_index.hpp>
#include <objmgr/impl/bioseq_base_info.hpp>
#include <objmgr/impl/bioseq_set_info.hpp>
#include <objmgr/impl/scope_impl.hpp>
#include <objmgr/impl/scope_info.hpp>
#include <objmgr/impl/seq_annot_info.hpp>
#include <objmgr/impl/seq_entry_info.hpp>
#include <objmgr/impl/snp_annot_info.hpp>
#include <objmgr/impl/tse_chunk_info.hpp>
#include <objmgr/impl/tse_info.hpp>
#include <objmgr/impl/tse_split_info.hpp>
#include <objmgr/bioseq_handle.hpp>
#include <objmgr/mapped_feat.hpp>
#include <objmgr/objmgr_exception.hpp>
#include <objmgr/scope.hpp>
#include <objmgr/seq_map.hpp>
#include <objmgr/seq_map_ci.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objects/seqloc/Seq_loc.hpp>
#include <corelib/vorndiag.hpp>

#include <algorithm>
#include <limits>

namespace vorn {
namespace objects {

namespace {

// Passed to ERR_POST_XX as the error code, with a subcode that tells this collector's messages
// apart.
const int kErrCodeCollector = 1208;
// All bits set, the largest unsigned value; x_LiftLimits stores it so that the count of segments
// left no longer restricts the search.
const unsigned int kNoSegmentLimit = ~0u;

/// The type-index slot of the variation subtype, once per process.
size_t s_VariationSlot(void)
{
    static const size_t slot = CAnnotType_Index::GetSubtypeIndex(71);
    return slot;
}

/// The entry of `objs` at `p` that intersects `r`, class by class.
template<class TFunc>
bool s_ForEachIntersecting(const CRangeMultimap& rmap, const CRange<TSeqPos>& r,
                           TFunc func)
{
    // The ranges are kept in levels, and a level's key has to be at least the length of its
    // longest range, otherwise the starting point computed below would skip ranges that still
    // reach into r.
    for (const auto& level : rmap) {
        TSeqPos cls = level.first;
        // A range of length up to cls that reaches r cannot start before r's start minus cls. With
        // cls 100 and r starting at 250 the walk begins at 150. The test avoids wrapping below
        // zero, as TSeqPos is unsigned.
        TSeqPos low = r.GetFrom() > cls ? r.GetFrom() - cls : 0;
        auto it = level.second.lower_bound(CRange<TSeqPos>(low, 0));
        // Ranges in a level are ordered by start, so the first one that starts at or after r's
        // open end finishes the level.
        for (; it != level.second.end() && it->first.GetFrom() < r.GetToOpen(); ++it) {
            // The start alone does not prove an overlap: with cls 100 and r from 250, a range of
            // 160 to 200 is visited but ends too early.
            if (it->first.GetToOpen() > r.GetFrom()) {
                // A false from func ends the walk over all levels, not just the current one, and
                // is handed on to the caller.
                if (!func(it->first, it->second)) {
                    return false;
                }
            }
        }
    }
    return true;
}

/// The names of the annotation sets an entry holds on the id.
std::set<CAnnotName> s_IdNames(const CTSE_Info& tse, const CSeq_id_Handle& id)
{
    const CTSE_Info::TIdAnnotInfo& infos = tse.x_GetIdAnnotInfo();
    CTSE_Info::TIdAnnotInfo::const_iterator it = infos.find(id);
    // Returns a copy, which lets x_SearchTSE2 go on looping over the names while x_SearchRange
    // releases the lock and updates the index. An id the entry does not know gives an empty set.
    return it == infos.end() ? std::set<CAnnotName>() : it->second.m_Names;
}

} // namespace


// The selector pointer stays null until x_Initialize0 stores it, so an x_Initialize call must come
// before the methods that read the selector.
CAnnot_Collector::CAnnot_Collector(CScope& scope)
    : m_Selector(0),
      m_Scope(&scope),
      m_CostOfLoadingInBytes(0),
      m_CostOfLoadingInSeconds(0),
      m_SegmentsLeft(0),
      m_SegmentsAction(0),
      m_FoundInOtherTSE(false)
{
}

CAnnot_Collector::~CAnnot_Collector(void)
{
}

// Creates the shared object on first use and returns the same one afterwards.
CCreatedFeat_Ref& CAnnot_Collector::x_GetCreatedOriginal(void)
{
    if (!m_CreatedOriginal) {
        m_CreatedOriginal.Reset(new CCreatedFeat_Ref);
    }
    return *m_CreatedOriginal;
}

// Sets up a temporary mapped feature or graph from the stored reference and takes the finished
// object out of it. The returned CConstRef keeps that object alive after the temporary is gone;
// other kinds of annotation give a null reference.
CConstRef<CObject> CAnnot_Collector::x_GetMappedObject(const CAnnotObject_Ref& obj)
{
    if (obj.IsFeat()) {
        CMappedFeat feat;
        feat.Set(*this, obj);
        return CConstRef<CObject>(feat.GetSeq_feat());
    }
    if (obj.IsGraph()) {
        CMappedGraph graph;
        graph.Set(*this, obj);
        return CConstRef<CObject>(&graph.GetMappedGraph());
    }
    return CConstRef<CObject>();
}

// Builds the set of names from the collected references on the first call and keeps it, so
// references added afterwards are not reflected. When the selector collects names, the set already
// exists and holds what the search put there.
const CAnnot_Collector::TAnnotNames& CAnnot_Collector::x_GetAnnotNames(void) const
{
    if (!m_AnnotNames) {
        m_AnnotNames.reset(new TAnnotNames);
        for (const CAnnotObject_Ref& ref : m_AnnotRefs) {
            m_AnnotNames->insert(ref.GetSeq_annot_Info().GetName());
        }
    }
    return *m_AnnotNames;
}

// Compares what has been collected so far with the selector's maximum, where the largest size_t
// means that there is no limit.
bool CAnnot_Collector::x_MaxSizeReached(void) const
{
    size_t max_size = x_GetSelector().GetMaxSize();
    if (max_size == std::numeric_limits<size_t>::max()) {
        return false;
    }
    // Objects waiting in m_MappingSet are counted too, since they are results that have not
    // reached m_AnnotRefs yet. With a maximum of 100, 60 references and 40 waiting objects are
    // enough to stop.
    size_t size = m_AnnotRefs.size() + (m_MappingSet ? m_MappingSet->size() : 0);
    return size >= max_size;
}

// Called once a trigger type has been found, so that neither the segment count nor the search time
// restricts the search from then on.
void CAnnot_Collector::x_LiftLimits(void)
{
    m_SegmentsLeft = kNoSegmentLimit;
    m_SearchTimer.Stop();
}

// An exact depth needs a real level number: a negative depth or the largest int, which stands for
// unlimited, makes the search run as a non-exact one even if the flag is set.
bool CAnnot_Collector::x_IsExact(void) const
{
    int depth = x_GetSelector().GetResolveDepth();
    return x_GetSelector().GetExactDepth() && depth >= 0 &&
           depth < std::numeric_limits<int>::max();
}


/////////////////////////////////////////////////////////////////////////////
// set-up

void CAnnot_Collector::x_Initialize0(const SAnnotSelector& selector)
{
    // Only the address is kept, so the caller's selector has to outlive the collector's use of it
    // and must not change during the search.
    m_Selector = &selector;
    m_TriggerTypes.reset();
    Uint1 adaptive = selector.GetAdaptiveDepthFlags();
    // Triggers matter only when the search may stop at a level of its own choosing, so with a
    // definite exact depth the trigger set stays empty.
    if ((!selector.GetExactDepth() ||
         selector.GetResolveDepth() == std::numeric_limits<int>::max()) &&
        (adaptive & SAnnotSelector::fAdaptiveDepth_Triggers)) {
        const SAnnotSelector::TAdaptiveTriggers& triggers = selector.GetAdaptiveTriggers();
        if (triggers.empty()) {
            // mRNA, coding region, gene
            const unsigned int subtypes[] = { 10, 3, 1 };
            for (unsigned int subtype : subtypes) {
                size_t slot = CAnnotType_Index::GetSubtypeIndex(subtype);
                // Slot 0 means that the subtype has no index slot; setting it would make an
                // unrelated slot act as a trigger.
                if (slot) {
                    m_TriggerTypes.set(slot);
                }
            }
        }
        else {
            for (const SAnnotTypeSelector& trigger : triggers) {
                // A trigger can name a whole annotation type, in which case it covers a range of
                // slots. The end of the range is exclusive.
                CAnnotType_Index::TIndexRange range = CAnnotType_Index::GetIndexRange(trigger);
                for (size_t i = range.first; i < range.second; ++i) {
                    m_TriggerTypes.set(i);
                }
            }
        }
    }
    // Starts with every type unseen. An adaptive search clears the bits of types it meets, and the
    // x_Initialize methods then mask m_CollectTypes with what is left before going one level
    // deeper.
    m_UnseenTypes.set();
    // An explicit set of types in the selector takes precedence; otherwise the slots are derived
    // from the selector's own type and subtype.
    if (selector.GetAnnotTypesBitset().any()) {
        m_CollectTypes = selector.GetAnnotTypesBitset();
    }
    else {
        m_CollectTypes.reset();
        CAnnotType_Index::TIndexRange range = CAnnotType_Index::GetIndexRange(selector);
        for (size_t i = range.first; i < range.second; ++i) {
            m_CollectTypes.set(i);
        }
    }
    if (selector.GetCollectNames()) {
        // The set must exist before the search starts, because x_SearchObjects and x_SearchRange
        // dereference it without a test in this mode.
        m_AnnotNames.reset(new TAnnotNames);
    }
    selector.CheckLimitObjectType();
    if (selector.GetLimitObjectType() != SAnnotSelector::eLimitKind_None) {
        // Called for its side effect: it puts the limiting entry into m_LockedTSEs, which
        // x_SearchLoc loops over and x_SearchAll requires to be non-empty.
        x_GetTSE_Info();
    }
    m_SegmentsLeft = selector.GetMaxSearchSegments();
    m_SegmentsAction = selector.GetMaxSearchSegmentsAction();
    // A maximum time above 86400 leaves the timer off, and a timer that is already running is not
    // restarted.
    if (selector.GetMaxSearchTime() <= 86400 && !m_SearchTimer.m_Running) {
        m_SearchTimer.Start();
    }
}

// Stores the handle under the address of its entry information, once per entry. Holding the handle
// in the map keeps the entry locked while the collector works with it.
void CAnnot_Collector::x_AddTSE(const CTSE_Handle& tse)
{
    const CTSE_Info* info = &tse.x_GetTSE_Info();
    if (!m_LockedTSEs.count(info)) {
        m_LockedTSEs.insert(TTSE_LockMap::value_type(info, tse));
    }
}

// Returns the entry behind the selector's limit object and locks it on the way. Calling it without
// one of the three limit kinds is an error and throws.
const CTSE_Info& CAnnot_Collector::x_GetTSE_Info(void)
{
    switch (x_GetSelector().GetLimitObjectType()) {
    case SAnnotSelector::eLimitKind_Entry:
    case SAnnotSelector::eLimitKind_SeqEntry:
    case SAnnotSelector::eLimitKind_SeqAnnot:
        break;
    default:
        VORN_THROW(CAnnotException, eLimitError,
                   "CAnnot_Collector::x_GetTSE_Info: invalid mode");
    }
    x_AddTSE(x_GetSelector().GetLimitTSE());
    return x_GetSelector().GetLimitTSE().x_GetTSE_Info();
}

// Compares the limit object by address with the entry, the annotation or the sequence entry that
// the object belongs to, depending on the kind of limit.
bool CAnnot_Collector::x_MatchLimitObject(const CAnnotObject_Info& object) const
{
    const SAnnotSelector& sel = x_GetSelector();
    const CObject* limit = sel.GetLimitObject().GetPointerOrNull();
    switch (sel.GetLimitObjectType()) {
    case SAnnotSelector::eLimitKind_None:
        return true;
    case SAnnotSelector::eLimitKind_Entry:
        return limit == &object.GetTSE_Info();
    case SAnnotSelector::eLimitKind_SeqAnnot:
        return limit == &object.GetSeq_annot_Info();
    // Climbs from the object's own entry towards the root, so a limit on a set also accepts
    // objects attached to any entry nested in it. Reaching an entry without a parent means no
    // match.
    case SAnnotSelector::eLimitKind_SeqEntry: {
        const CSeq_entry_Info* entry = &object.GetSeq_entry_Info();
        for (;;) {
            if (limit == entry) {
                return true;
            }
            if (!entry->HasParent_Info()) {
                return false;
            }
            entry = &entry->GetParentBioseq_set_Info().GetParentSeq_entry_Info();
        }
    }
    default:
        VORN_THROW(CAnnotException, eLimitError,
                   "CAnnot_Collector::x_MatchLimitObject: invalid mode");
    }
}

// Loads the sequence if the caller asks for it or the selector resolves all segments; otherwise
// only sequences already in the scope are found, and the handle may be null.
CBioseq_Handle CAnnot_Collector::x_GetBioseqHandle(const CSeq_id_Handle& id, bool load)
{
    bool all = load ||
        x_GetSelector().GetResolveMethod() == SAnnotSelector::eSegmentSearch_All;
    return GetScope().GetBioseqHandle(id, all ? CScope::eGetBioseq_LoadIfNeeded
                                              : CScope::eGetBioseq_LoadedOnly);
}

// Says whether a segment's sequence may be followed: not at all, without restriction, or, for the
// remaining methods, only when it is found in the same entry as bh.
bool CAnnot_Collector::CanResolveId(const CSeq_id_Handle& id, const CBioseq_Handle& bh)
{
    switch (x_GetSelector().GetResolveMethod()) {
    case SAnnotSelector::eSegmentSearch_None:
        return false;
    case SAnnotSelector::eSegmentSearch_All:
        return true;
    default:
        return bool(GetScope().GetBioseqHandleFromTSE(id, bh));
    }
}

// An adaptive check needs the trigger or the subtype flag. If the policy flag is set too, the
// sequence must be known and have fetch policy 0, so a null handle gives false.
bool CAnnot_Collector::x_CheckAdaptive(const CBioseq_Handle& bh) const
{
    Uint1 flags = x_GetSelector().GetAdaptiveDepthFlags();
    if (!(flags & (SAnnotSelector::fAdaptiveDepth_Triggers |
                   SAnnotSelector::fAdaptiveDepth_Subtypes))) {
        return false;
    }
    if (!(flags & SAnnotSelector::fAdaptiveDepth_Policy)) {
        return true;
    }
    return bh && bh.GetFeatureFetchPolicy() == 0;
}

// Settles what it can from the flags alone, so the sequence is looked up only when the policy flag
// makes its fetch policy relevant.
bool CAnnot_Collector::x_CheckAdaptive(const CSeq_id_Handle& id)
{
    Uint1 flags = x_GetSelector().GetAdaptiveDepthFlags();
    if (!(flags & (SAnnotSelector::fAdaptiveDepth_Triggers |
                   SAnnotSelector::fAdaptiveDepth_Subtypes))) {
        return false;
    }
    if (!(flags & SAnnotSelector::fAdaptiveDepth_Policy)) {
        return true;
    }
    return x_CheckAdaptive(x_GetBioseqHandle(id, false));
}

// Stamps the reference with the current m_FoundInOtherTSE, so that member must be right before a
// search starts adding objects.
void CAnnot_Collector::x_AddObject(CAnnotObject_Ref& ref)
{
    ref.GetMappingInfo().SetFromOtherTSE(m_FoundInOtherTSE);
    m_AnnotRefs.push_back(ref);
}


/////////////////////////////////////////////////////////////////////////////
// entry points

void CAnnot_Collector::x_Initialize(const SAnnotSelector& selector,
                                    const CBioseq_Handle& bh, const TRange& range,
                                    ENa_strand strand)
{
    // Tested before the lock and the set-up, as everything below reads from the handle.
    if (!bh) {
        VORN_THROW(CAnnotException, eBadLocation, "Bioseq handle is null");
    }
    CReadLockGuard guard(GetScope().GetImpl().GetConfigLock());
    x_Initialize0(selector);

    CSeq_id_Handle master_id = bh.GetAccessSeq_id_Handle();
    CHandleRange master_hr;
    master_hr.AddRange(range, strand, false, false);

    int depth = selector.GetResolveDepth();
    bool exact = x_IsExact();
    bool deeper = true, adaptive = false, by_policy = false;
    bool search_master = true, search_segments = true;
    Uint1 flags = selector.GetAdaptiveDepthFlags();
    // Three plans follow. Without an exact depth the master and each level are searched; exact
    // depth 0 searches the master alone; an exact depth such as 2 skips the master and level 1 and
    // searches just level 2.
    if (!exact) {
        adaptive = (flags & (SAnnotSelector::fAdaptiveDepth_Triggers |
                             SAnnotSelector::fAdaptiveDepth_Subtypes)) != 0;
        by_policy = (flags & SAnnotSelector::fAdaptiveDepth_Policy) != 0;
    }
    else if (depth == 0) {
        deeper = false;
    }
    else {
        deeper = false;
        search_master = false;
        // An exact depth above zero lies entirely in the segments, so if segments must not be
        // resolved there is nothing to search at all.
        if (selector.GetResolveMethod() == SAnnotSelector::eSegmentSearch_None) {
            search_segments = false;
        }
    }
    int max_level = 0;
    if (search_master) {
        x_SearchMaster(bh, master_id, master_hr);
        // Segments are skipped when a limit has been reached, when the depth allows no level below
        // the master, or when the selector resolves no segments.
        if (x_NoMoreObjects() || depth <= 0 ||
            selector.GetResolveMethod() == SAnnotSelector::eSegmentSearch_None) {
            search_segments = false;
        }
        else if (by_policy && bh.GetFeatureFetchPolicy() == 1) {
            search_segments = false;
        }
        else if (adaptive) {
            // Types already met on the master are not looked for in the segments. If genes and
            // coding regions are wanted and genes were met, only coding regions go on; with no
            // type left the segments are skipped.
            m_CollectTypes &= m_UnseenTypes;
            if (m_CollectTypes.none()) {
                search_segments = false;
            }
        }
    }
    CRef<CSeq_loc> master_loc_empty;
    if (search_segments) {
        bool has_refs = false;
        const CSeqMap& smap = bh.GetSeqMap();
        // Looks for at least one segment that refers to another sequence. Without one there is no
        // level to search, and max_level stays 0.
        for (size_t i = 0; i < smap.x_GetSegmentsCount() && !has_refs; ++i) {
            has_refs = smap.x_GetSegment(i).m_Type == CSeqMap::eSegRef;
        }
        if (has_refs) {
            master_loc_empty.Reset(new CSeq_loc);
            // An empty location that carries the master's id, passed on for conversions from
            // segments back to the master.
            master_loc_empty->SetEmpty().Assign(*master_id.GetSeqId());
            for (int level = 1; ; ++level) {
                // Remembers how deep the first pass went, so that the collecting pass further down
                // visits the same levels.
                max_level = level;
                // With an exact depth the loop merely counts through the upper levels and searches
                // when it reaches the requested one. A level that yields nothing to search ends
                // the loop.
                if (level == depth || deeper) {
                    if (!x_SearchSegments(bh, master_id, master_hr, *master_loc_empty,
                                          level) ||
                        x_NoMoreObjects()) {
                        break;
                    }
                }
                // The same narrowing as after the master, now applied between levels: types met so
                // far are dropped before the next level is searched.
                if (adaptive && level < depth) {
                    m_CollectTypes &= m_UnseenTypes;
                    if (m_CollectTypes.none()) {
                        break;
                    }
                }
                if (level + 1 > depth) {
                    break;
                }
            }
        }
    }
    x_AddPostMappings();
    // A mapping set that still exists holds objects whose parts lie on several segments. The
    // segments are walked a second time to gather all conversions, and the objects are then mapped
    // with the complete set.
    if (m_MappingSet) {
        CRef<CSeq_loc_Conversion_Set> cvt_set(new CSeq_loc_Conversion_Set(m_Scope));
        CRef<CSeq_loc> loc_empty(new CSeq_loc);
        loc_empty->SetEmpty().Assign(*master_id.GetSeqId());
        for (int level = 1; level <= max_level; ++level) {
            // Repeats the level choice of the first pass, so that the conversions come from the
            // levels in which objects were searched.
            if (deeper || level == depth) {
                x_CollectSegments(bh, master_id, master_hr, *loc_empty, level, *cvt_set);
            }
        }
        x_AddPostMappingsCvt(*cvt_set);
    }
    // Sorting comes last because the mapping steps above can still add or change references.
    x_Sort();
}

// Follows the same plan for a map of ids and ranges. The master search goes through x_SearchLoc,
// there is no fetch-policy test since no single sequence is given, and x_SearchSegments is relied
// on to tell when a level has nothing to search.
void CAnnot_Collector::x_Initialize(const SAnnotSelector& selector,
                                    const CHandleRangeMap& master_loc)
{
    CReadLockGuard guard(GetScope().GetImpl().GetConfigLock());
    x_Initialize0(selector);

    int depth = selector.GetResolveDepth();
    bool exact = x_IsExact();
    bool deeper = true, adaptive = false;
    bool search_master = true, search_segments = true;
    if (!exact) {
        adaptive = (selector.GetAdaptiveDepthFlags() &
                    (SAnnotSelector::fAdaptiveDepth_Triggers |
                     SAnnotSelector::fAdaptiveDepth_Subtypes)) != 0;
    }
    else if (depth == 0) {
        deeper = false;
    }
    else {
        deeper = false;
        search_master = false;
        if (selector.GetResolveMethod() == SAnnotSelector::eSegmentSearch_None) {
            search_segments = false;
        }
    }
    int max_level = 0;
    if (search_master) {
        // The last argument marks the top level, which makes x_SearchLoc load the sequences the
        // caller named; the nested calls leave it out.
        x_SearchLoc(master_loc, 0, 0, true);
        if (x_NoMoreObjects() || depth <= 0 ||
            selector.GetResolveMethod() == SAnnotSelector::eSegmentSearch_None) {
            search_segments = false;
        }
        else if (adaptive) {
            m_CollectTypes &= m_UnseenTypes;
            if (m_CollectTypes.none()) {
                search_segments = false;
            }
        }
    }
    if (search_segments) {
        for (int level = 1; ; ++level) {
            max_level = level;
            if (level == depth || deeper) {
                // Both an exhausted level and a reached limit end the loop, with max_level already
                // set for the collecting pass.
                if (!x_SearchSegments(master_loc, level) || x_NoMoreObjects()) {
                    break;
                }
            }
            if (adaptive && level < depth) {
                m_CollectTypes &= m_UnseenTypes;
                if (m_CollectTypes.none()) {
                    break;
                }
            }
            if (level + 1 > depth) {
                break;
            }
        }
    }
    x_AddPostMappings();
    if (m_MappingSet) {
        CRef<CSeq_loc_Conversion_Set> cvt_set(new CSeq_loc_Conversion_Set(m_Scope));
        for (int level = 1; level <= max_level; ++level) {
            if (deeper || level == depth) {
                x_CollectSegments(master_loc, level, *cvt_set);
            }
        }
        x_AddPostMappingsCvt(*cvt_set);
    }
    x_Sort();
}

// Collects everything inside the selector's limit object, with no location and therefore no
// mapping. Without a limit object no entry is locked, and the result is empty.
void CAnnot_Collector::x_Initialize(const SAnnotSelector& selector)
{
    CReadLockGuard guard(GetScope().GetImpl().GetConfigLock());
    x_Initialize0(selector);
    x_SearchAll();
    x_Sort();
}


/////////////////////////////////////////////////////////////////////////////
// the entries of one location

bool CAnnot_Collector::x_SearchTSEIds(const CTSE_Handle& tse, const CBioseq_Handle& bh,
                                      const CSeq_id_Handle& id, const CHandleRange& hr,
                                      CSeq_loc_Conversion* cvt, bool check_adaptive)
{
    const CTSE_Info& tse_info = tse.x_GetTSE_Info();
    // The index has to be up to date before the flags below are read, since they describe the ids
    // found in it.
    tse_info.UpdateAnnotIndex();
    bool found = false;
    // This flag calls for a lookup under all the synonyms of the sequence, not just under the ids
    // it carries itself.
    if (tse_info.x_GetAnnotIdFlags() & CTSE_Info::fIndexedId_Matching) {
        CConstRef<CSynonymsSet> syns = bh ? GetScope().GetSynonyms(bh)
                                          : GetScope().GetSynonyms(id);
        // With no synonyms known the given id is still tried, so an id that can't be resolved can
        // have annotations found.
        if (!syns || syns->empty()) {
            return x_SearchTSE(tse, id, hr, cvt, check_adaptive);
        }
        for (const CSeq_id_Handle& syn : *syns) {
            found |= x_SearchTSE(tse, syn, hr, cvt, check_adaptive);
            if (x_NoMoreObjects()) {
                break;
            }
        }
        return found;
    }
    // If the entry's index has nothing but gi ids, the other ids cannot match and are skipped in
    // the loop.
    bool only_gi = !(tse_info.x_GetAnnotIdFlags() & CTSE_Info::fIndexedId_NotGi);
    std::vector<CSeq_id_Handle> ids;
    // A known sequence supplies its own ids; otherwise the scope is asked for the ids that belong
    // to the given one.
    if (bh) {
        ids = bh.GetId();
    }
    else {
        ids = GetScope().GetIds(id);
    }
    for (const CSeq_id_Handle& one : ids) {
        if (only_gi && !one.IsGi()) {
            continue;
        }
        found |= x_SearchTSE(tse, one, hr, cvt, check_adaptive);
        if (x_NoMoreObjects()) {
            break;
        }
    }
    return found;
}

// Chooses, for each id in the location, the entries to search: the locked ones under a limit
// object, the sequence's own entry when external annotations are excluded, or all entries the
// scope reports for the id.
bool CAnnot_Collector::x_SearchLoc(const CHandleRangeMap& loc, CSeq_loc_Conversion* cvt,
                                   const CTSE_Handle* using_tse, bool top_level)
{
    const SAnnotSelector& sel = x_GetSelector();
    bool found = false;
    for (const auto& id_hr : loc) {
        const CSeq_id_Handle& id = id_hr.first;
        const CHandleRange& hr = id_hr.second;
        if (hr.Empty()) {
            continue;
        }
        if (sel.GetLimitObjectType() != SAnnotSelector::eLimitKind_None) {
            // Here the id is searched as it stands, without looking for other ids of the sequence,
            // and what is found is marked as coming from another entry.
            if (sel.GetUnresolvedFlag() == SAnnotSelector::eUnresolved_Search &&
                sel.GetResolveMethod() == SAnnotSelector::eSegmentSearch_SameEntry &&
                sel.GetLimitObjectType() == SAnnotSelector::eLimitKind_Entry &&
                sel.GetLimitObject()) {
                m_FoundInOtherTSE = true;
                bool adaptive = x_CheckAdaptive(id);
                for (const auto& tse : m_LockedTSEs) {
                    tse.first->UpdateAnnotIndex();
                    found |= x_SearchTSE(tse.second, id, hr, cvt, adaptive);
                }
            }
            else {
                bool adaptive = x_CheckAdaptive(id);
                for (const auto& tse : m_LockedTSEs) {
                    // The null handle makes x_SearchTSEIds work from the id alone, as the limit
                    // path does not look up the sequence.
                    found |= x_SearchTSEIds(tse.second, CBioseq_Handle(), id, hr, cvt,
                                            adaptive);
                    if (x_NoMoreObjects()) {
                        break;
                    }
                }
            }
        }
        else {
            CBioseq_Handle bh = x_GetBioseqHandle(id, top_level);
            CTSE_Handle anchor;
            if (bh) {
                anchor = bh.GetTSE_Handle();
                // Ties the sequence's entry to the entry the search came from, through which this
                // location was reached.
                if (using_tse && *using_tse) {
                    using_tse->AddUsedTSE(anchor);
                }
            }
            else {
                // An id without a sequence either throws, is skipped, or is searched anyway. In
                // the last case the entry the search came from serves as the anchor.
                switch (sel.GetUnresolvedFlag()) {
                case SAnnotSelector::eUnresolved_Fail:
                    VORN_THROW(CAnnotException, eFindFailed, "Cannot find id synonyms");
                case SAnnotSelector::eUnresolved_Ignore:
                    continue;
                default:
                    if (using_tse) {
                        anchor = *using_tse;
                    }
                    break;
                }
            }
            bool adaptive = x_CheckAdaptive(bh);
            if (sel.GetExcludeExternal()) {
                // External annotations are those outside the sequence's own entry, so with no
                // sequence there is no entry left to search.
                if (!bh) {
                    continue;
                }
                m_FoundInOtherTSE = false;
                found |= x_SearchTSEIds(anchor, bh, id, hr, cvt, adaptive);
            }
            else {
                CScope_Impl::TTSE_LockMatchSet tses;
                // With named annotation accessions in use the selector is passed along, so that
                // the scope can take them into account when it picks the entries.
                if (sel.GetNamedAnnotAccessions()) {
                    GetScope().GetImpl().GetTSESetWithAnnots(id, tses, sel);
                }
                else {
                    GetScope().GetImpl().GetTSESetWithAnnots(id, tses);
                }
                for (const auto& tse_id : tses) {
                    if (anchor) {
                        // Links each entry searched to the anchor, which keeps track of the
                        // entries used on its behalf.
                        anchor.AddUsedTSE(tse_id.first);
                    }
                    // Set anew for each entry, because x_AddObject copies it into every reference.
                    // Anything outside the sequence's own entry counts as foreign, as does
                    // everything when the sequence is unknown.
                    m_FoundInOtherTSE = !bh || !(tse_id.first == bh.GetTSE_Handle());
                    found |= x_SearchTSE(tse_id.first, tse_id.second, hr, cvt, adaptive);
                    if (x_NoMoreObjects()) {
                        break;
                    }
                }
            }
        }
        if (x_NoMoreObjects()) {
            break;
        }
    }
    return found;
}


/////////////////////////////////////////////////////////////////////////////
// the search inside one entry

bool CAnnot_Collector::x_SearchTSE(const CTSE_Handle& tse, const CSeq_id_Handle& id,
                                   const CHandleRange& hr, CSeq_loc_Conversion* cvt,
                                   bool check_adaptive)
{
    const CHandleRangeMap* src_loc = x_GetSelector().GetSourceLoc();
    // Without a source location the range goes on unchanged. With one, an id missing from it finds
    // nothing, and a present one is searched only where the two overlap.
    if (!src_loc) {
        return x_SearchTSE2(tse, id, hr, cvt, check_adaptive);
    }
    CHandleRangeMap::const_iterator src = src_loc->find(id);
    if (src == src_loc->end()) {
        return false;
    }
    TRange src_range = src->second.GetOverlappingRange(3);
    if (!hr.IntersectingWith(src_range, eNa_strand_unknown)) {
        return false;
    }
    // Cuts the searched ranges down to the source range; the separate test for an empty result
    // saves a search with no ranges.
    CHandleRange restricted(hr, src_range);
    if (restricted.Empty()) {
        return false;
    }
    return x_SearchTSE2(tse, id, restricted, cvt, check_adaptive);
}

bool CAnnot_Collector::x_SearchTSE2(const CTSE_Handle& tse, const CSeq_id_Handle& id,
                                    const CHandleRange& hr, CSeq_loc_Conversion* cvt,
                                    bool check_adaptive)
{
    const SAnnotSelector& sel = x_GetSelector();
    const CTSE_Info& tse_info = tse.x_GetTSE_Info();
    // Brings the index up to date for this id before the annotation lock is taken, so that the
    // lookups below see current data.
    tse_info.UpdateAnnotIndex(id);
    CAnnotLockGuard guard(tse_info.GetAnnotLock());
    if (cvt) {
        // The id searched may be a synonym of the one the conversion was built for, so the
        // conversion is told which id the objects are found under.
        cvt->SetSrcId(id);
    }
    bool found = false;
    // Repeats the condition under which x_Initialize0 fills the trigger set: with a definite exact
    // depth there is nothing to adapt.
    if (check_adaptive &&
        (!sel.GetExactDepth() || sel.GetResolveDepth() == std::numeric_limits<int>::max())) {
        Uint1 flags = sel.GetAdaptiveDepthFlags();
        // A trigger counts only in the entry that contains the sequence itself, and only among the
        // unnamed annotations.
        if ((flags & SAnnotSelector::fAdaptiveDepth_Triggers) && m_TriggerTypes.any() &&
            tse_info.ContainsMatchingBioseq(id)) {
            if (const SIdAnnotObjs* objs = tse_info.x_GetUnnamedIdObjects(id)) {
                for (size_t p = 0; p < objs->x_GetRangeMapCount() &&
                                   p < m_TriggerTypes.size(); ++p) {
                    if (!objs->x_RangeMapIsEmpty(p) && m_TriggerTypes.test(p)) {
                        // Clearing every bit leaves no type to collect when x_Initialize applies
                        // the mask, so no deeper level is searched. The current level still
                        // completes, now without the segment and time limits.
                        m_UnseenTypes.reset();
                        x_LiftLimits();
                        found = true;
                        break;
                    }
                }
            }
        }
        // Marks the types present on this id under any of its names, one slot at a time. This is
        // pointless after a trigger has cleared the set, hence the test for remaining bits.
        if ((flags & SAnnotSelector::fAdaptiveDepth_Subtypes) && m_UnseenTypes.any()) {
            for (const CAnnotName& name : s_IdNames(tse_info, id)) {
                const SIdAnnotObjs* objs = tse_info.x_GetIdObjects(name, id);
                if (!objs) {
                    continue;
                }
                for (size_t p = 0; p < objs->x_GetRangeMapCount() &&
                                   p < m_UnseenTypes.size(); ++p) {
                    if (!objs->x_RangeMapIsEmpty(p)) {
                        m_UnseenTypes.reset(p);
                    }
                }
            }
        }
    }
    // Looks one name up and searches it. The exclusion test comes first and so also applies to
    // names the selector lists explicitly.
    auto search_name = [&](const CAnnotName& name) {
        if (sel.ExcludedAnnotName(name)) {
            return;
        }
        const SIdAnnotObjs* objs = tse_info.x_GetIdObjects(name, id);
        if (objs) {
            x_SearchObjects(tse, objs, guard, name, id, hr, cvt);
        }
    };
    // With no explicit list, the names come from the entry itself; otherwise only the listed names
    // are tried, and those the entry lacks give a null lookup and are passed over.
    if (sel.GetIncludeAnnotsNames().empty()) {
        std::set<CAnnotName> names = s_IdNames(tse_info, id);
        for (const CAnnotName& name : names) {
            search_name(name);
            if (x_NoMoreObjects()) {
                break;
            }
        }
    }
    else {
        for (const CAnnotName& name : sel.GetIncludeAnnotsNames()) {
            search_name(name);
            if (x_NoMoreObjects()) {
                break;
            }
        }
    }
    // The result reports that a trigger type was met. Objects added to m_AnnotRefs do not affect
    // it.
    return found;
}

void CAnnot_Collector::x_SearchObjects(const CTSE_Handle& tse, const SIdAnnotObjs* objs,
                                       CAnnotLockGuard& guard, const CAnnotName& name,
                                       const CSeq_id_Handle& id, const CHandleRange& hr,
                                       CSeq_loc_Conversion* cvt)
{
    const SAnnotSelector& sel = x_GetSelector();
    // When only names are collected, a name already known needs no second search, and if no
    // annotation type is asked for its mere presence is enough.
    if (sel.GetCollectNames()) {
        if (m_AnnotNames->count(name)) {
            return;
        }
        if (sel.GetAnnotType() == 0) {
            m_AnnotNames->insert(name);
            return;
        }
    }
    if (m_CollectTypes.any()) {
        x_SearchRange(tse, objs, guard, name, id, hr, cvt);
        if (x_NoMoreObjects()) {
            return;
        }
    }
    size_t var_slot = s_VariationSlot();
    // The variations live in a separate table. They are skipped when only loading costs are
    // wanted, when their type is not requested, or when the type has already been recorded.
    if (sel.GetCollectCostOfLoading() || !var_slot || !m_CollectTypes.test(var_slot) ||
        (sel.GetCollectTypes() && m_CollectedTypes.test(var_slot))) {
        return;
    }
    // The pointer is fetched again because x_SearchRange may have released the lock and updated
    // the index, after which the old one can no longer be relied on.
    objs = tse.x_GetTSE_Info().x_GetIdObjects(name, id);
    if (!objs) {
        return;
    }
    TRange range = hr.GetOverlappingRange(3);
    // The walk is ordered by end position, so it must run past the range to catch variations that
    // start inside and end beyond. For a range of 1000 to 2000 exclusive the limit is 2255. This
    // relies on no variation having an end more than 255 beyond its start. Near the top of the
    // type the limit is clamped, so the addition cannot wrap.
    TSeqPos limit = range.GetToOpen() > 0xFFFFFFFFu - 255 ? 0xFFFFFFFFu
                                                          : range.GetToOpen() + 255;
    CSeq_annot_Handle annot;
    for (const CConstRef<CSeq_annot_SNP_Info>& snp_ref : objs->m_SNPSet) {
        const CSeq_annot_SNP_Info& snps = *snp_ref;
        // Finds the first variation that ends at or after the range's start. The binary search
        // requires the table to be sorted by end position.
        auto it = std::lower_bound(snps.begin(), snps.end(), range.GetFrom(),
                                   [](const SSNP_Info& s, TSeqPos pos) {
                                       return s.GetTo() < pos;
                                   });
        for (; it != snps.end() && it->GetTo() < limit; ++it) {
            // One that starts beyond the range, say 2010 to 2020 in the example above, is passed
            // over without ending the loop, since a later one may start earlier.
            if (!(it->GetFrom() < range.GetToOpen())) {
                continue;
            }
            // One hit proves that the type is present, so the rest of this table need not be read;
            // the same holds for names below.
            if (sel.GetCollectTypes()) {
                m_CollectedTypes.set(var_slot);
                break;
            }
            if (sel.GetCollectNames()) {
                m_AnnotNames->insert(name);
                break;
            }
            const CSeq_annot_Info& annot_info = snps.GetParentSeq_annot_Info();
            // The handle is made again only when the annotation changes, not for each variation.
            if (!annot || &annot.x_GetInfo() != &annot_info) {
                annot = CSeq_annot_Handle(annot_info, tse);
            }
            CAnnotObject_Ref ref(snps, annot, *it, cvt);
            x_AddObject(ref);
            if (x_NoMoreObjects()) {
                return;
            }
            // When whole annotations are collected, one reference is enough to stand for its
            // annotation.
            if (sel.GetCollectSeq_annots()) {
                break;
            }
        }
    }
}

// Decides whether an index entry whose range already intersects the search really matches, by
// limit object, by location or product, and by strand or exact intervals.
bool CAnnot_Collector::x_MatchEntry(const SAnnotObject_Index& index,
                                    const TRange& key_range, const CHandleRange& hr) const
{
    const SAnnotSelector& sel = x_GetSelector();
    const CAnnotObject_Info& info = *index.m_ObjectInfo;
    if (!x_MatchLimitObject(info)) {
        return false;
    }
    // Location index 1 is accepted only when the selector asks for products, and other indexes
    // only when it does not. Alignments are exempt from this test.
    if (!info.IsAlign() && (index.m_LocationIndex == 1) != sel.GetFeatProduct()) {
        return false;
    }
    if (sel.GetOverlapType() == SAnnotSelector::eOverlapByIntervals) {
        // Detailed ranges allow a comparison interval by interval, so an object with a gap around
        // the searched range does not match even though its overall range covers it.
        if (index.m_DetailRanges) {
            const CHandleRange& obj_hr = index.m_DetailRanges->GetData();
            return sel.GetIgnoreStrand() ? hr.IntersectingWith_NoStrand(obj_hr)
                                         : hr.IntersectingWith(obj_hr);
        }
        ENa_strand strand = eNa_strand_unknown;
        if (!sel.GetIgnoreStrand()) {
            // Without detailed ranges the overall range is compared, with a strand taken from the
            // index flags. If both strand bits or neither are set, the strand stays unknown.
            Uint1 bits = index.m_IndexFlags & SAnnotObject_Index::fIndex_StrandBoth;
            if (bits == SAnnotObject_Index::fIndex_StrandPlus) {
                strand = eNa_strand_plus;
            }
            else if (bits == SAnnotObject_Index::fIndex_StrandMinus) {
                strand = eNa_strand_minus;
            }
        }
        return hr.IntersectingWith(key_range, strand);
    }
    // The positions were already compared by the caller, so only the strand remains to be tested:
    // one strand bit in common is enough.
    return sel.GetIgnoreStrand() ||
           (index.m_IndexFlags & hr.GetStrandsFlag()) != 0;
}

// Walks the type slots of one name and collects the matching objects. If it meets stubs of chunks
// that must be loaded, it gathers them, drops the incomplete slot's results, loads, and resumes
// from that slot until a pass finds nothing left to load.
void CAnnot_Collector::x_SearchRange(const CTSE_Handle& tse, const SIdAnnotObjs* objs,
                                     CAnnotLockGuard& guard, const CAnnotName& name,
                                     const CSeq_id_Handle& id, const CHandleRange& hr,
                                     CSeq_loc_Conversion* cvt)
{
    const SAnnotSelector& sel = x_GetSelector();
    const CTSE_Info& tse_info = tse.x_GetTSE_Info();
    CSeq_annot_Handle annot;
    std::vector<const CTSE_Chunk_Info*> chunks;
    // The slot the next pass starts from. Earlier slots are complete and their results stay in
    // place.
    size_t start = 0;
    bool need_load = false;
    bool stop = false;
    ELocationType loctype = sel.GetFeatProduct() ? eLocType_Product : eLocType_Location;
    for (;;) {
        for (size_t p = start; p < objs->x_GetRangeMapCount() && !stop; ++p) {
            if (p >= m_CollectTypes.size()) {
                break;
            }
            if (sel.GetCollectTypes() && m_CollectedTypes.test(p)) {
                continue;
            }
            if (!m_CollectTypes.test(p) || objs->x_RangeMapIsEmpty(p)) {
                continue;
            }
            // Marks where this slot's results begin, so that they can be dropped before a reload
            // or cleared of duplicates without touching those of other slots.
            size_t from_size = m_AnnotRefs.size();
            bool need_unique = false;
            const CRangeMultimap& rmap = *objs->x_GetRangeMap(p);
            for (const auto& r_strand : hr) {
                const TRange& r = r_strand.first;
                bool next_range = false;
                s_ForEachIntersecting(rmap, r, [&](const TRange& key,
                                                   const SAnnotObject_Index& index) {
                    const CAnnotObject_Info& info = *index.m_ObjectInfo;
                    // In the modes that collect types or names a single real match settles the
                    // question. Stubs are not counted as a match and go on to the chunk handling
                    // below.
                    if (sel.GetCollectTypes()) {
                        if (!info.IsChunkStub() && x_MatchEntry(index, key, hr)) {
                            m_CollectedTypes.set(p);
                            next_range = true;
                            return false;
                        }
                    }
                    else if (sel.GetCollectNames()) {
                        if (!info.IsChunkStub() && x_MatchEntry(index, key, hr)) {
                            m_AnnotNames->insert(name);
                            stop = true;
                            return false;
                        }
                    }
                    if (info.IsChunkStub()) {
                        const CTSE_Chunk_Info& chunk = info.GetChunk_Info();
                        if (chunk.IsLoaded()) {
                            // The chunk has been loaded, but the index has not taken it in yet. A
                            // new pass is requested without listing any chunk, so that only the
                            // index update takes place.
                            if (tse_info.x_DirtyAnnotIndex() && !need_load) {
                                m_AnnotRefs.resize(from_size);
                                start = p;
                                need_load = true;
                            }
                            return true;
                        }
                        // In this mode the chunk's cost is added up and nothing is loaded, except
                        // for a chunk whose id is the largest int, which goes on to be loaded.
                        if (sel.GetCollectCostOfLoading() &&
                            chunk.GetChunkId() != std::numeric_limits<int>::max()) {
                            std::pair<Uint4, double> cost = chunk.GetLoadCost();
                            m_CostOfLoadingInBytes += cost.first;
                            m_CostOfLoadingInSeconds += cost.second;
                            return true;
                        }
                        // Only the first missing chunk drops results and sets the resume point. If
                        // slot 4 was complete and slot 7 meets a stub, slot 7 is emptied and
                        // searched again, while slot 4 is kept.
                        if (!need_load) {
                            m_AnnotRefs.resize(from_size);
                            start = p;
                        }
                        chunks.push_back(&chunk);
                        need_load = true;
                        return true;
                    }
                    // Once a load is pending the scan continues just to find further stubs;
                    // objects would be collected a second time in the next pass.
                    if (need_load || sel.GetCollectCostOfLoading()) {
                        return true;
                    }
                    // An annotation given by its location leads to another sequence and is
                    // followed there instead of being collected.
                    if (info.IsLocs()) {
                        x_SearchAnnotLocs(tse, info, key, r, id, cvt);
                        if (x_NoMoreObjects()) {
                            stop = true;
                            return false;
                        }
                        return true;
                    }
                    // One index entry stands for a whole table, so after it matches the individual
                    // rows still have to be searched.
                    if (info.GetAnnotIndex() == CAnnotObject_Info::kWholeTableIndex) {
                        if (x_MatchEntry(index, key, hr)) {
                            x_SearchTableRows(tse, info, r, cvt);
                            if (x_NoMoreObjects()) {
                                stop = true;
                                return false;
                            }
                        }
                        return true;
                    }
                    if (!x_MatchEntry(index, key, hr)) {
                        return true;
                    }
                    // A circular object can be indexed in more than one piece, so the same object
                    // may be met twice even with a single search range.
                    if (index.m_DetailRanges &&
                        index.m_DetailRanges->GetData().IsCircular()) {
                        need_unique = true;
                    }
                    const CSeq_annot_Info& annot_info = info.GetSeq_annot_Info();
                    if (!annot || &annot.x_GetInfo() != &annot_info) {
                        annot = CSeq_annot_Handle(annot_info, tse);
                    }
                    CAnnotObject_Ref ref(info, annot);
                    // The conversion maps the object to the master. Alignments are left out here
                    // and handled through the mapping set below.
                    if (cvt && !info.IsAlign()) {
                        cvt->Convert(ref, loctype, id, key, index);
                    }
                    else {
                        // The index key covers one piece of a circular object, so the total is
                        // taken from its leftmost to its rightmost position; the 1 added turns the
                        // inclusive right end into an open one.
                        TRange total = key;
                        if (index.m_DetailRanges &&
                            index.m_DetailRanges->GetData().IsCircular()) {
                            const CHandleRange& obj_hr = index.m_DetailRanges->GetData();
                            total = TRange(obj_hr.GetLeft(), obj_hr.GetRight() + 1);
                        }
                        ref.GetMappingInfo().SetTotalRange(total);
                        ref.GetMappingInfo().SetProduct(sel.GetFeatProduct());
                    }
                    // An object that is mapped only in part, an alignment, or one located on
                    // several ids needs more than one conversion, so it goes to the mapping set
                    // and not directly to the results.
                    if ((cvt && cvt->IsPartial()) || info.IsAlign() ||
                        (!cvt && (index.m_IndexFlags & SAnnotObject_Index::fIndex_MultiId))) {
                        x_AddObjectMapping(ref, cvt, index.m_LocationIndex);
                    }
                    else {
                        x_AddObject(ref);
                    }
                    if (x_NoMoreObjects()) {
                        stop = true;
                        return false;
                    }
                    return true;
                });
                if (stop) {
                    break;
                }
                if (next_range) {
                    continue;
                }
            }
            // The duplicates are not removed here in either case: a slot to be reloaded is
            // searched again, and a stop ends the search.
            if (stop || need_load) {
                continue;
            }
            // An object from 100 to 500 is met twice by the ranges 120 to 150 and 300 to 320.
            // Sorting first brings equal references together, as std::unique removes only adjacent
            // ones.
            if (need_unique || hr.GetRanges().size() > 1) {
                std::stable_sort(m_AnnotRefs.begin() + from_size, m_AnnotRefs.end());
                m_AnnotRefs.erase(std::unique(m_AnnotRefs.begin() + from_size,
                                              m_AnnotRefs.end(),
                                              [](const CAnnotObject_Ref& a,
                                                 const CAnnotObject_Ref& b) {
                                                  return a.IsSameAs(b);
                                              }),
                                  m_AnnotRefs.end());
            }
        }
        if (!need_load || stop) {
            return;
        }
        // load the chunks without the entry's annotation mutex
        std::map<const CTSE_Split_Info*, std::vector<int>> groups;
        for (const CTSE_Chunk_Info* chunk : chunks) {
            // Chunks are loaded per split entry, so their ids are gathered under the split
            // information they belong to.
            groups[&chunk->GetSplitInfo()].push_back(chunk->GetChunkId());
        }
        guard.Unlock();
        bool limited = sel.GetMaxSize() != std::numeric_limits<size_t>::max();
        for (const auto& group : groups) {
            // With a size limit a single chunk is loaded before searching again, because its
            // objects may already fill the quota and make the other chunks unnecessary.
            if (limited) {
                tse_info.x_LoadChunk(group.second.front());
                break;
            }
            tse_info.x_LoadChunks(group.second);
        }
        // The freshly loaded annotations become visible to the next pass only through this update,
        // done before the lock is taken again.
        tse_info.UpdateAnnotIndex(id);
        guard.Lock();
        // The index may have changed while the lock was released, so the old pointer must not be
        // used; if the name no longer has objects on this id the search is over.
        objs = tse_info.x_GetIdObjects(name, id);
        chunks.clear();
        need_load = false;
        if (!objs) {
            return;
        }
    }
}

// Adds one reference for each table row that lies in the range and passes the selector's bit
// filter; the conversion, if there is one, goes into the reference.
void CAnnot_Collector::x_SearchTableRows(const CTSE_Handle& tse, const CAnnotObject_Info& info,
                                         const TRange& range, CSeq_loc_Conversion* cvt)
{
    const SAnnotSelector& sel = x_GetSelector();
    const CSeq_annot_Info& annot_info = info.GetSeq_annot_Info();
    CSeq_annot_Handle annot(annot_info, tse);
    for (CSeq_annot_SortedIter it = annot_info.StartSortedIterator(range); it; ++it) {
        if (!annot_info.MatchBitFilter(sel, it)) {
            continue;
        }
        CAnnotObject_Ref ref(annot, it, cvt);
        x_AddObject(ref);
        if (x_NoMoreObjects()) {
            return;
        }
    }
}

// Follows an annotation location to the sequence it points at, searches the corresponding stretch
// there, and maps what it finds back through a new conversion.
void CAnnot_Collector::x_SearchAnnotLocs(const CTSE_Handle& tse, const CAnnotObject_Info& info,
                                         const TRange& key_range, const TRange& r,
                                         const CSeq_id_Handle& id, CSeq_loc_Conversion* cvt)
{
    const SAnnotSelector& sel = x_GetSelector();
    CConstRef<CSeq_loc> loc(&info.GetLocs());
    if (!m_SeenAnnotLocs) {
        m_SeenAnnotLocs.reset(new TAnnotLocsSet);
    }
    // Each location is followed once. As x_SearchLoc can lead back here, this also keeps locations
    // that refer to each other from recursing without end.
    if (!m_SeenAnnotLocs->insert(loc).second) {
        return;
    }
    // The arithmetic below needs one plain interval, so other kinds of location are reported and
    // skipped.
    if (!loc->IsInt()) {
        ERR_POST_XX(kErrCodeCollector, 1,
                    Error << "CAnnot_Collector: Seq-annot.locs is not Seq-interval");
        return;
    }
    const CSeq_interval& ival = loc->GetInt();
    CSeq_id_Handle target = CSeq_id_Handle::GetHandle(ival.GetId());
    // When resolving is restricted to the same entry, a target sequence outside it is not
    // followed.
    if (sel.GetResolveMethod() == SAnnotSelector::eSegmentSearch_SameEntry &&
        !tse.GetBioseqHandle(target)) {
        return;
    }
    TSeqPos from = ival.GetFrom(), to = ival.GetTo();
    bool reverse = ival.IsSetStrand() &&
        (ival.GetStrand() == eNa_strand_minus || ival.GetStrand() == eNa_strand_both_rev);
    // Clips the searched range to the stretch that the location covers. With key_range 100 to 200
    // exclusive and r 120 to 150 exclusive, src_from is 120, obj_to is 199 and src_to is 149.
    TSeqPos src_from = std::max(r.GetFrom(), key_range.GetFrom());
    TSeqPos obj_to = key_range.GetToOpen() - 1;
    TSeqPos src_to = std::min(obj_to, r.GetToOpen() - 1);
    // Carries the clipped range over to the target. With the target at 1000 to 1099 and the
    // numbers above, the forward case gives 1020 to 1050 exclusive. The reverse case swaps the two
    // offsets and gives 1050 to 1080 exclusive.
    TRange target_range = reverse
        ? TRange(from + (obj_to - src_to), to + 1 - (src_from - key_range.GetFrom()))
        : TRange(from + (src_from - key_range.GetFrom()), to + 1 - (obj_to - src_to));
    CHandleRangeMap map;
    map.AddRange(target, target_range, eNa_strand_unknown);
    // If the caller wants no mapping, the objects keep their coordinates on the target sequence
    // and no conversion is built.
    if (sel.GetNoMapping()) {
        x_SearchLoc(map, 0, &tse);
        return;
    }
    CRef<CSeq_loc> loc_empty(new CSeq_loc);
    loc_empty->SetEmpty().Assign(*id.GetSeqId());
    CRef<CSeq_loc_Conversion> locs_cvt(
        new CSeq_loc_Conversion(*loc_empty, id, key_range, target, from, reverse,
                                m_Scope.GetScopeOrNull()));
    // If this search is itself inside a mapped segment, both steps are joined into one conversion
    // that leads up to the master.
    if (cvt) {
        locs_cvt->CombineWith(*cvt);
    }
    x_SearchLoc(map, locs_cvt.GetPointer(), &tse);
}

// Picks the overload that suits the kind of limit object; an unsuitable kind throws.
void CAnnot_Collector::x_SearchAll(void)
{
    if (m_LockedTSEs.empty()) {
        return;
    }
    const SAnnotSelector& sel = x_GetSelector();
    switch (sel.GetLimitObjectType()) {
    case SAnnotSelector::eLimitKind_Entry:
        // The limit object is an entry's CTSE_Info, so it is cast to that type first and then to
        // its CSeq_entry_Info base, which selects the overload that walks an entry.
        x_SearchAll(static_cast<const CSeq_entry_Info&>(
            static_cast<const CTSE_Info&>(*sel.GetLimitObject())));
        break;
    case SAnnotSelector::eLimitKind_SeqEntry:
        x_SearchAll(static_cast<const CSeq_entry_Info&>(*sel.GetLimitObject()));
        break;
    case SAnnotSelector::eLimitKind_SeqAnnot:
        x_SearchAll(static_cast<const CSeq_annot_Info&>(*sel.GetLimitObject()));
        break;
    default:
        VORN_THROW(CAnnotException, eLimitError,
                   "CAnnot_Collector::x_SearchAll: invalid mode");
    }
}

// Collects the entry's own annotations and then descends into the members of a set, depth first,
// stopping at all levels once a limit is reached.
void CAnnot_Collector::x_SearchAll(const CSeq_entry_Info& entry)
{
    entry.GetTSE_Info().UpdateAnnotIndex(entry);
    for (const CRef<CSeq_annot_Info>& annot : entry.x_GetBaseInfo().GetAnnot()) {
        x_SearchAll(*annot);
        if (x_NoMoreObjects()) {
            return;
        }
    }
    if (entry.IsSet()) {
        for (const CRef<CSeq_entry_Info>& child : entry.GetSet().GetSeq_set()) {
            x_SearchAll(*child);
            if (x_NoMoreObjects()) {
                return;
            }
        }
    }
}

void CAnnot_Collector::x_SearchAll(const CSeq_annot_Info& annot_info)
{
    const SAnnotSelector& sel = x_GetSelector();
    // An explicit list of names decides alone; the exclusion test is used only when that list is
    // empty.
    if (!sel.GetIncludeAnnotsNames().empty()) {
        if (!sel.IncludedAnnotName(annot_info.GetName())) {
            return;
        }
    }
    else if (sel.ExcludedAnnotName(annot_info.GetName())) {
        return;
    }
    annot_info.GetTSE_Info().UpdateAnnotIndex(annot_info);
    CSeq_annot_Handle annot(annot_info, sel.GetLimitTSE());
    for (const CAnnotObject_Info& info : annot_info.x_GetObjectStore().GetObjectInfos()) {
        // Objects that have been removed still occupy their place in the store and must be passed
        // over.
        if (info.IsRemoved() || !sel.MatchType(info)) {
            continue;
        }
        CAnnotObject_Ref ref(info, annot);
        x_AddObject(ref);
        // When whole annotations are collected, the first matching object represents this one, and
        // the variations below need not be read.
        if (sel.GetCollectSeq_annots() || x_NoMoreObjects()) {
            return;
        }
    }
    size_t var_slot = s_VariationSlot();
    // Variations kept in the compact table are not among the object infos above, so they need a
    // loop of their own when their type is requested.
    if (var_slot && m_CollectTypes.test(var_slot) && annot_info.x_HasSNP_annot_Info()) {
        const CSeq_annot_SNP_Info& snps = annot_info.x_GetSNP_annot_Info();
        for (const SSNP_Info& snp : snps) {
            CAnnotObject_Ref ref(snps, annot, snp, 0);
            x_AddObject(ref);
            if (sel.GetCollectSeq_annots() || x_NoMoreObjects()) {
                return;
            }
        }
    }
}

} // namespace objects
} // namespace vorn
