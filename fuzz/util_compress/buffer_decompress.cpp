// Whole-buffer decompression of arbitrary bytes into a bounded area.
#include <util/compress/zlib.hpp>
#include <util/compress/bzip2.hpp>

#include <vector>

using namespace vorn;

// Corrupt input is the normal case here: keep its messages off the console.
static const bool s_Quiet = (SetDiagPostLevel(eDiag_Critical), true);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<char> out(1 << 16);
    size_t n = 0;
    CZipCompression z;
    z.SetFlags(ICompression::fGZipAll | ICompression::fTransparentRead);
    z.DecompressBuffer(data, size, out.data(), out.size(), &n);
    z.SetFlags(0);
    z.DecompressBuffer(data, size, out.data(), out.size(), &n);
    CBZip2Compression b;
    b.DecompressBuffer(data, size, out.data(), out.size(), &n);
    return 0;
}
