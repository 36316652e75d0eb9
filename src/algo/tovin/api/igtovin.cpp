/*
 * Destroys the options by dropping the four germline database references, last index first.
 */
#include <algo/tovin/api/igtovin.hpp>
#include <algo/tovin/api/local_db_adapter.hpp>

namespace vorn {
namespace tovin {

CIgTovinOptions::~CIgTovinOptions(void)
{
    for (int i = 3; i >= 0; --i) {
        m_GermlineDb[i].Reset();
    }
}

} // namespace tovin
} // namespace vorn
