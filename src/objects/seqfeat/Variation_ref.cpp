/*
 * Builds and classifies variation records, and maps their old members to the variant properties.
 * PostRead moves what a record holds in old members to the new place or drops it; the redirected
 * accessors then work on the new place, and the refused ones throw. The Set builders mostly select
 * an instance, give it a type and fill its delta list, while a mix of a deletion and real alleles
 * becomes a compound set instead. The Is queries read back the data choice, the type or the fuzz
 * limit, so a builder and its query must use the same constants.
 */
#include <objects/seqfeat/Variation_ref.hpp>
#include <objects/seqfeat/Delta_item.hpp>
#include <objects/seqfeat/Population_data.hpp>
#include <objects/seqfeat/VariantProperties.hpp>
#include <objects/seqfeat/Variation_inst.hpp>
#include <objects/general/Dbtag.hpp>
#include <objects/general/Int_fuzz.hpp>
#include <objects/pub/Pub.hpp>
#include <objects/seq/IUPACaa.hpp>
#include <objects/seq/IUPACna.hpp>
#include <objects/seq/Seq_data.hpp>
#include <objects/seq/Seq_literal.hpp>
#include <objects/seqloc/Seq_loc.hpp>
#include <corelib/vorndiag.hpp>
#include <corelib/vornexpt.hpp>
#include <corelib/vornstr.hpp>

