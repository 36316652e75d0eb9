// Saved search strategies: what an export writes, what an import reads back,
// and the stream reader both go through.
#include <algo/tovin/api/objmgr_query_data.hpp>
#include <algo/tovin/api/objmgrfree_query_data.hpp>
#include <algo/tovin/api/program_handles.hpp>
#include <algo/tovin/api/remote_tovin.hpp>
#include <algo/tovin/api/search_strategy.hpp>
#include <algo/tovin/api/tovin_options_factory.hpp>
#include <objects/scoremat/Pssm.hpp>
#include <objects/scoremat/PssmFinalData.hpp>
#include <objects/scoremat/PssmWithParameters.hpp>
#include <objects/seqloc/Packed_seqint.hpp>
#include <objects/seqset/Bioseq_set.hpp>
#include <objects/seqset/Seq_entry.hpp>
#include <objects/tovin/Tovin4_mask.hpp>
#include <objects/tovin/Tovin4_parameters.hpp>
#include <objects/tovin/Tovin4_queries.hpp>
#include <objects/tovin/Tovin4_queue_search_request.hpp>
#include <objects/tovin/Tovin4_request.hpp>
#include <objects/tovin/Tovin4_request_body.hpp>
#include <objects/tovin/Tovin4_subject.hpp>
#include <objects/tovin/names.hpp>
#include <serial/exception.hpp>
#include <serial/objistr.hpp>
#include <serial/objostrxml.hpp>
#include <serial/serial.hpp>

#include "remote_fixture.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::objects;
using namespace vorn::tovin;
using namespace vorn::tovin::test;

namespace {

// Parses a request from ASN.1 text, so a test can state exactly which members are present. Text
// that does not fit the type raises an exception from the reader.
CRef<CTovin4_request> Request(const std::string& text)
{
    CRef<CTovin4_request> r(new CTovin4_request);
    // The stream reads from the caller's string and is gone before the function returns, so it
    // never outlives the buffer.
    std::unique_ptr<CObjectIStream> in(
        CObjectIStream::CreateFromBuffer(eSerial_AsnText, text.data(), text.size()));
    in->Read(r.GetPointer(), r->GetThisTypeInfo());
    return r;
}

/// A queue-search request for the profile search with `programs` as its
/// program options and `formats` as its format options (no member when
/// empty).
CRef<CTovin4_request> Strategy(const std::string& programs, const std::string& formats = "")
{
    // The text is left open after the subject; the optional members are appended next and the last
    // line closes both braces.
    std::string text =
        "Tovin4-request ::= { body queue-search { program \"tovinp\", service \"rpstovin\","
        " queries seq-loc-list { whole local str \"q\" }, subject database \"profiles\"";
    // Leaving the member out differs from writing an empty list: the import then returns null for
    // the options, which the tests for absent members rely on.
    if (!programs.empty())
        text += ", program-options {" + programs + "}";
    if (!formats.empty())
        text += ", format-options {" + formats + "}";
    return Request(text + " } }");
}

// Turning an object into ASN.1 text lets two whole requests be compared as strings, with a
// readable difference when they disagree.
std::string Text(const CSerialObject& obj)
{
    std::ostringstream out;
    out << MSerial_Format_AsnText() << obj;
    return out.str();
}

// The reference points into the request the strategy holds, so it must not be used after the
// strategy is gone.
CTovin4_queue_search_request& Body(CExportStrategy& s)
{
    return s.GetSearchStrategy()->SetBody().SetQueue_search();
}

// A new object on each call lets one test case put a filter on its database without affecting the
// next.
CRef<CSearchDatabase> Db(void)
{
    return CRef<CSearchDatabase>(new CSearchDatabase("profiles", CSearchDatabase::eProteinDatabase));
}

}  // namespace

