#ifndef OBJTOOLS_READERS___SEVERITY_NAME__HPP
#define OBJTOOLS_READERS___SEVERITY_NAME__HPP

#include <corelib/vorndiag.hpp>

namespace vorn {
namespace objects {

// Reader texts name a severity the way the diagnostic stream does.
inline const char* ReaderSeverityName(EDiagSev sev)
{
    return (sev >= eDiagSevMin && sev <= eDiagSevMax)
        ? CDiagBuffer::sm_SeverityName[sev] : "Unknown";
}

} // namespace objects
} // namespace vorn

#endif
