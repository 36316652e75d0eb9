/*
 * Holds the settings of an annotation search and answers whether a given annotation, name or
 * accession falls within them. The wanted types are kept in two forms: the single type, feature
 * type and subtype of the base selector, and a bitset with one slot per index of CAnnotType_Index,
 * which decides the Included tests once it is in use. Include and Exclude calls fill that set from
 * the single form when one triple can no longer express the choice. Names are filtered by an
 * include list and an exclude list, and by an optional map from accession to zoom level. The free
 * zoom functions split and join the "accession@@level" text, and the map is both filled and
 * queried through the same splitting function.
 */
#include <objmgr/annot_selector.hpp>
#include <objmgr/impl/annot_object.hpp>

#include <objmgr/impl/annot_type_index.hpp>
#include <objmgr/impl/handle_range_map.hpp>
#include <objmgr/seq_entry_handle.hpp>
#include <objmgr/seq_annot_handle.hpp>
#include <objmgr/impl/tse_info.hpp>
#include <objmgr/impl/seq_entry_info.hpp>
#include <objmgr/impl/seq_annot_info.hpp>
#include <corelib/vornstr.hpp>

#include <algorithm>
#include <cerrno>

namespace vorn {
namespace objects {

namespace {

// The feature data's table covers one byte; wider values have no type.
Uint1 s_TypeOfSubtype(Uint2 subtype)
{
    // The zero for wide values cannot match by accident in IncludedFeatSubtype, which has already
    // returned when the selector's own feature type is zero.
    return subtype <= 0xff
        ? Uint1(CSeqFeatData::GetTypeFromSubtype(CSeqFeatData::ESubtype(subtype))) : 0;
}

} // namespace

// Sets all three fields together so that the feature type agrees with the subtype. A subtype above
// 0xff leaves the feature type at 0.
void SAnnotTypeSelector::SetFeatSubtype(Uint2 subtype)
{
    m_AnnotType = kAnnotType_ftable;
    m_FeatSubtype = subtype;
    m_FeatType = s_TypeOfSubtype(subtype);
}

namespace {

const char kZoomSeparator[] = "@@";
// Written in place of a number; it stands for level -1 in both directions, when splitting and when
// joining.
const char kAnyZoom[] = "*";

[[noreturn]] void s_ThrowZoom(const char* where, const std::string& acc, int level)
{
    throw CAnnotException(DIAG_COMPILE_INFO, 0, CAnnotException::eOtherError,
                          std::string(where) + ": Incompatible zoom levels: " + acc +
                          " vs " + NStr::IntToString(level));
}

// Keeps the list free of duplicates and in order of insertion.
void s_AddName(SAnnotSelector::TAnnotsNames& names, const CAnnotName& name)
{
    if (std::find(names.begin(), names.end(), name) == names.end()) {
        names.push_back(name);
    }
}

void s_RemoveName(SAnnotSelector::TAnnotsNames& names, const CAnnotName& name)
{
    names.erase(std::remove(names.begin(), names.end(), name), names.end());
}

bool s_HasName(const SAnnotSelector::TAnnotsNames& names, const CAnnotName& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

} // namespace

// Splits at the first separator and returns true only if a usable level follows it. "NA1@@100"
// gives "NA1" and 100, and "NA1@@*" gives "NA1" and -1. "NA1" and "NA1@@abc" both return false
// with the whole text as accession and level 0, so a result of 0 alone does not tell whether a
// level was written. Both outputs are filled on either path, and either pointer may be null.
bool ExtractZoomLevel(const std::string& full_name, std::string* acc_ptr, int* zoom_level_ptr)
{
    std::string::size_type pos = full_name.find(kZoomSeparator);
    if (pos != std::string::npos) {
        // The 2 is the length of kZoomSeparator and must change along with it.
        std::string rest = full_name.substr(pos + 2);
        int level = 0;
        bool ok = true;
        if (rest == kAnyZoom) {
            level = -1;
        }
        else {
            // The conversion does not throw, so errno is what separates a real 0, as in "NA1@@0",
            // from text that is not a number. It is cleared first because an earlier call may have
            // left a value in it.
            errno = 0;
            level = NStr::StringToInt(rest, NStr::fS2N_NoThrow);
            ok = errno == 0;
        }
        if (ok) {
            if (acc_ptr) *acc_ptr = full_name.substr(0, pos);
            if (zoom_level_ptr) *zoom_level_ptr = level;
            return true;
        }
    }
    if (acc_ptr) *acc_ptr = full_name;
    if (zoom_level_ptr) *zoom_level_ptr = 0;
    return false;
}

namespace {

// The accession with the level appended, or acc itself when it carries
// that level already.
std::string s_WithZoom(const char* where, const std::string& acc, int zoom_level)
{
    int level;
    // A level already present has to equal the requested one: "NA1@@5" with 5 comes back
    // unchanged, while with 7 it throws. The comparison is literal, so "NA1@@*" does not accept 5
    // either. Without a level, "NA1" and -1 give "NA1@@*", and a level of 0 is written out as
    // "NA1@@0".
    if (ExtractZoomLevel(acc, 0, &level)) {
        if (level != zoom_level) {
            s_ThrowZoom(where, acc, zoom_level);
        }
        return acc;
    }
    return acc + kZoomSeparator +
        (zoom_level == -1 ? std::string(kAnyZoom) : NStr::IntToString(zoom_level));
}

} // namespace

std::string CombineWithZoomLevel(const std::string& acc, int zoom_level)
{
    return s_WithZoom("AddZoomLevel", acc, zoom_level);
}

void AddZoomLevel(std::string& acc, int zoom_level)
{
    // The new text is complete before the assignment, so a throw for incompatible levels leaves
    // acc as it was.
    acc = s_WithZoom("AddZoomLevel", acc, zoom_level);
}

// A new selector is already limited to feature tables, even when no feature type is given. Depth,
// size, segment and time limits start at the largest value of their types, so in effect they do
// not restrict until a caller lowers them.
SAnnotSelector::SAnnotSelector(CSeqFeatData::E_Choice feat_type, bool feat_product)
    : SAnnotTypeSelector(kAnnotType_ftable),
      m_FeatProduct(feat_product),
      m_ResolveDepth(std::numeric_limits<int>::max()),
      m_OverlapType(eOverlapByIntervals),
      m_ResolveMethod(eSegmentSearch_SameEntry),
      m_SortOrder(eSort_Ascending),
      m_FeatComparator(0),
      m_LimitObjectType(eLimitKind_None),
      m_UnresolvedFlag(eUnresolved_Ignore),
      m_MaxSize(std::numeric_limits<TMaxSize>::max()),
      m_MaxSearchSegments(std::numeric_limits<Uint4>::max()),
      m_MaxSearchTime(FLT_MAX),
      m_MaxSearchSegmentsAction(eSegmentCap_Throw),
      m_NoMapping(false),
      m_AdaptiveDepthFlags(kAdaptiveDepth_Off),
      m_ExactDepth(false),
      m_ExcludeExternal(false),
      m_CollectSeq_annots(false),
      m_CollectTypes(false),
      m_CollectNames(false),
      m_CollectCostOfLoading(false),
      m_IgnoreStrand(false),
      m_FilterMask(0),
      m_FilterBits(0)
{
    if (feat_type != CSeqFeatData::e_not_set) {
        SetFeatType(Uint1(feat_type));
    }
}

SAnnotSelector::SAnnotSelector(CSeq_annot::C_Data::E_Choice annot_type,
                               CSeqFeatData::E_Choice feat_type, bool feat_product)
    : SAnnotSelector(CSeqFeatData::e_not_set, feat_product)
{
    SetAnnotType(Uint1(annot_type));
    if (feat_type != CSeqFeatData::e_not_set) {
        x_ClearAnnotTypesSet();
        SetFeatType(Uint1(feat_type));
    }
}

SAnnotSelector::SAnnotSelector(CSeqFeatData::ESubtype subtype)
    : SAnnotSelector()
{
    SetFeatSubtype(subtype);
}

SAnnotSelector::SAnnotSelector(const SAnnotSelector& sel)
    : SAnnotSelector()
{
    *this = sel;
}

// The copy constructor also goes through here, so a new member has to be added to this list or
// both kinds of copy will lose it.
SAnnotSelector& SAnnotSelector::operator=(const SAnnotSelector& sel)
{
    if (this == &sel) {
        return *this;
    }
    static_cast<SAnnotTypeSelector&>(*this) = sel;
    m_FeatProduct = sel.m_FeatProduct;
    m_ResolveDepth = sel.m_ResolveDepth;
    m_OverlapType = sel.m_OverlapType;
    m_ResolveMethod = sel.m_ResolveMethod;
    m_SortOrder = sel.m_SortOrder;
    m_FeatComparator = sel.m_FeatComparator;
    m_FeatComparatorRef = sel.m_FeatComparatorRef;
    m_LimitObjectType = sel.m_LimitObjectType;
    m_UnresolvedFlag = sel.m_UnresolvedFlag;
    m_LimitObject = sel.m_LimitObject;
    m_LimitTSE = sel.m_LimitTSE;
    m_MaxSize = sel.m_MaxSize;
    m_MaxSearchSegments = sel.m_MaxSearchSegments;
    m_MaxSearchTime = sel.m_MaxSearchTime;
    m_IncludeAnnotsNames = sel.m_IncludeAnnotsNames;
    m_ExcludeAnnotsNames = sel.m_ExcludeAnnotsNames;
    // The map is duplicated, not shared, because IncludeNamedAnnotAccession changes it in place
    // and must not affect the other selector. The source location below is duplicated as well.
    m_NamedAnnotAccessions.reset(sel.m_NamedAnnotAccessions
        ? new TNamedAnnotAccessions(*sel.m_NamedAnnotAccessions) : 0);
    m_MaxSearchSegmentsAction = sel.m_MaxSearchSegmentsAction;
    m_NoMapping = sel.m_NoMapping;
    m_AdaptiveDepthFlags = sel.m_AdaptiveDepthFlags;
    m_ExactDepth = sel.m_ExactDepth;
    m_ExcludeExternal = sel.m_ExcludeExternal;
    m_CollectSeq_annots = sel.m_CollectSeq_annots;
    m_CollectTypes = sel.m_CollectTypes;
    m_CollectNames = sel.m_CollectNames;
    m_CollectCostOfLoading = sel.m_CollectCostOfLoading;
    m_IgnoreStrand = sel.m_IgnoreStrand;
    m_AdaptiveTriggers = sel.m_AdaptiveTriggers;
    m_ExcludedTSE = sel.m_ExcludedTSE;
    m_AnnotTypesBitset = sel.m_AnnotTypesBitset;
    m_SourceLoc.reset(sel.m_SourceLoc ? new CHandleRangeMap(*sel.m_SourceLoc) : 0);
    m_SortingSequence = sel.m_SortingSequence;
    m_FilterMask = sel.m_FilterMask;
    m_FilterBits = sel.m_FilterBits;
    return *this;
}

// Destroying the owned m_SourceLoc needs the complete CHandleRangeMap, which this file includes.
SAnnotSelector::~SAnnotSelector(void)
{
}

SAnnotSelector& SAnnotSelector::SetFeatComparator(IFeatComparator* comparator)
{
    m_FeatComparator = comparator;
    // If the comparator also derives from CObject, this reference keeps it alive as long as the
    // selector needs it. Otherwise the cast gives null, only the raw pointer is held, and the
    // caller must keep the comparator alive.
    m_FeatComparatorRef.Reset(dynamic_cast<const CObject*>(comparator));
    return *this;
}

// The three limit fields change together: the object is stored as a plain CObject, so the kind is
// what tells which info class it is, and the handle names the TSE it belongs to.
void SAnnotSelector::x_SetLimit(ELimitKind type, const CObject* object,
                                const CTSE_Handle& tse)
{
    m_LimitObjectType = type;
    m_LimitObject.Reset(object);
    m_LimitTSE = tse;
}

SAnnotSelector& SAnnotSelector::SetLimitNone(void)
{
    x_SetLimit(eLimitKind_None, 0, CTSE_Handle());
    return *this;
}

SAnnotSelector& SAnnotSelector::SetLimitTSE(const CTSE_Handle& tse)
{
    // A null handle lifts the limit instead of limiting the search to nothing. The entry and
    // annotation variants below follow the same rule.
    if (!tse) {
        return SetLimitNone();
    }
    x_SetLimit(eLimitKind_Entry, &tse.x_GetTSE_Info(), tse);
    return *this;
}

SAnnotSelector& SAnnotSelector::SetLimitTSE(const CSeq_entry_Handle& entry)
{
    return SetLimitTSE(entry.GetTSE_Handle());
}

SAnnotSelector& SAnnotSelector::SetLimitSeqEntry(const CSeq_entry_Handle& entry)
{
    if (!entry) {
        return SetLimitNone();
    }
    x_SetLimit(eLimitKind_SeqEntry, &entry.x_GetInfo(), entry.GetTSE_Handle());
    return *this;
}

SAnnotSelector& SAnnotSelector::SetLimitSeqAnnot(const CSeq_annot_Handle& annot)
{
    if (!annot) {
        return SetLimitNone();
    }
    x_SetLimit(eLimitKind_SeqAnnot, &annot.x_GetInfo(), annot.GetTSE_Handle());
    return *this;
}

// Brings the kind back in line when no limit object is held. It is const but still writes
// m_LimitObjectType, so calling it on a const selector can change what later reads of the kind
// see.
void SAnnotSelector::CheckLimitObjectType(void) const
{
    if (!m_LimitObject) {
        m_LimitObjectType = eLimitKind_None;
    }
}

// Combines three settings: segments are resolved within the same entry, the search is limited to
// this TSE, and unresolved segments are searched rather than ignored. It overwrites any limit or
// resolve method set before, and a null handle clears the limit while the other two settings still
// apply.
SAnnotSelector& SAnnotSelector::SetSearchExternal(const CTSE_Handle& tse)
{
    SetResolveMethod(eSegmentSearch_SameEntry);
    SetLimitTSE(tse);
    return SetUnresolvedFlag(eUnresolved_Search);
}

SAnnotSelector& SAnnotSelector::SetSearchExternal(const CSeq_entry_Handle& entry)
{
    return SetSearchExternal(entry.GetTSE_Handle());
}

SAnnotSelector& SAnnotSelector::SetSearchExternal(const CBioseq_Handle& seq)
{
    return SetSearchExternal(seq.GetTSE_Handle());
}

SAnnotSelector& SAnnotSelector::ExcludeTSE(const CTSE_Handle& tse)
{
    // Checking first keeps each TSE in the list once, so repeated calls do not lengthen the linear
    // search in ExcludedTSE.
    if (!ExcludedTSE(tse)) {
        m_ExcludedTSE.push_back(tse);
    }
    return *this;
}

SAnnotSelector& SAnnotSelector::ExcludeTSE(const CSeq_entry_Handle& entry)
{
    return ExcludeTSE(entry.GetTSE_Handle());
}

bool SAnnotSelector::ExcludedTSE(const CTSE_Handle& tse) const
{
    return std::find(m_ExcludedTSE.begin(), m_ExcludedTSE.end(), tse) != m_ExcludedTSE.end();
}

bool SAnnotSelector::ExcludedTSE(const CSeq_entry_Handle& entry) const
{
    return ExcludedTSE(entry.GetTSE_Handle());
}

// type set

void SAnnotSelector::x_ClearAnnotTypesSet(void)
{
    m_AnnotTypesBitset.reset();
}

// Works on the half-open range from first to end, clipped to the size of the set, because
// bitset::set throws on an index past the end. An empty range changes nothing.
void SAnnotSelector::x_SetSlots(size_t first, size_t end, bool value)
{
    for (size_t i = first; i < end && i < kAnnotTypeSlots; ++i) {
        m_AnnotTypesBitset.set(i, value);
    }
}

bool SAnnotSelector::x_AnySlot(size_t first, size_t end) const
{
    for (size_t i = first; i < end && i < kAnnotTypeSlots; ++i) {
        if (m_AnnotTypesBitset.test(i)) {
            return true;
        }
    }
    return false;
}

// Switches from the single-type form to the set. A set already in use is left alone, which lets
// successive Include and Exclude calls build on each other. With false, the set starts with just
// the slots of the current selection, so the caller can add to it.
void SAnnotSelector::x_InitializeAnnotTypesSet(bool default_value)
{
    if (x_TypesSetInUse()) {
        return;
    }
    if (default_value) {
        m_AnnotTypesBitset.set();
    }
    else {
        m_AnnotTypesBitset.reset();
    }
    if (GetAnnotType() != 0) {
        CAnnotType_Index::TIndexRange r = CAnnotType_Index::GetIndexRange(*this);
        x_SetSlots(r.first, r.second, true);
    }
}

// Restricts the selection to one annotation type. For feature tables an existing set is trimmed,
// so feature types and subtypes already chosen in it survive. For another type the set is dropped
// and the single type takes over. Zero, or a non-feature type that is already the stored one,
// changes nothing.
SAnnotSelector& SAnnotSelector::ForceAnnotType(Uint1 annot_type)
{
    if (annot_type == kAnnotType_ftable) {
        if (x_TypesSetInUse()) {
            CAnnotType_Index::TIndexRange r =
                CAnnotType_Index::GetAnnotTypeRange(kAnnotType_ftable);
            // Clears the slots before and after the feature range, leaving those inside it
            // untouched.
            x_SetSlots(0, r.first, false);
            x_SetSlots(r.second, kAnnotTypeSlots, false);
        }
        else if (GetAnnotType() != kAnnotType_ftable) {
            x_ClearAnnotTypesSet();
            SetAnnotType(annot_type);
        }
    }
    else if (annot_type != 0 && annot_type != GetAnnotType()) {
        x_ClearAnnotTypesSet();
        SetAnnotType(annot_type);
    }
    return *this;
}

// With no type stored, the request becomes the single type. Otherwise the selection widens: a new
// selector holds feature tables, so including alignments first copies the feature slots into the
// set and then adds the alignment slots, and both types match afterwards.
SAnnotSelector& SAnnotSelector::IncludeAnnotType(Uint1 annot_type)
{
    if (GetAnnotType() == 0) {
        if (annot_type != 0) {
            SetAnnotType(annot_type);
        }
    }
    else if (!IncludedAnnotType(annot_type)) {
        x_InitializeAnnotTypesSet(false);
        CAnnotType_Index::TIndexRange r = CAnnotType_Index::GetAnnotTypeRange(annot_type);
        x_SetSlots(r.first, r.second, true);
    }
    return *this;
}

SAnnotSelector& SAnnotSelector::ExcludeAnnotType(Uint1 annot_type)
{
    // Nothing needs removing when the type is not selected, so the set is not built. The feature
    // type and subtype variants have the same early return.
    if (GetAnnotType() != 0 && !IncludedAnnotType(annot_type)) {
        return *this;
    }
    x_InitializeAnnotTypesSet(true);
    CAnnotType_Index::TIndexRange r = CAnnotType_Index::GetAnnotTypeRange(annot_type);
    x_SetSlots(r.first, r.second, false);
    return *this;
}

SAnnotSelector& SAnnotSelector::IncludeFeatType(Uint1 feat_type)
{
    if (GetAnnotType() == 0) {
        SetFeatType(feat_type);
    }
    else if (!IncludedFeatType(feat_type)) {
        // The set must be filled before ForceAnnotType runs. With a set in use that call only
        // trims non-feature slots, whereas without one it could replace the stored type. Slots of
        // other annotation types are therefore lost when a feature type is added this way.
        x_InitializeAnnotTypesSet(false);
        ForceAnnotType(kAnnotType_ftable);
        CAnnotType_Index::TIndexRange r = CAnnotType_Index::GetFeatTypeRange(feat_type);
        x_SetSlots(r.first, r.second, true);
    }
    return *this;
}

SAnnotSelector& SAnnotSelector::ExcludeFeatType(Uint1 feat_type)
{
    if (GetAnnotType() != 0 && !IncludedFeatType(feat_type)) {
        return *this;
    }
    x_InitializeAnnotTypesSet(true);
    ForceAnnotType(kAnnotType_ftable);
    CAnnotType_Index::TIndexRange r = CAnnotType_Index::GetFeatTypeRange(feat_type);
    x_SetSlots(r.first, r.second, false);
    return *this;
}

SAnnotSelector& SAnnotSelector::IncludeFeatSubtype(Uint2 subtype)
{
    if (GetAnnotType() == 0) {
        // Any subtype means every feature, so the whole feature table is selected instead of
        // storing a subtype.
        if (subtype == kAnySubtype) {
            SetAnnotType(kAnnotType_ftable);
        }
        else {
            SetFeatSubtype(subtype);
        }
    }
    else if (!IncludedFeatSubtype(subtype)) {
        x_InitializeAnnotTypesSet(false);
        ForceAnnotType(kAnnotType_ftable);
        size_t slot = CAnnotType_Index::GetSubtypeIndex(subtype);
        // Index 0 is taken to mean that the subtype has no slot, here as well as in
        // ExcludeFeatSubtype and IncludedFeatSubtype.
        if (slot) {
            m_AnnotTypesBitset.set(slot);
        }
    }
    return *this;
}

SAnnotSelector& SAnnotSelector::ExcludeFeatSubtype(Uint2 subtype)
{
    if (GetAnnotType() != 0 && !IncludedFeatSubtype(subtype)) {
        return *this;
    }
    x_InitializeAnnotTypesSet(true);
    ForceAnnotType(kAnnotType_ftable);
    size_t slot = CAnnotType_Index::GetSubtypeIndex(subtype);
    if (slot) {
        m_AnnotTypesBitset.reset(slot);
    }
    return *this;
}

// With a set in use, one selected slot in the type's range is enough, so a feature table counts as
// included even if only one of its subtypes is. Without a set, a stored type of 0 accepts every
// annotation type.
bool SAnnotSelector::IncludedAnnotType(Uint1 annot_type) const
{
    if (x_TypesSetInUse()) {
        // Values beyond the index tables are turned away before a range is looked up for them.
        if (annot_type > CAnnotType_Index::kAnnotType_max) {
            return false;
        }
        CAnnotType_Index::TIndexRange r = CAnnotType_Index::GetAnnotTypeRange(annot_type);
        return x_AnySlot(r.first, r.second);
    }
    return GetAnnotType() == 0 || GetAnnotType() == annot_type;
}

bool SAnnotSelector::IncludedFeatType(Uint1 feat_type) const
{
    if (x_TypesSetInUse()) {
        if (feat_type > CAnnotType_Index::kFeatType_max) {
            return false;
        }
        CAnnotType_Index::TIndexRange r = CAnnotType_Index::GetFeatTypeRange(feat_type);
        return x_AnySlot(r.first, r.second);
    }
    if (GetAnnotType() == 0) {
        return true;
    }
    // A feature type can only match inside a feature table; there, a stored feature type of 0
    // accepts every feature type.
    if (GetAnnotType() != kAnnotType_ftable) {
        return false;
    }
    return GetFeatType() == 0 || GetFeatType() == feat_type;
}

// Tests the annotation at the most specific level it carries: subtype first, then feature type,
// then annotation type. Testing a broader level first would accept too much, since a type counts
// as included as soon as one of its slots is.
bool SAnnotSelector::MatchType(const CAnnotObject_Info& annot_info) const
{
    const SAnnotTypeSelector& type = annot_info.GetTypeSelector();
    if (type.GetFeatSubtype() != kAnySubtype) {
        return IncludedFeatSubtype(type.GetFeatSubtype());
    }
    if (type.GetFeatType() != 0) {
        return IncludedFeatType(type.GetFeatType());
    }
    return IncludedAnnotType(type.GetAnnotType());
}

bool SAnnotSelector::IncludedFeatSubtype(Uint2 subtype) const
{
    if (x_TypesSetInUse()) {
        size_t slot = CAnnotType_Index::GetSubtypeIndex(subtype);
        return slot && m_AnnotTypesBitset.test(slot);
    }
    if (GetAnnotType() == 0) {
        return true;
    }
    if (GetAnnotType() != kAnnotType_ftable) {
        return false;
    }
    // Returns true for any subtype even when the selector names one particular subtype; the
    // question is then only whether features are wanted.
    if (subtype == kAnySubtype || GetFeatType() == 0) {
        return true;
    }
    if (subtype == GetFeatSubtype()) {
        return true;
    }
    // The selector names a feature type but no subtype, so a subtype matches when it belongs to
    // that type. If the selector does name a subtype, only the equal one accepted above matches.
    if (GetFeatSubtype() == kAnySubtype) {
        return s_TypeOfSubtype(subtype) == GetFeatType();
    }
    return false;
}

// adaptive depth

SAnnotSelector& SAnnotSelector::SetAdaptiveDepth(bool value)
{
    m_AdaptiveDepthFlags = value ? Uint1(kAdaptiveDepth_DefaultBits) : Uint1(kAdaptiveDepth_Off);
    return *this;
}

SAnnotSelector& SAnnotSelector::SetAdaptiveDepthFlags(Uint1 flags)
{
    // The default flag replaces the other bits passed with it; they are not merged. Without that
    // flag the bits are stored as given.
    m_AdaptiveDepthFlags = (flags & fAdaptiveDepth_Default) ? Uint1(kAdaptiveDepth_DefaultBits) : flags;
    return *this;
}

// Adds to the triggers rather than replacing them, and ignores one that is already present.
SAnnotSelector& SAnnotSelector::SetAdaptiveTrigger(const SAnnotTypeSelector& sel)
{
    if (std::find(m_AdaptiveTriggers.begin(), m_AdaptiveTriggers.end(), sel) ==
        m_AdaptiveTriggers.end()) {
        m_AdaptiveTriggers.push_back(sel);
    }
    return *this;
}

// names

SAnnotSelector& SAnnotSelector::AddNamedAnnots(const CAnnotName& name)
{
    s_AddName(m_IncludeAnnotsNames, name);
    s_RemoveName(m_ExcludeAnnotsNames, name);
    return *this;
}

SAnnotSelector& SAnnotSelector::AddNamedAnnots(const char* name)
{
    return AddNamedAnnots(CAnnotName(name));
}

SAnnotSelector& SAnnotSelector::AddUnnamedAnnots(void)
{
    // Unnamed annotations are represented by a default CAnnotName, so they pass through the same
    // two lists as named ones.
    return AddNamedAnnots(CAnnotName());
}

SAnnotSelector& SAnnotSelector::ExcludeNamedAnnots(const CAnnotName& name)
{
    s_AddName(m_ExcludeAnnotsNames, name);
    s_RemoveName(m_IncludeAnnotsNames, name);
    return *this;
}

SAnnotSelector& SAnnotSelector::ExcludeNamedAnnots(const char* name)
{
    return ExcludeNamedAnnots(CAnnotName(name));
}

SAnnotSelector& SAnnotSelector::ExcludeUnnamedAnnots(void)
{
    return ExcludeNamedAnnots(CAnnotName());
}

// Takes the name out of both lists, which returns it to neither included nor excluded, unlike
// adding or excluding it.
SAnnotSelector& SAnnotSelector::ResetNamedAnnots(const CAnnotName& name)
{
    s_RemoveName(m_IncludeAnnotsNames, name);
    s_RemoveName(m_ExcludeAnnotsNames, name);
    return *this;
}

SAnnotSelector& SAnnotSelector::ResetNamedAnnots(const char* name)
{
    return ResetNamedAnnots(CAnnotName(name));
}

SAnnotSelector& SAnnotSelector::ResetUnnamedAnnots(void)
{
    return ResetNamedAnnots(CAnnotName());
}

// Clears only the two name lists. The accession map stays and keeps taking part in
// ExcludedAnnotName until ResetNamedAnnotAccessions is called.
SAnnotSelector& SAnnotSelector::ResetAnnotsNames(void)
{
    m_IncludeAnnotsNames.clear();
    m_ExcludeAnnotsNames.clear();
    return *this;
}

SAnnotSelector& SAnnotSelector::SetAllNamedAnnots(void)
{
    // Clearing first matters: names left in either list from earlier calls would otherwise still
    // apply.
    ResetAnnotsNames();
    return ExcludeUnnamedAnnots();
}

SAnnotSelector& SAnnotSelector::SetDataSource(const std::string& source)
{
    if (source.empty()) {
        AddUnnamedAnnots();
    }
    return AddNamedAnnots(CAnnotName(source));
}

bool SAnnotSelector::IncludedAnnotName(const CAnnotName& name) const
{
    return s_HasName(m_IncludeAnnotsNames, name);
}

bool SAnnotSelector::ExcludedAnnotName(const CAnnotName& name) const
{
    // The accession map can exclude a name that is in no exclude list. A name must carry the level
    // stored for its accession, with -1 accepting every level and an unlisted accession treated as
    // level 0. With "NA1" stored at 100, "NA1@@100" passes this step, while plain "NA1", at level
    // 0, is excluded. The lookup is exact and does not apply the version matching of
    // IsIncludedNamedAnnotAccession.
    if (m_NamedAnnotAccessions && name.IsNamed()) {
        std::string acc;
        int level;
        ExtractZoomLevel(name.GetName(), &acc, &level);
        TNamedAnnotAccessions::const_iterator it = m_NamedAnnotAccessions->find(acc);
        int stored = it == m_NamedAnnotAccessions->end() ? 0 : it->second;
        if (stored != -1 && level != stored) {
            return true;
        }
    }
    return s_HasName(m_ExcludeAnnotsNames, name);
}

// named-annotation accessions

SAnnotSelector& SAnnotSelector::IncludeNamedAnnotAccession(const std::string& acc,
                                                           int zoom_level)
{
    if (!m_NamedAnnotAccessions) {
        m_NamedAnnotAccessions.reset(new TNamedAnnotAccessions);
    }
    std::string bare;
    int level;
    if (ExtractZoomLevel(acc, &bare, &level)) {
        if (zoom_level != 0 && level != zoom_level) {
            s_ThrowZoom("SAnnotSelector::IncludeNamedAnnotAccession", acc, zoom_level);
        }
    }
    else {
        level = zoom_level;
    }
    (*m_NamedAnnotAccessions)[bare] = level;
    return *this;
}

// Tries the exact key first, then lets a versioned accession match an entry without a version or
// with ".*". With keys "NA1" and "NA1.2", the query "NA1.5" steps back over "NA1.2" and matches
// "NA1". An accession without a dot matches only exactly. The argument is compared as it stands,
// so it should not carry a zoom level.
bool SAnnotSelector::IsIncludedNamedAnnotAccession(const std::string& acc) const
{
    if (!m_NamedAnnotAccessions) {
        return false;
    }
    const TNamedAnnotAccessions& accs = *m_NamedAnnotAccessions;
    TNamedAnnotAccessions::const_iterator it = accs.lower_bound(acc);
    if (it != accs.end() && it->first == acc) {
        return true;
    }
    std::string::size_type p = acc.find('.');
    if (p == std::string::npos) {
        return false;
    }
    // the keys sharing the part before the version sort just before acc
    while (it != accs.begin()) {
        --it;
        const std::string& key = it->first;
        // Keys with a common beginning lie next to each other in the sorted map, so the first one
        // that differs ends the walk.
        if (key.size() < p || key.compare(0, p, acc, 0, p) != 0) {
            return false;
        }
        // Accepts the bare accession or the accession followed by ".*"; a key with a specific
        // other version is passed over and the walk goes on.
        if (key.size() == p ||
            (key.size() == p + 2 && key.compare(p, 2, ".*") == 0)) {
            return true;
        }
    }
    return false;
}

SAnnotSelector& SAnnotSelector::ResetNamedAnnotAccessions(void)
{
    // Dropping the map, rather than emptying it, matters: ExcludedAnnotName checks whether it
    // exists, and an empty map would still exclude names with a nonzero level.
    m_NamedAnnotAccessions.reset();
    return *this;
}

// source location

SAnnotSelector& SAnnotSelector::SetSourceLoc(const CSeq_loc& loc)
{
    // The new map is built separately and moved in at the end, so if adding the location throws,
    // the previous source location remains.
    std::unique_ptr<CHandleRangeMap> rmap(new CHandleRangeMap);
    rmap->AddLocation(loc, CHandleRangeMap::eNoTransSplicing);
    m_SourceLoc = std::move(rmap);
    return *this;
}

SAnnotSelector& SAnnotSelector::ResetSourceLoc(void)
{
    m_SourceLoc.reset();
    return *this;
}

} // namespace objects
} // namespace vorn
