// The unit-count statistics readers, the metadata header and the factory.
// Statistics files are outside input: every size read from one is checked
// against the bytes the file has before anything is allocated for it.

#include <algo/winmask/seq_masker_istat.hpp>
#include <algo/winmask/seq_masker_ostat.hpp>
#include <corelib/vorndiag.hpp>
#include <corelib/vornfile.hpp>
#include <corelib/vornstr.hpp>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace vorn {

namespace {

// Loads unit-count statistics from a file in one of four formats and answers count lookups with
// limits applied. The factory's create reads any metadata header, tells the format from the first
// word of the body, and builds the reader for it, passing on how much header to skip. Every reader
// fills the same unit table in its base class and settles the limits there, where a value of 0
// given by the caller means that the file decides. Once the reader is built, create attaches the
// note and format version found in the header. A failure on the way leaves create as one exception
// type.
const Uint4 kHeaderMark = 3;

/// Bytes from the current position to the end; the position is kept.
Uint8 s_Remaining(std::istream& in)
{
    const std::streampos here = in.tellg();
    // A stream that has failed reports a negative position. It counts as having nothing left, so a
    // size check made against it refuses any table that is not empty.
    if (here < 0)
        return 0;
    in.seekg(0, std::ios::end);
    const std::streampos end = in.tellg();
    in.seekg(here);
    return end > here ? Uint8(end - here) : 0;
}

// Copies four bytes as they stand, with no conversion of byte order. Returns false when fewer than
// four are left, and w must not be used then.
bool s_ReadWord(std::istream& in, Uint4& w)
{
    return bool(in.read(reinterpret_cast<char*>(&w), sizeof w));
}

bool s_IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

/// "0x" for hexadecimal, a leading 0 for octal, decimal otherwise.
Uint4 s_ParamValue(const std::string& text)
{
    // "0x1F" gives 31 and "017" gives 15. A lone "0" is too short for either prefix and is read as
    // decimal.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        return NStr::StringToUInt(text.substr(2), 0, 16);
    if (text.size() > 1 && text[0] == '0')
        return NStr::StringToUInt(text.substr(1), 0, 8);
    return NStr::StringToUInt(text, 0, 10);
}

/// The key of a header line: between the leading "##" and the first ":"
/// at or after the third character.
bool s_KeyValue(const std::string& line, std::string& key, std::string& value)
{
    if (line.size() < 3)
        return false;
    // Searching from the third character keeps the two leading marks out of the key: "##note:a:b"
    // gives the key "note" and the value "a:b". The value is not trimmed, and the two marks
    // themselves are not checked.
    const size_t colon = line.find(':', 2);
    if (colon == std::string::npos)
        return false;
    key = line.substr(2, colon - 2);
    value = line.substr(colon + 1);
    return true;
}

bool s_AllDigits(const std::string& s)
{
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    return true;
}

/// strtol's reading of a line: leading number, 0 when there is none.
long s_LeadingNumber(const std::string& line)
{
    return std::strtol(line.c_str(), nullptr, 10);
}

// Stops quietly when the file ends early, and leaves it to the reader that follows to notice the
// missing lines.
void s_SkipLines(std::istream& in, Uint4 n)
{
    std::string line;
    for (Uint4 i = 0; i < n && std::getline(in, line); ++i) {
    }
}

/// Hash parameters shared by both optimised formats.
template <class TException>
void s_CheckHashParams(Uint1 k, Uint4 h, Uint4 offset, Uint4 shift)
{
    // This test has to come first. With k at most 16 it holds h to 31 or less, so 32 - h below
    // cannot wrap. For k = 12, h may be 1 to 23, and h = 20 then allows an offset of 0 to 12 and a
    // shift of 1 to 12.
    if (h == 0 || h > 2 * Uint4(k) - 1)
        VORN_THROW(TException, eBadHashParam, "hash key size must be in [1,2*unit_size - 1]");
    if (offset > 32 - h)
        VORN_THROW(TException, eBadHashParam, "offset must by in [0,32 - hash_key_size]");
    if (shift == 0 || shift > 32 - h)
        VORN_THROW(TException, eBadHashParam, "shift must be in [1, 32 - hash_key_size]");
}

}  // namespace

