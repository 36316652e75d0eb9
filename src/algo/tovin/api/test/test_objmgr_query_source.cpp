// Queries held in a scope, as a query vector or as a location vector:
// lengths, masks, genetic codes, and the residues query setup reads.

#include <algo/tovin/api/objmgr_query_source.hpp>
#include <algo/tovin/api/subject_seqsrc.hpp>
#include <algo/tovin/api/tovin_exception.hpp>
#include <algo/tovin/api/tovin_options.hpp>
#include <algo/tovin/core/tovin_util.hpp>

#include <objects/seq/Seqdesc.hpp>

#include "scope_fixture.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace vorn {
namespace tovin {
namespace {

using namespace objects;
using test::SScopeFixture;

// The genetic code is set in each case, so a caller that leaves it out gets code 1 explicitly.
CRef<CTovinOptions> s_Options(EProgram program, int genetic_code = 1)
{
    CRef<CTovinOptions> opts(new CTovinOptions(eLocal));
    opts->SetProgram(program);
    opts->SetQueryGeneticCode(genetic_code);
    return opts;
}

// A mask of one region with inclusive ends and no frame set.
TMaskedQueryRegions s_Mask(const std::string& id, TSeqPos from, TSeqPos to)
{
    CRef<CSeq_id> sid(new CSeq_id);
    sid->SetLocal().SetStr(id);
    TMaskedQueryRegions regions;
    regions.push_back(CRef<CSeqLocInfo>(new CSeqLocInfo(
        test::MakeInterval(*sid, from, to).GetPointer(), CSeqLocInfo::eFrameNotSet)));
    return regions;
}

// Covers a whole query with a mask beside a partial query without one, to show that lengths, masks
// and residues belong to the query asked for.
TEST(QuerySourceOM, QueryVectorServesItsQueriesAndTheirOwnMasks)
{
    SScopeFixture f;
    f.Add(test::MakeProtein("p1", "MKVLA"));
    f.Add(test::MakeProtein("p2", "MOXUJ"));
    CRef<CTovinQueryVector> qv(new CTovinQueryVector);
    qv->AddQuery(CRef<CTovinSearchQuery>(
        new CTovinSearchQuery(*f.Whole("p1"), *f.scope, s_Mask("p1", 1, 3))));
    qv->AddQuery(CRef<CTovinSearchQuery>(
        new CTovinSearchQuery(*f.Interval("p2", 1, 4, eNa_strand_unknown), *f.scope)));
    CRef<CTovinOptions> opts = s_Options(eRPSTovin);
    CTovinQuerySourceOM source(*qv, opts.GetPointer());

    ASSERT_EQ(source.Size(), 2u);
    EXPECT_EQ(source.GetLength(0), 5u);
    // Positions 1 to 4 inclusive: the length is that of the interval, not of the five-residue
    // sequence.
    EXPECT_EQ(source.GetLength(1), 4u);
    EXPECT_EQ(source.GetSeqId(1)->AsFastaString(), "lcl|p2");
    EXPECT_EQ(source.GetGeneticCodeId(0), 1u);

    TMaskedQueryRegions m = source.GetMaskedRegions(0);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m.front()->GetInterval().GetFrom(), 1u);
    EXPECT_EQ(m.front()->GetInterval().GetTo(), 3u);
    // A query without a mask has both an empty region list and a null mask location.
    EXPECT_TRUE(source.GetMaskedRegions(1).empty());
    EXPECT_TRUE(source.GetMask(1).Empty());
    EXPECT_FALSE(source.GetMask(0).Empty());

