/*
 * Lets an entry, which holds either one sequence or a set of further entries, be handled the same
 * way in both cases: each operation switches on the current choice and passes the work to the
 * object held. Parent links are written downward by x_Parentize, through the whole tree or one
 * level deep, and copying an entry relinks it from the bottom up. With no choice made, linking
 * does nothing, the IsSet queries answer false, the descriptor and annotation accessors throw, and
 * the label is a placeholder.
 */
#include <objects/seqset/Seq_entry.hpp>
#include <objects/seqset/Bioseq_set.hpp>
#include <objects/seq/Bioseq.hpp>
#include <objects/seq/Seq_descr.hpp>
#include <serial/exception.hpp>

namespace vorn {
namespace objects {

namespace {

// Being noreturn lets the accessors that return references end their default branch here without a
// return statement. An empty entry gives, for example, "CSeq_entry::GetDescr: unsupported entry
// type not set".
[[noreturn]] void s_Unsupported(const CDiagCompileInfo& info, const char* operation,
                                const CSeq_entry& entry)
{
    throw CSerialException(info, 0, CSerialException::eNotImplemented,
                           string("CSeq_entry::") + operation +
                           ": unsupported entry type " +
                           CSeq_entry::SelectionName(entry.Which()));
}

} // namespace

void CSeq_entry::x_Parentize(bool deep)
{
    switch (Which()) {
    case e_Seq:
        SetSeq().SetParentEntry(this);
        break;
    case e_Set:
        SetSet().SetParentEntry(this);
        // A null member throws when it is dereferenced here: the members before it stay linked and
        // those after it are not reached.
        for (const CRef<CSeq_entry>& member : SetSet().SetSeq_set()) {
            member->SetParentEntry(this);
            if (deep) {
                member->x_Parentize(true);
            }
        }
        break;
    default:
        break;
    }
}

void CSeq_entry::Parentize(void)
{
    x_Parentize(true);
}

void CSeq_entry::ParentizeOneLevel(void)
{
    x_Parentize(false);
}

// A copy belongs to no tree yet, so a parent link held from before the assignment is cleared.
void CSeq_entry::UserOp_Assign(const CSerialUserOp& /*source*/)
{
    // the nested copies have linked their own children by now
    ResetParentEntry();
    ParentizeOneLevel();
}

bool CSeq_entry::IsSetDescr(void) const
{
    switch (Which()) {
    case e_Seq: return GetSeq().IsSetDescr();
    case e_Set: return GetSet().IsSetDescr();
    default:    return false;
    }
}

const CSeq_descr& CSeq_entry::GetDescr(void) const
{
    switch (Which()) {
    case e_Seq: return GetSeq().GetDescr();
    case e_Set: return GetSet().GetDescr();
    default:    s_Unsupported(DIAG_COMPILE_INFO, "GetDescr", *this);
    }
}

CSeq_descr& CSeq_entry::SetDescr(void)
{
    switch (Which()) {
    case e_Seq: return SetSeq().SetDescr();
    case e_Set: return SetSet().SetDescr();
    default:    s_Unsupported(DIAG_COMPILE_INFO, "SetDescr", *this);
    }
}

void CSeq_entry::SetDescr(CSeq_descr& descr)
{
    switch (Which()) {
    case e_Seq: SetSeq().SetDescr(descr); break;
    case e_Set: SetSet().SetDescr(descr); break;
    default:    s_Unsupported(DIAG_COMPILE_INFO, "SetDescr", *this);
    }
}

bool CSeq_entry::IsSetAnnot(void) const
{
    switch (Which()) {
    case e_Seq: return GetSeq().IsSetAnnot();
    case e_Set: return GetSet().IsSetAnnot();
    default:    return false;
    }
}

const CSeq_entry::TAnnot& CSeq_entry::GetAnnot(void) const
{
    switch (Which()) {
    case e_Seq: return GetSeq().GetAnnot();
    case e_Set: return GetSet().GetAnnot();
    default:    s_Unsupported(DIAG_COMPILE_INFO, "GetAnnot", *this);
    }
}

CSeq_entry::TAnnot& CSeq_entry::SetAnnot(void)
{
    switch (Which()) {
    case e_Seq: return SetSeq().SetAnnot();
    case e_Set: return SetSet().SetAnnot();
    default:    s_Unsupported(DIAG_COMPILE_INFO, "SetAnnot", *this);
    }
}

// Text is appended to what label already holds, and a type other than eType or eContent is treated
// as both.
void CSeq_entry::GetLabel(std::string* label, ELabelType type) const
{
    switch (Which()) {
    case e_Seq:
        GetSeq().GetLabel(label, type == eType ? CBioseq::eLabel_Type
                          : type == eContent ? CBioseq::eLabel_Content
                          : CBioseq::eLabel_Both, false);
        break;
    case e_Set:
        GetSet().GetLabel(label, type == eType ? CBioseq_set::eType
                          : type == eContent ? CBioseq_set::eContent
                          : CBioseq_set::eBoth);
        break;
    default:
        *label += "???";
        break;
    }
}

} // namespace objects
} // namespace vorn
