// The object streams' character reader: numbers, lines and searches over
// arbitrary bytes, read in small blocks.
#include <util/strbuffer.hpp>
#include <util/util_exception.hpp>

#include <cstring>

using namespace vorn;

namespace {
// Feeds the input to the stream buffer at most five bytes a read, so numbers and lines can
// straddle refills, and cycles through five kinds of call until no data is left or the end-of-data
// exception stops it. The source borrows the input without copying it.
class CTrickle : public CByteSourceReader
{
public:
    CTrickle(const uint8_t* d, size_t n) : m_D(d), m_N(n) {}
    size_t Read(char* buf, size_t len) override
    {
        // Twelve bytes come out as 5, 5, 2 and then 0.
        size_t k = std::min(std::min(len, size_t(5)), m_N - m_Pos);
        memcpy(buf, m_D + m_Pos, k);
        m_Pos += k;
        return k;
    }
    bool EndOfData() const override { return m_Pos == m_N; }
    bool Pushback(const char*, size_t) override { return true; }
    const uint8_t* m_D;
    size_t m_N, m_Pos = 0;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CRef<CTrickle> r(new CTrickle(data, size));
    CIStreamBuffer b;
    b.Open(*r);
    char line[64];
    try {
        for (int i = 0; b.HasMore(); ++i) {
            switch (i % 5) {
            // A refused number costs one skipped character, so the loop advances even if parsing
            // consumed nothing.
            case 0: try { b.GetInt8(); } catch (CUtilException&) { b.SkipChar(); } break;
            case 1: b.ReadLine(line, sizeof(line)); break;
            case 2: b.PeekFindChar(',', 40); b.GetChar(); break;
            case 3: b.SkipWs(); break;
            case 4: try { b.GetUint4(); } catch (CUtilException&) { b.SkipChar(); } break;
            }
        }
    } catch (CEofException&) {
    }
    return 0;
}
