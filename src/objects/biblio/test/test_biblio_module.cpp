// The bibliographic module's descriptions against the module's tables, and
// the behaviour of its generated classes.

#include "../../general/test/objects_test_util.hpp"

#include <objects/biblio/biblio__.hpp>
#include <objects/biblio/Affil.hpp>
#include <objects/biblio/ArticleId.hpp>
#include <objects/biblio/ArticleIdSet.hpp>
#include <objects/biblio/Auth_list.hpp>
#include <objects/biblio/Author.hpp>
#include <objects/biblio/CitRetract.hpp>
#include <objects/biblio/Cit_art.hpp>
#include <objects/biblio/Cit_book.hpp>
#include <objects/biblio/Cit_gen.hpp>
#include <objects/biblio/Cit_jour.hpp>
#include <objects/biblio/Cit_let.hpp>
#include <objects/biblio/Cit_pat.hpp>
#include <objects/biblio/Cit_proc.hpp>
#include <objects/biblio/Cit_sub.hpp>
#include <objects/biblio/Id_pat.hpp>
#include <objects/biblio/Imprint.hpp>
#include <objects/biblio/Meeting.hpp>
#include <objects/biblio/Patent_priority.hpp>
#include <objects/biblio/PubStatus_.hpp>
#include <objects/biblio/PubStatusDate.hpp>
#include <objects/biblio/PubStatusDateSet.hpp>
#include <objects/biblio/Title.hpp>
#include <objects/biblio/LexmoraId.hpp>
#include <objects/biblio/CaldrixUID.hpp>
#include <objects/biblio/LxcID.hpp>
#include <objects/biblio/DOI.hpp>
#include <objects/biblio/PII.hpp>
#include <objects/biblio/LxcPid.hpp>
#include <objects/biblio/LxPid.hpp>
#include <objects/general/Date.hpp>
#include <objects/general/Dbtag.hpp>
#include <objects/general/Person_id.hpp>
#include <serial/exception.hpp>
#include <corelib/vornmempool.hpp>

#include <functional>

using namespace vorn;
using namespace vorn::objects;
using namespace objects_test;

namespace {

// Checks the run-time type descriptions of the bibliographic module against their expected
// notation, then the behaviour of the generated classes: set states, defaults, choice selection,
// object sharing and error messages. The description tests read static type information, while the
// others build small objects and observe them through their accessors. A helper runs a callable
// and returns the text of an invalid-selection exception, or "(no error)" if nothing was thrown,
// so a missing exception shows up as a text mismatch. One test changes a per-thread verification
// setting and has to put it back before it ends.
std::string s_ChoiceError(const std::function<void()>& f)
{
    try {
        f();
    } catch (const CInvalidChoiceSelection& e) {
        return e.GetMsg();
    }
    return "(no error)";
}

} // namespace

