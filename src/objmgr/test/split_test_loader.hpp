/*
 * Serves test entries in pieces. Load installs a blob's skeleton and registers a chunk for each
 * description; later GetChunk or GetChunks feeds the stored chunk object into the chunk and marks
 * it loaded. AddSplitBlob has to come first, because Load and x_Serve look their data up with
 * at(), which throws for an unknown id. While chunks are served, the serve counts, last batch and
 * pending failures are guarded by m_Mutex, and the two call counters are atomic.
 */
#ifndef OBJMGR_TEST___SPLIT_TEST_LOADER__HPP
#define OBJMGR_TEST___SPLIT_TEST_LOADER__HPP

// A chunk-serving loader over split entries written as split objects: the
// split info declares the chunks, the chunk objects are what it delivers.
// It counts its GetChunk and GetChunks calls and can fail a chunk's first
// load after part of its content went out.

#include "test_data_loader.hpp"

#include <objmgr/impl/tse_split_info.hpp>
#include <objmgr/impl/tse_chunk_info.hpp>
#include <objects/seqsplit/ID2S_Split_Info.hpp>
#include <objects/seqsplit/ID2S_Chunk_Info.hpp>
#include <objects/seqsplit/ID2S_Chunk_Content.hpp>
#include <objects/seqsplit/ID2S_Chunk.hpp>
#include <objects/seqsplit/ID2S_Chunk_Data.hpp>
#include <objects/seqsplit/ID2S_Seq_descr_Info.hpp>
#include <objects/seqsplit/ID2S_Seq_annot_place_Info.hpp>
#include <objects/seqsplit/ID2S_Seq_assembly_Info.hpp>
#include <objects/seqsplit/ID2S_Bioseq_place_Info.hpp>
#include <objects/seqsplit/ID2S_Bioseq_Ids.hpp>
#include <objects/seqsplit/ID2S_Bioseq_set_Ids.hpp>
#include <objects/seqsplit/ID2S_Seq_data_Info.hpp>
#include <objects/seqsplit/ID2S_Seq_id_Interval.hpp>
#include <objects/seqsplit/ID2S_Sequence_Piece.hpp>
#include <objects/seqsplit/ID2S_Gi_Range.hpp>
#include <objects/seq/Seq_annot.hpp>
#include <objects/seq/Seq_descr.hpp>
#include <objects/seq/Seq_literal.hpp>
#include <objects/seqalign/Seq_align.hpp>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace vorn {
namespace objects {
namespace testing {

// Parses ASN.1 text into a new T. The stream reads from the caller's buffer, which stays valid
// because the stream ends with this function.
template <class T>
CRef<T> ReadObject(const std::string& text)
{
    CRef<T> obj(new T);
    std::unique_ptr<CObjectIStream> in(
        CObjectIStream::CreateFromBuffer(eSerial_AsnText, text.data(), text.size()));
    in->Read(obj.GetPointer(), obj->GetThisTypeInfo());
    return obj;
}

// Flattens the three ways of naming bioseqs into one list of handles, in the order given.
// Duplicates are kept.
inline std::vector<CSeq_id_Handle> BioseqIds(const CID2S_Bioseq_Ids& ids)
{
    std::vector<CSeq_id_Handle> ret;
    for (const auto& e : ids.Get()) {
        switch (e->Which()) {
        case CID2S_Bioseq_Ids::C_E::e_Gi:
            ret.push_back(CSeq_id_Handle::GetHandle(TGi(e->GetGi())));
            break;
        case CID2S_Bioseq_Ids::C_E::e_Seq_id:
            ret.push_back(CSeq_id_Handle::GetHandle(e->GetSeq_id()));
            break;
        case CID2S_Bioseq_Ids::C_E::e_Gi_range:
            // A range starting at 10 with count 3 yields 10, 11 and 12; a count of zero yields
            // nothing.
            for (int i = 0; i < e->GetGi_range().GetCount(); ++i) {
                ret.push_back(CSeq_id_Handle::GetHandle(TGi(e->GetGi_range().GetStart() + i)));
            }
            break;
        // Other forms add no id and raise no error.
        default:
            break;
        }
    }
    return ret;
}

/// The declarations of one chunk description, for the kinds the tests use.
inline CRef<CTSE_Chunk_Info> MakeChunk(const CID2S_Chunk_Info& info)
{
    // The chunk keeps the description's id, which is the key x_Serve later uses to find the
    // content to deliver.
    CRef<CTSE_Chunk_Info> chunk(new CTSE_Chunk_Info(info.GetId()));
    for (const auto& content : info.GetContent()) {
        switch (content->Which()) {
        case CID2S_Chunk_Content::e_Seq_descr: {
            const CID2S_Seq_descr_Info& d = content->GetSeq_descr();
            // Bioseqs and sets are separate optional lists. One description may name both, and
            // each target is registered with the same type mask.
            if (d.IsSetBioseqs()) {
                for (const auto& id : BioseqIds(d.GetBioseqs())) {
                    chunk->x_AddDescInfo(d.GetType_mask(), id);
                }
            }
            if (d.IsSetBioseq_sets()) {
                for (int set : d.GetBioseq_sets().Get()) {
                    chunk->x_AddDescInfo(d.GetType_mask(), set);
                }
            }
            break;
        }
        case CID2S_Chunk_Content::e_Seq_annot_place: {
            const CID2S_Seq_annot_place_Info& p = content->GetSeq_annot_place();
            // The same two lists as for descriptors, but places for annotations carry no type
            // mask.
            if (p.IsSetBioseqs()) {
                for (const auto& id : BioseqIds(p.GetBioseqs())) {
                    chunk->x_AddAnnotPlace(id);
                }
            }
            if (p.IsSetBioseq_sets()) {
                for (int set : p.GetBioseq_sets().Get()) {
                    chunk->x_AddAnnotPlace(set);
                }
            }
            break;
        }
        case CID2S_Chunk_Content::e_Seq_assembly:
            for (const auto& id : BioseqIds(content->GetSeq_assembly().GetBioseqs())) {
                chunk->x_AddAssemblyInfo(id);
            }
            break;
        case CID2S_Chunk_Content::e_Bioseq_place:
            for (const auto& place : content->GetBioseq_place()) {
                // The set is declared as a place, while the ids below are declared for the chunk
                // as a whole and are not tied to that set.
                chunk->x_AddBioseqPlace(place->GetBioseq_set());
                for (const auto& id : BioseqIds(place->GetSeq_ids())) {
                    chunk->x_AddBioseqId(id);
                }
            }
            break;
        case CID2S_Chunk_Content::e_Seq_data: {
            const CID2S_Seq_id_Interval& i = content->GetSeq_data().GetSeq_id_interval();
            CTSE_Chunk_Info::TLocationSet locs;
            // The description gives a start and a length, the range takes two bounds: start 100
            // and length 50 become 100 and 150.
            locs.push_back(CTSE_Chunk_Info::TLocation(
                CSeq_id_Handle::GetHandle(i.GetSeq_id()),
                CTSE_Chunk_Info::TRange(TSeqPos(i.GetStart()),
                                        TSeqPos(i.GetStart() + i.GetLength()))));
            chunk->x_AddSeq_data(locs);
            break;
        }
        // Content of other kinds is passed over, so the chunk does not declare it.
        default:
            break;
        }
    }
    return chunk;
}

/// Delivers the chunk object's elements, in order, to the chunk.
inline void DeliverChunk(CTSE_Chunk_Info& chunk, const CID2S_Chunk& data, size_t elements = size_t(-1))
{
    // The chunk is not marked loaded here; the caller does that once delivery is complete.
    for (const auto& element : data.GetData()) {
        // The count is tested before it is lowered: 1 lets the first element through and stops at
        // the second, 0 delivers nothing. The default is the largest size_t, far above a real
        // list's length, so it means all elements.
        if (elements-- == 0) {
            return;
        }
        // One half of the place gets filled: first for an id or a gi, second for a set number.
        CTSE_Chunk_Info::TPlace place;
        const CID2S_Chunk_Data::C_Id& id = element->GetId();
        if (id.IsSeq_id()) {
            place.first = CSeq_id_Handle::GetHandle(id.GetSeq_id());
        }
        else if (id.IsGi()) {
            place.first = CSeq_id_Handle::GetHandle(TGi(id.GetGi()));
        }
        else {
            place.second = id.GetBioseq_set();
        }
        // An element may carry several kinds of content for the same place, so these tests are
        // independent and not alternatives.
        if (element->IsSetDescr()) {
            chunk.x_LoadDescr(place, element->GetDescr());
        }
        if (element->IsSetAnnots()) {
            for (const auto& annot : element->GetAnnots()) {
                chunk.x_LoadAnnot(place, *annot);
            }
        }
        if (element->IsSetAssembly()) {
            // Assembly is addressed by the id half alone, so such an element has to name a bioseq.
            chunk.x_LoadAssembly(place.first, element->GetAssembly());
        }
        if (element->IsSetSeq_data()) {
            for (const auto& piece : element->GetSeq_data()) {
                chunk.x_LoadSequence(place, piece->GetStart(), piece->GetData());
            }
        }
        // An empty list is treated like an unset one, so no call is made without bioseqs to add.
        if (element->IsSetBioseqs() && !element->GetBioseqs().empty()) {
            chunk.x_LoadBioseqs(place, element->GetBioseqs());
        }
    }
}

class CSplitTestLoader : public CDataLoader
{
public:
    explicit CSplitTestLoader(const std::string& name)
        : CDataLoader(name), m_GetChunkCalls(0), m_GetChunksCalls(0), m_DelayMicros(0) {}

