// Link lists of subjects and their linkouts.

#include "format_fixtures.hpp"

#include <objects/tovindl/Tovin_def_line.hpp>

#include <gtest/gtest.h>

#include <map>

namespace {

// The expected links that come from the configuration are built on this prefix; each test that
// compares them creates a CLinkConfigDir first.
const std::string kWeb = "https://www.example.org";

// Linkout bits by gi.
class CBitsByGi : public ILinkoutDB
{
public:
    explicit CBitsByGi(std::map<int, int> bits) : m_Bits(std::move(bits)) {}
    // Checks that the build name given to the link functions arrives here unchanged. The count()
    // test keeps operator[] from adding an entry for an unknown gi, which simply has no bits.
    int GetLinkoutBits(int gi, const std::string& build) override
    {
        EXPECT_EQ(build, "B1");
        return m_Bits.count(gi) ? m_Bits[gi] : 0;
    }
    // Lookup by id finds nothing, so any linkout seen in these tests came from a gi.
    int GetLinkoutBitsById(const CSeq_id&, const std::string&) override { return 0; }

private:
    std::map<int, int> m_Bits;
};

// A definition line with a single id, so a hit with several gis is made of several lines.
CRef<CTovin_def_line> Line(const std::string& id)
{
    CRef<CTovin_def_line> line(new CTovin_def_line);
    line->SetSeqid().push_back(CRef<CSeq_id>(new CSeq_id(id)));
    line->SetTitle("t");
    return line;
}

std::list<CRef<CTovin_def_line>> Lines(std::initializer_list<const char*> ids)
{
    std::list<CRef<CTovin_def_line>> lines;
    for (const char* id : ids) {
        lines.push_back(Line(id));
    }
    return lines;
}

// Several fixed values can be seen again in the links: request id R as the RID and in the target
// lnkR, and the 2 as tovin_rank. A gi of 0 means that the subject has none.
U::SSeqURLInfo Info(int gi, const std::string& acc, const std::string& type = "")
{
    return U::SSeqURLInfo("", type, false, "nr", "R", 1, gi, acc, 0, 2, false, false);
}

// The text links of a hit's definition lines in a linkout order.
std::list<std::string> TextLinks(const std::list<CRef<CTovin_def_line>>& lines, ILinkoutDB* db,
                                 std::string order, bool is_na = false,
                                 const std::string& domain_rid = "C1")
{
    std::string database = "nr";
    std::string user_url;
    std::string precomputed = "P";
    return U::GetFullLinkoutUrl(lines, "R", domain_rid, "", is_na, false, true, 3, order, 0,
                                database, 0, user_url, precomputed, db, "B1");
}

}  // namespace

TEST(LinkLists, FlatFileLinks)
{
    CLinkConfigDir dir;
    // Without a gi there is no flat file to point to, so the list is empty rather than holding a
    // broken link.
    U::SSeqURLInfo none = Info(0, "NP_1.1");
    EXPECT_TRUE(U::GetGiLinksList(&none).empty());

    const std::string page = kWeb + "/protein/5?report=velbrin&log$=prottop&tovin_rank=2&RID=R";
    struct SCase {
        const char* built;
        bool hsp;
        std::string link;
    };
    // A ready-made address is used only if it already asks for the velbrin report; "elsewhere" is
    // replaced by the configured page. With the region flag, the link gets from and to
    // placeholders, which are left in the text as they are, and the title speaks of positions.
    const SCase cases[] = {
        {"elsewhere", false,
         "<a href=\"" + page + "\" class=\"\" target=\"lnkR\" title=\"Show velbrin report for "
                               "NP_1.1\">Morvask</a>"},
        {"u?report=velbrin", false,
         "<a href=\"u?report=velbrin\" class=\"\" target=\"lnkR\" title=\"Show velbrin report "
         "for NP_1.1\">Morvask</a>"},
        {"", true,
         "<a href=\"" + page + "&from=<@fromHSP@>&to=<@toHSP@>\" class=\"\" target=\"lnkR\" "
                               "title=\"Aligned region spanning positions <@fromHSP@> to "
                               "<@toHSP@> on NP_1.1\">Morvask</a>"},
    };
    for (const SCase& c : cases) {
        U::SSeqURLInfo info = Info(5, "NP_1.1");
        // The address is set after construction because Info() has no parameter for it.
        info.builtUrl = c.built;
        const std::list<std::string> links = U::GetGiLinksList(&info, c.hsp);
        ASSERT_EQ(links.size(), 1u) << c.built;
        EXPECT_EQ(links.front(), c.link) << c.built;
    }
    // The sequence links add the graphics link.
    U::SSeqURLInfo info = Info(5, "NP_1.1");
    const std::list<std::string> links = U::GetSeqLinksList(&info);
    ASSERT_EQ(links.size(), 2u);
    EXPECT_NE(links.back().find(">Graphics</a>"), std::string::npos);
}

