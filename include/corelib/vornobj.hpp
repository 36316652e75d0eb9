#ifndef CORELIB___VORNOBJ__HPP
#define CORELIB___VORNOBJ__HPP

/// @file vornobj.hpp
/// CObject, the root of every reference-counted object, and the smart
/// references CRef and CConstRef.

#include <corelib/vorn_ownership.hpp>
#include <corelib/ddumpable.hpp>
#include <corelib/vornexpt.hpp>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <typeinfo>

namespace vorn {


class CObjectMemoryPool;
class CPtrToObjectProxy;

/// Misuse of reference-counted objects.
class CObjectException : public CCoreException
{
public:
    enum EErrCode {
        eRefDelete   = 0,
        eDeleted     = 1,   ///< reference added to a destroyed object
        eCorrupted   = 2,   ///< counter corrupted, or object already destroyed
        eRefOverflow = 3,   ///< too many references
        eNoRef       = 4,   ///< weak reference to an object no reference holds
        eRefUnref    = 5,
        eHeapState   = 6    ///< heap state differs from what was asserted
    };
    const char* GetErrCodeString(void) const override;
    VORN_EXCEPTION_DEFAULT(CObjectException, CCoreException);

protected:
    /// Aborts here when ABORT_ON_COBJECT_THROW is on, before anything is
    /// thrown.
    void x_InitErrCode(CException::EErrCode err_code) override;
};


/// Root of every object shared through smart references.
///
/// One atomic 64-bit counter holds the reference count (in steps of 4), a
/// validity bit (63) and two bits saying where the memory came from: bit 1
/// the plain heap through CObject::operator new, bit 0 "deleted when its last
/// reference goes" (plain heap or memory pool).  Objects on the stack, in
/// static storage, inside other objects, in arrays or built by placement are
/// counted but never deleted by references.
class CObject : public CDebugDumpable
{
public:
    typedef std::uint64_t TCount;

    static constexpr TCount kCounterValid         = TCount(1) << 63;
    static constexpr TCount kCounterStep          = 4;
    static constexpr TCount kCounterInPlainHeap   = 2;
    static constexpr TCount kCounterCanBeDeleted  = 1;
    static constexpr TCount kCounterStateMask     = 3;
    /// Highest value without any reference.
    static constexpr TCount kCounterNoRefMax      = kCounterValid | kCounterStateMask;
    static constexpr TCount kCounterDeleted       = 0x5b0dead10f34ULL;
    static constexpr TCount kCounterDeletedInPool = 0x420dead20758ULL;

    CObject(void);
    /// A copy starts unreferenced: the source's counter is never taken.
    CObject(const CObject& src);
    virtual ~CObject(void);

    CObject& operator=(const CObject&) { return *this; }

    /// Deleted when its last reference goes (plain heap or memory pool).
    bool CanBeDeleted(void) const
    { return (m_Counter.load() & kCounterCanBeDeleted) != 0; }
    bool IsAllocatedInPool(void) const
    { return (m_Counter.load() & kCounterStateMask) == kCounterCanBeDeleted; }
    bool Referenced(void) const
    { return m_Counter.load() > kCounterNoRefMax; }
    bool ReferencedOnlyOnce(void) const
    { return (m_Counter.load() & ~kCounterStateMask) == (kCounterValid | kCounterStep); }

    void AddReference(void) const;
    void RemoveReference(void) const;
    /// Remove one reference without ever deleting.
    void ReleaseReference(void) const;

    /// Assert that references do not delete this object; throws otherwise.
    virtual void DoNotDeleteThisObject(void);
    /// Assert that references delete this object; throws otherwise.
    virtual void DoDeleteThisObject(void);

    virtual void DebugDump(CDebugDumpContext ddc, unsigned int depth) const override;

    // Allocation.  Only the plain and the pool forms mark memory as
    // deletable by references; arrays and placement are filled by the fill
    // mode.  The pool form falls back to the plain heap when the pool
    // declines.
    void* operator new(std::size_t size);
    void* operator new[](std::size_t size);
    void  operator delete(void* ptr);
    void  operator delete[](void* ptr);
    void* operator new(std::size_t size, void* place);
    void  operator delete(void* ptr, void* place);
    void* operator new(std::size_t size, CObjectMemoryPool* pool);
    void  operator delete(void* ptr, CObjectMemoryPool* pool);
    // The same for over-aligned classes (alignas above the heap's own).
    void* operator new(std::size_t size, std::align_val_t align);
    void* operator new[](std::size_t size, std::align_val_t align);
    void  operator delete(void* ptr, std::align_val_t align);
    void  operator delete[](void* ptr, std::align_val_t align);
    void* operator new(std::size_t size, std::align_val_t align,
                       CObjectMemoryPool* pool);
    void  operator delete(void* ptr, std::align_val_t align,
                          CObjectMemoryPool* pool);

