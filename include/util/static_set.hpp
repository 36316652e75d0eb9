#ifndef UTIL___STATIC_SET__HPP
#define UTIL___STATIC_SET__HPP

/// @file static_set.hpp
/// Read-only sorted sets and maps built once, at start-up, from constant
/// arrays declared in the source.

#include <corelib/vornmtx.hpp>
#include <corelib/tempstr.hpp>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <strings.h>
#include <type_traits>
#include <typeinfo>
#include <utility>

namespace vorn {

namespace NStaticArray {

/// Converts one declared element into one stored element.
class IObjectConverter
{
public:
    virtual ~IObjectConverter(void);
    virtual const std::type_info& GetSrcTypeInfo(void) const = 0;
    virtual const std::type_info& GetDstTypeInfo(void) const = 0;
    virtual size_t GetSrcTypeSize(void) const = 0;
    virtual size_t GetDstTypeSize(void) const = 0;
    /// Constructs the destination in raw memory at `dst`.
    virtual void Convert(void* dst, const void* src) const = 0;
    /// Destroys the destination in place.
    virtual void Destroy(void* dst) const = 0;
};

enum ECopyWarn {
    eCopyWarn_default = 0,   ///< follow STATIC_ARRAY_COPY_WARNING
    eCopyWarn_show    = 1,
    eCopyWarn_hide    = 2
};

template<class DstType, class SrcType>
class CObjectConverterBase : public IObjectConverter
{
public:
    const std::type_info& GetSrcTypeInfo(void) const override { return typeid(SrcType); }
    const std::type_info& GetDstTypeInfo(void) const override { return typeid(DstType); }
    size_t GetSrcTypeSize(void) const override { return sizeof(SrcType); }
    size_t GetDstTypeSize(void) const override { return sizeof(DstType); }
    void Destroy(void* dst) const override { static_cast<DstType*>(dst)->~DstType(); }
};

/// Constructs the destination from the source (a null string pointer
/// cannot become an owned string: that fails as the string type does).
template<class DstType, class SrcType = DstType>
class CSimpleConverter : public CObjectConverterBase<DstType, SrcType>
{
public:
    void Convert(void* dst, const void* src) const override
    {
        new (dst) DstType(*static_cast<const SrcType*>(src));
    }
};

template<class DstType, class SrcType>
class CPairConverter : public CObjectConverterBase<DstType, SrcType>
{
public:
    void Convert(void* dst, const void* src) const override
    {
        const SrcType& s = *static_cast<const SrcType*>(src);
        typedef typename std::remove_const<typename DstType::first_type>::type TFirst;
        typedef typename DstType::second_type TSecond;
        // both members are built in raw storage, so the pair's own
        // constructor runs only once both succeeded
        alignas(TFirst) unsigned char first[sizeof(TFirst)];
        new (first) TFirst(s.first);
        TFirst* f = reinterpret_cast<TFirst*>(first);
        try {
            new (dst) DstType(std::move(*f), TSecond(s.second));
        } catch (...) {
            f->~TFirst();
            throw;
        }
        f->~TFirst();
    }
};

/// Builds and owns a converted array until the owner takes it over.
class CArrayHolder
{
public:
    explicit CArrayHolder(IObjectConverter* converter) noexcept
        : m_Converter(converter), m_ArrayPtr(0), m_ElementCount(0) {}
    ~CArrayHolder(void);

    /// Builds `count` elements from the declared array at `src`; `file`
    /// and `line` name the declaration (they locate the warning).
    void Convert(const void* src, size_t count,
                 const char* file, int line, ECopyWarn warn);

    void* GetArrayPtr(void) const { return m_ArrayPtr; }
    size_t GetElementCount(void) const { return m_ElementCount; }
    /// The owner has taken the array: the holder keeps only the converter.
    void ReleaseArray(void) { m_ArrayPtr = 0; m_ElementCount = 0; }

private:
    CArrayHolder(const CArrayHolder&) = delete;
    CArrayHolder& operator=(const CArrayHolder&) = delete;

