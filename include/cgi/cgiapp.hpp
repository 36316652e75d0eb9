#ifndef CGI___CGIAPP__HPP
#define CGI___CGIAPP__HPP

/// @file cgiapp.hpp
/// A program that serves one HTTP request per process.

#include <cgi/cgictx.hpp>

#include <corelib/vornapp.hpp>

namespace vorn {

class CCgiApplication : public CVornApplication
{
public:
    CCgiApplication(void);
    virtual ~CCgiApplication(void);

    /// The program's own answer to a request.
    virtual int ProcessRequest(CCgiContext& context) = 0;

    /// None by default.
    virtual CCgiServerContext* LoadServerContext(CCgiContext& context);
    /// None by default; may change the session's parameters.
    virtual ICgiSessionStorage* GetSessionStorage(CCgiSessionParameters& params) const;
};

} // namespace vorn

#endif // CGI___CGIAPP__HPP