TEST(BiblioModule, DescriptionsFollowTheTables)
{
    VORN_Biblio_RegisterModuleClasses();
    VORN_Biblio_RegisterModuleClasses();  // a second call builds nothing
    // Each row pairs a type name and its type-info getter with the full expected notation. Member
    // order, OPTIONAL and DEFAULT marks and enumeration values are part of that text, so a change
    // in any of them must be repeated here. Enumerations local to a type are spelled out inside
    // it, while the shared PubStatus appears by name.
    static const SModuleCheck kTypes[] = {
        { "Affil", &CAffil::GetTypeInfo,
          "Affil ::= CHOICE { str VisibleString, std SEQUENCE { "
          "affil VisibleString OPTIONAL, div VisibleString OPTIONAL, "
          "city VisibleString OPTIONAL, sub VisibleString OPTIONAL, "
          "country VisibleString OPTIONAL, street VisibleString OPTIONAL, "
          "email VisibleString OPTIONAL, fax VisibleString OPTIONAL, "
          "phone VisibleString OPTIONAL, postal-code VisibleString OPTIONAL } }" },
        { "ArticleId", &CArticleId::GetTypeInfo,
          "ArticleId ::= CHOICE { lexmora LexmoraId, caldrix CaldrixUID, doi DOI, pii PII, "
          "lxcid LxcID, lxcpid LxcPid, lxpid LxPid, other Dbtag }" },
        { "ArticleIdSet", &CArticleIdSet::GetTypeInfo,
          "ArticleIdSet ::= SET OF ArticleId" },
        { "Auth-list", &CAuth_list::GetTypeInfo,
          "Auth-list ::= SEQUENCE { names CHOICE { std SEQUENCE OF Author, "
          "cx SEQUENCE OF VisibleString, str SEQUENCE OF VisibleString }, "
          "affil Affil OPTIONAL }" },
        { "Author", &CAuthor::GetTypeInfo,
          "Author ::= SEQUENCE { name Person-id, "
          "level ENUMERATED { primary (1), secondary (2) } OPTIONAL, "
          "role ENUMERATED { compiler (1), editor (2), patent-assignee (3), "
          "translator (4) } OPTIONAL, affil Affil OPTIONAL, is-corr BOOLEAN OPTIONAL }" },
        { "CitRetract", &CCitRetract::GetTypeInfo,
          "CitRetract ::= SEQUENCE { type ENUMERATED { retracted (1), notice (2), "
          "in-error (3), erratum (4) }, exp VisibleString OPTIONAL }" },
        { "Cit-art", &CCit_art::GetTypeInfo,
          "Cit-art ::= SEQUENCE { title Title OPTIONAL, authors Auth-list OPTIONAL, "
          "from CHOICE { journal Cit-jour, book Cit-book, proc Cit-proc }, "
          "ids ArticleIdSet OPTIONAL }" },
        { "Cit-book", &CCit_book::GetTypeInfo,
          "Cit-book ::= SEQUENCE { title Title, coll Title OPTIONAL, authors Auth-list, "
          "imp Imprint }" },
        { "Cit-gen", &CCit_gen::GetTypeInfo,
          "Cit-gen ::= SEQUENCE { cit VisibleString OPTIONAL, authors Auth-list OPTIONAL, "
          "cxid INTEGER OPTIONAL, journal Title OPTIONAL, volume VisibleString OPTIONAL, "
          "issue VisibleString OPTIONAL, pages VisibleString OPTIONAL, date Date OPTIONAL, "
          "serial-number INTEGER OPTIONAL, title VisibleString OPTIONAL, "
          "lxid LexmoraId OPTIONAL }" },
        { "Cit-jour", &CCit_jour::GetTypeInfo,
          "Cit-jour ::= SEQUENCE { title Title, imp Imprint }" },
        { "Cit-let", &CCit_let::GetTypeInfo,
          "Cit-let ::= SEQUENCE { cit Cit-book, man-id VisibleString OPTIONAL, "
          "type ENUMERATED { manuscript (1), letter (2), thesis (3) } OPTIONAL }" },
        { "Cit-pat", &CCit_pat::GetTypeInfo,
          "Cit-pat ::= SEQUENCE { title VisibleString, authors Auth-list, "
          "country VisibleString, doc-type VisibleString, number VisibleString OPTIONAL, "
          "date-issue Date OPTIONAL, class SEQUENCE OF VisibleString OPTIONAL, "
          "app-number VisibleString OPTIONAL, app-date Date OPTIONAL, "
          "applicants Auth-list OPTIONAL, assignees Auth-list OPTIONAL, "
          "priority SEQUENCE OF Patent-priority OPTIONAL, abstract VisibleString OPTIONAL }" },
        { "Cit-proc", &CCit_proc::GetTypeInfo,
          "Cit-proc ::= SEQUENCE { book Cit-book, meet Meeting }" },
        { "Cit-sub", &CCit_sub::GetTypeInfo,
          "Cit-sub ::= SEQUENCE { authors Auth-list, imp Imprint OPTIONAL, "
          "medium ENUMERATED { paper (1), tape (2), floppy (3), email (4), other (255) } "
          "OPTIONAL, date Date OPTIONAL, descr VisibleString OPTIONAL }" },
        { "Id-pat", &CId_pat::GetTypeInfo,
          "Id-pat ::= SEQUENCE { country VisibleString, id CHOICE { number VisibleString, "
          "app-number VisibleString }, doc-type VisibleString OPTIONAL }" },
        { "Imprint", &CImprint::GetTypeInfo,
          "Imprint ::= SEQUENCE { date Date, volume VisibleString OPTIONAL, "
          "issue VisibleString OPTIONAL, pages VisibleString OPTIONAL, "
          "section VisibleString OPTIONAL, pub Affil OPTIONAL, cprt Date OPTIONAL, "
          "part-sup VisibleString OPTIONAL, language VisibleString DEFAULT \"ENG\", "
          "prepub ENUMERATED { submitted (1), in-press (2), other (255) } OPTIONAL, "
          "part-supi VisibleString OPTIONAL, retract CitRetract OPTIONAL, "
          "pubstatus PubStatus OPTIONAL, history PubStatusDateSet OPTIONAL }" },
        { "Meeting", &CMeeting::GetTypeInfo,
          "Meeting ::= SEQUENCE { number VisibleString, date Date, place Affil OPTIONAL }" },
        { "Patent-priority", &CPatent_priority::GetTypeInfo,
          "Patent-priority ::= SEQUENCE { country VisibleString, number VisibleString, "
          "date Date }" },
        { "PubStatusDate", &CPubStatusDate::GetTypeInfo,
          "PubStatusDate ::= SEQUENCE { pubstatus PubStatus, date Date }" },
        { "PubStatusDateSet", &CPubStatusDateSet::GetTypeInfo,
          "PubStatusDateSet ::= SET OF PubStatusDate" },
        { "Title", &CTitle::GetTypeInfo,
          "Title ::= SET OF CHOICE { name VisibleString, tsub VisibleString, "
          "trans VisibleString, jta VisibleString, iso-jta VisibleString, "
          "cx-jta VisibleString, coden VisibleString, issn VisibleString, "
          "abr VisibleString, isbn VisibleString }" },
        // not visited by the registration
        { "LexmoraId", &CLexmoraId::GetTypeInfo, "LexmoraId ::= INTEGER" },
        { "CaldrixUID", &CCaldrixUID::GetTypeInfo, "CaldrixUID ::= INTEGER" },
        { "LxcID", &CLxcID::GetTypeInfo, "LxcID ::= INTEGER" },
        { "DOI", &CDOI::GetTypeInfo, "DOI ::= VisibleString" },
        { "PII", &CPII::GetTypeInfo, "PII ::= VisibleString" },
        { "LxcPid", &CLxcPid::GetTypeInfo, "LxcPid ::= VisibleString" },
        { "LxPid", &CLxPid::GetTypeInfo, "LxPid ::= VisibleString" },
    };
    // 21 is the number of rows above the remark on types the registration does not visit; seven
    // more follow it. A newly registered type belongs above that remark and raises this number
    // with it.
    CheckModule("VORN-Biblio", kTypes, sizeof(kTypes) / sizeof(kTypes[0]), 21);

    // PubStatus is an enumeration without a class of its own, so it has no row in the table and is
    // checked through its value list.
    const CEnumeratedTypeValues* status = GetTypeInfo_enum_EPubStatus();
    EXPECT_EQ(status->GetName(), "PubStatus");
    // Described as INTEGER with named values, unlike the ENUMERATED types in the table; in ASN.1
    // such names do not limit the field to the listed numbers.
    EXPECT_EQ(DescribeValues(*status),
              "INTEGER { received (1), accepted (2), epublish (3), ppublish (4), "
              "revised (5), lxc (6), lxcr (7), lexmora (8), lexmorar (9), "
              "aheadofprint (10), precaldrix (11), caldrix (12), other (255) }");
    // The values jump from 12 to 255, so the lookup has to go by value and not by position.
    EXPECT_EQ(status->FindName(255, false), "other");
}

