#ifndef VELBRIN_TEST___REQUEST_FIXTURE__HPP
#define VELBRIN_TEST___REQUEST_FIXTURE__HPP

// A request result over a loaderless data source, as the loader's own
// subclass would be over its data source.

#include <objtools/data_loaders/velbrin/request_result.hpp>
#include <objtools/data_loaders/velbrin/dispatcher.hpp>
#include <objmgr/impl/data_source.hpp>
#include <util/mutex_pool.hpp>

namespace vorn {
namespace objects {
namespace testing {

class CTestRequestResult : public CReaderRequestResult
{
public:
    CTestRequestResult(CReadDispatcher& dispatcher, CVBInfoManager& manager,
                       CDataSource& ds, const CSeq_id_Handle& id = CSeq_id_Handle())
        : CReaderRequestResult(id, dispatcher, manager), m_DataSource(&ds) {}

    CTSE_LoadLock GetTSE_LoadLock(const CBlob_id& blob_id) override
    {
        return m_DataSource->GetTSE_LoadLock(CBlobIdKey(new CBlob_id(blob_id)));
    }
    CTSE_LoadLock GetTSE_LoadLockIfLoaded(const CBlob_id& blob_id) override
    {
        return m_DataSource->GetTSE_LoadLockIfLoaded(CBlobIdKey(new CBlob_id(blob_id)));
    }
    operator CInitMutexPool&(void) override { return m_MutexPool; }

private:
    CRef<CDataSource> m_DataSource;
    CInitMutexPool    m_MutexPool;
};

} // namespace testing
} // namespace objects
} // namespace vorn

#endif
