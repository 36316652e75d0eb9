// Sequence URLs of subjects and their link variants.

#include "format_fixtures.hpp"

#include <gtest/gtest.h>

namespace {

// Parses each text into an id and keeps the order given, so a case states the subject's ids just
// as the link code receives them. The texts use the bar form, such as "gi|7" or "gnl|TI|12".
U::TSeqIdList Ids(std::initializer_list<const char*> texts)
{
    U::TSeqIdList ids;
    for (const char* text : texts) {
        ids.push_back(CRef<CSeq_id>(new CSeq_id(text)));
    }
    return ids;
}

// A protein subject of the description table: rank 2, request R.
U::SSeqURLInfo Info(const std::string& user_url, int gi, const std::string& acc)
{
    // The positional values reappear in the expected links: "nr" as db=nr, "R" as RID=R, the 1 as
    // QUERY_NUMBER=1 and the 2 as tovin_rank=2. Changing one here changes the expected texts of
    // several tests.
    return U::SSeqURLInfo(user_url, "", false, "nr", "R", 1, gi, acc, 0, 2, false, false);
}

// Host prefix of the absolute links expected below. Links built from a user URL such as /u.cgi do
// not carry it.
const std::string kWeb = "https://www.example.org";

}  // namespace

// The call cuts the accession at its version dot even without a match: "ABC.12345678" is refused
// yet becomes "ABC". The accepted forms are four letters followed by 8 or 10 digits; 7 or 11
// digits, or a letter and a digit in each other's place, are refused. The project is the first six
// characters, ABCD01 of ABCD01000001.
TEST(SeqUrls, WholeGenomeShotgunAccessions)
{
    struct SCase {
        const char* acc;
        bool wgs;
        const char* cut;
        // A "-" means the call must leave the project argument as it was.
        const char* project;
    };
    const SCase cases[] = {
        {"ABCD01000001", true, "ABCD01000001", "ABCD01"},
        {"ABCD01000001.1", true, "ABCD01000001", "ABCD01"},
        {"ABCD0100000001", true, "ABCD0100000001", "ABCD01"},
        {"AB1D01000001", false, "AB1D01000001", "-"},
        {"ABCD0100000", false, "ABCD0100000", "-"},
        {"ABCD01000000001", false, "ABCD01000000001", "-"},
        {"ABCD0", false, "ABCD0", "-"},
        {"ABC.12345678", false, "ABC", "-"},
        {"ABCD0100x001", false, "ABCD0100x001", "-"},
    };
    for (const SCase& c : cases) {
        // The call writes to both arguments, so each case starts from its own copies.
        std::string acc = c.acc;
        std::string project = "-";
        EXPECT_EQ(U::IsWGSAccession(acc, project), c.wgs) << c.acc;
        EXPECT_EQ(acc, c.cut) << c.acc;
        EXPECT_EQ(project, c.project) << c.acc;
    }
}

