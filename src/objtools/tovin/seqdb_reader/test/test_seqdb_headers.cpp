// Volume headers: the writer's header file, ordinal ids inside and outside
// the whole database, filtering by lists and membership bit, the cache,
// hostile header files, and the Bioseqs and sequence data built from a
// volume entry.

#include "seqdb_test_util.hpp"
#include "seqdb_writer.hpp"
#include "seqdbvolset.hpp"

#include <objects/general/User_field.hpp>
#include <objects/general/User_object.hpp>
#include <objects/seq/Seq_descr.hpp>
#include <objects/seq/Seq_inst.hpp>
#include <objects/seqfeat/BioSource.hpp>
#include <objects/seqfeat/Org_ref.hpp>
#include <objtools/tovin/seqdb_reader/impl/seqdbvol.hpp>
#include <serial/exception.hpp>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>

using namespace vorn;
using namespace vorn::objects;
using namespace vorn::seqdb_test;
using vorn::tovin_test::CTempDir;

namespace {

// Builds small volumes on disk and reads them back through CSeqDBVol, checking headers first and
// then the Bioseqs and sequence data made from them. SHeaderFiles holds the directory, the atlas
// and the lock that the reader calls take; its Volume method writes index, header and sequence
// files, and Open then reads them. The s_ helpers make definition lines or reduce results to
// strings that can be compared. Files have to be written before the Open that is to see them, and
// filters are set on a volume before its headers are read.
typedef std::vector<std::uint8_t> TSeq;

// Member order matters: atlas refers into holder and locked refers to atlas, so the lock is
// destroyed first and the directory last.
struct SHeaderFiles {
    CTempDir          dir;
    CSeqDBAtlasHolder holder{false, nullptr};
    CSeqDBAtlas&      atlas = holder.Get();
    CSeqDBLockHold    locked{atlas};

    std::string Path(const std::string& name) const { return dir.Path() + "/" + name; }
    // Builds a new volume object on each call, so membership bits, volume lists and cached headers
    // set on one do not carry over to the next, even for the same name.
    std::unique_ptr<CSeqDBVol> Open(const std::string& name, int start = 0,
                                    CSeqDBGiList* user = nullptr,
                                    CSeqDBNegativeList* neg = nullptr, char type = 'p')
    {
        return std::unique_ptr<CSeqDBVol>(
            new CSeqDBVol(atlas, Path(name), type, user, neg, start, locked));
    }

    // A volume whose headers are the given sets (null: no definition
    // lines), its sequences the given ones or else one residue each.
    void Volume(const std::string& name, const std::vector<CRef<CTovin_def_line_set>>& sets,
                std::vector<TSeq> residues = {})
    {
        // Without sequences, each set gets one residue of code 1. Sequences given by a caller must
        // be as many as the sets, because lengths and header offsets go into one index.
        if (residues.empty())
            residues.assign(sets.size(), TSeq(1, 1));
        std::vector<std::uint32_t> lengths;
        for (const TSeq& r : residues)
            lengths.push_back(static_cast<std::uint32_t>(r.size()));
        std::string phr;
        std::vector<std::uint32_t> offsets;
        // Each offset is taken before its entry is appended, and one more follows the loop, so n
        // sets give n + 1 offsets. Entries of 40 and 50 bytes give 0, 40, 90. A null set appends
        // nothing and leaves two equal offsets, which is how an entry without definition lines is
        // stored.
        for (const auto& s : sets) {
            offsets.push_back(static_cast<std::uint32_t>(phr.size()));
            if (s)
                phr += BerBytes(*s);
        }
        offsets.push_back(static_cast<std::uint32_t>(phr.size()));
        WriteBytes(Path(name) + ".pin", ProteinIndexBytes("", DefaultDate(), lengths, offsets));
        WriteBytes(Path(name) + ".phr", phr);
        WriteBytes(Path(name) + ".psq", ProteinSequenceBytes(residues));
    }
};

// A line with a title (null: none), ids and a taxonomy id (0: none).
CRef<CTovin_def_line> s_Line(const char* title, const std::vector<const char*>& ids, int taxid = 0)
{
    CRef<CTovin_def_line> line(new CTovin_def_line);
    if (title)
        line->SetTitle(title);
    // Touching the list marks it as set even when ids is empty, so a line without ids still
    // carries an empty list.
    line->SetSeqid();
    for (const char* id : ids)
        line->SetSeqid().push_back(CRef<CSeq_id>(new CSeq_id(id)));
    if (taxid != 0)
        line->SetTaxid(taxid);
    return line;
}

// A set of lines titled "line <n>", each line with the given ids.
CRef<CTovin_def_line_set> s_Set(std::initializer_list<std::vector<const char*>> lines)
{
    CRef<CTovin_def_line_set> set(new CTovin_def_line_set);
    for (const auto& ids : lines)
        set->Set().push_back(s_Line(("line " + std::to_string(set->Get().size())).c_str(), ids));
    return set;
}

// A null set gives no titles, so a comparison with an empty list holds whether the reader returns
// null or a set without lines.
std::vector<std::string> s_Titles(const CRef<CTovin_def_line_set>& set)
{
    std::vector<std::string> titles;
    if (set)
        for (const auto& line : set->Get())
            titles.push_back(line->GetTitle());
    return titles;
}

// Expects the first id of the first line to be a general id with an integer tag, as the writer
// puts its ordinal id ahead of the others.
int s_OrdinalTag(const CTovin_def_line_set& set)
{
    return set.Get().front()->GetSeqid().front()->GetGeneral().GetTag().GetId();
}

}  // namespace

