/*
 * Gathers the settings of one annotation search in a value object that callers fill through
 * chained setters and the search reads back through getters. The kinds wanted start from the
 * single type in the SAnnotTypeSelector base and can widen to a bitset of kinds, while names,
 * accessions, excluded entries and adaptive triggers sit in containers of their own. A selector
 * owns its accession map and source ranges and holds counted references to the comparator and the
 * limit object. The inline setters store their arguments unchecked and touch separate fields, so
 * their order does not matter.
 */
#ifndef OBJMGR___ANNOT_SELECTOR__HPP
#define OBJMGR___ANNOT_SELECTOR__HPP

/// @file annot_selector.hpp
/// What an annotation search looks for and how far it looks.

#include <objmgr/annot_name.hpp>
#include <objmgr/objmgr_exception.hpp>
#include <objmgr/tse_handle.hpp>
#include <objmgr/bioseq_handle.hpp>
#include <objects/seq/Seq_annot.hpp>
#include <objects/seqfeat/SeqFeatData.hpp>
#include <corelib/vornobj.hpp>

#include <bitset>
#include <cfloat>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vorn {
namespace objects {

class CAnnotObject_Info;
class CSeq_feat;
class CSeq_loc;
class CScope;
class CSeq_entry_Handle;
class CSeq_annot_Handle;
// Stays incomplete in this header although SAnnotSelector owns one through a unique_ptr. Deleting
// it needs the full type, so the selector's destructor and copying have to be defined where the
// class is complete.
class CHandleRangeMap;

/// A caller's extra tie-break for sorting features; implementations also
/// derive from CObject, which the selector counts.
class IFeatComparator
{
public:
    virtual ~IFeatComparator(void) {}
    // Has to be a strict ordering, because sorting relies on it: Less(f, f) is false, and Less(a,
    // b) and Less(b, a) are never both true. Two features for which both calls return false count
    // as tied.
    virtual bool Less(const CSeq_feat& f1, const CSeq_feat& f2, CScope* scope) = 0;
};

/// Reads the "@@level" or "@@*" suffix of a named-annotation accession.
bool ExtractZoomLevel(const std::string& full_name, std::string* acc_ptr, int* zoom_level_ptr);
// Returns a new string and leaves acc alone, whereas AddZoomLevel takes its string by non-const
// reference and changes it in place.
std::string CombineWithZoomLevel(const std::string& acc, int zoom_level);
void AddZoomLevel(std::string& acc, int zoom_level);

struct SAnnotSelector : public SAnnotTypeSelector
{
    enum EOverlapType {
        eOverlapByIntervals = 0,
        eOverlapByTotalRange = 1
    };
    enum ESegmentSearch {
        eSegmentSearch_None = 0,
        eSegmentSearch_SameEntry = 1,
        eSegmentSearch_All = 2
    };
    enum ESortOrder {
        eSort_None = 0,
        eSort_Ascending = 1,
        eSort_Descending = 2
    };
    // Tells which sort of object the limit is. The limit reference is typed only as CObject, so it
    // cannot show this by itself.
    enum ELimitKind {
        eLimitKind_None = 0,
        eLimitKind_Entry = 1,
        eLimitKind_SeqEntry = 2,
        eLimitKind_SeqAnnot = 3
    };
    enum EUnresolvedIds {
        eUnresolved_Ignore = 0,
        eUnresolved_Search = 1,
        eUnresolved_Fail = 2
    };
    enum ESegmentCapAction {
        eSegmentCap_Throw = 0,
        eSegmentCap_Post = 1,
        eSegmentCap_Quiet = 2
    };
    // The values are bits to be joined with |. kAdaptiveDepth_All is 2 + 4 + 8 + 16 = 30 and
    // kAdaptiveDepth_DefaultBits is 2 + 8 + 16 = 26, so the default set leaves out the subtypes
    // bit. The flag fAdaptiveDepth_Default, 1, is in neither sum and has to be tested separately.
    // All five bits together make 31, which fits the Uint1 that stores them.
    enum EAdaptiveDepth {
        kAdaptiveDepth_Off = 0,
        fAdaptiveDepth_Default = 1,
        fAdaptiveDepth_Triggers = 2,
        fAdaptiveDepth_Subtypes = 4,
        fAdaptiveDepth_Policy = 8,
        fAdaptiveDepth_SeqClass = 16,
        kAdaptiveDepth_All = fAdaptiveDepth_Triggers | fAdaptiveDepth_Subtypes |
                             fAdaptiveDepth_Policy | fAdaptiveDepth_SeqClass,
        kAdaptiveDepth_DefaultBits = fAdaptiveDepth_Triggers | fAdaptiveDepth_Policy |
                                     fAdaptiveDepth_SeqClass
    };
    // An enumerator, because the size of a bitset must be a compile-time constant. Slots run from
    // 0 to 108, so a kind numbered past that needs a larger value here: set() and test() of the
    // bitset throw std::out_of_range at 109, while its operator[] does not check.
    enum { kAnnotTypeSlots = 109 };