namespace vorn {
namespace objects {

namespace {

typedef CVariation_inst::EType EInstType;

/// The instance of the record, selected afresh unless it is selected
/// already, with its type set and its edit emptied.
CVariation_inst& s_Instance(CVariation_ref& ref, EInstType type)
{
    CVariation_inst& inst = ref.SetData().SetInstance();
    inst.SetType(type);
    // The builders only push items after this, so without the clearing a second call on the same
    // record would add its edit to the first one.
    inst.SetDelta().clear();
    return inst;
}

CRef<CDelta_item> s_Item(void)
{
    return CRef<CDelta_item>(new CDelta_item);
}

// An item whose sequence is the "this" choice, with no literal or location of its own. The
// duplication and copy-number builders then put a multiplier or a fuzz on it.
CRef<CDelta_item> s_ThisItem(void)
{
    CRef<CDelta_item> item = s_Item();
    item->SetSeq().SetThis();
    return item;
}

// The length is stored as given and is not compared with the data, so the caller has to pass the
// number of residues that the data holds.
CRef<CDelta_item> s_LiteralItem(const CSeq_data& data, TSeqPos length)
{
    CRef<CDelta_item> item = s_Item();
    CSeq_literal& literal = item->SetSeq().SetLiteral();
    literal.SetLength(length);
    literal.SetSeq_data().Assign(data);
    return item;
}

CRef<CDelta_item> s_LocItem(const CSeq_loc& loc)
{
    CRef<CDelta_item> item = s_Item();
    item->SetSeq().SetLoc().Assign(loc);
    return item;
}

// Turns allele strings into delta items and picks one of three results. "A" with "-" makes the
// record a compound set of a deletion and an instance holding the literal A; "A" with "G" appends
// both literals to the record's instance; "-" alone leaves the instance with an empty delta. An
// empty vector changes nothing. Because plain alleles are appended, a caller must first clear the
// delta or put there what should stand before them.
void s_SetAlleles(CVariation_ref& ref, const std::vector<std::string>& alleles,
                  CVariation_ref::ESeqType alphabet, EInstType type)
{
    bool deletion = false;
    std::vector<CRef<CDelta_item>> items;
    // Each string is taken by value because it is changed in place below, while the caller's
    // vector is const.
    for (std::string allele : alleles) {
        NStr::ToUpper(allele);
        NStr::TruncateSpacesInPlace(allele);
        // The trimming comes before this test, so a string of blanks or " - " counts as a deletion
        // too. Several such strings still give just one deletion.
        if (allele.empty() || allele == "-") {
            deletion = true;
            continue;
        }
        CRef<CDelta_item> item = s_Item();
        CSeq_literal& literal = item->SetSeq().SetLiteral();
        // The length is taken after the trimming, so it agrees with the text stored as sequence
        // data: " ac " gives AC with length 2.
        literal.SetLength(TSeqPos(allele.size()));
        if (alphabet == CVariation_ref::eSeqType_na) {
            literal.SetSeq_data().SetIupacna(CIUPACna(allele));
        } else {
            literal.SetSeq_data().SetIupacaa(CIUPACaa(allele));
        }
        items.push_back(item);
    }
    if (deletion && !items.empty()) {
        // From here on the record holds a set and no longer an instance, so s_IsType answers false
        // for it and a query has to look at the members, as IsSNV does.
        CVariation_ref::TData::TSet& set = ref.SetData().SetSet();
        set.SetType(CVariation_ref::TData::TSet::eData_set_type_compound);
        CRef<CVariation_ref> del(new CVariation_ref);
        del->SetDeletion();
        CRef<CVariation_ref> rest(new CVariation_ref);
        // The requested type goes to the second member only; the first one has been given the
        // deletion type by SetDeletion.
        CVariation_inst& inst = s_Instance(*rest, type);
        inst.SetDelta().assign(items.begin(), items.end());
        set.SetVariations().push_back(del);
        set.SetVariations().push_back(rest);
    } else if (deletion) {
        // only deletions: the type stays as it was
        ref.SetData().SetInstance().SetDelta().clear();
    } else if (!items.empty()) {
        // The items are appended, not assigned, to keep what a caller put in front: the "this"
        // item of SetInsertion or the del-at item of SetDeletionInsertion.
        CVariation_inst& inst = ref.SetData().SetInstance();
        inst.SetType(type);
        inst.SetDelta().insert(inst.SetDelta().end(), items.begin(), items.end());
    }
}

/// The builders' selected instance when the data is one.
const CVariation_inst* s_GetInstance(const CVariation_ref& ref)
{
    // The choice is tested before the instance is read, and the null result tells callers that the
    // record has no instance.
    if (ref.IsSetData() && ref.GetData().IsInstance()) {
        return &ref.GetData().GetInstance();
    }
    return 0;
}

// Answers false for a record without data, for one whose data is something else, and for an
// instance whose type was not set, so the simple queries need no tests of their own.
bool s_IsType(const CVariation_ref& ref, EInstType type)
{
    const CVariation_inst* inst = s_GetInstance(ref);
    return inst && inst->IsSetType() && inst->GetType() == type;
}

// Looks at the first delta item only, which is where s_CnvFuzz puts the fuzz. A fuzz that holds a
// range or a list of counts, as the SetCNV overloads with arguments make it, is not a limit and
// gives false.
bool s_IsCnvLim(const CVariation_ref& ref, CInt_fuzz::ELim lim)
{
    if (!s_IsType(ref, CVariation_inst::eType_cnv)) {
        return false;
    }
    // The type test above has passed, so s_GetInstance cannot return null here.
    const CVariation_inst::TDelta& delta = s_GetInstance(ref)->GetDelta();
    if (delta.empty() || !delta.front()->IsSetMultiplier_fuzz()) {
        return false;
    }
    const CInt_fuzz& fuzz = delta.front()->GetMultiplier_fuzz();
    return fuzz.IsLim() && fuzz.GetLim() == lim;
}

// The noreturn mark lets the refused accessors that should give a value or a reference have this
// call as their whole body, with no return statement.
[[noreturn]] void s_Unsupported(const char* accessor)
{
    VORN_THROW(CException, eUnknown,
               std::string("CVariation_ref::") + accessor + "(): unsupported deprecated API");
}

} // namespace

// Asking for the properties to write to them makes them part of the record. From then on the
// redirected getters ask them and no longer the old members.
CVariantProperties& CVariation_ref::x_Props(void)
{
    // a new object states the current version itself
    return Tparent::SetVariant_prop();
}

// An old member that is set moves to its new place, unless that is set
// already: then the new place wins and one error is posted.
#define VORN_MOVE_OLD_MEMBER(Old, New, TNew, message)                    \
    if (Tparent::IsSet##Old()) {                                        \
        CVariantProperties& props = x_Props();                          \
        if (props.IsSet##New()) {                                       \
            ERR_POST(Error << message);                                 \
        } else {                                                        \
            props.Set##New(TNew(Tparent::Get##Old()));                  \
        }                                                               \
        Tparent::Reset##Old();                                          \
    }

// Brings the old members to the new layout. The base class accessors are called by name because
// this class's own ones throw for population data, clinical test and pub, and are redirected for
// the moved members, so they could not tell whether the old member itself is set.
void CVariation_ref::PostRead(void)
{
    if (Tparent::IsSetPopulation_data()) {
        ERR_POST(Error << "Variation-ref.population-data is deprecated and will be ignored");
        Tparent::ResetPopulation_data();
    }
    // The old member is reset whether its value was moved or dropped, so a second call finds
    // nothing to move and posts no error again.
    VORN_MOVE_OLD_MEMBER(Validated, Other_validation, bool,
                         "Both Variation-ref.validated and "
                         "Variation-ref.variant-properties.other-validation are set; "
                         "ignoring Variation-ref.validated");
    if (Tparent::IsSetClinical_test()) {
        ERR_POST(Error << "Variation-ref.clinical-test is deprecated and will be ignored");
        Tparent::ResetClinical_test();
    }
    // The third argument is the type that the old value is cast to before it is handed to the
    // setter of the properties.
    VORN_MOVE_OLD_MEMBER(Allele_origin, Allele_origin, CVariantProperties::TAllele_origin,
                         "Both Variation-ref.allele-origin and "
                         "Variation-ref.variant-properties.allele-origin are set; "
                         "ignoring Variation-ref.allele-origin");
    VORN_MOVE_OLD_MEMBER(Allele_state, Allele_state, CVariantProperties::TAllele_state,
                         "Both Variation-ref.allele-state and "
                         "Variation-ref.variant-properties.allele-state are set; "
                         "ignoring Variation-ref.allele-state");
    VORN_MOVE_OLD_MEMBER(Allele_frequency, Allele_frequency, double,
                         "Both Variation-ref.allele-frequency and "
                         "Variation-ref.variant-properties.allele-frequency are set; "
                         "ignoring Variation-ref.allele-frequency");
    VORN_MOVE_OLD_MEMBER(Is_ancestral_allele, Is_ancestral_allele, bool,
                         "Both Variation-ref.is-ancestral-allele and "
                         "Variation-ref.variant-properties.is-ancestral-allele are set; "
                         "ignoring Variation-ref.is-ancestral-allele");
    // There is no new place for this member, so its content is dropped and only the posted error
    // tells of it.
    if (Tparent::IsSetPub()) {
        ERR_POST(Error << "Variation-ref.pub is deprecated and will be ignored");
        Tparent::ResetPub();
    }
}

#undef VORN_MOVE_OLD_MEMBER

// The six accessors of a moved member.
#define VORN_REDIRECT(Old, New, TGet, TNew, TRef, old_name, new_name)          \
    bool CVariation_ref::IsSet##Old(void) const                                 \
    {                                                                           \
        return IsSetVariant_prop() ? GetVariant_prop().IsSet##New()             \
                                   : Tparent::IsSet##Old();                     \
    }                                                                           \
    bool CVariation_ref::CanGet##Old(void) const { return IsSet##Old(); }       \
    void CVariation_ref::Reset##Old(void)                                       \
    {                                                                           \
        if (IsSetVariant_prop()) {                                              \
            Tparent::SetVariant_prop().Reset##New();                            \
        }                                                                       \
        Tparent::Reset##Old();                                                  \
    }                                                                           \
    TGet CVariation_ref::Get##Old(void) const                                   \
    {                                                                           \
        if (IsSetVariant_prop()) {                                              \
            return TGet(GetVariant_prop().Get##New());                          \
        }                                                                       \
        return TGet(Tparent::Get##Old());                                       \
    }                                                                           \
    void CVariation_ref::Set##Old(TGet value)                                   \
    {                                                                           \
        if (Tparent::IsSet##Old()) {                                            \
            Tparent::Reset##Old();                                              \
        }                                                                       \
        x_Props().Set##New(TNew(value));                                        \
    }                                                                           \
    TRef& CVariation_ref::Set##Old(void)                                        \
    {                                                                           \
        if (Tparent::IsSet##Old()) {                                            \
            CVariantProperties& props = x_Props();                              \
            if (props.IsSet##New()) {                                           \
                ERR_POST(Error << "Dropping deprecated conflicting data: "      \
                         "Variation-ref." old_name ": "                         \
                         "Variation-ref.variant-prop." new_name " set");        \
            } else {                                                            \
                props.Set##New(TNew(Tparent::Get##Old()));                      \
            }                                                                   \
            Tparent::Reset##Old();                                              \
        }                                                                       \
        return x_Props().Set##New();                                            \
    }

// When the record has variant properties, they alone answer the reads, even if the member is unset
// in them; the old member counts only while there are none. Reset clears both places, so that an
// old value cannot show up again. Setting a value discards the old one, but the setter that
// returns a reference first moves the old value over, so the caller goes on from what was there.
// If both are set at that point, the old one is dropped with an error.
VORN_REDIRECT(Validated, Other_validation, bool, bool, bool, "validated", "other-validation")
VORN_REDIRECT(Allele_origin, Allele_origin, int, CVariantProperties::TAllele_origin,
              CVariantProperties::TAllele_origin, "allele-origin", "allele-origin")
VORN_REDIRECT(Allele_state, Allele_state, int, CVariantProperties::TAllele_state,
              CVariantProperties::TAllele_state, "allele-state", "allele-state")
VORN_REDIRECT(Allele_frequency, Allele_frequency, double, double, double,
              "allele-frequency", "allele-frequency")
VORN_REDIRECT(Is_ancestral_allele, Is_ancestral_allele, bool, bool, bool,
              "is-ancestral-allele", "is-ancestral-allele")

#undef VORN_REDIRECT

#define VORN_REFUSE(Ret, Name, Args, Const, label) \
    Ret CVariation_ref::Name Args Const { s_Unsupported(label); }

VORN_REFUSE(bool, IsSetPopulation_data, (void), const, "IsSetPopulation_data")
VORN_REFUSE(bool, CanGetPopulation_data, (void), const, "CanGetPopulation_data")
VORN_REFUSE(void, ResetPopulation_data, (void), , "ResetPopulation_data")
VORN_REFUSE(const CVariation_ref::TPopulation_data&, GetPopulation_data, (void), const,
            "GetPopulation_data")
VORN_REFUSE(CVariation_ref::TPopulation_data&, SetPopulation_data, (void), ,
            "SetPopulation_data")
VORN_REFUSE(bool, IsSetClinical_test, (void), const, "IsSetClinical_test")
VORN_REFUSE(bool, CanGetClinical_test, (void), const, "CanGetClinical_test")
VORN_REFUSE(void, ResetClinical_test, (void), , "ResetClinical_test")
VORN_REFUSE(const CVariation_ref::TClinical_test&, GetClinical_test, (void), const,
            "GetClinical_test")
VORN_REFUSE(CVariation_ref::TClinical_test&, SetClinical_test, (void), , "SetClinical_test")
VORN_REFUSE(bool, IsSetPub, (void), const, "IsSetPub")
VORN_REFUSE(bool, CanGetPub, (void), const, "CanGetPub")
VORN_REFUSE(void, ResetPub, (void), , "ResetPub")
VORN_REFUSE(const CVariation_ref::TPub&, GetPub, (void), const, "GetPub")
VORN_REFUSE(void, SetPub, (TPub&), , "SetPub")
VORN_REFUSE(CVariation_ref::TPub&, SetPub, (void), , "SetPub")

#undef VORN_REFUSE

void CVariation_ref::SetSNV(const CSeq_data& base, CRef<CDelta_item> prefix_item)
{
    CVariation_inst& inst = s_Instance(*this, CVariation_inst::eType_snv);
    // A null prefix is simply left out. One that is given is pushed first, because it has to stand
    // before the literal in the list.
    if (prefix_item) {
        inst.SetDelta().push_back(prefix_item);
    }
    // The length is fixed at 1, so the data passed in should hold a single base.
    inst.SetDelta().push_back(s_LiteralItem(base, 1));
}

void CVariation_ref::SetMNP(const CSeq_data& bases, TSeqPos count,
                            CRef<CDelta_item> prefix_item)
{
    CVariation_inst& inst = s_Instance(*this, CVariation_inst::eType_mnp);
    if (prefix_item) {
        inst.SetDelta().push_back(prefix_item);
    }
    // The count becomes the literal's length and must match the bases in the data; ACG, for
    // example, needs 3.
    inst.SetDelta().push_back(s_LiteralItem(bases, count));
}

// A missense change replaces one residue, so the literal has length 1 and there is no prefix item.
void CVariation_ref::SetMissense(const CSeq_data& residue)
{
    s_Instance(*this, CVariation_inst::eType_prot_missense)
        .SetDelta().push_back(s_LiteralItem(residue, 1));
}

// The type says it all: s_Instance has emptied the delta and no item is added. s_SetAlleles also
// calls this for the deletion half of a compound set.
void CVariation_ref::SetDeletion(void)
{
    s_Instance(*this, CVariation_inst::eType_del);
}

// States that something is inserted without saying what, by an item that has the ins-before action
// and no sequence. The overload that takes a string stores the inserted sequence.
void CVariation_ref::SetInsertion(void)
{
    CRef<CDelta_item> item = s_Item();
    item->SetAction(CDelta_item::eAction_ins_before);
    s_Instance(*this, CVariation_inst::eType_ins).SetDelta().push_back(item);
}

// A duplication is stored as an insertion, so IsInsertion answers true for it. Its core is a
// "this" item with multiplier 2, meaning two copies where there was one, and the optional items go
// before and after it in the list.
void CVariation_ref::SetDuplication(CRef<CDelta_item> before_item,
                                    CRef<CDelta_item> after_item)
{
    CVariation_inst::TDelta& delta = s_Instance(*this, CVariation_inst::eType_ins).SetDelta();
    if (before_item) {
        delta.push_back(before_item);
    }
    CRef<CDelta_item> item = s_ThisItem();
    item->SetMultiplier(2);
    delta.push_back(item);
    if (after_item) {
        delta.push_back(after_item);
    }
}

void CVariation_ref::SetIdentity(CRef<CSeq_literal> literal, CRef<CDelta_item> before_item,
                                 CRef<CDelta_item> after_item)
{
    CVariation_inst& inst = SetData().SetInstance();
    inst.SetType(CVariation_inst::eType_identity);
    // The literal is required, unlike the two items around it, because it is dereferenced below.
    if (!literal) {
        CObject::ThrowNullPointerException();
    }
    CVariation_inst::TDelta& delta = inst.SetDelta();
    delta.clear();
    if (before_item) {
        delta.push_back(before_item);
    }
    CRef<CDelta_item> item = s_Item();
    item->SetSeq().SetLiteral(*literal);
    delta.push_back(item);
    if (after_item) {
        delta.push_back(after_item);
    }
    // A literal with sequence data marks the observation as asserted. One that gives only a length
    // leaves the observation as it was.
    if (literal->IsSetSeq_data()) {
        inst.SetObservation(CVariation_inst::eObservation_asserted);
    }
}

namespace {

// Starts a copy-number edit with a single "this" item and returns that item's fuzz for the caller
// to fill as a limit, a range or a list. The reference outlives the local handle because the delta
// list holds the same item.
CInt_fuzz& s_CnvFuzz(CVariation_ref& ref)
{
    CRef<CDelta_item> item = s_ThisItem();
    s_Instance(ref, CVariation_inst::eType_cnv).SetDelta().push_back(item);
    return item->SetMultiplier_fuzz();
}

} // namespace

// The limit "unk" states a change in copy number without a direction, so IsCNV is true while
// IsGain and IsLoss are both false.
void CVariation_ref::SetCNV(void)
{
    s_CnvFuzz(*this).SetLim(CInt_fuzz::eLim_unk);
}

void CVariation_ref::SetGain(void)
{
    // IsGain looks for exactly this limit, so the two must be changed together; the same holds for
    // "lt" in SetLoss and IsLoss.
    s_CnvFuzz(*this).SetLim(CInt_fuzz::eLim_gt);
}

void CVariation_ref::SetLoss(void)
{
    s_CnvFuzz(*this).SetLim(CInt_fuzz::eLim_lt);
}

// Copy number between two bounds: 3 and 5 are stored as min 3 and max 5. The bounds are not
// compared, so the caller must pass the lower one first. The fuzz is then a range, for which
// IsGain and IsLoss answer false.
void CVariation_ref::SetCNV(TSeqPos low, TSeqPos high)
{
    CInt_fuzz::TRange& range = s_CnvFuzz(*this).SetRange();
    range.SetMax(high);
    range.SetMin(low);
}

void CVariation_ref::SetCNV(const std::vector<TSeqPos>& copies)
{
    // The possible copy numbers are stored in the order given, with duplicates kept, and an empty
    // vector gives an empty list.
    CInt_fuzz::TAlt& alt = s_CnvFuzz(*this).SetAlt();
    alt.assign(copies.begin(), copies.end());
}

// The partner location is the only delta item; that it is read in the inverted direction is told
// by the type alone.
void CVariation_ref::SetInversion(const CSeq_loc& partner_loc)
{
    s_Instance(*this, CVariation_inst::eType_inverted_copy)
        .SetDelta().push_back(s_LocItem(partner_loc));
}

// Builds the same delta as SetInversion does, so only the type tells the two kinds of record
// apart.
void CVariation_ref::SetEversion(const CSeq_loc& partner_loc)
{
    s_Instance(*this, CVariation_inst::eType_everted_copy)
        .SetDelta().push_back(s_LocItem(partner_loc));
}

// Writes two items whose order matters: first the del-at action for what stands here, then the
// partner location that takes its place.
void CVariation_ref::SetTranslocation(const CSeq_loc& partner_loc)
{
    CVariation_inst::TDelta& delta =
        s_Instance(*this, CVariation_inst::eType_translocation).SetDelta();
    CRef<CDelta_item> del = s_Item();
    del->SetAction(CDelta_item::eAction_del_at);
    delta.push_back(del);
    delta.push_back(s_LocItem(partner_loc));
}

void CVariation_ref::SetSNV(const std::vector<std::string>& alleles, ESeqType alphabet)
{
    // s_SetAlleles appends to the list, so alleles from an earlier call have to go first. With "A"
    // and "G" the result is one instance with two literals; with "A" and "-" the instance selected
    // here gives way to a compound set.
    SetData().SetInstance().SetDelta().clear();
    s_SetAlleles(*this, alleles, alphabet, CVariation_inst::eType_snv);
}

// Takes the same path as the SNV overload. Each literal gets its length from its own string, so
// the alleles may differ in length.
void CVariation_ref::SetMNP(const std::vector<std::string>& alleles, ESeqType alphabet)
{
    SetData().SetInstance().SetDelta().clear();
    s_SetAlleles(*this, alleles, alphabet, CVariation_inst::eType_mnp);
}

void CVariation_ref::SetInsertion(const std::string& inserted, ESeqType alphabet)
{
    CVariation_inst::TDelta& delta = SetData().SetInstance().SetDelta();
    delta.clear();
    // The "this" item has to be in the list before s_SetAlleles appends the literal: "acg" gives
    // "this" followed by ACG with length 3.
    delta.push_back(s_ThisItem());
    s_SetAlleles(*this, std::vector<std::string>(1, inserted), alphabet,
                 CVariation_inst::eType_ins);
}

void CVariation_ref::SetDeletionInsertion(const std::string& inserted, ESeqType alphabet)
{
    CVariation_inst::TDelta& delta = SetData().SetInstance().SetDelta();
    delta.clear();
    CRef<CDelta_item> del = s_Item();
    del->SetAction(CDelta_item::eAction_del_at);
    // The deletion stands first and the inserted literal is appended behind it, so "tt" gives
    // del-at and then TT with length 2, under the delins type.
    delta.push_back(del);
    s_SetAlleles(*this, std::vector<std::string>(1, inserted), alphabet,
                 CVariation_inst::eType_delins);
}

namespace {

/// The one literal item of a repeat unit; a unit that gives none is refused
/// before anything changes.
CDelta_item& s_MicrosatelliteItem(CVariation_ref& ref, const std::string& unit)
{
    std::string clean = NStr::TruncateSpaces(unit);
    // These are the same conditions under which s_SetAlleles sees a deletion. Such a unit would
    // leave the delta empty, and the front item returned below would not exist.
    if (clean.empty() || clean == "-") {
        VORN_THROW(CException, eUnknown,
                   "CVariation_ref::SetMicrosatellite(): the repeat unit is empty");
    }
    ref.SetData().SetInstance().SetDelta().clear();
    s_SetAlleles(ref, std::vector<std::string>(1, unit), CVariation_ref::eSeqType_na,
                 CVariation_inst::eType_microsatellite);
    // The list was cleared and exactly one usable allele was passed, so the front item is the
    // literal of the unit.
    return *ref.SetData().SetInstance().SetDelta().front();
}

} // namespace

// The low count serves as the multiplier and the fuzz holds the whole range: unit CA with 5 and 9
// gives the literal CA, multiplier 5, min 5 and max 9. The caller must pass the lower count first.
void CVariation_ref::SetMicrosatellite(const std::string& unit, TSeqPos low, TSeqPos high)
{
    CDelta_item& item = s_MicrosatelliteItem(*this, unit);
    item.SetMultiplier(low);
    CInt_fuzz::TRange& range = item.SetMultiplier_fuzz().SetRange();
    range.SetMax(high);
    range.SetMin(low);
}

void CVariation_ref::SetMicrosatellite(const std::string& unit,
                                       const std::vector<TSeqPos>& counts)
{
    // Tested before the record is touched, so a refused call leaves it as it was, and the front
    // count read below is sure to exist.
    if (counts.empty()) {
        VORN_THROW(CException, eUnknown,
                   "CVariation_ref::SetMicrosatellite(): no observed count");
    }
    CDelta_item& item = s_MicrosatelliteItem(*this, unit);
    item.SetMultiplier(counts.front());
    // A single count is exact and needs no fuzz. With 5, 7 and 9 the multiplier is 5 and the
    // alternatives are 5, 7 and 9, the first count included.
    if (counts.size() > 1) {
        item.SetMultiplier_fuzz().SetAlt().assign(counts.begin(), counts.end());
    }
}

// A record that is already of this kind is left alone, so repeated calls do nothing; the two
// setters that follow have the same guard.
void CVariation_ref::SetUnknown(void)
{
    if (!IsUnknown()) {
        SetData().SetUnknown();
    }
}

void CVariation_ref::SetUniparentalDisomy(void)
{
    if (!IsUniparentalDisomy()) {
        SetData().SetUniparental_disomy();
    }
}

void CVariation_ref::SetComplex(void)
{
    if (!IsComplex()) {
        SetData().SetComplex();
    }
}

// Marks the record as a set of type "other". No variation is put into it here, so filling the list
// is left to the caller.
void CVariation_ref::SetOther(void)
{
    TData::TSet& set = SetData().SetSet();
    set.SetType(TData::TSet::eData_set_type_other);
    set.SetVariations();
}

bool CVariation_ref::IsUnknown(void) const
{
    return IsSetData() && GetData().IsUnknown();
}

bool CVariation_ref::IsUniparentalDisomy(void) const
{
    return IsSetData() && GetData().IsUniparental_disomy();
}

bool CVariation_ref::IsComplex(void) const
{
    return IsSetData() && GetData().IsComplex();
}

// Being a set is not enough, since s_SetAlleles makes sets of the compound type; these answer
// false here.
bool CVariation_ref::IsOther(void) const
{
    return IsSetData() && GetData().IsSet() &&
        GetData().GetSet().GetType() == TData::TSet::eData_set_type_other;
}

// Also true for a set with at least one snv member, the shape that SetSNV makes from "A" and "-".
// The members are tested with s_IsType and not with this method, so sets within the set are not
// searched.
bool CVariation_ref::IsSNV(void) const
{
    if (s_IsType(*this, CVariation_inst::eType_snv)) {
        return true;
    }
    if (IsSetData() && GetData().IsSet() && GetData().GetSet().IsSetVariations()) {
        for (const CRef<CVariation_ref>& v : GetData().GetSet().GetVariations()) {
            if (s_IsType(*v, CVariation_inst::eType_snv)) {
                return true;
            }
        }
    }
    return false;
}

// This and the other plain type queries below look at the record's own instance and not at the
// members of a set.
bool CVariation_ref::IsMNP(void) const { return s_IsType(*this, CVariation_inst::eType_mnp); }
bool CVariation_ref::IsDeletion(void) const { return s_IsType(*this, CVariation_inst::eType_del); }
bool CVariation_ref::IsInsertion(void) const { return s_IsType(*this, CVariation_inst::eType_ins); }
bool CVariation_ref::IsDeletionInsertion(void) const
{
    return s_IsType(*this, CVariation_inst::eType_delins);
}
bool CVariation_ref::IsMicrosatellite(void) const
{
    return s_IsType(*this, CVariation_inst::eType_microsatellite);
}
bool CVariation_ref::IsCNV(void) const { return s_IsType(*this, CVariation_inst::eType_cnv); }
// A gain is a copy-number instance with the limit "gt", so IsCNV is true for it as well.
bool CVariation_ref::IsGain(void) const { return s_IsCnvLim(*this, CInt_fuzz::eLim_gt); }
bool CVariation_ref::IsLoss(void) const { return s_IsCnvLim(*this, CInt_fuzz::eLim_lt); }
bool CVariation_ref::IsInversion(void) const
{
    return s_IsType(*this, CVariation_inst::eType_inverted_copy);
}
bool CVariation_ref::IsEversion(void) const
{
    return s_IsType(*this, CVariation_inst::eType_everted_copy);
}
// Goes by the type alone; the del-at item and the partner location are not checked.
bool CVariation_ref::IsTranslocation(void) const
{
    return s_IsType(*this, CVariation_inst::eType_translocation);
}

} // namespace objects
} // namespace vorn
