#ifndef CGI___CGIAPP__HPP
#define CGI___CGIAPP__HPP

/// @file cgiapp.hpp
/// A program that serves one HTTP request per process.

#include <cgi/cgictx.hpp>

#include <corelib/vornapp.hpp>

#include <exception>
#include <memory>
#include <ostream>

namespace vorn {

class CCgiApplication : public CVornApplication
{
public:
    enum EEvent {
        eEvent_RequestBegin     = 0,
        eEvent_Succeeded        = 1,
        eEvent_Failed           = 2,
        eEvent_Unused           = 3,
        eEvent_ExceptionHandled = 4,
        eEvent_RequestDone      = 5,
        eEvent_Leave            = 6
    };

    CCgiApplication(void);
    virtual ~CCgiApplication(void);

    /// The running application when it is a CGI one, else null.
    static CCgiApplication* Instance(void);

    void Init(void) override;
    void Exit(void) override;
    /// Serves one request; its result.
    int Run(void) override;
    void SetupArgDescriptions(CArgDescriptions* arg_desc) override;
    void AppStart(void) override;
    void AppStop(int exit_code) override;

    /// The program's own answer to a request; 0 is success.
    virtual int ProcessRequest(CCgiContext& context) = 0;

    /// None by default.
    virtual CCgiServerContext* LoadServerContext(CCgiContext& context);
    /// None by default; may change the session's parameters.
    virtual ICgiSessionStorage* GetSessionStorage(CCgiSessionParameters& params) const;
    /// Writes a plain-text error page: 0 when written, -1 when not.
    virtual int OnException(std::exception& e, std::ostream& os);
    virtual void OnEvent(EEvent event, int status);
    virtual CCgiContext* CreateContext(CVornArguments* args = 0, CVornEnvironment* env = 0,
                                       std::istream* input = 0, std::ostream* output = 0,
                                       int input_fd = -1, int output_fd = -1);
    virtual CCgiContext* CreateContextWithFlags(CVornArguments* args, CVornEnvironment* env,
                                                std::istream* input, std::ostream* output,
                                                int input_fd, int output_fd, int flags);

    void SetHTTPStatus(unsigned int code, const std::string& reason = std::string());
    bool IsFastCGI(void) const { return false; }
    CCgiContext& x_GetContext(void) const;
    bool x_DoneHeadRequest(void) const;

protected:
    void SetRequestFlags(int flags) { m_DefaultRequestFlags = flags; }
    bool x_RunFastCGI(int* result, unsigned int count = 10);
    void x_OnEvent(EEvent event, int status);

private:
    int                            m_DefaultRequestFlags = 0;
    std::unique_ptr<CCgiContext>   m_CurrentContext;
    std::string                    m_PrefixEnvVarName;
    std::unique_ptr<std::istream>  m_CountingInput;
    std::unique_ptr<CCgiStreamWrapper> m_WrappedOutput;
    bool                           m_OutputFailed = false;
    bool                           m_StartRecordWritten = false;
    bool                           m_ErrorStatusSettled = false;
};

} // namespace vorn

#endif // CGI___CGIAPP__HPP