// The parameters come in a fixed order: db, na, gnl, gi with term, taxid, RID, QUERY_NUMBER, log$.
// A tax id of 0, an empty request id and a query number of 0 each leave their parameter out. Whole
// texts are compared, so a changed order fails as well.
TEST(SeqUrls, UserUrls)
{
    struct SCase {
        U::TSeqIdList ids;
        int taxid;
        // The form of this URL decides what precedes db: "&" after "?a=1", nothing after a bare
        // "?", and a new "?" when there is none.
        const char* url;
        // In "nr, pdb" the comma and the blank each become a blank, and each blank is encoded as a
        // plus, which gives "nr++pdb".
        const char* dbs;
        bool na;
        const char* rid;
        int query;
        // Chooses the end of the log value, nuclalign when true and nucltop when false. The "nucl"
        // part appears with na=0 as well as with na=1.
        bool align;
        // Empty when the only id is an ordinal one: the result is no URL at all, not a URL that
        // lacks its id.
        const char* expected;
    };
    const SCase cases[] = {
        {Ids({"gi|7"}), 0, "/x/cgi?a=1", "dir/nr", false, "", 0, false,
         "/x/cgi?a=1&db=nr&na=0&gi=7&term=7%5Bgi%5D&log$=nucltop"},
        {Ids({"gi|7"}), 0, "/x/cgi", "nr", true, "", 0, true,
         "/x/cgi?db=nr&na=1&gi=7&term=7%5Bgi%5D&log$=nuclalign"},
        // A "?" without "=" takes the database straight after it.
        {Ids({"gi|7"}), 0, "/x/cgi?", "nr", false, "", 0, false,
         "/x/cgi?db=nr&na=0&gi=7&term=7%5Bgi%5D&log$=nucltop"},
        // Directories dropped, separators become blanks.
        {Ids({"gi|7"}), 0, "/x", "a/b/nr,pdb", false, "", 0, false,
         "/x?db=nr+pdb&na=0&gi=7&term=7%5Bgi%5D&log$=nucltop"},
        {Ids({"gi|7"}), 0, "/x", "nr, pdb", false, "", 0, false,
         "/x?db=nr++pdb&na=0&gi=7&term=7%5Bgi%5D&log$=nucltop"},
        // The preferred non-gi id, tax id, request and query number.
        {Ids({"gi|9", "qrb|NP_1.2|"}), 33, "/x", "nr", false, "R", 2, false,
         "/x?db=nr&na=0&gnl=qrb%7CNP_1.2%7C&gi=9&term=9%5Bgi%5D&taxid=33&RID=R&QUERY_NUMBER=2"
         "&log$=nucltop"},
        // The download page takes the names unchanged and no log.
        {Ids({"gi|9"}), 0, "/tovin/dumpgnl.cgi", "a/nr pdb", false, "X", 2, true,
         "/tovin/dumpgnl.cgi?db=a%2Fnr+pdb&na=0&gi=9&term=9%5Bgi%5D&RID=X&QUERY_NUMBER=2"},
        {Ids({"gnl|TV_ORD_ID|7"}), 0, "/x", "nr", false, "", 0, false, ""},
        // The request id is a parameter value like the others.
        {Ids({"gi|7"}), 0, "/x", "nr", false, "a&b c\"<", 0, false,
         "/x?db=nr&na=0&gi=7&term=7%5Bgi%5D&RID=a%26b+c%22%3C&log$=nucltop"},
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(U::BuildUserUrl(c.ids, c.taxid, c.url, c.dbs, c.na, c.rid, c.query, c.align),
                  c.expected)
            << c.url << " " << c.dbs;
    }
}

TEST(SeqUrls, UserUrlsOfLongIdsAndDatabaseNames)
{
    // A database name past any token limit stays one name, nothing dropped.
    const std::string db(300, 'd');
    // The long name stands between a directory and a second name, so dropping the directory and
    // splitting at the comma are both tried around it.
    EXPECT_EQ(U::BuildUserUrl(Ids({"gi|7"}), 0, "/x", "dir/" + db + ",pdb", false, "", 0, false),
              "/x?db=" + db + "+pdb&na=0&gi=7&term=7%5Bgi%5D&log$=nucltop");
    // An id text too long for the gnl parameter leaves the parameter out.
    struct SCase { size_t length; bool kept; };
    // With the seven characters of "gnl|db|" the id texts are 247 and 307 long. The two cases
    // bracket the limit and do not fix its exact value.
    for (const SCase& c : {SCase{240, true}, SCase{300, false}}) {
        const std::string id = "gnl|db|" + std::string(c.length, 'x');
        const std::string url =
            U::BuildUserUrl(Ids({"gi|7", id.c_str()}), 0, "/x", "nr", false, "", 0, false);
        EXPECT_EQ(url.find("&gnl=gnl%7Cdb%7Cx") != std::string::npos, c.kept) << c.length;
        // Leaving gnl out must not take the gi parameters along, since they still identify the
        // subject.
        EXPECT_NE(url.find("&gi=7&term=7%5Bgi%5D"), std::string::npos) << c.length;
    }
}

