#ifndef OBJTOOLS_ALNMGR_TEST_ALN_FIXTURES__HPP
#define OBJTOOLS_ALNMGR_TEST_ALN_FIXTURES__HPP

// Alignments read from ASN.1 text and a scope holding their sequences.

#include <objtools/alnmgr/alnvec.hpp>
#include <objmgr/object_manager.hpp>
#include <objmgr/scope.hpp>
#include <objects/seqalign/Seq_align.hpp>
#include <objects/seqset/Seq_entry.hpp>
#include <serial/objistr.hpp>

#include <memory>
#include <string>

namespace vorn {
namespace objects {
namespace test {

template <class T>
CRef<T> ReadAsn(const std::string& text)
{
    CRef<T> obj(new T);
    std::unique_ptr<CObjectIStream> in(
        CObjectIStream::CreateFromBuffer(eSerial_AsnText, text.data(), text.size()));
    in->Read(obj.GetPointer(), obj->GetThisTypeInfo());
    return obj;
}

/// A Dense-seg alignment: ids as "local str" names, strands optional.
inline CRef<CSeq_align> DensegAlign(const std::string& ids, const std::string& starts,
                                    const std::string& lens, int numseg,
                                    const std::string& strands = "", int dim = 2)
{
    std::string text = "Seq-align ::= { type partial, dim " + std::to_string(dim) +
        ", segs denseg { dim " + std::to_string(dim) + ", numseg " +
        std::to_string(numseg) + ", ids { " + ids + " }, starts { " + starts +
        " }, lens { " + lens + " }";
    if ( !strands.empty() ) {
        text += ", strands { " + strands + " }";
    }
    return ReadAsn<CSeq_align>(text + " } }");
}

/// A scope over one raw Bioseq per (name, letters, mol) entry added to it.
class CSeqScope
{
public:
    CSeqScope(void) : m_Scope(new CScope(*CObjectManager::GetInstance())) {}
    CSeqScope& Add(const std::string& name, const std::string& letters,
                   const std::string& mol = "aa")
    {
        const std::string text = "Seq-entry ::= seq { id { local str \"" + name +
            "\" }, inst { repr raw, mol " + mol + ", length " +
            std::to_string(letters.size()) + ", seq-data " +
            (mol == "aa" ? "iupacaa" : "iupacna") + " \"" + letters + "\" } }";
        m_Scope->AddTopLevelSeqEntry(*ReadAsn<CSeq_entry>(text));
        return *this;
    }
    CScope& operator*(void) const { return *m_Scope; }
private:
    CRef<CScope> m_Scope;
};

/// The error code of the alignment-manager failure the call raises, -1 if
/// none; the message goes to *what.
template <class F>
int AlnFailure(F call, std::string* what = 0)
{
    try {
        call();
    } catch (const CAlnException& e) {
        if (what) {
            *what = e.GetMsg();
        }
        return e.GetErrCode();
    }
    return -1;
}

} // namespace test
} // namespace objects
} // namespace vorn

#endif
