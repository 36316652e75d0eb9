/*
 * Turns the subjects of a query source into sequence blocks for the engine, one per subject in
 * source order, and reports the longest subject length. For each subject the residues are fetched,
 * the genetic code is attached if the program translates subjects, the masks become stretches to
 * search, and only then are the residues handed to the block. Masks are first clipped to the
 * searched range and made relative to its start. A subject whose residues are refused as an
 * invalid argument still gets a block, left empty, so block i belongs to subject i.
 */
#include <algo/tovin/api/query_setup.hpp>
#include <algo/tovin/api/engine_records.hpp>
#include <algo/tovin/api/gencode_singleton.hpp>
#include <algo/tovin/api/tovin_exception.hpp>
#include <algo/tovin/core/tovin_util.hpp>
#include <objects/seqloc/Packed_seqint.hpp>
#include <objects/seqloc/Seq_loc_mix.hpp>
#include <objects/seqloc/Seq_point.hpp>
#include <objtools/tovin/seqdb_reader/seqdb.hpp>
#include <corelib/vorndiag.hpp>

namespace vorn {
namespace tovin {

using namespace objects;

namespace {

/// The engine's subject-masking type for masks searched around.
const int kSoftSubjectMasking = 1;

/// Masks as pairs relative to the searched range, clipped to it.
class CSubjectMaskPairs
{
public:
    CSubjectMaskPairs(TSeqPos offset, TSeqPos length) : m_Offset(offset), m_Length(length) {}

    // Pairs stay in the order they are added, with no sorting or merging, so masks must arrive in
    // ascending order for the stretches between neighbours to make sense. With offset 100 and
    // length 50, a mask from 90 to 120 becomes (0, 20).
    void Add(TSeqPos from, TSeqPos to)
    {
        const TSeqPos first = from > m_Offset ? from - m_Offset : 0;
        // TSeqPos is unsigned, so a mask that ends before the range must be dropped here, or to -
        // m_Offset would wrap below. A zero length drops every mask, which keeps m_Length - 1 from
        // wrapping too.
        if (to < m_Offset || first >= m_Length)
            return;
        const TSeqPos second = std::min(to - m_Offset, m_Length - 1);
        m_Ranges.push_back(CSeqDB::TSequenceRanges::value_type(first, second));
    }