    /// A split blob: the split info's skeleton and chunk descriptions, and
    /// the chunk objects by chunk id.
    void AddSplitBlob(int blob_id, const std::string& split_info,
                      const std::map<int, std::string>& chunks)
    {
        m_Split[blob_id] = ReadObject<CID2S_Split_Info>(split_info);
        for (const auto& c : chunks) {
            // Chunk objects are stored by chunk id alone, without the blob id. Blobs in one loader
            // need distinct chunk ids, or the later object replaces the earlier one.
            m_Chunks[c.first] = ReadObject<CID2S_Chunk>(c.second);
        }
    }
    /// The chunk's first load delivers its first element, then fails.
    void FailOnce(int chunk_id) { m_FailOnce.insert(chunk_id); }
    void SetDelay(int micros) { m_DelayMicros = micros; }

    CTSE_Lock Load(int blob_id)
    {
        // The load lock shows whether the blob has been filled already, so a repeated Load skips
        // the setup and returns a lock on the same entry.
        CTSE_LoadLock load = GetDataSource()->GetTSE_LoadLock(CTestDataLoader::BlobKey(blob_id));
        if (!load.IsLoaded()) {
            const CID2S_Split_Info& split = *m_Split.at(blob_id);
            // The cast is needed because the split info is held by const reference here. The
            // stored skeleton itself is passed, with no copy made at this point.
            load->SetSeq_entry(const_cast<CSeq_entry&>(split.GetSkeleton()));
            for (const auto& info : split.GetChunks()) {
                // Chunks are registered before SetLoaded, so whoever finds the entry loaded also
                // finds its missing parts declared.
                load->GetSplitInfo().AddChunk(*MakeChunk(*info));
            }
            load.SetLoaded();
        }
        CTSE_Lock lock;
        lock.x_Assign(load);
        return lock;
    }

