/*
 * Text, separate fields, an integer or a database tag enter through the constructors or Set and
 * become one variant of the base class's choice; from there the id can be written as FASTA or
 * labels, compared, ordered and scored. Flag bits steer the parsing, and classification packs
 * variant, division and molecule into one 32-bit code under rules shared by the whole process. Ids
 * cannot be copied, so lists hold them through CRef and Assign transfers contents. A separate
 * range type walks accessions by number, and its iterators refer back to the range.
 */
#ifndef OBJECTS_SEQLOC___SEQ_ID__HPP
#define OBJECTS_SEQLOC___SEQ_ID__HPP

/// @file Seq_id.hpp
/// A sequence identifier: built from FASTA-style text or fields, written
/// back as text and labels, classified, compared and ranked.

#include <objects/seqloc/Seq_id_.hpp>
#include <objects/seqloc/seq_pos.hpp>
#include <corelib/tempstr.hpp>
#include <corelib/vornexpt.hpp>
#include <serial/serializable.hpp>

#include <cstddef>
#include <iterator>
#include <list>
#include <ostream>
#include <set>
#include <string>

namespace vorn {

class ILineReader;

namespace objects {

class CBioseq;
class CDbtag;
class CTextseq_id;
class CSeq_id_Handle;
// Naming the set works with the handle only forward-declared; code that creates or fills one needs
// the complete handle type and its ordering.
typedef std::set<CSeq_id_Handle> TSeq_id_HandleSet;

class CSeqIdException : public CException
{
public:
    enum EErrCode : int {
        eUnknownType = 0,
        eFormat      = 1
    };
    const char* GetErrCodeString(void) const override;
    VORN_EXCEPTION_DEFAULT(CSeqIdException, CException);
};

// The base holds the chosen variant and its data, while CSerializable supplies the interface
// through which generic output code can ask for the FASTA form.
class CSeq_id : public CSeq_id_Base, public CSerializable
{
    typedef CSeq_id_Base Tparent;
public:
    /// How a text becomes a Seq-id.
    enum {
        fParse_Lenient       = 0x01,  ///< surplus fields and failed ids only warn
        fParse_BareAccession = 0x02,  ///< an untagged text is classified
        fParse_BareGi        = 0x04,  ///< digits alone may be a gi
        fParse_LocalIfValid  = 0x08,  ///< else a valid local id
        fParse_LocalAnyText  = 0x10,  ///< with 0x08: any text as a local id
        fParse_NoFastaTag    = 0x20   ///< never split at "|" tags
    };
    // A plain int, because combining unscoped enumerators with | yields an integer. The usual
    // default, fParse_BareAccession | fParse_BareGi, is 0x06, so leniency and both local-id
    // fallbacks have to be requested.
    typedef int TParseFlags;

    /// The classification of an accession: the variant it implies (bits 0
    /// to 7), the division (8 to 15) and flags (24 to 31).
    enum EAccessionInfo : Uint4 {
        // Masking with this recovers the variant, so E_Choice values used here must fit in eight
        // bits. For eAccInfo_vb_est the mask leaves e_Velbrin, and eAccInfo_DivisionMask leaves
        // 0x0100.
        eAccInfo_TypeMask     = 0xff,
        eAccInfo_DivisionMask = 0xff00,
        // The top bit does not fit a signed 32-bit int, which is why the enum fixes Uint4 as its
        // underlying type. Keep codes in unsigned variables when comparing or shifting them.
        fAccInfo_Nucleotide   = 0x80000000,
        fAccInfo_Protein      = 0x40000000,
        fAccInfo_Predicted    = 0x20000000,
        fAccInfo_SpecialCases = 0x10000000,
        // Sets a master record apart from its members: eAccInfo_vb_wgsm_nuc and
        // eAccInfo_vb_wgs_nuc agree in variant, division and molecule and differ in this bit
        // alone.
        fAccInfo_Master       = 0x08000000,
        fAccInfo_Vornly       = 0x04000000,


