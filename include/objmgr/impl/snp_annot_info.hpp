/*
 * Keeps variation features as small fixed-size records, with their text moved to pools so that a
 * record holds 8-bit or 16-bit indices. SSNP_Info::ParseSeq_feat turns a feature into a record
 * with the help of the pools in CSeq_annot_SNP_Info, and its status tells whether the feature
 * fits. CreateSeq_feat and UpdateSeq_feat go the other way and need the same annot_info, because
 * an index means nothing without its pool. The maps that find a string's index serve parsing;
 * reading by index does without them.
 */
#ifndef OBJMGR_IMPL___SNP_ANNOT_INFO__HPP
#define OBJMGR_IMPL___SNP_ANNOT_INFO__HPP

/// @file snp_annot_info.hpp
/// String pools of packed variation features: every string is kept once
/// and named by its index.

#include <objmgr/impl/tse_info_object.hpp>
#include <objects/seq/Seq_annot.hpp>
#include <objects/seqloc/Seq_id.hpp>

#include <cstddef>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vorn {
namespace objects {

class CIndexedStrings
{
public:
    CIndexedStrings(void) {}
    /// Strings only: the lookup map lives while strings are added.
    CIndexedStrings(const CIndexedStrings& other) : m_Strings(other.m_Strings) {}

    void Clear(void)
    {
        ClearIndices();
        m_Strings.clear();
    }
    // Leaves the strings and their indices as they are; GetString reads m_Strings alone and keeps
    // working.
    void ClearIndices(void) { m_Indices.reset(); }
    void Resize(size_t new_size)
    {
        // The map has to go before the slots change: SetString writes straight into a slot and
        // would leave a map entry pointing at the wrong text.
        ClearIndices();
        m_Strings.resize(new_size);
    }

    /// The index of s, appended when new and the index is not above
    /// max_index; a result above max_index means s was not stored.
    size_t GetIndex(const std::string& s, size_t max_index);

    bool IsEmpty(void) const { return m_Strings.empty(); }
    size_t GetSize(void) const { return m_Strings.size(); }
    // The index is not checked and must be below GetSize(). A result of GetIndex above its
    // max_index, or one of the kNo_ values, must be ruled out first.
    const std::string& GetString(size_t index) const { return m_Strings[index]; }
    /// For loading a stored pool after Resize.
    std::string& SetString(size_t index) { return m_Strings[index]; }

private:
    CIndexedStrings& operator=(const CIndexedStrings&) = delete;

    std::vector<std::string>                        m_Strings;
    // The map owns a second copy of each string as its key, so dropping it frees that memory. Null
    // means there is no map at present.
    std::unique_ptr<std::map<std::string, size_t>>  m_Indices;
};

/// Octet strings of one fixed size, back to back in one byte vector.
class CIndexedOctetStrings
{
public:
    typedef std::vector<char> TOctetString;

    CIndexedOctetStrings(void) : m_ElementSize(0) {}
    /// Element size and bytes, no lookup map.
    CIndexedOctetStrings(const CIndexedOctetStrings& other);
    ~CIndexedOctetStrings(void) {}

    void Clear(void)
    {
        ClearIndices();
        m_Strings.clear();
    }
    /// Drops the map and trims the byte vector once parsing is over.
    void ClearIndices(void);

    /// As CIndexedStrings::GetIndex; an empty input or one of another
    /// size than the stored elements gives max_index + 1.
    size_t GetIndex(const TOctetString& s, size_t max_index);
    // Copies into the caller's buffer, since no separate object exists for an element. With an
    // element size of 4, index 2 covers bytes 8 to 11.
    void GetString(size_t index, TOctetString& s) const;
    // The length of s should be a whole multiple of element_size, as GetSize divides one by the
    // other and drops a remainder. The argument is not const, so do not count on its contents
    // after the call.
    void SetTotalString(size_t element_size, TOctetString& s);

