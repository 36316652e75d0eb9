/*
 * Sends requests to the Tovin4 service and hands back the part of the reply that belongs to each.
 * An Ask method with a variant in its name builds a request body, puts it into a copy of the
 * default request and sends that; the reply must then carry the same variant, or the call ends in
 * an invalid selection error. The default request is state shared by these calls, so settings made
 * on it count for later requests. Two macros generate the typed methods, one for variants with
 * request data and one for those without.
 */
#include <objects/tovin/Tovin4Client.hpp>
#include <objects/tovin/Tovin4_finish_params_reply.hpp>
#include <objects/tovin/Tovin4_finish_params_request.hpp>
#include <objects/tovin/Tovin4_get_databases_ex_reply.hpp>
#include <objects/tovin/Tovin4_get_databases_ex_request.hpp>
#include <objects/tovin/Tovin4_get_databases_reply.hpp>
#include <objects/tovin/Tovin4_get_matrices_reply.hpp>
#include <objects/tovin/Tovin4_get_parameters_reply.hpp>
#include <objects/tovin/Tovin4_get_paramsets_reply.hpp>
#include <objects/tovin/Tovin4_get_programs_reply.hpp>
#include <objects/tovin/Tovin4_get_protocol_info_reply.hpp>
#include <objects/tovin/Tovin4_get_protocol_info_request.hpp>
#include <objects/tovin/Tovin4_get_request_info_reply.hpp>
#include <objects/tovin/Tovin4_get_request_info_request.hpp>
#include <objects/tovin/Tovin4_get_search_info_reply.hpp>
#include <objects/tovin/Tovin4_get_search_info_request.hpp>
#include <objects/tovin/Tovin4_get_search_results_reply.hpp>
#include <objects/tovin/Tovin4_get_search_results_request.hpp>
#include <objects/tovin/Tovin4_get_seq_parts_reply.hpp>
#include <objects/tovin/Tovin4_get_seq_parts_request.hpp>
#include <objects/tovin/Tovin4_get_sequences_reply.hpp>
#include <objects/tovin/Tovin4_get_sequences_request.hpp>
#include <objects/tovin/Tovin4_get_windowmasked_taxids_reply.hpp>
#include <objects/tovin/Tovin4_queue_search_reply.hpp>
#include <objects/tovin/Tovin4_queue_search_request.hpp>

