// Parsing, interning and finding a million Seq-ids of mixed variants, with
// packing on and off, against a std::unordered_map<std::string, int> of the
// same texts measured in the same run.  A plain main.

#include <objects/seq/seq_id_mapper.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <corelib/vorn_param.hpp>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

// The run builds one list of id texts, times a hash map on it as the yardstick, then sends the
// same list through s_Run twice, each time with a fresh mapper. s_Run splits the work into three
// timed passes, parse, intern and find, where each pass uses the objects the parse pass made.
// Times stay as total seconds until main divides them by the id count or by the yardstick's time
// for the matching step. The packing defaults are set before each mapper is created.
VORN_PARAM_DECL(bool, OBJECTS, PACK_TEXTID);
VORN_PARAM_DECL(bool, OBJECTS, PACK_GENERAL);

using namespace vorn;
using namespace vorn::objects;

namespace {

typedef std::chrono::steady_clock TClock;

double s_Seconds(TClock::time_point since)
{
    return std::chrono::duration<double>(TClock::now() - since).count();
}

std::vector<std::string> s_Texts(size_t n)
{
    std::vector<std::string> texts;
    texts.reserve(n);
    char buf[64];
    for (size_t i = 0; i < n; ++i) {
        // The multiplier shares no factor with 900000, so with a 64-bit size_t k takes each value
        // from 100000 to 999999 once per 900000 texts. For i = 1 the remainder is 335761, k is
        // 435761 and the text is "vb|QR435761.2|". Since 900000 is also a multiple of 10 and 3,
        // text i + 900000 equals text i, so a default run of a million has 900000 distinct texts.
        unsigned k = unsigned(i * 2654435761u % 900000) + 100000;
        switch (i % 10) {
        case 0: case 1: case 2: case 3:
            std::snprintf(buf, sizeof(buf), "vb|QR%06u.%u|", k, 1 + unsigned(i % 3));
            break;
        case 4:
            std::snprintf(buf, sizeof(buf), "qrb|NC_%06u", k);
            break;
        case 5:
            std::snprintf(buf, sizeof(buf), "gnl|TRACE|%u", k);
            break;
        case 6:
            std::snprintf(buf, sizeof(buf), "gnl|DB|ctg%07u", k);
            break;
        case 7:
            std::snprintf(buf, sizeof(buf), "lcl|query_%u", k);
            break;
        case 8:
            std::snprintf(buf, sizeof(buf), "gi|%u", k);
            break;
        default:
            std::snprintf(buf, sizeof(buf), "sp|P%05u|NAME%u", k % 100000, k);
            break;
        }
        texts.push_back(buf);
    }
    return texts;
}

struct SRun
{
    // Seconds for the whole list, not per id.
    double parse, intern, find;
    size_t records;
};

SRun s_Run(CSeq_id_Mapper& mapper, const std::vector<std::string>& texts)
{
    SRun run;
    std::vector<CRef<CSeq_id>> ids;
    // Reserved before the clock starts, so that growing the vector is not counted as parsing;
    // handles gets the same treatment.
    ids.reserve(texts.size());
    TClock::time_point t = TClock::now();
    for (const std::string& text : texts) {
        ids.emplace_back(new CSeq_id(text, CSeq_id::fParse_BareAccession | CSeq_id::fParse_BareGi));
    }
    run.parse = s_Seconds(t);
    std::vector<CSeq_id_Handle> handles;
    handles.reserve(ids.size());
    t = TClock::now();
    for (const CRef<CSeq_id>& id : ids) {
        handles.push_back(mapper.GetHandle(*id));
    }
    run.intern = s_Seconds(t);
    size_t found = 0;
    t = TClock::now();
    for (const CRef<CSeq_id>& id : ids) {
        // An empty handle converts to false and adds nothing, so a shortfall in found is the
        // number of ids the mapper did not return.
        found += bool(mapper.GetHandle(*id, true));
    }
    run.find = s_Seconds(t);
    if (found != ids.size()) {
        std::printf("lost %zu ids\n", ids.size() - found);
    }
    std::vector<const CSeq_id_Info*> records;
    for (const CSeq_id_Handle& h : handles) {
        records.push_back(h.x_GetInfo());
    }
    // Sorting brings equal pointers together, which std::unique needs; handles that share an info
    // then count as one record.
    std::sort(records.begin(), records.end());
    run.records = size_t(std::unique(records.begin(), records.end()) - records.begin());
    return run;
}

} // namespace

int main(int argc, char** argv)
{
    size_t n = argc > 1 ? size_t(std::atol(argv[1])) : 1000000;
    std::vector<std::string> texts = s_Texts(n);

    std::unordered_map<std::string, int> baseline;
    TClock::time_point t = TClock::now();
    for (size_t i = 0; i < texts.size(); ++i) {
        // A repeated text keeps its first entry, so the map's size is the distinct count printed
        // below.
        baseline.emplace(texts[i], int(i));
    }
    double base_insert = s_Seconds(t);
    size_t hits = 0;
    t = TClock::now();
    for (const std::string& text : texts) {
        hits += baseline.count(text);
    }
    double base_find = s_Seconds(t);

    std::printf("%zu ids; baseline std::unordered_map<std::string, int>: insert %.0f ns/id, "
                "find %.0f ns/id (%zu distinct)\n", n, 1e9 * base_insert / n,
                1e9 * base_find / n, baseline.size());
    for (bool pack : { true, false }) {
        VORN_PARAM_TYPE(OBJECTS, PACK_TEXTID)::SetDefault(pack);
        VORN_PARAM_TYPE(OBJECTS, PACK_GENERAL)::SetDefault(pack);
        // A new mapper per pass keeps the second from finding ids interned by the first.
        CRef<CSeq_id_Mapper> mapper(new CSeq_id_Mapper);
        SRun run = s_Run(*mapper, texts);
        std::printf("%s: parse %.0f ns/id, intern %.0f ns/id (%.2fx insert), find %.0f ns/id "
                    "(%.2fx find), %zu records\n", pack ? "packed  " : "unpacked",
                    1e9 * run.parse / n, 1e9 * run.intern / n, run.intern / base_insert,
                    1e9 * run.find / n, run.find / base_find, run.records);
    }
    // Using hits here also keeps the yardstick's lookup loop from being optimized away.
    return hits == n ? 0 : 1;
}
