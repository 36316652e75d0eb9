#ifndef OBJECTS_TOVIN___REPLY_ERRORS__HPP
#define OBJECTS_TOVIN___REPLY_ERRORS__HPP

/// @file reply_errors.hpp
/// The texts that the errors of a remote-search reply stand for, and the
/// diagnostics that a search archive carries.

#include <corelib/vorndiag.hpp>

#include <string>
#include <vector>

namespace vorn {
namespace objects {

class CTovin4_archive;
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

/// An error archive is told by its request: a get-request-info request
/// for the id "Error".
bool IsErrorArchive(const CTovin4_archive& archive);

/// Posts each message of the archive that has both a code and a text, the
/// code read as a severity (0 to 5; other codes are not posted).  The file
/// comes from outside, so it never posts above Error: a message cannot end
/// the program.
void PostArchiveMessages(const CTovin4_archive& archive);

} // namespace objects
} // namespace vorn

#endif
