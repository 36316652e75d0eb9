/*
 * Checks how query input is cut into batches and how FASTA records turn into queries. The FASTA
 * batch tests feed a string stream to a source, hand that source to CTovinInput and pull batches
 * through a scope; CLongQueries replaces the FASTA source where real residues would take
 * gigabytes. The molecule and hyphen tests skip the batching layer and ask the source for one
 * query directly. Each stream is declared before the source that reads it, so it outlives that
 * source.
 */
#include <algo/tovin/tovininput/tovin_input.hpp>
#include <algo/tovin/tovininput/tovin_input_aux.hpp>

#include <algo/tovin/api/tovin_exception.hpp>
#include <objects/general/Object_id.hpp>
#include <objects/seq/Bioseq.hpp>
#include <objects/seq/Seq_inst.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objects/seqset/Seq_entry.hpp>
#include <objmgr/object_manager.hpp>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::tovin;
using namespace vorn::objects;

namespace {

// The default eNa_strand_other means that no strand was chosen: the source then settles it by
// molecule, as MoleculeAndStrandChecks shows, with unknown for proteins and both for nucleotides.
CTovinInputSourceConfig s_Config(bool proteins = true, ENa_strand strand = eNa_strand_other)
{
    return CTovinInputSourceConfig(
        SDataLoaderConfig(proteins, SDataLoaderConfig::EConfigOpts(0)), strand);
}

// Query counts of each batch until the input ends.
std::vector<size_t> s_BatchSizes(const std::string& fasta, unsigned batch_size)
{
    std::istringstream in(fasta);
    CTovinInput input(new CTovinFastaInputSource(in, s_Config()), batch_size);
    CRef<CScope> scope(new CScope(*CObjectManager::GetInstance()));
    std::vector<size_t> sizes;
    // End() is asked before each batch, so an input without records gives an empty vector, not one
    // entry of zero.
    while (!input.End())
        sizes.push_back(input.GetNextSeqBatch(*scope)->Size());
    return sizes;
}

std::string s_Record(const std::string& name, size_t length)
{
    return ">" + name + "\n" + std::string(length, 'M') + "\n";
}

TEST(InputBatches, BatchesCloseAtTheLimit)
{
    // A batch closes once its total reaches the limit, and the query that gets it there stays in.
    // With 10000, a and b make 8000, c makes 12000 and closes the batch, and d is left for the
    // next one. With a limit of 1 every query fills a batch by itself.
    const std::string four = s_Record("a", 4000) + s_Record("b", 4000) + s_Record("c", 4000) +
                             s_Record("d", 100);
    EXPECT_EQ(s_BatchSizes(four, 10000), (std::vector<size_t>{3, 1}));
    EXPECT_EQ(s_BatchSizes(four, 1), (std::vector<size_t>{1, 1, 1, 1}));
    EXPECT_EQ(s_BatchSizes(s_Record("long", 20000) + s_Record("short", 5), 10000),
              (std::vector<size_t>{1, 1}));
    // The whole sequence counts, whatever part of it is searched.
    std::istringstream in(four);
    CTovinInputSourceConfig config = s_Config();
    config.SetQueryRange(TSeqRange(0, 10));
    CTovinInput input(new CTovinFastaInputSource(in, config), 10000);
    CRef<CScope> scope(new CScope(*CObjectManager::GetInstance()));
    // Were only the searched range counted, all four queries would stay far below 10000 and come
    // back together.
    EXPECT_EQ(input.GetNextSeqLocBatch(*scope).size(), 3u);
    // GetAllSeqLocs goes on from where the batch stopped, so only d remains.
    EXPECT_EQ(input.GetAllSeqLocs(*scope).size(), 1u);
    EXPECT_TRUE(input.End());
}

// Queries on residue-less sequences of a given length.
class CLongQueries : public CTovinInputSource
{
public:
    CLongQueries(size_t count, TSeqPos length) : m_Left(count), m_Length(length) {}
    SSeqLoc GetNextSSeqLoc(CScope&) override { throw std::logic_error("unused"); }
    CRef<CTovinSearchQuery> GetNextSequence(CScope& scope) override
    {
        CRef<CBioseq> seq(new CBioseq);
        CRef<CSeq_id> id(new CSeq_id);
        // The countdown also makes the ids distinct within one scope: for three queries they are
        // long3, long2 and long1.
        id->SetLocal().SetStr("long" + std::to_string(m_Left--));
        seq->SetId().push_back(id);
        // A virtual sequence states its length but holds no residues, so 3e9 of them take no
        // memory.
        seq->SetInst().SetRepr(CSeq_inst::eRepr_virtual);
        seq->SetInst().SetMol(CSeq_inst::eMol_aa);
        seq->SetInst().SetLength(m_Length);
        CRef<CSeq_entry> entry(new CSeq_entry);
        entry->SetSeq(*seq);
        // The entry must be in the scope before the query is built, since the query's location
        // names the sequence only by its id.
        scope.AddTopLevelSeqEntry(*entry);
        CRef<CSeq_loc> loc(new CSeq_loc);
        loc->SetWhole().Assign(*id);
        return CRef<CTovinSearchQuery>(new CTovinSearchQuery(*loc, scope));
    }
    bool End(void) override { return m_Left == 0; }

private:
    size_t  m_Left;
    TSeqPos m_Length;
};

TEST(InputBatches, TotalDoesNotWrap)
{
    // Two queries of 3e9 residues pass 4e9; a 32-bit sum would wrap to
    // about 1.7e9 and take the third one too.
    CTovinInput input(new CLongQueries(3, 3000000000u), 4000000000u);
    CRef<CScope> scope(new CScope(*CObjectManager::GetInstance()));
    // After the first query the total of 3e9 is still under the limit, so a second one is taken;
    // 6e9 then closes the batch.
    EXPECT_EQ(input.GetNextSeqBatch(*scope)->Size(), 2u);
    EXPECT_EQ(input.GetNextSeqBatch(*scope)->Size(), 1u);
}

TEST(InputBatches, EmptyInputAndEmptyRecords)
{
    std::istringstream empty("");
    CTovinInput input(new CTovinFastaInputSource(empty, s_Config()), 10000);
    CRef<CScope> scope(new CScope(*CObjectManager::GetInstance()));
    EXPECT_TRUE(input.End());
    // Asking past the end gives an empty vector instead of an exception.
    EXPECT_EQ(input.GetNextSeqBatch(*scope)->Size(), 0u);

    // A record without residues is a query the empty check can name.
    std::istringstream in(">a\n>b\nMK\n");
    CTovinInput two(new CTovinFastaInputSource(in, s_Config()), 10000);
    CRef<CTovinQueryVector> queries = two.GetAllSeqs(*scope);
    ASSERT_EQ(queries->Size(), 2u);
    EXPECT_TRUE(queries->GetSeqLoc(0)->IsWhole());
    std::string warnings;
    CheckForEmptySequences(queries, warnings);
    // The record is named by its generated id, not by its title "a", and the exact match also
    // proves that b is not listed.
    EXPECT_EQ(warnings, "The following sequences had no sequence data:lcl|Query_1");

    EXPECT_THROW(CTovinFastaInputSource(std::string(), s_Config()), CInputException);
}

TEST(InputBatches, MoleculeAndStrandChecks)
{
    // strand_out is compared only in rows without an error; in the failing row it is a filler.
    struct { bool proteins; ENa_strand strand; const char* fasta; const char* error;
             int strand_out; } cases[] = {
        {true, eNa_strand_other, ">p\nMKLV\n", nullptr, eNa_strand_unknown},
        {true, eNa_strand_plus, ">p\nMKLV\n",
         "Cannot assign nucleotide strand to protein sequence", 0},
        {false, eNa_strand_other, ">n\nACGT\n", nullptr, eNa_strand_both},
        {false, eNa_strand_minus, ">n\nACGT\n", nullptr, eNa_strand_minus},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fasta);
        std::istringstream in(c.fasta);
        // The source is built outside the try block, so the strand error has to come from
        // GetNextSequence and not from the constructor.
        CTovinFastaInputSource source(in, s_Config(c.proteins, c.strand));
        CRef<CScope> scope(new CScope(*CObjectManager::GetInstance()));
        try {
            CRef<CTovinSearchQuery> query = source.GetNextSequence(*scope);
            EXPECT_EQ(c.error, nullptr);
            EXPECT_EQ(int(query->GetSeqLoc()->GetInt().GetStrand()), c.strand_out);
        } catch (const CInputException& e) {
            // ASSERT leaves the test here, so a null error is never compared with the message text
            // below.
            ASSERT_NE(c.error, nullptr) << e.GetMsg();
            EXPECT_EQ(e.GetMsg(), c.error);
        }
    }
}

TEST(InputBatches, HyphensBecomeNs)
{
    std::istringstream in(">a-b\nAC-GT\n");
    CTovinInputSourceConfig config = s_Config(false);
    config.SetGapsToN(true);
    CTovinFastaInputSource source(in, config);
    CRef<CScope> scope(new CScope(*CObjectManager::GetInstance()));
    CRef<CTovinSearchQuery> query = source.GetNextSequence(*scope);
    const CSeq_loc& loc = *query->GetSeqLoc();
    // The hyphen keeps its place as a residue: five positions end at offset 4, while dropping it
    // would give 3.
    EXPECT_EQ(loc.GetInt().GetTo(), 4u);
    EXPECT_EQ(loc.GetInt().GetId().AsFastaString(), "lcl|Query_1");
}

} // namespace
