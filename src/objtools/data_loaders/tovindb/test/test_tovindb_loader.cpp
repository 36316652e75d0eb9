// The database loader through a scope, on databases of one and of three
// volumes: ids, titles, lengths, residues slice by slice; its registration,
// its cheap answers and its id cache under threads.

#include <objtools/data_loaders/tovindb/tovindb_data_loader.hpp>

#include "seqdb_writer.hpp"

#include <objmgr/bioseq_handle.hpp>
#include <objmgr/impl/tse_chunk_info.hpp>
#include <objmgr/impl/tse_info.hpp>
#include <objmgr/impl/tse_split_info.hpp>
#include <objmgr/scope.hpp>
#include <objmgr/seq_map.hpp>
#include <objmgr/seq_map_ci.hpp>
#include <objmgr/seq_vector.hpp>
#include <objmgr/seqdesc_ci.hpp>
#include <objmgr/tse_handle.hpp>
#include <objects/seq/Seqdesc.hpp>

#include <corelib/vornfile.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace vorn;
using namespace vorn::objects;
using namespace vorn::seqdb_test;
using vorn::tovin_test::CTempDir;

namespace {

typedef std::vector<std::uint8_t> TSeq;

const int kLongLength = 140000;  // three slices of 65536: the last 8928

// Gives codes 1 to 24. The shift of 3 per OID makes the sequences differ at the same position, so
// residues read from the wrong OID or a wrong offset show up. For OID 5 at 65530: 65545 % 24 = 1,
// so the code is 2.
std::uint8_t s_Residue(int oid, int pos)
{
    return static_cast<std::uint8_t>((pos + 3 * oid) % 24 + 1);
}

TSeq s_Seq(int oid, int length)
{
    TSeq seq(static_cast<size_t>(length));
    for (int i = 0; i < length; ++i)
        seq[i] = s_Residue(oid, i);
    return seq;
}

// Computes the expected bytes of the half-open range directly from the formula, so a check does
// not depend on what was written to disk.
std::string s_Expected(int oid, int from, int to)
{
    std::string out;
    for (int i = from; i < to; ++i)
        out += static_cast<char>(s_Residue(oid, i));
    return out;
}

// Puts the database name and the database-wide OID in the accession, as in qrb|three_5.1|, so an
// id cannot match a sequence of the other database.
std::string s_Accession(const std::string& db, int oid)
{
    return "qrb|" + db + "_" + std::to_string(oid) + ".1|";
}

// "one": one volume of lengths 10, kLongLength, 20; "three": volumes of
// 2, 3 and 2 sequences, OID 5 (in the third) being the long one.
struct SLoaderDbs {
    CTempDir    tmp;
    std::string root = CDirEntry::NormalizePath(tmp.Path(), eLinks_Follow);
    // The position in the list is the OID. The tests use these lists as the expected lengths, so
    // the files and the expectations come from one source.
    std::map<std::string, std::vector<int>> lengths = {
        {"one", {10, kLongLength, 20}},
        {"three", {5, 6, 7, 8, 9, kLongLength, 11}},
    };

