// The score-matrix module: its descriptions against the module's tables,
// defaults, the statistics of a matrix and the database parameters'
// comparison.

#include <serial/serialbase.hpp>
#include "../../general/test/objects_test_util.hpp"
#include "../../seqloc/test/seqloc_test_util.hpp"

#include <objects/scoremat/scoremat__.hpp>
#include <objects/scoremat/BlockProperty.hpp>
#include <objects/scoremat/CoreBlock.hpp>
#include <objects/scoremat/CoreDef.hpp>
#include <objects/scoremat/FormatRpsDbParameters.hpp>
#include <objects/scoremat/LoopConstraint.hpp>
#include <objects/scoremat/Pssm.hpp>
#include <objects/scoremat/PssmFinalData.hpp>
#include <objects/scoremat/PssmIntermediateData.hpp>
#include <objects/scoremat/PssmParameters.hpp>
#include <objects/scoremat/PssmWithParameters.hpp>
#include <objects/scoremat/Site_annot.hpp>
#include <objects/scoremat/Site_annot_set.hpp>
#include <serial/exception.hpp>
#include <objects/seq/Bioseq.hpp>
#include <objects/seq/Seq_data.hpp>
#include <objects/seq/Seq_inst.hpp>
#include <objects/seqset/Bioseq_set.hpp>
#include <objects/seqset/Seq_entry.hpp>

using namespace vorn;
using namespace vorn::objects;
using namespace objects_test;

// Tests the score-matrix module from its type table up to the hand-written methods of its classes.
// The first test compares descriptions with definitions; the following ones check defaults, the
// statistics kept in the final data, the query's length and residues, and the comparison of
// database parameters. The last writes an unnamed enumeration value in four formats and reads it
// back. The tests build their own objects and share no state.
TEST(ScoreMatModule, DescriptionsFollowTheTables)
{
    VORN_ScoreMat_RegisterModuleClasses();
    static const SModuleCheck kTypes[] = {
        { "BlockProperty", &CBlockProperty::GetTypeInfo,
          "BlockProperty ::= SEQUENCE { type INTEGER { unassigned (0), threshold (1), "
          "minscore (2), maxscore (3), meanscore (4), variance (5), name (10), "
          "is-optional (20), other (255) }, intvalue INTEGER OPTIONAL, "
          "textvalue VisibleString OPTIONAL }" },
        { "CoreBlock", &CCoreBlock::GetTypeInfo,
          "CoreBlock ::= SEQUENCE { start INTEGER, stop INTEGER, minstart INTEGER OPTIONAL, "
          "maxstop INTEGER OPTIONAL, property SEQUENCE OF BlockProperty OPTIONAL }" },
        { "CoreDef", &CCoreDef::GetTypeInfo,
          "CoreDef ::= SEQUENCE { nblocks INTEGER, blocks SEQUENCE OF CoreBlock, "
          "loops SEQUENCE OF LoopConstraint, isDiscontinuous BOOLEAN OPTIONAL, "
          "insertions SEQUENCE OF INTEGER OPTIONAL }" },
        { "FormatRpsDbParameters", &CFormatRpsDbParameters::GetTypeInfo,
          "FormatRpsDbParameters ::= SEQUENCE { matrixName VisibleString, "
          "gapOpen INTEGER OPTIONAL, gapExtend INTEGER OPTIONAL }" },
        { "LoopConstraint", &CLoopConstraint::GetTypeInfo,
          "LoopConstraint ::= SEQUENCE { minlength INTEGER DEFAULT, "
          "maxlength INTEGER DEFAULT }" },
        { "Pssm", &CPssm::GetTypeInfo,
          "Pssm ::= SEQUENCE { isProtein BOOLEAN DEFAULT, identifier Object-id OPTIONAL, "
          "numRows INTEGER, numColumns INTEGER, rowLabels SEQUENCE OF VisibleString OPTIONAL, "
          "byRow BOOLEAN DEFAULT, query Seq-entry OPTIONAL, intermediateData PssmIntermediateData OPTIONAL, "
          "finalData PssmFinalData OPTIONAL }" },
        { "PssmFinalData", &CPssmFinalData::GetTypeInfo,
          "PssmFinalData ::= SEQUENCE { scores SEQUENCE OF INTEGER, lambda REAL, kappa REAL, "
          "h REAL, scalingFactor INTEGER DEFAULT, lambdaUngapped REAL OPTIONAL, "
          "kappaUngapped REAL OPTIONAL, hUngapped REAL OPTIONAL }" },
        { "PssmIntermediateData", &CPssmIntermediateData::GetTypeInfo,
          "PssmIntermediateData ::= SEQUENCE { resFreqsPerPos SEQUENCE OF INTEGER OPTIONAL, "
          "weightedResFreqsPerPos SEQUENCE OF REAL OPTIONAL, freqRatios SEQUENCE OF REAL, "
          "informationContent SEQUENCE OF REAL OPTIONAL, "
          "gaplessColumnWeights SEQUENCE OF REAL OPTIONAL, sigma SEQUENCE OF REAL OPTIONAL, "
          "intervalSizes SEQUENCE OF INTEGER OPTIONAL, "
          "numMatchingSeqs SEQUENCE OF INTEGER OPTIONAL, "
          "numIndeptObsr SEQUENCE OF REAL OPTIONAL }" },
        { "PssmParameters", &CPssmParameters::GetTypeInfo,
          "PssmParameters ::= SEQUENCE { pseudocount INTEGER OPTIONAL, "
          "rpsdbparams FormatRpsDbParameters OPTIONAL, constraints CoreDef OPTIONAL, "
          "bitScoreThresh REAL OPTIONAL, annotatedSites Site-annot-set OPTIONAL }" },
        { "PssmWithParameters", &CPssmWithParameters::GetTypeInfo,
          "PssmWithParameters ::= SEQUENCE { pssm Pssm, params PssmParameters OPTIONAL }" },
        { "Site-annot", &CSite_annot::GetTypeInfo,
          "Site-annot ::= SEQUENCE { startPosition INTEGER, stopPosition INTEGER, "
          "description VisibleString OPTIONAL, type INTEGER OPTIONAL, "
          "aliases SEQUENCE OF VisibleString OPTIONAL, motif VisibleString OPTIONAL, "
          "motifuse INTEGER OPTIONAL }" },
        { "Site-annot-set", &CSite_annot_set::GetTypeInfo,
          "Site-annot-set ::= SEQUENCE OF Site-annot" },
    };
    // The table has 12 rows, the number also passed as the last argument; adding a type means
    // updating both.
    CheckModule("VORN-ScoreMat", kTypes, sizeof(kTypes) / sizeof(kTypes[0]), 12);
}

