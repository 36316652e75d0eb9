// Parsers of peer-supplied text in the connection core: URLs (redirect
// locations), URL and base64 decoding, MIME types, dotted addresses,
// IP address texts and reverse names, header-line editing and its logged
// dump, and reading a buffer up to a pattern.

#include <connect/vorn_buffer.hpp>
#include <connect/vorn_connutil.hpp>
#include <connect/vorn_ipv6.hpp>

#include <cstdint>
#include <cstring>
#include <string>

using namespace vorn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    const char* s = text.c_str();

    static SConnNetInfo* s_Info = ConnNetInfo_Create(nullptr);
    SConnNetInfo* ni = ConnNetInfo_Clone(s_Info);
    if (ni) {
        ni->scheme = size && (data[0] & 1) ? eScheme_Https : eScheme_Http;
        ConnNetInfo_ParseURL(ni, s);
        ConnNetInfo_OverrideUserHeader(ni, s);
        ConnNetInfo_ExtendUserHeader(ni, s);
        ConnNetInfo_DeleteUserHeader(ni, s);
        ConnNetInfo_DeleteAllArgs(ni, s);
        // the dump masks credentials in the (edited) header
        static LOG s_Log = LOG_Create(nullptr, [](void*, const SLOG_Message*) {}, nullptr,
                                      nullptr);
        ConnNetInfo_AppendUserHeader(ni, s);
        ConnNetInfo_Log(ni, eSev_Trace, s_Log);
        char* url = ConnNetInfo_URL(ni);
        free(url);
        ConnNetInfo_Destroy(ni);
    }

    std::string out(size * 3 + 16, '\0');
    size_t r, w;
    URL_DecodeEx(data, size, &r, &out[0], out.size(), &w, size & 1 ? "" : nullptr);
    URL_EncodeEx(data, size, &r, &out[0], out.size(), &w, nullptr);
    CONNECT_BASE64_Decode(data, size, &r, &out[0], out.size(), &w);
    size_t need;
    CONNECT_base64url_decode(data, size, &out[0], out.size(), &need);
    int t, st, e;
    MIME_ParseContentTypeEx(s, &t, &st, &e);
    SOCK_isipEx(s, size & 1);
    TVORN_IPv6Addr addr;
    if (VornStringToAddr(&addr, s, size)) {
        char text[80];
        VornIPv6ToString(text, sizeof(text), &addr);
        VornAddrToDNS(text, sizeof(text), &addr);
    }

    BUF buf = nullptr, discard = nullptr;
    BUF_Write(&buf, data, size);
    size_t n;
    BUF_StripToPattern(buf, "\r\n\r\n", 4, &discard, &n);
    BUF_Destroy(buf);
    BUF_Destroy(discard);
    return 0;
}
