// The XML report objects: every type through the four formats, the
// registration order, members held by reference across resets, and the
// document the report writes.

#include "../../seq/test/objects_fill.hpp"
#include "report_fixture.hpp"

#include <objects/tovinxml/Hit.hpp>
#include <objects/tovinxml/Hsp.hpp>
#include <objects/tovinxml/Iteration.hpp>
#include <objects/tovinxml/Parameters.hpp>
#include <objects/tovinxml/Statistics.hpp>
#include <objects/tovinxml/TovinOutput.hpp>
#include <objects/tovinxml/tovinxml__.hpp>
#include <objects/tovinxml2/report_site.hpp>
#include <serial/objostrxml.hpp>

#include <gtest/gtest.h>

#include <fstream>

using namespace vorn;
using namespace vorn::objects;

// Checks the report module at three levels: its types as a group, the ownership of members held by
// reference, and the finished XML text. The first test registers the module, sends its six types
// through the shared round trip and then reads the generated source to check the order in which
// the classes appear. The last one builds a small report in memory and compares the writer's
// output with a literal document, so the builder and the literal must be changed together.
TEST(TovinXml, EveryTypeInEveryFormatAndRegistrationOrder)
{
    VORN_TovinOutput_RegisterModuleClasses();
    EXPECT_EQ(objects_fill::RoundTripModule("VORN-TovinOutput"), 6u);

    // The check works on the source text, not on the running registry. If the file cannot be
    // opened, the text is empty and the first class name already fails.
    std::ifstream in(std::string(VORN_OBJECTS_GEN) + "/src/objects/tovinxml/tovinxml__.cpp");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t at = 0;
    for (const char* cls : {"CTovinOutput::", "CHit::", "CHsp::", "CIteration::",
                            "CParameters::", "CStatistics::"}) {
        // Each search starts where the previous name was found, so a class that appears only
        // before its predecessor is not found and the test stops.
        size_t next = text.find(cls, at);
        ASSERT_NE(next, std::string::npos) << cls << " out of order in\n" << text;
        at = next;
    }
}

// Compares addresses and reference counts, not just values, to tell an object that was reset in
// place from one that was replaced or released.
TEST(TovinXml, MembersHeldByReference)
{
    // the parameters are mandatory: present from the start, kept (reset) by
    // every reset
    CRef<CTovinOutput> out(new CTovinOutput);
    ASSERT_TRUE(out->IsSetParam());
    EXPECT_FALSE(out->IsSetMqstat());
    // This extra reference keeps the original parameters alive, so the address comparisons below
    // stay meaningful even if a reset were to install a new object.
    CRef<CParameters> param(&out->SetParam());
    param->SetExpect(10);
    param->SetMatrix("BLOSUM62");
    out->SetQuery_len(120);
    out->ResetParam();
    EXPECT_EQ(&out->GetParam(), param.GetPointer());
    EXPECT_FALSE(param->IsSetMatrix());
    EXPECT_FALSE(param->IsSetExpect());
    // Resetting the whole report clears its plain members, such as the query length, yet keeps the
    // same parameters object.
    out->Reset();
    EXPECT_EQ(&out->GetParam(), param.GetPointer());
    EXPECT_FALSE(out->IsSetQuery_len());

    // optional statistics: shared when given, made on first use, released
    // by a reset while another holder keeps them
    CStatistics& made = out->SetMqstat();
    // The second call must return the object made by the first, otherwise values set through one
    // call would be lost at the next.
    EXPECT_EQ(&out->SetMqstat(), &made);
    CRef<CStatistics> stat(new CStatistics);
    // The report now drops the statistics it made itself. The plain reference to them above holds
    // no count, so it must not be used from here on.
    out->SetMqstat(*stat);
    EXPECT_EQ(&out->GetMqstat(), stat.GetPointer());
    // Two holders at this point: the local reference and the report.
    EXPECT_FALSE(stat->ReferencedOnlyOnce());
    // Giving the same object again must leave the count balanced; a reference taken twice and
    // released once would fail the check after the reset.
    out->SetMqstat(*stat);
    out->ResetMqstat();
    EXPECT_TRUE(stat->ReferencedOnlyOnce());

    CIteration it;
    CRef<CHit> hit(new CHit);
    it.SetHits().push_back(hit);
    it.SetStat(*stat);
    // The iteration shares the hit through its list and the statistics directly. One reset has to
    // release both, leaving the local references as the sole holders.
    it.Reset();
    EXPECT_FALSE(it.IsSetHits());
    EXPECT_FALSE(it.IsSetStat());
    EXPECT_TRUE(hit->ReferencedOnlyOnce() && stat->ReferencedOnlyOnce());
}

