/*
 * Describes a command line, parses it and checks it. A program fills a CArgDescriptions with keys,
 * flags and positionals, attaches constraints and dependencies by argument name, and then calls
 * CreateArgs, which returns a CArgs holding one reference-counted CArgValue per name. Value text
 * can be tested by a CArgAllow, and a CArgErrorHandler may supply a replacement for a rejected
 * value. CCommandArgDescriptions keeps a separate set of descriptions for each sub-command behind
 * the same interface, so CVornApplication can own and use either kind through the base class.
 * Descriptions have to be complete before parsing, since CreateArgs is const and works from what
 * was added earlier.
 */
#ifndef CORELIB___VORNARGS__HPP
#define CORELIB___VORNARGS__HPP

/// @file vornargs.hpp
/// Command-line arguments: descriptions, parsing, typed values,
/// constraints, dependency groups and usage text.

#include <corelib/vornobj.hpp>
#include <corelib/vornexpt.hpp>
#include <corelib/vornfile.hpp>
#include <corelib/vornmtx.hpp>
#include <corelib/vornstr.hpp>
#include <corelib/vorntime.hpp>

#include <iosfwd>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace vorn {

// Forward declarations suffice because these classes appear below just as references, pointers or
// smart-pointer targets. CArgDesc stays incomplete throughout this header, so code that
// dereferences or deletes one must live where its definition is included.
class CVornArguments;
class CArgs;
class CArgDesc;
class CArgDescriptions;

class CArgException : public CCoreException
{
public:
    enum EErrCode : int {
        eInvalidArg    = 0,
        eNoValue       = 1,
        eExcludedValue = 2,
        eWrongCast     = 3,
        eConvert       = 4,
        eNoFile        = 5,
        eConstraint    = 6,
        eArgType       = 7,
        eNoArg         = 8,
        eSynopsis      = 9
    };
    const char* GetErrCodeString(void) const override;
    VORN_EXCEPTION_DEFAULT(CArgException, CCoreException);
};

/// A request for usage text; its message is empty.
class CArgHelpException : public CArgException
{
public:
    // Hides the enumeration of the base class and reuses its numbers: eHelp and
    // CArgException::eInvalidArg are both 0. A code is therefore meaningful only together with the
    // exception's type, and a handler for this class must come before one for CArgException, which
    // would otherwise catch help requests as errors.
    enum EErrCode : int {
        eHelp     = 0,
        eHelpFull = 1,
        eHelpXml  = 2
    };
    const char* GetErrCodeString(void) const override;
    VORN_EXCEPTION_DEFAULT(CArgHelpException, CArgException);
};


/// Base of every parsed argument value.
class CArgValue : public CObject
{
public:
    typedef std::vector<std::string> TStringArray;
    // Separate bits, so both may be set in one TValueFlags: 1 | 2 gives 3 for an argument that has
    // a default and whose current value came from it.
    enum EFlags {
        fHasDefault  = 1,
        fFromDefault = 2
    };
    typedef unsigned int TValueFlags;
    typedef unsigned int TFileFlags;

    virtual bool HasValue(void) const = 0;
    // Tests for presence, not content, because it forwards to HasValue(). To learn what a boolean
    // argument was set to, call AsBoolean() instead of testing the object.
    operator bool(void) const { return HasValue(); }
    bool operator!(void) const { return !HasValue(); }

    const std::string& GetName(void) const { return m_Name; }
    size_t GetOrdinal(void) const { return m_Ordinal; }

    virtual const std::string& AsString(void) const = 0;
    virtual Int8   AsInt8(void) const = 0;
    virtual int    AsInteger(void) const = 0;
    virtual double AsDouble(void) const = 0;
    virtual bool   AsBoolean(void) const = 0;
    // The stream accessors and CloseFile() are const because CArgs::operator[] hands out const
    // references; without that a program could not open or close a file argument it looked up by
    // name.
    virtual std::istream& AsInputFile(TFileFlags flags = 0) const = 0;
    virtual std::ostream& AsOutputFile(TFileFlags flags = 0) const = 0;
    virtual std::iostream& AsIOFile(TFileFlags flags = 0) const = 0;
    virtual const CDir& AsDirectory(void) const = 0;
    virtual const CTime& AsDateTime(void) const = 0;
    virtual void CloseFile(void) const = 0;
    // Has a base implementation, unlike the accessors above, so a class for single values need not
    // override the list methods. SetStringList() is non-const and thus out of reach through
    // CArgs::operator[].
    virtual const TStringArray& GetStringList(void) const;
    virtual TStringArray& SetStringList(void);

