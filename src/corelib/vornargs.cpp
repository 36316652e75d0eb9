/*
 * Turns a program's command line into typed, checked values and prints the matching usage as text
 * or XML. The Add calls of CArgDescriptions store CArgDesc objects, which later make a CArgValue
 * from a word. CreateArgs checks the declarations, feeds the words to x_CreateArg, which fills a
 * CArgs, and lets x_PostCheck test dependencies and fill in defaults; that order matters, because
 * defaults look like given arguments once they are stored. CCommandArgDescriptions picks one
 * description set by the first word and lets it parse the rest.
 */
#include <corelib/vornargs.hpp>
#include <corelib/vornapp.hpp>
#include <corelib/vorndiag.hpp>
#include <corelib/vornenv.hpp>
#include <corelib/version.hpp>

#include "appfw_paths.hpp"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace vorn {

// Shared by the ERR_POST_XX calls below, which differ in their second number: 21 for closing a
// file that was not opened, 22 for an invalid value that is ignored, 23 for a usage width that had
// to be raised.
static const int kArgsErrCode = 102;

//////////////////////////////////////////////////////////////////////////////
// Exceptions

const char* CArgException::GetErrCodeString(void) const
{
    // A code without a case here falls through to the base class and loses its own name, so a new
    // EErrCode needs a line in this switch.
    switch ( GetErrCode() ) {
    case eInvalidArg:    return "eInvalidArg";
    case eNoValue:       return "eNoValue";
    case eExcludedValue: return "eExcludedValue";
    case eWrongCast:     return "eWrongCast";
    case eConvert:       return "eConvert";
    case eNoFile:        return "eNoFile";
    case eConstraint:    return "eConstraint";
    case eArgType:       return "eArgType";
    case eNoArg:         return "eNoArg";
    case eSynopsis:      return "eSynopsis";
    default:             return CException::GetErrCodeString();
    }
}

const char* CArgHelpException::GetErrCodeString(void) const
{
    switch ( GetErrCode() ) {
    case eHelp:     return "eHelp";
    case eHelpFull: return "eHelpFull";
    case eHelpXml:  return "eHelpXml";
    default:        return CException::GetErrCodeString();
    }
}

/// "Argument "name". what:  `attr'"
static std::string s_ArgExptMsg(const std::string& name,
                                const std::string& what,
                                const std::string& attr)
{
    // Unnamed positional arguments have an empty name and appear as "....", the same mark the
    // usage text uses for them.
    std::string s = "Argument \"" + (name.empty() ? std::string("....") : name)
        + "\". " + what;
    if ( !attr.empty() ) {
        // CArgDescMandatory::ProcessArgument rebuilds exactly this tail (colon, two spaces, quoted
        // value) to cut a confidential value out of a message. Changing the format here without
        // changing it there would make secrets appear in error texts.
        s += ":  `" + attr + "'";
    }
    return s;
}

// The code is written without its class: THROW_ARG(eNoFile, msg) throws CArgException::eNoFile.
// The 0 means that no earlier exception is attached as the cause.
#define THROW_ARG(code, msg)                                                 \
    throw CArgException(DIAG_COMPILE_INFO, 0, CArgException::code, (msg))
// Passes the address of prev as the cause, so prev must be an exception object that is still alive
// at the throw, such as the one a handler has just caught by reference.
#define THROW_ARG_PREV(prev, code, msg)                                      \
    throw CArgException(DIAG_COMPILE_INFO, &(prev), CArgException::code, (msg))


//////////////////////////////////////////////////////////////////////////////
// Text conversions shared by the values and the constraints, so that a text
// a value accepts is checked by the same rule.

/// Decimal, else hexadecimal after "0x"; throws the conversion's error.
static Int8 s_ArgToInt8(const std::string& value)
{
    // Decimal is tried first, so hexadecimal is a fallback: "0x1F" fails as decimal, has more than
    // two characters and the right prefix, and is read again with base 16 as 31. A bare "0x"
    // rethrows the first error. A sign before the prefix, as in "-0x10", does not match the test
    // and stays an error.
    try {
        return NStr::StringToInt8(value);
    }
    catch (CStringException&) {
        if (value.size() > 2  &&  value[0] == '0'
            &&  (value[1] == 'x'  ||  value[1] == 'X')) {
            return NStr::StringToInt8(value, 0, 16);
        }
        throw;
    }
}

// Used by CArg_Double and by CArgAllow_Doubles::Verify. Both must read numbers with the same flag,
// or a text could convert to a value and then be refused by its range merely because of its
// decimal separator.
static double s_ArgToDouble(const std::string& value)
{
    return NStr::StringToDouble(value, NStr::fS2N_PointOrLocale);
}


//////////////////////////////////////////////////////////////////////////////
// Values

CArgValue::CArgValue(const std::string& name)
    : m_Name(name), m_Ordinal(0), m_Flags(0)
{
    // Asks for the extended check, because a value may carry a numbered name such as "#3", which
    // CArgs::Add gives to unnamed arguments; a description may not.
    if ( !CArgDescriptions::VerifyName(m_Name, true) ) {
        THROW_ARG(eInvalidArg, "Invalid argument name: " + m_Name);
    }
}

// Default for value classes that keep no list. CArgs::Print relies on the CArgException thrown
// here: it catches it and prints AsString instead.
const CArgValue::TStringArray& CArgValue::GetStringList(void) const
{
    THROW_ARG(eInvalidArg,
              "Value lists not implemented for this argument: " + m_Name);
}

CArgValue::TStringArray& CArgValue::SetStringList(void)
{
    THROW_ARG(eInvalidArg,
              "Value lists not implemented for this argument: " + m_Name);
}

// Marks the value of a confidential argument, so that the printed set of
// values (which the application may log) leaves it out.  Kept apart from the
// public value flags.
static const CArgValue::TValueFlags kArgValueConfidential = 0x100;

const std::string& CArgValue::GetDefault(TValueFlags* flags) const
{
    // The flags pointer may be null when the caller wants the text alone. The internal
    // confidential bit is masked out, so callers see the public flags.
    if (flags) {
        *flags = m_Flags & ~kArgValueConfidential;
    }
    return m_Default;
}

// Remembers the default even for a value the user has given: fHasDefault says that a default
// exists, fFromDefault that the value itself came from it. Bits are added and not cleared, so the
// sequence false, then true, as in CArgDescDefault::ProcessDefault, ends with both set.
void CArgValue::x_SetDefault(const std::string& def_value, bool from_def)
{
    m_Default = def_value;
    m_Flags |= fHasDefault;
    if (from_def) {
        m_Flags |= fFromDefault;
    }
}

namespace {

/// A value that is not there: every accessor throws.
class CArg_NoValueBase : public CArgValue
{
public:
    // Only the pointer to what is kept, so the text must outlive the object; the two derived
    // classes pass string literals.
    CArg_NoValueBase(const std::string& name, CArgException::EErrCode code,
                     const char* what)
        : CArgValue(name), m_Code(code), m_What(what) {}
    bool HasValue(void) const override { return false; }
    // Marked noreturn so that the accessors below, several of which return references, need no
    // return statement after the call.
    [[noreturn]] void x_Throw(void) const
    {
        throw CArgException(DIAG_COMPILE_INFO, 0, m_Code,
                            s_ArgExptMsg(GetName(), m_What, std::string()));
    }
    const std::string& AsString(void) const override { x_Throw(); }
    Int8 AsInt8(void) const override { x_Throw(); }
    int AsInteger(void) const override { x_Throw(); }
    double AsDouble(void) const override { x_Throw(); }
    bool AsBoolean(void) const override { x_Throw(); }
    std::istream& AsInputFile(TFileFlags) const override { x_Throw(); }
    std::ostream& AsOutputFile(TFileFlags) const override { x_Throw(); }
    std::iostream& AsIOFile(TFileFlags) const override { x_Throw(); }
    const CDir& AsDirectory(void) const override { x_Throw(); }
    const CTime& AsDateTime(void) const override { x_Throw(); }
    void CloseFile(void) const override { x_Throw(); }
private:
    CArgException::EErrCode m_Code;
    const char*             m_What;
};

// Stored for an optional argument that was not given. Its name is then present in CArgs, so Exist
// is true while HasValue is false, and reading the value throws eNoValue.
class CArg_NoValue : public CArg_NoValueBase
{
public:
    explicit CArg_NoValue(const std::string& name)
        : CArg_NoValueBase(name, CArgException::eNoValue,
                           "The argument has no value") {}
};

// x_PostCheck stores this for an argument that a given argument excludes. Reading it throws
// eExcludedValue, where a plain default would hide that the two do not go together.
class CArg_ExcludedValue : public CArg_NoValueBase
{
public:
    explicit CArg_ExcludedValue(const std::string& name)
        : CArg_NoValueBase(name, CArgException::eExcludedValue,
                           "The value is excluded by other arguments.") {}
};


/// A text value; the typed classes below convert it.
class CArg_String : public CArgValue
{
public:
    // The list starts with the single text given; CArgs::Add appends more for arguments that allow
    // several values. Typed members of the derived classes come from the first text and are not
    // updated: after 5 and then 7 AsInteger still gives 5, while GetStringList holds both texts.
    CArg_String(const std::string& name, const std::string& value)
        : CArgValue(name) { m_StringList.push_back(value); }
    bool HasValue(void) const override { return !m_StringList.empty(); }
    const std::string& AsString(void) const override
    {
        // SetStringList hands out the list itself, so a caller can empty it. The fallback string
        // is allocated once and not deleted, which keeps the returned reference valid even while
        // static objects are being destroyed.
        if (m_StringList.empty()) {
            static const std::string* s_Empty = new std::string;
            return *s_Empty;
        }
        return m_StringList[0];
    }
    // Reached when a value is read as another type than it was declared with. No conversion is
    // tried: a String argument holding "5" throws eWrongCast from AsInteger. Derived classes
    // override just the accessors that fit them.
    [[noreturn]] void x_Cast(const char* type) const
    {
        THROW_ARG(eWrongCast, s_ArgExptMsg(GetName(),
                  std::string("Attempt to cast to a wrong (") + type + ") type",
                  AsString()));
    }
    Int8 AsInt8(void) const override { x_Cast("Int8"); }
    int AsInteger(void) const override { x_Cast("Integer"); }
    double AsDouble(void) const override { x_Cast("Double"); }
    bool AsBoolean(void) const override { x_Cast("Boolean"); }
    std::istream& AsInputFile(TFileFlags) const override { x_Cast("InputFile"); }
    std::ostream& AsOutputFile(TFileFlags) const override { x_Cast("OutputFile"); }
    std::iostream& AsIOFile(TFileFlags) const override { x_Cast("IOFile"); }
    const CDir& AsDirectory(void) const override { x_Cast("CDir"); }
    const CTime& AsDateTime(void) const override { x_Cast("CTime"); }
    void CloseFile(void) const override
    {
        THROW_ARG(eWrongCast, s_ArgExptMsg(GetName(),
                  "Attempt to close an argument of non-file type", AsString()));
    }
    const TStringArray& GetStringList(void) const override { return m_StringList; }
    TStringArray& SetStringList(void) override { return m_StringList; }
private:
    TStringArray m_StringList;
};

// prev may be null; CArg_DateTime passes 0 because several attempts have failed and none of them
// is the one cause.
[[noreturn]] void s_ThrowConvert(const std::string& name,
                                 const std::string& value,
                                 const CException* prev)
{
    throw CArgException(DIAG_COMPILE_INFO, prev, CArgException::eConvert,
                        s_ArgExptMsg(name, "Argument cannot be converted",
                                     value));
}

class CArg_Int8 : public CArg_String
{
public:
    CArg_Int8(const std::string& name, const std::string& value)
        : CArg_String(name, value), m_Integer(0)
    {
        // The string library's exception is changed into a CArgException here. x_CreateArg catches
        // that type to consult the error handler, and ProcessArgument catches it to hide secrets,
        // so a CStringException that escaped would bypass both.
        try {
            m_Integer = s_ArgToInt8(value);
        }
        catch (CStringException& e) {
            s_ThrowConvert(name, value, &e);
        }
    }
    Int8 AsInt8(void) const override { return m_Integer; }
protected:
    Int8 m_Integer;
};

// Parsed with 64 bits first and narrowed afterwards, so that a number that is merely too large
// gets its own message. 3000000000 is read without trouble by CArg_Int8 and is then refused
// against INT_MAX, 2147483647. AsInt8 keeps working through the base class.
class CArg_Integer : public CArg_Int8
{
public:
    CArg_Integer(const std::string& name, const std::string& value)
        : CArg_Int8(name, value)
    {
        if (m_Integer < INT_MIN  ||  m_Integer > INT_MAX) {
            THROW_ARG(eConvert, s_ArgExptMsg(name,
                      "Integer value is out of range", value));
        }
    }
    int AsInteger(void) const override { return (int) m_Integer; }
};

// Derives from CArg_String and not from CArg_Int8, as the text follows the data-size syntax and
// not the plain number syntax. The size is read with AsInt8; AsInteger still throws eWrongCast.
class CArg_DataSize : public CArg_String
{
public:
    CArg_DataSize(const std::string& name, const std::string& value)
        : CArg_String(name, value), m_Integer(0)
    {
        try {
            m_Integer = (Int8) NStr::StringToUInt8_DataSize(value);
        }
        catch (CStringException& e) {
            s_ThrowConvert(name, value, &e);
        }
    }
    Int8 AsInt8(void) const override { return m_Integer; }
private:
    Int8 m_Integer;
};

class CArg_Double : public CArg_String
{
public:
    CArg_Double(const std::string& name, const std::string& value)
        : CArg_String(name, value), m_Double(0)
    {
        try {
            m_Double = s_ArgToDouble(value);
        }
        catch (CStringException& e) {
            s_ThrowConvert(name, value, &e);
        }
    }
    double AsDouble(void) const override { return m_Double; }
private:
    double m_Double;
};

class CArg_Boolean : public CArg_String
{
public:
    CArg_Boolean(const std::string& name, const std::string& value)
        : CArg_String(name, value), m_Boolean(false)
    {
        try {
            m_Boolean = NStr::StringToBool(value);
        }
        catch (CStringException& e) {
            s_ThrowConvert(name, value, &e);
        }
    }
    // Starts from the bool and makes the text from it, so that AsString and the printed set of
    // values agree with AsBoolean. Flags come this way, since they have no text of their own.
    CArg_Boolean(const std::string& name, bool value)
        : CArg_String(name, NStr::BoolToString(value)), m_Boolean(value) {}
    bool AsBoolean(void) const override { return m_Boolean; }
protected:
    bool m_Boolean;
};

// HasValue follows the boolean and not the presence of the flag. A flag that ended up false is
// therefore printed as not assigned, is left out of CArgs::GetAll, and does not trigger the
// dependencies in x_PostCheck.
class CArg_Flag : public CArg_Boolean
{
public:
    CArg_Flag(const std::string& name, bool value)
        : CArg_Boolean(name, value) {}
    bool HasValue(void) const override { return m_Boolean; }
};

class CArg_DateTime : public CArg_String
{
public:
    CArg_DateTime(const std::string& name, const std::string& value)
        : CArg_String(name, value)
    {
        static const char* kFormats[] = {
            "M/D/Y h:m:s", "Y-M-DTh:m:g", "Y/M/D h:m:g", "Y-M-D h:m:g"
        };
        // A trailing Z selects universal time and any other ending local time. The empty check
        // comes first because the last character is then looked up by index.
        CTime::ETimeZone tz = !value.empty()  &&  value[value.size() - 1] == 'Z'
            ? CTime::eZoneUniversal : CTime::eZoneLocal;
        // The first format that accepts the text wins and leaves the constructor; a failure just
        // moves on to the next one. The throw after the loop is reached when none of the formats
        // fits, and that includes an empty text if no format takes it.
        for (const char* fmt : kFormats) {
            try {
                m_DateTime = CTime(value, CTimeFormat(fmt, 0xC1), tz);
                return;
            }
            catch (CException&) {
            }
        }
        s_ThrowConvert(name, value, 0);
    }
    const CTime& AsDateTime(void) const override { return m_DateTime; }
private:
    CTime m_DateTime;
};

class CArg_Dir : public CArg_String
{
public:
    CArg_Dir(const std::string& name, const std::string& value,
             CArgDescriptions::TFlags flags)
        : CArg_String(name, value), m_Dir(value), m_DescriptionFlags(flags)
    {
    }
    // With fCreatePath the creation is requested at every call, not only the first, so a directory
    // removed in the meantime is asked for again.
    const CDir& AsDirectory(void) const override
    {
        // Created on use, not when parsed; a failure shows when it is used.
        if (m_DescriptionFlags & CArgDescriptions::fCreatePath) {
            appfw_paths::CreateDirs(AsString());
        }
        return m_Dir;
    }
private:
    CDir                     m_Dir;
    CArgDescriptions::TFlags m_DescriptionFlags;
};

/// A file named by the value, opened on first use (or at once).
class CArg_Ios : public CArg_String
{
public:
    // Keeps the part of the description flags that matters for opening; x_KeepOpen uses it when a
    // caller passes 0 as flags. Nothing is opened here, as the stream type is known to the derived
    // classes alone; they open at once when fPreOpen is given.
    CArg_Ios(const std::string& name, const std::string& value,
             CArgDescriptions::TFlags flags)
        : CArg_String(name, value), m_OpenFlags(flags & 0x1906),
          m_CurrentFlags(0), m_Ios(0), m_DeleteFlag(true) {}
    // std::cin and std::cout are stored with m_DeleteFlag false, so the destructor leaves them
    // alone and deletes just streams that x_OpenFile allocated.
    ~CArg_Ios(void)
    {
        if (m_Ios  &&  m_DeleteFlag) {
            delete m_Ios;
        }
    }
    void CloseFile(void) const override
    {
        // The lock covers opening and closing, not the use of a stream. A reference obtained from
        // AsInputFile or its siblings ends with CloseFile or with a later access that has to
        // reopen the file.
        CFastMutexGuard guard(m_AccessMutex);
        if ( !m_Ios ) {
            ERR_POST_XX(kArgsErrCode, 21, Warning << s_ArgExptMsg(GetName(),
                        "CArg_Ios::CloseFile: File was not opened", AsString()));
            return;
        }
        // A file is deleted and m_Ios cleared, so the next access opens it afresh. A standard
        // stream is neither closed nor forgotten, and the next access can return it again.
        if (m_DeleteFlag) {
            delete m_Ios;
            m_Ios = 0;
        }
    }

protected:
    static std::ios_base::openmode IosMode(TFileFlags flags)
    {
        // Adds the mode bits that come from flags to the direction the caller chose. fAppend
        // together with fTruncate gives app|trunc, a combination the standard streams refuse to
        // open, so such a request ends in eNoFile.
        std::ios_base::openmode mode = std::ios_base::openmode();
        if (flags & CArgDescriptions::fBinary)   mode |= std::ios_base::binary;
        if (flags & CArgDescriptions::fAppend)   mode |= std::ios_base::app;
        if (flags & CArgDescriptions::fTruncate) mode |= std::ios_base::trunc;
        return mode;
    }
    // Tells whether the open may go on. With fCreatePath the part before the last slash is
    // created: "out/log/a.txt" asks for "out/log", and a name without a slash needs nothing. With
    // fNoCreate the answer is whether the file exists already.
    bool x_CreatePath(TFileFlags flags) const
    {
        if (flags & CArgDescriptions::fCreatePath) {
            std::string::size_type slash = AsString().rfind('/');
            if (slash != std::string::npos) {
                appfw_paths::CreateDirs(AsString().substr(0, slash));
            }
        }
        if (flags & CArgDescriptions::fNoCreate) {
            return appfw_paths::Exists(AsString());
        }
        return true;
    }
    /// Drop an open stream unless it can be kept for `flags`.
    bool x_KeepOpen(TFileFlags& flags, bool truncate_reopens) const
    {
        // Returns true when the open stream serves the request: the caller passed 0, meaning
        // whatever is open, or the same flags as before. Where truncate_reopens is true, a request
        // with fTruncate is not served by the old stream even with equal flags, because the file
        // has to be emptied again.
        if (m_Ios) {
            if ((flags == 0  ||  flags == m_CurrentFlags)
                &&  !(truncate_reopens  &&  (flags & CArgDescriptions::fTruncate))) {
                return true;
            }
            if (m_DeleteFlag) {
                delete m_Ios;
            }
            m_Ios = 0;
        }
        // flags is a reference, so the caller goes on with the declared flags in place of 0 and
        // opens the file with them.
        if (flags == 0) {
            flags = m_OpenFlags;
        }
        // Recorded before the open is tried. m_DeleteFlag is cleared because the caller may now
        // store std::cin or std::cout, which must not be deleted; x_OpenFile sets it again for a
        // stream it has allocated.
        m_CurrentFlags = flags;
        m_DeleteFlag = false;
        return false;
    }
    // Does not throw on failure but leaves m_Ios null, so that x_Finish reports an empty name, a
    // missing file and a refused open with one message. TStream decides what the accessor's
    // dynamic_cast can find later.
    template <class TStream>
    void x_OpenFile(std::ios_base::openmode mode, TFileFlags flags,
                    bool create_path) const
    {
        if (AsString().empty()) {
            return;
        }
        TStream* f = new TStream;
        // When x_CreatePath says no, open is skipped and the stream stays closed. It then takes
        // the same path as a failed open: it is deleted below and x_Finish throws.
        if ( !create_path  ||  x_CreatePath(flags) ) {
            f->open(AsString().c_str(), mode | IosMode(flags));
        }
        // Ownership moves to m_Ios only for an open stream, so a non-null m_Ios can be relied on
        // as an opened one by CloseFile and x_KeepOpen.
        if (f->is_open()) {
            m_Ios = f;
            m_DeleteFlag = true;
        } else {
            delete f;
        }
    }
    void x_Finish(void) const
    {
        if ( !m_Ios ) {
            THROW_ARG(eNoFile, s_ArgExptMsg(GetName(), "File is not accessible",
                                            AsString()));
        }
    }

