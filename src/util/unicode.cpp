/*
 * Converts between UTF-8 and code points, and turns UTF-8 text into ASCII substitutes. Both text
 * converters run one loop that decodes a character, looks up its substitute and hands the piece to
 * a callback, which fills either a fixed buffer or a string. A lookup uses the caller's table if
 * one is given, otherwise a table loaded from a file, and the compiled-in table when no file could
 * be loaded. The loaded and compiled-in tables are shared by all callers, and lookups return
 * pointers into them rather than copies.
 */
#include <util/unicode.hpp>
#include <util/util_exception.hpp>
#include <util/util_misc.hpp>

#include <corelib/vorn_param.hpp>
#include <corelib/vorn_safe_static.hpp>
#include <corelib/vornstr.hpp>

#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

namespace vorn {

static std::string s_DefaultUnicodeTable(void)
{
    return g_FindDataFile("unicode_to_ascii.txt");
}

VORN_PARAM_DECL(std::string, VORN, UnicodeToAscii);
// The default is computed by s_DefaultUnicodeTable, so the data file is looked up by name unless
// the parameter is configured. If the resulting path is empty, nothing is loaded and lookups use
// the built-in table.
VORN_PARAM_DEF_WITH_INIT(std::string, VORN, UnicodeToAscii, "", s_DefaultUnicodeTable,
                         fParam_Default, );

namespace utf8 {

static const int kErrCodeUnicode = 214;

/////////////////////////////////////////////////////////////////////////////
// The built-in table

namespace {

// Holds the page table together with the pages and strings it points to. The table stores
// addresses of this object's own pages, so a copy would still point into the original;
// GetBuiltInTable keeps a single static instance. Filling has two phases: Set records texts, then
// Fix turns them into pointers.
struct SBuiltIn
{
    TUnicodePlan              pages[27];
    TUnicodeTable             table;
    std::vector<std::string>  texts;   // owners of the substitution texts

