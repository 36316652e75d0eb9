// Queries given by identifier, resolved through the database data loader of
// a writer-made profile database: identifier lines beside FASTA records,
// residues fetched or left to the loaders, and the identifier errors.
#include <algo/tovin/tovininput/tovin_fasta_input.hpp>
#include <algo/tovin/tovininput/tovin_input_aux.hpp>

#include <algo/tovin/api/tovin_exception.hpp>
#include <corelib/vornfile.hpp>
#include <objects/seq/Bioseq.hpp>
#include <objects/seq/Seq_inst.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objects/seqset/Seq_entry.hpp>
#include <objmgr/bioseq_handle.hpp>
#include <objmgr/object_manager.hpp>
#include <objmgr/seq_vector.hpp>

#include "diag_test_util.hpp"
#include "env_guard.hpp"
#include "seqdb_writer.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

using namespace vorn;
using namespace vorn::tovin;
using namespace vorn::objects;

namespace {

// Profiles "lcl|abc" (12 residues) and "lcl|xyz" (15), one volume.
struct SIdDb {
    tovin_test::CTempDir tmp;
    std::string root = CDirEntry::NormalizePath(tmp.Path(), eLinks_Follow);
    std::string path = root + "/iddb";

    SIdDb()
    {
        seqdb_test::SProfileVolume v;
        v.consensus = {std::vector<std::uint8_t>(12, 1), std::vector<std::uint8_t>(15, 3)};
        v.headers = {{"first profile", {"lcl|abc"}}, {"second profile", {"lcl|xyz"}}};
        v.title = "ids";
        seqdb_test::WriteProfileDatabase(root, "iddb", {v});
    }
};

const SIdDb& s_IdDb(void)
{
    static SIdDb db;
    return db;
}

SDataLoaderConfig s_Config(void)
{
    return SDataLoaderConfig(s_IdDb().path, true, SDataLoaderConfig::eUseTovinDbDataLoader);
}

// Every query as "id:length", with ":residues" when they are fetched.
// `loaders` tells whether the query scope reaches the database's loader.
std::string s_ReadAll(const std::string& input, bool fetch_residues, bool* loaders)
{
    CTovinInputSourceConfig config(s_Config(), eNa_strand_other, false, false, TSeqRange(),
                                   fetch_residues);
    std::istringstream in(input);
    CRef<CTovinFastaInputSource> source(new CTovinFastaInputSource(in, config));
    CRef<CScope> scope(new CScope(*CObjectManager::GetInstance()));
    std::string out;
    while (!source->End()) {
        SSeqLoc q = source->GetNextSSeqLoc(*scope);
        const CSeq_id& id = q.seqloc->IsInt() ? q.seqloc->GetInt().GetId() : q.seqloc->GetWhole();
        CBioseq_Handle h = scope->GetBioseqHandle(id);
        out += (out.empty() ? "" : " ") + id.AsFastaString() + ":"
               + std::to_string(h.GetBioseqLength());
        if (fetch_residues) {
            std::string residues;
            h.GetSeqVector(CBioseq_Handle::eVectorCoding_Iupac)
                .GetSeqData(0, h.GetBioseqLength(), residues);
            out += ":" + residues;
        }
    }
    *loaders = bool(scope->GetBioseqHandle(*seqdb_test::OrdinalId(1)));
    return out;
}

}  // namespace

