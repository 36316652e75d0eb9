/*
 * Declares the setters that move one table cell into a feature or location being built. Two base
 * classes offer one virtual call per value type, and a subclass overrides just the types its field
 * takes. Some fields have a class of their own; a field reached by name goes through
 * CSeqTableSetAnyObjField, which turns a dotted path into a list of CSeqTableNextObject steps at
 * construction and walks them for each value. The value setters are const and receive their target
 * as an argument, so one setter object can serve many rows.
 */
#ifndef OBJMGR_IMPL___SEQ_TABLE_SETTERS__HPP
#define OBJMGR_IMPL___SEQ_TABLE_SETTERS__HPP

/// @file seq_table_setters.hpp
/// The write side of a feature table: one setter per column fills one
/// field of the feature (or of its location) built from a row.

#include <corelib/vornobj.hpp>
#include <corelib/tempstr.hpp>
#include <serial/objectinfo.hpp>

#include <string>
#include <vector>

namespace vorn {
namespace objects {

class CSeq_feat;
class CSeq_loc;
class CUser_field;

/// Fills one field of a Seq-feat; a value type the field does not take
/// fails with "Incompatible Seq-feat field value: ".
class CSeqTableSetFeatField : public CObject
{
public:
    virtual ~CSeqTableSetFeatField(void);

    // An override replaces one value type alone. CSeqTableSetComment overrides SetString, for
    // example, so SetInt on it still ends in this base version.
    virtual void SetInt(CSeq_feat& feat, int value) const;
    virtual void SetInt8(CSeq_feat& feat, Int8 value) const;
    virtual void SetReal(CSeq_feat& feat, double value) const;
    virtual void SetString(CSeq_feat& feat, const string& value) const;
    virtual void SetBytes(CSeq_feat& feat, const std::vector<char>& value) const;
};

/// Fills one field of a row's Seq-loc.
class CSeqTableSetLocField : public CObject
{
public:
    virtual ~CSeqTableSetLocField(void);

    virtual void SetInt(CSeq_loc& loc, int value) const;
    virtual void SetInt8(CSeq_loc& loc, Int8 value) const;
    virtual void SetReal(CSeq_loc& loc, double value) const;
    virtual void SetString(CSeq_loc& loc, const string& value) const;
};

class CSeqTableSetComment : public CSeqTableSetFeatField
{
public:
    void SetString(CSeq_feat& feat, const string& value) const override;
};

class CSeqTableSetDataImpKey : public CSeqTableSetFeatField
{
public:
    void SetString(CSeq_feat& feat, const string& value) const override;
};

class CSeqTableSetDataRegion : public CSeqTableSetFeatField
{
public:
    void SetString(CSeq_feat& feat, const string& value) const override;
};

// Takes three value types: the row may give either integer width or a string, and each has its own
// override.
class CSeqTableSetExtType : public CSeqTableSetFeatField
{
public:
    void SetInt(CSeq_feat& feat, int value) const override;
    void SetInt8(CSeq_feat& feat, Int8 value) const override;
    void SetString(CSeq_feat& feat, const string& value) const override;
};

// The name is fixed when the setter is built and the value comes with each row, so a table needs
// one such object per qualifier name.
class CSeqTableSetQual : public CSeqTableSetFeatField
{
public:
    explicit CSeqTableSetQual(const string& name) : m_Name(name) {}

    void SetString(CSeq_feat& feat, const string& value) const override;

private:
    string m_Name;
};

// As with CSeqTableSetQual, the name belongs to the column and the value to the row; here the
// value may also be an integer of either width.
class CSeqTableSetDbxref : public CSeqTableSetFeatField
{
public:
    explicit CSeqTableSetDbxref(const string& name) : m_Name(name) {}

    void SetInt(CSeq_feat& feat, int value) const override;
    void SetInt8(CSeq_feat& feat, Int8 value) const override;
    void SetString(CSeq_feat& feat, const string& value) const override;

private:
    string m_Name;
};

/// Adds one labelled User-field under the feature's ext, below nested
/// field lists that the columns of one feature share.
class CSeqTableSetExt : public CSeqTableSetFeatField
{
public:
    // The parts of the name are kept in strings the setter owns, so the characters behind the
    // CTempString need to live only until the constructor returns.
    explicit CSeqTableSetExt(const CTempString& field_name);

    void SetInt(CSeq_feat& feat, int value) const override;
    void SetInt8(CSeq_feat& feat, Int8 value) const override;
    void SetReal(CSeq_feat& feat, double value) const override;
    void SetString(CSeq_feat& feat, const string& value) const override;
    void SetBytes(CSeq_feat& feat, const std::vector<char>& value) const override;

private:
    /// The new field, labelled, in the nested list it belongs to.
    CUser_field& x_AddField(CSeq_feat& feat) const;

