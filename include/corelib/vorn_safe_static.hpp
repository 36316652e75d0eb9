#ifndef CORELIB___VORN_SAFE_STATIC__HPP
#define CORELIB___VORN_SAFE_STATIC__HPP

/// @file vorn_safe_static.hpp
/// Process-wide objects built on first use, whatever the order in which
/// modules are initialised, and destroyed at exit in a fixed order: by life
/// span level, and within one level newest first.

#include <corelib/vornmtx.hpp>
#include <corelib/vornobj.hpp>

#include <atomic>
#include <climits>
#include <set>
#include <type_traits>

namespace vorn {

/// Destruction level of a safe static.
class CSafeStaticLifeSpan
{
public:
    enum ELifeSpan {
        /// Destroyed with the ordinary statics; the adjustment is ignored.
        eLifeSpan_Min      = INT_MIN,
        eLifeSpan_Shortest = -20000,
        eLifeSpan_Short    = -10000,
        eLifeSpan_Normal   = 0,
        eLifeSpan_Long     = 10000,
        eLifeSpan_Longest  = 20000
    };

    /// Level span + adjust.  An adjustment outside -4999..4999 is reported
    /// but kept.
    CSafeStaticLifeSpan(ELifeSpan span, int adjust = 0);

    int GetLifeSpan(void) const { return m_LifeSpan; }

    /// The default: level INT_MIN.
    static const CSafeStaticLifeSpan& GetDefault(void);

private:
    int m_LifeSpan;
};


class CSafeStaticGuard;

/// Common part of all safe statics.
///
/// Safe statics live in static storage: every field is zero before the
/// constructor runs, and the constructor never touches the object pointer or
/// the instance mutex, so an object built before its own safe static was
/// constructed is kept.
class CSafeStaticPtr_Base
{
public:
    typedef CGuard<CSafeStaticPtr_Base> TInstanceMutexGuard;
    typedef void (*FSelfCleanup)(CSafeStaticPtr_Base* safe_static,
                                 TInstanceMutexGuard& guard);
    typedef void (*FUserCleanup)(void* ptr);

    ~CSafeStaticPtr_Base(void);

    int GetLifeSpan(void) const { return m_LifeSpan; }
    int GetCreationOrder(void) const { return m_CreationOrder; }

    /// Atomically count one more creation; the first call returns 1.
    static int x_GetCreationOrder(void);

protected:
    CSafeStaticPtr_Base(FSelfCleanup self_cleanup,
                        FUserCleanup user_cleanup = 0,
                        const CSafeStaticLifeSpan& life_span =
                            CSafeStaticLifeSpan::GetDefault())
        : m_SelfCleanup(self_cleanup),
          m_UserCleanup(user_cleanup),
          m_LifeSpan(life_span.GetLifeSpan()),
          m_CreationOrder(x_GetCreationOrder())
    {}

    /// Early release of the instance mutex; a failure to unlock is
    /// reported, not passed on.
    static void x_ReleaseGuard(TInstanceMutexGuard& guard);

    void* x_GetPtr(void) const { return m_Ptr.load(std::memory_order_acquire); }
    void  x_SetPtr(void* ptr) { m_Ptr.store(ptr, std::memory_order_release); }

    std::atomic<void*> m_Ptr;
    FSelfCleanup       m_SelfCleanup;
    FUserCleanup       m_UserCleanup;
    int                m_LifeSpan;
    int                m_CreationOrder;

private:
    friend class CSafeStaticGuard;
    friend struct SSimpleLock<CSafeStaticPtr_Base>;
    friend struct SSimpleUnlock<CSafeStaticPtr_Base>;

    CSafeStaticPtr_Base(const CSafeStaticPtr_Base&) = delete;
    CSafeStaticPtr_Base& operator=(const CSafeStaticPtr_Base&) = delete;

    // The instance mutex, taken through TInstanceMutexGuard.
    void Lock(void);
    void Unlock(void);
    /// Drop one count of the instance mutex; the caller holds the class
    /// mutex.
    void x_ReleaseInstanceMutexCount(void);
    /// Run the cleanup under the instance mutex; what it throws is posted,
    /// since it runs from destructors at exit.
    void x_RunSelfCleanup(void);

    int           m_MutexRefCount;
    SSystemMutex* m_InstanceMutex;
};


/// Registry order: lower level first; within a level, newest first.
struct CSafeStatic_Less
{
    bool operator()(const CSafeStaticPtr_Base* a,
                    const CSafeStaticPtr_Base* b) const
    {
        if (a->GetLifeSpan() != b->GetLifeSpan()) {
            return a->GetLifeSpan() < b->GetLifeSpan();
        }
        return a->GetCreationOrder() > b->GetCreationOrder();
    }
};


/// How a safe static makes and unmakes its object: objects derived from
/// CObject hold one reference for the safe static, others are deleted.
template <class T>
struct CSafeStatic_Allocator
{
    static T* s_Create(void)
    {
        if constexpr (std::is_default_constructible<T>::value) {
            return new T;
        } else {
            // Such a safe static needs a create function.
            VORN_THROW(CCoreException, eCore,
                       "CSafeStatic: no create function for a type "
                       "without default constructor");
        }
    }

