// The order in which the annotation iterators serve what a search found.

#include <objmgr/impl/annot_collector.hpp>
#include <objmgr/impl/seq_annot_info.hpp>
#include <objmgr/impl/snp_annot_info.hpp>
#include <objmgr/bioseq_handle.hpp>
#include <objmgr/mapped_feat.hpp>
#include <objmgr/scope.hpp>
#include <objects/general/User_object.hpp>
#include <objects/seq/Seq_inst.hpp>
#include <objects/seqfeat/Cdregion.hpp>
#include <objects/seqfeat/Vb_qual.hpp>
#include <objects/seqfeat/Imp_feat.hpp>
#include <objects/seqfeat/SeqFeatData.hpp>
#include <objects/seqfeat/Seq_feat.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqloc/seq_loc_ci.hpp>
#include <corelib/vornstr.hpp>

#include <algorithm>

namespace vorn {
namespace objects {

namespace {

/// The label a table gives one of its rows; empty without a table.
std::string s_TableLabel(const CAnnotObject_Ref& ref)
{
    // Only a packed variation table or a feature table can label a row. The row is found by the
    // annotation index the reference carries, and a row without a label gives the same empty
    // string as no table at all.
    const CSeq_annot_Info& annot = ref.GetSeq_annot_Handle().x_GetInfo();
    if (!annot.x_HasSNP_annot_Info() && !annot.IsTableFeatTable()) {
        return std::string();
    }
    CSeq_annot_Info::TAnnotIndex index = ref.GetAnnotIndex();
    return annot.TableFeat_HasLabel(index) ? annot.TableFeat_GetLabel(index) : std::string();
}

typedef CRange<TSeqPos> TRange;

bool s_IsReverse(ENa_strand strand)
{
    // The both-strands-reversed value counts as reverse along with minus; every other value,
    // unknown included, counts as forward.
    return strand == eNa_strand_minus || strand == eNa_strand_both_rev;
}

/// The extent of a reference, mapping an unplaced alignment first.
TRange s_TotalRange(const CAnnotObject_Ref& ref)
{
    const CAnnotMapping_Info& map = ref.GetMappingInfo();
    TRange r = map.GetTotalRange();
    if (r.GetFrom() == TRange::GetEmptyFrom() && r.GetToOpen() == TRange::GetEmptyToOpen() &&
        map.GetMappedObjectType() == CAnnotMapping_Info::eMappedKind_ConversionSet &&
        ref.IsAlign()) {
        // The mapped alignment is asked for only because building it fills in the total range, so
        // the result is dropped and the range is read again. Without this step such an alignment
        // would sort as if it had no position.
        map.GetMappedSeq_align(ref.GetAlign());
        r = map.GetTotalRange();
    }
    return r;
}

// Limits a location comparison to the parts lying on one sequence, whichever of its synonymous ids
// they use. The handle may be empty; operator() tests GetSeq() first and passes no filter in that
// case.
class CNearnessTester : public CSeq_loc::ISubLocFilter
{
public:
    explicit CNearnessTester(const CBioseq_Handle& seq) : m_Seq(seq) {}
    bool IsSelected(const CSeq_id* id) const override
    {
        return id && m_Seq.IsSynonym(*id);
    }
    const CBioseq_Handle& GetSeq(void) const { return m_Seq; }

private:
    CBioseq_Handle m_Seq;
};

// Orders two references by a cascade of keys: annotation type, then for features the type rank,
// strand, location shape, subtype, type-specific data, product, label and the caller's comparator,
// and last the entry of origin and the reference's own order. The first key that differs decides,
// so moving a step changes the order in which annotations are served.
class CAnnotObjectType_Less
{
public:
    CAnnotObjectType_Less(const SAnnotSelector& sel, CScope* scope)
        : m_ByProduct(sel.GetFeatProduct()),
          m_FeatComparator(sel.GetFeatComparator()),
          m_Scope(scope),
          m_Nearness(sel.GetSortingSequence())
    {
    }

    const CNearnessTester& GetNearness(void) const { return m_Nearness; }

