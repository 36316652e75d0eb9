/*
 * Pools short strings so that equal values can share storage, and offers read hooks that fill
 * class members and choice variants through such a pool. Pack searches an ordered set of nodes and
 * either reuses the node found or lets x_Add create one, within limits on length and on the number
 * of distinct strings. In both cases x_Share hands the pooled value to the caller. Whether storage
 * is really shared depends on the string class, which TryStringPack probes; without sharing, the
 * pool still works by value.
 */
#include <serial/pack_string.hpp>
#include <serial/objistr.hpp>
#include <serial/impl/member.hpp>
#include <serial/impl/choice.hpp>
#include <serial/impl/classinfob.hpp>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <mutex>
#include <ostream>
#include <stdexcept>
#include <vector>

namespace vorn {

// Orders by length first and compares bytes just for equal lengths, so "b" comes before "aa".
// Embedded zero bytes count like others.
bool CPackString::SNode::operator<(const SNode& other) const
{
    if (m_Length != other.m_Length) {
        return m_Length < other.m_Length;
    }
    return memcmp(m_Chars, other.m_Chars, m_Length) < 0;
}

bool CPackString::SNode::operator==(const SNode& other) const
{
    return m_Length == other.m_Length  &&
        memcmp(m_Chars, other.m_Chars, m_Length) == 0;
}

// The default pool takes strings of up to 32 bytes and holds up to 32 distinct ones.
CPackString::CPackString(void)
    : CPackString(32, 32)
{
}

CPackString::CPackString(size_t length_limit, size_t count_limit)
    : m_LengthLimit(length_limit), m_CountLimit(count_limit),
      m_Skipped(0), m_CompressedIn(0), m_CompressedOut(0)
{
}

CPackString::~CPackString(void)
{
}

// An unset variable gives the default. A set one is true just for "1" or "yes" in any letter case,
// so "true" switches the flag off even when the default is on.
bool CPackString::s_GetEnvFlag(const char* name, bool default_value)
{
    const char* value = getenv(name);
    if ( !value ) {
        return default_value;
    }
    return strcmp(value, "1") == 0  ||  NStr::EqualNocase(value, "YES");
}

namespace {
// Shared by all pools in the process. It starts true, takes the environment setting once and, once
// cleared, is not raised again in this code.
std::atomic<bool> s_PackStrings(true);
std::once_flag    s_PackStringsOnce;
} // namespace

bool CPackString::TryStringPack(void)
{
    std::call_once(s_PackStringsOnce, [] {
        s_PackStrings.store(s_GetEnvFlag("VORN_SERIAL_PACK_STRINGS", true));
    });
    if ( !s_PackStrings.load() ) {
        return false;
    }
    string src("test");
    string dst;
    // The probe: if a copy has its own buffer, sharing is impossible, and the cleared flag lets
    // later calls return early.
    dst = src;
    if (dst.data() != src.data()) {
        // copies do not share storage here; pool by value only
        s_PackStrings.store(false);
        return false;
    }
    return true;
}

void CPackString::x_RefCounterError(void)
{
    throw std::runtime_error("CPackString: bad ref counting");
}

// Expects both strings to hold the same text. The pooled string first takes over the buffer of s,
// then s is copied back from it, so both should point to one buffer; if they still differ it
// throws. A false return leaves both untouched.
bool CPackString::x_Assign(string& s, const string& src)
{
    if ( !TryStringPack() ) {
        return false;
    }
    const_cast<string&>(src) = s;
    s = src;
    if (s.data() != src.data()) {
        x_RefCounterError();
    }
    return true;
}

/// `s` takes the node's value, sharing storage where strings can.
void CPackString::x_Share(string& s, const SNode& node)
{
    s = node.m_String;
    // A plain assignment may already share. When x_Assign had to step in, the pooled string may
    // have a new buffer, so m_Chars must follow it or the node's key would point to old memory.
    if (s.data() != node.m_String.data()  &&  x_Assign(s, node.m_String)) {
        node.m_Chars = node.m_String.data();
    }
}

// The caller must have found no equal node: insert would return the existing one and its count
// would be set back to 1.
void CPackString::x_Add(string& s, const char* data, size_t size, iterator hint)
{
    SNode node(data, size);
    iterator it = m_Strings.insert(hint, node);
    // The node was inserted with m_Chars pointing at the caller's bytes. It now gets its own copy
    // and points there, since the caller's buffer may go away; equal bytes keep its place in the
    // set.
    it->m_String.assign(data, size);
    it->m_Chars = it->m_String.data();
    it->m_Count = 1;
    ++m_CompressedOut;
    ++m_CompressedIn;
    x_Share(s, *it);
}

// Returns true just when the string was new and has been added. When a limit is hit, s keeps its
// own value and the call counts as skipped.
bool CPackString::Pack(string& s)
{
    if (s.size() > m_LengthLimit) {
        ++m_Skipped;
        return false;
    }
    SNode key(s.data(), s.size());
    // The first node not less than the key is either the match or the right insertion hint, so one
    // search serves both uses.
    iterator it = m_Strings.lower_bound(key);
    if (it != m_Strings.end()  &&  *it == key) {
        ++m_CompressedIn;
        ++it->m_Count;
        x_Share(s, *it);
        return false;
    }
    if (m_Strings.size() >= m_CountLimit) {
        ++m_Skipped;
        return false;
    }
    string copy(s);
    x_Add(s, copy.data(), copy.size(), it);
    return true;
}

bool CPackString::Pack(string& s, const char* data, size_t size)
{
    if (size > m_LengthLimit) {
        ++m_Skipped;
        // Here s does not hold the text yet, so a skipped string must still be assigned.
        s.assign(data, size);
        return false;
    }
    SNode key(data, size);
    iterator it = m_Strings.lower_bound(key);
    if (it != m_Strings.end()  &&  *it == key) {
        ++m_CompressedIn;
        ++it->m_Count;
        x_Share(s, *it);
        return false;
    }
    return AddNew(s, data, size, it);
}

// Checks neither the length limit nor for an equal node; Pack does both first. The hint should
// come from lower_bound for the same bytes.
bool CPackString::AddNew(string& s, const char* data, size_t size, iterator hint)
{
    if (m_Strings.size() >= m_CountLimit) {
        ++m_Skipped;
        s.assign(data, size);
        return false;
    }
    x_Add(s, data, size, hint);
    return true;
}

void CPackString::DumpStatistics(std::ostream& out) const
{
    std::vector<std::pair<size_t, const string*> > stat;
    size_t total = 0;
    for (const SNode& node : m_Strings) {
        stat.emplace_back(node.m_Count, &node.m_String);
        total += node.m_Count;
    }
    // Rarest first, with ties in text order, so the output does not depend on the set's order by
    // length.
    std::sort(stat.begin(), stat.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : *a.second < *b.second;
    });
    for (const auto& entry : stat) {
        out << std::setw(10) << entry.first << " : \"" << *entry.second << "\"\n";
    }
    // The sum of the node counts is printed beside the input counter and should equal it. Packing
    // "a", "a", "b" gives counts 2 and 1, so the line reads 3 = 3 -> 2.
    out << std::setw(10) << total << " = " << m_CompressedIn << " -> "
        << m_CompressedOut << " strings\n";
    out << std::setw(10) << m_Skipped << " skipped\n";
}


