// Writes the README's example database: make_example_db DIR writes
// DIR/profiles (one profile volume) and DIR/query.fa.
#include "example_db.hpp"

#include <exception>
#include <filesystem>
#include <iostream>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: make_example_db DIR\n";
        return 2;
    }
    try {
        std::filesystem::create_directories(argv[1]);
        vorn::example_db::WriteExampleDb(argv[1], vorn::example_db::BuildExampleDb());
    } catch (const std::exception& e) {
        std::cerr << "make_example_db: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
