// Log file handlers: one file, or four files split by kind.

#include "vorndiag_data.hpp"

#include <corelib/vornfile.hpp>
#include <corelib/vornmtx.hpp>
#include <corelib/vornobj.hpp>
#include <corelib/vorntime.hpp>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <deque>
#include <fcntl.h>
#include <iostream>
#include <memory>
#include <unistd.h>

namespace vorn {

// Writes diagnostic messages to log files, through one file or through four slots split by kind,
// and installs such handlers for the process. A posted message goes from the splitting handler to
// the slot of its kind, whose file handler composes the text and appends it to a reference-counted
// descriptor. Files are opened again at intervals, and posted messages that find no usable file
// wait in a bounded queue for the next reopen. CDiagLock in post mode guards the queue, a spin
// lock guards the current descriptor, and a process-wide count shows that a reopen is running.
static string s_AbsolutePath(const string& path)
{
    return CDirEntry::CreateAbsolutePath(path);
}

// The directory part with its trailing '/'; "./" for a bare file name.
static string s_DirOf(const string& path)
{
    return CDirEntry(path).GetDir(CDirEntry::eEmptyPath_Current);
}

/////////////////////////////////////////////////////////////////////////////
// One open log file, shared by its writers

class CDiagFileHandleHolder : public CObject
{
public:
    // A failed open() leaves -1 in m_Handle and raises nothing, so the creator has to test
    // GetHandle() before sharing the object.
    CDiagFileHandleHolder(const string& path, CDiagHandler::TReopenFlags flags)
        : m_Handle(-1)
    {
        // O_APPEND makes the system put each write at the current end of the file, so several
        // descriptors or processes can log to one file without overwriting each other.
        int mode = O_WRONLY | O_APPEND | O_CREAT;
        if (flags & CDiagHandler::fReopen_Truncate) {
            mode |= O_TRUNC;
        }
        // O_CLOEXEC closes the descriptor in programs started by exec, so they do not hold the log
        // file open. The umask still reduces the 0666.
        m_Handle = open(path.c_str(), mode | O_CLOEXEC, 0666);
    }
    ~CDiagFileHandleHolder(void)
    {
        if (m_Handle >= 0) {
            close(m_Handle);
        }
    }
    int GetHandle(void) const { return m_Handle; }

private:
    int m_Handle;
};

// Write all of it; false on an error (a full disk among them).
static bool s_WriteAll(int fd, const char* buf, size_t len)
{
    // write() may take only a part: of 100 bytes it may accept 60, and the next turn then sends
    // the remaining 40. EINTR means a signal came before anything was written, so the same call is
    // repeated.
    while (len > 0) {
        ssize_t n = write(fd, buf, len);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        buf += n;
        len -= (size_t) n;
    }
    return true;
}

// One count serves the handlers of both classes in this source, so a reopen of one file also makes
// the timed checks of other files hold back.
static std::atomic<int>& s_ReopensInProgress(void)
{
    static std::atomic<int> s_Count(0);
    return s_Count;
}

namespace {
// Counts one attempt for as long as the object lives, so early returns and exceptions lower the
// count as well. Objects nest when a timed check calls Reopen, which is harmless because Reopen
// does not test m_Before.
struct SReopenCount
{
    SReopenCount(void) : m_Before(s_ReopensInProgress()++) {}
    ~SReopenCount(void) { --s_ReopensInProgress(); }
    int m_Before;   // attempts in progress before this one
};
} // namespace

// The file handler waits longer than the splitting one. A post through CFileDiagHandler reopens
// the files at 60, which restarts their own timers before they reach 65.
// CFileDiagHandler::WriteMessage tests no timer, so on that path the 65 decides.
static const double   kFileReopenInterval  = 65.0;
static const double   kSplitReopenInterval = 60.0;
// Bounds the memory used while a file stays unusable; once the queue is full, x_Save drops the
// newer messages.
static const size_t   kMaxSavedMessages    = 1000;
static const unsigned long long kMinFreeSpace = 20480;

/////////////////////////////////////////////////////////////////////////////
// CFileHandleDiagHandler

struct CFileHandleDiagHandler::SData
{
    // Tells a file closed for lack of space from one that failed to open; s_CreateHandler accepts
    // the first and refuses the second.
    std::atomic<bool>            m_LowDisk{false};
    CRef<CDiagFileHandleHolder>  m_Handle;
    mutable CSpinLock            m_HandleLock;
    CStopWatch                   m_ReopenTimer;    // under m_HandleLock
    // Under CDiagLock in post mode; m_Saving tells posters to look
    std::unique_ptr<std::deque<SDiagMessage> > m_Saved;
    std::atomic<bool>            m_Saving{false};

