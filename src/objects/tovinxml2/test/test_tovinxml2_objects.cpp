// The XML2 and JSON report objects: every type through the four formats,
// the registration order, the choices and the members held by reference,
// and the documents the reports are written as.

#include "../../seq/test/objects_fill.hpp"
#include "../../tovinxml/test/report_fixture.hpp"

#include <objects/tovinxml2/Err.hpp>
#include <objects/tovinxml2/Hit.hpp>
#include <objects/tovinxml2/HitDescr.hpp>
#include <objects/tovinxml2/Hsp.hpp>
#include <objects/tovinxml2/Iteration.hpp>
#include <objects/tovinxml2/Parameters.hpp>
#include <objects/tovinxml2/Range.hpp>
#include <objects/tovinxml2/Report.hpp>
#include <objects/tovinxml2/Results.hpp>
#include <objects/tovinxml2/Search.hpp>
#include <objects/tovinxml2/Statistics.hpp>
#include <objects/tovinxml2/Target.hpp>
#include <objects/tovinxml2/TovinOutput2.hpp>
#include <objects/tovinxml2/TovinXML2.hpp>
#include <objects/tovinxml2/report_site.hpp>
#include <objects/tovinxml2/tovinxml2__.hpp>
#include <serial/exception.hpp>
#include <serial/objostrjson.hpp>
#include <serial/objostrxml.hpp>

#include <gtest/gtest.h>

#include <fstream>

using namespace vorn;
using namespace vorn::objects;
using namespace vorn::objects::tovinxml2;

// Runs the module's types through the round trip, then checks the order in the generated
// registration source. The 14 that RoundTripModule must return equals the number of class names
// listed below, so a new type means changing both.
TEST(TovinXml2, EveryTypeInEveryFormatAndRegistrationOrder)
{
    // Registration comes before RoundTripModule because that helper is given just the module's
    // name and has to find the types through it.
    VORN_TovinOutput2_RegisterModuleClasses();
    EXPECT_EQ(objects_fill::RoundTripModule("VORN-TovinOutput2"), 14u);

    // Reads the generated source as text. If the file can't be opened the text is empty, and the
    // first ASSERT_NE below fails rather than passing on nothing.
    std::ifstream in(std::string(VORN_OBJECTS_GEN) + "/src/objects/tovinxml2/tovinxml2__.cpp");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t at = 0;
    // The expected order is the two document types first and then the remaining classes
    // alphabetically. The trailing "::" matters: without it a search for CHit would also stop at
    // CHitDescr.
    for (const char* cls : {"CTovinOutput2::", "CTovinXML2::", "CErr::", "CHit::",
                            "CHitDescr::", "CHsp::", "CIteration::", "CParameters::",
                            "CRange::", "CReport::", "CResults::", "CSearch::",
                            "CStatistics::", "CTarget::"}) {
        // Each search begins where the previous class was found, so a class that occurs only
        // before that point yields npos. The assertion ends the test there, since the later
        // searches would have no valid starting position.
        size_t next = text.find(cls, at);
        ASSERT_NE(next, std::string::npos) << cls << " out of order in\n" << text;
        at = next;
    }
}

// Compares addresses before and after Reset to show that the three parts of a report are cleared
// in place and not replaced, so a pointer taken earlier still refers to the report's current part.
TEST(TovinXml2, ReportHoldsItsPartsAcrossResets)
{
    CReport report;
    // The three parts count as set straight after construction, although the two that are choices
    // have no variant selected yet.
    ASSERT_TRUE(report.IsSetSearch_target() && report.IsSetParams() && report.IsSetResults());
    EXPECT_EQ(report.GetSearch_target().Which(), CTarget::e_not_set);
    EXPECT_EQ(report.GetResults().Which(), CResults::e_not_set);
    // Plain pointers are enough here because the report itself keeps the parts alive; they are
    // read again after Reset, which works only while the same objects stay in place.
    const CTarget* target = &report.GetSearch_target();
    const CParameters* params = &report.GetParams();
    const CResults* results = &report.GetResults();
    // Every part gets a value first, so that the checks after Reset can tell a cleared part from
    // one that was never touched.
    report.SetSearch_target().SetDb("dom");
    report.SetParams().SetCbs(2);
    report.SetResults().SetSearch();
    report.Reset();
    EXPECT_EQ(&report.GetSearch_target(), target);
    EXPECT_EQ(&report.GetParams(), params);
    EXPECT_EQ(&report.GetResults(), results);
    // These checks read through the old pointers. They show that the contents were cleared as well
    // as that the objects were kept.
    EXPECT_EQ(target->Which(), CTarget::e_not_set);
    EXPECT_FALSE(params->IsSetCbs());
    EXPECT_EQ(results->Which(), CResults::e_not_set);

    // An iteration also has its search part from construction, whereas the report and error parts
    // of CTovinOutput2 start out absent.
    CIteration it;
    ASSERT_TRUE(it.IsSetSearch());
    // a report may hold neither part, or both
    CTovinOutput2 empty;
    EXPECT_FALSE(empty.IsSetReport() || empty.IsSetError());
}