    IObjectConverter* m_Converter;
    void*             m_ArrayPtr;
    size_t            m_ElementCount;
};

void ReportUnsafeStaticType(const char* type_name, const char* file, int line);
/// Fatal: ends the program.
void ReportIncorrectOrder(size_t curr_index, const char* file, int line);

/// A converter for (stored, declared) element types.
template<class DstType, class SrcType>
struct SConverterFor
{
    static IObjectConverter* New(void) { return new CSimpleConverter<DstType, SrcType>; }
};
template<class D1, class D2, class S1, class S2>
struct SConverterFor<std::pair<D1, D2>, std::pair<S1, S2> >
{
    static IObjectConverter* New(void)
    {
        return new CPairConverter<std::pair<D1, D2>, std::pair<S1, S2> >;
    }
};

} // namespace NStaticArray


/// The plain structure in which maps are declared.
template<class KeyType, class ValueType>
struct SStaticPair
{
    typedef KeyType   first_type;
    typedef ValueType second_type;
    KeyType   first;
    ValueType second;
};

namespace NStaticArray {
template<class D1, class D2, class S1, class S2>
struct SConverterFor<std::pair<D1, D2>, SStaticPair<S1, S2> >
{
    static IObjectConverter* New(void)
    {
        return new CPairConverter<std::pair<D1, D2>, SStaticPair<S1, S2> >;
    }
};
} // namespace NStaticArray


namespace NStaticArray {
// Ordering of texts of any string-like kind by a comparison of the common
// prefix (memcmp-like) and then by length.
template<int (*Cmp)(const char*, const char*, size_t)>
struct PTextLess
{
    template<class A, class B>
    bool operator()(const A& a, const B& b) const
    {
        CTempString x(a), y(b);
        size_t n = std::min(x.size(), y.size());
        int c = n ? Cmp(x.data(), y.data(), n) : 0;
        return c ? c < 0 : x.size() < y.size();
    }
};
inline int CompareBytes(const char* a, const char* b, size_t n) { return memcmp(a, b, n); }
inline int CompareNocase(const char* a, const char* b, size_t n) { return strncasecmp(a, b, n); }
} // namespace NStaticArray

/// Case-sensitive ordering of texts.
struct PCase_Generic : NStaticArray::PTextLess<&NStaticArray::CompareBytes> {};
/// Case-insensitive ordering of texts.
struct PNocase_Generic : NStaticArray::PTextLess<&NStaticArray::CompareNocase> {};

template<class KeyValueGetter, class KeyCompare>
class CStaticArraySearchBase
{
public:
    typedef typename KeyValueGetter::value_type value_type;
    typedef typename KeyValueGetter::key_type   key_type;
    typedef const value_type*                   const_iterator;
    typedef size_t                              size_type;

    /// Builds from a declared array of `count` elements of `SrcType`.
    template<class SrcType>
    CStaticArraySearchBase(const SrcType* array, size_t count,
                           const char* file, int line,
                           NStaticArray::ECopyWarn warn = NStaticArray::eCopyWarn_default)
        : m_Begin(0), m_End(0), m_Deallocate(0)
    {
        NStaticArray::CArrayHolder holder(
            NStaticArray::SConverterFor<value_type, SrcType>::New());
        holder.Convert(array, count, file, line, warn);
        const value_type* begin =
            static_cast<const value_type*>(holder.GetArrayPtr());
        for (size_t i = 1; i < count; ++i) {
            if (!m_Compare(KeyValueGetter::get_key(begin[i - 1]),
                           KeyValueGetter::get_key(begin[i]))) {
                NStaticArray::ReportIncorrectOrder(i, file, line);
            }
        }
        CFastMutexGuard guard(sx_InitMutex);
        if (!m_Begin) {
            m_Begin = begin;
            m_End = begin + count;
            m_Deallocate = x_Deallocate;
            holder.ReleaseArray();
        }
    }
    ~CStaticArraySearchBase(void)
    {
        if (m_Deallocate) {
            m_Deallocate(*this);
        }
    }

