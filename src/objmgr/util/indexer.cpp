// The entry index: one index per bioseq of an entry, with the bioseq's
// features collected once, on first demand.

#include <objmgr/util/indexer.hpp>
#include <objmgr/util/feature.hpp>
#include <objmgr/bioseq_ci.hpp>
#include <objmgr/feat_ci.hpp>
#include <objmgr/scope.hpp>
#include <objects/seqfeat/Prot_ref.hpp>
#include <objects/seqfeat/SeqFeatData.hpp>
#include <objects/seqfeat/Seq_feat.hpp>
#include <corelib/vorndiag.hpp>

namespace vorn {
namespace objects {

// ---- entry ----

CSeqEntryIndex::CSeqEntryIndex(const CSeq_entry_Handle& topseh)
    : m_Idx(new CSeqMasterIndex)
{
    m_Idx->x_Initialize(topseh);
}

CSeqEntryIndex::~CSeqEntryIndex(void)
{
}

CRef<CBioseqIndex> CSeqEntryIndex::GetBioseqIndex(const CBioseq_Handle& bsh) const
{
    return m_Idx->GetBioseqIndex(bsh);
}

CSeqMasterIndex::CSeqMasterIndex(void)
{
}

CSeqMasterIndex::~CSeqMasterIndex(void)
{
}

void CSeqMasterIndex::x_Initialize(const CSeq_entry_Handle& topseh)
{
    for (CBioseq_CI it(topseh.GetTopLevelEntry()); it; ++it) {
        m_BsxMap.emplace(*it, CRef<CBioseqIndex>(new CBioseqIndex(*it, *this)));
    }
}

CRef<CBioseqIndex> CSeqMasterIndex::GetBioseqIndex(const CBioseq_Handle& bsh) const
{
    auto found = m_BsxMap.find(bsh);
    return found == m_BsxMap.end() ? CRef<CBioseqIndex>() : found->second;
}

// ---- bioseq ----

CBioseqIndex::CBioseqIndex(const CBioseq_Handle& bsh, CSeqMasterIndex& master)
    : m_Bsh(bsh), m_Master(&master), m_FeatsInitialized(false)
{
}

CBioseqIndex::~CBioseqIndex(void)
{
}

CRef<CFeatureIndex> CBioseqIndex::GetBestProteinFeature(void)
{
    if (!m_FeatsInitialized) {
        x_InitFeats();
    }
    return m_BestProtFeat;
}

CRef<CFeatureIndex> CBioseqIndex::GetFeatureForProduct(void)
{
    if (m_FeatForProd || !m_Bsh) {
        return m_FeatForProd;
    }
    static const CSeqFeatData::E_Choice kTypes[] = {
        CSeqFeatData::e_Cdregion, CSeqFeatData::e_Rna, CSeqFeatData::e_Prot
    };
    CMappedFeat found;
    for (CSeqFeatData::E_Choice type : kTypes) {
        SAnnotSelector sel(type);
        sel.SetByProduct().SetLimitTSE(m_Bsh.GetTSE_Handle());
        CFeat_CI it(m_Bsh, sel);
        if (it) {
            found = *it;
            break;
        }
    }
    if (!found) {
        return m_FeatForProd;
    }
    // the link is made while the bioseq the feature lies on is collected
    const CBioseq_Handle on = m_Bsh.GetScope().GetBioseqHandle(found.GetLocationId());
    const CRef<CSeqMasterIndex> master = m_Master.Lock();
    if (on && master) {
        const CRef<CBioseqIndex> bsx = master->GetBioseqIndex(on);
        if (bsx && !bsx->m_FeatsInitialized) {
            bsx->x_InitFeats();
        }
    }
    return m_FeatForProd;
}

void CBioseqIndex::x_InitFeats(void)
{
    // marked first: a failure leaves the partial list for good
    m_FeatsInitialized = true;
    try {
        const bool is_aa = m_Bsh.IsAa();
        const bool is_na = m_Bsh.IsNa();
        TSeqPos best_len = 0;
        int best_processed = 0;
        for (CFeat_CI it(m_Bsh, SAnnotSelector()); it; ++it) {
            const CMappedFeat& mf = *it;
            CRef<CFeatureIndex> sfx(new CFeatureIndex(mf, mf, *this));
            m_FeatList.push_back(sfx);
            m_FeatTree.AddFeature(mf);
            const CSeq_feat& feat = mf.GetOriginalFeature();
            m_FeatMap[&feat] = sfx;
            if (!feat.IsSetData()) {
                continue;
            }
            switch (feat.GetData().Which()) {
            case CSeqFeatData::e_Prot:
                if (is_aa) {
                    const TSeqPos len = sequence::GetLength(mf.GetLocation(), &m_Bsh.GetScope());
                    const CProt_ref& prot = feat.GetData().GetProt();
                    const int processed = prot.IsSetProcessed() ? prot.GetProcessed() : 0;
                    if (best_len < len || (best_len == len && processed < best_processed)) {
                        m_BestProtFeat = sfx;
                        best_len = len;
                        best_processed = processed;
                    }
                }
                else if (is_na) {
                    x_LinkProduct(*sfx);
                }
                break;
            case CSeqFeatData::e_Cdregion:
                if (is_na) {
                    x_LinkProduct(*sfx);
                }
                break;
            case CSeqFeatData::e_Rna:
                if (is_aa) {
                    x_LinkProduct(*sfx);
                }
                break;
            default:
                break;
            }
        }
    }
    catch (CException& e) {
        ERR_POST(Error << "Error in CBioseqIndex::x_InitFeats: " << e.what());
    }
}

void CBioseqIndex::x_LinkProduct(CFeatureIndex& feat)
{
    const CSeq_id_Handle product = feat.GetMappedFeat().GetProductId();
    if (!product) {
        return;
    }
    const CBioseq_Handle prod_bsh = m_Bsh.GetScope().GetBioseqHandle(product);
    const CRef<CSeqMasterIndex> master = m_Master.Lock();
    if (!prod_bsh || !master) {
        return;
    }
    const CRef<CBioseqIndex> prod = master->GetBioseqIndex(prod_bsh);
    if (prod) {
        prod->m_FeatForProd.Reset(&feat);
    }
}

CRef<CFeatureIndex> CBioseqIndex::x_GetFeatIndex(const CSeq_feat& feat) const
{
    auto found = m_FeatMap.find(&feat);
    return found == m_FeatMap.end() ? CRef<CFeatureIndex>() : found->second;
}

// ---- feature ----

CFeatureIndex::CFeatureIndex(const CSeq_feat_Handle& sfh, const CMappedFeat& mf, CBioseqIndex& bsx)
    : m_Sfh(sfh), m_Mf(mf), m_Bsx(&bsx)
{
}

CFeatureIndex::~CFeatureIndex(void)
{
}

CRef<CFeatureIndex> CFeatureIndex::GetBestGene(void)
{
    CRef<CFeatureIndex> result;
    const CRef<CBioseqIndex> bsx = m_Bsx.Lock();
    if (!bsx) {
        return result;
    }
    try {
        const CMappedFeat gene = feature::GetBestGeneForFeat(
            m_Mf, &bsx->m_FeatTree, nullptr, feature::CFeatTree::eBestGene_TreeThenAssigned);
        if (gene && !gene.IsRemoved()) {
            result = bsx->x_GetFeatIndex(gene.GetOriginalFeature());
        }
    }
    catch (CException& e) {
        ERR_POST(Error << "Error in CFeatureIndex::GetBestGene: " << e.what());
    }
    return result;
}

} // namespace objects
} // namespace vorn
