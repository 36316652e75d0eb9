/*
 * Logs an exception raised while a guard lets go of its resource, without passing it on to the
 * caller.
 */
#include <corelib/guard.hpp>
#include <corelib/vorndiag.hpp>
#include <corelib/vornexpt.hpp>

namespace vorn {

void CGuard_Base::ReportException(std::exception& ex)
{
    // Nothing may escape: a guard's release runs in destructors.
    try {
        // A CException is streamed whole; other types give just their what() text, or the bare
        // message when that is null.
        if (CException* vorn_ex = dynamic_cast<CException*>(&ex)) {
            ERR_POST(Error << "CGuard::~CGuard(): error on release: "
                     << *vorn_ex);
        } else {
            const char* text = ex.what();
            if (text) {
                ERR_POST(Error << "CGuard::~CGuard(): error on release: "
                         << text);
            } else {
                ERR_POST(Error << "CGuard::~CGuard(): error on release: ");
            }
        }
    }
    catch (...) {
    }
}

} // namespace vorn