namespace {

// Elements named by type and member; the one query, one hit, one HSP.
const char* const kReportDocument = R"(<?xml version="1.0"?>
<!DOCTYPE TovinOutput PUBLIC "-//VORN//VORN TovinOutput/EN" "http://rpstovin.invalid/dtd/VORN_TovinOutput.dtd">
<TovinOutput>
  <TovinOutput_program>rpstovin</TovinOutput_program>
  <TovinOutput_version>RPSTOVIN 2.7.1+</TovinOutput_version>
  <TovinOutput_reference>Reference text</TovinOutput_reference>
  <TovinOutput_db>dom_small</TovinOutput_db>
  <TovinOutput_query-ID>Query_1</TovinOutput_query-ID>
  <TovinOutput_query-def>a protein</TovinOutput_query-def>
  <TovinOutput_query-len>80</TovinOutput_query-len>
  <TovinOutput_param>
    <Parameters>
      <Parameters_matrix>BLOSUM62</Parameters_matrix>
      <Parameters_expect>0.01</Parameters_expect>
      <Parameters_gap-open>11</Parameters_gap-open>
      <Parameters_gap-extend>1</Parameters_gap-extend>
      <Parameters_filter>F</Parameters_filter>
    </Parameters>
  </TovinOutput_param>
  <TovinOutput_iterations>
    <Iteration>
      <Iteration_iter-num>1</Iteration_iter-num>
      <Iteration_query-ID>Query_1</Iteration_query-ID>
      <Iteration_query-def>a protein</Iteration_query-def>
      <Iteration_query-len>80</Iteration_query-len>
      <Iteration_hits>
        <Hit>
          <Hit_num>1</Hit_num>
          <Hit_id>gnl|DOM|1</Hit_id>
          <Hit_def>pfam00001, domain</Hit_def>
          <Hit_accession>1</Hit_accession>
          <Hit_len>60</Hit_len>
          <Hit_hsps>
            <Hsp>
              <Hsp_num>1</Hsp_num>
              <Hsp_bit-score>45.5</Hsp_bit-score>
              <Hsp_score>110</Hsp_score>
              <Hsp_evalue>1.5e-07</Hsp_evalue>
              <Hsp_query-from>3</Hsp_query-from>
              <Hsp_query-to>9</Hsp_query-to>
              <Hsp_hit-from>1</Hsp_hit-from>
              <Hsp_hit-to>7</Hsp_hit-to>
              <Hsp_identity>5</Hsp_identity>
              <Hsp_positive>6</Hsp_positive>
              <Hsp_gaps>0</Hsp_gaps>
              <Hsp_align-len>7</Hsp_align-len>
              <Hsp_qseq>MKVLAAG</Hsp_qseq>
              <Hsp_hseq>MKVIAEG</Hsp_hseq>
              <Hsp_midline>MKV+A G</Hsp_midline>
            </Hsp>
          </Hit_hsps>
        </Hit>
      </Iteration_hits>
      <Iteration_stat>
        <Statistics>
          <Statistics_db-num>2</Statistics_db-num>
          <Statistics_db-len>5000000000</Statistics_db-len>
          <Statistics_hsp-len>10</Statistics_hsp-len>
          <Statistics_eff-space>3500000000</Statistics_eff-space>
          <Statistics_kappa>0.041</Statistics_kappa>
          <Statistics_lambda>0.267</Statistics_lambda>
          <Statistics_entropy>0.14</Statistics_entropy>
        </Statistics>
      </Iteration_stat>
    </Iteration>
  </TovinOutput_iterations>
</TovinOutput>
)";

// Builds the report that the literal document above spells out, with one iteration, one hit and
// one HSP. The report's own statistics are left unset, so they have no element in the document;
// those present belong to the iteration.
CRef<CTovinOutput> s_SmallReport(void)
{
    CRef<CTovinOutput> out(new CTovinOutput);
    out->SetProgram("rpstovin");
    out->SetVersion("RPSTOVIN 2.7.1+");
    out->SetReference("Reference text");
    out->SetDb("dom_small");
    out->SetQuery_ID("Query_1");
    out->SetQuery_def("a protein");
    out->SetQuery_len(80);
    // SetParam without an argument returns the parameters the report already holds, so the five
    // calls fill one object.
    out->SetParam().SetMatrix("BLOSUM62");
    out->SetParam().SetExpect(0.01);
    out->SetParam().SetGap_open(11);
    out->SetParam().SetGap_extend(1);
    out->SetParam().SetFilter("F");

    CRef<CIteration> it(new CIteration);
    it->SetIter_num(1);
    it->SetQuery_ID("Query_1");
    it->SetQuery_def("a protein");
    it->SetQuery_len(80);
    CRef<CHit> hit(new CHit);
    hit->SetNum(1);
    hit->SetId("gnl|DOM|1");
    hit->SetDef("pfam00001, domain");
    hit->SetAccession("1");
    hit->SetLen(60);
    // The HSP values come from the shared fixture, so a change there must be repeated in the
    // literal document.
    CRef<CHsp> hsp = report_fixture::SmallHsp<CHsp>();
    hit->SetHsps().push_back(hsp);
    it->SetHits().push_back(hit);
    // SetStat makes the statistics on first use and the fixture fills them. The effective search
    // space is passed as the floating-point 3.5e+09 and is expected in the text as 3500000000,
    // without an exponent; the database length of 5000000000 would not fit in 32 bits.
    report_fixture::SmallStatistics(it->SetStat(), 2, 3.5e+09);
    out->SetIterations().push_back(it);
    return out;
}

} // namespace

TEST(TovinXml, ReportDocument)
{
    // the writer's settings for the report: plain ASCII, unset members left
    // out, a document type on the site's "/dtd/"
    std::ostringstream text;
    {
        // The writer does not own the string stream, which is read after the writer is gone. The
        // inner block destroys the writer first, so that anything it still buffers reaches the
        // stream before the comparison.
        CObjectOStreamXml xml(text, eNoOwnership);
        xml.SetEncoding(eEnc_Ascii);
        xml.SetVerifyData(eSerialVerifyData_No);
        xml.SetReferenceDTD(true);
        // The writer completes this prefix with the module's DTD file name, giving the second
        // quoted string of the document type line.
        xml.SetDTDFilePrefix(std::string(kTovinReportSite) + "/dtd/");
        CRef<CTovinOutput> out = s_SmallReport();
        xml.Write(out.GetPointer(), out->GetThisTypeInfo());
    }
    // The whole text is compared, so indentation, element order, number formatting and the final
    // line break all count.
    EXPECT_EQ(text.str(), kReportDocument);
}