TEST(SeqDBHeaderFile, WriterEncodesOneSetPerProfile)
{
    SHeaderFiles f;
    const std::vector<TSeq> consensus = {{1, 2}, {3}};
    WriteProfileVolume(f.Path("db"), ConsensusFixture(consensus), consensus, "t", DefaultDate(),
                       {{"first", {}}, {"ab", {"gi|7"}}});
    auto vol = f.Open("db");

    // Entry 1 by hand: a set of one line (title "ab", ids gnl|TV_ORD_ID|1
    // and gi|7), every length indefinite.
    const std::string eoc(2, '\0');
    // The literal is split after \x02 because the letters a and b are hex digits and would
    // otherwise be read as part of the escape. The 6 counts four header bytes and the two letters.
    const std::string title = std::string("\xA0\x80\x1A\x02" "ab", 6) + eoc;
    // The db field closes itself with its own end marker. The four at the end close, from the
    // inside out, the tag's id choice, the tag field, the sequence and the general choice, one for
    // each \x80 still open.
    const std::string ordinal = std::string("\xAA\x80\x30\x80", 4)                   // general
                                + "\xA0\x80\x1A\x09TV_ORD_ID" + eoc                   // db
                                + std::string("\xA1\x80\xA0\x80\x02\x01\x01", 7)      // tag id 1
                                + eoc + eoc + eoc + eoc;
    const std::string gi = std::string("\xAB\x80\x02\x01\x07", 5) + eoc;
    const std::string seqids = std::string("\xA1\x80\x30\x80", 4) + ordinal + gi + eoc + eoc;
    const std::string expected =
        std::string("\x30\x80\x30\x80", 4) + title + seqids + eoc + eoc;
    // The raw entry contains zero bytes, so the string below is built from pointer and size and
    // not from a C string.
    const CTempString stored = vol->x_GetHdrAsn1Binary(1, f.locked);
    EXPECT_EQ(expected, std::string(stored.data(), stored.size()));

    CRef<CTovin_def_line_set> first = vol->GetFilteredHeader(0, f.locked);
    ASSERT_TRUE(first);
    EXPECT_EQ(std::vector<std::string>{"first"}, s_Titles(first));
    EXPECT_EQ(0, s_OrdinalTag(*first));
    // The two ids are the ordinal one added by the writer and gi|7.
    EXPECT_EQ(2u, vol->GetSeqIDs(1, f.locked).size());
}

