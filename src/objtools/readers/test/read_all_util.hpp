#ifndef OBJTOOLS_READERS_TEST___READ_ALL_UTIL__HPP
#define OBJTOOLS_READERS_TEST___READ_ALL_UTIL__HPP

// Every annotation a reader gives for a text, and its messages as
// "line: message".

#include <objtools/readers/message_listener.hpp>
#include <objects/seq/Seq_annot.hpp>
#include <util/line_reader.hpp>

#include <sstream>
#include <string>
#include <vector>

namespace vorn_test {

struct SReadAll {
    std::vector<vorn::CRef<vorn::objects::CSeq_annot>> annots;
    std::vector<std::string> messages;
};

/// Stops after `limit` annotations, so that a reader that never ends
/// fails the test instead of hanging it.
template<class TReader>
SReadAll ReadAll(TReader& reader, const std::string& text, size_t limit = 100)
{
    SReadAll out;
    std::istringstream in(text);
    vorn::CStreamLineReader lines(in);
    vorn::objects::CMessageListenerLenient listener;
    while (out.annots.size() < limit) {
        vorn::CRef<vorn::objects::CSeq_annot> annot = reader.ReadSeqAnnot(lines, &listener);
        if (!annot) {
            break;
        }
        out.annots.push_back(annot);
    }
    for (size_t i = 0; i < listener.Count(); ++i) {
        out.messages.push_back(std::to_string(listener.GetError(i).Line()) + ": " +
                               listener.GetError(i).Message());
    }
    return out;
}

} // namespace vorn_test

#endif // OBJTOOLS_READERS_TEST___READ_ALL_UTIL__HPP