    enum EAllocFillMode {
        eFillUnset   = 0,   ///< decided from VORN_MEMORY_FILL on first use
        eFillNone    = 1,
        eFillZero    = 2,
        eFillPattern = 3    ///< bytes 0xAA
    };
    static EAllocFillMode GetAllocFillMode(void);
    static void SetAllocFillMode(EAllocFillMode mode);
    /// "NONE", "ZERO" or "PATTERN", in any case.  Anything else selects
    /// "NONE", unless VORN_MEMORY_FILL already chose a valid mode.
    static void SetAllocFillMode(const std::string& value);

    [[noreturn]] static void ThrowNullPointerException(void);
    [[noreturn]] static void ThrowNullPointerException(const std::type_info& type);

protected:
    /// Delete the object the way it was allocated.
    virtual void DeleteThis(void);

private:
    // Weak references take a counted reference under their own lock.
    friend class CPtrToObjectProxy;

    void InitCounter(void);
    void RemoveLastReference(TCount count) const;
    [[noreturn]] void CheckReferenceOverflow(TCount count) const;
    [[noreturn]] void x_ThrowReleaseFailed(TCount count) const;

    mutable std::atomic<TCount> m_Counter;
};


inline void CObject::AddReference(void) const
{
    TCount old = m_Counter.fetch_add(kCounterStep);
    // A destroyed or corrupted counter stays below bit 63, a full one wraps.
    if (__builtin_expect(old + kCounterStep <= kCounterNoRefMax, 0)) {
        m_Counter.fetch_sub(kCounterStep);
        CheckReferenceOverflow(old);
    }
}

inline void CObject::RemoveReference(void) const
{
    TCount count = m_Counter.fetch_sub(kCounterStep) - kCounterStep;
    if (__builtin_expect(count <= kCounterNoRefMax, 0)) {
        RemoveLastReference(count);
    }
}

inline void CObject::ReleaseReference(void) const
{
    TCount count = m_Counter.fetch_sub(kCounterStep) - kCounterStep;
    if (__builtin_expect((count & kCounterValid) == 0, 0)) {
        x_ThrowReleaseFailed(count);
    }
}


/// Locker policy of references to classes derived from CObject.
class CObjectCounterLocker
{
public:
    static void Lock(const CObject* object) { object->AddReference(); }
    static void Unlock(const CObject* object) { object->RemoveReference(); }
    static void UnlockRelease(const CObject* object) { object->ReleaseReference(); }

    [[noreturn]] static void ReportIncompatibleType(const std::type_info& type);

    static void MonitorObjectType(const std::type_info&) {}
    static void StopMonitoring(void) {}
    static void ReportLockedObjects(bool = false) {}
};


/// Locker policy of references to interfaces whose implementations derive
/// from CObject.
template <class Interface>
class CInterfaceObjectLocker : public CObjectCounterLocker
{
public:
    static void Lock(const Interface* object)
    {
        const CObject* cobject = dynamic_cast<const CObject*>(object);
        if ( !cobject ) {
            ReportIncompatibleType(typeid(*object));
        }
        cobject->AddReference();
    }
    static void Unlock(const Interface* object)
    {
        if (const CObject* cobject = dynamic_cast<const CObject*>(object)) {
            cobject->RemoveReference();
        }
    }
    static void UnlockRelease(const Interface* object)
    {
        if (const CObject* cobject = dynamic_cast<const CObject*>(object)) {
            cobject->ReleaseReference();
        }
    }
};


/// What CRef and CConstRef share: one pointer that, when not null, owns
/// one count of its object.  T is the object type as the reference sees it
/// (const for CConstRef).
template <class T, class Locker>
class CRefBase
{
public:
    typedef T      element_type;
    typedef T      TObjectType;
    typedef Locker locker_type;