TEST(BiblioModule, NestedAndEnumerationNames)
{
    struct SCase { TTypeInfo type; const char* internal; };
    // A type declared inside another has an empty public name and is known by an internal one,
    // made of the owner's name and the member's. The elements of Title have no member name, so "E"
    // takes its place.
    const SCase cases[] = {
        { CAffil_Base::C_Std::GetTypeInfo(), "Affil.std" },
        { CAuth_list_Base::C_Names::GetTypeInfo(), "Auth-list.names" },
        { CCit_art_Base::C_From::GetTypeInfo(), "Cit-art.from" },
        { CId_pat_Base::C_Id::GetTypeInfo(), "Id-pat.id" },
        { CTitle_Base::C_E::GetTypeInfo(), "Title.E" },
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(c.type->GetName(), "");
        EXPECT_EQ(c.type->GetInternalName(), c.internal);
    }
    struct SEnum { const CEnumeratedTypeValues* values; const char* internal; };
    // These enumerations follow the same owner.member naming, and each must report that it is not
    // an open integer.
    const SEnum enums[] = {
        { CAuthor_Base::GetTypeInfo_enum_ELevel(), "Author.level" },
        { CAuthor_Base::GetTypeInfo_enum_ERole(), "Author.role" },
        { CCitRetract_Base::GetTypeInfo_enum_EType(), "CitRetract.type" },
        { CCit_let_Base::GetTypeInfo_enum_EType(), "Cit-let.type" },
        { CCit_sub_Base::GetTypeInfo_enum_EMedium(), "Cit-sub.medium" },
        { CImprint_Base::GetTypeInfo_enum_EPrepub(), "Imprint.prepub" },
    };
    for (const SEnum& e : enums) {
        EXPECT_EQ(e.values->GetInternalName(), e.internal);
        EXPECT_FALSE(e.values->IsInteger()) << e.internal;
    }
    // Hyphens in a value name become underscores in the C++ enumerator: patent-assignee turns into
    // eRole_patent_assignee and keeps its value 3.
    EXPECT_EQ(int(CAuthor_Base::eRole_patent_assignee), 3);
    EXPECT_EQ(int(CCit_sub_Base::eMedium_other), 255);
    // the three SET OF types are the only unordered lists
    const CClassTypeInfo* pat = static_cast<const CClassTypeInfo*>(CCit_pat::GetTypeInfo());
    // GetMemberInfo counts from one: title, authors, country, doc-type, number, date-issue, class,
    // so 7 is class. It is a SEQUENCE OF, whose element order matters.
    EXPECT_FALSE(static_cast<const CContainerTypeInfo*>(pat->GetMemberInfo(7)->GetTypeInfo())
                 ->RandomElementsOrder());
    // Title is a class wrapped around a single unnamed list, and the implicit mark is what tells
    // that apart from a class with a named member.
    EXPECT_TRUE(static_cast<const CClassTypeInfo*>(CTitle::GetTypeInfo())->Implicit());
}

