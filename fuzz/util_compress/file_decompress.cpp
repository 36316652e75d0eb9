// Compressed files on disk read through the file classes: gzip (with and
// without its header information) and bzip2.  The first byte chooses the
// reader; reading ends with data, an error or an exception.
#include "../fuzz_files.hpp"

#include <util/compress/bzip2.hpp>
#include <util/compress/zlib.hpp>

#include <cstdint>
#include <string>

using namespace vorn;

static const bool s_Quiet = (SetDiagPostLevel(eDiag_Fatal), true);

template <class TFile>
static void s_ReadAll(TFile& file)
{
    char buf[4096];
    size_t total = 0;
    for (;;) {
        const long n = file.Read(buf, sizeof buf);
        if (n <= 0)
            break;
        total += size_t(n);
        if (total > (64u << 20))
            break;  // a size bomb stops here
    }
    file.Close();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    (void) s_Quiet;
    if (size < 1)
        return 0;
    static const std::string path = fuzz_files::TempFile("vorn_fuzz_cfile");
    if (path.empty() || !fuzz_files::WriteFile(path, data + 1, size - 1))
        return 0;
    try {
        switch (data[0] % 3) {
        case 0: {
            CZipCompressionFile file;
            if (file.Open(path, CCompressionFile::eReadMode))
                s_ReadAll(file);
            break;
        }
        case 1: {
            CZipCompressionFile file;
            CZipCompression::SFileInfo info;
            if (file.Open(path, CCompressionFile::eReadMode, &info))
                s_ReadAll(file);
            break;
        }
        default: {
            CBZip2CompressionFile file;
            if (file.Open(path, CCompressionFile::eReadMode))
                s_ReadAll(file);
            break;
        }
        }
    } catch (CException&) {
    }
    return 0;
}