    const_iterator begin(void) const { return m_Begin; }
    const_iterator end(void) const { return m_End; }
    bool empty(void) const { return m_Begin == m_End; }
    size_type size(void) const { return m_End - m_Begin; }

    const_iterator lower_bound(const key_type& key) const
    {
        return std::lower_bound(m_Begin, m_End, key,
            [this](const value_type& v, const key_type& k) {
                return m_Compare(KeyValueGetter::get_key(v), k);
            });
    }
    const_iterator find(const key_type& key) const
    {
        const_iterator it = lower_bound(key);
        if (it == m_End  ||  m_Compare(key, KeyValueGetter::get_key(*it))) {
            return m_End;
        }
        return it;
    }
    size_type count(const key_type& key) const { return find(key) != m_End; }

private:
    CStaticArraySearchBase(const CStaticArraySearchBase&) = delete;
    CStaticArraySearchBase& operator=(const CStaticArraySearchBase&) = delete;

    static void x_Deallocate(CStaticArraySearchBase& self)
    {
        const value_type* begin;
        const value_type* end;
        {
            CFastMutexGuard guard(sx_InitMutex);
            begin = self.m_Begin;
            end = self.m_End;
            self.m_Begin = self.m_End = 0;
        }
        if (begin) {
            for (const value_type* p = end; p != begin; ) {
                (--p)->~value_type();
            }
            free(const_cast<value_type*>(begin));
        }
    }

    const value_type* m_Begin;
    const value_type* m_End;
    void (*m_Deallocate)(CStaticArraySearchBase&);
    KeyCompare        m_Compare;
    static SSystemFastMutex sx_InitMutex;
};

template<class KeyValueGetter, class KeyCompare>
SSystemFastMutex CStaticArraySearchBase<KeyValueGetter, KeyCompare>::sx_InitMutex
    = STATIC_FAST_MUTEX_INITIALIZER;

namespace NStaticArray {
template<class KeyType>
struct PKeyValueSelf
{
    typedef KeyType key_type;
    typedef KeyType value_type;
    static const key_type& get_key(const value_type& v) { return v; }
};
template<class PairType>
struct PKeyValuePair
{
    typedef PairType                              value_type;
    typedef typename PairType::first_type         key_type;
    static const key_type& get_key(const value_type& v) { return v.first; }
};
} // namespace NStaticArray

template<class KeyType, class KeyCompare = std::less<KeyType> >
class CStaticArraySet
    : public CStaticArraySearchBase<NStaticArray::PKeyValueSelf<KeyType>, KeyCompare>
{
    typedef CStaticArraySearchBase<NStaticArray::PKeyValueSelf<KeyType>, KeyCompare> TBase;
public:
    using TBase::TBase;
};

template<class KeyType, class ValueType, class KeyCompare = std::less<KeyType> >
class CStaticArrayMap
    : public CStaticArraySearchBase<
          NStaticArray::PKeyValuePair<std::pair<KeyType, ValueType> >, KeyCompare>
{
    typedef CStaticArraySearchBase<
        NStaticArray::PKeyValuePair<std::pair<KeyType, ValueType> >, KeyCompare> TBase;
public:
    typedef ValueType mapped_type;
    using TBase::TBase;
};

/// Declares `Var`, a static sorted set or map built from the constant
/// array `Array`; the declaration's place locates any warning.
#define DEFINE_STATIC_ARRAY_MAP(Type, Var, Array)                       \
    static const Type Var((Array), sizeof(Array) / sizeof((Array)[0]),  \
                          __FILE__, __LINE__)

} // namespace vorn

#endif // UTIL___STATIC_SET__HPP
