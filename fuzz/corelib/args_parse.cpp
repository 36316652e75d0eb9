// The command-line parser on arbitrary words (split at zero bytes) against
// a description set with every kind of argument: parsing either succeeds
// or throws an argument exception; usage text never fails.
#include <corelib/vornargs.hpp>
#include <corelib/vornenv.hpp>

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace vorn;
// Input bytes become a word list, cut at zero bytes, and go through one description set that is
// built on the first call and kept for the process. Each run parses against that shared set,
// prints the resulting argument object and frees it. Argument exceptions are absorbed; another
// kind would escape and end the run.
typedef CArgDescriptions CD;

static CD* s_MakeDescriptions(void)
{
    CD* d = new CD;
    d->AddKey("name", "text", "a name", CD::eString);
    d->AddOptionalKey("k", "n", "one letter", CD::eInteger, CD::fOptionalSeparator);
    d->AddDefaultKey("multi", "s", "many", CD::eString, "x", CD::fAllowMultiple);
    d->AddOptionalKey("real", "x", "", CD::eDouble);
    d->AddOptionalKey("size", "x", "", CD::eDataSize);
    d->AddOptionalKey("when", "t", "", CD::eDateTime);
    d->AddOptionalKey("big", "n", "", CD::eInt8);
    d->AddOptionalKey("yes", "b", "", CD::eBoolean, CD::fMandatorySeparator);
    d->AddOptionalKey("pick", "v", "", CD::eString);
    d->SetConstraint("pick", &(*new CArgAllow_Strings).AllowValue("a").AllowValue("b"));
    d->AddOptionalKey("range", "v", "", CD::eInteger);
    // Inverted, so 1 to 10 is the refused range: 5 fails and 11 passes.
    d->SetConstraint("range", new CArgAllow_Integers(1, 10), CD::eConstraintInvert);
    d->AddOptionalKey("ign", "v", "", CD::eInteger, CD::fIgnoreInvalidValue
                      | CD::fWarnOnInvalidValue);
    d->AddFlag("foo", "");
    d->AddNegatedFlagAlias("nofoo", "foo");
    d->AddAlias("n", "name");
    d->AddOptionalPositional("pos", "", CD::eString);
    d->AddExtra(0, 3, "rest", CD::eString);
    d->SetDependency("foo", CD::eRequires, "#2");
    CRef<CArgDependencyGroup> g = CArgDependencyGroup::Create("g");
    // At most one of the two may be given, so real and size together are refused.
    g->SetMaxMembers(1).Add("real").Add("size");
    d->AddDependencyGroup(g.GetPointer());
    return d;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CD* s_Desc = s_MakeDescriptions();
    std::vector<std::string> words{"prog"};
    std::string cur;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            words.push_back(cur);
            cur.clear();
        } else {
            cur += (char) data[i];
        }
    }
    // The last word has no zero byte after it, so it is added here. Empty input thus gives "prog"
    // and one empty word.
    words.push_back(cur);
    if (words.size() > 64) {
        return 0;
    }
    std::vector<const char*> argv;
    // These pointers borrow from words, which must not change until parsing is done.
    for (const std::string& w : words) argv.push_back(w.c_str());
    CVornArguments args((int) argv.size(), argv.data());
    try {
        std::unique_ptr<CArgs> parsed(s_Desc->CreateArgs(args));
        std::string printed;
        parsed->Print(printed);
    }
    catch (CArgException&) {
    }
    return 0;
}
