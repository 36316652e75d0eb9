#ifndef OBJTOOLS_READERS___TRACK_DATA__HPP
#define OBJTOOLS_READERS___TRACK_DATA__HPP

/// @file track_data.hpp
/// The key/value pairs of the last "track" line of an annotation file.

#include <map>
#include <string>
#include <vector>

namespace vorn {
namespace objects {

class CSeq_annot;

class CTrackData
{
public:
    typedef std::vector<std::string> LineData;

    static bool IsTrackData(const LineData& tokens);

    /// Replaces every pair held when the tokens are a track line.
    bool ParseLine(const LineData& tokens);
    std::string ValueOf(const std::string& key) const;
    int Offset(void) const;
    bool IsEmpty(void) const { return m_Data.empty(); }
    bool WriteToAnnot(CSeq_annot& annot);

private:
    std::map<std::string, std::string> m_Data;
};

} // namespace objects
} // namespace vorn

#endif // OBJTOOLS_READERS___TRACK_DATA__HPP
