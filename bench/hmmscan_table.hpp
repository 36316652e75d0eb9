// The yardstick's per-sequence hit table: target name, its accession, query
// name, its accession, the full sequence's e-value and score, its bias, the
// best domain's e-value, score and bias, the expected number of domains, then
// the counts of regions, clusters, overlaps, envelopes, domains defined,
// domains reported and domains included, and the description, not read.
#ifndef BENCH_HMMSCAN_TABLE_HPP
#define BENCH_HMMSCAN_TABLE_HPP

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace bench {

struct STableHit {
    std::string target, query;
    double      evalue = 0;
    double      score = 0;        // bits, the full sequence
    double      best_evalue = 0;  // the best domain alone
    int         domains = 0;      // domains reported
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
        std::string target_acc, query_acc;
        STableHit hit;
        double bias = 0, best_score = 0, best_bias = 0, expected = 0;
        int regions = 0, clusters = 0, overlaps = 0, envelopes = 0, defined = 0;
        if (!(fields >> hit.target >> target_acc >> hit.query >> query_acc >> hit.evalue))
            continue;
        if (fields >> hit.score >> bias >> hit.best_evalue >> best_score >> best_bias
            >> expected >> regions >> clusters >> overlaps >> envelopes >> defined)
            fields >> hit.domains;
        hits.push_back(hit);
    }
    return hits;
}

}  // namespace bench

#endif
