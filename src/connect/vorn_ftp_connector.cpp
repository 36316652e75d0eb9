// The FTP connector: control channel, login, commands and data transfers.

#include <connect/vorn_ftp_connector.hpp>
#include <connect/vorn_socket.hpp>
#include "vorn_priv.hpp"

#include <ctype.h>
#include <errno.h>
#include <strings.h>
#include <time.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <string>

namespace vorn {

// Runs FTP sessions behind the generic CONNECTOR methods, with everything kept in one SFtpHandle.
// Opening logs in over the control channel; writes then gather a command line, which a line end, a
// flush, a read or a wait hands to x_FTPExecute. Short answers land in rbuf for the read method,
// while transfers go through x_FTPXfer and move bytes over a separate data connection. During an
// upload, writes go to that connection until a read, or a wait for reading, completes it and
// yields the byte count. A command leaves a reply owed, tracked by synced, and x_FTPExecute
// settles that debt before sending the next one.
static const int kFtpCode = 305;
// The anonymous password: a fixed placeholder.
static const char kAnonPassword[] = "-kbzt@";

namespace {
// State of one connector, allocated in s_CreateConnector and freed in s_FTPDestroy. A null cntl
// means there is no session: reading, writing, waiting, flushing, status and closing then return
// eIO_Closed.
struct SFtpHandle {
    // Owned by the handle: a clone of the caller's settings or a freshly created set.
    SConnNetInfo*  info;
    bool           synced = false;       ///< no reply is owed
    // On from just before STOR or APPE is sent until the upload's outcome is known. While on,
    // s_VT_Write sends its bytes to the data connection instead of gathering a command.
    bool           upload = false;
    // Set together with upload but cleared as soon as the data connection closes or fails to
    // start, so flushing can tell a live upload from one that has lost its connection.
    bool           upload_open = false;
    // Makes a restart offset last for one command after REST. "REST 100" stores rest with this
    // off, the following RETR turns it on and still sees 100, and the command after that resets
    // rest to 0.
    bool           rest_pending = false;
    bool           aborted = false;      ///< an aborted transfer's reply may follow
    // Learned at login when fFTP_UseFeatures is set, then narrowed as EPSV or EPRT are refused. It
    // also decides whether a refusal means "failed" or "not supported".
    TFtpFeatures   features = 0;
    TFTP_Flags     flags = 0;
    SFTP_Callback  callback = { nullptr, nullptr };
    // The command line being run, used as the log prefix and as the connector's description; empty
    // between sessions and for NOOP.
    std::string    what;
    SOCK           cntl = nullptr;
    SOCK           data = nullptr;
    // Command text gathered so far, without its line end and, unless fFTP_UncleanIAC is set, with
    // 0xFF bytes already doubled.
    std::string    wbuf;
    // Result text of the last command, served by s_VT_Read while no data connection is open.
    BUF            rbuf = nullptr;
    // For a download, the size the server announced, with 0 for unknown; for an upload, the bytes
    // accepted so far.
    uint64_t       size = 0;
    // Restart offset for the next transfer, or kRestUnknown when REST was given something other
    // than a plain number.
    uint64_t       rest = 0;
    // Last outcome of the read side and, below, of the write side, as reported by s_VT_Status.
    EIO_Status     r_status = eIO_Ok;
    EIO_Status     w_status = eIO_Ok;
};

/// Called per reply line: (code, line number, text); code 0 on the last
/// line of a multi-line reply.
typedef std::function<EIO_Status(int code, int lineno, const char* text)> TLineCB;
}  // namespace

// Being nonzero, this still counts as a restart in force, yet it tells x_FTPCloseData that a
// download's size cannot be checked against the offset.
static const uint64_t kRestUnknown = ~static_cast<uint64_t>(0);
/// Largest reply (all its lines) taken from a server.
static const size_t kMaxReply = 1 << 20;
// Replaces a null timeout while polling, aborting and quitting, so that these steps stay bounded.
static const STimeout kTenSec = { 10, 0 };

// The format must be a string literal, since it is joined to the prefix, and at least one argument
// must follow it; fixed messages therefore pass "%s" and the text. With what set to "RETR a", a
// message starts with "[FTP; RETR a]".
#define FTP_LOG(u, sub, level, fmt, ...)                                      \
    CORE_LOGF(kFtpCode, sub, level, "FTP", "[FTP%s%s]  " fmt,                 \
              (u)->what.empty() ? "" : "; ", (u)->what.c_str(), __VA_ARGS__)

// ---------------------------------------------------------------------------
// Control channel
// ---------------------------------------------------------------------------

static EIO_Status s_FTPCommandEx(SFtpHandle* u, const char* verb, const char* arg, bool hide = false)
{
    // Callers must read the reply with s_FTPReply before sending another command, or replies and
    // commands fall out of step.
    if (!u->cntl)
        return eIO_Closed;
    std::string line = verb;
    // A null or empty argument sends the bare verb, without a trailing space.
    if (arg && *arg)
        line += std::string(" ") + arg;
    line += "\r\n";
    ESwitch log = eDefault;
    // The former logging setting is kept in log and put back right after the write, so that just
    // this one line stays out of the data log.
    if (hide)
        log = SOCK_SetDataLogging(u->cntl, eOff);
    size_t n;
    EIO_Status status = SOCK_Write(u->cntl, line.data(), line.size(), &n, eIO_WritePersist);
    if (hide) {
        SOCK_SetDataLogging(u->cntl, log);
        // If data logging was in force, on the socket or through the API-wide setting, the trace
        // still shows that the command was sent, but with the verb alone and not its argument.
        if (log == eOn || (log == eDefault && SOCK_SetDataLoggingAPI(eDefault) == eOn))
            CORE_LOGF(kFtpCode, 4, eSev_Trace, "FTP", "Sending FTP %.*s command (%s)",
                      static_cast<int>(std::strlen(verb)), verb, IO_StatusStr(status));
    }
    // Set even when the write failed, because part of the line may already have reached the
    // server.
    u->synced = false;
    return status;
}

/// Reads one reply; the result is the reading's, *verdict the line callback's.
static EIO_Status x_FTPParseReply(SFtpHandle* u, int* code, std::string* text, const TLineCB& cb,
                               EIO_Status* verdict)
{
    // One pass reads one whole reply; a further pass happens just to step over the late 450 of an
    // aborted transfer.
    for (;;) {
        *code = 0;
        // Cleared on each pass, so that a skipped reply leaves no text behind.
        if (text)
            text->clear();
        EIO_Status status = eIO_Ok, cb_status = eIO_Ok;
        int lineno = 0;
        size_t total = 0;
        for (bool more = true; more; ++lineno) {
            char buf[1024];
            size_t n;
            // A line that fills the entire buffer has no end in sight and is refused. The one
            // added to n counts the line end, so a flood of empty lines also runs into kMaxReply.
            status = SOCK_ReadLine(u->cntl, buf, sizeof(buf), &n);
            if (n == sizeof(buf) || (total += n + 1) > kMaxReply)
                status = eIO_Unknown;       // a reply that does not end
            // *code keeps the value from the first line here, which lets s_FTPReply accept a 221
            // whose remaining lines timed out.
            if (status != eIO_Ok)
                break;
            int c = 0;
            const char* t = buf;
            bool numbered = n >= 3 && isdigit(static_cast<unsigned char>(buf[0]))
                && isdigit(static_cast<unsigned char>(buf[1]))
                && isdigit(static_cast<unsigned char>(buf[2]));
            // The first line must carry a code. A later line that starts with a digit is treated
            // as a code line too and must repeat the same code; other lines are plain text and
            // leave more as it was.
            if (!lineno || (n && isdigit(static_cast<unsigned char>(buf[0])))) {
                if (!numbered || (n > 3 && buf[3] != ' ' && buf[3] != '-'))
                    return eIO_Unknown;
                c = (buf[0] - '0') * 100 + (buf[1] - '0') * 10 + (buf[2] - '0');
                // Code 000 is refused because 0 is what the callback receives for the closing line
                // of a multi-line reply.
                if (!c || (lineno && c != *code))
                    return eIO_Unknown;
                // "211-Features" announces more lines, while "211 End" or a bare "211" closes the
                // reply.
                more = n > 3 && buf[3] == '-';
                // Steps over the separator if there is one; with a bare "211" t points at the
                // terminator and the text is empty.
                t = buf + 3 + (n > 3);
                if (!lineno)
                    *code = c;
            }
            while (*t == ' ' || *t == '\t')
                ++t;
            if (!lineno && text)
                *text = t;
            // A single-line reply passes its code, as its line number is 0. After a callback fails
            // it is not called again, but the remaining lines are still read so that the channel
            // ends up at a reply boundary.
            if (cb && cb_status == eIO_Ok && !(*code == 450 && u->aborted))
                cb_status = cb(more || !lineno ? *code : 0, lineno, t);
        }
        if (*code == 450 && u->aborted) {
            u->aborted = false;   // the aborted transfer's own reply
            continue;
        }
        *verdict = cb_status;
        return status;
    }
}

// Declared ahead because s_FTPReply closes the data connection when the session ends.
static EIO_Status x_FTPCloseData(SFtpHandle* u, EIO_Event how, const STimeout* timeout);

// Reads one reply and maps a few codes to a status. eIO_Ok says merely that a reply arrived, so
// callers must still judge *code: a 500 comes back as eIO_Ok. eIO_Closed has two meanings, told
// apart by u->cntl: null for a lost session, still set for a callback's verdict or a 530.
static EIO_Status s_FTPReply(SFtpHandle* u, int* code, std::string* text = nullptr,
                          const TLineCB& cb = TLineCB())
{
    *code = 0;
    if (!u->cntl)
        return eIO_Closed;
    // a callback's eIO_Closed is an answer (no such file), not a lost connection
    EIO_Status verdict = eIO_Ok;
    EIO_Status status = x_FTPParseReply(u, code, text, cb, &verdict);
    // synced is left alone, so after a command the reply stays owed and x_FTPExecute can collect
    // it later. A 221 is exempt, since the server has already said goodbye.
    if (status == eIO_Timeout && *code != 221)
        return status;
    // Any other outcome settles the debt, a malformed reply included.
    u->synced = true;
    // A 421 is the server announcing that it closes the session, so it gets the same treatment as
    // a dropped connection.
    if (status == eIO_Closed || *code == 421) {
        char why[32];
        std::snprintf(why, sizeof(why), "code %d", *code);
        FTP_LOG(u, 10, eSev_Error, "Lost connection to %s:%hu (%s)", u->info->host,
                u->info->port, status == eIO_Closed ? IO_StatusStr(status) : why);
        // Must come before cntl is cleared: x_FTPCloseData aborts the data socket instead of
        // closing it when there is no control channel.
        if (u->data)
            x_FTPCloseData(u, eIO_Close, nullptr);
        SOCK_Abort(u->cntl);
        SOCK_Close(u->cntl);
        u->cntl = nullptr;
        return eIO_Closed;
    }
    if (status != eIO_Ok)
        return status;
    if (verdict != eIO_Ok)
        return verdict;
    // The normal end of a session. The result is eIO_Ok although cntl becomes null, so a caller
    // that goes on using the channel has to check it; the QUIT loop in s_VT_Close ends on exactly
    // this.
    if (*code == 221) {
        if (u->data)
            x_FTPCloseData(u, eIO_Close, nullptr);
        static const STimeout kZero = { 0, 0 };
        SOCK_SetTimeout(u->cntl, eIO_Close, &kZero);
        SOCK_Close(u->cntl);
        u->cntl = nullptr;
        return eIO_Ok;
    }
    // 332 and 532 ask for an account, which this connector has no command to supply. A 110 restart
    // marker is refused while a transfer is in progress.
    if (*code == 502 || *code == 332 || *code == 532
        || (*code == 110 && (u->data || u->upload)))
        return eIO_NotSupported;
    // Not logged in counts as closed, though the control connection itself stays open.
    return *code == 530 ? eIO_Closed : eIO_Ok;
}

/// Replies the server sent on its own, before a new command.
static EIO_Status s_FTPPollCntl(SFtpHandle* u, const STimeout* timeout)
{
    // The flag is taken out of the handle while polling. Otherwise x_FTPParseReply would swallow
    // the late 450 and then wait for another reply that may not be coming; the loop below drops it
    // instead.
    bool aborted = u->aborted;
    u->aborted = false;
    static const STimeout kZero = { 0, 0 };
    bool first = true;
    // A zero wait picks up just what has already arrived. The first reply may take the caller's
    // timeout to finish, and later ones must be complete at once.
    while (u->cntl && SOCK_Wait(u->cntl, eIO_Read, &kZero) == eIO_Ok) {
        SOCK_SetTimeout(u->cntl, eIO_Read, first ? (timeout ? timeout : &kTenSec) : &kZero);
        first = false;
        int code;
        std::string text;
        EIO_Status status = s_FTPReply(u, &code, &text);
        // A 530 also yields eIO_Closed, so the null cntl is what proves that the session is lost.
        if (status == eIO_Closed && !u->cntl)
            return eIO_Closed;
        // Other failures end the polling without failing the caller, as long as the control
        // channel still exists.
        if (status != eIO_Ok)
            break;
        if (code == 450 && aborted) {
            aborted = false;
            continue;
        }
        // Limits the server text in the log to 79 characters; the size is never raised.
        text.resize(std::min<size_t>(text.size(), 79));
        // An open data connection here means an upload is being written, so the message becomes
        // "Aborting upload due to a spurious response" instead of "Spurious response".
        bool during = u->data != nullptr;
        FTP_LOG(u, 12, during ? eSev_Error : eSev_Warning, "%spurious response %d from server%s%s",
                during ? "Aborting upload due to a s" : "S", code, text.empty() ? "" : ": ",
                text.c_str());
        // A reply in the middle of an upload means the server has given up on it, so the data
        // connection is dropped and no final reply is expected any more. cntl stays open, and the
        // session can be used for another command.
        if (during && u->upload) {
            x_FTPCloseData(u, eIO_Close, nullptr);
            u->synced = true;
            return eIO_Closed;
        }
    }
    // The 450 has not shown up yet, so the next reply read must still be ready to skip it.
    if (aborted)
        u->aborted = true;
    return u->cntl ? eIO_Ok : eIO_Closed;
}

// ---------------------------------------------------------------------------
// Data connections
// ---------------------------------------------------------------------------

/// Closes the data connection: for a transfer's end (how eIO_Read,
/// eIO_Write, eIO_ReadWrite) with the byte count verified, for an abort
/// (eIO_Open) or a plain close (eIO_Close) at once.
static EIO_Status x_FTPCloseData(SFtpHandle* u, EIO_Event how, const STimeout* timeout)
{
    if (!u->data)
        return eIO_Ok;
    if (how == eIO_Open || how == eIO_Close) {
        // An abort, or a close without a control channel, drops the connection outright. A plain
        // close goes through the normal socket close, but with no time to linger.
        if (how == eIO_Open || !u->cntl) {
            if (how == eIO_Open && !u->what.empty())
                FTP_LOG(u, 1, u->upload ? eSev_Error : eSev_Warning, "%s",
                        "Data connection transfer aborted");
            SOCK_Abort(u->data);
        } else {
            static const STimeout kZero = { 0, 0 };
            SOCK_SetTimeout(u->data, eIO_Close, &kZero);
        }
        SOCK_Close(u->data);
        u->data = nullptr;
        u->upload_open = false;
        return eIO_Ok;
    }
    if (u->flags & fFTP_LogControl)
        SOCK_SetDataLogging(u->data, eOn);
    // Starting from size makes the later comparison pass when there is nothing to verify: an
    // unknown size of 0, or eIO_ReadWrite, which fFTP_NoSizeChecks selects. The real count has to
    // be fetched before SOCK_Close, since the socket is gone afterwards.
    uint64_t count = u->size;
    if ((how == eIO_Read || how == eIO_Write) && u->size)
        count = SOCK_GetCount(u->data, how);
    SOCK_SetTimeout(u->data, eIO_Close, timeout);
    EIO_Status status = SOCK_Close(u->data);
    u->data = nullptr;
    u->upload_open = false;
    // A failed close is reported ahead of any count check.
    if (status != eIO_Ok) {
        FTP_LOG(u, 7, eSev_Error, "Error closing data connection: %s", IO_StatusStr(status));
        return status;
    }
    if (how == eIO_ReadWrite || u->size == count)
        return eIO_Ok;
    // Narrowed for the log formats alone; the comparisons use the 64-bit values.
    unsigned long sz = static_cast<unsigned long>(u->size), cn = static_cast<unsigned long>(count);
    // For an upload, size is what s_VT_Write accepted and count is what the socket passed on.
    if (how == eIO_Write) {
        FTP_LOG(u, 9, eSev_Error, "Incomplete data transfer: %lu out of %lu byte%s uploaded",
                cn, sz, sz == 1 ? "" : "s");
        return eIO_Unknown;
    }
    // The offset was not a number, so a mismatch proves nothing and the download is accepted.
    if (u->rest == kRestUnknown) {
        FTP_LOG(u, 11, eSev_Warning,
                "Restart parse error prevents download size verification: %lu", sz);
        return eIO_Ok;
    }
    // After a restart some servers announce the full file size instead of the remainder. With rest
    // 400, an announced 1000 and 600 bytes received, 400 + 600 matches and the download is
    // complete.
    if (u->size == u->rest + count) {
        FTP_LOG(u, 11, eSev_Warning, "Server reports restarted download size incorrectly: %lu",
                sz);
        return eIO_Ok;
    }
    // For example, 1000 announced and 900 received without a restart: the reader gets eIO_Unknown
    // instead of a normal end of data.
    FTP_LOG(u, 8, eSev_Error, "Premature EOF in data: %lu byte%s expected, %lu byte%s received",
            sz, sz == 1 ? "" : "s", cn, cn == 1 ? "" : "s");
    return eIO_Unknown;
}

/// Replies read until one carries `expected` (when not 0) or belongs to
/// the hundreds class `cls` (when not 0), or reading fails.
static EIO_Status s_FTPDrainReply(SFtpHandle* u, int* code, int expected, int cls)
{
    // Called with 426 and class 2, this skips a 150 and stops at a 426 or at the first 2xx. Any
    // status other than eIO_Ok ends it too, a 502 or a 530 included.
    EIO_Status status;
    do {
        status = s_FTPReply(u, code);
    } while (status == eIO_Ok  &&  !(expected  &&  *code == expected)
             &&  !(cls  &&  *code / 100 == cls));
    return status;
}

// Stops a transfer in a way chosen by how. eIO_Read closes the data connection without ABOR, for a
// transfer the server has already refused; eIO_Write sends ABOR even without a data connection,
// for a failed accept; eIO_ReadWrite drops the data connection hard; eIO_Open does so unless its
// data had already ended. eIO_Ok means there was nothing to stop, or the server confirmed with
// 225, 226 or 426.
static EIO_Status x_FTPAbort(SFtpHandle* u, EIO_Event how, const STimeout* timeout)
{
    if (!u->data && how != eIO_Write)
        return eIO_Ok;
    if (!u->cntl || how == eIO_Read) {
        x_FTPCloseData(u, eIO_Close, timeout);
        return eIO_Ok;
    }
    const STimeout* t = timeout ? timeout : &kTenSec;
    SOCK_SetTimeout(u->cntl, eIO_ReadWrite, t);
    // As the FTP standard asks, these signals precede ABOR. The second goes out of band, to make a
    // server that is busy with the transfer look at the control channel.
    static const char kIP[] = { '\xFF', '\xF4' }, kDM[] = { '\xFF', '\xF2' };
    size_t n;
    EIO_Status status = SOCK_Write(u->cntl, kIP, 2, &n, eIO_WritePersist);
    if (status == eIO_Ok) {
        status = SOCK_Write(u->cntl, kDM, 2, &n, eIO_WriteOutOfBand);
        // An out-of-band write may be partial without an error, and half a signal counts as a
        // failure.
        if (status == eIO_Ok && n != 2)
            status = eIO_Unknown;
    }
    if (status == eIO_Ok)
        status = s_FTPCommandEx(u, "ABOR", nullptr);
    if (u->data) {
        // A server blocked on sending data may not get round to ABOR, so its pending data is read
        // first. The limit of 1024 rounds keeps an endless sender from holding the abort here.
        if (status == eIO_Ok && !u->upload) {
            SOCK_SetTimeout(u->data, eIO_ReadWrite, t);
            for (int i = 0; i < 1024; ++i) {
                if (SOCK_Read(u->data, nullptr, 1 << 20, &n, eIO_ReadPlain) != eIO_Ok)
                    break;
            }
        }
        // If the data had already ended there is nothing to cut off, and a plain close avoids the
        // "transfer aborted" message.
        x_FTPCloseData(u, how == eIO_ReadWrite || SOCK_Status(u->data, eIO_Read) != eIO_Closed
                    ? eIO_Open : eIO_Close, t);
    }
    // Set before the replies are read, so that a 450 from the stopped transfer is skipped and not
    // taken as the answer to ABOR.
    u->aborted = true;
    if (status != eIO_Ok)
        return status;
    int code = 0;
    bool synced = u->synced;
    status = s_FTPDrainReply(u, &code, 426, 2);
    // No reply came at all, so one is still owed and x_FTPExecute will wait for it before the next
    // command.
    if (status == eIO_Timeout && !code)
        u->synced = false;
    else if (synced)
        u->synced = true;
    if (status != eIO_Ok)
        return status;
    return code == 225 || code == 226 || code == 426 ? eIO_Ok : eIO_Unknown;
}

/// EPSV: with no place for a port it is "EPSV ALL" (200 is success);
/// otherwise the port of the 229 reply, on the control connection's peer.
static EIO_Status x_FTPEpsv(SFtpHandle* u, unsigned int* host, unsigned short* port)
{
    // Makes s_OpenPassive drop the EPSV feature and go on to PASV.
    if (u->flags & fFTP_NoExtensions)
        return eIO_NotSupported;
    int code;
    std::string text;
    EIO_Status status = s_FTPCommandEx(u, "EPSV", port ? nullptr : "ALL");
    if (status == eIO_Ok)
        status = s_FTPReply(u, &code, &text);
    if (status != eIO_Ok)
        return status;
    if (!port)
        return code == 200 ? eIO_Ok : eIO_NotSupported;
    // eIO_Unknown stops s_OpenPassive, since a server that announced EPSV should have answered
    // properly. A 502 has already left above as eIO_NotSupported, which allows the fallback to
    // PASV.
    if (code != 229)
        return u->features & (fFtpFeature_EPSV | fFtpFeature_EpsvAll) ? eIO_Unknown
                                                                      : eIO_NotSupported;
    // The port sits between delimiters, as in "(|||6446|)", and whatever character follows the
    // parenthesis is taken as the delimiter. It must appear three times in a row before the
    // number; here d is '|' and the port 6446.
    size_t p = text.find('(');
    char d = p != std::string::npos && p + 3 < text.size() ? text[p + 1] : 0;
    if (!d || text[p + 2] != d || text[p + 3] != d)
        return eIO_Unknown;
    char* end = nullptr;
    unsigned long v = std::strtoul(text.c_str() + p + 4, &end, 10);
    // Ports outside 1 to 65535 are refused. Reading end[1] stays inside the string, because *end
    // has just matched the nonzero delimiter and so is not the terminator.
    if (end == text.c_str() + p + 4 || !v || v >= 65536 || *end != d || end[1] != ')')
        return eIO_Unknown;
    *port = static_cast<unsigned short>(v);
    // The reply names no address, so the data connection goes to the host the control channel is
    // connected to.
    SOCK_GetPeerAddress(u->cntl, host, nullptr, eNH_NetworkByteOrder);
    return eIO_Ok;
}

/// Passive data connection: EPSV, then PASV.
static EIO_Status s_OpenPassive(SFtpHandle* u, const STimeout* timeout)
{
    unsigned int host = 0;
    unsigned short port = 0;
    int code;
    std::string text;
    EIO_Status status;
    // Both bits set means "EPSV ALL" has not been tried yet. Success leaves fFtpFeature_EpsvAll
    // alone, which keeps later transfers on EPSV and bars active mode; failure leaves
    // fFtpFeature_EPSV alone, for ordinary use. Either way it is not sent again in this session.
    if ((u->features & fFtpFeature_EPSV) && (u->features & fFtpFeature_EpsvAll)) {
        // once in force, the server takes passive connections only
        if (x_FTPEpsv(u, nullptr, nullptr) == eIO_Ok)
            u->features &= ~fFtpFeature_EPSV;
        else
            u->features &= ~fFtpFeature_EpsvAll;
    }
    if (u->features & (fFtpFeature_EPSV | fFtpFeature_EpsvAll)) {
        status = x_FTPEpsv(u, &host, &port);
        if (status == eIO_NotSupported)
            u->features &= ~fFtpFeature_EPSV;
        else if (status != eIO_Ok)
            return status;
    }
    // Still 0 if EPSV was skipped or not supported, because x_FTPEpsv stores a port just on
    // success and refuses 0.
    if (!port) {
        status = s_FTPCommandEx(u, "PASV", nullptr);
        if (status == eIO_Ok)
            status = s_FTPReply(u, &code, &text);
        if (status != eIO_Ok)
            return status;
        if (code != 227)
            return eIO_Unknown;
        text.resize(std::min<size_t>(text.size(), 127));
        // six comma-separated numbers, starting at a digit
        for (size_t p = 0; p < text.size() && !port; ++p) {
            // The wording and brackets around the numbers vary between servers, so the scan looks
            // for the first run of six numbers instead of a fixed layout.
            if (!isdigit(static_cast<unsigned char>(text[p])))
                continue;
            unsigned int v[6];
            size_t q = p;
            int k = 0;
            for (; k < 6; ++k) {
                if (q >= text.size() || !isdigit(static_cast<unsigned char>(text[q])))
                    break;
                unsigned long x = 0;
                // The bound on x stops long digit strings before they can overflow; a value above
                // 255 then rejects the whole reply.
                while (q < text.size() && isdigit(static_cast<unsigned char>(text[q])) && x < 1000)
                    x = x * 10 + static_cast<unsigned long>(text[q++] - '0');
                if (x > 255)
                    return eIO_Unknown;
                v[k] = static_cast<unsigned int>(x);
                if (k < 5) {
                    if (q >= text.size() || text[q] != ',')
                        break;
                    ++q;
                }
            }
            // In "2 ports (10,0,0,1,4,1)" the lone 2 is such a run; the scan goes on behind it and
            // finds the address, with port 4 * 256 + 1 = 1025.
            if (k < 6) {
                p = q;        // a shorter run: resume after it
                continue;
            }
            unsigned char b[4] = { static_cast<unsigned char>(v[0]), static_cast<unsigned char>(v[1]),
                                   static_cast<unsigned char>(v[2]), static_cast<unsigned char>(v[3]) };
            // Copied in the order sent, which gives network byte order on any machine.
            std::memcpy(&host, b, 4);
            port = static_cast<unsigned short>((v[4] << 8) | v[5]);
            if (!host || !port)
                return eIO_Unknown;
        }
        if (!port)
            return eIO_Unknown;
    }
    char ip[16];
    SOCK_ntoa(host, ip, sizeof(ip));
    // On success u->data is set, and from then on x_FTPCloseData is what releases it.
    status = SOCK_CreateEx(ip, port, timeout, &u->data, nullptr, 0,
                           u->flags & fFTP_LogControl ? fSOCK_LogOn : fSOCK_LogDefault);
    if (status != eIO_Ok) {
        FTP_LOG(u, 2, eSev_Error, "Cannot open data connection to %s:%hu (%s)", ip, port,
                IO_StatusStr(status));
        return status;
    }
    SOCK_SetDataLogging(u->data, u->flags & fFTP_LogData ? eOn : eDefault);
    return eIO_Ok;
}

/// Active data connection: EPRT or PORT to a listening socket of ours.
static EIO_Status s_OpenActive(SFtpHandle* u, LSOCK* lsock)
{
    // Port 0 lets the system choose a free one, and one pending connection is enough for a single
    // transfer. The caller closes *lsock, also when a later step here fails.
    EIO_Status status = LSOCK_CreateEx(0, 1, lsock,
                                       u->flags & fFTP_LogControl ? fSOCK_LogOn : fSOCK_LogDefault);
    if (status != eIO_Ok)
        return status;
    unsigned int addr = SOCK_GetLocalHostAddress(eDefault);
    unsigned short port = LSOCK_GetPort(*lsock, eNH_HostByteOrder);
    if (!addr || !port)
        return eIO_Unknown;
    int code;
    // With extensions switched off, PORT is the one command left to try.
    if (u->flags & fFTP_NoExtensions)
        u->features &= ~fFtpFeature_EPRT;
    // A 200 settles the matter. A 522, or a 502 arriving as eIO_NotSupported, drops the feature
    // for the rest of the session and falls through to PORT; other answers fail the transfer.
    if (u->features & fFtpFeature_EPRT) {
        char ip[16], arg[64];
        SOCK_ntoa(addr, ip, sizeof(ip));
        std::snprintf(arg, sizeof(arg), "|1|%s|%hu|", ip, port);
        status = s_FTPCommandEx(u, "EPRT", arg);
        if (status == eIO_Ok)
            status = s_FTPReply(u, &code);
        if (status == eIO_Ok && code == 200)
            return eIO_Ok;
        if (status == eIO_Ok && (code == 500 || code == 501))
            return eIO_Unknown;
        if (status != eIO_Ok && status != eIO_NotSupported)
            return status;
        if (status == eIO_Ok && code != 522)
            return eIO_Unknown;
        u->features &= ~fFtpFeature_EPRT;
    }
    const unsigned char* a = reinterpret_cast<const unsigned char*>(&addr);
    char arg[64];
    std::snprintf(arg, sizeof(arg), "%u,%u,%u,%u,%u,%u", a[0], a[1], a[2], a[3], port >> 8,
                  port & 0xFF);
    status = s_FTPCommandEx(u, "PORT", arg);
    if (status == eIO_Ok)
        status = s_FTPReply(u, &code);
    if (status != eIO_Ok)
        return status;
    return code == 200 ? eIO_Ok : eIO_Unknown;
}

// Sends REST and expects 350. notify is on for a REST issued by the user, who can then read "350"
// as the result, and off for the one x_FTPXfer sends on its own, which must leave no text in rbuf.
static EIO_Status x_FTPRestart(SFtpHandle* u, const char* arg, bool notify)
{
    EIO_Status status = s_FTPCommandEx(u, "REST", arg);
    int code;
    if (status == eIO_Ok)
        status = s_FTPReply(u, &code);
    if (status != eIO_Ok)
        return status;
    if (code == 350) {
        if (notify)
            BUF_Write(&u->rbuf, "350", 3);
        return eIO_Ok;
    }
    // These refusals, or any other from a server that did not list REST, mean the restart is
    // unavailable; a server that did list it gets eIO_Unknown for the rest.
    if (code == 501 || code == 554 || code == 555 || !(u->features & fFtpFeature_REST))
        return eIO_NotSupported;
    return eIO_Unknown;
}

/// The size announced in the first line of a 125 or 150 reply, as in
/// "Opening BINARY mode data connection for f (1234 bytes)".
static TLineCB x_FTPParseSize(SFtpHandle* u)
{
    return [u](int c, int lineno, const char* text) -> EIO_Status {
        if (lineno || (c != 125 && c != 150))
            return eIO_Ok;
        // The last parenthesis is used, since the file name may contain some itself: "f(1) (1234
        // bytes)" still gives 1234.
        const char* open = std::strrchr(text, '(');
        if (!open || !std::strchr(open, ')'))
            return eIO_Ok;
        char* end;
        unsigned long long v = std::strtoull(open + 1, &end, 10);
        // Without a number followed by a blank the text is something else, and size stays 0,
        // meaning unknown.
        if (end == open + 1 || !isspace(static_cast<unsigned char>(*end)))
            return eIO_Ok;
        while (isspace(static_cast<unsigned char>(*end)))
            ++end;
        if (strncasecmp(end, "byte", 4) != 0)
            return eIO_Ok;
        u->size = v;
        if (u->callback.func) {
            // The callback gets the digits as text, and its status becomes the verdict of the
            // reply. Anything but eIO_Ok makes x_FTPXfer abort the transfer before the caller sees
            // any data.
            std::string digits(open + 1, std::strcspn(open + 1, " \t"));
            return u->callback.func(u->callback.data, u->what.c_str(), digits.c_str());
        }
        return eIO_Ok;
    };
}

/// MLSD: the inner lines of a 501 reply tell that the listing itself was
/// refused (no such directory when the server knows the command); a
/// single-line 501 is left to the transfer's own reply handling.
static TLineCB x_FTPMlsdCheck(SFtpHandle* u)
{
    return [u](int c, int lineno, const char*) -> EIO_Status {
        if (!lineno || c != 501)
            return eIO_Ok;
        return u->features & fFtpFeature_MLSx ? eIO_Closed : eIO_NotSupported;
    };
}

// Sets up a data connection, sends the transfer command and reads its first reply. On success the
// data connection is open and the final reply is still owed; on failure the data and listening
// sockets are closed. The caller must have set upload, or zeroed size for a download, beforehand.
static EIO_Status x_FTPXfer(SFtpHandle* u, const std::string& line, const STimeout* timeout,
                             const TLineCB& cb)
{
    LSOCK lsock = nullptr;
    // With both mode flags or neither, passive is tried first and active is the fallback.
    bool passive = (u->flags & (fFTP_UsePassive | fFTP_UseActive)) != fFTP_UseActive;
    EIO_Status status = eIO_NotSupported;
    if (passive)
        status = s_OpenPassive(u, timeout);
    if (status != eIO_Ok) {
        // No fallback when passive is the sole permitted mode, or when EPSV ALL is marked, since
        // the server would then refuse PORT and EPRT.
        if ((u->flags & (fFTP_UsePassive | fFTP_UseActive)) == fFTP_UsePassive
            || (u->features & fFtpFeature_EpsvAll)) {
            u->upload_open = false;
            return status;
        }
        status = s_OpenActive(u, &lsock);
        if (status != eIO_Ok) {
            LSOCK_Close(lsock);
            u->upload_open = false;
            return status;
        }
    }
    // The default for failures while the server may have begun the transfer: x_FTPAbort then goes
    // through ABOR if a data connection is open.
    EIO_Event cleanup = eIO_Open;
    // The delayed restart goes out right before the transfer command, after the data connection
    // commands, since some servers forget the offset otherwise. rest is a true number here,
    // because x_FTPExecute refuses other forms under this flag.
    if (u->rest && (u->flags & fFTP_DelayRestart)) {
        std::string r = std::to_string(u->rest);
        status = u->r_status = x_FTPRestart(u, r.c_str(), false);
    } else {
        u->r_status = eIO_Ok;
    }
    int code = 0;
    if (status == eIO_Ok) {
        size_t sp = line.find(' ');
        std::string verb = line.substr(0, sp);
        status = s_FTPCommandEx(u, verb.c_str(), sp == std::string::npos ? nullptr
                                                                    : line.c_str() + sp + 1);
    }
    if (status == eIO_Ok)
        status = s_FTPReply(u, &code, nullptr, cb);
    if (status == eIO_Ok) {
        if (code == 125 || code == 150) {
            // In active mode the server connects to us once it has accepted the command, so the
            // accept has to wait until this reply.
            if (lsock) {
                status = LSOCK_AcceptEx(lsock, timeout, &u->data,
                                        u->flags & fFTP_LogControl ? fSOCK_LogOn : fSOCK_LogDefault);
                if (status != eIO_Ok) {
                    FTP_LOG(u, 5, eSev_Error, "Cannot accept data connection at :%hu (%s)",
                            LSOCK_GetPort(lsock, eNH_HostByteOrder), IO_StatusStr(status));
                    // The server believes the transfer is on although no data connection exists;
                    // eIO_Write makes x_FTPAbort send ABOR all the same.
                    cleanup = eIO_Write;
                } else {
                    SOCK_SetDataLogging(u->data, u->flags & fFTP_LogData ? eOn : eDefault);
                }
                LSOCK_Close(lsock);
                lsock = nullptr;
            }
            if (status == eIO_Ok) {
                if (u->upload && !(u->flags & fFTP_UncorkUpload))
                    SOCK_SetCork(u->data, 1);
                // From here on s_VT_Write adds up the bytes, so that x_FTPCloseData can compare
                // them with what the socket sent.
                if (u->upload)
                    u->size = 0;
                // The closing reply follows the data; x_FTPCompleteUpload or s_VT_Read collects
                // it.
                u->synced = false;
                return eIO_Ok;
            }
        } else {
            // The server refused the command, so there is nothing for ABOR to stop and closing the
            // data connection is enough.
            cleanup = eIO_Read;
            // 450 and 550 tell that the file is not available, which is reported as eIO_Closed;
            // other codes count as errors.
            status = code == 450 || code == 550 ? eIO_Closed : eIO_Unknown;
        }
    }
    LSOCK_Close(lsock);
    x_FTPAbort(u, cleanup, timeout);
    u->upload_open = false;
    return status;
}

// ---------------------------------------------------------------------------
// Commands
// ---------------------------------------------------------------------------

static void s_Result(SFtpHandle* u, const std::string& text)
{
    // Replaces whatever was stored, unlike x_FTPAddLine, which appends.
    BUF_Erase(u->rbuf);
    BUF_Write(&u->rbuf, text.data(), text.size());
}

static EIO_Status s_Simple(SFtpHandle* u, const std::string& line, int* code, std::string* text)
{
    // Splits the line at its first space, sends it and reads one reply. eIO_Ok still leaves the
    // code to be judged by the caller.
    size_t sp = line.find(' ');
    std::string verb = line.substr(0, sp);
    EIO_Status status = s_FTPCommandEx(u, verb.c_str(), sp == std::string::npos ? nullptr
                                                                           : line.c_str() + sp + 1);
    return status == eIO_Ok ? s_FTPReply(u, code, text) : status;
}

/// The quoted name at *pos (a quote), with doubled quotes undone; *pos
/// moves past the closing quote.  False when it does not close.
static bool x_FTPUnquote(const std::string& text, size_t* pos, std::string* name)
{
    // For "a""b" with its outer quotes the name is a"b. On failure *pos stays where it was, and
    // name holds the part read so far.
    name->clear();
    for (size_t i = *pos + 1; i < text.size(); ++i) {
        if (text[i] == '"') {
            if (i + 1 < text.size() && text[i + 1] == '"') {
                *name += '"';
                ++i;
                continue;
            }
            *pos = i + 1;
            return true;
        }
        *name += text[i];
    }
    return false;
}

// Runs the directory commands and their X-prefixed variants. login is on for the initial CWD,
// which must not leave a result for the user to read.
static EIO_Status x_FTPDirCommand(SFtpHandle* u, const std::string& verb, const std::string& arg,
                               bool login)
{
    std::string v = verb;
    for (char& c : v)
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    // Skips the prefix, so that XCWD and CWD both give 'C' and share the reply handling below.
    bool x = v[0] == 'X';
    char kind = x ? v[1] : v[0];    // C change, P print, M make, R remove
    int code;
    std::string text;
    EIO_Status status = s_Simple(u, arg.empty() ? v : v + " " + arg, &code, &text);
    // Older servers may know just the X form, so a 500 or 502 leads to a second try, MKD becoming
    // XMKD. A 500 to that one as well is final.
    if (!x && (status == eIO_NotSupported || (status == eIO_Ok && code == 500))) {
        std::string xv = "X" + v.substr(0, 3);
        status = s_Simple(u, arg.empty() ? xv : xv + " " + arg, &code, &text);
        if (status == eIO_Ok && code == 500)
            return eIO_Unknown;
    } else if (x && status == eIO_Ok && code == 500) {
        return eIO_Unknown;
    }
    if (status != eIO_Ok)
        return status;
    // A name whose closing quote lies beyond 255 characters fails in x_FTPUnquote instead of being
    // returned cut short.
    text.resize(std::min<size_t>(text.size(), 255));
    switch (kind) {
    case 'R':
        if (code != 250)
            return eIO_Unknown;
        s_Result(u, "250");
        return eIO_Ok;
    case 'C': {
        if (code != 200 && code != 250)
            return eIO_Unknown;
        // The result depends on the command and not on the server's code: a CWD answered with 200
        // still reads as "250".
        if (!login)
            s_Result(u, v == "CWD" || v == "XCWD" ? "250" : "200");
        return eIO_Ok;
    }
    default: {
        std::string name;
        size_t q = text.find_first_not_of(" \t");
        // PWD and MKD return the quoted path of a 257 reply, so the user reads the bare name.
        if (code == 257 && q != std::string::npos && text[q] == '"'
            && x_FTPUnquote(text, &q, &name)) {
            s_Result(u, name);
            return eIO_Ok;
        }
        // 521 tells that the directory exists already, which is good enough for MKD; no result is
        // stored, so a read then reports eIO_Closed.
        return kind == 'M' && code == 521 ? eIO_Ok : eIO_Unknown;
    }
    }
}

// True for an empty range, which is why callers check for empty text themselves.
static bool s_Digits(const std::string& s, size_t from, size_t n)
{
    if (from + n > s.size())
        return false;
    for (size_t i = from; i < from + n; ++i) {
        if (!isdigit(static_cast<unsigned char>(s[i])))
            return false;
    }
    return true;
}

/// SIZE and MDTM: false when the reply is final (*status then tells);
/// true with the text of a 213 reply.
static bool s_Reply213(SFtpHandle* u, const std::string& line, TFtpFeatures feature,
                       std::string* text, EIO_Status* status)
{
    int code;
    *status = s_Simple(u, line, &code, text);
    if (*status != eIO_Ok)
        return false;
    text->resize(std::min<size_t>(text->size(), 127));
    if (code == 213)
        return true;
    // 550: no such file, which is an answer too
    *status = code == 550 ? eIO_Ok : u->features & feature ? eIO_Unknown : eIO_NotSupported;
    return false;
}

// Turns the reply's UTC timestamp into seconds since 1970, keeping a fraction if there is one.
// "20000101000000.5" gives "946684800.5".
static EIO_Status x_FTPModTime(SFtpHandle* u, const std::string& line)
{
    std::string text;
    EIO_Status status;
    if (!s_Reply213(u, line, fFtpFeature_MDTM, &text, &status))
        return status;
    size_t dot = text.find('.');
    std::string whole = text.substr(0, dot), frac = dot == std::string::npos ? "" : text.substr(dot + 1);
    if (!frac.empty() && !s_Digits(frac, 0, frac.size()))
        return eIO_Unknown;
    // Some servers print the year as "19" followed by the years since 1900, so 2004 comes out as
    // 19104 and the stamp has 15 digits. Replacing "191" with "20" turns "19104..." into "2004..."
    // and restores 14.
    if (whole.size() == 15 && whole.compare(0, 3, "191") == 0)
        whole = "20" + whole.substr(3);
    if (whole.size() != 14 || !s_Digits(whole, 0, 14))
        return eIO_Unknown;
    struct tm tm;
    std::memset(&tm, 0, sizeof(tm));
    int year = std::atoi(whole.substr(0, 4).c_str());
    int f[5];
    // Month, day, hour, minute and second, at offsets 4, 6, 8, 10 and 12.
    for (int i = 0; i < 5; ++i)
        f[i] = std::atoi(whole.substr(4 + 2 * i, 2).c_str());
    static const int kDays[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // Checked by hand because timegm would quietly carry an impossible date over, turning 31 April
    // into 1 May. February gains a day in leap years, and a second of 60 is allowed for leap
    // seconds.
    if (year < 1970 || f[0] < 1 || f[0] > 12 || f[1] < 1
        || f[1] > kDays[f[0] - 1] + (f[0] == 2 && leap) || f[2] > 23 || f[3] > 59 || f[4] > 60)
        return eIO_Unknown;
    tm.tm_year = year - 1900;
    tm.tm_mon = f[0] - 1;
    tm.tm_mday = f[1];
    tm.tm_hour = f[2];
    tm.tm_min = f[3];
    tm.tm_sec = f[4];
    // timegm reads the fields as UTC, so the local time zone plays no part.
    time_t t = timegm(&tm);
    if (t == static_cast<time_t>(-1))
        return eIO_Unknown;
    std::string result = std::to_string(static_cast<long long>(t));
    // The fraction is cut to nine digits, not rounded.
    if (!frac.empty())
        result += "." + frac.substr(0, 9);
    s_Result(u, result);
    return eIO_Ok;
}

static EIO_Status s_Size(SFtpHandle* u, const std::string& line)
{
    std::string text;
    EIO_Status status;
    if (!s_Reply213(u, line, fFtpFeature_SIZE, &text, &status))
        return status;
    if (text.empty() || !s_Digits(text, 0, text.size()))
        return eIO_Unknown;
    // With this flag the callback receives the size in place of the read buffer, and its status is
    // the command's. The flag matters here alone; a transfer's announced size goes to the callback
    // regardless.
    if ((u->flags & fFTP_NotifySize) && u->callback.func)
        return u->callback.func(u->callback.data, u->what.c_str(), text.c_str());
    s_Result(u, text);
    return eIO_Ok;
}

// Handles REN, the connector's own command, which takes two names such as "old name" new, with
// quotes needed around a name that has blanks. Both are parsed before anything is sent, so a
// malformed line leaves the server untouched.
static EIO_Status s_Rename(SFtpHandle* u, const std::string& args)
{
    std::string names[2];
    size_t p = 0;
    for (int k = 0; k < 2; ++k) {
        p = args.find_first_not_of(' ', p);
        if (p == std::string::npos)
            return eIO_Unknown;
        if (args[p] == '"') {
            if (!x_FTPUnquote(args, &p, &names[k]))
                return eIO_Unknown;
        } else {
            size_t e = args.find(' ', p);
            names[k] = args.substr(p, e == std::string::npos ? e : e - p);
            p = e == std::string::npos ? args.size() : e;
        }
        // Catches an empty pair of quotes, which parses but names nothing.
        if (names[k].empty())
            return eIO_Unknown;
    }
    // A third word most likely means an unquoted blank, so the line is refused instead of renaming
    // the wrong file.
    if (args.find_first_not_of(' ', p) != std::string::npos)
        return eIO_Unknown;
    int code;
    // The server must accept the old name with 350 before RNTO makes sense, and RNTO has to be the
    // very next command.
    EIO_Status status = s_Simple(u, "RNFR " + names[0], &code, nullptr);
    if (status != eIO_Ok)
        return status;
    if (code == 450 || code == 550)
        return eIO_Closed;
    if (code != 350)
        return eIO_Unknown;
    status = s_Simple(u, "RNTO " + names[1], &code, nullptr);
    if (status != eIO_Ok)
        return status;
    if (code == 250) {
        s_Result(u, "250");
        return eIO_Ok;
    }
    return code == 553 ? eIO_Closed : eIO_Unknown;
}

static EIO_Status x_FTPAddLine(SFtpHandle* u, const char* text)
{
    // A line end goes after each line, so multi-line results read back as separate lines.
    std::string l = std::string(text) + "\n";
    return BUF_Write(&u->rbuf, l.data(), l.size()) ? eIO_Ok : eIO_Unknown;
}

/// STAT: a first line of 211 to 213, then every line is the result.
static TLineCB x_FTPStatLine(SFtpHandle* u)
{
    return [u](int c, int lineno, const char* t) -> EIO_Status {
        // A refusal is recognised on the first line, and once the callback has failed no later
        // line reaches the buffer.
        if (!lineno && (c < 211 || c > 213))
            return c == 450 ? eIO_Closed : eIO_NotSupported;
        return x_FTPAddLine(u, t);
    };
}

/// MLST: a first line of 250, then the facts lines but the closing one.
static TLineCB x_FTPMlstLine(SFtpHandle* u)
{
    return [u](int c, int lineno, const char* t) -> EIO_Status {
        if (!lineno)
            return c == 250 ? eIO_Ok : u->features & fFtpFeature_MLSx ? eIO_Closed
                                                                     : eIO_NotSupported;
        // c is 0 for the closing line, which keeps that one out of the result; blank lines are
        // left out too.
        return c && *t ? x_FTPAddLine(u, t) : eIO_Ok;
    };
}

/// FEAT and OPTS: the 2xx lines after the first are the result.
static TLineCB x_FTPFeatLine(SFtpHandle* u)
{
    return [u](int c, int lineno, const char* t) -> EIO_Status {
        return lineno && c / 100 == 2 && *t ? x_FTPAddLine(u, t) : eIO_Ok;
    };
}

/// Commands whose reply lines are the result text.
static EIO_Status s_TextCommand(SFtpHandle* u, const std::string& V, const std::string& line)
{
    // The line is sent as the user typed it, while V is its upper-case verb and selects the
    // handling.
    size_t sp = line.find(' ');
    std::string verb = line.substr(0, sp);
    EIO_Status status = s_FTPCommandEx(u, verb.c_str(), sp == std::string::npos ? nullptr
                                                                           : line.c_str() + sp + 1);
    if (status != eIO_Ok)
        return status;
    int code;
    if (V == "STAT")
        return s_FTPReply(u, &code, nullptr, x_FTPStatLine(u));
    if (V == "MLST") {
        status = s_FTPReply(u, &code, nullptr, x_FTPMlstLine(u));
        // Lines may have been stored before the failure showed, and a partial result must not be
        // readable.
        if (status != eIO_Ok)
            BUF_Erase(u->rbuf);
        return status;
    }
    status = s_FTPReply(u, &code, nullptr, x_FTPFeatLine(u));
    if (status != eIO_Ok) {
        BUF_Erase(u->rbuf);
        return status;
    }
    // Lines of any 2xx reply were stored, but just 211 is a valid answer to FEAT.
    if (V == "FEAT") {
        if (code == 211)
            return eIO_Ok;
        BUF_Erase(u->rbuf);
        return eIO_Closed;
    }
    // What remains is OPTS, where 200 is success and 451 counts as an error instead of a refusal.
    if (code == 200)
        return eIO_Ok;
    BUF_Erase(u->rbuf);
    return code == 451 ? eIO_Unknown : eIO_Closed;
}

// Checks that the server still answers. A 500 also passes if NOOP was not among the announced
// features, as it proves the channel works just as well.
static EIO_Status x_FTPNoop(SFtpHandle* u)
{
    int code;
    EIO_Status status = s_Simple(u, "NOOP", &code, nullptr);
    if (status == eIO_Ok && (code == 200 || (code / 100 == 5 && !(u->features & fFtpFeature_NOOP))))
        return eIO_Ok;
    return status == eIO_Ok ? eIO_Unknown : status;
}

// Runs the gathered command. Whatever came before is settled first: a running transfer is aborted,
// an owed reply is read and unasked replies are dropped, so that the next reply belongs to this
// command. The outcome is kept in w_status.
static EIO_Status x_FTPExecute(SFtpHandle* u, const STimeout* timeout)
{
    BUF_Erase(u->rbuf);
    if (u->data || u->upload)
        x_FTPAbort(u, eIO_ReadWrite, timeout);
    u->upload = u->upload_open = false;
    u->what.clear();
    bool drained = false;
    if (!u->synced && u->cntl) {
        SOCK_SetTimeout(u->cntl, eIO_Read, timeout);
        int code;
        // The result is ignored on purpose: if the session was lost, the poll below reports it.
        s_FTPReply(u, &code);
        drained = true;
    }
    static const STimeout kZero = { 0, 0 };
    // Waiting for the owed reply may have used up the timeout already, so the poll then takes just
    // what is at hand.
    EIO_Status status = s_FTPPollCntl(u, drained ? &kZero : timeout);
    if (status != eIO_Ok) {
        // The session is gone, so the command is dropped and cannot run by surprise after a
        // reopen.
        u->wbuf.clear();
        return u->w_status = status;
    }
    // An offset set by REST survives this command and is dropped by the one after it, unless
    // another REST renews it.
    if (u->rest) {
        if (!u->rest_pending)
            u->rest_pending = true;
        else {
            u->rest_pending = false;
            u->rest = 0;
        }
    }
    std::string line = u->wbuf;
    u->wbuf.clear();
    // Lets callers end a command with CR LF as well as a bare line feed.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    if (!line.empty())
        u->what = line;
    size_t sp = line.find(' ');
    std::string verb = line.substr(0, sp);
    std::string arg = sp == std::string::npos ? "" : line.substr(sp + 1);
    std::string V = verb;
    for (char& c : V)
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    // An empty line or a verb of another length is refused without sending anything.
    if (V.size() != 3 && V.size() != 4)
        return u->w_status = eIO_NotSupported;
    SOCK_SetTimeout(u->cntl, eIO_ReadWrite, timeout);
    int code;
    std::string text;
    if (V == "REN") {
        status = s_Rename(u, arg);
    } else if (V == "CWD" || V == "PWD" || V == "MKD" || V == "RMD" || V == "XCWD"
               || V == "XPWD" || V == "XMKD" || V == "XRMD" || V == "CDUP" || V == "XCUP") {
        status = x_FTPDirCommand(u, V, arg, false);
    } else if (V == "SYST") {
        status = s_Simple(u, line, &code, &text);
        if (status == eIO_Ok) {
            if (code == 215)
                s_Result(u, text.substr(0, 127));
            else
                status = eIO_Unknown;
        }
    } else if (V == "DELE") {
        status = s_Simple(u, line, &code, nullptr);
        if (status == eIO_Ok) {
            if (code == 250)
                s_Result(u, "250");
            else
                status = eIO_Unknown;
        }
    } else if (V == "SIZE") {
        status = s_Size(u, line);
    } else if (V == "MDTM") {
        status = x_FTPModTime(u, line);
    } else if (V == "REST") {
        char* end;
        // strtoull reports overflow through errno, so it has to be cleared first. The check for a
        // leading digit keeps out the signs and blanks that strtoull would accept.
        errno = 0;
        unsigned long long v = std::strtoull(arg.c_str(), &end, 10);
        bool number = !arg.empty() && isdigit(static_cast<unsigned char>(arg[0])) && !*end && !errno;
        u->rest_pending = false;
        if (!number) {
            // A delayed restart is rebuilt from the stored number, so an offset that is not one
            // cannot be kept for later.
            if (u->flags & fFTP_DelayRestart) {
                status = eIO_Unknown;
            } else {
                // The server may understand its own marker, so it is sent as given, at the price
                // of the later size check.
                u->rest = kRestUnknown;
                status = x_FTPRestart(u, arg.c_str(), true);
            }
        } else {
            u->rest = v;
            // With a delayed restart a nonzero offset is just remembered and nothing is sent yet;
            // an offset of 0 goes to the server at once.
            status = (u->flags & fFTP_DelayRestart) && v ? eIO_Ok : x_FTPRestart(u, arg.c_str(), true);
        }
    } else if (V == "RETR" || V == "LIST" || V == "NLST") {
        // Cleared so that an earlier size is not compared with this download if the server
        // announces none.
        u->size = 0;
        status = x_FTPXfer(u, line, timeout, x_FTPParseSize(u));
    } else if (V == "STOR" || V == "APPE") {
        // Set before the transfer starts because x_FTPXfer and x_FTPAbort act on it, for corking,
        // for counting from 0 and for not draining the data connection.
        u->upload = u->upload_open = true;
        status = x_FTPXfer(u, line, timeout, TLineCB());
        // After a failed start, writes must be taken as commands again.
        if (status != eIO_Ok)
            u->upload = false;
    } else if (V == "STAT" || V == "MLST" || V == "FEAT" || V == "OPTS") {
        status = s_TextCommand(u, V, line);
    } else if (V == "MLSD") {
        u->size = 0;
        status = x_FTPXfer(u, line, timeout, x_FTPMlsdCheck(u));
    } else if (V == "NOOP" && arg.empty()) {
        u->what.clear();
        status = x_FTPNoop(u);
    } else {
        // Unlisted commands are not passed on, so a user cannot send PORT or QUIT and upset the
        // state kept here.
        status = eIO_NotSupported;
    }
    // After a timeout the aborted transfer's 450 may still be on its way, so the flag has to stay.
    if (status != eIO_Timeout)
        u->aborted = false;
    return u->w_status = status;
}

// Ends an upload. Closing the data connection is what tells the server that the file is complete,
// so it must precede the wait for the final reply. On success the byte count becomes the readable
// result, "1500" after 1500 bytes.
static EIO_Status x_FTPCompleteUpload(SFtpHandle* u, const STimeout* timeout)
{
    if (u->data) {
        EIO_Status st = x_FTPCloseData(u, u->flags & fFTP_NoSizeChecks ? eIO_ReadWrite
                                                                          : eIO_Write, timeout);
        u->w_status = st;
        // upload stays on and the final reply stays owed; the next command's x_FTPExecute clears
        // both.
        if (st != eIO_Ok)
            return st;
    }
    SOCK_SetTimeout(u->cntl, eIO_Read, timeout);
    int code;
    EIO_Status status = s_FTPReply(u, &code);
    if (status != eIO_Timeout)
        u->upload = false;
    if (status == eIO_Ok) {
        if (code == 225 || code == 226) {
            s_Result(u, std::to_string(u->size));
            u->rest = 0;
        } else {
            status = eIO_Unknown;
        }
    }
    return u->r_status = status;
}

// ---------------------------------------------------------------------------
// Login and the connector methods
// ---------------------------------------------------------------------------

static SFtpHandle* s_H(CONNECTOR c)
{
    return static_cast<SFtpHandle*>(c->handle);
}

static const char* s_VT_GetType(CONNECTOR)
{
    return "FTP";
}

static char* s_VT_Descr(CONNECTOR c)
{
    SFtpHandle* u = s_H(c);
    return u->what.empty() ? nullptr : strdup(u->what.c_str());
}

// Finds word as a whole word, regardless of case: "REST" matches in "REST*" but not in "XREST" or
// "RESTART".
static bool x_FTPHasWord(const char* line, const char* word)
{
    size_t n = std::strlen(word);
    for (const char* p = line; (p = strcasestr(p, word)) != nullptr; p += n) {
        if ((p == line || isspace(static_cast<unsigned char>(p[-1])))
            && !isalpha(static_cast<unsigned char>(p[n])))
            return true;
    }
    return false;
}

/// HELP after login: the commands the server names, a "*" after one
/// marking it unimplemented.
static TLineCB x_FTPParseHelp(TFtpFeatures* f)
{
    return [f](int c, int lineno, const char* t) {
        if (!lineno)
            return c == 211 || c == 214 ? eIO_Ok : eIO_NotSupported;
        if (!c)
            return eIO_Ok;
        static const struct { const char* w; TFtpFeatures f; } kWords[] = {
            { "NOOP", fFtpFeature_NOOP }, { "SYST", fFtpFeature_SYST },
            { "SITE", fFtpFeature_SITE }, { "FEAT", fFtpFeature_FEAT },
            { "MDTM", fFtpFeature_MDTM }, { "SIZE", fFtpFeature_SIZE },
            { "REST", fFtpFeature_REST }, { "MLST", fFtpFeature_MLSx },
            { "MLSD", fFtpFeature_MLSx }, { "EPRT", fFtpFeature_EPRT },
            { "EPSV", fFtpFeature_EPSV },
        };
        for (auto& w : kWords) {
            const char* p = strcasestr(t, w.w);
            if (!p || !x_FTPHasWord(t, w.w))
                continue;
            // Each word in the table has four letters, hence the fixed step to what follows.
            p += 4;
            while (*p == ' ' || *p == '\t')
                ++p;
            // "SITE*" and "SITE *" both clear the bit. MLST and MLSD share one, so if a line names
            // both, the MLSD entry decides.
            if (*p == '*')
                *f &= ~w.f;
            else
                *f |= w.f;
        }
        return eIO_Ok;
    };
}

/// FEAT after login: one feature a line, by its first four letters.
static TLineCB x_FTPParseFeat(TFtpFeatures* g)
{
    return [g](int c, int lineno, const char* t) {
        if (!lineno)
            return c == 211 ? eIO_Ok : eIO_NotSupported;
        size_t n = std::strlen(t);
        // Accepts "SIZE" and "REST STREAM" but not longer words with the same start. Features are
        // only added here, on top of what HELP gave.
        if (!c || n <= 3 || (n > 4 && !isspace(static_cast<unsigned char>(t[4]))))
            return eIO_Ok;
        if (!strncasecmp(t, "MDTM", 4)) *g |= fFtpFeature_MDTM;
        else if (!strncasecmp(t, "SIZE", 4)) *g |= fFtpFeature_SIZE;
        else if (!strncasecmp(t, "REST", 4)) *g |= fFtpFeature_REST;
        else if (!strncasecmp(t, "MLST", 4)) *g |= fFtpFeature_MLSx;
        else if (!strncasecmp(t, "EPRT", 4)) *g |= fFtpFeature_EPRT;
        else if (!strncasecmp(t, "EPSV", 4)) *g |= fFtpFeature_EPSV;
        return eIO_Ok;
    };
}

// Connects and logs in: greeting, USER and perhaps PASS, optional feature probing, transfer type,
// then the initial directory. A failure may leave u->cntl open, and s_VT_Open cleans it up before
// another try.
static EIO_Status x_FTPLogin(SFtpHandle* u, const STimeout* timeout)
{
    SConnNetInfo* ni = u->info;
    if (ni->debug_printout)
        ConnNetInfo_Log(ni, eSev_Note, g_CORE_Log);
    EIO_Status status = SOCK_CreateEx(ni->host, ni->port, timeout, &u->cntl, nullptr, 0,
                                      fSOCK_KeepAlive | (u->flags & fFTP_LogControl
                                                         ? fSOCK_LogOn : fSOCK_LogDefault));
    if (status != eIO_Ok)
        return status;
    u->synced = false;
    // Commands are short and each waits for its reply, so holding them back to fill packets would
    // just slow the dialogue.
    SOCK_DisableOSSendDelay(u->cntl, 1);
    SOCK_SetTimeout(u->cntl, eIO_ReadWrite, timeout);
    u->features = 0;
    int code;
    if ((status = s_FTPReply(u, &code)) != eIO_Ok)
        return status;
    // The server says it will be ready later, which is reported as a timeout.
    if (code == 120)
        return eIO_Timeout;
    if (code != 220)
        return eIO_Unknown;
    if ((status = s_Simple(u, std::string("USER ") + ni->user, &code, nullptr)) != eIO_Ok)
        return status;
    // A 230 straight after USER means that no password is wanted.
    if (code == 331) {
        // The last argument keeps the password out of the data log.
        if ((status = s_FTPCommandEx(u, "PASS", ni->pass, true)) != eIO_Ok
            || (status = s_FTPReply(u, &code)) != eIO_Ok)
            return status;
        if (code == 503)
            return eIO_Closed;
        if (code != 230 && code != 202)
            return eIO_Unknown;
    } else if (code != 230) {
        return eIO_Unknown;
    }
    // Results are gathered in local copies and adopted once the final code is right, so a broken
    // reply leaves no half-read feature set. Failures other than eIO_Closed are tolerated, since
    // HELP and FEAT are optional.
    if (u->flags & fFTP_UseFeatures) {
        TFtpFeatures f = 0;
        status = s_FTPCommandEx(u, "HELP", nullptr);
        if (status == eIO_Ok) {
            status = s_FTPReply(u, &code, nullptr, x_FTPParseHelp(&f));
        }
        if (status == eIO_Closed)
            return status;
        if (status == eIO_Ok && (code == 211 || code == 214))
            u->features = f;
        // FEAT is skipped when HELP gave a list that does not mention it.
        if (!u->features || (u->features & fFtpFeature_FEAT)) {
            TFtpFeatures g = u->features;
            status = s_FTPCommandEx(u, "FEAT", nullptr);
            if (status == eIO_Ok) {
                status = s_FTPReply(u, &code, nullptr, x_FTPParseFeat(&g));
            }
            if (status == eIO_Closed)
                return status;
            if (status == eIO_Ok && code == 211)
                u->features = g;
        }
        // Login goes on only if the server still handles a simple command after the probing.
        if ((status = x_FTPNoop(u)) != eIO_Ok)
            return status;
    }
    if (u->flags & fFTP_LogControl)
        CORE_LOGF(kFtpCode, 3, eSev_Trace, "FTP", "[FTP; %s:%hu]  Server ready, features = 0x%02X",
                  ni->host, ni->port, u->features);
    // Marks "EPSV ALL" as still to be tried; s_OpenPassive does so at the first passive transfer.
    if (u->features & fFtpFeature_EPSV)
        u->features |= fFtpFeature_EpsvAll;
    // A binary type leaves the bytes unconverted, which the size checks depend on.
    status = s_Simple(u, u->flags & fFTP_UseTypeL8 ? "TYPE L8" : "TYPE I", &code, nullptr);
    if (status != eIO_Ok)
        return status;
    if (code != 200)
        return eIO_Unknown;
    if (ni->path[0] && !(u->flags & fFTP_IgnorePath)) {
        if ((status = x_FTPDirCommand(u, "CWD", ni->path, true)) != eIO_Ok)
            return status;
    }
    // The handle may be reopened, so nothing from an earlier session may carry over.
    u->upload = u->upload_open = u->rest_pending = u->aborted = false;
    u->rest = 0;
    return eIO_Ok;
}

// Repeats the whole login up to max_try times, with 0 counting as one. The control socket of a
// failed try is dropped first, as x_FTPLogin overwrites the pointer.
static EIO_Status s_VT_Open(CONNECTOR c, const STimeout* timeout)
{
    SFtpHandle* u = s_H(c);
    unsigned short tries = u->info->max_try ? u->info->max_try : 1;
    EIO_Status status = eIO_Unknown;
    for (unsigned short i = 0; i < tries; ++i) {
        status = x_FTPLogin(u, timeout);
        if (status == eIO_Ok)
            break;
        if (u->cntl) {
            SOCK_Abort(u->cntl);
            SOCK_Close(u->cntl);
            u->cntl = nullptr;
        }
    }
    if (status != eIO_Ok && tries > 1)
        CORE_LOGF(kFtpCode, 13, eSev_Error, "FTP",
                  "[FTP; %s:%hu]  Too many failed attempts (%hu), giving up", u->info->host,
                  u->info->port, tries);
    u->r_status = u->w_status = status;
    return status;
}

// Works in two modes: during an upload the bytes go to the data connection, otherwise they are
// gathered as command text. "SIZE " and "f\n" written separately make one command, which runs when
// the line end arrives.
static EIO_Status s_VT_Write(CONNECTOR c, const void* buf, size_t size, size_t* n_written,
                             const STimeout* timeout)
{
    SFtpHandle* u = s_H(c);
    if (!u->cntl)
        return eIO_Closed;
    if (u->upload) {
        if (!u->data)
            return eIO_Closed;
        // A server that gives up early, say on a full disk, replies on the control channel;
        // polling it first stops the upload instead of sending on in vain.
        EIO_Status status = s_FTPPollCntl(u, timeout);
        if (status == eIO_Ok) {
            SOCK_SetTimeout(u->data, eIO_Write, timeout);
            status = SOCK_Write(u->data, buf, size, n_written, eIO_WritePlain);
            // Partial writes count too, because the total is checked against the socket's own
            // count at the end.
            u->size += *n_written;
            if (status == eIO_Closed) {
                FTP_LOG(u, 6, eSev_Error, "%s", "Data connection lost");
                x_FTPCloseData(u, eIO_Close, timeout);
            }
        }
        return u->w_status = status;
    }
    if (!size)
        return eIO_Ok;
    *n_written = size;
    const char* p = static_cast<const char*>(buf);
    const char* nl = static_cast<const char*>(std::memchr(p, '\n', size));
    // A line end may come just as the last byte. Text behind it would be a second command whose
    // result could not be told apart, so the gathered text is discarded as well.
    if (nl && nl != p + size - 1) {
        u->wbuf.clear();
        return eIO_Unknown;
    }
    // On the Telnet-style control channel a 0xFF byte must be doubled to be taken as data.
    // fFTP_UncleanIAC turns this off.
    for (size_t i = 0; i < (nl ? size - 1 : size); ++i) {
        u->wbuf += p[i];
        if (p[i] == '\xFF' && !(u->flags & fFTP_UncleanIAC))
            u->wbuf += p[i];      // the Telnet escape
    }
    if (!nl)
        return u->w_status = eIO_Ok;
    return x_FTPExecute(u, timeout);
}

// Serves three cases. A pending upload is completed and its byte count returned, a gathered
// command without a line end is run first, and after that bytes come from the data connection if
// one is open or else from rbuf.
static EIO_Status s_VT_Read(CONNECTOR c, void* buf, size_t size, size_t* n_read,
                            const STimeout* timeout)
{
    SFtpHandle* u = s_H(c);
    if (!u->cntl)
        return eIO_Closed;
    EIO_Status status;
    if (u->upload) {
        // The upload has lost its data connection, so it is over; clearing the flag lets the next
        // write start a new command.
        if (!u->upload_open && !u->data) {
            u->upload = false;
            return eIO_Closed;
        }
        if ((status = x_FTPCompleteUpload(u, timeout)) != eIO_Ok)
            return status;
    } else if (!u->wbuf.empty()) {
        if ((status = x_FTPExecute(u, timeout)) != eIO_Ok)
            return status;
    }
    if (!u->data) {
        if (!size)
            return eIO_Ok;
        *n_read = BUF_Read(u->rbuf, buf, size);
        // An empty buffer is the end of the result, and also what a command without a result looks
        // like.
        return *n_read ? eIO_Ok : eIO_Closed;
    }
    SOCK_SetTimeout(u->data, eIO_Read, timeout);
    status = SOCK_Read(u->data, buf, size, n_read, eIO_ReadPlain);
    // The end of the data is not yet success. The byte count is checked, then the final reply must
    // be 225 or 226; if either fails, that error replaces the eIO_Closed that otherwise tells the
    // reader of a normal end.
    if (status == eIO_Closed) {
        EIO_Status st = x_FTPCloseData(u, u->flags & fFTP_NoSizeChecks ? eIO_ReadWrite
                                                                          : eIO_Read, timeout);
        if (st != eIO_Ok) {
            status = st;
        } else {
            int code;
            st = s_FTPReply(u, &code);
            if (st != eIO_Ok)
                status = st;
            else if (code == 225 || code == 226)
                u->rest = 0;
            else
                status = eIO_Unknown;
        }
    }
    return u->r_status = status;
}

// Waiting can do real work: for reading, it completes an upload or runs a gathered command,
// because nothing becomes readable before that.
static EIO_Status s_VT_Wait(CONNECTOR c, EIO_Event event, const STimeout* timeout)
{
    SFtpHandle* u = s_H(c);
    if (!u->cntl)
        return eIO_Closed;
    if (u->upload) {
        if (u->data)
            return event == eIO_Read ? x_FTPCompleteUpload(u, timeout)
                                     : SOCK_Wait(u->data, event, timeout);
        return event != eIO_Write && u->upload_open
            ? SOCK_Wait(u->cntl, eIO_Read, timeout) : eIO_Closed;
    }
    // Outside an upload, writing just adds to wbuf and cannot block.
    if (event == eIO_Write)
        return eIO_Ok;
    if (!u->data) {
        if (!u->wbuf.empty()) {
            EIO_Status st = SOCK_Wait(u->cntl, eIO_Write, timeout);
            if (st != eIO_Ok)
                return st;
            if ((st = x_FTPExecute(u, timeout)) != eIO_Ok)
                return st;
            // Short answers are ready in rbuf; a command that left neither text nor a data
            // connection has nothing to read.
            if (BUF_Size(u->rbuf))
                return eIO_Ok;
            if (!u->data)
                return eIO_Closed;
        } else {
            return BUF_Size(u->rbuf) ? eIO_Ok : eIO_Closed;
        }
    }
    return SOCK_Wait(u->data, eIO_Read, timeout);
}

// Runs a command that was written without its line end. During an upload nothing is buffered here,
// so just the state is reported.
static EIO_Status s_VT_Flush(CONNECTOR c, const STimeout* timeout)
{
    SFtpHandle* u = s_H(c);
    if (!u->cntl)
        return eIO_Closed;
    if (u->upload)
        return u->upload_open ? eIO_Ok : eIO_Closed;
    return u->wbuf.empty() ? eIO_Ok : x_FTPExecute(u, timeout);
}

static EIO_Status s_VT_Status(CONNECTOR c, EIO_Event dir)
{
    SFtpHandle* u = s_H(c);
    if (!u->cntl)
        return eIO_Closed;
    return dir == eIO_Read ? u->r_status : dir == eIO_Write ? u->w_status : eIO_InvalidArg;
}

// Ends the session. An idle one gets a proper QUIT; if a transfer was open, the control connection
// is dropped without one, since replies to that transfer may still be under way.
static EIO_Status s_VT_Close(CONNECTOR c, const STimeout* timeout)
{
    SFtpHandle* u = s_H(c);
    EIO_Status status = eIO_Ok;
    u->wbuf.clear();
    BUF_Erase(u->rbuf);
    bool had_data = u->data != nullptr;
    if (u->data) {
        // An upload that is still healthy is aborted explicitly, so that the server does not take
        // the partial file for a complete one, and the caller learns of it through eIO_Unknown.
        // Other open transfers are simply closed.
        if (!u->cntl || u->r_status != eIO_Ok || u->w_status != eIO_Ok || !u->upload) {
            x_FTPCloseData(u, eIO_Close, timeout);
        } else {
            x_FTPAbort(u, eIO_Open, timeout);
            status = eIO_Unknown;
        }
    }
    u->what.clear();
    if (!u->cntl)
        return eIO_Closed;
    if (!had_data && status == eIO_Ok) {
        SOCK_SetTimeout(u->cntl, eIO_ReadWrite, timeout ? timeout : &kTenSec);
        status = s_FTPCommandEx(u, "QUIT", nullptr);
        int code = 0;
        // Skips other replies until s_FTPReply meets the 221 and clears cntl, or reading fails.
        while (status == eIO_Ok && u->cntl)
            status = s_FTPReply(u, &code);
        if (status == eIO_Ok)
            status = code == 221 ? eIO_Ok : eIO_Unknown;
    }
    if (u->cntl) {
        SOCK_Abort(u->cntl);
        SOCK_Close(u->cntl);
        u->cntl = nullptr;
    }
    return status;
}

static void s_FTPSetup(CONNECTOR c)
{
    static const SConnectorMethods kMethods = {
        s_VT_GetType, s_VT_Descr, s_VT_Open, s_VT_Wait, s_VT_Write,
        s_VT_Flush, s_VT_Read, s_VT_Status, s_VT_Close
    };
    CONNECTOR_SetMethods(c, kMethods, s_H(c)->info->timeout);
}

// Frees what s_CreateConnector allocated, each by its counterpart: delete for the handle, free for
// the calloc'ed connector. Sockets are not released here, so s_VT_Close has to run first.
static void s_FTPDestroy(CONNECTOR c)
{
    SFtpHandle* u = s_H(c);
    ConnNetInfo_Destroy(u->info);
    BUF_Destroy(u->rbuf);
    delete u;
    std::free(c);
}

// Builds a connector from a cloned info or, without one, from the separate parameters. Nothing
// connects yet; that is left to s_VT_Open. Returns null for refused parameters or when memory runs
// out, with everything allocated so far released.
static CONNECTOR s_CreateConnector(const SConnNetInfo* info, const char* host,
                                   unsigned short port, const char* user, const char* pass,
                                   const char* path, TFTP_Flags flags,
                                   const SFTP_Callback* callback)
{
    if ((host && std::strlen(host) > 255) || (user && std::strlen(user) > 63)
        || (pass && std::strlen(pass) > 63) || (path && std::strlen(path) > 2047))
        return nullptr;
    if (info && info->scheme != eScheme_Unspec && info->scheme != eScheme_Ftp)
        return nullptr;
    SConnNetInfo* ni = info ? ConnNetInfo_Clone(info) : ConnNetInfo_Create("_FTP");
    if (!ni)
        return nullptr;
    if (ni->scheme == eScheme_Unspec)
        ni->scheme = eScheme_Ftp;
    ni->args[0] = '\0';
    if (!info) {
        // Without a host the one that ConnNetInfo_Create supplied stays.
        if (host && *host)
            strncpy0(ni->host, host, sizeof(ni->host) - 1);
        ni->port = port;
        strncpy0(ni->user, user && *user ? user : "ftp", sizeof(ni->user) - 1);
        // A null password selects the anonymous one, while an empty string is kept as an empty
        // password.
        strncpy0(ni->pass, pass ? pass : kAnonPassword, sizeof(ni->pass) - 1);
        strncpy0(ni->path, path ? path : "", sizeof(ni->path) - 1);
        // The path was given explicitly, so it is meant to be used.
        flags &= ~fFTP_IgnorePath;
    } else if (!(flags & (fFTP_LogControl | fFTP_LogData))) {
        // The debug level picks the logging flags if the caller chose none.
        if (ni->debug_printout == eDebugPrint_Some)
            flags |= fFTP_LogControl;
        else if (ni->debug_printout == eDebugPrint_Data)
            flags |= fFTP_LogControl | fFTP_LogData;
    }
    // These go into command lines: a line end would add commands.
    if (CORE_HasControlChars(ni->user, false) || CORE_HasControlChars(ni->pass, false)
        || CORE_HasControlChars(ni->path, false)) {
        ConnNetInfo_Destroy(ni);
        return nullptr;
    }
    if (!ni->port)
        ni->port = 21;
    ni->req_method = eHttpMethod_Any;
    ni->stateless = ni->lb_disable = ni->http_proxy_leak = 0;
    if (!(flags & fFTP_UseProxy)) {
        ni->http_proxy_host[0] = ni->http_proxy_user[0] = ni->http_proxy_pass[0] = '\0';
        ni->http_proxy_port = 0;
    } else {
        CORE_LOGF(kFtpCode, 0, eSev_Critical, "FTP", "fFTP_UseProxy not yet implemented");
    }
    ConnNetInfo_SetUserHeader(ni, nullptr);
    std::free(const_cast<char*>(ni->http_referer));
    ni->http_referer = nullptr;

    // The connector is allocated only if the handle was, so one test covers both failures, and
    // deleting a null handle does no harm.
    SFtpHandle* u = new (std::nothrow) SFtpHandle;
    CONNECTOR c = u ? static_cast<CONNECTOR>(std::calloc(1, sizeof(*c))) : nullptr;
    if (!c) {
        delete u;
        ConnNetInfo_Destroy(ni);
        return nullptr;
    }
    u->info = ni;
    u->flags = flags;
    if (callback)
        u->callback = *callback;
    c->handle = u;
    c->setup = s_FTPSetup;
    c->destroy = s_FTPDestroy;
    return c;
}

// Passes no info, so fFTP_IgnorePath is dropped and port 0 becomes 21.
CONNECTOR FTP_CreateConnectorSimple(const char* host, unsigned short port, const char* user,
                                    const char* pass, const char* path, TFTP_Flags flags,
                                    const SFTP_Callback* callback)
{
    return s_CreateConnector(nullptr, host, port, user, pass, path, flags, callback);
}

// A null info is accepted too and gives the default settings with user "ftp", the anonymous
// password and port 21.
CONNECTOR FTP_CreateConnector(const SConnNetInfo* info, TFTP_Flags flags,
                              const SFTP_Callback* callback)
{
    return s_CreateConnector(info, nullptr, 0, nullptr, nullptr, nullptr, flags, callback);
}

}  // namespace vorn
