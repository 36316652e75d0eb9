// The sequences of an alignment mix.

#include <objtools/alnmgr/alnmix.hpp>
#include <objtools/alnmgr/alnsegments.hpp>
#include <objtools/alnmgr/alnvec.hpp>
#include <objects/seq/Seq_data.hpp>
#include <objects/seq/Seq_inst.hpp>

#include <algorithm>

namespace vorn {
namespace objects {

// Keeps the sequences of the mix and the rows made from them. Adding a Dense-seg maps each of its
// rows to a sequence object, found by bioseq handle when there is a scope and by id otherwise, and
// files the list under the Dense-seg's address. Sorting reorders the sequences, and BuildRows then
// numbers those that have starts as output rows, so the start maps must be filled before it runs.
// The cursor setup comes after BuildRows, because it goes through the output rows.
CAlnMixSeq::CAlnMixSeq(void)
    : m_InputCount(0), m_Handle(0), m_Score(0), m_ChainScore(0), m_StrandBalance(0),
      m_IsProtein(false), m_Width(1), m_Frame(-1), m_PlusStrand(true), m_ReachedFrom(0),
      m_NextExtraRow(0), m_ExtraRowRank(0), m_NextInputRow(0), m_InputNo(0), m_SeqOrder(-1),
      m_RowDepth(0), m_RowNo(-1), m_PlusRead(false), m_MinusRead(false),
      m_StartMap(new TSeqStarts), m_AddNo(0), m_AddInputNo(0), m_AddRowNo(-1), m_AddWidth(1)
{
    m_StartMap->m_Cursor = m_StartMap->end();
}

CAlnMixSeq::~CAlnMixSeq(void)
{
    // The row owns its start map. Segments hold iterators into it and must not follow them once
    // the row is gone.
    delete m_StartMap;
}

// The start is given in plus-strand coordinates for either strand. The whole sequence is loaded
// once per strand and kept, so later calls just cut from it.
void CAlnMixSeq::GetSeqString(std::string& buffer, TSeqPos start, TSeqPos len,
                              bool positive_strand)
{
    buffer.clear();
    if ( !m_Handle ) {
        VORN_THROW(CAlnException, eInvalidSeqId,
                   "Unable to load data for seq-id=\"" + m_Id->AsFastaString() +
                   "\" start=" + std::to_string(start) + " length=" + std::to_string(len) +
                   ".");
    }
    const int coding = m_IsProtein ? CSeq_data::e_Iupacaa : CSeq_data::e_Iupacna;
    std::string& residues = positive_strand ? m_PlusVector : m_MinusVector;
    bool& read = positive_strand ? m_PlusRead : m_MinusRead;
    if ( !read ) {
        GetSeqResidues(*m_Handle, coding, !positive_strand, residues);
        // Set after the load, so a load that throws is tried again on the next call.
        read = true;
    }
    const TSeqPos size = TSeqPos(residues.size());
    // A stretch outside the sequence reads nothing, and fails below.
    if (start <= size  &&  len <= size - start) {
        // The minus text runs backwards, so the offset counts from the far end: with size 100,
        // start 10 and length 20 are read from offset 70.
        const TSeqPos from = positive_strand ? start : size - start - len;
        buffer.assign(residues, from, len);
    }
    if (buffer.size() != len) {
        VORN_THROW(CAlnException, eInvalidSeqId,
                   "Unable to load data for seq-id=\"" + m_Id->AsFastaString() +
                   "\" start=" + std::to_string(start) + " length=" + std::to_string(len) +
                   ".");
    }
}

CAlnMixSequences::CAlnMixSequences(void)
    : m_InputTotal(0), m_HasProtein(false), m_HasNucleotide(false)
{
}

CAlnMixSequences::CAlnMixSequences(CScope& scope)
    : m_InputTotal(0), m_Scope(&scope), m_HasProtein(false), m_HasNucleotide(false)
{
}

namespace {

// The matches walk starts, lens and widths by dim and numseg; a Dense-seg
// whose vectors disagree with them would be read out of bounds.
void s_CheckShape(const CDense_seg& ds)
{
    // Negative values become 0 here so that the casts cannot wrap; the first test below still
    // reports them.
    const size_t dim = ds.GetDim() > 0 ? size_t(ds.GetDim()) : 0;
    const size_t numseg = ds.GetNumseg() > 0 ? size_t(ds.GetNumseg()) : 0;
    std::string what;
    // At least one row is required, while zero segments are accepted. The tests form a chain, so
    // the first mismatch is the one reported.
    if (ds.GetDim() < 1  ||  ds.GetNumseg() < 0) {
        what = "dim " + std::to_string(ds.GetDim()) + ", numseg " +
            std::to_string(ds.GetNumseg());
    } else if (ds.GetIds().size() != dim) {
        what = std::to_string(ds.GetIds().size()) + " ids for dim " + std::to_string(dim);
    } else if (ds.GetStarts().size() != dim * numseg) {
        what = std::to_string(ds.GetStarts().size()) + " starts for dim x numseg " +
            std::to_string(dim * numseg);
    } else if (ds.GetLens().size() != numseg) {
        what = std::to_string(ds.GetLens().size()) + " lens for numseg " +
            std::to_string(numseg);
    } else if (ds.IsSetWidths()  &&  ds.GetWidths().size() != dim) {
        what = std::to_string(ds.GetWidths().size()) + " widths for dim " +
            std::to_string(dim);
    }
    for (const CRef<CSeq_id>& id : ds.GetIds()) {
        if (what.empty()  &&  !id) {
            what = "missing id";
        }
    }
    if ( !what.empty() ) {
        VORN_THROW(CAlnException, eInvalidDenseg, "CAlnMix::Add(): Invalid Dense-seg: " + what);
    }
}

} // namespace

void CAlnMixSequences::Add(const CDense_seg& ds, TAddFlags flags)
{
    // Comes before any change, so a malformed Dense-seg leaves the sequences as they were.
    s_CheckShape(ds);
    ++m_InputTotal;
    // Receives one entry per row in row order, so index r gives the sequence of row r.
    TSeqs& row_seqs = m_InputRowSeqs[&ds];
    const bool has_widths = ds.IsSetWidths();
    const CDense_seg::TIds& ids = ds.GetIds();
    for (CDense_seg::TDim r = 0;  r < ds.GetDim();  ++r) {
        CRef<CAlnMixSeq> aln_seq;
        // With a scope, different ids of one bioseq share a sequence; without one, rows are
        // matched by the id itself.
        if (m_Scope) {
            x_IdentifyAlnMixSeq(aln_seq, *ids[r]);
        } else {
            // The key is a copy, so later changes to the input's id cannot upset the map.
            CRef<CSeq_id> id(new CSeq_id);
            id->Assign(*ids[r]);
            auto found = m_SeqsById.find(id);
            if (found != m_SeqsById.end()) {
                aln_seq = found->second;
            } else {
                aln_seq.Reset(new CAlnMixSeq);
                aln_seq->m_Id = id;
                m_SeqsById[id] = aln_seq;
                aln_seq->m_AddNo = m_AllSeqs.size();
                m_AllSeqs.push_back(aln_seq);
                if (has_widths) {
                    // With no scope to ask, the width tells the molecule type: 1 counts as
                    // protein, anything else as nucleotide. Without widths neither flag is raised.
                    aln_seq->m_IsProtein = ds.GetWidths()[r] == 1;
                    (aln_seq->m_IsProtein ? m_HasProtein : m_HasNucleotide) = true;
                }
            }
        }
        if (has_widths) {
            aln_seq->m_Width = ds.GetWidths()[r];
        }
        // Keeps a sequence in the row number it had in the input. The first use claims the row; a
        // use in another row gets an object of its own, chained through m_NextInputRow. A sequence
        // seen in row 0 and then in row 2 has two objects, and a later use in row 2 finds the
        // second.
        if (flags & CAlnMix::fKeepInputRows) {
            if (aln_seq->m_RowNo == -1) {
                aln_seq->m_RowNo = r;
            } else if (aln_seq->m_RowNo != r) {
                CAlnMixSeq* last = aln_seq.GetPointer();
                CAlnMixSeq* same_row = 0;
                // If no object has this row, last ends on the tail of the chain, where the new one
                // is attached.
                for (CAlnMixSeq* it = last;  it;  it = it->m_NextInputRow) {
                    last = it;
                    if (it->m_RowNo == r) {
                        same_row = it;
                        break;
                    }
                }
                if (same_row) {
                    aln_seq.Reset(same_row);
                } else {
                    CRef<CAlnMixSeq> row(new CAlnMixSeq);
                    row->m_Handle = aln_seq->m_Handle;
                    row->m_Id = aln_seq->m_Id;
                    row->m_Width = aln_seq->m_Width;
                    row->m_SeqOrder = aln_seq->m_SeqOrder;
                    row->m_RowDepth = last->m_RowDepth + 1;
                    row->m_RowNo = r;
                    row->m_InputNo = int(m_InputTotal);
                    row->m_AddNo = m_AllSeqs.size();
                    m_AllSeqs.push_back(row);
                    last->m_NextInputRow = row.GetPointer();
                    aln_seq = row;
                }
            }
        }
        ++aln_seq->m_InputCount;
        // Copies of the values as they stand for this input: a later input may change the width,
        // and BuildRows renumbers m_RowNo.
        aln_seq->m_AddInputNo = aln_seq->m_InputNo;
        aln_seq->m_AddRowNo = aln_seq->m_RowNo;
        aln_seq->m_AddWidth = aln_seq->m_Width;
        row_seqs.push_back(aln_seq);
    }
}

// Yields the one sequence object of the bioseq that id resolves to, creating it on first sight.
// Throws without a scope or when the id does not resolve.
void CAlnMixSequences::x_IdentifyAlnMixSeq(CRef<CAlnMixSeq>& aln_seq, const CSeq_id& id)
{
    if ( !m_Scope ) {
        VORN_THROW(CAlnException, eInvalidRequest,
                   "CAlnMix::x_IdentifyAlnMixSeq(): "
                   "In order to use this functionality scope should be provided in "
                   "CAlnMix constructor.");
    }
    CBioseq_Handle handle = m_Scope->GetBioseqHandle(id);
    if ( !handle ) {
        VORN_THROW(CAlnException, eInvalidSeqId,
                   "CAlnMix::x_IdentifyAlnMixSeq(): Seq-id cannot be resolved: " +
                   id.AsFastaString());
    }
    auto found = m_SeqsByHandle.find(handle);
    if (found != m_SeqsByHandle.end()) {
        aln_seq = found->second;
        return;
    }
    aln_seq.Reset(new CAlnMixSeq);
    auto entry = m_SeqsByHandle.emplace(handle, aln_seq).first;
    // Points at the key inside the map, so the entry has to stay there as long as the sequence is
    // in use.
    aln_seq->m_Handle = &entry->first;
    aln_seq->m_Id.Reset(new CSeq_id);
    // The id comes from the handle rather than the caller, so the name does not depend on which
    // synonym was added first.
    aln_seq->m_Id->Assign(*handle.GetSeq_id_Handle().GetSeqId());
    aln_seq->m_InputCount = 0;
    aln_seq->m_AddNo = m_AllSeqs.size();
                m_AllSeqs.push_back(aln_seq);
    aln_seq->m_IsProtein = handle.GetInst_Mol() == CSeq_inst::eMol_aa;
    (aln_seq->m_IsProtein ? m_HasProtein : m_HasNucleotide) = true;
}

// Highest score first; the stable sort keeps equal scores in their present order.
void CAlnMixSequences::SortByScore(void)
{
    std::stable_sort(m_AllSeqs.begin(), m_AllSeqs.end(),
                     [](const CRef<CAlnMixSeq>& a, const CRef<CAlnMixSeq>& b) {
                         return a->m_Score > b->m_Score;
                     });
}

void CAlnMixSequences::SortByChainScore(void)
{
    std::stable_sort(m_AllSeqs.begin(), m_AllSeqs.end(),
                     [](const CRef<CAlnMixSeq>& a, const CRef<CAlnMixSeq>& b) {
                         // The plain score decides only between equal chain scores: chain 50 with
                         // score 10 precedes chain 40 with score 90.
                         if (a->m_ChainScore != b->m_ChainScore) {
                             return a->m_ChainScore > b->m_ChainScore;
                         }
                         return a->m_Score > b->m_Score;
                     });
}

// Numbers the rows from 0 in the current sequence order, each sequence followed directly by its
// extra rows. If A has two extra rows, B has no starts and C has some, A gets 0, its extra rows 1
// and 2, and C gets 3. B is skipped and keeps its old row number.
void CAlnMixSequences::BuildRows(void)
{
    m_OutRows.clear();
    int row_no = 0;
    for (const CRef<CAlnMixSeq>& seq : m_AllSeqs) {
        if (seq->m_StartMap->empty()) {
            continue;
        }
        seq->m_RowNo = row_no++;
        m_OutRows.push_back(seq);
        for (CAlnMixSeq* extra = seq->m_NextExtraRow;  extra;  extra = extra->m_NextExtraRow) {
            extra->m_RowNo = row_no++;
            m_OutRows.push_back(CRef<CAlnMixSeq>(extra));
        }
    }
}

namespace {

// Places the cursor on the first segment in alignment order: the lowest start on the plus strand,
// the highest on the minus strand. An empty map is handled apart because it has no entry before
// end().
void s_InitCursor(CAlnMixSeq& row)
{
    TSeqStarts& starts = *row.m_StartMap;
    if (starts.empty()) {
        starts.m_Cursor = starts.end();
    } else if (row.m_PlusStrand) {
        starts.m_Cursor = starts.begin();
    } else {
        starts.m_Cursor = std::prev(starts.end());
    }
}

} // namespace

void CAlnMixSequences::InitRowsStartIts(void)
{
    for (const CRef<CAlnMixSeq>& row : m_OutRows) {
        s_InitCursor(*row);
    }
}

void CAlnMixSequences::InitExtraRowsStartIts(void)
{
    for (const CRef<CAlnMixSeq>& row : m_MadeRows) {
        s_InitCursor(*row);
    }
}

// Runs the check of the segment behind each start of the output rows, so a segment is checked once
// for each such start. The first mismatch throws, and match_idx merely labels the message.
void CAlnMixSequences::RowsStartItsContsistencyCheck(size_t match_idx)
{
    for (const CRef<CAlnMixSeq>& row : m_OutRows) {
        for (const auto& start : *row->m_StartMap) {
            start.second->StartItsConsistencyCheck(*row, start.first, match_idx);
        }
    }
}

} // namespace objects
} // namespace vorn
