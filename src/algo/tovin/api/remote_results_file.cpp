/*
 * Stages a reply on disk: bytes are copied from the connection into a temporary file in pieces of
 * up to 8192, and the reply is then parsed from the start of that file. The caller first gets the
 * file from MakeResultsFile and must check it for null before passing it on. The returned code
 * tells a write failure from an unreadable reply.
 */
#include "remote_results_file.hpp"

#include <corelib/stream_utils.hpp>
#include <corelib/vorndiag.hpp>
#include <corelib/vornfile.hpp>
#include <serial/objistr.hpp>

#include <memory>
#include <vector>

namespace vorn {
namespace tovin {

namespace {

void s_PostBadState(void)
{
    LOG_POST(Error << "CRemoteTovin::x_GetSearchResultsHTTP CAN'T WRITE CACHED DATA: "
                   << "BAD/FAIL STATE");
}

}  // namespace

std::unique_ptr<std::iostream> MakeResultsFile(void)
{
    std::unique_ptr<std::iostream> file(CDirEntry::CreateTmpFile());
    if ( !file ) {
        s_PostBadState();
    }
    return file;
}

EResultsFile ReadResultsThroughFile(CVornIstream& in, std::iostream& file,
                                    objects::CTovin4_reply& reply)
{
    std::vector<char> buffer(8192);
    for (;;) {
        const std::streamsize n =
            CStreamUtils::Readsome(in, buffer.data(), std::streamsize(buffer.size()));
        if (n > 0) {
            try {
                file.write(buffer.data(), n);
            } catch (const std::ios_base::failure& e) {
                LOG_POST(Error << "CRemoteTovin::x_GetSearchResultsHTTP CAN'T WRITE CACHED DATA: "
                               << e.what());
                return eResultsFileNotWritten;
            }
            if (file.bad()  ||  file.fail()) {
                s_PostBadState();
                return eResultsFileNotWritten;
            }
        }
        // The read after the reply's end leaves the stream failed.
        if (in.bad()  ||  in.fail())
            break;
    }
    // Buffered bytes may fail to reach the file only now, so the state is checked once more before
    // reading back.
    file.flush();
    if (file.bad()  ||  file.fail()) {
        s_PostBadState();
        return eResultsFileNotWritten;
    }
    try {
        file.seekg(0);
        std::unique_ptr<CObjectIStream> is(CObjectIStream::Open(eSerial_AsnBinary, file));
        is->Read(&reply, reply.GetThisTypeInfo());
    } catch (...) {
        // A truncated reply shows up as a parse exception; `reply` may then be partly filled and
        // should be dropped.
        return eResultsFileNotRead;
    }
    return eResultsFileRead;
}

}  // namespace tovin
}  // namespace vorn
