#ifndef OBJTOOLS_DATA_LOADERS_VELBRIN___DISPATCHER__HPP
#define OBJTOOLS_DATA_LOADERS_VELBRIN___DISPATCHER__HPP

/// @file dispatcher.hpp
/// Runs the loader's requests over its readers, level by level, with a
/// number of attempts per reader, and counts them.

#include <objtools/data_loaders/velbrin/reader.hpp>
#include <objtools/data_loaders/velbrin/writer.hpp>

#include <map>
#include <string>

namespace vorn {
namespace objects {

class CReaderRequestResult;
class CReaderRequestResultRecursion;
class CProcessor;

/// Process-wide counters of one kind of request.
class CVBRequestStatistics
{
public:
    enum EStatType {
        eStat_ResolveStringIds   = 0,
        eStat_ResolveSeqIds      = 1,
        eStat_ResolveGis         = 2,
        eStat_ResolveAccs        = 3,
        eStat_ResolveLabels      = 4,
        eStat_ResolveTaxIds      = 5,
        eStat_ResolveBlobIds     = 6,
        eStat_ResolveBlobState   = 7,
        eStat_ResolveBlobVersions = 8,
        eStat_LoadBlobData       = 9,
        eStat_LoadSnpData        = 10,
        eStat_LoadSplitData      = 11,
        eStat_LoadChunkData      = 12,
        eStat_ParseBlobData      = 13,
        eStat_ParseSnpData       = 14,
        eStat_ParseSplitData     = 15,
        eStat_ParseChunkData     = 16,
        eStat_LoadSequenceHash   = 17,
        eStat_LoadSequenceLength = 18,
        eStat_LoadSequenceType   = 19,
        eStats_Count
    };

    CVBRequestStatistics(const char* action, const char* entity);

    static CVBRequestStatistics& GetStatistics(EStatType type);
    static void PrintStatistics(void);
    void PrintStat(void) const;

    Uint8 GetCount(void) const;
    double GetTime(void) const;
    double GetSize(void) const;
    void AddTime(double time);
    void AddTimeSize(double time, double size);

private:
    const char* m_Action;
    const char* m_Entity;
    Uint8       m_Count;
    double      m_Time;
    double      m_Size;
};


/// One load request for the dispatcher; lives on the caller's stack.
class CReadDispatcherCommand
{
public:
    explicit CReadDispatcherCommand(CReaderRequestResult& result) : m_Result(result) {}
    virtual ~CReadDispatcherCommand(void) {}

    virtual bool IsDone(void) = 0;
    /// False when the reader cannot serve this command.
    virtual bool Execute(CReader& reader) = 0;
    virtual bool MayBeSkipped(void) const;
    virtual std::string GetErrorText(void) const = 0;
    virtual CVBRequestStatistics::EStatType GetStatType(void) const = 0;
    virtual std::string GetStatDescription(void) const = 0;

    CReaderRequestResult& GetResult(void) const { return m_Result; }

private:
    CReaderRequestResult& m_Result;
};


class CReadDispatcher : public CObject
{
public:
    typedef Uint8 TLevel;
    typedef std::map<TLevel, CRef<CReader> > TReaders;
    typedef std::map<TLevel, CRef<CWriter> > TWriters;

    CReadDispatcher(void);
    ~CReadDispatcher(void) override;

    /// Replaces a reader (writer) at the same level; null does nothing.
    void InsertReader(TLevel level, CRef<CReader> reader);
    void InsertWriter(TLevel level, CRef<CWriter> writer);
    const TReaders& GetReaders(void) const { return m_Readers; }
    const TWriters& GetWriters(void) const { return m_Writers; }

    /// Files a processor under its type, replacing one of that type; null
    /// does nothing.
    void InsertProcessor(CRef<CProcessor> processor);
    /// The processor of a CProcessor::EType; throws when none is registered.
    const CProcessor& GetProcessor(int type) const;

    void CheckReaders(void) const;
    /// The first writer below the request's level that keeps `type`.
    CWriter* GetWriter(const CReaderRequestResult& result, CWriter::EType type) const;
    void ResetCaches(void);

    /// Runs the command over the readers after `asking_reader` (all when
    /// null) until it is done.
    void Process(CReadDispatcherCommand& command, const CReader* asking_reader = nullptr);

    static bool CannotProcess(const CSeq_id_Handle& seq_id);

