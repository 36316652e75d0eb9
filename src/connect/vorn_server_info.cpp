// Server information records and their one-line text form.

#include <connect/vorn_server_info.hpp>
#include <connect/vorn_socket.hpp>
#include <connect/vorn_util.hpp>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

namespace vorn {

static const size_t kFixedSize = offsetof(SSERV_Info, u);

// ---------------------------------------------------------------------------
// Type table
// ---------------------------------------------------------------------------

static size_t s_SizeOfU(const SSERV_Info* info);

struct STypeRow {
    ESERV_Type  type;
    const char* tag;
};

static const STypeRow kTypes[] = {
    { fSERV_Vornd,      "VORND"      },
    { fSERV_Standalone, "STANDALONE" },
    { fSERV_HttpGet,    "HTTP_GET"   },
    { fSERV_HttpPost,   "HTTP_POST"  },
    { fSERV_Http,       "HTTP"       },
    { fSERV_Firewall,   "FIREWALL"   },
    { fSERV_Dns,        "DNS"        }
};

static bool s_Known(unsigned type)
{
    for (const STypeRow& row : kTypes) {
        if (static_cast<unsigned>(row.type) == type)
            return true;
    }
    return false;
}

static bool s_IsHttp(unsigned type)
{
    return type && !(type & ~static_cast<unsigned>(fSERV_Http));
}

const char* SERV_TypeStr(ESERV_Type type)
{
    for (const STypeRow& row : kTypes) {
        if (row.type == type)
            return row.tag;
    }
    return "";
}

const char* SERV_ReadType(const char* str, ESERV_Type* type)
{
    if (!str)
        return nullptr;
    for (const STypeRow& row : kTypes) {
        size_t len = std::strlen(row.tag);
        if (strncasecmp(str, row.tag, len) == 0
            && (!str[len] || isspace(static_cast<unsigned char>(str[len])))) {
            if (type)
                *type = row.type;
            return str + len;
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Creation
// ---------------------------------------------------------------------------

static size_t s_BlockSize(size_t used, size_t add)
{
    return (used > sizeof(SSERV_Info) ? used : sizeof(SSERV_Info)) + add;
}

static SSERV_Info* s_Create(ESERV_Type type, unsigned int host, unsigned short port,
                            size_t u_size, size_t add)
{
    SSERV_Info* info = static_cast<SSERV_Info*>(
        std::calloc(1, s_BlockSize(kFixedSize + u_size, add)));
    if (!info)
        return nullptr;
    info->type   = type;
    info->host   = host;
    info->port   = port;
    info->site   = fSERV_Local;
    info->mime_t = -1;
    info->mime_s = -1;
    info->mime_e = 0;
    info->algo   = eSERV_Regular;
    return info;
}

SSERV_Info* SERV_CreateVorndInfoEx(unsigned int host, unsigned short port, const char* args,
                                   size_t add)
{
    if (!args || std::strcmp(args, "''") == 0)
        args = "";
    size_t len = std::strlen(args);
    SSERV_Info* info = s_Create(fSERV_Vornd, host, port, 4 + len + 1, add);
    if (!info)
        return nullptr;
    info->u.vornd.args = 4;
    std::memcpy(reinterpret_cast<char*>(&info->u) + 4, args, len + 1);
    return info;
}

SSERV_Info* SERV_CreateVorndInfo(unsigned int host, unsigned short port, const char* args)
{
    return SERV_CreateVorndInfoEx(host, port, args, 0);
}

SSERV_Info* SERV_CreateStandaloneInfoEx(unsigned int host, unsigned short port, size_t add)
{
    return s_Create(fSERV_Standalone, host, port, 1, add);
}

SSERV_Info* SERV_CreateStandaloneInfo(unsigned int host, unsigned short port)
{
    return SERV_CreateStandaloneInfoEx(host, port, 0);
}

SSERV_Info* SERV_CreateHttpInfoEx(ESERV_Type type, unsigned int host, unsigned short port,
                                  const char* path, const char* args, size_t add)
{
    if (!s_IsHttp(type))
        return nullptr;
    if (!path)
        path = "";
    if (!args)
        args = "";
    size_t plen = std::strlen(path), alen = std::strlen(args);
    SSERV_Info* info = s_Create(type, host, port, 8 + plen + 1 + alen + 1, add);
    if (!info)
        return nullptr;
    char* u = reinterpret_cast<char*>(&info->u);
    info->u.http.path = 8;
    info->u.http.args = static_cast<uint32_t>(8 + plen + 1);
    std::memcpy(u + 8, path, plen + 1);
    std::memcpy(u + 8 + plen + 1, args, alen + 1);
    return info;
}

SSERV_Info* SERV_CreateHttpInfo(ESERV_Type type, unsigned int host, unsigned short port,
                                const char* path, const char* args)
{
    return SERV_CreateHttpInfoEx(type, host, port, path, args, 0);
}

SSERV_Info* SERV_CreateFirewallInfoEx(unsigned int host, unsigned short port,
                                      ESERV_Type type, size_t add)
{
    SSERV_Info* info = s_Create(fSERV_Firewall, host, port, 4, add);
    if (info)
        info->u.firewall.type = type;
    return info;
}

SSERV_Info* SERV_CreateFirewallInfo(unsigned int host, unsigned short port, ESERV_Type type)
{
    return SERV_CreateFirewallInfoEx(host, port, type, 0);
}

SSERV_Info* SERV_CreateDnsInfoEx(unsigned int host, size_t add)
{
    return s_Create(fSERV_Dns, host, 0, 1, add);
}

SSERV_Info* SERV_CreateDnsInfo(unsigned int host)
{
    return SERV_CreateDnsInfoEx(host, 0);
}

// ---------------------------------------------------------------------------
// Size, copy, name, comparison
// ---------------------------------------------------------------------------

static size_t s_SizeOfU(const SSERV_Info* info)
{
    const char* u = reinterpret_cast<const char*>(&info->u);
    switch (info->type) {
    case fSERV_Vornd:
        return 4 + std::strlen(u + info->u.vornd.args) + 1;
    case fSERV_Standalone:
    case fSERV_Dns:
        return 1;
    case fSERV_HttpGet:
    case fSERV_HttpPost:
    case fSERV_Http:
        return 8 + std::strlen(u + info->u.http.path) + 1
            + std::strlen(u + info->u.http.args) + 1;
    case fSERV_Firewall:
        return 4;
    }
    return 0;
}

size_t SERV_SizeOfInfo(const SSERV_Info* info)
{
    if (!info || !s_Known(info->type))
        return 0;
    return kFixedSize + s_SizeOfU(info) + info->vhost + info->extra;
}

SSERV_Info* SERV_CopyInfoEx(const SSERV_Info* info, const char* name)
{
    size_t size = SERV_SizeOfInfo(info);
    if (!size)
        return nullptr;
    size_t nlen = name ? std::strlen(name) + 1 : 0;
    SSERV_Info* copy = static_cast<SSERV_Info*>(std::calloc(1, s_BlockSize(size, nlen)));
    if (!copy)
        return nullptr;
    std::memcpy(copy, info, size);
    if (name)
        std::memcpy(reinterpret_cast<char*>(copy) + size, name, nlen);
    if (copy->type == fSERV_Dns)
        copy->u.dns.name = name ? 1 : 0;
    return copy;
}

SSERV_Info* SERV_CopyInfo(const SSERV_Info* info)
{
    return SERV_CopyInfoEx(info, nullptr);
}

const char* SERV_NameOfInfo(const SSERV_Info* info)
{
    if (!info)
        return nullptr;
    if (info->type == fSERV_Dns && !info->u.dns.name)
        return "";
    size_t size = SERV_SizeOfInfo(info);
    return size ? reinterpret_cast<const char*>(info) + size : nullptr;
}

const char* SERV_HostOfInfo(const SSERV_Info* info)
{
    if (!info || !info->vhost || !s_Known(info->type))
        return nullptr;
    return reinterpret_cast<const char*>(&info->u) + s_SizeOfU(info);
}

int SERV_EqualInfo(const SSERV_Info* a, const SSERV_Info* b)
{
    if (!a || !b)
        return a == b;
    if (a->type != b->type || a->host != b->host || a->port != b->port)
        return 0;
    if (!VornIsEmptyIPv6(&a->addr) && !VornIsEmptyIPv6(&b->addr)
        && std::memcmp(&a->addr, &b->addr, sizeof(a->addr)) != 0) {
        return 0;
    }
    switch (a->type) {
    case fSERV_Vornd:
        return std::strcmp(SERV_VORND_ARGS(a), SERV_VORND_ARGS(b)) == 0;
    case fSERV_HttpGet:
    case fSERV_HttpPost:
    case fSERV_Http:
        return std::strcmp(SERV_HTTP_PATH(a), SERV_HTTP_PATH(b)) == 0
            && std::strcmp(SERV_HTTP_ARGS(a), SERV_HTTP_ARGS(b)) == 0;
    case fSERV_Firewall:
        return a->u.firewall.type == b->u.firewall.type;
    default:
        return 1;
    }
}

// ---------------------------------------------------------------------------
// Writing
// ---------------------------------------------------------------------------

static std::string s_Number(double value, int prec)
{
    char buf[64];
    VORN_simple_ftoa(buf, value, prec);
    return buf;
}

char* SERV_WriteInfo(const SSERV_Info* info)
{
    if (!info || !s_Known(info->type))
        return nullptr;
    std::string s = SERV_TypeStr(info->type);
    char buf[128];
    if (info->host == 0xFFFFFFFFu) {
        s += ' ';
        if (VornIsIPv4(&info->addr)) {
            VornAddrToString(buf, sizeof(buf), &info->addr);
            s += buf;
        } else {
            VornIPv6ToString(buf, sizeof(buf), &info->addr);
            s += '[';
            s += buf;
            s += ']';
        }
        if (info->port)
            s += ":" + std::to_string(info->port);
    } else if (SOCK_HostPortToString(info->host, info->port, buf, sizeof(buf))) {
        s += ' ';
        s += buf;
    }
    std::string spec;
    switch (info->type) {
    case fSERV_Vornd:
        spec = *SERV_VORND_ARGS(info) ? SERV_VORND_ARGS(info) : "''";
        break;
    case fSERV_HttpGet:
    case fSERV_HttpPost:
    case fSERV_Http: {
        spec = SERV_HTTP_PATH(info);
        const char* args = SERV_HTTP_ARGS(info);
        if (*args) {
            if (*args != '#')
                spec += '?';
            spec += args;
        }
        break;
    }
    case fSERV_Firewall:
        spec = SERV_TypeStr(static_cast<ESERV_Type>(info->u.firewall.type));
        break;
    default:
        break;
    }
    if (!spec.empty())
        s += ' ' + spec;
    if (info->algo == eSERV_Tovin)
        s += " A=T";
    if (info->coef != 0.0)
        s += " B=" + s_Number(info->coef, 2);
    if (info->type != fSERV_Dns && info->mime_t != -1 && info->mime_s != -1
        && MIME_ComposeContentTypeEx(info->mime_t, info->mime_s, info->mime_e, buf,
                                     sizeof(buf))) {
        std::string c(buf);
        static const char kPrefix[] = "Content-Type: ";
        if (c.compare(0, sizeof(kPrefix) - 1, kPrefix) == 0)
            c.erase(0, sizeof(kPrefix) - 1);
        while (!c.empty() && (c.back() == '\n' || c.back() == '\r'))
            c.pop_back();
        s += " C=" + c;
    }
    if (info->vhost)
        s += " H=" + std::string(SERV_HostOfInfo(info), info->vhost);
    s += info->site & fSERV_Local ? " L=yes" : " L=no";
    if (info->type != fSERV_Dns && (info->site & fSERV_Private))
        s += " P=yes";
    s += " R=" + s_Number(info->rate, info->rate > -0.01 && info->rate < 0.01 ? 3 : 2);
    if (info->type == fSERV_Vornd || info->type == fSERV_Standalone
        || info->type == fSERV_Firewall) {
        s += info->mode & fSERV_Stateful ? " S=yes" : " S=no";
    }
    if (info->type != fSERV_Dns && (info->mode & fSERV_Secure))
        s += " $=yes";
    s += " T=" + std::to_string(static_cast<unsigned long>(info->time));
    if (info->site & fSERV_Interzone)
        s += " X=yes";
    return strdup(s.c_str());
}

// ---------------------------------------------------------------------------
// Reading
// ---------------------------------------------------------------------------

static bool s_Space(char c)
{
    return isspace(static_cast<unsigned char>(c)) != 0;
}

static const char* s_SkipSpace(const char* s)
{
    while (*s && s_Space(*s))
        ++s;
    return s;
}

struct SFlagWord {
    const char* word;
    unsigned char algo;
    bool inter;
};

static const SFlagWord kFlagWords[] = {
    { "RegularInter", eSERV_Regular, true  },
    { "TovinInter",   eSERV_Tovin,   true  },
    { "Regular",      eSERV_Regular, false },
    { "Tovin",        eSERV_Tovin,   false }
};

static const SFlagWord* s_FlagWord(const char* s, size_t* len)
{
    for (const SFlagWord& f : kFlagWords) {
        size_t n = std::strlen(f.word);
        if (strncasecmp(s, f.word, n) == 0) {
            *len = n;
            return &f;
        }
    }
    return nullptr;
}

// "yes" or "no", at most 3 characters read; -1 when neither.
static int s_YesNo(const char* s, size_t* len)
{
    if (strncasecmp(s, "yes", 3) == 0) {
        *len = 3;
        return 1;
    }
    if (strncasecmp(s, "no", 2) == 0) {
        *len = 2;
        return 0;
    }
    return -1;
}

static double s_Clamp(double v, double zero, double low, double high)
{
    double a = v < 0 ? -v : v;
    double sign = v < 0 ? -1.0 : 1.0;
    if (a < zero)
        return 0.0;
    if (a < low)
        return sign * low;
    if (a > high)
        return sign * high;
    return v;
}

SSERV_Info* SERV_ReadInfoEx(const char* str, const char* name, int lazy)
{
    ESERV_Type type;
    const char* s = SERV_ReadType(str, &type);
    if (!s)
        return nullptr;
    s = s_SkipSpace(s);

    // The address part, when there is one.
    unsigned int host = 0;
    unsigned short port = 0;
    TVORN_IPv6Addr addr;
    std::memset(&addr, 0, sizeof(addr));
    std::string vhost_candidate;
    {
        const char* end = s;
        while (*end && !s_Space(*end))
            ++end;
        std::string tok(s, static_cast<size_t>(end - s));
        size_t flen;
        bool none = tok.empty() || tok.find('=') != std::string::npos
            || (ispunct(static_cast<unsigned char>(tok[0])) && tok[0] != ':' && tok[0] != '[')
            || s_FlagWord(tok.c_str(), &flen);
        if (!none) {
            const char* t = tok.c_str();
            const char* tend = t + tok.size();
            const char* after = nullptr;
            bool ipv6 = false;
            if (tok.size() > 2 && tok[0] == '[') {
                size_t close = tok.find(']');
                if (close == std::string::npos || close < 2)
                    return nullptr;
                const char* e = VornIPToAddr(&addr, t + 1, close - 1);
                if (!e || e != t + close || VornIsIPv4(&addr))
                    return nullptr;
                ipv6 = true;
                after = t + close + 1;
            } else {
                const char* e = VornIPToAddr(&addr, t, tok.size());
                if (e && (e == tend || *e == ':')) {
                    ipv6 = !VornIsIPv4(&addr);
                    after = e;
                } else {
                    std::memset(&addr, 0, sizeof(addr));
                }
            }
            if (after) {
                if (*after) {
                    if (*after != ':')
                        return nullptr;
                    unsigned int h;
                    const char* pe = SOCK_StringToHostPortEx(after, &h, &port, 0);
                    if (!pe || pe != tend || !port)
                        return nullptr;
                }
                host = ipv6 ? 0xFFFFFFFFu : VornIPv6ToIPv4(&addr, 0);
            } else {
                const char* pe = SOCK_StringToHostPortEx(t, &host, &port, lazy);
                if (!pe || pe != tend)
                    return nullptr;
                if (host && host != 0xFFFFFFFFu)
                    VornIPv4ToIPv6(&addr, host, 0);
                if (type == fSERV_Standalone || s_IsHttp(type)) {
                    std::string h = tok.substr(0, tok.find(':'));
                    if (h.size() > 1 && h.find('.') != std::string::npos
                        && !SOCK_isip(h.c_str())) {
                        vhost_candidate = h;
                    }
                }
            }
            s = s_SkipSpace(end);
        }
    }
    if (type == fSERV_Standalone && !port)
        return nullptr;

    // The type-specific part.
    size_t add = (name ? std::strlen(name) : 0) + 1;
    if (type == fSERV_Standalone || s_IsHttp(type))
        add += 256;
    SSERV_Info* info = nullptr;
    {
        const char* end = s;
        while (*end && !s_Space(*end))
            ++end;
        std::string tok(s, static_cast<size_t>(end - s));
        switch (type) {
        case fSERV_Vornd:
            info = SERV_CreateVorndInfoEx(0, 0, tok.c_str(), add);
            s = end;
            break;
        case fSERV_HttpGet:
        case fSERV_HttpPost:
        case fSERV_Http: {
            if (tok.empty())
                return nullptr;
            size_t q = tok.find('?');
            std::string path = tok.substr(0, q);
            std::string args = q == std::string::npos ? std::string() : tok.substr(q + 1);
            info = SERV_CreateHttpInfoEx(type, 0, 0, path.c_str(), args.c_str(), add);
            s = end;
            break;
        }
        case fSERV_Firewall: {
            ESERV_Type relayed = static_cast<ESERV_Type>(0);
            if (const char* e = SERV_ReadType(s, &relayed))
                s = e;
            else
                relayed = static_cast<ESERV_Type>(0);
            info = SERV_CreateFirewallInfoEx(0, 0, relayed, add);
            break;
        }
        case fSERV_Standalone:
            info = SERV_CreateStandaloneInfoEx(0, 0, add);
            break;
        case fSERV_Dns:
            info = SERV_CreateDnsInfoEx(0, add);
            break;
        }
    }
    if (!info)
        return nullptr;
    info->host = host;
    info->port = port;
    info->addr = addr;
    s = s_SkipSpace(s);

    // Attributes.
    bool seen[128] = {};
    bool secure_key = false, have_vhost = false, flag_word = false, flag_inter = false;
    std::string vhost;
    bool ok = true;
    while (ok && *s) {
        if (s[1] == '=' && !s_Space(s[2])) {
            unsigned char key = static_cast<unsigned char>(toupper(static_cast<unsigned char>(*s)));
            if (key >= 128 || seen[key]) {
                ok = false;
                break;
            }
            seen[key] = true;
            const char* v = s + 2;
            if (!*v && key != 'A')
                break;    // an empty value at the very end
            const char* e = v;
            size_t n;
            int yn;
            switch (key) {
            case 'A':
                if (*v == 'T')
                    info->algo = eSERV_Tovin;
                else if (*v == 'R')
                    info->algo = eSERV_Regular;
                else
                    ok = false;
                e = v + 1;
                break;
            case 'B': {
                char* t;
                double d = VORN_simple_atof(v, &t);
                if (t == v)
                    ok = false;
                info->coef = s_Clamp(d, 0.005, 0.01, 100.0);
                e = t;
                break;
            }
            case 'C': {
                if (type == fSERV_Dns) {
                    ok = false;
                    break;
                }
                while (*e && !s_Space(*e))
                    ++e;
                std::string word(v, static_cast<size_t>(e - v));
                if (!MIME_ParseContentTypeEx(word.c_str(), &info->mime_t, &info->mime_s,
                                             &info->mime_e)) {
                    ok = false;
                }
                break;
            }
            case 'H':
                if (type != fSERV_Standalone && !s_IsHttp(type)) {
                    ok = false;
                    break;
                }
                while (*e && !s_Space(*e))
                    ++e;
                vhost.assign(v, static_cast<size_t>(e - v));
                have_vhost = true;
                break;
            case 'L':
            case 'P':
            case 'S':
            case 'X':
            case '$':
                if ((key == 'P' || key == '$') && type == fSERV_Dns) {
                    ok = false;
                    break;
                }
                if (key == 'S' && type != fSERV_Vornd && type != fSERV_Standalone
                    && type != fSERV_Firewall) {
                    ok = false;
                    break;
                }
                yn = s_YesNo(v, &n);
                if (yn < 0) {
                    ok = false;
                    break;
                }
                e = v + n;
                if (key == 'L')
                    info->site = static_cast<unsigned char>(yn ? info->site | fSERV_Local
                                                               : info->site & ~fSERV_Local);
                else if (key == 'P')
                    info->site = static_cast<unsigned char>(yn ? info->site | fSERV_Private
                                                               : info->site & ~fSERV_Private);
                else if (key == 'X')
                    info->site = static_cast<unsigned char>(
                        yn ? info->site | fSERV_Interzone : info->site & ~fSERV_Interzone);
                else if (key == 'S')
                    info->mode = static_cast<unsigned char>(
                        yn ? info->mode | fSERV_Stateful : info->mode & ~fSERV_Stateful);
                else {
                    info->mode = static_cast<unsigned char>(
                        yn ? info->mode | fSERV_Secure : info->mode & ~fSERV_Secure);
                    secure_key = true;
                }
                break;
            case 'R': {
                char* t;
                double d = VORN_simple_atof(v, &t);
                if (t == v)
                    ok = false;
                info->rate = s_Clamp(d, 0.0005, 0.001, 100000.0);
                e = t;
                break;
            }
            case 'T': {
                if (!isdigit(static_cast<unsigned char>(*v))) {
                    ok = false;
                    break;
                }
                char* t;
                unsigned long long t_val = std::strtoull(v, &t, 10);
                info->time = static_cast<unsigned int>(t_val > 0xFFFFFFFFull ? 0xFFFFFFFFull
                                                                              : t_val);
                e = t;
                break;
            }
            default:
                ok = false;
                break;
            }
            if (!ok || (*e && !s_Space(*e))) {
                ok = false;
                break;
            }
            s = s_SkipSpace(e);
        } else {
            size_t n;
            const SFlagWord* f = s_FlagWord(s, &n);
            if (!f || flag_word || (s[n] && !s_Space(s[n]))) {
                ok = false;
                break;
            }
            flag_word = true;
            flag_inter = f->inter;
            info->algo = f->algo;
            if (f->inter)
                info->site |= fSERV_Interzone;
            s = s_SkipSpace(s + n);
        }
    }
    const bool key_a = seen[static_cast<unsigned char>('A')];
    const bool key_x = seen[static_cast<unsigned char>('X')];
    if (ok && flag_word && (key_a || (flag_inter && key_x)))
        ok = false;
    if (ok && have_vhost && type == fSERV_Standalone && !secure_key)
        ok = false;
    if (!ok) {
        std::free(info);
        return nullptr;
    }

    if (!have_vhost)
        vhost = vhost_candidate;
    if (!vhost.empty() && (s_IsHttp(type) || (type == fSERV_Standalone && secure_key))) {
        if (vhost.size() > 255)
            vhost.resize(255);
        std::memcpy(reinterpret_cast<char*>(&info->u) + s_SizeOfU(info), vhost.data(),
                    vhost.size());
        info->vhost = static_cast<unsigned char>(vhost.size());
    }
    if (name) {
        size_t size = SERV_SizeOfInfo(info);
        std::memcpy(reinterpret_cast<char*>(info) + size, name, std::strlen(name) + 1);
    }
    if (type == fSERV_Dns)
        info->u.dns.name = name ? 1 : 0;
    if (!info->port && (type == fSERV_Vornd || s_IsHttp(type)))
        info->port = secure_key ? 443 : 80;
    return info;
}

SSERV_Info* SERV_ReadInfo(const char* str)
{
    return SERV_ReadInfoEx(str, nullptr, 0);
}

}  // namespace vorn
