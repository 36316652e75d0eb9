/*
 * Builds iterators over sequence annotations and, on top of them, an iterator over features. A
 * search constructor turns its arguments into a selector, lets a collector gather the matching
 * annotations and rewinds to the first one; the feature iterator then keeps that item as a mapped
 * feature. The mapped feature is derived state, so x_Update has to run after the position is set
 * or replaced. Lookup by feature id takes another path: it starts from an empty collector, adds
 * the features it finds one by one, and only then rewinds.
 */
#include <objmgr/feat_ci.hpp>
#include <objmgr/annot_types_ci.hpp>
#include <objmgr/impl/annot_type_index.hpp>
#include <objmgr/impl/bioseq_base_info.hpp>
#include <objmgr/impl/bioseq_set_info.hpp>
#include <objmgr/impl/handle_range_map.hpp>
#include <objmgr/impl/seq_annot_info.hpp>
#include <objmgr/impl/seq_entry_info.hpp>
#include <objmgr/impl/tse_info.hpp>
#include <objmgr/bioseq_handle.hpp>
#include <objmgr/scope.hpp>
#include <objmgr/seq_annot_handle.hpp>
#include <objmgr/seq_entry_handle.hpp>
#include <objects/general/Object_id.hpp>
#include <objects/seqfeat/Feat_id.hpp>
#include <objects/seqfeat/SeqFeatXref.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objects/seqloc/Seq_loc.hpp>

#include <memory>

