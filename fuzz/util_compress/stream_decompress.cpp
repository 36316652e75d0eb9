// Decompressing streams over arbitrary bytes: gzip (concatenated), zlib
// and bzip2 must end, with or without an error, never crash or hang.
#include <util/compress/stream_util.hpp>

#include <sstream>

using namespace vorn;

// Corrupt input is the normal case here: keep its messages off the console.
static const bool s_Quiet = (SetDiagPostLevel(eDiag_Critical), true);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    static const CCompressStream::EMethod kMethods[] = {
        CCompressStream::eGZipConcatenated, CCompressStream::eZip, CCompressStream::eBZip2
    };
    CCompressStream::EMethod m = kMethods[data[0] % 3];
    ICompression::TFlags flags = (data[0] & 0x80) ? ICompression::TFlags(ICompression::fTransparentRead)
                                                  : ICompression::TFlags(CCompressStream::fMethodDefault);
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::istringstream in(text);
    CDecompressIStream z(in, m, flags);
    char buf[4096];
    size_t total = 0;
    while (z.read(buf, sizeof(buf)), z.gcount() > 0) {
        total += size_t(z.gcount());
        if (total > (64u << 20)) break;   // a size bomb stops here
    }
    return 0;
}