    CSeqDB::TSequenceRanges m_Ranges;

private:
    TSeqPos m_Offset;
    TSeqPos m_Length;
};

void s_CollectMasks(const CSeq_loc& mask, CSubjectMaskPairs& pairs)
{
    switch (mask.Which()) {
    case CSeq_loc::e_not_set:
    case CSeq_loc::e_Null:
    case CSeq_loc::e_Empty:
        break;
    case CSeq_loc::e_Int:
        pairs.Add(mask.GetInt().GetFrom(), mask.GetInt().GetTo());
        break;
    case CSeq_loc::e_Packed_int:
        for (const CRef<CSeq_interval>& itv : mask.GetPacked_int().Get())
            pairs.Add(itv->GetFrom(), itv->GetTo());
        break;
    case CSeq_loc::e_Mix:
        // Only intervals and points are taken from a mix; its other parts are passed over without
        // an error. A point at 7 is added as the one-residue mask 7 to 7.
        for (const CRef<CSeq_loc>& part : mask.GetMix().Get()) {
            if (part->IsInt())
                pairs.Add(part->GetInt().GetFrom(), part->GetInt().GetTo());
            else if (part->IsPnt())
                pairs.Add(part->GetPnt().GetPoint(), part->GetPnt().GetPoint());
        }
        break;
    default:
        VORN_THROW(CTovinException, eNotSupported, "Unsupported CSeq_loc type");
    }
}

/// Hands the stretches between the masks to the block as the parts to search.
void s_SetSearchedStretches(ITovinQuerySource& subjects, int i, TOVIN_SequenceBlk* blk)
{
    CConstRef<CSeq_loc> mask = subjects.GetMask(i);
    if (mask.Empty())
        return;
    CConstRef<CSeq_loc> range = subjects.GetSeqLoc(i);
    const TSeqPos total = subjects.GetLength(i);
    TSeqPos offset = 0, length = total;
    // An interval location moves the origin of the masks: 100 to 149 gives offset 100 and length
    // 50, the + 1 counting the inclusive end. Other kinds of location keep offset 0 and the full
    // length.
    if (range->IsInt()) {
        offset = range->GetInt().GetFrom();
        length = range->GetInt().GetTo() - offset + 1;
    }
    CSubjectMaskPairs pairs(offset, length);
    s_CollectMasks(*mask, pairs);
    // Masks may all lie outside the searched range; the block is then left as it is, just as for a
    // subject without a mask.
    if (pairs.m_Ranges.empty())
        return;
    // The residues and their length are handed over only after this function has run, so the
    // length is put in the block before the stretches are set.
    blk->length = int(total);
    // Read from its very start, the range list's storage is the k + 1
    // stretches around the k masks.
    SSeqRange* stretches =
        static_cast<SSeqRange*>(const_cast<void*>(pairs.m_Ranges.get_data()));
    // The stretches point into pairs, a local that is gone on return. Two masks make three
    // stretches: before, between and after them.
    TovinSeqBlkSetSeqRanges(blk, stretches, uint32_t(pairs.m_Ranges.size() + 1), true,
                            kSoftSubjectMasking);
}

std::string s_EmptySubjectMessage(const ITovinQuerySource& subjects, int i)
{
    std::string text;
    if (const CSeq_id* id = subjects.GetSeqId(i))
        text = id->GetSeqIdString(false) + " ";
    text += subjects.GetTitle(i);
    if (!text.empty())
        text += ": ";
    return text + "Subject sequence contians no data";
}

} // namespace

void SetupSubjects_OMF(ITovinQuerySource& subjects, ETovinProgramType program,
                       std::vector<TOVIN_SequenceBlk*>* seqblk_vec, unsigned int* max_subjlen)
{
    const bool nucleotide = Tovin_SubjectIsNucleotide(program) != 0;
    const ESentinelType sentinel =
        (program == eProgTtovinn || program == eProgPsiTtovinn || program == eProgTtovinx)
            ? eWithoutSentinels
            : eWithSentinels;
    const ETovinEncoding encoding = GetSubjectEncoding(program);
    *max_subjlen = 0;

    for (int i = 0; TSeqPos(i) < subjects.Size(); ++i) {
        CTOVIN_SequenceBlk blk;
        if (TovinSeqBlkNew(&blk.Slot()) != 0 || blk.Get() == nullptr)
            VORN_THROW(CTovinSystemException, eOutOfMemory, "Subject sequence block");

        STovinSequence seq;
        try {
            seq = subjects.GetTovinSequence(i, encoding, eNa_strand_plus, sentinel);
        } catch (CTovinException& e) {
            // Only an invalid argument is tolerated: it is posted as an error and the loop goes
            // on, without raising max_subjlen. Any other code ends the setup, and the blocks
            // already pushed stay in the vector.
            if (e.GetErrCode() != CTovinException::eInvalidArgument) {
                e.AddBacklog(DIAG_COMPILE_INFO, e.GetMsg(), e.GetSeverity());
                throw;
            }
            seqblk_vec->push_back(blk.Release());
            ERR_POST(Error << s_EmptySubjectMessage(subjects, i));
            continue;
        }

        if (Tovin_SubjectIsTranslated(program)) {
            const Uint4 code = subjects.GetGeneticCodeId(i);
            // The table is registered once per code and then looked up again, because the local
            // copy is freed at the end of the if. A code with no known table leaves
            // gen_code_string null.
            if (GenCodeSingletonFind(code) == nullptr) {
                std::unique_ptr<unsigned char[]> table = FindGeneticCode(int(code));
                if (table)
                    GenCodeSingletonAdd(code, table.get());
            }
            blk->gen_code_string = GenCodeSingletonFind(code);
        }

        s_SetSearchedStretches(subjects, i, blk.Get());
        blk->lcase_mask = nullptr;
        blk->lcase_mask_allocated = false;

        const int bytes = int(seq.length);
        // A nucleotide block gets two buffers, the residues in the program's encoding and a packed
        // copy, each released to the block. The length passed on leaves out the two sentinel
        // bytes: 102 bytes with sentinels are 100 bases.
        if (nucleotide) {
            TovinSeqBlkSetSequence(blk.Get(), seq.data.release(),
                                   sentinel == eWithSentinels ? bytes - 2 : bytes);
            try {
                STovinSequence packed = subjects.GetTovinSequence(
                    i, eTovinEncodingVorn2na, eNa_strand_plus, eWithoutSentinels);
                TovinSeqBlkSetCompressedSequence(blk.Get(), packed.data.release());
            } catch (CException& e) {
                e.AddBacklog(DIAG_COMPILE_INFO, "Failed to get compressed nucleotide sequence",
                             e.GetSeverity());
                throw;
            }
        } else {
            // The programs that go without sentinels search nucleotide subjects, so a protein
            // buffer has both sentinels and 2 is taken off without a test.
            TovinSeqBlkSetSequence(blk.Get(), seq.data.release(), bytes - 2);
        }

        seqblk_vec->push_back(blk.Release());
        *max_subjlen = std::max<unsigned int>(*max_subjlen, subjects.GetLength(i));
    }
}

} // namespace tovin
} // namespace vorn
