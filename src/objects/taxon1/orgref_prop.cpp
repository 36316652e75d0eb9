// Organism-reference properties: db tags "taxlookup" + type mark + name.

#include <objects/taxon1/orgref_prop.hpp>

#include <objects/general/Dbtag.hpp>
#include <objects/seqfeat/Org_ref.hpp>

#include <algorithm>

namespace vorn {
namespace objects {

namespace {

// Stores named values on an organism reference as db tags whose db string is this prefix, one type
// mark and the name. The setters build a tag with x_NewTag() and put it in place with x_Set(); the
// getters find it with x_Find() and check the type of the stored value. Matching ignores the mark,
// so setting a name again with another type replaces the old value.
const char kPrefix[] = "taxlookup";
const size_t kPrefixLen = sizeof(kPrefix) - 1;

// The type mark is not compared: one name is one property.
struct PPredDbTagByName {
    // Held by reference, so the predicate must not outlive the name; here it lives for one
    // algorithm call.
    const std::string& name;
    bool operator()(const CRef<CDbtag>& tag) const
    {
        const std::string& db = tag->GetDb();
        // For "syn" the db string must be 9 + 1 + 3 = 13 characters long, as in "taxlookup?syn".
        // Checking the length first keeps the later compares in range.
        return db.size() == name.size() + kPrefixLen + 1 &&
               db.compare(0, kPrefixLen, kPrefix) == 0 &&
               db.compare(kPrefixLen + 1, std::string::npos, name) == 0;
    }
};

const CDbtag* x_Find(const COrg_ref& org, const std::string& name)
{
    if (!org.IsSetDb())
        return nullptr;
    const COrg_ref::TDb& db = org.GetDb();
    auto it = std::find_if(db.begin(), db.end(), PPredDbTagByName{name});
    return it == db.end() ? nullptr : it->GetPointer();
}

// Replaces the first tag of that name in place, which keeps its position, or appends a new one.
void x_Set(COrg_ref& org, CRef<CDbtag> tag, const std::string& name)
{
    COrg_ref::TDb& db = org.SetDb();
    auto it = std::find_if(db.begin(), db.end(), PPredDbTagByName{name});
    if (it != db.end())
        *it = tag;
    else
        db.push_back(tag);
}

CRef<CDbtag> x_NewTag(char mark, const std::string& name)
{
    CRef<CDbtag> tag(new CDbtag);
    tag->SetDb(std::string(kPrefix) + mark + name);
    return tag;
}

}  // namespace

void COrgrefProp::SetOrgrefProp(COrg_ref& org, const std::string& name, const std::string& value)
{
    CRef<CDbtag> tag = x_NewTag('$', name);
    tag->SetTag().SetStr(value);
    x_Set(org, tag, name);
}

void COrgrefProp::SetOrgrefProp(COrg_ref& org, const std::string& name, int value)
{
    CRef<CDbtag> tag = x_NewTag('%', name);
    tag->SetTag().SetId(value);
    x_Set(org, tag, name);
}

// Stored as the integer 1 or 0, so GetOrgrefPropBool() can read it through the integer getter.
void COrgrefProp::SetOrgrefProp(COrg_ref& org, const std::string& name, bool value)
{
    CRef<CDbtag> tag = x_NewTag('?', name);
    tag->SetTag().SetId(value ? 1 : 0);
    x_Set(org, tag, name);
}

// Returns a reference into the tag, or to a static string when the property is missing or not a
// string. It must not be used after the tag is replaced or removed.
const std::string& COrgrefProp::GetOrgrefProp(const COrg_ref& org, const std::string& name)
{
    static const std::string kEmpty;
    const CDbtag* tag = x_Find(org, name);
    if (tag && tag->IsSetTag() && tag->GetTag().IsStr())
        return tag->GetTag().GetStr();
    return kEmpty;
}

// A missing property, a string property and a stored 0 all give 0; HasOrgrefProp() tells a missing
// one apart.
int COrgrefProp::GetOrgrefPropInt(const COrg_ref& org, const std::string& name)
{
    const CDbtag* tag = x_Find(org, name);
    if (tag && tag->IsSetTag() && tag->GetTag().IsId())
        return tag->GetTag().GetId();
    return 0;
}

bool COrgrefProp::GetOrgrefPropBool(const COrg_ref& org, const std::string& name)
{
    return GetOrgrefPropInt(org, name) != 0;
}

bool COrgrefProp::HasOrgrefProp(const COrg_ref& org, const std::string& name)
{
    return x_Find(org, name) != nullptr;
}

// Removes every tag of that name whatever its mark, while x_Set() touches only the first.
void COrgrefProp::RemoveOrgrefProp(COrg_ref& org, const std::string& name)
{
    if (!org.IsSetDb())
        return;
    COrg_ref::TDb& db = org.SetDb();
    db.erase(std::remove_if(db.begin(), db.end(), PPredDbTagByName{name}), db.end());
}

}  // namespace objects
}  // namespace vorn