    SLoaderDbs()
    {
        for (const auto& db : lengths) {
            // The volume sizes have to add up to the number of lengths listed above: 3 for "one",
            // and 2 + 3 + 2 = 7 for "three".
            const std::vector<int> sizes = db.first == "one" ? std::vector<int>{3}
                                                             : std::vector<int>{2, 3, 2};
            std::vector<std::string> vols;
            int oid = 0;
            for (size_t v = 0; v < sizes.size(); ++v) {
                std::vector<TSeq> seqs;
                std::vector<SProfileHeader> headers;
                // `k` restarts in each volume while `oid` runs on, so residues, title and
                // accession carry the database-wide number. The third volume of "three" starts at
                // OID 5.
                for (int k = 0; k < sizes[v]; ++k, ++oid) {
                    seqs.push_back(s_Seq(oid, db.second[oid]));
                    headers.push_back({db.first + " " + std::to_string(oid),
                                       {s_Accession(db.first, oid)}});
                }
                // A single volume takes the database's own name and can be opened directly.
                // Several volumes get numbered names and are tied together by the alias file
                // written below.
                const std::string vol = sizes.size() == 1 ? db.first : VolumeName(db.first, int(v));
                WriteProteinVolume(root + "/" + vol, seqs, "", DefaultDate(), headers);
                vols.push_back(vol);
            }
            if (sizes.size() != 1)
                WriteAliasFile(root + "/" + db.first, vols, db.first);
        }
    }
    std::string Path(const std::string& name) const { return root + "/" + name; }
};

SLoaderDbs& s_Dbs(void)
{
    // Created on first use and kept for the whole run, so the long sequences are written once.
    static SLoaderDbs dbs;
    return dbs;
}

// A loader registered for one test, and a scope over it.
struct SLoaderScope {
    explicit SLoaderScope(const std::string& db, bool fixed = true)
    {
        x_Init(CTovinDbDataLoader::RegisterInObjectManager(
            *CObjectManager::GetInstance(), s_Dbs().Path(db), CTovinDbDataLoader::eProtein, fixed,
            CObjectManager::eNonDefault, 10));
    }
    // Registers from a database that is already open, which lets a test hold the handle itself;
    // the slice flag is not passed here.
    explicit SLoaderScope(CRef<CSeqDB> db)
    {
        x_Init(CTovinDbDataLoader::RegisterInObjectManager(*CObjectManager::GetInstance(), db,
                                                           CObjectManager::eNonDefault, 10));
    }
    void x_Init(const CTovinDbDataLoader::TRegisterLoaderInfo& info)
    {
        loader = info.GetLoader();
        scope.Reset(new CScope(*CObjectManager::GetInstance()));
        // Needed because both constructors register the loader as non-default.
        scope->AddDataLoader(loader->GetName());
    }
    ~SLoaderScope()
    {
        // The name is copied first, because `loader` may no longer be used once it is revoked. The
        // scope is released before that, so that it no longer holds the loader.
        const std::string name = loader->GetName();
        scope.Reset();
        CObjectManager::GetInstance()->RevokeDataLoader(name);
    }

    // Not owned: the object manager holds the loader, so the pointer is good until the destructor
    // revokes it.
    CTovinDbDataLoader* loader;
    CRef<CScope>        scope;
};

std::string s_Title(const CBioseq_Handle& h)
{
    CSeqdesc_CI it(h, CSeqdesc::e_Title);
    // A missing title gives a marker text, so a comparison fails with a readable value and does
    // not dereference an empty iterator.
    return it ? it->GetTitle() : std::string("(none)");
}

std::string s_Read(const CBioseq_Handle& h, TSeqPos from, TSeqPos to)
{
    // Asks for the numeric residue codes, which are what s_Expected produces, and not for letters.
    CSeqVector vec = h.GetSeqVector(CBioseq_Handle::eVectorCoding_Vorn);
    std::string buf;
    vec.GetSeqData(from, to, buf);
    return buf;
}

// `chunk_id` is the chunk's first position, for example 65536 for the second slice. Asking does
// not load the chunk, so it can be used before and after a read.
bool s_ChunkLoaded(const CBioseq_Handle& h, int chunk_id)
{
    return h.GetTSE_Handle().x_GetTSE_Info().GetSplitInfo().GetChunk(chunk_id).IsLoaded();
}

// Takes a start and a length, unlike s_Read, which takes a start and an end. Resolving the map
// loads the chunks the range touches, with no read-ahead beyond them.
bool s_LoadRange(const CBioseq_Handle& h, CScope& scope, TSeqPos from, TSeqPos length)
{
    SSeqMapSelector sel(SSeqMapSelector::fStopDefault, 4294967295u);
    sel.SetRange(from, length);
    sel.SetTopTSE(h.GetTSE_Handle());
    sel.SetLinkUsedTSE();
    return h.GetSeqMap().CanResolveRange(&scope, sel);
}

}  // namespace