// The cases fix which rule wins when several apply: a WGS accession comes before a gi, and a gi
// comes before a download page given as user URL. An id that no rule covers gives an empty string,
// not an error.
TEST(SeqUrls, SubjectLinksByIdKind)
{
    // Nothing is written to this directory, so the local id case finds no configured URL and must
    // come out empty.
    CLinkConfigDir dir;
    struct SCase {
        const char* what;
        U::TSeqIdList ids;
        const char* user_url;
        int gi;
        const char* acc;
        // True asks for the bare URL, false for an opening anchor tag around it. Neither form
        // includes link text or a closing tag.
        bool templated;
        std::string expected;
    };
    const std::string porvane = kWeb + "/protein/5?report=velbrin&log$=prottop&tovin_rank=2&RID=R";
    // Trace links take their value and title from the id's tag, not from the accession: the text
    // tag cases pass the accession "x", yet the whole tag appears. The database name matches as
    // "ti" and as "TI". The tag is HTML-encoded inside an anchor and percent-encoded in a bare
    // URL. A read archive tag needs three pieces, so R1.2.3 gives a run link and R1.2 gives
    // nothing.
    const SCase cases[] = {
        {"gi", Ids({"gi|5", "qrb|NP_1.1|"}), "", 5, "NP_1.1", false,
         "<a title=\"Show report for NP_1.1\" href=\"" + porvane + "\" >"},
        {"gi, bare URL", Ids({"gi|5"}), "", 5, "NP_1.1", true, porvane},
        // The accession comes from sequence data: encoded in the title.
        {"gi, odd accession", Ids({"gi|5"}), "", 5, "a\"<b", false,
         "<a title=\"Show report for a&quot;&lt;b\" href=\"" + porvane + "\" >"},
        {"WGS before gi", Ids({"gi|5"}), "", 5, "ABCD01000001.1", true,
         kWeb + "/pelmora/ABCD01000001"},
        {"accession only", Ids({"qrb|NP_1.1|"}), "", 0, "NP_1.1", false, ""},
        {"ordinal id", Ids({"gnl|TV_ORD_ID|7"}), "", 0, "7", false, ""},
        {"local id, no configuration", Ids({"lcl|q1"}), "", 0, "q1", false, ""},
        {"trace", Ids({"gnl|ti|12"}), "", 0, "12", false,
         "<a title=\"Show report for 12\" href=\"" + kWeb +
          "/Traces/trace.cgi?cmd=retrieve&dopt=fasta&val=12&RID=R\">"},
        {"trace, bare URL", Ids({"gnl|TI|12"}), "", 0, "12", true,
         kWeb + "/Traces/trace.cgi?cmd=retrieve&dopt=fasta&val=12&RID=R"},
        // A text tag comes from sequence data: encoded in the anchor and the URL.
        {"trace, text tag", Ids({"gnl|TI|x\"><b>"}), "", 0, "x", false,
         "<a title=\"Show report for x&quot;&gt;&lt;b&gt;\" href=\"" + kWeb +
          "/Traces/trace.cgi?cmd=retrieve&dopt=fasta&val=x&quot;&gt;&lt;b&gt;&RID=R\">"},
        {"trace, text tag, bare URL", Ids({"gnl|TI|x\"><b>"}), "", 0, "x", true,
         kWeb + "/Traces/trace.cgi?cmd=retrieve&dopt=fasta&val=x%22%3E%3Cb%3E&RID=R"},
        {"other database", Ids({"gnl|XYZ|12"}), "", 0, "12", false, ""},
        // A user target without a gi.
        {"user URL", Ids({"qrb|NP_1.1|"}), "/u.cgi", 0, "NP_1.1", false,
         "<a title=\"Show report for NP_1.1\" href=\"/u.cgi?db=nr&na=0&gnl=qrb%7CNP_1.1%7C"
         "&RID=R&QUERY_NUMBER=1&log$=nucltop\">"},
        {"user URL, bare", Ids({"qrb|NP_1.1|"}), "/u.cgi", 0, "NP_1.1", true,
         "/u.cgi?db=nr&na=0&gnl=qrb%7CNP_1.1%7C&RID=R&QUERY_NUMBER=1&log$=nucltop"},
        {"user URL, ordinal id", Ids({"gnl|TV_ORD_ID|7"}), "/u.cgi", 0, "7", false, ""},
        // A download target with a gi takes the subject's page.
        {"download with gi", Ids({"gi|5"}), "/tovin/dumpgnl.cgi", 5, "NP_1.1", true,
         porvane},
        {"read archive", Ids({"gnl|SRA|R1.2.3"}), "/halvo.cgi", 0, "R1", true,
         "/halvo.cgi?run=R1.2.3"},
        {"read archive, two pieces", Ids({"gnl|SRA|R1.2"}), "/halvo.cgi", 0, "R1", true, ""},
    };
    for (const SCase& c : cases) {
        // GetIDUrl stores its result in the struct, so each case needs a new one.
        U::SSeqURLInfo info = Info(c.user_url, c.gi, c.acc);
        info.templatedUrls = c.templated;
        EXPECT_EQ(U::GetIDUrl(&info, c.ids), c.expected) << c.what;
        // The stored URL must equal the returned one even when it is empty, because other link
        // functions start from builtUrl.
        EXPECT_EQ(info.builtUrl, c.expected) << c.what;
    }
}

