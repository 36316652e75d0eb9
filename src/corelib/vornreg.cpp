/*
 * Keeps configuration as sections, entries and comments, reads and writes them as INI text, and
 * stacks several such stores so that one can override another. Public calls reduce the flags,
 * strip and check the names, take the lock and hand over to a virtual x_ method; the flag
 * fCheckedAndLocked tells nested calls that this work is done. A single store sits in memory, a
 * pair of stores forms the transient and persistent layers, and a compound walks its
 * sub-registries from the highest priority down until one has the entry. CVornRegistry builds such
 * a compound from the environment, the main file, a system file and optional overrides. Base
 * registries named by [VORN] .Inherits can be loaded only after the text that names them has been
 * read.
 */
#include <corelib/vornreg.hpp>
#include <corelib/env_reg.hpp>
#include <corelib/metareg.hpp>
#include <corelib/resource_info.hpp>
#include <corelib/vornapp.hpp>
#include <corelib/vorndiag.hpp>
#include <corelib/vornenv.hpp>
#include <corelib/vornstr.hpp>
#include <corelib/vornstre.hpp>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <sstream>
#include <typeinfo>
#include <vector>

namespace vorn {

// Shared by the ERR_POST_XX calls below, which add a subcode to narrow the message down. Subcodes
// 4 and 5 each serve two messages.
static const int kRegistryErrCode = 110;

// Returned by reference where nothing is found; never destroyed, because
// lookups may still run during static destruction.
static const std::string& s_Empty(void)
{
    static const std::string* s_Str = new std::string;
    return *s_Str;
}

// A new enumerator needs its own case here, otherwise its text comes from the base class.
const char* CRegistryException::GetErrCodeString(void) const
{
    switch ( GetErrCode() ) {
    case eSection:          return "eSection";
    case eEntry:            return "eEntry";
    case eValue:            return "eValue";
    case eUnencrypted:      return "eUnencrypted";
    case eDecryptionFailed: return "eDecryptionFailed";
    case eErr:              return "eErr";
    default:                return CException::GetErrCodeString();
    }
}

// The code is written without its class, as the macro adds CRegistryException in front. The
// position is a line number when text is being parsed and 0 elsewhere. The closing semicolon is
// left to the caller.
#define THROW_REG(code, pos, msg)                                         \
    throw CRegistryException(DIAG_COMPILE_INFO, 0, CRegistryException::code, \
                             (msg), (pos))


//////////////////////////////////////////////////////////////////////////////
// IRegistry

const char* IRegistry::sm_InSectionCommentName = "[]";

IRegistry::~IRegistry(void)
{
}

static std::string s_Strip(const std::string& s)
{
    return NStr::TruncateSpaces(s);
}

// The unsigned parameter and the limit of 128 keep isalnum away from negative values and from
// letters that depend on the locale. A '#' is not accepted, and s_FlatKey relies on that when it
// joins two names.
static bool s_IsNameChar(unsigned char c, IRegistry::TFlags flags)
{
    return (c < 128  &&  isalnum(c))  ||  c == '-'  ||  c == '.'  ||  c == '/'
        ||  c == '_'  ||  (c == ' '  &&  (flags & IRegistry::fSpacesInNames));
}

// An empty name passes only when fEmptySectionName is given; otherwise the first character refused
// by s_IsNameChar decides.
bool IRegistry::IsNameSection(const std::string& name, TFlags flags)
{
    if (name.empty()) {
        return (flags & fEmptySectionName) != 0;
    }
    for (unsigned char c : name) {
        if ( !s_IsNameChar(c, flags) ) {
            return false;
        }
    }
    return true;
}

// Entries follow the rule for sections, except that an entry name may not be empty. The flag that
// would permit it is therefore masked out first.
bool IRegistry::IsNameEntry(const std::string& name, TFlags flags)
{
    return IsNameSection(name, flags & ~fEmptySectionName);
}

// Bits outside the allowed set are dropped without a message. The flags come in by reference, so
// the caller carries on with the reduced set.
void IRegistry::x_CheckFlags(const std::string&, TFlags& flags, TFlags allowed)
{
    flags &= allowed;
}

// A call that names no layer means both of them; a call that names one keeps just that one.
static IRegistry::TFlags s_DefaultBoth(IRegistry::TFlags flags)
{
    if ( !(flags & IRegistry::fAllLayers) ) {
        flags |= IRegistry::fAllLayers;
    }
    return flags;
}

// Flags without a layer come to mean the persistent one, while a request for the transient layer
// alone stays as it is. Persistent is added only when transient is absent.
static IRegistry::TFlags s_DefaultPersistent(IRegistry::TFlags flags)
{
    if ( !(flags & IRegistry::fLayerTransient) ) {
        flags |= IRegistry::fLayerPersistent;
    }
    return flags;
}

// Shows the order the public calls follow: reduce the flags, fill in the default layer, lock, and
// only then ask the virtual x_ method, which can count on all three.
bool IRegistry::Empty(TFlags flags) const
{
    x_CheckFlags("IRegistry::Empty", flags, 0x909);
    flags = s_DefaultBoth(flags);
    CRegistryReadGuard guard(*this);
    return x_Empty(flags);
}

bool IRegistry::Modified(TFlags flags) const
{
    x_CheckFlags("IRegistry::Modified", flags, 0x909);
    flags = s_DefaultPersistent(flags);
    CRegistryReadGuard guard(*this);
    return x_Modified(flags);
}

// Uses the same layer default as Modified, so equal flags passed to both calls refer to the same
// layer.
void IRegistry::SetModifiedFlag(bool modified, TFlags flags)
{
    x_CheckFlags("IRegistry::SetModifiedFlag", flags, 0x909);
    flags = s_DefaultPersistent(flags);
    CRegistryReadGuard guard(*this);
    x_SetModifiedFlag(modified, flags);
}

// The result refers to a string inside the registry, or to the shared empty string if the name is
// bad or nothing is found. GetString is the call that hands out a copy.
const std::string& IRegistry::Get(const std::string& section,
                                  const std::string& name, TFlags flags) const
{
    // With this flag the caller vouches that both names are stripped and checked and that the lock
    // is held. Passing it without having done so would skip the name check as well as the lock.
    if (flags & fCheckedAndLocked) {
        return x_Get(section, name, flags);
    }
    x_CheckFlags("IRegistry::Get", flags, 0x4929);
    flags = s_DefaultBoth(flags);
    std::string s = s_Strip(section);
    std::string n = s_Strip(name);
    if ( !IsNameSection(s, flags)  ||  !IsNameEntry(n, flags) ) {
        return s_Empty();
    }
    CRegistryReadGuard guard(*this);
    // Handing the flag down lets a compound query its sub-registries without checking and locking
    // again. Their locks were already taken when the guard locked this registry, through
    // x_ChildLockAction.
    return x_Get(s, n, flags | fCheckedAndLocked);
}

std::string IRegistry::GetString(const std::string& section,
                                 const std::string& name,
                                 const std::string& default_value,
                                 TFlags flags) const
{
    // Copied under the lock: the reference Get returns is only good while
    // no other thread changes the entry.
    CRegistryReadGuard guard(*this);
    // The flag is removed because the names have not been checked here, so Get does it. Get then
    // takes the read lock a second time, which means the lock has to allow nested read locking by
    // one thread.
    const std::string& value = Get(section, name, flags & ~fCheckedAndLocked);
    // An entry set to an empty string counts as missing, so the default replaces it too.
    return value.empty() ? default_value : value;
}

// Returns the decrypted text of an encrypted value. A plain value is returned only if
// fPlainValueAllowed is set and raises eUnencrypted otherwise, while an empty or missing one comes
// back as an empty string without an exception.
std::string IRegistry::GetEncryptedString(const std::string& section,
                                          const std::string& name,
                                          TFlags flags,
                                          const std::string& password) const
{
    x_CheckFlags("IRegistry::GetEncryptedString", flags, 0x4929 | fPlainValueAllowed);
    std::string s = s_Strip(section);
    std::string n = s_Strip(name);
    std::string value;
    {
        // The inner block ends the lock as soon as the value is copied, so decryption does not
        // hold up other threads. fPlainValueAllowed matters to this method alone and is not passed
        // on to Get.
        CRegistryReadGuard guard(*this);
        value = Get(s, n, flags & ~(fPlainValueAllowed | fCheckedAndLocked));
    }
    if (CVornEncrypt::IsEncrypted(value)) {
        try {
            return password.empty() ? CVornEncrypt::Decrypt(value)
                                    : CVornEncrypt::Decrypt(value, password);
        }
        catch (CException& e) {
            // The original exception is attached as the cause. The message names the section and
            // the entry but does not quote the value.
            throw CRegistryException(DIAG_COMPILE_INFO, &e,
                                     CRegistryException::eDecryptionFailed,
                                     "Decryption failed for configuration value ["
                                     + s + "] " + n + ".", 0);
        }
    }
    if ( !value.empty()  &&  !(flags & fPlainValueAllowed) ) {
        THROW_REG(eUnencrypted, 0,
                  "Configuration value for [" + s + "] " + n
                  + " should have been encrypted but wasn't.");
    }
    return value;
}

// Conversion of a value with the reaction the caller chose.
template <class T, class F>
static T s_Convert(const IRegistry& reg, const std::string& section,
                   const std::string& name, T default_value,
                   IRegistry::TFlags flags, IRegistry::EErrAction action,
                   F convert, const std::string& context, int subcode)
{
    // Asking with an empty default makes a missing entry and an empty one look the same. Both give
    // default_value here, and the converter does not see an empty string.
    std::string value = reg.GetString(section, name, std::string(), flags);
    if (value.empty()) {
        return default_value;
    }
    try {
        return convert(value);
    }
    catch (CStringException& ex) {
        // Only CStringException is handled, whatever action says, so other exceptions from the
        // converter go straight to the caller.
        if (action == IRegistry::eErrReturn) {
            return default_value;
        }
        if (action == IRegistry::eErrThrow) {
            // The context is added to the caught object itself, because ex is a reference, and the
            // plain throw then passes on that same object with its type intact.
            ex.AddBacklog(DIAG_COMPILE_INFO, context, ex.GetSeverity());
            throw;
        }
        // Reached for actions other than eErrReturn and eErrThrow: the problem is logged and the
        // caller still gets the default.
        ERR_POST_XX(kRegistryErrCode, subcode, ex.what() << context);
        return default_value;
    }
}

int IRegistry::GetInt(const std::string& section, const std::string& name,
                      int default_value, TFlags flags,
                      EErrAction err_action) const
{
    return s_Convert<int>(*this, section, name, default_value, flags,
                          err_action,
                          [](const std::string& v) { return NStr::StringToInt(v); },
                          "IRegistry::GetInt(): [" + section + "]" + name, 1);
}

bool IRegistry::GetBool(const std::string& section, const std::string& name,
                        bool default_value, TFlags flags,
                        EErrAction err_action) const
{
    return s_Convert<bool>(*this, section, name, default_value, flags,
                           err_action,
                           [](const std::string& v) { return NStr::StringToBool(v); },
                           "IRegistry::GetBool(): [" + section + "]" + name, 2);
}

double IRegistry::GetDouble(const std::string& section,
                            const std::string& name, double default_value,
                            TFlags flags, EErrAction err_action) const
{
    return s_Convert<double>(*this, section, name, default_value, flags,
                             err_action,
                             [](const std::string& v) {
                                 return NStr::StringToDouble(v, NStr::fS2N_PointOrLocale);
                             },
                             "IRegistry::GetDouble() Reg entry:" + section + ":" + name,
                             3);
}

// An empty entry name asks about the section as a whole, and the name "[]" asks about its
// in-section comment. Both would fail IsNameEntry, so they are let through before that check.
bool IRegistry::HasEntry(const std::string& section, const std::string& name,
                         TFlags flags) const
{
    if (flags & fCheckedAndLocked) {
        return x_HasEntry(section, name, flags);
    }
    x_CheckFlags("IRegistry::HasEntry", flags, 0xC9A9);
    flags = s_DefaultBoth(flags);
    std::string s = s_Strip(section);
    if ( !IsNameSection(s, flags) ) {
        return false;
    }
    std::string n = s_Strip(name);
    if ( !n.empty()  &&  n != sm_InSectionCommentName
         &&  !IsNameEntry(n, flags) ) {
        return false;
    }
    CRegistryReadGuard guard(*this);
    return x_HasEntry(s, n, flags | fCheckedAndLocked);
}

// An empty section stands for the registry's own comment and an empty name for the section's
// comment. No layer default is filled in, so with no layer bits CTwoLayerRegistry answers from its
// persistent layer.
const std::string& IRegistry::GetComment(const std::string& section,
                                         const std::string& name,
                                         TFlags flags) const
{
    x_CheckFlags("IRegistry::GetComment", flags, 0x4929);
    std::string s = s_Strip(section);
    if ( !s.empty()  &&  !IsNameSection(s, flags) ) {
        return s_Empty();
    }
    std::string n = s_Strip(name);
    if ( !n.empty()  &&  n != sm_InSectionCommentName
         &&  !IsNameSection(n, flags) ) {
        return s_Empty();
    }
    CRegistryReadGuard guard(*this);
    return x_GetComment(s, n, flags);
}

void IRegistry::EnumerateSections(std::list<std::string>* sections,
                                  TFlags flags) const
{
    x_CheckFlags("IRegistry::EnumerateSections", flags, 0x49A9);
    flags = s_DefaultBoth(flags);
    sections->clear();
    CRegistryReadGuard guard(*this);
    // The empty section goes with fListSections, because fEmptySectionName could otherwise turn
    // the same call into a request for the entries of the unnamed section.
    x_Enumerate(s_Empty(), *sections, flags | fListSections);
}

void IRegistry::EnumerateEntries(const std::string& section,
                                 std::list<std::string>* entries,
                                 TFlags flags) const
{
    x_CheckFlags("IRegistry::EnumerateEntries", flags, 0xC9A9);
    flags = s_DefaultBoth(flags);
    // Cleared before the name is checked, so a bad section name leaves an empty list and not the
    // caller's old content.
    entries->clear();
    std::string s = s_Strip(section);
    // An empty section is let through. Without fEmptySectionName a memory registry answers it with
    // its section names, and with that flag it lists the entries of the unnamed section.
    if ( !s.empty()  &&  !IsNameSection(s, flags) ) {
        return;
    }
    CRegistryReadGuard guard(*this);
    x_Enumerate(s, *entries, flags);
}

void IRegistry::EnumerateInSectionComments(const std::string& section,
                                           std::list<std::string>* comments,
                                           TFlags flags) const
{
    x_CheckFlags("IRegistry::EnumerateInSectionComments", flags, 0x909);
    flags = s_DefaultBoth(flags);
    comments->clear();
    std::string s = s_Strip(section);
    // In-section comments belong to a named section, so an empty name gives an empty list even if
    // fEmptySectionName is set.
    if (s.empty()  ||  !IsNameSection(s, flags)) {
        return;
    }
    CRegistryReadGuard guard(*this);
    x_Enumerate(s, *comments, flags | fListInSectionComments);
}

// Default for registries that do not track changes: they report themselves unmodified and ignore
// attempts to set the flag.
bool IRegistry::x_Modified(TFlags) const
{
    return false;
}

void IRegistry::x_SetModifiedFlag(bool, TFlags)
{
}

// A registry without sub-registries has nothing further to lock. The compound and two-layer
// classes override this to pass the action on.
void IRegistry::x_ChildLockAction(FLockAction)
{
}

// Locks the children before the registry itself. Each child runs the same method, so a whole tree
// of registries is locked by one call at the top.
void IRegistry::ReadLock(void)
{
    x_ChildLockAction(&IRegistry::ReadLock);
    m_Lock.ReadLock();
}

void IRegistry::WriteLock(void)
{
    x_ChildLockAction(&IRegistry::WriteLock);
    m_Lock.WriteLock();
}

// Mirrors the locking calls: the registry's own lock, taken last, is released first and the
// children follow.
void IRegistry::Unlock(void)
{
    m_Lock.Unlock();
    x_ChildLockAction(&IRegistry::Unlock);
}

// Taking the lock changes the registry object, so the const is cast away here; this lets const
// methods such as Get use the guard on themselves.
CRegistryReadGuard::CRegistryReadGuard(const IRegistry& reg)
    : m_Reg(const_cast<IRegistry&>(reg))
{
    m_Reg.ReadLock();
}

// An exception that leaves a destructor ends the program, so a failed unlock is reported and stops
// here.
CRegistryReadGuard::~CRegistryReadGuard(void)
{
    try {
        m_Reg.Unlock();
    }
    catch (std::exception& ex) {
        CGuard_Base::ReportException(ex);
    }
}

CRegistryWriteGuard::CRegistryWriteGuard(IRegistry& reg)
    : m_Reg(reg)
{
    m_Reg.WriteLock();
}

// Handles a failed unlock as the read guard does, by reporting it, since nothing may leave the
// destructor.
CRegistryWriteGuard::~CRegistryWriteGuard(void)
{
    try {
        m_Reg.Unlock();
    }
    catch (std::exception& ex) {
        CGuard_Base::ReportException(ex);
    }
}


//////////////////////////////////////////////////////////////////////////////
// IRWRegistry

IRegistry::TFlags IRWRegistry::AssessImpact(TFlags flags, EOperation op)
{
    // A read or a set concerns one layer: transient if its bit is present, otherwise persistent.
    // Flags that name both layers therefore give transient.
    if (op == eRead  ||  op == eSet) {
        return (flags & fLayerTransient) ? (fLayerTransient | fCoreOnly)
                                         : (fLayerPersistent | fCoreOnly);
    }
    return flags & 0x909;
}

// fKeepExisting protects only a target that already has text; an empty one is still filled. The
// result says whether the assignment took place, not whether the text differs from before.
bool IRWRegistry::MaybeSet(std::string& target, const std::string& value,
                           TFlags flags)
{
    if ( !target.empty()  &&  (flags & fKeepExisting) ) {
        return false;
    }
    target = value;
    return true;
}

// Every line begins with the comment character; see the file format.
static std::string s_NormalizeComment(const std::string& comment, char cc)
{
    // Empty stays empty, so a request to remove a comment is not turned into a line holding just
    // the comment character.
    if (comment.empty()) {
        return comment;
    }
    std::string out;
    std::string::size_type pos = 0;
    while (pos < comment.size()) {
        // Takes one line at a time and gives each a newline, including a last line that had none.
        // With ';' the text "a\n  ;b" becomes ";a\n  ;b\n": the first line gets the character,
        // while the second already starts with it after its blanks and is kept.
        std::string::size_type eol = comment.find('\n', pos);
        std::string line = comment.substr(pos, eol == std::string::npos
                                          ? std::string::npos : eol - pos);
        pos = eol == std::string::npos ? comment.size() : eol + 1;
        std::string::size_type first = line.find_first_not_of(" \t");
        if (first != std::string::npos  &&  line[first] == cc) {
            out += line;
        } else if (line.empty()) {
            // An empty line is marked with '#' but stays empty in a ';' comment. A line made only
            // of blanks is not empty by this test and gets the character in either case.
            if (cc == '#') {
                out += cc;
            }
        } else {
            out += cc;
            out += line;
        }
        out += '\n';
    }
    return out;
}

// Returns false for a bad name or when x_Set stores nothing, and in both cases the modified flag
// is left alone.
bool IRWRegistry::Set(const std::string& section, const std::string& name,
                      const std::string& value, TFlags flags,
                      const std::string& comment)
{
    x_CheckFlags("IRWRegistry::Set", flags, 0x43A4);
    std::string s = s_Strip(section);
    std::string n = s_Strip(name);
    if ( !IsNameSection(s, flags)  ||  !IsNameEntry(n, flags) ) {
        return false;
    }
    std::string v = value;
    if (flags & fTrimValue) {
        // The newline is not in this set, so newlines at either end of a value survive the
        // trimming. For example " a \n" loses only its first blank, because the last character
        // that is not in the set is the newline.
        static const char* kBlanks = " \r\t\v";
        std::string::size_type beg = v.find_first_not_of(kBlanks);
        if (beg == std::string::npos) {
            v.clear();
        } else {
            v = v.substr(beg, v.find_last_not_of(kBlanks) - beg + 1);
        }
    }
    CRegistryWriteGuard guard(*this);
    // '#' marks text that belongs to the registry as a whole, and x_Read adds such lines to the
    // registry comment. Text for a section or an entry is marked with ';'.
    bool result = x_Set(s, n, v, flags,
                        s_NormalizeComment(comment, section.empty() ? '#' : ';'));
    if (result) {
        x_SetModifiedFlag(true, flags);
    }
    return result;
}

// Reports a change only if something was actually removed; a bad name or an absent entry gives
// false and leaves the modified flag as it was.
bool IRWRegistry::Unset(const std::string& section, const std::string& name,
                        TFlags flags)
{
    x_CheckFlags("IRWRegistry::Unset", flags, 0x4181);
    std::string s = s_Strip(section);
    std::string n = s_Strip(name);
    if ( !IsNameSection(s, flags)  ||  !IsNameEntry(n, flags) ) {
        return false;
    }
    CRegistryWriteGuard guard(*this);
    bool result = x_Unset(s, n, flags);
    if (result) {
        x_SetModifiedFlag(true, flags);
    }
    return result;
}

// The names pick the target: no section means the registry comment, a section alone its own
// comment, "[]" the in-section comment, and anything else the comment of that entry.
bool IRWRegistry::SetComment(const std::string& comment,
                             const std::string& section,
                             const std::string& name, TFlags flags)
{
    x_CheckFlags("IRWRegistry::SetComment", flags, 0x2A1);
    std::string s = s_Strip(section);
    std::string n = s_Strip(name);
    if ( !s.empty()  &&  !IsNameSection(s, flags) ) {
        return false;
    }
    if ( !n.empty()  &&  n != sm_InSectionCommentName
         &&  !IsNameEntry(n, flags) ) {
        return false;
    }
    CRegistryWriteGuard guard(*this);
    bool result = x_SetComment(s_NormalizeComment(comment,
                                                  section.empty() ? '#' : ';'),
                               s, n, flags);
    if (result) {
        x_SetModifiedFlag(true, fLayerPersistent);
    }
    return result;
}

void IRWRegistry::Clear(TFlags flags)
{
    x_CheckFlags("IRWRegistry::Clear", flags, 0x929);
    CRegistryWriteGuard guard(*this);
    // Emptiness has to be tested before x_Clear, since afterwards there would be nothing left to
    // find. Only a layer that held something is marked as modified.
    if ((flags & fLayerPersistent)  &&  !x_Empty(fLayerPersistent)) {
        x_SetModifiedFlag(true, flags & ~fLayerTransient);
    }
    if ((flags & fLayerTransient)  &&  !x_Empty(fLayerTransient)) {
        x_SetModifiedFlag(true, flags & ~fLayerPersistent);
    }
    x_Clear(flags);
}


//////////////////////////////////////////////////////////////////////////////
// The INI form: reading

IRWRegistry* IRWRegistry::Read(std::istream& is, TFlags flags,
                               const std::string& path)
{
    x_CheckFlags("IRWRegistry::Read", flags, 0x42F9);
    // A stream that has already failed or reached its end is left alone, and the registry keeps
    // its content.
    if ( !is.good() ) {
        return 0;
    }
    // The byte order mark is taken off the stream here, otherwise it would become part of the
    // first line and spoil a section or entry name.
    EEncodingForm form = GetTextEncodingForm(is, eBOM_Remove);
    // Only UTF-16 needs converting, in either byte order. Text in other forms goes to x_Read byte
    // by byte as it stands.
    if (form == eEncForm_Utf16Native  ||  form == eEncForm_Utf16Swapped) {
        CStringUTF8 text;
        ReadIntoUtf8(is, &text, form, eNoBOM_Raw);
        // The text ends at its first zero byte, as a C string would.
        std::istringstream utf8(std::string(text.c_str()));
        return x_Read(utf8, flags, path);
    }
    return x_Read(is, flags, path);
}

// Spelled out in place of isspace, whose answer can depend on the locale and which must not be
// given a negative char.
static bool s_IsBlank(char c)
{
    return c == ' '  ||  c == '\t'  ||  c == '\n'  ||  c == '\v'
        ||  c == '\f'  ||  c == '\r';
}

// A string made only of blanks gives an empty result, because beg runs up to end and the second
// loop has nothing to do.
static std::string s_StripWhite(const std::string& s)
{
    std::string::size_type beg = 0, end = s.size();
    while (beg < end  &&  s_IsBlank(s[beg])) ++beg;
    while (end > beg  &&  s_IsBlank(s[end - 1])) --end;
    return s.substr(beg, end - beg);
}

// Counts the backslashes directly before index end. An odd count means that the last one is not
// itself escaped, so it acts on what follows: a quote in s_DecodeValue or the line break in
// x_Read.
static size_t s_TrailingBackslashes(const std::string& s, size_t end)
{
    size_t n = 0;
    while (n < end  &&  s[end - 1 - n] == '\\') ++n;
    return n;
}

// The value between optional quotes, escapes decoded.
static std::string s_DecodeValue(const std::string& value,
                                 const std::string& source,
                                 const std::string& line, size_t line_no)
{
    // The range from start to end is narrowed as quotes are found. For "abc" in quotes, five
    // characters long, the quote at 0 moves start to 1 and the one at 4 moves end to 4, which
    // leaves abc. An opening quote without a closing one is accepted.
    size_t start = 0, end = value.size();
    for (size_t pos = value.find('"'); pos != std::string::npos  &&  pos < end;
         pos = value.find('"', pos + 1)) {
        // An odd number of backslashes before the quote makes it part of the value. With two
        // backslashes they form a pair, and the quote counts as a delimiter.
        if (s_TrailingBackslashes(value, pos) % 2 == 1) {
            continue;
        }
        // Also takes the second quote of an empty pair: after the first one start is 1, the next
        // quote sits at 1, and start moves on to 2.
        if (pos == start) {
            ++start;
        } else if (pos == end - 1) {
            end = pos;
        } else {
            THROW_REG(eValue, line_no,
                      "Single(unescaped) '\"' in the middle of registry value"
                      + source + ": '" + line + "'");
        }
    }
    // A lone quote or an empty pair leaves start equal to end, and the value is then empty.
    std::string kept = start < end ? value.substr(start, end - start)
                                   : std::string();
    try {
        // Escapes are decoded only after the quotes are sorted out. Done earlier, an escaped quote
        // would turn into a bare one and be rejected or taken as a delimiter.
        return NStr::ParseEscapes(kept, NStr::eEscRange_Truncate);
    }
    catch (CStringException&) {
        THROW_REG(eValue, line_no,
                  "Badly placed '\\' in the registry value" + source
                  + ": '" + line + "'");
    }
}

// Compares without regard to case, whatever case flags the registry was built with.
static bool s_IsInherits(const std::string& section, const std::string& name)
{
    return NStr::CompareNocase(section, "VORN") == 0
        &&  NStr::CompareNocase(name, ".Inherits") == 0;
}

// Reads line by line and collects ';' lines in pending until a later line shows what they belong
// to: a section header, an entry or, after a blank line, the section's inner comment. It returns
// null because the content went into this registry; an override that creates a separate registry
// returns that one.
IRWRegistry* IRWRegistry::x_Read(std::istream& is, TFlags flags,
                                 const std::string& path)
{
    // Everything goes into a single layer, which is persistent unless the transient one is asked
    // for.
    const TFlags layer = (flags & fLayerTransient) ? fLayerTransient
                                                   : fLayerPersistent;
    // Taken before the first line is read. It later separates a setting repeated within this text
    // from one that replaces older content.
    const bool was_empty = Empty(layer | fCoreOnly);
    // A registry that starts empty and unmodified is to count as unmodified after loading too,
    // although each Set marks it. The end of this method uses this to reset the flag.
    const bool untouched = was_empty  &&  !Modified(layer | fCoreOnly);
    // Leaves one layer bit in the flags for the calls below. fSkipBadLines concerns only the error
    // handling in this method and is taken out.
    const TFlags set_flags =
        (flags & ~(fLayerTransient | fLayerPersistent | fSkipBadLines)) | layer;
    const std::string source = path.empty() ? std::string() : " in " + path;

    std::string section, pending, line;
    std::map<std::string, std::string> in_section;
    size_t line_no = 1;

    while (VornGetlineEOL(is, line)) {
        // Each line has its own try block, so that with fSkipBadLines a faulty line is logged and
        // reading goes on with the next one.
        try {
            std::string::size_type first = 0;
            while (first < line.size()  &&  s_IsBlank(line[first])) ++first;
            if (first == line.size()) {
                // A blank line ends a comment block inside a section and makes it an in-section
                // comment. Before the first section pending is kept, so blank lines do not
                // separate the comment from the header or entry it precedes.
                if ( !pending.empty()  &&  !section.empty() ) {
                    // SetComment replaces what is stored, so the text is gathered per section here
                    // and set again as a whole when another block is added.
                    std::string& text = in_section[section];
                    text += pending + "\n";
                    SetComment(s_StripWhite(text), section,
                               sm_InSectionCommentName,
                               set_flags | fKeepCleared);
                    pending.clear();
                }
            } else if (line[first] == ';') {
                pending += line + "\n";
                // Looks ahead for the end of the input, because no later line would come to claim
                // this comment.
                if (is.peek() == EOF  &&  !section.empty()) {
                    SetComment(pending, section, sm_InSectionCommentName,
                               set_flags | fKeepCleared);
                    pending.clear();
                }
            } else if (line[first] == '#') {
                // Each '#' line is added to the registry comment wherever it stands in the text,
                // and it leaves pending alone.
                SetComment(GetComment(s_Empty(), s_Empty(), 0) + line + "\n",
                           s_Empty(), s_Empty(), 0);
            } else if (line[first] == '[') {
                // The search starts two characters after the bracket, so at least one character is
                // taken as the name. "[a]" closes at index 2 and gives "a", while "[]" is reported
                // as having no closing bracket. Text after the closing bracket is ignored.
                std::string::size_type close = line.find(']', first + 2);
                if (close == std::string::npos) {
                    THROW_REG(eSection, line_no,
                              "Invalid registry section" + source
                              + " (']' is missing): `" + line + "'");
                }
                section = s_StripWhite(line.substr(first + 1,
                                                   close - first - 1));
                if (section.empty()) {
                    THROW_REG(eSection, line_no,
                              "Unnamed registry section" + source
                              + ": `" + line + "'");
                }
                // section already holds the bad name at this point. With fSkipBadLines the entries
                // below it then fail the name check in Set as well, and are dropped instead of
                // landing in the section before.
                if ( !IsNameSection(section, set_flags) ) {
                    THROW_REG(eSection, line_no,
                              "Invalid registry section name" + source
                              + ": `" + line + "'");
                }
                // Also called with no pending comment: unless fKeepExisting is set, fKeepCleared
                // then makes x_SetComment create the section, so a header without entries is
                // remembered.
                SetComment(pending, section, s_Empty(),
                           set_flags | fKeepCleared);
                pending.clear();
            } else {
                // Only the first '=' splits the line, so a value may contain more of them.
                std::string::size_type eq = line.find('=');
                if (eq == std::string::npos) {
                    THROW_REG(eEntry, line_no,
                              "Invalid registry entry format" + source
                              + ": '" + line + "'");
                }
                std::string name = s_StripWhite(line.substr(0, eq));
                if ( !IsNameEntry(name, set_flags) ) {
                    THROW_REG(eEntry, line_no,
                              "Invalid registry entry name" + source
                              + ": '" + line + "'");
                }
                std::string value = s_StripWhite(line.substr(eq + 1));
                std::string quoted = line;
                // An odd number of backslashes at the end joins the next line. A value "a\"
                // followed by a line "  b" becomes "a", a newline and "b": the backslash is
                // overwritten by the newline and the blanks of the next line are stripped. Two
                // backslashes at the end are an escaped one and join nothing.
                while (s_TrailingBackslashes(value, value.size()) % 2 == 1) {
                    std::string next;
                    if ( !VornGetlineEOL(is, next) ) {
                        // At the end of the input the last backslash stays in the value and is
                        // left to s_DecodeValue.
                        break;
                    }
                    // Joined lines are counted too, so that later messages give the position in
                    // the text and not the number of entries.
                    ++line_no;
                    value[value.size() - 1] = '\n';
                    value += s_StripWhite(next);
                    // The line ends in a backslash, so the added "n" makes the join appear as \n
                    // when the text is quoted in a message.
                    quoted += "n" + next;
                }
                value = s_DecodeValue(value, source, quoted, line_no);
                TFlags entry_flags = set_flags;
                // Lists of base registries are joined, not replaced. With "a" stored and "b" read
                // the result is "a b" under fKeepExisting and "b a" otherwise. The order counts,
                // because LoadBaseRegistries gives earlier names the higher priority.
                if (s_IsInherits(section, name)
                    &&  HasEntry(section, name, set_flags)) {
                    const std::string& old = Get(section, name, set_flags);
                    if (flags & fKeepExisting) {
                        value = old + " " + value;
                        // Without this Set would see the old list, keep it and throw away the
                        // joined one.
                        entry_flags &= ~fKeepExisting;
                    } else {
                        value = value + " " + old;
                    }
                } else if (was_empty  &&  HasEntry(section, name, set_flags)) {
                    ERR_POST_XX(kRegistryErrCode, 8, Warning
                                << "Found multiple [" << section << "] "
                                << name << " settings" << source
                                << "; using the one from line " << line_no);
                }
                Set(section, name, value, entry_flags & ~fCoreOnly, pending);
                pending.clear();
            }
        }
        catch (std::exception& ex) {
            if ( !(flags & fSkipBadLines) ) {
                throw;
            }
            ERR_POST_XX(kRegistryErrCode, 4, ex.what());
        }
        // Stands after the catch block, so a skipped line is counted as well.
        ++line_no;
    }
    // The loop also ends when the stream fails. That is logged and not thrown, and what was read
    // up to then is kept.
    if ( !is.eof() ) {
        ERR_POST_XX(kRegistryErrCode, 4, "Error reading the registry after line "
                    << line_no << source << ": " << line);
    }
    if (untouched) {
        SetModifiedFlag(false, layer | fCoreOnly);
    }
    return 0;
}


//////////////////////////////////////////////////////////////////////////////
// The INI form: writing

static void s_WriteValue(std::ostream& os, const std::string& value)
{
    // Writes the value in a form that s_DecodeValue can turn back into the same bytes. Each
    // continue goes on with the next character, and only characters without a short escape of
    // their own reach the code after the switch.
    for (size_t i = 0; i < value.size(); ++i) {
        unsigned char c = (unsigned char) value[i];
        switch (c) {
        case '\a': os << "\\a";  continue;
        case '\b': os << "\\b";  continue;
        case '\t': os << "\\t";  continue;
        case '\n': os << "\\n";  continue;
        case '\v': os << "\\v";  continue;
        case '\f': os << "\\f";  continue;
        case '\r': os << "\\r";  continue;
        // An unescaped double quote would end the value or be rejected when read back, and a bare
        // backslash would start an escape.
        case '"':  case '\'':  case '\\':
            os << '\\' << (char) c;
            continue;
        default:
            break;
        }
        if (c >= 0x20  &&  c < 0x7F) {
            os << (char) c;
            continue;
        }
        // An octal escape takes up to three digits, so a digit after it could be swallowed. Byte 1
        // followed by '7' is written \0017, since \17 would be read as the single byte 15. With no
        // octal digit next, the short form \1 is enough.
        bool next_octal = i + 1 < value.size()
            &&  value[i + 1] >= '0'  &&  value[i + 1] <= '7';
        char buf[8];
        if (next_octal) {
            snprintf(buf, sizeof(buf), "\\%03o", c);
        } else {
            snprintf(buf, sizeof(buf), "\\%o", c);
        }
        os << buf;
    }
}

// Writes the registry comment, then for each section its comment, header, entries and in-section
// comments. A stream failure noticed on the way returns false and leaves the modified flag set, so
// the content still counts as unsaved.
bool IRegistry::Write(std::ostream& os, TFlags flags) const
{
    x_CheckFlags("IRegistry::Write", flags, 0x49A9);
    flags = s_DefaultPersistent(flags);
    // Limits the output to the core sub-registries of a compound unless the caller asks for the
    // others by fWithAuxiliary.
    if ( !(flags & fWithAuxiliary) ) {
        flags |= fCoreOnly;
    }
    CRegistryReadGuard guard(*this);
    os << GetComment(s_Empty(), s_Empty(), flags) << "\n";
    if ( !os.good() ) {
        return false;
    }
    std::list<std::string> sections;
    EnumerateSections(&sections, flags);
    for (const std::string& section : sections) {
        const std::string& comment = GetComment(section, s_Empty(), flags);
        if ( !comment.empty() ) {
            os << comment;
            if ( !os.good() ) {
                return false;
            }
        }
        // Entries of the unnamed section are written without a header. They read back into that
        // section only if they precede the first header, so the empty name has to come first in
        // the list.
        if ( !section.empty() ) {
            os << "[" << section << "]\n";
            if ( !os ) {
                return false;
            }
        }
        std::list<std::string> entries;
        EnumerateEntries(section, &entries, flags);
        for (const std::string& entry : entries) {
            const std::string& ec = GetComment(section, entry, flags);
            if ( !ec.empty() ) {
                os << ec;
            }
            // The value is quoted even if it is empty. Without quotes x_Read would strip blanks at
            // either end.
            os << entry << " = \"";
            s_WriteValue(os, Get(section, entry, flags));
            os << "\"\n";
            if ( !os ) {
                return false;
            }
        }
        os << "\n";
        std::list<std::string> comments;
        EnumerateInSectionComments(section, &comments, flags);
        for (const std::string& c : comments) {
            // A stored comment already ends in a newline, so this adds a blank line. That blank
            // line makes x_Read take the text as an in-section comment and not as the comment of
            // the next section.
            os << c << "\n";
        }
    }
    // Only the bits that chose what was written are kept, so the reset covers what was saved and
    // no other layer. The const is cast away because saving changes no content, just this mark.
    TFlags mflags = flags & (fAllLayers | fCoreOnly | fWithAuxiliary);
    if (Modified(mflags)) {
        const_cast<IRegistry*>(this)->SetModifiedFlag(false, mflags);
    }
    return true;
}


//////////////////////////////////////////////////////////////////////////////
// CMemoryRegistry

CMemoryRegistry::CMemoryRegistry(TFlags flags)
    : m_IsModified(false),
      m_Sections(s_NameOrder(flags, fSectionNameCase)),
      m_Flags(flags)
{
}

// Finds the section or adds it. A new one is built with m_Flags, so it follows the same settings
// as the registry.
CMemoryRegistry::SSection& CMemoryRegistry::x_Section(const std::string& section)
{
    TSections::iterator it = m_Sections.find(section);
    if (it == m_Sections.end()) {
        it = m_Sections.insert(std::make_pair(section, SSection(m_Flags))).first;
    }
    return it->second;
}

// The flags are ignored, as there is only one store here. A registry comment counts as content
// even when there are no sections.
bool CMemoryRegistry::x_Empty(TFlags) const
{
    CRegistryReadGuard guard(*this);
    return m_Sections.empty()  &&  m_RegistryComment.empty();
}

bool CMemoryRegistry::x_Modified(TFlags) const
{
    return m_IsModified;
}

void CMemoryRegistry::x_SetModifiedFlag(bool modified, TFlags)
{
    m_IsModified = modified;
}

// Gives the shared empty string for an unknown section or entry, so the caller can't tell that
// from an entry stored with an empty value; x_HasEntry with fKeepCleared can.
const std::string& CMemoryRegistry::x_Get(const std::string& section,
                                          const std::string& name,
                                          TFlags) const
{
    TSections::const_iterator sit = m_Sections.find(section);
    if (sit == m_Sections.end()) {
        return s_Empty();
    }
    TEntries::const_iterator eit = sit->second.entries.find(name);
    return eit == sit->second.entries.end() ? s_Empty() : eit->second.value;
}

bool CMemoryRegistry::x_HasEntry(const std::string& section,
                                 const std::string& name, TFlags flags) const
{
    TSections::const_iterator sit = m_Sections.find(section);
    if (sit == m_Sections.end()) {
        return false;
    }
    // Here the question is about the section. One marked as cleared counts only if fKeepCleared is
    // given.
    if (name.empty()) {
        return (flags & fKeepCleared)  ||  !sit->second.cleared;
    }
    if (name == sm_InSectionCommentName) {
        return !sit->second.in_section_comment.empty();
    }
    TEntries::const_iterator eit = sit->second.entries.find(name);
    if (eit == sit->second.entries.end()) {
        return false;
    }
    // An entry with an empty value is still in the map but counts as absent, unless the caller
    // asks for cleared entries too.
    return (flags & fKeepCleared)  ||  !eit->second.value.empty();
}

const std::string& CMemoryRegistry::x_GetComment(const std::string& section,
                                                 const std::string& name,
                                                 TFlags) const
{
    if (section.empty()) {
        return m_RegistryComment;
    }
    TSections::const_iterator sit = m_Sections.find(section);
    if (sit == m_Sections.end()) {
        return s_Empty();
    }
    if (name.empty()) {
        return sit->second.comment;
    }
    if (name == sm_InSectionCommentName) {
        return sit->second.in_section_comment;
    }
    TEntries::const_iterator eit = sit->second.entries.find(name);
    return eit == sit->second.entries.end() ? s_Empty() : eit->second.comment;
}

// Lists section names, the in-section comment or entry names, depending on the flags and on
// whether a section is given. Names are added to out; the public callers have emptied it.
void CMemoryRegistry::x_Enumerate(const std::string& section,
                                  std::list<std::string>& out,
                                  TFlags flags) const
{
    // An empty section normally asks for the section names. With fEmptySectionName it means the
    // unnamed section, except when fListSections says that names are wanted after all.
    bool empty_section_entries =
        (flags & fEmptySectionName)  &&  !(flags & fListSections);
    if (section.empty()  &&  !empty_section_entries) {
        for (const auto& s : m_Sections) {
            // Stored names are checked against the flags of this call, so a name with a space is
            // listed only if fSpacesInNames is given. The HasEntry call leaves out cleared
            // sections, and its flag spares another check and lock.
            if (IsNameSection(s.first, flags)
                &&  HasEntry(s.first, s_Empty(),
                             (flags & ~fListSections) | fCheckedAndLocked)) {
                out.push_back(s.first);
            }
        }
        return;
    }
    TSections::const_iterator sit = m_Sections.find(section);
    if (sit == m_Sections.end()) {
        return;
    }
    if (flags & fListInSectionComments) {
        if ( !sit->second.in_section_comment.empty() ) {
            out.push_back(sit->second.in_section_comment);
        }
        return;
    }
    for (const auto& e : sit->second.entries) {
        if (IsNameEntry(e.first, flags)
            &&  ((flags & fKeepCleared)  ||  !e.second.value.empty())) {
            out.push_back(e.first);
        }
    }
}

void CMemoryRegistry::x_Clear(TFlags)
{
    m_RegistryComment.clear();
    m_Sections.clear();
}

bool CMemoryRegistry::x_Set(const std::string& section,
                            const std::string& name, const std::string& value,
                            TFlags flags, const std::string& comment)
{
    // Section and entry are created even for an empty value. A cleared entry thus stays in the
    // map, where fKeepCleared can find it.
    SSection& sec = x_Section(section);
    TEntries::iterator eit = sec.entries.find(name);
    if (eit == sec.entries.end()) {
        eit = sec.entries.insert(std::make_pair(name, SEntry())).first;
    }
    SEntry& entry = eit->second;
    if ( !value.empty() ) {
        sec.cleared = false;
    } else if ( !entry.value.empty() ) {
        bool others = false;
        for (const auto& e : sec.entries) {
            if (&e.second != &entry  &&  !e.second.value.empty()) {
                others = true;
                break;
            }
        }
        sec.cleared = !others;
    }
    // If the old value is kept, the old comment is kept with it.
    if ( !MaybeSet(entry.value, value, flags) ) {
        return false;
    }
    // The comment follows the same rule by itself: fKeepExisting fills an empty one, and without
    // that flag an empty comment erases the stored one.
    MaybeSet(entry.comment, comment, flags);
    return true;
}

// Erases the entry altogether, unlike setting it to an empty value, so afterwards even
// fKeepCleared does not find it.
bool CMemoryRegistry::x_Unset(const std::string& section,
                              const std::string& name, TFlags flags)
{
    TSections::iterator sit = m_Sections.find(section);
    if (sit == m_Sections.end()) {
        return false;
    }
    TEntries::iterator eit = sit->second.entries.find(name);
    if (eit == sit->second.entries.end()) {
        return false;
    }
    sit->second.entries.erase(eit);
    // Removing the last entry also removes a section without a comment, unless fKeepCleared asks
    // to keep it. The iterator is not used after the erase.
    if (sit->second.entries.empty()  &&  sit->second.comment.empty()
        &&  !(flags & fKeepCleared)) {
        m_Sections.erase(sit);
    }
    return true;
}

bool CMemoryRegistry::x_SetComment(const std::string& comment,
                                   const std::string& section,
                                   const std::string& name, TFlags flags)
{
    if (comment.empty()  &&  (flags & fKeepExisting)) {
        return false;
    }
    if (section.empty()) {
        return MaybeSet(m_RegistryComment, comment, flags);
    }
    TSections::iterator sit = m_Sections.find(section);
    if (sit == m_Sections.end()) {
        // A section is not created just to hold an empty comment, unless fKeepCleared is set;
        // x_Read uses this to record a section that has only a header.
        if (comment.empty()  &&  !(flags & fKeepCleared)) {
            return false;
        }
        sit = m_Sections.insert(std::make_pair(section, SSection(m_Flags))).first;
    }
    SSection& sec = sit->second;
    if (name.empty()) {
        // Erasing the comment of a section that holds nothing else removes the section itself and
        // counts as a change.
        if (comment.empty()  &&  sec.entries.empty()
            &&  sec.in_section_comment.empty()  &&  !(flags & fKeepCleared)) {
            m_Sections.erase(sit);
            return true;
        }
        return MaybeSet(sec.comment, comment, flags);
    }
    if (name == sm_InSectionCommentName) {
        if (comment.empty()  &&  sec.entries.empty()  &&  sec.comment.empty()
            &&  !(flags & fKeepCleared)) {
            m_Sections.erase(sit);
            return true;
        }
        return MaybeSet(sec.in_section_comment, comment, flags);
    }
    // A comment can't create an entry: if the entry is not there, the comment is refused.
    TEntries::iterator eit = sec.entries.find(name);
    if (eit == sec.entries.end()) {
        return false;
    }
    return MaybeSet(eit->second.comment, comment, flags);
}


//////////////////////////////////////////////////////////////////////////////
// CCompoundRegistry

void CCompoundRegistry::Add(const IRegistry& reg, TPriority prio,
                            const std::string& name)
{
    CRef<IRegistry> ref(const_cast<IRegistry*>(&reg));
    // Tested before anything is inserted, so a name in use leaves both maps unchanged. An empty
    // name is allowed, and such a sub-registry can't be found by name.
    if ( !name.empty()  &&  m_NameMap.find(name) != m_NameMap.end() ) {
        THROW_REG(eErr, 0, "CCompoundRegistry::Add: name " + name
                  + " already in use");
    }
    // upper_bound: after every sub-registry of equal priority
    m_PriorityMap.insert(m_PriorityMap.upper_bound(prio),
                         std::make_pair(prio, ref));
    if ( !name.empty() ) {
        m_NameMap[name] = ref;
    }
}

// Looks for this very object, by address, among the direct sub-registries. It need not have a
// name, so only its absence from the priority map is an error.
void CCompoundRegistry::Remove(const IRegistry& reg)
{
    for (TNameMap::iterator it = m_NameMap.begin(); it != m_NameMap.end(); ++it) {
        if (it->second.GetPointer() == &reg) {
            m_NameMap.erase(it);
            break;
        }
    }
    for (TPriorityMap::iterator it = m_PriorityMap.begin();
         it != m_PriorityMap.end(); ++it) {
        if (it->second.GetPointer() == &reg) {
            m_PriorityMap.erase(it);
            return;
        }
    }
    THROW_REG(eErr, 0, "CCompoundRegistry::Remove:"
              " reg is not a (direct) subregistry of this.");
}

// An unknown name gives a null reference, which callers test before use.
CConstRef<IRegistry> CCompoundRegistry::FindByName(const std::string& name) const
{
    TNameMap::const_iterator it = m_NameMap.find(name);
    return it == m_NameMap.end() ? CConstRef<IRegistry>()
                                 : CConstRef<IRegistry>(it->second.GetPointer());
}

CConstRef<IRegistry> CCompoundRegistry::FindByContents(const std::string& section,
                                                       const std::string& entry,
                                                       TFlags flags) const
{
    // fKeepCleared lets an entry with an empty value count as found, so it hides the same entry
    // further down. If priority 10 holds an empty value and priority 5 holds "x", the registry at
    // 10 is returned. fCoreOnly is dropped, so the cutoff plays no part in lookups.
    TFlags has_flags = (flags & ~fCoreOnly) | fKeepCleared;
    // Runs from the highest priority down. Among equal priorities the one added last comes first,
    // because Add inserts behind its equals.
    for (TPriorityMap::const_reverse_iterator it = m_PriorityMap.rbegin();
         it != m_PriorityMap.rend(); ++it) {
        if (it->second->HasEntry(section, entry, has_flags)) {
            return CConstRef<IRegistry>(it->second.GetPointer());
        }
    }
    return CConstRef<IRegistry>();
}

template <class F>
void CCompoundRegistry::x_FromTop(TFlags flags, F func) const
{
    // Calls func on each sub-registry from the highest priority down until it returns false. With
    // fCoreOnly the walk ends at the first priority below the cutoff, since the rest of the sorted
    // map lies lower still.
    for (TPriorityMap::const_reverse_iterator it = m_PriorityMap.rbegin();
         it != m_PriorityMap.rend(); ++it) {
        if ((flags & fCoreOnly)  &&  it->first < m_CoreCutoff) {
            break;
        }
        if ( !func(*it->second) ) {
            break;
        }
    }
}

bool CCompoundRegistry::x_Empty(TFlags flags) const
{
    bool empty = true;
    // Stops at the first sub-registry with content. fCoreOnly is taken off because the cutoff
    // applies to the priorities of this compound and not to those inside a sub-registry.
    x_FromTop(flags, [&](IRegistry& r) {
        empty = r.Empty(flags & ~fCoreOnly);
        return empty;
    });
    return empty;
}

bool CCompoundRegistry::x_Modified(TFlags flags) const
{
    bool modified = false;
    x_FromTop(flags, [&](IRegistry& r) {
        modified = r.Modified(flags & ~fCoreOnly);
        return !modified;
    });
    return modified;
}

void CCompoundRegistry::x_SetModifiedFlag(bool modified, TFlags flags)
{
    x_FromTop(flags, [&](IRegistry& r) {
        r.SetModifiedFlag(modified, flags & ~fCoreOnly);
        return true;
    });
}

// Asks only the registry found by FindByContents. If its value is empty, that is the answer, and
// lower priorities are not tried.
const std::string& CCompoundRegistry::x_Get(const std::string& section,
                                            const std::string& name,
                                            TFlags flags) const
{
    CConstRef<IRegistry> reg = FindByContents(section, name,
                                              flags & ~fCoreOnly);
    return reg ? reg->Get(section, name, flags & ~fCoreOnly) : s_Empty();
}

bool CCompoundRegistry::x_HasEntry(const std::string& section,
                                   const std::string& name, TFlags flags) const
{
    return FindByContents(section, name, flags & ~fCoreOnly).NotNull();
}

const std::string& CCompoundRegistry::x_GetComment(const std::string& section,
                                                   const std::string& name,
                                                   TFlags flags) const
{
    if (m_PriorityMap.empty()) {
        return s_Empty();
    }
    flags &= ~fCoreOnly;
    // The registry comment comes from the sub-registry of highest priority alone, even if that one
    // has none.
    if (section.empty()) {
        return m_PriorityMap.rbegin()->second->GetComment(section, name, flags);
    }
    CConstRef<IRegistry> reg = FindByContents(section, name, flags);
    return reg ? reg->GetComment(section, name, flags) : s_Empty();
}

// Collects the names in a set, so a name found in several sub-registries appears once and the
// output is sorted. Names that differ in case stay apart here.
void CCompoundRegistry::x_Enumerate(const std::string& section,
                                    std::list<std::string>& out,
                                    TFlags flags) const
{
    std::set<std::string> names;
    x_FromTop(flags, [&](IRegistry& r) {
        std::list<std::string> sub;
        if (flags & fListInSectionComments) {
            r.EnumerateInSectionComments(section, &sub, flags & ~fCoreOnly);
        } else if (flags & fListSections) {
            // EnumerateSections adds fListSections itself, so the flag is not passed along.
            r.EnumerateSections(&sub, flags & ~(fCoreOnly | fListSections));
        } else {
            r.EnumerateEntries(section, &sub, flags & ~fCoreOnly);
        }
        names.insert(sub.begin(), sub.end());
        return true;
    });
    out.insert(out.end(), names.begin(), names.end());
}

void CCompoundRegistry::x_ChildLockAction(FLockAction action)
{
    for (auto& it : m_PriorityMap) {
        ((*it.second).*action)();
    }
}


//////////////////////////////////////////////////////////////////////////////
// CTwoLayerRegistry

static const IRegistry::TFlags kLayers = IRegistry::fAllLayers;

// Without a persistent registry from the caller both layers are kept in memory.
CTwoLayerRegistry::CTwoLayerRegistry(IRWRegistry* persistent, TFlags flags)
    : m_Transient(new CMemoryRegistry(flags)),
      m_Persistent(persistent ? persistent : new CMemoryRegistry(flags))
{
}

// Each layer is a complete registry of its own. The layer bits choose which one to ask, and it is
// then asked about all it holds. With no layer bit set the answer is true.
bool CTwoLayerRegistry::x_Empty(TFlags flags) const
{
    if ((flags & fLayerTransient)  &&  !m_Transient->Empty(flags | kLayers)) {
        return false;
    }
    if (flags & fLayerPersistent) {
        return m_Persistent->Empty(flags | kLayers);
    }
    return true;
}

bool CTwoLayerRegistry::x_Modified(TFlags flags) const
{
    if ((flags & fLayerTransient)  &&  m_Transient->Modified(flags | kLayers)) {
        return true;
    }
    if (flags & fLayerPersistent) {
        return m_Persistent->Modified(flags | kLayers);
    }
    return false;
}

void CTwoLayerRegistry::x_SetModifiedFlag(bool modified, TFlags flags)
{
    if (flags & fLayerTransient) {
        m_Transient->SetModifiedFlag(modified, flags | kLayers);
    }
    if (flags & fLayerPersistent) {
        m_Persistent->SetModifiedFlag(modified, flags | kLayers);
    }
}

// The transient value wins if it is not empty; otherwise the persistent one is used, provided its
// layer was asked for. A transient "x" hides a persistent "y", while an empty transient value lets
// "y" through.
const std::string& CTwoLayerRegistry::x_Get(const std::string& section,
                                            const std::string& name,
                                            TFlags flags) const
{
    if (flags & fLayerTransient) {
        // The layer bits have done their work and are removed, since they mean nothing to a layer
        // that is a plain registry.
        const std::string& value =
            m_Transient->Get(section, name, flags & ~kLayers);
        if ( !value.empty()  ||  !(flags & fLayerPersistent) ) {
            return value;
        }
    }
    return m_Persistent->Get(section, name, flags & ~kLayers);
}

bool CTwoLayerRegistry::x_HasEntry(const std::string& section,
                                   const std::string& name, TFlags flags) const
{
    if ((flags & fLayerTransient)
        &&  m_Transient->HasEntry(section, name, flags & ~kLayers)) {
        return true;
    }
    if (flags & fLayerPersistent) {
        return m_Persistent->HasEntry(section, name, flags & ~kLayers);
    }
    return false;
}

// Prefers a transient comment and falls back on the persistent one. With no layer bits it goes
// straight to the persistent layer.
const std::string& CTwoLayerRegistry::x_GetComment(const std::string& section,
                                                   const std::string& name,
                                                   TFlags flags) const
{
    if (flags & fLayerTransient) {
        const std::string& c =
            m_Transient->GetComment(section, name, flags & ~kLayers);
        if ( !c.empty()  ||  !(flags & fLayerPersistent) ) {
            return c;
        }
    }
    return m_Persistent->GetComment(section, name, flags & ~kLayers);
}

void CTwoLayerRegistry::x_Enumerate(const std::string& section,
                                    std::list<std::string>& out,
                                    TFlags flags) const
{
    // Asks one layer for the kind of list the flags call for, so that the three cases below differ
    // only in which layers they use.
    auto list_of = [&](const IRWRegistry& r, std::list<std::string>& l) {
        TFlags f = flags | kLayers;
        if (flags & fListInSectionComments) {
            r.EnumerateInSectionComments(section, &l, f);
        } else if (flags & fListSections) {
            r.EnumerateSections(&l, f & ~fListSections);
        } else {
            r.EnumerateEntries(section, &l, f);
        }
    };
    switch (flags & kLayers) {
    case fLayerTransient: {
        std::list<std::string> l;
        list_of(*m_Transient, l);
        out.splice(out.end(), l);
        break;
    }
    case fLayerPersistent: {
        std::list<std::string> l;
        list_of(*m_Persistent, l);
        out.splice(out.end(), l);
        break;
    }
    case kLayers: {
        std::list<std::string> t, p;
        list_of(*m_Transient, t);
        list_of(*m_Persistent, p);
        // Persistent spelling first, so it wins on a case-blind tie.
        std::map<std::string, std::string, PNocase> merged;
        // insert leaves a key that is already there. A persistent "Host" and a transient "HOST"
        // thus give one name, "Host".
        for (const std::string& s : p) merged.insert(std::make_pair(s, s));
        for (const std::string& s : t) merged.insert(std::make_pair(s, s));
        for (const auto& m : merged) out.push_back(m.second);
        break;
    }
    default:
        break;
    }
}

void CTwoLayerRegistry::x_ChildLockAction(FLockAction action)
{
    ((*m_Transient).*action)();
    ((*m_Persistent).*action)();
}

void CTwoLayerRegistry::x_Clear(TFlags flags)
{
    if (flags & fLayerTransient) {
        m_Transient->Clear(flags | kLayers);
    }
    if (flags & fLayerPersistent) {
        m_Persistent->Clear(flags | kLayers);
    }
}

// Writes to the persistent layer only if its bit is set; with no layer bit the value goes to the
// transient one. The x_ methods of the layer are called directly, because the names are checked
// and the layers are locked along with this registry.
bool CTwoLayerRegistry::x_Set(const std::string& section,
                              const std::string& name,
                              const std::string& value, TFlags flags,
                              const std::string& comment)
{
    IRWRegistry& layer = (flags & fLayerPersistent) ? *m_Persistent
                                                    : *m_Transient;
    return layer.x_Set(section, name, value, flags & ~kLayers, comment)
        ? (layer.x_SetModifiedFlag(true, flags), true) : false;
}

bool CTwoLayerRegistry::x_Unset(const std::string& section,
                                const std::string& name, TFlags flags)
{
    switch (flags & kLayers) {
    case fLayerTransient:
        return m_Transient->Unset(section, name, flags & ~kLayers);
    case fLayerPersistent:
        return m_Persistent->Unset(section, name, flags & ~kLayers);
    // With both layer bits or none the entry goes from both layers. The two calls are made before
    // the results are combined, so success in one does not skip the other.
    default: {
        bool p = m_Persistent->Unset(section, name, flags & ~kLayers);
        bool t = m_Transient->Unset(section, name, flags & ~kLayers);
        return p  ||  t;
    }
    }
}

bool CTwoLayerRegistry::x_SetComment(const std::string& comment,
                                     const std::string& section,
                                     const std::string& name, TFlags flags)
{
    // The default is the reverse of x_Set: comments go to the persistent layer unless the
    // transient one is named.
    IRWRegistry& layer = (flags & fLayerTransient) ? *m_Transient
                                                   : *m_Persistent;
    if (layer.x_SetComment(comment, section, name, flags & ~kLayers)) {
        layer.x_SetModifiedFlag(true, flags);
        return true;
    }
    return false;
}


//////////////////////////////////////////////////////////////////////////////
// CCompoundRWRegistry

const char* CCompoundRWRegistry::sm_MainRegName       = ".main";
// The names used for sub-registries of the class itself start with a dot, and the public Add
// refuses such names, so a caller's registry can't clash with them.
const char* CCompoundRWRegistry::sm_BaseRegNamePrefix = ".base:";

CCompoundRWRegistry::CCompoundRWRegistry(TFlags flags)
    : m_MainRegistry(new CTwoLayerRegistry),
      m_AllRegistries(new CCompoundRegistry),
      m_Flags(flags)
{
    // Goes through x_Add because the public Add would refuse the reserved name and cap the
    // priority.
    x_Add(*m_MainRegistry, ePriority_Main, sm_MainRegName);
}

CCompoundRWRegistry::~CCompoundRWRegistry(void)
{
}

// Builds the key for m_ClearedEntries, as in "a#b" for section a and entry b. A checked name can't
// contain '#', so two different pairs can't give the same key.
static std::string s_FlatKey(const std::string& section,
                             const std::string& name)
{
    return section + "#" + name;
}

void CCompoundRWRegistry::x_Add(const IRegistry& reg, TPriority prio,
                                const std::string& name)
{
    m_AllRegistries->Add(reg, prio, name);
}

// Entry point for callers' registries: a name starting with a dot is refused, and a priority above
// ePriority_MaxUser is lowered to that limit with a warning.
void CCompoundRWRegistry::Add(const IRegistry& reg, TPriority prio,
                              const std::string& name)
{
    if (name.size() > 1  &&  name[0] == '.') {
        THROW_REG(eErr, 0, "The sub-registry name " + name + " is reserved.");
    }
    if (prio > ePriority_MaxUser) {
        ERR_POST_XX(kRegistryErrCode, 7, Warning
                    << "Reserved priority value automatically downgraded.");
        prio = ePriority_MaxUser;
    }
    x_Add(reg, prio, name);
}

void CCompoundRWRegistry::Remove(const IRegistry& reg)
{
    // m_MainRegistry is used directly by the methods below, so it has to stay part of the
    // compound.
    if (&reg == m_MainRegistry.GetPointer()) {
        THROW_REG(eErr, 0,
                  "The primary portion of the registry may not be removed.");
    }
    m_AllRegistries->Remove(reg);
}

CConstRef<IRegistry> CCompoundRWRegistry::FindByName(const std::string& name) const
{
    return m_AllRegistries->FindByName(name);
}

CConstRef<IRegistry> CCompoundRWRegistry::FindByContents(const std::string& section,
                                                         const std::string& entry,
                                                         TFlags flags) const
{
    return m_AllRegistries->FindByContents(section, entry, flags);
}

int CCompoundRWRegistry::GetCoreCutoff(void) const
{
    return m_AllRegistries->GetCoreCutoff();
}

void CCompoundRWRegistry::SetCoreCutoff(int cutoff)
{
    m_AllRegistries->SetCoreCutoff(cutoff);
}

bool CCompoundRWRegistry::x_Empty(TFlags flags) const
{
    return m_AllRegistries->x_Empty(flags);
}

bool CCompoundRWRegistry::x_Modified(TFlags flags) const
{
    return m_AllRegistries->x_Modified(flags);
}

void CCompoundRWRegistry::x_SetModifiedFlag(bool modified, TFlags flags)
{
    // New values are written to the main registry, so only that one is marked as changed.
    // Resetting the mark, as after saving, applies to the whole compound.
    if (modified) {
        static_cast<IRegistry&>(*m_MainRegistry).x_SetModifiedFlag(modified, flags);
    } else {
        m_AllRegistries->x_SetModifiedFlag(modified, flags);
    }
}

const std::string& CCompoundRWRegistry::x_Get(const std::string& section,
                                              const std::string& name,
                                              TFlags flags) const
{
    TClearedEntries::const_iterator it =
        m_ClearedEntries.find(s_FlatKey(section, name));
    // The record holds the layers in which this entry was cleared, and those are taken out of the
    // lookup. If it was cleared in the persistent layer and both are asked for, only the transient
    // one is searched.
    if (it != m_ClearedEntries.end()) {
        flags &= ~it->second;
    }
    return m_AllRegistries->x_Get(section, name, flags);
}

bool CCompoundRWRegistry::x_HasEntry(const std::string& section,
                                     const std::string& name,
                                     TFlags flags) const
{
    TClearedEntries::const_iterator it =
        m_ClearedEntries.find(s_FlatKey(section, name));
    if (it != m_ClearedEntries.end()) {
        // To a caller who counts cleared entries, the record itself shows that the entry exists in
        // a requested layer.
        if ((flags & fKeepCleared)  &&  (flags & it->second)) {
            return true;
        }
        flags &= ~it->second;
    }
    return m_AllRegistries->x_HasEntry(section, name, flags);
}

const std::string& CCompoundRWRegistry::x_GetComment(const std::string& section,
                                                     const std::string& name,
                                                     TFlags flags) const
{
    // Comments of entries and in-section comments are looked up in all sub-registries. Those of a
    // section or of the registry come from the main registry or, failing that, from the one named
    // ".file".
    if ( !section.empty()  &&  !name.empty() ) {
        return m_AllRegistries->x_GetComment(section, name, flags);
    }
    const std::string& main = m_MainRegistry->GetComment(section, name, flags);
    if ( !main.empty() ) {
        return main;
    }
    CConstRef<IRegistry> file = FindByName(".file");
    return file ? file->GetComment(section, name, flags) : s_Empty();
}

void CCompoundRWRegistry::x_Enumerate(const std::string& section,
                                      std::list<std::string>& out,
                                      TFlags flags) const
{
    // Compares without regard to case and keeps the first spelling inserted, which is the one from
    // the highest priority, as x_FromTop starts there.
    std::map<std::string, std::string, PNocase> names;
    m_AllRegistries->x_FromTop(flags, [&](IRegistry& r) {
        std::list<std::string> sub;
        TFlags f = flags & ~fCoreOnly;
        if (flags & fListInSectionComments) {
            r.EnumerateInSectionComments(section, &sub, f);
        } else if (flags & fListSections) {
            r.EnumerateSections(&sub, f & ~fListSections);
        } else {
            r.EnumerateEntries(section, &sub, f);
        }
        for (const std::string& s : sub) {
            if ( !(flags & (fKeepCleared | fListSections | fListInSectionComments)) ) {
                TClearedEntries::const_iterator it =
                    m_ClearedEntries.find(s_FlatKey(section, s));
                // Leaves out an entry only if it was cleared in each of the requested layers. One
                // cleared in the persistent layer is still listed when the transient layer is
                // asked for as well. Calls with fKeepCleared skip this test.
                if (it != m_ClearedEntries.end()
                    &&  !(f & kLayers & ~it->second)) {
                    continue;
                }
            }
            names.insert(std::make_pair(s, s));
        }
        return true;
    });
    for (const auto& n : names) {
        out.push_back(n.second);
    }
}

void CCompoundRWRegistry::x_ChildLockAction(FLockAction action)
{
    m_AllRegistries->x_ChildLockAction(action);
}

void CCompoundRWRegistry::x_Clear(TFlags flags)
{
    m_MainRegistry->Clear(flags);
    for (const std::string& name : m_BaseRegNames) {
        CConstRef<IRegistry> reg =
            m_AllRegistries->FindByName(sm_BaseRegNamePrefix + name);
        if (reg) {
            m_AllRegistries->Remove(*reg);
        }
    }
    // LoadBaseRegistries skips names found in this set, so it must be emptied for the same base
    // registries to be loaded again.
    m_BaseRegNames.clear();
}

bool CCompoundRWRegistry::x_Set(const std::string& section,
                                const std::string& name,
                                const std::string& value, TFlags flags,
                                const std::string& comment)
{
    // Follows the same default as CTwoLayerRegistry::x_Set, so the layer recorded below is the one
    // that is written.
    TFlags layer = (flags & fLayerPersistent) ? fLayerPersistent
                                              : fLayerTransient;
    // Asks the whole compound and not just the main registry, so a value held by a sub-registry of
    // lower priority is also protected.
    if ((flags & fKeepExisting)
        &&  x_HasEntry(section, name, layer | fCheckedAndLocked)) {
        return false;
    }
    std::string key = s_FlatKey(section, name);
    if ( !value.empty() ) {
        TClearedEntries::iterator it = m_ClearedEntries.find(key);
        if (it != m_ClearedEntries.end()) {
            // A new value ends the cleared state in its own layer. The record goes when no layer
            // bit is left in it.
            it->second &= ~layer;
            if ( !(it->second & kLayers) ) {
                m_ClearedEntries.erase(it);
            }
        }
        return static_cast<IRWRegistry&>(*m_MainRegistry)
            .x_Set(section, name, value, flags, comment);
    }
    // Must be read before the write. An empty value returns true only if there was something to
    // clear in this layer.
    bool was_set = !x_Get(section, name, layer | fCheckedAndLocked).empty();
    static_cast<IRWRegistry&>(*m_MainRegistry)
        .x_Set(section, name, value, flags, comment);
    // Remembers the cleared layer for x_Get, x_HasEntry and x_Enumerate; bits set earlier for the
    // other layer stay.
    m_ClearedEntries[key] |= layer;
    return was_set;
}

bool CCompoundRWRegistry::x_Unset(const std::string& section,
                                  const std::string& name, TFlags flags)
{
    bool result = false;
    for (auto& it : m_AllRegistries->m_PriorityMap) {
        IRWRegistry& rw = dynamic_cast<IRWRegistry&>(*it.second);
        result = rw.Unset(section, name, flags)  ||  result;
    }
    return result;
}

bool CCompoundRWRegistry::x_SetComment(const std::string& comment,
                                       const std::string& section,
                                       const std::string& name, TFlags flags)
{
    return static_cast<IRWRegistry&>(*m_MainRegistry)
        .x_SetComment(comment, section, name, flags);
}

IRWRegistry* CCompoundRWRegistry::x_Read(std::istream& is, TFlags flags,
                                         const std::string& path)
{
    TFlags lbr_flags = flags;
    // Decided before reading, since afterwards the registry would hold the new text. The flag goes
    // with the loading of base registries, and only if older persistent content may be replaced.
    if ( !(flags & fKeepExisting)  &&  !Empty(fLayerPersistent) ) {
        lbr_flags |= fMayOverride;
    } else {
        lbr_flags &= ~fMayOverride;
    }
    IRWRegistry::x_Read(is, flags, path);
    // Has to follow the reading, because the list of base registries may be part of the text just
    // read. The path is passed on so that base files can be looked for in relation to it.
    LoadBaseRegistries(lbr_flags, 0, path);
    return 0;
}

// Base files that are being loaded on this thread's chain of inclusions;
// a file that inherits itself, directly or not, is refused.
static thread_local std::vector<std::string>* s_LoadingBases = 0;

// Loads the registries listed under [VORN] .Inherits and adds them below the priorities reserved
// for the class. Returns true if at least one was added. A base registry may have bases of its
// own, in which case this method runs again inside the Load call.
bool CCompoundRWRegistry::LoadBaseRegistries(TFlags flags, int metareg_flags,
                                             const std::string& path)
{
    if (flags & fCoreOnly) {
        return false;
    }
    std::string inherits = m_MainRegistry->Get("VORN", ".Inherits");
    if (inherits.empty()) {
        CConstRef<IRegistry> file = FindByName(".file");
        // The list in the main file is used only for a CVornRegistry, and only if the main
        // registry has none.
        if (file  &&  dynamic_cast<CVornRegistry*>(this)) {
            inherits = file->Get("VORN", ".Inherits");
        }
    }
    if (inherits.empty()) {
        return false;
    }
    std::vector<std::string> names;
    NStr::Split(inherits, ", ", names,
                NStr::fSplit_Merge | NStr::fSplit_SkipLeading
                | NStr::fSplit_DropEmpty | NStr::fSplit_SingleQuote);

    std::vector<std::string> chain;
    // The outermost call on this thread owns the chain, and nested calls find the pointer set and
    // share its vector.
    bool own_chain = s_LoadingBases == 0;
    if (own_chain) {
        s_LoadingBases = &chain;
    }
    // Resets the thread's pointer when the owning call ends, by an exception too. Without it the
    // pointer would refer to a local vector that is gone.
    struct SChainGuard {
        bool own;
        ~SChainGuard() { if (own) s_LoadingBases = 0; }
    } chain_guard = { own_chain };

    // The names grow inside the loop, so the count is taken first; the priorities below are
    // measured from it.
    size_t initial_count = m_BaseRegNames.size();
    std::vector<std::pair<std::string, CRef<IRWRegistry> > > loaded;
    for (const std::string& name : names) {
        // Skips what an earlier call loaded as well as a name repeated in the list, since each
        // name is recorded as soon as it has loaded.
        if (m_BaseRegNames.find(name) != m_BaseRegNames.end()) {
            continue;
        }
        CRef<CCompoundRWRegistry> reg(new CCompoundRWRegistry(m_Flags & fCaseFlags));
        CMetaRegistry::SEntry entry;
        // The path is part of the key, so the same name requested from files in different places
        // is not mistaken for a cycle.
        std::string key = path + "\n" + name;
        bool cycle = std::find(s_LoadingBases->begin(), s_LoadingBases->end(),
                               key) != s_LoadingBases->end();
        if ( !cycle ) {
            s_LoadingBases->push_back(key);
            try {
                // A name without the ".ini" ending is first tried as an INI file name, and used
                // exactly as written only if that finds nothing. The length test comes first
                // because compare needs four characters to start from.
                if (name.size() < 4  ||  name.compare(name.size() - 4, 4, ".ini") != 0) {
                    entry = CMetaRegistry::Load(name, CMetaRegistry::eStyle_IniFile,
                                                metareg_flags, flags, reg.GetPointer(), path);
                }
                if (entry.registry.IsNull()) {
                    entry = CMetaRegistry::Load(name, CMetaRegistry::eStyle_Exact,
                                                metareg_flags, flags, reg.GetPointer(), path);
                }
            }
            catch (...) {
                // The key must leave the chain on failure as well, otherwise a later request for
                // the same file would look like a cycle.
                s_LoadingBases->pop_back();
                throw;
            }
            s_LoadingBases->pop_back();
        }
        // A refused cycle leaves the entry empty and is reported here in the same way as a file
        // that can't be read.
        if (entry.registry.NotNull()) {
            m_BaseRegNames.insert(name);
            loaded.push_back(std::make_pair(name, entry.registry));
        } else {
            ERR_POST(Critical << "Base registry " << name
                     << " absent or unreadable");
        }
    }
    for (size_t i = 0; i < loaded.size(); ++i) {
        // Earlier names get the higher priority, and later calls continue below. With none loaded
        // before, "a b" puts a at ePriority_MaxUser and b one lower, and the next new name goes
        // two below the limit.
        x_Add(*loaded[i].second,
              (TPriority) (ePriority_MaxUser - initial_count - i),
              sm_BaseRegNamePrefix + loaded[i].first);
    }
    return !loaded.empty();
}


//////////////////////////////////////////////////////////////////////////////
// CVornRegistry

const char* CVornRegistry::sm_EnvRegName      = ".env";
const char* CVornRegistry::sm_FileRegName     = ".file";
const char* CVornRegistry::sm_OverrideRegName = ".overrides";
const char* CVornRegistry::sm_SysRegName      = ".vornrc";

CVornRegistry::CVornRegistry(TFlags flags)
    : CCompoundRWRegistry(0),
      m_RuntimeOverrideCount(0),
      m_Flags(flags)
{
    x_Init();
}

// The order of the three steps matters: the file may name the base registries, and an entry in any
// of these may forbid the system file.
CVornRegistry::CVornRegistry(std::istream& is, TFlags flags,
                             const std::string& path)
    : CCompoundRWRegistry(0),
      m_RuntimeOverrideCount(0),
      m_Flags(flags)
{
    x_Init();
    flags &= 0x7061;
    // The system file is dealt with by this object in the last step, and the case flags were
    // already used when x_Init created the file registry.
    m_FileRegistry->Read(is, flags & ~(fWithSystemFile | fCaseFlags));
    LoadBaseRegistries(flags, 0, path);
    IncludeVornrcIfAllowed(flags & ~fCaseFlags);
}

CVornRegistry::~CVornRegistry(void)
{
}

// Creates the fixed sub-registries and adds them under their reserved names. The file and system
// ones start out empty and are filled by later calls.
void CVornRegistry::x_Init(void)
{
    TFlags cflags = m_Flags & fCaseFlags;
    {
        // Held while the application object is looked up and its environment is taken. Without an
        // application the environment registry is built without a given environment.
        CMutexGuard guard(CVornApplication::GetInstanceMutex());
        CVornApplication* app = CVornApplication::Instance();
        if (app) {
            m_EnvRegistry.Reset(new CEnvironmentRegistry(app->GetEnvironment(),
                                                         eNoOwnership, cflags));
        } else {
            m_EnvRegistry.Reset(new CEnvironmentRegistry(cflags));
        }
    }
    x_Add(*m_EnvRegistry, ePriority_Environment, sm_EnvRegName);

    m_FileRegistry.Reset(new CTwoLayerRegistry(0, cflags));
    x_Add(*m_FileRegistry, ePriority_File, sm_FileRegName);

    m_SysRegistry.Reset(new CCompoundRWRegistry(cflags));
    x_Add(*m_SysRegistry, ePriority_System, sm_SysRegName);

    const char* overrides = getenv("VORN_CONFIG_OVERRIDES");
    // A variable set to an empty string is treated like one that is not set.
    if (overrides  &&  *overrides) {
        m_OverrideRegistry.Reset(new CCompoundRWRegistry(cflags));
        CMetaRegistry::SEntry entry =
            CMetaRegistry::Load(overrides, CMetaRegistry::eStyle_Exact, 0,
                                cflags, m_OverrideRegistry.GetPointer());
        if (entry.registry) {
            // Load may hand back another registry than the one passed in. The member is switched
            // to it before x_Add, so the compound gets the one with the content.
            if (entry.registry != m_OverrideRegistry) {
                ERR_POST_XX(kRegistryErrCode, 5,
                            Warning << "Resetting m_OverrideRegistry");
                m_OverrideRegistry.Reset(entry.registry.GetPointer());
            }
            x_Add(*m_OverrideRegistry, ePriority_Overrides, sm_OverrideRegName);
        } else {
            ERR_POST_ONCE(Warning
                          << "VORN_CONFIG_OVERRIDES names nonexistent file "
                          << overrides);
            // The empty registry is dropped, so the member is set only if overrides were loaded.
            m_OverrideRegistry.Reset();
        }
    }
}

bool CVornRegistry::IncludeVornrcIfAllowed(TFlags flags)
{
    // The environment variable forbids the system file by its mere presence, whatever its value.
    // An entry of the similar name in the registries loaded so far does the same.
    if ( !(flags & fWithSystemFile)  ||  getenv("VORN_DONT_USE_VORNRC")
         ||  HasEntry("VORN", "DONT_USE_VORNRC", 0) ) {
        return false;
    }
    try {
        CMetaRegistry::SEntry entry =
            CMetaRegistry::Load("vorn", CMetaRegistry::eStyle_HiddenRc, 0,
                                flags & ~fWithSystemFile,
                                m_SysRegistry.GetPointer());
        if (entry.registry  &&  entry.registry != m_SysRegistry) {
            ERR_POST_XX(kRegistryErrCode, 5,
                        Warning << "Resetting m_SysRegistry");
            m_SysRegistry.Reset(entry.registry.GetPointer());
        }
    }
    catch (CRegistryException& ex) {
        // A syntax error in the system file is logged and does not stop the program, which goes on
        // as if nothing had been included.
        ERR_POST_XX(kRegistryErrCode, 6, Critical
                    << "CVornRegistry: Syntax error in system-wide"
                       " configuration file: " << ex.what());
        return false;
    }
    return !m_SysRegistry->Empty(fAllLayers | fWithAuxiliary);
}

const std::string& CVornRegistry::x_GetComment(const std::string& section,
                                               const std::string& name,
                                               TFlags flags) const
{
    // The registry comment is the one at the head of the main file. Other comments follow the
    // rules of the base class.
    if (section.empty()) {
        return m_FileRegistry->GetComment(section, name, flags);
    }
    return CCompoundRWRegistry::x_GetComment(section, name, flags);
}

// Empties the main and the file registry and drops the base registries. The environment, system
// and override registries keep their content.
void CVornRegistry::x_Clear(TFlags flags)
{
    CCompoundRWRegistry::x_Clear(flags);
    m_FileRegistry->Clear(flags);
}

// The first text read becomes the main file. Later text is merged into the main registry under
// fKeepExisting, and otherwise becomes a separate registry placed above the earlier ones.
IRWRegistry* CVornRegistry::x_Read(std::istream& is, TFlags flags,
                                   const std::string& path)
{
    const TFlags all = fAllLayers | fWithAuxiliary;
    // Both registries must be empty, in both layers, for this to count as the first read. It then
    // takes the same steps as the constructor that gets a stream.
    if (m_MainRegistry->Empty(all)  &&  m_FileRegistry->Empty(all)) {
        m_FileRegistry->Read(is, flags & ~fWithSystemFile);
        LoadBaseRegistries(flags, 0, path);
        IncludeVornrcIfAllowed(flags);
        return 0;
    }
    if (flags & fKeepExisting) {
        return CCompoundRWRegistry::x_Read(is, flags, path);
    }
    CRef<CCompoundRWRegistry> reg(new CCompoundRWRegistry(m_Flags & fCaseFlags));
    reg->Read(is, flags);
    TFlags layer_flags = flags;
    if ( !(layer_flags & fLayerTransient) ) {
        layer_flags |= fLayerPersistent;
    }
    layer_flags &= 0x43A4 | fLayerTransient;
    std::list<std::string> sections;
    // fKeepCleared brings in entries the new text sets to an empty value, so that these too can
    // replace a run-time value below.
    reg->EnumerateSections(&sections, layer_flags | fKeepCleared);
    for (const std::string& section : sections) {
        std::list<std::string> entries;
        reg->EnumerateEntries(section, &entries, layer_flags | fKeepCleared);
        for (const std::string& entry : entries) {
            const std::string& value = reg->Get(section, entry, layer_flags);
            // A run-time value in either layer of the main registry would
            // otherwise still beat the file.
            for (TFlags layer : {fLayerTransient, fLayerPersistent}) {
                // Only entries that the main registry already has in this layer are updated; the
                // others are reached through the new registry.
                if (m_MainRegistry->HasEntry(section, entry, layer | fKeepCleared)) {
                    // For the transient layer no layer bit is passed, and Set then writes there by
                    // default. For the persistent one its bit is added back.
                    m_MainRegistry->Set(section, entry, value,
                                        (layer_flags & ~fAllLayers)
                                        | (layer & fLayerPersistent));
                }
            }
        }
    }
    // The counter makes both the name and the priority unique: the first such text becomes
    // ".overrides1", and the second becomes ".overrides2" one step above it, so the latest wins.
    ++m_RuntimeOverrideCount;
    x_Add(*reg, ePriority_RuntimeOverrides + m_RuntimeOverrideCount,
          sm_OverrideRegName + NStr::UIntToString(m_RuntimeOverrideCount));
    // The raw pointer stays valid after the local reference is gone, because the compound holds
    // its own reference until the registry is removed.
    return reg.GetPointer();
}

} // namespace vorn