    typedef std::vector<CAnnotName> TAnnotsNames;
    // Maps an accession to its zoom level. Each key holds one level, so two levels cannot stand
    // side by side under the same key.
    typedef std::map<std::string, int> TNamedAnnotAccessions;
    typedef std::vector<SAnnotTypeSelector> TAdaptiveTriggers;
    typedef std::vector<CTSE_Handle> TTSE_Limits;
    typedef std::bitset<kAnnotTypeSlots> TAnnotTypesBitset;
    typedef size_t TMaxSize;

    /// Not set selects every feature.
    explicit SAnnotSelector(CSeqFeatData::E_Choice feat_type = CSeqFeatData::e_not_set,
                            bool feat_product = false);
    // Not explicit and callable with one argument, so a bare annotation choice converts to a
    // selector wherever one is expected. The constructors from a feature type or a subtype are
    // explicit and must be spelled out.
    SAnnotSelector(CSeq_annot::C_Data::E_Choice annot_type,
                   CSeqFeatData::E_Choice feat_type = CSeqFeatData::e_not_set,
                   bool feat_product = false);
    /// That subtype and its feature type.
    explicit SAnnotSelector(CSeqFeatData::ESubtype subtype);
    // Written by hand because the unique_ptr members make the implicit copy unavailable: each
    // selector needs an accession map and source ranges of its own. When a field is added to the
    // class, check that copying carries it over. Declaring the copy operations also suppresses the
    // implicit moves, so std::move on a selector still copies.
    SAnnotSelector(const SAnnotSelector& sel);
    SAnnotSelector& operator=(const SAnnotSelector& sel);
    ~SAnnotSelector(void);

