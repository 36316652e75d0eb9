#ifndef OBJMGR_UTIL___CREATE_DEFLINE__HPP
#define OBJMGR_UTIL___CREATE_DEFLINE__HPP

/// @file create_defline.hpp
/// The definition line (title) of a sequence.

#include <objmgr/util/sequence.hpp>
#include <objmgr/bioseq_handle.hpp>
#include <objmgr/mapped_feat.hpp>
#include <objmgr/seq_entry_handle.hpp>
#include <corelib/tempstr.hpp>
#include <corelib/vorn_safe_static.hpp>

#include <string>
#include <vector>

namespace vorn {
namespace objects {

class CBioSource;
class CBioseq;
class CGene_ref;
class CProt_ref;
class CScope;
class CSeq_feat;
class CSeqEntryIndex;

namespace feature {
class CFeatTree;
}

namespace sequence {

/// One title per call; a generator belongs to one thread, and every fact
/// it gathers is reset at the start of each call.
class CDeflineGenerator
{
public:
    enum {
        fRebuildTitle        = 0x001,
        fJoinAllProteinNames = 0x002,
        fNoFeatureLookups    = 0x004,
        fZorphTitle          = 0x008,
        fNoProteinOrganism   = 0x010,
        fModifierTitle       = 0x100
    };

    CDeflineGenerator(void);
    /// Gene lookups of protein titles use one tree of the whole entry.
    explicit CDeflineGenerator(const CSeq_entry_Handle& tseh);
    ~CDeflineGenerator(void);

    std::string GenerateDefline(const CBioseq_Handle& bsh, int flags = 0);
    std::string GenerateDefline(const CBioseq& bioseq, CScope& scope, int flags = 0);
    /// Protein titles find their features through the index, which must
    /// be held by a counted reference; the generator keeps it for this
    /// call only.
    std::string GenerateDefline(const CBioseq_Handle& bsh, CSeqEntryIndex& idx, int flags = 0);
    std::string GenerateDefline(const CBioseq& bioseq, CScope& scope, CSeqEntryIndex& idx,
                                int flags = 0);
    /// Gene lookups of protein titles use the caller's tree, which must be
    /// held by a counted reference and hold the coding regions looked up;
    /// the generator keeps it for this call only.
    std::string GenerateDefline(const CBioseq_Handle& bsh, feature::CFeatTree& ftree,
                                int flags = 0);
    std::string GenerateDefline(const CBioseq& bioseq, CScope& scope, feature::CFeatTree& ftree,
                                int flags = 0);

    /// Case-insensitive: the phrases of coding-region exceptions that mark
    /// a protein as of low quality, with the values 1 to 3.
    class CLowQualityTextFsm : public CTextFsm<int>
    {
    public:
        CLowQualityTextFsm(void);
    };

    /// Built on first use, read-only afterwards, so shared by threads.
    static CSafeStatic<CLowQualityTextFsm> ms_p_Low_Quality_Fsa;

private:
    CDeflineGenerator(const CDeflineGenerator&) = delete;
    CDeflineGenerator& operator=(const CDeflineGenerator&) = delete;

    void x_Init(void);

    void x_SetFlags(const CBioseq_Handle& bsh, int flags);
    void x_SetPrefix(std::string& prefix);
    void x_SetSuffix(std::string& suffix, const CBioseq_Handle& bsh, bool append_complete);
    void x_AdjustProteinTitleSuffix(const CBioseq_Handle& bsh);
    bool x_IsComplete(void) const;
    void x_AddProteinOrganismTail(const CBioseq_Handle& bsh);
    void x_NoteSuperkingdoms(const CBioSource& src);

    void x_SetBioSrc(const CBioseq_Handle& bsh);
    void x_DescribeClones(std::vector<CTempString>& desc, std::string& number_text);
    void x_SetTitleFromNC(void);
    void x_SetTitleFromNM(const CBioseq_Handle& bsh);
    void x_SetTitleFromNR(const CBioseq_Handle& bsh);
    void x_SetTitleFromMap(void);
    void x_SetTitleFromBioSrc(void);
    void x_SetTitleFromZorph(void);
    void x_SetTitleFromWGS(void);
    void x_SetTitleFromPDB(void);
    void x_SetTitleFromPatent(void);
    void x_SetTitleFromSegSeq(const CBioseq_Handle& bsh);
    std::string x_GetModifiers(const CBioseq_Handle& bsh);