TEST(SeqUrls, SubjectLinkDecorationsAndLocalIds)
{
    CLinkConfigDir dir;
    // The two templates differ in path, /loc and /al, so the result shows which one was used. In
    // TOOL_URL the id and database name are URL-encoded, while the title is HTML-encoded.
    dir.Write(".vornrc", "[LOCAL_ID]\n"
                         "TOOL_URL = /loc?id=<@seq_id@>&db=<@db_name@>&t=<@taxid@> <@title@>\n"
                         "TOOL_URL_ALIGN = <a <@cssInf@><@target@>href=/al?id=<@seq_id@>>\n");
    U::SSeqURLInfo info = Info("", 0, "a b");
    info.databaseNames = "my db";
    info.taxonomyId = 9;
    // The title placeholder is filled from the local id "a<b" and not from the accession "a b" set
    // above.
    EXPECT_EQ(U::GetIDUrl(&info, Ids({"lcl|a<b"})), "/loc?id=a%3Cb&db=my+db&t=9 a&lt;b");
    info.decorateLink = true;
    info.openInNewWindow = true;
    // The class text brings its own trailing blank and the target text does not, which is why href
    // follows the closing quote directly. A template has to supply that blank itself.
    EXPECT_EQ(U::GetIDUrl(&info, Ids({"lcl|q"})),
              "<a class=\"info\" TARGET=\"PorvaneView\"href=/al?id=q>");
    // The same struct is reused with its flags still set. Once it has a gi, the protein report
    // link replaces the configured template.
    info.subjectGi = 5;
    EXPECT_EQ(U::GetIDUrl(&info, Ids({"gi|5"})),
              "<a title=\"Show report for a b\" class=\"info\" href=\"" + kWeb +
                  "/protein/5?report=velbrin&log$=prottop&tovin_rank=2&RID=R\" "
                  "TARGET=\"PorvaneView\">");
}

TEST(SeqUrls, CustomLinkKinds)
{
    struct SCase {
        int gi;
        const char* built;
        const char* type;
        // The sum of the kind passed in, 1, and at most one added kind. The gi is tested first,
        // then a trace.cgi URL, then the search type: the first case meets all three conditions
        // and gets 8 only.
        int kinds;
    };
    const SCase cases[] = {
        {5, "trace.cgi", "halvo", 8 + 1},
        {0, "x/trace.cgi?", "halvo", 16 + 1},
        {0, "", "halvo", 32 + 1},
        {0, "", "snp", 64 + 1},
        {0, "", "gsfasta", 128 + 1},
        {0, "", "other", 1},
    };
    for (const SCase& c : cases) {
        U::SSeqURLInfo info = Info("", c.gi, "A");
        info.builtUrl = c.built;
        info.searchType = c.type;
        EXPECT_EQ(U::SetCustomLinksTypes(&info, 1), c.kinds) << c.type << " " << c.gi;
    }
}

