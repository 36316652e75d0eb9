// The lineage and taxonomy reports over a small tree that a local taxonomy
// service serves: root 1 - 3 - 5 - {10, 11}.  The expected reports are
// written out by hand from the built-in templates.

#include "format_fixtures.hpp"
#include "../../../objects/taxon1/test/tax_service.hpp"

#include <objtools/align_format/tax_format.hpp>

using vorn_test::CEnvSetting;
using vorn_test::CTaxService;
using vorn_test::STaxNode;

namespace {

const std::vector<STaxNode> kTree = {
    {3, 1, "Cellular", ""},
    {5, 3, "Genus five", "fives"},
    {10, 5, "Five ten", ""},
    {11, 5, "Five eleven", ""},
};

void s_PutBE32(std::string& out, unsigned v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out += char((v >> shift) & 0xff);
}

// The database's taxonomy names of 10 and 11, in a directory on the
// database path; it is read once per process, so it stays for all tests.
void s_WriteTaxNames(void)
{
    static std::string dir;
    if ( !dir.empty() )
        return;
    char tmpl[] = "/tmp/tax_reports_XXXXXX";
    dir = mkdtemp(tmpl);
    const std::vector<std::pair<int, std::string>> records = {
        {5, "Genus five\t\tdb five\tk"},
        {10, "Five ten\tten\tdb ten\tk"},
        {11, "Five eleven\t\tdb eleven\tk"}};
    std::string index, data;
    s_PutBE32(index, 0x8739);
    s_PutBE32(index, unsigned(records.size()));
    index.append(16, '\0');
    for (const auto& r : records) {
        s_PutBE32(index, unsigned(r.first));
        s_PutBE32(index, unsigned(data.size()));
        data += r.second;
    }
    std::ofstream(dir + "/taxdb.xti", std::ios::binary) << index;
    std::ofstream(dir + "/taxdb.xtd", std::ios::binary) << data;
    setenv("TOVINDB", dir.c_str(), 1);
}

CRef<CSeq_align> s_Hit(int oid, int bits, int evalue_exp)
{
    return ReadAsn<CSeq_align>(
        "Seq-align ::= { type partial, dim 2, score { { id str \"e_value\", value real { 1, 10, " +
        std::to_string(evalue_exp) + " } }, { id str \"bit_score\", value real { " +
        std::to_string(bits) + ", 10, 0 } } }, segs denseg { dim 2, numseg 1, ids { local str "
        "\"q\", general { db \"TV_ORD_ID\", tag id " + std::to_string(oid) +
        " } }, starts { 0, 0 }, lens { 4 } } }");
}

// Subjects 1 and 3 of organism 10, 2 of organism 11, 4 of organism 5;
// the hits name them in the order given.
struct SHits {
    explicit SHits(const std::vector<int>& oids)
    {
        s_WriteTaxNames();
        (*scope).AddTopLevelSeqEntry(*Subject(1, "ACDE", {{"Alpha <one>", 10}}));
        (*scope).AddTopLevelSeqEntry(*Subject(2, "ACDE", {{"Beta two", 11}}));
        (*scope).AddTopLevelSeqEntry(*Subject(3, "ACDE", {{"Gamma three", 10}}));
        (*scope).AddTopLevelSeqEntry(*Subject(4, "ACDE", {{"Delta four", 5}}));
        scope.Add("q", "ACDE");
        int bits = 60;
        for (int oid : oids) {
            hits.Set().push_back(s_Hit(oid, bits, -bits / 3));
            bits -= 10;
        }
    }
    CSeqScope scope;
    CSeq_align_set hits;
};

const std::string kBrowser = "https://taxonomy.example.org/Taxonomy/Browser/brestol.cgi";

// A row of a kept node without hit lines of its own.
std::string s_TaxHeaderRow(const std::string& depth, int taxid, const std::string& name,
                           int hits, int orgs)
{
    const std::string id = std::to_string(taxid);
    return "<tr><td>" + depth + "<a href=\"//" + kBrowser + "?id=" + id +
           "\" title=\"Show taxonomy info for " + name + " (taxid " + id +
           ")\" target=\"lnktx0\">" + name + "</a></td><td>" + std::to_string(hits) +
           "</td><td>" + std::to_string(orgs) + "</td><td>" + name + " sequences</td></tr>";
}

// A row of a result organism: its first hit line's title closes it.
std::string s_TaxRow(const std::string& depth, int taxid, const std::string& name, int hits,
                     int orgs, const std::string& title)
{
    std::string row = s_TaxHeaderRow(depth, taxid, name, hits, orgs);
    return row.replace(row.rfind(name + " sequences"), name.size() + 10, title);
}

const std::string kTaxTable =
    "<table><caption><h2>Taxonomy Report</h2><caption><tr><th>Taxonomy</th><th>Number of "
    "hits</th><th>Number of organisms</th><th>Description</th></tr>";

std::string s_TovinLink(int taxid, const std::string& name)
{
    const std::string id = std::to_string(taxid);
    return "<a href=\"" + kBrowser + "?id=" + id + "\" target=\"lnktx0\" title=\"Show "
           "taxonomy info for " + name + " (taxid " + id + ")\">" + name + "</a>";
}

const std::string kLineageTable =
    "<table><caption><h2>Linage Report</h2><caption><tr><th>Organism</th><th>Tovin "
    "Name</th><th>Score</th><th>Number of Hits</th><th>Description</th></tr>";

std::string s_LineageHeaderRow(const std::string& depth, int taxid, const std::string& name,
                               const std::string& tovin_link)
{
    const std::string id = std::to_string(taxid);
    return "<tr><td>" + depth + "<a href=\"//" + kBrowser + "?id=" + id +
           "\" title=\"Show taxonomy info for " + name + " (taxid " + id +
           ")\" target=\"lnktx0\">" + name + "</a><td>" + tovin_link +
           "</td><td colspan =\"3\"></td></tr>";
}

std::string s_LineageRow(const std::string& depth, int taxid, const std::string& name,
                         const std::string& tovin_link, const std::string& score, int hits,
                         const std::string& accs, const std::string& title)
{
    const std::string id = std::to_string(taxid);
    return "<tr><td>" + depth + "<a href=\"//" + kBrowser + "?id=" + id +
           "\" title=\"Show taxonomy info for " + name + " (taxid " + id +
           ")\" target=\"lnktx0\">" + name + "</a></td><td>" + tovin_link + "</td><td>" +
           score + "</td><td><a href=\"#" + id + "\" title=\"Show organism report for " +
           name + "\">" + std::to_string(hits) + "</a></td><td><a title=\"Show report for " +
           accs + " " + title + "\" target=\"lnktx0\" href=\"https://sequence.example.org/"
           "protein/0?report=velbrin&amp;log$=taxrep&amp;RID=0\">" + title + "</a></td></tr>";
}

}  // namespace

