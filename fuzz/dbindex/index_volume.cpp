// An index volume of any bytes, loaded mapped and read into memory: a
// volume that loads must serve every key's list and every subject from
// inside its image; one that does not must be refused, never crash.
#include <algo/tovin/dbindex/dbindex_sp.hpp>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

using namespace vorn;
using namespace vorn::tovindbindex;

namespace {

const std::string& s_Path(void)
{
    static const std::string path = "/tmp/fuzz_index_volume." + std::to_string(getpid());
    return path;
}

void s_Walk(const CDbIndex& index, size_t size)
{
    const CSubjectMap& sm = index.GetSubjectMap();
    for (CDbIndex::TSeqNum oid = index.StartSeq(); oid < index.StopSeq(); ++oid) {
        index.GetSeqLen(oid);
        const Uint1* data = index.GetSeqData(oid);
        if (data < sm.seq_store.data || data > sm.seq_store.data + sm.seq_store.size())
            std::abort();
    }
    const auto* v6 = dynamic_cast<const CDbIndex_Impl<false>*>(&index);
    const auto* v5 = dynamic_cast<const CDbIndex_Impl<true>*>(&index);
    const COffsetData<CPreOrderedOffsetIterator>* od =
        v6 ? v6->GetOffsetData() : v5 ? v5->GetOffsetData() : nullptr;
    if (!od)
        return;
    size_t delivered = 0;
    for (std::uint32_t key = 0; key + 1 < od->hash_table.size(); ++key) {
        CPreOrderedOffsetIterator it(*od, od->offsets, key, od->hkey_width);
        Uint4 value = 0, marker = 0;
        while (it.Next(value, marker)) {
            if (++delivered > size)
                std::abort();   // more values than the image holds words
            const Uint4 rel = Uint4(value - od->min_offset);
            if (value < od->min_offset || (rel >> sm.group_bits) >= sm.NumGroups())
                std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    {
        std::ofstream out(s_Path(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    for (bool nomap : {false, true}) {
        try {
            CRef<CDbIndex> index = CDbIndex::Load(s_Path(), nomap);
            if (index)
                s_Walk(*index, size);
        } catch (const CDbIndex_Exception&) {
        }
    }
    return 0;
}
