// Adding database cross-references to a feature.

#include <objects/seqfeat/Seq_feat.hpp>
#include <objects/general/Dbtag.hpp>
#include <objects/general/Object_id.hpp>

namespace vorn {
namespace objects {

// No search for an equal entry is made, so repeating a call adds a second cross-reference.
void CSeq_feat::AddDbxref(const std::string& db, const std::string& tag)
{
    CRef<CDbtag> dbtag(new CDbtag);
    dbtag->SetDb(db);
    dbtag->SetTag().SetStr(tag);
    SetDbxref().push_back(dbtag);
}

// Stores the tag as a numeric id; 7 and "7" take different forms.
void CSeq_feat::AddDbxref(const std::string& db, int tag)
{
    CRef<CDbtag> dbtag(new CDbtag);
    dbtag->SetDb(db);
    dbtag->SetTag().SetId(tag);
    SetDbxref().push_back(dbtag);
}

} // namespace objects
} // namespace vorn
