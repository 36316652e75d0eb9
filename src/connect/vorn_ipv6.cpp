// IPv6 and IPv4 address helpers.

#include <connect/vorn_ipv6.hpp>
#include <connect/vorn_socket.hpp>
#include <connect/vorn_util.hpp>

#include <ctype.h>
#include <errno.h>
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vorn {

// True for ::ffff:a.b.c.d: ten zero octets, then FF FF, with the IPv4 address in octets 12 to 15.
static bool s_IsMapped(const TVORN_IPv6Addr* a)
{
    return !VORN_memcchr(a->octet, 0, 10) && a->octet[10] == 0xFF && a->octet[11] == 0xFF;
}

static bool s_IsCompatible(const TVORN_IPv6Addr* a)
{
    // Requiring a nonzero octet 12 keeps :: and ::1 from passing as IPv4. It also leaves out any
    // address whose IPv4 part starts with 0, such as ::0.1.2.3.
    return !VORN_memcchr(a->octet, 0, 12) && a->octet[12] != 0;
}

int VornIsIPv4(const TVORN_IPv6Addr* addr)
{
    return addr && (s_IsMapped(addr) || s_IsCompatible(addr));
}

/// Octet positions of an embedded IPv4 address under an RFC 6052 prefix.
static const unsigned char* s_Positions(size_t pfxlen)
{
    // Each row continues right after its prefix but skips octet 8, which RFC 6052 reserves. A /40
    // prefix fills octets 0 to 4, so the IPv4 bytes land in 5, 6, 7 and 9.
    static const unsigned char k32[] = { 4, 5, 6, 7 }, k40[] = { 5, 6, 7, 9 },
        k48[] = { 6, 7, 9, 10 }, k56[] = { 7, 9, 10, 11 }, k64[] = { 9, 10, 11, 12 },
        k96[] = { 12, 13, 14, 15 };
    switch (pfxlen) {
    case 32: return k32;
    case 40: return k40;
    case 48: return k48;
    case 56: return k56;
    case 64: return k64;
    case 96: return k96;
    default: return nullptr;
    }
}

unsigned int VornIPv6ToIPv4(const TVORN_IPv6Addr* addr, size_t pfxlen)
{
    unsigned int ipv4 = 0;
    unsigned char* b = reinterpret_cast<unsigned char*>(&ipv4);
    if (!pfxlen) {
        if (VornIsIPv4(addr))
            std::memcpy(b, addr->octet + 12, 4);
        return ipv4;
    }
    const unsigned char* pos = s_Positions(pfxlen);
    if (!pos)
        return 0xFFFFFFFFu;
    for (int i = 0; i < 4; ++i)
        b[i] = addr->octet[pos[i]];
    return ipv4;
}

// With pfxlen 0 this builds the whole mapped address. With a prefix length it writes just the four
// embedded octets, so the caller must have filled in the prefix and the remaining octets. Returns
// 0, with addr untouched, for an unsupported length.
int VornIPv4ToIPv6(TVORN_IPv6Addr* addr, unsigned int ipv4, size_t pfxlen)
{
    const unsigned char* b = reinterpret_cast<const unsigned char*>(&ipv4);
    if (!pfxlen) {
        std::memset(addr->octet, 0, 10);
        addr->octet[10] = addr->octet[11] = 0xFF;
        std::memcpy(addr->octet + 12, b, 4);
        return 1;
    }
    const unsigned char* pos = s_Positions(pfxlen);
    if (!pos)
        return 0;
    for (int i = 0; i < 4; ++i)
        addr->octet[pos[i]] = b[i];
    return 1;
}

int VornIsEmptyIPv6(const TVORN_IPv6Addr* addr)
{
    if (!addr || !VORN_memcchr(addr->octet, 0, 16))
        return 1;
    return (s_IsMapped(addr) || s_IsCompatible(addr)) && !VORN_memcchr(addr->octet + 12, 0, 4);
}

/// The strict dotted quad; none when refused.
static const char* s_StringToIPv4(unsigned int* dst, const char* s, size_t len)
{
    unsigned char oct[4] = { 0, 0, 0, 0 };
    int count = 0;
    bool in_octet = false;
    size_t i = 0;
    for (; i < len; ++i) {
        char c = s[i];
        if (isdigit(static_cast<unsigned char>(c))) {
            if (!in_octet) {
                if (count == 4)
                    return nullptr;
                ++count;
                in_octet = true;
                oct[count - 1] = static_cast<unsigned char>(c - '0');
                continue;
            }
            unsigned int v = oct[count - 1] * 10u + static_cast<unsigned int>(c - '0');
            // A second digit after a leading 0 is refused, so "0" passes and "01" does not.
            // Checking v before it is narrowed stops 256 from wrapping to 0.
            if (!oct[count - 1] || v > 255)
                return nullptr;
            oct[count - 1] = static_cast<unsigned char>(v);
        } else if (c == '.') {
            // A dot must follow a digit, and none may follow the fourth octet, so "1..2" and
            // "1.2.3.4." both fail.
            if (!in_octet || count == 4)
                return nullptr;
            in_octet = false;
        } else {
            break;
        }
    }
    if (count != 4 || !in_octet)
        return nullptr;
    std::memcpy(dst, oct, 4);
    return s + i;
}

static size_t s_Len(const char* str, size_t len)
{
    // A length of 0 means the string is NUL-terminated, so it cannot be used to pass an empty
    // range.
    return len ? len : std::strlen(str);
}

// Moves the start and shrinks len together, so str + len keeps pointing at the same end.
static const char* s_SkipSpace(const char* str, size_t* len)
{
    while (*len && isspace(static_cast<unsigned char>(*str))) {
        ++str;
        --*len;
    }
    return str;
}

const char* VornStringToIPv4(unsigned int* dst, const char* str, size_t len)
{
    *dst = 0;
    if (!str)
        return nullptr;
    len = s_Len(str, len);
    str = s_SkipSpace(str, &len);
    return s_StringToIPv4(dst, str, len);
}

// Collects the groups first and spreads them over the octets afterwards, since the width of "::"
// is known only once all groups are counted. Returns the first unread character, and addr stays
// untouched on failure.
static const char* s_StringToIPv6(TVORN_IPv6Addr* addr, const char* s, size_t len)
{
    if (len < 2 || (s[0] == ':' && s[1] != ':'))
        return nullptr;
    unsigned int groups[8];
    // gap is the number of groups read before "::", or -1 while none has been seen.
    int n = 0, gap = -1;
    size_t i = 0;
    bool quad = false;
    unsigned int ipv4 = 0;
    const char* end = nullptr;
    if (s[0] == ':') {
        gap = 0;
        i = 2;
        // Setting end here lets a bare "::" succeed even though no group follows.
        end = s + 2;
    }
    for (;;) {
        size_t start = i;
        while (i < len && isxdigit(static_cast<unsigned char>(s[i])))
            ++i;
        if (i == start)
            break;
        if (i < len && s[i] == '.') {
            // the last two groups written as a dotted quad
            if (n > 6)
                return nullptr;
            // The digits just scanned were the quad's first octet, so parsing restarts at start. A
            // colon after the quad is refused because the quad has to come last.
            const char* q = s_StringToIPv4(&ipv4, s + start, len - start);
            if (!q || (static_cast<size_t>(q - s) < len && *q == ':'))
                return nullptr;
            quad = true;
            end = q;
            break;
        }
        if (n == 8)
            return nullptr;
        unsigned long v = 0;
        for (size_t k = start; k < i; ++k) {
            int d = isdigit(static_cast<unsigned char>(s[k])) ? s[k] - '0'
                : tolower(static_cast<unsigned char>(s[k])) - 'a' + 10;
            v = v * 16 + static_cast<unsigned long>(d);
            // Testing after every digit keeps v from overflowing on a long run of digits.
            if (v > 0xFFFF)
                return nullptr;
        }
        groups[n++] = static_cast<unsigned int>(v);
        end = s + i;
        if (i >= len || s[i] != ':')
            break;
        if (i + 1 < len && s[i + 1] == ':') {
            if (gap >= 0)
                return nullptr;
            gap = n;
            i += 2;
            end = s + i;
            continue;
        }
        ++i;   // a single colon must be followed by another group
        if (i >= len || !isxdigit(static_cast<unsigned char>(s[i])))
            return nullptr;
    }
    int total = n + (quad ? 2 : 0);
    // Without "::" there must be exactly eight groups, a quad counting as two. With it there must
    // be fewer, so that "::" stands for at least one zero group.
    if (total > 8 || (gap < 0 && total != 8) || (gap >= 0 && total == 8))
        return nullptr;
    std::memset(addr->octet, 0, 16);
    int g = 0;
    for (int k = 0; k < n; ++k) {
        // Jumps over the zeros that "::" stands for. In "1::2", n is 2 and gap is 1, so the second
        // group moves from index 1 to 7 and fills octets 14 and 15. A trailing "::" never matches
        // k, and the cleared octets already serve.
        if (k == gap)
            g += 8 - total;
        addr->octet[2 * g] = static_cast<unsigned char>(groups[k] >> 8);
        addr->octet[2 * g + 1] = static_cast<unsigned char>(groups[k]);
        ++g;
    }
    if (quad)
        std::memcpy(addr->octet + 12, &ipv4, 4);
    return end;
}

const char* VornStringToIPv6(TVORN_IPv6Addr* addr, const char* str, size_t len)
{
    std::memset(addr->octet, 0, 16);
    if (!str)
        return nullptr;
    len = s_Len(str, len);
    str = s_SkipSpace(str, &len);
    // Parsing into a temporary leaves addr as all zeros when the text is refused.
    TVORN_IPv6Addr tmp;
    const char* end = s_StringToIPv6(&tmp, str, len);
    if (end)
        *addr = tmp;
    return end;
}

// Returns a pointer to the terminating NUL so that callers can go on appending, or null on
// failure.
char* VornIPv4ToString(char* buf, size_t bufsize, unsigned int ipv4)
{
    if (!buf || !bufsize)
        return nullptr;
    *buf = '\0';
    if (SOCK_ntoa(ipv4, buf, bufsize) != 0)
        return nullptr;
    return buf + std::strlen(buf);
}

char* VornIPv6ToString(char* buf, size_t bufsize, const TVORN_IPv6Addr* addr)
{
    if (!buf || !bufsize)
        return nullptr;
    *buf = '\0';
    bool v4 = VornIsIPv4(addr) != 0;
    // With an embedded IPv4 address only the first six groups are printed in hex, the last two
    // being written as a dotted quad.
    int ngroups = v4 ? 6 : 8;
    unsigned int g[8];
    for (int i = 0; i < 8; ++i)
        g[i] = (addr->octet[2 * i] << 8) | addr->octet[2 * i + 1];
    // Starting at 1 means a lone zero group is printed as 0, not shortened. The strict comparison
    // below keeps the first of equally long runs. For 1:0:0:2:0:0:0:3 the run at index 4 wins,
    // giving 1:0:0:2::3.
    int best = -1, best_len = 1;
    for (int i = 0; i < ngroups;) {
        if (g[i]) {
            ++i;
            continue;
        }
        int j = i;
        while (j < ngroups && !g[j])
            ++j;
        if (j - i > best_len) {
            best = i;
            best_len = j - i;
        }
        i = j;
    }
    char text[64];
    size_t p = 0;
    for (int i = 0; i < ngroups;) {
        // One colon is enough here because the next group prints its own leading colon. A run
        // reaching the end has no such group and adds the second itself.
        if (i == best) {
            text[p++] = ':';
            i += best_len;
            if (i == ngroups)
                text[p++] = ':';
            continue;
        }
        p += std::sprintf(text + p, i ? ":%x" : "%x", g[i]);
        ++i;
    }
    text[p] = '\0';
    if (v4) {
        if (!p || text[p - 1] != ':')
            text[p++] = ':';
        unsigned int ipv4;
        std::memcpy(&ipv4, addr->octet + 12, 4);
        SOCK_ntoa(ipv4, text + p, sizeof(text) - p);
        p += std::strlen(text + p);
    }
    // The text is complete before the size check, so a short buffer is left holding an empty
    // string, not a cut-off address.
    if (p + 1 > bufsize)
        return nullptr;
    std::memcpy(buf, text, p + 1);
    return buf + p;
}

char* VornAddrToString(char* buf, size_t bufsize, const TVORN_IPv6Addr* addr)
{
    if (!buf || !bufsize)
        return nullptr;
    if (s_IsMapped(addr)) {
        unsigned int ipv4;
        std::memcpy(&ipv4, addr->octet + 12, 4);
        return VornIPv4ToString(buf, bufsize, ipv4);
    }
    return VornIPv6ToString(buf, bufsize, addr);
}

char* VornAddrToDNS(char* buf, size_t bufsize, const TVORN_IPv6Addr* addr)
{
    if (!buf || !bufsize)
        return nullptr;
    char text[80];
    size_t p = 0;
    if (s_IsMapped(addr)) {
        for (int i = 15; i >= 12; --i)
            p += std::sprintf(text + p, "%u.", addr->octet[i]);
        // Room for the 12 characters of the suffix plus the NUL.
        if (bufsize < p + 13)
            return nullptr;
        std::strcpy(text + p, "in-addr.arpa");
    } else {
        static const char kHex[] = "0123456789abcdef";
        for (int i = 15; i >= 0; --i) {
            // The low nibble goes first to keep the reversal going inside the octet: 0x1a is
            // written as "a.1.".
            text[p++] = kHex[addr->octet[i] & 15];
            text[p++] = '.';
            text[p++] = kHex[addr->octet[i] >> 4];
            text[p++] = '.';
        }
        if (bufsize < p + 9)
            return nullptr;
        std::strcpy(text + p, "ip6.arpa");
    }
    size_t n = std::strlen(text);
    std::memcpy(buf, text, n + 1);
    return buf + n + 1;
}

// Reads the names that VornAddrToDNS writes, with an optional final dot. tried reports that a
// reverse suffix was found, which lets the caller tell a malformed reverse name from other text.
// addr may be partly written on failure.
static const char* s_Reverse(TVORN_IPv6Addr* addr, const char* tok, size_t toklen, bool* tried)
{
    size_t n = toklen;
    if (n && tok[n - 1] == '.')
        --n;
    static const char kV4[] = ".in-addr.arpa", kV6[] = ".ip6.arpa";
    *tried = false;
    if (n >= 14 && strncasecmp(tok + n - 13, kV4, 13) == 0 && n - 13 >= 7 && n - 13 <= 15) {
        *tried = true;
        unsigned char oct[4];
        size_t i = 0;
        for (int k = 0; k < 4; ++k) {
            size_t start = i;
            unsigned int v = 0;
            while (i < n - 13 && isdigit(static_cast<unsigned char>(tok[i])) && i - start < 3)
                v = v * 10 + static_cast<unsigned int>(tok[i++] - '0');
            if (i == start || v > 255 || (tok[start] == '0' && i - start > 1))
                return nullptr;
            if (k < 3) {
                if (i >= n - 13 || tok[i] != '.')
                    return nullptr;
                ++i;
            } else if (i != n - 13) {
                return nullptr;
            }
            // The name lists the last octet first, so storing from the back restores network
            // order.
            oct[3 - k] = static_cast<unsigned char>(v);
        }
        unsigned int ipv4;
        std::memcpy(&ipv4, oct, 4);
        VornIPv4ToIPv6(addr, ipv4, 0);
        return tok + toklen;
    }
    if (n >= 9 && strncasecmp(tok + n - 9, kV6, 9) == 0) {
        *tried = true;
        // 32 nibbles with 31 dots between them make 63 characters; the dot after the last nibble
        // belongs to the suffix.
        if (n - 9 != 63)
            return nullptr;
        for (int k = 0; k < 32; ++k) {
            char c = tok[2 * k];
            if (!isxdigit(static_cast<unsigned char>(c)) || (k < 31 && tok[2 * k + 1] != '.'))
                return nullptr;
            int v = isdigit(static_cast<unsigned char>(c)) ? c - '0'
                : tolower(static_cast<unsigned char>(c)) - 'a' + 10;
            unsigned char& o = addr->octet[15 - k / 2];
            // An even k assigns the low nibble and so overwrites the whole octet; the odd k that
            // follows adds the high one. The order matters, as the assignment would wipe a high
            // nibble set earlier.
            o = static_cast<unsigned char>(k % 2 ? (o | (v << 4)) : v);
        }
        return tok + toklen;
    }
    return nullptr;
}

// Works on the first whitespace-delimited word, trying a reverse name if allowed, then a dotted
// quad, then IPv6. IPv4 input is stored in mapped form.
static const char* s_ToAddr(TVORN_IPv6Addr* addr, const char* str, size_t len, bool reverse)
{
    std::memset(addr->octet, 0, 16);
    if (!str || !*str)
        return nullptr;
    len = s_Len(str, len);
    str = s_SkipSpace(str, &len);
    size_t toklen = 0;
    while (toklen < len && !isspace(static_cast<unsigned char>(str[toklen])))
        ++toklen;
    if (!toklen)
        return nullptr;
    if (reverse) {
        bool tried;
        const char* end = s_Reverse(addr, str, toklen, &tried);
        if (end)
            return end;
        // Clears any octets a failed reverse parse has already filled in.
        std::memset(addr->octet, 0, 16);
        if (tried && str[toklen - 1] == '.')
            return nullptr;
    }
    unsigned int ipv4;
    if (const char* end = s_StringToIPv4(&ipv4, str, toklen)) {
        VornIPv4ToIPv6(addr, ipv4, 0);
        return end;
    }
    TVORN_IPv6Addr tmp;
    const char* end = s_StringToIPv6(&tmp, str, toklen);
    if (end)
        *addr = tmp;
    return end;
}

const char* VornIPToAddr(TVORN_IPv6Addr* addr, const char* str, size_t len)
{
    return s_ToAddr(addr, str, len, false);
}

const char* VornStringToAddr(TVORN_IPv6Addr* addr, const char* str, size_t len)
{
    return s_ToAddr(addr, str, len, true);
}

int VornIsInIPv6Network(const TVORN_IPv6Addr* base, unsigned int pfxlen,
                        const TVORN_IPv6Addr* addr)
{
    if (pfxlen > 128)
        return 0;
    for (int i = 0; i < 16; ++i) {
        unsigned int bits = pfxlen >= 8 ? 8 : pfxlen;
        pfxlen -= bits;
        unsigned char mask = static_cast<unsigned char>(bits ? 0xFF << (8 - bits) : 0);
        // Only addr is masked, so base must have zeros beyond the prefix or nothing will match.
        // For a /20 the masks are FF, FF, F0 and then 00, and the zero masks still require base to
        // be 0 there.
        if ((addr->octet[i] & mask) != base->octet[i])
            return 0;
    }
    return 1;
}

}  // namespace vorn
