// Line readers over arbitrary bytes: the memory and buffered readers yield
// the same lines, and so does the stream reader when only LF ends lines.
#include <util/line_reader.hpp>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

using namespace vorn;

namespace {
class CPieces : public IReader
{
public:
    CPieces(const std::string& s) : m_S(s) {}
    ERW_Result Read(void* buf, size_t count, size_t* n) override
    {
        size_t k = std::min(std::min(count, size_t(7)), m_S.size() - m_Pos);
        memcpy(buf, m_S.data() + m_Pos, k);
        m_Pos += k;
        *n = k;
        return k ? eRW_Success : eRW_Eof;
    }
    ERW_Result PendingCount(size_t* c) override { *c = 0; return eRW_Success; }
    std::string m_S;
    size_t m_Pos = 0;
};

std::vector<std::string> s_Lines(ILineReader& r)
{
    std::vector<std::string> out;
    while (!r.AtEOF()) {
        r.PeekChar();
        ++r;
        out.push_back(std::string(*r));
        if (out.size() % 3 == 0) {
            r.UngetLine();
            ++r;
        }
    }
    return out;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    CMemoryLineReader mem(text.data(), text.size());
    std::vector<std::string> a = s_Lines(mem);
    CPieces* pieces = new CPieces(text);
    CBufferedLineReader buf(pieces, eTakeOwnership);
    if (s_Lines(buf) != a) abort();
    std::istringstream in(text);
    CStreamLineReader st(in);
    std::vector<std::string> c = s_Lines(st);
    // with LF line ends only, every reader sees the same lines
    if (text.find('\r') == std::string::npos  &&  c != a) abort();
    return 0;
}
