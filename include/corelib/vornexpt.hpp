/*
 * Carries an error as a C++ exception that records a source position, a severity, a message, an
 * int code and an earlier exception. A throw macro expands DIAG_COMPILE_INFO at the throw site and
 * runs the class's constructors, which call the virtual x_Init and then x_InitErrCode to fill the
 * root's fields. The code is kept in the root as a plain int, and a derived class's GetErrCode
 * answers it only for an object of exactly that class. Throw and x_Clone copy the object by its
 * own class, so a derived class has to override both, which the pattern macros do. Reporters take
 * the result through the root interface.
 */
#ifndef CORELIB___VORNEXPT__HPP
#define CORELIB___VORNEXPT__HPP

/// @file vornexpt.hpp
/// The exception root CException, its class pattern and the core family.

#include <corelib/vorndiag.hpp>
#include <typeinfo>

namespace vorn {

// This header only uses pointers to this type, so the declaration is enough and includers do not
// depend on its definition.
class CStackTrace;
// Declared ahead because CException::Report takes a pointer to a reporter, while a reporter's own
// methods take a CException; one of the two has to be named first.
class CExceptionReporter;

/// Optional construction arguments of an exception.
class CExceptionArgs_Base
{
public:
    // The code -1 equals CException::eInvalid, so an argument object on which ErrCode() was not
    // called carries no real code.
    CExceptionArgs_Base(void) : m_ErrCode(-1), m_Flags(0), m_Severity(eDiag_Error) {}
    int      GetErrCode(void) const { return m_ErrCode; }
    int      GetFlags(void) const { return m_Flags; }
    EDiagSev GetSeverity(void) const { return m_Severity; }
    const string& GetModule(void) const { return m_Module; }
protected:
    int      m_ErrCode;
    int      m_Flags;
    EDiagSev m_Severity;
    string   m_Module;
};

// Collects the arguments by chained calls: a setter returns the same object, so
// CExceptionArgs<E>().ErrCode(x).Flags(1) fills two fields and leaves the severity at eDiag_Error.
// With an enumeration as TErrCode, the compiler rejects a code of another enumeration although the
// stored value is an int.
template<class TErrCode>
class CExceptionArgs : public CExceptionArgs_Base
{
public:
    CExceptionArgs& ErrCode(TErrCode code) { m_ErrCode = (int)code; return *this; }
    CExceptionArgs& Flags(int flags) { m_Flags = flags; return *this; }
    CExceptionArgs& Severity(EDiagSev sev) { m_Severity = sev; return *this; }
    CExceptionArgs& Module(const string& module) { m_Module = module; return *this; }
    // Hides the base's int version and restores the enumeration type. Code that holds a
    // CExceptionArgs_Base, such as x_InitArgs, sees the int version instead.
    TErrCode GetErrCode(void) const { return (TErrCode)m_ErrCode; }
};

/////////////////////////////////////////////////////////////////////////////
// CException

class CException : public std::exception
{
public:
    // A fixed underlying type: codes of other classes and -1 are valid values
    enum EErrCode : int {
        // The pattern's GetErrCode answers this when the object's exact class is not the class
        // asked, so a derived class must not use -1 as a code of its own.
        eInvalid = -1,
        eUnknown = 0
    };
    typedef int TErrCode;
    typedef int TFlags;
    enum EFlags {
        // A single-bit value, so that flags can be combined with | in a TFlags; a further flag
        // would take the next bit, 2.
        fShowOnConsole = 1 << 0
    };

