// Seq-id text under every combination of parse flags: read, written back,
// read again, labelled, classified and interned.
#include <objects/seq/seq_id_handle.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <corelib/vorndiag.hpp>

#include <cstdlib>
#include <list>
#include <string>

using namespace vorn;
using namespace vorn::objects;

// Takes parse flags from the first byte and Seq-id text from the rest, then collects ids from both
// the list parser and the single-id constructor into one list. Every id in it goes through the
// same round of calls, and a parse refusal merely leaves fewer ids to try. The one explicit
// failure is an interned id that no longer matches its source.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool quiet = (SetDiagPostLevel(eDiag_Fatal), true);
    (void) quiet;
    if (size < 1) {
        return 0;
    }
    CSeq_id::TParseFlags flags = data[0] & 0x3f;
    std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    CSeq_id::IdentifyAccession(text, flags);
    std::list<CRef<CSeq_id>> ids;
    try {
        // Lenient parsing is forced on here only; the constructor below gets the flags as drawn.
        CSeq_id::ParseIDs(ids, text, flags | CSeq_id::fParse_Lenient);
    } catch (const CSeqIdException&) {
    }
    try {
        ids.push_back(CRef<CSeq_id>(new CSeq_id(text, flags)));
    } catch (const CSeqIdException&) {
    }
    for (const CRef<CSeq_id>& id : ids) {
        std::string fasta = id->AsFastaString();
        std::string label;
        id->GetLabel(&label, CSeq_id::eLabelType_Both, CSeq_id::fLabel_WithVersion);
        id->GetLabel(&label, CSeq_id::eLabelType_Content, CSeq_id::fLabel_DbAsTypeTag);
        id->IdentifyAccession(flags);
        CSeq_id::BestRank(id);
        try {
            CSeq_id back(fasta, flags);
            back.CompareOrdered(*id);
        } catch (const CSeqIdException&) {
        }
        if (id->Which() == CSeq_id::e_not_set) {
            continue;
        }
        try {
            CSeq_id_Handle h = CSeq_id_Handle::GetHandle(*id);
            // The second comparison excuses ids that do not even match themselves, since their
            // handle cannot be expected to match either.
            if (h && h.GetSeqId()->Compare(*id) != CSeq_id::eSeqIdMatch_Yes &&
                id->Compare(*id) == CSeq_id::eSeqIdMatch_Yes) {
                abort();
            }
            TSeq_id_HandleSet matches;
            if (h) {
                h.GetMatchingHandles(matches);
                h.GetReverseMatchingHandles(matches);
            }
            id->GetMatchingIds(matches);
        } catch (const CException&) {
            // an empty general tag or patent number is refused by its tree
        }
    }
    return 0;
}