    TFileFlags             m_OpenFlags;
    mutable TFileFlags     m_CurrentFlags;
    // Mutable, like its neighbours, because the accessors are const although the first of them
    // opens the file. m_CurrentFlags, m_Ios and m_DeleteFlag change together and under
    // m_AccessMutex once the value is shared.
    mutable std::ios*      m_Ios;
    mutable bool           m_DeleteFlag;
    mutable CFastMutex     m_AccessMutex;
};

class CArg_InputFile : public CArg_Ios
{
public:
    CArg_InputFile(const std::string& name, const std::string& value,
                   CArgDescriptions::TFlags flags)
        : CArg_Ios(name, value, flags)
    {
        // With fPreOpen an unreadable file is reported while the command line is parsed and not at
        // first use. x_Open is not virtual, so the call from the constructor is well defined, and
        // no lock is needed before the object is known to others.
        if (flags & CArgDescriptions::fPreOpen) {
            x_Open(m_OpenFlags);
        }
    }
    std::istream& AsInputFile(TFileFlags flags) const override
    {
        CFastMutexGuard guard(m_AccessMutex);
        x_Open(flags);
        // std::ios is a virtual base of the stream classes, so a static_cast down from it is not
        // allowed and dynamic_cast is required. The result cannot be null here: x_Open has thrown
        // if nothing was opened, and it stores input streams only.
        return *dynamic_cast<std::istream*>(m_Ios);
    }
private:
    void x_Open(TFileFlags flags) const
    {
        // The second argument is false, so a request with fTruncate and unchanged flags does not
        // reopen a file that is merely read.
        if ( !x_KeepOpen(flags, false) ) {
            if (AsString() == "-") {
                // A value of "-" means standard input. m_DeleteFlag has just been cleared by
                // x_KeepOpen, which protects std::cin from being deleted.
                m_Ios = &std::cin;
            } else {
                x_OpenFile<std::ifstream>(std::ios_base::in, flags, false);
            }
        }
        x_Finish();
    }
};

class CArg_OutputFile : public CArg_Ios
{
public:
    CArg_OutputFile(const std::string& name, const std::string& value,
                    CArgDescriptions::TFlags flags)
        : CArg_Ios(name, value, flags)
    {
        if (flags & CArgDescriptions::fPreOpen) {
            x_Open(m_OpenFlags);
        }
    }
    std::ostream& AsOutputFile(TFileFlags flags) const override
    {
        CFastMutexGuard guard(m_AccessMutex);
        x_Open(flags);
        return *dynamic_cast<std::ostream*>(m_Ios);
    }
private:
    void x_Open(TFileFlags flags) const
    {
        // Here fTruncate forces a reopen. Asking twice with fTruncate gives an empty file both
        // times, while a second call with 0 goes on writing where the first one stopped.
        if ( !x_KeepOpen(flags, true) ) {
            if (AsString() == "-") {
                m_Ios = &std::cout;
            } else {
                // Plain out mode already empties an existing file when it is opened; fAppend is
                // what preserves the content. The last argument lets fCreatePath and fNoCreate
                // take effect, which CArg_InputFile does not do.
                x_OpenFile<std::ofstream>(std::ios_base::out, flags, true);
            }
        }
        x_Finish();
    }
};

class CArg_IOFile : public CArg_Ios
{
public:
    CArg_IOFile(const std::string& name, const std::string& value,
                CArgDescriptions::TFlags flags)
        : CArg_Ios(name, value, flags)
    {
        if (flags & CArgDescriptions::fPreOpen) {
            x_Open(m_OpenFlags);
        }
    }
    std::iostream& AsIOFile(TFileFlags flags) const override
    {
        CFastMutexGuard guard(m_AccessMutex);
        x_Open(flags);
        return *dynamic_cast<std::iostream*>(m_Ios);
    }
private:
    void x_Open(TFileFlags flags) const
    {
        if ( !x_KeepOpen(flags, true) ) {
            // in|out without trunc or app opens existing files only, so a new file needs fTruncate
            // or fAppend. Unlike the input and output classes, "-" has no special meaning here and
            // names an ordinary file.
            x_OpenFile<std::fstream>(std::ios_base::in | std::ios_base::out,
                                     flags, true);
        }
        x_Finish();
    }
};

} // namespace


//////////////////////////////////////////////////////////////////////////////
// Constraints

void CArgAllow::PrintUsageXml(std::ostream&) const
{
}

// Null means that the class cannot be copied. CArgDescriptions::SetConstraint taking a reference
// then throws eConstraint, so a constraint class that is to be passed by reference has to override
// this.
CArgAllow* CArgAllow::Clone(void) const
{
    return 0;
}

/// Text for the XML usage: UTF-8 (the source encoding guessed), escaped.
static std::string s_XmlText(const std::string& data)
{
    return NStr::XmlEncode(CUtf8::AsUTF8(data, eEnc_Unknown));
}

static void s_WriteXmlLine(std::ostream& out, const std::string& tag,
                           const std::string& data)
{
    std::string text = s_XmlText(data);   // may throw: then no half line
    out << "<" << tag << ">" << text << "</" << tag << ">" << std::endl;
}

static const char* s_SymClassXml(CArgAllow_Symbols::ESymbolClass c)
{
    // Indexed by the enumerator, so the order has to follow ESymbolClass. A class added there
    // needs an entry at the same place here and in s_SymClassWord, and a case in s_SymbolPasses.
    static const char* kNames[] = { "Alnum", "Alpha", "Cntrl", "Digit",
        "Graph", "Lower", "Print", "Punct", "Space", "Upper", "Xdigit", "User" };
    return kNames[c];
}

static const char* s_SymClassWord(CArgAllow_Symbols::ESymbolClass c)
{
    // The last entry is empty because eUser has no word: x_Classes prints the user's own symbols
    // for it.
    static const char* kWords[] = { "alphanumeric", "alphabetic",
        "control symbol", "decimal", "graphical symbol", "lower case",
        "printable", "punctuation", "space", "upper case", "hexadecimal", "" };
    return kWords[c];
}

CArgAllow_Symbols::CArgAllow_Symbols(ESymbolClass symbol_class)
{
    Allow(symbol_class);
}

CArgAllow_Symbols::CArgAllow_Symbols(const std::string& symbol_set)
{
    Allow(symbol_set);
}

CArgAllow_Symbols& CArgAllow_Symbols::Allow(ESymbolClass symbol_class)
{
    // Predefined classes carry an empty string as the second half of the pair; for eUser that half
    // holds the permitted symbols.
    m_SymClass.insert(std::make_pair(symbol_class, std::string()));
    return *this;
}

CArgAllow_Symbols& CArgAllow_Symbols::Allow(const std::string& symbol_set)
{
    m_SymClass.insert(std::make_pair(eUser, symbol_set));
    return *this;
}

/// Whether `c` passes the test of one (class, user symbols) pair.
static bool s_SymbolPasses(CArgAllow_Symbols::ESymbolClass sym_class,
                           const std::string& symbols, unsigned char c)
{
    // c arrives as unsigned char because the is... functions are undefined for negative arguments,
    // and a plain char above 127 may be negative. The return after the switch covers a number that
    // is no ESymbolClass.
    typedef CArgAllow_Symbols S;
    switch (sym_class) {
    case S::eAlnum:  return isalnum(c) != 0;
    case S::eAlpha:  return isalpha(c) != 0;
    case S::eCntrl:  return iscntrl(c) != 0;
    case S::eDigit:  return c >= '0'  &&  c <= '9';
    case S::eGraph:  return isgraph(c) != 0;
    case S::eLower:  return islower(c) != 0;
    case S::ePrint:  return isprint(c) != 0;
    case S::ePunct:  return ispunct(c) != 0;
    case S::eSpace:  return isspace(c) != 0;
    case S::eUpper:  return isupper(c) != 0;
    case S::eXdigit: return isxdigit(c) != 0;
    case S::eUser:   return symbols.find((char) c) != std::string::npos;
    }
    return false;
}

bool CArgAllow_Symbols::x_Allowed(unsigned char c) const
{
    for (const auto& p : m_SymClass) {
        if (s_SymbolPasses(p.first, p.second, c)) {
            return true;
        }
    }
    return false;
}

bool CArgAllow_Symbols::Verify(const std::string& value) const
{
    // Exactly one byte passes. An empty value is refused, and so is a letter that takes two bytes
    // in UTF-8, whichever classes are permitted.
    return value.size() == 1  &&  x_Allowed((unsigned char) value[0]);
}

std::string CArgAllow_Symbols::x_Classes(void) const
{
    std::vector<std::string> words;
    for (const auto& p : m_SymClass) {
        // User symbols go through PrintableString, so that control characters in the set do not
        // break the usage text. A set of + and - appears as '+-' in quotes, next to words such as
        // "decimal" for the predefined classes.
        words.push_back(p.first == eUser ? "'" + NStr::PrintableString(p.second)
                        + "'" : std::string(s_SymClassWord(p.first)));
    }
    return NStr::Join(words, ", or ");
}

std::string CArgAllow_Symbols::GetUsage(void) const
{
    return "one symbol: " + x_Classes();
}

void CArgAllow_Symbols::PrintUsageXml(std::ostream& out) const
{
    out << "<Symbols>" << std::endl;
    for (const auto& p : m_SymClass) {
        if (p.first == eUser) {
            // Here a user set means a choice of single symbols, so it is split into one value
            // element for each. CArgAllow_String writes the same set whole, as a charset.
            for (char c : p.second) {
                s_WriteXmlLine(out, "value", std::string(1, c));
            }
        } else {
            s_WriteXmlLine(out, "type", s_SymClassXml(p.first));
        }
    }
    out << "</Symbols>" << std::endl;
}

// A copy must have the exact class of its source, because Verify, GetUsage and PrintUsageXml are
// virtual: without its own Clone a derived constraint would be copied as this class and check by
// the wrong rule.
CArgAllow* CArgAllow_Symbols::Clone(void) const
{
    CArgAllow_Symbols* c = new CArgAllow_Symbols;
    c->m_SymClass = m_SymClass;
    return c;
}

CArgAllow_String::CArgAllow_String(ESymbolClass symbol_class)
    : CArgAllow_Symbols(symbol_class)
{
}

CArgAllow_String::CArgAllow_String(const std::string& symbol_set)
    : CArgAllow_Symbols(symbol_set)
{
}

bool CArgAllow_String::Verify(const std::string& value) const
{
    // One pair must cover the whole value: letters from one class and
    // digits from another do not make a value.
    for (const auto& p : m_SymClass) {
        // For "ab12", eAlpha fails at the 1 and eDigit at the a, so the value is refused with
        // these two, while eAlnum alone accepts it. An empty value passes the first pair, as no
        // symbol fails; with no pairs at all nothing passes.
        bool all = true;
        for (char c : value) {
            if ( !s_SymbolPasses(p.first, p.second, (unsigned char) c) ) {
                all = false;
                break;
            }
        }
        if (all) {
            return true;
        }
    }
    return false;
}

std::string CArgAllow_String::GetUsage(void) const
{
    return "to contain only symbols: " + x_Classes();
}

void CArgAllow_String::PrintUsageXml(std::ostream& out) const
{
    out << "<String>" << std::endl;
    for (const auto& p : m_SymClass) {
        if (p.first == eUser) {
            s_WriteXmlLine(out, "charset", p.second);
        } else {
            s_WriteXmlLine(out, "type", s_SymClassXml(p.first));
        }
    }
    out << "</String>" << std::endl;
}

CArgAllow* CArgAllow_String::Clone(void) const
{
    CArgAllow_String* c = new CArgAllow_String;
    c->m_SymClass = m_SymClass;
    return c;
}

// The comparator carries the case rule, so lookup, and the usage texts that ask key_comp for it,
// follow the use_case given here. It cannot be changed after construction.
CArgAllow_Strings::CArgAllow_Strings(NStr::ECase use_case)
    : m_Strings(PNocase_Conditional(use_case))
{
}

CArgAllow_Strings::CArgAllow_Strings(std::initializer_list<std::string> values,
                                     NStr::ECase use_case)
    : m_Strings(values, PNocase_Conditional(use_case))
{
}

// Returns a pointer and not a reference, so that Allow calls can be chained on a freshly allocated
// object and the result handed straight to SetConstraint.
CArgAllow_Strings* CArgAllow_Strings::Allow(const std::string& value)
{
    m_Strings.insert(value);
    return this;
}

bool CArgAllow_Strings::Verify(const std::string& value) const
{
    return m_Strings.find(value) != m_Strings.end();
}

std::string CArgAllow_Strings::GetUsage(void) const
{
    // An empty set refuses every value in Verify. The text makes such a declaration visible in the
    // usage.
    if (m_Strings.empty()) {
        return "ERROR:  Constraint with no values allowed(?!)";
    }
    std::vector<std::string> quoted;
    for (const std::string& s : m_Strings) {
        quoted.push_back("`" + s + "'");
    }
    std::string usage = NStr::Join(quoted, ", ");
    // Yes and No without regard to case give the two quoted values in the set's order, separated
    // by a comma, then the remark in braces.
    if (m_Strings.key_comp().GetCase() == NStr::eCaseIgnore) {
        usage += "  {case insensitive}";
    }
    return usage;
}

void CArgAllow_Strings::PrintUsageXml(std::ostream& out) const
{
    out << "<Strings case_sensitive=\""
        << (m_Strings.key_comp().GetCase() == NStr::eCaseExact ? "true" : "false")
        << "\">" << std::endl;
    for (const std::string& s : m_Strings) {
        s_WriteXmlLine(out, "value", s);
    }
    out << "</Strings>" << std::endl;
}

CArgAllow* CArgAllow_Strings::Clone(void) const
{
    // The case rule has to go into the constructor of the copy, because the comparator cannot be
    // set later; inserting the strings alone would lose it.
    CArgAllow_Strings* c = new CArgAllow_Strings(m_Strings.key_comp().GetCase());
    c->m_Strings.insert(m_Strings.begin(), m_Strings.end());
    return c;
}

CArgAllow_Int8s::CArgAllow_Int8s(Int8 x_value)
{
    Allow(x_value);
}

CArgAllow_Int8s::CArgAllow_Int8s(Int8 x_min, Int8 x_max)
{
    AllowRange(x_min, x_max);
}

CArgAllow_Int8s& CArgAllow_Int8s::Allow(Int8 value)
{
    return AllowRange(value, value);
}

// Both ends are included. The pair is stored as given: with from greater than to it matches no
// number, since Verify needs from <= v and v <= to at once.
CArgAllow_Int8s& CArgAllow_Int8s::AllowRange(Int8 from, Int8 to)
{
    m_MinMax.insert(std::make_pair(from, to));
    return *this;
}

bool CArgAllow_Int8s::Verify(const std::string& value) const
{
    // Verify gets the text and not the converted number, hence the second conversion by the shared
    // helper. If it throws, ProcessArgument counts the value as not matching.
    Int8 v = s_ArgToInt8(value);
    for (const auto& r : m_MinMax) {
        if (r.first <= v  &&  v <= r.second) {
            return true;
        }
    }
    return false;
}

// A single range may have open ends at the given limits (both open: no
// restriction to tell); otherwise the ranges are listed as low..high.
template <class T>
static std::string s_RangeUsage(const std::set<std::pair<T, T> >& ranges,
                                T low_limit, T high_limit,
                                std::string (*to_str)(T))
{
    // The wording depends on the single range: 5 to 5 reads "5", low limit to 10 reads "less or
    // equal to 10", 3 to high limit reads "greater or equal to 3". A closed range such as 1 to 10
    // falls through to the list form and reads "1..10".
    if (ranges.size() == 1) {
        const auto& r = *ranges.begin();
        if (r.first == r.second) {
            return to_str(r.first);
        }
        // The empty text makes GetUsageConstraint empty for a constraint that is not inverted, and
        // the usage and the XML then leave the constraint out.
        if (r.first == low_limit  &&  r.second == high_limit) {
            return std::string();
        }
        if (r.first == low_limit) {
            return "less or equal to " + to_str(r.second);
        }
        if (r.second == high_limit) {
            return "greater or equal to " + to_str(r.first);
        }
    }
    // Two ranges, 1 to 3 and 7 to 7, give "1..3, 7". A set of pairs is sorted by the lower end
    // first, so the list runs upwards whatever the order of the AllowRange calls.
    std::vector<std::string> parts;
    for (const auto& r : ranges) {
        parts.push_back(r.first == r.second ? to_str(r.first)
                        : to_str(r.first) + ".." + to_str(r.second));
    }
    return NStr::Join(parts, ", ");
}

static std::string s_Int8Str(Int8 v)
{
    return NStr::Int8ToString(v);
}

static std::string s_DoubleStr(double v)
{
    return NStr::DoubleToString(v);
}

std::string CArgAllow_Int8s::GetUsage(void) const
{
    return s_RangeUsage<Int8>(m_MinMax, INT64_MIN, INT64_MAX, s_Int8Str);
}

template <class T>
static void s_RangeXml(std::ostream& out, const char* tag,
                       const std::set<std::pair<T, T> >& ranges,
                       std::string (*to_str)(T))
{
    out << "<" << tag << ">" << std::endl;
    // Single values are written as a range too, with min and max equal, so a reader of the XML has
    // one form to handle.
    for (const auto& r : ranges) {
        s_WriteXmlLine(out, "min", to_str(r.first));
        s_WriteXmlLine(out, "max", to_str(r.second));
    }
    out << "</" << tag << ">" << std::endl;
}