    bool IsEmpty(void) const { return m_Strings.empty(); }
    size_t GetElementSize(void) const { return m_ElementSize; }
    // An element size of 0 gives 0 and avoids a division by zero. Otherwise 12 bytes with an
    // element size of 4 make 3 strings.
    size_t GetSize(void) const { return m_ElementSize ? m_Strings.size() / m_ElementSize : 0; }
    const TOctetString& GetTotalString(void) const { return m_Strings; }

private:
    CIndexedOctetStrings& operator=(const CIndexedOctetStrings&) = delete;

    // Keyed by std::string, which holds arbitrary octets, zero bytes included.
    typedef std::map<std::string, size_t> TIndices;

    size_t                      m_ElementSize;
    TOctetString                m_Strings;
    std::unique_ptr<TIndices>   m_Indices;
};

class CSeq_annot_Info;
class CSeq_annot_SNP_Info;
class CSeq_entry_Info;
class CSeq_feat;
class CSeq_interval;
class CSeq_point;
class CUser_object;

/// One packed variation feature.
struct SSNP_Info
{
public:
    // Bits combined in m_Flags, which is a Uint1: a new flag must fit in eight bits.
    enum EFlags {
        fSnpPlus            = 2,
        fSnpMinus           = 4,
        fSnpPointFuzzLimTr  = 8,
        fSnpReplaceAlleles  = 16,
        fSnpQualityText     = 32,
        fSnpQualityOctets   = 64,
        // Mask of both quality bits, 32 | 64 = 96, to test or extract the kind of quality codes in
        // one step.
        fSnpQualityKind     = fSnpQualityText | fSnpQualityOctets
    };
    // The source bits 1 and 2 lie below the weight, which kWeightShift moves up by two. A weight
    // of 5 taken from a qualifier packs as (5 << 2) | 1 = 21.
    enum ESnpWeightSource {
        fSnpWeightFromQual  = 1,
        fSnpWeightFromExt   = 2,
        kWeightShift        = 2
    };
    // Limits follow from the width of the record's fields. The kNo_ values are the largest a Uint1
    // or Uint2 can hold, and the matching kMax_ index stays one below so that a real index is
    // never mistaken for an absent one. Likewise 63 is the largest weight that fits beside two
    // source bits in a byte: (63 << 2) | 3 = 255. Raising a limit means widening its field too.
    enum {
        kMax_AllelesCount       = 4,
        kNo_CommentIndex        = 255,
        kMax_CommentIndex       = kNo_CommentIndex - 1,
        kMax_CommentLength      = 65530,
        kNo_AlleleIndex         = 65535,
        kMax_AlleleIndex        = kNo_AlleleIndex - 1,
        kMax_AlleleLength       = 32,
        kNo_ExtraIndex          = 65535,
        kMax_ExtraIndex         = kNo_ExtraIndex - 1,
        kMax_QualityCodesIndex  = 65534,
        kMax_PositionDelta      = 255,
        kMax_Weight             = 63
    };
    // eSnpParse_Simple stands for a feature that packs; the other values before the count name the
    // reason it does not. eSnpParse_Count must stay last, because it gives the size of the label
    // table.
    enum ESnpParseStatus {
        eSnpParse_Simple,
        eSnpParse_WrongMemberSet,
        eSnpParse_WrongTextId,
        eSnpParse_CommentTooBig,
        eSnpParse_CommentIndexOverflow,
        eSnpParse_LocationIsNotPoint,
        eSnpParse_LocationIsNotGi,
        eSnpParse_LocationGiIsBad,
        eSnpParse_LocationStrandIsBad,
        eSnpParse_IdCountTooLarge,
        eSnpParse_IdCountIsNotOne,
        eSnpParse_AlleleTooBig,
        eSnpParse_AlleleIndexOverflow,
        eSnpParse_AlleleCountTooLarge,
        eSnpParse_WeightBadValue,
        eSnpParse_WeightCountIsNotOne,
        eSnpParse_BadQAdata,
        eSnpParse_NoPlaceForQAdata,
        eSnpParse_QAdataIndexOverflow,
        eSnpParse_Count
    };
    // One label per status, in the order of the enum, so a new status needs its label at the same
    // position.
    static const char* const s_SNP_Type_Label[eSnpParse_Count];

    // annot_info is not const because parsing may add strings to its pools.
    ESnpParseStatus ParseSeq_feat(const CSeq_feat& feat, CSeq_annot_SNP_Info& annot_info);