    // plain settings
    bool GetFeatProduct(void) const { return m_FeatProduct; }
    // The argument defaults to true, as in the other bool setters, so a bare call turns the option
    // on and only an explicit false turns it off.
    SAnnotSelector& SetByProduct(bool value = true) { m_FeatProduct = value; return *this; }
    int GetResolveDepth(void) const { return m_ResolveDepth; }
    SAnnotSelector& SetResolveDepth(int depth) { m_ResolveDepth = depth; return *this; }
    EOverlapType GetOverlapType(void) const { return m_OverlapType; }
    SAnnotSelector& SetOverlapType(EOverlapType t) { m_OverlapType = t; return *this; }
    ESegmentSearch GetResolveMethod(void) const { return m_ResolveMethod; }
    SAnnotSelector& SetResolveMethod(ESegmentSearch m) { m_ResolveMethod = m; return *this; }
    ESortOrder GetSortOrder(void) const { return m_SortOrder; }
    SAnnotSelector& SetSortOrder(ESortOrder o) { m_SortOrder = o; return *this; }
    IFeatComparator* GetFeatComparator(void) const { return m_FeatComparator; }
    SAnnotSelector& SetFeatComparator(IFeatComparator* comparator);
    ELimitKind GetLimitObjectType(void) const { return m_LimitObjectType; }
    const CConstRef<CObject>& GetLimitObject(void) const { return m_LimitObject; }
    const CTSE_Handle& GetLimitTSE(void) const { return m_LimitTSE; }
    EUnresolvedIds GetUnresolvedFlag(void) const { return m_UnresolvedFlag; }
    SAnnotSelector& SetUnresolvedFlag(EUnresolvedIds f) { m_UnresolvedFlag = f; return *this; }
    TMaxSize GetMaxSize(void) const { return m_MaxSize; }
    SAnnotSelector& SetMaxSize(TMaxSize size) { m_MaxSize = size; return *this; }
    Uint4 GetMaxSearchSegments(void) const { return m_MaxSearchSegments; }
    SAnnotSelector& SetMaxSearchSegments(Uint4 n) { m_MaxSearchSegments = n; return *this; }
    float GetMaxSearchTime(void) const { return m_MaxSearchTime; }
    SAnnotSelector& SetMaxSearchTime(float seconds) { m_MaxSearchTime = seconds; return *this; }
    ESegmentCapAction GetMaxSearchSegmentsAction(void) const { return m_MaxSearchSegmentsAction; }
    SAnnotSelector& SetMaxSearchSegmentsAction(ESegmentCapAction a)
    { m_MaxSearchSegmentsAction = a; return *this; }
    bool GetNoMapping(void) const { return m_NoMapping; }
    SAnnotSelector& SetNoMapping(bool value = true) { m_NoMapping = value; return *this; }
    bool GetExactDepth(void) const { return m_ExactDepth; }
    SAnnotSelector& SetExactDepth(bool value = true) { m_ExactDepth = value; return *this; }
    bool GetExcludeExternal(void) const { return m_ExcludeExternal; }
    SAnnotSelector& SetExcludeExternal(bool value = true) { m_ExcludeExternal = value; return *this; }
    bool GetCollectSeq_annots(void) const { return m_CollectSeq_annots; }
    SAnnotSelector& SetCollectSeq_annots(bool value = true) { m_CollectSeq_annots = value; return *this; }
    bool GetCollectTypes(void) const { return m_CollectTypes; }
    SAnnotSelector& SetCollectTypes(bool value = true) { m_CollectTypes = value; return *this; }
    bool GetCollectNames(void) const { return m_CollectNames; }
    SAnnotSelector& SetCollectNames(bool value = true) { m_CollectNames = value; return *this; }
    bool GetCollectCostOfLoading(void) const { return m_CollectCostOfLoading; }
    SAnnotSelector& SetCollectCostOfLoading(bool value = true)
    { m_CollectCostOfLoading = value; return *this; }
    bool GetIgnoreStrand(void) const { return m_IgnoreStrand; }
    SAnnotSelector& SetIgnoreStrand(bool value = true) { m_IgnoreStrand = value; return *this; }
    const CBioseq_Handle& GetSortingSequence(void) const { return m_SortingSequence; }
    SAnnotSelector& SetSortingSequence(const CBioseq_Handle& h) { m_SortingSequence = h; return *this; }
    Uint8 GetFilterMask(void) const { return m_FilterMask; }
    Uint8 GetFilterBits(void) const { return m_FilterBits; }
    // Mask and value are replaced in one call, so a new mask is not left paired with bits chosen
    // for an earlier one.
    SAnnotSelector& SetFilterBits(Uint8 mask, Uint8 value)
    { m_FilterMask = mask; m_FilterBits = value; return *this; }