    bool operator()(const CAnnotObject_Ref& x, const CAnnotObject_Ref& y) const;

private:
    // A reference without object info counts as a feature table entry, so packed variation records
    // sort among the features and not apart from them.
    static Uint1 x_AnnotType(const CAnnotObject_Ref& ref)
    {
        return ref.HasAnnotObject_Info() ? ref.GetAnnotObject_Info().GetAnnotType()
                                         : Uint1(CSeq_annot::C_Data::e_Ftable);
    }
    static void x_FeatType(const CAnnotObject_Ref& ref, Uint1& type, Uint2& subtype)
    {
        if (ref.HasAnnotObject_Info()) {
            type = ref.GetAnnotObject_Info().GetFeatType();
            subtype = ref.GetAnnotObject_Info().GetFeatSubtype();
        }
        else {
            // packed variation records; table rows come with the table reader
            type = CSeqFeatData::e_Imp;
            subtype = 71;
        }
    }
    // Guards the GetFeat() calls below: a reference may have object info and still have no feature
    // object behind it. It is asked only on the feature table path, after operator() has split off
    // the other annotation types.
    bool x_HasFeature(const CAnnotObject_Ref& ref) const
    {
        return ref.HasAnnotObject_Info() && ref.GetAnnotObject_Info().GetObjectPointer();
    }
    const CSeq_feat& x_MappedFeat(const CAnnotObject_Ref& ref) const;
    ENa_strand x_Strand(const CAnnotObject_Ref& ref) const;
    const CSeq_loc* x_Location(const CAnnotObject_Ref& ref) const;
    static std::string x_Label(const CSeq_feat& feat);