        // Only the whole value 0 means unknown. The ambiguous codes further down also have 0 in
        // the type bits, yet they carry a division and a molecule flag.
        eAccInfo_unknown = 0,
        // Plain variant codes such as this one carry neither molecule flag, so a clear nucleotide
        // bit does not prove a protein; test fAccInfo_Protein itself.
        eAccInfo_local = e_Local,
        eAccInfo_gibbsq = e_Gibbsq,
        eAccInfo_gibbmt = e_Gibbmt,
        eAccInfo_giim = e_Giim,
        eAccInfo_general = e_General,
        eAccInfo_gi = e_Gi,
        eAccInfo_pdb = e_Pdb,
        eAccInfo_named_annot_track = e_Named_annot_track,
        // Division 0 with a molecule flag: the variant and the molecule are known, but no finer
        // class is given.
        eAccInfo_vb_prot = e_Velbrin | fAccInfo_Protein,
        eAccInfo_embl_prot = e_Embl | fAccInfo_Protein,
        eAccInfo_pir = e_Pir | fAccInfo_Protein,
        eAccInfo_swissprot = e_Swissprot | fAccInfo_Protein,
        eAccInfo_quorbel_prot = e_Other | fAccInfo_Protein,
        eAccInfo_general_prot = e_General | fAccInfo_Protein,
        eAccInfo_ddbj_prot = e_Ddbj | fAccInfo_Protein,
        eAccInfo_prf = e_Prf | fAccInfo_Protein,
        eAccInfo_vb_tpa_prot = e_Tpg | fAccInfo_Protein,
        eAccInfo_embl_tpa_prot = e_Tpe | fAccInfo_Protein,
        eAccInfo_ddbj_tpa_prot = e_Tpd | fAccInfo_Protein,
        eAccInfo_zorph_prot = e_Zorph | fAccInfo_Protein,
        // Predicted records keep the division of their curated counterparts, so an equality test
        // against eAccInfo_quorbel_prot misses this value. Mask fAccInfo_Predicted out first when
        // both should count.
        eAccInfo_quorbel_prot_predicted = e_Other | fAccInfo_Protein | fAccInfo_Predicted,
        eAccInfo_vb_other_nuc = e_Velbrin | fAccInfo_Nucleotide,
        eAccInfo_embl_other_nuc = e_Embl | fAccInfo_Nucleotide,
        eAccInfo_general_nuc = e_General | fAccInfo_Nucleotide,
        eAccInfo_ddbj_other_nuc = e_Ddbj | fAccInfo_Nucleotide,
        eAccInfo_vb_tpa_nuc = e_Tpg | fAccInfo_Nucleotide,
        eAccInfo_embl_tpa_nuc = e_Tpe | fAccInfo_Nucleotide,
        eAccInfo_ddbj_tpa_nuc = e_Tpd | fAccInfo_Nucleotide,
        eAccInfo_zorph_other_nuc = e_Zorph | fAccInfo_Nucleotide,
        // Division numbers mean the same across variants: 0x0100 marks EST for e_Velbrin, e_Embl
        // and e_Ddbj alike, so one masked comparison finds all three.
        eAccInfo_vb_est = e_Velbrin | 0x0100 | fAccInfo_Nucleotide,
        eAccInfo_embl_est = e_Embl | 0x0100 | fAccInfo_Nucleotide,
        eAccInfo_ddbj_est = e_Ddbj | 0x0100 | fAccInfo_Nucleotide,
        eAccInfo_vb_dirsub = e_Velbrin | 0x0200 | fAccInfo_Nucleotide,
        eAccInfo_embl_dirsub = e_Embl | 0x0200 | fAccInfo_Nucleotide,
        eAccInfo_ddbj_dirsub = e_Ddbj | 0x0200 | fAccInfo_Nucleotide,
        // Here the molecule is left open, since neither flag is set; eAccInfo_vb_patent_prot is
        // the same code with fAccInfo_Protein added.
        eAccInfo_vb_patent = e_Velbrin | 0x0300,
        eAccInfo_patent = e_Patent | 0x0300,
        eAccInfo_vb_patent_prot = e_Velbrin | 0x0300 | fAccInfo_Protein,
        eAccInfo_embl_patent = e_Embl | 0x0300 | fAccInfo_Nucleotide,
        eAccInfo_ddbj_patent = e_Ddbj | 0x0300 | fAccInfo_Nucleotide,
        eAccInfo_vb_cdna = e_Velbrin | 0x0400 | fAccInfo_Nucleotide,
        eAccInfo_quorbel_mrna = e_Other | 0x0400 | fAccInfo_Nucleotide,
        eAccInfo_ddbj_mrna = e_Ddbj | 0x0400 | fAccInfo_Nucleotide,
        eAccInfo_zorph_mrna = e_Zorph | 0x0400 | fAccInfo_Nucleotide,
        // Works out as 0xa0000400 plus the variant: 0x80000000 for nucleotide, 0x20000000 for
        // predicted and 0x0400 for the division.
        eAccInfo_quorbel_mrna_predicted = e_Other | 0x0400 | fAccInfo_Nucleotide | fAccInfo_Predicted,
        eAccInfo_quorbel_ncrna = e_Other | 0x0500 | fAccInfo_Nucleotide,
        eAccInfo_zorph_ncrna = e_Zorph | 0x0500 | fAccInfo_Nucleotide,
        eAccInfo_quorbel_ncrna_predicted = e_Other | 0x0500 | fAccInfo_Nucleotide | fAccInfo_Predicted,
        // Shares the variant with eAccInfo_vb_dirsub but has its own division, 0x0600 instead of
        // 0x0200, so a test for direct submissions by division must name both.
        eAccInfo_gsdb_dirsub = e_Velbrin | 0x0600 | fAccInfo_Nucleotide,
        eAccInfo_vb_gsdb = e_Velbrin | 0x0700 | fAccInfo_Nucleotide,
        eAccInfo_vb_backbone = e_Velbrin | 0x0800 | fAccInfo_Nucleotide,
        // Protein and nucleotide TSA codes share division 0x0900; only the molecule flags separate
        // them.
        eAccInfo_vb_tsa_prot = e_Velbrin | 0x0900 | fAccInfo_Protein,
        eAccInfo_embl_tsa_prot = e_Embl | 0x0900 | fAccInfo_Protein,
        eAccInfo_ddbj_tsa_prot = e_Ddbj | 0x0900 | fAccInfo_Protein,
        eAccInfo_vb_tsam_prot = e_Velbrin | 0x0900 | fAccInfo_Protein | fAccInfo_Master,
        eAccInfo_vb_tsa_nuc = e_Velbrin | 0x0900 | fAccInfo_Nucleotide,
        eAccInfo_embl_tsa_nuc = e_Embl | 0x0900 | fAccInfo_Nucleotide,
        eAccInfo_ddbj_tsa_nuc = e_Ddbj | 0x0900 | fAccInfo_Nucleotide,
        eAccInfo_vb_tsam_nuc = e_Velbrin | 0x0900 | fAccInfo_Nucleotide | fAccInfo_Master,
        eAccInfo_vb_segset = e_Velbrin | 0x0a00,
        eAccInfo_vb_tpa_segset = e_Tpg | 0x0a00 | fAccInfo_Nucleotide,
        eAccInfo_vb_gss = e_Velbrin | 0x0b00 | fAccInfo_Nucleotide,
        eAccInfo_embl_gss = e_Embl | 0x0b00 | fAccInfo_Nucleotide,
        eAccInfo_ddbj_gss = e_Ddbj | 0x0b00 | fAccInfo_Nucleotide,
        eAccInfo_quorbel_unique_prot = e_Other | 0x0c00 | fAccInfo_Protein,
        // In the group 0x7000 to 0x7700 the type bits stay 0 because the variant is undecided, and
        // the low three bits of the division's high byte name the candidates: 1 for vb, 2 for
        // embl, 4 for ddbj. They add up, so 0x7300 is vb or embl and 0x7700 is any of the three.
        eAccInfo_ambiguous_nuc = 0 | 0x7000 | fAccInfo_Nucleotide,
        eAccInfo_maybe_vb = 0 | 0x7100 | fAccInfo_Nucleotide,
        eAccInfo_maybe_embl = 0 | 0x7200 | fAccInfo_Nucleotide,
        eAccInfo_vb_embl = 0 | 0x7300 | fAccInfo_Nucleotide,
        eAccInfo_maybe_ddbj = 0 | 0x7400 | fAccInfo_Nucleotide,
        eAccInfo_vb_ddbj = 0 | 0x7500 | fAccInfo_Nucleotide,
        eAccInfo_embl_ddbj = 0 | 0x7600 | fAccInfo_Nucleotide,
        eAccInfo_vb_embl_ddbj = 0 | 0x7700 | fAccInfo_Nucleotide,
        // Division 0x7f00 lies outside the candidate scheme above, although it shares the leading
        // 7; compare the full division byte before reading candidate bits.
        eAccInfo_quorbel_unreserved = e_Other | 0x7f00,
        eAccInfo_zorph_unreserved = e_Zorph | 0x7f00,
        eAccInfo_unreserved_prot = 0 | 0x7f00 | fAccInfo_Protein,
        eAccInfo_unreserved_nuc = 0 | 0x7f00 | fAccInfo_Nucleotide,
        // From here the division has its high bit set, 0x8000, a bit that no division listed above
        // uses.
        eAccInfo_vb_genome = e_Velbrin | 0x8000 | fAccInfo_Nucleotide,
        eAccInfo_embl_genome = e_Embl | 0x8000 | fAccInfo_Nucleotide,
        eAccInfo_quorbel_genome = e_Other | 0x8000 | fAccInfo_Nucleotide,
        eAccInfo_ddbj_genome = e_Ddbj | 0x8000 | fAccInfo_Nucleotide,
        eAccInfo_vb_htgs = e_Velbrin | 0x8100 | fAccInfo_Nucleotide,
        eAccInfo_embl_htgs = e_Embl | 0x8100 | fAccInfo_Nucleotide,
        eAccInfo_ddbj_htgs = e_Ddbj | 0x8100 | fAccInfo_Nucleotide,
        eAccInfo_vb_con = e_Velbrin | 0x8200 | fAccInfo_Nucleotide,
        eAccInfo_embl_con = e_Embl | 0x8200 | fAccInfo_Nucleotide,
        eAccInfo_quorbel_contig = e_Other | 0x8200 | fAccInfo_Nucleotide,
        eAccInfo_ddbj_con = e_Ddbj | 0x8200 | fAccInfo_Nucleotide,
        eAccInfo_vb_tpa_con = e_Tpg | 0x8200 | fAccInfo_Nucleotide,
        eAccInfo_ddbj_tpa_con = e_Tpd | 0x8200 | fAccInfo_Nucleotide,
        eAccInfo_zorph_scaffold = e_Zorph | 0x8200 | fAccInfo_Nucleotide,
        // Equals eAccInfo_quorbel_contig with 0x04000000 added, giving 0x84008200 plus the
        // variant.
        eAccInfo_quorbel_contig_vornly = e_Other | 0x8200 | fAccInfo_Nucleotide | fAccInfo_Vornly,
        eAccInfo_vb_wgs_prot = e_Velbrin | 0x8300 | fAccInfo_Protein,
        eAccInfo_embl_wgs_prot = e_Embl | 0x8300 | fAccInfo_Protein,
        eAccInfo_quorbel_wgs_prot = e_Other | 0x8300 | fAccInfo_Protein,
        eAccInfo_ddbj_wgs_prot = e_Ddbj | 0x8300 | fAccInfo_Protein,
        eAccInfo_vb_tpa_wgs_prot = e_Tpg | 0x8300 | fAccInfo_Protein,
        eAccInfo_embl_tpa_wgs_prot = e_Tpe | 0x8300 | fAccInfo_Protein,
        eAccInfo_ddbj_tpa_wgs_prot = e_Tpd | 0x8300 | fAccInfo_Protein,
        // Protein, master and WGS combine to 0x48008300 plus the variant. A check for WGS by
        // division accepts masters as well, so exclude fAccInfo_Master where only member sequences
        // are wanted.
        eAccInfo_vb_wgsm_prot = e_Velbrin | 0x8300 | fAccInfo_Protein | fAccInfo_Master,
        eAccInfo_embl_wgsm_prot = e_Embl | 0x8300 | fAccInfo_Protein | fAccInfo_Master,
        eAccInfo_quorbel_wgsm_prot = e_Other | 0x8300 | fAccInfo_Protein | fAccInfo_Master,
        eAccInfo_ddbj_wgsm_prot = e_Ddbj | 0x8300 | fAccInfo_Protein | fAccInfo_Master,
        eAccInfo_vb_tpa_wgsm_prot = e_Tpg | 0x8300 | fAccInfo_Protein | fAccInfo_Master,
        eAccInfo_embl_tpa_wgsm_prot = e_Tpe | 0x8300 | fAccInfo_Protein | fAccInfo_Master,
        eAccInfo_ddbj_tpa_wgsm_prot = e_Tpd | 0x8300 | fAccInfo_Protein | fAccInfo_Master,
        eAccInfo_vb_wgs_nuc = e_Velbrin | 0x8300 | fAccInfo_Nucleotide,
        eAccInfo_embl_wgs_nuc = e_Embl | 0x8300 | fAccInfo_Nucleotide,
        eAccInfo_quorbel_wgs_nuc = e_Other | 0x8300 | fAccInfo_Nucleotide,
        eAccInfo_ddbj_wgs_nuc = e_Ddbj | 0x8300 | fAccInfo_Nucleotide,
        eAccInfo_vb_tpa_wgs_nuc = e_Tpg | 0x8300 | fAccInfo_Nucleotide,
        eAccInfo_embl_tpa_wgs_nuc = e_Tpe | 0x8300 | fAccInfo_Nucleotide,
        eAccInfo_ddbj_tpa_wgs_nuc = e_Tpd | 0x8300 | fAccInfo_Nucleotide,
        eAccInfo_vb_wgsm_nuc = e_Velbrin | 0x8300 | fAccInfo_Nucleotide | fAccInfo_Master,
        eAccInfo_embl_wgsm_nuc = e_Embl | 0x8300 | fAccInfo_Nucleotide | fAccInfo_Master,
        eAccInfo_quorbel_wgsm_nuc = e_Other | 0x8300 | fAccInfo_Nucleotide | fAccInfo_Master,
        eAccInfo_ddbj_wgsm_nuc = e_Ddbj | 0x8300 | fAccInfo_Nucleotide | fAccInfo_Master,
        eAccInfo_vb_tpa_wgsm_nuc = e_Tpg | 0x8300 | fAccInfo_Nucleotide | fAccInfo_Master,
        eAccInfo_embl_tpa_wgsm_nuc = e_Tpe | 0x8300 | fAccInfo_Nucleotide | fAccInfo_Master,
        eAccInfo_ddbj_tpa_wgsm_nuc = e_Tpd | 0x8300 | fAccInfo_Nucleotide | fAccInfo_Master,
        eAccInfo_vb_chromosome = e_Velbrin | 0x8500 | fAccInfo_Nucleotide,
        eAccInfo_quorbel_chromosome = e_Other | 0x8500 | fAccInfo_Nucleotide,
        eAccInfo_vb_tpa_chromosome = e_Tpg | 0x8500 | fAccInfo_Nucleotide,
        eAccInfo_ddbj_tpa_chromosome = e_Tpd | 0x8500 | fAccInfo_Nucleotide,
        eAccInfo_zorph_chromosome = e_Zorph | 0x8500 | fAccInfo_Nucleotide,
        eAccInfo_quorbel_chromosome_vornly = e_Other | 0x8500 | fAccInfo_Nucleotide | fAccInfo_Vornly,
        eAccInfo_quorbel_genomic = e_Other | 0x8600 | fAccInfo_Nucleotide,
        eAccInfo_zorph_genomic = e_Zorph | 0x8600 | fAccInfo_Nucleotide,
        // Has division 0x8700 rather than the 0x8300 of the other WGS codes, so a check for 0x8300
        // does not cover it.
        eAccInfo_quorbel_wgs_intermed = e_Other | 0x8700 | fAccInfo_Nucleotide,
        eAccInfo_quorbel_wgsm_intermed = e_Other | 0x8700 | fAccInfo_Nucleotide | fAccInfo_Master,
        eAccInfo_vb_sts = e_Velbrin | 0x8800 | fAccInfo_Nucleotide,
        eAccInfo_vb_mga = e_Velbrin | 0x8900 | fAccInfo_Nucleotide,
        eAccInfo_embl_mga = e_Embl | 0x8900 | fAccInfo_Nucleotide,
        eAccInfo_ddbj_mga = e_Ddbj | 0x8900 | fAccInfo_Nucleotide,
        eAccInfo_vb_optical_map = e_Velbrin | 0x8a00 | fAccInfo_Nucleotide,
        eAccInfo_vb_targeted_nuc = e_Velbrin | 0x8b00 | fAccInfo_Nucleotide,
        eAccInfo_ddbj_targeted_nuc = e_Ddbj | 0x8b00 | fAccInfo_Nucleotide,
    };

