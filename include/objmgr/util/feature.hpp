#ifndef OBJMGR_UTIL___FEATURE__HPP
#define OBJMGR_UTIL___FEATURE__HPP

/// @file feature.hpp
/// The feature that belongs with another: the gene of an mRNA or coding
/// region, the mRNA and coding region of each other, the transcripts of
/// a gene, and whether a feature is a pseudogene; feature labels; the
/// tree of operons, genes, transcripts, coding regions and proteins and
/// the questions answered from it.

#include <objmgr/util/sequence.hpp>
#include <objmgr/tse_handle.hpp>
#include <objmgr/mapped_feat.hpp>
#include <objmgr/feat_ci.hpp>
#include <objmgr/seq_loc_mapper.hpp>
#include <objmgr/seq_annot_handle.hpp>
#include <objmgr/seq_entry_handle.hpp>

#include <list>
#include <map>
#include <string>
#include <vector>

namespace vorn {
namespace objects {

class CGene_ref;
class CMolInfo;
class CFeat_id;
class CBioseq;

namespace sequence {

// Each looks for an explicit link first and then, unless
// fFeatAssoc_ExplicitOnly, takes the best overlap.
CConstRef<CSeq_feat> GetBestGeneForMrna(const CSeq_feat& mrna, CScope& scope,
                                        TFeatAssocOpts opts = 0,
                                        CGetOverlappingFeaturesPlugin* plugin = nullptr);
CConstRef<CSeq_feat> GetBestGeneForCds(const CSeq_feat& cds, CScope& scope,
                                       TFeatAssocOpts opts = 0,
                                       CGetOverlappingFeaturesPlugin* plugin = nullptr);
CConstRef<CSeq_feat> GetBestMrnaForCds(const CSeq_feat& cds, CScope& scope,
                                       TFeatAssocOpts opts = 0,
                                       CGetOverlappingFeaturesPlugin* plugin = nullptr);
/// Throws when the mRNA's protein link is malformed.
CConstRef<CSeq_feat> GetBestCdsForMrna(const CSeq_feat& mrna, CScope& scope,
                                       TFeatAssocOpts opts = 0,
                                       CGetOverlappingFeaturesPlugin* plugin = nullptr);
/// Append to the list.
void GetMrnasForGene(const CSeq_feat& gene, CScope& scope,
                     std::list<CConstRef<CSeq_feat>>& mrnas,
                     TFeatAssocOpts opts = 0, CGetOverlappingFeaturesPlugin* plugin = nullptr);
void GetCdssForGene(const CSeq_feat& gene, CScope& scope,
                    std::list<CConstRef<CSeq_feat>>& cdss,
                    TFeatAssocOpts opts = 0, CGetOverlappingFeaturesPlugin* plugin = nullptr);

// The entry's features by the local ids of the cross-references first,
// then the scope forms in the entry's scope.
CConstRef<CSeq_feat> GetBestGeneForMrna(const CSeq_feat& mrna, const CTSE_Handle& tse,
                                        TFeatAssocOpts opts = 0);
CConstRef<CSeq_feat> GetBestGeneForCds(const CSeq_feat& cds, const CTSE_Handle& tse,
                                       TFeatAssocOpts opts = 0);
CConstRef<CSeq_feat> GetBestMrnaForCds(const CSeq_feat& cds, const CTSE_Handle& tse,
                                       TFeatAssocOpts opts = 0);
CConstRef<CSeq_feat> GetBestCdsForMrna(const CSeq_feat& mrna, const CTSE_Handle& tse,
                                       TFeatAssocOpts opts = 0);
void GetMrnasForGene(const CSeq_feat& gene, const CTSE_Handle& tse,
                     std::list<CConstRef<CSeq_feat>>& mrnas,
                     TFeatAssocOpts opts = 0);
void GetCdssForGene(const CSeq_feat& gene, const CTSE_Handle& tse,
                    std::list<CConstRef<CSeq_feat>>& cdss,
                    TFeatAssocOpts opts = 0);

/// A local cross-reference decides alone, even when it finds nothing.
CConstRef<CSeq_feat> GetmRNAforCDS(const CSeq_feat& cds, CScope& scope);

/// A fixed underlying type: any other value is accepted and finds nothing.
enum ETransSplicing : int {
    eTransSplicing_Off  = 0,   ///< genes of one piece only
    eTransSplicing_On   = 1,   ///< genes of several pieces, strands ignored
    eTransSplicing_Both = 2
};

CConstRef<CSeq_feat> GetOverlappingGene(const CSeq_loc& loc, CScope& scope,
                                        ETransSplicing mode = eTransSplicing_Off);

/// `use_tag` looks at the locus tag instead of the locus.
CConstRef<CSeq_feat> GetLocalGeneByLocus(const std::string& locus, bool use_tag,
                                         CBioseq_Handle bioseq);
CConstRef<CSeq_feat> GetLocalGeneByXref(const CGene_ref& gene, CBioseq_Handle bioseq);

CConstRef<CSeq_feat> GetGeneForFeature(const CSeq_feat& feat, CScope& scope);

bool IsPseudo(const CSeq_feat& feat, CScope& scope);

} // namespace sequence

namespace feature {

typedef int TFeatLabelFlags;
enum : int {
    fLabel_Type         = 2,
    fLabel_Content      = 4,
    fLabel_Both         = fLabel_Type | fLabel_Content,   ///< "type: content"
    fLabel_NoComments   = 8,
    fLabel_NoQualifiers = 16
};

/// A fixed underlying type: any other value gives flags 0.
enum ELabelType : int {
    eLabel_Type    = 0,
    eLabel_Content = 1,
    eLabel_Both    = 2
};

/// Appends the feature's label; a null `label` does nothing. The scope
/// finds a coding region's protein and may be null.
void GetLabel(const CSeq_feat& feat, std::string* label, TFeatLabelFlags flags,
              CScope* scope = nullptr);
void GetLabel(const CSeq_feat& feat, std::string* label, ELabelType type,
              CScope* scope = nullptr);

/// Features in the order of their full labels, with fixed tie-breaks.
class CFeatComparatorByLabel : public CObject, public IFeatComparator
{
public:
    ~CFeatComparatorByLabel(void) override {}
    bool Less(const CSeq_feat& f1, const CSeq_feat& f2, CScope* scope) override;
};

/// The chain of subtypes that may be the parent of a feature subtype.
struct STypeLink
{
    STypeLink(CSeqFeatData::ESubtype subtype,
              CSeqFeatData::ESubtype start = CSeqFeatData::eSubtype_bad);

