/*
 * Turns a numeric server error into text: the number itself, followed by a bracketed reason for
 * codes 1, 2 and 10.
 */
#include <objects/id1/ID1server_back.hpp>

namespace vorn {
namespace objects {

std::string CID1server_back::GetErrorString(int error)
{
    std::string text = std::to_string(error);
    switch (error) {
    case 1:  text += " [withdrawn by submitter's request]"; break;
    case 2:  text += " [confidential]"; break;
    case 10: text += " [not found]"; break;
    default: break;
    }
    return text;
}

}  // namespace objects
}  // namespace vorn
