/*
 * Serves local and remote query data straight from a CBioseq_set, or from one CBioseq wrapped in a
 * set, with no scope involved. The factory hands its set to the data objects it makes. Local data
 * reads the set through a CTovinQuerySourceBioseqSet and builds the query info, then the sequence
 * block, on first request. Remote data gives out the client's own set and derives the locations
 * from it. A null set is accepted by the factory and reported when data is requested.
 */
#include <algo/tovin/api/objmgrfree_query_data.hpp>
#include <algo/tovin/api/bioseq_set_source.hpp>
#include <algo/tovin/api/query_setup.hpp>
#include <algo/tovin/api/tovin_exception.hpp>
#include <algo/tovin/api/tovin_options.hpp>
#include <objects/seqset/Seq_entry.hpp>
#include <serial/iterator.hpp>

namespace vorn {
namespace tovin {

using namespace objects;

namespace {

// Puts the signature of the calling method into the message. It does not return, so code after a
// call to it can count on the data being there.
[[noreturn]] void s_ThrowMissingSource(const char* signature)
{
    VORN_THROW(CTovinException, eInvalidArgument,
               std::string("Missing source data in ") + signature);
}

} // namespace

// A null Bioseq is refused at once, since the wrapping below takes a reference. The set
// constructor that follows stores a null without complaint.
CObjMgrFree_QueryFactory::CObjMgrFree_QueryFactory(CConstRef<CBioseq> bioseq)
{
    if (bioseq.Empty())
        CObject::ThrowNullPointerException();
    m_BioseqSet = x_BioseqSetFromBioseq(*bioseq);
}

CObjMgrFree_QueryFactory::CObjMgrFree_QueryFactory(CConstRef<CBioseq_set> bioseq_set)
    : m_BioseqSet(bioseq_set)
{
}

// A set holds entries, not Bioseqs, so the sequence is first put into a CSeq_entry. The result has
// exactly one entry.
CRef<CBioseq_set> CObjMgrFree_QueryFactory::x_BioseqSetFromBioseq(const CBioseq& bioseq)
{
    CRef<CSeq_entry> entry(new CSeq_entry);
    // The entry shares the caller's Bioseq; nothing is copied.
    entry->SetSeq(const_cast<CBioseq&>(bioseq));
    CRef<CBioseq_set> set(new CBioseq_set);
    set->SetSeq_set().push_back(entry);
    return set;
}

CRef<ILocalQueryData> CObjMgrFree_QueryFactory::x_MakeLocalQueryData(
    const CTovinOptions* options)
{
    if (m_BioseqSet.Empty()) {
        s_ThrowMissingSource(
            "virtual vorn::CRef<vorn::tovin::ILocalQueryData> "
            "vorn::tovin::CObjMgrFree_QueryFactory::x_MakeLocalQueryData("
            "const vorn::tovin::CTovinOptions*)");
    }
    return CRef<ILocalQueryData>(new CObjMgrFree_LocalQueryData(m_BioseqSet, options));
}

CRef<IRemoteQueryData> CObjMgrFree_QueryFactory::x_MakeRemoteQueryData(void)
{
    if (m_BioseqSet.Empty()) {
        s_ThrowMissingSource(
            "virtual vorn::CRef<vorn::tovin::IRemoteQueryData> "
            "vorn::tovin::CObjMgrFree_QueryFactory::x_MakeRemoteQueryData()");
    }
    return CRef<IRemoteQueryData>(new CObjMgrFree_RemoteQueryData(m_BioseqSet));
}

// The options must not be null, as the program type is read from them here. That one program
// decides whether the whole set is read as protein or as nucleotide, whatever the single sequences
// say.
CObjMgrFree_LocalQueryData::CObjMgrFree_LocalQueryData(CConstRef<CBioseq_set> bioseq_set,
                                                       const CTovinOptions* options)
    : m_Options(options), m_BioseqSet(bioseq_set)
{
    if (m_BioseqSet.Empty())
        CObject::ThrowNullPointerException();
    const bool is_prot = Tovin_QueryIsProtein(options->GetProgramType()) != 0;
    m_QuerySource.Reset(new CTovinQuerySourceBioseqSet(*m_BioseqSet, is_prot));
}

// Returns the block built earlier, if there is one. Otherwise GetQueryInfo, called in the argument
// list, provides the info that the block setup needs. This object keeps ownership of the returned
// pointer.
TOVIN_SequenceBlk* CObjMgrFree_LocalQueryData::GetSequenceBlk(void)
{
    if (m_SequenceBlk.Get() != nullptr)
        return m_SequenceBlk.Get();
    if (m_BioseqSet.Empty()) {
        s_ThrowMissingSource(
            "virtual TOVIN_SequenceBlk* vorn::tovin::CObjMgrFree_LocalQueryData::"
            "GetSequenceBlk()");
    }
    m_SequenceBlk.Reset(SafeSetupQueries(*m_QuerySource, m_Options, GetQueryInfo(), m_Messages));
    return m_SequenceBlk.Get();
}

TovinQueryInfo* CObjMgrFree_LocalQueryData::GetQueryInfo(void)
{
    if (m_QueryInfo.Get() != nullptr)
        return m_QueryInfo.Get();
    if (m_BioseqSet.Empty()) {
        s_ThrowMissingSource(
            "virtual TovinQueryInfo* vorn::tovin::CObjMgrFree_LocalQueryData::GetQueryInfo()");
    }
    // Stored before it is returned, so GetSequenceBlk and outside callers work with the same info
    // object.
    m_QueryInfo.Reset(SafeSetupQueryInfo(*m_QuerySource, m_Options));
    return m_QueryInfo.Get();
}

size_t CObjMgrFree_LocalQueryData::GetNumQueries(void)
{
    if (m_QuerySource.Empty())
        CObject::ThrowNullPointerException();
    return m_QuerySource->Size();
}

CConstRef<CSeq_loc> CObjMgrFree_LocalQueryData::GetSeq_loc(size_t index)
{
    if (m_QuerySource.Empty())
        CObject::ThrowNullPointerException();
    return m_QuerySource->GetSeqLoc(int(index));
}

size_t CObjMgrFree_LocalQueryData::GetSeqLength(size_t index)
{
    if (m_QuerySource.Empty())
        CObject::ThrowNullPointerException();
    return m_QuerySource->GetLength(int(index));
}

// A null set is accepted here; GetBioseqSet and GetSeqLocs throw when they find it.
CObjMgrFree_RemoteQueryData::CObjMgrFree_RemoteQueryData(CConstRef<CBioseq_set> bioseq_set)
    : m_ClientBioseqSet(bioseq_set)
{
}

CRef<CBioseq_set> CObjMgrFree_RemoteQueryData::GetBioseqSet(void)
{
    if (m_BioseqSet.Empty()) {
        if (m_ClientBioseqSet.Empty()) {
            s_ThrowMissingSource(
                "virtual vorn::CRef<vorn::objects::CBioseq_set, vorn::CObjectCounterLocker> "
                "vorn::tovin::CObjMgrFree_RemoteQueryData::GetBioseqSet()");
        }
        // Handed out as modifiable: the very object the client gave.
        m_BioseqSet.Reset(const_cast<CBioseq_set*>(m_ClientBioseqSet.GetPointer()));
    }
    return m_BioseqSet;
}

// Derives one location per query that the source finds in the set and caches the list. An empty
// result is not remembered as such, so a set without sequences is examined again on each call.
IRemoteQueryData::TSeqLocs CObjMgrFree_RemoteQueryData::GetSeqLocs(void)
{
    if (!m_SeqLocs.empty())
        return m_SeqLocs;
    if (m_ClientBioseqSet.Empty()) {
        s_ThrowMissingSource(
            "virtual vorn::tovin::IRemoteQueryData::TSeqLocs "
            "vorn::tovin::CObjMgrFree_RemoteQueryData::GetSeqLocs()");
    }
    // The iterator walks the set with its nested entries and stops at the first Bioseq. The kind
    // of that one is applied to the whole set: if it is protein, the source treats all the
    // sequences as protein.
    CTypeConstIterator<CBioseq> first(
        CBeginInfo(m_ClientBioseqSet.GetPointer(), m_ClientBioseqSet->GetThisTypeInfo()));
    // A set without any Bioseq has no locations (and no molecule kind).
    if (!first)
        return m_SeqLocs;
    CTovinQuerySourceBioseqSet source(*m_ClientBioseqSet, first->IsAa());
    // Filled separately and swapped in at the end, so an exception halfway leaves the cache empty
    // instead of holding a partial list that later calls would take for complete.
    TSeqLocs locs;
    for (TSeqPos i = 0; i < source.Size(); ++i) {
        CConstRef<CSeq_loc> loc = source.GetSeqLoc(int(i));
        // The counted reference keeps the location alive after the local source is destroyed.
        locs.push_back(CRef<CSeq_loc>(const_cast<CSeq_loc*>(loc.GetPointer())));
    }
    m_SeqLocs.swap(locs);
    return m_SeqLocs;
}

} // namespace tovin
} // namespace vorn
