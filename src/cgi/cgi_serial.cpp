/*
 * Turns CGI data into text blocks on a stream and back again. A block is a decimal length followed
 * by its data; maps and lists inside it are URL-encoded pieces joined by '&', with '=' between a
 * name and its value. CCgiRequest::Serialize writes entries, cookies, environment, indexes, a
 * one-character flag and the raw body, and Deserialize must read them in that same order, because
 * no block carries a tag. CalcChecksum stands apart from this format: it derives a cache key from
 * the query string and the script's address.
 */
#include <cgi/cgi_serial.hpp>
#include <cgi/cgi_request.hpp>

#include "cgi_entry_reader.hpp"

#include <corelib/vornapp.hpp>
#include <corelib/vornenv.hpp>
#include <util/md5.hpp>

#include <sstream>
#include <stdexcept>
#include <vector>

namespace vorn {

namespace {

// The variables of a saved request only: nothing falls through to the
// process environment of the replaying program.
class CSavedEnvironment : public CVornEnvironment
{
public:
    // The base class gets an empty variable list, so the object starts with nothing until
    // ReadEnvironment fills it through Reset.
    CSavedEnvironment(void) : CVornEnvironment(s_NoVars) {}
protected:
    std::string Load(const std::string&, bool& found) const override
    {
        // The flag reports the miss; the empty string alone would look like a variable that is set
        // but empty.
        found = false;
        return std::string();
    }
private:
    static const char* const s_NoVars[];
};
// The null pointer ends the list, in the manner of environ, so the array holds no variables at
// all.
const char* const CSavedEnvironment::s_NoVars[] = { nullptr };

// The joining functions put '&' and '=' between encoded strings, so reading back depends on those
// two characters being escaped inside names and values.
std::string s_Encode(const std::string& str)
{
    return NStr::URLEncode(str, NStr::eUrlEnc_FormKeepMarks);
}

// A lying length ends at the end of the stream: the data is read in
// pieces, never allocated ahead of the bytes.
std::string s_ReadBlock(CVornIstream& is)
{
    std::string data;
    // A bad stream, an unreadable number and a zero length all give an empty string; the caller
    // cannot tell them apart by the result.
    if ( !is.good() ) {
        return data;
    }
    size_t len = 0;
    if ( !(is >> len)  ||  len == 0 ) {
        return data;
    }
    char buf[65536];
    // The length covers the blank as well. For "4 a=1" the extraction stops at the blank, four
    // bytes " a=1" are read, and dropping the first leaves "a=1".
    size_t left = len;
    while (left > 0  &&  is.good()) {
        is.read(buf, std::streamsize(std::min(left, sizeof(buf))));
        const size_t got = size_t(is.gcount());
        data.append(buf, got);
        left -= got;
        // A read that delivers nothing would leave the remaining count unchanged, so the loop
        // stops here.
        if (got == 0) {
            break;
        }
    }
    if ( !data.empty() ) {
        data.erase(0, 1);   // the blank after the number
    }
    return data;
}

void s_WriteBlock(CVornOstream& os, const std::string& data)
{
    COStreamHelper helper(os);
    if ( !data.empty() ) {
        helper << data;
    }
    // Flushed for empty data too: readers find blocks by position, so a skipped one would shift
    // all that follow.
    helper.flush(true);
}

template <class TCont>
std::string s_JoinMap(const TCont& cont)
{
    std::string out;
    for (const auto& p : cont) {
        // A pair adds at least the '=', so the text is empty only before the first pair and this
        // test is enough to place separators.
        if ( !out.empty() ) {
            out += '&';
        }
        out += s_Encode(p.first) + "=" + s_Encode(p.second);
    }
    return out;
}

// Pieces of a block, empty ones dropped, each split at its first '='.
std::vector<std::pair<std::string, std::string>> s_SplitMap(const std::string& data)
{
    std::vector<std::pair<std::string, std::string>> pairs;
    std::list<std::string> pieces;
    NStr::Split(data, "&", pieces,
                NStr::fSplit_Merge | NStr::fSplit_SkipLeading | NStr::fSplit_DropEmpty);
    for (const std::string& piece : pieces) {
        std::string name, value;
        // Split before decoding: an escaped '=' or '&' inside a name or value must not act as a
        // separator.
        NStr::SplitInTwo(piece, "=", name, value);
        pairs.emplace_back(NStr::URLDecode(name), NStr::URLDecode(value));
    }
    return pairs;
}

// The next "len|text" piece of an entry string, from pos on.
std::string s_ReadPiece(const std::string& str, size_t& pos)
{
    // The previous piece may have claimed more text than there was and left the position past the
    // end; that is caught here.
    if (pos > str.size()) {
        throw std::out_of_range("CCgiEntry piece beyond the end of the text");
    }
    const size_t bar = str.find('|', pos);
    const unsigned int len = NStr::StringToUInt(
        CTempString(str).substr(pos, bar == std::string::npos ? std::string::npos
                                                              : bar - pos));
    if (bar == std::string::npos) {
        throw std::out_of_range("CCgiEntry piece without length bar");
    }
    // substr cuts the piece short if the length exceeds the rest, but the position still advances
    // by the full length. That overshoot is how the next step notices a truncated string.
    const std::string piece = str.substr(bar + 1, len);
    pos = bar + 1 + len;
    return piece;
}

} // namespace


// Writes value, filename and content type as "len|text" and then the bare position. Value "abc",
// filename "f.t", no type and position 2 give "3|abc3|f.t0|2". The lengths make escaping needless:
// a '|' or a digit within a text is never taken for structure.
std::string CContElemConverter<CCgiEntry>::ToString(const CCgiEntry& entry)
{
    const std::string& value = entry.GetValue();
    return std::to_string(value.size()) + "|" + value
        + std::to_string(entry.GetFilename().size()) + "|" + entry.GetFilename()
        + std::to_string(entry.GetContentType().size()) + "|"
        + entry.GetContentType() + std::to_string(entry.GetPosition());
}

// Reads the pieces in the order ToString wrote them. For "3|abc3|f.t0|2" the position moves from 0
// to 5, 10 and 12, and the remaining "2" is the entry's position number.
CCgiEntry CContElemConverter<CCgiEntry>::FromString(const std::string& str)
{
    size_t pos = 0;
    const std::string value = s_ReadPiece(str, pos);
    const std::string filename = s_ReadPiece(str, pos);
    const std::string type = s_ReadPiece(str, pos);
    // Checks the last piece, as no further s_ReadPiece call follows that would notice an
    // overshoot.
    if (pos > str.size()) {
        throw std::out_of_range("CCgiEntry position beyond the end of the text");
    }
    const unsigned int position = NStr::StringToUInt(CTempString(str).substr(pos));
    return CCgiEntry(value, filename, position, type);
}

void WriteMap(CVornOstream& os, const TCgiEntries& entries)
{
    std::string out;
    for (const auto& e : entries) {
        if ( !out.empty() ) {
            out += '&';
        }
        // The entry text is encoded as a whole, because its value may contain '&' or '=' which
        // would otherwise split the block.
        out += s_Encode(e.first) + "="
            + s_Encode(CContElemConverter<CCgiEntry>::ToString(e.second));
    }
    s_WriteBlock(os, out);
}

void WriteMap(CVornOstream& os, const std::map<std::string, std::string>& values)
{
    s_WriteBlock(os, s_JoinMap(values));
}

// Replaces the old contents. A malformed entry throws from FromString in the middle of the loop
// and leaves the entries read so far in place.
void ReadMap(CVornIstream& is, TCgiEntries& entries)
{
    entries.clear();
    for (const auto& p : s_SplitMap(s_ReadBlock(is))) {
        entries.insert(std::make_pair(p.first,
                                      CContElemConverter<CCgiEntry>::FromString(p.second)));
    }
}

void ReadMap(CVornIstream& is, std::map<std::string, std::string>& values)
{
    values.clear();
    for (const auto& p : s_SplitMap(s_ReadBlock(is))) {
        // insert keeps the value already there, so the first of several equal names wins.
        values.insert(p);
    }
}

void WriteContainer(CVornOstream& os, const std::list<std::string>& items)
{
    std::string out;
    for (const std::string& item : items) {
        if ( !out.empty() ) {
            out += '&';
        }
        out += s_Encode(item);
    }
    s_WriteBlock(os, out);
}

void ReadContainer(CVornIstream& is, std::list<std::string>& items)
{
    items.clear();
    std::list<std::string> pieces;
    NStr::Split(s_ReadBlock(is), "&", pieces,
                NStr::fSplit_Merge | NStr::fSplit_SkipLeading | NStr::fSplit_DropEmpty);
    for (const std::string& piece : pieces) {
        items.push_back(NStr::URLDecode(piece));
    }
}

void WriteCgiCookies(CVornOstream& os, const CCgiCookies& cookies)
{
    CVornOstrstream text;
    cookies.Write(text, CCgiCookie::eWriteAsRequest);
    s_WriteBlock(os, text.str());
}

void ReadCgiCookies(CVornIstream& is, CCgiCookies& cookies)
{
    const std::string header = s_ReadBlock(is);
    cookies.Clear();
    // A cookie that cannot be parsed is skipped instead of making the whole saved request
    // unreadable.
    cookies.Add(header, CCgiCookies::eOnBadCookie_SkipAndError);
}

void WriteEnvironment(CVornOstream& os, const CVornEnvironment& env)
{
    std::list<std::string> names;
    env.Enumerate(names);
    std::map<std::string, std::string> values;
    for (const std::string& name : names) {
        const std::string& value = env.Get(name);
        // Variables with empty values are left out, so after a restore they look the same as
        // variables that were never set.
        if ( !value.empty() ) {
            values[name] = value;
        }
    }
    WriteMap(os, values);
}

void ReadEnvironment(CVornIstream& is, CVornEnvironment& env)
{
    std::map<std::string, std::string> values;
    ReadMap(is, values);
    std::vector<std::string> texts;
    for (const auto& v : values) {
        texts.push_back(v.first + "=" + v.second);
    }
    // Pointers are taken only once all texts are in place. A growing vector moves its strings,
    // which would leave earlier c_str pointers dangling.
    std::vector<const char*> ptrs;
    for (const std::string& t : texts) {
        ptrs.push_back(t.c_str());
    }
    // The pointer list has no count, so the null marks its end.
    ptrs.push_back(nullptr);
    env.Reset(ptrs.data());
}


/////////////////////////////////////////////////////////////////////////////
// CCgiRequest: saved requests and the cache key

CCgiRequest::CCgiRequest(CVornIstream& is, TFlags flags, size_t errbuf_size)
    : CCgiRequest(flags, errbuf_size)
{
    // The saved environment must be installed before the two calls below, so that they work on the
    // saved request. The delegated constructor has finished by now, so if this throws, the
    // destructor still runs.
    Deserialize(is, flags);
    x_SetClientIpProperty(flags);
    x_InitRequestContext(flags);
}

void CCgiRequest::Serialize(CVornOstream& os) const
{
    WriteMap(os, m_Entries);
    WriteCgiCookies(os, m_Cookies);
    const CVornEnvironment process_env;
    WriteEnvironment(os, process_env);
    WriteContainer(os, m_Indexes);
    os << (m_QueryStringParsed ? '1' : '0');
    if (m_Input) {
        char buf[1024];
        // The body has no length of its own and runs to the end of the stream, so it must come
        // last. Copying it consumes m_Input.
        while (m_Input->good()) {
            m_Input->read(buf, sizeof(buf));
            const std::streamsize got = m_Input->gcount();
            if (got <= 0) {
                break;
            }
            os.write(buf, got);
        }
    }
}

void CCgiRequest::Deserialize(CVornIstream& is, TFlags flags)
{
    ReadMap(is, m_Entries);
    ReadCgiCookies(is, m_Cookies);
    // Filled as a local first and moved into m_OwnEnv later, so a throw while reading does not
    // replace the request's current environment.
    std::unique_ptr<CVornEnvironment> env(new CSavedEnvironment);
    ReadEnvironment(is, *env);
    ReadContainer(is, m_Indexes);
    if (is.good()) {
        char c = 0;
        if (is.get(c)) {
            m_QueryStringParsed = c == '1';
        }
        // Looks ahead so that a stream with no body reaches its end state now; the good() test
        // below then skips the input processing.
        is.peek();
    }
    m_OwnEnv = std::move(env);
    // m_Env only points at the object owned by m_OwnEnv, and it has to be set before the query
    // string is processed.
    m_Env = m_OwnEnv.get();
    x_ProcessQueryString(flags, nullptr);
    if (is.good()) {
        x_ProcessInputStream(flags, &is, -1, false);
    }
}

// Builds the text that identifies a request and its MD5 sum. Query "a=1&b=2" on host h, port 80,
// script /x gives content "a=1&b=2&h:80/x"; the sum is taken over that text plus a newline. For
// POST it returns false and leaves both outputs untouched.
bool CCgiRequest::CalcChecksum(std::string& checksum, std::string& content) const
{
    if (NStr::EqualNocase(GetRequestMethodName(), "POST")) {
        return false;
    }
    TCgiEntries entries;
    // The query string is parsed afresh into a local container, so entries the request holds from
    // elsewhere do not affect the key.
    CCgiEntries_Parser parser(&entries, nullptr, true);
    parser.SetQueryString(GetProperty(eCgiProp_QueryString));
    // Encoded and separated, so that no two queries give one text.
    content.clear();
    for (const auto& e : entries) {
        if ( !content.empty() ) {
            content += '&';
        }
        content += s_Encode(e.first) + "=" + s_Encode(e.second.GetValue());
    }
    std::string address = GetProperty(eCgiProp_ServerName) + ":"
        + GetProperty(eCgiProp_ServerPort) + GetProperty(eCgiProp_ScriptName);
    // Only the colon is left when server name, port and script name are all empty; the program's
    // name then stands in, if an application exists.
    if (address == ":") {
        CMutexGuard guard(CVornApplication::GetInstanceMutex());
        if (const CVornApplication* app = CVornApplication::Instance()) {
            address = app->GetProgramDisplayName();
        }
    }
    content += "&" + address;
    CMD5 md5;
    const std::string text = content + "\n";
    md5.Update(text.data(), text.size());
    checksum = "MD5: " + md5.GetHexSum();
    return true;
}

} // namespace vorn