// Values the import works out from the stored options instead of handing them over as they are.
// Each case names the options present and what every getter must then return, including the
// getters whose option is missing.
TEST(ImportStrategy, DerivedValues)
{
    // The range is kept as start and open end, with the empty range's own limits standing for no
    // stored range. An id of -1 means that no filtering id was stored.
    struct SCase {
        const char*  what;
        std::string  programs;
        std::string  formats;
        unsigned int iterations;
        TSeqPos      from, to_open;
        int          filter_id;
        std::string  filter_key;
    } cases[] = {
        {"nothing stored", "", "", 0, TSeqRange::GetEmptyFrom(), TSeqRange::GetEmptyToOpen(), -1,
         ""},
        {"integer steps", "", "{ name \"Web_StepNumber\", value integer 4 }", 4,
         TSeqRange::GetEmptyFrom(), TSeqRange::GetEmptyToOpen(), -1, ""},
        {"steps as text", "", "{ name \"Web_StepNumber\", value string \"3\" }", 3,
         TSeqRange::GetEmptyFrom(), TSeqRange::GetEmptyToOpen(), -1, ""},
        {"steps not a number", "", "{ name \"Web_StepNumber\", value string \"three\" }", 0,
         TSeqRange::GetEmptyFrom(), TSeqRange::GetEmptyToOpen(), -1, ""},
        {"query range",
         "{ name \"RequiredStart\", value integer 100 }, { name \"RequiredEnd\", value integer 199 }",
         "", 0, 100, 200, -1, ""},
        {"filtering id",
         "{ name \"DbFilteringAlgorithmId\", value integer 5 }, "
         "{ name \"SubjectMaskingType\", value integer 1 }",
         "", 0, TSeqRange::GetEmptyFrom(), TSeqRange::GetEmptyToOpen(), 5, ""},
        {"filtering key",
         "{ name \"DbFilteringAlgorithmKey\", value string \"seg\" }, "
         "{ name \"SubjectMaskingType\", value integer 2 }",
         "", 0, TSeqRange::GetEmptyFrom(), TSeqRange::GetEmptyToOpen(), -1, "seg"},
    };
    // One importer per case, since the options are read once and kept. The stored end is
    // inclusive, so 100 and 199 come back as 100 and 200. A step number is accepted as an integer
    // or as text, and text that is no number gives 0 instead of an error.
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        CImportStrategy s(Strategy(c.programs, c.formats));
        EXPECT_EQ(s.GetPsiNumOfIterations(), c.iterations);
        EXPECT_EQ(s.GetQueryRange().GetFrom(), c.from);
        EXPECT_EQ(s.GetQueryRange().GetToOpen(), c.to_open);
        EXPECT_EQ(s.GetDBFilteringID(), c.filter_id);
        EXPECT_EQ(s.GetDBFilteringKey(), c.filter_key);
        // The builder may take a step number for an iterated search.
        if (c.formats.empty()) {
            EXPECT_EQ(s.GetTask(), "rpstovin");
        }
    }
    // The masking type is checked on its own because the table has no column for it: the stored
    // value 2 reads back as hard masking.
    CImportStrategy masked(Strategy("{ name \"DbFilteringAlgorithmId\", value integer 5 }, "
                                    "{ name \"SubjectMaskingType\", value integer 2 }"));
    EXPECT_EQ(masked.GetSubjectMaskingType(), eHardSubjectMasking);
}

TEST(ImportStrategy, ReadersAndOneFetch)
{
    CImportStrategy s(Strategy(""));
    EXPECT_EQ(s.GetProgram(), "tovinp");
    EXPECT_EQ(s.GetService(), "rpstovin");
    EXPECT_TRUE(s.GetQueries().IsSeq_loc_list());
    EXPECT_EQ(s.GetSubject().GetDatabase(), "profiles");
    // Members absent from the request come back as null pointers, not as empty lists, so a caller
    // has to test them before use.
    EXPECT_EQ(s.GetAlgoOptions(), nullptr);
    EXPECT_EQ(s.GetProgramOptions(), nullptr);
    EXPECT_EQ(s.GetWebFormatOptions(), nullptr);
    // Without an ident the read is the unassigned-member check, which
    // raises while data verification is on, as it is by default.
    EXPECT_THROW(s.GetCreatedBy(), CException);
    // The task and the handle come from the same fetch.
    s.GetTask();
    CRef<CTovinOptionsHandle> first = s.GetOptionsHandle();
    // Fetching again must not build a second handle. Pointers are compared, because a rebuilt
    // handle with equal settings would still lose changes made to the first.
    s.FetchData();
    EXPECT_EQ(s.GetOptionsHandle().GetPointer(), first.GetPointer());
}

