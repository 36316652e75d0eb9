// Handles of interned Seq-ids, their info records, and the labels over
// ids and handles.

#include <objects/seq/seq_id_handle.hpp>
#include <objects/seq/seq_id_tree.hpp>
#include <objects/seqloc/Textseq_id.hpp>
#include <objects/general/Dbtag.hpp>
#include <corelib/vornstr.hpp>

namespace vorn {
namespace objects {

/////////////////////////////////////////////////////////////////////////////
// Info records

CSeq_id_Info::CSeq_id_Info(CSeq_id::E_Choice type, CSeq_id_Mapper* mapper)
    : m_LockCounter(0), m_Seq_id_Type(type), m_Seq_id(nullptr), m_Mapper(mapper)
{
}

// The record takes a reference of its own on the id and gives it back in the destructor. The
// pointer must not be null, since the type is read through it in the initializer list.
CSeq_id_Info::CSeq_id_Info(const CConstRef<CSeq_id>& seq_id, CSeq_id_Mapper* mapper)
    : m_LockCounter(0), m_Seq_id_Type(seq_id->Which()), m_Seq_id(nullptr), m_Mapper(mapper)
{
    // Constness is dropped because the slot holds a mutable pointer: x_GetCachedSeqId stores ids
    // in the same slot so that they can be rewritten.
    CSeq_id* id = const_cast<CSeq_id*>(seq_id.GetPointer());
    id->AddReference();
    m_Seq_id.store(id);
}

CSeq_id_Info::~CSeq_id_Info(void)
{
    // An empty slot is normal here: a record built from a type alone has no id until
    // x_GetCachedSeqId puts one in.
    if (CSeq_id* id = m_Seq_id.exchange(nullptr)) {
        id->RemoveReference();
    }
}

// This kind of record stands for one whole id, so a packed value means nothing to it. A record
// whose handles carry a packed value overrides this, as the gi record does.
CConstRef<CSeq_id> CSeq_id_Info::GetPackedSeqId(TPacked) const
{
    throw CSeq_id_MapperException(DIAG_COMPILE_INFO, 0, CSeq_id_MapperException::eTypeError,
                                  "CSeq_id_Handle is not packed");
}

CSeq_id_Which_Tree& CSeq_id_Info::GetTree(void) const
{
    return GetMapper().x_GetTree(GetType());
}

CSeq_id_Mapper& CSeq_id_Info::GetMapper(void) const
{
    return *m_Mapper;
}

void CSeq_id_Info::x_RemoveLastLock(void) const
{
    // a record made without a mapper belongs to no tree
    if (m_Mapper) {
        // The tree is picked by the record's current type. DropInfo tests the lock count again
        // under the tree mutex, so a record locked anew in between stays indexed.
        GetTree().DropInfo(this);
    }
}

// Returns an id the caller may overwrite. One object is recycled between calls while nobody keeps
// the result, which saves an allocation per call.
CRef<CSeq_id> CSeq_id_Info::x_GetCachedSeqId(void) const
{
    // Take the cached id over; reuse it only when nobody else holds it.
    CRef<CSeq_id> id;
    // The exchange hands the slot's reference to one thread. A second thread arriving now finds
    // null and makes an id of its own.
    if (CSeq_id* taken = m_Seq_id.exchange(nullptr, std::memory_order_acq_rel)) {
        // A count of one is the reference just taken from the slot. With a higher count an earlier
        // result is still in use and would change under its holder.
        if (taken->ReferencedOnlyOnce()) {
            id.Reset(taken);
        }
        // On reuse, Reset has already raised the count to two, so this brings it back to one and
        // the object lives on.
        taken->RemoveReference();
    }
    if (!id) {
        id.Reset(new CSeq_id);
    }
    // This reference belongs to the slot and must be added before the id is published there. From
    // then on the count is two, so other threads will not reuse the id while the caller fills it.
    id->AddReference();
    // Another thread may have stored its id since the slot was emptied; that one is displaced and
    // its slot reference dropped.
    if (CSeq_id* other = m_Seq_id.exchange(id.GetPointer(), std::memory_order_acq_rel)) {
        other->RemoveReference();
    }
    return id;
}

/////////////////////////////////////////////////////////////////////////////
// Handles

CSeq_id_Handle CSeq_id_Handle::GetHandle(const CSeq_id& id)
{
    return CSeq_id_Mapper::GetInstance()->GetHandle(id);
}

CSeq_id_Handle CSeq_id_Handle::GetHandle(TGi gi)
{
    return CSeq_id_Mapper::GetInstance()->GetGiHandle(gi);
}

CSeq_id_Handle CSeq_id_Handle::GetHandle(const std::string& text)
{
    CSeq_id id(text, CSeq_id::fParse_BareAccession | CSeq_id::fParse_BareGi);
    return GetHandle(id);
}

// A nonzero m_Packed means that the value sits in the handle and the record rebuilds the id from
// it. The handle must not be null, as m_Info is dereferenced unchecked.
CConstRef<CSeq_id> CSeq_id_Handle::GetSeqId(void) const
{
    const CSeq_id_Info& info = *m_Info;
    return m_Packed != 0 ? info.GetPackedSeqId(m_Packed) : info.GetSeqId();
}

bool CSeq_id_Handle::operator==(const CSeq_id& id) const
{
    const CSeq_id_Info& info = *m_Info;
    // A packed gi is compared by number, with no trip through the mapper.
    if (m_Packed != 0 && info.GetType() == CSeq_id::e_Gi) {
        return id.IsGi() && id.GetGi() == m_Packed;
    }
    return info.GetMapper().GetHandle(id) == *this;
}

// Orders by type first, then gis by number, then other ids by content. Callers may rely on the
// sign of the result, not on its size.
int CSeq_id_Handle::CompareOrdered(const CSeq_id_Handle& h) const
{
    CSeq_id::E_Choice t1 = m_Info->GetType(), t2 = h.m_Info->GetType();
    if (t1 != t2) {
        return int(t1) - int(t2);
    }
    if (IsGi() && h.IsGi()) {
        return m_Packed < h.m_Packed ? -1 : (m_Packed > h.m_Packed ? 1 : 0);
    }
    return GetSeqId()->CompareOrdered(*h.GetSeqId());
}

bool CSeq_id_Handle::HaveMatchingHandles(void) const
{
    return m_Info->GetMapper().HaveMatchingHandles(*this);
}

bool CSeq_id_Handle::HaveMatchingHandles(EAllowWeakMatch weak) const
{
    return m_Info->GetMapper().HaveMatchingHandles(*this, weak);
}

bool CSeq_id_Handle::HaveReverseMatch(void) const
{
    return m_Info->GetMapper().HaveReverseMatch(*this);
}

bool CSeq_id_Handle::HaveReverseMatch(EAllowWeakMatch weak) const
{
    return m_Info->GetMapper().HaveReverseMatch(*this, weak);
}

void CSeq_id_Handle::GetMatchingHandles(TSeq_id_HandleSet& matches) const
{
    m_Info->GetMapper().GetMatchingHandles(*this, matches);
}

void CSeq_id_Handle::GetMatchingHandles(TSeq_id_HandleSet& matches, EAllowWeakMatch weak) const
{
    m_Info->GetMapper().GetMatchingHandles(*this, matches, weak);
}

void CSeq_id_Handle::GetReverseMatchingHandles(TSeq_id_HandleSet& matches) const
{
    m_Info->GetMapper().GetReverseMatchingHandles(*this, matches);
}

void CSeq_id_Handle::GetReverseMatchingHandles(TSeq_id_HandleSet& matches,
                                               EAllowWeakMatch weak) const
{
    m_Info->GetMapper().GetReverseMatchingHandles(*this, matches, weak);
}

bool CSeq_id_Handle::MatchesTo(const CSeq_id_Handle& h) const
{
    return m_Info->GetMapper().x_Match(*this, h);
}

bool CSeq_id_Handle::IsBetter(const CSeq_id_Handle& h) const
{
    return m_Info->GetMapper().x_IsBetter(*this, h);
}

std::string CSeq_id_Handle::AsString(void) const
{
    if (!m_Info) {
        return "unknown";
    }
    if (IsGi()) {
        return "gi|" + NStr::IntToString(m_Packed);
    }
    return GetSeqId()->AsFastaString();
}

// A null handle prints as "null" here, while AsString called directly on it gives "unknown".
std::ostream& operator<<(std::ostream& out, const CSeq_id_Handle& h)
{
    return out << (h ? h.AsString() : std::string("null"));
}

/////////////////////////////////////////////////////////////////////////////
// Labels

namespace {

bool s_IsLabelGeneral(const CSeq_id& id)
{
    return id.IsGeneral() && id.GetGeneral().GetDb() == "LABEL" &&
        id.GetGeneral().GetTag().IsStr();
}

} // namespace

// Returns a label only if the id spells it out in full; an empty string means there is none.
// Accession AB000001 with version 2 gives "AB000001.2", without a version it gives nothing. Letter
// case is kept, unlike in GetLabel.
std::string GetDirectLabel(const CSeq_id& id)
{
    if (id.IsGi()) {
        return std::string();
    }
    if (id.IsGeneral()) {
        return s_IsLabelGeneral(id) ? id.GetGeneral().GetTag().GetStr() : std::string();
    }
    if (const CTextseq_id* tid = id.GetTextseq_Id()) {
        if (tid->IsSetAccession() && tid->IsSetVersion()) {
            return tid->GetAccession() + "." + NStr::IntToString(tid->GetVersion());
        }
    }
    return std::string();
}

// Falls back step by step: accession, then name, then the FASTA string. Accession ab000001 with
// version 2 becomes "AB000001.2", whereas a name keeps its case.
std::string GetLabel(const CSeq_id& id)
{
    std::string label;
    if (const CTextseq_id* tid = id.GetTextseq_Id()) {
        if (tid->IsSetAccession()) {
            label = tid->GetAccession();
            NStr::ToUpper(label);
        } else if (tid->IsSetName()) {
            label = tid->GetName();
        }
        if (tid->IsSetVersion()) {
            label += "." + NStr::IntToString(tid->GetVersion());
        }
    } else if (s_IsLabelGeneral(id)) {
        label = id.GetGeneral().GetTag().GetStr();
    }
    return label.empty() ? id.AsFastaString() : label;
}

namespace {

int s_TextScore(const CSeq_id& id)
{
    return id.AdjustScore(id.BaseTextScore());
}

} // namespace

// The lowest score wins, and on a tie the earlier id stays, so the order of the list matters. An
// empty list gives an empty label.
std::string GetLabel(const std::vector<CRef<CSeq_id>>& ids)
{
    const CSeq_id* best = nullptr;
    // The start value is also a limit: an id scoring 99999 or more is never chosen.
    int best_score = 99999;
    for (const CRef<CSeq_id>& id : ids) {
        int score = s_TextScore(*id);
        if (score < best_score) {
            best = id.GetPointer();
            best_score = score;
        }
    }
    return best ? GetLabel(*best) : std::string();
}

std::string GetDirectLabel(const CSeq_id_Handle& id)
{
    // The reference returned by GetSeqId is a temporary that lives to the end of this expression,
    // long enough for the label to be copied out.
    return id.IsGi() ? std::string() : GetDirectLabel(*id.GetSeqId());
}

std::string GetLabel(const CSeq_id_Handle& id)
{
    return id.IsGi() ? id.AsString() : GetLabel(*id.GetSeqId());
}

std::string GetLabel(const std::vector<CSeq_id_Handle>& ids)
{
    CSeq_id_Handle best;
    int best_score = 99999;
    for (const CSeq_id_Handle& h : ids) {
        // The list must hold no null handles, because GetSeqId reads the record without a check.
        int score = s_TextScore(*h.GetSeqId());
        if (score < best_score) {
            best = h;
            best_score = score;
        }
    }
    return best ? GetLabel(best) : std::string();
}

} // namespace objects
} // namespace vorn
