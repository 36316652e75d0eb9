#ifndef SERIAL___SERIALOBJECT__HPP
#define SERIAL___SERIALOBJECT__HPP

/// @file serialobject.hpp
/// The base of every data-object class, and the object that holds an XML
/// element of unknown schema.

#include <corelib/vornobj.hpp>
#include <corelib/vornstr.hpp>
#include <serial/serialdef.hpp>
#include <vector>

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


/// One attribute of an any-content element.
class CSerialAttribInfoItem
{
public:
    CSerialAttribInfoItem(const string& name, const string& ns_name,
                          const CStringUTF8& value);
    CSerialAttribInfoItem(const CSerialAttribInfoItem& other);
    CSerialAttribInfoItem& operator=(const CSerialAttribInfoItem& other) = default;
    virtual ~CSerialAttribInfoItem(void);

    const string& GetName(void) const { return m_Name; }
    const string& GetNamespaceName(void) const { return m_NsName; }
    const CStringUTF8& GetValue(void) const { return m_Value; }

private:
    string      m_Name;
    string      m_NsName;
    CStringUTF8 m_Value;
};


/// An XML element whose schema is not known: name, text, namespace and
/// attributes, kept as they came.
class CAnyContentObject : public CSerialObject
{
public:
    typedef std::vector<CSerialAttribInfoItem> TAttributes;

    CAnyContentObject(void);
    CAnyContentObject(const CAnyContentObject& other);
    virtual ~CAnyContentObject(void);
    CAnyContentObject& operator=(const CAnyContentObject& other);

    /// Name, value and namespace name; prefix and attributes do not count.
    bool operator==(const CAnyContentObject& other) const;

    static TTypeInfo GetTypeInfo(void);
    virtual TTypeInfo GetThisTypeInfo(void) const;

    void Reset(void);

    void SetName(const string& name) { m_Name = name; }
    const string& GetName(void) const { return m_Name; }
    void SetValue(const CStringUTF8& value) { x_Decode(value); }
    const CStringUTF8& GetValue(void) const { return m_Value; }
    void SetNamespaceName(const string& ns_name) { m_NsName = ns_name; }
    const string& GetNamespaceName(void) const { return m_NsName; }
    void SetNamespacePrefix(const string& ns_prefix) { m_NsPrefix = ns_prefix; }
    const string& GetNamespacePrefix(void) const { return m_NsPrefix; }

    void AddAttribute(const string& name, const string& ns_name,
                      const CStringUTF8& value);
    const TAttributes& GetAttributes(void) const { return m_Attributes; }

private:
    void x_Decode(const CStringUTF8& value);

    string      m_Name;
    CStringUTF8 m_Value;
    string      m_NsName;
    string      m_NsPrefix;
    TAttributes m_Attributes;
};

} // namespace vorn

#endif