TEST(TovinDbDataLoader, IdsTitlesAndLengthsOfOneAndThreeVolumes)
{
    for (const auto& db : s_Dbs().lengths) {
        SCOPED_TRACE(db.first);
        SLoaderScope s(db.first);
        const int n = static_cast<int>(db.second.size());
        for (int oid = 0; oid < n; ++oid) {
            SCOPED_TRACE(oid);
            // the ordinal id names the database-wide OID, also past the
            // first volume
            CBioseq_Handle by_oid = s.scope->GetBioseqHandle(*OrdinalId(oid));
            ASSERT_TRUE(bool(by_oid));
            EXPECT_EQ(TSeqPos(db.second[oid]), by_oid.GetBioseqLength());
            EXPECT_EQ(db.first + " " + std::to_string(oid), s_Title(by_oid));
            CBioseq_Handle by_acc = s.scope->GetBioseqHandle(CSeq_id(s_Accession(db.first, oid)));
            ASSERT_TRUE(bool(by_acc));
            // Both ids have to lead to the very same object: a lookup by accession after one by
            // ordinal id finds the entry already loaded and does not build a second one.
            EXPECT_EQ(by_oid.GetCompleteBioseq().GetPointer(),
                      by_acc.GetCompleteBioseq().GetPointer());
            EXPECT_EQ(CSeq_inst::eMol_aa, by_oid.GetCompleteBioseq()->GetInst().GetMol());
        }
        // past the last OID: no sequence, no length, nothing cached
        EXPECT_FALSE(bool(s.scope->GetBioseqHandle(*OrdinalId(n))));
        // The cheap length question has to agree with the failed handle above and return the
        // invalid position, not 0.
        EXPECT_EQ(kInvalidSeqPos, s.loader->GetSequenceLength(CSeq_id_Handle::GetHandle(*OrdinalId(n))));
        // A negative ordinal and an unknown accession both end in a null blob id, not in an
        // exception.
        EXPECT_FALSE(s.loader->GetBlobId(CSeq_id_Handle::GetHandle(*OrdinalId(-1))));
        EXPECT_FALSE(s.loader->GetBlobId(CSeq_id_Handle::GetHandle("qrb|NONE_1.1|")));
    }
}

TEST(TovinDbDataLoader, ResiduesLoadSliceBySliceAcrossABoundary)
{
    // Each pair names a database and the OID of its long sequence. In "three" that sequence lies
    // in the third volume, so the slices are also read through the alias.
    for (const auto& db : {std::make_pair("one", 1), std::make_pair("three", 5)}) {
        SCOPED_TRACE(db.first);
        SLoaderScope s(db.first);
        const int oid = db.second;
        CBioseq_Handle h = s.scope->GetBioseqHandle(*OrdinalId(oid));
        ASSERT_TRUE(bool(h));
        // the vector reads ahead, so the map is asked for the range alone
        EXPECT_FALSE(s_ChunkLoaded(h, 0));
        // The 12 positions [65530, 65542) lie on both sides of 65536, so the chunks at 0 and 65536
        // load while the one at 131072 stays out.
        ASSERT_TRUE(s_LoadRange(h, *s.scope, 65530, 12));
        EXPECT_TRUE(s_ChunkLoaded(h, 0));
        EXPECT_TRUE(s_ChunkLoaded(h, 65536));
        EXPECT_FALSE(s_ChunkLoaded(h, 131072));
        EXPECT_EQ(s_Expected(oid, 65530, 65542), s_Read(h, 65530, 65542));
        // Starts two residues before the last boundary, so this read joins a chunk that is already
        // loaded with the one it has to load.
        EXPECT_EQ(s_Expected(oid, 131070, kLongLength), s_Read(h, 131070, kLongLength));
        EXPECT_TRUE(s_ChunkLoaded(h, 131072));
        EXPECT_EQ(s_Expected(oid, 0, kLongLength), s_Read(h, 0, kLongLength));
        // a short sequence comes with its residues
        CBioseq_Handle short_one = s.scope->GetBioseqHandle(*OrdinalId(0));
        // OID 0 has 10 residues in "one" and 5 in "three"; the long sequence's OID tells which
        // database this is.
        EXPECT_EQ(s_Expected(0, 0, db.second == 1 ? 10 : 5), s_Read(short_one, 0, short_one.GetBioseqLength()));
    }
}

