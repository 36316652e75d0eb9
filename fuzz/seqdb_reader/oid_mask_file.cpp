// An OID mask file named by an alias file over one volume of 40 sequences,
// read by opening the database and walking its OIDs.  The input is the
// mask file itself.
#include "../fuzz_files.hpp"

#include "seqdb_writer.hpp"

#include <objtools/tovin/seqdb_reader/seqdb.hpp>

using namespace vorn;

static const bool s_Quiet = (SetDiagPostLevel(eDiag_Fatal), true);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    (void)s_Quiet;
    static const std::string dir = fuzz_files::TempDir("seqdb_oid_mask");
    if (dir.empty())
        return 0;
    static const bool written = [&] {
        const std::string pin =
            seqdb_test::ProteinIndexBytes("t", "d", std::vector<std::uint32_t>(40, 1));
        const std::string psq =
            seqdb_test::ProteinSequenceBytes(std::vector<std::vector<std::uint8_t>>(40, {1}));
        const std::string pal = "DBLIST v\nOIDLIST m.msk\n";
        return fuzz_files::WriteFile(dir + "/v.pin", pin.data(), pin.size())
               && fuzz_files::WriteFile(dir + "/v.psq", psq.data(), psq.size())
               && fuzz_files::WriteFile(dir + "/a.pal", pal.data(), pal.size());
    }();
    if (!written || !fuzz_files::WriteFile(dir + "/m.msk", data, size))
        return 0;
    try {
        // Each input opens the database anew, so no file size is remembered.
        CSeqDB db(dir + "/a", CSeqDB::eProtein);
        std::vector<int> oids;
        int begin = 0, end = 0;
        while (db.GetNextOIDChunk(begin, end, 7, oids) != CSeqDB::eChunkOidRange || begin != end) {
        }
        for (int oid = 0; db.CheckOrFindOID(oid); ++oid) {
        }
    } catch (const CException&) {
    }
    return 0;
}
