/*
 * Moves locations, graphs and annotation objects from one set of sequences to another. The
 * constructors turn a pair of locations, a feature or an alignment into CMappingRange objects,
 * each tying a source stretch to a destination start; both sides are kept in internal units where
 * an amino acid counts as three positions. Mapping then walks a location, clips each interval
 * against the overlapping ranges, collects the pieces in m_MappedLocs and flushes them into
 * m_DstLoc, turning protein positions back into residues on the way out. Types, lengths and
 * synonyms are cached under a primary id, so types have to be known before ranges are scaled. The
 * working state lives in members and is reset at the start of a mapping call, so one mapper can
 * serve repeated calls but not overlapping ones.
 */
#include <objects/seq/seq_loc_mapper_base.hpp>
#include <objects/seq/seq_align_mapper_base.hpp>

#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objects/seqloc/Seq_point.hpp>
#include <objects/seqloc/Packed_seqint.hpp>
#include <objects/seqloc/Packed_seqpnt.hpp>
#include <objects/seqloc/Seq_loc_mix.hpp>
#include <objects/seqloc/Seq_loc_equiv.hpp>
#include <objects/seqloc/Seq_bond.hpp>
#include <objects/seqloc/seq_loc_ci.hpp>
#include <objects/seqfeat/Seq_feat.hpp>
#include <objects/seqfeat/SeqFeatData.hpp>
#include <objects/seqfeat/Cdregion.hpp>
#include <objects/seqalign/Seq_align.hpp>
#include <objects/seqalign/Seq_align_set.hpp>
#include <objects/seqalign/Dense_diag.hpp>
#include <objects/seqalign/Dense_seg.hpp>
#include <objects/seqalign/Packed_seg.hpp>
#include <objects/seqalign/Std_seg.hpp>
#include <objects/seqalign/Spliced_seg.hpp>
#include <objects/seqalign/Spliced_exon.hpp>
#include <objects/seqalign/Spliced_exon_chunk.hpp>
#include <objects/seqalign/Product_pos.hpp>
#include <objects/seqalign/Sparse_seg.hpp>
#include <objects/seqalign/Sparse_align.hpp>
#include <objects/seqres/Seq_graph.hpp>
#include <objects/seqres/Int_graph.hpp>
#include <objects/seqres/Real_graph.hpp>
#include <objects/seqres/Byte_graph.hpp>
#include <objects/seq/Seq_annot.hpp>
#include <serial/serial.hpp>
#include <corelib/vorndiag.hpp>

#include <algorithm>

