/*
 * Puts the loader's caches into one object together with the load-lock manager they work with.
 * Since each requestor holds a counted reference to its manager, the caches here last as long as
 * any requestor using them.
 */
#ifndef OBJTOOLS_DATA_LOADERS_VELBRIN___INFO_MANAGER__HPP
#define OBJTOOLS_DATA_LOADERS_VELBRIN___INFO_MANAGER__HPP

/// @file info_manager.hpp
/// The loader's caches of everything the retrieval services answered.

#include <objtools/data_loaders/velbrin/info_cache.hpp>
#include <objtools/data_loaders/velbrin/blob_info.hpp>
#include <objmgr/impl/data_source.hpp>
#include <objmgr/impl/tse_info.hpp>
#include <objmgr/impl/tse_lock.hpp>

#include <string>
#include <utility>

namespace vorn {
namespace objects {

class CVBInfoManager : public VBL::CInfoManager
{
public:
    // Pairs compare by id, then by string, so one id with two different strings gives two separate
    // items.
    typedef std::pair<CSeq_id_Handle, std::string> TKeyBlob_ids;

    explicit CVBInfoManager(size_t gc_size);
    ~CVBInfoManager(void) override;

    VBL::CInfoCache<CSeq_id_Handle, CDataLoader::SAccVerFound> m_AccVerCache;
    VBL::CInfoCache<CSeq_id_Handle, CFixedSeq_ids>             m_SeqIdsCache;
    VBL::CInfoCache<CSeq_id_Handle, CDataLoader::SGiFound>     m_GiCache;
    VBL::CInfoCache<CSeq_id_Handle, std::string>               m_LabelCache;
    VBL::CInfoCache<CSeq_id_Handle, int>                       m_TaxIdCache;
    VBL::CInfoCache<CSeq_id_Handle, CDataLoader::SHashFound>   m_HashCache;
    VBL::CInfoCache<CSeq_id_Handle, TSeqPos>                   m_LengthCache;
    VBL::CInfoCache<CSeq_id_Handle, CDataLoader::STypeFound>   m_TypeCache;
    VBL::CInfoCache<TKeyBlob_ids, CFixedBlob_ids>              m_BlobIdsCache;
    // An int item reads 0 until it is loaded, here and in the version cache, so check IsLoaded
    // before trusting a 0.
    VBL::CInfoCache<CBlob_id, int>                             m_BlobStateCache;
    VBL::CInfoCache<CBlob_id, int>                             m_BlobVersionCache;
    // The cached value is itself a load lock, so GetData hands out a copy of that lock.
    VBL::CInfoCache<CBlob_id, CTSE_LoadLock>                   m_TSELoadCache;
};

} // namespace objects
} // namespace vorn

#endif