TEST(LinkLists, ServiceLinksByKind)
{
    CLinkConfigDir dir;
    CSeqScope scope;
    const CSeq_id any("lcl|x");
    struct SCase {
        int gi;
        const char* type;
        const char* built;
        std::vector<std::string> texts;
    };
    // A gi brings the Morvask link. Otherwise the kind decides what follows Graphics, and an
    // unknown kind such as "other" adds nothing.
    const SCase cases[] = {
        {5, "", "", {"Morvask", "Graphics"}},
        // Trace before the service kind; the links follow the graphics one.
        {0, "halvo", "t/trace.cgi?dopt=fasta", {"Graphics", "FASTA", "Trace", "Quality", "Info"}},
        {0, "halvo", "h", {"Graphics", "Halvo"}},
        {0, "snp", "s", {"Graphics", "SNP", "Flatfile", "FASTA", "Graphic summary "}},
        {0, "gsfasta", "g", {"Graphics", "GSFASTA"}},
        {0, "other", "o", {"Graphics"}},
    };
    for (const SCase& c : cases) {
        U::SSeqURLInfo info = Info(c.gi, "rs123", c.type);
        info.builtUrl = c.built;
        info.resourceBaseUrl = "R/";
        const std::list<std::string> links = U::GetCustomLinksList(&info, any, *scope, 0);
        std::vector<std::string> texts;
        for (const std::string& link : links) {
            // Takes the text of the last anchor in the link: back from the closing tag to the
            // nearest '>' before it.
            const size_t end = link.rfind("</a>");
            const size_t start = link.rfind('>', end) + 1;
            texts.push_back(link.substr(start, end - start));
        }
        EXPECT_EQ(texts, c.texts) << c.type << " " << c.built;
    }
    U::SSeqURLInfo info = Info(0, "rs123", "snp");
    info.resourceBaseUrl = "R/";
    const std::list<std::string> links = U::GetCustomLinksList(&info, any, *scope, 0);
    const std::vector<std::string> all(links.begin(), links.end());
    // The number in these addresses is the accession rs123 without its letters. Index 0 is
    // Graphics and 1 is SNP, so the three report variants start at 2.
    EXPECT_EQ(all[2].find("<a href=\"R/123?report=FLT\""), 0u) << all[2];
    EXPECT_EQ(all[3].find("<a href=\"R/123?report=fasta\""), 0u) << all[3];
    EXPECT_EQ(all[4].find("<a href=\"R/123?report=docsum\""), 0u) << all[4];
    // Trace variants all start from the subject's URL.
    U::SSeqURLInfo trace = Info(0, "T1");
    // No kind is given here, so the address alone makes this a trace. The value after dopt= is
    // swapped for each variant: fasta becomes info in the last link.
    trace.builtUrl = "t/trace.cgi?dopt=fasta";
    const std::list<std::string> traces = U::GetCustomLinksList(&trace, any, *scope, 0);
    EXPECT_EQ(traces.back(),
              "<a href=\"t/trace.cgi?dopt=info\" class=\"\" target=\"lnkR\" title=\"Show Trace "
              "Archive Info report for T1\">Info</a>");
}

TEST(LinkLists, LinkoutBitsGathered)
{
    struct SCase {
        int bits;
        std::vector<int> keys;
    };
    // Bit 128 changes what 64 means: together they are filed under 128, while 128 alone gives
    // nothing. Bit 1 has no list of its own.
    const SCase cases[] = {
        {16 | 2, {2, 16}},
        {64 | 128, {128}},
        {128, {}},
        {64, {64}},
        {4 | 8 | 256 | 512 | 1, {4, 8, 256, 512}},
    };
    for (const SCase& c : cases) {
        CBitsByGi db(std::map<int, int>{{11, c.bits}});
        U::TLinkoutIdLists map;
        // The second gi has no bits in the table and must not join a list, hence exactly one id
        // under each key.
        U::GetBdlLinkoutInfo(Lines({"gi|11", "gi|12"}), map, &db, "B1");
        std::vector<int> keys;
        for (const auto& entry : map) {
            keys.push_back(entry.first);
            EXPECT_EQ(entry.second.size(), 1u);
        }
        EXPECT_EQ(keys, c.keys) << c.bits;
    }
    U::TLinkoutIdLists map;
    // Without a linkout database the call leaves the map empty instead of failing.
    U::GetBdlLinkoutInfo(Lines({"gi|11"}), map, nullptr, "B1");
    EXPECT_TRUE(map.empty());
}

