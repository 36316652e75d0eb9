// Every type of the alignment, sequence, code-table, graph, table, database
// block, feature, entry, submission, score-matrix and remote-search modules, filled from its description (each choice once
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
#include <serial/impl/classinfob.hpp>
#include <serial/objistr.hpp>
#include <serial/objostr.hpp>
#include <serial/serialbase.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <sstream>

using namespace vorn;
using namespace vorn::objects;

namespace {

// Module names as the type registry knows them, used as keys by GetRegisteredClassNames. There is
// one entry for each registration call in s_RegisterAll, in the same order. A new module needs
// both, since a name without its registration would find no classes.
const char* const kModules[] = {
    "VORN-Seqalign", "VORN-Sequence", "VORN-SeqCode", "VORN-Seqres", "VORN-SeqTable",
    "Velbrin-General", "EMBL-General", "SP-General", "PIR-General", "PDB-General",
    "PRF-General", "VORN-Seqfeat", "VORN-Gene", "VORN-Organism", "VORN-Protein",
    "VORN-RNA", "VORN-Rsite", "VORN-TxInit", "VORN-Variation", "VORN-BioSource",
    "VORN-Seqset", "VORN-Submit", "VORN-ScoreMat", "VORN-Tovin4",
};

// Fills the registry that the test then asks for class names, so it has to run before the first
// lookup.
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

std::string s_Write(TConstObjectPtr obj, TTypeInfo type, ESerialDataFormat format)
{
    std::ostringstream out;
    {
        // The inner block destroys the object stream before the string is taken, so that output it
        // may still hold can reach the string stream first.
        std::unique_ptr<CObjectOStream> os(CObjectOStream::Open(format, out));
        os->Write(obj, type);
    }
    return out.str();
}

// Used only to word failure messages. The default branch gives a printable text for formats the
// test does not use.
const char* s_Name(ESerialDataFormat format)
{
    switch (format) {
    case eSerial_AsnText:   return "ASN.1 text";
    case eSerial_AsnBinary: return "ASN.1 binary";
    case eSerial_Xml:       return "XML";
    case eSerial_Json:      return "JSON";
    default:                return "?";
    }
}

/// One filled instance written and read back in every format.
void s_RoundTrip(TTypeInfo type, unsigned pass, TMemberIndex variant)
{
    TObjectPtr obj = type->Create();
    // Create returns a bare pointer. The reference takes hold of the object through its CObject
    // base, so it is released on each way out, including the early return after a failed fill.
    CRef<CObject> hold(static_cast<CObject*>(const_cast<CObject*>(type->GetCObjectPtr(obj))));
    objects_fill::CFiller filler(pass);
    CObjectInfo info(obj, type);
    try {
        // Variant indexes start at 1, which leaves 0 free to mean that no variant is asked for and
        // the filler makes its own choices from the pass number.
        if (variant) {
            filler.FillVariant(info, variant);
        } else {
            filler.Fill(info);
        }
    } catch (const std::exception& e) {
        ADD_FAILURE() << type->GetName() << " pass " << pass << " variant " << variant
                      << " cannot be filled: " << e.what();
        // An instance that could not be filled has nothing worth comparing, so the formats are
        // skipped. The failure is non-fatal and the caller goes on with the next pass or type.
        return;
    }
    for (ESerialDataFormat format :
         { eSerial_AsnText, eSerial_AsnBinary, eSerial_Xml, eSerial_Json }) {
        // Declared outside the try block so that the handler can print what was written when
        // reading fails. It is empty if the write itself threw.
        std::string text;
        try {
            text = s_Write(obj, type, format);
            TObjectPtr back = type->Create();
            CRef<CObject> hold_back(
                static_cast<CObject*>(const_cast<CObject*>(type->GetCObjectPtr(back))));
            // The reader works on the bytes of text, which is declared further out and so outlives
            // it.
            std::unique_ptr<CObjectIStream> is(
                CObjectIStream::CreateFromBuffer(format, text.data(), text.size()));
            is->Read(back, type);
            // Compares by the type's description and not by the written bytes. The message shows
            // both objects as ASN.1 text whatever format is under test, and those extra writes
            // happen only when the comparison fails.
            EXPECT_TRUE(type->Equals(obj, back))
                << type->GetName() << " pass " << pass << " variant " << variant << " in "
                << s_Name(format) << ":\n" << s_Write(obj, type, eSerial_AsnText)
                << "\nread back:\n" << s_Write(back, type, eSerial_AsnText);
        } catch (const std::exception& e) {
            // An exception in one format is recorded and the loop goes on, so a single run shows
            // which formats fail. Binary output is replaced by a placeholder to keep the log
            // readable.
            ADD_FAILURE() << type->GetName() << " pass " << pass << " variant " << variant
                          << " in " << s_Name(format) << ": " << e.what() << "\n"
                          << (format == eSerial_AsnBinary ? std::string("(binary)") : text);
        }
    }
}

} // namespace

TEST(ModulesRoundTrip, EveryTypeInEveryFormat)
{
    s_RegisterAll();
    size_t types = 0;
    for (const char* module : kModules) {
        std::set<std::string> names;
        CClassTypeInfoBase::GetRegisteredClassNames(module, names);
        EXPECT_FALSE(names.empty()) << module;
        for (const std::string& name : names) {
            TTypeInfo type = CClassTypeInfoBase::GetClassInfoByName(name);
            // Fatal, unlike the other checks, because the next lines dereference the type.
            ASSERT_TRUE(type) << name;
            ++types;
            if (type->GetTypeFamily() == eTypeFamilyChoice) {
                const CChoiceTypeInfo* choice = static_cast<const CChoiceTypeInfo*>(type);
                // The last index is included. The variant number also serves as the pass number,
                // so a choice with three variants is run with passes 1, 2 and 3, each filling a
                // different variant.
                for (TMemberIndex v = 1;  v <= choice->GetVariants().LastIndex();  ++v) {
                    s_RoundTrip(type, v, v);
                }
            } else {
                // enough passes for every variant of the nested choices
                // (the seven segment kinds of an alignment among them)
                for (unsigned pass = 0;  pass < 8;  ++pass) {
                    // Variant 0 sends s_RoundTrip to the general fill. Only the pass number
                    // changes from 0 to 7.
                    s_RoundTrip(type, pass, 0);
                }
            }
        }
    }
    // the named types of the modules, nested ones filled within them
    EXPECT_EQ(types, 193u);
}