TEST(TovinDbDataLoader, DoublingSlicesReadTheSameResidues)
{
    SLoaderScope s("three", false);
    CBioseq_Handle h = s.scope->GetBioseqHandle(*OrdinalId(5));
    // the second slice is [65536, 196608), cut at the end
    ASSERT_TRUE(s_LoadRange(h, *s.scope, 139990, 10));
    EXPECT_TRUE(s_ChunkLoaded(h, 65536));
    EXPECT_FALSE(s_ChunkLoaded(h, 0));
    EXPECT_EQ(s_Expected(5, 0, kLongLength), s_Read(h, 0, kLongLength));
}

namespace {

// A loader unrelated to the database loader whose name is exactly its argument, so a test can
// occupy a name of its choice.
class COtherLoader : public CDataLoader
{
public:
    COtherLoader(const std::string& name, const std::string&) : CDataLoader(name) {}
    static std::string GetLoaderNameFromArgs(const std::string& name) { return name; }
};

}  // namespace

TEST(TovinDbDataLoader, Registration)
{
    CObjectManager& om = *CObjectManager::GetInstance();
    const std::string path = s_Dbs().Path("one");
    auto first = CTovinDbDataLoader::RegisterInObjectManager(
        om, path, CTovinDbDataLoader::eProtein, CObjectManager::eNonDefault, 10);
    EXPECT_TRUE(first.IsCreated());
    EXPECT_EQ("TOVINDB_" + path + "Protein", first.GetLoader()->GetName());
    // another slice flag, default flag and priority: still the first loader
    auto again = CTovinDbDataLoader::RegisterInObjectManager(
        om, path, CTovinDbDataLoader::eProtein, false, CObjectManager::eDefault, 99);
    EXPECT_FALSE(again.IsCreated());
    EXPECT_EQ(first.GetLoader(), again.GetLoader());
    // by handle: the same name, so the same loader
    CRef<CSeqDB> db(new CSeqDB(path, CSeqDB::eProtein));
    // The name is built from what the open database reports, its path and type, so it equals the
    // one built from the arguments.
    EXPECT_EQ(first.GetLoader()->GetName(),
              CTovinDbDataLoader::GetLoaderNameFromArgs(CConstRef<CSeqDB>(db.GetPointer())));
    auto by_handle = CTovinDbDataLoader::RegisterInObjectManager(om, db, CObjectManager::eNonDefault, 10);
    EXPECT_FALSE(by_handle.IsCreated());
    EXPECT_EQ(first.GetLoader(), by_handle.GetLoader());
    // One revocation is enough after three registrations, because they all returned the same
    // loader.
    EXPECT_TRUE(om.RevokeDataLoader(first.GetLoader()->GetName()));

    // neither a handle nor a name
    try {
        CTovinDbDataLoader::RegisterInObjectManager(om, "", CTovinDbDataLoader::eProtein,
                                                    CObjectManager::eNonDefault, 10);
        ADD_FAILURE() << "an empty name opened";
    } catch (const CSeqDBException& e) {
        EXPECT_EQ(CSeqDBException::eArgErr, e.GetErrCode());
        EXPECT_EQ("Empty TOVIN database handle", e.GetMsg());
    }
    // The failed attempt must not leave a loader behind under the name an empty database name
    // would produce.
    EXPECT_EQ(nullptr, om.FindDataLoader("TOVINDB_Protein"));

    // the name taken by a loader of another class
    const std::string taken = "TOVINDB_" + path + "Nucleotide";
    CParamLoaderMaker<COtherLoader, std::string> maker(taken);
    CDataLoader::RegisterInObjectManager(om, maker, CObjectManager::eNonDefault, 10);
    try {
        CTovinDbDataLoader::RegisterInObjectManager(om, path, CTovinDbDataLoader::eNucleotide,
                                                    CObjectManager::eNonDefault, 10);
        ADD_FAILURE() << "another class's loader answered";
    } catch (const CLoaderException& e) {
        EXPECT_EQ(CLoaderException::eOtherError, e.GetErrCode());
        EXPECT_EQ("Loader name already registered for another loader type", e.GetMsg());
    }
    // Frees the name again and confirms that the other class's loader was still registered after
    // the refusal.
    EXPECT_TRUE(om.RevokeDataLoader(taken));
}