    const std::string& GetDefault(TValueFlags* flags = 0) const;

protected:
    explicit CArgValue(const std::string& name);
    void x_SetDefault(const std::string& def_value, bool from_def);

    // The ordinal has no setter and the default can be changed only through a protected method, so
    // these friends are the outside classes that can fill them in. Everyone else sees both as
    // read-only.
    friend class CArgs;
    friend class CArgDescMandatory;
    friend class CArgDescDefault;
    friend class CArgDesc_Flag;

private:
    std::string    m_Name;
    size_t         m_Ordinal;
    std::string    m_Default;
    TValueFlags m_Flags;
};


/// Base of argument constraints.
class CArgAllow : public CObject
{
public:
    // Receives the argument as text, so a numeric constraint has to convert it itself and decide
    // what to do with text that is not a number.
    virtual bool Verify(const std::string& value) const = 0;
    virtual std::string GetUsage(void) const = 0;
    virtual void PrintUsageXml(std::ostream& out) const;
    /// A copy, or null when the class cannot copy itself.
    virtual CArgAllow* Clone(void) const;
};

class CArgAllow_Symbols : public CArgAllow
{
public:
    enum ESymbolClass {
        eAlnum, eAlpha, eCntrl, eDigit, eGraph, eLower, ePrint, ePunct,
        eSpace, eUpper, eXdigit, eUser
    };
    explicit CArgAllow_Symbols(ESymbolClass symbol_class);
    explicit CArgAllow_Symbols(const std::string& symbol_set);
    // Returns the object itself so that calls can be chained, each one widening the accepted set.
    CArgAllow_Symbols& Allow(ESymbolClass symbol_class);
    CArgAllow_Symbols& Allow(const std::string& symbol_set);

    bool Verify(const std::string& value) const override;
    std::string GetUsage(void) const override;
    void PrintUsageXml(std::ostream& out) const override;
    // Each concrete constraint has its own override. A class derived from one of them must supply
    // another, or cloning it would yield an object of the parent class with the parent's checks.
    CArgAllow* Clone(void) const override;

protected:
    CArgAllow_Symbols(void) {}
    // Taking unsigned char keeps bytes above 127 non-negative, as the standard character
    // classification functions require: byte 0xE9 arrives as 233, where a signed char would give
    // -23.
    bool x_Allowed(unsigned char c) const;
    std::string x_Classes(void) const;
    // Pairs a class with a string so that predefined classes and user-supplied symbol sets share
    // one container. Being a set, it keeps a single copy when the same pair is added twice.
    typedef std::set<std::pair<ESymbolClass, std::string> > TSymClass;
    TSymClass m_SymClass;
};

// Reuses the symbol classes and x_Allowed() of the base but replaces Verify(). The inherited
// Allow() returns a CArgAllow_Symbols reference, yet the object keeps its type, so Verify() and
// Clone() called through that reference still reach the versions here.
class CArgAllow_String : public CArgAllow_Symbols
{
public:
    explicit CArgAllow_String(ESymbolClass symbol_class);
    explicit CArgAllow_String(const std::string& symbol_set);
    bool Verify(const std::string& value) const override;
    std::string GetUsage(void) const override;
    void PrintUsageXml(std::ostream& out) const override;
    CArgAllow* Clone(void) const override;
private:
    // Leaves the symbol set empty, so whoever uses it must fill m_SymClass before the object can
    // serve as a constraint. Being private, it keeps such an unfinished object away from other
    // code.
    CArgAllow_String(void) {}
};

