// Title text from outside (stored titles, protein and organism names):
// the cleaning, title and name routines and the low-quality phrase scan
// over arbitrary bytes.  The input is a title, a newline and a name.
#include "sequence_priv.hpp"
#include "create_defline_priv.hpp"

#include <cstdlib>
#include <string>

using namespace vorn;
using namespace vorn::objects;
using namespace vorn::objects::sequence;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\n');
    const std::string title = input.substr(0, split);
    const std::string name = split == std::string::npos ? std::string() : input.substr(split + 1);

    for (bool protein : {false, true}) {
        std::string cleaned;
        x_CleanAndCompress(cleaned, title, protein);
        if (cleaned.size() > title.size()) abort();
    }
    std::string trimmed = title;
    s_TrimTitleEnd(trimmed);
    if (trimmed.size() > title.size()) abort();

    const size_t bracket = s_FindTaxnameBracket(title, name);
    if (bracket != std::string::npos && (bracket >= title.size() || title[bracket] != '[')) abort();
    s_EndsWithQualifier(title, name);
    s_EndsWithQualifier(name, title);
    if (s_RemoveTaxnameBracket(title, name).size() > title.size()) abort();

    const CTextFsm<int>& fsm = CDeflineGenerator::ms_p_Low_Quality_Fsa.Get();
    int state = 0;
    for (char ch : input) {
        state = fsm.GetNextState(state, ch);
        if (state < 0) abort();
        for (int value : fsm.GetOutputs(state)) {
            if (value < 1 || value > 3) abort();
        }
    }
    return 0;
}
