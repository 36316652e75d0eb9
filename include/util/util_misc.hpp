#ifndef UTIL___UTIL_MISC__HPP
#define UTIL___UTIL_MISC__HPP

/// @file util_misc.hpp
/// Finding installed data files, their age against a built-in copy, and
/// a password prompt on the terminal.

#include <corelib/vornexpt.hpp>
#include <corelib/vornfile.hpp>
#include <corelib/vorn_param.hpp>
#include <corelib/tempstr.hpp>

#include <string>

namespace vorn {

/// Data directories separated by ':' (VORN_DATA_PATH).
VORN_PARAM_DECL(std::string, VORN, DataPath);
/// One more data directory, searched after the list.
VORN_PARAM_DECL(std::string, VORN, Data);

/// The path of the first entry of the wanted type named `name` in the
/// data directories (or `name` itself when absolute); empty when none.
std::string g_FindDataFile(const CTempString& name,
                           CDirEntry::EType type = CDirEntry::eEntry_File);

/// Adds (or, with `do_ignore` false, removes every copy of) a file-name
/// mask that g_FindDataFile refuses.
void g_IgnoreDataFile(const std::string& pattern, bool do_ignore = true);

/// Whether the file is older than the "$Id: name rev date time " stamp of
/// the built-in copy; false without a stamp, true for a missing file.
bool g_IsDataFileOld(const CTempString& path, const CTempString& id_line);


class CGetPasswordFromConsoleException : public CException
{
public:
    enum EErrCode : int {
        eGetPassError,
        eKeyboardInterrupt
    };
    const char* GetErrCodeString(void) const override;
    VORN_EXCEPTION_DEFAULT(CGetPasswordFromConsoleException, CException);
};

/// Reads a line from the terminal without echo.
std::string g_GetPasswordFromConsole(const std::string& prompt);

} // namespace vorn

#endif // UTIL___UTIL_MISC__HPP
