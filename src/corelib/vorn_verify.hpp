#ifndef CORELIB___VORN_VERIFY__HPP
#define CORELIB___VORN_VERIFY__HPP

// Private to the core library sources.

#include <corelib/vorndiag.hpp>

// Broken preconditions and failed system calls are validation failures.
#define VORN_CORE_VERIFY(expr, message)                                 \
    do {                                                                \
        if ( !(expr) ) {                                                \
            vorn::CVornDiag::DiagValidate(DIAG_COMPILE_INFO, #expr,     \
                                          message);                     \
        }                                                               \
    } while (0)

#endif
