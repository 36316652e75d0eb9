// The tree base, the table of trees, and the trees of plain lookups:
// not set, gi, gibbsq and gibbmt, local, giim, patent and PDB.

#include <objects/seq/seq_id_tree.hpp>
#include <objects/seqloc/Giimport_id.hpp>
#include <objects/seqloc/Patent_seq_id.hpp>
#include <objects/biblio/Id_pat.hpp>
#include <objects/general/Date.hpp>
#include <corelib/vorndiag.hpp>

#include <algorithm>
#include <cctype>

namespace vorn {
namespace objects {

// Hashes text so that ASCII letters differing in case agree. "ab" and "AB" both give 2, then
// 2*17+65=99, then 99*17+66=1749.
size_t SNocaseHash::operator()(const std::string& s) const
{
    Uint8 h = s.size();
    for (char c : s) {
        // Clearing bit 0x20 also merges some characters that are not letters, such as '[' and '{',
        // so equal hashes do not prove equal strings. Overflow just wraps, as the sum is unsigned.
        h = h * 17 + Uint8(Int8((signed char) (c & ~0x20)));
    }
    return size_t(h);
}

/////////////////////////////////////////////////////////////////////////////
// Base

CSeq_id_Which_Tree::CSeq_id_Which_Tree(CSeq_id_Mapper* mapper)
    : m_Mapper(mapper)
{
}

CSeq_id_Which_Tree::~CSeq_id_Which_Tree(void)
{
}

// Fills the table that the mapper indexes by id type. The mapper dereferences slots without a null
// check, so each one needs a tree.
void CSeq_id_Which_Tree::Initialize(CSeq_id_Mapper* mapper,
                                    std::vector<CRef<CSeq_id_Which_Tree>>& table)
{
    // The size must equal the number of slots assigned below, now 21. A new id type needs both a
    // larger size and a line of its own.
    table.resize(21);
    // One tree serves three types, so ids of these types are indexed together and can match each
    // other. Code looping over the table meets it three times.
    CRef<CSeq_id_Which_Tree> vb(new CSeq_id_VB_Tree(mapper));
    table[CSeq_id::e_not_set].Reset(new CSeq_id_not_set_Tree(mapper));
    table[CSeq_id::e_Local].Reset(new CSeq_id_Local_Tree(mapper));
    table[CSeq_id::e_Gibbsq].Reset(new CSeq_id_Gibbsq_Tree(mapper));
    table[CSeq_id::e_Gibbmt].Reset(new CSeq_id_Gibbmt_Tree(mapper));
    table[CSeq_id::e_Giim].Reset(new CSeq_id_Giim_Tree(mapper));
    table[CSeq_id::e_Velbrin] = vb;
    table[CSeq_id::e_Embl] = vb;
    table[CSeq_id::e_Ddbj] = vb;
    table[CSeq_id::e_Pir].Reset(new CSeq_id_Pir_Tree(mapper));
    table[CSeq_id::e_Swissprot].Reset(new CSeq_id_Swissprot_Tree(mapper));
    table[CSeq_id::e_Patent].Reset(new CSeq_id_Patent_Tree(mapper));
    table[CSeq_id::e_Other].Reset(new CSeq_id_Other_Tree(mapper));
    table[CSeq_id::e_General].Reset(new CSeq_id_General_Tree(mapper));
    table[CSeq_id::e_Gi].Reset(new CSeq_id_Gi_Tree(mapper));
    table[CSeq_id::e_Prf].Reset(new CSeq_id_Prf_Tree(mapper));
    table[CSeq_id::e_Pdb].Reset(new CSeq_id_PDB_Tree(mapper));
    table[CSeq_id::e_Tpg].Reset(new CSeq_id_Tpg_Tree(mapper));
    table[CSeq_id::e_Tpe].Reset(new CSeq_id_Tpe_Tree(mapper));
    table[CSeq_id::e_Tpd].Reset(new CSeq_id_Tpd_Tree(mapper));
    table[CSeq_id::e_Zorph].Reset(new CSeq_id_Zorph_Tree(mapper));
    table[CSeq_id::e_Named_annot_track].Reset(new CSeq_id_Named_annot_track_Tree(mapper));
}

// Packed gi handles exist in the gi tree alone, which overrides this; asking another tree for one
// is a type error.
CSeq_id_Handle CSeq_id_Which_Tree::GetGiHandle(TGi)
{
    throw CSeq_id_MapperException(DIAG_COMPILE_INFO, 0, CSeq_id_MapperException::eTypeError,
                                  "Invalid seq-id type");
}

// Takes a record out of the index once it has no locks. The mutex is held throughout, so a lookup
// either locks the record before the test or no longer finds it.
void CSeq_id_Which_Tree::DropInfo(const CSeq_id_Info* info)
{
    CFastMutexGuard guard(m_TreeMutex);
    // another thread may have found and locked the record again meanwhile
    if (info->GetLockCounter() == 0 && info->GetType() != CSeq_id::e_not_set) {
        x_Unindex(info);
        // The type doubles as the mark that the record is out of the index. Without it, a second
        // call could unindex by key again and remove a newer record stored under the same key.
        const_cast<CSeq_id_Info*>(info)->m_Seq_id_Type.store(CSeq_id::e_not_set);
    }
}

bool CSeq_id_Which_Tree::HaveMatch(const CSeq_id_Handle&) const
{
    return false;
}

// By default an id matches itself and nothing else, which agrees with HaveMatch returning false:
// that one reports matches beyond the id itself.
void CSeq_id_Which_Tree::FindMatch(const CSeq_id_Handle& h, TSeq_id_MatchList& list) const
{
    list.insert(h);
}

// Tries the cheap tests first and builds the match list last. It takes no lock itself, since
// FindMatch in a derived tree locks the mutex. The relation is one-way: h1 may match h2 without
// the reverse holding.
bool CSeq_id_Which_Tree::Match(const CSeq_id_Handle& h1, const CSeq_id_Handle& h2) const
{
    if (h1 == h2) {
        return true;
    }
    if (!HaveMatch(h1)) {
        return false;
    }
    TSeq_id_MatchList list;
    FindMatch(h1, list);
    return list.count(h2) != 0;
}

bool CSeq_id_Which_Tree::IsBetterVersion(const CSeq_id_Handle&, const CSeq_id_Handle&) const
{
    return false;
}

bool CSeq_id_Which_Tree::HaveReverseMatch(const CSeq_id_Handle&) const
{
    return false;
}

void CSeq_id_Which_Tree::FindReverseMatch(const CSeq_id_Handle& h, TSeq_id_MatchList& list) const
{
    list.insert(h);
}

// Copies the id, so later changes to the caller's object cannot put the record out of step with
// its key. The caller has to index the result and wrap it in a handle.
CSeq_id_Info* CSeq_id_Which_Tree::CreateInfo(const CSeq_id& id)
{
    CRef<CSeq_id> copy(new CSeq_id);
    copy->Assign(id);
    return new CSeq_id_Info(CConstRef<CSeq_id>(copy), m_Mapper);
}

void CSeq_id_Which_Tree::x_DumpHeader(std::ostream& out, CSeq_id::E_Choice type)
{
    out << "CSeq_id_Handles(" << CSeq_id::SelectionName(type) << "): ";
}

namespace {

// The byte count is an estimate, entries times a fixed size, and is returned even when the detail
// level is too low to print it.
size_t s_DumpList(std::ostream& out, CSeq_id::E_Choice type, int details, size_t count,
                  size_t per_entry)
{
    size_t bytes = count * per_entry;
    if (details >= 2) {
        out << "CSeq_id_Handles(" << CSeq_id::SelectionName(type) << "): " << count
            << " handles, " << bytes << " bytes\n";
    }
    return bytes;
}

const size_t kEntryBytes = 96;   // an index entry with its record and id

/// The Dump of an index keyed to vectors of records.
template <class TMap>
size_t s_DumpVectors(std::ostream& out, CSeq_id::E_Choice type, int details, const TMap& m)
{
    // Counts records, not keys: two keys with three and one records make 4, so 4*96=384 bytes are
    // reported.
    size_t count = 0;
    for (const auto& e : m) {
        count += e.second.size();
    }
    size_t bytes = s_DumpList(out, type, details, count, kEntryBytes);
    if (details >= 3) {
        for (const auto& e : m) {
            for (const CSeq_id_Info* info : e.second) {
                out << "  " << info->GetSeqId()->AsFastaString() << "\n";
            }
        }
    }
    return bytes;
}

/// Every record under `key`.
template <class TMap, class TKey>
void s_AddAll(const TMap& m, const TKey& key, TSeq_id_HandleSet& list)
{
    // Uses find instead of operator[], so a lookup never adds an empty entry for an unknown key.
    // The caller must hold the tree mutex.
    auto it = m.find(key);
    if (it != m.end()) {
        for (const CSeq_id_Info* info : it->second) {
            list.insert(CSeq_id_Handle(info));
        }
    }
}

/// Takes a record out of the vector of its key, and the key with the last.
template <class TMap, class TKey>
void s_Remove(TMap& m, const TKey& key, const CSeq_id_Info* info)
{
    auto it = m.find(key);
    if (it == m.end()) {
        return;
    }
    auto& v = it->second;
    // std::remove closes the gap and keeps the order of the others; erase then cuts off the
    // leftover tail. A record that is not there changes nothing.
    v.erase(std::remove(v.begin(), v.end(), info), v.end());
    // Empty vectors must not stay behind, because the Empty methods of these trees test just the
    // map.
    if (v.empty()) {
        m.erase(it);
    }
}

} // namespace

/////////////////////////////////////////////////////////////////////////////
// Not set

void CSeq_id_not_set_Tree::FindMatch(const CSeq_id_Handle&, TSeq_id_MatchList&) const
{
    // Logs an error and adds nothing, whereas the base version would put the unset handle itself
    // into the list.
    ERR_POST_XX(1303, 3, Error << "CSeq_id_Mapper::GetMatchingHandles() -- uninitialized seq-id");
}

void CSeq_id_not_set_Tree::FindReverseMatch(const CSeq_id_Handle&, TSeq_id_MatchList&) const
{
    ERR_POST_XX(1303, 4, Error
                << "CSeq_id_Mapper::GetReverseMatchingHandles() -- uninitialized seq-id");
}

size_t CSeq_id_not_set_Tree::Dump(std::ostream& out, CSeq_id::E_Choice type, int details) const
{
    if (details >= 2) {
        x_DumpHeader(out, type);
        out << "virtual, no memory\n";
    }
    return 0;
}

/////////////////////////////////////////////////////////////////////////////
// Gi

CConstRef<CSeq_id> CSeq_id_Gi_Info::GetPackedSeqId(TPacked gi) const
{
    // The cached object can be rewritten by a later call once the caller lets go of it. Keep the
    // returned reference, not a bare pointer, for as long as the id is needed.
    CRef<CSeq_id> id = x_GetCachedSeqId();
    // Writing after the id is back in the cache is sound because the local reference makes its
    // count two, and x_GetCachedSeqId passes such an id over.
    id->SetGi(gi);
    return CConstRef<CSeq_id>(id);
}

CSeq_id_Gi_Tree::CSeq_id_Gi_Tree(CSeq_id_Mapper* mapper)
    : CSeq_id_Which_Tree(mapper), m_SharedInfo(new CSeq_id_Gi_Info(mapper))
{
}

CSeq_id_Gi_Tree::~CSeq_id_Gi_Tree(void)
{
}

// Nonzero gis share one record and carry their number in the handle, so they need neither an index
// entry nor the mutex.
CSeq_id_Handle CSeq_id_Gi_Tree::GetGiHandle(TGi gi)
{
    // Zero cannot be packed, since a packed value of 0 means "not packed". Gi 0 therefore gets an
    // ordinary record with an id of its own.
    if (gi != 0) {
        return CSeq_id_Handle(m_SharedInfo.GetPointer(), gi);
    }
    CFastMutexGuard guard(m_TreeMutex);
    // The record for gi 0 is made on first demand, and the mutex keeps two threads from both
    // making it.
    if (!m_ZeroInfo) {
        CSeq_id zero;
        zero.SetGi(0);
        m_ZeroInfo.Reset(CreateInfo(zero));
    }
    return CSeq_id_Handle(m_ZeroInfo.GetPointer());
}

CSeq_id_Handle CSeq_id_Gi_Tree::FindOrCreate(const CSeq_id& id)
{
    return GetGiHandle(id.GetGi());
}

// A nonzero gi is always found, as its handle is put together from the number. Null is returned
// just for gi 0 when its record has not been made.
CSeq_id_Handle CSeq_id_Gi_Tree::FindInfo(const CSeq_id& id) const
{
    TGi gi = id.GetGi();
    if (gi != 0) {
        return CSeq_id_Handle(m_SharedInfo.GetPointer(), gi);
    }
    CFastMutexGuard guard(m_TreeMutex);
    return m_ZeroInfo ? CSeq_id_Handle(m_ZeroInfo.GetPointer()) : CSeq_id_Handle();
}

// Text that does not convert to an integer matches nothing. A nonzero number gives a handle even
// if that gi was never asked for before, as there is no index to consult.
void CSeq_id_Gi_Tree::FindMatchStr(const std::string& sid, TSeq_id_MatchList& list) const
{
    int gi;
    try {
        gi = NStr::StringToInt(sid);
    } catch (const CStringException&) {
        return;
    }
    if (gi != 0) {
        list.insert(CSeq_id_Handle(m_SharedInfo.GetPointer(), gi));
    } else {
        CFastMutexGuard guard(m_TreeMutex);
        if (m_ZeroInfo) {
            list.insert(CSeq_id_Handle(m_ZeroInfo.GetPointer()));
        }
    }
}

size_t CSeq_id_Gi_Tree::Dump(std::ostream& out, CSeq_id::E_Choice type, int details) const
{
    if (details >= 2) {
        x_DumpHeader(out, type);
        out << "virtual, small constant memory\n";
    }
    return 0;
}

/////////////////////////////////////////////////////////////////////////////
// Integer trees

bool CSeq_id_int_Tree::Empty(void) const
{
    CFastMutexGuard guard(m_TreeMutex);
    return m_IntMap.empty();
}

// The key is read from the id before the mutex is taken, so the lock covers just the map lookup.
CSeq_id_Handle CSeq_id_int_Tree::FindInfo(const CSeq_id& id) const
{
    int value = x_Get(id);
    CFastMutexGuard guard(m_TreeMutex);
    auto it = m_IntMap.find(value);
    // The null test matters: FindOrCreate makes the map entry first, so an exception from
    // CreateInfo leaves an entry with no record.
    return it != m_IntMap.end() && it->second ? CSeq_id_Handle(it->second) : CSeq_id_Handle();
}

CSeq_id_Handle CSeq_id_int_Tree::FindOrCreate(const CSeq_id& id)
{
    int value = x_Get(id);
    CFastMutexGuard guard(m_TreeMutex);
    // The reference points into the map, so the assignment below stores the new record without a
    // second search.
    CSeq_id_Info*& info = m_IntMap[value];
    if (!info) {
        info = CreateInfo(id);
    }
    // The handle is built while the guard is still held, so the record is locked before DropInfo
    // can look at its count.
    return CSeq_id_Handle(info);
}

// Runs inside DropInfo, which already holds the tree mutex, and so must not lock it again. The key
// is computed from the stored id, the same way as on insertion.
void CSeq_id_int_Tree::x_Unindex(const CSeq_id_Info* info)
{
    m_IntMap.erase(x_Get(*info->GetSeqId()));
}

void CSeq_id_int_Tree::FindMatchStr(const std::string& sid, TSeq_id_MatchList& list) const
{
    int value;
    try {
        // Conversion drops the spelling, so "007" looks up the key 7.
        value = NStr::StringToInt(sid);
    } catch (const CStringException&) {
        return;
    }
    CFastMutexGuard guard(m_TreeMutex);
    auto it = m_IntMap.find(value);
    if (it != m_IntMap.end() && it->second) {
        list.insert(CSeq_id_Handle(it->second));
    }
}

size_t CSeq_id_int_Tree::Dump(std::ostream& out, CSeq_id::E_Choice type, int details) const
{
    CFastMutexGuard guard(m_TreeMutex);
    size_t bytes = s_DumpList(out, type, details, m_IntMap.size(), kEntryBytes);
    if (details >= 3) {
        for (const auto& e : m_IntMap) {
            out << "  " << e.second->GetSeqId()->AsFastaString() << "\n";
        }
    }
    return bytes;
}

/////////////////////////////////////////////////////////////////////////////
// Local

CSeq_id_Local_Tree::CSeq_id_Local_Tree(CSeq_id_Mapper* mapper)
    : CSeq_id_Which_Tree(mapper), m_ByStr(1)
{
    // Starting from a request for one bucket, the table grows when entries would outnumber
    // buckets, which keeps the average chain at one entry or fewer.
    m_ByStr.max_load_factor(1.0f);
}

bool CSeq_id_Local_Tree::Empty(void) const
{
    CFastMutexGuard guard(m_TreeMutex);
    return m_ByStr.empty() && m_ById.empty();
}

// String and integer local ids live in separate maps, so the string "12" and the number 12 are
// different ids. A local id holding neither gives a null handle.
CSeq_id_Handle CSeq_id_Local_Tree::FindInfo(const CSeq_id& id) const
{
    const CObject_id& oid = id.GetLocal();
    CFastMutexGuard guard(m_TreeMutex);
    if (oid.IsStr()) {
        auto it = m_ByStr.find(oid.GetStr());
        return it != m_ByStr.end() ? CSeq_id_Handle(it->second) : CSeq_id_Handle();
    }
    if (oid.IsId()) {
        auto it = m_ById.find(oid.GetId());
        return it != m_ById.end() ? CSeq_id_Handle(it->second) : CSeq_id_Handle();
    }
    return CSeq_id_Handle();
}

CSeq_id_Handle CSeq_id_Local_Tree::FindOrCreate(const CSeq_id& id)
{
    const CObject_id& oid = id.GetLocal();
    CFastMutexGuard guard(m_TreeMutex);
    // Whatever is not a string is taken as an integer id here. The choice of map must agree with
    // x_Unindex, or a dropped record would stay indexed.
    CSeq_id_Info*& info = oid.IsStr() ? m_ByStr[oid.GetStr()] : m_ById[oid.GetId()];
    if (!info) {
        info = CreateInfo(id);
    }
    return CSeq_id_Handle(info);
}

void CSeq_id_Local_Tree::x_Unindex(const CSeq_id_Info* info)
{
    const CObject_id& oid = info->GetSeqId()->GetLocal();
    if (oid.IsStr()) {
        m_ByStr.erase(oid.GetStr());
    } else {
        m_ById.erase(oid.GetId());
    }
}

void CSeq_id_Local_Tree::FindMatchStr(const std::string& sid, TSeq_id_MatchList& list) const
{
    CFastMutexGuard guard(m_TreeMutex);
    // A string match ends the search. If both the string "12" and the number 12 are indexed, "12"
    // finds just the string one.
    auto it = m_ByStr.find(sid);
    if (it != m_ByStr.end()) {
        list.insert(CSeq_id_Handle(it->second));
        return;
    }
    int value;
    try {
        // Reached when no string id fits: the text may still name an integer id.
        value = NStr::StringToInt(sid);
    } catch (const CStringException&) {
        return;
    }
    auto jt = m_ById.find(value);
    if (jt != m_ById.end()) {
        list.insert(CSeq_id_Handle(jt->second));
    }
}

size_t CSeq_id_Local_Tree::Dump(std::ostream& out, CSeq_id::E_Choice type, int details) const
{
    CFastMutexGuard guard(m_TreeMutex);
    size_t str_bytes = 0;
    for (const auto& e : m_ByStr) {
        // Adds the key's allocated capacity, not its length, to the fixed estimate. A key with
        // capacity 15 counts as 96+15=111 bytes.
        str_bytes += kEntryBytes + e.first.capacity();
    }
    size_t int_bytes = m_ById.size() * kEntryBytes;
    if (details >= 2) {
        x_DumpHeader(out, type);
        out << " " << m_ByStr.size() << " str handles, " << str_bytes << " bytes"
            << " " << m_ById.size() << " int handles, " << int_bytes << " bytes\n";
    }
    if (details >= 3) {
        for (const auto& e : m_ByStr) {
            out << "  " << e.second->GetSeqId()->AsFastaString() << "\n";
        }
        for (const auto& e : m_ById) {
            out << "  " << e.second->GetSeqId()->AsFastaString() << "\n";
        }
    }
    return str_bytes + int_bytes;
}

/////////////////////////////////////////////////////////////////////////////
// Giim

bool CSeq_id_Giim_Tree::Empty(void) const
{
    CFastMutexGuard guard(m_TreeMutex);
    return m_IdMap.empty();
}

// The map narrows the search by number, and the full comparison then picks the record, since ids
// with the same number can differ in other fields. Takes no lock; the callers hold the mutex.
CSeq_id_Info* CSeq_id_Giim_Tree::x_FindInfo(const CSeq_id& id) const
{
    const CGiimport_id& giim = id.GetGiim();
    auto it = m_IdMap.find(giim.GetId());
    if (it != m_IdMap.end()) {
        for (CSeq_id_Info* info : it->second) {
            if (info->GetSeqId()->GetGiim().Equals(giim)) {
                return info;
            }
        }
    }
    return nullptr;
}

CSeq_id_Handle CSeq_id_Giim_Tree::FindInfo(const CSeq_id& id) const
{
    CFastMutexGuard guard(m_TreeMutex);
    CSeq_id_Info* info = x_FindInfo(id);
    return info ? CSeq_id_Handle(info) : CSeq_id_Handle();
}

CSeq_id_Handle CSeq_id_Giim_Tree::FindOrCreate(const CSeq_id& id)
{
    // Search and insertion share one lock, so two threads asking for the same new id cannot create
    // two records.
    CFastMutexGuard guard(m_TreeMutex);
    CSeq_id_Info* info = x_FindInfo(id);
    if (!info) {
        info = CreateInfo(id);
        m_IdMap[id.GetGiim().GetId()].push_back(info);
    }
    return CSeq_id_Handle(info);
}

void CSeq_id_Giim_Tree::x_Unindex(const CSeq_id_Info* info)
{
    s_Remove(m_IdMap, info->GetSeqId()->GetGiim().GetId(), info);
}

void CSeq_id_Giim_Tree::FindMatchStr(const std::string& sid, TSeq_id_MatchList& list) const
{
    int value;
    try {
        value = NStr::StringToInt(sid);
    } catch (const CStringException&) {
        return;
    }
    CFastMutexGuard guard(m_TreeMutex);
    // The number alone is compared, so records that differ in their remaining fields are all
    // added.
    s_AddAll(m_IdMap, value, list);
}

size_t CSeq_id_Giim_Tree::Dump(std::ostream& out, CSeq_id::E_Choice type, int details) const
{
    CFastMutexGuard guard(m_TreeMutex);
    return s_DumpVectors(out, type, details, m_IdMap);
}

/////////////////////////////////////////////////////////////////////////////
// Patent

bool CSeq_id_Patent_Tree::Empty(void) const
{
    CFastMutexGuard guard(m_TreeMutex);
    return m_CountryMap.empty();
}

// Searches three levels: country, then number, then sequence number within the patent. Returns
// null as soon as a level has no entry. The callers hold the mutex.
CSeq_id_Info* CSeq_id_Patent_Tree::x_FindInfo(const CSeq_id& id) const
{
    const CPatent_seq_id& pat = id.GetPatent();
    const CId_pat& cit = pat.GetCit();
    auto cit_it = m_CountryMap.find(cit.GetCountry());
    if (cit_it == m_CountryMap.end()) {
        return nullptr;
    }
    const SPat_idMap::TByNumber* by;
    const std::string* number;
    // Patent numbers and application numbers have separate maps, so equal text of the two kinds
    // never meets.
    if (cit.GetId().IsNumber()) {
        by = &cit_it->second.m_ByNumber;
        number = &cit.GetId().GetNumber();
    } else if (cit.GetId().IsApp_number()) {
        by = &cit_it->second.m_ByApp_number;
        number = &cit.GetId().GetApp_number();
    } else {
        return nullptr;
    }
    auto nit = by->find(*number);
    if (nit == by->end()) {
        return nullptr;
    }
    auto sit = nit->second.find(pat.GetSeqid());
    return sit != nit->second.end() ? sit->second : nullptr;
}

CSeq_id_Handle CSeq_id_Patent_Tree::FindInfo(const CSeq_id& id) const
{
    CFastMutexGuard guard(m_TreeMutex);
    CSeq_id_Info* info = x_FindInfo(id);
    return info ? CSeq_id_Handle(info) : CSeq_id_Handle();
}

CSeq_id_Handle CSeq_id_Patent_Tree::FindOrCreate(const CSeq_id& id)
{
    const CPatent_seq_id& pat = id.GetPatent();
    const CId_pat& cit = pat.GetCit();
    // An id with neither kind of number has no key to be stored under. It is refused before the
    // lock is taken and before the maps change.
    if (!cit.GetId().IsNumber() && !cit.GetId().IsApp_number()) {
        throw CSeq_id_MapperException(DIAG_COMPILE_INFO, 0,
                                      CSeq_id_MapperException::eEmptyError,
                                      "Cannot index empty patent number");
    }
    CFastMutexGuard guard(m_TreeMutex);
    CSeq_id_Info* info = x_FindInfo(id);
    if (!info) {
        SPat_idMap& m = m_CountryMap[cit.GetCountry()];
        SPat_idMap::TByNumber& by = cit.GetId().IsNumber() ? m.m_ByNumber : m.m_ByApp_number;
        const std::string& number = cit.GetId().IsNumber() ? cit.GetId().GetNumber()
                                                           : cit.GetId().GetApp_number();
        // The record is made before the number entry, so if this throws, no entry without a record
        // is left for x_FindInfo to return.
        info = CreateInfo(id);
        by[number][pat.GetSeqid()] = info;
    }
    return CSeq_id_Handle(info);
}

// Undoes the insertion from the inside out, removing each level that has become empty. The mutex
// is already held by DropInfo.
void CSeq_id_Patent_Tree::x_Unindex(const CSeq_id_Info* info)
{
    const CPatent_seq_id& pat = info->GetSeqId()->GetPatent();
    const CId_pat& cit = pat.GetCit();
    auto cit_it = m_CountryMap.find(cit.GetCountry());
    if (cit_it == m_CountryMap.end()) {
        return;
    }
    SPat_idMap& m = cit_it->second;
    // Not being a number implies an application number here, because FindOrCreate lets no other
    // kind into the index.
    bool is_number = cit.GetId().IsNumber();
    SPat_idMap::TByNumber& by = is_number ? m.m_ByNumber : m.m_ByApp_number;
    auto nit = by.find(is_number ? cit.GetId().GetNumber() : cit.GetId().GetApp_number());
    if (nit != by.end()) {
        nit->second.erase(pat.GetSeqid());
        if (nit->second.empty()) {
            by.erase(nit);
        }
    }
    // The country goes only when both maps are empty. Its removal has to come last, since m and by
    // refer into that entry.
    if (m.m_ByNumber.empty() && m.m_ByApp_number.empty()) {
        m_CountryMap.erase(cit_it);
    }
}

// The string is compared as a patent or application number in each country, and each sequence
// under a matching number is added. The text is not parsed, so a country prefix would prevent a
// match.
void CSeq_id_Patent_Tree::FindMatchStr(const std::string& sid, TSeq_id_MatchList& list) const
{
    CFastMutexGuard guard(m_TreeMutex);
    for (const auto& country : m_CountryMap) {
        for (const SPat_idMap::TByNumber* by : { &country.second.m_ByNumber,
                                                 &country.second.m_ByApp_number }) {
            auto it = by->find(sid);
            if (it != by->end()) {
                for (const auto& s : it->second) {
                    list.insert(CSeq_id_Handle(s.second));
                }
            }
        }
    }
}

size_t CSeq_id_Patent_Tree::Dump(std::ostream& out, CSeq_id::E_Choice type, int details) const
{
    CFastMutexGuard guard(m_TreeMutex);
    // The pointers are collected first because the count line is printed ahead of the ids. They
    // stay valid as the mutex is held to the end.
    std::vector<const CSeq_id_Info*> all;
    for (const auto& country : m_CountryMap) {
        for (const SPat_idMap::TByNumber* by : { &country.second.m_ByNumber,
                                                 &country.second.m_ByApp_number }) {
            for (const auto& n : *by) {
                for (const auto& s : n.second) {
                    all.push_back(s.second);
                }
            }
        }
    }
    size_t bytes = s_DumpList(out, type, details, all.size(), kEntryBytes);
    if (details >= 3) {
        for (const CSeq_id_Info* info : all) {
            out << "  " << info->GetSeqId()->AsFastaString() << "\n";
        }
    }
    return bytes;
}

/////////////////////////////////////////////////////////////////////////////
// PDB

std::string CSeq_id_PDB_Tree::x_IdToStrKey(const CPDB_seq_id& id)
{
    // The key is the molecule name plus a coded chain. For molecule 1ABC, chain 'A' gives "1ABCA",
    // 'a' gives "1ABCAA", '|' gives "1ABCVB", and chain 0 gives "1ABC" with a trailing space.
    std::string key = id.GetMol().Get();
    // The unsigned type matters: std::islower and std::toupper are undefined for negative values
    // other than EOF.
    unsigned char chain = (unsigned char) id.GetChain();
    if (chain == 0) {
        key += ' ';
    } else if (chain == '|') {
        key += "VB";
    } else if (std::islower(chain)) {
        // Doubling the upper-case letter keeps chain 'a' apart from chain 'A' even where letter
        // case is lost.
        key.append(2, char(std::toupper(chain)));
    } else {
        key += char(chain);
    }
    return key;
}

bool CSeq_id_PDB_Tree::Empty(void) const
{
    CFastMutexGuard guard(m_TreeMutex);
    return m_MolMap.empty();
}

// Ids that differ in release date share a key, so the full comparison selects the exact one. Takes
// no lock; the callers hold the mutex.
CSeq_id_Info* CSeq_id_PDB_Tree::x_FindInfo(const CPDB_seq_id& pid) const
{
    auto it = m_MolMap.find(x_IdToStrKey(pid));
    if (it != m_MolMap.end()) {
        for (CSeq_id_Info* info : it->second) {
            if (info->GetSeqId()->GetPdb().Equals(pid)) {
                return info;
            }
        }
    }
    return nullptr;
}

CSeq_id_Handle CSeq_id_PDB_Tree::FindInfo(const CSeq_id& id) const
{
    CFastMutexGuard guard(m_TreeMutex);
    CSeq_id_Info* info = x_FindInfo(id.GetPdb());
    return info ? CSeq_id_Handle(info) : CSeq_id_Handle();
}

CSeq_id_Handle CSeq_id_PDB_Tree::FindOrCreate(const CSeq_id& id)
{
    const CPDB_seq_id& pid = id.GetPdb();
    // This key serves the insertion below. It is built before locking, while x_FindInfo works out
    // its own.
    std::string key = x_IdToStrKey(pid);
    CFastMutexGuard guard(m_TreeMutex);
    CSeq_id_Info* info = x_FindInfo(pid);
    if (!info) {
        info = CreateInfo(id);
        m_MolMap[key].push_back(info);
    }
    return CSeq_id_Handle(info);
}

void CSeq_id_PDB_Tree::x_Unindex(const CSeq_id_Info* info)
{
    // The key comes from the stored id by the same function as on insertion, so the record's own
    // vector is found.
    s_Remove(m_MolMap, x_IdToStrKey(info->GetSeqId()->GetPdb()), info);
}

// Adds the indexed ids with the same molecule and chain whose release date is compatible. The
// handle itself is not added separately; it appears if it is in the index.
void CSeq_id_PDB_Tree::FindMatch(const CSeq_id_Handle& h, TSeq_id_MatchList& list) const
{
    CConstRef<CSeq_id> id = h.GetSeqId();
    const CPDB_seq_id& pid = id->GetPdb();
    CFastMutexGuard guard(m_TreeMutex);
    auto it = m_MolMap.find(x_IdToStrKey(pid));
    if (it == m_MolMap.end()) {
        return;
    }
    for (CSeq_id_Info* info : it->second) {
        const CPDB_seq_id& other = info->GetSeqId()->GetPdb();
        // An id without a date accepts any date. An id with a date accepts just an equal one, so
        // undated records are left out.
        if (!pid.IsSetRel() || (other.IsSetRel() && other.GetRel().Equals(pid.GetRel()))) {
            list.insert(CSeq_id_Handle(info));
        }
    }
}

// The mirror of FindMatch: an undated id matches the dated ones, so going backwards a dated id
// leads to the undated record.
void CSeq_id_PDB_Tree::FindReverseMatch(const CSeq_id_Handle& h, TSeq_id_MatchList& list) const
{
    // The id is its own reverse match, so it goes in before the early returns below.
    list.insert(h);
    CConstRef<CSeq_id> id = h.GetSeqId();
    const CPDB_seq_id& pid = id->GetPdb();
    if (!pid.IsSetRel()) {
        return;
    }
    CFastMutexGuard guard(m_TreeMutex);
    auto it = m_MolMap.find(x_IdToStrKey(pid));
    if (it == m_MolMap.end()) {
        return;
    }
    for (CSeq_id_Info* info : it->second) {
        if (!info->GetSeqId()->GetPdb().IsSetRel()) {
            list.insert(CSeq_id_Handle(info));
        }
    }
}

// The text must already have the form of a key: "1ABCA" finds chain A of 1ABC, but the bare name
// "1ABC" does not.
void CSeq_id_PDB_Tree::FindMatchStr(const std::string& sid, TSeq_id_MatchList& list) const
{
    CFastMutexGuard guard(m_TreeMutex);
    s_AddAll(m_MolMap, sid, list);
}

size_t CSeq_id_PDB_Tree::Dump(std::ostream& out, CSeq_id::E_Choice type, int details) const
{
    CFastMutexGuard guard(m_TreeMutex);
    // Counts records, so ids that share a molecule and chain but differ in date are reported one
    // by one.
    return s_DumpVectors(out, type, details, m_MolMap);
}

} // namespace objects
} // namespace vorn
