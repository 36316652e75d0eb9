/*
 * Accessors, editors and a sort comparison for a sequence feature, covering its cross-references,
 * qualifiers, user-object extensions and exception texts. Lookups scan the stored lists in order
 * and take the first match, while the removers for qualifiers and extensions drop all matches and
 * reset a list they leave empty. File-local helpers carry the shared rules: which cross-reference
 * holds a data variant, what an extension's type name is, and how exception text is cut into
 * tokens. Exception text counts only while the except flag is true, so the methods that read or
 * edit it go through that flag. A fixed table answers which exception texts are legal.
 */
#include <objects/seqfeat/Seq_feat.hpp>
#include <objects/seqfeat/SeqFeatData.hpp>
#include <objects/seqfeat/SeqFeatXref.hpp>
#include <objects/seqfeat/Vb_qual.hpp>
#include <objects/seqfeat/Cdregion.hpp>
#include <objects/seqfeat/Feat_id.hpp>
#include <objects/seqfeat/Gene_ref.hpp>
#include <objects/seqfeat/Imp_feat.hpp>
#include <objects/seqfeat/Prot_ref.hpp>
#include <objects/general/Dbtag.hpp>
#include <objects/general/Object_id.hpp>
#include <objects/general/User_field.hpp>
#include <objects/general/User_object.hpp>
#include <objects/seqloc/Seq_loc.hpp>
#include <corelib/vornexpt.hpp>
#include <corelib/vornstr.hpp>

#include <algorithm>