    // The copy is made under the spin lock and holds a reference, so a writer can go on using its
    // descriptor after Reopen has swapped in another. The old file is closed when the last holder
    // lets go.
    CRef<CDiagFileHandleHolder> GetHandle(void) const
    {
        CSpinGuard guard(m_HandleLock);
        return m_Handle;
    }
};

CFileHandleDiagHandler::CFileHandleDiagHandler(const string& path)
    : m_Data(new SData)
{
    SetLogName(s_AbsolutePath(path));
    // Truncation is asked for here only. The timed reopens pass fReopen_Default and so keep what
    // the file already holds.
    Reopen(CDiagContext::GetLogTruncate() ? fReopen_Truncate : fReopen_Default);
}

CFileHandleDiagHandler::~CFileHandleDiagHandler(void)
{
    delete m_Data;
}

bool CFileHandleDiagHandler::IsOpen(void) const
{
    return m_Data->GetHandle().NotNull();
}

bool CFileHandleDiagHandler::IsLowDiskSpace(void) const
{
    return m_Data->m_LowDisk.load();
}

size_t CFileHandleDiagHandler::GetSavedCount(void) const
{
    CDiagLock lock(CDiagLock::eDiagLock_Post);
    return m_Data->m_Saved ? m_Data->m_Saved->size() : 0;
}

bool CFileHandleDiagHandler::AllowAsyncWrite(const SDiagMessage&) const
{
    return true;
}

string CFileHandleDiagHandler::ComposeMessage(const SDiagMessage& mess,
                                              EDiagFileType*) const
{
    string str;
    mess.Write(str, 0);
    return str;
}

// Opens the file by name again, so that logging moves to a new file once the old one was renamed
// or removed, then writes out the queue. CDiagLock is held throughout, which keeps posters off the
// queue. With fReopen_IfDue nothing happens before the interval has passed.
void CFileHandleDiagHandler::Reopen(TReopenFlags flags)
{
    SReopenCount count;
    CDiagLock lock(CDiagLock::eDiagLock_Post);
    if (flags & fReopen_IfDue) {
        if ( !x_IsDue() ) {
            return;
        }
    }
    string name = GetLogName();
    CRef<CDiagFileHandleHolder> old = m_Data->GetHandle();
    if (old) {
        // After a write with O_APPEND the offset stands at the end of the file, so it serves as
        // the file size. A descriptor not yet written to gives 0, whatever the file holds.
        off_t pos = lseek(old->GetHandle(), 0, SEEK_CUR);
        long limit = 0;
        try {
            limit = VORN_PARAM_TYPE(Diag, Log_Size_Limit)::GetDefault();
        }
        catch (const CException&) {
        }
        // With a limit of 1000000 and an offset of 1200000 the file is renamed to name-backup,
        // replacing an earlier backup, and the open below creates a fresh one. A limit of 0, also
        // used when the parameter cannot be read, turns this off.
        if (limit > 0  &&  pos > (off_t) limit) {
            // Writers still holding the old descriptor finish in the backup
            rename(name.c_str(), (name + "-backup").c_str());
        }
    }

    m_Data->m_LowDisk = false;
    CRef<CDiagFileHandleHolder> handle(new CDiagFileHandleHolder(name, flags));
    if (handle->GetHandle() < 0) {
        handle.Reset();
    } else {
        try {
            // The check comes after the open and closes the new file again when space is short, so
            // messages go to the queue. If the free space cannot be determined, the file stays in
            // use.
            if (CFileUtil::GetFreeDiskSpace(s_DirOf(name)) < kMinFreeSpace) {
                m_Data->m_LowDisk = true;
                handle.Reset();
            }
        }
        catch (const CException&) {
        }
    }
    {{
        // The timer restarts even when the open failed, so a broken path is tried once per
        // interval and not on each message.
        CSpinGuard guard(m_Data->m_HandleLock);
        m_Data->m_ReopenTimer.Restart();
        m_Data->m_Handle.Swap(handle);
    }}
    handle.Reset();     // the old file, outside the spin lock

    CRef<CDiagFileHandleHolder> now = m_Data->GetHandle();
    if (now  &&  m_Data->m_Saved) {
        // After a fork the child has a copy of the parent's queue. With the PID refreshed, the
        // child drops the messages that carry the parent's PID instead of writing them a second
        // time.
        CDiagContext::UpdatePID();
        CDiagContext::TPID pid = CDiagContext::GetPID();
        std::deque<SDiagMessage>& saved = *m_Data->m_Saved;
        while ( !saved.empty() ) {
            const SDiagMessage& mess = saved.front();
            if (mess.m_Pid == pid) {
                string str = ComposeMessage(mess, 0);
                if ( !s_WriteAll(now->GetHandle(), str.data(), str.size()) ) {
                    // Still no room: keep the rest for the next reopen
                    return;
                }
            }
            // Removed only after its write succeeded, so a message that failed stays at the front
            // for the next attempt.
            saved.pop_front();
        }
        m_Data->m_Saved.reset();
        m_Data->m_Saving = false;
    } else if ( !now  &&  !m_Data->m_Saved ) {
        // No file is open now: an empty queue is set up at once, so the next Post saves its
        // message instead of finding no handle.
        m_Data->m_Saved.reset(new std::deque<SDiagMessage>);
        m_Data->m_Saving = true;
    }
}

bool CFileHandleDiagHandler::x_IsDue(void) const
{
    CSpinGuard guard(m_Data->m_HandleLock);
    return m_Data->m_ReopenTimer.Elapsed() >= kFileReopenInterval;
}

// With locked set, CDiagLock is taken here first and Reopen then takes it again, so the lock has
// to allow nesting within one thread.
void CFileHandleDiagHandler::x_ReopenIfDue(bool locked)
{
    if ( !x_IsDue() ) {
        return;
    }
    SReopenCount count;
    if (count.m_Before > 0) {
        return;             // someone else is at it; go on with the old file
    }
    if (locked) {
        CDiagLock lock(CDiagLock::eDiagLock_Post);
        // Another thread may have reopened the file while this one waited for the lock, which
        // restarted the timer.
        if (x_IsDue()) {
            Reopen(fReopen_Default);
        }
    } else {
        Reopen(fReopen_Default);
    }
}

// Keep a copy for the next reopen; under CDiagLock in post mode.
void CFileHandleDiagHandler::x_Save(const SDiagMessage& mess)
{
    if ( !m_Data->m_Saved ) {
        m_Data->m_Saved.reset(new std::deque<SDiagMessage>);
        m_Data->m_Saving = true;
    }
    if (m_Data->m_Saved->size() < kMaxSavedMessages) {
        m_Data->m_Saved->push_back(mess);
        // The caller's message is const, so the context data is saved in the queued copy, which is
        // written at some later time.
        m_Data->m_Saved->back().x_SaveContextData();
    }
}

void CFileHandleDiagHandler::Post(const SDiagMessage& mess)
{
    x_ReopenIfDue(true);
    // The atomic flag spares the lock while there is no queue. The queue is tested again under the
    // lock because a reopen may have emptied and removed it in between. While it exists, new
    // messages line up behind the older ones, which keeps their order.
    if (m_Data->m_Saving.load()) {
        CDiagLock lock(CDiagLock::eDiagLock_Post);
        if (m_Data->m_Saved) {
            x_Save(mess);
            return;
        }
    }
    CRef<CDiagFileHandleHolder> handle = m_Data->GetHandle();
    if ( !handle ) {
        return;
    }
    string str = ComposeMessage(mess, 0);
    if ( !s_WriteAll(handle->GetHandle(), str.data(), str.size()) ) {
        // A full disk: the message waits for the next reopen
        CDiagLock lock(CDiagLock::eDiagLock_Post);
        x_Save(mess);
    }
}

// Takes text that is already composed, so there is no SDiagMessage to queue, and text that arrives
// while no file is open is not kept.
void CFileHandleDiagHandler::WriteMessage(const char* buf, size_t len,
                                          EDiagFileType)
{
    if (x_IsDue()  &&  s_ReopensInProgress().load() == 0) {
        Reopen(fReopen_Default);
    }
    CRef<CDiagFileHandleHolder> handle = m_Data->GetHandle();
    if (handle) {
        s_WriteAll(handle->GetHandle(), buf, len);
    }
}

/////////////////////////////////////////////////////////////////////////////
// CFileDiagHandler

static std::atomic<bool> s_SplitLogMode(false);

void SetSplitLogFile(bool value)
{
    s_SplitLogMode = value;
}

bool GetSplitLogFile(void)
{
    return s_SplitLogMode.load();
}

struct CFileDiagHandler::SWatch
{
    mutable CSpinLock m_Lock;
    CStopWatch        m_Timer;
    bool              m_Running = false;

