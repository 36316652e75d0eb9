#ifndef OBJTOOLS_TOVIN_SEQDB_READER_TEST___SEQDB_WRITER__HPP
#define OBJTOOLS_TOVIN_SEQDB_READER_TEST___SEQDB_WRITER__HPP

// Test tooling: writes whole profile databases.  The profile files come
// from SRpsFixture::Write; beside them go the index (".pin"), header
// (".phr") and sequence (".psq") files of the volume, the string index of
// its non-ordinal ids (".psi", ".psd"), the ".wcounts" and ".obsr" files,
// and alias files (".pal") over several volumes.

#include "rps_fixture.hpp"

#include <objects/general/Dbtag.hpp>
#include <objects/general/Object_id.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqloc/Textseq_id.hpp>
#include <objects/tovindl/Tovin_def_line_set.hpp>
#include <serial/objostr.hpp>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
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
/// with one separator byte after a leading 0 byte, and the header offsets
/// (none: every header is empty).
inline std::string ProteinIndexBytes(const std::string& title, const std::string& date,
                                     const std::vector<std::uint32_t>& lengths,
                                     const std::vector<std::uint32_t>& hdr_offsets = {})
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
        AppendBE32(pin, k < hdr_offsets.size() ? hdr_offsets[k] : 0);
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

/// What the header of one profile says: its title and its ids besides the
/// ordinal one, in FASTA-style text ("qrb|WP_000001.1|", "gi|42").
struct SProfileHeader {
    std::string              title;
    std::vector<std::string> ids;
};

/// The ordinal id of local OID `k`: gnl|TV_ORD_ID|k.
inline CRef<objects::CSeq_id> OrdinalId(int k)
{
    CRef<objects::CSeq_id> id(new objects::CSeq_id);
    id->SetGeneral().SetDb("TV_ORD_ID");
    id->SetGeneral().SetTag().SetId(k);
    return id;
}

/// One definition line with the ordinal id of `k` first, then the ids.
inline CRef<objects::CTovin_def_line_set> DeflineSet(int k, const SProfileHeader& header)
{
    CRef<objects::CTovin_def_line> line(new objects::CTovin_def_line);
    line->SetTitle(header.title);
    line->SetSeqid().push_back(OrdinalId(k));
    for (const std::string& text : header.ids)
        line->SetSeqid().push_back(CRef<objects::CSeq_id>(new objects::CSeq_id(text)));
    CRef<objects::CTovin_def_line_set> set(new objects::CTovin_def_line_set);
    set->Set().push_back(line);
    return set;
}

inline std::string BerBytes(const CSerialObject& object)
{
    std::ostringstream out;
    {
        std::unique_ptr<CObjectOStream> os(CObjectOStream::Open(eSerial_AsnBinary, out));
        os->Write(&object, object.GetThisTypeInfo());
    }
    return out.str();
}

