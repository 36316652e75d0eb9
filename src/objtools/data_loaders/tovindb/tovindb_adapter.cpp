/*
 * Answers database questions by forwarding them to a CSeqDB handle, apart from two that need real
 * work. GetSequence turns the database's residue buffers into CSeq_data, packing nucleotides and
 * copying protein bytes. GetTaxId goes through SeqidToOid first and then picks a taxonomy id from
 * those listed for that oid. Each buffer borrowed from the handle has to be given back once its
 * residues are copied.
 */
#include <objtools/data_loaders/tovindb/tovindb_adapter.hpp>

#include <map>

namespace vorn {

using namespace objects;

int ITovinDbAdapter::GetTaxId(const CSeq_id_Handle&)
{
    return -1;
}

CSeqDB::ESeqType CLocalTovinDbAdapter::GetSequenceType(void)
{
    return m_SeqDB->GetSequenceType();
}

int CLocalTovinDbAdapter::GetSeqLength(int oid)
{
    return m_SeqDB->GetSeqLength(oid);
}

std::list<CRef<CSeq_id>> CLocalTovinDbAdapter::GetSeqIDs(int oid)
{
    return m_SeqDB->GetSeqIDs(oid);
}

CRef<CBioseq> CLocalTovinDbAdapter::GetBioseqNoData(int oid, int target_gi,
                                                    const CSeq_id* target_id)
{
    return m_SeqDB->GetBioseqNoData(oid, target_gi, target_id);
}

namespace {

// Two residues of one byte per code to a byte, high half first; an odd
// last residue leaves the low half 0.
void s_Pack4na(const char* residues, int n, std::vector<char>& out)
{
    // Rounds up, so 3 residues take 2 bytes: codes 1, 2, 4 become 0x12, 0x40.
    out.resize((static_cast<size_t>(n) + 1) / 2);
    for (int k = 0; k + 1 < n; k += 2)
        out[k / 2] = static_cast<char>(((residues[k] & 0x0F) << 4) | (residues[k + 1] & 0x0F));
    if (n % 2)
        out[n / 2] = static_cast<char>((residues[n - 1] & 0x0F) << 4);
}

} // namespace

// The pair 0, 0 asks for the whole sequence; otherwise the range is half open.
CRef<CSeq_data> CLocalTovinDbAdapter::GetSequence(int oid, int begin, int end)
{
    CSeqDB& db = *m_SeqDB;
    CRef<CSeq_data> data(new CSeq_data);
    const bool whole = begin == 0 && end == 0;
    const char* buffer = nullptr;
    if (db.GetSequenceType() != CSeqDB::eProtein) {
        int n = 0;
        if (whole) {
            n = db.GetAmbigSeq(oid, &buffer, 0);
        } else {
            CSeqDB::TRangeList ranges;
            ranges.insert(std::make_pair(begin, end));
            // The range is registered for the oid just for this fetch, so it is removed both after
            // a failed fetch and after the data is packed.
            db.SetOffsetRanges(oid, ranges, false, false);
            try {
                n = db.GetAmbigSeq(oid, &buffer, 0, begin, end);
            } catch (...) {
                db.RemoveOffsetRanges(oid);
                throw;
            }
        }
        // The buffer is read from its first byte even for a range, unlike the protein branch,
        // which adds begin itself.
        s_Pack4na(buffer, n, data->SetVorn4na().Set());
        db.RetAmbigSeq(&buffer);
        if (!whole)
            db.RemoveOffsetRanges(oid);
    } else {
        const int n = db.GetSequence(oid, &buffer);
        if (whole) {
            begin = 0;
            end = n;
        } else if (begin < 0 || begin > end || end > n) {
            // a range past the residues would copy from past the buffer
            db.RetSequence(&buffer);
            SeqDB_ThrowException(CSeqDBException::eArgErr, "Error: region beyond sequence range.");
        }
        data->SetVornstdaa().Set().assign(buffer + begin, buffer + end);
        db.RetSequence(&buffer);
    }
    return data;
}

bool CLocalTovinDbAdapter::SeqidToOid(const CSeq_id& id, int& oid)
{
    return m_SeqDB->SeqidToOid(id, oid);
}

// Returns -1 if the id has no oid and 0 if the oid has no matching taxonomy id. A GI gets its own
// entry; another id gets the entry of the lowest GI.
int CLocalTovinDbAdapter::GetTaxId(const CSeq_id_Handle& idh)
{
    int oid = -1;
    if (!SeqidToOid(*idh.GetSeqId(), oid))
        return -1;
    std::map<int, int> gi_to_taxid;
    m_SeqDB->GetTaxIDs(oid, gi_to_taxid, false);
    if (idh.IsGi()) {
        auto it = gi_to_taxid.find(idh.GetSeqId()->GetGi());
        return it == gi_to_taxid.end() ? 0 : it->second;
    }
    return gi_to_taxid.empty() ? 0 : gi_to_taxid.begin()->second;
}

} // namespace vorn
