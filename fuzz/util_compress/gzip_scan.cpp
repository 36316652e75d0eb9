// The gzip member scanner over arbitrary bytes: it reports members in
// increasing order of position and ends, or throws a compression exception.
#include <util/compress/zlib.hpp>

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

using namespace vorn;

static const bool s_Quiet = (SetDiagPostLevel(eDiag_Fatal), true);

namespace {
class CChunks : public IChunkHandler
{
public:
    EAction OnChunk(std::uint64_t raw_pos, std::uint64_t data_pos) override
    {
        if (m_Count && (raw_pos < m_Raw || data_pos < m_Data))
            abort();
        m_Raw = raw_pos;
        m_Data = data_pos;
        return ++m_Count > 10000 ? eStop : eContinue;
    }
private:
    std::uint64_t m_Raw = 0, m_Data = 0;
    size_t m_Count = 0;
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    (void) s_Quiet;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    CChunks chunks;
    try {
        g_GZip_ScanForChunks(in, chunks);
    } catch (CException&) {
    }
    return 0;
}
