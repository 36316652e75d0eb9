#ifndef OBJECTS_SEQFEAT___SEQFEATDATA__HPP
#define OBJECTS_SEQFEAT___SEQFEATDATA__HPP

/// @file SeqFeatData.hpp
/// What a feature is: the chosen variant and its type-specific data, with
/// the classification of the data cached beside it.

#include <objects/seqfeat/SeqFeatData_.hpp>

#include <atomic>
#include <string>

namespace vorn {
namespace objects {

class CSeqFeatData : public CSeqFeatData_Base
{
    typedef CSeqFeatData_Base Tparent;
public:
    /// The kind of a feature, finer than the chosen variant.
    enum ESubtype {
        eSubtype_bad = 0,
        eSubtype_gene = 1,
        eSubtype_org = 2,
        eSubtype_cdregion = 3,
        eSubtype_prot = 4,
        eSubtype_proprotein = 5,
        eSubtype_mat_peptide = 6,
        eSubtype_sig_peptide = 7,
        eSubtype_transit_peptide = 8,
        eSubtype_pre_RNA = 9,
        eSubtype_mRNA = 10,
        eSubtype_tRNA = 11,
        eSubtype_rRNA = 12,
        eSubtype_snRNA = 13,
        eSubtype_scRNA = 14,
        eSubtype_snoRNA = 15,
        eSubtype_otherRNA = 16,
        eSubtype_pub = 17,
        eSubtype_seq = 18,
        eSubtype_imp = 19,
        eSubtype_allele = 20,
        eSubtype_attenuator = 21,
        eSubtype_C_region = 22,
        eSubtype_CAAT_signal = 23,
        eSubtype_Imp_CDS = 24,
        eSubtype_conflict = 25,
        eSubtype_D_loop = 26,
        eSubtype_D_segment = 27,
        eSubtype_enhancer = 28,
        eSubtype_exon = 29,
        // 30 is produced by nothing
        eSubtype_GC_signal = 31,
        eSubtype_iDNA = 32,
        eSubtype_intron = 33,
        eSubtype_J_segment = 34,
        eSubtype_LTR = 35,
        eSubtype_mat_peptide_nt = 36,
        eSubtype_misc_binding = 37,
        eSubtype_misc_difference = 38,
        eSubtype_misc_feature = 39,
        eSubtype_misc_recomb = 40,
        eSubtype_misc_RNA = 41,
        eSubtype_misc_signal = 42,
        eSubtype_misc_structure = 43,
        eSubtype_modified_base = 44,
        eSubtype_mutation = 45,
        eSubtype_N_region = 46,
        eSubtype_old_sequence = 47,
        eSubtype_polyA_signal = 48,
        eSubtype_polyA_site = 49,
        eSubtype_precursor_RNA = 50,
        eSubtype_prim_transcript = 51,
        eSubtype_primer_bind = 52,
        eSubtype_promoter = 53,
        eSubtype_protein_bind = 54,
        eSubtype_RBS = 55,
        eSubtype_repeat_region = 56,
        eSubtype_repeat_unit = 57,
        eSubtype_rep_origin = 58,
        eSubtype_S_region = 59,
        eSubtype_satellite = 60,
        eSubtype_sig_peptide_nt = 61,
        eSubtype_source = 62,
        eSubtype_stem_loop = 63,
        eSubtype_STS = 64,
        eSubtype_TATA_signal = 65,
        eSubtype_terminator = 66,
        eSubtype_transit_peptide_nt = 67,
        eSubtype_unsure = 68,
        eSubtype_V_region = 69,
        eSubtype_V_segment = 70,
        eSubtype_variation = 71,
        eSubtype_virion = 72,
        eSubtype_3clip = 73,
        eSubtype_3UTR = 74,
        eSubtype_5clip = 75,
        eSubtype_5UTR = 76,
        eSubtype_10_signal = 77,
        eSubtype_35_signal = 78,
        eSubtype_gap = 79,
        eSubtype_operon = 80,
        eSubtype_oriT = 81,
        eSubtype_site_ref = 82,
        eSubtype_region = 83,
        eSubtype_comment = 84,
        eSubtype_bond = 85,
        eSubtype_site = 86,
        eSubtype_rsite = 87,
        eSubtype_user = 88,
        eSubtype_txinit = 89,
        eSubtype_num = 90,
        eSubtype_psec_str = 91,
        eSubtype_non_std_residue = 92,
        eSubtype_het = 93,
        eSubtype_biosrc = 94,
        eSubtype_ncRNA = 95,
        eSubtype_tmRNA = 96,
        eSubtype_clone = 97,
        eSubtype_variation_ref = 98,
        eSubtype_mobile_element = 99,
        eSubtype_centromere = 100,
        eSubtype_telomere = 101,
        eSubtype_assembly_gap = 102,
        eSubtype_regulatory = 103,
        eSubtype_propeptide_nt = 104,
        eSubtype_propeptide = 105,
        eSubtype_max = 106,         ///< one past the last subtype
        eSubtype_any = 255          ///< any subtype; also "not computed"
    };

    enum EVocabulary {
        eVocabulary_full = 0,
        eVocabulary_velbrin = 1
    };

    enum ELocationAllowed {
        eLocationAllowed_Any = 0,
        eLocationAllowed_Invalid = 1,
        eLocationAllowed_NucOnly = 2,
        eLocationAllowed_ProtOnly = 3
    };

