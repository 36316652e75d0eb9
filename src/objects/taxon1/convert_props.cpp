// The organism record's properties out of the "taxlookup" tags that the
// service puts in the record's organism reference.

#include <objects/taxon1/taxon1.hpp>

#include <corelib/vornstr.hpp>
#include <objects/general/Dbtag.hpp>
#include <objects/seqfeat/Org_ref.hpp>
#include <objects/taxon1/Taxon2_data.hpp>

#include <cstring>
#include <exception>
#include <list>

namespace vorn {
namespace objects {

namespace {

// Turns the service's "taxlookup" tags in a record's organism reference into record fields, named
// properties and a bit mask of changes. x_ConvertOrgrefProps walks the reference's db list once,
// keeping other tags and erasing each "taxlookup" tag after reading it. Names ending in "-changed"
// are looked up in kChangeFlags, three known names fill their own fields, and the rest go through
// SetProperty.
struct SChangeFlag {
    const char* db;
    unsigned bit;
};

const SChangeFlag kChangeFlags[] = {
    {"taxlookup?taxid-changed", 0x0001},
    {"taxlookup?gc-changed", 0x0002},
    {"taxlookup?mgc-changed", 0x0004},
    {"taxlookup?taxname-changed", 0x0010},
    {"taxlookup?lineage-changed", 0x0020},
    {"taxlookup?common-changed", 0x0040},
    {"taxlookup?orgname-changed", 0x0080},
    {"taxlookup?division-changed", 0x0100},
    {"taxlookup?orgmod-changed", 0x0200},
    {"taxlookup?pgc-changed", 0x0400},
    {"taxlookup?orgrefmod-changed", 0x0800},
    {"taxlookup?orgnameattr-changed", 0x1000},
};

bool x_EndsWith(const std::string& s, const char* tail)
{
    // The length test comes first because s.size() - n would wrap around for a string shorter than
    // the tail.
    size_t n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// A word the conversion cannot read counts as false.
bool x_TagIsTrue(const CDbtag& tag)
{
    if (!tag.IsSetTag())
        return false;
    const CObject_id& v = tag.GetTag();
    if (v.IsId())
        return v.GetId() != 0;
    if (v.IsStr()) {
        try {
            return NStr::StringToBool(v.GetStr());
        } catch (const std::exception&) {
            return false;
        }
    }
    return false;
}

}  // namespace

unsigned CTaxon1::x_ConvertOrgrefProps(CTaxon2_data& data)
{
    unsigned changes = 0;
    if (data.IsSetOrg() && data.GetOrg().IsSetDb()) {
        COrg_ref::TDb& db = data.SetOrg().SetDb();
        for (auto it = db.begin(); it != db.end();) {
            const CDbtag& tag = **it;
            const std::string& name = tag.GetDb();
            if (name == "taxon" || name.size() < 9 || name.compare(0, 9, "taxlookup") != 0) {
                ++it;
                continue;
            }
            if (x_EndsWith(name, "-changed")) {
                // With true tags for gc-changed and taxname-changed the mask becomes 0x0002 |
                // 0x0010 = 0x0012. A false tag or a name missing from the table adds no bit, yet
                // the tag is still erased below.
                if (x_TagIsTrue(tag)) {
                    for (const SChangeFlag& f : kChangeFlags) {
                        if (name == f.db)
                            changes |= f.bit;
                    }
                }
            } else if (name == "taxlookup?is_species_level") {
                data.SetIs_species_level(x_TagIsTrue(tag));
            } else if (name == "taxlookup?is_uncultured") {
                data.SetIs_uncultured(x_TagIsTrue(tag));
            } else if (NStr::EqualNocase(name, "taxlookup$tovin_lineage")) {
                if (tag.IsSetTag() && tag.GetTag().IsStr()) {
                    std::list<CTempString> parts;
                    NStr::Split(tag.GetTag().GetStr(), ";", parts, 7);
                    CTaxon2_data::TTovin_name& names = data.SetTovin_name();
                    // Names are appended from last to first: "A;B;C" adds C, B, A. In a list that
                    // was empty, the last part becomes the front, which is the one
                    // CTaxon1::GetOrgRef hands out.
                    for (auto p = parts.rbegin(); p != parts.rend(); ++p)
                        names.push_back(NStr::TruncateSpaces_Unsafe(*p));
                }
            } else if (tag.IsSetTag() && name.size() > 10) {
                // A bare "taxlookup" names no property: only dropped.
                const std::string prop = name.substr(10);
                // The ten characters cut off are "taxlookup" and one separator, so "taxlookup?abc"
                // sets the property "abc".
                const CObject_id& v = tag.GetTag();
                if (v.IsId())
                    data.SetProperty(prop, static_cast<int>(v.GetId()));
                else if (v.IsStr())
                    data.SetProperty(prop, v.GetStr());
            }
            // The references tag and name may dangle after the erase, so all reading of them has
            // to be done by now.
            it = db.erase(it);
        }
    }
    // Both flags leave here set, with false standing for a missing tag. A value the record already
    // had is kept.
    if (!data.IsSetIs_uncultured())
        data.SetIs_uncultured(false);
    if (!data.IsSetIs_species_level())
        data.SetIs_species_level(false);
    return changes;
}

}  // namespace objects
}  // namespace vorn