// A hit in a later volume must carry the OID of the whole database when
// the volume is read inside it, and its own when it is read alone.
TEST(SeqDBHeaderFile, OrdinalIdsAreDatabaseWideOnlyInsideTheDatabase)
{
    SHeaderFiles f;
    // The volumes hold 2, 3 and 1 sequences, so they start at OIDs 0, 2 and 5 of the whole
    // database.
    const std::vector<std::string> paths = WriteProfileDatabase(
        f.dir.Path(), "three", {{{{1, 2}, {3}}, "A"}, {{{4}, {5, 6}, {7}}, "B"}, {{{8}}, "C"}});
    CSeqDBVolSet whole(f.atlas, paths, 'p', nullptr, nullptr);
    ASSERT_EQ(3, whole.GetNumVols());
    for (int v = 0; v < whole.GetNumVols(); ++v) {
        const CSeqDBVol* vol = whole.GetVol(v);
        // Open puts the directory in front again, so the directory and the slash after it are cut
        // off here.
        auto alone = f.Open(paths[v].substr(f.dir.Path().size() + 1));
        for (int k = 0; k < vol->GetNumOIDs(); ++k) {
            bool changed = false;
            CRef<CTovin_def_line_set> in_db = vol->x_GetHdrAsn1(k, true, &changed, f.locked);
            // Entry 1 of the second volume is stored with tag 1 and must come back as 2 + 1 = 3.
            EXPECT_EQ(whole.GetVolOIDStart(v) + k, s_OrdinalTag(*in_db)) << v << " " << k;
            // The first volume starts at 0, so its stored tags are already right and no change is
            // reported.
            EXPECT_EQ(v != 0, changed) << v;
            // The filtered (and cached) header is adjusted the same way.
            EXPECT_EQ(whole.GetVolOIDStart(v) + k,
                      s_OrdinalTag(*vol->GetFilteredHeader(k, f.locked)));

            // Reset first, or a true left by the read inside the database would hide whether the
            // lone volume reported a change.
            changed = false;
            EXPECT_EQ(k, s_OrdinalTag(*alone->x_GetHdrAsn1(k, true, &changed, f.locked)));
            EXPECT_FALSE(changed);
            EXPECT_EQ(k, s_OrdinalTag(*alone->GetFilteredHeader(k, f.locked)));
        }
    }
    // Without adjustment the stored local tag comes back.
    EXPECT_EQ(1, s_OrdinalTag(*whole.GetVol(1)->x_GetHdrAsn1(1, false, nullptr, f.locked)));
}

TEST(SeqDBHeaderFile, MembershipBitTestsTheFirstInteger)
{
    SHeaderFiles f;
    CRef<CTovin_def_line_set> set = s_Set({{"gi|1"}, {"gi|2"}, {"gi|3"}});
    auto line = set->Set().begin();
    (*line)->SetMemberships() = {4, 0};  // bit 2 set
    (*++line)->SetMemberships() = {3};
    f.Volume("v", {set});
    auto vol = f.Open("v");
    vol->SetMemBit(3);
    EXPECT_EQ(std::vector<std::string>{"line 0"}, s_Titles(vol->GetFilteredHeader(0, f.locked)));
    // Setting the same bit again is allowed; a different value, here 0, is refused and leaves the
    // bit at 3.
    EXPECT_NO_THROW(vol->SetMemBit(3));
    auto err = ReaderError([&] { vol->SetMemBit(0); });
    EXPECT_EQ(CSeqDBException::eFileErr, err.first);
    EXPECT_EQ("MEMB_BIT error: conflicting bit found.", err.second);
    EXPECT_EQ(3, vol->GetMemBit());

    // The highest bit of the word, and a bit past it from a hostile alias.
    (*++line)->SetMemberships() = {int(0x80000000u)};
    f.Volume("w", {set});
    for (int bit : {32, 33}) {
        auto high = f.Open("w");
        high->SetMemBit(bit);
        EXPECT_EQ(bit == 32 ? std::vector<std::string>{"line 2"} : std::vector<std::string>{},
                  s_Titles(high->GetFilteredHeader(0, f.locked)))
            << bit;
    }
}

