// Engine input from a ClustalW alignment: the query and its row, the
// engine alignment with its unaligned stretches, and the refused files.
#include <algo/tovin/api/msa_pssm_input.hpp>
#include <algo/tovin/api/objmgr_query_data.hpp>
#include <algo/tovin/api/pssm_engine.hpp>
#include <algo/tovin/core/tovin_encoding.hpp>
#include <objects/scoremat/Pssm.hpp>
#include <objects/seq/Seq_inst.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objtools/readers/reader_exception.hpp>
#include "scope_fixture.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::tovin;
using namespace vorn::objects;

namespace {

std::vector<unsigned char> Encode(const std::string& letters)
{
    std::vector<unsigned char> codes;
    for (char c : letters)
        codes.push_back(AMINOACID_TO_VORNSTDAA[static_cast<int>(c)]);
    return codes;
}

ZEVOvezoOptions Options(void)
{
    ZEVOvezoOptions* o = nullptr;
    ZEVOvezoOptionsNew(&o);
    ZEVOvezoOptions copy = *o;
    ZEVOvezoOptionsFree(o);
    return copy;
}

/// One block of "name row" lines under the header.
std::string Clustal(const std::vector<std::pair<std::string, std::string>>& rows)
{
    std::string text = "CLUSTAL W (1.83) multiple sequence alignment\n\n";
    for (const auto& r : rows)
        text += r.first + "   " + r.second + "\n";
    return text + "                 * *\n";
}

std::unique_ptr<CZevOvezoInputClustalW>
Input(const std::string& text, const std::string& query = "", unsigned int master = 0)
{
    std::istringstream in(text);
    const std::vector<unsigned char> q = Encode(query);
    return std::unique_ptr<CZevOvezoInputClustalW>(new CZevOvezoInputClustalW(
        in, Options(), nullptr, nullptr, query.empty() ? nullptr : q.data(),
        unsigned(q.size()), 0, 0, master));
}

/// Row r of the engine alignment: residue letters, '.' for not aligned.
std::string Cells(PSIMsa* msa, size_t r)
{
    std::string s;
    for (uint32_t k = 0; k < msa->dimensions->query_length; ++k) {
        const PSIMsaCell& c = msa->data[r][k];
        s += c.aligned ? VORNSTDAA_TO_AMINOACID[c.residue] : '.';
    }
    return s;
}

} // namespace

TEST(ZevOvezoInputClustalW, QueryAndMasterRow)
{
    const std::string text = Clustal({{"a", "--MKV-W"}, {"b", "AAMKIQW"}, {"c", "--mkv-w"}});
    // No query: row 0 is the query.
    std::unique_ptr<CZevOvezoInputClustalW> in = Input(text);
    EXPECT_EQ(in->GetQueryLength(), 4u);
    EXPECT_EQ(std::vector<unsigned char>(in->GetQuery(), in->GetQuery() + 4), Encode("MKVW"));
    // A master index of 1 takes row 1, replacing a query given.
    in = Input(text, "MKVW", 1);
    EXPECT_EQ(in->GetQueryLength(), 7u);
    // A given query with index 0 is only looked for, whatever the case.
    in = Input(Clustal({{"b", "AAMKIQW"}, {"c", "--mkv-w"}}), "MKVW");
    in->Process();
    EXPECT_EQ(Cells(in->GetData(), 0), "....");   // lower-case query row: not aligned
    EXPECT_EQ(Cells(in->GetData(), 1), "MKIW");   // columns of the query's gaps dropped
    EXPECT_EQ(in->GetData()->dimensions->num_seqs, 1u);

    // An X in the query matches a U in a row, not the other way round.
    EXPECT_NO_THROW(Input(Clustal({{"a", "MUV"}, {"b", "MUV"}}), "MXV"));
    test::ExpectTovinFailures(
        {
            {[&] { Input(Clustal({{"a", "MXV"}, {"b", "MXV"}}), "MUV"); },
             "No sequence in the multiple sequence alignment provided matches the query "
             "sequence"},
            {[&] { Input(Clustal({{"a", "--MKI"}, {"b", "--MKI"}}), "MKV"); },
             "No sequence in the multiple sequence alignment provided matches the query "
             "sequence"},
            // A row that only begins with the query would need more columns.
            {[&] { Input(Clustal({{"a", "MKVL"}, {"b", "MKVL"}}), "MKV"); },
             "No sequence in the multiple sequence alignment provided matches the query "
             "sequence"},
            {[&] { Input(text, "", 3); },
             "Invalid master sequence index, please use a value between 1 and 3"},
            // A name given twice in one block makes its row longer.
            {[&] { Input(Clustal({{"a", "MKV"}, {"b", "MKV"}, {"a", "MKI"}})); },
             "Repeated Seq-IDs detected in multiple sequence alignment file, please ensure "
             "all Seq-IDs are unique before proceeding."},
        },
        CTovinException::eInvalidOptions);
    // The same row twice under one name reads as a replicated row: the
    // reader's own failure reaches the caller.
    EXPECT_THROW(Input(Clustal({{"a", "MKV"}, {"b", "MKV"}, {"a", "MKV"}})),
                 CObjReaderParseException);
}

