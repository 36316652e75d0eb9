#ifndef OBJECTS_SEQFEAT___SEQFEATDATA__HPP
#define OBJECTS_SEQFEAT___SEQFEATDATA__HPP

/// @file SeqFeatData.hpp
/// What a feature is: the chosen variant and its type-specific data, with
/// the classification of the data cached beside it.

#include <objects/seqfeat/SeqFeatData_.hpp>

#include <corelib/vornstr.hpp>

#include <atomic>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace vorn {
namespace objects {

class CVb_qual;
class CFeatList;
class CBondList;
class CSiteList;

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

    /// The kind of a qualifier, one per qualifier name.
    enum EQualifier {
        eQual_bad = 0,
        eQual_allele = 1,
        eQual_altitude = 2,
        eQual_anticodon = 3,
        eQual_artificial_location = 4,
        eQual_bio_material = 5,
        eQual_bond_type = 6,
        eQual_bound_moiety = 7,
        eQual_calculated_mol_wt = 8,
        eQual_cell_line = 9,
        eQual_cell_type = 10,
        eQual_chloroplast = 11,
        eQual_chromoplast = 12,
        eQual_chromosome = 13,
        eQual_citation = 14,
        eQual_clone = 15,
        eQual_clone_lib = 16,
        eQual_coded_by = 17,
        eQual_codon = 18,
        eQual_codon_start = 19,
        eQual_collected_by = 20,
        eQual_collection_date = 21,
        eQual_compare = 22,
        eQual_cons_splice = 23,
        eQual_country = 24,
        eQual_cultivar = 25,
        eQual_culture_collection = 26,
        eQual_cyanelle = 27,
        eQual_db_xref = 28,
        eQual_derived_from = 29,
        eQual_dev_stage = 30,
        eQual_direction = 31,
        eQual_EC_number = 32,
        eQual_ecotype = 33,
        eQual_environmental_sample = 34,
        eQual_estimated_length = 35,
        eQual_evidence = 36,
        eQual_exception = 37,
        eQual_experiment = 38,
        eQual_focus = 39,
        eQual_frequency = 40,
        eQual_function = 41,
        eQual_gap_type = 42,
        eQual_gdb_xref = 43,
        eQual_gene = 44,
        eQual_gene_synonym = 45,
        eQual_germline = 46,
        eQual_haplogroup = 47,
        eQual_haplotype = 48,
        eQual_heterogen = 49,
        eQual_host = 50,
        eQual_identified_by = 51,
        eQual_inference = 52,
        eQual_insertion_seq = 53,
        eQual_isolate = 54,
        eQual_isolation_source = 55,
        eQual_kinetoplast = 56,
        eQual_lab_host = 57,
        eQual_label = 58,
        eQual_lat_lon = 59,
        eQual_linkage_evidence = 60,
        eQual_linkage_group = 61,
        eQual_locus_tag = 62,
        eQual_macronuclear = 63,
        eQual_map = 64,
        eQual_mating_type = 65,
        eQual_metagenomic = 66,
        eQual_mitochondrion = 67,
        eQual_mobile_element = 68,
        eQual_mobile_element_type = 69,
        eQual_mod_base = 70,
        eQual_mol_type = 71,
        eQual_name = 72,
        eQual_nomenclature = 73,
        eQual_ncRNA_class = 74,
        eQual_note = 75,
        eQual_number = 76,
        eQual_old_locus_tag = 77,
        eQual_operon = 78,
        eQual_organelle = 79,
        eQual_organism = 80,
        eQual_partial = 81,
        eQual_PCR_conditions = 82,
        eQual_PCR_primers = 83,
        eQual_phenotype = 84,
        eQual_plasmid = 85,
        eQual_pop_variant = 86,
        eQual_product = 87,
        eQual_protein_id = 88,
        eQual_proviral = 89,
        eQual_pseudo = 90,
        eQual_pseudogene = 91,
        eQual_rearranged = 92,
        eQual_recombination_class = 93,
        eQual_region_name = 94,
        eQual_regulatory_class = 95,
        eQual_replace = 96,
        eQual_ribosomal_slippage = 97,
        eQual_rpt_family = 98,
        eQual_rpt_type = 99,
        eQual_rpt_unit = 100,
        eQual_rpt_unit_range = 101,
        eQual_rpt_unit_seq = 102,
        eQual_satellite = 103,
        eQual_sec_str_type = 104,
        eQual_segment = 105,
        eQual_sequenced_mol = 106,
        eQual_serotype = 107,
        eQual_serovar = 108,
        eQual_sex = 109,
        eQual_site_type = 110,
        eQual_specimen_voucher = 111,
        eQual_standard_name = 112,
        eQual_strain = 113,
        eQual_sub_clone = 114,
        eQual_sub_species = 115,
        eQual_sub_strain = 116,
        eQual_tag_peptide = 117,
        eQual_tissue_lib = 118,
        eQual_tissue_type = 119,
        eQual_trans_splicing = 120,
        eQual_transcript_id = 121,
        eQual_transgenic = 122,
        eQual_translation = 123,
        eQual_transl_except = 124,
        eQual_transl_table = 125,
        eQual_transposon = 126,
        eQual_type_material = 127,
        eQual_UniProtKB_evidence = 128,
        eQual_usedin = 129,
        eQual_variety = 130,
        eQual_virion = 131,
        eQual_whole_replicon = 132
    };
    typedef std::vector<EQualifier> TQualifiers;
    /// A constant set, sorted ascending.
    typedef std::vector<ESubtype> TSubtypeSet;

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
    static const TSubtypeSet& GetSetOfRegulatorySubtypes(void);