namespace vorn {
namespace objects {

namespace {

/// The data of the first cross-reference whose data is of that variant.
const CSeqFeatData* s_XrefData(const CSeq_feat& feat, CSeqFeatData::E_Choice which)
{
    if (feat.IsSetXref()) {
        for (const CRef<CSeqFeatXref>& xref : feat.GetXref()) {
            if (xref->IsSetData()  &&  xref->GetData().Which() == which) {
                return &xref->GetData();
            }
        }
    }
    return 0;
}

/// The type name of an extension: its string type, or null.
const std::string* s_ExtType(const CUser_object& obj)
{
    if (obj.IsSetType() && obj.GetType().IsStr()) {
        return &obj.GetType().GetStr();
    }
    return 0;
}

// An extension of this type is a wrapper: its fields whose data are user objects are treated as
// extensions in their own right by FindExt and RemoveExt.
const char* const kCombinedExt = "CombinedFeatureUserObjects";

// One row of the legal exception table. A row with m_QuorbelOnly set is accepted or listed only
// when the caller asks for such rows.
struct SLegalException {
    const char* m_Text;
    bool        m_QuorbelOnly;
};

// sorted without regard to case
const SLegalException kLegalExceptions[] = {
    { "16S ribosomal RNA and 23S ribosomal RNA overlap", true },
    { "16S ribosomal RNA and 5S ribosomal RNA overlap", true },
    { "23S ribosomal RNA and 16S ribosomal RNA overlap", true },
    { "23S ribosomal RNA and 5S ribosomal RNA overlap", true },
    { "5S ribosomal RNA and 16S ribosomal RNA overlap", true },
    { "5S ribosomal RNA and 23S ribosomal RNA overlap", true },
    { "adjusted for low-quality genome", true },
    { "alternative processing", false },
    { "alternative start codon", false },
    { "annotated by transcript or proteomic data", false },
    { "artificial frameshift", false },
    { "artificial location", false },
    { "dicistronic gene", false },
    { "gene split at contig boundary", false },
    { "gene split at sequence boundary", false },
    { "genetic code exception", false },
    { "heterogeneous population sequenced", false },
    { "low-quality sequence region", false },
    { "mismatches in transcription", true },
    { "mismatches in translation", true },
    { "modified codon recognition", false },
    { "nonconsensus splice site", false },
    { "rearrangement required for product", false },
    { "reasons given in citation", false },
    { "ribosomal slippage", false },
    { "RNA editing", false },
    { "trans-splicing", false },
    { "transcribed product replaced", false },
    { "transcribed pseudogene", false },
    { "translated product replaced", false },
    { "translation initiation by tRNA-Leu at CUG codon", true },
    { "unclassified transcription discrepancy", true },
    { "unclassified translation discrepancy", true },
    { "unextendable partial coding region", false },
};

// Binary search that ignores case, so "rna EDITING" finds the "RNA editing" row. It depends on the
// table's order: a row added out of place could be missed, or hide others. The text is not trimmed
// or split here, so callers pass one bare exception text.
const SLegalException* s_FindLegalException(const std::string& text)
{
    const SLegalException* end = std::end(kLegalExceptions);
    const SLegalException* it = std::lower_bound(std::begin(kLegalExceptions), end, text,
        [](const SLegalException& row, const std::string& t) {
            // The comparison must ignore case just as the table order does; by plain character
            // codes "RNA editing" would sort before "adjusted for low-quality genome".
            return NStr::CompareNocase(row.m_Text, t) < 0;
        });
    // lower_bound gives only the first row not less than the text, so equality still has to be
    // checked, after ruling out the end.
    return it != end && NStr::EqualNocase(it->m_Text, text) ? it : 0;
}

/// The exception texts of a comma-separated list, trimmed, without empty
/// tokens at the ends.
void s_SplitExceptText(const std::string& text, std::vector<CTempString>& tokens)
{
    NStr::Split(text, ",", tokens, NStr::fSplit_Merge | NStr::fSplit_DropEmpty);
    // Trimming comes after the split, so that a list written "a, b" yields "b" and not " b".
    for (CTempString& token : tokens) {
        token = NStr::TruncateSpaces_Unsafe(token);
    }
}

bool s_IsOperon(const CSeq_feat& feat)
{
    return feat.GetData().IsImp() &&
        feat.GetData().GetSubtype() == CSeqFeatData::eSubtype_operon;
}

// Strand values other than these two, including unknown and mixed ones, count as forward.
bool s_IsReverse(const CSeq_loc& loc)
{
    ENa_strand strand = loc.GetStrand();
    return strand == eNa_strand_minus || strand == eNa_strand_both_rev;
}

} // namespace

const CGene_ref* CSeq_feat::GetGeneXref(void) const
{
    const CSeqFeatData* data = s_XrefData(*this, CSeqFeatData::e_Gene);
    return data ? &data->GetGene() : 0;
}

const CProt_ref* CSeq_feat::GetProtXref(void) const
{
    const CSeqFeatData* data = s_XrefData(*this, CSeqFeatData::e_Prot);
    return data ? &data->GetProt() : 0;
}

// The first cross-reference whose database name equals db, or a null reference when there is none.
// Entries without a database name are skipped.
CConstRef<CDbtag> CSeq_feat::GetNamedDbxref(const CTempString& db) const
{
    if (IsSetDbxref()) {
        for (const CRef<CDbtag>& tag : GetDbxref()) {
            if (tag->IsSetDb()  &&  tag->GetDb() == db) {
                return CConstRef<CDbtag>(tag);
            }
        }
    }
    return CConstRef<CDbtag>();
}

// Returns a reference either into the matching qualifier or to the shared string of
// CVornEmptyString, so there is no null to test. A qualifier that has the name but no value is
// skipped, and a later one with a value can still match.
const std::string& CSeq_feat::GetNamedQual(const CTempString& qual_name) const
{
    if (IsSetQual()) {
        for (const CRef<CVb_qual>& qual : GetQual()) {
            if (qual->IsSetQual()  &&  qual->IsSetVal()  &&  qual->GetQual() == qual_name) {
                return qual->GetVal();
            }
        }
    }
    return CVornEmptyString::Get();
}

// A lower rank sorts first. CompareNonLocation subtracts two ranks, so a gene against a coding
// region gives 0 - 2 = -2 and the gene comes first.
int CSeq_feat::GetTypeSortingOrder(CSeqFeatData::E_Choice type)
{
    switch (type) {
    case CSeqFeatData::e_Gene:
        return 0;
    case CSeqFeatData::e_Rna:
        return 1;
    case CSeqFeatData::e_Cdregion:
        return 2;
    default:
        return 3;
    }
}

bool CSeq_feat::HasSeqFeatXref(const CFeat_id& id) const
{
    if (IsSetXref()) {
        for (const CRef<CSeqFeatXref>& xref : GetXref()) {
            if (xref->IsSetId() && xref->GetId().Equals(id)) {
                return true;
            }
        }
    }
    return false;
}

// Returns true only when an entry was appended; an id that is already referenced leaves the list
// as it was.
bool CSeq_feat::AddSeqFeatXref(const CFeat_id& id)
{
    if (HasSeqFeatXref(id)) {
        return false;
    }
    CRef<CSeqFeatXref> xref(new CSeqFeatXref);
    xref->SetId().Assign(id);
    SetXref().push_back(xref);
    return true;
}

namespace {

/// The data of the first cross-reference of that variant, or of a new one
/// appended; its cached subtype is forgotten either way.
CSeqFeatData& s_SetXrefData(CSeq_feat& feat, CSeqFeatData::E_Choice which)
{
    for (CRef<CSeqFeatXref>& xref : feat.SetXref()) {
        if (xref->IsSetData() && xref->GetData().Which() == which) {
            CSeqFeatData& data = xref->SetData();
            // The caller is about to change this data through the returned reference, so a subtype
            // cached from the old content must not survive.
            data.PostRead();
            return data;
        }
    }
    CRef<CSeqFeatXref> xref(new CSeqFeatXref);
    // The list and the local reference share one object, so filling it in after the append also
    // fills the list entry, and the returned reference stays valid when the local one goes.
    feat.SetXref().push_back(xref);
    CSeqFeatData& data = xref->SetData();
    data.Select(which);
    return data;
}

} // namespace

CGene_ref& CSeq_feat::SetGeneXref(void)
{
    return s_SetXrefData(*this, CSeqFeatData::e_Gene).SetGene();
}

void CSeq_feat::SetGeneXref(CGene_ref& gene)
{
    s_SetXrefData(*this, CSeqFeatData::e_Gene).SetGene(gene);
}

CProt_ref& CSeq_feat::SetProtXref(void)
{
    return s_SetXrefData(*this, CSeqFeatData::e_Prot).SetProt();
}

void CSeq_feat::SetProtXref(CProt_ref& prot)
{
    s_SetXrefData(*this, CSeqFeatData::e_Prot).SetProt(prot);
}

// Appends without looking for the name, so repeated calls build up several qualifiers of one name.
// AddOrReplaceQualifier is the call that avoids this.
void CSeq_feat::AddQualifier(const std::string& name, const std::string& value)
{
    CRef<CVb_qual> qual(new CVb_qual);
    qual->SetQual(name);
    qual->SetVal(value);
    SetQual().push_back(qual);
}

// Only the first qualifier of that name gets the new value; later ones of the same name keep
// theirs. One with a name but no value also counts as a match here, unlike in GetNamedQual.
void CSeq_feat::AddOrReplaceQualifier(const std::string& name, const std::string& value)
{
    if (IsSetQual()) {
        for (CRef<CVb_qual>& qual : SetQual()) {
            if (qual->IsSetQual() && qual->GetQual() == name) {
                qual->SetVal(value);
                return;
            }
        }
    }
    AddQualifier(name, value);
}

// Drops all qualifiers of that name. An emptied list is reset, so that IsSetQual does not report a
// list with nothing in it.
void CSeq_feat::RemoveQualifier(const std::string& name)
{
    if (!IsSetQual()) {
        return;
    }
    TQual& quals = SetQual();
    quals.erase(std::remove_if(quals.begin(), quals.end(),
                               [&name](const CRef<CVb_qual>& q) {
                                   return q->IsSetQual() && q->GetQual() == name;
                               }),
                quals.end());
    if (quals.empty()) {
        ResetQual();
    }
}

CConstRef<CUser_object> CSeq_feat::FindExt(const std::string& ext_type) const
{
    // Shares the search with the non-const overload. The cast lets that overload run, and it calls
    // SetExts or SetExt only after the matching IsSet test, so neither is created by a lookup.
    return CConstRef<CUser_object>(const_cast<CSeq_feat*>(this)->FindExt(ext_type));
}

// If the exts list is set, it alone is searched; the single ext is considered only without it.
// That ext matches by its own type first, and only then, if it is the combined wrapper, by the
// objects in its fields. Returns a null reference when nothing matches.
CRef<CUser_object> CSeq_feat::FindExt(const std::string& ext_type)
{
    if (IsSetExts()) {
        for (CRef<CUser_object>& obj : SetExts()) {
            const std::string* type = s_ExtType(*obj);
            if (type && *type == ext_type) {
                return obj;
            }
        }
    } else if (IsSetExt()) {
        CUser_object& ext = SetExt();
        const std::string* type = s_ExtType(ext);
        if (!type) {
            return CRef<CUser_object>();
        }
        if (*type == ext_type) {
            return CRef<CUser_object>(&ext);
        }
        if (*type == kCombinedExt) {
            for (CRef<CUser_field>& field : ext.SetData()) {
                if (field->IsSetData() && field->GetData().IsObject()) {
                    CUser_object& obj = field->SetData().SetObject();
                    const std::string* t = s_ExtType(obj);
                    if (t && *t == ext_type) {
                        return CRef<CUser_object>(&obj);
                    }
                }
            }
        }
    }
    return CRef<CUser_object>();
}

// New extensions go to the exts list, never to the single ext. The extension must have a string
// type, since lookup and removal work by that name; otherwise this throws before the feature is
// changed. Without fAddExt_ReplaceAll, several extensions of one type may stand side by side.
void CSeq_feat::AddExt(CRef<CUser_object> ext, TAddExtFlags flags)
{
    const std::string* type = s_ExtType(*ext);
    if (!type) {
        VORN_THROW(CException, eUnknown, "Seq-feat Ext must have a type");
    }
    if (flags & fAddExt_ReplaceAll) {
        // The type string lives inside the extension, and the by-value reference keeps that object
        // alive even if the removal drops it from the feature.
        RemoveExt(*type);
    }
    SetExts().push_back(ext);
}

// Looks in both places an extension can be, the exts list and the single ext, unlike FindExt,
// which stops at the list when it is set.
void CSeq_feat::RemoveExt(const std::string& ext_type)
{
    if (IsSetExts()) {
        TExts& exts = SetExts();
        exts.remove_if([&ext_type](const CRef<CUser_object>& obj) {
            const std::string* type = s_ExtType(*obj);
            return type && *type == ext_type;
        });
        if (exts.empty()) {
            ResetExts();
        }
    }
    if (IsSetExt()) {
        const std::string* type = s_ExtType(GetExt());
        if (!type) {
            return;
        }
        if (*type == ext_type) {
            ResetExt();
        } else if (*type == kCombinedExt) {
            // Only fields holding an object of the wanted type leave the wrapper; other fields
            // stay. The wrapper itself goes once no field is left.
            CUser_object::TData& fields = SetExt().SetData();
            fields.erase(std::remove_if(fields.begin(), fields.end(),
                                        [&ext_type](const CRef<CUser_field>& field) {
                                            if (!field->IsSetData() ||
                                                !field->GetData().IsObject()) {
                                                return false;
                                            }
                                            const std::string* t =
                                                s_ExtType(field->GetData().GetObject());
                                            return t && *t == ext_type;
                                        }),
                         fields.end());
            if (fields.empty()) {
                ResetExt();
            }
        }
    }
}

bool CSeq_feat::HasExceptionText(const std::string& text) const
{
    CTempString wanted = NStr::TruncateSpaces_Unsafe(text);
    // An empty text is never reported as present, whatever the tokens are. A text containing a
    // comma cannot match either, because the stored list is cut at commas.
    if (wanted.empty()) {
        return false;
    }
    AutoPtr<TExceptionTextSet> texts = GetTempExceptionTextSet();
    return texts->find(wanted) != texts->end();
}

// The set is empty when the except flag is unset or false, even if exception text is stored. The
// pointer always holds a set, so HasExceptionText uses it without a null test.
AutoPtr<CSeq_feat::TExceptionTextSet> CSeq_feat::GetTempExceptionTextSet(void) const
{
    AutoPtr<TExceptionTextSet> texts(new TExceptionTextSet);
    if (IsSetExcept() && GetExcept() && IsSetExcept_text()) {
        std::vector<CTempString> tokens;
        s_SplitExceptText(GetExcept_text(), tokens);
        texts->insert(tokens.begin(), tokens.end());
    }
    return texts;
}

void CSeq_feat::AddExceptText(const std::string& text)
{
    // The flag must be set before the duplicate check below, because HasExceptionText sees no
    // texts while it is false and the same text would be added twice.
    SetExcept(true);
    if (!IsSetExcept_text()) {
        SetExcept_text(text);
        return;
    }
    if (HasExceptionText(text)) {
        return;
    }
    std::string& current = SetExcept_text();
    // The separator is needed only after existing text: "RNA editing" plus " ribosomal slippage "
    // becomes "RNA editing, ribosomal slippage".
    if (!current.empty()) {
        current += ", ";
    }
    current += NStr::TruncateSpaces(text);
}

void CSeq_feat::RemoveExceptText(const std::string& text)
{
    if (!IsSetExcept() || !GetExcept() || !IsSetExcept_text()) {
        return;
    }
    std::vector<CTempString> tokens;
    s_SplitExceptText(GetExcept_text(), tokens);
    CTempString wanted = NStr::TruncateSpaces_Unsafe(text);
    std::vector<std::string> kept;
    // Matches are dropped without regard to case and the rest is rejoined with uniform separators:
    // removing "TRANS-SPLICING" from "RNA editing,trans-splicing , ribosomal slippage" leaves "RNA
    // editing, ribosomal slippage".
    for (const CTempString& token : tokens) {
        if (!NStr::EqualNocase(token, wanted)) {
            kept.push_back(std::string(token));
        }
    }
    if (kept.empty()) {
        ResetExcept();
    }
    SetExcept_text(NStr::Join(kept, ", "));
}

bool CSeq_feat::IsExceptionTextInLegalList(const std::string& text, bool allow_quorbel_only)
{
    const SLegalException* found = s_FindLegalException(text);
    return found && (allow_quorbel_only || !found->m_QuorbelOnly);
}

bool CSeq_feat::IsExceptionTextQuorbelOnly(const std::string& text)
{
    const SLegalException* found = s_FindLegalException(text);
    return found && found->m_QuorbelOnly;
}

// The texts come out in table order, which is sorted without regard to case.
std::vector<std::string> CSeq_feat::GetListOfLegalExceptions(bool include_quorbel_only)
{
    std::vector<std::string> texts;
    for (const SLegalException& row : kLegalExceptions) {
        if (include_quorbel_only || !row.m_QuorbelOnly) {
            texts.push_back(row.m_Text);
        }
    }
    return texts;
}

// A negative result puts this feature first. Each test runs only if the earlier ones tied, so
// their order is the sort priority: operon, data variant, strand, sub-locations, subtype, then
// coding frame or import key. The locations are passed in and not read from the features.
int CSeq_feat::CompareNonLocation(const CSeq_feat& other, const CSeq_loc& loc,
                                  const CSeq_loc& other_loc) const
{
    const CSeqFeatData& data = GetData();
    const CSeqFeatData& odata = other.GetData();
    bool operon = s_IsOperon(*this), other_operon = s_IsOperon(other);
    if (operon != other_operon) {
        return operon ? -1 : 1;
    }
    if (data.Which() != odata.Which()) {
        return GetTypeSortingOrder(data.Which()) - GetTypeSortingOrder(odata.Which());
    }
    // Forward sorts before reverse: a reverse loc against a forward one gives 1 - 0 = 1. Past this
    // point both run the same way, so one strand can serve for the sub-location comparison.
    int diff = int(s_IsReverse(loc)) - int(s_IsReverse(other_loc));
    if (diff) {
        return diff;
    }
    diff = loc.CompareSubLoc(other_loc, loc.GetStrand());
    if (diff) {
        return diff;
    }
    diff = int(data.GetSubtype()) - int(odata.GetSubtype());
    if (diff) {
        return diff;
    }
    if (data.IsCdregion()) {
        // an unset frame reads as the first
        auto frame = [](const CCdregion& cd) {
            // A stored frame of 0 is treated like an unset one, so either ties with frame 1, and
            // against frame 3 gives 1 - 3 = -2.
            int f = cd.IsSetFrame() ? int(cd.GetFrame()) : 0;
            return f == 0 ? 1 : f;
        };
        return frame(data.GetCdregion()) - frame(odata.GetCdregion());
    }
    if (data.IsImp()) {
        return NStr::CompareNocase(data.GetImp().GetKey(), odata.GetImp().GetKey());
    }
    return 0;
}

} // namespace objects
} // namespace vorn
