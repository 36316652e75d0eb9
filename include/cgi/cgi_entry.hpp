#ifndef CGI___CGI_ENTRY__HPP
#define CGI___CGI_ENTRY__HPP

/// @file cgi_entry.hpp
/// One named argument of a request and the collection of them.

#include <corelib/vornobj.hpp>
#include <corelib/vornstr.hpp>
#include <corelib/vornstre.hpp>
#include <corelib/reader_writer.hpp>

#include <map>
#include <memory>
#include <string>

namespace vorn {

/// What GetValueAsUTF8 does with a charset it cannot use.
enum EOnCharsetError {
    eCharsetError_Ignore = 0,   ///< unknown form; a failed conversion gives ""
    eCharsetError_Throw  = 1
};

/// The encoding form named by a charset; throws CCgiException for an
/// unknown one with eCharsetError_Throw.
EEncodingForm GetCharsetEncodingForm(const std::string& charset,
                                     EOnCharsetError on_error);

/// A value with the file name, content type and position of its source.
/// Copies share one record; the value of a multipart part may still be
/// arriving through an attached reader and is pulled in on first read.
class CCgiEntry
{
public:
    struct SData : public CObject
    {
        SData(const std::string& value, const std::string& filename,
              Uint4 position, const std::string& type)
            : m_Value(value), m_Filename(filename), m_ContentType(type),
              m_Position(position)
        {}
        std::string              m_Value;
        std::string              m_Filename;
        std::string              m_ContentType;
        Uint4                    m_Position;
        std::unique_ptr<IReader> m_Reader;
    };

    CCgiEntry(const std::string& value = std::string(),
              const std::string& filename = std::string(),
              Uint4 position = 0,
              const std::string& type = std::string())
        : m_Data(new SData(value, filename, position, type))
    {}

    const std::string& GetValue(void) const
    {
        x_ForceComplete();
        return m_Data->m_Value;
    }
    /// The value through a changing handle: the entry gets its own record.
    std::string& SetValue(void) { return x_GetData().m_Value; }
    void SetValue(const std::string& value) { x_GetData().m_Value = value; }

    const std::string& GetFilename(void) const { return m_Data->m_Filename; }
    const std::string& GetContentType(void) const { return m_Data->m_ContentType; }
    Uint4 GetPosition(void) const { return m_Data->m_Position; }

    /// The value converted from the charset of the content type.
    std::string GetValueAsUTF8(EOnCharsetError on_error = eCharsetError_Ignore) const;

    /// The reader gives the rest of the value; a reader attached before is
    /// dropped unread.
    void AttachReader(IReader* reader);

    std::string x_GetCharset(void) const;
    void x_ForceComplete(void) const;

    bool operator==(const std::string& value) const { return GetValue() == value; }
    bool operator!=(const std::string& value) const { return GetValue() != value; }

private:
    SData& x_GetData(void);

    CRef<SData> m_Data;
};

typedef std::multimap<std::string, CCgiEntry,
                      PNocase_Conditional_Generic<std::string> > TCgiEntries;

/// The entry that lookups give when nothing is found.
const CCgiEntry& GetEmptyCgiEntry(void);

} // namespace vorn

#endif // CGI___CGI_ENTRY__HPP
