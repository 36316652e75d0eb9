// Packing residues into a chain of segments of the smallest total cost.

#include "sequtil_bits.hpp"
#include "sequtil_convert_imp.hpp"
#include "sequtil_tables.hpp"

#include <cstring>

namespace vorn {

using namespace sequtil;

namespace {

typedef CSeqUtil C;

constexpr int kMixed = 5;   // the two residues of a 4-bit byte want different codings
// Marks a run to be stored as a gap: a segment is still requested for it, but no residues are
// written.
constexpr int kGap = C::e_not_set;

constexpr bool IsUnambiguous4na(int v) { return v == 1 || v == 2 || v == 4 || v == 8; }

// U is no nucleotide letter here, as everywhere in the codings
constexpr int Iupacna(int c, bool gaps)
{
    // Letters outside the code, U included, give 0 here. With gaps allowed they join N (15) as
    // gap; without gaps they count as ambiguous.
    int v = LetterTo4na(c);
    if (IsUnambiguous4na(v)) {
        return C::e_Vorn2na;
    }
    if (!gaps) {
        return C::e_Vorn4na;
    }
    return (v == 0 || v == 15) ? kGap : C::e_Vorn4na;
}

constexpr int Value4na(int v, bool gaps)
{
    if (IsUnambiguous4na(v)) {
        return C::e_Vorn2na;
    }
    if (!gaps) {
        return C::e_Vorn4na;
    }
    // One-byte sources can hold values above 15, so the upper test takes these together with N.
    return (v == 0 || v >= 15) ? kGap : C::e_Vorn4na;
}

constexpr int Packed4na(int b, bool gaps)
{
    int hi = Value4na(b >> 4, gaps);
    int lo = Value4na(b & 15, gaps);
    // 0x12 holds two plain bases and gives the 2-bit coding; 0x15 holds a plain and an ambiguous
    // one and gives kMixed.
    return hi == lo ? hi : kMixed;
}

constexpr int ProteinLetter(int c)
{
    // X, '-' and anything that is neither a letter nor '*' become gap; case makes no difference.
    return (c == '*' || (IsUpper(ToUpper(c)) && ToUpper(c) != 'X')) ? C::e_Vorneaa : kGap;
}

constexpr int ProteinCode(int v)
{
    // Code 21 is X and code 0 is '-', so both become gap, as do codes past the last letter.
    return (v >= 1 && v <= 27 && v != 21) ? C::e_Vornstdaa : kGap;
}

// Five rows of 256 entries laid end to end; the entry for byte b in group g is at g * 256 + b, and
// s_Group must number the rows as MakeBestCodings fills them.
typedef std::array<int, 5 * 256> TBestCodings;

constexpr TBestCodings MakeBestCodings(bool gaps)
{
    TBestCodings t{};
    for (int b = 0; b < 256; ++b) {
        t[0 * 256 + b] = Iupacna(b, gaps);
        t[1 * 256 + b] = Packed4na(b, gaps);
        t[2 * 256 + b] = Value4na(b, gaps);
        // the protein groups serve only packing with gaps
        t[3 * 256 + b] = ProteinLetter(b);
        t[4 * 256 + b] = ProteinCode(b);
    }
    return t;
}

constexpr TBestCodings kBestCodingsWithGaps = MakeBestCodings(true);
constexpr TBestCodings kBestCodingsWithoutGaps = MakeBestCodings(false);

int s_Group(C::TCoding coding)
{
    switch (coding) {
    case C::e_Iupacna:        return 0;
    case C::e_Vorn4na:        return 1;
    case C::e_Vorn4na_expand:
    case C::e_Vorn8na:        return 2;
    case C::e_Iupacaa:
    case C::e_Vorneaa:        return 3;
    default:                  return 4;
    }
}

} // namespace

/////////////////////////////////////////////////////////////////////////////

CSeqConvert_imp::CPacker::SArrangement&
CSeqConvert_imp::CPacker::SArrangement::operator=(const SArrangement& other)
{
    // The newest chunk needs its own copy because AddCoding writes into it. Older chunks are full
    // and no longer written, so sharing them cannot let one arrangement change the other.
    if (this != &other) {
        // only the newest chunk is copied; the older ones are shared
        m_Newest = other.m_Newest ? std::make_shared<SChunk>(*other.m_Newest) : nullptr;
        m_Cost = other.m_Cost;
    }
    return *this;
}

void CSeqConvert_imp::CPacker::SArrangement::AddCoding(int coding)
{
    if (!m_Newest || m_Newest->m_Count == 16) {
        std::shared_ptr<SChunk> chunk = std::make_shared<SChunk>();
        chunk->m_Previous = std::move(m_Newest);
        m_Newest = std::move(chunk);
    }
    m_Newest->m_Codings[m_Newest->m_Count++] = coding;
}

void CSeqConvert_imp::CPacker::SArrangement::Reset(void)
{
    // freed one by one, so a long chain does not unwind recursively
    while (m_Newest && m_Newest.use_count() == 1) {
        // The link is taken out before the chunk is released, so its destructor finds nothing
        // further to free. The loop stops at a chunk another arrangement still holds.
        std::shared_ptr<SChunk> previous = std::move(m_Newest->m_Previous);
        m_Newest = std::move(previous);
    }
    m_Newest.reset();
    m_Cost = 0;
}

std::vector<int> CSeqConvert_imp::CPacker::SArrangement::Layout(void) const
{
    // The first walk counts and the second fills from the back, since chunks are linked newest
    // first. With 17 codings the newest chunk lands at index 16 and the older one at 0.
    SIZE_TYPE n = 0;
    for (const SChunk* c = m_Newest.get(); c != nullptr; c = c->m_Previous.get()) {
        n += c->m_Count;
    }
    std::vector<int> codings(n);
    for (const SChunk* c = m_Newest.get(); c != nullptr; c = c->m_Previous.get()) {
        n -= c->m_Count;
        std::memcpy(&codings[n], c->m_Codings, c->m_Count * sizeof(int));
    }
    return codings;
}

CSeqConvert_imp::CPacker::CPacker(TCoding src_coding, const int* table,
                                  CSeqConvert::IPackTarget& target)
    : m_SrcCoding(src_coding), m_Table(table), m_Target(target),
      m_BasesPerByte(GetBasesPerByte(src_coding)),
      m_WideCoding(x_GetWideCoding(src_coding))
{
}

CSeqConvert_imp::TCoding CSeqConvert_imp::CPacker::x_GetWideCoding(TCoding coding)
{
    switch (coding) {
    case C::e_Iupacna:
    case C::e_Vorn4na_expand:
    case C::e_Vorn8na:        return C::e_Vorn4na;
    case C::e_Vorn2na_expand: return C::e_Vorn2na;
    default:                  return coding;
    }
}

SIZE_TYPE CSeqConvert_imp::CPacker::x_Overhead(int coding) const
{
    return m_Target.GetOverhead(TCoding(coding));
}

// Closes the run that ends at pos, then opens one whose best coding is given. Costs are data bytes
// plus one overhead per segment. If every overhead is 10, nucleotide runs of 40 plain, 2 ambiguous
// and 40 plain bases leave both A and B at 51, B being one wide segment: 10 + 20 + 1 + 20.
void CSeqConvert_imp::CPacker::x_AddBoundary(TSeqPos pos, int coding)
{
    const int wide = m_WideCoding;
    if (m_Boundaries.empty()) {
        m_Boundaries.push_back(pos);
        m_A.Reset();
        m_A.AddCoding(coding);
        m_A.m_Cost = x_Overhead(coding);
        m_B.Reset();
        m_B.AddCoding(wide);
        m_B.m_Cost = x_Overhead(wide);
        return;
    }
    const TSeqPos len = pos - m_Boundaries.back();
    m_Boundaries.push_back(pos);
    m_A.m_Cost += GetBytesNeeded(TCoding(m_A.Last()), len);
    m_B.m_Cost += GetBytesNeeded(TCoding(wide), len);
    // The final boundary only charges the last run; no new run is opened.
    if (coding == kNoCoding) {
        return;
    }
    // A new narrow run needs a new segment whatever precedes it, so it may follow the cheaper
    // arrangement. If the run is itself wide, B can continue without new overhead, which is
    // weighed below.
    if (coding != wide && m_B.m_Cost < m_A.m_Cost) {
        m_A = m_B;
    }
    // the cost of starting a new wide segment after A
    const SIZE_TYPE restart = m_A.m_Cost + x_Overhead(wide);
    m_A.m_Cost += x_Overhead(coding);
    // B either extends its open wide segment for free or restarts after A, whichever costs less.
    // When the run's own coding is wide and extending wins, A takes over B, as both then end in
    // the same wide segment.
    if (m_B.m_Cost > restart) {
        m_B = m_A;
        m_B.m_Cost = restart;
    } else if (coding == wide) {
        m_A = m_B;
    }
    m_A.AddCoding(coding);
    m_B.AddCoding(wide);
}

SIZE_TYPE CSeqConvert_imp::CPacker::Pack(const char* src, TSeqPos length)
{
    const Uint1* in = reinterpret_cast<const Uint1*>(src);
    const SIZE_TYPE bytes = GetBytesNeeded(m_SrcCoding, length);
    int prev = kNoCoding;
    for (SIZE_TYPE i = 0; i < bytes; ++i) {
        const int c = m_Table[in[i]];
        if (c == prev) {
            continue;
        }
        if (c == kMixed) {
            // Multiplying by 17 puts the same value in both halves, so the lookup cannot give
            // kMixed again: 0x15 is looked up as 0x11 and 0x55.
            const int hi = m_Table[(in[i] >> 4) * 17];
            const int lo = m_Table[(in[i] & 15) * 17];
            // The high half may continue the previous run, but the low half differs from it and so
            // starts a new one.
            if (hi != prev) {
                x_AddBoundary(TSeqPos(2 * i), hi);
            }
            x_AddBoundary(TSeqPos(2 * i + 1), lo);
            prev = lo;
        } else {
            x_AddBoundary(TSeqPos(i * m_BasesPerByte), c);
            prev = c;
        }
    }
    // Gives the last run its end, so there is one boundary more than codings and
    // m_Boundaries[next] below stays in range.
    x_AddBoundary(length, kNoCoding);

    // On equal costs B is taken.
    const std::vector<int> codings =
        (m_A.m_Cost < m_B.m_Cost ? m_A : m_B).Layout();
    SIZE_TYPE total = 0;
    SIZE_TYPE run = 0;
    while (run < codings.size()) {
        SIZE_TYPE next = run + 1;
        // Neighbouring runs with one coding become a single segment, matching the single overhead
        // they were charged.
        while (next < codings.size() && codings[next] == codings[run]) {
            ++next;
        }
        const TSeqPos from = m_Boundaries[run];
        const TSeqPos to = m_Boundaries[next];
        const TCoding coding = TCoding(codings[run]);
        char* buf = m_Target.NewSegment(coding, to - from);
        // A gap has no data to write, but its residues still count in the total.
        if (coding == C::e_not_set) {
            total += to - from;
        } else {
            total += CSeqConvert::Convert(src, m_SrcCoding, from, to - from, buf, coding);
        }
        run = next;
    }
    return total;
}

/////////////////////////////////////////////////////////////////////////////

SIZE_TYPE CSeqConvert_imp::Pack(const char* src, TSeqPos length, TCoding src_coding,
                                CSeqConvert::IPackTarget& dst)
{
    if (length == 0) {
        return 0;
    }
    const bool gaps = dst.GapsOK(CSeqUtil::GetCodingType(src_coding));
    switch (src_coding) {
    // This coding cannot hold ambiguity, so nothing is gained by splitting and one segment takes
    // the bytes as they are.
    case C::e_Vorn2na: {
        char* buf = dst.NewSegment(C::e_Vorn2na, length);
        std::memcpy(buf, src, GetBytesNeeded(C::e_Vorn2na, length));
        return length;
    }
    case C::e_Vorn2na_expand:
        return Convert(src, src_coding, 0, length, dst.NewSegment(C::e_Vorn2na, length),
                       C::e_Vorn2na);
    case C::e_Iupacaa:
    case C::e_Vorneaa:
    case C::e_Vorn8aa:
    case C::e_Vornstdaa:
        // Without gaps a protein stays in its source coding as one segment; with gaps it goes on
        // to the packer.
        if (!gaps) {
            std::memcpy(dst.NewSegment(src_coding, length), src, length);
            return length;
        }
        break;
    default:
        break;
    }
    const int* table = (gaps ? kBestCodingsWithGaps : kBestCodingsWithoutGaps).data()
                       + 256 * s_Group(src_coding);
    CPacker packer(src_coding, table, dst);
    return packer.Pack(src, length);
}

} // namespace vorn