TEST(LinkLists, ImageLinkouts)
{
    CLinkConfigDir dir;
    const U::TSeqIdList ids = {CRef<CSeq_id>(new CSeq_id("gi|11")),
                               CRef<CSeq_id>(new CSeq_id("qrb|NP_1.1|"))};
    struct SCase {
        int bits;
        const char* domain_rid;
        size_t count;
    };
    // The structure bit 4 needs a domain request id; both "0" and an empty one count as none. Bit
    // 64 gives an image only without 128. The last row has five bits that need no domain request,
    // one image for each.
    const SCase cases[] = {
        {64 | 128, "C1", 0},
        {64, "C1", 1},
        {4, "0", 0},
        {4, "", 0},
        {4, "C1", 1},
        {2 | 8 | 16 | 256 | 512, "", 5},
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(U::GetLinkoutUrl(c.bits, ids, "R", c.domain_rid, "", false, 0, false, false, 1, "")
                      .size(),
                  c.count)
            << c.bits << " " << c.domain_rid;
    }
    // An image carries neither title nor target; its label is the best id's.
    const std::list<std::string> gene =
        U::GetLinkoutUrl(16, ids, "R", "", "", false, 0, false, false, 1, "");
    EXPECT_EQ(gene.front(),
              "<a href=\"" + kWeb + "/gene?term=11[PUID]&RID=R&log$=genetop&tovin_rank=1\">"
                                    "<img border=0 height=16 width=16 src=\"images/G.gif\" "
                                    "alt=\"Gene info linked to NP_1.1\"></a>");
    const std::list<std::string> structure =
        U::GetLinkoutUrl(4, ids, "R", "data_cache1", "", false, 0, true, false, 1, "P9");
    EXPECT_EQ(structure.front(),
              "<a href=\"" + kWeb + "/Structure/ctovin/ctovin.cgi?tovin_RID=R&tovin_rep_gi=11"
                                    "&hit=11&query_gi=P9&tovin_view=onegroup&hsp=0&taxname=none"
                                    "&client=tovin&log$=structuretop&tovin_rank=1\"><img "
                                    "border=0 height=16 width=16 src=\"" + kWeb +
                  "/Structure/ctovin/str_link.gif\" alt=\"Structure related to NP_1.1\"></a>");
    // A search term cannot add parameters of its own.
    const std::string term =
        U::GetLinkoutUrl(4, ids, "R", "C1", "a b&x=1", false, 0, false, false, 1, "").front();
    EXPECT_NE(term.find("&taxname=a+b%26x%3D1&client=tovin"), std::string::npos) << term;
    // Nor can the request ids; in a target name they are only text.
    const std::string rid =
        U::GetLinkoutUrl(4, ids, "R&\"<", "C&1", "", false, 0, false, false, 1, "").front();
    // Both ids are encoded as parameter values: R&"< becomes R%26%22%3C and C&1 becomes C%261.
    EXPECT_NE(rid.find("ctovin.cgi?tovin_RID=R%26%22%3C&tovin_rep_gi=11&hit=11"
                       "&tovin_CD_RID=C%261&tovin_view"),
              std::string::npos)
        << rid;
    CBitsByGi db(std::map<int, int>{{11, 16}});
    // The order letter G asks for the gene link, which bit 16 in the table makes available.
    std::string order = "G";
    std::string database = "nr";
    std::string user_url;
    std::string precomputed;
    const std::string text =
        U::GetFullLinkoutUrl(ids, "R&\"<", "", "", false, false, true, 1, order, 0, database, 0,
                             user_url, precomputed, &db, "B1", false)
            .front();
    // The same request id takes two forms: percent-encoded in the address, but HTML-escaped in the
    // target attribute, where it isn't part of an address.
    EXPECT_NE(text.find("&RID=R%26%22%3C&log$=genealign&tovin_rank=1\" title=\"View gene  for "
                        "NP_1.1\" target=\"lnkR&amp;&quot;&lt;\">Gene</a>"),
              std::string::npos)
        << text;
}

