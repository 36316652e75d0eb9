// A database's files without opening it, the residue hash of a Bioseq and
// the definition lines carried by a Bioseq in a scope.

#include "seqdb_test_util.hpp"
#include "seqdb_writer.hpp"

#include <objtools/tovin/seqdb_reader/seqdb.hpp>

#include <objmgr/bioseq_handle.hpp>
#include <objmgr/impl/data_source.hpp>
#include <objmgr/impl/tse_info.hpp>
#include <objmgr/object_manager.hpp>
#include <objmgr/scope.hpp>
#include <objects/seq/Bioseq.hpp>

#include <corelib/vornfile.hpp>

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::seqdb_test;
using vorn::tovin_test::CTempDir;

namespace {

// Builds a protein database of two volumes whose index files carry different dates, then asks for
// its date by name, its size on disk, and the hash and definition lines of its sequences. Volume i
// holds OIDs of 3 and 4 residues, all with code 5, so a test can rebuild the residues from the
// OID. The second index file is written again after the volumes exist, and its lengths must stay 3
// and 4 to match the sequence file.
struct SDatedDb {
    CTempDir                 tmp;
    std::string              root = CDirEntry::NormalizePath(tmp.Path(), eLinks_Follow);
    std::vector<std::string> vols;
    SDatedDb()
    {
        std::vector<SProfileVolume> v(2);
        for (int i = 0; i < 2; ++i)
            for (int k = 0; k < 2; ++k) {
                v[i].consensus.push_back(std::vector<std::uint8_t>(static_cast<size_t>(3 + k), 5));
                v[i].headers.push_back({"t", {"qrb|CC00000" + std::to_string(2 * i + k) + ".1|"}});
            }
        vols = WriteProfileDatabase(root, "dated", v, "dated", "Mar 3, 2025  9:00 AM");
        // The second volume is a year older.
        WriteBytes(vols[1] + ".pin", ProteinIndexBytes("v1", "Mar 3, 2024  9:00 AM", {3, 4}));
    }
    std::string Db(void) const { return root + "/dated"; }
};

}  // namespace

TEST(SeqDBFiles, DateByNameAndDiskUsage)
{
    SDatedDb d;
    // The two volumes disagree, and the later date is the one reported: March 2025, not 2024.
    const CTime date = CSeqDB::GetDate(d.Db(), CSeqDB::eProtein);
    ASSERT_FALSE(date.IsEmpty());
    EXPECT_EQ(2025, date.Year());
    EXPECT_EQ(3, date.Month());

    // A truncated index file is skipped; the other volume's date stands.
    WriteBytes(d.vols[0] + ".pin", std::string("\0\0\0\x04\0\0\0\0\0\0\0\x40zz", 14));
    EXPECT_EQ(2024, CSeqDB::GetDate(d.Db(), CSeqDB::eProtein).Year());
    // With both index files unreadable there is no date left, and the answer is an empty time
    // instead of an exception.
    WriteBytes(d.vols[1] + ".pin", "");
    EXPECT_TRUE(CSeqDB::GetDate(d.Db(), CSeqDB::eProtein).IsEmpty());
}

TEST(SeqDBFiles, DiskUsageSumsTheVolumeFiles)
{
    SDatedDb d;
    CSeqDB db(d.vols[0], CSeqDB::eProtein);
    std::int64_t expected = 0;
    // The sum has to cover the same files that GetDiskUsage counts, so a new kind of volume file
    // must be added here too.
    for (const char* ext : {"pin", "phr", "psq", "psi", "psd"})
        expected += CFile(d.vols[0] + "." + ext).GetLength();
    EXPECT_EQ(expected, db.GetDiskUsage());
}

TEST(SeqDBFiles, HashAndDeflinesOfABioseq)
{
    SDatedDb d;
    CSeqDBExpert db(d.vols[0], CSeqDB::eProtein);
    for (int oid = 0; oid < 2; ++oid) {
        CRef<objects::CBioseq> bioseq = db.GetBioseq(oid);
        ASSERT_TRUE(bioseq.NotEmpty());
        const std::vector<char> residues(static_cast<size_t>(3 + oid), 5);
        // The hash must not depend on the road taken: from plain residue codes, from the Bioseq,
        // or by OID from the database.
        EXPECT_EQ(SeqDB_SequenceHash(residues.data(), 3 + oid), SeqDB_SequenceHash(*bioseq));
        EXPECT_EQ(db.GetSequenceHash(oid), SeqDB_SequenceHash(*bioseq));

        objects::CScope scope(*objects::CObjectManager::GetInstance());
        objects::CBioseq_Handle handle = scope.AddBioseq(*bioseq);
        // The handle leads to the Bioseq through the scope, and its definition lines must equal
        // those taken from the Bioseq directly.
        CRef<objects::CTovin_def_line_set> from_handle = CSeqDB::ExtractTovinDefline(handle);
        ASSERT_TRUE(from_handle.NotEmpty());
        EXPECT_TRUE(from_handle->Equals(*CSeqDB::ExtractTovinDefline(*bioseq)));
    }
    EXPECT_TRUE(CSeqDB::ExtractTovinDefline(objects::CBioseq_Handle()).Empty());
}
