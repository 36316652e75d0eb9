// The text of the taxonomy service's error reply.

#include <objects/taxon1/Taxon1_error.hpp>

namespace vorn {
namespace objects {

void CTaxon1_error::GetErrorText(std::string& text) const
{
    if (!IsSetMsg())
        return;
    switch (GetLevel()) {
    case eLevel_info:
        text += "INFO: ";
        break;
    case eLevel_warn:
        text += "WARNING: ";
        break;
    case eLevel_error:
        text += "ERROR: ";
        break;
    case eLevel_fatal:
        text += "FATAL: ";
        break;
    default:
        break;
    }
    text += GetMsg();
}

}  // namespace objects
}  // namespace vorn
