// Identifier list files from memory.  The input: a byte choosing the
// reader (GI, TI, seq-id or mixed list, by its value modulo 4), then the
// file.
#include <objtools/tovin/seqdb_reader/seqdbcommon.hpp>

#include <corelib/vorndiag.hpp>

#include <cstdint>
#include <iostream>

using namespace vorn;

static const bool s_Quiet = (SetDiagPostLevel(eDiag_Fatal), std::cerr.setstate(std::ios::failbit), true);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    (void)s_Quiet;
    if (size < 1)
        return 0;
    const char* begin = reinterpret_cast<const char*>(data + 1);
    const char* end = reinterpret_cast<const char*>(data + size);
    std::vector<CSeqDBGiList::SGiOid> gis;
    std::vector<CSeqDBGiList::STiOid> tis;
    std::vector<CSeqDBGiList::SSiOid> sis;
    bool in_order = false;
    try {
        switch (data[0] % 4) {
        case 0:
            SeqDB_ReadMemoryGiList(begin, end, gis, &in_order);
            break;
        case 1:
            SeqDB_ReadMemoryTiList(begin, end, tis, &in_order);
            break;
        case 2:
            SeqDB_ReadMemorySiList(begin, end, sis, &in_order);
            break;
        default:
            SeqDB_ReadMemoryMixList(begin, end, gis, tis, sis, &in_order);
        }
    } catch (const CException&) {
    }
    return 0;
}
