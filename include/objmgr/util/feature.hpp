#ifndef OBJMGR_UTIL___FEATURE__HPP
#define OBJMGR_UTIL___FEATURE__HPP

/// @file feature.hpp
/// The feature that belongs with another: the gene of an mRNA or coding
/// region, the mRNA and coding region of each other, the transcripts of
/// a gene, and whether a feature is a pseudogene.

#include <objmgr/util/sequence.hpp>
#include <objmgr/tse_handle.hpp>

#include <list>
#include <string>

namespace vorn {
namespace objects {

class CGene_ref;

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

} // namespace feature
} // namespace objects
} // namespace vorn

#endif
