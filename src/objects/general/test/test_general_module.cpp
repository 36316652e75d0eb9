// The general module's descriptions against the module's tables, and the
// behaviour of its generated classes.

#include "objects_test_util.hpp"

#include <objects/general/general__.hpp>
#include <objects/general/Date.hpp>
#include <objects/general/Date_std.hpp>
#include <objects/general/Dbtag.hpp>
#include <objects/general/Int_fuzz.hpp>
#include <objects/general/Name_std.hpp>
#include <objects/general/Object_id.hpp>
#include <objects/general/Person_id.hpp>
#include <objects/general/User_field.hpp>
#include <objects/general/User_object.hpp>
#include <serial/exception.hpp>
#include <corelib/vornmempool.hpp>

using namespace vorn;
using namespace vorn::objects;
using namespace objects_test;

// Holds the generated classes of the general module to their written descriptions and to the way
// callers use them. The first tests read type information: the description texts, the names of
// nested types and the storage behind a variant. The later ones build objects and then set, reset
// or reselect them, often comparing addresses to tell whether an object was kept, shared or
// replaced. Each test makes its own objects, so none depends on values left by another.
TEST(GeneralModule, DescriptionsFollowTheTables)
{
    VORN_General_RegisterModuleClasses();
    static const SModuleCheck kTypes[] = {
        { "Date", &CDate::GetTypeInfo,
          "Date ::= CHOICE { str VisibleString, std Date-std }" },
        { "Date-std", &CDate_std::GetTypeInfo,
          "Date-std ::= SEQUENCE { year INTEGER, month INTEGER OPTIONAL, day INTEGER OPTIONAL, "
          "season VisibleString OPTIONAL, hour INTEGER OPTIONAL, minute INTEGER OPTIONAL, "
          "second INTEGER OPTIONAL }" },
        { "Dbtag", &CDbtag::GetTypeInfo,
          "Dbtag ::= SEQUENCE { db VisibleString, tag Object-id }" },
        { "Int-fuzz", &CInt_fuzz::GetTypeInfo,
          "Int-fuzz ::= CHOICE { p-m INTEGER, range SEQUENCE { max INTEGER, min INTEGER }, "
          "pct INTEGER, lim ENUMERATED { unk (0), gt (1), lt (2), tr (3), tl (4), "
          "circle (5), other (255) }, alt SET OF INTEGER }" },
        { "Name-std", &CName_std::GetTypeInfo,
          "Name-std ::= SEQUENCE { last VisibleString, first VisibleString OPTIONAL, "
          "middle VisibleString OPTIONAL, full VisibleString OPTIONAL, "
          "initials VisibleString OPTIONAL, suffix VisibleString OPTIONAL, "
          "title VisibleString OPTIONAL }" },
        { "Object-id", &CObject_id::GetTypeInfo,
          "Object-id ::= CHOICE { id INTEGER, str VisibleString }" },
        { "Person-id", &CPerson_id::GetTypeInfo,
          "Person-id ::= CHOICE { dbtag Dbtag, name Name-std, ml VisibleString, "
          "str VisibleString, consortium VisibleString }" },
        { "User-field", &CUser_field::GetTypeInfo,
          "User-field ::= SEQUENCE { label Object-id, num INTEGER OPTIONAL, data CHOICE { "
          "str UTF8String, int INTEGER, real REAL, bool BOOLEAN, os OCTET STRING, "
          "object User-object, strs SEQUENCE OF UTF8String, ints SEQUENCE OF INTEGER, "
          "reals SEQUENCE OF REAL, oss SEQUENCE OF OCTET STRING, "
          "fields SEQUENCE OF User-field, objects SEQUENCE OF User-object } }" },
        { "User-object", &CUser_object::GetTypeInfo,
          "User-object ::= SEQUENCE { class VisibleString OPTIONAL, type Object-id, "
          "data SEQUENCE OF User-field }" },
    };
    // The row count follows the array, while the 9 is written by hand and equals the nine rows
    // above. Adding a row changes the first number but not the second.
    CheckModule("VORN-General", kTypes, sizeof(kTypes) / sizeof(kTypes[0]), 9);
}

