// The lookups of a genetic code walk its few elements each time: a cached
// answer would go stale when the elements change, and filling a cache on
// first use races between readers.

#include <objects/seqfeat/Genetic_code.hpp>
#include <corelib/vornstr.hpp>

namespace vorn {
namespace objects {

const std::string& CGenetic_code::GetName(void) const
{
    for (const CRef<C_E>& e : Get()) {
        if (e->IsName()) {
            return e->GetName();
        }
    }
    return CVornEmptyString::Get();
}

int CGenetic_code::GetId(void) const
{
    for (const CRef<C_E>& e : Get()) {
        if (e->IsId()) {
            return e->GetId();
        }
    }
    return 255;
}

void CGenetic_code::SetId(int id)
{
    bool found = false;
    for (CRef<C_E>& e : Set()) {
        if (e->IsId()) {
            e->SetId(id);
            found = true;
        }
    }
    if (!found) {
        CRef<C_E> e(new C_E);
        e->SetId(id);
        Set().push_back(e);
    }
}

const std::string& CGenetic_code::GetVorneaa(void) const
{
    for (const CRef<C_E>& e : Get()) {
        if (e->IsVorneaa()) {
            return e->GetVorneaa();
        }
    }
    return CVornEmptyString::Get();
}

const std::string& CGenetic_code::GetSvorneaa(void) const
{
    const std::string* last = &CVornEmptyString::Get();
    for (const CRef<C_E>& e : Get()) {
        if (e->IsSvorneaa()) {
            last = &e->GetSvorneaa();
        }
    }
    return *last;
}

} // namespace objects
} // namespace vorn
