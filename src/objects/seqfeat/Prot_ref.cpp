/*
 * Labels a protein, and checks, corrects and weeds its EC numbers against four tables: specific,
 * ambiguous, replaced and deleted. The tables are loaded together on the first lookup, from a data
 * folder if the environment asks for it and otherwise from built-in lines, then published through
 * one atomic pointer. Status and replacement queries read them, AutoFixEC uses both to swap
 * outdated numbers for their successors, and RemoveBadEC runs AutoFixEC before it drops numbers.
 * The format check stands apart: it looks at the text alone and loads nothing.
 */
#include <objects/seqfeat/Prot_ref.hpp>
#include <objects/general/Dbtag.hpp>
#include <corelib/vorndiag.hpp>
#include <corelib/vornexpt.hpp>
#include <corelib/vornfile.hpp>
#include <corelib/vornmtx.hpp>
#include <util/line_reader.hpp>
#include <util/util_misc.hpp>

#include "ec_number_tables.hpp"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <vector>

namespace vorn {
namespace objects {

#include "ecnum_builtin.inc"

void CProt_ref::GetLabel(std::string* label) const
{
    // A name list that is set but empty falls through to the description, whereas a description
    // that is set ends the search even if it is empty.
    if (IsSetName()  &&  !GetName().empty()) {
        *label += GetName().front();
    } else if (IsSetDesc()) {
        *label += GetDesc();
    } else if (IsSetDb()  &&  !GetDb().empty()) {
        GetDb().front()->GetLabel(label);
    }
}


/////////////////////////////////////////////////////////////////////////////
// The EC tables

void s_ProcessECNumberLine(SECNumberTables& tables, const CTempString& line,
                           CProt_ref::EECNumberStatus status)
{
    size_t tab = line.find('\t');
    if (status == CProt_ref::eECStatus_replaced) {
        if (tab == CTempString::npos) {
            ERR_POST_XX(1311, 1, Error << "No tab in ecnum_replaced entry " << line
                        << "; disregarding");
            return;
        }
        std::string number(line.substr(0, tab));
        tables.s_ECNumberStatusMap[number] = status;
        // Only the first tab separates old from new. Further tabs stay in the value and part the
        // successors of a split number; IsECNumberSplit looks for them and AutoFixEC splits on
        // them.
        tables.s_ECNumberReplacementMap[number] = std::string(line.substr(tab + 1));
        return;
    }
    // Text after a tab is ignored in the other three tables.
    std::string number(line.substr(0, tab == CTempString::npos ? line.size() : tab));
    // an empty line names no number
    if ( !number.empty() ) {
        tables.s_ECNumberStatusMap[number] = status;
    }
}

// The result tells where the lines came from. eECFileNotFound means that a folder was given but
// its file could not be opened; the built-in lines were loaded all the same. Each table falls back
// on its own, so one load can mix files and built-in data.
CProt_ref::EECNumberFileStatus
s_LoadECNumberTable(SECNumberTables& tables, const std::string& dir, const std::string& name,
                    const char* const* lines, size_t count, CProt_ref::EECNumberStatus status)
{
    CRef<ILineReader> reader;
    std::string path;
    if ( !dir.empty() ) {
        path = CDirEntry::MakePath(dir, "ecnum_" + name, "txt");
        try {
            reader = ILineReader::New(path);
        } catch (const std::exception&) {
            // fall back on the built-in lines
        }
    }
    if (reader) {
        LOG_POST("Reading " << name << " EC number data from " << path);
        while ( !reader->AtEOF() ) {
            ++*reader;
            s_ProcessECNumberLine(tables, **reader, status);
        }
        return CProt_ref::eECFileRead;
    }
    LOG_POST("Reading " << name << " EC number data from built-in table");
    for (size_t i = 0;  i < count;  ++i) {
        s_ProcessECNumberLine(tables, lines[i] ? lines[i] : "", status);
    }
    return dir.empty() ? CProt_ref::eECFileBuiltIn : CProt_ref::eECFileNotFound;
}

namespace {

DEFINE_STATIC_FAST_MUTEX(s_ECNumberMutex);
// published whole once loaded, so lookups read it without the lock
std::atomic<const SECNumberTables*> s_ECNumberTables(nullptr);

// An empty result means built-in data. Files are used only if the variable is set to TRUE, in any
// case, and the specific table is found; its folder then serves for all four tables.
std::string s_ECNumberDataDir(void)
{
    const char* use = getenv("VORN_ECNUM_USE_DATA_DIR_FIRST");
    if ( !use  ||  !NStr::EqualNocase(use, "TRUE") ) {
        return std::string();
    }
    std::string path = g_FindDataFile("ecnum_specific.txt");
    if (path.empty()) {
        LOG_POST("s_InitializeECNumberMaps: reading specific EC Numbers from built-in data.");
        return std::string();
    }
    LOG_POST("s_InitializeECNumberMaps: reading specific EC Numbers from " << path);
    return CDirEntry::AddTrailingPathSeparator(CDirEntry(path).GetDir());
}

// Taking the array by reference lets the compiler supply its length; a plain pointer would not
// compile here.
template <size_t N>
size_t s_Count(const char* const (&)[N])
{
    return N;
}

} // namespace

const SECNumberTables& s_InitializeECNumberMaps(void)
{
    const SECNumberTables* tables = s_ECNumberTables.load(std::memory_order_acquire);
    if (tables) {
        return *tables;
    }
    CFastMutexGuard guard(s_ECNumberMutex);
    // Another thread may have finished loading while this one waited for the lock, so the pointer
    // is read again before any work is done.
    tables = s_ECNumberTables.load(std::memory_order_relaxed);
    if (tables) {
        return *tables;
    }
    SECNumberTables* loaded = new SECNumberTables;
    std::string dir = s_ECNumberDataDir();
    // The order of the four loads matters: each assigns into one status map, so a number found in
    // two tables gets the status of the later one. The indexes 0 to 3 are the ones the file status
    // getters pass.
    loaded->m_FileStatus[0] = s_LoadECNumberTable(*loaded, dir, "specific", kECNum_specific,
        s_Count(kECNum_specific), CProt_ref::eECStatus_specific);
    loaded->m_FileStatus[1] = s_LoadECNumberTable(*loaded, dir, "ambiguous", kECNum_ambiguous,
        s_Count(kECNum_ambiguous), CProt_ref::eECStatus_ambiguous);
    loaded->m_FileStatus[2] = s_LoadECNumberTable(*loaded, dir, "replaced", kECNum_replaced,
        s_Count(kECNum_replaced), CProt_ref::eECStatus_replaced);
    loaded->m_FileStatus[3] = s_LoadECNumberTable(*loaded, dir, "deleted", kECNum_deleted,
        s_Count(kECNum_deleted), CProt_ref::eECStatus_deleted);
    // kept to the end of the process
    s_ECNumberTables.store(loaded, std::memory_order_release);
    return *loaded;
}

namespace {

// Asking for a file status does not start a load; until some lookup has done so, the answer is
// eECFileBuiltIn.
CProt_ref::EECNumberFileStatus s_FileStatus(int table)
{
    const SECNumberTables* tables = s_ECNumberTables.load(std::memory_order_acquire);
    return tables ? tables->m_FileStatus[table] : CProt_ref::eECFileBuiltIn;
}

/// The successors of a number whose status is found ignoring case: the
/// replacement map is looked up with the spelling the status map holds,
/// so a number in another case finds them too.
const std::string* s_FindReplacement(const SECNumberTables& tables, const std::string& ec)
{
    auto exact = tables.s_ECNumberReplacementMap.find(ec);
    if (exact != tables.s_ECNumberReplacementMap.end()) {
        return &exact->second;
    }
    auto status = tables.s_ECNumberStatusMap.find(ec);
    if (status == tables.s_ECNumberStatusMap.end()) {
        return 0;
    }
    auto spelled = tables.s_ECNumberReplacementMap.find(status->first);
    return spelled == tables.s_ECNumberReplacementMap.end() ? 0 : &spelled->second;
}

} // namespace

CProt_ref::EECNumberStatus CProt_ref::GetECNumberStatus(const std::string& ec)
{
    const SECNumberTables& tables = s_InitializeECNumberMaps();
    auto it = tables.s_ECNumberStatusMap.find(ec);
    return it == tables.s_ECNumberStatusMap.end() ? eECStatus_unlisted : it->second;
}

// Throws if there is no entry for the number. The reference stays valid after return, as the
// tables are not freed.
const std::string& CProt_ref::GetECNumberReplacement(const std::string& ec)
{
    const SECNumberTables& tables = s_InitializeECNumberMaps();
    auto it = tables.s_ECNumberReplacementMap.find(ec);
    if (it == tables.s_ECNumberReplacementMap.end()) {
        VORN_THROW(CCoreException, eInvalidArg, "No replacement defined for EC number " + ec);
    }
    return it->second;
}

bool CProt_ref::IsECNumberSplit(const std::string& ec)
{
    if (GetECNumberStatus(ec) != eECStatus_replaced) {
        return false;
    }
    // The status test alone does not guarantee an entry, so the pointer is checked before use.
    const std::string* successors = s_FindReplacement(s_InitializeECNumberMaps(), ec);
    return successors  &&  successors->find('\t') != std::string::npos;
}

CProt_ref::EECNumberFileStatus CProt_ref::GetECNumSpecificStatus(void)
{
    return s_FileStatus(0);
}

CProt_ref::EECNumberFileStatus CProt_ref::GetECNumAmbiguousStatus(void)
{
    return s_FileStatus(1);
}

CProt_ref::EECNumberFileStatus CProt_ref::GetECNumReplacedStatus(void)
{
    return s_FileStatus(2);
}

CProt_ref::EECNumberFileStatus CProt_ref::GetECNumDeletedStatus(void)
{
    return s_FileStatus(3);
}

// Accepts four fields parted by full stops, each either digits or a single "-" or "n", with no
// digits after such a mark: "1.1.-.-" passes, "1.-.1.1" does not. The numbers need not exist in
// the tables.
bool CProt_ref::IsValidECNumberFormat(const std::string& ec)
{
    if (NStr::IsBlank(ec)) {
        return false;
    }
    bool ambiguous = false;   // once seen, no digit may follow
    int digits = 0, marks = 0, periods = 0;
    for (size_t i = 0;  i < ec.size();  ++i) {
        char c = ec[i];
        if (isdigit(static_cast<unsigned char>(c))) {
            if (ambiguous) {
                return false;
            }
            ++digits;
        } else if (c == '-'  ||  c == 'n') {
            // a preliminary number: "n" and digits as the last field
            if (c == 'n'  &&  periods == 3  &&  digits == 0  &&  i + 1 < ec.size()  &&
                isdigit(static_cast<unsigned char>(ec[i + 1]))) {
                // The "n" is passed over without counting as a mark, so in "1.1.1.n2" the last
                // field ends with one digit and no marks, and is accepted.
                continue;
            }
            ++marks;
            ambiguous = true;
        } else if (c == '.') {
            // Closes a field: it must hold digits or one mark, not both and not neither. The
            // counters then start afresh, while ambiguous lasts for the whole number.
            if ((digits > 0  &&  marks > 0)  ||  (digits == 0  &&  marks == 0)  ||  marks > 1) {
                return false;
            }
            ++periods;
            digits = marks = 0;
        } else {
            // no other character belongs in a number ("1.1.1.1a")
            return false;
        }
    }
    // The last field has no full stop after it, so it gets the same test here.
    return periods == 3  &&  ((digits > 0  &&  marks == 0)  ||  (digits == 0  &&  marks == 1));
}

void CProt_ref::AutoFixEC(void)
{
    if ( !IsSetEc() ) {
        return;
    }
    const SECNumberTables& tables = s_InitializeECNumberMaps();
    TEc& ec = SetEc();
    for (TEc::iterator it = ec.begin();  it != ec.end();  ) {
        const std::string* successors = 0;
        if (GetECNumberStatus(*it) == eECStatus_replaced) {
            successors = s_FindReplacement(tables, *it);
        }
        if ( !successors  ||  NStr::IsBlank(*successors) ) {
            ++it;
            continue;
        }
        // each successor of a split number is a number of its own
        std::vector<std::string> numbers;
        NStr::Split(*successors, "\t", numbers,
                    NStr::fSplit_Merge | NStr::fSplit_SkipLeading | NStr::fSplit_DropEmpty);
        // erase gives the next number, and the successors go in before it, in the old number's
        // place. The loop therefore does not visit them, which also keeps two numbers that replace
        // each other from looping forever.
        it = ec.erase(it);
        ec.insert(it, numbers.begin(), numbers.end());
    }
}

void CProt_ref::RemoveBadEC(void)
{
    // This has to run first, or outdated numbers with known successors would be removed instead of
    // replaced.
    AutoFixEC();
    if ( !IsSetEc() ) {
        return;
    }
    TEc& ec = SetEc();
    ec.remove_if([](const std::string& number) {
        EECNumberStatus status = GetECNumberStatus(number);
        // Unlisted and deleted numbers go, and so do replaced ones for which AutoFixEC had no
        // successor.
        return status != eECStatus_specific  &&  status != eECStatus_ambiguous;
    });
    // Unset rather than left empty, so that IsSetEc means there is at least one number.
    if (ec.empty()) {
        ResetEc();
    }
}

} // namespace objects
} // namespace vorn