// ---------------------------------------------------------------- version

std::string CSeqMaskerVersion::Print(void) const
{
    return GetComponentName() + ":" + m_Prefix + CVersionInfo::Print();
}

// ---------------------------------------------------------------- base

CSeqMaskerIstat::CSeqMaskerIstat(Uint4 threshold, Uint4 extend, Uint4 high, Uint4 max_count,
                                 Uint4 low, Uint4 min_count)
    : t_threshold(threshold), t_extend(extend), t_high(high), use_max_count(max_count),
      t_low(low), use_min_count(min_count), ambig_unit(0),
      fmt_version(CSeqMaskerOstat::StatAlgoVersion)
{
}

// Clamps the stored count. With t_low 10, t_high 200 and the default substitutes, counts of 0 and
// 9 both give 5, 50 stays 50, and 300 gives 200. Zero is tested on its own because t_low may
// itself be 0.
Uint4 CSeqMaskerIstat::at(Uint4 unit) const
{
    const Uint4 count = trueat(unit);
    if (count == 0 || count < t_low)
        return use_min_count;
    if (count > t_high)
        return use_max_count;
    return count;
}

// The file's t_low is a floor for the caller's. With 10 in the file, a request of 0 becomes 10, 5
// becomes 10 with a message, and 20 is kept.
void CSeqMaskerIstat::set_min_count(Uint4 file_t_low)
{
    if (t_low == 0) {
        t_low = file_t_low;
    } else if (t_low < file_t_low) {
        ERR_POST(Error << "Requested value of t_low (" << t_low
                       << ") is less than the one stored with the " << "N-mer counts ("
                       << file_t_low << ")." << "The value " << file_t_low
                       << " will be used.");
        t_low = file_t_low;
    }
}

// Derives the substitutes that at() returns for counts outside the limits, so t_low and t_high
// must be final by now. Half of t_low is rounded up: 10 gives 5 and 11 gives 6.
void CSeqMaskerIstat::x_ApplyCountDefaults(void)
{
    if (use_min_count == 0)
        use_min_count = (t_low + 1) / 2;
    if (use_max_count == 0)
        use_max_count = t_high;
}

// Takes the four limits in the order in which the binary and optimised files store them. A nonzero
// value from the caller wins, except that t_low goes through set_min_count and may be raised. The
// substitutes come last because they depend on the results.
void CSeqMaskerIstat::x_ApplyFileValues(Uint4 file_t_low, Uint4 file_t_extend,
                                        Uint4 file_t_threshold, Uint4 file_t_high)
{
    set_min_count(file_t_low);
    if (t_extend == 0)
        t_extend = file_t_extend;
    if (t_threshold == 0)
        t_threshold = file_t_threshold;
    if (t_high == 0)
        t_high = file_t_high;
    x_ApplyCountDefaults();
}

// ---------------------------------------------------------------- ascii

const char* CSeqMaskerIstatAscii::Exception::GetErrCodeString(void) const
{
    switch (GetErrCode()) {
    case eOpen: return "open failed";
    case eSyntax: return "syntax error";
    case eParam: return "bad parameter value";
    default: return CException::GetErrCodeString();
    }
}