class CArgAllow_Strings : public CArgAllow
{
public:
    explicit CArgAllow_Strings(NStr::ECase use_case = NStr::eCaseExact);
    CArgAllow_Strings(std::initializer_list<std::string> values,
                      NStr::ECase use_case = NStr::eCaseExact);
    // Returns a pointer, so a constraint made with new can be extended in a chain and the result
    // passed straight to the pointer form of SetConstraint(). AllowValue() does the same work for
    // objects held by value or reference.
    CArgAllow_Strings* Allow(const std::string& value);
    CArgAllow_Strings& AllowValue(const std::string& value) { return *Allow(value); }

    bool Verify(const std::string& value) const override;
    std::string GetUsage(void) const override;
    void PrintUsageXml(std::ostream& out) const override;
    CArgAllow* Clone(void) const override;

private:
    // The comparator decides both order and equality and is fixed when the set is constructed, so
    // the case mode cannot be changed later. When case is ignored, "Fast" and "FAST" count as one
    // entry and the first one added is kept.
    std::set<std::string, PNocase_Conditional> m_Strings;
};

class CArgAllow_Int8s : public CArgAllow
{
public:
    explicit CArgAllow_Int8s(Int8 x_value);
    CArgAllow_Int8s(Int8 x_min, Int8 x_max);
    CArgAllow_Int8s& Allow(Int8 value);
    CArgAllow_Int8s& AllowRange(Int8 from, Int8 to);

    bool Verify(const std::string& value) const override;
    std::string GetUsage(void) const override;
    void PrintUsageXml(std::ostream& out) const override;
    CArgAllow* Clone(void) const override;

protected:
    CArgAllow_Int8s(void) {}
    // Ordered by lower end, then upper end. Only identical pairs merge: adding 1 to 5 and then 3
    // to 9 leaves two entries, so a value such as 4 lies in both.
    typedef std::set<std::pair<Int8, Int8> > TMinMax;
    TMinMax m_MinMax;
};

// Inherits Verify() and the stored ranges, replacing just the usage text and the copy. The
// constructors take int, but the inherited Allow() and AllowRange() accept Int8 and can therefore
// add limits outside the range of int.
class CArgAllow_Integers : public CArgAllow_Int8s
{
public:
    explicit CArgAllow_Integers(int x_value);
    CArgAllow_Integers(int x_min, int x_max);
    std::string GetUsage(void) const override;
    CArgAllow* Clone(void) const override;
private:
    CArgAllow_Integers(void) {}
};

class CArgAllow_Doubles : public CArgAllow
{
public:
    explicit CArgAllow_Doubles(double x_value);
    CArgAllow_Doubles(double x_min, double x_max);
    CArgAllow_Doubles& Allow(double value);
    CArgAllow_Doubles& AllowRange(double from, double to);

    bool Verify(const std::string& value) const override;
    std::string GetUsage(void) const override;
    void PrintUsageXml(std::ostream& out) const override;
    CArgAllow* Clone(void) const override;

private:
    CArgAllow_Doubles(void) {}
    // Neither end may be NaN: it compares false with every number, which breaks the strict
    // ordering std::set relies on.
    typedef std::set<std::pair<double, double> > TMinMax;
    TMinMax m_MinMax;
};


/// Groups of arguments with limits on how many of them may be given.
class CArgDependencyGroup : public CObject
{
public:
    enum EInstantSet {
        eNoInstantSet = 0,
        eInstantSet   = 1
    };

    // The constructor is private, so outside code obtains groups here, on the heap and under a
    // CRef. Parent groups and CArgDescriptions hold references to them, which a group in a local
    // variable could not support.
    static CRef<CArgDependencyGroup> Create(const std::string& name,
                                            const std::string& description
                                            = std::string());
    // Both limits start at 0. The setters and Add() return the group itself, so limits and members
    // can be given in one chained expression.
    CArgDependencyGroup& SetMinMembers(size_t min_members);
    CArgDependencyGroup& SetMaxMembers(size_t max_members);
    CArgDependencyGroup& Add(const std::string& arg_name,
                             EInstantSet instant_set = eNoInstantSet);
    CArgDependencyGroup& Add(CArgDependencyGroup* dep_group,
                             EInstantSet instant_set = eNoInstantSet);

    void Evaluate(const CArgs& args) const;
    void PrintUsage(std::list<std::string>& arr, size_t offset) const;
    void PrintUsageXml(std::ostream& out) const;

private:
    CArgDependencyGroup(void) : m_MinMembers(0), m_MaxMembers(0) {}
    bool x_Evaluate(const CArgs& args, std::string* arg_set,
                    std::string* arg_unset) const;

