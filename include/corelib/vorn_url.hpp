#ifndef CORELIB___VORN_URL__HPP
#define CORELIB___VORN_URL__HPP

/// @file vorn_url.hpp
/// URLs split into their parts, query-string arguments and the encoders of
/// the parts.

#include <corelib/vornstr.hpp>

#include <list>
#include <memory>

namespace vorn {


/////////////////////////////////////////////////////////////////////////////
///
/// IUrlEncoder --
///
/// Encoding and decoding of each URL part.

class IUrlEncoder
{
public:
    virtual ~IUrlEncoder(void) {}

    virtual string EncodeUser(const string& user) const = 0;
    virtual string DecodeUser(const string& user) const = 0;
    virtual string EncodePassword(const string& password) const = 0;
    virtual string DecodePassword(const string& password) const = 0;
    virtual string EncodePath(const string& path) const = 0;
    virtual string DecodePath(const string& path) const = 0;
    virtual string EncodeArgName(const string& name) const = 0;
    virtual string DecodeArgName(const string& name) const = 0;
    virtual string EncodeArgValue(const string& value) const = 0;
    virtual string DecodeArgValue(const string& value) const = 0;
    virtual string EncodeFragment(const string& value) const = 0;
    virtual string DecodeFragment(const string& value) const = 0;
};

/// Leaves every part as it is.
class CEmptyUrlEncoder : public IUrlEncoder
{
public:
    string EncodeUser(const string& user) const override         { return user; }
    string DecodeUser(const string& user) const override         { return user; }
    string EncodePassword(const string& password) const override { return password; }
    string DecodePassword(const string& password) const override { return password; }
    string EncodePath(const string& path) const override         { return path; }
    string DecodePath(const string& path) const override         { return path; }
    string EncodeArgName(const string& name) const override      { return name; }
    string DecodeArgName(const string& name) const override      { return name; }
    string EncodeArgValue(const string& value) const override    { return value; }
    string DecodeArgValue(const string& value) const override    { return value; }
    string EncodeFragment(const string& value) const override    { return value; }
    string DecodeFragment(const string& value) const override    { return value; }
};

/// Percent-encoding of the parts; the mode applies to argument names and
/// values.
class CDefaultUrlEncoder : public CEmptyUrlEncoder
{
public:
    explicit CDefaultUrlEncoder(NStr::EUrlEncode encode = NStr::eUrlEnc_FormKeepMarks)
        : m_Encode(encode) {}

    string EncodeUser(const string& user) const override;
    string DecodeUser(const string& user) const override;
    string EncodePassword(const string& password) const override;
    string DecodePassword(const string& password) const override;
    string EncodePath(const string& path) const override;
    string DecodePath(const string& path) const override;
    string EncodeArgName(const string& name) const override;
    string DecodeArgName(const string& name) const override;
    string EncodeArgValue(const string& value) const override;
    string DecodeArgValue(const string& value) const override;
    string EncodeFragment(const string& value) const override;
    string DecodeFragment(const string& value) const override;

private:
    NStr::EUrlDecode x_ArgDecode(void) const
    {
        return m_Encode == NStr::eUrlEnc_AllPercent ? NStr::eUrlDec_Strict
                                                    : NStr::eUrlDec_Form;
    }
    NStr::EUrlEncode m_Encode;
};


/////////////////////////////////////////////////////////////////////////////
///
/// CUrlException, CUrlParserException --

class CUrlException : public CException
{
public:
    enum EErrCode {
        eArgNotFound,
        eNoArgList,
        eBadFlagSet
    };
    const char* GetErrCodeString(void) const override;
    VORN_EXCEPTION_DEFAULT(CUrlException, CException);
};

class CUrlParserException : public CParseTemplException<CUrlException>
{
public:
    enum EErrCode {
        eBadUrlFormat
    };
    const char* GetErrCodeString(void) const override;
    VORN_EXCEPTION_DEFAULT2(CUrlParserException,
                            CParseTemplException<CUrlException>,
                            std::string::size_type);
};


/////////////////////////////////////////////////////////////////////////////
///
/// CUrlArgs_Parser --
///
/// Parses query strings and hands each argument to AddArgument.

class CUrlArgs_Parser
{
public:
    CUrlArgs_Parser(void) : m_SemicolonIsNotArgDelimiter(false) {}
    virtual ~CUrlArgs_Parser(void) {}

