// Residues of a sequence vector written in the packed layout of its coding.

#include <objmgr/seq_vector.hpp>
#include <objmgr/seq_map_ci.hpp>
#include <objmgr/seq_vector_ci.hpp>
#include <objmgr/objmgr_exception.hpp>
#include "seq_vector_cvt.hpp"

#include <algorithm>
#include <cstring>

namespace vorn {
namespace objects {

namespace {

// A multiple of 4, so full chunks make whole output bytes in both packed layouts.
const TSeqPos kChunk = 1024;

// Packs residues (one per byte, already in the output coding) two or four
// to a byte, holding a partial byte across pieces.
struct SPacker
{
    // per_byte is 2 or 4; Add handles any value other than 2 as four to a byte.
    SPacker(std::string& o, int per_byte) : out(o), per(per_byte), pending(0), pos(0) {}

    // Accepts pieces of any length: it completes the byte left open by the last call, packs whole
    // bytes, then keeps the rest in pending. pos moves only at the end, so pos + i is the output
    // index of res[i] throughout.
    void Add(const char* res, TSeqPos n)
    {
        TSeqPos i = 0;
        if (per == 2) {
            // An odd pos means that pending holds the high half of a byte; the first new residue
            // fills the low half. An empty piece must leave it untouched, hence the test of n.
            if ((pos & 1) && n > 0) {
                out += char((pending << 4) | (res[0] & 0x0f));
                pending = 0;
                i = 1;
            }
            char buf[kChunk / 2];
            TSeqPos k = 0;
            for (; i + 1 < n; i += 2) {
                buf[k++] = char(((res[i] & 0x0f) << 4) | (res[i + 1] & 0x0f));
                // Flushing a full buffer lets a piece be longer than kChunk without overrunning
                // buf.
                if (k == sizeof(buf)) {
                    out.append(buf, k);
                    k = 0;
                }
            }
            if (k) {
                out.append(buf, k);
            }
            if (i < n) {
                pending = res[i] & 0x0f;
            }
        }
        else {
            // Residues go in singly until the output reaches a byte border. With pos 6, res[0] and
            // res[1] become residues 6 and 7 and complete the second byte.
            for (; i < n && (pos + i) % 4 != 0; ++i) {
                pending = (pending << 2) | (res[i] & 3);
                if ((pos + i + 1) % 4 == 0) {
                    out += char(pending);
                    pending = 0;
                }
            }
            char buf[kChunk / 4];
            TSeqPos k = 0;
            for (; i + 3 < n; i += 4) {
                // The first residue takes the highest bits: 1, 2, 3, 0 give 0x6C.
                buf[k++] = char(((res[i] & 3) << 6) | ((res[i + 1] & 3) << 4)
                                | ((res[i + 2] & 3) << 2) | (res[i + 3] & 3));
                if (k == sizeof(buf)) {
                    out.append(buf, k);
                    k = 0;
                }
            }
            if (k) {
                out.append(buf, k);
            }
            // Up to three residues are left, and pending is 0 at this point because the output
            // sits on a byte border.
            for (; i < n; ++i) {
                pending = (pending << 2) | (res[i] & 3);
            }
        }
        pos += n;
    }

    // whole stored bytes, when the output sits on a byte boundary
    void AddBytes(const char* bytes, size_t nbytes)
    {
        out.append(bytes, nbytes);
        // Counted in residues, so that the next Add finds the right place within a byte.
        pos += TSeqPos(nbytes * per);
    }

    // Writes the last partial byte with its residues moved to the high bits and zeros below.
    // Residues 1, 2 in the 2-bit layout leave pending at 6, which is shifted by 4 to 0x60. It must
    // run once, after the last Add.
    void Finish(void)
    {
        if (per == 2 && (pos & 1)) {
            out += char(pending << 4);
        }
        else if (per == 4 && pos % 4 != 0) {
            out += char(pending << (2 * (4 - pos % 4)));
        }
    }

