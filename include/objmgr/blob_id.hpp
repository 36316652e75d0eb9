#ifndef OBJMGR___BLOB_ID__HPP
#define OBJMGR___BLOB_ID__HPP

/// @file blob_id.hpp
/// A loader's identity of one blob (a top-level entry) and its map key.

#include <corelib/vornobj.hpp>
#include <corelib/vornstr.hpp>

#include <string>
#include <typeinfo>

namespace vorn {
namespace objects {

class CBlobId : public CObject
{
public:
    virtual ~CBlobId(void) {}
    virtual std::string ToString(void) const = 0;
    virtual bool operator<(const CBlobId& id) const = 0;
    virtual bool operator==(const CBlobId& id) const
    { return !(*this < id) && !(id < *this); }
    bool operator!=(const CBlobId& id) const { return !(*this == id); }
    /// Orders ids of different classes by their classes.
    bool LessByTypeId(const CBlobId& id2) const
    { return typeid(*this).before(typeid(id2)); }
};

/// The text form of a value for CBlobIdFor.
template<class Value>
struct PConvertToString
{
    std::string operator()(const Value& v) const { return std::to_string(v); }
};

template<>
struct PConvertToString<const void*>
{
    std::string operator()(const void* v) const { return NStr::PtrToString(v); }
};

template<>
struct PConvertToString<std::string>
{
    std::string operator()(const std::string& v) const { return v; }
};

template<class Value, class Converter = PConvertToString<Value> >
class CBlobIdFor : public CBlobId
{
public:
    typedef Value value_type;
    explicit CBlobIdFor(const value_type& v) : m_Value(v) {}
    const value_type& GetValue(void) const { return m_Value; }

    std::string ToString(void) const override { return Converter()(m_Value); }
    // Ids of one class compare by value; an id of the same class is one
    // of this, so the types alone decide, without a cast to look.
    bool operator<(const CBlobId& id) const override
    {
        if (typeid(*this) == typeid(id)) {
            return x_Less(m_Value, static_cast<const CBlobIdFor&>(id).m_Value);
        }
        return LessByTypeId(id);
    }
    bool operator==(const CBlobId& id) const override
    {
        return typeid(*this) == typeid(id)
               && m_Value == static_cast<const CBlobIdFor&>(id).m_Value;
    }

private:
    template<class T>
    static bool x_Less(const T& a, const T& b) { return a < b; }
    // addresses compare as unsigned numbers
    static bool x_Less(const void* a, const void* b)
    { return reinterpret_cast<uintptr_t>(a) < reinterpret_cast<uintptr_t>(b); }

    value_type m_Value;
};

typedef CBlobIdFor<const void*> CBlobIdPtr;
typedef CBlobIdFor<int>         CBlobIdInt;

/// The key of ordered containers of blob ids; an empty key must not be
/// compared.
class CBlobIdKey
{
public:
    CBlobIdKey(void) {}
    CBlobIdKey(const CBlobId* id) : m_Id(id) {}
    CBlobIdKey(const CConstRef<CBlobId>& id) : m_Id(id) {}

    const CBlobId& operator*(void) const { return *m_Id; }
    const CBlobId* operator->(void) const { return m_Id.GetNonNullPointer(); }
    const CBlobId* GetPointerOrNull(void) const { return m_Id.GetPointerOrNull(); }
    explicit operator bool(void) const { return m_Id.NotNull(); }
    std::string ToString(void) const { return m_Id->ToString(); }

    bool operator<(const CBlobIdKey& id) const { return *m_Id < *id.m_Id; }
    bool operator==(const CBlobIdKey& id) const { return *m_Id == *id.m_Id; }
    bool operator!=(const CBlobIdKey& id) const { return !(*this == id); }

private:
    CConstRef<CBlobId> m_Id;
};

} // namespace objects
} // namespace vorn

#endif