    enum EArgType {
        eArg_NameValue = 0,   ///< name=value
        eArg_IndexWord = 1    ///< a word of an index query (no '=')
    };

    /// Parses query; a null encoder means the default one.  Throws
    /// CUrlParserException on a blank in the query.
    void SetQueryString(const string& query, const IUrlEncoder* encoder = nullptr);
    void SetQueryString(const string& query, NStr::EUrlEncode encode);

    /// When true a ';' is part of the data instead of a separator.
    void SetSemicolonIsNotArgDelimiter(bool enable = true)
    { m_SemicolonIsNotArgDelimiter = enable; }
    bool GetSemicolonIsNotArgDelimiter(void) const
    { return m_SemicolonIsNotArgDelimiter; }

protected:
    /// position counts from 1.
    virtual void AddArgument(unsigned int position, const string& name,
                             const string& value, EArgType arg_type) = 0;

private:
    void x_SetIndexString(const string& query, const IUrlEncoder& encoder);

    bool m_SemicolonIsNotArgDelimiter;
};


/////////////////////////////////////////////////////////////////////////////
///
/// CUrlArgs --
///
/// The arguments of a query, in order, with lookup and editing.

class CUrlArgs : public CUrlArgs_Parser
{
public:
    CUrlArgs(void);
    CUrlArgs(const string& query, NStr::EUrlEncode encode);
    explicit CUrlArgs(const string& query, const IUrlEncoder* encoder = nullptr);
    CUrlArgs(const CUrlArgs& other);
    CUrlArgs& operator=(const CUrlArgs& other);

    struct SUrlArg {
        SUrlArg(const string& aname, const string& avalue)
            : name(aname), value(avalue) {}
        string name;
        string value;
    };
    typedef std::list<SUrlArg>    TArgs;
    typedef TArgs::iterator       iterator;
    typedef TArgs::const_iterator const_iterator;

    enum EAmpEncoding {
        eAmp_Bare   = 0,   ///< "&"
        eAmp_Entity = 1    ///< "&amp;"
    };

    string GetQueryString(EAmpEncoding amp_enc,
                          const IUrlEncoder* encoder = nullptr) const;
    string GetQueryString(EAmpEncoding amp_enc, NStr::EUrlEncode encode) const;

    /// Appends, even when the name is present.
    void AddValue(const string& name, const string& value);
    /// Replaces the first value of the name, or appends.
    void SetValue(const string& name, const string& value);
    /// Removes every value of the name, then appends.
    void SetUniqueValue(const string& name, const string& value);
    bool IsSetValue(const string& name) const { return x_Find(name) != m_Args.end(); }
    /// The first value of the name.  Missing: with is_found the empty
    /// string (and false), otherwise CUrlException eArgNotFound.
    const string& GetValue(const string& name, bool* is_found = nullptr) const;

    const TArgs& GetArgs(void) const { return m_Args; }
    TArgs&       GetArgs(void)       { return m_Args; }
    bool         IsIndex(void) const { return m_IsIndex; }

    void         SetCase(NStr::ECase name_case) { m_Case = name_case; }
    NStr::ECase  GetCase(void) const { return m_Case; }

    iterator       FindFirst(const string& name) { return x_Find(name, m_Args.begin()); }
    const_iterator FindFirst(const string& name) const { return x_Find(name); }

protected:
    void AddArgument(unsigned int position, const string& name,
                     const string& value, EArgType arg_type) override;

private:
    iterator       x_Find(const string& name, const iterator& start);
    const_iterator x_Find(const string& name) const;
    bool x_NameEquals(const string& a, const string& b) const;