    std::string m_Name;
    std::string m_Description;
    size_t      m_MinMembers;
    size_t      m_MaxMembers;
    // Members are recorded by name alone and matched against the CArgs passed to Evaluate(). The
    // instant mark belongs to the membership, so one argument may carry it in one group and not in
    // another.
    std::map<std::string, EInstantSet> m_Arguments;
    // Holds references, so a nested group lives at least as long as its parent. Groups must not
    // contain each other in a circle, since counted references in a cycle are not released.
    std::map<CConstRef<CArgDependencyGroup>, EInstantSet> m_Groups;
};


/// Replaces the error of a rejected value (or drops the argument).
class CArgErrorHandler : public CObject
{
public:
    /// A value to use instead, or null to ignore the argument.
    virtual CArgValue* HandleError(const CArgDesc& arg_desc,
                                   const std::string& value) const;
};


/// The parsed arguments, by name.
class CArgs
{
public:
    CArgs(void);
    ~CArgs(void);
    CArgs(const CArgs& args);
    CArgs& operator=(const CArgs& args);
    CArgs& Assign(const CArgs& other);

    bool Exist(const std::string& name) const;
    const CArgValue& operator[](const std::string& name) const;
    const CArgValue& operator[](size_t idx) const;
    size_t GetNExtra(void) const { return m_nExtra; }
    std::string& Print(std::string& str) const;
    // The set holds one value per name, so a repeated argument cannot simply be inserted again;
    // `update` and `add_value` select how a name that is already present is treated.
    void Add(CArgValue* arg, bool update = false, bool add_value = false);
    void Remove(const std::string& name);
    void Reset(void);
    bool IsEmpty(void) const { return m_Args.empty(); }
    // The vector has its own references, so the values in it outlive a later Remove() or Reset()
    // on this object. They are also non-const, unlike the results of operator[].
    std::vector<CRef<CArgValue> > GetAll(void) const;

    const std::string& GetCommand(void) const { return m_Command; }

private:
    struct PLess {
        // Lets std::set search by a plain string. Without it every lookup would need a CArgValue
        // as the key, and that class is abstract. Names compare with case, so "Out" and "out" are
        // two arguments, and the references in the set must not be null because the comparisons
        // dereference them.
        typedef void is_transparent;
        bool operator()(const CRef<CArgValue>& a, const CRef<CArgValue>& b) const
        { return a->GetName() < b->GetName(); }
        bool operator()(const CRef<CArgValue>& a, const std::string& b) const
        { return a->GetName() < b; }
        bool operator()(const std::string& a, const CRef<CArgValue>& b) const
        { return a < b->GetName(); }
    };
    typedef std::set<CRef<CArgValue>, PLess> TArgs;
    typedef TArgs::const_iterator TArgsCI;

    TArgsCI x_Find(const std::string& name) const;
    // The command has a getter but no setter; this friendship lets the sub-command parser store
    // the name in the result.
    friend class CCommandArgDescriptions;

    TArgs       m_Args;
    size_t      m_nExtra;
    std::string m_Command;
};


/// Orders descriptions by name; also compares with a bare name.
struct PArgDescLess {
    // Allows lookup by name without building a CArgDesc for the search. The operators are only
    // declared here because reading a description's name needs the complete class.
    typedef void is_transparent;
    bool operator()(const std::unique_ptr<CArgDesc>& a,
                    const std::unique_ptr<CArgDesc>& b) const;
    bool operator()(const std::unique_ptr<CArgDesc>& a,
                    const std::string& b) const;
    bool operator()(const std::string& a,
                    const std::unique_ptr<CArgDesc>& b) const;
};


