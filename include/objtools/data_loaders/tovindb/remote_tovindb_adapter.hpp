#ifndef OBJTOOLS_DATA_LOADERS_TOVINDB___REMOTE_TOVINDB_ADAPTER__HPP
#define OBJTOOLS_DATA_LOADERS_TOVINDB___REMOTE_TOVINDB_ADAPTER__HPP

/// @file remote_tovindb_adapter.hpp
/// A database that the remote search service holds: sequences fetched
/// from the database information service and kept per sequence.

#include <objtools/data_loaders/tovindb/tovindb_adapter.hpp>
#include <corelib/range.hpp>
#include <util/sequtil/sequtil_pos.hpp>

#include <map>
#include <string>
#include <vector>

namespace vorn {

/// What is known of one remote sequence; the residues by slices.
class CCachedSeqDataForRemote : public CObject
{
public:
    /// The number of slices of a sequence of the length.
    static size_t SliceCount(TSeqPos length, bool use_fixed_size_slices);
    /// The slice a range [begin, end) starts.
    static size_t SliceOf(TSeqPos begin, bool use_fixed_size_slices);

    void SetBioseq(CRef<objects::CBioseq> bioseq, bool use_fixed_size_slices);

    TSeqPos                                 m_Length = 0;
    std::vector<CRef<objects::CSeq_data>>   m_SeqDataVector;
    std::list<CRef<objects::CSeq_id>>       m_IdList;
    CRef<objects::CBioseq>                  m_Bioseq;
    bool                                    m_UseFixedSizeSlices = false;
};

class CRemoteTovinDbAdapter : public ITovinDbAdapter
{
public:
    /// The slice size of remote sequences.
    static const TSeqPos kSliceSize = 131072;

    CRemoteTovinDbAdapter(const std::string& db_name, CSeqDB::ESeqType db_type,
                          bool use_fixed_size_slices);

    CSeqDB::ESeqType GetSequenceType(void) override;
    int GetSeqLength(int oid) override;
    std::list<CRef<objects::CSeq_id>> GetSeqIDs(int oid) override;
    CRef<objects::CBioseq> GetBioseqNoData(int oid, int target_gi = 0,
                                           const objects::CSeq_id* target_id = nullptr) override;
    CRef<objects::CSeq_data> GetSequence(int oid, int begin = 0, int end = 0) override;
    bool SeqidToOid(const objects::CSeq_id& id, int& oid) override;

    bool SeqidToOidBatch(const std::vector<CRef<objects::CSeq_id>>& ids,
                         std::vector<int>& oids);
    /// A range left at its empty default stands for the whole sequence.
    void GetSequenceBatch(const std::vector<int>& oids, const std::vector<TSeqRange>& ranges,
                          std::vector<CRef<objects::CSeq_data>>& seq_data);

private:
    char x_TypeLetter(void) const;
    CRef<objects::CSeq_data>& x_Slot(int oid, TSeqPos begin);
    void x_FetchData(int oid, TSeqPos begin, TSeqPos end);
    void x_FetchDataByBatch(const std::vector<int>& oids, const std::vector<TSeqRange>& ranges);

    std::string m_DbName;
    CSeqDB::ESeqType m_DbType;
    std::map<int, CCachedSeqDataForRemote> m_Cache;
    int m_NextLocalId;
    bool m_UseFixedSizeSlices;
};

/// Posts the service's complaint about sequences as one warning, unless it
/// only says a sequence is not there; always false.
bool RemoteTovinDbLoader_ErrorHandler(const std::string& errors, const std::string& warnings);

}  // namespace vorn

#endif  // OBJTOOLS_DATA_LOADERS_TOVINDB___REMOTE_TOVINDB_ADAPTER__HPP