    /// Drop the count; the field is cleared before the object is unlocked.
    void Reset(void)
    {
        if (TObjectType* ptr = m_Ptr) {
            m_Ptr = 0;
            Locker().Unlock(ptr);
        }
    }
    /// Lock the new object first, then unlock the old one.
    void Reset(TObjectType* new_ptr)
    {
        TObjectType* old = m_Ptr;
        if (new_ptr != old) {
            if (new_ptr) Locker().Lock(new_ptr);
            m_Ptr = new_ptr;
            if (old) Locker().Unlock(old);
        }
    }

    /// Give up the count without deleting; returns the raw pointer.
    TObjectType* Release(void)
    {
        TObjectType* ptr = m_Ptr;
        if ( !ptr ) {
            CObject::ThrowNullPointerException();
        }
        m_Ptr = 0;
        Locker().UnlockRelease(ptr);
        return ptr;
    }

    /// Move this reference's object into `dest`; the pointer is taken with
    /// one atomic exchange.
    void AtomicReleaseTo(CRefBase& dest)
    {
        TObjectType* ptr = __atomic_exchange_n(&m_Ptr, (TObjectType*)0,
                                               __ATOMIC_SEQ_CST);
        if (ptr) {
            dest.Reset(ptr);
            Locker().Unlock(ptr);
        } else {
            dest.Reset();
        }
    }

    void Swap(CRefBase& ref) noexcept
    {
        TObjectType* ptr = m_Ptr;
        m_Ptr = ref.m_Ptr;
        ref.m_Ptr = ptr;
    }

    bool Empty(void) const noexcept    { return m_Ptr == 0; }
    bool NotEmpty(void) const noexcept { return m_Ptr != 0; }
    bool IsNull(void) const noexcept   { return m_Ptr == 0; }
    bool NotNull(void) const noexcept  { return m_Ptr != 0; }
    explicit operator bool(void) const noexcept { return m_Ptr != 0; }

    TObjectType* GetPointerOrNull(void) const noexcept { return m_Ptr; }
    TObjectType* GetPointer(void) const noexcept { return m_Ptr; }
    TObjectType* GetNonNullPointer(void) const
    {
        if ( !m_Ptr ) {
            CObject::ThrowNullPointerException();
        }
        return m_Ptr;
    }
    TObjectType& GetObject(void) const { return *GetNonNullPointer(); }
    TObjectType& operator*(void) const { return *GetNonNullPointer(); }
    TObjectType* operator->(void) const { return GetNonNullPointer(); }

    /// For the converting move; leaves this reference empty without
    /// touching the count.
    TObjectType* x_Detach(void) noexcept
    {
        TObjectType* ptr = m_Ptr;
        m_Ptr = 0;
        return ptr;
    }

protected:
    CRefBase(void) noexcept : m_Ptr(0) {}
    /// Takes over a pointer whose count is already owned.
    struct SAdopt {};
    CRefBase(TObjectType* ptr, SAdopt) noexcept : m_Ptr(ptr) {}
    ~CRefBase(void) { Reset(); }

    void x_LockFrom(TObjectType* ptr)
    {
        if (ptr) {
            Locker().Lock(ptr);
            m_Ptr = ptr;
        }
    }
    void x_MoveFrom(CRefBase& ref) noexcept
    {
        if (this != &ref) {
            TObjectType* old = m_Ptr;
            m_Ptr = ref.m_Ptr;
            ref.m_Ptr = 0;
            if (old) Locker().Unlock(old);
        }
    }

    TObjectType* m_Ptr;
};


/// Counted reference: a non-null pointer always owns one count.
template <class C, class Locker = CObjectCounterLocker>
class CRef : public CRefBase<C, Locker>
{
    typedef CRefBase<C, Locker> TBase;
    typedef typename TBase::SAdopt SAdopt;
public:
    using typename TBase::TObjectType;

    CRef(void) noexcept {}
    CRef(std::nullptr_t) noexcept {}
    explicit CRef(TObjectType* ptr) { this->x_LockFrom(ptr); }
    CRef(const CRef& ref) : TBase() { this->x_LockFrom(ref.m_Ptr); }
    CRef(CRef&& ref) noexcept : TBase(ref.x_Detach(), SAdopt()) {}
    template <class D>
    CRef(const CRef<D, Locker>& ref) { this->x_LockFrom(ref.GetPointerOrNull()); }
    template <class D>
    CRef(CRef<D, Locker>&& ref) noexcept : TBase(ref.x_Detach(), SAdopt()) {}

