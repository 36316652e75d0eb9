#ifndef SERIAL___IMPL___TYPEREF__HPP
#define SERIAL___IMPL___TYPEREF__HPP

/// @file typeref.hpp
/// Lazily resolved references between type descriptions, and the caches of
/// descriptions built from other descriptions.

#include <serial/serialdef.hpp>
#include <atomic>
#include <map>

namespace vorn {

class CTypeRef;

/// Something that can produce a description when first asked.
class CTypeInfoSource
{
public:
    CTypeInfoSource(void) : m_RefCount(1) {}
    virtual ~CTypeInfoSource(void);
    virtual TTypeInfo GetTypeInfo(void) = 0;

    std::atomic<Int8> m_RefCount;

private:
    CTypeInfoSource(const CTypeInfoSource&) = delete;
    CTypeInfoSource& operator=(const CTypeInfoSource&) = delete;
};


/// A reference to a description, resolved on first use under the
/// type-information mutex.  A resolved reference is read without a lock:
/// the resolved type is published before the getter changes.
class CTypeRef
{
public:
    CTypeRef(void);
    CTypeRef(TTypeInfo typeInfo);
    CTypeRef(TTypeInfoGetter getter);
    CTypeRef(TTypeInfoGetter1 getter, const CTypeRef& arg);
    CTypeRef(TTypeInfoGetter2 getter, const CTypeRef& arg1, const CTypeRef& arg2);
    CTypeRef(TTypeInfoGetter2 getter, const CTypeRef& arg1,
             TTypeInfoGetter1 getter2, const CTypeRef& arg2);
    CTypeRef(TTypeInfoGetter2 getter, TTypeInfoGetter1 getter1,
             const CTypeRef& arg1, const CTypeRef& arg2);
    CTypeRef(TTypeInfoGetter2 getter, TTypeInfoGetter1 getter1,
             const CTypeRef& arg1, TTypeInfoGetter1 getter2,
             const CTypeRef& arg2);
    CTypeRef(const CTypeRef& typeRef);
    CTypeRef& operator=(const CTypeRef& typeRef);
    ~CTypeRef(void);

    TTypeInfo Get(void) const
    {
        TTypeInfo ret = m_ReturnData.load(std::memory_order_acquire);
        if ( !ret ) {
            ret = m_Getter.load(std::memory_order_acquire)(*this);
        }
        return ret;
    }

    bool IsResolved(void) const
    { return m_ReturnData.load(std::memory_order_acquire) != 0; }

private:
    typedef TTypeInfo (*TGetProc)(const CTypeRef&);

    void Assign(const CTypeRef& typeRef);
    void Unref(void);

    static TTypeInfo sx_GetAbort(const CTypeRef& typeRef);
    static TTypeInfo sx_GetReturn(const CTypeRef& typeRef);
    static TTypeInfo sx_GetProc(const CTypeRef& typeRef);
    static TTypeInfo sx_GetResolve(const CTypeRef& typeRef);

    mutable std::atomic<TGetProc>  m_Getter;
    mutable std::atomic<TTypeInfo> m_ReturnData;
    // Changed and read only under the type-information mutex.
    mutable TTypeInfoGetter  m_GetProcData;
    mutable CTypeInfoSource* m_ResolveData;
};


class CGet1TypeInfoSource : public CTypeInfoSource
{
public:
    CGet1TypeInfoSource(TTypeInfoGetter1 getter, const CTypeRef& arg);
    ~CGet1TypeInfoSource(void);
    virtual TTypeInfo GetTypeInfo(void);
private:
    TTypeInfoGetter1 m_Getter;
    CTypeRef         m_Argument;
};

class CGet2TypeInfoSource : public CTypeInfoSource
{
public:
    CGet2TypeInfoSource(TTypeInfoGetter2 getter, const CTypeRef& arg1,
                        const CTypeRef& arg2);
    ~CGet2TypeInfoSource(void);
    virtual TTypeInfo GetTypeInfo(void);
private:
    TTypeInfoGetter2 m_Getter;
    CTypeRef         m_Argument1;
    CTypeRef         m_Argument2;
};


/// One description per argument description.  No lock of its own: every
/// user holds the type-information mutex.
class CTypeInfoMap
{
public:
    CTypeInfoMap(void) {}
    ~CTypeInfoMap(void) {}

    TTypeInfo GetTypeInfo(TTypeInfo key, TTypeInfoGetter1 func);
    TTypeInfo GetTypeInfo(TTypeInfo key, CTypeInfo* (*func)(TTypeInfo));

private:
    CTypeInfoMap(const CTypeInfoMap&) = delete;
    CTypeInfoMap& operator=(const CTypeInfoMap&) = delete;
    template<class TFunc> TTypeInfo x_Get(TTypeInfo key, TFunc func);
    std::map<TTypeInfo, TTypeInfo> m_Map;
};

class CTypeInfoMap2
{
public:
    CTypeInfoMap2(void) {}
    ~CTypeInfoMap2(void) {}

    TTypeInfo GetTypeInfo(TTypeInfo arg1, TTypeInfo arg2, TTypeInfoGetter2 func);
    TTypeInfo GetTypeInfo(TTypeInfo arg1, TTypeInfo arg2,
                          CTypeInfo* (*func)(TTypeInfo, TTypeInfo));

private:
    CTypeInfoMap2(const CTypeInfoMap2&) = delete;
    CTypeInfoMap2& operator=(const CTypeInfoMap2&) = delete;
    template<class TFunc> TTypeInfo x_Get(TTypeInfo arg1, TTypeInfo arg2, TFunc func);
    std::map<TTypeInfo, std::map<TTypeInfo, TTypeInfo> > m_Map;
};

} // namespace vorn

#endif
