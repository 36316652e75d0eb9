// The window-masker query filter and the process-wide data directory.

#include <algo/tovin/api/tovin_exception.hpp>
#include <algo/tovin/api/winmask_filter.hpp>
#include <algo/winmask/seq_masker.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objmgr/seq_vector.hpp>
#include <corelib/env_reg.hpp>
#include <corelib/vornfile.hpp>
#include <corelib/vornmtx.hpp>
#include <corelib/vornreg.hpp>
#include <corelib/vornstr.hpp>

#include <list>
#include <memory>
#include <mutex>
#include <sstream>

namespace vorn {
namespace tovin {

using namespace objects;

namespace {

const char* const kStatFile = "wmasker.obinary";
const int kWindowMaskerError = 7;

// Guards `s_Path`. The public functions hold it only while they copy or change the string, so
// callers always work on their own copy.
std::mutex s_PathMutex;
std::string s_Path;

/// The stored directory, else WINDOW_MASKER_PATH from the environment or
/// the system-wide configuration, else the working directory.
std::string s_EffectiveWindowMaskerPath(void)
{
    std::string path = WindowMaskerPathGet();
    if (!path.empty())
        return path;
    std::istringstream empty;
    CVornRegistry reg(empty, CVornRegistry::fWithSystemFile);
    CRef<CEnvironmentRegistry> env(new CEnvironmentRegistry);
    env->AddMapper(*new CSimpleEnvRegMapper("WINDOW_MASKER", ""), 0x7FFFFFFF);
    reg.Add(*env, 0x7FFEFFFF, "");
    path = reg.Get("WINDOW_MASKER", "WINDOW_MASKER_PATH");
    return path.empty() ? CDir::GetCwd() : path;
}

// Builds the masker from the statistics file and turns a toolkit exception into a CTovinException
// that carries the same text, so callers see the error type of this API.
std::unique_ptr<CSeqMasker> s_BuildSeqMasker(const std::string& lstat)
{
    try {
        return std::unique_ptr<CSeqMasker>(new CSeqMasker(
            lstat, 0, 1, 1, 0, 0, 0, 0, 0, 0, false, 0, 0, 0, 0, "mean", 0, false, 0, true));
    } catch (const CException& e) {
        throw CTovinException(DIAG_COMPILE_INFO, nullptr,
                              CTovinException::EErrCode(kWindowMaskerError), e.what());
    }
}

// Turns mask offsets, which count from the start of the query location, into sequence coordinates.
// With a location starting at 100, the mask (5, 20) becomes 105 to 120, both ends included. The
// ranges go to `regions`, to `mask_loc` or to both, and either may be null.
void s_BuildMaskedRanges(const CSeqMasker::TMaskList& masks, const CSeq_loc& query_loc,
                         CSeq_id& query_id, TMaskedQueryRegions* regions,
                         CRef<CSeq_loc>* mask_loc)
{
    const TSeqPos s = query_loc.GetStart(eExtreme_Positional);
    for (const auto& m : masks) {
        CRef<CSeq_interval> itv(new CSeq_interval);
        itv->SetId(query_id);
        itv->SetFrom(s + m.first);
        itv->SetTo(s + m.second);
        itv->SetStrand(eNa_strand_both);
        if (regions) {
            // Each range is recorded once for the plus and once for the minus frame. Both entries
            // refer to the same interval object, so changing it through one changes the other.
            regions->push_back(
                CRef<CSeqLocInfo>(new CSeqLocInfo(itv.GetPointer(), CSeqLocInfo::eFramePlus1)));
            CRef<CSeqLocInfo> minus(new CSeqLocInfo(itv.GetPointer(), CSeqLocInfo::eFramePlus1));
            minus->SetFrame(CSeqLocInfo::eFrameMinus1);
            regions->push_back(minus);
        }
        if (mask_loc) {
            if (mask_loc->Empty())
                mask_loc->Reset(new CSeq_loc);
            // A mask of another form keeps its ranges as packed intervals.
            else if (!(*mask_loc)->IsPacked_int() && !(*mask_loc)->IsNull())
                (*mask_loc)->ChangeToPackedInt();
            (*mask_loc)->SetPacked_int().Set().push_back(itv);
        }
    }
    if (mask_loc && mask_loc->NotEmpty()) {
        // The new ranges may overlap or touch each other or those of an earlier mask. An earlier
        // 100 to 120 and a new 115 to 140 become one range of 100 to 140. Strands are ignored
        // because the new intervals are marked for both strands, while earlier ones may not be.
        CRef<CSeq_loc> merged = (*mask_loc)->Merge(CSeq_loc::fOpSort |
                                                       CSeq_loc::fOpMergeContained |
                                                       CSeq_loc::fOpMergeAbutting |
                                                       CSeq_loc::fOpMergeOverlapping |
                                                       CSeq_loc::fOpIgnoreStrand,
                                                   nullptr);
        // Merging can leave a simpler form, such as a single interval, while the callers expect
        // packed intervals.
        merged->ChangeToPackedInt();
        *mask_loc = merged;
    }
}

// Reads the sequence on the plus strand whatever the strand of `loc`, so that offsets count upward
// from its leftmost position, as s_BuildMaskedRanges assumes. A location without one single id
// throws. The id is copied because the intervals need one that can be modified. The caller owns
// the returned list.
std::unique_ptr<CSeqMasker::TMaskList> s_MaskQuery(CSeqMasker& masker, const CSeq_loc& loc,
                                                   CScope& scope, CRef<CSeq_id>& id)
{
    CSeqVector data(loc, scope, CBioseq_Handle::eVectorCoding_Iupac, eNa_strand_plus);
    const CSeq_id* single = loc.GetId();
    if (single == nullptr)
        CObject::ThrowNullPointerException();
    id.Reset(new CSeq_id);
    id->Assign(*single);
    return std::unique_ptr<CSeqMasker::TMaskList>(masker(data));
}

// A database named in the options takes precedence over a taxonomy id. With neither, or without
// options, the queries are left as they are.
template <class TQueries>
void Tovin_FindWindowMaskerLoc_Fwd(TQueries& queries, const CTovinOptions* options)
{
    if (options == nullptr)
        return;
    if (options->GetWindowMaskerDatabase() != nullptr)
        Tovin_FindWindowMaskerLoc(queries, std::string(options->GetWindowMaskerDatabase()));
    else if (options->GetWindowMaskerTaxId() != 0)
        Tovin_FindWindowMaskerLocTaxId(queries, options->GetWindowMaskerTaxId());
}

}  // namespace

// Returns 0 once the directory is stored. If `path` is not a directory it returns 1 and keeps the
// earlier setting.
int WindowMaskerPathInit(const std::string& path)
{
    if (CDirEntry(path).GetType(eLinks_Ignore) != CDirEntry::eEntry_Dir)
        return 1;
    std::lock_guard<std::mutex> lock(s_PathMutex);
    s_Path = path;
    return 0;
}

std::string WindowMaskerPathGet(void)
{
    std::lock_guard<std::mutex> lock(s_PathMutex);
    return s_Path;
}

// After this, lookups fall back to the environment, the system configuration or the working
// directory again.
void WindowMaskerPathReset(void)
{
    std::lock_guard<std::mutex> lock(s_PathMutex);
    s_Path.clear();
}

// For path "/data" and taxid 9606 this checks "/data/9606/wmasker.obinary". The result is that
// name if it is an existing file, and an empty string otherwise.
std::string WindowMaskerTaxidToDb(const std::string& path, int taxid)
{
    const std::string sep(1, CDirEntry::GetPathSeparator());
    const std::string name = path + sep + std::to_string(taxid) + sep + kStatFile;
    return CDirEntry(name).GetType(eLinks_Follow) == CDirEntry::eEntry_File ? name
                                                                             : std::string();
}

std::string WindowMaskerTaxidToDb(int taxid)
{
    return WindowMaskerTaxidToDb(s_EffectiveWindowMaskerPath(), taxid);
}

// Replaces the contents of `taxids`. The files are first looked for directly in the id
// directories. Only if that yields nothing is one more level tried, a subdirectory with a dot in
// its name.
void GetTaxIdWithWindowMaskerSupport(std::set<int>& taxids)
{
    taxids.clear();
    const std::string dir = s_EffectiveWindowMaskerPath();
    const std::string sep(1, CDirEntry::GetPathSeparator());
    for (const std::string& pattern : {dir + sep + "*" + sep + kStatFile,
                                       dir + sep + "*" + sep + "*.*" + sep + kStatFile}) {
        std::list<std::string> found;
        FindFiles(pattern, found, fFindFiles);
        for (const std::string& file : found) {
            // The component right below the data directory names the id.
            std::string rest = file.substr(dir.size());
            while (!rest.empty() && rest[0] == sep[0])
                rest.erase(0, 1);
            const std::string id = rest.substr(0, rest.find(sep[0]));
            taxids.insert(NStr::StringToInt(id, NStr::fS2N_NoThrow, 10));
        }
        if (!taxids.empty())
            return;
        taxids.clear();
    }
}

// One masker serves all queries, so the statistics are loaded once. Queries are updated one by
// one: if a later one throws, the earlier ones keep their new regions.
void Tovin_FindWindowMaskerLoc(CTovinQueryVector& queries, const std::string& lstat)
{
    std::unique_ptr<CSeqMasker> masker = s_BuildSeqMasker(lstat);
    for (size_t i = 0; i < queries.Size(); ++i) {
        CRef<CTovinSearchQuery> query = queries.GetQuery(i);
        if (query.Empty())
            CObject::ThrowNullPointerException();
        CConstRef<CSeq_loc> loc = query->GetSeqLoc();
        CRef<CScope> scope = query->GetScope();
        if (loc.Empty() || scope.Empty())
            CObject::ThrowNullPointerException();
        CRef<CSeq_id> id;
        std::unique_ptr<CSeqMasker::TMaskList> masks = s_MaskQuery(*masker, *loc, *scope, id);
        // The regions found join those the query carries (its own, DUST's
        // and the repeats'), rather than replace them.
        TMaskedQueryRegions regions = query->GetMaskedRegions();
        s_BuildMaskedRanges(*masks, *loc, *id, &regions, nullptr);
        query->SetMaskedRegions(regions);
    }
}

// Here the ranges are merged into each query's own mask location instead of a list of regions per
// frame. A mask that was there before is kept and joined with the new ranges.
void Tovin_FindWindowMaskerLoc(TSeqLocVector& queries, const std::string& lstat)
{
    std::unique_ptr<CSeqMasker> masker = s_BuildSeqMasker(lstat);
    for (SSeqLoc& q : queries) {
        if (q.seqloc.Empty() || q.scope.Empty())
            CObject::ThrowNullPointerException();
        CRef<CSeq_id> id;
        std::unique_ptr<CSeqMasker::TMaskList> masks = s_MaskQuery(*masker, *q.seqloc,
                                                                   *q.scope, id);
        s_BuildMaskedRanges(*masks, *q.seqloc, *id, nullptr, &q.mask);
        if (q.mask.NotEmpty() && q.mask->IsPacked_int()) {
            for (const CRef<CSeq_interval>& itv : q.mask->SetPacked_int().Set()) {
                // Intervals that include the plus strand, or whose strand is unknown, lose their
                // strand, so the mask carries no explicit value for the usual case. Minus-strand
                // intervals keep theirs. This also applies to intervals that were in the mask
                // before.
                if (itv->IsSetStrand() &&
                    (itv->GetStrand() == eNa_strand_unknown ||
                     itv->GetStrand() == eNa_strand_plus || itv->GetStrand() == eNa_strand_both))
                    itv->ResetStrand();
            }
        }
    }
}

// The file is looked up in the directory in effect at the time of the call, so a changed setting
// applies to the next call.
void Tovin_FindWindowMaskerLocTaxId(CTovinQueryVector& queries, int taxid)
{
    Tovin_FindWindowMaskerLoc(queries, WindowMaskerTaxidToDb(taxid));
}

void Tovin_FindWindowMaskerLocTaxId(TSeqLocVector& queries, int taxid)
{
    Tovin_FindWindowMaskerLoc(queries, WindowMaskerTaxidToDb(taxid));
}

void Tovin_FindWindowMaskerLoc(CTovinQueryVector& queries, const CTovinOptions* options)
{
    Tovin_FindWindowMaskerLoc_Fwd(queries, options);
}

void Tovin_FindWindowMaskerLoc(TSeqLocVector& queries, const CTovinOptions* options)
{
    Tovin_FindWindowMaskerLoc_Fwd(queries, options);
}

// A null handle leaves the queries untouched, just as null options do.
void Tovin_FindWindowMaskerLoc(CTovinQueryVector& queries, const CTovinOptionsHandle* handle)
{
    if (handle != nullptr)
        Tovin_FindWindowMaskerLoc(queries, &handle->GetOptions());
}

void Tovin_FindWindowMaskerLoc(TSeqLocVector& queries, const CTovinOptionsHandle* handle)
{
    if (handle != nullptr)
        Tovin_FindWindowMaskerLoc(queries, &handle->GetOptions());
}

}  // namespace tovin
}  // namespace vorn
