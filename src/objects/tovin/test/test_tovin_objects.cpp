// The remote-search objects: named parameters, query counts, the shapes of
// replies and archives on the wire.

#include <objects/tovin/tovin__.hpp>
#include <objects/tovin/Tovin4_archive.hpp>
#include <objects/tovin/Tovin4_cutoff.hpp>
#include <objects/tovin/Tovin4_error.hpp>
#include <objects/tovin/Tovin4_get_queries_reply.hpp>
#include <objects/tovin/Tovin4_get_request_info_request.hpp>
#include <objects/tovin/Tovin4_finish_params_reply.hpp>
#include <objects/tovin/Tovin4_get_search_results_reply.hpp>
#include <objects/tovin/Tovin4_get_search_strategy_reply.hpp>
#include <objects/tovin/Tovin4_get_windowmasked_taxids_reply.hpp>
#include <objects/tovin/Tovin4_ka_block.hpp>
#include <objects/tovin/Tovin4_parameters.hpp>
#include <objects/tovin/Tovin4_queries.hpp>
#include <objects/tovin/Tovin4_range.hpp>
#include <objects/tovin/Tovin4_reply.hpp>
#include <objects/tovin/Tovin4_reply_body.hpp>
#include <objects/tovin/Tovin4_request.hpp>
#include <objects/tovin/Tovin4_request_body.hpp>
#include <objects/tovin/Tovin4_simple_alignment.hpp>
#include <objects/seqloc/Seq_loc.hpp>
#include <objects/seqset/Bioseq_set.hpp>
#include <objects/seqset/Seq_entry.hpp>
#include <objects/scoremat/PssmWithParameters.hpp>
#include <serial/objistr.hpp>
#include <serial/objostr.hpp>
#include <serial/serialbase.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

using namespace vorn;
using namespace vorn::objects;

namespace {

// Encodes an object in the given format. Passing a type writes the object under another type's
// description, which works only where the two share one layout; the tests use it to compare such
// pairs byte for byte.
std::string s_Write(const CSerialObject& obj, ESerialDataFormat format,
                    TTypeInfo type = nullptr)
{
    std::ostringstream out;
    {
        // The stream lives in its own block so that it is destroyed, and its buffered output has
        // reached the string stream, before the text is taken.
        std::unique_ptr<CObjectOStream> os(CObjectOStream::Open(format, out));
        os->Write(&obj, type ? type : obj.GetThisTypeInfo());
    }
    return out.str();
}

// Decodes into an object the caller already has, using that object's own type. In the text format
// the data must therefore name the same type.
template <class T>
void s_Read(const std::string& data, ESerialDataFormat format, T& obj)
{
    std::unique_ptr<CObjectIStream> is(
        CObjectIStream::CreateFromBuffer(format, data.data(), data.size()));
    is->Read(&obj, obj.GetThisTypeInfo());
}

} // namespace

TEST(Tovin4Parameters, LookupByExactNameAndUpdateInPlace)
{
    CTovin4_parameters params;
    // An empty list gives a null reference, which tests as false.
    EXPECT_FALSE(params.GetParamByName("EvalueThreshold"));
    params.Add("EvalueThreshold", 10.0);
    ASSERT_EQ(1u, params.Get().size());

    // names are exact: case and blanks count
    EXPECT_FALSE(params.GetParamByName("evaluethreshold"));
    EXPECT_FALSE(params.GetParamByName("EvalueThreshold "));

    // the same name again keeps one parameter; another overload switches it
    params.Add("EvalueThreshold", 0.5);
    ASSERT_EQ(1u, params.Get().size());
    EXPECT_EQ(0.5, params.GetParamByName("EvalueThreshold")->GetValue().GetReal());
    // The literal 3 is an int and picks the integer overload, so the value that was a real changes
    // its variant while the parameter stays the same.
    params.Add("EvalueThreshold", 3);
    EXPECT_TRUE(params.GetParamByName("EvalueThreshold")->GetValue().IsInteger());

    // a literal is text, not a boolean; 64-bit and strand values keep their kind
    params.Add("Program", "tovinp");
    EXPECT_EQ("tovinp", params.GetParamByName("Program")->GetValue().GetString());
    // The cast comes before the shift because 2 to the power of 40 does not fit into 32 bits.
    params.Add("DbLength", Int8(1) << 40);
    EXPECT_EQ(Int8(1) << 40, params.GetParamByName("DbLength")->GetValue().GetBig_integer());
    params.Add("StrandOption", eTovin4_strand_type_both_strands);
    EXPECT_TRUE(params.GetParamByName("StrandOption")->GetValue().IsStrand_type());

    // of two of one name, the first is found and updated
    CRef<CTovin4_parameter> twin(new CTovin4_parameter);
    twin->SetName("Program");
    twin->SetValue().SetString("second");
    // Pushed into the list directly, since Add would have updated the first "Program" and never
    // made a second one.
    params.Set().push_back(twin);
    params.Add("Program", std::string("first"));
    EXPECT_EQ("first", params.GetParamByName("Program")->GetValue().GetString());
    EXPECT_EQ("second", twin->GetValue().GetString());

    // the cutoff is the caller's own
    CRef<CTovin4_cutoff> cutoff(new CTovin4_cutoff);
    cutoff->SetE_value(1e-3);
    params.Add("Cutoff", *cutoff);
    // Changing the cutoff after Add shows through the parameter, so the two share one object.
    cutoff->SetRaw_score(40);
    EXPECT_EQ(40, params.GetParamByName("Cutoff")->GetValue().GetCutoff().GetRaw_score());

    // an unselected value refuses to be read, and Add selects it
    CRef<CTovin4_parameter> empty(new CTovin4_parameter);
    empty->SetName("Empty");
    // Creates the value without selecting a variant, a state that Add itself does not leave
    // behind.
    empty->SetValue();
    params.Set().push_back(empty);
    EXPECT_THROW(empty->GetValue().GetInteger(), CInvalidChoiceSelection);
    params.Add("Empty", true);
    // Read through the test's own reference, which shows that Add found this object in the list
    // and filled it in place.
    EXPECT_TRUE(empty->GetValue().GetBoolean());
}