    CRef& operator=(const CRef& ref) { this->Reset(ref.m_Ptr); return *this; }
    CRef& operator=(CRef&& ref) noexcept { this->x_MoveFrom(ref); return *this; }
    template <class D>
    CRef& operator=(const CRef<D, Locker>& ref) { this->Reset(ref.GetPointerOrNull()); return *this; }
    CRef& operator=(TObjectType* ptr) { this->Reset(ptr); return *this; }
};


/// Counted reference to a const object.
template <class C, class Locker = CObjectCounterLocker>
class CConstRef : public CRefBase<const C, Locker>
{
    typedef CRefBase<const C, Locker> TBase;
    typedef typename TBase::SAdopt SAdopt;
public:
    using typename TBase::TObjectType;

    CConstRef(void) noexcept {}
    CConstRef(std::nullptr_t) noexcept {}
    explicit CConstRef(TObjectType* ptr) { this->x_LockFrom(ptr); }
    CConstRef(const CConstRef& ref) : TBase() { this->x_LockFrom(ref.m_Ptr); }
    CConstRef(CConstRef&& ref) noexcept : TBase(ref.x_Detach(), SAdopt()) {}
    template <class D>
    CConstRef(const CConstRef<D, Locker>& ref) { this->x_LockFrom(ref.GetPointerOrNull()); }
    template <class D>
    CConstRef(CConstRef<D, Locker>&& ref) noexcept : TBase(ref.x_Detach(), SAdopt()) {}
    template <class D>
    CConstRef(const CRef<D, Locker>& ref) { this->x_LockFrom(ref.GetPointerOrNull()); }
    template <class D>
    CConstRef(CRef<D, Locker>&& ref) noexcept : TBase(ref.x_Detach(), SAdopt()) {}

    CConstRef& operator=(const CConstRef& ref) { this->Reset(ref.m_Ptr); return *this; }
    CConstRef& operator=(CConstRef&& ref) noexcept { this->x_MoveFrom(ref); return *this; }
    template <class D>
    CConstRef& operator=(const CConstRef<D, Locker>& ref) { this->Reset(ref.GetPointerOrNull()); return *this; }
    template <class D>
    CConstRef& operator=(const CRef<D, Locker>& ref) { this->Reset(ref.GetPointerOrNull()); return *this; }
    CConstRef& operator=(TObjectType* ptr) { this->Reset(ptr); return *this; }
};


// Comparisons compare the pointers.
template <class C1, class L1, class C2, class L2>
inline bool operator==(const CRef<C1, L1>& r1, const CRef<C2, L2>& r2)
{ return r1.GetPointerOrNull() == r2.GetPointerOrNull(); }
template <class C1, class L1, class C2, class L2>
inline bool operator!=(const CRef<C1, L1>& r1, const CRef<C2, L2>& r2)
{ return r1.GetPointerOrNull() != r2.GetPointerOrNull(); }
template <class C1, class L1, class C2, class L2>
inline bool operator<(const CRef<C1, L1>& r1, const CRef<C2, L2>& r2)
{ return r1.GetPointerOrNull() < r2.GetPointerOrNull(); }

template <class C1, class L1, class C2, class L2>
inline bool operator==(const CConstRef<C1, L1>& r1, const CConstRef<C2, L2>& r2)
{ return r1.GetPointerOrNull() == r2.GetPointerOrNull(); }
template <class C1, class L1, class C2, class L2>
inline bool operator!=(const CConstRef<C1, L1>& r1, const CConstRef<C2, L2>& r2)
{ return r1.GetPointerOrNull() != r2.GetPointerOrNull(); }
template <class C1, class L1, class C2, class L2>
inline bool operator<(const CConstRef<C1, L1>& r1, const CConstRef<C2, L2>& r2)
{ return r1.GetPointerOrNull() < r2.GetPointerOrNull(); }

template <class C, class L>
inline bool operator==(const CRef<C, L>& r, std::nullptr_t) { return r.IsNull(); }
template <class C, class L>
inline bool operator!=(const CRef<C, L>& r, std::nullptr_t) { return r.NotNull(); }
template <class C, class L>
inline bool operator==(const CConstRef<C, L>& r, std::nullptr_t) { return r.IsNull(); }
template <class C, class L>
inline bool operator!=(const CConstRef<C, L>& r, std::nullptr_t) { return r.NotNull(); }

template <class C, class L>
inline bool operator==(const CRef<C, L>& r, const C* p) { return r.GetPointerOrNull() == p; }
template <class C, class L>
inline bool operator!=(const CRef<C, L>& r, const C* p) { return r.GetPointerOrNull() != p; }
template <class C, class L>
inline bool operator==(const CConstRef<C, L>& r, const C* p) { return r.GetPointerOrNull() == p; }
template <class C, class L>
inline bool operator!=(const CConstRef<C, L>& r, const C* p) { return r.GetPointerOrNull() != p; }

//////////////////////////////////////////////////////////////////////////////
// Shared values

/// An integer counter whose atomic add returns the new value.
class CAtomicCounter
{
public:
    typedef std::int64_t TValue;

