#include <util/bytesrc.hpp>
#include <util/util_exception.hpp>

#include <corelib/stream_utils.hpp>

#include <cstring>

namespace vorn {

static const int kErrCodeByteSrc = 206;

CByteSource::~CByteSource(void) {}
CByteSourceReader::~CByteSourceReader(void) {}

bool CByteSourceReader::EndOfData(void) const
{
    return true;
}

CRef<CSubSourceCollector>
CByteSourceReader::SubSource(size_t /*prepend*/, CRef<CSubSourceCollector> parent)
{
    return CRef<CSubSourceCollector>(new CMemorySourceCollector(parent));
}

bool CByteSourceReader::Pushback(const char* /*data*/, size_t size)
{
    if (size == 0) {
        return true;
    }
    ERR_POST_XX(kErrCodeByteSrc, 1,
                Error << "CByteSourceReader::Pushback: unable to push back "
                << size << " byte(s)");
    return false;
}

void CByteSourceReader::Seekg(std::streampos /*pos*/)
{
    VORN_THROW(CUtilException, eWrongCommand,
               "CByteSourceReader::Seekg: unable to seek");
}


CSubSourceCollector::CSubSourceCollector(CRef<CSubSourceCollector> parent)
    : m_ParentCollector(parent)
{
}

CSubSourceCollector::~CSubSourceCollector(void) {}

void CSubSourceCollector::AddChunk(const char* buffer, size_t bufferLength)
{
    if (m_ParentCollector) {
        m_ParentCollector->AddChunk(buffer, bufferLength);
    }
}


/////////////////////////////////////////////////////////////////////////////

CStreamByteSource::CStreamByteSource(CVornIstream& in)
    : m_Stream(&in)
{
}

CStreamByteSource::~CStreamByteSource(void) {}

CRef<CByteSourceReader> CStreamByteSource::Open(void)
{
    return CRef<CByteSourceReader>(new CStreamByteSourceReader(this, m_Stream));
}

CFStreamByteSource::CFStreamByteSource(CVornIstream& in)
    : CStreamByteSource(in)
{
}

static CVornIstream* s_OpenFile(const std::string& name, bool binary)
{
    std::ifstream* in = new std::ifstream(
        name.c_str(), binary ? std::ios::in | std::ios::binary : std::ios::in);
    if (!*in) {
        delete in;
        VORN_THROW(CUtilException, eNoInput, "file not found: " + name);
    }
    return in;
}

CFStreamByteSource::CFStreamByteSource(const std::string& fileName, bool binary)
    : CStreamByteSource(*s_OpenFile(fileName, binary))
{
}

CFStreamByteSource::~CFStreamByteSource(void)
{
    delete m_Stream;
}


CStreamByteSourceReader::CStreamByteSourceReader(const CByteSource* source,
                                                 CVornIstream* stream)
    : m_Source(source), m_Stream(stream)
{
}

CStreamByteSourceReader::~CStreamByteSourceReader(void) {}

size_t CStreamByteSourceReader::Read(char* buffer, size_t bufferLength)
{
    std::streamsize n = CStreamUtils::Readsome(*m_Stream, buffer,
                                               (std::streamsize) bufferLength);
    return n > 0 ? (size_t) n : 0;
}

bool CStreamByteSourceReader::EndOfData(void) const
{
    return m_Stream->eof();
}

bool CStreamByteSourceReader::Pushback(const char* data, size_t size)
{
    if (size) {
        CStreamUtils::x_Pushback(*m_Stream, data, (std::streamsize) size);
    }
    m_Stream->clear();
    return true;
}

void CStreamByteSourceReader::Seekg(std::streampos pos)
{
    m_Stream->clear();
    m_Stream->seekg(pos);
    if (m_Stream->fail()) {
        VORN_THROW(CIOException, eRead, "Failed to set read position");
    }
}


/////////////////////////////////////////////////////////////////////////////

CFileByteSource::CFileByteSource(const std::string& name, bool binary)
    : m_FileName(name), m_Binary(binary)
{
}

CFileByteSource::CFileByteSource(const CFileByteSource& file)
    : CByteSource(), m_FileName(file.m_FileName), m_Binary(file.m_Binary)
{
}

CFileByteSource::~CFileByteSource(void) {}

CRef<CByteSourceReader> CFileByteSource::Open(void)
{
    return CRef<CByteSourceReader>(new CFileByteSourceReader(this));
}

CSubFileByteSource::CSubFileByteSource(const CFileByteSource& file,
                                       std::streampos start,
                                       std::streamoff length)
    : CFileByteSource(file), m_Start(start), m_Length(length)
{
}

CSubFileByteSource::~CSubFileByteSource(void) {}

CRef<CByteSourceReader> CSubFileByteSource::Open(void)
{
    return CRef<CByteSourceReader>(
        new CSubFileByteSourceReader(this, m_Start, m_Length));
}


CFileByteSourceReader::CFileByteSourceReader(const CFileByteSource* source)
    : CStreamByteSourceReader(source, &m_FStream),
      m_FileSource(source),
      m_FStream(source->GetFileName().c_str(),
                source->IsBinary() ? std::ios::in | std::ios::binary
                                   : std::ios::in)
{
    if (!m_FStream) {
        VORN_THROW(CUtilException, eNoInput,
                   "file not found: " + source->GetFileName());
    }
}

CFileByteSourceReader::~CFileByteSourceReader(void) {}

CRef<CSubSourceCollector>
CFileByteSourceReader::SubSource(size_t prepend, CRef<CSubSourceCollector> parent)
{
    std::streampos start = m_Stream->tellg() - std::streamoff(prepend);
    return CRef<CSubSourceCollector>(
        new CFileSourceCollector(m_FileSource, start, parent));
}


CSubFileByteSourceReader::CSubFileByteSourceReader(const CFileByteSource* source,
                                                   std::streampos start,
                                                   std::streamoff length)
    : CFileByteSourceReader(source), m_Length(length)
{
    m_Stream->seekg(start);
}

CSubFileByteSourceReader::~CSubFileByteSourceReader(void) {}

size_t CSubFileByteSourceReader::Read(char* buffer, size_t bufferLength)
{
    if (m_Length <= 0) {
        return 0;
    }
    if (std::streamoff(bufferLength) > m_Length) {
        bufferLength = size_t(m_Length);
    }
    size_t n = CFileByteSourceReader::Read(buffer, bufferLength);
    m_Length -= std::streamoff(n);
    return n;
}

bool CSubFileByteSourceReader::EndOfData(void) const
{
    return m_Length <= 0;
}


/////////////////////////////////////////////////////////////////////////////

CWriterByteSourceReader::CWriterByteSourceReader(CVornIstream* stream,
                                                 IWriter* writer)
    : CStreamByteSourceReader(0, stream), m_Writer(writer)
{
}

CWriterByteSourceReader::~CWriterByteSourceReader(void) {}

CRef<CSubSourceCollector>
CWriterByteSourceReader::SubSource(size_t, CRef<CSubSourceCollector> parent)
{
    return CRef<CSubSourceCollector>(
        new CWriterSourceCollector(m_Writer, eNoOwnership, parent));
}


CIRByteSourceReader::CIRByteSourceReader(IReader* reader)
    : m_Reader(reader), m_EOF(false)
{
}

CIRByteSourceReader::~CIRByteSourceReader(void) {}

size_t CIRByteSourceReader::Read(char* buffer, size_t bufferLength)
{
    size_t n = 0;
    if (m_Reader->Read(buffer, bufferLength, &n) == eRW_Eof) {
        m_EOF = true;
    }
    return n;
}

bool CIRByteSourceReader::EndOfData(void) const
{
    return m_EOF;
}


CWriterCopyByteSourceReader::CWriterCopyByteSourceReader(CByteSourceReader* reader,
                                                         IWriter* writer)
    : m_Reader(reader), m_Writer(writer)
{
}

CWriterCopyByteSourceReader::~CWriterCopyByteSourceReader(void) {}

size_t CWriterCopyByteSourceReader::Read(char* buffer, size_t bufferLength)
{
    return m_Reader->Read(buffer, bufferLength);
}

bool CWriterCopyByteSourceReader::EndOfData(void) const
{
    return m_Reader->EndOfData();
}

CRef<CSubSourceCollector>
CWriterCopyByteSourceReader::SubSource(size_t, CRef<CSubSourceCollector> parent)
{
    return CRef<CSubSourceCollector>(
        new CWriterSourceCollector(m_Writer, eNoOwnership, parent));
}


/////////////////////////////////////////////////////////////////////////////

CMemoryChunk::CMemoryChunk(const char* data, size_t dataSize,
                           CRef<CMemoryChunk> prevChunk)
    : m_Data(new char[dataSize ? dataSize : 1]), m_DataSize(dataSize)
{
    if (dataSize) {
        memcpy(m_Data, data, dataSize);
    }
    if (prevChunk) {
        prevChunk->m_NextChunk.Reset(this);
    }
}

CMemoryChunk::~CMemoryChunk(void)
{
    delete[] m_Data;
    // Release the rest of the chain without one nested destructor per chunk
    CRef<CMemoryChunk> next;
    next.Swap(m_NextChunk);
    while (next  &&  next->ReferencedOnlyOnce()) {
        CRef<CMemoryChunk> after;
        after.Swap(next->m_NextChunk);
        next.Swap(after);
        // `after` (the chunk just detached) is released here, childless
    }
}

void CMemoryChunk::SetNextChunk(CRef<CMemoryChunk> chunk)
{
    m_NextChunk = chunk;
}


CMemoryByteSource::CMemoryByteSource(CConstRef<CMemoryChunk> bytes)
    : m_Bytes(bytes)
{
}

CMemoryByteSource::~CMemoryByteSource(void) {}

CRef<CByteSourceReader> CMemoryByteSource::Open(void)
{
    return CRef<CByteSourceReader>(new CMemoryByteSourceReader(m_Bytes));
}


CMemoryByteSourceReader::CMemoryByteSourceReader(CConstRef<CMemoryChunk> bytes)
    : m_CurrentChunk(bytes), m_CurrentChunkOffset(0)
{
}

CMemoryByteSourceReader::~CMemoryByteSourceReader(void) {}

size_t CMemoryByteSourceReader::Read(char* buffer, size_t bufferLength)
{
    if (!m_CurrentChunk) {
        return 0;
    }
    while (m_CurrentChunkOffset == m_CurrentChunk->GetDataSize()) {
        CConstRef<CMemoryChunk> next(m_CurrentChunk->GetNextChunk());
        m_CurrentChunk = next;
        m_CurrentChunkOffset = 0;
        if (!m_CurrentChunk) {
            return 0;
        }
    }
    size_t n = m_CurrentChunk->GetDataSize() - m_CurrentChunkOffset;
    if (n > bufferLength) {
        n = bufferLength;
    }
    memcpy(buffer, m_CurrentChunk->GetData(m_CurrentChunkOffset), n);
    m_CurrentChunkOffset += n;
    return n;
}

bool CMemoryByteSourceReader::EndOfData(void) const
{
    return !m_CurrentChunk
        ||  (m_CurrentChunkOffset == m_CurrentChunk->GetDataSize()
             &&  !m_CurrentChunk->GetNextChunk());
}


/////////////////////////////////////////////////////////////////////////////

CMemorySourceCollector::CMemorySourceCollector(CRef<CSubSourceCollector> parent)
    : CSubSourceCollector(parent)
{
}

CMemorySourceCollector::~CMemorySourceCollector(void) {}

void CMemorySourceCollector::AddChunk(const char* buffer, size_t bufferLength)
{
    CSubSourceCollector::AddChunk(buffer, bufferLength);
    m_LastChunk.Reset(new CMemoryChunk(buffer, bufferLength, m_LastChunk));
    if (!m_FirstChunk) {
        m_FirstChunk = m_LastChunk;
    }
}

CRef<CByteSource> CMemorySourceCollector::GetSource(void)
{
    return CRef<CByteSource>(new CMemoryByteSource(m_FirstChunk));
}


CFileSourceCollector::CFileSourceCollector(CConstRef<CFileByteSource> source,
                                           std::streampos start,
                                           CRef<CSubSourceCollector> parent)
    : CSubSourceCollector(parent), m_FileSource(source), m_Start(start),
      m_Length(0)
{
}

CFileSourceCollector::~CFileSourceCollector(void) {}

void CFileSourceCollector::AddChunk(const char* buffer, size_t bufferLength)
{
    CSubSourceCollector::AddChunk(buffer, bufferLength);
    m_Length += std::streamoff(bufferLength);
}

CRef<CByteSource> CFileSourceCollector::GetSource(void)
{
    return CRef<CByteSource>(new CSubFileByteSource(*m_FileSource, m_Start,
                                                    m_Length));
}


CWriterSourceCollector::CWriterSourceCollector(IWriter* writer,
                                               EVornOwnership own,
                                               CRef<CSubSourceCollector> parent)
    : CSubSourceCollector(parent), m_Writer(writer), m_Own(own)
{
}

CWriterSourceCollector::~CWriterSourceCollector(void)
{
    if (m_Own) {
        delete m_Writer;
    }
}

void CWriterSourceCollector::SetWriter(IWriter* writer, EVornOwnership own)
{
    if (m_Own  &&  m_Writer != writer) {
        delete m_Writer;
    }
    m_Writer = writer;
    m_Own = own;
}

void CWriterSourceCollector::AddChunk(const char* buffer, size_t bufferLength)
{
    CSubSourceCollector::AddChunk(buffer, bufferLength);
    while (bufferLength) {
        size_t written = 0;
        ERW_Result rv = m_Writer->Write(buffer, bufferLength, &written);
        // A writer that takes nothing would make this loop forever
        if (written == 0  ||  (rv != eRW_Success  &&  rv != eRW_Timeout)) {
            VORN_THROW(CIOException, eWrite,
                       "CWriterSourceCollector: writer refused the data");
        }
        if (written > bufferLength) {
            written = bufferLength;
        }
        buffer += written;
        bufferLength -= written;
    }
}

CRef<CByteSource> CWriterSourceCollector::GetSource(void)
{
    return CRef<CByteSource>();
}

} // namespace vorn
