// The connection object over a stack of connectors.

#include <connect/vorn_connection.hpp>
#include "vorn_priv.hpp"

#include <cstdlib>
#include <cstring>

namespace vorn {

// Runs a connection as a small state machine over a stack of connectors whose methods are gathered
// in `meta`. Public calls check their arguments, and the I/O calls open the connection on first
// use, then leave the transfer to static passes that call the connector, run callbacks and log
// failures. Reads draw first on `buf`, which holds peeked and pushed-back bytes. The directions
// meet in kFlushed: a write clears it, and a tied read flushes while it is clear. Re-initializing
// and closing share s_ReInit(), which replaces or removes the stack.
static const uint32_t kConnMagic = 0xEFCDAB09;
// A private bit stored among the caller's flags, set while nothing has been written since the last
// successful flush. It is masked out wherever flags enter or leave through the public calls.
static const TCONN_Flags kFlushed = 0x400;

// Only eClosed leads to an open attempt. eBad and eCancelled refuse I/O until a re-init, and
// eUnusable means that no working stack is in place.
enum EConnState { eUnusable = -1, eClosed = 0, eOpen = 1, eBad = 2, eCancelled = 3 };

// The time-out pointers may point at the structs inside the same object, so a handle must not be
// copied by value.
struct SConnectionTag {
    SMetaConnector  meta;
    int             state;
    TCONN_Flags     flags;
    EIO_Status      r_status;
    EIO_Status      w_status;
    // Bytes that a read hands out before it asks the connector for more.
    BUF             buf;
    void*           data;
    // Each of these is the default sentinel, NULL, or the address of the matching storage below.
    const STimeout* o_timeout;
    const STimeout* r_timeout;
    const STimeout* w_timeout;
    const STimeout* c_timeout;
    STimeout        oo, rr, ww, cc;
    // Counts what the connector delivered. Peeked bytes count when they are fetched, and reading
    // them again from `buf` adds nothing.
    uint64_t        r_pos;
    uint64_t        w_pos;
    SConnCallbackRec  cb[6];     // close, read, write, flush, time-out, open
    uint32_t        magic;
};

// Gives -1 for an unknown type. s_Fire() and s_HasCb() use the result as an index unchecked, so
// they may only be called with known types.
static int s_CbIndex(unsigned int type)
{
    return type == eCONN_OnOpen ? 5 : type <= eCONN_OnTimeout ? static_cast<int>(type) : -1;
}

// The sentinel is recognized by its address and must never be dereferenced. NULL is a setting of
// its own and passes through.
static const STimeout* s_Eff(const CONN conn, const STimeout* own)
{
    return own == kConnDefaultTimeout ? conn->meta.default_timeout : own;
}

static bool s_IsZero(const STimeout* t)
{
    return t && !t->sec && !t->usec;
}

/// "[op(type; descr)]  message: status" to the core log.
static void s_Log(CONN conn, int subcode, ELOG_Severity level, const char* op,
                  EIO_Status status, const STimeout* suffix, const char* message)
{
    // Leaves before the description is built, which costs an allocation.
    if (!g_CORE_Log)
        return;
    // Once the stack is removed `meta` is all zero, and the message falls back to UNDEF.
    const char* type = conn && conn->meta.get_type && conn->meta.list
        ? conn->meta.get_type(conn->meta.c_get_type) : nullptr;
    if (!type || !*type)
        type = "UNDEF";
    char* descr = conn && conn->meta.descr && conn->meta.list
        ? conn->meta.descr(conn->meta.c_descr) : nullptr;
    char stbuf[64] = "";
    if (status != eIO_Ok || suffix) {
        const char* st = IO_StatusStr(status);
        // Microseconds beyond a full second are carried over: sec 1 with usec 2500000 prints as
        // [3.500000].
        if (status == eIO_Timeout && suffix)
            std::snprintf(stbuf, sizeof(stbuf), "%s[%u.%06u]", st,
                          suffix->sec + suffix->usec / 1000000, suffix->usec % 1000000);
        else if (st)
            std::snprintf(stbuf, sizeof(stbuf), "%s", st);
    }
    CORE_LOGF(301, subcode, level, op, "[%s(%s%s%s)]  %s%s%s", op, type,
              descr && *descr ? "; " : "", descr ? descr : "", message,
              *stbuf ? ": " : "", stbuf);
    std::free(descr);
}

/// Handle check; false stops the operation.
static bool s_Check(CONN conn, const char* op, int subcode, bool status_op)
{
    // Calls that return a status add eIO_InvalidArg to the message; the others log the text alone.
    if (!conn) {
        s_Log(nullptr, subcode, eSev_Error, op, status_op ? eIO_InvalidArg : eIO_Ok, nullptr,
              "NULL connection handle");
        return false;
    }
    if (conn->magic != kConnMagic)
        s_Log(conn, subcode, eSev_Critical, op, eIO_Ok, nullptr, "Corrupted connection handle");
    return true;
}

// `type` picks the slot while `arg` is what the callback receives. They differ for time-outs,
// where the read pass sends 5, the write pass 6 and the flush 7, so that one callback can tell
// them apart.
static EIO_Status s_Fire(CONN conn, unsigned int type, unsigned int arg)
{
    const SConnCallbackRec& cb = conn->cb[s_CbIndex(type)];
    if (!cb.func)
        return eIO_Ok;
    EIO_Status st = cb.func(conn, arg, cb.data);
    // An interrupt from any callback sticks: later I/O calls return eIO_Interrupt until a re-init.
    if (st == eIO_Interrupt)
        conn->state = eCancelled;
    return st;
}

static bool s_HasCb(CONN conn, unsigned int type)
{
    return conn->cb[s_CbIndex(type)].func != nullptr;
}

/// Level of "Unable to read/write data".
static ELOG_Severity s_IoLevel(EIO_Status status, const STimeout* own, const STimeout* eff)
{
    // Only a time-out set on this connection itself ranks below an error. A finite one gives a
    // warning, while zero or NULL gives a trace, so polling does not flood the log.
    if (status != eIO_Timeout)
        return eSev_Error;
    if (own == kConnDefaultTimeout)
        return eSev_Error;
    return !eff || s_IsZero(eff) ? eSev_Trace : eSev_Warning;
}

// Picks the duration shown in a log message; NULL makes s_Log() leave it out.
static const STimeout* s_Finite(const STimeout* t)
{
    return t && !s_IsZero(t) ? t : nullptr;
}

// ---------------------------------------------------------------------------
// Open, re-init, close
// ---------------------------------------------------------------------------

static EIO_Status s_Open(CONN conn)
{
    // Callers come here only when the connection is not open, so eClosed is the one state that
    // goes on to an attempt.
    switch (conn->state) {
    case eBad:       return eIO_Closed;
    case eCancelled: return eIO_Interrupt;
    case eUnusable:  return eIO_InvalidArg;
    default:         break;
    }
    // Positions restart with every attempt, even one that then fails.
    conn->r_pos = conn->w_pos = 0;
    const STimeout* tmo = s_Eff(conn, conn->o_timeout);
    EIO_Status status;
    // Three cases in one chain: no open method, a callback that refused, or the real attempt.
    // Without a callback the condition stops before its assignment and the last branch runs.
    if (!conn->meta.open) {
        status = eIO_NotSupported;
    } else if (s_HasCb(conn, eCONN_OnOpen)
               && (status = s_Fire(conn, eCONN_OnOpen, eCONN_OnOpen)) != eIO_Ok) {
        // the callback refused (or cancelled)
    } else {
        status = conn->meta.open(conn->meta.c_open, tmo);
        if (status == eIO_Ok) {
            // A new session counts as not flushed, so the first tied read flushes even if nothing
            // was written.
            conn->flags &= ~kFlushed;
            conn->r_status = conn->w_status = eIO_Ok;
            conn->state = eOpen;
            return eIO_Ok;
        }
        if (status == eIO_Timeout && s_HasCb(conn, eCONN_OnOpen)) {
            if (conn->state == eUnusable) {
                status = eIO_Closed;
            } else if (s_HasCb(conn, eCONN_OnTimeout)) {
                EIO_Status st = s_Fire(conn, eCONN_OnTimeout, eCONN_OnTimeout);
                if (st != eIO_Ok)
                    status = st;
            }
        }
    }
    s_Log(conn, 5, eSev_Error, "CONN_Open", status,
          status == eIO_Timeout ? s_Finite(tmo) : nullptr, "Failed to open connection");
    // Only eClosed turns into eBad. If a callback cancelled or removed the connection, that state
    // must survive.
    if (conn->state == eClosed)
        conn->state = eBad;
    return status;
}

static EIO_Status s_Flush(CONN conn, const STimeout* tmo);

// The connector argument selects the action: NULL removes the stack, the sole connector already in
// place is closed and kept for reopening, and a new one replaces the stack.
static EIO_Status s_ReInit(CONN conn, CONNECTOR connector, bool close)
{
    EIO_Status status = eIO_Ok;
    const char* op = close ? "CONN_Close" : "CONN_ReInit";
    ELOG_Severity level = close ? eSev_Warning : eSev_Error;
    const STimeout* ctmo = s_Eff(conn, conn->c_timeout);
    // Output is flushed while the stack is still whole, within the close time-out. The list is
    // tested again afterwards because a flush callback may have changed it.
    if (conn->meta.list) {
        if (conn->state == eOpen)
            status = s_Flush(conn, ctmo);
    }
    if (conn->meta.list) {
        CONNECTOR top = conn->meta.list;
        bool below = false;
        for (CONNECTOR x = top->next; x; x = x->next) {
            if (x == connector)
                below = true;
        }
        // With connector A on top of B, passing either A or B is refused. NULL or a connector
        // outside the stack is accepted.
        if (connector && ((connector == top && top->next) || below)) {
            s_Log(conn, 4, eSev_Critical, "CONN_ReInit", eIO_NotSupported, nullptr,
                  "Partial re-init not allowed");
            conn->state = eBad;
            return eIO_NotSupported;
        }
        // Peeked and pushed-back bytes belong to the session that ends here and must not show up
        // in the next one.
        BUF_Erase(conn->buf);
        if (connector == top) {
            // Nothing is open, so the close method is skipped. This is also how an eBad connection
            // becomes usable again with its own connector.
            if (conn->state == eClosed || conn->state == eBad) {
                conn->state = status == eIO_Ok ? eClosed : eBad;
                return status;
            }
            EIO_Status cl = conn->meta.close ? conn->meta.close(conn->meta.c_close, ctmo)
                                             : eIO_Ok;
            // A close error replaces a flush error, but a flush error alone still ends in eBad
            // even if closing went well.
            if (cl != eIO_Ok)
                status = cl;
            if (status != eIO_Ok) {
                s_Log(conn, 3, level, op, status,
                      status == eIO_Timeout ? s_Finite(ctmo) : nullptr,
                      "Connection failed to close properly");
                conn->state = eBad;
                return status;
            }
            conn->state = eClosed;
            return eIO_Ok;
        }
        // Fires while the connector is still open, so the callback can write out what it holds, as
        // CConn_Streambuf does. Re-init with the same connector returned above without firing it.
        if (s_HasCb(conn, eCONN_OnClose)) {
            EIO_Status st = s_Fire(conn, eCONN_OnClose, eCONN_OnClose);
            status = st;
        }
        // A cancelled connection may still have its connector open, so it is closed as well.
        if ((conn->state == eOpen || conn->state == eCancelled) && conn->meta.close) {
            EIO_Status cl = conn->meta.close(conn->meta.c_close, ctmo);
            if (cl != eIO_Ok || status != eIO_Ok) {
                EIO_Status shown = cl != eIO_Ok ? cl : status;
                // When the stack is removed for good, eIO_Closed is an expected answer and is not
                // logged.
                if (!(shown == eIO_Closed && !connector))
                    s_Log(conn, 3, level, op, shown,
                          shown == eIO_Timeout ? s_Finite(ctmo) : nullptr,
                          "Connection failed to close properly");
                status = shown;
            }
        }
        METACONN_Remove(&conn->meta, nullptr);
        // Wipes the method pointers of the removed stack, so that a method missing from the next
        // one reads as absent instead of left over.
        std::memset(&conn->meta, 0, sizeof(conn->meta));
        conn->state = eUnusable;
        if (!connector)
            return status;
    } else if (!connector) {
        return eIO_Closed;
    }
    EIO_Status ins = METACONN_Insert(&conn->meta, connector);
    if (ins != eIO_Ok) {
        conn->state = eUnusable;
        return ins;
    }
    // The new stack is not opened here; the first call that needs it does that.
    conn->state = eClosed;
    return eIO_Ok;
}

// `conn` may be NULL only together with a NULL connector.
EIO_Status CONN_CreateEx(CONNECTOR connector, TCONN_Flags flags, CONN* conn)
{
    if (!connector) {
        s_Log(nullptr, 2, eSev_Error, "CONN_Create", eIO_InvalidArg, nullptr, "NULL connector");
        if (conn)
            *conn = nullptr;
        return eIO_InvalidArg;
    }
    // Zeroed memory supplies the empty stack, buffer and callback slots that s_ReInit() expects,
    // so it goes straight to the insertion.
    CONN c = static_cast<CONN>(std::calloc(1, sizeof(*c)));
    if (!c) {
        *conn = nullptr;
        return eIO_Unknown;
    }
    c->flags = flags & ~kFlushed;
    c->state = eUnusable;
    // Zeroing is not enough for these, since NULL differs from the default.
    c->o_timeout = c->r_timeout = c->w_timeout = c->c_timeout = kConnDefaultTimeout;
    c->magic = kConnMagic;
    EIO_Status status = s_ReInit(c, connector, false);
    // Only the handle is released on failure. The connector is left to the caller.
    if (status != eIO_Ok) {
        BUF_Destroy(c->buf);
        std::free(c);
        *conn = nullptr;
        return status;
    }
    *conn = c;
    return eIO_Ok;
}

EIO_Status CONN_Create(CONNECTOR connector, CONN* conn)
{
    return CONN_CreateEx(connector, 0, conn);
}

EIO_Status CONN_ReInit(CONN conn, CONNECTOR connector)
{
    if (!s_Check(conn, "CONN_ReInit", 1, true))
        return eIO_InvalidArg;
    return s_ReInit(conn, connector, false);
}

// The handle is freed whatever the status, so it must not be used again even after an error.
EIO_Status CONN_Close(CONN conn)
{
    if (!s_Check(conn, "CONN_Close", 27, true))
        return eIO_InvalidArg;
    EIO_Status status = s_ReInit(conn, nullptr, true);
    BUF_Destroy(conn->buf);
    conn->magic = 0;
    std::free(conn);
    // A connection already closed, or one without a stack, counts as closed successfully.
    return status == eIO_Closed ? eIO_Ok : status;
}

// ---------------------------------------------------------------------------
// Accessors
// ---------------------------------------------------------------------------

const char* CONN_GetType(CONN conn)
{
    if (!s_Check(conn, "CONN_GetType", 6, false))
        return nullptr;
    return conn->state == eUnusable || !conn->meta.list || !conn->meta.get_type
        ? nullptr : conn->meta.get_type(conn->meta.c_get_type);
}

// The string comes from the connector's method, and the caller releases it with free().
char* CONN_Description(CONN conn)
{
    if (!s_Check(conn, "CONN_Description", 7, false))
        return nullptr;
    return conn->state == eUnusable || !conn->meta.list || !conn->meta.descr
        ? nullptr : conn->meta.descr(conn->meta.c_descr);
}

uint64_t CONN_GetPosition(CONN conn, EIO_Event event)
{
    if (!s_Check(conn, "CONN_GetPosition", 30, false))
        return 0;
    switch (event) {
    case eIO_Open:
        // Asking for eIO_Open is a request to reset both counters, not a query.
        conn->r_pos = conn->w_pos = 0;
        return 0;
    case eIO_Read:
        return conn->r_pos;
    case eIO_Write:
        return conn->w_pos;
    default: {
        char msg[64];
        std::snprintf(msg, sizeof(msg), "Unknown direction #%u", static_cast<unsigned>(event));
        s_Log(conn, 31, eSev_Error, "CONN_GetPosition", eIO_Ok, nullptr, msg);
        return 0;
    }
    }
}

// The value is copied into the handle, so the caller's struct need not outlive the call. NULL and
// the sentinel carry their meaning in the pointer and are stored as they are.
static void s_StoreTmo(const STimeout** ptr, STimeout* storage, const STimeout* t)
{
    if (t && t != kConnDefaultTimeout) {
        *storage = *t;
        *ptr = storage;
    } else {
        *ptr = t;
    }
}

EIO_Status CONN_SetTimeout(CONN conn, EIO_Event event, const STimeout* timeout)
{
    if (!s_Check(conn, "CONN_SetTimeout", 8, true))
        return eIO_InvalidArg;
    switch (event) {
    case eIO_Open:  s_StoreTmo(&conn->o_timeout, &conn->oo, timeout); break;
    case eIO_Read:  s_StoreTmo(&conn->r_timeout, &conn->rr, timeout); break;
    case eIO_Write: s_StoreTmo(&conn->w_timeout, &conn->ww, timeout); break;
    case eIO_Close: s_StoreTmo(&conn->c_timeout, &conn->cc, timeout); break;
    // Each direction gets its own copy, so one can be changed later without the other.
    case eIO_ReadWrite:
        s_StoreTmo(&conn->r_timeout, &conn->rr, timeout);
        s_StoreTmo(&conn->w_timeout, &conn->ww, timeout);
        break;
    default: {
        char msg[64];
        std::snprintf(msg, sizeof(msg), "Unknown event #%u", static_cast<unsigned>(event));
        s_Log(conn, 9, eSev_Error, "CONN_SetTimeout", eIO_InvalidArg, nullptr, msg);
        return eIO_InvalidArg;
    }
    }
    return eIO_Ok;
}

// The result may point into the handle: it changes with the next CONN_SetTimeout() and dies with
// the connection. It can also be the sentinel, which callers must compare and not read.
const STimeout* CONN_GetTimeout(CONN conn, EIO_Event event)
{
    if (!s_Check(conn, "CONN_GetTimeout", 10, false))
        return nullptr;
    switch (event) {
    case eIO_Open:  return conn->o_timeout;
    case eIO_Read:  return conn->r_timeout;
    case eIO_Write: return conn->w_timeout;
    case eIO_Close: return conn->c_timeout;
    case eIO_ReadWrite:
        s_Log(conn, 11, eSev_Warning, "CONN_GetTimeout", eIO_Ok, nullptr,
              "ReadWrite timeout requested");
        return conn->r_timeout;
    default: {
        char msg[64];
        std::snprintf(msg, sizeof(msg), "Unknown event #%u", static_cast<unsigned>(event));
        s_Log(conn, 12, eSev_Error, "CONN_GetTimeout", eIO_Ok, nullptr, msg);
        return nullptr;
    }
    }
}

EIO_Status CONN_SetFlags(CONN conn, TCONN_Flags flags)
{
    if (!conn)
        return eIO_InvalidArg;
    // The private bit keeps its current value. If a caller could set it, a tied read would skip a
    // flush that is still due.
    conn->flags = (flags & ~kFlushed) | (conn->flags & kFlushed);
    return eIO_Ok;
}

TCONN_Flags CONN_GetFlags(CONN conn)
{
    return conn ? conn->flags & ~kFlushed : 0;
}

EIO_Status CONN_SetUserData(CONN conn, void* data)
{
    if (!conn)
        return eIO_InvalidArg;
    conn->data = data;
    return eIO_Ok;
}

void* CONN_GetUserData(CONN conn)
{
    return conn ? conn->data : nullptr;
}

EIO_Status CONN_SetCallback(CONN conn, EConnCallbackType type,
                            const SConnCallbackRec* new_cb, SConnCallbackRec* old_cb)
{
    if (!s_Check(conn, "CONN_SetCallback", 28, true))
        return eIO_InvalidArg;
    int idx = s_CbIndex(type);
    if (idx < 0) {
        char msg[64];
        std::snprintf(msg, sizeof(msg), "Unknown callback type #%u",
                      static_cast<unsigned>(type));
        s_Log(conn, 29, eSev_Error, "CONN_SetCallback", eIO_InvalidArg, nullptr, msg);
        return eIO_InvalidArg;
    }
    // Copied before the slot changes, so new_cb and old_cb may be the same record. A NULL new_cb
    // makes the call a query; removing a callback takes a record whose func is NULL.
    SConnCallbackRec prev = conn->cb[idx];
    if (new_cb)
        conn->cb[idx] = *new_cb;
    if (old_cb)
        *old_cb = prev;
    return eIO_Ok;
}

EIO_Status CONN_Status(CONN conn, EIO_Event dir)
{
    if (!s_Check(conn, "CONN_Status", 26, true))
        return eIO_InvalidArg;
    // Asking for status does not open the connection: one not opened yet gives eIO_Closed. The
    // comparison relies on eIO_Open and eIO_Read not ranking above eIO_Write.
    if (dir > eIO_Write || conn->state == eUnusable)
        return eIO_InvalidArg;
    if (conn->state == eCancelled)
        return eIO_Interrupt;
    if (conn->state != eOpen)
        return eIO_Closed;
    if (dir == eIO_Open)
        return eIO_Ok;
    // A failure recorded by the last transfer outranks what the connector reports.
    EIO_Status own = dir == eIO_Read ? conn->r_status : conn->w_status;
    if (own != eIO_Ok)
        return own;
    return conn->meta.status ? conn->meta.status(conn->meta.c_status, dir) : eIO_NotSupported;
}

EIO_Status CONN_GetSOCK(CONN conn, SOCK* sock)
{
    if (!s_Check(conn, "CONN_GetSOCK", 36, true))
        return eIO_InvalidArg;
    if (!sock)
        return eIO_InvalidArg;
    *sock = nullptr;
    // The socket exists only after opening, so this call may open the connection and wait.
    if (conn->state != eOpen) {
        EIO_Status st = s_Open(conn);
        if (st != eIO_Ok)
            return st;
    }
    CONNECTOR top = conn->meta.list;
    // Only the top connector is looked at, and its type is matched by pointer, not by text. A
    // socket below another connector gives eIO_Closed.
    if (top && conn->meta.get_type
        && conn->meta.get_type(conn->meta.c_get_type) == kSocketConnectorType
        && top->handle) {
        *sock = *static_cast<SOCK*>(top->handle);
        return eIO_Ok;
    }
    return eIO_Closed;
}

// ---------------------------------------------------------------------------
// I/O passes
// ---------------------------------------------------------------------------

static EIO_Status s_Flush(CONN conn, const STimeout* tmo)
{
    if (conn->state == eUnusable)
        return eIO_Closed;
    // The callback runs once per flush, not once per retry.
    if (s_HasCb(conn, eCONN_OnFlush)) {
        EIO_Status st = s_Fire(conn, eCONN_OnFlush, eCONN_OnFlush);
        if (st != eIO_Ok)
            return st;
    }
    if (conn->meta.flush) {
        for (;;) {
            EIO_Status st = conn->meta.flush(conn->meta.c_flush, tmo);
            if (st == eIO_Timeout) {
                if (conn->state == eUnusable)
                    return eIO_Closed;
                if (!s_HasCb(conn, eCONN_OnTimeout))
                    return eIO_Timeout;
                // eIO_Ok from the time-out callback means try again; anything else becomes the
                // result of the flush.
                EIO_Status cb = s_Fire(conn, eCONN_OnTimeout, 7);
                if (cb == eIO_Ok)
                    continue;
                return cb;
            }
            if (st != eIO_Ok)
                return st;
            break;
        }
    }
    // Set even if the connector has no flush method, which spares later tied reads the same round.
    conn->flags |= kFlushed;
    return eIO_Ok;
}

/// After a pass that timed out with nothing moved: true when the time-out
/// callback asks for another pass; otherwise *status is the final status.
static bool s_RetryTimeout(CONN conn, unsigned int arg, EIO_Status* status)
{
    // Checked before the callback lookup, because the stack may have been removed in the meantime.
    if (conn->state == eUnusable) {
        *status = eIO_Closed;
        return false;
    }
    // Without a callback *status keeps the time-out it came with.
    if (!s_HasCb(conn, eCONN_OnTimeout))
        return false;
    EIO_Status cb = s_Fire(conn, eCONN_OnTimeout, arg);
    if (cb == eIO_Ok)
        return true;
    *status = cb;
    return false;
}

static EIO_Status s_WritePass(CONN conn, const char* buf, size_t size, size_t* n_written)
{
    *n_written = 0;
    if (!conn->meta.write) {
        s_Log(conn, 16, eSev_Critical, "CONN_Write", eIO_NotSupported, nullptr,
              "Cannot write data");
        return eIO_NotSupported;
    }
    const STimeout* tmo = s_Eff(conn, conn->w_timeout);
    EIO_Status status;
    for (;;) {
        if (conn->state == eUnusable) {
            status = eIO_Closed;
            break;
        }
        // Runs before every attempt, retries included, and can stop the write by returning an
        // error.
        if (s_HasCb(conn, eCONN_OnWrite)
            && (status = s_Fire(conn, eCONN_OnWrite, eCONN_OnWrite)) != eIO_Ok)
            break;
        status = conn->meta.write(conn->meta.c_write, buf, size, n_written, tmo);
        // Any progress ends the pass, even if the connector also reports an error. The callers
        // decide how to present both.
        if (*n_written) {
            conn->w_pos += *n_written;
            conn->flags &= ~kFlushed;
            return status;
        }
        if (!size || status != eIO_Timeout || !s_RetryTimeout(conn, 6, &status))
            break;
    }
    // A write of zero bytes returns the connector's answer without logging it.
    if (!size)
        return status;
    s_Log(conn, 17, s_IoLevel(status, conn->w_timeout, tmo), "CONN_Write", status,
          status == eIO_Timeout ? s_Finite(tmo) : nullptr, "Unable to write data");
    return status;
}

static EIO_Status s_ReadPass(CONN conn, char* buf, size_t size, size_t* n_read, bool peek)
{
    *n_read = 0;
    if (!conn->meta.read) {
        s_Log(conn, 22, eSev_Critical, "CONN_Read", eIO_NotSupported, nullptr,
              "Cannot read data");
        return eIO_NotSupported;
    }
    const STimeout* tmo = s_Eff(conn, conn->r_timeout);
    EIO_Status status;
    if (conn->state == eCancelled) {
        status = eIO_Interrupt;
    } else {
        for (;;) {
            // Buffered bytes come first. If they cover the request, neither the callback nor the
            // connector is involved; otherwise the connector is asked for the rest.
            if (size) {
                *n_read = peek ? BUF_Peek(conn->buf, buf, size) : BUF_Read(conn->buf, buf, size);
                if (*n_read == size)
                    return eIO_Ok;
            }
            if (conn->state == eUnusable) {
                status = eIO_Closed;
                break;
            }
            if (s_HasCb(conn, eCONN_OnRead)
                && (status = s_Fire(conn, eCONN_OnRead, eCONN_OnRead)) != eIO_Ok)
                break;
            size_t x = 0;
            status = conn->meta.read(conn->meta.c_read, buf + *n_read, size - *n_read, &x, tmo);
            if (x) {
                // Newly fetched bytes go behind those already buffered, so a later read sees them
                // again in order. If they cannot be saved the stream has a gap, hence eBad.
                if (peek && !BUF_Write(&conn->buf, buf + *n_read, x)) {
                    s_Log(conn, 32, eSev_Critical, "CONN_Read", eIO_Closed, nullptr,
                          "Cannot save peek data");
                    conn->state = eBad;
                    return eIO_Closed;
                }
                *n_read += x;
                conn->r_pos += x;
                return status;
            }
            // A retry starts the loop over and resets *n_read, so it is allowed only while nothing
            // was obtained. Otherwise bytes already taken from the buffer would be lost.
            if (!size || *n_read || status != eIO_Timeout
                || !s_RetryTimeout(conn, 5, &status))
                break;
        }
    }
    // With some bytes from the buffer, a failure of the connector is hidden here and shows on a
    // later pass. End of data is returned without a message.
    if (*n_read || !size || status == eIO_Closed)
        return *n_read ? eIO_Ok : status;
    s_Log(conn, 23, s_IoLevel(status, conn->r_timeout, tmo), "CONN_Read", status,
          status == eIO_Timeout ? s_Finite(tmo) : nullptr, "Unable to read data");
    return status;
}

static EIO_Status s_EnsureOpen(CONN conn)
{
    return conn->state == eOpen ? eIO_Ok : s_Open(conn);
}

static void s_FlushBeforeRead(CONN conn)
{
    // Skipped when the caller untied the directions or nothing was written since the last flush.
    // The result is ignored on purpose: the read goes ahead and reports its own status.
    if (!(conn->flags & (fCONN_Untie | kFlushed)))
        s_Flush(conn, s_Eff(conn, conn->r_timeout));
}

EIO_Status CONN_Wait(CONN conn, EIO_Event event, const STimeout* timeout)
{
    if (!s_Check(conn, "CONN_Wait", 13, true))
        return eIO_InvalidArg;
    // The sentinel has no meaning here, because the wait takes its limit from the argument alone.
    if ((event != eIO_Read && event != eIO_Write) || timeout == kConnDefaultTimeout)
        return eIO_InvalidArg;
    EIO_Status status = s_EnsureOpen(conn);
    if (status != eIO_Ok)
        return status;
    // Buffered bytes can be read without the connector, so there is nothing to wait for.
    if (event == eIO_Read && BUF_Size(conn->buf))
        return eIO_Ok;
    bool rd = event == eIO_Read;
    ELOG_Severity level;
    if (!conn->meta.wait) {
        status = eIO_NotSupported;
        level = eSev_Error;
    } else {
        status = conn->meta.wait(conn->meta.c_wait, event, timeout);
        // Running out of a zero time-out is the normal answer to a poll and is not logged.
        if (status == eIO_Ok || (status == eIO_Timeout && s_IsZero(timeout)))
            return status;
        switch (status) {
        case eIO_Closed:    level = rd ? eSev_Trace : eSev_Error; break;
        case eIO_Interrupt: level = eSev_Warning; break;
        case eIO_Timeout:   level = timeout ? eSev_Trace : eSev_Warning; break;
        default:            level = eSev_Error; break;
        }
    }
    s_Log(conn, rd ? 14 : 15, level, "CONN_Wait", status,
          status == eIO_Timeout ? s_Finite(timeout) : nullptr,
          rd ? "Read event failed" : "Write event failed");
    return status;
}

EIO_Status CONN_Write(CONN conn, const void* buf, size_t size, size_t* n_written,
                      EIO_WriteMethod how)
{
    if (!s_Check(conn, "CONN_Write", 18, true))
        return eIO_InvalidArg;
    if (!n_written)
        return eIO_InvalidArg;
    *n_written = 0;
    if (size && !buf)
        return eIO_InvalidArg;
    EIO_Status status = s_EnsureOpen(conn);
    if (status != eIO_Ok)
        return status;
    const char* p = static_cast<const char*>(buf);
    switch (how) {
    case eIO_WritePlain:
        status = s_WritePass(conn, p, size, n_written);
        // The true status is kept for CONN_Status() even when the caller is told eIO_Ok below.
        conn->w_status = status;
        // If 4 of 10 bytes go out and the connector reports eIO_Closed, a caller with
        // fCONN_Supplement gets eIO_Closed. Others get eIO_Ok and must look at the count.
        if (conn->flags & fCONN_Supplement)
            return status;
        return *n_written ? eIO_Ok : status;
    case eIO_WritePersist:
        // Each pass resumes where the last one stopped: after 4 of 10 bytes, the next starts at
        // offset 4 with 6 left. The body runs once even for size 0.
        do {
            size_t x;
            status = s_WritePass(conn, p + *n_written, size - *n_written, &x);
            *n_written += x;
        } while (status == eIO_Ok && *n_written < size);
        conn->w_status = status;
        if (conn->flags & fCONN_Supplement)
            return status;
        return *n_written == size ? eIO_Ok : status;
    default:
        return eIO_NotSupported;
    }
}

EIO_Status CONN_Pushback(CONN conn, const void* data, size_t size)
{
    if (!s_Check(conn, "CONN_Pushback", 19, true))
        return eIO_InvalidArg;
    if (conn->state == eUnusable)
        return eIO_InvalidArg;
    // Pushing back does not open the connection, unlike reading.
    if (conn->state != eOpen)
        return eIO_Closed;
    if (!conn->meta.read)
        return eIO_NotSupported;
    return BUF_Pushback(&conn->buf, data, size) ? eIO_Ok : eIO_Unknown;
}

EIO_Status CONN_Flush(CONN conn)
{
    if (!s_Check(conn, "CONN_Flush", 20, true))
        return eIO_InvalidArg;
    EIO_Status status = s_EnsureOpen(conn);
    if (status != eIO_Ok)
        return status;
    const STimeout* tmo = s_Eff(conn, conn->w_timeout);
    status = s_Flush(conn, tmo);
    if (status != eIO_Ok)
        s_Log(conn, 21, eSev_Warning, "CONN_Flush", status,
              status == eIO_Timeout ? s_Finite(tmo) : nullptr, "Failed to flush");
    // Without a flush method the recorded write status is left alone, so the result of the last
    // write stays visible.
    if (conn->meta.flush)
        conn->w_status = status;
    return status;
}

EIO_Status CONN_Read(CONN conn, void* buf, size_t size, size_t* n_read, EIO_ReadMethod how)
{
    if (!s_Check(conn, "CONN_Read", 24, true))
        return eIO_InvalidArg;
    if (!n_read)
        return eIO_InvalidArg;
    *n_read = 0;
    if (size && !buf)
        return eIO_InvalidArg;
    EIO_Status status = s_EnsureOpen(conn);
    if (status != eIO_Ok)
        return status;
    char* p = static_cast<char*>(buf);
    switch (how) {
    case eIO_ReadPeek:
    case eIO_ReadPlain:
        // Flushing first lets the other side see a request before its reply is awaited.
        s_FlushBeforeRead(conn);
        status = s_ReadPass(conn, p, size, n_read, how == eIO_ReadPeek);
        conn->r_status = status;
        if (conn->flags & fCONN_Supplement)
            return status;
        return *n_read ? eIO_Ok : status;
    case eIO_ReadPersist:
        do {
            // Repeated for each pass, because a callback may have written in between.
            s_FlushBeforeRead(conn);
            size_t x;
            status = s_ReadPass(conn, p + *n_read, size - *n_read, &x, false);
            *n_read += x;
        } while (status == eIO_Ok && *n_read < size);
        conn->r_status = status;
        if (conn->flags & fCONN_Supplement)
            return status;
        return *n_read == size ? eIO_Ok : status;
    default:
        return eIO_NotSupported;
    }
}

// Stores text up to a line feed, which is consumed but not stored, or until `size` characters are
// in. At end of data a last piece without a line feed is stored too, along with the failing
// status.
EIO_Status CONN_ReadLine(CONN conn, char* line, size_t size, size_t* n_read)
{
    if (!s_Check(conn, "CONN_ReadLine", 25, true))
        return eIO_InvalidArg;
    if (!n_read)
        return eIO_InvalidArg;
    *n_read = 0;
    if (size && !line)
        return eIO_InvalidArg;
    if (size)
        *line = '\0';
    EIO_Status status = s_EnsureOpen(conn);
    if (status != eIO_Ok)
        return status;
    // With no room for characters this is a read of zero bytes, and its status is the answer.
    if (!size) {
        size_t x;
        s_FlushBeforeRead(conn);
        status = s_ReadPass(conn, nullptr, 0, &x, false);
        conn->r_status = status;
        return status;
    }
    size_t len = 0;
    bool done = false;
    char scratch[1024];
    while (!done) {
        size_t pending = BUF_Size(conn->buf);
        // Asking for no more than is buffered lets s_ReadPass() return without the connector, so a
        // line already at hand causes no wait.
        size_t chunk = pending && pending <= sizeof(scratch) ? pending : sizeof(scratch);
        // A pass may bring up to 1024 bytes, so reading straight into `line` needs that much room
        // left. The copy loop then writes each character onto itself.
        bool direct = size - len >= sizeof(scratch);
        char* area = direct ? line + len : scratch;
        s_FlushBeforeRead(conn);
        size_t x;
        status = s_ReadPass(conn, area, chunk, &x, false);
        conn->r_status = status;
        size_t i = 0;
        for (; i < x; ++i) {
            // A full line ends here: even a line feed right after it is
            // left for the next call.
            if (len == size) {
                done = true;
                break;
            }
            // For "ab\ncd", "ab" is stored, i moves past the line feed to 3, and "cd" is pushed
            // back for the next call.
            if (area[i] == '\n') {
                ++i;
                done = true;
                break;
            }
            line[len++] = area[i];
        }
        // A line that fills up exactly also ends the call. With size 4 and input "abcd\n", the
        // line feed is pushed back and the next call returns an empty line.
        if (len == size)
            done = true;
        if (i < x && !BUF_Pushback(&conn->buf, area + i, x - i)) {
            s_Log(conn, 35, eSev_Critical, "CONN_ReadLine", eIO_Unknown, nullptr,
                  "Cannot pushback extra data");
            // The surplus was already taken from the connection, so losing it breaks the stream.
            conn->state = eBad;
            status = eIO_Unknown;
            break;
        }
        if (done) {
            // A complete or full line is a success even if its last read also reported an error;
            // r_status still keeps that error.
            status = eIO_Ok;
            break;
        }
        if (status != eIO_Ok)
            break;
    }
    // A line that fills the whole buffer gets no terminator, so callers must rely on *n_read.
    if (len < size)
        line[len] = '\0';
    *n_read = len;
    return status;
}

// This and the next function fit the connection calls to the untyped stream argument of
// CORE_StripToPattern(). Going through CONN_Read() means that buffered bytes are searched first.
static EIO_Status s_ConnStripReader(void* stream, void* buf, size_t size, size_t* n_read)
{
    return CONN_Read(static_cast<CONN>(stream), buf, size, n_read, eIO_ReadPlain);
}

static EIO_Status s_ConnStripPushback(void* stream, const void* buf, size_t size)
{
    return CONN_Pushback(static_cast<CONN>(stream), buf, size);
}

EIO_Status CONN_StripToPattern(CONN conn, const void* pattern, size_t pattern_size,
                               BUF* discard, size_t* n_discarded)
{
    return CORE_StripToPattern(conn, s_ConnStripReader, s_ConnStripPushback, pattern,
                               pattern_size, discard, n_discarded);
}

}  // namespace vorn
