/// @file cgiapp_cache.cpp
/// Whole responses kept in the program's cache storage, and requests
/// saved for a result that is produced later.

#include <cgi/cgiapp.hpp>

#include <corelib/rwstream.hpp>
#include <corelib/rwstreambuf.hpp>
#include <corelib/vornstr.hpp>
#include <corelib/vornstre.hpp>
#include <util/icache.hpp>

#include "cgi_params.hpp"

#include <cstring>
#include <sstream>

namespace vorn {

namespace {

// Cached results addressed by the request's checksum; the content text
// guards against checksum collisions.
class CCacheHashedContent
{
public:
    explicit CCacheHashedContent(ICache& storage) : m_Storage(storage) {}

    /// A reader of the stored result, owned by the caller, or null.
    IReader* FindStoredResult(const std::string& hash, const std::string& content)
    {
        // A content text of up to 4096 bytes fits here. When the storage hands back a reader
        // instead, the text is not compared and the lookup counts as a miss.
        char buf[4096];
        SBlobQuery query;
        query.buffer = buf;
        query.buffer_size = sizeof(buf);
        m_Storage.QueryBlob(hash, 0, m_CheckSubkey, query);
        // The sizes must agree first, so the compare covers exactly the bytes held in buf, which
        // has no terminating zero to rely on. If "a=1" is stored and a request with "a=2" has the
        // same checksum, the texts differ and the lookup is a miss.
        if ( !query.blob_found || query.reader || query.blob_size != content.size()
             || content.compare(0, content.size(), buf, query.blob_size) != 0 ) {
            return 0;
        }
        return m_Storage.OpenBlobReader(hash, 0, m_ResultSubkey);
    }

    // Stores the content text that FindStoredResult compares, then the result itself, read from
    // the stream to its end. Both methods must use the same subkeys, or stored results are no
    // longer found.
    void StoreResult(const std::string& hash, const std::string& content, std::istream& is)
    {
        m_Storage.PutBlob(hash, 0, m_CheckSubkey, content.data(), content.size(), 0, "");
        std::unique_ptr<IWriter> writer(m_Storage.OpenBlobWriter(hash, 0, m_ResultSubkey, 0, ""));
        // If no writer is given, an empty blob is stored under the key and the writer is asked for
        // once more.
        if ( !writer ) {
            m_Storage.PutBlob(hash, 0, m_ResultSubkey, 0, 0, 0, "");
            writer.reset(m_Storage.OpenBlobWriter(hash, 0, m_ResultSubkey, 0, ""));
        }
        if (writer) {
            CWStream os(writer.get());
            VornStreamCopy(os, is);
            os.flush();
        }
    }

private:
    // Held by reference, so the storage has to outlive this object.
    ICache&           m_Storage;
    const std::string m_CheckSubkey = "CONTENT";
    const std::string m_ResultSubkey = "REF";
};

class CReaderIStream : public std::istream
{
public:
    explicit CReaderIStream(IReader* reader) : std::istream(0), m_Sb(reader, 0)
    {
        // The base class is built before m_Sb, so it starts with a null buffer and in a bad state.
        // Attaching the finished buffer here also resets that state.
        init(&m_Sb);
    }
private:
    CRWStreambuf m_Sb;
};

// Only the start of the line is compared, without regard to case. The colon belongs to each name,
// so "Set-Cookie2:" does not match "Set-Cookie:".
bool s_IsClientHeader(const std::string& line)
{
    const std::string names[] = { "Set-Cookie:", TCGI_TrackingTagName::GetDefault() + ":",
                                  "VORN-PHID:" };
    for (const std::string& name : names) {
        const size_t n = name.size();
        if (line.size() >= n && NStr::EqualNocase(line.substr(0, n), name)) {
            return true;
        }
    }
    return false;
}

// The stored copy is replayed to other clients: the header lines that
// carry this client's session and tracking ids stay out of it.
std::string s_WithoutClientHeaders(std::istream& is)
{
    std::ostringstream all;
    all << is.rdbuf();
    const std::string text = all.str();
    size_t end = text.find("\r\n\r\n");
    if (end == std::string::npos) {
        return text;
    }
    // Keeps the last header line's own CRLF inside the loop's range, so each line finds its end.
    // For "A: 1\r\n\r\nxy" the search gives 4 and end becomes 6; the tail "\r\nxy" is then
    // appended unfiltered.
    end += 2;
    std::string out;
    size_t pos = 0;
    while (pos < end) {
        size_t eol = text.find("\r\n", pos);
        const std::string line = text.substr(pos, eol + 2 - pos);
        if ( !s_IsClientHeader(line) ) {
            out += line;
        }
        pos = eol + 2;
    }
    out.append(text, end, std::string::npos);
    return out;
}

} // namespace

// A request without a checksum and an error while reading both give false, so a failing cache
// looks like a miss.
bool CCgiApplication::GetResultFromCache(const CCgiRequest& request, std::ostream& os)
{
    std::string checksum, content;
    if ( !request.CalcChecksum(checksum, content) ) {
        return false;
    }
    try {
        CCacheHashedContent helper(*m_ResultCache);
        std::unique_ptr<IReader> reader(helper.FindStoredResult(checksum, content));
        if (reader) {
            // Declared after the reader and therefore destroyed before it, since the stream buffer
            // still points at the reader.
            CReaderIStream is(reader.get());
            return VornStreamCopy(os, is);
        }
    } catch (std::exception& ex) {
        ERR_POST_XX(502, 5, Error << "Couldn't read cached request : " << ex.what());
    }
    return false;
}

void CCgiApplication::SaveResultToCache(const CCgiRequest& request, std::istream& is)
{
    std::string checksum, content;
    if ( !request.CalcChecksum(checksum, content) ) {
        return;
    }
    try {
        std::istringstream stored(s_WithoutClientHeaders(is));
        CCacheHashedContent helper(*m_ResultCache);
        helper.StoreResult(checksum, content, stored);
    } catch (std::exception& ex) {
        ERR_POST_XX(502, 6, Error << "Couldn't cache request : " << ex.what());
    }
}

// The caller owns the returned request. Null means an empty id, nothing stored under it, or a read
// error that has been logged.
CCgiRequest* CCgiApplication::GetSavedRequest(const std::string& request_id)
{
    if (request_id.empty()) {
        return 0;
    }
    try {
        std::unique_ptr<IReader> reader(m_ResultCache->OpenBlobReader(request_id, 0, "NS_JID"));
        if ( !reader ) {
            return 0;
        }
        CReaderIStream is(reader.get());
        return new CCgiRequest(is, 0, 256);
    } catch (std::exception& ex) {
        ERR_POST_XX(502, 8, Error << "Couldn't read saved request : " << ex.what());
    }
    return 0;
}

// Writes under the subkey that GetSavedRequest reads. Errors are logged and not passed on.
void CCgiApplication::SaveRequest(const std::string& request_id, const CCgiRequest& request)
{
    if (request_id.empty()) {
        return;
    }
    try {
        std::unique_ptr<IWriter> writer(
            m_ResultCache->OpenBlobWriter(request_id, 0, "NS_JID", 0, ""));
        if (writer) {
            CWStream os(writer.get());
            request.Serialize(os);
            os.flush();
        }
    } catch (std::exception& ex) {
        ERR_POST_XX(502, 7, Error << "Couldn't save request : " << ex.what());
    }
}

} // namespace vorn
