// Query factories over scopes: the two outside forms, the packed-interval
// expansion, the remote views, and agreement with the raw-Bioseq factory
// on the same queries.

#include <algo/tovin/api/objmgr_query_data.hpp>
#include <algo/tovin/api/objmgrfree_query_data.hpp>
#include <algo/tovin/api/tovin_exception.hpp>
#include <algo/tovin/api/tovin_options.hpp>
#include <objects/seqloc/Packed_seqint.hpp>
#include <objects/seqloc/Seq_loc_mix.hpp>

#include "scope_fixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace vorn {
namespace tovin {
namespace {

using namespace objects;
using test::SScopeFixture;

CRef<CTovinOptions> s_Options(EProgram program)
{
    CRef<CTovinOptions> opts(new CTovinOptions(eLocal));
    opts->SetProgram(program);
    return opts;
}

// Makes one whole-sequence query for each id, in the order given. An id the scope does not hold is
// accepted here; RemoteViews relies on that to see the failure later.
CRef<CTovinQueryVector> s_QueryVector(SScopeFixture& f, const std::vector<std::string>& ids)
{
    CRef<CTovinQueryVector> qv(new CTovinQueryVector);
    for (const std::string& id : ids)
        qv->AddQuery(CRef<CTovinSearchQuery>(new CTovinSearchQuery(*f.Whole(id), *f.scope)));
    return qv;
}

// Plain copies of what query setup produced, so the results of two factories can be compared with
// == and no engine pointers are involved.
struct SView
{
    std::vector<int> contexts;   // offset, length, validity per context
    std::vector<int> residues;
    std::vector<size_t> messages;
};

// Reads the query info first, because its contexts decide how much of the sequence block to copy.
// The info and the block are only borrowed from data and are not freed here.
SView s_View(ILocalQueryData& data)
{
    SView v;
    TovinQueryInfo* info = data.GetQueryInfo();
    int end = 0;
    for (int c = info->first_context; c <= info->last_context; ++c) {
        const TovinContextInfo& ci = info->context_array[c];
        // Four numbers go in for each context, the last being the index of its query.
        v.contexts.insert(v.contexts.end(), {ci.query_offset, ci.context_length,
                                             int(ci.is_valid), ci.query_index});
        // Takes the furthest end over the contexts, invalid ones included. A context at offset 0
        // with length 5 gives 6, so elements 0 to 5 of the buffer are copied.
        end = std::max(end, ci.query_offset + ci.context_length + 1);
    }
    TOVIN_SequenceBlk* blk = data.GetSequenceBlk();
    v.residues.assign(blk->sequence_start, blk->sequence_start + end);
    TSearchMessages msgs;
    data.GetMessages(msgs);
    // Only the number of messages per query is kept; their wording is not compared.
    for (const TQueryMessages& m : msgs)
        v.messages.push_back(m.size());
    return v;
}

// Builds the same sequences through a scope and as raw Bioseqs, then expects equal contexts,
// residues, message counts and total lengths.
TEST(ObjMgrQueryFactory, AgreesWithTheRawBioseqFactory)
{
    struct SCase {
        EProgram program;
        std::vector<CRef<CBioseq>> seqs;
    } cases[] = {
        {eRPSTovin,
         {test::MakeProtein("a", "MKVLA"), test::MakeProtein("b", "MOXUJ"),
          test::MakeProteinCodes("c", {12, 10, 30, 5, 30}), test::MakeProtein("d", "WW")}},
        {eTovinn, {test::MakeNucleotide("n1", "ACGTNA"), test::MakeNucleotide("n2", "GGTTAC")}},
    };
    for (SCase& c : cases) {
        // A new scope for each case, so sequences of one program are not visible to the next.
        SScopeFixture f;
        std::vector<std::string> ids;
        // The ids are collected in the order of c.seqs, which gives a query the same index in both
        // factories. The views could not be compared otherwise.
        for (const CRef<CBioseq>& s : c.seqs) {
            f.Add(s);
            ids.push_back(s->GetId().front()->GetLocal().GetStr());
        }
        CRef<CTovinOptions> opts = s_Options(c.program);
        CRef<CTovinQueryVector> qv = s_QueryVector(f, ids);
        CObjMgr_QueryFactory om(*qv);
        CObjMgrFree_QueryFactory raw{CConstRef<CBioseq_set>(test::MakeSet(c.seqs))};
        CRef<ILocalQueryData> om_data = om.MakeLocalQueryData(opts.GetPointer());
        CRef<ILocalQueryData> raw_data = raw.MakeLocalQueryData(opts.GetPointer());
        const SView a = s_View(*om_data), b = s_View(*raw_data);
        EXPECT_EQ(a.contexts, b.contexts) << c.program;
        EXPECT_EQ(a.residues, b.residues) << c.program;
        EXPECT_EQ(a.messages, b.messages) << c.program;
        EXPECT_EQ(om_data->GetSumOfSequenceLengths(), raw_data->GetSumOfSequenceLengths());
        if (c.program == eRPSTovin) {
            // The query with code 30 fails alone; O became X with a warning.
            EXPECT_TRUE(om_data->IsValidQuery(1));
            EXPECT_FALSE(om_data->IsValidQuery(2));
            // One count per query: none for a, the warning for b, the error for c, none for d.
            EXPECT_EQ(a.messages, (std::vector<size_t>{0, 1, 1, 0}));
        }
    }
}

// Making the query data succeeds even when its only query is bad. The failure comes when the
// sequence block is asked for, and the validity question can still be answered after it.
TEST(ObjMgrQueryFactory, AllInvalidQueriesFailSetup)
{
    SScopeFixture f;
    f.Add(test::MakeProteinCodes("bad", {30, 30}));
    CRef<CTovinQueryVector> qv = s_QueryVector(f, {"bad"});
    CObjMgr_QueryFactory factory(*qv);
    CRef<CTovinOptions> opts = s_Options(eRPSTovin);
    CRef<ILocalQueryData> data = factory.MakeLocalQueryData(opts.GetPointer());
    EXPECT_THROW(data->GetSequenceBlk(), CException);
    EXPECT_FALSE(data->IsAtLeastOneQueryValid());
}

// Both constructors refuse empty input themselves. The lambdas hold the construction back until
// the helper runs it and can catch the exception.
TEST(ObjMgrQueryFactory, EmptyInputIsRefused)
{
    TSeqLocVector none;
    CTovinQueryVector no_queries;
    test::ExpectTovinFailures({
        {[&]() { CObjMgr_QueryFactory f(none); }, "Empty TSeqLocVector"},
        {[&]() { CObjMgr_QueryFactory f(no_queries); }, "Empty CTovinQueryVector"},
    });
}

// A whole location stays one query with its settings, while a packed location is split into one
// query for each interval.
TEST(ObjMgrQueryFactory, PackedIntervalsBecomeQueriesOfTheirOwn)
{
    SScopeFixture f;
    f.Add(test::MakeNucleotide("n", "ACGTACGTACGTACGTACGT"));
    CRef<CSeq_loc> packed(new CSeq_loc);
    // Gives 0..3, 8..11 and 4..7. The starts are not ascending, so sorting the intervals would
    // show up in the checks below.
    for (TSeqPos from : {0u, 8u, 4u}) {
        CRef<CSeq_interval> itv(new CSeq_interval);
        itv->SetId().SetLocal().SetStr("n");
        itv->SetFrom(from);
        itv->SetTo(from + 3);
        packed->SetPacked_int().Set().push_back(itv);
    }
    CRef<CSeq_loc> mask = f.Interval("n", 1, 2, eNa_strand_plus);
    TSeqLocVector v;
    v.push_back(SSeqLoc(f.Whole("n").GetPointer(), f.scope.GetPointer()));
    v.back().genetic_code_id = 4;
    v.back().ignore_strand_in_mask = false;
    SSeqLoc p(packed.GetPointer(), f.scope.GetPointer(), mask.GetPointer());
    p.genetic_code_id = 5;
    p.ignore_strand_in_mask = false;
    v.push_back(p);

    CObjMgr_QueryFactory factory(v);
    TSeqLocVector out = factory.GetTSeqLocVector();
    // One whole query plus three intervals.
    ASSERT_EQ(out.size(), 4u);
    EXPECT_TRUE(out[0].seqloc->IsWhole());
    EXPECT_EQ(out[0].genetic_code_id, 4u);
    EXPECT_FALSE(out[0].ignore_strand_in_mask);
    // In the packed list's order, each interval shared, not copied.
    size_t i = 1;
    for (const CRef<CSeq_interval>& itv : packed->GetPacked_int().Get()) {
        ASSERT_TRUE(out[i].seqloc->IsInt()) << i;
        EXPECT_EQ(&out[i].seqloc->GetInt(), itv.GetPointer()) << i;
        // Each piece gets the same mask object, even a piece such as 8..11 that the mask 1..2 does
        // not touch.
        EXPECT_EQ(out[i].mask.GetPointer(), mask.GetPointer());
        // The pieces do not inherit the packed element's own settings: the code reads 1 although 5
        // was set, and the strand flag reads true although false was set. Mask and scope do carry
        // over.
        EXPECT_EQ(out[i].genetic_code_id, 1u);
        EXPECT_TRUE(out[i].ignore_strand_in_mask);
        EXPECT_EQ(out[i].scope.GetPointer(), f.scope.GetPointer());
        ++i;
    }
    TSeqLocInfoVector masks = factory.ExtractUserSpecifiedMasks();
    ASSERT_EQ(masks.size(), 4u);
    EXPECT_TRUE(masks[0].empty());
    EXPECT_FALSE(masks[1].empty());
    // One scope per expanded query, with repeats kept, although they are all the same scope.
    EXPECT_EQ(factory.ExtractScopes().size(), 4u);
}

// Converts a query vector to locations: masked regions become a mask location, but the genetic
// code is not carried along.
TEST(ObjMgrQueryFactory, QueryVectorMasksAsLocations)
{
    SScopeFixture f;
    f.Add(test::MakeProtein("a", "MKVLA"));
    f.Add(test::MakeProtein("b", "MKVLA"));
    CRef<CTovinQueryVector> qv = s_QueryVector(f, {"a", "b"});
    CRef<CSeq_id> id(new CSeq_id);
    id->SetLocal().SetStr("b");
    TMaskedQueryRegions regions;
    regions.push_back(CRef<CSeqLocInfo>(new CSeqLocInfo(
        test::MakeInterval(*id, 1, 2).GetPointer(), CSeqLocInfo::eFrameNotSet)));
    qv->SetMaskedRegions(1, regions);
    qv->GetQuery(1)->SetGeneticCodeId(3);

    CObjMgr_QueryFactory factory(*qv);
    TSeqLocVector v = factory.GetTSeqLocVector();
    ASSERT_EQ(v.size(), 2u);
    // A query without regions has a null mask, not an empty location.
    EXPECT_TRUE(v[0].mask.Empty());
    ASSERT_FALSE(v[1].mask.Empty());
    // Even a single region is wrapped as a packed interval.
    EXPECT_TRUE(v[1].mask->IsPacked_int());
    // The 3 set on the query above is not passed on; the location form reads 1.
    EXPECT_EQ(v[1].genetic_code_id, 1u);
    TSeqLocInfoVector masks = factory.ExtractUserSpecifiedMasks();
    EXPECT_TRUE(masks[0].empty());
    EXPECT_EQ(masks[1].size(), 1u);
}

// The remote data offers two views of the same queries, a set of Bioseqs and a list of locations,
// and their sizes can differ.
TEST(ObjMgrQueryFactory, RemoteViews)
{
    SScopeFixture f;
    f.Add(test::MakeProtein("a", "MKVLA"));
    f.Add(test::MakeProtein("b", "WWW"));
    CRef<CSeq_loc> mixed(new CSeq_loc);
    mixed->SetMix().Set().push_back(f.Whole("a"));
    mixed->SetMix().Set().push_back(f.Whole("b"));
    TSeqLocVector v;
    v.push_back(SSeqLoc(f.Whole("b").GetPointer(), f.scope.GetPointer()));
    v.push_back(SSeqLoc(mixed.GetPointer(), f.scope.GetPointer()));
    v.push_back(SSeqLoc(f.Whole("a").GetPointer(), f.scope.GetPointer()));
    CObjMgr_QueryFactory factory(v);
    CRef<IRemoteQueryData> remote = factory.MakeRemoteQueryData();

    CRef<CBioseq_set> set = remote->GetBioseqSet();
    // The mix names two sequences and adds no Bioseq, so three queries give two entries, in query
    // order. The location list below still has all three.
    ASSERT_EQ(set->GetSeq_set().size(), 2u);
    EXPECT_EQ(set->GetSeq_set().front()->GetSeq().GetId().front()->GetLocal().GetStr(), "b");
    EXPECT_EQ(set->GetSeq_set().back()->GetSeq().GetId().front()->GetLocal().GetStr(), "a");
    // A second request returns the same object, so a change made through one reference is seen
    // through the other.
    EXPECT_EQ(set.GetPointer(), remote->GetBioseqSet().GetPointer());

    IRemoteQueryData::TSeqLocs first = remote->GetSeqLocs(), second = remote->GetSeqLocs();
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first, second);
    // The list refers to the factory's own location objects, not to copies.
    EXPECT_EQ(first.front().GetPointer(), factory.GetTSeqLocVector()[0].seqloc.GetPointer());

    // The unknown id passes through the query vector and the factory; the error appears once the
    // remote data is asked for its set.
    CRef<CTovinQueryVector> qv = s_QueryVector(f, {"a", "absent"});
    CObjMgr_QueryFactory missing(*qv);
    EXPECT_THROW(missing.MakeRemoteQueryData()->GetBioseqSet(), CCoreException);
}

} // namespace
} // namespace tovin
} // namespace vorn
