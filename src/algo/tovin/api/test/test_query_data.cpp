// Query factories and query data over raw Bioseqs, and the Bioseq-set
// query source they read through.

#include <gtest/gtest.h>

#include <algo/tovin/api/objmgrfree_query_data.hpp>
#include <algo/tovin/api/tovin_exception.hpp>
#include <algo/tovin/api/tovin_options.hpp>
#include <objects/general/User_field.hpp>
#include <objects/general/User_object.hpp>
#include <objects/seq/MolInfo.hpp>
#include "query_fixture.hpp"

#include <functional>
#include <stdexcept>

using namespace vorn;
using namespace vorn::tovin;
using namespace vorn::objects;
using namespace vorn::tovin::test;

namespace {

// Builds local options for a program. The strand argument takes effect for eTovinn only; with
// another program it is silently ignored and the strand stays as SetProgram left it.
CRef<CTovinOptions> Options(EProgram program, ENa_strand strand = eNa_strand_both)
{
    CRef<CTovinOptions> opts(new CTovinOptions(eLocal));
    opts->SetProgram(program);
    if (program == eTovinn)
        opts->SetStrandOption(strand);
    return opts;
}

// Returns the text of the std::out_of_range that the index check throws, or an empty string if the
// index is accepted. The flag picks GetQueryMessages or IsValidQuery, so both entry points can be
// held to the same wording. An exception of another type is not caught and fails the calling test.
std::string IndexFailure(ILocalQueryData& data, size_t index, bool messages)
{
    try {
        if (messages) {
            TQueryMessages m;
            data.GetQueryMessages(index, m);
        } else {
            data.IsValidQuery(index);
        }
    } catch (const std::out_of_range& e) {
        return e.what();
    }
    return "";
}

// Runs f and returns the message of the CTovinException it throws. The error code must be
// eInvalidArgument, but a wrong code is only recorded, so the caller still gets the message to
// compare. The fallback text "no failure" matches none of the expected messages, so a call that
// does not throw fails the comparison.
std::string MissingSource(const std::function<void()>& f)
{
    try {
        f();
    } catch (const CTovinException& e) {
        EXPECT_EQ(CTovinException::eInvalidArgument, e.GetErrCode());
        return e.GetMsg();
    }
    return "no failure";
}

CRef<CSeqdesc> Title(const std::string& text)
{
    CRef<CSeqdesc> d(new CSeqdesc);
    d->SetTitle(text);
    return d;
}

// Builds the user descriptor that carries pairing information: an object of type "Mapping" with an
// integer field "has_pair". The source hands the number back through GetSegmentInfo, and the value
// 1 marks the first of a pair.
CRef<CSeqdesc> Mapping(int has_pair)
{
    CRef<CSeqdesc> d(new CSeqdesc);
    d->SetUser().SetType().SetStr("Mapping");
    d->SetUser().AddField("has_pair", has_pair);
    return d;
}

} // namespace

// The factory keeps the local query data it makes first. A later call returns that same object
// whatever options it is given, so a factory cannot be reused for a second program.
TEST(QueryFactory, LocalDataMadeOnceWithTheFirstOptions)
{
    CRef<CBioseq> seq = MakeProtein("p", "MKVLW");
    CRef<IQueryFactory> factory(new CObjMgrFree_QueryFactory(CConstRef<CBioseq>(seq)));
    CRef<CTovinOptions> rps = Options(eRPSTovin);
    CRef<CTovinOptions> nucl = Options(eTovinn);
    CRef<ILocalQueryData> first = factory->MakeLocalQueryData(rps.GetPointer());
    // Nucleotide options are passed for a protein query here. The call still succeeds, which shows
    // that the options of a later call are not applied.
    EXPECT_EQ(first, factory->MakeLocalQueryData(nucl.GetPointer()));
    EXPECT_EQ(1u, first->GetNumQueries());
    EXPECT_EQ(5u, first->GetSeqLength(0));
    EXPECT_EQ(5u, first->GetSumOfSequenceLengths());
}

