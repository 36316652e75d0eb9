// The framed compressed reader over arbitrary bytes, through both the
// reader and the byte-source forms.
#include <util/compress/reader_zlib.hpp>

#include <corelib/stream_utils.hpp>

using namespace vorn;

// Corrupt input is the normal case here: keep its messages off the console.
static const bool s_Quiet = (SetDiagPostLevel(eDiag_Critical), true);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    CQmvZipReader r(new CStringReader(text), 1, CQmvZipReader::eHeaderCheck);
    char buf[333];
    for (int i = 0; i < 10000; ++i) {
        size_t n = 0;
        if (r.Read(buf, sizeof(buf), &n) != eRW_Success  ||  n == 0) break;
    }
    CRef<CMemoryChunk> chunk(new CMemoryChunk(text.data(), text.size(), CRef<CMemoryChunk>()));
    CRef<CByteSourceReader> src = CMemoryByteSource(chunk).Open();
    CQmvZipBtRdr b(src.GetPointer());
    try {
        for (int i = 0; i < 10000; ++i) {
            if (b.Read(buf, sizeof(buf)) == 0) break;
        }
    } catch (CCompressionException&) {
    }
    return 0;
}
