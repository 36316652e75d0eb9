/*
 * Turns the columns of a Seq-table into features, locations and index keys, one row at a time. A
 * column reader resolves a row through the sparse index, the data and the default. On top of it,
 * the location group claims the columns of one Seq-loc and works out which shape they describe,
 * and the table object sorts the remaining columns into flags and feature setters. Construction
 * must finish its pass over the columns before the location groups are checked, and the sorted
 * test relies on the result of that check. After that, the row methods are const and write into
 * objects the caller passes in for reuse.
 */
#include <objmgr/impl/seq_table_info.hpp>

#include <corelib/vorndiag.hpp>
#include <corelib/vornexpt.hpp>
#include <objmgr/annot_selector.hpp>
#include <objmgr/impl/annot_object.hpp>
#include <objmgr/objmgr_exception.hpp>
#include <objects/seqfeat/SeqFeatData.hpp>
#include <objects/seqfeat/Seq_feat.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objects/seqloc/Seq_loc.hpp>
#include <objects/seqloc/Seq_point.hpp>
#include <objects/seqtable/SeqTable_multi_data.hpp>
#include <objects/seqtable/SeqTable_single_data.hpp>
#include <objects/seqtable/SeqTable_sparse_index.hpp>
#include <objects/seqtable/Seq_table.hpp>

#include <cstring>