    bool                m_ByProduct;
    // A plain pointer, so the comparator must stay alive until the sort ends; null means there is
    // no caller-defined step.
    IFeatComparator*    m_FeatComparator;
    CScope*             m_Scope;
    CNearnessTester     m_Nearness;
};

// Needs a reference with a feature object; the callers check x_HasFeature() first. A mapped
// feature already stored is returned as it is, an unmapped reference gives its source feature, and
// otherwise a new one is built.
const CSeq_feat& CAnnotObjectType_Less::x_MappedFeat(const CAnnotObject_Ref& ref) const
{
    const CAnnotMapping_Info& map = ref.GetMappingInfo();
    if (map.GetMappedObjectType() == CAnnotMapping_Info::eMappedKind_Seq_feat) {
        return map.GetMappedSeq_feat();
    }
    const CSeq_feat& orig = ref.GetFeat();
    if (!map.IsMapped()) {
        return orig;
    }
    // built once and kept in the reference, as a later reading would
    CRef<CSeq_feat> feat(new CSeq_feat);
    map.InitializeMappedSeq_feat(orig, *feat);
    // The mapping info has to take hold of the new feature here: the local CRef is released on
    // return, and without a second owner the returned reference would dangle. The const_cast means
    // that a comparison can write to the reference being sorted.
    const_cast<CAnnotMapping_Info&>(map).SetMappedSeq_feat(*feat);
    return *feat;
}

ENa_strand CAnnotObjectType_Less::x_Strand(const CAnnotObject_Ref& ref) const
{
    const CAnnotMapping_Info& map = ref.GetMappingInfo();
    try {
        if (!x_HasFeature(ref)) {
            return map.GetMappedStrand();
        }
        if (!map.IsMapped() || map.IsProduct()) {
            const CSeq_feat& feat = ref.GetFeat();
            return (m_ByProduct ? feat.GetProduct() : feat.GetLocation()).GetStrand();
        }
        switch (map.GetMappedObjectType()) {
        case CAnnotMapping_Info::eMappedKind_Seq_feat: {
            const CSeq_feat& feat = map.GetMappedSeq_feat();
            return (m_ByProduct ? feat.GetProduct() : feat.GetLocation()).GetStrand();
        }
        case CAnnotMapping_Info::eMappedKind_Seq_loc:
            return map.GetMappedSeq_loc().GetStrand();
        default:
            return map.GetMappedStrand();
        }
    }
    catch (CException&) {
        // A strand that cannot be read must not stop the sort. Unknown then counts as forward in
        // s_IsReverse().
        return eNa_strand_unknown;
    }
}

// Returns null when there is no location to compare: no feature object, a mapping to a bare
// Seq-id, or a sort by product on a feature without one. operator() treats null as a simple
// location. The caller does not own the result, which points into the feature or the mapping info.
const CSeq_loc* CAnnotObjectType_Less::x_Location(const CAnnotObject_Ref& ref) const
{
    const CAnnotMapping_Info& map = ref.GetMappingInfo();
    if (!x_HasFeature(ref) ||
        map.GetMappedObjectType() == CAnnotMapping_Info::eMappedKind_Seq_id) {
        return 0;
    }
    // A mapped location is used directly, which saves building a whole mapped feature.
    if (map.GetMappedObjectType() == CAnnotMapping_Info::eMappedKind_Seq_loc) {
        return &map.GetMappedSeq_loc();
    }
    const CSeq_feat& feat = (!map.IsMapped() || map.IsProduct()) ? ref.GetFeat()
                                                                 : x_MappedFeat(ref);
    if (m_ByProduct) {
        return feat.IsSetProduct() ? &feat.GetProduct() : 0;
    }
    return &feat.GetLocation();
}

// Joins qualifiers and comment into one text used for ordering. Qualifiers note=a and pseudo, the
// latter with an empty value, plus the comment c give "/note=a pseudo; c"; a feature with neither
// gives an empty string.
std::string CAnnotObjectType_Less::x_Label(const CSeq_feat& feat)
{
    std::string label;
    if (feat.IsSetQual()) {
        bool first = true;
        for (const CRef<CVb_qual>& qual : feat.GetQual()) {
            label += first ? "/" : " ";
            first = false;
            label += qual->GetQual();
            if (!qual->GetVal().empty()) {
                label += "=" + qual->GetVal();
            }
        }
    }
    if (feat.IsSetComment()) {
        if (!label.empty()) {
            label += "; ";
        }
        label += feat.GetComment();
    }
    return label;
}

bool CAnnotObjectType_Less::operator()(const CAnnotObject_Ref& x,
                                       const CAnnotObject_Ref& y) const
{
    // The sort algorithm requires the answer false for an element compared with itself.
    if (x.IsSameAs(y)) {
        return false;
    }
    Uint1 x_annot = x_AnnotType(x), y_annot = x_AnnotType(y);
    if (x_annot != y_annot) {
        return x_annot < y_annot;
    }
    if (x_annot == CSeq_annot::C_Data::e_Ftable) {
        Uint1 x_type, y_type;
        Uint2 x_sub, y_sub;
        x_FeatType(x, x_type, x_sub);
        x_FeatType(y, y_type, y_sub);
        // The rank is looked up by type, so two subtypes of one type tie here, unless one is an
        // operon, and are told apart only after strand and location. An operon takes -1 in place
        // of the rank of its type.
        if (x_sub != y_sub) {
            int x_rank = x_sub == CSeqFeatData::eSubtype_operon
                ? -1 : CSeq_feat::GetTypeSortingOrder(CSeqFeatData::E_Choice(x_type));
            int y_rank = y_sub == CSeqFeatData::eSubtype_operon
                ? -1 : CSeq_feat::GetTypeSortingOrder(CSeqFeatData::E_Choice(y_type));
            if (x_rank != y_rank) {
                return x_rank < y_rank;
            }
        }
        bool x_rev = s_IsReverse(x_Strand(x));
        bool y_rev = s_IsReverse(x_Strand(y));
        if (x_rev != y_rev) {
            // Forward goes before reverse. Past this test both references run in the same
            // direction, so x_rev speaks for y as well.
            return !x_rev;
        }
        const CSeq_loc* x_loc = x_Location(x);
        const CSeq_loc* y_loc = x_Location(y);
        bool x_multi = x_loc && (x_loc->IsPacked_int() || x_loc->IsMix());
        bool y_multi = y_loc && (y_loc->IsPacked_int() || y_loc->IsMix());
        if (x_multi != y_multi) {
            // On the forward strand the simple location goes first, on the reverse strand the
            // multi-part one: 100..200 precedes join(100..150,180..200) when forward and follows
            // it when reverse.
            return x_rev ? x_multi : !x_multi;
        }
        if (x_multi) {
            const CSeq_loc::ISubLocFilter* filter =
                m_Nearness.GetSeq() ? &m_Nearness : 0;
            // x_multi equals y_multi at this point, so y_loc is not null either. The filter is
            // null unless a sorting sequence was set.
            int diff = x_loc->CompareSubLoc(*y_loc, x_loc->GetStrand(), filter);
            if (diff != 0) {
                return diff < 0;
            }
        }
        // The rank tied but the subtypes differ, so the lower number goes first. Past this test
        // the subtypes are equal, which is why the checks below read the type and subtype of x
        // alone.
        if (x_sub != y_sub) {
            return x_sub < y_sub;
        }
        bool x_feat = x_HasFeature(x), y_feat = x_HasFeature(y);
        if (x_type == CSeqFeatData::e_Cdregion && x_feat && y_feat) {
            const CSeq_feat& xf = x_MappedFeat(x);
            const CSeq_feat& yf = x_MappedFeat(y);
            int x_frame = xf.GetData().GetCdregion().IsSetFrame()
                ? xf.GetData().GetCdregion().GetFrame() : 0;
            int y_frame = yf.GetData().GetCdregion().IsSetFrame()
                ? yf.GetData().GetCdregion().GetFrame() : 0;
            // An unset frame and the value 0 both count as frame 1, so a coding region that leaves
            // the frame out ties with one that states frame 1.
            x_frame = x_frame ? x_frame : 1;
            y_frame = y_frame ? y_frame : 1;
            if (x_frame != y_frame) {
                return x_frame < y_frame;
            }
        }
        else if (x_sub == CSeqFeatData::eSubtype_imp) {
            // Features of this subtype can still differ in their text key, compared without regard
            // to case. An entry without a feature object takes the key "variation", which avoids
            // GetFeat() and lets it tie with a feature of that key.
            std::string x_key = x_feat ? x.GetFeat().GetData().GetImp().GetKey()
                                       : std::string("variation");
            std::string y_key = y_feat ? y.GetFeat().GetData().GetImp().GetKey()
                                       : std::string("variation");
            int diff = NStr::CompareNocase(x_key, y_key);
            if (diff != 0) {
                return diff < 0;
            }
        }
        if (!m_ByProduct) {
            // Left out when sorting by product. Features without a product go first, then those
            // whose product yields no id, then the rest by the FASTA text of the id, ignoring
            // case.
            bool x_prod = x_feat && x.GetFeat().IsSetProduct();
            bool y_prod = y_feat && y.GetFeat().IsSetProduct();
            if (x_prod != y_prod) {
                return !x_prod;
            }
            // The flags are equal here, so x_prod covers y too and both GetProduct() calls have a
            // product to return.
            if (x_prod) {
                const CSeq_id* x_id = x.GetFeat().GetProduct().GetId();
                const CSeq_id* y_id = y.GetFeat().GetProduct().GetId();
                if (!x_id != !y_id) {
                    return !x_id;
                }
                if (x_id) {
                    int diff = NStr::CompareNocase(x_id->AsFastaString(),
                                                   y_id->AsFastaString());
                    if (diff != 0) {
                        return diff < 0;
                    }
                }
            }
        }
        // a packed variation record or a table row is labelled by its table
        std::string x_label = x_feat ? x_Label(x.GetFeat()) : s_TableLabel(x);
        std::string y_label = y_feat ? x_Label(y.GetFeat()) : s_TableLabel(y);
        // An unlabelled entry goes before a labelled one, and labels that differ only in case tie.
        if (x_label.empty() != y_label.empty()) {
            return x_label.empty();
        }
        if (!x_label.empty()) {
            int diff = NStr::CompareNocase(x_label, y_label);
            if (diff != 0) {
                return diff < 0;
            }
        }
        if (m_FeatComparator && x_feat && y_feat) {
            const CSeq_feat& xf = x_MappedFeat(x);
            const CSeq_feat& yf = x_MappedFeat(y);
            // The comparator answers only "less than", so it is asked both ways; when neither
            // feature is less, the decision falls to the steps after the feature block. The scope
            // passed on may be null.
            if (m_FeatComparator->Less(xf, yf, m_Scope)) {
                return true;
            }
            if (m_FeatComparator->Less(yf, xf, m_Scope)) {
                return false;
            }
        }
    }
    // References of any annotation type can reach this step. Those not flagged as coming from
    // another entry go first.
    bool x_other = x.GetMappingInfo().IsFromOtherTSE();
    bool y_other = y.GetMappingInfo().IsFromOtherTSE();
    if (x_other != y_other) {
        return !x_other;
    }
    return x < y;
}

/// The stretch of the reference's own location on the sorting sequence.
TRange s_NearRange(const CAnnotObject_Ref& ref, const CBioseq_Handle& seq)
{
    if (!ref.HasAnnotObject_Info() || !ref.GetAnnotObject_Info().IsFeat() ||
        !ref.GetAnnotObject_Info().GetObjectPointer()) {
        // variation records, table rows and other objects have no feature
        // location of their own to measure
        return s_TotalRange(ref);
    }
    bool circular = seq.IsSetInst_Topology() &&
                    seq.GetInst_Topology() == CSeq_inst::eTopology_circular;
    TSeqPos start = TRange::GetEmptyFrom(), end = TRange::GetEmptyToOpen();
    TRange first, last;
    bool any = false, all_minus = true, all_plus = true;
    // Walks the feature's source location, even for a mapped reference. Parts that are empty or
    // lie on another sequence are skipped. first and last follow the order of the location, while
    // start and end are the plain minimum and maximum.
    for (CSeq_loc_CI it(ref.GetFeat().GetLocation()); it; ++it) {
        TRange r = it.GetRange();
        if (r.Empty() || !seq.IsSynonym(it.GetSeq_id_Handle())) {
            continue;
        }
        if (!any) {
            first = r;
            start = r.GetFrom();
            end = r.GetToOpen();
        }
        else {
            start = std::min(start, r.GetFrom());
            end = std::max(end, r.GetToOpen());
        }
        last = r;
        any = true;
        // A part with no strand set counts as not minus. A location with parts of both kinds ends
        // with both flags false and gets the plain minimum and maximum, even on a circular
        // sequence.
        bool minus = it.IsSetStrand() && it.GetStrand() == eNa_strand_minus;
        if (!minus) {
            all_minus = false;
        }
        else {
            all_plus = false;
        }
    }
    if (!any) {
        // No part lies on the sorting sequence. The empty range puts such a reference at the front
        // in CAnnotRangeAscending_Less.
        return TRange::GetEmpty();
    }
    if (circular && all_minus) {
        return TRange(last.GetFrom(), first.GetToOpen());
    }
    if (circular && all_plus) {
        return TRange(first.GetFrom(), last.GetToOpen());
    }
    return TRange(start, end);
}

// Orders by position from the left: empty ranges first, then the lower start, then the longer
// range, then CAnnotObjectType_Less. [10,50) precedes [10,20), which precedes [12,90), so of two
// ranges with one start the enclosing one is served first.
class CAnnotRangeAscending_Less
{
public:
    CAnnotRangeAscending_Less(const SAnnotSelector& sel, CScope* scope)
        : m_Type(sel, scope), m_Seq(sel.GetSortingSequence()) {}