TEST(LinkLists, TextLinkouts)
{
    CLinkConfigDir dir;
    // Both gis have the gene bit 16, the map viewer bit 64 and the bioassay bit 256, so the order
    // string alone decides which of these links appear.
    CBitsByGi db({{11, 16 | 256 | 64}, {22, 16 | 256 | 64}});
    const auto lines = Lines({"gi|11", "gi|22"});

    // Both gis join the gene term; the block names the kind.
    const std::list<std::string> gene = TextLinks(lines, &db, "G");
    // One link for the letter G plus the identical protein link, which takes no letter and comes
    // after the ordered ones.
    ASSERT_EQ(gene.size(), 2u);
    EXPECT_EQ(gene.front(),
              "<div><a href=\"" + kWeb + "/gene?term=11[PUID] OR 22[PUID]&RID=R&log$=genealign"
                                         "&tovin_rank=3\" title=\"View gene  for 11,22\" "
                                         "target=\"lnkR\">Gene</a>-<span class=\"rlLink\">"
                                         "associated gene details</span></div>");
    // More than one line on a protein database: the identical proteins last.
    EXPECT_EQ(gene.back(),
              "<div><a href=\"" + kWeb + "/protein/11?report=ipg\" title=\"View proteins "
                                         "identical to 11\" target=\"lnkR\">Identical "
                                         "Proteins</a>-<span class=\"rlLink\">Identical "
                                         "proteins to 11</span></div>");
    // Bioassays of a protein database name the first gi only.
    const std::list<std::string> assay = TextLinks(lines, &db, "B");
    EXPECT_NE(assay.front().find("term=11[PigGI]&"), std::string::npos) << assay.front();
    // The title still names both gis, although the search term holds just the first.
    EXPECT_NE(assay.front().find("involving 11,22\""), std::string::npos) << assay.front();
    // The two map-viewer letters give the same link; unknown letters none.
    const std::list<std::string> m = TextLinks(lines, &db, "M,X");
    const std::list<std::string> n = TextLinks(lines, &db, "N");
    EXPECT_EQ(m, n);
    EXPECT_EQ(m.size(), 2u);
    EXPECT_NE(m.front().find("map_search.cgi?direct=on&vbgi=11,22&"), std::string::npos);
    // Order decides; a structure without a domain request is left out.
    const std::list<std::string> ordered = TextLinks(lines, &db, "B,S,G", false, "0");
    // The three are the bioassay link, the gene link and the identical protein link at the end.
    ASSERT_EQ(ordered.size(), 3u);
    EXPECT_NE(ordered.front().find("bioactivity"), std::string::npos);
    EXPECT_NE(std::next(ordered.begin())->find("gene details"), std::string::npos);
    // One line gets no identical-protein link; nor does a nucleotide database.
    EXPECT_EQ(TextLinks(Lines({"gi|11"}), &db, "G").size(), 1u);
    EXPECT_EQ(TextLinks(lines, &db, "G", true).size(), 1u);
    // A hit with no definition lines has no ids to link, so the list is empty even with a database
    // and an order.
    EXPECT_TRUE(TextLinks({}, &db, "G").empty());
}

TEST(LinkLists, GenomicMapViewerOfOneSequence)
{
    CLinkConfigDir dir;
    // With 128 set beside 64, the letter M leads to the genome view in maps.cgi instead of the
    // map_search.cgi page that 64 alone gives above.
    CBitsByGi db(std::map<int, int>{{11, 64 | 128}});
    U::TSeqIdList ids = {CRef<CSeq_id>(new CSeq_id("gi|11")),
                         CRef<CSeq_id>(new CSeq_id("qrb|NP_1.1|"))};
    std::string order = "M";
    std::string database = "nr";
    std::string user_url;
    std::string precomputed;
    const std::list<std::string> links = U::GetFullLinkoutUrl(
        ids, "R", "", "", true, false, false, 1, order, 0, database, 2, user_url, precomputed,
        &db, "B1", true);
    ASSERT_EQ(links.size(), 2u);
    // The best id is encoded by the id chooser and once more by the link.
    EXPECT_EQ(links.front(),
              "<div><a href=\"" + kWeb + "/mavrel/maps.cgi?maps=tovin_set&db=nr&na=1"
                                         "&gnl=qrb%257CNP_1.1%257C&gi=11&term=11[gi]&taxid=&RID=R"
                                         "&QUERY_NUMBER=2&log$=nucltop\" title=\"View TOVIN hits "
                                         "on the  genome for NP_1.1\" target=\"lnkR\">Mavrel "
                                         "Viewer</a>-<span class=\"rlLink\">aligned genomic "
                                         "context</span></div>");
}
