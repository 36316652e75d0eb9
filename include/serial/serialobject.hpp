#ifndef SERIAL___SERIALOBJECT__HPP
#define SERIAL___SERIALOBJECT__HPP

/// @file serialobject.hpp
/// The base of every data-object class.

#include <corelib/vornobj.hpp>
#include <serial/serialdef.hpp>

namespace vorn {

class CSerialObject : public CObject
{
public:
    CSerialObject(void);
    virtual ~CSerialObject(void);

    virtual TTypeInfo GetThisTypeInfo(void) const = 0;
    /// Deep or shallow copy of an object of the same type (or of the type
    /// an alias names).
    virtual void Assign(const CSerialObject& source,
                        ESerialRecursionMode how = eRecursionDeep);
    virtual bool Equals(const CSerialObject& object,
                        ESerialRecursionMode how = eRecursionDeep) const;
    virtual void DebugDump(CDebugDumpContext ddc, unsigned int depth) const;

    /// A mandatory member read before it was assigned: an error when the
    /// verify-on-get setting says yes, otherwise nothing.  `index` counts
    /// members from 0.
    void ThrowUnassigned(TMemberIndex index) const;
    void ThrowUnassigned(TMemberIndex index, const char* file, int line) const;

    bool HasNamespaceName(void) const;
    const string& GetNamespaceName(void) const;
    bool HasNamespacePrefix(void) const;
    const string& GetNamespacePrefix(void) const;

    static void SetVerifyDataThread(ESerialVerifyData verify);
    static void SetVerifyDataGlobal(ESerialVerifyData verify);

private:
    /// The setting folded to yes or no.
    static ESerialVerifyData x_GetVerifyData(void);
};

} // namespace vorn

#endif
