// Ambiguity handling: ambiguous nucleotides replaced by one of their bases,
// drawn from a seeded generator, with an optional record of what they were;
// and the extraction of the ambiguous residues of a sequence.

#include "seqport_ambig.hpp"

#include <objects/seq/seqport_util.hpp>
#include <objects/seq/IUPACna.hpp>
#include <objects/seq/VORN2na.hpp>
#include <objects/seq/VORN4na.hpp>
#include <util/random_gen.hpp>

#include <memory>
#include <stdexcept>
#include <string>

namespace vorn {
namespace objects {

namespace {

/// Two rows of 256 bytes.
struct CWrapper_2D {
    // Row 0 serves the first item of a pair and row 1 the second. Their set bits do not overlap,
    // so a full byte is one lookup in each row joined with OR.
    Uint1 m_Row[2][256];
};

/// Per vorn4na byte: the bytes of single bases it allows, cyclically in 16
/// slots, so one random slot is one uniform choice.
struct SMasksArray {
    struct SMasks {
        int m_Count;
        Uint1 m_Cand[16];
    };
    SMasks m_Table[256];
};

// An index the code set refuses comes back as 255 instead of an exception, so the table builders
// must cope with that value themselves.
int s_Map(ESeq_code_type from, ESeq_code_type to, unsigned index)
{
    try {
        return int(CSeqportUtil::GetMapToIndex(from, to, index));
    } catch (const CSeqportUtil::CBadIndex&) {
        return 255;
    }
}

// A vorn4na half has one bit per allowed base, so a definite base has exactly one bit set. Zero is
// not a base here.
bool s_IsBase(unsigned v) { return v == 1 || v == 2 || v == 4 || v == 8; }

/// The tables, built once from the code set.
struct SAmbigTables {
    CWrapper_2D m_FastIupacnaVorn4na;
    CWrapper_2D m_FastVorn4naVorn2na;
    SMasksArray m_Masks;
    Uint1 m_DetectAmbigVorn4naVorn2na[256];
    Uint1 m_DetectAmbigIupacnaVorn2na[256];

    SAmbigTables(void)
    {
        InitFastIupacnaVorn4na();
        InitFastVorn4naVorn2na();
        InitMasks();
        InitAmbigVorn4naVorn2na();
        InitAmbigIupacnaVorn2na();
    }

    void InitFastIupacnaVorn4na(void)
    {
        for (unsigned c = 0; c < 256; ++c) {
            // Bytes outside 64 to 89 are not looked up. They get 255 and end up, like unmapped
            // letters, as code 15, which allows all four bases; lowercase letters fall in this
            // group.
            int v = (c >= 64 && c <= 89)
                ? s_Map(eSeq_code_type_iupacna, eSeq_code_type_vorn4na, c) : 255;
            if (v < 0 || v > 15) {
                m_FastIupacnaVorn4na.m_Row[0][c] = 0xF0;
                m_FastIupacnaVorn4na.m_Row[1][c] = 0x0F;
            } else {
                m_FastIupacnaVorn4na.m_Row[0][c] = Uint1(v << 4);
                m_FastIupacnaVorn4na.m_Row[1][c] = Uint1(v);
            }
        }
    }

    void InitFastVorn4naVorn2na(void)
    {
        for (unsigned b = 0; b < 256; ++b) {
            // The remainder keeps each code within two bits even when s_Map gives 255, which
            // becomes 3. Codes d=2 and f=1 give 0x90 in row 0 and 0x09 in row 1.
            unsigned d = unsigned(s_Map(eSeq_code_type_vorn4na, eSeq_code_type_vorn2na, b >> 4)) % 4;
            unsigned f = unsigned(s_Map(eSeq_code_type_vorn4na, eSeq_code_type_vorn2na, b & 15)) % 4;
            m_FastVorn4naVorn2na.m_Row[0][b] = Uint1(d * 64 + f * 16);
            m_FastVorn4naVorn2na.m_Row[1][b] = Uint1(d * 4 + f);
        }
    }

