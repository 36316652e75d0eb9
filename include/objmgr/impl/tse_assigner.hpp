/*
 * Separates what a chunk wants done to a top-level entry from how the entry is changed.
 * ITSE_Assigner states the operations, each with the target entry as an argument, and
 * CTSE_Default_Assigner implements them. The Add calls deal with what a chunk declares before it
 * loads, while the Load calls bring in delivered content. Where a place is given, it is a pair of
 * sequence id and set number, and the static lookups turn it into the sequence or set concerned.
 */
#ifndef OBJMGR_IMPL___TSE_ASSIGNER__HPP
#define OBJMGR_IMPL___TSE_ASSIGNER__HPP

/// @file tse_assigner.hpp
/// Puts what a chunk declares and delivers into one top-level entry.

#include <objmgr/impl/tse_chunk_info.hpp>

namespace vorn {
namespace objects {

class CBioseq_Info;
class CBioseq_set_Info;
class CBioseq_Base_Info;

class ITSE_Assigner : public CObject
{
public:
    // Aliases of the chunk's own types, so what a chunk stores can be passed on without
    // conversion.
    typedef CTSE_Chunk_Info::TChunkId TChunkId;
    typedef CTSE_Chunk_Info::TPlace TPlace;
    typedef CTSE_Chunk_Info::TDescInfo TDescInfo;
    typedef CTSE_Chunk_Info::TLocationSet TLocationSet;
    typedef CTSE_Chunk_Info::TBioseqs TBioseqs;
    typedef CTSE_Chunk_Info::TSequence TSequence;
    typedef CTSE_Chunk_Info::TAssembly TAssembly;

    virtual ~ITSE_Assigner(void) {}

    // The info pairs a mask of descriptor types with a place. The chunk is named by its id, so the
    // content can be tied to it before it is loaded.
    virtual void AddDescInfo(CTSE_Info& entry, const TDescInfo& info, TChunkId chunk_id) = 0;
    virtual void AddAnnotPlace(CTSE_Info& entry, const TPlace& place, TChunkId chunk_id) = 0;
    // A set number is enough here, as whole sequences are announced by the set that will contain
    // them; CTSE_Chunk_Info keeps these places as plain integers too.
    virtual void AddBioseqPlace(CTSE_Info& entry, int bioseq_set_id, TChunkId chunk_id) = 0;
    // Receives the chunk itself where the neighbouring declarations take just its id.
    virtual void AddSeq_data(CTSE_Info& entry, const TLocationSet& locations,
                             CTSE_Chunk_Info& chunk) = 0;
    virtual void AddAssemblyInfo(CTSE_Info& entry, const CSeq_id_Handle& id,
                                 TChunkId chunk_id) = 0;
    virtual void UpdateAnnotIndex(CTSE_Info& entry, CTSE_Chunk_Info& chunk) = 0;
    virtual void LoadDescr(CTSE_Info& entry, const TPlace& place, const CSeq_descr& descr) = 0;
    // The annotation comes as a counted reference to a non-const object, whereas
    // CTSE_Chunk_Info::x_LoadAnnot receives a const one, so the caller needs an object it may hand
    // over.
    virtual void LoadAnnot(CTSE_Info& entry, const TPlace& place, CRef<CSeq_annot> annot,
                           TChunkId chunk_id) = 0;
    virtual void LoadBioseq(CTSE_Info& entry, const TPlace& place, CRef<CSeq_entry> seq_entry,
                            int position) = 0;
    virtual void LoadChunkBioseqs(CTSE_Info& entry, const TPlace& place,
                                  const TBioseqs& bioseqs, TChunkId chunk_id) = 0;
    // One position is given for the whole list, so the order of the literals matters.
    virtual void LoadSequence(CTSE_Info& entry, const TPlace& place, TSeqPos pos,
                              const TSequence& sequence) = 0;
    virtual void LoadAssembly(CTSE_Info& entry, const CSeq_id_Handle& seq_id,
                              const TAssembly& assembly) = 0;
    // set_info may be null: CTSE_Chunk_Info::x_LoadSeq_entry passes 0 by default.
    virtual void LoadSeq_entry(CTSE_Info& entry, CSeq_entry& seq_entry,
                               CTSE_SetObjectInfo* set_info) = 0;

    // The lookups return references, so a missing target cannot be reported as a null result.
    static CBioseq_Info& x_GetBioseq(CTSE_Info& entry, const CSeq_id_Handle& id);
    static CBioseq_set_Info& x_GetBioseq_set(CTSE_Info& entry, int id);
    static CBioseq_Info& x_GetBioseq(CTSE_Info& entry, const TPlace& place);
    static CBioseq_set_Info& x_GetBioseq_set(CTSE_Info& entry, const TPlace& place);
    // Gives the common base of sequence and set, for work that does not depend on which of the two
    // a place names.
    static CBioseq_Base_Info& x_GetBase(CTSE_Info& entry, const TPlace& place);
};

// Declares no data members, so nothing about an entry is remembered here between calls; each call
// works on the entry it is given.
class CTSE_Default_Assigner : public ITSE_Assigner
{
public:
    CTSE_Default_Assigner(void);
    virtual ~CTSE_Default_Assigner(void);

    void AddDescInfo(CTSE_Info& entry, const TDescInfo& info, TChunkId chunk_id) override;
    void AddAnnotPlace(CTSE_Info& entry, const TPlace& place, TChunkId chunk_id) override;
    void AddBioseqPlace(CTSE_Info& entry, int bioseq_set_id, TChunkId chunk_id) override;
    void AddSeq_data(CTSE_Info& entry, const TLocationSet& locations,
                     CTSE_Chunk_Info& chunk) override;
    void AddAssemblyInfo(CTSE_Info& entry, const CSeq_id_Handle& id,
                         TChunkId chunk_id) override;
    void UpdateAnnotIndex(CTSE_Info& entry, CTSE_Chunk_Info& chunk) override;
    void LoadDescr(CTSE_Info& entry, const TPlace& place, const CSeq_descr& descr) override;
    void LoadAnnot(CTSE_Info& entry, const TPlace& place, CRef<CSeq_annot> annot,
                   TChunkId chunk_id) override;
    void LoadBioseq(CTSE_Info& entry, const TPlace& place, CRef<CSeq_entry> seq_entry,
                    int position) override;
    void LoadChunkBioseqs(CTSE_Info& entry, const TPlace& place,
                          const TBioseqs& bioseqs, TChunkId chunk_id) override;
    void LoadSequence(CTSE_Info& entry, const TPlace& place, TSeqPos pos,
                      const TSequence& sequence) override;
    void LoadAssembly(CTSE_Info& entry, const CSeq_id_Handle& seq_id,
                      const TAssembly& assembly) override;
    void LoadSeq_entry(CTSE_Info& entry, CSeq_entry& seq_entry,
                       CTSE_SetObjectInfo* set_info) override;

private:
    /// The Seq-entry becomes the entry's contents.
    static void x_SetContents(CTSE_Info& entry, CSeq_entry& seq_entry);
};

} // namespace objects
} // namespace vorn

#endif
