#ifndef CORELIB___VORNTHR__HPP
#define CORELIB___VORNTHR__HPP

/// @file vornthr.hpp
/// Thread-local storage and threads.

#include <corelib/vornmtx.hpp>
#include <corelib/vornobj.hpp>
#include <corelib/vorn_safe_static.hpp>

#include <pthread.h>
#include <set>

namespace vorn {

class CTempString;

typedef pthread_key_t TTlsKey;
typedef pthread_t     TThreadHandle;
typedef pthread_t     TThreadSystemID;
typedef void*         TWrapperArg;
typedef void*         TWrapperRes;


/////////////////////////////////////////////////////////////////////////////
// Thread-local storage

/// One thread's value under a TLS key.
struct STlsValueRecord
{
    void* m_Value;
    /// Calls the cleanup function as the type it was given with.
    void  (*m_CleanupCall)(void (*func)(void), void* value, void* cleanup_data);
    void  (*m_CleanupFunc)(void);
    void* m_CleanupData;
};


/// One system thread-local key and the untyped operations.
class CTlsBase : public CObject
{
public:
    typedef void (*FCleanupAny)(void);
    typedef void (*FCleanupCall)(FCleanupAny func, void* value,
                                 void* cleanup_data);

    /// Run the record's cleanup function on its value (if any of the three
    /// is null, nothing happens).
    static void CleanupTlsData(void* data);

protected:
    explicit CTlsBase(bool auto_destroy)
        : m_Key(0), m_Initialized(false), m_DestroyOnDelete(auto_destroy)
    {}
    ~CTlsBase(void) override;

    void* x_GetValue(void) const
    {
        if ( !m_Initialized ) {
            return 0;
        }
        STlsValueRecord* record =
            static_cast<STlsValueRecord*>(pthread_getspecific(m_Key));
        return record ? record->m_Value : 0;
    }
    void x_SetValue(void* value, FCleanupCall call, FCleanupAny cleanup,
                    void* cleanup_data);
    void x_Reset(void);
    void x_Init(void);
    void x_Destroy(void);
    /// Clean and free the calling thread's record; false if there was none.
    bool x_DeleteTlsData(void);

private:
    friend class CUsedTlsBases;

    TTlsKey m_Key;
    bool    m_Initialized;
    bool    m_DestroyOnDelete;
};


/// Typed thread-local value holder; values are pointers to TValue.
template <class TValue>
class CTls : public CTlsBase
{
public:
    typedef void (*FCleanup)(TValue* value, void* cleanup_data);

    /// TLS objects live on the heap and go with their last reference.
    explicit CTls(bool auto_destroy = true)
        : CTlsBase(auto_destroy)
    {
        DoDeleteThisObject();
        x_Init();
    }

    /// The calling thread's value, or null.
    TValue* GetValue(void) const
    {
        return static_cast<TValue*>(x_GetValue());
    }

    /// Store the calling thread's value.  A different old value is cleaned
    /// first, with its own cleanup function and data.
    void SetValue(TValue* value, FCleanup cleanup = 0, void* cleanup_data = 0)
    {
        x_SetValue(value, cleanup ? &sx_CallCleanup : 0,
                   reinterpret_cast<FCleanupAny>(cleanup), cleanup_data);
    }

    /// Clean and remove the calling thread's value.
    void ResetValue(void) { x_Reset(); }

private:
    // The cleanup is called through its own type: calling it through an
    // untyped pointer is undefined.
    static void sx_CallCleanup(FCleanupAny func, void* value, void* data)
    {
        reinterpret_cast<FCleanup>(func)(static_cast<TValue*>(value), data);
    }
};


/// Process-wide thread-local value holder, created on first use.
template <class TValue>
class CStaticTls
    : public CSafeStatic< CTls<TValue>, CStaticTls_Callbacks<TValue> >
{
public:
    typedef CSafeStatic< CTls<TValue>, CStaticTls_Callbacks<TValue> > TParent;
    typedef typename CStaticTls_Callbacks<TValue>::FCleanup FUserCleanup;
    typedef typename CTls<TValue>::FCleanup                 FCleanup;

    CStaticTls(FUserCleanup user_cleanup = 0,
               const CSafeStaticLifeSpan& life_span =
                   CSafeStaticLifeSpan::GetDefault())
        : TParent(CStaticTls_Callbacks<TValue>(user_cleanup), life_span)
    {}

    TValue* GetValue(void) { return this->Get().GetValue(); }
    void SetValue(TValue* value, FCleanup cleanup = 0, void* cleanup_data = 0)
    {
        this->Get().SetValue(value, cleanup, cleanup_data);
    }
    void ResetValue(void) { this->Get().ResetValue(); }
};


/// For each thread, the TLS objects in which that thread stored a value, so
/// that all of them can be cleaned when the thread ends.
class CUsedTlsBases
{
public:
    CUsedTlsBases(void);
    /// Frees the set only; values are not cleaned.
    ~CUsedTlsBases(void);

