// Unit sets and the unit utilities.

#include <algo/winmask/seq_masker_uset.hpp>

#include <algorithm>
#include <sstream>

namespace vorn {

// Stores unit counts in three layouts and looks them up: two parallel sorted vectors, one sorted
// array of unit and count words, or a hash table with a second table for units that share a key.
// Each lookup first brings the unit to its canonical form, so that a unit and its reverse
// complement share one entry, which means the unit size must be right before the first lookup. A
// unit that is not found counts 0.
Uint1 CSeqMaskerUtil::BitCount(Uint4 mask, Uint1 bit)
{
    Uint1 ones = 0;
    for (int i = 0; i < 32; ++i)
        ones += Uint1((mask >> i) & 1);
    // Zeros are counted over all 32 bits, so mask 5 gives 30 whatever the unit size.
    return bit == 0 ? Uint1(32 - ones) : ones;
}

// Takes bases from the low end and appends 3 minus each, which reverses and complements in one
// pass. For unit 1 of two bases, 3 - 1 = 2 comes first, then 3 - 0 = 3, giving 2 * 4 + 3 = 11.
Uint4 CSeqMaskerUtil::reverse_complement(Uint4 unit, Uint1 unit_size)
{
    Uint4 result = 0;
    for (Uint1 i = 0; i < unit_size; ++i)
        result = (result << 2) | (3 - ((unit >> (2 * i)) & 3));
    return result;
}

const char* CSeqMaskerUsetSimple::Exception::GetErrCodeString(void) const
{
    switch (GetErrCode()) {
    case eBadOrder: return "bad unit order";
    case eSizeMismatch: return "size mismatch";
    default: return CException::GetErrCodeString();
    }
}

void CSeqMaskerUsetSimple::add_info(Uint4 unit, Uint4 count)
{
    // Units must strictly ascend, because get_info searches by halving; a repeated unit is refused
    // too.
    if (!units.empty() && unit <= units.back()) {
        std::ostringstream s;
        s << "last unit: " << std::hex << units.back() << " ; adding " << std::hex << unit;
        VORN_THROW(Exception, eBadOrder, s.str());
    }
    units.push_back(unit);
    counts.push_back(count);
}

Uint4 CSeqMaskerUsetSimple::get_info(Uint4 unit) const
{
    const Uint4 u = CSeqMaskerUtil::canonical(unit, unit_size);
    auto it = std::lower_bound(units.begin(), units.end(), u);
    return it != units.end() && *it == u ? counts[size_t(it - units.begin())] : 0;
}

const char* CSeqMaskerUsetArray::Exception::GetErrCodeString(void) const
{
    return GetErrCode() == eSizeOdd ? "wrong array size" : CException::GetErrCodeString();
}

void CSeqMaskerUsetArray::add_info(std::unique_ptr<Uint4[]> words, Uint4 n)
{
    if (n % 2 != 0)
        VORN_THROW(Exception, eSizeOdd, "unit counts info must contain even number of words");
    // Word 2 * i is a unit and the next word its count. The pairs must ascend by unit for get_info
    // to find them.
    unit_data = std::move(words);
    nunits = n / 2;
}

Uint4 CSeqMaskerUsetArray::get_info(Uint4 unit) const
{
    if (!unit_data)
        return 0;
    const Uint4 u = CSeqMaskerUtil::canonical(unit, unit_size);
    // The range is half open, so hi becomes mid, not mid - 1, when the unit lies below.
    Uint4 lo = 0, hi = nunits;
    while (lo < hi) {
        const Uint4 mid = lo + (hi - lo) / 2;
        const Uint4 m = unit_data[2 * size_t(mid)];
        if (m == u)
            return unit_data[2 * size_t(mid) + 1];
        if (m < u)
            lo = mid + 1;
        else
            hi = mid;
    }
    return 0;
}

const char* CSeqMaskerUsetHash::Exception::GetErrCodeString(void) const
{
    return GetErrCode() == eBadIndex ? "bad index" : CException::GetErrCodeString();
}

void CSeqMaskerUsetHash::add_ht_info(Uint1 k, Uint1 o, Uint1 s, std::unique_ptr<Uint4[]> table)
{
    key_size = k;
    offset = o;
    shift = s;
    // Shifting a 32-bit value by 32 is undefined, hence the separate case; a shift of 4 gives mask
    // 15.
    count_mask = shift >= 32 ? 0xFFFFFFFF : (Uint4(1) << shift) - 1;
    ht = std::move(table);
}

void CSeqMaskerUsetHash::add_vt_info(Uint4 m, std::unique_ptr<Uint2[]> table)
{
    values_size = m;
    vt = std::move(table);
}

Uint4 CSeqMaskerUsetHash::get_info(Uint4 unit) const
{
    if (!ht)
        return 0;
    // 64-bit: key size plus offset may reach 32.
    const Uint8 u = CSeqMaskerUtil::canonical(unit, unit_size);
    // The key is the key_size bits above offset; r joins what lies above and below them. With
    // key_size 4 and offset 2, u = 214 gives key 5 and r = (3 << 2) + 2 = 14.
    const Uint8 key = (u >> offset) & ((Uint8(1) << key_size) - 1);
    const Uint4 r = Uint4((((u >> (key_size + offset)) << offset) +
                           (u & ((Uint8(1) << offset) - 1))) & 0xFF);
    const Uint4 cell = ht[size_t(key)];
    const Uint4 n = cell & count_mask;
    if (n == 0)
        return 0;
    // A lone unit sits in the cell itself, with r in the top eight bits and the count in twelve
    // bits above the shift.
    if (n == 1)
        return r == (cell >> 24) ? (cell >> shift) & 0xFFF : 0;
    // For several units the cell holds the index of their first entry in vt, where each entry has
    // r above the low nine bits and the count in them.
    const Uint8 i = cell >> shift;
    // The sum is 64-bit so that it can't wrap past the check. Cell 34 with shift 4 means index 2
    // and 2 entries, which needs a table of at least 4.
    if (i + n > values_size) {
        VORN_THROW(Exception, eBadIndex,
                   "bad index at key " + std::to_string(key) + " : " + std::to_string(cell));
    }
    for (Uint8 e = i; e < i + n; ++e) {
        if (Uint4(vt[size_t(e)] >> 9) == r)
            return vt[size_t(e)] & 0x1FF;
    }
    return 0;
}

}  // namespace vorn
