#ifndef HTML___HTMLHELPER__HPP
#define HTML___HTMLHELPER__HPP

// Text that goes into HTML or comes out of it: escaping of element text and
// attribute values, decoding of character references, stripping of tags and
// references.

#include <corelib/vornstr.hpp>

#include <string>

namespace vorn {

/// The newline the helpers start with: a single line feed.
extern const char* const kDefaultNL;

class CHTMLHelper
{
public:
    enum {
        fHtmlEncodeDefault = 0,   ///< escape every listed character
        fPassNamedRefs     = 2,   ///< leave "&name;" as it is
        fPassNumericRefs   = 4,   ///< leave "&#digits;" as it is
        fPassCharRefs      = fPassNamedRefs | fPassNumericRefs,
        fNotePreencoded    = 8    ///< say once when a reference was left
    };
    typedef int THTMLEncodeFlags;

    enum {
        fDecodedNamedRef   = 1,
        fDecodedNumericRef = 2,
        fConvertedToUtf8   = 4    ///< a single-byte character became UTF-8
    };
    typedef int THTMLDecodeFlags;

    /// Escapes double quote, ampersand, less-than and greater-than.
    static std::string HTMLEncode(const std::string& str,
                                  THTMLEncodeFlags flags = fHtmlEncodeDefault);
    /// Escapes only double quote and ampersand: "<" and ">" stay, so the
    /// result is safe only inside a double-quoted attribute value.
    static std::string HTMLAttributeEncode(
        const std::string& str, THTMLEncodeFlags flags = fHtmlEncodeDefault);
    /// Character references decoded into UTF-8; an unknown encoding is
    /// guessed.  A numeric reference to NUL, a surrogate or a value beyond
    /// U+10FFFF gives U+FFFD.
    static CStringUTF8 HTMLDecode(const std::string& str,
                                  EEncoding encoding = eEnc_Unknown,
                                  THTMLDecodeFlags* result_flags = nullptr);

    /// Without comments, "<@...@>" mapping tags and markup tags.
    static std::string StripTags(const std::string& str);
    /// Without short character references such as "&lt;" or "&#169;".
    static std::string StripSpecialChars(const std::string& str);

    /// Replaces the process-wide newline; not safe against itself on
    /// another thread.
    static void SetNL(const std::string& nl);

    static const char* sm_newline;

private:
    CHTMLHelper(void) = delete;
};

} // namespace vorn

#endif
