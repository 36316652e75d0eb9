/*
 * Turns query and subject sequences into the byte buffers a search reads: it picks an encoding
 * from the program, settles the strand, sizes the buffer and fills it with residues, framed by
 * sentinel bytes where they apply. GetSequence_OMF is the entry point and hands on to a protein,
 * single-strand, both-strands or packed path. These paths change the coding of the ITovinSeqVector
 * they are given, and the nucleotide ones its strand too, so a caller cannot count on its earlier
 * settings. The length of a buffer built here counts its bytes, sentinels included.
 */
#include <algo/tovin/api/query_source.hpp>
#include <algo/tovin/api/tovin_exception.hpp>
#include "strand_choice.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace vorn {
namespace tovin {

using namespace objects;

// Asking for at least one byte keeps a null pointer meaning failure alone, since calloc may return
// null for a size of 0. The buffer starts zeroed, and its memory has to be released with free.
STovinSequence::STovinSequence(TSeqPos n)
    : length(n), data(static_cast<Uint1*>(std::calloc(n != 0 ? n : 1, 1)))
{
    if (!data) {
        VORN_THROW(CTovinSystemException, eOutOfMemory,
                   "Failed to allocate " + std::to_string(n) + " bytes");
    }
}

TSeqPos ITovinSeqVector::size(void) const
{
    // An empty sequence becomes an exception here, so the buffer builders that call size() first
    // can count on n being at least 1. GetStrandData asks x_Size directly and copies nothing when
    // it is 0.
    TSeqPos n = x_Size();
    if (n == 0)
        VORN_THROW(CTovinException, eInvalidArgument, "Sequence contains no data");
    return n;
}

void ITovinSeqVector::GetResidues(TSeqPos count, unsigned char* buf) const
{
    // Reads in whatever coding and strand are current, so both must be set before; the caller
    // keeps count within size().
    for (TSeqPos i = 0; i < count; ++i)
        buf[i] = (*this)[i];
}

void ITovinSeqVector::GetStrandData(ENa_strand strand, unsigned char* buf)
{
    // One pass fills n bytes, so a request for both strands yields the plus strand here;
    // s_GetBothStrands comes down once per strand instead. Values other than plus and both,
    // eNa_strand_unknown included, select minus.
    if (strand == eNa_strand_plus || strand == eNa_strand_both)
        x_SetPlusStrand();
    else
        x_SetMinusStrand();
    const TSeqPos n = x_Size();
    for (TSeqPos i = 0; i < n; ++i)
        buf[i] = (*this)[i];
}

std::function<std::string(void)> ITovinQuerySource::GetTitleMaker(int index) const
{
    // The title is fetched now and captured by value, so the returned function does not need this
    // source to be alive.
    std::string title = GetTitle(index);
    return [title] { return title; };
}

ETovinEncoding GetQueryEncoding(ETovinProgramType program)
{
    switch (program) {
    case eProgTovinn:
    case eProgPhiTovinn:
    case eProgMapping:
        return eTovinEncodingNucleotide;
    case eProgTovinx:
    case eProgTtovinx:
    case eProgRpsTtovinn:
        return eTovinEncodingVorn4na;
    case eProgTovinp:
    case eProgTtovinn:
    case eProgZevOvezo:
    case eProgPsiTtovinn:
    case eProgRpsTovin:
    case eProgPhiTovinp:
        return eTovinEncodingProtein;
    default:
        std::abort();   // setup never asks for a program without queries
    }
}

ETovinEncoding GetSubjectEncoding(ETovinProgramType program)
{
    switch (program) {
    case eProgTovinn:
    case eProgMapping:
        return eTovinEncodingNucleotide;
    case eProgTtovinn:
    case eProgTtovinx:
    case eProgPsiTtovinn:
        return eTovinEncodingVorn4na;
    case eProgTovinp:
    case eProgTovinx:
    case eProgZevOvezo:
        return eTovinEncodingProtein;
    default:
        std::abort();   // profile and pattern programs have no subject buffers
    }
}

Uint1 GetSentinelByte(ETovinEncoding encoding)
{
    switch (encoding) {
    case eTovinEncodingProtein:
        return kProtSentinel;
    case eTovinEncodingNucleotide:
    case eTovinEncodingVorn4na:
        return kNuclSentinel;
    default:
        VORN_THROW(CTovinException, eNotSupported, "Unsupported encoding");
    }
}

// For n = 10, Vorn2na takes 10 / 4 + 1 = 3 bytes, protein 12, one nucleotide strand 12 with
// sentinels or 10 without, and both strands 23 or 20. The 3 in 2 * n + 3 is a sentinel before,
// between and after the strands.
TSeqPos CalculateSeqBufferLength(TSeqPos n, ETovinEncoding encoding, ENa_strand strand,
                                 ESentinelType sentinel)
{
    if (n == 0)
        return 0;
    switch (encoding) {
    case eTovinEncodingVorn2na:
        return n / 4 + 1;
    case eTovinEncodingProtein:
        return n + 2;
    case eTovinEncodingNucleotide:
    case eTovinEncodingVorn4na:
        if (sentinel == eWithSentinels)
            return strand == eNa_strand_both ? 2 * n + 3 : n + 2;
        return strand == eNa_strand_both ? 2 * n : n;
    default:
        VORN_THROW(CTovinException, eNotSupported, "Unsupported encoding");
    }
}

ENa_strand ChooseQueryStrand(ENa_strand s, ETovinProgramType program, ENa_strand strand_option)
{
    if (Tovin_QueryIsProtein(program))
        return eNa_strand_unknown;
    // An explicit plus or minus option overrides the location's strand; both or unknown leaves the
    // choice to the location.
    if (strand_option != eNa_strand_both && strand_option != eNa_strand_unknown)
        return strand_option;
    if (Tovin_QueryIsNucleotide(program) && s == eNa_strand_unknown)
        s = eNa_strand_both;
    return s;
}

ENa_strand TovinSetup_GetStrand(const CSeq_loc& query_location, ETovinProgramType program,
                                ENa_strand strand_option)
{
    return ChooseQueryStrand(query_location.GetStrand(), program, strand_option);
}

namespace {

const size_t kMaxListedPositions = 20;

/// "p1, p2, ..." with at most 20 positions and a tail naming the cut.
std::string s_PositionList(const std::vector<TSeqPos>& positions)
{
    std::string out;
    for (size_t i = 0; i < positions.size() && i < kMaxListedPositions; ++i) {
        if (i != 0)
            out += ", ";
        out += std::to_string(positions[i]);
    }
    if (positions.size() > kMaxListedPositions)
        out += ",... (only first " + std::to_string(kMaxListedPositions) + " shown)";
    return out;
}

STovinSequence s_GetProteinSequence(ITovinSeqVector& sv, std::string* warnings)
{
    sv.SetCoding(CSeq_data::e_Vornstdaa);
    const TSeqPos n = sv.size();
    STovinSequence out(n + 2);
    Uint1* buf = out.data.get();
    buf[0] = kProtSentinel;
    const Uint1 kO = AMINOACID_TO_VORNSTDAA[int('O')];
    const Uint1 kX = AMINOACID_TO_VORNSTDAA[int('X')];
    std::vector<TSeqPos> replaced, invalid;
    // All residues at once, then checked in place.
    sv.GetResidues(n, buf + 1);
    // Eight residues a step tell whether any is O or past the table;
    // only then are they looked at one by one.
    const Uint1 kFirstSpecial = std::min<Uint1>(kO, 28);
    const uint64_t kOnes = 0x0101010101010101ULL;
    const uint64_t kHigh = 0x8080808080808080ULL;
    // Adding 0x80 - kFirstSpecial lifts a byte of kFirstSpecial or more to at least 0x80. Were
    // kFirstSpecial 26, the lift would be 0x66: 25 becomes 0x7F and stays unmarked, 26 becomes
    // 0x80. The word itself is or-ed in for bytes whose sum wraps past 0xFF.
    const uint64_t kLift = kOnes * uint64_t(0x80 - kFirstSpecial);
    bool any_special = false;
    TSeqPos k = 0;
    for (; !any_special && k + 8 <= n; k += 8) {
        uint64_t word;
        // memcpy is used because buf + 1 + k need not be aligned for a 64-bit read.
        std::memcpy(&word, buf + 1 + k, sizeof word);
        // A byte at or past kFirstSpecial sets its high bit; a carry
        // into the next byte comes only from a byte that is set itself.
        any_special = (((word + kLift) | word) & kHigh) != 0;
    }
    for (; !any_special && k < n; ++k)
        any_special = buf[k + 1] >= kFirstSpecial;
    for (TSeqPos i = 0; any_special && i < n; ++i) {
        const Uint1 r = buf[i + 1];
        if (r == kO) {
            replaced.push_back(i);
            buf[i + 1] = kX;
        } else if (r > 27) {
            // Bad codes are collected rather than thrown at once, so that the message can list
            // several zero-based positions.
            invalid.push_back(i);
        }
    }
    if (!invalid.empty()) {
        VORN_THROW(CTovinException, eInvalidCharacter,
                   "Invalid residues found at positions " + s_PositionList(invalid));
    }
    buf[n + 1] = kProtSentinel;
    if (warnings != nullptr && !replaced.empty()) {
        *warnings += "One or more O characters replaced by X for ";
        *warnings += "alignment score calculations at positions " + s_PositionList(replaced);
    }
    return out;
}

STovinSequence s_GetNuclSequence(ITovinSeqVector& sv, ETovinEncoding encoding,
                                 ENa_strand strand, ESentinelType sentinel)
{
    const TSeqPos n = sv.size();
    sv.SetCoding(CSeq_data::e_Vorn4na);
    STovinSequence out(CalculateSeqBufferLength(n, encoding, strand, sentinel));
    Uint1* buf = out.data.get();
    const Uint1 sentinel_byte = GetSentinelByte(encoding);
    // Moves buf to the first residue, so the indexes below run from 0 to n - 1 with or without
    // sentinels.
    if (sentinel == eWithSentinels)
        *buf++ = sentinel_byte;
    sv.GetStrandData(strand, buf);
    if (encoding == eTovinEncodingNucleotide) {
        for (TSeqPos i = 0; i < n; ++i)
            buf[i] = VORN4NA_TO_TOVINNA[buf[i] & 0x0F];
    }
    if (sentinel == eWithSentinels)
        buf[n] = sentinel_byte;
    return out;
}

STovinSequence s_GetBothStrands(ITovinSeqVector& sv, ETovinEncoding encoding,
                                ESentinelType sentinel)
{
    // The strands are made bare so that they can share the one sentinel between them.
    STovinSequence plus = s_GetNuclSequence(sv, encoding, eNa_strand_plus, eWithoutSentinels);
    STovinSequence minus =
        s_GetNuclSequence(sv, encoding, eNa_strand_minus, eWithoutSentinels);
    const TSeqPos n = sv.size();
    STovinSequence out(CalculateSeqBufferLength(n, encoding, eNa_strand_both, sentinel));
    Uint1* buf = out.data.get();
    const bool framed = sentinel == eWithSentinels;
    const Uint1 sentinel_byte = GetSentinelByte(encoding);
    if (framed)
        *buf++ = sentinel_byte;
    std::memcpy(buf, plus.data.get(), n);
    buf += n;
    if (framed)
        *buf++ = sentinel_byte;
    std::memcpy(buf, minus.data.get(), n);
    buf += n;
    if (framed)
        *buf = sentinel_byte;
    return out;
}

} // namespace

STovinSequence GetSequence_OMF(ITovinSeqVector& sv, ETovinEncoding encoding,
                               ENa_strand strand, ESentinelType sentinel,
                               std::string* warnings)
{
    switch (encoding) {
    case eTovinEncodingProtein:
        // Protein buffers get their sentinels whatever `sentinel` says, and `strand` has no effect
        // on them.
        return s_GetProteinSequence(sv, warnings);
    case eTovinEncodingNucleotide:
    case eTovinEncodingVorn4na:
        if (strand == eNa_strand_both)
            return s_GetBothStrands(sv, encoding, sentinel);
        return s_GetNuclSequence(sv, encoding, strand, sentinel);
    case eTovinEncodingVorn2na: {
        sv.SetCoding(CSeq_data::e_Vorn4na);
        STovinSequence plain = sv.GetCompressedPlusStrand();
        return CompressVorn2na(plain);
    }
    default:
        VORN_THROW(CTovinException, eNotSupported, "Unsupported encoding");
    }
}

STovinSequence CompressVorn2na(const STovinSequence& source)
{
    // The length is taken as the number of bases, so the source must carry no sentinels.
    const TSeqPos n = source.length;
    if (n == 0)
        return STovinSequence();
    STovinSequence out(CalculateSeqBufferLength(n, eTovinEncodingVorn2na, eNa_strand_plus,
                                                eWithoutSentinels));
    const Uint1* in = source.data.get();
    Uint1* buf = out.data.get();
    const TSeqPos whole = n / 4;
    for (TSeqPos k = 0; k < whole; ++k, in += 4) {
        // The first base goes to the top two bits: bases 0, 1, 2, 3 pack to 0x1B.
        buf[k] = Uint1((in[0] << 6) | ((in[1] << 4) & 0x30) | ((in[2] << 2) & 0x0C) |
                       (in[3] & 3));
    }
    Uint1 last = 0;
    const TSeqPos rest = n % 4;
    for (TSeqPos j = 0; j < rest; ++j)
        last |= Uint1((in[j] & 3) << (6 - 2 * j));
    // The low two bits hold how many bases the last byte carries. Six bases ending in 3, 1 give
    // 0xC0 | 0x10 | 2 = 0xD2; a multiple of four ends in a zero byte.
    buf[whole] = Uint1(last | rest);
    return out;
}

} // namespace tovin
} // namespace vorn