// Reads a text file line by line: lines starting with '#' are skipped, lines starting with '>' set
// a parameter, the first other line is the unit size, and the rest are pairs of unit and count.
CSeqMaskerIstatAscii::CSeqMaskerIstatAscii(const std::string& name, Uint4 threshold,
                                           Uint4 extend, Uint4 high, Uint4 max_count,
                                           Uint4 low, Uint4 min_count, Uint4 header_lines)
    : CSeqMaskerIstat(threshold, extend, high, max_count, low, min_count)
{
    std::ifstream in(name.c_str());
    if (!in)
        VORN_THROW(Exception, eOpen, "could not open " + name);
    s_SkipLines(in, header_lines);

    bool have_unit_size = false;
    Uint4 min_seen = 0xFFFFFFFF;
    // Starts after the skipped header, so that error messages give the line number in the whole
    // file.
    Uint4 line_no = header_lines;
    std::string line;
    while (in.good() && std::getline(in, line)) {
        ++line_no;
        if (line.empty() || line[0] == '#')
            continue;
        if (line[0] == '>') {
            // Splits the line into a key and a value. In ">t_low 10" the blank is at index 6 and
            // the value at 7, which gives "t_low" and "10". A line without a blank or without a
            // value is a syntax error, while an unknown key is ignored.
            size_t blank = 1;
            while (blank < line.size() && !s_IsBlank(line[blank]))
                ++blank;
            size_t value = blank;
            while (value < line.size() && s_IsBlank(line[value]))
                ++value;
            if (blank >= line.size() || value >= line.size())
                VORN_THROW(Exception, eSyntax, "at line " + std::to_string(line_no));
            const std::string key = line.substr(1, blank - 1);
            const std::string text = line.substr(value);
            if (key == "t_threshold") {
                if (t_threshold == 0)
                    t_threshold = s_ParamValue(text);
            } else if (key == "t_extend") {
                if (t_extend == 0)
                    t_extend = s_ParamValue(text);
            } else if (key == "t_low") {
                // Passed on even when the caller gave a t_low, because the file's value can raise
                // it.
                set_min_count(s_ParamValue(text));
            } else if (key == "t_high") {
                if (t_high == 0)
                    t_high = s_ParamValue(text);
            }
            continue;
        }
        if (!have_unit_size) {
            const Uint4 k = NStr::StringToUInt(line);
            // Units of more than 16 bases do not fit in 32 bits.
            if (k < 1 || k > 16)
                VORN_THROW(Exception, eParam, "unit size must be in [1,16]");
            uset.set_unit_size(Uint1(k));
            have_unit_size = true;
            continue;
        }
        // a and b bound the unit and c is where the count starts. Blanks before the unit are
        // allowed, but a line that ends before the count is refused.
        size_t a = 0;
        while (a < line.size() && s_IsBlank(line[a]))
            ++a;
        size_t b = a;
        while (b < line.size() && !s_IsBlank(line[b]))
            ++b;
        size_t c = b;
        while (c < line.size() && s_IsBlank(line[c]))
            ++c;
        if (a >= line.size() || b >= line.size() || c >= line.size())
            VORN_THROW(Exception, eSyntax, "at line " + std::to_string(line_no));
        std::string unit_text = line.substr(a, b - a);
        if (unit_text.size() > 2 && unit_text[0] == '0' &&
            (unit_text[1] == 'x' || unit_text[1] == 'X'))
            unit_text = unit_text.substr(2);
        // Units are hexadecimal with or without the prefix, while counts are decimal.
        const Uint4 unit = NStr::StringToUInt(unit_text, 0, 16);
        const Uint4 count = NStr::StringToUInt(line.substr(c), 0, 10);
        // Remembers the unit with the lowest count in the file, the first one on a tie. This comes
        // before the t_low filter, so a unit that is not stored can still be chosen.
        if (count < min_seen) {
            ambig_unit = unit;
            min_seen = count;
        }
        // Filters by t_low as known at this line. A parameter line further down may still raise
        // it, and at() then applies the final value to what was stored.
        if (count >= t_low)
            uset.add_info(unit, count);
    }

    // All four limits must be nonzero by now, from the caller or the file. The names are gathered
    // so that one exception reports every gap.
    std::string missing;
    if (t_threshold == 0)
        missing += "t_threhold ";
    if (t_extend == 0)
        missing += "t_extend ";
    if (t_high == 0)
        missing += "t_high ";
    if (t_low == 0)
        missing += "t_low ";
    if (!missing.empty())
        VORN_THROW(Exception, eParam, missing);
    x_ApplyCountDefaults();
}