    /// Empty for a value outside the qualifier table.
    static std::string GetQualifierAsString(EQualifier qual);
    static EQualifier GetQualifierType(const std::string& name,
                                       NStr::ECase mode = NStr::eCaseIgnore);
    static bool IsDiscouragedQual(EQualifier qual);
    /// Whether the qualifier travels as a name and value pair on a feature
    /// of that subtype rather than in the feature's structured fields.
    static bool ShouldRepresentAsVbqual(ESubtype subtype, EQualifier qual);
    static bool ShouldRepresentAsVbqual(ESubtype subtype, const CVb_qual& qual);

    static bool IsLegalQualifier(ESubtype subtype, EQualifier qual);
    /// Sorted by value; the references live until process exit.
    static const TQualifiers& GetLegalQualifiers(ESubtype subtype);
    static const TQualifiers& GetMandatoryQualifiers(ESubtype subtype);

    /// Whether a feature of one subtype may (or may not) point to one of the
    /// other; both are false when either lies outside the rules.
    static bool AllowXref(ESubtype subtype1, ESubtype subtype2);
    static bool ProhibitXref(ESubtype subtype1, ESubtype subtype2);

    static std::vector<std::string> GetRegulatoryClassList(void);
    static bool FixRegulatoryClassValue(std::string& value);
    /// Empty for misc_signal and for a subtype that is not regulatory.
    static const std::string& GetRegulatoryClass(ESubtype subtype);
    static ESubtype GetRegulatoryClass(const std::string& class_value);
    static std::vector<std::string> GetRecombinationClassList(void);

    static const CFeatList* GetFeatList(void);
    static const CBondList* GetBondList(void);
    static const CSiteList* GetSiteList(void);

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

/// One entry of the feature type list; subtype 255 stands for a whole type.
class CFeatListItem
{
public:
    CFeatListItem(void) : m_Type(0), m_Subtype(0) {}
    CFeatListItem(int type, int subtype, const char* description, const char* storage_key)
        : m_Type(type), m_Subtype(subtype), m_Description(description),
          m_StorageKey(storage_key) {}

    int GetType(void) const { return m_Type; }
    int GetSubtype(void) const { return m_Subtype; }
    const std::string& GetDescription(void) const { return m_Description; }
    const std::string& GetStoragekey(void) const { return m_StorageKey; }

    /// By type; within a type the whole-type entry first, then by subtype.
    bool operator<(const CFeatListItem& other) const;

private:
    int         m_Type;
    int         m_Subtype;
    std::string m_Description;
    std::string m_StorageKey;
};

/// The feature types and subtypes with their descriptions and storage keys.
class CFeatList
{
public:
    typedef std::set<CFeatListItem> TFeatTypeContainer;
    typedef TFeatTypeContainer::const_iterator const_iterator;

    CFeatList(void);
    ~CFeatList(void);

    bool TypeValid(int type, int subtype) const;
    bool GetItem(int type, int subtype, CFeatListItem& item) const;
    bool GetItemBySubtype(int subtype, CFeatListItem& item) const;
    /// The first in list order, without regard to case.
    bool GetItemByDescription(const std::string& description, CFeatListItem& item) const;
    /// The first in list order, with case.
    bool GetItemByKey(const std::string& key, CFeatListItem& item) const;
    bool GetTypeSubType(const std::string& description, int& type, int& subtype) const;
    std::string GetDescription(int type, int subtype) const;
    std::string GetStoragekey(int type, int subtype) const;
    std::string GetStoragekey(int subtype) const;
    /// From the root down: "Master", the type's key when the type has a
    /// group entry, the subtype's own key.
    std::vector<std::string> GetStoragekeys(int subtype) const;
    void GetDescriptions(std::vector<std::string>& descriptions, bool hierarchical) const;

    const_iterator begin(void) const { return m_FeatTypes.begin(); }
    const_iterator end(void) const { return m_FeatTypes.end(); }
    size_t size(void) const { return m_FeatTypes.size(); }

private:
    CFeatList(const CFeatList&) = delete;
    CFeatList& operator=(const CFeatList&) = delete;

    TFeatTypeContainer                 m_FeatTypes;
    std::map<int, CFeatListItem>       m_FeatTypeMap;
};

/// Bond type names; blanks and dashes match each other, case is ignored.
class CBondList
{
public:
    bool IsBondName(std::string name) const;
    bool IsBondName(std::string name, CSeqFeatData::EBond& bond) const;
    /// Throws for a name that is not a bond name.
    CSeqFeatData::EBond GetBondType(std::string name) const;
};

/// Site type names; blanks and dashes match each other, case is ignored.
class CSiteList
{
public:
    bool IsSiteName(std::string name) const;
    bool IsSiteName(std::string name, CSeqFeatData::ESite& site) const;
    /// Throws for a name that is not a site name.
    CSeqFeatData::ESite GetSiteType(std::string name) const;
};

} // namespace objects
} // namespace vorn

#endif
