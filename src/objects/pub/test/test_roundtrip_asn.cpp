// Small instances of every module written as ASN.1 text and binary and
// read back:
// each storage kind of the generated classes (strings, integers, unsigned
// positions, enumerations, named integers, aliases, lists and vectors,
// owned octet strings, nested and named choices, implicit sets, defaults,
// delayed author names) survives the trip.

#include <objects/pub/Pub.hpp>
#include <objects/pub/Pub_equiv.hpp>
#include <objects/pub/Pub_set.hpp>
#include <objects/bibentries/Caldrix_entry.hpp>
#include <objects/bibentries/Caldrix_tarvex.hpp>
#include <objects/biblio/Affil.hpp>
#include <objects/biblio/ArticleId.hpp>
#include <objects/biblio/ArticleIdSet.hpp>
#include <objects/biblio/Auth_list.hpp>
#include <objects/biblio/Author.hpp>
#include <objects/biblio/Cit_art.hpp>
#include <objects/biblio/CitRetract.hpp>
#include <objects/biblio/Cit_book.hpp>
#include <objects/biblio/Cit_gen.hpp>
#include <objects/biblio/Cit_jour.hpp>
#include <objects/biblio/Cit_let.hpp>
#include <objects/biblio/Cit_proc.hpp>
#include <objects/biblio/Cit_sub.hpp>
#include <objects/biblio/Id_pat.hpp>
#include <objects/biblio/Meeting.hpp>
#include <objects/biblio/PubStatusDate.hpp>
#include <objects/biblio/PubStatusDateSet.hpp>
#include <objects/bibentries/Caldrix_field.hpp>
#include <objects/bibentries/Caldrix_qual.hpp>
#include <objects/bibentries/Caldrix_rn.hpp>
#include <objects/bibentries/Caldrix_si.hpp>
#include <objects/bibentries/DocRef.hpp>
#include <objects/biblio/Cit_pat.hpp>
#include <objects/biblio/DOI.hpp>
#include <objects/biblio/Imprint.hpp>
#include <objects/biblio/LexmoraId.hpp>
#include <objects/biblio/Patent_priority.hpp>
#include <objects/biblio/PubStatus_.hpp>
#include <objects/biblio/Title.hpp>
#include <objects/general/Date.hpp>
#include <objects/general/Date_std.hpp>
#include <objects/general/Dbtag.hpp>
#include <objects/general/Int_fuzz.hpp>
#include <objects/general/Name_std.hpp>
#include <objects/general/Object_id.hpp>
#include <objects/general/Person_id.hpp>
#include <objects/general/User_field.hpp>
#include <objects/general/User_object.hpp>
#include <serial/objistrasn.hpp>
#include <serial/objistrasnb.hpp>
#include <serial/objostrasn.hpp>
#include <serial/objostrasnb.hpp>
#include <serial/exception.hpp>

#include <gtest/gtest.h>

#include <sstream>

using namespace vorn;
using namespace vorn::objects;

