/*
 * Turns ID2 reply data into loaded blobs and chunks, and writes them to the cache in a form that
 * can be read back. The octet strings of a reply are exposed as a byte stream, decompressed if the
 * header says so, and parsed as the object type the header names. The ProcessObjStream readers
 * lead to ProcessData, which checks the reply, parses it, fills the blob under a load lock and
 * then saves. Parsing goes by a corrected copy of the header, so the caller's data stay unchanged.
 * The field order in the Save methods and in the matching ProcessObjStream must stay the same.
 */
#include <objtools/data_loaders/velbrin/processor.hpp>
#include <objtools/data_loaders/velbrin/processors.hpp>
#include <objtools/data_loaders/velbrin/load_lock.hpp>
#include <objtools/data_loaders/velbrin/request_result.hpp>
#include <objtools/data_loaders/velbrin/writer.hpp>
#include "blob_save.hpp"
#include <objmgr/impl/tse_info.hpp>
#include <objmgr/impl/tse_split_info.hpp>
#include <objmgr/impl/tse_chunk_info.hpp>
#include <objmgr/objmgr_exception.hpp>
#include <objmgr/split_parser.hpp>
#include <objects/id2/ID2_Reply_Data.hpp>
#include <objects/seqset/Seq_entry.hpp>
#include <objects/seqsplit/ID2S_Chunk.hpp>
#include <objects/seqsplit/ID2S_Split_Info.hpp>
#include <serial/objcopy.hpp>
#include <serial/objistr.hpp>
#include <serial/objostr.hpp>
#include <util/compress/reader_zlib.hpp>
#include <util/compress/stream.hpp>
#include <util/compress/stream_util.hpp>
#include <corelib/rwstream.hpp>
#include <corelib/vorn_param.hpp>
#include <corelib/vorndiag.hpp>

#include <cstring>
#include <memory>

namespace vorn {
namespace objects {

// On by default; decides whether uncompressed replies are compressed before they are cached.
VORN_PARAM_DECL(bool, VELBRIN, CACHE_RECOMPRESS);
VORN_PARAM_DEF_EX(bool, VELBRIN, CACHE_RECOMPRESS, true, fParam_NoThread,
                  VELBRIN_CACHE_RECOMPRESS);

namespace {

// Both callers run this before SetLoaded, so the master chunk is in place when the blob counts as
// loaded. External-annotation blobs are left out, and so are requests that do not ask for master
// descriptors.
void s_AddWGSMaster(CReaderRequestResult& result, const CBlob_id& blob_id,
                    CLoadLockSetter& setter)
{
    if (!CProcessor_ExtAnnot::IsExtAnnot(blob_id) && result.GetAddWGSMasterDescr()) {
        CProcessor::AddWGSMaster(setter);
    }
}

bool s_CacheRecompress(void)
{
    static CSafeStatic<VORN_PARAM_TYPE(VELBRIN, CACHE_RECOMPRESS)> s_Value;
    return s_Value->Get();
}

[[noreturn]] void s_Fail(const std::string& message)
{
    VORN_THROW(CLoaderException, eLoaderFailed, message);
}

// Reads the octet strings of reply data as one stream, in place.
class COSSReader : public IReader
{
public:
    typedef CID2_Reply_Data::TData TOctetStringSequence;

    // Keeps a reference, so the reply data must outlive the reader and the streams stacked on it.
    explicit COSSReader(const TOctetStringSequence& in)
        : m_Input(in), m_Pos(in.begin()), m_Offset(0)
    {}