TEST(Tovin4Parameters, ListHasNoWrapperOfItsOwn)
{
    CTovin4_parameters params;
    params.Add("WordSize", 3);
    std::string text = s_Write(params, eSerial_AsnText);
    // The inner brace follows the outer one directly: the elements are written without a member
    // name for the list in between.
    EXPECT_EQ(text.find("Tovin4-parameters ::= {\n  {\n    name \"WordSize\""), 0u) << text;

    // a finish-params reply reads and writes exactly as the list
    CTovin4_finish_params_reply reply;
    // Binary data carries no type name, so bytes written from the parameter list can be read as
    // the reply.
    s_Read(s_Write(params, eSerial_AsnBinary), eSerial_AsnBinary, reply);
    // The reply is written under the list's type here, so equal bytes show that the two types
    // agree in layout as well as in encoding.
    EXPECT_EQ(s_Write(params, eSerial_AsnBinary),
              s_Write(reply, eSerial_AsnBinary, CTovin4_parameters::GetTypeInfo()));
}

// Moves one object through its variants. Selecting a new one drops the content of the old, which
// is why the count goes from 2 locations to 1 matrix and not to 3.
TEST(Tovin4Queries, CountsMatricesLocationsAndTopLevelEntries)
{
    CTovin4_queries q;
    EXPECT_EQ(0u, q.GetNumQueries());
    // Selects the list and adds nothing, so the zero comes from its length and no longer from the
    // unselected state.
    q.SetSeq_loc_list();
    EXPECT_EQ(0u, q.GetNumQueries());
    q.SetSeq_loc_list().push_back(CRef<CSeq_loc>(new CSeq_loc));
    q.SetSeq_loc_list().push_back(CRef<CSeq_loc>(new CSeq_loc));
    EXPECT_EQ(2u, q.GetNumQueries());
    q.SetPssm();
    EXPECT_EQ(1u, q.GetNumQueries());

    // a set inside the set is one query
    CRef<CSeq_entry> inner(new CSeq_entry);
    // The inner set gets two entries, yet the expected count stays 1 because only the outer list
    // is measured.
    inner->SetSet().SetSeq_set().push_back(CRef<CSeq_entry>(new CSeq_entry));
    inner->SetSet().SetSeq_set().push_back(CRef<CSeq_entry>(new CSeq_entry));
    q.SetBioseq_set().SetSeq_set().push_back(inner);
    EXPECT_EQ(1u, q.GetNumQueries());
    q.SetBioseq_set().SetSeq_set().clear();
    EXPECT_EQ(0u, q.GetNumQueries());
}

TEST(Tovin4Reply, NewStatesAndVariantsPairedByName)
{
    CTovin4_reply reply;
    EXPECT_FALSE(reply.IsSetErrors());
    EXPECT_EQ(CTovin4_reply_body::e_not_set, reply.GetBody().Which());
    // The body exists in a new reply, but reading any variant before one is selected throws.
    EXPECT_THROW(reply.GetBody().GetGet_search_results(), CInvalidChoiceSelection);
    reply.SetBody().SetGet_queries().SetQueries().SetSeq_loc_list();
    EXPECT_EQ("get-queries", CTovin4_reply_body::SelectionName(reply.GetBody().Which()));

    // one more reply variant shifts the numbers from get-request-info on
    EXPECT_EQ(10, int(CTovin4_request_body::e_Get_request_info));
    EXPECT_EQ(11, int(CTovin4_reply_body::e_Get_request_info));
    EXPECT_EQ(15, int(CTovin4_request_body::e_Get_databases_ex));
    EXPECT_EQ(16, int(CTovin4_reply_body::e_Get_databases_ex));

    // an error code outside the named values reads and writes
    CRef<CTovin4_error> odd(new CTovin4_error);
    // The code is stored as an integer, and decoding does not reject a value that has no name.
    odd->SetCode(7);
    reply.SetErrors().push_back(odd);
    CTovin4_reply back;
    s_Read(s_Write(reply, eSerial_AsnBinary), eSerial_AsnBinary, back);
    EXPECT_TRUE(back.Equals(reply));
    // A message that was never set is still unset after the round trip and does not come back as
    // empty text.
    EXPECT_FALSE(back.GetErrors().front()->IsSetMessage());
}

