#ifndef OBJMGR_UTIL___INDEXER__HPP
#define OBJMGR_UTIL___INDEXER__HPP

/// @file indexer.hpp
/// Repeated access to the sequences of one entry and to their features:
/// an entry is indexed once, a sequence's features on first demand.

#include <objmgr/bioseq_handle.hpp>
#include <objmgr/mapped_feat.hpp>
#include <objmgr/util/feature.hpp>
#include <objmgr/seq_entry_handle.hpp>
#include <corelib/vornobj.hpp>

#include <map>
#include <string>
#include <vector>

namespace vorn {
namespace objects {

class CBioseqIndex;
class CFeatureIndex;
class CSeqMasterIndex;
class CSeq_feat;

// Seam: the least of the entry index that titles read (a sequence's index,
// its best protein feature, the feature whose product it is and the gene
// of a feature); the full index adds the other constructors, the fetch
// policy and flags, and the set, descriptor, gap and location indexes.
class CSeqEntryIndex : public CObjectEx
{
public:
    /// Indexes every bioseq of the handle's top-level entry, in its scope.
    explicit CSeqEntryIndex(const CSeq_entry_Handle& topseh);
    ~CSeqEntryIndex(void) override;

    /// Null for a bioseq outside the indexed entry.
    CRef<CBioseqIndex> GetBioseqIndex(const CBioseq_Handle& bsh) const;

private:
    CSeqEntryIndex(const CSeqEntryIndex&) = delete;
    CSeqEntryIndex& operator=(const CSeqEntryIndex&) = delete;

    CRef<CSeqMasterIndex> m_Idx;
};

/// Does the work of an entry index, which owns it; bioseq indexes refer
/// to it weakly, so it dies with the entry index.
class CSeqMasterIndex : public CObjectEx
{
public:
    CSeqMasterIndex(void);
    ~CSeqMasterIndex(void) override;

    /// Once the master is held by a counted reference.
    void x_Initialize(const CSeq_entry_Handle& topseh);
    CRef<CBioseqIndex> GetBioseqIndex(const CBioseq_Handle& bsh) const;

private:
    CSeqMasterIndex(const CSeqMasterIndex&) = delete;
    CSeqMasterIndex& operator=(const CSeqMasterIndex&) = delete;

    std::map<CBioseq_Handle, CRef<CBioseqIndex>> m_BsxMap;
};

class CBioseqIndex : public CObjectEx
{
public:
    CBioseqIndex(const CBioseq_Handle& bsh, CSeqMasterIndex& master);
    ~CBioseqIndex(void) override;

    const CBioseq_Handle& GetBioseqHandle(void) const { return m_Bsh; }

    /// The longest protein feature, the unprocessed one among equals;
    /// collects the bioseq's features on first use.
    CRef<CFeatureIndex> GetBestProteinFeature(void);
    /// The coding region (else RNA, else protein feature) whose product
    /// this bioseq is; may collect the features of the bioseq it lies on.
    CRef<CFeatureIndex> GetFeatureForProduct(void);

private:
    friend class CFeatureIndex;

    CBioseqIndex(const CBioseqIndex&) = delete;
    CBioseqIndex& operator=(const CBioseqIndex&) = delete;

    void x_InitFeats(void);
    void x_LinkProduct(CFeatureIndex& feat);
    CRef<CFeatureIndex> x_GetFeatIndex(const CSeq_feat& feat) const;

    CBioseq_Handle m_Bsh;
    CWeakRef<CSeqMasterIndex> m_Master;
    bool m_FeatsInitialized;
    std::vector<CRef<CFeatureIndex>> m_FeatList;
    // every collected feature, for the genes of features
    feature::CFeatTree m_FeatTree;
    // by the stored feature, which every mapped copy of it shares
    std::map<const CSeq_feat*, CRef<CFeatureIndex>> m_FeatMap;
    CRef<CFeatureIndex> m_BestProtFeat;
    CRef<CFeatureIndex> m_FeatForProd;
};

class CFeatureIndex : public CObject
{
public:
    CFeatureIndex(const CSeq_feat_Handle& sfh, const CMappedFeat& mf, CBioseqIndex& bsx);
    ~CFeatureIndex(void) override;

    const CSeq_feat_Handle& GetSeqFeatHandle(void) const { return m_Sfh; }
    const CMappedFeat& GetMappedFeat(void) const { return m_Mf; }

    /// The gene of this feature among the features of its bioseq index;
    /// null without one or once that index is gone.
    CRef<CFeatureIndex> GetBestGene(void);

private:
    CSeq_feat_Handle m_Sfh;
    CMappedFeat m_Mf;
    CWeakRef<CBioseqIndex> m_Bsx;
};

/// The normalized words of a free text and the pairs of adjacent words,
/// each list sorted and free of duplicates; stop words are left out and
/// break the chain of pairs.
class CWordPairIndexer
{
public:
    void PopulateWordPairIndex(std::string str);

    const std::vector<std::string>& GetWordList(void) const { return m_Norm; }
    const std::vector<std::string>& GetPairList(void) const { return m_Pair; }

    static std::string ConvertUTF8ToAscii(const std::string& str);
    static bool IsStopWord(const std::string& str);
    static std::string TrimPunctuation(const std::string& str);
    static std::string TrimMixedContent(const std::string& str);

private:
    std::string x_AddToWordPairIndex(std::string item, std::string prev);

    std::vector<std::string> m_Norm;
    std::vector<std::string> m_Pair;
};

} // namespace objects
} // namespace vorn

#endif