namespace vorn {
namespace objects {

namespace {

const int kErrCodeSeqTable = 1213;

} // namespace

// ---- one column

void CSeqTableColumnInfo::x_ThrowUnsetValue(void)
{
    VORN_THROW(CAnnotException, eOtherError,
               "CSeqTableColumnInfo::GetValue: value is not set");
}

// True when the default is the sole source of values, so that the column gives the same value for
// each row. x_IsSorted uses this to make sure that one id covers the whole table.
bool CSeqTableColumnInfo::IsSingular(void) const
{
    return m_Column->IsSetDefault() && !m_Column->IsSetData() && !m_Column->IsSetSparse();
}

// Turns a table row into a position in the column's data. Without a sparse index the two are
// equal; with one, false means that the index skips the row, and then index holds kSkipped and
// must not be used to read data.
bool CSeqTableColumnInfo::x_GetIndex(size_t row, size_t& index) const
{
    index = row;
    if (m_Column->IsSetSparse()) {
        index = m_Column->GetSparse().GetIndexAt(row);
        return index != CSeqTable_sparse_index::kSkipped;
    }
    return true;
}

namespace {

// This overload and the bool one below let x_GetValue be written once; the type of the caller's
// variable picks the typed read.
bool s_TryGet(const CSeqTable_multi_data& data, size_t index, int& value)
{
    return data.TryGetInt4(index, value);
}

bool s_TryGet(const CSeqTable_multi_data& data, size_t index, bool& value)
{
    return data.TryGetBool(index, value);
}

} // namespace

template<class TValue>
bool CSeqTableColumnInfo::x_GetValue(size_t row, TValue& value) const
{
    const CSeqTable_column& column = *m_Column;
    size_t index;
    if (!x_GetIndex(row, index)) {
        // A skipped row gets the sparse-other value or nothing. The default is not consulted here:
        // it serves rows that the index lists but the data has no value for. If the index maps row
        // 5 to position 1, data position 1 is tried first and the default second.
        if (column.IsSetSparse_other()) {
            column.GetSparse_other().GetValue(value);
            return true;
        }
        return false;
    }
    if (column.IsSetData() && s_TryGet(column.GetData(), index, value)) {
        return true;
    }
    if (column.IsSetDefault()) {
        column.GetDefault().GetValue(value);
        return true;
    }
    // No source had a value. Callers that ignore this result, such as GetFrom and GetStrand, set
    // their variable before the call.
    return false;
}

bool CSeqTableColumnInfo::GetValue(size_t row, int& value) const
{
    return x_GetValue(row, value);
}

bool CSeqTableColumnInfo::GetValue(size_t row, bool& value) const
{
    return x_GetValue(row, value);
}

const string* CSeqTableColumnInfo::GetStringPtr(size_t row, bool force) const
{
    const string* ret = m_Column->GetStringPtr(row);
    // The pointer getters share this contract: with force a missing value becomes an exception,
    // without it the caller gets null and has to test for it.
    if (!ret && force) {
        x_ThrowUnsetValue();
    }
    return ret;
}

const std::vector<char>* CSeqTableColumnInfo::GetBytesPtr(size_t row, bool force) const
{
    const std::vector<char>* ret = m_Column->GetBytesPtr(row);
    if (!ret && force) {
        x_ThrowUnsetValue();
    }
    return ret;
}

CConstRef<CSeq_id> CSeqTableColumnInfo::GetSeq_id(size_t row, bool force) const
{
    CConstRef<CSeq_id> ret = m_Column->GetSeq_id(row);
    if (!ret && force) {
        x_ThrowUnsetValue();
    }
    return ret;
}

CConstRef<CSeq_loc> CSeqTableColumnInfo::GetSeq_loc(size_t row, bool force) const
{
    CConstRef<CSeq_loc> ret = m_Column->GetSeq_loc(row);
    if (!ret && force) {
        x_ThrowUnsetValue();
    }
    return ret;
}

namespace {

// What a feature takes that a location does not: bytes and single bits.
bool s_SetBytes(CSeq_feat& feat, const std::vector<char>& value,
                const CSeqTableSetFeatField& setter)
{
    setter.SetBytes(feat, value);
    return true;
}

// Returning false makes s_WriteSingle post the kind as unsupported, so the template needs no
// knowledge of which target it is writing to.
bool s_SetBytes(CSeq_loc&, const std::vector<char>&, const CSeqTableSetLocField&)
{
    return false;
}

// Lets s_WriteData refuse bytes before it reads them. A location column of bytes is then reported
// as a wrong kind instead of being taken for an empty position.
bool s_TakesBytes(const CSeqTableSetFeatField&)
{
    return true;
}

bool s_TakesBytes(const CSeqTableSetLocField&)
{
    return false;
}

bool s_SetBit(CSeq_feat& feat, bool value, const CSeqTableSetFeatField& setter)
{
    // A bit goes through the integer setter as 0 or 1, so a setter for a flag field has to accept
    // integers.
    setter.SetInt(feat, value ? 1 : 0);
    return true;
}

bool s_SetBit(CSeq_loc&, bool, const CSeqTableSetLocField&)
{
    return false;
}

/// One single value; a kind the target does not take is posted with
/// `subcode` and not written.
template<class TObject, class TSetter>
void s_WriteSingle(TObject& object, const CSeqTable_single_data& data,
                   const TSetter& setter, int subcode)
{
    // Stays true for the kinds both targets accept. Bytes and bits let the overload for the target
    // decide, and a kind without a case clears it, which leads to the single post at the end.
    bool written = true;
    switch (data.Which()) {
    case CSeqTable_single_data::e_Int:
        setter.SetInt(object, data.GetInt());
        break;
    case CSeqTable_single_data::e_Real:
        setter.SetReal(object, data.GetReal());
        break;
    case CSeqTable_single_data::e_String:
        setter.SetString(object, data.GetString());
        break;
    case CSeqTable_single_data::e_Bytes:
        written = s_SetBytes(object, data.GetBytes(), setter);
        break;
    case CSeqTable_single_data::e_Bit:
        written = s_SetBit(object, data.GetBit(), setter);
        break;
    case CSeqTable_single_data::e_Int8:
        setter.SetInt8(object, data.GetInt8());
        break;
    default:
        written = false;
        break;
    }
    if (!written) {
        ERR_POST_EX(kErrCodeSeqTable, subcode, "Bad field data type: " << int(data.Which()));
    }
}

/// The data value at `index`; false only when the position holds none.
/// A kind the target does not take is posted with `subcode`.
template<class TObject, class TSetter>
bool s_WriteData(TObject& object, const CSeqTable_multi_data& data, size_t index,
                 const TSetter& setter, int subcode)
{
    // The kind is chosen by GetValueType, while the message at the end prints Which, so the number
    // in the log is the stored choice and not necessarily the value the switch looked at.
    switch (data.GetValueType()) {
    case CSeqTable_multi_data::e_Int:
    {
        int value;
        if (!data.TryGetInt4(index, value)) {
            return false;
        }
        setter.SetInt(object, value);
        return true;
    }
    case CSeqTable_multi_data::e_Real:
    {
        double value;
        if (!data.TryGetReal(index, value)) {
            return false;
        }
        setter.SetReal(object, value);
        return true;
    }
    case CSeqTable_multi_data::e_String:
        if (const string* value = data.GetStringPtr(index)) {
            setter.SetString(object, *value);
            return true;
        }
        return false;
    case CSeqTable_multi_data::e_Bytes:
        if (!s_TakesBytes(setter)) {
            break;
        }
        if (const std::vector<char>* value = data.GetBytesPtr(index)) {
            s_SetBytes(object, *value, setter);
            return true;
        }
        return false;
    case CSeqTable_multi_data::e_Int8:
    {
        Int8 value;
        if (!data.TryGetInt8(index, value)) {
            return false;
        }
        setter.SetInt8(object, value);
        return true;
    }
    default:
        break;
    }
    ERR_POST_EX(kErrCodeSeqTable, subcode, "Bad field data type: " << int(data.Which()));
    // An unsupported kind counts as handled. Returning false would make s_UpdateRow go on to write
    // the default for a column that has just been reported.
    return true;
}

/// The row write of both targets: sparse-other, data, default, and a bare
/// column's 0, in that order.
template<class TObject, class TSetter>
void s_UpdateRow(const CSeqTable_column& column, TObject& object, size_t row,
                 const TSetter& setter, int single_subcode, int data_subcode)
{
    if (column.IsSetSparse()) {
        size_t index = column.GetSparse().GetIndexAt(row);
        if (index == CSeqTable_sparse_index::kSkipped) {
            // The default is left out for a skipped row: without a sparse-other value the object
            // stays as it was.
            if (column.IsSetSparse_other()) {
                s_WriteSingle(object, column.GetSparse_other(), setter, single_subcode);
            }
            return;
        }
        // From here on row is a position in the data and no longer a table row.
        row = index;
    }
    if (column.IsSetData() &&
        s_WriteData(object, column.GetData(), row, setter, data_subcode)) {
        return;
    }
    if (column.IsSetDefault()) {
        s_WriteSingle(object, column.GetDefault(), setter, single_subcode);
    }
    else if (!column.IsSetData()) {
        // Reached when the column has neither data nor default: its mere presence writes 0. When
        // data exists but has no value at this position and there is no default, nothing is
        // written.
        setter.SetInt(object, 0);
    }
}

} // namespace

// The last argument is the error subcode. Features post 2 for single values and 7 for multi data,
// locations 1 and 4. The row overloads below pass the same pairs, so a log entry tells the target
// and the source whichever way the write came.
void CSeqTableColumnInfo::UpdateSeq_feat(CSeq_feat& feat, const CSeqTable_single_data& data,
                                         const CSeqTableSetFeatField& setter) const
{
    s_WriteSingle(feat, data, setter, 2);
}

void CSeqTableColumnInfo::UpdateSeq_loc(CSeq_loc& loc, const CSeqTable_single_data& data,
                                        const CSeqTableSetLocField& setter) const
{
    s_WriteSingle(loc, data, setter, 1);
}

bool CSeqTableColumnInfo::UpdateSeq_feat(CSeq_feat& feat, const CSeqTable_multi_data& data,
                                         size_t index,
                                         const CSeqTableSetFeatField& setter) const
{
    return s_WriteData(feat, data, index, setter, 7);
}

bool CSeqTableColumnInfo::UpdateSeq_loc(CSeq_loc& loc, const CSeqTable_multi_data& data,
                                        size_t index,
                                        const CSeqTableSetLocField& setter) const
{
    return s_WriteData(loc, data, index, setter, 4);
}

void CSeqTableColumnInfo::UpdateSeq_feat(CSeq_feat& feat, size_t row,
                                         const CSeqTableSetFeatField& setter) const
{
    s_UpdateRow(*m_Column, feat, row, setter, 2, 7);
}

void CSeqTableColumnInfo::UpdateSeq_loc(CSeq_loc& loc, size_t row,
                                        const CSeqTableSetLocField& setter) const
{
    s_UpdateRow(*m_Column, loc, row, setter, 1, 4);
}

// ---- location columns

CSeqTableLocColumns::CSeqTableLocColumns(const char* field_name,
                                         CSeqTable_column_info::EField_id base_value)
    : m_FieldName(field_name),
      m_BaseFieldId(base_value),
      m_IsSet(false),
      m_IsRealLoc(false),
      m_IsSimple(false),
      m_IsProbablySimple(false),
      m_IsSimplePoint(false),
      m_IsSimpleInterval(false),
      m_IsSimpleWhole(false)
{
}

void CSeqTableLocColumns::x_Throw(const string& message) const
{
    VORN_THROW(CAnnotException, eBadLocation, message);
}

namespace {

bool s_EndsWith(const string& s, const char* tail)
{
    size_t n = std::strlen(tail);
    // The size test has to come first: for a string shorter than the tail the unsigned subtraction
    // would wrap to a huge start position, and compare would throw.
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

} // namespace

// Claims a column for this location and returns true, or returns false so that x_Initialize can
// offer it elsewhere. The field id is tried first, then the name. A second column for the same
// part throws instead of being refused.
bool CSeqTableLocColumns::AddColumn(const CSeqTable_column& column)
{
    const CSeqTable_column_info& header = column.GetHeader();
    if (header.IsSetField_id()) {
        // Relies on the ids of a location being numbered in a row from the base, in the order of
        // the cases below. The unsigned subtraction lets one switch reject ids on both sides: with
        // base 10, id 12 gives 2, while id 9 wraps to 4294967295 and lands in the default case.
        unsigned offset = unsigned(header.GetField_id()) - unsigned(m_BaseFieldId);
        switch (offset) {
        case 0: SetColumn(m_Loc, column); return true;
        case 1: SetColumn(m_Id, column); return true;
        case 2: SetColumn(m_Gi, column); return true;
        case 3: SetColumn(m_From, column); return true;
        case 4: SetColumn(m_To, column); return true;
        case 5: SetColumn(m_Strand, column); return true;
        case 6: AddExtraColumn(column, new CSeqTableSetLocFuzzFromLim); return true;
        case 7: AddExtraColumn(column, new CSeqTableSetLocFuzzToLim); return true;
        // These two offsets lie in the location's range but do not settle the part by themselves,
        // so the name has to decide. Without a name the column is refused below.
        case 8:
        case 9:
            break;
        default:
            // An id outside the range belongs to some other field, so the name is not looked at
            // even if it would match.
            return false;
        }
    }
    if (!header.IsSetField_name()) {
        return false;
    }
    const string& name = header.GetField_name();
    size_t prefix = std::strlen(m_FieldName);
    if (name == m_FieldName) {
        SetColumn(m_Loc, column);
        return true;
    }
    // The dot is needed to keep longer words apart: for the prefix loc, the name loc.int.to is
    // taken with the suffix int.to, while location is refused because its fourth character is a
    // letter.
    if (name.size() <= prefix || name.compare(0, prefix, m_FieldName) != 0 ||
        name[prefix] != '.') {
        return false;
    }
    string suffix = name.substr(prefix + 1);
    // Matches the id directly below the location as well as one nested in a variant, so id, int.id
    // and pnt.id all end up in the same column.
    if (suffix == "id" || (suffix.size() >= 3 && s_EndsWith(suffix, ".id"))) {
        SetColumn(m_Id, column);
    }
    else if (suffix == "gi" || (suffix.size() >= 3 && s_EndsWith(suffix, ".gi"))) {
        SetColumn(m_Gi, column);
    }
    else if (suffix == "pnt.point" || suffix == "int.from") {
        // Points and interval starts share one column. Whether the location is a point or an
        // interval is decided in ParseDefaults by the presence of a to column.
        SetColumn(m_From, column);
    }
    else if (suffix == "int.to") {
        SetColumn(m_To, column);
    }
    else if (suffix == "strand" || (suffix.size() > 6 && s_EndsWith(suffix, ".strand"))) {
        SetColumn(m_Strand, column);
    }
    else if (suffix == "int.fuzz-from.lim" || suffix == "pnt.fuzz.lim") {
        AddExtraColumn(column, new CSeqTableSetLocFuzzFromLim);
    }
    else if (suffix == "int.fuzz-to.lim") {
        AddExtraColumn(column, new CSeqTableSetLocFuzzToLim);
    }
    else {
        return false;
    }
    return true;
}

void CSeqTableLocColumns::SetColumn(CSeqTableColumnInfo& field, const CSeqTable_column& column)
{
    // A part may be set once. Keeping either of two columns silently would make the location
    // depend on their order in the table.
    if (field) {
        x_Throw(string("Duplicate ") + m_FieldName + " column");
    }
    field = CSeqTableColumnInfo(column);
    m_IsSet = true;
}

void CSeqTableLocColumns::AddExtraColumn(const CSeqTable_column& column,
                                         const CSeqTableSetLocField* setter)
{
    // The reference takes over the setter allocated by the caller. There is no duplicate check
    // here: two columns for the same limit are both kept and applied in table order, so the later
    // one is written last.
    m_ExtraColumns.push_back(TExtraColumn(CSeqTableColumnInfo(column),
                                          CConstRef<CSeqTableSetLocField>(setter)));
    m_IsSet = true;
}

// Checks that the collected columns form one consistent location and records its shape. It must
// run after the last AddColumn, since columns may come in any order and a conflict shows only when
// the set is complete. A group without columns is left alone, because a table need not have a
// product.
void CSeqTableLocColumns::ParseDefaults(void)
{
    if (!m_IsSet) {
        return;
    }
    if (m_Loc) {
        m_IsRealLoc = true;
        // A complete Seq-loc leaves nothing for the separate parts to add, so a mix of both is
        // rejected and not merged.
        if (m_Id || m_Gi || m_From || m_To || m_Strand || !m_ExtraColumns.empty()) {
            x_Throw(string("Conflicting ") + m_FieldName + " columns");
        }
        return;
    }
    if (m_Id && m_Gi) {
        x_Throw(string("Conflicting ") + m_FieldName + " columns");
    }
    if (!m_Id && !m_Gi) {
        x_Throw(string("No ") + m_FieldName + ".id column");
    }
    // The default id is turned into a handle once here. GetIdHandle can then answer for rows
    // without an id of their own without a new handle lookup.
    if (m_Id && m_Id->IsSetDefault()) {
        m_DefaultIdHandle = CSeq_id_Handle::GetHandle(m_Id->GetDefault().GetId());
    }
    if (m_Gi && m_Gi->IsSetDefault()) {
        int gi = 0;
        m_Gi->GetDefault().GetValue(gi);
        m_DefaultIdHandle = CSeq_id_Handle::GetHandle(TGi(gi));
    }
    if (m_To) {
        if (!m_From) {
            x_Throw(string("column ") + m_FieldName + ".to without " + m_FieldName + ".from");
        }
        m_IsSimpleInterval = true;
    }
    else if (m_From) {
        m_IsSimplePoint = true;
    }
    else {
        // A whole location has no field for a strand or an end limit, so such columns without a
        // from column are an error.
        if (m_Strand || !m_ExtraColumns.empty()) {
            x_Throw(string("extra columns in whole ") + m_FieldName);
        }
        m_IsSimpleWhole = true;
        m_IsSimple = true;
        return;
    }
    // A strand column does not count against simplicity. Extra columns make it a question for each
    // row, which SetTableKeyAndIndex settles.
    if (m_ExtraColumns.empty()) {
        m_IsSimple = true;
    }
    else {
        m_IsProbablySimple = true;
    }
}

CConstRef<CSeq_id> CSeqTableLocColumns::GetId(size_t row) const
{
    return m_Id.GetSeq_id(row, false);
}

CSeq_id_Handle CSeqTableLocColumns::GetIdHandle(size_t row) const
{
    // The id column wins over gi, though ParseDefaults allows just one of them. Column data is
    // read here, and a row without a value there falls back to the handle cached from the default,
    // which is an empty handle if the column has no default.
    if (m_Id) {
        if (m_Id->IsSetData()) {
            if (CConstRef<CSeq_id> id = m_Id.GetSeq_id(row, false)) {
                return CSeq_id_Handle::GetHandle(*id);
            }
        }
    }
    else if (m_Gi && m_Gi->IsSetData()) {
        int gi;
        if (m_Gi.GetValue(row, gi)) {
            return CSeq_id_Handle::GetHandle(TGi(gi));
        }
    }
    return m_DefaultIdHandle;
}

TSeqPos CSeqTableLocColumns::GetFrom(size_t row) const
{
    int from = 0;
    if (m_From) {
        m_From.GetValue(row, from);
    }
    return TSeqPos(from);
}

CSeqTableLocColumns::TRange CSeqTableLocColumns::GetRange(size_t row) const
{
    int from;
    // A row without a start covers the whole sequence, in agreement with UpdateSeq_loc, which
    // builds a whole location for it.
    if (!m_From || !m_From.GetValue(row, from)) {
        return TRange::GetWhole();
    }
    int to = from;
    if (m_To) {
        m_To.GetValue(row, to);
    }
    // The column holds the last position of the interval, and the range gets the position after
    // it: from 10 and to 19 give 10 and 20. Without a to value the end equals the start, so a
    // point at 10 gives 10 and 11.
    return TRange(TSeqPos(from), TSeqPos(to) + 1);
}

ENa_strand CSeqTableLocColumns::GetStrand(size_t row) const
{
    int strand = eNa_strand_unknown;
    if (m_Strand) {
        m_Strand.GetValue(row, strand);
    }
    return ENa_strand(Uint1(strand));
}

CConstRef<CSeq_loc> CSeqTableLocColumns::GetLoc(size_t row) const
{
    return m_Loc.GetSeq_loc(row, false);
}

void CSeqTableLocColumns::SetTableKeyAndIndex(size_t row, SAnnotObject_Key& key,
                                              SAnnotObject_Index& index) const
{
    // Fills the key and the flags from the columns without building a Seq-loc. The flags combine a
    // strand part with a kind part, and the kind part is present just for rows whose location is
    // simple.
    key.m_IdHandle = GetIdHandle(row);
    key.m_SeqRange = GetRange(row);
    Uint1 flags = 0;
    switch (GetStrand(row)) {
    case eNa_strand_unknown:
    case eNa_strand_both:
        flags = SAnnotObject_Index::fIndex_StrandBoth;
        break;
    case eNa_strand_plus:
        flags = SAnnotObject_Index::fIndex_StrandPlus;
        break;
    case eNa_strand_minus:
    case eNa_strand_both_rev:
        flags = SAnnotObject_Index::fIndex_StrandMinus;
        break;
    // Other strand values leave the strand bits empty.
    default:
        break;
    }
    bool simple = m_IsSimple;
    if (!simple && m_IsProbablySimple) {
        simple = true;
        // One limit set in this row is enough to make it not simple, since id, range and strand no
        // longer describe the location completely. Rows in which no extra column has a value still
        // get their kind flag.
        for (const auto& extra : m_ExtraColumns) {
            if (extra.first.IsSet(row)) {
                simple = false;
                break;
            }
        }
    }
    if (simple) {
        flags |= m_IsSimpleInterval ? SAnnotObject_Index::fIndex_KindInterval
            : m_IsSimplePoint ? SAnnotObject_Index::fIndex_KindPoint
            : SAnnotObject_Index::fIndex_KindWhole;
    }
    index.m_IndexFlags = flags;
}

// Builds the location of one row, creating the objects the caller passes as null and reusing the
// others. A caller that walks through rows can keep the same three references, so whatever an
// earlier row wrote has to be overwritten or reset here.
void CSeqTableLocColumns::UpdateSeq_loc(size_t row, CRef<CSeq_loc>& seq_loc,
                                        CRef<CSeq_point>& seq_pnt,
                                        CRef<CSeq_interval>& seq_int) const
{
    if (m_Loc) {
        CConstRef<CSeq_loc> loc = GetLoc(row);
        // The table's own object is shared: the caller reads it only.
        seq_loc.Reset(const_cast<CSeq_loc*>(&*loc));
        return;
    }
    if (!seq_loc) {
        seq_loc.Reset(new CSeq_loc);
    }
    CSeq_loc& loc = *seq_loc;
    CConstRef<CSeq_id> id;
    int gi = 0;
    if (m_Id) {
        id = m_Id.GetSeq_id(row, false);
    }
    else if (m_Gi) {
        m_Gi.GetValue(row, gi);
    }
    int from;
    // Tested for the row and not just for the column: a row without a start gets a whole location
    // even in a table of intervals.
    if (!m_From || !m_From.GetValue(row, from)) {
        if (id) {
            loc.SetWhole(const_cast<CSeq_id&>(*id));
        }
        else {
            loc.SetWhole().SetGi(TGi(gi));
        }
    }
    else {
        // A negative value stands for no strand. It has to differ from 0, which is the valid value
        // for an unknown strand and is written explicitly.
        int strand = -1;
        if (m_Strand) {
            m_Strand.GetValue(row, strand);
        }
        int to;
        // Also decided by row: in an interval table a row without an end becomes a point.
        if (m_To && m_To.GetValue(row, to)) {
            if (!seq_int) {
                seq_int.Reset(new CSeq_interval);
            }
            CSeq_interval& interval = *seq_int;
            if (id) {
                interval.SetId(const_cast<CSeq_id&>(*id));
            }
            else {
                interval.SetId().SetGi(TGi(gi));
            }
            interval.SetFrom(TSeqPos(from));
            interval.SetTo(TSeqPos(to));
            if (strand >= 0) {
                interval.SetStrand(ENa_strand(strand));
            }
            else {
                interval.ResetStrand();
            }
            // A reused interval may still carry limits from the previous row. The reset must come
            // before the extra columns at the end, because those write the limits of this row.
            interval.ResetFuzz_from();
            interval.ResetFuzz_to();
            loc.SetInt(interval);
        }
        else {
            if (!seq_pnt) {
                seq_pnt.Reset(new CSeq_point);
            }
            CSeq_point& point = *seq_pnt;
            if (id) {
                point.SetId(const_cast<CSeq_id&>(*id));
            }
            else {
                point.SetId().SetGi(TGi(gi));
            }
            point.SetPoint(TSeqPos(from));
            if (strand >= 0) {
                point.SetStrand(ENa_strand(strand));
            }
            else {
                point.ResetStrand();
            }
            point.ResetFuzz();
            loc.SetPnt(point);
        }
    }
    // Runs last because these setters change the interval or point chosen above, and the resets
    // there would wipe out earlier writes.
    for (const auto& extra : m_ExtraColumns) {
        extra.first.UpdateSeq_loc(loc, row, *extra.second);
    }
}

// ---- the table

CSeqTableInfo::CSeqTableInfo(const CSeq_table& table)
    : m_IsFeatTable(IsGoodFeatTable(table)),
      m_IsSorted(false),
      m_Location("loc", CSeqTable_column_info::eField_id_location),
      m_Product("product", CSeqTable_column_info::eField_id_product),
      m_SortedMaxLength(0)
{
    x_Initialize(table);
}

CSeqTableInfo::CSeqTableInfo(const CSeq_table& table, bool is_feat_table)
    : m_IsFeatTable(is_feat_table),
      m_IsSorted(false),
      m_Location("loc", CSeqTable_column_info::eField_id_location),
      m_Product("product", CSeqTable_column_info::eField_id_product),
      m_SortedMaxLength(0)
{
    // Here the caller decides whether the table is read as features, and IsGoodFeatTable is not
    // consulted.
    x_Initialize(table);
}

CSeqTableInfo::~CSeqTableInfo(void) {}

// A feature type is required and must be from 1 to e_MaxChoice - 1. A subtype is optional, but if
// set it must be at least 1 and below eSubtype_max; one bad subtype rejects a table whose type is
// fine.
bool CSeqTableInfo::IsGoodFeatTable(const CSeq_table& table)
{
    if (!table.IsSetFeat_type() || table.GetFeat_type() < 1 ||
        table.GetFeat_type() > CSeqFeatData::e_MaxChoice - 1) {
        return false;
    }
    if (table.IsSetFeat_subtype() &&
        (table.GetFeat_subtype() < 1 ||
         table.GetFeat_subtype() >= CSeqFeatData::eSubtype_max)) {
        return false;
    }
    return true;
}

SAnnotTypeSelector CSeqTableInfo::GetType(void) const
{
    SAnnotTypeSelector type;
    // The subtype is the narrower choice and is used when the table names a specific one.
    // Otherwise the selector falls back to the feature type.
    if (m_Table->IsSetFeat_subtype() &&
        m_Table->GetFeat_subtype() != SAnnotTypeSelector::kAnySubtype) {
        type.SetFeatSubtype(Uint2(m_Table->GetFeat_subtype()));
    }
    else {
        type.SetFeatType(Uint1(m_Table->GetFeat_type()));
    }
    return type;
}

namespace {

const char kTableLocationName[] = "Seq-table location";
const char kSortedMaxLengthName[] = "Sorted, max length";

/// Reports a failed read of a table-wide column and lets construction go on.
template<class TRead>
void s_ReadGuarded(const char* title, TRead read)
{
    // The more specific handler stands first so that a CException goes to the exception reporter
    // with its own details; other standard exceptions leave just their text. A failed read leaves
    // the column unread, and the table stays usable.
    try {
        read();
    }
    catch (CException& exc) {
        CExceptionReporter::ReportDefault(DIAG_COMPILE_INFO, title, exc);
    }
    catch (std::exception& exc) {
        ERR_POST(Error << "[" << title << "] Exception: " << exc.what());
    }
}

} // namespace

// Makes one pass over the columns. Each is entered in the lookup maps, and in a feature table it
// is then offered to the location, the product, the flags and at last the feature setters, where
// the first taker ends the search. Shape checks and the sorted test follow the loop because they
// need the complete set.
void CSeqTableInfo::x_Initialize(const CSeq_table& table)
{
    m_Table.Reset(&table);
    m_IsSorted = false;
    m_SortedMaxLength = 0;
    for (const auto& column_ref : table.GetColumns()) {
        const CSeqTable_column& column = *column_ref;
        CSeqTableColumnInfo info(column);
        const CSeqTable_column_info& header = column.GetHeader();
        bool has_id = header.IsSetField_id();
        bool has_name = header.IsSetField_name();
        if (has_id) {
            int id = header.GetField_id();
            // Insert does not replace an existing entry, so a later column with the same id leaves
            // the earlier one in place.
            m_ColumnsById.insert(std::make_pair(id, info));
            // For features the missing half of the id and name pair is looked up, so that
            // FindColumn works by either key. The column's own header is not changed.
            if (m_IsFeatTable && !has_name) {
                string name = CSeqTable_column_info::GetNameForId(id);
                if (!name.empty()) {
                    m_ColumnsByName.insert(std::make_pair(name, info));
                }
            }
        }
        if (has_name) {
            const string& name = header.GetField_name();
            m_ColumnsByName.insert(std::make_pair(name, info));
            if (m_IsFeatTable && !has_id) {
                int id = CSeqTable_column_info::GetIdForName(name);
                if (id >= 0) {
                    m_ColumnsById.insert(std::make_pair(id, info));
                }
            }
            // Handled before the feature test below, so other tables get their location too. The
            // value is read from row 0, as it holds for the whole table. A duplicate is reported,
            // and a successful later read replaces the earlier one.
            if (name == kTableLocationName) {
                if (m_TableLocation) {
                    ERR_POST(Error << "Duplicate 'Seq-table location' column");
                }
                s_ReadGuarded("Bad 'Seq-table location' column", [&]() {
                    m_TableLocation = info.GetSeq_loc(0, false);
                });
            }
        }
        // Other kinds of table need the maps and the table location alone; their columns are not
        // given setters.
        if (!m_IsFeatTable) {
            continue;
        }
        // The order matters: the product is asked when the location has refused the column. Both
        // may throw on a duplicate part, which ends the construction.
        if (m_Location.AddColumn(column) || m_Product.AddColumn(column)) {
            continue;
        }
        CConstRef<CSeqTableSetFeatField> setter;
        bool by_name = false;
        // A known id decides even if the column has a name too. The name is used when there is no
        // id or when the id has no case here.
        if (has_id) {
            int id = header.GetField_id();
            switch (id) {
            case CSeqTable_column_info::eField_id_partial:
                if (m_Partial) {
                    VORN_THROW(CAnnotException, eOtherError, "Duplicate partial column");
                }
                m_Partial = info;
                break;
            case CSeqTable_column_info::eField_id_comment:
                setter.Reset(new CSeqTableSetComment);
                break;
            case CSeqTable_column_info::eField_id_ext:
                setter.Reset(new CSeqTableSetExt(header.GetField_name()));
                break;
            case CSeqTable_column_info::eField_id_qual:
            {
                const string& name = header.GetField_name();
                // Drops the two-character prefix: Q.note gives note. A name of two characters or
                // fewer has nothing after it and gives an empty qualifier name.
                setter.Reset(new CSeqTableSetQual(name.size() > 2 ? name.substr(2) : string()));
                break;
            }
            case CSeqTable_column_info::eField_id_dbxref:
            {
                const string& name = header.GetField_name();
                setter.Reset(new CSeqTableSetDbxref(name.size() > 2 ? name.substr(2) : string()));
                break;
            }
            case CSeqTable_column_info::eField_id_data_imp_key:
                setter.Reset(new CSeqTableSetDataImpKey);
                break;
            case CSeqTable_column_info::eField_id_data_region:
                setter.Reset(new CSeqTableSetDataRegion);
                break;
            case CSeqTable_column_info::eField_id_ext_type:
                setter.Reset(new CSeqTableSetExtType);
                break;
            default:
                if (has_name) {
                    by_name = true;
                }
                else {
                    ERR_POST_EX(kErrCodeSeqTable, 8,
                                "SeqTable-column-info.field-id = " << id);
                }
                break;
            }
        }
        else if (has_name) {
            by_name = true;
        }
        else {
            ERR_POST_EX(kErrCodeSeqTable, 9,
                        "SeqTable-column-info: neither field-id nor field-name is set");
        }
        if (by_name) {
            const string& name = header.GetField_name();
            string rest = name.size() > 2 ? name.substr(2) : string();
            if (name.empty()) {
                ERR_POST_EX(kErrCodeSeqTable, 10, "SeqTable-column-info.field-name is empty");
            }
            else if (name[0] == 'E') {
                setter.Reset(new CSeqTableSetExt(name));
            }
            else if (name[0] == 'D') {
                setter.Reset(new CSeqTableSetDbxref(rest));
            }
            else if (name[0] == 'Q') {
                setter.Reset(new CSeqTableSetQual(rest));
            }
            else if (name == "partial") {
                if (m_Partial) {
                    VORN_THROW(CAnnotException, eOtherError, "Duplicate partial column");
                }
                m_Partial = info;
            }
            else if (name == "disabled") {
                if (m_Disabled) {
                    VORN_THROW(CAnnotException, eOtherError, "Duplicate disabled column ");
                }
                m_Disabled = info;
            }
            else if (name == kTableLocationName) {
                // taken above
            }
            else if (name == kSortedMaxLengthName) {
                // Zero means that no length has been read yet, which is also how x_IsSorted
                // recognizes a table without this column.
                if (m_SortedMaxLength != 0) {
                    ERR_POST(Error << "Duplicate 'Sorted, max length' column");
                }
                s_ReadGuarded("Bad 'Sorted, max length' column", [&]() {
                    info.GetValue(0, m_SortedMaxLength);
                });
            }
            else {
                // The setter's constructor throws for an unknown name. Dropping the column
                // concerns the writing of features alone, since it is already in the maps and can
                // still be found there.
                try {
                    setter.Reset(new CSeqTableSetAnyFeatField(name));
                }
                catch (CAnnotException&) {
                    // a name that no field of a feature has: the column is dropped
                }
            }
        }
        // Flag columns, table-wide columns and those reported above have no setter and stay out of
        // the list that UpdateSeq_feat applies to a row.
        if (setter) {
            m_ExtraColumns.push_back(TExtraColumn(info, setter));
        }
    }
    if (m_IsFeatTable) {
        m_Location.ParseDefaults();
        m_Product.ParseDefaults();
    }
    // Needs the simple and point or interval flags that ParseDefaults has just set. Clearing the
    // length on failure keeps it nonzero only for a table accepted as sorted.
    m_IsSorted = x_IsSorted();
    if (!m_IsSorted) {
        m_SortedMaxLength = 0;
    }
}

// Decides from the shape of the columns, the table location and the declared maximum length; no
// row positions are compared. It asks for a single id, plain points or intervals, no product and
// an interval as table location.
bool CSeqTableInfo::x_IsSorted(void) const
{
    if (m_Product.IsSet()) {
        return false;
    }
    if (!m_Location.IsSet() || m_Location.IsRealLoc() ||
        !m_Location.GetIdColumn() || !m_Location.GetIdColumn().IsSingular()) {
        return false;
    }
    if (!m_Location.IsSimple() ||
        !(m_Location.IsSimplePoint() || m_Location.IsSimpleInterval())) {
        return false;
    }
    if (!m_TableLocation || !m_TableLocation->IsInt()) {
        return false;
    }
    if (m_SortedMaxLength == 0) {
        return false;
    }
    const CSeq_interval& interval = m_TableLocation->GetInt();
    Uint4 from = interval.GetFrom(), to = interval.GetTo();
    // The longest feature may take up at most a sixteenth of the table's span. With from 0 and to
    // 1599 the bound is 1600 / 16 = 100, so a length of 100 passes and 101 fails. A reversed
    // interval gives 0, which no length passes, as zero was excluded above. A negative length
    // becomes a huge unsigned number and fails too.
    Uint4 bound = to < from ? 0 : (to - from + 1) / 16;
    return Uint4(m_SortedMaxLength) <= bound;
}

bool CSeqTableInfo::IsPartial(size_t row) const
{
    bool value = false;
    // GetValue returns whether the row has a value, not what it is, so both are tested. A missing
    // column or value counts as not partial.
    return m_Partial && m_Partial.GetValue(row, value) && value;
}

bool CSeqTableInfo::IsDisabled(size_t row) const
{
    bool value = false;
    return m_Disabled && m_Disabled.GetValue(row, value) && value;
}

// Returns null for an unknown column. The pointer leads into the map of this object and must not
// outlive it; GetColumn is the variant that throws instead.
const CSeqTableColumnInfo* CSeqTableInfo::FindColumn(int field_id) const
{
    auto it = m_ColumnsById.find(field_id);
    return it == m_ColumnsById.end() ? 0 : &it->second;
}

const CSeqTableColumnInfo* CSeqTableInfo::FindColumn(const string& field_name) const
{
    auto it = m_ColumnsByName.find(field_name);
    return it == m_ColumnsByName.end() ? 0 : &it->second;
}

const CSeqTableColumnInfo& CSeqTableInfo::GetColumn(int field_id) const
{
    const CSeqTableColumnInfo* column = FindColumn(field_id);
    if (!column) {
        VORN_THROW_FMT(CAnnotException, eOtherError,
                       "CSeqTableInfo::GetColumn: column " << field_id << " not found");
    }
    return *column;
}

const CSeqTableColumnInfo& CSeqTableInfo::GetColumn(const string& field_name) const
{
    const CSeqTableColumnInfo* column = FindColumn(field_name);
    if (!column) {
        VORN_THROW_FMT(CAnnotException, eOtherError,
                       "CSeqTableInfo::GetColumn: column " << field_name << " not found");
    }
    return *column;
}

namespace {

bool s_IsQualColumn(const CSeqTableColumnInfo& column)
{
    const CSeqTable_column_info& header = column->GetHeader();
    // The test for empty must precede the access to the first character. The letter follows the
    // same rule by which x_Initialize recognizes qualifiers by name.
    return header.IsSetField_name() && !header.GetField_name().empty() &&
        header.GetField_name()[0] == 'Q';
}

} // namespace

// The row does not matter: GetLabel writes the qualifier name even where the row has no value, so
// one such column gives each row a label.
bool CSeqTableInfo::HasLabel(size_t) const
{
    for (const auto& extra : m_ExtraColumns) {
        if (s_IsQualColumn(extra.first)) {
            return true;
        }
    }
    return false;
}

// Joins the qualifiers in column order, with a slash before the first and a space before the
// others. With Q.gene set to abc and Q.note without a value the label is /gene=abc note.
string CSeqTableInfo::GetLabel(size_t row) const
{
    string label;
    for (const auto& extra : m_ExtraColumns) {
        if (!s_IsQualColumn(extra.first)) {
            continue;
        }
        label += label.empty() ? '/' : ' ';
        const string& name = extra.first->GetHeader().GetField_name();
        // A bare "Q" has no qualifier name after its prefix: show it whole.
        label += name.size() > 2 ? name.substr(2) : name;
        const string* value = extra.first.GetStringPtr(row, false);
        if (value && !value->empty()) {
            label += '=';
            label += *value;
        }
    }
    return label;
}

bool CSeqTableInfo::MatchBitFilter(const SAnnotSelector& sel, size_t row) const
{
    for (const auto& extra : m_ExtraColumns) {
        const CSeqTable_column_info& header = extra.first->GetHeader();
        if (!header.IsSetField_name() || header.GetField_name() != "E.QualityCodes") {
            continue;
        }
        const std::vector<char>* bytes = extra.first.GetBytesPtr(row, false);
        // Just a value of exactly eight bytes is read as a filter word. For another size, or none,
        // the loop goes on, and the row passes if no other column decides.
        if (bytes && bytes->size() == sizeof(Uint8)) {
            Uint8 word;
            // The copy avoids reading a 64-bit number from a char buffer that may not be aligned
            // for it. The bytes are taken in the byte order of the machine.
            std::memcpy(&word, bytes->data(), sizeof(word));
            // With mask 0x0F and bits 0x01 the word 0x21 matches, as 0x21 & 0x0F is 0x01, while
            // 0x23 gives 0x03 and does not.
            return (word & sel.GetFilterMask()) == sel.GetFilterBits();
        }
    }
    return true;
}

void CSeqTableInfo::UpdateSeq_feat(size_t row, CRef<CSeq_feat>& seq_feat,
                                   CRef<CSeq_point>& seq_pnt,
                                   CRef<CSeq_interval>& seq_int) const
{
    if (seq_feat) {
        // A reused feature is emptied first, because columns without a value in this row write
        // nothing and would otherwise leave the fields of the previous row in place.
        seq_feat->Reset();
    }
    else {
        seq_feat.Reset(new CSeq_feat);
    }
    CSeq_feat& feat = *seq_feat;
    if (m_Location.IsSet()) {
        CRef<CSeq_loc> loc;
        if (feat.IsSetLocation()) {
            loc.Reset(&feat.SetLocation());
        }
        m_Location.UpdateSeq_loc(row, loc, seq_pnt, seq_int);
        feat.SetLocation(*loc);
    }
    if (m_Product.IsSet()) {
        CRef<CSeq_loc> loc;
        if (feat.IsSetProduct()) {
            loc.Reset(&feat.SetProduct());
        }
        // The product gets its own point and interval. The caller's objects may by now be part of
        // the feature's location, and filling them again would overwrite it.
        CRef<CSeq_point> pnt;
        CRef<CSeq_interval> interval;
        m_Product.UpdateSeq_loc(row, loc, pnt, interval);
        feat.SetProduct(*loc);
    }
    bool partial;
    // The field is left unset when the row has no value; an explicit false is written as false.
    if (m_Partial && m_Partial.GetValue(row, partial)) {
        feat.SetPartial(partial);
    }
    // The setters run in table order, so where two columns write the same field the later one is
    // applied last.
    for (const auto& extra : m_ExtraColumns) {
        extra.first.UpdateSeq_feat(feat, row, *extra.second);
    }
}

} // namespace objects
} // namespace vorn
