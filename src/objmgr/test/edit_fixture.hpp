#ifndef OBJMGR_TEST___EDIT_FIXTURE__HPP
#define OBJMGR_TEST___EDIT_FIXTURE__HPP

// An entry of a test loader, made editable in a fresh scope, with the
// recording saver the loader hands to the editable copy.

#include "test_data_loader.hpp"
#include "recording_saver.hpp"

#include <objmgr/scope.hpp>
#include <objmgr/bioseq_handle.hpp>
#include <objmgr/seq_entry_handle.hpp>
#include <objmgr/impl/scope_impl.hpp>
#include <objects/seqset/Seq_entry.hpp>
#include <serial/objostr.hpp>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace vorn {
namespace objects {
namespace testing {

// a nuc-prot set with a title: two bioseqs, the first with two ids and a
// title, and a feature table
inline const char* const kNucProt =
    "Seq-entry ::= set { class nuc-prot, descr { title \"set\" }, seq-set {"
    " seq { id { gi 11, local str \"nuc\" }, descr { title \"nuc\" }, inst { repr raw, mol dna, length 6,"
    "   seq-data iupacna \"ATGAAA\" } },"
    " seq { id { local str \"prot\" }, inst { repr raw, mol aa, length 2,"
    "   seq-data iupacaa \"MK\" } } },"
    " annot { { data ftable { { data region \"r\", location int { from 0, to 1,"
    "   id local str \"nuc\" } } } } } }";

inline std::string AsText(const CSeq_entry& entry)
{
    std::ostringstream out;
    std::unique_ptr<CObjectOStream> os(CObjectOStream::Open(eSerial_AsnText, out));
    os->Write(&entry, entry.GetThisTypeInfo());
    os.reset();
    return out.str();
}

// An entry of a loader that hands out the recording saver, made editable
// in a fresh scope; the loader's own entry must stay as it was.
struct SEditable {
    SLoader loader;
    CRef<CRecordingSaver> saver;
    CRef<CScope> scope;
    CSeq_entry_EditHandle top;
    std::string loaded_text;

    explicit SEditable(bool with_saver = true)
        : saver(new CRecordingSaver), scope(new CScope(*loader.om))
    {
        loader.loader->AddBlob(1, kNucProt);
        if (with_saver) {
            loader.loader->SetEditSaver(saver.GetPointer());
        }
        scope->AddDataLoader(loader.loader->GetName());
        CBioseq_Handle nuc = scope->GetBioseqHandle(Id("lcl|nuc"));
        loaded_text = AsText(*nuc.GetTopLevelEntry().GetCompleteSeq_entry());
        top = scope->GetEditHandle(nuc.GetTopLevelEntry());
    }
    CBioseq_EditHandle Seq(const char* id)
    {
        return scope->GetEditHandle(scope->GetBioseqHandle(Id(id)));
    }
    std::string Text(void) const { return AsText(*top.GetCompleteSeq_entry()); }
    CScope_Impl& Impl(void) const { return scope->GetImpl(); }
    std::vector<std::string> Ids(const char* id)
    {
        std::vector<std::string> ret;
        for (const auto& h : Seq(id).GetId()) {
            ret.push_back(h.AsString());
        }
        return ret;
    }
};

} // namespace testing
} // namespace objects
} // namespace vorn

#endif