// A null request, or a body of another kind than queue-search, is refused by the constructor.
// Trouble in the options shows only when something that needs them is read.
TEST(ImportStrategy, Refusals)
{
    // The braces matter: with parentheses this line would declare a function, and no importer
    // would be constructed.
    EXPECT_EQ(Failure([] { CImportStrategy s{CRef<CTovin4_request>()}; }),
              "CTovin4_request empty");
    EXPECT_EQ(Failure([] { CImportStrategy s(Request("Tovin4-request ::= { body get-databases NULL }")); }),
              "No body in CTovin4_request");
    // An option the builder does not know fails the fetch, and the next
    // read tries again.
    CImportStrategy s(Strategy("{ name \"NoSuchOption\", value integer 1 }"));
    // The wording comes from the options builder and is not pinned here; the check is only that
    // the read throws.
    EXPECT_NE(Failure([&] { s.GetTask(); }), "no exception");
    // A failed fetch must not count as done, or this second read would quietly return a handle
    // that was never filled.
    EXPECT_NE(Failure([&] { s.GetOptionsHandle(); }), "no exception");
}

// The form in which queries travel depends on their ids: sequences for local ids, which mean
// nothing to the receiver, and locations for ids it can look up.
TEST(ExportStrategy, Queries)
{
    SProteinBatch batch;
    CRef<CTovinOptionsHandle> opts = Handle(eRPSTovin);

    // With neither a client name nor a step number, the request has no ident and no format options
    // at all, not empty ones.
    CExportStrategy plain(batch.Factory(), opts, Db());
    CRef<CTovin4_request> req = plain.GetSearchStrategy();
    EXPECT_FALSE(req->IsSetIdent());
    CTovin4_queue_search_request& body = req->SetBody().SetQueue_search();
    EXPECT_EQ(body.GetProgram(), "tovinp");
    EXPECT_EQ(body.GetService(), "rpstovin");
    EXPECT_EQ(body.GetSubject().GetDatabase(), "profiles");
    // Local ids travel with their sequences.
    ASSERT_TRUE(body.GetQueries().IsBioseq_set());
    EXPECT_EQ(body.GetQueries().GetBioseq_set().GetSeq_set().size(), 2u);
    // Queries used in full and without masks need no program options, so nothing is listed under
    // them.
    EXPECT_TRUE(Names(body).empty());
    EXPECT_FALSE(body.IsSetFormat_options());
    // The options are compared by count with the handle's own list, so the test holds whatever the
    // defaults are.
    ASSERT_TRUE(body.IsSetAlgorithm_options());
    EXPECT_EQ(body.GetAlgorithm_options().Get().size(),
              opts->SetOptions().GetTovin4AlgoOpts()->Get().size());

    // The last two arguments are the client name, stored as the ident, and the step number, stored
    // among the format options as Web_StepNumber. The import reads both back.
    CExportStrategy named(batch.Factory(), opts, Db(), "me", 2);
    EXPECT_EQ(named.GetSearchStrategy()->GetIdent(), "me");
    CTovin4_queue_search_request& nbody = Body(named);
    ASSERT_TRUE(nbody.IsSetFormat_options());
    EXPECT_EQ(nbody.GetFormat_options().GetParamByName("Web_StepNumber")->GetValue().GetInteger(),
              2);

    // Non-local ids travel as locations.
    SScopeFixture other;
    CRef<CBioseq> seq = MakeProtein("x", std::string(50, 'A'));
    // The id is replaced before the sequence is added to the scope; added first, it would be
    // registered under its old local id and the location below would not resolve.
    seq->SetId().front().Reset(new CSeq_id("sp|P01234.1|"));
    other.Add(seq);
    CRef<CSeq_loc> whole(new CSeq_loc);
    whole->SetWhole(*seq->SetId().front());
    TSeqLocVector v{SSeqLoc(*whole, *other.scope)};
    CRef<IQueryFactory> f(new CObjMgr_QueryFactory(v));
    CExportStrategy by_loc(f, opts, Db());
    EXPECT_TRUE(Body(by_loc).GetQueries().IsSeq_loc_list());
}