TEST(BiblioModule, InvalidSelectionMessages)
{
    CAffil affil;
    // With str selected, asking for std must fail, and the message names the variant that is in
    // force, "Affil.str", not the one requested.
    affil.SetStr("x");
    CCit_art art;
    CAuth_list authors;
    EXPECT_EQ(s_ChoiceError([&] { affil.GetStd(); }),
              "CAffil::GetStd(): Invalid choice selection: VORN-Biblio::Affil.str");
    // The names object exists from construction but has no variant yet, so the message ends in
    // "not set". For a nested choice the text gives both the C++ class path and the dotted
    // internal name.
    EXPECT_EQ(s_ChoiceError([&] { authors.GetNames().GetStd(); }),
              "CAuth_list::C_Names::GetStd(): Invalid choice selection: "
              "VORN-Biblio::Auth-list.names.not set");
    EXPECT_EQ(s_ChoiceError([&] { art.GetFrom().GetJournal(); }),
              "CCit_art::C_From::GetJournal(): Invalid choice selection: "
              "VORN-Biblio::Cit-art.from.not set");
    EXPECT_EQ(CTitle_Base::C_E::SelectionName(CTitle_Base::C_E::e_Cx_jta), "cx-jta");
    // Variants are numbered in declaration order: name 1, tsub 2, trans 3, jta 4, iso-jta 5,
    // cx-jta 6. Inserting one in the middle would shift the values after it.
    EXPECT_EQ(int(CTitle_Base::C_E::e_Cx_jta), 6);
    EXPECT_EQ(CTitle_Base::C_E::SelectionName(CTitle_Base::C_E::e_not_set), "not set");
    // A number outside the variants yields a placeholder text instead of an exception, so the name
    // can be used while building error messages.
    EXPECT_EQ(CTitle_Base::C_E::SelectionName(CTitle_Base::C_E::E_Choice(99)), "?unknown?");
}

TEST(BiblioModule, UnassignedMemberFollowsTheSetting)
{
    CCit_pat pat;
    try {
        pat.GetCountry();
        // Reached only if the getter returned normally, which would mean the unassigned member
        // went unnoticed.
        FAIL();
    } catch (const CUnassignedMember& e) {
        EXPECT_EQ(e.GetMsg(), "CCit_pat::GetCountry(): Attempt to get unassigned member "
                              "VORN-Biblio::Cit-pat.country");
    }
    // With verification off for this thread, the same getter returns the empty default value
    // instead of throwing.
    CSerialObject::SetVerifyDataThread(eSerialVerifyData_No);
    EXPECT_EQ(pat.GetCountry(), "");
    // The setting belongs to the thread and outlives the test, so it is restored for later tests
    // that expect an exception. The check above is an EXPECT for the same reason: a failing ASSERT
    // would return before this line.
    CSerialObject::SetVerifyDataThread(eSerialVerifyData_Default);
}