TEST(SeqDBHeaderFile, IdentifierListsFilterLines)
{
    SHeaderFiles f;
    f.Volume("v", {s_Set({{"gi|2", "gi|7"}, {"gi|2"}, {"gi|3"}, {"lcl|x"}})});

    struct SCase {
        const char* what;
        bool        user, volume, negative, negative_strings;
        std::vector<std::string> kept;
    };
    const SCase cases[] = {
        {"user list and volume list", true, true, false, false, {"line 0"}},
        {"user list alone", true, false, false, false, {"line 0", "line 1"}},
        // One id off the list is enough to keep a line.
        {"negative GI list", false, false, true, false, {"line 0", "line 2"}},
        {"negative list with strings judges text ids", false, false, true, true,
         {"line 0", "line 2", "line 3"}},
    };
    for (const SCase& c : cases) {
        CRef<CSeqDBGiList> user(new CSeqDBGiList), volume(new CSeqDBGiList);
        CRef<CSeqDBNegativeList> neg(new CSeqDBNegativeList);
        user->AddGi(2);
        volume->AddGi(7);
        neg->AppendGi(2);
        if (c.negative_strings)
            neg->AppendSi("other");
        auto vol = f.Open("v", 0, c.user ? user.GetPointer() : nullptr,
                          c.negative ? neg.GetPointer() : nullptr);
        if (c.volume)
            vol->AppendVolumeGiList(*volume);
        EXPECT_EQ(c.kept, s_Titles(vol->GetFilteredHeader(0, f.locked))) << c.what;

        // The removal is told, and the bytes handed on are re-encoded.
        std::vector<char> bytes;
        // Checks the binary path against the decoded one: with lines removed, the stored bytes no
        // longer fit, and the result must equal a fresh encoding of the filtered set.
        vol->x_GetFilteredBinaryHeader(0, bytes, f.locked);
        const std::string expected = BerBytes(*vol->GetFilteredHeader(0, f.locked));
        EXPECT_EQ(expected, std::string(bytes.begin(), bytes.end())) << c.what;
    }
}

TEST(SeqDBHeaderFile, CacheSlotsAndUnchangedBytes)
{
    SHeaderFiles f;
    std::vector<CRef<CTovin_def_line_set>> sets;
    // 262 entries make OID 261 valid, which lies 256 above OID 5. Entry 7 is the one without
    // definition lines.
    for (int k = 0; k < 262; ++k)
        sets.push_back(k == 7 ? CRef<CTovin_def_line_set>() : s_Set({{"gi|1"}}));
    f.Volume("v", sets);
    auto vol = f.Open("v");

    // Holding this reference keeps the first object alive after its slot is reused. Otherwise a
    // newly decoded header might get the same address, and the pointer comparison further down
    // would prove nothing.
    CRef<CTovin_def_line_set> five = vol->GetFilteredHeader(5, f.locked);
    EXPECT_EQ(five.GetPointer(), vol->GetFilteredHeader(5, f.locked).GetPointer());
    // 261 takes the slot of 5, so 5 is decoded again.
    vol->GetFilteredHeader(261, f.locked);
    EXPECT_NE(five.GetPointer(), vol->GetFilteredHeader(5, f.locked).GetPointer());

    std::vector<char> bytes;
    // With no filter set nothing is removed, so the stored bytes are handed on as they are.
    vol->x_GetFilteredBinaryHeader(5, bytes, f.locked);
    const CTempString stored = vol->x_GetHdrAsn1Binary(5, f.locked);
    EXPECT_EQ(std::string(stored.data(), stored.size()), std::string(bytes.begin(), bytes.end()));

    // An empty entry has no definition lines.
    EXPECT_FALSE(vol->GetFilteredHeader(7, f.locked));
    EXPECT_TRUE(vol->GetSeqIDs(7, f.locked).empty());
    // bytes still holds entry 5 here, so the check that follows also shows that the call clears
    // the caller's buffer.
    vol->x_GetFilteredBinaryHeader(7, bytes, f.locked);
    EXPECT_TRUE(bytes.empty());
    int value = 0;
    EXPECT_FALSE(vol->GetPig(7, value, f.locked));
}