// Both index checks accept 0 to 2 for three queries and refuse the count itself as well as
// anything above it.
TEST(QueryFactory, IndexesAreChecked)
{
    CRef<CBioseq_set> set =
        MakeSet({MakeProtein("a", "MK"), MakeProtein("b", "MK"), MakeProtein("c", "MK")});
    CObjMgrFree_QueryFactory factory{CConstRef<CBioseq_set>(set)};
    CRef<CTovinOptions> opts = Options(eRPSTovin);
    CRef<ILocalQueryData> data = factory.MakeLocalQueryData(opts.GetPointer());
    // The "3 max" in the text is the number of queries, not the highest index, which is 2.
    EXPECT_EQ("Index 3 out of range (3 max)", IndexFailure(*data, 3, true));
    EXPECT_EQ("Index 5 out of range (3 max)", IndexFailure(*data, 5, false));
    EXPECT_EQ("", IndexFailure(*data, 2, true));
    EXPECT_EQ("", IndexFailure(*data, 2, false));
}

// Messages come out of building the sequence buffer, so asking for them has to trigger the build.
// Otherwise a caller who asks early would see an empty list and take the query for a clean one.
TEST(QueryFactory, MessagesBeforeTheBufferIsBuilt)
{
    CRef<CBioseq_set> set = MakeSet({MakeProtein("a", "MK"), MakeProtein("b", "MOK")});
    CObjMgrFree_QueryFactory factory{CConstRef<CBioseq_set>(set)};
    CRef<CTovinOptions> opts = Options(eRPSTovin);
    CRef<ILocalQueryData> data = factory.MakeLocalQueryData(opts.GetPointer());
    TQueryMessages m;
    data->GetQueryMessages(1, m);   // builds the buffer first
    ASSERT_EQ(1u, m.size());
    EXPECT_EQ("lcl|b", m.GetQueryId());
    // The O of "MOK" is at position 1 because positions in messages count from 0.
    EXPECT_NE(std::string::npos, m[0]->GetMessage().find("positions 1"));

    // A batch that fails as a whole still has each query's list.
    CRef<CBioseq_set> bad = MakeSet({MakeProteinCodes("x", {30})});
    CObjMgrFree_QueryFactory bad_factory{CConstRef<CBioseq_set>(bad)};
    CRef<ILocalQueryData> bad_data = bad_factory.MakeLocalQueryData(opts.GetPointer());
    TQueryMessages bm;
    // The only query of this batch is unusable, so the build fails, yet reading the messages does
    // not throw. The failure surfaces when the buffer itself is requested below.
    bad_data->GetQueryMessages(0, bm);
    ASSERT_EQ(1u, bm.size());
    EXPECT_THROW(bad_data->GetSequenceBlk(), CTovinException);
}

// The lengths are 10, unknown and 30, and the sum is 40: a Bioseq without a length adds nothing
// and does not make the call fail.
TEST(QueryFactory, SumOfLengthsSkipsUnknownLengths)
{
    CRef<CBioseq> unknown = MakeProtein("b", "MK");
    unknown->SetInst().ResetLength();
    CRef<CBioseq_set> set = MakeSet({MakeProtein("a", std::string(10, 'A')), unknown,
                                     MakeProtein("c", std::string(30, 'A'))});
    CObjMgrFree_QueryFactory factory{CConstRef<CBioseq_set>(set)};
    CRef<CTovinOptions> opts = Options(eRPSTovin);
    CRef<ILocalQueryData> data = factory.MakeLocalQueryData(opts.GetPointer());
    EXPECT_EQ(40u, data->GetSumOfSequenceLengths());
    // The first Bioseq is changed after the sum was taken. Summing again would give 99 + 30 = 129,
    // so the unchanged 40 shows that the first result is stored.
    set->SetSeq_set().front()->SetSeq().SetInst().SetLength(99);
    EXPECT_EQ(40u, data->GetSumOfSequenceLengths());   // kept
}

