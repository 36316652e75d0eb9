// Settings of the diagnostics as named parameters: environment first,
// then the loaded configuration, then the built-in default.

#include "vorndiag_data.hpp"

#include "app_test_util.hpp"

#include <corelib/vornthr.hpp>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace vorn;

namespace {

typedef VORN_PARAM_TYPE(Diag, Old_Post_Format)  TOldFormat;
typedef VORN_PARAM_TYPE(Diag, Tee_Min_Severity) TTeeMin;
typedef VORN_PARAM_TYPE(Diag, Merge_Lines)      TMerge;
typedef VORN_PARAM_TYPE(Log, Client_Ip)         TClientIp;

} // namespace

TEST(DiagParams, DefaultsWithoutEnvironmentOrConfiguration)
{
    for (const char* v : { "DIAG_OLD_POST_FORMAT", "DIAG_TEE_MIN_SEVERITY",
                           "DIAG_MERGE_LINES", "VORN_LOG_CLIENT_IP" }) {
        unsetenv(v);
    }
    TOldFormat::ResetDefault();
    TTeeMin::ResetDefault();
    TMerge::ResetDefault();
    TClientIp::ResetDefault();
    EXPECT_TRUE(CDiagContext::IsSetOldPostFormat());
    EXPECT_EQ(eDiag_Error, TTeeMin::GetDefault());
    EXPECT_EQ(eDiagMergeLines_Default, TMerge::GetDefault());
    EXPECT_EQ("", CDiagContext::GetDefaultClientIP());
}

TEST(DiagParams, LookupOrder)
{
    CThread::InitializeMainThreadId();
    vorn_test::CTestApp app;
    app.Set("Diag", "Old_Post_Format", "false");
    app.Set("Diag", "Tee_Min_Severity", "Critical");
    app.Set("Log", "Client_Ip", "10.0.0.1");
    app.Loaded();

    struct {
        const char* env;            // null: unset
        bool        old_format;
        EDiagSev    tee_min;
        const char* client_ip;
    } cases[] = {
        { nullptr,   false, eDiag_Critical, "10.0.0.1" },   // the configuration
        { "",        true,  eDiag_Error,    "" },          // set to empty: default
        { "warning", true,  eDiag_Warning,  "warning" },   // the environment
        { "1",       true,  eDiag_Error,    "1" },         // bad severity: default
    };
    for (const auto& c : cases) {
        for (const char* v : { "DIAG_OLD_POST_FORMAT", "DIAG_TEE_MIN_SEVERITY",
                               "VORN_LOG_CLIENT_IP" }) {
            if (c.env) setenv(v, c.env, 1); else unsetenv(v);
        }
        if (c.env  &&  string(c.env) == "warning") {
            setenv("DIAG_OLD_POST_FORMAT", "yes", 1);
        }
        TOldFormat::ResetDefault();
        TClientIp::ResetDefault();
        const char* shown = c.env ? c.env : "(unset)";
        EXPECT_EQ(c.old_format, CDiagContext::IsSetOldPostFormat()) << shown;
        EXPECT_EQ(c.client_ip, CDiagContext::GetDefaultClientIP()) << shown;
        try {
            TTeeMin::ResetDefault();
            EXPECT_EQ(c.tee_min, TTeeMin::GetDefault()) << shown;
        } catch (const CParamException& e) {
            EXPECT_EQ(eDiag_Error, c.tee_min) << shown;
            EXPECT_EQ("Can not initialize enum from string: 1", e.GetMsg());
        }
        // final once the configuration is loaded: a program's value holds
        CDiagContext::SetOldPostFormat(!c.old_format);
        EXPECT_EQ(!c.old_format, CDiagContext::IsSetOldPostFormat()) << shown;
    }
    for (const char* v : { "DIAG_OLD_POST_FORMAT", "DIAG_TEE_MIN_SEVERITY",
                           "VORN_LOG_CLIENT_IP" }) {
        unsetenv(v);
    }
    TOldFormat::ResetDefault();
    TTeeMin::ResetDefault();
    TClientIp::ResetDefault();
}
