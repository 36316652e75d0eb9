// Decoding in each source encoding, encoding and stripping of arbitrary
// text; the first byte picks the encoders' flags.
#include <html/htmlhelper.hpp>

#include <string>

using namespace vorn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    const int flags = data[0] & 15;
    std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    CHTMLHelper::HTMLEncode(text, flags);
    CHTMLHelper::HTMLAttributeEncode(text, flags);
    CHTMLHelper::StripTags(text);
    CHTMLHelper::StripSpecialChars(text);
    for (int enc = 0;  enc <= 5;  ++enc) {
        try {
            int result = 0;
            const CStringUTF8 decoded =
                CHTMLHelper::HTMLDecode(text, EEncoding(enc), &result);
            (void) decoded;
        } catch (const CStringException&) {
            // an encoding that cannot be guessed, or none known
        }
    }
    return 0;
}
