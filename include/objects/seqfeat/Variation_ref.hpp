/*
 * Builds a variation of a chosen kind on top of the generated record and tells which kind a record
 * holds. Callers fill a record through one of the Set builders and can test many kinds with the
 * matching Is predicate. Old per-allele values that a reader stored lie in the base members, so
 * PostRead has to run before the accessors declared here can find them. Those accessors work on a
 * CVariantProperties object, which x_Props opens for writing. Location, Ext_locs and Ext stay in
 * the base class and are forwarded to it.
 */
#ifndef OBJECTS_SEQFEAT___VARIATION_REF__HPP
#define OBJECTS_SEQFEAT___VARIATION_REF__HPP

/// @file Variation_ref.hpp
/// A variation record: builders and predicates of each kind of variation,
/// and the steering around members whose content has moved into the
/// variant properties.

#include <objects/seqfeat/Variation_ref_.hpp>
#include <objects/seqfeat/VariantProperties.hpp>
#include <objects/seqloc/seq_pos.hpp>

#include <string>
#include <vector>

namespace vorn {
namespace objects {

// Used here only by reference or inside CRef, so declarations are enough; code that creates or
// reads one needs the class's own header.
class CDelta_item;
class CSeq_data;
class CSeq_literal;
class CSeq_loc;

// Redeclaring a generated accessor hides the base one, so a call on this type gets the throwing,
// redirected or forwarding version.
class CVariation_ref : public CVariation_ref_Base
{
    typedef CVariation_ref_Base Tparent;
public:
    CVariation_ref(void) {}
    ~CVariation_ref(void) {}

    /// The alphabet of allele strings: any value but 0 reads as amino acids.
    enum ESeqType {
        eSeqType_na = 0,
        eSeqType_aa = 1
    };

    /// Moves the old per-allele values into the variant properties and drops
    /// the rest, posting an error for each thing dropped.
    void PostRead(void);
    /// Checks nothing.
    void Validate(void) {}

    void SetSNV(const CSeq_data& base, CRef<CDelta_item> prefix_item);
    void SetMNP(const CSeq_data& bases, TSeqPos count, CRef<CDelta_item> prefix_item);
    void SetMissense(const CSeq_data& residue);
    void SetDeletion(void);
    void SetInsertion(void);
    // Both items have the same type, so the compiler cannot notice them exchanged: the one before
    // comes first.
    void SetDuplication(CRef<CDelta_item> before_item, CRef<CDelta_item> after_item);
    void SetIdentity(CRef<CSeq_literal> literal, CRef<CDelta_item> before_item,
                     CRef<CDelta_item> after_item);
    void SetCNV(void);
    void SetGain(void);
    void SetLoss(void);
    void SetCNV(TSeqPos low, TSeqPos high);
    // Takes a list where the overload above takes two bounds: SetCNV(2, 4) passes a low and a
    // high, SetCNV({2, 4}) a list of two values.
    void SetCNV(const std::vector<TSeqPos>& copies);
    void SetInversion(const CSeq_loc& partner_loc);
    void SetEversion(const CSeq_loc& partner_loc);
    void SetTranslocation(const CSeq_loc& partner_loc);

    // Told apart from the CSeq_data overload by its arguments: allele texts and their alphabet,
    // with no prefix item.
    void SetSNV(const std::vector<std::string>& alleles, ESeqType alphabet);
    void SetMNP(const std::vector<std::string>& alleles, ESeqType alphabet);
    void SetInsertion(const std::string& inserted, ESeqType alphabet);
    void SetDeletionInsertion(const std::string& inserted, ESeqType alphabet);
    /// Throws when the unit is blank or "-".
    void SetMicrosatellite(const std::string& unit, TSeqPos low, TSeqPos high);
    /// Throws, besides, when no count is given.
    void SetMicrosatellite(const std::string& unit, const std::vector<TSeqPos>& counts);

    void SetUnknown(void);
    void SetUniparentalDisomy(void);
    void SetComplex(void);
    void SetOther(void);

    // Missense, duplication and identity have builders above but no predicate in this list.
    bool IsUnknown(void) const;
    bool IsUniparentalDisomy(void) const;
    bool IsComplex(void) const;
    bool IsOther(void) const;
    bool IsSNV(void) const;
    bool IsMNP(void) const;
    bool IsDeletion(void) const;
    bool IsInsertion(void) const;
    bool IsDeletionInsertion(void) const;
    bool IsMicrosatellite(void) const;
    bool IsCNV(void) const;
    bool IsGain(void) const;
    bool IsLoss(void) const;
    bool IsInversion(void) const;
    bool IsEversion(void) const;
    bool IsTranslocation(void) const;

