/*
 * Describes one annotation (a feature, alignment, graph or location) held by a Seq-annot and works
 * out which ranges on which sequences it covers. An info built from a container keeps the address
 * of the reference slot in that container, not of the object, so slot, owner and type selector
 * have to stay in step. GetMaps switches on the selector and fills a list of CHandleRangeMap, with
 * one map for each alignment row or feature location. Alignments go through x_ProcessAlign to a
 * helper for their layout; the helpers add to the maps without clearing, which lets disc
 * alignments recurse into the same list. GetLocsTypes reads descriptors instead, to tell which
 * annotation types a location set stands for.
 */
#include <objmgr/impl/annot_object.hpp>
#include <objmgr/impl/annot_type_index.hpp>
#include <objmgr/impl/seq_annot_info.hpp>
#include <objmgr/impl/tse_info.hpp>

#include <corelib/vorndiag.hpp>
#include <objects/general/Object_id.hpp>
#include <objects/general/User_field.hpp>
#include <objects/general/User_object.hpp>
#include <objects/seq/Annot_descr.hpp>
#include <objects/seq/Annotdesc.hpp>
#include <objects/seqalign/Dense_diag.hpp>
#include <objects/seqalign/Dense_seg.hpp>
#include <objects/seqalign/Packed_seg.hpp>
#include <objects/seqalign/Product_pos.hpp>
#include <objects/seqalign/Prot_pos.hpp>
#include <objects/seqalign/Seq_align.hpp>
#include <objects/seqalign/Seq_align_set.hpp>
#include <objects/seqalign/Sparse_align.hpp>
#include <objects/seqalign/Sparse_seg.hpp>
#include <objects/seqalign/Spliced_exon.hpp>
#include <objects/seqalign/Spliced_seg.hpp>
#include <objects/seqalign/Std_seg.hpp>
#include <objects/seqfeat/Seq_feat.hpp>
#include <objects/seqfeat/SeqFeatData.hpp>
#include <objects/seqloc/Seq_loc.hpp>
#include <objects/seqloc/seq_loc_ci.hpp>
#include <objects/seqres/Seq_graph.hpp>

#include <algorithm>

