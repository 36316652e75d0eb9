#ifndef CORELIB___VORNSTR__HPP
#define CORELIB___VORNSTR__HPP

/// @file vornstr.hpp
/// The string utility collection NStr and its companions: the shared empty
/// string, an owning array pointer and the string exception.

#include <corelib/tempstr.hpp>
#include <corelib/vornexpt.hpp>

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <list>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace vorn {

typedef std::int8_t   Int1;
typedef std::uint8_t  Uint1;
typedef std::int16_t  Int2;
typedef std::uint16_t Uint2;
typedef std::int32_t  Int4;
typedef std::uint32_t Uint4;
typedef std::int64_t  Int8;
typedef std::uint64_t Uint8;


/////////////////////////////////////////////////////////////////////////////
///
/// CVornEmptyString --
///
/// One standard string that stays empty for the life of the process; use it
/// wherever a reference to an empty default string is needed.

class CVornEmptyString
{
public:
    static const string& Get(void);
};


/////////////////////////////////////////////////////////////////////////////
///
/// AutoArray --
///
/// Holds a pointer to an array made with new[] and deletes it when it owns
/// it.

template <class X>
class AutoArray
{
public:
    typedef X element_type;

    explicit AutoArray(element_type* p = nullptr) noexcept
        : m_Ptr(p), m_Owner(true) {}
    ~AutoArray(void) { if (m_Owner) delete[] m_Ptr; }
    AutoArray(const AutoArray&) = delete;
    AutoArray& operator=(const AutoArray&) = delete;

    element_type* get(void) const noexcept { return m_Ptr; }
    element_type& operator[](size_t pos) const noexcept { return m_Ptr[pos]; }
    bool IsOwner(void) const noexcept { return m_Owner; }

    /// Gives the array up without deleting it.
    element_type* release(void) noexcept
    {
        m_Owner = false;
        return m_Ptr;
    }
    /// Holds (and owns) p; the old array is deleted only when it differs.
    void reset(element_type* p = nullptr)
    {
        if (m_Ptr != p) {
            if (m_Ptr && m_Owner) {
                m_Owner = false;
                delete[] m_Ptr;
            }
            m_Ptr = p;
        }
        m_Owner = true;
    }

private:
    element_type* m_Ptr;
    bool          m_Owner;
};


/////////////////////////////////////////////////////////////////////////////
///
/// CStringException --
///
/// Failures of the string utilities; carries the position in the text
/// where the problem was found.

class CStringException : public CParseTemplException<CCoreException>
{
public:
    enum EErrCode {
        eConvert,   ///< conversion between text and numbers
        eBadArgs,   ///< contradictory or missing arguments
        eFormat     ///< malformed input text
    };
    const char* GetErrCodeString(void) const override;
    VORN_EXCEPTION_DEFAULT2(CStringException,
                            CParseTemplException<CCoreException>,
                            std::string::size_type);
};


// Escaping, encodings and UTF-8

/// A Unicode code point.
typedef std::uint32_t TUnicodeSymbol;
/// A standard string whose bytes are UTF-8.
typedef string CStringUTF8;

/// The character encodings of the toolkit; 2 to 4 are single-byte.
enum EEncoding : int {
    eEnc_Unknown = 0,
    eEnc_Utf8    = 1,
    eEnc_Ascii   = 2,
    eEnc_Latin1  = 3,
    eEnc_Win1252 = 4
};

// End of escaping, encodings and UTF-8


// Split, join, search, trim, replace, wrap

/////////////////////////////////////////////////////////////////////////////
///
/// CStrTokenizeBase --
///
/// The tokenizer behind every split operation: each Advance reads one
/// token, as pieces when escapes or quotes cut it.

class CStrTokenizeBase
{
public:
    typedef int TFlags;     ///< NStr::TSplitFlags

    /// The text must outlive the tokenizer.
    CStrTokenizeBase(const CTempString& str, const CTempString& delim,
                     TFlags flags, CTempString_Storage* storage);
    CStrTokenizeBase(const CStrTokenizeBase&) = delete;
    CStrTokenizeBase& operator=(const CStrTokenizeBase&) = delete;

    /// Adds the next token's pieces to part_collector (may be null); true
    /// when the token has text.  delim_pos receives the position of the
    /// delimiter that ended the token, or npos.
    bool Advance(CTempStringList* part_collector, size_t* delim_pos = nullptr);

    /// New delimiters from the current position on.
    void SetDelim(const CTempString& delim);

    size_t GetPos(void) const noexcept { return m_Pos; }
    bool   AtEnd(void) const noexcept { return m_Pos == CTempString::npos; }
    TFlags GetFlags(void) const noexcept { return m_Flags; }
    CTempString_Storage* GetStorage(void) const noexcept { return m_Storage; }

private:
    void x_SkipDelims(bool force);
    void x_ExtendInternalDelim(void);
    void x_BuildClasses(void);

    const CTempString&   m_Str;
    CTempString          m_Delim;
    size_t               m_Pos;
    TFlags               m_Flags;
    CTempString_Storage* m_Storage;
    CTempStringEx        m_InternalDelim;   // what the scanner stops at
    CTempString_Storage  m_DelimStorage;
    unsigned char        m_Class[256];      // per byte: delimiter, stop bits;
                                            // built for two stop bytes or more
};


/////////////////////////////////////////////////////////////////////////////
///
/// IWrapDest --
///
/// Receives the finished lines of NStr::Wrap, one call per line.

class IWrapDest
{
public:
    virtual ~IWrapDest(void) {}
    virtual void Append(const string& s) = 0;
    virtual void Append(const CTempString s) = 0;
};

/// Collects wrapped lines at the end of a list.
class CWrapDestStringList : public IWrapDest
{
public:
    explicit CWrapDestStringList(std::list<string>& l) : m_List(l) {}
    void Append(const string& s) override;
    void Append(const CTempString s) override;
private:
    std::list<string>& m_List;
};

// End of split, join, search, trim, replace, wrap


/////////////////////////////////////////////////////////////////////////////
///
/// NStr --
///
/// The string utilities, all static.  Text arguments are views.

class NStr
{
public:
    typedef CTempString::size_type size_type;
    static constexpr size_type npos = CTempString::npos;

    // ---------------------------------------------------------------------
    // Shared enumerations.  Their underlying type is fixed because values
    // other than the named ones are meaningful (any non-zero case value,
    // for example, ignores case).

    enum ECase : int {
        eCaseExact  = 0,    ///< as the characters are
        eCaseIgnore = 1     ///< ASCII letters without regard to case
    };
    enum EDirection : int {
        eSearchForward  = 0,
        eSearchBackward = 1
    };
    enum EOccurrence : int {
        eOccurrenceFirst = 0,
        eOccurrenceLast  = 1
    };
    enum ETrunc : int {
        eTrunc_Leading            = 0,
        eTrunc_Trailing           = 1,
        eTrunc_LeadingAndTrailing = 2
    };
    enum EMergeDelims : int {
        eDelims_Keep  = 0,  ///< every delimiter ends a field
        eDelims_Merge = 7   ///< a run of delimiters counts as one
    };

    // ---------------------------------------------------------------------
    // Comparison and case

    /// True when nothing but white space stands from pos to the end.
    static bool IsBlank(const CTempString str, size_type pos = 0);

    /// Three-way comparison of the window of str at pos (at most n
    /// characters) with all of pattern.
    static int CompareCase(const CTempString str, size_type pos, size_type n,
                           const char* pattern);
    static int CompareCase(const CTempString str, size_type pos, size_type n,
                           const CTempString pattern);
    static int CompareCase(const CTempStringEx s1, const CTempStringEx s2)
    { return CompareCase(s1, 0, s1.size(), s2); }

    static int CompareNocase(const CTempString str, size_type pos, size_type n,
                             const char* pattern);
    static int CompareNocase(const CTempString str, size_type pos, size_type n,
                             const CTempString pattern);
    static int CompareNocase(const CTempStringEx s1, const CTempStringEx s2)
    { return CompareNocase(s1, 0, s1.size(), s2); }

    static bool Equal(const CTempStringEx s1, const CTempStringEx s2,
                      ECase use_case = eCaseExact);
    static bool EqualNocase(const CTempStringEx s1, const CTempStringEx s2)
    { return CompareNocase(s1, 0, s1.size(), s2) == 0; }

    /// Wildcard match: '*' is any run of characters, '?' exactly one.
    static bool MatchesMask(const CTempString str, const CTempString mask,
                            ECase use_case = eCaseExact);

    static char*   ToLower(char* str);
    static string& ToLower(string& str);
    static char*   ToUpper(char* str);
    static string& ToUpper(string& str);

    /// True unless some letter is not lower (upper) case.
    static bool IsLower(const CTempString str);
    static bool IsUpper(const CTempString str);

    // ---------------------------------------------------------------------
    // Number to text

    enum ENumToStringFlags {
        fN2S_Sign           = 0x40,   ///< '+' before non-negative (base 10)
        fN2S_Commas         = 0x80,   ///< ',' between thousands (base 10)
        fN2S_Fixed          = 0x100,  ///< doubles: fixed notation
        fN2S_Scientific     = 0x200,  ///< doubles: scientific notation
        fN2S_General        = fN2S_Fixed | fN2S_Scientific,
        fN2S_Posix          = 0x400,  ///< doubles: '.' whatever the locale
        fN2S_SizeBinary     = 0x800,  ///< data sizes: powers of 1024, "iB"
        fN2S_SizeWhole      = 0x1000, ///< data sizes: no decimal point
        fN2S_SizeSpace      = 0x2000, ///< data sizes: blank before the unit
        fN2S_SizeShortUnit  = 0x4000, ///< data sizes: unit letter only
        fN2S_SizeByteMark   = 0x8000  ///< data sizes: "B" without a unit too
    };
    typedef int TNumToStringFlags;

    /// A bad base (outside 2..36) sets errno and the last error to EINVAL
    /// and leaves the string as it was.
    static void   IntToString(string& out_str, int value,
                              TNumToStringFlags flags = 0, int base = 10);
    static string IntToString(int value,
                              TNumToStringFlags flags = 0, int base = 10);
    /// Converted as a signed int.
    static string IntToString(unsigned int value,
                              TNumToStringFlags flags = 0, int base = 10);
    static string UIntToString(unsigned int value,
                               TNumToStringFlags flags = 0, int base = 10);
    static string UIntToString(int value,
                               TNumToStringFlags flags = 0, int base = 10)
    { return UIntToString(static_cast<unsigned int>(value), flags, base); }

    static void   LongToString(string& out_str, long value,
                               TNumToStringFlags flags = 0, int base = 10);
    static string LongToString(long value,
                               TNumToStringFlags flags = 0, int base = 10);
    static void   ULongToString(string& out_str, unsigned long value,
                                TNumToStringFlags flags = 0, int base = 10);
    static string ULongToString(unsigned long value,
                                TNumToStringFlags flags = 0, int base = 10);
    static void   Int8ToString(string& out_str, Int8 value,
                               TNumToStringFlags flags = 0, int base = 10);
    static string Int8ToString(Int8 value,
                               TNumToStringFlags flags = 0, int base = 10);
    static void   UInt8ToString(string& out_str, Uint8 value,
                                TNumToStringFlags flags = 0, int base = 10);
    static string UInt8ToString(Uint8 value,
                                TNumToStringFlags flags = 0, int base = 10);
    static string SizetToString(size_t value,
                                TNumToStringFlags flags = 0, int base = 10);

    /// Writes into buf (no terminating zero) and returns the count.
    static size_t DoubleToString(double value, unsigned int precision,
                                 char* buf, size_t buf_size,
                                 TNumToStringFlags flags = 0);
    /// A negative precision means the format's own default.
    static void   DoubleToString(string& out_str, double value,
                                 int precision = -1,
                                 TNumToStringFlags flags = 0);
    static string DoubleToString(double value, int precision = -1,
                                 TNumToStringFlags flags = 0);

    /// The significant digits of a finite value without a point; the value
    /// is d1.d2d3... * 10^dec_exp.  Returns the count of digits.
    static size_t DoubleToString_Ecvt(double value, unsigned int precision,
                                      char* buf, size_t buf_size,
                                      int* dec_exp, int* sign);
    /// Shortest-style text of a finite value with at most precision
    /// significant digits, '.' as the point whatever the locale.
    static size_t DoubleToStringPosix(double value, unsigned int precision,
                                      char* buf, size_t buf_size);

    static string PtrToString(const void* ptr);
    static void   PtrToString(string& out_str, const void* ptr);
    static string BoolToString(bool value);
    /// printf-style formatting; the empty string when formatting fails.
    static string FormatVarargs(const char* format, va_list args);

    // ---------------------------------------------------------------------
    // Text to number

    enum EStringToNumFlags {
        fS2N_NoThrow         = 0x1,        ///< fail by errno, not throwing
        fS2N_ErrnoOnly       = 0x4,        ///< no message for the last error
        fS2N_SignRequired    = 0x20000,    ///< '+' or '-' must be present
        fS2N_Commas          = 0x40000,    ///< ',' between digit groups
        fS2N_LeadingSpaces   = 0x80000,    ///< skip white space before
        fS2N_LeadingAny      = 0x180000,   ///< skip anything before
        fS2N_TrailingSpaces  = 0x200000,   ///< skip white space after
        fS2N_TrailingAny     = 0x600000,   ///< ignore anything after
        fS2N_PointOnly       = 0x800000,   ///< '.' is the decimal point
        fS2N_PointOrLocale   = 0x1000000,  ///< '.' or the locale's point
        fS2N_ClampFinite     = 0x2000000,  ///< no infinities or subnormals
        fS2N_SizeBinary      = 0x4000000,  ///< data sizes: powers of 1024
        fS2N_SizeNoFraction  = 0x8000000,  ///< data sizes: no '.'
        fS2N_SizeNoSpace     = 0x10000000  ///< data sizes: no blank before unit
    };
    typedef int TStringToNumFlags;

    /// Failures throw CStringException (eConvert) unless fS2N_NoThrow is
    /// given; then they return 0 and set errno and the last error.
    static Int8          StringToInt8 (const CTempString str,
                                       TStringToNumFlags flags = 0,
                                       int base = 10);
    static Uint8         StringToUInt8(const CTempString str,
                                       TStringToNumFlags flags = 0,
                                       int base = 10);
    static long          StringToLong (const CTempString str,
                                       TStringToNumFlags flags = 0,
                                       int base = 10);
    static unsigned long StringToULong(const CTempString str,
                                       TStringToNumFlags flags = 0,
                                       int base = 10);
    static size_t        StringToSizet(const CTempString str,
                                       TStringToNumFlags flags = 0,
                                       int base = 10);
    static int           StringToInt  (const CTempString str,
                                       TStringToNumFlags flags = 0,
                                       int base = 10);
    static unsigned int  StringToUInt (const CTempString str,
                                       TStringToNumFlags flags = 0,
                                       int base = 10);
    /// Plain decimal digits (an optional '+'); -1 on failure, never throws.
    static int           StringToNonNegativeInt(const CTempString str,
                                                TStringToNumFlags flags = 0);
    /// "%p" text; null on failure, never throws.
    static void*         StringToPtr(const CTempStringEx str,
                                     TStringToNumFlags flags = 0);
    /// true/t/yes/y and false/f/no/n, any case; throws on anything else.
    static bool          StringToBool(const CTempString str);

    /// Decimal text to double (locale's point unless a point flag says
    /// otherwise).
    static double StringToDouble(const CTempStringEx str,
                                 TStringToNumFlags flags = 0);
    /// As StringToDouble; str[size] must be a zero character.
    static double StringToDoubleEx(const char* str, size_t size,
                                   TStringToNumFlags flags = 0);
    /// Locale-independent; never throws.  Digits are accumulated in extended
    /// precision, so a rare result differs from strtod in the last bit.
    /// Leaves 0, EINVAL (nothing read) or ERANGE in errno and the end of the
    /// read in endptr.
    static double StringToDoublePosix(const char* str, char** endptr = nullptr,
                                      TStringToNumFlags flags = 0);

    /// A byte count with an optional unit letter (K, M, G, T, P, E),
    /// decimal or, with "iB" or fS2N_SizeBinary, binary.
    static Uint8 StringToUInt8_DataSize(const CTempString str,
                                        TStringToNumFlags flags = 0);
    /// Older form: an integer in the given base with K, M or G (binary).
    static Uint8 StringToUInt8_DataSize(const CTempString str,
                                        TStringToNumFlags flags, int base);
    /// A byte count with at most max_digits significant digits and the best
    /// unit letter.
    static string UInt8ToString_DataSize(Uint8 value,
                                         TNumToStringFlags flags = 0,
                                         unsigned int max_digits = 3);
    static void   UInt8ToString_DataSize(string& out_str, Uint8 value,
                                         TNumToStringFlags flags = 0,
                                         unsigned int max_digits = 3);

    // Split, join, search, trim, replace, wrap
    // ---------------------------------------------------------------------
    // Split and join.  Results are appended; view results point into the
    // text, or into the storage for tokens cut by escapes or quotes.

    enum ESplitFlags {
        fSplit_Merge        = 0x01, ///< a run of delimiters ends one token
        fSplit_SkipLeading  = 0x02, ///< skip delimiters at the start
        fSplit_DropEmpty    = 0x04, ///< store no empty tokens
        fSplit_Pattern      = 0x08, ///< the delimiter is one whole pattern
        fSplit_Escape       = 0x10, ///< a backslash makes the next literal
        fSplit_SingleQuote  = 0x20, ///< '...' is literal
        fSplit_DoubleQuote  = 0x40  ///< "..." is literal
    };
    typedef int TSplitFlags;

    static std::vector<CTempString>& Split(
        const CTempString str, const CTempString delim,
        std::vector<CTempString>& arr, TSplitFlags flags = 0,
        std::vector<size_t>* token_pos = nullptr,
        CTempString_Storage* storage = nullptr);
    static std::list<CTempString>& Split(
        const CTempString str, const CTempString delim,
        std::list<CTempString>& arr, TSplitFlags flags = 0,
        std::vector<size_t>* token_pos = nullptr,
        CTempString_Storage* storage = nullptr);
    static std::vector<CTempStringEx>& Split(
        const CTempString str, const CTempString delim,
        std::vector<CTempStringEx>& arr, TSplitFlags flags = 0,
        std::vector<size_t>* token_pos = nullptr,
        CTempString_Storage* storage = nullptr);
    static std::list<CTempStringEx>& Split(
        const CTempString str, const CTempString delim,
        std::list<CTempStringEx>& arr, TSplitFlags flags = 0,
        std::vector<size_t>* token_pos = nullptr,
        CTempString_Storage* storage = nullptr);
    static std::vector<string>& Split(
        const CTempString str, const CTempString delim,
        std::vector<string>& arr, TSplitFlags flags = 0,
        std::vector<size_t>* token_pos = nullptr);
    static std::list<string>& Split(
        const CTempString str, const CTempString delim,
        std::list<string>& arr, TSplitFlags flags = 0,
        std::vector<size_t>* token_pos = nullptr);

    static std::vector<CTempString>& SplitByPattern(
        const CTempString str, const CTempString delim,
        std::vector<CTempString>& arr, TSplitFlags flags = 0,
        std::vector<size_t>* token_pos = nullptr,
        CTempString_Storage* storage = nullptr);
    static std::list<CTempString>& SplitByPattern(
        const CTempString str, const CTempString delim,
        std::list<CTempString>& arr, TSplitFlags flags = 0,
        std::vector<size_t>* token_pos = nullptr,
        CTempString_Storage* storage = nullptr);
    static std::vector<CTempStringEx>& SplitByPattern(
        const CTempString str, const CTempString delim,
        std::vector<CTempStringEx>& arr, TSplitFlags flags = 0,
        std::vector<size_t>* token_pos = nullptr,
        CTempString_Storage* storage = nullptr);
    static std::list<CTempStringEx>& SplitByPattern(
        const CTempString str, const CTempString delim,
        std::list<CTempStringEx>& arr, TSplitFlags flags = 0,
        std::vector<size_t>* token_pos = nullptr,
        CTempString_Storage* storage = nullptr);
    static std::vector<string>& SplitByPattern(
        const CTempString str, const CTempString delim,
        std::vector<string>& arr, TSplitFlags flags = 0,
        std::vector<size_t>* token_pos = nullptr);
    static std::list<string>& SplitByPattern(
        const CTempString str, const CTempString delim,
        std::list<string>& arr, TSplitFlags flags = 0,
        std::vector<size_t>* token_pos = nullptr);

    /// Splits at the first delimiter; false when there is none (then all
    /// of str is str1 and str2 is empty).
    static bool SplitInTwo(const CTempString str, const CTempString delim,
                           CTempStringEx& str1, CTempStringEx& str2,
                           TSplitFlags flags = 0,
                           CTempString_Storage* storage = nullptr);
    static bool SplitInTwo(const CTempString str, const CTempString delim,
                           CTempString& str1, CTempString& str2,
                           TSplitFlags flags = 0,
                           CTempString_Storage* storage = nullptr);
    static bool SplitInTwo(const CTempString str, const CTempString delim,
                           string& str1, string& str2,
                           TSplitFlags flags = 0);

    static string Join(const std::list<string>& arr, const CTempString delim);
    static string Join(const std::vector<string>& arr, const CTempString delim);
    static string Join(const std::set<string>& arr, const CTempString delim);
    static string Join(const std::list<CTempString>& arr,
                       const CTempString delim);
    static string Join(const std::vector<CTempString>& arr,
                       const CTempString delim);
    static string Join(const std::set<CTempString>& arr,
                       const CTempString delim);

    // ---------------------------------------------------------------------
    // Searching.  Every miss is npos.

    /// The occurrence-th (from 0) non-overlapping match in the direction.
    static size_type Find(const CTempString str, const CTempString pattern,
                          ECase use_case = eCaseExact,
                          EDirection direction = eSearchForward,
                          size_type occurrence = 0);
    static size_type FindCase(const CTempString str, const CTempString pattern,
                              size_type start = 0);
    static size_type FindNoCase(const CTempString str,
                                const CTempString pattern);
    /// The first or last match starting in [start, end]; a first match must
    /// also end by end.
    static size_type FindNoCase(const CTempString str,
                                const CTempString pattern,
                                size_type start, size_type end,
                                EOccurrence where = eOccurrenceFirst);
    /// The first element equal to val, or null.
    static const string* Find(const std::list<string>& lst,
                              const CTempString val,
                              ECase use_case = eCaseExact);
    static const string* Find(const std::vector<string>& vec,
                              const CTempString val,
                              ECase use_case = eCaseExact);
    /// A match not touching a letter, digit or underscore on either side.
    static size_type FindWord(const CTempString str, const CTempString word,
                              ECase use_case = eCaseExact,
                              EDirection direction = eSearchForward);
    /// Length of the longest end of s1 that starts s2.
    static size_type CommonOverlapSize(const CTempString s1,
                                       const CTempString s2);

    // ---------------------------------------------------------------------
    // Trimming, replacing and fields.  The _Unsafe forms return views into
    // their argument.

    static string TruncateSpaces(const string& str,
                                 ETrunc where = eTrunc_LeadingAndTrailing);
    static void   TruncateSpacesInPlace(string& str,
                                 ETrunc where = eTrunc_LeadingAndTrailing);
    static CTempString TruncateSpaces_Unsafe(const CTempString str,
                                 ETrunc where = eTrunc_LeadingAndTrailing);
    static void   TruncateSpacesInPlace(CTempString& str,
                                 ETrunc where = eTrunc_LeadingAndTrailing);

    static void TrimPrefixInPlace(string& str, const CTempString prefix,
                                  ECase use_case = eCaseExact);
    static void TrimPrefixInPlace(CTempString& str, const CTempString prefix,
                                  ECase use_case = eCaseExact);
    static CTempString TrimPrefix_Unsafe(const CTempString str,
                                         const CTempString prefix,
                                         ECase use_case = eCaseExact);
    static void TrimSuffixInPlace(string& str, const CTempString suffix,
                                  ECase use_case = eCaseExact);
    static void TrimSuffixInPlace(CTempString& str, const CTempString suffix,
                                  ECase use_case = eCaseExact);
    static CTempString TrimSuffix_Unsafe(const CTempString str,
                                         const CTempString suffix,
                                         ECase use_case = eCaseExact);

    /// Non-overlapping matches from start_pos on, at most max_replace of
    /// them (0: all); num_replace receives the count.  dst must not be src.
    static string& Replace(const string& src, const string& search,
                           const string& replace, string& dst,
                           size_type start_pos = 0, size_type max_replace = 0,
                           size_type* num_replace = nullptr);
    static string  Replace(const string& src, const string& search,
                           const string& replace,
                           size_type start_pos = 0, size_type max_replace = 0,
                           size_type* num_replace = nullptr);
    static string& ReplaceInPlace(string& src, const string& search,
                                  const string& replace,
                                  size_type start_pos = 0,
                                  size_type max_replace = 0,
                                  size_type* num_replace = nullptr);

    /// Field field_no (from 0) of str; delimiters is a set of characters.
    static string GetField(const CTempString str, size_type field_no,
                           const CTempString delimiters,
                           EMergeDelims merge = eDelims_Keep);
    static string GetField(const CTempString str, size_type field_no,
                           char delimiter, EMergeDelims merge = eDelims_Keep);
    static CTempString GetField_Unsafe(const CTempString str,
                                       size_type field_no,
                                       const CTempString delimiters,
                                       EMergeDelims merge = eDelims_Keep);
    static CTempString GetField_Unsafe(const CTempString str,
                                       size_type field_no, char delimiter,
                                       EMergeDelims merge = eDelims_Keep);

    // ---------------------------------------------------------------------
    // Wrapping and justification

    enum EWrapFlags {
        fWrap_Hyphen       = 0x1,  ///< hyphenate words that must be cut
        fWrap_Html         = 0x2,  ///< tags take no room, entities one column
        fWrap_SimpleBreaks = 0x4   ///< break only at spaces, commas, hyphens
    };
    typedef int TWrapFlags;

    /// A null prefix is empty; a null prefix1 (first line) is prefix.
    static std::list<string>& Wrap(const string& str, size_type width,
                                   std::list<string>& arr,
                                   TWrapFlags flags = 0,
                                   const string* prefix = nullptr,
                                   const string* prefix1 = nullptr);
    static void Wrap(const string& str, size_type width, IWrapDest& dest,
                     TWrapFlags flags = 0, const string* prefix = nullptr,
                     const string* prefix1 = nullptr);
    /// Packs the items into lines joined by delim; an item too long for a
    /// line is wrapped alone.
    static std::list<string>& WrapList(const std::list<string>& l,
                                       size_type width, const string& delim,
                                       std::list<string>& arr,
                                       TWrapFlags flags = 0,
                                       const string* prefix = nullptr,
                                       const string* prefix1 = nullptr);
    /// Fills lines to exactly width by spreading blanks between words; the
    /// last line keeps single blanks.
    static std::list<string>& Justify(const CTempString str, size_type width,
                                      std::list<string>& par,
                                      const CTempString* pfx = nullptr,
                                      const CTempString* pfx1 = nullptr);
    // End of split, join, search, trim, replace, wrap

    // Escaping, encodings and UTF-8
    // ---------------------------------------------------------------------
    // C-style escaping and quoting.  Texts are bytes, never decoded.

    enum EPrintableMode {
        fPrintable_NewlineContinued = 0x1,  ///< newline as \n, '\' and newline
        fPrintable_OctalHighBytes   = 0x2,  ///< bytes >= 128 always in octal
        fPrintable_FullOctal        = 0x40  ///< octal escapes have 3 digits
    };
    typedef int TPrintableMode;

    /// Backslash escapes with the shortest unambiguous octal.
    static string PrintableString(const CTempString str,
                                  TPrintableMode mode = 0);
    /// As PrintableString, and '&' is escaped as well.
    static string JavaScriptEncode(const CTempString str);

    enum EQuoted {
        eWithQuotes    = 0,
        eWithoutQuotes = 1
    };
    /// A C string literal (with or without its double quotes).
    static string CEncode(const CTempString str, EQuoted quoted = eWithQuotes);

    enum ESanitizeFlags {
        fSanitize_Alpha             = 0x1,
        fSanitize_Digit             = 0x2,
        fSanitize_Alnum             = 0x4,
        fSanitize_Print             = 0x8,   ///< assumed without a class flag
        fSanitize_Cntrl             = 0x10,
        fSanitize_Punct             = 0x20,
        fSanitize_Reject            = 0x800,  ///< classes name what is rejected
        fSanitize_Remove            = 0x1000, ///< drop rejected bytes
        fSanitize_KeepAllSpaces     = 0x2000,
        fSanitize_KeepLeadingSpaces = 0x4000,
        fSanitize_KeepTrailingSpaces= 0x8000
    };
    typedef int TSS_Flags;
    /// Keeps bytes of the chosen classes; rejected bytes become blanks and
    /// runs of blanks are merged (see the flags).
    static string Sanitize(const CTempString str, TSS_Flags flags = 0);

    /// What a hexadecimal escape above 255 does in ParseEscapes.
    enum EEscSeqRange {
        eEscRange_Truncate     = 0,  ///< value modulo 256
        eEscRange_TwoHexDigits = 1,  ///< at most two digits per escape
        eEscRange_Throw        = 2,  ///< CStringException eFormat
        eEscRange_SetErrno     = 3,  ///< ERANGE and an empty result
        eEscRange_Substitute   = 4   ///< write the substitute character
    };
    /// Decodes backslash escapes; throws CStringException eFormat on a
    /// malformed escape.
    static string ParseEscapes(const CTempString str,
                               EEscSeqRange mode = eEscRange_Truncate,
                               char user_char = '?');
    /// Decodes one or several adjacent double-quoted literals (or, with
    /// eWithoutQuotes, just the escapes).
    static string CParse(const CTempString str, EQuoted quoted = eWithQuotes);
    /// Decodes a single- or double-quoted literal at the start of str;
    /// n_read (if given) receives the bytes consumed, quotes included.
    static string ParseQuoted(const CTempString str, size_t* n_read = nullptr);

    // ---------------------------------------------------------------------
    // Markup and web encodings

    enum EXmlEncode {
        eXmlEnc_Plain     = 0,
        eXmlEnc_InComment = 1   ///< also make hyphens safe in a comment
    };
    static string XmlEncode(const CTempString str,
                            EXmlEncode mode = eXmlEnc_Plain);

    enum EHtmlEncode {
        fHtmlEnc_EncodeAll      = 0,
        fHtmlEnc_LeaveNamed     = 0x2,  ///< keep "&name;"
        fHtmlEnc_LeaveNumeric   = 0x4,  ///< keep "&#123;"
        fHtmlEnc_ReportEntities = 0x8   ///< post once when one was kept
    };
    typedef int THtmlEncode;
    static string HtmlEncode(const CTempString str,
                             THtmlEncode flags = fHtmlEnc_EncodeAll);
    /// The name of the named character reference of a code point, or empty.
    static string HtmlEntity(TUnicodeSymbol uch);

    enum EHtmlDecode {
        fHtmlDec_NamedDecoded   = 0x1,
        fHtmlDec_NumericDecoded = 0x2,
        fHtmlDec_Recoded        = 0x4   ///< a literal byte became UTF-8
    };
    typedef int THtmlDecode;
    /// Decodes character references into UTF-8; an unknown encoding is
    /// guessed.
    static CStringUTF8 HtmlDecode(const CTempString str,
                                  EEncoding encoding = eEnc_Unknown,
                                  THtmlDecode* result_flags = nullptr);

    /// A named character reference.
    struct SHtmlEntity {
        TUnicodeSymbol code;
        const char*    name;
    };
    /// The bytes a dialect escapes, as flags by byte value.
    struct SHtmlEscapeSet {
        char map[256];
        constexpr SHtmlEscapeSet(const char* chars, bool controls = false)
            : map{}
        {
            for (const char* c = chars;  *c;  ++c) {
                map[static_cast<unsigned char>(*c)] = 1;
            }
            for (int i = 0;  controls  &&  i < 32;  ++i) {
                map[i] = 1;
            }
        }
    };
    /// What sets one HTML text dialect apart; the engine is shared so that
    /// every caller gets the same reference handling at the same speed.
    struct SHtmlDialect {
        const char*        escape;         ///< 256 flags: bytes to escape
        const SHtmlEntity* entities;       ///< names decoded, ended by code 0
        bool               ascii_letters;  ///< letters tested without locale
        int                note_severity;  ///< EDiagSev of the kept-ref notice
        int                note_code;
        int                note_subcode;
        std::atomic<int>*  note_counter;   ///< the notice posts while above 0
    };
    static string HtmlEncode(const CTempString str, THtmlEncode flags,
                             const SHtmlDialect& dialect);
    /// Code points that no UTF-8 text may hold (NUL, surrogates, beyond
    /// U+10FFFF) decode to U+FFFD.
    static CStringUTF8 HtmlDecode(const CTempString str, EEncoding encoding,
                                  THtmlDecode* result_flags,
                                  const SHtmlDialect& dialect);

    /// The body of a JSON string (no quotes added).
    static string JsonEncode(const CTempString str);
    /// One POSIX shell word that the shell reads back as str.
    static string ShellEncode(const string& str);
    /// An SQL string literal, quotes included.
    static string SQLEncode(const string& str);

    enum EUrlEncode {
        eUrlEnc_FormKeepMarks = 0,
        eUrlEnc_FormAlnum     = 1,
        eUrlEnc_AllPercent    = 2,
        eUrlEnc_FormPath      = 3,
        eUrlEnc_SchemePart    = 4,
        eUrlEnc_UserInfoPart  = 5,
        eUrlEnc_HostPart      = 6,
        eUrlEnc_PathPart      = 7,
        eUrlEnc_ArgNamePart   = 8,
        eUrlEnc_ArgValuePart  = 9,
        eUrlEnc_FragmentPart  = 10,
        eUrlEnc_CookieSafe    = 11,
        eUrlEnc_Verbatim      = 12   ///< copied as it is
    };
    enum EUrlDecode {
        eUrlDec_Form   = 0,   ///< '+' is a blank
        eUrlDec_Strict = 1    ///< '+' stays
    };
    static string URLEncode(const CTempString str,
                            EUrlEncode flag = eUrlEnc_FormKeepMarks);
    static string URLDecode(const CTempString str,
                            EUrlDecode flag = eUrlDec_Form);
    static void   URLDecodeInPlace(string& str,
                                   EUrlDecode flag = eUrlDec_Form);
    /// True if URLEncode with that mode would change str.
    static bool   NeedsURLEncoding(const CTempString str,
                                   EUrlEncode flag = eUrlEnc_FormKeepMarks);

    /// IPv4 dotted quad or IPv6 address text (a zone index is allowed).
    static bool IsIPAddress(const CTempStringEx str);
    // End of escaping, encodings and UTF-8
};


// Escaping, encodings and UTF-8

/////////////////////////////////////////////////////////////////////////////
///
/// CUtf8 --
///
/// UTF-8 text in standard strings: encoding names and guessing, conversion
/// from and to single-byte encodings, symbol decoding and validation.

class CUtf8
{
public:
    enum EValidate {
        eTrustInput = 0,    ///< convert without looking first
        eCheckInput = 1     ///< first check the text fits the encoding
    };

    static string    EncodingToString(EEncoding encoding);
    /// eEnc_Unknown when the name is not recognised.
    static EEncoding StringToEncoding(const CTempString str);

    static TUnicodeSymbol CharToSymbol(char ch, EEncoding encoding);
    static char           SymbolToChar(TUnicodeSymbol sym, EEncoding encoding);

    static EEncoding GuessEncoding(const CTempString src);
    static bool      MatchEncoding(const CTempString src, EEncoding encoding);

    static CStringUTF8 AsUTF8(const CTempString src, EEncoding encoding,
                              EValidate validate = eTrustInput);
    /// A single-byte string; an unrepresentable symbol becomes substitute
    /// when one is given, else it throws.
    static string AsSingleByteString(const CTempString src,
                                     EEncoding encoding,
                                     const char* substitute = nullptr,
                                     EValidate validate = eTrustInput);

    /// Number of symbols; throws eFormat at the first malformed one.
    static size_t GetSymbolCount(const CTempString src);

    /// Bits of the symbol a lead byte starts; more receives the number of
    /// continuation bytes to feed to DecodeNext.
    static TUnicodeSymbol DecodeFirst(char ch, size_t& more);
    static TUnicodeSymbol DecodeNext(TUnicodeSymbol ch_first, char ch);

    static bool IsWhiteSpace(TUnicodeSymbol sym);
    /// A view into str, which must outlive it.
    static CTempString TruncateSpaces_Unsafe(
        const CTempString str,
        NStr::ETrunc where = NStr::eTrunc_LeadingAndTrailing);
    static CStringUTF8& TruncateSpacesInPlace(
        CStringUTF8& str,
        NStr::ETrunc where = NStr::eTrunc_LeadingAndTrailing);

    // Building blocks, also used by the UTF-8 stream reader.
    static CStringUTF8& x_Append(CStringUTF8& dest, const CTempString src,
                                 EEncoding encoding, EValidate validate);
    static CStringUTF8& x_AppendChar(CStringUTF8& dest, TUnicodeSymbol ch);
    static size_t x_BytesNeeded(TUnicodeSymbol ch);
    static bool   x_EvalFirst(char ch, size_t& more);
    static bool   x_EvalNext(char ch);
    /// err receives the first faulty byte (the end when there is none).
    static size_t x_GetValidSymbolCount(const CTempString src,
                                        CTempString::const_iterator& err);
    static CTempString x_GetErrorFragment(const CTempString src);
    static void   x_Validate(const CTempString src);
};


/////////////////////////////////////////////////////////////////////////////
///
/// CStringUTF8_DEPRECATED --
///
/// Older UTF-8 string whose constructors convert from other encodings and
/// from 16- and 32-bit code units (each unit is one code point).

class CStringUTF8_DEPRECATED : public string
{
public:
    enum EValidate {
        eNoValidate = 0,
        eValidate   = 1
    };
    enum ECharBufferType {
        eBufZeroEnded = 0,
        eBufCounted   = 1
    };

    CStringUTF8_DEPRECATED(void) {}
    CStringUTF8_DEPRECATED(const CTempString src);
    CStringUTF8_DEPRECATED(const string& src);
    CStringUTF8_DEPRECATED(const char* src);
    CStringUTF8_DEPRECATED(const CTempString src, EEncoding encoding,
                           EValidate validate = eNoValidate);
    CStringUTF8_DEPRECATED(const string& src, EEncoding encoding,
                           EValidate validate = eNoValidate);
    CStringUTF8_DEPRECATED(const char* src, EEncoding encoding,
                           EValidate validate = eNoValidate);
    CStringUTF8_DEPRECATED(const std::u32string& src);
    CStringUTF8_DEPRECATED(const std::u16string& src);
    CStringUTF8_DEPRECATED(const std::wstring& src);
    /// count is used with eBufCounted unless it is npos.
    CStringUTF8_DEPRECATED(ECharBufferType type, const char16_t* src,
                           size_t count);
    CStringUTF8_DEPRECATED(ECharBufferType type, const wchar_t* src,
                           size_t count);
    CStringUTF8_DEPRECATED(ECharBufferType type, const char32_t* src,
                           size_t count);
    /// Up to the first zero unit.
    explicit CStringUTF8_DEPRECATED(const char16_t* src);
    explicit CStringUTF8_DEPRECATED(const wchar_t* src);
    explicit CStringUTF8_DEPRECATED(const char32_t* src);
};


/////////////////////////////////////////////////////////////////////////////
///
/// IStringEncoder, IStringDecoder --
///
/// Encoding of names and values of the toolkit's text outputs.

class IStringEncoder
{
public:
    enum EStringType {
        eName,
        eValue
    };
    virtual string Encode(const CTempString src, EStringType stype) const = 0;
    virtual ~IStringEncoder(void) {}
};

class IStringDecoder
{
public:
    enum EStringType {
        eName,
        eValue
    };
    virtual string Decode(const CTempString src, EStringType stype) const = 0;
    virtual ~IStringDecoder(void) {}
};

/// URL encoding as a string encoder; the string type is not used.
class CStringEncoder_Url : public IStringEncoder
{
public:
    explicit CStringEncoder_Url(NStr::EUrlEncode flag = NStr::eUrlEnc_FormKeepMarks)
        : m_Flag(flag) {}
    string Encode(const CTempString src, EStringType stype) const override;
private:
    NStr::EUrlEncode m_Flag;
};

/// URL decoding as a string decoder; the string type is not used.
class CStringDecoder_Url : public IStringDecoder
{
public:
    explicit CStringDecoder_Url(NStr::EUrlDecode flag = NStr::eUrlDec_Form)
        : m_Flag(flag) {}
    string Decode(const CTempString src, EStringType stype) const override;
private:
    NStr::EUrlDecode m_Flag;
};


/// Name-value pairs and their text form: pairs joined by one separator,
/// name and value by another, each side passed through the owned decoder
/// and encoder when there are any.
template <class TContainer>
class CStringPairs
{
public:
    typedef TContainer                      TStrPairs;
    typedef typename TContainer::value_type TStrPair;

    CStringPairs(const CTempString arg_sep, const CTempString val_sep,
                 IStringDecoder* decoder = 0, IStringEncoder* encoder = 0)
        : m_ArgSep(arg_sep), m_ValSep(val_sep), m_Decoder(decoder),
          m_Encoder(encoder) {}

    /// Take ownership; the previous one is deleted.
    void SetDecoder(IStringDecoder* decoder) { m_Decoder.reset(decoder); }
    void SetEncoder(IStringEncoder* encoder) { m_Encoder.reset(encoder); }

    const TStrPairs& GetPairs(void) const { return m_Data; }
    TStrPairs&       GetPairs(void)       { return m_Data; }

    /// Replaces the pairs with those of `str`; empty pieces are dropped, a
    /// piece without the name-value separator is a name with an empty
    /// value.  When decoding fails no pairs are left.
    void Parse(const CTempString str)
    {
        m_Data.clear();
        std::vector<string> pieces;
        NStr::Split(str, m_ArgSep, pieces, NStr::fSplit_Pattern
                    | NStr::fSplit_Merge | NStr::fSplit_DropEmpty);
        try {
            for (const string& piece : pieces) {
                string name, value;
                NStr::SplitInTwo(piece, m_ValSep, name, value, NStr::fSplit_Pattern);
                if (m_Decoder) {
                    name = m_Decoder->Decode(name, IStringDecoder::eName);
                    value = m_Decoder->Decode(value, IStringDecoder::eValue);
                }
                m_Data.insert(m_Data.end(), TStrPair(name, value));
            }
        }
        catch (...) {
            m_Data.clear();
            throw;
        }
    }

    /// The pairs in container order.
    string Merge(void) const
    {
        string out;
        for (const TStrPair& pair : m_Data) {
            if ( !out.empty() ) {
                out += m_ArgSep;
            }
            out += m_Encoder ? m_Encoder->Encode(pair.first, IStringEncoder::eName)
                             : string(pair.first);
            out += m_ValSep;
            out += m_Encoder ? m_Encoder->Encode(pair.second, IStringEncoder::eValue)
                             : string(pair.second);
        }
        return out;
    }

private:
    CStringPairs(const CStringPairs&) = delete;
    CStringPairs& operator=(const CStringPairs&) = delete;

    string                          m_ArgSep;
    string                          m_ValSep;
    std::unique_ptr<IStringDecoder> m_Decoder;
    std::unique_ptr<IStringEncoder> m_Encoder;
    TStrPairs                       m_Data;
};


/////////////////////////////////////////////////////////////////////////////
///
/// CEncodedString --
///
/// A string kept with its URL-encoded form, which is held only when it
/// differs from the string.

class CEncodedString
{
public:
    CEncodedString(void) {}
    CEncodedString(const CTempString s,
                   NStr::EUrlEncode flag = NStr::eUrlEnc_FormKeepMarks)
    { SetString(s, flag); }
    CEncodedString(const CEncodedString& other);
    CEncodedString& operator=(const CEncodedString& other);

    void SetString(const CTempString s,
                   NStr::EUrlEncode flag = NStr::eUrlEnc_FormKeepMarks);

    const string& GetOriginalString(void) const { return m_Original; }
    /// The encoded form, or the string itself when it needs no encoding.
    const string& GetEncodedString(void) const
    { return m_Encoded ? *m_Encoded : m_Original; }
    bool IsEncoded(void) const { return m_Encoded != nullptr; }

private:
    string                  m_Original;
    std::unique_ptr<string> m_Encoded;
};

// End of escaping, encodings and UTF-8


/// Writes value in decimal at buf: with zero_fill exactly width digits,
/// otherwise the minimal digits (value must fit in width digits).  Returns
/// the position after the last digit.
char* s_vorn_append_int2str(char* buf, unsigned int value, size_t width,
                            bool zero_fill);


/////////////////////////////////////////////////////////////////////////////
//  Generic case-insensitive comparison of strings

template <class T>
struct PNocase_Generic
{
    /// Less-than ordering.
    bool operator()(const T& s1, const T& s2) const
    { return Compare(s1, s2) < 0; }
    int Compare(const T& s1, const T& s2) const
    {
        const CTempString a(s1), b(s2);
        return NStr::CompareNocase(a, 0, a.size(), b);
    }
    bool Less(const T& s1, const T& s2) const
    { return Compare(s1, s2) < 0; }
    bool Equals(const T& s1, const T& s2) const
    { return Compare(s1, s2) == 0; }
};
typedef PNocase_Generic<string> PNocase;

/// Less-than ordering of strings, with or without regard to case as chosen
/// when the comparator is made.
template <class T>
struct PNocase_Conditional_Generic
{
    PNocase_Conditional_Generic(NStr::ECase use_case = NStr::eCaseIgnore)
        : m_Case(use_case) {}
    bool operator()(const T& s1, const T& s2) const
    { return Compare(s1, s2) < 0; }
    int Compare(const T& s1, const T& s2) const
    {
        const CTempString a(s1), b(s2);
        return m_Case == NStr::eCaseExact ? NStr::CompareCase(a, 0, a.size(), b)
                                          : NStr::CompareNocase(a, 0, a.size(), b);
    }
    NStr::ECase GetCase(void) const { return m_Case; }
private:
    NStr::ECase m_Case;
};
typedef PNocase_Conditional_Generic<string> PNocase_Conditional;

/// Shorter strings first, then bytes: most comparisons end early.
struct PQuickStringLess
{
    bool operator()(const CTempString& a, const CTempString& b) const
    {
        if (a.size() != b.size()) {
            return a.size() < b.size();
        }
        return std::memcmp(a.data(), b.data(), a.size()) < 0;
    }
};

template <class Arg1, class Arg2, class Pred>
inline bool AStrEquiv(const Arg1& x, const Arg2& y, Pred pr)
{
    return pr.Equals(x, y);
}


} // namespace vorn

#endif  /* CORELIB___VORNSTR__HPP */
