/*
 * Declares the processors that turn one kind of blob data into a loaded blob, and write it back
 * out for a cache. A processor is built over the read dispatcher, names itself through GetType and
 * GetMagic, and handles data in ProcessObjStream or ProcessStream, passing what it finds to the
 * CReaderRequestResult of the call. The SNP classes derive from the plain form they extend and
 * replace its type, magic and stream entry point while inheriting its helpers. The stored form
 * adds a blob state, so its readers, writers and SaveBlob overloads have to agree on where that
 * state stands.
 */
#ifndef OBJTOOLS_DATA_LOADERS_VELBRIN___PROCESSORS__HPP
#define OBJTOOLS_DATA_LOADERS_VELBRIN___PROCESSORS__HPP

/// @file processors.hpp
/// Processors of blobs that arrive as one object: an ID1 reply or a
/// Seq-entry, and the stored forms "ID1r", "StSE" and "SEST"; and of the
/// blobs made up locally: external-annotation and annotation-info stubs.

#include <objtools/data_loaders/velbrin/processor.hpp>
#include <util/bytesrc.hpp>

#include <iosfwd>
#include <list>
#include <utility>
#include <vector>

namespace vorn {
namespace objects {

class CBlob_Info;
class CID1server_back;
class CLoadLockSetter;
class CSeq_entry;

class CProcessor_ID1 : public CProcessor
{
public:
    // A CRef can be null, so the pair is able to give a blob state with no entry. Test the first
    // half before using it.
    typedef std::pair<CRef<CSeq_entry>, TBlobState> TSeqEntryInfo;

    explicit CProcessor_ID1(CReadDispatcher& dispatcher) : CProcessor(dispatcher) {}
    EType GetType(void) const override;
    Uint4 GetMagic(void) const override;

    void ProcessObjStream(CReaderRequestResult& result, const TBlobId& blob_id,
                          TChunkId chunk_id, CObjectIStream& obj_stream) const override;

    // The reply is taken by non-const reference, unlike in GetVersion and SaveBlob, so a caller
    // must not count on finding it unchanged afterwards.
    TSeqEntryInfo GetSeq_entry(CReaderRequestResult& result, const TBlobId& blob_id,
                               CID1server_back& reply) const;
    /// -1 when the reply carries none.  A blob-state with no absolute
    /// value in an int is an invalid reply.
    int GetVersion(const CID1server_back& reply) const;

    void SaveBlob(CReaderRequestResult& result, const TBlobId& blob_id, TChunkId chunk_id,
                  CWriter* writer, CRef<CByteSource> bytes) const;
    // Starts from the decoded reply, where the overload above takes bytes that were already
    // captured and need no new serialization.
    void SaveBlob(CReaderRequestResult& result, const TBlobId& blob_id, TChunkId chunk_id,
                  CWriter* writer, const CID1server_back& reply) const;
};

// GetSeq_entry, GetVersion and SaveBlob are inherited and not virtual, so a change to them in
// CProcessor_ID1 changes this class too.
class CProcessor_ID1_SNP : public CProcessor_ID1
{
public:
    explicit CProcessor_ID1_SNP(CReadDispatcher& dispatcher) : CProcessor_ID1(dispatcher) {}
    EType GetType(void) const override;
    Uint4 GetMagic(void) const override;

    void ProcessObjStream(CReaderRequestResult& result, const TBlobId& blob_id,
                          TChunkId chunk_id, CObjectIStream& obj_stream) const override;
};

class CProcessor_SE : public CProcessor
{
public:
    explicit CProcessor_SE(CReadDispatcher& dispatcher) : CProcessor(dispatcher) {}
    EType GetType(void) const override;
    Uint4 GetMagic(void) const override;

    void ProcessObjStream(CReaderRequestResult& result, const TBlobId& blob_id,
                          TChunkId chunk_id, CObjectIStream& obj_stream) const override;

    // The caller passes in its own load setter, so it must have obtained that setter for the same
    // blob_id before asking for a writer.
    CWriter* x_GetWriterToSaveBlob(CReaderRequestResult& result, const TBlobId& blob_id,
                                   CLoadLockSetter& setter, const char* processor_name) const;
};

class CProcessor_SE_SNP : public CProcessor_SE
{
public:
    explicit CProcessor_SE_SNP(CReadDispatcher& dispatcher) : CProcessor_SE(dispatcher) {}
    EType GetType(void) const override;
    Uint4 GetMagic(void) const override;

    void ProcessObjStream(CReaderRequestResult& result, const TBlobId& blob_id,
                          TChunkId chunk_id, CObjectIStream& obj_stream) const override;
};

class CProcessor_St_SE : public CProcessor_SE
{
public:
    explicit CProcessor_St_SE(CReadDispatcher& dispatcher) : CProcessor_SE(dispatcher) {}
    EType GetType(void) const override;
    Uint4 GetMagic(void) const override;