TEST(TovinDbDataLoader, CheapAnswersWithoutAnEntry)
{
    SLoaderScope s("three");
    CTovinDbDataLoader& loader = *s.loader;
    // A sequence that exists, an id that does not and another that exists. The last is flagged as
    // loaded in the first two questions, to show that finished answers are left alone.
    const CDataLoader::TIds ids = {CSeq_id_Handle::GetHandle(*OrdinalId(6)),
                                   CSeq_id_Handle::GetHandle("qrb|NONE_1.1|"),
                                   CSeq_id_Handle::GetHandle(*OrdinalId(2))};

    // OID 6 has length 11 and the absent id gets the invalid position; both are then flagged as
    // loaded. OID 2 keeps the 123 placed there, though its real length is 7.
    CDataLoader::TLoaded loaded = {false, false, true};
    CDataLoader::TSequenceLengths lengths = {0, 0, 123};
    loader.GetSequenceLengths(ids, loaded, lengths);
    EXPECT_EQ((CDataLoader::TSequenceLengths{11, kInvalidSeqPos, 123}), lengths);
    EXPECT_EQ((CDataLoader::TLoaded{true, true, true}), loaded);

    loaded = {false, false, true};
    CDataLoader::TTaxIds taxids = {5, 5, 5};
    loader.GetTaxIds(ids, loaded, taxids);
    // A sequence without a taxonomy id answers 0 and an absent id -1; the 5 of the id already
    // flagged stays.
    EXPECT_EQ((CDataLoader::TTaxIds{0, -1, 5}), taxids);

    // the molecule type answers every id, also those answered before
    loaded = {false, true, true};
    // Starts with two entries for three ids, so the call has to resize the vector as well as
    // overwrite what it holds.
    CDataLoader::TSequenceTypes types = {CSeq_inst::eMol_dna, CSeq_inst::eMol_dna};
    loader.GetSequenceTypes(ids, loaded, types);
    EXPECT_EQ(CDataLoader::TSequenceTypes(3, CSeq_inst::eMol_aa), types);
    EXPECT_EQ((CDataLoader::TLoaded{true, true, true}), loaded);

    // the entries carry no annotations
    const CSeq_id_Handle held = CSeq_id_Handle::GetHandle(*OrdinalId(6));
    EXPECT_TRUE(loader.GetRecords(held, CDataLoader::eLoadFeatures).empty());
    EXPECT_TRUE(loader.GetRecords(held, CDataLoader::eLoadOrphanAnnots).empty());
    // Asking for the sequence gives one record for an id whose annotation requests give none.
    EXPECT_EQ(1u, loader.GetRecords(held, CDataLoader::eLoadSequence).size());
    // The text of a blob id starts with the OID and a colon, so finding "6:" at position 0 shows
    // which sequence the id was resolved to.
    EXPECT_EQ(0u, loader.GetBlobId(held)->ToString().find("6:"));
}

TEST(TovinDbDataLoader, UnknownDatabaseTypeAnswersNoMolecule)
{
    CRef<CSeqDB> db(new CSeqDB(s_Dbs().Path("one"), CSeqDB::eProtein));
    CTovinDbDataLoader::STovinDbParam param(db, true);
    // Overrides the type taken from the open protein database, so the answer has to come from the
    // parameter and not from the database itself.
    param.m_DbType = CTovinDbDataLoader::eUnknown;
    CTovinDbDataLoader loader("unknown type", param);
    EXPECT_EQ(CSeq_inst::eMol_not_set, loader.GetSequenceType(CSeq_id_Handle::GetHandle(*OrdinalId(0))));
}

