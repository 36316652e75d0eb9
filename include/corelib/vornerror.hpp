#ifndef CORELIB___VORNERROR__HPP
#define CORELIB___VORNERROR__HPP

/// @file vornerror.hpp
/// The calling thread's last error (an errno-like record with a text), and
/// lazily created members shared through references.

#include <iosfwd>
#include <string>

namespace vorn {

class CTempString;

/// Last error of the calling thread.  Operations that report failure by a
/// return value store here what went wrong; callers read it afterwards.
class CVornError
{
public:
    /// Codes below 4096 are the platform's errno values; 4096 and up are the
    /// system's own codes.
    enum ECode : int {
        eSuccess                   = 0,
        eOperationNotPermitted     = 1,   // EPERM
        eNoSuchFileOrDirectory     = 2,   // ENOENT
        eIOError                   = 5,   // EIO
        eNotEnoughMemory           = 12,  // ENOMEM
        ePermissionDenied          = 13,  // EACCES
        eBadAddress                = 14,  // EFAULT
        eFileExists                = 17,  // EEXIST
        eNotADirectory             = 20,  // ENOTDIR
        eIsADirectory              = 21,  // EISDIR
        eInvalidArgument           = 22,  // EINVAL
        eResultOutOfRange          = 34,  // ERANGE
        eTooManySymbolicLinkLevels = 40,  // ELOOP
        eNotSupported              = 95,  // EOPNOTSUPP
        eUnknown                   = 0x1000
    };

    enum ECategory : int {
        eCategoryGeneric = 0,   ///< a standard error condition (code < 4096)
        eCategoryOwn     = 1    ///< one of the system's own codes
    };

    /// The calling thread's record, created on first use.
    static CVornError* GetLast(void);

    ECode              Code(void)     const { return m_Code; }
    ECategory          Category(void) const { return m_Category; }
    int                Native(void)   const { return m_Native; }
    const std::string& Extra(void)    const { return m_Extra; }

    static CVornError* Set(ECode code);
    static CVornError* Set(ECode code, const CTempString& extra);
    static CVornError* Set(ECode code, const std::string& extra);
    static CVornError* Set(ECode code, std::string&& extra);
    static CVornError* Set(ECode code, const char* extra);

    static CVornError* SetErrno(int errno_code);
    static CVornError* SetErrno(int errno_code, const CTempString& extra);
    static CVornError* SetErrno(int errno_code, const std::string& extra);
    static CVornError* SetErrno(int errno_code, std::string&& extra);
    static CVornError* SetErrno(int errno_code, const char* extra);

    static CVornError* SetFromErrno(void);
    static CVornError* SetFromErrno(const CTempString& extra);
    static CVornError* SetFromErrno(const std::string& extra);
    static CVornError* SetFromErrno(std::string&& extra);
    static CVornError* SetFromErrno(const char* extra);

    CVornError(void) = default;

private:
    CVornError(const CVornError&) = delete;
    CVornError& operator=(const CVornError&) = delete;

    void x_Set(int code);

    ECode       m_Code     = eSuccess;
    ECategory   m_Category = eCategoryGeneric;
    int         m_Native   = 0;
    std::string m_Extra;
};

std::ostream& operator<<(std::ostream& out, const CVornError& error);


namespace vorn_namespace_mutex_mt {
struct SSystemMutex;
}

/// Base of lazily created members.  Creation, the created test and
/// destruction of all of them are serialised by one process-wide mutex.
class CAutoInitPtr_Base
{
public:
    /// Called with the address of the object-pointer field.
    typedef void (*FSelfCleanup)(void** ptr);
    /// Called with the object pointer.
    typedef void (*FUserCleanup)(void*  ptr);

    CAutoInitPtr_Base(FSelfCleanup self_cleanup,
                      FUserCleanup user_cleanup = 0)
        : m_Ptr(0), m_SelfCleanup(self_cleanup), m_UserCleanup(user_cleanup)
    {}
    ~CAutoInitPtr_Base(void);

    void AssertUninitialized(void) const {}

protected:
    /// The object, read without the lock (null until created).
    void* x_GetPtr(void) const
    {
        return __atomic_load_n(&m_Ptr, __ATOMIC_ACQUIRE);
    }
    /// The object pointer read under the mutex.
    bool x_IsCreated(void) const;
    /// Under the mutex: when still empty, store create()'s object.
    void x_Create(void* (*create)(void));

    static vorn_namespace_mutex_mt::SSystemMutex sm_Mutex;

private:
    CAutoInitPtr_Base(const CAutoInitPtr_Base&) = delete;
    CAutoInitPtr_Base& operator=(const CAutoInitPtr_Base&) = delete;

    void*        m_Ptr;
    FSelfCleanup m_SelfCleanup;
    FUserCleanup m_UserCleanup;
};


/// A member object derived from CObject, created on first access; it
/// holds one reference to the object.
template <class T>
class CAutoInitRef : public CAutoInitPtr_Base
{
public:
    typedef T element_type;

    CAutoInitRef(void) : CAutoInitPtr_Base(x_SelfCleanup) {}

    T& operator*(void)              { return *x_Get(); }
    T* operator->(void)             { return x_Get(); }
    const T& operator*(void) const  { return *x_Get(); }
    const T* operator->(void) const { return x_Get(); }

    /// Whether the object has been created.
    bool IsInitialized(void) const { return x_IsCreated(); }

private:
    T* x_Get(void) const
    {
        void* ptr = x_GetPtr();
        if ( !ptr ) {
            const_cast<CAutoInitRef*>(this)->x_Init();
            ptr = x_GetPtr();
        }
        return static_cast<T*>(ptr);
    }
    void x_Init(void) { x_Create(sx_Create); }

    static void* sx_Create(void)
    {
        T* ptr = new T;
        ptr->AddReference();
        return ptr;
    }
    static void x_SelfCleanup(void** ptr)
    {
        if (T* object = static_cast<T*>(*ptr)) {
            *ptr = 0;
            object->RemoveReference();
        }
    }
};

} // namespace vorn

#endif // CORELIB___VORNERROR__HPP
