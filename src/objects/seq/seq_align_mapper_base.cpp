/*
 * Reads a sequence alignment into one list of segments, each with a row per sequence, maps the
 * rows through the ranges held by the location mapper, and builds a new alignment from the result.
 * Protein positions and lengths are held times three, so that rows of different types count in the
 * same units, and are divided again on output. Discontinuous and spliced alignments are split into
 * sub-mappers, one per member or exon. The order of use is construction, Convert, then
 * GetDstAlign, which caches its result until the next Convert.
 */
#include <objects/seq/seq_align_mapper_base.hpp>

#include <objects/general/Object_id.hpp>
#include <objects/general/User_object.hpp>
#include <objects/seqalign/Dense_diag.hpp>
#include <objects/seqalign/Dense_seg.hpp>
#include <objects/seqalign/Packed_seg.hpp>
#include <objects/seqalign/Product_pos.hpp>
#include <objects/seqalign/Prot_pos.hpp>
#include <objects/seqalign/Score.hpp>
#include <objects/seqalign/Score_set.hpp>
#include <objects/seqalign/Seq_align_set.hpp>
#include <objects/seqalign/Sparse_align.hpp>
#include <objects/seqalign/Sparse_seg.hpp>
#include <objects/seqalign/Splice_site.hpp>
#include <objects/seqalign/Spliced_exon.hpp>
#include <objects/seqalign/Spliced_seg.hpp>
#include <objects/seqalign/Spliced_seg_modifier.hpp>
#include <objects/seqalign/Std_seg.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objects/seqloc/Seq_loc.hpp>
#include <objects/seqloc/Seq_point.hpp>
#include <corelib/vorndiag.hpp>

#include <algorithm>

