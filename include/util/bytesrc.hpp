/*
 * Separates the origin of bytes from the act of reading them, so that one consumer can work over
 * streams, files, memory or an IReader. A source's Open() yields a reader, and a reader's
 * SubSource() yields a collector. The collector is fed the consumed bytes through AddChunk(), and
 * its GetSource() is the way back to a source that can be opened afresh. Sources, readers,
 * collectors and memory chunks are passed around in CRef or CConstRef, whereas streams, IReader
 * and IWriter objects are held by plain pointer, which makes their lifetime a matter for the
 * caller or an owning class.
 */
#ifndef UTIL___BYTESRC__HPP
#define UTIL___BYTESRC__HPP

/// @file bytesrc.hpp
/// Byte sources (where bytes come from), their readers (cursors reading
/// raw blocks) and sub-source collectors (recorders of a consumed region
/// that can be opened again as a source of its own).

#include <corelib/vornobj.hpp>
#include <corelib/reader_writer.hpp>
#include <corelib/vornstre.hpp>
#include <util/ownership.hpp>

#include <fstream>
#include <string>

namespace vorn {

class CByteSourceReader;
class CSubSourceCollector;
class CFileByteSource;

class CByteSource : public CObject
{
public:
    virtual ~CByteSource(void);
    virtual CRef<CByteSourceReader> Open(void) = 0;
};


class CByteSourceReader : public CObject
{
public:
    virtual ~CByteSourceReader(void);
    /// Bytes placed in `buffer`; 0 only at the end of the data or on failure.
    virtual size_t Read(char* buffer, size_t bufferLength) = 0;
    // Gives the caller a second question to ask after a Read() of 0, which by itself does not say
    // whether the data ended or reading failed.
    virtual bool EndOfData(void) const;
    /// A collector of what is consumed from here on; `prepend` is the
    /// number of bytes read from this reader but not consumed yet.
    virtual CRef<CSubSourceCollector>
    SubSource(size_t prepend, CRef<CSubSourceCollector> parent);
    // Among the readers here only CStreamByteSourceReader replaces this and Seekg(), for itself
    // and its descendants. The IReader, copying and memory readers keep the base behaviour, so the
    // result has to be looked at.
    virtual bool Pushback(const char* data, size_t size);
    virtual void Seekg(std::streampos pos);
};


class CSubSourceCollector : public CObject
{
public:
    explicit CSubSourceCollector(CRef<CSubSourceCollector> parent);
    virtual ~CSubSourceCollector(void);
    /// Passes the chunk on to the parent collector, if any.
    virtual void AddChunk(const char* buffer, size_t bufferLength);
    virtual CRef<CByteSource> GetSource(void) = 0;
    const CRef<CSubSourceCollector>& GetParentCollector(void) const
    {
        return m_ParentCollector;
    }
protected:
    // Links run outward only, from an inner recording to the enclosing one, so they form no cycle.
    // An inner collector keeps its outer ones alive, and the outermost has a null parent.
    CRef<CSubSourceCollector> m_ParentCollector;
};


/////////////////////////////////////////////////////////////////////////////
// Streams

class CStreamByteSource : public CByteSource
{
public:
    explicit CStreamByteSource(CVornIstream& in);
    virtual ~CStreamByteSource(void);
    virtual CRef<CByteSourceReader> Open(void);
protected:
    // Protected because CFStreamByteSource, which owns its stream, works through this same member.
    // For a plain CStreamByteSource the stream must outlive the source and its readers.
    CVornIstream* m_Stream;
};

/// Owns its stream.
class CFStreamByteSource : public CStreamByteSource
{
public:
    /// Takes the stream over.
    explicit CFStreamByteSource(CVornIstream& in);
    // The base constructor wants a stream reference, so the file stream has to be created while
    // the base is being initialised.
    CFStreamByteSource(const std::string& fileName, bool binary);
    virtual ~CFStreamByteSource(void);
};

class CStreamByteSourceReader : public CByteSourceReader
{
public:
    CStreamByteSourceReader(const CByteSource* source, CVornIstream* stream);
    virtual ~CStreamByteSourceReader(void);
    virtual size_t Read(char* buffer, size_t bufferLength);
    virtual bool EndOfData(void) const;
    virtual bool Pushback(const char* data, size_t size);
    virtual void Seekg(std::streampos pos);
protected:
    // Keeps the source alive as long as the reader. Without it, m_Stream could dangle once a
    // source that owns its stream was released.
    CConstRef<CByteSource> m_Source;
    // Readers built on one stream share its read position, so reading through one moves the
    // others.
    CVornIstream*          m_Stream;
};


/////////////////////////////////////////////////////////////////////////////
// Files

class CFileByteSource : public CByteSource
{
public:
    CFileByteSource(const std::string& name, bool binary);
    // Lets CSubFileByteSource fill its base part, the name and the binary mode, from the file
    // source it is given.
    CFileByteSource(const CFileByteSource& file);
    virtual ~CFileByteSource(void);
    virtual CRef<CByteSourceReader> Open(void);