namespace {

// Answers OID 0 for every id, but lists only lcl|listed; counts questions.
class CLooseAdapter : public CLocalTovinDbAdapter
{
public:
    using CLocalTovinDbAdapter::CLocalTovinDbAdapter;
    // Claims success for whatever id it is given. This separates resolving an id from the later
    // check that the sequence really lists it.
    bool SeqidToOid(const CSeq_id&, int& oid) override
    {
        ++m_Asked;
        oid = 0;
        return true;
    }
    std::list<CRef<CSeq_id>> GetSeqIDs(int) override
    {
        return {CRef<CSeq_id>(new CSeq_id("lcl|listed"))};
    }
    // Lets a test tell an answer from the loader's cache, which leaves the count alone, from a new
    // question.
    int m_Asked = 0;
};

class CLooseLoader : public CTovinDbDataLoader
{
public:
    // The base class is built first with its usual adapter, and the body then replaces that one,
    // before any id has been looked up.
    CLooseLoader(CRef<CSeqDB> db)
        : CTovinDbDataLoader("loose", STovinDbParam(db, true)), adapter(new CLooseAdapter(db))
    {
        m_DbAdapter.Reset(adapter);
    }
    // A plain pointer to the object that m_DbAdapter keeps alive, typed so that tests can read its
    // counter.
    CLooseAdapter* adapter;
};

}  // namespace

TEST(TovinDbDataLoader, ResolvedIdThatTheSequenceDoesNotListIsAbsent)
{
    CLooseLoader loader(CRef<CSeqDB>(new CSeqDB(s_Dbs().Path("one"), CSeqDB::eProtein)));
    const CSeq_id_Handle unlisted = CSeq_id_Handle::GetHandle("lcl|unlisted");
    EXPECT_FALSE(loader.GetBlobId(unlisted));
    EXPECT_FALSE(loader.GetBlobId(unlisted));
    // Both lookups reached the adapter, so a refused id is asked again each time.
    EXPECT_EQ(2, loader.adapter->m_Asked);  // not cached
    const CSeq_id_Handle listed = CSeq_id_Handle::GetHandle("lcl|listed");
    EXPECT_TRUE(loader.GetBlobId(listed));
    EXPECT_TRUE(loader.GetBlobId(listed));
    // The first lookup of the listed id raises the count from 2 to 3; the second is answered from
    // the cache.
    EXPECT_EQ(3, loader.adapter->m_Asked);  // cached once found
}

TEST(TovinDbDataLoader, IdCacheUnderThreads)
{
    // The threads are the first to use the volumes' files and indexes.
    CRef<CSeqDB> db(new CSeqDB(s_Dbs().Path("three"), CSeqDB::eProtein));
    const int n = 7;
    SLoaderScope s(db);
    // The threads add up their successes here and the main thread compares the total once, so no
    // test assertions run inside the threads.
    std::atomic<int> right(0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        // `t` is copied because the loop changes it while the thread runs. The rest is captured by
        // reference, which holds because the threads are joined before these variables go away.
        threads.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round) {
                // The threads start at different OIDs and step through all seven, so they reach
                // different volumes at once. Threads 0 and 7 ask for the same OID in the same
                // round, since 7 % 7 = 0.
                const int oid = (t + round) % n;
                // one half by ordinal id, the other by accession, through
                // the scope and straight to the loader
                CRef<CSeq_id> id = round % 2 ? CRef<CSeq_id>(new CSeq_id(s_Accession("three", oid)))
                                             : OrdinalId(oid);
                CBioseq_Handle h = s.scope->GetBioseqHandle(*id);
                CDataLoader::TBlobId blob = s.loader->GetBlobId(CSeq_id_Handle::GetHandle(*id));
                // Adds 1 when every condition holds. The order matters: the handle and the blob id
                // are tested before they are used, so a failed lookup lowers the total and does
                // not crash the thread.
                right += h && blob && blob->ToString().find(std::to_string(oid) + ":") == 0
                         && s_Title(h) == "three " + std::to_string(oid);
            }
        });
    }
    // Has to finish before the total is read and before the scope and loader are torn down at the
    // end of the test.
    for (auto& t : threads)
        t.join();
    // Eight threads with 20 rounds each give 160; a smaller total means that some lookup failed or
    // returned the wrong sequence.
    EXPECT_EQ(8 * 20, right.load());
}