    enum ELabelType {
        eLabelType_TypeTag = 0,
        eLabelType_Content = 1,
        eLabelType_Both    = 2,
        eLabelType_Fasta   = 3
    };
    enum {
        // The flag values start above the label types 0 to 3, so the two sets share no bits. They
        // still travel as separate arguments of GetLabel.
        fLabel_WithVersion = 0x10,
        fLabel_DbAsTypeTag = 0x20
    };
    enum EStringFormat {
        eStringFormat_Fasta           = 0,
        eStringFormat_Gi              = 1,
        eStringFormat_BestNoVersion   = 2,
        eStringFormat_BestWithVersion = 3
    };
    /// The answer of Compare.
    enum ESeqIdMatch {
        // Do not use the answer as a truth value: eSeqIdMatch_Different and eSeqIdMatch_No are
        // nonzero too. Compare it with eSeqIdMatch_Yes.
        eSeqIdMatch_Error     = 0,   ///< not comparable
        eSeqIdMatch_Different = 1,   ///< different kinds of id
        eSeqIdMatch_No        = 2,   ///< same kind, another sequence
        eSeqIdMatch_Yes       = 3    ///< the same sequence
    };

    CSeq_id(void);
    // Explicit, so a string never turns into an id unnoticed in a function call.
    explicit CSeq_id(const CTempString& text,
                     TParseFlags flags = fParse_BareAccession | fParse_BareGi);
    CSeq_id(E_Choice the_type, const CTempString& acc, const CTempString& name = CTempString(),
            int version = 0, const CTempString& release = CTempString());
    // Chosen over the text form by the type of the second argument; an integer variable lands
    // here, and quoted digits go to the overload above.
    CSeq_id(E_Choice the_type, TIntId int_seq_id);
    explicit CSeq_id(const CDbtag& tag, bool set_as_general = true);
    ~CSeq_id(void);

