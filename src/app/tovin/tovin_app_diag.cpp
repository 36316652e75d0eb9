/*
 * Keeps a copy of the diagnostics a program posts while still passing them to the handler that was
 * installed before. The copies are stored as error objects, the form an archive holds, so that
 * PrintErrorArchive can write them out when a run fails and the output format asks for an archive.
 * Additions and clearing share one mutex.
 */
#include <app/tovin/tovin_app_diag.hpp>

#include <algo/tovin/format/tovin_format.hpp>
#include <corelib/vornargs.hpp>
#include <corelib/vornmtx.hpp>
#include <corelib/vornstr.hpp>
#include <objects/tovin/Tovin4_archive.hpp>
#include <objects/tovin/Tovin4_get_request_info_request.hpp>
#include <objects/tovin/Tovin4_get_search_results_reply.hpp>
#include <objects/tovin/Tovin4_request.hpp>
#include <objects/tovin/Tovin4_request_body.hpp>
#include <serial/objostr.hpp>

#include <cstdlib>
#include <memory>

namespace vorn {
namespace tovin {

using namespace objects;

namespace {

// Posts may come from the search's volume threads.
DEFINE_STATIC_FAST_MUTEX(s_MessagesMutex);

}  // namespace

// Asks for the current handler together with its ownership, which the destructor hands back when
// it installs that handler again.
CTovinAppDiagHandler::CTovinAppDiagHandler(void)
    : m_handler(GetDiagHandler(true)), m_save(true)
{
}

CTovinAppDiagHandler::~CTovinAppDiagHandler(void)
{
    if (m_handler) {
        SetDiagHandler(m_handler, true);
        m_handler = nullptr;
    }
}

void CTovinAppDiagHandler::Post(const SDiagMessage& mess)
{
    if (m_handler)
        m_handler->Post(mess);
    if (!m_save)
        return;
    std::string text;
    mess.Write(text);
    CRef<CTovin4_error> error(new CTovin4_error);
    // The severity's number serves as the error code, so the kind of message survives in the
    // archive.
    error->SetCode(static_cast<int>(mess.m_Severity));
    error->SetMessage(NStr::Sanitize(text));
    // Locked just for the append: the text is formatted before, so threads do not wait for each
    // other's formatting.
    CFastMutexGuard guard(s_MessagesMutex);
    m_messages.push_back(error);
}

void CTovinAppDiagHandler::ResetMessages(void)
{
    CFastMutexGuard guard(s_MessagesMutex);
    m_messages.clear();
}

void CTovinAppDiagHandler::DoNotSaveMessages(void)
{
    // Saving is turned off before the list is cleared, so that later posts do not fill it again.
    m_save = false;
    ResetMessages();
}

void PrintErrorArchive(const CArgs& args, const CTovinAppDiagHandler::TMessages& msg)
{
    try {
        // Spaces around the number are allowed, so " 11 " counts as 11. A value that cannot be
        // converted leaves through the catch below without output: this runs after a failure and
        // must not raise another.
        const std::string outfmt = NStr::TruncateSpaces(args["outfmt"].AsString());
        if (NStr::StringToInt(outfmt) != 11)
            return;
        CRef<CTovin4_archive> archive(new CTovin4_archive);
        archive->SetRequest().SetBody().SetGet_request_info().SetRequest_id("Error");
        archive->SetResults();
        // The schema keeps an archive's diagnostics in its own list, which
        // an error archive sets even when it is empty.
        archive->SetMessages() = msg;
        CTovinFormat::PrintArchive(archive, args["out"].AsOutputFile());
    } catch (...) {
    }
}

}  // namespace tovin
}  // namespace vorn