    void InitMasks(void)
    {
        static const Uint1 kBoth[16] = {
            0x11, 0x12, 0x14, 0x18, 0x21, 0x22, 0x24, 0x28,
            0x41, 0x42, 0x44, 0x48, 0x81, 0x82, 0x84, 0x88,
        };
        static const Uint1 kLow[4] = {0x01, 0x02, 0x04, 0x08};
        static const Uint1 kHigh[4] = {0x10, 0x20, 0x40, 0x80};
        for (unsigned b = 0; b < 256; ++b) {
            const Uint1* cands;
            int n;
            // A zero half has no base to choose, so it must stay zero in the candidates. Each case
            // therefore tries just the patterns with the same halves filled, and every byte finds
            // at least one, which keeps the modulo below from dividing by zero.
            if (b == 0) {
                static const Uint1 kZero[1] = {0};
                cands = kZero;
                n = 1;
            } else if ((b >> 4) == 0) {
                cands = kLow;
                n = 4;
            } else if ((b & 15) == 0) {
                cands = kHigh;
                n = 4;
            } else {
                cands = kBoth;
                n = 16;
            }
            Uint1 found[16];
            int count = 0;
            for (int i = 0; i < n; ++i) {
                // A candidate fits when all its bits are allowed by b. For b=0x31 these are 0x11
                // and 0x21, which then alternate through the 16 slots; for a definite pair such as
                // 0x14 every slot holds 0x14 itself.
                if ((b & cands[i]) == cands[i]) {
                    found[count++] = cands[i];
                }
            }
            SMasksArray::SMasks& m = m_Masks.m_Table[b];
            m.m_Count = count;
            for (int i = 0; i < 16; ++i) {
                m.m_Cand[i] = found[i % count];
            }
        }
    }

    void InitAmbigVorn4naVorn2na(void)
    {
        // Bit 2 flags the high half and bit 1 the low half, so 0xF1 gives 2 and 0x1F gives 1. A
        // zero half is flagged too, although CAmbiguityContext does not record it.
        for (unsigned b = 0; b < 256; ++b) {
            m_DetectAmbigVorn4naVorn2na[b] =
                Uint1((s_IsBase(b >> 4) ? 0 : 2) + (s_IsBase(b & 15) ? 0 : 1));
        }
    }

    void InitAmbigIupacnaVorn2na(void)
    {
        for (unsigned c = 0; c < 256; ++c) {
            m_DetectAmbigIupacnaVorn2na[c] = 0;
        }
        // These capital letters are the complete set reported by GetAmbigs. Other bytes stay 0,
        // even those the conversion treats as code 15.
        for (const char* p = "BDHKMNRSVWY"; *p; ++p) {
            m_DetectAmbigIupacnaVorn2na[Uint1(*p)] = 1;
        }
    }
};

const SAmbigTables& s_Tables(void)
{
    // Built on the first call, not at program start, because the constructor calls into
    // CSeqportUtil. The language guarantees a single initialization, and the tables are read-only
    // afterwards.
    static const SAmbigTables s_T;
    return s_T;
}

/// Writes the runs of ambiguous residues into the record.
class CAmbiguityContext
{
public:
    CAmbiguityContext(std::vector<Uint4>& record, int total_length)
        : m_Record(record), m_Code(0), m_RunMinus1(0), m_Start(0),
          m_Long(total_length > 16777214), m_Max(m_Long ? 4095 : 15)
    {
        // Word 0 is the header, with the top bit marking the long form. A record that already has
        // one is kept, so later calls append to it.
        if (m_Record.empty()) {
            m_Record.push_back(m_Long ? 0x80000000u : 0u);
        }
    }

    // The high half is the earlier residue, so it goes first. Each call moves pos on by two, even
    // if the low half is only padding.
    void AddAmbiguity(Uint1 b, TSeqPos& pos)
    {
        x_Half(b >> 4, pos);
        x_Half(b & 15, pos);
    }

    // Writes the open run but leaves it open, so callers must reset or replace m_Code afterwards
    // or the run would be written twice. Code 15 for 3 residues from position 5 becomes 0xF2000005
    // in the short form, or 0xF0020000 followed by 5 in the long form.
    void UpdateBuffer(void)
    {
        if (m_Code == 0) {
            return;
        }
        if (m_Long) {
            m_Record.push_back((Uint4(m_Code) << 28) | (Uint4(m_RunMinus1) << 16));
            m_Record.push_back(m_Start);
        } else {
            m_Record.push_back((Uint4(m_Code) << 28) | (Uint4(m_RunMinus1) << 24) |
                               (m_Start & 0xFFFFFF));
        }
    }