    // limits
    SAnnotSelector& SetLimitNone(void);
    // The selector has room for a single limit, with one field each for kind, object and entry, so
    // limits do not add up over several calls. Exclusions differ in this: they gather in a list.
    SAnnotSelector& SetLimitTSE(const CTSE_Handle& tse);
    SAnnotSelector& SetLimitTSE(const CSeq_entry_Handle& entry);
    SAnnotSelector& SetLimitSeqEntry(const CSeq_entry_Handle& entry);
    SAnnotSelector& SetLimitSeqAnnot(const CSeq_annot_Handle& annot);
    void CheckLimitObjectType(void) const;
    SAnnotSelector& SetSearchExternal(const CTSE_Handle& tse);
    SAnnotSelector& SetSearchExternal(const CSeq_entry_Handle& entry);
    SAnnotSelector& SetSearchExternal(const CBioseq_Handle& seq);

    SAnnotSelector& ExcludeTSE(const CTSE_Handle& tse);
    SAnnotSelector& ExcludeTSE(const CSeq_entry_Handle& entry);
    SAnnotSelector& ResetExcludedTSE(void) { m_ExcludedTSE.clear(); return *this; }
    // Asks about the exclusion list and leaves it unchanged. ExcludeTSE, one letter shorter, is
    // the call that changes the selector.
    bool ExcludedTSE(const CTSE_Handle& tse) const;
    bool ExcludedTSE(const CSeq_entry_Handle& entry) const;

    // kinds
    SAnnotSelector& IncludeAnnotType(Uint1 annot_type);
    SAnnotSelector& ExcludeAnnotType(Uint1 annot_type);
    SAnnotSelector& ForceAnnotType(Uint1 annot_type);
    SAnnotSelector& IncludeFeatType(Uint1 feat_type);
    SAnnotSelector& ExcludeFeatType(Uint1 feat_type);
    SAnnotSelector& IncludeFeatSubtype(Uint2 subtype);
    SAnnotSelector& ExcludeFeatSubtype(Uint2 subtype);
    bool IncludedAnnotType(Uint1 annot_type) const;
    bool IncludedFeatType(Uint1 feat_type) const;
    bool IncludedFeatSubtype(Uint2 subtype) const;
    /// Whether the selector's kinds take the object, by its own type.
    bool MatchType(const CAnnotObject_Info& annot_info) const;
    // The reference follows later changes to the selector, so copy the bitset to keep a snapshot.
    // With no bit set it does not mean that nothing is wanted, only that the bitset is not in use.
    const TAnnotTypesBitset& GetAnnotTypesBitset(void) const { return m_AnnotTypesBitset; }

    // adaptive depth
    SAnnotSelector& SetAdaptiveDepth(bool value = true);
    SAnnotSelector& SetAdaptiveDepthFlags(Uint1 flags);
    Uint1 GetAdaptiveDepthFlags(void) const { return m_AdaptiveDepthFlags; }
    SAnnotSelector& SetAdaptiveTrigger(const SAnnotTypeSelector& sel);
    const TAdaptiveTriggers& GetAdaptiveTriggers(void) const { return m_AdaptiveTriggers; }

    // names
    SAnnotSelector& AddNamedAnnots(const CAnnotName& name);
    SAnnotSelector& AddNamedAnnots(const char* name);
    SAnnotSelector& AddUnnamedAnnots(void);
    SAnnotSelector& ExcludeNamedAnnots(const CAnnotName& name);
    SAnnotSelector& ExcludeNamedAnnots(const char* name);
    SAnnotSelector& ExcludeUnnamedAnnots(void);
    SAnnotSelector& ResetNamedAnnots(const CAnnotName& name);
    SAnnotSelector& ResetNamedAnnots(const char* name);
    SAnnotSelector& ResetUnnamedAnnots(void);
    SAnnotSelector& ResetAnnotsNames(void);
    SAnnotSelector& SetAllNamedAnnots(void);
    SAnnotSelector& SetDataSource(const std::string& source);
    bool IncludedAnnotName(const CAnnotName& name) const;
    bool ExcludedAnnotName(const CAnnotName& name) const;
    const TAnnotsNames& GetIncludeAnnotsNames(void) const { return m_IncludeAnnotsNames; }
    const TAnnotsNames& GetExcludeAnnotsNames(void) const { return m_ExcludeAnnotsNames; }

