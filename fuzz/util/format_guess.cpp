// The format guesser over arbitrary bytes, and the stream left intact.
#include <util/format_guess.hpp>

#include <cstdlib>
#include <iterator>
#include <sstream>

using namespace vorn;

// Guesses once from a stream and aborts unless the stream still yields the whole input, then tests
// formats from 1 upward, each on its own stream.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    std::istringstream in(text);
    CFormatGuess::Format(in);
    std::string back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (back != text) abort();
    for (int f = 1; f < CFormatGuess::eFormat_max; ++f) {
        if (f == CFormatGuess::eGffGtfPoisoned) continue;
        // A fresh stream per format keeps one test's reading from shortening the next one's input.
        std::istringstream in2(text);
        CFormatGuess g(in2);
        g.TestFormat(CFormatGuess::EFormat(f));
    }
    CFormatGuess::SequenceType(text.c_str(), uint32_t(text.size()));
    return 0;
}