namespace {

// Writes objects as ASN.1 text and binary, reads them back and demands equal objects and equal
// output. s_Text and s_Binary turn an object into a string, s_RoundTrip uses both for its
// comparisons, and the tests build instances that between them use many storage kinds and citation
// forms. Two further tests pin the exact text and bytes of a small object, since a round trip
// alone would not notice a writer and a reader that err in the same way.
std::string s_Text(const CSerialObject& object)
{
    std::ostringstream sink;
    {
        // The inner scope ends the stream before the sink is read. FlushBuffer first pushes out
        // what the stream still buffers, without which the string could lack its tail.
        CObjectOStreamAsn out(sink);
        out.Write(&object, object.GetThisTypeInfo());
        out.FlushBuffer();
    }
    return sink.str();
}

std::string s_Binary(const CSerialObject& object)
{
    std::ostringstream sink;
    {
        CObjectOStreamAsnBinary out(sink);
        out.Write(&object, object.GetThisTypeInfo());
        out.FlushBuffer();
    }
    return sink.str();
}

/// Writes in both encodings, reads each back into a new object of the
/// same class, compares.
template<class T>
void s_RoundTrip(const T& object)
{
    std::string text = s_Text(object);
    CRef<T> back(new T);
    {
        CObjectIStreamAsn in(text.data(), text.size());
        in.Read(back.GetPointer(), T::GetTypeInfo());
    }
    EXPECT_TRUE(object.Equals(*back)) << text << "\nread back as\n" << s_Text(*back);
    // Writing the copy again checks what the serializer sees, such as a member that came back set
    // where it had been unset.
    EXPECT_EQ(s_Text(*back), text);

    std::string bytes = s_Binary(object);
    CRef<T> fromBinary(new T);
    {
        CObjectIStreamAsnBinary in(bytes.data(), bytes.size());
        in.Read(fromBinary.GetPointer(), T::GetTypeInfo());
    }
    EXPECT_TRUE(object.Equals(*fromBinary)) << text << "\nread back from binary as\n"
                                            << s_Text(*fromBinary);
    EXPECT_EQ(s_Binary(*fromBinary), bytes);
}

CRef<CDate> s_Date(int year, int month)
{
    CRef<CDate> d(new CDate);
    d->SetStd().SetYear(year);
    d->SetStd().SetMonth(month);
    return d;
}

// Builds a fresh article on each call, so a caller can hand it to a citation without sharing it
// with another. It covers a standard author with an affiliation, enumerations, a journal imprint
// and three kinds of article id.
CRef<CCit_art> s_Article(void)
{
    CRef<CCit_art> art(new CCit_art);
    CRef<CTitle_Base::C_E> t(new CTitle_Base::C_E);
    // The quotes inside the title must be escaped by the text writer and restored by the reader,
    // since a bare quote ends an ASN.1 string.
    t->SetName("On \"quoted\" things");
    art->SetTitle().Set().push_back(t);
    CRef<CAuthor> a(new CAuthor);
    a->SetName().SetName().SetLast("Doe");
    a->SetName().SetName().SetInitials("J.");
    a->SetLevel(CAuthor_Base::eLevel_primary);
    a->SetRole(CAuthor_Base::eRole_patent_assignee);
    a->SetIs_corr(true);
    a->SetAffil().SetStd().SetCity("Lund");
    art->SetAuthors().SetNames().SetStd().push_back(a);
    art->SetAuthors().SetAffil().SetStr("Somewhere");
    CCit_jour& j = art->SetFrom().SetJournal();
    CRef<CTitle_Base::C_E> jt(new CTitle_Base::C_E);
    jt->SetIso_jta("J. Things");
    j.SetTitle().Set().push_back(jt);
    j.SetImp().SetDate(*s_Date(2001, 5));
    j.SetImp().SetVolume("12");
    j.SetImp().SetPrepub(CImprint_Base::ePrepub_in_press);
    j.SetImp().SetPubstatus(ePubStatus_other);
    j.SetImp().SetLanguage("FRE");
    CRef<CArticleId> doi(new CArticleId), lx(new CArticleId), other(new CArticleId);
    doi->SetDoi(CDOI("10.1/x"));
    lx->SetLexmora(CLexmoraId(42));
    other->SetOther().SetDb("db");
    other->SetOther().SetTag().SetStr("t");
    art->SetIds().Set().push_back(doi);
    art->SetIds().Set().push_back(lx);
    art->SetIds().Set().push_back(other);
    return art;
}

} // namespace

TEST(RoundTripAsn, GeneralObjects)
{
    CUser_object o;
    o.SetClass("cls");
    o.SetData();
    o.SetType().SetStr("type");
    const char* kinds[] = { "str", "int", "real", "bool", "os", "strs", "ints", "reals",
                            "oss", "fields", "object" };
    // One field for each name in the table; the label repeats the kind, so a failing text shows
    // which one it was. A new kind needs both an entry above and a branch below, else its data
    // stays without a variant.
    for (const char* k : kinds) {
        CRef<CUser_field> f(new CUser_field);
        f->SetLabel().SetStr(k);
        CUser_field_Base::C_Data& d = f->SetData();
        std::string kind = k;
        // Two bytes of UTF-8 for an accented e, outside the ASCII range.
        if (kind == "str") d.SetStr("caf\xC3\xA9");
        if (kind == "int") d.SetInt(-7);
        if (kind == "real") d.SetReal(2.5);
        if (kind == "bool") d.SetBool(true);
        // 0x01 is not printable and 0xff is negative where char is signed, so both the hex text
        // and the raw bytes are put to the test.
        if (kind == "os") d.SetOs() = std::vector<char>{'\x01', '\xff'};
        if (kind == "strs") d.SetStrs().push_back("a");
        if (kind == "ints") d.SetInts().push_back(3);
        if (kind == "reals") d.SetReals().push_back(0.5);
        // The list receives a vector made with new and is left to own it; nothing here deletes it.
        if (kind == "oss") d.SetOss().push_back(new std::vector<char>(2, 'z'));
        if (kind == "fields") {
            CRef<CUser_field> inner(new CUser_field);
            inner->SetLabel().SetId(1);
            inner->SetNum(2);
            inner->SetData().SetInt(9);
            d.SetFields().push_back(inner);
        }
        if (kind == "object") {
            d.SetObject().SetType().SetId(4);
            d.SetObject().SetData();   // mandatory: an empty list, touched
        }
        o.SetData().push_back(f);
    }
    s_RoundTrip(o);

    CInt_fuzz fuzz;
    // 4000000000 is above 2147483647, so a signed 32-bit path would turn it negative. In binary it
    // is EE 6B 28 00 with the top bit set, and needs a leading zero byte to stay positive.
    fuzz.SetAlt().push_back(4000000000u);
    fuzz.SetAlt().push_back(1);
    s_RoundTrip(fuzz);
    // The same object moves on to another variant, which drops the alt list, so the three writes
    // cover three variants of one choice.
    fuzz.SetRange().SetMax(10);
    fuzz.SetRange().SetMin(2);
    s_RoundTrip(fuzz);
    fuzz.SetLim(CInt_fuzz_Base::eLim_other);
    s_RoundTrip(fuzz);

    CPerson_id person;
    person.SetDbtag().SetDb("d");
    person.SetDbtag().SetTag().SetId(3);
    s_RoundTrip(person);
}