void CArgAllow_Int8s::PrintUsageXml(std::ostream& out) const
{
    // CArgAllow_Integers inherits this method, so the element name is taken from the object's real
    // class. A further class derived from CArgAllow_Int8s would be written as Int8s.
    const char* tag = dynamic_cast<const CArgAllow_Integers*>(this)
        ? "Integers" : "Int8s";
    s_RangeXml<Int8>(out, tag, m_MinMax, s_Int8Str);
}

CArgAllow* CArgAllow_Int8s::Clone(void) const
{
    CArgAllow_Int8s* c = new CArgAllow_Int8s;
    c->m_MinMax = m_MinMax;
    return c;
}

CArgAllow_Integers::CArgAllow_Integers(int x_value)
    : CArgAllow_Int8s(x_value)
{
}

CArgAllow_Integers::CArgAllow_Integers(int x_min, int x_max)
    : CArgAllow_Int8s(x_min, x_max)
{
}

std::string CArgAllow_Integers::GetUsage(void) const
{
    // Compares with the limits of int and not of Int8, so a range from INT_MIN to 10 reads "less
    // or equal to 10" instead of showing the number -2147483648.
    return s_RangeUsage<Int8>(m_MinMax, INT_MIN, INT_MAX, s_Int8Str);
}

CArgAllow* CArgAllow_Integers::Clone(void) const
{
    CArgAllow_Integers* c = new CArgAllow_Integers;
    c->m_MinMax = m_MinMax;
    return c;
}

CArgAllow_Doubles::CArgAllow_Doubles(double x_value)
{
    Allow(x_value);
}

CArgAllow_Doubles::CArgAllow_Doubles(double x_min, double x_max)
{
    AllowRange(x_min, x_max);
}

CArgAllow_Doubles& CArgAllow_Doubles::Allow(double value)
{
    return AllowRange(value, value);
}

CArgAllow_Doubles& CArgAllow_Doubles::AllowRange(double from, double to)
{
    m_MinMax.insert(std::make_pair(from, to));
    return *this;
}

bool CArgAllow_Doubles::Verify(const std::string& value) const
{
    // The bounds are compared exactly, without tolerance. A NaN would fail both comparisons and so
    // lie in no range.
    double v = s_ArgToDouble(value);
    for (const auto& r : m_MinMax) {
        if (r.first <= v  &&  v <= r.second) {
            return true;
        }
    }
    return false;
}

std::string CArgAllow_Doubles::GetUsage(void) const
{
    return s_RangeUsage<double>(m_MinMax, DBL_MIN, DBL_MAX, s_DoubleStr);
}

void CArgAllow_Doubles::PrintUsageXml(std::ostream& out) const
{
    s_RangeXml<double>(out, "Doubles", m_MinMax, s_DoubleStr);
}

CArgAllow* CArgAllow_Doubles::Clone(void) const
{
    CArgAllow_Doubles* c = new CArgAllow_Doubles;
    c->m_MinMax = m_MinMax;
    return c;
}


//////////////////////////////////////////////////////////////////////////////
// Descriptions

class CArgDesc
{
public:
    CArgDesc(const std::string& name, const std::string& comment)
        : m_Name(name), m_Comment(comment)
    {
        // The plain check is used, without the extended form, so "#3" is refused as a declared
        // name. This keeps declarations apart from the numbered names that CArgs::Add gives to
        // unnamed arguments.
        if ( !CArgDescriptions::VerifyName(m_Name) ) {
            THROW_ARG(eInvalidArg, "Invalid argument name: " + m_Name);
        }
    }
    virtual ~CArgDesc(void) {}

    const std::string& GetName(void) const { return m_Name; }
    const std::string& GetComment(void) const { return m_Comment; }

    // Group 0 is the unnamed one. Classes that do not override this pair ignore SetGroup, although
    // x_AddDesc calls it for each new description.
    virtual size_t GetGroup(void) const { return 0; }
    virtual void SetGroup(size_t) {}
    virtual std::string GetUsageSynopsis(bool name_only = false) const = 0;
    virtual std::string GetUsageCommentAttr(void) const = 0;
    // Both this and ProcessDefault return a new object that the caller has to take over, usually
    // in a CRef, and report trouble by throwing CArgException. ProcessDefault is called for an
    // argument that was not given.
    virtual CArgValue* ProcessArgument(const std::string& value) const = 0;
    virtual CArgValue* ProcessDefault(void) const = 0;
    virtual void VerifyDefault(void) const {}
    // Stays in force for flags and aliases, which do not override it. hold takes the constraint
    // first, so that an object made just for this call is released when the throw leaves the
    // function.
    virtual void SetConstraint(const CArgAllow* constraint,
                               CArgDescriptions::EConstraintNegate)
    {
        CConstRef<CArgAllow> hold(constraint);
        THROW_ARG(eConstraint, s_ArgExptMsg(m_Name,
                  "No-value arguments may not be constrained",
                  constraint ? constraint->GetUsage() : std::string()));
    }
    virtual bool IsConstraintInverted(void) const { return false; }
    virtual const CArgAllow* GetConstraint(void) const { return 0; }
    virtual const CArgErrorHandler* GetErrorHandler(void) const { return 0; }
    virtual void SetErrorHandler(CArgErrorHandler*) {}
    virtual CArgDescriptions::TFlags GetFlags(void) const { return 0; }

    std::string GetUsageConstraint(void) const
    {
        // A confidential argument shows no constraint, as a list of accepted values would narrow
        // down the secret.
        if ((GetFlags() & CArgDescriptions::fConfidential)  ||  !GetConstraint()) {
            return std::string();
        }
        return (IsConstraintInverted() ? " NOT " : "")
            + GetConstraint()->GetUsage();
    }

    /// Start tag and children of the XML usage; the element name.
    std::string PrintXml(std::ostream& out) const;

private:
    std::string m_Name;
    std::string m_Comment;
};

// Names compare byte by byte, and the empty name of the unnamed arguments comes first. The two
// overloads with a string allow a search by name without building a description. The key cannot
// change while stored, since m_Name has no setter.
bool PArgDescLess::operator()(const std::unique_ptr<CArgDesc>& a,
                              const std::unique_ptr<CArgDesc>& b) const
{
    return a->GetName() < b->GetName();
}

bool PArgDescLess::operator()(const std::unique_ptr<CArgDesc>& a,
                              const std::string& b) const
{
    return a->GetName() < b;
}

bool PArgDescLess::operator()(const std::string& a,
                              const std::unique_ptr<CArgDesc>& b) const
{
    return a < b->GetName();
}

// Base of all arguments with a typed value, the optional ones included: those override
// ProcessDefault, which throws here. Code that needs to know whether an argument is mandatory
// therefore tests for the absence of CArgDescOptional and not for this class.
class CArgDescMandatory : public CArgDesc
{
public:
    CArgDescMandatory(const std::string& name, const std::string& comment,
                      CArgDescriptions::EType type,
                      CArgDescriptions::TFlags flags)
        : CArgDesc(name, comment), m_Type(type), m_Flags(flags),
          m_NegateConstraint(CArgDescriptions::eConstraintAsIs)
    {
        using CD = CArgDescriptions;
        // Collects the flags that make no sense for the type; anything left throws at declaration
        // time. A directory may have fCreatePath as its single file flag, while types such as
        // strings and numbers may have none.
        CD::TFlags bad = 0;
        switch (type) {
        case CD::eBoolean:  case CD::eOutputFile:  case CD::eIOFile:
            break;
        case CD::eInputFile:
            bad = flags & 0x100c;
            break;
        case CD::eDirectory:
            bad = flags & (CD::fFileFlags & ~CD::fCreatePath);
            break;
        // This enumerator marks the end of the list and is no type. It is caught by itself because
        // GetTypeName, used in the message below, cannot name it.
        case CD::k_EType_Size:
            THROW_ARG(eArgType, s_ArgExptMsg(name, "Invalid argument type",
                                             "k_EType_Size"));
        default:
            bad = flags & CD::fFileFlags;
            break;
        }
        if (bad) {
            THROW_ARG(eArgType, s_ArgExptMsg(name, "Argument type/flags mismatch",
                      std::string("(type=") + CD::GetTypeName(type)
                      + ", flags=" + NStr::UIntToString(flags) + ")"));
        }
    }

    CArgDescriptions::EType GetType(void) const { return m_Type; }
    CArgDescriptions::TFlags GetFlags(void) const override { return m_Flags; }

    std::string GetUsageSynopsis(bool) const override { return GetName(); }
    std::string GetUsageCommentAttr(void) const override
    {
        // For an Integer constrained to 1 through 10 the result is "Integer, 1..10". The same text
        // ends up between angle brackets in the usage and in the message about a missing mandatory
        // value.
        std::string s = CArgDescriptions::GetTypeName(m_Type);
        if (m_Type == CArgDescriptions::eDateTime) {
            s += ", format: \"Y-M-DTh:m:gZ\" or \"Y/M/D h:m:gZ\"";
        }
        std::string c = GetUsageConstraint();
        if ( !c.empty() ) {
            s += ", " + c;
        }
        return s;
    }
    CArgValue* ProcessArgument(const std::string& value) const override;
    // This throw is how a missing mandatory argument is noticed: x_PostCheck calls it for a
    // declared argument that was not given.
    CArgValue* ProcessDefault(void) const override
    {
        THROW_ARG(eNoArg, s_ArgExptMsg(GetName(), "Mandatory value is missing",
                                       GetUsageCommentAttr()));
    }
    void SetConstraint(const CArgAllow* constraint,
                       CArgDescriptions::EConstraintNegate negate) override
    {
        // Replaces an earlier constraint, and null removes it. The reference is shared, so
        // changing the object later changes what this argument accepts.
        m_Constraint.Reset(constraint);
        m_NegateConstraint = negate;
    }
    bool IsConstraintInverted(void) const override
    {
        return m_NegateConstraint == CArgDescriptions::eConstraintInvert;
    }
    const CArgAllow* GetConstraint(void) const override
    {
        return m_Constraint.GetPointerOrNull();
    }
    const CArgErrorHandler* GetErrorHandler(void) const override
    {
        return m_ErrorHandler.GetPointerOrNull();
    }
    void SetErrorHandler(CArgErrorHandler* h) override
    {
        m_ErrorHandler.Reset(h);
    }

private:
    CArgDescriptions::EType           m_Type;
    CArgDescriptions::TFlags          m_Flags;
    CConstRef<CArgAllow>              m_Constraint;
    CArgDescriptions::EConstraintNegate m_NegateConstraint;
    CRef<CArgErrorHandler>            m_ErrorHandler;
};

// The description classes form a diamond, and virtual inheritance keeps one CArgDescMandatory,
// with one name and one set of flags, in each object. The most derived class constructs that base,
// so every class below passes name, comment, type and flags to it again; what the classes in
// between pass is ignored.
class CArgDescOptional : public virtual CArgDescMandatory
{
public:
    CArgDescOptional(const std::string& name, const std::string& comment,
                     CArgDescriptions::EType type,
                     CArgDescriptions::TFlags flags)
        : CArgDescMandatory(name, comment, type, flags), m_Group(0) {}
    size_t GetGroup(void) const override { return m_Group; }
    void SetGroup(size_t group) override { m_Group = group; }
    CArgValue* ProcessDefault(void) const override
    {
        return new CArg_NoValue(GetName());
    }
private:
    size_t m_Group;
};

// An optional argument that has a value even when it is not given. Other code finds the default
// through a dynamic_cast to this class, so no flag records it.
class CArgDescDefault : public virtual CArgDescOptional
{
public:
    CArgDescDefault(const std::string& name, const std::string& comment,
                    CArgDescriptions::EType type,
                    CArgDescriptions::TFlags flags,
                    const std::string& default_value,
                    const std::string& env_var, const char* display_value)
        : CArgDescMandatory(name, comment, type, flags),
          CArgDescOptional(name, comment, type, flags),
          m_DefaultValue(default_value), m_EnvVar(env_var),
          m_DisplayValue(display_value ? display_value : ""),
          m_UseDisplay(display_value != 0) {}

    std::string GetDefaultValue(void) const
    {
        // A non-empty environment value wins over the declared default; without an application
        // object, or with an empty variable, the declared one is used. The mutex keeps the
        // application object in place until the string has been copied into the result. The
        // variable is read at each call, so it is not fixed at declaration time.
        if ( !m_EnvVar.empty() ) {
            CMutexGuard guard(CVornApplication::GetInstanceMutex());
            CVornApplication* app = CVornApplication::Instance();
            if (app) {
                const std::string& v = app->GetEnvironment().Get(m_EnvVar);
                if ( !v.empty() ) {
                    return v;
                }
            }
        }
        return m_DefaultValue;
    }
    std::string GetDisplayValue(void) const
    {
        // m_UseDisplay keeps a null display text apart from an empty one: null shows the real
        // default, while an empty string shows as empty quotes.
        return m_UseDisplay ? m_DisplayValue : GetDefaultValue();
    }
    CArgValue* ProcessDefault(void) const override
    {
        // ProcessArgument has recorded the default with from_def false; the second call adds
        // fFromDefault. The CRef owns the value meanwhile, and Release hands it to the caller.
        CRef<CArgValue> v(ProcessArgument(GetDefaultValue()));
        v->x_SetDefault(GetDefaultValue(), true);
        return v.Release();
    }
    void VerifyDefault(void) const override
    {
        // Files and directories are skipped, because building their value may open a file
        // (fPreOpen), and a default file need not exist when the program starts. For the other
        // types a trial conversion also applies the constraint; the result is dropped at once.
        switch (GetType()) {
        case CArgDescriptions::eInputFile:  case CArgDescriptions::eOutputFile:
        case CArgDescriptions::eIOFile:     case CArgDescriptions::eDirectory:
            return;
        default:
            CRef<CArgValue>(ProcessArgument(GetDefaultValue()));
        }
    }
private:
    std::string m_DefaultValue;
    std::string m_EnvVar;
    std::string m_DisplayValue;
    bool        m_UseDisplay;
};

// Carries no typed value and does not derive from CArgDescMandatory, so casts to that class fail
// for flags. Code that treats flags as optional therefore tests for this class beside
// CArgDescOptional.
class CArgDesc_Flag : public CArgDesc
{
public:
    CArgDesc_Flag(const std::string& name, const std::string& comment,
                  bool set_value)
        : CArgDesc(name, comment), m_Group(0), m_SetValue(set_value) {}
    size_t GetGroup(void) const override { return m_Group; }
    void SetGroup(size_t group) override { m_Group = group; }
    bool GetSetValue(void) const { return m_SetValue; }
    std::string GetUsageSynopsis(bool) const override { return "-" + GetName(); }
    std::string GetUsageCommentAttr(void) const override { return std::string(); }
    // The text is ignored: being present is what counts. A flag declared with set_value false
    // gives false when present and true when absent, and the recorded default is the opposite of
    // m_SetValue in both cases.
    CArgValue* ProcessArgument(const std::string&) const override
    {
        CArg_Flag* v = new CArg_Flag(GetName(), m_SetValue);
        v->x_SetDefault(NStr::BoolToString(!m_SetValue), false);
        return v;
    }
    // Serves a flag that was not given as well as one given through a negated alias, for which
    // x_CreateArg calls it directly.
    CArgValue* ProcessDefault(void) const override
    {
        CArg_Flag* v = new CArg_Flag(GetName(), !m_SetValue);
        v->x_SetDefault(NStr::BoolToString(!m_SetValue), true);
        return v;
    }
private:
    size_t m_Group;
    bool   m_SetValue;
};

class CArgDesc_Pos : public virtual CArgDescMandatory
{
public:
    CArgDesc_Pos(const std::string& name, const std::string& comment,
                 CArgDescriptions::EType type, CArgDescriptions::TFlags flags)
        : CArgDescMandatory(name, comment, type, flags) {}
    // The empty name belongs to the description made by AddExtra, which stands for all the unnamed
    // arguments together.
    std::string GetUsageSynopsis(bool) const override
    {
        return GetName().empty() ? std::string("....") : GetName();
    }
};

// Adds no behaviour of its own. The type is what counts: x_AddDesc sorts by it into m_OpeningArgs,
// and the usage code finds opening arguments by it.
class CArgDesc_Opening : public virtual CArgDescMandatory
{
public:
    CArgDesc_Opening(const std::string& name, const std::string& comment,
                     CArgDescriptions::EType type, CArgDescriptions::TFlags flags)
        : CArgDescMandatory(name, comment, type, flags) {}
};

// Optional and positional at once: ProcessDefault comes from CArgDescOptional and GetUsageSynopsis
// from CArgDesc_Pos. The shared virtual base is what makes each of these overrides the only final
// one.
class CArgDesc_PosOpt : public virtual CArgDescOptional, public CArgDesc_Pos
{
public:
    CArgDesc_PosOpt(const std::string& name, const std::string& comment,
                    CArgDescriptions::EType type, CArgDescriptions::TFlags flags)
        : CArgDescMandatory(name, comment, type, flags),
          CArgDescOptional(name, comment, type, flags),
          CArgDesc_Pos(name, comment, type, flags) {}
};

// CArgDescDefault overrides the ProcessDefault of the shared CArgDescOptional, so a missing
// argument gets its default here and not a CArg_NoValue.
class CArgDesc_PosDef : public CArgDescDefault, public CArgDesc_PosOpt
{
public:
    CArgDesc_PosDef(const std::string& name, const std::string& comment,
                    CArgDescriptions::EType type, CArgDescriptions::TFlags flags,
                    const std::string& default_value,
                    const std::string& env_var, const char* display_value)
        : CArgDescMandatory(name, comment, type, flags),
          CArgDescOptional(name, comment, type, flags),
          CArgDescDefault(name, comment, type, flags, default_value, env_var,
                          display_value),
          CArgDesc_PosOpt(name, comment, type, flags) {}
};

// Mixed into the three key classes and into nothing else here, so a successful cast to it is the
// test for a key with a separate value throughout this code.
class CArgDescSynopsis
{
public:
    explicit CArgDescSynopsis(const std::string& synopsis)
        : m_Synopsis(synopsis)
    {
        // An empty synopsis passes, as the loop does not run. Spaces and punctuation are refused,
        // so in the usage line a placeholder stays one word.
        for (unsigned char c : m_Synopsis) {
            if ( !isalnum(c)  &&  c != '_' ) {
                THROW_ARG(eSynopsis,
                          "Argument synopsis must be alphanumeric: " + m_Synopsis);
            }
        }
    }
    virtual ~CArgDescSynopsis(void) {}
    const std::string& GetSynopsis(void) const { return m_Synopsis; }
private:
    std::string m_Synopsis;
};

// The synopsis of a key: -name, a separator and its value placeholder.
static std::string s_KeySynopsis(const CArgDesc& d, const std::string& synopsis,
                          bool name_only)
{
    // The short form is for x_PrintComment, which appends the type by itself. In full, a key "in"
    // with synopsis File reads "-in File", or "-in=File" when the separator is mandatory.
    if (name_only) {
        return "-" + d.GetName();
    }
    return "-" + d.GetName()
        + ((d.GetFlags() & CArgDescriptions::fMandatorySeparator) ? "=" : " ")
        + synopsis;
}