// ---------------------------------------------------------------- binary

const char* CSeqMaskerIstatBin::Exception::GetErrCodeString(void) const
{
    switch (GetErrCode()) {
    case eOpen: return "open failed";
    case eFormat: return "file format error";
    default: return CException::GetErrCodeString();
    }
}

// Expects a mark word, the unit size, pairs of unit and count, then four limit words. The six
// words outside the pairs take 24 bytes, so the number of pairs follows from the file length and
// is not stored.
CSeqMaskerIstatBin::CSeqMaskerIstatBin(const std::string& name, Uint4 threshold,
                                       Uint4 extend, Uint4 high, Uint4 max_count, Uint4 low,
                                       Uint4 min_count, size_t skip)
    : CSeqMaskerIstat(threshold, extend, high, max_count, low, min_count)
{
    if (CDirEntry(name).GetType(eLinks_Follow) != CDirEntry::eEntry_File)
        VORN_THROW(Exception, eOpen, name + " does not exist");
    const std::int64_t length = CFile(name).GetLength();
    if (length < 24)
        VORN_THROW(Exception, eFormat, "wrong file size");
    // A header block longer than the file leaves no room for the body.
    if (Uint8(length) < Uint8(skip) + 24)
        VORN_THROW(Exception, eFormat, "wrong length");
    std::ifstream in(name.c_str(), std::ios::binary);
    if (!in)
        VORN_THROW(Exception, eOpen, "could not open " + name);
    in.ignore(std::streamsize(skip));
    Uint4 mark = 0, k = 0;
    if (!s_ReadWord(in, mark) || !s_ReadWord(in, k))
        VORN_THROW(Exception, eFormat, "wrong file size");
    // One compare covers both ends of the range for the low byte of k: 0 wraps to 255 and is
    // refused, 16 gives 15 and passes, 17 gives 16 and is refused.
    if (Uint1(Uint1(k) - 1) > 15)
        VORN_THROW(Exception, eFormat, "illegal unit size");
    uset.set_unit_size(Uint1(k));
    // Cannot wrap, since the length was checked against skip + 24 above. A 64-byte file without a
    // header leaves 40 bytes, which is 5 pairs or 10 words.
    const Uint8 pairs = Uint8(length) - skip - 24;
    if (pairs % 8 != 0)
        VORN_THROW(Exception, eFormat, "wrong length");
    // A file without pairs is accepted. The table then gets its unit size and no counts.
    if (pairs > 0) {
        std::unique_ptr<Uint4[]> words(new Uint4[size_t(pairs / 4)]);
        if (!in.read(reinterpret_cast<char*>(words.get()), std::streamsize(pairs)))
            VORN_THROW(Exception, eFormat, "wrong length");
        uset.add_info(std::move(words), Uint4(pairs / 4));
    }
    Uint4 v[4];
    for (Uint4& w : v)
        if (!s_ReadWord(in, w))
            VORN_THROW(Exception, eFormat, "wrong length");
    x_ApplyFileValues(v[0], v[1], v[2], v[3]);
}

// ---------------------------------------------------------------- optimised ascii

namespace {

// The two optimised formats share their error vocabulary.
const char* s_OptimisedErrText(int code)
{
    // The position in this list is the error code, so the order must match the error enums of both
    // optimised readers.
    static const char* const kTexts[] = {"open failed", "bad hash parameter", "bad parameter",
                                         "format error", "allocation failure"};
    // Null for any other code lets the caller fall back to the text of the base class.
    return code >= 0 && code < 5 ? kTexts[code] : nullptr;
}

}  // namespace

