// An identifier index's two files and lookups through them.  The input: a
// kind byte (bit 0: a text index, else numeric; bit 1: a numeric index read
// as TIs), the byte length L of the index file (16 bits, little endian),
// the index file (L bytes), then the data file.  The lookups try keys taken
// from the files themselves and a few fixed ones, one at a time and as
// whole positive and negative lists.
#include "../fuzz_files.hpp"

#include <objtools/tovin/seqdb_reader/impl/seqdbisam.hpp>

#include <algorithm>

using namespace vorn;

namespace {

std::uint32_t s_BE32(const uint8_t* p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8)
           | p[3];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string dir = fuzz_files::TempDir("seqdb_isam");
    if (dir.empty() || size < 3)
        return 0;
    const bool text = data[0] & 1;
    const char letter = text ? 's' : (data[0] & 2) ? 't' : 'n';
    size_t index_len = data[1] | (size_t(data[2]) << 8);
    index_len = std::min(index_len, size - 3);
    const uint8_t* index = data + 3;
    const uint8_t* body = index + index_len;
    const size_t body_len = size - 3 - index_len;
    const std::string base = dir + "/v";
    if (!fuzz_files::WriteFile(base + ".p" + letter + "i", index, index_len)
        || !fuzz_files::WriteFile(base + ".p" + letter + "d", body, body_len))
        return 0;

    CSeqDBAtlasHolder holder(false, nullptr);
    CSeqDBAtlas& atlas = holder.Get();
    CSeqDBLockHold locked(atlas);
    try {
        CSeqDBIsam isam(atlas, base, 'p', letter,
                        text ? eStringId : letter == 't' ? eTiId : eGiId);
        if (text) {
            std::vector<std::string> terms = {"a", "wp_000001.1", "XY123.4", "4294967295", ""};
            // The keys of the first lines of the data file.
            size_t start = 0;
            for (size_t i = 0; i < body_len && terms.size() < 12; ++i) {
                if (body[i] == '\n' || body[i] == 2) {
                    terms.emplace_back(reinterpret_cast<const char*>(body) + start, i - start);
                    start = i + 1;
                }
            }
            for (const std::string& t : terms) {
                std::vector<int> oids;
                bool version = true;
                isam.StringToOids(t, oids, false, version, locked);
                isam.StringToOids(t, oids, true, version, locked);
            }
            std::vector<int> oids;
            isam.HashToOids(4294967295u, oids, locked);
            std::string low, high;
            int count = 0;
            isam.GetIdBounds(low, high, count, locked);
            CSeqDBGiList list;
            CSeqDBNegativeList neg;
            for (const std::string& t : terms) {
                list.AddSi(t);
                neg.AppendSi(t);
            }
            isam.IdsToOids(3, 1000, list, locked);
            isam.IdsToOids(3, 1000, neg, locked);
        } else {
            std::vector<std::int64_t> ids = {0, 1, -1, 4294967295LL, 5000000000LL};
            for (size_t i = 0; i + 4 <= body_len && ids.size() < 16; i += 8)
                ids.push_back(s_BE32(body + i));
            for (size_t i = 36; i + 4 <= index_len && ids.size() < 24; i += 8)
                ids.push_back(s_BE32(index + i) + 1);
            for (std::int64_t id : ids) {
                int oid = 0;
                isam.x_IdentToOid(id, oid, locked);
            }
            std::int64_t low = 0, high = 0;
            int count = 0;
            isam.GetIdBounds(low, high, count, locked);
            CSeqDBGiList list;
            CSeqDBNegativeList neg;
            for (std::int64_t id : ids) {
                list.AddGi(static_cast<int>(id));
                list.AddTi(static_cast<std::uint64_t>(id));
                neg.AppendGi(static_cast<int>(id));
                neg.AppendTi(static_cast<std::uint64_t>(id));
            }
            isam.IdsToOids(3, 1000, list, locked);
            isam.IdsToOids(3, 1000, neg, locked);
        }
        // Mapped again after the release.
        isam.UnLease();
        if (!text) {
            int oid = 0;
            isam.x_IdentToOid(7, oid, locked);
        }
    } catch (const CException&) {
    }
    return 0;
}
