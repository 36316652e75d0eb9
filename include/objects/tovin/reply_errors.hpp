#ifndef OBJECTS_TOVIN___REPLY_ERRORS__HPP
#define OBJECTS_TOVIN___REPLY_ERRORS__HPP

/// @file reply_errors.hpp
/// The texts that the errors of a remote-search reply stand for.

#include <corelib/vorndiag.hpp>

#include <string>
#include <vector>

namespace vorn {
namespace objects {

class CTovin4_reply;

struct STovin4ErrorText {
    EDiagSev    severity;
    std::string text;
};

/// Whether any error of the reply says the search is still running.
bool IsSearchPending(const CTovin4_reply& reply);

/// One text per error of the reply, in order, each followed by ": " and the
/// error's message when it has one: a warning for a conversion, an error
/// for each failure code.  A code the protocol does not name is an error
/// too, so that a failure cannot read as success; only search-pending
/// gives no text.
std::vector<STovin4ErrorText> GetReplyErrorTexts(const CTovin4_reply& reply);

} // namespace objects
} // namespace vorn

#endif