TEST(ExportStrategy, RangeAndMasks)
{
    // Ends are inclusive and the sequence has 50 residues, so 0 to 49 is all of it and sends no
    // range. Stopping at 48 is enough to send both limits, although the start is still 0. The
    // names are compared in order: range first, then mask.
    struct SCase {
        TSeqPos                  from, to;
        bool                     masked;
        std::vector<std::string> names;
    } cases[] = {
        {0, 49, false, {}},
        {0, 48, false, {"RequiredStart", "RequiredEnd"}},
        {10, 49, true, {"RequiredStart", "RequiredEnd", "LCaseMask"}},
        {0, 49, true, {"LCaseMask"}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + "-" + std::to_string(c.to));
        SScopeFixture fx;
        fx.Add(MakeProtein("q", std::string(50, 'A')));
        CRef<CSeq_loc> loc = SScopeFixture::Interval("q", c.from, c.to, eNa_strand_unknown);
        // The reference stays empty for cases without a mask, and the query location is then built
        // with a null mask.
        CRef<CSeq_loc> mask;
        if (c.masked) {
            mask.Reset(new CSeq_loc);
            CRef<CSeq_interval> itv(new CSeq_interval);
            itv->SetId().SetLocal().SetStr("q");
            // The mask, 20 to 29, lies inside every range in the table, so no case depends on how
            // a mask is clipped.
            itv->SetFrom(20);
            itv->SetTo(29);
            mask->SetPacked_int().Set().push_back(itv);
        }
        TSeqLocVector v{SSeqLoc(loc.GetPointer(), fx.scope.GetPointer(), mask.GetPointer())};
        CRef<IQueryFactory> f(new CObjMgr_QueryFactory(v));
        CExportStrategy s(f, Handle(eRPSTovin), Db());
        CTovin4_queue_search_request& body = Body(s);
        EXPECT_EQ(Names(body), c.names);
        // The emptiness test has to come first, since the whole-sequence case has no first name to
        // look at.
        if (!c.names.empty() && c.names[0] == "RequiredStart") {
            EXPECT_EQ(body.GetProgram_options().GetParamByName("RequiredStart")->GetValue().GetInteger(),
                      int(c.from));
            // The end is written inclusively, as given. The import adds one when it builds its
            // half-open range, so a stored 48 would read back as an open end of 49.
            EXPECT_EQ(body.GetProgram_options().GetParamByName("RequiredEnd")->GetValue().GetInteger(),
                      int(c.to));
        }
        if (c.masked) {
            const CTovin4_mask& m =
                body.GetProgram_options().GetParamByName("LCaseMask")->GetValue().GetQuery_mask();
            // A protein query has no reading frame, so its mask is sent with the frame not set and
            // the single interval packed in one location.
            EXPECT_EQ(m.GetFrame(), eTovin4_frame_type_notset);
            ASSERT_EQ(m.GetLocations().size(), 1u);
            EXPECT_EQ(m.GetLocations().front()->GetPacked_int().Get().front()->GetFrom(), 20u);
        }
    }
    // A factory without the object manager sends no masks.
    CRef<CBioseq_set> set(new CBioseq_set);
    CRef<CSeq_entry> entry(new CSeq_entry);
    entry->SetSeq(*MakeProtein("q", std::string(50, 'A')));
    set->SetSeq_set().push_back(entry);
    CRef<IQueryFactory> free_f(new CObjMgrFree_QueryFactory(CConstRef<CBioseq_set>(set)));
    CExportStrategy s(free_f, Handle(eRPSTovin), Db());
    // No names at all means that neither range limits nor a mask were written for this kind of
    // factory.
    EXPECT_TRUE(Names(Body(s)).empty());
}

