// Writes the seed inputs of the reader's fuzz targets from databases made
// by the test writer.
//
// Usage: seqdb_make_fuzz_corpus <fuzz/seqdb_reader/corpus>

#include "seqdb_writer.hpp"

#include <fstream>
#include <iostream>
#include <iterator>

using namespace vorn;
using namespace vorn::seqdb_test;

namespace {

// Binary mode keeps bytes such as CR LF as they are on platforms that translate text. A path that
// cannot be opened gives an empty string, not an error.
std::string s_Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The header target's input: flags, the entry count, the entry lengths,
// the header file.
std::string s_HeaderInput(int flags, const std::vector<std::string>& entries, size_t cut = 0)
{
    // The count is stored less one in a single byte, so 1 to 256 entries can be expressed and an
    // empty list cannot.
    std::string in(1, static_cast<char>(flags));
    in += static_cast<char>(entries.size() - 1);
    std::string phr;
    for (const std::string& e : entries) {
        in += static_cast<char>(e.size() & 0xFF);
        in += static_cast<char>((e.size() >> 8) & 0xFF);
        phr += e;
    }
    // The cut shortens only the header bytes; the entry lengths already written still state the
    // full sizes.
    return in + phr.substr(0, phr.size() - cut);
}

// The index target's input: the index length, the index, the sequences.
std::string s_IndexInput(const std::string& index, const std::string& sequences)
{
    std::string in;
    in += static_cast<char>(index.size() & 0xFF);
    in += static_cast<char>((index.size() >> 8) & 0xFF);
    return in + index + sequences;
}

}  // namespace