    /// False once the chain is exhausted.
    explicit operator bool(void) const { return m_ParentType != CSeqFeatData::eSubtype_bad; }
    void Next(void);
    /// The candidate types tried together for the first parent of a
    /// coding region, ending with 0; null in every other state.
    const CSeqFeatData::ESubtype* GetMultiParentTypes(void) const;

    CSeqFeatData::ESubtype m_StartType;
    CSeqFeatData::ESubtype m_CurrentType;
    CSeqFeatData::ESubtype m_ParentType;
    bool                   m_ByProduct;   ///< the child lies on the parent's product
};

class CFeatTreeIndex;

/// Features arranged so that each has at most one parent, placed lazily
/// on the first query that needs it. A tree belongs to one thread: its
/// queries change it.
class CFeatTree : public CObject
{
public:
    enum EFeatIdMode {
        eFeatIdMode_none   = 0,   ///< references never choose parents
        eFeatIdMode_ranked = 1,   ///< only references to features higher up the chain
        eFeatIdMode_all    = 2    ///< every reference; cycles are refused
    };
    enum EGeneCheckMode {
        eGeneCheckMode_none      = 0,
        eGeneCheckMode_same_gene = 1
    };
    enum ESNPStrandMode {
        eSNPStrandMode_strict = 0,
        eSNPStrandMode_either = 1
    };
    enum EBestGeneType {
        eBestGene_TreeParent       = 0,
        eBestGene_TreeThenAssigned = 1,
        eBestGene_AssignedOnly     = 2
    };

    /// One node; the root holds an empty feature.
    class CFeatInfo
    {
    public:
        /// Fails for the root, whose feature is empty.
        const CTSE_Handle& GetTSE(void) const;

