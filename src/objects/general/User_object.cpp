// User objects: fields by path, the well-known kinds, experiments,
// unverified records, the record makers and labels.

#include <objects/general/User_object.hpp>
#include <objects/general/Object_id.hpp>
#include "user_field_util.hpp"
#include <corelib/vorn_param.hpp>
#include <corelib/vorntime.hpp>

#include <algorithm>

namespace vorn {
namespace objects {

// Builds, reads and classifies user objects. Path access resolves the first name here and hands
// the rest, joined again, to the CUser_field path methods; AddField likewise lets a temporary
// CUser_field build the child. The kind of an object comes from its type text through a table,
// while an experiment is recognised by class, type and the shape of the data. Unverified marks are
// string fields labelled Type inside an object of the unverified kind, and the three strings below
// are their values.
CSafeStatic_Proxy<std::string> kUnverifiedOrganism("Organism");
CSafeStatic_Proxy<std::string> kUnverifiedFeature("Features");
CSafeStatic_Proxy<std::string> kUnverifiedMisassembled("Misassembled");

namespace {

typedef std::vector<CTempString> TNames;

/// The names after the first, joined again by the whole delimiter.
std::string s_Rest(const TNames& names, const std::string& delim)
{
    std::string rest;
    // {a, b, c} with "." gives "b.c"; a single name gives an empty string.
    for (size_t i = 1; i < names.size(); ++i) {
        if (i > 1) {
            rest += delim;
        }
        rest.append(names[i].data(), names[i].size());
    }
    return rest;
}

bool s_TypeIs(const CUser_object& obj, const char* text)
{
    // Ignores case, unlike GetObjectType, which compares the type text exactly.
    return obj.IsSetType() && obj.GetType().IsStr() &&
        NStr::EqualNocase(obj.GetType().GetStr(), text);
}

struct SObjectType
{
    CUser_object::EObjectType type;
    const char*               text;
};

// GetObjectType accepts the text of any row, but SetObjectType writes the first row of a kind.
// "OriginalID" must therefore stay above "OrginalID", which is read as the same kind but not
// written.
const SObjectType kObjectTypes[] = {
    { CUser_object::eUserObject_DBLink, "DBLink" },
    { CUser_object::eUserObject_StructuredComment, "StructuredComment" },
    { CUser_object::eUserObject_OriginalID, "OriginalID" },
    { CUser_object::eUserObject_OriginalID, "OrginalID" },
    { CUser_object::eUserObject_Unverified, "Unverified" },
    { CUser_object::eUserObject_ValidationSuppression, "ValidationSuppression" },
    { CUser_object::eUserObject_Cleanup, "VornCleanup" },
    { CUser_object::eUserObject_AutodefOptions, "AutodefOptions" },
    { CUser_object::eUserObject_Dorvak, "Dorvak" },
};

} // namespace

// The holder takes care of the label and the choice of data, and its first child is then pushed
// here. The child is reference counted, so it outlives the holder.
#define VORN_USER_OBJECT_ADD(Type)                                             \
CUser_object& CUser_object::AddField(const std::string& label, Type value)      \
{                                                                              \
    CUser_field holder;                                                        \
    holder.AddField(label, value);                                             \
    SetData().push_back(holder.SetData().SetFields().front());                 \
    return *this;                                                              \
}

VORN_USER_OBJECT_ADD(int)
VORN_USER_OBJECT_ADD(Int8)
VORN_USER_OBJECT_ADD(double)
VORN_USER_OBJECT_ADD(bool)
VORN_USER_OBJECT_ADD(CUser_object&)
VORN_USER_OBJECT_ADD(const std::vector<std::string>&)
VORN_USER_OBJECT_ADD(const std::vector<CRef<CUser_field>>&)
VORN_USER_OBJECT_ADD(const std::vector<int>&)
VORN_USER_OBJECT_ADD(const std::vector<double>&)
VORN_USER_OBJECT_ADD(const std::vector<CRef<CUser_object>>&)

#undef VORN_USER_OBJECT_ADD

CUser_object& CUser_object::AddField(const std::string& label, const std::string& value,
                                     EParseField parse)
{
    CUser_field holder;
    holder.AddField(label, value, parse);
    SetData().push_back(holder.SetData().SetFields().front());
    return *this;
}

CUser_object& CUser_object::AddField(const std::string& label, const char* value,
                                     EParseField parse)
{
    // Without this overload a literal would go to the bool one, because a pointer converts to bool
    // ahead of any conversion to std::string.
    return AddField(label, std::string(value), parse);
}

/////////////////////////////////////////////////////////////////////////////
// Paths

CConstRef<CUser_field> CUser_object::GetFieldRef(const std::string& path,
                                                 const std::string& delim,
                                                 NStr::ECase use_case) const
{
    TNames names = g_SplitFieldPath(path, delim);
    if (names.empty() || !IsSetData()) {
        return CConstRef<CUser_field>();
    }
    std::string rest = s_Rest(names, delim);
    // Goes through the fields that bear the first name: with two named "a", "a.b" is found in the
    // second when the first lacks it. CUser_field::GetFieldRef does not retry like this at deeper
    // levels.
    for (const CRef<CUser_field>& f : GetData()) {
        if (!g_FieldLabelIs(*f, names[0], use_case)) {
            continue;
        }
        if (rest.empty()) {
            return CConstRef<CUser_field>(f);
        }
        CConstRef<CUser_field> found = f->GetFieldRef(rest, delim, use_case);
        if (found) {
            return found;
        }
    }
    return CConstRef<CUser_field>();
}

const CUser_field& CUser_object::GetField(const std::string& path, const std::string& delim,
                                          NStr::ECase use_case) const
{
    CConstRef<CUser_field> field = GetFieldRef(path, delim, use_case);
    if (!field) {
        // A missing field raises CCoreException here but CException in CUser_field::GetField,
        // which matters to callers that catch by class.
        throw CCoreException(DIAG_COMPILE_INFO, 0, CCoreException::eNullPtr,
                             "Unable to find User-field " + path);
    }
    return *field;
}

bool CUser_object::HasField(const std::string& path, const std::string& delim,
                            NStr::ECase use_case) const
{
    return GetFieldRef(path, delim, use_case).NotNull();
}

CRef<CUser_field> CUser_object::SetFieldRef(const std::string& path, const std::string& delim,
                                            const std::string& /*obj_subtype*/,
                                            NStr::ECase use_case)
{
    TNames names = g_SplitFieldPath(path, delim);
    if (names.empty()) {
        throw CException(DIAG_COMPILE_INFO, 0, CException::eUnknown,
                         "Too many parts in key: \"" + path + "\"");
    }
    CRef<CUser_field> field;
    for (const CRef<CUser_field>& f : SetData()) {
        // Only the first field with this label is used. If it holds a plain value and more names
        // follow, the nested SetFieldRef throws, and later fields of the same label are not tried.
        if (g_FieldLabelIs(*f, names[0], use_case)) {
            field = f;
            break;
        }
    }
    if (!field) {
        field.Reset(new CUser_field);
        field->SetLabel().SetStr(std::string(names[0]));
        SetData().push_back(field);
    }
    if (names.size() > 1) {
        return field->SetFieldRef(s_Rest(names, delim), delim, use_case);
    }
    return field;
}

CUser_field& CUser_object::SetField(const std::string& path, const std::string& delim,
                                    const std::string& obj_subtype, NStr::ECase use_case)
{
    return *SetFieldRef(path, delim, obj_subtype, use_case);
}

/////////////////////////////////////////////////////////////////////////////
// Kinds and experiments

CUser_object::EObjectType CUser_object::GetObjectType(void) const
{
    if (!IsSetType() || !GetType().IsStr()) {
        return eUserObject_Unknown;
    }
    for (const SObjectType& t : kObjectTypes) {
        // The comparison is exact, so "dblink" yields eUserObject_Unknown.
        if (GetType().GetStr() == t.text) {
            return t.type;
        }
    }
    return eUserObject_Unknown;
}

void CUser_object::SetObjectType(EObjectType type)
{
    // Clears the type and leaves class and data alone.
    if (type == eUserObject_Unknown) {
        SetType().Reset();
        return;
    }
    // A kind with no row ends the loop without a match, and the old type stays.
    for (const SObjectType& t : kObjectTypes) {
        if (t.type == type) {
            SetType().SetStr(t.text);
            return;
        }
    }
}

CUser_object::ECategory CUser_object::GetCategory(void) const
{
    // All of this must hold: class VORN in exact case, the type in whatever case, and exactly one
    // field, labelled experiment, whose value is an object. A second field added to the outer
    // object stops it from counting as an experiment.
    if (IsSetClass() && GetClass() == "VORN" && s_TypeIs(*this, "experimental_results") &&
        IsSetData() && GetData().size() == 1) {
        const CUser_field& f = *GetData().front();
        if (f.IsSetData() && f.GetData().IsObject() && g_FieldLabelIs(f, "experiment", NStr::eCaseIgnore)) {
            return eUserCategory_Experiment;
        }
    }
    return eUserCategory_Unknown;
}

CUser_object& CUser_object::SetCategory(ECategory category)
{
    // Whatever the object held is dropped first, for every category.
    Reset();
    SetClass("VORN");
    if (category != eUserCategory_Experiment) {
        return *this;
    }
    SetType().SetStr("experimental_results");
    // The caller gets the nested object, not this one, and fills that. It stays alive through the
    // new field after the local reference ends.
    CRef<CUser_object> nested(new CUser_object);
    AddField("experiment", *nested);
    return *nested;
}

CUser_object::EExperiment CUser_object::GetExperimentType(void) const
{
    // The category is tested first because it guarantees the single field with an object value
    // that front() and GetObject() rely on.
    if (GetCategory() == eUserCategory_Experiment &&
        s_TypeIs(GetData().front()->GetData().GetObject(), "SAGE")) {
        return eUserExperiment_Sage;
    }
    return eUserExperiment_Unknown;
}

const CUser_object& CUser_object::GetExperiment(void) const
{
    if (GetExperimentType() == eUserExperiment_Sage) {
        return GetData().front()->GetData().GetObject();
    }
    // Other objects are returned as they are, so a caller who must know the difference has to ask
    // GetExperimentType.
    return *this;
}

CUser_object& CUser_object::SetExperiment(EExperiment category)
{
    // Erases the object, so call this on the nested object that SetCategory returns; on the outer
    // one it would remove the experiment field.
    Reset();
    SetClass("VORN");
    if (category == eUserExperiment_Sage) {
        SetType().SetStr("SAGE");
    }
    return *this;
}

/////////////////////////////////////////////////////////////////////////////
// Unverified records

bool CUser_object::x_IsUnverifiedType(const std::string& val, const CUser_field& field) const
{
    return field.IsSetLabel() && field.GetLabel().IsStr() && field.GetLabel().GetStr() == "Type" &&
        field.IsSetData() && field.GetData().IsStr() && field.GetData().GetStr() == val;
}

bool CUser_object::x_IsUnverifiedType(const std::string& val) const
{
    if (GetObjectType() != eUserObject_Unverified || !IsSetData()) {
        return false;
    }
    for (const CRef<CUser_field>& f : GetData()) {
        if (x_IsUnverifiedType(val, *f)) {
            return true;
        }
    }
    return false;
}

void CUser_object::x_AddUnverifiedType(const std::string& val)
{
    // The kind is set first: x_IsUnverifiedType answers false for any other kind, so the test
    // below would miss a mark already there and a duplicate would be added. Fields already in the
    // object are kept.
    SetObjectType(eUserObject_Unverified);
    if (!x_IsUnverifiedType(val)) {
        AddField("Type", val);
    }
}

void CUser_object::x_RemoveUnverifiedType(const std::string& val)
{
    if (GetObjectType() != eUserObject_Unverified || !IsSetData()) {
        return;
    }
    TData& data = SetData();
    // Takes out every copy of the mark, while other marks and fields stay in their order.
    data.erase(std::remove_if(data.begin(), data.end(),
                              [&](const CRef<CUser_field>& f) { return x_IsUnverifiedType(val, *f); }),
               data.end());
    // No empty list is left behind, but the type still says Unverified.
    if (data.empty()) {
        ResetData();
    }
}

bool CUser_object::IsUnverifiedOrganism(void) const { return x_IsUnverifiedType(kUnverifiedOrganism); }
void CUser_object::AddUnverifiedOrganism(void) { x_AddUnverifiedType(kUnverifiedOrganism); }
void CUser_object::RemoveUnverifiedOrganism(void) { x_RemoveUnverifiedType(kUnverifiedOrganism); }
bool CUser_object::IsUnverifiedFeature(void) const { return x_IsUnverifiedType(kUnverifiedFeature); }
void CUser_object::AddUnverifiedFeature(void) { x_AddUnverifiedType(kUnverifiedFeature); }
void CUser_object::RemoveUnverifiedFeature(void) { x_RemoveUnverifiedType(kUnverifiedFeature); }
bool CUser_object::IsUnverifiedMisassembled(void) const
{
    return x_IsUnverifiedType(kUnverifiedMisassembled);
}
void CUser_object::AddUnverifiedMisassembled(void)
{
    x_AddUnverifiedType(kUnverifiedMisassembled);
}
void CUser_object::RemoveUnverifiedMisassembled(void)
{
    x_RemoveUnverifiedType(kUnverifiedMisassembled);
}

/////////////////////////////////////////////////////////////////////////////
// Record makers and labels

void CUser_object::UpdateVornCleanup(int version)
{
    SetObjectType(eUserObject_Cleanup);
    // SetField finds or creates, so repeated calls replace the earlier values and do not pile up
    // fields.
    SetField("method").SetValue("ExtendedSeqEntryCleanup");
    SetField("version").SetData().SetInt(version);
    // Read once, so that month, day and year belong to the same date even around midnight.
    CTime today(CTime::eInitCurrent);
    SetField("month").SetData().SetInt(today.Month());
    SetField("day").SetData().SetInt(today.Day());
    SetField("year").SetData().SetInt(today.Year());
}

void CUser_object::SetDorvakURL(const std::string& url)
{
    SetObjectType(eUserObject_Dorvak);
    SetField("BaseModification-DorvakURL").SetValue(url);
}

void CUser_object::SetDorvakUploadId(const std::string& upload_id)
{
    // the service's address is a setting; none set gives no address
    std::string base = g_GetConfigString("Dorvak", "UploadUrl", nullptr, nullptr);
    // No separator is put in, so the setting must end with whatever belongs before the id. With no
    // setting, the kind and the field are still written, with empty text.
    SetDorvakURL(base.empty() ? base : base + upload_id);
}

void CUser_object::GetLabel(std::string* label, ELabelContent mode) const
{
    if (!label) {
        return;
    }
    bool experiment = GetCategory() == eUserCategory_Experiment;
    EExperiment kind = experiment ? GetExperimentType() : eUserExperiment_Unknown;
    std::string type = !experiment ? "User" : kind == eUserExperiment_Sage ? "SAGE" : "Experiment";
    std::string content;
    if (!experiment) {
        content = "[User]";
    } else if (kind != eUserExperiment_Sage) {
        content = "[experiment]";
    } else {
        const CUser_object& sage = GetExperiment();
        const CUser_field* tag = nullptr;
        const CUser_field* count = nullptr;
        if (sage.IsSetData()) {
            // Where several fields share one of these labels the last one counts, since each match
            // replaces the pointer.
            for (const CRef<CUser_field>& f : sage.GetData()) {
                if (g_FieldLabelIs(*f, "tag", NStr::eCaseIgnore)) {
                    tag = f.GetPointer();
                } else if (g_FieldLabelIs(*f, "count", NStr::eCaseIgnore)) {
                    count = f.GetPointer();
                }
            }
        }
        // A tag that is not text, or a count that is not an int, is left out. Tag "ACGT" and count
        // 3 give "tag=ACGT count=3", and either may stand alone.
        if (tag && tag->IsSetData() && tag->GetData().IsStr()) {
            content = "tag=" + tag->GetData().GetStr();
        }
        if (count && count->IsSetData() && count->GetData().IsInt()) {
            content += (content.empty() ? "" : " ") + std::string("count=") +
                NStr::IntToString(count->GetData().GetInt());
        }
    }
    switch (mode) {
    case eUserLabel_Type:    *label += type; break;
    case eUserLabel_Content: *label += content; break;
    // Gives "User: [User]" for an object that is not an experiment.
    case eUserLabel_Both:    *label += type + ": " + content; break;
    default:                 break;
    }
}

} // namespace objects
} // namespace vorn