// A query counts as valid only when its contexts are valid, while the batch needs just one valid
// query.
TEST(QueryFactory, ValidityFromTheContexts)
{
    CRef<CBioseq_set> set = MakeSet({MakeNucleotide("n", "ACGTACGT")});
    CObjMgrFree_QueryFactory factory{CConstRef<CBioseq_set>(set)};
    CRef<CTovinOptions> plus = Options(eTovinn, eNa_strand_plus);
    CRef<ILocalQueryData> data = factory.MakeLocalQueryData(plus.GetPointer());
    // The plus strand has all 8 bases, but the unsearched minus strand leaves an invalid context,
    // and that is enough to turn the whole query down.
    EXPECT_FALSE(data->IsValidQuery(0));   // its minus-strand context is empty

    CRef<CBioseq_set> none_valid = MakeSet({MakeRawBioseq("e", CSeq_inst::eMol_aa, 0),
                                            MakeRawBioseq("f", CSeq_inst::eMol_aa, 0)});
    CObjMgrFree_QueryFactory none_factory{CConstRef<CBioseq_set>(none_valid)};
    CRef<CTovinOptions> rps = Options(eRPSTovin);
    EXPECT_FALSE(none_factory.MakeLocalQueryData(rps.GetPointer())->IsAtLeastOneQueryValid());

    // An empty protein next to a real one: index 0 is refused, index 1 is accepted, and the batch
    // as a whole remains usable.
    CRef<CBioseq> empty = MakeRawBioseq("e", CSeq_inst::eMol_aa, 0);
    CRef<CBioseq_set> mixed = MakeSet({empty, MakeProtein("a", "MK")});
    CObjMgrFree_QueryFactory mixed_factory{CConstRef<CBioseq_set>(mixed)};
    CRef<CTovinOptions> opts = Options(eRPSTovin);
    CRef<ILocalQueryData> md = mixed_factory.MakeLocalQueryData(opts.GetPointer());
    EXPECT_FALSE(md->IsValidQuery(0));
    EXPECT_TRUE(md->IsValidQuery(1));
    EXPECT_TRUE(md->IsAtLeastOneQueryValid());
}

// Flushing drops the sequence block only. The next request builds it again with the same bytes,
// while the query information stays the same object, so pointers to it remain good across a flush.
TEST(QueryFactory, FlushRebuildsTheBufferOnly)
{
    CRef<CBioseq_set> set = MakeSet({MakeProtein("a", "MKV")});
    CObjMgrFree_QueryFactory factory{CConstRef<CBioseq_set>(set)};
    CRef<CTovinOptions> opts = Options(eRPSTovin);
    CRef<ILocalQueryData> data = factory.MakeLocalQueryData(opts.GetPointer());
    TOVIN_SequenceBlk* blk = data->GetSequenceBlk();
    TovinQueryInfo* info = data->GetQueryInfo();
    // The bytes are copied out because blk must not be read after the flush. Five bytes cover
    // "MKV" and the sentinel on either side.
    std::vector<Uint1> before(blk->sequence_start, blk->sequence_start + 5);
    data->FlushSequenceData();
    TOVIN_SequenceBlk* again = data->GetSequenceBlk();
    EXPECT_EQ(before, std::vector<Uint1>(again->sequence_start, again->sequence_start + 5));
    EXPECT_EQ(info, data->GetQueryInfo());
}

// A factory or remote data object can be built around a null set. The exception comes when data is
// asked for, and its text names the method that found the source missing.
TEST(QueryFactory, MissingSourceNamesTheOperation)
{
    CObjMgrFree_QueryFactory factory{CConstRef<CBioseq_set>()};
    CRef<CTovinOptions> opts = Options(eRPSTovin);
    // The expected text holds the full signature of the throwing method, so changing its name,
    // namespace, return type or parameters changes the message and breaks this comparison.
    EXPECT_EQ("Missing source data in virtual vorn::CRef<vorn::tovin::ILocalQueryData> "
              "vorn::tovin::CObjMgrFree_QueryFactory::x_MakeLocalQueryData("
              "const vorn::tovin::CTovinOptions*)",
              MissingSource([&] { factory.MakeLocalQueryData(opts.GetPointer()); }));
    EXPECT_EQ("Missing source data in virtual vorn::CRef<vorn::tovin::IRemoteQueryData> "
              "vorn::tovin::CObjMgrFree_QueryFactory::x_MakeRemoteQueryData()",
              MissingSource([&] { factory.MakeRemoteQueryData(); }));
    CObjMgrFree_RemoteQueryData remote{CConstRef<CBioseq_set>()};
    EXPECT_NE(std::string::npos,
              MissingSource([&] { remote.GetBioseqSet(); }).find("::GetBioseqSet()"));
    EXPECT_NE(std::string::npos,
              MissingSource([&] { remote.GetSeqLocs(); }).find("::GetSeqLocs()"));
}