    // Takes no code. A constructor made by VORN_EXCEPTION_DEFAULT reaches the root through this
    // form, or through the protected one of the same shape in its base, and sets the code itself
    // afterwards.
    CException(const CDiagCompileInfo& info, const CException* prev_exception,
               const string& message, EDiagSev severity = eDiag_Error,
               TFlags flags = 0);
    CException(const CDiagCompileInfo& info, const CException* prev_exception,
               EErrCode err_code, const string& message,
               EDiagSev severity = eDiag_Error, TFlags flags = 0);
    CException(const CDiagCompileInfo& info, const CException* prev_exception,
               const CExceptionArgs<EErrCode>& args, const string& message);
    // Throw and x_Clone make their result by copy construction. The copy constructor supplied by
    // the pattern copies the base and the code only, so a class with data of its own has to write
    // one that copies that data too.
    CException(const CException& other);
    virtual ~CException(void) noexcept;

    /// Full report of the chain, with the stack trace when one is held.
    virtual const char* what(void) const noexcept;
    // A plain throw expression on a base reference would copy just the static type and cut off the
    // derived part. This virtual call lets the object's own class make the copy, provided that
    // class overrides it; x_ThrowSanityCheck warns when the classes differ.
    virtual void Throw(void) const;
    /// Class-specific details for the reports; the root writes nothing.
    virtual void ReportExtra(std::ostream& out) const;
    virtual const char* GetType(void) const;
    virtual const char* GetErrCodeString(void) const;

    // Not virtual: the static type of the expression decides which class's GetErrCode runs, and so
    // which enumeration the answer belongs to.
    EErrCode GetErrCode(void) const;

    EDiagSev      GetSeverity(void) const { return m_Severity; }
    const string& GetFile(void) const { return m_File; }
    int           GetLine(void) const { return m_Line; }
    const string& GetModule(void) const { return m_Module; }
    const string& GetClass(void) const { return m_Class; }
    const string& GetFunction(void) const { return m_Function; }
    const CException* GetPredecessor(void) const { return m_Predecessor; }
    TFlags        GetFlags(void) const { return m_Flags; }
    bool          HasMainText(void) const { return m_MainText; }
    // Const because a new exception calls it on its predecessor, which it receives as a pointer to
    // const; m_MainText is mutable for that reason.
    void          SetMainText(bool main_text) const { m_MainText = main_text; }

    /// First non-empty message along the chain.
    const string& GetMsg(void) const;
    const CStackTrace* GetStackTrace(void) const;

    CException& SetSeverity(EDiagSev severity);
    void SetFlags(TFlags flags) { m_Flags = flags; }

    // VORN_RETHROW_SAME calls this and then uses a bare throw, which rethrows the original object.
    // The handler must therefore catch by non-const reference: a note added to a copy caught by
    // value would be lost.
    void AddBacklog(const CDiagCompileInfo& info, const string& message,
                    EDiagSev severity = eDiag_Error);
    void AddPrevious(const CException* prev_exception);
    void AddToMessage(const string& add_msg);

    void   ReportStd(std::ostream& out, TDiagPostFlags flags = 0) const;
    string ReportThis(TDiagPostFlags flags = 0) const;
    string ReportAll(TDiagPostFlags flags = 0) const;
    void   Report(const CDiagCompileInfo& info, const string& title,
                  CExceptionReporter* reporter = 0,
                  TDiagPostFlags flags = 0) const;

    static void     SetStackTraceLevel(EDiagSev level);
    static EDiagSev GetStackTraceLevel(void);
    static bool     EnableBackgroundReporting(bool enable);

protected:
    // Needed by the default constructors that the pattern gives to derived classes, since those
    // name no base initializer.
    CException(void);