    // Names of the enclosing lists, kept apart from m_Name, the label of the field itself. Two
    // columns that share these outer names have their fields placed in the same list.
    std::vector<string> m_SubFields;
    string              m_Name;
};

class CSeqTableSetLocFuzzFromLim : public CSeqTableSetLocField
{
public:
    void SetInt(CSeq_loc& loc, int value) const override;
};

class CSeqTableSetLocFuzzToLim : public CSeqTableSetLocField
{
public:
    void SetInt(CSeq_loc& loc, int value) const override;
};

/// One step of a compiled field path.
class CSeqTableNextObject : public CObject
{
public:
    virtual ~CSeqTableNextObject(void);
    // Takes an object and gives back the one a single level further along the path. Being const, a
    // step holds no trace of an earlier walk and can be used again for the next row.
    virtual CObjectInfo GetNextObject(const CObjectInfo& object) const = 0;
};

class CSeqTableNextObjectPointer : public CSeqTableNextObject
{
public:
    CObjectInfo GetNextObject(const CObjectInfo& object) const override;
};

class CSeqTableNextObjectPtrElementNew : public CSeqTableNextObject
{
public:
    CObjectInfo GetNextObject(const CObjectInfo& object) const override;
};

class CSeqTableNextObjectElementNew : public CSeqTableNextObject
{
public:
    CObjectInfo GetNextObject(const CObjectInfo& object) const override;
};

class CSeqTableNextObjectClassMember : public CSeqTableNextObject
{
public:
    // The member is named by its index, fixed when the path is compiled, so a walk needs no lookup
    // by name. The index is meaningful only for the class type it was found in.
    explicit CSeqTableNextObjectClassMember(TMemberIndex index) : m_MemberIndex(index) {}
    CObjectInfo GetNextObject(const CObjectInfo& object) const override;

private:
    TMemberIndex m_MemberIndex;
};

class CSeqTableNextObjectChoiceVariant : public CSeqTableNextObject
{
public:
    explicit CSeqTableNextObjectChoiceVariant(TMemberIndex index) : m_VariantIndex(index) {}
    CObjectInfo GetNextObject(const CObjectInfo& object) const override;

private:
    TMemberIndex m_VariantIndex;
};

/// A dotted field name compiled once into a walk over a type description.
class CSeqTableSetAnyObjField
{
public:
    // Needs the type description but no object, so the path is worked out once, before the first
    // row is written.
    CSeqTableSetAnyObjField(CObjectTypeInfo type, CTempString field);

    // The overloads cover the same five value types as CSeqTableSetFeatField, which lets each call
    // of the feature adapter map to one of them. The object is passed by value, but the write is
    // meant for the data it refers to.
    void SetObjectField(CObjectInfo object, int value) const;
    void SetObjectField(CObjectInfo object, Int8 value) const;
    void SetObjectField(CObjectInfo object, double value) const;
    void SetObjectField(CObjectInfo object, const string& value) const;
    void SetObjectField(CObjectInfo object, const std::vector<char>& value) const;

private:
    CObjectInfo x_Walk(CObjectInfo object) const;

    // Order matters: the object one step returns is the input of the next. The steps are reference
    // counted, so copies of the setter share them.
    std::vector<CConstRef<CSeqTableNextObject>> m_Steps;
    bool   m_SetFinalObject;
    string m_FieldName;
};

// Joins the setter interface with the path walker. The walker is not a CObject, which leaves a
// single reference count in the combined object. It has no virtual destructor either, so the
// object must be released through its setter side.
class CSeqTableSetAnyFeatField : public CSeqTableSetFeatField,
                                 public CSeqTableSetAnyObjField
{
public:
    explicit CSeqTableSetAnyFeatField(const CTempString& field);

    void SetInt(CSeq_feat& feat, int value) const override;
    void SetInt8(CSeq_feat& feat, Int8 value) const override;
    void SetReal(CSeq_feat& feat, double value) const override;
    void SetString(CSeq_feat& feat, const string& value) const override;
    void SetBytes(CSeq_feat& feat, const std::vector<char>& value) const override;
};

class CSeqTableSetAnyLocField : public CSeqTableSetLocField,
                                public CSeqTableSetAnyObjField
{
public:
    explicit CSeqTableSetAnyLocField(const CTempString& field);

    void SetInt(CSeq_loc& loc, int value) const override;
    void SetInt8(CSeq_loc& loc, Int8 value) const override;
    void SetReal(CSeq_loc& loc, double value) const override;
    void SetString(CSeq_loc& loc, const string& value) const override;
    // Not an override: CSeqTableSetLocField has no byte setter, so this call is reached only
    // through the CSeqTableSetAnyLocField type itself.
    void SetBytes(CSeq_loc& loc, const std::vector<char>& value) const;
};

} // namespace objects
} // namespace vorn

#endif