// 10 and 11 meet at 5; the chain 3 and the root above it are dropped.  The
// child loaded last comes first in the tree, so 11 is visited before 10.
TEST(TaxReports, TwoLeavesMeetAtTheirGenus)
{
    CLinkConfigDir config;
    CTaxService service(kTree);
    SHits h({1, 2, 3});
    CTaxFormat report(h.hits, *h.scope, CTaxFormat::eHtml, true, 100);
    std::ostringstream tax;
    report.DisplayTaxonomyReport(tax);
    EXPECT_EQ(kTaxTable + s_TaxHeaderRow("", 5, "Genus five", 3, 2) +
                  s_TaxRow(".", 10, "Five ten", 2, 1, "Alpha &lt;one&gt;") +
                  s_TaxRow(".", 11, "Five eleven", 1, 1, "Beta two") + "</table>",
              tax.str());

    // Equal lineage strings keep the order of the results.
    std::ostringstream lineage;
    report.DisplayLineageReport(lineage);
    const std::string fives = s_TovinLink(5, "fives");
    EXPECT_EQ(kLineageTable + s_LineageHeaderRow("", 5, "Genus five", fives) +
                  s_LineageRow(".", 10, "Five ten", fives, "60.0", 2, "1, 3",
                               "Alpha &lt;one&gt;") +
                  s_LineageRow(".", 11, "Five eleven", fives, "50.0", 1, "2", "Beta two") +
                  "</table>",
              lineage.str());

    // Written again from the same data.
    std::ostringstream again;
    report.DisplayTaxonomyReport(again);
    EXPECT_EQ(tax.str(), again.str());
}