    // One call stays within a single octet string and may return fewer bytes than asked for. With
    // strings of 3, 0 and 2 bytes and a count of 10, successive calls give 3 bytes, then 2, then
    // end of file.
    ERW_Result Read(void* buffer, size_t count, size_t* bytes_read) override
    {
        size_t n = 0;
        if (x_Current()) {
            const std::vector<char>& v = **m_Pos;
            n = std::min(count, v.size() - m_Offset);
            std::memcpy(buffer, v.data() + m_Offset, n);
            m_Offset += n;
        }
        if (bytes_read) {
            *bytes_read = n;
        }
        // Zero bytes mean the end of the list, unless zero were asked for.
        return n || count == 0 ? eRW_Success : eRW_Eof;
    }
    ERW_Result PendingCount(size_t* count) override
    {
        *count = x_Current() ? (*m_Pos)->size() - m_Offset : 0;
        return *count ? eRW_Success : eRW_Eof;
    }

private:
    // Moves past used and empty vectors; false at the end of the list.
    bool x_Current(void)
    {
        // A loop and not a single step, because several empty strings may follow one another and
        // an empty one must not look like the end of the data.
        while (m_Pos != m_Input.end() && m_Offset >= (*m_Pos)->size()) {
            ++m_Pos;
            m_Offset = 0;
        }
        return m_Pos != m_Input.end();
    }

    const TOctetStringSequence& m_Input;
    TOctetStringSequence::const_iterator m_Pos;
    size_t m_Offset;
};

// Every write becomes one more octet string.
class COSSWriter : public IWriter
{
public:
    typedef CID2_Reply_Data::TData TOctetStringSequence;

    explicit COSSWriter(TOctetStringSequence& out) : m_Output(out) {}

    ERW_Result Write(const void* buffer, size_t count, size_t* written) override
    {
        const char* p = static_cast<const char*>(buffer);
        // The vector is made with new and its pointer handed to the list. Whoever holds the list
        // has to free it, as x_FixCompression does when it fails.
        m_Output.push_back(new std::vector<char>(p, p + count));
        if (written) {
            *written = count;
        }
        return eRW_Success;
    }
    ERW_Result Flush(void) override { return eRW_Success; }

private:
    TOctetStringSequence& m_Output;
};

// Decompressed bytes past a limit end the read, so that a small reply
// cannot expand without bound.
class CBoundedReader : public IReader
{
public:
    // Takes ownership of the stream. The limit counts bytes over the reader's whole life, not per
    // call.
    CBoundedReader(std::istream* in, size_t limit) : m_In(in), m_Limit(limit), m_Total(0) {}

