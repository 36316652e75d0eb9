// The general-id tree: integer tags of one database share one record, and
// string tags of one shape (prefix, digits, suffix) share one record.

#include <objects/seq/seq_id_tree.hpp>
#include <corelib/vorn_param.hpp>

#include <cctype>
#include <climits>

// Turns general ids into handles, sharing one record among many ids wherever the tag allows it.
// FindOrCreate and FindInfo must route an id the same way: integer tags to a record per database,
// string tags with a long enough digit run to a record per parsed shape, the rest to an info of
// their own in m_DbMap. A packed handle carries only a number, and its record's Restore turns that
// back into a full tag. The three maps are guarded by m_TreeMutex, while parsing runs before the
// lock is taken.
VORN_PARAM_DECL(bool, OBJECTS, PACK_GENERAL);
// Packing is on by default. The tree's constructor copies the setting into m_Pack, so a later
// change does not reach a tree that already exists.
VORN_PARAM_DEF_EX(bool, OBJECTS, PACK_GENERAL, true, ::vorn::fParam_Default,
                  OBJECTS_PACK_GENERAL);

namespace vorn {
namespace objects {

/////////////////////////////////////////////////////////////////////////////
// Packed records

CSeq_id_General_Id_Info::CSeq_id_General_Id_Info(CSeq_id_Mapper* mapper, const std::string& db)
    : CSeq_id_Info(CSeq_id::e_General, mapper), m_Db(db)
{
}

void CSeq_id_General_Id_Info::Restore(CDbtag& dbtag, TPacked number) const
{
    // A db that is already set is kept, while the number is written on every call, so one dbtag
    // can be reused for several numbers of this record.
    if (!dbtag.IsSetDb()) {
        dbtag.SetDb(m_Db);
    }
    dbtag.SetTag().SetId(Unpack(number));
}

CConstRef<CSeq_id> CSeq_id_General_Id_Info::GetPackedSeqId(TPacked number) const
{
    CRef<CSeq_id> id = x_GetCachedSeqId();
    Restore(id->SetGeneral(), number);
    return CConstRef<CSeq_id>(id);
}

bool CSeq_id_General_Str_Info::PKeyLess::operator()(const TKey& a, const TKey& b) const
{
    // Different prefixes can hash alike, so a tie goes on to the strings. These compare without
    // case, which is why Parse folds the prefix to upper case before hashing; otherwise ABC and
    // abc would already differ here.
    if (a.m_Key != b.m_Key) {
        return a.m_Key < b.m_Key;
    }
    int diff = NStr::CompareNocase(a.m_StrSuffix, b.m_StrSuffix);
    if (diff == 0) {
        diff = NStr::CompareNocase(a.m_StrPrefix, b.m_StrPrefix);
    }
    if (diff == 0) {
        diff = NStr::CompareNocase(a.m_Db, b.m_Db);
    }
    return diff < 0;
}

CSeq_id_General_Str_Info::CSeq_id_General_Str_Info(CSeq_id_Mapper* mapper, const TKey& key)
    : CSeq_id_Info(CSeq_id::e_General, mapper), m_Key(key)
{
}

// Splits a string tag around one digit run. ABC00123X gives prefix ABC, five digits and suffix X.
// In 123456_1 the last run has length 1 and the earlier one 6, which is more than 1 + 2, so the
// digits are 123456 and the suffix is _1. A tag without digits gets a digit count of zero and is
// not packed by the callers.
CSeq_id_General_Str_Info::TKey CSeq_id_General_Str_Info::Parse(const CDbtag& dbtag)
{
    const std::string& tag = dbtag.GetTag().GetStr();
    size_t best_start = 0, best_len = 0;
    // from the end: the rightmost run of digits wins unless one further
    // left is at least 3 digits longer
    size_t i = tag.size();
    while (true) {
        size_t end = i;
        while (i > 0 && std::isdigit((unsigned char) tag[i - 1])) {
            --i;
        }
        size_t len = end - i;
        if (best_len == 0 || len > best_len + 2) {
            best_start = i;
            best_len = len;
        }
        if (i == 0) {
            break;
        }
        --i;   // the non-digit closes the run
    }
    // Nine digits always fit an int. Surplus leading digits move into the prefix: GN1234567890123
    // becomes prefix GN1234 and digits 567890123.
    if (best_len > 9) {
        best_start += best_len - 9;
        best_len = 9;
    }
    TKey key;
    key.m_StrPrefix = tag.substr(0, best_start);
    key.m_StrSuffix = tag.substr(best_start + best_len);
    key.m_Db = dbtag.GetDb();
    Uint4 h = 1;
    for (char c : key.m_StrPrefix) {
        h = h * 17 + Uint4(std::toupper((unsigned char) c));
    }
    // The low byte holds the digit count, so tags of different widths get different keys. An empty
    // prefix with six digits gives 1 * 256 + 6 = 262.
    key.m_Key = Int4(h * 256 + Uint4(best_len));
    return key;
}

void CSeq_id_General_Str_Info::Restore(CDbtag& dbtag, TPacked number) const
{
    if (!dbtag.IsSetDb()) {
        dbtag.SetDb(m_Key.m_Db);
    }
    size_t digits = m_Key.GetStrDigits();
    // A tag that is already a string must have this record's layout, because only its digit
    // positions are rewritten below.
    if (!dbtag.GetTag().IsStr()) {
        dbtag.SetTag().SetStr(m_Key.m_StrPrefix + std::string(digits, '0') + m_Key.m_StrSuffix);
    }
    std::string& s = dbtag.SetTag().SetStr();
    int value = Unpack(number);
    size_t begin = m_Key.m_StrPrefix.size();
    // Runs over the full width even after value reaches zero, which restores leading zeros and
    // overwrites old digits: 123 in five places becomes 00123.
    for (size_t i = begin + digits; i > begin; --i, value /= 10) {
        s[i - 1] = char('0' + value % 10);
    }
}

CConstRef<CSeq_id> CSeq_id_General_Str_Info::GetPackedSeqId(TPacked number) const
{
    CRef<CSeq_id> id = x_GetCachedSeqId();
    Restore(id->SetGeneral(), number);
    return CConstRef<CSeq_id>(id);
}

/////////////////////////////////////////////////////////////////////////////
// Tree

CSeq_id_General_Tree::CSeq_id_General_Tree(CSeq_id_Mapper* mapper)
    : CSeq_id_Which_Tree(mapper),
      m_Pack(VORN_PARAM_TYPE(OBJECTS, PACK_GENERAL)::GetDefault())
{
}

CSeq_id_General_Tree::~CSeq_id_General_Tree(void)
{
}

bool CSeq_id_General_Tree::Empty(void) const
{
    CFastMutexGuard guard(m_TreeMutex);
    return m_DbMap.empty() && m_PackedIdMap.empty() && m_PackedStrMap.empty();
}

namespace {

// Reads the digits by position, so key must come from Parse of this same tag. Parse allows nine
// digits at most, which keeps v within int.
int s_DigitValue(const std::string& tag, const CSeq_id_General_Str_Info::TKey& key)
{
    int v = 0;
    size_t begin = key.m_StrPrefix.size();
    for (size_t i = begin; i < begin + key.GetStrDigits(); ++i) {
        v = v * 10 + (tag[i] - '0');
    }
    return v;
}

} // namespace

// Searches the unpacked infos only and takes no lock, so the caller must hold m_TreeMutex. An
// unknown database, an unknown tag and an unset tag all give nullptr.
CSeq_id_Info* CSeq_id_General_Tree::x_FindInfo(const CDbtag& dbtag) const
{
    auto it = m_DbMap.find(dbtag.GetDb());
    if (it == m_DbMap.end()) {
        return nullptr;
    }
    const CObject_id& tag = dbtag.GetTag();
    if (tag.IsStr()) {
        auto s = it->second.m_ByStr.find(tag.GetStr());
        return s != it->second.m_ByStr.end() ? s->second : nullptr;
    }
    if (tag.IsId()) {
        auto s = it->second.m_ById.find(tag.GetId());
        return s != it->second.m_ById.end() ? s->second : nullptr;
    }
    return nullptr;
}

CSeq_id_Handle CSeq_id_General_Tree::FindOrCreate(const CSeq_id& id)
{
    const CDbtag& dbtag = id.GetGeneral();
    const CObject_id& tag = dbtag.GetTag();
    // INT_MIN goes to the unpacked map. FindInfo makes the same exception; if the two differed, a
    // stored id would not be found.
    if (m_Pack && tag.IsId() && tag.GetId() != INT_MIN) {
        CFastMutexGuard guard(m_TreeMutex);
        // A new database gets an empty reference here, which is filled before the lock is
        // released, so other threads do not see it empty.
        CConstRef<CSeq_id_General_Id_Info>& info = m_PackedIdMap[dbtag.GetDb()];
        if (!info) {
            info.Reset(new CSeq_id_General_Id_Info(m_Mapper, dbtag.GetDb()));
        }
        return CSeq_id_Handle(info.GetPointer(), CSeq_id_General_Id_Info::Pack(tag.GetId()));
    }
    if (m_Pack && tag.IsStr()) {
        CSeq_id_General_Str_Info::TKey key = CSeq_id_General_Str_Info::Parse(dbtag);
        // ABC12 has too few digits and gets its own info, while ABC012 goes into a shared record.
        if (key.GetStrDigits() > 2) {
            int value = s_DigitValue(tag.GetStr(), key);
            CFastMutexGuard guard(m_TreeMutex);
            CConstRef<CSeq_id_General_Str_Info>& info = m_PackedStrMap[key];
            if (!info) {
                info.Reset(new CSeq_id_General_Str_Info(m_Mapper, key));
            }
            return CSeq_id_Handle(info.GetPointer(), CSeq_id_General_Str_Info::Pack(value));
        }
    }
    if (!tag.IsStr() && !tag.IsId()) {
        throw CSeq_id_MapperException(DIAG_COMPILE_INFO, 0,
                                      CSeq_id_MapperException::eEmptyError,
                                      "Can not create index for an empty db-tag");
    }
    CFastMutexGuard guard(m_TreeMutex);
    // Lookup and insertion share one guard, so two threads asking for the same id get the same
    // info.
    CSeq_id_Info* info = x_FindInfo(dbtag);
    if (!info) {
        info = CreateInfo(id);
        STagMap& tags = m_DbMap[dbtag.GetDb()];
        if (tag.IsStr()) {
            tags.m_ByStr[tag.GetStr()] = info;
        } else {
            tags.m_ById[tag.GetId()] = info;
        }
    }
    return CSeq_id_Handle(info);
}

// Creates nothing. A hit in a packed map shows only that the shared record exists: once tag 5 of a
// database has been stored, a query for tag 7 also returns a handle.
CSeq_id_Handle CSeq_id_General_Tree::FindInfo(const CSeq_id& id) const
{
    const CDbtag& dbtag = id.GetGeneral();
    const CObject_id& tag = dbtag.GetTag();
    if (m_Pack) {
        if (tag.IsId() && tag.GetId() != INT_MIN) {
            CFastMutexGuard guard(m_TreeMutex);
            auto it = m_PackedIdMap.find(dbtag.GetDb());
            return it != m_PackedIdMap.end()
                ? CSeq_id_Handle(it->second.GetPointer(),
                                 CSeq_id_General_Id_Info::Pack(tag.GetId()))
                : CSeq_id_Handle();
        }
        if (tag.IsStr()) {
            CSeq_id_General_Str_Info::TKey key = CSeq_id_General_Str_Info::Parse(dbtag);
            if (key.GetStrDigits() > 2) {
                int value = s_DigitValue(tag.GetStr(), key);
                CFastMutexGuard guard(m_TreeMutex);
                auto it = m_PackedStrMap.find(key);
                return it != m_PackedStrMap.end()
                    ? CSeq_id_Handle(it->second.GetPointer(),
                                     CSeq_id_General_Str_Info::Pack(value))
                    : CSeq_id_Handle();
            }
        } else if (!tag.IsId()) {
            // An unset tag makes FindOrCreate throw, but a lookup simply finds nothing.
            return CSeq_id_Handle();
        }
    }
    CFastMutexGuard guard(m_TreeMutex);
    CSeq_id_Info* info = x_FindInfo(dbtag);
    return info ? CSeq_id_Handle(info) : CSeq_id_Handle();
}

// Packed records are recognised by their type and removed by key; an unpacked info is located
// through the id it stands for. No lock is taken here, so m_TreeMutex has to be held by the
// caller.
void CSeq_id_General_Tree::x_Unindex(const CSeq_id_Info* info)
{
    if (!m_PackedStrMap.empty()) {
        if (const CSeq_id_General_Str_Info* s =
            dynamic_cast<const CSeq_id_General_Str_Info*>(info)) {
            m_PackedStrMap.erase(s->GetKey());
            return;
        }
    }
    if (!m_PackedIdMap.empty()) {
        if (const CSeq_id_General_Id_Info* s = dynamic_cast<const CSeq_id_General_Id_Info*>(info)) {
            m_PackedIdMap.erase(s->GetDbtag());
            return;
        }
    }
    CConstRef<CSeq_id> id = info->GetSeqId();
    if (!id) {
        return;
    }
    const CDbtag& dbtag = id->GetGeneral();
    auto it = m_DbMap.find(dbtag.GetDb());
    if (it == m_DbMap.end()) {
        return;
    }
    if (dbtag.GetTag().IsStr()) {
        it->second.m_ByStr.erase(dbtag.GetTag().GetStr());
    } else {
        it->second.m_ById.erase(dbtag.GetTag().GetId());
    }
    // A database left without tags is dropped, since Empty tests whether m_DbMap has entries.
    if (it->second.m_ByStr.empty() && it->second.m_ById.empty()) {
        m_DbMap.erase(it);
    }
}

bool CSeq_id_General_Tree::x_IsPackedStrNoMatch(const CSeq_id_Handle& h) const
{
    const CSeq_id_General_Str_Info* s =
        dynamic_cast<const CSeq_id_General_Str_Info*>(h.x_GetInfo());
    if (!s) {
        return false;
    }
    const CSeq_id_General_Str_Info::TKey& key = s->GetKey();
    // A prefix made of digits does not rule out an integer, because Parse moves surplus digits
    // there: 1234567890 is kept as prefix 1 plus nine digits.
    for (char c : key.m_StrPrefix) {
        if (!std::isdigit((unsigned char) c)) {
            return true;
        }
    }
    return !key.m_StrSuffix.empty();
}

// True means only that a match is possible; FindMatch does the search.
bool CSeq_id_General_Tree::HaveMatch(const CSeq_id_Handle& h) const
{
    CFastMutexGuard guard(m_TreeMutex);
    return m_PackedStrMap.empty() || !x_IsPackedStrNoMatch(h);
}

void CSeq_id_General_Tree::FindMatch(const CSeq_id_Handle& h, TSeq_id_MatchList& list) const
{
    list.insert(h);
    {
        // The inner scope releases the mutex before FindInfo locks it again below.
        CFastMutexGuard guard(m_TreeMutex);
        if (!m_PackedStrMap.empty() && x_IsPackedStrNoMatch(h)) {
            return;
        }
    }
    CConstRef<CSeq_id> id = h.GetSeqId();
    const CDbtag& dbtag = id->GetGeneral();
    const CObject_id& tag = dbtag.GetTag();
    CSeq_id other;
    if (tag.IsId()) {
        // Negative numbers have no counterpart in either direction: StringToNonNegativeInt rejects
        // them on the string side.
        if (tag.GetId() < 0) {
            return;
        }
        other.SetGeneral().SetDb(dbtag.GetDb());
        other.SetGeneral().SetTag().SetStr(NStr::IntToString(tag.GetId()));
    } else {
        const std::string& s = tag.GetStr();
        int v = NStr::StringToNonNegativeInt(s);
        // Only the plain decimal spelling matches. 007 parses to 7, which prints as 7 and not 007,
        // so it is not paired with the integer 7.
        if (v < 0 || NStr::IntToString(v) != s) {
            return;
        }
        other.SetGeneral().SetDb(dbtag.GetDb());
        other.SetGeneral().SetTag().SetId(v);
    }
    CSeq_id_Handle found = FindInfo(other);
    if (found) {
        list.insert(found);
    }
}

void CSeq_id_General_Tree::FindMatchStr(const std::string& sid, TSeq_id_MatchList& list) const
{
    bool is_number = true;
    int value = 0;
    try {
        value = NStr::StringToInt(sid);
    } catch (const CStringException&) {
        is_number = false;
    }
    CFastMutexGuard guard(m_TreeMutex);
    // The text names no database, so each one in m_DbMap is tried. The text 42 can add both the
    // string tag 42 and the integer tag 42.
    for (const auto& db : m_DbMap) {
        auto s = db.second.m_ByStr.find(sid);
        if (s != db.second.m_ByStr.end()) {
            list.insert(CSeq_id_Handle(s->second));
        }
        if (is_number) {
            auto i = db.second.m_ById.find(value);
            if (i != db.second.m_ById.end()) {
                list.insert(CSeq_id_Handle(i->second));
            }
        }
    }
}

// The result is an estimate, entry counts times a flat 96 bytes, and does not depend on details.
// Level 2 prints the totals and level 3 also lists the entries.
size_t CSeq_id_General_Tree::Dump(std::ostream& out, CSeq_id::E_Choice type, int details) const
{
    const size_t kEntryBytes = 96;
    CFastMutexGuard guard(m_TreeMutex);
    size_t count = 0;
    for (const auto& db : m_DbMap) {
        count += db.second.m_ByStr.size() + db.second.m_ById.size();
    }
    size_t bytes = count * kEntryBytes;
    size_t int_bytes = m_PackedIdMap.size() * kEntryBytes;
    size_t str_bytes = m_PackedStrMap.size() * kEntryBytes;
    if (details >= 2) {
        x_DumpHeader(out, type);
        out << " " << count << " handles, " << bytes << " bytes"
            << " " << m_PackedIdMap.size() << " packed int handles, " << int_bytes << " bytes"
            << " " << m_PackedStrMap.size() << " packed str handles, " << str_bytes
            << " bytes\n";
    }
    if (details >= 3) {
        for (const auto& db : m_DbMap) {
            for (const auto& e : db.second.m_ByStr) {
                out << "  " << e.second->GetSeqId()->AsFastaString() << "\n";
            }
            for (const auto& e : db.second.m_ById) {
                out << "  " << e.second->GetSeqId()->AsFastaString() << "\n";
            }
        }
        for (const auto& e : m_PackedIdMap) {
            out << "  packed int " << e.first << "\n";
        }
        for (const auto& e : m_PackedStrMap) {
            out << "  packed str " << e.first.m_Key << "/" << e.first.m_Db << "/"
                << e.first.m_StrPrefix << "/" << e.first.m_StrSuffix << "\n";
        }
    }
    return bytes + int_bytes + str_bytes;
}

} // namespace objects
} // namespace vorn