// Remote data hands out the client's own set rather than a copy, and derives one whole-sequence
// location per Bioseq from it.
TEST(QueryFactory, RemoteDataSharesTheClientsSet)
{
    CRef<CBioseq_set> inner = MakeSet({MakeNucleotide("a", "ACGT"), MakeNucleotide("b", "GG")});
    CRef<CBioseq_set> set = MakeSet({MakeNucleotide("c", "TT")});
    CRef<CSeq_entry> nested(new CSeq_entry);
    nested->SetSet(*inner);
    // The nested set goes in front of "c". The expected order a, b, c therefore shows that nested
    // entries are walked in place, depth first, and not put off to the end.
    set->SetSeq_set().push_front(nested);
    CObjMgrFree_QueryFactory factory{CConstRef<CBioseq_set>(set)};
    CRef<IRemoteQueryData> remote = factory.MakeRemoteQueryData();
    EXPECT_EQ(set.GetPointer(), remote->GetBioseqSet().GetPointer());
    IRemoteQueryData::TSeqLocs locs = remote->GetSeqLocs();
    ASSERT_EQ(3u, locs.size());
    std::vector<std::string> ids;
    for (const CRef<CSeq_loc>& loc : locs) {
        EXPECT_TRUE(loc->IsWhole());
        ids.push_back(loc->GetWhole().AsFastaString());
    }
    EXPECT_EQ((std::vector<std::string>{"lcl|a", "lcl|b", "lcl|c"}), ids);
    // Each location owns its id. Sharing the Bioseq's id object would let a change to a location
    // reach into the client's set.
    EXPECT_NE(set->GetSeq_set().back()->GetSeq().GetFirstId(), &locs.back()->GetWhole());

    // A set without any Bioseq has no locations.
    CObjMgrFree_RemoteQueryData empty{CConstRef<CBioseq_set>(new CBioseq_set)};
    // An empty set is a legal source and gives an empty list, unlike the null set, for which
    // GetSeqLocs throws.
    EXPECT_TRUE(empty.GetSeqLocs().empty());
}

// The constructor does the checks, so a source that exists has passed them. Its second argument
// says whether the program expects protein queries.
TEST(BioseqSetSource, SanityChecks)
{
    CRef<CBioseq> delta = MakeProtein("d", "MK");
    delta->SetInst().SetRepr(CSeq_inst::eRepr_delta);
    // The lambda is called on the spot and does its own catching, because this failure carries
    // eNotSupported and MissingSource insists on eInvalidArgument.
    EXPECT_EQ("delta is not supported for TOVIN query sequence data - Use object manager "
              "interface or provide raw representation",
              [&] {
                  try {
                      CTovinQuerySourceBioseqSet src(*delta, true);
                  } catch (const CTovinException& e) {
                      EXPECT_EQ(CTovinException::eNotSupported, e.GetErrCode());
                      return e.GetMsg();
                  }
                  return std::string();
              }());
    CRef<CBioseq> dna = MakeNucleotide("n", "ACGT");
    EXPECT_EQ("Nucleotide Bioseq specified in program which expects protein query",
              MissingSource([&] { CTovinQuerySourceBioseqSet src(*dna, true); }));
    CRef<CBioseq> prot = MakeProtein("p", "MK");
    EXPECT_EQ("Protein Bioseq specified in program which expects nucleotide query",
              MissingSource([&] { CTovinQuerySourceBioseqSet src(*prot, false); }));
    CRef<CBioseq> unset = MakeNucleotide("u", "ACGT");
    unset->SetInst().SetMol(CSeq_inst::eMol_not_set);
    // A molecule type that is not set contradicts neither expectation, so the same Bioseq is
    // accepted as protein and as nucleotide.
    EXPECT_NO_THROW(CTovinQuerySourceBioseqSet(*unset, true));
    EXPECT_NO_THROW(CTovinQuerySourceBioseqSet(*unset, false));
}