namespace vorn {
namespace objects {

namespace {

const int kErrCodeAlignMapper = 1304;

typedef IMapper_Sequence_Info TSeqInfo;

// Unknown and eNa_strand_both count as forward, so a row with no strand is treated like a plus row
// wherever two directions are compared.
inline bool s_IsReverse(ENa_strand strand)
{
    return strand == eNa_strand_minus  ||  strand == eNa_strand_both_rev;
}

// The factor between a sequence's own units and the nucleotide units kept in the segments. An
// unknown type gets 1, like a nucleotide.
inline TSeqPos s_Width(TSeqInfo::ESeqType type)
{
    return type == TSeqInfo::eSeq_Prot ? 3 : 1;
}

// The invalid start is what marks a gap. The id and strand of such a row may still be filled in
// and are used when the output is built.
inline bool s_IsGap(const SAlignment_Segment::SAlignment_Row& row)
{
    return row.m_Start == kInvalidSeqPos;
}

/// A count that its array does not match is posted, and the smaller wins.
void s_CheckSize(size_t& count, size_t size, int subcode, const std::string& text)
{
    if (count != size) {
        ERR_POST_XX(kErrCodeAlignMapper, subcode, Warning << text);
        count = std::min(count, size);
    }
}

/// The rows of a dense-seg or packed-seg once the starts and strands (and
/// present flags) are checked; zero segments leave nothing to divide by.
void s_CheckStride(size_t& dim, size_t segs, size_t size, int subcode, const std::string& text)
{
    if (segs == 0) {
        dim = 0;
        return;
    }
    // For 4 segments, dim 3 and 11 values, the product 12 does not match, so dim becomes 11 / 4 =
    // 2. Afterwards segs * dim never exceeds size, which keeps the index seg_idx * m_Dim + row
    // inside the array.
    if (segs * dim != size) {
        ERR_POST_XX(kErrCodeAlignMapper, subcode, Warning << text);
        dim = std::min(segs * dim, size) / segs;
    }
}

// Appends the same references, so both containers share the elements. The readers take scores over
// this way; the builders use CloneContainer for them instead, so that the new alignment has
// objects of its own.
template <class TSrc, class TDst>
void s_AppendRefs(const TSrc& src, TDst& dst)
{
    for (const auto& item : src) {
        dst.push_back(item);
    }
}

/// Deep copies of every element, in order.
template <class T, class TSrc, class TDst>
void CloneContainer(const TSrc& src, TDst& dst)
{
    for (const auto& item : src) {
        CRef<T> copy(new T);
        copy->Assign(*item);
        dst.push_back(copy);
    }
}

// Hands out the object behind the handle with const cast away, so treat the result as read-only.
// s_CopySeqId gives an id that may be edited.
CRef<CSeq_id> s_SeqId(const CSeq_id_Handle& idh)
{
    return CRef<CSeq_id>(const_cast<CSeq_id*>(idh.GetSeqId().GetPointer()));
}

CRef<CSeq_id> s_CopySeqId(const CSeq_id_Handle& idh)
{
    CRef<CSeq_id> id(new CSeq_id);
    id->Assign(*idh.GetSeqId());
    return id;
}

// Unknown is reversed as if it were plus, so reversing it twice gives plus and not unknown. Strand
// values that are not listed come back unchanged.
ENa_strand s_ReverseStrand(ENa_strand strand)
{
    switch (strand) {
    case eNa_strand_unknown:
    case eNa_strand_plus:
        return eNa_strand_minus;
    case eNa_strand_minus:
        return eNa_strand_plus;
    case eNa_strand_both:
        return eNa_strand_both_rev;
    case eNa_strand_both_rev:
        return eNa_strand_both;
    default:
        return strand;
    }
}

inline bool s_SameHandle(const CSeq_id_Handle& a, const CSeq_id_Handle& b)
{
    return a == b;
}

} // namespace


/////////////////////////////////////////////////////////////////////////////
// Segments and rows

SAlignment_Segment::SAlignment_Segment(int len, size_t dim)
    : m_Len(len),
      m_Rows(dim),
      m_HaveStrands(false),
      m_GroupIdx(0),
      m_ScoresGroupIdx(-1),
      m_PartType(CSpliced_exon_chunk_Base::e_not_set)
{
}

// Replaces the whole row, including its id, strand and mapped flag. Unlike AddRow it leaves
// m_HaveStrands of the segment alone, so a caller that copies rows with strands has to set that
// itself.
SAlignment_Segment::SAlignment_Row&
SAlignment_Segment::CopyRow(size_t idx, const SAlignment_Row& src_row)
{
    SAlignment_Row& dst_row = GetRow(idx);
    dst_row = src_row;
    return dst_row;
}

SAlignment_Segment::SAlignment_Row&
SAlignment_Segment::AddRow(size_t idx, const CSeq_id& id, int start, bool is_set_strand,
                           ENa_strand strand)
{
    return AddRow(idx, CSeq_id_Handle::GetHandle(id), start, is_set_strand, strand);
}

SAlignment_Segment::SAlignment_Row&
SAlignment_Segment::AddRow(size_t idx, const CSeq_id_Handle& id, int start,
                           bool is_set_strand, ENa_strand strand)
{
    // A negative start of whatever size becomes a gap. The strand flag of the segment is only ever
    // switched on here, so a single row with a strand marks the whole segment.
    SAlignment_Row& row = GetRow(idx);
    row.m_Id = id;
    row.m_Start = start < 0 ? kInvalidSeqPos : TSeqPos(start);
    row.m_IsSetStrand = is_set_strand;
    row.m_Strand = strand;
    m_HaveStrands = m_HaveStrands  ||  is_set_strand;
    return row;
}


/////////////////////////////////////////////////////////////////////////////
// The mapper: construction and reading the alignment

CSeq_align_Mapper_Base::CSeq_align_Mapper_Base(CSeq_loc_Mapper_Base& loc_mapper)
    : m_LocMapper(loc_mapper),
      m_HaveStrands(false),
      m_Dim(0),
      m_ScoresInvalidated(false),
      m_AlignFlags(eAlignShape_Normal)
{
}

CSeq_align_Mapper_Base::CSeq_align_Mapper_Base(const CSeq_align& align,
                                               CSeq_loc_Mapper_Base& loc_mapper)
    : CSeq_align_Mapper_Base(loc_mapper)
{
    // The delegated constructor has finished by now, so the object counts as constructed and its
    // destructor runs if reading the alignment throws.
    x_Init(align);
}

CSeq_align_Mapper_Base::~CSeq_align_Mapper_Base(void)
{
}

// The caller owns the returned object and should put it in a CRef at once, as the x_Init overloads
// for sets and spliced-segs do.
CSeq_align_Mapper_Base* CSeq_align_Mapper_Base::CreateSubAlign(const CSeq_align& align)
{
    return new CSeq_align_Mapper_Base(align, m_LocMapper);
}

CSeq_align_Mapper_Base* CSeq_align_Mapper_Base::CreateSubAlign(const CSpliced_seg& spliced,
                                                               const CSpliced_exon& exon)
{
    // The reference holds the mapper while InitExon runs, so that an exception there does not leak
    // it. Release then passes ownership to the caller.
    CRef<CSeq_align_Mapper_Base> sub(new CSeq_align_Mapper_Base(m_LocMapper));
    sub->InitExon(spliced, exon);
    return sub.Release();
}

void CSeq_align_Mapper_Base::x_Init(const CSeq_align& align)
{
    // The source is kept by reference, not copied. GetDstAlign reads its type, bounds, ids and
    // kind of segments from it later, so it should not change before the result is built.
    m_OrigAlign.Reset(&align);
    if (align.IsSetScore()) {
        s_AppendRefs(align.GetScore(), m_AlignScores);
    }
    // Without segments the mapper stays empty: Convert does nothing and GetDstAlign throws.
    if (!align.IsSetSegs()) {
        return;
    }
    const CSeq_align::TSegs& segs = align.GetSegs();
    switch (segs.Which()) {
    case CSeq_align::TSegs::e_Dendiag:
        x_Init(segs.GetDendiag());
        break;
    case CSeq_align::TSegs::e_Denseg:
        x_Init(segs.GetDenseg());
        break;
    case CSeq_align::TSegs::e_Std:
        x_Init(segs.GetStd());
        break;
    case CSeq_align::TSegs::e_Packed:
        x_Init(segs.GetPacked());
        break;
    case CSeq_align::TSegs::e_Disc:
        x_Init(segs.GetDisc());
        break;
    case CSeq_align::TSegs::e_Spliced:
        x_Init(segs.GetSpliced());
        break;
    case CSeq_align::TSegs::e_Sparse:
        x_Init(segs.GetSparse());
        break;
    default:
        break;
    }
}

// A reverse strand puts the new segment at the front, so segments pushed one after another end up
// in the opposite order.
SAlignment_Segment& CSeq_align_Mapper_Base::x_PushSeg(int len, size_t dim, ENa_strand strand)
{
    if (s_IsReverse(strand)) {
        m_Segs.emplace_front(len, dim);
        return m_Segs.front();
    }
    m_Segs.emplace_back(len, dim);
    return m_Segs.back();
}

// Inserts before the given place. Going forward, the place stays and the next piece lands after
// this one. In reverse the place moves back to the new piece, so the next one lands before it.
// Pieces A, B, C therefore end up as A B C or as C B A.
SAlignment_Segment& CSeq_align_Mapper_Base::x_InsertSeg(TSegments::iterator& where, int len,
                                                        size_t dim, bool reverse)
{
    TSegments::iterator ins = m_Segs.insert(where, SAlignment_Segment(len, dim));
    if (reverse) {
        where = ins;
    }
    return *ins;
}

void CSeq_align_Mapper_Base::x_Init(const TDendiag& diags)
{
    for (const CRef<CDense_diag>& diag_ref : diags) {
        const CDense_diag& diag = *diag_ref;
        // The count is cut down to the shortest of the ids, starts and strands arrays, so that the
        // row loop can index each of them with the same number.
        size_t dim = size_t(std::max(diag.GetDim(), 0));
        s_CheckSize(dim, diag.GetIds().size(), 1, "Invalid 'ids' size in dendiag");
        s_CheckSize(dim, diag.GetStarts().size(), 2, "Invalid 'starts' size in dendiag");
        m_HaveStrands = diag.IsSetStrands();
        if (m_HaveStrands) {
            s_CheckSize(dim, diag.GetStrands().size(), 3, "Invalid 'strands' size in dendiag");
        }
        // Zero means that no diag has been counted yet, so the first one never raises the flag.
        // m_Dim ends as the largest count, because x_ConvertAlign loops up to it and would
        // otherwise miss rows.
        if (m_Dim != dim) {
            if (m_Dim != 0) {
                m_AlignFlags = eAlignShape_MixedDims;
            }
            m_Dim = std::max(m_Dim, dim);
        }
        SAlignment_Segment& seg = x_PushSeg(int(diag.GetLen()), dim);
        if (diag.IsSetScores()) {
            s_AppendRefs(diag.GetScores(), seg.m_Scores);
        }
        bool have_prot = false;
        bool have_nuc = false;
        for (size_t row = 0; row < dim; ++row) {
            ENa_strand strand = m_HaveStrands ? diag.GetStrands()[row] : eNa_strand_unknown;
            int start = int(diag.GetStarts()[row]);
            if (m_LocMapper.GetSeqTypeById(*diag.GetIds()[row]) == TSeqInfo::eSeq_Prot) {
                // The length is shared by the rows, so it is scaled once, at the first protein,
                // while each start is scaled by itself. A diag of 10 residues starting at 5 is
                // stored as length 30, start 15.
                if (!have_prot) {
                    seg.m_Len *= 3;
                }
                have_prot = true;
                start *= 3;
            } else {
                // Whatever is not known to be a protein lands here. An unknown sequence next to a
                // protein therefore ends in the exception below, unlike in a dense-seg, where it
                // takes the type of the other rows.
                have_nuc = true;
            }
            seg.AddRow(row, *diag.GetIds()[row], start, m_HaveStrands, strand);
        }
        if (have_prot  &&  have_nuc) {
            VORN_THROW(CAnnotMapperException, eBadAlignment,
                       "Dense-diags with mixed sequence types are not supported");
        }
    }
}

void CSeq_align_Mapper_Base::x_Init(const CDense_seg& denseg)
{
    m_Dim = size_t(std::max(denseg.GetDim(), 0));
    // The number of segments has to be settled first, because the stride checks divide by it. Each
    // check works on the m_Dim left by the one before, so m_Dim can only shrink.
    size_t numseg = size_t(std::max(denseg.GetNumseg(), 0));
    s_CheckSize(numseg, denseg.GetLens().size(), 4, "Invalid 'lens' size in denseg");
    s_CheckSize(m_Dim, denseg.GetIds().size(), 5, "Invalid 'ids' size in denseg");
    s_CheckStride(m_Dim, numseg, denseg.GetStarts().size(), 6, "Invalid 'starts' size in denseg");
    m_HaveStrands = denseg.IsSetStrands();
    if (m_HaveStrands) {
        s_CheckStride(m_Dim, numseg, denseg.GetStrands().size(), 7,
                      "Invalid 'strands' size in denseg");
    }
    if (denseg.IsSetScores()) {
        s_AppendRefs(denseg.GetScores(), m_SegsScores);
    }
    bool have_nuc = false;
    bool have_prot = false;
    // Rows of unknown type are collected rather than rejected, since in a dense-seg the known rows
    // decide for them.
    std::vector<CSeq_id_Handle> unknown;
    for (size_t row = 0; row < m_Dim; ++row) {
        CSeq_id_Handle idh = CSeq_id_Handle::GetHandle(*denseg.GetIds()[row]);
        switch (m_LocMapper.GetSeqTypeById(idh)) {
        case TSeqInfo::eSeq_Nuc:
            have_nuc = true;
            break;
        case TSeqInfo::eSeq_Prot:
            have_prot = true;
            break;
        default:
            unknown.push_back(idh);
            break;
        }
    }
    if (have_nuc  &&  have_prot) {
        VORN_THROW(CAnnotMapperException, eBadAlignment,
                   "Dense-segs with mixed sequence types are not supported");
    }
    TSeqPos width = 1;
    // One known row is enough to type the rest. The types are stored in the location mapper, so
    // later lookups of these ids, also from other alignments that use the same mapper, give the
    // same answer. If no row is known, the width stays 1 and nothing is stored.
    if (have_nuc  ||  have_prot) {
        const TSeqInfo::ESeqType known = have_prot ? TSeqInfo::eSeq_Prot : TSeqInfo::eSeq_Nuc;
        for (const CSeq_id_Handle& idh : unknown) {
            m_LocMapper.SetSeqTypeById(idh, known);
        }
        width = s_Width(known);
    }
    // A dimension that the checks cut to zero produces no segments at all, rather than segments
    // without rows.
    for (size_t seg_idx = 0; seg_idx < numseg  &&  m_Dim > 0; ++seg_idx) {
        SAlignment_Segment& seg = x_PushSeg(int(denseg.GetLens()[seg_idx]), m_Dim);
        for (size_t row = 0; row < m_Dim; ++row) {
            const size_t idx = seg_idx * m_Dim + row;
            int start = denseg.GetStarts()[idx];
            seg.AddRow(row, *denseg.GetIds()[row], start < 0 ? start : int(width) * start,
                       m_HaveStrands,
                       m_HaveStrands ? denseg.GetStrands()[idx] : eNa_strand_unknown);
        }
        // The rows of a dense-seg share one width at this point, so a single factor is right for
        // the length as well.
        seg.m_Len *= int(width);
    }
}

void CSeq_align_Mapper_Base::x_Init(const CPacked_seg& pseg)
{
    m_Dim = size_t(std::max(pseg.GetDim(), 0));
    size_t numseg = size_t(std::max(pseg.GetNumseg(), 0));
    s_CheckSize(numseg, pseg.GetLens().size(), 10, "Invalid 'lens' size in packed-seg");
    s_CheckSize(m_Dim, pseg.GetIds().size(), 11, "Invalid 'ids' size in packed-seg");
    s_CheckStride(m_Dim, numseg, pseg.GetStarts().size(), 12,
                  "Invalid 'starts' size in packed-seg");
    s_CheckStride(m_Dim, numseg, pseg.GetPresent().size(), 20,
                  "Invalid 'present' size in packed-seg");
    m_HaveStrands = pseg.IsSetStrands();
    if (m_HaveStrands) {
        s_CheckStride(m_Dim, numseg, pseg.GetStrands().size(), 13,
                      "Invalid 'strands' size in packed-seg");
    }
    if (pseg.IsSetScores()) {
        s_AppendRefs(pseg.GetScores(), m_SegsScores);
    }
    for (size_t seg_idx = 0; seg_idx < numseg  &&  m_Dim > 0; ++seg_idx) {
        SAlignment_Segment& seg = x_PushSeg(int(pseg.GetLens()[seg_idx]), m_Dim);
        // The types are judged segment by segment here, so the width of the length is found anew
        // for each one while its rows are read.
        TSeqPos seg_width = 1;
        bool have_nuc = false;
        for (size_t row = 0; row < m_Dim; ++row) {
            const size_t idx = seg_idx * m_Dim + row;
            const CSeq_id& id = *pseg.GetIds()[row];
            TSeqPos width = 1;
            if (m_LocMapper.GetSeqTypeById(id) == TSeqInfo::eSeq_Prot) {
                seg_width = width = 3;
            } else {
                have_nuc = true;
            }
            // The present flag decides whether the row is a gap. The stored start is ignored when
            // the flag is off, whatever it holds.
            int start = pseg.GetPresent()[idx] ? int(width * TSeqPos(pseg.GetStarts()[idx])) : -1;
            seg.AddRow(row, id, start, m_HaveStrands,
                       m_HaveStrands ? pseg.GetStrands()[idx] : eNa_strand_unknown);
        }
        // One length serves all rows, so a segment that mixes a protein with another type has no
        // single factor by which it could be scaled.
        if (seg_width == 3  &&  have_nuc) {
            VORN_THROW(CAnnotMapperException, eBadAlignment,
                       "Packed-segs with mixed sequence types are not supported");
        }
        seg.m_Len *= int(seg_width);
    }
}

namespace {

/// The length every row of a std-seg should show, or -1 when its rows do
/// not tell; two lengths in ratio 1:3 decide which rows are proteins.
int s_StdSegLength(const CStd_seg& sseg, CSeq_loc_Mapper_Base& mapper,
                   void (*set_type)(CSeq_loc_Mapper_Base&, const CSeq_id_Handle&,
                                    TSeqInfo::ESeqType))
{
    const CStd_seg::TLoc& locs = sseg.GetLoc();
    if (locs.empty()) {
        return -1;
    }
    // Holds the different lengths met so far, two at most. Rows of 10 and 30 fit the ratio, so the
    // 10 is taken for a protein, the 30 for a nucleotide sequence, and 30 is returned. Rows of 10
    // and 20 throw.
    TSeqPos lens[2] = {0, 0};
    size_t nlens = 0;
    std::vector<std::pair<CSeq_id_Handle, TSeqPos>> counted;
    for (const CRef<CSeq_loc>& loc : locs) {
        CSeq_loc::TRange range = loc->GetTotalRange();
        // Such rows carry no measured length and so have no say in the types. They are also left
        // out of the list whose types are checked below.
        if (range.Empty()  ||  loc->IsWhole()) {
            continue;
        }
        const CSeq_id* id = loc->GetId();
        if (!id) {
            VORN_THROW(CAnnotMapperException, eBadAlignment,
                       "Locations with mixed seq-ids are not supported in std-seg alignments");
        }
        const TSeqPos len = range.GetLength();
        if (std::find(lens, lens + nlens, len) == lens + nlens) {
            if (nlens == 2) {
                VORN_THROW(CAnnotMapperException, eBadAlignment,
                           "Rows of the same std-seg have different lengths");
            }
            lens[nlens++] = len;
        }
        counted.emplace_back(CSeq_id_Handle::GetHandle(*id), len);
    }
    // With one length or none, nothing can be told about the types. The caller then takes the
    // length from the first row that has one.
    if (nlens < 2) {
        return -1;
    }
    const TSeqPos short_len = std::min(lens[0], lens[1]);
    const TSeqPos long_len = std::max(lens[0], lens[1]);
    if (long_len != 3 * short_len) {
        VORN_THROW(CAnnotMapperException, eBadAlignment,
                   "Inconsistent seq-loc lengths in std-seg rows");
    }
    for (const auto& row : counted) {
        const TSeqInfo::ESeqType expected =
            row.second == short_len ? TSeqInfo::eSeq_Prot : TSeqInfo::eSeq_Nuc;
        const TSeqInfo::ESeqType known = mapper.GetSeqTypeById(row.first);
        // A type that is already known is checked but never overwritten; just an unknown one is
        // filled in from the lengths.
        if (known == TSeqInfo::eSeq_Unknown) {
            set_type(mapper, row.first, expected);
        } else if (known != expected) {
            VORN_THROW(CAnnotMapperException, eBadAlignment,
                       "Segment lengths in std-seg alignment are inconsistent with "
                       "sequence types");
        }
    }
    return int(long_len);
}

} // namespace

void CSeq_align_Mapper_Base::x_Init(const TStd& sseg_list)
{
    // The first pass settles the types for the whole list before a single row is scaled. A type
    // learned from a later std-seg also changes the width of rows in an earlier one, so the two
    // passes can not be merged.
    std::vector<int> seglens;
    for (const CRef<CStd_seg>& sseg : sseg_list) {
        // The lambda must stay without captures, since it is converted to the plain function
        // pointer that s_StdSegLength takes. For a protein it calls the adjustment before the type
        // itself is stored.
        seglens.push_back(s_StdSegLength(
            *sseg, m_LocMapper,
            [](CSeq_loc_Mapper_Base& mapper, const CSeq_id_Handle& idh,
               TSeqInfo::ESeqType type) {
                if (type == TSeqInfo::eSeq_Prot) {
                    mapper.x_AdjustSeqTypesToProt(idh);
                }
                mapper.SetSeqTypeById(idh, type);
            }));
    }
    size_t seg_idx = 0;
    for (const CRef<CStd_seg>& sseg_ref : sseg_list) {
        const CStd_seg& sseg = *sseg_ref;
        size_t dim = size_t(std::max(sseg.GetDim(), 0));
        if (sseg.IsSetIds()) {
            s_CheckSize(dim, sseg.GetIds().size(), 8, "Invalid 'ids' size in std-seg");
        }
        SAlignment_Segment& seg = x_PushSeg(seglens[seg_idx++], dim);
        if (sseg.IsSetScores()) {
            s_AppendRefs(sseg.GetScores(), seg.m_Scores);
        }
        size_t row_idx = 0;
        for (const CRef<CSeq_loc>& loc : sseg.GetLoc()) {
            const CSeq_id* id = loc->GetId();
            if (!id) {
                VORN_THROW(CAnnotMapperException, eBadAlignment,
                           "Missing or multiple seq-ids in std-seg alignment");
            }
            // Width and length work together: once the types are settled, a protein row of 10
            // residues and a nucleotide row of 30 bases both give a len of 30 and pass the
            // comparison below.
            const TSeqPos width = s_Width(m_LocMapper.GetSeqTypeById(*id));
            // An empty location keeps this start and becomes a gap. A whole location gets start 0
            // but leaves len at 0, so it takes no part in the length check.
            int start = -1;
            int len = 0;
            ENa_strand strand = eNa_strand_unknown;
            bool have_strand = false;
            switch (loc->Which()) {
            case CSeq_loc::e_Empty:
                break;
            case CSeq_loc::e_Whole:
                start = 0;
                break;
            case CSeq_loc::e_Int:
            case CSeq_loc::e_Pnt: {
                CSeq_loc::TRange range = loc->GetTotalRange();
                start = int(width * range.GetFrom());
                len = int(width * range.GetLength());
                have_strand = loc->IsInt() ? loc->GetInt().IsSetStrand()
                                           : loc->GetPnt().IsSetStrand();
                if (have_strand) {
                    strand = loc->GetStrand();
                    m_HaveStrands = true;
                }
                break;
            }
            default:
                VORN_THROW(CAnnotMapperException, eBadAlignment,
                           "Unsupported seq-loc type in std-seg alignment");
            }
            if (len > 0) {
                // A segment length of -1 means that the first pass could not tell, so the first
                // measured row provides it and the following rows have to match.
                if (seg.m_Len == -1) {
                    seg.m_Len = len;
                } else if (len != seg.m_Len) {
                    VORN_THROW(CAnnotMapperException, eBadAlignment,
                               "Rows have different lengths in std-seg");
                }
            }
            // More locations than the stated dimension are accepted with a warning: the segment
            // grows by one row each time, and dim follows so that the shape check below sees the
            // real size.
            if (row_idx >= seg.m_Rows.size()) {
                ERR_POST_XX(kErrCodeAlignMapper, 9, Warning << "Invalid number of rows in std-seg");
                seg.m_Rows.resize(row_idx + 1);
                dim = seg.m_Rows.size();
            }
            seg.AddRow(row_idx, *id, start, m_HaveStrands, strand);
            ++row_idx;
        }
        if (m_Dim != dim) {
            if (m_Dim != 0) {
                m_AlignFlags = eAlignShape_MixedDims;
            }
            m_Dim = std::max(m_Dim, dim);
        }
    }
}

void CSeq_align_Mapper_Base::x_Init(const CSeq_align_set& align_set)
{
    // Each member gets a mapper of its own and this one keeps no segments, which is how Convert
    // tells the two cases apart.
    for (const CRef<CSeq_align>& member : align_set.Get()) {
        m_SubAligns.push_back(CRef<CSeq_align_Mapper_Base>(CreateSubAlign(*member)));
    }
}

void CSeq_align_Mapper_Base::x_Init(const CSpliced_seg& spliced)
{
    // Exons are kept apart so that each can be trimmed, split or lost without moving the others.
    // Their order in the list becomes the order of the exons in the result.
    for (const CRef<CSpliced_exon>& exon : spliced.GetExons()) {
        m_SubAligns.push_back(CRef<CSeq_align_Mapper_Base>(CreateSubAlign(spliced, *exon)));
    }
}

void CSeq_align_Mapper_Base::x_Init(const CSparse_seg& sparse)
{
    const CSparse_seg::TRows& rows = sparse.GetRows();
    if (rows.size() > 1) {
        VORN_THROW(CAnnotMapperException, eBadAlignment,
                   "Sparse-segs with multiple rows are not supported");
    }
    // Nothing is stored for an empty sparse-seg, so GetDstAlign will report it as an empty
    // alignment.
    if (rows.empty()) {
        return;
    }
    if (sparse.IsSetRow_scores()) {
        s_AppendRefs(sparse.GetRow_scores(), m_SegsScores);
    }
    m_Dim = 2;
    const CSparse_align& row = *rows.front();
    size_t numseg = size_t(std::max(row.GetNumseg(), 0));
    s_CheckSize(numseg, row.GetFirst_starts().size(), 16,
                "Invalid 'first-starts' size in sparse-align");
    s_CheckSize(numseg, row.GetSecond_starts().size(), 17,
                "Invalid 'second-starts' size in sparse-align");
    s_CheckSize(numseg, row.GetLens().size(), 18, "Invalid 'lens' size in sparse-align");
    m_HaveStrands = row.IsSetSecond_strands();
    if (m_HaveStrands) {
        s_CheckSize(numseg, row.GetSecond_strands().size(), 19,
                    "Invalid 'second-strands' size in sparse-align");
    }
    const bool first_prot =
        m_LocMapper.GetSeqTypeById(row.GetFirst_id()) == TSeqInfo::eSeq_Prot;
    const bool second_prot =
        m_LocMapper.GetSeqTypeById(row.GetSecond_id()) == TSeqInfo::eSeq_Prot;
    // An unknown type counts as not protein here. Both rows must agree because one width is used
    // for the starts and the lengths alike.
    if (first_prot != second_prot) {
        VORN_THROW(CAnnotMapperException, eBadAlignment,
                   "Sparse-segs with mixed sequence types are not supported");
    }
    const int width = first_prot ? 3 : 1;
    // The scores of the row are stored once as a group, and the segments refer to it by index; -1
    // means no group. x_GetDstSparse writes the group back only if the segments it keeps still
    // agree on the index.
    int group = -1;
    if (row.IsSetSeg_scores()) {
        m_GroupScores.emplace_back();
        s_AppendRefs(row.GetSeg_scores(), m_GroupScores.back());
        group = int(m_GroupScores.size()) - 1;
    }
    for (size_t i = 0; i < numseg; ++i) {
        SAlignment_Segment& seg = x_PushSeg(width * int(row.GetLens()[i]), 2);
        seg.m_ScoresGroupIdx = group;
        seg.AddRow(0, row.GetFirst_id(), width * row.GetFirst_starts()[i], m_HaveStrands,
                   eNa_strand_unknown);
        seg.AddRow(1, row.GetSecond_id(), width * row.GetSecond_starts()[i], m_HaveStrands,
                   m_HaveStrands ? row.GetSecond_strands()[i] : eNa_strand_unknown);
    }
}

// Fills an empty mapper from one exon, with the product in row 0 and the genomic sequence in row
// 1. m_OrigAlign stays unset, so such a mapper is read through x_GetDstExon and not through
// GetDstAlign.
void CSeq_align_Mapper_Base::InitExon(const CSpliced_seg& spliced, const CSpliced_exon& exon)
{
    m_OrigExon.Reset(&exon);
    m_Dim = 2;
    if (exon.IsSetScores()) {
        s_AppendRefs(exon.GetScores().Get(), m_SegsScores);
    }
    // Values of the whole spliced-seg serve as defaults, and those of the exon replace them below.
    // The ids are chosen by the same rule.
    ENa_strand gen_strand =
        spliced.IsSetGenomic_strand() ? spliced.GetGenomic_strand() : eNa_strand_unknown;
    ENa_strand prod_strand =
        spliced.IsSetProduct_strand() ? spliced.GetProduct_strand() : eNa_strand_unknown;
    m_HaveStrands = spliced.IsSetGenomic_strand()  ||  spliced.IsSetProduct_strand()  ||
        exon.IsSetGenomic_strand()  ||  exon.IsSetProduct_strand();
    if (exon.IsSetGenomic_strand()) {
        gen_strand = exon.GetGenomic_strand();
    }
    if (exon.IsSetProduct_strand()) {
        prod_strand = exon.GetProduct_strand();
    }
    const CSeq_id* gen_id = exon.IsSetGenomic_id() ? &exon.GetGenomic_id()
        : spliced.IsSetGenomic_id() ? &spliced.GetGenomic_id() : 0;
    // A missing id is posted and leaves the mapper without segments, so this exon drops out of the
    // result while the others go on.
    if (!gen_id) {
        ERR_POST_XX(kErrCodeAlignMapper, 14, Warning << "Missing genomic id in spliced-seg");
        return;
    }
    const CSeq_id* prod_id = exon.IsSetProduct_id() ? &exon.GetProduct_id()
        : spliced.IsSetProduct_id() ? &spliced.GetProduct_id() : 0;
    if (!prod_id) {
        ERR_POST_XX(kErrCodeAlignMapper, 15, Warning << "Missing product id in spliced-seg");
        return;
    }
    const TSeqPos gen_start = exon.GetGenomic_start();
    const TSeqPos gen_end = exon.GetGenomic_end();
    const TSeqPos prod_start = exon.GetProduct_start().AsSeqPos();
    const TSeqPos prod_end = exon.GetProduct_end().AsSeqPos();

    // An exon without parts is taken as one ungapped match, with its length measured on the
    // genomic side. Both ends are inclusive, so 100 to 129 gives 130 - 100 = 30.
    if (!exon.IsSetParts()) {
        SAlignment_Segment& seg = x_PushSeg(int(gen_end + 1 - gen_start), 2);
        seg.m_PartType = CSpliced_exon_chunk::e_Match;
        seg.AddRow(1, *gen_id, int(gen_start), m_HaveStrands, gen_strand);
        seg.AddRow(0, *prod_id, int(prod_start), m_HaveStrands, prod_strand);
        return;
    }
    // cursors: low ends move up on forward strands, high ends down on reverse
    TSeqPos gen_low = gen_start, gen_high = gen_end + 1;
    // The high cursors are one past the end, so subtracting a length gives the start of the part.
    // On a reverse genomic strand an exon at 100 to 129 with parts of 10 and 20 starts from 130
    // and places them at 120 and at 100.
    TSeqPos prod_low = prod_start, prod_high = prod_end + 1;
    const bool gen_rev = s_IsReverse(gen_strand);
    const bool prod_rev = s_IsReverse(prod_strand);
    for (const CRef<CSpliced_exon_chunk>& part : exon.GetParts()) {
        const TSeqPos len = CSeq_loc_Mapper_Base::sx_GetExonPartLength(*part);
        // A part of length zero would give a segment whose last position lies before its first.
        if (len == 0) {
            continue;
        }
        SAlignment_Segment& seg = x_PushSeg(int(len), 2);
        seg.m_PartType = part->Which();
        int gen_pos = -1;
        // Each kind of insertion moves one cursor only: a product insertion leaves the genomic
        // start at -1, a genomic insertion the product start. AddRow turns that -1 into a gap.
        if (part->Which() != CSpliced_exon_chunk::e_Product_ins) {
            if (gen_rev) {
                gen_high -= len;
                gen_pos = int(gen_high);
            } else {
                gen_pos = int(gen_low);
                gen_low += len;
            }
        }
        int prod_pos = -1;
        if (part->Which() != CSpliced_exon_chunk::e_Genomic_ins) {
            if (prod_rev) {
                prod_high -= len;
                prod_pos = int(prod_high);
            } else {
                prod_pos = int(prod_low);
                prod_low += len;
            }
        }
        // The row numbers matter: x_GetDstExon reads the product from row 0 and the genomic
        // sequence from row 1.
        seg.AddRow(1, *gen_id, gen_pos, m_HaveStrands, gen_strand);
        seg.AddRow(0, *prod_id, prod_pos, m_HaveStrands, prod_strand);
    }
}

// Scores describe the alignment as it was, so they are dropped once a segment is trimmed. The flag
// lets Convert pass this on from a sub-mapper to its parent, whose own scores cover the trimmed
// part too.
void CSeq_align_Mapper_Base::x_InvalidateScores(SAlignment_Segment* seg)
{
    m_ScoresInvalidated = true;
    m_AlignScores.clear();
    m_SegsScores.clear();
    if (seg) {
        seg->m_Scores.clear();
        seg->m_ScoresGroupIdx = -1;
    }
}


/////////////////////////////////////////////////////////////////////////////
// Queries

const CSeq_id_Handle& CSeq_align_Mapper_Base::GetRowId(size_t idx) const
{
    // Just the first segment is asked. After a conversion in which a row was mapped to several
    // sequences, the other segments may show different ids.
    if (m_Segs.empty()  ||  idx >= m_Segs.front().m_Rows.size()) {
        VORN_THROW(CAnnotMapperException, eOtherError, "Invalid row index");
    }
    return m_Segs.front().m_Rows[idx].m_Id;
}

// An alignment needs at least one segment in which two rows are aligned with each other. Segments
// where a lone row is left do not count, and for a parent one non-empty sub-mapper is enough.
bool CSeq_align_Mapper_Base::x_IsEmpty(void) const
{
    for (const SAlignment_Segment& seg : m_Segs) {
        if (seg.m_Rows.size() < 2) {
            continue;
        }
        size_t aligned = 0;
        for (const SAlignment_Segment::SAlignment_Row& row : seg.m_Rows) {
            if (!s_IsGap(row)  &&  ++aligned >= 2) {
                return false;
            }
        }
    }
    for (const CRef<CSeq_align_Mapper_Base>& sub : m_SubAligns) {
        if (!sub->x_IsEmpty()) {
            return false;
        }
    }
    return true;
}

// Types other than protein, unknown included, fall on the same side. Sub-mappers are not searched,
// so a discontinuous or spliced alignment passes this test in GetDstAlign and goes on to its own
// builder.
bool CSeq_align_Mapper_Base::x_HaveMixedSeqTypes(void) const
{
    bool prot = false;
    bool other = false;
    for (const SAlignment_Segment& seg : m_Segs) {
        for (const SAlignment_Segment::SAlignment_Row& row : seg.m_Rows) {
            (m_LocMapper.GetSeqTypeById(row.m_Id) == TSeqInfo::eSeq_Prot ? prot : other) = true;
            if (prot  &&  other) {
                return true;
            }
        }
    }
    return false;
}

bool CSeq_align_Mapper_Base::x_HaveMixedStrand(void) const
{
    if (m_Segs.empty()) {
        return false;
    }
    // Holds the first strand found for each row. Until a row shows one, its segments can not
    // conflict; after that an unknown strand counts as forward, so it conflicts with a known
    // minus.
    std::vector<ENa_strand> known(m_Segs.front().m_Rows.size(), eNa_strand_unknown);
    for (const SAlignment_Segment& seg : m_Segs) {
        for (size_t r = 0; r < seg.m_Rows.size(); ++r) {
            const SAlignment_Segment::SAlignment_Row& row = seg.m_Rows[r];
            if (s_IsGap(row)) {
                continue;
            }
            if (r >= known.size()) {
                known.resize(r + 1, eNa_strand_unknown);
            }
            if (known[r] == eNa_strand_unknown) {
                if (row.m_IsSetStrand) {
                    known[r] = row.m_Strand;
                }
            } else if (s_IsReverse(row.m_Strand) != s_IsReverse(known[r])) {
                return true;
            }
        }
    }
    return false;
}

// Gives each row the strand of its first aligned segment, with plus in place of unknown, for use
// where the row has a gap. The list of segments must not be empty. The first segment gives the
// number of rows unless the shape is flagged as irregular, when the longest one does.
void CSeq_align_Mapper_Base::x_FillKnownStrands(std::vector<ENa_strand>& strands) const
{
    strands.clear();
    size_t dim = m_Segs.front().m_Rows.size();
    if (m_AlignFlags != eAlignShape_Normal) {
        for (const SAlignment_Segment& seg : m_Segs) {
            dim = std::max(dim, seg.m_Rows.size());
        }
    }
    for (size_t r = 0; r < dim; ++r) {
        ENa_strand strand = eNa_strand_unknown;
        for (const SAlignment_Segment& seg : m_Segs) {
            if (r < seg.m_Rows.size()  &&  !s_IsGap(seg.m_Rows[r])) {
                strand = seg.m_Rows[r].m_Strand;
                break;
            }
        }
        strands.push_back(strand == eNa_strand_unknown ? eNa_strand_plus : strand);
    }
}


/////////////////////////////////////////////////////////////////////////////
// Conversion

void CSeq_align_Mapper_Base::Convert(void)
{
    // The cached result no longer fits once the rows change. The segments are rewritten in place,
    // so a second call maps the rows already mapped and does not go back to the source alignment.
    m_DstAlign.Reset();
    if (m_SubAligns.empty()) {
        x_ConvertAlign(0);
        return;
    }
    for (const CRef<CSeq_align_Mapper_Base>& sub : m_SubAligns) {
        sub->Convert();
        // The scores of this level cover the sub-alignment as well, so trimming in one member
        // makes them invalid here too. The other members keep their own.
        if (sub->m_ScoresInvalidated) {
            x_InvalidateScores();
        }
    }
}

void CSeq_align_Mapper_Base::Convert(size_t row)
{
    m_DstAlign.Reset();
    if (m_SubAligns.empty()) {
        x_ConvertAlign(&row);
        return;
    }
    for (const CRef<CSeq_align_Mapper_Base>& sub : m_SubAligns) {
        sub->Convert(row);
        if (sub->m_ScoresInvalidated) {
            x_InvalidateScores();
        }
    }
}

// The rows are handled one after another over the whole list. If row 0 splits a segment of 10 into
// 4 and 6, row 1 then meets two segments and is mapped in each of them separately.
void CSeq_align_Mapper_Base::x_ConvertAlign(size_t* row)
{
    if (m_Segs.empty()) {
        return;
    }
    if (row) {
        x_ConvertRow(*row);
        return;
    }
    for (size_t r = 0; r < m_Dim; ++r) {
        x_ConvertRow(r);
    }
}

void CSeq_align_Mapper_Base::x_ConvertRow(size_t row)
{
    CSeq_id_Handle dst_id;
    TSegments::iterator seg_it = m_Segs.begin();
    while (seg_it != m_Segs.end()) {
        // A segment too short to have this row is skipped and the alignment marked as irregular,
        // which later sends a dense-seg or packed-seg to the builder that splits it.
        if (row >= seg_it->m_Rows.size()) {
            m_AlignFlags = eAlignShape_MixedDims;
            ++seg_it;
            continue;
        }
        // The call moves the iterator past the segment and past the pieces put in its place, so no
        // piece is mapped twice for the same row.
        CSeq_id_Handle seg_id = x_ConvertSegment(seg_it, row);
        if (seg_id) {
            // An empty handle means that no single id can be named for the segment, and it is left
            // out of the comparison. The flag for mixed ids is raised only from the normal state,
            // so it never hides that the dimensions differ.
            if (dst_id  &&  !s_SameHandle(dst_id, seg_id)  &&
                m_AlignFlags == eAlignShape_Normal) {
                m_AlignFlags = eAlignShape_MixedIds;
            }
            dst_id = seg_id;
        }
    }
}

// Maps one row of one segment. The segment is replaced by pieces, one for each mapping that covers
// part of it and one for each stretch that none covers, and the other rows are cut at the same
// places. Returns the new id, or an empty handle if the row went to several sequences.
CSeq_id_Handle CSeq_align_Mapper_Base::x_ConvertSegment(TSegments::iterator& seg_it,
                                                        size_t row)
{
    TSegments::iterator old_it = seg_it;
    SAlignment_Segment& seg = *old_it;
    ++seg_it;
    // New pieces go in front of the following segment, which keeps them out of reach of the loop
    // in x_ConvertRow.
    TSegments::iterator ins_it = seg_it;
    SAlignment_Segment::SAlignment_Row& aln_row = seg.m_Rows[row];

    const CMappingRanges::TIdMap& id_map = m_LocMapper.m_Mappings->GetIdMap();
    CMappingRanges::TIdMap::const_iterator id_it =
        id_map.find(m_LocMapper.x_GetPrimaryId(aln_row.m_Id));
    // An id without mappings is left as it is and still counts as a valid row, so one sequence of
    // an alignment can be mapped while the others stay.
    if (id_it == id_map.end()  ||  id_it->second.empty()) {
        return aln_row.m_Id;
    }
    const CMappingRanges::TRangeMap& rmap = id_it->second;
    std::vector<CRef<CMappingRange>> mappings;
    for (CMappingRanges::TRangeMap::const_iterator it = rmap.begin(); it; ++it) {
        mappings.push_back(it->second);
    }
    // The loop below moves start upwards from one mapping to the next, so it depends on this
    // order.
    std::sort(mappings.begin(), mappings.end(), CMappingRangeRef_Less());

    // A gap has no position to map, so only its id is replaced, and only if the mappings all lead
    // to the same sequence. Otherwise the row stays as it was.
    if (s_IsGap(aln_row)) {
        const CSeq_id_Handle& dst = mappings.front()->GetDstId();
        for (const CRef<CMappingRange>& m : mappings) {
            if (!s_SameHandle(m->GetDstId(), dst)) {
                return CSeq_id_Handle();
            }
        }
        aln_row.m_Id = dst;
        aln_row.m_Mapped = true;
        return dst;
    }

    const bool reverse = aln_row.m_IsSetStrand  &&  s_IsReverse(aln_row.m_Strand);
    TSeqPos start = aln_row.m_Start;
    const TSeqPos stop = start + TSeqPos(seg.m_Len) - 1;
    // Counts the bases of the segment already given to pieces. The other rows use it to find their
    // own starts, since start itself belongs to the row being mapped.
    TSeqPos left_shift = 0;
    int group = 0;
    bool mapped = false;
    bool multi = false;
    CSeq_id_Handle dst_id;
    const CSeq_loc_Mapper_Base::TMiscFlags flags = m_LocMapper.m_MiscFlags;
    // Strands are compared only when the row has one and the location mapper asks for it.
    const bool check_strand =
        aln_row.m_IsSetStrand  &&  (flags & CSeq_loc_Mapper_Base::fStrandMustMatch);
    const bool aln_rev = s_IsReverse(aln_row.m_Strand);

    // a piece of length len at left_shift, every row moved along with it
    auto insert_piece = [&](TSeqPos len, const CMappingRange* mapping, TSeqPos map_to) {
        // The lambda captures start, left_shift, group and dst_id by reference, so these have to
        // be up to date before each call and may be advanced only after it.
        SAlignment_Segment& piece = x_InsertSeg(ins_it, int(len), seg.m_Rows.size(), reverse);
        piece.m_GroupIdx = group;
        piece.m_PartType = seg.m_PartType;
        for (size_t r = 0; r < seg.m_Rows.size(); ++r) {
            SAlignment_Segment::SAlignment_Row& dst_row = piece.CopyRow(r, seg.m_Rows[r]);
            if (r != row) {
                if (!s_IsGap(dst_row)) {
                    // A row running the same way as the mapped one moves by left_shift, a row
                    // running the other way is measured from its far end. In a segment of 10 with
                    // left_shift 2, a piece of 3 moves the first by 2 and the second by 10 - 3 - 2
                    // = 5.
                    dst_row.m_Start += s_IsReverse(dst_row.m_Strand) == aln_rev
                        ? left_shift : TSeqPos(seg.m_Len) - len - left_shift;
                }
                continue;
            }
            // Without a mapping the piece is a gap in this row, but it already carries the id of
            // the destination, so it does not look like a second sequence.
            if (!mapping) {
                dst_row.m_Start = kInvalidSeqPos;
                dst_row.m_Id = dst_id;
                continue;
            }
            dst_row.m_Start = mapping->Map_Range(start, map_to).GetFrom();
            ENa_strand strand = eNa_strand_unknown;
            mapping->Map_Strand(aln_row.m_IsSetStrand, aln_row.m_Strand, &strand);
            dst_row.m_Id = mapping->GetDstId();
            // The mapping may yield a strand for a row that had none, for example when it reverses
            // the direction. The row is then marked as having one, and the segment and the mapper
            // with it, or the builders would leave the strand out.
            if (dst_row.m_IsSetStrand) {
                dst_row.m_Strand = strand;
            } else if (strand != eNa_strand_unknown) {
                dst_row.m_IsSetStrand = true;
                dst_row.m_Strand = strand;
            } else {
                dst_row.m_Strand = eNa_strand_unknown;
            }
            dst_row.m_Mapped = true;
            if (dst_row.m_IsSetStrand) {
                piece.m_HaveStrands = true;
                m_HaveStrands = true;
            }
        }
        return &piece;
    };

    for (const CRef<CMappingRange>& m : mappings) {
        if (!m->CanMap(start, stop, check_strand, aln_row.m_Strand)) {
            continue;
        }
        // Compared with the mapping used just before. Once two destinations have been seen the row
        // has no single id, which is reported by the flag below and by the empty handle returned.
        if (dst_id  &&  !s_SameHandle(dst_id, m->GetDstId())) {
            multi = true;
        }
        dst_id = m->GetDstId();
        group = m->GetGroup();
        // For a row at 100 to 199 and a mapping from 120 to 179, dl and dr are both 20. A gap of
        // 20 is inserted first, then a mapped piece of 60. The last 20 bases are left for the next
        // mapping or for the closing gap.
        const TSeqPos dl = m->GetSrcFrom() > start ? m->GetSrcFrom() - start : 0;
        const TSeqPos dr = stop > m->GetSrcTo() ? stop - m->GetSrcTo() : 0;
        if ((dl != 0  ||  dr != 0)  &&  (flags & CSeq_loc_Mapper_Base::fThrowOnPartial)) {
            VORN_THROW(CAnnotMapperException, eCanNotMap,
                       "Alignment segment can not be mapped without trimming.");
        }
        if (dl > 0) {
            insert_piece(dl, 0, 0);
            start += dl;
            left_shift += dl;
        }
        const TSeqPos len = (stop - dr) - start + 1;
        SAlignment_Segment* piece = insert_piece(len, m.GetPointer(), stop - dr);
        // Clearing the scores of the segment as well matters for later pieces: a second mapping
        // that needs no trimming would otherwise copy scores that belonged to the uncut segment.
        if (dl != 0  ||  dr != 0) {
            x_InvalidateScores(&seg);
        } else {
            piece->m_Scores = seg.m_Scores;
            piece->m_ScoresGroupIdx = seg.m_ScoresGroupIdx;
        }
        start += len;
        left_shift += len;
        mapped = true;
        if (start > stop) {
            break;
        }
    }
    if (multi  &&  m_AlignFlags == eAlignShape_Normal) {
        m_AlignFlags = eAlignShape_MixedIds;
    }
    // No mapping applied, so the row turns into a gap. The segment itself stays, because the other
    // rows still need their positions.
    if (!mapped) {
        aln_row.m_Start = kInvalidSeqPos;
        aln_row.m_Id = rmap.begin()->second->GetDstId();
        aln_row.m_Mapped = true;
        return aln_row.m_Id;
    }
    // What lies beyond the last mapping is kept as a gap piece, so that the pieces still add up to
    // the length of the old segment.
    if (start <= stop) {
        insert_piece(stop - start + 1, 0, 0);
    }
    // From here on the references seg and aln_row point into a segment that is gone, so the return
    // value is taken from the local handle.
    m_Segs.erase(old_it);
    return multi ? CSeq_id_Handle() : dst_id;
}


/////////////////////////////////////////////////////////////////////////////
// Building the mapped alignment

CRef<CSeq_align> CSeq_align_Mapper_Base::GetDstAlign(void) const
{
    // Built once and then reused. The caller gets the cached object itself, so changes made to it
    // show up in later calls.
    if (m_DstAlign) {
        return m_DstAlign;
    }
    if (x_IsEmpty()) {
        VORN_THROW(CAnnotMapperException, eBadAlignment,
                   "Mapping resulted in an empty alignment, can not initialize Seq-align.");
    }
    // gap rows take the id of their row's nearest aligned piece
    std::vector<CSeq_id_Handle> ids;
    // A gap first takes the id of the last aligned piece before it. Only a gap at the beginning of
    // its row searches ahead, to the first aligned piece after it. A row made up of gaps alone
    // keeps the ids it has.
    for (TSegments::iterator seg = m_Segs.begin(); seg != m_Segs.end(); ++seg) {
        if (ids.size() < seg->m_Rows.size()) {
            ids.resize(seg->m_Rows.size());
        }
        for (size_t r = 0; r < seg->m_Rows.size(); ++r) {
            SAlignment_Segment::SAlignment_Row& row = seg->m_Rows[r];
            if (!s_IsGap(row)) {
                ids[r] = row.m_Id;
                continue;
            }
            if (!ids[r]) {
                TSegments::iterator later = seg;
                for (++later; later != m_Segs.end(); ++later) {
                    if (r < later->m_Rows.size()  &&  !s_IsGap(later->m_Rows[r])) {
                        ids[r] = later->m_Rows[r].m_Id;
                        break;
                    }
                }
            }
            if (ids[r]) {
                row.m_Id = ids[r];
            }
        }
    }

    CRef<CSeq_align> dst(new CSeq_align);
    // This needs the source alignment, which is set only in mappers made from a whole alignment.
    const CSeq_align& orig = *m_OrigAlign;
    dst->SetType(orig.GetType());
    if (orig.IsSetDim()) {
        dst->SetDim(orig.GetDim());
    }
    // The list is empty if the source had no scores or if a segment was trimmed; either way the
    // result then shows none.
    if (!m_AlignScores.empty()) {
        CloneContainer<CScore>(m_AlignScores, dst->SetScore());
    }
    if (orig.IsSetBounds()) {
        CloneContainer<CSeq_loc>(orig.GetBounds(), dst->SetBounds());
    }
    if (orig.IsSetId()) {
        CloneContainer<CObject_id>(orig.GetId(), dst->SetId());
    }
    if (orig.IsSetExt()) {
        CloneContainer<CUser_object>(orig.GetExt(), dst->SetExt());
    }

    // This comes before the choice by source kind, because the dense, packed and sparse forms read
    // here do not accept mixed types. The spliced form is used on request, for exactly two rows of
    // different type; otherwise a std-seg is built.
    if (x_HaveMixedSeqTypes()) {
        if ((m_LocMapper.m_MiscFlags & CSeq_loc_Mapper_Base::fMixedAsSpliced)  &&
            ids.size() == 2  &&
            m_LocMapper.GetSeqTypeById(ids[0]) != m_LocMapper.GetSeqTypeById(ids[1])) {
            x_GetDstSpliced(dst);
        } else {
            x_GetDstStd(dst);
        }
    } else {
        switch (orig.IsSetSegs() ? orig.GetSegs().Which() : CSeq_align::TSegs::e_not_set) {
        case CSeq_align::TSegs::e_Dendiag:
            x_GetDstDendiag(dst);
            break;
        case CSeq_align::TSegs::e_Denseg:
            // One dense-seg needs the same number of rows, and one id per row, in all its
            // segments. If the conversion broke that, a set of smaller dense-segs is written
            // instead.
            if (m_AlignFlags != eAlignShape_Normal) {
                x_ConvToDstDisc(dst);
            } else {
                x_GetDstDenseg(dst);
            }
            break;
        case CSeq_align::TSegs::e_Std:
            x_GetDstStd(dst);
            break;
        case CSeq_align::TSegs::e_Packed:
            if (m_AlignFlags != eAlignShape_Normal) {
                x_ConvToDstDisc(dst);
            } else {
                x_GetDstPacked(dst);
            }
            break;
        case CSeq_align::TSegs::e_Disc:
            x_GetDstDisc(dst);
            break;
        case CSeq_align::TSegs::e_Spliced:
            x_GetDstSpliced(dst);
            break;
        case CSeq_align::TSegs::e_Sparse:
            x_GetDstSparse(dst);
            break;
        default:
            dst->Assign(orig);
            break;
        }
    }
    m_DstAlign = dst;
    return m_DstAlign;
}

namespace {

/// The strand written for a row: a gap takes the known strand of its row.
inline ENa_strand s_OutStrand(const SAlignment_Segment::SAlignment_Row& row,
                              const std::vector<ENa_strand>& known, size_t r, bool unknown_as_plus)
{
    if (s_IsGap(row)) {
        return known[r];
    }
    // The two formats differ here: the dense-seg builders ask for unknown to be written as plus,
    // the packed-seg builder keeps it.
    return unknown_as_plus  &&  row.m_Strand == eNa_strand_unknown ? eNa_strand_plus
                                                                    : row.m_Strand;
}

} // namespace

void CSeq_align_Mapper_Base::x_GetDstDenseg(CRef<CSeq_align>& dst) const
{
    CDense_seg& dseg = dst->SetSegs().SetDenseg();
    // Reached with the normal shape only, so the row count of the first segment holds for the
    // whole list.
    const size_t dim = m_Segs.front().m_Rows.size();
    dseg.SetDim(CDense_seg::TDim(dim));
    dseg.SetNumseg(CDense_seg::TNumseg(m_Segs.size()));
    if (!m_SegsScores.empty()) {
        CloneContainer<CScore>(m_SegsScores, dseg.SetScores());
    }
    TSeqPos len_width = 1;
    std::vector<bool> prot(dim, false);
    for (size_t r = 0; r < dim; ++r) {
        const SAlignment_Segment::SAlignment_Row* found = 0;
        for (const SAlignment_Segment& seg : m_Segs) {
            if (r < seg.m_Rows.size()  &&  !s_IsGap(seg.m_Rows[r])) {
                found = &seg.m_Rows[r];
                break;
            }
        }
        // The id of the row is taken from an aligned segment. A row made of gaps alone has none to
        // offer, so the dense-seg can not be built.
        if (!found) {
            VORN_THROW(CAnnotMapperException, eBadAlignment, "Mapped denseg contains empty row.");
        }
        dseg.SetIds().push_back(s_SeqId(found->m_Id));
        if (m_LocMapper.GetSeqTypeById(found->m_Id) == TSeqInfo::eSeq_Prot) {
            len_width = 3;
            prot[r] = true;
        }
    }
    std::vector<ENa_strand> known;
    if (m_HaveStrands) {
        x_FillKnownStrands(known);
    }
    for (const SAlignment_Segment& seg : m_Segs) {
        // Undoes the scaling done on reading: with a protein among the rows a length of 30 is
        // written as 10, and a protein start of 15 as 5.
        dseg.SetLens().push_back(TSeqPos(seg.m_Len) / len_width);
        for (size_t r = 0; r < dim; ++r) {
            const SAlignment_Segment::SAlignment_Row& row = seg.m_Rows[r];
            const TSeqPos width = len_width == 3  &&  prot[r] ? 3 : 1;
            dseg.SetStarts().push_back(s_IsGap(row) ? -1 : int(row.m_Start / width));
            // Strands are written for every row of every segment or not at all, because the array
            // is read with the same index as the starts.
            if (m_HaveStrands) {
                dseg.SetStrands().push_back(s_OutStrand(row, known, r, true));
            }
        }
    }
}

void CSeq_align_Mapper_Base::x_GetDstDendiag(CRef<CSeq_align>& dst) const
{
    CSeq_align::TSegs::TDendiag& diags = dst->SetSegs().SetDendiag();
    for (const SAlignment_Segment& seg : m_Segs) {
        CRef<CDense_diag> diag(new CDense_diag);
        diag->SetDim(CDense_diag::TDim(seg.m_Rows.size()));
        bool have_prot = false;
        for (const SAlignment_Segment::SAlignment_Row& row : seg.m_Rows) {
            // A diag aligns all its rows without gaps. If trimming or a missing mapping left a gap
            // in one segment, the whole conversion fails rather than dropping that segment.
            if (s_IsGap(row)) {
                VORN_THROW(CAnnotMapperException, eBadAlignment,
                           "Mapped alignment contains gaps and can not be converted to "
                           "dense-diag.");
            }
            const bool prot = m_LocMapper.GetSeqTypeById(row.m_Id) == TSeqInfo::eSeq_Prot;
            have_prot = have_prot  ||  prot;
            diag->SetIds().push_back(s_SeqId(row.m_Id));
            diag->SetStarts().push_back(row.m_Start / (prot ? 3 : 1));
            // Decided segment by segment, so the diags of one alignment may differ in having
            // strands.
            if (seg.m_HaveStrands) {
                diag->SetStrands().push_back(row.m_Strand);
            }
        }
        diag->SetLen(TSeqPos(seg.m_Len) / (have_prot ? 3 : 1));
        if (!seg.m_Scores.empty()) {
            CloneContainer<CScore>(seg.m_Scores, diag->SetScores());
        }
        diags.push_back(diag);
    }
}

void CSeq_align_Mapper_Base::x_GetDstPacked(CRef<CSeq_align>& dst) const
{
    CPacked_seg& pseg = dst->SetSegs().SetPacked();
    const size_t dim = m_Segs.front().m_Rows.size();
    pseg.SetDim(CPacked_seg::TDim(dim));
    pseg.SetNumseg(CPacked_seg::TNumseg(m_Segs.size()));
    if (!m_SegsScores.empty()) {
        CloneContainer<CScore>(m_SegsScores, pseg.SetScores());
    }
    for (size_t r = 0; r < dim; ++r) {
        const SAlignment_Segment::SAlignment_Row* found = 0;
        for (const SAlignment_Segment& seg : m_Segs) {
            if (r < seg.m_Rows.size()  &&  !s_IsGap(seg.m_Rows[r])) {
                found = &seg.m_Rows[r];
                break;
            }
        }
        // an id short of dim would make a packed-seg that misnames its rows
        if (!found) {
            VORN_THROW(CAnnotMapperException, eBadAlignment,
                       "Mapped packed-seg contains empty row.");
        }
        pseg.SetIds().push_back(s_SeqId(found->m_Id));
    }
    std::vector<ENa_strand> known;
    if (m_HaveStrands) {
        x_FillKnownStrands(known);
    }
    for (const SAlignment_Segment& seg : m_Segs) {
        bool have_prot = false;
        for (size_t r = 0; r < dim; ++r) {
            const SAlignment_Segment::SAlignment_Row& row = seg.m_Rows[r];
            const bool prot = m_LocMapper.GetSeqTypeById(row.m_Id) == TSeqInfo::eSeq_Prot;
            have_prot = have_prot  ||  prot;
            // A gap needs both marks: the invalid start and the zero in the present array, which
            // is the one looked at when a packed-seg is read.
            pseg.SetStarts().push_back(s_IsGap(row) ? kInvalidSeqPos
                                                    : row.m_Start / (prot ? 3 : 1));
            pseg.SetPresent().push_back(s_IsGap(row) ? 0 : 1);
            if (m_HaveStrands) {
                pseg.SetStrands().push_back(s_OutStrand(row, known, r, false));
            }
        }
        pseg.SetLens().push_back(TSeqPos(seg.m_Len) / (have_prot ? 3 : 1));
    }
}

void CSeq_align_Mapper_Base::x_GetDstStd(CRef<CSeq_align>& dst) const
{
    CSeq_align::TSegs::TStd& std_segs = dst->SetSegs().SetStd();
    // codon frames apply to protein-nucleotide pairs only
    struct SFrames {
        int start;
        int end;
    };
    // One entry per segment, holding how many bases the protein row starts into a codon and how
    // many it lacks to finish its last one. The second loop uses the same index, so a gap in the
    // protein row also needs an entry.
    std::vector<SFrames> frames;
    size_t prot_row = 0;
    bool use_frames = m_Segs.front().m_Rows.size() == 2;
    if (use_frames) {
        const TSeqInfo::ESeqType t0 = m_LocMapper.GetSeqTypeById(m_Segs.front().m_Rows[0].m_Id);
        const TSeqInfo::ESeqType t1 = m_LocMapper.GetSeqTypeById(m_Segs.front().m_Rows[1].m_Id);
        if (t0 == TSeqInfo::eSeq_Prot  &&  t1 != TSeqInfo::eSeq_Prot) {
            prot_row = 0;
        } else if (t1 == TSeqInfo::eSeq_Prot  &&  t0 != TSeqInfo::eSeq_Prot) {
            prot_row = 1;
        } else {
            use_frames = false;
        }
    }
    for (const SAlignment_Segment& seg : m_Segs) {
        if (!use_frames) {
            break;
        }
        // A single segment that does not pair a protein with another type switches the frames off
        // for the whole alignment. The entries gathered so far are then not used.
        if (seg.m_Rows.size() != 2  ||
            m_LocMapper.GetSeqTypeById(seg.m_Rows[0].m_Id) ==
                m_LocMapper.GetSeqTypeById(seg.m_Rows[1].m_Id)) {
            use_frames = false;
            break;
        }
        const SAlignment_Segment::SAlignment_Row& p = seg.m_Rows[prot_row];
        if (s_IsGap(p)) {
            frames.push_back(SFrames{0, 0});
            continue;
        }
        // A protein row stored at 4 with length 7 ends at 11. It starts 4 % 3 = 1 base into a
        // codon and lacks 3 - 11 % 3 = 1 base at the end.
        const TSeqPos end = (p.m_Start + TSeqPos(seg.m_Len)) % 3;
        frames.push_back(SFrames{int(p.m_Start % 3), end == 0 ? 0 : int(3 - end)});
    }

    size_t seg_idx = 0;
    bool last_short = false;
    for (const SAlignment_Segment& seg : m_Segs) {
        CRef<CStd_seg> sseg(new CStd_seg);
        sseg->SetDim(CStd_seg::TDim(seg.m_Rows.size()));
        if (!seg.m_Scores.empty()) {
            CloneContainer<CScore>(seg.m_Scores, sseg->SetScores());
        }
        size_t aligned = 0;
        bool dropped = false;
        const size_t nuc_row = 1 - prot_row;
        int frame_a = 0;
        int frame_b = 0;
        bool nuc_rev = false;
        if (use_frames) {
            const SAlignment_Segment::SAlignment_Row& nuc = seg.m_Rows[nuc_row];
            nuc_rev = nuc.m_IsSetStrand  &&  s_IsReverse(nuc.m_Strand);
            // On a reverse strand the low end of the nucleotide row faces the end of the protein,
            // so the two values change places. frame_a belongs to the low end, frame_b to the high
            // end.
            frame_a = nuc_rev ? frames[seg_idx].end : frames[seg_idx].start;
            frame_b = nuc_rev ? frames[seg_idx].start : frames[seg_idx].end;
        }
        // The locations are collected apart from the std-seg, so that none of them is attached if
        // the segment turns out to be dropped.
        std::vector<CRef<CSeq_loc>> locs;
        for (size_t r = 0; r < seg.m_Rows.size(); ++r) {
            const SAlignment_Segment::SAlignment_Row& row = seg.m_Rows[r];
            CRef<CSeq_id> id = s_SeqId(row.m_Id);
            sseg->SetIds().push_back(id);
            CRef<CSeq_loc> loc(new CSeq_loc);
            if (s_IsGap(row)) {
                loc->SetEmpty(*id);
                locs.push_back(loc);
                continue;
            }
            ++aligned;
            const TSeqPos w = m_LocMapper.GetSeqTypeById(row.m_Id) == TSeqInfo::eSeq_Prot ? 3 : 1;
            TSeqPos from = row.m_Start / w;
            // One past the last position, divided like the start. For a short protein row this may
            // equal from, which is dealt with when the interval is written.
            TSeqPos to_open = (row.m_Start + TSeqPos(seg.m_Len)) / w;
            CSeq_interval& itv = loc->SetInt();
            itv.SetId(*id);
            if (use_frames  &&  r == nuc_row) {
                if (frame_a > 0) {
                    // The nucleotide start is moved down to the codon boundary, and the fuzz keeps
                    // the exact position. If that would go below zero, the start moves up to the
                    // next codon instead: with frame_a 1, a start at 0 becomes 2.
                    if (from < TSeqPos(frame_a)) {
                        from += 3 - TSeqPos(frame_a);
                    } else {
                        itv.SetFuzz_from().SetAlt().push_back(from);
                        from -= TSeqPos(frame_a);
                    }
                }
                // The high end is extended to the end of the codon, with the former last position
                // kept in the fuzz. With frames of 1 and 1 a stretch of 7 bases grows to 9, which
                // is three codons.
                if (frame_b > 0) {
                    itv.SetFuzz_to().SetAlt().push_back(to_open - 1);
                    to_open += TSeqPos(frame_b);
                }
            } else if (use_frames  &&  r == prot_row) {
                const SAlignment_Segment::SAlignment_Row& nuc = seg.m_Rows[nuc_row];
                // The counterpart of the upward move above: the nucleotide row gave up its first
                // partial codon, so the protein gives up a residue. On a reverse strand that
                // residue is at the high end.
                if (!s_IsGap(nuc)  &&  nuc.m_Start < TSeqPos(frame_a)) {
                    if (nuc_rev) {
                        --to_open;
                    } else {
                        ++from;
                    }
                    // The protein had no residue to spare, so nothing is left to align and the
                    // segment is skipped.
                    if (to_open < from) {
                        dropped = true;
                    }
                }
            }
            itv.SetFrom(from);
            // A piece shorter than a codon can divide to nothing. A protein row at 4 with length 1
            // gives 1 for both ends and is written as the single residue 1 to 1, not as an
            // interval that ends before it starts.
            itv.SetTo(from < to_open ? to_open - 1 : to_open);
            if (row.m_IsSetStrand) {
                itv.SetStrand(row.m_Strand);
            }
            locs.push_back(loc);
        }
        if (!dropped) {
            s_AppendRefs(locs, sseg->SetLoc());
        }
        // Short means that fewer than two rows are aligned. Such a segment is left out as the
        // first of the list here and as the last one after the loop; between others it stays as a
        // gap.
        const bool short_seg = aligned < 2;
        if (!sseg->GetLoc().empty()  &&  !(seg_idx == 0  &&  short_seg)) {
            std_segs.push_back(sseg);
        }
        last_short = short_seg;
        ++seg_idx;
    }
    if (last_short  &&  !std_segs.empty()) {
        std_segs.pop_back();
    }
}

// Writes one sparse-align from the segments in which both rows are aligned. The format has no
// entry for a gap, so segments with one are passed over and the count is set at the end from what
// was written.
void CSeq_align_Mapper_Base::x_GetDstSparse(CRef<CSeq_align>& dst) const
{
    CSparse_seg& sparse = dst->SetSegs().SetSparse();
    if (!m_SegsScores.empty()) {
        CloneContainer<CScore>(m_SegsScores, sparse.SetRow_scores());
    }
    CRef<CSparse_align> aln(new CSparse_align);
    sparse.SetRows().push_back(aln);
    int numseg = 0;
    int group = -2;
    bool strands_started = false;
    CSeq_id_Handle first_id, second_id;
    for (const SAlignment_Segment& seg : m_Segs) {
        if (seg.m_Rows.size() > 2) {
            VORN_THROW(CAnnotMapperException, eBadAlignment,
                       "Can not construct sparse-seg with more than two ids");
        }
        if (seg.m_Rows.size() < 2  ||  s_IsGap(seg.m_Rows[0])  ||  s_IsGap(seg.m_Rows[1])) {
            continue;
        }
        const SAlignment_Segment::SAlignment_Row& r0 = seg.m_Rows[0];
        const SAlignment_Segment::SAlignment_Row& r1 = seg.m_Rows[1];
        // The first segment used fixes the two ids for the whole row. A later one with another id
        // can not be expressed and throws.
        if (numseg == 0) {
            first_id = r0.m_Id;
            second_id = r1.m_Id;
            aln->SetFirst_id(*s_SeqId(first_id));
            aln->SetSecond_id(*s_SeqId(second_id));
        } else if (!s_SameHandle(first_id, r0.m_Id)  ||  !s_SameHandle(second_id, r1.m_Id)) {
            VORN_THROW(CAnnotMapperException, eBadAlignment,
                       "Can not construct sparse-seg with multiple ids per row");
        }
        const TSeqPos w0 = s_Width(m_LocMapper.GetSeqTypeById(r0.m_Id));
        const TSeqPos w1 = s_Width(m_LocMapper.GetSeqTypeById(r1.m_Id));
        // The starts are divided each by its own width, the length by 3 as soon as one of the rows
        // is a protein.
        const TSeqPos wl = (w0 == 3  ||  w1 == 3) ? 3 : 1;
        aln->SetFirst_starts().push_back(int(r0.m_Start / w0));
        aln->SetSecond_starts().push_back(int(r1.m_Start / w1));
        aln->SetLens().push_back(TSeqPos(seg.m_Len) / wl);
        if (r0.m_IsSetStrand  ||  r1.m_IsSetStrand  ||  strands_started) {
            strands_started = true;
            const ENa_strand s1 = r1.m_IsSetStrand ? r1.m_Strand : eNa_strand_unknown;
            ENa_strand out = s1;
            if (!(r0.m_IsSetStrand  &&
                  (r0.m_Strand == eNa_strand_plus  ||  r0.m_Strand == eNa_strand_both))) {
                out = s_ReverseStrand(s1);
            }
            aln->SetSecond_strands().push_back(out);
        }
        // Starts with the group of the first segment used and falls to -1 at the first one that
        // differs. A piece cut by the mapping has -1 of its own, so after trimming the scores are
        // not written back.
        group = numseg == 0 ? seg.m_ScoresGroupIdx
                            : (group == seg.m_ScoresGroupIdx ? group : -1);
        ++numseg;
    }
    aln->SetNumseg(numseg);
    if (numseg > 0  &&  group >= 0  &&  size_t(group) < m_GroupScores.size()) {
        CloneContainer<CScore>(m_GroupScores[size_t(group)], aln->SetSeg_scores());
    }
}

// Each member decides on its own form, so a set of dense-segs may come back with a std-seg or a
// nested set among them.
void CSeq_align_Mapper_Base::x_GetDstDisc(CRef<CSeq_align>& dst) const
{
    CSeq_align_set& disc = dst->SetSegs().SetDisc();
    disc.Set();
    for (const CRef<CSeq_align_Mapper_Base>& sub : m_SubAligns) {
        // Just the mapper's own exceptions are swallowed. They are also thrown for members that
        // can not be expressed in their format, and those are left out as well.
        try {
            disc.Set().push_back(sub->GetDstAlign());
        } catch (const CAnnotMapperException&) {
            // a member that maps to nothing is left out
        }
    }
}

// Cuts the segments into runs that fit a dense-seg each. The helper returns the segment after its
// run, which is always beyond the one it was given, so the loop ends even when runs yield no
// alignment.
void CSeq_align_Mapper_Base::x_ConvToDstDisc(CRef<CSeq_align>& dst) const
{
    CSeq_align_set& disc = dst->SetSegs().SetDisc();
    disc.Set();
    int seg = 0;
    while (seg >= 0  &&  size_t(seg) < m_Segs.size()) {
        CRef<CSeq_align> part(new CSeq_align);
        seg = x_GetPartialDenseg(part, seg);
        if (part) {
            disc.Set().push_back(part);
        }
    }
}

// Builds a dense-seg from the longest run beginning at start_seg in which the rows keep their
// number, ids and direction and do not overlap. Resets dst if the run has nothing to show. Returns
// the index after the run, or -1 for a start outside the list.
int CSeq_align_Mapper_Base::x_GetPartialDenseg(CRef<CSeq_align>& dst, int start_seg) const
{
    dst->SetType(CSeq_align::eType_partial);
    CDense_seg& dseg = dst->SetSegs().SetDenseg();
    if (start_seg < 0  ||  size_t(start_seg) >= m_Segs.size()) {
        return -1;
    }
    std::vector<const SAlignment_Segment*> segs;
    for (const SAlignment_Segment& s : m_Segs) {
        segs.push_back(&s);
    }
    const size_t first = size_t(start_seg);
    const SAlignment_Segment& head = *segs[first];
    const size_t dim = head.m_Rows.size();
    dseg.SetDim(CDense_seg::TDim(dim));
    // The run starts out as the rest of the list, and each row may shorten it. Later rows are
    // checked only up to the limit left by the earlier ones, so the final value suits all of them.
    size_t last = segs.size() - 1;

    for (size_t r = 0; r < dim; ++r) {
        bool have_strand = false;
        bool rev = false;
        bool have_pos = false;
        TSeqPos pos_start = 0;
        TSeqPos pos_end = 0;
        for (size_t k = first; k <= last; ++k) {
            const SAlignment_Segment& seg = *segs[k];
            if (k > first  &&  seg.m_Rows.size() != dim) {
                last = k - 1;
                break;
            }
            const SAlignment_Segment::SAlignment_Row& row = seg.m_Rows[r];
            if (!s_SameHandle(row.m_Id, head.m_Rows[r].m_Id)) {
                last = k - 1;
                break;
            }
            // Gaps neither end the run nor count as a position, but the id check above still
            // applies to them.
            if (s_IsGap(row)) {
                continue;
            }
            if (row.m_IsSetStrand) {
                if (!have_strand) {
                    have_strand = true;
                    rev = s_IsReverse(row.m_Strand);
                } else if (s_IsReverse(row.m_Strand) != rev) {
                    last = k - 1;
                    break;
                }
            }
            const TSeqPos row_end = row.m_Start + TSeqPos(seg.m_Len);
            // The first aligned segment of the row sets the limits. It can not conflict with
            // itself, so the run always keeps at least its first segment.
            if (!have_pos) {
                have_pos = true;
                pos_start = row.m_Start;
                pos_end = row_end;
                continue;
            }
            // On a reverse strand each segment must end at or before the start of the last one: 50
            // to 59 may be followed by 40 to 49, but not by 45 to 54. Forward rows are checked the
            // other way round, against the end reached so far.
            if (row.m_IsSetStrand  &&  s_IsReverse(row.m_Strand)) {
                if (row_end > pos_start) {
                    last = k - 1;
                    break;
                }
                pos_start = row.m_Start;
            } else {
                if (row.m_Start < pos_end) {
                    last = k - 1;
                    break;
                }
                pos_end = row_end;
            }
        }
    }

    TSeqPos len_width = 1;
    std::vector<bool> prot(dim, false);
    for (size_t r = 0; r < dim; ++r) {
        dseg.SetIds().push_back(s_CopySeqId(head.m_Rows[r].m_Id));
        if (m_LocMapper.GetSeqTypeById(head.m_Rows[r].m_Id) == TSeqInfo::eSeq_Prot) {
            len_width = 3;
            prot[r] = true;
        }
    }
    std::vector<ENa_strand> known;
    if (m_HaveStrands) {
        x_FillKnownStrands(known);
    }
    int count = 0;
    std::vector<bool> row_aligned(dim, false);
    for (size_t k = first; k <= last; ++k) {
        const SAlignment_Segment& seg = *segs[k];
        bool all_gaps = true;
        for (size_t r = 0; r < dim; ++r) {
            all_gaps = all_gaps  &&  s_IsGap(seg.m_Rows[r]);
        }
        // A segment of gaps alone says nothing in a dense-seg. Leaving it out is why numseg comes
        // from the counter and not from the size of the run.
        if (all_gaps) {
            continue;
        }
        dseg.SetLens().push_back(TSeqPos(seg.m_Len) / len_width);
        for (size_t r = 0; r < dim; ++r) {
            const SAlignment_Segment::SAlignment_Row& row = seg.m_Rows[r];
            const TSeqPos width = len_width == 3  &&  prot[r] ? 3 : 1;
            dseg.SetStarts().push_back(s_IsGap(row) ? -1 : int(row.m_Start / width));
            row_aligned[r] = row_aligned[r]  ||  !s_IsGap(row);
            if (m_HaveStrands) {
                dseg.SetStrands().push_back(
                    s_OutStrand(row, known, std::min(r, known.size() - 1), true));
            }
        }
        ++count;
    }
    // Both tests end the same way: a run without segments and a run with a row that is never
    // aligned give no dense-seg, and the caller sees an empty reference.
    if (count == 0  ||  std::find(row_aligned.begin(), row_aligned.end(), false) !=
                            row_aligned.end()) {
        dst.Reset();
    } else {
        dseg.SetNumseg(count);
    }
    return int(last + 1);
}


/////////////////////////////////////////////////////////////////////////////
// Spliced output

namespace {

void SetPartLength(CSpliced_exon_chunk& part, CSpliced_exon_chunk::E_Choice ptype, TSeqPos len)
{
    switch (ptype) {
    case CSpliced_exon_chunk::e_Match:
        part.SetMatch(len);
        break;
    case CSpliced_exon_chunk::e_Mismatch:
        part.SetMismatch(len);
        break;
    case CSpliced_exon_chunk::e_Diag:
        part.SetDiag(len);
        break;
    case CSpliced_exon_chunk::e_Product_ins:
        part.SetProduct_ins(len);
        break;
    case CSpliced_exon_chunk::e_Genomic_ins:
        part.SetGenomic_ins(len);
        break;
    default:
        break;
    }
}

inline bool s_IsIndel(CSpliced_exon_chunk::E_Choice ptype)
{
    return ptype == CSpliced_exon_chunk::e_Product_ins  ||
        ptype == CSpliced_exon_chunk::e_Genomic_ins;
}

// The stored position counts in bases. For a protein, 7 becomes residue 2 with frame 2, as frames
// are counted from 1; s_ProductPos turns that back into 2 * 3 + 1 = 7.
void s_SetProductPos(CProduct_pos& ppos, TSeqPos pos, bool prot)
{
    if (prot) {
        ppos.SetProtpos().SetAmin(pos / 3);
        ppos.SetProtpos().SetFrame(pos % 3 + 1);
    } else {
        ppos.SetNucpos(pos);
    }
}

TSeqPos s_ProductPos(const CProduct_pos& ppos)
{
    if (ppos.IsProtpos()) {
        const CProt_pos& pp = ppos.GetProtpos();
        // Frame 0 is read like frame 1, the first base of the codon.
        return pp.GetAmin() * 3 + (pp.GetFrame() == 0 ? 0 : pp.GetFrame() - 1);
    }
    return ppos.GetNucpos();
}

/// Drops the indel parts at the exon's outer end, moving its ends past them.
void s_TrimExonEnd(CSpliced_exon& exon, bool at_front, bool prot)
{
    // The directions come from the exon itself, so this has to run before x_GetDstSpliced moves a
    // common strand up to the spliced-seg and clears it here.
    const bool gen_rev = exon.IsSetGenomic_strand()  &&  s_IsReverse(exon.GetGenomic_strand());
    const bool prod_rev = exon.IsSetProduct_strand()  &&  s_IsReverse(exon.GetProduct_strand());
    TSeqPos gen_start = exon.GetGenomic_start();
    TSeqPos gen_end = exon.GetGenomic_end();
    TSeqPos prod_start = s_ProductPos(exon.GetProduct_start());
    TSeqPos prod_end = s_ProductPos(exon.GetProduct_end());
    if (exon.IsSetParts()) {
        CSpliced_exon::TParts& parts = exon.SetParts();
        // Stops at the first part that is not an insertion, so one inside the exon is never
        // touched. An exon that consists of insertions alone loses all its parts.
        while (!parts.empty()) {
            const CSpliced_exon_chunk& part = at_front ? *parts.front() : *parts.back();
            TSeqPos n;
            bool genomic;
            if (part.IsGenomic_ins()) {
                n = part.GetGenomic_ins();
                genomic = true;
            } else if (part.IsProduct_ins()) {
                n = part.GetProduct_ins();
                genomic = false;
            } else {
                break;
            }
            // An insertion covers bases of one sequence only, so just that sequence's ends move. A
            // forward exon at genomic 100 to 149 with a genomic insertion of 5 in front becomes
            // 105 to 149, and its product range stays.
            TSeqPos& low = genomic ? gen_start : prod_start;
            TSeqPos& high = genomic ? gen_end : prod_end;
            // the outer end: the front of a forward run is its low end
            if (at_front != (genomic ? gen_rev : prod_rev)) {
                low += n;
            } else {
                // Reached for the back of a forward run and for the front of a reverse one. The
                // ends are inclusive, so the length is subtracted as it is.
                high -= n;
            }
            if (at_front) {
                parts.pop_front();
            } else {
                parts.pop_back();
            }
        }
    }
    exon.SetGenomic_start(gen_start);
    exon.SetGenomic_end(gen_end);
    s_SetProductPos(exon.SetProduct_start(), prod_start, prot);
    s_SetProductPos(exon.SetProduct_end(), prod_end, prot);
}

} // namespace

// Carries what has been learned from one exon to the next, across all sub-mappers, so that ids and
// strands common to the exons can be written once for the whole spliced-seg.
struct CSeq_align_Mapper_Base::SSplicedState
{
    CSeq_id_Handle gen_id;
    CSeq_id_Handle prod_id;
    bool           have_exon = false;
    bool           single_gen_id = true;
    bool           single_prod_id = true;
    ENa_strand     gen_strand = eNa_strand_unknown;
    ENa_strand     prod_strand = eNa_strand_unknown;
    bool           single_gen_strand = true;
    bool           single_prod_strand = true;
    // The outcome of the latest call to x_GetDstExon, which reads it on entry to learn whether the
    // exon before was cut off, then clears it.
    bool           last_exon_partial = false;
    // Unlike the flag above this is never cleared, so it tells at the end whether part of the
    // alignment was lost anywhere.
    bool           partial = false;
};

void CSeq_align_Mapper_Base::x_GetDstSpliced(CRef<CSeq_align>& dst) const
{
    CSpliced_seg& spliced = dst->SetSegs().SetSpliced();
    SSplicedState state;
    if (m_SubAligns.empty()) {
        // the nucleotide sequence is the genomic row
        for (SAlignment_Segment& seg : m_Segs) {
            // The exon builder expects the product in row 0 and the genomic sequence in row 1.
            // Other formats have no such order, so the rows are exchanged in m_Segs itself where
            // needed.
            if (seg.m_Rows.size() >= 2  &&
                m_LocMapper.GetSeqTypeById(seg.m_Rows[1].m_Id) != TSeqInfo::eSeq_Nuc) {
                std::swap(seg.m_Rows[0], seg.m_Rows[1]);
            }
        }
        x_GetDstSplicedSubAlign(spliced, *this, state);
    } else {
        for (const CRef<CSeq_align_Mapper_Base>& sub : m_SubAligns) {
            x_GetDstSplicedSubAlign(spliced, *sub, state);
        }
    }
    const bool prot = spliced.IsSetProduct_type()  &&
        spliced.GetProduct_type() == CSpliced_seg::eProduct_type_protein;
    CSpliced_seg::TExons& exons = spliced.SetExons();
    // Done while the exons still hold their strands, which decide the end that moves. If there is
    // one exon, it is trimmed on both sides.
    if ((m_LocMapper.m_MiscFlags & CSeq_loc_Mapper_Base::fTrimSpliced)  &&  !exons.empty()) {
        s_TrimExonEnd(*exons.front(), true, prot);
        s_TrimExonEnd(*exons.back(), false, prot);
    }
    // Without an exon the handles in the state are empty and must not be turned into ids.
    if (state.have_exon) {
        if (state.single_gen_id) {
            spliced.SetGenomic_id(*s_SeqId(state.gen_id));
        }
        if (state.single_gen_strand  &&  state.gen_strand != eNa_strand_unknown) {
            spliced.SetGenomic_strand(state.gen_strand);
        }
        if (state.single_prod_id) {
            spliced.SetProduct_id(*s_SeqId(state.prod_id));
        }
        if (state.single_prod_strand  &&  state.prod_strand != eNa_strand_unknown) {
            spliced.SetProduct_strand(state.prod_strand);
        }
    }
    const CSeq_align& orig = *m_OrigAlign;
    // The bounds copied from the source still refer to the old positions. They are mapped anew
    // here, and one that does not map is kept as it was.
    if (state.have_exon  &&  state.single_gen_id  &&  state.single_prod_id  &&
        orig.IsSetBounds()  &&  !m_LocMapper.m_Mappings->GetIdMap().empty()) {
        CSeq_align::TBounds& bounds = dst->SetBounds();
        bounds.clear();
        for (const CRef<CSeq_loc>& bound : orig.GetBounds()) {
            CRef<CSeq_loc> mapped = m_LocMapper.Map(*bound);
            if (!mapped  ||  mapped->IsNull()) {
                mapped.Reset(new CSeq_loc);
                mapped->Assign(*bound);
            }
            bounds.push_back(mapped);
        }
    }
    // What is now stated for the whole spliced-seg is removed from the exons. Values that differ
    // between exons stay with them.
    for (const CRef<CSpliced_exon>& exon : exons) {
        if (state.single_gen_id) {
            exon->ResetGenomic_id();
        }
        if (state.single_prod_id) {
            exon->ResetProduct_id();
        }
        if (state.single_gen_strand) {
            exon->ResetGenomic_strand();
        }
        if (state.single_prod_strand) {
            exon->ResetProduct_strand();
        }
    }
    if (orig.IsSetSegs()  &&  orig.GetSegs().IsSpliced()) {
        const CSpliced_seg& src = orig.GetSegs().GetSpliced();
        if (src.IsSetPoly_a()) {
            spliced.SetPoly_a(src.GetPoly_a());
        }
        if (src.IsSetProduct_length()) {
            spliced.SetProduct_length(src.GetProduct_length());
        }
        // Modifiers describe the complete alignment, so they are left out once a part of it has
        // been lost.
        if (src.IsSetModifiers()  &&  !state.partial) {
            CloneContainer<CSpliced_seg_modifier>(src.GetModifiers(), spliced.SetModifiers());
        }
    }
}

void CSeq_align_Mapper_Base::x_GetDstSplicedSubAlign(CSpliced_seg& spliced,
                                                     const CSeq_align_Mapper_Base& sub,
                                                     SSplicedState& state) const
{
    TSegments::const_iterator seg = sub.m_Segs.begin();
    while (seg != sub.m_Segs.end()) {
        // Declared inside the loop on purpose: a handle left over from the last exon could differ
        // from the next segment, and x_GetDstExon would then return without moving on.
        CSeq_id_Handle gen_id, prod_id;
        ENa_strand gen_strand = eNa_strand_unknown;
        ENa_strand prod_strand = eNa_strand_unknown;
        // Advances seg by at least one segment, also when it makes no exon, so the loop always
        // ends.
        const bool made = sub.x_GetDstExon(spliced, seg, gen_id, prod_id, gen_strand,
                                           prod_strand, state.last_exon_partial);
        if (state.last_exon_partial) {
            state.partial = true;
        }
        if (!made) {
            continue;
        }
        if (!state.have_exon) {
            state.have_exon = true;
            state.gen_id = gen_id;
            state.prod_id = prod_id;
        } else {
            state.single_gen_id = state.single_gen_id  &&  s_SameHandle(state.gen_id, gen_id);
            state.single_prod_id = state.single_prod_id  &&  s_SameHandle(state.prod_id, prod_id);
        }
        // exons without a strand may come before the first one with one
        auto agree = [](bool& single, ENa_strand& kept, ENa_strand strand) {
            // Exons with unknown then plus still share one strand, plus. With plus then unknown
            // they do not, and neither do two different strands.
            if (strand != eNa_strand_unknown) {
                single = single  &&  (kept == eNa_strand_unknown  ||  kept == strand);
                kept = strand;
            } else {
                single = single  &&  kept == eNa_strand_unknown;
            }
        };
        agree(state.single_gen_strand, state.gen_strand, gen_strand);
        agree(state.single_prod_strand, state.prod_strand, prod_strand);
    }
}

// Adds a length to the exon and merges it with the part before if the type is the same: a match of
// 10 followed by one of 5 gives a single match of 15. last_part is the object in the exon's list,
// so changing it changes the exon.
void CSeq_align_Mapper_Base::x_PushExonPart(CRef<CSpliced_exon_chunk>& last_part,
                                            CSpliced_exon_chunk::E_Choice part_type,
                                            int part_len, CSpliced_exon& exon) const
{
    if (last_part  &&  last_part->Which() == part_type) {
        SetPartLength(*last_part, part_type,
                      CSeq_loc_Mapper_Base::sx_GetExonPartLength(*last_part) +
                          TSeqPos(part_len));
        return;
    }
    last_part.Reset(new CSpliced_exon_chunk);
    SetPartLength(*last_part, part_type, TSeqPos(part_len));
    exon.SetParts().push_back(last_part);
}

bool CSeq_align_Mapper_Base::x_GetDstExon(CSpliced_seg& spliced,
                                          TSegments::const_iterator& seg,
                                          CSeq_id_Handle& gen_id, CSeq_id_Handle& prod_id,
                                          ENa_strand& gen_strand, ENa_strand& prod_strand,
                                          bool& last_exon_partial) const
{
    // Collects segments from seg onwards into one exon until the group, an id or the direction of
    // the positions no longer fits, or both rows are gaps. The ranges grow with each segment, and
    // the parts are written along the way. On return seg is the first segment not used.
    CRef<CSpliced_exon> exon(new CSpliced_exon);
    // A loss reported by an earlier sub-mapper does not count at the beginning of this one, as it
    // belongs to another exon.
    const bool partial_left = seg != m_Segs.begin()  &&  last_exon_partial;
    if (partial_left) {
        exon->SetPartial(true);
    }
    last_exon_partial = false;
    gen_strand = eNa_strand_unknown;
    prod_strand = eNa_strand_unknown;
    bool gen_strand_set = false;
    bool prod_strand_set = false;

    // ranges are [start, end); a start of -1 is no range yet
    struct SRanges {
        Int8 gs0 = -1, ge0 = 0, ps0 = -1, pe0 = 0;
    } rg, restore;
    int grp = -1;
    CRef<CSpliced_exon_chunk> last_part;
    bool have_real = false;
    // Counts parts at the end of the exon that exist only because a row lost its mapping.
    // Neighbouring segments may merge into one part, so it is the parts that are counted, as those
    // are what is removed later.
    int pending = 0;
    bool cut = false;

    for ( ; seg != m_Segs.end(); ) {
        // Group 0 goes with whichever group is open. A change from one nonzero group to another
        // starts a new exon, even when the positions would fit.
        if (grp != -1  &&  seg->m_GroupIdx != 0  &&  seg->m_GroupIdx != grp) {
            cut = true;
            break;
        }
        if (seg->m_GroupIdx != 0) {
            grp = seg->m_GroupIdx;
        }
        if (seg->m_Rows.size() > 2) {
            VORN_THROW(CAnnotMapperException, eBadAlignment,
                       "Can not construct spliced-seg with more than two rows");
        }
        const SAlignment_Segment::SAlignment_Row& prow = seg->m_Rows[0];
        const SAlignment_Segment::SAlignment_Row& grow = seg->m_Rows[1];
        const bool g_gap = s_IsGap(grow);
        const bool p_gap = s_IsGap(prow);
        const Int8 g = grow.m_Start;
        const Int8 p = prow.m_Start;
        const Int8 len = seg->m_Len;

        if (!g_gap) {
            // The first aligned row gives the exon its id. Another id ends the exon without using
            // the segment, which then becomes the beginning of the next one.
            if (!gen_id) {
                gen_id = grow.m_Id;
                exon->SetGenomic_id(*s_SeqId(gen_id));
            } else if (!s_SameHandle(gen_id, grow.m_Id)) {
                break;
            }
        }
        if (!p_gap) {
            if (!prod_id) {
                prod_id = prow.m_Id;
                exon->SetProduct_id(*s_SeqId(prod_id));
            } else if (!s_SameHandle(prod_id, prow.m_Id)) {
                break;
            }
        }
        // Decided once for the whole spliced-seg, by the first product row that is aligned. Later
        // exons must not change it, since it selects how their product positions are written.
        if (!spliced.IsSetProduct_type()  &&  !p_gap) {
            bool prot;
            switch (m_LocMapper.GetSeqTypeById(prow.m_Id)) {
            case TSeqInfo::eSeq_Prot:
                prot = true;
                break;
            case TSeqInfo::eSeq_Nuc:
                prot = false;
                break;
            default:
                // With an unknown type the source exon is asked. Residue positions can be kept
                // only while the row is still unmapped; once it was moved to a sequence of unknown
                // type, nothing tells whether that is a protein.
                prot = m_OrigExon  &&  m_OrigExon->GetProduct_start().IsProtpos();
                if (prot  &&  prow.m_Mapped) {
                    VORN_THROW(CAnnotMapperException, eOtherError,
                               "Can not map protein product to a sequence of unknown type.");
                }
                break;
            }
            spliced.SetProduct_type(prot ? CSpliced_seg::eProduct_type_protein
                                         : CSpliced_seg::eProduct_type_transcript);
        }
        // m is the type the segment had in the source, where one that came from another format
        // counts as a match. It is compared with u below to tell original insertions from those
        // the mapping made.
        const CSpliced_exon_chunk::E_Choice m =
            seg->m_PartType == CSpliced_exon_chunk::e_not_set ? CSpliced_exon_chunk::e_Match
                                                              : seg->m_PartType;
        if (!g_gap  &&  grow.m_IsSetStrand) {
            if (gen_strand_set  &&  grow.m_Strand != gen_strand) {
                VORN_THROW(CAnnotMapperException, eBadAlignment,
                           "Can not construct spliced-seg with different genomic strands in "
                           "the same exon");
            }
            gen_strand = grow.m_Strand;
            gen_strand_set = true;
        }
        const bool gen_rev = gen_strand_set  &&  s_IsReverse(gen_strand);
        if (!p_gap  &&  prow.m_IsSetStrand) {
            if (prod_strand_set  &&  prow.m_Strand != prod_strand) {
                VORN_THROW(CAnnotMapperException, eBadAlignment,
                           "Can not construct spliced-seg with different product strands in "
                           "the same exon");
            }
            prod_strand = prow.m_Strand;
            prod_strand_set = true;
        }
        const bool prod_rev = prod_strand_set  &&  s_IsReverse(prod_strand);
        // Neither sequence is present here, so the exon ends. The segment is used up, and the flag
        // makes the next exon start as partial.
        if (g_gap  &&  p_gap) {
            last_exon_partial = true;
            exon->SetPartial(true);
            ++seg;
            cut = true;
            break;
        }
        // a row that runs back or overlaps starts a new exon
        Int8 pins = 0;
        if (!p_gap  &&  rg.ps0 >= 0) {
            // A product row continuing at 33 after a range that ends at 30 leaves pins = 3 bases
            // unaligned. On a reverse strand the range grows downwards: with its start at 50, a
            // row at 40 of length 7 also gives 50 - 47 = 3.
            if (!prod_rev) {
                if (p < rg.pe0) {
                    cut = true;
                    break;
                }
                pins = p - rg.pe0;
            } else {
                if (p + len > rg.ps0) {
                    cut = true;
                    break;
                }
                pins = rg.ps0 - (p + len);
            }
        }
        Int8 gins = 0;
        if (!g_gap  &&  rg.gs0 >= 0) {
            if (!gen_rev) {
                if (g < rg.ge0) {
                    cut = true;
                    break;
                }
                gins = g - rg.ge0;
            } else {
                if (g + len > rg.gs0) {
                    cut = true;
                    break;
                }
                gins = rg.gs0 - (g + len);
            }
        }
        // u is what the segment looks like now: a gap on the genomic side makes it a product
        // insertion, a gap on the product side a genomic one. With both rows aligned it keeps its
        // own type.
        const CSpliced_exon_chunk::E_Choice u = g_gap ? CSpliced_exon_chunk::e_Product_ins
            : p_gap ? CSpliced_exon_chunk::e_Genomic_ins : m;
        if (!p_gap) {
            rg.ps0 = rg.ps0 < 0 ? p : std::min(rg.ps0, p);
            rg.pe0 = std::max(rg.pe0, p + len);
        }
        if (!g_gap) {
            rg.gs0 = rg.gs0 < 0 ? g : std::min(rg.gs0, g);
            rg.ge0 = std::max(rg.ge0, g + len);
        }
        const bool have_parts = exon->IsSetParts()  &&  !exon->GetParts().empty();
        // Bases skipped between two segments are written as insertions so that the parts keep
        // adding up to the ranges. Before the first part there is nothing to connect, so none are
        // written.
        if (have_parts) {
            if (gins > 0) {
                x_PushExonPart(last_part, CSpliced_exon_chunk::e_Genomic_ins, int(gins), *exon);
            }
            if (pins > 0) {
                x_PushExonPart(last_part, CSpliced_exon_chunk::e_Product_ins, int(pins), *exon);
            }
        }
        // For a forward genomic row at 10 with length 5, the range was just set to 10 to 15;
        // moving its start to 15 leaves it empty but in place, so the next segment is still
        // checked against that position.
        if (s_IsIndel(u)  &&  !have_parts  &&  m != u) {
            // a leading indel the mapping made: dropped, its range taken back
            if (u == CSpliced_exon_chunk::e_Genomic_ins) {
                (gen_rev ? rg.ge0 : rg.gs0) += gen_rev ? -len : len;
            } else {
                (prod_rev ? rg.pe0 : rg.ps0) += prod_rev ? -len : len;
            }
            ++seg;
            continue;
        }
        if (s_IsIndel(u)) {
            const size_t before = exon->IsSetParts() ? exon->GetParts().size() : 0;
            x_PushExonPart(last_part, u, int(len), *exon);
            if (m != u) {
                pending += int(exon->GetParts().size() - before);
            } else {
                pending = 0;
            }
        } else {
            x_PushExonPart(last_part, m, int(len), *exon);
            have_real = true;
            pending = 0;
            restore = rg;
        }
        ++seg;
    }

    if (pending > 0) {
        rg = restore;
        CSpliced_exon::TParts& parts = exon->SetParts();
        for ( ; pending > 0  &&  !parts.empty(); --pending) {
            parts.pop_back();
        }
    }
    // An exon must hold at least one part that aligns both sequences. If it does not, the
    // neighbour before it is marked as cut off and loses the splice site on the side of the loss,
    // which for a reverse genomic strand is the acceptor.
    if (!have_real  ||  !exon->IsSetParts()  ||  exon->GetParts().empty()) {
        last_exon_partial = true;
        if (spliced.IsSetExons()  &&  !spliced.GetExons().empty()) {
            CSpliced_exon& prev = *spliced.SetExons().back();
            prev.SetPartial(true);
            if (prev.IsSetGenomic_strand()  &&  s_IsReverse(prev.GetGenomic_strand())) {
                prev.ResetAcceptor_before_exon();
            } else {
                prev.ResetDonor_after_exon();
            }
        }
        return false;
    }
    // Splice sites are copied only if the exon still reaches that end. They are held back when the
    // exon begins after a loss or was cut, and on a reverse genomic strand the two sides change
    // roles. An exon built from another format has no source to copy from.
    if (m_OrigExon) {
        const CSpliced_exon& orig = *m_OrigExon;
        const bool rev = s_IsReverse(gen_strand);
        if (orig.IsSetAcceptor_before_exon()  &&  !(rev ? cut : partial_left)) {
            exon->SetAcceptor_before_exon().Assign(orig.GetAcceptor_before_exon());
        }
        if (orig.IsSetDonor_after_exon()  &&  !(rev ? partial_left : cut)) {
            exon->SetDonor_after_exon().Assign(orig.GetDonor_after_exon());
        }
    }
    exon->SetGenomic_start(TSeqPos(rg.gs0));
    // The ranges are half open while exon ends are inclusive, hence the subtraction here and for
    // the product.
    exon->SetGenomic_end(TSeqPos(rg.ge0 - 1));
    if (gen_strand != eNa_strand_unknown) {
        exon->SetGenomic_strand(gen_strand);
    }
    const bool prot = spliced.IsSetProduct_type()  &&
        spliced.GetProduct_type() == CSpliced_seg::eProduct_type_protein;
    // The product type was set in the loop above at the latest, as an exon that gets here has an
    // aligned product row. The start and end must be written in the same form.
    s_SetProductPos(exon->SetProduct_start(), TSeqPos(rg.ps0), prot);
    s_SetProductPos(exon->SetProduct_end(), TSeqPos(rg.pe0 - 1), prot);
    // A protein product has no direction to state, so its strand is not written.
    if (!prot  &&  prod_strand != eNa_strand_unknown) {
        exon->SetProduct_strand(prod_strand);
    }
    // Each exon gets copies of its own, because one mapper may produce several exons from a single
    // list of scores. The list is empty if trimming made the scores invalid.
    if (!m_SegsScores.empty()) {
        CloneContainer<CScore>(m_SegsScores, exon->SetScores().Set());
    }
    if (m_OrigExon  &&  m_OrigExon->IsSetExt()) {
        CloneContainer<CUser_object>(m_OrigExon->GetExt(), exon->SetExt());
    }
    spliced.SetExons().push_back(exon);
    return true;
}

} // namespace objects
} // namespace vorn
