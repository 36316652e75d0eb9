/*
 * Holds what a search reports for its queries: alignments, messages, masked regions and the
 * statistics behind the scores. CTovinAncillaryData owns copies of the statistical blocks of one
 * query's first valid context, and may leave the K parameter to be worked out when first needed.
 * CSearchResults bundles the data of one result, and CSearchResultSet keeps such results by query,
 * or by query and then subject. Constructors that take alignments go through x_Init, which matches
 * ids, messages and statistics to alignment sets by index and then hands out the masks. Lookups
 * throw when the set's result type does not fit them.
 */
#include <algo/tovin/api/tovin_results.hpp>
#include <algo/tovin/api/tovin_exception.hpp>

#include <algo/tovin/core/tovin_encoding.hpp>
#include <objects/seqalign/Seq_align.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace vorn {
namespace tovin {

using namespace objects;

// ---- ancillary data ------------------------------------------------------

static Tovin_ScoreFreq* s_CopyScoreFreq(const Tovin_ScoreFreq* from)
{
    if (!from)
        return nullptr;
    Tovin_ScoreFreq* to = Tovin_ScoreFreqNew(from->score_min, from->score_max);
    if (!to)
        VORN_THROW(CTovinSystemException, eOutOfMemory, "Score distribution allocation failed");
    to->observed_min = from->observed_min;
    to->observed_max = from->observed_max;
    to->mean_score = from->mean_score;
    // prob is indexed by the score itself, negative scores included, so both ends of the copy are
    // offsets from prob, and score_max is inclusive. With scores from -4 to 11, sixteen entries
    // are copied, prob[-4] to prob[11].
    std::copy(from->prob + from->score_min, from->prob + from->score_max + 1,
              to->prob + to->score_min);
    return to;
}

// NaN in k marks a block whose K has yet to be calculated; a null block has nothing to defer and
// answers false.
static bool s_KDeferred(const Tovin_KarlinBlk* kbp) { return kbp && std::isnan(kbp->k); }

// Deferred K is made under one lock for every query's data: it is made
// once, by whichever reader comes first.
static std::mutex s_DeferredKLock;

// Fills in the missing K of the standard and position-based ungapped blocks from the saved score
// distribution. Though const, it writes through the block pointers, so k and log_k must not be
// read while the flag is still set.
void CTovinAncillaryData::x_MakeDeferredKNow(void) const
{
    std::lock_guard<std::mutex> guard(s_DeferredKLock);
    // Looked at again under the lock, as another reader may have done the work while this one
    // waited. Relaxed order is enough here because the mutex already orders the two readers.
    if (!m_KDeferred.load(std::memory_order_relaxed))
        return;
    Tovin_KarlinBlk* made = nullptr;
    for (Tovin_KarlinBlk* kbp : {m_UngappedKarlinBlk, m_PsiUngappedKarlinBlk}) {
        if (!s_KDeferred(kbp) || !m_UngappedScoreFreq)
            continue;
        // The position-based block is a copy of the standard one: the same
        // distribution gives it the same K, whose series is not run twice.
        if (made && made->lambda == kbp->lambda && made->h == kbp->h) {
            kbp->k = made->k;
            kbp->log_k = made->log_k;
            continue;
        }
        if (Tovin_KarlinBlkUngappedCalc(kbp, m_UngappedScoreFreq) == 0)
            made = kbp;
    }
    // Cleared last and with release order: a thread that sees false through an acquiring load also
    // sees the finished k and log_k. The flag goes down whatever the calculation returned, so it
    // is not tried again.
    m_KDeferred.store(false, std::memory_order_release);
}

// Returns a new block owned by the caller, or null for null, so an absent block stays absent in
// the copy. A failed allocation throws instead, which keeps the two cases apart.
static Tovin_KarlinBlk* s_CopyKarlinBlk(const Tovin_KarlinBlk* from)
{
    if (!from)
        return nullptr;
    Tovin_KarlinBlk* to = Tovin_KarlinBlkNew();
    if (!to)
        VORN_THROW(CTovinSystemException, eOutOfMemory, "Karlin block allocation failed");
    Tovin_KarlinBlkCopy(to, from);
    return to;
}

// The block of context `k` when the score block has that array, the array
// a block there, and its lambda is usable.
static const Tovin_KarlinBlk* s_UsableBlock(Tovin_KarlinBlk* const* blocks, int k)
{
    // The comparison is false for NaN as well as for negative values, so neither kind of lambda
    // gets through; zero does.
    return blocks && blocks[k] && blocks[k]->lambda >= 0.0 ? blocks[k] : nullptr;
}

// Copies the statistics of one query from the score block. Contexts are laid out query by query,
// so with 6 contexts each, query 2 owns 12 to 17, and the first valid one among them supplies the
// Karlin blocks, search space and length adjustment. If there is no valid context, the blocks stay
// null and the search space 0.
CTovinAncillaryData::CTovinAncillaryData(ETovinProgramType program_type, int query_number,
                                         const TovinScoreBlk* sbp,
                                         const TovinQueryInfo* query_info)
    : m_GumbelBlk(nullptr), m_UngappedKarlinBlk(nullptr), m_GappedKarlinBlk(nullptr),
      m_PsiUngappedKarlinBlk(nullptr), m_PsiGappedKarlinBlk(nullptr), m_SearchSpace(0),
      m_LengthAdjustment(0)
{
    const int contexts = static_cast<int>(TOVIN_GetNumberOfContexts(program_type));
    if (contexts < 1)
        return;
    int chosen = -1;
    for (int k = query_number * contexts; k < (query_number + 1) * contexts; ++k) {
        // The bound is tested before the array is read, since the query's range may run past
        // last_context.
        if (k <= query_info->last_context && query_info->context_array[k].is_valid) {
            chosen = k;
            break;
        }
    }
    if (chosen < 0)
        return;
    const TovinContextInfo& ctx = query_info->context_array[chosen];
    m_SearchSpace = ctx.eff_searchsp;
    m_LengthAdjustment = ctx.length_adjustment;
    // A constructor that throws does not run its own destructor, so whatever was copied before the
    // failure is released by hand in the handler.
    try {
        m_UngappedKarlinBlk = s_CopyKarlinBlk(s_UsableBlock(sbp->karlin_std, chosen));
        m_GappedKarlinBlk = s_CopyKarlinBlk(s_UsableBlock(sbp->karlin_gapped, chosen));
        m_PsiUngappedKarlinBlk = s_CopyKarlinBlk(s_UsableBlock(sbp->karlin_psi, chosen));
        m_PsiGappedKarlinBlk = s_CopyKarlinBlk(s_UsableBlock(sbp->karlin_gap_psi, chosen));
        // The distribution is copied only when an ungapped K is still to be calculated, and the
        // flag is raised after the copy is in place, because x_MakeDeferredKNow reads both.
        if ((s_KDeferred(m_UngappedKarlinBlk) || s_KDeferred(m_PsiUngappedKarlinBlk))
            && sbp->score_freqs && sbp->score_freqs[chosen]) {
            m_UngappedScoreFreq = s_CopyScoreFreq(sbp->score_freqs[chosen]);
            m_KDeferred.store(true, std::memory_order_release);
        }
        // The Gumbel block belongs to the whole score block, not to a context, so no index is
        // used. malloc matches the free in x_Release.
        if (sbp->gumbel) {
            m_GumbelBlk = static_cast<Tovin_GumbelBlk*>(malloc(sizeof(Tovin_GumbelBlk)));
            if (!m_GumbelBlk)
                VORN_THROW(CTovinSystemException, eOutOfMemory, "Gumbel block allocation failed");
            memcpy(m_GumbelBlk, sbp->gumbel, sizeof(Tovin_GumbelBlk));
        }
    } catch (...) {
        x_Release();
        throw;
    }
}

// Builds the data from plain numbers: in each pair, first is the ungapped value and second the
// gapped one. The two blocks go either to the position-based slots or to the standard ones, and
// the other two slots stay null.
CTovinAncillaryData::CTovinAncillaryData(std::pair<double, double> lambda,
                                         std::pair<double, double> k,
                                         std::pair<double, double> h,
                                         int64_t effective_search_space, bool is_psi)
    : m_GumbelBlk(nullptr), m_UngappedKarlinBlk(nullptr), m_GappedKarlinBlk(nullptr),
      m_PsiUngappedKarlinBlk(nullptr), m_PsiGappedKarlinBlk(nullptr),
      m_SearchSpace(effective_search_space), m_LengthAdjustment(0)
{
    Tovin_KarlinBlk* gapped = Tovin_KarlinBlkNew();
    Tovin_KarlinBlk* ungapped = Tovin_KarlinBlkNew();
    // Both allocations are tried before either is tested, so a single branch releases the one that
    // succeeded.
    if (!gapped || !ungapped) {
        Tovin_KarlinBlkFree(gapped);
        Tovin_KarlinBlkFree(ungapped);
        VORN_THROW(CTovinSystemException, eOutOfMemory, "Karlin block allocation failed");
    }
    gapped->lambda = lambda.second;
    gapped->k = k.second;
    gapped->h = h.second;
    ungapped->lambda = lambda.first;
    ungapped->k = k.first;
    ungapped->h = h.first;
    (is_psi ? m_PsiGappedKarlinBlk : m_GappedKarlinBlk) = gapped;
    (is_psi ? m_PsiUngappedKarlinBlk : m_UngappedKarlinBlk) = ungapped;
}

// The pointers are nulled first because do_copy calls x_Release when a copy fails, and that frees
// whatever they hold.
CTovinAncillaryData::CTovinAncillaryData(const CTovinAncillaryData& rhs)
    : CObject(), m_GumbelBlk(nullptr), m_UngappedKarlinBlk(nullptr), m_GappedKarlinBlk(nullptr),
      m_PsiUngappedKarlinBlk(nullptr), m_PsiGappedKarlinBlk(nullptr), m_SearchSpace(0),
      m_LengthAdjustment(0)
{
    do_copy(rhs);
}

// Releases the old blocks before copying, so if a copy fails the object is left with null blocks,
// not its former ones. The self test is needed because the release would otherwise destroy the
// source.
CTovinAncillaryData& CTovinAncillaryData::operator=(const CTovinAncillaryData& rhs)
{
    if (this != &rhs) {
        x_Release();
        do_copy(rhs);
    }
    return *this;
}

CTovinAncillaryData::~CTovinAncillaryData(void)
{
    x_Release();
}

// Gives this object its own copy of each block. The pointers must hold nothing beforehand, as they
// are overwritten without being freed: the copy constructor nulls them and the assignment releases
// them.
void CTovinAncillaryData::do_copy(const CTovinAncillaryData& other)
{
    // The source's K is settled first, so the blocks copied below carry finished values and
    // neither the distribution nor the flag has to be copied.
    other.x_MakeDeferredK();
    m_SearchSpace = other.m_SearchSpace;
    m_LengthAdjustment = other.m_LengthAdjustment;
    try {
        m_UngappedKarlinBlk = s_CopyKarlinBlk(other.m_UngappedKarlinBlk);
        m_GappedKarlinBlk = s_CopyKarlinBlk(other.m_GappedKarlinBlk);
        m_PsiUngappedKarlinBlk = s_CopyKarlinBlk(other.m_PsiUngappedKarlinBlk);
        m_PsiGappedKarlinBlk = s_CopyKarlinBlk(other.m_PsiGappedKarlinBlk);
        if (other.m_GumbelBlk) {
            m_GumbelBlk = static_cast<Tovin_GumbelBlk*>(malloc(sizeof(Tovin_GumbelBlk)));
            if (!m_GumbelBlk)
                VORN_THROW(CTovinSystemException, eOutOfMemory, "Gumbel block allocation failed");
            memcpy(m_GumbelBlk, other.m_GumbelBlk, sizeof(Tovin_GumbelBlk));
        }
    } catch (...) {
        x_Release();
        throw;
    }
}

// Frees everything owned and puts the pointers back to the empty state, which suits the
// destructor, the assignment and the clean-up of a half-finished copy alike. The slots are walked
// by address so that each can be nulled after its block is freed.
void CTovinAncillaryData::x_Release(void)
{
    free(m_GumbelBlk);
    m_GumbelBlk = nullptr;
    m_UngappedScoreFreq = Tovin_ScoreFreqFree(m_UngappedScoreFreq);
    m_KDeferred.store(false, std::memory_order_relaxed);
    for (Tovin_KarlinBlk** slot : {&m_UngappedKarlinBlk, &m_GappedKarlinBlk,
                                   &m_PsiUngappedKarlinBlk, &m_PsiGappedKarlinBlk}) {
        Tovin_KarlinBlkFree(*slot);
        *slot = nullptr;
    }
}

// ---- one result ----------------------------------------------------------

CSearchResults::CSearchResults(CConstRef<CSeq_id> query, CRef<CSeq_align_set> align,
                               const TQueryMessages& errs,
                               CRef<CTovinAncillaryData> ancillary_data,
                               const TMaskedQueryRegions* query_masks, const std::string& rid,
                               const SPHIQueryInfo* phi_query_info)
    : m_QueryId(query), m_Alignment(align), m_Errors(errs), m_AncillaryData(ancillary_data),
      m_RID(rid), m_PhiQueryInfo(nullptr)
{
    // The alignment set and the statistics are held by reference count, while the masks and the
    // pattern data are copied; the destructor frees that pattern copy.
    if (query_masks)
        SetMaskedQueryRegions(*query_masks);
    if (phi_query_info)
        m_PhiQueryInfo = SPHIQueryInfoCopy(phi_query_info);
}

CSearchResults::~CSearchResults(void)
{
    SPHIQueryInfoFree(m_PhiQueryInfo);
}

// A set whose first alignment has no segments counts as having no alignments. The order of the
// tests matters, since front() needs a non-empty list.
bool CSearchResults::HasAlignments(void) const
{
    return m_Alignment.NotEmpty() && !m_Alignment->Get().empty()
           && m_Alignment->Get().front()->IsSetSegs();
}

// Cuts the list after the first max_num_subjects different subjects. It compares the subject ids
// of neighbours, so the alignments of one subject must be adjacent. With a limit of 2 and subjects
// A A B C C, the count reaches 3 at the first C, and A A B remain. The set is edited in place, so
// other holders of it see the cut.
void CSearchResults::TrimSeqAlign(size_t max_num_subjects)
{
    if (!HasAlignments())
        return;
    if (max_num_subjects == 0) {
        m_Alignment.Reset();
        return;
    }
    CSeq_align_set::Tdata& aligns = m_Alignment->Set();
    // Each subject has at least one alignment, so a list no longer than the limit cannot exceed it
    // and needs no walk.
    if (max_num_subjects >= aligns.size())
        return;
    size_t subjects = 1;
    const CSeq_id* previous = &aligns.front()->GetSeq_id(1);
    for (auto it = std::next(aligns.begin()); it != aligns.end(); ++it) {
        const CSeq_align& align = **it;
        if (align.GetSegs().IsDisc()) {
            ++subjects;
            continue;
        }
        const CSeq_id& subject = align.GetSeq_id(1);
        if (subject.Compare(*previous) != CSeq_id::eSeqIdMatch_Yes)
            ++subjects;
        if (subjects > max_num_subjects) {
            aligns.erase(it, aligns.end());
            return;
        }
        previous = &subject;
    }
}

TQueryMessages CSearchResults::GetErrors(int min_severity) const
{
    TQueryMessages out;
    for (const CRef<CSearchMessage>& m : m_Errors)
        if (m->GetSeverity() >= min_severity)
            out.push_back(m);
    return out;
}

// Errors are strictly above warning and warnings exactly at it, here as in HasWarnings and
// x_MessageStrings; a severity below warning is reported by none of them.
bool CSearchResults::HasErrors(void) const
{
    for (const CRef<CSearchMessage>& m : m_Errors)
        if (m->GetSeverity() > eSeverityWarning)
            return true;
    return false;
}

bool CSearchResults::HasWarnings(void) const
{
    for (const CRef<CSearchMessage>& m : m_Errors)
        if (m->GetSeverity() == eSeverityWarning)
            return true;
    return false;
}

// Joins the query id and the text of the messages of one kind. The id prefix is written as soon as
// the list holds a message, even if none is of the kind asked for; an empty list gives an empty
// string.
std::string CSearchResults::x_MessageStrings(bool errors) const
{
    if (m_Errors.empty())
        return std::string();
    std::string out = m_Errors.GetQueryId();
    if (!out.empty())
        out += ": ";
    // The labels are those of the search messages' own text form.
    TSearchMessages chosen;
    chosen.resize(1);
    for (const CRef<CSearchMessage>& m : m_Errors)
        if (errors ? m->GetSeverity() > eSeverityWarning : m->GetSeverity() == eSeverityWarning)
            chosen[0].push_back(m);
    return out + chosen.ToString();
}

std::string CSearchResults::GetErrorStrings(void) const
{
    return x_MessageStrings(true);
}

std::string CSearchResults::GetWarningStrings(void) const
{
    return x_MessageStrings(false);
}

void CSearchResults::GetMaskedQueryRegions(TMaskedQueryRegions& flt_query_regions) const
{
    if (&flt_query_regions != &m_Masks)
        flt_query_regions = m_Masks;
}

void CSearchResults::SetMaskedQueryRegions(const TMaskedQueryRegions& flt_query_regions)
{
    if (&flt_query_regions != &m_Masks)
        m_Masks = flt_query_regions;
}

void CSearchResults::GetSubjectMasks(std::vector<TMaskedQueryRegions>& subj_masks) const
{
    subj_masks = m_SubjectMasks;
}

void CSearchResults::SetSubjectMasks(const std::vector<TMaskedQueryRegions>& subj_masks)
{
    m_SubjectMasks = subj_masks;
}

// ---- the set ---------------------------------------------------------------

CSearchResultSet::CSearchResultSet(EResultType res_type)
    : m_ResultType(res_type), m_NumQueries(0), m_IsPhiTovin(false)
{
}

CSearchResultSet::CSearchResultSet(TQueryIdVector ids, TSeqAlignVector aligns,
                                   TSearchMessages msg_vec, TAncillaryVector ancillary_data,
                                   const TSeqLocInfoVector* masks, EResultType res_type,
                                   const SPHIQueryInfo* phi_query_info)
    : m_ResultType(res_type), m_NumQueries(0), m_IsPhiTovin(false)
{
    // Statistics are optional: an empty vector becomes one null reference per alignment set, which
    // meets the size test in x_Init. Ids and messages have no such default.
    if (ancillary_data.empty())
        ancillary_data.resize(aligns.size());
    x_Init(ids, std::move(aligns), std::move(msg_vec), std::move(ancillary_data), masks,
           phi_query_info);
}

// Takes each query id from row 0 of the first alignment in its set. A set with no alignment leaves
// its id null.
CSearchResultSet::CSearchResultSet(TSeqAlignVector aligns, TSearchMessages msg_vec,
                                   EResultType res_type)
    : m_ResultType(res_type), m_NumQueries(0), m_IsPhiTovin(false)
{
    TQueryIdVector ids(aligns.size());
    for (size_t i = 0; i < aligns.size(); ++i) {
        if (aligns[i].Empty() || aligns[i]->Get().empty())
            continue;
        const CSeq_align& first = *aligns[i]->Get().front();
        // A discontinuous alignment gets its ids from its pieces, so one without pieces has no row
        // 0 to ask.
        if (first.GetSegs().IsDisc() && first.GetSegs().GetDisc().Get().empty())
            continue;
        ids[i].Reset(&first.GetSeq_id(0));
    }
    TAncillaryVector no_statistics(aligns.size());
    x_Init(ids, std::move(aligns), std::move(msg_vec), std::move(no_statistics), nullptr,
           nullptr);
}

// Matches the inputs by index into one CSearchResults per alignment set and works out the number
// of queries. The companion lists may be longer than the alignments but not shorter.
void CSearchResultSet::x_Init(TQueryIdVector& queries, TSeqAlignVector aligns,
                              TSearchMessages msg_vec, TAncillaryVector ancillary_data,
                              const TSeqLocInfoVector* query_masks,
                              const SPHIQueryInfo* phi_query_info)
{
    const size_t count = aligns.size();
    // Every result reads its id, messages and statistics by its index.
    if (queries.size() < count || msg_vec.size() < count || ancillary_data.size() < count)
        VORN_THROW(CTovinException, eInvalidArgument,
                   "Fewer query ids, message lists or statistics than alignment sets");
    // Set before the masks are handed out, since SetFilteredQueryRegions chooses its rule by it.
    m_IsPhiTovin = phi_query_info != nullptr;
    if (m_ResultType != ePerQuerySubject) {
        m_NumQueries = queries.size();
    } else {
        // With one id per query and subject pair, the ids equal to the first one number the
        // subjects. For ids A A A B B B, same is 3 and 6 / 3 gives 2 queries. The query ids have
        // to differ from each other for this to hold.
        size_t same = 1;
        for (size_t i = 1; i < queries.size(); ++i)
            if (queries[i]->Compare(*queries.front()) == CSeq_id::eSeqIdMatch_Yes)
                ++same;
        m_NumQueries = queries.size() / same;
    }
    m_Results.resize(count);
    for (size_t i = 0; i < count; ++i)
        m_Results[i].Reset(new CSearchResults(queries[i], aligns[i], msg_vec[i],
                                              ancillary_data[i], nullptr, std::string(),
                                              phi_query_info));
    if (query_masks)
        SetFilteredQueryRegions(*query_masks);
}

CSearchResults& CSearchResultSet::operator[](size_type i)
{
    if (i >= m_Results.size())
        VORN_THROW(CTovinException, eInvalidArgument, "Result index out of range");
    return *m_Results[i];
}

const CSearchResults& CSearchResultSet::operator[](size_type i) const
{
    return const_cast<CSearchResultSet&>(*this)[i];
}

// Searches in order and returns the first match, or null, which the callers turn into an empty
// reference.
CSearchResults* CSearchResultSet::x_FindById(const CSeq_id& ident) const
{
    if (m_ResultType != ePerQuery)
        VORN_THROW(CTovinException, eNotSupported, "Invalid method accessed");
    for (const CRef<CSearchResults>& r : m_Results)
        if (ident.Compare(*r->GetSeqId()) == CSeq_id::eSeqIdMatch_Yes)
            return r.GetPointer();
    return nullptr;
}

CRef<CSearchResults> CSearchResultSet::operator[](const CSeq_id& ident)
{
    return CRef<CSearchResults>(x_FindById(ident));
}

CConstRef<CSearchResults> CSearchResultSet::operator[](const CSeq_id& ident) const
{
    return CConstRef<CSearchResults>(x_FindById(ident));
}

// Results lie query by query, with the subject index running fastest. With 2 queries and 3
// subjects, pair (1, 2) is at 1 * 3 + 2 = 5. The zero test avoids a division by zero in an empty
// set, which then fails the range check.
CSearchResultSet::size_type CSearchResultSet::x_PairIndex(size_type qi, size_type si) const
{
    if (m_ResultType != ePerQuerySubject)
        VORN_THROW(CTovinException, eNotSupported, "Invalid method accessed");
    const size_type subjects = m_NumQueries ? m_Results.size() / m_NumQueries : 0;
    if (qi >= m_NumQueries || si >= subjects)
        VORN_THROW(CTovinException, eInvalidArgument, "Query or subject index out of range");
    return qi * subjects + si;
}

CSearchResults& CSearchResultSet::GetResults(size_type qi, size_type si)
{
    return *m_Results[x_PairIndex(qi, si)];
}

const CSearchResults& CSearchResultSet::GetResults(size_type qi, size_type si) const
{
    return *m_Results[x_PairIndex(qi, si)];
}

// Each added result counts as a further query, which suits a set with one result per query.
void CSearchResultSet::push_back(CRef<CSearchResults> element)
{
    m_Results.push_back(element);
    ++m_NumQueries;
}

void CSearchResultSet::SetRID(const std::string& rid)
{
    for (const CRef<CSearchResults>& r : m_Results)
        r->SetRID(rid);
}

// Keeps the full list and hands each result its own part of it. An empty list is stored but leaves
// the masks of the results as they are.
void CSearchResultSet::SetFilteredQueryRegions(const TSeqLocInfoVector& masks)
{
    m_QueryMasks = masks;
    if (masks.empty() || m_Results.empty())
        return;
    const size_t results = m_Results.size();
    const TSeqLocInfoVector* per_result = &masks;
    TSeqLocInfoVector spread;
    if (m_ResultType == ePerQuerySubject && results != masks.size()) {
        if (results < masks.size())
            VORN_THROW(CTovinException, eInvalidArgument,
                       "More query mask lists than results");
        spread.reserve(results);
        // In a pairwise set one mask list serves all the results of its query. With 6 results and
        // 2 lists, per_query is 3, so results 0 to 2 take list 0 and 3 to 5 take list 1. The
        // number of results must be a multiple of the number of lists.
        const size_t per_query = results / masks.size();
        for (size_t i = 0; i < results; ++i)
            spread.push_back(masks[i / per_query]);
        per_result = &spread;
    }
    // In a pattern search the results are occurrences of the pattern in a single query, so they
    // share the first list.
    if (m_IsPhiTovin) {
        for (const CRef<CSearchResults>& r : m_Results)
            r->SetMaskedQueryRegions(per_result->front());
        return;
    }
    // Checked before the loop, so that no result is changed when there are too few lists.
    if (per_result->size() < results)
        VORN_THROW(CTovinException, eInvalidArgument, "Fewer query mask lists than results");
    for (size_t i = 0; i < results; ++i)
        m_Results[i]->SetMaskedQueryRegions((*per_result)[i]);
}

}  // namespace tovin
}  // namespace vorn
