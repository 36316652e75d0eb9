#ifndef CORELIB___VORNSTRE__HPP
#define CORELIB___VORNSTRE__HPP

/// @file vornstre.hpp
/// Stream helpers: line reading, copying, comparing and slurping streams,
/// case and printable-form inserters, text encoding forms of streams and
/// the Base64 codecs.

#include <cstddef>
#include <iosfwd>
#include <istream>
#include <ostream>
#include <sstream>
#include <string>

namespace vorn {

/// The toolkit's byte streams are the standard ones.
typedef std::istream       CVornIstream;
typedef std::ostream       CVornOstream;
typedef std::streambuf     CVornStreambuf;
typedef std::ostringstream CVornOstrstream;

/////////////////////////////////////////////////////////////////////////////
// Line reading

/// Read up to the delimiter; the delimiter is consumed and counted but not
/// stored.  `count` (when given) receives the number of characters taken
/// from the stream; it is left untouched when the stream is not good.
CVornIstream& VornGetline(CVornIstream& is, std::string& str, char delim,
                          std::string::size_type* count = 0);

/// Read up to any character of `delims`; a second, different delimiter
/// that follows in the set's order (as LF after CR for "\r\n") is taken
/// with the first.
CVornIstream& VornGetline(CVornIstream& is, std::string& str,
                          const std::string& delims,
                          std::string::size_type* count = 0);

/// VornGetline with the delimiter '\n'.
CVornIstream& VornGetlineEOL(CVornIstream& is, std::string& str,
                             std::string::size_type* count = 0);

inline const char* Endl(void) { return "\n"; }

/////////////////////////////////////////////////////////////////////////////
// Whole streams

/// Copy everything from `is` to `os` and flush `os`.
bool VornStreamCopy(CVornOstream& os, CVornIstream& is);

/// The same; a failure throws CCoreException "VornStreamCopy() failed".
void VornStreamCopyThrow(CVornOstream& os, CVornIstream& is);

/// Read the stream into `*s` from position `pos` on (padding with zero
/// bytes up to it).  Without a string the data are only counted.
/// Returns the number of bytes read; 0 on failure (also for an input
/// that ended abnormally, the data read so far staying in the string).
std::size_t VornStreamToString(std::string* s, CVornIstream& is,
                               std::string::size_type pos = 0);

/// Byte-by-byte comparison of two streams.
bool VornStreamCompare(CVornIstream& is1, CVornIstream& is2);

enum ECompareTextMode : int {
    eCompareText_SkipEol   = 0,  ///< ignore CR and LF
    eCompareText_SkipSpace = 1   ///< ignore all isspace() characters
};

/// Compare as text, skipping the characters that `mode` ignores; a zero
/// byte ends a side.  `buf_size` 0 means 4096.
bool VornStreamCompareText(CVornIstream& is1, CVornIstream& is2,
                           ECompareTextMode mode, std::streamsize buf_size = 0);
bool VornStreamCompareText(CVornIstream& is, const std::string& str,
                           ECompareTextMode mode, std::streamsize buf_size = 0);

/////////////////////////////////////////////////////////////////////////////
// Output string stream to string

/// The content written so far to an output string stream, without
/// consuming it.
class CVornOstrstreamToString
{
public:
    CVornOstrstreamToString(CVornOstrstream& out) : m_Out(out) {}
    operator std::string(void) const;
private:
    CVornOstrstream& m_Out;
    friend CVornOstream& operator<<(CVornOstream& out,
                                    const CVornOstrstreamToString& s);
};

CVornOstream& operator<<(CVornOstream& out, const CVornOstrstreamToString& s);

/////////////////////////////////////////////////////////////////////////////
// Case and printable-form inserters

class CUpcaseStringConverter
{
public:
    explicit CUpcaseStringConverter(const std::string& s) : m_String(s) {}
    const std::string& m_String;
};

class CUpcaseCharPtrConverter
{
public:
    explicit CUpcaseCharPtrConverter(const char* s) : m_String(s) {}
    const char* m_String;
};

class CLocaseStringConverter
{
public:
    explicit CLocaseStringConverter(const std::string& s) : m_String(s) {}
    const std::string& m_String;
};

class CLocaseCharPtrConverter
{
public:
    explicit CLocaseCharPtrConverter(const char* s) : m_String(s) {}
    const char* m_String;
};

class CPrintableStringConverter
{
public:
    explicit CPrintableStringConverter(const std::string& s) : m_String(s) {}
    const std::string& m_String;
};

class CPrintableCharPtrConverter
{
public:
    explicit CPrintableCharPtrConverter(const char* s) : m_String(s) {}
    const char* m_String;
};

CVornOstream& operator<<(CVornOstream& out, CUpcaseStringConverter s);
CVornOstream& operator<<(CVornOstream& out, CUpcaseCharPtrConverter s);
CVornOstream& operator<<(CVornOstream& out, CLocaseStringConverter s);
CVornOstream& operator<<(CVornOstream& out, CLocaseCharPtrConverter s);
CVornOstream& operator<<(CVornOstream& out, CPrintableStringConverter s);
CVornOstream& operator<<(CVornOstream& out, CPrintableCharPtrConverter s);

/// C-style printable form of one character ("\n", "\x01", "A").
std::string Printable(char c);

/////////////////////////////////////////////////////////////////////////////
// Text encoding forms of streams

enum EEncodingForm {
    eEncForm_Unknown       = 0,
    eEncForm_Latin1        = 1,
    eEncForm_Win1252       = 2,
    eEncForm_Utf8          = 3,
    eEncForm_Utf16Native   = 4,
    eEncForm_Utf16Swapped  = 5
};

enum EBOMDiscard {
    eBOM_Remove = 0,   ///< a recognised byte-order mark is consumed
    eBOM_Retain = 1    ///< a recognised byte-order mark stays in the stream
};

/// Recognise a byte-order mark at the stream's current position.
EEncodingForm GetTextEncodingForm(CVornIstream& input, EBOMDiscard discard_bom);

/// What ReadIntoUtf8 does when neither the caller nor a mark gives the form.
enum EReadUnknownNoBOM : int {
    eNoBOM_Raw   = 0,   ///< take the bytes as UTF-8 unchanged (also any other value)
    eNoBOM_Guess = 1    ///< guess the encoding
};

/// UTF-8 text in a standard string (the same type as in vornstr.hpp).
typedef std::string CStringUTF8;

/// Read the whole stream into UTF-8, converting from `encoding_form`, or
/// from the form of a byte-order mark at its start when the caller gives
/// none.  Returns the form of that mark (eEncForm_Unknown without one).
/// Throws CCoreException when an unknown encoding cannot be guessed.
EEncodingForm ReadIntoUtf8(CVornIstream& input, CStringUTF8* result,
                           EEncodingForm encoding_form,
                           EReadUnknownNoBOM what_if_no_bom);

/// Writes the byte-order mark of a form (nothing for forms without one).
class CByteOrderMark
{
public:
    CByteOrderMark(EEncodingForm form = eEncForm_Unknown) : m_EncodingForm(form) {}
    EEncodingForm GetEncodingForm(void) const { return m_EncodingForm; }
    void SetEncodingForm(EEncodingForm form) { m_EncodingForm = form; }
private:
    EEncodingForm m_EncodingForm;
};

CVornOstream& operator<<(CVornOstream& out, const CByteOrderMark& bom);

} // namespace vorn

