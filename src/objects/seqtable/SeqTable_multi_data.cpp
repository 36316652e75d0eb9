/*
 * Gives typed, row-by-row access to a table column whose values may be stored in many encodings.
 * Integer reads meet in x_TryGetInt8(), which widens to 64 bits; the narrower getters then check
 * the range, and real reads fall back on the same path when the column holds no reals. Running
 * sums and unpacked bit vectors are built on first use and cached behind two static mutexes, so a
 * const read may change hidden state. In the column getters a row past the end gives false or a
 * null pointer, while an unsuitable column type throws. During input, a read hook reserves storage
 * from the table's row count.
 */
#include <objects/seqtable/SeqTable_multi_data.hpp>
#include <objects/seqtable/BVector_data.hpp>
#include <objects/seqtable/CommonBytes_table.hpp>
#include <objects/seqtable/CommonString_table.hpp>
#include <objects/seqtable/Scaled_int_multi_data.hpp>
#include <objects/seqtable/Scaled_real_multi_data.hpp>
#include <objects/seqtable/Seq_table.hpp>
#include <objects/seqtable/seqtable_exception.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objects/seqloc/Seq_loc.hpp>
#include <corelib/vornmtx.hpp>
#include <serial/objectinfo.hpp>
#include <serial/objistr.hpp>
#include <serial/serialimpl.hpp>
#include "../reserve_values.hpp"

#include <cmath>
#include <limits>
#include <new>