    CAtomicCounter(TValue value = 0) : m_Value(value) {}
    CAtomicCounter(const CAtomicCounter&) = delete;
    CAtomicCounter& operator=(const CAtomicCounter&) = delete;

    TValue Get(void) const { return m_Value.load(); }
    void   Set(TValue value) { m_Value.store(value); }
    TValue Add(TValue delta) { return m_Value.fetch_add(delta) + delta; }

private:
    std::atomic<TValue> m_Value;
};

/// A counted object that owns one value, so that several holders can share
/// it through references.
template <class T>
class CObjectFor : public CObject
{
public:
    typedef T TObjectType;

    CObjectFor(void) : m_Data() {}
    explicit CObjectFor(const T& data) : m_Data(data) {}

    T&       GetData(void)       { return m_Data; }
    const T& GetData(void) const { return m_Data; }
    operator T&(void)             { return m_Data; }
    operator const T&(void) const { return m_Data; }

private:
    T m_Data;
};

//////////////////////////////////////////////////////////////////////////////
// Weak references
//
// A weak reference holds a counted reference to its object's proxy, never to
// the object.  The object's destruction clears the proxy, after which every
// weak reference still holding it yields nothing.

class CWeakObject;

/// Shared proxy of one weakly referenceable object.  All proxies share one
/// process-wide mutex, held only for a few instructions.
class CPtrToObjectProxy : public CObject
{
public:
    explicit CPtrToObjectProxy(CWeakObject* ptr);
    ~CPtrToObjectProxy(void);

    /// Forget the object; the proxy never becomes bound again.
    void Clear(void);

    /// The object with one reference added that the caller must remove, or
    /// null when it is gone or on its way to destruction.
    CObject* GetLockedObject(void);

    [[noreturn]] static void ReportIncompatibleType(const std::type_info& type);

private:
    friend class CWeakObject;

    CPtrToObjectProxy(const CPtrToObjectProxy&) = delete;
    CPtrToObjectProxy& operator=(const CPtrToObjectProxy&) = delete;

    // Both are changed only under the shared mutex; the weak pointer is
    // atomic for the one unlocked early test of GetLockedObject.
    CObject*                  m_Ptr;
    std::atomic<CWeakObject*> m_WeakPtr;
};


/// Base of objects that can be weakly referenced; use it through CObjectEx.
class CWeakObject
{
public:
    CWeakObject(void);
    /// A copy is a new object: it gets a proxy of its own.
    CWeakObject(const CWeakObject& src);
    virtual ~CWeakObject(void);

    CWeakObject& operator=(const CWeakObject&) { return *this; }

    /// The proxy for weak references; the object must be held by a CRef.
    CPtrToObjectProxy* GetPtrProxy(void) const;

    /// Cut off every existing weak reference; later ones work again.  Must
    /// not run concurrently with GetPtrProxy on the same object.
    void CleanWeakRefs(void) const;

private:
    mutable CRef<CPtrToObjectProxy> m_SelfPtrProxy;
};


/// CObject that can be weakly referenced.  The CWeakObject part goes first
/// at destruction, so weak references are cut off before anything of the
/// CObject part is torn down.
class CObjectEx : public CObject, public CWeakObject
{
public:
    CObjectEx(void) {}
    CObjectEx(const CObjectEx& src) : CObject(src), CWeakObject(src) {}
    virtual ~CObjectEx(void);

    CObjectEx& operator=(const CObjectEx&) { return *this; }
};


/// Weak locker of classes derived from CWeakObject (and CObject).  As the
/// locker of a strong CRef it counts like CObjectCounterLocker.
template <class C>
class CWeakObjectLocker : public CObjectCounterLocker
{
public:
    typedef C       TObjectType;
    typedef CRef<C> TRefType;

