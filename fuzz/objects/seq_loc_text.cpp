// Feature-table location text: parsed on a local id, then labelled,
// merged, added to, subtracted from itself, reverse-complemented, compared
// and rebuilt through the editing iterator.
#include <objects/seqloc/seq_loc_from_string.hpp>
#include <objects/seqloc/seq_loc_reverse_complement.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <corelib/vorndiag.hpp>

#include <cstdlib>
#include <string>

using namespace vorn;
using namespace vorn::objects;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool quiet = (SetDiagPostLevel(eDiag_Fatal), true);
    (void) quiet;
    std::string text(reinterpret_cast<const char*>(data), size);
    CSeq_id id("lcl|query");
    CGetSeqLocFromStringHelper helper;
    CRef<CSeq_loc> loc;
    try {
        loc = GetSeqLocFromString(text, &id, &helper);
    } catch (...) {
        // unreadable text gives null, never a throw
        abort();
    }
    if (!loc) {
        return 0;
    }
    std::string label;
    loc->GetLabel(&label);
    CRef<CSeq_loc> rc(GetReverseComplement(*loc, nullptr));
    CRef<CSeq_loc> back(GetReverseComplement(*rc, nullptr));
    for (int flags : { 0x00, 0x04, 0x0E, 0x2E, 0x2F }) {
        loc->Merge(flags, nullptr);
        loc->Add(*rc, flags, nullptr);
        CRef<CSeq_loc> none = loc->Subtract(*loc, flags, nullptr, nullptr);
        if (!none->IsNull()) {
            abort();
        }
        loc->Intersect(*rc, flags, nullptr);
    }
    try {
        loc->Merge(0x10, nullptr);
    } catch (const CSeqLocException&) {
        // several ids in one range
    }
    try {
        if (loc->Compare(*loc) != 0) {
            abort();
        }
    } catch (const CSeqLocException&) {
    }
    loc->CompareSubLoc(*back, eNa_strand_plus);
    CSeq_loc_I it(*loc);
    it.MakeSeq_loc(CSeq_loc_I::eMake_CompactType);
    it.MakeSeq_loc(CSeq_loc_I::eMake_PreserveType);
    return 0;
}
