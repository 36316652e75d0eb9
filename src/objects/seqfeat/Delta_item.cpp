#include <objects/seqfeat/Delta_item.hpp>
#include <objects/seq/IUPACna.hpp>
#include <objects/seq/Seq_data.hpp>
#include <objects/seq/Seq_literal.hpp>

namespace vorn {
namespace objects {

void CDelta_item::SetDeletion(void)
{
    SetSeq().SetThis();
    SetAction(eAction_del_at);
}

void CDelta_item::SetDuplication(void)
{
    SetSeq().SetThis();
    SetMultiplier(2);
}

void CDelta_item::SetInsertion(const CIUPACna& bases, TSeqPos count)
{
    CSeq_literal& literal = SetSeq().SetLiteral();
    literal.SetSeq_data().SetIupacna(bases);
    literal.SetLength(count ? count : TSeqPos(bases.Get().size()));
    SetAction(eAction_ins_before);
}

} // namespace objects
} // namespace vorn