TEST(ScoreMatModule, DefaultsAndReset)
{
    CPssm pssm;
    EXPECT_TRUE(pssm.GetIsProtein());
    EXPECT_FALSE(pssm.GetByRow());
    // No final data exists yet, so the getter falls back instead of raising; a mandatory member
    // without a default, such as the row count, raises.
    EXPECT_EQ(CPssm::kInvalidStat, pssm.GetLambda());
    EXPECT_THROW(pssm.GetNumRows(), CUnassignedMember);

    CLoopConstraint loop;
    EXPECT_EQ(0, loop.GetMinlength());
    EXPECT_EQ(100000, loop.GetMaxlength());
    loop.SetMinlength(3);
    loop.SetMaxlength(9);
    // Reset brings back the defaults and not zeros: the maximum goes from 9 to 100000.
    loop.Reset();
    EXPECT_EQ(0, loop.GetMinlength());
    EXPECT_EQ(100000, loop.GetMaxlength());

    // The const path supplies an empty matrix.
    const CPssmWithParameters with;
    EXPECT_TRUE(with.GetPssm().GetIsProtein());
    EXPECT_FALSE(with.IsSetParams());
}

TEST(ScoreMatModule, StatisticsLiveInTheFinalData)
{
    CPssm pssm;
    // One setter is enough to create the final data; the other statistics stay unset, and lambda
    // still reads as the invalid value.
    pssm.SetKappa(0.3);
    EXPECT_EQ(0.3, pssm.GetKappa());
    EXPECT_EQ(CPssm::kInvalidStat, pssm.GetLambda());
    ASSERT_TRUE(pssm.IsSetFinalData());
    EXPECT_EQ(1, pssm.GetFinalData().GetScalingFactor());
    EXPECT_FALSE(pssm.GetFinalData().IsSetLambda());
    // Later setters must add to the same final data; the ungapped kappa, which is not set here,
    // still falls back at the end.
    pssm.SetHUngapped(0.7);
    pssm.SetLambda(0.25);
    EXPECT_EQ(0.7, pssm.GetHUngapped());
    EXPECT_EQ(0.25, pssm.GetLambda());
    EXPECT_EQ(CPssm::kInvalidStat, pssm.GetKappaUngapped());
}