    // Given up: every accessor throws.
    bool IsSetPopulation_data(void) const;
    // The tests throw too, so asking first does not protect a read.
    bool CanGetPopulation_data(void) const;
    void ResetPopulation_data(void);
    const TPopulation_data& GetPopulation_data(void) const;
    TPopulation_data& SetPopulation_data(void);
    bool IsSetClinical_test(void) const;
    bool CanGetClinical_test(void) const;
    void ResetClinical_test(void);
    const TClinical_test& GetClinical_test(void) const;
    TClinical_test& SetClinical_test(void);
    bool IsSetPub(void) const;
    bool CanGetPub(void) const;
    void ResetPub(void);
    const TPub& GetPub(void) const;
    void SetPub(TPub& value);
    TPub& SetPub(void);

    // Moved into the variant properties: these reach the new place.
    bool IsSetValidated(void) const;
    bool CanGetValidated(void) const;
    void ResetValidated(void);
    bool GetValidated(void) const;
    void SetValidated(bool value);
    // Returns a reference to store through, as in SetValidated() = true; it must not be used after
    // the object holding the value is gone.
    bool& SetValidated(void);
    bool IsSetAllele_origin(void) const;
    bool CanGetAllele_origin(void) const;
    void ResetAllele_origin(void);
    int GetAllele_origin(void) const;
    void SetAllele_origin(int value);
    // The reference has the type of the variant properties' member, while the getter and the value
    // setter use int.
    CVariantProperties::TAllele_origin& SetAllele_origin(void);
    bool IsSetAllele_state(void) const;
    bool CanGetAllele_state(void) const;
    void ResetAllele_state(void);
    int GetAllele_state(void) const;
    void SetAllele_state(int value);
    CVariantProperties::TAllele_state& SetAllele_state(void);
    bool IsSetAllele_frequency(void) const;
    bool CanGetAllele_frequency(void) const;
    void ResetAllele_frequency(void);
    double GetAllele_frequency(void) const;
    void SetAllele_frequency(double value);
    double& SetAllele_frequency(void);
    bool IsSetIs_ancestral_allele(void) const;
    bool CanGetIs_ancestral_allele(void) const;
    void ResetIs_ancestral_allele(void);
    bool GetIs_ancestral_allele(void) const;
    void SetIs_ancestral_allele(bool value);
    bool& SetIs_ancestral_allele(void);

    // No new place: as generated.
    bool IsSetLocation(void) const { return Tparent::IsSetLocation(); }
    // The Tparent qualifier is needed: without it the forwarder would call itself without end.
    bool CanGetLocation(void) const { return Tparent::CanGetLocation(); }
    void ResetLocation(void) { Tparent::ResetLocation(); }
    const TLocation& GetLocation(void) const { return Tparent::GetLocation(); }
    TLocation& SetLocation(void) { return Tparent::SetLocation(); }
    // Declaring one SetLocation hides every base overload of that name, so both forms are repeated
    // here.
    void SetLocation(TLocation& value) { Tparent::SetLocation(value); }
    bool IsSetExt_locs(void) const { return Tparent::IsSetExt_locs(); }
    bool CanGetExt_locs(void) const { return Tparent::CanGetExt_locs(); }
    void ResetExt_locs(void) { Tparent::ResetExt_locs(); }
    const TExt_locs& GetExt_locs(void) const { return Tparent::GetExt_locs(); }
    TExt_locs& SetExt_locs(void) { return Tparent::SetExt_locs(); }
    bool IsSetExt(void) const { return Tparent::IsSetExt(); }
    bool CanGetExt(void) const { return Tparent::CanGetExt(); }
    void ResetExt(void) { Tparent::ResetExt(); }
    const TExt& GetExt(void) const { return Tparent::GetExt(); }
    TExt& SetExt(void) { return Tparent::SetExt(); }
    void SetExt(TExt& value) { Tparent::SetExt(value); }

private:
    CVariation_ref(const CVariation_ref&) = delete;
    CVariation_ref& operator=(const CVariation_ref&) = delete;

    // Not const, so const members such as GetValidated cannot call it. A newly constructed
    // properties object starts at version 5.
    CVariantProperties& x_Props(void);
};

} // namespace objects
} // namespace vorn

#endif