    static void s_AddReference(T* ptr)
    {
        if constexpr (std::is_base_of<CObject, T>::value) {
            if (ptr) ptr->AddReference();
        }
    }

    static void s_RemoveReference(T* ptr)
    {
        if constexpr (std::is_base_of<CObject, T>::value) {
            if (ptr) ptr->RemoveReference();
        } else {
            delete ptr;
        }
    }
};


/// Optional create and cleanup functions of a safe static.
template <class T>
class CSafeStatic_Callbacks
{
public:
    typedef T    TInstanceType;
    typedef T*   (*FCreate)(void);
    typedef void (*FCleanup)(T& object);

    CSafeStatic_Callbacks(void) : m_Create(0), m_Cleanup(0) {}
    CSafeStatic_Callbacks(FCreate create, FCleanup cleanup)
        : m_Create(create), m_Cleanup(cleanup) {}

    T* Create(void)
    {
        return m_Create ? m_Create() : CSafeStatic_Allocator<T>::s_Create();
    }
    void Cleanup(T& object)
    {
        if (m_Cleanup) m_Cleanup(object);
    }

private:
    FCreate  m_Create;
    FCleanup m_Cleanup;
};


template <class TValue> class CTls;

/// Callbacks of the per-thread value holders (CStaticTls): the holder is
/// always a new heap CTls; an optional cleanup sees it before its reference
/// is removed.
template <class TValue>
class CStaticTls_Callbacks
{
public:
    typedef CTls<TValue> TInstanceType;
    typedef void (*FCleanup)(CTls<TValue>& tls);

    CStaticTls_Callbacks(void) : m_Cleanup(0) {}
    explicit CStaticTls_Callbacks(FCleanup cleanup) : m_Cleanup(cleanup) {}

    CTls<TValue>* Create(void)
    {
        return CSafeStatic_Allocator< CTls<TValue> >::s_Create();
    }
    void Cleanup(CTls<TValue>& tls)
    {
        if (m_Cleanup) m_Cleanup(tls);
    }

private:
    FCleanup m_Cleanup;
};


/// Counts the live guards; the last one destroys every registered safe
/// static at exit.  Every module that includes this header has one.
class CSafeStaticGuard
{
public:
    CSafeStaticGuard(void);
    ~CSafeStaticGuard(void);

    /// Enter a safe static in the registry (not needed for the default
    /// level while a guard lives: the safe static's destructor cleans it).
    static void Register(CSafeStaticPtr_Base* ptr);

    /// Do not report child threads still running at the final destruction.
    static void DisableChildThreadsCheck(void);

private:
    CSafeStaticGuard(const CSafeStaticGuard&) = delete;
    CSafeStaticGuard& operator=(const CSafeStaticGuard&) = delete;

    static CSafeStaticGuard* x_Get(void);

    friend class CSafeStaticPtr_Base;
    typedef std::multiset<CSafeStaticPtr_Base*, CSafeStatic_Less> TStack;

    /// Guards instance-mutex creation, the registry and the guard count;
    /// never held while an instance mutex is being locked.
    DECLARE_CLASS_STATIC_MUTEX(sm_ClassMutex);
    /// The registry, destroyed in order by the last guard.
    static TStack* sm_Stack;
    /// Live guards.
    static int     sm_RefCount;
    static bool    sm_ChildThreadsCheck;
};

/// This module's guard.
static CSafeStaticGuard s_VornSafeStaticGuard;


/// Safe static of any type, built on first access.
template <class T, class Callbacks = CSafeStatic_Callbacks<T> >
class CSafeStatic : public CSafeStaticPtr_Base
{
public:
    typedef T                         TInstanceType;
    typedef CSafeStatic<T, Callbacks> TThisType;
    typedef CSafeStatic_Allocator<T>  TAllocator;

    CSafeStatic(const CSafeStaticLifeSpan& life_span =
                    CSafeStaticLifeSpan::GetDefault())
        : CSafeStaticPtr_Base(sx_SelfCleanup, 0, life_span),
          m_Callbacks()
    {}

    explicit CSafeStatic(Callbacks callbacks,
                         const CSafeStaticLifeSpan& life_span =
                             CSafeStaticLifeSpan::GetDefault())
        : CSafeStaticPtr_Base(sx_SelfCleanup, 0, life_span),
          m_Callbacks(callbacks)
    {}

    /// Create and cleanup functions (either may be null); only for
    /// callbacks that take them.
    CSafeStatic(T* (*create)(void), void (*cleanup)(T& object),
                const CSafeStaticLifeSpan& life_span =
                    CSafeStaticLifeSpan::GetDefault())
        : CSafeStaticPtr_Base(sx_SelfCleanup, 0, life_span),
          m_Callbacks(create, cleanup)
    {}

    T& Get(void)
    {
        void* ptr = x_GetPtr();
        if ( !ptr ) {
            x_Init();
            ptr = x_GetPtr();
        }
        return *static_cast<T*>(ptr);
    }
    T& operator*(void)  { return Get(); }
    T* operator->(void) { return &Get(); }

protected:
    void x_Init(void);
    static void sx_SelfCleanup(CSafeStaticPtr_Base* safe_static,
                               TInstanceMutexGuard& guard);

