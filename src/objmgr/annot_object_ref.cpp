// Annotation references, their lazy mapping, and the recyclable objects
// mapped and built features are made of.

#include <objmgr/impl/annot_collector.hpp>
#include <objmgr/impl/seq_annot_info.hpp>
#include <objmgr/impl/snp_annot_info.hpp>
#include <objmgr/impl/seq_table_info.hpp>
#include <objmgr/impl/handle_range_map.hpp>
#include <objmgr/mapped_feat.hpp>
#include <objects/seqalign/Seq_align.hpp>
#include <objects/seqfeat/Seq_feat.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objects/seqloc/Seq_loc_mix.hpp>
#include <objects/seqloc/Seq_point.hpp>
#include <objects/seqres/Seq_graph.hpp>

namespace vorn {
namespace objects {

namespace {

// Makes a new object on each call, so changing the fuzz of one location cannot alter another.
CRef<CInt_fuzz> s_NewLim(CInt_fuzz::ELim lim)
{
    CRef<CInt_fuzz> fuzz(new CInt_fuzz);
    fuzz->SetLim(lim);
    return fuzz;
}

/// The held object when this holder is its only owner, else a new one.
template<class T>
T& s_Exclusive(CRef<T>& ref)
{
    // A count of one means that nobody else can see the object, so it may be overwritten.
    // Otherwise a caller still holds an earlier result, which must not change under it, and a new
    // object takes its place.
    if (!ref || !ref->ReferencedOnlyOnce()) {
        ref.Reset(new T);
    }
    return *ref;
}

} // namespace


/////////////////////////////////////////////////////////////////////////////
// CAnnotMapping_Info

void CAnnotMapping_Info::Reset(void)
{
    // Clears the flags along with the object, so partial and product marks are lost too;
    // CAnnotObject_Ref::ResetLocation puts the partial mark back from the source annotation.
    m_TotalRange = TRange::GetEmpty();
    m_MappedObject.Reset();
    m_MappedFlags = 0;
    m_MappedObjectType = eMappedKind_None;
    m_MappedStrand = 0;
}

void CAnnotMapping_Info::SetMappedSeq_loc(CSeq_loc* loc)
{
    m_MappedObject.Reset(loc);
    // The kind is kept in step with the pointer, since readers switch on the kind and then
    // dereference the object. A null location therefore counts as not mapped.
    m_MappedObjectType = loc ? eMappedKind_Seq_loc : eMappedKind_None;
}

// Stores a simple location in compact form: id, strand and flags here, positions in m_TotalRange,
// which is set separately. The Seq-loc is built later by UpdateMappedSeq_loc.
void CAnnotMapping_Info::SetMappedSeq_id(CSeq_id& id, bool point, ENa_strand strand,
                                         int cut_ends)
{
    m_MappedObject.Reset(&id);
    m_MappedObjectType = eMappedKind_Seq_id;
    x_SetFlag(fMapFlag_Point, point);
    m_MappedStrand = Uint1(strand);
    // The cut bits only switch partial flags on. A mapping that is used again needs Reset first,
    // or the flags of its last location remain.
    if (cut_ends & CSeq_loc_Conversion::fCutFrom) {
        x_SetFlag(fMapFlag_PartialFrom, true);
    }
    if (cut_ends & CSeq_loc_Conversion::fCutTo) {
        x_SetFlag(fMapFlag_PartialTo, true);
    }
}

// Keeps a reference to the conversion so that a mix location can be built when asked for;
// UpdateMappedSeq_loc then also needs the original feature.
void CAnnotMapping_Info::SetMappedConverstion(CSeq_loc_Conversion& cvt)
{
    m_MappedObject.Reset(&cvt);
    m_MappedObjectType = eMappedKind_Conversion;
}

CSeq_loc_Conversion& CAnnotMapping_Info::GetMappedSeq_loc_Conv(void) const
{
    // A cast to a reference throws std::bad_cast if another kind of object is held, so callers
    // check the kind first. The other typed getters work the same way.
    return dynamic_cast<CSeq_loc_Conversion&>(*m_MappedObject);
}

void CAnnotMapping_Info::SetMappedSeq_align(CSeq_align* align)
{
    m_MappedObject.Reset(align);
    m_MappedObjectType = align ? eMappedKind_Seq_align : eMappedKind_None;
}

// Defers the conversion of an alignment: the set is held until GetMappedSeq_align is called with
// the original.
void CAnnotMapping_Info::SetMappedSeq_align_Cvts(CSeq_loc_Conversion_Set& cvts)
{
    m_MappedObject.Reset(&cvts);
    m_MappedObjectType = eMappedKind_ConversionSet;
}

const CSeq_loc& CAnnotMapping_Info::GetMappedSeq_loc(void) const
{
    // Once a whole mapped feature is held, the location is read from it, and the product flag
    // tells which of its two locations was mapped.
    if (m_MappedObjectType == eMappedKind_Seq_feat) {
        const CSeq_feat& feat = GetMappedSeq_feat();
        return IsProduct() ? feat.GetProduct() : feat.GetLocation();
    }
    return dynamic_cast<const CSeq_loc&>(*m_MappedObject);
}

const CSeq_id& CAnnotMapping_Info::GetMappedSeq_id(void) const
{
    return dynamic_cast<const CSeq_id&>(*m_MappedObject);
}

const CSeq_feat& CAnnotMapping_Info::GetMappedSeq_feat(void) const
{
    return dynamic_cast<const CSeq_feat&>(*m_MappedObject);
}

const CSeq_id* CAnnotMapping_Info::GetLocationId(void) const
{
    // Answers from whichever form is held, without building a location. For a pending conversion
    // the destination id is already known.
    switch (m_MappedObjectType) {
    case eMappedKind_Seq_loc:
        return GetMappedSeq_loc().GetId();
    case eMappedKind_Seq_id:
        return &GetMappedSeq_id();
    case eMappedKind_Seq_feat:
        return GetMappedSeq_feat().GetLocation().GetId();
    case eMappedKind_Conversion:
        return &GetMappedSeq_loc_Conv().GetDstId();
    default:
        return 0;
    }
}

const CSeq_id* CAnnotMapping_Info::GetProductId(void) const
{
    switch (m_MappedObjectType) {
    case eMappedKind_Seq_id:
        return &GetMappedSeq_id();
    case eMappedKind_Seq_feat:
        return GetMappedSeq_feat().GetProduct().GetId();
    case eMappedKind_Seq_loc:
        return GetMappedSeq_loc().GetId();
    default:
        return 0;
    }
}

const CSeq_align& CAnnotMapping_Info::GetMappedSeq_align(const CSeq_align& orig) const
{
    // The first call does the conversion and replaces the set with its result, so this const
    // method changes the mapping. Later calls skip the block and ignore orig.
    if (m_MappedObjectType == eMappedKind_ConversionSet) {
        CRef<CSeq_loc_Conversion_Set> cvts(
            &dynamic_cast<CSeq_loc_Conversion_Set&>(*m_MappedObject));
        CRef<CSeq_align> dst;
        cvts->Convert(orig, &dst);
        m_TotalRange = TRange::GetEmpty();
        if (dst) {
            CAnnotObject_Info::TMaps hrmaps;
            // The range is worked out anew from the converted alignment through the same row maps
            // that GetMaps uses, here with no master.
            CAnnotObject_Info::x_ProcessAlign(hrmaps, *dst, 0);
            for (const CHandleRangeMap& hrmap : hrmaps) {
                for (const auto& id_hr : hrmap) {
                    // Rows on other sequences are left out, because the total range is meant only
                    // for the sequences that were mapped to.
                    if (!cvts->GetTargetIds().count(id_hr.first)) {
                        continue;
                    }
                    TRange r = id_hr.second.GetOverlappingRange(3);
                    if (r.NotEmpty()) {
                        m_TotalRange.CombineWith(r);
                    }
                }
            }
        }
        // Stored before the null test, so after a failed conversion the kind is eMappedKind_None
        // and the set is no longer held when the exception is thrown.
        const_cast<CAnnotMapping_Info*>(this)->SetMappedSeq_align(dst.GetPointerOrNull());
        if (!dst) {
            CObject::ThrowNullPointerException();
        }
    }
    return dynamic_cast<const CSeq_align&>(*m_MappedObject);
}

// Builds the Seq-loc for the compact and the conversion form, reusing the objects passed in when
// nobody else holds them. orig_feat may be null for the id form only; the conversion form reads
// its source location from it.
void CAnnotMapping_Info::UpdateMappedSeq_loc(CRef<CSeq_loc>& loc, CRef<CSeq_point>& point,
                                             CRef<CSeq_interval>& interval,
                                             const CSeq_feat* orig_feat) const
{
    // Must come before the point and interval are looked at: a location filled earlier refers to
    // one of them, and clearing it drops that reference so that s_Exclusive can find the object
    // unshared.
    if (loc && loc->ReferencedOnlyOnce()) {
        loc->Reset();
    }
    else {
        loc.Reset(new CSeq_loc);
    }
    if (m_MappedObjectType == eMappedKind_Seq_id) {
        CSeq_id& id = const_cast<CSeq_id&>(GetMappedSeq_id());
        ENa_strand strand = ENa_strand(m_MappedStrand);
        if (x_HasFlag(fMapFlag_Point)) {
            CSeq_point& pnt = s_Exclusive(point);
            pnt.SetId(id);
            pnt.SetPoint(m_TotalRange.GetFrom());
            // The object may be a reused one, so fields that do not apply are reset explicitly; an
            // old strand or fuzz would otherwise show up in the new location.
            if (strand == eNa_strand_unknown) {
                pnt.ResetStrand();
            }
            else {
                pnt.SetStrand(strand);
            }
            // A point has a single fuzz, taken from the start flag; the end flag is used for
            // intervals only.
            if (x_HasFlag(fMapFlag_PartialFrom)) {
                pnt.SetFuzz(*s_NewLim(CInt_fuzz::eLim_lt));
            }
            else {
                pnt.ResetFuzz();
            }
            loc->SetPnt(pnt);
        }
        else {
            CSeq_interval& ival = s_Exclusive(interval);
            ival.SetId(id);
            ival.SetFrom(m_TotalRange.GetFrom());
            // GetTo is the last position inside the range, as Seq-interval expects: a range made
            // as (10, 21) gives 10 to 20.
            ival.SetTo(m_TotalRange.GetTo());
            if (strand == eNa_strand_unknown) {
                ival.ResetStrand();
            }
            else {
                ival.SetStrand(strand);
            }
            if (x_HasFlag(fMapFlag_PartialFrom)) {
                ival.SetFuzz_from(*s_NewLim(CInt_fuzz::eLim_lt));
            }
            else {
                ival.ResetFuzz_from();
            }
            if (x_HasFlag(fMapFlag_PartialTo)) {
                ival.SetFuzz_to(*s_NewLim(CInt_fuzz::eLim_gt));
            }
            else {
                ival.ResetFuzz_to();
            }
            loc->SetInt(ival);
        }
        return;
    }
    // The source is the same side of the feature that was mapped, product or location. It has to
    // be a mix, since MakeDstMix goes through its parts.
    const CSeq_loc& src = IsProduct() ? orig_feat->GetProduct() : orig_feat->GetLocation();
    GetMappedSeq_loc_Conv().MakeDstMix(loc->SetMix(), src.GetMix());
}

// Turns whichever form is held into a full feature: the mapped location is put into feat, and feat
// then becomes the held object. In the conversion form feat must come in with its original
// location, which is read before it is replaced.
void CAnnotMapping_Info::SetMappedSeq_feat(CSeq_feat& feat)
{
    CRef<CSeq_loc> loc;
    switch (m_MappedObjectType) {
    case eMappedKind_Seq_id:
    case eMappedKind_Conversion: {
        CRef<CSeq_point> point;
        CRef<CSeq_interval> interval;
        UpdateMappedSeq_loc(loc, point, interval, &feat);
        break;
    }
    case eMappedKind_Seq_feat: {
        const CSeq_feat& kept = GetMappedSeq_feat();
        // Takes a reference of its own to the location, because the feature that holds it may be
        // released when feat replaces it below.
        loc.Reset(const_cast<CSeq_loc*>(IsProduct() ? &kept.GetProduct()
                                                    : &kept.GetLocation()));
        break;
    }
    case eMappedKind_None:
        break;
    default:
        loc.Reset(&const_cast<CSeq_loc&>(dynamic_cast<const CSeq_loc&>(*m_MappedObject)));
        break;
    }
    // With nothing mapped, loc is null and must not be dereferenced; feat keeps the locations it
    // came with.
    if (m_MappedObjectType != eMappedKind_None) {
        if (IsProduct()) {
            feat.SetProduct(*loc);
        }
        else {
            feat.SetLocation(*loc);
        }
    }
    // Both branches are needed because feat may carry a partial mark from its source or an earlier
    // use, while the mapping has the final say.
    if (IsPartial()) {
        feat.SetPartial(true);
    }
    else {
        feat.ResetPartial();
    }
    m_MappedObject.Reset(&feat);
    m_MappedObjectType = eMappedKind_Seq_feat;
}

// Fills dst with the contents of src except the partial mark and the support data. Fields that src
// lacks are reset, so a dst used before keeps nothing old in them.
void CAnnotMapping_Info::InitializeMappedSeq_feat(const CSeq_feat& src, CSeq_feat& dst) const
{
    // The const is removed only because the setters take non-const references. The objects passed
    // this way, location and product included, are shared by both features, so a change made
    // inside one of them would show in the source.
    CSeq_feat& s = const_cast<CSeq_feat&>(src);
#define VORN_COPY_REF(F) \
    if (s.IsSet##F()) dst.Set##F(s.Set##F()); else dst.Reset##F()
#define VORN_COPY_VAL(F) \
    if (s.IsSet##F()) dst.Set##F(s.Get##F()); else dst.Reset##F()
    VORN_COPY_REF(Id);
    VORN_COPY_REF(Data);
    VORN_COPY_VAL(Except);
    VORN_COPY_VAL(Comment);
    VORN_COPY_VAL(Qual);
    VORN_COPY_VAL(Title);
    VORN_COPY_REF(Ext);
    VORN_COPY_REF(Cit);
    VORN_COPY_VAL(Exp_ev);
    VORN_COPY_VAL(Xref);
    VORN_COPY_VAL(Dbxref);
    VORN_COPY_VAL(Pseudo);
    VORN_COPY_VAL(Except_text);
    VORN_COPY_VAL(Ids);
    VORN_COPY_VAL(Exts);
#undef VORN_COPY_REF
#undef VORN_COPY_VAL
    dst.SetLocation(s.SetLocation());
    if (s.IsSetProduct()) {
        dst.SetProduct(s.SetProduct());
    }
    else {
        dst.ResetProduct();
    }
    // Partial depends on the mapping as well as on the source, so it is left to the code that sets
    // the mapped location.
    dst.ResetPartial();
    dst.ResetSupport();
}


/////////////////////////////////////////////////////////////////////////////
// CAnnotObject_Ref

CAnnotObject_Ref::CAnnotObject_Ref(const CAnnotObject_Info& object,
                                   const CSeq_annot_Handle& annot)
    : m_Seq_annot(annot),
      m_AnnotIndex(object.GetAnnotIndex()),
      m_RefKind(eRefKind_Object)
{
    if (object.IsFeat()) {
        // A feature without an index or an object of its own is kept in a table; its partial mark
        // is then read from the table instead of from a Seq-feat.
        if (object.GetAnnotIndex() >= 0 && object.GetObjectPointer()) {
            const CSeq_feat& feat = object.GetFeat();
            if (feat.IsSetPartial() && feat.GetPartial()) {
                m_MappingInfo.SetPartial(true);
            }
        }
        else {
            m_RefKind = eRefKind_TableFeat;
            x_SetTablePartial(object);
        }
    }
    // An object indexed under one key carries it itself. With several keys the range comes from
    // the first one in the annotation's object store.
    if (object.HasSingleKey()) {
        m_MappingInfo.SetTotalRange(object.GetKey().m_SeqRange);
    }
    else if (object.GetKeysBegin() < object.GetKeysEnd()) {
        const SAnnotObjectsIndex& store = object.GetSeq_annot_Info().x_GetObjectStore();
        m_MappingInfo.SetTotalRange(store.GetKey(object.GetKeysBegin()).m_SeqRange);
    }
}

// The index is the distance of snp from the first element, so snp must be a reference into the
// array of snp_annot and not a copy. GetSNP_Info reverses this by adding the index to begin().
CAnnotObject_Ref::CAnnotObject_Ref(const CSeq_annot_SNP_Info& snp_annot,
                                   const CSeq_annot_Handle& annot, const SSNP_Info& snp,
                                   CSeq_loc_Conversion* cvt)
    : m_Seq_annot(annot),
      m_AnnotIndex(TAnnotIndex(&snp - &*snp_annot.begin())),
      m_RefKind(eRefKind_SNP)
{
    TSeqPos end = snp.GetTo();
    TSeqPos start = snp.GetFrom();
    ENa_strand strand = snp.MinusStrand() ? eNa_strand_minus
        : snp.PlusStrand() ? eNa_strand_plus : eNa_strand_unknown;
    if (cvt) {
        // One conversion object serves many SNPs, so what it holds from the last one is cleared
        // before the next is converted.
        cvt->Reset();
        if (start == end) {
            cvt->ConvertPoint(end, strand);
        }
        else {
            cvt->ConvertInterval(start, end, strand);
        }
        cvt->SetMappedLocation(*this, eLocType_Location);
    }
    else {
        if (!snp_annot.HasSeq_id()) {
            CObject::ThrowNullPointerException();
        }
        // The SNP end is inclusive and the range end exclusive: a SNP from 99 to 99 is stored as
        // (99, 100) and marked as a point.
        m_MappingInfo.SetTotalRange(CRange<TSeqPos>(start, end + 1));
        m_MappingInfo.SetMappedSeq_id(const_cast<CSeq_id&>(snp_annot.GetSeq_id()),
                                      start == end, strand, 0);
    }
}

const CAnnotObject_Info& CAnnotObject_Ref::GetAnnotObject_Info(void) const
{
    // m_AnnotIndex counts different things depending on m_RefKind: annotation infos here, SNPs in
    // GetSNP_Info, table rows for sorted tables. It must only be looked up in the table that fits
    // the kind.
    return GetSeq_annot_Info().GetInfo(m_AnnotIndex);
}

const CSeq_annot_SNP_Info& CAnnotObject_Ref::GetSeq_annot_SNP_Info(void) const
{
    const CSeq_annot_Info& info = GetSeq_annot_Info();
    if (!info.x_HasSNP_annot_Info()) {
        CObject::ThrowNullPointerException();
    }
    return info.x_GetSNP_annot_Info();
}

const SSNP_Info& CAnnotObject_Ref::GetSNP_Info(void) const
{
    return *(GetSeq_annot_SNP_Info().begin() + m_AnnotIndex);
}

bool CAnnotObject_Ref::IsFeat(void) const
{
    // References without an annotation info are SNPs or table rows, and both are features. The
    // test comes first because GetAnnotObject_Info would misread their index.
    return !HasAnnotObject_Info() || GetAnnotObject_Info().IsFeat();
}

bool CAnnotObject_Ref::IsGraph(void) const
{
    return HasAnnotObject_Info() && GetAnnotObject_Info().IsGraph();
}

bool CAnnotObject_Ref::IsAlign(void) const
{
    return HasAnnotObject_Info() && GetAnnotObject_Info().IsAlign();
}

const CSeq_feat& CAnnotObject_Ref::GetFeat(void) const
{
    return GetAnnotObject_Info().GetFeat();
}

const CSeq_graph& CAnnotObject_Ref::GetGraph(void) const
{
    return GetAnnotObject_Info().GetGraph();
}

const CSeq_align& CAnnotObject_Ref::GetAlign(void) const
{
    return GetAnnotObject_Info().GetAlign();
}

CAnnotObject_Ref::CAnnotObject_Ref(const CSeq_annot_Handle& annot,
                                   const CSeq_annot_SortedIter& row, CSeq_loc_Conversion* cvt)
    : m_Seq_annot(annot),
      m_AnnotIndex(TAnnotIndex(row.GetRow())),
      m_RefKind(eRefKind_TableRow)
{
    const CSeqTableLocColumns& loc = row.m_TableInfo->GetLocation();
    const CRange<TSeqPos>& range = row.GetRowRange();
    ENa_strand strand = loc.GetStrand(row.GetRow());
    // A range of length 1 counts as a point unless the table describes its locations as simple
    // intervals, in which case it stays an interval with equal ends.
    bool point = range.GetLength() == 1 && !loc.IsSimpleInterval();
    if (cvt) {
        cvt->Reset();
        if (point) {
            cvt->ConvertPoint(range.GetFrom(), strand);
        }
        else {
            cvt->ConvertInterval(range.GetFrom(), range.GetTo(), strand);
        }
        cvt->SetMappedLocation(*this, eLocType_Location);
    }
    else {
        // Without a conversion the compact form needs the id of the row itself, so a row without
        // one cannot be represented and throws.
        CConstRef<CSeq_id> id = loc.GetId(row.GetRow());
        if (!id) {
            CObject::ThrowNullPointerException();
        }
        m_MappingInfo.SetTotalRange(range);
        m_MappingInfo.SetMappedSeq_id(const_cast<CSeq_id&>(*id), point, strand, 0);
    }
    // Comes after the location is set and only adds the mark, so a partial flag that the
    // conversion may have set is kept.
    if (row.m_TableInfo->IsPartial(row.GetRow())) {
        m_MappingInfo.SetPartial(true);
    }
}

void CAnnotObject_Ref::x_SetTablePartial(const CAnnotObject_Info& info)
{
    int index = info.GetAnnotIndex();
    // Neither a negative index nor kWholeTableIndex names a single row, so there is no partial
    // value to look up.
    if (index < 0 || index == CAnnotObject_Info::kWholeTableIndex) {
        return;
    }
    const CSeq_annot_Info& annot = info.GetSeq_annot_Info();
    if (annot.IsTableFeatTable() && annot.IsTableFeatPartial(info)) {
        m_MappingInfo.SetPartial(true);
    }
}

// Returns the reference to its unmapped state. The partial mark belongs to the annotation and not
// to the mapping, so for references with an annotation info it is read again after the reset; the
// total range stays empty.
void CAnnotObject_Ref::ResetLocation(void)
{
    m_MappingInfo.Reset();
    if (!HasAnnotObject_Info()) {
        return;
    }
    if (m_RefKind == eRefKind_TableFeat) {
        x_SetTablePartial(GetAnnotObject_Info());
        return;
    }
    const CAnnotObject_Info& info = GetAnnotObject_Info();
    if (info.IsFeat() && info.GetObjectPointer()) {
        const CSeq_feat& feat = info.GetFeat();
        if (feat.IsSetPartial()) {
            m_MappingInfo.SetPartial(feat.GetPartial());
        }
    }
}

bool CAnnotObject_Ref::operator<(const CAnnotObject_Ref& ref) const
{
    if (!(m_Seq_annot == ref.m_Seq_annot)) {
        return m_Seq_annot.OrderedBefore(ref.m_Seq_annot);
    }
    // Kinds are compared before indexes because equal numbers of different kinds mean different
    // features. SNP 5 and table row 5 of one annotation must not count as equivalent.
    if (m_RefKind != ref.m_RefKind) {
        return m_RefKind < ref.m_RefKind;
    }
    return m_AnnotIndex < ref.m_AnnotIndex;
}


/////////////////////////////////////////////////////////////////////////////
// CCreatedFeat_Ref

CCreatedFeat_Ref::~CCreatedFeat_Ref(void)
{
}

void CCreatedFeat_Ref::ResetRefs(void)
{
    CSpinGuard guard(m_HandOverLock);
    m_CreatedSeq_feat.Reset();
    m_CreatedSeq_loc.Reset();
    m_CreatedSeq_point.Reset();
    m_CreatedSeq_interval.Reset();
}

void CCreatedFeat_Ref::ReleaseRefsTo(CRef<CSeq_feat>* feat, CRef<CSeq_loc>* loc,
                                     CRef<CSeq_point>* point, CRef<CSeq_interval>* interval)
{
    // each hand-over is one short critical section, so two users never
    // take the same object
    CSpinGuard guard(m_HandOverLock);
    // Swapping moves the reference out and leaves the member null. The count does not rise, so the
    // taker can still find the object unshared and reuse it, while another user finds nothing and
    // makes its own. A null argument leaves that member alone.
    if (feat) { feat->Reset(); feat->Swap(m_CreatedSeq_feat); }
    if (loc) { loc->Reset(); loc->Swap(m_CreatedSeq_loc); }
    if (point) { point->Reset(); point->Swap(m_CreatedSeq_point); }
    if (interval) { interval->Reset(); interval->Swap(m_CreatedSeq_interval); }
}

void CCreatedFeat_Ref::ResetRefsFrom(CRef<CSeq_feat>* feat, CRef<CSeq_loc>* loc,
                                     CRef<CSeq_point>* point, CRef<CSeq_interval>* interval)
{
    CRef<CSeq_feat> old_feat;
    CRef<CSeq_loc> old_loc;
    CRef<CSeq_point> old_point;
    CRef<CSeq_interval> old_interval;
    {
        CSpinGuard guard(m_HandOverLock);
        // The copy in old_feat is swapped with the member, so the member gets the caller's object
        // and old_feat the previous one. The caller keeps its reference too, which marks the
        // object as shared for as long as the result is in use.
        if (feat) { old_feat = *feat; old_feat.Swap(m_CreatedSeq_feat); }
        if (loc) { old_loc = *loc; old_loc.Swap(m_CreatedSeq_loc); }
        if (point) { old_point = *point; old_point.Swap(m_CreatedSeq_point); }
        if (interval) { old_interval = *interval; old_interval.Swap(m_CreatedSeq_interval); }
    }
    // the objects held before are released outside the critical section
}

void CCreatedFeat_Ref::ShareRefsFrom(const CCreatedFeat_Ref& ref)
{
    CSpinGuard guard(m_HandOverLock);
    m_CreatedSeq_feat = ref.m_CreatedSeq_feat;
    m_CreatedSeq_loc = ref.m_CreatedSeq_loc;
    m_CreatedSeq_point = ref.m_CreatedSeq_point;
    m_CreatedSeq_interval = ref.m_CreatedSeq_interval;
}

CConstRef<CSeq_feat> CCreatedFeat_Ref::GetOriginalFeature(const CSeq_feat_Handle& feat_h)
{
    if (feat_h.IsTableSNP()) {
        const SSNP_Info& snp = feat_h.x_GetSNP_Info();
        CRef<CSeq_feat> feat;
        CRef<CSeq_point> point;
        CRef<CSeq_interval> interval;
        // The objects are taken out, filled and put back, so the lock is not held while the
        // feature is built. No Seq-loc is asked for, as the SNP code works with the feature, point
        // and interval.
        ReleaseRefsTo(&feat, 0, &point, &interval);
        snp.UpdateSeq_feat(feat, point, interval, feat_h.x_GetSNP_annot_Info());
        ResetRefsFrom(&feat, 0, &point, &interval);
        return CConstRef<CSeq_feat>(feat);
    }
    if (feat_h.IsTableFeat()) {
        // A feature already built for this handle is returned as it is, without touching the
        // reusable objects.
        if (feat_h.m_CachedTableFeat) {
            return feat_h.m_CachedTableFeat;
        }
        const CSeq_annot_Info& annot = feat_h.GetAnnot().x_GetInfo();
        // For a sorted table the row is the slot with its top bit cleared, so 0x80000005 gives row
        // 5. Otherwise the index of the annotation info is the row.
        size_t row = feat_h.IsSortedTableFeat()
            ? size_t(Uint4(feat_h.x_GetFeatSlot()) & 0x7FFFFFFFu)
            : size_t(feat_h.x_GetAnnotObject_Info().GetAnnotIndex());
        CRef<CSeq_feat> feat;
        CRef<CSeq_point> point;
        CRef<CSeq_interval> interval;
        ReleaseRefsTo(&feat, 0, &point, &interval);
        annot.GetTableInfo().UpdateSeq_feat(row, feat, point, interval);
        ResetRefsFrom(&feat, 0, &point, &interval);
        return CConstRef<CSeq_feat>(feat);
    }
    return feat_h.GetPlainSeq_feat();
}

// Builds the location in the recycled objects. They can be refilled only if nobody else refers to
// them, so the recycled feature, which may still hold the last location, is dealt with first.
CRef<CSeq_loc> CCreatedFeat_Ref::x_MappedLocation(const CAnnotMapping_Info& map,
                                                  const CSeq_feat* orig_feat)
{
    CRef<CSeq_feat> feat;
    ReleaseRefsTo(&feat, 0, 0, 0);
    if (feat) {
        if (feat->ReferencedOnlyOnce()) {
            // let go of the held location so that it can be refilled
            CRef<CSeq_loc> null_loc(new CSeq_loc);
            // A null location takes the place of the old one, since the location is mandatory in a
            // Seq-feat. The product is cleared as well, because either side may hold the recycled
            // location.
            null_loc->SetNull();
            feat->SetLocation(*null_loc);
            feat->ResetProduct();
        }
        else {
            // Someone still uses this feature, so it is dropped from the cache instead of being
            // changed. The store below then leaves the member null.
            feat.Reset();
        }
    }
    ResetRefsFrom(&feat, 0, 0, 0);
    CRef<CSeq_loc> loc;
    CRef<CSeq_point> point;
    CRef<CSeq_interval> interval;
    ReleaseRefsTo(0, &loc, &point, &interval);
    map.UpdateMappedSeq_loc(loc, point, interval, orig_feat);
    // Kept for the next call, while the returned reference protects the location: as long as the
    // caller holds it, the next call makes a new one.
    ResetRefsFrom(0, &loc, &point, &interval);
    return loc;
}

CRef<CSeq_loc> CCreatedFeat_Ref::GetMappedLocation(const CAnnotMapping_Info& map,
                                                   const CSeq_feat& orig_feat)
{
    switch (map.GetMappedObjectType()) {
    case CAnnotMapping_Info::eMappedKind_None:
        // An empty reference tells the caller that the original location applies.
        return CRef<CSeq_loc>();
    case CAnnotMapping_Info::eMappedKind_Seq_id:
    case CAnnotMapping_Info::eMappedKind_Conversion:
        return x_MappedLocation(map, &orig_feat);
    default:
        // The location exists already and is shared, not copied, so callers must not modify it.
        return CRef<CSeq_loc>(const_cast<CSeq_loc*>(&map.GetMappedSeq_loc()));
    }
}

CRef<CSeq_loc> CCreatedFeat_Ref::GetMappedLocation(const CAnnotMapping_Info& map,
                                                   const CMappedFeat& feat)
{
    switch (map.GetMappedObjectType()) {
    case CAnnotMapping_Info::eMappedKind_None:
        return CRef<CSeq_loc>();
    case CAnnotMapping_Info::eMappedKind_Seq_id:
        // the id form needs no source feature
        return x_MappedLocation(map, 0);
    default:
        break;
    }
    // Only the remaining kinds fetch the original feature, which for SNPs and table rows may first
    // have to be built.
    return GetMappedLocation(map, *feat.GetOriginalSeq_feat());
}

CConstRef<CSeq_feat> CCreatedFeat_Ref::x_MappedFeature(const CAnnotMapping_Info& map,
                                                       const CSeq_feat& orig_feat,
                                                       CRef<CSeq_loc> mapped_loc)
{
    CRef<CSeq_feat> feat;
    ReleaseRefsTo(&feat, 0, 0, 0);
    if (!feat || !feat->ReferencedOnlyOnce()) {
        feat.Reset(new CSeq_feat);
        map.InitializeMappedSeq_feat(orig_feat, *feat);
    }
    else if (!map.IsProduct()) {
        // The side that was not mapped is taken from the original again, because x_MappedLocation
        // may have cleared it to free the old location.
        if (orig_feat.IsSetProduct()) {
            feat->SetProduct(const_cast<CSeq_loc&>(orig_feat.GetProduct()));
        }
        else {
            feat->ResetProduct();
        }
    }
    else {
        // The same for a mapped product: here the location is the side to restore.
        feat->SetLocation(const_cast<CSeq_loc&>(orig_feat.GetLocation()));
    }
    if (map.IsProduct()) {
        // mapped_loc must not be null. GetMappedFeature ensures this by handling the unmapped kind
        // before it asks for a location.
        feat->SetProduct(*mapped_loc);
    }
    else {
        feat->SetLocation(*mapped_loc);
    }
    if (map.IsPartial()) {
        feat->SetPartial(true);
    }
    else {
        feat->ResetPartial();
    }
    // Put back only when complete, so another user of this object cannot pick up a half-filled
    // feature.
    ResetRefsFrom(&feat, 0, 0, 0);
    return CConstRef<CSeq_feat>(feat);
}

CConstRef<CSeq_feat> CCreatedFeat_Ref::GetMappedFeature(const CAnnotMapping_Info& map,
                                                        const CSeq_feat& orig_feat)
{
    switch (map.GetMappedObjectType()) {
    case CAnnotMapping_Info::eMappedKind_Seq_feat:
        return CConstRef<CSeq_feat>(&map.GetMappedSeq_feat());
    case CAnnotMapping_Info::eMappedKind_None:
        // With no mapping the original itself is returned, so callers may receive a shared source
        // object and must treat it as read-only.
        return CConstRef<CSeq_feat>(&orig_feat);
    default:
        break;
    }
    // The location comes first because building it also takes and returns the recycled feature,
    // which x_MappedFeature then takes for itself.
    CRef<CSeq_loc> loc = GetMappedLocation(map, orig_feat);
    return x_MappedFeature(map, orig_feat, loc);
}

CConstRef<CSeq_feat> CCreatedFeat_Ref::GetMappedFeature(const CAnnotMapping_Info& map,
                                                        const CMappedFeat& feat)
{
    // Tested before the original is fetched, since a finished mapped feature makes that work
    // unnecessary.
    if (map.GetMappedObjectType() == CAnnotMapping_Info::eMappedKind_Seq_feat) {
        return CConstRef<CSeq_feat>(&map.GetMappedSeq_feat());
    }
    // The temporary reference lives until the call returns, and the result holds its own, so the
    // feature survives even if it was built just for this call.
    return GetMappedFeature(map, *feat.GetOriginalSeq_feat());
}

} // namespace objects
} // namespace vorn
