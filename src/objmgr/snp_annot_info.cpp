/*
 * Packs variation features into small records and builds full features back from them.
 * ParseSeq_feat turns down a feature with parts the record has no place for, and moves texts such
 * as alleles and comments into tables held by CSeq_annot_SNP_Info, keeping only their indices. A
 * record therefore makes sense only together with the CSeq_annot_SNP_Info it was parsed against,
 * which also holds the one Seq-id its records share. Once the records are in, x_FinishParsing
 * drops the lookup maps and sorts them, and the table can then be mapped into its TSE by
 * annotation name and id. The update methods go the other way, filling a feature from a record.
 */
#include <objmgr/impl/snp_annot_info.hpp>
#include <objmgr/impl/seq_annot_info.hpp>
#include <objmgr/impl/seq_entry_info.hpp>
#include <objmgr/impl/tse_info.hpp>

#include <corelib/vornstr.hpp>
#include <objects/general/Dbtag.hpp>
#include <objects/general/Int_fuzz.hpp>
#include <objects/general/Object_id.hpp>
#include <objects/general/User_field.hpp>
#include <objects/general/User_object.hpp>
#include <objects/seq/seq_id_handle.hpp>
#include <objects/seqfeat/Imp_feat.hpp>
#include <objects/seqfeat/Seq_feat.hpp>
#include <objects/seqfeat/SeqFeatData.hpp>
#include <objects/seqfeat/Vb_qual.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objects/seqloc/Seq_loc.hpp>
#include <objects/seqloc/Seq_point.hpp>

#include <algorithm>
#include <cerrno>