TEST(SeqDBHeaderFile, GiNeedsTheGiIndexAndPigIgnoresTheFilter)
{
    SHeaderFiles f;
    CRef<CTovin_def_line_set> set = s_Set({{"sp|P1|", "gi|12"}});
    // The test expects the second number, 55, as the PIG.
    set->Set().front()->SetOther_info() = {-1, 55};
    set->Set().front()->SetMemberships() = {0};
    f.Volume("v", {set});

    int gi = 0, pig = 0;
    // The header does hold gi|12, but the volume has no GI index yet, so the lookup fails and sets
    // gi to -1.
    EXPECT_FALSE(f.Open("v")->GetGi(0, gi, f.locked));
    EXPECT_EQ(-1, gi);

    // Maps GI 12 to OID 0. The first part is the index file and the second the data file, and a
    // new volume is opened afterwards to pick them up.
    const auto isam = NumericIsamBytes({{12, 0}});
    WriteBytes(f.Path("v.pni"), isam.first);
    WriteBytes(f.Path("v.pnd"), isam.second);
    auto vol = f.Open("v");
    EXPECT_TRUE(vol->GetGi(0, gi, f.locked));
    EXPECT_EQ(12, gi);

    auto filtered = f.Open("v");
    filtered->SetMemBit(1);  // removes the only line
    EXPECT_TRUE(filtered->GetSeqIDs(0, f.locked).empty());
    // The GI index is still there, but the filter has removed the line that carries the GI. The
    // PIG is read from the unfiltered header and survives.
    EXPECT_FALSE(filtered->GetGi(0, gi, f.locked));
    EXPECT_TRUE(filtered->GetPig(0, pig, f.locked));
    EXPECT_EQ(55, pig);
}

TEST(SeqDBHeaderFile, HostileHeaderFiles)
{
    SHeaderFiles f;
    f.Volume("v", {s_Set({{"gi|1"}}), s_Set({{"gi|2"}})});
    const std::string phr = f.Path("v.phr");
    std::ifstream in(phr, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();

    // Cut short: the second entry's offsets lie past the end.
    WriteBytes(phr, bytes.substr(0, bytes.size() - 3));
    {
        // The index still gives the old end of entry 1, now three bytes past the file. The read
        // must fail with the file's name, while entry 0, wholly inside the file, stays readable.
        auto vol = f.Open("v");
        auto err = ReaderError([&] { vol->GetFilteredHeader(1, f.locked); });
        EXPECT_EQ(CSeqDBException::eFileErr, err.first);
        EXPECT_NE(std::string::npos, err.second.find(phr)) << err.second;
        EXPECT_NO_THROW(vol->GetFilteredHeader(0, f.locked));
    }

    // Not BER: the damaged file is named with the decoding error, and
    // nothing is cached for the OID.
    SHeaderFiles g;
    g.Volume("v", {s_Set({{"gi|1"}})});
    // The replacement is as long as the valid header, so the index offsets still fit and the error
    // comes from the decoder, not from the range check.
    WriteBytes(g.Path("v.phr"), std::string(BerBytes(*s_Set({{"gi|1"}})).size(), '\x7F'));
    auto vol = g.Open("v");
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto err = ReaderError([&] { vol->GetFilteredHeader(0, g.locked); });
        EXPECT_EQ(CSeqDBException::eFileErr, err.first);
        EXPECT_NE(std::string::npos, err.second.find(g.Path("v.phr") + ") is damaged"))
            << err.second;
        EXPECT_NE(std::string::npos, err.second.find("unexpected tag")) << err.second;
    }
}

namespace {

CRef<CTovin_def_line_set> s_Lines(std::initializer_list<CRef<CTovin_def_line>> lines)
{
    CRef<CTovin_def_line_set> set(new CTovin_def_line_set);
    set->Set().assign(lines.begin(), lines.end());
    return set;
}

std::vector<std::string> s_IdTexts(const CBioseq& bioseq)
{
    std::vector<std::string> texts;
    for (const auto& id : bioseq.GetId())
        texts.push_back(id->AsFastaString());
    return texts;
}

// Descriptors of the Bioseq in order: "title:<text>", "user", "taxon:<id>".
std::vector<std::string> s_Descriptors(const CBioseq& bioseq)
{
    // Descriptors of other kinds are skipped. A source must have at least one database tag with an
    // integer id, since the first is read unchecked.
    std::vector<std::string> out;
    for (const auto& d : bioseq.GetDescr().Get()) {
        if (d->IsTitle())
            out.push_back("title:" + d->GetTitle());
        else if (d->IsUser())
            out.push_back("user");
        else if (d->IsSource())
            out.push_back("taxon:"
                          + std::to_string(
                              d->GetSource().GetOrg().GetDb().front()->GetTag().GetId()));
    }
    return out;
}

// Keeps zero bytes, which packed sequence data may contain.
std::string s_Bytes(const std::vector<char>& v)
{
    return std::string(v.begin(), v.end());
}

}  // namespace