TEST(SeqUrls, LinkVariants)
{
    CLinkConfigDir dir;
    // The full id link: empty without a sequence URL, even decorated.
    U::SSeqURLInfo plain = Info("", 0, "NP_1.1");
    plain.decorateLink = true;
    EXPECT_EQ(U::GetFullIDLink(&plain, Ids({"qrb|NP_1.1|"})), "");
    U::SSeqURLInfo gi = Info("", 5, "NP_1.1");
    // Asking for bare URLs does not change the full id link, which still comes back as a complete
    // anchor with the accession as its text.
    gi.templatedUrls = true;
    const std::string url = kWeb + "/protein/5?report=velbrin&log$=prottop&tovin_rank=2&RID=R";
    EXPECT_EQ(U::GetFullIDLink(&gi, Ids({"gi|5"})),
              "<a title=\"Show report for NP_1.1\" href=\"" + url + "\" >NP_1.1</a>");
    gi.decorateLink = true;
    // The text sits in a JavaScript string inside an HTML attribute, so it is escaped for the
    // script first and for HTML second: a double quote becomes \" and then \&quot;. In the other
    // order the backslash would be missing.
    gi.deflineText = "it's \"x\" <y>";
    EXPECT_EQ(U::GetFullIDLink(&gi, Ids({"gi|5"})),
              "<span class=\"jig-vornpopper\" data-jigconfig=\"destText:'it\\'s \\&quot;x\\&quot; "
              "&lt;y&gt;'\"><a title=\"Show report for NP_1.1\" "
              "onclick=\"window.open(this.href,'PorvaneView')\" href=\"" + url +
                  "\" >NP_1.1</a></span>");

    // FASTA links follow the subject's kind.
    struct SCase {
        int gi;
        const char* type;
        const char* built;
        const char* acc;
        const char* fasta;
    };
    // With a gi, both "velbrin" texts in the built URL turn into "fasta", not just the first. A
    // trace URL stays as it is. For "snp" the number of the accession follows the base URL, so
    // rs123 gives R/123 and "abc" adds nothing.
    const SCase cases[] = {
        {5, "", "u?report=velbrin&x=velbrin", "A", "u?report=fasta&x=fasta"},
        {0, "", "t/trace.cgi?v", "A", "t/trace.cgi?v"},
        {0, "snp", "", "rs123", "R/123?report=fasta"},
        {0, "snp", "", "abc", "R/?report=fasta"},
        {0, "halvo", "b", "A", ""},
    };
    CSeqScope scope;
    // One id and a scope without added sequences serve all cases, so the expected links depend on
    // the info struct alone.
    const CSeq_id any("lcl|x");
    for (const SCase& c : cases) {
        U::SSeqURLInfo info = Info("", c.gi, c.acc);
        info.searchType = c.type;
        info.builtUrl = c.built;
        info.resourceBaseUrl = "R/";
        EXPECT_EQ(U::GetFASTALinkURL(&info, any, *scope), c.fasta) << c.acc;
    }
}

