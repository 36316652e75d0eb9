// The text-id trees, with the packing of accessions that share a prefix
// and a digit count into one record.

#include <objects/seq/seq_id_tree.hpp>
#include <corelib/vorn_param.hpp>

#include <cctype>

// Maps text ids to handles and finds the handles that match a given one, with or without a
// version. Accessions that ParseAcc can split are kept in m_PackedMap as a shared record plus a
// number; other ids get an info of their own, indexed by accession, by name or by both.
// FindOrCreate and FindInfo choose between the two in the same way. The match methods search both
// stores, relying on the key order to visit related packed records as one run. Public methods take
// m_TreeMutex once, and the x_ helpers they call expect it to be held.
VORN_PARAM_DECL(bool, OBJECTS, PACK_TEXTID);
// The constructor copies this setting into m_Pack, so it takes effect for a tree when that tree is
// built.
VORN_PARAM_DEF_EX(bool, OBJECTS, PACK_TEXTID, true, ::vorn::fParam_Default, OBJECTS_PACK_TEXTID);

namespace vorn {
namespace objects {

/////////////////////////////////////////////////////////////////////////////
// Packed records

bool CSeq_id_Textseq_Info::TKey::operator<(const TKey& k) const
{
    // The range scans below depend on this order. The lowest bit of m_Key tells whether a version
    // is present, so records with and without one are neighbours, and m_Type comes last so that
    // the variants of one key lie side by side.
    if (m_Key != k.m_Key) {
        return m_Key < k.m_Key;
    }
    if (m_Version != k.m_Version) {
        return m_Version < k.m_Version;
    }
    int diff = NStr::CompareNocase(m_Prefix, k.m_Prefix);
    if (diff != 0) {
        return diff < 0;
    }
    return m_Type < k.m_Type;
}

CSeq_id_Textseq_Info::CSeq_id_Textseq_Info(CSeq_id::E_Choice type, CSeq_id_Mapper* mapper,
                                           const TKey& key)
    : CSeq_id_Info(type, mapper), m_Key(key)
{
}

// Splits an accession into a prefix and the last k digits, and returns an unset key when it cannot
// be packed. The type is left for the caller to fill in. AB012345 gives prefix AB and k = 6.
CSeq_id_Textseq_Info::TKey CSeq_id_Textseq_Info::ParseAcc(const std::string& acc,
                                                          const int* version)
{
    TKey key;
    if (acc.empty()) {
        return key;
    }
    size_t digits_begin = acc.size();
    while (digits_begin > 0 && std::isdigit((unsigned char) acc[digits_begin - 1])) {
        --digits_begin;
    }
    size_t nonzero = digits_begin;
    while (nonzero < acc.size() && acc[nonzero] == '0') {
        ++nonzero;
    }
    // Covers both an accession without trailing digits and one whose digits are all zero.
    if (nonzero == acc.size()) {
        return key;
    }
    size_t d = acc.size() - digits_begin;
    size_t s = acc.size() - nonzero;
    // Packing needs 2 to 12 trailing digits, at most 9 of them significant, after at most 4 other
    // characters. A1 and ABCDE12345 both fail and are stored unpacked.
    if (d < 2 || d > 12 || s > 9 || digits_begin > 4) {
        return key;
    }
    // The number takes at least six digits if there are that many, and further leading zeros stay
    // in the prefix. NM_001234567 has nine digits, seven of them significant, so k is 7, the
    // prefix is NM_00 and the number 1234567.
    size_t k = std::min(std::max<size_t>(s, 6), d);
    key.m_Prefix = acc.substr(0, acc.size() - k);
    Uint4 code = 0;
    // Three characters fill the upper 24 bits. Longer prefixes such as ABCD and ABCE can therefore
    // share a code, and operator< tells them apart by comparing the prefixes. Upper case is used
    // because that comparison ignores case.
    for (size_t i = 0; i < key.m_Prefix.size() && i < 3; ++i) {
        code = code * 256 + Uint4(std::toupper((unsigned char) key.m_Prefix[i]));
    }
    // Doubling k keeps the lowest bit free for the version flag: six digits give a low byte of 12,
    // or 13 with a version.
    key.m_Key = code * 256 + Uint4(2 * k);
    if (version) {
        key.m_Key |= 1;
        key.m_Version = *version;
    }
    return key;
}

// The key must come from ParseAcc for this accession, since everything after the prefix length is
// read as digits.
CSeq_id_Info::TPacked CSeq_id_Textseq_Info::ParseAccNumber(const std::string& acc,
                                                           const TKey& key)
{
    TPacked n = 0;
    for (size_t i = key.m_Prefix.size(); i < acc.size(); ++i) {
        n = n * 10 + (acc[i] - '0');
    }
    return n;
}

void CSeq_id_Textseq_Info::RestoreAccession(std::string& acc, TPacked number) const
{
    acc = m_Key.m_Prefix;
    acc.append(m_Key.GetAccDigits(), '0');
    // The digit places already hold zeros, so the loop can stop once number is used up.
    for (size_t i = acc.size(); number > 0 && i > m_Key.m_Prefix.size(); number /= 10) {
        acc[--i] = char('0' + number % 10);
    }
}

void CSeq_id_Textseq_Info::Restore(CTextseq_id& id, TPacked number) const
{
    // An empty id receives the whole layout and the version. One that already has an accession
    // must come from this record, because only its digits are replaced.
    if (!id.IsSetAccession()) {
        id.SetAccession(m_Key.m_Prefix + std::string(m_Key.GetAccDigits(), '0'));
        if (m_Key.HasVersion()) {
            id.SetVersion(m_Key.m_Version);
        }
    }
    std::string& acc = id.SetAccession();
    size_t begin = m_Key.m_Prefix.size();
    // Unlike RestoreAccession, this writes every digit place, as the accession may still hold
    // another number. Going from 123456 to 7 has to give 000007.
    for (size_t i = acc.size(); i > begin; --i, number /= 10) {
        acc[i - 1] = char('0' + number % 10);
    }
}

CConstRef<CSeq_id> CSeq_id_Textseq_Info::GetPackedSeqId(TPacked number) const
{
    CRef<CSeq_id> id = x_GetCachedSeqId();
    CSeq_id::E_Choice type = m_Key.m_Type;
    // Selecting the record's type leaves an empty text id, so Restore then fills in the accession
    // and version too.
    if (id->Which() != type) {
        id->Select(type);
    }
    Restore(const_cast<CTextseq_id&>(*id->GetTextseq_Id()), number);
    return CConstRef<CSeq_id>(id);
}

/////////////////////////////////////////////////////////////////////////////
// Trees

CSeq_id_Textseq_Tree::CSeq_id_Textseq_Tree(CSeq_id_Mapper* mapper, CSeq_id::E_Choice type)
    : CSeq_id_Which_Tree(mapper), m_Type(type),
      m_Pack(VORN_PARAM_TYPE(OBJECTS, PACK_TEXTID)::GetDefault())
{
}

CSeq_id_Textseq_Tree::~CSeq_id_Textseq_Tree(void)
{
}

bool CSeq_id_Textseq_Tree::Empty(void) const
{
    CFastMutexGuard guard(m_TreeMutex);
    return m_ByAcc.empty() && m_ByName.empty() && m_PackedMap.empty();
}

// The packed key has room for accession, version and type only. An id with a name or a release
// must stay unpacked, or those fields would be lost on restoring.
bool CSeq_id_Textseq_Tree::x_Packable(const CTextseq_id& tid) const
{
    return m_Pack && tid.IsSetAccession() && !tid.IsSetName() && !tid.IsSetRelease();
}

// A field counts as equal only if it is set on both sides or on neither. Accession and name ignore
// case, while version and release must match exactly.
bool CSeq_id_Textseq_Tree::x_Equals(const CTextseq_id& a, const CTextseq_id& b)
{
    if (a.IsSetAccession() != b.IsSetAccession() || a.IsSetName() != b.IsSetName() ||
        a.IsSetVersion() != b.IsSetVersion() || a.IsSetRelease() != b.IsSetRelease()) {
        return false;
    }
    return (!a.IsSetAccession() || NStr::EqualNocase(a.GetAccession(), b.GetAccession())) &&
        (!a.IsSetName() || NStr::EqualNocase(a.GetName(), b.GetName())) &&
        (!a.IsSetVersion() || a.GetVersion() == b.GetVersion()) &&
        (!a.IsSetRelease() || a.GetRelease() == b.GetRelease());
}

CSeq_id_Info* CSeq_id_Textseq_Tree::x_FindStrInfo(const TStringMap& index,
                                                  const std::string& text,
                                                  CSeq_id::E_Choice type,
                                                  const CTextseq_id& tid) const
{
    // One accession or name can belong to several infos, for instance with different versions, so
    // each candidate is compared in full, including its type.
    auto range = index.equal_range(text);
    for (auto it = range.first; it != range.second; ++it) {
        CConstRef<CSeq_id> id = it->second->GetSeqId();
        if (id->Which() == type && x_Equals(*id->GetTextseq_Id(), tid)) {
            return it->second;
        }
    }
    return nullptr;
}

// The accession index is enough for an id that also has a name, because FindOrCreate enters such
// an id under both and x_Equals checks the name as well.
CSeq_id_Info* CSeq_id_Textseq_Tree::x_FindUnpacked(CSeq_id::E_Choice type,
                                                   const CTextseq_id& tid) const
{
    if (tid.IsSetAccession()) {
        return x_FindStrInfo(m_ByAcc, tid.GetAccession(), type, tid);
    }
    if (tid.IsSetName()) {
        return x_FindStrInfo(m_ByName, tid.GetName(), type, tid);
    }
    return nullptr;
}

void CSeq_id_Textseq_Tree::x_Erase(TStringMap& index, const std::string& text,
                                   const CSeq_id_Info* info)
{
    auto range = index.equal_range(text);
    for (auto it = range.first; it != range.second; ++it) {
        // Compares pointers, because other infos may be stored under the same text. The loop ends
        // at once since erasing invalidates the iterator.
        if (it->second == info) {
            index.erase(it);
            return;
        }
    }
}

namespace {

// Builds the full key for an id; the accession must be set, which x_Packable has checked. The type
// is part of the key, so the same accession under two types gets two records.
CSeq_id_Textseq_Info::TKey s_Key(const CTextseq_id& tid, CSeq_id::E_Choice type)
{
    int version = tid.IsSetVersion() ? tid.GetVersion() : 0;
    CSeq_id_Textseq_Info::TKey key =
        CSeq_id_Textseq_Info::ParseAcc(tid.GetAccession(), tid.IsSetVersion() ? &version : nullptr);
    key.m_Type = type;
    return key;
}

} // namespace

CSeq_id_Handle CSeq_id_Textseq_Tree::FindOrCreate(const CSeq_id& id)
{
    const CTextseq_id& tid = *id.GetTextseq_Id();
    if (x_Packable(tid)) {
        // Key and number depend only on the id, so they are worked out before the lock is taken.
        CSeq_id_Textseq_Info::TKey key = s_Key(tid, id.Which());
        if (key.IsSet()) {
            TPacked number = CSeq_id_Textseq_Info::ParseAccNumber(tid.GetAccession(), key);
            CFastMutexGuard guard(m_TreeMutex);
            CConstRef<CSeq_id_Textseq_Info>& info = m_PackedMap[key];
            if (!info) {
                info.Reset(new CSeq_id_Textseq_Info(id.Which(), m_Mapper, key));
            }
            return CSeq_id_Handle(info.GetPointer(), number);
        }
    }
    CFastMutexGuard guard(m_TreeMutex);
    // Search and insertion stay under one guard, so concurrent calls with the same accession or
    // name do not create two infos.
    CSeq_id_Info* info = x_FindUnpacked(id.Which(), tid);
    if (!info) {
        info = CreateInfo(id);
        if (tid.IsSetAccession()) {
            m_ByAcc.emplace(tid.GetAccession(), info);
        }
        if (tid.IsSetName()) {
            m_ByName.emplace(tid.GetName(), info);
        }
    }
    return CSeq_id_Handle(info);
}

// As in the packed branch of FindOrCreate, the number is not checked against earlier ones: a
// record made for AB012345 also answers for AB012346. Nothing is created here.
CSeq_id_Handle CSeq_id_Textseq_Tree::FindInfo(const CSeq_id& id) const
{
    const CTextseq_id& tid = *id.GetTextseq_Id();
    if (x_Packable(tid)) {
        CSeq_id_Textseq_Info::TKey key = s_Key(tid, id.Which());
        if (key.IsSet()) {
            TPacked number = CSeq_id_Textseq_Info::ParseAccNumber(tid.GetAccession(), key);
            CFastMutexGuard guard(m_TreeMutex);
            auto it = m_PackedMap.find(key);
            return it != m_PackedMap.end() ? CSeq_id_Handle(it->second.GetPointer(), number)
                                           : CSeq_id_Handle();
        }
    }
    CFastMutexGuard guard(m_TreeMutex);
    CSeq_id_Info* info = x_FindUnpacked(id.Which(), tid);
    return info ? CSeq_id_Handle(info) : CSeq_id_Handle();
}

// A packed record has one entry, removed by key. An unpacked info may sit in both indexes and has
// to leave each of them. The caller must hold m_TreeMutex.
void CSeq_id_Textseq_Tree::x_Unindex(const CSeq_id_Info* info)
{
    if (!m_PackedMap.empty()) {
        if (const CSeq_id_Textseq_Info* packed = dynamic_cast<const CSeq_id_Textseq_Info*>(info)) {
            m_PackedMap.erase(packed->GetKey());
            return;
        }
    }
    CConstRef<CSeq_id> id = info->GetSeqId();
    if (!id) {
        return;
    }
    const CTextseq_id& tid = *id->GetTextseq_Id();
    if (tid.IsSetAccession()) {
        x_Erase(m_ByAcc, tid.GetAccession(), info);
    }
    if (tid.IsSetName()) {
        x_Erase(m_ByName, tid.GetName(), info);
    }
}

void CSeq_id_Textseq_Tree::x_AddPackedFamily(TSeq_id_MatchList& list,
                                             const CSeq_id_Textseq_Info::TKey& key,
                                             TPacked number) const
{
    // every version (and every text variant) of the accession
    CSeq_id_Textseq_Info::TKey first = key;
    // With the version flag, version and type at their lowest, the scan starts at the versionless
    // record and runs on through all versions.
    first.m_Key &= ~Uint4(1);
    first.m_Version = 0;
    first.m_Type = CSeq_id::e_not_set;
    for (auto it = m_PackedMap.lower_bound(first);
         it != m_PackedMap.end() && it->first.SameHashNoVer(key); ++it) {
        // The loop condition covers the hash only, and different prefixes can share it, so the
        // prefix itself is checked here.
        if (NStr::EqualNocase(it->first.m_Prefix, key.m_Prefix)) {
            list.insert(CSeq_id_Handle(it->second.GetPointer(), number));
        }
    }
}

namespace {

/// The records of one key, of any of the variants sharing the tree.
template <class TMap, class TFunc>
void s_ForSameFamily(const TMap& m, const CSeq_id_Textseq_Info::TKey& key, TFunc f)
{
    // The type sorts last, so starting from e_not_set reaches all variants of the key in one run.
    // The type in the key passed in does not matter, which lets callers use a key straight from
    // ParseAcc.
    CSeq_id_Textseq_Info::TKey first = key;
    first.m_Type = CSeq_id::e_not_set;
    for (auto it = m.lower_bound(first); it != m.end() && it->first.SameFamily(key); ++it) {
        f(it->second.GetPointer());
    }
}

} // namespace

// With a version, only records of that version are added; without one, all versions of the
// accession are. A query for AB012345 finds AB012345.1 and AB012345.2, while a query for
// AB012345.2 finds neither the versionless id nor version 1.
void CSeq_id_Textseq_Tree::x_FindMatchByAcc(TSeq_id_MatchList& list, const std::string& acc,
                                            const int* version) const
{
    if (!m_PackedMap.empty()) {
        CSeq_id_Textseq_Info::TKey key = CSeq_id_Textseq_Info::ParseAcc(acc, version);
        if (key.IsSet()) {
            TPacked number = CSeq_id_Textseq_Info::ParseAccNumber(acc, key);
            if (version) {
                s_ForSameFamily(m_PackedMap, key, [&](const CSeq_id_Info* info) {
                    list.insert(CSeq_id_Handle(info, number));
                });
            } else {
                x_AddPackedFamily(list, key, number);
            }
        }
    }
    auto range = m_ByAcc.equal_range(acc);
    for (auto it = range.first; it != range.second; ++it) {
        if (version) {
            const CTextseq_id& tid = *it->second->GetSeqId()->GetTextseq_Id();
            // A stored id without a version does not satisfy a query that names one; that pairing
            // belongs to the reverse match.
            if (!tid.IsSetVersion() || tid.GetVersion() != *version) {
                continue;
            }
        }
        list.insert(CSeq_id_Handle(it->second));
    }
}

// A null tid, as passed by FindMatchStr, accepts every info with this name. Otherwise the other
// fields of tid narrow the result.
void CSeq_id_Textseq_Tree::x_FindMatchByName(TSeq_id_MatchList& list, const std::string& name,
                                             const CTextseq_id* tid) const
{
    auto range = m_ByName.equal_range(name);
    for (auto it = range.first; it != range.second; ++it) {
        if (tid) {
            const CTextseq_id& stored = *it->second->GetSeqId()->GetTextseq_Id();
            // When both ids have accessions, these decide the match in x_FindMatchByAcc, and a
            // shared name must not override them.
            if (stored.IsSetAccession() && tid->IsSetAccession()) {
                continue;
            }
            if (tid->IsSetRelease()) {
                bool same = stored.IsSetRelease() && stored.GetRelease() == tid->GetRelease();
                // In a Swissprot tree, a release of reviewed or unreviewed also matches a stored
                // id that has no release.
                bool reviewed = m_Type == CSeq_id::e_Swissprot && !stored.IsSetRelease() &&
                    (tid->GetRelease() == "reviewed" || tid->GetRelease() == "unreviewed");
                if (!same && !reviewed) {
                    continue;
                }
            }
        }
        list.insert(CSeq_id_Handle(it->second));
    }
}

// Finds the packed records that a search could start from to reach this accession. For version 2
// these are the version 2 records and the versionless ones, but not version 1.
void CSeq_id_Textseq_Tree::x_FindRevMatchByAccPacked(TSeq_id_MatchList& list,
                                                     const std::string& acc,
                                                     const int* version) const
{
    if (m_PackedMap.empty()) {
        return;
    }
    CSeq_id_Textseq_Info::TKey key = CSeq_id_Textseq_Info::ParseAcc(acc, version);
    if (!key.IsSet()) {
        return;
    }
    TPacked number = CSeq_id_Textseq_Info::ParseAccNumber(acc, key);
    s_ForSameFamily(m_PackedMap, key, [&](const CSeq_id_Info* info) {
        list.insert(CSeq_id_Handle(info, number));
    });
    if (key.HasVersion()) {
        // Clearing the flag and the version turns the key into that of the versionless record. The
        // number stays valid because prefix and digit count are unchanged.
        key.m_Key &= ~Uint4(1);
        key.m_Version = 0;
        s_ForSameFamily(m_PackedMap, key, [&](const CSeq_id_Info* info) {
            list.insert(CSeq_id_Handle(info, number));
        });
    }
}

void CSeq_id_Textseq_Tree::x_FindRevMatchByAccNonPacked(TSeq_id_MatchList& list,
                                                        const std::string& acc,
                                                        const int* version) const
{
    auto range = m_ByAcc.equal_range(acc);
    for (auto it = range.first; it != range.second; ++it) {
        const CTextseq_id& tid = *it->second->GetSeqId()->GetTextseq_Id();
        // The same rule as for packed records: a versionless id is always accepted, a versioned
        // one only if its version equals the one asked for.
        if (!tid.IsSetVersion() || (version && tid.GetVersion() == *version)) {
            list.insert(CSeq_id_Handle(it->second));
        }
    }
}

void CSeq_id_Textseq_Tree::x_FindRevMatchByName(TSeq_id_MatchList&, const std::string&,
                                                const int*) const
{
}

void CSeq_id_Textseq_Tree::FindMatch(const CSeq_id_Handle& h, TSeq_id_MatchList& list) const
{
    // The handle may be of a type this tree does not hold; it then serves only as the query and is
    // not added itself.
    if (x_Check(h.Which())) {
        list.insert(h);
    }
    const CSeq_id_Textseq_Info* packed =
        h.IsPacked() ? dynamic_cast<const CSeq_id_Textseq_Info*>(h.x_GetInfo()) : nullptr;
    if (packed) {
        const CSeq_id_Textseq_Info::TKey& key = packed->GetKey();
        CFastMutexGuard guard(m_TreeMutex);
        // Looks for an unpacked accession that starts with the record's prefix. If there is one,
        // it is the first entry not below the prefix, so a single lookup decides whether m_ByAcc
        // must be searched.
        auto it = m_ByAcc.lower_bound(key.m_Prefix);
        if (it != m_ByAcc.end() && it->first.size() >= key.m_Prefix.size() &&
            NStr::EqualNocase(CTempString(it->first).substr(0, key.m_Prefix.size()), key.m_Prefix)) {
            CTextseq_id tid;
            // Searching m_ByAcc needs the accession as text. x_FindMatchByAcc covers the packed
            // map too, so nothing remains to be done after it.
            packed->Restore(tid, h.GetPacked());
            int version = tid.IsSetVersion() ? tid.GetVersion() : 0;
            x_FindMatchByAcc(list, tid.GetAccession(), tid.IsSetVersion() ? &version : nullptr);
            return;
        }
        // the same key under every variant (of this tree, or of the
        // handle's own when matching weakly)
        s_ForSameFamily(m_PackedMap, key, [&](const CSeq_id_Info* info) {
            list.insert(CSeq_id_Handle(info, h.GetPacked()));
        });
        // A handle without a version also matches every versioned record of its accession.
        if (!key.HasVersion()) {
            x_AddPackedFamily(list, key, h.GetPacked());
        }
        return;
    }
    CConstRef<CSeq_id> id = h.GetSeqId();
    const CTextseq_id& tid = *id->GetTextseq_Id();
    CFastMutexGuard guard(m_TreeMutex);
    if (tid.IsSetAccession()) {
        int version = tid.IsSetVersion() ? tid.GetVersion() : 0;
        x_FindMatchByAcc(list, tid.GetAccession(), tid.IsSetVersion() ? &version : nullptr);
    }
    if (tid.IsSetName()) {
        x_FindMatchByName(list, tid.GetName(), &tid);
    }
}

// Collects the handles whose own FindMatch could lead to h, so versions work the other way round:
// a versioned handle brings in versionless ids, and a versionless handle does not bring in
// versioned ones.
void CSeq_id_Textseq_Tree::FindReverseMatch(const CSeq_id_Handle& h,
                                            TSeq_id_MatchList& list) const
{
    if (x_Check(h.Which())) {
        list.insert(h);
    }
    const CSeq_id_Textseq_Info* packed =
        h.IsPacked() ? dynamic_cast<const CSeq_id_Textseq_Info*>(h.x_GetInfo()) : nullptr;
    // An unpacked handle can still have packed relatives, for example when a name kept it from
    // being packed, so both stores are searched.
    if (!packed) {
        CConstRef<CSeq_id> id = h.GetSeqId();
        const CTextseq_id& tid = *id->GetTextseq_Id();
        CFastMutexGuard guard(m_TreeMutex);
        if (tid.IsSetAccession()) {
            int version = tid.IsSetVersion() ? tid.GetVersion() : 0;
            const int* v = tid.IsSetVersion() ? &version : nullptr;
            x_FindRevMatchByAccPacked(list, tid.GetAccession(), v);
            x_FindRevMatchByAccNonPacked(list, tid.GetAccession(), v);
        }
        if (tid.IsSetName()) {
            x_FindRevMatchByName(list, tid.GetName(), nullptr);
        }
        return;
    }
    CSeq_id_Textseq_Info::TKey key = packed->GetKey();
    CFastMutexGuard guard(m_TreeMutex);
    s_ForSameFamily(m_PackedMap, key, [&](const CSeq_id_Info* info) {
        list.insert(CSeq_id_Handle(info, h.GetPacked()));
    });
    if (key.HasVersion()) {
        // A copy is changed because key is still needed below with its original version.
        CSeq_id_Textseq_Info::TKey bare = key;
        bare.m_Key &= ~Uint4(1);
        bare.m_Version = 0;
        s_ForSameFamily(m_PackedMap, bare, [&](const CSeq_id_Info* info) {
            list.insert(CSeq_id_Handle(info, h.GetPacked()));
        });
    }
    // The accession text is built only when there are unpacked entries to compare it with.
    if (!m_ByAcc.empty()) {
        std::string acc;
        packed->RestoreAccession(acc, h.GetPacked());
        int version = key.m_Version;
        x_FindRevMatchByAccNonPacked(list, acc, key.HasVersion() ? &version : nullptr);
    }
}

void CSeq_id_Textseq_Tree::FindMatchStr(const std::string& sid, TSeq_id_MatchList& list) const
{
    // Everything from the first dot on is dropped, so AB012345.2 is searched as AB012345 and
    // yields all its versions. Without a dot, find returns npos and substr keeps the whole text.
    std::string acc = sid.substr(0, sid.find('.'));
    CFastMutexGuard guard(m_TreeMutex);
    x_FindMatchByAcc(list, acc, nullptr);
    x_FindMatchByName(list, acc, nullptr);
}

namespace {

// Reads the version from the key of a packed handle, which avoids building the id. When the result
// is false, version must not be used.
bool s_Version(const CSeq_id_Handle& h, int& version)
{
    if (h.IsPacked()) {
        if (const CSeq_id_Textseq_Info* p =
            dynamic_cast<const CSeq_id_Textseq_Info*>(h.x_GetInfo())) {
            version = p->GetKey().m_Version;
            return p->GetKey().HasVersion();
        }
    }
    const CTextseq_id* tid = h.GetSeqId()->GetTextseq_Id();
    if (tid && tid->IsSetVersion()) {
        version = tid->GetVersion();
        return true;
    }
    return false;
}

} // namespace

// Any version beats none, and a higher one beats a lower one. Version 3 is better than 2, equal
// versions are not better than each other, and a handle without a version is never better.
bool CSeq_id_Textseq_Tree::IsBetterVersion(const CSeq_id_Handle& h1,
                                           const CSeq_id_Handle& h2) const
{
    int v1, v2;
    if (!s_Version(h1, v1)) {
        return false;
    }
    // The order of the two tests matters: v2 has a value only after s_Version has returned true.
    return !s_Version(h2, v2) || v2 < v1;
}

// Returns the estimated size at every level of details. Level 2 prints the totals, and level 3
// adds the accession entries and the packed prefixes.
size_t CSeq_id_Textseq_Tree::Dump(std::ostream& out, CSeq_id::E_Choice type, int details) const
{
    const size_t kEntryBytes = 96;
    CFastMutexGuard guard(m_TreeMutex);
    size_t count = m_ByAcc.size() + m_ByName.size();
    size_t bytes = count * kEntryBytes;
    size_t packed_bytes = 0;
    for (const auto& e : m_PackedMap) {
        // Adds the prefix capacity, meaning the characters the string has room for rather than
        // those in use, to the flat amount per record.
        packed_bytes += kEntryBytes + e.first.m_Prefix.capacity();
    }
    if (details >= 2) {
        x_DumpHeader(out, type);
        out << " " << count << " handles, " << bytes << " bytes"
            << " " << m_PackedMap.size() << " packed handles, " << packed_bytes << " bytes\n";
    }
    if (details >= 3) {
        for (const auto& e : m_ByAcc) {
            out << "  " << e.second->GetSeqId()->AsFastaString() << "\n";
        }
        for (const auto& e : m_PackedMap) {
            out << "  packed prefix " << e.first.m_Prefix << "." << e.first.m_Version << "\n";
        }
    }
    return bytes + packed_bytes;
}

} // namespace objects
} // namespace vorn
