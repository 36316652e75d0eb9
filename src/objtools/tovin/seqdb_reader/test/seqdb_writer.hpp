#ifndef OBJTOOLS_TOVIN_SEQDB_READER_TEST___SEQDB_WRITER__HPP
#define OBJTOOLS_TOVIN_SEQDB_READER_TEST___SEQDB_WRITER__HPP

// Test tooling: writes whole profile databases.  The profile files come
// from SRpsFixture::Write; beside them go the index (".pin") and sequence
// (".psq") files of the volume, the ".wcounts" and ".obsr" files, and alias
// files (".pal") over several volumes.  No header file (".phr") is written
// yet: every header offset is 0.

#include "rps_fixture.hpp"

#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace vorn {
namespace seqdb_test {

using tovin_test::SRpsFixture;

/// Volume dates are arguments, so that reports made from a database can be
/// reproduced; this one serves when a test does not care.
inline const char* DefaultDate(void)
{
    return "Jan 1, 2026  12:00 AM";
}

inline void AppendBE32(std::string& out, std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((v >> shift) & 0xFF);
}

inline void AppendLE64(std::string& out, std::uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

inline void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

/// A protein index file over sequences of the given lengths, each stored
/// with one separator byte after a leading 0 byte.
inline std::string ProteinIndexBytes(const std::string& title, const std::string& date,
                                     const std::vector<std::uint32_t>& lengths)
{
    std::uint64_t total = 0;
    std::uint32_t longest = 0;
    for (std::uint32_t n : lengths) {
        total += n;
        longest = std::max(longest, n);
    }
    std::string pin;
    AppendBE32(pin, 4);  // version
    AppendBE32(pin, 1);  // protein
    AppendBE32(pin, static_cast<std::uint32_t>(title.size()));
    pin += title;
    AppendBE32(pin, static_cast<std::uint32_t>(date.size()));
    pin += date;
    AppendBE32(pin, static_cast<std::uint32_t>(lengths.size()));
    AppendLE64(pin, total);
    AppendBE32(pin, longest);
    for (size_t k = 0; k <= lengths.size(); ++k)
        AppendBE32(pin, 0);  // no headers yet
    std::uint32_t offset = 1;
    AppendBE32(pin, offset);
    for (std::uint32_t n : lengths)
        AppendBE32(pin, offset += n + 1);
    return pin;
}

/// The sequence file matching ProteinIndexBytes.
inline std::string ProteinSequenceBytes(const std::vector<std::vector<std::uint8_t>>& residues)
{
    std::string psq(1, '\0');
    for (const auto& r : residues) {
        psq.append(r.begin(), r.end());
        psq += '\0';
    }
    return psq;
}

/// One volume: the profile files of `fixture`, and its index and sequence
/// files with `consensus[k]` as the residues of profile k.
inline void WriteProfileVolume(const std::string& base, const SRpsFixture& fixture,
                               const std::vector<std::vector<std::uint8_t>>& consensus,
                               const std::string& title, const std::string& date = DefaultDate())
{
    if (consensus.size() != fixture.profiles.size())
        throw std::runtime_error("one consensus per profile is needed for " + base);
    std::vector<std::uint32_t> lengths;
    for (size_t k = 0; k < consensus.size(); ++k) {
        // The traceback drops a hit whose residues and profile differ in length.
        if (consensus[k].size() != fixture.profiles[k].size())
            throw std::runtime_error("consensus " + std::to_string(k) + " of " + base
                                     + " is not as long as its profile");
        lengths.push_back(static_cast<std::uint32_t>(consensus[k].size()));
    }
    fixture.Write(base);
    WriteBytes(base + ".pin", ProteinIndexBytes(title, date, lengths));
    WriteBytes(base + ".psq", ProteinSequenceBytes(consensus));
    std::string magic(4, '\0');
    const std::int32_t m = fixture.Magic();
    memcpy(&magic[0], &m, 4);
    WriteBytes(base + ".wcounts", magic);
    WriteBytes(base + ".obsr", magic);
}

/// A fixture of consensus profiles (see tovin_test::ConsensusProfile).
inline SRpsFixture ConsensusFixture(const std::vector<std::vector<std::uint8_t>>& consensus)
{
    SRpsFixture fixture;
    for (const auto& c : consensus)
        fixture.profiles.push_back(tovin_test::ConsensusProfile(c));
    return fixture;
}

/// Volume `i` of a database: zero-padded, so that file-name order and
/// numeric order agree.
inline std::string VolumeName(const std::string& name, int i)
{
    return name + "." + (i < 10 ? "0" : "") + std::to_string(i);
}

/// An alias file `path` + ".pal" listing `dblist`, with its title (when
/// not empty) and further key and value lines.
inline void WriteAliasFile(const std::string& path, const std::vector<std::string>& dblist,
                           const std::string& title,
                           const std::vector<std::pair<std::string, std::string>>& extra = {})
{
    std::string text = "# alias file\n";
    if (!title.empty())
        text += "TITLE " + title + "\n";
    text += "DBLIST";
    for (const std::string& n : dblist)
        text += " " + (n.find(' ') != std::string::npos ? "\"" + n + "\"" : n);
    text += "\n";
    for (const auto& kv : extra)
        text += kv.first + " " + kv.second + "\n";
    WriteBytes(path + ".pal", text);
}

/// A nucleotide sequence as stored: packed bases, the last byte holding
/// its base count, and the ambiguity words.
struct SNucleotideSeq {
    std::string                packed;
    std::vector<std::uint32_t> amb;
};

inline SNucleotideSeq AllAdenine(int n)
{
    SNucleotideSeq s;
    s.packed.assign(n / 4, '\0');
    s.packed += static_cast<char>(n % 4);
    return s;
}

/// A nucleotide volume (".nin", ".nsq") of hand-made sequences, for the
/// reader's own tests: the profile databases are protein.
inline void WriteNucleotideVolume(const std::string& base, const std::vector<SNucleotideSeq>& seqs)
{
    std::string nsq, pin;
    std::vector<std::uint32_t> seq_off, amb_off;
    std::uint64_t total = 0;
    for (const SNucleotideSeq& s : seqs) {
        seq_off.push_back(static_cast<std::uint32_t>(nsq.size()));
        nsq += s.packed;
        amb_off.push_back(static_cast<std::uint32_t>(nsq.size()));
        for (std::uint32_t w : s.amb)
            AppendBE32(nsq, w);
        total += 4 * (s.packed.size() - 1) + (s.packed.back() & 3);
    }
    seq_off.push_back(static_cast<std::uint32_t>(nsq.size()));
    amb_off.push_back(static_cast<std::uint32_t>(nsq.size()));
    for (std::uint32_t w : {4u, 0u, 0u, 0u, static_cast<std::uint32_t>(seqs.size())})
        AppendBE32(pin, w);  // version, nucleotide, empty title and date, N
    AppendLE64(pin, total);
    AppendBE32(pin, 0);
    for (size_t k = 0; k <= seqs.size(); ++k)
        AppendBE32(pin, 0);
    for (std::uint32_t o : seq_off)
        AppendBE32(pin, o);
    for (std::uint32_t o : amb_off)
        AppendBE32(pin, o);
    WriteBytes(base + ".nin", pin);
    WriteBytes(base + ".nsq", nsq);
}

struct SProfileVolume {
    std::vector<std::vector<std::uint8_t>> consensus;
    std::string                            title;
};

/// A database `dir`/`name` of consensus-profile volumes: one volume under
/// the name itself, or several named by VolumeName behind `name`.pal.
/// Answers the volume paths in OID order.
inline std::vector<std::string> WriteProfileDatabase(const std::string& dir,
                                                     const std::string& name,
                                                     const std::vector<SProfileVolume>& volumes,
                                                     const std::string& title = std::string(),
                                                     const std::string& date = DefaultDate())
{
    std::vector<std::string> paths, dblist;
    for (size_t i = 0; i < volumes.size(); ++i) {
        const std::string vol = volumes.size() == 1 ? name : VolumeName(name, int(i));
        paths.push_back(dir + "/" + vol);
        dblist.push_back(vol);
        WriteProfileVolume(paths.back(), ConsensusFixture(volumes[i].consensus),
                           volumes[i].consensus, volumes[i].title, date);
    }
    if (volumes.size() != 1)
        WriteAliasFile(dir + "/" + name, dblist, title);
    return paths;
}

}  // namespace seqdb_test
}  // namespace vorn

#endif
