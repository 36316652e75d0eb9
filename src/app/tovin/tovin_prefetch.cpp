// One bulk fetch of a batch's aligned subject ranges before formatting.
#include <app/tovin/tovin_prefetch.hpp>

#include <algo/tovin/api/mask_locations.hpp>
#include <algo/tovin/api/tovin_exception.hpp>
#include <corelib/vornstr.hpp>
#include <objmgr/object_manager.hpp>
#include <objtools/data_loaders/tovindb/remote_tovindb_data_loader.hpp>
#include <objects/seqalign/Seq_align.hpp>
#include <objects/seqalign/Seq_align_set.hpp>
#include <objects/seqloc/Seq_id.hpp>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

namespace vorn {
namespace tovin {

using namespace objects;

namespace {

// Orders ids by value. Comparing the references themselves would order by address, and two
// alignments holding separate copies of one subject id would get separate map entries.
struct SIdOrder {
    bool operator()(const CConstRef<CSeq_id>& a, const CConstRef<CSeq_id>& b) const
    {
        return a->CompareOrdered(*b) < 0;
    }
};

// The limit in force, or none when the variable is unset.  A value that is
// not a number is the user's setting to fix, not an internal failure.
bool s_PreFetchLimit(int* limit)
{
    const char* env = getenv("PRE_FETCH_SEQS_LIMIT");
    if (env == nullptr)
        return false;
    // Text that is no number and a number too large for an int both end in the handler below.
    try {
        *limit = NStr::StringToInt(env);
    } catch (const CStringException&) {
        VORN_THROW_EX(nullptr, CInputException, eInvalidInput,
                      "PRE_FETCH_SEQS_LIMIT must be a whole number, not '" + std::string(env)
                          + "'",
                      eDiag_Error);
    }
    return true;
}

}  // namespace

void TovinFormatter_PreFetchSequenceData(const CSearchResultSet& results, CRef<CScope> scope,
                                         CFormattingArgs::EOutputFormat format_type)
{
    if (results.size() == 0)
        return;
    int limit = 0;
    bool forced = false;
    // Zero turns the fetch off, INT_MAX forces it for every format, and any other value caps the
    // number of alignments.
    if (s_PreFetchLimit(&limit)) {
        if (limit == 0)
            return;
        forced = limit == INT_MAX;
        if (!forced) {
            size_t count = 0;
            for (const CRef<CSearchResults>& r : results) {
                // Alignments are counted, not distinct subjects: a subject aligned three times
                // adds three.
                if (r->HasAlignments())
                    count += r->GetSeqAlign()->Get().size();
            }
            // With a limit of 500, 500 alignments are fetched and 501 are not. The negative test
            // is needed because the cast turns -1 into a huge value that would pass the first
            // comparison.
            if (static_cast<size_t>(limit) < count || limit < 0)
                return;
        }
    }
    // These formats skip the fetch even when no limit is set; only INT_MAX overrides that.
    if (!forced
        && (format_type == CFormattingArgs::eOutfmt_AsnText
            || format_type == CFormattingArgs::eOutfmt_AsnBinary
            || format_type == CFormattingArgs::eOutfmt_Archive
            || format_type == CFormattingArgs::eOutfmt_JsonAlignments))
        return;

    try {
        // One request per subject, over the span of all its alignments: a
        // subject is fetched whole or not at all, and a batch aligns to few
        // subjects many times.
        std::map<CConstRef<CSeq_id>, TSeqRange, SIdOrder> span_of;
        for (const CRef<CSearchResults>& r : results) {
            if (!r->HasAlignments())
                continue;
            for (const CRef<CSeq_align>& align : r->GetSeqAlign()->Get()) {
                CConstRef<CSeq_id> subject(&align->GetSeq_id(1));
                const TSeqRange range = align->GetSeqRange(1);
                auto found = span_of.emplace(subject, range);
                // `emplace` leaves an existing entry untouched, so its range is widened here.
                // Ranges 100-200 and 900-950 become 100-950, with the gap included.
                if (!found.second)
                    found.first->second.CombineWith(range);
            }
        }
        // Parallel lists: entry i of `ranges` belongs to entry i of `ids`, so both are filled in
        // the same pass.
        std::vector<CSeq_id_Handle> ids;
        std::vector<TSeqRange> ranges;
        ids.reserve(span_of.size());
        ranges.reserve(span_of.size());
        for (const auto& subject : span_of) {
            ids.push_back(CSeq_id_Handle::GetHandle(*subject.first));
            ranges.push_back(subject.second);
        }
        LoadSequencesToScope(ids, ranges, scope);
    } catch (CException& e) {
        CObjectManager::TRegisteredNames names;
        CObjectManager::GetInstance()->GetRegisteredNames(names);
        // A registered remote loader decides how the failure is reported: whatever was caught, it
        // becomes a network error. The prefix must stand at the start of the name.
        for (const std::string& name : names) {
            if (name.compare(0, strlen(CRemoteTovinDbDataLoader::kNamePrefix),
                             CRemoteTovinDbDataLoader::kNamePrefix) == 0) {
                VORN_THROW_EX(nullptr, CTovinSystemException, eNetworkError,
                              "Error fetching sequence data from TOVIN databases at VORN, "
                              "please try again later",
                              eDiag_Error);
            }
        }
        // With no remote loader the original exception goes on with its type intact and this
        // message added.
        e.AddBacklog(DIAG_COMPILE_INFO, "Error pre-fetching sequence data ", e.GetSeverity());
        throw;
    }
}

}  // namespace tovin
}  // namespace vorn
