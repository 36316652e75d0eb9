// Writes the README's example database: make_example_db DIR writes
// DIR/profiles (one profile volume) and DIR/query.fa.
// make_example_db --seeds BASE TITLE SEED.sto... writes the profile volume
// BASE from seed alignments of protein sequences, one family per file,
// named after the file.
#include "example_db.hpp"
#include "seed_db_writer.hpp"

#include <corelib/vornexpt.hpp>
#include <util/format_guess.hpp>

#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

const char kUsage[] = "usage: make_example_db DIR\n"
                      "       make_example_db --seeds BASE TITLE SEED.sto...\n";

// A profile is made of protein residues: the PSSM engine would read the
// letters of a nucleotide alignment as amino acids without a word.
void CheckProtein(const vorn::seqdb_test::SSeedAlignment& seed, const std::string& file)
{
    std::string residues;
    for (const auto& row : seed.rows)
        for (char c : row.second)
            if (c != '-')
                residues += c;
    if (vorn::CFormatGuess::SequenceType(residues.data(),
                                         static_cast<std::uint32_t>(residues.size()))
        != vorn::CFormatGuess::eProtein)
        throw std::runtime_error(file + " is not an alignment of protein sequences");
}

void WriteSeedDb(int argc, char** argv)
{
    std::vector<vorn::seqdb_test::SSeedAlignment> seeds;
    for (int i = 4; i < argc; ++i) {
        std::ifstream in(argv[i]);
        if (!in)
            throw std::runtime_error(std::string("cannot read ") + argv[i]);
        seeds.push_back(vorn::seqdb_test::ReadStockholm(
            in, std::filesystem::path(argv[i]).stem().string()));
        CheckProtein(seeds.back(), argv[i]);
    }
    // The volume's directory is made as the example's is; a failed write
    // leaves no directory it made behind.
    const std::filesystem::path dir = std::filesystem::path(argv[2]).parent_path();
    const bool made = !dir.empty() && std::filesystem::create_directories(dir);
    try {
        vorn::seqdb_test::WriteSeedProfileDatabase(argv[2], seeds, argv[3]);
    } catch (...) {
        std::error_code ignored;
        if (made && std::filesystem::is_empty(dir, ignored))
            std::filesystem::remove(dir, ignored);
        throw;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string first = argc > 1 ? argv[1] : "";
    if (first == "-h" || first == "--help") {
        std::cout << kUsage;
        return 0;
    }
    const bool seeds = first == "--seeds";
    // A word that looks like an option is not taken for a directory.
    if (seeds ? argc < 5 : argc != 2 || first.empty() || first[0] == '-') {
        std::cerr << kUsage;
        return 2;
    }
    try {
        if (seeds) {
            WriteSeedDb(argc, argv);
        } else {
            std::filesystem::create_directories(argv[1]);
            vorn::example_db::WriteExampleDb(argv[1], vorn::example_db::BuildExampleDb());
        }
    } catch (const vorn::CException& e) {
        // The message alone, on one line, without the exception's trace.
        std::cerr << "make_example_db: " << e.GetMsg() << "\n";
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "make_example_db: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