/// Descriptions of the arguments a program accepts.
class CArgDescriptions
{
public:
    enum EType {
        // k_EType_Size must stay last: numbering starts at 0 and eDateTime is 10, which makes it
        // 11, the number of types. Put a new type before it.
        eString = 0, eBoolean, eInt8, eInteger, eDouble, eInputFile,
        eOutputFile, eIOFile, eDirectory, eDataSize, eDateTime, k_EType_Size
    };
    enum EFlags {
        fPreOpen              = 0x1,
        fBinary               = 0x2,
        fAppend               = 0x4,
        fAllowMultiple        = 0x8,
        fIgnoreInvalidValue   = 0x10,
        fWarnOnInvalidValue   = 0x20,
        fOptionalSeparator    = 0x40,
        fMandatorySeparator   = 0x80,
        fCreatePath           = 0x100,
        fOptionalSeparatorAllowConflict = 0x200,
        fHidden               = 0x400,
        fNoCreate             = 0x800,
        fTruncate             = 0x1000,
        fConfidential         = 0x2000,
        // The mask of the file-related flags: 0x1000 + 0x800 + 0x100 + 0x7, that is fTruncate,
        // fNoCreate, fCreatePath, fAppend, fBinary and fPreOpen. A new file flag must be added
        // here as well as get its own bit.
        fFileFlags            = 0x1907
    };
    typedef unsigned int TFlags;

    enum EArgSetType {
        eRegularArgs = 0,
        eCgiArgs     = 1
    };
    enum EArgPositionalMode {
        ePositionalMode_Strict = 0,
        ePositionalMode_Loose  = 1
    };
    // The inverting choice is the zero one, so this value read as a boolean is true for the plain
    // constraint.
    enum EConstraintNegate {
        eConstraintInvert = 0,
        eConstraintAsIs   = 1
    };
    enum EDependency {
        eRequires = 0,
        eExcludes = 1
    };
    enum EMiscFlags {
        fMisc_NoUsage        = 0x1,
        fMisc_UsageIfNoArgs  = 0x2,
        fMisc_SortArgs       = 0x4,
        fMisc_ErrorsToStderr = 0x8
    };
    enum EPostCheckCaller {
        ePostCheck_CreateArgs = 0,
        ePostCheck_CgiEntries = 1
    };
    // The largest 32-bit unsigned value, which fits the counts taken by AddExtra(). Compare with
    // it before doing arithmetic: in 32 bits, adding 2 mandatory arguments to it wraps round to 1.
    enum { eNoLimit = 0xFFFFFFFFu };

    explicit CArgDescriptions(bool auto_help = true,
                              CArgErrorHandler* err_handler = 0);
    // Virtual because owners such as CVornApplication delete a CCommandArgDescriptions through
    // this base. It is defined out of line since destroying m_Args needs the complete CArgDesc.
    virtual ~CArgDescriptions(void);

    void SetArgsType(EArgSetType args_type);
    EArgSetType GetArgsType(void) const { return m_ArgsType; }
    void SetPositionalMode(EArgPositionalMode positional_mode)
    { m_PositionalMode = positional_mode; }
    EArgPositionalMode GetPositionalMode(void) const { return m_PositionalMode; }

    void AddKey(const std::string& name, const std::string& synopsis,
                const std::string& comment, EType type, TFlags flags = 0);
    void AddOptionalKey(const std::string& name, const std::string& synopsis,
                        const std::string& comment, EType type,
                        TFlags flags = 0);
    // `display_value` is a pointer so that null can mean it was not given, which stays distinct
    // from an empty string.
    void AddDefaultKey(const std::string& name, const std::string& synopsis,
                       const std::string& comment, EType type,
                       const std::string& default_value, TFlags flags = 0,
                       const std::string& env_var = std::string(),
                       const char* display_value = 0);
    void AddFlag(const std::string& name, const std::string& comment,
                 bool set_value = true, TFlags flags = 0);
    void AddPositional(const std::string& name, const std::string& comment,
                       EType type, TFlags flags = 0);
    void AddOptionalPositional(const std::string& name,
                               const std::string& comment, EType type,
                               TFlags flags = 0);
    void AddDefaultPositional(const std::string& name,
                              const std::string& comment, EType type,
                              const std::string& default_value,
                              TFlags flags = 0,
                              const std::string& env_var = std::string(),
                              const char* display_value = 0);
    void AddOpening(const std::string& name, const std::string& comment,
                    EType type, TFlags flags = 0);
    void AddExtra(unsigned n_mandatory, unsigned n_optional,
                  const std::string& comment, EType type, TFlags flags = 0);
    void AddAlias(const std::string& alias, const std::string& arg_name);
    void AddNegatedFlagAlias(const std::string& alias,
                             const std::string& arg_name,
                             const std::string& comment = std::string());
    // The group is kept by reference in a set, so adding the same object twice registers it once.
    void AddDependencyGroup(CArgDependencyGroup* dep_group);