namespace vorn {
namespace objects {

// On by default. The read hook looks at it first and returns at once when it is off.
VORN_PARAM_DEF_EX(bool, OBJECTS, SEQ_TABLE_RESERVE, true, fParam_NoThread,
                  OBJECTS_SEQ_TABLE_RESERVE);

// The int-delta lock may be held while the bit-vector lock is taken, never
// the reverse.
DEFINE_STATIC_MUTEX(s_IntDeltaMutex);
// The order comes from x_TryGetInt8(): summing deltas under the first lock reads the nested
// column, and if that is a bit vector not yet unpacked, x_CreateBitVector() takes this lock.
DEFINE_STATIC_MUTEX(s_BitVectorMutex);

const char* CSeqTableException::GetErrCodeString(void) const
{
    // The codes are named only for this exact class, since a derived exception may use the same
    // numbers for other errors. Everything else goes to the base class.
    if (typeid(*this) == typeid(CSeqTableException)) {
        switch (x_GetErrCode()) {
        case eColumnNotFound:        return "eColumnNotFound";
        case eRowNotFound:           return "eRowNotFound";
        case eIncompatibleValueType: return "eIncompatibleValueType";
        case eOtherError:            return "eOtherError";
        default:                     break;
        }
    }
    return CException::GetErrCodeString();
}

// The throws below all carry this one code, even the out-of-range index of the sum caches, so only
// the message tells them apart.
#define VORN_SEQTABLE_THROW(message) \
    VORN_THROW(CSeqTableException, eIncompatibleValueType, message)

// ---- running sums

Int4 CIntDeltaSumCache::GetDeltaSum4(const CSeqTable_multi_data& deltas, size_t index)
{
    // The two base methods are written in terms of each other. A subclass has to override at least
    // one of them, or the calls would never end.
    Int8 sum = GetDeltaSum8(deltas, index);
    // The sum fits only if it survives the cast: 2147483648 turns into -2147483648, which differs,
    // so it is refused.
    if (sum != Int4(sum)) {
        VORN_SEQTABLE_THROW("CIntDeltaSumCache::GetDeltaSum4(): Int8 value doesn't fit in Int4");
    }
    return Int4(sum);
}

Int8 CIntDeltaSumCache::GetDeltaSum8(const CSeqTable_multi_data& deltas, size_t index)
{
    // Serves a cache that sums in 32 bits; widening the result needs no check.
    return GetDeltaSum4(deltas, index);
}

namespace {

/// The block walk shared by the two caches; `read` gives the value at a
/// position, 0 where there is none.
template<class TSum, class TRead>
TSum s_DeltaSum(SDeltaSums<TSum>& sums, const CSeqTable_multi_data& deltas, size_t index,
                const char* error, TRead read)
{
    // m_Blocks[k] holds the running sum at the end of block k, m_BlocksFilled says how many
    // leading blocks are known, and m_CacheBlockInfo holds the sums at each position of one block.
    // If the block size were 4, deltas 1, 2, 3, 4, 5 and index 4 would first give the cached sums
    // 1, 3, 6, 10 and m_Blocks[0] = 10, then start block 1 from 10 and return 15.
    const size_t kSize = SDeltaSums<TSum>::kBlockSize;
    size_t count = deltas.GetSize();
    // The second test refuses a cache with too few blocks for this column; without it the writes
    // to m_Blocks could run past its end.
    if (index >= count || sums.m_Blocks.size() * kSize < count) {
        VORN_SEQTABLE_THROW(error);
    }
    typedef typename std::make_unsigned<TSum>::type TUnsigned;
    // Block k starts from the total of block k - 1, so that total must already be known. The loop
    // below ensures this by filling the blocks in order.
    auto compute = [&](size_t k) {
        // The last block may be partly filled. The comparison comes first because the unsigned
        // subtraction would wrap if the block began past the end.
        size_t c = count > kSize * k ? std::min(kSize, count - kSize * k) : 0;
        TSum s = k == 0 ? 0 : sums.m_Blocks[k - 1];
        for (size_t j = 0; j < c; ++j) {
            // the sums wrap, as unsigned arithmetic does
            s = TSum(TUnsigned(s) + TUnsigned(read(kSize * k + j)));
            sums.m_CacheBlockInfo[j] = s;
        }
        sums.m_CacheBlockIndex = k;
        // Only the next unknown block extends the totals. Recomputing an earlier block replaces
        // the cached positions and leaves m_Blocks as it is.
        if (k == sums.m_BlocksFilled) {
            sums.m_Blocks[k] = s;
            sums.m_BlocksFilled = k + 1;
        }
    };
    size_t b = index / kSize;
    while (sums.m_BlocksFilled <= b) {
        size_t f = sums.m_BlocksFilled;
        if (sums.m_CacheBlockIndex == f) {
            // the cached block has its sum already
            sums.m_Blocks[f] = sums.m_CacheBlockInfo[std::min(kSize, count - kSize * f) - 1];
            sums.m_BlocksFilled = f + 1;
        } else {
            compute(f);
        }
    }
    // The totals may reach past b while the cache holds a different block, as after a jump
    // backwards. One block is then summed again, not the whole column.
    if (sums.m_CacheBlockIndex != b) {
        compute(b);
    }
    return sums.m_CacheBlockInfo[index % kSize];
}

} // namespace

Int4 CInt4DeltaSumCache::GetDeltaSum4(const CSeqTable_multi_data& deltas, size_t index)
{
    // The sums are kept in 32 bits, so a delta of 1 after 2147483647 gives -2147483648.
    return s_DeltaSum(m_Sums, deltas, index,
                      "CInt4DeltaSumCache::GetDeltaSum4(): index out of range",
                      [&deltas](size_t p) {
                          int v = 0;
                          // A row without a value adds nothing, so its running sum equals that of
                          // the row before.
                          return deltas.TryGetInt4(p, v) ? v : 0;
                      });
}

Int8 CInt8DeltaSumCache::GetDeltaSum8(const CSeqTable_multi_data& deltas, size_t index)
{
    return s_DeltaSum(m_Sums, deltas, index,
                      "CInt8DeltaSumCache::GetDeltaSum8(): index out of range",
                      [&deltas](size_t p) {
                          Int8 v = 0;
                          return deltas.TryGetInt8(p, v) ? v : 0;
                      });
}

// ---- value types and sizes

CSeqTable_multi_data::E_Choice CSeqTable_multi_data::GetValueType(void) const
{
    switch (Which()) {
    case e_Common_string:
        return e_String;
    case e_Common_bytes:
        return e_Bytes;
    case e_Int_delta:
        // The nested column may itself be encoded, so the question is passed on until a plain
        // column answers.
        return GetInt_delta().GetValueType();
    case e_Int_scaled:
        // The width follows from the declared minimum and maximum, not from the values stored.
        return GetInt_scaled().GetIntSize() > 4 ? e_Int8 : e_Int;
    case e_Bit_bvector:
        return e_Bit;
    case e_Int1:
    case e_Int2:
        return e_Int;
    default:
        return Which();
    }
}

bool CSeqTable_multi_data::CanGetInt(void) const
{
    // This judges the column, not its values: TryGetInt1() may still throw for a row whose number
    // is too big.
    E_Choice type = GetValueType();
    return type == e_Int || type == e_Bit || type == e_Int8;
}

bool CSeqTable_multi_data::CanGetReal(void) const
{
    E_Choice type = GetValueType();
    return type == e_Int || type == e_Real || type == e_Bit || type == e_Int8;
}

size_t CSeqTable_multi_data::GetIntSize(void) const
{
    // Here the storage width counts, unlike in GetValueType(): an Int1 column gives 1 although its
    // value type is e_Int. Columns that hold no integers give 0.
    switch (Which()) {
    case e_Int:           return 4;
    case e_Bit:
    case e_Bit_bvector:
    case e_Int1:          return 1;
    case e_Int2:          return 2;
    case e_Int8:          return 8;
    case e_Int_delta:     return GetInt_delta().GetIntSize();
    case e_Int_scaled:    return GetInt_scaled().GetIntSize();
    default:              return 0;
    }
}

size_t CSeqTable_multi_data::GetSize(void) const
{
    switch (Which()) {
    case e_Int:           return GetInt().size();
    case e_Real:          return GetReal().size();
    case e_String:        return GetString().size();
    case e_Bytes:         return GetBytes().size();
    case e_Common_string: return GetCommon_string().GetIndexes().size();
    case e_Common_bytes:  return GetCommon_bytes().GetIndexes().size();
    // Bits are counted in whole bytes, so 10 rows packed into 2 bytes are reported as 16.
    case e_Bit:           return GetBit().size() * 8;
    case e_Loc:           return GetLoc().size();
    case e_Id:            return GetId().size();
    case e_Interval:      return GetInterval().size();
    case e_Int_delta:     return GetInt_delta().GetSize();
    case e_Int_scaled:    return GetInt_scaled().GetData().GetSize();
    case e_Real_scaled:   return GetReal_scaled().GetData().GetSize();
    case e_Bit_bvector:   return GetBit_bvector().GetSize();
    case e_Int1:          return GetInt1().size();
    case e_Int2:          return GetInt2().size();
    case e_Int8:          return GetInt8().size();
    default:              return 0;
    }
}

// ---- strings and bytes

const std::string* CSeqTable_multi_data::GetStringPtr(size_t index) const
{
    if (IsString()) {
        // The pointer refers to the string inside the column and is good only until that column
        // changes.
        return index < GetString().size() ? &GetString()[index] : 0;
    }
    if (IsCommon_string()) {
        const CCommonString_table& table = GetCommon_string();
        if (index < table.GetIndexes().size()) {
            // Going through unsigned turns a negative index into a huge one, -1 into 4294967295,
            // so the single upper-bound test below rejects it as well.
            size_t i = size_t(unsigned(table.GetIndexes()[index]));
            if (i < table.GetStrings().size()) {
                return &table.GetStrings()[i];
            }
        }
        return 0;
    }
    VORN_SEQTABLE_THROW("CSeqTable_multi_data::GetStringPtr() data cannot be converted to string");
}

const std::vector<char>* CSeqTable_multi_data::GetBytesPtr(size_t index) const
{
    if (IsBytes()) {
        // The elements are pointers already, so the stored pointer is returned and no address is
        // taken as for strings.
        return index < GetBytes().size() ? GetBytes()[index] : 0;
    }
    if (IsCommon_bytes()) {
        const CCommonBytes_table& table = GetCommon_bytes();
        if (index < table.GetIndexes().size()) {
            size_t i = size_t(unsigned(table.GetIndexes()[index]));
            if (i < table.GetBytes().size()) {
                return table.GetBytes()[i];
            }
        }
        return 0;
    }
    VORN_SEQTABLE_THROW(
        "CSeqTable_multi_data::GetBytesPtr() data cannot be converted to OCTET STRING");
}

// ---- integers

CIntDeltaSumCache& CSeqTable_multi_data::x_GetIntDeltaCache(void) const
{
    // The caller must hold s_IntDeltaMutex, because this const method fills m_Cache on first use.
    if (!m_Cache) {
        const CSeqTable_multi_data& nested = GetInt_delta();
        size_t n = nested.GetSize();
        // The nested width picks the cache: above 4 bytes the sums are kept in 64 bits, otherwise
        // in 32.
        if (nested.GetIntSize() > 4) {
            m_Cache.Reset(new CInt8DeltaSumCache(n));
        } else {
            m_Cache.Reset(new CInt4DeltaSumCache(n));
        }
    }
    return *m_Cache;
}

void CSeqTable_multi_data::x_ResetCache(void)
{
    m_Cache.Reset();
}

void CSeqTable_multi_data::ResetSelection(void)
{
    // The cached sums belong to the current nested column. If they outlived the selection, a delta
    // column chosen later would be answered with the old sums.
    x_ResetCache();
    Tparent::ResetSelection();
}

bool CSeqTable_multi_data::x_TryGetInt8(size_t index, Int8& v, const char* type_name) const
{
    // Stored values are widened without loss here. A row past the end returns false and leaves v
    // alone; type_name serves only the error message.
    switch (Which()) {
    case e_Int:
        if (index < GetInt().size()) { v = GetInt()[index]; return true; }
        return false;
    case e_Int1:
        // Plain char is unsigned on some platforms. The cast makes the byte 0xFF read as -1 on all
        // of them.
        if (index < GetInt1().size()) { v = Int1(GetInt1()[index]); return true; }
        return false;
    case e_Int2:
        if (index < GetInt2().size()) { v = GetInt2()[index]; return true; }
        return false;
    case e_Int8:
        if (index < GetInt8().size()) { v = GetInt8()[index]; return true; }
        return false;
    case e_Bit:
        if (index / 8 < GetBit().size()) {
            // The first row is the highest bit of the first byte. Row 10 lies in byte 1 and is
            // shifted down by 7 - 2 = 5, so a byte of 0x20 there gives 1.
            v = (Uint1(GetBit()[index / 8]) >> (7 - index % 8)) & 1;
            return true;
        }
        return false;
    case e_Bit_bvector: {
        const CBitVector& bv = GetBit_bvector().GetBitVector();
        // The index is compared at full width before the cast below, which could otherwise cut off
        // high bits.
        if (index < bv.size()) {
            v = bv.get_bit(CBitVector::size_type(index));
            return true;
        }
        return false;
    }
    case e_Int_scaled:
        return GetInt_scaled().TryGetInt8(index, v);
    case e_Int_delta: {
        const CSeqTable_multi_data& nested = GetInt_delta();
        // Tested before the sum is asked for, because the sum cache throws on a bad index where
        // this getter has to return false.
        if (index >= nested.GetSize()) {
            return false;
        }
        // The lock covers both creating the cache and walking it, since a lookup rewrites the
        // cached block. A delta column nested in another takes this mutex again on the same
        // thread, so it has to allow that.
        CMutexGuard guard(s_IntDeltaMutex);
        v = x_GetIntDeltaCache().GetDeltaSum8(nested, index);
        return true;
    }
    default:
        VORN_SEQTABLE_THROW(std::string("CSeqTable_multi_data::TryGet") + type_name +
                            "(): value cannot be converted to requested type");
    }
}

namespace {

template<class TValue>
bool sx_DownCastInt8(TValue& v, Int8 w, const char* type_name)
{
    // The value is assigned before the test. For Int1, 300 becomes 44, which differs from 300, so
    // the call throws with v already changed.
    v = TValue(w);
    if (Int8(v) != w) {
        VORN_SEQTABLE_THROW(std::string("CSeqTable_multi_data::TryGet") + type_name +
                            "(): value is too big for requested type: " +
                            NStr::Int8ToString(w));
    }
    return true;
}

} // namespace

bool CSeqTable_multi_data::TryGetBool(size_t index, bool& v) const
{
    Int8 w;
    if (!x_TryGetInt8(index, w, "Bool")) {
        return false;
    }
    v = w != 0;
    // Only 0 and 1 count as booleans; 2 throws, after v has been set to true.
    if (w != 0 && w != 1) {
        VORN_SEQTABLE_THROW("CSeqTable_multi_data::TryGetBool(): value is too big for "
                            "requested type: " + NStr::Int8ToString(w));
    }
    return true;
}

// The && matters: w is set only when the read succeeds, so a missing row returns false before w is
// looked at and v keeps its value.
#define VORN_NARROW_GETTER(Name, TValue, type_name)                         \
    bool CSeqTable_multi_data::TryGet##Name(size_t index, TValue& v) const  \
    {                                                                       \
        Int8 w;                                                             \
        return x_TryGetInt8(index, w, type_name) && sx_DownCastInt8(v, w, type_name); \
    }
VORN_NARROW_GETTER(Int1, Int1, "Int1")
VORN_NARROW_GETTER(Int2, Int2, "Int2")
VORN_NARROW_GETTER(Int4, int, "Int4")
#undef VORN_NARROW_GETTER

bool CSeqTable_multi_data::TryGetInt8(size_t index, Int8& v) const
{
    return x_TryGetInt8(index, v, "Int8");
}

bool CSeqTable_multi_data::TryGetReal(size_t index, double& v) const
{
    // Real columns are read directly and scaled ones compute their value; the rest go through the
    // integer path, which throws for types such as strings.
    if (IsReal()) {
        if (index < GetReal().size()) {
            v = GetReal()[index];
            return true;
        }
        return false;
    }
    if (IsReal_scaled()) {
        return GetReal_scaled().TryGetReal(index, v);
    }
    Int8 w;
    if (!x_TryGetInt8(index, w, "Real")) {
        return false;
    }
    // Integers beyond 2 to the power 53 may lose their lowest digits here, as a double cannot hold
    // them all.
    v = double(w);
    return true;
}

namespace {

/// Half away from zero; a value out of range, or not a number, is refused.
template<class TValue>
TValue sx_Round(double x, const char* message)
{
    // Adding or subtracting a half by sign gives 2.5 as 3 and -2.5 as -3.
    double r = x > 0 ? std::floor(x + 0.5) : std::ceil(x - 0.5);
    // the largest value is one below minus the smallest, which a double
    // holds exactly; a NaN fails both tests
    const double kMin = double(std::numeric_limits<TValue>::min());
    // The rounded value is tested, not the original. For Int1, 127.4 becomes 127 and passes, while
    // 127.6 becomes 128 and is refused.
    bool fits = x > 0 ? r < -kMin : r >= kMin;
    if (!fits) {
        VORN_SEQTABLE_THROW(message);
    }
    return TValue(r);
}

} // namespace

// A column whose value type is not e_Real goes to the plain getter, which makes its own range
// check.
#define VORN_ROUNDING_GETTER(Name, TValue)                                          \
    bool CSeqTable_multi_data::TryGet##Name##WithRounding(size_t index, TValue& v) const \
    {                                                                               \
        if (GetValueType() != e_Real) {                                             \
            return TryGet##Name(index, v);                                          \
        }                                                                           \
        double x;                                                                   \
        if (!TryGetReal(index, x)) {                                                \
            return false;                                                           \
        }                                                                           \
        v = sx_Round<TValue>(x, "CSeqTable_multi_data::TryGet" #Name                 \
                               "WithRounding(): real value doesn't fit in " #Name); \
        return true;                                                                \
    }
VORN_ROUNDING_GETTER(Int1, Int1)
VORN_ROUNDING_GETTER(Int2, Int2)
VORN_ROUNDING_GETTER(Int4, int)
VORN_ROUNDING_GETTER(Int8, Int8)
#undef VORN_ROUNDING_GETTER

// ---- scaled data

size_t CScaled_int_multi_data::GetIntSize(void) const
{
    // An undeclared bound counts as fitting in 32 bits. Each IsSet test comes first so that the
    // getter is not asked for an unset member.
    if ((IsSetMax() && GetMax() > std::numeric_limits<Int4>::max()) ||
        (IsSetMin() && GetMin() < std::numeric_limits<Int4>::min())) {
        return 8;
    }
    return 4;
}

bool CScaled_int_multi_data::TryGetInt4(size_t index, int& v) const
{
    // Read into a local first, so v stays untouched when the row is missing.
    int value;
    if (!GetData().TryGetInt4(index, value)) {
        return false;
    }
    // the scaled value is checked as the narrowing getters check theirs
    Int8 w = Int8(value) * GetMul() + GetAdd();
    // The product is formed in 64 bits: 100000 times 30000 gives 3000000000 whole, and this test
    // then refuses it.
    if (w != Int4(w)) {
        VORN_SEQTABLE_THROW("CScaled_int_multi_data::TryGetInt4(): value is too big for "
                            "requested type: " + NStr::Int8ToString(w));
    }
    v = int(w);
    return true;
}

bool CScaled_int_multi_data::TryGetInt8(size_t index, Int8& v) const
{
    Int8 value;
    if (!GetData().TryGetInt8(index, value)) {
        return false;
    }
    // Unsigned arithmetic wraps on overflow, where signed arithmetic would be undefined. The inner
    // Int8 casts extend the sign first, so 3 times -2 still comes out as -6.
    v = Int8(Uint8(value) * Uint8(Int8(GetMul())) + Uint8(Int8(GetAdd())));
    return true;
}

bool CScaled_real_multi_data::TryGetReal(size_t index, double& v) const
{
    double value;
    if (!GetData().TryGetReal(index, value)) {
        return false;
    }
    v = value * GetMul() + GetAdd();
    return true;
}

// ---- bit vectors

CBVector_data::~CBVector_data(void)
{
    // The object owns the unpacked vector; deleting null is harmless if none was made.
    delete m_BitVector.load();
}

void CBVector_data::SetBitVector(const TBitVector* bv)
{
    // Takes ownership of bv. Reset() comes first because it deletes the vector held so far and
    // clears the members set below, so bv must not be null or the vector already held here.
    Reset();
    m_BitVector.store(bv);
    SetSize(bv->size());
    TBitVector::SStatistics stat;
    // The statistics give an upper bound for the serialized size. The buffer is made that large,
    // and only the n bytes actually written are kept.
    bv->calc_stat(&stat);
    std::vector<unsigned char> buf(stat.max_serialize_mem);
    size_t n = bv->serialize(buf.data(), buf.size());
    TData& data = SetData();
    data.assign(buf.begin(), buf.begin() + n);
}

void CBVector_data::x_CreateBitVector(void) const
{
    CMutexGuard guard(s_BitVectorMutex);
    // Tested again under the lock, since another thread may have built the vector between the
    // unlocked test in GetBitVector() and this point.
    if (m_BitVector.load()) {
        return;
    }
    // Held by a unique_ptr until complete, so if unpacking throws, nothing leaks and the next call
    // starts afresh.
    std::unique_ptr<TBitVector> bv(new TBitVector(GetSize()));
    const TData& data = GetData();
    bv->deserialize(reinterpret_cast<const unsigned char*>(data.data()), data.size());
    // Stored last, because readers that skip the lock may use the vector as soon as the pointer is
    // no longer null.
    m_BitVector.store(bv.release());
}

const CBVector_data::TBitVector& CBVector_data::GetBitVector(void) const
{
    if (!m_BitVector.load()) {
        x_CreateBitVector();
    }
    // The reference lasts until the vector is reset or replaced, or this object is destroyed.
    return *m_BitVector.load();
}

void CBVector_data::ResetBitVector(void)
{
    // The exchange clears the pointer as it takes it, so the vector is deleted once. A later
    // GetBitVector() unpacks it again from the serialized data.
    delete m_BitVector.exchange(0);
}

void CBVector_data::Reset(void)
{
    ResetBitVector();
    Tparent::Reset();
}

// ---- reading

namespace {

template<class TValues>
void s_Reserve(TValues& values, size_t wanted)
{
    // a row count from the input reserves no more than the bound
    s_ReserveUpTo(values, wanted, CSeqTable_multi_data::kMaxReserve);
}

} // namespace

void CSeqTable_multi_data::CReserveHook::PreReadChoiceVariant(CObjectIStream& in,
                                                              const CObjectInfoCV& variant)
{
    // Lazy caching defers the lookup to the first use, and the static object is shared by later
    // calls.
    static CParam<SVornParamDesc_OBJECTS_SEQ_TABLE_RESERVE> s_Param(eParamCache_Lazy);
    if (!s_Param.Get()) {
        return;
    }
    const CSeq_table* table =
        static_cast<const CSeq_table*>(in.GetParentObjectPtr(CSeq_table::GetTypeInfo(), 5, 2));
    // A column read on its own has no enclosing table and so no row count to go by.
    if (!table) {
        return;
    }
    Int4 rows = table->GetNum_rows();
    // A negative count must stop here, as the cast to size_t would turn it into an enormous one.
    if (rows <= 0) {
        return;
    }
    size_t n = size_t(rows);
    CSeqTable_multi_data& data =
        *static_cast<CSeqTable_multi_data*>(variant.GetChoiceObject().GetObjectPtr());
    E_Choice which = E_Choice(variant.GetVariantIndex());
    // The hook runs before the variant is read, so another one may still be selected. Switching
    // now lets the reservation go to the container about to be filled.
    if (data.Which() != which) {
        data.Select(which);
    }
    switch (which) {
    case e_Int:      s_Reserve(data.SetInt(), n); break;
    case e_Real:     s_Reserve(data.SetReal(), n); break;
    case e_String:   s_Reserve(data.SetString(), n); break;
    case e_Bytes:    s_Reserve(data.SetBytes(), n); break;
    case e_Loc:      s_Reserve(data.SetLoc(), n); break;
    case e_Id:       s_Reserve(data.SetId(), n); break;
    case e_Interval: s_Reserve(data.SetInterval(), n); break;
    case e_Int2:     s_Reserve(data.SetInt2(), n); break;
    case e_Int8:     s_Reserve(data.SetInt8(), n); break;
    case e_Int1:     s_Reserve(data.SetInt1(), n); break;
    // Eight rows share a byte, rounded up: 10 rows need 2 bytes.
    case e_Bit:      s_Reserve(data.SetBit(), (n + 7) / 8); break;
    case e_Common_string:
        // Only the indexes run one per row. How many distinct strings they share is not known from
        // the row count, so that list is left alone.
        s_Reserve(data.SetCommon_string().SetIndexes(), n);
        break;
    case e_Common_bytes:
        s_Reserve(data.SetCommon_bytes().SetIndexes(), n);
        break;
    default:
        break;
    }
}

void CSeqTable_multi_data::InstallReadHooks(TTypeInfo type)
{
    // The asterisk installs one hook for all variants of the type, and the switch in the hook
    // sorts out which of them get a reservation.
    SetGlobalReadVariantHook(type, "*", new CReserveHook);
}

} // namespace objects
} // namespace vorn