// 5 has hit lines of its own and a child with hit lines: 3 counts it twice
// and stays, the root is dropped.
TEST(TaxReports, AnOrganismAboveAnother)
{
    CLinkConfigDir config;
    CTaxService service(kTree);
    SHits h({4, 1});
    CTaxFormat report(h.hits, *h.scope, CTaxFormat::eHtml, false, 100);
    std::ostringstream tax;
    report.DisplayTaxonomyReport(tax);
    EXPECT_EQ(kTaxTable + s_TaxHeaderRow("", 3, "Cellular", 2, 2) +
                  s_TaxRow(".", 5, "Genus five", 1, 2, "Delta four") +
                  s_TaxRow("..", 10, "Five ten", 1, 1, "Alpha &lt;one&gt;") + "</table>",
              tax.str());

    // Both share 3 with the first organism's lineage; 3 has no group name.
    std::ostringstream lineage;
    report.DisplayLineageReport(lineage);
    const std::string fives = s_TovinLink(5, "fives");
    EXPECT_EQ(kLineageTable + s_LineageHeaderRow("", 3, "Cellular", s_TovinLink(0, "")) +
                  s_LineageRow(".", 5, "Genus five", fives, "60.0", 1, "4", "Delta four") +
                  s_LineageRow(".", 10, "Five ten", fives, "50.0", 1, "1",
                               "Alpha &lt;one&gt;") +
                  "</table>",
              lineage.str());
}

TEST(TaxReports, NoServiceToBeHad)
{
    CLinkConfigDir config;
    CEnvSetting name("NI_TAXONOMY_SERVICE_NAME", "TAXNOWHERE");
    SHits h({1});
    const std::string kMessage = "Cannot connect to tax server. Not connected to Taxonomy service";
    try {
        CTaxFormat report(h.hits, *h.scope, CTaxFormat::eHtml, true, 100);
        ADD_FAILURE() << "no exception";
    } catch (const CException& e) {
        EXPECT_EQ(kMessage, e.GetMsg());
    }
    // Without a client at construction the first report opens it; the
    // next finds the client there, and not alive.
    CTaxFormat report(h.hits, *h.scope, CTaxFormat::eHtml, false, 100);
    const std::string messages[] = {kMessage, "Taxonomic load was not successfull."};
    for (int which = 0; which < 2; ++which) {
        std::ostringstream out;
        try {
            if (which == 0)
                report.DisplayTaxonomyReport(out);
            else
                report.DisplayLineageReport(out);
            ADD_FAILURE() << "no exception";
        } catch (const CException& e) {
            EXPECT_EQ(messages[which], e.GetMsg());
        }
        EXPECT_EQ("", out.str());
    }
}

TEST(TaxReports, NoOrganismsFailTheLoad)
{
    CLinkConfigDir config;
    CTaxService service(kTree);
    SHits h({});
    CTaxFormat report(h.hits, *h.scope, CTaxFormat::eHtml, true, 100);
    std::ostringstream out;
    try {
        report.DisplayTaxonomyReport(out);
        ADD_FAILURE() << "no exception";
    } catch (const CException& e) {
        EXPECT_EQ("Taxonomic load was not successfull.", e.GetMsg());
    }
}