    CRef<CSeq_feat> CreateSeq_feat(const CSeq_annot_SNP_Info& annot_info) const;
    void UpdateSeq_feat(CRef<CSeq_feat>& feat,
                        const CSeq_annot_SNP_Info& annot_info) const;
    // The references are passed so that the callee can replace the objects as well as fill them. A
    // caller going through many records can keep all three between calls, but must not expect an
    // earlier record's contents to survive the next call.
    void UpdateSeq_feat(CRef<CSeq_feat>& feat,
                        CRef<CSeq_point>& point,
                        CRef<CSeq_interval>& interval,
                        const CSeq_annot_SNP_Info& annot_info) const;

    std::string GetLabel(const CSeq_annot_SNP_Info& annot_info) const;
    // The record has no count field, so the number has to come from m_AllelesIndices, where
    // kNo_AlleleIndex stands for an unused slot.
    size_t GetAllelesCount(void) const;
    int GetQualityCodesWhich(void) const;

    TSeqPos GetTo(void) const { return m_ToPosition; }
    // The end is stored and the start derived: an end of 100 with a delta of 3 gives 97, and a
    // delta of 0 is a single position. The delta must not exceed the end.
    TSeqPos GetFrom(void) const { return m_ToPosition - m_PositionDelta; }
    // The two strands have separate bits, so PlusStrand() and MinusStrand() can both be false; a
    // false result here does not imply minus.
    bool PlusStrand(void) const { return (m_Flags & fSnpPlus) != 0; }
    bool MinusStrand(void) const { return (m_Flags & fSnpMinus) != 0; }
    // Compares ends only, so records with the same end are equivalent whatever their start. A
    // search by start must allow for the largest delta: a record that starts at 10 may end as late
    // as 265.
    bool operator<(const SSNP_Info& snp) const { return m_ToPosition < snp.m_ToPosition; }

    ESnpParseStatus x_ParseExt(const CUser_object& ext, CSeq_annot_SNP_Info& annot_info);
    CRef<CSeq_feat> x_CreateSeq_feat(void) const;
    void x_UpdateSeq_featData(CSeq_feat& feat,
                              const CSeq_annot_SNP_Info& annot_info) const;
    void x_UpdateSeq_feat(CSeq_feat& feat,
                          const CSeq_annot_SNP_Info& annot_info) const;
    void x_UpdateSeq_feat(CSeq_feat& feat,
                          CRef<CSeq_point>& point,
                          CRef<CSeq_interval>& interval,
                          const CSeq_annot_SNP_Info& annot_info) const;

    // With a four-byte TSeqPos the fields take 4 + 4 + 4 + 4 + 8 = 24 bytes, and in this order
    // they need no padding.
    TSeqPos     m_ToPosition;
    Int4        m_FeatId;
    Uint1       m_Flags;
    Uint1       m_PositionDelta;
    Uint1       m_CommentIndex;
    Uint1       m_Weight;
    Uint2       m_ExtraIndex;
    Uint2       m_QualityCodesIndex;
    Uint2       m_AllelesIndices[kMax_AllelesCount];
};

/// The packed variation features of one Seq-annot, all on one sequence,
/// with their strings kept once; the features that do not pack stay in
/// the Seq-annot.
class CSeq_annot_SNP_Info : public CTSE_Info_Object
{
    typedef CTSE_Info_Object TParent;
    friend class CSeq_annot_SNP_Info_Reader;
public:
    typedef std::vector<SSNP_Info> TSNP_Set;
    typedef TSNP_Set::const_iterator const_iterator;

    CSeq_annot_SNP_Info(void);
    explicit CSeq_annot_SNP_Info(CSeq_annot& annot);
    CSeq_annot_SNP_Info(const CSeq_annot_SNP_Info& info);
    ~CSeq_annot_SNP_Info(void) override;

    void Reset(void);

    void SetGi(int gi);
    void OffsetGi(int gi_offset);
    void SetSeq_id(const CSeq_id& id);
    // Dereferences the reference without a test, so check HasSeq_id() first.
    const CSeq_id& GetSeq_id(void) const { return *m_Seq_id; }
    bool HasSeq_id(void) const { return m_Seq_id.NotEmpty(); }

