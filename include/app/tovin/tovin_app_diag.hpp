#ifndef APP_TOVIN___TOVIN_APP_DIAG__HPP
#define APP_TOVIN___TOVIN_APP_DIAG__HPP

/// @file tovin_app_diag.hpp
/// The program's diagnostic handler: it passes every message on and keeps a
/// copy for the search archive, which carries a run's messages.

#include <corelib/vorndiag.hpp>
#include <corelib/vornobj.hpp>
#include <objects/tovin/Tovin4_error.hpp>

#include <list>

namespace vorn {
class CArgs;

namespace tovin {

class CTovinAppDiagHandler : public CDiagHandler
{
public:
    typedef std::list<CRef<objects::CTovin4_error>> TMessages;

    /// Takes over the current handler, to which it forwards.
    CTovinAppDiagHandler(void);
    /// Reinstalls the handler it took over.
    ~CTovinAppDiagHandler(void) override;

    CTovinAppDiagHandler(const CTovinAppDiagHandler&) = delete;
    CTovinAppDiagHandler& operator=(const CTovinAppDiagHandler&) = delete;

    void Post(const SDiagMessage& mess) override;

    /// Read between searches, while no search thread posts.
    TMessages& GetMessages(void) { return m_messages; }
    void ResetMessages(void);
    /// Saving stays off from here on.
    void DoNotSaveMessages(void);

private:
    CDiagHandler* m_handler;
    TMessages     m_messages;
    bool          m_save;
};

/// With -outfmt 11, writes the messages as an error archive to the output;
/// never throws, and writes nothing when that fails.
void PrintErrorArchive(const CArgs& args, const CTovinAppDiagHandler::TMessages& msg);

}  // namespace tovin
}  // namespace vorn

#endif