TEST(SeqUrls, AlignedRegionsOfScopeSequences)
{
    CSeqScope scope;
    (*scope).AddTopLevelSeqEntry(*ReadAsn<CSeq_entry>(
        "Seq-entry ::= seq { id { gi 9 }, inst { repr raw, mol aa, length 3, "
        "seq-data iupacaa \"MKL\" } }"));
    (*scope).AddTopLevelSeqEntry(*ReadAsn<CSeq_entry>(
        "Seq-entry ::= seq { id { gi 8, other { accession \"NP_1\", version 1 } }, inst { repr "
        "raw, mol aa, length 3, seq-data iupacaa \"MKL\" } }"));
    U::SSeqURLInfo info("", "", false, "nr", "X", 2, 9, "9", 0, 1, true, false);
    // The segments reach the URL as they stand, with their comma unencoded.
    info.alignedSegments = "0-9,20-29";
    EXPECT_EQ(U::GetAlignedRegionsURL(&info, CSeq_id("gi|9"), *scope),
              "/tovin/dumpgnl.cgi?db=nr&na=0&gi=9&term=9%5Bgi%5D&RID=X&QUERY_NUMBER=2"
              "&segs=0-9,20-29");
    // The struct still holds gi 9, yet the link names gi 8: the ids come from the sequence found
    // in the scope. That sequence also has an accession, hence the gnl parameter that the gi 9
    // link lacks.
    EXPECT_EQ(U::GetAlignedRegionsURL(&info, CSeq_id("gi|8"), *scope),
              "/tovin/dumpgnl.cgi?db=nr&na=0&gnl=qrb%7CNP_1.1%7C&gi=8&term=8%5Bgi%5D&RID=X"
              "&QUERY_NUMBER=2&segs=0-9,20-29");
    // A sequence the scope lacks is a null pointer.
    EXPECT_THROW(U::GetAlignedRegionsURL(&info, CSeq_id("gi|77"), *scope), CCoreException);
    EXPECT_THROW(U::GetIDUrl(&info, CSeq_id("gi|77"), *scope), CCoreException);
    // The scope form normalises the service name and looks up no tax id
    // for an ordinary search.
    info.searchType = "  NewTovin ";
    info.inAlignmentSection = false;
    EXPECT_EQ(U::GetIDUrl(&info, CSeq_id("gi|9"), *scope),
              "<a title=\"Show report for 9\" href=\"" + kWeb +
                  "/protein/9?report=velbrin&log$=prottop&tovin_rank=1&RID=X\" >");
    // The trimmed, lower-case name is written back into the caller's struct, so code that runs
    // afterwards sees the normalised form.
    EXPECT_EQ(info.searchType, "newtovin");
    EXPECT_EQ(info.taxonomyId, 0);
}

TEST(SeqUrls, GraphicsLinkRanges)
{
    CLinkConfigDir dir;
    struct SCase {
        TSeqPos from;
        TSeqPos to;
        const char* range;
    };
    // The range is widened on both sides by a twentieth of its length, rounded down, and held at
    // 0. For 100 to 300 the margin is 10, giving 90:310; for 3 to 300 it is 14, giving 0:314; a
    // single position gets no margin.
    const SCase cases[] = {
        {100, 300, "v=90:310"},
        {3, 300, "v=0:314"},
        {7, 7, "v=7:7"},
        {0, 0, "v=0:0"},
    };
    for (const SCase& c : cases) {
        U::SSeqURLInfo info = Info("", 5, "NP_1.1");
        // The range is built with an end of to + 1, while the link shows to itself, as 7 and 7
        // give v=7:7.
        info.subjectRange = CRange<TSeqPos>(c.from, c.to + 1);
        const std::string link = U::GetGraphiscLink(&info);
        EXPECT_NE(link.find(c.range), std::string::npos) << link;
        EXPECT_NE(link.find("link_loc=fromSubj"), std::string::npos) << link;
    }
    U::SSeqURLInfo info = Info("", 5, "NP_1.1");
    // With the second argument true, the range and title keep their <@...@> placeholders for the
    // caller to fill, and subjectRange is not used. The request id and gi are joined as R[5].
    EXPECT_EQ(U::GetGraphiscLink(&info, true),
              "<a href=\"" + kWeb + "/protein/5?report=graph&rid=R[5]&" + kGraphicViewTracks +
                  "&v=<@from@>:<@to@>&appname=vorntovin&link_loc=fromHSP\" class=\"spr\" "
                  "target=\"lnkR\" title=\"Show alignment to NP_1.1 in Protein Graphics for "
                  "<@fromHSP@> to <@toHSP@> range\">Graphics</a>");
    // Without a gi the link goes to a different viewer and names the sequence by a placeholder.
    info.subjectGi = 0;
    info.isNucleotideDb = true;
    const std::string without = U::GetGraphiscLink(&info, true);
    // Position 0 requires the link to begin with this text, not just to contain it.
    EXPECT_EQ(without.find("<a href=\"" + kWeb + "/projects/tivlet/?RID=R&id=<@firstSeqID@>&"),
              0u);
    EXPECT_NE(without.find("in Nucleotide Graphics for"), std::string::npos);
}
