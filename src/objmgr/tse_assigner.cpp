/*
 * Places split content in an entry, first as chunk ids left on the nodes that wait for it, then as
 * the content itself. Every operation names its target by a place: an id names a Bioseq, no id
 * with 0 names the entry itself, and no id with another number names a Bioseq-set. The resolving
 * functions turn a place into a node or throw, and the declaring and loading functions build on
 * them. Annotations and new Bioseqs are put in under the main write lock of the entry's data
 * source.
 */
#include <objmgr/impl/tse_assigner.hpp>
#include <objmgr/impl/tse_info.hpp>
#include <objmgr/impl/bioseq_info.hpp>
#include <objmgr/impl/bioseq_set_info.hpp>
#include <objmgr/impl/seq_entry_info.hpp>
#include <objmgr/impl/data_source.hpp>
#include <objmgr/objmgr_exception.hpp>
#include <objects/seq/Seq_literal.hpp>
#include <objects/seq/Seq_annot.hpp>
#include <objects/seq/Seq_descr.hpp>
#include <objects/seqset/Seq_entry.hpp>
#include <objects/seq/Bioseq.hpp>
#include <objects/seqalign/Seq_align.hpp>
#include <objmgr/impl/seq_annot_info.hpp>
#include <objmgr/seq_map.hpp>