// A database filter is sent as two options, the algorithm by id or by key and the type of masking,
// so the receiver knows both what to mask and how. An entrez-style text limit needs only one.
TEST(ExportStrategy, DatabaseLimits)
{
    SProteinBatch batch;
    struct SCase {
        const char*                            what;
        std::function<void(CSearchDatabase&)>  set;
        std::vector<std::string>               names;
    } cases[] = {
        {"none", [](CSearchDatabase&) {}, {}},
        {"id", [](CSearchDatabase& d) { d.SetFilteringAlgorithm(5, eSoftSubjectMasking); },
         {"DbFilteringAlgorithmId", "SubjectMaskingType"}},
        {"key", [](CSearchDatabase& d) { d.SetFilteringAlgorithm("seg", eHardSubjectMasking); },
         {"DbFilteringAlgorithmKey", "SubjectMaskingType"}},
        {"porvane", [](CSearchDatabase& d) { d.SetPorvaneQueryLimitation("human[organism]"); },
         {"PorvaneQuery"}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        CRef<CSearchDatabase> db = Db();
        // The limit is put on the database before the strategy is built, because the constructor
        // is given the database to write from.
        c.set(*db);
        CExportStrategy s(batch.Factory(), Handle(eRPSTovin), db);
        EXPECT_EQ(Names(Body(s)), c.names);
    }
}

// A search that starts from a matrix sends it in place of the queries. The service is "psi" for
// both kinds of handle tried here, and other services or programs are refused.
TEST(ExportStrategy, Pssm)
{
    auto pssm = [] { return TestPssm(); };
    CExportStrategy psi(pssm(), Handle(eZEVOvezo), Db());
    EXPECT_EQ(Body(psi).GetService(), "psi");
    EXPECT_TRUE(Body(psi).GetQueries().IsPssm());
    CExportStrategy delta(pssm(), Handle(eVaredEdavi), Db(), "", 3);
    EXPECT_EQ(Body(delta).GetService(), "psi");

    // These two refusals separate the checks: the first handle has a service that cannot be
    // combined with a matrix, the second a program that cannot use one.
    EXPECT_EQ(Failure([&] { CExportStrategy s(pssm(), Handle(eRPSTovin), Db()); }),
              "PSI-Tovin cannot also be rpstovin.");
    EXPECT_EQ(Failure([&] { CExportStrategy s(pssm(), Handle(eTovinx), Db()); }),
              "PSI-Tovin is only supported for tovinp.");
    // Sizes that do not match the lists are refused before anything reads them.
    CRef<CPssmWithParameters> short_list = pssm();
    // The column count is changed while the score lists stay as they were, so the two disagree.
    // Only the fact of a refusal is checked, not its text.
    short_list->SetPssm().SetNumColumns(30);
    EXPECT_NE(Failure([&] { CExportStrategy s(short_list, Handle(eZEVOvezo), Db()); }),
              "no exception");
}

// Every refusal comes from the constructor, so no half-made strategy is left behind. Where the
// batch supplies good queries, the failure can only come from the other argument.
TEST(ExportStrategy, Refusals)
{
    SProteinBatch batch;
    ExpectTovinFailures({
        {[] { CExportStrategy s{CRef<CTovinOptionsHandle>()}; },
         "Empty reference for CTovinOptionsHandle."},
        {[] { CExportStrategy s(CRef<IQueryFactory>(), Handle(eRPSTovin), Db()); },
         "Error: No queries specified"},
        {[&] { CExportStrategy s(batch.Factory(), Handle(eRPSTovin), CRef<CSearchDatabase>()); },
         "Empty reference for CSearchDatabase."},
        {[&] {
             CRef<CSearchDatabase> db(new CSearchDatabase("", CSearchDatabase::eProteinDatabase));
             CExportStrategy s(batch.Factory(), Handle(eRPSTovin), db);
         },
         "Error: No database specified"},
        {[] { CExportStrategy s(CRef<CPssmWithParameters>(), Handle(eZEVOvezo), Db()); },
         "Empty reference for query pssm."},
    });
}

// The subjects are one sequence followed by a set of two. The request holds a plain list, so
// nested sets are opened where they stand and the order s1, s2, s3 is kept.
TEST(ExportStrategy, SubjectSequencesAreFlattened)
{
    SProteinBatch batch;
    CRef<CBioseq_set> inner(new CBioseq_set);
    for (const char* id : {"s2", "s3"}) {
        CRef<CSeq_entry> e(new CSeq_entry);
        e->SetSeq(*MakeProtein(id, "ACDEFG"));
        inner->SetSeq_set().push_back(e);
    }
    CRef<CBioseq_set> outer(new CBioseq_set);
    CRef<CSeq_entry> first(new CSeq_entry);
    first->SetSeq(*MakeProtein("s1", "ACDEFG"));
    outer->SetSeq_set().push_back(first);
    CRef<CSeq_entry> nested(new CSeq_entry);
    nested->SetSet(*inner);
    outer->SetSeq_set().push_back(nested);
    CRef<IQueryFactory> subjects(new CObjMgrFree_QueryFactory(CConstRef<CBioseq_set>(outer)));
    // Here the third argument is a factory of sequences in place of a database, and the subject is
    // written as sequences accordingly.
    CExportStrategy s(batch.Factory(), Handle(eTovinp), subjects);
    const auto& seqs = Body(s).GetSubject().GetSequences();
    std::vector<std::string> ids;
    for (const auto& seq : seqs)
        ids.push_back(seq->GetId().front()->GetLocal().GetStr());
    EXPECT_EQ(ids, (std::vector<std::string>{"s1", "s2", "s3"}));
}

// The exported text, read back, is the same search.
TEST(SearchStrategy, ExportedTextReadsBackInEveryEncoding)
{
    SProteinBatch batch;
    CRef<CTovinOptionsHandle> opts = Handle(eRPSTovin);
    // The threshold is set explicitly so that the imported handle can be checked for a value that
    // had to travel through the request.
    opts->SetOptions().SetEvalueThreshold(0.5);
    CExportStrategy exported(batch.Factory(), opts, Db(), "client");
    std::ostringstream text;
    exported.ExportSearchStrategy_ASN1(&text);
    // The export method writes exactly the text form of the request, with nothing before or after
    // it.
    EXPECT_EQ(text.str(), Text(*exported.GetSearchStrategy()));

    std::ostringstream binary, xml;
    // The binary and XML forms are written here directly, since the export method produces text;
    // the reader has to accept all three.
    binary << MSerial_Format(eSerial_AsnBinary) << *exported.GetSearchStrategy();
    {
        // The inner block destroys the writer before the string is read, so nothing it still
        // buffers is missed. The writer does not own the string stream, which lives on after it.
        CObjectOStreamXml out(xml, eNoOwnership);
        out.SetEnforcedStdXml(true);
        CRef<CTovin4_request> req = exported.GetSearchStrategy();
        out.Write(req.GetPointer(), req->GetThisTypeInfo());
    }
    for (const std::string& encoded : {text.str(), binary.str(), xml.str()}) {
        std::istringstream in(encoded);
        // The reader is not told the encoding and has to recognise it from the start of the
        // stream.
        CRef<CTovin4_request> back = ExtractTovin4Request(in);
        // Only the bodies are compared as text; the client name lies outside the body and is
        // checked through the importer below.
        EXPECT_EQ(Text(back->GetBody()), Text(exported.GetSearchStrategy()->GetBody()));
        CImportStrategy imported(back);
        EXPECT_EQ(imported.GetCreatedBy(), "client");
        EXPECT_EQ(imported.GetTask(), "rpstovin");
        EXPECT_DOUBLE_EQ(imported.GetOptionsHandle()->GetOptions().GetEvalueThreshold(), 0.5);
    }

    std::istringstream garbage("this is no request\n");
    // Only the serial exception is expected: reading the text without complaint is reported as a
    // failure, and any other exception ends the test.
    try {
        ExtractTovin4Request(garbage);
        ADD_FAILURE() << "garbage read";
    } catch (const CSerialException& e) {
        // The trailing space belongs to the message and is compared with the rest.
        EXPECT_EQ(e.GetMsg(), "Unrecognized input format ");
    }
}

// Masks are grouped by query and frame for a translated program, and by query alone for a protein
// one.
TEST(RemoteMasks, FramesAndPrograms)
{
    auto region = [](TSeqPos from, TSeqPos to, int frame) {
        CRef<CSeq_interval> itv(new CSeq_interval);
        itv->SetId().SetLocal().SetStr("q");
        itv->SetFrom(from);
        itv->SetTo(to);
        return CRef<CSeqLocInfo>(new CSeqLocInfo(itv.GetPointer(), frame));
    };
    // The first query has no masks and adds no entry, so both results of the translated case come
    // from the second query.
    TSeqLocInfoVector masks(2);
    masks[1].push_back(region(1, 5, 1));
    masks[1].push_back(region(10, 15, 1));
    masks[1].push_back(region(20, 25, -2));

    CRemoteTovin::TTovin4Masks translated =
        CRemoteTovin::ConvertToRemoteMasks(masks, eProgTovinx);
    // Regions in frame 1 share one mask with two intervals, and the region in frame -2 gets its
    // own. Frame 1 comes first.
    ASSERT_EQ(translated.size(), 2u);
    EXPECT_EQ(translated.front()->GetFrame(), eTovin4_frame_type_plus1);
    EXPECT_EQ(translated.front()->GetLocations().front()->GetPacked_int().Get().size(), 2u);
    EXPECT_EQ(translated.back()->GetFrame(), eTovin4_frame_type_minus2);
    EXPECT_EQ(translated.back()->GetLocations().front()->GetPacked_int().Get().size(), 1u);

    // The same input under a protein program ignores the frames: all three regions join in one
    // mask whose frame is not set.
    CRemoteTovin::TTovin4Masks protein = CRemoteTovin::ConvertToRemoteMasks(masks, eProgTovinp);
    ASSERT_EQ(protein.size(), 1u);
    EXPECT_EQ(protein.front()->GetFrame(), eTovin4_frame_type_notset);
    EXPECT_EQ(protein.front()->GetLocations().front()->GetPacked_int().Get().size(), 3u);

    // The service can outweigh the program: rpstovin gives the same type for tovinx and ttovinn,
    // and psi gives the profile type even when the program is tovinn. An unknown program returns
    // the undefined type and does not throw, so a caller has to check for it.
    struct SType {
        const char* program;
        const char* service;
        ETovinProgramType type;
    } types[] = {
        {"tovinp", "plain", eProgTovinp},   {"tovinp", "rpstovin", eProgRpsTovin},
        {"tovinx", "rpstovin", eProgRpsTtovinn}, {"ttovinn", "rpstovin", eProgRpsTtovinn},
        {"tovinn", "psi", eProgZevOvezo},   {"nosuch", "plain", eProgUndefined},
    };
    for (const SType& t : types)
        EXPECT_EQ(NetworkProgram2TovinProgramType(t.program, t.service), t.type)
            << t.program << " " << t.service;
}
