#include <util/util_misc.hpp>

#include <corelib/vorn_safe_static.hpp>
#include <corelib/vornstr.hpp>
#include <corelib/vorntime.hpp>

#include <algorithm>
#include <mutex>
#include <unistd.h>
#include <vector>

namespace vorn {

VORN_PARAM_DEF_EX(std::string, VORN, DataPath, "", fParam_Default, VORN_DATA_PATH);
VORN_PARAM_DEF(std::string, VORN, Data, "");

const char* CGetPasswordFromConsoleException::GetErrCodeString(void) const
{
    switch (GetErrCode()) {
    case eGetPassError:      return "eGetPassError";
    case eKeyboardInterrupt: return "eKeyboardInterrupt";
    default:                 return CException::GetErrCodeString();
    }
}

namespace {
typedef std::vector<std::string> TIgnoreList;
CSafeStatic<TIgnoreList> s_IgnoredDataFiles;
} // namespace

void g_IgnoreDataFile(const std::string& pattern, bool do_ignore)
{
    TIgnoreList& list = s_IgnoredDataFiles.Get();
    if (do_ignore) {
        list.push_back(pattern);
    } else {
        list.erase(std::remove(list.begin(), list.end(), pattern), list.end());
    }
}

std::string g_FindDataFile(const CTempString& name_view, CDirEntry::EType type)
{
    std::string name(name_view);
    const TIgnoreList& ignored = s_IgnoredDataFiles.Get();
    if (!ignored.empty()  &&  CDirEntry::MatchesMask(name, ignored)) {
        return std::string();
    }
    std::vector<std::string> dirs;
    if (CDirEntry::IsAbsolutePath(name)) {
        dirs.push_back(std::string());
    } else {
        std::string path = VORN_PARAM_TYPE(VORN, DataPath)::GetThreadDefault();
        if (!path.empty()) {
            NStr::Split(path, ":", dirs,
                        NStr::fSplit_Merge | NStr::fSplit_SkipLeading | NStr::fSplit_DropEmpty);
        }
        std::string data = VORN_PARAM_TYPE(VORN, Data)::GetThreadDefault();
        if (!data.empty()) {
            dirs.push_back(data);
        }
    }
    for (const std::string& dir : dirs) {
        std::string candidate = CDirEntry::MakePath(dir, name);
        CDirEntry entry(candidate);
        if (entry.GetType(eLinks_Ignore) == CDirEntry::eEntry_Unknown) {
            continue;
        }
        EFollowLinks follow = type == CDirEntry::eEntry_Link ? eLinks_Ignore : eLinks_Follow;
        if (entry.GetType(follow) == type) {
            return candidate;
        }
    }
    return std::string();
}

bool g_IsDataFileOld(const CTempString& path, const CTempString& id_line)
{
    std::string line(id_line);
    if (line.size() <= 4) {
        return false;
    }
    size_t pos = 0;
    for (;;) {
        pos = line.find('$', pos);
        if (pos == std::string::npos  ||  pos + 4 >= line.size()) {
            return false;
        }
        if (line.compare(pos + 1, 4, "Id: ") == 0) {
            break;
        }
        ++pos;
    }
    // "$Id: " name rev date time, each followed by a blank
    size_t p = pos + 5;
    size_t date = 0;
    for (int field = 0; field < 4; ++field) {
        size_t blank = line.find(' ', p);
        if (blank == std::string::npos) {
            return false;
        }
        if (field < 3  &&  blank + 1 >= line.size()) {
            return false;
        }
        if (field == 2) {
            date = p;
        }
        if (field == 3) {
            CTime revision(line.substr(date, blank - date), CTimeFormat("Y-M-D h:m:sZ"));
            CTime file_time(CTime::eInitEmpty);
            CDirEntry(std::string(path)).GetTime(&file_time);
            return file_time < revision;
        }
        p = blank + 1;
    }
    return false;
}

std::string g_GetPasswordFromConsole(const std::string& prompt)
{
    static std::mutex s_Mutex;
    std::lock_guard<std::mutex> guard(s_Mutex);
    const char* pw = getpass(prompt.c_str());
    if (!pw) {
        VORN_THROW(CGetPasswordFromConsoleException, eGetPassError,
                   "g_GetPasswordFromConsole(): error getting password");
    }
    return std::string(pw);
}

} // namespace vorn
