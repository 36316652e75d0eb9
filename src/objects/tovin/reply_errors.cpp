/*
 * Interprets the error and message records that come with remote-search replies and archives. In a
 * reply, a pending search is a state and not an error: IsSearchPending looks for its code, while
 * GetReplyErrorTexts leaves it out, so an empty list of texts does not mean that the search is
 * finished. In an archive, the code of a message is a diagnostic severity, and PostArchiveMessages
 * posts the text at that level.
 */
#include <objects/tovin/reply_errors.hpp>
#include <objects/tovin/Tovin4_archive.hpp>
#include <objects/tovin/Tovin4_error.hpp>
#include <objects/tovin/Tovin4_get_request_info_request.hpp>
#include <objects/tovin/Tovin4_error_code_.hpp>
#include <objects/tovin/Tovin4_reply.hpp>
#include <objects/tovin/Tovin4_request.hpp>
#include <objects/tovin/Tovin4_request_body.hpp>

namespace vorn {
namespace objects {

bool IsSearchPending(const CTovin4_reply& reply)
{
    if (reply.IsSetErrors()) {
        for (const CRef<CTovin4_error>& e : reply.GetErrors()) {
            if (e->GetCode() == eTovin4_error_code_search_pending) {
                return true;
            }
        }
    }
    return false;
}

std::vector<STovin4ErrorText> GetReplyErrorTexts(const CTovin4_reply& reply)
{
    std::vector<STovin4ErrorText> texts;
    if ( !reply.IsSetErrors() ) {
        return texts;
    }
    for (const CRef<CTovin4_error>& e : reply.GetErrors()) {
        // Entries start as errors; only the conversion warning lowers the severity.
        STovin4ErrorText t = { eDiag_Error, std::string() };
        switch (e->GetCode()) {
        case eTovin4_error_code_conversion_warning:
            t.severity = eDiag_Warning;
            t.text = "conversion_warning";
            break;
        case eTovin4_error_code_internal_error:  t.text = "internal_error";   break;
        case eTovin4_error_code_not_implemented: t.text = "not_implemented";  break;
        case eTovin4_error_code_not_allowed:     t.text = "not_allowed";      break;
        case eTovin4_error_code_bad_request:     t.text = "bad_request";      break;
        case eTovin4_error_code_bad_request_id:
            t.text = "Invalid/unknown RID (bad_request_id)";
            break;
        case eTovin4_error_code_search_pending:
            // Continues the for loop, not the switch, so the push_back below is skipped and no
            // entry is made.
            continue;
        default:
            t.text = "Unknown error code " + std::to_string(e->GetCode());
            break;
        }
        // The service's own message follows the label, as in "bad_request: some text"; without one
        // the label stands alone.
        if (e->IsSetMessage()  &&  !e->GetMessage().empty()) {
            t.text += ": " + e->GetMessage();
        }
        texts.push_back(t);
    }
    return texts;
}

// An error archive is recognised by the literal request id "Error" in a get-request-info body. The
// variant is tested first because reading a variant that is not selected throws.
bool IsErrorArchive(const CTovin4_archive& archive)
{
    const CTovin4_request_body& body = archive.GetRequest().GetBody();
    return body.IsGet_request_info()  &&
        body.GetGet_request_info().IsSetRequest_id()  &&
        body.GetGet_request_info().GetRequest_id() == "Error";
}

void PostArchiveMessages(const CTovin4_archive& archive)
{
    if ( !archive.IsSetMessages() ) {
        return;
    }
    for (const CRef<CTovin4_error>& m : archive.GetMessages()) {
        if ( !m->IsSetCode()  ||  !m->IsSetMessage() ) {
            continue;
        }
        int code = m->GetCode();
        // The code comes from the archive and can be any integer, so its range is checked before
        // the cast to EDiagSev.
        if (code < eDiagSevMin  ||  code > eDiagSevMax) {
            continue;
        }
        EDiagSev sev = EDiagSev(code);
        // Posted as plain errors, so that a code read from an archive cannot select the critical
        // or fatal level.
        if (sev == eDiag_Critical  ||  sev == eDiag_Fatal) {
            sev = eDiag_Error;
        }
        CVornDiag(DIAG_COMPILE_INFO, sev).GetRef() << m->GetMessage() << Endm;
    }
}

} // namespace objects
} // namespace vorn
