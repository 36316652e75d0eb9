#ifndef CGI___CGI_SERIAL__HPP
#define CGI___CGI_SERIAL__HPP

/// @file cgi_serial.hpp
/// The sections of a saved request: length-prefixed blocks of URL-encoded
/// maps and lists, cookies and the environment.

#include <cgi/cgi_cookie.hpp>
#include <cgi/cgi_entry.hpp>

#include <corelib/vornstre.hpp>

#include <list>
#include <map>
#include <string>

namespace vorn {

class CVornEnvironment;

template <class T> class CContElemConverter;

/// An entry as "len|value" "len|filename" "len|type" and the position.
template <>
class CContElemConverter<CCgiEntry>
{
public:
    static std::string ToString(const CCgiEntry& entry);
    /// Throws CStringException for a malformed number and
    /// std::out_of_range for a piece beyond the end.
    static CCgiEntry FromString(const std::string& str);
};

void WriteMap(CVornOstream& os, const TCgiEntries& entries);
void WriteMap(CVornOstream& os, const std::map<std::string, std::string>& values);
void ReadMap(CVornIstream& is, TCgiEntries& entries);
void ReadMap(CVornIstream& is, std::map<std::string, std::string>& values);
void WriteContainer(CVornOstream& os, const std::list<std::string>& items);
void ReadContainer(CVornIstream& is, std::list<std::string>& items);
void WriteCgiCookies(CVornOstream& os, const CCgiCookies& cookies);
void ReadCgiCookies(CVornIstream& is, CCgiCookies& cookies);
void WriteEnvironment(CVornOstream& os, const CVornEnvironment& env);
void ReadEnvironment(CVornIstream& is, CVornEnvironment& env);

} // namespace vorn

#endif // CGI___CGI_SERIAL__HPP
