/*
 * Declares a typed layer over the generic RPC client, so that a caller works with the request and
 * reply of one protocol variant instead of the whole envelope. A variant's method takes that
 * variant's request, or nothing where there are no arguments, and returns a counted reference to
 * the matching reply part. Calls that start from a bare body share the default request held by the
 * client, so it should be set up before them. The concrete class at the end adds no interface of
 * its own.
 */
#ifndef OBJECTS_TOVIN___TOVIN4CLIENT__HPP
#define OBJECTS_TOVIN___TOVIN4CLIENT__HPP

/// @file Tovin4Client.hpp
/// The client of the remote search service: one request and one reply per
/// exchange, in ASN.1 binary, with up to three tries.

#include <objects/tovin/Tovin4_finish_params_reply.hpp>
#include <objects/tovin/Tovin4_get_databases_ex_reply.hpp>
#include <objects/tovin/Tovin4_get_databases_reply.hpp>
#include <objects/tovin/Tovin4_get_matrices_reply.hpp>
#include <objects/tovin/Tovin4_get_parameters_reply.hpp>
#include <objects/tovin/Tovin4_get_paramsets_reply.hpp>
#include <objects/tovin/Tovin4_get_programs_reply.hpp>
#include <objects/tovin/Tovin4_get_protocol_info_reply.hpp>
#include <objects/tovin/Tovin4_get_request_info_reply.hpp>
#include <objects/tovin/Tovin4_get_search_info_reply.hpp>
#include <objects/tovin/Tovin4_get_search_results_reply.hpp>
#include <objects/tovin/Tovin4_get_seq_parts_reply.hpp>
#include <objects/tovin/Tovin4_get_sequences_reply.hpp>
#include <objects/tovin/Tovin4_get_windowmasked_taxids_reply.hpp>
#include <objects/tovin/Tovin4_queue_search_reply.hpp>
#include <objects/tovin/Tovin4_reply.hpp>
#include <objects/tovin/Tovin4_reply_body.hpp>
#include <objects/tovin/Tovin4_request.hpp>
#include <objects/tovin/Tovin4_request_body.hpp>
#include <serial/rpcclient.hpp>

namespace vorn {
namespace objects {

// Names are enough here because the methods take these only by const reference; a caller that
// builds one must include its header.
class CTovin4_finish_params_request;
class CTovin4_get_databases_ex_request;
class CTovin4_get_protocol_info_request;
class CTovin4_get_request_info_request;
class CTovin4_get_search_info_request;
class CTovin4_get_search_results_request;
class CTovin4_get_seq_parts_request;
class CTovin4_get_sequences_request;
class CTovin4_queue_search_request;

// The inherited Ask is brought in by a using-declaration, since the overloads declared here would
// otherwise hide it.
class CTovin4Client_Base : public CRPCClient<CTovin4_request, CTovin4_reply>
{
    typedef CRPCClient<CTovin4_request, CTovin4_reply> Tparent;
public:
    // These are the variants of the reply's body, not of the reply around it.
    typedef CTovin4_reply_body_Base::E_Choice TReplyChoice;

    /// The service is the remote search's own, found through its
    /// connection settings; nothing connects before the first exchange.
    CTovin4Client_Base(void);
    virtual ~CTovin4Client_Base(void);

    using Tparent::Ask;
    /// Raises the invalid-selection error of the reply body unless the
    /// reply answers with the wanted variant.
    virtual void Ask(const CTovin4_request& request, CTovin4_reply& reply,
                     TReplyChoice wanted);

    virtual const CTovin4_request& GetDefaultRequest(void) const;
    // Changes made through this reference reach later exchanges that start from a body; a caller
    // that passes a complete request bypasses them.
    virtual CTovin4_request& SetDefaultRequest(void);
    virtual void SetDefaultRequest(const CTovin4_request& request);

    /// A copy of the default request with a copy of the body is sent.
    virtual void Ask(const CTovin4_request_body& body, CTovin4_reply& reply);
    // Joins the two forms above: the body is wrapped in the default request, and the answer must
    // be of the wanted variant.
    virtual void Ask(const CTovin4_request_body& body, CTovin4_reply& reply,
                     TReplyChoice wanted);

    /// One per request variant; the reply, when given, receives the whole
    /// answer, errors included.
    virtual CRef<CTovin4_finish_params_reply> AskFinish_params(const CTovin4_finish_params_request& request,
        CTovin4_reply* reply = 0);
    // Default arguments of virtual methods follow the static type of the object, so an override
    // should repeat the same null default.
    virtual CRef<CTovin4_get_databases_reply> AskGet_databases(CTovin4_reply* reply = 0);
    virtual CRef<CTovin4_get_matrices_reply> AskGet_matrices(CTovin4_reply* reply = 0);
    virtual CRef<CTovin4_get_parameters_reply> AskGet_parameters(CTovin4_reply* reply = 0);
    virtual CRef<CTovin4_get_paramsets_reply> AskGet_paramsets(CTovin4_reply* reply = 0);
    virtual CRef<CTovin4_get_programs_reply> AskGet_programs(CTovin4_reply* reply = 0);
    virtual CRef<CTovin4_get_search_results_reply> AskGet_search_results(const CTovin4_get_search_results_request& request,
        CTovin4_reply* reply = 0);
    virtual CRef<CTovin4_get_sequences_reply> AskGet_sequences(const CTovin4_get_sequences_request& request,
        CTovin4_reply* reply = 0);
    virtual CRef<CTovin4_queue_search_reply> AskQueue_search(const CTovin4_queue_search_request& request,
        CTovin4_reply* reply = 0);
    virtual CRef<CTovin4_get_request_info_reply> AskGet_request_info(const CTovin4_get_request_info_request& request,
        CTovin4_reply* reply = 0);
    // The method spells out "sequence" where its request and reply types have "seq".
    virtual CRef<CTovin4_get_seq_parts_reply> AskGet_sequence_parts(const CTovin4_get_seq_parts_request& request,
        CTovin4_reply* reply = 0);
    virtual CRef<CTovin4_get_windowmasked_taxids_reply> AskGet_windowmasked_taxids(CTovin4_reply* reply = 0);
    virtual CRef<CTovin4_get_protocol_info_reply> AskGet_protocol_info(const CTovin4_get_protocol_info_request& request,
        CTovin4_reply* reply = 0);
    virtual CRef<CTovin4_get_search_info_reply> AskGet_search_info(const CTovin4_get_search_info_request& request,
        CTovin4_reply* reply = 0);
    // Unlike AskGet_databases, this variant takes a request.
    virtual CRef<CTovin4_get_databases_ex_reply> AskGet_databases_ex(const CTovin4_get_databases_ex_request& request,
        CTovin4_reply* reply = 0);

private:
    // A memberwise copy would share one default request between two clients, so that editing it
    // through one would change what the other sends.
    CTovin4Client_Base(const CTovin4Client_Base&) = delete;
    CTovin4Client_Base& operator=(const CTovin4Client_Base&) = delete;

    // Serves as a template: exchanges send a copy, so the body of one call does not linger here
    // for the next.
    CRef<CTovin4_request> m_DefaultRequest;
};


// Copying is ruled out here too, as the base's copy operations are deleted.
class CTovin4Client : public CTovin4Client_Base
{
public:
    CTovin4Client(void) {}
    ~CTovin4Client(void);
};

} // namespace objects
} // namespace vorn

#endif