    const std::string& GetFileName(void) const { return m_FileName; }
    bool IsBinary(void) const { return m_Binary; }
private:
    std::string m_FileName;
    bool        m_Binary;
};

/// A region of a file.
class CSubFileByteSource : public CFileByteSource
{
public:
    // The start is a position in the whole file and the length a distance from it: start 100 with
    // length 20 covers bytes 100 to 119.
    CSubFileByteSource(const CFileByteSource& file, std::streampos start,
                       std::streamoff length);
    virtual ~CSubFileByteSource(void);
    virtual CRef<CByteSourceReader> Open(void);

    const std::streampos& GetStart(void) const { return m_Start; }
    std::streamoff GetLength(void) const { return m_Length; }
private:
    std::streampos m_Start;
    std::streamoff m_Length;
};

class CFileByteSourceReader : public CStreamByteSourceReader
{
public:
    explicit CFileByteSourceReader(const CFileByteSource* source);
    virtual ~CFileByteSourceReader(void);
    // The recording must begin at the first unconsumed byte, not at the stream position. With 4096
    // bytes read and a `prepend` of 96, that is position 4000.
    virtual CRef<CSubSourceCollector>
    SubSource(size_t prepend, CRef<CSubSourceCollector> parent);
private:
    // Repeats the base's reference with the file type, which is what CFileSourceCollector asks
    // for.
    CConstRef<CFileByteSource> m_FileSource;
    // Constructed after the base part and destroyed before it, so neither the base constructor nor
    // the base destructor may read through a pointer to this stream.
    std::ifstream              m_FStream;
};

class CSubFileByteSourceReader : public CFileByteSourceReader
{
public:
    CSubFileByteSourceReader(const CFileByteSource* source,
                             std::streampos start, std::streamoff length);
    virtual ~CSubFileByteSourceReader(void);
    // The file may go on past the region, so the stream's own end does not mark where to stop.
    // Read() and EndOfData() are therefore both overridden to respect m_Length.
    virtual size_t Read(char* buffer, size_t bufferLength);
    virtual bool EndOfData(void) const;
private:
    std::streamoff m_Length;
};


/////////////////////////////////////////////////////////////////////////////
// Readers over writers and IReader

/// A stream reader whose sub-sources copy what is consumed to a writer.
class CWriterByteSourceReader : public CStreamByteSourceReader
{
public:
    // Takes no source to hold on to, so the caller must keep the stream alive while this reader is
    // used.
    CWriterByteSourceReader(CVornIstream* stream, IWriter* writer);
    virtual ~CWriterByteSourceReader(void);
    virtual CRef<CSubSourceCollector>
    SubSource(size_t prepend, CRef<CSubSourceCollector> parent);
private:
    IWriter* m_Writer;
};

class CIRByteSourceReader : public CByteSourceReader
{
public:
    explicit CIRByteSourceReader(IReader* reader);
    virtual ~CIRByteSourceReader(void);
    virtual size_t Read(char* buffer, size_t bufferLength);
    virtual bool EndOfData(void) const;
private:
    IReader* m_Reader;
    // Remembers between calls that the end was met, so that EndOfData() need not read to find out.
    bool     m_EOF;
};

// Wraps any reader, where CWriterByteSourceReader is tied to a stream. Pushback() and Seekg() are
// not overridden, so they do not reach the wrapped reader.
class CWriterCopyByteSourceReader : public CByteSourceReader
{
public:
    CWriterCopyByteSourceReader(CByteSourceReader* reader, IWriter* writer);
    virtual ~CWriterCopyByteSourceReader(void);
    virtual size_t Read(char* buffer, size_t bufferLength);
    virtual bool EndOfData(void) const;
    virtual CRef<CSubSourceCollector>
    SubSource(size_t prepend, CRef<CSubSourceCollector> parent);
private:
    CRef<CByteSourceReader> m_Reader;
    IWriter*                m_Writer;
};


/////////////////////////////////////////////////////////////////////////////
// Memory

class CMemoryChunk : public CObject
{
public:
    // No link back to `prevChunk` is stored; the list can only be walked forward.
    CMemoryChunk(const char* data, size_t dataSize, CRef<CMemoryChunk> prevChunk);
    ~CMemoryChunk(void);
    // Does no bounds check: `offset` must not exceed GetDataSize().
    const char* GetData(size_t offset) const { return m_Data + offset; }
    size_t GetDataSize(void) const { return m_DataSize; }
    const CRef<CMemoryChunk>& GetNextChunk(void) const { return m_NextChunk; }
    void SetNextChunk(CRef<CMemoryChunk> chunk);
private:
    // A memberwise copy would leave two chunks pointing at the same block, so chunks are shared by
    // reference instead.
    CMemoryChunk(const CMemoryChunk&) = delete;
    CMemoryChunk& operator=(const CMemoryChunk&) = delete;

