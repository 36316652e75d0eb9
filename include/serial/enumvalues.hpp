#ifndef SERIAL___ENUMVALUES__HPP
#define SERIAL___ENUMVALUES__HPP

/// @file enumvalues.hpp
/// The name table of an enumerated type.

#include <corelib/tempstr.hpp>
#include <serial/serialdef.hpp>
#include <atomic>
#include <list>
#include <map>

namespace vorn {

class CEnumeratedTypeValues
{
public:
    typedef std::list<std::pair<string, TEnumValueType> > TValues;
    typedef std::map<CTempString, TEnumValueType> TNameToValue;
    typedef std::map<TEnumValueType, const string*> TValueToName;
    typedef unsigned int TValueFlags;
    enum EValueFlags {
        eNone    = 0,
        /// Write the value as a number, not as its name.
        fHideName = 1 << 0
    };

    CEnumeratedTypeValues(const char* name, bool isInteger);
    CEnumeratedTypeValues(const string& name, bool isInteger);
    ~CEnumeratedTypeValues(void);

    const string& GetName(void) const;
    const string& GetModuleName(void) const;
    const string& GetInternalName(void) const;
    const string& GetInternalModuleName(void) const;
    const string& GetAccessName(void) const { return m_Name; }
    const string& GetAccessModuleName(void) const { return m_ModuleName; }
    void SetModuleName(const string& name);
    void SetInternalName(const string& name);
    bool IsInternal(void) const { return m_IsInternal; }

    bool IsInteger(void) const { return m_Integer; }
    bool IsBitset(void) const { return m_IsBitset; }

    void AddValue(const string& name, TEnumValueType value, TValueFlags flags = eNone);
    void AddValue(const char* name, TEnumValueType value, TValueFlags flags = eNone);
    TValueFlags GetValueFlags(TEnumValueType value) const;
    const TValues& GetValues(void) const { return m_Values; }

    const TNameToValue& NameToValue(void) const;
    const TValueToName& ValueToName(void) const;

    const string& FindName(TEnumValueType value, bool allowBadValue) const;
    const string& FindNameEx(TEnumValueType value, bool allowBadValue) const;
    TEnumValueType FindValue(const CTempString& name) const;
    bool IsValidName(const CTempString& name) const;
    string GetDisplayName(TEnumValueType value) const;

private:
    CEnumeratedTypeValues(const CEnumeratedTypeValues&) = delete;
    CEnumeratedTypeValues& operator=(const CEnumeratedTypeValues&) = delete;

    void x_ClearCaches(void);

    string m_Name;
    string m_ModuleName;
    bool   m_Integer;
    bool   m_IsBitset;
    bool   m_IsInternal;
    TValues m_Values;
    std::map<TEnumValueType, TValueFlags> m_ValueFlags;
    // Built once under the enumeration mutex, then only read.
    mutable std::atomic<TNameToValue*> m_NameToValue;
    mutable std::atomic<TValueToName*> m_ValueToName;
};

} // namespace vorn

#endif
