/*
 * Gives the base class's untyped exchange the types of one request and one reply, and opens its
 * HTTP connection. Ask hands both objects to x_Ask as CSerialObject; the x_ overrides cast them
 * back and call the public virtuals, which a subclass may replace. The retry context held by the
 * base links one try to the next: sx_ParseHeader feeds it reply headers, and x_Connect reads it to
 * choose the address and arguments of the next connection.
 */
#ifndef SERIAL___RPCCLIENT__HPP
#define SERIAL___RPCCLIENT__HPP

/// @file rpcclient.hpp
/// A request-reply client of typed objects over an HTTP connection to a
/// named service, with the retries of CRPCClient_Base.

#include <serial/rpcbase.hpp>
#include <serial/objistr.hpp>
#include <serial/objostr.hpp>
#include <connect/vorn_conn_stream.hpp>
#include <connect/vorn_core_cxx.hpp>
#include <connect/vorn_connutil.hpp>
#include <corelib/vorndiag.hpp>

#include <cstring>
#include <memory>
#include <strings.h>

namespace vorn {

// Both TRequest and TReply must derive from CSerialObject, since Ask passes them on as references
// to it.
template <class TRequest, class TReply>
class CRPCClient : public CObject, public CRPCClient_Base, protected CConnIniter
{
public:
    CRPCClient(const string& service, ESerialDataFormat format, unsigned int retryLimit)
        : CRPCClient_Base(service, format, retryLimit), m_Timeout(kConnDefaultTimeout),
          m_OwnTimeout(false)
    {}
    virtual ~CRPCClient(void)
    {
        // The constructor stores the shared default with the flag false, and that value must not
        // be deleted.
        if (m_OwnTimeout) {
            delete m_Timeout;
        }
    }

    virtual void Ask(const TRequest& request, TReply& reply) { x_Ask(request, reply); }
    virtual void WriteRequest(CObjectOStream& out, const TRequest& request)
    {
        out.Write(&request, request.GetThisTypeInfo());
    }
    virtual void ReadReply(CObjectIStream& in, TReply& reply)
    {
        in.Read(&reply, reply.GetThisTypeInfo());
    }
    using CRPCClient_Base::GetAffinity;
    // Without an override the affinity is empty. The using declaration keeps the base's overload
    // without arguments visible, which this one would otherwise hide.
    virtual string GetAffinity(const TRequest& /*request*/) const { return string(); }

protected:
    virtual void x_WriteRequest(CObjectOStream& out, const CSerialObject& request)
    {
        // A request of another type makes the reference cast throw std::bad_cast; Ask can only
        // pass a TRequest.
        WriteRequest(out, dynamic_cast<const TRequest&>(request));
    }
    virtual void x_ReadReply(CObjectIStream& in, CSerialObject& reply)
    {
        ReadReply(in, dynamic_cast<TReply&>(reply));
    }
    virtual string x_GetAffinity(const CSerialObject& request) const
    {
        return GetAffinity(dynamic_cast<const TRequest&>(request));
    }
    virtual void x_Connect(void);

    /// Hands the reply headers to the retry context given as data.
    static EHTTP_HeaderParse sx_ParseHeader(const char* header, void* data,
                                            int /*server_error*/)
    {
        // The data pointer is the retry context that x_Connect registers together with this
        // callback.
        if (data) {
            static_cast<CHttpRetryContext*>(data)->ParseHeader(header);
        }
        return eHPR_KeepErrorBody;
    }

private:
    /// The information for a retry URL, or null when the URL leaves the
    /// service's own scheme, host or port: a reply header must not send
    /// the next request elsewhere.
    SConnNetInfo* x_RetryUrlInfo(const string& url) const;