    // Never restarted counts as due at once.
    bool IsDue(double interval, bool* stopped = 0) const
    {
        CSpinGuard guard(m_Lock);
        if (stopped) {
            *stopped = !m_Running;
        }
        return !m_Running  ||  m_Timer.Elapsed() >= interval;
    }
    void Restart(void)
    {
        CSpinGuard guard(m_Lock);
        m_Timer.Restart();
        m_Running = true;
    }
};

static bool s_IsSpecialLogName(const string& path)
{
    return path.empty()  ||  path == "-"  ||  path == "/dev/null";
}

// An empty path or /dev/null succeeds with an empty slot, and callers must accept a null handler,
// which drops its messages.
static bool s_CreateHandler(const string& path,
                            std::unique_ptr<CStreamDiagHandler_Base>& slot)
{
    if (path.empty()  ||  path == "/dev/null") {
        slot.reset();
        return true;
    }
    if (path == "-") {
        slot.reset(new CStreamDiagHandler(&std::cerr, true, "STDERR"));
        return true;
    }
    std::unique_ptr<CFileHandleDiagHandler> fh(new CFileHandleDiagHandler(path));
    // A file closed for low disk space counts as success: its handler queues what is posted and
    // may get the file at a later reopen.
    if ( !fh->IsOpen()  &&  !fh->IsLowDiskSpace() ) {
        ERR_POST_XX(107, 7, Info << "Failed to open log file: " << path);
        return false;
    }
    slot.reset(fh.release());
    return true;
}

CFileDiagHandler::CFileDiagHandler(void)
    : m_Watch(new SWatch)
{
    for (int i = 0;  i < 4;  ++i) {
        m_Handlers[i] = 0;
        m_Owned[i] = false;
    }
    SetLogFile("-", eDiagFile_All, true);
}

CFileDiagHandler::~CFileDiagHandler(void)
{
    for (int i = 0;  i < 4;  ++i) {
        x_ResetHandler(i);
    }
    delete m_Watch;
}

// Several slots may share a handler, but only one of them owns it. If Error, Log and Trace share
// one and Error owns it, clearing Error passes the ownership to Log, clearing Log passes it to
// Trace, and clearing Trace deletes the handler.
void CFileDiagHandler::x_ResetHandler(int slot)
{
    CStreamDiagHandler_Base* handler = m_Handlers[slot];
    if (handler  &&  m_Owned[slot]) {
        bool passed = false;
        for (int i = 0;  i < 4;  ++i) {
            if (i != slot  &&  m_Handlers[i] == handler) {
                m_Owned[i] = true;
                passed = true;
                break;
            }
        }
        if ( !passed ) {
            delete handler;
        }
    }
    m_Handlers[slot] = 0;
    m_Owned[slot] = false;
}

void CFileDiagHandler::x_SetHandler(int slot, CStreamDiagHandler_Base* handler,
                                    bool own)
{
    // Setting the handler a slot already holds must not go through x_ResetHandler, which could
    // delete the very object being installed.
    if (m_Handlers[slot] == handler) {
        m_Handlers[slot] = 0;
        m_Owned[slot] = false;
    } else {
        x_ResetHandler(slot);
    }
    if (handler  &&  own) {
        // A second owner would lead to a double delete, so ownership is refused while another slot
        // has it. Callers can therefore pass own as true for each slot that shares a handler.
        for (int i = 0;  i < 4;  ++i) {
            if (i != slot  &&  m_Handlers[i] == handler  &&  m_Owned[i]) {
                own = false;
                break;
            }
        }
    }
    m_Handlers[slot] = handler;
    m_Owned[slot] = own;
}

void CFileDiagHandler::SetSubHandler(CStreamDiagHandler_Base* handler,
                                     EDiagFileType file_type, bool own)
{
    if (file_type >= eDiagFile_Error  &&  file_type <= eDiagFile_Perf) {
        x_SetHandler(file_type, handler, own);
    } else if (file_type == eDiagFile_All) {
        for (int i = 0;  i < 4;  ++i) {
            x_SetHandler(i, handler, own);
        }
    }
}

void CFileDiagHandler::SetOwnership(CStreamDiagHandler_Base* handler, bool own)
{
    if ( !handler ) {
        return;
    }
    // The first slot that holds the handler takes the new setting and the others are cleared,
    // which keeps to one owner at most.
    for (int i = 0;  i < 4;  ++i) {
        if (m_Handlers[i] == handler) {
            m_Owned[i] = own;
            own = false;
        }
    }
}

bool CFileDiagHandler::SetLogFile(const string& path, EDiagFileType file_type,
                                  bool /*flush_each*/)
{
    if (file_type >= eDiagFile_Error  &&  file_type <= eDiagFile_Perf) {
        std::unique_ptr<CStreamDiagHandler_Base> handler;
        if ( !s_CreateHandler(path, handler) ) {
            return false;
        }
        x_SetHandler(file_type, handler.release(), true);
    } else if (file_type == eDiagFile_All) {
        string names[4];
        if (s_IsSpecialLogName(path)) {
            for (string& n : names) n = path;
        } else {
            // Only the four known endings are cut: /var/log/app.log gives app.err, app.log,
            // app.trace and app.perf in that directory, while app.v2 keeps its ending and gives
            // app.v2.err. A dot before the last slash belongs to a directory name and is ignored.
            string stem = path;
            size_t slash = path.rfind('/');
            size_t dot = path.rfind('.');
            if (dot != string::npos  &&  (slash == string::npos  ||  dot > slash)) {
                string ext = path.substr(dot);
                if (ext == ".log"  ||  ext == ".err"  ||  ext == ".trace"
                    ||  ext == ".perf") {
                    stem = s_DirOf(path)
                        + path.substr(slash == string::npos ? 0 : slash + 1,
                                      dot - (slash == string::npos ? 0 : slash + 1));
                }
            }
            names[eDiagFile_Error] = stem + ".err";
            names[eDiagFile_Log]   = stem + ".log";
            names[eDiagFile_Trace] = stem + ".trace";
            names[eDiagFile_Perf]  = stem + ".perf";
        }
        if (GetSplitLogFile()) {
            // All four are created before any is installed, so a failure halfway leaves the
            // present handlers untouched and frees the new ones.
            std::unique_ptr<CStreamDiagHandler_Base> made[4];
            for (int i = 0;  i < 4;  ++i) {
                if ( !s_CreateHandler(names[i], made[i]) ) {
                    return false;
                }
            }
            for (int i = 0;  i < 4;  ++i) {
                x_SetHandler(i, made[i].release(), true);
            }
        } else {
            std::unique_ptr<CStreamDiagHandler_Base> main, perf;
            if ( !s_CreateHandler(path, main)
                 ||  !s_CreateHandler(names[eDiagFile_Perf], perf) ) {
                return false;
            }
            // Released to a raw pointer because three slots share it; the first x_SetHandler call
            // makes Error the owner and the next two store the pointer only.
            CStreamDiagHandler_Base* shared = main.release();
            x_SetHandler(eDiagFile_Error, shared, true);
            x_SetHandler(eDiagFile_Log, shared, true);
            x_SetHandler(eDiagFile_Trace, shared, true);
            x_SetHandler(eDiagFile_Perf, perf.release(), true);
        }
        m_Watch->Restart();
    } else {
        return false;
    }
    if (path.empty()) {
        SetLogName("NONE");
    } else if (path == "-") {
        SetLogName("STDERR");
    } else {
        SetLogName(s_AbsolutePath(path));
    }
    return true;
}

string CFileDiagHandler::GetLogFile(EDiagFileType file_type) const
{
    CStreamDiagHandler_Base* handler = x_GetHandler(file_type);
    return handler ? handler->GetLogName() : string();
}

std::ostream* CFileDiagHandler::GetLogStream(EDiagFileType file_type)
{
    CStreamDiagHandler_Base* handler = x_GetHandler(file_type);
    return handler ? handler->GetStream() : 0;
}

CStreamDiagHandler_Base* CFileDiagHandler::x_GetHandler(EDiagFileType file_type) const
{
    if (file_type >= eDiagFile_Error  &&  file_type <= eDiagFile_Perf) {
        return m_Handlers[file_type];
    }
    return 0;
}

EDiagFileType CFileDiagHandler::x_GetDiagFileType(const SDiagMessage& mess) const
{
    TDiagPostFlags flags = mess.m_Flags;
    // The default flag stands for the process-wide flags. Without this merge an application-log
    // bit set only there would be missed and the message filed by severity.
    if (flags & ePostFlag_Default) {
        flags |= CDiagBuffer::sm_PostFlags.load(std::memory_order_relaxed);
    }
    if (flags & ePostFlag_ApplicationLog) {
        return mess.m_Event == SDiagMessage::eEvent_Perf ? eDiagFile_Perf
                                                         : eDiagFile_Log;
    }
    return mess.m_Severity == eDiag_Info  ||  mess.m_Severity == eDiag_Trace
        ? eDiagFile_Trace : eDiagFile_Error;
}

bool CFileDiagHandler::AllowAsyncWrite(const SDiagMessage& mess) const
{
    CStreamDiagHandler_Base* handler = x_GetHandler(x_GetDiagFileType(mess));
    return handler  &&  handler->AllowAsyncWrite(mess);
}

string CFileDiagHandler::ComposeMessage(const SDiagMessage& mess,
                                        EDiagFileType* file_type) const
{
    EDiagFileType kind = x_GetDiagFileType(mess);
    // WriteMessage picks its slot from this value, so the composed text and its kind have to
    // travel together.
    if (file_type) {
        *file_type = kind;
    }
    CStreamDiagHandler_Base* handler = x_GetHandler(kind);
    return handler ? handler->ComposeMessage(mess, file_type) : string();
}

void CFileDiagHandler::WriteMessage(const char* buf, size_t len,
                                    EDiagFileType file_type)
{
    if (CStreamDiagHandler_Base* handler = x_GetHandler(file_type)) {
        handler->WriteMessage(buf, len, file_type);
    }
}

bool CFileDiagHandler::x_IsDue(void) const
{
    return m_Watch->IsDue(kSplitReopenInterval);
}

void CFileDiagHandler::Post(const SDiagMessage& mess)
{
    bool stopped = false;
    if (m_Watch->IsDue(kSplitReopenInterval, &stopped)) {
        // The count ends with this block, before the message is passed on; otherwise the file
        // handler's own timed check would take it for a reopen in progress.
        SReopenCount count;
        if (count.m_Before == 0  ||  stopped) {
            CDiagLock lock(CDiagLock::eDiagLock_Post);
            if (x_IsDue()) {
                Reopen(fReopen_Default);
            }
        }
    }
    if (CStreamDiagHandler_Base* handler = x_GetHandler(x_GetDiagFileType(mess))) {
        handler->Post(mess);
    }
}

void CFileDiagHandler::Reopen(TReopenFlags flags)
{
    SReopenCount count;
    if ((flags & fReopen_IfDue)  &&  !x_IsDue()) {
        return;
    }
    CStreamDiagHandler_Base* err   = m_Handlers[eDiagFile_Error];
    CStreamDiagHandler_Base* log   = m_Handlers[eDiagFile_Log];
    CStreamDiagHandler_Base* trace = m_Handlers[eDiagFile_Trace];
    CStreamDiagHandler_Base* perf  = m_Handlers[eDiagFile_Perf];
    if (err) {
        err->Reopen(flags);
    }
    // One handler may fill several slots, and comparing the pointers keeps a shared file from
    // being reopened once per slot.
    if (log  &&  log != err) {
        log->Reopen(flags);
    }
    if (trace  &&  trace != log  &&  trace != err) {
        trace->Reopen(flags);
    }
    if (perf) {
        perf->Reopen(flags);
    }
    m_Watch->Restart();
}

/////////////////////////////////////////////////////////////////////////////
// Installing log files

bool SetLogFile(const string& path, EDiagFileType file_type, bool flush_each)
{
    CDiagLock lock(CDiagLock::eDiagLock_Write);
    // The directory must exist already, as nothing here creates it. A bare file name is checked
    // against the current directory.
    if ( !s_IsSpecialLogName(path)  &&  !CDirEntry(s_DirOf(path)).IsDir() ) {
        return false;
    }
    if (file_type != eDiagFile_All) {
        // Asking for a single kind switches the whole process to split files, and later calls for
        // all kinds then open four files too.
        SetSplitLogFile(true);
    }
    if ( !GetSplitLogFile() ) {
        if (path.empty()  ||  path == "/dev/null") {
            SetDiagStream(0, flush_each, 0, 0, "NONE");
            return true;
        }
        if (path == "-") {
            SetDiagStream(&std::cerr, flush_each, 0, 0, "STDERR");
            return true;
        }
        std::unique_ptr<CFileDiagHandler> handler(new CFileDiagHandler);
        if ( !handler->SetLogFile(path, eDiagFile_All, flush_each) ) {
            ERR_POST_XX(107, 9, Info << "Failed to initialize log: " << path);
            return false;
        }
        SetDiagHandler(handler.release(), true);
        return true;
    }
    if (CFileDiagHandler* fh = dynamic_cast<CFileDiagHandler*>(GetDiagHandler())) {
        CDiagContext::sm_TallogSeverityLocked = false;
        return fh->SetLogFile(path, file_type, flush_each);
    }
    bool own = false;
    // Only a stream-type handler can be kept as a sub-handler; for another type current is null
    // and the new handler starts with its stderr slots.
    CStreamDiagHandler_Base* current =
        dynamic_cast<CStreamDiagHandler_Base*>(GetDiagHandler(false, &own));
    if ( !current ) {
        own = false;
    }
    std::unique_ptr<CFileDiagHandler> handler(new CFileDiagHandler);
    if (current  &&  file_type != eDiagFile_All) {
        // Ownership is taken from the global slot before the handler is shared out, so that
        // installing the new handler does not have two owners for the old one.
        if (own) {
            GetDiagHandler(true);
        }
        handler->SetSubHandler(current, eDiagFile_All, own);
    }
    if ( !handler->SetLogFile(path, file_type, flush_each) ) {
        if (current  &&  file_type != eDiagFile_All) {
            // The old handler stays current, as it was owned before
            handler->SetOwnership(current, false);
            handler->SetSubHandler(0, eDiagFile_All, false);
            if (own) {
                SetDiagHandler(current, true);
            }
        }
        return false;
    }
    SetDiagHandler(handler.release(), true);
    return true;
}

string GetLogFile(void)
{
    CDiagHandler* handler = GetDiagHandler();
    return handler ? handler->GetLogName() : string();
}

string GetLogFile(EDiagFileType file_type)
{
    CDiagHandler* handler = GetDiagHandler();
    if (CFileDiagHandler* fh = dynamic_cast<CFileDiagHandler*>(handler)) {
        return fh->GetLogFile(file_type);
    }
    if (CFileHandleDiagHandler* fh = dynamic_cast<CFileHandleDiagHandler*>(handler)) {
        return fh->GetLogName();
    }
    return string();
}

bool OpenLogFileFromConfig(const string& path)
{
    if (path.empty()) {
        return false;
    }
    bool no_create = false;
    try {
        no_create = VORN_PARAM_TYPE(Log, NoCreate)::GetDefault();
    }
    catch (const CException&) {
    }
    // With NoCreate set, a path that does not exist yet is refused; links are not followed for
    // this test. If the parameter cannot be read, creation is allowed.
    if (no_create
        &&  CDirEntry(path).GetType(eLinks_Ignore) == CDirEntry::eEntry_Unknown) {
        return false;
    }
    return SetLogFile(path, eDiagFile_All, true);
}

} // namespace vorn