    void SetConstraint(const std::string& name, const CArgAllow* constraint,
                       EConstraintNegate negate = eConstraintAsIs);
    // Accepts a constraint the caller owns, possibly a local variable, so the descriptions cannot
    // just keep its address; Clone() exists to give them a copy. A constraint class without a
    // Clone() of its own belongs in the pointer form, allocated with new.
    void SetConstraint(const std::string& name, const CArgAllow& constraint,
                       EConstraintNegate negate = eConstraintAsIs);
    void SetDependency(const std::string& arg1, EDependency dep,
                       const std::string& arg2);
    // Sets a state, not a property of one argument: call it before adding the arguments that are
    // to belong to the group.
    void SetCurrentGroup(const std::string& group);
    void SetErrorHandler(const std::string& name, CArgErrorHandler* err_handler);

    bool Exist(const std::string& name) const;
    void Delete(const std::string& name);

    void SetUsageContext(const std::string& usage_name,
                         const std::string& usage_description,
                         bool usage_sort_args = false,
                         size_t usage_width = 78);
    void SetDetailedDescription(const std::string& usage_description);
    void PrintUsageIfNoArgs(bool do_print = true);
    // Adds to the flags already set, while ResetMiscFlags() clears just those named. Starting from
    // 0x1, setting 0x4 gives 0x5, and resetting 0x1 then leaves 0x4.
    void SetMiscFlags(unsigned int flags) { m_MiscFlags |= flags; }
    void ResetMiscFlags(unsigned int flags) { m_MiscFlags &= ~flags; }
    // Given several flags at once, returns true when at least one of them is set.
    bool IsSetMiscFlag(unsigned int flag) const
    { return (m_MiscFlags & flag) != 0; }
    bool IsAutoHelpEnabled(void) const { return m_AutoHelp; }

    /// Parse the command line; the caller owns the result.
    virtual CArgs* CreateArgs(const CVornArguments& args) const;

    virtual std::string& PrintUsage(std::string& str, bool detailed = false) const;
    virtual void PrintUsageXml(std::ostream& out) const;

    static bool VerifyName(const std::string& name, bool extended = false);
    static const char* GetTypeName(EType type);

    /// The parse of one token (and its follower); true when the next
    /// token was consumed.
    bool x_CreateArg(const std::string& arg1, bool have_arg2,
                     const std::string& arg2, unsigned* n_plain,
                     CArgs& args) const;
    // Works on an argument whose name is already separated from the token. It takes `n_plain` by
    // value and so cannot advance the caller's count of plain arguments, which the overload above
    // can do through its pointer.
    bool x_CreateArg(const std::string& arg1, const std::string& name,
                     bool have_arg2, const std::string& arg2,
                     unsigned n_plain, CArgs& args, bool update = false,
                     CArgValue** new_value = 0) const;
    void x_PostCheck(CArgs& args, unsigned n_plain,
                     EPostCheckCaller caller) const;
    void x_CheckAutoHelp(const std::string& arg) const;
    void x_PreCheck(void) const;
    /// True when the argument of this name takes several values.
    bool x_IsMultiArg(const std::string& name) const;
    /// Names of the key and flag arguments in declaration order.
    const std::list<std::string>& GetKeysAndFlags(void) const
    { return m_KeyFlagArgs; }

protected:
    class CPrintUsage;
    friend class CPrintUsage;
    class CPrintUsageXml;
    friend class CPrintUsageXml;

private:
    // Owns the descriptions, one per name, sorted by name. Set elements are const, so a
    // description cannot be moved out or replaced in place; changing one means working through the
    // pointer without altering its name.
    typedef std::set<std::unique_ptr<CArgDesc>, PArgDescLess> TArgs;
    // A multimap because one argument can have several dependencies: requiring one argument and
    // excluding another takes two entries under the same key.
    typedef std::multimap<std::string,
                          std::pair<std::string, EDependency> > TDependencies;