    NStr::ECase m_Case;
    bool        m_IsIndex;
    TArgs       m_Args;
};


/////////////////////////////////////////////////////////////////////////////
///
/// CUrl --
///
/// A URL split into its parts.  User, password, path and fragment are held
/// decoded; host and port as written.

class CUrl
{
public:
    CUrl(void);
    explicit CUrl(const string& url, const IUrlEncoder* encoder = nullptr);
    CUrl(const CUrl& url);
    CUrl& operator=(const CUrl& url);
    ~CUrl(void);

    /// Replaces every part by those of url; throws CUrlParserException.
    void SetUrl(const string& url, const IUrlEncoder* encoder = nullptr);
    string ComposeUrl(CUrlArgs::EAmpEncoding amp_enc,
                      const IUrlEncoder* encoder = nullptr) const;

    enum EAdjustFlags {
        fUser_Overwrite       = 0x1,
        fUser_FillIfEmpty     = 0x2,
        fPassword_Overwrite   = 0x4,
        fPassword_FillIfEmpty = 0x8,
        fPath_Overwrite       = 0x10,
        fPath_Concat          = 0x20,
        fFragment_Overwrite   = 0x40,
        fFragment_FillIfEmpty = 0x80,
        fArgs_Overwrite       = 0x100,
        fArgs_Concat          = 0x200,
        fArgs_Unique          = 0x400
    };
    typedef int TAdjustFlags;
    /// Merges parts of other by the flags (at most one flag per group,
    /// else CUrlException eBadFlagSet).
    void Adjust(const CUrl& other, TAdjustFlags flags);

    /// True when host, service and path are all empty.
    bool IsEmpty(void) const
    { return m_Host.empty()  &&  m_Service.empty()  &&  m_Path.empty(); }

    const string& GetScheme(void) const   { return m_Scheme; }
    void SetScheme(const string& value)   { m_Scheme = value; }
    bool GetIsGeneric(void) const         { return m_IsGeneric; }
    void SetIsGeneric(bool value)         { m_IsGeneric = value; }
    const string& GetUser(void) const     { return m_User; }
    void SetUser(const string& value)     { m_User = value; }
    const string& GetPassword(void) const { return m_Password; }
    void SetPassword(const string& value) { m_Password = value; }
    const string& GetHost(void) const     { return m_Host; }
    void SetHost(const string& value)     { m_Host = value; }
    const string& GetService(void) const  { return m_Service; }
    void SetService(const string& value)  { m_Service = value; }
    const string& GetPort(void) const     { return m_Port; }
    void SetPort(const string& value)     { m_Port = value; }
    const string& GetPath(void) const     { return m_Path; }
    void SetPath(const string& value)     { m_Path = value; }
    const string& GetFragment(void) const { return m_Fragment; }
    void SetFragment(const string& value) { m_Fragment = value; }
    /// The query text as it was parsed (not used when composing).
    const string& GetOriginalArgsString(void) const { return m_OrigArgs; }

    bool HaveArgs(void) const { return m_ArgsList != nullptr; }
    /// Throws CUrlException eNoArgList when there is no list.
    const CUrlArgs& GetArgs(void) const;
    CUrlArgs& GetArgs(void);

    /// The process-wide encoder used for a null encoder.
    static IUrlEncoder* GetDefaultEncoder(void);

private:
    string m_Scheme;
    bool   m_IsGeneric;
    string m_User;
    string m_Password;
    string m_Host;
    string m_Service;
    string m_Port;
    string m_Path;
    string m_Fragment;
    string m_OrigArgs;
    std::unique_ptr<CUrlArgs> m_ArgsList;
};


} // namespace vorn

#endif  /* CORELIB___VORN_URL__HPP */
