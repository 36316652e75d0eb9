#ifndef OBJTOOLS_DATA_LOADERS_TOVINDB___CACHED_SEQUENCE__HPP
#define OBJTOOLS_DATA_LOADERS_TOVINDB___CACHED_SEQUENCE__HPP

/// @file cached_sequence.hpp
/// One database sequence as the top-level entry a database loader hands
/// to the object manager, its residues split into slices loaded on demand.

#include <objtools/data_loaders/tovindb/tovindb_adapter.hpp>

#include <objects/seq/Seq_literal.hpp>
#include <objects/seq/seq_id_handle.hpp>
#include <objects/seqset/Seq_entry.hpp>
#include <objmgr/impl/tse_chunk_info.hpp>

#include <map>
#include <vector>

namespace vorn {

class CCachedSequence : public CObject
{
public:
    CCachedSequence(ITovinDbAdapter& adapter, const objects::CSeq_id_Handle& idh, int oid,
                    bool use_fixed_size_slices, unsigned slice_size);

    /// Enters every id of the sequence with its ordinal id.
    void RegisterIds(std::map<objects::CSeq_id_Handle, int>& idmap);
    /// Short sequences get their residues now; longer ones one chunk per
    /// slice.
    void SplitSeqData(std::vector<CRef<objects::CTSE_Chunk_Info>>& chunks);
    CRef<objects::CSeq_entry> GetTSE(void) const { return m_TSE; }

private:
    void x_AddSplitSeqChunk(std::vector<CRef<objects::CTSE_Chunk_Info>>& chunks,
                            const objects::CSeq_id_Handle& id_handle, TSeqPos begin, TSeqPos end);

    objects::CSeq_id_Handle   m_SIH;
    CRef<objects::CSeq_entry> m_TSE;
    TSeqPos                   m_Length;
    ITovinDbAdapter*          m_DbAdapter;
    int                       m_OID;
    bool                      m_UseFixedSizeSlices;
    unsigned                  m_SliceSize;
};

/// The residues of [begin, end) of `oid` as one literal.
CRef<objects::CSeq_literal> CreateSeqDataChunk(ITovinDbAdapter& adapter, int oid,
                                               unsigned begin, unsigned end);

} // namespace vorn

#endif