// A key is also a CArgDesc_Pos, so a cast to that class succeeds for keys too. Code that tells
// keys from positional arguments has to test for CArgDescSynopsis first.
class CArgDesc_Key : public CArgDesc_Pos, public CArgDescSynopsis
{
public:
    CArgDesc_Key(const std::string& name, const std::string& comment,
                 CArgDescriptions::EType type, CArgDescriptions::TFlags flags,
                 const std::string& synopsis)
        : CArgDescMandatory(name, comment, type, flags),
          CArgDesc_Pos(name, comment, type, flags),
          CArgDescSynopsis(synopsis) {}
    std::string GetUsageSynopsis(bool name_only) const override
    {
        return s_KeySynopsis(*this, GetSynopsis(), name_only);
    }
};

class CArgDesc_KeyOpt : public CArgDesc_PosOpt, public CArgDescSynopsis
{
public:
    CArgDesc_KeyOpt(const std::string& name, const std::string& comment,
                    CArgDescriptions::EType type, CArgDescriptions::TFlags flags,
                    const std::string& synopsis)
        : CArgDescMandatory(name, comment, type, flags),
          CArgDescOptional(name, comment, type, flags),
          CArgDesc_PosOpt(name, comment, type, flags),
          CArgDescSynopsis(synopsis) {}
    std::string GetUsageSynopsis(bool name_only) const override
    {
        return s_KeySynopsis(*this, GetSynopsis(), name_only);
    }
};

class CArgDesc_KeyDef : public CArgDesc_PosDef, public CArgDescSynopsis
{
public:
    CArgDesc_KeyDef(const std::string& name, const std::string& comment,
                    CArgDescriptions::EType type, CArgDescriptions::TFlags flags,
                    const std::string& synopsis,
                    const std::string& default_value,
                    const std::string& env_var, const char* display_value)
        : CArgDescMandatory(name, comment, type, flags),
          CArgDescOptional(name, comment, type, flags),
          CArgDesc_PosDef(name, comment, type, flags, default_value, env_var,
                          display_value),
          CArgDescSynopsis(synopsis) {}
    std::string GetUsageSynopsis(bool name_only) const override
    {
        return s_KeySynopsis(*this, GetSynopsis(), name_only);
    }
};

// Just points to another name. CArgDescriptions::x_Find follows it, so parsing works on the
// target; x_AddDesc puts aliases in none of the name lists, and x_PostCheck gives them no default.
class CArgDesc_Alias : public CArgDesc
{
public:
    CArgDesc_Alias(const std::string& alias, const std::string& arg_name,
                   const std::string& comment, bool negative = false)
        : CArgDesc(alias, comment), m_ArgName(arg_name), m_Negative(negative) {}
    const std::string& GetAliasedName(void) const { return m_ArgName; }
    bool GetNegativeFlag(void) const { return m_Negative; }
    std::string GetUsageSynopsis(bool) const override { return std::string(); }
    std::string GetUsageCommentAttr(void) const override { return std::string(); }
    CArgValue* ProcessArgument(const std::string&) const override
    {
        return new CArg_NoValue(GetName());
    }
    CArgValue* ProcessDefault(void) const override
    {
        return new CArg_NoValue(GetName());
    }
private:
    std::string m_ArgName;
    bool        m_Negative;
};

template <class T> static const T* s_As(const CArgDesc& d)
{
    // Null means that d is of another kind. With the diamond of virtual bases a static_cast would
    // not compile for several of these casts.
    return dynamic_cast<const T*>(&d);
}

CArgValue* CArgDescMandatory::ProcessArgument(const std::string& value) const
{
    using CD = CArgDescriptions;
    // Holds the new value from the moment it exists, so that a refused constraint further down
    // releases it, closing a file that was already opened.
    CRef<CArgValue> arg_value;
    try {
        switch (m_Type) {
        case CD::eString:     arg_value.Reset(new CArg_String(GetName(), value));  break;
        case CD::eBoolean:    arg_value.Reset(new CArg_Boolean(GetName(), value)); break;
        case CD::eInt8:       arg_value.Reset(new CArg_Int8(GetName(), value));    break;
        case CD::eInteger:    arg_value.Reset(new CArg_Integer(GetName(), value)); break;
        case CD::eDouble:     arg_value.Reset(new CArg_Double(GetName(), value));  break;
        case CD::eInputFile:
            arg_value.Reset(new CArg_InputFile(GetName(), value, m_Flags));
            break;
        case CD::eOutputFile:
            arg_value.Reset(new CArg_OutputFile(GetName(), value, m_Flags));
            break;
        case CD::eIOFile:
            arg_value.Reset(new CArg_IOFile(GetName(), value, m_Flags));
            break;
        case CD::eDirectory:
            arg_value.Reset(new CArg_Dir(GetName(), value, m_Flags));
            break;
        case CD::eDataSize:   arg_value.Reset(new CArg_DataSize(GetName(), value)); break;
        case CD::eDateTime:   arg_value.Reset(new CArg_DateTime(GetName(), value)); break;
        default:
            THROW_ARG(eArgType, s_ArgExptMsg(GetName(), "Unknown argument type",
                                             NStr::IntToString((int) m_Type)));
        }
    }
    catch (CArgException& e) {
        if ( !(m_Flags & CD::fConfidential) ) {
            throw;
        }
        // A secret that does not convert is not shown either; the
        // conversion's own error would show it, so it is not kept.
        std::string msg = e.GetMsg();
        // Removes the value at the end of the message as s_ArgExptMsg writes it. For the value
        // abc, the message "... cannot be converted:  `abc'" loses its last eight characters and
        // keeps the reason. The size test comes first because the subtraction would wrap for a
        // shorter message.
        std::string shown = ":  `" + value + "'";
        if (msg.size() >= shown.size()
            &&  msg.compare(msg.size() - shown.size(), shown.size(), shown) == 0) {
            msg.erase(msg.size() - shown.size());
        }
        throw CArgException(DIAG_COMPILE_INFO, 0,
                            (CArgException::EErrCode) e.GetErrCode(), msg);
    }
    if (m_Constraint) {
        bool ok;
        // The text is checked and not the converted value, so Verify may have to convert again; a
        // failure there means that the value does not match.
        try {
            ok = m_Constraint->Verify(value);
        }
        catch (...) {
            ok = false;
        }
        // Refuses when the two agree: not matched with a normal constraint, or matched with an
        // inverted one. With an inverted constraint, a text that Verify cannot even read is
        // therefore accepted.
        if (ok == IsConstraintInverted()) {
            if (m_Flags & CD::fConfidential) {
                // A secret is never shown, not even when it is refused.
                THROW_ARG(eConstraint, s_ArgExptMsg(GetName(),
                                                    "Disallowed value",
                                                    std::string()));
            }
            THROW_ARG(eConstraint, s_ArgExptMsg(GetName(),
                      std::string(IsConstraintInverted()
                                  ? "Illegal value, unexpected "
                                  : "Illegal value, expected ")
                      + m_Constraint->GetUsage(), value));
        }
    }
    // Records the default also for a value the user has given, with from_def false, so that the
    // application can compare the two.
    const CArgDescDefault* dflt = dynamic_cast<const CArgDescDefault*>(this);
    if (dflt) {
        arg_value->x_SetDefault(dflt->GetDefaultValue(), false);
    }
    // The mark goes on the value because CArgs::Print sees values and not their descriptions.
    if (m_Flags & CD::fConfidential) {
        arg_value->m_Flags |= kArgValueConfidential;
    }
    return arg_value.Release();
}


//////////////////////////////////////////////////////////////////////////////
// CArgErrorHandler

CArgValue* CArgErrorHandler::HandleError(const CArgDesc& arg_desc,
                                         const std::string& value) const
{
    // Without fIgnoreInvalidValue the error is meant to reach the caller. Processing the same text
    // again is the way to raise it, as this function gets no exception passed; the price is that
    // side effects such as opening a file are tried a second time.
    if ( !(arg_desc.GetFlags() & CArgDescriptions::fIgnoreInvalidValue) ) {
        // Raises the same error again.
        CRef<CArgValue>(arg_desc.ProcessArgument(value));
        return 0;
    }
    if ( !(arg_desc.GetFlags() & CArgDescriptions::fWarnOnInvalidValue) ) {
        // A secret is left out of the log.
        bool secret = (arg_desc.GetFlags() & CArgDescriptions::fConfidential) != 0;
        ERR_POST_XX(kArgsErrCode, 22, Warning << "Invalid value "
                    << (secret ? std::string() : value + " ")
                    << "for argument " << arg_desc.GetName()
                    << " - argument will be ignored.");
    }
    // Null tells x_CreateArg to store nothing. The argument then counts as not given: x_PostCheck
    // supplies its default, or throws if it is mandatory.
    return 0;
}


//////////////////////////////////////////////////////////////////////////////
// CArgDependencyGroup

CRef<CArgDependencyGroup> CArgDependencyGroup::Create(const std::string& name,
                                                      const std::string& description)
{
    // Starts without members; the Set and Add calls return the group itself, so a declaration can
    // be chained from the result.
    CRef<CArgDependencyGroup> g(new CArgDependencyGroup);
    g->m_Name = name;
    g->m_Description = description;
    return g;
}

CArgDependencyGroup& CArgDependencyGroup::SetMinMembers(size_t min_members)
{
    m_MinMembers = min_members;
    return *this;
}

CArgDependencyGroup& CArgDependencyGroup::SetMaxMembers(size_t max_members)
{
    m_MaxMembers = max_members;
    return *this;
}

CArgDependencyGroup& CArgDependencyGroup::Add(const std::string& arg_name,
                                              EInstantSet instant_set)
{
    // Adding the same name again does not count it twice but replaces its instant_set.
    m_Arguments[arg_name] = instant_set;
    return *this;
}

CArgDependencyGroup& CArgDependencyGroup::Add(CArgDependencyGroup* dep_group,
                                              EInstantSet instant_set)
{
    // The subgroup is held by reference and not copied, so changes made to it later are seen here.
    // A group must not contain itself, directly or through others, or evaluating and printing
    // would not end.
    m_Groups[CConstRef<CArgDependencyGroup>(dep_group)] = instant_set;
    return *this;
}

void CArgDependencyGroup::Evaluate(const CArgs& args) const
{
    // The two null pointers mark the outermost group, which is checked even if none of its members
    // was given.
    x_Evaluate(args, 0, 0);
}

bool CArgDependencyGroup::x_Evaluate(const CArgs& args, std::string* arg_set,
                                     std::string* arg_unset) const
{
    bool top = !arg_set  &&  !arg_unset;
    size_t count = 0;
    bool instant = false;
    std::set<std::string> names_set, names_unset;
    // Subgroups are evaluated first and may throw by themselves. Otherwise each reports which
    // names were given or are missing, and the whole subgroup counts as one member of this group.
    for (const auto& g : m_Groups) {
        std::string s, u;
        if (g.first->x_Evaluate(args, &s, &u)) {
            ++count;
            names_set.insert(s);
            instant = instant  ||  g.second == eInstantSet;
        } else {
            names_unset.insert(u);
        }
    }
    for (const auto& a : m_Arguments) {
        // Exist sees defaults as well, once they are stored. That is why x_PostCheck evaluates the
        // groups before it adds defaults.
        if (args.Exist(a.first)) {
            ++count;
            names_set.insert(a.first);
            instant = instant  ||  a.second == eInstantSet;
        } else {
            names_unset.insert(a.first);
        }
    }
    size_t total = m_Groups.size() + m_Arguments.size();
    size_t upper = m_MaxMembers ? m_MaxMembers : total;
    // One name stands alone, several are put in parentheses, so names of a subgroup stay together
    // in the message of its parent. The separator of missing names is a bar when one of them would
    // do.
    auto join = [](const std::set<std::string>& names, const char* sep) {
        std::vector<std::string> v(names.begin(), names.end());
        return v.size() == 1 ? v[0] : "(" + NStr::Join(v, sep) + ")";
    };
    std::string set_text = join(names_set, ", ");
    std::string unset_text = join(names_unset,
                                  m_MinMembers < 2 ? " | " : ", ");
    // A subgroup with no member given is simply unset and is not checked for its minimum; its
    // parent decides whether it was needed.
    bool result = count > 0  ||  top;
    if (result) {
        if (count > upper) {
            THROW_ARG(eConstraint, "Argument conflict: " + set_text
                      + " may not be specified simultaneously");
        }
        // An instant member satisfies the minimum alone. Otherwise, with members a, b and c, a
        // minimum of 2, no maximum and a given, the message asks for "(b, c)"; with a maximum of 2
        // it starts with "one of", because 2 - 1 is 1 and b or c would do.
        if ( !instant  &&  count < m_MinMembers ) {
            std::string prefix;
            if (upper != total) {
                prefix = std::string(m_MinMembers - count == 1 ? "one" : "some")
                    + " of ";
            }
            THROW_ARG(eNoValue, "Argument has no value: " + prefix
                      + unset_text + " must be specified");
        }
    }
    if (arg_set)   *arg_set = set_text;
    if (arg_unset) *arg_unset = unset_text;
    return result;
}

void CArgDependencyGroup::PrintUsage(std::list<std::string>& arr,
                                     size_t offset) const
{
    arr.push_back(std::string());
    // Two spaces for each level of nesting; subgroups are printed by the recursion at the end with
    // offset + 1.
    std::string off(2 * offset, ' ');
    std::vector<std::string> members;
    for (const auto& g : m_Groups) members.push_back(g.first->m_Name);
    for (const auto& a : m_Arguments) members.push_back(a.first);
    arr.push_back(off + m_Name + ": {" + NStr::Join(members, ",") + "}");
    if ( !m_Description.empty() ) {
        arr.push_back(off + m_Description);
    }
    // A maximum of 0 means no limit: every member may be given.
    size_t count = m_Groups.size() + m_Arguments.size();
    size_t max = m_MaxMembers ? m_MaxMembers : count;
    size_t n;
    std::string line = off + "in which ";
    // With three members, minimum and maximum read as follows: 1 and 1 "exactly 1 element", 1 and
    // 0 "at least 1 element", 0 and 1 "no more than 1 element", 1 and 2 "1 to 2 elements". n keeps
    // the last number printed, to choose between singular and plural.
    if (max == m_MinMembers) {
        line += "exactly " + NStr::SizetToString(n = m_MinMembers);
    } else if (max == count  &&  m_MinMembers > 0) {
        line += "at least " + NStr::SizetToString(n = m_MinMembers);
    } else if (m_MinMembers == 0  &&  max != count) {
        line += "no more than " + NStr::SizetToString(n = max);
    } else {
        line += NStr::SizetToString(m_MinMembers) + " to "
            + NStr::SizetToString(n = max);
    }
    line += n == 1 ? " element" : " elements";
    arr.push_back(line + " must be set");
    std::vector<std::string> instant;
    for (const auto& g : m_Groups) {
        if (g.second == eInstantSet) instant.push_back(g.first->m_Name);
    }
    for (const auto& a : m_Arguments) {
        if (a.second == eInstantSet) instant.push_back(a.first);
    }
    if ( !instant.empty() ) {
        arr.push_back(off + "Instant set: " + NStr::Join(instant, ","));
    }
    // Members of a subgroup appear in the list above by its name alone; its own rules follow here
    // as an indented block.
    for (const auto& g : m_Groups) {
        g.first->PrintUsage(arr, offset + 1);
    }
}

void CArgDependencyGroup::PrintUsageXml(std::ostream& out) const
{
    out << "<" << "dependencygroup" << ">" << std::endl;
    s_WriteXmlLine(out, "name", m_Name);
    s_WriteXmlLine(out, "description", m_Description);
    // Writes one member. The attribute appears for instant members only, so its absence means a
    // normal member.
    auto member = [&out](const char* tag, const std::string& name,
                         EInstantSet instant) {
        out << "<" << tag << (instant == eInstantSet ? " instantset=\"true\""
                                                     : "")
            << ">" << s_XmlText(name) << "</" << tag << ">" << std::endl;
    };
    for (const auto& g : m_Groups) {
        member("group", g.first->m_Name, g.second);
    }
    for (const auto& a : m_Arguments) {
        member("argument", a.first, a.second);
    }
    // As stored: 0 stands for no limit.
    s_WriteXmlLine(out, "minmembers", NStr::SizetToString(m_MinMembers));
    s_WriteXmlLine(out, "maxmembers", NStr::SizetToString(m_MaxMembers));
    // A subgroup was named above as a member; here it is written out in full, inside the element
    // of its parent.
    for (const auto& g : m_Groups) {
        g.first->PrintUsageXml(out);
    }
    out << "</" << "dependencygroup" << ">" << std::endl;
}


//////////////////////////////////////////////////////////////////////////////
// CArgs

CArgs::CArgs(void)
    : m_nExtra(0)
{
}

CArgs::~CArgs(void)
{
}

// The copy shares the value objects, as the set holds references. A file opened through one copy
// is open in the other, and a further value appended by Add to a shared argument shows in both.
CArgs::CArgs(const CArgs& args)
    : m_nExtra(0)
{
    Assign(args);
}

CArgs& CArgs::operator=(const CArgs& args)
{
    return Assign(args);
}

CArgs& CArgs::Assign(const CArgs& other)
{
    if (this != &other) {
        m_Args = other.m_Args;
        m_nExtra = other.m_nExtra;
        m_Command = other.m_Command;
    }
    return *this;
}

CArgs::TArgsCI CArgs::x_Find(const std::string& name) const
{
    // The exact name wins. Otherwise a name that starts with a letter, digit or underscore is
    // tried again with a dash before it, so "in" also finds "-in". Names such as "#1" get no
    // second try.
    TArgsCI it = m_Args.find(name);
    if (it == m_Args.end()  &&  !name.empty()  &&  name[0] != '-'
        &&  (isalnum((unsigned char) name[0])  ||  name[0] == '_')) {
        it = m_Args.find("-" + name);
    }
    return it;
}

bool CArgs::Exist(const std::string& name) const
{
    return x_Find(name) != m_Args.end();
}

const CArgValue& CArgs::operator[](const std::string& name) const
{
    TArgsCI it = x_Find(name);
    if (it != m_Args.end()) {
        return **it;
    }
    if (name.size() > 1  &&  name[0] == '#') {
        // The name was not found, so each path from here on throws; the number is parsed just to
        // choose the message. errno is cleared first because the no-throw conversion returns 0 on
        // failure, and errno is then what tells that failure from a real "#0".
        errno = 0;
        unsigned idx = NStr::StringToUInt(name.substr(1), NStr::fS2N_NoThrow);
        if ((idx == 0  &&  errno != 0)  ||  idx == 0xFFFFFFFFu) {
            THROW_ARG(eInvalidArg,
                      "Asked for an argument with invalid name: \"" + name + "\"");
        }
        if (m_nExtra == 0) {
            THROW_ARG(eInvalidArg, "No \"extra\" (unnamed positional) arguments"
                      " provided, cannot Get: #" + NStr::UIntToString(idx));
        }
        THROW_ARG(eInvalidArg, "\"Extra\" (unnamed positional) arg is"
                  " out-of-range (#1..#" + NStr::SizetToString(m_nExtra)
                  + "): #" + NStr::UIntToString(idx));
    }
    THROW_ARG(eInvalidArg, "Unknown argument requested: \"" + name + "\"");
}

const CArgValue& CArgs::operator[](size_t idx) const
{
    // Unnamed arguments are counted from 1, as CArgs::Add numbers them, so index 0 throws.
    return (*this)["#" + NStr::SizetToString(idx)];
}

std::string& CArgs::Print(std::string& str) const
{
    for (const CRef<CArgValue>& v : m_Args) {
        str += v->GetName();
        // Tested before HasValue, so that not even the presence of a secret shows in the output.
        if (v->m_Flags & kArgValueConfidential) {
            str += ":  <confidential>\n";
        } else if (v->HasValue()) {
            std::string text;
            // Several values of one argument are joined by blanks. Value classes without a list
            // throw from GetStringList, and the single text is printed instead.
            try {
                text = NStr::Join(v->GetStringList(), " ");
            }
            catch (CArgException&) {
                text = v->AsString();
            }
            str += " = `" + text + "'\n";
        } else {
            str += ":  <not assigned>\n";
        }
    }
    return str;
}

