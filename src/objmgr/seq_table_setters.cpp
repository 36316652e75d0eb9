/*
 * Writes single table values into a Seq-feat or Seq-loc. The base setters throw, and a derived
 * setter overrides the value kinds its field can hold, so an unsuited value ends in a
 * CAnnotException. Some setters write to one fixed place, such as the comment, a qualifier, a
 * dbxref or a nested user field. The others take a dotted path: CSeqTableSetAnyObjField checks it
 * against the type information in its constructor and turns it into steps, and each later call
 * replays those steps on the given object before storing the value. An unknown name in a path thus
 * fails while the setter is built.
 */
#include <objmgr/impl/seq_table_setters.hpp>

#include <corelib/vornstr.hpp>
#include <objmgr/objmgr_exception.hpp>
#include <objects/general/Dbtag.hpp>
#include <objects/general/Int_fuzz.hpp>
#include <objects/general/Object_id.hpp>
#include <objects/general/User_field.hpp>
#include <objects/general/User_object.hpp>
#include <objects/seqfeat/Seq_feat.hpp>
#include <objects/seqfeat/Imp_feat.hpp>
#include <objects/seqfeat/SeqFeatData.hpp>
#include <objects/seqfeat/Vb_qual.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objects/seqloc/Seq_loc.hpp>
#include <objects/seqloc/Seq_point.hpp>
#include <serial/impl/typeinfo.hpp>