// Walks two choice types through switching, repeated setting, setting by reference and reading the
// wrong variant, checking after each step which objects are still held.
TEST(TovinXml2, Choices)
{
    CTarget target;
    target.SetSubjects().push_back("s1");
    // Selecting db discards the subjects list. Coming back to subjects at the end therefore gives
    // an empty list, without the "s1" pushed above.
    target.SetDb("dom");
    EXPECT_TRUE(target.IsDb());
    EXPECT_EQ(target.GetDb(), "dom");
    target.SetDb("pfam");
    EXPECT_EQ(target.GetDb(), "pfam");
    EXPECT_TRUE(target.SetSubjects().empty());

    CResults results;
    CRef<CIteration> it(new CIteration);
    results.SetIterations().push_back(it);
    // Switching to search must drop the iterations list along with its reference to the iteration,
    // which leaves the local CRef as the sole owner.
    CSearch& made = results.SetSearch();
    EXPECT_TRUE(it->ReferencedOnlyOnce());
    // Asking for the variant that is already selected returns the existing object. A fresh one
    // here would lose whatever had been filled in through the first reference.
    EXPECT_EQ(&results.SetSearch(), &made);
    CRef<CSearch> given(new CSearch);
    // An object passed in is shared and not copied, so the getter gives back the very same
    // address.
    results.SetSearch(*given);
    EXPECT_EQ(&results.GetSearch(), given.GetPointer());
    // Passing the object that is already held must leave it selected and alive, as the address
    // check after it confirms.
    results.SetSearch(*given);
    EXPECT_EQ(&results.GetSearch(), given.GetPointer());
    // Reset has to give up the reference to the shared search, after which only the local CRef
    // counts.
    results.Reset();
    EXPECT_TRUE(given->ReferencedOnlyOnce());

    // The case 0 leaves the choice unset and the case 3 selects tv2seq. In both, reading search
    // must throw, and the message must name the current state as well as the getter that was
    // called.
    for (int select : {0, 3}) {
        CResults r;
        if (select == 3) {
            r.SetTv2seq();
        }
        // ADD_FAILURE records a missing exception without leaving the loop, so the second case
        // still runs when the first one fails.
        try {
            r.GetSearch();
            ADD_FAILURE() << "no search selected, variant " << select;
        } catch (const CInvalidChoiceSelection& e) {
            EXPECT_NE(e.GetMsg().find(select ? "tv2seq" : "not set"), std::string::npos)
                << e.GetMsg();
            EXPECT_NE(e.GetMsg().find("GetSearch"), std::string::npos) << e.GetMsg();
        }
    }
}