const char* CSeqMaskerIstatOAscii::Exception::GetErrCodeString(void) const
{
    const char* text = s_OptimisedErrText(GetErrCode());
    return text ? text : CException::GetErrCodeString();
}

// Expects seven leading lines, then one line for each hash cell, then one for each value. The
// seven are the mark, the unit size, the hash parameters and the four limits. The mark is not
// looked at again, since the factory chose this reader by it.
CSeqMaskerIstatOAscii::CSeqMaskerIstatOAscii(const std::string& name, Uint4 threshold,
                                             Uint4 extend, Uint4 high, Uint4 max_count,
                                             Uint4 low, Uint4 min_count, Uint4 header_lines)
    : CSeqMaskerIstat(threshold, extend, high, max_count, low, min_count)
{
    std::ifstream in(name.c_str());
    if (!in)
        VORN_THROW(Exception, eOpen, "could not open " + name);
    s_SkipLines(in, header_lines);
    std::string lines[7];
    for (std::string& l : lines)
        if (!std::getline(in, l))
            VORN_THROW(Exception, eFormat, "file too short");
    const Uint4 k = Uint4(s_LeadingNumber(lines[1]));
    if (Uint1(Uint1(k) - 1) > 15)
        VORN_THROW(Exception, eBadParam, "unit size must be in [1,16]");
    uset.set_unit_size(Uint1(k));
    // The zeros matter when the line is short. "100 20 4" leaves shift at 0, which the check below
    // refuses.
    Uint4 m = 0, h = 0, offset = 0, shift = 0;
    std::istringstream params(lines[2]);
    params >> m >> h >> offset >> shift;
    s_CheckHashParams<Exception>(Uint1(k), h, offset, shift);
    x_ApplyFileValues(Uint4(s_LeadingNumber(lines[3])), Uint4(s_LeadingNumber(lines[4])),
                      Uint4(s_LeadingNumber(lines[5])), Uint4(s_LeadingNumber(lines[6])));

    // Every line holds at least its newline: no more lines than bytes.
    const Uint8 rest = s_Remaining(in);
    // The table has one cell for every key of h bits: h = 20 gives 1048576. The count is 64 bits
    // wide and is compared with the rest of the file before the array is allocated.
    const Uint8 cells = Uint8(1) << h;
    if (cells > rest)
        VORN_THROW(Exception, eFormat, "not enough lines to fill the hash table");
    std::unique_ptr<Uint4[]> ht(new Uint4[size_t(cells)]);
    std::string line;
    for (Uint8 i = 0; i < cells; ++i) {
        if (!std::getline(in, line))
            VORN_THROW(Exception, eFormat, "not enough lines to fill the hash table");
        ht[size_t(i)] = Uint4(s_LeadingNumber(line));
    }
    uset.add_ht_info(Uint1(h), Uint1(offset), Uint1(shift), std::move(ht));
    // The same bound for the values table, whose size m comes straight from the file.
    if (m > s_Remaining(in))
        VORN_THROW(Exception, eFormat, "not enough lines to fill the values table");
    std::unique_ptr<Uint2[]> vt(new Uint2[m]);
    for (Uint4 i = 0; i < m; ++i) {
        if (!std::getline(in, line))
            VORN_THROW(Exception, eFormat, "not enough lines to fill the values table");
        // Values are held in 16 bits, so a larger number on the line loses its upper bits.
        vt[i] = Uint2(s_LeadingNumber(line));
    }
    uset.add_vt_info(m, std::move(vt));
}

// ---------------------------------------------------------------- optimised binary

const char* CSeqMaskerIstatOBinary::Exception::GetErrCodeString(void) const
{
    const char* text = s_OptimisedErrText(GetErrCode());
    return text ? text : CException::GetErrCodeString();
}

namespace {

// Turns a short read into an exception, so the constructor below can read its fixed fields without
// testing each one.
Uint4 readWord(std::istream& in)
{
    Uint4 w = 0;
    if (!s_ReadWord(in, w))
        VORN_THROW(CSeqMaskerIstatOBinary::Exception, eFormat, "file too short");
    return w;
}

}  // namespace

