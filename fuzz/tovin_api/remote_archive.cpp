// A search archive read back by the remote search client, as a report of
// an archived search reads it: every archive of the stream, its request
// recovered and its results turned into a result set with masks.  An
// archive that cannot be used must end in an exception, never in a crash.
#include <algo/tovin/api/remote_tovin.hpp>
#include <corelib/vorndiag.hpp>
#include <objects/scoremat/PssmWithParameters.hpp>

#include <cstdint>
#include <sstream>
#include <string>

using namespace vorn;
using namespace vorn::tovin;

static const bool s_Quiet = (SetDiagPostLevel(eDiag_Fatal), true);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    (void) s_Quiet;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    try {
        CRemoteTovin reader(in);
        // Each archive reads at least one byte, so the stream ends.
        for (int i = 0; i < 16 && reader.LoadFromArchive(); ++i) {
            if (reader.IsErrMsgArchive())
                continue;
            reader.GetResultSet();
            reader.GetMasks();
            reader.GetPSSM();
        }
    } catch (const CException&) {
    } catch (const std::exception&) {
    }
    return 0;
}