TEST(ScoreMatModule, QueryLengthAndResidues)
{
    auto residues = [](const CPssm& pssm) {
        CVORNstdaa out;
        out.Set().assign(3, char(99));  // stale content must go
        // With no query the method returns early, so the three 99s would come back if the clearing
        // happened after that check.
        pssm.GetQuerySequenceData(out);
        return std::vector<int>(out.Get().begin(), out.Get().end());
    };

    CPssm bare;
    EXPECT_EQ(0u, bare.GetQueryLength());
    EXPECT_TRUE(residues(bare).empty());

    // the length comes from the Bioseq, not from the matrix's columns
    CPssm letters;
    letters.SetNumColumns(7);
    // The reference stays tied to the matrix, so the later changes through inst show up in the
    // calls on letters.
    CSeq_inst& inst = letters.SetQuery().SetSeq().SetInst();
    inst.SetLength(120);
    EXPECT_EQ(120u, letters.GetQueryLength());
    // A length without sequence data yields no residues, although the length itself is reported as
    // 120.
    EXPECT_TRUE(residues(letters).empty());
    inst.SetSeq_data().SetIupacaa().Set("MKV");
    inst.SetLength(3);
    EXPECT_EQ((std::vector<int>{12, 10, 19}), residues(letters));

    CPssm coded;
    CSeq_inst& coded_inst = coded.SetQuery().SetSeq().SetInst();
    coded_inst.SetSeq_data().SetVornstdaa().Set() = {1, 22, 25};
    // Without a length the answer is 0 even though three codes are stored; the residues follow the
    // data, not the length.
    EXPECT_EQ(0u, coded.GetQueryLength());
    EXPECT_EQ((std::vector<int>{1, 22, 25}), residues(coded));

    CPssm set_query;
    // A set is no single Bioseq, so IsSeq fails and both methods take their empty way out.
    set_query.SetQuery().SetSet();
    EXPECT_EQ(0u, set_query.GetQueryLength());
    EXPECT_TRUE(residues(set_query).empty());

    const CPssmWithParameters none;
    EXPECT_FALSE(none.HasQuery());
    // HasQuery is the check to make first, as the const getter raises on a missing query.
    EXPECT_THROW(none.GetQuery(), CUnassignedMember);
    CPssmWithParameters with;
    with.SetQuery().SetSeq();
    EXPECT_TRUE(with.HasQuery());
    EXPECT_TRUE(with.GetPssm().GetQuery().IsSeq());
    // The addresses are compared, not the contents: the wrapper must hand out the matrix's own
    // query and no copy.
    EXPECT_EQ(&with.GetPssm().GetQuery(), &with.GetQuery());
}

TEST(ScoreMatModule, DatabaseParametersCompare)
{
    // A null name leaves the matrix name unset, which the last two checks need; the flags do the
    // same for the gap costs.
    auto make = [](const char* name, bool open, bool extend) {
        CRef<CFormatRpsDbParameters> p(new CFormatRpsDbParameters);
        if (name)
            p->SetMatrixName(name);
        if (open)
            p->SetGapOpen(11);
        if (extend)
            p->SetGapExtend(1);
        return p;
    };
    CRef<CFormatRpsDbParameters> full = make("BLOSUM62", true, true);
    EXPECT_TRUE(*full == *full);
    EXPECT_TRUE(*full == *make("BLOSUM62", true, true));
    // Set on one side only counts as a difference, while unset on both sides counts as equal; the
    // name comparison respects case.
    EXPECT_TRUE(*full != *make("BLOSUM62", true, false));
    EXPECT_TRUE(*full != *make("blosum62", true, true));
    EXPECT_TRUE(*make("BLOSUM62", false, false) == *make("BLOSUM62", false, false));
    // A missing name raises on whichever side it is, because both names are fetched before
    // anything else is compared. The two operands are distinct objects, so the shortcut for
    // identical ones does not apply.
    EXPECT_THROW((void)(*full == *make(nullptr, true, true)), CUnassignedMember);
    EXPECT_THROW((void)(*make(nullptr, true, true) == *full), CUnassignedMember);
}

TEST(ScoreMatModule, UnnamedBlockPropertyTypesTravel)
{
    CBlockProperty prop;
    // 7 lies in the gap between variance (5) and name (10), so no format has a name to write and
    // must carry the number itself.
    prop.SetType(CBlockProperty_Base::EType(7));
    for (ESerialDataFormat f : {eSerial_AsnText, eSerial_AsnBinary, eSerial_Xml, eSerial_Json}) {
        const std::string bytes = seqloc_test::Write(prop, f);
        CRef<CBlockProperty> back = seqloc_test::Read<CBlockProperty>(bytes, f);
        EXPECT_EQ(7, int(back->GetType())) << f;
    }
}
