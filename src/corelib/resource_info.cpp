// Encrypted configuration values, and resource information files built on
// the same cipher, digest and password keys.

#include <corelib/resource_info.hpp>
#include <corelib/impl/md5_digest.hpp>

#include <corelib/vorn_param.hpp>
#include <corelib/vorn_safe_static.hpp>
#include <corelib/vorndiag.hpp>
#include <corelib/vornfile.hpp>
#include <corelib/vornmtx.hpp>
#include <corelib/vornstr.hpp>
#include <corelib/vornstre.hpp>
#include <corelib/vorntime.hpp>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <mutex>

namespace vorn {

/////////////////////////////////////////////////////////////////////////////
// Exceptions

const char* CVornEncryptException::GetErrCodeString(void) const
{
    // A new code of this class needs its own case, or its name is looked up in the base class.
    switch (GetErrCode()) {
    case eMissingKey:  return "eMissingKey";
    case eBadPassword: return "eBadPassword";
    case eBadFormat:   return "eBadFormat";
    case eBadDomain:   return "eBadDomain";
    case eBadVersion:  return "eBadVersion";
    default:           return CException::GetErrCodeString();
    }
}

const char* CVornResourceInfoException::GetErrCodeString(void) const
{
    switch (GetErrCode()) {
    case eFileSave: return "eFileSave";
    case eParser:   return "eParser";
    case eDecrypt:  return "eDecrypt";
    default:        return CException::GetErrCodeString();
    }
}


/////////////////////////////////////////////////////////////////////////////
// Settings and constants

VORN_PARAM_DECL(std::string, VORN_KEY, FILES);
VORN_PARAM_DEF_EX(std::string, VORN_KEY, FILES, "", fParam_NoThread, VORN_KEY_FILES);
typedef VORN_PARAM_TYPE(VORN_KEY, FILES) TKeyFiles;

VORN_PARAM_DECL(std::string, VORN_KEY, PATHS);
// "$$" is a placeholder, not a directory: x_GetDomainKeys replaces a list item that is exactly
// "$$" with kDefaultKeysPath. A custom list can thus keep the default directory, as in
// "/my/keys:$$".
VORN_PARAM_DEF_EX(std::string, VORN_KEY, PATHS, "$$", fParam_NoThread, VORN_KEY_PATHS);
typedef VORN_PARAM_TYPE(VORN_KEY, PATHS) TKeyPaths;

// The fixed salt of password keys is configuration, not code: 20 bytes as
// 40 hexadecimal digits.
VORN_PARAM_DECL(std::string, VORN_KEY, PASSWORD_SALT);
// Every password key depends on this value. After a change, values encrypted with a password and
// existing resource information files can no longer be read.
VORN_PARAM_DEF_EX(std::string, VORN_KEY, PASSWORD_SALT, "", fParam_NoThread,
                  VORN_KEY_PASSWORD_SALT);
typedef VORN_PARAM_TYPE(VORN_KEY, PASSWORD_SALT) TPasswordSalt;

// Written as the first character of new values and generated keys, while readers accept '1' as
// well. The salt code compares versions as characters with < and >=, so a later version must sort
// after '2'.
static const char kVornEncryptVersion = '2';
static const char kDefaultKeysFile[]  = ".vorn_keys";
static const char kDefaultKeysPath[]  = "/opt/vorn/config";
static const char kKeysDomainPrefix[] = ".vorn_keys.";
// Bytes of salt in front of each version 2 text. x_AddSalt fills them as two 8-byte halves, and
// stored values depend on this length.
static const size_t kSaltLength = 16;
static const size_t kPasswordSaltLength = 20;


/////////////////////////////////////////////////////////////////////////////
// MD5 (RFC 1321)

namespace impl {

namespace {

// The count must lie between 1 and 31, since a shift by 32 bits is undefined. The S table below
// holds 4 to 23.
inline std::uint32_t s_Rotl(std::uint32_t x, int c) { return (x << c) | (x >> (32 - c)); }

} // namespace

void MD5Transform(std::uint32_t state[4], const unsigned char block[64])
{
    static const std::uint32_t K[64] = {
        0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a,
        0xa8304613, 0xfd469501, 0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be,
        0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821, 0xf61e2562, 0xc040b340,
        0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
        0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8,
        0x676f02d9, 0x8d2a4c8a, 0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c,
        0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70, 0x289b7ec6, 0xeaa127fa,
        0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
        0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92,
        0xffeff47d, 0x85845dd1, 0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1,
        0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391
    };
    static const int S[64] = {
        7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
        5, 9, 14, 20, 5, 9, 14, 20, 5, 9, 14, 20, 5, 9, 14, 20,
        4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
        6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21
    };
    // The bytes are assembled by shifts, least significant first, so the result does not depend on
    // the byte order or alignment of the host. Bytes 01 02 00 00 give 0x0201, or 513.
    std::uint32_t M[16];
    for (int i = 0;  i < 16;  ++i) {
        M[i] = std::uint32_t(block[4 * i]) | (std::uint32_t(block[4 * i + 1]) << 8)
            | (std::uint32_t(block[4 * i + 2]) << 16) | (std::uint32_t(block[4 * i + 3]) << 24);
    }
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (int i = 0;  i < 64;  ++i) {
        std::uint32_t f;
        int g;
        // Each group of 16 steps has its own mixing function and its own order of message words.
        // Step 16 takes word (5*16+1)%16 = 1, step 32 takes word 5 and step 48 takes word 0.
        if (i < 16)      { f = (b & c) | (~b & d);  g = i; }
        else if (i < 32) { f = (d & b) | (~d & c);  g = (5 * i + 1) % 16; }
        else if (i < 48) { f = b ^ c ^ d;           g = (3 * i + 5) % 16; }
        else             { f = c ^ (b | ~d);        g = (7 * i) % 16; }
        // The old d is kept for a, because d, c and b are overwritten in turn. f was computed
        // before this shift and must stay based on the old values.
        std::uint32_t t = d;
        d = c;
        c = b;
        b = b + s_Rotl(a + f + K[i] + M[g], S[i]);
        a = t;
    }
    // The result is added to the incoming state, which chains the blocks: each digest depends on
    // all blocks before it and on their order.
    state[0] += a;  state[1] += b;  state[2] += c;  state[3] += d;
}

void MD5Init(std::uint32_t state[4])
{
    state[0] = 0x67452301;
    state[1] = 0xefcdab89;
    state[2] = 0x98badcfe;
    state[3] = 0x10325476;
}

void MD5Digest(const std::uint32_t state[4], unsigned char digest[16])
{
    for (int i = 0;  i < 16;  ++i) {
        // State words go out least significant byte first, so byte 5 is state[1] >> 8. Checksums
        // in key files rely on this order.
        digest[i] = (unsigned char) (state[i / 4] >> (8 * (i % 4)));
    }
}

} // namespace impl

// Writes exactly 16 raw bytes to digest, with no terminating zero; the caller provides the room.
void CalcMD5(const char* data, size_t len, unsigned char* digest)
{
    std::uint32_t state[4];
    std::uint64_t bits = 0;
    unsigned char block[64];
    impl::MD5Init(state);
    // The lambda refers to the local state and block, so whenever MD5Update or MD5Pad calls it,
    // the bytes now in block are folded into state. The calls must keep this order, because the
    // digest is read from state after padding.
    auto transform = [&]() { impl::MD5Transform(state, block); };
    impl::MD5Update(bits, block, data, len, transform);
    impl::MD5Pad(bits, block, transform);
    impl::MD5Digest(state, digest);
}

static std::string s_MD5(const std::string& data)
{
    unsigned char digest[16];
    CalcMD5(data.data(), data.size(), digest);
    // The explicit length matters: a digest may contain zero bytes, at which a plain C string
    // would end.
    return std::string(reinterpret_cast<char*>(digest), 16);
}


/////////////////////////////////////////////////////////////////////////////
// Hexadecimal

std::string BinToHex(const std::string& data)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(data.size() * 2);
    for (unsigned char c : data) {
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
    return out;
}

static int s_HexDigit(char c)
{
    if (c >= '0'  &&  c <= '9') return c - '0';
    if (c >= 'A'  &&  c <= 'F') return c - 'A' + 10;
    if (c >= 'a'  &&  c <= 'f') return c - 'a' + 10;
    return -1;
}

// `what` replaces the input in the message when the input is secret.
static std::string s_HexToBin(const std::string& hex, const char* what)
{
    std::string out;
    // Rejecting an odd length first also keeps hex[i + 1] in range. A bad digit stops the loop,
    // and the throw below discards the part already converted.
    bool ok = hex.size() % 2 == 0;
    out.reserve(hex.size() / 2);
    for (size_t i = 0;  ok  &&  i < hex.size();  i += 2) {
        int hi = s_HexDigit(hex[i]), lo = s_HexDigit(hex[i + 1]);
        if (hi < 0  ||  lo < 0)
            ok = false;
        else
            out += (char) ((hi << 4) | lo);
    }
    if (!ok) {
        VORN_THROW(CVornEncryptException, eBadFormat,
                   "Invalid hexadecimal string format: "
                   + (what ? std::string(what) : hex));
    }
    return out;
}

// On failure the whole input appears in the exception message. Secret digits go through s_HexToBin
// with a description instead.
std::string HexToBin(const std::string& hex)
{
    return s_HexToBin(hex, 0);
}


/////////////////////////////////////////////////////////////////////////////
// Block TEA

static const std::uint32_t kBlockTEA_Delta = 0x9e3779b9;

// Reads 4 * n bytes without checking the length, so s must be at least that long. For a cipher
// key, n is 4 and the key must have 16 bytes, which is what s_MD5 returns.
static void s_ToWords(const std::string& s, std::uint32_t* w, size_t n)
{
    for (size_t i = 0;  i < n;  ++i) {
        const unsigned char* b = reinterpret_cast<const unsigned char*>(s.data()) + 4 * i;
        w[i] = (std::uint32_t) b[0] | ((std::uint32_t) b[1] << 8)
             | ((std::uint32_t) b[2] << 16) | ((std::uint32_t) b[3] << 24);
    }
}

static std::string s_FromWords(const std::uint32_t* w, size_t n)
{
    std::string s(4 * n, '\0');
    for (size_t i = 0;  i < n;  ++i)
        for (int j = 0;  j < 4;  ++j)
            s[4 * i + j] = (char) (w[i] >> (8 * j));
    return s;
}

// Uses the caller's locals z, y, sum, k, p and e by name. Encoder and decoder share it, and stored
// data depends on this exact grouping of + and ^. The key index (p & 3) ^ e stays within 0 to 3,
// since e does too.
#define VORN_TEA_MX \
    ((((z << 4) ^ sum ^ y ^ (y >> 3)) + ((y << 2) ^ (z >> 5))) + (z ^ k[(p & 3) ^ e]))

// Pads the text at the front and then mixes all words as one block, so the result covers the whole
// message. block_size controls only the padding; it must be a multiple of 4, and small enough that
// a pad count fits a signed char, which the decoder reads. Empty input stays empty.
std::string x_BlockTEA_Encode(const std::string& str_key, const std::string& src,
                              size_t block_size)
{
    if (src.empty())
        return std::string();
    // A pad of 1 to block_size bytes is added even when the length already fits, and each pad byte
    // holds the count. With blocks of 16, a 20-byte text gets 12 bytes of value 12 and a 32-byte
    // text gets 16 of value 16.
    size_t pad = block_size - src.size() % block_size;
    std::string padded(pad, (char) pad);
    padded += src;

    std::uint32_t k[4];
    s_ToWords(str_key, k, 4);
    size_t n = padded.size() / 4;
    std::vector<std::uint32_t> v(n);
    s_ToWords(padded, v.data(), n);
    if (n > 1) {
        // Short messages get more rounds: 8 words give 6 + 52/8 = 12 and 16 words give 9. The
        // decoder repeats this formula from the length alone, so both must change together.
        std::uint32_t rounds = (std::uint32_t) (6 + 52 / n);
        std::uint32_t sum = 0, z = v[n - 1], y;
        while (rounds-- > 0) {
            sum += kBlockTEA_Delta;
            std::uint32_t e = (sum >> 2) & 3;
            for (size_t p = 0;  p < n;  ++p) {
                // y is the right neighbour, wrapping to word 0 after the last. z is the left
                // neighbour as just updated, so the words have to be visited in this order.
                y = v[p + 1 < n ? p + 1 : 0];
                z = v[p] += VORN_TEA_MX;
            }
        }
    }
    return s_FromWords(v.data(), n);
}

// Undoes x_BlockTEA_Encode by running its rounds and words backwards. An empty result means that
// the padding did not check out, as happens with most wrong keys; callers turn it into an error
// where they can tell.
std::string x_BlockTEA_Decode(const std::string& str_key, const std::string& src,
                              size_t /*block_size*/)
{
    if (src.empty())
        return std::string();
    std::uint32_t k[4];
    s_ToWords(str_key, k, 4);
    size_t n = src.size() / 4;
    std::vector<std::uint32_t> v(n);
    s_ToWords(src, v.data(), n);
    if (n > 1) {
        std::uint32_t rounds = (std::uint32_t) (6 + 52 / n);
        // The product wraps modulo 2^32 exactly as the encoder's repeated additions do, so this is
        // the sum of its last round.
        std::uint32_t sum = rounds * kBlockTEA_Delta, y = v[0], z;
        while (rounds-- > 0) {
            std::uint32_t e = (sum >> 2) & 3;
            // Declared outside the loop because the macro still needs p after it, when it is 0 for
            // the update of v[0].
            size_t p;
            for (p = n - 1;  p > 0;  --p) {
                z = v[p - 1];
                y = v[p] -= VORN_TEA_MX;
            }
            z = v[n - 1];
            y = v[0] -= VORN_TEA_MX;
            sum -= kBlockTEA_Delta;
        }
    }
    std::string text = s_FromWords(v.data(), n);
    if (text.empty())
        return text;
    // Read as signed so that byte values from 128 up become negative and are rejected. The size
    // check comes next, which keeps the loop over the pad bytes inside the text.
    int pad = (signed char) text[0];
    if (pad < 0  ||  (size_t) pad >= text.size())
        return std::string();
    for (int i = 1;  i < pad;  ++i) {
        if (text[i] != (char) pad)
            return std::string();
    }
    return text.substr((size_t) pad);
}

#undef VORN_TEA_MX


/////////////////////////////////////////////////////////////////////////////
// Password keys

static std::string s_PasswordSalt(void)
{
    std::string hex = TPasswordSalt::GetDefault();
    // The length is checked before decoding, and the message names the setting but not its value.
    // Digits that are not hexadecimal fail later in s_HexToBin with eBadFormat.
    if (hex.size() != 2 * kPasswordSaltLength) {
        VORN_THROW(CVornEncryptException, eBadPassword,
                   "No salt for password keys: the setting [VORN_KEY]"
                   " PASSWORD_SALT (environment VORN_KEY_PASSWORD_SALT) must"
                   " hold 40 hexadecimal digits.");
    }
    return s_HexToBin(hex, "[VORN_KEY] PASSWORD_SALT");
}

// Derives a 16-byte key from a password and the configured salt, with the same result each time.
// Lookups and decryption repeat the derivation, so a change to any step makes existing data
// unreadable.
static std::string s_GenerateBinKey(const std::string& password)
{
    std::string salt = s_PasswordSalt();
    // The first hash uses the salt only up to its first zero byte, while the rounds below use all
    // 20 bytes. Without a zero byte, find returns npos and substr takes the whole salt.
    size_t len = salt.find('\0');
    std::string s = password + salt.substr(0, len);
    std::string d = s_MD5(s);
    // The number of rounds follows the length of the hashed text: an 8-character password and a
    // salt without zero bytes give 28 rounds after the first hash.
    int rounds = (int) s.size();
    for (int i = 0;  i < rounds;  ++i)
        d = s_MD5(d + salt);
    return d;
}

// Resource files use blocks of 64 bytes where encrypted values use 16. There is no per-value salt
// here, so equal input gives equal output, which s_RecordKey needs.
static std::string s_EncodeWithPassword(const std::string& password,
                                        const std::string& data)
{
    return x_BlockTEA_Encode(s_GenerateBinKey(password), data, 64);
}


/////////////////////////////////////////////////////////////////////////////
// Encrypted values

typedef CVornEncrypt::TKeyMap TKeyMap;
typedef CVornEncrypt::SEncryptionKeyInfo SEncryptionKeyInfo;

// Keys from the configured files, stored under the 16 raw bytes of their MD5 checksum. s_KeysMutex
// guards loading and reloading of this map and of s_DefaultKey, the first valid key found.
static CSafeStatic<TKeyMap>     s_KeyMap;
static CSafeStatic<std::string> s_DefaultKey;
static std::atomic<bool>        s_KeysInitialized(false);
DEFINE_STATIC_MUTEX(s_KeysMutex);
// Number of key access messages still allowed in this process.
static std::atomic<int>         s_KeyAccessMessages(1);

static std::once_flag             s_SaltOnce;
static std::int64_t               s_SaltTime = 0;
static std::atomic<std::uint64_t> s_SaltCounter(0);

const char* CVornEncrypt::GetVersion(void)
{
    static const char kVersion[2] = { kVornEncryptVersion, 0 };
    return kVersion;
}

static bool s_IsHex(char c)
{
    return s_HexDigit(c) >= 0;
}

// Checks only the form, without needing a key: version digit, 32 hexadecimal digits, ':' at index
// 33, then hexadecimal data whose length is a multiple of 16, with an optional "/domain" behind
// it. A true result does not promise that Decrypt will succeed.
bool CVornEncrypt::IsEncrypted(const std::string& data)
{
    if (data.empty())
        return false;
    size_t slash = data.find('/');
    if (slash == data.size() - 1)
        return false;
    std::string t = slash == std::string::npos ? data : data.substr(0, slash);
    // For "/x" the part before the slash is empty, and t[0] is then the string's terminating null,
    // which fails the version test. The length test must come before the access to t[33].
    if ((t[0] != '1'  &&  t[0] != '2')  ||  t.size() <= 34
        ||  (t.size() - 34) % 16 != 0  ||  t[33] != ':')
        return false;
    for (size_t i = 1;  i < t.size();  ++i) {
        if (i != 33  &&  !s_IsHex(t[i]))
            return false;
    }
    return true;
}

std::string CVornEncrypt::x_AddSalt(const std::string& data, char version)
{
    if (version < '2')
        return data;
    // Time and starting counter are taken once per process, even if several threads get here
    // together; the others wait until both are set.
    std::call_once(s_SaltOnce, [] {
        time_t sec;
        long nsec;
        CTime::GetCurrentTimeT(&sec, &nsec);
        s_SaltTime = (std::int64_t) sec;
        s_SaltCounter.store((std::uint64_t) nsec);
    });
    // The atomic increment gives each call its own number, so the same text encrypted twice in one
    // process gets two different salts and two different results.
    std::uint64_t counter = ++s_SaltCounter;
    std::string salt(kSaltLength, '\0');
    for (int i = 0;  i < 8;  ++i) {
        salt[i]     = (char) ((std::uint64_t) s_SaltTime >> (8 * i));
        salt[8 + i] = (char) (counter >> (8 * i));
    }
    return salt + data;
}

std::string CVornEncrypt::x_RemoveSalt(const std::string& data, char version)
{
    if (version < '2')
        return data;
    // substr throws std::out_of_range if the text is shorter than the salt, so x_Decrypt checks
    // the length first.
    return data.substr(kSaltLength);
}

std::string CVornEncrypt::x_GetBinKeyChecksum(const std::string& key)
{
    return BinToHex(s_MD5(key));
}

// Builds version, key checksum, ':' and data. Empty text works too: 16 bytes of salt and 16 of
// padding become 64 digits, 98 characters in all.
std::string CVornEncrypt::x_Encrypt(const std::string& data, const std::string& key)
{
    return std::string(1, kVornEncryptVersion) + x_GetBinKeyChecksum(key) + ":"
        + BinToHex(x_BlockTEA_Encode(key, x_AddSalt(data, kVornEncryptVersion), 16));
}

// Picks the key by the checksum inside the value, so values written with older keys stay readable
// while those keys remain in the map. Format errors, an unknown version and a missing key are
// reported by different codes.
std::string CVornEncrypt::x_Decrypt(const std::string& data, const TKeyMap& keys)
{
    if (data.empty())
        VORN_THROW(CVornEncryptException, eBadFormat, "Trying to decrypt an empty string.");
    char version = data[0];
    if (version != '1'  &&  version != '2') {
        VORN_THROW(CVornEncryptException, eBadVersion,
                   "Invalid or unsupported API version in the encrypted data.");
    }
    if (data.size() < 34  ||  data[33] != ':') {
        VORN_THROW(CVornEncryptException, eBadFormat,
                   "Invalid encrypted string format - missing key checksum.");
    }
    // The map is keyed by raw bytes, so the checksum may be written in upper or lower case.
    auto it = keys.find(HexToBin(data.substr(1, 32)));
    if (it == keys.end()) {
        VORN_THROW(CVornEncryptException, eMissingKey,
                   "No decryption key found for the checksum.");
    }
    const SEncryptionKeyInfo& info = it->second;
    // Reports at most one access, and none for the default key or a key of trace severity. If two
    // threads both load 1, the first fetch_sub returns 1 and logs, while the second returns 0 and
    // stays silent. The load keeps later calls from counting down further.
    if (info.m_Severity != eDiag_Trace  &&  info.m_Key != s_DefaultKey.Get()
        &&  s_KeyAccessMessages.load() > 0  &&  s_KeyAccessMessages.fetch_sub(1) == 1) {
        // where the key came from, never the key itself
        CVornDiag(DIAG_COMPILE_INFO, info.m_Severity).GetRef()
            << "Decryption key accessed: checksum="
            << x_GetBinKeyChecksum(info.m_Key) << ", location="
            << info.m_File << ":" << info.m_Line << Endm;
    }
    std::string text = x_BlockTEA_Decode(info.m_Key, HexToBin(data.substr(34)), 16);
    if (version >= '2'  &&  text.size() < kSaltLength) {
        // a wrong key or damaged value: no text to take the salt from
        VORN_THROW(CVornEncryptException, eBadFormat,
                   "Invalid encrypted string format - the value cannot be"
                   " decrypted with its key.");
    }
    return x_RemoveSalt(text, version);
}

// Reads lines of the form version, checksum, ':', key and an optional "/severity", and returns the
// first valid key. A file that cannot be opened gives an empty string, not an error. With a null
// map the search stops at the first valid key; otherwise all valid keys are stored, and a later
// line with the same checksum replaces the earlier one.
std::string CVornEncrypt::x_LoadKeys(const std::string& filename, TKeyMap* keys)
{
    std::ifstream in(filename.c_str());
    if (!in)
        return std::string();
    std::string first_key;
    size_t line_num = 0;
    std::string line;
    while (in.good()  &&  VornGetlineEOL(in, line)) {
        ++line_num;
        NStr::TruncateSpacesInPlace(line);
        if (line.empty()  ||  line[0] == '#')
            continue;
        char version = line[0];
        // An unknown version ends the load with an exception, as does a checksum that is not
        // hexadecimal. The other faults in a line are posted and the line is skipped.
        if (version != '1'  &&  version != '2') {
            VORN_THROW(CVornEncryptException, eBadVersion,
                       "Invalid or unsupported API version in encryption key.");
        }
        std::string where = filename + ", line " + NStr::SizetToString(line_num);
        std::string checksum_part, key_part;
        if (!NStr::SplitInTwo(line, ":", checksum_part, key_part)
            ||  checksum_part.size() != 33) {
            ERR_POST("Invalid encryption key format in " << where);
            continue;
        }
        std::string checksum = HexToBin(checksum_part.substr(1, 32));
        // Trace is the severity that x_Decrypt does not report, so a key without "/severity" is
        // used silently.
        EDiagSev sev = eDiag_Trace;
        size_t slash = key_part.find('/');
        if (slash != std::string::npos) {
            std::string sev_text = NStr::TruncateSpaces(key_part.substr(slash + 1));
            if (!CVornDiag::StrToSeverityLevel(sev_text.c_str(), sev)) {
                ERR_POST("Invalid key severity in " << where);
                continue;
            }
            key_part = NStr::TruncateSpaces(key_part.substr(0, slash));
        }
        if (key_part.size() != 32) {
            ERR_POST("Invalid key format in " << where);
            continue;
        }
        // the key's digits never go into a message
        std::string key = s_HexToBin(key_part, ("the key in " + where).c_str());
        // Ties the two halves of the line together: a mistyped key is dropped here rather than
        // failing later on each value.
        if (s_MD5(key) != checksum) {
            ERR_POST("Invalid key checksum in " << where);
            continue;
        }
        if (first_key.empty())
            first_key = key;
        if (!keys)
            break;
        (*keys)[checksum] = SEncryptionKeyInfo(key, sev, filename, line_num, version);
    }
    return first_key;
}

// Loads the keys on first use. The flag is tested again under the mutex, because another thread
// may have finished loading while this one waited.
void CVornEncrypt::sx_InitKeyMap(void)
{
    if (s_KeysInitialized)
        return;
    CMutexGuard guard(s_KeysMutex);
    if (s_KeysInitialized)
        return;
    std::string files = TKeyFiles::GetDefault();
    if (files.empty())
        files = CDirEntry::MakePath(CDir::GetHome(), kDefaultKeysFile);
    std::vector<std::string> names;
    NStr::Split(files, ":", names, NStr::fSplit_Merge | NStr::fSplit_DropEmpty);
    TKeyMap& keys = s_KeyMap.Get();
    std::string& default_key = s_DefaultKey.Get();
    for (std::string name : names) {
        // "$HOME" counts only as a whole path element: "$HOME/keys" becomes keys in the home
        // directory, while "$HOMEDIR/keys" is left alone because its sixth character is not a
        // separator.
        if (name.size() > 5  &&  name.compare(0, 5, "$HOME") == 0
            &&  CDirEntry::IsPathSeparator(name[5])) {
            name = CDirEntry::ConcatPath(CDir::GetHome(), name.substr(6));
        }
        std::string key = x_LoadKeys(name, &keys);
        // The order of the list decides which key encrypts: the first file with a valid key
        // supplies it, and the rest serve for decryption.
        if (default_key.empty())
            default_key = key;
    }
    // Set last, so a thread that sees true without the lock finds complete data. If a file throws,
    // the flag stays false and the next call tries again.
    s_KeysInitialized = true;
}

void CVornEncrypt::Reload(void)
{
    // Held across sx_InitKeyMap, which locks the same mutex again, so the mutex must allow nested
    // locking by one thread. Threads that see the cleared flag wait here until the new keys are in
    // place.
    CMutexGuard guard(s_KeysMutex);
    s_KeysInitialized = false;
    TKeyFiles::ResetDefault();
    TKeyPaths::ResetDefault();
    s_KeyMap.Get().clear();
    s_DefaultKey.Get().clear();
    sx_InitKeyMap();
}

std::string CVornEncrypt::Encrypt(const std::string& data)
{
    sx_InitKeyMap();
    CMutexGuard guard(s_KeysMutex);   // a Reload cannot pull the key away
    const std::string& key = s_DefaultKey.Get();
    if (key.empty())
        VORN_THROW(CVornEncryptException, eMissingKey, "No encryption keys found.");
    return x_Encrypt(data, key);
}

std::string CVornEncrypt::Decrypt(const std::string& data)
{
    // A slash cannot occur in the hexadecimal part, so what follows the first one is taken as the
    // domain and the configured key files are not consulted.
    size_t slash = data.find('/');
    if (slash != std::string::npos)
        return DecryptForDomain(data.substr(0, slash), data.substr(slash + 1));
    sx_InitKeyMap();
    CMutexGuard guard(s_KeysMutex);
    const TKeyMap& keys = s_KeyMap.Get();
    if (keys.empty())
        VORN_THROW(CVornEncryptException, eMissingKey, "No decryption keys found.");
    return x_Decrypt(data, keys);
}

static void s_CheckPassword(const std::string& password)
{
    if (password.empty()) {
        VORN_THROW(CVornEncryptException, eBadPassword,
                   "Encryption password can not be empty.");
    }
}

std::string CVornEncrypt::Encrypt(const std::string& data, const std::string& password)
{
    s_CheckPassword(password);
    return x_Encrypt(data, s_GenerateBinKey(password));
}

std::string CVornEncrypt::Decrypt(const std::string& data, const std::string& password)
{
    s_CheckPassword(password);
    std::string key = s_GenerateBinKey(password);
    TKeyMap keys;
    // The map holds just the key derived from this password. A wrong password gives another
    // checksum, so x_Decrypt throws eMissingKey before any decoding. Trace severity keeps the
    // access message out.
    keys[s_MD5(key)] = SEncryptionKeyInfo(key, eDiag_Trace, std::string(), 0, '2');
    return x_Decrypt(data, keys);
}

// Collects the keys of one domain from each directory in the path list. For domain "db" the file
// is .vorn_keys.db. A null map means that only the encryption key is wanted, so the search ends at
// the first one found.
std::string CVornEncrypt::x_GetDomainKeys(const std::string& domain, TKeyMap* keys)
{
    std::vector<std::string> paths;
    NStr::Split(TKeyPaths::GetDefault(), ":", paths,
                NStr::fSplit_Merge | NStr::fSplit_DropEmpty);
    std::string first;
    for (std::string dir : paths) {
        if (dir == "$$")
            dir = kDefaultKeysPath;
        std::string key = x_LoadKeys(
            CDirEntry::MakePath(dir, std::string(kKeysDomainPrefix) + domain), keys);
        if (!key.empty()  &&  first.empty()) {
            first = key;
            if (!keys)
                break;
        }
    }
    // The first key is the one the domain encrypts with now, so its use is not reported, whatever
    // severity its file gives. Other keys keep theirs.
    if (keys  &&  !first.empty()) {
        auto it = keys->find(s_MD5(first));
        if (it != keys->end())
            it->second.m_Severity = eDiag_Trace;
    }
    return first;
}

std::string CVornEncrypt::EncryptForDomain(const std::string& data,
                                           const std::string& domain)
{
    std::string key = x_GetDomainKeys(domain, 0);
    if (key.empty()) {
        VORN_THROW(CVornEncryptException, eBadDomain,
                   "No encryption keys found for domain " + domain);
    }
    // The domain travels with the value, which lets the plain Decrypt find the right key files on
    // its own.
    return x_Encrypt(data, key) + "/" + domain;
}

std::string CVornEncrypt::DecryptForDomain(const std::string& data,
                                           const std::string& domain)
{
    TKeyMap keys;
    x_GetDomainKeys(domain, &keys);
    size_t slash = data.find('/');
    if (slash != std::string::npos) {
        // The value may name a domain other than the one requested. Keys of both are gathered, and
        // the checksum in the value decides which is used.
        std::string other = data.substr(slash + 1);
        if (other != domain)
            x_GetDomainKeys(other, &keys);
    }
    if (keys.empty()) {
        VORN_THROW(CVornEncryptException, eBadDomain,
                   "No decryption keys found for domain " + domain);
    }
    // Without a slash the position is npos, and substr returns the whole value.
    return x_Decrypt(data.substr(0, slash), keys);
}

// Returns a line that x_LoadKeys accepts as it stands: 1 + 32 + 1 + 32 = 66 characters. The same
// seed and password salt give the same key.
std::string CVornEncrypt::GenerateKey(const std::string& seed)
{
    std::string key = s_GenerateBinKey(seed);
    return std::string(1, kVornEncryptVersion) + x_GetBinKeyChecksum(key) + ":"
        + BinToHex(key);
}


/////////////////////////////////////////////////////////////////////////////
// Resource information files

// The extra values: "name=value" pairs joined by '&', both sides URL-encoded.
CVornResourceInfo::CVornResourceInfo(void)
    : m_Extra("&", "=", new CStringDecoder_Url, new CStringEncoder_Url)
{
}

// With an empty enc nothing is decrypted and the value starts out empty, which is how
// GetResourceInfo_NC creates a new record. The delegated constructor sets up the codecs that
// SetExtraValuesText needs.
CVornResourceInfo::CVornResourceInfo(const std::string& res_name,
                                     const std::string& pwd,
                                     const std::string& enc)
    : CVornResourceInfo()
{
    if (!enc.empty()) {
        std::string bin = HexToBin(enc);
        std::string dec = x_BlockTEA_Decode(s_GenerateBinKey(pwd), bin, 64);
        // x_GetEncoded writes at least the '&', so a properly decrypted text has one byte or more,
        // and empty means failure.
        if (dec.empty()) {
            VORN_THROW(CVornResourceInfoException, eDecrypt,
                       "Error decrypting resource info value.");
        }
        std::string value, extra;
        // The main value was URL-encoded before joining, so its own '&' became %26 and the first
        // plain '&' ends it. Decoding must therefore follow the split.
        NStr::SplitInTwo(dec, "&", value, extra);
        m_Value = NStr::URLDecode(value);
        SetExtraValuesText(extra);
    }
    m_Name = res_name;
    m_Password = pwd;
}

static CSafeStatic<CVornResourceInfo> s_EmptyResInfo;

const CVornResourceInfo& CVornResourceInfo::GetEmptyResInfo(void)
{
    return s_EmptyResInfo.Get();
}

std::string CVornResourceInfo::x_GetEncoded(void) const
{
    if (m_Name.empty())
        return std::string();
    std::string content = NStr::URLEncode(m_Value) + "&" + GetExtraValuesText();
    return BinToHex(s_EncodeWithPassword(m_Password, content));
}

std::string CVornResourceInfoFile::GetDefaultFileName(void)
{
    return "/etc/vorn/.info";
}

// Reads the records without decrypting, since the passwords are not known yet. A missing file
// leaves the cache empty, and of two lines with the same key the later one wins.
CVornResourceInfoFile::CVornResourceInfoFile(const std::string& filename)
    : m_FileName(filename)
{
    std::ifstream in(filename.c_str());
    std::string line;
    while (in.good()  &&  VornGetlineEOL(in, line)) {
        NStr::TruncateSpacesInPlace(line);
        if (line.empty())
            continue;
        std::string key, encoded;
        NStr::SplitInTwo(line, " ", key, encoded);
        SResInfoCache& entry = m_Cache[key];
        entry.encoded = encoded;
        entry.info.Reset();
    }
}

// The roles are swapped compared with s_RecordKey: here the name supplies the key and the password
// is the data. The record's contents are thus encrypted under a different password than its name.
std::string CVornResourceInfoFile::x_GetDataPassword(const std::string& pwd,
                                                     const std::string& res_name) const
{
    return s_EncodeWithPassword(res_name, pwd);
}

// Must give the same text each time, because it is the lookup key in m_Cache and in the file. A
// 10-byte name is padded to 64 bytes and gives 128 upper-case digits.
static std::string s_RecordKey(const std::string& res_name, const std::string& pwd)
{
    return BinToHex(s_EncodeWithPassword(pwd, res_name));
}

const CVornResourceInfo&
CVornResourceInfoFile::GetResourceInfo(const std::string& res_name,
                                       const std::string& pwd) const
{
    // A wrong password produces a different record key, so it looks just like an unknown name and
    // yields the shared empty object, not an exception.
    auto it = m_Cache.find(s_RecordKey(res_name, pwd));
    if (it == m_Cache.end())
        return CVornResourceInfo::GetEmptyResInfo();
    // Decrypts on first access and keeps the object in the entry, even though the method is const.
    // Later calls return the same object.
    if (!it->second.info) {
        it->second.info.Reset(new CVornResourceInfo(
            res_name, x_GetDataPassword(pwd, res_name), it->second.encoded));
    }
    return *it->second.info;
}

CVornResourceInfo& CVornResourceInfoFile::GetResourceInfo_NC(const std::string& res_name,
                                                             const std::string& pwd)
{
    // Creates the entry if there is none; its encoded text is then empty, and the new object
    // starts without a value. The caller may change the object, and SaveFile writes the change.
    SResInfoCache& entry = m_Cache[s_RecordKey(res_name, pwd)];
    if (!entry.info) {
        entry.info.Reset(new CVornResourceInfo(
            res_name, x_GetDataPassword(pwd, res_name), entry.encoded));
    }
    return *entry.info;
}

[[noreturn]] static void s_ThrowParser(const std::string& message)
{
    VORN_THROW(CVornResourceInfoException, eParser, message);
}

// Takes "password name value [extra]" separated by blanks or tabs. An existing record with the
// same name and password is updated, and its extra values stay if none are given.
CVornResourceInfo& CVornResourceInfoFile::AddResourceInfo(const std::string& plain_text)
{
    std::string text = NStr::TruncateSpaces(plain_text);
    if (text.empty())
        s_ThrowParser("Empty source string.");
    std::vector<std::string> fields;
    NStr::Split(text, " \t", fields, NStr::fSplit_Merge | NStr::fSplit_DropEmpty);
    if (fields.size() < 1) s_ThrowParser("Missing password.");
    if (fields.size() < 2) s_ThrowParser("Missing resource name.");
    if (fields.size() < 3) s_ThrowParser("Missing main resource value.");
    // Decoding comes after the split, so a field can contain a blank as %20: "pw db a%20b k=v"
    // stores the value "a b" with the extra pair k=v.
    std::string pwd = NStr::URLDecode(fields[0]);
    std::string name = NStr::URLDecode(fields[1]);
    CVornResourceInfo& info = GetResourceInfo_NC(name, pwd);
    info.SetValue(NStr::URLDecode(fields[2]));
    if (fields.size() > 3) {
        info.SetExtraValuesText(fields[3]);
        if (fields.size() > 4) {
            s_ThrowParser("Unrecognized data found after extra values: "
                          + fields[4] + "...");
        }
    }
    return info;
}

void CVornResourceInfoFile::DeleteResourceInfo(const std::string& res_name,
                                               const std::string& pwd)
{
    m_Cache.erase(s_RecordKey(res_name, pwd));
}

void CVornResourceInfoFile::SaveFile(const std::string& new_name)
{
    std::string name = new_name.empty() ? m_FileName : new_name;
    std::ofstream out(name.c_str(), std::ios::out | std::ios::trunc);
    if (!out) {
        VORN_THROW(CVornResourceInfoException, eFileSave,
                   "Failed to save encrypted file.");
    }
    // Records that were opened are encrypted again from their object, which carries any changes.
    // The others are copied as read, so saving needs no passwords for them.
    for (const auto& entry : m_Cache) {
        out << entry.first << ' '
            << (entry.second.info ? entry.second.info->x_GetEncoded()
                                  : entry.second.encoded)
            << '\n';
    }
    out.close();
    // a write that failed half-way must not pass for a saved file
    if (out.fail()) {
        VORN_THROW(CVornResourceInfoException, eFileSave,
                   "Failed to save encrypted file.");
    }
    // Changed only after a successful write, so a failed save under a new name leaves the old one
    // as the default.
    m_FileName = name;
}

// Adds records to the cache only; SaveFile makes them permanent. A line that throws ends the
// import, and records from earlier lines stay in the cache.
void CVornResourceInfoFile::ParsePlainTextFile(const std::string& filename)
{
    std::ifstream in(filename.c_str());
    std::string line;
    while (in.good()  &&  VornGetlineEOL(in, line)) {
        if (!line.empty())
            AddResourceInfo(line);
    }
}

} // namespace vorn