namespace vorn {
namespace objects {

// The lookup map is built from m_Strings on first use, so it can be dropped at any time without
// losing data. A new string is appended only while its index is within max_index. With max_index 2
// and three strings stored, a fourth gets 3 back and is not stored, so callers must compare the
// result with their limit before using it.
size_t CIndexedStrings::GetIndex(const std::string& s, size_t max_index)
{
    if (!m_Indices) {
        m_Indices.reset(new std::map<std::string, size_t>);
        for (size_t i = 0; i < m_Strings.size(); ++i) {
            // for duplicates the first index wins
            m_Indices->insert(std::make_pair(m_Strings[i], i));
        }
    }
    std::map<std::string, size_t>::const_iterator it = m_Indices->find(s);
    if (it != m_Indices->end()) {
        return it->second;
    }
    size_t index = m_Strings.size();
    if (index <= max_index) {
        m_Strings.push_back(s);
        m_Indices->insert(std::make_pair(s, index));
    }
    return index;
}

// Copies the bytes but not the lookup map, which the copy builds for itself when GetIndex is first
// called on it.
CIndexedOctetStrings::CIndexedOctetStrings(const CIndexedOctetStrings& other)
    : m_ElementSize(other.m_ElementSize), m_Strings(other.m_Strings)
{
}

void CIndexedOctetStrings::ClearIndices(void)
{
    m_Indices.reset();
    // Copying and swapping gives up spare capacity, but only when more than 32 bytes would be
    // gained. With 100 bytes in use, a capacity of 128 is left alone and one of 160 is trimmed.
    if (m_Strings.capacity() > m_Strings.size() + 32) {
        TOctetString(m_Strings).swap(m_Strings);
    }
}

// Strings lie end to end in one byte vector and must have the same length, which the first one
// sets. With a length of 4 and 12 bytes stored, the count is 3 and a new string gets index 3 at
// bytes 12 to 15. An empty string, one of another length or one that finds the table full gets
// max_index + 1 and is not stored. Refusing the empty string also keeps the division below from
// having a zero divisor.
size_t CIndexedOctetStrings::GetIndex(const TOctetString& s, size_t max_index)
{
    if (s.empty()) {
        return max_index + 1;
    }
    if (m_ElementSize == 0) {
        m_ElementSize = s.size();
    }
    else if (s.size() != m_ElementSize) {
        return max_index + 1;
    }
    size_t count = m_Strings.size() / m_ElementSize;
    if (!m_Indices) {
        // keys are copies, so the byte vector may grow freely
        m_Indices.reset(new TIndices);
        for (size_t i = 0; i < count; ++i) {
            m_Indices->insert(std::make_pair(
                std::string(&m_Strings[i * m_ElementSize], m_ElementSize), i));
        }
    }
    std::string key(s.data(), s.size());
    TIndices::const_iterator it = m_Indices->find(key);
    if (it != m_Indices->end()) {
        return it->second;
    }
    if (count > max_index) {
        return max_index + 1;
    }
    m_Strings.insert(m_Strings.end(), s.begin(), s.end());
    m_Indices->insert(std::make_pair(key, count));
    return count;
}

void CIndexedOctetStrings::GetString(size_t index, TOctetString& s) const
{
    // The index must be one that GetIndex handed out for a stored string, or lie within the bytes
    // given to SetTotalString; the offset is worked out without a range check.
    TOctetString::const_iterator start = m_Strings.begin() + index * m_ElementSize;
    s.assign(start, start + m_ElementSize);
}

// Takes over a whole table of bytes by swapping, so s is left with the previous contents. The map
// is dropped first because it describes the old bytes. The length of s has to be a multiple of
// element_size for the indices to line up.
void CIndexedOctetStrings::SetTotalString(size_t element_size, TOctetString& s)
{
    m_Indices.reset();
    m_ElementSize = element_size;
    m_Strings.swap(s);
}

namespace {

// These texts are matched when a feature is parsed and written when one is rebuilt, so a change
// here affects both directions.
const char kVariationKey[] = "variation";
const char kMovascDb[] = "movasc";
const char kQAdataType[] = "movascQAdata";
const char kSynonymyType[] = "movascSynonymyData";
const char kExtraLabel[] = "Extra";
const char kQualityCodesLabel[] = "QualityCodes";
const char kWeightLabel[] = "weight";
const char kAlleleQual[] = "allele";
const char kReplaceQual[] = "replace";

/// A decimal integer, or false when the text is not one.
bool s_ToInt(const std::string& str, int& value)
{
    // errno is cleared first so that an error left by an earlier call is not taken for a failure
    // of this one. The returned number alone cannot tell, since 0 is a valid value.
    errno = 0;
    value = NStr::StringToInt(str, NStr::fS2N_NoThrow);
    return errno == 0;
}

} // namespace

/// The object a reference holds alone, or a new one put in its place, so
/// that objects shared with others are never changed.
template<class C>
static C& sx_GetUnreferenced(CRef<C>& ref)
{
    // The reference in ref is itself the one that is allowed. An empty ref gets a new object too,
    // which lets callers push an empty CRef into a vector and have it filled here. Because ref may
    // end up with another object, a caller working on a local ref has to store the result back.
    if (!ref || !ref->ReferencedOnlyOnce()) {
        ref.Reset(new C);
    }
    return *ref;
}

// The array is sized by eSnpParse_Count, so a status added without a text would leave a null
// pointer at the end.
const char* const SSNP_Info::s_SNP_Type_Label[eSnpParse_Count] = {
    "simple",
    "bad - wrong member set",
    "bad - wrong text id",
    "complex - comment too big",
    "complex - comment index overflow",
    "complex - location is not point",
    "complex - location is not gi",
    "complex - location gi is bad",
    "complex - location strand is bad",
    "complex - id count is too large",
    "complex - id count is not one",
    "complex - allele length is too big",
    "complex - allele index overflow",
    "complex - allele count is too large",
    "complex - weight has bad value",
    "complex - weight count is not one",
    "complex - bad format of movascQAdata",
    "complex - no place for movascQAdata",
    "complex - movascQAdata index overflow"
};

// Counts up to the first unused slot. This works because ParseSeq_feat marks every slot unused and
// then fills them from the front without gaps.
size_t SSNP_Info::GetAllelesCount(void) const
{
    size_t count = 0;
    while (count < kMax_AllelesCount && m_AllelesIndices[count] != kNo_AlleleIndex) {
        ++count;
    }
    return count;
}

int SSNP_Info::GetQualityCodesWhich(void) const
{
    if (m_Flags & fSnpQualityText) {
        return CUser_field::C_Data::e_Str;
    }
    if (m_Flags & fSnpQualityOctets) {
        return CUser_field::C_Data::e_Os;
    }
    return CUser_field::C_Data::e_not_set;
}

// Reads the two kinds of user object a record can hold. One carries Extra and QualityCodes fields,
// at most one of each and in either order; the other carries a single integer weight. Another type
// or label gives a status other than eSnpParse_Simple. The m_Weight flags must already reflect the
// qualifiers, because a weight found there rules out a second one here.
SSNP_Info::ESnpParseStatus SSNP_Info::x_ParseExt(const CUser_object& ext,
                                           CSeq_annot_SNP_Info& annot_info)
{
    const CObject_id& type = ext.GetType();
    if (!type.IsStr()) {
        return eSnpParse_WrongTextId;
    }
    const CUser_object::TData& fields = ext.GetData();
    if (type.GetStr() == kQAdataType) {
        // An object of this type without fields would leave no trace in the record, and the
        // rebuilt feature would have no ext.
        if (fields.empty()) {
            return eSnpParse_BadQAdata;
        }
        for (const auto& field : fields) {
            const CObject_id& label = field->GetLabel();
            if (!label.IsStr()) {
                return eSnpParse_WrongTextId;
            }
            const CUser_field::TData& data = field->GetData();
            if (label.GetStr() == kExtraLabel) {
                if (m_ExtraIndex != kNo_ExtraIndex) {
                    return eSnpParse_NoPlaceForQAdata;
                }
                if (!data.IsStr()) {
                    return eSnpParse_BadQAdata;
                }
                size_t index = annot_info.x_GetExtraIndex(data.GetStr());
                if (index > kMax_ExtraIndex) {
                    return eSnpParse_QAdataIndexOverflow;
                }
                m_ExtraIndex = Uint2(index);
            }
            else if (label.GetStr() == kQualityCodesLabel) {
                if (m_Flags & fSnpQualityKind) {
                    return eSnpParse_NoPlaceForQAdata;
                }
                size_t index;
                if (data.IsStr()) {
                    index = annot_info.x_GetQualityCodesIndex(data.GetStr());
                    m_Flags |= fSnpQualityText;
                }
                else if (data.IsOs()) {
                    index = annot_info.x_GetQualityCodesIndex(data.GetOs());
                    m_Flags |= fSnpQualityOctets;
                }
                else {
                    return eSnpParse_BadQAdata;
                }
                if (index > kMax_QualityCodesIndex) {
                    return eSnpParse_QAdataIndexOverflow;
                }
                m_QualityCodesIndex = Uint2(index);
            }
            else {
                return eSnpParse_WrongTextId;
            }
        }
        return eSnpParse_Simple;
    }
    if (type.GetStr() == kSynonymyType) {
        if (m_Weight & fSnpWeightFromQual) {
            return eSnpParse_WeightCountIsNotOne;
        }
        if (fields.empty()) {
            return eSnpParse_Simple;
        }
        const CUser_field& field = *fields.front();
        if (!field.GetLabel().IsStr() || field.GetLabel().GetStr() != kWeightLabel) {
            return eSnpParse_WrongTextId;
        }
        m_Weight |= fSnpWeightFromExt;
        if (!field.GetData().IsInt() || field.IsSetNum()) {
            return eSnpParse_WeightBadValue;
        }
        int value = field.GetData().GetInt();
        if (value < 0 || value > kMax_Weight) {
            return eSnpParse_WeightBadValue;
        }
        // The two lowest bits say where the weight came from and are kept; the number goes above
        // them. A weight of 2 from here is stored as 2 << kWeightShift together with
        // fSnpWeightFromExt.
        m_Weight = Uint1((m_Weight & 3) | (value << kWeightShift));
        // More than one field is refused in either case. The second label only decides the status:
        // another weight is reported as a wrong count, anything else as a wrong text.
        if (fields.size() > 1) {
            const CObject_id& label = fields[1]->GetLabel();
            return label.IsStr() && label.GetStr() == kWeightLabel
                ? eSnpParse_WeightCountIsNotOne : eSnpParse_WrongTextId;
        }
        return eSnpParse_Simple;
    }
    return eSnpParse_WrongTextId;
}

// Fills the record from a feature and returns eSnpParse_Simple only if it got through every check.
// On another status the record is partly filled and must not be used, and texts already added to
// the tables of annot_info stay there. The fields are reset first, so a record can be parsed into
// more than once. The checks run from qualifiers through the database reference and ext to the
// location, and the Seq-id comes last.
SSNP_Info::ESnpParseStatus SSNP_Info::ParseSeq_feat(const CSeq_feat& feat,
                                              CSeq_annot_SNP_Info& annot_info)
{
    m_Flags = 0;
    m_PositionDelta = 0;
    m_CommentIndex = kNo_CommentIndex;
    m_Weight = 0;
    m_ExtraIndex = kNo_ExtraIndex;
    m_QualityCodesIndex = 0;
    m_FeatId = 0;
    m_ToPosition = 0;
    std::fill(m_AllelesIndices, m_AllelesIndices + kMax_AllelesCount,
              Uint2(kNo_AlleleIndex));

    const CSeqFeatData& data = feat.GetData();
    if (!data.IsImp() || !feat.IsSetQual() || !feat.IsSetDbxref()) {
        return eSnpParse_WrongMemberSet;
    }

    size_t alleles_count = 0;
    bool have_allele = false, have_replace = false, have_weight = false;
    const CSeq_feat::TQual& quals = feat.GetQual();
    for (auto it = quals.begin(); it != quals.end(); ++it) {
        // Keeps the write into m_AllelesIndices within the array. The name of the qualifier is not
        // looked at, so once the array is full a weight that follows is turned down as well.
        if (it != quals.begin() && alleles_count == kMax_AllelesCount) {
            return eSnpParse_AlleleCountTooLarge;
        }
        const CVb_qual& qual = **it;
        const std::string& name = qual.GetQual();
        const std::string& value = qual.GetVal();
        if (name == kAlleleQual || name == kReplaceQual) {
            (name == kAlleleQual ? have_allele : have_replace) = true;
            if (value.size() > kMax_AlleleLength) {
                return eSnpParse_AlleleTooBig;
            }
            size_t index = annot_info.x_GetAlleleIndex(value);
            if (index > kMax_AlleleIndex) {
                return eSnpParse_AlleleIndexOverflow;
            }
            m_AllelesIndices[alleles_count++] = Uint2(index);
        }
        else if (name == kWeightLabel) {
            if (have_weight) {
                return eSnpParse_WeightCountIsNotOne;
            }
            have_weight = true;
            m_Weight |= fSnpWeightFromQual;
            int weight;
            if (value == "1") {
                weight = 1;
            }
            else if (!s_ToInt(value, weight)) {
                return eSnpParse_WeightBadValue;
            }
            if (weight < 0 || weight > kMax_Weight) {
                return eSnpParse_WeightBadValue;
            }
            m_Weight = Uint1((m_Weight & 3) | (weight << kWeightShift));
        }
        else {
            return eSnpParse_WrongTextId;
        }
    }
    // One flag gives the qualifier name for the whole allele list, so a mix of the two names could
    // not be rebuilt.
    if (have_allele && have_replace) {
        return eSnpParse_WrongTextId;
    }
    if (have_replace) {
        m_Flags |= fSnpReplaceAlleles;
    }

    const CSeq_feat::TDbxref& dbxref = feat.GetDbxref();
    if (dbxref.empty()) {
        return eSnpParse_IdCountIsNotOne;
    }
    const CDbtag& dbtag = *dbxref.front();
    if (dbtag.GetDb() != kMovascDb) {
        return eSnpParse_WrongTextId;
    }
    const CObject_id& tag = dbtag.GetTag();
    // The id is kept as a number in either case. A text tag "123" is stored as 123, and the
    // rebuilt feature carries it as a numeric id.
    if (tag.IsId()) {
        m_FeatId = tag.GetId();
    }
    else if (tag.IsStr()) {
        int id;
        if (!s_ToInt(tag.GetStr(), id)) {
            return eSnpParse_WrongMemberSet;
        }
        m_FeatId = id;
    }
    else {
        return eSnpParse_WrongMemberSet;
    }
    if (dbxref.size() > 1) {
        return eSnpParse_IdCountTooLarge;
    }

    // The record has no field for these members. Accepting a feature that has one would lose it
    // when the feature is rebuilt.
    if (feat.IsSetId() || feat.IsSetPartial() || feat.IsSetExcept() ||
        feat.IsSetProduct() || feat.IsSetTitle() || feat.IsSetCit() ||
        feat.IsSetExp_ev() || feat.IsSetXref() || feat.IsSetPseudo() ||
        feat.IsSetExcept_text()) {
        return eSnpParse_WrongMemberSet;
    }

    const CImp_feat& imp = data.GetImp();
    if (imp.IsSetLoc() || imp.IsSetDescr()) {
        return eSnpParse_WrongMemberSet;
    }
    if (imp.GetKey() != kVariationKey) {
        return eSnpParse_WrongTextId;
    }

    // Has to follow the qualifier loop, since x_ParseExt uses the weight flag set there to catch a
    // weight given in both places.
    if (feat.IsSetExt()) {
        ESnpParseStatus ext_type = x_ParseExt(feat.GetExt(), annot_info);
        if (ext_type != eSnpParse_Simple) {
            return ext_type;
        }
    }

    const CSeq_loc& loc = feat.GetLocation();
    const CSeq_id* id = 0;
    if (loc.IsInt()) {
        const CSeq_interval& interval = loc.GetInt();
        if (interval.IsSetStrand()) {
            ENa_strand strand = interval.GetStrand();
            if (strand == eNa_strand_plus) m_Flags |= fSnpPlus;
            else if (strand == eNa_strand_minus) m_Flags |= fSnpMinus;
            else return eSnpParse_LocationStrandIsBad;
        }
        if (interval.IsSetFuzz_from() || interval.IsSetFuzz_to()) {
            return eSnpParse_WrongMemberSet;
        }
        // compared as signed: a reversed interval is not packed
        Int8 delta = Int8(interval.GetTo()) - Int8(interval.GetFrom());
        // A delta of 0 is kept for points, so an interval with equal ends is refused here rather
        // than coming back as a point. An interval from 100 to 102 gives a delta of 2 and is
        // stored as m_ToPosition 102 with that delta; one from 102 to 100 gives -2 and is refused.
        if (delta < 1 || delta > kMax_PositionDelta) {
            return eSnpParse_LocationIsNotPoint;
        }
        m_ToPosition = interval.GetTo();
        m_PositionDelta = Uint1(delta);
        id = &interval.GetId();
    }
    else if (loc.IsPnt()) {
        const CSeq_point& point = loc.GetPnt();
        if (point.IsSetStrand()) {
            ENa_strand strand = point.GetStrand();
            if (strand == eNa_strand_plus) m_Flags |= fSnpPlus;
            else if (strand == eNa_strand_minus) m_Flags |= fSnpMinus;
            else return eSnpParse_LocationStrandIsBad;
        }
        // A single flag bit records the fuzz, so only the eLim_tr limit can be kept.
        if (point.IsSetFuzz()) {
            const CInt_fuzz& fuzz = point.GetFuzz();
            if (!fuzz.IsLim() || fuzz.GetLim() != CInt_fuzz::eLim_tr) {
                return eSnpParse_WrongMemberSet;
            }
            m_Flags |= fSnpPointFuzzLimTr;
        }
        m_ToPosition = point.GetPoint();
        id = &point.GetId();
    }
    else {
        return eSnpParse_LocationIsNotPoint;
    }

    if (feat.IsSetComment()) {
        const std::string& comment = feat.GetComment();
        if (comment.size() > kMax_CommentLength) {
            return eSnpParse_CommentTooBig;
        }
        size_t index = annot_info.x_GetCommentIndex(comment);
        if (index > kMax_CommentIndex) {
            return eSnpParse_CommentIndexOverflow;
        }
        // The index is narrowed to one byte, so kMax_CommentIndex has to fit in it and stay clear
        // of kNo_CommentIndex, which means no comment.
        m_CommentIndex = Uint1(index);
    }

    // Done last because x_CheckId takes over the id when the table has none yet. Earlier in the
    // method, a feature later refused for another reason could fix the id of the table and shut
    // out good features that follow.
    if (!annot_info.x_CheckId(*id)) {
        return eSnpParse_LocationGiIsBad;
    }
    return eSnpParse_Simple;
}

CRef<CSeq_feat> SSNP_Info::x_CreateSeq_feat(void) const
{
    return CRef<CSeq_feat>(new CSeq_feat);
}

// Writes everything except the location. The feature may have been filled from another record
// before, so each part the record lacks is removed and not just left alone. Qualifier objects held
// only by this feature are used again; shared ones are replaced.
void SSNP_Info::x_UpdateSeq_featData(CSeq_feat& feat,
                                     const CSeq_annot_SNP_Info& annot_info) const
{
    CSeqFeatData& data = feat.SetData();
    if (!data.IsImp() || data.GetImp().GetKey() != kVariationKey) {
        data.SetImp().SetKey(kVariationKey);
    }

    if (m_CommentIndex == kNo_CommentIndex) {
        feat.ResetComment();
    }
    else {
        feat.SetComment(annot_info.x_GetComment(m_CommentIndex));
    }

    CSeq_feat::TQual& quals = feat.SetQual();
    size_t used = 0;
    const char* allele_name = (m_Flags & fSnpReplaceAlleles) ? kReplaceQual : kAlleleQual;
    for (size_t i = 0; i < kMax_AllelesCount; ++i) {
        if (m_AllelesIndices[i] == kNo_AlleleIndex) {
            break;
        }
        if (used == quals.size()) {
            quals.push_back(CRef<CVb_qual>());
        }
        CVb_qual& qual = sx_GetUnreferenced(quals[used++]);
        qual.SetQual(allele_name);
        qual.SetVal(annot_info.x_GetAllele(m_AllelesIndices[i]));
    }
    if (m_Weight & fSnpWeightFromQual) {
        if (used == quals.size()) {
            quals.push_back(CRef<CVb_qual>());
        }
        CVb_qual& qual = sx_GetUnreferenced(quals[used++]);
        qual.SetQual(kWeightLabel);
        // The shift drops the two source flags and leaves the plain number.
        int weight = m_Weight >> kWeightShift;
        qual.SetVal(weight == 1 ? std::string("1") : NStr::IntToString(weight));
    }
    // Cuts off qualifiers left from an earlier use. If the feature had three and this record has
    // two alleles and no weight qualifier, used is 2 and the third goes.
    quals.resize(used);

    bool has_qa = m_ExtraIndex != kNo_ExtraIndex || (m_Flags & fSnpQualityKind);
    if ((m_Weight & fSnpWeightFromExt) || has_qa) {
        CRef<CUser_object> ext;
        if (feat.IsSetExt()) {
            ext.Reset(&feat.SetExt());
        }
        CUser_object& obj = sx_GetUnreferenced(ext);
        // sx_GetUnreferenced may have put a new object into the local ext, so it is stored in the
        // feature before being filled.
        feat.SetExt(obj);
        CUser_object::TData& fields = obj.SetData();
        size_t count = 0;
        // A single parse cannot set both this flag and the quality data, since an ext has one
        // type. That is why the two branches exclude each other.
        if (m_Weight & fSnpWeightFromExt) {
            obj.SetType().SetStr(kSynonymyType);
            if (fields.empty()) fields.push_back(CRef<CUser_field>());
            CUser_field& field = sx_GetUnreferenced(fields[count++]);
            field.ResetNum();
            field.SetLabel().SetStr(kWeightLabel);
            field.SetData().SetInt(m_Weight >> kWeightShift);
        }
        else {
            obj.SetType().SetStr(kQAdataType);
            if (m_ExtraIndex != kNo_ExtraIndex) {
                if (fields.size() == count) fields.push_back(CRef<CUser_field>());
                CUser_field& field = sx_GetUnreferenced(fields[count++]);
                field.ResetNum();
                field.SetLabel().SetStr(kExtraLabel);
                field.SetData().SetStr(annot_info.x_GetExtra(m_ExtraIndex));
            }
            if (m_Flags & fSnpQualityKind) {
                if (fields.size() == count) fields.push_back(CRef<CUser_field>());
                CUser_field& field = sx_GetUnreferenced(fields[count++]);
                field.ResetNum();
                field.SetLabel().SetStr(kQualityCodesLabel);
                if (m_Flags & fSnpQualityText) {
                    field.SetData().SetStr(annot_info.x_GetQualityCodesStr(m_QualityCodesIndex));
                }
                else {
                    annot_info.x_GetQualityCodesOs(m_QualityCodesIndex,
                                                   field.SetData().SetOs());
                }
            }
        }
        // Removes fields beyond those just written, which can remain when the object is used
        // again.
        fields.resize(count);
    }
    else {
        feat.ResetExt();
    }

    CSeq_feat::TDbxref& dbxref = feat.SetDbxref();
    // Leaves exactly one reference. If the list was empty this adds an empty CRef, which the next
    // line fills with a new object.
    dbxref.resize(1);
    CDbtag& dbtag = sx_GetUnreferenced(dbxref.front());
    dbtag.SetDb(kMovascDb);
    dbtag.SetTag().SetId(m_FeatId);
}

void SSNP_Info::x_UpdateSeq_feat(CSeq_feat& feat,
                                 const CSeq_annot_SNP_Info& annot_info) const
{
    CRef<CSeq_point> point;
    CRef<CSeq_interval> interval;
    x_UpdateSeq_feat(feat, point, interval, annot_info);
}

// point and interval belong to the caller and may be empty. Only the one that fits the record is
// touched, and it is replaced by a new object if it is empty or shared, so the caller's reference
// can change.
void SSNP_Info::x_UpdateSeq_feat(CSeq_feat& feat,
                                 CRef<CSeq_point>& point,
                                 CRef<CSeq_interval>& interval,
                                 const CSeq_annot_SNP_Info& annot_info) const
{
    x_UpdateSeq_featData(feat, annot_info);
    CSeq_id& id = const_cast<CSeq_id&>(annot_info.GetSeq_id());
    CRef<CSeq_loc> loc;
    if (feat.IsSetLocation()) {
        loc.Reset(&feat.SetLocation());
    }
    CSeq_loc& location = sx_GetUnreferenced(loc);
    feat.SetLocation(location);
    // The delta alone decides the kind of location: ParseSeq_feat stores at least 1 for an
    // interval and leaves 0 for a point.
    if (m_PositionDelta) {
        CSeq_interval& ival = sx_GetUnreferenced(interval);
        ival.SetId(id);
        ival.SetFrom(GetFrom());
        ival.SetTo(m_ToPosition);
        if (m_Flags & fSnpPlus) ival.SetStrand(eNa_strand_plus);
        else if (m_Flags & fSnpMinus) ival.SetStrand(eNa_strand_minus);
        else ival.ResetStrand();
        // Intervals with fuzz are refused by ParseSeq_feat, so any fuzz found here comes from an
        // earlier use of the object.
        ival.ResetFuzz_from();
        ival.ResetFuzz_to();
        location.SetInt(ival);
    }
    else {
        CSeq_point& pnt = sx_GetUnreferenced(point);
        pnt.SetId(id);
        pnt.SetPoint(m_ToPosition);
        if (m_Flags & fSnpPlus) pnt.SetStrand(eNa_strand_plus);
        else if (m_Flags & fSnpMinus) pnt.SetStrand(eNa_strand_minus);
        else pnt.ResetStrand();
        if (m_Flags & fSnpPointFuzzLimTr) pnt.SetFuzz().SetLim(CInt_fuzz::eLim_tr);
        else pnt.ResetFuzz();
        location.SetPnt(pnt);
    }
}

CRef<CSeq_feat> SSNP_Info::CreateSeq_feat(const CSeq_annot_SNP_Info& annot_info) const
{
    CRef<CSeq_feat> feat = x_CreateSeq_feat();
    x_UpdateSeq_feat(*feat, annot_info);
    return feat;
}

// feat may point to a different object afterwards: an empty or shared feature is replaced, so that
// other holders do not see their copy change. Callers should go on with feat and not with a
// pointer taken before the call.
void SSNP_Info::UpdateSeq_feat(CRef<CSeq_feat>& feat,
                               const CSeq_annot_SNP_Info& annot_info) const
{
    if (!feat || !feat->ReferencedOnlyOnce()) {
        feat = x_CreateSeq_feat();
    }
    x_UpdateSeq_feat(*feat, annot_info);
}

void SSNP_Info::UpdateSeq_feat(CRef<CSeq_feat>& feat,
                               CRef<CSeq_point>& point,
                               CRef<CSeq_interval>& interval,
                               const CSeq_annot_SNP_Info& annot_info) const
{
    if (!feat || !feat->ReferencedOnlyOnce()) {
        feat = x_CreateSeq_feat();
    }
    x_UpdateSeq_feat(*feat, point, interval, annot_info);
}

// Joins the alleles with the qualifier name before each one. Alleles A and G give "/allele=A
// allele=G", and an allele with empty text gives the name without an equals sign. A record without
// alleles gives an empty string.
std::string SSNP_Info::GetLabel(const CSeq_annot_SNP_Info& annot_info) const
{
    std::string label;
    const char* name = (m_Flags & fSnpReplaceAlleles) ? kReplaceQual : kAlleleQual;
    for (size_t i = 0; i < kMax_AllelesCount; ++i) {
        if (m_AllelesIndices[i] == kNo_AlleleIndex) {
            break;
        }
        label += i == 0 ? "/" : " ";
        label += name;
        const std::string& allele = annot_info.x_GetAllele(m_AllelesIndices[i]);
        if (!allele.empty()) {
            label += '=';
            label += allele;
        }
    }
    return label;
}

// the table

CSeq_annot_SNP_Info::CSeq_annot_SNP_Info(void)
{
}

CSeq_annot_SNP_Info::CSeq_annot_SNP_Info(CSeq_annot& annot)
    : m_Seq_annot(&annot)
{
}

// The base part is built fresh and not copied, so the parent link is not taken over from info and
// the copy has to be attached on its own.
CSeq_annot_SNP_Info::CSeq_annot_SNP_Info(const CSeq_annot_SNP_Info& info)
    : TParent(),
      m_Seq_id(info.m_Seq_id),
      m_SNP_Set(info.m_SNP_Set),
      m_Comments(info.m_Comments),
      m_Alleles(info.m_Alleles),
      m_QualityCodesStr(info.m_QualityCodesStr),
      m_QualityCodesOs(info.m_QualityCodesOs),
      m_Extra(info.m_Extra),
      m_Seq_annot(info.m_Seq_annot)
{
}

CSeq_annot_SNP_Info::~CSeq_annot_SNP_Info(void)
{
}

// The Seq-id goes together with the records and texts, so the next x_CheckId takes over a new one.
// The parent link is not touched.
void CSeq_annot_SNP_Info::Reset(void)
{
    m_Seq_id.Reset();
    m_SNP_Set.clear();
    m_Comments.Clear();
    m_Alleles.Clear();
    m_QualityCodesStr.Clear();
    m_QualityCodesOs.Clear();
    m_Extra.Clear();
    m_Seq_annot.Reset();
}

// Puts a new id object in place of the old one, so anything still holding the old object keeps its
// value.
void CSeq_annot_SNP_Info::SetGi(int gi)
{
    m_Seq_id.Reset(new CSeq_id);
    m_Seq_id->SetGi(gi);
}

// Needs an id to be set already. A gi of 100 with an offset of 5 becomes 105, and an id of another
// kind is left as it is.
void CSeq_annot_SNP_Info::OffsetGi(int gi_offset)
{
    if (m_Seq_id->IsGi()) {
        m_Seq_id->SetGi(m_Seq_id->GetGi() + gi_offset);
    }
}

void CSeq_annot_SNP_Info::SetSeq_id(const CSeq_id& id)
{
    m_Seq_id.Reset(new CSeq_id);
    m_Seq_id->Assign(id);
}

// Holds the table to one Seq-id. With none set, the first id asked about is copied in and
// accepted, so this check can change the table. Once the id is a gi, only the same gi passes, and
// other kinds of id are refused without a full comparison.
bool CSeq_annot_SNP_Info::x_CheckId(const CSeq_id& id)
{
    if (!m_Seq_id) {
        SetSeq_id(id);
        return true;
    }
    if (m_Seq_id->IsGi()) {
        return id.IsGi() && id.GetGi() == m_Seq_id->GetGi();
    }
    return m_Seq_id->Equals(id);
}

size_t CSeq_annot_SNP_Info::x_GetAlleleIndex(const std::string& allele)
{
    // Seeding is done only while the table is empty. The six single texts take 0 to 5 and the
    // pairs follow from 6, so "GT", with i 2 and j 3, lands at 6 + 2 * 4 + 3 = 17. The first
    // allele not among the seeds gets 22.
    if (m_Alleles.IsEmpty()) {
        // the commonest alleles always have the smallest indices
        static const char* const kSeeds[] = { "-", "N", "A", "C", "G", "T" };
        for (const char* seed : kSeeds) {
            m_Alleles.GetIndex(seed, SSNP_Info::kMax_AlleleIndex);
        }
        static const char kBases[] = "ACGT";
        for (int i = 0; i < 4; ++i) {
            for (int j = 0; j < 4; ++j) {
                char pair[3] = { kBases[i], kBases[j], 0 };
                m_Alleles.GetIndex(pair, SSNP_Info::kMax_AlleleIndex);
            }
        }
    }
    return m_Alleles.GetIndex(allele, SSNP_Info::kMax_AlleleIndex);
}

// To be called when the last record has been added. The lookup maps serve only to find duplicates
// while parsing, so they are dropped to save memory. Sorting moves the records but not the tables,
// and the indices in them stay valid. Marking the annotation index dirty asks for the table to be
// mapped afterwards.
void CSeq_annot_SNP_Info::x_FinishParsing(void)
{
    m_Comments.ClearIndices();
    m_Alleles.ClearIndices();
    m_QualityCodesStr.ClearIndices();
    m_QualityCodesOs.ClearIndices();
    m_Extra.ClearIndices();
    std::sort(m_SNP_Set.begin(), m_SNP_Set.end());
    x_SetDirtyAnnotIndex();
}

// The cast relies on x_ParentAttach, which takes only a CSeq_annot_Info as parent. The table has
// to be attached before this is called.
const CSeq_annot_Info& CSeq_annot_SNP_Info::GetParentSeq_annot_Info(void) const
{
    return static_cast<const CSeq_annot_Info&>(GetBaseParent_Info());
}

CSeq_annot_Info& CSeq_annot_SNP_Info::GetParentSeq_annot_Info(void)
{
    return static_cast<CSeq_annot_Info&>(GetBaseParent_Info());
}

const CSeq_entry_Info& CSeq_annot_SNP_Info::GetParentSeq_entry_Info(void) const
{
    return GetParentSeq_annot_Info().GetParentSeq_entry_Info();
}

CSeq_entry_Info& CSeq_annot_SNP_Info::GetParentSeq_entry_Info(void)
{
    return const_cast<CSeq_entry_Info&>(GetParentSeq_annot_Info().GetParentSeq_entry_Info());
}

void CSeq_annot_SNP_Info::x_ParentAttach(CSeq_annot_Info& parent)
{
    x_BaseParentAttach(parent);
}

void CSeq_annot_SNP_Info::x_ParentDetach(CSeq_annot_Info& parent)
{
    x_BaseParentDetach(parent);
}

// Enters the table as a whole under the annotation name and its Seq-id. Without an id there is no
// key to map it under, so only the base class does its part.
void CSeq_annot_SNP_Info::x_UpdateAnnotIndexContents(CTSE_Info& tse)
{
    if (m_Seq_id) {
        tse.x_MapSNP_Table(GetParentSeq_annot_Info().GetName(),
                           CSeq_id_Handle::GetHandle(*m_Seq_id), *this);
    }
    TParent::x_UpdateAnnotIndexContents(tse);
}

// Builds the same key as x_UpdateAnnotIndexContents. The name and the id must therefore not change
// while the table is mapped, or the entry would be looked for under the wrong key.
void CSeq_annot_SNP_Info::x_UnmapAnnotObjects(CTSE_Info& tse)
{
    if (m_Seq_id) {
        tse.x_UnmapSNP_Table(GetParentSeq_annot_Info().GetName(),
                             CSeq_id_Handle::GetHandle(*m_Seq_id), *this);
    }
}

void CSeq_annot_SNP_Info::x_DropAnnotObjects(CTSE_Info&)
{
}

void CSeq_annot_SNP_Info::x_DoUpdate(TNeedUpdateFlags flags)
{
    TParent::x_DoUpdate(flags);
}

} // namespace objects
} // namespace vorn