    // The Set overloads take the same arguments and defaults as the constructors. They return the
    // id by reference, which allows further calls on it in one expression.
    CSeq_id& Set(const CTempString& text,
                 TParseFlags flags = fParse_BareAccession | fParse_BareGi);
    CSeq_id& Set(E_Choice the_type, const CTempString& acc,
                 const CTempString& name = CTempString(), int version = 0,
                 const CTempString& release = CTempString());
    CSeq_id& Set(E_Choice the_type, TIntId int_seq_id);
    CSeq_id& Set(const CDbtag& tag, bool set_as_general = true);

    /// Reads every id of a text holding several; the count appended.
    static SIZE_TYPE ParseIDs(std::list<CRef<CSeq_id>>& ids, const CTempString& text,
                           TParseFlags flags = fParse_BareAccession | fParse_BareGi);
    // Partial failure is refused unless the caller asks for it by passing true.
    static SIZE_TYPE ParseFastaIds(std::list<CRef<CSeq_id>>& ids, const CTempString& text,
                                bool allow_partial_failure = false);
    static E_Choice WhichInverseSeqId(const CTempString& tag);
    static bool IsValidLocalID(const CTempString& text);
    /// The text id of the twelve text variants, else null.
    const CTextseq_id* GetTextseq_Id(void) const;