namespace vorn {
namespace objects {

// Off by default. When on, a part that maps nowhere leaves a Null location in the result; when
// off, the gap is marked by truncation fuzz on the neighbouring pieces instead. The code reads it
// through GetNonMappingAsNull.
VORN_PARAM_DEF_EX(bool, Mapper, NonMapping_As_Null, false, fParam_NoThread,
                  MAPPER_NONMAPPING_AS_NULL);

namespace {

// First argument of the ERR_POST_XX calls here; the second number narrows a message down to the
// kind of problem, and s_CheckDenseSizes derives its own by adding to a base.
const int kErrCodeLocMapper = 1305;

// Unknown, plus and both count as forward. Code that compares directions compares these booleans,
// so unknown against plus is no conflict.
inline bool s_IsReverse(ENa_strand strand)
{
    return strand == eNa_strand_minus || strand == eNa_strand_both_rev;
}

// Mapped ranges are stored by strand index, which is the strand value plus one; index 0 means that
// no strand was set. That keeps an unset strand apart from one explicitly set to unknown.
inline bool s_IsReverseIndex(size_t idx)
{
    return idx == size_t(eNa_strand_minus) + 1 ||
           idx == size_t(eNa_strand_both_rev) + 1;
}

CRef<CInt_fuzz> s_NewLim(CInt_fuzz::ELim lim)
{
    CRef<CInt_fuzz> fuzz(new CInt_fuzz);
    fuzz->SetLim(lim);
    return fuzz;
}

// A null pointer gives false, so callers can pass the pointer of an unset fuzz without testing it
// first.
bool s_IsLim(const CInt_fuzz* fuzz, CInt_fuzz::ELim lim)
{
    return fuzz && fuzz->IsLim() && fuzz->GetLim() == lim;
}

// Only the "greater than" and "less than" limits count as partial here. The truncation limits tl
// and tr do not, so they do not trigger the codon extension in Map_Range.
bool s_IsPartialLim(const CInt_fuzz* fuzz)
{
    return s_IsLim(fuzz, CInt_fuzz::eLim_gt) || s_IsLim(fuzz, CInt_fuzz::eLim_lt);
}

// The copy is what travels through the mapping and may end up in the result, so the source
// location's own fuzz object is not shared with it.
CRef<CInt_fuzz> s_CopyFuzz(const CInt_fuzz& fuzz)
{
    CRef<CInt_fuzz> copy(new CInt_fuzz);
    copy->Assign(fuzz);
    return copy;
}

CRef<CSeq_id> s_CopyId(const CSeq_id_Handle& idh)
{
    CRef<CSeq_id> id(new CSeq_id);
    id->Assign(*idh.GetSeqId());
    return id;
}

// A Null location stands for a gap or for a part that could not be mapped.
CRef<CSeq_loc> s_NewNullLoc(void)
{
    CRef<CSeq_loc> loc(new CSeq_loc);
    loc->SetNull();
    return loc;
}

CRef<CSeq_loc> s_CopyLoc(const CSeq_loc& loc)
{
    CRef<CSeq_loc> copy(new CSeq_loc);
    copy->Assign(loc);
    return copy;
}

// Order for a reverse-strand source: the highest source end comes first, and with equal ends the
// longer range wins. For 0..9, 20..29 and 25..29 the order is 20..29, 25..29, 0..9. x_MapNextRange
// depends on this order when it looks at the neighbouring entry to decide whether a clipped end is
// a real gap.
struct CMappingRangeRef_LessRev
{
    bool operator()(const CRef<CMappingRange>& x,
                    const CRef<CMappingRange>& y) const
    {
        if (x->GetSrcTo() != y->GetSrcTo()) {
            return x->GetSrcTo() > y->GetSrcTo();
        }
        if (x->GetSrcFrom() != y->GetSrcFrom()) {
            return x->GetSrcFrom() < y->GetSrcFrom();
        }
        // Ranges with the same source bounds are told apart by address, which keeps distinct
        // objects from comparing as equal; their relative order may differ from run to run.
        return x.GetPointer() > y.GetPointer();
    }
};

} // namespace


/////////////////////////////////////////////////////////////////////////////
// Mapping ranges

CMappingRange::CMappingRange(CSeq_id_Handle src_id, TSeqPos src_from,
                             TSeqPos src_length, ENa_strand src_strand,
                             CSeq_id_Handle dst_id, TSeqPos dst_from,
                             ENa_strand dst_strand, bool ext_to, int frame,
                             TSeqPos src_bioseq_len, TSeqPos dst_len)
    : m_SrcId(src_id),
      m_SrcFrom(src_from),
      m_SrcTo(src_from + src_length - 1),
      m_SrcStrand(src_strand),
      m_DstId(dst_id),
      m_DstFrom(dst_from),
      m_DstStrand(dst_strand),
      m_Reverse(s_IsReverse(src_strand) != s_IsReverse(dst_strand)),
      m_ExtendTo(ext_to),
      m_Frame(frame),
      m_SrcBioseqLen(src_bioseq_len),
      m_DstLen(dst_len),
      m_Group(0)
{
}

// For a source of 10..19 and a destination start of 100, position 12 goes to 102 on a forward
// mapping and to 100 + 19 - 12 = 107 on a reversed one. The position is not checked, and an
// unsigned result outside the range would be meaningless, so callers clip or call CanMap first.
TSeqPos CMappingRange::Map_Pos(TSeqPos pos) const
{
    return m_Reverse ? m_DstFrom + m_SrcTo - pos : pos + m_DstFrom - m_SrcFrom;
}

// The return value tells whether the mapped location gets a strand at all; on false *dst is left
// untouched and the caller stores the piece under index 0.
bool CMappingRange::Map_Strand(bool is_set_strand, ENa_strand src,
                               ENa_strand* dst) const
{
    // A reversed mapping produces a strand even when the source had none: unknown is read as
    // forward and becomes minus. Otherwise the change of direction would be lost in the result.
    if (m_Reverse) {
        switch (src) {
        case eNa_strand_unknown:
        case eNa_strand_plus:     *dst = eNa_strand_minus;    break;
        case eNa_strand_minus:    *dst = eNa_strand_plus;     break;
        case eNa_strand_both:     *dst = eNa_strand_both_rev; break;
        case eNa_strand_both_rev: *dst = eNa_strand_both;     break;
        default:                  *dst = src;                 break;
        }
        return true;
    }
    // On a forward mapping a strand given by the source wins over the destination's; the
    // destination strand is used just for sources without one.
    if (is_set_strand) {
        *dst = src;
        return true;
    }
    if (m_DstStrand != eNa_strand_unknown) {
        *dst = m_DstStrand;
        return true;
    }
    return false;
}

// Tests for overlap on inclusive bounds, not for containment, so with a source of 10..19 the query
// 19..30 passes on one shared position. The strand test compares direction alone.
bool CMappingRange::CanMap(TSeqPos from, TSeqPos to, bool check_strand,
                           ENa_strand strand) const
{
    if (check_strand && s_IsReverse(m_SrcStrand) != s_IsReverse(strand)) {
        return false;
    }
    return from <= m_SrcTo && to >= m_SrcFrom;
}

// Takes inclusive source bounds, clips them to this range and returns a half-open destination
// range. The optional fuzz is that of the source location: together with the reading frame and
// m_ExtendTo it lets a partial end grow over an incomplete codon. Callers check the overlap with
// CanMap first, since clipping a disjoint range would cross its bounds.
CMappingRange::TRange CMappingRange::Map_Range(TSeqPos from, TSeqPos to,
                                               const TRangeFuzz* fuzz) const
{
    // Number of bases in front of the first complete codon: frame 2 gives 1, frame 3 gives 2,
    // frames 0 and 1 give 0.
    TSeqPos shift = m_Frame > 0 ? TSeqPos(m_Frame - 1) : 0;
    bool partial_from = fuzz && s_IsPartialLim(fuzz->first.GetPointerOrNull());
    bool partial_to = fuzz && s_IsPartialLim(fuzz->second.GetPointerOrNull());
    from = std::max(from, m_SrcFrom);
    to = std::min(to, m_SrcTo);
    if ( !m_Reverse ) {
        TRange ret(Map_Pos(from), Map_Pos(to) + 1);
        // A source that is partial at its very first position also covers the bases before the
        // first full codon. With m_DstFrom 101 and frame 2 the result starts at 100 instead of
        // 101. If there is no room below m_DstFrom the start stays, because the unsigned
        // subtraction would wrap.
        if (shift > 0 && from == 0 && partial_from && m_SrcFrom == 0) {
            ret.SetFrom(m_DstFrom >= shift ? m_DstFrom - shift : m_DstFrom);
        }
        if (m_DstLen != kInvalidSeqPos && m_ExtendTo && partial_to &&
            to + 1 == m_SrcBioseqLen) {
            // a partial protein end may cover the rest of its last codon
            TSeqPos end = m_DstFrom + m_DstLen;
            // Signed, because the destination may end before the mapped end. With m_DstFrom 100,
            // m_DstLen 11 and a source of 0..8 the mapped end is 108 and the destination ends at
            // 111, so d is 2 and the open end moves from 109 to 111. A d above 2 would be a whole
            // codon or more and is not bridged.
            Int8 d = Int8(end) - 1 - Int8(Map_Pos(m_SrcTo));
            if (d >= 0 && d <= 2) {
                ret.SetToOpen(end);
            }
        }
        return ret;
    }
    // On a reversed mapping the source end becomes the destination start, so the two bounds trade
    // places to keep the result ordered.
    TRange ret(Map_Pos(to), Map_Pos(from) + 1);
    if (m_DstLen != kInvalidSeqPos && shift > 0 && from == 0 && partial_from &&
        m_SrcFrom == 0) {
        // The biological start of a reversed destination is its high end, so the bases before the
        // first codon are added there. With m_DstFrom 100, m_DstLen 9 and frame 2 the open end
        // goes from 109 to 110.
        ret.SetToOpen(m_DstLen + m_DstFrom + shift);
    }
    // The mirror of the forward case: the partial end lies at the low side, and the result is
    // drawn down to the start of the destination range.
    if (m_ExtendTo && partial_to && to + 1 == m_SrcBioseqLen) {
        ret.SetFrom(m_DstFrom);
    }
    return ret;
}

// Reversing a range turns "greater than" into "less than" and a truncation on the right into one
// on the left. Limits without a direction pass unchanged.
CMappingRange::ELim CMappingRange::x_ReverseFuzzLim(ELim lim) const
{
    switch (lim) {
    case CInt_fuzz::eLim_gt: return CInt_fuzz::eLim_lt;
    case CInt_fuzz::eLim_lt: return CInt_fuzz::eLim_gt;
    case CInt_fuzz::eLim_tr: return CInt_fuzz::eLim_tl;
    case CInt_fuzz::eLim_tl: return CInt_fuzz::eLim_tr;
    default:                 return lim;
    }
}

// Puts a mapped fuzz in place of the given one, or resets it when nothing of it falls inside this
// range. The reference is replaced and the old object is not edited, because the source fuzz
// passed down from x_MapNextRange is reused for the other mapping ranges of the same interval.
void CMappingRange::x_Map_Fuzz(CRef<CInt_fuzz>& fuzz) const
{
    if ( !fuzz ) {
        return;
    }
    switch (fuzz->Which()) {
    case CInt_fuzz::e_Lim:
        if (m_Reverse) {
            fuzz = s_NewLim(x_ReverseFuzzLim(fuzz->GetLim()));
        }
        break;
    // Alternative positions are mapped one by one and those outside the source range are dropped;
    // a list that ends up empty removes the fuzz altogether.
    case CInt_fuzz::e_Alt:
    {
        CRef<CInt_fuzz> alt(new CInt_fuzz);
        alt->SetAlt();
        for (TSeqPos v : fuzz->GetAlt()) {
            if (CanMap(v, v, false, eNa_strand_unknown)) {
                alt->SetAlt().push_back(Map_Pos(v));
            }
        }
        if (alt->GetAlt().empty()) {
            fuzz.Reset();
        } else {
            fuzz = alt;
        }
        break;
    }
    case CInt_fuzz::e_Range:
    {
        TSeqPos min = fuzz->GetRange().GetMin();
        TSeqPos max = fuzz->GetRange().GetMax();
        TRange rg;
        // The bounds are clipped like a location. On a reversed range with source 10..19 and
        // destination start 100, a fuzz of 5..12 is cut to 10..12 and becomes 107..109; Map_Range
        // returns ordered bounds, so min stays below max. No fuzz is passed on, hence no codon
        // extension.
        if (CanMap(min, max, false, eNa_strand_unknown)) {
            rg = Map_Range(min, max);
        }
        if (rg.Empty()) {
            fuzz.Reset();
        } else {
            CRef<CInt_fuzz> copy = s_CopyFuzz(*fuzz);
            copy->SetRange().SetMin(rg.GetFrom());
            copy->SetRange().SetMax(rg.GetTo());
            fuzz = copy;
        }
        break;
    }
    default:
        break;
    }
}

// The pair holds the fuzz of the low end first. On a reversed mapping the two are swapped before
// each is converted, since the source's low end becomes the destination's high end.
CMappingRange::TRangeFuzz CMappingRange::Map_Fuzz(const TRangeFuzz& fuzz) const
{
    TRangeFuzz res = m_Reverse ? TRangeFuzz(fuzz.second, fuzz.first) : fuzz;
    x_Map_Fuzz(res.first);
    x_Map_Fuzz(res.second);
    return res;
}


// Files the range under its source id, with the inclusive source end turned into the half-open key
// that the range map is searched by.
void CMappingRanges::AddConversion(CRef<CMappingRange> cvt)
{
    m_IdMap[cvt->GetSrcId()].insert(
        TRange(cvt->GetSrcFrom(), cvt->GetSrcTo() + 1), cvt);
}

// Returns the new range as well, so the caller can still set its group; x_AddConversion and
// x_AdjustSeqTypesToProt do so.
CRef<CMappingRange> CMappingRanges::AddConversion(
    CSeq_id_Handle src_id, TSeqPos src_from, TSeqPos src_length,
    ENa_strand src_strand, CSeq_id_Handle dst_id, TSeqPos dst_from,
    ENa_strand dst_strand, bool ext_to, int frame, TSeqPos src_bioseq_len,
    TSeqPos dst_len)
{
    CRef<CMappingRange> cvt(new CMappingRange(src_id, src_from, src_length,
                                              src_strand, dst_id, dst_from,
                                              dst_strand, ext_to, frame,
                                              src_bioseq_len, dst_len));
    AddConversion(cvt);
    return cvt;
}

CMappingRanges::TRangeIterator
CMappingRanges::BeginMappingRanges(CSeq_id_Handle id, TSeqPos from,
                                   TSeqPos to) const
{
    // Both bounds are inclusive and an id without mappings gives an iterator that tests false. The
    // largest usable "to" is 0xFFFFFFFE: adding one to 0xFFFFFFFF would wrap to zero and make the
    // search range empty.
    TIdMap::const_iterator ranges = m_IdMap.find(id);
    if (ranges == m_IdMap.end()) {
        return TRangeIterator();
    }
    return ranges->second.begin(TRange(from, to + 1));
}


/////////////////////////////////////////////////////////////////////////////
// Sequence information, exception, message

IMapper_Sequence_Info::ESeqType
CDefault_Mapper_Sequence_Info::GetSequenceType(const CSeq_id_Handle&)
{
    // With this default the types must come from elsewhere: from SetSeqTypeById, from a feature's
    // kind, from a spliced alignment, or from comparing location lengths in x_InitializeLocs.
    return eSeq_Unknown;
}

// kInvalidSeqPos means "not known". Clipping to sequence ends is then skipped, and a Whole
// location is mapped as an open-ended range.
TSeqPos CDefault_Mapper_Sequence_Info::GetSequenceLength(const CSeq_id_Handle&)
{
    return kInvalidSeqPos;
}

// Without a data source an id is known under its own name alone.
void CDefault_Mapper_Sequence_Info::CollectSynonyms(const CSeq_id_Handle& id,
                                                    TSynonyms& synonyms)
{
    synonyms.insert(id);
}

// The default provider is created on first use and then kept, so later calls return the same
// object. The caller gets a reference and does not own it.
IMapper_Sequence_Info& CSeq_loc_Mapper_Options::GetSeqInfo(void) const
{
    if ( !m_SeqInfo ) {
        m_SeqInfo.Reset(new CDefault_Mapper_Sequence_Info);
    }
    return *m_SeqInfo;
}

const char* CAnnotMapperException::GetErrCodeString(void) const
{
    switch (GetErrCode()) {
    case eBadLocation:   return "eBadLocation";
    case eUnknownLength: return "eUnknownLength";
    case eBadAlignment:  return "eBadAlignment";
    case eBadFeature:    return "eBadFeature";
    case eCanNotMap:     return "eCanNotMap";
    case eOtherError:    return "eOtherError";
    default:             return CException::GetErrCodeString();
    }
}

CSeq_loc_Mapper_Message::CSeq_loc_Mapper_Message(const std::string& text,
                                                 EDiagSev sev, int err_code,
                                                 int sub_code)
    : CMessage_Basic(text, sev, err_code, sub_code),
      m_ObjType(eMsgObj_None)
{
}

// Prints the text first and then the attached object as ASN.1 text. An object that is not set, or
// is not serializable, is shown as NULL.
void CSeq_loc_Mapper_Message::Write(CVornOstream& out) const
{
    CMessage_Basic::Write(out);
    const CSerialObject* obj = dynamic_cast<const CSerialObject*>(
        m_Obj.GetPointerOrNull());
    if (obj) {
        out << MSerial_Format_AsnText() << *obj;
    } else {
        out << "NULL";
    }
}

// The caller owns the returned message. The attached object is shared between the two messages and
// not copied again; the Set methods already made a private copy.
IMessage* CSeq_loc_Mapper_Message::Clone(void) const
{
    CSeq_loc_Mapper_Message* msg = new CSeq_loc_Mapper_Message(
        GetText(), GetSeverity(), GetCode(), GetSubCode());
    msg->m_ObjType = m_ObjType;
    msg->m_Obj = m_Obj;
    return msg;
}

namespace {
// Takes a snapshot, so the message stays valid when the original is later changed or removed from
// its annotation, as s_MapAnnotList may do right after posting.
template <class T>
CRef<CObject> s_CopyObject(const T& obj)
{
    CRef<T> copy(new T);
    copy->Assign(obj);
    return CRef<CObject>(copy.GetPointer());
}
} // namespace

// Each setter changes the object together with its kind tag. The getters cast on the strength of
// that tag, so one must not be changed without the other.
void CSeq_loc_Mapper_Message::SetLoc(const CSeq_loc& loc)
{
    m_Obj = s_CopyObject(loc);
    m_ObjType = eMsgObj_Loc;
}

void CSeq_loc_Mapper_Message::SetFeat(const CSeq_feat& feat)
{
    m_Obj = s_CopyObject(feat);
    m_ObjType = eMsgObj_Feat;
}

void CSeq_loc_Mapper_Message::SetAlign(const CSeq_align& align)
{
    m_Obj = s_CopyObject(align);
    m_ObjType = eMsgObj_Align;
}

void CSeq_loc_Mapper_Message::SetGraph(const CSeq_graph& graph)
{
    m_Obj = s_CopyObject(graph);
    m_ObjType = eMsgObj_Graph;
}

// Returns null when the message holds another kind of object. The tag test is what makes the
// static cast valid.
const CSeq_loc* CSeq_loc_Mapper_Message::GetLoc(void) const
{
    return m_ObjType == eMsgObj_Loc
        ? static_cast<const CSeq_loc*>(m_Obj.GetPointerOrNull()) : 0;
}

const CSeq_feat* CSeq_loc_Mapper_Message::GetFeat(void) const
{
    return m_ObjType == eMsgObj_Feat
        ? static_cast<const CSeq_feat*>(m_Obj.GetPointerOrNull()) : 0;
}

const CSeq_align* CSeq_loc_Mapper_Message::GetAlign(void) const
{
    return m_ObjType == eMsgObj_Align
        ? static_cast<const CSeq_align*>(m_Obj.GetPointerOrNull()) : 0;
}

const CSeq_graph* CSeq_loc_Mapper_Message::GetGraph(void) const
{
    return m_ObjType == eMsgObj_Graph
        ? static_cast<const CSeq_graph*>(m_Obj.GetPointerOrNull()) : 0;
}

// Object and tag are cleared together, after which the typed getters return null.
void CSeq_loc_Mapper_Message::ResetObject(void)
{
    m_Obj.Reset();
    m_ObjType = eMsgObj_None;
}

// Ranges are appended in the order in which pieces are mapped, not sorted by position. Copying the
// graph values later follows that order; the total range merely grows to cover them.
void CGraphRanges::AddRange(const TRange& rg)
{
    m_Ranges.push_back(rg);
    m_TotalRange.CombineWith(rg);
}


/////////////////////////////////////////////////////////////////////////////
// The mapper: construction, types, synonyms, lengths

CSeq_loc_Mapper_Base::CSeq_loc_Mapper_Base(CSeq_loc_Mapper_Options options)
    : CSeq_loc_Mapper_Base(new CMappingRanges, options)
{
}

// The constructor that the others end up in. It starts with merging off, gaps preserved and group
// 0, which x_AddConversion reads as "no group". The given mapping ranges are kept by reference, so
// a caller that holds them too shares them with the mapper.
CSeq_loc_Mapper_Base::CSeq_loc_Mapper_Base(CMappingRanges* mapping_ranges,
                                           CSeq_loc_Mapper_Options options)
    : m_MergeMode(eMerge_None),
      m_GapMode(eGap_Preserve),
      m_MiscFlags(fTrimSpliced),
      m_HadUnmapped(false),
      m_LastTruncated(false),
      m_Mappings(mapping_ranges),
      m_CurrentGroup(0),
      m_FuzzOption(0),
      m_MapOptions(options)
{
}

// Builds the mapping from two locations that are read in parallel; x_InitializeLocs works out the
// sequence types and pairs the pieces.
CSeq_loc_Mapper_Base::CSeq_loc_Mapper_Base(const CSeq_loc& source,
                                           const CSeq_loc& target,
                                           CSeq_loc_Mapper_Options options)
    : CSeq_loc_Mapper_Base(options)
{
    x_InitializeLocs(source, target);
}

CSeq_loc_Mapper_Base::CSeq_loc_Mapper_Base(const CSeq_feat& map_feat,
                                           EFeatMapDirection dir,
                                           CSeq_loc_Mapper_Options options)
    : CSeq_loc_Mapper_Base(options)
{
    x_InitializeFeat(map_feat, dir);
}

CSeq_loc_Mapper_Base::~CSeq_loc_Mapper_Base(void)
{
}

// Creates the object that converts an alignment with this mapper's ranges. It receives a reference
// to the mapper, so the mapper has to outlive it; x_MapSeq_align takes the raw pointer into a
// reference-counted one.
CSeq_align_Mapper_Base*
CSeq_loc_Mapper_Base::InitAlignMapper(const CSeq_align& src_align)
{
    return new CSeq_align_Mapper_Base(src_align, *this);
}

bool CSeq_loc_Mapper_Base::GetNonMappingAsNull(void)
{
    return VORN_PARAM_TYPE(Mapper, NonMapping_As_Null)::GetDefault();
}

void CSeq_loc_Mapper_Base::x_SetMiscFlag(EMiscFlags flag, bool value)
{
    m_MiscFlags = value ? (m_MiscFlags | flag) : (m_MiscFlags & ~flag);
}

// Tells whether merged runs must be put at the front of the result. The argument is a strand
// index. In the Contained and All modes the strand decides, with index 0 read as forward; in the
// other modes it is whether the source and target locations used for construction ran in opposite
// directions.
bool CSeq_loc_Mapper_Base::x_ReverseRangeOrder(int str) const
{
    if (m_MergeMode == eMerge_Contained || m_MergeMode == eMerge_All) {
        return str != 0 && s_IsReverse(ENa_strand(str - 1));
    }
    return m_Mappings->GetReverseSrc() != m_Mappings->GetReverseDst();
}

CSeq_id_Handle
CSeq_loc_Mapper_Base::CollectSynonyms(const CSeq_id_Handle& id) const
{
    // Maps an id to its primary id, the key of the type, length and mapping tables. The first id
    // asked about becomes the primary for its synonyms: after a call for A with synonyms A and B,
    // a call for B returns A. Asking in a different order would therefore pick a different
    // primary.
    auto found = m_SynonymMap.find(id);
    if (found != m_SynonymMap.end()) {
        return found->second;
    }
    TSynonyms synonyms;
    m_MapOptions.GetSeqInfo().CollectSynonyms(id, synonyms);
    for (const CSeq_id_Handle& syn : synonyms) {
        m_SynonymMap[syn] = id;
        TSeq_id_HandleSet matches;
        // Ids that match a synonym are registered too, so a location may name the sequence by one
        // of those forms and still reach the same entries.
        syn.GetSeqId()->GetMatchingIds(matches);
        for (const CSeq_id_Handle& match : matches) {
            m_SynonymMap[match] = id;
        }
    }
    return id;
}

// Guarantees a set that is not empty: if the provider reports nothing, the id itself is put in.
// Searching an alignment for the target then works without a data source.
void CSeq_loc_Mapper_Base::CollectSynonyms(const CSeq_id_Handle& id,
                                           TSynonyms& synonyms) const
{
    m_MapOptions.GetSeqInfo().CollectSynonyms(id, synonyms);
    if (synonyms.empty()) {
        synonyms.insert(id);
    }
}

CSeq_id_Handle
CSeq_loc_Mapper_Base::x_GetPrimaryId(const CSeq_id_Handle& synonym) const
{
    // Plain lookup that neither asks the provider nor records anything. An id that has not been
    // registered is returned as it is.
    auto found = m_SynonymMap.find(synonym);
    return found != m_SynonymMap.end() ? found->second : synonym;
}

// Compares handles for equality, so the set has to list the forms that should match.
bool CSeq_loc_Mapper_Base::x_IsSynonym(const CSeq_id& id,
                                       const TSynonyms& synonyms) const
{
    CSeq_id_Handle idh = CSeq_id_Handle::GetHandle(id);
    for (const CSeq_id_Handle& syn : synonyms) {
        if (syn == idh) {
            return true;
        }
    }
    return false;
}

CSeq_loc_Mapper_Base::ESeqType
CSeq_loc_Mapper_Base::GetSeqType(const CSeq_id_Handle& idh) const
{
    // Looks up the id exactly as given, then asks the provider. Just a known answer is stored, so
    // an unknown type is asked for again next time and can still be learned later.
    auto found = m_SeqTypes.find(idh);
    if (found != m_SeqTypes.end()) {
        return found->second;
    }
    ESeqType seqtype = m_MapOptions.GetSeqInfo().GetSequenceType(idh);
    if (seqtype != IMapper_Sequence_Info::eSeq_Unknown) {
        SetSeqTypeById(idh, seqtype);
    }
    return seqtype;
}

CSeq_loc_Mapper_Base::ESeqType
CSeq_loc_Mapper_Base::GetSeqTypeById(const CSeq_id_Handle& idh) const
{
    // Goes through the primary id first. Callers that may hold a synonym need this one rather than
    // GetSeqType.
    CSeq_id_Handle primary = CollectSynonyms(idh);
    auto found = m_SeqTypes.find(primary);
    return found != m_SeqTypes.end() ? found->second : GetSeqType(primary);
}

CSeq_loc_Mapper_Base::ESeqType
CSeq_loc_Mapper_Base::GetSeqTypeById(const CSeq_id& id) const
{
    return GetSeqTypeById(CSeq_id_Handle::GetHandle(id));
}

// Records a type under the primary id. Unknown is ignored and repeating the same type is harmless,
// but a different type throws: ranges may already have been scaled by the old one, and changing it
// would make their coordinates wrong.
void CSeq_loc_Mapper_Base::SetSeqTypeById(const CSeq_id_Handle& idh,
                                          ESeqType seqtype) const
{
    if (seqtype == IMapper_Sequence_Info::eSeq_Unknown) {
        return;
    }
    CSeq_id_Handle primary = CollectSynonyms(idh);
    auto found = m_SeqTypes.find(primary);
    if (found == m_SeqTypes.end()) {
        m_SeqTypes[primary] = seqtype;
    } else if (found->second != seqtype) {
        VORN_THROW(CAnnotMapperException, eOtherError,
                   "Attempt to modify a known sequence type.");
    }
}

// Length in the sequence's own units, so protein callers multiply it by three where they need
// internal units. An unknown length is cached as well, which spares a second query to the
// provider.
TSeqPos CSeq_loc_Mapper_Base::GetSequenceLength(const CSeq_id& id) const
{
    CSeq_id_Handle primary = CollectSynonyms(CSeq_id_Handle::GetHandle(id));
    auto found = m_LengthMap.find(primary);
    if (found != m_LengthMap.end()) {
        return found->second;
    }
    TSeqPos len = m_MapOptions.GetSeqInfo().GetSequenceLength(primary);
    m_LengthMap[primary] = len;
    return len;
}

TSeqPos CSeq_loc_Mapper_Base::x_GetRangeLength(const CSeq_loc_CI& it) const
{
    // A reverse Whole location is measured from its far end, so it needs the real sequence length;
    // other pieces use the length of the range itself.
    if (it.IsWhole() && s_IsReverse(it.GetStrand())) {
        return GetSequenceLength(it.GetSeq_id());
    }
    return it.GetRange().GetLength();
}

// Finds the common sequence type and the total length of a location, the latter in residues and
// not in internal units. Returns true if no part with an id had an unknown type. Parts without an
// id, such as gaps, are passed over.
bool CSeq_loc_Mapper_Base::x_CheckSeqTypes(const CSeq_loc& loc,
                                           ESeqType& seqtype,
                                           TSeqPos& len) const
{
    seqtype = IMapper_Sequence_Info::eSeq_Unknown;
    len = 0;
    bool all_known = true;
    bool have_known = false;
    // Remembers a conflict. Without it the types nuc, prot, nuc would end as nuc, because the last
    // part would look like a fresh start.
    bool mixed = false;
    for (CSeq_loc_CI it(loc); it; ++it) {
        CSeq_id_Handle idh = it.GetSeq_id_Handle();
        if ( !idh ) {
            continue;
        }
        CSeq_id_Handle primary = CollectSynonyms(idh);
        auto found = m_SeqTypes.find(primary);
        ESeqType it_type = found != m_SeqTypes.end() ? found->second
                                                     : GetSeqType(primary);
        if (it_type == IMapper_Sequence_Info::eSeq_Unknown) {
            all_known = false;
        }
        if ( mixed ) {
            // unknown for good
        } else if ( !have_known ) {
            if (it_type != IMapper_Sequence_Info::eSeq_Unknown) {
                seqtype = it_type;
                have_known = true;
            }
        } else if (it_type != seqtype) {
            seqtype = IMapper_Sequence_Info::eSeq_Unknown;
            mixed = true;
        }
        // One Whole part of unknown length makes the total unknown, and it stays so; adding to
        // kInvalidSeqPos would wrap to a small, believable number.
        if (len == kInvalidSeqPos) {
            continue;
        }
        if (it.IsWhole()) {
            TSeqPos whole = GetSequenceLength(it.GetSeq_id());
            len = whole == kInvalidSeqPos ? kInvalidSeqPos : len + whole;
        } else {
            len += it.GetRange().GetLength();
        }
    }
    return all_known;
}

CSeq_loc_Mapper_Base::ESeqType
CSeq_loc_Mapper_Base::x_ForceSeqTypes(const CSeq_loc& loc) const
{
    // Gives the parts of a location whose type is not known the type that the others agree on.
    // Returns unknown and changes nothing when no part has a type; two different known types
    // throw, since there is then no single width for the location.
    ESeqType ret = IMapper_Sequence_Info::eSeq_Unknown;
    std::set<CSeq_id_Handle> handles;
    for (CSeq_loc_CI it(loc); it; ++it) {
        CSeq_id_Handle idh = it.GetSeq_id_Handle();
        if ( !idh ) {
            continue;
        }
        CSeq_id_Handle primary = CollectSynonyms(idh);
        handles.insert(primary);
        auto found = m_SeqTypes.find(primary);
        if (found == m_SeqTypes.end()) {
            continue;
        }
        if (ret == IMapper_Sequence_Info::eSeq_Unknown) {
            ret = found->second;
        } else if (ret != found->second) {
            VORN_THROW(CAnnotMapperException, eBadLocation,
                       "Unable to detect sequence types in the locations.");
        }
    }
    if (ret != IMapper_Sequence_Info::eSeq_Unknown) {
        // The types are written after the whole location has been read, so a conflict found on the
        // way leaves the table as it was.
        for (const CSeq_id_Handle& h : handles) {
            m_SeqTypes[h] = ret;
        }
    }
    return ret;
}

// Rescales the mapper when its sequences turn out to be proteins after ranges were recorded with a
// width of one. Nothing happens if the id is not the source of a mapping. If one of the source
// types is already known it throws, because the ranges of that sequence may be in the right units
// already.
void CSeq_loc_Mapper_Base::x_AdjustSeqTypesToProt(const CSeq_id_Handle& idh)
{
    CSeq_id_Handle primary = x_GetPrimaryId(idh);
    bool found = false;
    bool have_known = false;
    for (const auto& id_ranges : m_Mappings->GetIdMap()) {
        if (id_ranges.first == primary) {
            found = true;
        }
        if (GetSeqTypeById(id_ranges.first) != IMapper_Sequence_Info::eSeq_Unknown) {
            have_known = true;
        }
    }
    if ( !found ) {
        return;
    }
    if (have_known) {
        VORN_THROW(CAnnotMapperException, eOtherError,
                   "Can not adjust sequence types to protein.");
    }
    // The old set is held by its own reference while a new one is filled, since the source bounds
    // are search keys and cannot be multiplied in place.
    CRef<CMappingRanges> old_mappings = m_Mappings;
    m_Mappings.Reset(new CMappingRanges);
    // kInvalidSeqPos is a marker and not a position, so it must survive the scaling.
    auto times3 = [](TSeqPos v) { return v == kInvalidSeqPos ? v : v * 3; };
    for (const auto& id_ranges : old_mappings->GetIdMap()) {
        SetSeqTypeById(id_ranges.first, IMapper_Sequence_Info::eSeq_Prot);
        for (auto it = id_ranges.second.begin(); it; ++it) {
            const CMappingRange& old = *it->second;
            // Start and length are scaled, not start and end: 10..19 has length 10 and becomes
            // start 30 with length 30, that is 30..59. Tripling the inclusive end would give 57
            // and cut the last codon.
            TSeqPos len = old.GetSrcTo() - old.GetSrcFrom() + 1;
            // Frame, source length and destination length are passed as unset, so the rebuilt
            // ranges do no codon extension in Map_Range.
            CRef<CMappingRange> cvt = m_Mappings->AddConversion(
                old.GetSrcId(), times3(old.GetSrcFrom()), times3(len),
                old.GetSrcStrand(), old.GetDstId(), times3(old.GetDstFrom()),
                old.GetDstStrand(), old.GetExtendTo(), 0, kInvalidSeqPos,
                kInvalidSeqPos);
            cvt->SetGroup(old.GetGroup());
        }
    }
    // The recorded destination ranges are scaled too, as x_PreserveDestinationLocs expects them in
    // internal units.
    for (TDstIdMap& by_id : m_DstRanges) {
        for (auto& id_list : by_id) {
            for (TRange& rg : id_list.second) {
                if (rg.IsWhole()) {
                    continue;
                }
                rg = rg.Empty() ? TRange::GetEmpty()
                                : TRange(rg.GetFrom() * 3, rg.GetToOpen() * 3);
            }
        }
    }
}


/////////////////////////////////////////////////////////////////////////////
// Adding mapping ranges

void CSeq_loc_Mapper_Base::x_NextMappingRange(
    const CSeq_id& src_id, TSeqPos& src_start, TSeqPos& src_len,
    ENa_strand src_strand, const CSeq_id& dst_id, TSeqPos& dst_start,
    TSeqPos& dst_len, ENa_strand dst_strand, const CInt_fuzz* fuzz_from,
    const CInt_fuzz* fuzz_to, int frame, TSeqPos src_bioseq_len)
{
    // Pairs the start of one source run with the start of one destination run over the shorter of
    // the two lengths, and writes what is left of the longer one back through the reference
    // arguments. On return at least one length is 0, which is what lets callers loop and move to
    // the next piece. Source 0 with length 30 against destination 100 with length 12 records 0..11
    // to 100..111 and leaves source 12 with length 18.
    TSeqPos cvt_src_start = src_start;
    TSeqPos cvt_dst_start = dst_start;
    TSeqPos cvt_length;
    // Saved before the length is consumed; Map_Range needs the full remaining destination length
    // to see how far a partial codon may extend.
    TSeqPos given_dst_len = dst_len;

    if (src_len == dst_len) {
        if (src_len == kInvalidSeqPos) {
            // both run to the end of their sequences
            TSeqPos slen = GetSequenceLength(src_id);
            src_len = slen == kInvalidSeqPos ? slen : slen - src_start;
            TSeqPos dlen = GetSequenceLength(dst_id);
            dst_len = dlen == kInvalidSeqPos ? dlen : dlen - dst_start;
        }
        cvt_length = src_len;
        src_len = 0;
        dst_len = 0;
    } else if (src_len > dst_len) {
        cvt_length = dst_len;
        // A reverse run is read from its high end, so the piece is cut there and the start stays
        // put. Source 0..29 on minus against 12 destination positions gives 18..29 and leaves
        // 0..17. A forward run is cut at the low end and its start moves up.
        if (s_IsReverse(src_strand)) {
            cvt_src_start = src_start + src_len - dst_len;
        } else {
            src_start += dst_len;
        }
        // An open-ended run keeps kInvalidSeqPos as its length, because subtracting from the
        // marker would turn it into an ordinary number.
        if (src_len != kInvalidSeqPos) {
            src_len -= dst_len;
        }
        dst_len = 0;
    } else {
        cvt_length = src_len;
        // The same for a destination that is longer than the source: on the reverse strand the
        // piece comes from the high end.
        if (s_IsReverse(dst_strand)) {
            cvt_dst_start = dst_start + dst_len - src_len;
        } else {
            dst_start += src_len;
        }
        if (dst_len != kInvalidSeqPos) {
            dst_len -= src_len;
        }
        src_len = 0;
    }

    // Extension over a partial last codon is allowed just for protein to nucleotide, and just if
    // the destination is partial at its biological end. That end is the low one on a reverse
    // strand, with a "less than" limit, and the high one otherwise, with "greater than".
    bool ext_to = false;
    if (GetSeqTypeById(src_id) == IMapper_Sequence_Info::eSeq_Prot &&
        GetSeqTypeById(dst_id) == IMapper_Sequence_Info::eSeq_Nuc) {
        ext_to = s_IsReverse(dst_strand) ? s_IsLim(fuzz_from, CInt_fuzz::eLim_lt)
                                         : s_IsLim(fuzz_to, CInt_fuzz::eLim_gt);
    }
    x_AddConversion(src_id, cvt_src_start, src_strand, dst_id, cvt_dst_start,
                    dst_strand, cvt_length, ext_to, frame, src_bioseq_len,
                    given_dst_len);
}

void CSeq_loc_Mapper_Base::x_AddConversion(
    const CSeq_id& src_id, TSeqPos src_start, ENa_strand src_strand,
    const CSeq_id& dst_id, TSeqPos dst_start, ENa_strand dst_strand,
    TSeqPos length, bool ext_right, int frame, TSeqPos src_bioseq_len,
    TSeqPos dst_length)
{
    // The outer index is the plain strand value here, not the strand index used for mapped ranges.
    // The table grows when a larger strand value turns up.
    if (m_DstRanges.size() <= size_t(dst_strand)) {
        m_DstRanges.resize(size_t(dst_strand) + 1);
    }
    CSeq_id_Handle src_idh = CSeq_id_Handle::GetHandle(src_id);
    CSeq_id_Handle dst_idh = CSeq_id_Handle::GetHandle(dst_id);
    // Ranges are filed under the primary source id, because x_MapInterval looks them up that way.
    // The destination keeps the id that the caller supplied, which is the one that appears in
    // results.
    CSeq_id_Handle src_primary = CollectSynonyms(src_idh);

    if (m_MapOptions.GetFlags() & CSeq_loc_Mapper_Options::fClipToSeqEnds) {
        // When the two sides run in opposite directions, positions cut from the high end of one
        // side belong to the low end of the other, so that other start has to move.
        bool opposite = s_IsReverse(src_strand) != s_IsReverse(dst_strand);
        TSeqPos slen = GetSequenceLength(src_id);
        if (slen != kInvalidSeqPos && slen != 0) {
            if (GetSeqType(src_idh) == IMapper_Sequence_Info::eSeq_Prot) {
                // Starts and lengths are in internal units, so the protein length must be tripled
                // before it is compared.
                slen *= 3;
            }
            if (slen - src_start < length) {
                // Source start 90 with length 20 on a sequence of 100 is cut by 10 to a length of
                // 10. On opposite strands the destination start then goes up by 10; on the same
                // direction it stays.
                TSeqPos over = length - (slen - src_start);
                length = slen - src_start;
                if (opposite) {
                    dst_start += over;
                }
            }
        }
        TSeqPos dlen = GetSequenceLength(dst_id);
        if (dlen != kInvalidSeqPos && dlen != 0) {
            if (GetSeqType(dst_idh) == IMapper_Sequence_Info::eSeq_Prot) {
                dlen *= 3;
            }
            if (dlen - dst_start < length) {
                // The destination is clipped with the length already reduced by the source. The
                // recorded destination length is lowered by the same amount and stops at 0, as an
                // unsigned value would wrap.
                TSeqPos over = length - (dlen - dst_start);
                length = dlen - dst_start;
                if (opposite) {
                    src_start += over;
                }
                if (dst_length != kInvalidSeqPos) {
                    dst_length = dst_length > over ? dst_length - over : 0;
                }
            }
        }
    }

    CRef<CMappingRange> cvt = m_Mappings->AddConversion(
        src_primary, src_start, length, src_strand, dst_idh, dst_start,
        dst_strand, ext_right, frame, src_bioseq_len, dst_length);
    // Group 0 is the default of a new range, so it needs no call. Groups matter in the ByGroup
    // merge mode, where pieces of different groups are kept apart.
    if (m_CurrentGroup != 0) {
        cvt->SetGroup(m_CurrentGroup);
    }
    // Remembered half-open, in internal units, for x_PreserveDestinationLocs.
    m_DstRanges[size_t(dst_strand)][dst_idh].push_back(
        TRange(dst_start, dst_start + length));
}


/////////////////////////////////////////////////////////////////////////////
// Mappings from locations and features

TSeqPos CSeq_loc_Mapper_Base::x_WholePieceLength(const CSeq_loc_CI& it,
                                                 bool single_id,
                                                 TSeqPos width) const
{
    // A Whole piece of a location with a single id is left open-ended, so x_NextMappingRange takes
    // its length from the other side. With several ids, or with clipping to sequence ends, the
    // real length is needed; it is returned in internal units, or as kInvalidSeqPos if unknown.
    if (single_id && !(m_MapOptions.GetFlags() &
                       CSeq_loc_Mapper_Options::fClipToSeqEnds)) {
        return kInvalidSeqPos;
    }
    TSeqPos len = GetSequenceLength(it.GetSeq_id());
    return len == kInvalidSeqPos ? len : len * width;
}

namespace {

/// The next source or target run of a location being paired.
struct SLocRun
{
    // Start and length are in internal units and change as pieces are taken off. A start of
    // kInvalidSeqPos with length 0 marks an empty piece.
    TSeqPos        start = 0;
    TSeqPos        len = 0;
    CSeq_id_Handle id;
    bool           reverse = false;
};

// False both for a location that mixes ids and for one that has no id at all.
bool s_SingleId(const CSeq_loc& loc)
{
    const CSeq_id* id = 0;
    return loc.CheckId(id, false) && id != 0;
}

} // namespace

// Turns two locations into mapping ranges in three stages: settle the type of each side, compare
// the lengths, then walk both locations together through x_NextMappingRange. A frame of 0 means
// none; a frame belongs to a nucleotide side. The types come first because they decide the width
// by which starts and lengths are multiplied.
void CSeq_loc_Mapper_Base::x_InitializeLocs(const CSeq_loc& source,
                                            const CSeq_loc& target,
                                            int src_frame, int dst_frame)
{
    if (source.IsEmpty() || target.IsEmpty()) {
        return;
    }
    const ESeqType kUnknown = IMapper_Sequence_Info::eSeq_Unknown;
    const ESeqType kNuc = IMapper_Sequence_Info::eSeq_Nuc;
    const ESeqType kProt = IMapper_Sequence_Info::eSeq_Prot;

    ESeqType src_type, dst_type;
    TSeqPos src_len, dst_len;
    bool src_known = x_CheckSeqTypes(source, src_type, src_len);
    bool dst_known = x_CheckSeqTypes(target, dst_type, dst_len);
    // A reading frame makes sense on nucleotides alone, so it settles an unknown type and
    // contradicts a protein one.
    if (src_frame != 0) {
        if (src_type == kUnknown) {
            src_type = kNuc;
        } else if (src_type != kNuc) {
            VORN_THROW(CAnnotMapperException, eBadLocation,
                       "Frame can not be specified for a protein source location.");
        }
    }
    if (dst_frame != 0) {
        if (dst_type == kUnknown) {
            dst_type = kNuc;
        } else if (dst_type != kNuc) {
            VORN_THROW(CAnnotMapperException, eBadLocation,
                       "Frame can not be specified for a protein target location.");
        }
    }
    // A frame on one side implies translation, so the other side is taken as protein if its type
    // is unknown.
    if (src_frame != 0 && dst_frame == 0 && dst_type == kUnknown) {
        dst_type = kProt;
    } else if (dst_frame != 0 && src_frame == 0 && src_type == kUnknown) {
        src_type = kProt;
    }

    // Guessing is needed just when some part had no known type. Types known for other parts of the
    // same location are tried first, and the lengths last.
    if ( !(src_known && dst_known) ) {
        if (src_type == kUnknown) {
            src_type = x_ForceSeqTypes(source);
        }
        if (dst_type == kUnknown) {
            dst_type = x_ForceSeqTypes(target);
        }
        if (src_type == kUnknown || dst_type == kUnknown) {
            // the lengths tell
            if (src_len == kInvalidSeqPos || dst_len == kInvalidSeqPos) {
                // The length rules below compare totals, so they cannot work with a side whose
                // length is unknown.
                VORN_THROW(CAnnotMapperException, eBadLocation,
                           "Undefined location length -- unable to detect sequence type");
            }
            // Equal lengths mean the same type on both sides. If neither is known both stay
            // unknown and are mapped one to one with a width of 1.
            if (src_len == dst_len) {
                if (src_type != kUnknown) {
                    dst_type = src_type;
                } else {
                    src_type = dst_type;
                }
            } else if (dst_len == src_len / 3 || src_len == 3 * dst_len + 3) {
                // A third of the length, or a third less one residue for a stop codon, suggests
                // translation: 303 bases fit 101 residues directly and 100 residues with a stop. A
                // type that is already known and disagrees is an error rather than something to
                // override.
                if ((src_type != kUnknown && src_type != kNuc) ||
                    (dst_type != kUnknown && dst_type != kProt)) {
                    VORN_THROW(CAnnotMapperException, eBadLocation,
                               "Sequence types (nuc to prot) are inconsistent with location lengths");
                }
                src_type = kNuc;
                dst_type = kProt;
            } else if (src_len == dst_len / 3 || dst_len == 3 * src_len + 3) {
                // The same rule with the two sides exchanged, for protein to nucleotide.
                if ((src_type != kUnknown && src_type != kProt) ||
                    (dst_type != kUnknown && dst_type != kNuc)) {
                    VORN_THROW(CAnnotMapperException, eBadLocation,
                               "Sequence types (prot to nuc) are inconsistent with location lengths");
                }
                src_type = kProt;
                dst_type = kNuc;
            } else {
                VORN_THROW(CAnnotMapperException, eBadLocation,
                           "Wrong location length -- unable to detect sequence type");
            }
        }
    }

    if (src_len != kInvalidSeqPos && dst_len != kInvalidSeqPos) {
        if (src_frame != 0) {
            // Bases before the first complete codon are not translated, so they are left out of
            // the comparison: frame 3 removes two.
            src_len = src_len + 1 - TSeqPos(src_frame);
        }
        if (dst_frame != 0) {
            dst_len = dst_len + 1 - TSeqPos(dst_frame);
        }
        if (src_type == kNuc && dst_type == kProt) {
            // A stop codon has no residue in the protein. For 303 bases and 100 residues the
            // protein length is counted as 101, and the comparison below then finds 303 on both
            // sides and stays silent.
            if (s_SingleId(target) && src_len == (dst_len + 1) * 3) {
                dst_len += 1;   // the source includes a stop codon
            } else if (src_len / 3 == dst_len && src_len != 3 * dst_len) {
                ERR_POST_XX(kErrCodeLocMapper, 28, Info
                            << "Source and destination lengths do not match, dropping "
                            << src_len % 3 << " overhanging bases on source location");
            }
            TSeqPos t = 3 * dst_len;
            // Warns from a difference of three bases upwards. It is written with additions on both
            // sides, because a difference of unsigned lengths would wrap when the first is the
            // smaller.
            if (src_len + 3 <= t || t + 3 <= src_len) {
                ERR_POST_XX(kErrCodeLocMapper, 31, Warning
                            << "Source and destination lengths do not match.");
            }
        } else if (src_type == kProt && dst_type == kNuc) {
            if (s_SingleId(source) && dst_len == (src_len + 1) * 3) {
                src_len += 1;
            } else if (dst_len / 3 == src_len && dst_len != 3 * src_len) {
                ERR_POST_XX(kErrCodeLocMapper, 28, Info
                            << "Source and destination lengths do not match, dropping "
                            << dst_len % 3 << " overhanging bases on destination location");
            }
            TSeqPos t = 3 * src_len;
            if (dst_len + 3 <= t || t + 3 <= dst_len) {
                ERR_POST_XX(kErrCodeLocMapper, 31, Warning
                            << "Source and destination lengths do not match.");
            }
        } else if (src_len != dst_len) {
            ERR_POST_XX(kErrCodeLocMapper, 31, Warning
                        << "Source and destination lengths do not match.");
        }
    }

    // A protein position covers three internal ones, so translated sequences line up base by base.
    // Unknown types get a width of 1.
    TSeqPos src_width = src_type == kProt ? 3 : 1;
    TSeqPos dst_width = dst_type == kProt ? 3 : 1;
    bool src_single = s_SingleId(source);
    bool dst_single = s_SingleId(target);

    CSeq_loc_CI src_it(source);
    CSeq_loc_CI dst_it(target);
    // Reads the current piece of one side into a run in internal units. The run is then consumed
    // step by step, while the iterator still points at the original piece for id, strand and fuzz.
    auto take_run = [this](const CSeq_loc_CI& it, bool single, TSeqPos width) {
        SLocRun run;
        if (it.IsWhole()) {
            run.start = 0;
            run.len = x_WholePieceLength(it, single, width);
        } else if (it.GetRange().NotEmpty()) {
            run.start = it.GetRange().GetFrom() * width;
            run.len = x_GetRangeLength(it) * width;
        } else {
            run.start = kInvalidSeqPos;
            run.len = 0;
        }
        run.id = it.GetSeq_id_Handle();
        run.reverse = s_IsReverse(it.GetStrand());
        return run;
    };
    SLocRun src = take_run(src_it, src_single, src_width);
    SLocRun dst = take_run(dst_it, dst_single, dst_width);

    // Drops the bases before the first full codon from the first piece. The length test leaves at
    // least one base and keeps the unsigned length from wrapping.
    if (src_frame != 0 && dst_type == kProt && src.start != kInvalidSeqPos &&
        TSeqPos(src_frame) <= src.len) {
        // On a reverse strand the first bases are at the high end, so just the length shrinks.
        // Start 100, length 30 and frame 2 gives 101 with 29 on the forward strand, and 100 with
        // 29, or 100..128, on the reverse.
        if ( !s_IsReverse(source.GetStrand()) ) {
            src.start += TSeqPos(src_frame) - 1;
        }
        src.len = src.len + 1 - TSeqPos(src_frame);
    }
    if (dst_frame != 0 && src_type == kProt && dst.start != kInvalidSeqPos &&
        TSeqPos(dst_frame) <= dst.len) {
        if ( !s_IsReverse(target.GetStrand()) ) {
            dst.start += TSeqPos(dst_frame) - 1;
        }
        dst.len = dst.len + 1 - TSeqPos(dst_frame);
    }

    // Map_Range compares a mapped end with this value to see whether it is the end of the source.
    // With one id that is the sequence length, otherwise the summed length of the location.
    TSeqPos src_bioseq_len = src_len;
    if (src_single) {
        src_bioseq_len = GetSequenceLength(src_it.GetSeq_id());
    }
    if (src_bioseq_len != kInvalidSeqPos) {
        // The compared positions are in internal units, so this has to be too; the unknown marker
        // is left alone.
        src_bioseq_len *= src_width;
    }

    // A fresh group for this pair of locations, so its ranges do not merge by group with those
    // from an earlier call.
    ++m_CurrentGroup;
    // If both frames were set the source's would win; x_InitializeFeat sets one of them at most.
    int frame = src_frame != 0 ? src_frame : dst_frame;

    // a run that does not continue the previous one of its side starts a group
    auto continues = [](const SLocRun& prev, const SLocRun& cur) {
        // On the reverse strand the next piece has to end where the previous one began: after
        // start 50 with length 10, a piece at 40 with length 10 continues it. On the forward
        // strand the next start has to equal the previous end.
        return cur.reverse ? cur.start + cur.len == prev.start
                           : prev.start + prev.len == cur.start;
    };
    bool have_prev = false;
    SLocRun prev_src, prev_dst;
    // Stops as soon as one side runs out; what remains of the other gets no mapping.
    while (src_it && dst_it) {
        if (src_type != kUnknown) {
            // The types are recorded before the range is added, since x_NextMappingRange reads
            // them back to decide on the codon extension and clipping uses them to scale sequence
            // lengths.
            SetSeqTypeById(src_it.GetSeq_id_Handle(), src_type);
        }
        if (dst_type != kUnknown) {
            SetSeqTypeById(dst_it.GetSeq_id_Handle(), dst_type);
        }
        if (have_prev) {
            if (src.id == prev_src.id && src.reverse == prev_src.reverse &&
                !continues(prev_src, src)) {
                ++m_CurrentGroup;
            }
            if (dst.id == prev_dst.id && dst.reverse == prev_dst.reverse &&
                !continues(prev_dst, dst)) {
                ++m_CurrentGroup;
            }
        }
        prev_src = src;
        prev_dst = dst;
        have_prev = true;

        // Uses up at least one of the two runs, so one of the iterators below moves on and the
        // loop ends. Fuzz is taken from the destination piece, as it is the destination's partial
        // end that allows an extension.
        x_NextMappingRange(src_it.GetSeq_id(), src.start, src.len,
                           src_it.GetStrand(), dst_it.GetSeq_id(), dst.start,
                           dst.len, dst_it.GetStrand(), dst_it.GetFuzzFrom(),
                           dst_it.GetFuzzTo(), frame, src_bioseq_len);

        if (src.len == 0) {
            SLocRun left = src;
            ++src_it;
            if (src_it) {
                src = take_run(src_it, src_single, src_width);
                // A new sequence or a change of direction cannot continue the earlier piece, so it
                // opens a new group.
                if (src.id != left.id || src.reverse != left.reverse) {
                    ++m_CurrentGroup;
                }
            }
        }
        if (dst.len == 0) {
            SLocRun left = dst;
            ++dst_it;
            if (dst_it) {
                dst = take_run(dst_it, dst_single, dst_width);
                if (dst.id != left.id || dst.reverse != left.reverse) {
                    ++m_CurrentGroup;
                }
            }
        }
    }
    // Read by x_ReverseRangeOrder when results are put together. Each call overwrites the flags,
    // so after several pairs of locations they describe the last one.
    m_Mappings->SetReverseSrc(s_IsReverse(source.GetStrand()));
    m_Mappings->SetReverseDst(s_IsReverse(target.GetStrand()));
}

// Uses the kind of feature to fix the sequence types before the locations are paired, which makes
// guessing from lengths unnecessary in the known cases. A coding region goes from nucleotide to
// protein, an RNA from nucleotide to nucleotide; a gene or protein feature settles just its own
// location.
void CSeq_loc_Mapper_Base::x_InitializeFeat(const CSeq_feat& map_feat,
                                            EFeatMapDirection dir)
{
    ESeqType loc_type = IMapper_Sequence_Info::eSeq_Unknown;
    ESeqType prod_type = IMapper_Sequence_Info::eSeq_Unknown;
    int frame = 0;
    switch (map_feat.GetData().Which()) {
    case CSeqFeatData::e_Gene:
        loc_type = IMapper_Sequence_Info::eSeq_Nuc;
        break;
    case CSeqFeatData::e_Cdregion:
        loc_type = IMapper_Sequence_Info::eSeq_Nuc;
        prod_type = IMapper_Sequence_Info::eSeq_Prot;
        if (map_feat.GetData().GetCdregion().IsSetFrame()) {
            frame = int(map_feat.GetData().GetCdregion().GetFrame());
        }
        break;
    case CSeqFeatData::e_Prot:
        loc_type = IMapper_Sequence_Info::eSeq_Prot;
        break;
    case CSeqFeatData::e_Rna:
        loc_type = IMapper_Sequence_Info::eSeq_Nuc;
        prod_type = IMapper_Sequence_Info::eSeq_Nuc;
        break;
    default:
        break;
    }
    if (loc_type != IMapper_Sequence_Info::eSeq_Unknown) {
        // Throws through SetSeqTypeById if a sequence already has a different type. Pieces without
        // an id are skipped.
        for (CSeq_loc_CI it(map_feat.GetLocation()); it; ++it) {
            if (it.GetSeq_id_Handle()) {
                SetSeqTypeById(it.GetSeq_id_Handle(), loc_type);
            }
        }
    }
    if (prod_type != IMapper_Sequence_Info::eSeq_Unknown) {
        for (CSeq_loc_CI it(map_feat.GetProduct()); it; ++it) {
            if (it.GetSeq_id_Handle()) {
                SetSeqTypeById(it.GetSeq_id_Handle(), prod_type);
            }
        }
    }
    // The frame counts bases of the feature's location, so it goes in as the source frame when
    // mapping to the product and as the destination frame when mapping back.
    if (dir == eFeatMap_LocToProduct) {
        x_InitializeLocs(map_feat.GetLocation(), map_feat.GetProduct(), frame, 0);
    } else {
        x_InitializeLocs(map_feat.GetProduct(), map_feat.GetLocation(), 0, frame);
    }
}

// Adds mappings of the destination onto itself, so a location that is already on the target comes
// through unchanged. Recorded ranges are merged first; overlapping ones would otherwise map the
// same position more than once.
void CSeq_loc_Mapper_Base::x_PreserveDestinationLocs(void)
{
    for (size_t s = 0; s < m_DstRanges.size(); ++s) {
        ENa_strand strand = ENa_strand(s);
        for (auto& id_list : m_DstRanges[s]) {
            CSeq_id_Handle primary = CollectSynonyms(id_list.first);
            // the recorded ranges are in internal units already
            TDstRanges& ranges = id_list.second;
            // The single pass below compares a range just with the current run, which works if
            // starts do not decrease.
            ranges.sort([](const TRange& a, const TRange& b) {
                return a.GetFrom() != b.GetFrom() ? a.GetFrom() < b.GetFrom()
                                                  : a.GetToOpen() < b.GetToOpen();
            });
            bool have = false;
            TSeqPos cur_from = 0, cur_to = 0;
            auto add = [&](TSeqPos from, TSeqPos to) {
                // Runs are kept with inclusive ends, and kInvalidSeqPos means open-ended, which
                // must not go through the length calculation.
                TSeqPos len = to == kInvalidSeqPos ? kInvalidSeqPos
                                                   : to - from + 1;
                // Same start and same strand on both sides: the mapping is not reversed and
                // positions keep their value.
                m_Mappings->AddConversion(id_list.first, from, len, strand,
                                          primary, from, strand, false, 0,
                                          kInvalidSeqPos, kInvalidSeqPos);
            };
            for (const TRange& rg : ranges) {
                TSeqPos from, to;
                // A whole range has no usable end and becomes an open run from 0.
                if (rg.IsWhole()) {
                    from = 0;
                    to = kInvalidSeqPos;
                } else if (rg.Empty()) {
                    continue;
                } else {
                    from = rg.GetFrom();
                    to = rg.GetToOpen() - 1;
                }
                if ( !have ) {
                    cur_from = from;
                    cur_to = to;
                    have = true;
                } else if (cur_to == kInvalidSeqPos || from <= cur_to + 1) {
                    // Overlapping and touching ranges join: 0..9 and 10..19 become 0..19, while
                    // 30..39 starts a new run because 30 is beyond 20. The marker for an open end
                    // is the largest value, so taking the maximum keeps it.
                    cur_to = std::max(cur_to, to);
                } else {
                    add(cur_from, cur_to);
                    cur_from = from;
                    cur_to = to;
                }
            }
            // a final run of one position maps too
            if (have) {
                add(cur_from, cur_to);
            }
        }
    }
    // The ranges have been turned into mappings, so a second call would find nothing and add no
    // duplicates.
    m_DstRanges.clear();
}


/////////////////////////////////////////////////////////////////////////////
// Mapped location assembly

CSeq_loc_Mapper_Base::TMappedRanges&
CSeq_loc_Mapper_Base::x_GetMappedRanges(const CSeq_id_Handle& id,
                                        size_t strand_idx) const
{
    // Returns the list for one destination id and strand index, creating both on demand. Because
    // looking up an id inserts it, callers use this when they are about to add a range.
    TRangesByStrand& by_strand = m_MappedLocs[id];
    if (by_strand.size() <= strand_idx) {
        by_strand.resize(strand_idx + 1);
    }
    return by_strand[strand_idx];
}

// Stores one mapped piece in the way the merge mode demands. Without merging, the earlier pieces
// are flushed first; in the Contained, ByGroup and All modes the pieces pile up and
// x_GetMappedSeq_loc merges them; the abutting mode tries to join at once.
void CSeq_loc_Mapper_Base::x_PushMappedRange(const CSeq_id_Handle& id,
                                             size_t strand_idx,
                                             const TRange& range,
                                             const TRangeFuzz& fuzz,
                                             bool push_reverse, int group)
{
    // Source ranges are recorded one for one with mapped pieces, and merging would break that
    // pairing.
    if ((m_MiscFlags & fCollectSrcLocs) && m_MergeMode != eMerge_None) {
        VORN_THROW(CAnnotMapperException, eOtherError,
                   "Merging ranges is incompatible with including source locations.");
    }
    SMappedRange piece = { range, fuzz, group };
    auto add = [&]() {
        TMappedRanges& ranges = x_GetMappedRanges(id, strand_idx);
        // A reversed mapping delivers its pieces against the order of the destination, so they go
        // in at the front.
        if (push_reverse) {
            ranges.push_front(piece);
        } else {
            ranges.push_back(piece);
        }
    };
    switch (m_MergeMode) {
    case eMerge_None:
        x_PushRangesToDstMix();
        add();
        return;
    case eMerge_Contained:
    case eMerge_ByGroup:
    case eMerge_All:
        add();
        return;
    default:
        break;
    }
    // abutting pieces join as they come; the collection holds one id only
    if ( !m_MappedLocs.empty() && m_MappedLocs.begin()->first == id ) {
        TRangesByStrand& by_strand = m_MappedLocs.begin()->second;
        if (strand_idx < by_strand.size() && !by_strand[strand_idx].empty()) {
            TMappedRanges& ranges = by_strand[strand_idx];
            // On a reverse strand later pieces lie lower, so the new piece is compared with the
            // front of the list: first 100..109 and new 90..99 give 90..109. On the forward strand
            // the last piece is extended upwards.
            if (s_IsReverseIndex(strand_idx)) {
                SMappedRange& first = ranges.front();
                if (first.m_Range.GetFrom() == range.GetToOpen()) {
                    first.m_Range.SetFrom(range.GetFrom());
                    // Just the outer end takes the new fuzz; the fuzz at the seam disappears,
                    // because the two pieces now form one unbroken range.
                    first.m_Fuzz.first = fuzz.first;
                    return;
                }
            } else {
                SMappedRange& last = ranges.back();
                if (last.m_Range.GetToOpen() == range.GetFrom()) {
                    last.m_Range.SetToOpen(range.GetToOpen());
                    last.m_Fuzz.second = fuzz.second;
                    return;
                }
            }
        }
    }
    // Nothing to join with, so the earlier piece is finished and written out before the new one is
    // started.
    x_PushRangesToDstMix();
    add();
}

// Records the source stretch behind a mapped piece when fCollectSrcLocs is on; otherwise it does
// nothing. The result is later returned by Map as the second member of an equivalence.
void CSeq_loc_Mapper_Base::x_PushSourceRange(const CSeq_id_Handle& idh,
                                             size_t src_strand,
                                             size_t dst_strand,
                                             const TRange& range,
                                             bool push_reverse)
{
    if ( !(m_MiscFlags & fCollectSrcLocs) ) {
        return;
    }
    if ( !m_SrcLocs ) {
        m_SrcLocs.Reset(new CSeq_loc);
    }
    CRef<CSeq_id> id = s_CopyId(idh);
    CRef<CSeq_loc> loc(new CSeq_loc);
    if (range.Empty()) {
        loc->SetEmpty(*id);
    } else if (range.IsWhole()) {
        loc->SetWhole(*id);
    } else {
        // The range arrives in internal units. For a protein 30..59 is written as 10..19.
        TSeqPos width = GetSeqTypeById(idh) == IMapper_Sequence_Info::eSeq_Prot
            ? 3 : 1;
        CSeq_interval& itv = loc->SetInt();
        itv.SetId(*id);
        itv.SetFrom(range.GetFrom() / width);
        itv.SetTo(range.GetTo() / width);
        if (src_strand != 0) {
            itv.SetStrand(ENa_strand(src_strand - 1));
        }
    }
    // Keeps the source list in step with the mapped pieces. For a plus source on a minus
    // destination the mapping is reversed and the directions differ, so the two changes cancel and
    // the range is appended.
    if (s_IsReverseIndex(src_strand) != s_IsReverseIndex(dst_strand)) {
        push_reverse = !push_reverse;
    }
    CSeq_loc_mix::Tdata& mix = m_SrcLocs->SetMix().Set();
    if (push_reverse) {
        mix.push_front(loc);
    } else {
        mix.push_back(loc);
    }
}

// Converts the collected pieces into a location and appends it to the result. It has to run before
// something else is added to m_DstLoc, or that part would overtake the pieces still waiting. The
// first flush becomes the result itself, and later ones turn it into a mix.
void CSeq_loc_Mapper_Base::x_PushRangesToDstMix(void)
{
    if (m_MappedLocs.empty()) {
        return;
    }
    CRef<CSeq_loc> loc = x_GetMappedSeq_loc();
    if ( !m_DstLoc ) {
        m_DstLoc = loc;
    } else if ( !loc->IsNull() ) {
        x_PushLocToDstMix(loc);
    }
}

// Appends to the result and makes a mix of it when it is not one yet, with the earlier location as
// the first member.
void CSeq_loc_Mapper_Base::x_PushLocToDstMix(CRef<CSeq_loc> loc)
{
    if ( !m_DstLoc || !m_DstLoc->IsMix() ) {
        CRef<CSeq_loc> old = m_DstLoc;
        m_DstLoc.Reset(new CSeq_loc);
        m_DstLoc->SetMix();
        if (old) {
            m_DstLoc->SetMix().Set().push_back(old);
        }
    }
    CSeq_loc_mix::Tdata& mix = m_DstLoc->SetMix().Set();
    // Gaps are dropped in the Remove mode. Otherwise a run of neighbouring gaps is kept as a
    // single Null.
    if (loc->IsNull()) {
        if (m_GapMode == eGap_Remove) {
            return;
        }
        if ( !mix.empty() && mix.back()->IsNull() ) {
            return;
        }
    }
    mix.push_back(loc);
}

// Pieces are flushed first so that the Null stands after them.
void CSeq_loc_Mapper_Base::x_PushNullLoc(void)
{
    x_PushRangesToDstMix();
    x_PushLocToDstMix(s_NewNullLoc());
}

// Builds a location from the collected pieces and empties the collection. Each list is walked
// once, growing a current run while the merge mode allows and writing it out when the next piece
// does not fit.
CRef<CSeq_loc> CSeq_loc_Mapper_Base::x_GetMappedSeq_loc(void)
{
    CRef<CSeq_loc> dst(new CSeq_loc);
    CSeq_loc_mix::Tdata& mix = dst->SetMix().Set();
    for (auto& id_it : m_MappedLocs) {
        // An empty id stands for a gap and has no ranges to write.
        if ( !id_it.first ) {
            if (m_GapMode == eGap_Preserve) {
                mix.push_back(s_NewNullLoc());
            }
            continue;
        }
        for (size_t s = 0; s < id_it.second.size(); ++s) {
            TMappedRanges& ranges = id_it.second[s];
            if (ranges.empty()) {
                continue;
            }
            // Merging compares a piece just with the current run, so the list has to be in the
            // order defined by SMappedRange before the walk.
            if (m_MergeMode == eMerge_Contained || m_MergeMode == eMerge_ByGroup ||
                m_MergeMode == eMerge_All) {
                ranges.sort();
            }
            bool reverse = x_ReverseRangeOrder(int(s));
            // kInvalidSeqPos means that no run is open yet.
            TSeqPos run_from = kInvalidSeqPos;
            TSeqPos run_to = kInvalidSeqPos;
            TRangeFuzz run_fuzz;
            int run_group = -1;
            auto write_run = [&]() {
                CRef<CSeq_loc> loc = x_RangeToSeq_loc(id_it.first, run_from,
                                                      run_to, s, run_fuzz);
                // On a reversed order the runs are put in front, so a list walked upwards comes
                // out with the highest run first.
                if (reverse) {
                    mix.push_front(loc);
                } else {
                    mix.push_back(loc);
                }
            };
            for (const SMappedRange& e : ranges) {
                if (e.m_Range.Empty()) {
                    // An empty range has no position to merge; it is written as an Empty location
                    // that still names its id.
                    CRef<CSeq_loc> empty(new CSeq_loc);
                    empty->SetEmpty(*s_CopyId(id_it.first));
                    if (x_ReverseRangeOrder(0)) {
                        mix.push_front(empty);
                    } else {
                        mix.push_back(empty);
                    }
                    continue;
                }
                TSeqPos e_from = e.m_Range.GetFrom();
                TSeqPos e_to = e.m_Range.GetTo();
                if (run_to == kInvalidSeqPos) {
                    run_from = e_from;
                    run_to = e_to;
                    run_fuzz = e.m_Fuzz;
                    run_group = e.m_Group;
                    continue;
                }
                bool join = false;
                switch (m_MergeMode) {
                case eMerge_Abutting:
                    join = run_to + 1 == e_from;
                    break;
                case eMerge_Contained:
                    // Joins if one range lies inside the other. With a run of 10..20 the pieces
                    // 12..18 and 10..30 join, the second one extending the run, while 15..30
                    // merely overlaps and starts a new run.
                    join = e_to <= run_to || e_from == run_from;
                    break;
                case eMerge_All:
                    // Joins overlapping and touching ranges: 10..20 and 21..30 become 10..30.
                    join = run_to + 1 >= e_from;
                    break;
                case eMerge_ByGroup:
                    // As in the All mode, but within one group, so pieces from separate alignment
                    // blocks stay apart even if they touch.
                    join = e.m_Group == run_group && run_to + 1 >= e_from;
                    break;
                default:
                    break;
                }
                if (join) {
                    // A piece that ends inside the run adds nothing. One that reaches further
                    // moves the end and brings the fuzz of that end along.
                    if (e_to > run_to) {
                        run_to = e_to;
                        run_fuzz.second = e.m_Fuzz.second;
                    }
                    continue;
                }
                write_run();
                run_from = e_from;
                run_to = e_to;
                run_fuzz = e.m_Fuzz;
                run_group = e.m_Group;
            }
            // The walk writes a run when the next one begins, so the last one is still open here.
            if (run_from != kInvalidSeqPos || run_to != kInvalidSeqPos) {
                write_run();
            }
        }
    }
    // Emptied here so that the same pieces are not flushed a second time by a later call to
    // x_PushRangesToDstMix.
    m_MappedLocs.clear();
    x_OptimizeSeq_loc(dst);
    return dst;
}

// Makes the smallest fitting location from an inclusive range: a point, a Whole or an interval.
// Strand index 0 leaves the strand unset.
CRef<CSeq_loc> CSeq_loc_Mapper_Base::x_RangeToSeq_loc(const CSeq_id_Handle& idh,
                                                      TSeqPos from, TSeqPos to,
                                                      size_t strand_idx,
                                                      TRangeFuzz rg_fuzz)
{
    // Back from internal units to residues, rounding down at both ends: 30..35 becomes 10..11, and
    // a range covering part of a codon yields the full residue.
    if (GetSeqTypeById(idh) == IMapper_Sequence_Info::eSeq_Prot) {
        from /= 3;
        to /= 3;
    }
    CRef<CSeq_loc> loc(new CSeq_loc);
    CRef<CSeq_id> id = s_CopyId(idh);
    // A point has room for one fuzz while a range has two, so a single position becomes a point
    // just if it has none. With fFuzzOption_KeepSource it stays an interval in either case.
    if (from == to && !rg_fuzz.first && !rg_fuzz.second &&
        !(m_FuzzOption & fFuzzOption_KeepSource)) {
        CSeq_point& pnt = loc->SetPnt();
        pnt.SetId(*id);
        pnt.SetPoint(from);
        if (strand_idx != 0) {
            pnt.SetStrand(ENa_strand(strand_idx - 1));
        }
        return loc;
    }
    // These are the inclusive bounds of a range that covers an entire sequence of unknown length.
    // The result is a Whole location without strand or fuzz.
    if (from == 0 && to == 0xFFFFFFFE) {
        loc->SetWhole(*id);
        return loc;
    }
    CSeq_interval& itv = loc->SetInt();
    itv.SetId(*id);
    itv.SetFrom(from);
    itv.SetTo(to);
    if (strand_idx != 0) {
        itv.SetStrand(ENa_strand(strand_idx - 1));
    }
    if (rg_fuzz.first) {
        itv.SetFuzz_from(*rg_fuzz.first);
    }
    if (rg_fuzz.second) {
        itv.SetFuzz_to(*rg_fuzz.second);
    }
    return loc;
}

// Reduces a location to its simplest form and may replace the object that the reference points to.
// An unset reference becomes a Null location, so callers get something they can dereference.
void CSeq_loc_Mapper_Base::x_OptimizeSeq_loc(CRef<CSeq_loc>& loc) const
{
    if ( !loc ) {
        loc = s_NewNullLoc();
        return;
    }
    // Relies on the order of the choice values: kinds after e_Feat are not supported.
    if (loc->Which() > CSeq_loc::e_Feat) {
        VORN_THROW(CAnnotMapperException, eBadLocation, "Unsupported location type");
    }
    if ( !loc->IsMix() ) {
        return;
    }
    CSeq_loc_mix::Tdata& mix = loc->SetMix().Set();
    bool removed = false;
    // Gaps at the end separate nothing and are removed, but at least one part is left.
    while (mix.size() >= 2 && mix.back()->IsNull()) {
        mix.pop_back();
        removed = true;
    }
    // When unmapped parts are reported as Null, one trailing Null is put back, so the reader can
    // still see that the end was not mapped.
    if (removed && GetNonMappingAsNull() && !mix.back()->IsNull()) {
        mix.push_back(s_NewNullLoc());
    }
    if (mix.empty()) {
        loc->SetNull();
        return;
    }
    if (mix.size() == 1) {
        // Held by its own reference first, because assigning to loc can release the mix that owns
        // this part.
        CRef<CSeq_loc> single = mix.front();
        loc = single;
        return;
    }
    // Packing needs intervals throughout; a single point, gap or nested mix leaves the location a
    // mix.
    for (const CRef<CSeq_loc>& part : mix) {
        if ( !part->IsInt() ) {
            return;
        }
    }
    CRef<CSeq_loc> packed(new CSeq_loc);
    CPacked_seqint::Tdata& ivals = packed->SetPacked_int().Set();
    for (const CRef<CSeq_loc>& part : mix) {
        // The intervals are shared with the old mix and not copied.
        ivals.push_back(CRef<CSeq_interval>(&part->SetInt()));
    }
    loc = packed;
}

// Removes fuzz that contradicts its end: a start that is "greater than", an end that is "less
// than", or a range. The piece comes back as it is if nothing is wrong, and is copied before a
// change, since it may still belong to another location.
CConstRef<CSeq_loc>
CSeq_loc_Mapper_Base::x_FixNonsenseFuzz(CConstRef<CSeq_loc> loc_piece) const
{
    if (loc_piece->IsInt()) {
        const CSeq_interval& itv = loc_piece->GetInt();
        const CInt_fuzz* ff = itv.IsSetFuzz_from() ? &itv.GetFuzz_from() : 0;
        const CInt_fuzz* ft = itv.IsSetFuzz_to() ? &itv.GetFuzz_to() : 0;
        bool bad_from = ff && (ff->IsRange() || s_IsLim(ff, CInt_fuzz::eLim_gt));
        bool bad_to = ft && (ft->IsRange() || s_IsLim(ft, CInt_fuzz::eLim_lt));
        if (bad_from || bad_to) {
            CRef<CSeq_loc> copy = s_CopyLoc(*loc_piece);
            if (bad_from) {
                copy->SetInt().ResetFuzz_from();
            }
            if (bad_to) {
                copy->SetInt().ResetFuzz_to();
            }
            return copy;
        }
    } else if (loc_piece->IsPnt()) {
        const CSeq_point& pnt = loc_piece->GetPnt();
        if (pnt.IsSetFuzz() && pnt.GetFuzz().IsRange()) {
            CRef<CSeq_loc> copy = s_CopyLoc(*loc_piece);
            copy->SetPnt().ResetFuzz();
            return copy;
        }
    }
    return loc_piece;
}

// Keeps partial ends just at the outside of the whole location. With fFuzzOption_KeepSource every
// mapped piece receives the fuzz of its source interval, so inner pieces would look partial where
// the location merely continues.
void CSeq_loc_Mapper_Base::x_StripExtraneousFuzz(CRef<CSeq_loc>& loc) const
{
    if ( !loc ) {
        return;
    }
    CRef<CSeq_loc> result(new CSeq_loc);
    // Biological order makes the first piece the one that holds the start, also on the reverse
    // strand. Empty pieces are let through so they are not lost in the rebuilt location.
    CSeq_loc_CI it(*loc, CSeq_loc_CI::eEmpty_Allow,
                   CSeq_loc_CI::eOrder_Biological);
    size_t count = it.GetSize();
    for (size_t pos = 0; it; ++it, ++pos) {
        CConstRef<CSeq_loc> part = x_FixNonsenseFuzz(it.GetRangeAsSeq_loc());
        if ( !part->IsPartialStart(eExtreme_Biological) &&
             !part->IsPartialStop(eExtreme_Biological) ) {
            result->Add(*part);
            continue;
        }
        CRef<CSeq_loc> copy = s_CopyLoc(*part);
        // The first piece may keep its partial start and the last its partial stop; a location of
        // one piece keeps both.
        if (pos != 0) {
            copy->SetPartialStart(false, eExtreme_Biological);
        }
        if (pos + 1 != count) {
            copy->SetPartialStop(false, eExtreme_Biological);
        }
        result->Add(*copy);
    }
    loc = result;
}


/////////////////////////////////////////////////////////////////////////////
// Mapping a location

CRef<CSeq_loc> CSeq_loc_Mapper_Base::Map(const CSeq_loc& src_loc)
{
    // Clears what an earlier call left behind, walks the location, then flushes the pieces that
    // are still waiting. Fuzz is trimmed before the result is simplified, because trimming
    // rebuilds the location from its pieces. If nothing was mapped the caller receives a Null
    // location and not a null pointer.
    m_DstLoc.Reset();
    m_HadUnmapped = false;
    m_LastTruncated = false;
    // each call reports only its own pieces and source ranges
    m_MappedLocs.clear();
    m_SrcLocs.Reset();
    x_MapSeq_loc(src_loc);
    x_PushRangesToDstMix();
    if (m_FuzzOption & fFuzzOption_KeepSource) {
        x_StripExtraneousFuzz(m_DstLoc);
    }
    x_OptimizeSeq_loc(m_DstLoc);
    // With source collection on, the result is an equivalence with the mapped location first and
    // the matching source ranges second.
    if (m_SrcLocs) {
        x_OptimizeSeq_loc(m_SrcLocs);
        CRef<CSeq_loc> both(new CSeq_loc);
        both->SetEquiv().Set().push_back(m_DstLoc);
        both->SetEquiv().Set().push_back(m_SrcLocs);
        return both;
    }
    return m_DstLoc;
}

// Copies a source part into the result as it is, after the pieces that come before it.
void CSeq_loc_Mapper_Base::x_CopyToDstMix(const CSeq_loc& part)
{
    x_PushRangesToDstMix();
    x_PushLocToDstMix(s_CopyLoc(part));
}

// An unmapped part is either kept as a copy or noted in m_HadUnmapped; keeping it does not set the
// flag.
void CSeq_loc_Mapper_Base::x_Unmapped(const CSeq_loc& part)
{
    if (m_MiscFlags & fKeepUnmapped) {
        x_CopyToDstMix(part);
    } else {
        m_HadUnmapped = true;
    }
}

namespace {
// An end without fuzz stays a null reference, which the mapping code reads as "exact".
CSeq_loc_Mapper_Base::TRangeFuzz s_CopyIntervalFuzz(const CSeq_interval& itv)
{
    CSeq_loc_Mapper_Base::TRangeFuzz fuzz;
    if (itv.IsSetFuzz_from()) {
        fuzz.first = s_CopyFuzz(itv.GetFuzz_from());
    }
    if (itv.IsSetFuzz_to()) {
        fuzz.second = s_CopyFuzz(itv.GetFuzz_to());
    }
    return fuzz;
}
} // namespace

// Goes through a location recursively. Simple kinds are handed to x_MapInterval as half-open
// ranges, and containers are taken apart and rebuilt around their mapped members. Mapped pieces
// may still be waiting in m_MappedLocs on return, so the caller has to flush.
void CSeq_loc_Mapper_Base::x_MapSeq_loc(const CSeq_loc& src_loc)
{
    switch (src_loc.Which()) {
    case CSeq_loc::e_Null:
        if (m_GapMode == eGap_Remove) {
            return;
        }
        x_CopyToDstMix(src_loc);
        return;
    case CSeq_loc::e_not_set:
    case CSeq_loc::e_Feat:
        x_CopyToDstMix(src_loc);
        return;
    case CSeq_loc::e_Empty:
    {
        CSeq_id_Handle idh = CSeq_id_Handle::GetHandle(src_loc.GetEmpty());
        CSeq_id_Handle primary = x_GetPrimaryId(idh);
        // The full range is searched because an Empty location has no position; the first fitting
        // mapping supplies the destination id and the search ends there.
        for (auto it = m_Mappings->BeginMappingRanges(primary, 0, 0xFFFFFFFE);
             it; ++it) {
            if (it->second->GetSrcId() == idh) {
                x_PushMappedRange(it->second->GetDstId(), 0, TRange::GetEmpty(),
                                  TRangeFuzz(), false, 0);
                return;
            }
        }
        if (m_MiscFlags & fKeepUnmapped) {
            x_CopyToDstMix(src_loc);
        } else if (GetNonMappingAsNull()) {
            x_PushNullLoc();
        } else {
            m_HadUnmapped = true;
        }
        return;
    }
    case CSeq_loc::e_Whole:
    {
        const CSeq_id& id = src_loc.GetWhole();
        TSeqPos len = GetSequenceLength(id);
        // With a known length the mapping can tell whether the end of the sequence was reached.
        // Otherwise the range stays open and later code has to treat it as whole.
        TRange rg = (len != 0 && len != kInvalidSeqPos) ? TRange(0, len)
                                                        : TRange::GetWhole();
        if ( !x_MapInterval(id, rg, false, eNa_strand_unknown, TRangeFuzz()) ) {
            x_Unmapped(src_loc);
        }
        return;
    }
    case CSeq_loc::e_Int:
    {
        const CSeq_interval& itv = src_loc.GetInt();
        if ( !x_MapInterval(itv.GetId(), TRange(itv.GetFrom(), itv.GetTo() + 1),
                            itv.IsSetStrand(),
                            itv.IsSetStrand() ? itv.GetStrand() : eNa_strand_unknown,
                            s_CopyIntervalFuzz(itv)) ) {
            x_Unmapped(src_loc);
        }
        return;
    }
    case CSeq_loc::e_Packed_int:
        for (const CRef<CSeq_interval>& itv : src_loc.GetPacked_int().Get()) {
            x_Map_PackedInt_Element(*itv);
        }
        return;
    case CSeq_loc::e_Pnt:
    {
        const CSeq_point& pnt = src_loc.GetPnt();
        TRangeFuzz fuzz;
        if (pnt.IsSetFuzz()) {
            CRef<CInt_fuzz> copy = s_CopyFuzz(pnt.GetFuzz());
            // A point has one fuzz but the mapping works with two ends. When the source fuzz is to
            // be kept, "greater than" belongs to the high end; in the other cases the low end
            // carries it.
            if ((m_FuzzOption & fFuzzOption_KeepSource) &&
                s_IsLim(copy.GetPointer(), CInt_fuzz::eLim_gt)) {
                fuzz.second = copy;
            } else {
                fuzz.first = copy;
            }
        }
        if ( !x_MapInterval(pnt.GetId(), TRange(pnt.GetPoint(), pnt.GetPoint() + 1),
                            pnt.IsSetStrand(),
                            pnt.IsSetStrand() ? pnt.GetStrand() : eNa_strand_unknown,
                            fuzz) ) {
            x_Unmapped(src_loc);
        }
        return;
    }
    case CSeq_loc::e_Packed_pnt:
    {
        const CPacked_seqpnt& pp = src_loc.GetPacked_pnt();
        for (TSeqPos p : pp.GetPoints()) {
            x_Map_PackedPnt_Element(pp, p);
        }
        return;
    }
    case CSeq_loc::e_Mix:
    {
        x_PushRangesToDstMix();
        // The result so far is set aside so that the members of this mix gather in a location of
        // their own. That location is then simplified and appended as one part, which keeps the
        // nesting of the source.
        CRef<CSeq_loc> kept = m_DstLoc;
        m_DstLoc.Reset();
        for (const CRef<CSeq_loc>& part : src_loc.GetMix().Get()) {
            x_MapSeq_loc(*part);
        }
        x_PushRangesToDstMix();
        CRef<CSeq_loc> mapped = m_DstLoc;
        m_DstLoc = kept;
        x_OptimizeSeq_loc(mapped);
        x_PushLocToDstMix(mapped);
        return;
    }
    case CSeq_loc::e_Equiv:
    {
        x_PushRangesToDstMix();
        CRef<CSeq_loc> kept = m_DstLoc;
        m_DstLoc.Reset();
        CRef<CSeq_loc> equiv(new CSeq_loc);
        equiv->SetEquiv();
        for (const CRef<CSeq_loc>& part : src_loc.GetEquiv().Get()) {
            // Each alternative is mapped and flushed by itself, so pieces of one cannot merge with
            // those of the next. One that gives no location at all becomes Null through
            // x_OptimizeSeq_loc, and the number of alternatives is preserved.
            x_MapSeq_loc(*part);
            x_PushRangesToDstMix();
            x_OptimizeSeq_loc(m_DstLoc);
            equiv->SetEquiv().Set().push_back(m_DstLoc);
            m_DstLoc.Reset();
        }
        m_DstLoc = kept;
        x_PushLocToDstMix(equiv);
        return;
    }
    case CSeq_loc::e_Bond:
    {
        x_PushRangesToDstMix();
        CRef<CSeq_loc> kept = m_DstLoc;
        // A point that fails to map may put a Null or a truncation mark into m_DstLoc. Working on
        // an empty result and restoring the kept one afterwards throws that away.
        m_DstLoc.Reset();
        const CSeq_bond& bond = src_loc.GetBond();
        CRef<CSeq_loc> pnt_a, pnt_b;
        bool res_a = x_MapBondPoint(bond.GetA(), pnt_a);
        // Cleared so that a failure of point A does not add truncation fuzz to point B.
        m_LastTruncated = false;
        // point b is optional: a bond of A alone maps to a bond of A alone
        bool has_b = bond.IsSetB();
        bool res_b = has_b && x_MapBondPoint(bond.GetB(), pnt_b);
        m_DstLoc = kept;
        // One mapped point is enough to keep the bond; the other end then holds its original
        // position. If neither maps, the bond appears just when unmapped parts are kept.
        if (res_a || res_b || (m_MiscFlags & fKeepUnmapped)) {
            CRef<CSeq_loc> result(new CSeq_loc);
            // A bond can join nothing but points. If a point was mapped to something larger, the
            // two ends are given as a mix with a gap between them.
            if (pnt_a->IsPnt() && (!pnt_b || pnt_b->IsPnt())) {
                CSeq_bond& dst_bond = result->SetBond();
                dst_bond.SetA(pnt_a->SetPnt());
                if (pnt_b) {
                    dst_bond.SetB(pnt_b->SetPnt());
                }
            } else {
                CSeq_loc_mix::Tdata& mix = result->SetMix().Set();
                mix.push_back(pnt_a);
                if (pnt_b) {
                    mix.push_back(s_NewNullLoc());
                    mix.push_back(pnt_b);
                }
            }
            x_PushLocToDstMix(result);
        }
        // Set even if the bond was kept, because part of it still has its source coordinates.
        if ( !res_a || (has_b && !res_b) ) {
            m_HadUnmapped = true;
        }
        return;
    }
    default:
        VORN_THROW(CAnnotMapperException, eBadLocation, "Unsupported location type");
    }
}

// Fills the result in both cases: with the mapped location, taken straight from the collected
// pieces, or with a copy of the original point. The return value tells which one it is.
bool CSeq_loc_Mapper_Base::x_MapBondPoint(const CSeq_point& pnt,
                                          CRef<CSeq_loc>& result)
{
    TRangeFuzz fuzz;
    if (pnt.IsSetFuzz()) {
        fuzz.first = s_CopyFuzz(pnt.GetFuzz());
    }
    bool res = x_MapInterval(pnt.GetId(), TRange(pnt.GetPoint(), pnt.GetPoint() + 1),
                             pnt.IsSetStrand(),
                             pnt.IsSetStrand() ? pnt.GetStrand() : eNa_strand_unknown,
                             fuzz);
    if (res) {
        result = x_GetMappedSeq_loc();
    } else {
        result.Reset(new CSeq_loc);
        result->SetPnt().Assign(pnt);
    }
    return res;
}

// The members of a packed location are mapped one by one, so one that fails does not affect its
// neighbours.
void CSeq_loc_Mapper_Base::x_Map_PackedInt_Element(const CSeq_interval& si)
{
    TRangeFuzz fuzz = s_CopyIntervalFuzz(si);
    ENa_strand strand = si.IsSetStrand() ? si.GetStrand() : eNa_strand_unknown;
    TRange rg(si.GetFrom(), si.GetTo() + 1);
    if (x_MapInterval(si.GetId(), rg, si.IsSetStrand(), strand, fuzz)) {
        return;
    }
    if (m_MiscFlags & fKeepUnmapped) {
        x_PushRangesToDstMix();
        x_PushMappedRange(CSeq_id_Handle::GetHandle(si.GetId()),
                          si.IsSetStrand() ? size_t(strand) + 1 : 0, rg, fuzz,
                          false, 0);
    } else {
        m_HadUnmapped = true;
    }
}

void CSeq_loc_Mapper_Base::x_Map_PackedPnt_Element(const CPacked_seqpnt& pp,
                                                   TSeqPos p)
{
    TRangeFuzz fuzz;
    if (pp.IsSetFuzz()) {
        fuzz.first = s_CopyFuzz(pp.GetFuzz());
    }
    ENa_strand strand = pp.IsSetStrand() ? pp.GetStrand() : eNa_strand_unknown;
    TRange rg(p, p + 1);
    if (x_MapInterval(pp.GetId(), rg, pp.IsSetStrand(), strand, fuzz)) {
        return;
    }
    if (m_MiscFlags & fKeepUnmapped) {
        x_PushRangesToDstMix();
        x_PushMappedRange(CSeq_id_Handle::GetHandle(pp.GetId()),
                          pp.IsSetStrand() ? size_t(strand) + 1 : 0, rg, fuzz,
                          false, 0);
    } else {
        m_HadUnmapped = true;
    }
}

// Maps one half-open source range through the ranges that overlap it and returns true if at least
// one piece came out. A range may yield several pieces, or the same positions more than once if
// mappings overlap. It works in internal units from the scaling step on.
bool CSeq_loc_Mapper_Base::x_MapInterval(const CSeq_id& src_id, TRange src_rg,
                                         bool is_set_strand,
                                         ENa_strand src_strand,
                                         TRangeFuzz orig_fuzz)
{
    CSeq_id_Handle src_idh = x_GetPrimaryId(CSeq_id_Handle::GetHandle(src_id));
    ESeqType src_type = GetSeqTypeById(src_idh);
    // Whole and empty ranges hold markers rather than positions, so they must not be multiplied.
    if (src_type == IMapper_Sequence_Info::eSeq_Prot && !src_rg.IsWhole() &&
        src_rg.NotEmpty()) {
        src_rg = TRange(src_rg.GetFrom() * 3, src_rg.GetToOpen() * 3);
    } else if (src_type == IMapper_Sequence_Info::eSeq_Unknown && m_GraphRanges) {
        ERR_POST_XX(kErrCodeLocMapper, 26, Warning
                    << "Unknown sequence type in the source location, "
                       "mapped graph data may be incorrect.");
    }

    TSortedMappings mappings;
    for (auto it = m_Mappings->BeginMappingRanges(src_idh, src_rg.GetFrom(),
                                                  src_rg.GetTo());
         it; ++it) {
        mappings.push_back(it->second);
    }
    // The pieces have to be visited in the biological order of the source: x_MapNextRange looks at
    // the previous end and at the next entry to tell a gap from a seam, and gives the outer fuzz
    // to the first and last entry.
    if (s_IsReverse(src_strand)) {
        std::sort(mappings.begin(), mappings.end(), CMappingRangeRef_LessRev());
    } else {
        std::sort(mappings.begin(), mappings.end(), CMappingRangeRef_Less());
    }

    // a reading frame near the start of the source shifts the range
    auto first = m_Mappings->BeginMappingRanges(src_idh, 0, 1);
    if (first && !mappings.empty()) {
        const CMappingRange& f = *first->second;
        // Applies to a narrow case: the first range at the start of the source is forward, has a
        // frame above 1, begins at destination 0, and its destination is no longer than the bases
        // that the frame skips.
        if ( !f.IsReverse() && f.GetFrame() > 1 && f.GetDstFrom() == 0 &&
             f.GetDstLen() <= TSeqPos(f.GetFrame() - 1) &&
             mappings[0]->GetFrame() > 1 ) {
            TSeqPos shift = TSeqPos(mappings[0]->GetFrame() - 1);
            // With frame 3 the shift is 2, so a range from 30 to the open end 60 becomes 32 to 62.
            // A start of 0 stays, and such a range just grows at its end.
            if (src_rg.GetFrom() != 0) {
                src_rg.SetFrom(src_rg.GetFrom() + shift);
            }
            src_rg.SetToOpen(src_rg.GetToOpen() + shift);
        }
    }

    // Position in the graph data where this interval begins. The mappings of one interval are
    // measured from the same offset; it moves on by the interval's length once they are done.
    int offset = m_GraphRanges ? m_GraphRanges->GetOffset() : 0;
    TSeqPos last_src_to = kInvalidSeqPos;
    bool res = false;
    for (size_t i = 0; i < mappings.size(); ++i) {
        if (x_MapNextRange(src_rg, is_set_strand, src_strand, orig_fuzz,
                           mappings, i, &last_src_to)) {
            res = true;
        }
        if (m_GraphRanges) {
            m_GraphRanges->SetOffset(offset);
        }
    }
    // One success among the mappings is enough; the gap is recorded just if the interval yielded
    // nothing.
    if ( !res ) {
        x_SetLastTruncated();
    }
    if (m_GraphRanges) {
        // A range of unknown length gives no distance to move on by, so the offset stays and later
        // graph values may be misplaced.
        if (src_rg.IsWhole()) {
            ERR_POST_XX(kErrCodeLocMapper, 27, Warning
                        << "Unknown sequence length in the source whole location, "
                           "mapped graph data may be incorrect.");
        } else {
            // Moves on also when nothing was mapped, because the values of the unmapped stretch
            // still take up room in the source data.
            m_GraphRanges->SetOffset(m_GraphRanges->GetOffset() +
                                     int(src_rg.GetLength()));
        }
    }
    return res;
}

// Maps the part of the source range that one mapping covers. It clips both ends, decides whether a
// cut end is a real gap, picks the fuzz, and pushes the mapped piece, its source range and its
// graph range. The mappings must be sorted for the source strand, and *last_src_to carries the
// inner bound of the previous piece from call to call.
bool CSeq_loc_Mapper_Base::x_MapNextRange(const TRange& src_rg,
                                          bool is_set_strand,
                                          ENa_strand src_strand,
                                          const TRangeFuzz& src_fuzz,
                                          TSortedMappings& mappings,
                                          size_t cvt_idx,
                                          TSeqPos* last_src_to)
{
    const CMappingRange& cvt = *mappings[cvt_idx];
    // The strand is compared just if the caller asked for it and the source has one.
    if ( !cvt.CanMap(src_rg.GetFrom(), src_rg.GetTo(),
                     is_set_strand && (m_MiscFlags & fStrandMustMatch),
                     src_strand) ) {
        return false;
    }
    bool reverse = s_IsReverse(src_strand);
    bool is_first = cvt_idx == 0;
    bool is_last = cvt_idx + 1 == mappings.size();
    TSeqPos left = src_rg.GetFrom();
    TSeqPos right = src_rg.GetTo();
    // These mean "cut off with nothing next to it". An end that is clipped at a seam between two
    // touching mappings is not partial, as the neighbouring piece carries on there.
    bool partial_left = false;
    bool partial_right = false;
    // The same piece measured from the start of the interval, which is how graph values are
    // addressed.
    TRange graph_rg = src_rg.IsWhole() ? TRange::GetWhole()
        : src_rg.NotEmpty() ? TRange(0, src_rg.GetToOpen() - src_rg.GetFrom())
                            : src_rg;

    if (left < cvt.GetSrcFrom()) {
        graph_rg.SetFrom(cvt.GetSrcFrom() - left);
        // For a source of 0..99 with mappings 10..49 and 50..99, the first is partial on the left
        // because nothing came before. The second is not, since the previous piece ended at 49. On
        // the reverse strand the lower neighbour comes later in the list, so the next entry is
        // examined.
        partial_left = !reverse
            ? (*last_src_to == kInvalidSeqPos ||
               *last_src_to + 1 != cvt.GetSrcFrom())
            : (is_last ||
               mappings[cvt_idx + 1]->GetSrcTo() + 1 != cvt.GetSrcFrom());
        left = cvt.GetSrcFrom();
    }
    if (cvt.GetSrcTo() < right) {
        TSeqPos end = graph_rg.GetFrom() + (cvt.GetSrcTo() + 1 - left);
        // For an open-ended source the sum can wrap below the start; the stretch is then left open
        // as well.
        graph_rg.SetToOpen(end < graph_rg.GetFrom() ? kInvalidSeqPos : end);
        // The mirror of the left side: the upper neighbour is the next entry on the forward strand
        // and the previous piece on the reverse one.
        partial_right = !reverse
            ? (is_last ||
               cvt.GetSrcTo() + 1 != mappings[cvt_idx + 1]->GetSrcFrom())
            : (*last_src_to == kInvalidSeqPos ||
               cvt.GetSrcTo() + 1 != *last_src_to);
        right = cvt.GetSrcTo();
    }
    // Raised before anything of this piece is stored, though pieces from earlier mappings are
    // already in the collection.
    if ((partial_left || partial_right) && (m_MiscFlags & fThrowOnPartial)) {
        std::string msg = "Unmapped sequence: " + cvt.GetSrcId().AsString();
        if (partial_left) {
            msg += " " + std::to_string(src_rg.GetFrom()) + ".." +
                std::to_string(cvt.GetSrcFrom() - 1);
        }
        if (partial_left && partial_right) {
            msg += ",";
        }
        if (partial_right) {
            msg += " " + std::to_string(cvt.GetSrcTo() + 1) + ".." +
                std::to_string(src_rg.GetTo());
        }
        msg += " not mapped to " + cvt.GetDstId().AsString();
        VORN_THROW(CAnnotMapperException, eCanNotMap, msg);
    }
    if (left > right) {
        return false;
    }
    *last_src_to = reverse ? left : right;

    TRangeFuzz fuzz;
    // Each piece gets the full source fuzz in this mode; Map later strips it from the inner ends
    // with x_StripExtraneousFuzz.
    if (m_FuzzOption & fFuzzOption_KeepSource) {
        fuzz = src_fuzz;
    } else {
        // A cut end is marked as a limit. The source's own fuzz belongs to the outermost piece on
        // its side, which is the first entry on the forward strand and the last on the reverse for
        // the low end.
        if (partial_left) {
            fuzz.first = s_NewLim(CInt_fuzz::eLim_lt);
        } else if ((!reverse && is_first) || (reverse && is_last)) {
            fuzz.first = src_fuzz.first;
        }
        if (partial_right) {
            fuzz.second = s_NewLim(CInt_fuzz::eLim_gt);
        } else if ((!reverse && is_last) || (reverse && is_first)) {
            fuzz.second = src_fuzz.second;
        }
    }
    // An earlier part of the location mapped nowhere, so the biological start of this piece is
    // marked as incomplete: the low end on the forward strand, the high end on the reverse. The
    // option chooses between the lt and gt limits and the truncation limits tl and tr.
    if (m_LastTruncated) {
        if ( !GetNonMappingAsNull() &&
             !(m_FuzzOption & fFuzzOption_KeepSource) && !fuzz.first ) {
            if (m_FuzzOption & fFuzzOption_LtGt) {
                if ( !reverse ) {
                    fuzz.first = s_NewLim(CInt_fuzz::eLim_lt);
                } else if ( !fuzz.second ) {
                    fuzz.second = s_NewLim(CInt_fuzz::eLim_gt);
                }
            } else if ( !reverse ) {
                fuzz.first = s_NewLim(CInt_fuzz::eLim_tl);
            } else {
                fuzz.second = s_NewLim(CInt_fuzz::eLim_tr);
            }
        }
        // a mapped piece ends the gap in both modes, so that every later
        // part that maps nowhere leaves its own null location
        m_LastTruncated = false;
    }

    TRangeFuzz mapped_fuzz = cvt.Map_Fuzz(fuzz);
    // Takes the fuzz of the source and not the one worked out above: the codon extension depends
    // on whether the source itself was partial, not on a cut made here.
    TRange mapped = cvt.Map_Range(left, right, &src_fuzz);
    ENa_strand dst_strand = eNa_strand_unknown;
    bool have_strand = cvt.Map_Strand(is_set_strand, src_strand, &dst_strand);
    // Back to the strand index, with 0 for a piece without strand.
    size_t dst_idx = have_strand ? size_t(dst_strand) + 1 : 0;
    x_PushMappedRange(cvt.GetDstId(), dst_idx, mapped, mapped_fuzz,
                      cvt.IsReverse(), cvt.GetGroup());
    // Pushed right after the mapped piece so that the two lists stay in step.
    x_PushSourceRange(cvt.GetSrcId(), is_set_strand ? size_t(src_strand) + 1 : 0,
                      dst_idx, TRange(left, right + 1), cvt.IsReverse());
    if (m_GraphRanges && graph_rg.NotEmpty()) {
        // Relative stretch plus the interval's offset gives the place in the whole graph, still in
        // internal units.
        TSeqPos offset = TSeqPos(m_GraphRanges->GetOffset());
        m_GraphRanges->AddRange(graph_rg.IsWhole() ? graph_rg
                                : TRange(offset + graph_rg.GetFrom(),
                                         offset + graph_rg.GetToOpen()));
    }
    return true;
}

// Marks the place where a part of the source mapped nowhere. Further unmapped parts in a row add
// nothing until x_MapNextRange clears the flag. If unmapped parts are kept nothing is lost from
// the result, so no mark is made.
void CSeq_loc_Mapper_Base::x_SetLastTruncated(void)
{
    if (m_LastTruncated || (m_MiscFlags & fKeepUnmapped)) {
        return;
    }
    m_LastTruncated = true;
    if (GetNonMappingAsNull()) {
        x_PushNullLoc();
        return;
    }
    // The piece before the gap may still be in the collection; it has to be in m_DstLoc before its
    // end can be marked.
    x_PushRangesToDstMix();
    // An end that is already partial keeps its own fuzz, and with the LtGt option no truncation
    // limit is written.
    if (m_DstLoc && !m_DstLoc->IsPartialStop(eExtreme_Biological) &&
        !(m_FuzzOption & fFuzzOption_LtGt)) {
        m_DstLoc->SetTruncatedStop(true, eExtreme_Biological);
    }
}


/////////////////////////////////////////////////////////////////////////////
// Mapping graphs and annotations

CSeq_loc_Mapper_Base::ESeqType
CSeq_loc_Mapper_Base::x_GetGraphLocType(const CSeq_loc& loc,
                                        const char* conflict) const
{
    // Returns the one known type of a location. Unknown parts are ignored, and two different types
    // throw with the given text, because a single divisor could not serve both.
    ESeqType seqtype = IMapper_Sequence_Info::eSeq_Unknown;
    for (CSeq_loc_CI it(loc); it; ++it) {
        ESeqType it_type = GetSeqTypeById(it.GetSeq_id_Handle());
        if (it_type == IMapper_Sequence_Info::eSeq_Unknown) {
            continue;
        }
        if (seqtype == IMapper_Sequence_Info::eSeq_Unknown) {
            seqtype = it_type;
        } else if (seqtype != it_type) {
            VORN_THROW(CAnnotMapperException, eBadLocation, conflict);
        }
    }
    return seqtype;
}

namespace {

/// Appends the values under each surviving stretch, never reading past
/// the end of the source values.
template <class TValues>
size_t s_AppendGraphValues(const TValues& src, TValues& dst,
                           const CGraphRanges::TGraphRanges& ranges,
                           TSeqPos divisor)
{
    // The divisor is the number of internal positions per stored value. The stretch from 6 to the
    // open end 12 with a divisor of 3 takes values 2 and 3. The return value is the number of
    // values appended, over the stretches together.
    size_t count = 0;
    for (const CGraphRanges::TRange& rg : ranges) {
        size_t a = rg.GetFrom() / divisor;
        size_t b = rg.GetTo() / divisor + 1;
        // A whole range, or a graph with fewer values than its location suggests, would point past
        // the end of the data.
        b = std::min(b, src.size());
        if (a >= b) {
            continue;
        }
        dst.insert(dst.end(), src.begin() + a, src.begin() + b);
        count += b - a;
    }
    return count;
}

template <class TGraph>
size_t s_MapGraphValues(const TGraph& src, TGraph& dst,
                        const CGraphRanges::TGraphRanges& ranges,
                        TSeqPos divisor)
{
    // Limits and axis are those of the full source graph and are not recomputed for the values
    // that remain.
    dst.SetMin(src.GetMin());
    dst.SetMax(src.GetMax());
    dst.SetAxis(src.GetAxis());
    return s_AppendGraphValues(src.GetValues(), dst.SetValues(), ranges, divisor);
}

/// Releases the graph bookkeeping on every way out of a graph mapping.
class CGraphRangesGuard
{
public:
    // A set m_GraphRanges is the signal for x_MapInterval to track offsets. The guard keeps a
    // reference to the mapper's member, so it must not outlive the mapper.
    explicit CGraphRangesGuard(CRef<CGraphRanges>& ranges) : m_Ranges(ranges)
    {
        m_Ranges.Reset(new CGraphRanges);
    }
    // Runs on exceptions too; otherwise the next ordinary location would still be mapped as if it
    // belonged to a graph.
    ~CGraphRangesGuard(void) { m_Ranges.Reset(); }

private:
    CRef<CGraphRanges>& m_Ranges;
};

} // namespace

CRef<CSeq_graph> CSeq_loc_Mapper_Base::Map(const CSeq_graph& src_graph)
{
    // Has to be in place before the location is mapped, and to live until the values are copied,
    // since the surviving stretches are collected during Map and read further down.
    CGraphRangesGuard guard(m_GraphRanges);
    CRef<CSeq_loc> mapped_loc = Map(src_graph.GetLoc());
    CRef<CSeq_graph> ret(new CSeq_graph);
    // Copies the entire graph, after which location, values, compression and value count are
    // replaced; titles and other fields carry over.
    ret->Assign(src_graph);
    ret->SetLoc(*mapped_loc);

    ESeqType src_type = x_GetGraphLocType(src_graph.GetLoc(),
        "Source graph location contains different sequence types -- can not map graph data.");
    ESeqType dst_type = x_GetGraphLocType(*mapped_loc,
        "Mapped graph location contains different sequence types -- can not map graph data.");
    ret->SetGraph().Reset();

    // Unset or 0 is read as one value per position; a divisor of 0 could not be used.
    TSeqPos comp = src_graph.IsSetComp() && src_graph.GetComp() != 0
        ? src_graph.GetComp() : 1;
    TSeqPos divisor = comp;
    TSeqPos dst_comp = comp;
    // On a protein one value spans comp residues, or comp * 3 internal positions. Mapped to
    // nucleotides, a compression of 1 becomes 3, so the values themselves are untouched.
    if (src_type == IMapper_Sequence_Info::eSeq_Prot) {
        divisor = comp * 3;
        dst_comp = dst_type == IMapper_Sequence_Info::eSeq_Prot ? comp : comp * 3;
    } else if (dst_type == IMapper_Sequence_Info::eSeq_Prot) {
        // From nucleotide to protein the opposite holds: a compression of 3 becomes 1, but one
        // that is not a multiple of 3 would need values to be split.
        if (comp % 3 != 0) {
            VORN_THROW(CAnnotMapperException, eOtherError,
                       "Can not map seq-graph data between different sequence types.");
        }
        dst_comp = comp / 3;
    }
    ret->SetComp(dst_comp);

    const CGraphRanges::TGraphRanges& ranges = m_GraphRanges->GetRanges();
    const CSeq_graph::TGraph& src_data = src_graph.GetGraph();
    size_t count = 0;
    switch (src_data.Which()) {
    case CSeq_graph::TGraph::e_Real:
        count = s_MapGraphValues<CReal_graph>(src_data.GetReal(), ret->SetGraph().SetReal(),
                                 ranges, divisor);
        break;
    case CSeq_graph::TGraph::e_Int:
        count = s_MapGraphValues<CInt_graph>(src_data.GetInt(), ret->SetGraph().SetInt(),
                                 ranges, divisor);
        break;
    case CSeq_graph::TGraph::e_Byte:
        count = s_MapGraphValues<CByte_graph>(src_data.GetByte(), ret->SetGraph().SetByte(),
                                 ranges, divisor);
        break;
    default:
        break;
    }
    // Counted from what was really copied, as clamping and unmapped stretches can leave fewer
    // values than the source had. An unsupported kind of data gives 0.
    ret->SetNumval(CSeq_graph::TNumval(count));
    return ret;
}

// Changes the feature in place and returns true if at least one of the requested parts was mapped.
// A part whose result is Null keeps its old value, so a feature can leave with a mapped location
// and an unmapped product.
bool CSeq_loc_Mapper_Base::x_MapFeature(CSeq_feat& feat, TAnnotMapFlags flags)
{
    bool located = false;
    if (flags & fMapAnnot_Location) {
        CRef<CSeq_loc> loc = Map(feat.GetLocation());
        if ( !loc->IsNull() ) {
            feat.SetLocation(*loc);
            located = true;
        }
    }
    if ( !(flags & fMapAnnot_Product) ) {
        return located;
    }
    if (feat.IsSetProduct()) {
        CRef<CSeq_loc> prod = Map(feat.GetProduct());
        if ( !prod->IsNull() ) {
            feat.SetProduct(*prod);
            return true;
        }
    }
    return located;
}

namespace {

/// Counts, reports, drops or throws for one object of an annotation.
template <class TList, class TMapOne, class TSetObj>
void s_MapAnnotList(TList& objects, CSeq_loc_Mapper_Base::TAnnotMapFlags flags,
                    const char* failed_text, const char* throw_text,
                    size_t& mapped, size_t& failed, TMapOne map_one,
                    TSetObj set_obj)
{
    // The iterator moves on before the object is handled, because erasing the current element
    // would invalidate it.
    for (auto it = objects.begin(); it != objects.end(); ) {
        auto cur = it++;
        std::string kept;
        bool ok = false;
        // Mapper errors count as a failure of this one object and its text is kept for the
        // message; other exceptions leave the loop.
        try {
            ok = map_one(*cur);
        } catch (const CAnnotMapperException& e) {
            kept = e.GetMsg();
        }
        if (ok) {
            ++mapped;
            continue;
        }
        // Building the message copies the failed object, which is skipped if no one listens. It
        // must happen before the object may be erased below.
        if (IMessageListener::HaveListeners()) {
            CSeq_loc_Mapper_Message msg(kept.empty() ? failed_text : kept,
                                        eDiag_Error, 0, 0);
            set_obj(msg, **cur);
            IMessageListener::Post(msg);
        }
        ++failed;
        // Dropping comes before throwing, so with both flags set the failed object is already gone
        // when the exception leaves. Objects mapped earlier stay mapped.
        if (flags & CSeq_loc_Mapper_Base::fMapAnnot_DropFailed) {
            objects.erase(cur);
        }
        if (flags & CSeq_loc_Mapper_Base::fMapAnnot_ThrowOnFailure) {
            VORN_THROW(CAnnotMapperException, eCanNotMap,
                       kept.empty() ? std::string(throw_text) : kept);
        }
    }
}

} // namespace

// Maps the objects of an annotation in place and tells whether all, some or none succeeded. An
// annotation without objects reports None, as does an unsupported type unless throwing is
// requested.
CSeq_loc_Mapper_Base::EMapResult
CSeq_loc_Mapper_Base::Map(CSeq_annot& annot, TAnnotMapFlags flags)
{
    size_t mapped = 0;
    size_t failed = 0;
    switch (annot.GetData().Which()) {
    case CSeq_annot::TData::e_Ftable:
        s_MapAnnotList(annot.SetData().SetFtable(), flags,
                       "Failed to map seq-feat", "Failed to map seq-feat.",
                       mapped, failed,
                       [&](CRef<CSeq_feat>& feat) {
                           return x_MapFeature(*feat, flags);
                       },
                       [](CSeq_loc_Mapper_Message& msg, const CSeq_feat& feat) {
                           msg.SetFeat(feat);
                       });
        break;
    case CSeq_annot::TData::e_Align:
        s_MapAnnotList(annot.SetData().SetAlign(), flags,
                       "Failed to map seq-align", "Failed to map seq-align",
                       mapped, failed,
                       [&](CRef<CSeq_align>& align) {
                           // The list entry is replaced after a successful conversion, so a failed
                           // alignment stays as it was.
                           CRef<CSeq_align> dst = x_MapSeq_align(*align, 0);
                           if ( !dst ) {
                               return false;
                           }
                           align = dst;
                           return true;
                       },
                       [](CSeq_loc_Mapper_Message& msg, const CSeq_align& align) {
                           msg.SetAlign(align);
                       });
        break;
    case CSeq_annot::TData::e_Graph:
        s_MapAnnotList(annot.SetData().SetGraph(), flags,
                       "Failed to map seq-graph", "Failed to map seq-graph",
                       mapped, failed,
                       [&](CRef<CSeq_graph>& graph) {
                           // A graph has no soft failure: a result that maps nowhere still
                           // replaces the original, and just an exception counts as failed.
                           graph = Map(*graph);
                           return true;
                       },
                       [](CSeq_loc_Mapper_Message& msg, const CSeq_graph& graph) {
                           msg.SetGraph(graph);
                       });
        break;
    default:
        if (flags & fMapAnnot_ThrowOnFailure) {
            VORN_THROW(CAnnotMapperException, eCanNotMap,
                       "Can not map seq-annot - unsupported type.");
        }
        ERR_POST_XX(kErrCodeLocMapper, 30, Warning
                    << "Unsupported CSeq_annot type: "
                    << int(annot.GetData().Which()));
        return eMapResult_None;
    }
    if (mapped == 0) {
        return eMapResult_None;
    }
    return failed == 0 ? eMapResult_All : eMapResult_Some;
}

// Converts one row, or the full alignment when row is null. The flags of the last mapping are
// reset here because this path does not go through the location version of Map. The result can be
// null, which the annotation code treats as a failure.
CRef<CSeq_align> CSeq_loc_Mapper_Base::x_MapSeq_align(const CSeq_align& src_align,
                                                      size_t* row)
{
    m_DstLoc.Reset();
    m_HadUnmapped = false;
    m_LastTruncated = false;
    CRef<CSeq_align_Mapper_Base> aln_mapper(InitAlignMapper(src_align));
    if (row) {
        aln_mapper->Convert(*row);
    } else {
        aln_mapper->Convert();
    }
    return aln_mapper->GetDstAlign();
}


/////////////////////////////////////////////////////////////////////////////
// Mappings from alignments

CSeq_loc_Mapper_Base::CSeq_loc_Mapper_Base(const CSeq_align& map_align,
                                           const CSeq_id& to_id,
                                           CSeq_loc_Mapper_Options options)
    : CSeq_loc_Mapper_Base(options)
{
    x_InitializeAlign(map_align, to_id, 0);
}

// Here just the row of from_id is used as a source; without it the other rows can serve as
// sources.
CSeq_loc_Mapper_Base::CSeq_loc_Mapper_Base(const CSeq_id& from_id,
                                           const CSeq_id& to_id,
                                           const CSeq_align& map_align,
                                           CSeq_loc_Mapper_Options options)
    : CSeq_loc_Mapper_Base(options)
{
    x_InitializeAlign(map_align, to_id, &from_id);
}

CSeq_loc_Mapper_Base::CSeq_loc_Mapper_Base(const CSeq_align& map_align,
                                           const CSeq_id& to_id,
                                           TMapOptions opts,
                                           IMapper_Sequence_Info* seq_info)
    : CSeq_loc_Mapper_Base(CSeq_loc_Mapper_Options(seq_info, opts))
{
    x_InitializeAlign(map_align, to_id, 0);
}

CSeq_loc_Mapper_Base::CSeq_loc_Mapper_Base(const CSeq_align& map_align,
                                           size_t to_row,
                                           CSeq_loc_Mapper_Options options)
    : CSeq_loc_Mapper_Base(options)
{
    // The last argument is the value of kAllRows: the rows other than to_row become sources.
    x_InitializeAlign(map_align, to_row, size_t(-1));
}

CSeq_loc_Mapper_Base::CSeq_loc_Mapper_Base(size_t from_row, size_t to_row,
                                           const CSeq_align& map_align,
                                           CSeq_loc_Mapper_Options options)
    : CSeq_loc_Mapper_Base(options)
{
    x_InitializeAlign(map_align, to_row, from_row);
}

CSeq_loc_Mapper_Base::CSeq_loc_Mapper_Base(const CSeq_align& map_align,
                                           size_t to_row, TMapOptions opts,
                                           IMapper_Sequence_Info* seq_info)
    : CSeq_loc_Mapper_Base(CSeq_loc_Mapper_Options(seq_info, opts))
{
    x_InitializeAlign(map_align, to_row, size_t(-1));
}

namespace {

// Has two readings: as a source row it means "every row but the target", and during a search it
// means "not found yet".
const size_t kAllRows = size_t(-1);

/// Width of a row in internal units.
inline TSeqPos s_Width(IMapper_Sequence_Info::ESeqType type)
{
    return type == IMapper_Sequence_Info::eSeq_Prot ? 3 : 1;
}

// The strands array is indexed just if it is set, so callers may pass an index for alignments that
// have none.
inline ENa_strand s_StrandAt(bool is_set, const std::vector<ENa_strand>& strands, size_t idx)
{
    return is_set ? strands[idx] : eNa_strand_unknown;
}

/// A count that its array does not match is posted, and the smaller wins.
void s_CheckSize(size_t& count, size_t size, int subcode, const std::string& text)
{
    if (count != size) {
        ERR_POST_XX(kErrCodeLocMapper, subcode, Warning << text);
        count = std::min(count, size);
    }
}

/// Rows and segments of a dense structure once its arrays are checked.
struct SDenseSizes {
    // After the checks rows times segs does not exceed the size of the starts array, nor that of
    // the strands if set, so the loops can index without further tests.
    size_t rows;
    size_t segs;
};

/// A dense-seg or packed-seg: the smaller count wins at each mismatch.
/// Zero segments leave nothing to divide by, and nothing to map.
template <class TSegs>
SDenseSizes s_CheckDenseSizes(const TSegs& segs, int sub_lens, const char* what)
{
    // Counts come from data and may be negative; they are raised to 0 before the conversion to an
    // unsigned type. Message numbers run upwards from sub_lens for lens, ids, starts and strands.
    SDenseSizes sz;
    sz.segs = size_t(std::max(segs.GetNumseg(), 0));
    sz.rows = size_t(std::max(segs.GetDim(), 0));
    s_CheckSize(sz.segs, segs.GetLens().size(), sub_lens,
                std::string("Invalid 'lens' size in ") + what);
    s_CheckSize(sz.rows, segs.GetIds().size(), sub_lens + 1,
                std::string("Invalid 'ids' size in ") + what);
    if (sz.segs == 0) {
        sz.rows = 0;
        return sz;
    }
    if (sz.rows * sz.segs != segs.GetStarts().size()) {
        ERR_POST_XX(kErrCodeLocMapper, sub_lens + 2, Warning
                    << "Invalid 'starts' size in " << what);
        // The rows are cut to what the array can fill: 2 rows with 5 segments but 8 starts leave 8
        // / 5 = 1 row. Segments are not reduced here.
        sz.rows = std::min(sz.rows * sz.segs, segs.GetStarts().size()) / sz.segs;
    }
    if (segs.IsSetStrands()  &&  sz.rows * sz.segs != segs.GetStrands().size()) {
        ERR_POST_XX(kErrCodeLocMapper, sub_lens + 3, Warning
                    << "Invalid 'strands' size in " << what);
        sz.rows = std::min(sz.rows * sz.segs, segs.GetStrands().size()) / sz.segs;
    }
    return sz;
}

/// Callers' rows are checked against the counts the structure backs.
void s_CheckRows(size_t rows, size_t to_row, size_t from_row, const char* what)
{
    // Row numbers given by a caller are compared with the checked count and not with the declared
    // one, so a row that lost its data is refused instead of read out of bounds.
    if (to_row >= rows  ||  (from_row != kAllRows  &&  from_row >= rows)) {
        VORN_THROW(CAnnotMapperException, eBadAlignment,
                   std::string("Invalid row number in ") + what + " alignment");
    }
}

/// The destination row and, when sources are given, the source row of an
/// id list; a row may be both, a later match replaces an earlier one.
template <class TIds, class TIsSynonym>
void s_FindRows(const TIds& ids, const IMapper_Sequence_Info::TSynonyms& dst_ids,
                const IMapper_Sequence_Info::TSynonyms* src_ids,
                TIsSynonym is_synonym, size_t& to_row, size_t& from_row)
{
    to_row = kAllRows;
    from_row = kAllRows;
    for (size_t row = 0; row < ids.size(); ++row) {
        if (is_synonym(*ids[row], dst_ids)) {
            to_row = row;
        }
        if (src_ids  &&  is_synonym(*ids[row], *src_ids)) {
            from_row = row;
        }
        // Ends the search once what was asked for has been found; without source ids the target
        // alone is enough.
        if (to_row != kAllRows  &&  (!src_ids  ||  from_row != kAllRows)) {
            break;
        }
    }
    if (ids.empty()  ||  to_row == kAllRows) {
        VORN_THROW(CAnnotMapperException, eBadAlignment,
                   "Target ID not found in the alignment");
    }
    if (src_ids  &&  from_row == kAllRows) {
        VORN_THROW(CAnnotMapperException, eBadAlignment,
                   "Source ID not found in the alignment");
    }
}

// The target is not mapped to itself, even if it was also named as the source.
inline bool s_SkipRow(size_t row, size_t to_row, size_t from_row)
{
    return row == to_row  ||  (from_row != kAllRows  &&  row != from_row);
}

/// 3 when one of the first rows is a protein, else 1.
template <class TIds, class TWidth>
TSeqPos s_LengthUnit(const TIds& ids, size_t rows, TWidth width)
{
    for (size_t row = 0; row < rows; ++row) {
        if (width(*ids[row]) == 3) {
            return 3;
        }
    }
    return 1;
}

/// Walks the segments of every selected source row of a dense-seg or a
/// packed-seg that `takes` lets through, handing each aligned run to `map`
/// with its starts and length in internal units.
template <class TSegs, class TWidth, class TTakes, class TMap>
void s_MapSegments(const TSegs& segs, const SDenseSizes& sz, size_t to_row, size_t from_row,
                   TWidth width, TTakes takes, TMap map)
{
    const auto& ids = segs.GetIds();
    // Lengths are shared by the rows. If one row is a protein they count residues, so a length of
    // 10 is 30 internal positions for each row, while a start is scaled by the width of its own
    // row.
    const TSeqPos len_unit = s_LengthUnit(ids, sz.rows, width);
    const TSeqPos dst_width = width(*ids[to_row]);
    const bool have_strands = segs.IsSetStrands();
    for (size_t row = 0; row < sz.rows; ++row) {
        if (s_SkipRow(row, to_row, from_row)) {
            continue;
        }
        const TSeqPos src_width = width(*ids[row]);
        for (size_t seg = 0; seg < sz.segs; ++seg) {
            const size_t src_idx = seg * sz.rows + row;
            const size_t dst_idx = seg * sz.rows + to_row;
            // Asked before the starts are read as unsigned values, because an absent row may hold
            // a negative start.
            if (!takes(src_idx, dst_idx)) {
                continue;
            }
            map(*ids[row], src_width * TSeqPos(segs.GetStarts()[src_idx]),
                dst_width * TSeqPos(segs.GetStarts()[dst_idx]), len_unit * segs.GetLens()[seg],
                s_StrandAt(have_strands, segs.GetStrands(), src_idx),
                s_StrandAt(have_strands, segs.GetStrands(), dst_idx));
        }
    }
}

} // namespace

// Expands both ids to their synonyms, so the alignment may name the sequences differently from the
// caller.
void CSeq_loc_Mapper_Base::x_InitializeAlign(const CSeq_align& map_align,
                                             const CSeq_id& to_id,
                                             const CSeq_id* from_id)
{
    TSynonyms dst_ids;
    CollectSynonyms(CSeq_id_Handle::GetHandle(to_id), dst_ids);
    if (from_id) {
        TSynonyms src_ids;
        CollectSynonyms(CSeq_id_Handle::GetHandle(*from_id), src_ids);
        x_InitializeAlign(map_align, dst_ids, &src_ids);
    } else {
        x_InitializeAlign(map_align, dst_ids, 0);
    }
}

void CSeq_loc_Mapper_Base::x_InitializeAlign(const CSeq_align& map_align,
                                             const TSynonyms& to_ids,
                                             const TSynonyms* from_ids)
{
    auto is_synonym = [this](const CSeq_id& id, const TSynonyms& syns) {
        return x_IsSynonym(id, syns);
    };
    const CSeq_align::TSegs& segs = map_align.GetSegs();
    size_t to_row = kAllRows;
    size_t from_row = kAllRows;
    switch (segs.Which()) {
    // Each diagonal has its own ids, so the rows are looked up anew and each gets its own group.
    case CSeq_align::TSegs::e_Dendiag:
        for (const CRef<CDense_diag>& diag : segs.GetDendiag()) {
            s_FindRows(diag->GetIds(), to_ids, from_ids, is_synonym, to_row, from_row);
            ++m_CurrentGroup;
            x_InitAlign(*diag, to_row, from_row);
        }
        break;
    case CSeq_align::TSegs::e_Denseg:
        s_FindRows(segs.GetDenseg().GetIds(), to_ids, from_ids, is_synonym, to_row,
                   from_row);
        x_InitAlign(segs.GetDenseg(), to_row, from_row);
        break;
    case CSeq_align::TSegs::e_Packed:
        s_FindRows(segs.GetPacked().GetIds(), to_ids, from_ids, is_synonym, to_row,
                   from_row);
        x_InitAlign(segs.GetPacked(), to_row, from_row);
        break;
    case CSeq_align::TSegs::e_Std:
        for (const CRef<CStd_seg>& sseg : segs.GetStd()) {
            to_row = kAllRows;
            // The ids list is tried first and the ids inside the row locations second, as the list
            // is optional in a std-seg.
            if (sseg->IsSetIds()) {
                const CStd_seg::TIds& ids = sseg->GetIds();
                for (size_t row = 0; row < ids.size(); ++row) {
                    if (x_IsSynonym(*ids[row], to_ids)) {
                        to_row = row;
                        break;
                    }
                }
            }
            if (to_row == kAllRows) {
                const CStd_seg::TLoc& locs = sseg->GetLoc();
                for (size_t row = 0; row < locs.size(); ++row) {
                    const CSeq_id* id = locs[row]->GetId();
                    if (id  &&  x_IsSynonym(*id, to_ids)) {
                        to_row = row;
                        break;
                    }
                }
            }
            if (to_row == kAllRows) {
                VORN_THROW(CAnnotMapperException, eBadAlignment,
                           "Target ID not found in the alignment");
            }
            ++m_CurrentGroup;
            x_InitAlign(*sseg, to_row);
        }
        break;
    case CSeq_align::TSegs::e_Disc:
        // A disc alignment holds complete alignments, handled by recursion with a new group for
        // each.
        for (const CRef<CSeq_align>& member : segs.GetDisc().Get()) {
            ++m_CurrentGroup;
            x_InitializeAlign(*member, to_ids, 0);
        }
        break;
    case CSeq_align::TSegs::e_Spliced:
        x_InitSpliced(segs.GetSpliced(), to_ids);
        break;
    case CSeq_align::TSegs::e_Sparse: {
        const CSparse_seg::TRows& rows = segs.GetSparse().GetRows();
        int idx = 0;
        for (const CRef<CSparse_align>& row : rows) {
            // The flag tells x_InitSparse which of the two sequences is the target. It is set per
            // row from the ids and written back to the options, where its last value remains.
            CSeq_loc_Mapper_Options::TMapOptions flags = m_MapOptions.GetFlags();
            if (x_IsSynonym(row->GetFirst_id(), to_ids)) {
                flags &= ~CSeq_loc_Mapper_Options::fSparseSecondRow;
            } else if (x_IsSynonym(row->GetSecond_id(), to_ids)) {
                flags |= CSeq_loc_Mapper_Options::fSparseSecondRow;
            }
            m_MapOptions.SetFlags(flags);
            x_InitSparse(segs.GetSparse(), idx++);
        }
        break;
    }
    default:
        VORN_THROW(CAnnotMapperException, eBadAlignment, "Unsupported alignment type");
    }
}

// The same dispatch for callers that name rows by number. The numbers are checked in the branches
// or in the x_InitAlign overloads, against the sizes that the data supports.
void CSeq_loc_Mapper_Base::x_InitializeAlign(const CSeq_align& map_align,
                                             size_t to_row, size_t from_row)
{
    const CSeq_align::TSegs& segs = map_align.GetSegs();
    switch (segs.Which()) {
    case CSeq_align::TSegs::e_Dendiag:
        for (const CRef<CDense_diag>& diag : segs.GetDendiag()) {
            ++m_CurrentGroup;
            x_InitAlign(*diag, to_row, from_row);
        }
        break;
    case CSeq_align::TSegs::e_Denseg:
        x_InitAlign(segs.GetDenseg(), to_row, from_row);
        break;
    case CSeq_align::TSegs::e_Packed:
        x_InitAlign(segs.GetPacked(), to_row, from_row);
        break;
    case CSeq_align::TSegs::e_Std:
        for (const CRef<CStd_seg>& sseg : segs.GetStd()) {
            ++m_CurrentGroup;
            x_InitAlign(*sseg, to_row);
        }
        break;
    case CSeq_align::TSegs::e_Disc:
        for (const CRef<CSeq_align>& member : segs.GetDisc().Get()) {
            ++m_CurrentGroup;
            x_InitializeAlign(*member, to_row, from_row);
        }
        break;
    case CSeq_align::TSegs::e_Spliced:
        // A spliced alignment has two rows, genomic and product, so the number is limited to 0 and
        // 1 before it is cast to the enum.
        if (to_row > 1) {
            VORN_THROW(CAnnotMapperException, eBadAlignment,
                       "Invalid row number in spliced-seg alignment");
        }
        x_InitSpliced(segs.GetSpliced(), ESplicedRow(to_row));
        break;
    case CSeq_align::TSegs::e_Sparse:
        // For a sparse alignment the number picks one of its pairwise members; which side of the
        // pair is the target depends on the fSparseSecondRow option.
        if (to_row >= segs.GetSparse().GetRows().size()) {
            VORN_THROW(CAnnotMapperException, eBadAlignment,
                       "Invalid row number in sparse-seg alignment");
        }
        x_InitSparse(segs.GetSparse(), int(to_row));
        break;
    default:
        VORN_THROW(CAnnotMapperException, eBadAlignment, "Unsupported alignment type");
    }
}

// Makes one mapping per source row, as a diagonal is a single block without gaps. A dimension of
// zero after the size checks adds nothing, while a bad row number throws.
void CSeq_loc_Mapper_Base::x_InitAlign(const CDense_diag& diag, size_t to_row,
                                       size_t from_row)
{
    size_t dim = size_t(std::max(diag.GetDim(), 0));
    s_CheckSize(dim, diag.GetIds().size(), 1, "Invalid 'ids' size in dendiag");
    s_CheckSize(dim, diag.GetStarts().size(), 2, "Invalid 'starts' size in dendiag");
    const bool have_strands = diag.IsSetStrands();
    if (have_strands) {
        s_CheckSize(dim, diag.GetStrands().size(), 3, "Invalid 'strands' size in dendiag");
    }
    if (dim == 0) {
        return;
    }
    s_CheckRows(dim, to_row, from_row, "dense-diag");
    const CSeq_id& dst_id = *diag.GetIds()[to_row];
    ENa_strand dst_strand = have_strands ? diag.GetStrands()[to_row] : eNa_strand_unknown;
    const TSeqPos dst_width = s_Width(GetSeqTypeById(dst_id));
    const TSeqPos len_width = s_LengthUnit(
        diag.GetIds(), dim, [this](const CSeq_id& id) { return s_Width(GetSeqTypeById(id)); });
    for (size_t row = 0; row < dim; ++row) {
        if (s_SkipRow(row, to_row, from_row)) {
            continue;
        }
        const CSeq_id& src_id = *diag.GetIds()[row];
        TSeqPos src_width = s_Width(GetSeqTypeById(src_id));
        // Both lengths are equal, so x_NextMappingRange uses the block up in one call. They are
        // variables because that method writes to them.
        TSeqPos src_len = len_width * diag.GetLen();
        TSeqPos dst_len = src_len;
        TSeqPos src_start = src_width * TSeqPos(diag.GetStarts()[row]);
        TSeqPos dst_start = dst_width * TSeqPos(diag.GetStarts()[to_row]);
        ENa_strand src_strand = have_strands ? diag.GetStrands()[row] : eNa_strand_unknown;
        x_NextMappingRange(src_id, src_start, src_len, src_strand, dst_id, dst_start,
                           dst_len, dst_strand);
    }
}

// Normally maps segment by segment and leaves out gaps. With fDensegWholeRows a row is mapped from
// its first to its last position as one range, which ignores the segments in between.
void CSeq_loc_Mapper_Base::x_InitAlign(const CDense_seg& denseg, size_t to_row,
                                       size_t from_row)
{
    (void) denseg.GetNumseg();   // mandatory: fails here when unset
    SDenseSizes sz = s_CheckDenseSizes(denseg, 4, "denseg");
    if (sz.rows == 0) {
        return;
    }
    s_CheckRows(sz.rows, to_row, from_row, "dense-seg");
    auto width = [this](const CSeq_id& id) { return s_Width(GetSeqTypeById(id)); };
    const CDense_seg::TIds& ids = denseg.GetIds();
    const CDense_seg::TStarts& starts = denseg.GetStarts();
    const CSeq_id& dst_id = *ids[to_row];
    auto map = [&](const CSeq_id& src_id, TSeqPos src_start, TSeqPos dst_start, TSeqPos len,
                   ENa_strand src_strand, ENa_strand dst_strand) {
        TSeqPos src_len = len;
        TSeqPos dst_len = len;
        x_NextMappingRange(src_id, src_start, src_len, src_strand, dst_id, dst_start, dst_len,
                           dst_strand);
    };

    if (m_MapOptions.GetFlags() & CSeq_loc_Mapper_Options::fDensegWholeRows) {
        const bool have_strands = denseg.IsSetStrands();
        const TSeqPos len_width = s_LengthUnit(ids, sz.rows, width);
        const TSeqPos dst_width = width(dst_id);
        for (size_t row = 0; row < sz.rows; ++row) {
            if (s_SkipRow(row, to_row, from_row)) {
                continue;
            }
            const CSeq_id& src_id = *ids[row];
            TSeqPos src_width = s_Width(GetSeqTypeById(src_id));
            TSeqPos src_from = denseg.GetSeqStart(CDense_seg::TDim(row));
            TSeqPos src_stop = denseg.GetSeqStop(CDense_seg::TDim(row)) + 1;
            TSeqPos dst_from = denseg.GetSeqStart(CDense_seg::TDim(to_row));
            TSeqPos dst_stop = denseg.GetSeqStop(CDense_seg::TDim(to_row)) + 1;
            TSeqPos src_start = src_width * src_from;
            TSeqPos dst_start = dst_width * dst_from;
            // An empty row would make the unsigned difference wrap, so its length is set to 0
            // instead.
            TSeqPos src_len = src_from < src_stop ? len_width * (src_stop - src_from) : 0;
            TSeqPos dst_len = dst_from < dst_stop ? len_width * (dst_stop - dst_from) : 0;
            // The index is the row itself, that is the strand in the first segment, taken for the
            // full row.
            ENa_strand src_strand = s_StrandAt(have_strands, denseg.GetStrands(), row);
            ENa_strand dst_strand = s_StrandAt(have_strands, denseg.GetStrands(), to_row);
            if (src_len != dst_len) {
                ERR_POST_XX(kErrCodeLocMapper, 23, Error
                            << "Genomic vs product length mismatch in dense-seg");
            }
            x_NextMappingRange(src_id, src_start, src_len, src_strand, dst_id, dst_start,
                               dst_len, dst_strand);
            // x_NextMappingRange leaves the unmatched rest in one of the lengths. Since the rows
            // are meant to correspond end to end here, a rest is an error; the mapping for the
            // common part has been added by then.
            if (src_len != 0  ||  dst_len != 0) {
                VORN_THROW(CAnnotMapperException, eBadAlignment,
                           "Different lengths of source and destination rows in dense-seg.");
            }
        }
        return;
    }

    s_MapSegments(denseg, sz, to_row, from_row, width,
                  [&starts](size_t src_idx, size_t dst_idx) {
                      // A negative start marks a row that has a gap in this segment; without both
                      // rows there is nothing to pair.
                      return starts[src_idx] >= 0  &&  starts[dst_idx] >= 0;
                  },
                  map);
}

// Like the dense-seg, except that the presence array and not a negative start tells which rows
// take part in a segment.
void CSeq_loc_Mapper_Base::x_InitAlign(const CPacked_seg& packed, size_t to_row,
                                       size_t from_row)
{
    (void) packed.GetNumseg();
    SDenseSizes sz = s_CheckDenseSizes(packed, 10, "packed-seg");
    if (sz.rows == 0) {
        return;
    }
    s_CheckRows(sz.rows, to_row, from_row, "packed-seg");
    const CSeq_id& dst_id = *packed.GetIds()[to_row];
    const CPacked_seg::TPresent& present = packed.GetPresent();
    s_MapSegments(packed, sz, to_row, from_row,
                  [this](const CSeq_id& id) { return s_Width(GetSeqTypeById(id)); },
                  // present is not sized with the other arrays; what it lacks is absent
                  [&present](size_t src_idx, size_t dst_idx) {
                      return src_idx < present.size()  &&  dst_idx < present.size()  &&
                          present[src_idx]  &&  present[dst_idx];
                  },
                  [&](const CSeq_id& src_id, TSeqPos src_start, TSeqPos dst_start,
                      TSeqPos len, ENa_strand src_strand, ENa_strand dst_strand) {
                      TSeqPos src_len = len;
                      TSeqPos dst_len = len;
                      x_NextMappingRange(src_id, src_start, src_len, src_strand, dst_id,
                                         dst_start, dst_len, dst_strand);
                  });
}

// Each row holds a location of its own, so the pairing is left to x_InitializeLocs, which also
// finds the types, from the lengths if need be. With no rows at all the row check throws.
void CSeq_loc_Mapper_Base::x_InitAlign(const CStd_seg& sseg, size_t to_row)
{
    size_t dim = size_t(std::max(sseg.GetDim(), 0));
    s_CheckSize(dim, sseg.GetLoc().size(), 8, "Invalid 'loc' size in std-seg");
    if (sseg.IsSetIds()) {
        s_CheckSize(dim, sseg.GetIds().size(), 9, "Invalid 'ids' size in std-seg");
    }
    s_CheckRows(dim, to_row, kAllRows, "std-seg");
    const CSeq_loc& dst_loc = *sseg.GetLoc()[to_row];
    for (size_t row = 0; row < dim; ++row) {
        if (row == to_row) {
            continue;
        }
        const CSeq_loc& src_loc = *sseg.GetLoc()[row];
        // An empty location is how a row shows a gap in this segment.
        if (src_loc.IsEmpty()) {
            continue;
        }
        x_InitializeLocs(src_loc, dst_loc, 0, 0);
    }
}

// Finds out whether the target is the genomic or the product side. The ids of the whole alignment
// are tried first, then those of the exons, genomic before product at both levels. If none fits,
// no mapping is added and no error is raised.
void CSeq_loc_Mapper_Base::x_InitSpliced(const CSpliced_seg& spliced,
                                         const TSynonyms& to_ids)
{
    if (spliced.IsSetGenomic_id()  &&  x_IsSynonym(spliced.GetGenomic_id(), to_ids)) {
        x_InitSpliced(spliced, eSplicedRow_Genomic);
        return;
    }
    if (spliced.IsSetProduct_id()  &&  x_IsSynonym(spliced.GetProduct_id(), to_ids)) {
        x_InitSpliced(spliced, eSplicedRow_Product);
        return;
    }
    for (const CRef<CSpliced_exon>& exon : spliced.GetExons()) {
        if (exon->IsSetGenomic_id()  &&  x_IsSynonym(exon->GetGenomic_id(), to_ids)) {
            x_InitSpliced(spliced, eSplicedRow_Genomic);
            return;
        }
        if (exon->IsSetProduct_id()  &&  x_IsSynonym(exon->GetProduct_id(), to_ids)) {
            x_InitSpliced(spliced, eSplicedRow_Product);
            return;
        }
    }
}

void CSeq_loc_Mapper_Base::x_InitSpliced(const CSpliced_seg& spliced, ESplicedRow to_row)
{
    // Strands and ids given for the whole alignment serve as defaults; an exon that sets its own
    // overrides them.
    const ENa_strand gen_strand_def =
        spliced.IsSetGenomic_strand() ? spliced.GetGenomic_strand() : eNa_strand_unknown;
    const ENa_strand prod_strand_def =
        spliced.IsSetProduct_strand() ? spliced.GetProduct_strand() : eNa_strand_unknown;
    const CSeq_id* gen_id_def = spliced.IsSetGenomic_id() ? &spliced.GetGenomic_id() : 0;
    const CSeq_id* prod_id_def = spliced.IsSetProduct_id() ? &spliced.GetProduct_id() : 0;

    bool prot_product;
    // The product type decides the width of the product's coordinates, so an unknown one ends the
    // work before a range is added.
    switch (spliced.GetProduct_type()) {
    case CSpliced_seg::eProduct_type_transcript:
        prot_product = false;
        break;
    case CSpliced_seg::eProduct_type_protein:
        prot_product = true;
        break;
    default:
        ERR_POST_XX(kErrCodeLocMapper, 14, Error << "Unknown product type in spliced-seg");
        return;
    }

    for (const CRef<CSpliced_exon>& exon : spliced.GetExons()) {
        ++m_CurrentGroup;
        const CSeq_id* gen_id = exon->IsSetGenomic_id() ? &exon->GetGenomic_id() : gen_id_def;
        const CSeq_id* prod_id = exon->IsSetProduct_id() ? &exon->GetProduct_id() : prod_id_def;
        // Just this exon is skipped, and the others are still mapped.
        if (!gen_id  ||  !prod_id) {
            ERR_POST_XX(kErrCodeLocMapper, 15, Error << "Missing id in spliced-exon");
            continue;
        }
        ENa_strand gen_strand =
            exon->IsSetGenomic_strand() ? exon->GetGenomic_strand() : gen_strand_def;
        ENa_strand prod_strand =
            exon->IsSetProduct_strand() ? exon->GetProduct_strand() : prod_strand_def;
        TSeqPos gen_start = exon->GetGenomic_start();
        TSeqPos gen_end = exon->GetGenomic_end();
        if (exon->GetProduct_start().IsProtpos() != prot_product) {
            ERR_POST_XX(kErrCodeLocMapper, 24, Error
                        << "Wrong product-start type in spliced-exon, "
                           "does not match product-type");
        }
        if (exon->GetProduct_end().IsProtpos() != prot_product) {
            ERR_POST_XX(kErrCodeLocMapper, 25, Error
                        << "Wrong product-end type in spliced-exon, "
                           "does not match product-type");
        }
        // The product positions go to x_NextMappingRange without a further multiplication, unlike
        // the starts of the dense alignments, so this value has to be in internal units for
        // proteins as well.
        TSeqPos prod_start = exon->GetProduct_start().AsSeqPos();
        TSeqPos prod_end = exon->GetProduct_end().AsSeqPos();
        // Start and end are both inclusive, hence the added one.
        TSeqPos gen_len = gen_end - gen_start + 1;
        TSeqPos prod_len = prod_end - prod_start + 1;

        // Recorded before the ranges are added, since x_NextMappingRange and the later conversion
        // back to residues depend on the types. A conflict with a known type throws.
        SetSeqTypeById(CSeq_id_Handle::GetHandle(*prod_id),
                       prot_product ? IMapper_Sequence_Info::eSeq_Prot
                                    : IMapper_Sequence_Info::eSeq_Nuc);
        SetSeqTypeById(CSeq_id_Handle::GetHandle(*gen_id), IMapper_Sequence_Info::eSeq_Nuc);

        if (exon->IsSetParts()) {
            // Starts and lengths go by reference and come back reduced by what the parts used,
            // which the check below relies on.
            x_IterateExonParts(exon->GetParts(), to_row, *gen_id, gen_start, gen_len,
                               gen_strand, *prod_id, prod_start, prod_len, prod_strand);
        } else if (to_row == eSplicedRow_Genomic) {
            x_NextMappingRange(*prod_id, prod_start, prod_len, prod_strand, *gen_id,
                               gen_start, gen_len, gen_strand);
        } else {
            x_NextMappingRange(*gen_id, gen_start, gen_len, gen_strand, *prod_id,
                               prod_start, prod_len, prod_strand);
        }
        // Something left over means that the two sides, or the parts and the exon, disagree in
        // length. It is reported, and the mappings already made stay.
        if (gen_len != 0  ||  prod_len != 0) {
            ERR_POST_XX(kErrCodeLocMapper, 17, Error
                        << "Genomic vs product length mismatch in spliced-exon");
        }
    }
}

// Length of a part in product or genomic positions, whatever its kind. An unsupported kind counts
// as 0 and so moves neither side.
TSeqPos CSeq_loc_Mapper_Base::sx_GetExonPartLength(const CSpliced_exon_chunk& part)
{
    switch (part.Which()) {
    case CSpliced_exon_chunk::e_Match:
        return part.GetMatch();
    case CSpliced_exon_chunk::e_Mismatch:
        return part.GetMismatch();
    case CSpliced_exon_chunk::e_Diag:
        return part.GetDiag();
    case CSpliced_exon_chunk::e_Product_ins:
        return part.GetProduct_ins();
    case CSpliced_exon_chunk::e_Genomic_ins:
        return part.GetGenomic_ins();
    default:
        ERR_POST_XX(kErrCodeLocMapper, 22, Warning
                    << "Unsupported CSpliced_exon_chunk type: "
                    << CSpliced_exon_chunk::SelectionName(part.Which())
                    << ", ignoring the chunk.");
        return 0;
    }
}

// Walks the parts of an exon and maps the aligned ones. Neighbouring matches, mismatches and
// diagonals are added up and mapped as one run. With genomic start 100 and product start 0 on plus
// strands, a match of 10, a mismatch of 2, a product insertion of 3 and a match of 5 give product
// 0..11 to 100..111 and product 15..19 to 112..116.
void CSeq_loc_Mapper_Base::x_IterateExonParts(
    const CSpliced_exon::TParts& parts, ESplicedRow to_row, const CSeq_id& gen_id,
    TSeqPos& gen_start, TSeqPos& gen_len, ENa_strand gen_strand, const CSeq_id& prod_id,
    TSeqPos& prod_start, TSeqPos& prod_len, ENa_strand prod_strand)
{
    TSeqPos pending = 0;
    for (const CRef<CSpliced_exon_chunk>& part : parts) {
        const TSeqPos len = sx_GetExonPartLength(*part);
        const CSpliced_exon_chunk::E_Choice kind = part->Which();
        if (kind == CSpliced_exon_chunk::e_Match  ||  kind == CSpliced_exon_chunk::e_Mismatch  ||
            kind == CSpliced_exon_chunk::e_Diag) {
            pending += len;
            continue;
        }
        // The pending run must be written before the insertion moves one of the starts, or it
        // would be placed behind the insertion.
        x_AddExonPartsMapping(pending, to_row, gen_id, gen_start, gen_len, gen_strand, prod_id,
                              prod_start, prod_len, prod_strand);
        // an insertion in one row is skipped there; an unknown part is empty
        if (kind == CSpliced_exon_chunk::e_Product_ins  ||
            kind == CSpliced_exon_chunk::e_Genomic_ins) {
            const bool product = kind == CSpliced_exon_chunk::e_Product_ins;
            TSeqPos& run_len = product ? prod_len : gen_len;
            TSeqPos& run_start = product ? prod_start : gen_start;
            // The inserted positions are used up on one side. On a reverse strand they lie at the
            // high end, so shortening the run is enough and the start does not move.
            run_len -= len;
            if (!s_IsReverse(product ? prod_strand : gen_strand)) {
                run_start += len;
            }
        }
    }
    // Writes the run that the last parts left open; with nothing pending it does nothing.
    x_AddExonPartsMapping(pending, to_row, gen_id, gen_start, gen_len, gen_strand, prod_id,
                          prod_start, prod_len, prod_strand);
}

// Maps one aligned run and takes it off both sides. The starts and lengths of the exon are updated
// for the next part, and mapping_len is set to 0 so the caller can begin a new sum.
void CSeq_loc_Mapper_Base::x_AddExonPartsMapping(
    TSeqPos& mapping_len, ESplicedRow to_row, const CSeq_id& gen_id, TSeqPos& gen_start,
    TSeqPos& gen_len, ENa_strand gen_strand, const CSeq_id& prod_id, TSeqPos& prod_start,
    TSeqPos& prod_len, ENa_strand prod_strand)
{
    if (mapping_len == 0) {
        return;
    }
    const bool gen_rev = s_IsReverse(gen_strand);
    const bool prod_rev = s_IsReverse(prod_strand);
    // On a reverse strand the run is cut from the high end: start 100 with length 30 and a run of
    // 12 gives 118..129, after which 100..117 remains.
    TSeqPos pgen_start = gen_rev ? gen_start + gen_len - mapping_len : gen_start;
    TSeqPos pprod_start = prod_rev ? prod_start + prod_len - mapping_len : prod_start;
    // Copies, because x_NextMappingRange changes its arguments while the exon's own values are
    // adjusted below.
    TSeqPos pgen_len = mapping_len;
    TSeqPos pprod_len = mapping_len;
    if (to_row == eSplicedRow_Genomic) {
        x_NextMappingRange(prod_id, pprod_start, pprod_len, prod_strand, gen_id, pgen_start,
                           pgen_len, gen_strand);
    } else {
        x_NextMappingRange(gen_id, pgen_start, pgen_len, gen_strand, prod_id, pprod_start,
                           pprod_len, prod_strand);
    }
    if (!gen_rev) {
        gen_start += mapping_len;
    }
    if (!prod_rev) {
        prod_start += mapping_len;
    }
    gen_len -= mapping_len;
    prod_len -= mapping_len;
    mapping_len = 0;
}

// Maps one pairwise member of a sparse alignment, segment by segment. The fSparseSecondRow flag
// makes the second sequence the target; otherwise it is the first.
void CSeq_loc_Mapper_Base::x_InitSparse(const CSparse_seg& sparse, int row)
{
    const bool second_row =
        (m_MapOptions.GetFlags() & CSeq_loc_Mapper_Options::fSparseSecondRow) != 0;
    const CSparse_seg::TRows& rows = sparse.GetRows();
    if (row < 0  ||  size_t(row) >= rows.size()) {
        VORN_THROW(CAnnotMapperException, eBadAlignment,
                   "Invalid row number in sparse-seg alignment");
    }
    const CSparse_align& aln = **std::next(rows.begin(), row);
    size_t segs = size_t(std::max(aln.GetNumseg(), 0));
    // The segment count shrinks to the smallest array in turn, so the loop can index them without
    // a test.
    s_CheckSize(segs, aln.GetFirst_starts().size(), 18,
                "Invalid 'first-starts' size in sparse-align");
    s_CheckSize(segs, aln.GetSecond_starts().size(), 19,
                "Invalid 'second-starts' size in sparse-align");
    s_CheckSize(segs, aln.GetLens().size(), 20, "Invalid 'lens' size in sparse-align");
    const bool have_strands = aln.IsSetSecond_strands();
    if (have_strands) {
        s_CheckSize(segs, aln.GetSecond_strands().size(), 21,
                    "Invalid 'second-strands' size in sparse-align");
    }
    const CSeq_id& first_id = aln.GetFirst_id();
    const CSeq_id& second_id = aln.GetSecond_id();
    const TSeqPos first_width = s_Width(GetSeqTypeById(first_id));
    const TSeqPos second_width = s_Width(GetSeqTypeById(second_id));
    // As in the dense alignments, lengths count residues as soon as one side is a protein, and so
    // apply to both sides tripled.
    const TSeqPos len_width = (first_width == 3  ||  second_width == 3) ? 3 : 1;
    for (size_t seg = 0; seg < segs; ++seg) {
        TSeqPos first_start = first_width * TSeqPos(aln.GetFirst_starts()[seg]);
        TSeqPos second_start = second_width * TSeqPos(aln.GetSecond_starts()[seg]);
        TSeqPos first_len = len_width * aln.GetLens()[seg];
        TSeqPos second_len = first_len;
        // Just the second sequence can carry strands here; the first is passed as unknown, which
        // is treated as forward.
        ENa_strand second_strand =
            s_StrandAt(have_strands, aln.GetSecond_strands(), seg);
        if (second_row) {
            x_NextMappingRange(first_id, first_start, first_len, eNa_strand_unknown,
                               second_id, second_start, second_len, second_strand);
        } else {
            x_NextMappingRange(second_id, second_start, second_len, second_strand,
                               first_id, first_start, first_len, eNa_strand_unknown);
        }
    }
}

} // namespace objects
} // namespace vorn