    const CSeq_annot& GetRemainingSeq_annot(void) const { return *m_Seq_annot; }

    const CSeq_annot_Info& GetParentSeq_annot_Info(void) const;
    CSeq_annot_Info& GetParentSeq_annot_Info(void);
    const CSeq_entry_Info& GetParentSeq_entry_Info(void) const;
    CSeq_entry_Info& GetParentSeq_entry_Info(void);
    void x_ParentAttach(CSeq_annot_Info& parent);
    void x_ParentDetach(CSeq_annot_Info& parent);

    void x_UpdateAnnotIndexContents(CTSE_Info& tse) override;
    void x_UnmapAnnotObjects(CTSE_Info& tse);
    void x_DropAnnotObjects(CTSE_Info& tse);
    void x_DoUpdate(TNeedUpdateFlags flags) override;

    // A record has no field for its sequence, so a feature can be packed only when its id agrees
    // with the one kept for the whole set.
    bool x_CheckId(const CSeq_id& id);
    size_t x_GetAlleleIndex(const std::string& allele);
    // With a limit of 254 the pool holds up to 255 comments, indices 0 to 254. A further new one
    // gives a result above 254, which the caller must test before narrowing it to the Uint1 field.
    size_t x_GetCommentIndex(const std::string& comment)
        { return m_Comments.GetIndex(comment, SSNP_Info::kMax_CommentIndex); }
    size_t x_GetExtraIndex(const std::string& str)
        { return m_Extra.GetIndex(str, SSNP_Info::kMax_ExtraIndex); }
    size_t x_GetQualityCodesIndex(const std::string& str)
        { return m_QualityCodesStr.GetIndex(str, SSNP_Info::kMax_QualityCodesIndex); }
    // Text and octets go to separate pools, each counting from 0, so the same index can exist in
    // both and is read correctly only together with the quality kind in m_Flags.
    size_t x_GetQualityCodesIndex(const CIndexedOctetStrings::TOctetString& os)
        { return m_QualityCodesOs.GetIndex(os, SSNP_Info::kMax_QualityCodesIndex); }
    // Belongs after the last string has been added, when the lookup maps are no longer needed.
    void x_FinishParsing(void);

    const_iterator begin(void) const { return m_SNP_Set.begin(); }
    const_iterator end(void) const { return m_SNP_Set.end(); }
    size_t size(void) const { return m_SNP_Set.size(); }
    bool empty(void) const { return m_SNP_Set.empty(); }
    // Appends in call order and does not sort, so a search by position needs the set sorted first.
    // Growth may invalidate iterators taken from begin() earlier.
    void x_AddSNP(const SSNP_Info& snp_info) { m_SNP_Set.push_back(snp_info); }

    // Refers to the string inside the pool; adding to that pool may move its strings, so do not
    // hold the reference while parsing goes on.
    const std::string& x_GetComment(size_t index) const { return m_Comments.GetString(index); }
    const std::string& x_GetAllele(size_t index) const { return m_Alleles.GetString(index); }
    const std::string& x_GetExtra(size_t index) const { return m_Extra.GetString(index); }
    const std::string& x_GetQualityCodesStr(size_t index) const
        { return m_QualityCodesStr.GetString(index); }
    void x_GetQualityCodesOs(size_t index, CIndexedOctetStrings::TOctetString& os) const
        { m_QualityCodesOs.GetString(index, os); }

private:
    CSeq_annot_SNP_Info& operator=(const CSeq_annot_SNP_Info&) = delete;

    CRef<CSeq_id>           m_Seq_id;
    TSNP_Set                m_SNP_Set;
    CIndexedStrings         m_Comments;
    CIndexedStrings         m_Alleles;
    CIndexedStrings         m_QualityCodesStr;
    CIndexedOctetStrings    m_QualityCodesOs;
    CIndexedStrings         m_Extra;
    CRef<CSeq_annot>        m_Seq_annot;
};

} // namespace objects
} // namespace vorn

#endif