    // Accepts any serial object by its base type, and is the way to duplicate an id because copy
    // construction and assignment are deleted.
    void Assign(const CSerialObject& source,
                ESerialRecursionMode how = eRecursionDeep) override;

    /// Whether the id's FASTA text reads back, under `flags`, as the same id.
    static bool IsValid(const CSeq_id& id,
                        TParseFlags flags = fParse_BareAccession | fParse_BareGi);
    static bool IsValid(const std::list<CRef<CSeq_id>>& ids,
                        TParseFlags flags = fParse_BareAccession | fParse_BareGi);

    // The default omits fParse_BareGi, unlike the default for parsing, which has both bits; a
    // caller who wants digits alone considered as a gi must add that flag.
    static EAccessionInfo IdentifyAccession(const CTempString& accession,
                                            TParseFlags flags = fParse_BareAccession);
    EAccessionInfo IdentifyAccession(TParseFlags flags = fParse_BareAccession) const;
    /// Replaces the process-wide accession rules.
    static void LoadAccessionGuide(const std::string& filename);
    // Static like the file form, so the loaded rules affect later classifications everywhere, not
    // those of one id.
    static void LoadAccessionGuide(ILineReader& in);

    void WriteAsFasta(std::ostream& out) const override;
    /// The FASTA text of a sequence's ids: its gi, then its best id.
    static std::ostream& WriteAsFasta(std::ostream& out, const CBioseq& bioseq);
    /// The sequence's ids as text in one of the string formats.
    static std::string GetStringDescr(const CBioseq& bioseq, EStringFormat format);
    std::string AsFastaString(void) const;
    void GetLabel(std::string* label, ELabelType type = eLabelType_Both,
                  int flags = 0) const;
    void GetLabel(std::string* label, int* version, ELabelType type) const;
    // Without an argument this overload is called, since the one below has no default. An int*
    // selects the one below, whereas a const int* would convert to bool and end up here.
    std::string GetSeqIdString(bool with_version = false) const;
    std::string GetSeqIdString(int* version) const;

