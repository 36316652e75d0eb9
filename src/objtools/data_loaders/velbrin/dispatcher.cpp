#include <objtools/data_loaders/velbrin/dispatcher.hpp>

namespace vorn {
namespace objects {

CReadDispatcher::CReadDispatcher(void)
{
}

CReadDispatcher::~CReadDispatcher(void)
{
}

} // namespace objects
} // namespace vorn