// Takes ownership of arg. update replaces a value of the same name, add_value appends to it, and
// with neither a duplicate throws eSynopsis. The reference is taken first, so arg is released on
// the paths that do not store it.
void CArgs::Add(CArgValue* arg, bool update, bool add_value)
{
    CRef<CArgValue> ref(arg);
    bool is_extra = arg->GetName().empty();
    if (is_extra) {
        // An unnamed argument gets the next number: with m_nExtra 2 it becomes "#3". This has to
        // happen before the search and the insertion, as the set is keyed by name and a name must
        // not change inside it.
        arg->m_Name = "#" + NStr::SizetToString(m_nExtra + 1);
    }
    TArgs::iterator it = m_Args.find(arg->GetName());
    if (it != m_Args.end()) {
        if (update) {
            m_Args.erase(it);
        } else if (add_value) {
            // Just the text is passed on to the stored value. Its typed content stays that of the
            // first occurrence.
            const_cast<CArgValue&>(**it).SetStringList().push_back(arg->AsString());
            return;
        } else {
            THROW_ARG(eSynopsis, "Argument with this name is defined already: "
                      + arg->GetName());
        }
    }
    // Counts from 1 in the order of adding. After update has erased the old value, size() no
    // longer includes it, and the new value gets its place at the end.
    arg->m_Ordinal = m_Args.size() + 1;
    m_Args.insert(ref);
    if (is_extra) {
        ++m_nExtra;
    }
}

// Needs the exact stored name; the second try with a dash that Exist makes is not made here, and
// an unknown name is ignored.
void CArgs::Remove(const std::string& name)
{
    TArgs::iterator it = m_Args.find(name);
    if (it != m_Args.end()) {
        m_Args.erase(it);
    }
}

void CArgs::Reset(void)
{
    m_nExtra = 0;
    m_Args.clear();
}

// Leaves out arguments without content: missing optional ones, excluded ones and flags that are
// false. x_CreateArg uses the size of this list to find the next opening argument.
std::vector<CRef<CArgValue> > CArgs::GetAll(void) const
{
    std::vector<CRef<CArgValue> > all;
    for (const CRef<CArgValue>& v : m_Args) {
        if (v->HasValue()) {
            all.push_back(v);
        }
    }
    return all;
}


//////////////////////////////////////////////////////////////////////////////
// CArgDescriptions: declaring

CArgDescriptions::CArgDescriptions(bool auto_help,
                                   CArgErrorHandler* err_handler)
    : m_ArgsType(eRegularArgs), m_nExtra(0), m_nExtraOpt(0),
      m_CurrentGroup(0), m_PositionalMode(ePositionalMode_Strict),
      m_MiscFlags(0), m_UsageWidth(78), m_AutoHelp(auto_help),
      m_ErrorHandler(err_handler ? err_handler : new CArgErrorHandler)
{
    // Gives the usage a name to print until the program sets its own.
    SetUsageContext("VORN_PROGRAM", std::string());
    // Entry 0 is the unnamed group. x_GetGroupIndex gives 0 for an empty name without looking, so
    // this entry has to exist before anything else is added.
    m_ArgGroups.push_back(std::string());
    if (auto_help) {
        AddFlag("h", "Print USAGE and DESCRIPTION;  ignore all other parameters");
    }
    // These two flags are declared whatever auto_help says; auto_help decides about "h" alone.
    // x_CheckAutoHelp tests for the same three names when it raises the help exceptions.
    AddFlag("help", "Print USAGE, DESCRIPTION and ARGUMENTS;"
            " ignore all other parameters");
    AddFlag("xmlhelp", "Print USAGE, DESCRIPTION and ARGUMENTS in XML format;"
            " ignore all other parameters");
}

CArgDescriptions::~CArgDescriptions(void)
{
}

bool CArgDescriptions::VerifyName(const std::string& name, bool extended)
{
    // Empty is valid and stands for the unnamed arguments. Of the other names, "-x" and "a-b"
    // pass, while "-" and "--x" fail. The extended form also accepts a # followed by digits, as in
    // "#12".
    if (name.empty()) {
        return true;
    }
    if (extended  &&  name[0] == '#') {
        for (size_t i = 1; i < name.size(); ++i) {
            if ( !isdigit((unsigned char) name[i]) ) {
                return false;
            }
        }
        return true;
    }
    if (name[0] == '-'  &&  (name.size() == 1  ||  name[1] == '-')) {
        return false;
    }
    for (unsigned char c : name) {
        if ( !isalnum(c)  &&  c != '_'  &&  c != '-' ) {
            return false;
        }
    }
    return true;
}

const char* CArgDescriptions::GetTypeName(EType type)
{
    // Indexed by EType, so the order must follow the enumeration. The names appear in the usage,
    // in error texts and in the XML.
    static const char* kNames[] = { "String", "Boolean", "Int8", "Integer",
        "Real", "File_In", "File_Out", "File_IO", "Directory", "DataSize",
        "DateTime" };
    if (type < 0  ||  type >= k_EType_Size) {
        THROW_ARG(eArgType, "Invalid argument type: k_EType_Size");
    }
    return kNames[type];
}

CArgDescriptions::TArgs::const_iterator
CArgDescriptions::x_Find(const std::string& name, bool* negative) const
{
    // Follows aliases to the real description, or returns end() for an unknown name, for an alias
    // whose target does not exist and for a closed chain. An ill-formed name throws, so callers
    // that try out words from the command line catch CArgException.
    if ( !VerifyName(name) ) {
        THROW_ARG(eInvalidArg, "Invalid argument name: " + name);
    }
    TArgs::const_iterator it = m_Args.find(name);
    // An alias chain that returns to itself ends the search.
    for (size_t hops = 0; it != m_Args.end()  &&  hops <= m_Args.size(); ++hops) {
        const CArgDesc_Alias* alias = s_As<CArgDesc_Alias>(**it);
        if ( !alias ) {
            return it;
        }
        // Overwritten at each step, so after a chain it holds what the last alias said. It is not
        // touched when name is no alias, and the caller has to set it to false beforehand.
        if (negative) {
            *negative = alias->GetNegativeFlag();
        }
        it = m_Args.find(alias->GetAliasedName());
    }
    return m_Args.end();
}

bool CArgDescriptions::Exist(const std::string& name) const
{
    return x_Find(name) != m_Args.end();
}

void CArgDescriptions::x_AddDesc(CArgDesc* arg)
{
    // Owns the description from the first line on, so a duplicate name does not leak it. arg and
    // name remain usable after the move below, as only the pointer changes hands.
    std::unique_ptr<CArgDesc> desc(arg);
    const std::string& name = arg->GetName();
    // Exist alone is not enough: for an alias whose target has not been declared it returns false
    // although the name is taken. The direct search catches that case.
    if (Exist(name)  ||  m_Args.find(name) != m_Args.end()) {
        THROW_ARG(eSynopsis, "Argument with this name is already defined: "
                  + name);
    }
    arg->SetGroup(m_CurrentGroup);
    // Sorts the name into the list that parsing and usage work from: keys and flags in order of
    // declaration, opening and positional arguments by place. Aliases and the unnamed description
    // go into none; they are found through m_Args.
    if (s_As<CArgDescSynopsis>(*arg)  ||  s_As<CArgDesc_Flag>(*arg)) {
        m_KeyFlagArgs.push_back(name);
    } else if ( !s_As<CArgDesc_Alias>(*arg)  &&  !name.empty() ) {
        std::vector<std::string>& list =
            s_As<CArgDesc_Opening>(*arg) ? m_OpeningArgs : m_PosArgs;
        if (s_As<CArgDescOptional>(*arg)) {
            list.push_back(name);
        } else {
            // A mandatory argument goes before the first optional one, since values are assigned
            // by position. With a mandatory and b optional in the list, adding mandatory c gives
            // a, c, b. Optional arguments keep to the end in order of declaration.
            std::vector<std::string>::iterator pos = list.begin();
            for ( ;  pos != list.end();  ++pos) {
                TArgs::const_iterator d = m_Args.find(*pos);
                if (d != m_Args.end()  &&  s_As<CArgDescOptional>(**d)) {
                    break;
                }
            }
            list.insert(pos, name);
        }
    }
    // Collects the letters of one-letter keys whose value may follow directly, as in "-d5". The
    // parser looks the first letter of an unknown name up in this string.
    if (name.size() == 1  &&  s_As<CArgDescSynopsis>(*arg)
        &&  (arg->GetFlags() & fOptionalSeparator)) {
        m_NoSeparator += name;
    }
    arg->SetErrorHandler(m_ErrorHandler.GetPointer());
    m_Args.insert(std::move(desc));
}

void CArgDescriptions::AddKey(const std::string& name,
                              const std::string& synopsis,
                              const std::string& comment, EType type,
                              TFlags flags)
{
    x_AddDesc(new CArgDesc_Key(name, comment, type, flags, synopsis));
}

void CArgDescriptions::AddOptionalKey(const std::string& name,
                                      const std::string& synopsis,
                                      const std::string& comment, EType type,
                                      TFlags flags)
{
    x_AddDesc(new CArgDesc_KeyOpt(name, comment, type, flags, synopsis));
}

void CArgDescriptions::AddDefaultKey(const std::string& name,
                                     const std::string& synopsis,
                                     const std::string& comment, EType type,
                                     const std::string& default_value,
                                     TFlags flags, const std::string& env_var,
                                     const char* display_value)
{
    x_AddDesc(new CArgDesc_KeyDef(name, comment, type, flags, synopsis,
                                  default_value, env_var, display_value));
}

void CArgDescriptions::AddFlag(const std::string& name,
                               const std::string& comment, bool set_value,
                               TFlags)
{
    x_AddDesc(new CArgDesc_Flag(name, comment, set_value));
}

void CArgDescriptions::AddPositional(const std::string& name,
                                     const std::string& comment, EType type,
                                     TFlags flags)
{
    x_AddDesc(new CArgDesc_Pos(name, comment, type, flags));
}

void CArgDescriptions::AddOptionalPositional(const std::string& name,
                                             const std::string& comment,
                                             EType type, TFlags flags)
{
    x_AddDesc(new CArgDesc_PosOpt(name, comment, type, flags));
}

void CArgDescriptions::AddDefaultPositional(const std::string& name,
                                            const std::string& comment,
                                            EType type,
                                            const std::string& default_value,
                                            TFlags flags,
                                            const std::string& env_var,
                                            const char* display_value)
{
    x_AddDesc(new CArgDesc_PosDef(name, comment, type, flags, default_value,
                                  env_var, display_value));
}

void CArgDescriptions::AddOpening(const std::string& name,
                                  const std::string& comment, EType type,
                                  TFlags flags)
{
    x_AddDesc(new CArgDesc_Opening(name, comment, type, flags));
}

void CArgDescriptions::AddExtra(unsigned n_mandatory, unsigned n_optional,
                                const std::string& comment, EType type,
                                TFlags flags)
{
    if ( !n_mandatory  &&  !n_optional ) {
        THROW_ARG(eSynopsis, "Number of extra arguments cannot be zero");
    }
    if (n_mandatory > 4096) {
        THROW_ARG(eSynopsis, "Number of mandatory extra arguments is too big");
    }
    // Both forms use the empty name, so a second AddExtra throws as a duplicate. The class chosen
    // tells the usage whether to write the unnamed arguments in brackets.
    if (n_mandatory) {
        x_AddDesc(new CArgDesc_Pos(std::string(), comment, type, flags));
    } else {
        x_AddDesc(new CArgDesc_PosOpt(std::string(), comment, type, flags));
    }
    m_nExtra = n_mandatory;
    m_nExtraOpt = n_optional;
}

// The target need not exist yet; it is looked up when the alias is used. Until then Exist is false
// for the alias too.
void CArgDescriptions::AddAlias(const std::string& alias,
                                const std::string& arg_name)
{
    x_AddDesc(new CArgDesc_Alias(alias, arg_name, std::string()));
}

void CArgDescriptions::AddNegatedFlagAlias(const std::string& alias,
                                           const std::string& arg_name,
                                           const std::string& comment)
{
    // Here the flag must be declared before the alias, as its kind is checked at once. Another
    // alias of the flag is accepted as arg_name, since x_Find follows it.
    TArgs::const_iterator it = x_Find(arg_name);
    if (it == m_Args.end()  ||  !s_As<CArgDesc_Flag>(**it)) {
        THROW_ARG(eArgType, "Attempt to negate a non-flag argument: " + arg_name);
    }
    x_AddDesc(new CArgDesc_Alias(alias, arg_name, comment, true));
}

void CArgDescriptions::AddDependencyGroup(CArgDependencyGroup* dep_group)
{
    m_DependencyGroups.insert(CConstRef<CArgDependencyGroup>(dep_group));
}

void CArgDescriptions::SetConstraint(const std::string& name,
                                     const CArgAllow* constraint,
                                     EConstraintNegate negate)
{
    // Keeps the constraint alive across the lookup and releases it if the name is unknown or
    // ill-formed, so a caller may pass a newly allocated object without further care.
    CConstRef<CArgAllow> hold(constraint);
    TArgs::const_iterator it = x_Find(name);
    if (it == m_Args.end()) {
        THROW_ARG(eConstraint,
                  "Attempt to set constraint for undescribed argument: " + name);
    }
    (*it)->SetConstraint(constraint, negate);
}

void CArgDescriptions::SetConstraint(const std::string& name,
                                     const CArgAllow& constraint,
                                     EConstraintNegate negate)
{
    // The description needs a shared object that lives as long as it does, and a reference gives
    // no such promise; hence the copy, which the other overload takes over.
    CArgAllow* clone = constraint.Clone();
    if ( !clone ) {
        THROW_ARG(eConstraint, "Clone method not implemented for: " + name);
    }
    SetConstraint(name, clone, negate);
}

void CArgDescriptions::SetDependency(const std::string& arg1, EDependency dep,
                                     const std::string& arg2)
{
    // Exclusion works in both directions, so it is stored twice; a requirement is stored once,
    // since arg2 may well be given without arg1. The names are not checked here.
    m_Dependencies.insert(std::make_pair(arg1, std::make_pair(arg2, dep)));
    if (dep == eExcludes) {
        m_Dependencies.insert(std::make_pair(arg2, std::make_pair(arg1, dep)));
    }
}

// Compares without regard to case from entry 1 on, since 0 is the unnamed group. For an unknown
// name it returns the size of the list, which is one past the end; SetCurrentGroup takes that as
// the sign to append.
size_t CArgDescriptions::x_GetGroupIndex(const std::string& group) const
{
    if (group.empty()) {
        return 0;
    }
    for (size_t i = 1; i < m_ArgGroups.size(); ++i) {
        if (NStr::CompareNocase(m_ArgGroups[i], group) == 0) {
            return i;
        }
    }
    return m_ArgGroups.size();
}

void CArgDescriptions::SetCurrentGroup(const std::string& group)
{
    // Arguments added from now on belong to this group, up to the next call. An empty name goes
    // back to the unnamed group.
    m_CurrentGroup = x_GetGroupIndex(group);
    if (m_CurrentGroup >= m_ArgGroups.size()) {
        m_ArgGroups.push_back(group);
        m_CurrentGroup = m_ArgGroups.size() - 1;
    }
}

void CArgDescriptions::SetErrorHandler(const std::string& name,
                                       CArgErrorHandler* err_handler)
{
    // Releases a newly made handler if the lookup throws or finds nothing.
    CRef<CArgErrorHandler> hold(err_handler);
    TArgs::const_iterator it = x_Find(name);
    if (it == m_Args.end()) {
        THROW_ARG(eInvalidArg,
                  "Attempt to set error handler for undescribed argument: " + name);
    }
    (*it)->SetErrorHandler(err_handler);
}

void CArgDescriptions::Delete(const std::string& name)
{
    // An alias is followed, so deleting by an alias removes the argument it stands for.
    TArgs::const_iterator it = x_Find(name);
    if (it == m_Args.end()) {
        THROW_ARG(eSynopsis, "Argument description is not found");
    }
    // A copy and not a reference, because the name lives in the description that the next line
    // destroys.
    std::string target = (*it)->GetName();
    m_Args.erase(it);
    if (target == "h") {
        m_AutoHelp = false;
    }
    // The empty name stands for the unnamed arguments, which are in no name list; their counts are
    // cleared instead, so that none are expected or accepted.
    if (target.empty()) {
        m_nExtra = m_nExtraOpt = 0;
        return;
    }
    std::list<std::string>::iterator kf =
        std::find(m_KeyFlagArgs.begin(), m_KeyFlagArgs.end(), target);
    if (kf != m_KeyFlagArgs.end()) {
        m_KeyFlagArgs.erase(kf);
        return;
    }
    std::vector<std::string>::iterator pos =
        std::find(m_PosArgs.begin(), m_PosArgs.end(), target);
    if (pos != m_PosArgs.end()) {
        m_PosArgs.erase(pos);
    }
}

void CArgDescriptions::SetUsageContext(const std::string& usage_name,
                                       const std::string& usage_description,
                                       bool usage_sort_args,
                                       size_t usage_width)
{
    m_UsageName = usage_name;
    m_UsageDescription = usage_description;
    if (usage_sort_args) {
        m_MiscFlags |= fMisc_SortArgs;
    } else {
        m_MiscFlags &= ~fMisc_SortArgs;
    }
    // Below 30 columns the indents used by the usage printer would leave little room for text, so
    // the width is raised with a warning instead of failing.
    if (usage_width < 30) {
        ERR_POST_XX(kArgsErrCode, 23, Warning
                    << "CArgDescriptions::SetUsageContext() -- usage_width="
                    << usage_width << " adjusted to " << 30);
        usage_width = 30;
    }
    m_UsageWidth = usage_width;
}

void CArgDescriptions::SetDetailedDescription(const std::string& usage_description)
{
    m_DetailedDescription = usage_description;
}

void CArgDescriptions::PrintUsageIfNoArgs(bool do_print)
{
    if (do_print) {
        m_MiscFlags |= fMisc_UsageIfNoArgs;
    } else {
        m_MiscFlags &= ~fMisc_UsageIfNoArgs;
    }
}

void CArgDescriptions::SetArgsType(EArgSetType args_type)
{
    m_ArgsType = args_type;
    // For a CGI program the checks below look at what has been declared so far, so this has to be
    // called after the last Add call to be of use. Keys remain as the one kind allowed; the
    // built-in help flags are exempt.
    if (args_type != eCgiArgs) {
        return;
    }
    if ( !m_PosArgs.empty() ) {
        THROW_ARG(eInvalidArg, "CGI application cannot have positional"
                  " arguments, name of the offending argument: '"
                  + m_PosArgs.front() + "'.");
    }
    for (const auto& d : m_Args) {
        const std::string& n = d->GetName();
        if (s_As<CArgDesc_Flag>(*d)  &&  n != "help"  &&  n != "xmlhelp"
            &&  !(n == "h"  &&  m_AutoHelp)) {
            THROW_ARG(eInvalidArg, "CGI application cannot have flag"
                      " arguments, name of the offending flag: '" + n + "'.");
        }
    }
    if (m_nExtra  ||  m_nExtraOpt) {
        THROW_ARG(eInvalidArg,
                  "CGI application cannot have unnamed positional arguments.");
    }
}


//////////////////////////////////////////////////////////////////////////////
// CArgDescriptions: parsing

