// The publication module's descriptions against its tables, and the
// selection of its choices.

#include "../../general/test/objects_test_util.hpp"

#include <objects/pub/pub__.hpp>
#include <objects/pub/Pub.hpp>
#include <objects/pub/Pub_equiv.hpp>
#include <objects/pub/Pub_set.hpp>
#include <objects/biblio/Cit_art.hpp>
#include <objects/biblio/Cit_gen.hpp>
#include <objects/biblio/LexmoraId.hpp>

using namespace vorn;
using namespace vorn::objects;
using namespace objects_test;

// Compares the type descriptions of the publication module with the expected ASN.1 definitions,
// then drives the choices CPub and CPub_set through their variants. The first test hands
// CheckModule a table of names, type getters and definitions and spot-checks selection names and
// numbers. The second selects variants one after another on the same object, so it also shows what
// a switch does to the content held before.
TEST(PubModule, DescriptionsFollowTheTables)
{
    VORN_Pub_RegisterModuleClasses();
    static const SModuleCheck kTypes[] = {
        { "Pub", &CPub::GetTypeInfo,
          "Pub ::= CHOICE { gen Cit-gen, sub Cit-sub, caldrix Caldrix-entry, cxid INTEGER, "
          "article Cit-art, journal Cit-jour, book Cit-book, proc Cit-proc, "
          "patent Cit-pat, pat-id Id-pat, man Cit-let, equiv Pub-equiv, lxid LexmoraId }" },
        { "Pub-equiv", &CPub_equiv::GetTypeInfo, "Pub-equiv ::= SET OF Pub" },
        { "Pub-set", &CPub_set::GetTypeInfo,
          "Pub-set ::= CHOICE { pub SET OF Pub, caldrix SET OF Caldrix-entry, "
          "article SET OF Cit-art, journal SET OF Cit-jour, book SET OF Cit-book, "
          "proc SET OF Cit-proc, patent SET OF Cit-pat }" },
    };
    CheckModule("VORN-Pub", kTypes, sizeof(kTypes) / sizeof(kTypes[0]), 3);
    EXPECT_EQ(CPub::SelectionName(CPub::e_Lxid), "lxid");
    EXPECT_EQ(int(CPub::e_Lxid), 13);
    EXPECT_EQ(CPub_set::SelectionName(CPub_set::e_Patent), "patent");
}

TEST(PubModule, SelectingVariants)
{
    CPub pub;
    EXPECT_EQ(pub.Which(), CPub::e_not_set);
    pub.SetCxid();
    EXPECT_EQ(pub.GetCxid(), 0);
    pub.SetLxid(CLexmoraId(12));
    EXPECT_EQ(pub.GetLxid().Get(), 12);
    CRef<CCit_gen> gen(new CCit_gen);
    pub.SetGen(*gen);
    // Two holders at this point, the local CRef and the choice, which proves SetGen shares the
    // object instead of copying it. Reset drops the choice's reference and leaves gen alone.
    EXPECT_FALSE(gen->ReferencedOnlyOnce());
    pub.Reset();
    EXPECT_TRUE(gen->ReferencedOnlyOnce());

    CPub_set set;
    EXPECT_TRUE(set.SetPub().empty());
    set.SetPub().push_back(CRef<CPub>(new CPub));
    // Selecting another variant discards the pub list with its one entry.
    set.SetArticle();
    EXPECT_EQ(set.Which(), CPub_set::e_Article);
    EXPECT_TRUE(set.GetArticle().empty());
}