TEST(IdInput, IdentifierLinesBesideFastaRecords)
{
    struct {
        const char* input;
        const char* fetched;      // the loaders' sequence, named by its best id
        const char* placeholder;  // without residues: the given id
    } cases[] = {
        {"lcl|abc\n", "gnl|TV_ORD_ID|0:12:AAAAAAAAAAAA", "lcl|abc:12"},
        {"   lcl|xyz  \n", "gnl|TV_ORD_ID|1:15:CCCCCCCCCCCCCCC", "lcl|xyz:15"},
        // An identifier line, then a FASTA record: two queries in order.
        {"lcl|abc\n>q1 record\nMKV\n", "gnl|TV_ORD_ID|0:12:AAAAAAAAAAAA lcl|Query_1:3:MKV",
         "lcl|abc:12 lcl|Query_1:3"},
        // A word that is only a valid local id is read as residues, and so
        // is a residue line.
        {"abc\n", "lcl|Query_1:3:ABC", "lcl|Query_1:3"},
        {"MKVLAAGIVG\nKK\n", "lcl|Query_1:12:MKVLAAGIVGKK", "lcl|Query_1:12"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        bool loaders = false;
        EXPECT_EQ(s_ReadAll(c.input, true, &loaders), c.fetched);
        // A placeholder brings the loaders into the query scope, so that the
        // residues can be fetched there; records with residues do not.
        EXPECT_EQ(s_ReadAll(c.input, false, &loaders), c.placeholder);
        EXPECT_EQ(loaders, std::string(c.placeholder).find("lcl|Query") != 0);
    }
}

TEST(IdInput, FetchedSequenceOrPlaceholder)
{
    const SDataLoaderConfig config = s_Config();
    for (bool fetch : {true, false}) {
        CMemoryLineReader lines("lcl|xyz\n", 8);
        CTovinInputReader reader(config, true, fetch, kInvalidSeqPos, lines,
                                 CFastaReader::fProteinByDefault);
        CRef<CSeq_entry> entry = reader.ReadOneSeq();
        const CBioseq& seq = entry->GetSeq();
        EXPECT_EQ(seq.GetInst().GetLength(), 15u);
        EXPECT_EQ(seq.GetInst().GetMol(), CSeq_inst::eMol_aa);
        if (fetch) {
            // The loaders' sequence: the ordinal id beside the given one.
            EXPECT_EQ(seq.GetId().size(), 2u);
            EXPECT_FALSE(CTovinBioseqMaker::IsEmptyBioseq(seq));
        } else {
            ASSERT_EQ(seq.GetId().size(), 1u);
            EXPECT_EQ(seq.GetId().front()->AsFastaString(), "lcl|xyz");
            EXPECT_TRUE(CTovinBioseqMaker::IsEmptyBioseq(seq));
            EXPECT_FALSE(HasRawSequenceData(seq));
        }
    }
}

TEST(IdInput, IdentifierErrors)
{
    const SDataLoaderConfig config = s_Config();
    struct {
        const char* line;
        bool read_proteins;
        int code;
        const char* message;
    } cases[] = {
        {"lcl|nosuch", true, CInputException::eSeqIdNotFound,
         "Sequence ID not found: 'lcl|nosuch'"},
        {"lcl|abc", false, CInputException::eSequenceMismatch,
         "GI/accession/sequence mismatch: nucleotide input required but protein provided"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const std::string text = std::string(c.line) + "\n";
        CMemoryLineReader lines(text.data(), text.size());
        CTovinInputReader reader(config, c.read_proteins, true, kInvalidSeqPos, lines,
                                 CFastaReader::fProteinByDefault);
        try {
            reader.ReadOneSeq();
            ADD_FAILURE() << "no error";
        } catch (const CInputException& e) {
            EXPECT_EQ(e.GetErrCode(), c.code);
            EXPECT_EQ(e.GetMsg(), c.message);
        }
    }
}

// The loaders' own posts on the way (a database not found locally, the
// remote service that cannot be reached) give way to the one error.
TEST(IdInput, LoaderPostsGiveWayToTheError)
{
    CEnvGuard namerd("CONN_NAMERD_ENABLE", "0");
    CEnvGuard olvane("CONN_OLVANE_ENABLE", "0");
    vorn_test::CDiagCapture capture(eDiag_Warning);
    const SDataLoaderConfig config(s_IdDb().path + " " + s_IdDb().root + "/nosuch", true,
                                   SDataLoaderConfig::eUseTovinDbDataLoader);
    CMemoryLineReader lines("lcl|nosuch\n", 11);
    CTovinInputReader reader(config, true, true, kInvalidSeqPos, lines,
                             CFastaReader::fProteinByDefault);
    try {
        reader.ReadOneSeq();
        ADD_FAILURE() << "no error";
    } catch (const CInputException& e) {
        EXPECT_EQ(e.GetMsg(), "Sequence ID not found: 'lcl|nosuch'");
    }
    for (const auto& post : capture.Posted())
        ADD_FAILURE() << post.text;
}