    /// The classification of the data: its subtype and its keys in the two
    /// vocabularies (static text or the key of the data's own Imp-feat).
    struct SFeatDataInfo {
        ESubtype    m_Subtype;      ///< 255 while not computed
        const char* m_FullKey;
        const char* m_VelbrinKey;
    };

    CSeqFeatData(void) { x_ResetInfo(); }
    ~CSeqFeatData(void) {}

    /// Runs after every complete read: the data read may be of another kind.
    void PostRead(void) const { x_ResetInfo(); }
    void Assign(const CSerialObject& source, ESerialRecursionMode how = eRecursionDeep) override;
    void Reset(void) override { x_ResetInfo(); Tparent::Reset(); }

    // Every change of the variant through the user class forgets the
    // classification first.
    void Select(E_Choice index, EResetVariant reset = eDoResetVariant,
                CObjectMemoryPool* pool = 0)
    {
        x_ResetInfo();
        Tparent::Select(index, reset, pool);
    }
    void DoSelect(E_Choice index, CObjectMemoryPool* pool = 0)
    {
        x_ResetInfo();
        Tparent::DoSelect(index, pool);
    }

#define VORN_FEAT_DATA_SETTERS(Name, TArg)                                  \
    T##Name& Set##Name(void) { x_ResetInfo(); return Tparent::Set##Name(); } \
    void Set##Name(TArg value) { x_ResetInfo(); Tparent::Set##Name(value); }
    VORN_FEAT_DATA_SETTERS(Gene, TGene&)
    VORN_FEAT_DATA_SETTERS(Org, TOrg&)
    VORN_FEAT_DATA_SETTERS(Cdregion, TCdregion&)
    VORN_FEAT_DATA_SETTERS(Prot, TProt&)
    VORN_FEAT_DATA_SETTERS(Rna, TRna&)
    VORN_FEAT_DATA_SETTERS(Pub, TPub&)
    VORN_FEAT_DATA_SETTERS(Seq, TSeq&)
    VORN_FEAT_DATA_SETTERS(Imp, TImp&)
    VORN_FEAT_DATA_SETTERS(Region, const TRegion&)
    VORN_FEAT_DATA_SETTERS(Bond, TBond)
    VORN_FEAT_DATA_SETTERS(Site, TSite)
    VORN_FEAT_DATA_SETTERS(Rsite, TRsite&)
    VORN_FEAT_DATA_SETTERS(User, TUser&)
    VORN_FEAT_DATA_SETTERS(Txinit, TTxinit&)
    VORN_FEAT_DATA_SETTERS(Num, TNum&)
    VORN_FEAT_DATA_SETTERS(Psec_str, TPsec_str)
    VORN_FEAT_DATA_SETTERS(Non_std_residue, const TNon_std_residue&)
    VORN_FEAT_DATA_SETTERS(Het, const THet&)
    VORN_FEAT_DATA_SETTERS(Biosrc, TBiosrc&)
    VORN_FEAT_DATA_SETTERS(Clone, TClone&)
    VORN_FEAT_DATA_SETTERS(Variation, TVariation&)
#undef VORN_FEAT_DATA_SETTERS
    void SetComment(void) { x_ResetInfo(); Tparent::SetComment(); }

    /// The subtype of the data, computed on first request and cached.
    ESubtype GetSubtype(void) const;
    /// The velbrin key for eVocabulary_velbrin, the full key otherwise.
    std::string GetKey(EVocabulary vocab = eVocabulary_full) const;

    static ESubtype SubtypeNameToValue(const std::string& name);
    /// Empty for a subtype without a name.
    static const std::string& SubtypeValueToName(ESubtype subtype);
    /// The variant of a subtype; the argument must be below 256.
    static E_Choice GetTypeFromSubtype(ESubtype subtype);

    static bool CanHaveGene(ESubtype subtype);
    static bool IsDiscouragedSubtype(ESubtype subtype);
    static bool IsRegulatory(ESubtype subtype);
    static ELocationAllowed AllowedFeatureLocation(ESubtype subtype);
    static bool AllowStrandBoth(ESubtype subtype);
    static bool AllowAdjacentIntervals(ESubtype subtype);
    static bool RequireLocationIntervalsInBiologicalOrder(ESubtype subtype);
    /// Brings an import key to its canonical spelling; true when changed.
    static bool FixImportKey(std::string& key);

protected:
    mutable SFeatDataInfo m_FeatDataInfo;

private:
    CSeqFeatData(const CSeqFeatData&) = delete;
    CSeqFeatData& operator=(const CSeqFeatData&) = delete;

    // Set, with release, once m_FeatDataInfo holds a computed result, so
    // that threads asking for the subtype at once read a complete one.
    mutable std::atomic<bool> m_FeatDataInfoReady;

    void x_InitFeatDataInfo(void) const;
    const SFeatDataInfo& x_GetFeatDataInfo(void) const
    {
        if (!m_FeatDataInfoReady.load(std::memory_order_acquire)) {
            x_InitFeatDataInfo();
        }
        return m_FeatDataInfo;
    }
    void x_ResetInfo(void) const
    {
        m_FeatDataInfoReady.store(false, std::memory_order_relaxed);
        m_FeatDataInfo.m_Subtype = eSubtype_any;
        m_FeatDataInfo.m_FullKey = 0;
        m_FeatDataInfo.m_VelbrinKey = 0;
    }
};

} // namespace objects
} // namespace vorn

#endif
