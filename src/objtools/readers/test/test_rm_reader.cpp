// Repeat-masker output tables, repeat libraries and repeat-region features.

#include <objtools/readers/rm_reader.hpp>

#include <objtools/readers/message_listener.hpp>
#include <objects/general/Dbtag.hpp>
#include <objects/general/Object_id.hpp>
#include <objects/general/User_object.hpp>
#include <objects/seq/Seq_annot.hpp>
#include <objects/seqfeat/Imp_feat.hpp>
#include <objects/seqfeat/SeqFeatData.hpp>
#include <objects/seqfeat/SeqFeatXref.hpp>
#include <objects/seqfeat/Seq_feat.hpp>
#include <objects/seqfeat/Vb_qual.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objects/seqloc/Seq_loc.hpp>
#include <util/line_reader.hpp>

#include "diag_test_util.hpp"
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::objects;

namespace {

const char kHeading[] =
    "   SW  perc perc perc  query      position in query           matching       repeat"
    "              position in  repeat\n"
    "score  div. del. ins.  sequence    begin     end    (left)    repeat         "
    "class/family         begin  end (left)   ID\n"
    "\n";

CRepeatMaskerReader* NewReader(IRmReaderFlags::TFlags flags = 0,
                               const CRepeatLibrary* lib = nullptr)
{
    return new CRepeatMaskerReader(flags, CConstRef<CRepeatLibrary>(lib),
                                   *new CFastaIdsResolver, *new COrdinalFeatIdGenerator);
}

TEST(RepeatMaskerReader, RecordColumns)
{
    std::unique_ptr<CRepeatMaskerReader> reader(NewReader());
    struct {
        const char* line;
        bool ok;
    } cases[] = {
        {"463 1.3 0.6 1.7 chr1 10001 10468 (249240153) + (CCCTAA)n Simple_repeat 1 463 (0) 1",
         true},
        {"463 1.3 0.6 1.7 chr1 10001 10468 (249240153) + (CCCTAA)n Simple_repeat 1 463 (0)",
         false},                                                   // 14 columns
        {"463 1.3 0.6 1.7 chr1 0 10 (5) + x y 1 2 (0) 1", false},  // begin 0
        {"463 1.3 0.6 1.7 chr1 5 0 (5) + x y 1 2 (0) 1", false},   // end 0
        {"463 1.3 0.6 1.7 chr1 6 5 (5) + x y 1 2 (0) 1", false},   // begin after end
        {"463 1.3 0.6 1.7 chr1 5 5 (5) + x y 1 2 (0) 1", true},
        {"463 1.3 0.6 1.7 chr1 5 5 0 + x y 1 2 (0) 1", true},
        {"463 1.3 0.6 1.7 chr1 5 5 (0 + x y 1 2 (0) 1", true},
        {"463 1.3 0.6 1.7 chr1 5 5 () + x y 1 2 (0) 1", false},
        {"abc 1.3 0.6 1.7 chr1 5 5 (0) + x y 1 2 (0) 1", false},
        {"463 x 0.6 1.7 chr1 5 5 (0) + x y 1 2 (0) 1", false},
        {"463 1.3 0.6 1.7 chr1 5 4294967296 (0) + x y 1 2 (0) 1", false},
    };
    for (const auto& c : cases) {
        SRepeatRegion region;
        EXPECT_EQ(c.ok, reader->ParseRecord(c.line, region)) << c.line;
    }

    SRepeatRegion minus;
    ASSERT_TRUE(reader->ParseRecord(
        "  12  2.5 0.0 0.1  lcl|q2  100  200 (50) C  L1M  LINE/L1/x  (30)  900  800  7 *",
        minus));
    EXPECT_TRUE(minus.IsReverseStrand());
    EXPECT_EQ(99u, minus.GetLocation()->GetInt().GetFrom());
    EXPECT_EQ(199u, minus.GetLocation()->GetInt().GetTo());
    EXPECT_EQ(800u, minus.GetRptPosBegin());  // column 14 on the minus strand
    EXPECT_EQ(30u, minus.GetRptLeft());       // column 12
    EXPECT_EQ("LINE", minus.GetRptClass());
    EXPECT_EQ("L1/x", minus.GetRptFamily());
    EXPECT_EQ(50u, minus.GetSeqLeft());
    EXPECT_TRUE(minus.IsOverlapped());
    EXPECT_EQ("lcl|q2", minus.GetSeqIdString());
    EXPECT_EQ(100u, minus.GetSeqPosBegin());
    EXPECT_EQ(930u, minus.GetRptLength());

    SRepeatRegion plus;
    ASSERT_TRUE(reader->ParseRecord("1 0 0 0 q 1 2 (0) +x AluY SINE 5 20 (3) 9 #", plus));
    EXPECT_FALSE(plus.IsReverseStrand());
    EXPECT_EQ(5u, plus.GetRptPosBegin());
    EXPECT_EQ(3u, plus.GetRptLeft());
    EXPECT_FALSE(plus.IsOverlapped());
    EXPECT_EQ("", plus.GetRptFamily());
}

TEST(RepeatMaskerReader, HeadingAndIgnoredLines)
{
    std::unique_ptr<CRepeatMaskerReader> reader(NewReader());
    const std::string notice = "There were no repetitive sequences detected in ";
    EXPECT_TRUE(reader->IsIgnoredLine(notice + "seq1"));
    EXPECT_TRUE(reader->IsIgnoredLine(notice));
    EXPECT_FALSE(reader->IsIgnoredLine(notice.substr(0, 46)));
    EXPECT_TRUE(reader->IsIgnoredLine("seq2 only contains ambiguous bases"));
    EXPECT_TRUE(reader->IsIgnoredLine(" \t "));
    EXPECT_TRUE(reader->IsHeaderLine("SW perc query position matching"));
    EXPECT_TRUE(reader->IsHeaderLine("scoresdiv.del.ins.sequence"));
    EXPECT_FALSE(reader->IsHeaderLine("matching position query perc SW"));
}

struct SRun {
    CRef<CSeq_annot> annot;
    std::vector<std::pair<unsigned, std::string>> errors;
};

SRun Read(const std::string& text, CRepeatMaskerReader& reader)
{
    SRun run;
    std::istringstream in(text);
    CMessageListenerLenient listener;
    run.annot = reader.ReadSeqAnnot(in, &listener);
    for (size_t i = 0; i < listener.Count(); ++i) {
        run.errors.emplace_back(listener.GetError(i).Line(), listener.GetError(i).Message());
    }
    return run;
}

TEST(RepeatMaskerReader, WholeInput)
{
    std::unique_ptr<CRepeatMaskerReader> reader(NewReader());
    SRun empty = Read(std::string(kHeading) + "There were no repetitive sequences detected in x\n",
                      *reader);
    EXPECT_TRUE(empty.annot->GetData().GetFtable().empty());
    EXPECT_TRUE(empty.errors.empty());

    SRun run = Read(std::string(kHeading) +
                        "10 1 1 1 chr1 1 10 (0) + a b 1 10 (0) 7\n"
                        "bad line\n"
                        "10 1 1 1 chr1 20 30 (0) + a b 1 10 (0) 7\n"
                        "10 1 1 1 chr1 40 50 (0) + a b 1 10 (0) 8\n",
                    *reader);
    const std::vector<CRef<CSeq_feat>> ftable(run.annot->GetData().GetFtable().begin(),
                                              run.annot->GetData().GetFtable().end());
    ASSERT_EQ(3u, ftable.size());
    ASSERT_EQ(1u, run.errors.size());
    EXPECT_EQ(5u, run.errors[0].first);
    EXPECT_EQ("RepeatMasker Reader: Parse error in record = bad line", run.errors[0].second);
    EXPECT_EQ("repeat_region", ftable[0]->GetData().GetImp().GetKey());
    EXPECT_FALSE(ftable[0]->IsSetXref());
    ASSERT_TRUE(ftable[1]->IsSetXref());
    EXPECT_TRUE(ftable[1]->GetXref().front()->GetId().Equals(ftable[0]->GetId()));
    EXPECT_FALSE(ftable[2]->IsSetXref());
    EXPECT_EQ(1, ftable[0]->GetId().GetLocal().GetId());  // the counter starts at 1
    EXPECT_FALSE(ftable[0]->IsSetQual());
    EXPECT_FALSE(ftable[0]->IsSetComment());
    EXPECT_FALSE(ftable[0]->IsSetDbxref());

    // Without a listener the first bad record throws.
    std::istringstream in("bad line\n");
    EXPECT_THROW(reader->ReadSeqAnnot(in, nullptr), CObjReaderLineException);

    // Reading several annotations ends after the input's one.
    std::istringstream twice("10 1 1 1 chr1 1 10 (0) + a b 1 10 (0) 9\n");
    CReaderBase::TAnnots annots;
    CMessageListenerLenient listener;
    reader->ReadSeqAnnots(annots, twice, &listener);
    EXPECT_EQ(1u, annots.size());
}

TEST(RepeatMaskerReader, FactoryAndStreamInterface)
{
    std::unique_ptr<CReaderBase> made(CReaderBase::GetReader(CFormatGuess::eRepeatMasker));
    ASSERT_NE(nullptr, dynamic_cast<CRepeatMaskerReader*>(made.get()));

    std::istringstream in("10 1 1 1 chr1 1 10 (0) + a b 1 10 (0) 7\nbad\n");
    std::unique_ptr<CRmReader, void (*)(CRmReader*)> rm(CRmReader::OpenReader(in),
                                                         &CRmReader::CloseReader);
    CRef<CSeq_annot> annot(new CSeq_annot);
    vorn_test::CDiagCapture capture;
    rm->Read(annot, IRmReaderFlags::fRmRepeatName);
    EXPECT_EQ(1u, annot->GetData().GetFtable().size());
    EXPECT_EQ(1u, capture.Posted().size());
}

// Texts of the qualifiers of a feature, "name=value" in order.
std::vector<std::string> Quals(const CSeq_feat& feat)
{
    std::vector<std::string> out;
    if (feat.IsSetQual()) {
        for (const auto& q : feat.GetQual()) {
            out.push_back(q->GetQual() + "=" + q->GetVal());
        }
    }
    return out;
}

SRepeatRegion Region(const char* line)
{
    std::unique_ptr<CRepeatMaskerReader> reader(NewReader());
    SRepeatRegion region;
    EXPECT_TRUE(reader->ParseRecord(line, region)) << line;
    return region;
}

typedef std::vector<std::string> TQuals;

TEST(RepeatToFeat, QualifiersByFlags)
{
    typedef IRmReaderFlags F;
    const int kFamilies = F::fRmFamily | F::fRmClassQualifiers;
    struct {
        const char* line;
        F::TFlags flags;
        TQuals quals;
    } cases[] = {
        {"1 0 0 0 q 1 9 (0) + ALR sATellite 1 9 (0) 1", kFamilies, {"satellite=satellite: ALR"}},
        {"1 0 0 0 q 1 9 (0) + ALR Satellite/centr 1 9 (0) 1", kFamilies,
         {"satellite=satellite:centr ALR", "rpt_family=centr"}},
        {"1 0 0 0 q 1 9 (0) + (CA)n Simple_repeat 1 9 (0) 1", kFamilies,
         {"rpt_family=Simple_repeat", "rpt_unit=(CA)n"}},
        {"1 0 0 0 q 1 9 (0) + L1M LINE/L1 1 9 (0) 1", kFamilies | F::fRmRepeatName,
         {"mobile_element=LINE:L1M", "rpt_family=L1"}},
        {"1 0 0 0 q 1 9 (0) + X DNA/hAT 1 9 (0) 1", kFamilies | F::fRmRepeatName,
         {"rpt_family=DNA/hAT", "standard_name=X"}},
        {"1 0 0 0 q 1 9 (0) + X DNA/hAT 1 9 (0) 1", F::fRmRepeatName, {"standard_name=X"}},
        {"1 0 0 0 q 1 9 (0) + X DNA 3 9 (0) 1", F::fRmUnitRange, {"rpt_unit_range=3..9"}},
        // Family only, details into a user object that is then dropped.
        {"1 0 0 0 q 1 9 (0) + X DNA 3 9 (0) 1", F::fRmFamily, {"rpt_family=DNA"}},
        {"25 1.5 0 12.25 q 1 9 (4) + X DNA 3 100 (20) 6 *",
         F::fRmAsQualifiers | F::fRmScores | F::fRmQueryInfo | F::fRmRepeatId,
         {"sw_score=25", "perc_div=1.5", "perc_del=0", "perc_ins=12.25", "rpt_left=20",
          "query_length=13", "overlapped=true", "rpt_id=6"}},
        // The left count follows from the length: left out.
        {"25 1.5 0 12.25 q 1 9 (4) + X DNA 3 100 (20) 6",
         F::fRmAsQualifiers | F::fRmScores | F::fRmOmitDerived | F::fRmRepeatLength,
         {"sw_score=25", "perc_div=1.5", "perc_del=0", "perc_ins=12.25", "rpt_length=120"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        CRef<COrdinalFeatIdGenerator> ids(new COrdinalFeatIdGenerator);
        CRepeatToFeat to_feat(c.flags, CConstRef<CRepeatLibrary>(), *ids);
        CRef<CSeq_feat> feat = to_feat(Region(c.line));
        EXPECT_EQ(c.quals, Quals(*feat));
        EXPECT_FALSE(feat->IsSetExts());
    }

    CRef<COrdinalFeatIdGenerator> ids(new COrdinalFeatIdGenerator);
    CRepeatToFeat to_user(F::fRmScores, CConstRef<CRepeatLibrary>(), *ids);
    CRef<CSeq_feat> feat = to_user(Region("25 1.5 0 2 q 1 9 (4) + X DNA 3 100 (20) 6"));
    ASSERT_TRUE(feat->IsSetExts());
    EXPECT_EQ("RepeatMasker", feat->GetExts().front()->GetType().GetStr());
    EXPECT_EQ(5u, feat->GetExts().front()->GetData().size());
    EXPECT_FALSE(feat->IsSetQual());
}

TEST(RepeatToFeat, Comment)
{
    typedef IRmReaderFlags F;
    CRef<COrdinalFeatIdGenerator> ids(new COrdinalFeatIdGenerator);
    CRepeatToFeat to_feat(F::fRmComment | F::fRmQueryInfo | F::fRmRepeatName | F::fRmScores |
                              F::fRmRepeatId,
                          CConstRef<CRepeatLibrary>(), *ids);
    CRef<CSeq_feat> feat =
        to_feat(Region("12 2.5 0 0.125 lcl|q2 100 200 (50) C L1M LINE (30) 900 800 7 *"));
    EXPECT_EQ("source=RepeatMasker rpt_name=L1M sw_score=12 perc_div=2.5 perc_del=0 "
              "perc_ins=0.125 rpt_left=30 query=lcl|q2 query_range=complement(100..200) "
              "query_left=50 ID=7 *",
              feat->GetComment());
}

class CTableTaxonomy : public ISpeciesTaxonLookup
{
public:
    std::map<std::string, std::uint32_t> ids;
    mutable int lookups = 0;
    std::uint32_t LookupTaxId(const std::string& species) const override
    {
        ++lookups;
        auto it = ids.find(species);
        return it == ids.end() ? 0 : it->second;
    }
    std::string LookupSpeciesName(std::uint32_t taxid) const override
    {
        for (const auto& p : ids) {
            if (p.second == taxid) {
                return p.first;
            }
        }
        return std::string();
    }
};

const char kLibrary[] =
    "CC   RELEASE 20170127; a comment\n"
    "ID   ALU1 repeatmasker; DNA; ; 300 BP.\n"
    "DE   RepbaseID: AluJ \n"
    "CC   Type: SINE\n"
    "CC   SubType: Alu\n"
    "CC   Species: Homo sapiens\n"
    "//\n"
    "ID   CA repeatmasker; DNA; ; 2 BP.\n"
    "CC   Type: Simple_repeat\n"
    "CC   Species: universal\n"
    "//\n"
    "ID   LOW repeatmasker; DNA; ; 9 BP.\n"
    "CC   Type: simple_repeat\n"
    "CC   Species: universal\n"
    "//\n"
    "ID   M1 repeatmasker; DNA; ; 40 BP.\n"
    "CC   Species: Mus musculus\n"
    "//\n"
    "ID   BARE x; 77\n"
    "//\n"
    "ID   ALU1 x; 301\n"
    "CC   Species: Homo sapiens\n"
    "//\n"
    "ID   UNENDED x; 5\n";

TEST(RepeatLibrary, EntriesAndTaxonomy)
{
    CTableTaxonomy taxonomy;
    taxonomy.ids["Homo sapiens"] = 9606;
    CRef<CRepeatLibrary> lib(new CRepeatLibrary(&taxonomy));
    vorn_test::CDiagCapture capture;
    std::istringstream in(kLibrary);
    lib->Read(in);
    EXPECT_EQ("20170127", lib->GetRelease());
    EXPECT_EQ(3, taxonomy.lookups);  // once per species text
    ASSERT_EQ(2u, capture.Posted().size());
    EXPECT_EQ("RepeatMasker library species failed lookup to taxonomy: Mus musculus",
              capture.Posted()[1].text);

    SRepeat r;
    ASSERT_TRUE(lib->Get("ALU1", r));  // the later entry wins, starting afresh
    EXPECT_EQ(301u, r.GetRptLength());
    EXPECT_EQ("", r.GetRptRepbaseId());
    EXPECT_EQ("", r.GetRptClass());
    EXPECT_EQ(9606u, r.GetRptSpecificity());
    ASSERT_TRUE(lib->Get("CA", r));
    EXPECT_EQ(IRepeat::kInvalidLength, r.GetRptLength());
    ASSERT_TRUE(lib->Get("LOW", r));
    EXPECT_EQ(9u, r.GetRptLength());
    ASSERT_TRUE(lib->Get("M1", r));
    EXPECT_EQ(0u, r.GetRptSpecificity());
    EXPECT_EQ("", r.GetRptClass());  // nothing carried over from the entry before
    ASSERT_TRUE(lib->Get("BARE", r));
    EXPECT_EQ(77u, r.GetRptLength());
    EXPECT_EQ("", r.GetRptSpecificityName());
    EXPECT_FALSE(lib->Get("UNENDED", r));
    EXPECT_TRUE(lib->TestSpecificityMatchesName(9606, "Homo sapiens"));
    EXPECT_FALSE(CRepeatLibrary().TestSpecificityMatchesName(9606, "Homo sapiens"));

    std::istringstream bad("ID   GOOD x; 5\n//\nID   NONUMBER\n//\n");
    CRepeatLibrary lib2;
    EXPECT_THROW(lib2.Read(bad), CStringException);
    EXPECT_TRUE(lib2.Get("GOOD", r));
}

TEST(RepeatToFeat, LibraryFacts)
{
    typedef IRmReaderFlags F;
    CTableTaxonomy taxonomy;
    taxonomy.ids["Homo sapiens"] = 9606;
    CRef<CRepeatLibrary> lib(new CRepeatLibrary(&taxonomy));
    std::istringstream in("ID   ALU1 x; 300\nDE   RepbaseID: AluJ\nCC   Species: Homo sapiens\n"
                          "//\n");
    lib->Read(in);
    CRef<COrdinalFeatIdGenerator> ids(new COrdinalFeatIdGenerator);
    CRepeatToFeat to_feat(F::fRmSpecificity | F::fRmRepbaseId | F::fRmComment |
                              F::fRmRepeatLength | F::fRmAsQualifiers,
                          CConstRef<CRepeatLibrary>(lib), *ids);
    CRef<CSeq_feat> feat = to_feat(Region("1 0 0 0 q 1 9 (0) + ALU1 SINE 1 9 (0) 1"));
    ASSERT_EQ(2u, feat->GetDbxref().size());
    EXPECT_EQ("taxon", feat->GetDbxref().front()->GetDb());
    EXPECT_EQ(9606, feat->GetDbxref().front()->GetTag().GetId());
    EXPECT_EQ("REPBASE", feat->GetDbxref().back()->GetDb());
    EXPECT_EQ("AluJ", feat->GetDbxref().back()->GetTag().GetStr());
    EXPECT_EQ(TQuals{"rpt_length=300"}, Quals(*feat));  // the taxon says the species
    EXPECT_EQ("source=RepeatMasker specificity=Homo sapiens rpt_length=300",
              feat->GetComment());
}

} // namespace