    Callbacks m_Callbacks;
};


/// Older form for classes derived from CObject, with an optional untyped
/// cleanup function.
template <class T>
class CSafeStaticRef : public CSafeStaticPtr_Base
{
public:
    CSafeStaticRef(FUserCleanup user_cleanup = 0,
                   const CSafeStaticLifeSpan& life_span =
                       CSafeStaticLifeSpan::GetDefault())
        : CSafeStaticPtr_Base(sx_SelfCleanup, user_cleanup, life_span)
    {}

    T& Get(void)
    {
        void* ptr = x_GetPtr();
        if ( !ptr ) {
            x_Init();
            ptr = x_GetPtr();
        }
        return *static_cast<T*>(ptr);
    }
    T& operator*(void)  { return Get(); }
    T* operator->(void) { return &Get(); }

private:
    void x_Init(void);
    static void sx_SelfCleanup(CSafeStaticPtr_Base* safe_static,
                               TInstanceMutexGuard& guard);
};


/// Safe static that takes its value at once, at construction; destroyed
/// late (level 20000 + 1), so values set during static initialisation stay
/// usable while other statics go away.
template <class T>
class CSafeStatic_Proxy : public CSafeStatic<T>
{
public:
    CSafeStatic_Proxy(void)
        : CSafeStatic<T>(CSafeStaticLifeSpan(CSafeStaticLifeSpan::eLifeSpan_Longest, 1))
    {
        this->Get();
    }
    CSafeStatic_Proxy(const T& value)
        : CSafeStatic<T>(CSafeStaticLifeSpan(CSafeStaticLifeSpan::eLifeSpan_Longest, 1))
    {
        this->Get() = value;
    }
    CSafeStatic_Proxy(const char* value)
        : CSafeStatic<T>(CSafeStaticLifeSpan(CSafeStaticLifeSpan::eLifeSpan_Longest, 1))
    {
        this->Get() = value;
    }

    CSafeStatic_Proxy& operator=(const T& value)
    {
        this->Get() = value;
        return *this;
    }
    operator T&(void) { return this->Get(); }
};


/// Reports the failure of a safe static's creation; never returns.
namespace impl {
[[noreturn]] void SafeStaticInitFailed(const CDiagCompileInfo& info,
                                       CException* ex);
}

template <class T, class Callbacks>
void CSafeStatic<T, Callbacks>::x_Init(void)
{
    TInstanceMutexGuard guard(*this);
    if ( x_GetPtr() ) {
        return;
    }
    T* ptr = 0;
    try {
        ptr = m_Callbacks.Create();
        TAllocator::s_AddReference(ptr);
        CSafeStaticGuard::Register(this);
    }
    catch (CException& e) {
        TAllocator::s_RemoveReference(ptr);
        impl::SafeStaticInitFailed(DIAG_COMPILE_INFO, &e);
    }
    catch (...) {
        TAllocator::s_RemoveReference(ptr);
        impl::SafeStaticInitFailed(DIAG_COMPILE_INFO, 0);
    }
    x_SetPtr(ptr);
}

template <class T, class Callbacks>
void CSafeStatic<T, Callbacks>::sx_SelfCleanup(CSafeStaticPtr_Base* safe_static,
                                               TInstanceMutexGuard& guard)
{
    TThisType* self = static_cast<TThisType*>(safe_static);
    T* ptr = static_cast<T*>(self->x_GetPtr());
    if ( !ptr ) {
        return;
    }
    self->x_SetPtr(0);
    Callbacks callbacks = self->m_Callbacks;
    x_ReleaseGuard(guard);
    try {
        callbacks.Cleanup(*ptr);
    }
    catch (...) {
        TAllocator::s_RemoveReference(ptr);
        throw;
    }
    TAllocator::s_RemoveReference(ptr);
}

template <class T>
void CSafeStaticRef<T>::x_Init(void)
{
    TInstanceMutexGuard guard(*this);
    if ( x_GetPtr() ) {
        return;
    }
    T* ptr = new T;
    ptr->AddReference();
    x_SetPtr(ptr);
    CSafeStaticGuard::Register(this);
}

template <class T>
void CSafeStaticRef<T>::sx_SelfCleanup(CSafeStaticPtr_Base* safe_static,
                                       TInstanceMutexGuard& guard)
{
    CSafeStaticRef<T>* self = static_cast<CSafeStaticRef<T>*>(safe_static);
    T* ptr = static_cast<T*>(self->x_GetPtr());
    if ( !ptr ) {
        return;
    }
    self->x_SetPtr(0);
    FUserCleanup user_cleanup = self->m_UserCleanup;
    x_ReleaseGuard(guard);
    if (user_cleanup) {
        try {
            user_cleanup(ptr);
        }
        catch (...) {
            ptr->RemoveReference();
            throw;
        }
    }
    ptr->RemoveReference();
}

} // namespace vorn

#endif // CORELIB___VORN_SAFE_STATIC__HPP
