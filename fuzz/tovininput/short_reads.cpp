// Read text of any bytes in the form and layout the first byte picks:
// FASTA, FASTC or FASTQ; single, paired in one stream, or two streams
// split at the first zero byte.  Every call must report the residues it
// appended and make progress.
#include <algo/tovin/tovininput/tovin_input.hpp>

#include <algo/tovin/api/tovin_exception.hpp>
#include <objects/seq/IUPACna.hpp>
#include <objects/seq/Seq_data.hpp>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

using namespace vorn;
using namespace vorn::tovin;
using namespace vorn::objects;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const auto format = CShortReadFastaInputSource::EInputFormat(data[0] % 3);
    const int layout = (data[0] >> 2) % 3;
    std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string mates;
    if (layout == 2) {
        const size_t split = text.find('\0');
        if (split != std::string::npos) {
            mates = text.substr(split + 1);
            text.resize(split);
        }
    }
    std::istringstream in1(text), in2(mates);
    try {
        std::unique_ptr<CShortReadFastaInputSource> source(
            layout == 2 ? new CShortReadFastaInputSource(in1, in2, format)
                        : new CShortReadFastaInputSource(in1, format, layout == 1));
        for (size_t calls = 0; !source->End(); ++calls) {
            if (calls > size + 2)
                std::abort();   // a call that reads nothing would repeat forever
            CBioseq_set set;
            const int added = source->GetNextSequence(set);
            long sum = 0;
            for (const auto& entry : set.GetSeq_set()) {
                const CSeq_inst& inst = entry->GetSeq().GetInst();
                const std::string& residues = inst.GetSeq_data().GetIupacna().Get();
                if (residues.size() != inst.GetLength())
                    std::abort();
                sum += long(residues.size());
            }
            if (sum != added)
                std::abort();
        }
    } catch (const CInputException&) {
    }
    return 0;
}
