// Columns of a table: finding them, naming their fields, reading a row's
// value, and single values read as a type.

#include <objects/seqtable/Seq_table.hpp>
#include <objects/seqtable/SeqTable_column.hpp>
#include <objects/seqtable/SeqTable_column_info.hpp>
#include <objects/seqtable/SeqTable_multi_data.hpp>
#include <objects/seqtable/SeqTable_single_data.hpp>
#include <objects/seqtable/SeqTable_sparse_index.hpp>
#include <objects/seqtable/seqtable_exception.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objects/seqloc/Seq_loc.hpp>
#include <serial/enumvalues.hpp>

#include <algorithm>
#include <cstring>

namespace vorn {
namespace objects {

namespace {

// A field name with its id. Names are found by bisection, so an entry added out of order could
// make itself or others impossible to find.
struct SFieldName {
    const char* m_Name;
    int         m_Id;
};

// sorted byte-wise by name
constexpr SFieldName kFieldNames[] = {
    { "comment", 23 },
    { "data.cdregion.frame", 32 },
    { "data.imp.key", 30 },
    { "data.region", 31 },
    { "dbxref.db", 43 },
    { "dbxref.tag", 44 },
    { "ext.type", 40 },
    { "id.local", 20 },
    { "location", 0 },
    { "location.from", 3 },
    { "location.fuzz.from.lim", 6 },
    { "location.fuzz.to.lim", 7 },
    { "location.gi", 2 },
    { "location.id", 1 },
    { "location.strand", 5 },
    { "location.to", 4 },
    { "partial", 22 },
    { "product", 10 },
    { "product.from", 13 },
    { "product.fuzz.from.lim", 16 },
    { "product.fuzz.to.lim", 17 },
    { "product.gi", 12 },
    { "product.id", 11 },
    { "product.strand", 15 },
    { "product.to", 14 },
    { "qual.qual", 41 },
    { "qual.val", 42 },
    { "title", 24 },
    { "xref.id.local", 21 },
};

// The same names arranged by id. 45 is one more than the highest id in use, 44, and has to grow
// with it, here and in GetNameForId. Ids without a name, such as 8, hold an empty string.
struct SNamesById {
    const char* m_Name[45];
    constexpr SNamesById(void) : m_Name()
    {
        for (int i = 0; i < 45; ++i) {
            m_Name[i] = "";
        }
        for (const SFieldName& f : kFieldNames) {
            // This runs at compile time because kNamesById is constexpr, so an id of 45 or more
            // stops the build instead of writing past the array.
            m_Name[f.m_Id] = f.m_Name;
        }
    }
};
constexpr SNamesById kNamesById;

} // namespace

int CSeqTable_column_info::GetIdForName(const std::string& name)
{
    const SFieldName* end = std::end(kFieldNames);
    // strcmp orders by unsigned bytes, as the table is sorted. The search gives the first name not
    // below the wanted one, which may be another name: "location.f" lands on "location.from", and
    // the equality test then turns it into -1.
    const SFieldName* it = std::lower_bound(std::begin(kFieldNames), end, name,
        [](const SFieldName& f, const std::string& n) { return std::strcmp(f.m_Name, n.c_str()) < 0; });
    return it != end && name == it->m_Name ? it->m_Id : -1;
}

const char* CSeqTable_column_info::GetNameForId(int id)
{
    // Negative ids, ids past the array and unused ids all give an empty string, not a null
    // pointer.
    return id >= 0 && id < 45 ? kNamesById.m_Name[id] : "";
}

std::string CSeq_table::GetIdName(EField_id field_id)
{
    // Takes the name from the type information of the enum, not from kFieldNames.
    return CSeqTable_column_info::GetTypeInfo_enum_EField_id()->FindName(field_id, true);
}

namespace {

bool s_HasName(const CSeqTable_column& column, CTempString name)
{
    const CSeqTable_column_info& header = column.GetHeader();
    // A column without a field name matches nothing, not even an empty name.
    return header.IsSetField_name() && CTempString(header.GetField_name()) == name;
}

bool s_HasId(const CSeqTable_column& column, CSeq_table::EField_id id)
{
    const CSeqTable_column_info& header = column.GetHeader();
    return header.IsSetField_id() && header.GetField_id() == id;
}

// Being noreturn, it lets the GetColumn functions end without a return statement after the loop.
[[noreturn]] void s_NotFound(const std::string& what)
{
    VORN_THROW(CSeqTableException, eColumnNotFound, "Column not found: " + what);
}

} // namespace

// Returns the first match in column order, so a later column with the same name is not reached.
// Absence is reported by an exception, and the reference stays tied to the table's own column.
const CSeqTable_column& CSeq_table::GetColumn(CTempString field_name) const
{
    for (const CRef<CSeqTable_column>& column : GetColumns()) {
        if (s_HasName(*column, field_name)) {
            return *column;
        }
    }
    s_NotFound(field_name);
}

const CSeqTable_column& CSeq_table::GetColumn(EField_id field_id) const
{
    for (const CRef<CSeqTable_column>& column : GetColumns()) {
        if (s_HasId(*column, field_id)) {
            return *column;
        }
    }
    s_NotFound(GetIdName(field_id));
}

const CSeqTable_column& CSeq_table::GetColumn(EField_id field_id, CTempString field_name) const
{
    // Either match is enough and neither takes precedence: an earlier column that matches by id is
    // returned before a later one that matches by name.
    for (const CRef<CSeqTable_column>& column : GetColumns()) {
        if (s_HasName(*column, field_name) || s_HasId(*column, field_id)) {
            return *column;
        }
    }
    s_NotFound(std::string(field_name) + "/" + GetIdName(field_id));
}

// ---- a row's value

bool CSeqTable_column::x_ValueIndex(size_t row, size_t& index,
                                    const CSeqTable_single_data*& fallback) const
{
    // Without a sparse index the value index is the row itself. With one, a filled row gets its
    // position among the stored values and the result is true. A skipped row gives false, with
    // fallback set to the sparse_other value or null; index then holds kSkipped and must not be
    // used.
    index = row;
    fallback = 0;
    if (IsSetSparse()) {
        index = GetSparse().GetIndexAt(row);
        if (index == CSeqTable_sparse_index::kSkipped) {
            fallback = IsSetSparse_other() ? &GetSparse_other() : 0;
            return false;
        }
    }
    return true;
}

// Mirrors the choice of value in the getters below: a skipped row counts as set only through
// sparse_other, and the default serves only rows that have a value index but no stored value
// there.
bool CSeqTable_column::IsSet(size_t row) const
{
    size_t index;
    const CSeqTable_single_data* fallback;
    if (!x_ValueIndex(row, index, fallback)) {
        return fallback != 0;
    }
    if (IsSetData() && index < GetData().GetSize()) {
        return true;
    }
    return IsSetDefault();
}

// With sparse rows 2 and 5 and a single stored string, row 2 has index 0 and gets that string, row
// 5 has index 1 and gets the default, and row 3 is skipped and gets sparse_other. Null means that
// the source which applies is not set.
const std::string* CSeqTable_column::GetStringPtr(size_t row) const
{
    size_t index;
    const CSeqTable_single_data* fallback;
    if (x_ValueIndex(row, index, fallback)) {
        if (IsSetData()) {
            if (const std::string* s = GetData().GetStringPtr(index)) {
                return s;
            }
        }
        // Replaces the null that x_ValueIndex left in fallback, so one return statement serves
        // both the default and sparse_other.
        fallback = IsSetDefault() ? &GetDefault() : 0;
    }
    return fallback ? &fallback->GetString() : 0;
}

const std::vector<char>* CSeqTable_column::GetBytesPtr(size_t row) const
{
    size_t index;
    const CSeqTable_single_data* fallback;
    if (x_ValueIndex(row, index, fallback)) {
        if (IsSetData()) {
            if (const std::vector<char>* b = GetData().GetBytesPtr(index)) {
                return b;
            }
        }
        fallback = IsSetDefault() ? &GetDefault() : 0;
    }
    return fallback ? &fallback->GetBytes() : 0;
}

// Defines a getter for a column of objects, with the same order of sources as GetStringPtr: stored
// value, then default, or sparse_other for a skipped row. An empty reference means that there is
// none.
#define VORN_COLUMN_OBJECT(Name, TObject, Variant)                               \
    CConstRef<TObject> CSeqTable_column::Get##Name(size_t row) const              \
    {                                                                             \
        size_t index;                                                             \
        const CSeqTable_single_data* fallback;                                    \
        if (x_ValueIndex(row, index, fallback)) {                                 \
            if (IsSetData()) {                                                    \
                const CSeqTable_multi_data::T##Variant& values = GetData().Get##Variant(); \
                if (index < values.size()) {                                      \
                    return CConstRef<TObject>(values[index]);                     \
                }                                                                 \
            }                                                                     \
            fallback = IsSetDefault() ? &GetDefault() : 0;                        \
        }                                                                         \
        return fallback ? CConstRef<TObject>(&fallback->Get##Variant())           \
                        : CConstRef<TObject>();                                   \
    }
VORN_COLUMN_OBJECT(Seq_id, CSeq_id, Id)
VORN_COLUMN_OBJECT(Seq_loc, CSeq_loc, Loc)
VORN_COLUMN_OBJECT(Seq_int, CSeq_interval, Interval)
#undef VORN_COLUMN_OBJECT

// ---- single values

void CSeqTable_single_data::ThrowOverflowError(Int8 value, const char* type_name)
{
    VORN_THROW(CSeqTableException, eIncompatibleValueType,
               std::string("CSeqTable_single_data::GetValue(") + type_name +
               "&): value is too big for requested type: " + NStr::Int8ToString(value));
}

void CSeqTable_single_data::ThrowConversionError(const char* type_name) const
{
    VORN_THROW(CSeqTableException, eIncompatibleValueType,
               std::string("CSeqTable_single_data::GetValue(") + type_name + "&): " +
               SelectionName(Which()) + " value cannot be converted to requested type");
}

// Reads any integer-like value as 64 bits and gives false for the rest, leaving v unset. Reals are
// among the rest, so the integer getters refuse them instead of rounding.
bool CSeqTable_single_data::x_GetInt8(Int8& v) const
{
    switch (Which()) {
    case e_Int:  v = GetInt(); return true;
    case e_Int8: v = GetInt8(); return true;
    case e_Bit:  v = GetBit(); return true;
    default:     return false;
    }
}

namespace {

template<class TValue>
void s_Narrow(TValue& out, Int8 value, const char* type_name)
{
    // Casting there and back shows whether the value fits: 300 as Int1 becomes 44, which is not
    // 300, so it throws. The output has already been overwritten by then.
    out = TValue(value);
    if (Int8(out) != value) {
        CSeqTable_single_data::ThrowOverflowError(value, type_name);
    }
}

} // namespace

void CSeqTable_single_data::GetValue(bool& v) const
{
    Int8 w;
    if (!x_GetInt8(w)) {
        ThrowConversionError("bool");
    }
    // Set before the range check, so a value of 2 leaves v true and still throws.
    v = w != 0;
    if (w != 0 && w != 1) {
        ThrowOverflowError(w, "bool");
    }
}

// One body for each integer width: widen first, then narrow with a check. For Int8 the check
// cannot fail.
#define VORN_SINGLE_INT(TValue, type_name)                \
    void CSeqTable_single_data::GetValue(TValue& v) const \
    {                                                     \
        Int8 w;                                           \
        if (!x_GetInt8(w)) {                              \
            ThrowConversionError(type_name);              \
        }                                                 \
        s_Narrow(v, w, type_name);                        \
    }
VORN_SINGLE_INT(Int1, "Int1")
VORN_SINGLE_INT(Int2, "Int2")
VORN_SINGLE_INT(int, "int")
VORN_SINGLE_INT(Int8, "Int8")
#undef VORN_SINGLE_INT

void CSeqTable_single_data::GetValue(double& v) const
{
    Int8 w;
    if (IsReal()) {
        v = GetReal();
    } else if (x_GetInt8(w)) {
        // Integers above 2^53 in size may be rounded, as a double has no room for all their
        // digits; no error is raised for that.
        v = double(w);
    } else {
        ThrowConversionError("double");
    }
}

void CSeqTable_single_data::GetValue(std::string& v) const
{
    // Strings and bytes are not converted to or from any other kind; a mismatch throws before v is
    // touched.
    if (!IsString()) {
        ThrowConversionError("string");
    }
    v = GetString();
}

void CSeqTable_single_data::GetValue(std::vector<char>& v) const
{
    if (!IsBytes()) {
        ThrowConversionError("vector<char>");
    }
    v = GetBytes();
}

} // namespace objects
} // namespace vorn
