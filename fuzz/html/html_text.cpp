// Decoding, encoding and stripping of arbitrary text; the first byte picks
// the flags and the source encoding.
#include <html/htmlhelper.hpp>

#include <string>

using namespace vorn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    const int flags = data[0] & 15;
    const EEncoding enc = EEncoding((data[0] >> 4) % 5);
    std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    CHTMLHelper::HTMLEncode(text, flags);
    CHTMLHelper::HTMLAttributeEncode(text, flags);
    CHTMLHelper::StripTags(text);
    CHTMLHelper::StripSpecialChars(text);
    try {
        int result = 0;
        const CStringUTF8 decoded = CHTMLHelper::HTMLDecode(text, enc, &result);
        (void)decoded;
    } catch (const CStringException&) {
        // text whose encoding cannot be guessed
    }
    return 0;
}