        size_t                  m_AddIndex = 0;
        CMappedFeat             m_Feat;
        bool                    m_CanMatchByQual = false;
        bool                    m_IsSetParent = false;
        bool                    m_MultiId = false;
        Int1                    m_IsLinkedToRoot = 0;   ///< 0 undecided, 1 linked, 2 walking
        CFeatInfo*              m_Parent = nullptr;
        CFeatInfo*              m_Gene = nullptr;
        std::vector<CFeatInfo*> m_Children;
    };

    CFeatTree(void);
    explicit CFeatTree(CFeat_CI it);
    explicit CFeatTree(const CSeq_annot_Handle& annot);
    explicit CFeatTree(const CSeq_entry_Handle& entry);
    /// The features in the same add order and the settings; parents and
    /// genes are assigned anew.
    CFeatTree(const CFeatTree& tree);
    CFeatTree& operator=(const CFeatTree& tree);
    ~CFeatTree(void) override;

    /// Decisions already taken stay.
    void SetFeatIdMode(EFeatIdMode mode) { m_FeatIdMode = mode; }
    void SetGeneCheckMode(EGeneCheckMode mode) { m_GeneCheckMode = mode; }
    void SetSNPStrandMode(ESNPStrandMode mode) { m_SNPStrandMode = mode; }

    /// A feature added twice keeps its first node.
    void AddFeature(const CMappedFeat& feat);
    void AddFeatures(CFeat_CI it);

    /// The features of the subtypes between the two found on a location.
    void AddFeaturesFor(CScope& scope, const CSeq_loc& loc,
                        CSeqFeatData::ESubtype bottom_type, CSeqFeatData::ESubtype top_type,
                        const SAnnotSelector* base_sel = nullptr, bool skip_bottom = false);
    void AddFeaturesFor(const CMappedFeat& feat,
                        CSeqFeatData::ESubtype bottom_type, CSeqFeatData::ESubtype top_type,
                        const SAnnotSelector* base_sel = nullptr);
    void AddFeaturesFor(const CMappedFeat& feat, CSeqFeatData::ESubtype top_type,
                        const SAnnotSelector* base_sel = nullptr);
    void AddCdsForMrna(const CMappedFeat& mrna_feat, const SAnnotSelector* base_sel = nullptr);
    void AddMrnasForGene(const CMappedFeat& gene_feat, const SAnnotSelector* base_sel = nullptr);
    void AddCdsForGene(const CMappedFeat& gene_feat, const SAnnotSelector* base_sel = nullptr);
    void AddGenesForMrna(const CMappedFeat& mrna_feat, const SAnnotSelector* base_sel = nullptr);
    void AddGenesForCds(const CMappedFeat& cds_feat, const SAnnotSelector* base_sel = nullptr);
    void AddGenesForFeat(const CMappedFeat& feat, const SAnnotSelector* base_sel = nullptr);
    void AddMrnasForCds(const CMappedFeat& cds_feat, const SAnnotSelector* base_sel = nullptr);

    const CMappedFeat& GetMappedFeat(const CSeq_feat_Handle& feat) const;
    /// Empty for a top-level feature.
    CMappedFeat GetParent(const CMappedFeat& feat);
    /// The nearest ancestor of that feature type, or of that subtype.
    CMappedFeat GetParent(const CMappedFeat& feat, CSeqFeatData_Base::E_Choice type);
    CMappedFeat GetParent(const CMappedFeat& feat, CSeqFeatData::ESubtype subtype);
    /// The top-level features for an empty or removed feature.
    std::vector<CMappedFeat> GetChildren(const CMappedFeat& feat);
    void GetChildrenTo(const CMappedFeat& feat, std::vector<CMappedFeat>& children);
    CMappedFeat GetBestGene(const CMappedFeat& feat,
                            EBestGeneType lookup_type = eBestGene_TreeParent);

private:
    /// Handles in the order of their annotation, then of their index.
    struct SHandleLess {
        bool operator()(const CSeq_feat_Handle& a, const CSeq_feat_Handle& b) const;
    };
    typedef std::map<CSeq_feat_Handle, CFeatInfo, SHandleLess> TInfoMap;
    typedef std::vector<CFeatInfo*> TInfoArray;

