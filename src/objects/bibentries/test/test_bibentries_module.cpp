// The bibliographic-entry module's descriptions against its tables, and
// the starting values of its generated classes.

#include "../../general/test/objects_test_util.hpp"

#include <objects/bibentries/bibentries__.hpp>
#include <objects/bibentries/Caldrix_entry.hpp>
#include <objects/bibentries/Caldrix_field.hpp>
#include <objects/bibentries/Caldrix_qual.hpp>
#include <objects/bibentries/Caldrix_rn.hpp>
#include <objects/bibentries/Caldrix_si.hpp>
#include <objects/bibentries/Caldrix_tarvex.hpp>
#include <objects/bibentries/DocRef.hpp>
#include <objects/biblio/Cit_art.hpp>
#include <objects/general/Date.hpp>

using namespace vorn;
using namespace vorn::objects;
using namespace objects_test;

// Checks the type descriptions of the VORN-Caldrix module against a table of expected texts, and
// the starting values of its objects. The first test registers the module's classes, hands the
// table to CheckModule, and then reads the type info of five members directly for what the texts
// do not show: sign, internal name and size. The second test builds objects, changes an entry and
// resets it, to tell values that are merely readable from values that count as set. The tests
// share no objects.
TEST(BibentriesModule, DescriptionsFollowTheTables)
{
    // Registration comes before the check, which looks at the module by its name.
    VORN_Caldrix_RegisterModuleClasses();
    // Each row holds a type's name, a pointer to its GetTypeInfo function and the expected text.
    // Taking the function's address keeps the table from calling the getters itself. DEFAULT
    // stands in the texts without a value, so a changed default value is not noticed here; the
    // second test looks at those of status and mp.
    static const SModuleCheck kTypes[] = {
        { "DocRef", &CDocRef::GetTypeInfo,
          "DocRef ::= SEQUENCE { type INTEGER { caldrix (1), lexmora (2), vorngi (3) }, "
          "uid INTEGER }" },
        { "Caldrix-entry", &CCaldrix_entry::GetTypeInfo,
          "Caldrix-entry ::= SEQUENCE { uid INTEGER OPTIONAL, em Date, cit Cit-art, "
          "abstract VisibleString OPTIONAL, tarvex SET OF Caldrix-tarvex OPTIONAL, "
          "substance SET OF Caldrix-rn OPTIONAL, xref SET OF Caldrix-si OPTIONAL, "
          "idnum SET OF VisibleString OPTIONAL, gene SET OF VisibleString OPTIONAL, "
          "lxid LexmoraId OPTIONAL, pub-type SET OF VisibleString OPTIONAL, "
          "cxfield SET OF Caldrix-field OPTIONAL, "
          "status INTEGER { publisher (1), precaldrix (2), caldrix (3) } DEFAULT }" },
        { "Caldrix-field", &CCaldrix_field::GetTypeInfo,
          "Caldrix-field ::= SEQUENCE { type INTEGER { other (0), comment (1), "
          "erratum (2) }, str VisibleString, ids SEQUENCE OF DocRef OPTIONAL }" },
        { "Caldrix-tarvex", &CCaldrix_tarvex::GetTypeInfo,
          "Caldrix-tarvex ::= SEQUENCE { mp BOOLEAN DEFAULT, term VisibleString, "
          "qual SET OF Caldrix-qual OPTIONAL }" },
        { "Caldrix-qual", &CCaldrix_qual::GetTypeInfo,
          "Caldrix-qual ::= SEQUENCE { mp BOOLEAN DEFAULT, subh VisibleString }" },
        { "Caldrix-rn", &CCaldrix_rn::GetTypeInfo,
          "Caldrix-rn ::= SEQUENCE { type ENUMERATED { nameonly (0), cas (1), ec (2) }, "
          "cit VisibleString OPTIONAL, name VisibleString }" },
        { "Caldrix-si", &CCaldrix_si::GetTypeInfo,
          "Caldrix-si ::= SEQUENCE { type ENUMERATED { ddbj (1), carbbank (2), embl (3), "
          "hdb (4), velbrin (5), hgml (6), mim (7), msd (8), pdb (9), pir (10), "
          "prfseqdb (11), psd (12), swissprot (13), gdb (14) }, "
          "cit VisibleString OPTIONAL }" },
    };
    // The row count follows the array when a row is added, while the literal 7 has to be kept up
    // by hand.
    CheckModule("VORN-Caldrix", kTypes, sizeof(kTypes) / sizeof(kTypes[0]), 7);

    // named integers are signed, true enumerations without negative values not
    struct SSign { TTypeInfo type; TMemberIndex member; bool sign; const char* internal; };
    // Member indexes count from 1 in the order of the descriptions above: status is the thirteenth
    // member of Caldrix-entry, and type is the first of the other four. A member inserted before
    // status moves its index.
    const SSign signs[] = {
        { CCaldrix_entry::GetTypeInfo(), 13, true, "Caldrix-entry.status" },
        { CCaldrix_field::GetTypeInfo(), 1, true, "Caldrix-field.type" },
        { CDocRef::GetTypeInfo(), 1, true, "DocRef.type" },
        { CCaldrix_rn::GetTypeInfo(), 1, false, "Caldrix-rn.type" },
        { CCaldrix_si::GetTypeInfo(), 1, false, "Caldrix-si.type" },
    };
    for (const SSign& s : signs) {
        // The static casts check nothing, so a row added above must name a class type and a member
        // of enumerated type.
        TTypeInfo t = static_cast<const CClassTypeInfo*>(s.type)->GetMemberInfo(s.member)
            ->GetTypeInfo();
        EXPECT_EQ(static_cast<const CPrimitiveTypeInfo*>(t)->IsSigned(), s.sign) << s.internal;
        EXPECT_EQ(static_cast<const CEnumeratedTypeInfo*>(t)->Values().GetInternalName(),
                  s.internal);
        // The values take four bytes in both kinds, signed or not.
        EXPECT_EQ(t->GetSize(), 4u);
    }
}

TEST(BibentriesModule, NewAndResetEntries)
{
    CCaldrix_entry e;
    // The default can be read although the member does not count as set.
    EXPECT_EQ(e.GetStatus(), CCaldrix_entry_Base::eStatus_caldrix);
    EXPECT_FALSE(e.IsSetStatus() || e.IsSetUid() || e.IsSetLxid());
    // The mandatory em and cit are there from construction for an entry outside a memory pool.
    EXPECT_TRUE(e.IsSetEm() && e.IsSetCit());
    e.SetStatus(CCaldrix_entry_Base::eStatus_publisher);
    e.SetUid(7);
    e.SetIdnum().push_back("x");
    // The address is kept to show that Reset clears the article in place: the entry holds the same
    // Cit-art object afterwards.
    const CCit_art* cit = &e.GetCit();
    e.Reset();
    // Reset brings back the default caldrix rather than leaving publisher, and drops the set state
    // with it.
    EXPECT_EQ(e.GetStatus(), CCaldrix_entry_Base::eStatus_caldrix);
    EXPECT_FALSE(e.IsSetStatus() || e.IsSetUid() || e.IsSetIdnum());
    EXPECT_EQ(&e.GetCit(), cit);

    CCaldrix_tarvex t;
    EXPECT_FALSE(t.GetMp());
    EXPECT_FALSE(t.IsSetMp());
    CDocRef ref;
    // A new DocRef starts its type at 0, which is none of the named values 1 to 3.
    EXPECT_EQ(int(ref.SetType()), 0);
}