namespace vorn {
namespace objects {

namespace {

// The map of a Bioseq is shared and guards its own edits, so the split
// bookkeeping changes it through the Bioseq's read access.
CSeqMap& s_SeqMap(CBioseq_Info& seq)
{
    return const_cast<CSeqMap&>(seq.GetSeqMap());
}

// The entry's main lock for writing, when the entry has a data source.
class CMainWriteGuard
{
public:
    // The address of the lock is taken once and kept, so the destructor releases the very lock
    // that was taken, even if the entry's data source changes in between. It is null for an entry
    // without a data source, and then nothing is locked.
    explicit CMainWriteGuard(CTSE_Info& entry)
        : m_Lock(entry.HasDataSource() ? &entry.GetDataSource().GetMainLock() : 0)
    {
        if (m_Lock) {
            m_Lock->WriteLock();
        }
    }
    ~CMainWriteGuard(void)
    {
        if (m_Lock) {
            m_Lock->Unlock();
        }
    }
private:
    CMainWriteGuard(const CMainWriteGuard&) = delete;
    CMainWriteGuard& operator=(const CMainWriteGuard&) = delete;
    CRWLock* m_Lock;
};

bool s_IsEntryItself(const ITSE_Assigner::TPlace& place)
{
    // Both halves matter, because a Bioseq place also carries the number 0: (no id, 0) is the
    // entry itself, (gi, 0) is a Bioseq and (no id, 4) is set 4.
    return !place.first && place.second == 0;
}

} // namespace

// Exchanges the whole contents of the entry. Both callers hold the main write lock, so no reader
// that takes the lock sees the entry between the reset of the old choice and the new object.
void CTSE_Default_Assigner::x_SetContents(CTSE_Info& entry, CSeq_entry& seq_entry)
{
    // an announced Bioseq has a choice but no contents yet
    if (entry.m_Contents) {
        entry.x_Select(CSeq_entry::e_not_set, CRef<CBioseq_Base_Info>());
    }
    entry.x_SetObject(seq_entry);
}

// resolving places

CBioseq_Info& ITSE_Assigner::x_GetBioseq(CTSE_Info& entry, const CSeq_id_Handle& id)
{
    return entry.x_GetBioseq(id);
}

CBioseq_set_Info& ITSE_Assigner::x_GetBioseq_set(CTSE_Info& entry, int id)
{
    return entry.x_GetBioseq_set(id);
}

CBioseq_Info& ITSE_Assigner::x_GetBioseq(CTSE_Info& entry, const TPlace& place)
{
    // Without an id the number could only name the entry or a set, so the mismatch is reported
    // here before any look-up.
    if (!place.first) {
        VORN_THROW(CObjMgrException, eOtherError, "Bioseq-set id where gi is expected");
    }
    return x_GetBioseq(entry, place.first);
}

// Set number 0 is not treated specially here. Callers for which the entry itself is a valid target
// test s_IsEntryItself first.
CBioseq_set_Info& ITSE_Assigner::x_GetBioseq_set(CTSE_Info& entry, const TPlace& place)
{
    if (place.first) {
        VORN_THROW(CObjMgrException, eOtherError, "Gi where Bioseq-set id is expected");
    }
    return x_GetBioseq_set(entry, place.second);
}

CBioseq_Base_Info& ITSE_Assigner::x_GetBase(CTSE_Info& entry, const TPlace& place)
{
    // The id is tested first because its place also has the number 0; in the other order a Bioseq
    // would be taken for the entry. (gi, 0) gives the Bioseq, (no id, 0) the entry's own contents,
    // and (no id, 4) set 4.
    if (place.first) {
        return x_GetBioseq(entry, place.first);
    }
    if (place.second == 0) {
        return entry.x_GetBaseInfo();
    }
    return x_GetBioseq_set(entry, place.second);
}

CTSE_Default_Assigner::CTSE_Default_Assigner(void)
{
}

CTSE_Default_Assigner::~CTSE_Default_Assigner(void)
{
}

// declarations

void CTSE_Default_Assigner::AddDescInfo(CTSE_Info& entry, const TDescInfo& info,
                                        TChunkId chunk_id)
{
    x_GetBase(entry, info.second).x_AddDescrChunkId(info.first, chunk_id);
}

void CTSE_Default_Assigner::AddAnnotPlace(CTSE_Info& entry, const TPlace& place,
                                          TChunkId chunk_id)
{
    x_GetBase(entry, place).x_AddAnnotChunkId(chunk_id);
}

void CTSE_Default_Assigner::AddBioseqPlace(CTSE_Info& entry, int bioseq_set_id,
                                           TChunkId chunk_id)
{
    // Number 0 means that the chunk brings the Bioseq that becomes the entry's contents, so the
    // chunk id is kept on the entry and no set is looked up.
    if (bioseq_set_id == 0) {
        entry.x_SetBioseqChunkId(chunk_id);
    }
    else {
        x_GetBioseq_set(entry, bioseq_set_id).x_AddBioseqChunkId(chunk_id);
    }
}

void CTSE_Default_Assigner::AddSeq_data(CTSE_Info& entry, const TLocationSet& locations,
                                        CTSE_Chunk_Info& chunk)
{
    // Remembers the Bioseq of the previous location, so a run of locations on one sequence
    // registers the chunk id once. Only neighbours are compared: A, A, B registers on A once and
    // on B once.
    CBioseq_Info* last = 0;
    for (const auto& loc : locations) {
        CBioseq_Info& seq = x_GetBioseq(entry, loc.first);
        if (&seq != last) {
            seq.x_AddSeq_dataChunkId(chunk.GetChunkId());
            last = &seq;
        }
        TSeqPos from = loc.second.GetFrom();
        TSeqPos to = loc.second.GetToOpen();
        // The end is exclusive, so 10 to 25 gives length 15. An empty range gives 0; plain
        // subtraction of unsigned positions could wrap to a huge length.
        s_SeqMap(seq).SetRegionInChunk(chunk, from, to > from ? to - from : 0);
    }
}

void CTSE_Default_Assigner::AddAssemblyInfo(CTSE_Info& entry, const CSeq_id_Handle& id,
                                            TChunkId chunk_id)
{
    x_GetBioseq(entry, id).x_AddAssemblyChunkId(chunk_id);
}

void CTSE_Default_Assigner::UpdateAnnotIndex(CTSE_Info& entry, CTSE_Chunk_Info& chunk)
{
    chunk.x_UpdateAnnotIndex(entry);
}

// loaded content

void CTSE_Default_Assigner::LoadDescr(CTSE_Info& entry, const TPlace& place,
                                      const CSeq_descr& descr)
{
    x_GetBase(entry, place).AddSeq_descr(descr);
}

void CTSE_Default_Assigner::LoadAnnot(CTSE_Info& entry, const TPlace& place,
                                      CRef<CSeq_annot> annot, TChunkId chunk_id)
{
    // Held over both the look-up of the place and the insertion, so the node found cannot be
    // changed in between by another holder of the lock.
    CMainWriteGuard guard(entry);
    x_GetBase(entry, place).AddAnnot(*annot, chunk_id);
}

void CTSE_Default_Assigner::LoadBioseq(CTSE_Info& entry, const TPlace& place,
                                       CRef<CSeq_entry> seq_entry, int position)
{
    // Declared outside the inner block so that the new entry outlives the lock. The annotation
    // update at the end then runs with the main lock released; moved inside the block, it would
    // run while the lock is held.
    CRef<CSeq_entry_Info> added;
    {{
        CMainWriteGuard guard(entry);
        if (s_IsEntryItself(place)) {
            x_SetContents(entry, *seq_entry);
            // When the entry's own contents are set, the entry itself is what has to be updated
            // afterwards.
            added.Reset(&entry);
        }
        else {
            added = x_GetBioseq_set(entry, place).AddEntry(*seq_entry, position);
        }
    }}
    added->x_Update(CTSE_Info_Object::fUpdate_Annot);
}

void CTSE_Default_Assigner::LoadChunkBioseqs(CTSE_Info& entry, const TPlace& place,
                                             const TBioseqs& bioseqs, TChunkId chunk_id)
{
    CMainWriteGuard guard(entry);
    if (s_IsEntryItself(place)) {
        // Has to come before front(), which is undefined on an empty list.
        if (bioseqs.empty()) {
            CObject::ThrowNullPointerException();
        }
        CRef<CSeq_entry> seq_entry(new CSeq_entry);
        // An entry that is a single sequence holds one Bioseq, so the first is taken and wrapped
        // in a Seq-entry, the form x_SetContents needs. A list of several belongs in the branch
        // for sets.
        seq_entry->SetSeq(*bioseqs.front());
        x_SetContents(entry, *seq_entry);
    }
    else {
        x_GetBioseq_set(entry, place).x_SetChunkBioseqs(bioseqs, chunk_id);
    }
}

void CTSE_Default_Assigner::LoadSequence(CTSE_Info& entry, const TPlace& place, TSeqPos pos,
                                         const TSequence& sequence)
{
    CBioseq_Info& seq = x_GetBioseq(entry, place);
    // The literals lie end to end from the start position. With pos 100 and lengths 50 and 30, the
    // first fills 100 to 149 and the second 150 to 179.
    for (const auto& literal : sequence) {
        TSeqPos length = literal->GetLength();
        s_SeqMap(seq).LoadSeq_data(pos, length, literal->GetSeq_data());
        pos += length;
    }
}

void CTSE_Default_Assigner::LoadAssembly(CTSE_Info& entry, const CSeq_id_Handle& seq_id,
                                         const TAssembly& assembly)
{
    x_GetBioseq(entry, seq_id).SetInst_Hist_Assembly(assembly);
}

void CTSE_Default_Assigner::LoadSeq_entry(CTSE_Info& entry, CSeq_entry& seq_entry,
                                          CTSE_SetObjectInfo* set_info)
{
    entry.SetSeq_entry(seq_entry, set_info);
}

} // namespace objects
} // namespace vorn
