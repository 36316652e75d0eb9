#include <objtools/data_loaders/velbrin/writer.hpp>

namespace vorn {
namespace objects {

void CWriter::InitializeCache(CReaderCacheManager& /*cache_manager*/,
                              const TParamTree* /*params*/)
{
}

void CWriter::ResetCache(void)
{
}

} // namespace objects
} // namespace vorn