namespace {

// Elements named by member alone, under the site's namespace.
const char* const kXml2Document = R"(<?xml version="1.0"?>
<TovinOutput2
    xmlns="http://rpstovin.invalid"
    xmlns:xs="http://www.w3.org/2001/XMLSchema-instance"
    xs:schemaLocation="http://rpstovin.invalid http://rpstovin.invalid/data_specs/schema_alt/VORN_TovinOutput2.xsd"
>
  <report>
    <Report>
      <program>rpstovin</program>
      <version>RPSTOVIN 2.7.1+</version>
      <reference>Reference text</reference>
      <search-target>
        <Target>
          <db>dom_small</db>
        </Target>
      </search-target>
      <params>
        <Parameters>
          <matrix>BLOSUM62</matrix>
          <expect>0.01</expect>
          <gap-open>11</gap-open>
          <gap-extend>1</gap-extend>
          <cbs>2</cbs>
        </Parameters>
      </params>
      <results>
        <Results>
          <search>
            <Search>
              <query-id>Query_1</query-id>
              <query-title>a protein</query-title>
              <query-len>80</query-len>
              <query-masking>
                <Range>
                  <from>0</from>
                  <to>4</to>
                </Range>
              </query-masking>
              <hits>
                <Hit>
                  <num>1</num>
                  <description>
                    <HitDescr>
                      <id>gnl|DOM|1</id>
                      <accession>1</accession>
                      <title>pfam00001, domain</title>
                    </HitDescr>
                  </description>
                  <len>60</len>
                  <hsps>
                    <Hsp>
                      <num>1</num>
                      <bit-score>45.5</bit-score>
                      <score>110</score>
                      <evalue>1.5e-07</evalue>
                      <identity>5</identity>
                      <positive>6</positive>
                      <query-from>3</query-from>
                      <query-to>9</query-to>
                      <query-strand>Plus</query-strand>
                      <hit-from>1</hit-from>
                      <hit-to>7</hit-to>
                      <hit-strand>Plus</hit-strand>
                      <align-len>7</align-len>
                      <gaps>0</gaps>
                      <qseq>MKVLAAG</qseq>
                      <hseq>MKVIAEG</hseq>
                      <midline>MKV+A G</midline>
                    </Hsp>
                  </hsps>
                </Hit>
              </hits>
              <stat>
                <Statistics>
                  <db-num>3000000000</db-num>
                  <db-len>5000000000</db-len>
                  <hsp-len>10</hsp-len>
                  <eff-space>350000000000</eff-space>
                  <kappa>0.041</kappa>
                  <lambda>0.267</lambda>
                  <entropy>0.14</entropy>
                </Statistics>
              </stat>
            </Search>
          </search>
        </Results>
      </results>
    </Report>
  </report>
</TovinOutput2>
)";

// Keys are the member names; the writer spells their "-" as "_".
const char* const kJsonDocument = R"({
  "TovinOutput2": {
    "report": {
      "program": "rpstovin",
      "version": "RPSTOVIN 2.7.1+",
      "reference": "Reference text",
      "search_target": {
        "db": "dom_small"
      },
      "params": {
        "matrix": "BLOSUM62",
        "expect": 0.01,
        "gap_open": 11,
        "gap_extend": 1,
        "cbs": 2
      },
      "results": {
        "search": {
          "query_id": "Query_1",
          "query_title": "a protein",
          "query_len": 80,
          "query_masking": [
            {
              "from": 0,
              "to": 4
            }
          ],
          "hits": [
            {
              "num": 1,
              "description": [
                {
                  "id": "gnl|DOM|1",
                  "accession": "1",
                  "title": "pfam00001, domain"
                }
              ],
              "len": 60,
              "hsps": [
                {
                  "num": 1,
                  "bit_score": 45.5,
                  "score": 110,
                  "evalue": 1.5e-07,
                  "identity": 5,
                  "positive": 6,
                  "query_from": 3,
                  "query_to": 9,
                  "query_strand": "Plus",
                  "hit_from": 1,
                  "hit_to": 7,
                  "hit_strand": "Plus",
                  "align_len": 7,
                  "gaps": 0,
                  "qseq": "MKVLAAG",
                  "hseq": "MKVIAEG",
                  "midline": "MKV+A G"
                }
              ]
            }
          ],
          "stat": {
            "db_num": 3000000000,
            "db_len": 5000000000,
            "hsp_len": 10,
            "eff_space": 350000000000,
            "kappa": 0.041,
            "lambda": 0.267,
            "entropy": 0.14
          }
        }
      }
    }
  }
}
)";

// The text stops right after the ">" of the root tag, with no newline, because the comparison cuts
// the document where the closing tag begins. The schema location is the same as in kXml2Document
// although the root element differs.
const char* const kXml2Head = R"(<?xml version="1.0"?>
<TovinXML2
    xmlns="http://rpstovin.invalid"
    xmlns:xs="http://www.w3.org/2001/XMLSchema-instance"
    xs:schemaLocation="http://rpstovin.invalid http://rpstovin.invalid/data_specs/schema_alt/VORN_TovinOutput2.xsd"
>)";