    void GetChunk(TChunk chunk) override
    {
        // Counts calls, not chunks. A batch goes straight to x_Serve and leaves this counter
        // alone, so tests can tell single from batched loading.
        ++m_GetChunkCalls;
        x_Serve(*chunk);
    }
    void GetChunks(const TChunkSet& chunks) override
    {
        ++m_GetChunksCalls;
        CFastMutexGuard guard(m_Mutex);
        m_LastBatch.clear();
        for (const auto& chunk : chunks) {
            m_LastBatch.push_back(chunk->GetChunkId());
        }
        // The mutex must be released first: x_Serve locks it again, and a fast mutex cannot be
        // taken twice by the same thread.
        guard.Release();
        for (const auto& chunk : chunks) {
            // A chunk that fails throws out of the loop, so those after it are not served,
            // although m_LastBatch lists them all.
            x_Serve(*chunk);
        }
    }
    std::vector<int> LastBatch(void)
    {
        CFastMutexGuard guard(m_Mutex);
        return m_LastBatch;
    }
    int Served(int chunk_id)
    {
        CFastMutexGuard guard(m_Mutex);
        // For a chunk that was never requested, operator[] creates a zero entry, so the answer is
        // 0.
        return m_Served[chunk_id];
    }

    std::atomic<int> m_GetChunkCalls;
    std::atomic<int> m_GetChunksCalls;

private:
    void x_Serve(CTSE_Chunk_Info& chunk)
    {
        // The sleep comes before the mutex is taken, so several threads can be inside a load at
        // the same time.
        if (m_DelayMicros) {
            std::this_thread::sleep_for(std::chrono::microseconds(m_DelayMicros));
        }
        int id = chunk.GetChunkId();
        const CID2S_Chunk& data = *m_Chunks.at(id);
        bool fail;
        {{
            CFastMutexGuard guard(m_Mutex);
            // Counted before the outcome is known: one failed load plus its retry make 2.
            ++m_Served[id];
            // Under the lock, erase returns 1 to a single caller and 0 to the rest, so exactly one
            // of several concurrent loads fails.
            fail = m_FailOnce.erase(id) != 0;
        }}
        if (fail) {
            // SetLoaded is not reached on this path. A later load sends the elements from the
            // beginning again, including the one delivered here.
            DeliverChunk(chunk, data, 1);
            VORN_THROW(CLoaderException, eConnectionFailed, "test: chunk connection lost");
        }
        DeliverChunk(chunk, data);
        chunk.SetLoaded();
    }

    // filled before the loader is used, only read afterwards
    std::map<int, CRef<CID2S_Split_Info> > m_Split;
    std::map<int, CRef<CID2S_Chunk> > m_Chunks;
    int m_DelayMicros;
    CFastMutex m_Mutex;
    // Ids still due to fail. Taking the failure removes the id, and FailOnce can arm it again.
    std::set<int> m_FailOnce;
    std::map<int, int> m_Served;
    std::vector<int> m_LastBatch;
};

} // namespace testing
} // namespace objects
} // namespace vorn

#endif