// The service has merged 11 into another id: the organism and its hit
// lines follow the current id.
TEST(TaxReports, MergedIdsFollowTheCurrentId)
{
    CLinkConfigDir config;
    std::vector<STaxNode> tree = kTree;
    tree.push_back({12, 5, "Five twelve", ""});
    CTaxService service(tree);
    int merged_into = 12;
    service.SetHook([&merged_into](const CTaxService::TReq& req, CTaxService::TResp& resp) {
        if ( !req.IsTaxalineage()  ||  req.GetTaxalineage() != 11 )
            return false;
        for (int id : {merged_into, 5, 3, 1}) {
            CRef<CTaxon1_name> rec(new CTaxon1_name);
            rec->SetTaxid(id);
            rec->SetCde(0x105);
            rec->SetOname(id == 12 ? "Five twelve" : id == 10 ? "Five ten"
                          : id == 5 ? "Genus five" : id == 3 ? "Cellular" : "root");
            if (id == 5)
                rec->SetUname("fives");
            resp.SetTaxalineage().push_back(rec);
        }
        return true;
    });
    {
        SHits h({1, 2, 3});
        CTaxFormat report(h.hits, *h.scope, CTaxFormat::eHtml, true, 100);
        std::ostringstream tax;
        report.DisplayTaxonomyReport(tax);
        EXPECT_EQ(kTaxTable + s_TaxHeaderRow("", 5, "Genus five", 3, 2) +
                      s_TaxRow(".", 10, "Five ten", 2, 1, "Alpha &lt;one&gt;") +
                      s_TaxRow(".", 12, "Five twelve", 1, 1, "Beta two") + "</table>",
                  tax.str());
    }
    // The client says good-bye when the report goes.
    EXPECT_EQ(CTaxService::TReq::e_Fini, service.Requests().back());

    // Two result ids that resolve to one organism: it takes the hit lines
    // of both and is listed once.
    merged_into = 10;
    SHits h({1, 2, 3});
    CTaxFormat report(h.hits, *h.scope, CTaxFormat::eHtml, true, 100);
    std::ostringstream tax, org;
    report.DisplayTaxonomyReport(tax);
    EXPECT_EQ(kTaxTable + s_TaxRow("", 10, "Five ten", 3, 1, "Alpha &lt;one&gt;") + "</table>",
              tax.str());
    report.DisplayOrgReport(org);
    for (const char* title : {"Alpha &lt;one&gt;", "Beta two", "Gamma three"})
        EXPECT_NE(std::string::npos, org.str().find(title)) << title;
    EXPECT_EQ(std::string::npos, org.str().find("taxid 11"));
}

// An organism the service has no node for: the load goes on once another
// has loaded; the organism has no row in the tree and is listed without a
// lineage, its hit lines kept.  The service's names are data like others.
TEST(TaxReports, AnOrganismOutsideTheTree)
{
    CLinkConfigDir config;
    CTaxService service({kTree[0], kTree[1], {10, 5, "Five <ten>", ""}});
    SHits h({1, 2});
    CTaxFormat report(h.hits, *h.scope, CTaxFormat::eHtml, true, 100);
    std::ostringstream tax, lineage;
    report.DisplayTaxonomyReport(tax);
    report.DisplayLineageReport(lineage);
    const std::string ten = "Five &lt;ten&gt;";
    EXPECT_EQ(kTaxTable + s_TaxRow("", 10, ten, 1, 1, "Alpha &lt;one&gt;") + "</table>",
              tax.str());
    EXPECT_EQ(kLineageTable +
                  s_LineageRow("", 10, ten, s_TovinLink(5, "fives"), "60.0", 1, "1",
                               "Alpha &lt;one&gt;") +
                  s_LineageRow("", 11, "Five eleven", s_TovinLink(0, "db eleven"), "50.0", 1,
                               "2", "Beta two") +
                  "</table>",
              lineage.str());
}
