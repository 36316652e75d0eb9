/*
 * Builds the entry for one database sequence without its residues and settles how those residues
 * arrive later. The constructor takes ids, length and molecule type from the adapter; SplitSeqData
 * must then run to set the representation, and it either stores the residues at once or hands out
 * chunks that stand for them. RegisterIds maps the sequence's ids to its oid. CreateSeqDataChunk
 * turns one range of an oid into a literal that holds residues.
 */
#include <objtools/data_loaders/tovindb/cached_sequence.hpp>

#include <objects/seq/Delta_ext.hpp>
#include <objects/seq/Delta_seq.hpp>
#include <objects/seq/Seq_ext.hpp>
#include <objects/seq/Seq_inst.hpp>
#include <objects/tovindl/Tovin_def_line_set.hpp>

namespace vorn {

using namespace objects;

namespace {

// Short sequences come whole with their entry; the remote loader, whose
// first slice is this long, fetches even those on demand.
const TSeqPos kMinSplitLength = 1024;
const unsigned kRemoteSliceSize = 131072;

} // namespace

CCachedSequence::CCachedSequence(ITovinDbAdapter& adapter, const CSeq_id_Handle& idh, int oid,
                                 bool use_fixed_size_slices, unsigned slice_size)
    : m_SIH(idh),
      m_Length(static_cast<TSeqPos>(adapter.GetSeqLength(oid))),
      m_DbAdapter(&adapter),
      m_OID(oid),
      m_UseFixedSizeSlices(use_fixed_size_slices),
      m_SliceSize(slice_size)
{
    CRef<CBioseq> bioseq = adapter.GetBioseqNoData(oid, 0, idh.GetSeqId().GetPointer());
    // The bioseq's own first id replaces the one asked for, so that the chunk locations built from
    // m_SIH name an id the entry carries.
    if (const CSeq_id* first = bioseq->GetFirstId())
        m_SIH = CSeq_id_Handle::GetHandle(*first);
    CSeq_inst& inst = bioseq->SetInst();
    inst.SetLength(m_Length);
    inst.SetMol(adapter.GetSequenceType() == CSeqDB::eProtein ? CSeq_inst::eMol_aa
                                                              : CSeq_inst::eMol_na);
    m_TSE.Reset(new CSeq_entry);
    m_TSE->SetSeq(*bioseq);
}

// Ids from the deflines come first; the bioseq's own ids serve only when the deflines give none.
// An id already in the map is moved to this oid.
void CCachedSequence::RegisterIds(std::map<CSeq_id_Handle, int>& idmap)
{
    const CBioseq& bioseq = m_TSE->GetSeq();
    std::vector<CConstRef<CSeq_id>> ids;
    if (CRef<CTovin_def_line_set> deflines = CSeqDB::ExtractTovinDefline(bioseq)) {
        for (const auto& line : deflines->Get()) {
            if (!line->IsSetSeqid())
                continue;
            for (const auto& id : line->GetSeqid())
                ids.push_back(CConstRef<CSeq_id>(id.GetPointer()));
        }
    }
    if (ids.empty() && bioseq.IsSetId()) {
        for (const auto& id : bioseq.GetId())
            ids.push_back(CConstRef<CSeq_id>(id.GetPointer()));
    }
    for (const auto& id : ids)
        idmap[CSeq_id_Handle::GetHandle(*id)] = m_OID;
}

void CCachedSequence::SplitSeqData(std::vector<CRef<CTSE_Chunk_Info>>& chunks)
{
    CSeq_inst& inst = m_TSE->SetSeq().SetInst();
    const TSeqPos length = m_Length;
    if (length > kMinSplitLength && length > m_SliceSize) {
        inst.SetRepr(CSeq_inst::eRepr_delta);
        CDelta_ext::Tdata& delta = inst.SetExt().SetDelta().Set();
        // 64 bits, so that the last advance cannot wrap
        std::uint64_t start = 0, step = m_SliceSize;
        // With slices of 131072 and a length of 500000, doubling gives 0-131072, 131072-393216 and
        // 393216-500000; fixed slices give four pieces, the last again 393216-500000.
        while (start < length) {
            const std::uint64_t end = std::min<std::uint64_t>(start + step, length);
            x_AddSplitSeqChunk(chunks, m_SIH, TSeqPos(start), TSeqPos(end));
            CRef<CDelta_seq> literal(new CDelta_seq);
            // A literal with a length but no residues keeps the delta as long as the sequence.
            literal->SetLiteral().SetLength(TSeqPos(end - start));
            delta.push_back(literal);
            start += step;
            if (!m_UseFixedSizeSlices)
                step *= 2;
        }
        return;
    }
    inst.SetRepr(CSeq_inst::eRepr_raw);
    // One chunk covers the whole sequence, and the inst stays without residues until it is loaded.
    if (length > kMinSplitLength || m_SliceSize == kRemoteSliceSize) {
        x_AddSplitSeqChunk(chunks, m_SIH, 0, length);
        return;
    }
    CRef<CSeq_data> data = m_DbAdapter->GetSequence(m_OID, 0, int(length));
    inst.SetSeq_data(*data);
}

void CCachedSequence::x_AddSplitSeqChunk(std::vector<CRef<CTSE_Chunk_Info>>& chunks,
                                         const CSeq_id_Handle& id_handle, TSeqPos begin,
                                         TSeqPos end)
{
    // Slices of one sequence start at different positions, so the start serves as the chunk id.
    CRef<CTSE_Chunk_Info> chunk(new CTSE_Chunk_Info(CTSE_Chunk_Info::TChunkId(begin)));
    CTSE_Chunk_Info::TLocationSet locations;
    locations.push_back(CTSE_Chunk_Info::TLocation(id_handle, CTSE_Chunk_Info::TRange(begin, end)));
    chunk->x_AddSeq_data(locations);
    chunks.push_back(chunk);
}

CRef<CSeq_literal> CreateSeqDataChunk(ITovinDbAdapter& adapter, int oid, unsigned begin,
                                      unsigned end)
{
    CRef<CSeq_data> data = adapter.GetSequence(oid, int(begin), int(end));
    CRef<CSeq_literal> literal(new CSeq_literal);
    // The end is exclusive and must not lie below begin, as the difference is unsigned.
    literal->SetLength(end - begin);
    literal->SetSeq_data(*data);
    return literal;
}

} // namespace vorn