    bool operator()(const CAnnotObject_Ref& x, const CAnnotObject_Ref& y) const
    {
        // Ranges are worked out anew at each comparison, so a sorting sequence makes the sort walk
        // the feature locations many times.
        TRange xr = m_Seq ? s_NearRange(x, m_Seq) : s_TotalRange(x);
        TRange yr = m_Seq ? s_NearRange(y, m_Seq) : s_TotalRange(y);
        bool xe = xr.Empty(), ye = yr.Empty();
        if (xe != ye) {
            return xe;
        }
        if (xr.GetFrom() != yr.GetFrom()) {
            return xr.GetFrom() < yr.GetFrom();
        }
        if (xr.GetToOpen() != yr.GetToOpen()) {
            return xr.GetToOpen() > yr.GetToOpen();
        }
        if (x.IsSameAs(y)) {
            return false;
        }
        return m_Type(x, y);
    }

private:
    CAnnotObjectType_Less m_Type;
    CBioseq_Handle        m_Seq;
};

// Orders by position from the right: empty ranges still come first, then the higher end, then the
// lower start, then CAnnotObjectType_Less. [10,50) precedes [30,50), which precedes [0,40).
class CAnnotRangeDescending_Less
{
public:
    CAnnotRangeDescending_Less(const SAnnotSelector& sel, CScope* scope)
        : m_Type(sel, scope) {}