TEST(SeqDBBioseq, TitleIdsAndTargetNarrowing)
{
    SHeaderFiles f;
    CTovinDbVariable path(f.dir.Path().c_str());  // no taxonomy names there
    f.Volume("v",
             {s_Lines({s_Line("alpha", {"gi|5"}, 9606), s_Line("beta", {"gi|7", "lcl|x"}, 562)}),
              s_Lines({s_Line("one", {"lcl|12345"}, 9606), s_Line("two", {}, 9606),
                       s_Line("three", {"gi|9"}, 0)}),
              CRef<CTovin_def_line_set>()},
             {{1, 2, 3, 4}, {5}, {6}});
    auto vol = f.Open("v");

    struct SCase {
        const char*              what;
        int                      oid, gi;
        const char*              seqid;
        std::vector<std::string> ids, descr;
    };
    // The first line adds its bare title and a later one " >", its ids and its title, so entry 0
    // reads "alpha >gi|7|lcl|x beta". A target narrows ids and title to its own line but not the
    // taxonomy: GI 7 puts 562 first, and 9606 still follows. In entry 1, two lines share 9606 and
    // give two descriptors.
    const SCase cases[] = {
        {"whole entry", 0, 0, nullptr, {"gi|5"},
         {"title:alpha >gi|7|lcl|x beta", "user", "taxon:9606", "taxon:562"}},
        {"through a GI: its line alone, its taxonomy first", 0, 7, nullptr, {"gi|7", "lcl|x"},
         {"title:beta", "user", "taxon:562", "taxon:9606"}},
        {"through a Seq-id", 0, 0, "lcl|x", {"gi|7", "lcl|x"},
         {"title:beta", "user", "taxon:562", "taxon:9606"}},
        // A line without ids adds its bare title; taxonomy id 0 adds nothing.
        {"lines without ids", 1, 0, nullptr, {"lcl|12345"},
         {"title:one two >gi|9 three", "user", "taxon:9606", "taxon:9606"}},
        {"a GI matches a local integer id", 1, 12345, nullptr, {"lcl|12345"},
         {"title:one", "user", "taxon:9606", "taxon:9606"}},
    };
    for (const SCase& c : cases) {
        CRef<CSeq_id> seqid(c.seqid ? new CSeq_id(c.seqid) : nullptr);
        CRef<CBioseq> bioseq = vol->GetBioseq(c.oid, c.gi, seqid.GetPointer(), true, f.locked);
        ASSERT_TRUE(bioseq) << c.what;
        EXPECT_EQ(c.ids, s_IdTexts(*bioseq)) << c.what;
        EXPECT_EQ(c.descr, s_Descriptors(*bioseq)) << c.what;
        // The carried header is the whole filtered set, also when narrowed.
        CRef<CTovin_def_line_set> carried = CSeqDB::ExtractTovinDefline(*bioseq);
        ASSERT_TRUE(carried) << c.what;
        EXPECT_EQ(BerBytes(*vol->GetFilteredHeader(c.oid, f.locked)), BerBytes(*carried))
            << c.what;
    }

    // Entry 0 holds GIs 5 and 7, so a target of 8 is an argument error, whereas entry 2, having no
    // definition lines, gives a null Bioseq.
    auto err = ReaderError([&] { vol->GetBioseq(0, 8, nullptr, true, f.locked); });
    EXPECT_EQ(CSeqDBException::eArgErr, err.first);
    EXPECT_EQ("Error: oid headers do not contain target gi/seq_id.", err.second);
    EXPECT_FALSE(vol->GetBioseq(2, 0, nullptr, true, f.locked));

    // One source descriptor per taxonomy id, shared; without names it
    // carries only the taxon tag.
    CRef<CBioseq> twice = vol->GetBioseq(1, 0, nullptr, false, f.locked);
    auto d = twice->GetDescr().Get().begin();
    // Steps over the title and the user descriptor to the first of the two sources.
    std::advance(d, 2);
    const CSeqdesc* first_source = d->GetPointer();
    EXPECT_EQ(first_source, (++d)->GetPointer());
    EXPECT_FALSE(first_source->GetSource().GetOrg().IsSetTaxname());
    EXPECT_EQ("taxon", first_source->GetSource().GetOrg().GetDb().front()->GetDb());
}

