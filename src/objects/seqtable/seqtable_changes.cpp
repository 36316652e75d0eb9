// Rewriting a column's values into another storage form.

#include <objects/seqtable/SeqTable_multi_data.hpp>
#include <objects/seqtable/BVector_data.hpp>
#include <objects/seqtable/CommonBytes_table.hpp>
#include <objects/seqtable/CommonString_table.hpp>
#include <objects/seqtable/Scaled_int_multi_data.hpp>
#include <objects/seqtable/Scaled_real_multi_data.hpp>
#include <objects/seqtable/seqtable_exception.hpp>

#include <limits>
#include <map>
#include <memory>

namespace vorn {
namespace objects {

#define VORN_SEQTABLE_THROW(message) \
    VORN_THROW(CSeqTableException, eIncompatibleValueType, message)

// Reads from index 0 until the getter first returns false, which is the only end test. It reads
// the column's current form, so callers must collect before they reset it.
template<class TValue, class TGetter>
void CSeqTable_multi_data::x_Collect(std::vector<TValue>& values, TGetter getter) const
{
    TValue v;
    for (size_t i = 0; (this->*getter)(i, v); ++i) {
        values.push_back(v);
    }
}

// Changes to the plain and common forms pass no omitted value, so a common table with an index
// past its values makes the change throw. The scaled forms cannot be reached from here, as they
// need a mul and an add; callers use ChangeToInt_scaled and ChangeToReal_scaled for them.
void CSeqTable_multi_data::ChangeTo(E_Choice type)
{
    if (type == Which()) {
        return;
    }
    switch (type) {
    case e_Int:           ChangeToInt4(); break;
    case e_Real:          ChangeToReal(); break;
    case e_String:        ChangeToString(0); break;
    case e_Bytes:         ChangeToBytes(0); break;
    case e_Common_string: ChangeToCommon_string(0); break;
    case e_Common_bytes:  ChangeToCommon_bytes(0); break;
    case e_Bit:           ChangeToBit(); break;
    case e_Int_delta:     ChangeToInt_delta(); break;
    case e_Bit_bvector:   ChangeToBit_bvector(); break;
    case e_Int1:          ChangeToInt1(); break;
    case e_Int2:          ChangeToInt2(); break;
    case e_Int8:          ChangeToInt8(); break;
    case e_Int_scaled:
        VORN_SEQTABLE_THROW(
            "CSeqTable_multi_data::ChangeTo(e_Int_scaled): scaling parameters are unknown");
    case e_Real_scaled:
        VORN_SEQTABLE_THROW(
            "CSeqTable_multi_data::ChangeTo(e_Real_scaled): scaling parameters are unknown");
    default:
        VORN_SEQTABLE_THROW("CSeqTable_multi_data::ChangeTo(): requested multi-data type is invalid");
    }
}

void CSeqTable_multi_data::ChangeToInt1(void)
{
    if (IsInt1()) {
        return;
    }
    std::vector<Int1> values;
    x_Collect(values, &CSeqTable_multi_data::TryGetInt1WithRounding);
    Reset();
    // Copied element by element, where the wider integer forms swap the collected vector in.
    SetInt1().assign(values.begin(), values.end());
}

void CSeqTable_multi_data::ChangeToInt2(void)
{
    if (IsInt2()) {
        return;
    }
    TInt2 values;
    x_Collect(values, &CSeqTable_multi_data::TryGetInt2WithRounding);
    Reset();
    SetInt2().swap(values);
}

void CSeqTable_multi_data::ChangeToInt8(void)
{
    if (IsInt8()) {
        return;
    }
    TInt8 values;
    x_Collect(values, &CSeqTable_multi_data::TryGetInt8WithRounding);
    Reset();
    SetInt8().swap(values);
}

void CSeqTable_multi_data::ChangeToInt4(void)
{
    if (IsInt()) {
        return;
    }
    TInt values;
    if (IsInt_delta()) {
        size_t n = GetSize();
        values.reserve(n);
        for (size_t i = 0; i < n; ++i) {
            int v = 0;
            TryGetInt4(i, v);
            values.push_back(v);
        }
        Select(e_Int);
    } else {
        x_Collect(values, &CSeqTable_multi_data::TryGetInt4WithRounding);
        Reset();
    }
    SetInt().swap(values);
}

void CSeqTable_multi_data::ChangeToReal(void)
{
    if (IsReal()) {
        return;
    }
    TReal values;
    x_Collect(values, &CSeqTable_multi_data::TryGetReal);
    Reset();
    SetReal().swap(values);
}

// Keeps the first value and replaces each later one by its difference from the value before it:
// 10, 13, 11 becomes 10, 3, -2. The differences are held as the int form of a nested object.
void CSeqTable_multi_data::ChangeToInt_delta(void)
{
    if (IsInt_delta()) {
        return;
    }
    TInt deltas;
    if (IsInt()) {
        deltas.swap(SetInt());
        // differences in 32 bits, which wrap; from the back, in place
        for (size_t i = deltas.size(); i-- > 1; ) {
            // Unsigned subtraction wraps where signed overflow would be undefined. After
            // -2147483648 the value 2147483647 is stored as -1, and adding -1 with the same wrap
            // gives it back.
            deltas[i] = Int4(Uint4(deltas[i]) - Uint4(deltas[i - 1]));
        }
    } else {
        // Starting from 0 makes the first difference the first value itself, as in the branch
        // above.
        Int4 prev = 0;
        int v;
        for (size_t i = 0; TryGetInt4(i, v); ++i) {
            deltas.push_back(Int4(Uint4(v) - Uint4(prev)));
            prev = v;
        }
    }
    Reset();
    SetInt_delta().SetInt().swap(deltas);
}

// Stores q where value = q * mul + add and refuses a value that does not divide exactly: with mul
// 5 and add 3, 13 becomes 2 and 14 throws. A column that is already scaled keeps its own mul and
// add. Values are tested before SetInt_scaled replaces the old form, so a refused value leaves the
// column's contents as they were.
void CSeqTable_multi_data::ChangeToInt_scaled(int mul, int add)
{
    if (IsInt_scaled()) {
        return;
    }
    if (mul == 0) {
        VORN_SEQTABLE_THROW("CSeqTable_multi_data::ChangeToInt_scaled(): mul is zero");
    }
    const char* const kNotRound =
        "CSeqTable_multi_data::ChangeToInt_scaled(): value is not round for scaling";
    // scaled in 64 bits: no value divided by -1 overflows
    auto scale = [&](Int8 v, Int8& q) {
        Int8 d = v - add;
        if (d % mul != 0) {
            return false;
        }
        q = d / mul;
        return true;
    };
    // Both start at 0, so the range found includes 0 whatever the values are. An empty column ends
    // with 0 to 0 and takes the bit form.
    Int8 lo = 0, hi = 0;
    bool wide = GetIntSize() > 4;
    TInt narrow;
    TInt8 wide_values;
    if (IsInt()) {
        TInt values;
        // The list is taken out of the column and rewritten in place, without a second copy. That
        // is why a refusal in this branch has to put it back.
        values.swap(SetInt());
        for (size_t i = 0; i < values.size(); ++i) {
            Int8 q;
            // The second test catches a quotient that leaves 32 bits: -2147483648 with mul -1 and
            // add 0 gives 2147483648.
            if (!scale(values[i], q) || q != Int4(q)) {
                // the values replaced so far come back
                for (size_t j = i; j-- > 0; ) {
                    // Exact, because the remainder was zero: 2 with mul 5 and add 3 is 13 again.
                    // Entry i and those after it have not been changed yet.
                    values[j] = Int4(Int8(values[j]) * mul + add);
                }
                SetInt().swap(values);
                VORN_SEQTABLE_THROW(kNotRound);
            }
            values[i] = Int4(q);
            lo = std::min(lo, q);
            hi = std::max(hi, q);
        }
        narrow.swap(values);
    } else if (wide) {
        Int8 v;
        for (size_t i = 0; TryGetInt8(i, v); ++i) {
            Int8 q;
            if (!scale(v, q)) {
                VORN_SEQTABLE_THROW(kNotRound);
            }
            wide_values.push_back(q);
            lo = std::min(lo, q);
            hi = std::max(hi, q);
        }
    } else {
        int v;
        for (size_t i = 0; TryGetInt4(i, v); ++i) {
            Int8 q;
            if (!scale(v, q) || q != Int4(q)) {
                VORN_SEQTABLE_THROW(kNotRound);
            }
            narrow.push_back(Int4(q));
            lo = std::min(lo, q);
            hi = std::max(hi, q);
        }
    }
    CScaled_int_multi_data& scaled = SetInt_scaled();
    scaled.SetMul(mul);
    scaled.SetAdd(add);
    CSeqTable_multi_data& data = scaled.SetData();
    if (wide) {
        data.SetInt8().swap(wide_values);
    } else {
        data.SetInt().swap(narrow);
    }
    // Narrower forms are tried first, on the quotients and not on the original values: 0 and 1
    // become bits, -5 to 100 become Int1, and a 200 among them calls for Int2. These calls convert
    // the nested data, not this column.
    if (lo == 0 && hi <= 1) {
        data.ChangeToBit();
    } else if (lo >= -128 && hi <= 127) {
        data.ChangeToInt1();
    } else if (lo >= -32768 && hi <= 32767) {
        data.ChangeToInt2();
    } else {
        data.ChangeToInt4();
    }
}

// Stores q where value = q * mul + add: with mul 0.5 and add 1, 3 becomes 4. Nothing has to divide
// exactly here, so a value read back can differ by floating-point rounding.
void CSeqTable_multi_data::ChangeToReal_scaled(double mul, double add)
{
    if (IsReal_scaled()) {
        return;
    }
    TReal values;
    if (IsReal()) {
        values.swap(SetReal());
        for (double& v : values) {
            v = (v - add) / mul;
        }
    } else {
        double v;
        for (size_t i = 0; TryGetReal(i, v); ++i) {
            values.push_back((v - add) / mul);
        }
    }
    CScaled_real_multi_data& scaled = SetReal_scaled();
    scaled.SetMul(mul);
    scaled.SetAdd(add);
    scaled.SetData().SetReal().swap(values);
}

// Packs zeros and ones eight to a byte, the first row in the high bit. The bytes are built aside
// and the old form is dropped only at the end, so a throw on another value leaves the column
// unchanged.
void CSeqTable_multi_data::ChangeToBit(void)
{
    if (IsBit()) {
        return;
    }
    TBit bytes;
    if (IsBit_bvector()) {
        const CBitVector& bv = GetBit_bvector().GetBitVector();
        CBitVector::size_type pos;
        // Visits only the set bits: pos goes in as the last one found and comes back as the next.
        for (bool more = bv.find_first(pos); more; more = bv.find_next(pos, pos)) {
            size_t byte = pos / 8;
            if (byte >= bytes.size()) {
                bytes.resize(byte + 1);
            }
            bytes[byte] = char(Uint1(bytes[byte]) | (0x80 >> (pos % 8)));
        }
        // The loop grew the bytes only as far as the last set bit. For 12 bits with the last one
        // set at 3, this extends one byte to two and keeps the zeros at the end.
        bytes.resize((size_t(bv.size()) + 7) / 8);
    } else {
        if (!CanGetInt()) {
            VORN_SEQTABLE_THROW("CSeqTable_multi_data::ChangeToBit(): requested mult-data type is invalid");
        }
        size_t n = GetSize();
        // All bits start at zero, so the loop writes only the ones. The division rounds up: 9 rows
        // take 2 bytes.
        bytes.assign((n + 7) / 8, 0);
        for (size_t i = 0; i < n; ++i) {
            int v;
            if (!TryGetInt4(i, v)) {
                VORN_SEQTABLE_THROW(
                    "CSeqTable_multi_data::ChangeToBit(): multi-data value cannot be converted to int");
            }
            if (v != 0 && v != 1) {
                VORN_SEQTABLE_THROW("CSeqTable_multi_data::ChangeToBit(): multi-data value is not 0 or 1");
            }
            if (v) {
                bytes[i / 8] = char(Uint1(bytes[i / 8]) | (0x80 >> (i % 8)));
            }
        }
    }
    Reset();
    SetBit().swap(bytes);
}

void CSeqTable_multi_data::ChangeToBit_bvector(void)
{
    if (IsBit_bvector()) {
        return;
    }
    size_t size = GetSize();
    std::unique_ptr<CBitVector> bv(new CBitVector(CBitVector::size_type(size)));
    if (IsBit()) {
        const TBit& bytes = GetBit();
        // The second test stops at the first byte that lies wholly past the vector's size.
        for (size_t k = 0; k < bytes.size() && 8 * k < bv->size(); ++k) {
            for (unsigned j = 0; j < 8; ++j) {
                if (Uint1(bytes[k]) & (0x80 >> j)) {
                    bv->set_bit(CBitVector::size_type(8 * k + j));
                }
            }
        }
    } else {
        if (!CanGetInt()) {
            VORN_SEQTABLE_THROW(
                "CSeqTable_multi_data::ChangeToBit_bvector(): requested multi-data type is invalid");
        }
        for (size_t i = 0; i < bv->size(); ++i) {
            int v;
            if (!TryGetInt4(i, v)) {
                VORN_SEQTABLE_THROW("CSeqTable_multi_data::ChangeToBit_bvector(): multi-data "
                                    "value cannot be converted to int");
            }
            if (v != 0 && v != 1) {
                VORN_SEQTABLE_THROW(
                    "CSeqTable_multi_data::ChangeToBit_bvector(): multi-data value is not 0 or 1");
            }
            if (v) {
                bv->set_bit(CBitVector::size_type(i));
            }
        }
    }
    bv->optimize();
    // Selecting the new form ends the old one, so the vector has to be complete by now. Ownership
    // passes with release(); a throw before this point frees it.
    SetBit_bvector().SetBitVector(bv.release());
}

// Expands a common string table to one string per row. An index without a string takes
// omitted_value, or makes the change throw when that is null, before the column is altered.
void CSeqTable_multi_data::ChangeToString(const std::string* omitted_value)
{
    if (IsString()) {
        return;
    }
    if (!IsCommon_string()) {
        VORN_SEQTABLE_THROW("CSeqTable_multi_data::ChangeToString(): requested mult-data type is invalid");
    }
    const CCommonString_table& table = GetCommon_string();
    TString values;
    values.reserve(table.GetIndexes().size());
    for (Int4 index : table.GetIndexes()) {
        // A negative index such as -1 turns into 4294967295 and falls past the end of the table,
        // so one comparison covers both omitted values and indexes that are too large.
        size_t i = size_t(unsigned(index));
        if (i < table.GetStrings().size()) {
            values.push_back(table.GetStrings()[i]);
        } else if (omitted_value) {
            values.push_back(*omitted_value);
        } else {
            VORN_SEQTABLE_THROW("CSeqTable_multi_data::ChangeToString(): common string table is sparse");
        }
    }
    // The strings were copied into a vector of their own because table belongs to the form that
    // SetString replaces.
    SetString().swap(values);
}

void CSeqTable_multi_data::ChangeToBytes(const std::vector<char>* omitted_value)
{
    if (IsBytes()) {
        return;
    }
    if (!IsCommon_bytes()) {
        VORN_SEQTABLE_THROW("CSeqTable_multi_data::ChangeToBytes(): requested mult-data type is invalid");
    }
    const CCommonBytes_table& table = GetCommon_bytes();
    // Owning pointers free the copies made so far if a later index throws.
    std::vector<std::unique_ptr<std::vector<char>>> values;
    for (Int4 index : table.GetIndexes()) {
        size_t i = size_t(unsigned(index));
        const std::vector<char>* source = 0;
        if (i < table.GetBytes().size()) {
            source = table.GetBytes()[i];
        } else if (omitted_value) {
            source = omitted_value;
        } else {
            VORN_SEQTABLE_THROW("CSeqTable_multi_data::ChangeToBytes(): common bytes table is sparse");
        }
        // A null entry in the table becomes an empty vector, not a null pointer.
        values.emplace_back(source ? new std::vector<char>(*source) : new std::vector<char>);
    }
    TBytes& bytes = SetBytes();
    // Room is made before any pointer is released, so push_back cannot fail on a reallocation
    // while nothing owns the pointer.
    bytes.reserve(values.size());
    for (auto& v : values) {
        bytes.push_back(v.release());
    }
}

// Keeps each distinct string once, in order of first appearance, and one index per row: a, b, a
// gives the strings a, b and the indexes 0, 1, 0.
void CSeqTable_multi_data::ChangeToCommon_string(const std::string* omitted_value)
{
    if (IsCommon_string()) {
        return;
    }
    if (!IsString()) {
        VORN_SEQTABLE_THROW(
            "CSeqTable_multi_data::ChangeToCommon_string(): requested mult-data type is invalid");
    }
    CRef<CCommonString_table> table(new CCommonString_table);
    CCommonString_table::TStrings& strings = table->SetStrings();
    CCommonString_table::TIndexes& indexes = table->SetIndexes();
    const TString& values = GetString();
    indexes.reserve(values.size());
    std::map<std::string, Int4> seen;
    if (omitted_value) {
        // Rows equal to the omitted value get -1 and the string itself is not stored: with b
        // omitted, a, b, a gives the string a and the indexes 0, -1, 0. ChangeToString needs the
        // same omitted value to bring it back.
        seen[*omitted_value] = -1;
    }
    for (const std::string& v : values) {
        auto it = seen.find(v);
        if (it == seen.end()) {
            // The size before push_back is the position the new string is about to take.
            it = seen.emplace(v, Int4(strings.size())).first;
            strings.push_back(v);
        }
        indexes.push_back(it->second);
    }
    SetCommon_string(*table);
}

void CSeqTable_multi_data::ChangeToCommon_bytes(const std::vector<char>* omitted_value)
{
    if (IsCommon_bytes()) {
        return;
    }
    if (!IsBytes()) {
        VORN_SEQTABLE_THROW(
            "CSeqTable_multi_data::ChangeToCommon_bytes(): requested mult-data type is invalid");
    }
    CRef<CCommonBytes_table> table(new CCommonBytes_table);
    CCommonBytes_table::TBytes& bytes = table->SetBytes();
    CCommonBytes_table::TIndexes& indexes = table->SetIndexes();
    const TBytes& values = GetBytes();
    indexes.reserve(values.size());
    std::map<std::vector<char>, Int4> seen;
    if (omitted_value) {
        seen[*omitted_value] = -1;
    }
    static const std::vector<char> kEmpty;
    for (const std::vector<char>* v : values) {
        // A null pointer counts as empty bytes, so both share one entry and the difference between
        // them is lost.
        const std::vector<char>& value = v ? *v : kEmpty;
        auto it = seen.find(value);
        if (it == seen.end()) {
            it = seen.emplace(value, Int4(bytes.size())).first;
            // The table gets a copy of its own, because the column's present bytes are replaced by
            // SetCommon_bytes below.
            bytes.push_back(new std::vector<char>(value));
        }
        indexes.push_back(it->second);
    }
    SetCommon_bytes(*table);
}

} // namespace objects
} // namespace vorn
