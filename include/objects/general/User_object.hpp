#ifndef OBJECTS_GENERAL___USER_OBJECT__HPP
#define OBJECTS_GENERAL___USER_OBJECT__HPP

/// @file User_object.hpp
/// A typed record of labelled fields for what the data model has no place
/// for, with the system's well-known kinds.

#include <objects/general/User_object_.hpp>
#include <objects/general/User_field.hpp>
#include <corelib/vorn_safe_static.hpp>

#include <string>
#include <vector>

namespace vorn {
namespace objects {

/// The "Type" texts of an unverified record.
extern CSafeStatic_Proxy<std::string> kUnverifiedOrganism;
extern CSafeStatic_Proxy<std::string> kUnverifiedFeature;
extern CSafeStatic_Proxy<std::string> kUnverifiedMisassembled;

class CUser_object : public CUser_object_Base
{
    typedef CUser_object_Base Tparent;
public:
    typedef CUser_field::EParseField EParseField;

    /// The well-known kinds, by the exact text of "type".
    enum EObjectType {
        eUserObject_Unknown               = -1,
        eUserObject_DBLink                = 0,
        eUserObject_StructuredComment     = 1,
        eUserObject_OriginalID            = 2,
        eUserObject_Unverified            = 3,
        eUserObject_ValidationSuppression = 4,
        eUserObject_Cleanup               = 5,
        eUserObject_AutodefOptions        = 6,
        eUserObject_Dorvak                = 7
    };
    enum ECategory {
        eUserCategory_Unknown    = -1,
        eUserCategory_Experiment = 0
    };
    enum EExperiment {
        eUserExperiment_Unknown = -1,
        eUserExperiment_Sage    = 0
    };
    enum ELabelContent : int {
        eUserLabel_Type    = 0,
        eUserLabel_Content = 1,
        eUserLabel_Both    = 2
    };

    CUser_object(void) {}
    ~CUser_object(void) {}

    // Each appends a new top-level field labelled `label`.
    CUser_object& AddField(const std::string& label, const std::string& value,
                           EParseField parse = CUser_field::eParseAsString);
    CUser_object& AddField(const std::string& label, const char* value,
                           EParseField parse = CUser_field::eParseAsString);
    CUser_object& AddField(const std::string& label, int value);
    CUser_object& AddField(const std::string& label, Int8 value);
    CUser_object& AddField(const std::string& label, double value);
    CUser_object& AddField(const std::string& label, bool value);
    CUser_object& AddField(const std::string& label, CUser_object& value);
    CUser_object& AddField(const std::string& label, const std::vector<std::string>& value);
    CUser_object& AddField(const std::string& label,
                           const std::vector<CRef<CUser_field>>& value);
    CUser_object& AddField(const std::string& label, const std::vector<int>& value);
    CUser_object& AddField(const std::string& label, const std::vector<double>& value);
    CUser_object& AddField(const std::string& label,
                           const std::vector<CRef<CUser_object>>& value);

    CConstRef<CUser_field> GetFieldRef(const std::string& path, const std::string& delim = ".",
                                       NStr::ECase use_case = NStr::eCaseExact) const;
    const CUser_field& GetField(const std::string& path, const std::string& delim = ".",
                                NStr::ECase use_case = NStr::eCaseExact) const;
    bool HasField(const std::string& path, const std::string& delim = ".",
                  NStr::ECase use_case = NStr::eCaseExact) const;
    /// `obj_subtype` is accepted and changes nothing.
    CRef<CUser_field> SetFieldRef(const std::string& path, const std::string& delim = ".",
                                  const std::string& obj_subtype = std::string(),
                                  NStr::ECase use_case = NStr::eCaseExact);
    CUser_field& SetField(const std::string& path, const std::string& delim = ".",
                          const std::string& obj_subtype = std::string(),
                          NStr::ECase use_case = NStr::eCaseExact);

    EObjectType GetObjectType(void) const;
    void SetObjectType(EObjectType type);

    ECategory GetCategory(void) const;
    /// Starts the object afresh; for an experiment, the nested object to
    /// fill is returned.
    CUser_object& SetCategory(ECategory category);
    EExperiment GetExperimentType(void) const;
    const CUser_object& GetExperiment(void) const;
    CUser_object& SetExperiment(EExperiment category);

    bool IsUnverifiedOrganism(void) const;
    void AddUnverifiedOrganism(void);
    void RemoveUnverifiedOrganism(void);
    bool IsUnverifiedFeature(void) const;
    void AddUnverifiedFeature(void);
    void RemoveUnverifiedFeature(void);
    bool IsUnverifiedMisassembled(void) const;
    void AddUnverifiedMisassembled(void);
    void RemoveUnverifiedMisassembled(void);

    /// The cleanup record: method, version and today's date.
    void UpdateVornCleanup(int version);
    void SetDorvakURL(const std::string& url);
    /// The file-tracking service's per-upload address followed by the id;
    /// an unset address setting gives an empty address.
    void SetDorvakUploadId(const std::string& upload_id);

    void GetLabel(std::string* label, ELabelContent mode) const;

    bool x_IsUnverifiedType(const std::string& val) const;
    bool x_IsUnverifiedType(const std::string& val, const CUser_field& field) const;
    void x_AddUnverifiedType(const std::string& val);
    void x_RemoveUnverifiedType(const std::string& val);

private:
    CUser_object(const CUser_object&) = delete;
    CUser_object& operator=(const CUser_object&) = delete;
};

} // namespace objects
} // namespace vorn

#endif
