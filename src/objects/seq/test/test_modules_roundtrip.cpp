// Every type of the alignment, sequence, code-table, graph, table, database
// block and feature modules, filled from its description (each choice once
// per variant), written in ASN.1 text and binary, XML and JSON and read
// back equal.

#include "objects_fill.hpp"

#include <objects/seqalign/seqalign__.hpp>
#include <objects/seq/seq__.hpp>
#include <objects/seq/seqcode__.hpp>
#include <objects/seqres/seqres__.hpp>
#include <objects/seqtable/seqtable__.hpp>
#include <objects/seqblock/velbrin__.hpp>
#include <objects/seqblock/embl__.hpp>
#include <objects/seqblock/sp__.hpp>
#include <objects/seqblock/pir__.hpp>
#include <objects/seqblock/pdb__.hpp>
#include <objects/seqblock/prf__.hpp>
#include <objects/seqfeat/seqfeat__.hpp>
#include <objects/seqfeat/gene__.hpp>
#include <objects/seqfeat/organism__.hpp>
#include <objects/seqfeat/protein__.hpp>
#include <objects/seqfeat/rna__.hpp>
#include <objects/seqfeat/rsite__.hpp>
#include <objects/seqfeat/txinit__.hpp>
#include <objects/seqfeat/variation__.hpp>
#include <objects/seqfeat/biosource__.hpp>
#include <objects/seqset/seqset__.hpp>
#include <objects/submit/submit__.hpp>
#include <objects/scoremat/scoremat__.hpp>
#include <objects/tovin/tovin__.hpp>

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::objects;

namespace {

const char* const kModules[] = {
    "VORN-Seqalign", "VORN-Sequence", "VORN-SeqCode", "VORN-Seqres", "VORN-SeqTable",
    "Velbrin-General", "EMBL-General", "SP-General", "PIR-General", "PDB-General",
    "PRF-General", "VORN-Seqfeat", "VORN-Gene", "VORN-Organism", "VORN-Protein",
    "VORN-RNA", "VORN-Rsite", "VORN-TxInit", "VORN-Variation", "VORN-BioSource",
    "VORN-Seqset", "VORN-Submit", "VORN-ScoreMat", "VORN-Tovin4",
};

void s_RegisterAll(void)
{
    VORN_Seqalign_RegisterModuleClasses();
    VORN_Sequence_RegisterModuleClasses();
    VORN_SeqCode_RegisterModuleClasses();
    VORN_Seqres_RegisterModuleClasses();
    VORN_SeqTable_RegisterModuleClasses();
    Velbrin_General_RegisterModuleClasses();
    EMBL_General_RegisterModuleClasses();
    SP_General_RegisterModuleClasses();
    PIR_General_RegisterModuleClasses();
    PDB_General_RegisterModuleClasses();
    PRF_General_RegisterModuleClasses();
    VORN_Seqfeat_RegisterModuleClasses();
    VORN_Gene_RegisterModuleClasses();
    VORN_Organism_RegisterModuleClasses();
    VORN_Protein_RegisterModuleClasses();
    VORN_RNA_RegisterModuleClasses();
    VORN_Rsite_RegisterModuleClasses();
    VORN_TxInit_RegisterModuleClasses();
    VORN_Variation_RegisterModuleClasses();
    VORN_BioSource_RegisterModuleClasses();
    VORN_Seqset_RegisterModuleClasses();
    VORN_Submit_RegisterModuleClasses();
    VORN_ScoreMat_RegisterModuleClasses();
    VORN_Tovin4_RegisterModuleClasses();
}

} // namespace

TEST(ModulesRoundTrip, EveryTypeInEveryFormat)
{
    s_RegisterAll();
    size_t types = 0;
    for (const char* module : kModules) {
        types += objects_fill::RoundTripModule(module);
    }
    // the named types of the twenty-four modules, nested ones filled within them
    EXPECT_EQ(types, 193u);
}