// A type declared inside another has no name of its own. Its internal name joins the owner and the
// member with a dot, as in Int-fuzz.range, and it still reports the module it belongs to.
TEST(GeneralModule, NestedTypesHaveInternalNames)
{
    struct SCase { TTypeInfo type; const char* internal; };
    const SCase cases[] = {
        { CInt_fuzz_Base::C_Range::GetTypeInfo(), "Int-fuzz.range" },
        { CUser_field_Base::C_Data::GetTypeInfo(), "User-field.data" },
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(c.type->GetName(), "");
        EXPECT_EQ(c.type->GetInternalName(), c.internal);
        EXPECT_EQ(c.type->GetAccessModuleName(), "VORN-General");
    }
    const CEnumeratedTypeValues* lim = CInt_fuzz_Base::GetTypeInfo_enum_ELim();
    EXPECT_EQ(lim->GetName(), "");
    EXPECT_EQ(lim->GetInternalName(), "Int-fuzz.lim");
    EXPECT_EQ(lim->FindName(255, false), "other");
    EXPECT_EQ(int(CInt_fuzz_Base::eLim_other), 255);
    // Variants count from 1 in the order of the description: p-m 1, range 2, pct 3, lim 4. Index 4
    // is therefore the enumeration, and the cast to a primitive type below relies on that.
    const CVariantInfo* v = static_cast<const CChoiceTypeInfo*>(CInt_fuzz::GetTypeInfo())
        ->GetVariantInfo(4);
    EXPECT_FALSE(static_cast<const CPrimitiveTypeInfo*>(v->GetTypeInfo())->IsSigned());
    EXPECT_EQ(v->GetTypeInfo()->GetSize(), 4u);
}

TEST(GeneralModule, StorageFollowsTheSideFile)
{
    // positions are unsigned; "alt" is a set held as a list, the rest vectors
    CInt_fuzz f;
    // 4000000000 is above 2147483647, the largest signed 32-bit number, so it comes back unchanged
    // only from an unsigned member.
    f.SetP_m(4000000000u);
    EXPECT_EQ(f.GetP_m(), 4000000000u);
    // Binding to a named container type is itself a check: if the storage became a vector, this
    // line would no longer compile.
    std::list<Uint4>& alt = f.SetAlt();
    alt.push_back(3000000000u);
    EXPECT_EQ(f.GetAlt().size(), 1u);
    CUser_object o;
    std::vector<CRef<CUser_field>>& data = o.SetData();
    data.push_back(CRef<CUser_field>(new CUser_field));
    EXPECT_EQ(o.GetData().size(), 1u);
}

TEST(GeneralModule, ChoiceSelection)
{
    CObject_id id;
    EXPECT_EQ(id.Which(), CObject_id::e_not_set);
    EXPECT_EQ(CObject_id::SelectionName(CObject_id::e_not_set), "not set");
    // Object-id has two variants after "not set", so 3 is the first number past the end and gets
    // the placeholder name instead of an error.
    EXPECT_EQ(CObject_id::SelectionName(CObject_id::E_Choice(3)), "?unknown?");
    EXPECT_THROW(id.GetStr(), CInvalidChoiceSelection);
    id.SetStr("x");
    EXPECT_EQ(id.GetStr(), "x");
    // Selecting the number drops the string, so the GetStr() below has to fail although a string
    // was set earlier.
    id.SetId(5);
    EXPECT_EQ(id.Which(), CObject_id::e_Id);
    EXPECT_EQ(id.GetId(), 5);
    // The exception is caught by hand because its text matters: it names the getter that was
    // called and the variant that is selected, here id.
    try {
        id.GetStr();
        FAIL();
    } catch (const CInvalidChoiceSelection& e) {
        EXPECT_EQ(e.GetMsg(),
                  "CObject_id::GetStr(): Invalid choice selection: VORN-General::Object-id.id");
    }
    id.Reset();
    EXPECT_EQ(id.Which(), CObject_id::e_not_set);
}