    void Finish(void)
    {
        UpdateBuffer();
        m_Code = 0;
        // The header counts the words after it, not the runs, so a long run adds two. The form bit
        // is preserved.
        m_Record[0] = (m_Record[0] & 0x80000000u) | Uint4(m_Record.size() - 1);
    }

private:
    // A base or a zero half closes the run, the same code extends it, and a different code or a
    // full run starts a new one. In the short form, 20 equal codes in a row become entries of 16
    // and 4.
    void x_Half(unsigned code, TSeqPos& pos)
    {
        if (code == 0 || s_IsBase(code)) {
            UpdateBuffer();
            m_Code = 0;
        } else if (code == m_Code && m_RunMinus1 < m_Max) {
            ++m_RunMinus1;
        } else {
            UpdateBuffer();
            m_Code = code;
            m_RunMinus1 = 0;
            m_Start = pos;
        }
        ++pos;
    }

    std::vector<Uint4>& m_Record;
    // Code of the open run; 0 means none is open.
    unsigned m_Code;
    // Stored as length minus one, as in the record, so a 4-bit field can express 16 residues.
    unsigned m_RunMinus1;
    TSeqPos m_Start;
    bool m_Long;
    unsigned m_Max;
};

/// Both sources: letters a residue a byte, vorn4na two.
TSeqPos s_MapToVorn2na(const CSeq_data& in, CSeq_data* out, TSeqPos start, TSeqPos length,
                       TSeqPos total_length, TSeqPos* counter, std::vector<Uint4>* record,
                       Uint4 seed)
{
    const SAmbigTables& t = s_Tables();
    const bool letters = in.IsIupacna();
    const TSeqPos old = counter ? *counter : 0;
    // the input is read before the output changes, so it may be the output
    const std::string* text = letters ? &in.GetIupacna().Get() : nullptr;
    const std::vector<char>* packed = letters ? nullptr : &in.GetVorn4na().Get();
    const TSeqPos n = TSeqPos(letters ? text->size() : packed->size() * 2);
    // Returns before the output, counter or record is touched, and guarantees that n - start below
    // cannot wrap. A length of 0 means up to the end.
    if (start >= n) {
        return 0;
    }
    const TSeqPos L = (length == 0 || length > n - start) ? n - start : length;
    const std::string src_copy = letters ? *text : std::string(packed->begin(), packed->end());
    const Uint1* src = reinterpret_cast<const Uint1*>(src_copy.data());

    // With nothing to append to, any earlier content of out is dropped. Otherwise its vorn2na data
    // is kept and extended.
    if (old == 0) {
        out->Reset();
    }
    std::vector<char>& dst = out->SetVorn2na().Set();
    // a vorn4na start on a low half takes the byte's high half along
    const TSeqPos extra = letters ? 0 : start % 2;
    const TSeqPos adj_start = start - extra;
    const TSeqPos adj_len = L + extra;
    const TSeqPos groups = adj_len / 4;
    const TSeqPos rest = adj_len % 4;
    if (counter) {
        *counter = old + L;
    }
    // Rounds up to whole bytes and adds one of slack, which the final resize trims.
    dst.resize((SIZE_TYPE(old) + adj_len + 3) / 4 + 1, 0);
    // Bits already used in the byte where writing begins. With old=6, shift is 4: byte 1 keeps its
    // upper four bits and the rest are cleared, because put combines new bits with OR.
    const unsigned shift = 2 * (old % 4);
    Uint1* o = reinterpret_cast<Uint1*>(dst.data()) + old / 4;
    *o = shift ? Uint1(*o & (0xFF << (8 - shift))) : 0;

    std::unique_ptr<CAmbiguityContext> ctx;
    // Positions count residues in the output, not the input. With old 0 and a taken-along half
    // this wraps around as unsigned, and the first increment brings it back to 0.
    TSeqPos pos = old - extra;   // the taken-along half is never recorded
    if (record) {
        ctx.reset(new CAmbiguityContext(*record, int(total_length)));
    }
    CRandom rng(seed);
    // Takes one draw per vorn4na byte, definite or not, and settles both halves together. The
    // number and order of draws decide the output for a given seed, so skipping or reordering
    // calls changes later residues.
    auto pick = [&](Uint1 b) {
        unsigned k = (rng.GetRand() >> 1) & 15;
        return t.m_Masks.m_Table[b].m_Cand[k];
    };
    // Splits a finished byte over two output bytes when the start is not aligned. With shift 4,
    // 0x1B adds 0x01 to the current byte and sets the next to 0xB0, ready for the following put.
    auto put = [&](Uint1 u, bool spill) {
        *o = Uint1(*o | (u >> shift));
        if (spill) {
            o[1] = Uint1(u << (8 - shift));
        }
    };
    const Uint1* row0 = t.m_FastIupacnaVorn4na.m_Row[0];
    const Uint1* row1 = t.m_FastIupacnaVorn4na.m_Row[1];
    const Uint1* pair0 = t.m_FastVorn4naVorn2na.m_Row[0];
    const Uint1* pair1 = t.m_FastVorn4naVorn2na.m_Row[1];
    const Uint1* s = letters ? src + adj_start : src + adj_start / 2;
    bool first = true;
    // Must see each byte once, in input order and before pick, since pick replaces the ambiguous
    // code that is to be recorded.
    auto record_byte = [&](Uint1 b) {
        if (ctx) {
            // the taken-along high half counts as a base
            ctx->AddAmbiguity(first && extra ? Uint1(b & 0x0F) : b, pos);
        }
        first = false;
    };
    // Each round turns four residues, held as two vorn4na bytes p and q, into one vorn2na byte.
    for (TSeqPos g = 0; g < groups; ++g) {
        Uint1 p, q;
        if (letters) {
            p = Uint1(row0[s[0]] | row1[s[1]]);
            q = Uint1(row0[s[2]] | row1[s[3]]);
            s += 4;
        } else {
            p = s[0];
            q = s[1];
            s += 2;
        }
        record_byte(p);
        record_byte(q);
        p = pick(p);
        q = pick(q);
        put(Uint1(pair0[p] | pair1[q]), shift != 0);
        ++o;
    }
    if (rest != 0) {
        Uint1 u;
        if (letters) {
            // For a single residue the low half stays zero and s[1] is not read, since it may lie
            // past the end.
            Uint1 p = rest == 1 ? row0[s[0]] : Uint1(row0[s[0]] | row1[s[1]]);
            if (rest == 3) {
                Uint1 r = row0[s[2]];
                record_byte(p);
                record_byte(r);
                p = pick(p);
                r = pick(r);
                // Masks off the slot of the missing fourth residue, just as the masks below keep
                // one or two residues.
                u = Uint1((pair0[p] & 0xF0) | (pair1[r] & 0x0C));
            } else {
                record_byte(p);
                p = pick(p);
                u = Uint1(pair0[p] & (rest == 1 ? 0xC0 : 0xF0));
            }
        } else {
            // Clears the half beyond the requested range so that it is neither recorded nor given
            // a random base.
            Uint1 p = rest == 1 ? Uint1(s[0] & 0xF0) : s[0];
            record_byte(p);
            p = pick(p);
            u = pair0[p];
            if (rest == 3) {
                Uint1 r = Uint1(s[1] & 0xF0);
                record_byte(r);
                r = pick(r);
                u = Uint1(u | pair1[r]);
            }
        }
        // Spills only if the remaining residues need more bits than the current byte has free.
        // With shift 4, three residues need 6 bits and spill, while two fit exactly.
        put(u, 8 - shift < 2 * rest);
    }
    if (ctx) {
        ctx->Finish();
    }
    if (extra) {
        // drop the taken-along residue at position old
        Uint1* d = reinterpret_cast<Uint1*>(dst.data());
        // Moves each residue one slot down, in ascending order so that the source slot is still
        // unchanged when read. Slot 5, for example, is byte 1 shifted by 4.
        for (SIZE_TYPE i = old; i < SIZE_TYPE(old) + L; ++i) {
            const SIZE_TYPE from = i + 1;
            const unsigned v = (d[from / 4] >> (6 - 2 * (from % 4))) & 3;
            const unsigned sh = 6 - 2 * unsigned(i % 4);
            d[i / 4] = Uint1((d[i / 4] & ~(3u << sh)) | (v << sh));
        }
    }
    dst.resize((SIZE_TYPE(old) + L + 3) / 4);
    return L;
}

} // namespace

TSeqPos MapIupacnaToVorn2na(const CSeq_data& in, CSeq_data* out, TSeqPos start,
                            TSeqPos length, TSeqPos total_length, TSeqPos* counter,
                            std::vector<Uint4>* record, Uint4 seed)
{
    // The branch taken depends on the type held by in, not on which of the two wrappers was
    // called.
    return s_MapToVorn2na(in, out, start, length, total_length, counter, record, seed);
}

TSeqPos MapVorn4naToVorn2na(const CSeq_data& in, CSeq_data* out, TSeqPos start,
                            TSeqPos length, TSeqPos total_length, TSeqPos* counter,
                            std::vector<Uint4>* record, Uint4 seed)
{
    return s_MapToVorn2na(in, out, start, length, total_length, counter, record, seed);
}

/////////////////////////////////////////////////////////////////////////////

TSeqPos CSeqportUtil::ConvertWithTovinAmbig(const CSeq_data& in, CSeq_data* out,
                                            TSeqPos start, TSeqPos length,
                                            TSeqPos total_length, TSeqPos* counter,
                                            std::vector<Uint4>* record)
{
    if (in.IsIupacna()) {
        // The fixed seed makes repeated calls with equal arguments choose the same bases. The
        // generator restarts on every call, so converting in pieces can choose differently from
        // converting in one go.
        return MapIupacnaToVorn2na(in, out, start, length, total_length, counter, record,
                                   17734276);
    }
    if (in.IsVorn4na()) {
        return MapVorn4naToVorn2na(in, out, start, length, total_length, counter, record,
                                   17734276);
    }
    throw std::runtime_error("Requested conversion not implemented");
}

namespace {

TSeqPos GetAmbigs_iupacna_vorn2na(const CSeq_data& in, CSeq_data* out,
                                  std::vector<TSeqPos>* positions, TSeqPos start,
                                  TSeqPos length)
{
    // Copied before out is reset, so in and out may be the same object.
    const std::string src = in.GetIupacna().Get();
    out->Reset();
    std::string& text = out->SetIupacna().Set();
    const TSeqPos n = TSeqPos(src.size());
    // In this case out is left as an empty iupacna sequence and positions keeps its previous
    // content.
    if (start >= n) {
        return 0;
    }
    if (length == 0 || length > n - start) {
        length = n - start;
    }
    positions->clear();
    const Uint1* detect = s_Tables().m_DetectAmbigIupacnaVorn2na;
    for (TSeqPos p = start; p < start + length; ++p) {
        if (detect[Uint1(src[p])]) {
            text += src[p];
            // Positions refer to the whole input, not to start.
            positions->push_back(p);
        }
    }
    return TSeqPos(positions->size());
}

TSeqPos GetAmbigs_vorn4na_vorn2na(const CSeq_data& in, CSeq_data* out,
                                  std::vector<TSeqPos>* positions, TSeqPos start,
                                  TSeqPos length)
{
    const std::vector<char> src = in.GetVorn4na().Get();
    out->Reset();
    std::vector<char>& dst = out->SetVorn4na().Set();
    const TSeqPos n = TSeqPos(src.size() * 2);
    if (start >= n) {
        return 0;
    }
    if (length == 0 || length > n - start) {
        length = n - start;
    }
    positions->clear();
    std::vector<Uint1> found;
    const Uint1* detect = s_Tables().m_DetectAmbigVorn4naVorn2na;
    // Scans whole bytes, so it can pick up one residue before the range and one after it. Start 3
    // with length 2 reads bytes 1 and 2, which hold residues 2 to 5; the two trims below remove 2
    // and 5 if they were found.
    for (TSeqPos i = start / 2; i <= (start + length - 1) / 2; ++i) {
        const Uint1 b = Uint1(src[i]);
        if (detect[b] & 2) {
            found.push_back(Uint1(b >> 4));
            positions->push_back(2 * i);
        }
        if (detect[b] & 1) {
            found.push_back(Uint1(b & 15));
            positions->push_back(2 * i + 1);
        }
    }
    if (!found.empty() && positions->front() < start) {
        positions->erase(positions->begin());
        found.erase(found.begin());
    }
    // Checks for emptiness again because the first trim may have removed the only entry.
    if (!found.empty() && positions->back() >= start + length) {
        positions->pop_back();
        found.pop_back();
    }
    // Packs two codes per byte, high half first. Codes 15, 5 and 3 give 0xF5 and 0x30, so with an
    // odd count the last half is padding and the number of residues comes from positions.
    dst.assign((found.size() + 1) / 2, 0);
    for (SIZE_TYPE k = 0; k < found.size(); ++k) {
        dst[k / 2] = char(dst[k / 2] | (k % 2 ? found[k] : found[k] << 4));
    }
    return TSeqPos(positions->size());
}

} // namespace

TSeqPos CSeqportUtil::GetAmbigs(const CSeq_data& in, CSeq_data* out,
                                std::vector<TSeqPos>* positions, CSeq_data::E_Choice to,
                                TSeqPos start, TSeqPos length)
{
    // Other targets, and inputs of other types, return 0 with out and positions unchanged.
    if (to != CSeq_data::e_Vorn2na) {
        return 0;
    }
    if (in.IsIupacna()) {
        return GetAmbigs_iupacna_vorn2na(in, out, positions, start, length);
    }
    if (in.IsVorn4na()) {
        return GetAmbigs_vorn4na_vorn2na(in, out, positions, start, length);
    }
    return 0;
}

} // namespace objects
} // namespace vorn
