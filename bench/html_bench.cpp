// HTML escaping of a generated report-like text: the HTML helper's encoder
// and the string utilities' one against a plain copy of the same text.
// Prints MB/s and each encoder's time over the copy's; a plain main.

#include <html/htmlhelper.hpp>
#include <corelib/vornstr.hpp>

#include "bench_timing.hpp"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace vorn;

namespace {

// Definition lines and alignment rows, with the occasional markup
// character that the encoders must escape.
std::vector<std::string> s_MakeLines(size_t total)
{
    const char* deflines[] = {
        "gnl|TV_ORD_ID|214330 CHL00001, rpoB, RNA polymerase beta subunit",
        "pfam00069, Pkinase, Protein kinase domain. <Ser/Thr> & <Tyr>",
        "cd00180, PKc, Catalytic domain of \"Protein Kinases\"",
        "COG0515, SPS1, Serine/threonine protein kinase [Signal transduction]",
    };
    const char* rows[] = {
        "Query  12   LGKGSFGKVYLAEHKETGEKVAIKVIKKEKLSQKERE  48",
        "            LG G FG VY    K TG  VA+K++K   L       ",
        "Sbjct  1    LGEGAFGEVYKGTLKGTGETVAVKTLKEDALSEEEIE  37",
    };
    std::vector<std::string> lines;
    size_t size = 0;
    for (size_t i = 0;  size < total;  ++i) {
        std::string line = (i % 5 == 0) ? deflines[(i / 5) % 4] : rows[i % 3];
        size += line.size();
        lines.push_back(std::move(line));
    }
    return lines;
}

} // namespace

int main(void)
{
    const size_t kTotal = size_t(64) << 20;
    const std::vector<std::string> lines = s_MakeLines(kTotal);
    size_t bytes = 0;
    for (const std::string& l : lines) {
        bytes += l.size();
    }
    size_t sink = 0;

    const double copy = bench::BestSeconds(3, [&] {
        for (const std::string& l : lines) {
            std::string out(l);
            sink += out.size();
        }
    });
    const double helper = bench::BestSeconds(3, [&] {
        for (const std::string& l : lines) {
            sink += CHTMLHelper::HTMLEncode(l).size();
        }
    });
    const double nstr = bench::BestSeconds(3, [&] {
        for (const std::string& l : lines) {
            sink += NStr::HtmlEncode(l).size();
        }
    });

    const double mb = double(bytes) / (1 << 20);
    std::printf("text: %.1f MB in %zu lines\n", mb, lines.size());
    std::printf("%-22s %9.1f MB/s\n", "plain copy", mb / copy);
    std::printf("%-22s %9.1f MB/s  %.2f x copy\n", "CHTMLHelper::HTMLEncode",
                mb / helper, helper / copy);
    std::printf("%-22s %9.1f MB/s  %.2f x copy\n", "NStr::HtmlEncode",
                mb / nstr, nstr / copy);
    std::printf("(checksum %zu)\n", sink);
    return 0;
}
