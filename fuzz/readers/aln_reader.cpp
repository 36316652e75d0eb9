// Alignment text of any bytes, read as the PSSM input reads it (protein
// letters, "-" gaps, generated local ids) and then with the parser's own
// character defaults and NEXUS characters; the first byte picks the
// reader's guess switch.  A read that succeeds also builds its objects.
#include <objtools/readers/aln_file_parser.hpp>
#include <objtools/readers/aln_reader.hpp>

#include <corelib/vornexpt.hpp>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

using namespace vorn;
using namespace vorn::objects;

namespace {

struct SText {
    std::istringstream in;
};

char* NextLine(void* data)
{
    std::istringstream& in = static_cast<SText*>(data)->in;
    std::string line;
    if (!std::getline(in, line))
        return nullptr;
    return strdup(line.c_str());
}

void Drop(TErrorInfoPtr chain, void*)
{
    ErrorInfoFree(chain);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    {
        std::istringstream in(text);
        CAlnReader reader(in);
        if (data[0] & 1)
            reader.SetClustal(CAlnReader::eProteinAlphabet);
        else
            reader.SetFastaGap(CAlnReader::eNucleotideAlphabet);
        try {
            reader.Read((data[0] & 2) != 0, true);
            reader.GetSeqEntry();
        } catch (const CException&) {
        }
    }
    {
        SText src{std::istringstream(text)};
        SAlnCharInfo* info = SequenceInfoNew();
        info->alphabet = strdup("ACGTNacgtn");
        AlignmentFileFree(ReadAlignmentFileEx(NextLine, &src, Drop, nullptr, info, true));
        SequenceInfoFree(info);
    }
    return 0;
}
