#ifndef UTIL___UNICODE__HPP
#define UTIL___UNICODE__HPP

/// @file unicode.hpp
/// UTF-8 decoding and encoding, and UTF-8 text turned into plain ASCII
/// through a translation table (built in, or loaded from a file).

#include <corelib/vornobj.hpp>

#include <cstdint>
#include <map>
#include <string>

namespace vorn {
namespace utf8 {

typedef std::uint32_t TUnicode;

enum ESubstType {
    eSkip      = 0,   ///< nothing is produced
    eAsIs      = 1,   ///< the character's own UTF-8 bytes
    eString    = 2,   ///< the substitution text
    eException = 3    ///< as a default: an unknown character is an error
};

struct SUnicodeTranslation
{
    const char* Subst;
    ESubstType  Type;
};

typedef SUnicodeTranslation TUnicodePlan[256];
typedef const TUnicodePlan* TUnicodeTable[256];

enum EConversionResult {
    eSuccess            = 0,
    eDefaultTranslationUsed = 1
};

/// A table loaded from a translation file.
class CUnicodeToAsciiTranslation : public CObject
{
public:
    explicit CUnicodeToAsciiTranslation(const std::string& path);
    ~CUnicodeToAsciiTranslation(void);
    bool IsInitialized(void) const { return m_Initialized; }
    const SUnicodeTranslation* GetTranslation(TUnicode symbol) const;

private:
    void x_Initialize(const std::string& path);
    bool x_ParseLine(const std::string& line, TUnicode& symbol, std::string& text) const;

    bool                                   m_Initialized;
    std::string                            m_Texts;
    std::map<TUnicode, SUnicodeTranslation> m_Entries;
};

/// Decodes one character; the bytes consumed (0: not a valid character).
size_t UTF8ToUnicode(const char* utf, TUnicode* unicode);
/// The value alone (0 for an invalid sequence).
TUnicode UTF8ToUnicode(const char* utf);
/// The bytes written; 0 when the buffer is too small or the value too big.
size_t UnicodeToUTF8(TUnicode unicode, char* buffer, size_t buf_size);
std::string UnicodeToUTF8(TUnicode unicode);

/// The entry for a code point: of `table` when given, else of the loaded
/// file or the built-in table; `default_translation` where none has one.
const SUnicodeTranslation* UnicodeToAscii(TUnicode character,
                                          const TUnicodeTable* table = 0,
                                          const SUnicodeTranslation* default_translation = 0);

/// Bytes written; all ones when the output would pass `ascii_size`.
size_t UTF8ToAscii(const char* src, char* dst, size_t dst_len,
                   const SUnicodeTranslation* default_translation = 0,
                   const TUnicodeTable* table = 0,
                   EConversionResult* result = 0);
std::string UTF8ToAsciiString(const char* src,
                              const SUnicodeTranslation* default_translation = 0,
                              const TUnicodeTable* table = 0,
                              EConversionResult* result = 0);

/// The built-in table.
const TUnicodeTable& GetBuiltInTable(void);

} // namespace utf8
} // namespace vorn

#endif // UTIL___UNICODE__HPP