namespace vorn {
namespace objects {

// Our own name; the settings of this service (host, port, scheme, path)
// say where it is.  Without a configured host nothing is sent.
static const char kTovin4Service[] = "tovin4_search";

// The default request exists from here on, so the accessors and Ask can dereference it without a
// test.
CTovin4Client_Base::CTovin4Client_Base(void)
    : Tparent(kTovin4Service, eSerial_AsnBinary, 3),
      m_DefaultRequest(new CTovin4_request)
{
}

CTovin4Client_Base::~CTovin4Client_Base(void)
{
}

// The check comes after the reply is filled, so a caller that catches the error can still look
// into reply to see what arrived instead.
void CTovin4Client_Base::Ask(const CTovin4_request& request, CTovin4_reply& reply,
                             TReplyChoice wanted)
{
    Ask(request, reply);
    const CTovin4_reply_body& body = reply.SetBody();
    if (body.Which() != wanted) {
        body.ThrowInvalidSelection(wanted);
    }
}

const CTovin4_request& CTovin4Client_Base::GetDefaultRequest(void) const
{
    return *m_DefaultRequest;
}

// Hands out the live object: a change through the reference affects the requests built after it,
// while those already built are copies.
CTovin4_request& CTovin4Client_Base::SetDefaultRequest(void)
{
    return *m_DefaultRequest;
}

void CTovin4Client_Base::SetDefaultRequest(const CTovin4_request& request)
{
    // Copies into the existing object and does not replace it, so references returned earlier stay
    // valid.
    m_DefaultRequest->Assign(request);
}

void CTovin4Client_Base::Ask(const CTovin4_request_body& body, CTovin4_reply& reply)
{
    CTovin4_request request;
    // The order matters: the default is copied first and its body then replaced, so the other
    // default fields stay in force. The other way round, the default's body would overwrite the
    // caller's.
    request.Assign(*m_DefaultRequest);
    request.SetBody().Assign(body);
    Ask(request, reply);
}

void CTovin4Client_Base::Ask(const CTovin4_request_body& body, CTovin4_reply& reply,
                             TReplyChoice wanted)
{
    CTovin4_request request;
    request.Assign(*m_DefaultRequest);
    request.SetBody().Assign(body);
    Ask(request, reply, wanted);
}

// The request body refers to the caller's object; the request sent is a
// copy.  The result keeps the variant alive after a local reply is gone.
#define TOVIN4_ASK_WITH(variant, request_type, result_type)                  \
    CRef<result_type> CTovin4Client_Base::Ask##variant(                       \
        const request_type& request, CTovin4_reply* reply)                    \
    {                                                                         \
        CTovin4_request_body body;                                            \
        body.Set##variant(const_cast<request_type&>(request));                \
        CTovin4_reply local;                                                  \
        CTovin4_reply& r = reply ? *reply : local;                            \
        Ask(body, r, CTovin4_reply_body::e_##variant);                        \
        return CRef<result_type>(&r.SetBody().Set##variant());                \
    }

// For variants whose request has no data, selecting the variant is the whole body. A null reply is
// allowed and makes the local one serve. The final Set call returns the object received because
// Ask has already made sure that this variant is selected.
#define TOVIN4_ASK(variant, result_type)                                      \
    CRef<result_type> CTovin4Client_Base::Ask##variant(CTovin4_reply* reply)  \
    {                                                                         \
        CTovin4_request_body body;                                            \
        body.Set##variant();                                                  \
        CTovin4_reply local;                                                  \
        CTovin4_reply& r = reply ? *reply : local;                            \
        Ask(body, r, CTovin4_reply_body::e_##variant);                        \
        return CRef<result_type>(&r.SetBody().Set##variant());                \
    }

// The first argument is pasted into the method name, the setter and the e_ constant, so it must
// name a variant of both bodies: Finish_params gives AskFinish_params, SetFinish_params and
// e_Finish_params. The types are passed separately, as their names can differ from it:
// Get_sequence_parts goes with CTovin4_get_seq_parts_request.
TOVIN4_ASK_WITH(Finish_params, CTovin4_finish_params_request, CTovin4_finish_params_reply)
TOVIN4_ASK(Get_databases, CTovin4_get_databases_reply)
TOVIN4_ASK(Get_matrices, CTovin4_get_matrices_reply)
TOVIN4_ASK(Get_parameters, CTovin4_get_parameters_reply)
TOVIN4_ASK(Get_paramsets, CTovin4_get_paramsets_reply)
TOVIN4_ASK(Get_programs, CTovin4_get_programs_reply)
TOVIN4_ASK_WITH(Get_search_results, CTovin4_get_search_results_request, CTovin4_get_search_results_reply)
TOVIN4_ASK_WITH(Get_sequences, CTovin4_get_sequences_request, CTovin4_get_sequences_reply)
TOVIN4_ASK_WITH(Queue_search, CTovin4_queue_search_request, CTovin4_queue_search_reply)
TOVIN4_ASK_WITH(Get_request_info, CTovin4_get_request_info_request, CTovin4_get_request_info_reply)
TOVIN4_ASK_WITH(Get_sequence_parts, CTovin4_get_seq_parts_request, CTovin4_get_seq_parts_reply)
TOVIN4_ASK(Get_windowmasked_taxids, CTovin4_get_windowmasked_taxids_reply)
TOVIN4_ASK_WITH(Get_protocol_info, CTovin4_get_protocol_info_request, CTovin4_get_protocol_info_reply)
TOVIN4_ASK_WITH(Get_search_info, CTovin4_get_search_info_request, CTovin4_get_search_info_reply)
TOVIN4_ASK_WITH(Get_databases_ex, CTovin4_get_databases_ex_request, CTovin4_get_databases_ex_reply)

#undef TOVIN4_ASK
#undef TOVIN4_ASK_WITH

CTovin4Client::~CTovin4Client(void)
{
}

} // namespace objects
} // namespace vorn