    void x_Init(void);
    CFeatInfo* x_FindInfo(const CSeq_feat_Handle& feat);
    CFeatInfo& x_GetInfo(const CSeq_feat_Handle& feat);
    void x_SetParent(CFeatInfo& info, CFeatInfo& parent);
    void x_SetNoParent(CFeatInfo& info);
    std::pair<int, CFeatInfo*> x_LookupParentByRef(CFeatInfo& info,
                                                   CSeqFeatData::ESubtype parent_type);
    bool x_AssignParentByRef(CFeatInfo& info);
    void x_AssignParents(void);
    void x_AssignParentsByOverlap(TInfoArray& features, const STypeLink& link);
    void x_AssignGenes(void);
    void x_AssignGenesByOverlap(TInfoArray& features);
    void x_SetGeneRecursive(CFeatInfo& info, CFeatInfo& gene);
    void x_VerifyLinkedToRoot(CFeatInfo& info);
    CFeatInfo* x_GetParent(CFeatInfo& info);
    const std::vector<CFeatInfo*>& x_GetChildren(CFeatInfo& info);

    size_t                m_AssignedParents;
    size_t                m_AssignedGenes;
    TInfoMap              m_InfoMap;
    TInfoArray            m_InfoArray;
    CFeatInfo             m_RootInfo;
    EFeatIdMode           m_FeatIdMode;
    int                   m_GeneRefMode;   ///< 1: gene references choose genes (no setter)
    EGeneCheckMode        m_GeneCheckMode;
    ESNPStrandMode        m_SNPStrandMode;
    CRef<CFeatTreeIndex>  m_Index;
};

extern const char kRearrangementRequiredText[];

// Without a tree each builds a temporary one from the features found on
// the feature's location; a tree passed in must hold the feature.
CMappedFeat GetBestMrnaForCds(const CMappedFeat& cds_feat, CFeatTree* feat_tree = nullptr,
                              const SAnnotSelector* base_sel = nullptr);
CMappedFeat GetBestCdsForMrna(const CMappedFeat& mrna_feat, CFeatTree* feat_tree = nullptr,
                              const SAnnotSelector* base_sel = nullptr);
/// Append to the list.
void GetMrnasForGene(const CMappedFeat& gene_feat, std::list<CMappedFeat>& mrna_feats,
                     CFeatTree* feat_tree = nullptr, const SAnnotSelector* base_sel = nullptr);
void GetCdssForGene(const CMappedFeat& gene_feat, std::list<CMappedFeat>& cds_feats,
                    CFeatTree* feat_tree = nullptr, const SAnnotSelector* base_sel = nullptr);
CMappedFeat GetBestGeneForMrna(const CMappedFeat& mrna_feat, CFeatTree* feat_tree = nullptr,
                               const SAnnotSelector* base_sel = nullptr,
                               CFeatTree::EBestGeneType lookup_type =
                                   CFeatTree::eBestGene_TreeParent);
CMappedFeat GetBestGeneForCds(const CMappedFeat& cds_feat, CFeatTree* feat_tree = nullptr,
                              const SAnnotSelector* base_sel = nullptr,
                              CFeatTree::EBestGeneType lookup_type =
                                  CFeatTree::eBestGene_TreeParent);
CMappedFeat GetBestGeneForFeat(const CMappedFeat& feat, CFeatTree* feat_tree = nullptr,
                               const SAnnotSelector* base_sel = nullptr,
                               CFeatTree::EBestGeneType lookup_type =
                                   CFeatTree::eBestGene_TreeParent);
CMappedFeat GetBestParentForFeat(const CMappedFeat& feat, CSeqFeatData::ESubtype parent_type,
                                 CFeatTree* feat_tree = nullptr,
                                 const SAnnotSelector* base_sel = nullptr);
CMappedFeat GetBestOverlappingFeat(const CMappedFeat& feat, CSeqFeatData::ESubtype need_subtype,
                                   sequence::EOverlapType overlap_type,
                                   CFeatTree* feat_tree = nullptr,
                                   const SAnnotSelector* base_sel = nullptr);
/// The parent by reference, else by overlap, without a tree.
CMappedFeat GetParentFeature(const CMappedFeat& feat);

/// Descendants of the subtype, not looking below a match; both give true.
bool sFeatureGetChildrenOfSubtypeFaster(CMappedFeat feat, CSeqFeatData::ESubtype subtype,
                                        std::vector<CMappedFeat>& children,
                                        CFeatTree& feat_tree);
bool sFeatureGetChildrenOfSubtype(CMappedFeat feat, CSeqFeatData::ESubtype subtype,
                                  std::vector<CMappedFeat>& children);

/// False, leaving `biotype` alone, for a feature that is not a gene.
bool GetFeatureGeneBiotypeFaster(CFeatTree& feat_tree, CMappedFeat feat, std::string& biotype);
/// The same from temporary trees; `feat_tree` is not touched.
bool GetFeatureGeneBiotype(CFeatTree& feat_tree, CMappedFeat feat, std::string& biotype);
bool sGetFeatureGeneBiotypeWrapper(CFeatTree& feat_tree, CMappedFeat feat,
                                   std::string& biotype, bool use_tree);

// ---- coding regions, their proteins and feature editing ----

enum EFrameCheck {
    eFrameCheck_InFrame         = 0,
    eFrameCheck_BadStart        = 1,
    eFrameCheck_BadStop         = 2,
    eFrameCheck_BadStartAndStop = 3,
    eFrameCheck_NotInCds        = 4
};

/// Null for a feature without a product, with a location cut or partial at
/// its start, or with an exception other than a mismatch one.
CRef<CSeq_loc_Mapper> CreateSeqLocMapperFromFeat(const CSeq_feat& feat,
                                                 CSeq_loc_Mapper::EFeatMapDirection dir,
                                                 CScope* scope);
bool AdjustFeaturePartialFlagForLocation(CSeq_feat& feat);
bool CopyFeaturePartials(CSeq_feat& dst, const CSeq_feat& src);
bool AdjustProteinMolInfoToMatchCDS(CMolInfo& molinfo, const CSeq_feat& cds);
EFrameCheck IsLocationInFrame(const CSeq_feat_Handle& cds, const CSeq_loc& loc);
/// The protein feature and molecule information of the product made to
/// agree with the coding region's partial ends.
bool AdjustForCDSPartials(const CSeq_feat& cds, CSeq_entry_Handle seh);
/// The product protein translated anew from the coding region.
bool RetranslateCDS(const CSeq_feat& cds, CScope& scope);

/// New local ids 1, 2, 3, ... for (old id, entry) pairs in the order met.
class CFeatIdRemapper : public CObject
{
public:
    void Reset(void) { m_IdMap.clear(); }
    size_t GetFeatIdsCount(void) const { return m_IdMap.size(); }

