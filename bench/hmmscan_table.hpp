// The yardstick's per-sequence hit table: target name, its accession, query
// name, its accession, the full sequence's e-value, then columns not read.
#ifndef BENCH_HMMSCAN_TABLE_HPP
#define BENCH_HMMSCAN_TABLE_HPP

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace bench {

struct STableHit {
    std::string target, query;
    double      evalue;
};

inline std::vector<STableHit> ReadHmmscanTable(const std::string& path)
{
    std::vector<STableHit> hits;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::string target, target_acc, query, query_acc;
        double evalue = 0;
        if (fields >> target >> target_acc >> query >> query_acc >> evalue)
            hits.push_back({target, query, evalue});
    }
    return hits;
}

}  // namespace bench

#endif