    // Records a substitution without storing its pointer yet, because a later push_back may
    // reallocate `texts` and move the strings. Characters on a page that is not in the table are
    // silently ignored. Setting the same character again is allowed: Fix runs through the pending
    // list in order, so the last text wins.
    void Set(TUnicode c, const std::string& text)
    {
        const TUnicodePlan* page = table[c >> 8];
        if (!page) return;
        texts.push_back(text);
        const_cast<SUnicodeTranslation&>((*page)[c & 0xFF]).Subst = 0;
        m_Pending.push_back({c, texts.size() - 1});
    }
    void Range(TUnicode from, TUnicode to, const char* text)
    {
        for (TUnicode c = from; c <= to; ++c) Set(c, text);
    }
    // Upper- and lower-case letters alternating from `from`.
    void Pairs(TUnicode from, TUnicode to, const char* upper, const char* lower)
    {
        for (TUnicode c = from; c <= to; ++c) Set(c, (c - from) % 2 ? lower : upper);
    }
    // Must run after the last Set, since the c_str() pointers stay valid only while `texts` is
    // left unchanged.
    void Fix(void)
    {
        for (auto& p : m_Pending) {
            const TUnicodePlan* page = table[p.first >> 8];
            const_cast<SUnicodeTranslation&>((*page)[p.first & 0xFF]).Subst =
                texts[p.second].c_str();
        }
    }
    SBuiltIn(void)
    {
        // High bytes of the covered code points, in step with `pages`: entry i names the table
        // slot that pages[i] serves. A listed page without any texts still counts as found in
        // UnicodeToAscii, so its characters have a null Subst and are dropped instead of getting
        // the default translation.
        static const unsigned kPages[27] = {
            0x00, 0x01, 0x02, 0x03, 0x04, 0x1E, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25,
            0x26, 0x27, 0x30, 0xE0, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xEA,
            0xEB, 0xFB, 0xFE
        };
        texts.reserve(3000);
        for (auto& t : table) t = 0;
        for (int i = 0; i < 27; ++i) {
            // A null Subst marks a character with no substitute; s_Translate writes nothing for
            // it.
            for (auto& e : pages[i]) { e.Subst = 0; e.Type = eString; }
            table[kPages[i]] = &pages[i];
        }
        // ASCII, with the two accent characters made harmless
        Set(0, "");
        for (TUnicode c = 1; c < 0x7F; ++c) Set(c, std::string(1, char(c)));
        // These two replace the entries made by the loop just above, so they have to come after
        // it.
        Set(0x5E, ";");
        Set(0x60, ";");
        // Latin-1
        static const char* const kLatin1[96] = {
            " ", "!", "c", "L", "$", "Y", "|", "S", "\"", "(c)", "a", "<<", "-", "-", "(R)", "-",
            "o", "+/-", "2", "3", "'", "u", "P", ".", ",", "1", "o", ">>", "(1/4)", "(1/2)", "(3/4)", "?",
            "A", "A", "A", "A", "A", "A", "AE", "C", "E", "E", "E", "E", "I", "I", "I", "I",
            "D", "N", "O", "O", "O", "O", "O", "x", "O", "U", "U", "U", "U", "Y", "TH", "ss",
            "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i", "i",
            "d", "n", "o", "o", "o", "o", "o", "/", "o", "u", "u", "u", "u", "y", "th", "y"
        };
        // The array is indexed from 0xA0, so 0xA9 takes element 9, "(c)".
        for (TUnicode c = 0xA0; c <= 0xFF; ++c) Set(c, kLatin1[c - 0xA0]);
        // Latin Extended-A: the base letters
        Pairs(0x100, 0x105, "A", "a");  Pairs(0x106, 0x10D, "C", "c");
        Pairs(0x10E, 0x111, "D", "d");  Pairs(0x112, 0x11B, "E", "e");
        Pairs(0x11C, 0x123, "G", "g");  Pairs(0x124, 0x127, "H", "h");
        Pairs(0x128, 0x131, "I", "i");  Set(0x132, "IJ"); Set(0x133, "ij");
        Pairs(0x134, 0x135, "J", "j");  Pairs(0x136, 0x137, "K", "k"); Set(0x138, "k");
        Pairs(0x139, 0x142, "L", "l");  Pairs(0x143, 0x148, "N", "n"); Set(0x149, "'n");
        Pairs(0x14A, 0x14B, "N", "n");  Pairs(0x14C, 0x151, "O", "o");
        Set(0x152, "OE"); Set(0x153, "oe");
        Pairs(0x154, 0x159, "R", "r");  Pairs(0x15A, 0x161, "S", "s");
        Pairs(0x162, 0x167, "T", "t");  Pairs(0x168, 0x173, "U", "u");
        Pairs(0x174, 0x175, "W", "w");  Pairs(0x176, 0x177, "Y", "y"); Set(0x178, "Y");
        Pairs(0x179, 0x17E, "Z", "z");  Set(0x17F, "s");
        // Greek and Cyrillic letters by name
        static const char* const kGreek[25] = {
            "Alpha", "Beta", "Gamma", "Delta", "Epsilon", "Zeta", "Eta", "Theta", "Iota",
            "Kappa", "Lambda", "Mu", "Nu", "Xi", "Omicron", "Pi", "Rho", "", "Sigma", "Tau",
            "Upsilon", "Phi", "Chi", "Psi", "Omega"
        };
        for (int i = 0; i < 25; ++i) {
            // The empty name at index 17 keeps the later letters aligned. It corresponds to 0x3A2,
            // which gets no entry, and to 0x3C2, which is set separately after the loop.
            if (!*kGreek[i]) continue;
            std::string lower = kGreek[i];
            lower[0] = char(tolower(lower[0]));
            Set(0x391 + i, kGreek[i]);
            Set(0x3B1 + i, lower);
        }
        Set(0x3C2, "sigma");
        static const char* const kCyrillic[32] = {
            "A", "BE", "VE", "GHE", "DE", "IE", "ZHE", "ZE", "I", "SHORT I", "KA", "EL",
            "EM", "EN", "O", "PE", "ER", "ES", "TE", "U", "EF", "HA", "TSE", "CHE", "SHA",
            "SHCHA", "HARD SIGN", "YERU", "SOFT SIGN", "E", "YU", "YA"
        };
        for (int i = 0; i < 32; ++i) {
            std::string lower = kCyrillic[i];
            for (char& ch : lower) ch = char(tolower(ch));
            // Index 0 gives "capital A, Cyrillic" for 0x410 and "small a, Cyrillic" for 0x430.
            Set(0x410 + i, std::string("capital ") + kCyrillic[i] + ", Cyrillic");
            Set(0x430 + i, "small " + lower + ", Cyrillic");
        }
        // punctuation and symbols
        Range(0x2002, 0x200A, " ");
        Range(0x2010, 0x2015, "-");
        Set(0x2018, "'"); Set(0x2019, "'"); Set(0x201A, ","); Set(0x201B, "'");
        Set(0x201C, "\""); Set(0x201D, "\""); Set(0x201E, "\""); Set(0x201F, "\"");
        Set(0x2020, "+"); Set(0x2022, "*"); Set(0x2026, "..."); Set(0x2030, "per thousand");
        Set(0x2032, "'"); Set(0x2033, "\""); Set(0x2039, "<"); Set(0x203A, ">");
        Set(0x20AC, "EUR");
        Set(0x2116, "No."); Set(0x2122, "trade mark");
        Set(0x2190, "<--"); Set(0x2191, "^"); Set(0x2192, "-->"); Set(0x2193, "v");
        Set(0x2194, "<-->");
        Set(0x2212, "-"); Set(0x221E, "infinity"); Set(0x2248, "~"); Set(0x2260, "!=");
        Set(0x2264, "</="); Set(0x2265, ">/=");
        Set(0xFB00, " ff "); Set(0xFB01, " fi "); Set(0xFB02, " fl ");
        Set(0xFB03, " ffi "); Set(0xFB04, " ffl ");
        Fix();
    }
private:
    std::vector<std::pair<TUnicode, size_t> > m_Pending;
};

} // namespace

const TUnicodeTable& GetBuiltInTable(void)
{
    // Built on the first call and kept until the program ends, so the returned reference and the
    // texts behind it can be held on to. The language makes this initialization happen once even
    // with concurrent callers.
    static const SBuiltIn s_Table;
    return s_Table.table;
}


/////////////////////////////////////////////////////////////////////////////
// UTF-8

size_t UTF8ToUnicode(const char* utf, TUnicode* unicode)
{
    // Reading as unsigned matters: with a signed char, bytes from 0x80 up would be negative and
    // pass the ASCII test.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(utf);
    unsigned char c = *p;
    if (c < 0x80) {
        *unicode = c;
        return 1;
    }
    // A continuation byte cannot start a character. Zero means failure here and for broken
    // sequences, and `*unicode` is then left untouched.
    if (c < 0xC0) {
        return 0;
    }
    TUnicode v = (c >= 0xF0  &&  c <= 0xF7) ? (c & 0x07) : (c & 0x1F);
    size_t count = 1;
    // Each set bit after the top one in the lead byte calls for one continuation byte. For E2 82
    // AC, v goes from 2 to 0x82 to 0x20AC and count ends at 3. The terminating NUL fails the
    // continuation test, so a sequence cut off by the end of the string is not read past it.
    for (unsigned char bit = 0x40; (c & bit)  &&  bit; bit >>= 1) {
        unsigned char n = p[count];
        if ((n & 0xC0) != 0x80) {
            return 0;
        }
        v = (v << 6) | (n & 0x3F);
        ++count;
    }
    *unicode = v;
    return count;
}

// Returns just the code point, without the length. A first byte below 0xC0 comes back as it is,
// continuation bytes included, and a broken sequence gives 0, the same value as an empty string.
TUnicode UTF8ToUnicode(const char* utf)
{
    unsigned char c = static_cast<unsigned char>(*utf);
    if (c < 0xC0) {
        return c;
    }
    TUnicode v = 0;
    return UTF8ToUnicode(utf, &v) ? v : 0;
}

// Writes the shortest form and returns its length, or 0 with nothing written if the buffer is too
// small or the value exceeds 0x1FFFFF, the most that four bytes can carry. No terminator is added.
// For example, 0x20AC becomes E2 82 AC.
size_t UnicodeToUTF8(TUnicode unicode, char* buffer, size_t buf_size)
{
    unsigned char* b = reinterpret_cast<unsigned char*>(buffer);
    if (unicode < 0x80) {
        if (buf_size < 1) return 0;
        b[0] = (unsigned char) unicode;
        return 1;
    }
    if (unicode < 0x800) {
        if (buf_size < 2) return 0;
        b[0] = (unsigned char)(0xC0 | (unicode >> 6));
        b[1] = (unsigned char)(0x80 | (unicode & 0x3F));
        return 2;
    }
    if (unicode < 0x10000) {
        if (buf_size < 3) return 0;
        b[0] = (unsigned char)(0xE0 | (unicode >> 12));
        b[1] = (unsigned char)(0x80 | ((unicode >> 6) & 0x3F));
        b[2] = (unsigned char)(0x80 | (unicode & 0x3F));
        return 3;
    }
    if (unicode > 0x1FFFFF  ||  buf_size < 4) {
        return 0;
    }
    b[0] = (unsigned char)(0xF0 | (unicode >> 18));
    b[1] = (unsigned char)(0x80 | ((unicode >> 12) & 0x3F));
    b[2] = (unsigned char)(0x80 | ((unicode >> 6) & 0x3F));
    b[3] = (unsigned char)(0x80 | (unicode & 0x3F));
    return 4;
}

std::string UnicodeToUTF8(TUnicode unicode)
{
    char buf[4];
    // Four bytes hold the longest form, so a length of 0, and thus an empty string, can only mean
    // that the value is out of range.
    return std::string(buf, UnicodeToUTF8(unicode, buf, sizeof(buf)));
}


/////////////////////////////////////////////////////////////////////////////
// Translation files

CUnicodeToAsciiTranslation::CUnicodeToAsciiTranslation(const std::string& path)
    : m_Initialized(false)
{
    if (!path.empty()) {
        x_Initialize(path);
    }
}

CUnicodeToAsciiTranslation::~CUnicodeToAsciiTranslation(void) {}

// Returns null for a symbol the file did not define. The pointer refers into m_Entries, and its
// text into m_Texts, so both last only until the next x_Initialize or the object's destruction.
const SUnicodeTranslation* CUnicodeToAsciiTranslation::GetTranslation(TUnicode symbol) const
{
    auto it = m_Entries.find(symbol);
    return it == m_Entries.end() ? 0 : &it->second;
}

// Reads a line such as `0x20AC, "EUR"`: a hexadecimal code with an optional 0x, a comma and a
// quoted text. Returns false for blank lines, comments and lines without a quoted text; `symbol`
// may already have been changed by then, so the outputs count only on true. A missing closing
// quote is accepted, and whatever follows the closing quote is ignored.
bool CUnicodeToAsciiTranslation::x_ParseLine(const std::string& line, TUnicode& symbol,
                                             std::string& text) const
{
    size_t p = line.find_first_not_of(" \t");
    if (p == std::string::npos  ||  line[p] == ','  ||  line[p] == '#') {
        return false;
    }
    size_t end = line.find_first_of(" \t,#", p);
    if (end == std::string::npos) end = line.size();
    std::string number = line.substr(p, end - p);
    if (number.compare(0, 2, "0x") == 0) number.erase(0, 2);
    symbol = NStr::StringToUInt(number, 0, 16);
    if (end == line.size()  ||  line[end] == '#') {
        return false;
    }
    size_t comma = line.find(',', end);
    if (comma == std::string::npos) return false;
    size_t quote = line.find_first_not_of(" \t", comma + 1);
    if (quote == std::string::npos  ||  line[quote] != '"') return false;
    text.clear();
    for (size_t i = quote + 1; i < line.size()  &&  line[i] != '"'; ++i) {
        char c = line[i];
        if (c != '\\') {
            text += c;
            continue;
        }
        // Stepping onto the escaped character here keeps an escaped quote from reaching the loop
        // condition and ending the text.
        if (++i >= line.size()) break;         // a trailing backslash is dropped
        switch (line[i]) {
        case '0': text += '\0'; break;
        case 'a': text += '\a'; break;
        case 'b': text += '\b'; break;
        case 'f': text += '\f'; break;
        case 'n': text += '\n'; break;
        case 'r': text += '\r'; break;
        case 't': text += '\t'; break;
        case 'v': text += '\v'; break;
        case 'x': {
            if (i + 1 >= line.size()) {
                text += 'x';
                break;
            }
            size_t d = i + 1;
            while (d < line.size()  &&  isxdigit((unsigned char) line[d])) ++d;
            // no digit: the strict conversion refuses the empty text
            unsigned v = NStr::StringToUInt(line.substr(i + 1, d - i - 1), 0, 16);
            // All the hex digits that follow are consumed but only the low byte is kept, so \x141
            // yields 0x41, "A".
            text += char(v & 0xFF);
            // Leaves i on the last digit, because the loop increments it again.
            i = d - 1;
            break;
        }
        default:
            text += line[i];
        }
    }
    return true;
}

// Replaces the whole contents with those of the file. The object counts as initialized only after
// at least one usable line was read; on any earlier return UnicodeToAscii falls back to the
// built-in table.
void CUnicodeToAsciiTranslation::x_Initialize(const std::string& path)
{
    m_Texts.clear();
    m_Entries.clear();
    m_Initialized = false;
    std::ifstream in(path.c_str());
    if (!in) {
        ERR_POST_XX(kErrCodeUnicode, 1, Error << "UnicodeToAscii table not found: " << path);
        return;
    }
    ERR_POST_XX(kErrCodeUnicode, 2, Info << "Loading UnicodeToAscii table at: " << path);
    // Offsets are collected instead of pointers because m_Texts may reallocate while it grows.
    // With "ab" read first, its text is at 0 and the next one at 3, after the terminator. A
    // repeated symbol takes the later offset, and the earlier text just stays unused.
    std::map<TUnicode, size_t> offsets;
    std::string line, text;
    while (std::getline(in, line)) {
        TUnicode symbol;
        if (x_ParseLine(line, symbol, text)) {
            offsets[symbol] = m_Texts.size();
            m_Texts.append(text);
            m_Texts += '\0';
        }
    }
    if (offsets.empty()) {
        ERR_POST_XX(kErrCodeUnicode, 1, Error << "UnicodeToAscii table is empty: " << path);
        m_Texts.clear();
        return;
    }
    // Has to precede the data() calls below, as shrinking may move the buffer. From here on
    // m_Texts must not change, or the pointers in m_Entries would dangle.
    m_Texts.shrink_to_fit();
    for (auto& o : offsets) {
        m_Entries[o.first] = SUnicodeTranslation{m_Texts.data() + o.second, eString};
    }
    m_Initialized = true;
}


/////////////////////////////////////////////////////////////////////////////
// Translation

namespace {
CUnicodeToAsciiTranslation* s_CreateTranslation(void)
{
    return new CUnicodeToAsciiTranslation(VORN_PARAM_TYPE(VORN, UnicodeToAscii)::GetDefault());
}
CSafeStatic<CUnicodeToAsciiTranslation> g_UnicodeTranslation(s_CreateTranslation, 0);
} // namespace

// Finds the entry for one character. The result may be null, and a non-null entry may still have a
// null Subst, so callers must check both.
const SUnicodeTranslation* UnicodeToAscii(TUnicode character, const TUnicodeTable* table,
                                          const SUnicodeTranslation* default_translation)
{
    if (!table) {
        const CUnicodeToAsciiTranslation& loaded = g_UnicodeTranslation.Get();
        // A loaded file replaces the built-in table as a whole: a character it lacks gives null,
        // and neither that table nor `default_translation` is consulted.
        if (loaded.IsInitialized()) {
            return loaded.GetTranslation(character);
        }
        table = &GetBuiltInTable();
    }
    if (character < 0x10000) {
        // The high byte selects the page and the low byte the entry, so 0x20AC is entry 0xAC of
        // page 0x20. The range check before this keeps the index within 256 slots.
        const TUnicodePlan* page = (*table)[character >> 8];
        if (page) {
            return &(*page)[character & 0xFF];
        }
    }
    // Reached only when the character has no page. A default of type eException asks for a throw
    // instead of a substitute.
    if (default_translation  &&  default_translation->Type == eException) {
        VORN_THROW(CUtilException, eWrongData, "UnicodeToAscii: unknown Unicode symbol");
    }
    return default_translation;
}

// Walks the text, handing each translated piece to `put`; false when
// `put` refuses.
template<class TPut>
static bool s_Translate(const char* src, const SUnicodeTranslation* default_translation,
                        const TUnicodeTable* table, EConversionResult* result, TPut put)
{
    while (*src) {
        TUnicode c;
        size_t n = UTF8ToUnicode(src, &c);
        if (n == 0) {
            // Skips a single byte of a malformed sequence, so decoding picks up again at the next
            // valid lead byte.
            ++src;
            continue;
        }
        const SUnicodeTranslation* t = UnicodeToAscii(c, table, default_translation);
        // Comparing addresses, not contents, tells whether the lookup fell back to the caller's
        // default.
        if (t  &&  t == default_translation  &&  result) {
            *result = eDefaultTranslationUsed;
        }
        if (t  &&  t->Subst  &&  t->Type != eSkip) {
            // eAsIs passes on the original UTF-8 bytes, so the output can contain non-ASCII bytes
            // for such entries.
            bool ok = t->Type == eAsIs ? put(src, n) : put(t->Subst, strlen(t->Subst));
            if (!ok) return false;
        }
        src += n;
    }
    return true;
}

// Returns the number of bytes written, without adding a terminator, or size_t(-1) if the output
// does not fit. Null or empty input and a zero-length buffer give 0.
size_t UTF8ToAscii(const char* src, char* dst, size_t dst_len,
                   const SUnicodeTranslation* default_translation,
                   const TUnicodeTable* table, EConversionResult* result)
{
    if (result) *result = eSuccess;
    if (!dst  ||  !src  ||  !dst_len  ||  !*src) {
        return 0;
    }
    size_t count = 0;
    bool ok = s_Translate(src, default_translation, table, result,
                          [&](const char* p, size_t n) {
                              // A piece is written whole or not at all: with 2 bytes used out of
                              // 4, "EUR" is refused. Pieces stored earlier remain in `dst`, while
                              // an exact fit is accepted.
                              if (count + n > dst_len) return false;
                              memcpy(dst + count, p, n);
                              count += n;
                              return true;
                          });
    return ok ? count : size_t(-1);
}

std::string UTF8ToAsciiString(const char* src, const SUnicodeTranslation* default_translation,
                              const TUnicodeTable* table, EConversionResult* result)
{
    if (result) *result = eSuccess;
    std::string out;
    // The callback accepts every piece, so the result of s_Translate needs no check. `src` must
    // not be null, since it is dereferenced at once.
    s_Translate(src, default_translation, table, result,
                [&](const char* p, size_t n) { out.append(p, n); return true; });
    return out;
}

} // namespace utf8
} // namespace vorn