// Reads ten fixed words, an optional bit array, the hash table and the values table, in that
// order. The parts have no offsets of their own, so every part has to be consumed in full before
// the next one can be read.
CSeqMaskerIstatOBinary::CSeqMaskerIstatOBinary(const std::string& name, Uint4 threshold,
                                               Uint4 extend, Uint4 high, Uint4 max_count,
                                               Uint4 low, Uint4 min_count, bool use_ba,
                                               size_t skip)
    : CSeqMaskerIstat(threshold, extend, high, max_count, low, min_count)
{
    std::ifstream in(name.c_str(), std::ios::binary);
    if (!in)
        VORN_THROW(Exception, eOpen, "could not open " + name);
    in.ignore(std::streamsize(skip));
    const Uint4 format = readWord(in);
    const Uint4 k = readWord(in);
    if (Uint1(Uint1(k) - 1) > 15)
        VORN_THROW(Exception, eBadParam, "unit size must be in [1,16]");
    uset.set_unit_size(Uint1(k));
    const Uint4 m = readWord(in);
    const Uint4 h = readWord(in);
    const Uint4 offset = readWord(in);
    const Uint4 shift = readWord(in);
    s_CheckHashParams<Exception>(Uint1(k), h, offset, shift);
    Uint4 v[4];
    for (Uint4& w : v)
        w = readWord(in);
    x_ApplyFileValues(v[0], v[1], v[2], v[3]);

    // Format 1 goes straight on to the hash table. In the others a flag word comes first and tells
    // whether a bit array follows.
    if (format != 1) {
        const Uint4 with_array = readWord(in);
        if (with_array != 0) {
            // 4^k bits; none for k <= 2, and then no array at all, so the
            // booster never looks into an empty one.
            const Uint8 words = (Uint8(1) << (2 * Uint1(k))) / 32;
            std::unique_ptr<Uint4[]> array;
            if (words > 0 && words * 4 <= s_Remaining(in)) {
                array.reset(new Uint4[size_t(words)]);
                if (!in.read(reinterpret_cast<char*>(array.get()),
                             std::streamsize(words * 4)))
                    array.reset();
            } else if (words > 0) {
                in.setstate(std::ios::failbit);
            }
            if (words > 0 && !array) {
                ERR_POST(Error << "file read failed: " << "bit array optimizations are not used.");
                in.clear();
            }
            // The array is read even when the caller does not want it, because that moves the
            // stream on to the hash table. Only then is it dropped.
            if (!use_ba)
                array.reset();
            opt_data.bit_divisor = 1;
            opt_data.bit_array = std::move(array);
        }
    }

    const Uint8 cells = Uint8(1) << h;
    // Computed in 64 bits: h may be 31, and four bytes for each of 2^31 cells come to 2^33.
    if (cells * 4 > s_Remaining(in))
        VORN_THROW(Exception, eFormat, "not enough data to fill the hash table");
    std::unique_ptr<Uint4[]> ht(new Uint4[size_t(cells)]);
    if (!in.read(reinterpret_cast<char*>(ht.get()), std::streamsize(cells * 4)))
        VORN_THROW(Exception, eFormat, "not enough data to fill the hash table");
    uset.add_ht_info(Uint1(h), Uint1(offset), Uint1(shift), std::move(ht));
    // Widened before doubling, since an m of 2^31 would wrap to 0 in 32 bits and pass the test.
    if (Uint8(m) * 2 > s_Remaining(in))
        VORN_THROW(Exception, eFormat, "not enough data to fill the values table");
    std::unique_ptr<Uint2[]> vt(new Uint2[m]);
    if (!in.read(reinterpret_cast<char*>(vt.get()), std::streamsize(Uint8(m) * 2)))
        VORN_THROW(Exception, eFormat, "not enough data to fill the values table");
    uset.add_vt_info(m, std::move(vt));
}