    std::string warnings;
    // Positions 1 to 4 of MOXUJ are O, X, U and J. With a zero sentinel at each end, the returned
    // length is 6, not 4.
    STovinSequence s = source.GetTovinSequence(1, eTovinEncodingProtein, eNa_strand_unknown,
                                               eWithSentinels, &warnings);
    // O replaced by X, U (24) and J (27) kept.
    EXPECT_EQ(std::vector<int>(s.data.get(), s.data.get() + s.length),
              (std::vector<int>{0, 21, 21, 24, 27, 0}));
    // The warning counts from the start of the interval: the O is at position 1 in the sequence
    // but at 0 in the query.
    EXPECT_NE(warnings.find("positions 0"), std::string::npos);
}

// The source can be built over an id the scope does not hold. The length request is what fails,
// with the query's index and id in the message, while the title is simply empty.
TEST(QuerySourceOM, FailuresNameTheQuery)
{
    SScopeFixture f;
    TSeqLocVector v;
    v.push_back(SSeqLoc(f.Whole("absent").GetPointer(), f.scope.GetPointer()));
    CTovinQuerySourceOM source(v, eProgTovinp);
    try {
        source.GetLength(0);
        // Ends the test if nothing was thrown.
        FAIL() << "no exception";
    } catch (const CTovinException& e) {
        EXPECT_EQ(e.GetErrCode(), CTovinException::eInvalidArgument);
        EXPECT_EQ(e.GetMsg(), "Could not find length of query # 0 with Seq-id [lcl|absent]");
    }
    EXPECT_EQ(source.GetTitle(0), "");
    EXPECT_THROW(source.IsFirstOfAPair(0), CException);
    EXPECT_THROW(source.GetSegmentInfo(0), CException);
}

// The title a message names its query by is made only when read, from the
// scope the query lives in, even after the source is gone; a query the
// scope does not hold has none, and the maker does not throw.
TEST(QuerySourceOM, TitleMadeWhenAskedFor)
{
    SScopeFixture f;
    CRef<CBioseq> seq = test::MakeProtein("p1", "MKVLA");
    CRef<CSeqdesc> title(new CSeqdesc);
    title->SetTitle("kinase fragment");
    seq->SetDescr().Set().push_back(title);
    f.Add(seq);
    TSeqLocVector v;
    v.push_back(SSeqLoc(f.Whole("p1").GetPointer(), f.scope.GetPointer()));
    v.push_back(SSeqLoc(f.Whole("absent").GetPointer(), f.scope.GetPointer()));
    // Declared outside the block below so that they outlive the source they come from.
    std::function<std::string(void)> present, absent;
    {
        CTovinQuerySourceOM source(v, eProgTovinp);
        EXPECT_EQ(source.GetTitle(0), "kinase fragment");
        present = source.GetTitleMaker(0);
        // Making the function for the absent sequence already must not throw; its empty title
        // shows only when it is called.
        absent = source.GetTitleMaker(1);
    }
    EXPECT_EQ(present(), "kinase fragment");
    EXPECT_EQ(absent(), "");
}

// The code comes from the options or from the sequence's own descriptors, depending on the program
// and the option value.
TEST(QuerySourceOM, GeneticCodesOfTranslatedSearches)
{
    SScopeFixture f;
    // The last argument stores genetic code 2 with the sequence; the other sequence has none.
    f.Add(test::MakeNucleotide("org2", "ACGTACGTAC", 2));
    f.Add(test::MakeNucleotide("plain", "ACGTACGTAC"));
    // Builds new queries on each call, so nothing a source might set on them reaches the next
    // case.
    auto vec = [&]() {
        CRef<CTovinQueryVector> qv(new CTovinQueryVector);
        for (const char* id : {"org2", "plain"})
            qv->AddQuery(CRef<CTovinSearchQuery>(new CTovinSearchQuery(*f.Whole(id), *f.scope)));
        return qv;
    };
    // Option 11 wins over the stored 2. With option 1 the stored code is used where there is one,
    // giving 2 for the first sequence and 1 for the second.
    struct SCase {
        EProgram program;
        int option_code;
        Uint4 org2, plain;
    } cases[] = {
        {eTovinx, 11, 11, 11},
        {eTovinx, 1, 2, 1},
        {eTovinn, 1, 1, 1}, // not translated: descriptors are not read
    };
    for (const SCase& c : cases) {
        CRef<CTovinQueryVector> qv = vec();
        CRef<CTovinOptions> opts = s_Options(c.program, c.option_code);
        CTovinQuerySourceOM source(*qv, opts.GetPointer());
        EXPECT_EQ(source.GetGeneticCodeId(0), c.org2) << c.program << " " << c.option_code;
        EXPECT_EQ(source.GetGeneticCodeId(1), c.plain) << c.program << " " << c.option_code;
    }
}

// Turns each location into one interval without looking at whether it fits the sequence, and
// refuses forms that are neither whole nor an interval.
TEST(QuerySourceOM, LocationVectorToPackedIntervals)
{
    SScopeFixture f;
    f.Add(test::MakeNucleotide("ten", "ACGTACGTAC"));
    TSeqLocVector none;
    EXPECT_TRUE(TSeqLocVector2Packed_seqint(none).Empty());

    TSeqLocVector v;
    v.push_back(SSeqLoc(f.Whole("ten").GetPointer(), f.scope.GetPointer()));
    // Reaches past the ten bases and lies on the minus strand. The result keeps 5..20 as given,
    // without clipping, and drops the strand.
    v.push_back(SSeqLoc(f.Interval("ten", 5, 20, eNa_strand_minus).GetPointer(),
                        f.scope.GetPointer()));
    v.push_back(SSeqLoc(f.Whole("absent").GetPointer(), f.scope.GetPointer()));
    CRef<CPacked_seqint> packed = TSeqLocVector2Packed_seqint(v);
    ASSERT_EQ(packed->Get().size(), 3u);
    // The known whole sequence ends at 10 - 1 = 9. The absent one does not throw here, unlike
    // GetLength; its end is one below the largest 32-bit value.
    const std::vector<std::pair<TSeqPos, TSeqPos>> expected = {
        {0, 9}, {5, 20}, {0, 4294967294u}};
    size_t i = 0;
    for (const CRef<CSeq_interval>& itv : packed->Get()) {
        EXPECT_EQ(itv->GetFrom(), expected[i].first) << i;
        EXPECT_EQ(itv->GetTo(), expected[i].second) << i;
        EXPECT_EQ(itv->GetId().AsFastaString(), i == 2 ? "lcl|absent" : "lcl|ten");
        // An unset strand and an explicit unknown strand both pass.
        EXPECT_FALSE(itv->IsSetStrand() && itv->GetStrand() != eNa_strand_unknown);
        ++i;
    }

    CRef<CSeq_loc> point(new CSeq_loc);
    // A single point, a form the conversion rejects with an exception instead of leaving the query
    // out.
    point->SetPnt().SetId().SetLocal().SetStr("ten");
    point->SetPnt().SetPoint(2);
    TSeqLocVector bad;
    bad.push_back(SSeqLoc(point.GetPointer(), f.scope.GetPointer()));
    try {
        TSeqLocVector2Packed_seqint(bad);
        FAIL() << "no exception";
    } catch (const CTovinException& e) {
        EXPECT_EQ(e.GetErrCode(), CTovinException::eNotSupported);
        EXPECT_EQ(e.GetMsg(), "Unsupported Seq-loc type used for query");
    }
}

// Uses one location vector both as queries and as subjects; in both roles only the named part of
// the sequence counts.
TEST(QuerySourceOM, LocationVectorSetupUsesTheElementsOwnMasksAndParts)
{
    SScopeFixture f;
    f.Add(test::MakeProtein("p", "MKVLAWRT"));
    CRef<CSeq_loc> mask(new CSeq_loc);
    mask->SetInt().SetId().SetLocal().SetStr("p");
    // The mask is in sequence coordinates, not relative to the query interval 1..5. It comes back
    // starting at 2; counted from the interval's start it would be 1.
    mask->SetInt().SetFrom(2);
    mask->SetInt().SetTo(3);
    TSeqLocVector v;
    v.push_back(SSeqLoc(f.Interval("p", 1, 5, eNa_strand_unknown).GetPointer(),
                        f.scope.GetPointer(), mask.GetPointer()));

    CTovinQuerySourceOM source(v, eProgTovinp);
    TMaskedQueryRegions regions = source.GetMaskedRegions(0);
    ASSERT_EQ(regions.size(), 1u);
    EXPECT_EQ(regions.front()->GetInterval().GetFrom(), 2u);

    // An interval subject, which raw-Bioseq setup could not take.
    std::vector<TOVIN_SequenceBlk*> blocks;
    // Receives the length of the longest subject, which with one subject equals that block's
    // length.
    unsigned int max_len = 0;
    SetupSubjects(v, eProgTovinp, &blocks, &max_len);
    ASSERT_EQ(blocks.size(), 1u);
    // Positions 1 to 5 give five residues, not the eight of the full sequence.
    EXPECT_EQ(blocks[0]->length, 5);
    EXPECT_EQ(max_len, 5u);
    // The blocks are raw pointers that the caller must free. Looping by reference writes the
    // returned value back, so the vector does not keep the freed address.
    for (TOVIN_SequenceBlk*& b : blocks)
        b = TovinSequenceBlkFree(b);
}

} // namespace
} // namespace tovin
} // namespace vorn