    bool operator()(const CAnnotObject_Ref& x, const CAnnotObject_Ref& y) const
    {
        if (x.IsSameAs(y)) {
            return false;
        }
        TRange xr = s_TotalRange(x);
        TRange yr = s_TotalRange(y);
        bool xe = xr.Empty(), ye = yr.Empty();
        if (xe != ye) {
            return xe;
        }
        if (xr.GetToOpen() != yr.GetToOpen()) {
            return xr.GetToOpen() > yr.GetToOpen();
        }
        if (xr.GetFrom() != yr.GetFrom()) {
            return xr.GetFrom() < yr.GetFrom();
        }
        return m_Type(x, y);
    }

private:
    CAnnotObjectType_Less m_Type;
};

} // namespace

void CAnnot_Collector::x_Sort(void)
{
    const SAnnotSelector& sel = x_GetSelector();
    switch (sel.GetSortOrder()) {
    case SAnnotSelector::eSort_Ascending:
        // The sort is stable, so references the comparator cannot tell apart keep the order in
        // which they were collected.
        std::stable_sort(m_AnnotRefs.begin(), m_AnnotRefs.end(),
                         CAnnotRangeAscending_Less(sel, m_Scope.GetScopeOrNull()));
        break;
    case SAnnotSelector::eSort_Descending:
        std::stable_sort(m_AnnotRefs.begin(), m_AnnotRefs.end(),
                         CAnnotRangeDescending_Less(sel, m_Scope.GetScopeOrNull()));
        break;
    default:
        // Other sort orders leave the references as they were collected.
        break;
    }
}

} // namespace objects
} // namespace vorn