// Builds the inputs in memory or through files in a temporary directory, and writes them under one
// subdirectory per fuzz target. Returns 2 when the corpus directory is not given as the sole
// argument.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: " << argv[0] << " <corpus directory>\n";
        return 2;
    }
    const std::string out = argv[1];
    tovin_test::CTempDir tmp;
    const std::string base = tmp.Path() + "/v";

    const std::vector<std::vector<std::uint8_t>> consensus = {
        {1, 2, 3, 4}, {5, 6}, {7, 8, 9, 10, 11, 12, 13}};
    WriteProfileVolume(base, ConsensusFixture(consensus), consensus, "three profiles");
    // Read both files now: the empty volume below is written to the same base name and replaces
    // them.
    const std::string pin = s_Read(base + ".pin"), psq = s_Read(base + ".psq");
    WriteBytes(out + "/index_file/protein_volume", s_IndexInput(pin, psq));
    // The length prefix is taken from the shortened string, so it says 30 and the sequences follow
    // directly after those 30 bytes.
    WriteBytes(out + "/index_file/truncated_index", s_IndexInput(pin.substr(0, 30), psq));
    // Here the index stays whole and still describes sequences that the 7 remaining bytes cannot
    // hold.
    WriteBytes(out + "/index_file/short_sequences", s_IndexInput(pin, psq.substr(0, 7)));

    WriteProfileVolume(base, SRpsFixture(), {}, "", "");
    WriteBytes(out + "/index_file/empty_volume",
               s_IndexInput(s_Read(base + ".pin"), s_Read(base + ".psq")));

    SNucleotideSeq with_runs = {std::string("\x1B\x01", 2), {1, 0xF0000004u}};
    SNucleotideSeq new_runs = {std::string("\x1B\xE4\x82", 3), {0x80000002u, 0xF0010000u, 3}};
    SNucleotideSeq long_seq = AllAdenine(10241);
    long_seq.amb = {1, 0xF2000009u};
    WriteNucleotideVolume(base, {with_runs, new_runs, long_seq});
    WriteBytes(out + "/index_file/nucleotide_volume",
               s_IndexInput(s_Read(base + ".nin"), s_Read(base + ".nsq")));

    // Alias files over the volume "v" and the alias file "b" beside them.
    const std::string a = tmp.Path() + "/a";
    WriteAliasFile(a, {"v", "b"}, "totals",
                   {{"NSEQ", "5"}, {"LENGTH", "9"}, {"STATS_NSEQ", "3000000000"},
                    {"STATS_TOTLEN", "12"}, {"MEMB_BIT", "1"}, {"MIN_SEQ_LENGTH", "2"},
                    {"MASKLIST", "m1 \"m 2\""}, {"GILIST", "g"}});
    // The leading byte is 0 for the text of a single alias file and 1 for the alias set below.
    WriteBytes(out + "/alias_file/totals", std::string(1, '\0') + s_Read(a + ".pal"));
    WriteAliasFile(a, {"b", "\"v\""}, "", {{"TILIST", "t"}});
    WriteBytes(out + "/alias_file/quoted_names", std::string(1, '\0') + s_Read(a + ".pal"));
    // Mixes an indented comment, a CR LF ending, tabs and trailing blanks, a repeated DBLIST and a
    // last line without a newline.
    WriteBytes(out + "/alias_file/lines",
               std::string(1, '\0') + "  # comment\r\n\tTAB x\nTITLE\t one \t\nDBLIST v\nDBLIST b");
    // The list names "a", the base name the alias files above were written under.
    WriteBytes(out + "/alias_file/self", std::string(1, '\0') + "DBLIST a b\n");
    // One text holds two members: a.pal lists "c", which the indented second ALIAS_FILE line
    // defines. The first line stands before any member.
    WriteBytes(out + "/alias_file/alias_set",
               std::string(1, '\1') + "ignored\nALIAS_FILE a.pal\nTITLE in the set\nDBLIST v c\n"
                                      "  ALIAS_FILE c.pal\nDBLIST b\n");

    // OID-to-GI files for a volume of 8 sequences.
    WriteBytes(out + "/oid_gi_file/three_entries", OidToGiBytes(8, 3, {100, 101, 102}));
    // States a count of 1000 but supplies just two GIs.
    WriteBytes(out + "/oid_gi_file/count_past_the_end", OidToGiBytes(4, 1000, {200, 201}));
    // Keeps the first 8 bytes of a built file and replaces the rest with the bytes of 0x7FFFFFFF
    // and twenty bytes of 8.
    WriteBytes(out + "/oid_gi_file/huge_entries", OidToGiBytes(4, 8, {1}).substr(0, 8)
                                                      + std::string("\x7f\xff\xff\xff", 4)
                                                      + std::string(20, '\x08'));

    // OID mask files over a volume of 40 sequences.
    std::string mask;
    // OIDs start at 0, so 39 is the last of 40 sequences. Forty bits need two 32-bit words, hence
    // the eight bytes that follow.
    AppendBE32(mask, 39);
    // The explicit length keeps the zero bytes; without it the string would end after the second
    // byte.
    mask += std::string("\xA0\x01\x00\xFF\x80\x00\x00\x00", 8);
    WriteBytes(out + "/oid_mask_file/every_word", mask);
    // Six bytes are the 4-byte header and 16 bits of mask, too few for 40 OIDs.
    WriteBytes(out + "/oid_mask_file/count_past_the_end", mask.substr(0, 6));
    WriteBytes(out + "/oid_mask_file/header_only", mask.substr(0, 4));

    // Identifier list files behind a byte choosing the reader.
    std::string gil;
    // After the first word come the count, 3, and the GIs 5, 3 and 9, deliberately out of order.
    for (std::uint32_t w : {0xFFFFFFFFu, 3u, 5u, 3u, 9u})
        AppendBE32(gil, w);
    std::string til;
    // The count of 2 is followed by four words, two for each identifier.
    for (std::uint32_t w : {0xFFFFFFFCu, 2u, 1u, 2u, 0u, 3u})
        AppendBE32(til, w);
    // The leading byte is 0 for GIs, 1 for TIs, 2 for sequence ids and 3 for a mixed list.
    WriteBytes(out + "/id_list_file/binary_gis", std::string(1, '\0') + gil);
    WriteBytes(out + "/id_list_file/text_gis", std::string(1, '\0') + "12\r\n#56\n0\n34");
    WriteBytes(out + "/id_list_file/binary_tis", std::string(1, '\1') + til);
    // 5000000000 is above 4294967295, so it does not fit in 32 bits.
    WriteBytes(out + "/id_list_file/text_tis", std::string(1, '\1') + "5000000000\n7");
    WriteBytes(out + "/id_list_file/seqids",
               std::string(1, '\2') + ">WP_000001.1\tgi|42\n# note\ngnl|ti|77 P12345");
    WriteBytes(out + "/id_list_file/mixed",
               std::string(1, '\3') + ">WP_000001.1\tgi|42\n# note\ngnl|ti|77 P12345");

    // Headers as the writer makes them, with membership bits, other-info
    // and text ids for the filters; a flags byte per seed.
    std::vector<std::string> entries;
    // The three headers differ in what a filter can see: membership values 1, 2 and 3, other-info
    // 55 only on the last and -1 on the others, and text ids only on the second and third.
    for (int k = 0; k < 3; ++k) {
        SProfileHeader h{"profile " + std::to_string(k), {}};
        if (k == 1)
            h.ids = {"qrb|WP_000001.1|", "gi|7"};
        if (k == 2)
            h.ids = {"sp|P12345.2|", "gi|2"};
        CRef<objects::CTovin_def_line_set> set = DeflineSet(k, h);
        set->Set().front()->SetMemberships().push_back(k + 1);
        set->Set().front()->SetOther_info().push_back(k == 2 ? 55 : -1);
        set->Set().front()->SetTaxid(9606);
        entries.push_back(BerBytes(*set));
    }
    // A fourth entry of zero length; the count byte is therefore 3.
    entries.push_back(std::string());
    WriteBytes(out + "/header_file/writer_volume", s_HeaderInput(0, entries));
    // The flags add up to 1 + 2 + 16 = 19 here and to 32 + 4 = 36 in the next seed.
    WriteBytes(out + "/header_file/later_volume_filtered", s_HeaderInput(1 | (1 << 1) | 16, entries));
    WriteBytes(out + "/header_file/negative_list", s_HeaderInput(32 | (2 << 1), entries));
    // The last entry is empty, so the 5 missing bytes come off the end of the third header.
    WriteBytes(out + "/header_file/cut_short", s_HeaderInput(1, entries, 5));

    // Identifier indexes: a kind byte, the index length, index and data.
    auto isam_input = [](int kind, const std::pair<std::string, std::string>& files) {
        std::string in(1, static_cast<char>(kind));
        in += static_cast<char>(files.first.size() & 0xFF);
        in += static_cast<char>((files.first.size() >> 8) & 0xFF);
        return in + files.first + files.second;
    };
    std::vector<std::pair<std::uint32_t, int>> gis;
    // Gives the pairs (10, 1) to (120, 12); at 4 keys a page these make three pages.
    for (int i = 1; i <= 12; ++i)
        gis.emplace_back(10 * i, i);
    WriteBytes(out + "/isam_files/numeric", isam_input(0, NumericIsamBytes(gis, 4)));
    WriteBytes(out + "/isam_files/numeric_one_page", isam_input(2, NumericIsamBytes(gis)));
    std::string long_data, long_index;
    for (std::uint64_t key : {5000000000ULL, 6000000000ULL, 7000000000ULL}) {
        // Each record is 12 bytes: the key's high word, its low word, then the value. For
        // 5000000000 these are 1, 705032704 and 5.
        AppendBE32(long_data, static_cast<std::uint32_t>(key >> 32));
        AppendBE32(long_data, static_cast<std::uint32_t>(key));
        AppendBE32(long_data, static_cast<std::uint32_t>(key / 1000000000));
    }
    for (std::uint32_t w : {1u, 5u, static_cast<std::uint32_t>(long_data.size()), 3u, 2u, 2u,
                            0u, 0u, 0u})
        AppendBE32(long_index, w);
    // Copies the first and third records, keys 5000000000 and 7000000000, as the index's samples;
    // offset 24 skips two 12-byte records.
    long_index += long_data.substr(0, 12) + long_data.substr(24, 12);
    WriteBytes(out + "/isam_files/long_keys", isam_input(2, {long_index, long_data}));
    // "dup" occurs five times, so with 3 terms a page its entries must spread over more than one
    // page.
    const std::vector<std::pair<std::string, int>> terms = {
        {"aa", 0}, {"bb", 1}, {"CC", 2}, {"dup", 3}, {"dup", 4}, {"dup", 5}, {"dup", 6},
        {"dup", 7}, {"zz", 8}, {"4294967295", 9}, {"xy123", 10}, {"vb|q1|", 11},
        {"wp_000001.1", 12}, {"wp_000001", 12}};
    WriteBytes(out + "/isam_files/text_pages", isam_input(1, StringIsamBytes(terms, 3)));
    WriteBytes(out + "/isam_files/text_one_page", isam_input(1, StringIsamBytes(terms)));
    // Page sizes whose products with a page number leave 32 bits.
    auto huge_pages = [](std::pair<std::string, std::string> files) {
        // Byte 20 is the top byte of the sixth big-endian word. A page size of 4 there becomes
        // 0x5C000004, or 1543503876, and three times that is 4630511628, past 32 bits. The pair is
        // passed by value, so the caller's bytes are unchanged.
        files.first[20] = '\x5C';
        return files;
    };
    WriteBytes(out + "/isam_files/numeric_huge_pages",
               isam_input(0, huge_pages(NumericIsamBytes(gis, 4))));
    WriteBytes(out + "/isam_files/text_huge_pages",
               isam_input(1, huge_pages(StringIsamBytes(terms, 3))));
    // Column files and GI-keyed mask sets behind the lengths of their
    // first files (16 bits each, little endian).
    auto le16 = [](size_t n) {
        // A length of 300 becomes the bytes 0x2C and 0x01. Higher bits are dropped, so a prefixed
        // file must stay below 65536 bytes.
        return std::string(1, static_cast<char>(n & 0xFF)) + static_cast<char>((n >> 8) & 0xFF);
    };
    for (const auto& c :
         {std::make_pair(std::string("three_oids"),
                         ColumnBytes("T", {{"key", "v"}, {"a", "b"}}, {"12345", "", "abcdefg"})),
          std::make_pair(std::string("no_oids"), ColumnBytes("T", {}, {}))})
        WriteBytes(out + "/column_files/" + c.first,
                   le16(c.second.first.size()) + c.second.first + c.second.second);
    // Five GIs at two a page fill two pages and leave one GI on the third.
    const SGiMaskFiles three_pages = GiMaskBytes(
        "20:w", {{1, {{0, 1}}}, {2, {{1, 3}, {4, 5}}}, {4, {{2, 3}}}, {5, {{0, 4}}}, {8, {{1, 2}}}},
        2);
    const SGiMaskFiles one_page = GiMaskBytes("20:w", {{3, {{0, 2}}}}, 4);
    for (const auto& m : {std::make_pair(std::string("three_pages"), three_pages),
                          std::make_pair(std::string("one_page"), one_page)})
        WriteBytes(out + "/gi_mask_files/" + m.first, le16(m.second.index.size())
                                                          + le16(m.second.offsets.size())
                                                          + m.second.index + m.second.offsets
                                                          + m.second.data);

    // Taxonomy name files: the index length, the index, the data.
    auto tax_input = [&](std::uint32_t magic, int count_delta,
                         const std::vector<std::pair<int, std::string>>& records) {
        std::string index, names;
        AppendBE32(index, magic);
        // count_delta makes the stated count differ from the records written: four records with a
        // delta of 1 are announced as five.
        AppendBE32(index, static_cast<std::uint32_t>(int(records.size()) + count_delta));
        // Zero bytes bring the header to 24 bytes; each record then adds 8, so four records make a
        // 56-byte index.
        index.append(16, '\0');
        for (const auto& r : records) {
            AppendBE32(index, static_cast<std::uint32_t>(r.first));
            // The offset must be taken before the name is appended. The first record gets 0 and
            // the second 34, the length of the first text. No end is stored.
            AppendBE32(index, static_cast<std::uint32_t>(names.size()));
            names += r.second;
        }
        return le16(index.size()) + index + names;
    };
    // Ids ascend, and the texts vary in their tabs: an empty second field, three empty fields in a
    // row, and a last record with two tabs where the others have three.
    const std::vector<std::pair<int, std::string>> taxa = {
        {562, "Escherichia coli\t\tE. coli\tBacteria"},
        {9606, "Homo sapiens\thuman\tprimates\tEukaryota"},
        {10116, "Rattus\t\t\t"},
        {20000, "Two\ttabs\tonly"}};
    WriteBytes(out + "/tax_files/four_records", tax_input(0x8739, 0, taxa));
    WriteBytes(out + "/tax_files/one_record", tax_input(0x8739, 0, {taxa[1]}));
    WriteBytes(out + "/tax_files/count_too_large", tax_input(0x8739, 1, taxa));
    // 0x3987 is 0x8739 with its two bytes swapped.
    WriteBytes(out + "/tax_files/wrong_magic", tax_input(0x3987, 0, taxa));

    // Binary GI and TI list files as they are.
    WriteBytes(out + "/binary_list_file/gis", gil);
    WriteBytes(out + "/binary_list_file/tis", til);
    std::string long_tis;
    // Same words as the TI list above except for the first, so the readers' choice rests on that
    // word alone.
    for (std::uint32_t w : {0xFFFFFFFEu, 2u, 1u, 2u, 0u, 3u})
        AppendBE32(long_tis, w);
    WriteBytes(out + "/binary_list_file/long_ids", long_tis);
    WriteBytes(out + "/binary_list_file/text", "12\n#5\n34\n");

    // Two index files behind the first one's length; the dates are read.
    const std::string jan = ProteinIndexBytes("one", "Jan 5, 2026  1:00 AM", {3, 2});
    const std::string feb = ProteinIndexBytes("two", "Feb 3, 2026  4:05 PM", {4});
    WriteBytes(out + "/volume_date/two_dates", le16(jan.size()) + jan + feb);
    WriteBytes(out + "/volume_date/one_bad_date",
               le16(jan.size()) + jan + ProteinIndexBytes("", "not a date", {1}));
    // The prefix and the data agree on 10 bytes, so the second index begins right where the first
    // one breaks off.
    WriteBytes(out + "/volume_date/cut_in_the_title", le16(10) + jan.substr(0, 10) + feb);

    // Mask-data columns of two volumes (2 and 3 sequences): three lengths,
    // then the index and data files of each volume.
    const std::string dust = "10:window=64";
    // Algorithm ids are local to a volume: the same description has id 3 here and id 5 in the
    // second volume, while id 1 stands for different descriptions in the two.
    const auto first = ColumnBytes("TovinDb/MaskData", {{"3", dust}, {"1", "20:"}},
                                   {MaskDataBlob({{1, {{0, 2}}}, {3, {{1, 4}, {6, 7}}}}), ""});
    // The literal is split after \x01 because a following "b" would be read as another hex digit
    // of the escape.
    const auto second =
        ColumnBytes("TovinDb/MaskData", {{"5", dust}, {"1", "30:a\x01" "b"}},
                    {MaskDataBlob({{5, {{2, 3}}}}), MaskDataBlob({{1, {{0, 5}}}}), ""});
    // Three lengths are enough for four files, as the second volume's data runs to the end of the
    // input.
    auto mask_input = [&](const std::pair<std::string, std::string>& a,
                          const std::pair<std::string, std::string>& b) {
        return le16(a.first.size()) + le16(a.second.size()) + le16(b.first.size()) + a.first
               + a.second + b.first + b.second;
    };
    WriteBytes(out + "/mask_data_column/two_volumes", mask_input(first, second));
    WriteBytes(out + "/mask_data_column/four_field_names",
               mask_input(ColumnBytes("TovinDb/MaskData", {{"2", "x:opt-a:prog:name"}}, {"", ""}),
                          ColumnBytes("TovinDb/MaskData", {{"4", "y:opt-b:prog:name"}},
                                      {"", "", MaskDataBlob({{4, {{1, 2}}}})})));
    // The empty pair makes the third length 0 and leaves nothing after the first volume's data.
    WriteBytes(out + "/mask_data_column/first_volume_only",
               mask_input(first, std::make_pair(std::string(), std::string())));
    return 0;
}