    const STimeout* m_Timeout;
    bool            m_OwnTimeout;
};


namespace rpcclient_detail {

// Lets an omitted port compare equal to an explicit default one. Any scheme other than plain HTTP
// counts as 443.
inline unsigned short DefaultPort(unsigned scheme)
{
    return scheme == eScheme_Http ? 80 : 443;
}

struct SNetInfoFree {
    void operator()(SConnNetInfo* info) const { ConnNetInfo_Destroy(info); }
};
typedef std::unique_ptr<SConnNetInfo, SNetInfoFree> TNetInfo;

} // namespace rpcclient_detail


// Parses the URL into a clone of the service's settings and compares the result with the untouched
// original. For an HTTPS service with no port set, an HTTPS URL on the same host passes with port
// 443 and yields null with port 8443. The caller owns the result.
template <class TRequest, class TReply>
SConnNetInfo* CRPCClient<TRequest, TReply>::x_RetryUrlInfo(const string& url) const
{
    using namespace rpcclient_detail;
    // only a service whose settings name its host has a host of its own
    char host[256];
    ConnNetInfo_GetValue(GetService().c_str(), "HOST", host, sizeof(host), "");
    TNetInfo own(ConnNetInfo_Create(GetService().c_str()));
    // With no host to compare against, the URL is refused and x_Connect connects by service name.
    if ( !*host  ||  !own ) {
        return nullptr;
    }
    // Set before cloning, so that both copies start from the same scheme.
    own->scheme = SERV_GetScheme(GetService().c_str());
    TNetInfo info(ConnNetInfo_Clone(own.get()));
    if ( !info  ||  !ConnNetInfo_ParseURL(info.get(), url.c_str()) ) {
        return nullptr;
    }
    unsigned scheme = info->scheme == eScheme_Unspec ? own->scheme : info->scheme;
    unsigned short ownPort = own->port ? own->port : DefaultPort(own->scheme);
    unsigned short port = info->port ? info->port : DefaultPort(scheme);
    // Host names are compared without regard to case.
    if ( strcasecmp(own->host, info->host) != 0  ||  scheme != own->scheme  ||
         port != ownPort ) {
        ERR_POST(Warning << "Retry URL off the service's own host, not followed: " << url);
        return nullptr;
    }
    // Stores the scheme that was checked, in case the parsed one was unspecified.
    info->scheme = scheme;
    return info.release();
}

template <class TRequest, class TReply>
void CRPCClient<TRequest, TReply>::x_Connect(void)
{
    using namespace rpcclient_detail;
    CHttpRetryContext& ctx = x_GetRetryContext();
    std::unique_ptr<CConn_IOStream> stream;
    TNetInfo info;
    // A refused URL leaves info null, which selects the service branch below.
    if ( (ctx.GetFlags() & CRetryContext::fUrl)  &&  !ctx.GetUrl().empty() ) {
        info.reset(x_RetryUrlInfo(ctx.GetUrl()));
    }
    if ( info ) {
        if ( !GetArgs().empty()  &&
             !ConnNetInfo_PostOverrideArg(info.get(), GetArgs().c_str(), 0) ) {
            VORN_THROW(CRPCClientException, eArgs,
                       "Error sending additional request arguments");
        }
        if ( (ctx.GetFlags() & CRetryContext::fArgs)  &&
             !ConnNetInfo_PostOverrideArg(info.get(), ctx.GetArgs().c_str(), 0) ) {
            VORN_THROW(CRPCClientException, eArgs,
                       "Error sending retry context arguments");
        }
        // A single try per connection leaves repeating to the base, which can reconnect using the
        // headers just parsed.
        stream.reset(new CConn_HttpStream(info.get(), string(), sx_ParseHeader, &ctx,
                                          0, 0, fHCF_SingleTry | fHCF_Reconnect,
                                          m_Timeout, 4096));
    } else {
        info.reset(ConnNetInfo_Create(GetService().c_str()));
        if ( !info ) {
            VORN_THROW(CRPCClientException, eFailed,
                       "Cannot set up the connection to " + GetService());
        }
        if ( !GetArgs().empty()  &&
             !ConnNetInfo_AppendArg(info.get(), GetArgs().c_str(), 0) ) {
            VORN_THROW(CRPCClientException, eArgs,
                       "Error sending additional request arguments");
        }
        // Retry arguments take the place of the affinity: once the flag is set, the affinity is
        // not sent, even if those arguments are empty.
        if ( ctx.GetFlags() & CRetryContext::fArgs ) {
            if ( !ConnNetInfo_AppendArg(info.get(), ctx.GetArgs().c_str(), 0) ) {
                VORN_THROW(CRPCClientException, eArgs,
                           "Error sending retry context arguments");
            }
        } else if ( !CRPCClient_Base::GetAffinity().empty()  &&
                    !ConnNetInfo_PostOverrideArg(info.get(), CRPCClient_Base::GetAffinity().c_str(), 0) ) {
            VORN_THROW(CRPCClientException, eArgs, "Error sending request affinity");
        }
        SSERVICE_Extra extra;
        // Zeroing leaves the fields not assigned below null.
        std::memset(&extra, 0, sizeof(extra));
        extra.data = &ctx;
        extra.parse_header = sx_ParseHeader;
        extra.flags = fHCF_SingleTry;
        stream.reset(new CConn_ServiceStream(GetService(), kServTypesAny, info.get(), &extra,
                                             m_Timeout, 4096));
    }
    if ( GetCanceledCallback() ) {
        stream->SetCanceledCallback(GetCanceledCallback());
    }
    // Ownership passes to the base here; an exception before this point still frees the stream.
    x_SetStream(stream.release());
}

} // namespace vorn

#endif