TEST(BioseqSetSource, DescriptorsGiveCodeTitleAndPairing)
{
    CRef<CBioseq> nucl = MakeNucleotide("n", "ACGT");
    // Two traits are tested by this title: trailing periods and blanks are stripped, giving
    // "first", and the later title "second" does not replace it.
    nucl->SetDescr().Set().push_back(Title("first.  ."));
    CRef<CSeqdesc> src_desc(new CSeqdesc);
    src_desc->SetSource().SetOrg().SetOrgname().SetGcode(11);
    nucl->SetDescr().Set().push_back(src_desc);
    nucl->SetDescr().Set().push_back(Title("second"));
    nucl->SetDescr().Set().push_back(Mapping(2));
    CRef<CBioseq> prot = MakeProtein("p", "MK");
    prot->SetDescr().Set().push_back(Title("kinase. "));
    prot->SetDescr().Set().push_back(Mapping(1));
    CRef<CBioseq> with_molinfo = MakeProtein("m", "MK");
    // The title stands before the molinfo descriptor, so a scan that stopped at the first title
    // would report it. The presence of molinfo anywhere in the list has to suppress it.
    with_molinfo->SetDescr().Set().push_back(Title("kept out"));
    CRef<CSeqdesc> mi(new CSeqdesc);
    mi->SetMolinfo();
    with_molinfo->SetDescr().Set().push_back(mi);

    CTovinQuerySourceBioseqSet n(*nucl, false);
    EXPECT_EQ(11u, n.GetGeneticCodeId(0));
    EXPECT_EQ("first", n.GetTitle(0));
    EXPECT_EQ(2, n.GetSegmentInfo(0));
    EXPECT_FALSE(n.IsFirstOfAPair(0));
    // These Bioseqs come without a location, so the strand follows from the molecule: both for a
    // nucleotide, unknown for a protein.
    EXPECT_EQ(eNa_strand_both, n.GetStrand(0));

    CTovinQuerySourceBioseqSet p(*prot, true);
    // This is the largest 32-bit unsigned value, which stands for "no genetic code" on a protein.
    EXPECT_EQ(4294967295u, p.GetGeneticCodeId(0));
    EXPECT_EQ("kinase", p.GetTitle(0));
    EXPECT_TRUE(p.IsFirstOfAPair(0));
    EXPECT_EQ(eNa_strand_unknown, p.GetStrand(0));
    EXPECT_TRUE(p.GetMaskedRegions(0).empty());
    EXPECT_TRUE(p.GetMask(0).Empty());

    CTovinQuerySourceBioseqSet m(*with_molinfo, true);
    EXPECT_EQ("", m.GetTitle(0));
}

// Query 2 lacks a length and query 3 lacks an id. Construction accepts both, and each gap is
// reported only by the calls that need the missing value.
TEST(BioseqSetSource, LengthsAndIds)
{
    CRef<CBioseq> seq = MakeProtein("p", "MK");
    seq->SetInst().ResetLength();
    CRef<CBioseq> no_id = MakeProtein("x", "MK");
    no_id->SetId().clear();
    CRef<CBioseq_set> set = MakeSet({MakeProtein("a", "W"), MakeProtein("b", "W"), seq, no_id});
    CTovinQuerySourceBioseqSet src(*set, true);
    EXPECT_EQ(4u, src.Size());
    EXPECT_EQ("Bioseq 2 does not have its length field set",
              MissingSource([&] { src.GetLength(2); }));
    // The same missing length gives another message here: GetLength names the index, while
    // fetching the sequence reports it without one.
    EXPECT_EQ("Cannot get sequence length", MissingSource([&] {
                  src.GetTovinSequence(2, eTovinEncodingProtein, eNa_strand_unknown,
                                       eWithSentinels);
              }));
    // A missing id is a null pointer from GetSeqId but an exception from GetSeqLoc, since a
    // location cannot be made without an id.
    EXPECT_EQ(nullptr, src.GetSeqId(3));
    EXPECT_NE(std::string::npos, MissingSource([&] { src.GetSeqLoc(3); }).find("no id"));
    // The pointers are equal, so the source exposes the id held by the client's Bioseq and not a
    // copy.
    EXPECT_EQ(src.GetSeqId(0), set->GetSeq_set().front()->GetSeq().GetFirstId());
}
