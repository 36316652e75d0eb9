#ifndef CGI___CGI_ENTRY_READER__HPP
#define CGI___CGI_ENTRY_READER__HPP

// Incremental reading of a request body, URL-encoded or multipart, one
// entry at a time; a multipart part's content is read through the entry.

#include <cgi/cgi_entry.hpp>

#include <corelib/vornstre.hpp>

#include <string>

namespace vorn {

class CCgiEntryReader;

class CCgiEntryReaderContext
{
public:
    /// Reads the multipart opening line; throws CCgiRequestException for
    /// a multipart type without boundary or a body that does not start
    /// with it.  The content log, if any, receives every byte consumed.
    CCgiEntryReaderContext(CVornIstream& in, TCgiEntries& out,
                           const std::string& content_type,
                           size_t content_length = size_t(-1),
                           std::string* content_log = nullptr);
    ~CCgiEntryReaderContext(void);

    /// The entry read next, or the end of the entries.
    TCgiEntries::iterator GetNextEntry(void);

private:
    friend class CCgiEntryReader;

    enum EBodyKind {
        eBodyNone       = 0,
        eBodyUrlEncoded = 1,
        eBodyMultipart  = 2
    };
    enum EStopReason {
        eStopDelimiter  = 0,
        eStopEndOfInput = 1,
        eStopLimit      = 2,
        eStopLoneCR     = 3
    };

    EStopReason x_DelimitedRead(std::string& s, size_t limit = size_t(-1));
    bool x_AtEnd(EStopReason reason);
    void x_ReadURLEncodedEntry(std::string& name, std::string& value);
    void x_ReadMultipartHeaders(std::string& name, std::string& filename,
                                std::string& content_type);
    void x_FlushCurrentEntry(void);

    CCgiEntryReaderContext(const CCgiEntryReaderContext&) = delete;
    CCgiEntryReaderContext& operator=(const CCgiEntryReaderContext&) = delete;

    CVornIstream&    m_In;
    TCgiEntries&     m_Out;
    EBodyKind        m_BodyKind;
    bool             m_ContentTypeDeclared;
    size_t           m_ContentLength;
    std::string      m_Boundary;
    std::string*     m_ContentLog;
    unsigned int     m_Position;
    size_t           m_BytePos;
    CCgiEntryReader* m_CurrentReader;
};

/// The content of one multipart part, up to its boundary line.
class CCgiEntryReader : public IReader
{
public:
    explicit CCgiEntryReader(CCgiEntryReaderContext& context)
        : m_Context(&context), m_State(fNotStarted | fPendingCR | fPendingLF)
    {}
    ~CCgiEntryReader(void);

    ERW_Result Read(void* buf, size_t count, size_t* bytes_read = 0) override;
    ERW_Result PendingCount(size_t* count) override;

private:
    friend class CCgiEntryReaderContext;

    enum EState {
        fNotStarted      = 1,
        fPendingCR       = 2,
        fPendingLF       = 4,
        fBoundaryReached = 8
    };

    void x_FillBuffer(size_t count);
    void x_HitBoundary(bool final);

    CCgiEntryReaderContext* m_Context;   ///< null once the context is gone
    std::string             m_Buffer;
    int                     m_State;
};

} // namespace vorn

#endif
