/*
 * Lets code refer to a type description before it has been built, and caches descriptions derived
 * from other ones. A CTypeRef starts with a ready pointer, a getter, or a counted source that
 * applies a getter to further references; m_Getter names the function for the current state. The
 * first successful resolution stores the pointer and switches m_Getter to sx_GetReturn, after
 * which no lock is needed. State changes of unresolved references happen under GetTypeInfoMutex(),
 * and the pointer is always stored before the getter that announces it.
 */
#include <serial/impl/typeref.hpp>
#include <serial/impl/typeinfo.hpp>
#include <serial/exception.hpp>

namespace vorn {

// CTypeRef deletes its one- and two-argument sources through a pointer to this base, which calls
// for a virtual destructor.
CTypeInfoSource::~CTypeInfoSource(void)
{
}

CTypeRef::CTypeRef(void)
    : m_Getter(sx_GetAbort), m_ReturnData(0), m_GetProcData(0), m_ResolveData(0)
{
}

CTypeRef::CTypeRef(TTypeInfo typeInfo)
    : m_Getter(sx_GetReturn), m_ReturnData(typeInfo), m_GetProcData(0),
      m_ResolveData(0)
{
}

CTypeRef::CTypeRef(TTypeInfoGetter getter)
    : m_Getter(sx_GetProc), m_ReturnData(0), m_GetProcData(getter),
      m_ResolveData(0)
{
}

// Nothing is resolved here: the getter and a copy of the argument wait in the source until first
// use. The counting in Unref() expects a new source to start with one reference, the one held by
// this object.
CTypeRef::CTypeRef(TTypeInfoGetter1 getter, const CTypeRef& arg)
    : m_Getter(sx_GetResolve), m_ReturnData(0), m_GetProcData(0),
      m_ResolveData(new CGet1TypeInfoSource(getter, arg))
{
}

CTypeRef::CTypeRef(TTypeInfoGetter2 getter, const CTypeRef& arg1,
                   const CTypeRef& arg2)
    : m_Getter(sx_GetResolve), m_ReturnData(0), m_GetProcData(0),
      m_ResolveData(new CGet2TypeInfoSource(getter, arg1, arg2))
{
}

// The second argument is itself a deferred call, so the result will be getter(arg1,
// getter2(arg2)).
CTypeRef::CTypeRef(TTypeInfoGetter2 getter, const CTypeRef& arg1,
                   TTypeInfoGetter1 getter2, const CTypeRef& arg2)
    : m_Getter(sx_GetResolve), m_ReturnData(0), m_GetProcData(0),
      m_ResolveData(new CGet2TypeInfoSource(getter, arg1,
                                            CTypeRef(getter2, arg2)))
{
}

CTypeRef::CTypeRef(TTypeInfoGetter2 getter, TTypeInfoGetter1 getter1,
                   const CTypeRef& arg1, const CTypeRef& arg2)
    : m_Getter(sx_GetResolve), m_ReturnData(0), m_GetProcData(0),
      m_ResolveData(new CGet2TypeInfoSource(getter, CTypeRef(getter1, arg1),
                                            arg2))
{
}

// Both arguments are deferred calls, giving getter(getter1(arg1), getter2(arg2)) on first use.
CTypeRef::CTypeRef(TTypeInfoGetter2 getter, TTypeInfoGetter1 getter1,
                   const CTypeRef& arg1, TTypeInfoGetter1 getter2,
                   const CTypeRef& arg2)
    : m_Getter(sx_GetResolve), m_ReturnData(0), m_GetProcData(0),
      m_ResolveData(new CGet2TypeInfoSource(getter, CTypeRef(getter1, arg1),
                                            CTypeRef(getter2, arg2)))
{
}

// Starts in the empty state because Assign() overwrites the fields without releasing anything.
CTypeRef::CTypeRef(const CTypeRef& typeRef)
    : m_Getter(sx_GetAbort), m_ReturnData(0), m_GetProcData(0), m_ResolveData(0)
{
    Assign(typeRef);
}

CTypeRef& CTypeRef::operator=(const CTypeRef& typeRef)
{
    // On self-assignment, Unref() would drop the very source that Assign() is about to copy.
    if (this != &typeRef) {
        Unref();
        Assign(typeRef);
    }
    return *this;
}

CTypeRef::~CTypeRef(void)
{
    Unref();
}

// Precondition: this object holds no source, either because it is new or because Unref() has just
// run.
void CTypeRef::Assign(const CTypeRef& typeRef)
{
    // A resolved reference no longer changes through use, so its pointer can be copied without the
    // mutex.
    TTypeInfo ret = typeRef.m_ReturnData.load(std::memory_order_acquire);
    if (ret) {
        m_ReturnData.store(ret, std::memory_order_release);
        m_Getter.store(sx_GetReturn, std::memory_order_release);
        return;
    }
    // The lock keeps another thread from resolving typeRef and deleting its source between reading
    // the getter and raising the count.
    CMutexGuard guard(GetTypeInfoMutex());
    // typeRef may have been resolved since the unlocked check. The getter is then sx_GetReturn,
    // and the pointer copied next is all that is needed.
    TGetProc getter = typeRef.m_Getter.load(std::memory_order_acquire);
    m_ReturnData.store(typeRef.m_ReturnData.load(std::memory_order_acquire),
                       std::memory_order_release);
    if (getter == sx_GetProc) {
        m_GetProcData = typeRef.m_GetProcData;
    } else if (getter == sx_GetResolve) {
        m_ResolveData = typeRef.m_ResolveData;
        m_ResolveData->m_RefCount.fetch_add(1);
    }
    // Stored last, so that a thread which sees the new getter also sees the data it works on.
    m_Getter.store(getter, std::memory_order_release);
}

void CTypeRef::Unref(void)
{
    if (m_Getter.load(std::memory_order_acquire) == sx_GetResolve) {
        CMutexGuard guard(GetTypeInfoMutex());
        // Checked again under the lock, because another thread may have resolved the reference and
        // given up the source in between.
        if (m_Getter.load(std::memory_order_acquire) == sx_GetResolve) {
            m_Getter.store(sx_GetAbort, std::memory_order_release);
            // fetch_sub() returns the count before the decrement. With two holders the first gets
            // 2 and leaves the source alone, and the second gets 1 and deletes it.
            if (m_ResolveData->m_RefCount.fetch_sub(1) == 1) {
                delete m_ResolveData;
            }
            m_ResolveData = 0;
        }
    }
    m_ReturnData.store(0, std::memory_order_release);
    m_Getter.store(sx_GetAbort, std::memory_order_release);
}

TTypeInfo CTypeRef::sx_GetAbort(const CTypeRef& typeRef)
{
    CMutexGuard guard(GetTypeInfoMutex());
    TGetProc getter = typeRef.m_Getter.load(std::memory_order_acquire);
    // Another thread may have assigned the reference before the lock was obtained. The new getter
    // then runs with the mutex held and may lock it once more.
    if (getter != sx_GetAbort) {
        return getter(typeRef);
    }
    SERIAL_THROW(eFail, "uninitialized type ref");
}

TTypeInfo CTypeRef::sx_GetReturn(const CTypeRef& typeRef)
{
    return typeRef.m_ReturnData.load(std::memory_order_acquire);
}

TTypeInfo CTypeRef::sx_GetProc(const CTypeRef& typeRef)
{
    CMutexGuard guard(GetTypeInfoMutex());
    TGetProc getter = typeRef.m_Getter.load(std::memory_order_acquire);
    if (getter != sx_GetProc) {
        return getter(typeRef);
    }
    // Called under the mutex, so threads racing for the first use do not both call the getter. If
    // it returns null, the state is unchanged and a later use tries again.
    TTypeInfo typeInfo = typeRef.m_GetProcData();
    if ( !typeInfo ) {
        SERIAL_THROW(eFail, "cannot resolve type ref");
    }
    typeRef.m_ReturnData.store(typeInfo, std::memory_order_release);
    typeRef.m_Getter.store(sx_GetReturn, std::memory_order_release);
    return typeInfo;
}

TTypeInfo CTypeRef::sx_GetResolve(const CTypeRef& typeRef)
{
    CMutexGuard guard(GetTypeInfoMutex());
    TGetProc getter = typeRef.m_Getter.load(std::memory_order_acquire);
    if (getter != sx_GetResolve) {
        return getter(typeRef);
    }
    // Resolves the argument references too, each of which may enter the mutex again.
    TTypeInfo typeInfo = typeRef.m_ResolveData->GetTypeInfo();
    if ( !typeInfo ) {
        SERIAL_THROW(eFail, "cannot resolve type ref");
    }
    // The source is released only after success. Other copies that share it keep it and call its
    // getter on their own first use, with the arguments already resolved.
    if (typeRef.m_ResolveData->m_RefCount.fetch_sub(1) == 1) {
        delete typeRef.m_ResolveData;
    }
    typeRef.m_ResolveData = 0;
    typeRef.m_ReturnData.store(typeInfo, std::memory_order_release);
    typeRef.m_Getter.store(sx_GetReturn, std::memory_order_release);
    return typeInfo;
}


CGet1TypeInfoSource::CGet1TypeInfoSource(TTypeInfoGetter1 getter,
                                         const CTypeRef& arg)
    : m_Getter(getter), m_Argument(arg)
{
}

CGet1TypeInfoSource::~CGet1TypeInfoSource(void)
{
}

TTypeInfo CGet1TypeInfoSource::GetTypeInfo(void)
{
    return m_Getter(m_Argument.Get());
}

CGet2TypeInfoSource::CGet2TypeInfoSource(TTypeInfoGetter2 getter,
                                         const CTypeRef& arg1,
                                         const CTypeRef& arg2)
    : m_Getter(getter), m_Argument1(arg1), m_Argument2(arg2)
{
}

CGet2TypeInfoSource::~CGet2TypeInfoSource(void)
{
}

TTypeInfo CGet2TypeInfoSource::GetTypeInfo(void)
{
    // C++ leaves the order of the two Get() calls open, so neither argument may rely on the other
    // being resolved first.
    return m_Getter(m_Argument1.Get(), m_Argument2.Get());
}


// Calls func only while the slot for the key is null. A null result is not remembered as an
// answer, so the next request calls func again.
template<class TFunc>
TTypeInfo CTypeInfoMap::x_Get(TTypeInfo key, TFunc func)
{
    TTypeInfo& slot = m_Map[key];
    if ( !slot ) {
        slot = func(key);
    }
    return slot;
}

TTypeInfo CTypeInfoMap::GetTypeInfo(TTypeInfo key, TTypeInfoGetter1 func)
{
    return x_Get(key, func);
}

// A separate overload is needed because a pointer to a function returning CTypeInfo* does not
// convert to one returning TTypeInfo, although the results themselves do.
TTypeInfo CTypeInfoMap::GetTypeInfo(TTypeInfo key, CTypeInfo* (*func)(TTypeInfo))
{
    return x_Get(key, func);
}

// The order of the arguments matters: the pairs (A, B) and (B, A) have separate slots and may get
// different types.
template<class TFunc>
TTypeInfo CTypeInfoMap2::x_Get(TTypeInfo arg1, TTypeInfo arg2, TFunc func)
{
    TTypeInfo& slot = m_Map[arg1][arg2];
    if ( !slot ) {
        slot = func(arg1, arg2);
    }
    return slot;
}

TTypeInfo CTypeInfoMap2::GetTypeInfo(TTypeInfo arg1, TTypeInfo arg2,
                                     TTypeInfoGetter2 func)
{
    return x_Get(arg1, arg2, func);
}

TTypeInfo CTypeInfoMap2::GetTypeInfo(TTypeInfo arg1, TTypeInfo arg2,
                                     CTypeInfo* (*func)(TTypeInfo, TTypeInfo))
{
    return x_Get(arg1, arg2, func);
}

} // namespace vorn
