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

std::string s_Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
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
    const std::string pin = s_Read(base + ".pin"), psq = s_Read(base + ".psq");
    WriteBytes(out + "/index_file/protein_volume", s_IndexInput(pin, psq));
    WriteBytes(out + "/index_file/truncated_index", s_IndexInput(pin.substr(0, 30), psq));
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
    WriteBytes(out + "/alias_file/totals", std::string(1, '\0') + s_Read(a + ".pal"));
    WriteAliasFile(a, {"b", "\"v\""}, "", {{"TILIST", "t"}});
    WriteBytes(out + "/alias_file/quoted_names", std::string(1, '\0') + s_Read(a + ".pal"));
    WriteBytes(out + "/alias_file/lines",
               std::string(1, '\0') + "  # comment\r\n\tTAB x\nTITLE\t one \t\nDBLIST v\nDBLIST b");
    WriteBytes(out + "/alias_file/self", std::string(1, '\0') + "DBLIST a b\n");
    WriteBytes(out + "/alias_file/alias_set",
               std::string(1, '\1') + "ignored\nALIAS_FILE a.pal\nTITLE in the set\nDBLIST v c\n"
                                      "  ALIAS_FILE c.pal\nDBLIST b\n");
    return 0;
}
