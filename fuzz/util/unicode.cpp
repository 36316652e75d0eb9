// UTF-8 decoding and the ASCII translation over arbitrary bytes.
#include <util/unicode.hpp>

#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::utf8;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // the text functions read up to a zero byte, as their callers pass it
    std::string text(reinterpret_cast<const char*>(data), size);
    const TUnicodeTable* table = &GetBuiltInTable();
    SUnicodeTranslation dflt = {"?", eString};
    UTF8ToAsciiString(text.c_str(), &dflt, table);
    std::vector<char> out(size / 2 + 1);
    UTF8ToAscii(text.c_str(), out.data(), out.size(), 0, table);
    for (const char* p = text.c_str(); *p; ++p) {
        TUnicode u;
        if (UTF8ToUnicode(p, &u)) {
            char buf[4];
            UnicodeToUTF8(u, buf, sizeof(buf));
        }
    }
    return 0;
}
