#ifndef OBJTOOLS_DATA_LOADERS_VELBRIN___WRITER__HPP
#define OBJTOOLS_DATA_LOADERS_VELBRIN___WRITER__HPP

/// @file writer.hpp
/// Base of the writers that keep what the readers loaded.

#include <objtools/data_loaders/velbrin/reader.hpp>

#include <iosfwd>
#include <list>
#include <vector>

namespace vorn {

class CByteSource;
class CByteSourceReader;

namespace objects {

class CProcessor;
class CBlob_id;
class CReaderRequestResult;

/// Saves what is already loaded in the request's load locks.  A stored
/// blob is the processor tag (type, then magic, host order) and then that
/// processor's payload.
class CWriter : public CObject
{
public:
    /// Output of one stored blob or chunk; released without Close, what was
    /// written is discarded.
    class CBlobStream : public CObject
    {
    public:
        ~CBlobStream(void) override {}
        virtual bool CanWrite(void) const = 0;
        virtual std::ostream& operator*(void) = 0;
        virtual void Close(void) = 0;
        virtual void Abort(void) = 0;
    };

    enum EType {
        eBlobWriter = 0,
        eIdWriter   = 1
    };
    typedef TPluginManagerParamTree TParamTree;

    ~CWriter(void) override {}

    virtual void SaveSeq_idSeq_ids(CReaderRequestResult& result, const CSeq_id_Handle& seq_id) = 0;
    virtual void SaveSeq_idGi(CReaderRequestResult& result, const CSeq_id_Handle& seq_id) = 0;
    virtual void SaveSeq_idAccVer(CReaderRequestResult& result, const CSeq_id_Handle& seq_id) = 0;
    virtual void SaveSeq_idLabel(CReaderRequestResult& result, const CSeq_id_Handle& seq_id) = 0;
    virtual void SaveSeq_idTaxId(CReaderRequestResult& result, const CSeq_id_Handle& seq_id) = 0;
    virtual void SaveSequenceHash(CReaderRequestResult& result, const CSeq_id_Handle& seq_id) = 0;
    virtual void SaveSequenceLength(CReaderRequestResult& result,
                                    const CSeq_id_Handle& seq_id) = 0;
    virtual void SaveSequenceType(CReaderRequestResult& result, const CSeq_id_Handle& seq_id) = 0;
    virtual void SaveSeq_idBlob_ids(CReaderRequestResult& result, const CSeq_id_Handle& seq_id,
                                    const SAnnotSelector* sel) = 0;
    virtual void SaveBlobState(CReaderRequestResult& result, const CBlob_id& blob_id,
                               int state) = 0;
    virtual void SaveBlobVersion(CReaderRequestResult& result, const CBlob_id& blob_id,
                                 int version) = 0;
    /// Null when this writer cannot store the blob.
    virtual CRef<CBlobStream> OpenBlobStream(CReaderRequestResult& result,
                                             const CBlob_id& blob_id, int chunk_id,
                                             const CProcessor& processor) = 0;

    virtual bool CanWrite(EType type) const = 0;
    virtual void InitializeCache(CReaderCacheManager& cache_manager, const TParamTree* params);
    virtual void ResetCache(void);

    static void WriteInt(std::ostream& stream, int value);
    /// Throws when the reader stops before its end.
    static void WriteBytes(std::ostream& stream, CRef<CByteSourceReader> reader);
    static void WriteBytes(std::ostream& stream, CRef<CByteSource> source);
    static void WriteBytes(std::ostream& stream, const std::vector<char>& data);
    static void WriteBytes(std::ostream& stream, const std::list<std::vector<char>*>& chunks);
    static void WriteProcessorTag(std::ostream& stream, const CProcessor& processor);
};

} // namespace objects

template<>
struct CInterfaceVersion<objects::CWriter>
{
    static const char* GetName(void) { return "xwriter"; }
    static CVersionInfo GetVersion(void) { return CVersionInfo(6, 1, 0); }
};

} // namespace vorn

#endif