TEST(SeqDBBioseq, ProteinInstanceAndData)
{
    SHeaderFiles f;
    // The second sequence is really empty: the default residue is used just when no sequences at
    // all are passed.
    f.Volume("v", {s_Set({{"gi|1"}}), s_Set({{"gi|2"}})}, {{7, 8, 9, 10, 11}, {}});
    auto vol = f.Open("v");

    CRef<CBioseq> with = vol->GetBioseq(0, 0, nullptr, true, f.locked);
    const CSeq_inst& inst = with->GetInst();
    EXPECT_EQ(CSeq_inst::eRepr_raw, inst.GetRepr());
    EXPECT_EQ(CSeq_inst::eMol_aa, inst.GetMol());
    EXPECT_EQ(5u, inst.GetLength());
    EXPECT_EQ(std::string("\x07\x08\x09\x0A\x0B"), s_Bytes(inst.GetSeq_data().GetVornstdaa().Get()));

    CRef<CBioseq> without = vol->GetBioseq(0, 0, nullptr, false, f.locked);
    // The representation counts as set although its value is "not set", while length and data are
    // absent altogether.
    EXPECT_TRUE(without->GetInst().IsSetRepr());
    EXPECT_EQ(CSeq_inst::eRepr_not_set, without->GetInst().GetRepr());
    EXPECT_FALSE(without->GetInst().IsSetLength());
    EXPECT_FALSE(without->GetInst().IsSetSeq_data());

    // An empty sequence has no Bioseq with data, one without.
    EXPECT_FALSE(vol->GetBioseq(1, 0, nullptr, true, f.locked));
    ASSERT_TRUE(vol->GetBioseq(1, 0, nullptr, false, f.locked));

    // Ranges are zero-based and half-open: 1 to 3 takes residues 8 and 9 of 7, 8, 9, 10, 11.
    EXPECT_EQ(std::string("\x08\x09", 2),
              s_Bytes(vol->GetSeqData(0, 1, 3, f.locked)->GetVornstdaa().Get()));
    // An empty range, a reversed one, and one ending at 6 in a sequence of length 5 are all
    // refused with the same message.
    for (auto range : {std::make_pair(3u, 3u), std::make_pair(4u, 2u), std::make_pair(0u, 6u)}) {
        auto e = ReaderError([&] { vol->GetSeqData(0, range.first, range.second, f.locked); });
        EXPECT_EQ(CSeqDBException::eArgErr, e.first) << range.first << " " << range.second;
        EXPECT_EQ("Begin and end offsets are not valid.", e.second);
    }
    // An OID outside the volume has no sequence to take a range of.
    EXPECT_EQ(CSeqDBException::eArgErr,
              ReaderError([&] { vol->GetSeqData(9, 0, 1, f.locked); }).first);
}

