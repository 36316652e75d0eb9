/*
 * Turns queries, given either as a TSeqLocVector or as a CTovinQueryVector, into the data that
 * local and remote searches read. The factory keeps one of the two containers, and its later calls
 * branch on whether m_QueryVector is set. Local data reads the queries through a
 * CTovinQuerySourceOM and builds the query info before the sequence block, which needs it. Remote
 * data collects Bioseqs and locations instead. Both build on first request, keep the result in the
 * object and hand out the same one afterwards.
 */
#include <algo/tovin/api/objmgr_query_data.hpp>
#include <algo/tovin/api/query_setup.hpp>
#include <algo/tovin/api/tovin_exception.hpp>
#include <objects/seqloc/Packed_seqint.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objects/seqset/Seq_entry.hpp>
#include <objmgr/bioseq_handle.hpp>

#include "tovin_aux_priv.hpp"

namespace vorn {
namespace tovin {

using namespace objects;

namespace {

// Rejects a null query so that callers can use the result without a check. The local CRef is gone
// on return, so the reference is good only while the vector still holds the query.
const CTovinSearchQuery& s_Query(const CTovinQueryVector& queries, size_t i)
{
    CRef<CTovinSearchQuery> q = queries.GetQuery(i);
    if (q.Empty())
        CObject::ThrowNullPointerException();
    return *q;
}

/// Shared, not copied: the set serves the remote layer and the sources
/// over subjects, which only read it.
void s_AppendCoreBioseq(CBioseq_set& set, const CBioseq_Handle& bh)
{
    if (!bh)
        CObject::ThrowNullPointerException();
    CConstRef<CBioseq> core = bh.GetBioseqCore();
    if (core.Empty())
        CObject::ThrowNullPointerException();
    CRef<CSeq_entry> entry(new CSeq_entry);
    // SetSeq wants a modifiable object, hence the cast. Writing through the set would change the
    // Bioseq that the handle gave out.
    entry->SetSeq(const_cast<CBioseq&>(*core));
    set.SetSeq_set().push_back(entry);
}

} // namespace

// Splits each packed location into one query per interval and keeps the input order. A packed
// location with intervals 0..99 and 200..299 becomes two entries, so query indexes can differ from
// those in the caller's vector. Both entries get the scope and the whole mask of the original.
CObjMgr_QueryFactory::CObjMgr_QueryFactory(TSeqLocVector& queries)
{
    if (queries.empty())
        VORN_THROW(CTovinException, eInvalidArgument, "Empty TSeqLocVector");
    bool packed = false;
    // The first pass also proves that no location is null, which the second loop relies on when it
    // dereferences them.
    for (const SSeqLoc& q : queries) {
        if (q.seqloc.Empty())
            CObject::ThrowNullPointerException();
        packed = packed || q.seqloc->IsPacked_int();
    }
    // With nothing to split, the entries are copied as they are, with all their fields.
    if (!packed) {
        m_SeqLocVector = queries;
        return;
    }
    for (const SSeqLoc& q : queries) {
        if (!q.seqloc->IsPacked_int()) {
            m_SeqLocVector.push_back(q);
            continue;
        }
        // A packed location without intervals adds no entry at all.
        for (const CRef<CSeq_interval>& itv : q.seqloc->GetPacked_int().Get()) {
            CRef<CSeq_loc> one(new CSeq_loc);
            one->SetInt(*itv);
            m_SeqLocVector.push_back(SSeqLoc(one.GetPointer(), q.scope.GetPointer(),
                                             q.mask.GetPointer()));
        }
    }
}

// Keeps a counted reference to the caller's vector, not a copy, so genetic codes and masks stored
// later by the query source appear in the caller's queries. m_SeqLocVector stays empty in this
// mode.
CObjMgr_QueryFactory::CObjMgr_QueryFactory(CTovinQueryVector& queries)
    : m_QueryVector(&queries)
{
    if (queries.Empty())
        VORN_THROW(CTovinException, eInvalidArgument, "Empty CTovinQueryVector");
}

// Without a query vector, the result receives the address of the factory's own m_SeqLocVector, so
// the factory must live as long as that result is used. The options must not be null, because the
// query source reads the program type from them.
CRef<ILocalQueryData> CObjMgr_QueryFactory::x_MakeLocalQueryData(const CTovinOptions* options)
{
    if (m_QueryVector.NotEmpty())
        return CRef<ILocalQueryData>(new CObjMgr_LocalQueryData(*m_QueryVector, options));
    return CRef<ILocalQueryData>(new CObjMgr_LocalQueryData(&m_SeqLocVector, options));
}

CRef<IRemoteQueryData> CObjMgr_QueryFactory::x_MakeRemoteQueryData(void)
{
    if (m_QueryVector.NotEmpty())
        return CRef<IRemoteQueryData>(new CObjMgr_RemoteQueryData(*m_QueryVector));
    return CRef<IRemoteQueryData>(new CObjMgr_RemoteQueryData(&m_SeqLocVector));
}

TSeqLocVector CObjMgr_QueryFactory::GetTSeqLocVector(void)
{
    if (m_QueryVector.Empty())
        return m_SeqLocVector;
    TSeqLocVector out;
    for (size_t i = 0; i < m_QueryVector->Size(); ++i) {
        const CTovinSearchQuery& q = s_Query(*m_QueryVector, i);
        CRef<CSeq_loc> mask;
        // An empty reference here leaves the mask null, which is how an SSeqLoc says that nothing
        // is masked.
        CRef<CPacked_seqint> packed = q.GetMaskedRegions().ConvertToCPacked_seqint();
        if (packed.NotEmpty()) {
            mask.Reset(new CSeq_loc);
            mask->SetPacked_int(*packed);
        }
        out.push_back(SSeqLoc(q.GetSeqLoc().GetPointer(), q.GetScope().GetPointer(),
                              mask.GetPointer()));
    }
    return out;
}

// Returns one element per query, in query order, reading the masks as they stand now. Filters
// store their masks on the same queries, so call this before filtering if only the caller's masks
// are wanted.
TSeqLocInfoVector CObjMgr_QueryFactory::ExtractUserSpecifiedMasks(void)
{
    TSeqLocInfoVector out;
    if (m_QueryVector.NotEmpty()) {
        for (size_t i = 0; i < m_QueryVector->Size(); ++i)
            out.push_back(s_Query(*m_QueryVector, i).GetMaskedRegions());
        return out;
    }
    // Masks of either strand apply to both, as for nucleotide queries.
    for (const SSeqLoc& q : m_SeqLocVector) {
        out.push_back(PackedSeqLocToMaskedQueryRegions(CConstRef<CSeq_loc>(q.mask), eProgTovinn,
                                                       q.ignore_strand_in_mask));
    }
    return out;
}

// Gives one scope per query, in query order. A scope shared by several queries is repeated, so the
// index still matches the query.
std::vector<CRef<CScope>> CObjMgr_QueryFactory::ExtractScopes(void)
{
    std::vector<CRef<CScope>> out;
    if (m_QueryVector.NotEmpty()) {
        for (size_t i = 0; i < m_QueryVector->Size(); ++i)
            out.push_back(s_Query(*m_QueryVector, i).GetScope());
        return out;
    }
    for (const SSeqLoc& q : m_SeqLocVector)
        out.push_back(q.scope);
    return out;
}

// Creating the source already settles the genetic codes for translated programs and writes them
// into the vector's entries, so the vector has to be modifiable and must outlive this object.
CObjMgr_LocalQueryData::CObjMgr_LocalQueryData(TSeqLocVector* queries,
                                               const CTovinOptions* options)
    : m_SeqLocVector(queries), m_Options(options)
{
    if (m_SeqLocVector == nullptr)
        CObject::ThrowNullPointerException();
    m_QuerySource.Reset(new CTovinQuerySourceOM(*m_SeqLocVector, m_Options));
}

CObjMgr_LocalQueryData::CObjMgr_LocalQueryData(CTovinQueryVector& queries,
                                               const CTovinOptions* options)
    : m_SeqLocVector(nullptr), m_QueryVector(&queries), m_Options(options)
{
    m_QuerySource.Reset(new CTovinQuerySourceOM(*m_QueryVector, m_Options));
}

// The call to GetQueryInfo in the argument list makes sure that the info exists before the block
// is set up. The returned pointer stays owned by this object, and m_Messages is passed only in the
// call that builds the block.
TOVIN_SequenceBlk* CObjMgr_LocalQueryData::GetSequenceBlk(void)
{
    if (m_SequenceBlk.Get() == nullptr)
        m_SequenceBlk.Reset(SafeSetupQueries(*m_QuerySource, m_Options, GetQueryInfo(),
                                             m_Messages));
    return m_SequenceBlk.Get();
}

TovinQueryInfo* CObjMgr_LocalQueryData::GetQueryInfo(void)
{
    if (m_QueryInfo.Get() == nullptr)
        m_QueryInfo.Reset(SafeSetupQueryInfo(*m_QuerySource, m_Options));
    return m_QueryInfo.Get();
}

size_t CObjMgr_LocalQueryData::GetNumQueries(void)
{
    return m_QuerySource->Size();
}

CConstRef<CSeq_loc> CObjMgr_LocalQueryData::GetSeq_loc(size_t index)
{
    return m_QuerySource->GetSeqLoc(int(index));
}

size_t CObjMgr_LocalQueryData::GetSeqLength(size_t index)
{
    return m_QuerySource->GetLength(int(index));
}

// Only the address is kept, so the vector must outlive this object.
CObjMgr_RemoteQueryData::CObjMgr_RemoteQueryData(const TSeqLocVector* queries)
    : m_SeqLocVector(queries)
{
    if (m_SeqLocVector == nullptr)
        CObject::ThrowNullPointerException();
}

CObjMgr_RemoteQueryData::CObjMgr_RemoteQueryData(CTovinQueryVector& queries)
    : m_SeqLocVector(nullptr), m_QueryVector(&queries)
{
}

// The set is stored in m_BioseqSet only once it is complete, so an exception on the way leaves
// nothing cached and the next call starts again. Duplicates are kept: three queries on one
// sequence add its Bioseq three times.
CRef<CBioseq_set> CObjMgr_RemoteQueryData::GetBioseqSet(void)
{
    if (m_BioseqSet.NotEmpty())
        return m_BioseqSet;
    CRef<CBioseq_set> set(new CBioseq_set);
    // Marks the member as set even when no entry follows.
    set->SetSeq_set();
    if (m_QueryVector.NotEmpty()) {
        for (size_t i = 0; i < m_QueryVector->Size(); ++i) {
            const CTovinSearchQuery& q = s_Query(*m_QueryVector, i);
            if (q.GetSeqLoc().Empty() || q.GetScope().Empty())
                CObject::ThrowNullPointerException();
            CBioseq_Handle bh = q.GetScope()->GetBioseqHandle(*q.GetSeqLoc());
            s_AppendCoreBioseq(*set, bh);
        }
    } else {
        for (const SSeqLoc& q : *m_SeqLocVector) {
            const CSeq_id* id = q.seqloc->GetId();
            // A location that names no single sequence is passed over. If that happens to the
            // second of three queries, the set gets two entries, and positions in it no longer
            // match query indexes.
            if (id == nullptr)
                continue;
            if (q.scope.Empty())
                CObject::ThrowNullPointerException();
            s_AppendCoreBioseq(*set, q.scope->GetBioseqHandle(*id));
        }
    }
    m_BioseqSet = set;
    return m_BioseqSet;
}

// The list refers to the queries' location objects without copying them, so a change made through
// it reaches those objects. The cast is there because the interface asks for modifiable
// references.
IRemoteQueryData::TSeqLocs CObjMgr_RemoteQueryData::GetSeqLocs(void)
{
    if (m_SeqLocs.empty()) {
        if (m_QueryVector.NotEmpty()) {
            for (size_t i = 0; i < m_QueryVector->Size(); ++i) {
                CConstRef<CSeq_loc> loc = s_Query(*m_QueryVector, i).GetSeqLoc();
                m_SeqLocs.push_back(CRef<CSeq_loc>(const_cast<CSeq_loc*>(loc.GetPointer())));
            }
        } else {
            for (const SSeqLoc& q : *m_SeqLocVector) {
                m_SeqLocs.push_back(
                    CRef<CSeq_loc>(const_cast<CSeq_loc*>(q.seqloc.GetPointer())));
            }
        }
    }
    return m_SeqLocs;
}

} // namespace tovin
} // namespace vorn
