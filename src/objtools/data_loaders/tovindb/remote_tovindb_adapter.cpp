// The adapter over a database of the remote search service.

#include <objtools/data_loaders/tovindb/remote_tovindb_adapter.hpp>

#include <objects/seq/Seq_inst.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objtools/tovin/services/tovin_services.hpp>

#include <cstdlib>

namespace vorn {

using namespace objects;

namespace {

const TSeqPos kSlice = CRemoteTovinDbAdapter::kSliceSize;

// Setting the variable is enough: an empty value or "0" turns verbose mode on too.
bool s_Verbose(void)
{
    return std::getenv("VERBOSE") != nullptr;
}

}  // namespace

// Number of slots a sequence needs. Doubling slices cover S, 3S, 7S and so on, with S for kSlice,
// so a length of 4S needs three slots, while fixed slices need four. A length of zero needs none
// in either mode.
size_t CCachedSeqDataForRemote::SliceCount(TSeqPos length, bool use_fixed_size_slices)
{
    if (use_fixed_size_slices) {
        return (static_cast<size_t>(length) + kSlice - 1) / kSlice;
    }
    size_t n = 0;
    // Counting in 64 bits keeps the running sum from wrapping for lengths near the top of TSeqPos.
    for (Uint8 covered = 0; covered < length; ++n) {
        covered += static_cast<Uint8>(kSlice) << n;
    }
    return n;
}

// Index of the slice that holds a position, which need not be the slice's start. In doubling mode
// next is the end of slice k: for begin 3S it goes from S to 3S to 7S and stops with k = 2, the
// slice that covers 3S up to 7S. The sequence length is not checked here.
size_t CCachedSeqDataForRemote::SliceOf(TSeqPos begin, bool use_fixed_size_slices)
{
    if (use_fixed_size_slices) {
        return begin / kSlice;
    }
    size_t k = 0;
    for (Uint8 next = kSlice; next <= begin; ++k) {
        next += static_cast<Uint8>(kSlice) << (k + 1);
    }
    return k;
}

// Fills an entry from a bioseq that must not be null; callers test that first. The slice mode is
// stored with the entry because x_Slot needs the same mode to find a slot as was used here to
// count them.
void CCachedSeqDataForRemote::SetBioseq(CRef<CBioseq> bioseq, bool use_fixed_size_slices)
{
    m_UseFixedSizeSlices = use_fixed_size_slices;
    m_Length = bioseq->GetInst().IsSetLength() ? bioseq->GetInst().GetLength() : 0;
    m_SeqDataVector.resize(SliceCount(m_Length, use_fixed_size_slices));
    m_IdList.assign(bioseq->GetId().begin(), bioseq->GetId().end());
    m_Bioseq = bioseq;
}

// Returns false on every path, so callers can pass the result on as their own failure. It logs but
// does not throw. A "Failed to fetch sequence: [" error goes unlogged; otherwise errors "A" and
// warnings "B" are posted as "A B".
bool RemoteTovinDbLoader_ErrorHandler(const std::string& errors, const std::string& warnings)
{
    if (errors.find("Failed to fetch sequence: [") != std::string::npos) {
        return false;
    }
    std::string msg = errors;
    if ( !warnings.empty() ) {
        msg += msg.empty() ? warnings : " " + warnings;
    }
    if (msg.empty()) {
        msg = "Failed to retrieve sequence data via remote TOVIN database data loader";
    }
    ERR_POST(Warning << msg);
    return false;
}

// Asks the service about the database at once, so a wrong name fails here and not at the first
// fetch. eArgErr means the service answered no, eFileErr that it could not be asked.
CRemoteTovinDbAdapter::CRemoteTovinDbAdapter(const std::string& db_name,
                                             CSeqDB::ESeqType db_type,
                                             bool use_fixed_size_slices)
    : m_DbName(db_name), m_DbType(db_type), m_NextLocalId(1),
      m_UseFixedSizeSlices(use_fixed_size_slices)
{
    const bool protein = db_type == CSeqDB::eProtein;
    CRef<CTovinServices> services(new CTovinServices);
    bool valid = false;
    try {
        valid = services->IsValidTovinDb(db_name, protein);
    } catch (const CException& e) {
        // A service that cannot be asked holds no database for us either.
        VORN_THROW(CSeqDBException, eFileErr,
                   std::string(protein ? "Protein" : "Nucleotide") + " TOVIN database '" +
                   db_name + "' cannot be checked in the VORN servers: " + e.GetMsg());
    }
    if ( !valid ) {
        VORN_THROW(CSeqDBException, eArgErr,
                   std::string(protein ? "Protein" : "Nucleotide") + " TOVIN database '" +
                   db_name + "' does not exist in the VORN servers");
    }
}

char CRemoteTovinDbAdapter::x_TypeLetter(void) const
{
    return m_DbType == CSeqDB::eProtein ? 'p' : 'n';
}

CSeqDB::ESeqType CRemoteTovinDbAdapter::GetSequenceType(void)
{
    return m_DbType;
}

// An oid not seen before gets an empty entry from the map lookup and reports length 0.
int CRemoteTovinDbAdapter::GetSeqLength(int oid)
{
    return static_cast<int>(m_Cache[oid].m_Length);
}

std::list<CRef<CSeq_id>> CRemoteTovinDbAdapter::GetSeqIDs(int oid)
{
    return m_Cache[oid].m_IdList;
}

// Hands out a deep copy because CCachedSequence writes length, representation and delta into the
// bioseq it receives; the cached one must stay as the service sent it. The entry must have been
// set before, and the last two arguments are ignored.
CRef<CBioseq> CRemoteTovinDbAdapter::GetBioseqNoData(int oid, int, const CSeq_id*)
{
    CRef<CBioseq> copy(new CBioseq);
    copy->Assign(*m_Cache[oid].m_Bioseq);
    return copy;
}

bool CRemoteTovinDbAdapter::SeqidToOid(const CSeq_id& id, int& oid)
{
    // Oids are numbers this adapter deals out, not positions in the database. Each call takes a
    // new one, even for an id resolved before or a lookup that fails, so oid means nothing when
    // the result is false.
    oid = m_NextLocalId++;
    CTovinServices::TSeqIdVector ids(1, CRef<CSeq_id>(new CSeq_id));
    ids[0]->Assign(id);
    CTovinServices::TBioseqVector bioseqs;
    std::string errors, warnings;
    CTovinServices::GetSequencesInfo(ids, m_DbName, x_TypeLetter(), bioseqs, errors, warnings,
                                     s_Verbose(), false);
    // A warning alone is enough to count the lookup as failed.
    if ( !errors.empty() || !warnings.empty() || bioseqs.empty() || !bioseqs[0] ) {
        return RemoteTovinDbLoader_ErrorHandler(errors, warnings);
    }
    CCachedSeqDataForRemote& entry = m_Cache[oid];
    entry.SetBioseq(bioseqs[0], m_UseFixedSizeSlices);
    return entry.m_Bioseq && entry.m_Length != 0 && !entry.m_IdList.empty();
}

bool CRemoteTovinDbAdapter::SeqidToOidBatch(const std::vector<CRef<CSeq_id>>& ids,
                                            std::vector<int>& oids)
{
    // An empty request succeeds without a service call and leaves oids as it was, since the clear
    // comes after this test.
    if (ids.empty()) {
        return true;
    }
    oids.clear();
    for (size_t i = 0; i < ids.size(); ++i) {
        oids.push_back(m_NextLocalId++);
    }
    CTovinServices::TSeqIdVector request(ids.begin(), ids.end());
    CTovinServices::TBioseqVector bioseqs;
    std::string errors, warnings;
    CTovinServices::GetSequencesInfo(request, m_DbName, x_TypeLetter(), bioseqs, errors,
                                     warnings, s_Verbose(), false);
    if ( !errors.empty() || !warnings.empty() || bioseqs.empty() ) {
        return RemoteTovinDbLoader_ErrorHandler(errors, warnings);
    }
    // A reply short of bioseqs fills no entry from one that did not come
    // back: the resolution as a whole failed.
    if (bioseqs.size() < ids.size()) {
        return RemoteTovinDbLoader_ErrorHandler(
            "Reply holds " + std::to_string(bioseqs.size()) + " sequences for " +
            std::to_string(ids.size()) + " ids", warnings);
    }
    // All bioseqs are tested before the first one is cached, so a failed batch leaves no entry
    // half filled.
    for (size_t i = 0; i < ids.size(); ++i) {
        if ( !bioseqs[i] ) {
            return RemoteTovinDbLoader_ErrorHandler(std::string(), warnings);
        }
    }
    for (size_t i = 0; i < ids.size(); ++i) {
        m_Cache[oids[i]].SetBioseq(bioseqs[i], m_UseFixedSizeSlices);
    }
    return true;
}

// Finds the cache slot by the start alone; the end of a range is not recorded. Requests must
// therefore follow the slice bounds that SplitSeqData cuts, as two ranges starting in the same
// slice share one slot.
CRef<CSeq_data>& CRemoteTovinDbAdapter::x_Slot(int oid, TSeqPos begin)
{
    CCachedSeqDataForRemote& entry = m_Cache[oid];
    size_t slot = CCachedSeqDataForRemote::SliceOf(begin, entry.m_UseFixedSizeSlices);
    if (slot >= entry.m_SeqDataVector.size()) {
        // An entry never set: one slot, so that a failed fetch stays empty.
        entry.m_SeqDataVector.resize(slot + 1);
    }
    return entry.m_SeqDataVector[slot];
}

void CRemoteTovinDbAdapter::x_FetchData(int oid, TSeqPos begin, TSeqPos end)
{
    std::vector<int> oids(1, oid);
    std::vector<TSeqRange> ranges(1, TSeqRange(begin, end));
    x_FetchDataByBatch(oids, ranges);
}

// Fetches all ranges in one service call; oids and ranges run in parallel. Nothing is returned:
// the residues go into the slots, where callers read them back.
void CRemoteTovinDbAdapter::x_FetchDataByBatch(const std::vector<int>& oids,
                                               const std::vector<TSeqRange>& ranges)
{
    CTovinServices::TSeqIntervalVector locs;
    for (size_t i = 0; i < oids.size(); ++i) {
        CCachedSeqDataForRemote& entry = m_Cache[oids[i]];
        if (entry.m_IdList.empty()) {
            VORN_THROW(CCoreException, eNullPtr, "Sequence without ids");
        }
        CRef<CSeq_interval> loc(new CSeq_interval);
        loc->SetId().Assign(*entry.m_IdList.front());
        // The service takes the end as an exclusive bound.
        loc->SetFrom(ranges[i].GetFrom());
        loc->SetTo(ranges[i].GetToOpen());
        locs.push_back(loc);
    }
    CTovinServices::TSeqIdVector ids;
    CTovinServices::TSeqDataVector data;
    std::string errors, warnings;
    CTovinServices::GetSequenceParts(locs, m_DbName, x_TypeLetter(), ids, data, errors,
                                     warnings, s_Verbose());
    if (data.empty() || !errors.empty() || !warnings.empty() || ids.empty()) {
        // A failure is logged only. Whatever data came is still stored below, and a slot that gets
        // none stays null for the caller to notice.
        RemoteTovinDbLoader_ErrorHandler(errors, warnings);
    }
    for (size_t i = 0; i < oids.size() && i < data.size(); ++i) {
        x_Slot(oids[i], ranges[i].GetFrom()) = data[i];
    }
}

CRef<CSeq_data> CRemoteTovinDbAdapter::GetSequence(int oid, int begin, int end)
{
    TSeqPos from = static_cast<TSeqPos>(begin), to = static_cast<TSeqPos>(end);
    // The pair 0, 0 asks for the whole sequence.
    if (begin == 0 && end == 0) {
        to = m_Cache[oid].m_Length;
    }
    CRef<CSeq_data>& slot = x_Slot(oid, from);
    if ( !slot ) {
        x_FetchData(oid, from, to);
    }
    // The fetch reports through the slot, so this is null when no data came back.
    return x_Slot(oid, from);
}

void CRemoteTovinDbAdapter::GetSequenceBatch(const std::vector<int>& oids,
                                             const std::vector<TSeqRange>& ranges,
                                             std::vector<CRef<CSeq_data>>& seq_data)
{
    seq_data.clear();
    std::vector<TSeqRange> wanted(ranges);
    std::vector<int> fetch_oids;
    std::vector<TSeqRange> fetch_ranges;
    for (size_t i = 0; i < oids.size(); ++i) {
        // The empty range stands for the whole sequence here, as 0, 0 does in GetSequence.
        if (wanted[i].GetFrom() == TSeqRange::GetEmptyFrom()
            && wanted[i].GetToOpen() == TSeqRange::GetEmptyToOpen()) {
            wanted[i] = TSeqRange(0, m_Cache[oids[i]].m_Length);
        }
        if ( !x_Slot(oids[i], wanted[i].GetFrom()) ) {
            fetch_oids.push_back(oids[i]);
            fetch_ranges.push_back(wanted[i]);
        }
    }
    if ( !fetch_oids.empty() ) {
        x_FetchDataByBatch(fetch_oids, fetch_ranges);
    }
    // Results follow the order of oids, cached and fetched ones mixed, with a null where a fetch
    // brought nothing.
    for (size_t i = 0; i < oids.size(); ++i) {
        seq_data.push_back(x_Slot(oids[i], wanted[i].GetFrom()));
    }
}

}  // namespace vorn