TEST(SeqDBBioseq, NucleotideInstanceAndData)
{
    SHeaderFiles f;
    // 0x1B packs A, C, G and T as 00 01 10 11. In the last byte the top two bits are the fifth
    // base, A, and the low two bits hold the count 1, which makes five bases.
    const SNucleotideSeq acgta = {std::string("\x1B\x01", 2), {}};
    // The packed bases are the same as above. The first extra word counts one ambiguity, and the
    // second puts code 15 (N) at offset 4, the last base.
    const SNucleotideSeq acgtn = {std::string("\x1B\x01", 2), {1, 0xF0000004u}};
    const SNucleotideSeq eight = {std::string("\x00\x55\x00", 3), {}};
    WriteNucleotideVolume(f.Path("na"), {acgta, acgtn, eight},
                          {s_Set({{"gi|1"}}), s_Set({{"gi|2"}}), s_Set({{"gi|3"}})});
    auto vol = f.Open("na", 0, nullptr, nullptr, 'n');

    struct SCase {
        int         oid;
        bool        na4;
        std::string bytes;
    } cases[] = {
        // The count bits of the last byte are cleared.
        {0, false, std::string("\x1B\x00", 2)},
        // Two bases a byte; the odd end holds code 1, from the bits after the last base.
        {1, true, "\x12\x48\xF1"},
        // The count-only byte after a multiple of four is not copied.
        {2, false, std::string("\x00\x55", 2)},
    };
    for (const auto& c : cases) {
        CRef<CBioseq> bioseq = vol->GetBioseq(c.oid, 0, nullptr, true, f.locked);
        ASSERT_TRUE(bioseq) << c.oid;
        const CSeq_inst& inst = bioseq->GetInst();
        EXPECT_EQ(CSeq_inst::eMol_na, inst.GetMol());
        // The ambiguity decides the coding: two bits a base cannot express N, so that entry alone
        // comes as vorn4na.
        EXPECT_EQ(c.na4, inst.GetSeq_data().IsVorn4na()) << c.oid;
        EXPECT_EQ(c.bytes, s_Bytes(c.na4 ? inst.GetSeq_data().GetVorn4na().Get()
                                         : inst.GetSeq_data().GetVorn2na().Get()))
            << c.oid;
    }
    EXPECT_EQ(CSeq_inst::eMol_na, vol->GetBioseq(0, 0, nullptr, false, f.locked)->GetInst().GetMol());

    // Sequence data of a range: vorn4na whose odd end has a low nibble 0.
    EXPECT_EQ("\x12\x48\xF0", s_Bytes(vol->GetSeqData(1, 0, 5, f.locked)->GetVorn4na().Get()));
    // Bases 1 to 3 are C, G and T, codes 2, 4 and 8. They are packed from the high nibble of a new
    // byte although the range starts at an odd base.
    EXPECT_EQ(std::string("\x24\x80", 2),
              s_Bytes(vol->GetSeqData(1, 1, 4, f.locked)->GetVorn4na().Get()));
    // Ending one past the five bases is a file error here, where the protein volume reports an
    // argument error.
    auto err = ReaderError([&] { vol->GetSeqData(1, 0, 6, f.locked); });
    EXPECT_EQ(std::make_pair(int(CSeqDBException::eFileErr),
                             std::string("Error: region beyond sequence range.")),
              err);
}

TEST(SeqDBBioseq, HeaderDescriptorIsFoundAmongOthers)
{
    CRef<CTovin_def_line_set> set = s_Set({{"gi|4"}, {"lcl|y"}});
    const std::string bytes = BerBytes(*set);

    CBioseq bare;
    // A Bioseq without descriptors gives a null set and no exception.
    EXPECT_FALSE(CSeqDB::ExtractTovinDefline(bare));

    // A user descriptor of another type, then the header split in two octet
    // strings: the pieces are joined before decoding.
    CBioseq bioseq;
    CRef<CSeqdesc> other(new CSeqdesc);
    other->SetUser().SetType().SetStr("other");
    CRef<CUser_field> decoy(new CUser_field);
    // The decoy carries the header's name as a field label inside a user object of another type.
    // Picking it would mean decoding the single byte x, so the match has to go by the object's
    // type.
    decoy->SetLabel().SetStr("ASN1_TovinDefLine");
    decoy->SetData().SetOss().push_back(new std::vector<char>(1, 'x'));
    other->SetUser().SetData().push_back(decoy);
    CRef<CSeqdesc> title(new CSeqdesc);
    title->SetTitle("t");
    CRef<CSeqdesc> header(new CSeqdesc);
    header->SetUser().SetType().SetStr("ASN1_TovinDefLine");
    CRef<CUser_field> field(new CUser_field);
    // This field has no label, so the header must be found without one. The cut after five bytes
    // falls inside the encoding, and neither piece decodes alone.
    field->SetData().SetOss().push_back(new std::vector<char>(bytes.begin(), bytes.begin() + 5));
    field->SetData().SetOss().push_back(new std::vector<char>(bytes.begin() + 5, bytes.end()));
    header->SetUser().SetData().push_back(field);
    bioseq.SetDescr().Set() = {title, other, header};

    CRef<CTovin_def_line_set> found = CSeqDB::ExtractTovinDefline(bioseq);
    ASSERT_TRUE(found);
    EXPECT_EQ(bytes, BerBytes(*found));
}
