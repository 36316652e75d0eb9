/*
 * Gives one interface to features kept as stored objects, table rows or packed variation records.
 * A handle is an annotation handle plus a slot; the slot's top bit marks packed records and
 * sorted-table rows, and the annotation tells those two apart. Type, subtype and the SNP fields
 * are read straight from the record or table. Other questions go through GetSeq_feat, which
 * returns the stored feature or has m_FeatBuilder supply one. The accessors ending in InfoAny also
 * return removed records, while their checked counterparts throw.
 */
#include <objmgr/seq_feat_handle.hpp>
#include <objmgr/impl/annot_collector.hpp>
#include <objmgr/impl/annot_object.hpp>
#include <objmgr/impl/seq_annot_info.hpp>
#include <objmgr/impl/seq_table_info.hpp>
#include <objmgr/impl/snp_annot_info.hpp>
#include <objmgr/objmgr_exception.hpp>
#include <objmgr/scope.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqloc/Seq_loc.hpp>
#include <objects/general/Dbtag.hpp>

namespace vorn {
namespace objects {

namespace {

const std::string kEmptyString;

// the subtype of every packed variation record
const Uint2 kSubtypeVariation = 71;

// A marked slot is a negative int; the cast to Uint4 makes the bit test plain. Slot 5 fails it,
// 0x80000005 passes.
inline bool s_HasTopBit(int slot)
{
    return (Uint4(slot) & 0x80000000u) != 0;
}

// Strips the mark: 0x80000005 gives row 5. That leaves 31 bits for the row number.
inline size_t s_Row(int slot)
{
    return size_t(Uint4(slot) & 0x7FFFFFFFu);
}

bool s_IsSortedTable(const CSeq_annot_Info& annot)
{
    return annot.IsSortedTable();
}

// If the location yields no single id, GetId returns null and the result is an empty handle, not
// an exception.
CSeq_id_Handle s_SingleId(const CSeq_loc& loc)
{
    const CSeq_id* id = loc.GetId();
    return id ? CSeq_id_Handle::GetHandle(*id) : CSeq_id_Handle();
}

} // namespace

CSeq_feat_Handle::CSeq_feat_Handle(void)
    : m_FeatSlot(0)
{
}

// The slot is taken as given, so the caller sets the top bit for a sorted-table row and leaves it
// clear for an index into the annotation's objects. No builder is set here, and
// GetOriginalSeq_feat throws for a table row without one.
CSeq_feat_Handle::CSeq_feat_Handle(const CSeq_annot_Handle& annot, int slot)
    : m_AnnotHandle(annot), m_FeatSlot(slot)
{
}

// The object's own index becomes the slot, which x_GetAnnotObject_InfoAny later passes back to
// GetInfo. The info pointer is dereferenced at once, so it must not be null.
CSeq_feat_Handle::CSeq_feat_Handle(CScope& scope, CAnnotObject_Info* info)
    : m_AnnotHandle(scope.GetSeq_annotHandle(info->GetSeq_annot_Info().x_GetObject())),
      m_FeatSlot(info->GetAnnotIndex())
{
}

CSeq_feat_Handle::CSeq_feat_Handle(const CSeq_annot_Handle& annot, const SSNP_Info& snp_info,
                                   CCreatedFeat_Ref& created_ref)
    : m_AnnotHandle(annot), m_FeatSlot(0), m_FeatBuilder(&created_ref)
{
    const CSeq_annot_Info& info = annot.x_GetInfo();
    if (!info.x_HasSNP_annot_Info()) {
        CObject::ThrowNullPointerException();
    }
    const CSeq_annot_SNP_Info& snps = info.x_GetSNP_annot_Info();
    // The row is the distance from the first record, so snp_info must refer to a record inside
    // this annotation's own table, not to a copy of one. The sixth record is at distance 5 and
    // gets slot 0x80000005.
    size_t row = size_t(&snp_info - &*snps.begin());
    m_FeatSlot = int(Uint4(row) | 0x80000000u);
}

// The builder is shared with the copy, so a copied table handle can still supply its feature.
CSeq_feat_Handle::CSeq_feat_Handle(const CSeq_feat_Handle& h)
    : ISeq_feat(),
      m_AnnotHandle(h.m_AnnotHandle),
      m_FeatSlot(h.m_FeatSlot),
      m_CachedTableFeat(h.m_CachedTableFeat),
      m_FeatBuilder(h.m_FeatBuilder)
{
}

CSeq_feat_Handle& CSeq_feat_Handle::operator=(const CSeq_feat_Handle& h)
{
    if (this != &h) {
        m_AnnotHandle = h.m_AnnotHandle;
        m_FeatSlot = h.m_FeatSlot;
        m_CachedTableFeat = h.m_CachedTableFeat;
        m_FeatBuilder = h.m_FeatBuilder;
    }
    return *this;
}

CSeq_feat_Handle::~CSeq_feat_Handle(void)
{
}

void CSeq_feat_Handle::Reset(void)
{
    m_CachedTableFeat.Reset();
    m_FeatBuilder.Reset();
    // Slot 0 has no top bit, so the table tests answer false on the emptied handle without
    // touching its annotation.
    m_FeatSlot = 0;
    m_AnnotHandle.Reset();
}

CSeq_feat_Handle::operator bool(void) const
{
    // The annotation is tested first because IsRemoved reads through it, and a default handle has
    // none. A handle to a removed feature is false too.
    return bool(m_AnnotHandle) && !IsRemoved();
}


/////////////////////////////////////////////////////////////////////////////
// kinds

bool CSeq_feat_Handle::IsTableSNP(void) const
{
    // Both marked kinds share the top bit, so the annotation decides between them. The bit is
    // tested first, which lets a default handle answer false without using its empty annotation
    // handle.
    return s_HasTopBit(m_FeatSlot) && m_AnnotHandle.x_GetInfo().x_HasSNP_annot_Info();
}

bool CSeq_feat_Handle::IsSortedTableFeat(void) const
{
    return s_HasTopBit(m_FeatSlot) && s_IsSortedTable(m_AnnotHandle.x_GetInfo());
}

bool CSeq_feat_Handle::IsPlainFeat(void) const
{
    if (s_HasTopBit(m_FeatSlot)) {
        return false;
    }
    // Uses the unchecked accessor, so the kind of a removed feature can be asked without an
    // exception.
    const CAnnotObject_Info& info = x_GetAnnotObject_InfoAny();
    return info.GetObjectPointer() != 0 && info.GetAnnotIndex() >= 0;
}

bool CSeq_feat_Handle::IsTableFeat(void) const
{
    // An unmarked slot can still be a table row: one that has a record but no stored feature. A
    // marked slot counts only in a sorted table; packed variation records belong to IsTableSNP.
    return s_HasTopBit(m_FeatSlot) ? IsSortedTableFeat() : !IsPlainFeat();
}

// Has to use the InfoAny accessors, since the checked ones throw for the very records this looks
// for. The lowest bit of m_Flags marks a removed packed record. Sorted-table rows have no such
// mark here and answer false.
bool CSeq_feat_Handle::IsRemoved(void) const
{
    if (!s_HasTopBit(m_FeatSlot)) {
        return x_GetAnnotObject_InfoAny().IsRemoved();
    }
    if (IsTableSNP()) {
        return (x_GetSNP_InfoAny().m_Flags & 1) != 0;
    }
    return false;
}


/////////////////////////////////////////////////////////////////////////////
// records

const CAnnotObject_Info& CSeq_feat_Handle::x_GetAnnotObject_InfoAny(void) const
{
    // Keeps a marked slot from being used as an object index: as an int, 0x80000005 is negative.
    if (s_HasTopBit(m_FeatSlot)) {
        VORN_THROW(CObjMgrException, eInvalidHandle,
                   "CSeq_feat_Handle::x_GetAnnotObject: not Seq-feat info");
    }
    return m_AnnotHandle.x_GetInfo().GetInfo(m_FeatSlot);
}

const CAnnotObject_Info& CSeq_feat_Handle::x_GetAnnotObject_Info(void) const
{
    const CAnnotObject_Info& info = x_GetAnnotObject_InfoAny();
    if (info.IsRemoved()) {
        VORN_THROW(CObjMgrException, eInvalidHandle,
                   "CSeq_feat_Handle::x_GetAnnotObject_Info: Seq-feat was removed");
    }
    return info;
}

const CSeq_annot_SNP_Info& CSeq_feat_Handle::x_GetSNP_annot_Info(void) const
{
    const CSeq_annot_Info& info = m_AnnotHandle.x_GetInfo();
    if (!info.x_HasSNP_annot_Info()) {
        CObject::ThrowNullPointerException();
    }
    return info.x_GetSNP_annot_Info();
}

const SSNP_Info& CSeq_feat_Handle::x_GetSNP_InfoAny(void) const
{
    if (!s_HasTopBit(m_FeatSlot) || !m_AnnotHandle.x_GetInfo().x_HasSNP_annot_Info()) {
        VORN_THROW(CObjMgrException, eInvalidHandle,
                   "CSeq_feat_Handle::GetSNP_Info: not SNP info");
    }
    const CSeq_annot_SNP_Info& snps = x_GetSNP_annot_Info();
    return *(snps.begin() + s_Row(m_FeatSlot));
}

const SSNP_Info& CSeq_feat_Handle::x_GetSNP_Info(void) const
{
    // The getters for comment, alleles, extra and quality codes read through here, so a record
    // removed after the handle was made throws instead of giving old values.
    const SSNP_Info& snp = x_GetSNP_InfoAny();
    if (snp.m_Flags & 1) {
        VORN_THROW(CObjMgrException, eInvalidHandle,
                   "CSeq_feat_Handle::GetSNP_Info: SNP was removed");
    }
    return snp;
}

const CSeq_feat& CSeq_feat_Handle::x_GetPlainSeq_feat(void) const
{
    const CAnnotObject_Info& info = x_GetAnnotObject_Info();
    if (!info.GetObjectPointer()) {
        // a table row with a record has no stored feature
        CObject::ThrowNullPointerException();
    }
    return info.GetFeat();
}


/////////////////////////////////////////////////////////////////////////////
// the feature

CConstRef<CSeq_feat> CSeq_feat_Handle::GetPlainSeq_feat(void) const
{
    return CConstRef<CSeq_feat>(&x_GetPlainSeq_feat());
}

// A stored feature is returned directly, and a removed one throws on that path. Table rows and
// packed records have none, so the builder is given this handle to find the record; without a
// builder a null-pointer exception is thrown.
CConstRef<CSeq_feat> CSeq_feat_Handle::GetOriginalSeq_feat(void) const
{
    if (IsPlainFeat()) {
        return GetPlainSeq_feat();
    }
    if (!m_FeatBuilder) {
        CObject::ThrowNullPointerException();
    }
    return m_FeatBuilder->GetOriginalFeature(*this);
}

CConstRef<CSeq_feat> CSeq_feat_Handle::GetSeq_feat(void) const
{
    return GetOriginalSeq_feat();
}

bool CSeq_feat_Handle::IsSetData(void) const
{
    if (!*this) {
        return false;
    }
    // The type of a marked record is known without its feature, as GetFeatType shows, so none is
    // built just to answer this.
    if (s_HasTopBit(m_FeatSlot)) {
        return true;
    }
    return GetSeq_feat()->IsSetData();
}

const CSeqFeatData& CSeq_feat_Handle::GetData(void) const
{
    return GetSeq_feat()->GetData();
}

bool CSeq_feat_Handle::IsSetExcept_text(void) const
{
    // A packed record is taken to lack this field, and testing that first avoids building a
    // feature only to say no. IsSetPseudo, IsSetPartial and GetPartial do the same.
    return !IsTableSNP() && GetSeq_feat()->IsSetExcept_text();
}

const std::string& CSeq_feat_Handle::GetExcept_text(void) const
{
    return GetSeq_feat()->GetExcept_text();
}

bool CSeq_feat_Handle::IsSetPseudo(void) const
{
    return !IsTableSNP() && GetSeq_feat()->IsSetPseudo();
}

bool CSeq_feat_Handle::GetPseudo(void) const
{
    return GetSeq_feat()->GetPseudo();
}

bool CSeq_feat_Handle::IsSetPartial(void) const
{
    return !IsTableSNP() && GetSeq_feat()->IsSetPartial();
}

bool CSeq_feat_Handle::GetPartial(void) const
{
    return !IsTableSNP() && GetSeq_feat()->GetPartial();
}

const CSeq_loc& CSeq_feat_Handle::GetLocation(void) const
{
    return GetSeq_feat()->GetLocation();
}

const CSeq_loc& CSeq_feat_Handle::GetProduct(void) const
{
    return GetSeq_feat()->GetProduct();
}

const CGene_ref* CSeq_feat_Handle::GetGeneXref(void) const
{
    return GetSeq_feat()->GetGeneXref();
}

const CProt_ref* CSeq_feat_Handle::GetProtXref(void) const
{
    return GetSeq_feat()->GetProtXref();
}

CConstRef<CDbtag> CSeq_feat_Handle::GetNamedDbxref(const CTempString& db) const
{
    return GetSeq_feat()->GetNamedDbxref(db);
}

const std::string& CSeq_feat_Handle::GetNamedQual(const CTempString& qual_name) const
{
    return GetSeq_feat()->GetNamedQual(qual_name);
}


/////////////////////////////////////////////////////////////////////////////
// type, ranges and ids

Uint1 CSeq_feat_Handle::GetFeatType(void) const
{
    // An unmarked slot has its type in the object's info, which throws if the feature was removed.
    // Packed records share one fixed type, and a sorted table has one type for its rows, so those
    // cases need no record at all.
    if (!s_HasTopBit(m_FeatSlot)) {
        return x_GetAnnotObject_Info().GetFeatType();
    }
    if (IsTableSNP()) {
        return CSeqFeatData::e_Imp;
    }
    if (IsSortedTableFeat()) {
        return m_AnnotHandle.x_GetInfo().GetTableInfo().GetType().GetFeatType();
    }
    CObject::ThrowNullPointerException();
}

Uint2 CSeq_feat_Handle::GetFeatSubtype(void) const
{
    if (!s_HasTopBit(m_FeatSlot)) {
        return x_GetAnnotObject_Info().GetFeatSubtype();
    }
    if (IsTableSNP()) {
        return kSubtypeVariation;
    }
    if (IsSortedTableFeat()) {
        return m_AnnotHandle.x_GetInfo().GetTableInfo().GetType().GetFeatSubtype();
    }
    CObject::ThrowNullPointerException();
}

CSeq_feat_Handle::TRange CSeq_feat_Handle::GetRange(void) const
{
    if (IsTableSNP()) {
        const SSNP_Info& snp = x_GetSNP_Info();
        // GetTo() is the last position covered, while the range ends one past it. A record from 99
        // to 99 gives 99 to 100, a length of 1.
        return TRange(snp.GetFrom(), snp.GetTo() + 1);
    }
    return GetLocation().GetTotalRange();
}

CSeq_feat_Handle::TRange CSeq_feat_Handle::GetProductTotalRange(void) const
{
    // Marked slots are treated as having no product and answered without building a feature;
    // GetProductId follows the same rule. For the others, IsSetProduct is tested before the
    // product is read, and an unset one gives an empty range.
    if (s_HasTopBit(m_FeatSlot)) {
        return TRange::GetEmpty();
    }
    CConstRef<CSeq_feat> feat = GetSeq_feat();
    if (!feat->IsSetProduct()) {
        return TRange::GetEmpty();
    }
    return GetProduct().GetTotalRange();
}

CSeq_id_Handle CSeq_feat_Handle::GetLocationId(void) const
{
    // The id is kept once for the whole packed table, so it is read from there and no location has
    // to be built.
    if (IsTableSNP()) {
        return CSeq_id_Handle::GetHandle(GetSNPSeq_id());
    }
    return s_SingleId(GetLocation());
}

CSeq_id_Handle CSeq_feat_Handle::GetProductId(void) const
{
    if (s_HasTopBit(m_FeatSlot)) {
        return CSeq_id_Handle();
    }
    CConstRef<CSeq_feat> feat = GetSeq_feat();
    if (!feat->IsSetProduct()) {
        return CSeq_id_Handle();
    }
    return s_SingleId(GetProduct());
}


/////////////////////////////////////////////////////////////////////////////
// packed variation records; the indexes that mean none give empty strings

const CSeq_id& CSeq_feat_Handle::GetSNPSeq_id(void) const
{
    const CSeq_annot_SNP_Info& snps = x_GetSNP_annot_Info();
    if (!snps.HasSeq_id()) {
        CObject::ThrowNullPointerException();
    }
    return snps.GetSeq_id();
}

int CSeq_feat_Handle::GetSNPGi(void) const
{
    return GetSNPSeq_id().GetGi();
}

const std::string& CSeq_feat_Handle::GetSNPComment(void) const
{
    // The table is fetched before the record, which settles the exception: an annotation without
    // packed records gives a null-pointer exception, while a wrong slot or a removed record gives
    // eInvalidHandle. The getters below keep this order.
    const CSeq_annot_SNP_Info& snps = x_GetSNP_annot_Info();
    const SSNP_Info& snp = x_GetSNP_Info();
    if (snp.m_CommentIndex == SSNP_Info::kNo_CommentIndex) {
        return kEmptyString;
    }
    return snps.x_GetComment(snp.m_CommentIndex);
}

size_t CSeq_feat_Handle::GetSNPAllelesCount(void) const
{
    // The result is dropped on purpose. The call is here for its check, so that a missing table
    // fails in the same way as in GetSNPComment.
    x_GetSNP_annot_Info();
    return x_GetSNP_Info().GetAllelesCount();
}

const std::string& CSeq_feat_Handle::GetSNPAllele(size_t index) const
{
    const CSeq_annot_SNP_Info& snps = x_GetSNP_annot_Info();
    const SSNP_Info& snp = x_GetSNP_Info();
    // Valid indexes run from 0 to the count less one: with two alleles, index 2 gives an empty
    // string. The test must come before m_AllelesIndices is read.
    if (index >= snp.GetAllelesCount()) {
        return kEmptyString;
    }
    return snps.x_GetAllele(snp.m_AllelesIndices[index]);
}

const std::string& CSeq_feat_Handle::GetSNPExtra(void) const
{
    const CSeq_annot_SNP_Info& snps = x_GetSNP_annot_Info();
    const SSNP_Info& snp = x_GetSNP_Info();
    if (snp.m_ExtraIndex == SSNP_Info::kNo_ExtraIndex) {
        return kEmptyString;
    }
    return snps.x_GetExtra(snp.m_ExtraIndex);
}

// Text wins if both flags are set, and 0 means there are no codes. The two getters below compare
// with the literal 1 and 5, so these values must be changed together.
int CSeq_feat_Handle::GetSNPQualityCodeWhich(void) const
{
    x_GetSNP_annot_Info();
    const SSNP_Info& snp = x_GetSNP_Info();
    if (snp.m_Flags & SSNP_Info::fSnpQualityText) {
        return 1;
    }
    if (snp.m_Flags & SSNP_Info::fSnpQualityOctets) {
        return 5;
    }
    return 0;
}

const std::string& CSeq_feat_Handle::GetSNPQualityCodeStr(void) const
{
    const CSeq_annot_SNP_Info& snps = x_GetSNP_annot_Info();
    const SSNP_Info& snp = x_GetSNP_Info();
    // One index field serves both text and octet codes, so the kind has to be settled before the
    // lookup; the index alone does not say which list it points into.
    if (GetSNPQualityCodeWhich() != 1) {
        return kEmptyString;
    }
    return snps.x_GetQualityCodesStr(snp.m_QualityCodesIndex);
}

void CSeq_feat_Handle::GetSNPQualityCodeOs(std::vector<char>& os) const
{
    const CSeq_annot_SNP_Info& snps = x_GetSNP_annot_Info();
    const SSNP_Info& snp = x_GetSNP_Info();
    if (GetSNPQualityCodeWhich() != 5) {
        // The caller's vector is emptied when the codes are not octets, so a vector that is used
        // again does not keep the codes of an earlier record.
        os.clear();
        return;
    }
    snps.x_GetQualityCodesOs(snp.m_QualityCodesIndex, os);
}

} // namespace objects
} // namespace vorn
