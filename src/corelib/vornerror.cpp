/*
 * Keeps a last-error record for each thread and provides the locking behind lazily created
 * pointers. The Set overloads fetch the calling thread's CVornError through GetLast, overwrite its
 * code and extra text, and return that same record; the SetErrno and SetFromErrno forms convert
 * their code and forward to them. CAutoInitPtr_Base guards creation and cleanup with one mutex
 * shared by all its objects.
 */
#include <corelib/vornerror.hpp>
#include <corelib/tempstr.hpp>
#include <corelib/vornexpt.hpp>
#include <corelib/vornmtx.hpp>
#include <corelib/vornthr.hpp>

#include <cerrno>
#include <ostream>

namespace vorn {

// One record per thread, deleted with the thread's values.
static CStaticTls<CVornError> s_LastError;

static void s_DeleteError(CVornError* error, void*)
{
    delete error;
}

CVornError* CVornError::GetLast(void)
{
    // Callers set errno around this: creating the storage or the record
    // must not change it.
    int saved_errno = errno;
    CTls<CVornError>& tls = s_LastError.Get();
    CVornError* error = tls.GetValue();
    if ( !error ) {
        error = new CVornError;
        tls.SetValue(error, s_DeleteError);
    }
    errno = saved_errno;
    return error;
}

void CVornError::x_Set(int code)
{
    m_Code     = ECode(code);
    m_Native   = code;
    // Codes up to 4095 count as errno values and get system text when printed: 2 is generic, 4096
    // is the library's own.
    m_Category = code > 4095 ? eCategoryOwn : eCategoryGeneric;
}

CVornError* CVornError::Set(ECode code)
{
    CVornError* e = GetLast();
    e->x_Set(code);
    // The record is reused for the thread's next error, so text left from the previous one has to
    // go.
    e->m_Extra.clear();
    return e;
}

CVornError* CVornError::Set(ECode code, const CTempString& extra)
{
    CVornError* e = GetLast();
    e->x_Set(code);
    // The length is passed because a CTempString need not end with a null character.
    e->m_Extra.assign(extra.data(), extra.size());
    return e;
}

CVornError* CVornError::Set(ECode code, const std::string& extra)
{
    CVornError* e = GetLast();
    e->x_Set(code);
    e->m_Extra = extra;
    return e;
}

CVornError* CVornError::Set(ECode code, std::string&& extra)
{
    CVornError* e = GetLast();
    e->x_Set(code);
    e->m_Extra = std::move(extra);
    return e;
}

CVornError* CVornError::Set(ECode code, const char* extra)
{
    CVornError* e = GetLast();
    e->x_Set(code);
    // A null text is taken as empty rather than crashing the caller.
    if (extra) {
        e->m_Extra = extra;
    } else {
        e->m_Extra.clear();
    }
    return e;
}

CVornError* CVornError::SetErrno(int errno_code)
{
    return Set(ECode(errno_code));
}
CVornError* CVornError::SetErrno(int errno_code, const CTempString& extra)
{
    return Set(ECode(errno_code), extra);
}
CVornError* CVornError::SetErrno(int errno_code, const std::string& extra)
{
    return Set(ECode(errno_code), extra);
}
CVornError* CVornError::SetErrno(int errno_code, std::string&& extra)
{
    return Set(ECode(errno_code), std::move(extra));
}
CVornError* CVornError::SetErrno(int errno_code, const char* extra)
{
    return Set(ECode(errno_code), extra);
}

CVornError* CVornError::SetFromErrno(void)
{
    return SetErrno(errno);
}
CVornError* CVornError::SetFromErrno(const CTempString& extra)
{
    return SetErrno(errno, extra);
}
CVornError* CVornError::SetFromErrno(const std::string& extra)
{
    return SetErrno(errno, extra);
}
CVornError* CVornError::SetFromErrno(std::string&& extra)
{
    return SetErrno(errno, std::move(extra));
}
CVornError* CVornError::SetFromErrno(const char* extra)
{
    return SetErrno(errno, extra);
}

// Prints the code, then the system text for generic codes, then any extra text, as in "2: No such
// file or directory: config". Own codes go without the middle part.
std::ostream& operator<<(std::ostream& out, const CVornError& error)
{
    out << int(error.Code());
    if (error.Category() == CVornError::eCategoryGeneric) {
        const char* text = Vorn_strerror(error.Code());
        if (text) {
            out << ": " << text;
        } else {
            out.setstate(std::ios::badbit);
        }
    }
    if ( !error.Extra().empty() ) {
        out << ": " << error.Extra();
    }
    return out;
}



SSystemMutex CAutoInitPtr_Base::sm_Mutex = SYSTEM_MUTEX_INITIALIZER;

CAutoInitPtr_Base::~CAutoInitPtr_Base(void)
{
    CMutexGuard guard(sm_Mutex);
    // The user cleanup needs the object, so it runs first and only if one was created; the self
    // cleanup then gets the address of the pointer itself.
    if (m_UserCleanup  &&  m_Ptr) {
        m_UserCleanup(m_Ptr);
    }
    if (m_SelfCleanup) {
        m_SelfCleanup(&m_Ptr);
    }
}

bool CAutoInitPtr_Base::x_IsCreated(void) const
{
    CMutexGuard guard(sm_Mutex);
    return m_Ptr != 0;
}

void CAutoInitPtr_Base::x_Create(void* (*create)(void))
{
    CMutexGuard guard(sm_Mutex);
    // Checked under the mutex so that two racing threads create one object. If create() throws,
    // the pointer stays null and a later call tries again. The release store lets a reader that
    // loads the pointer with acquire order, without the mutex, see a fully built object.
    if ( !m_Ptr ) {
        __atomic_store_n(&m_Ptr, create(), __ATOMIC_RELEASE);
    }
}

} // namespace vorn
