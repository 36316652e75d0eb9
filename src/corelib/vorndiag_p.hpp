#ifndef CORELIB___VORNDIAG_P__HPP
#define CORELIB___VORNDIAG_P__HPP

// Diagnostic filters: the matchers, the filter and the parser of the
// filter text.  Private to the library; SetDiagFilter and
// CVornDiag::CheckFilters are the public road.

#include <corelib/vorndiag.hpp>

#include <deque>
#include <istream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vorn {

class CException;

enum EDiagFilterAction {
    eFilter_None   = 0,
    eFilter_Accept = 1,
    eFilter_Reject = 2
};

class CDiagStrMatcher
{
public:
    virtual ~CDiagStrMatcher(void);
    virtual bool Match(const char* name) const = 0;
    virtual void Print(std::ostream& out) const = 0;
};

/// Matches a missing or empty name ("?").
class CDiagStrEmptyMatcher : public CDiagStrMatcher
{
public:
    bool Match(const char* name) const override;
    void Print(std::ostream& out) const override;
};

class CDiagStrStringMatcher : public CDiagStrMatcher
{
public:
    explicit CDiagStrStringMatcher(const string& pattern) : m_Pattern(pattern) {}
    bool Match(const char* name) const override;
    void Print(std::ostream& out) const override;
private:
    string m_Pattern;
};

/// A directory of the source tree: "/corelib/" matches files directly in
/// it, "/corelib" anything below it.
class CDiagStrPathMatcher : public CDiagStrMatcher
{
public:
    explicit CDiagStrPathMatcher(const string& pattern) : m_Pattern(pattern) {}
    bool Match(const char* name) const override;
    void Print(std::ostream& out) const override;
private:
    string m_Pattern;
};

/// Ranges of codes and subcodes; Match takes "code.subcode".
class CDiagStrErrCodeMatcher : public CDiagStrMatcher
{
public:
    /// Throws std::invalid_argument on a number that does not convert.
    explicit CDiagStrErrCodeMatcher(const string& str);
    bool Match(const char* str) const override;
    void Print(std::ostream& out) const override;

    typedef std::pair<int, int>  TRange;
    typedef std::vector<TRange>  TPattern;
private:
    static void x_Parse(TPattern& pattern, const string& str);
    static bool x_Match(const TPattern& pattern, int value);
    static void x_Print(const TPattern& pattern, std::ostream& out);
    TPattern m_Code;
    TPattern m_SubCode;
};

/// One filter expression.
class CDiagMatcher
{
public:
    CDiagMatcher(CDiagStrMatcher* module, CDiagStrMatcher* nclass,
                 CDiagStrMatcher* function, CDiagStrMatcher* file,
                 CDiagStrMatcher* errcode, EDiagFilterAction action,
                 EDiagSev severity)
        : m_Module(module), m_Class(nclass), m_Function(function),
          m_File(file), m_ErrCode(errcode), m_Action(action),
          m_Severity(severity)
    {}

    EDiagFilterAction MatchErrCode(int code, int subcode) const;
    EDiagFilterAction MatchFile(const char* file) const;
    EDiagFilterAction Match(const char* module, const char* nclass,
                            const char* function) const;
    void Print(std::ostream& out) const;

    bool     IsErrCodeMatcher(void) const { return m_ErrCode.get() != 0; }
    EDiagSev GetSeverity(void) const { return m_Severity; }

private:
    // What a matcher that does not match says: a rejecting one lets the
    // message through, an accepting one has no opinion.
    EDiagFilterAction x_Missed(void) const
    {
        return m_Action == eFilter_Reject ? eFilter_Accept : eFilter_None;
    }
    std::unique_ptr<CDiagStrMatcher> m_Module;
    std::unique_ptr<CDiagStrMatcher> m_Class;
    std::unique_ptr<CDiagStrMatcher> m_Function;
    std::unique_ptr<CDiagStrMatcher> m_File;
    std::unique_ptr<CDiagStrMatcher> m_ErrCode;
    EDiagFilterAction                m_Action;
    EDiagSev                         m_Severity;
};

/// Rejecting expressions first, then the accepting ones.
class CDiagFilter
{
public:
    CDiagFilter(void) : m_NotMatchersNum(0) {}

    /// Replace the content by the parsed text; throws CCoreException
    /// (eDiagFilter) on a bad text and is then empty.
    void Fill(const char* filter_string);
    void Clean(void);
    void InsertMatcher(CDiagMatcher* matcher, bool rejecting);
    bool IsEmpty(void) const { return m_Matchers.empty(); }
    /// The text the filter was last filled from.
    const string& GetText(void) const { return m_Text; }

    EDiagFilterAction Check(const CVornDiag& msg, const CException* ex) const;
    /// The verdict on a message given by its parts (no exception).
    EDiagFilterAction Check(EDiagSev sev, int code, int subcode,
                            const char* file, const char* module,
                            const char* nclass, const char* function) const;
    void Print(std::ostream& out) const;

private:
    /// The first aspect's verdict; eFilter_None when none has one.
    EDiagFilterAction x_CheckMessage(EDiagSev sev, int code, int subcode,
                                     const char* file, const char* module,
                                     const char* nclass,
                                     const char* function) const;
    template<class FMatch>
    EDiagFilterAction x_Check(EDiagSev sev, FMatch match) const;
    EDiagFilterAction x_CheckErrCode(int code, int subcode, EDiagSev sev) const;
    EDiagFilterAction x_CheckFile(const char* file, EDiagSev sev) const;
    EDiagFilterAction x_CheckLocation(const char* module, const char* nclass,
                                      const char* function, EDiagSev sev) const;

    std::deque<std::unique_ptr<CDiagMatcher>> m_Matchers;
    size_t                                    m_NotMatchersNum;
    string                                    m_Text;
};

/// Tokens of a filter text.
class CDiagLexParser
{
public:
    enum ESymbol {
        eDone        = 0,   // separator
        eExpl        = 1,   // '!'
        ePath        = 2,
        eId          = 3,
        eDoubleColon = 4,
        ePars        = 5,   // "()"
        eBrackets    = 6,   // "[severity]"
        eErrCode     = 7,
        eEnd         = 8
    };
    typedef std::pair<const char*, int> TErrorInfo;

    CDiagLexParser(void) : m_Pos(0) {}
    /// Throws TErrorInfo.
    ESymbol Parse(std::istream& in);
    const string& GetId(void) const { return m_Str; }
    int GetPos(void) const { return m_Pos; }

private:
    int  x_Get(std::istream& in);
    void x_Unget(std::istream& in);
    string m_Str;
    int    m_Pos;
};

class CDiagSyntaxParser
{
public:
    typedef std::pair<const char*, int> TErrorInfo;

    CDiagSyntaxParser(void);
    ~CDiagSyntaxParser(void);
    /// Throws TErrorInfo.
    void Parse(std::istream& in, CDiagFilter& to);

private:
    enum EInto {
        eInto_Module,
        eInto_Function
    };
    void x_PutIntoFilter(CDiagFilter& to, EInto into);
    CDiagStrMatcher* x_CreateMatcher(const string& str);
    EDiagSev x_GetDiagSeverity(const string& sev_str);
    void     x_Clear(void);

    std::vector<CDiagStrMatcher*> m_Matchers;
    CDiagStrMatcher* m_FileMatcher;
    CDiagStrMatcher* m_ErrCodeMatcher;
    bool             m_Negative;
    int              m_Pos;
    EDiagSev         m_DiagSev;
};

} // namespace vorn

#endif