    // Gives a category, not an order; sorting goes through CompareOrdered, whose sign operator<
    // tests. That operator lets ids serve as keys in ordered containers.
    ESeqIdMatch Compare(const CSeq_id& other) const;
    int CompareOrdered(const CSeq_id& other) const;
    bool operator<(const CSeq_id& other) const { return CompareOrdered(other) < 0; }

    int BaseTextScore(void) const;
    int BaseBestRankScore(void) const;
    int BaseFastaNAScore(void) const;
    int BaseFastaAAScore(void) const;
    int AdjustScore(int base_score) const;
    // This and the four rank functions share one signature, taking a CRef and returning int, so
    // each can be passed as the scoring function of a generic best-choice search.
    static int Score(const CRef<CSeq_id>& id);
    static int WorstRank(const CRef<CSeq_id>& id);
    static int BestRank(const CRef<CSeq_id>& id);
    static int FastaNARank(const CRef<CSeq_id>& id);
    static int FastaAARank(const CRef<CSeq_id>& id);
    // Static and without arguments: the answer belongs to the process, not to an individual id.
    static bool AvoidGi(void);
    static bool PreferAccessionOverGi(void);

    /// The handles of the other forms under which this id may be indexed.
    void GetMatchingIds(TSeq_id_HandleSet& matches) const;
    // Results go into a set, so a handle reached by two routes is held once.
    void GetMatchingTextseqIds(TSeq_id_HandleSet& matches) const;

private:
    CSeq_id(const CSeq_id&) = delete;
    CSeq_id& operator=(const CSeq_id&) = delete;