    /// Clean every value of this set's thread, in that thread; when the set
    /// belongs to a non-main thread, the set itself is freed last.  The
    /// cleanups run with no lock held; what they throw is posted.
    void ClearAll(void);

    void Register(CTlsBase* tls);
    void Deregister(CTlsBase* tls);

    /// The calling thread's set, created on first use.
    static CUsedTlsBases& GetUsedTlsBases(void);
    /// Clean all values of the calling (non-main) thread.
    static void ClearAllCurrentThread(void);
    /// Create the holder of the per-thread sets before threads start.
    static void Init(void);

private:
    CUsedTlsBases(const CUsedTlsBases&) = delete;
    CUsedTlsBases& operator=(const CUsedTlsBases&) = delete;

    static void x_ClearTls(CTlsBase* tls);
    /// x_ClearTls, posting what it throws.
    static void x_ClearTlsReported(CTlsBase* tls);

    std::set<CTlsBase*> m_UsedTls;
};


/////////////////////////////////////////////////////////////////////////////
// Threads

class CThreadException : public CException
{
public:
    enum EErrCode {
        eRunError,
        eControlError,
        eOther
    };
    const char* GetErrCodeString(void) const override;
    VORN_EXCEPTION_DEFAULT(CThreadException, CException);
};


/// Base of every thread the system starts itself.  Create on the heap;
/// after Run the object keeps itself alive until it is joined or, when
/// detached, until its thread ends.
class CThread : public CObject
{
public:
    CThread(void);

    enum ERunMode {
        fRunDefault       = 0x00,
        fRunDetach        = 0x01,   ///< created detached; cannot be joined
        fRunNoSystemScope = 0x20    ///< do not ask for system contention scope
    };
    typedef int TRunMode;

    /// Start the thread; true on success, exceptions on failure.
    bool Run(TRunMode flags = fRunDefault);

    /// End the calling CThread with this exit data.
    static void Exit(void* exit_data);

    /// Delete an object whose thread was never started and that nothing
    /// else references; false if it was started.
    bool Discard(void);

    /// Wait for the thread's end; its exit data is stored through
    /// exit_data when that is not null.
    void Join(void** exit_data = 0);

    void Detach(void);

    typedef unsigned int TID;

    /// The calling thread's number: 0 for the main thread, then 1, 2, ...
    /// in the order in which threads first need one.
    static TID GetSelf(void);
    static bool IsMain(void);
    static CThread* GetCurrentThread(void);
    static void GetSystemID(TThreadSystemID* id);
    /// The system keeps at most 15 characters.
    static void SetCurrentThreadName(const CTempString& name);
    /// Make the calling thread the main thread (once per process).
    static void InitializeMainThreadId(void);

    /// Threads started by Run whose entry function has not finished.
    static int GetThreadsCount(void);

protected:
    ~CThread(void) override;

    virtual void* Main(void) = 0;
    virtual void OnExit(void);

private:
    CThread(const CThread&) = delete;
    CThread& operator=(const CThread&) = delete;

    struct SWrapperEnd;
    friend struct SWrapperEnd;

    void x_InitializeThreadId(void);
    static TWrapperRes Wrapper(TWrapperArg arg);
    static TID  sx_GetMainThreadId(void);
    static void sx_SetMainThreadId(TID id);

    TThreadHandle  m_ThreadHandle;
    bool           m_Started;
    bool           m_Detached;
    bool           m_Joined;
    bool           m_Terminated;
    CRef<CThread>  m_SelfRef;
    void*          m_ExitData;

    static int     sm_ThreadsCount;
};

} // namespace vorn

#endif // CORELIB___VORNTHR__HPP