    TArgs::const_iterator x_Find(const std::string& name,
                                 bool* negative = 0) const;
    void x_AddDesc(CArgDesc* arg);
    size_t x_GetGroupIndex(const std::string& group) const;
    void x_PrintComment(std::list<std::string>& arr, const CArgDesc& arg,
                        size_t width) const;
    void x_PrintAliasesAsXml(std::ostream& out, const std::string& name,
                             bool negated) const;
    /// The usage of `desc` under the name `program`.
    static void x_PrintUsageLines(std::list<std::string>& arr,
                                  const CArgDescriptions& desc,
                                  const std::string& program,
                                  const std::string& help_word, bool detailed);
    friend class CCommandArgDescriptions;

    EArgSetType          m_ArgsType;
    TArgs                m_Args;
    // m_Args is sorted by name, so the order in which arguments were declared survives only in
    // these lists. For positionals that order decides which token goes to which argument, so code
    // that removes a description has to update the matching list too.
    std::vector<std::string> m_PosArgs;
    std::vector<std::string> m_OpeningArgs;
    std::list<std::string>   m_KeyFlagArgs;
    std::string          m_NoSeparator;
    unsigned             m_nExtra;
    unsigned             m_nExtraOpt;
    std::vector<std::string> m_ArgGroups;
    size_t               m_CurrentGroup;
    EArgPositionalMode   m_PositionalMode;
    TDependencies        m_Dependencies;
    unsigned int         m_MiscFlags;
    std::set<CConstRef<CArgDependencyGroup> > m_DependencyGroups;
    std::string          m_UsageName;
    std::string          m_UsageDescription;
    std::string          m_DetailedDescription;
    size_t               m_UsageWidth;
    bool                 m_AutoHelp;
    CRef<CArgErrorHandler> m_ErrorHandler;
};


/// Descriptions of a program with sub-commands: prog command [options].
class CCommandArgDescriptions : public CArgDescriptions
{
public:
    // fCommandMandatory is 0 and has no bit to test; a command is mandatory when fCommandOptional
    // is absent. With fNoSortCommands alone, 2 & 1 is 0 and the command is required; with 3, 3 & 1
    // is 1 and it may be omitted.
    enum ECommandFlags {
        fCommandMandatory = 0,
        fCommandOptional  = 1,
        fNoSortCommands   = 2,
        fNoSortGroups     = 4
    };
    typedef unsigned int TCommandArgFlags;

    CCommandArgDescriptions(bool auto_help = true,
                            CArgErrorHandler* err_handler = 0,
                            TCommandArgFlags cmd_flags = fCommandMandatory);
    ~CCommandArgDescriptions(void);

    /// Takes ownership of `description`; null removes the command.
    void AddCommand(const std::string& cmd, CArgDescriptions* description,
                    const std::string& alias = std::string());
    void SetCurrentCommandGroup(const std::string& group);

    CArgs* CreateArgs(const CVornArguments& args) const override;
    std::string& PrintUsage(std::string& str, bool detailed = false) const override;
    void PrintUsageXml(std::ostream& out) const override;

    std::string x_IdentifyCommand(const std::string& command) const;
    size_t x_GetCommandGroupIndex(const std::string& group) const;
    bool x_IsCommandMandatory(void) const
    { return (m_Cmd_req & fCommandOptional) == 0; }

private:
    TCommandArgFlags m_Cmd_req;
    // Owns the description of each command. The map iterates by name, so m_Commands exists beside
    // it to hold a sequence of its own, and both have to be updated when a command is added or
    // removed.
    std::map<std::string, std::unique_ptr<CArgDescriptions> > m_Description;
    std::map<std::string, size_t> m_Groups;
    std::map<std::string, std::string> m_Aliases;
    std::list<std::string> m_Commands;
    std::list<std::string> m_CmdGroups;
    size_t m_CurrentCmdGroup;
    // Mutable so that const methods such as CreateArgs() can record the command. Const calls may
    // therefore change the object, and one instance should not be used for parsing in several
    // threads at once.
    mutable std::string m_Command;
};

} // namespace vorn

#endif // CORELIB___VORNARGS__HPP