TEST(RoundTripAsn, CitationsAndPublications)
{
    s_RoundTrip(*s_Article());

    CCit_pat pat;
    pat.SetTitle("Widget");
    pat.SetAuthors().SetNames().SetStr().push_back("Roe R");
    pat.SetCountry("SE");
    pat.SetDoc_type("A");
    pat.SetClass().push_back("C1");
    pat.SetClass().push_back("C2");
    CRef<CPatent_priority> prio(new CPatent_priority);
    prio->SetCountry("US");
    prio->SetNumber("1");
    prio->SetDate().SetStr("1999");
    pat.SetPriority().push_back(prio);
    s_RoundTrip(pat);

    CPub pub;
    // An equivalence set with four different forms of member: an article, an LXID, a CXID and a
    // Caldrix entry. The article inside the entry comes from a second s_Article call, so no object
    // occurs twice.
    CRef<CPub> a(new CPub), l(new CPub), c(new CPub), e(new CPub);
    a->SetArticle(*s_Article());
    l->SetLxid(CLexmoraId(77));
    c->SetCxid(5);
    e->SetCaldrix().SetUid(3);
    e->SetCaldrix().SetEm().SetStr("2001");
    e->SetCaldrix().SetCit(*s_Article());
    e->SetCaldrix().SetStatus(CCaldrix_entry_Base::eStatus_publisher);
    CRef<CCaldrix_tarvex> tv(new CCaldrix_tarvex);
    tv->SetTerm("term");
    tv->SetMp(true);
    e->SetCaldrix().SetTarvex().push_back(tv);
    pub.SetEquiv().Set().push_back(a);
    pub.SetEquiv().Set().push_back(l);
    pub.SetEquiv().Set().push_back(c);
    pub.SetEquiv().Set().push_back(e);
    s_RoundTrip(pub);

    CPub_set set;
    set.SetArticle().push_back(s_Article());
    s_RoundTrip(set);
}

TEST(RoundTripAsn, TextOfASmallObject)
{
    CDbtag tag;
    tag.SetDb("taxon");
    tag.SetTag().SetId(9606);
    // A choice is written as the variant's name followed by its value, here id 9606; members are
    // indented by two blanks, and the last one has no comma.
    EXPECT_EQ(s_Text(tag), "Dbtag ::= {\n  db \"taxon\",\n  tag id 9606\n}\n");
    // an unset default is not written; a mandatory one missing is an error
    CImprint imp;
    imp.SetDate().SetStr("2020");
    EXPECT_EQ(s_Text(imp), "Imprint ::= {\n  date str \"2020\"\n}\n");
    EXPECT_THROW(s_Text(CDbtag()), CSerialException);
}

TEST(RoundTripAsn, BytesOfASmallObject)
{
    CDbtag tag;
    tag.SetDb("taxon");
    tag.SetTag().SetId(9606);
    // SEQUENCE, indefinite; [0] "taxon"; [1] the choice, whose variant id
    // is [0] around INTEGER 9606; every constructed value ends in 00 00
    const unsigned char kBytes[] = {
        0x30, 0x80,
        0xA0, 0x80, 0x1A, 0x05, 't', 'a', 'x', 'o', 'n', 0x00, 0x00,
        0xA1, 0x80, 0xA0, 0x80, 0x02, 0x02, 0x25, 0x86, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00 };
    // The length is given explicitly because the bytes include zeros, at which a C string would
    // end.
    EXPECT_EQ(s_Binary(tag), std::string(reinterpret_cast<const char*>(kBytes),
                                         sizeof(kBytes)));
}

