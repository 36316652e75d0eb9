// EC data-file lines: the first byte picks the table, every line of the
// rest is entered the way a data file's lines are; what a line enters
// holds its status, and every number entered, as well as every line, goes
// through the form check and the clean-up of a protein reference's numbers.
#include "seqfeat/ec_number_tables.hpp"

#include <objects/seqfeat/Prot_ref.hpp>
#include <corelib/vorndiag.hpp>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::objects;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool quiet = (SetDiagPostLevel(eDiag_Fatal), true);
    (void) quiet;
    if (size < 1) {
        return 0;
    }
    CProt_ref::EECNumberStatus status = CProt_ref::EECNumberStatus(data[0] % 4);
    std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::vector<std::string> lines;
    NStr::Split(text, "\n", lines, 0);

    SECNumberTables tables;
    CProt_ref prot;
    for (const std::string& line : lines) {
        s_ProcessECNumberLine(tables, line, status);
        std::string number = line.substr(0, line.find('\t'));
        bool entered = !number.empty() &&
            (status != CProt_ref::eECStatus_replaced || line.find('\t') != std::string::npos);
        if (entered) {
            auto it = tables.s_ECNumberStatusMap.find(number);
            if (it == tables.s_ECNumberStatusMap.end() || it->second != status)
                abort();
            if (status == CProt_ref::eECStatus_replaced &&
                tables.s_ECNumberReplacementMap.at(number) != line.substr(line.find('\t') + 1))
                abort();
        }
        CProt_ref::IsValidECNumberFormat(line);
        CProt_ref::IsValidECNumberFormat(number);
        prot.SetEc().push_back(number);
    }
    for (const auto& entry : tables.s_ECNumberReplacementMap) {
        if (tables.s_ECNumberStatusMap.count(entry.first) != 1)
            abort();
    }
    prot.RemoveBadEC();
    if (prot.IsSetEc()) {
        for (const std::string& ec : prot.GetEc()) {
            CProt_ref::EECNumberStatus s = CProt_ref::GetECNumberStatus(ec);
            if (s != CProt_ref::eECStatus_specific && s != CProt_ref::eECStatus_ambiguous)
                abort();
        }
    }
    return 0;
}
