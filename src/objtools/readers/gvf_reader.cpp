// GVF lines to variation features: required attributes, pragmas, locations
// with fuzz, the attribute extension and the variation of each variant type.

#include <objtools/readers/gvf_reader.hpp>

#include <corelib/vornstr.hpp>
#include <objects/general/Dbtag.hpp>
#include <objects/general/Int_fuzz.hpp>
#include <objects/general/Object_id.hpp>
#include <objects/general/User_object.hpp>
#include <objects/seq/Annot_descr.hpp>
#include <objects/seq/Annot_id.hpp>
#include <objects/seq/IUPACna.hpp>
#include <objects/seq/Seq_data.hpp>
#include <objects/seq/Seq_literal.hpp>
#include <objects/seqfeat/Delta_item.hpp>
#include <objects/seqfeat/SeqFeatData.hpp>
#include <objects/seqfeat/Variation_inst.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objects/seqloc/Seq_loc.hpp>
#include <objects/seqloc/Seq_point.hpp>

#include <algorithm>
#include <memory>

namespace vorn {
namespace objects {

namespace {

typedef CVariation_ref::TData::TSet TVariationSet;

[[noreturn]] void s_ThrowBadValue(const std::string& message)
{
    // The unique_ptr owns the created exception and frees it while the stack unwinds. No record is
    // at hand here, so 0 is passed for the line number.
    std::unique_ptr<CObjReaderLineException> error(CObjReaderLineException::Create(
        eDiag_Error, 0, message, ILineError::eProblem_BadQualifierValue));
    error->Throw();
    throw; // not reached: Throw always throws
}

// Turns the conversion's exception into a return value. On failure "value" keeps what it held,
// since the assignment is never reached.
bool s_ToUInt(const std::string& text, unsigned int& value)
{
    try {
        value = NStr::StringToUInt(text);
        return true;
    } catch (const CStringException&) {
        return false;
    }
}

// "lower,upper", 1-based, either side "." for an open bound.
bool s_SetRangeFuzz(const std::string& value, CInt_fuzz& fuzz)
{
    std::vector<std::string> bounds;
    NStr::Split(value, ",", bounds);
    // Exactly two parts are required, so a lone number or a third value is refused.
    if (bounds.size() != 2) {
        return false;
    }
    unsigned int lower = 0;
    unsigned int upper = 0;
    // An open upper bound becomes the limit "greater than". The lower bound must still be a
    // number, though its value is not stored: "100,." sets eLim_gt, while ".,." fails because "."
    // does not convert.
    if (bounds[1] == ".") {
        if (!s_ToUInt(bounds[0], lower)) {
            return false;
        }
        fuzz.SetLim(CInt_fuzz::eLim_gt);
    } else if (bounds[0] == ".") {
        if (!s_ToUInt(bounds[1], upper)) {
            return false;
        }
        fuzz.SetLim(CInt_fuzz::eLim_lt);
    } else {
        if (!s_ToUInt(bounds[0], lower) || !s_ToUInt(bounds[1], upper)) {
            return false;
        }
        // The attribute counts from 1 and the fuzz from 0, so both ends move down by one:
        // "101,110" gives a minimum of 100 and a maximum of 109.
        fuzz.SetRange().SetMin(lower - 1);
        fuzz.SetRange().SetMax(upper - 1);
    }
    return true;
}

// Keeps the stored length in step with the bases: "ACG" gives a literal of length 3.
CRef<CDelta_item> s_LiteralItem(const std::string& bases)
{
    CRef<CDelta_item> item(new CDelta_item);
    CSeq_literal& literal = item->SetSeq().SetLiteral();
    literal.SetLength(static_cast<TSeqPos>(bases.size()));
    literal.SetSeq_data().SetIupacna(CIUPACna(bases));
    return item;
}

// Stands for the sequence at the feature's own location, so no bases are needed. For eAction_morph
// the action field is left unset; other actions are written out.
CRef<CDelta_item> s_ThisItem(CDelta_item::EAction action)
{
    CRef<CDelta_item> item(new CDelta_item);
    item->SetSeq().SetThis();
    if (action != CDelta_item::eAction_morph) {
        item->SetAction(action);
    }
    return item;
}

// The reference starts as asserted only. s_ReferenceSeen widens that if one of the line's alleles
// turns out to equal it.
CRef<CVariation_ref> s_Reference(CRef<CDelta_item> item)
{
    CRef<CVariation_ref> reference(new CVariation_ref);
    CVariation_inst& inst = reference->SetData().SetInstance();
    inst.SetType(CVariation_inst::eType_identity);
    inst.SetDelta().push_back(item);
    inst.SetObservation(CVariation_inst::eObservation_asserted);
    return reference;
}

// Rearrangements name no partner location.
CRef<CSeq_loc> s_NullLocation(void)
{
    CRef<CSeq_loc> location(new CSeq_loc);
    location->SetNull();
    return location;
}

std::vector<std::string> s_DistinctAlleles(const std::string& variants)
{
    std::vector<std::string> alleles;
    NStr::Split(variants, ",", alleles);
    // Sorting is needed because std::unique removes only neighbouring duplicates: "A,T,A" is
    // sorted to A, A, T and reduced to A, T. It also means that entries follow the sorted order,
    // not the order in the line.
    std::sort(alleles.begin(), alleles.end());
    alleles.erase(std::unique(alleles.begin(), alleles.end()), alleles.end());
    return alleles;
}

// Callers count the alleles before setting aside the one that equals the reference. With reference
// A, "A,G" counts two and is heterozygous, while "G,G" reduces to one and is homozygous.
CVariantProperties::EAllele_state s_StateFor(size_t distinct)
{
    return distinct == 1 ? CVariantProperties::eAllele_state_homozygous
                         : CVariantProperties::eAllele_state_heterozygous;
}

// An allele that is the reference marks the reference as seen.
void s_ReferenceSeen(CVariation_ref* reference, CVariantProperties::EAllele_state state)
{
    // The pointer is null when the line gave no Reference_seq. Otherwise both observation bits are
    // set, asserted and variant, because the reference was also observed as an allele.
    if (reference) {
        reference->SetVariant_prop().SetAllele_state(state);
        reference->SetData().SetInstance().SetObservation(
            static_cast<CVariation_inst::TObservation>(CVariation_inst::eObservation_asserted |
                                                       CVariation_inst::eObservation_variant));
    }
}

// The caller fills in the instance's type and delta first; this adds what all observed alleles
// share and appends the entry to the package.
void s_AddAllele(CVariation_ref& variation, CRef<CVariation_ref> allele,
                 CVariantProperties::EAllele_state state)
{
    allele->SetVariant_prop().SetAllele_state(state);
    allele->SetData().SetInstance().SetObservation(CVariation_inst::eObservation_variant);
    variation.SetData().SetSet().SetVariations().push_back(allele);
}

} // namespace


// Runs after the GFF3 step, so type remapping and key spelling are already applied when the
// attributes are looked up. A missing attribute ends in false if the listener accepts the error,
// and in an exception if it does not.
bool CGvfReadRecord::AssignFromGff(const std::string& line)
{
    if (!CGff3ReadRecord::AssignFromGff(line)) {
        return false;
    }
    if (!m_attributes.count("ID")) {
        xTraceError(eDiag_Critical, "Required attribute ID missing. Import aborted.");
        return false;
    }
    if (!m_attributes.count("Variant_seq") || !m_attributes.count("Reference_seq")) {
        xTraceError(eDiag_Critical, "Required attribute Reference_seq and/or Variant_seq "
                                    "missing. Import aborted.");
        return false;
    }
    return true;
}

bool CGvfReadRecord::x_AssignAttributesFromGff(const std::string&,
                                               const std::string& attributes)
{
    std::vector<std::string> pieces;
    x_SplitGffAttributes(attributes, pieces);
    for (const auto& piece : pieces) {
        std::string key;
        std::string value;
        // The "=" form is tried first, so "Note=a b" splits at the equals sign and keeps its blank
        // in the value. The blank serves as separator only for pieces without "=". One piece that
        // fits neither form fails the whole line.
        if (!NStr::SplitInTwo(piece, "=", key, value) &&
            !NStr::SplitInTwo(piece, " ", key, value)) {
            return false;
        }
        // The key is normalized before the comparison below, so a "db_xref" is also recognized as
        // Dbxref.
        key = x_NormalizedAttributeKey(CTempStringEx(key.data(), key.size()));
        value = xNormalizedAttributeValue(CTempStringEx(value.data(), value.size()));
        if (key.empty() && value.empty()) {
            continue;
        }
        auto it = m_attributes.find(key);
        // Repeated Dbxref values are collected: "a:1" followed by "b:2" gives "a:1;b:2". For other
        // keys the last value replaces the earlier one.
        if (key == "Dbxref" && it != m_attributes.end()) {
            it->second += ";" + value;
        } else {
            m_attributes[key] = value;
        }
    }
    return true;
}

void CGvfReadRecord::xTraceError(EDiagSev severity, const std::string& message)
{
    std::unique_ptr<CObjReaderLineException> error(CObjReaderLineException::Create(
        severity, m_uLineNumber, message, ILineError::eProblem_GeneralParsingError));
    // An error is thrown when there is no listener or when the listener refuses it. If it is
    // accepted, control returns and the caller has to reject the line itself.
    if (!m_pMessageListener || !m_pMessageListener->PutError(*error)) {
        error->Throw();
    }
}

const std::map<std::string, CVariantProperties_Base::EAllele_state>& s_AlleleStateMap(void)
{
    // Filled as it is made, so no lookup can see it half-built.
    static const std::map<std::string, CVariantProperties_Base::EAllele_state> table = {
        {"heterozygous", CVariantProperties::eAllele_state_heterozygous},
        {"homozygous", CVariantProperties::eAllele_state_homozygous},
        {"hemizygous", CVariantProperties::eAllele_state_hemizygous}};
    return table;
}


CGvfReader::CGvfReader(unsigned int flags, const std::string& name, const std::string& title)
    : CGff3Reader(flags, name, title, &CReadUtil::AsSeqId)
{
}

CGvfReader::~CGvfReader(void)
{
    m_Pragmas.Reset();
}

CGff2Record* CGvfReader::x_CreateRecord(void)
{
    // The line number goes into the record so that xTraceError can name the line; the caller owns
    // the record.
    return new CGvfReadRecord(m_uLineNumber);
}

bool CGvfReader::xParseStructuredComment(const std::string& line)
{
    if (!CGff2Reader::xParseStructuredComment(line)) {
        return false;
    }
    if (!m_Pragmas) {
        m_Pragmas.Reset(new CAnnotdesc);
        m_Pragmas->SetUser().SetType().SetStr("gvf-import-pragmas");
    }
    std::string label;
    std::string value;
    // The first two characters, the "##", are cut off and the rest is split at the blank:
    // "##gvf-version 1.06" is stored as field "gvf-version" with value "1.06".
    NStr::SplitInTwo(line.substr(2), " ", label, value);
    m_Pragmas->SetUser().AddField(label, value);
    return true;
}

// Works on a local record, which is enough because the feature takes what it needs from it.
// m_RecordCount rises only for lines that made it into the annotation.
bool CGvfReader::xParseFeature(const std::string& line, CRef<CSeq_annot>& annot,
                               ILineErrorListener* listener)
{
    CGvfReadRecord record(m_uLineNumber);
    if (!record.AssignFromGff(line)) {
        return false;
    }
    if (!x_MergeRecord(record, annot, listener)) {
        return false;
    }
    ++m_RecordCount;
    return true;
}

// The feature is filled apart from the annotation and appended last, so a failing step leaves the
// annotation as it was. The steps run in order and stop at the first failure.
bool CGvfReader::x_MergeRecord(const CGvfReadRecord& record, CRef<CSeq_annot> annot,
                               ILineErrorListener* listener)
{
    if (!record.SanityCheck()) {
        return false;
    }
    CRef<CSeq_feat> feature(new CSeq_feat);
    if (!x_FeatureSetLocation(record, feature) || !x_FeatureSetVariation(record, feature) ||
        !x_FeatureSetExt(record, feature, listener)) {
        return false;
    }
    annot->SetData().SetFtable().push_back(feature);
    return true;
}

// Chooses between interval and point by the coordinates and adds fuzz from the range attributes. A
// bad range throws instead of returning false, with "prefix" telling in the message which caller
// it came from; the half-filled location must then be discarded.
bool CGvfReader::xSetLocation(const CGff2Record& record, CSeq_loc& location,
                              const std::string& prefix)
{
    CRef<CSeq_id> id = mSeqIdResolve(record.Id(), m_iFlags, true);
    const TSeqPos start = static_cast<TSeqPos>(record.SeqStart());
    const TSeqPos stop = static_cast<TSeqPos>(record.SeqStop());
    std::string start_range;
    std::string end_range;
    const bool has_start = record.GetAttribute("Start_range", start_range);
    const bool has_end = record.GetAttribute("End_range", end_range);

    if (start < stop) {
        CSeq_interval& interval = location.SetInt();
        interval.SetId(*id);
        interval.SetFrom(start);
        interval.SetTo(stop);
        if (record.IsSetStrand()) {
            interval.SetStrand(record.Strand());
        }
        // The test on has_start comes first for a reason: SetFuzz_from creates the fuzz as it is
        // called, so an interval without Start_range must not get that far.
        if (has_start && !s_SetRangeFuzz(start_range, interval.SetFuzz_from())) {
            s_ThrowBadValue(prefix + " Bad \"Start_range\" attribute (Start_range=" +
                            start_range + ").");
        }
        if (has_end && !s_SetRangeFuzz(end_range, interval.SetFuzz_to())) {
            s_ThrowBadValue(prefix + " Bad \"End_range\" attribute (End_range=" + end_range +
                            ").");
        }
        return true;
    }

    CSeq_point& point = location.SetPnt();
    point.SetId(*id);
    // For the type "insertion" the point moves one position up: start 99 gives point 100, while
    // other types keep 99.
    point.SetPoint(record.Type() == "insertion" ? start + 1 : start);
    if (record.IsSetStrand()) {
        location.SetStrand(record.Strand());
    }
    // A point has room for one fuzz only, so two ranges are accepted just when their texts are
    // identical.
    if (has_start && has_end && start_range != end_range) {
        s_ThrowBadValue(prefix + " Bad range attribute: Conflicting fuzz ranges for single "
                                 "point location.");
    }
    // Leaves before SetFuzz is called, so a point without a range carries no fuzz at all.
    if (!has_start && !has_end) {
        return true;
    }
    // If both ranges are present they are equal by now, so either one will do.
    const std::string& range = has_start ? start_range : end_range;
    if (!s_SetRangeFuzz(range, point.SetFuzz())) {
        s_ThrowBadValue(prefix + " Bad \"XXX_range\" attribute (XXX_range=" + range + ").");
    }
    return true;
}

// Uses the same start < stop test as xSetLocation. Equal coordinates count as a point.
bool CGvfReader::x_FeatureSetLocation(const CGff2Record& record, CRef<CSeq_feat> feature)
{
    return record.SeqStart() < record.SeqStop() ? xFeatureSetLocationInterval(record, feature)
                                                : xFeatureSetLocationPoint(record, feature);
}

bool CGvfReader::xFeatureSetLocationInterval(const CGff2Record& record,
                                             CRef<CSeq_feat> feature)
{
    CRef<CSeq_loc> location(new CSeq_loc);
    // Success is the only normal return; a bad range leaves as an exception before the location is
    // handed to the feature.
    xSetLocation(record, *location, "CGvfReader::x_FeatureSetLocation:");
    feature->SetLocation(*location);
    return true;
}

bool CGvfReader::xFeatureSetLocationPoint(const CGff2Record& record, CRef<CSeq_feat> feature)
{
    // Can share the interval path because xSetLocation itself tells points from intervals.
    return xFeatureSetLocationInterval(record, feature);
}

// Does the same work as the feature variant but fills a bare location; the prefix is what tells
// the two apart in error messages.
bool CGvfReader::x_SetLocation(const CGff2Record& record, CRef<CSeq_loc> location)
{
    return xSetLocation(record, *location, "CGvfReader::x_SetLocation:");
}

bool CGvfReader::x_SetLocationInterval(const CGff2Record& record, CRef<CSeq_loc> location)
{
    // The name does not force an interval: the coordinates decide, as for x_SetLocationPoint.
    return x_SetLocation(record, location);
}

bool CGvfReader::x_SetLocationPoint(const CGff2Record& record, CRef<CSeq_loc> location)
{
    return x_SetLocation(record, location);
}

// Keeps the line's attributes as text next to the structured variation, so details the variation
// has no place for are not lost. The alleles, for example, are kept as "custom-Variant_seq" and
// "custom-Reference_seq".
bool CGvfReader::x_FeatureSetExt(const CGff2Record& record, CRef<CSeq_feat> feature,
                                 ILineErrorListener*)
{
    static const std::map<std::string, std::string> kLabels = {
        {"ID", "id"}, {"Parent", "parent"}, {"Variant_reads", "variant-reads"},
        {"Variant_effect", "variant-effect"}, {"Total_reads", "total-reads"},
        {"Variant_copy_number", "variant-copy-number"},
        {"Reference_copy_number", "reference-copy-number"}, {"Phased", "phased"},
        {"Name", "name"}};
    CUser_object& ext = feature->SetExt();
    ext.SetType().SetStr("GvfAttributes");
    // Several input types end in the same kind of variation, so the type is stored here to tell
    // them apart.
    ext.AddField("orig-var-type", record.Type());
    // A lone "." marks an undefined column in GFF, so it is not stored as a source.
    if (record.Source() != ".") {
        ext.AddField("source", record.Source());
    }
    if (record.IsSetScore()) {
        ext.AddField("score", record.Score());
    }
    for (const auto& attr : record.Attributes()) {
        const std::string& key = attr.first;
        // These have readers of their own: xSetLocation turns the ranges into fuzz, and
        // xVariationSetProperties reads "validated".
        if (key == "Start_range" || key == "End_range" || key == "validated") {
            continue;
        }
        auto label = kLabels.find(key);
        // Known keys get their fixed label and others are marked as custom: "Variant_reads"
        // becomes "variant-reads", and "Dbxref" becomes "custom-Dbxref".
        ext.AddField(label != kLabels.end() ? label->second : "custom-" + key, attr.second);
    }
    return true;
}

void CGvfReader::xPostProcessAnnot(CRef<CSeq_annot>& annot, ILineErrorListener* listener)
{
    xAddConversionInfo(annot, listener);
    xAssignTrackData(annot);
    xAssignAnnotId(annot, std::string());
    if (m_Pragmas) {
        annot->SetDesc().Set().push_back(m_Pragmas);
    }
}

// Returns the annotation whose single local id equals the given string, or makes one. The search
// gives up with a null reference at the first annotation that does not have exactly one local id,
// so callers must check the result.
CRef<CSeq_annot> CGvfReader::x_GetAnnotById(std::list<CRef<CSeq_annot>>& annots,
                                            const std::string& id)
{
    for (const auto& annot : annots) {
        if (!annot->IsSetId() || annot->GetId().size() != 1 ||
            !annot->GetId().front()->IsLocal()) {
            return CRef<CSeq_annot>();
        }
        const CObject_id& local = annot->GetId().front()->GetLocal();
        if (local.IsStr() && local.GetStr() == id) {
            return annot;
        }
    }
    CRef<CSeq_annot> annot(new CSeq_annot);
    CRef<CAnnot_id> annot_id(new CAnnot_id);
    annot_id->SetLocal().SetStr(id);
    annot->SetId().push_back(annot_id);
    annot->SetData().SetFtable();
    xAddAnnotDescriptors(*annot);
    if (m_Pragmas) {
        annot->SetDesc().Set().push_back(m_Pragmas);
    }
    // New annotations go to the front, so a run of lines with the same id finds its annotation at
    // the first step.
    annots.push_front(annot);
    return annot;
}

bool CGvfReader::x_GetNameAttribute(const CGff2Record& record, std::string& name) const
{
    return record.GetAttribute("Name", name);
}

bool CGvfReader::x_IsStumpaCall(const std::string& name) const
{
    // Matches anywhere in the name and is case-sensitive: "nssv12" matches, "nsv12" does not. The
    // answer decides whether a mobile_element_deletion is stored as a deletion or as a loss.
    return name.find("ssv") != std::string::npos;
}

// Variations.

bool CGvfReader::x_FeatureSetVariation(const CGff2Record& record, CRef<CSeq_feat> feature)
{
    CRef<CVariation_ref> variation(new CVariation_ref);
    // The dispatch compares lower-case names, so "SNV" and "snv" are treated alike.
    std::string type = record.Type();
    NStr::ToLower(type);
    std::string name;
    // Without a Name attribute the string stays empty, and x_IsStumpaCall then answers false.
    x_GetNameAttribute(record, name);

    auto in = [&](std::initializer_list<const char*> names) {
        for (const char* n : names) {
            if (type == n) return true;
        }
        return false;
    };
    bool ok = false;
    if (type == "snv") {
        ok = xVariationMakeSNV(record, variation);
    } else if (in({"insertion", "alu_insertion", "line1_insertion", "sva_insertion",
                   "mobile_element_insertion", "mobile_sequence_insertion",
                   "novel_sequence_insertion"})) {
        ok = xVariationMakeInsertions(record, variation);
    } else if (in({"deletion", "alu_deletion", "line1_deletion", "sva_deletion",
                   "herv_deletion"}) ||
               (type == "mobile_element_deletion" && x_IsStumpaCall(name))) {
        // A mobile_element_deletion comes here only if its name contains "ssv". Otherwise it falls
        // through to xVariationMakeCNV, which records a loss.
        ok = xVariationMakeDeletions(record, variation);
    } else if (type == "indel") {
        ok = xVariationMakeIndels(record, variation);
    } else if (type == "inversion") {
        ok = xVariationMakeInversions(record, variation);
    } else if (type == "tandem_duplication") {
        ok = xVariationMakeEversions(record, variation);
    } else if (in({"translocation", "interchromosomal_translocation",
                   "intrachromosomal_translocation"})) {
        ok = xVariationMakeTranslocations(record, variation);
    } else if (in({"complex", "complex_substitution", "complex_chromosomal_rearrangement",
                   "complex_sequence_alteration"})) {
        ok = xVariationMakeComplex(record, variation);
    } else if (in({"unknown", "other", "sequence_alteration"})) {
        ok = xVariationMakeUnknown(record, variation);
    } else {
        // This branch also receives types that no branch above knows. xVariationMakeCNV throws for
        // those it does not know either, so an unknown type is reported and not stored.
        ok = xVariationMakeCNV(record, variation);
    }
    if (!ok) {
        return false;
    }
    // Set only after success, so a partly built variation never reaches the feature.
    feature->SetData().SetVariation(*variation);
    return true;
}

// Selects the package that the allele-based makers append their entries to, so it has to run
// before them. The id, parent, name and properties sit beside the data and do not depend on the
// kind of variation.
bool CGvfReader::xVariationSetCommon(const CGff2Record& record, CRef<CVariation_ref> variation)
{
    variation->SetData().SetSet().SetType(TVariationSet::eData_set_type_package);
    return xVariationSetId(record, variation) && xVariationSetParent(record, variation) &&
           xVariationSetName(record, variation) && xVariationSetProperties(record, variation);
}

bool CGvfReader::xVariationSetId(const CGff2Record& record, CRef<CVariation_ref> variation)
{
    std::string id;
    if (record.GetAttribute("ID", id)) {
        // The source column serves as the database and the ID as the tag within it: source S with
        // ID v1 reads as S:v1.
        variation->SetId().SetDb(record.Source());
        variation->SetId().SetTag().SetStr(id);
    }
    return true;
}

bool CGvfReader::xVariationSetParent(const CGff2Record& record,
                                     CRef<CVariation_ref> variation)
{
    std::string parent;
    if (record.GetAttribute("Parent", parent)) {
        // Uses the line's own source, as xVariationSetId does, so the reference matches a parent
        // that came from the same source.
        variation->SetParent_id().SetDb(record.Source());
        variation->SetParent_id().SetTag().SetStr(parent);
    }
    return true;
}

bool CGvfReader::xVariationSetName(const CGff2Record& record, CRef<CVariation_ref> variation)
{
    std::string name;
    if (record.GetAttribute("Name", name)) {
        variation->SetName(name);
    }
    return true;
}

bool CGvfReader::xVariationSetProperties(const CGff2Record& record,
                                         CRef<CVariation_ref> variation)
{
    std::string value;
    if (record.GetAttribute("Genotype", value)) {
        const auto& states = s_AlleleStateMap();
        auto it = states.find(value);
        // The lookup is case-sensitive. A Genotype outside the three known words is recorded as
        // "other", while a missing Genotype sets no state.
        variation->SetVariant_prop().SetAllele_state(
            it != states.end() ? it->second : CVariantProperties::eAllele_state_other);
    }
    if (record.GetAttribute("validated", value)) {
        // Only "1" and "0" are taken. Another value leaves the field unset, which stays distinct
        // from false.
        if (value == "1") {
            variation->SetVariant_prop().SetOther_validation(true);
        } else if (value == "0") {
            variation->SetVariant_prop().SetOther_validation(false);
        }
    }
    return true;
}

bool CGvfReader::xVariationMakeSNV(const CGff2Record& record, CRef<CVariation_ref> variation)
{
    // The order counts: xVariationSetCommon sets up the package that the alleles are then added
    // to.
    return xVariationSetCommon(record, variation) && xVariationSetSnvs(record, variation);
}

// For Reference_seq=A and Variant_seq=A,G the package ends with two entries: the reference A,
// marked as also observed, and an SNV to G, both heterozygous.
bool CGvfReader::xVariationSetSnvs(const CGff2Record& record, CRef<CVariation_ref> variation)
{
    std::string reference_seq;
    CRef<CVariation_ref> reference;
    if (record.GetAttribute("Reference_seq", reference_seq)) {
        reference = s_Reference(s_LiteralItem(reference_seq));
        variation->SetData().SetSet().SetVariations().push_back(reference);
    }
    std::string variants;
    if (record.GetAttribute("Variant_seq", variants)) {
        const auto alleles = s_DistinctAlleles(variants);
        const auto state = s_StateFor(alleles.size());
        for (const auto& allele : alleles) {
            // An allele equal to the reference is no change, so it only updates the reference
            // entry and gets none of its own.
            if (allele == reference_seq) {
                s_ReferenceSeen(reference.GetPointer(), state);
                continue;
            }
            CRef<CVariation_ref> snv(new CVariation_ref);
            snv->SetSNV(std::vector<std::string>{allele}, CVariation_ref::eSeqType_na);
            // Set after SetSNV, so the type ends as snv whichever one that call chose.
            snv->SetData().SetInstance().SetType(CVariation_inst::eType_snv);
            s_AddAllele(*variation, snv, state);
        }
    }
    return true;
}

bool CGvfReader::xVariationMakeInsertions(const CGff2Record& record,
                                          CRef<CVariation_ref> variation)
{
    return xVariationSetCommon(record, variation) &&
           xVariationSetInsertions(record, variation);
}

bool CGvfReader::xVariationSetInsertions(const CGff2Record& record,
                                         CRef<CVariation_ref> variation)
{
    // Nothing is replaced by an insertion, so the reference is the location itself and
    // Reference_seq is not read here.
    CRef<CVariation_ref> reference = s_Reference(s_ThisItem(CDelta_item::eAction_morph));
    variation->SetData().SetSet().SetVariations().push_back(reference);
    std::string variants;
    if (record.GetAttribute("Variant_seq", variants)) {
        const auto alleles = s_DistinctAlleles(variants);
        const auto state = s_StateFor(alleles.size());
        for (const auto& allele : alleles) {
            // "-" means that nothing was inserted, which is the reference state. "-,TTA" marks the
            // reference as observed and adds one insertion of length 3, both heterozygous.
            if (allele == "-") {
                s_ReferenceSeen(reference.GetPointer(), state);
                continue;
            }
            CRef<CVariation_ref> ins(new CVariation_ref);
            CVariation_inst& inst = ins->SetData().SetInstance();
            CRef<CDelta_item> item = s_LiteralItem(allele);
            // The action places the new bases before the location, leaving the sequence there in
            // place.
            item->SetAction(CDelta_item::eAction_ins_before);
            inst.SetDelta().push_back(item);
            inst.SetType(CVariation_inst::eType_ins);
            s_AddAllele(*variation, ins, state);
        }
    }
    return true;
}

bool CGvfReader::xVariationMakeDeletions(const CGff2Record& record,
                                         CRef<CVariation_ref> variation)
{
    return xVariationSetCommon(record, variation) &&
           xVariationSetDeletions(record, variation);
}

bool CGvfReader::xVariationSetDeletions(const CGff2Record& record,
                                        CRef<CVariation_ref> variation)
{
    std::string reference_seq;
    // Unlike the SNV and insertion paths, this one refuses the line when either sequence attribute
    // is missing. The variation may be partly filled by then, but the caller drops it.
    if (!record.GetAttribute("Reference_seq", reference_seq)) {
        return false;
    }
    CRef<CVariation_ref> reference = s_Reference(s_LiteralItem(reference_seq));
    variation->SetData().SetSet().SetVariations().push_back(reference);
    std::string variants;
    if (!record.GetAttribute("Variant_seq", variants)) {
        return false;
    }
    const auto alleles = s_DistinctAlleles(variants);
    const auto state = s_StateFor(alleles.size());
    for (const auto& allele : alleles) {
        // An allele that differs from the reference counts as a deletion of the whole location,
        // and its text is not stored in the entry. Reference_seq=ACG with Variant_seq=- gives one
        // homozygous deletion.
        if (allele == reference_seq) {
            s_ReferenceSeen(reference.GetPointer(), state);
            continue;
        }
        CRef<CVariation_ref> del(new CVariation_ref);
        CVariation_inst& inst = del->SetData().SetInstance();
        inst.SetDelta().push_back(s_ThisItem(CDelta_item::eAction_del_at));
        inst.SetType(CVariation_inst::eType_del);
        s_AddAllele(*variation, del, state);
    }
    return true;
}

bool CGvfReader::xVariationMakeIndels(const CGff2Record& record,
                                      CRef<CVariation_ref> variation)
{
    if (!xVariationSetCommon(record, variation)) {
        return false;
    }
    // The alleles are not split for indels. Their text stays available through the extension that
    // x_FeatureSetExt writes.
    variation->SetDeletionInsertion(std::string(), CVariation_ref::eSeqType_na);
    variation->SetData().SetInstance().SetType(CVariation_inst::eType_delins);
    return true;
}

bool CGvfReader::xVariationMakeInversions(const CGff2Record& record,
                                          CRef<CVariation_ref> variation)
{
    if (!xVariationSetCommon(record, variation)) {
        return false;
    }
    variation->SetInversion(*s_NullLocation());
    return true;
}

bool CGvfReader::xVariationMakeEversions(const CGff2Record& record,
                                         CRef<CVariation_ref> variation)
{
    if (!xVariationSetCommon(record, variation)) {
        return false;
    }
    // A tandem duplication is represented as an eversion, unlike the plain "duplication" that
    // xVariationMakeCNV records as a gain.
    variation->SetEversion(*s_NullLocation());
    return true;
}

bool CGvfReader::xVariationMakeTranslocations(const CGff2Record& record,
                                              CRef<CVariation_ref> variation)
{
    if (!xVariationSetCommon(record, variation)) {
        return false;
    }
    variation->SetTranslocation(*s_NullLocation());
    return true;
}

bool CGvfReader::xVariationMakeComplex(const CGff2Record& record,
                                       CRef<CVariation_ref> variation)
{
    if (!xVariationSetCommon(record, variation)) {
        return false;
    }
    // Four input types end here without further detail; "orig-var-type" in the extension still
    // tells which one it was.
    variation->SetComplex();
    return true;
}

bool CGvfReader::xVariationMakeUnknown(const CGff2Record& record,
                                       CRef<CVariation_ref> variation)
{
    if (!xVariationSetCommon(record, variation)) {
        return false;
    }
    // "unknown", "other" and "sequence_alteration" are all stored as unknown, again told apart
    // only by the extension.
    variation->SetUnknown();
    return true;
}

bool CGvfReader::xVariationMakeCNV(const CGff2Record& record, CRef<CVariation_ref> variation)
{
    // Calls the three setters directly instead of xVariationSetCommon, so the data is not made a
    // package: a copy number change has no list of alleles here.
    if (!xVariationSetId(record, variation) || !xVariationSetParent(record, variation) ||
        !xVariationSetName(record, variation)) {
        return false;
    }
    std::string name;
    x_GetNameAttribute(record, name);
    std::string type = record.Type();
    NStr::ToLower(type);
    if (type == "cnv" || type == "copy_number_variation") {
        variation->SetCNV();
    } else if (type == "gain" || type == "copy_number_gain" || type == "duplication") {
        variation->SetGain();
    } else if (type == "loss" || type == "copy_number_loss" ||
               (type == "mobile_element_deletion" && !x_IsStumpaCall(name))) {
        variation->SetLoss();
    } else if (type == "loss_of_heterozygosity") {
        // Recorded as a loss plus an explicit consequence, which is what distinguishes it from a
        // plain copy number loss.
        variation->SetLoss();
        CRef<CVariation_ref::C_E_Consequence> consequence(new CVariation_ref::C_E_Consequence);
        consequence->SetLoss_of_heterozygosity();
        variation->SetConsequence().push_back(consequence);
    } else {
        // The end of the line for types known nowhere. The exception leaves before the feature is
        // added, and its message shows the type in lower case.
        s_ThrowBadValue("GVF record error: Unknown type \"" + type + "\"");
    }
    return true;
}

} // namespace objects
} // namespace vorn