// ---------------------------------------------------------------- factory

const char* CSeqMaskerIstatFactory::Exception::GetErrCodeString(void) const
{
    switch (GetErrCode()) {
    case eUnknownFormat: return "unknown format";
    case eCreateFail: return "creation failure";
    case eOpen: return "open failed";
    default: return CException::GetErrCodeString();
    }
}

// Works in two steps: it collects the metadata header, then reopens the file and judges the first
// word after it. lines receives the header strings, and skip the byte length of a binary header or
// 0. A text header is measured by the number of lines instead, so lines must be empty on entry.
CSeqMaskerIstatFactory::EStatType
CSeqMaskerIstatFactory::DiscoverStatType(const std::string& name,
                                         std::vector<std::string>& lines, size_t& skip)
{
    skip = 0;
    if (CDirEntry(name).GetType(eLinks_Follow) == CDirEntry::eEntry_File) {
        bool binary = false;
        {
            std::ifstream in(name.c_str(), std::ios::binary);
            Uint4 w = 0;
            if (in && s_ReadWord(in, w)) {
                if (w == kHeaderMark) {
                    binary = true;
                    Uint4 len = 0;
                    s_ReadWord(in, len);
                    // The mark and the length word take 8 bytes, so a block of 100 puts the body
                    // at byte 108.
                    skip = 8 + size_t(len);
                    // A length past the file's end reads nothing.
                    if (len <= s_Remaining(in)) {
                        std::string block(len, '\0');
                        in.read(&block[0], std::streamsize(len));
                        size_t pos = 0;
                        // The block is a run of strings with a zero byte after each. An empty
                        // string ends the list early, and a last string without its zero byte is
                        // still taken.
                        while (pos < block.size()) {
                            const size_t nul = block.find('\0', pos);
                            const std::string s =
                                block.substr(pos, nul == std::string::npos ? std::string::npos
                                                                           : nul - pos);
                            if (s.empty())
                                break;
                            lines.push_back(s);
                            if (nul == std::string::npos)
                                break;
                            pos = nul + 1;
                        }
                    }
                } else {
                    // First words of 0 to 2 belong to binary formats without a header, so no text
                    // header is looked for in them.
                    binary = w <= 2;
                }
            }
        }
        if (!binary) {
            std::ifstream in(name.c_str());
            std::string line;
            // Only the unbroken run of "##" lines at the top counts as header. The first other
            // line ends it and is left for the reader.
            while (std::getline(in, line) && line.size() > 1 && line.compare(0, 2, "##") == 0)
                lines.push_back(line);
        }
    }

    std::ifstream in(name.c_str());
    if (!in)
        VORN_THROW(Exception, eOpen, "could not open " + name);
    if (skip != 0) {
        in.ignore(std::streamsize(skip));
        // Fewer bytes than the header claims means that there is no body to judge. A length
        // running past the end of the file ends up here.
        if (in.gcount() != std::streamsize(skip))
            return eUnknown;
    } else {
        s_SkipLines(in, Uint4(lines.size()));
    }
    Uint4 m = 0;
    // A body of fewer than four bytes has no first word and cannot be classified.
    if (!in.good() || !s_ReadWord(in, m))
        return eUnknown;
    if (m == 0)
        return eBinary;
    // All four bytes of this mark are equal, so it compares the same in either byte order.
    if (m == 0x41414141)
        return eOAscii;
    if (m == 1 || m == 2)
        return eOBinary;
    // Any other first word is taken as plain text. Content that is not in that format is turned
    // down later by the text reader's own checks.
    return eAscii;
}

CSeqMaskerIstatFactory::EStatType CSeqMaskerIstatFactory::DiscoverStatType(const std::string& name)
{
    std::vector<std::string> lines;
    size_t skip = 0;
    return DiscoverStatType(name, lines, skip);
}

