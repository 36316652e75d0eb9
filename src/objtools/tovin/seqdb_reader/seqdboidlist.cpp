// The OID list of a filtered database and the bit sets it is made of.

#include "seqdboidlist.hpp"

#include <algorithm>
#include <cstring>

namespace vorn {

// ---- bit sets ------------------------------------------------------------------

CSeqDB_BitSet::CSeqDB_BitSet(std::uint64_t start, std::uint64_t end, ESpecialState sp)
    : m_Start(start), m_End(end), m_Special(sp)
{
    // Full and empty ranges are described by their bounds and need no storage. An explicit set
    // rounds up to whole bytes: 10 bits take 2.
    if (sp == eBitsExplicit)
        m_Bits.assign(static_cast<size_t>((end - start + 7) / 8), 0);
}

CSeqDB_BitSet::CSeqDB_BitSet(std::uint64_t start, std::uint64_t end, const char* p1,
                             const char* p2)
    : m_Start(start), m_End(end), m_Special(eBitsExplicit),
      m_Bits(static_cast<size_t>((end - start + 7) / 8), 0)
{
    // Source bytes beyond the range are ignored, and a source that is too short leaves the
    // remaining bits zero.
    const size_t n = std::min(m_Bits.size(), static_cast<size_t>(p2 - p1));
    if (n)
        memcpy(m_Bits.data(), p1, n);
}

// Assigns the half-open range [first, last); first must not exceed last, as the unsigned
// difference would wrap. With m_Start 0, the range 5 to 30 sets bits 5 to 7 singly, fills bytes 1
// and 2, then sets 24 to 29 singly.
void CSeqDB_BitSet::AssignBitRange(std::uint64_t first, std::uint64_t last, bool value)
{
    // At 24 bits or more, at least 17 remain after the at most 7 leading single bits, so the byte
    // fill below has a start before its end.
    if (last - first < 24) {
        for (std::uint64_t i = first; i < last; ++i)
            AssignBit(i, value);
        return;
    }
    std::uint64_t i = first;
    for (; (i - m_Start) % 8 != 0; ++i)
        AssignBit(i, value);
    const std::uint64_t last_byte = (last - m_Start) / 8;
    std::fill(m_Bits.begin() + static_cast<std::ptrdiff_t>((i - m_Start) / 8),
              m_Bits.begin() + static_cast<std::ptrdiff_t>(last_byte), value ? 0xFF : 0x00);
    for (i = m_Start + last_byte * 8; i < last; ++i)
        AssignBit(i, value);
}

bool CSeqDB_BitSet::GetBit(std::uint64_t index) const
{
    // An index outside the range reads as false, which IntersectWith relies on when the two sets
    // have different bounds.
    if (index < m_Start || index >= m_End)
        return false;
    if (m_Special != eBitsExplicit)
        return m_Special == eRangeFull;
    // Bits run from the high end of each byte: m_Start is 0x80 of the first byte, and m_Start + 3
    // is 0x10. OID mask files are copied in unchanged, so they share this order.
    return (m_Bits[(index - m_Start) / 8] & (0x80 >> ((index - m_Start) & 7))) != 0;
}

// Moves index forward to the first set bit at or after it. Callers walk a set by calling this as
// the loop condition and adding one each round. When it returns false, index is unchanged, except
// that a value below m_Start has been raised to it.
bool CSeqDB_BitSet::CheckOrFindBit(std::uint64_t& index) const
{
    if (index < m_Start)
        index = m_Start;
    if (index >= m_End)
        return false;
    if (m_Special == eRangeFull)
        return true;
    if (m_Special == eRangeEmpty)
        return false;
    std::uint64_t i = index;
    size_t byte = static_cast<size_t>((i - m_Start) / 8);
    // Zero bytes are skipped whole. At least one byte is passed here, so restarting at a byte
    // boundary cannot fall behind the requested index.
    if (m_Bits[byte] == 0) {
        while (byte < m_Bits.size() && m_Bits[byte] == 0)
            ++byte;
        i = m_Start + std::uint64_t(byte) * 8;
    }
    // The limit is m_End and not the end of the bytes, because the unused bits of the last byte
    // may be set when they were copied from a file.
    for (; i < m_End; ++i) {
        if (m_Bits[(i - m_Start) / 8] & (0x80 >> ((i - m_Start) & 7))) {
            index = i;
            return true;
        }
    }
    return false;
}

void CSeqDB_BitSet::Swap(CSeqDB_BitSet& other)
{
    std::swap(m_Start, other.m_Start);
    std::swap(m_End, other.m_End);
    std::swap(m_Special, other.m_Special);
    m_Bits.swap(other.m_Bits);
}

// With consume, an explicit source is swapped in to save copying its bytes and is left holding
// this set's former contents, so the caller must not rely on it afterwards. Other states are cheap
// to copy.
void CSeqDB_BitSet::x_Copy(CSeqDB_BitSet& src, bool consume)
{
    if (consume && src.m_Special == eBitsExplicit) {
        Swap(src);
        return;
    }
    m_Start = src.m_Start;
    m_End = src.m_End;
    m_Special = src.m_Special;
    m_Bits = src.m_Bits;
}

// Bits are added and none cleared, so this merges src into the present contents.
void CSeqDB_BitSet::x_CopyBits(const CSeqDB_BitSet& src)
{
    x_CopyBits(src, 0, src.m_End);
}

void CSeqDB_BitSet::x_CopyBits(const CSeqDB_BitSet& src, std::uint64_t start, std::uint64_t end)
{
    // CheckOrFindBit has to run before the comparison with end, as it may move i past it. It also
    // raises a start of 0 to the first index of src.
    for (std::uint64_t i = start; src.CheckOrFindBit(i) && i < end; ++i)
        SetBit(i);
}

// Makes the set explicit and wide enough for [start, end) while keeping its members. A full range
// 0 to 100 asked to cover 100 to 250 becomes explicit over 0 to 250 with the first 100 bits set.
void CSeqDB_BitSet::x_Normalize(std::uint64_t start, std::uint64_t end)
{
    if (start >= m_Start && end <= m_End && m_Special == eBitsExplicit)
        return;
    CSeqDB_BitSet fresh(std::min(start, m_Start), std::max(end, m_End));
    // After the swap, fresh holds the old contents, which are then written into the new, zeroed
    // bits. An old empty range needs no writing.
    Swap(fresh);
    if (fresh.m_Special == eRangeFull)
        AssignBitRange(fresh.m_Start, fresh.m_End, true);
    else if (fresh.m_Special == eBitsExplicit)
        x_CopyBits(fresh);
}

// Each combination of states has its own path, so that two full ranges are combined by their
// bounds alone. With consume, other may be swapped away and must not be used afterwards.
void CSeqDB_BitSet::IntersectWith(CSeqDB_BitSet& other, bool consume)
{
    if (m_Special == eRangeEmpty)
        return;
    if (other.m_Special == eRangeEmpty) {
        x_Copy(other, consume);
        return;
    }
    if (m_Special == eRangeFull && other.m_Special == eRangeFull) {
        // Full ranges 0 to 100 and 50 to 200 leave the full range 50 to 100. Ranges that do not
        // overlap make the set empty.
        const std::uint64_t start = std::max(m_Start, other.m_Start);
        const std::uint64_t end = std::min(m_End, other.m_End);
        if (start < end) {
            m_Start = start;
            m_End = end;
        } else {
            m_Special = eRangeEmpty;
        }
        return;
    }
    if (m_Special == eRangeFull || other.m_Special == eRangeFull) {
        // The explicit operand's bits, cut to the full operand's range.
        const std::uint64_t full_start = m_Special == eRangeFull ? m_Start : other.m_Start;
        // Both bounds of the full operand are saved first, because x_Copy replaces m_Start and
        // m_End when this set is the full one.
        const std::uint64_t full_end = m_Special == eRangeFull ? m_End : other.m_End;
        if (m_Special == eRangeFull)
            x_Copy(other, consume);
        for (std::uint64_t i = m_Start; CheckOrFindBit(i); ++i)
            if (i < full_start || i >= full_end)
                ClearBit(i);
        return;
    }
    // With equal starts an OID sits at the same bit in both arrays, so whole bytes can be
    // combined.
    if (m_Start == other.m_Start && m_Bits.size() == other.m_Bits.size()) {
        for (size_t i = 0; i < m_Bits.size(); ++i)
            m_Bits[i] &= other.m_Bits[i];
        return;
    }
    // With differing layouts each set bit is looked up by index. GetBit returns false beyond the
    // other set's range, so members outside it are cleared too.
    for (std::uint64_t i = m_Start; CheckOrFindBit(i); ++i)
        if (!other.GetBit(i))
            ClearBit(i);
}

// An operand that is empty, or that lies inside a full range, is settled without touching single
// bits. As in IntersectWith, other must not be reused after consume.
void CSeqDB_BitSet::UnionWith(CSeqDB_BitSet& other, bool consume)
{
    if (other.m_Special == eRangeEmpty)
        return;
    if (m_Special == eRangeEmpty) {
        x_Copy(other, consume);
        return;
    }
    if (m_Special == eRangeFull && other.m_Start >= m_Start && other.m_End <= m_End)
        return;
    if (other.m_Special == eRangeFull && other.m_Start <= m_Start && other.m_End >= m_End) {
        x_Copy(other, consume);
        return;
    }
    // The range is widened to span both operands before bits are written, and a gap between them
    // stays zero. Full ranges 0 to 100 and 100 to 250 thus become an explicit set over 0 to 250
    // with all bits set.
    x_Normalize(other.m_Start, other.m_End);
    if (other.m_Special == eBitsExplicit)
        x_CopyBits(other);
    else
        AssignBitRange(other.m_Start, other.m_End, true);
}

void CSeqDB_BitSet::DebugDump(CDebugDumpContext ddc, unsigned int depth) const
{
    ddc.SetFrame("CSeqDB_BitSet");
    CObject::DebugDump(ddc, depth);
    ddc.Log("m_Special", static_cast<int>(m_Special));
    ddc.Log("m_Start", static_cast<unsigned long>(m_Start));
    ddc.Log("m_End", static_cast<unsigned long>(m_End));
    ddc.Log("m_Bits.size", static_cast<unsigned long>(m_Bits.size()));
}

// ---- the OID list ----------------------------------------------------------------

CSeqDBOIDList::CSeqDBOIDList(CSeqDBAtlas& atlas, CSeqDBVolSet& volset,
                             CSeqDB_FilterTree& filters, CRef<CSeqDBGiList>& gi_list,
                             CRef<CSeqDBNegativeList>& neg_list, CSeqDBLockHold& locked)
    : m_Atlas(atlas), m_NumOIDs(0)
{
    x_Setup(volset, filters, gi_list, neg_list, locked);
}

// Each volume's share is computed from the filter tree, the shares are joined, and the user's list
// then cuts the joined set. m_NumOIDs starts as the total because the list steps use it as their
// upper bound, and it is trimmed last.
void CSeqDBOIDList::x_Setup(CSeqDBVolSet& volset, CSeqDB_FilterTree& filters,
                            CRef<CSeqDBGiList>& gi_list, CRef<CSeqDBNegativeList>& neg_list,
                            CSeqDBLockHold& locked)
{
    const int total = volset.GetNumOIDs();
    m_NumOIDs = total;
    m_AllBits.Reset(new CSeqDB_BitSet(0, static_cast<std::uint64_t>(total)));
    // The lists live while the bits are computed; the volumes keep those
    // they filter their headers by.
    CSeqDBGiListSet gis(m_Atlas, volset, gi_list, neg_list, locked);
    for (int i = 0; i < volset.GetNumVols(); ++i) {
        CRef<CSeqDB_BitSet> vol_bits =
            x_ComputeFilters(filters, volset.GetVolEntry(i), gis, locked);
        // Volume bits carry database-wide OIDs, so they join without shifting; the temporary set
        // may be consumed.
        m_AllBits->UnionWith(*vol_bits, true);
    }
    // The user's list applies to the whole database, so it is used once after the volumes are
    // joined. A positive list takes precedence if both are present.
    if (gi_list.NotEmpty())
        x_ApplyUserGiList(*gi_list);
    else if (neg_list.NotEmpty())
        x_ApplyNegativeList(*neg_list);
    // Trailing excluded OIDs are dropped, making m_NumOIDs one more than the last included OID:
    // with 100 OIDs and 41 the last one set, it becomes 42. It is therefore a bound, not a count
    // of included sequences.
    while (m_NumOIDs > 0 && !m_AllBits->GetBit(static_cast<std::uint64_t>(m_NumOIDs - 1)))
        --m_NumOIDs;
}

// Returns the OIDs of one volume that this node admits: those its volumes or subnodes supply, cut
// by each of its filters. Subnodes are handled by recursion, so a filter on a node also restricts
// what lies beneath it.
CRef<CSeqDB_BitSet> CSeqDBOIDList::x_ComputeFilters(const CSeqDB_FilterTree& filters,
                                                    const CSeqDBVolEntry& vol,
                                                    CSeqDBGiListSet& gis,
                                                    CSeqDBLockHold& locked)
{
    CRef<CSeqDB_FilterTree> node = filters.Specialize(vol.Vol()->GetVolName());
    const std::uint64_t s = static_cast<std::uint64_t>(vol.OIDStart());
    const std::uint64_t e = static_cast<std::uint64_t>(vol.OIDEnd());

    CRef<CSeqDB_BitSet> base;
    // A node that still names volumes after Specialize supplies the volume's full range, and its
    // subnodes are not visited. Otherwise the subnodes are joined, starting from nothing.
    if (!node->GetVolumes().empty()) {
        base.Reset(new CSeqDB_BitSet(s, e, CSeqDB_BitSet::eRangeFull));
    } else {
        base.Reset(new CSeqDB_BitSet(s, e, CSeqDB_BitSet::eRangeEmpty));
        for (const CRef<CSeqDB_FilterTree>& sub : node->GetNodes()) {
            CRef<CSeqDB_BitSet> sub_bits = x_ComputeFilters(*sub, vol, gis, locked);
            base->UnionWith(*sub_bits, true);
        }
    }

    // Starting from the full range makes a node without filters leave its base unchanged.
    CRef<CSeqDB_BitSet> filter_bits(new CSeqDB_BitSet(s, e, CSeqDB_BitSet::eRangeFull));
    // Ranges go first, while the filter is still a plain range and can be cut by its bounds. For a
    // volume 0 to 1000, a range 200 to 300 gives a full range 200 to 300 with no bits stored.
    for (const CRef<CSeqDB_AliasMask>& mask : node->GetFilters()) {
        if (mask->GetType() == CSeqDB_AliasMask::eOidRange) {
            CSeqDB_BitSet range(static_cast<std::uint64_t>(mask->GetBegin()),
                                static_cast<std::uint64_t>(mask->GetEnd()),
                                CSeqDB_BitSet::eRangeFull);
            filter_bits->IntersectWith(range, true);
        } else if (mask->GetType() == CSeqDB_AliasMask::eMemBit) {
            // The bit restricts the headers shown, not the OIDs.
            vol.Vol()->SetMemBit(mask->GetMemBit());
        }
    }
    for (const CRef<CSeqDB_AliasMask>& mask : node->GetFilters()) {
        switch (mask->GetType()) {
        case CSeqDB_AliasMask::eGiList:
        case CSeqDB_AliasMask::eTiList:
        case CSeqDB_AliasMask::eSiList: {
            const CSeqDBGiListSet::EGiListType type =
                mask->GetType() == CSeqDB_AliasMask::eGiList   ? CSeqDBGiListSet::eGiIds
                : mask->GetType() == CSeqDB_AliasMask::eTiList ? CSeqDBGiListSet::eTiIds
                                                               : CSeqDBGiListSet::eSeqIdStrings;
            CRef<CSeqDBGiList> ids = gis.GetNodeIdList(mask->GetPath(), vol.Vol(), type, locked);
            // Identifiers of the three list kinds are reduced to OIDs here, so from this point
            // they filter alike.
            CRef<CSeqDB_BitSet> list_bits = x_IdsToBitSet(*ids, vol.OIDStart(), vol.OIDEnd());
            filter_bits->IntersectWith(*list_bits, true);
            break;
        }
        case CSeqDB_AliasMask::eOidList: {
            CRef<CSeqDB_BitSet> mask_bits =
                x_GetOidMask(mask->GetPath(), vol.OIDStart(), vol.OIDEnd());
            filter_bits->IntersectWith(*mask_bits, true);
            break;
        }
        // OID ranges and membership bits were dealt with in the first pass.
        default:
            break;
        }
    }
    base->IntersectWith(*filter_bits, true);
    return base;
}

// The file holds a 4-byte big-endian number, one less than the bit count, followed by the bits.
// Its first bit belongs to vol_start, so the mask is relative to the volume.
CRef<CSeqDB_BitSet> CSeqDBOIDList::x_GetOidMask(const CSeqDB_Path& fn, int vol_start,
                                                int vol_end)
{
    const std::string& path = fn.GetPathStr();
    std::int64_t length = 0;
    m_Atlas.GetFileSizeL(path, length);
    CSeqDBFileMemMap lease(m_Atlas, path);
    lease.Init();
    // A file of 4 bytes or fewer has no mask bits after the header, and the subtraction of 4 below
    // depends on this check.
    if (length <= 4)
        SeqDB_FileIntegrityAssert(__FILE__, __LINE__, "start < end");
    const unsigned char* p =
        reinterpret_cast<const unsigned char*>(lease.GetFileDataPtr(path, 0));
    // The value is built in 64 bits, so adding one to 0xFFFFFFFF does not wrap to 0. Header bytes
    // 0, 0, 0, 99 give 100 bits, which rounds up to four 32-bit words, or 16 bytes.
    const std::uint64_t count = ((std::uint64_t(p[0]) << 24) | (std::uint64_t(p[1]) << 16)
                                 | (std::uint64_t(p[2]) << 8) | std::uint64_t(p[3]))
                                + 1;
    // Never past the end of the file, whatever the header says.
    const std::uint64_t bytes =
        std::min<std::uint64_t>(4 * ((count + 31) / 32), static_cast<std::uint64_t>(length - 4));
    const char* bits = reinterpret_cast<const char*>(p + 4);
    CRef<CSeqDB_BitSet> set(new CSeqDB_BitSet(static_cast<std::uint64_t>(vol_start),
                                              static_cast<std::uint64_t>(vol_end), bits,
                                              bits + bytes));
    // The mapping is released after the set has been built, since the constructor copies the bits
    // out of it.
    lease.Clear();
    return set;
}

// Uses the OIDs already stored in the list entries and does no lookup of its own. Entries outside
// [oid_start, oid_end), negative ones included, are passed over, and several identifiers with one
// OID set the same bit.
CRef<CSeqDB_BitSet> CSeqDBOIDList::x_IdsToBitSet(const CSeqDBGiList& gilist, int oid_start,
                                                 int oid_end)
{
    CRef<CSeqDB_BitSet> bits(new CSeqDB_BitSet(static_cast<std::uint64_t>(oid_start),
                                               static_cast<std::uint64_t>(oid_end)));
    const auto add = [&](int oid) {
        if (oid >= oid_start && oid < oid_end)
            bits->SetBit(static_cast<std::uint64_t>(oid));
    };
    for (int i = 0; i < gilist.GetGiCount(); ++i)
        add(gilist.GetGiEntry(i).oid);
    for (int i = 0; i < gilist.GetTiCount(); ++i)
        add(gilist.GetTiEntry(i).oid);
    for (int i = 0; i < gilist.GetSiCount(); ++i)
        add(gilist.GetSiEntry(i).oid);
    return bits;
}

void CSeqDBOIDList::x_ApplyUserGiList(CSeqDBGiList& gis)
{
    // GIs, TIs and string ids are all counted, so a list with just one kind of identifier is not
    // mistaken for an empty one.
    if (gis.GetGiCount() || gis.GetTiCount() || gis.GetSiCount()) {
        CRef<CSeqDB_BitSet> listed = x_IdsToBitSet(gis, 0, m_NumOIDs);
        m_AllBits->IntersectWith(*listed, true);
    } else {
        // An empty positive list admits nothing.
        CSeqDB_BitSet none(0, 0, CSeqDB_BitSet::eRangeEmpty);
        m_AllBits->IntersectWith(none, true);
        // With a bound of 0, the trimming loop in x_Setup has nothing left to test.
        m_NumOIDs = 0;
    }
}

void CSeqDBOIDList::x_ApplyNegativeList(CSeqDBNegativeList& nlist)
{
    // The span bounds the OIDs the negative list has information on; those at or beyond it are
    // removed. With a span of 80 and 100 OIDs, 80 to 99 go.
    const int span = nlist.GetOidSpan();
    if (span < m_NumOIDs) {
        CSeqDB_BitSet walked(0, static_cast<std::uint64_t>(span), CSeqDB_BitSet::eRangeFull);
        m_AllBits->IntersectWith(walked, true);
    }
    // Joining the volumes may have left a full range without stored bits, and single OIDs can be
    // cleared just in an explicit set.
    m_AllBits->Normalize();
    // An OID that is both listed and kept stays in; it is removed if it is listed and not kept.
    for (int oid = 0; oid < span; ++oid)
        if (!nlist.IsKeptOid(oid) && nlist.IsListedOid(oid))
            m_AllBits->ClearBit(static_cast<std::uint64_t>(oid));
}

void CSeqDBOIDList::DebugDump(CDebugDumpContext ddc, unsigned int depth) const
{
    ddc.SetFrame("CSeqDBOIDList");
    CObject::DebugDump(ddc, depth);
    ddc.Log("m_NumOIDs", m_NumOIDs);
    ddc.Log("m_AllBits", m_AllBits.GetPointerOrNull(), depth);
}

}  // namespace vorn
