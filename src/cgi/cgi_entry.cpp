/*
 * Holds one form entry whose value may still be waiting in an attached reader, and converts that
 * value to UTF-8 on request. Entries share their data until one of them is about to be changed;
 * x_GetData then makes a private copy. A pending value is read to its end before it is copied or
 * converted.
 */
#include <cgi/cgi_entry.hpp>
#include <cgi/cgi_exception.hpp>

#include <corelib/stream_utils.hpp>
#include <corelib/vorn_safe_static.hpp>

#include <sstream>

namespace vorn {

namespace {

CSafeStatic<CCgiEntry> s_EmptyCgiEntry;

// The rest of a pending value; the reader is gone even when reading fails.
void s_Complete(CCgiEntry::SData& data)
{
    if ( !data.m_Reader ) {
        return;
    }
    // Taking the reader out first means a failed read is not tried again; whatever reached m_Value
    // stays there.
    std::unique_ptr<IReader> reader(std::move(data.m_Reader));
    g_ExtractReaderContents(*reader, data.m_Value);
}

} // namespace

const CCgiEntry& GetEmptyCgiEntry(void)
{
    return s_EmptyCgiEntry.Get();
}

void CCgiEntry::x_ForceComplete(void) const
{
    s_Complete(*m_Data);
}

// Gives access for modification. Shared data is completed before it is copied, because the single
// reader cannot serve two entries.
CCgiEntry::SData& CCgiEntry::x_GetData(void)
{
    if ( !m_Data->ReferencedOnlyOnce() ) {
        s_Complete(*m_Data);
        m_Data.Reset(new SData(m_Data->m_Value, m_Data->m_Filename,
                               m_Data->m_Position, m_Data->m_ContentType));
    }
    return *m_Data;
}

// The entry takes ownership of the reader and deletes any earlier one.
void CCgiEntry::AttachReader(IReader* reader)
{
    x_GetData().m_Reader.reset(reader);
}

std::string CCgiEntry::x_GetCharset(void) const
{
    const std::string& type = m_Data->m_ContentType;
    static const char kCharset[] = "charset=";
    const size_t pos = NStr::Find(type, kCharset, NStr::eCaseIgnore);
    if (pos == std::string::npos) {
        return std::string();
    }
    // For "text/plain; charset=utf-8; x=y" this skips the 8 characters of "charset=" and yields
    // "utf-8".
    const size_t start = pos + sizeof(kCharset) - 1;
    const size_t end = type.find(';', start);
    return type.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

EEncodingForm GetCharsetEncodingForm(const std::string& charset,
                                     EOnCharsetError on_error)
{
    if (charset.empty()) {
        return eEncForm_Unknown;
    }
    static const char* const kLatin1[] = {
        "ISO-8859-1", "iso-ir-100", "ISO_8859-1", "latin1", "l1", "IBM819",
        "CP819", "csISOLatin1"
    };
    for (const char* name : kLatin1) {
        if (NStr::EqualNocase(charset, name)) {
            return eEncForm_Latin1;
        }
    }
    if (NStr::EqualNocase(charset, "windows-1252")) {
        return eEncForm_Win1252;
    }
    if (NStr::EqualNocase(charset, "utf-8")) {
        return eEncForm_Utf8;
    }
    // the build target is little-endian
    if (NStr::EqualNocase(charset, "UTF-16BE")) {
        return eEncForm_Utf16Swapped;
    }
    if (NStr::EqualNocase(charset, "UTF-16LE")) {
        return eEncForm_Utf16Native;
    }
    // Plain UTF-16 names no byte order, so the form stays unknown, and this does not throw even
    // under eCharsetError_Throw.
    if (NStr::EqualNocase(charset, "UTF-16")) {
        return eEncForm_Unknown;
    }
    if (on_error == eCharsetError_Throw) {
        VORN_THROW(CCgiException, eUnknown, "Unsupported charset: " + charset);
    }
    return eEncForm_Unknown;
}

std::string CCgiEntry::GetValueAsUTF8(EOnCharsetError on_error) const
{
    // Runs outside the try block, so a failure while reading the pending value reaches the caller
    // whatever on_error says.
    x_ForceComplete();
    const EEncodingForm form = GetCharsetEncodingForm(x_GetCharset(), on_error);
    std::istringstream in(m_Data->m_Value);
    CStringUTF8 result;
    try {
        ReadIntoUtf8(in, &result, form, eNoBOM_Raw);
    } catch (const CException&) {
        if (on_error == eCharsetError_Throw) {
            throw;
        }
        return std::string();
    }
    return result;
}

} // namespace vorn