// Builds the reader that fits the file and hands it over in a counted reference. The text readers
// get the number of header lines to skip, the binary ones the number of bytes. Limits given as 0
// are left for the file to fill in.
CRef<CSeqMaskerIstat> CSeqMaskerIstatFactory::create(const std::string& name, Uint4 threshold,
                                                     Uint4 extend, Uint4 high,
                                                     Uint4 max_count, Uint4 low,
                                                     Uint4 min_count, bool use_ba)
{
    try {
        std::vector<std::string> lines;
        size_t skip = 0;
        CRef<CSeqMaskerIstat> res;
        switch (DiscoverStatType(name, lines, skip)) {
        case eBinary:
            res.Reset(new CSeqMaskerIstatBin(name, threshold, extend, high, max_count, low,
                                             min_count, skip));
            break;
        case eAscii:
            res.Reset(new CSeqMaskerIstatAscii(name, threshold, extend, high, max_count, low,
                                               min_count, Uint4(lines.size())));
            break;
        case eOAscii:
            res.Reset(new CSeqMaskerIstatOAscii(name, threshold, extend, high, max_count, low,
                                                min_count, Uint4(lines.size())));
            break;
        case eOBinary:
            res.Reset(new CSeqMaskerIstatOBinary(name, threshold, extend, high, max_count,
                                                 low, min_count, use_ba, skip));
            break;
        default:
            // Thrown inside the try block, so it is caught and wrapped below like an error from
            // one of the readers.
            VORN_THROW(Exception, eCreateFail, "unrecognized unit counts format");
        }
        const std::string note = ExtractMetaDataStr(lines);
        // Version 1.0.0 stands unless the header has a well-formed version line.
        CSeqMaskerVersion version(CSeqMaskerOstat::STAT_ALGO_COMPONENT_NAME, 1, 0, 0);
        ExtractStatAlgoVersion(lines, version);
        res->SetStatFmtVersion(version);
        if (!note.empty())
            res->SetMetaData(note);
        return res;
    } catch (const CException& e) {
        // Keeps the first exception as the cause, so the reader's own message is not lost.
        throw Exception(DIAG_COMPILE_INFO, &e, Exception::eCreateFail,
                        "could not create a unit counts container");
    } catch (const std::exception& e) {
        VORN_THROW(Exception, eCreateFail,
                   std::string("could not create a unit counts container: ") + e.what());
    }
}

// Returns the value of the first "note" line, or an empty string when there is none, which create
// takes as nothing to attach.
std::string ExtractMetaDataStr(const std::vector<std::string>& lines)
{
    std::string key, value;
    for (const std::string& line : lines)
        if (s_KeyValue(line, key, value) && key == "note")
            return value;
    return std::string();
}

// The first well-formed line for the component wins, and version is left as it was when there is
// none. Malformed lines are passed over without an error.
void ExtractStatAlgoVersion(const std::vector<std::string>& lines, CSeqMaskerVersion& version)
{
    std::string key, value;
    for (const std::string& line : lines) {
        if (!s_KeyValue(line, key, value) || key != CSeqMaskerOstat::STAT_ALGO_COMPONENT_NAME)
            continue;
        const size_t d1 = value.find('.');
        if (d1 == std::string::npos)
            continue;
        const size_t d2 = value.find('.', d1 + 1);
        if (d2 == std::string::npos)
            continue;
        const std::string major = value.substr(0, d1);
        const std::string minor = value.substr(d1 + 1, d2 - d1 - 1);
        const std::string patch = value.substr(d2 + 1);
        if (!s_AllDigits(major) || !s_AllDigits(minor) || !s_AllDigits(patch))
            continue;
        version = CSeqMaskerVersion(CSeqMaskerOstat::STAT_ALGO_COMPONENT_NAME,
                                    NStr::StringToInt(major), NStr::StringToInt(minor),
                                    NStr::StringToInt(patch));
        return;
    }
}

}  // namespace vorn