/////////////////////////////////////////////////////////////////////////////
// The hooks

namespace {
/// Reads the string at `ptr`, holding the containing object while it runs.
void s_ReadPacked(CObjectIStream& in, TTypeInfo owner, TObjectPtr object,
                  TObjectPtr ptr, CPackString& pack)
{
    // The reference is released on leaving, also when the read throws. Without an owner nothing is
    // held.
    CConstRef<CObject> keep(owner ? owner->GetCObjectPtr(object) : 0);
    in.ReadPackedString(*static_cast<string*>(ptr), pack, eStringTypeVisible);
}
} // namespace

CPackStringClassHook::CPackStringClassHook(void)
{
}

// The pool belongs to the hook, so members read through one hook share its limits and counters.
CPackStringClassHook::CPackStringClassHook(size_t length_limit, size_t count_limit)
    : m_PackString(length_limit, count_limit)
{
}

CPackStringClassHook::~CPackStringClassHook(void)
{
}

// Finds the member's address from its index in the class. The member must be a string, because
// s_ReadPacked casts the address without a check.
void CPackStringClassHook::ReadClassMember(CObjectIStream& in,
                                           const CObjectInfoMI& member)
{
    const CObjectInfo& object = member.GetClassObject();
    const CClassTypeInfoBase* classType =
        static_cast<const CClassTypeInfoBase*>(object.GetTypeInfo());
    const CMemberInfo* m = static_cast<const CMemberInfo*>(
        classType->GetItems().GetItemInfo(member.GetMemberIndex()));
    s_ReadPacked(in, classType, object.GetObjectPtr(),
                 m->GetMemberPtr(object.GetObjectPtr()), m_PackString);
}

CPackStringChoiceHook::CPackStringChoiceHook(void)
{
}

CPackStringChoiceHook::CPackStringChoiceHook(size_t length_limit, size_t count_limit)
    : m_PackString(length_limit, count_limit)
{
}

CPackStringChoiceHook::~CPackStringChoiceHook(void)
{
}

// The order matters: the variant is selected first, and its address is taken afterwards for the
// read. As with class members, the variant must hold a string.
void CPackStringChoiceHook::ReadChoiceVariant(CObjectIStream& in,
                                              const CObjectInfoCV& variant)
{
    const CObjectInfo& object = variant.GetChoiceObject();
    const CChoiceTypeInfo* choiceType =
        static_cast<const CChoiceTypeInfo*>(object.GetTypeInfo());
    TObjectPtr choice = object.GetObjectPtr();
    // the variant's storage exists once it is selected
    choiceType->SetIndex(choice, variant.GetVariantIndex(), in.GetMemoryPool());
    s_ReadPacked(in, choiceType, choice,
                 choiceType->GetVariantInfo(variant.GetVariantIndex())
                     ->GetVariantPtr(choice), m_PackString);
}

} // namespace vorn