    int RemapId(int old_id, const CTSE_Handle& tse);
    bool RemapId(CFeat_id& id, const CTSE_Handle& tse);
    bool RemapIds(CSeq_feat& feat, const CTSE_Handle& tse);
    bool RemapId(CFeat_id& id, const CFeat_CI& it);
    CRef<CSeq_feat> RemapIds(const CFeat_CI& it);

private:
    typedef std::map<std::pair<int, CTSE_Handle>, int> TIdMap;
    TIdMap m_IdMap;
};

void ClearFeatureIds(const CSeq_annot_EditHandle& annot);
void ClearFeatureIds(const CSeq_entry_EditHandle& entry);
/// Ids in depth-first order of the feature tree; a coding region right
/// below an RNA is cross-referenced with it both ways.
void ReassignFeatureIds(const CSeq_annot_EditHandle& annot);
void ReassignFeatureIds(const CSeq_entry_EditHandle& entry);
/// Moves a coding region to the feature table of its nuc-prot set.
bool PromoteCDSToNucProtSet(CSeq_feat_Handle& feat);
void AddFeatureToBioseq(const CBioseq& seq, const CSeq_feat& feat, CScope& scope);
/// Refused for a product on more than one sequence.
void AddProteinFeature(const CBioseq& protein, const std::string& name,
                       const CSeq_feat& cds, CScope& scope);
CMappedFeat MapSeq_feat(const CSeq_feat_Handle& feat, const CBioseq_Handle& master,
                        const CRange<TSeqPos>& range);
CMappedFeat MapSeq_feat(const CSeq_feat_Handle& feat, const CSeq_id_Handle& master_id,
                        const CRange<TSeqPos>& range);
CMappedFeat MapSeq_feat(const CSeq_feat_Handle& feat, const CBioseq_Handle& master);
CMappedFeat MapSeq_feat(const CSeq_feat_Handle& feat, const CSeq_id_Handle& master_id);

} // namespace feature
} // namespace objects
} // namespace vorn

#endif
