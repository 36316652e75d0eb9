// Named properties of the organism record.

#include <objects/taxon1/Taxon2_data.hpp>

#include <corelib/vornstr.hpp>

namespace vorn {
namespace objects {

// Stores and reads named values in the record's list m_Props, where an entry's db is the name and
// its tag is the value, a number or a string. Lookups scan from the front and stop at the first
// match. The setters overwrite that entry or append a new one, so they never add a second entry
// for a name, and the readers convert between numbers and strings. The setters ignore an empty
// name and the getters never find one.
CTaxon2_data::TOrgProps::const_iterator
CTaxon2_data::x_FindProperty(const std::string& name) const
{
    for (auto it = m_Props.begin(); it != m_Props.end(); ++it) {
        if ((*it)->IsSetDb() && (*it)->GetDb() == name)
            return it;
    }
    return m_Props.end();
}

CObject_id& CTaxon2_data::x_SetValue(const std::string& name)
{
    auto it = x_FindProperty(name);
    // Writing into the found entry keeps its place in the list and avoids a duplicate that
    // lookups, which stop at the first match, would not reach.
    if (it != m_Props.end())
        return const_cast<CDbtag&>(**it).SetTag();
    CRef<CDbtag> tag(new CDbtag);
    tag->SetDb(name);
    m_Props.push_back(tag);
    return tag->SetTag();
}

void CTaxon2_data::SetProperty(const std::string& name, const std::string& value)
{
    if (!name.empty())
        x_SetValue(name).SetStr(value);
}

void CTaxon2_data::SetProperty(const std::string& name, int value)
{
    if (!name.empty())
        x_SetValue(name).SetId(value);
}

void CTaxon2_data::SetProperty(const std::string& name, bool value)
{
    // A bool is stored as the number 1 or 0, so the string reader later gives "1" or "0" for it.
    if (!name.empty())
        x_SetValue(name).SetId(value ? 1 : 0);
}

bool CTaxon2_data::GetProperty(const std::string& name, std::string& value) const
{
    auto it = name.empty() ? m_Props.end() : x_FindProperty(name);
    if (it == m_Props.end() || !(*it)->IsSetTag())
        return false;
    const CObject_id& v = (*it)->GetTag();
    if (v.IsId()) {
        value = NStr::IntToString(v.GetId());
        return true;
    }
    if (v.IsStr()) {
        value = v.GetStr();
        return true;
    }
    return false;
}

bool CTaxon2_data::GetProperty(const std::string& name, int& value) const
{
    auto it = name.empty() ? m_Props.end() : x_FindProperty(name);
    if (it == m_Props.end() || !(*it)->IsSetTag())
        return false;
    const CObject_id& v = (*it)->GetTag();
    if (v.IsId()) {
        value = v.GetId();
        return true;
    }
    if (v.IsStr()) {
        // True here means that a string value was present, not that its text was a number.
        value = NStr::StringToInt(v.GetStr(), NStr::fS2N_NoThrow);
        return true;
    }
    return false;
}

bool CTaxon2_data::GetProperty(const std::string& name, bool& value) const
{
    auto it = name.empty() ? m_Props.end() : x_FindProperty(name);
    if (it == m_Props.end() || !(*it)->IsSetTag())
        return false;
    const CObject_id& v = (*it)->GetTag();
    if (v.IsId()) {
        value = v.GetId() != 0;
        return true;
    }
    if (v.IsStr()) {
        value = NStr::StringToBool(v.GetStr());
        return true;
    }
    return false;
}

void CTaxon2_data::ResetProperty(const std::string& name)
{
    // Removes every entry with the name, not just the first. erase returns the next position, so
    // the iterator is advanced only past kept entries.
    for (auto it = m_Props.begin(); it != m_Props.end();) {
        if ((*it)->IsSetDb() && (*it)->GetDb() == name)
            it = m_Props.erase(it);
        else
            ++it;
    }
}

}  // namespace objects
}  // namespace vorn