/////////////////////////////////////////////////////////////////////////////
// Base64

/// Encode up to `src_size` bytes into at most `dst_size` characters,
/// breaking lines after `*line_len` characters (76 when null, never when
/// 0).  Only whole three-byte groups are taken unless the rest is shorter;
/// call again with the rest to stream long data.
void BASE64_Encode(const void* src_buf, std::size_t src_size, std::size_t* src_read,
                   void* dst_buf, std::size_t dst_size, std::size_t* dst_written,
                   std::size_t* line_len = 0);

/// Decode, skipping non-alphabet characters; returns nonzero when input
/// was consumed and output produced.
int BASE64_Decode(const void* src_buf, std::size_t src_size, std::size_t* src_read,
                  void* dst_buf, std::size_t dst_size, std::size_t* dst_written);

/// Result codes of the URL-safe functions.
enum {
    eB64U_Done     = 0,
    eB64U_NoRoom   = 1,
    eB64U_BadInput = 2
};

/// URL- and file-name-safe Base64 without padding; returns a result code.
int base64url_encode(const void* src_buf, std::size_t src_size,
                     void* dst_buf, std::size_t dst_size,
                     std::size_t* output_len);
int base64url_decode(const void* src_buf, std::size_t src_size,
                     void* dst_buf, std::size_t dst_size,
                     std::size_t* output_len);

#endif // CORELIB___VORNSTRE__HPP