    virtual void x_ReportToDebugger(void) const;
    // The overrides in the pattern and the templates allocate with new and give the pointer away,
    // so the caller becomes the owner of the copy.
    virtual CException* x_Clone(void) const;
    // Can run more than once on one object, because a virtual call in a constructor reaches no
    // further than the class under construction. CErrnoTemplException, for example, calls it after
    // its parent's constructor has already done so, so an override must accept fields that are
    // already filled.
    virtual void x_Init(const CDiagCompileInfo& info, const string& message,
                        const CException* prev_exception, EDiagSev severity);
    virtual void x_InitArgs(const CExceptionArgs_Base& args);
    virtual void x_Assign(const CException& src);
    // The pattern and the templates call this again in their copy constructors after the base is
    // copied. While the base is being copied, typeid(*this) and virtual calls still see the base
    // class.
    virtual void x_AssignErrCode(const CException& src);
    // Derived classes cast their own codes to the root's enumeration to call this. The fixed int
    // underlying type keeps a value such as 4 valid here, although the root names only -1 and 0.
    virtual void x_InitErrCode(CException::EErrCode err_code);
    // Gives the stored int with no check of the class; the derived GetErrCode functions compare
    // typeid first and cast the result afterwards.
    virtual int  x_GetErrCode(void) const { return m_ErrCode; }

    /// Posts a Warning when the object is not of the expected class.
    void x_ThrowSanityCheck(const std::type_info& expected_type,
                            const char* human_name) const;
    void x_GetStackTrace(void);
    static void x_CheckAbortIfCritical(EDiagSev severity);

private:
    // Copy construction stays available, as throwing and cloning need it.
    CException& operator=(const CException&) = delete;

    EDiagSev        m_Severity;
    string          m_File;
    int             m_Line;
    // An int rather than an enumeration, because classes with different EErrCode types share this
    // one field.
    int             m_ErrCode;
    string          m_Msg;
    string          m_Module;
    string          m_Class;
    string          m_Function;
    // Mutable so that const members can store text in it; the const char* that what() returns
    // needs storage that outlives the call.
    mutable string  m_What;
    const CException* m_Predecessor;
    mutable bool    m_InReporter;
    mutable bool    m_MainText;
    CStackTrace*    m_StackTrace;
    TFlags          m_Flags;

    static bool     sm_BkgrEnabled;

