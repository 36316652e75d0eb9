// TLS credentials and the choice of provider.

#include <connect/vorn_connutil.hpp>
#include <connect/vorn_tls.hpp>
#include "vorn_priv.hpp"

#include <strings.h>

#include <cstdlib>
#include <cstring>

namespace vorn {

static VORN_CRED s_Cred(uint32_t type, void* object)
{
    VORN_CRED cred = static_cast<VORN_CRED>(std::calloc(object ? 2 : 1, sizeof(STlsCred)));
    if (cred && object) {
        cred->type = type;
        cred->data = object;
    }
    return cred;
}

VORN_CRED VornCredMbedTls(void* object)
{
    return s_Cred(kTlsCredMbedTls, object);
}

VORN_CRED VornCredGnuTls(void* object)
{
    return s_Cred(kTlsCredGnuTls, object);
}

// ---------------------------------------------------------------------------
// Disabled and unavailable providers
// ---------------------------------------------------------------------------

static EIO_Status s_NoTlsInit(FTlsPull, FTlsPush)
{
    CORE_LOGF(0, 0, eSev_Critical, "s_NoTlsInit", "SSL has been explicitly disabled");
    return eIO_NotSupported;
}

static EIO_Status s_GnuTlsInit(FTlsPull, FTlsPush)
{
    CORE_LOGF(0, 0, eSev_Critical, "s_GnuTlsInit", "Unavailable feature GNUTLS");
    return eIO_NotSupported;
}

static const SOCKSSL_struct kNoTls = {
    "NONE", s_NoTlsInit, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr
};
static const SOCKSSL_struct kGnuTls = {
    "GNUTLS", s_GnuTlsInit, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr
};

static SOCKSSL x_SetupNoTls(void)
{
    CORE_LOGF(0, 0, eSev_Trace, "x_SetupNoTls", "SSL has been explicitly disabled");
    return &kNoTls;
}

SOCKSSL VornSetupGnuTls(void)
{
    CORE_LOGF(0, 0, eSev_Warning, "VornSetupGnuTls", "Unavailable feature GNUTLS");
    return &kGnuTls;
}

// ---------------------------------------------------------------------------
// Selection by USESSL, decided once per process
// ---------------------------------------------------------------------------

static FTlsSetup const kUndecided = reinterpret_cast<FTlsSetup>(~static_cast<uintptr_t>(0));
static FTlsSetup s_Setup = kUndecided;

SOCKSSL VornSetupTls(void)
{
    if (s_Setup != kUndecided)
        return s_Setup ? s_Setup() : nullptr;
    char v[32];
    ConnNetInfo_GetValue(nullptr, "USESSL", v, sizeof(v), nullptr);
    if (!*v || ConnNetInfo_Boolean(v)) {
        s_Setup = VornSetupMbedTls;
    } else if (std::strcmp(v, "0") == 0 || strcasecmp(v, "no") == 0
               || strcasecmp(v, "off") == 0 || strcasecmp(v, "false") == 0) {
        s_Setup = x_SetupNoTls;
    } else if (strcasecmp(v, "GNUTLS") == 0) {
        s_Setup = VornSetupGnuTls;
    } else if (strcasecmp(v, "MBEDTLS") == 0) {
        s_Setup = VornSetupMbedTls;
    } else {
        CORE_LOGF(0, 0, eSev_Critical, "VornSetupTls", "Unknown TLS provider \"%s\"", v);
        s_Setup = nullptr;
        return nullptr;
    }
    return s_Setup();
}

}  // namespace vorn