    std::string& out;
    int          per;
    // Residues of the unfinished byte, the latest in the lowest bits.
    unsigned     pending;
    // Residues taken so far; its remainder by per tells how full the open byte is.
    TSeqPos      pos;
};

[[noreturn]] void s_ThrowIncompatible(CSeqVectorTypes::TCoding src,
                                      CSeqVectorTypes::TCoding dst)
{
    VORN_THROW(CSeqVectorException, eCodingError,
               "Incompatible sequence codings: " + NStr::IntToString(int(src))
               + " -> " + NStr::IntToString(int(dst)));
}

// Returns the table for a conversion, or null when the codes can stay as they are. Null is also
// possible for reversed data in the same coding, where only the order changes; for different
// codings a missing table throws.
const CSeqVectorTypes::TResidue* s_Table(CSeqVectorTypes::TCoding src,
                                         CSeqVectorTypes::TCoding dst, bool reverse)
{
    if (src == dst && !reverse) {
        return 0;
    }
    const CSeqVectorTypes::TResidue* table =
        CSeqVectorTypes::sx_GetConvertTable(src, dst, reverse, CSeqVectorTypes::eCase_Keep);
    if (!table && src != dst) {
        s_ThrowIncompatible(src, dst);
    }
    return table;
}

bool s_NoTable(const CSeqVectorTypes::TResidue* table)
{
    return !table || table == CSeqVectorTypes::sm_TrivialTable;
}

// Unpacks, translates and randomizes [data_pos, data_pos + count) chunk by
// chunk and packs it; seq_pos is the vector position of the first residue.
void s_AppendAny(SPacker& packer, const CSeq_data& data, TSeqPos data_pos,
                 TSeqPos count, const CSeqVectorTypes::TResidue* table, bool reverse,
                 IVorn2naRandomizer* randomizer, TSeqPos seq_pos)
{
    char buffer[kChunk];
    // Reverse reading takes chunks from the upper end down, so the output runs on in order. For
    // data 100 to 2600 the chunks start at 1576, 552 and 100, each read last-first.
    TSeqPos top = data_pos + count;
    while (count > 0) {
        TSeqPos n = std::min(count, kChunk);
        if (reverse) {
            CopyStoredResidues(buffer, data, top - n, n, table, true);
            top -= n;
        }
        else {
            CopyStoredResidues(buffer, data, data_pos, n, table, false);
            data_pos += n;
        }
        // The table must then have produced 4-bit codes, which the randomizer reduces to 2-bit
        // residues in place.
        if (randomizer) {
            randomizer->RandomizeData(buffer, n, seq_pos);
        }
        packer.Add(buffer, n);
        seq_pos += n;
        count -= n;
    }
}

void x_AppendAnyTo4(SPacker& packer, const CSeq_data& data, TSeqPos data_pos,
                    TSeqPos count, const CSeqVectorTypes::TResidue* table, bool reverse)
{
    s_AppendAny(packer, data, data_pos, count, table, reverse, 0, 0);
}

void x_AppendAnyTo2(SPacker& packer, const CSeq_data& data, TSeqPos data_pos,
                    TSeqPos count, const CSeqVectorTypes::TResidue* table, bool reverse,
                    IVorn2naRandomizer* randomizer, TSeqPos seq_pos)
{
    s_AppendAny(packer, data, data_pos, count, table, reverse, randomizer, seq_pos);
}

// Stored bytes copied as they are where the phases agree.
void s_CopyAligned(SPacker& packer, const CSeq_data& data, TSeqPos d, TSeqPos count)
{
    SStoredResidues stored = GetStoredResidues(data);
    TSeqPos per = TSeqPos(stored.per_byte);
    // Checked before any copying, because the bytes are read straight from storage. The end is
    // rounded up to whole bytes: d 5 and count 6 at four per byte need 3 bytes.
    if ((size_t(d) + count + per - 1) / per > stored.size) {
        CSeqVectorTypes::ThrowOutOfRangeSeq_inst(size_t(d) + count);
    }
    // Residues needed to fill the open output byte: at four per byte and pos 6, it is 2. The
    // caller has matched the phases of d and pos, so d is on a byte border as well afterwards.
    TSeqPos head = (per - packer.pos % per) % per;
    // A short piece may end inside the open byte; the steps below then add nothing.
    head = std::min(head, count);
    if (head) {
        s_AppendAny(packer, data, d, head, 0, false, 0, 0);
        d += head;
        count -= head;
    }
    TSeqPos whole = count / per;
    packer.AddBytes(stored.bytes + d / per, whole);
    d += whole * per;
    count -= whole * per;
    if (count) {
        s_AppendAny(packer, data, d, count, 0, false, 0, 0);
    }
}

} // namespace

// Replaces buffer with the residues of [start, stop), packed as the vector's coding requires. stop
// is cut to the size, and an empty or inverted range gives an empty buffer without an error.
void CSeqVector::GetPackedSeqData(std::string& buffer, TSeqPos start, TSeqPos stop)
{
    buffer.erase();
    stop = std::min(stop, size());
    if (start >= stop) {
        return;
    }
    // Done before any output, so a range that cannot be resolved leaves buffer empty.
    if (m_TSE && !CanGetRange(start, stop)) {
        VORN_THROW(CSeqVectorException, eSeqDataError,
                   "CSeqVector::GetPackedSeqData: cannot get seq-data in range: "
                   + NStr::UIntToString(start) + "-" + NStr::UIntToString(stop));
    }
    switch (m_Coding) {
    case CSeq_data::e_Iupacna:
    case CSeq_data::e_Iupacaa:
    case CSeq_data::e_Vorn8na:
    case CSeq_data::e_Vorn8aa:
    case CSeq_data::e_Vorneaa:
    case CSeq_data::e_Vornstdaa:
        x_GetPacked8SeqData(buffer, start, stop);
        break;
    case CSeq_data::e_Vorn2na:
        x_GetPacked2naSeqData(buffer, start, stop);
        break;
    case CSeq_data::e_Vorn4na:
        x_GetPacked4naSeqData(buffer, start, stop);
        break;
    default:
        VORN_THROW(CSeqVectorException, eCodingError,
                   "Can not pack data using the selected coding: "
                   + NStr::IntToString(int(m_Coding)));
    }
}

// Positions an iterator on the segment at start, running in the vector's own direction, so the
// callers need only add up piece lengths.
CSeqMap_CI CSeqVector::x_PackedSegments(TSeqPos start) const
{
    SSeqMapSelector sel(SSeqMapSelector::fStopDefault, 4294967295u);
    sel.SetMinusStrand(m_Strand == eNa_strand_minus || m_Strand == eNa_strand_both_rev);
    if (m_TSE) {
        sel.SetTopTSE(m_TSE);
    }
    return CSeqMap_CI(m_SeqMap, m_Scope.GetScopeOrNull(), sel, start);
}

// Data position of a piece: read from the top down in reverse.
static TSeqPos s_DataPos(const CSeqMap_CI& seg, TSeqPos pos, TSeqPos count)
{
    // For reference position 100, segment 50 to 80, pos 60 and count 5, forward data starts at
    // 110, while reverse data starts at 115 and is read from 119 down.
    return seg.GetRefMinusStrand()
        ? seg.GetRefPosition() + seg.GetEndPosition() - pos - count
        : seg.GetRefPosition() + pos - seg.GetPosition();
}

void CSeqVector::x_GetPacked8SeqData(std::string& buffer, TSeqPos start, TSeqPos stop)
{
    buffer.reserve(stop - start);
    CSeqMap_CI seg = x_PackedSegments(start);
    for (TSeqPos pos = start; pos < stop; ++seg) {
        // The first segment may begin before start and the last may reach past stop, so each piece
        // is cut at both ends. A zero-length segment gives count 0 and leaves pos alone.
        TSeqPos count = std::min(stop - pos, seg.GetEndPosition() - pos);
        if (seg.GetType() == CSeqMap::eSegGap) {
            buffer.append(count, char(sx_GetGapChar(m_Coding, eCase_Keep)));
        }
        else {
            const CSeq_data& data = seg.GetRefData();
            bool reverse = seg.GetRefMinusStrand();
            const TResidue* table = s_Table(data.Which(), m_Coding, reverse);
            TSeqPos d = s_DataPos(seg, pos, count);
            SStoredResidues stored = GetStoredResidues(data);
            // Residues that need no change are appended straight from storage, which is why the
            // end is checked here.
            if (!reverse && s_NoTable(table) && stored.per_byte == 1) {
                if (size_t(d) + count > stored.size) {
                    ThrowOutOfRangeSeq_inst(size_t(d) + count);
                }
                buffer.append(stored.bytes + d, count);
            }
            else {
                x_AppendAnyTo8(buffer, data, d, count,
                               table == sm_TrivialTable ? 0 : table, reverse);
            }
        }
        pos += count;
    }
}

void CSeqVector::x_GetPacked4naSeqData(std::string& buffer, TSeqPos start, TSeqPos stop)
{
    // Rounded up for an odd residue: 5 residues take 3 bytes.
    buffer.reserve((stop - start + 1) / 2);
    SPacker packer(buffer, 2);
    char gaps[kChunk];
    std::memset(gaps, 0, sizeof(gaps));
    CSeqMap_CI seg = x_PackedSegments(start);
    for (TSeqPos pos = start; pos < stop; ++seg) {
        TSeqPos count = std::min(stop - pos, seg.GetEndPosition() - pos);
        if (seg.GetType() == CSeqMap::eSegGap) {
            // Gaps go through the packer as code 0 instead of being added as zero bytes, because a
            // gap may begin or end in the middle of a byte.
            for (TSeqPos left = count; left > 0; ) {
                TSeqPos n = std::min(left, kChunk);
                packer.Add(gaps, n);
                left -= n;
            }
        }
        else {
            const CSeq_data& data = seg.GetRefData();
            bool reverse = seg.GetRefMinusStrand();
            const TResidue* table = s_Table(data.Which(), CSeq_data::e_Vorn4na, reverse);
            TSeqPos d = s_DataPos(seg, pos, count);
            // Whole bytes can be copied only if data and output are at the same half of a byte.
            // packer.pos counts from start, so a read starting at data position 3 begins at output
            // 0 and has to be unpacked.
            if (data.Which() == CSeq_data::e_Vorn4na && !reverse && s_NoTable(table)
                && d % 2 == packer.pos % 2) {
                s_CopyAligned(packer, data, d, count);
            }
            else {
                x_AppendAnyTo4(packer, data, d, count, table, reverse);
            }
        }
        pos += count;
    }
    // Without this an odd last residue would stay in pending and be lost.
    packer.Finish();
}

void CSeqVector::x_GetPacked2naSeqData(std::string& buffer, TSeqPos start, TSeqPos stop)
{
    buffer.reserve((stop - start + 3) / 4);
    SPacker packer(buffer, 4);
    IVorn2naRandomizer* randomizer = m_Randomizer.GetPointerOrNull();
    CSeqMap_CI seg = x_PackedSegments(start);
    for (TSeqPos pos = start; pos < stop; ++seg) {
        TSeqPos count = std::min(stop - pos, seg.GetEndPosition() - pos);
        if (seg.GetType() == CSeqMap::eSegGap) {
            // Two bits have no value for a gap, so only a randomizer can supply residues here.
            if (!randomizer) {
                VORN_THROW(CSeqVectorException, eCodingError,
                           "Cannot fill VORN2na gap without randomizer");
            }
            char chunk[kChunk];
            for (TSeqPos done = 0; done < count; ) {
                // Shortens the first chunk so that it ends on an output byte border: at packer.pos
                // 3 it takes 1021 residues and reaches 1024, and later chunks are full.
                TSeqPos n = std::min(count - done, kChunk - packer.pos % 4);
                std::memset(chunk, 0, n);
                randomizer->RandomizeData(chunk, n, pos + done);
                packer.Add(chunk, n);
                done += n;
            }
            pos += count;
            continue;
        }
        const CSeq_data& data = seg.GetRefData();
        TCoding stored = data.Which();
        bool reverse = seg.GetRefMinusStrand();
        TSeqPos d = s_DataPos(seg, pos, count);
        const TResidue* table = 0;
        IVorn2naRandomizer* use_randomizer = 0;
        // Reversed 2-bit data stays in two bits and needs just the table for the other direction,
        // with no randomizing.
        if (stored == CSeq_data::e_Vorn2na && reverse) {
            table = sx_GetConvertTable(stored, stored, true, eCase_Keep);
        }
        else if (randomizer) {
            // Goes through the 4-bit coding, which can hold ambiguities, and leaves the step down
            // to two bits to the randomizer in s_AppendAny.
            table = s_Table(stored, CSeq_data::e_Vorn4na, reverse);
            use_randomizer = randomizer;
        }
        else {
            // With no randomizer the table must lead directly to two bits; s_Table throws if there
            // is none.
            table = s_Table(stored, CSeq_data::e_Vorn2na, reverse);
        }
        if (s_NoTable(table) && !use_randomizer && !reverse) {
            if (d % 4 == packer.pos % 4) {
                s_CopyAligned(packer, data, d, count);
            }
            else {
                // misaligned: chunks end on output byte boundaries
                for (TSeqPos done = 0; done < count; ) {
                    TSeqPos n = std::min(count - done, kChunk - packer.pos % 4);
                    x_AppendAnyTo2(packer, data, d + done, n, 0, false, 0, 0);
                    done += n;
                }
            }
        }
        else {
            // The randomizer is given the vector position, as x_FillCache of the iterator does,
            // and not the offset from start.
            x_AppendAnyTo2(packer, data, d, count, table, reverse, use_randomizer, pos);
        }
        pos += count;
    }
    packer.Finish();
}

} // namespace objects
} // namespace vorn
