// Writes the README's example database: make_example_db DIR writes
// DIR/profiles (one profile volume) and DIR/query.fa.
// make_example_db --seeds BASE TITLE SEED.sto... writes the profile volume
// BASE from seed alignments, one family per file, named after the file.
#include "example_db.hpp"
#include "seed_db_writer.hpp"

#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

void WriteSeedDb(int argc, char** argv)
{
    std::vector<vorn::seqdb_test::SSeedAlignment> seeds;
    for (int i = 4; i < argc; ++i) {
        std::ifstream in(argv[i]);
        if (!in)
            throw std::runtime_error(std::string("cannot read ") + argv[i]);
        seeds.push_back(vorn::seqdb_test::ReadStockholm(
            in, std::filesystem::path(argv[i]).stem().string()));
    }
    vorn::seqdb_test::WriteSeedProfileDatabase(argv[2], seeds, argv[3]);
}

} // namespace

int main(int argc, char** argv)
{
    const bool seeds = argc >= 5 && std::string(argv[1]) == "--seeds";
    if (argc != 2 && !seeds) {
        std::cerr << "usage: make_example_db DIR\n"
                     "       make_example_db --seeds BASE TITLE SEED.sto...\n";
        return 2;
    }
    try {
        if (seeds) {
            WriteSeedDb(argc, argv);
        } else {
            std::filesystem::create_directories(argv[1]);
            vorn::example_db::WriteExampleDb(argv[1], vorn::example_db::BuildExampleDb());
        }
    } catch (const std::exception& e) {
        std::cerr << "make_example_db: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
