#ifndef CORELIB___VORN_AUTOPTR__HPP
#define CORELIB___VORN_AUTOPTR__HPP

/// @file vorn_autoptr.hpp
/// An owning pointer with an ownership flag.

#include <corelib/vorn_ownership.hpp>

namespace vorn {

template <class X>
struct Deleter
{
    static void Delete(X* object) { delete object; }
};

template <class X>
struct ArrayDeleter
{
    static void Delete(X* object) { delete[] object; }
};

/// Holds a pointer and whether it owns the object.  Copying or moving hands
/// the ownership to the new pointer: the source keeps the address but no
/// longer owns it, so the object is deleted once, by its last owner.
template <class X, class Del = Deleter<X> >
class AutoPtr
{
public:
    typedef X element_type;

    AutoPtr(element_type* p = 0, EVornOwnership own = eTakeOwnership)
        : m_Ptr(p), m_Owned(p != 0  &&  own == eTakeOwnership) {}
    AutoPtr(const AutoPtr& p) : m_Ptr(p.m_Ptr), m_Owned(p.x_GiveUp()) {}
    AutoPtr(AutoPtr&& p) noexcept : m_Ptr(p.m_Ptr), m_Owned(p.x_GiveUp()) {}
    ~AutoPtr(void) { reset(); }

    AutoPtr& operator=(const AutoPtr& p)
    {
        if (this != &p) {
            bool owned = p.x_GiveUp();
            reset(p.m_Ptr, owned ? eTakeOwnership : eNoOwnership);
        }
        return *this;
    }
    AutoPtr& operator=(AutoPtr&& p) noexcept
    {
        return *this = static_cast<const AutoPtr&>(p);
    }
    AutoPtr& operator=(element_type* p)
    {
        reset(p);
        return *this;
    }

    element_type& operator*(void) const { return *m_Ptr; }
    element_type* operator->(void) const { return m_Ptr; }
    element_type* get(void) const { return m_Ptr; }
    explicit operator bool(void) const { return m_Ptr != 0; }
    bool IsOwned(void) const { return m_Owned; }

    /// Gives the ownership up; the address stays.
    element_type* release(void)
    {
        m_Owned = false;
        return m_Ptr;
    }
    /// Deletes the object held when it is owned and another one is given;
    /// the same object again only changes the ownership.
    void reset(element_type* p = 0, EVornOwnership own = eTakeOwnership)
    {
        if (m_Ptr != p) {
            if (m_Ptr  &&  m_Owned) {
                m_Owned = false;
                Del::Delete(m_Ptr);
            }
            m_Ptr = p;
        }
        m_Owned = p != 0  &&  own == eTakeOwnership;
    }

private:
    bool x_GiveUp(void) const
    {
        bool owned = m_Owned;
        m_Owned = false;
        return owned;
    }

    element_type* m_Ptr;
    mutable bool  m_Owned;
};

} // namespace vorn

#endif // CORELIB___VORN_AUTOPTR__HPP