    friend class CVornDiag;
};

/// Aborts when the throw-trace abort is on (environment ABORT_ON_THROW).
void DoThrowTraceAbort(void);
void SetThrowTraceAbort(bool abort_on_throw_trace);
// Since it never returns, a caller can end a branch of a value-returning function with it and
// needs no return statement after it.
[[noreturn]] void g_ThrowOnNull(void);
/// The system's text for an errno value, or null.
const char* Vorn_strerror(int errnum);

/////////////////////////////////////////////////////////////////////////////
// The class pattern.  Use inside the class body, after `enum EErrCode`.
// Declare the enumeration as `enum EErrCode : int` so that GetErrCode()
// may answer eInvalid (-1) for an object of another class without leaving
// the enumeration's range.

/// Parts shared by every pattern variant.
#define VORN_EXCEPTION_DEFAULT_COMMON_(exception_class, base_class)     \
public:                                                                 \
    exception_class(const exception_class& other)                       \
        : base_class(other)                                             \
    {                                                                   \
        this->x_AssignErrCode(other);                                   \
    }                                                                   \
    virtual ~exception_class(void) noexcept {}                          \
    const char* GetType(void) const override { return #exception_class; } \
    typedef int TErrCode;                                               \
    EErrCode GetErrCode(void) const                                     \
    {                                                                   \
        return typeid(*this) == typeid(exception_class)                 \
            ? (EErrCode) this->x_GetErrCode()                           \
            : (EErrCode) ::vorn::CException::eInvalid;                  \
    }                                                                   \
    void Throw(void) const override                                     \
    {                                                                   \
        this->x_ThrowSanityCheck(typeid(exception_class), #exception_class); \
        throw exception_class(*this);                                   \
    }                                                                   \
protected:                                                              \
    exception_class(void) {}                                            \
    ::vorn::CException* x_Clone(void) const override                    \
    {                                                                   \
        return new exception_class(*this);                              \
    }                                                                   \
private:                                                                \
    /* no assignment */                                                 \
    exception_class& operator=(const exception_class&) = delete

/// Standard pattern: constructor (info, prev, code, message, severity).
#define VORN_EXCEPTION_DEFAULT(exception_class, base_class)             \
public:                                                                 \
    exception_class(const ::vorn::CDiagCompileInfo& info,               \
                    const ::vorn::CException* prev_exception,           \
                    EErrCode err_code, const std::string& message,      \
                    ::vorn::EDiagSev severity = ::vorn::eDiag_Error)    \
        : base_class(info, prev_exception, message, severity, 0)        \
    {                                                                   \
        this->x_Init(info, message, prev_exception, severity);          \
        this->x_InitErrCode((::vorn::CException::EErrCode) err_code);   \
        if (prev_exception) prev_exception->SetMainText(false);         \
    }                                                                   \
protected:                                                              \
    /* base-level constructor without a code, for derived classes */    \
    exception_class(const ::vorn::CDiagCompileInfo& info,               \
                    const ::vorn::CException* prev_exception,           \
                    const std::string& message,                         \
                    ::vorn::EDiagSev severity,                          \
                    ::vorn::CException::TFlags flags)                   \
        : base_class(info, prev_exception, message, severity, flags) {} \
    VORN_EXCEPTION_DEFAULT_COMMON_(exception_class, base_class)

/// Pattern for a base taking one extra constructor argument (such as the
/// position of CParseTemplException): (info, prev, code, message, extra,
/// severity).
#define VORN_EXCEPTION_DEFAULT2(exception_class, base_class, extra_type) \
public:                                                                 \
    exception_class(const ::vorn::CDiagCompileInfo& info,               \
                    const ::vorn::CException* prev_exception,           \
                    EErrCode err_code, const std::string& message,      \
                    extra_type extra_param,                             \
                    ::vorn::EDiagSev severity = ::vorn::eDiag_Error)    \
        : base_class(info, prev_exception,                              \
                     (typename base_class::EErrCode) ::vorn::CException::eInvalid, \
                     message, extra_param, severity)                    \
    {                                                                   \
        this->x_Init(info, message, prev_exception, severity);          \
        this->x_InitErrCode((::vorn::CException::EErrCode) err_code);   \
        if (prev_exception) prev_exception->SetMainText(false);         \
    }                                                                   \
    VORN_EXCEPTION_DEFAULT_COMMON_(exception_class, base_class)

/// Pattern for class templates deriving from a template parameter.
#define VORN_EXCEPTION_DEFAULT_TEMPL(exception_class, base_class)       \
    VORN_EXCEPTION_DEFAULT(exception_class, base_class)

/////////////////////////////////////////////////////////////////////////////
// Throwing

#define VORN_EXCEPTION_VAR(name, exception_class, err_code, message)    \
    exception_class name(DIAG_COMPILE_INFO, 0, exception_class::err_code, (message))

// The err_code argument is pasted after exception_class::, so it is written as a bare enumerator
// such as eNullPtr. The 0 means that there is no predecessor.
#define VORN_THROW(exception_class, err_code, message)                  \
    throw exception_class(DIAG_COMPILE_INFO, 0,                         \
                          exception_class::err_code, (message))

// The message is a stream expression such as "size " << n, placed without parentheses after
// vorn_os_ <<. Operators weaker than << need parentheses of their own: a bare n > 0 would be read
// as (vorn_os_ << n) > 0. A comma outside parentheses would split the macro argument. The lambda
// captures by reference, which works because the text is made before the throw leaves the scope.
#define VORN_THROW_FMT(exception_class, err_code, message)              \
    VORN_THROW(exception_class, err_code,                               \
               ::vorn::impl::DiagFormat([&](std::ostream& vorn_os_)     \
                                        { vorn_os_ << message; }))

// Takes the predecessor as a pointer, so null is possible and means none; the pattern's
// constructors test for it.
#define VORN_THROW_EX(prev_exception_ptr, exception_class, err_code, message, severity) \
    throw exception_class(DIAG_COMPILE_INFO, (prev_exception_ptr),      \
                          exception_class::err_code, (message), (severity))

// Throws a new exception of the given class on top of the caught one, so outer handlers match the
// new class and not the old. prev_exception must be an lvalue of a class derived from CException,
// because its address is taken.
#define VORN_RETHROW(prev_exception, exception_class, err_code, message) \
    throw exception_class(DIAG_COMPILE_INFO, &(prev_exception),         \
                          exception_class::err_code, (message))

#define VORN_RETHROW_FMT(prev_exception, exception_class, err_code, message) \
    VORN_RETHROW(prev_exception, exception_class, err_code,             \
                 ::vorn::impl::DiagFormat([&](std::ostream& vorn_os_)   \
                                          { vorn_os_ << message; }))

/// Rethrow the same exception with a note added on top of it.
#define VORN_RETHROW_SAME(prev_exception, message)                      \
    do { (prev_exception).AddBacklog(DIAG_COMPILE_INFO, (message),      \
                                     (prev_exception).GetSeverity());   \
         throw; } while (0)

namespace impl {
/// Text of a stream expression, without <sstream> in every includer.
string DiagFormatImpl(void (*writer)(std::ostream&, const void*), const void* ctx);
// Passes the writer as an untyped pointer together with a small function that knows its type, so
// that DiagFormatImpl need not be a template.
template<class TWriter>
inline string DiagFormat(const TWriter& writer)
{
    // The lambda captures nothing, which is what lets it convert to a plain function pointer; the
    // writer travels through ctx instead. The cast goes to const TWriter, so the writer's call
    // operator must be const, as it is for a lambda not marked mutable.
    return DiagFormatImpl([](std::ostream& os, const void* ctx)
                          { (*static_cast<const TWriter*>(ctx))(os); },
                          &writer);
}
} // namespace impl

/////////////////////////////////////////////////////////////////////////////
// The core family

class CCoreException : public CException
{
public:
    // The values overlap with those of derived classes: CArgumentsException::eNoArgs is 1, the
    // same as eNullPtr. Asked through a CCoreException reference, such an object answers -1 and
    // not 1, because GetErrCode compares exact classes.
    enum EErrCode : int {
        eCore,
        eNullPtr,
        eDll,
        eDiagFilter,
        eInvalidArg
    };
    const char* GetErrCodeString(void) const override;
    VORN_EXCEPTION_DEFAULT(CCoreException, CException);
};

class CInvalidParamException : public CException
{
public:
    // Starts at 1, so no code here coincides with 0, the root's eUnknown; eInvalidCharacter is 2.
    enum EErrCode : int {
        eUndefined = 1,
        eInvalidCharacter
    };
    const char* GetErrCodeString(void) const override;
    VORN_EXCEPTION_DEFAULT(CInvalidParamException, CException);
};

/// A standard-library exception seen as a CException, for reporting.
class CExceptionWrapper : public CException
{
public:
    // A std::exception holds no source position, so info has to come from the code that does the
    // wrapping.
    CExceptionWrapper(const CDiagCompileInfo& info, const std::exception& e);
    CExceptionWrapper(const CExceptionWrapper& other) : CException(other) {}
    virtual ~CExceptionWrapper(void) noexcept {}
    const char* GetType(void) const override;
    const char* GetErrCodeString(void) const override;
};

/// Exception that adds a text position to its base.
template<class TBase>
class CParseTemplException : public TBase
{
public:
    enum EErrCode : int {
        eErr
    };

    // The base gets the plain message; the body then calls x_Init with the position put in front,
    // so position 12 and "bad digit" give "{12} bad digit". m_Pos is set in the initializer list,
    // before the body reads it.
    CParseTemplException(const CDiagCompileInfo& info,
                         const CException* prev_exception,
                         EErrCode err_code, const string& message,
                         string::size_type pos,
                         EDiagSev severity = eDiag_Error)
        : TBase(info, prev_exception, message, severity, 0), m_Pos(pos)
    {
        // std::to_string: the header of NStr includes this one
        this->x_Init(info, "{" + std::to_string(m_Pos) + "} " + message,
                     prev_exception, severity);
        this->x_InitErrCode((CException::EErrCode) err_code);
        // The predecessor's HasMainText() turns false, so that in a chain the newer exception
        // holds the main text. A null pointer means that no chain exists yet.
        if (prev_exception) prev_exception->SetMainText(false);
    }
    // m_Pos must be named here: a hand-written copy constructor does not copy members it leaves
    // out, and thrown copies and clones would then hold an indeterminate position.
    CParseTemplException(const CParseTemplException<TBase>& other)
        : TBase(other), m_Pos(other.m_Pos)
    {
        this->x_AssignErrCode(other);
    }
    virtual ~CParseTemplException(void) noexcept {}

    const char* GetType(void) const override { return "CParseTemplException"; }
    const char* GetErrCodeString(void) const override
    {
        // For an object of a derived class, GetErrCode() answers -1 here, so the default branch
        // hands the question to the root.
        switch (GetErrCode()) {
        case eErr: return "eErr";
        default:   return CException::GetErrCodeString();
        }
    }
    void ReportExtra(std::ostream& out) const override
    {
        out << "m_Pos = " << (unsigned long) m_Pos;
    }
    EErrCode GetErrCode(void) const
    {
        // An exact comparison and not an is-a test: a dynamic_cast would also succeed for a
        // derived object, whose stored int belongs to another enumeration.
        return typeid(*this) == typeid(CParseTemplException<TBase>)
            ? (EErrCode) this->x_GetErrCode()
            : (EErrCode) CException::eInvalid;
    }
    void Throw(void) const override
    {
        this->x_ThrowSanityCheck(typeid(CParseTemplException<TBase>),
                                 "CParseTemplException");
        throw CParseTemplException<TBase>(*this);
    }

    string::size_type GetPos(void) const noexcept { return m_Pos; }

protected:
    // For derived classes: fills in the position and the message but sets no code, which the
    // derived constructor must then do.
    CParseTemplException(const CDiagCompileInfo& info,
                         const CException* prev_exception,
                         const string& message, string::size_type pos,
                         EDiagSev severity, CException::TFlags flags)
        : TBase(info, prev_exception, message, severity, flags), m_Pos(pos)
    {
        this->x_Init(info, "{" + std::to_string(m_Pos) + "} " + message,
                     prev_exception, severity);
    }
    // Gives m_Pos a defined value in objects built without arguments.
    CParseTemplException(void) : m_Pos(0) {}
    CException* x_Clone(void) const override
    {
        return new CParseTemplException<TBase>(*this);
    }

private:
    string::size_type m_Pos;
};

/// errno of the calling thread, and the system's text for a value.
int         VornErrnoCode(void);
const char* VornErrnoStr(int errnum);

/// Exception carrying an error number read when it was created.
template<class TBase,
         int (*PErrCode)(void) = VornErrnoCode,
         const char* (*PErrStr)(int) = VornErrnoStr>
class CErrnoTemplExceptionEx : public TBase
{
public:
    // One code is enough, because the cause is told by the number in m_Errno.
    enum EErrCode : int {
        eErrno
    };

    // A base is constructed before the members, so a read placed in m_Errno's initializer would
    // come after the TBase constructor. Delegation turns PErrCode() into an argument, evaluated
    // before TBase starts. The message is built earlier still, so the expression that makes it
    // must leave errno unchanged.
    CErrnoTemplExceptionEx(const CDiagCompileInfo& info,
                           const CException* prev_exception,
                           EErrCode err_code, const string& message,
                           EDiagSev severity = eDiag_Error)
        // errno is read before anything of the base can change it
        : CErrnoTemplExceptionEx(PErrCode(), info, prev_exception,
                                 err_code, message, severity)
    {}
    CErrnoTemplExceptionEx(const CErrnoTemplExceptionEx& other)
        : TBase(other), m_Errno(other.m_Errno)
    {
        this->x_AssignErrCode(other);
    }
    virtual ~CErrnoTemplExceptionEx(void) noexcept {}

    const char* GetType(void) const override { return "CErrnoTemplException"; }
    const char* GetErrCodeString(void) const override
    {
        switch (GetErrCode()) {
        case eErrno: return "eErrno";
        default:     return CException::GetErrCodeString();
        }
    }
    void ReportExtra(std::ostream& out) const override
    {
        out << "errno = " << m_Errno << ": ";
        // The test covers a PErrStr that answers null for a number it has no text for, since
        // streaming a null const char* is undefined. For the number 2 the output is then just
        // "errno = 2: ".
        const char* text = PErrStr(m_Errno);
        if (text) out << text;
    }
    EErrCode GetErrCode(void) const
    {
        // The two function arguments are part of the type, so an instantiation with another
        // PErrCode or PErrStr counts as a different class here.
        return typeid(*this) == typeid(CErrnoTemplExceptionEx<TBase, PErrCode, PErrStr>)
            ? (EErrCode) this->x_GetErrCode()
            : (EErrCode) CException::eInvalid;
    }
    void Throw(void) const override
    {
        this->x_ThrowSanityCheck(
            typeid(CErrnoTemplExceptionEx<TBase, PErrCode, PErrStr>),
            "CErrnoTemplException");
        throw CErrnoTemplExceptionEx<TBase, PErrCode, PErrStr>(*this);
    }

    int GetErrno(void) const noexcept { return m_Errno; }

protected:
    // Takes the number as a value, so a derived class can read errno before any base constructor
    // runs and pass it down. The leading int keeps this overload apart from the public one.
    CErrnoTemplExceptionEx(int errnum, const CDiagCompileInfo& info,
                           const CException* prev_exception,
                           EErrCode err_code, const string& message,
                           EDiagSev severity)
        : TBase(info, prev_exception, message, severity, 0), m_Errno(errnum)
    {
        this->x_Init(info, message, prev_exception, severity);
        this->x_InitErrCode((CException::EErrCode) err_code);
        if (prev_exception) prev_exception->SetMainText(false);
    }
    CErrnoTemplExceptionEx(const CDiagCompileInfo& info,
                           const CException* prev_exception,
                           const string& message, EDiagSev severity,
                           CException::TFlags flags)
        : TBase(info, prev_exception, message, severity, flags),
          m_Errno(PErrCode())
    {
        this->x_Init(info, message, prev_exception, severity);
    }
    CErrnoTemplExceptionEx(void) : m_Errno(0) {}
    CException* x_Clone(void) const override
    {
        return new CErrnoTemplExceptionEx<TBase, PErrCode, PErrStr>(*this);
    }

private:
    int m_Errno;
};

// The usual case, with errno and its text fixed. It is a class of its own and not an alias, so it
// must repeat GetErrCode, Throw and x_Clone: the inherited versions test for or build the parent
// class, so the code would read as -1 and a throw would lose this type.
template<class TBase>
class CErrnoTemplException
    : public CErrnoTemplExceptionEx<TBase, VornErrnoCode, VornErrnoStr>
{
public:
    typedef CErrnoTemplExceptionEx<TBase, VornErrnoCode, VornErrnoStr> CParent;
    // Reuses the parent's enumeration, so the code has the same type at both levels.
    typedef typename CParent::EErrCode EErrCode;

    // Reads errno before any base is built, as the parent does, and hands the number to the
    // parent's int-first constructor so that it is not read a second time.
    CErrnoTemplException(const CDiagCompileInfo& info,
                         const CException* prev_exception,
                         EErrCode err_code, const string& message,
                         EDiagSev severity = eDiag_Error)
        : CErrnoTemplException(VornErrnoCode(), info, prev_exception,
                               err_code, message, severity)
    {}
    CErrnoTemplException(const CErrnoTemplException<TBase>& other)
        : CParent(other)
    {
        this->x_AssignErrCode(other);
    }
    virtual ~CErrnoTemplException(void) noexcept {}

    // A literal string in which TBase is not replaced by the actual argument, so the text is the
    // same for every instantiation.
    const char* GetType(void) const override { return "CErrnoTemplException<TBase>"; }
    const char* GetErrCodeString(void) const override
    {
        switch (GetErrCode()) {
        case CParent::eErrno: return "eErrno";
        default:              return CException::GetErrCodeString();
        }
    }
    EErrCode GetErrCode(void) const
    {
        return typeid(*this) == typeid(CErrnoTemplException<TBase>)
            ? (EErrCode) this->x_GetErrCode()
            : (EErrCode) CException::eInvalid;
    }
    void Throw(void) const override
    {
        this->x_ThrowSanityCheck(typeid(CErrnoTemplException<TBase>),
                                 "CErrnoTemplException<TBase>");
        throw CErrnoTemplException<TBase>(*this);
    }

protected:
    CErrnoTemplException(int errnum, const CDiagCompileInfo& info,
                         const CException* prev_exception,
                         EErrCode err_code, const string& message,
                         EDiagSev severity)
        : CParent(errnum, info, prev_exception, err_code, message, severity)
    {
        // Repeats the parent's calls now that virtual calls reach this class. SetMainText needs no
        // repeat, because the parent's constructor has already called it on the predecessor.
        this->x_Init(info, message, prev_exception, severity);
        this->x_InitErrCode((CException::EErrCode) err_code);
    }
    CErrnoTemplException(void) {}
    CException* x_Clone(void) const override
    {
        return new CErrnoTemplException<TBase>(*this);
    }
};

/////////////////////////////////////////////////////////////////////////////
// Reporting

class CExceptionReporter
{
public:
    CExceptionReporter(void) {}
    virtual ~CExceptionReporter(void);

    // Const, because the default handler is held and returned as a pointer to const.
    virtual void Report(const char* file, int line, const string& title,
                        const CException& ex, TDiagPostFlags flags = 0) const = 0;

    static void SetDefault(const CExceptionReporter* handler);
    static const CExceptionReporter* GetDefault(void);
    static bool EnableDefault(bool enable);

    // Accepts a std::exception while a handler's Report needs a CException, so an exception of
    // another family has to be presented as one; CExceptionWrapper serves that purpose.
    static void ReportDefault(const CDiagCompileInfo& info, const string& title,
                              const std::exception& ex,
                              TDiagPostFlags flags = 0);
    static void ReportDefaultEx(int err_code, int err_subcode,
                                const CDiagCompileInfo& info,
                                const string& title, const std::exception& ex,
                                TDiagPostFlags flags = 0);

private:
    // Static, so one handler and one switch serve the whole program and not a single thread or
    // object.
    static const CExceptionReporter* sm_DefHandler;
    static bool                      sm_DefEnabled;
};

/// Writes the full text of an exception chain to a stream.
class CExceptionReporterStream : public CExceptionReporter
{
public:
    // Keeps a reference and no copy, so the stream must outlive the reporter.
    CExceptionReporterStream(std::ostream& out) : m_Out(out) {}
    virtual ~CExceptionReporterStream(void);
    virtual void Report(const char* file, int line, const string& title,
                        const CException& ex, TDiagPostFlags flags = 0) const;
private:
    // Constness does not extend through a reference member, so the const Report can still write to
    // the stream. The reference also rules out assigning one reporter to another.
    std::ostream& m_Out;
};

// With this overload a string literal can be passed without building a string first.
void DoDbgPrint(const CDiagCompileInfo& info, const char* message);
void DoDbgPrint(const CDiagCompileInfo& info, const string& message);
void DoDbgPrint(const CDiagCompileInfo& info, const char* msg1, const char* msg2);

} // namespace vorn

#endif // CORELIB___VORNEXPT__HPP
