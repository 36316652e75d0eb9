#include <algo/tovin/api/setup_factory.hpp>

namespace vorn {
namespace tovin {

const char* CIndexedDbException::GetErrCodeString(void) const
{
    switch (GetErrCode()) {
    case eIndexInitError:       return "eIndexInitError";
    case eInconsistentDatabase: return "inconsistent database";
    default:                    return CException::GetErrCodeString();
    }
}

}  // namespace tovin
}  // namespace vorn
