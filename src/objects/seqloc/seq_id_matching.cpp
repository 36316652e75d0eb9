// The other forms under which the sequence of an id may be indexed.

#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqloc/Textseq_id.hpp>
#include <objects/seqloc/PDB_seq_id.hpp>
#include <objects/seq/seq_id_handle.hpp>
#include "seq_id_util.hpp"

namespace vorn {
namespace objects {

// Collects the less specific forms under which a Seq-id may also be indexed and adds them as
// handles to the caller's set, without clearing it. A PDB id with a release yields itself without
// the release. A text id goes to GetMatchingTextseqIds, which builds partial combinations of its
// fields, so an id with just an accession or just a name adds nothing.
void CSeq_id::GetMatchingIds(TSeq_id_HandleSet& matches) const
{
    if (g_IsTextVariant(Which())) {
        GetMatchingTextseqIds(matches);
    } else if (IsPdb() && GetPdb().IsSetRel()) {
        CSeq_id copy;
        copy.Assign(*this);
        copy.SetPdb().ResetRel();
        matches.insert(CSeq_id_Handle::GetHandle(copy));
    }
}

void CSeq_id::GetMatchingTextseqIds(TSeq_id_HandleSet& matches) const
{
    const CTextseq_id* tid = GetTextseq_Id();
    if (!tid) {
        return;
    }
    bool a = tid->IsSetAccession(), v = tid->IsSetVersion();
    bool n = tid->IsSetName(), r = tid->IsSetRelease();
    CSeq_id id;
    id.Select(Which());
    // t refers to the Textseq-id inside id, so each edit of t shows up in the handle made by the
    // next add().
    CTextseq_id& t = const_cast<CTextseq_id&>(*id.GetTextseq_Id());
    auto add = [&]() { matches.insert(CSeq_id_Handle::GetHandle(id)); };
    if (a && (v || n || r)) {
        t.SetAccession(tid->GetAccession());
        add();
        if (v) {
            // With only accession and version, adding the version would give back the id itself,
            // so the bare accession is the sole other form.
            if (!n && !r) {
                return;
            }
            t.SetVersion(tid->GetVersion());
            add();
        }
        if (n) {
            t.Reset();
            t.SetName(tid->GetName());
            add();
            if (v || r) {
                if (r) {
                    t.SetRelease(tid->GetRelease());
                    add();
                    // The release is taken out again so that the next form holds just accession
                    // and name.
                    t.ResetRelease();
                }
                t.SetAccession(tid->GetAccession());
                add();
                if (v && r) {
                    t.SetVersion(tid->GetVersion());
                    add();
                    t.ResetVersion();
                    t.SetRelease(tid->GetRelease());
                    add();
                }
            }
        }
    } else if (n && (v || r)) {
        t.Reset();
        t.SetName(tid->GetName());
        add();
        if (v && r) {
            t.SetRelease(tid->GetRelease());
            add();
        }
    }
}

} // namespace objects
} // namespace vorn
