// Stored SNP tables as the cache hands them back.  The first byte picks the
// form: even, one table with its Seq-annot; odd, an entry with the tables of
// its Seq-annots.  A refusal is an exception of the toolkit; what is
// accepted is written again, and that form must read back to itself.
#include <objtools/data_loaders/velbrin/reader_snp.hpp>
#include <objects/seqset/Seq_entry.hpp>
#include <corelib/vorndiag.hpp>
#include <corelib/vornexpt.hpp>

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

using namespace vorn;
using namespace vorn::objects;

namespace {

std::string Single(std::istream& in)
{
    CSeq_annot_SNP_Info info;
    CSeq_annot_SNP_Info_Reader::Read(in, info);
    std::ostringstream out;
    CSeq_annot_SNP_Info_Reader::Write(out, info);
    return out.str();
}

std::string Set(std::istream& in)
{
    CRef<CSeq_entry> entry(new CSeq_entry);
    CTSE_SetObjectInfo holder;
    CSeq_annot_SNP_Info_Reader::Read(in, CObjectInfo(entry.GetPointer(), CSeq_entry::GetTypeInfo()),
                                     holder);
    std::ostringstream out;
    CSeq_annot_SNP_Info_Reader::Write(out, CConstObjectInfo(entry.GetPointer(),
                                                            CSeq_entry::GetTypeInfo()), holder);
    return out.str();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = (SetDiagPostLevel(eDiag_Fatal), true);
    (void) quiet;
    if (size == 0) {
        return 0;
    }
    bool set = data[0] & 1;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
    std::string stored;
    try {
        stored = set ? Set(in) : Single(in);
    }
    catch (const CException&) {
        return 0;
    }
    std::istringstream again(stored);
    if ((set ? Set(again) : Single(again)) != stored) {
        std::abort();
    }
    return 0;
}