    void ProcessObjStream(CReaderRequestResult& result, const TBlobId& blob_id,
                          TChunkId chunk_id, CObjectIStream& obj_stream) const override;

    // An object stream reads ahead into its own buffer, so what follows the state has to be read
    // through the same obj_stream. Code that goes on with the raw stream needs the std::istream
    // overload instead.
    static TBlobState ReadBlobState(CObjectIStream& obj_stream);
    /// Leaves the stream exactly after the state's INTEGER.
    static TBlobState ReadBlobState(std::istream& stream);
    // Mirrors ReadBlobState. Both sides must change together, or blobs already stored can no
    // longer be read.
    static void WriteBlobState(CObjectOStream& obj_stream, TBlobState blob_state);
    static void WriteBlobState(std::ostream& stream, TBlobState blob_state);

    void SaveBlob(CReaderRequestResult& result, const TBlobId& blob_id, TChunkId chunk_id,
                  TBlobState blob_state, CWriter* writer, CRef<CByteSourceReader> reader) const;
    void SaveBlob(CReaderRequestResult& result, const TBlobId& blob_id, TChunkId chunk_id,
                  TBlobState blob_state, CWriter* writer, CRef<CByteSource> bytes) const;
    // Takes the body in several buffers, which need not be joined first. The list holds plain
    // pointers, so the vectors must stay alive during the call.
    void SaveBlob(CReaderRequestResult& result, const TBlobId& blob_id, TChunkId chunk_id,
                  TBlobState blob_state, CWriter* writer,
                  const std::list<std::vector<char>*>& data) const;
    void SaveBlob(CReaderRequestResult& result, const TBlobId& blob_id, TChunkId chunk_id,
                  TBlobState blob_state, CWriter* writer, const CSeq_entry& entry) const;
    // Takes a state and no data, for a blob whose absence is itself the answer to be kept.
    void SaveNoBlob(CReaderRequestResult& result, const TBlobId& blob_id, TChunkId chunk_id,
                    TBlobState blob_state, CWriter* writer) const;
};

class CProcessor_St_SE_SNPT : public CProcessor_St_SE
{
public:
    explicit CProcessor_St_SE_SNPT(CReadDispatcher& dispatcher) : CProcessor_St_SE(dispatcher) {}
    EType GetType(void) const override;
    Uint4 GetMagic(void) const override;

    // Overrides the raw stream entry point rather than ProcessObjStream, because binary SNP tables
    // are read from a plain stream, as CSeq_annot_SNP_Info_Reader::Read does.
    void ProcessStream(CReaderRequestResult& result, const TBlobId& blob_id,
                       TChunkId chunk_id, std::istream& stream) const override;

    // The entry and set_info belong together: features packed into tables while parsing are held
    // by set_info, so both must come from the same blob.
    void SaveSNPBlob(CReaderRequestResult& result, const TBlobId& blob_id, TChunkId chunk_id,
                     CWriter* writer, const CSeq_entry& entry, TBlobState blob_state,
                     const CTSE_SetObjectInfo& set_info) const;
};

/// External-annotation blobs: never fetched, a stub whose one chunk
/// declares the annotations and the sequence they are on.
class CProcessor_ExtAnnot : public CProcessor
{
public:
    explicit CProcessor_ExtAnnot(CReadDispatcher& dispatcher) : CProcessor(dispatcher) {}
    EType GetType(void) const override;
    Uint4 GetMagic(void) const override;

    /// The stored form carries nothing but the tag: the stream is not read.
    void ProcessStream(CReaderRequestResult& result, const TBlobId& blob_id,
                       TChunkId chunk_id, std::istream& stream) const override;
    // Needs no stream, so a reader can make the stub directly from the blob id without any stored
    // bytes.
    void Process(CReaderRequestResult& result, const TBlobId& blob_id,
                 TChunkId chunk_id) const;

    static bool IsExtAnnot(const TBlobId& blob_id);
    // Narrows the test to one chunk of the blob, so a caller that handles chunks should use this
    // overload.
    static bool IsExtAnnot(const TBlobId& blob_id, TChunkId chunk_id);
};

/// Blobs described by annotation information; never registered.
class CProcessor_AnnotInfo : public CProcessor
{
public:
    explicit CProcessor_AnnotInfo(CReadDispatcher& dispatcher) : CProcessor(dispatcher) {}
    EType GetType(void) const override;
    Uint4 GetMagic(void) const override;

    // Static, so it is called without a processor object; all it learns about the blob comes from
    // blob_info.
    static void LoadBlob(CReaderRequestResult& result, const CBlob_Info& blob_info);
};

} // namespace objects
} // namespace vorn

#endif
