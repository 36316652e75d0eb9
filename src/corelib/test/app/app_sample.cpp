// A small program on the application framework, run by test_app.cpp:
// its arguments choose how each phase ends.

#include <corelib/vornapp.hpp>
#include <corelib/vornargs.hpp>
#include <corelib/vornenv.hpp>
#include <corelib/vorndiag.hpp>
#include <corelib/vornreg.hpp>

#include <iostream>
#include <stdexcept>

using namespace vorn;

// Lets a caller pick, by command-line arguments, how an application run ends. Init() declares the
// arguments and can already fail on "initfail"; otherwise Run() reads the mode again and either
// throws or returns the exit code. DryRun() ignores the mode and returns 0.
class CSampleApp : public CVornApplication
{
public:
    CSampleApp(void) { SetVersion(CVersionInfo(1, 2, 3)); }

    void Init(void) override
    {
        // Written to standard error, so standard output carries only what Run() or DryRun()
        // prints.
        std::cerr << "[init]" << std::endl;
        CArgDescriptions* d = new CArgDescriptions;
        d->SetUsageContext(GetArguments().GetProgramBasename(),
                           "Sample program of the framework tests");
        d->AddDefaultKey("mode", "Mode", "How the run ends", CArgDescriptions::eString,
                         "ok");
        // Each mode tested in Init() or Run() has to be listed here.
        d->SetConstraint("mode", &(*new CArgAllow_Strings)
                         .AllowValue("ok").AllowValue("initfail")
                         .AllowValue("runfail").AllowValue("runstd")
                         .AllowValue("print"));
        d->AddOptionalKey("code", "Number", "Exit code of the run",
                          CArgDescriptions::eInteger);
        d->AddFlag("verbose", "Say more");
        SetupArgDescriptions(d);
        // Comes after the setup call because the arguments are read through the descriptions given
        // there.
        if (GetArgs()["mode"].AsString() == "initfail") {
            throw std::runtime_error("init refused");
        }
    }

    int Run(void) override
    {
        const std::string mode = GetArgs()["mode"].AsString();
        // The two failing modes differ in exception type: the framework's own here, a standard one
        // below.
        if (mode == "runfail") {
            VORN_THROW(CCoreException, eCore, "run refused");
        }
        if (mode == "runstd") {
            throw std::runtime_error("boom");
        }
        if (mode == "print") {
            std::cout << "greeting=" << GetRegistry().Get("sample", "greeting")
                      << std::endl;
            ERR_POST("sample log line");
        }
        // "print" ends here too, so with a code of 3 it prints and then returns 3.
        return GetArgs()["code"] ? GetArgs()["code"].AsInteger() : 0;
    }

    int DryRun(void) override
    {
        std::cout << "dry run" << std::endl;
        return 0;
    }
};

int main(int argc, const char* argv[])
{
    return CSampleApp().AppMain(argc, argv);
}