inline std::string LowerCase(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

/// The lookup keys of an id in the string index: an accession with and
/// without its version, other ids by their FASTA text; all lower case.
inline std::vector<std::string> StringIndexKeys(const objects::CSeq_id& id)
{
    const objects::CTextseq_id* text = id.GetTextseq_Id();
    if (!text || !text->IsSetAccession())
        return {LowerCase(id.AsFastaString())};
    const std::string acc = LowerCase(text->GetAccession());
    if (!text->IsSetVersion())
        return {acc};
    return {acc + "." + std::to_string(text->GetVersion()), acc};
}

/// A string index over (key, OID) terms: the index and the data file.
/// Keys are sorted lower-cased; `page_size` terms go to a page.
inline std::pair<std::string, std::string>
StringIsamBytes(std::vector<std::pair<std::string, int>> terms, int page_size = 64)
{
    for (auto& t : terms)
        t.first = LowerCase(t.first);
    std::stable_sort(terms.begin(), terms.end(),
                     [](const std::pair<std::string, int>& a,
                        const std::pair<std::string, int>& b) { return a.first < b.first; });
    std::string data;
    std::vector<std::uint32_t> page_offsets;
    std::vector<std::string> samples;
    std::uint32_t max_line = 0;
    for (size_t i = 0; i < terms.size(); ++i) {
        if (i % page_size == 0) {
            page_offsets.push_back(static_cast<std::uint32_t>(data.size()));
            samples.push_back(terms[i].first);
        }
        const std::string line = terms[i].first + '\x02' + std::to_string(terms[i].second) + '\n';
        max_line = std::max<std::uint32_t>(max_line, static_cast<std::uint32_t>(line.size()));
        data += line;
    }
    page_offsets.push_back(static_cast<std::uint32_t>(data.size()));
    const std::uint32_t num_samples = static_cast<std::uint32_t>(samples.size());
    std::string index;
    for (std::uint32_t w : {1u, 2u, static_cast<std::uint32_t>(data.size()),
                            static_cast<std::uint32_t>(terms.size()), num_samples,
                            static_cast<std::uint32_t>(page_size), max_line, 0u, 0u})
        AppendBE32(index, w);
    for (std::uint32_t o : page_offsets)
        AppendBE32(index, o);
    std::uint32_t key_at = static_cast<std::uint32_t>(index.size() + 4 * samples.size());
    for (const std::string& s : samples) {
        AppendBE32(index, key_at);
        key_at += static_cast<std::uint32_t>(s.size() + 1);
    }
    for (const std::string& s : samples)
        index += s + '\x02';
    return {index, data};
}

/// A numeric index over (key, OID) terms sorted by key, 32-bit keys.
inline std::pair<std::string, std::string>
NumericIsamBytes(std::vector<std::pair<std::uint32_t, int>> terms, int page_size = 256)
{
    std::stable_sort(terms.begin(), terms.end());
    std::string data, samples;
    for (size_t i = 0; i < terms.size(); ++i) {
        std::string term;
        AppendBE32(term, terms[i].first);
        AppendBE32(term, static_cast<std::uint32_t>(terms[i].second));
        if (i % page_size == 0)
            samples += term;
        data += term;
    }
    std::string index;
    for (std::uint32_t w : {1u, 0u, static_cast<std::uint32_t>(data.size()),
                            static_cast<std::uint32_t>(terms.size()),
                            static_cast<std::uint32_t>(samples.size() / 8),
                            static_cast<std::uint32_t>(page_size), 0u, 0u, 0u})
        AppendBE32(index, w);
    return {index + samples, data};
}

/// An OID-to-GI file (".pog"): entry size and count in the header, then
/// `gis` in entries of `size` bytes (at least 4).
inline std::string OidToGiBytes(int size, int count, const std::vector<std::uint32_t>& gis)
{
    std::string bytes(8, '\0');
    AppendBE32(bytes, static_cast<std::uint32_t>(size));
    AppendBE32(bytes, static_cast<std::uint32_t>(count));
    bytes.append(16, '\0');
    for (std::uint32_t gi : gis) {
        AppendBE32(bytes, gi);
        bytes.append(static_cast<size_t>(size - 4), '\0');
    }
    return bytes;
}

/// A non-negative variable-length integer of the column files: 7-bit
/// groups with the high bit set, then the low 6 bits.
inline void AppendVarInt(std::string& out, std::uint64_t v)
{
    std::string groups;
    for (std::uint64_t m = v >> 6; m; m >>= 7)
        groups.insert(groups.begin(), static_cast<char>(0x80 | (m & 0x7F)));
    out += groups;
    out += static_cast<char>(v & 0x3F);
}

inline void AppendVarString(std::string& out, const std::string& s)
{
    AppendVarInt(out, s.size());
    out += s;
}

/// The index and data file of a column with one blob per OID.
inline std::pair<std::string, std::string>
ColumnBytes(const std::string& title, const std::vector<std::pair<std::string, std::string>>& meta,
            const std::vector<std::string>& blobs, const std::string& date = "Jan 1, 2026  1:00 AM")
{
    std::string strings;
    AppendVarString(strings, title);
    AppendVarString(strings, date);
    std::string metadata;
    AppendVarInt(metadata, meta.size());
    for (const auto& kv : meta) {
        AppendVarString(metadata, kv.first);
        AppendVarString(metadata, kv.second);
    }
    const size_t meta_start = 32 + strings.size();
    // '#' up to an 8-byte boundary, closed by a zero byte.
    const size_t k = 8 - (meta_start + metadata.size()) % 8;
    metadata += std::string(k - 1, '#') + '\0';
    std::string data, offsets;
    for (const std::string& b : blobs) {
        AppendBE32(offsets, static_cast<std::uint32_t>(data.size()));
        data += b;
    }
    AppendBE32(offsets, static_cast<std::uint32_t>(data.size()));
    std::string index;
    for (std::uint32_t w : {1u, 1u, 4u, static_cast<std::uint32_t>(blobs.size())})
        AppendBE32(index, w);
    AppendBE32(index, 0);
    AppendBE32(index, static_cast<std::uint32_t>(data.size()));
    AppendBE32(index, static_cast<std::uint32_t>(meta_start));
    AppendBE32(index, static_cast<std::uint32_t>(meta_start + metadata.size()));
    return {index + strings + metadata + offsets, data};
}

/// A column of volume `base` (type letter `type`) under letter `x`:
/// files .<type><x>a and .<type><x>b.
inline void WriteColumn(const std::string& base, char type, char x, const std::string& title,
                        const std::vector<std::pair<std::string, std::string>>& meta,
                        const std::vector<std::string>& blobs)
{
    const auto files = ColumnBytes(title, meta, blobs);
    WriteBytes(base + "." + type + x + "a", files.first);
    WriteBytes(base + "." + type + x + "b", files.second);
}

/// One OID's blob of the mask-data column: per algorithm its id and its
/// ranges (begin, end), ranges little-endian.
inline std::string MaskDataBlob(
    const std::vector<std::pair<int, std::vector<std::pair<std::uint32_t, std::uint32_t>>>>& algos)
{
    std::string blob;
    AppendBE32(blob, static_cast<std::uint32_t>(algos.size()));
    for (const auto& a : algos) {
        AppendBE32(blob, static_cast<std::uint32_t>(a.first));
        AppendBE32(blob, static_cast<std::uint32_t>(a.second.size()));
        for (const auto& r : a.second)
            for (std::uint32_t v : {r.first, r.second})
                for (int shift = 0; shift < 32; shift += 8)
                    blob += static_cast<char>((v >> shift) & 0xFF);
    }
    return blob;
}

/// The files of a GI-keyed mask set over one data volume: index (.gni),
/// offsets (.gno) and data (.gnd).  `masks` maps GIs to their ranges;
/// `page_size` GIs go to a page of the offset file.
struct SGiMaskFiles {
    std::string index, offsets, data;
};

inline SGiMaskFiles GiMaskBytes(
    const std::string& desc,
    const std::vector<std::pair<int, std::vector<std::pair<std::uint32_t, std::uint32_t>>>>& masks,
    int page_size)
{
    auto host32 = [](std::string& out, std::uint32_t v) {
        out.append(reinterpret_cast<const char*>(&v), 4);
    };
    SGiMaskFiles f;
    std::vector<std::uint32_t> where;
    for (const auto& m : masks) {
        where.push_back(static_cast<std::uint32_t>(f.data.size()));
        host32(f.data, static_cast<std::uint32_t>(m.second.size()));
        for (const auto& r : m.second) {
            host32(f.data, r.first);
            host32(f.data, r.second);
        }
    }
    std::string index_gis, index_locs;
    const int n = static_cast<int>(masks.size());
    for (int start = 0; start < n; start += page_size) {
        const int end = std::min(n, start + page_size);
        for (int i = start; i < end; ++i)
            host32(f.offsets, static_cast<std::uint32_t>(masks[i].first));
        for (int i = start; i < end; ++i) {
            host32(f.offsets, 0);
            host32(f.offsets, where[i]);
        }
        host32(index_gis, static_cast<std::uint32_t>(masks[start].first));
        host32(index_locs, 0);
        host32(index_locs, where[start]);
    }
    std::string strings;
    AppendVarString(strings, desc);
    AppendVarString(strings, "Jan 1, 2026  1:00 AM");
    const std::uint32_t pages = static_cast<std::uint32_t>((n + page_size - 1) / page_size);
    for (std::uint32_t w : {1u, 1u, 4u, 8u, static_cast<std::uint32_t>(page_size), pages,
                            static_cast<std::uint32_t>(n),
                            static_cast<std::uint32_t>(32 + strings.size())})
        AppendBE32(f.index, w);
    f.index += strings + index_gis + index_locs;
    return f;
}

inline void WriteGiMask(const std::string& base, const SGiMaskFiles& f)
{
    WriteBytes(base + ".gni", f.index);
    WriteBytes(base + ".gno", f.offsets);
    WriteBytes(base + ".gnd", f.data);
}

/// The index, header and sequence files of one protein volume with
/// `residues[k]` as sequence k and `headers[k]` as its header ("profile k"
/// when missing).  Ids besides the ordinal ones also go into the string
/// index.
inline void WriteProteinVolume(const std::string& base,
                               const std::vector<std::vector<std::uint8_t>>& residues,
                               const std::string& title, const std::string& date = DefaultDate(),
                               const std::vector<SProfileHeader>& headers = {})
{
    std::vector<std::uint32_t> lengths, hdr_offsets;
    std::string phr;
    std::vector<std::pair<std::string, int>> string_terms;
    for (size_t k = 0; k < residues.size(); ++k) {
        lengths.push_back(static_cast<std::uint32_t>(residues[k].size()));
        SProfileHeader header;
        header.title = "profile " + std::to_string(k);
        if (k < headers.size())
            header = headers[k];
        CRef<objects::CTovin_def_line_set> set = DeflineSet(static_cast<int>(k), header);
        hdr_offsets.push_back(static_cast<std::uint32_t>(phr.size()));
        phr += BerBytes(*set);
        for (const CRef<objects::CSeq_id>& id : set->Get().front()->GetSeqid()) {
            if (id->IsGeneral() && id->GetGeneral().GetDb() == "TV_ORD_ID")
                continue;
            for (const std::string& key : StringIndexKeys(*id))
                string_terms.emplace_back(key, static_cast<int>(k));
        }
    }
    hdr_offsets.push_back(static_cast<std::uint32_t>(phr.size()));
    WriteBytes(base + ".pin", ProteinIndexBytes(title, date, lengths, hdr_offsets));
    WriteBytes(base + ".phr", phr);
    WriteBytes(base + ".psq", ProteinSequenceBytes(residues));
    if (!string_terms.empty()) {
        const auto isam = StringIsamBytes(string_terms);
        WriteBytes(base + ".psi", isam.first);
        WriteBytes(base + ".psd", isam.second);
    }
}

/// One volume: the profile files of `fixture`, and its protein volume
/// files (WriteProteinVolume) with `consensus[k]` as the residues of
/// profile k.
inline void WriteProfileVolume(const std::string& base, const SRpsFixture& fixture,
                               const std::vector<std::vector<std::uint8_t>>& consensus,
                               const std::string& title, const std::string& date = DefaultDate(),
                               const std::vector<SProfileHeader>& headers = {})
{
    if (consensus.size() != fixture.profiles.size())
        throw std::runtime_error("one consensus per profile is needed for " + base);
    for (size_t k = 0; k < consensus.size(); ++k) {
        // The traceback drops a hit whose residues and profile differ in length.
        if (consensus[k].size() != fixture.profiles[k].size())
            throw std::runtime_error("consensus " + std::to_string(k) + " of " + base
                                     + " is not as long as its profile");
    }
    fixture.Write(base);
    WriteProteinVolume(base, consensus, title, date, headers);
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
/// reader's own tests: the profile databases are protein.  With headers
/// (null: no definition lines) it writes ".nhr" too.
inline void WriteNucleotideVolume(const std::string& base, const std::vector<SNucleotideSeq>& seqs,
                                  const std::vector<CRef<objects::CTovin_def_line_set>>& headers = {})
{
    std::string nsq, pin, nhr;
    std::vector<std::uint32_t> seq_off, amb_off, hdr_off;
    for (const auto& h : headers) {
        hdr_off.push_back(static_cast<std::uint32_t>(nhr.size()));
        if (h)
            nhr += BerBytes(*h);
    }
    hdr_off.push_back(static_cast<std::uint32_t>(nhr.size()));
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
        AppendBE32(pin, k < hdr_off.size() ? hdr_off[k] : 0);
    for (std::uint32_t o : seq_off)
        AppendBE32(pin, o);
    for (std::uint32_t o : amb_off)
        AppendBE32(pin, o);
    WriteBytes(base + ".nin", pin);
    WriteBytes(base + ".nsq", nsq);
    if (!headers.empty())
        WriteBytes(base + ".nhr", nhr);
}

struct SProfileVolume {
    std::vector<std::vector<std::uint8_t>> consensus;
    std::string                            title;
    std::vector<SProfileHeader>            headers = {};  // "profile k" when missing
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
                           volumes[i].consensus, volumes[i].title, date, volumes[i].headers);
    }
    if (volumes.size() != 1)
        WriteAliasFile(dir + "/" + name, dblist, title);
    return paths;
}

}  // namespace seqdb_test
}  // namespace vorn

#endif