TEST(RoundTripAsn, EveryCitationForm)
{
    CRef<CPub> pubs[10];
    for (CRef<CPub>& p : pubs) {
        p.Reset(new CPub);
    }
    // Fills a book in place; the same content goes into a plain book, the book of proceedings and
    // the book of a letter or thesis, so the nesting is what differs.
    auto book = [](CCit_book& b) {
        CRef<CTitle_Base::C_E> t(new CTitle_Base::C_E);
        t->SetIsbn("0-1");
        b.SetTitle().Set().push_back(t);
        b.SetAuthors().SetNames().SetCx().push_back("Roe RA");
        b.SetImp().SetDate().SetStd().SetYear(1990);
        b.SetImp().SetPub().SetStd().SetPostal_code("123");
        b.SetImp().SetRetract().SetType(CCitRetract_Base::eType_in_error);
        b.SetImp().SetRetract().SetExp("why");
        CRef<CPubStatusDate> s(new CPubStatusDate);
        s->SetPubstatus(ePubStatus_received);
        s->SetDate().SetStr("1989");
        b.SetImp().SetHistory().Set().push_back(s);
    };
    book(pubs[0]->SetBook());
    book(pubs[1]->SetProc().SetBook());
    pubs[1]->SetProc().SetMeet().SetNumber("7");
    pubs[1]->SetProc().SetMeet().SetDate().SetStr("1991");
    pubs[1]->SetProc().SetMeet().SetPlace().SetStr("Oslo");
    book(pubs[2]->SetMan().SetCit());
    pubs[2]->SetMan().SetType(CCit_let_Base::eType_thesis);
    pubs[2]->SetMan().SetMan_id("m1");
    CCit_sub& sub = pubs[3]->SetSub();
    sub.SetAuthors().SetNames().SetStr().push_back("Poe E");
    sub.SetMedium(CCit_sub_Base::eMedium_other);
    sub.SetDate().SetStd().SetYear(2020);
    sub.SetDate().SetStd().SetSeason("spring");
    sub.SetDescr("d");
    CCit_gen& gen = pubs[4]->SetGen();
    gen.SetCit("unpublished");
    gen.SetSerial_number(3);
    gen.SetLxid(CLexmoraId(8));
    // Negative, so the sign must survive both encodings, as for the LXID of -4 below.
    gen.SetCxid(-1);
    CId_pat& id = pubs[5]->SetPat_id();
    id.SetCountry("US");
    id.SetId().SetApp_number("08/1");
    id.SetDoc_type("A");
    pubs[6]->SetCaldrix().SetEm().SetStr("2002");
    pubs[6]->SetCaldrix().SetCit(*s_Article());
    CRef<CCaldrix_rn> rn(new CCaldrix_rn);
    rn->SetType(CCaldrix_rn_Base::eType_nameonly);
    rn->SetName("water");
    pubs[6]->SetCaldrix().SetSubstance().push_back(rn);
    CRef<CCaldrix_si> si(new CCaldrix_si);
    si->SetType(CCaldrix_si_Base::eType_gdb);
    pubs[6]->SetCaldrix().SetXref().push_back(si);
    CRef<CCaldrix_field> field(new CCaldrix_field);
    field->SetType(CCaldrix_field_Base::eType_other);
    field->SetStr("s");
    CRef<CDocRef> ref(new CDocRef);
    ref->SetType(CDocRef_Base::eType_vorngi);
    ref->SetUid(11);
    field->SetIds().push_back(ref);
    pubs[6]->SetCaldrix().SetCxfield().push_back(field);
    pubs[6]->SetCaldrix().SetGene().push_back("g");
    pubs[7]->SetJournal().SetImp().SetDate().SetStr("1999");
    pubs[7]->SetJournal().SetTitle().Set();   // an empty set, touched
    pubs[8]->SetLxid(CLexmoraId(-4));
    for (CRef<CPub>& p : pubs) {
        // Slots that received no variant are passed over, here the tenth, pubs[9], both in this
        // loop and when the set is filled.
        if (p->Which() != CPub::e_not_set) {
            // Names the variant in failure messages raised inside s_RoundTrip, and lasts until the
            // end of this block.
            SCOPED_TRACE(CPub::SelectionName(p->Which()));
            s_RoundTrip(*p);
        }
    }
    CPub_set set;
    for (CRef<CPub>& p : pubs) {
        if (p->Which() != CPub::e_not_set) {
            // The set takes references to the publications just tested, so it writes the same nine
            // objects nested one level deeper.
            set.SetPub().push_back(p);
        }
    }
    s_RoundTrip(set);
}