TEST(ZevOvezoInputClustalW, MatchingRowMovesToTheTop)
{
    std::unique_ptr<CZevOvezoInputClustalW> in =
        Input(Clustal({{"a", "WWWW"}, {"b", "AC-D"}, {"c", "-CAD"}}), "CAD");
    in->Process();
    // Row c matched and changed places with row a before anything read
    // them; the query's leading gap drops the first column.
    EXPECT_EQ(Cells(in->GetData(), 0), "CAD");
    EXPECT_EQ(Cells(in->GetData(), 1), "C-D");
    EXPECT_EQ(Cells(in->GetData(), 2), "WWW");
    ASSERT_TRUE(in->GetQueryForPssm().NotEmpty());
    EXPECT_EQ(in->GetQueryForPssm()->GetId().front()->GetLocal().GetStr(), "c");
}

TEST(ZevOvezoInputClustalW, UnalignedStretches)
{
    // Two last columns where only "none" has residues: the query's gaps.
    const std::string query = std::string(24, 'A') + "--";
    const std::string nine = "--" + std::string(5, 'C') + std::string(9, '-') + "CCCCCC----";
    const std::string ten = "-" + std::string(5, 'C') + std::string(10, '-') + "CCCCCCC---";
    const std::string none = std::string(24, '-') + "CC";
    std::unique_ptr<CZevOvezoInputClustalW> in =
        Input(Clustal({{"q", query}, {"nine", nine}, {"ten", ten}, {"none", none}}));
    in->Process();
    EXPECT_EQ(Cells(in->GetData(), 1), ".." + std::string(5, 'C') + std::string(9, '-')
                                           + "CCCCCC..");
    EXPECT_EQ(Cells(in->GetData(), 2), "." + std::string(5, 'C') + std::string(10, '.')
                                           + "CCCCCCC.");
    EXPECT_EQ(Cells(in->GetData(), 3), std::string(24, '.'));
    EXPECT_TRUE(in->GetData()->data[1][2].residue != 0);
    // The query row reads as nucleotides to the reader; its letters still
    // find it.
    ASSERT_TRUE(in->GetQueryForPssm().NotEmpty());
    EXPECT_EQ(in->GetQueryForPssm()->GetId().front()->GetLocal().GetStr(), "q");
    // A row of gaps only is refused by the reader, which then has no entry.
    EXPECT_THROW(Input(Clustal({{"q", query}, {"nine", nine}, {"none", std::string(26, '-')}})),
                 CObjReaderParseException);
}

TEST(ZevOvezoInputClustalW, SettingsAndTheEngine)
{
    std::istringstream text(Clustal({{"q", "ACDE"}, {"b", "ACDF"}, {"c", "GWDF"}}));
    ZEVOvezoOptions opts = Options();
    opts.ignore_unaligned_positions = false;
    PSIDiagnosticsRequest request = {};
    request.frequency_ratios = true;
    CZevOvezoInputClustalW in(text, opts, "", &request, nullptr, 0, 0, 0, 0);
    EXPECT_STREQ(in.GetMatrixName(), "BLOSUM62");
    EXPECT_EQ(in.GetGapExistence(), 11);
    EXPECT_EQ(in.GetGapExtension(), 1);
    EXPECT_TRUE(in.GetOptions()->ignore_unaligned_positions);
    EXPECT_EQ(in.GetData(), nullptr);
    const PSIDiagnosticsRequest* copy = in.GetDiagnosticsRequest();
    ASSERT_TRUE(copy && copy != &request);
    EXPECT_TRUE(copy->frequency_ratios);
    EXPECT_FALSE(copy->information_content || copy->residue_frequencies);

    // Through the engine: the query's Bioseq from the file travels along.
    CRef<CPssmWithParameters> pssm = CPssmEngine(&in).Run();
    EXPECT_EQ(pssm->GetPssm().GetNumColumns(), 4);
    ASSERT_TRUE(pssm->GetPssm().GetQuery().IsSeq());
    EXPECT_EQ(pssm->GetPssm().GetQuery().GetSeq().GetId().front()->GetLocal().GetStr(), "q");
    EXPECT_TRUE(pssm->GetPssm().IsSetIntermediateData());
}