void CArgDescriptions::x_CheckAutoHelp(const std::string& arg) const
{
    // Help requests travel as exceptions, so they end the parsing wherever it stands and reach the
    // caller with the kind of help in the error code. "-h" counts only while m_AutoHelp is set;
    // otherwise it is an ordinary name.
    if (arg.size() < 2  ||  arg[0] != '-') {
        return;
    }
    std::string rest = arg.substr(1);
    if (rest == "h"  &&  m_AutoHelp) {
        throw CArgHelpException(DIAG_COMPILE_INFO, 0, CArgHelpException::eHelp,
                                std::string());
    }
    if (rest == "help") {
        throw CArgHelpException(DIAG_COMPILE_INFO, 0,
                                CArgHelpException::eHelpFull, std::string());
    }
    if (rest == "xmlhelp") {
        throw CArgHelpException(DIAG_COMPILE_INFO, 0,
                                CArgHelpException::eHelpXml, std::string());
    }
}

void CArgDescriptions::x_PreCheck(void) const
{
    // Required unnamed arguments fill up after the named ones. If a named one were optional, a
    // word could belong to either, so the combination is refused.
    if (m_nExtra) {
        for (const std::string& name : m_PosArgs) {
            TArgs::const_iterator d = m_Args.find(name);
            if (d != m_Args.end()  &&  s_As<CArgDesc_PosOpt>(**d)) {
                THROW_ARG(eSynopsis, "Having both optional named and required"
                          " unnamed positional arguments is prohibited");
            }
        }
    }
    // A one-letter key that may lack a separator clashes with longer names that begin with its
    // letter: with such a key d, "-dbname" could mean the argument dbname or the value bname for
    // d. It is an error unless d has fOptionalSeparatorAllowConflict.
    for (const auto& d : m_Args) {
        const std::string& name = d->GetName();
        if (name.size() > 1
            &&  m_NoSeparator.find(name[0]) != std::string::npos) {
            TArgs::const_iterator one = m_Args.find(name.substr(0, 1));
            if (one != m_Args.end()
                &&  ((*one)->GetFlags() & fOptionalSeparator)
                &&  !((*one)->GetFlags() & fOptionalSeparatorAllowConflict)) {
                std::string c = name.substr(0, 1);
                THROW_ARG(eInvalidArg, "'" + c + "' argument allowed to contain"
                          " no separator conflicts with '" + name + "' argument."
                          " To allow such conflicts, add"
                          " CArgDescriptions::fOptionalSeparatorAllowConflict"
                          " flag into description of '" + c + "'.");
            }
        }
        // Tries the defaults while the program starts, so a bad one shows on every run and not
        // only when the argument is left out.
        try {
            d->VerifyDefault();
        }
        catch (CException& e) {
            THROW_ARG_PREV(e, eConstraint, "Invalid default argument value");
        }
        catch (std::exception& e) {
            THROW_ARG(eConstraint, std::string("Invalid default value: ") + e.what());
        }
    }
}

CArgs* CArgDescriptions::CreateArgs(const CVornArguments& args) const
{
    // Ends the effect of the last SetCurrentGroup: arguments declared after parsing start in the
    // unnamed group again. The method is const for its callers, hence the cast.
    const_cast<CArgDescriptions*>(this)->SetCurrentGroup(std::string());
    x_PreCheck();
    std::unique_ptr<CArgs> result(new CArgs);
    // A single word after the program name may be a help request. It is not parsed in the normal
    // way for a CGI program, and the empty result is returned without the final checks.
    if (m_ArgsType == eCgiArgs  &&  args.Size() == 2) {
        x_CheckAutoHelp(args[1]);
        return result.release();
    }
    // Counts positional words. eNoLimit means that none has been seen, which is the state in which
    // words with a dash are taken as keys and flags; x_CreateArg sets it to 0 at the first plain
    // word.
    unsigned n_plain = eNoLimit;
    for (size_t i = 1; i < args.Size(); ) {
        bool have_arg2 = i + 1 < args.Size();
        // Returns true when the second word was used as the value of the first, and both are then
        // passed over.
        if (x_CreateArg(args[i], have_arg2,
                        have_arg2 ? args[i + 1] : std::string(),
                        &n_plain, *result)) {
            i += 2;
        } else {
            ++i;
        }
    }
    // With keys and flags alone the marker is still there; it has to become a real 0 before
    // x_PostCheck compares it with the number of positional arguments.
    if (n_plain == eNoLimit) {
        n_plain = 0;
    }
    x_PostCheck(*result, n_plain, ePostCheck_CreateArgs);
    return result.release();
}

bool CArgDescriptions::x_CreateArg(const std::string& arg1, bool have_arg2,
                                   const std::string& arg2, unsigned* n_plain,
                                   CArgs& args) const
{
    bool is_keyflag = false;
    std::string name;
    bool loose = m_PositionalMode == ePositionalMode_Loose;
    // In strict mode this block is passed over once a positional word has been seen, so from then
    // on even "-x" is a positional value. In loose mode each word is looked at again.
    if (*n_plain == eNoLimit  ||  loose) {
        // The separator is consumed and stores nothing. In strict mode it makes the remaining
        // words positional whatever they begin with.
        if (arg1 == "--") {
            if (*n_plain == eNoLimit) {
                *n_plain = 0;
            }
            return false;
        }
        // Opening arguments come first on the line, so the number of values stored so far is the
        // index of the next one. With two declared and one stored, given is 1 and the second is
        // due.
        size_t given = args.GetAll().size();
        // A lone "-" is too short to be a key and is handled as a plain value; file arguments read
        // it as a standard stream.
        if (arg1.size() > 1  &&  arg1[0] == '-') {
            name = arg1.substr(1);
            bool found = false;
            try {
                found = Exist(name);
            }
            catch (CArgException&) {
            }
            // A word with a dash that names nothing may be the value of an opening argument that
            // is still due, for example "-5" for a number. A declared key or flag takes
            // precedence.
            if ( !found  &&  given < m_OpeningArgs.size() ) {
                return x_CreateArg(arg1, m_OpeningArgs[given], have_arg2, arg2,
                                   *n_plain, args);
            }
            // For "-in=a.txt" the name to look up is "in". The whole word is passed on besides,
            // and the other x_CreateArg takes the value from it.
            std::string::size_type eq = name.find('=');
            if (eq != std::string::npos) {
                name = name.substr(0, eq);
            }
            // Loose mode treats an unknown "-foo" as a positional value, whereas strict mode keeps
            // it as a key and lets the other overload report it as unknown.
            if (loose) {
                bool ok = false;
                try {
                    ok = Exist(name)  &&  VerifyName(name);
                }
                catch (CArgException&) {
                }
                if ( !ok  &&  *n_plain == eNoLimit ) {
                    *n_plain = 0;
                }
                is_keyflag = *n_plain == eNoLimit  ||  ok;
            } else {
                is_keyflag = *n_plain == eNoLimit;
            }
        } else {
            // Does not touch n_plain, so keys and flags may still follow the opening arguments.
            if (given < m_OpeningArgs.size()) {
                return x_CreateArg(arg1, m_OpeningArgs[given], have_arg2, arg2,
                                   *n_plain, args);
            }
            if (*n_plain == eNoLimit) {
                *n_plain = 0;
            }
        }
    }
    if (is_keyflag) {
        return x_CreateArg(arg1, name, have_arg2, arg2, *n_plain, args);
    }
    unsigned P = (unsigned) m_PosArgs.size();
    // Words beyond the named positional arguments get the empty name, under which AddExtra stored
    // the description of the unnamed ones.
    std::string pos_name = *n_plain < P ? m_PosArgs[*n_plain] : std::string();
    ++*n_plain;
    // With two named, one required and one optional unnamed argument limit is 3; the fourth word
    // passes, as 4 is not above 3 + 1, and the fifth throws. Uint8 keeps the sum from wrapping.
    // For an m_nExtraOpt with all bits set the complement is 0, the first condition fails and
    // there is no upper limit.
    Uint8 limit = (Uint8) P + m_nExtra;
    if (limit < (Uint8) (unsigned) ~m_nExtraOpt
        &&  *n_plain > limit + m_nExtraOpt) {
        THROW_ARG(eSynopsis, "Too many positional arguments ("
                  + NStr::UIntToString(*n_plain) + "), the offending value: "
                  + arg1);
    }
    return x_CreateArg(arg1, pos_name, have_arg2, arg2, *n_plain, args);
}

// Reads a confidential value from the terminal with echo off.
static std::string s_ReadConfidential(const std::string& prompt,
                                      bool from_stdin)
{
    // The terminal is opened directly, so the prompt works even when standard input and output are
    // redirected. O_RDWR is needed as the prompt is written and the answer read through the same
    // descriptor. Without a terminal the value comes back empty.
    int fd = from_stdin ? STDIN_FILENO : open("/dev/tty", O_RDWR);
    if (fd < 0) {
        return std::string();
    }
    if ( !from_stdin ) {
        ssize_t w = write(fd, prompt.data(), prompt.size());
        (void) w;
    }
    struct termios saved;
    // Fails when the descriptor is no terminal, for example with piped standard input; echo is
    // then left alone and the line is simply read.
    bool have_tty = tcgetattr(fd, &saved) == 0;
    if (have_tty) {
        struct termios quiet = saved;
        quiet.c_lflag &= ~ECHO;
        tcsetattr(fd, TCSANOW, &quiet);
    }
    std::string value;
    char c;
    // One byte at a time, so that nothing after the end of the line is taken from standard input.
    // End of input or a read error ends the value as well.
    while (read(fd, &c, 1) == 1) {
        if (c == '\n'  ||  c == '\r') {
            break;
        }
        if (c == '\b'  &&  from_stdin) {
            if ( !value.empty() ) value.erase(value.size() - 1);
            continue;
        }
        value += c;
    }
    if (have_tty) {
        // The saved settings have to be put back on the way out, or the user's terminal would stay
        // without echo after the program.
        tcsetattr(fd, TCSANOW, &saved);
    }
    if ( !from_stdin ) {
        // The user's own Enter was not echoed, so the line is ended here. The descriptor is closed
        // because it was opened above; standard input stays open.
        ssize_t w = write(fd, "\n", 1);
        (void) w;
        close(fd);
    }
    return value;
}

