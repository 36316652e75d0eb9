/*
 * Tells which kind of data an annotation holds and edits its descriptor list. Names, titles and
 * the two dates are single-valued: setting one removes the earlier descriptors of that kind.
 * Comments and user objects accumulate instead. Times are first converted to dates and then take
 * the same path as dates.
 */
#include <objects/seq/Seq_annot.hpp>
#include <objects/general/Date.hpp>
#include <objects/general/User_object.hpp>
#include <objects/seq/Annot_descr.hpp>
#include <objects/seq/Annotdesc.hpp>
#include <corelib/vorntime.hpp>

namespace vorn {
namespace objects {

namespace {

bool s_DataIs(const CSeq_annot& annot, CSeq_annot::C_Data::E_Choice choice)
{
    // The first test keeps GetData from being called on unset data; an annotation without data
    // answers false to every kind.
    return annot.IsSetData()  &&  annot.GetData().Which() == choice;
}

/// Removes the descriptors of the kind and appends desc.
void s_Replace(CSeq_annot& annot, CAnnotdesc::E_Choice choice, CRef<CAnnotdesc> desc)
{
    CAnnot_descr::Tdata& data = annot.SetDesc().Set();
    // Removes all earlier descriptors of the kind, not just the first. The new one goes to the
    // end, so name A, comment, name B with a new name C becomes comment, name C.
    data.remove_if([choice](const CRef<CAnnotdesc>& d) { return d->Which() == choice; });
    data.push_back(desc);
}

CRef<CDate> s_DateToSecond(const CTime& time)
{
    CRef<CDate> date(new CDate);
    // Fractions of a second are not kept.
    date->SetToTime(time, CDate_std::ePrecisionSecond);
    return date;
}

} // namespace

bool CSeq_annot::IsFtable(void) const    { return s_DataIs(*this, C_Data::e_Ftable); }
bool CSeq_annot::IsAlign(void) const     { return s_DataIs(*this, C_Data::e_Align); }
bool CSeq_annot::IsGraph(void) const     { return s_DataIs(*this, C_Data::e_Graph); }
bool CSeq_annot::IsIds(void) const       { return s_DataIs(*this, C_Data::e_Ids); }
bool CSeq_annot::IsLocs(void) const      { return s_DataIs(*this, C_Data::e_Locs); }
bool CSeq_annot::IsSeq_table(void) const { return s_DataIs(*this, C_Data::e_Seq_table); }

void CSeq_annot::SetNameDesc(const std::string& name)
{
    CRef<CAnnotdesc> desc(new CAnnotdesc);
    desc->SetName(name);
    s_Replace(*this, CAnnotdesc::e_Name, desc);
}

// Replaces the present name in spite of the word Add, exactly as SetNameDesc does.
void CSeq_annot::AddName(const std::string& name)
{
    SetNameDesc(name);
}

void CSeq_annot::SetTitleDesc(const std::string& title)
{
    CRef<CAnnotdesc> desc(new CAnnotdesc);
    desc->SetTitle(title);
    s_Replace(*this, CAnnotdesc::e_Title, desc);
}

// Also a replacement: an annotation ends up with one title after the call.
void CSeq_annot::AddTitle(const std::string& title)
{
    SetTitleDesc(title);
}

void CSeq_annot::SetTitle(const std::string& title)
{
    SetTitleDesc(title);
}

void CSeq_annot::AddComment(const std::string& comment)
{
    CRef<CAnnotdesc> desc(new CAnnotdesc);
    desc->SetComment(comment);
    // Appended without a search for equal text, so repeated calls leave several comments.
    SetDesc().Set().push_back(desc);
}

void CSeq_annot::SetCreateDate(CDate& date)
{
    CRef<CAnnotdesc> desc(new CAnnotdesc);
    desc->SetCreate_date(date);
    s_Replace(*this, CAnnotdesc::e_Create_date, desc);
}

void CSeq_annot::SetCreateDate(const CTime& time)
{
    // The temporary reference lives until the end of the full expression, which keeps the date
    // alive during the call.
    SetCreateDate(*s_DateToSecond(time));
}

void CSeq_annot::SetUpdateDate(CDate& date)
{
    CRef<CAnnotdesc> desc(new CAnnotdesc);
    desc->SetUpdate_date(date);
    s_Replace(*this, CAnnotdesc::e_Update_date, desc);
}

void CSeq_annot::SetUpdateDate(const CTime& time)
{
    SetUpdateDate(*s_DateToSecond(time));
}

void CSeq_annot::AddUserObject(CUser_object& obj)
{
    CRef<CAnnotdesc> desc(new CAnnotdesc);
    desc->SetUser(obj);
    // Existing user objects stay, and duplicates are not looked for.
    SetDesc().Set().push_back(desc);
}

} // namespace objects
} // namespace vorn