    char*              m_Data;
    size_t             m_DataSize;
    // Each chunk holds its successor, so a reference to the first keeps the entire list alive,
    // while one to a middle chunk keeps only the rest.
    CRef<CMemoryChunk> m_NextChunk;
};

class CMemoryByteSource : public CByteSource
{
public:
    explicit CMemoryByteSource(CConstRef<CMemoryChunk> bytes);
    virtual ~CMemoryByteSource(void);
    virtual CRef<CByteSourceReader> Open(void);
private:
    CConstRef<CMemoryChunk> m_Bytes;
};

class CMemoryByteSourceReader : public CByteSourceReader
{
public:
    explicit CMemoryByteSourceReader(CConstRef<CMemoryChunk> bytes);
    virtual ~CMemoryByteSourceReader(void);
    virtual size_t Read(char* buffer, size_t bufferLength);
    virtual bool EndOfData(void) const;
private:
    size_t x_GetAvailable(void) const;
    // As this moves forward, chunks already passed survive only if something else, such as the
    // source, still refers to them.
    CConstRef<CMemoryChunk> m_CurrentChunk;
    // Position of the next byte within the current chunk: at offset 4 of a 10-byte chunk, 6 bytes
    // remain before the reader must step on.
    size_t                  m_CurrentChunkOffset;
};


/////////////////////////////////////////////////////////////////////////////
// Collectors

class CMemorySourceCollector : public CSubSourceCollector
{
public:
    explicit CMemorySourceCollector(CRef<CSubSourceCollector> parent
                                    = CRef<CSubSourceCollector>());
    virtual ~CMemorySourceCollector(void);
    virtual void AddChunk(const char* buffer, size_t bufferLength);
    virtual CRef<CByteSource> GetSource(void);
private:
    CConstRef<CMemoryChunk> m_FirstChunk;
    // The tail allows appending without walking the list, while m_FirstChunk keeps the head from
    // which a source can start. For the first chunk both ends are the same object.
    CRef<CMemoryChunk>      m_LastChunk;
};

// Remembers a position and a length rather than the bytes, which relies on the file staying
// unchanged until the region is read again. Starting at 4000, chunks of 50 and 30 bytes describe a
// region of length 80.
class CFileSourceCollector : public CSubSourceCollector
{
public:
    CFileSourceCollector(CConstRef<CFileByteSource> source,
                         std::streampos start,
                         CRef<CSubSourceCollector> parent);
    virtual ~CFileSourceCollector(void);
    virtual void AddChunk(const char* buffer, size_t bufferLength);
    virtual CRef<CByteSource> GetSource(void);
private:
    CConstRef<CFileByteSource> m_FileSource;
    std::streampos             m_Start;
    std::streamoff             m_Length;
};

class CWriterSourceCollector : public CSubSourceCollector
{
public:
    CWriterSourceCollector(IWriter* writer, EVornOwnership own,
                           CRef<CSubSourceCollector> parent);
    virtual ~CWriterSourceCollector(void);
    void SetWriter(IWriter* writer, EVornOwnership own);
    /// Throws CIOException eWrite when the writer refuses the bytes.
    virtual void AddChunk(const char* buffer, size_t bufferLength);
    // The class itself keeps neither the bytes nor a region of a file, only the writer, so it
    // holds nothing from which the data could be replayed.
    virtual CRef<CByteSource> GetSource(void);
private:
    IWriter*       m_Writer;
    // Belongs to m_Writer and has to change together with it, as the paired arguments of
    // SetWriter() do.
    EVornOwnership m_Own;
};

} // namespace vorn

#endif // UTIL___BYTESRC__HPP
