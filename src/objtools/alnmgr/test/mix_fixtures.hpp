#ifndef OBJTOOLS_ALNMGR_TEST_MIX_FIXTURES__HPP
#define OBJTOOLS_ALNMGR_TEST_MIX_FIXTURES__HPP

// Dense-segs for the mixer tests, written as the rows they align.

#include "aln_fixtures.hpp"

#include <objtools/alnmgr/alnmix.hpp>
#include <objtools/alnmgr/alnsegments.hpp>

#include <string>

namespace vorn {
namespace objects {
namespace test {

/// ids: "a b c" (local names); starts row-major per segment as in ASN.1.
inline CRef<CDense_seg> Denseg(const std::string& names, const std::string& starts,
                               const std::string& lens, const std::string& strands = "")
{
    std::string ids;
    int dim = 0;
    size_t pos = 0;
    while (pos < names.size()) {
        size_t end = names.find(' ', pos);
        if (end == std::string::npos) {
            end = names.size();
        }
        if (end > pos) {
            ids += (dim++ ? ", " : "") + std::string("local str \"") +
                names.substr(pos, end - pos) + "\"";
        }
        pos = end + 1;
    }
    const int numseg = int(std::count(lens.begin(), lens.end(), ',') + 1);
    CRef<CSeq_align> aln = DensegAlign(ids, starts, lens, numseg, strands, dim);
    return CRef<CDense_seg>(&aln->SetSegs().SetDenseg());
}

} // namespace test
} // namespace objects
} // namespace vorn

#endif