    // named-annotation accessions
    SAnnotSelector& IncludeNamedAnnotAccession(const std::string& acc, int zoom_level = 0);
    bool IsIncludedNamedAnnotAccession(const std::string& acc) const;
    SAnnotSelector& ResetNamedAnnotAccessions(void);
    // Null when the selector holds no accession map, so test the pointer first. The map remains
    // the selector's property: the pointer must not be deleted, nor used once the selector is gone
    // or its map has been replaced.
    const TNamedAnnotAccessions* GetNamedAnnotAccessions(void) const
    { return m_NamedAnnotAccessions.get(); }

    // source location
    SAnnotSelector& SetSourceLoc(const CSeq_loc& loc);
    SAnnotSelector& ResetSourceLoc(void);
    // Null when no source location is held. The selector keeps ownership, as it does for the
    // accession map.
    const CHandleRangeMap* GetSourceLoc(void) const { return m_SourceLoc.get(); }

private:
    void x_ClearAnnotTypesSet(void);
    void x_InitializeAnnotTypesSet(bool default_value);
    // Emptiness itself marks the bitset as unused, so no separate flag has to be kept in step.
    // Clearing the last bit therefore looks the same as never having filled the set.
    bool x_TypesSetInUse(void) const { return m_AnnotTypesBitset.any(); }
    void x_SetSlots(size_t first, size_t end, bool value);
    bool x_AnySlot(size_t first, size_t end) const;
    // Takes kind, object and entry together, since the three describe one limit and a kind left
    // over from another object would misdescribe it.
    void x_SetLimit(ELimitKind type, const CObject* object, const CTSE_Handle& tse);

    bool                    m_FeatProduct;
    int                     m_ResolveDepth;
    EOverlapType            m_OverlapType;
    ESegmentSearch          m_ResolveMethod;
    ESortOrder              m_SortOrder;
    // The pointer used for calls. It and m_FeatComparatorRef must change together: if only the
    // pointer were replaced, nothing here would stop the new comparator from being freed while the
    // selector still points to it.
    IFeatComparator*        m_FeatComparator;
    CConstRef<CObject>      m_FeatComparatorRef;    // keeps the comparator alive
    // Mutable, so a const method such as CheckLimitObjectType may rewrite it. Do not assume that a
    // const selector keeps this field unchanged.
    mutable ELimitKind    m_LimitObjectType;
    EUnresolvedIds         m_UnresolvedFlag;
    CConstRef<CObject>      m_LimitObject;
    CTSE_Handle             m_LimitTSE;
    TMaxSize                m_MaxSize;
    Uint4                   m_MaxSearchSegments;
    float                   m_MaxSearchTime;
    // Kept apart from the excluded names, so a name can be in one list, in the other or in
    // neither. The vectors themselves stop neither duplicates nor a name entered in both.
    TAnnotsNames            m_IncludeAnnotsNames;
    TAnnotsNames            m_ExcludeAnnotsNames;
    std::unique_ptr<TNamedAnnotAccessions> m_NamedAnnotAccessions;
    ESegmentCapAction    m_MaxSearchSegmentsAction;
    bool                    m_NoMapping;
    Uint1                   m_AdaptiveDepthFlags;
    bool                    m_ExactDepth;
    bool                    m_ExcludeExternal;
    bool                    m_CollectSeq_annots;
    bool                    m_CollectTypes;
    bool                    m_CollectNames;
    bool                    m_CollectCostOfLoading;
    bool                    m_IgnoreStrand;
    TAdaptiveTriggers       m_AdaptiveTriggers;
    TTSE_Limits             m_ExcludedTSE;
    TAnnotTypesBitset       m_AnnotTypesBitset;
    std::unique_ptr<CHandleRangeMap> m_SourceLoc;
    CBioseq_Handle          m_SortingSequence;
    Uint8                   m_FilterMask;
    Uint8                   m_FilterBits;
};

} // namespace objects
} // namespace vorn

#endif