namespace vorn {
namespace objects {

namespace {

typedef CHandleRangeMap::TRange TRange;

// [start, start + len - 1]; a zero length gives an empty range
TRange s_Range(TSeqPos start, TSeqPos len)
{
    // The constructor takes an exclusive end, so start 10 with length 5 covers positions 10 to 14.
    return TRange(start, start + len);
}

// Never shortens the list or clears an entry, so that successive segments, and the parts of a disc
// alignment, can add to rows that are already filled.
void s_GrowTo(CAnnotObject_Info::TMaps& hrmaps, size_t size)
{
    if (hrmaps.size() < size) {
        hrmaps.resize(size);
    }
}

// The const_cast is there because CRef holds a non-const pointer. A null master is allowed and
// gives an empty reference.
void s_SetMaster(CHandleRangeMap& hrmap, const CMasterSeqSegments* master)
{
    hrmap.SetMasterSeq(CRef<CMasterSeqSegments>(const_cast<CMasterSeqSegments*>(master)));
}

void s_AddRange(CHandleRangeMap& hrmap, const CMasterSeqSegments* master,
                const CSeq_id& id, const TRange& range, ENa_strand strand)
{
    // Set again for each range because s_GrowTo may just have created the map without a master; on
    // a map already in use it repeats the same value.
    s_SetMaster(hrmap, master);
    hrmap.AddRange(id, range, strand);
}

/// Clamps a count to a list's size, posting the mismatch.
template<class TList>
void s_CheckSize(size_t& count, const TList& list, int subcode, const char* message)
{
    // The count can only go down. A count of 3 with a list of 2 becomes 2, while a list of 5 is
    // posted but leaves 3. Callers pass the same count through several lists, so it ends no larger
    // than the shortest of them and can bound a loop over them all.
    if (list.size() != count) {
        ERR_POST_EX(1207, subcode, message);
        count = std::min(count, list.size());
    }
}

// Each diagonal has its own dim, ids and one length shared by its rows. Row n of each diagonal
// goes to map n, so a map can hold several ids when a row changes its sequence between diagonals.
void s_ProcessDendiag(CAnnotObject_Info::TMaps& hrmaps, const CSeq_align::TSegs::TDendiag& diags,
                      const CMasterSeqSegments* master)
{
    for (const auto& diag_ref : diags) {
        const CDense_diag& diag = *diag_ref;
        // dim is signed: a negative value is raised to 0 first, since the cast would turn it into
        // a huge count.
        size_t dim = size_t(std::max(diag.GetDim(), 0));
        s_CheckSize(dim, diag.GetIds(), 1, "Invalid 'ids' size in dendiag");
        s_CheckSize(dim, diag.GetStarts(), 2, "Invalid 'starts' size in dendiag");
        // Strands are optional. Checking an absent list would cut dim to 0 and lose the rows, so
        // the check is made only when the list is set.
        if (diag.IsSetStrands()) {
            s_CheckSize(dim, diag.GetStrands(), 3, "Invalid 'strands' size in dendiag");
        }
        s_GrowTo(hrmaps, dim);
        TSeqPos len = diag.GetLen();
        for (size_t row = 0; row < dim; ++row) {
            ENa_strand strand = diag.IsSetStrands() ? diag.GetStrands()[row] : eNa_strand_unknown;
            s_AddRange(hrmaps[row], master, *diag.GetIds()[row],
                       s_Range(diag.GetStarts()[row], len), strand);
        }
    }
}

// The starts and strands are flat lists ordered by segment and then by row: segment seg, row row
// is at seg * dim + row, so with dim 2, segment 3, row 1 is at 7. The lengths have one entry for
// each segment and the ids one for each row.
void s_ProcessDenseg(CAnnotObject_Info::TMaps& hrmaps, const CDense_seg& denseg,
                     const CMasterSeqSegments* master)
{
    size_t dim = size_t(std::max(denseg.GetDim(), 0));
    size_t numseg = size_t(std::max(denseg.GetNumseg(), 0));
    s_CheckSize(numseg, denseg.GetLens(), 4, "Invalid 'lens' size in denseg");
    s_CheckSize(dim, denseg.GetIds(), 5, "Invalid 'ids' size in denseg");
    size_t total = numseg * dim;
    if (denseg.GetStarts().size() != total) {
        ERR_POST_EX(1207, 6, "Invalid 'starts' size in denseg");
        if (numseg) {
            dim = std::min(total, denseg.GetStarts().size()) / numseg;
        }
    }
    total = numseg * dim;
    if (denseg.IsSetStrands() && denseg.GetStrands().size() != total) {
        ERR_POST_EX(1207, 7, "Invalid 'strands' size in denseg");
        if (numseg) {
            dim = std::min(total, denseg.GetStrands().size()) / numseg;
        }
    }
    // Without segments the map list is not even grown. The same condition guards the divisions
    // above against a zero divisor.
    if (numseg == 0) {
        return;
    }
    s_GrowTo(hrmaps, dim);
    for (size_t seg = 0; seg < numseg; ++seg) {
        for (size_t row = 0; row < dim; ++row) {
            size_t pos = seg * dim + row;
            Int4 start = denseg.GetStarts()[pos];
            // A negative start marks a gap, where the row has no residues in this segment. It has
            // to be tested before the cast to TSeqPos, which is unsigned and would make -1 a huge
            // position.
            if (start < 0) {
                continue;
            }
            ENa_strand strand = denseg.IsSetStrands()
                ? denseg.GetStrands()[pos] : eNa_strand_unknown;
            s_AddRange(hrmaps[row], master, *denseg.GetIds()[row],
                       s_Range(TSeqPos(start), denseg.GetLens()[seg]), strand);
        }
    }
}

// This layout gives whole locations rather than starts and lengths, so the ranges come from
// walking each Seq-loc, and each interval brings its own id and strand.
void s_ProcessStd(CAnnotObject_Info::TMaps& hrmaps, const CSeq_align::TSegs::TStd& stds,
                  const CMasterSeqSegments* master)
{
    for (const auto& std_ref : stds) {
        const CStd_seg& seg = *std_ref;
        s_GrowTo(hrmaps, size_t(std::max(seg.GetDim(), 0)));
        // parts are counted across the whole list, as rows of the other
        // layouts go to their own maps
        size_t part = 0;
        for (const auto& loc : seg.GetLoc()) {
            for (CSeq_loc_CI it(*loc); it; ++it, ++part) {
                // One location can yield several intervals, so part may pass the declared dim.
                // With dim 2 and locations of two and one intervals, part reaches 2 and a third
                // map is needed before it is indexed.
                s_GrowTo(hrmaps, part + 1);
                s_SetMaster(hrmaps[part], master);
                hrmaps[part].AddRange(it.GetSeq_id_Handle(), it.GetRange(), it.GetStrand());
            }
        }
    }
}

// Uses the same flat order as the dense layout, but a gap is shown by a zero entry in the present
// list instead of a negative start.
void s_ProcessPacked(CAnnotObject_Info::TMaps& hrmaps, const CPacked_seg& packed,
                     const CMasterSeqSegments* master)
{
    size_t dim = size_t(std::max(packed.GetDim(), 0));
    size_t numseg = size_t(std::max(packed.GetNumseg(), 0));
    const CPacked_seg::TPresent& present = packed.GetPresent();
    if (numseg == 0) {
        return;
    }
    if (packed.GetStarts().size() < numseg * dim) {
        dim = packed.GetStarts().size() / numseg;
    }
    if (present.size() < numseg * dim) {
        dim = present.size() / numseg;
    }
    // rows and segments are also limited to what the id and length lists
    // hold, so a short list is never read beyond its end
    size_t seg_limit = std::min(numseg, packed.GetLens().size());
    size_t dim_limit = std::min(dim, packed.GetIds().size());
    // A null pointer stands for an absent strand list. The loop then uses eNa_strand_unknown, as
    // it does for positions past the end of a short list.
    const CPacked_seg::TStrands* strands = packed.IsSetStrands() ? &packed.GetStrands() : 0;
    if (seg_limit != numseg || dim_limit != dim ||
        (strands && strands->size() < numseg * dim)) {
        ERR_POST_EX(1207, 13, "Invalid list sizes in packed-seg");
    }
    s_GrowTo(hrmaps, dim_limit);
    for (size_t seg = 0; seg < seg_limit; ++seg) {
        for (size_t row = 0; row < dim_limit; ++row) {
            // The step is dim and not dim_limit, because leaving out rows that have no id must not
            // shift the entries of later segments. With dim 3 and two ids, segment 1 still begins
            // at 3.
            size_t pos = seg * dim + row;
            if (!present[pos]) {
                continue;
            }
            ENa_strand strand = strands && pos < strands->size()
                ? (*strands)[pos] : eNa_strand_unknown;
            s_AddRange(hrmaps[row], master, *packed.GetIds()[row],
                       s_Range(packed.GetStarts()[pos], packed.GetLens()[seg]), strand);
        }
    }
}

// A protein product gives its amino acid position and the frame is dropped, so such ranges count
// residues and not bases.
TSeqPos s_ProductPos(const CProduct_pos& pos)
{
    return pos.IsNucpos() ? pos.GetNucpos() : pos.GetProtpos().GetAmin();
}

// Product ranges go to map 0 and genomic ranges to map 1. Both maps exist even if one side has no
// id and stays empty.
void s_ProcessSpliced(CAnnotObject_Info::TMaps& hrmaps, const CSpliced_seg& spliced,
                      const CMasterSeqSegments* master)
{
    // only grown: inside a disc set the maps of earlier alignments stay
    s_GrowTo(hrmaps, 2);
    for (const auto& exon_ref : spliced.GetExons()) {
        const CSpliced_exon& exon = *exon_ref;
        // An id on the exon wins over the one on the whole spliced-seg. If neither is set, the
        // exon adds nothing for that side. Strands fall back in the same order and end at
        // eNa_strand_unknown.
        const CSeq_id* gen_id = exon.IsSetGenomic_id() ? &exon.GetGenomic_id()
            : spliced.IsSetGenomic_id() ? &spliced.GetGenomic_id() : 0;
        if (gen_id) {
            ENa_strand strand = exon.IsSetGenomic_strand() ? exon.GetGenomic_strand()
                : spliced.IsSetGenomic_strand() ? spliced.GetGenomic_strand()
                : eNa_strand_unknown;
            // Exon ends are inclusive and TRange wants an exclusive end, hence the + 1: an exon
            // from 100 to 199 becomes TRange(100, 200), which is 100 bases long.
            s_AddRange(hrmaps[1], master, *gen_id,
                       TRange(exon.GetGenomic_start(), exon.GetGenomic_end() + 1), strand);
        }
        const CSeq_id* prod_id = exon.IsSetProduct_id() ? &exon.GetProduct_id()
            : spliced.IsSetProduct_id() ? &spliced.GetProduct_id() : 0;
        if (prod_id) {
            ENa_strand strand = exon.IsSetProduct_strand() ? exon.GetProduct_strand()
                : spliced.IsSetProduct_strand() ? spliced.GetProduct_strand()
                : eNa_strand_unknown;
            s_AddRange(hrmaps[0], master, *prod_id,
                       TRange(s_ProductPos(exon.GetProduct_start()),
                              s_ProductPos(exon.GetProduct_end()) + 1), strand);
        }
    }
}

// Each row here is a pairwise alignment. The first ids share map 0 and the second id of row k goes
// to map k + 1, so three rows need four maps.
void s_ProcessSparse(CAnnotObject_Info::TMaps& hrmaps, const CSparse_seg& sparse,
                     const CMasterSeqSegments* master)
{
    const CSparse_seg::TRows& rows = sparse.GetRows();
    s_GrowTo(hrmaps, rows.size() + 1);
    s_SetMaster(hrmaps[0], master);
    for (size_t k = 0; k < rows.size(); ++k) {
        const CSparse_align& row = *rows[k];
        size_t numseg = size_t(std::max(row.GetNumseg(), 0));
        s_CheckSize(numseg, row.GetFirst_starts(), 9,
                    "Invalid size of 'first-starts' in sparse-align");
        s_CheckSize(numseg, row.GetSecond_starts(), 10,
                    "Invalid size of 'second-starts' in sparse-align");
        s_CheckSize(numseg, row.GetLens(), 11, "Invalid size of 'lens' in sparse-align");
        if (row.IsSetSecond_strands()) {
            s_CheckSize(numseg, row.GetSecond_strands(), 12,
                        "Invalid size of 'second-strands' in sparse-align");
        }
        s_SetMaster(hrmaps[k + 1], master);
        for (size_t j = 0; j < numseg; ++j) {
            TSeqPos len = row.GetLens()[j];
            // Ranges of the first id are added with an unknown strand; only the second id can have
            // a strand for each segment.
            hrmaps[0].AddRange(row.GetFirst_id(),
                               s_Range(TSeqPos(row.GetFirst_starts()[j]), len),
                               eNa_strand_unknown);
            ENa_strand strand = row.IsSetSecond_strands()
                ? row.GetSecond_strands()[j] : eNa_strand_unknown;
            hrmaps[k + 1].AddRange(row.GetSecond_id(),
                                   s_Range(TSeqPos(row.GetSecond_starts()[j]), len),
                                   strand);
        }
    }
}

// GetLocsTypes looks for user descriptors whose type starts with this text; what follows it names
// the kind of annotation.
const char kLocsTypePrefix[] = "Seq-annot.data.";

} // namespace

// Gives the same empty state that Reset restores: no owner, no position and kEmptyIndex.
CAnnotObject_Info::CAnnotObject_Info(void)
    : m_OwnerAnnot(0), m_ObjectPos(0), m_ObjectIndex(kEmptyIndex)
{
}

// Without an object to look at, the type has to come from the caller. The null position makes
// GetObjectPointer return null.
CAnnotObject_Info::CAnnotObject_Info(CSeq_annot_Info& annot, int index,
                                     const SAnnotTypeSelector& type)
    : m_OwnerAnnot(&annot), m_ObjectPos(0), m_ObjectIndex(index),
      m_TypeSelector(type)
{
}

// Stores the address of the CRef inside the container, which lets x_SetObject swap the feature in
// place. The container must not move this element while the info is in use.
CAnnotObject_Info::CAnnotObject_Info(CSeq_annot_Info& annot, int index,
                                     TFtable::iterator iter)
    : m_OwnerAnnot(&annot), m_ObjectPos(&*iter), m_ObjectIndex(index)
{
    x_SetFeatType(**iter);
}

CAnnotObject_Info::CAnnotObject_Info(CSeq_annot_Info& annot, int index,
                                     TAlign::iterator iter)
    : m_OwnerAnnot(&annot), m_ObjectPos(&*iter), m_ObjectIndex(index),
      m_TypeSelector(CSeq_annot::C_Data::e_Align)
{
}

CAnnotObject_Info::CAnnotObject_Info(CSeq_annot_Info& annot, int index,
                                     TGraph::iterator iter)
    : m_OwnerAnnot(&annot), m_ObjectPos(&*iter), m_ObjectIndex(index),
      m_TypeSelector(CSeq_annot::C_Data::e_Graph)
{
}

CAnnotObject_Info::CAnnotObject_Info(CSeq_annot_Info& annot, int index,
                                     TLocs::iterator iter)
    : m_OwnerAnnot(&annot), m_ObjectPos(&*iter), m_ObjectIndex(index),
      m_TypeSelector(CSeq_annot::C_Data::e_Locs)
{
}

// The object is shared with the container, not copied. It has to be appended first, because the
// position must be the address of the new element and not of the reference passed in.
CAnnotObject_Info::CAnnotObject_Info(CSeq_annot_Info& annot, int index,
                                     TFtable& cont, const CSeq_feat& obj)
    : m_OwnerAnnot(&annot), m_ObjectIndex(index)
{
    cont.push_back(CRef<CSeq_feat>(const_cast<CSeq_feat*>(&obj)));
    m_ObjectPos = &cont.back();
    x_SetFeatType(obj);
}

CAnnotObject_Info::CAnnotObject_Info(CSeq_annot_Info& annot, int index,
                                     TAlign& cont, const CSeq_align& obj)
    : m_OwnerAnnot(&annot), m_ObjectIndex(index),
      m_TypeSelector(CSeq_annot::C_Data::e_Align)
{
    cont.push_back(CRef<CSeq_align>(const_cast<CSeq_align*>(&obj)));
    m_ObjectPos = &cont.back();
}

CAnnotObject_Info::CAnnotObject_Info(CSeq_annot_Info& annot, int index,
                                     TGraph& cont, const CSeq_graph& obj)
    : m_OwnerAnnot(&annot), m_ObjectIndex(index),
      m_TypeSelector(CSeq_annot::C_Data::e_Graph)
{
    cont.push_back(CRef<CSeq_graph>(const_cast<CSeq_graph*>(&obj)));
    m_ObjectPos = &cont.back();
}

CAnnotObject_Info::CAnnotObject_Info(CSeq_annot_Info& annot, int index,
                                     TLocs& cont, const CSeq_loc& obj)
    : m_OwnerAnnot(&annot), m_ObjectIndex(index),
      m_TypeSelector(CSeq_annot::C_Data::e_Locs)
{
    cont.push_back(CRef<CSeq_loc>(const_cast<CSeq_loc*>(&obj)));
    m_ObjectPos = &cont.back();
}

// The position is the chunk itself here, not a slot in a container, and there is no owner
// annotation. kChunkIndex marks the difference.
CAnnotObject_Info::CAnnotObject_Info(CTSE_Chunk_Info& chunk,
                                     const SAnnotTypeSelector& type)
    : m_OwnerAnnot(0), m_ObjectPos(&chunk), m_ObjectIndex(kChunkIndex),
      m_TypeSelector(type)
{
}

Uint2 CAnnotObject_Info::x_FeatSubtype(const CSeq_feat& feat)
{
    return Uint2(feat.GetData().GetSubtype());
}

void CAnnotObject_Info::x_SetFeatType(const CSeq_feat& feat)
{
    // A subtype equal to kAnySubtype says nothing specific, so the feature is then classed by its
    // annotation type alone.
    Uint2 subtype = x_FeatSubtype(feat);
    if (subtype == SAnnotTypeSelector::kAnySubtype) {
        m_TypeSelector.SetAnnotType(CSeq_annot::C_Data::e_Ftable);
    }
    else {
        m_TypeSelector.SetFeatSubtype(subtype);
    }
}

// Only the info is emptied. The slot in the container is not touched, so removing that element is
// up to the caller.
void CAnnotObject_Info::Reset(void)
{
    if (m_TypeSelector.GetAnnotType() != 0) {
        m_TypeSelector.SetAnnotType(0);
    }
    m_ObjectPos = 0;
    m_ObjectIndex = kEmptyIndex;
    m_OwnerAnnot = 0;
}

const CSeq_entry_Info& CAnnotObject_Info::GetSeq_entry_Info(void) const
{
    // The owner must be set, which rules out infos that are empty, reset or made from a chunk. The
    // same goes for the TSE and data source accessors that follow.
    return m_OwnerAnnot->GetParentSeq_entry_Info();
}

const CTSE_Info& CAnnotObject_Info::GetTSE_Info(void) const
{
    return m_OwnerAnnot->GetTSE_Info();
}

CTSE_Info& CAnnotObject_Info::GetTSE_Info(void)
{
    return m_OwnerAnnot->GetTSE_Info();
}

CDataSource& CAnnotObject_Info::GetDataSource(void) const
{
    return m_OwnerAnnot->GetDataSource();
}

const CObject* CAnnotObject_Info::GetObjectPointer(void) const
{
    if (!m_ObjectPos) {
        // a feature-table row: no object of its own
        return 0;
    }
    // The stored position does not tell what it points to. The selector decides which CRef type it
    // is read as, so it must agree with the container the slot came from.
    switch (Which()) {
    case CSeq_annot::C_Data::e_Ftable:
        return x_GetRef<CSeq_feat>().GetPointer();
    case CSeq_annot::C_Data::e_Align:
        return x_GetRef<CSeq_align>().GetPointer();
    case CSeq_annot::C_Data::e_Graph:
        return x_GetRef<CSeq_graph>().GetPointer();
    case CSeq_annot::C_Data::e_Locs:
        return &*x_GetRef<CSeq_loc>();
    default:
        return 0;
    }
}

CConstRef<CObject> CAnnotObject_Info::GetObject(void) const
{
    return CConstRef<CObject>(GetObjectPointer());
}

void CAnnotObject_Info::x_SetObject(const CSeq_feat& new_obj)
{
    CRef<CSeq_feat>& ref = x_GetRef<CSeq_feat>();
    if (ref.GetPointer() != &new_obj) {
        ref.Reset(const_cast<CSeq_feat*>(&new_obj));
    }
    // Done even if the object is the same one, since its data may have been edited in place and
    // its subtype changed with it.
    x_SetFeatType(new_obj);
}

void CAnnotObject_Info::x_SetObject(const CSeq_align& new_obj)
{
    CRef<CSeq_align>& ref = x_GetRef<CSeq_align>();
    if (ref.GetPointer() != &new_obj) {
        ref.Reset(const_cast<CSeq_align*>(&new_obj));
    }
    if (Which() != CSeq_annot::C_Data::e_Align) {
        m_TypeSelector.SetAnnotType(CSeq_annot::C_Data::e_Align);
    }
}

void CAnnotObject_Info::x_SetObject(const CSeq_graph& new_obj)
{
    CRef<CSeq_graph>& ref = x_GetRef<CSeq_graph>();
    if (ref.GetPointer() != &new_obj) {
        ref.Reset(const_cast<CSeq_graph*>(&new_obj));
    }
    if (Which() != CSeq_annot::C_Data::e_Graph) {
        m_TypeSelector.SetAnnotType(CSeq_annot::C_Data::e_Graph);
    }
}

void CAnnotObject_Info::x_MoveToBack(TFtable& cont)
{
    CRef<CSeq_feat>* old_pos = &x_GetRef<CSeq_feat>();
    // The element is found by its address and not by the feature it refers to, so a feature listed
    // twice is not mistaken for its other entry.
    TFtable::iterator old_it = std::find_if(cont.begin(), cont.end(),
        [old_pos](const CRef<CSeq_feat>& ref) { return &ref == old_pos; });
    // Appending before erasing keeps the feature referenced throughout and leaves old_pos valid
    // while it is read. It relies on a container where push_back moves no other element and keeps
    // iterators valid, as a list does.
    cont.push_back(*old_pos);
    m_ObjectPos = &cont.back();
    if (old_it != cont.end()) {
        cont.erase(old_it);
    }
}

void CAnnotObject_Info::GetMaps(TMaps& hrmaps, const CMasterSeqSegments* master) const
{
    switch (Which()) {
    case CSeq_annot::C_Data::e_Ftable:
        x_ProcessFeat(hrmaps, GetFeat(), master);
        break;
    case CSeq_annot::C_Data::e_Align:
        // Needed because x_ProcessAlign only adds to the maps; ranges left from an earlier call
        // would otherwise be mixed in.
        hrmaps.clear();
        x_ProcessAlign(hrmaps, GetAlign(), master);
        break;
    case CSeq_annot::C_Data::e_Graph:
        x_ProcessGraph(hrmaps, GetGraph(), master);
        break;
    // A location set is placed by the region descriptor of its annotation, not by the locations it
    // lists. The first region found is used, and without one hrmaps stays as the caller passed it.
    case CSeq_annot::C_Data::e_Locs: {
        const CSeq_annot& annot = *m_OwnerAnnot->GetCompleteSeq_annot();
        if (!annot.IsSetDesc()) {
            break;
        }
        for (const auto& desc : annot.GetDesc().Get()) {
            if (desc->IsRegion()) {
                hrmaps.resize(1);
                hrmaps[0].clear();
                s_SetMaster(hrmaps[0], master);
                hrmaps[0].AddLocation(desc->GetRegion());
                break;
            }
        }
        break;
    }
    default:
        break;
    }
}

void CAnnotObject_Info::x_ProcessFeat(TMaps& hrmaps, const CSeq_feat& feat,
                                      const CMasterSeqSegments* master)
{
    CSeq_feat& mfeat = const_cast<CSeq_feat&>(feat);
    // Map 0 is the location and map 1 the product, when there is one. The resize also drops extra
    // maps from an earlier use, and the clear calls empty those that are kept.
    hrmaps.resize(feat.IsSetProduct() ? 2 : 1);
    CHandleRangeMap::ETransSplicing mode = CHandleRangeMap::eNoTransSplicing;
    // The text is searched for anywhere in the exception note, in this exact case, and the mode
    // then applies to both location and product.
    if (feat.IsSetExcept_text() &&
        feat.GetExcept_text().find("trans-splicing") != std::string::npos) {
        mode = CHandleRangeMap::eTransSplicing;
    }
    hrmaps[0].clear();
    s_SetMaster(hrmaps[0], master);
    hrmaps[0].AddLocation(mfeat.SetLocation(), mode);
    if (feat.IsSetProduct()) {
        hrmaps[1].clear();
        s_SetMaster(hrmaps[1], master);
        hrmaps[1].AddLocation(feat.GetProduct(), mode);
    }
}

void CAnnotObject_Info::x_ProcessGraph(TMaps& hrmaps, const CSeq_graph& graph,
                                       const CMasterSeqSegments* master)
{
    hrmaps.resize(1);
    hrmaps[0].clear();
    s_SetMaster(hrmaps[0], master);
    hrmaps[0].AddLocation(const_cast<CSeq_graph&>(graph).SetLoc());
}

// Adds to hrmaps without clearing it. A caller that wants this alignment alone must pass an empty
// list, as GetMaps does.
void CAnnotObject_Info::x_ProcessAlign(TMaps& hrmaps, const CSeq_align& align,
                                       const CMasterSeqSegments* master)
{
    const CSeq_align::TSegs& segs = align.GetSegs();
    switch (segs.Which()) {
    case CSeq_align::TSegs::e_not_set:
        break;
    case CSeq_align::TSegs::e_Dendiag:
        s_ProcessDendiag(hrmaps, segs.GetDendiag(), master);
        break;
    case CSeq_align::TSegs::e_Denseg:
        s_ProcessDenseg(hrmaps, segs.GetDenseg(), master);
        break;
    case CSeq_align::TSegs::e_Std:
        s_ProcessStd(hrmaps, segs.GetStd(), master);
        break;
    case CSeq_align::TSegs::e_Packed:
        s_ProcessPacked(hrmaps, segs.GetPacked(), master);
        break;
    case CSeq_align::TSegs::e_Disc:
        // The parts share maps by row number: two parts with two rows each leave two maps, not
        // four, and each holds the ranges of both parts.
        for (const auto& sub : segs.GetDisc().Get()) {
            x_ProcessAlign(hrmaps, *sub, master);
        }
        break;
    case CSeq_align::TSegs::e_Spliced:
        s_ProcessSpliced(hrmaps, segs.GetSpliced(), master);
        break;
    case CSeq_align::TSegs::e_Sparse:
        s_ProcessSparse(hrmaps, segs.GetSparse(), master);
        break;
    default:
        // An unknown layout is posted and adds no ranges; it does not throw, so the other parts of
        // a disc alignment are still processed.
        ERR_POST_EX(1207, 8, "Unknown type of Seq-align: " << int(segs.Which()));
        break;
    }
}

void CAnnotObject_Info::GetLocsTypes(TTypeIndexSet& idx_set) const
{
    const CSeq_annot& annot = *m_OwnerAnnot->GetCompleteSeq_annot();
    if (!annot.IsSetDesc()) {
        return;
    }
    // sizeof counts the terminating zero, so the 16 bytes of the array give a prefix of 15
    // characters.
    const size_t prefix_len = sizeof(kLocsTypePrefix) - 1;
    for (const auto& desc : annot.GetDesc().Get()) {
        if (!desc->IsUser()) {
            continue;
        }
        const CUser_object& user = desc->GetUser();
        if (!user.GetType().IsStr()) {
            continue;
        }
        const std::string& type = user.GetType().GetStr();
        // The <= also turns away a type that is just the prefix, so rest has at least one
        // character.
        if (type.size() <= prefix_len || type.compare(0, prefix_len, kLocsTypePrefix) != 0) {
            continue;
        }
        std::string rest = type.substr(prefix_len);
        if (rest == "align") {
            idx_set.push_back(CAnnotType_Index::GetAnnotTypeRange(CSeq_annot::C_Data::e_Align));
        }
        else if (rest == "graph") {
            idx_set.push_back(CAnnotType_Index::GetAnnotTypeRange(CSeq_annot::C_Data::e_Graph));
        }
        else if (rest == "ftable") {
            // A descriptor without fields means the whole feature table. Otherwise each field
            // narrows it: the label id is the feature type and the data holds one subtype or a
            // list of them. Labels that are not ids, and other kinds of data, are skipped.
            if (user.GetData().empty()) {
                idx_set.push_back(
                    CAnnotType_Index::GetAnnotTypeRange(CSeq_annot::C_Data::e_Ftable));
                continue;
            }
            for (const auto& field : user.GetData()) {
                if (!field->GetLabel().IsId()) {
                    continue;
                }
                int ftype = field->GetLabel().GetId();
                const CUser_field::TData& data = field->GetData();
                if (data.IsInt()) {
                    x_Locs_AddFeatSubtype(ftype, data.GetInt(), idx_set);
                }
                else if (data.IsInts()) {
                    for (int subtype : data.GetInts()) {
                        x_Locs_AddFeatSubtype(ftype, subtype, idx_set);
                    }
                }
            }
        }
    }
}

void CAnnotObject_Info::x_Locs_AddFeatSubtype(int ftype, int subtype,
                                              TTypeIndexSet& idx_set) const
{
    // kAnySubtype widens the entry to the whole range of the feature type. A negative type gives
    // the empty range (0, 0) rather than being cast to a large unsigned number.
    if (subtype == SAnnotTypeSelector::kAnySubtype) {
        idx_set.push_back(ftype < 0 ? TIndexRange(0, 0)
                          : CAnnotType_Index::GetFeatTypeRange(unsigned(ftype)));
    }
    else {
        size_t index = subtype < 0 ? 0 : CAnnotType_Index::GetSubtypeIndex(unsigned(subtype));
        // The end is exclusive, so index 7 is stored as (7, 8).
        idx_set.push_back(TIndexRange(index, index + 1));
    }
}

} // namespace objects
} // namespace vorn