namespace vorn {
namespace objects {

/////////////////////////////////////////////////////////////////////////////
// CAnnotTypes_CI

namespace {

/// The caller's selector, or a copy forced to the iterator's type.
const SAnnotSelector& s_Selector(CSeq_annot::C_Data::E_Choice type,
                                 const SAnnotSelector* params,
                                 std::unique_ptr<SAnnotSelector>& own)
{
    // The returned reference may point into own or to the caller's object, so own has to outlive
    // every use of the result. With no params, the selector names only the annotation type and
    // leaves the feature type unset.
    if (!params) {
        own.reset(new SAnnotSelector(type, CSeqFeatData::e_not_set, false));
        return *own;
    }
    // A type of zero means that the iterator does not insist on one, so the caller's selector is
    // used as it stands. On a mismatch the change is made on a copy, because params is const and
    // belongs to the caller. For example, an alignment selector passed with e_Ftable comes back as
    // a feature selector, while one already set to e_Ftable is returned without copying.
    if (type != 0 && params->GetAnnotType() != type) {
        own.reset(new SAnnotSelector(*params));
        own->ForceAnnotType(type);
        return *own;
    }
    return *params;
}

/// A copy for the whole-annotation and entry forms, forced to the type.
SAnnotSelector* s_ForcedCopy(CSeq_annot::C_Data::E_Choice type,
                             const SAnnotSelector* params)
{
    // Copies even when the type already matches, because the constructors go on to set limits on
    // the result and these must not reach the caller's selector. The caller owns the returned
    // pointer.
    SAnnotSelector* sel = params ? new SAnnotSelector(*params) : new SAnnotSelector();
    sel->ForceAnnotType(type);
    return sel;
}

} // namespace

CAnnotTypes_CI::CAnnotTypes_CI(void)
{
}

CAnnotTypes_CI::CAnnotTypes_CI(CScope& scope)
    : m_Collector(new CAnnot_Collector(scope))
{
    // Nothing has been searched at this point, so the collector is still empty. Code that adds
    // objects later has to rewind again.
    x_SetFirst();
}

CAnnotTypes_CI::CAnnotTypes_CI(TAnnotType type, const CBioseq_Handle& bioseq,
                               const TRange& range, ENa_strand strand,
                               const SAnnotSelector* params)
    : m_Collector(new CAnnot_Collector(bioseq.GetScope()))
{
    // Stays alive to the end of the constructor, so sel remains valid during the search even when
    // it refers to a temporary copy.
    std::unique_ptr<SAnnotSelector> own;
    const SAnnotSelector& sel = s_Selector(type, params, own);
    m_Collector->x_Initialize(sel, bioseq, range, strand);
    x_SetFirst();
}

CAnnotTypes_CI::CAnnotTypes_CI(TAnnotType type, CScope& scope, const CSeq_loc& loc,
                               const SAnnotSelector* params)
    : m_Collector(new CAnnot_Collector(scope))
{
    std::unique_ptr<SAnnotSelector> own;
    x_Init(scope, loc, s_Selector(type, params, own));
}

CAnnotTypes_CI::CAnnotTypes_CI(TAnnotType type, const CSeq_annot_Handle& annot,
                               const SAnnotSelector* params)
    : m_Collector(new CAnnot_Collector(annot.GetScope()))
{
    std::unique_ptr<SAnnotSelector> sel(s_ForcedCopy(type, params));
    // The annotation itself bounds this search, not a location, so segment resolving is switched
    // off whatever the caller's selector says.
    sel->SetResolveMethod(SAnnotSelector::eSegmentSearch_None);
    sel->SetLimitSeqAnnot(annot);
    m_Collector->x_Initialize(*sel);
    x_SetFirst();
}

CAnnotTypes_CI::CAnnotTypes_CI(TAnnotType type, const CSeq_loc& loc,
                               const CSeq_annot_Handle& annot, const SAnnotSelector* params)
    : m_Collector(new CAnnot_Collector(annot.GetScope()))
{
    std::unique_ptr<SAnnotSelector> sel(s_ForcedCopy(type, params));
    // The resolve method is left as the caller set it, unlike in the form without a location: the
    // location drives the search here and the annotation only narrows it.
    sel->SetLimitSeqAnnot(annot);
    x_Init(annot.GetScope(), loc, *sel);
}

CAnnotTypes_CI::CAnnotTypes_CI(TAnnotType type, const CSeq_entry_Handle& entry,
                               const SAnnotSelector* params)
    : m_Collector(new CAnnot_Collector(entry.GetScope()))
{
    std::unique_ptr<SAnnotSelector> sel(s_ForcedCopy(type, params));
    sel->SetResolveMethod(SAnnotSelector::eSegmentSearch_None);
    // Overrides any sort order the caller asked for, so users of this form must not rely on
    // features arriving by position.
    sel->SetSortOrder(SAnnotSelector::eSort_None);
    sel->SetLimitSeqEntry(entry);
    m_Collector->x_Initialize(*sel);
    x_SetFirst();
}

CAnnotTypes_CI::~CAnnotTypes_CI(void)
{
}

// Picks the route by the kind of location: a whole sequence or a single interval is searched
// through its bioseq handle, anything else through a handle range map. Each path runs x_Initialize
// exactly once and then rewinds, which is why the first two return early.
void CAnnotTypes_CI::x_Init(CScope& scope, const CSeq_loc& loc,
                            const SAnnotSelector& params)
{
    if (loc.IsWhole()) {
        CBioseq_Handle bh = scope.GetBioseqHandle(loc.GetWhole());
        if (bh) {
            m_Collector->x_Initialize(params, bh, TRange::GetWhole(), eNa_strand_unknown);
            x_SetFirst();
            return;
        }
    }
    else if (loc.IsInt()) {
        const CSeq_interval& ival = loc.GetInt();
        CBioseq_Handle bh = scope.GetBioseqHandle(ival.GetId());
        if (bh) {
            // An interval without a strand is searched as strand unknown, so the unset field is
            // never read.
            m_Collector->x_Initialize(params, bh, TRange(ival.GetFrom(), ival.GetTo() + 1),
                                      ival.IsSetStrand() ? ival.GetStrand()
                                                         : eNa_strand_unknown);
            x_SetFirst();
            return;
        }
    }
    // Also reached when the scope gave no bioseq for a whole or interval location, so an id that
    // cannot be resolved still gets a search by its location.
    CHandleRangeMap master_loc;
    master_loc.AddLocation(loc);
    m_Collector->x_Initialize(params, master_loc);
    x_SetFirst();
}

CSeq_annot_Handle CAnnotTypes_CI::GetAnnot(void) const
{
    // Needs a current item; x_Update, for comparison, calls Get() only after IsValid() has
    // returned true.
    return Get().GetSeq_annot_Handle();
}

const CAnnotTypes_CI::TAnnotNames& CAnnotTypes_CI::GetAnnotNames(void) const
{
    return m_Collector.GetObject().x_GetAnnotNames();
}

const CAnnotTypes_CI::TAnnotTypes& CAnnotTypes_CI::GetAnnotTypes(void) const
{
    // The list is built on first use by turning each set bit into its type selector: with bits 3
    // and 8 set, it receives the selectors for indexes 3 and 8, in that order. Being empty doubles
    // as the mark for not yet built, so a search that collected nothing is scanned again on each
    // call.
    if (m_TypesCache.empty()) {
        const CAnnot_Collector::TAnnotTypesBitset& types =
            m_Collector.GetObject().x_GetCollectedTypes();
        for (size_t i = 0; i < types.size(); ++i) {
            if (types.test(i)) {
                m_TypesCache.push_back(CAnnotType_Index::GetTypeSelector(i));
            }
        }
    }
    return m_TypesCache;
}

bool CAnnotTypes_CI::MaxSearchSegmentsLimitIsReached(void) const
{
    // The collector reports how many segments it may still search; only a remainder of exactly
    // zero counts as reached.
    return m_Collector.GetObject().x_GetSegmentsLeft() == 0;
}


/////////////////////////////////////////////////////////////////////////////
// CFeat_CI

namespace {

const CSeq_annot::C_Data::E_Choice kFtable = CSeq_annot::C_Data::e_Ftable;
const TSeqPos kWholeEnd = CRange<TSeqPos>::GetWholeToOpen();

} // namespace

CFeat_CI::CFeat_CI(void)
{
}

CFeat_CI::CFeat_CI(const CBioseq_Handle& bioseq)
    : CAnnotTypes_CI(kFtable, bioseq, TRange(0, kWholeEnd), eNa_strand_unknown, 0)
{
    // The base constructor has already chosen the first item but cannot fill m_MappedFeat, which
    // belongs to this class. Each searching constructor therefore ends with this call; without it
    // the iterator would stand on an item while its mapped feature was still unset.
    x_Update();
}

CFeat_CI::CFeat_CI(const CBioseq_Handle& bioseq, const SAnnotSelector& sel)
    : CAnnotTypes_CI(kFtable, bioseq, TRange(0, kWholeEnd), eNa_strand_unknown, &sel)
{
    x_Update();
}

CFeat_CI::CFeat_CI(const CBioseq_Handle& bioseq, const TRange& range, ENa_strand strand)
    : CAnnotTypes_CI(kFtable, bioseq, range, strand, 0)
{
    x_Update();
}

CFeat_CI::CFeat_CI(const CBioseq_Handle& bioseq, const TRange& range,
                   const SAnnotSelector& sel)
    : CAnnotTypes_CI(kFtable, bioseq, range, eNa_strand_unknown, &sel)
{
    x_Update();
}

CFeat_CI::CFeat_CI(const CBioseq_Handle& bioseq, const TRange& range, ENa_strand strand,
                   const SAnnotSelector& sel)
    : CAnnotTypes_CI(kFtable, bioseq, range, strand, &sel)
{
    x_Update();
}

CFeat_CI::CFeat_CI(CScope& scope, const CSeq_loc& loc)
    : CAnnotTypes_CI(kFtable, scope, loc, 0)
{
    x_Update();
}

CFeat_CI::CFeat_CI(CScope& scope, const CSeq_loc& loc, const SAnnotSelector& sel)
    : CAnnotTypes_CI(kFtable, scope, loc, &sel)
{
    x_Update();
}

CFeat_CI::CFeat_CI(const CSeq_annot_Handle& annot)
    : CAnnotTypes_CI(kFtable, annot, 0)
{
    x_Update();
}

CFeat_CI::CFeat_CI(const CSeq_annot_Handle& annot, const SAnnotSelector& sel)
    : CAnnotTypes_CI(kFtable, annot, &sel)
{
    x_Update();
}

CFeat_CI::CFeat_CI(const CSeq_loc& loc, const CSeq_annot_Handle& annot)
    : CAnnotTypes_CI(kFtable, loc, annot, 0)
{
    x_Update();
}

CFeat_CI::CFeat_CI(const CSeq_loc& loc, const CSeq_annot_Handle& annot,
                   const SAnnotSelector& sel)
    : CAnnotTypes_CI(kFtable, loc, annot, &sel)
{
    x_Update();
}

CFeat_CI::CFeat_CI(const CSeq_entry_Handle& entry)
    : CAnnotTypes_CI(kFtable, entry, 0)
{
    x_Update();
}

CFeat_CI::CFeat_CI(const CSeq_entry_Handle& entry, const SAnnotSelector& sel)
    : CAnnotTypes_CI(kFtable, entry, &sel)
{
    x_Update();
}

CFeat_CI::CFeat_CI(const CTSE_Handle& tse, const SAnnotSelector& sel, const CObject_id& id)
    : CAnnotTypes_CI(tse.GetScope())
{
    // Rewinds and updates by itself, so no x_Update follows here.
    x_AddFeaturesWithId(tse, sel, id);
}

CFeat_CI::CFeat_CI(const CTSE_Handle& tse, const SAnnotSelector& sel, int id)
    : CAnnotTypes_CI(tse.GetScope())
{
    // Wraps the plain number so that all three id forms share one lookup.
    CObject_id obj_id;
    obj_id.SetId(id);
    x_AddFeaturesWithId(tse, sel, obj_id);
}

CFeat_CI::CFeat_CI(const CTSE_Handle& tse, const SAnnotSelector& sel, const std::string& id)
    : CAnnotTypes_CI(tse.GetScope())
{
    CObject_id obj_id;
    obj_id.SetStr(id);
    x_AddFeaturesWithId(tse, sel, obj_id);
}

CFeat_CI::CFeat_CI(const CFeat_CI& it)
    : CAnnotTypes_CI(it)
{
    // Only the base part is copied; the mapped feature is rebuilt from the copied position.
    x_Update();
}

CFeat_CI& CFeat_CI::operator=(const CFeat_CI& it)
{
    if (this != &it) {
        CAnnotTypes_CI::operator=(it);
        x_Update();
    }
    return *this;
}

CFeat_CI::~CFeat_CI(void)
{
}

void CFeat_CI::x_Update(void)
{
    // Past the last item there is nothing to read, so the mapped feature is cleared; otherwise it
    // would go on showing the previous one.
    if (IsValid()) {
        m_MappedFeat.Set(GetCollector(), Get());
    }
    else {
        m_MappedFeat.Reset();
    }
}

namespace {

std::vector<CSeq_feat_Handle> s_FeaturesWithId(const CTSE_Handle& tse,
                                               CSeqFeatData::ESubtype subtype,
                                               const CObject_id& id, bool by_xref)
{
    // The callers pass the selector's product flag as by_xref, so in this lookup that flag decides
    // between features that refer to the id and features that carry it.
    return by_xref ? tse.GetFeaturesWithXref(subtype, id) : tse.GetFeaturesWithId(subtype, id);
}

} // namespace

void CFeat_CI::x_AddFeaturesWithId(const CTSE_Handle& tse, const SAnnotSelector& sel,
                                   const CObject_id& id)
{
    if (sel.GetFeatSubtype() == SAnnotTypeSelector::kAnySubtype) {
        x_AddFeatures(sel, s_FeaturesWithId(tse, CSeqFeatData::eSubtype_any, id,
                                            sel.GetFeatProduct()));
    }
    else {
        // The index range is half-open and each index is looked up separately: a range of 20 to 23
        // queries the subtypes at 20, 21 and 22.
        CAnnotType_Index::TIndexRange range = CAnnotType_Index::GetIndexRange(sel);
        for (size_t i = range.first; i < range.second; ++i) {
            CSeqFeatData::ESubtype subtype =
                CSeqFeatData::ESubtype(CAnnotType_Index::GetSubtypeForIndex(i));
            x_AddFeatures(sel, s_FeaturesWithId(tse, subtype, id, sel.GetFeatProduct()));
        }
    }
    // Has to wait until all features are added, because the base constructor set the position
    // while the collector was empty.
    x_SetFirst();
    x_Update();
}

void CFeat_CI::x_AddFeatures(const SAnnotSelector& sel,
                             const std::vector<CSeq_feat_Handle>& feats)
{
    CAnnot_Collector& collector = GetCollector();
    // Comes before the loop because x_MatchLimitObject is given only the feature, so the limits it
    // tests must already be in the collector.
    collector.x_SetSelector(sel);
    sel.CheckLimitObjectType();
    for (const CSeq_feat_Handle& feat : feats) {
        // A handle can outlast its feature, so removed ones are dropped before their annotation
        // data is read.
        if (feat.IsRemoved()) {
            continue;
        }
        const CAnnotObject_Info& info = feat.x_GetAnnotObject_Info();
        if (!collector.x_MatchLimitObject(info)) {
            continue;
        }
        CAnnotObject_Ref ref(info, feat.GetAnnot());
        collector.x_AddObject(ref);
    }
}

} // namespace objects
} // namespace vorn
