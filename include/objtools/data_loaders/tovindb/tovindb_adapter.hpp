#ifndef OBJTOOLS_DATA_LOADERS_TOVINDB___TOVINDB_ADAPTER__HPP
#define OBJTOOLS_DATA_LOADERS_TOVINDB___TOVINDB_ADAPTER__HPP

/// @file tovindb_adapter.hpp
/// What the database loaders ask of a database, by ordinal id, and the
/// answer of a local database.

#include <objtools/tovin/seqdb_reader/seqdb.hpp>

#include <objects/seq/Bioseq.hpp>
#include <objects/seq/Seq_data.hpp>
#include <objects/seq/seq_id_handle.hpp>
#include <objects/seqloc/Seq_id.hpp>

#include <list>

namespace vorn {

class ITovinDbAdapter : public CObject
{
public:
    virtual CSeqDB::ESeqType GetSequenceType(void) = 0;
    virtual int GetSeqLength(int oid) = 0;
    virtual std::list<CRef<objects::CSeq_id>> GetSeqIDs(int oid) = 0;
    virtual CRef<objects::CBioseq> GetBioseqNoData(int oid, int target_gi = 0,
                                                   const objects::CSeq_id* target_id = nullptr) = 0;
    /// The residues of [begin, end); begin = end = 0 is the whole sequence.
    virtual CRef<objects::CSeq_data> GetSequence(int oid, int begin = 0, int end = 0) = 0;
    virtual bool SeqidToOid(const objects::CSeq_id& id, int& oid) = 0;
    /// -1 when unknown.
    virtual int GetTaxId(const objects::CSeq_id_Handle& idh);
};

class CLocalTovinDbAdapter : public ITovinDbAdapter
{
public:
    explicit CLocalTovinDbAdapter(CRef<CSeqDB> db) : m_SeqDB(db) {}

    CSeqDB::ESeqType GetSequenceType(void) override;
    int GetSeqLength(int oid) override;
    std::list<CRef<objects::CSeq_id>> GetSeqIDs(int oid) override;
    CRef<objects::CBioseq> GetBioseqNoData(int oid, int target_gi = 0,
                                           const objects::CSeq_id* target_id = nullptr) override;
    CRef<objects::CSeq_data> GetSequence(int oid, int begin = 0, int end = 0) override;
    bool SeqidToOid(const objects::CSeq_id& id, int& oid) override;
    int GetTaxId(const objects::CSeq_id_Handle& idh) override;

private:
    CRef<CSeqDB> m_SeqDB;
};

} // namespace vorn

#endif