TEST(GeneralModule, MandatoryReferencesExistAfterConstruction)
{
    CDbtag tag;
    EXPECT_TRUE(tag.IsSetTag());
    EXPECT_FALSE(tag.IsSetDb());
    // The address is remembered to show that resetting works inside the same object. A caller that
    // holds this pointer sees the value go back to "not set" and does not lose the object.
    const CObject_id* held = &tag.GetTag();
    EXPECT_EQ(held->Which(), CObject_id::e_not_set);
    tag.SetTag().SetId(3);
    tag.ResetTag();
    EXPECT_EQ(&tag.GetTag(), held);
    EXPECT_EQ(held->Which(), CObject_id::e_not_set);
    // The member is given the object it already holds. The object must survive this, which it
    // would not if the old reference were dropped before the new one was taken.
    tag.SetTag(tag.SetTag());
    EXPECT_EQ(&tag.GetTag(), held);

    CUser_field field;
    field.SetNum(7);
    const CObject_id* label = &field.GetLabel();
    const CUser_field_Base::C_Data* data = &field.GetData();
    // Reset() clears the optional number but keeps the two mandatory objects, so both addresses
    // stay valid.
    field.Reset();
    EXPECT_EQ(&field.GetLabel(), label);
    EXPECT_EQ(&field.GetData(), data);
    EXPECT_FALSE(field.IsSetNum());
}

TEST(GeneralModule, PoolObjectsLeaveMandatoryReferencesToTheReader)
{
    CRef<CObjectMemoryPool> pool(new CObjectMemoryPool);
    // An object placed in a pool starts without its mandatory reference, unlike the plain CDbtag
    // of the test above, whose tag is set from the start.
    CRef<CDbtag> tag(new (pool.GetPointer()) CDbtag);
    EXPECT_FALSE(tag->IsSetTag());
    // a const read does not change the object
    EXPECT_EQ(tag->GetTag().Which(), CObject_id::e_not_set);
    EXPECT_FALSE(tag->IsSetTag());
    // Asking for the member for change is what marks it as set in a pool object.
    tag->SetTag();
    EXPECT_TRUE(tag->IsSetTag());
}

TEST(GeneralModule, ObjectVariantsShareTheGivenObject)
{
    CUser_field_Base::C_Data data;
    CRef<CUser_object> o(new CUser_object);
    data.SetObject(*o);
    EXPECT_EQ(&data.GetObject(), o.GetPointer());
    data.SetObject(*o);
    EXPECT_EQ(&data.GetObject(), o.GetPointer());
    // Two references exist now, o and the one inside data. The reference counts below show when
    // the choice lets go of an object.
    EXPECT_FALSE(o->ReferencedOnlyOnce());
    CRef<CUser_object> other(new CUser_object);
    data.SetObject(*other);
    EXPECT_TRUE(o->ReferencedOnlyOnce());
    // Choosing another variant releases the object of the former one, which leaves the local
    // reference as the sole holder.
    data.SetOss().push_back(new std::vector<char>(3, 'x'));
    EXPECT_EQ(data.Which(), CUser_field_Base::C_Data::e_Oss);
    EXPECT_TRUE(other->ReferencedOnlyOnce());
}

TEST(GeneralModule, SelectKeepsOrReplacesTheValue)
{
    CInt_fuzz f;
    f.SetRange().SetMax(9);
    // This reference keeps the first range alive to the end of the test. Without it a new range
    // could be given the same address, and the comparison for a different object would prove
    // nothing.
    CConstRef<CInt_fuzz_Base::C_Range> held(&f.GetRange());
    f.Select(CInt_fuzz::e_Range, eDoNotResetVariant);
    EXPECT_EQ(&f.GetRange(), held.GetPointer());
    // Index 2 is range, which is already selected, so the maximum of 9 must survive. The plain
    // Select() below names the same variant but starts it afresh.
    static_cast<const CChoiceTypeInfo*>(CInt_fuzz::GetTypeInfo())->SetIndex(&f, 2);
    EXPECT_EQ(f.GetRange().GetMax(), 9u);
    f.Select(CInt_fuzz::e_Range);
    EXPECT_NE(&f.GetRange(), held.GetPointer());
    EXPECT_FALSE(f.GetRange().IsSetMax());
}

TEST(GeneralModule, DateStdReset)
{
    CDate_std d;
    d.SetYear(2001);
    d.SetSeason("spring");
    d.SetSecond(5);
    d.Reset();
    EXPECT_FALSE(d.IsSetYear());
    EXPECT_FALSE(d.IsSetSeason());
    EXPECT_FALSE(d.IsSetSecond());
    // The form without an argument hands out a reference and marks the season as set, even though
    // the string is still empty.
    EXPECT_EQ(d.SetSeason(), "");
    EXPECT_TRUE(d.IsSetSeason());  // handed out for change
}