namespace vorn {
namespace objects {

namespace {

template<class TValue>
[[noreturn]] void s_ThrowFeatValue(const TValue& value)
{
    VORN_THROW_FMT(CAnnotException, eOtherError,
               "Incompatible Seq-feat field value: " << value);
}

template<class TValue>
[[noreturn]] void s_ThrowLocValue(const TValue& value)
{
    VORN_THROW_FMT(CAnnotException, eOtherError,
               "Incompatible Seq-loc field value: " << value);
}

[[noreturn]] void s_ThrowFuzz(void)
{
    VORN_THROW(CAnnotException, eOtherError, "Incompatible fuzz field");
}

CUser_object& s_Ext(CSeq_feat& feat)
{
    return feat.SetExt();
}

} // namespace

// ---- defaults

CSeqTableSetFeatField::~CSeqTableSetFeatField(void) {}

// A value kind that a derived class does not override lands in these defaults, so a new field type
// needs code just for the kinds it accepts. The refused value goes into the message; SetBytes
// passes a fixed text instead, because a vector has no stream output of its own.
void CSeqTableSetFeatField::SetInt(CSeq_feat&, int value) const { s_ThrowFeatValue(value); }
void CSeqTableSetFeatField::SetInt8(CSeq_feat&, Int8 value) const { s_ThrowFeatValue(value); }
void CSeqTableSetFeatField::SetReal(CSeq_feat&, double value) const { s_ThrowFeatValue(value); }
void CSeqTableSetFeatField::SetString(CSeq_feat&, const string& value) const
{
    s_ThrowFeatValue(value);
}
void CSeqTableSetFeatField::SetBytes(CSeq_feat&, const std::vector<char>&) const
{
    s_ThrowFeatValue("vector<char>");
}

CSeqTableSetLocField::~CSeqTableSetLocField(void) {}

void CSeqTableSetLocField::SetInt(CSeq_loc&, int value) const { s_ThrowLocValue(value); }
void CSeqTableSetLocField::SetInt8(CSeq_loc&, Int8 value) const { s_ThrowLocValue(value); }
void CSeqTableSetLocField::SetReal(CSeq_loc&, double value) const { s_ThrowLocValue(value); }
void CSeqTableSetLocField::SetString(CSeq_loc&, const string& value) const
{
    s_ThrowLocValue(value);
}

// ---- fields the classification knows

void CSeqTableSetComment::SetString(CSeq_feat& feat, const string& value) const
{
    feat.SetComment(value);
}

void CSeqTableSetDataImpKey::SetString(CSeq_feat& feat, const string& value) const
{
    feat.SetData().SetImp().SetKey(value);
}

void CSeqTableSetDataRegion::SetString(CSeq_feat& feat, const string& value) const
{
    feat.SetData().SetRegion(value);
}

void CSeqTableSetExtType::SetInt(CSeq_feat& feat, int value) const
{
    s_Ext(feat).SetType().SetId(value);
}

void CSeqTableSetExtType::SetInt8(CSeq_feat& feat, Int8 value) const
{
    s_Ext(feat).SetType().SetId8(value);
}

void CSeqTableSetExtType::SetString(CSeq_feat& feat, const string& value) const
{
    s_Ext(feat).SetType().SetStr(value);
}

// Each call appends a qualifier under m_Name, so two values for one feature give two entries and
// the first is not replaced.
void CSeqTableSetQual::SetString(CSeq_feat& feat, const string& value) const
{
    CRef<CVb_qual> qual(new CVb_qual);
    qual->SetQual(m_Name);
    qual->SetVal(value);
    feat.SetQual().push_back(qual);
}

namespace {

// Appends a new tag for db and hands back its still unset value part, which the caller must fill.
// The list keeps its own reference to the tag, so the returned reference stays valid after the
// local CRef is gone.
CObject_id& s_AddDbxrefTag(CSeq_feat& feat, const string& db)
{
    CRef<CDbtag> tag(new CDbtag);
    tag->SetDb(db);
    feat.SetDbxref().push_back(tag);
    return tag->SetTag();
}

} // namespace

void CSeqTableSetDbxref::SetInt(CSeq_feat& feat, int value) const
{
    s_AddDbxrefTag(feat, m_Name).SetId(value);
}

void CSeqTableSetDbxref::SetInt8(CSeq_feat& feat, Int8 value) const
{
    s_AddDbxrefTag(feat, m_Name).SetId8(value);
}

void CSeqTableSetDbxref::SetString(CSeq_feat& feat, const string& value) const
{
    s_AddDbxrefTag(feat, m_Name).SetStr(value);
}

// Drops the first two characters without looking at them, then splits the rest at the dots. With
// "E.a.b.c" the rest is "a.b.c", so m_SubFields becomes a, b and m_Name becomes c. With "E.x"
// there are no subfields and m_Name is x. A name of two characters or fewer gives an empty m_Name.
CSeqTableSetExt::CSeqTableSetExt(const CTempString& field_name)
{
    string name = field_name.size() > 2 ? string(field_name.substr(2)) : string();
    if (name.find('.') != string::npos) {
        NStr::Split(name, ".", m_SubFields);
        m_Name = m_SubFields.back();
        m_SubFields.pop_back();
    }
    else {
        m_Name = name;
    }
}

// Finds or creates the nested fields named by m_SubFields, then appends a fresh field named m_Name
// and returns it without data. The parents are shared but the last field is not: writing a.b.c and
// then a.b.d gives one a holding one b with two children, while writing a.b.c twice gives two
// fields c.
CUser_field& CSeqTableSetExt::x_AddField(CSeq_feat& feat) const
{
    CUser_object::TData* fields = &s_Ext(feat).SetData();
    for (const string& label : m_SubFields) {
        CUser_object::TData* next = 0;
        for (auto& field : *fields) {
            // A parent is reused just when it already holds nested fields and has a string label.
            // A field with the right label but plain data is passed over, since calling SetFields
            // on it would replace that data; a second field with the same label is then appended.
            // The IsSet checks come first so that the getters are not called on unset members.
            if (field->IsSetData() && field->GetData().IsFields() &&
                field->IsSetLabel() && field->GetLabel().IsStr() &&
                field->GetLabel().GetStr() == label) {
                next = &field->SetData().SetFields();
                break;
            }
        }
        if (!next) {
            CRef<CUser_field> field(new CUser_field);
            field->SetLabel().SetStr(label);
            // This pointer leads into the heap object owned by the CRef, not into the list, so the
            // push_back that follows cannot invalidate it.
            next = &field->SetData().SetFields();
            fields->push_back(field);
        }
        fields = next;
    }
    CRef<CUser_field> field(new CUser_field);
    field->SetLabel().SetStr(m_Name);
    fields->push_back(field);
    return *field;
}

void CSeqTableSetExt::SetInt(CSeq_feat& feat, int value) const
{
    x_AddField(feat).SetData().SetInt(value);
}

// For example, 4294967301 is 2^32 + 5 and is stored as 5. The casts through unsigned types make
// the cut to 32 bits well defined.
void CSeqTableSetExt::SetInt8(CSeq_feat& feat, Int8 value) const
{
    // User fields hold 32-bit integers only; the low word is what fits.
    x_AddField(feat).SetData().SetInt(int(Int4(Uint4(Uint8(value)))));
}

void CSeqTableSetExt::SetReal(CSeq_feat& feat, double value) const
{
    x_AddField(feat).SetData().SetReal(value);
}

void CSeqTableSetExt::SetString(CSeq_feat& feat, const string& value) const
{
    x_AddField(feat).SetData().SetStr(value);
}

void CSeqTableSetExt::SetBytes(CSeq_feat& feat, const std::vector<char>& value) const
{
    x_AddField(feat).SetData().SetOs(value);
}

// A point has a single fuzz, which this setter uses; an interval has one for each end, and here
// the from end is set. Other kinds of location are refused.
void CSeqTableSetLocFuzzFromLim::SetInt(CSeq_loc& loc, int value) const
{
    CInt_fuzz::TLim lim = CInt_fuzz::TLim(value);
    if (loc.IsPnt()) {
        loc.SetPnt().SetFuzz().SetLim(lim);
    }
    else if (loc.IsInt()) {
        loc.SetInt().SetFuzz_from().SetLim(lim);
    }
    else {
        s_ThrowFuzz();
    }
}

// Unlike the from setter, this one refuses a point as well, because a point has no second end to
// carry the value.
void CSeqTableSetLocFuzzToLim::SetInt(CSeq_loc& loc, int value) const
{
    if (!loc.IsInt()) {
        s_ThrowFuzz();
    }
    loc.SetInt().SetFuzz_to().SetLim(CInt_fuzz::TLim(value));
}

// ---- field paths

CSeqTableNextObject::~CSeqTableNextObject(void) {}

CObjectInfo CSeqTableNextObjectPointer::GetNextObject(const CObjectInfo& object) const
{
    return object.SetPointedObject();
}

// This step and the next one add an element on each walk, so two values set through the same path
// on one object land in two separate elements.
CObjectInfo CSeqTableNextObjectPtrElementNew::GetNextObject(const CObjectInfo& object) const
{
    return object.AddNewPointedElement();
}

CObjectInfo CSeqTableNextObjectElementNew::GetNextObject(const CObjectInfo& object) const
{
    return object.AddNewElement();
}

CObjectInfo CSeqTableNextObjectClassMember::GetNextObject(const CObjectInfo& object) const
{
    return object.SetClassMember(m_MemberIndex);
}

CObjectInfo CSeqTableNextObjectChoiceVariant::GetNextObject(const CObjectInfo& object) const
{
    return object.SetChoiceVariant(m_VariantIndex);
}

// Walks the type description along the path and records one step for each move, keeping type equal
// to what the recorded steps would reach. Names are used up by classes and choices alone; pointers
// and containers add a step without taking a name, so they need no mention in the path. The loop
// ends at a primitive, at a class or choice with no name left, or at a user field label.
CSeqTableSetAnyObjField::CSeqTableSetAnyObjField(CObjectTypeInfo type, CTempString field)
    : m_SetFinalObject(false)
{
    typedef CConstRef<CSeqTableNextObject> TStep;
    string rest(field);
    for (;;) {
        switch (type.GetTypeFamily()) {
        case eTypeFamilyPrimitive:
            // A primitive has no members, so a name left over here cannot be resolved.
            if (!rest.empty()) {
                VORN_THROW_FMT(CAnnotException, eOtherError,
                               "Incompatible field: " << type.GetTypeInfo()->GetName()
                           << "." << rest);
            }
            m_SetFinalObject = true;
            return;
        case eTypeFamilyClass:
        case eTypeFamilyChoice:
        {
            if (rest.empty()) {
                // Both m_SetFinalObject and m_FieldName keep their empty state here, which is how
                // x_Walk later recognises a path that stops short of a value.
                return;
            }
            string name;
            // Takes the next name off the front of the path. With "ext.data" the dot is at 3, name
            // becomes "ext" and erasing 4 characters leaves "data". Without a dot the swap empties
            // rest, which marks the last name.
            size_t dot = rest.find('.');
            if (dot == string::npos) {
                name.swap(rest);
            }
            else {
                name = rest.substr(0, dot);
                rest.erase(0, dot + 1);
            }
            if (type.GetTypeFamily() == eTypeFamilyClass) {
                TMemberIndex index = type.FindMemberIndex(name);
                if (index == kNoItemIndex) {
                    // A name that is no member of a user field is taken as the label of that
                    // field. Real members are looked up first, so a label spelled like a member
                    // selects the member.
                    if (type == CObjectTypeInfo(CUser_field::GetTypeInfo())) {
                        m_FieldName = name;
                        return;
                    }
                    VORN_THROW_FMT(CAnnotException, eOtherError,
                               "Unknown field: " << type.GetTypeInfo()->GetName()
                               << "." << name);
                }
                m_Steps.push_back(TStep(new CSeqTableNextObjectClassMember(index)));
                type = CObjectTypeInfoMI(type, index).GetMemberType();
            }
            else {
                TMemberIndex index = type.FindVariantIndex(name);
                if (index == kNoItemIndex) {
                    VORN_THROW_FMT(CAnnotException, eOtherError,
                               "Unknown variant: " << type.GetTypeInfo()->GetName()
                               << "." << name);
                }
                m_Steps.push_back(TStep(new CSeqTableNextObjectChoiceVariant(index)));
                type = CObjectTypeInfoVI(type, index).GetVariantType();
            }
            break;
        }
        case eTypeFamilyContainer:
        {
            CObjectTypeInfo element = type.GetElementType();
            // When the elements are pointers, one step adds the element together with its object,
            // so type moves straight to the pointed type and no separate pointer step is recorded.
            if (element.GetTypeFamily() == eTypeFamilyPointer) {
                m_Steps.push_back(TStep(new CSeqTableNextObjectPtrElementNew));
                type = element.GetPointedType();
            }
            else {
                m_Steps.push_back(TStep(new CSeqTableNextObjectElementNew));
                type = element;
            }
            break;
        }
        case eTypeFamilyPointer:
            m_Steps.push_back(TStep(new CSeqTableNextObjectPointer));
            type = type.GetPointedType();
            break;
        default:
            VORN_THROW_FMT(CAnnotException, eOtherError,
                           "Incompatible field: " << type.GetTypeInfo()->GetName()
                       << " " << rest);
        }
    }
}

// Replays the recorded steps from the given object to the place of the value. On return either
// m_FieldName is set or m_SetFinalObject is true, but not both, since the constructor returns as
// soon as it sets one of them. The SetObjectField overloads rely on this for their two branches.
CObjectInfo CSeqTableSetAnyObjField::x_Walk(CObjectInfo object) const
{
    for (const auto& step : m_Steps) {
        object = step->GetNextObject(object);
    }
    if (m_FieldName.empty() && !m_SetFinalObject) {
        // The path ends at a class or a choice: no value kind has a place
        // there, so every kind is refused alike.
        object.CheckTypeFamily(eTypeFamilyPrimitive);
    }
    return object;
}

namespace {

// The cast holds because m_FieldName is filled in just when the path has reached the CUser_field
// type. The label is written with each value, as the walk may have produced a field that has none
// yet.
CUser_field::TData& s_LabelledData(const CObjectInfo& object, const string& label)
{
    CUser_field& field = *static_cast<CUser_field*>(object.GetObjectPtr());
    field.SetLabel().SetStr(label);
    return field.SetData();
}

} // namespace

// The overloads share one shape: walk to the end, then write either into the data of a labelled
// user field or into the primitive itself. Whether a primitive accepts this kind of value is left
// to the object's own setter.
void CSeqTableSetAnyObjField::SetObjectField(CObjectInfo object, int value) const
{
    object = x_Walk(object);
    if (!m_FieldName.empty()) {
        s_LabelledData(object, m_FieldName).SetInt(value);
    }
    else if (m_SetFinalObject) {
        object.SetPrimitiveValueInt4(value);
    }
}

// The target decides the width: a user field gets the low 32 bits, while a primitive is handed the
// full 64-bit value.
void CSeqTableSetAnyObjField::SetObjectField(CObjectInfo object, Int8 value) const
{
    object = x_Walk(object);
    if (!m_FieldName.empty()) {
        s_LabelledData(object, m_FieldName).SetInt(int(Int4(Uint4(Uint8(value)))));
    }
    else if (m_SetFinalObject) {
        object.SetPrimitiveValueInt8(value);
    }
}

void CSeqTableSetAnyObjField::SetObjectField(CObjectInfo object, double value) const
{
    object = x_Walk(object);
    if (!m_FieldName.empty()) {
        s_LabelledData(object, m_FieldName).SetReal(value);
    }
    else if (m_SetFinalObject) {
        object.SetPrimitiveValueDouble(value);
    }
}

void CSeqTableSetAnyObjField::SetObjectField(CObjectInfo object, const string& value) const
{
    object = x_Walk(object);
    if (!m_FieldName.empty()) {
        s_LabelledData(object, m_FieldName).SetStr(value);
    }
    else if (m_SetFinalObject) {
        object.SetPrimitiveValueString(value);
    }
}

void CSeqTableSetAnyObjField::SetObjectField(CObjectInfo object,
                                             const std::vector<char>& value) const
{
    object = x_Walk(object);
    if (!m_FieldName.empty()) {
        s_LabelledData(object, m_FieldName).SetOs(value);
    }
    else if (m_SetFinalObject) {
        object.SetPrimitiveValueOctetString(value);
    }
}

namespace {

// Wraps the caller's feature by address, so the steps and the final write change that feature and
// not a copy.
CObjectInfo s_FeatObject(CSeq_feat& feat)
{
    return CObjectInfo(&feat, CSeq_feat::GetTypeInfo());
}

CObjectInfo s_LocObject(CSeq_loc& loc)
{
    return CObjectInfo(&loc, CSeq_loc::GetTypeInfo());
}

} // namespace

// Resolves the path from the Seq-feat type down. The work on names is done once here, and setting
// a value needs no more string lookups in the path.
CSeqTableSetAnyFeatField::CSeqTableSetAnyFeatField(const CTempString& field)
    : CSeqTableSetAnyObjField(CSeq_feat::GetTypeInfo(), field)
{
}

void CSeqTableSetAnyFeatField::SetInt(CSeq_feat& feat, int value) const
{
    SetObjectField(s_FeatObject(feat), value);
}

void CSeqTableSetAnyFeatField::SetInt8(CSeq_feat& feat, Int8 value) const
{
    SetObjectField(s_FeatObject(feat), value);
}

void CSeqTableSetAnyFeatField::SetReal(CSeq_feat& feat, double value) const
{
    SetObjectField(s_FeatObject(feat), value);
}

void CSeqTableSetAnyFeatField::SetString(CSeq_feat& feat, const string& value) const
{
    SetObjectField(s_FeatObject(feat), value);
}

void CSeqTableSetAnyFeatField::SetBytes(CSeq_feat& feat, const std::vector<char>& value) const
{
    SetObjectField(s_FeatObject(feat), value);
}

// Same as the feature setter, but names are resolved from the Seq-loc type, so a path starts with
// one of its variants.
CSeqTableSetAnyLocField::CSeqTableSetAnyLocField(const CTempString& field)
    : CSeqTableSetAnyObjField(CSeq_loc::GetTypeInfo(), field)
{
}

void CSeqTableSetAnyLocField::SetInt(CSeq_loc& loc, int value) const
{
    SetObjectField(s_LocObject(loc), value);
}

void CSeqTableSetAnyLocField::SetInt8(CSeq_loc& loc, Int8 value) const
{
    SetObjectField(s_LocObject(loc), value);
}

void CSeqTableSetAnyLocField::SetReal(CSeq_loc& loc, double value) const
{
    SetObjectField(s_LocObject(loc), value);
}

void CSeqTableSetAnyLocField::SetString(CSeq_loc& loc, const string& value) const
{
    SetObjectField(s_LocObject(loc), value);
}

void CSeqTableSetAnyLocField::SetBytes(CSeq_loc& loc, const std::vector<char>& value) const
{
    SetObjectField(s_LocObject(loc), value);
}

} // namespace objects
} // namespace vorn
