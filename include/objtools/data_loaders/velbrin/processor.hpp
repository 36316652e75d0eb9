#ifndef OBJTOOLS_DATA_LOADERS_VELBRIN___PROCESSOR__HPP
#define OBJTOOLS_DATA_LOADERS_VELBRIN___PROCESSOR__HPP

/// @file processor.hpp
/// Processors turn what a reader obtained into what the object manager
/// loads.  One processor of each kind serves every request and thread: they
/// keep no per-request state.

#include <objtools/data_loaders/velbrin/blob_id.hpp>
#include <objtools/data_loaders/velbrin/dispatcher.hpp>
#include <serial/iterator.hpp>

#include <iosfwd>

namespace vorn {

class CObjectIStream;
class CObjectOStream;
class CObjectInfo;

namespace objects {

class CLoadLockSetter;
class CReaderRequestResult;
class CReaderRequestResultRecursion;
class CReadDispatcher;
class CSeq_id;
class CSeq_id_Handle;
class CTSE_SetObjectInfo;
class CID2_Reply_Data;
class CWriter;

class CProcessor : public CObject
{
public:
    typedef CBlob_id TBlobId;
    typedef int TChunkId;
    typedef int TBlobState;

    enum EType {
        eType_ID1          = 0,
        eType_ID1_SNP      = 1,
        eType_SE           = 2,
        eType_SE_SNP       = 3,
        eType_St_SE        = 4,
        eType_St_SE_SNPT   = 5,
        eType_ID2          = 6,
        eType_ID2AndSkel   = 7,
        eType_ID2_Split    = 9,
        eType_ExtAnnot     = 12,
        eType_AnnotInfo    = 13
    };

    explicit CProcessor(CReadDispatcher& dispatcher) : m_Dispatcher(&dispatcher) {}
    ~CProcessor(void) override {}

    virtual EType GetType(void) const = 0;
    virtual Uint4 GetMagic(void) const = 0;

    /// Reads the stream as ASN.1 binary through ProcessObjStream.
    virtual void ProcessStream(CReaderRequestResult& result, const TBlobId& blob_id,
                               TChunkId chunk_id, std::istream& stream) const;
    virtual void ProcessObjStream(CReaderRequestResult& result, const TBlobId& blob_id,
                                  TChunkId chunk_id, CObjectIStream& obj_stream) const;

    /// Creates and inserts one processor of each registered kind.
    static void RegisterAllProcessors(CReadDispatcher& dispatcher);

    static bool TryStringPack(void);
    static bool TrySNPSplit(void);
    static bool TrySNPTable(void);
    static void SetSeqEntryReadHooks(CObjectIStream& in);
    static void SetSNPReadHooks(CObjectIStream& in);
    /// Adds to an entry set into the setter, before it is marked loaded, a
    /// chunk that takes descriptors from the entry's WGS master record.
    static void AddWGSMaster(CLoadLockSetter& setter);
    /// Loads the chunk of an entry's WGS-master descriptors.
    static void LoadWGSMaster(CDataLoader* loader, CRef<CTSE_Chunk_Info> chunk);

    /// Object-manager gi = server gi + offset; 0 when none is configured or
    /// the configured one does not fit a gi.
    static int GetGiOffset(void);
    /// True when the id was changed; a gi that would overflow stays.
    static bool OffsetId(CSeq_id& id, int delta);
    static bool OffsetId(CSeq_id_Handle& handle, int delta);
    static void OffsetAllGis(CBeginInfo<CObjectInfo> object, int delta);
    static void OffsetAllGis(CTSE_SetObjectInfo& set_info, int delta);
    static void OffsetAllGisToOM(CBeginInfo<CObjectInfo> object,
                                 CTSE_SetObjectInfo* set_info = nullptr);
    static void OffsetAllGisFromOM(CBeginInfo<CObjectInfo> object);

    /// Reply data read by this processor as if they were its own stream.
    void ProcessBlobFromID2Data(CReaderRequestResult& result, const TBlobId& blob_id,
                                TChunkId chunk_id, const CID2_Reply_Data& data) const;

    static void LogStat(CReaderRequestResultRecursion& recursion, const TBlobId& blob_id,
                        CVBRequestStatistics::EStatType stat_type, const char* descr,
                        double size);
    static void LogStat(CReaderRequestResultRecursion& recursion, const TBlobId& blob_id,
                        TChunkId chunk_id, CVBRequestStatistics::EStatType stat_type,
                        const char* descr, double size);