TEST(Tovin4Reply, WindowmaskedTaxidsAreOrderedAndDistinct)
{
    CTovin4_get_windowmasked_taxids_reply ids;
    std::string empty = s_Write(ids, eSerial_AsnText);
    // An empty list is still written, as a pair of braces with only a line break between them.
    EXPECT_NE(std::string::npos, empty.find("{\n}")) << empty;
    // held and written in ascending order, whatever the order read
    std::string text = "Tovin4-get-windowmasked-taxids-reply ::= { 10090, 9606 }";
    // The larger id stands first in the input; the sorted container puts 9606 in front, and the
    // text written below keeps that order.
    s_Read(text, eSerial_AsnText, ids);
    ASSERT_EQ(2u, ids.Get().size());
    EXPECT_EQ(9606, *ids.Get().begin());
    EXPECT_EQ("Tovin4-get-windowmasked-taxids-reply ::= {\n  9606,\n  10090\n}\n",
              s_Write(ids, eSerial_AsnText));
}

TEST(Tovin4Reply, StrategyEncodesAsARequest)
{
    CTovin4_request request;
    request.SetIdent("2.1+");
    request.SetBody().SetGet_request_info().SetRequest_id("R1");
    CTovin4_get_search_strategy_reply strategy;
    // The bytes of a request are decoded as a strategy reply, which works because both have the
    // same structure and binary data names no type.
    s_Read(s_Write(request, eSerial_AsnBinary), eSerial_AsnBinary, strategy);
    EXPECT_EQ("2.1+", strategy.GetIdent());
    EXPECT_EQ(s_Write(request, eSerial_AsnBinary),
              s_Write(strategy, eSerial_AsnBinary, CTovin4_request::GetTypeInfo()));
    // under its own name in text
    EXPECT_EQ(0u, s_Write(strategy, eSerial_AsnText).find("Tovin4-get-search-strategy-reply"));
}

TEST(Tovin4Archive, NewStateResetAndBlockOrder)
{
    CTovin4_archive archive;
    // Request and results count as set in a new archive because they are required members; the
    // optional messages do not.
    EXPECT_TRUE(archive.IsSetRequest());
    EXPECT_TRUE(archive.IsSetResults());
    EXPECT_FALSE(archive.IsSetMessages());

    CTovin4_simple_alignment simple;
    // The same holds one level down: the range record is present from the start, while its own
    // optional start is not set.
    EXPECT_TRUE(simple.IsSetFull_query_range());
    EXPECT_FALSE(simple.GetFull_query_range().IsSetStart());
    EXPECT_FALSE(simple.IsSetNum_identities());

    // ungapped first, as written; -1 marks missing statistics
    for (bool gapped : {false, true}) {
        CRef<CTovin4_ka_block> b(new CTovin4_ka_block);
        b->SetLambda(gapped ? 0.267 : -1);
        b->SetK(gapped ? 0.041 : -1);
        b->SetH(gapped ? 0.14 : -1);
        b->SetGapped(gapped);
        archive.SetResults().SetKa_blocks().push_back(b);
    }
    archive.SetRequest().SetBody().SetGet_request_info().SetRequest_id("Error");
    // Marks the list as set while it stays empty. The formats have to keep that apart from a list
    // that was never set, which the last check in the loop confirms.
    archive.SetMessages();
    // Each format must give back an equal archive, so a member that only one of them loses is
    // caught too.
    for (ESerialDataFormat f : {eSerial_AsnText, eSerial_AsnBinary, eSerial_Xml, eSerial_Json}) {
        CTovin4_archive back;
        s_Read(s_Write(archive, f), f, back);
        ASSERT_TRUE(back.Equals(archive)) << s_Write(archive, f);
        EXPECT_FALSE(back.GetResults().GetKa_blocks().front()->GetGapped());
        EXPECT_EQ(-1, back.GetResults().GetKa_blocks().front()->GetLambda());
        EXPECT_TRUE(back.IsSetMessages());
    }

    // The reference is taken before the reset on purpose. The equal addresses below show that
    // Reset clears the results in place and does not replace them, so a reference held by a caller
    // stays usable.
    CTovin4_get_search_results_reply& results = archive.SetResults();
    archive.Reset();
    EXPECT_EQ(&results, &archive.GetResults());
    EXPECT_FALSE(results.IsSetKa_blocks());
    // The request is still there after the reset, but its body has gone back to having no variant
    // selected.
    EXPECT_EQ(CTovin4_request_body::e_not_set, archive.GetRequest().GetBody().Which());
    EXPECT_FALSE(archive.IsSetMessages());
    // an empty results record is an empty sequence
    EXPECT_EQ("Tovin4-get-search-results-reply ::= {\n}\n", s_Write(results, eSerial_AsnText));
}
