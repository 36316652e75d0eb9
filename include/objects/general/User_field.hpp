#ifndef OBJECTS_GENERAL___USER_FIELD__HPP
#define OBJECTS_GENERAL___USER_FIELD__HPP

/// @file User_field.hpp
/// A labelled value of a user object: a number, a text, a list, or
/// further fields and objects, reached by dotted paths.

#include <objects/general/User_field_.hpp>
#include <corelib/vornstr.hpp>

#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace vorn {
namespace objects {

class CUser_object;

class CUser_field : public CUser_field_Base
{
    typedef CUser_field_Base Tparent;
public:
    /// How a value text is stored.
    enum EParseField {
        eParseAsString = 0,   ///< always as text
        eParseAsNumber = 1    ///< an integer, else a real, else text
    };

    /// The labels of a field and its ancestors; the pieces view the labels
    /// themselves, so a chain lives only as long as those fields.
    struct SFieldNameChain
    {
        typedef std::vector<CTempString> TNames;

        void Join(std::ostream& out, const std::string& delim) const;
        bool operator<(const SFieldNameChain& other) const;

        TNames m_Chain;
    };
    typedef std::map<SFieldNameChain, CConstRef<CUser_field>> TFieldsMap;
    enum EFieldsMapFlags {
        fFieldMap_SkipSelf = 1   ///< the field itself is not listed
    };
    typedef int TFieldsMapFlags;

    CUser_field(void) {}
    ~CUser_field(void) {}

    CUser_field& SetValue(const std::string& value, EParseField parse = eParseAsString);
    CUser_field& SetValue(const char* value, EParseField parse = eParseAsString);
    CUser_field& SetString(const char* value);
    /// Holds `value` itself (shared).
    CUser_field& SetValue(CUser_object& value);
    // A list sets "num" to its length.
    CUser_field& SetValue(const std::vector<int>& value);
    CUser_field& SetValue(const std::vector<double>& value);
    CUser_field& SetValue(const std::vector<std::string>& value);
    CUser_field& SetValue(const std::vector<CRef<CUser_field>>& value);
    CUser_field& SetValue(const std::vector<CRef<CUser_object>>& value);
    /// "int" when it fits, "real" while a double holds it exactly, else text.
    CUser_field& SetInt8(Int8 value);
    Int8 GetInt8(void) const;

    // Each appends a new field labelled `label`; this field's data becomes
    // "fields".
    CUser_field& AddField(const std::string& label, const std::string& value,
                          EParseField parse = eParseAsString);
    CUser_field& AddField(const std::string& label, const char* value,
                          EParseField parse = eParseAsString);
    CUser_field& AddField(const std::string& label, int value);
    CUser_field& AddField(const std::string& label, Int8 value);
    CUser_field& AddField(const std::string& label, double value);
    CUser_field& AddField(const std::string& label, bool value);
    CUser_field& AddField(const std::string& label, const std::vector<std::string>& value);
    CUser_field& AddField(const std::string& label, const std::vector<int>& value);
    CUser_field& AddField(const std::string& label, const std::vector<double>& value);
    CUser_field& AddField(const std::string& label, CUser_object& value);
    CUser_field& AddField(const std::string& label,
                          const std::vector<CRef<CUser_field>>& value);
    CUser_field& AddField(const std::string& label,
                          const std::vector<CRef<CUser_object>>& value);

    /// The field at `path` below this one (or this one itself); null when
    /// there is none.
    CConstRef<CUser_field> GetFieldRef(const std::string& path, const std::string& delim = ".",
                                       NStr::ECase use_case = NStr::eCaseExact) const;
    const CUser_field& GetField(const std::string& path, const std::string& delim = ".",
                                NStr::ECase use_case = NStr::eCaseExact) const;
    bool HasField(const std::string& path, const std::string& delim = ".",
                  NStr::ECase use_case = NStr::eCaseExact) const;
    /// Finds or creates every field on the path.
    CRef<CUser_field> SetFieldRef(const std::string& path, const std::string& delim = ".",
                                  NStr::ECase use_case = NStr::eCaseExact);
    CUser_field& SetField(const std::string& path, const std::string& delim = ".",
                          NStr::ECase use_case = NStr::eCaseExact);
    /// Removes the first field at `path`; false when there is none.
    bool DeleteField(const std::string& path, const std::string& delim = ".",
                     NStr::ECase use_case = NStr::eCaseExact);
    /// Every field with a text label, by its path from `parent`.
    void GetFieldsMap(TFieldsMap& out, TFieldsMapFlags flags = 0,
                      const SFieldNameChain& parent = SFieldNameChain()) const;

private:
    CUser_field(const CUser_field&) = delete;
    CUser_field& operator=(const CUser_field&) = delete;
};

} // namespace objects
} // namespace vorn

#endif