TEST(BiblioModule, ConstructorsCreateTheMandatoryObjects)
{
    CCit_art art;
    // The mandatory "from" member exists as an object right after construction, yet no variant is
    // chosen. IsSetFrom alone therefore does not mean there is content to read; Which() has to be
    // asked as well.
    EXPECT_TRUE(art.IsSetFrom());
    EXPECT_EQ(art.GetFrom().Which(), CCit_art_Base::C_From::e_not_set);
    EXPECT_FALSE(art.IsSetTitle() || art.IsSetAuthors() || art.IsSetIds());

    CCit_book book;
    EXPECT_TRUE(book.IsSetTitle() && book.IsSetAuthors() && book.IsSetImp());
    EXPECT_FALSE(book.IsSetColl());
    // Creation goes on downwards: the book makes its author list, which in turn makes its names
    // choice, still unselected.
    EXPECT_EQ(book.GetAuthors().GetNames().Which(), CAuth_list_Base::C_Names::e_not_set);
    EXPECT_TRUE(book.GetImp().IsSetDate());

    CCit_gen gen;
    // The object members of Cit-gen are optional, so its constructor leaves them unset.
    EXPECT_FALSE(gen.IsSetAuthors() || gen.IsSetJournal() || gen.IsSetDate());

    // The pool is declared before the author, so its reference is released after the author's when
    // the test ends.
    CRef<CObjectMemoryPool> pool(new CObjectMemoryPool);
    CRef<CAuthor> author(new (pool.GetPointer()) CAuthor);
    // Placed in a memory pool, the author starts without the mandatory name object that ordinary
    // construction would give it; SetName creates it on first use. Code working on pooled objects
    // cannot count on mandatory members being there.
    EXPECT_FALSE(author->IsSetName());
    author->SetName();
    EXPECT_TRUE(author->IsSetName());
}

TEST(BiblioModule, DefaultLanguage)
{
    CImprint imp;
    EXPECT_FALSE(imp.IsSetLanguage());
    // Can-get and is-set differ for a member with a default: the value is readable from the start
    // but counts as unset until it is assigned.
    EXPECT_TRUE(imp.CanGetLanguage());
    EXPECT_EQ(imp.GetLanguage(), "ENG");
    imp.SetLanguage("FRE");
    EXPECT_TRUE(imp.IsSetLanguage());
    // Reset brings back the default text and clears the set state as well; keeping "FRE" or
    // leaving an empty string would both be wrong.
    imp.ResetLanguage();
    EXPECT_EQ(imp.GetLanguage(), "ENG");
    EXPECT_FALSE(imp.IsSetLanguage());
}

TEST(BiblioModule, PubStatusIsAPlainInteger)
{
    CImprint imp;
    imp.SetPubstatus(ePubStatus_other);
    // The member is stored as a number, so the enumerator reads back as 255.
    EXPECT_EQ(imp.GetPubstatus(), 255);
    EXPECT_FALSE(imp.IsSetHistory());
    CImprint other;
    // SetHistory creates the optional set when it is first needed, and Set() gives the list inside
    // it to append to. Filling the history must not mark the neighbouring pubstatus as set.
    other.SetHistory().Set().push_back(CRef<CPubStatusDate>(new CPubStatusDate));
    EXPECT_FALSE(other.IsSetPubstatus());
    EXPECT_EQ(other.GetHistory().Get().size(), 1u);
}

TEST(BiblioModule, ArticleIdVariantsOfEachStorage)
{
    CArticleId id;
    CRef<CDbtag> tag(new CDbtag);
    // Object variants are shared, not copied: the id takes a second reference to the same tag, so
    // the tag is no longer referenced only once.
    id.SetOther(*tag);
    EXPECT_FALSE(tag->ReferencedOnlyOnce());
    // Choosing another variant has to release the object held before. The next check sees this as
    // the tag's count falling back to the local reference.
    id.SetDoi(CDOI("10.1/x"));
    EXPECT_TRUE(tag->ReferencedOnlyOnce());
    EXPECT_EQ(id.GetDoi().Get(), "10.1/x");
    // Selecting a number variant gives it the value 0, with nothing carried over from the text
    // stored before.
    id.Select(CArticleId::e_Lexmora);
    EXPECT_EQ(id.GetLexmora().Get(), 0);
    id.SetLexmora(CLexmoraId(77));
    EXPECT_EQ(id.GetLexmora().Get(), 77);
    // The setter without an argument selects the variant and returns it for filling in, so it
    // reads as empty text until then.
    id.SetPii();
    EXPECT_EQ(id.GetPii().Get(), "");
    // each kind starts empty on selection
    for (int i = CArticleId::e_Lexmora;  i <= CArticleId::e_Other;  ++i) {
        id.Select(CArticleId::E_Choice(i));
        EXPECT_EQ(int(id.Which()), i);
    }
    // The loop ends with "other" selected, which makes this getter valid; the tag it returns has
    // no db assigned.
    EXPECT_FALSE(id.GetOther().IsSetDb());
}

