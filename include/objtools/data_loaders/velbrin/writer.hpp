#ifndef OBJTOOLS_DATA_LOADERS_VELBRIN___WRITER__HPP
#define OBJTOOLS_DATA_LOADERS_VELBRIN___WRITER__HPP

/// @file writer.hpp
/// Base of the writers that keep what the readers loaded.

#include <objtools/data_loaders/velbrin/reader.hpp>

namespace vorn {
namespace objects {

// Seam: the writer's save operations and its blob stream are not here yet;
// a writer only says which kind of data it keeps and takes its caches.
class CWriter : public CObject
{
public:
    enum EType {
        eBlobWriter = 0,
        eIdWriter   = 1
    };
    typedef TPluginManagerParamTree TParamTree;

    ~CWriter(void) override {}

    virtual bool CanWrite(EType type) const = 0;
    virtual void InitializeCache(CReaderCacheManager& cache_manager, const TParamTree* params);
    virtual void ResetCache(void);
};

} // namespace objects

template<>
struct CInterfaceVersion<objects::CWriter>
{
    static const char* GetName(void) { return "xwriter"; }
    static CVersionInfo GetVersion(void) { return CVersionInfo(6, 1, 0); }
};

} // namespace vorn

#endif