    static CPtrToObjectProxy* GetPtrProxy(TObjectType* object)
    {
        return object->GetPtrProxy();
    }

    /// A counted reference to the object that a proxy handed out.
    static TRefType GetRef(CObject* object)
    {
        return TRefType(static_cast<TObjectType*>(object));
    }
};


/// Weak locker of interfaces whose implementations derive from CObjectEx.
template <class Interface>
class CWeakInterfaceLocker : public CInterfaceObjectLocker<Interface>
{
public:
    typedef Interface                                          TObjectType;
    typedef CRef<Interface, CInterfaceObjectLocker<Interface> > TRefType;

    static CPtrToObjectProxy* GetPtrProxy(TObjectType* object)
    {
        const CWeakObject* weak = dynamic_cast<const CWeakObject*>(object);
        if ( !weak ) {
            CPtrToObjectProxy::ReportIncompatibleType(typeid(*object));
        }
        return weak->GetPtrProxy();
    }

    /// Empty when the object does not implement the interface.
    static TRefType GetRef(CObject* object)
    {
        return TRefType(dynamic_cast<TObjectType*>(object));
    }
};


/// Weak reference: names an object without keeping it alive.
template <class C, class Locker = CWeakObjectLocker<C> >
class CWeakRef
{
public:
    typedef C                           element_type;
    typedef C                           TObjectType;
    typedef Locker                      locker_type;
    typedef typename Locker::TRefType   TRefType;

    CWeakRef(void) {}
    CWeakRef(std::nullptr_t) {}
    explicit CWeakRef(TObjectType* ptr) { Reset(ptr); }
    CWeakRef(const TRefType& ref) { Reset(ref.GetPointerOrNull()); }

    CWeakRef& operator=(TObjectType* ptr) { Reset(ptr); return *this; }
    CWeakRef& operator=(const TRefType& ref)
    {
        Reset(ref.GetPointerOrNull());
        return *this;
    }

    void Reset(void) { m_Proxy.Reset(); }
    void Reset(TObjectType* ptr)
    {
        if (ptr) {
            m_Proxy.Reset(Locker::GetPtrProxy(ptr));
        } else {
            m_Proxy.Reset();
        }
    }
    void Reset(const TRefType& ref) { Reset(ref.GetPointerOrNull()); }

    /// A strong reference to the object, empty once it is gone.
    TRefType Lock(void) const
    {
        TRefType ref;
        if (m_Proxy.IsNull()) {
            return ref;
        }
        // The copy keeps the proxy alive should this reference be reset
        // from within the object's destruction.
        CRef<CPtrToObjectProxy> proxy(m_Proxy);
        if (CObject* object = proxy->GetLockedObject()) {
            try {
                ref = Locker::GetRef(object);
            }
            catch (...) {
                object->RemoveReference();
                throw;
            }
            object->RemoveReference();
        }
        return ref;
    }

    void Swap(CWeakRef& ref) { m_Proxy.Swap(ref.m_Proxy); }

    /// Same object (or both empty); a cut-off reference differs from a new
    /// one to the same object.
    bool operator==(const CWeakRef& ref) const { return m_Proxy == ref.m_Proxy; }
    bool operator!=(const CWeakRef& ref) const { return m_Proxy != ref.m_Proxy; }

private:
    CRef<CPtrToObjectProxy> m_Proxy;
};


/// Weak reference to an interface.
template <class Interface, class Locker = CWeakInterfaceLocker<Interface> >
class CWeakIRef : public CWeakRef<Interface, Locker>
{
    typedef CWeakRef<Interface, Locker> TParent;
public:
    typedef typename TParent::TObjectType TObjectType;
    typedef typename TParent::TRefType    TRefType;

    CWeakIRef(void) {}
    CWeakIRef(std::nullptr_t) {}
    explicit CWeakIRef(TObjectType* ptr) : TParent(ptr) {}
    CWeakIRef(const TRefType& ref) : TParent(ref) {}

    CWeakIRef& operator=(TObjectType* ptr)
    {
        TParent::Reset(ptr);
        return *this;
    }
    CWeakIRef& operator=(const TRefType& ref)
    {
        TParent::Reset(ref);
        return *this;
    }
};

} // namespace vorn

#endif // CORELIB___VORNOBJ__HPP
