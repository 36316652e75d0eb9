// URLs, their query arguments and the encoders of the URL parts.

#include <corelib/vorn_url.hpp>
#include <corelib/vorn_safe_static.hpp>

namespace vorn {


/////////////////////////////////////////////////////////////////////////////
//  CDefaultUrlEncoder

string CDefaultUrlEncoder::EncodeUser(const string& user) const
{
    // SetUrl cuts the authority at ':' and '@' before it decodes, and ComposeUrl puts those
    // characters back. A raw one inside a user name or password would move the cut, so both parts
    // have to be escaped first.
    return NStr::URLEncode(user, NStr::eUrlEnc_UserInfoPart);
}

string CDefaultUrlEncoder::DecodeUser(const string& user) const
{
    return NStr::URLDecode(user, NStr::eUrlDec_Strict);
}

string CDefaultUrlEncoder::EncodePassword(const string& password) const
{
    return NStr::URLEncode(password, NStr::eUrlEnc_UserInfoPart);
}

string CDefaultUrlEncoder::DecodePassword(const string& password) const
{
    return NStr::URLDecode(password, NStr::eUrlDec_Strict);
}

string CDefaultUrlEncoder::EncodePath(const string& path) const
{
    return NStr::URLEncode(path, NStr::eUrlEnc_PathPart);
}

string CDefaultUrlEncoder::DecodePath(const string& path) const
{
    return NStr::URLDecode(path, NStr::eUrlDec_Form);
}

string CDefaultUrlEncoder::EncodeArgName(const string& name) const
{
    // Names and values follow the mode given to the constructor, while the other URL parts use
    // fixed modes.
    return NStr::URLEncode(name, m_Encode);
}

string CDefaultUrlEncoder::DecodeArgName(const string& name) const
{
    // Names and values must both go through x_ArgDecode(), since both were encoded with the same
    // m_Encode.
    return NStr::URLDecode(name, x_ArgDecode());
}

string CDefaultUrlEncoder::EncodeArgValue(const string& value) const
{
    return NStr::URLEncode(value, m_Encode);
}

string CDefaultUrlEncoder::DecodeArgValue(const string& value) const
{
    return NStr::URLDecode(value, x_ArgDecode());
}

string CDefaultUrlEncoder::EncodeFragment(const string& value) const
{
    return NStr::URLEncode(value, NStr::eUrlEnc_FragmentPart);
}

string CDefaultUrlEncoder::DecodeFragment(const string& value) const
{
    return NStr::URLDecode(value, NStr::eUrlDec_Strict);
}


/////////////////////////////////////////////////////////////////////////////
//  Exceptions

const char* CUrlException::GetErrCodeString(void) const
{
    // A code without a case here gets the text of the parent class.
    switch (GetErrCode()) {
    case eArgNotFound: return "Unknown argument name";
    case eNoArgList:   return "Arguments list is empty";
    case eBadFlagSet:  return "Inconsistent flags set";
    default:           return CException::GetErrCodeString();
    }
}

const char* CUrlParserException::GetErrCodeString(void) const
{
    switch (GetErrCode()) {
    case eBadUrlFormat: return "Url format error";
    default:            return CParseTemplException<CUrlException>::GetErrCodeString();
    }
}

namespace {

// Marked noreturn so that callers may rely on the code after a failed check not being reached.
[[noreturn]] void s_ThrowUrlFormat(const string& message, size_t pos)
{
    throw CUrlParserException(DIAG_COMPILE_INFO, 0,
                              CUrlParserException::eBadUrlFormat, message, pos);
}

} // namespace


/////////////////////////////////////////////////////////////////////////////
//  CUrlArgs_Parser

void CUrlArgs_Parser::SetQueryString(const string& query,
                                     NStr::EUrlEncode encode)
{
    // The encoder lives only for this call, which is enough because the parser hands on decoded
    // strings and does not keep the pointer.
    CDefaultUrlEncoder encoder(encode);
    SetQueryString(query, &encoder);
}

void CUrlArgs_Parser::SetQueryString(const string& query,
                                     const IUrlEncoder* encoder)
{
    // A null encoder means the shared default one, so the code below can dereference it without a
    // check.
    if ( !encoder ) {
        encoder = CUrl::GetDefaultEncoder();
    }
    // An empty query adds no arguments and is not an error.
    if (query.empty()) {
        return;
    }
    // Raw white space is refused before any argument is added. The reported position counts from
    // 1: for "a b" the blank is at offset 1 and the exception gets 2.
    const size_t blank = query.find_first_of(" \t\r\n");
    if (blank != string::npos) {
        s_ThrowUrlFormat("Space character in URL arguments: \"" + query + "\"",
                         blank + 1);
    }
    // Without a single '=' the text is a list of index words split at '+'. Even "a&b" is then one
    // word, as '&' means nothing in that form. The test runs on the undecoded text, so "%3D" does
    // not count as '='.
    if (query.find('=') == string::npos) {
        x_SetIndexString(query, *encoder);
        return;
    }

    // When ';' is ordinary data it has to be missing from both delimiter sets, or names and values
    // would still be cut at it.
    const bool   semicolon_data = m_SemicolonIsNotArgDelimiter;
    const char*  arg_delims  = semicolon_data ? "&"  : "&;";
    const char*  name_delims = semicolon_data ? "=&" : "=&;";
    const size_t len = query.size();
    unsigned int position = 1;
    size_t offset = 0;
    // Each turn either skips one delimiter or a nameless value, or takes one argument and stops at
    // the delimiter behind it. The offset grows every time, so the loop ends.
    while (offset < len) {
        const char c = query[offset];
        if (c == '&') {
            ++offset;
            // An HTML-escaped separator counts as one '&'. In "a=1&amp;b=2" the offset goes from 3
            // to 4 past the '&' and then to 8, where "b" starts. The length test keeps the
            // four-character view inside the query.
            if (len - offset >= 4
                &&  NStr::EqualNocase(CTempString(query.data() + offset, 4),
                                      "amp;")) {
                offset += 4;
            }
            continue;
        }
        if (c == ';'  &&  !semicolon_data) {
            ++offset;
            continue;
        }
        size_t name_end = query.find_first_of(name_delims, offset);
        // Separators were consumed above, so a delimiter right at the offset can only be '='.
        if (name_end == offset) {
            // "=value" without a name is skipped
            offset = query.find_first_of(arg_delims, offset);
            if (offset == string::npos) {
                break;
            }
            continue;
        }
        if (name_end == string::npos) {
            name_end = len;
        }
        // Decoding comes after the cut, so an escaped '&' or '=' inside a name does not split it.
        const string name =
            encoder->DecodeArgName(query.substr(offset, name_end - offset));
        string value;
        size_t end = name_end;
        // A name that ends at a separator or at the end of the query keeps an empty value: "a&b=1"
        // gives "a" with "" and "b" with "1".
        if (name_end < len  &&  query[name_end] == '=') {
            // The search looks for separators only, so further '=' characters belong to the value:
            // "a=b=c" gives "a" the value "b=c".
            size_t value_end = query.find_first_of(arg_delims, name_end + 1);
            if (value_end == string::npos) {
                value_end = len;
            }
            value = encoder->DecodeArgValue(
                query.substr(name_end + 1, value_end - name_end - 1));
            end = value_end;
        }
        // Positions start at 1 and count the arguments passed on, not the skipped pieces.
        AddArgument(position++, name, value, eArg_NameValue);
        offset = end;
    }
}

void CUrlArgs_Parser::x_SetIndexString(const string& query,
                                       const IUrlEncoder& encoder)
{
    unsigned int position = 1;
    size_t start = 0;
    const size_t len = query.size();
    // The last turn sets start to len + 1, which ends the loop. A trailing '+' leaves start equal
    // to len and yields one empty piece, dropped below.
    while (start <= len) {
        size_t end = query.find('+', start);
        if (end == string::npos) {
            end = len;
        }
        // Empty pieces take no position: "a++b" gives "a" at 1 and "b" at 2.
        if (end > start) {
            AddArgument(position++,
                        encoder.DecodeArgName(query.substr(start, end - start)),
                        CVornEmptyString::Get(), eArg_IndexWord);
        }
        start = end + 1;
    }
}


/////////////////////////////////////////////////////////////////////////////
//  CUrlArgs

CUrlArgs::CUrlArgs(void)
    : m_Case(NStr::eCaseIgnore), m_IsIndex(false)
{
}

CUrlArgs::CUrlArgs(const string& query, NStr::EUrlEncode encode)
    : m_Case(NStr::eCaseIgnore), m_IsIndex(false)
{
    // The base class is complete by now, so the parser's calls arrive in CUrlArgs::AddArgument. An
    // override in a class derived from CUrlArgs is not reached from here.
    SetQueryString(query, encode);
}

CUrlArgs::CUrlArgs(const string& query, const IUrlEncoder* encoder)
    : m_Case(NStr::eCaseIgnore), m_IsIndex(false)
{
    SetQueryString(query, encoder);
}

CUrlArgs::CUrlArgs(const CUrlArgs& other)
    : CUrlArgs_Parser(other),
      m_Case(other.m_Case), m_IsIndex(other.m_IsIndex), m_Args(other.m_Args)
{
}

CUrlArgs& CUrlArgs::operator=(const CUrlArgs& other)
{
    if (this != &other) {
        // The parser base holds the semicolon setting, so it has to be assigned along with the
        // list.
        CUrlArgs_Parser::operator=(other);
        m_Case    = other.m_Case;
        m_IsIndex = other.m_IsIndex;
        m_Args    = other.m_Args;
    }
    return *this;
}

void CUrlArgs::AddArgument(unsigned int /*position*/, const string& name,
                           const string& value, EArgType arg_type)
{
    // One index word switches the whole list to index form, which GetQueryString then writes with
    // '+' and without values.
    if (arg_type == eArg_IndexWord) {
        m_IsIndex = true;
    }
    m_Args.push_back(SUrlArg(name, value));
}

bool CUrlArgs::x_NameEquals(const string& a, const string& b) const
{
    // Every lookup by name goes through this test, so m_Case decides for finding, replacing and
    // removing alike.
    return m_Case == NStr::eCaseExact ? a == b : NStr::EqualNocase(a, b);
}

// The start position lets a caller continue behind an earlier match, since names may repeat. The
// end iterator means not found.
CUrlArgs::iterator CUrlArgs::x_Find(const string& name, const iterator& start)
{
    for (iterator it = start;  it != m_Args.end();  ++it) {
        if (x_NameEquals(it->name, name)) {
            return it;
        }
    }
    return m_Args.end();
}

CUrlArgs::const_iterator CUrlArgs::x_Find(const string& name) const
{
    for (const_iterator it = m_Args.begin();  it != m_Args.end();  ++it) {
        if (x_NameEquals(it->name, name)) {
            return it;
        }
    }
    return m_Args.end();
}

void CUrlArgs::AddValue(const string& name, const string& value)
{
    // A list that holds name and value pairs can no longer be written as index words, so the
    // setters in this class clear the flag.
    m_IsIndex = false;
    m_Args.push_back(SUrlArg(name, value));
}

// Only the first match is changed, and later duplicates stay. With a=1&a=2, setting "a" to 9 gives
// a=9&a=2.
void CUrlArgs::SetValue(const string& name, const string& value)
{
    m_IsIndex = false;
    iterator it = x_Find(name, m_Args.begin());
    if (it != m_Args.end()) {
        it->value = value;
    } else {
        m_Args.push_back(SUrlArg(name, value));
    }
}

void CUrlArgs::SetUniqueValue(const string& name, const string& value)
{
    m_IsIndex = false;
    // name and value may refer into the list itself
    SUrlArg arg(name, value);
    for (iterator it = m_Args.begin();  it != m_Args.end(); ) {
        // Erasing returns the next valid iterator, so the loop must not advance again in that
        // case.
        if (x_NameEquals(it->name, arg.name)) {
            it = m_Args.erase(it);
        } else {
            ++it;
        }
    }
    // The new entry goes to the end whatever place the old ones had: setting "a" to 9 in
    // a=1&b=2&a=3 gives b=2&a=9.
    m_Args.push_back(std::move(arg));
}

// Returns a reference into the list or to the shared empty string, so it lasts only until the
// entry is changed or removed. Duplicates yield the first value.
const string& CUrlArgs::GetValue(const string& name, bool* is_found) const
{
    const_iterator it = x_Find(name);
    if (it != m_Args.end()) {
        if (is_found) {
            *is_found = true;
        }
        return it->value;
    }
    // Without is_found a missing name throws. With it the caller gets false and an empty string,
    // which tells a missing argument from one with an empty value.
    if ( !is_found ) {
        VORN_THROW(CUrlException, eArgNotFound, "Argument not found: " + name);
    }
    *is_found = false;
    return CVornEmptyString::Get();
}

string CUrlArgs::GetQueryString(EAmpEncoding amp_enc,
                                NStr::EUrlEncode encode) const
{
    CDefaultUrlEncoder encoder(encode);
    return GetQueryString(amp_enc, &encoder);
}

string CUrlArgs::GetQueryString(EAmpEncoding amp_enc,
                                const IUrlEncoder* encoder) const
{
    if ( !encoder ) {
        encoder = CUrl::GetDefaultEncoder();
    }
    // Index words are always joined with '+', so amp_enc has no effect on them.
    const char* separator = m_IsIndex ? "+"
        : (amp_enc == eAmp_Entity ? "&amp;" : "&");
    string query;
    for (const SUrlArg& arg : m_Args) {
        if ( !query.empty() ) {
            query += separator;
        }
        query += encoder->EncodeArgName(arg.name);
        // An empty value still gets its '=', so the result is read back as name and value pairs
        // and not as index words.
        if ( !m_IsIndex ) {
            query += '=';
            query += encoder->EncodeArgValue(arg.value);
        }
    }
    return query;
}


/////////////////////////////////////////////////////////////////////////////
//  CUrl

CUrl::CUrl(void)
    : m_IsGeneric(false)
{
}

CUrl::CUrl(const string& url, const IUrlEncoder* encoder)
    : m_IsGeneric(false)
{
    SetUrl(url, encoder);
}

CUrl::CUrl(const CUrl& url)
    : m_IsGeneric(false)
{
    *this = url;
}

CUrl::~CUrl(void)
{
}

CUrl& CUrl::operator=(const CUrl& url)
{
    if (this != &url) {
        m_Scheme    = url.m_Scheme;
        m_IsGeneric = url.m_IsGeneric;
        m_User      = url.m_User;
        m_Password  = url.m_Password;
        m_Host      = url.m_Host;
        m_Service   = url.m_Service;
        m_Port      = url.m_Port;
        m_Path      = url.m_Path;
        m_Fragment  = url.m_Fragment;
        m_OrigArgs  = url.m_OrigArgs;
        // The argument list is owned, so it is copied in depth. A null list stays null, which
        // GetArgs treats differently from an empty one.
        m_ArgsList.reset(url.m_ArgsList ? new CUrlArgs(*url.m_ArgsList) : nullptr);
    }
    return *this;
}

void CUrl::SetUrl(const string& orig_url, const IUrlEncoder* encoder)
{
    // a copy: orig_url may be one of the fields cleared below
    const string url(orig_url);

    m_Scheme.clear();
    m_IsGeneric = false;
    m_User.clear();
    m_Password.clear();
    m_Host.clear();
    m_Service.clear();
    m_Port.clear();
    m_Path.clear();
    m_Fragment.clear();
    m_OrigArgs.clear();
    m_ArgsList.reset();

    if ( !encoder ) {
        encoder = GetDefaultEncoder();
    }
    // Text without any URL punctuation is a bare service name and sets no other field.
    if (url.find_first_of(":/.?#") == string::npos) {
        m_Service = NStr::URLDecode(url, NStr::eUrlDec_Form);
        return;
    }

    string rest;
    const size_t d = url.find("//");
    if (d == string::npos) {
        // Without "//" there is no authority: everything behind the first colon goes on to the
        // path step.
        const size_t colon = url.find(':');
        if (colon != string::npos) {
            m_Scheme = url.substr(0, colon);
            rest = url.substr(colon + 1);
        } else {
            rest = url;
        }
    } else {
        m_IsGeneric = true;
        // The test of d keeps the index valid for "//host/path", which is generic but has no
        // scheme.
        if (d > 0  &&  url[d - 1] == ':') {
            m_Scheme = url.substr(0, d - 1);
        }
        rest = url.substr(d + 2);
        // The authority has to be cut off first, or an '@' or ':' in the path or arguments would
        // be taken for user info or a port.
        const size_t auth_end = rest.find_first_of("/?#");
        const string authority = rest.substr(0, auth_end);
        rest = auth_end == string::npos ? string() : rest.substr(auth_end);

        string host_port;
        const size_t at = authority.find('@');
        if (at != string::npos) {
            const string user_info = authority.substr(0, at);
            const size_t colon = user_info.find(':');
            // The first colon separates the two, so a password may contain more of them.
            if (colon != string::npos) {
                m_User = encoder->DecodeUser(user_info.substr(0, colon));
                m_Password = encoder->DecodePassword(user_info.substr(colon + 1));
            } else {
                m_User = encoder->DecodeUser(user_info);
            }
            host_port = authority.substr(at + 1);
        } else {
            host_port = authority;
        }

        size_t port_colon = string::npos;
        // An address in brackets contains colons of its own, so the port is looked for only right
        // behind ']'. In "[::1]:8080" the bracket closes at 4 and the port colon is at 5; the
        // brackets stay in the host.
        if ( !host_port.empty()  &&  host_port[0] == '[' ) {
            const size_t close = host_port.find(']');
            if (close == string::npos) {
                s_ThrowUrlFormat("Unmatched '[' in the URL: \"" + url + "\"",
                                 d + 1 + (at != string::npos ? at : 0));
            }
            if (close + 1 < host_port.size()  &&  host_port[close + 1] == ':') {
                port_colon = close + 1;
            }
        } else {
            port_colon = host_port.find(':');
        }
        if (port_colon != string::npos) {
            string port = host_port.substr(port_colon + 1);
            try {
                // The conversion is only a check. The port is kept as text, so "080" is written
                // back unchanged.
                NStr::StringToInt(port, 0, 10);
            } catch (const CStringException&) {
                s_ThrowUrlFormat("Invalid port value: \"" + url + "\"",
                                 port_colon + 1);
            }
            m_Port = std::move(port);
            host_port.resize(port_colon);
        }
        // For this scheme the authority names a service instead of a host, and ComposeUrl writes
        // whichever is set.
        if (NStr::EqualNocase(m_Scheme, "vornlb")) {
            m_Service = NStr::URLDecode(host_port, NStr::eUrlDec_Form);
        } else {
            m_Host = std::move(host_port);
        }
    }

    if (rest.empty()) {
        return;
    }
    // A remainder that does not start with a delimiter goes into the path whole, as with
    // "mailto:user@host".
    if (rest[0] != '/'  &&  rest[0] != '?'  &&  rest[0] != '#') {
        m_Path = encoder->DecodePath(rest);
        return;
    }
    size_t pos = 0;
    if (rest[0] == '/') {
        pos = rest.find_first_of("?#");
        m_Path = encoder->DecodePath(rest.substr(0, pos));
        if (pos == string::npos) {
            return;
        }
    }
    // At this point pos is a valid index, either 0 or the first '?' or '#' behind the path.
    if (rest[pos] == '?') {
        const size_t hash = rest.find('#', pos + 1);
        // The raw text is kept next to the parsed list. With '?' at 4 and '#' at 8 the length is 8
        // - 4 - 1 = 3 characters.
        m_OrigArgs = rest.substr(pos + 1,
                                 hash == string::npos ? string::npos
                                                      : hash - pos - 1);
        // A '?' with nothing behind it still creates a list, so GetArgs returns an empty one
        // instead of throwing.
        m_ArgsList.reset(new CUrlArgs(m_OrigArgs, encoder));
        if (hash == string::npos) {
            return;
        }
        pos = hash;
    }
    if (rest[pos] == '#') {
        m_Fragment = encoder->DecodeFragment(rest.substr(pos + 1));
    }
}

// Puts the parts together in the order SetUrl reads them. Arguments come from the parsed list and
// not from m_OrigArgs, so changes made through GetArgs appear in the result.
string CUrl::ComposeUrl(CUrlArgs::EAmpEncoding amp_enc,
                        const IUrlEncoder* encoder) const
{
    if ( !encoder ) {
        encoder = GetDefaultEncoder();
    }
    string url;
    if ( !m_Scheme.empty() ) {
        url += m_Scheme;
        url += ':';
    }
    if (m_IsGeneric) {
        url += "//";
    }
    if ( !m_User.empty() ) {
        url += encoder->EncodeUser(m_User);
    }
    if ( !m_Password.empty() ) {
        url += ':';
        url += encoder->EncodePassword(m_Password);
    }
    // A password without a user name still needs the '@', giving ":password@host".
    if ( !m_User.empty()  ||  !m_Password.empty() ) {
        url += '@';
    }
    // A service name wins over the host if both are set.
    if ( !m_Service.empty() ) {
        url += NStr::URLEncode(m_Service, NStr::eUrlEnc_FormAlnum);
    } else {
        url += m_Host;
    }
    if ( !m_Port.empty() ) {
        url += ':';
        url += m_Port;
    }
    url += encoder->EncodePath(m_Path);
    if (m_ArgsList  &&  !m_ArgsList->GetArgs().empty()) {
        url += '?';
        url += m_ArgsList->GetQueryString(amp_enc, encoder);
    }
    if ( !m_Fragment.empty() ) {
        url += '#';
        url += encoder->EncodeFragment(m_Fragment);
    }
    return url;
}

namespace {

// One group of two exclusive flags applied to a field.
void s_AdjustField(string& field, const string& other,
                   CUrl::TAdjustFlags flags, int overwrite, int fill_if_empty,
                   const char* error)
{
    // The two flags contradict each other, so the pair is refused even when the other field is
    // empty.
    if ((flags & overwrite)  &&  (flags & fill_if_empty)) {
        VORN_THROW(CUrlException, eBadFlagSet, error);
    }
    // An empty source field never erases the target, not even with the overwrite flag.
    if ( !other.empty()
         &&  ((flags & overwrite)  ||  ((flags & fill_if_empty)  &&  field.empty())) ) {
        field = other;
    }
}

} // namespace

// Merges parts of another URL into this one, each group of flags handling one part. Scheme, host,
// service and port are left alone.
void CUrl::Adjust(const CUrl& other, TAdjustFlags flags)
{
    if (&other == this) {
        // concatenating a list to itself would never end
        const CUrl copy(other);
        Adjust(copy, flags);
        return;
    }
    s_AdjustField(m_User, other.m_User, flags,
                  fUser_Overwrite, fUser_FillIfEmpty,
                  "Multiple fUser_* flags are set.");
    s_AdjustField(m_Password, other.m_Password, flags,
                  fPassword_Overwrite, fPassword_FillIfEmpty,
                  "Multiple fPassword_* flags are set.");

    if ((flags & fPath_Overwrite)  &&  (flags & fPath_Concat)) {
        VORN_THROW(CUrlException, eBadFlagSet, "Multiple fPath_* flags are set.");
    }
    // Unlike the fields handled by s_AdjustField, the path is replaced even by an empty one.
    if (flags & fPath_Overwrite) {
        m_Path = other.m_Path;
    } else if ((flags & fPath_Concat)  &&  !other.m_Path.empty()) {
        if (m_Path.empty()) {
            m_Path = other.m_Path;
        } else if (m_Path.back() == '/'  &&  other.m_Path[0] == '/') {
            // Drops one of two meeting slashes: "/a/" and "/b" give "/a/b". No slash is put in
            // when both lack it, so "/a" and "b" give "/ab".
            m_Path.append(other.m_Path, 1, string::npos);
        } else {
            m_Path += other.m_Path;
        }
    }

    s_AdjustField(m_Fragment, other.m_Fragment, flags,
                  fFragment_Overwrite, fFragment_FillIfEmpty,
                  "Multiple fFragment_* flags are set.");

    // The cases match a single flag or none, so a combination falls through to the default and
    // throws.
    switch (flags & (fArgs_Overwrite | fArgs_Concat | fArgs_Unique)) {
    case 0:
        break;
    case fArgs_Overwrite:
        m_OrigArgs = other.m_OrigArgs;
        m_ArgsList.reset(other.m_ArgsList ? new CUrlArgs(*other.m_ArgsList)
                                          : nullptr);
        break;
    case fArgs_Concat:
        if ( !other.m_ArgsList ) {
            break;
        }
        if (m_ArgsList) {
            for (const CUrlArgs::SUrlArg& arg : other.m_ArgsList->GetArgs()) {
                // AddValue keeps duplicates, and it turns an index list into name and value pairs.
                m_ArgsList->AddValue(arg.name, arg.value);
            }
        } else {
            m_ArgsList.reset(new CUrlArgs(*other.m_ArgsList));
        }
        break;
    case fArgs_Unique: {
        // The list is rebuilt so that duplicates already present in it disappear too. With a=1&b=2
        // here and a=3 in the other URL the result is b=2&a=3: the last value wins and moves to
        // the end.
        std::unique_ptr<CUrlArgs> old(std::move(m_ArgsList));
        m_ArgsList.reset(new CUrlArgs);
        if (old) {
            for (const CUrlArgs::SUrlArg& arg : old->GetArgs()) {
                m_ArgsList->SetUniqueValue(arg.name, arg.value);
            }
        }
        if (other.m_ArgsList) {
            for (const CUrlArgs::SUrlArg& arg : other.m_ArgsList->GetArgs()) {
                m_ArgsList->SetUniqueValue(arg.name, arg.value);
            }
        }
        break;
    }
    default:
        VORN_THROW(CUrlException, eBadFlagSet, "Multiple fArgs_* flags are set.");
    }
}

const CUrlArgs& CUrl::GetArgs(void) const
{
    // A URL without a '?' has no list at all, and asking for it is an error instead of an empty
    // answer.
    if ( !m_ArgsList ) {
        VORN_THROW(CUrlException, eNoArgList, "The URL has no arguments");
    }
    return *m_ArgsList;
}

CUrlArgs& CUrl::GetArgs(void)
{
    if ( !m_ArgsList ) {
        VORN_THROW(CUrlException, eNoArgList, "The URL has no arguments");
    }
    return *m_ArgsList;
}

namespace {
CSafeStatic<CDefaultUrlEncoder> s_DefaultEncoder;
}

IUrlEncoder* CUrl::GetDefaultEncoder(void)
{
    // The object is shared and owned by the static holder, so callers must not delete it.
    return &s_DefaultEncoder.Get();
}


} // namespace vorn
