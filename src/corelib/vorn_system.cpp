#include <corelib/vorn_system.hpp>

#include <unistd.h>

namespace vorn {

unsigned int GetCpuCount(void)
{
    long count = sysconf(_SC_NPROCESSORS_ONLN);
    return count <= 0 ? 1 : (unsigned int) count;
}

} // namespace vorn
