/*
 * Builds statistics files as byte strings from one set of unit counts and thresholds, so that the
 * readers can be tested on equal data in each layout. The ASCII and binary forms list unit and
 * count pairs; the OAscii and OBinary forms first pass the counts through MakeHash, which lays
 * them out as hash cells and a values table. A header, when given, goes in front as text lines or
 * as a binary block. The temporary directory class puts such strings on disk and removes them when
 * it goes out of scope.
 */
#ifndef ALGO_WINMASK_TEST___STAT_FILES__HPP
#define ALGO_WINMASK_TEST___STAT_FILES__HPP

// Unit-count statistics files in the four formats, written from the
// readers' layouts, for tests and fuzz seeds.

#include <corelib/vornstr.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace vorn {
namespace winmask_test {

struct SStats {
    Uint1 k = 3;
    // The map yields units in ascending order, which the sorted unit sets rely on.
    std::map<Uint4, Uint4> counts;  // canonical unit -> count
    Uint4 t_low = 1, t_extend = 20, t_threshold = 40, t_high = 100;
};

inline void PutWord(std::string& s, Uint4 w)
{
    // Bytes go out as they lie in memory, so the files have the byte order of the machine.
    s.append(reinterpret_cast<const char*>(&w), 4);
}

/// The binary header block: mark 3, length, NUL-ended lines.
inline std::string BinHeader(const std::vector<std::string>& lines)
{
    std::string body;
    for (const std::string& l : lines)
        body += l + std::string(1, '\0');
    std::string s;
    PutWord(s, 3);
    // The length covers the lines with their NULs, not the two words before them: for "##x" it is
    // 4 and the block takes 12 bytes.
    PutWord(s, Uint4(body.size()));
    return s + body;
}

inline std::string TextHeader(const std::vector<std::string>& lines)
{
    std::string s;
    for (const std::string& l : lines)
        s += l + "\n";
    return s;
}

inline std::string AsciiFile(const SStats& st, const std::vector<std::string>& header = {})
{
    std::string s = TextHeader(header) + "# counts\n" + std::to_string(st.k) + "\n";
    char buf[64];
    for (const auto& c : st.counts) {
        // Units are hexadecimal and counts decimal, so unit 17 with count 7 becomes "11 7".
        std::snprintf(buf, sizeof buf, "%x %u\n", c.first, c.second);
        s += buf;
    }
    s += ">t_threshold " + std::to_string(st.t_threshold) + "\n>t_extend " +
         std::to_string(st.t_extend) + "\n>t_low " + std::to_string(st.t_low) +
         "\n>t_high " + std::to_string(st.t_high) + "\n";
    return s;
}

inline std::string BinaryFile(const SStats& st, const std::vector<std::string>& header = {})
{
    std::string s = header.empty() ? std::string() : BinHeader(header);
    PutWord(s, 0);
    PutWord(s, st.k);
    for (const auto& c : st.counts) {
        PutWord(s, c.first);
        PutWord(s, c.second);
    }
    // The values carry no names here, so their order is part of the format.
    for (Uint4 v : {st.t_low, st.t_extend, st.t_threshold, st.t_high})
        PutWord(s, v);
    return s;
}

/// Hash and values tables for key size h, offset 0 and shift 4.
struct SHash {
    Uint4 h, offset = 0, shift = 4;
    std::vector<Uint4> cells;
    std::vector<Uint2> values;
};

inline SHash MakeHash(const SStats& st, Uint4 h)
{
    SHash hs;
    hs.h = h;
    hs.cells.assign(size_t(1) << h, 0);
    std::map<Uint4, std::vector<std::pair<Uint4, Uint4>>> by_key;
    // The low h bits are the key and the rest goes into the entry. With h = 4, units 1 and 17
    // share key 1 with rests 0 and 1, while 21 has key 5 and rest 1.
    for (const auto& c : st.counts)
        by_key[c.first & ((1u << h) - 1)].push_back({c.first >> h, c.second});
    for (const auto& kv : by_key) {
        if (kv.second.size() == 1) {
            // Unit 21 with count 50 becomes (1 << 24) | (50 << 4) | 1. The lookup reads twelve
            // bits of count, so it must stay below 4096.
            hs.cells[kv.first] = (kv.second[0].first << 24) | (kv.second[0].second << 4) | 1;
        } else {
            // The index is taken before the entries are added, so it points to the first of them.
            // Four bits hold their number, so a key can have at most 15 units.
            hs.cells[kv.first] = (Uint4(hs.values.size()) << 4) | Uint4(kv.second.size());
            // Rest 1 with count 7 becomes 512 + 7 = 519. Counts must fit nine bits and rests
            // seven.
            for (const auto& e : kv.second)
                hs.values.push_back(Uint2((e.first << 9) | e.second));
        }
    }
    return hs;
}

inline std::string OAsciiFile(const SStats& st, Uint4 h,
                              const std::vector<std::string>& header = {})
{
    const SHash hs = MakeHash(st, h);
    // The closing "0 4" repeats the offset and shift of SHash and must change along with them.
    std::string s = TextHeader(header) + "AAAA\n" + std::to_string(st.k) + "\n" +
                    std::to_string(hs.values.size()) + " " + std::to_string(h) + " 0 4\n";
    for (Uint4 v : {st.t_low, st.t_extend, st.t_threshold, st.t_high})
        s += std::to_string(v) + "\n";
    for (Uint4 c : hs.cells)
        s += std::to_string(c) + "\n";
    for (Uint2 v : hs.values)
        s += std::to_string(v) + "\n";
    return s;
}

/// Format 1, or 2 with a bit array marking `marked` units when given.
inline std::string OBinaryFile(const SStats& st, Uint4 h, Uint4 format,
                               const std::vector<Uint4>* marked = nullptr,
                               const std::vector<std::string>& header = {})
{
    const SHash hs = MakeHash(st, h);
    std::string s = header.empty() ? std::string() : BinHeader(header);
    for (Uint4 v : {format, Uint4(st.k), Uint4(hs.values.size()), h, hs.offset, hs.shift,
                    st.t_low, st.t_extend, st.t_threshold, st.t_high})
        PutWord(s, v);
    if (format == 2) {
        PutWord(s, marked ? 1 : 0);
        if (marked) {
            // One bit for each of the 4^k units: k = 3 needs two words, while k = 2 gives none, so
            // nothing may be marked there.
            std::vector<Uint4> bits((size_t(1) << (2 * st.k)) / 32, 0);
            for (Uint4 u : *marked)
                bits[u / 32] |= 1u << (u % 32);
            for (Uint4 w : bits)
                PutWord(s, w);
        }
    }
    for (Uint4 c : hs.cells)
        PutWord(s, c);
    for (Uint2 v : hs.values)
        s.append(reinterpret_cast<const char*>(&v), 2);
    return s;
}

/// A temporary directory that goes with its files.
class CTempDir
{
public:
    CTempDir(void)
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/winmask_XXXXXX";
        // mkdtemp writes the final name over the X's, so it needs a writable buffer that ends in
        // NUL.
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        if (!mkdtemp(buf.data()))
            throw std::runtime_error("cannot create a temporary directory");
        m_Path = buf.data();
    }
    ~CTempDir(void)
    {
        std::error_code ignored;
        // The form with an error code reports failure without throwing a filesystem error from the
        // destructor.
        std::filesystem::remove_all(m_Path, ignored);
    }
    const std::string& Path(void) const { return m_Path; }
    std::string Write(const std::string& name, const std::string& bytes) const
    {
        const std::string path = m_Path + "/" + name;
        // The stream is a temporary that closes at the end of this statement, so the file can be
        // read once the path is returned.
        std::ofstream(path.c_str(), std::ios::binary) << bytes;
        return path;
    }

private:
    std::string m_Path;
};

}  // namespace winmask_test
}  // namespace vorn

#endif