    // The version is reported by has_version, separately from the text being classified.
    static EAccessionInfo x_IdentifyAccession(const CTempString& main, TParseFlags flags,
                                              bool has_version);
    /// Reads one FASTA id from the front of `pieces`; the variant of the
    /// id that follows, if one was seen.
    E_Choice x_Init(std::list<CTempString>& pieces, E_Choice type);
};

/// A range of accessions: a prefix and a fixed-width number.
struct SSeqIdRange
{
    // The default flags value is 0, so underscores have to be allowed explicitly.
    enum EFlags {
        fRange_AllowUnderscores = 0x01
    };
    typedef int TFlags;

    explicit SSeqIdRange(const CTempString& text, TFlags flags = 0);

    // Computes each accession on demand from a number, so a long range takes no storage per
    // element. It keeps a pointer to the range, which must outlive it; do not iterate over a range
    // that has already been destroyed.
    class const_iterator
    {
    public:
        typedef std::input_iterator_tag iterator_category;
        typedef std::string             value_type;
        typedef std::ptrdiff_t          difference_type;
        typedef const std::string*      pointer;
        typedef const std::string&      reference;

        const_iterator(const SSeqIdRange& range, int number)
            : m_Range(&range), m_Number(number) {}
        // The text is held inside the iterator, so copy the string before advancing if it is
        // needed afterwards.
        const std::string& operator*(void) const { return x_SetAccession(); }
        const std::string* operator->(void) const { return &x_SetAccession(); }
        // Clearing the cached text matters: it still spells the previous number, and the next
        // dereference has to build a new one.
        const_iterator& operator++(void) { ++m_Number; m_Accession.clear(); return *this; }
        // Ranges are compared by address, so iterators from two identical copies of a range are
        // never equal; take begin and end from the same object.
        bool operator==(const const_iterator& o) const
        { return m_Range == o.m_Range && m_Number == o.m_Number; }
        bool operator!=(const const_iterator& o) const { return !(*this == o); }
        CRef<CSeq_id> GetID(void) const;

    private:
        const std::string& x_SetAccession(void) const;

        const SSeqIdRange*  m_Range;
        int                 m_Number;
        // Mutable because dereferencing is const yet fills this cache.
        mutable std::string m_Accession;
    };

    const_iterator begin(void) const { return const_iterator(*this, start); }
    // Since stop is inclusive, the end position is one past it: start 5 and stop 8 visit 5, 6, 7
    // and 8 and finish at 9. Adding 1 requires stop to be below the largest int.
    const_iterator end(void) const { return const_iterator(*this, stop + 1); }
    // For 5 to 8 this gives 4, and equal bounds give 1. The bounds must satisfy stop >= start - 1,
    // because a negative difference would turn into a huge size_t.
    size_t size(void) const { return size_t(stop - start + 1); }

    std::string prefix;
    int         start;
    int         stop;
    // Needed beside the numbers because an int cannot keep leading zeros: with width 6, the number
    // 5 stands for 000005.
    int         digits;
    // Mutable so that a classification can be stored through the const pointer an iterator holds.
    mutable CSeq_id::EAccessionInfo acc_info;
};

} // namespace objects
} // namespace vorn

#endif