// Builds the report that both kXml2Document and kJsonDocument describe. A value changed here has
// to be changed in both texts, since they are compared character by character.
CRef<CTovinOutput2> s_SmallReport(void)
{
    CRef<CTovinOutput2> out(new CTovinOutput2);
    // SetReport creates the part inside the output object, so this reference stays valid as long
    // as that object does.
    CReport& report = out->SetReport();
    report.SetProgram("rpstovin");
    report.SetVersion("RPSTOVIN 2.7.1+");
    report.SetReference("Reference text");
    report.SetSearch_target().SetDb("dom_small");
    report.SetParams().SetMatrix("BLOSUM62");
    report.SetParams().SetExpect(0.01);
    report.SetParams().SetGap_open(11);
    report.SetParams().SetGap_extend(1);
    report.SetParams().SetCbs(2);
    // SetSearch selects the variant of the results, which is why the documents show a search
    // element directly under the results and no list of iterations.
    CSearch& search = report.SetResults().SetSearch();
    search.SetQuery_id("Query_1");
    search.SetQuery_title("a protein");
    search.SetQuery_len(80);
    CRef<CRange> mask(new CRange);
    mask->SetFrom(0);
    mask->SetTo(4);
    search.SetQuery_masking().push_back(mask);
    CRef<CHit> hit(new CHit);
    hit->SetNum(1);
    CRef<CHitDescr> descr(new CHitDescr);
    descr->SetId("gnl|DOM|1");
    descr->SetAccession("1");
    descr->SetTitle("pfam00001, domain");
    hit->SetDescription().push_back(descr);
    hit->SetLen(60);
    // The fixture supplies the scores, coordinates and aligned strings seen in the documents; the
    // two strands are the members added here.
    CRef<CHsp> hsp = report_fixture::SmallHsp<CHsp>();
    hsp->SetQuery_strand("Plus");
    hsp->SetHit_strand("Plus");
    hit->SetHsps().push_back(hsp);
    search.SetHits().push_back(hit);
    // both totals beyond 32 bits here
    report_fixture::SmallStatistics(search.SetStat(), 3000000000LL, 350000000000LL);
    return out;
}

/// A whole XML2 document: standard element names, the site's namespace and
/// schema.
std::string s_XmlDocument(const CSerialObject& object)
{
    std::ostringstream text;
    {
        // The inner block destroys the writer before the text is read, so that output it still
        // buffers reaches the string stream. With eNoOwnership the writer leaves that stream alone
        // when it goes.
        CObjectOStreamXml xml(text, eNoOwnership);
        xml.SetEncoding(eEnc_Ascii);
        xml.SetVerifyData(eSerialVerifyData_No);
        xml.SetReferenceSchema(true);
        xml.SetUseSchemaLocation(true);
        xml.SetEnforcedStdXml(true);
        // The prefix must end in a slash, because the schema's file name is put straight after it:
        // the site, then "/data_specs/schema_alt/", then "VORN_TovinOutput2.xsd".
        xml.SetDTDFilePrefix(std::string(kTovinReportSite) + "/data_specs/schema_alt/");
        xml.SetDefaultSchemaNamespace(kTovinReportSite);
        // Taking the type information from the object itself lets one helper write both
        // CTovinOutput2 and CTovinXML2 through their common base.
        xml.Write(&object, object.GetThisTypeInfo());
    }
    return text.str();
}

} // namespace

// Writes one small report as XML and as JSON and compares the whole texts, then checks the opening
// that a list of reports begins with.
TEST(TovinXml2, ReportDocuments)
{
    CRef<CTovinOutput2> report = s_SmallReport();
    EXPECT_EQ(s_XmlDocument(*report), kXml2Document);

    std::ostringstream json;
    {
        // As with the XML writer, the block ends the JSON writer's life before its stream is read.
        CObjectOStreamJson out(json, eNoOwnership);
        out.SetDefaultStringEncoding(eEnc_Ascii);
        out.Write(report.GetPointer(), report->GetThisTypeInfo());
    }
    EXPECT_EQ(json.str(), kJsonDocument);

    // the opening of a document of several reports is what stands before
    // the closing tag of an empty list
    std::string head = s_XmlDocument(CTovinXML2());
    // Everything before the closing tag is the opening. The assertion guards the substr below,
    // which would otherwise take the whole text when the tag is absent.
    size_t close = head.find("</TovinXML2>");
    ASSERT_NE(close, std::string::npos) << head;
    EXPECT_EQ(head.substr(0, close), kXml2Head);
}
