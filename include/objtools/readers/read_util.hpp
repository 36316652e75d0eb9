#ifndef OBJTOOLS_READERS___READ_UTIL__HPP
#define OBJTOOLS_READERS___READ_UTIL__HPP

/// @file read_util.hpp
/// Helpers shared by the text readers.

#include <corelib/tempstr.hpp>
#include <corelib/vornobj.hpp>

#include <string>
#include <vector>

namespace vorn {
namespace objects {

class CSeq_annot;
class CSeq_id;

class CReadUtil
{
public:
    /// Appends the tokens of `line`, split at any of `delims`; blanks inside
    /// double quotes do not split.
    static void Tokenize(const CTempString& line, const CTempString& delims,
                         std::vector<std::string>& tokens);

    /// An id text as a Seq-id under the reader's local-id flags.
    static CRef<CSeq_id> AsSeqId(const std::string& text, unsigned int flags = 0,
                                 bool local_ints = true);

    static bool GetTrackValue(const CSeq_annot& annot, const std::string& key,
                              std::string& value);
    static bool GetTrackName(const CSeq_annot& annot, std::string& value);
    static bool GetTrackAssembly(const CSeq_annot& annot, std::string& value);
    static bool GetTrackOffset(const CSeq_annot& annot, int& value);
};

} // namespace objects
} // namespace vorn

#endif // OBJTOOLS_READERS___READ_UTIL__HPP