TEST(BiblioModule, SharingAndReselection)
{
    CAffil affil;
    CRef<CAffil_Base::C_Std> std1(new CAffil_Base::C_Std);
    affil.SetStd(*std1);
    // Setting the object that is already held must leave it in place. Releasing the old reference
    // and then taking a new one must not lose it on the way.
    affil.SetStd(*std1);
    // Equal addresses show that the affiliation refers to the caller's object, so later changes
    // through std1 would be seen in affil too.
    EXPECT_EQ(&affil.GetStd(), std1.GetPointer());
    CRef<CAffil_Base::C_Std> std2(new CAffil_Base::C_Std);
    // Replacing the object drops the reference to the first one, which leaves std1 as its single
    // owner.
    affil.SetStd(*std2);
    EXPECT_TRUE(std1->ReferencedOnlyOnce());

    CId_pat pat;
    pat.SetId().SetNumber("123");
    EXPECT_EQ(pat.SetId().SetNumber(), "123");   // the selected variant is kept
    // Selecting the current variant again with eDoNotResetVariant keeps its value, here "123".
    pat.SetId().Select(CId_pat_Base::C_Id::e_Number, eDoNotResetVariant);
    EXPECT_EQ(pat.GetId().GetNumber(), "123");
    // Without that argument the same selection clears the value. Code that calls Select just to
    // make sure of a variant would lose its data this way.
    pat.SetId().Select(CId_pat_Base::C_Id::e_Number);
    EXPECT_EQ(pat.GetId().GetNumber(), "");
}

TEST(BiblioModule, SetStateBitsOfListMembers)
{
    CCit_pat pat;
    // A list member can be read as an empty list even when it is not set, so can-get is true while
    // is-set is false.
    EXPECT_FALSE(pat.IsSetClass());
    EXPECT_TRUE(pat.CanGetClass());
    // Asking for write access is enough to mark the list, though nothing is added. The state is
    // then "maybe", because the object cannot know whether the caller will put something in, and
    // IsSetClass counts that as set.
    pat.SetClass();
    EXPECT_TRUE(pat.IsSetClass());
    const CClassTypeInfo* type = static_cast<const CClassTypeInfo*>(CCit_pat::GetTypeInfo());
    // member 6 ("class") carries the lower bit alone, member 4 nothing
    EXPECT_EQ(type->GetMemberInfo(7)->GetSetFlag(&pat), CMemberInfo::eSetMaybe);
    // Indices here count from one, so 5 is number and 7 is class, while the remark above counts
    // from zero. Touching class must leave the state of number alone.
    EXPECT_EQ(type->GetMemberInfo(5)->GetSetFlag(&pat), CMemberInfo::eSetNo);
    pat.SetNumber("n");
    // Assigning a value gives the definite "yes", in contrast to the "maybe" left by write access
    // to the list.
    EXPECT_EQ(type->GetMemberInfo(5)->GetSetFlag(&pat), CMemberInfo::eSetYes);
    // Reset clears the "maybe" state too, so the list counts as unset again.
    pat.ResetClass();
    EXPECT_FALSE(pat.IsSetClass());
}

TEST(BiblioModule, ResetNamesLeavesAnEmptyChoice)
{
    CAuth_list authors;
    authors.SetNames().SetStr().push_back("Doe J");
    EXPECT_TRUE(authors.IsSetNames());
    // Resetting a mandatory object member empties it but does not remove it: the choice stays
    // present and loses its variant, together with the "Doe J" entry.
    authors.ResetNames();
    EXPECT_TRUE(authors.IsSetNames());
    EXPECT_EQ(authors.GetNames().Which(), CAuth_list_Base::C_Names::e_not_set);
    const CClassTypeInfo* type = static_cast<const CClassTypeInfo*>(CAuth_list::GetTypeInfo());
    // The names member, index 1, keeps no set flag of its own, so Which() is what tells an emptied
    // choice from a filled one.
    EXPECT_FALSE(type->GetMemberInfo(1)->HaveSetFlag());
}