    void x_SetTitleFromProtein(const CBioseq_Handle& bsh);
    void x_SetTitleFromProteinIdx(const CBioseq_Handle& bsh);
    /// What both protein builders share once they have found their
    /// features: `gene_of_cds` gives the coding region's gene reference,
    /// `cds` (may be null) is tested for low quality.
    template<class TGeneOfCds>
    void x_ComposeProteinTitle(const CBioseq_Handle& bsh, const CProt_ref* prot,
                               const CSeq_feat* cds, TGeneOfCds gene_of_cds);
    CConstRef<CSeq_feat> x_GetLongestProtein(const CBioseq_Handle& bsh);
    CConstRef<CGene_ref> x_GetGeneRefViaCDS(const CMappedFeat& mapped_cds);
    bool x_CDShasLowQualityException(const CSeq_feat& sft);

    // kept between calls: the entry whose features gene lookups of
    // protein titles are to use
    CSeq_entry_Handle m_TopSEH;
    // held for one call
    CRef<CSeqEntryIndex> m_Idx;
    CRef<feature::CFeatTree> m_FeatTree;
    // kept between calls: gene lookups use one tree of all features (the
    // caller's, or one of the top entry) instead of a private tree grown
    // per coding region; initialised once such a tree has been held
    bool m_TreeRequested;
    bool m_TreeInitialised;

    // per-call facts
    bool m_Reconstruct;
    bool m_AllProtNames;
    bool m_NoFeatureLookups;
    bool m_ZorphTitle;
    bool m_NoProteinOrganism;

    bool m_IsNA;
    bool m_IsAA;
    int  m_Topology;
    bool m_IsSeg;
    bool m_IsDelta;
    bool m_IsVirtual;
    bool m_IsMap;

    bool m_IsNC;
    bool m_IsNM;
    bool m_IsNR;
    bool m_IsWP;
    bool m_WGSMaster;
    bool m_TSAMaster;

    bool        m_IsPatent;
    bool        m_IsPDB;
    bool        m_ThirdParty;
    std::string m_PatentCountry;
    std::string m_PatentNumber;
    int         m_PatentSequence;
    int         m_PDBChain;
    std::string m_GeneralStr;
    int         m_GeneralId;

    std::string m_MainTitle;
    bool        m_IsPseudogene;
    std::vector<CTempString> m_Keywords;
    bool        m_IsUnverified;
    CTempString m_TargetedLocus;
    CTempString m_PDBCompound;
    CConstRef<CBioSource> m_Source;
    std::string m_Superkingdom1;
    std::string m_Superkingdom2;
    bool        m_MultipleKingdoms;

    int  m_MIBiomol;
    int  m_MITech;
    int  m_MICompleteness;
    bool m_HTGTech;
    bool m_HTGSUnfinished;
    bool m_IsTSA;
    bool m_IsWGS;
    bool m_IsEST_STS_GSS;
    bool m_IsTargeted;
    bool m_TargetedMaster;

    bool m_HTGSDraft;
    bool m_HTGSCancelled;
    bool m_HTGSPooled;
    bool m_TPAExp;
    bool m_TPAInf;
    bool m_TPAReasm;
    bool m_Unordered;

    std::string m_Rsite;

    // organism facts
    CTempString m_Taxname;
    CTempString m_Genus;
    CTempString m_Species;
    bool        m_Multispecies;
    int         m_Genome;
    bool        m_IsPlasmid;
    bool        m_IsChromosome;
    CTempString m_Organelle;
    CTempString m_Chromosome;
    CTempString m_Clone;
    bool        m_has_clone;
    CTempString m_Map;
    CTempString m_Plasmid;
    CTempString m_Segment;
    CTempString m_Breed;
    CTempString m_Cultivar;
    CTempString m_Isolate;
    CTempString m_Strain;
};

} // namespace sequence
} // namespace objects
} // namespace vorn

#endif
