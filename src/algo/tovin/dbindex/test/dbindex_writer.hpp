/*
 * Turns a short list of ACGT strings into the bytes of an index volume, builds super headers as
 * well, and can write either to disk. VolumeBytes lays the sections down in reading order: a
 * 44-byte header, the key table, the offset lists, then the subject map with the packed bases. The
 * lists come from ScanKeys, which a test can also call directly to compare the same hits with what
 * a loaded index returns. Words go out in the byte order of the machine that runs the code.
 */
#ifndef ALGO_TOVIN_DBINDEX_TEST___DBINDEX_WRITER__HPP
#define ALGO_TOVIN_DBINDEX_TEST___DBINDEX_WRITER__HPP

// Writes small index volumes in the on-disk layout, for the tests and the
// fuzz corpus: one chunk and one chunk group per subject.

#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace dbindex_test {

struct SVolumeSpec
{
    int                      version = 6;
    std::uint32_t            hkey_width = 4;
    std::uint32_t            stride = 1;
    std::uint32_t            ws_hint = 4;
    std::uint32_t            first_seq = 0;
    // A position divided by the stride has to stay below 2^group_bits, or it would carry into the
    // subject number that sits above it in an offset value.
    std::uint32_t            group_bits = 16;
    std::vector<std::string> subjects;   // letters ACGT
};

inline std::uint32_t Code(char c)
{
    switch (c) {
    case 'A': return 0;
    case 'C': return 1;
    case 'G': return 2;
    default:  return 3;
    }
}

// Number of binary digits in v, but at least 1: both 0 and 1 give 1, 5 gives 3 and 8 gives 4.
inline std::uint64_t CodeBits(std::uint64_t v)
{
    std::uint64_t b = 1;
    while ((v >> b) != 0)
        ++b;
    return b;
}

/// The offset values (with the subject and position each stands for) of
/// every key, as a plain scan of the subjects finds them.
struct SKeyHit
{
    std::uint32_t subject;
    std::uint32_t pos;   // position of the key's last base
};
typedef std::map<std::uint32_t, std::vector<SKeyHit>> TKeyHits;

inline TKeyHits ScanKeys(const SVolumeSpec& spec)
{
    TKeyHits hits;
    for (std::uint32_t s = 0; s < spec.subjects.size(); ++s) {
        const std::string& seq = spec.subjects[s];
        for (std::uint32_t p = spec.hkey_width - 1; p < seq.size(); ++p) {
            // Only last-base positions that are multiples of the stride are indexed, so dividing
            // them by the stride later loses nothing.
            if (p % spec.stride != 0)
                continue;
            // The first base ends up in the highest bits: ACGT becomes 00 01 10 11, which is 27.
            std::uint32_t key = 0;
            for (std::uint32_t k = p + 1 - spec.hkey_width; k <= p; ++k)
                key = (key << 2) | Code(seq[k]);
            hits[key].push_back({s, p});
        }
    }
    return hits;
}

inline void Put(std::string& out, std::uint32_t w)
{
    out.append(reinterpret_cast<const char*>(&w), 4);
}

inline std::string VolumeBytes(const SVolumeSpec& spec)
{
    const std::uint32_t n = std::uint32_t(spec.subjects.size());
    // Every real offset value starts at this bound, 4 for stride 1 and 64 for stride 5, which
    // keeps smaller nonzero values apart from offsets.
    const std::uint64_t min_offset = std::uint64_t(1) << (2 * CodeBits(spec.stride));
    std::string out(44, '\0');
    out[0] = char(spec.version);
    std::memcpy(&out[16], &spec.hkey_width, 4);
    std::memcpy(&out[20], &spec.stride, 4);
    std::memcpy(&out[24], &spec.ws_hint, 4);
    const std::uint32_t end_seq = spec.first_seq + n;
    std::memcpy(&out[28], &spec.first_seq, 4);
    std::memcpy(&out[36], &end_seq, 4);
    std::memcpy(&out[40], &n, 4);

    // Offset lists; index 0 is a placeholder, since entry 0 means "no list".
    const TKeyHits hits = ScanKeys(spec);
    std::vector<std::uint32_t> lists{0};
    // One entry for each possible key plus a last one that stays 0. Keys without hits keep 0 too.
    std::vector<std::uint32_t> table((std::size_t(1) << (2 * spec.hkey_width)) + 1, 0);
    for (const auto& key : hits) {
        table[key.first] = std::uint32_t(lists.size());
        // With stride 1 and 16 group bits, subject 1 at position 7 is stored as 4 + 65536 + 7 =
        // 65547.
        for (const SKeyHit& h : key.second)
            lists.push_back(std::uint32_t(min_offset + (std::uint64_t(h.subject) << spec.group_bits)
                                          + h.pos / spec.stride));
        // Zero ends the list; it can't be mistaken for an offset, since those are at least
        // min_offset.
        lists.push_back(0);
    }
    Put(out, std::uint32_t(lists.size()));
    for (std::uint32_t w : table)
        Put(out, w);
    for (std::uint32_t w : lists)
        Put(out, w);

    // Subject map.
    std::string store;
    std::vector<std::uint32_t> chunk_start, groups;
    for (const std::string& seq : spec.subjects) {
        chunk_start.push_back(std::uint32_t(store.size()));
        const std::uint32_t start = std::uint32_t(store.size());
        for (std::size_t i = 0; i < seq.size(); i += 4) {
            unsigned char byte = 0;
            // The first base goes into the top two bits. Places past the end of the sequence are
            // filled with 0, the code of A, so only the stored length tells padding from bases.
            for (std::size_t k = 0; k < 4; ++k)
                byte |= (i + k < seq.size() ? Code(seq[i + k]) : 0) << (6 - 2 * k);
            store += char(byte);
        }
        const std::uint32_t c = std::uint32_t(chunk_start.size() - 1);
        // Each group holds a half-open chunk range and a half-open byte range in the store.
        groups.insert(groups.end(), {c, c + 1, start, std::uint32_t(store.size())});
    }
    // This size covers the length array alone; the group bits written next are not counted in it.
    Put(out, 4 * n);
    Put(out, spec.group_bits);
    for (const std::string& seq : spec.subjects)
        Put(out, std::uint32_t(seq.size()));
    Put(out, std::uint32_t(4 * groups.size()));
    for (std::uint32_t w : groups)
        Put(out, w);
    // The chunk array holds one word more than the size names.
    Put(out, 4 * (n + 1) + 4 * (std::uint32_t(chunk_start.size()) - 1));
    // First chunk of each subject, counted from 1, with a closing entry n + 1.
    for (std::uint32_t s = 0; s <= n; ++s)
        Put(out, s + 1);
    for (std::uint32_t c : chunk_start)
        Put(out, c);
    Put(out, std::uint32_t(store.size()));
    // The size written above is the unpadded one. Padding adds one to four zero bytes, so 9 bytes
    // become 12 and 8 become 12 as well.
    store.resize(4 * (store.size() / 4 + 1), '\0');
    out += store;
    return out;
}

inline void WriteFile(const std::string& path, const std::string& bytes)
{
    // The temporary stream is closed at the end of this statement, so the file can be read as soon
    // as the function returns.
    std::ofstream(path, std::ios::binary) << bytes;
}

/// A super header: byte order, version, sequences, volumes.
inline std::string SuperHeaderBytes(std::uint32_t endianness, std::uint32_t version,
                                    std::uint32_t n_seq, std::uint32_t n_vol)
{
    std::string out;
    for (std::uint32_t w : {endianness, version, n_seq, n_vol})
        Put(out, w);
    return out;
}

} // namespace dbindex_test

#endif