bool CArgDescriptions::x_CreateArg(const std::string& arg1,
                                   const std::string& name_in, bool have_arg2,
                                   const std::string& arg2, unsigned n_plain,
                                   CArgs& args, bool update,
                                   CArgValue** new_value) const
{
    if (new_value) {
        *new_value = 0;
    }
    std::string name = name_in;
    bool negative = false;
    TArgs::const_iterator it = m_Args.end();
    // A name with characters that no argument may have throws. It can still be a one-letter key
    // with its value attached, such as "d./x" for a key d, so the error is passed on only if the
    // first letter is no such key.
    try {
        it = x_Find(name, &negative);
    }
    catch (CArgException&) {
        if (name.empty()  ||  m_NoSeparator.find(name[0]) == std::string::npos) {
            throw;
        }
    }
    bool no_separator = false;
    char confidential = 0;
    if (it == m_Args.end()) {
        // Handles "-pass-file" and "-pass-verbatim", the forms x_PrintComment offers for a
        // confidential key pass. They are not declared by themselves: the name is split at its
        // first dash and the part before it is looked up.
        std::string::size_type dash = name.find('-');
        if (dash != std::string::npos  &&  dash != 0) {
            std::string prefix = name.substr(0, dash);
            std::string suffix = name.substr(dash + 1);
            if (NStr::CompareNocase(suffix, "file") == 0
                ||  NStr::CompareNocase(suffix, "verbatim") == 0) {
                try {
                    it = x_Find(prefix, &negative);
                }
                catch (CArgException&) {
                    it = m_Args.end();
                }
                if (it != m_Args.end()) {
                    if ((*it)->GetFlags() & fConfidential) {
                        // Becomes 'f' for file or 'v' for verbatim, whatever the case typed.
                        // Together with 'c', set below for the bare name, it decides where the
                        // value comes from; 0 means an ordinary argument.
                        confidential = (char) tolower((unsigned char) suffix[0]);
                    }
                    name = prefix;
                }
            }
        }
        // The value is attached to a one-letter key: "d5" is not declared, d is, so the
        // description of d is used and the value is cut from the word further down. Declared names
        // were tried earlier, so they win over this reading.
        if (it == m_Args.end()  &&  !name.empty()
            &&  m_NoSeparator.find(name[0]) != std::string::npos) {
            it = m_Args.find(name.substr(0, 1));
            if (it != m_Args.end()) {
                no_separator = true;
            }
        }
        if (it == m_Args.end()) {
            if (name.empty()) {
                THROW_ARG(eInvalidArg, "Unexpected extra argument, at position # "
                          + NStr::UIntToString(n_plain));
            }
            THROW_ARG(eInvalidArg, "Unknown argument: \"" + name + "\"");
        }
    } else if ((*it)->GetFlags() & fConfidential) {
        // A confidential argument given by its plain name is asked for at the terminal. A value
        // written after "=" is not used, since the code that splits it off is skipped when
        // confidential is set.
        confidential = 'c';
    }
    const CArgDesc& desc = **it;
    // A help flag raises its exception here, so an error in a word before it is reported first,
    // while the words after it are not looked at.
    if (s_As<CArgDesc_Flag>(desc)) {
        x_CheckAutoHelp(arg1);
    }
    // Right for positional and opening arguments, where the word is the value; flags ignore it.
    // For a key one of the branches below replaces it.
    std::string value = arg1;
    bool arg2_used = false;
    const CArgDescSynopsis* key = s_As<CArgDescSynopsis>(desc);
    if (key  &&  !confidential) {
        // The position of a possible "=": for "-in=a.txt" with the name in it is 1 + 2 = 3, and
        // the value starts at 4. With fMandatorySeparator anything without "=" there is an error.
        std::string::size_type npos = 1 + desc.GetName().size();
        if ( !no_separator  &&  arg1.size() > npos  &&  arg1[npos] == '=' ) {
            value = arg1.substr(npos + 1);
            key = 0;   // value found; nothing more to take
        } else if (desc.GetFlags() & fMandatorySeparator) {
            THROW_ARG(eInvalidArg, "Invalid argument: " + arg1);
        } else if ((desc.GetFlags() & fOptionalSeparator)
                   &&  desc.GetName().size() == 1  &&  arg1.size() > 2) {
            no_separator = true;
        }
    }
    if (no_separator) {
        // Cut from the whole word and not from name, which ends at the first "=". So "-dx=5" for a
        // key d gives the value "x=5".
        value = arg1.substr(2);
        key = 0;
    }
    // Still a key without a value, so it takes the next word, even one that begins with a dash.
    // The 'c' case reads from the terminal instead and must not use up a word.
    if (key  &&  confidential != 'c') {
        if (have_arg2) {
            value = arg2;
            arg2_used = true;
        } else if (update) {
            // With update set, a key that comes without a value goes back to its default,
            // replacing what was stored under its name; otherwise the missing value is an error.
            CArgValue* def = desc.ProcessDefault();
            if (def) {
                args.Add(def, true, false);
            }
            return false;
        } else {
            THROW_ARG(eNoArg, s_ArgExptMsg(arg1, "Value is missing",
                                           std::string()));
        }
    }
    switch (confidential) {
    case 'c':
        value = s_ReadConfidential("Please enter value of parameter '"
                                   + desc.GetName() + "': ", false);
        break;
    case 'f':
        // "-" reads one line from standard input, without a prompt and with echo off if that is a
        // terminal. Any other value is the name of a file whose whole content is the secret.
        if (value == "-") {
            value = s_ReadConfidential(std::string(), true);
        } else {
            CArg_InputFile file(desc.GetName(), value, fBinary);
            std::istream& in = file.AsInputFile(fBinary);
            std::string content((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
            // Editors and shell commands usually end a file with a newline that is not part of the
            // secret, so line ends are removed from the end. Those inside the content are kept.
            while ( !content.empty()  &&  (content.back() == '\n'
                                           ||  content.back() == '\r') ) {
                content.pop_back();
            }
            value = content;
        }
        break;
    default:
        break;
    }

    CRef<CArgValue> arg_value;
    // A negated alias gives the value the flag has when it is absent. For an ordinary flag that is
    // false.
    if (negative  &&  s_As<CArgDesc_Flag>(desc)) {
        arg_value.Reset(desc.ProcessDefault());
    } else {
        try {
            arg_value.Reset(desc.ProcessArgument(value));
        }
        catch (CArgException&) {
            // The handler of the argument is asked first, then that of the whole set. HandleError
            // either throws or returns a replacement; null means that the argument is to be
            // ignored.
            const CArgErrorHandler* h = desc.GetErrorHandler();
            if ( !h ) {
                h = m_ErrorHandler.GetPointer();
            }
            arg_value.Reset(h->HandleError(desc, value));
        }
    }
    if (arg_value) {
        if (new_value) {
            *new_value = arg_value.GetPointer();
        }
        // Flags are no CArgDescMandatory, so the cast gives null and a flag given twice is
        // reported as a duplicate. With fAllowMultiple a repeated argument adds its text to the
        // value already stored.
        const CArgDescMandatory* m = s_As<CArgDescMandatory>(desc);
        args.Add(arg_value.GetPointer(), update,
                 m  &&  (m->GetFlags() & fAllowMultiple));
    }
    return arg2_used;
}

bool CArgDescriptions::x_IsMultiArg(const std::string& name) const
{
    // Aliases are not followed: for the name of an alias the cast below fails and the answer is
    // false.
    TArgs::const_iterator it = m_Args.find(name);
    if (it == m_Args.end()) {
        return false;
    }
    const CArgDescMandatory* m = s_As<CArgDescMandatory>(**it);
    return m  &&  (m->GetFlags() & fAllowMultiple);
}

void CArgDescriptions::x_PostCheck(CArgs& args, unsigned n_plain,
                                   EPostCheckCaller caller) const
{
    // Has to come first, because the defaults stored at the end of this function would make the
    // set non-empty.
    if ((m_MiscFlags & fMisc_UsageIfNoArgs)  &&  args.IsEmpty()) {
        throw CArgHelpException(DIAG_COMPILE_INFO, 0, CArgHelpException::eHelp,
                                std::string());
    }
    std::map<std::string, std::string> required;
    std::set<std::string> excluded;
    unsigned req_max = 0, exc_max = 0;
    std::string req_by, exc_by;
    // Gives 3 for "#3" and 0 for a named argument; 0 then means that no unnamed argument is
    // concerned.
    auto extra_no = [](const std::string& b) -> unsigned {
        return b.size() > 1  &&  b[0] == '#'
            ? NStr::StringToUInt(b.substr(1), NStr::fS2N_NoThrow) : 0;
    };
    for (const auto& dep : m_Dependencies) {
        const std::string& a = dep.first;
        // A dependency counts only if its first argument really has a value, so a flag that is
        // false does not trigger it.
        if ( !args.Exist(a)  ||  !args[a].HasValue() ) {
            continue;
        }
        const std::string& b = dep.second.first;
        if (dep.second.second == eRequires) {
            // insert keeps the first entry, so if several arguments require b, the message below
            // names the first of them.
            required.insert(std::make_pair(b, a));
            unsigned n = extra_no(b);
            if (n > req_max) { req_max = n; req_by = a; }
        } else {
            if (args.Exist(b)  &&  args[b].HasValue()) {
                THROW_ARG(eConstraint,
                          s_ArgExptMsg(b, "Incompatible with argument", a));
            }
            excluded.insert(b);
            unsigned n = extra_no(b);
            if (n > exc_max) { exc_max = n; exc_by = a; }
        }
    }
    // Unnamed arguments are numbered without gaps, so having #4 means having #2 as well. An
    // argument that requires #4 therefore cannot be combined with one that excludes #2, and the
    // user could not satisfy both.
    if (req_max  &&  exc_max  &&  req_max >= exc_max) {
        THROW_ARG(eSynopsis, "Conflicting dependencies on unnamed positional"
                  " arguments: " + req_by + " requires #"
                  + NStr::UIntToString(req_max) + ", " + exc_by + " excludes #"
                  + NStr::UIntToString(exc_max));
    }
    unsigned n_extra = std::max(m_nExtra, req_max);
    if (exc_max) {
        n_extra = std::max(n_extra, exc_max - 1);
    }
    // Opening arguments have no defaults to fall back on here, so their presence is checked by
    // name before the rest.
    for (const std::string& name : m_OpeningArgs) {
        if ( !args.Exist(name) ) {
            THROW_ARG(eNoArg, "Opening argument not provided: " + name);
        }
    }
    unsigned P = (unsigned) m_PosArgs.size();
    // With two named positional arguments and three required unnamed ones, three words give 3 >= 2
    // and 3 < 5, and the message counts 3 - 2 = 1. With fewer words than named arguments the
    // missing name is reported instead, by ProcessDefault below.
    if (n_plain >= P  &&  n_plain < P + n_extra) {
        THROW_ARG(eNoArg, "Too few (" + NStr::UIntToString(n_plain - P)
                  + ") unnamed positional arguments. Must define at least "
                  + NStr::UIntToString(n_extra));
    }
    // Keys and flags come before positional arguments, so of several missing arguments a key is
    // reported first.
    std::vector<const CArgDesc*> todo;
    for (const std::string& name : m_KeyFlagArgs) {
        TArgs::const_iterator d = m_Args.find(name);
        if (d != m_Args.end()) todo.push_back(d->get());
    }
    for (const std::string& name : m_PosArgs) {
        TArgs::const_iterator d = m_Args.find(name);
        if (d != m_Args.end()) todo.push_back(d->get());
    }
    // Must run before the loop below: after it each declared key, flag and positional argument
    // exists in args, and a group could no longer tell given from missing ones.
    for (const auto& g : m_DependencyGroups) {
        g->Evaluate(args);
    }
    for (const CArgDesc* d : todo) {
        const std::string& name = d->GetName();
        if (args.Exist(name)) {
            continue;
        }
        std::map<std::string, std::string>::const_iterator r = required.find(name);
        // Checked before the default is taken, so a required argument has to be given by the user
        // even if it has a default.
        if (r != required.end()) {
            THROW_ARG(eConstraint, s_ArgExptMsg(name,
                      "Must be specified, as it is required by argument",
                      r->second));
        }
        if (excluded.count(name)) {
            // Stored in place of the default, which would otherwise look like a value that was
            // chosen together with the excluding argument.
            args.Add(new CArg_ExcludedValue(name));
            continue;
        }
        try {
            CArgValue* v = d->ProcessDefault();
            if (v) {
                args.Add(v);
            }
        }
        catch (CArgException&) {
            // A CGI program gets its arguments in steps, so a missing value is tolerated until the
            // call that passes ePostCheck_CgiEntries.
            if (m_ArgsType != eCgiArgs  ||  caller == ePostCheck_CgiEntries) {
                throw;
            }
        }
    }
}


//////////////////////////////////////////////////////////////////////////////
// Usage text

class CArgDescriptions::CPrintUsage
{
public:
    // Chooses and sorts the arguments once; the Add methods then append lines to arr in that
    // order. Pointers to the descriptions are kept, so the object must not outlive desc or a
    // change to it.
    explicit CPrintUsage(const CArgDescriptions& desc);
    void AddSynopsis(std::list<std::string>& arr, const std::string& intro,
                     const std::string& prefix,
                     const std::string& first_prefix = "  ") const;
    void AddDescription(std::list<std::string>& arr, bool detailed) const;
    void AddDetails(std::list<std::string>& arr) const;
    /// The entry of the command `cmd` whose descriptions these are: name
    /// (and alias) padded to `width`, then the usage description; detailed
    /// also the synopsis.
    void AddCommandDescription(std::list<std::string>& arr,
                               const std::string& cmd,
                               const std::map<std::string, std::string>* aliases,
                               size_t width, bool detailed) const;

private:
    const CArgDescriptions&       m_Desc;
    std::list<const CArgDesc*>    m_Args;
};

static void s_CommentBody(std::list<std::string>& arr, const std::string& s,
                          size_t width)
{
    // Indents the first line and the following ones alike by three blanks, so descriptions stand
    // out from the argument heads above them.
    static const std::string kIndent("   ");
    NStr::Wrap(s, width, arr, NStr::fWrap_Hyphen, &kIndent, &kIndent);
}

CArgDescriptions::CPrintUsage::CPrintUsage(const CArgDescriptions& desc)
    : m_Desc(desc)
{
    auto find = [&](const std::string& name) -> const CArgDesc* {
        TArgs::const_iterator it = desc.m_Args.find(name);
        return it == desc.m_Args.end() ? 0 : it->get();
    };
    // The null test covers a name that stands in a list without a description in m_Args.
    auto visible = [](const CArgDesc* d) {
        return d  &&  !(d->GetFlags() & fHidden);
    };
    std::list<const CArgDesc*> front, back;
    for (const std::string& n : desc.m_OpeningArgs) {
        if (visible(find(n))) front.push_back(find(n));
    }
    // Unsorted, keys and flags keep their order of declaration. Sorted, the help flags come first,
    // before even the opening arguments, then mandatory keys, flags and optional keys.
    if ( !(desc.m_MiscFlags & fMisc_SortArgs) ) {
        for (const std::string& n : desc.m_KeyFlagArgs) {
            if (visible(find(n))) front.push_back(find(n));
        }
    } else {
        std::list<const CArgDesc*> keys, flags, optional, help;
        for (const auto& d : desc.m_Args) {
            if ( !visible(d.get()) ) continue;
            if (s_As<CArgDesc_Flag>(*d)) {
                if (d->GetName() == "help"
                    ||  (d->GetName() == "h"  &&  desc.m_AutoHelp)) {
                    help.push_front(d.get());
                } else {
                    flags.push_back(d.get());
                }
            } else if (s_As<CArgDescSynopsis>(*d)) {
                (s_As<CArgDescOptional>(*d) ? optional : keys).push_back(d.get());
            }
        }
        // Puts "help" before "h". list::sort is stable, so nothing else is moved.
        help.sort([](const CArgDesc* a, const CArgDesc* b) {
            return a->GetName() == "help"  &&  b->GetName() != "help";
        });
        front.splice(front.begin(), help);
        front.splice(front.end(), keys);
        front.splice(front.end(), flags);
        front.splice(front.end(), optional);
    }
    // Mandatory positional arguments join the front part and optional ones follow after it, which
    // is the order in which the parser hands out words.
    for (const std::string& n : desc.m_PosArgs) {
        const CArgDesc* d = find(n);
        if ( !visible(d) ) continue;
        (s_As<CArgDescOptional>(*d) ? back : front).push_back(d);
    }
    m_Args.splice(m_Args.end(), front);
    m_Args.splice(m_Args.end(), back);
    const CArgDesc* extra = find(std::string());
    // The unnamed arguments close the list, as on the command line they come after the named ones.
    if (visible(extra)) {
        m_Args.push_back(extra);
    }
}

void CArgDescriptions::CPrintUsage::AddSynopsis(std::list<std::string>& arr,
                                                const std::string& intro,
                                                const std::string& prefix,
                                                const std::string& first_prefix) const
{
    std::list<std::string> syn;
    // A CGI program is shown as a query, such as "name?a=File&b=Text". Arguments without a
    // synopsis have no place in it and are left out.
    if (m_Desc.m_ArgsType == eCgiArgs) {
        for (const CArgDesc* d : m_Args) {
            const CArgDescSynopsis* k = s_As<CArgDescSynopsis>(*d);
            if (k) syn.push_back(d->GetName() + "=" + k->GetSynopsis());
        }
        std::string first = "  " + m_Desc.m_UsageName + "?";
        std::string rest = "?";
        NStr::WrapList(syn, m_Desc.m_UsageWidth, "&", arr, 0, &rest, &first);
        return;
    }
    if ( !intro.empty() ) {
        syn.push_back(intro);
    }
    for (const CArgDesc* d : m_Args) {
        // Brackets mark what may be left out, angle brackets a positional value. Keys count as
        // CArgDesc_Pos too, so the inner test for a synopsis keeps "-in File" without angle
        // brackets.
        if (s_As<CArgDescOptional>(*d)  ||  s_As<CArgDesc_Flag>(*d)) {
            syn.push_back("[" + d->GetUsageSynopsis() + "]");
        } else if (s_As<CArgDesc_Pos>(*d)  ||  s_As<CArgDesc_Opening>(*d)) {
            syn.push_back(s_As<CArgDescSynopsis>(*d) ? d->GetUsageSynopsis()
                          : "<" + d->GetUsageSynopsis() + ">");
        } else {
            syn.push_back(d->GetUsageSynopsis());
        }
    }
    NStr::WrapList(syn, m_Desc.m_UsageWidth, " ", arr, 0, &prefix, &first_prefix);
}

void CArgDescriptions::CPrintUsage::AddDescription(std::list<std::string>& arr,
                                                   bool detailed) const
{
    if (m_Desc.m_UsageDescription.empty()) {
        arr.push_back("DESCRIPTION    -- none");
        return;
    }
    arr.push_back("DESCRIPTION");
    s_CommentBody(arr, detailed  &&  !m_Desc.m_DetailedDescription.empty()
                  ? m_Desc.m_DetailedDescription : m_Desc.m_UsageDescription,
                  m_Desc.m_UsageWidth);
}

void CArgDescriptions::CPrintUsage::AddCommandDescription(
    std::list<std::string>& arr, const std::string& cmd,
    const std::map<std::string, std::string>* aliases, size_t width,
    bool detailed) const
{
    if (detailed) {
        arr.push_back(std::string());
    }
    std::string text = cmd;
    if (aliases) {
        auto a = aliases->find(cmd);
        if (a != aliases->end()) {
            text += " (" + a->second + ")";
        }
    }
    // Pads to width but does not shorten: resize with the smaller number would cut a long name.
    text.resize(std::max(text.size(), width), ' ');
    arr.push_back("  " + text + "- " + m_Desc.m_UsageDescription);
    if (detailed) {
        // The deeper indents put the synopsis under the description of the command and not under
        // its name.
        AddSynopsis(arr, std::string(), std::string(width + 6, ' '),
                    std::string(width + 3, ' '));
    }
}

void CArgDescriptions::CPrintUsage::AddDetails(std::list<std::string>& arr) const
{
    size_t W = m_Desc.m_UsageWidth;
    // Collected separately, because the note about unnamed arguments goes between the two parts or
    // after them, depending on whether any are required.
    std::list<std::string> req, opt;
    for (const CArgDesc* d : m_Args) {
        if ( !s_As<CArgDescOptional>(*d)  &&  !s_As<CArgDesc_Flag>(*d) ) {
            m_Desc.x_PrintComment(req, *d, W);
        }
    }
    // Group 0 comes first and has no title. A group without visible arguments is passed over
    // together with its title.
    for (size_t i = 0; i < m_Desc.m_ArgGroups.size(); ++i) {
        std::list<std::string> entries;
        for (const CArgDesc* d : m_Args) {
            if ((s_As<CArgDescOptional>(*d)  ||  s_As<CArgDesc_Flag>(*d))
                &&  d->GetGroup() == i) {
                m_Desc.x_PrintComment(entries, *d, W);
            }
        }
        if (entries.empty()) {
            continue;
        }
        if ( !m_Desc.m_ArgGroups[i].empty() ) {
            static const std::string kTitle(" *** ");
            NStr::Wrap(m_Desc.m_ArgGroups[i], W, opt, NStr::fWrap_Hyphen,
                       &kTitle, &kTitle);
        }
        opt.splice(opt.end(), entries);
        opt.push_back(std::string());
    }
    if ( !req.empty() ) {
        arr.push_back(std::string());
        arr.push_back("REQUIRED ARGUMENTS");
        arr.splice(arr.end(), req);
    }
    // Two required and one optional give "Specify at least 2, and no more than 3 arguments". M + O
    // is computed only if there is a limit, since adding to eNoLimit could wrap.
    unsigned M = m_Desc.m_nExtra, O = m_Desc.m_nExtraOpt;
    bool unlimited = O == eNoLimit;
    std::string note = "NOTE:  Specify ";
    if (M) {
        note += "at least " + NStr::UIntToString(M);
        if ( !unlimited ) note += ", and ";
    }
    if ( !unlimited ) {
        note += "no more than " + NStr::UIntToString(M + O);
    }
    note += std::string(" argument")
        + ((!unlimited  &&  M + O == 1) ? "" : "s") + " in \"....\"";
    // With no required unnamed arguments the note belongs to the optional part and follows it, and
    // it is left out when none are accepted or there is no limit, as it would then state no
    // number. With required ones it stands directly under the required arguments.
    if (M == 0) {
        if ( !opt.empty() ) {
            arr.push_back(std::string());
            arr.push_back("OPTIONAL ARGUMENTS");
            arr.splice(arr.end(), opt);
        }
        if (O != 0  &&  !unlimited) {
            s_CommentBody(arr, note, W);
        }
    } else {
        s_CommentBody(arr, note, W);
        if ( !opt.empty() ) {
            arr.push_back(std::string());
            arr.push_back("OPTIONAL ARGUMENTS");
            arr.splice(arr.end(), opt);
        }
    }
    if ( !m_Desc.m_DependencyGroups.empty() ) {
        arr.push_back(std::string());
        arr.push_back("DEPENDENCY GROUPS");
        for (const auto& g : m_Desc.m_DependencyGroups) {
            g->PrintUsage(arr, 0);
        }
    }
}

void CArgDescriptions::x_PrintComment(std::list<std::string>& arr,
                                      const CArgDesc& arg, size_t width) const
{
    // head grows to something like " -in, -i <File_In>": the name, its aliases and at last the
    // type. The separator before the type is the one the parser expects.
    std::string head = " " + arg.GetUsageSynopsis(true);
    std::string attr = arg.GetUsageCommentAttr();
    std::string sep = (s_As<CArgDescSynopsis>(arg)
                       &&  (arg.GetFlags() & fMandatorySeparator)) ? "=" : " ";
    if ( !attr.empty() ) {
        attr = sep + "<" + attr + ">";
    }
    // For a key pass three ways are shown: " -pass" asks at the terminal, " -pass-file" reads a
    // file and " -pass-verbatim" takes the next word. They match the suffixes x_CreateArg
    // understands, so the two have to be changed together.
    if ((arg.GetFlags() & fConfidential)  &&  !attr.empty()) {
        arr.push_back(head + "  - read value interactively from console");
        arr.push_back(head + "-file <File_In> - read value from file");
        attr = "-verbatim" + attr;
    }
    std::vector<std::string> negated;
    if (s_As<CArgDescSynopsis>(arg)  ||  s_As<CArgDesc_Flag>(arg)
        ||  s_As<CArgDesc_Opening>(arg)) {
        // An alias knows its target but not the reverse, so all descriptions are searched. An
        // alias of an alias is not listed, since its target is the other alias.
        for (const auto& d : m_Args) {
            const CArgDesc_Alias* a = s_As<CArgDesc_Alias>(*d);
            if (a  &&  a->GetAliasedName() == arg.GetName()) {
                if (a->GetNegativeFlag()) {
                    negated.push_back(a->GetName());
                } else {
                    head += ", -" + a->GetName();
                }
            }
        }
    }
    head += attr;
    size_t indent = 2;
    // Lines that wrap are indented to the text after the first comma, or else after the opening
    // bracket. In " -in, -i <File_In>" the comma is at 4, so the indent is 6 and lands under "-i".
    // Beyond half the width the plain indent of 2 is used, to leave room for text.
    std::string::size_type p = head.find(", ");
    if (p != std::string::npos  &&  p <= width / 2) {
        indent = p + 2;
    } else if ((p = head.find(" <")) != std::string::npos  &&  p <= width / 2) {
        indent = p + 2;
    }
    std::string pfx(indent, ' ');
    std::string none;
    NStr::Wrap(head, width, arr, NStr::fWrap_Hyphen, &pfx, &none);
    s_CommentBody(arr, arg.GetComment(), width);
    const CArgDescDefault* dflt = s_As<CArgDescDefault>(arg);
    if (dflt) {
        s_CommentBody(arr, "Default = `" + dflt->GetDisplayValue() + "'", width);
    }
    // Dependencies are stored under their first argument, and exclusions in both directions, so
    // this one range yields the full list for the argument.
    std::vector<std::string> requires, excludes;
    std::pair<TDependencies::const_iterator, TDependencies::const_iterator> range =
        m_Dependencies.equal_range(arg.GetName());
    for (TDependencies::const_iterator it = range.first; it != range.second; ++it) {
        (it->second.second == eRequires ? requires : excludes)
            .push_back(it->second.first);
    }
    if ( !requires.empty() ) {
        s_CommentBody(arr, " * Requires:  " + NStr::Join(requires, ", "), width);
    }
    if ( !excludes.empty() ) {
        s_CommentBody(arr, " * Incompatible with:  " + NStr::Join(excludes, ", "),
                      width);
    }
    if ( !negated.empty() ) {
        std::string names = NStr::Join(negated, ", ");
        std::string::size_type q = names.find(", ");
        size_t nindent = (q != std::string::npos  &&  q <= width / 2) ? q : 0;
        std::string npfx(nindent + 2, ' ');
        NStr::Wrap(" -" + names, width, arr, NStr::fWrap_Hyphen, &npfx, &none);
        s_CommentBody(arr, arg.GetComment().empty()
                      ? "Negative for " + arg.GetName() : arg.GetComment(), width);
    }
    const CArgDesc_Flag* flag = s_As<CArgDesc_Flag>(arg);
    if (flag  &&  !flag->GetSetValue()) {
        s_CommentBody(arr, "When the flag is present, its value is FALSE", width);
    }
}

void CArgDescriptions::x_PrintUsageLines(std::list<std::string>& arr,
                                         const CArgDescriptions& desc,
                                         const std::string& program,
                                         const std::string& help_word,
                                         bool detailed)
{
    // Static and given desc separately, so that a command set can print the usage of one of its
    // commands with its own program name and help hint.
    CPrintUsage x(desc);
    arr.push_back("USAGE");
    x.AddSynopsis(arr, program, "    ");
    arr.push_back(std::string());
    x.AddDescription(arr, detailed);
    if (detailed) {
        x.AddDetails(arr);
    } else {
        arr.push_back(std::string());
        arr.push_back("Use '" + help_word + "' to print detailed descriptions"
                      " of command line arguments");
    }
}

std::string& CArgDescriptions::PrintUsage(std::string& str, bool detailed) const
{
    std::list<std::string> arr;
    x_PrintUsageLines(arr, *this, m_UsageName, "-help", detailed);
    // Appends to what str already holds.
    str += NStr::Join(arr, "\n");
    str += "\n";
    return str;
}


//////////////////////////////////////////////////////////////////////////////
// Usage as XML

std::string CArgDesc::PrintXml(std::ostream& out) const
{
    // A chain in which the order counts: keys are also CArgDesc_Pos, so the synopsis is tested
    // first. The element is left open and its name returned, so that the caller can add aliases
    // before it writes the end tag.
    std::string tag;
    if (s_As<CArgDescSynopsis>(*this))      tag = "key";
    else if (s_As<CArgDesc_Opening>(*this)) tag = "opening";
    else if (s_As<CArgDesc_Pos>(*this))     tag = GetName().empty() ? "extra"
                                                                    : "positional";
    else if (s_As<CArgDesc_Flag>(*this))    tag = "flag";
    else                                    tag = "UNKNOWN";
    out << "<" << tag << " name=\"" << s_XmlText(GetName()) << "\"";
    const CArgDescMandatory* m = s_As<CArgDescMandatory>(*this);
    // Flags have no type and therefore get no type attribute.
    if (m) {
        out << " type=\"" << CArgDescriptions::GetTypeName(m->GetType()) << "\"";
    }
    if (s_As<CArgDescOptional>(*this)  ||  s_As<CArgDesc_Flag>(*this)) {
        out << " optional=\"true\"";
    }
    out << ">" << std::endl;
    s_WriteXmlLine(out, "description", GetComment());
    if (GetGroup()) {
        s_WriteXmlLine(out, "group", NStr::SizetToString(GetGroup()));
    }
    const CArgDescSynopsis* k = s_As<CArgDescSynopsis>(*this);
    if (k  &&  !k->GetSynopsis().empty()) {
        s_WriteXmlLine(out, "synopsis", k->GetSynopsis());
    }
    // Empty for a confidential argument, for one without a constraint, and for a plain constraint
    // that has nothing to tell; no constraint element is written then.
    std::string c = GetUsageConstraint();
    if ( !c.empty() ) {
        out << "<constraint" << (IsConstraintInverted() ? " inverted=\"true\"" : "")
            << ">" << std::endl;
        s_WriteXmlLine(out, "description", c);
        GetConstraint()->PrintUsageXml(out);
        out << "</constraint>" << std::endl;
    }
    CArgDescriptions::TFlags flags = GetFlags();
    if (flags) {
        static const std::pair<unsigned, const char*> kFlags[] = {
            {CArgDescriptions::fPreOpen, "preOpen"},
            {CArgDescriptions::fBinary, "binary"},
            {CArgDescriptions::fAppend, "append"},
            {CArgDescriptions::fTruncate, "truncate"},
            {CArgDescriptions::fNoCreate, "noCreate"},
            {CArgDescriptions::fAllowMultiple, "allowMultiple"},
            {CArgDescriptions::fIgnoreInvalidValue, "ignoreInvalidValue"},
            {CArgDescriptions::fWarnOnInvalidValue, "warnOnInvalidValue"},
            {CArgDescriptions::fOptionalSeparator, "optionalSeparator"},
            {CArgDescriptions::fMandatorySeparator, "mandatorySeparator"},
            {CArgDescriptions::fCreatePath, "createPath"},
            {CArgDescriptions::fOptionalSeparatorAllowConflict,
             "optionalSeparatorAllowConflict"},
            {CArgDescriptions::fHidden, "hidden"},
            {CArgDescriptions::fConfidential, "confidential"}
        };
        // One empty element for each flag that is set. A flag missing in the table above would be
        // left out of the XML without notice.
        out << "<flags>";
        for (const auto& f : kFlags) {
            if (flags & f.first) out << "<" << f.second << "/>";
        }
        out << "</flags>" << std::endl;
    }
    const CArgDescDefault* d = s_As<CArgDescDefault>(*this);
    const CArgDesc_Flag* fl = s_As<CArgDesc_Flag>(*this);
    // The default shown is the display text, which may stand in for the real one. For flags the
    // value is mentioned when presence means false, as true is the normal case.
    if (d) {
        s_WriteXmlLine(out, "default", d->GetDisplayValue());
    } else if (fl  &&  !fl->GetSetValue()) {
        s_WriteXmlLine(out, "setvalue", "false");
    }
    return tag;
}

void CArgDescriptions::x_PrintAliasesAsXml(std::ostream& out,
                                           const std::string& name,
                                           bool negated) const
{
    for (const auto& d : m_Args) {
        const CArgDesc_Alias* a = s_As<CArgDesc_Alias>(*d);
        // Direct aliases alone are written; the two kinds get different element names, chosen by
        // the caller through negated.
        if (a  &&  a->GetNegativeFlag() == negated  &&  a->GetAliasedName() == name) {
            s_WriteXmlLine(out, negated ? "negated_alias" : "alias", a->GetName());
        }
    }
}

/// Writes the head of the XML usage when it is made and the tail when it
/// goes, so that what was written stays well framed even when a text
/// cannot be written (its encoding not known).
class CArgDescriptions::CPrintUsageXml
{
public:
    CPrintUsageXml(const CArgDescriptions& desc, std::ostream& out);
    ~CPrintUsageXml(void);
    /// The "arguments" element of one description set.
    void PrintArguments(const CArgDescriptions& desc) const;

private:
    const CArgDescriptions& m_Desc;
    std::ostream&           m_Out;
};

CArgDescriptions::CPrintUsageXml::CPrintUsageXml(const CArgDescriptions& desc,
                                                 std::ostream& out)
    : m_Desc(desc), m_Out(out)
{
    out << "<?xml version=\"1.0\"?>" << std::endl;
    out << "<vorn_application xmlns=\"vorn:application\"" << std::endl;
    out << " xmlns:xs=\"http://www.w3.org/2001/XMLSchema-instance\"" << std::endl;
    out << " xs:schemaLocation=\"vorn:application vorn_application.xsd\""
        << std::endl;
    out << ">" << std::endl;
    // The type attribute comes from SetArgsType and stays "regular" unless that was called.
    out << "<program type=\""
        << (m_Desc.m_ArgsType == eRegularArgs ? "regular"
            : m_Desc.m_ArgsType == eCgiArgs ? "cgi" : "UNKNOWN") << "\">" << std::endl;
    s_WriteXmlLine(out, "name", m_Desc.m_UsageName);
    std::string version;
    {
        // Usage may be printed before an application object exists or without one, and the version
        // element is then empty. The block releases the mutex before anything more is written.
        CMutexGuard guard(CVornApplication::GetInstanceMutex());
        CVornApplication* app = CVornApplication::Instance();
        if (app) {
            version = app->GetVersion().Print();
        }
    }
    s_WriteXmlLine(out, "version", version);
    s_WriteXmlLine(out, "description", m_Desc.m_UsageDescription);
    out << "</program>" << std::endl;
}

CArgDescriptions::CPrintUsageXml::~CPrintUsageXml(void)
{
    m_Out << "</vorn_application>" << std::endl;
    m_Out.flush();
}

void CArgDescriptions::PrintUsageXml(std::ostream& out) const
{
    // The temporary frame object matters: its destructor writes the closing tag when this function
    // ends, also when PrintArguments throws.
    CPrintUsageXml x(*this, out);
    x.PrintArguments(*this);
}

void CArgDescriptions::CPrintUsageXml::PrintArguments(
    const CArgDescriptions& desc) const
{
    std::ostream& out = m_Out;
    out << "<arguments"
        << (desc.m_PositionalMode == ePositionalMode_Loose
            ? " positional_mode=\"loose\"" : "") << ">" << std::endl;
    // Completes the element that PrintXml left open: children for the aliases first, then the end
    // tag with the name it returned.
    auto element = [&](const CArgDesc& d, bool aliases, bool negated) {
        std::string tag = d.PrintXml(out);
        if (aliases) {
            desc.x_PrintAliasesAsXml(out, d.GetName(), false);
        }
        if (negated) {
            desc.x_PrintAliasesAsXml(out, d.GetName(), true);
        }
        out << "</" << tag << ">" << std::endl;
    };
    for (const std::string& n : desc.m_OpeningArgs) {
        TArgs::const_iterator it = desc.m_Args.find(n);
        if (it != desc.m_Args.end()) element(**it, false, false);
    }
    for (const std::string& n : desc.m_PosArgs) {
        TArgs::const_iterator it = desc.m_Args.find(n);
        if (it != desc.m_Args.end()) element(**it, true, false);
    }
    // Goes through all descriptions without testing fHidden, so hidden arguments do appear in the
    // XML, marked by their flag; the text usage leaves them out.
    for (const auto& d : desc.m_Args) {
        if (s_As<CArgDescSynopsis>(*d)) element(*d, true, false);
    }
    for (const auto& d : desc.m_Args) {
        if (s_As<CArgDesc_Flag>(*d)) element(*d, true, true);
    }
    TArgs::const_iterator extra = desc.m_Args.find(std::string());
    if (extra != desc.m_Args.end()) {
        // Written by hand and not through the lambda, as the two counts have to go inside the
        // element.
        std::string tag = (*extra)->PrintXml(out);
        s_WriteXmlLine(out, "min_occurs", NStr::UIntToString(desc.m_nExtra));
        s_WriteXmlLine(out, "max_occurs", NStr::UIntToString(desc.m_nExtraOpt));
        out << "</" << tag << ">" << std::endl;
    }
    if ( !desc.m_Dependencies.empty() ) {
        out << "<dependencies>" << std::endl;
        // Relies on eRequires and eExcludes being neighbours in this order. Exclusions are stored
        // in both directions, so such a pair set by SetDependency is listed twice, once from each
        // side.
        for (int kind = eRequires; kind <= eExcludes; ++kind) {
            const char* tag = kind == eRequires ? "first_requires_second"
                                                : "first_excludes_second";
            for (const auto& dep : desc.m_Dependencies) {
                if (dep.second.second != kind) continue;
                out << "<" << tag << ">" << std::endl;
                s_WriteXmlLine(out, "arg1", dep.first);
                s_WriteXmlLine(out, "arg2", dep.second.first);
                out << "</" << tag << ">" << std::endl;
            }
        }
        out << "</dependencies>" << std::endl;
    }
    for (const auto& g : desc.m_DependencyGroups) {
        g->PrintUsageXml(out);
    }
    out << "</arguments>" << std::endl;
}



//////////////////////////////////////////////////////////////////////////////
// CCommandArgDescriptions

CCommandArgDescriptions::CCommandArgDescriptions(bool auto_help,
                                                 CArgErrorHandler* err_handler,
                                                 TCommandArgFlags cmd_flags)
    : CArgDescriptions(auto_help, err_handler), m_Cmd_req(cmd_flags),
      m_CurrentCmdGroup(0)
{
}

CCommandArgDescriptions::~CCommandArgDescriptions(void)
{
}

void CCommandArgDescriptions::AddCommand(const std::string& cmd,
                                         CArgDescriptions* description,
                                         const std::string& alias)
{
    // Takes ownership at once, so the description is released if the name is refused.
    std::unique_ptr<CArgDescriptions> desc(description);
    std::string command = NStr::TruncateSpaces(cmd);
    if (command.empty()) {
        THROW_ARG(eSynopsis, "Command cannot be empty: " + cmd);
    }
    // Taken out first and appended below, so declaring a command again moves it to the end and
    // does not list it twice. Without a description the command is removed altogether.
    m_Commands.remove(command);
    if ( !desc ) {
        m_Description.erase(command);
        m_Groups.erase(command);
        m_Aliases.erase(command);
        return;
    }
    // Help is handled by the command set itself, so the built-in help flags are taken out of the
    // command's own descriptions and do not show in its usage.
    if (m_AutoHelp  &&  desc->Exist("h")) {
        desc->Delete("h");
    }
    for (const char* f : {"help", "xmlhelp"}) {
        if (desc->Exist(f)) {
            desc->Delete(f);
        }
    }
    // Group numbers of commands start at 1; 0 means that no group was chosen yet, and an unnamed
    // one is then created.
    if (m_CurrentCmdGroup == 0) {
        SetCurrentCommandGroup(std::string());
    }
    m_Commands.push_back(command);
    m_Description[command] = std::move(desc);
    m_Groups[command] = m_CurrentCmdGroup;
    if (alias.empty()) {
        m_Aliases.erase(command);
    } else {
        m_Aliases[command] = alias;
    }
}

size_t CCommandArgDescriptions::x_GetCommandGroupIndex(const std::string& group) const
{
    // Unlike x_GetGroupIndex, counts from 1 and returns 0 for an unknown name, also without regard
    // to case.
    size_t i = 1;
    for (const std::string& g : m_CmdGroups) {
        if (NStr::CompareNocase(g, group) == 0) {
            return i;
        }
        ++i;
    }
    return 0;
}

void CCommandArgDescriptions::SetCurrentCommandGroup(const std::string& group)
{
    m_CurrentCmdGroup = x_GetCommandGroupIndex(group);
    if (m_CurrentCmdGroup == 0) {
        m_CmdGroups.push_back(group);
        // The new group is the last one, and with counting from 1 its number equals the size of
        // the list.
        m_CurrentCmdGroup = m_CmdGroups.size();
    }
}

std::string CCommandArgDescriptions::x_IdentifyCommand(const std::string& command) const
{
    // The full name wins over an alias and an alias over an abbreviation, so adding a longer
    // command cannot change the meaning of an existing name.
    if (m_Description.find(command) != m_Description.end()) {
        return command;
    }
    for (const auto& a : m_Aliases) {
        if (a.second == command) {
            return a.first;
        }
    }
    // Stops here so that a lone dash, commonly a value for standard input, is not taken as the
    // start of a command name.
    if (command == "-") {
        return std::string();
    }
    std::string found;
    size_t matches = 0;
    for (const auto& d : m_Description) {
        // Abbreviations must be unique: with build and bundle, "bui" finds build, while "bu"
        // matches both and gives the empty string, which means not recognized.
        if (d.first.compare(0, command.size(), command) == 0) {
            found = d.first;
            ++matches;
        }
    }
    return matches == 1 ? found : std::string();
}

CArgs* CCommandArgDescriptions::CreateArgs(const CVornArguments& args) const
{
    if (args.Size() > 1) {
        if (x_IsCommandMandatory()) {
            // An empty word is the beginning of every name and would select the command if just
            // one is declared, so it is refused before the lookup.
            if (args[1].empty()) {
                THROW_ARG(eInvalidArg, "Nonempty command is required");
            }
            // With a mandatory command the options of the set itself are never parsed, so a help
            // request in place of the command has to be noticed here.
            x_CheckAutoHelp(args[1]);
        }
        std::string command = x_IdentifyCommand(args[1]);
        auto it = m_Description.find(command);
        if (it != m_Description.end()) {
            // The copy is shifted by one so that the command's own CreateArgs, which starts
            // reading at index 1, begins with the word after the command.
            CVornArguments shifted(args);
            shifted.Shift(1);
            // Stored before the parsing, which may throw: PrintUsage then shows the usage of this
            // command and not the list of commands.
            m_Command = command;
            CArgs* result = it->second->CreateArgs(shifted);
            result->m_Command = command;
            return result;
        }
        m_Command.clear();
        if (x_IsCommandMandatory()  &&  !m_Description.empty()) {
            THROW_ARG(eInvalidArg, "Command not recognized: " + args[1]);
        }
    }
    // Reached without any word after the program name. A set without commands falls through and is
    // parsed like plain descriptions.
    if (x_IsCommandMandatory()  &&  !m_Description.empty()) {
        THROW_ARG(eInvalidArg, "Command is required");
    }
    CArgs* result = CArgDescriptions::CreateArgs(args);
    result->m_Command.clear();
    return result;
}

std::string& CCommandArgDescriptions::PrintUsage(std::string& str,
                                                 bool detailed) const
{
    std::string cmd = m_Command;
    bool own = false;
    // No command was parsed, so the application's own command line is consulted: in "prog -help
    // build" the word at index 2 names the command to explain. An empty word there asks for the
    // set's own usage, if it can be used without a command.
    if (cmd.empty()) {
        CMutexGuard guard(CVornApplication::GetInstanceMutex());
        CVornApplication* app = CVornApplication::Instance();
        if (app  &&  app->GetArguments().Size() > 2) {
            const std::string& word = app->GetArguments()[2];
            if ( !word.empty() ) {
                cmd = x_IdentifyCommand(word);
            } else {
                own = !x_IsCommandMandatory();
            }
        }
    }
    auto described = m_Description.find(cmd);
    std::list<std::string> arr;
    // One description is printed: that of the command found, or the set's own when there are no
    // commands or own is set. In other cases the list of commands follows.
    if (m_Description.empty()  ||  described != m_Description.end()  ||  own) {
        const CArgDescriptions& d = described != m_Description.end()
            ? *described->second : static_cast<const CArgDescriptions&>(*this);
        x_PrintUsageLines(arr, d, m_UsageName + " " + cmd, "-help " + cmd,
                          detailed);
    } else {
        CPrintUsage x(*this);
        arr.push_back("USAGE");
        arr.push_back("  " + m_UsageName + " <command> [options]");
        if ( !x_IsCommandMandatory() ) {
            arr.push_back("or");
            x.AddSynopsis(arr, m_UsageName, "    ");
        }
        arr.push_back(std::string());
        x.AddDescription(arr, detailed);
        size_t width = 0;
        for (const std::string& c : m_Commands) {
            auto a = m_Aliases.find(c);
            // The 3 is for the blank and the parentheses around an alias: run with alias r takes 3
            // + 1 + 3 = 7 columns, as "run (r)". With the 2 added below, the dashes of all entries
            // line up.
            width = std::max(width, c.size() + (a == m_Aliases.end()
                                                ? 0 : a->second.size() + 3));
        }
        width += 2;
        // Sorted in a copy, since m_Commands keeps the order of declaration, which fNoSortCommands
        // asks for.
        std::list<std::string> order(m_Commands);
        if ( !(m_Cmd_req & fNoSortCommands) ) {
            order.sort();
        }
        auto entry = [&](const std::string& c) {
            CPrintUsage(*m_Description.find(c)->second)
                .AddCommandDescription(arr, c, &m_Aliases, width, detailed);
        };
        // With a single group, titles would add nothing, so the commands are listed under one
        // heading.
        if (m_CmdGroups.size() < 2) {
            arr.push_back(std::string());
            arr.push_back("AVAILABLE COMMANDS:");
            for (const std::string& c : order) {
                entry(c);
            }
        } else {
            std::list<std::string> groups(m_CmdGroups);
            if ( !(m_Cmd_req & fNoSortGroups) ) {
                groups.sort();
            }
            for (const std::string& g : groups) {
                // Looked up again by name, because sorting has lost the position that m_Groups
                // refers to.
                size_t idx = x_GetCommandGroupIndex(g);
                bool titled = false;
                for (const std::string& c : order) {
                    if (m_Groups.find(c)->second != idx) {
                        continue;
                    }
                    // The title is written with the first command found, so a group without
                    // commands leaves no empty heading.
                    if ( !titled ) {
                        arr.push_back(std::string());
                        arr.push_back((g.empty() ? std::string("Commands") : g) + ":");
                        titled = true;
                    }
                    entry(c);
                }
            }
        }
        // Where the command may be left out, the set's own arguments apply, and they are described
        // after the commands.
        if ( !x_IsCommandMandatory()  &&  detailed ) {
            arr.push_back(std::string());
            arr.push_back("Missing command:");
            x.AddDetails(arr);
        }
        arr.push_back(std::string());
        if (m_AutoHelp) {
            arr.push_back("Use '-h command' to print help on a specific command");
        }
        arr.push_back("Use '-help command' to print detailed descriptions of"
                      " command line arguments");
    }
    str += NStr::Join(arr, "\n");
    str += "\n";
    return str;
}

void CCommandArgDescriptions::PrintUsageXml(std::ostream& out) const
{
    CPrintUsageXml x(*this, out);
    // The set's own arguments are written only where they can be used, that is, where no command
    // is required. The commands follow in the order of the map, each with its own arguments
    // element inside the same frame.
    if ( !x_IsCommandMandatory() ) {
        x.PrintArguments(*this);
    }
    for (const auto& d : m_Description) {
        out << "<command>" << std::endl;
        out << "<name>" << d.first << "</name>" << std::endl;
        x.PrintArguments(*d.second);
        out << "</command>" << std::endl;
    }
}

} // namespace vorn