    /// Magic of a tag: its characters packed first-most-significant,
    /// repeating the tag when it is shorter than four.
    static Uint4 MakeMagic(const char* tag);

protected:
    CReadDispatcher* m_Dispatcher;
};


/// ID2 reply data: a plain entry, split information or a chunk.
class CProcessor_ID2 : public CProcessor
{
public:
    explicit CProcessor_ID2(CReadDispatcher& dispatcher) : CProcessor(dispatcher) {}
    EType GetType(void) const override;
    Uint4 GetMagic(void) const override;

    void ProcessObjStream(CReaderRequestResult& result, const TBlobId& blob_id,
                          TChunkId chunk_id, CObjectIStream& obj_stream) const override;
    void ProcessData(CReaderRequestResult& result, const TBlobId& blob_id,
                     TBlobState blob_state, TChunkId chunk_id, const CID2_Reply_Data& data,
                     int split_version = 0, const CID2_Reply_Data* skel = nullptr) const;
    void SaveData(CReaderRequestResult& result, const TBlobId& blob_id, TBlobState blob_state,
                  TChunkId chunk_id, CWriter* writer, const CID2_Reply_Data& data) const;
    static void SaveData(CObjectOStream& out, TBlobState blob_state,
                         const CID2_Reply_Data& data);

    /// Legacy headers (XML with gzip) stand for framed binary data.
    static void x_FixDataFormat(CID2_Reply_Data& data);
    static void x_FixCompression(CID2_Reply_Data& data);
    /// Owned by the caller; the data is read in place and not changed.
    static CObjectIStream* x_OpenDataStream(const CID2_Reply_Data& data);
    static void x_ReadData(const CID2_Reply_Data& data, const CObjectInfo& object,
                           size_t& data_size);
    static void DumpDataAsText(const CID2_Reply_Data& data, std::ostream& out);

    /// Decompressed reply data beyond this fail instead of growing without end.
    static const size_t kMaxDecompressedSize = size_t(256) << 20;
};

/// Split information with its skeleton inside.
class CProcessor_ID2_Split : public CProcessor_ID2
{
public:
    explicit CProcessor_ID2_Split(CReadDispatcher& dispatcher) : CProcessor_ID2(dispatcher) {}
    EType GetType(void) const override;
    Uint4 GetMagic(void) const override;

    void ProcessObjStream(CReaderRequestResult& result, const TBlobId& blob_id,
                          TChunkId chunk_id, CObjectIStream& obj_stream) const override;
    void SaveSplitData(CReaderRequestResult& result, const TBlobId& blob_id,
                       TBlobState blob_state, TChunkId chunk_id, CWriter* writer,
                       int split_version, const CID2_Reply_Data& data) const;
    static void SaveSplitData(CObjectOStream& out, TBlobState blob_state, int split_version,
                              const CID2_Reply_Data& data);
};

/// Split information and a separate skeleton.
class CProcessor_ID2AndSkel : public CProcessor_ID2
{
public:
    explicit CProcessor_ID2AndSkel(CReadDispatcher& dispatcher) : CProcessor_ID2(dispatcher) {}
    EType GetType(void) const override;
    Uint4 GetMagic(void) const override;

    void ProcessObjStream(CReaderRequestResult& result, const TBlobId& blob_id,
                          TChunkId chunk_id, CObjectIStream& obj_stream) const override;
    void SaveDataAndSkel(CReaderRequestResult& result, const TBlobId& blob_id,
                         TBlobState blob_state, TChunkId chunk_id, CWriter* writer,
                         int split_version, const CID2_Reply_Data& split_data,
                         const CID2_Reply_Data& skel) const;
    static void SaveDataAndSkel(CObjectOStream& out, TBlobState blob_state, int split_version,
                                const CID2_Reply_Data& split_data,
                                const CID2_Reply_Data& skel);
};


/// Text of one parse step for the dispatcher's statistics.
class CCommandParseBlob : public CReadDispatcherCommand
{
public:
    CCommandParseBlob(CReaderRequestResult& result, CVBRequestStatistics::EStatType stat_type,
                      const char* descr, const CBlob_id& blob_id,
                      CProcessor::TChunkId chunk_id = -1)
        : CReadDispatcherCommand(result), m_StatType(stat_type), m_Descr(descr),
          m_BlobId(&blob_id), m_ChunkId(chunk_id) {}

    bool IsDone(void) override { return true; }
    bool Execute(CReader&) override { return true; }
    std::string GetErrorText(void) const override { return std::string(); }
    CVBRequestStatistics::EStatType GetStatType(void) const override { return m_StatType; }
    std::string GetStatDescription(void) const override;

private:
    CVBRequestStatistics::EStatType m_StatType;
    const char*     m_Descr;
    const CBlob_id* m_BlobId;
    CProcessor::TChunkId m_ChunkId;
};

} // namespace objects
} // namespace vorn

#endif