    /// Fills entry `index` of a bulk state request from what is known;
    /// false when the state still has to be asked for.
    static bool SetBlobState(size_t index, CReaderRequestResult& result,
                             const CReader::TIds& ids, CReader::TLoaded& loaded,
                             CDataLoader::TSequenceStates& states);

    // Each builds one command and runs it; the outcome is in the load locks.
    void LoadSeq_idSeq_ids(CReaderRequestResult& result, const CSeq_id_Handle& seq_id);
    void LoadSeq_idGi(CReaderRequestResult& result, const CSeq_id_Handle& seq_id);
    void LoadSeq_idAccVer(CReaderRequestResult& result, const CSeq_id_Handle& seq_id);
    void LoadSeq_idLabel(CReaderRequestResult& result, const CSeq_id_Handle& seq_id);
    void LoadSeq_idTaxId(CReaderRequestResult& result, const CSeq_id_Handle& seq_id);
    void LoadSequenceHash(CReaderRequestResult& result, const CSeq_id_Handle& seq_id);
    void LoadSequenceLength(CReaderRequestResult& result, const CSeq_id_Handle& seq_id);
    void LoadSequenceType(CReaderRequestResult& result, const CSeq_id_Handle& seq_id);
    void LoadSeq_idBlob_ids(CReaderRequestResult& result, const CSeq_id_Handle& seq_id,
                            const SAnnotSelector* sel);
    void LoadAccVers(CReaderRequestResult& result, const CReader::TIds& ids,
                     CReader::TLoaded& loaded, CReader::TIds& ret);
    void LoadGis(CReaderRequestResult& result, const CReader::TIds& ids,
                 CReader::TLoaded& loaded, CDataLoader::TGis& ret);
    void LoadLabels(CReaderRequestResult& result, const CReader::TIds& ids,
                    CReader::TLoaded& loaded, CDataLoader::TLabels& ret);
    void LoadTaxIds(CReaderRequestResult& result, const CReader::TIds& ids,
                    CReader::TLoaded& loaded, CDataLoader::TTaxIds& ret);
    void LoadHashes(CReaderRequestResult& result, const CReader::TIds& ids,
                    CReader::TLoaded& loaded, CDataLoader::TSequenceHashes& ret,
                    CReader::TLoaded& known);
    void LoadLengths(CReaderRequestResult& result, const CReader::TIds& ids,
                     CReader::TLoaded& loaded, CDataLoader::TSequenceLengths& ret);
    void LoadTypes(CReaderRequestResult& result, const CReader::TIds& ids,
                   CReader::TLoaded& loaded, CDataLoader::TSequenceTypes& ret);
    void LoadStates(CReaderRequestResult& result, const CReader::TIds& ids,
                    CReader::TLoaded& loaded, CDataLoader::TSequenceStates& ret);
    void LoadBlobState(CReaderRequestResult& result, const CBlob_id& blob_id);
    void LoadBlobVersion(CReaderRequestResult& result, const CBlob_id& blob_id,
                         const CReader* asking_reader = nullptr);
    void LoadBlobs(CReaderRequestResult& result, const CSeq_id_Handle& seq_id, int mask,
                   const SAnnotSelector* sel);
    void LoadBlobs(CReaderRequestResult& result, const CLoadLockBlobIds& blob_ids, int mask,
                   const SAnnotSelector* sel);
    void LoadBlob(CReaderRequestResult& result, const CBlob_id& blob_id);
    void LoadBlob(CReaderRequestResult& result, const CBlob_Info& blob_info);
    void LoadChunk(CReaderRequestResult& result, const CBlob_id& blob_id, int chunk_id);
    void LoadChunks(CReaderRequestResult& result, const CBlob_id& blob_id,
                    const CReader::TChunkIds& chunk_ids);
    void LoadBlobSet(CReaderRequestResult& result, const CReader::TIds& seq_ids);

    static int CollectStatistics(void);
    static void LogStat(CReadDispatcherCommand& command,
                        CReaderRequestResultRecursion& recursion);
    static void LogStat(CReadDispatcherCommand& command,
                        CReaderRequestResultRecursion& recursion, double size);

private:
    TReaders m_Readers;
    TWriters m_Writers;
    std::map<int, CRef<CProcessor> > m_Processors;
};

} // namespace objects
} // namespace vorn

#endif