    ERW_Result Read(void* buffer, size_t count, size_t* bytes_read) override
    {
        m_In->read(static_cast<char*>(buffer), std::streamsize(count));
        size_t n = size_t(m_In->gcount());
        m_Total += n;
        // A total equal to the limit still passes. Past it, this call reports zero bytes, and
        // because the total does not go down, later calls fail as well.
        if (m_Total > m_Limit) {
            // The streams above turn a throw into a plain read fault; say why.
            ERR_POST_XX(1412, 3, "CId2Reader::x_ReadData(): decompressed data exceed "
                        << m_Limit << " bytes");
            if (bytes_read) {
                *bytes_read = 0;
            }
            return eRW_Error;
        }
        if (bytes_read) {
            *bytes_read = n;
        }
        return n || count == 0 ? eRW_Success : eRW_Eof;
    }
    ERW_Result PendingCount(size_t* count) override
    {
        *count = 0;
        // Zero with success says that nothing is known to be waiting, not that the data have
        // ended.
        return eRW_Success;
    }

private:
    std::unique_ptr<std::istream> m_In;
    size_t m_Limit;
    size_t m_Total;
};

struct SHeader
{
    int type, format, compression;
};

// The header as it is to be read; the reply data themselves stay as given.
SHeader s_FixedHeader(const CID2_Reply_Data& data)
{
    // XML with gzip is not taken literally: it is read as binary ASN.1 in qmvzip framing, and a
    // type above 0 is raised by one, so 2 becomes 3 while 0 stays 0. Other headers come back as
    // given.
    SHeader h = {data.GetData_type(), data.GetData_format(), data.GetData_compression()};
    if (h.format == CID2_Reply_Data::eData_format_xml &&
        h.compression == CID2_Reply_Data::eData_compression_gzip) {
        h.format = CID2_Reply_Data::eData_format_asn_binary;
        h.compression = CID2_Reply_Data::eData_compression_qmvzip;
        if (h.type > 0) {
            ++h.type;
        }
    }
    return h;
}

// Stacks the reader and, if needed, a decompressor and the size limit into one stream, which the
// caller must delete. Bytes are taken from data as they are read, so data must outlive the stream.
// A compression not listed throws with the text in unknown, which lets callers report the failure
// under their own name.
std::istream* s_OpenByteStream(const CID2_Reply_Data& data, int compression,
                               const char* unknown)
{
    std::unique_ptr<COSSReader> reader(new COSSReader(data.GetData()));
    switch (compression) {
    case CID2_Reply_Data::eData_compression_none:
        return new CRStream(reader.release(), 0, 0, CRWStreambuf::fOwnsReader);
    case CID2_Reply_Data::eData_compression_gzip: {
        std::unique_ptr<std::istream> raw(
            new CRStream(reader.release(), 0, 0, CRWStreambuf::fOwnsReader));
        // raw stays in its unique_ptr until the decompressing stream exists, so it is freed if the
        // constructor throws. After that fOwnAll makes the new stream delete it, hence the
        // release.
        std::unique_ptr<std::istream> unzip(
            new CCompressionIStream(*raw.get(), new CZipStreamDecompressor(0),
                                    CCompressionStream::fOwnAll));
        raw.release();
        // The limit sits outside the decompressor because it is the expanded size that has to be
        // bounded. Uncompressed data need no such layer, being no larger than the reply already in
        // memory.
        return new CRStream(
            new CBoundedReader(unzip.release(), CProcessor_ID2::kMaxDecompressedSize), 0, 0,
            CRWStreambuf::fOwnsReader);
    }
    case CID2_Reply_Data::eData_compression_qmvzip: {
        std::unique_ptr<std::istream> framed(
            new CRStream(new CQmvZipReader(reader.release(), 1), 0, 0,
                         CRWStreambuf::fOwnsReader));
        return new CRStream(
            new CBoundedReader(framed.release(), CProcessor_ID2::kMaxDecompressedSize), 0, 0,
            CRWStreambuf::fOwnsReader);
    }
    default:
        s_Fail(unknown);
    }
}

// Turns on skipping of unknown members and variants, so that data with fields this build does not
// know can still be parsed. An explicit Never or Always is kept.
void s_SetSkipUnknown(CObjectIStream& in)
{
    ESerialSkipUnknown members = in.UpdateSkipUnknownMembers();
    if (members != eSerialSkipUnknown_Never && members != eSerialSkipUnknown_Always) {
        in.SetSkipUnknownMembers(eSerialSkipUnknown_Yes);
    }
    ESerialSkipUnknown variants = in.UpdateSkipUnknownVariants();
    if (variants != eSerialSkipUnknown_Never && variants != eSerialSkipUnknown_Always) {
        in.SetSkipUnknownVariants(eSerialSkipUnknown_Yes);
    }
}

// Saving never fails the load: a lost cache entry is all that happens.
template<class TWrite>
void s_Save(CReaderRequestResult& result, const CBlob_id& blob_id, int chunk_id,
            CWriter* writer, const CProcessor& processor, TWrite write)
{
    // write runs inside the callback, so work such as the compression in s_ForCache is done when
    // SaveBlobStream asks for the bytes, not before.
    SaveBlobStream(result, blob_id, chunk_id, writer, processor, [&](std::ostream& stream) {
        std::unique_ptr<CObjectOStream> out(CObjectOStream::Open(eSerial_AsnBinary, stream));
        write(*out);
        // Closing pushes out what the object stream has buffered before SaveBlobStream gets its
        // stream back.
        out->Close();
    });
}

// Compressed for the cache on a copy: the reply data given stay as they are.
CConstRef<CID2_Reply_Data> s_ForCache(const CID2_Reply_Data& data)
{
    // XML with gzip is the legacy header of framed binary data: compressing
    // XML would make the stored copy unreadable.
    if (!s_CacheRecompress() ||
        data.GetData_compression() != CID2_Reply_Data::eData_compression_none ||
        data.GetData_format() == CID2_Reply_Data::eData_format_xml) {
        // Nothing is to be changed, so this refers to the caller's own object and no bytes are
        // copied.
        return CConstRef<CID2_Reply_Data>(&data);
    }
    CRef<CID2_Reply_Data> copy(new CID2_Reply_Data);
    copy->SetData_type(data.GetData_type());
    copy->SetData_format(data.GetData_format());
    copy->SetData_compression(data.GetData_compression());
    for (const std::vector<char>* v : data.GetData()) {
        // The strings themselves are copied, not just their pointers, because x_FixCompression
        // deletes the old ones and those must not be the caller's.
        copy->SetData().push_back(new std::vector<char>(*v));
    }
    CProcessor_ID2::x_FixCompression(*copy);
    return copy;
}

} // namespace


// The in-place form of s_FixedHeader. Comparing the format is enough, since a correction always
// changes it. A second call finds binary format and does nothing, so the type is not raised twice.
void CProcessor_ID2::x_FixDataFormat(CID2_Reply_Data& data)
{
    SHeader h = s_FixedHeader(data);
    if (h.format != data.GetData_format()) {
        data.SetData_type(CID2_Reply_Data::TData_type(h.type));
        data.SetData_format(CID2_Reply_Data::TData_format(h.format));
        data.SetData_compression(CID2_Reply_Data::TData_compression(h.compression));
    }
}

// Replaces uncompressed octet strings by compressed ones and sets the header to match; data that
// already have a compression are left alone. If a step throws, data keep their old strings and
// header. What is written here must stay readable for the gzip case of s_OpenByteStream.
void CProcessor_ID2::x_FixCompression(CID2_Reply_Data& data)
{
    if (data.GetData_compression() != CID2_Reply_Data::eData_compression_none) {
        return;
    }
    // Declared outside the try block so that the handler can free what was written so far. The
    // streams are already unwound when the handler runs, so no late flush can add to the list.
    CID2_Reply_Data::TData packed;
    try {
        CWStream raw(new COSSWriter(packed), 0, 0, CRWStreambuf::fOwnsWriter);
        {
            CCompressionOStream zip(raw, new CZipStreamCompressor(ICompression::eLevel_Lowest, 0),
                                    CCompressionStream::fOwnProcessor);
            for (const std::vector<char>* v : data.GetData()) {
                zip.write(v->data(), std::streamsize(v->size()));
            }
            // Writes the end of the compressed stream while raw is still open; the flush after it
            // moves the rest of raw's buffer into packed.
            zip.Finalize();
        }
        raw.flush();
    } catch (...) {
        for (std::vector<char>* v : packed) {
            delete v;
        }
        throw;
    }
    // After the swap packed holds the old strings, so the loop below frees those and not the new
    // ones.
    data.SetData().swap(packed);
    for (std::vector<char>* v : packed) {
        delete v;
    }
    data.SetData_compression(CID2_Reply_Data::eData_compression_gzip);
}

// Opens the data by the corrected header, so legacy replies are accepted too. The caller owns the
// result and must keep data alive while reading from it.
CObjectIStream* CProcessor_ID2::x_OpenDataStream(const CID2_Reply_Data& data)
{
    SHeader h = s_FixedHeader(data);
    ESerialDataFormat format;
    switch (h.format) {
    case CID2_Reply_Data::eData_format_asn_binary: format = eSerial_AsnBinary; break;
    case CID2_Reply_Data::eData_format_asn_text:   format = eSerial_AsnText;   break;
    case CID2_Reply_Data::eData_format_xml:        format = eSerial_Xml;       break;
    default:
        s_Fail("CId2Reader::x_ReadData(): unknown data format");
    }
    std::unique_ptr<std::istream> stream(
        s_OpenByteStream(data, h.compression, "CId2Reader::x_ReadData(): unknown data compression"));
    // If Open throws, the unique_ptr still frees the stream. Once it returns, the object stream is
    // the owner, hence the release.
    CObjectIStream* in = CObjectIStream::Open(format, *stream, eTakeOwnership);
    stream.release();
    return in;
}

// Parses data into object, whose type must match the corrected header type; a mismatch throws
// before the object is read. data_size grows by the stream position at the end, counted after
// decompression, so callers start it at zero and can add up two reads: 100 for split info and 400
// for a skeleton give 500.
void CProcessor_ID2::x_ReadData(const CID2_Reply_Data& data, const CObjectInfo& object,
                                size_t& data_size)
{
    std::unique_ptr<CObjectIStream> in(x_OpenDataStream(data));
    TTypeInfo type = object.GetTypeInfo();
    switch (s_FixedHeader(data).type) {
    case CID2_Reply_Data::eData_type_id2s_split_info:
        if (type != CID2S_Split_Info::GetTypeInfo()) {
            s_Fail("CId2Reader::x_ReadData(): unexpected ID2S-Split-Info");
        }
        break;
    case CID2_Reply_Data::eData_type_id2s_chunk:
        if (type != CID2S_Chunk::GetTypeInfo()) {
            s_Fail("CId2Reader::x_ReadData(): unexpected ID2S-Chunk");
        }
        break;
    case CID2_Reply_Data::eData_type_seq_entry:
        if (type != CSeq_entry::GetTypeInfo()) {
            s_Fail("CId2Reader::x_ReadData(): unexpected Seq-entry");
        }
        break;
    default:
        s_Fail("CId2Reader::x_ReadData(): unknown data type");
    }
    // Hooks and skip rules have to be in place before Read, which applies them while parsing.
    SetSeqEntryReadHooks(*in);
    s_SetSkipUnknown(*in);
    in->Read(object);
    data_size += size_t(in->GetStreamPos());
}

// Copies from stream to stream without building the object in memory. An unlisted data type copies
// nothing, while an unknown format or compression throws from x_OpenDataStream.
void CProcessor_ID2::DumpDataAsText(const CID2_Reply_Data& data, std::ostream& out)
{
    std::unique_ptr<CObjectIStream> in(x_OpenDataStream(data));
    std::unique_ptr<CObjectOStream> text(CObjectOStream::Open(eSerial_AsnText, out));
    TTypeInfo type = nullptr;
    switch (s_FixedHeader(data).type) {
    case CID2_Reply_Data::eData_type_id2s_split_info: type = CID2S_Split_Info::GetTypeInfo(); break;
    case CID2_Reply_Data::eData_type_id2s_chunk:      type = CID2S_Chunk::GetTypeInfo();      break;
    case CID2_Reply_Data::eData_type_seq_entry:       type = CSeq_entry::GetTypeInfo();       break;
    default:
        return;
    }
    CObjectStreamCopier copier(*in, *text);
    copier.Copy(CObjectTypeInfo(type));
}

// Split info is accepted for the main part (-1), a chunk for other ids, and a Seq-entry for the
// main part with split version 0 and no skel. skel must be given when the split info carries no
// skeleton; when it does carry one, skel is neither parsed nor saved.
void CProcessor_ID2::ProcessData(CReaderRequestResult& result, const TBlobId& blob_id,
                                 TBlobState blob_state, TChunkId chunk_id,
                                 const CID2_Reply_Data& data, int split_version,
                                 const CID2_Reply_Data* skel) const
{
    // Legacy headers name the chunk type one lower; branch on what is read.
    int type = s_FixedHeader(data).type;
    switch (type) {
    case CID2_Reply_Data::eData_type_id2s_split_info:
        if (chunk_id != -1) {
            s_Fail("CProcessor_ID2: plain ID2S-Split-Info in non-main reply");
        }
        break;
    case CID2_Reply_Data::eData_type_id2s_chunk:
        if (chunk_id == -1) {
            s_Fail("CProcessor_ID2: ID2S-Chunk in main reply");
        }
        break;
    case CID2_Reply_Data::eData_type_seq_entry:
        if (split_version != 0 || skel) {
            s_Fail("CProcessor_ID2: plain Seq-entry with extra ID2S-Split-Info");
        }
        if (chunk_id != -1) {
            s_Fail("CProcessor_ID2: plain Seq-entry in chunk reply");
        }
        break;
    default:
        s_Fail("CProcessor_ID2: invalid data type: " + std::to_string(type));
    }
    if (chunk_id != -1 && !CLoadLockBlob(result, blob_id).IsLoaded()) {
        // a chunk has nowhere to go before its blob's split information
        s_Fail("CProcessor_ID2: chunk " + std::to_string(chunk_id) + " of unloaded blob " +
               blob_id.ToString());
    }
    CLoadLockBlob blob(result, blob_id, chunk_id);
    // A reply for something already loaded is an error. The IsLoaded tests on the setters below
    // guard the filling steps once more.
    if (blob.IsLoadedChunk()) {
        s_Fail("CProcessor_ID2: double load of " + blob_id.ToString() + "/" +
               std::to_string(chunk_id));
    }
    size_t data_size = 0;
    CWriter* writer = m_Dispatcher->GetWriter(result, CWriter::eBlobWriter);
    switch (type) {
    case CID2_Reply_Data::eData_type_id2s_split_info: {
        CRef<CID2S_Split_Info> split(new CID2S_Split_Info);
        {
            CReaderRequestResultRecursion r(result);
            x_ReadData(data, CObjectInfo(split.GetPointer(), split->GetThisTypeInfo()), data_size);
            LogStat(r, blob_id, CVBRequestStatistics::eStat_ParseSplitData,
                    "CProcessor_ID2: parsed split info", double(data_size));
        }
        // Remembered now because SetSkeleton below makes IsSetSkeleton true, while the way of
        // saving depends on what the reply itself held.
        bool with_skeleton = split->IsSetSkeleton();
        if (!with_skeleton) {
            if (!skel) {
                s_Fail("CProcessor_ID2: ID2S-Split-Info without skeleton Seq-entry");
            }
            CReaderRequestResultRecursion r(result);
            x_ReadData(*skel, CObjectInfo(&split->SetSkeleton(), split->SetSkeleton().GetThisTypeInfo()), data_size);
            LogStat(r, blob_id, CVBRequestStatistics::eStat_ParseChunkData,
                    "CProcessor_ID2: parsed Seq-entry", double(data_size));
        }
        result.SetAndSaveBlobState(blob_id, blob_state);
        {
            CLoadLockSetter setter(blob);
            if (!setter.IsLoaded()) {
                setter.GetSplitInfo().SetSplitVersion(split_version);
                // Gis are shifted before Attach, so that the blob is built from the shifted ones.
                // The split version and the master chunk also go in before SetLoaded.
                OffsetAllGisToOM(*split);
                CSplitParser::Attach(*setter.GetTSE_LoadLock(), *split);
                s_AddWGSMaster(result, blob_id, setter);
                setter.SetLoaded();
            }
        }
        // Split info with its own skeleton is stored alone; otherwise both replies are stored,
        // since reading the split info back needs skel again. The casts rely on the dispatcher
        // returning the processor of the type asked for.
        if (with_skeleton) {
            static_cast<const CProcessor_ID2_Split&>(
                m_Dispatcher->GetProcessor(eType_ID2_Split))
                .SaveSplitData(result, blob_id, blob_state, chunk_id, writer, split_version,
                               data);
        } else {
            static_cast<const CProcessor_ID2AndSkel&>(
                m_Dispatcher->GetProcessor(eType_ID2AndSkel))
                .SaveDataAndSkel(result, blob_id, blob_state, chunk_id, writer, split_version,
                                 data, *skel);
        }
        break;
    }
    case CID2_Reply_Data::eData_type_id2s_chunk: {
        // A chunk fills a place that the split info already describes, so neither the blob state
        // nor a master chunk is set here.
        CLoadLockSetter setter(blob, chunk_id);
        if (!setter.IsLoaded()) {
            CRef<CID2S_Chunk> chunk(new CID2S_Chunk);
            {
                CReaderRequestResultRecursion r(result);
                x_ReadData(data, CObjectInfo(chunk.GetPointer(), chunk->GetThisTypeInfo()), data_size);
                OffsetAllGisToOM(*chunk);
                CSplitParser::Load(setter.GetSplitInfo().GetChunk(chunk_id), *chunk);
                LogStat(r, blob_id, chunk_id, CVBRequestStatistics::eStat_ParseChunkData,
                        "CProcessor_ID2: parsed split chunk", double(data_size));
            }
            setter.SetLoaded();
            SaveData(result, blob_id, blob_state, chunk_id, writer, data);
        }
        break;
    }
    case CID2_Reply_Data::eData_type_seq_entry: {
        CRef<CSeq_entry> entry(new CSeq_entry);
        {
            CReaderRequestResultRecursion r(result);
            x_ReadData(data, CObjectInfo(entry.GetPointer(), entry->GetThisTypeInfo()), data_size);
            LogStat(r, blob_id, CVBRequestStatistics::eStat_ParseBlobData,
                    "CProcessor_ID2: parsed Seq-entry", double(data_size));
        }
        result.SetAndSaveBlobState(blob_id, blob_state);
        {
            CLoadLockSetter setter(blob);
            if (!setter.IsLoaded()) {
                // The same order as for split info: shift the gis, hand over the entry, then
                // derive the master from its sequence ids, and mark it loaded last.
                OffsetAllGisToOM(*entry);
                setter.SetSeq_entry(*entry);
                s_AddWGSMaster(result, blob_id, setter);
                setter.SetLoaded();
            }
        }
        // The header is tested as given, not as corrected. A legacy reply therefore takes the
        // SaveData path with its header kept, and is corrected again when it is read back. Plain
        // binary data take the other path when recompression is off.
        if (data.GetData_format() != CID2_Reply_Data::eData_format_asn_binary ||
            data.GetData_compression() != CID2_Reply_Data::eData_compression_none ||
            s_CacheRecompress()) {
            SaveData(result, blob_id, blob_state, chunk_id, writer, data);
        } else if (writer) {
            // kept as it came: the state, then the entry's own bytes
            static_cast<const CProcessor_St_SE&>(m_Dispatcher->GetProcessor(eType_St_SE))
                .SaveBlob(result, blob_id, chunk_id, blob_state, writer, data.GetData());
        }
        break;
    }
    }
}

// The data go through s_ForCache, so the cached header may say gzip where the reply said no
// compression.
void CProcessor_ID2::SaveData(CReaderRequestResult& result, const TBlobId& blob_id,
                              TBlobState blob_state, TChunkId chunk_id, CWriter* writer,
                              const CID2_Reply_Data& data) const
{
    s_Save(result, blob_id, chunk_id, writer, *this, [&](CObjectOStream& out) {
        SaveData(out, blob_state, *s_ForCache(data));
    });
}

// The order is the storage format: ProcessObjStream reads the state first and then the reply data.
void CProcessor_ID2::SaveData(CObjectOStream& out, TBlobState blob_state,
                              const CID2_Reply_Data& data)
{
    out.WriteInt4(blob_state);
    out.Write(&data, data.GetThisTypeInfo());
}

void CProcessor_ID2_Split::SaveSplitData(CReaderRequestResult& result, const TBlobId& blob_id,
                                         TBlobState blob_state, TChunkId chunk_id,
                                         CWriter* writer, int split_version,
                                         const CID2_Reply_Data& data) const
{
    s_Save(result, blob_id, chunk_id, writer, *this, [&](CObjectOStream& out) {
        SaveSplitData(out, blob_state, split_version, *s_ForCache(data));
    });
}

// The split version goes between state and data, where ProcessObjStream of this class expects it.
// It has to be stored because ProcessData takes it as a separate argument.
void CProcessor_ID2_Split::SaveSplitData(CObjectOStream& out, TBlobState blob_state,
                                         int split_version, const CID2_Reply_Data& data)
{
    out.WriteInt4(blob_state);
    out.WriteInt4(split_version);
    out.Write(&data, data.GetThisTypeInfo());
}

void CProcessor_ID2AndSkel::SaveDataAndSkel(CReaderRequestResult& result,
                                            const TBlobId& blob_id, TBlobState blob_state,
                                            TChunkId chunk_id, CWriter* writer,
                                            int split_version,
                                            const CID2_Reply_Data& split_data,
                                            const CID2_Reply_Data& skel) const
{
    // The two replies are prepared separately, so one may be compressed here while the other stays
    // as it came; both carry their own header.
    s_Save(result, blob_id, chunk_id, writer, *this, [&](CObjectOStream& out) {
        SaveDataAndSkel(out, blob_state, split_version, *s_ForCache(split_data),
                        *s_ForCache(skel));
    });
}

// Split info goes first and the skeleton second. Both have the same serial type, so a swap would
// not show while reading them back, but ProcessData would then throw on a Seq-entry that comes
// with a skel.
void CProcessor_ID2AndSkel::SaveDataAndSkel(CObjectOStream& out, TBlobState blob_state,
                                            int split_version,
                                            const CID2_Reply_Data& split_data,
                                            const CID2_Reply_Data& skel)
{
    out.WriteInt4(blob_state);
    out.WriteInt4(split_version);
    out.Write(&split_data, split_data.GetThisTypeInfo());
    out.Write(&skel, skel.GetThisTypeInfo());
}

// Reads back what SaveData wrote. The inner scope ends before ProcessData, so reading is logged
// apart from parsing. This form holds no split version or skeleton, so none is passed on.
void CProcessor_ID2::ProcessObjStream(CReaderRequestResult& result, const TBlobId& blob_id,
                                      TChunkId chunk_id, CObjectIStream& in) const
{
    TBlobState state;
    CID2_Reply_Data data;
    {
        CReaderRequestResultRecursion r(result);
        state = in.ReadInt4();
        in.Read(&data, data.GetThisTypeInfo());
        LogStat(r, blob_id, chunk_id, CVBRequestStatistics::eStat_LoadBlobData,
                "CProcessor_ID2: read data", double(in.GetStreamPos()));
    }
    ProcessData(result, blob_id, state, chunk_id, data);
}

// Mirrors SaveSplitData. No skeleton reply is stored in this form, so the split info has to
// contain its own.
void CProcessor_ID2_Split::ProcessObjStream(CReaderRequestResult& result,
                                            const TBlobId& blob_id, TChunkId chunk_id,
                                            CObjectIStream& in) const
{
    TBlobState state;
    int split_version;
    CID2_Reply_Data data;
    {
        CReaderRequestResultRecursion r(result);
        state = in.ReadInt4();
        split_version = in.ReadInt4();
        in.Read(&data, data.GetThisTypeInfo());
        LogStat(r, blob_id, chunk_id, CVBRequestStatistics::eStat_LoadSplitData,
                "CProcessor_ID2_Split: read skel", double(in.GetStreamPos()));
    }
    ProcessData(result, blob_id, state, chunk_id, data, split_version);
}

// Reads both replies in the order SaveDataAndSkel wrote them and passes the skeleton on by
// address; ProcessData parses it if the split info has none.
void CProcessor_ID2AndSkel::ProcessObjStream(CReaderRequestResult& result,
                                             const TBlobId& blob_id, TChunkId chunk_id,
                                             CObjectIStream& in) const
{
    TBlobState state;
    int split_version;
    CID2_Reply_Data split_data, skel;
    {
        CReaderRequestResultRecursion r(result);
        state = in.ReadInt4();
        split_version = in.ReadInt4();
        in.Read(&split_data, split_data.GetThisTypeInfo());
        in.Read(&skel, skel.GetThisTypeInfo());
        LogStat(r, blob_id, chunk_id, CVBRequestStatistics::eStat_LoadSplitData,
                "CProcessor_ID2AndSkel: read skel", double(in.GetStreamPos()));
    }
    ProcessData(result, blob_id, state, chunk_id, split_data, split_version, &skel);
}

// Decompresses a reply and hands the bytes to this processor's own ProcessStream. Here the header
// is taken as given: a legacy one says XML and is refused, as is qmvzip, while binary data that
// are uncompressed or gzip pass. The data type is not looked at, so the caller must pick a
// processor that can read the content.
void CProcessor::ProcessBlobFromID2Data(CReaderRequestResult& result, const TBlobId& blob_id,
                                        TChunkId chunk_id, const CID2_Reply_Data& data) const
{
    if (!data.IsSetData()) {
        s_Fail("CProcessor::ProcessBlobFromID2Data() no data");
    }
    if (data.GetData_format() != CID2_Reply_Data::eData_format_asn_binary ||
        data.GetData_compression() == CID2_Reply_Data::eData_compression_qmvzip) {
        s_Fail("CProcessor::ProcessBlobFromID2Data() is not implemented");
    }
    std::unique_ptr<std::istream> stream(s_OpenByteStream(
        data, data.GetData_compression(), "CProcessor::ProcessBlobFromID2Data() is not implemented"));
    ProcessStream(result, blob_id, chunk_id, *stream);
}

} // namespace objects
} // namespace vorn
