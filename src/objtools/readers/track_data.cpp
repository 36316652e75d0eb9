// Track-line values and their descriptors.

#include <objtools/readers/track_data.hpp>

#include <corelib/vornstr.hpp>
#include <objects/general/Object_id.hpp>
#include <objects/general/User_field.hpp>
#include <objects/general/User_object.hpp>
#include <objects/seq/Annot_descr.hpp>
#include <objects/seq/Annotdesc.hpp>
#include <objects/seq/Seq_annot.hpp>

namespace vorn {
namespace objects {

// Turns the tokens of a track line into a map of keys and values and writes that map into an
// annotation's descriptors. ParseLine fills the map, so it must run before the lookups and
// WriteToAnnot can give anything.
bool CTrackData::IsTrackData(const LineData& tokens)
{
    return !tokens.empty() && tokens.front() == "track";
}

bool CTrackData::ParseLine(const LineData& tokens)
{
    if (!IsTrackData(tokens)) {
        return false;
    }
    // Cleared after the check, so a line of another kind leaves the earlier values in place.
    m_Data.clear();
    for (size_t i = 1; i < tokens.size(); ++i) {
        const std::string& token = tokens[i];
        size_t eq = token.find('=');
        // Without "=" the find gives npos, so the whole token becomes the key with an empty value.
        std::string key = token.substr(0, eq);
        std::string value = eq == std::string::npos ? std::string() : token.substr(eq + 1);
        for (char& ch : value) {
            if (ch == '"') {
                ch = ' ';
            }
        }
        // A repeated key keeps its last value.
        m_Data[key] = NStr::TruncateSpaces(value);
    }
    return true;
}

std::string CTrackData::ValueOf(const std::string& key) const
{
    // Missing and empty values look the same to callers.
    auto it = m_Data.find(key);
    return it == m_Data.end() ? std::string() : it->second;
}

int CTrackData::Offset(void) const
{
    const std::string offset = ValueOf("offset");
    return offset.empty() ? 0 : NStr::StringToInt(offset);
}

bool CTrackData::WriteToAnnot(CSeq_annot& annot)
{
    annot.SetDesc();
    const std::string description = ValueOf("description");
    if (!description.empty()) {
        annot.SetTitleDesc(description);
    }
    const std::string name = ValueOf("name");
    if (!name.empty()) {
        annot.SetNameDesc(name);
    }
    CRef<CUser_object> user(new CUser_object);
    user->SetType().SetStr("Track Data");
    user->SetData();
    // The user object takes all pairs, including a name or description already written above.
    for (const auto& kv : m_Data) {
        user->AddField(kv.first, kv.second);
    }
    CRef<CAnnotdesc> desc(new CAnnotdesc);
    desc->SetUser(*user);
    annot.SetDesc().Set().push_back(desc);
    return true;
}

} // namespace objects
} // namespace vorn
