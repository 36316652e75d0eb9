/*
 * Turns pairs of alignment rows into SAM text. Each Print call builds a short-lived
 * CSAM_CIGAR_Formatter, which works through the alignment with its CCIGAR_Formatter base and
 * leaves one finished record per row pair, plus an @SQ line per new reference, in lists owned by
 * the CSAM_Formatter. Nothing is written at that point, because SAM wants the header before the
 * records and the references are known only once the alignments have been walked. Flush writes
 * both lists and empties them, and the destructor calls it, so the stream has to outlive the
 * formatter.
 */
#include <objtools/format/sam_formatter.hpp>
#include <objects/general/Object_id.hpp>
#include <objects/seqalign/Score.hpp>
#include <objects/seqloc/Seq_loc.hpp>
#include <objects/seq/Seq_data.hpp>
#include <objmgr/util/sequence.hpp>

#include <cstdio>
#include <sstream>

namespace vorn {
namespace objects {

namespace {

// Output is cut to fit the 64 bytes of the buffer. The format must consume exactly one double, as
// "%g" and "%.2f" do.
std::string s_Printf(const char* format, double value)
{
    char buf[64];
    std::snprintf(buf, sizeof(buf), format, value);
    return buf;
}

}

// The first line given for an id wins and the lines keep their order of arrival. This is the check
// that works across Print calls, since each call starts with a new row formatter.
void CSAM_Formatter::CSAM_Headers::AddSequence(CSeq_id_Handle id, const std::string& line)
{
    for (const auto& entry : m_SequenceLines) {
        if (entry.first == id) {
            return;
        }
    }
    m_SequenceLines.push_back(std::make_pair(id, line));
}

// With these defaults the @HD line carries GO:query and no SO tag until a sort order is set.
CSAM_Formatter::CSAM_Formatter(std::ostream& out, CScope& scope, TFlags flags)
    : m_Stream(&out), m_Scope(&scope), m_SamFlags(flags), m_SortOrder(eSO_NotSet),
      m_GroupOrder(eGO_Query)
{
}

CSAM_Formatter::~CSAM_Formatter(void)
{
    Flush();
}

CSAM_Formatter& CSAM_Formatter::Print(const CSeq_align& aln, const CSeq_id& query_id)
{
    // The row formatter holds references to the two lists, so what it adds stays after it goes out
    // of scope.
    CSAM_CIGAR_Formatter fmt(m_Headers, m_Records, aln, *m_Scope, m_SamFlags);
    fmt.FormatByTargetId(query_id);
    return *this;
}

CSAM_Formatter& CSAM_Formatter::Print(const CSeq_align& aln, int query_row)
{
    CSAM_CIGAR_Formatter fmt(m_Headers, m_Records, aln, *m_Scope, m_SamFlags);
    fmt.FormatByTargetRow(query_row);
    return *this;
}

namespace {

// Wraps a set in a single discontinuous alignment, so that one row formatter handles the whole set
// through the same Print as a single alignment.
CRef<CSeq_align> s_AsDisc(const CSeq_align_set& aln_set)
{
    CRef<CSeq_align> disc(new CSeq_align);
    disc->SetType(CSeq_align::eType_disc);
    // Selects the disc variant before the input is looked at, so an unset input gives a
    // discontinuous alignment without parts.
    disc->SetSegs().SetDisc().Set();
    if (aln_set.IsSet()) {
        disc->SetSegs().SetDisc().Set() = aln_set.Get();
    }
    return disc;
}

}

CSAM_Formatter& CSAM_Formatter::Print(const CSeq_align_set& aln_set, const CSeq_id& query_id)
{
    // The temporary wrapper lives to the end of this full expression, which covers the nested
    // Print.
    return Print(*s_AsDisc(aln_set), query_id);
}

CSAM_Formatter& CSAM_Formatter::Print(const CSeq_align_set& aln_set, int query_row)
{
    return Print(*s_AsDisc(aln_set), query_row);
}

// Each Flush with something pending writes a header of its own, followed by the records gathered
// since the last one.
void CSAM_Formatter::Flush(void)
{
    if ( !m_Stream ) {
        return;
    }
    std::ostream& out = *m_Stream;
    // With nothing pending not even @HD is written, so an unused formatter leaves the stream as it
    // was.
    if ( !m_Headers.m_SequenceLines.empty()  ||  !m_Records.empty() ) {
        out << "@HD\tVN:1.2";
        switch (m_SortOrder) {
        case eSO_Unsorted:   out << "\tSO:unsorted";   break;
        case eSO_QueryName:  out << "\tSO:queryname";  break;
        case eSO_Coordinate: out << "\tSO:coordinate"; break;
        // A user-defined order without a text adds no tag.
        case eSO_User:
            if ( !m_CustomSortOrder.empty() ) {
                out << "\tSO:" << m_CustomSortOrder;
            }
            break;
        default: break;
        }
        switch (m_GroupOrder) {
        case eGO_None:      out << "\tGO:none";      break;
        case eGO_Query:     out << "\tGO:query";     break;
        case eGO_Reference: out << "\tGO:reference"; break;
        case eGO_User:
            if ( !m_CustomGroupOrder.empty() ) {
                out << "\tGO:" << m_CustomGroupOrder;
            }
            break;
        default: break;
        }
        out << "\n";
        for (const auto& line : m_Headers.m_SequenceLines) {
            out << line.second << "\n";
        }
        // The program id decides whether there is a @PG line; without it the other program fields
        // are not written.
        if ( !m_ProgramInfo.m_ProgramId.empty() ) {
            out << "@PG\tID:" << m_ProgramInfo.m_ProgramId;
            // The order of this table is the order of the tags in the output, and empty values are
            // skipped.
            const std::pair<const char*, const std::string*> tags[] = {
                {"\tVN:", &m_ProgramInfo.m_ProgramVersion},
                {"\tCL:", &m_ProgramInfo.m_CommandLine},
                {"\tDS:", &m_ProgramInfo.m_Description},
                {"\tPN:", &m_ProgramInfo.m_ProgramName},
            };
            for (const auto& tag : tags) {
                if ( !tag.second->empty() ) {
                    out << tag.first << *tag.second;
                }
            }
            out << "\n";
        }
        for (const std::string& record : m_Records) {
            out << record << "\n";
        }
    }
    // Both lists are emptied so that the next Flush, or the one in the destructor, does not repeat
    // them.
    m_Headers.m_SequenceLines.clear();
    m_Records.clear();
}

CSAM_CIGAR_Formatter::CSAM_CIGAR_Formatter(CSAM_Formatter::CSAM_Headers& headers,
                                           std::list<std::string>& records,
                                           const CSeq_align& aln, CScope& scope, TFlags flags)
    : CCIGAR_Formatter(aln, &scope, 0),
      m_SamFlags(flags), m_HeadersRef(headers), m_RecordsRef(records), m_EditCount(0)
{
}

CSAM_CIGAR_Formatter::~CSAM_CIGAR_Formatter(void)
{
}

// The count belongs to one row pair; carried over, it would inflate the NM tag of the next record.
void CSAM_CIGAR_Formatter::StartRow(void)
{
    m_EditCount = 0;
}

// The length of each segment other than 'M' goes into the NM count, so 10M3D5M counts 3.
void CSAM_CIGAR_Formatter::AddSegment(std::ostream& cigar, char seg_type, unsigned int seg_len)
{
    if (seg_type != 'M') {
        m_EditCount += int(seg_len);
    }
    CCIGAR_Formatter::AddSegment(cigar, seg_type, seg_len);
}

void CSAM_CIGAR_Formatter::AdjustSeqIdType(CConstRef<CSeq_id>& id)
{
    const sequence::EGetIdType type =
        (m_SamFlags & CSAM_Formatter::fSamGiIds) ? sequence::eGetId_Gi : sequence::eGetId_AccVer;
    // An empty result leaves the id as it is, so a sequence known only by a local id keeps that
    // id.
    const CSeq_id_Handle shown = sequence::GetId(*id, *GetScope(), type);
    if (shown) {
        id = shown.GetSeqId();
    }
}

// The same local id reads "q" with plain ids and "lcl|q" in FASTA style.
std::string CSAM_CIGAR_Formatter::x_GetIdText(const CSeq_id& id) const
{
    return (m_SamFlags & CSAM_Formatter::fSamPlainIds) ? id.GetSeqIdString(true)
                                                       : id.AsFastaString();
}

// Picks out the wanted scores first and writes the tags afterwards, so their order is AS, EV, NM,
// PI, BS whatever the order in the alignment.
std::string CSAM_CIGAR_Formatter::x_GetScoreTags(void) const
{
    const CSeq_align& aln = GetCurrentSeqAlign();
    const CScore* as = 0;
    const CScore* ev = 0;
    const CScore* bs = 0;
    const CScore* pi = 0;
    if (aln.IsSetScore()) {
        for (const auto& score : aln.GetScore()) {
            if ( !score->IsSetId()  ||  !score->GetId().IsStr() ) {
                continue;
            }
            const std::string& name = score->GetId().GetStr();
            const CScore** slot = name == "score" ? &as : name == "e_value" ? &ev
                : name == "bit_score" ? &bs : name == "num_ident" ? &pi : 0;
            // Other score names have no slot, and of two scores with the same name the first is
            // kept.
            if (slot  &&  !*slot) {
                *slot = score.GetPointer();
            }
        }
    }
    auto real = [](const CScore& s) {
        return s.GetValue().IsReal() ? s.GetValue().GetReal() : double(s.GetValue().GetInt());
    };
    std::string tags;
    if ((m_SamFlags & CSAM_Formatter::fSamTagAS)  &&  as) {
        const long value = as->GetValue().IsInt() ? long(as->GetValue().GetInt())
                                                  : long(as->GetValue().GetReal());
        tags += "\tAS:i:" + std::to_string(value);
    }
    if ((m_SamFlags & CSAM_Formatter::fSamTagEV)  &&  ev) {
        tags += "\tEV:f:" + s_Printf("%g", real(*ev));
    }
    // NM comes from the segments just walked and needs no stored score.
    if (m_SamFlags & CSAM_Formatter::fSamTagNM) {
        tags += "\tNM:i:" + std::to_string(m_EditCount);
    }
    if ((m_SamFlags & CSAM_Formatter::fSamTagPI)  &&  pi) {
        const long n = long(real(*pi));
        const long length = long(aln.GetAlignLength(false));
        // 100.00 is kept for a full match. For 99999 identities in 100000 the quotient is 99.999,
        // which "%.2f" would round up to 100.00, so it is capped at 99.99. For 12 in 15 the result
        // is 80.00.
        double percent = 100.0;
        if (n != length) {
            percent = length > 0 ? 100.0 * double(n) / double(length) : 0.0;
            if (percent > 99.99) {
                percent = 99.99;
            }
        }
        tags += "\tPI:f:" + s_Printf("%.2f", percent);
    }
    if ((m_SamFlags & CSAM_Formatter::fSamTagBS)  &&  bs) {
        tags += "\tBS:f:" + s_Printf("%g", real(*bs));
    }
    return tags;
}

void CSAM_CIGAR_Formatter::AddRow(const std::string& cigar)
{
    CScope& scope = *GetScope();
    const CSeq_id& ref_id = *GetRefId();
    const CSeq_id& target_id = *GetTargetId();
    CBioseq_Handle ref = scope.GetBioseqHandle(ref_id);
    const TSeqPos ref_length = ref.GetBioseqLength();
    // Saves building the line again within this formatter; repeats from other Print calls are
    // dropped by AddSequence.
    if (m_SeenReferences.insert(ref).second) {
        m_HeadersRef.AddSequence(CSeq_id_Handle::GetHandle(ref_id),
                                 "@SQ\tSN:" + x_GetIdText(ref_id) + "\tLN:" +
                                 std::to_string(ref_length));
    }
    // The record follows the reference strand. When the strands differ the target is shown
    // reversed, so its unaligned start becomes the tail and its unaligned end the head. For target
    // range 10-25 of 30 residues, flipped, the head is 30 - 25 = 5H and the tail 10H.
    const bool flipped = GetTargetSign() != GetRefSign();
    const int tstart = GetTargetRange().start;
    const int tstop = GetTargetRange().stop;
    std::string head, tail;
    if (tstart > 0) {
        (flipped ? tail : head) = std::to_string(tstart) + "H";
    }
    CBioseq_Handle target = scope.GetBioseqHandle(target_id);
    TSeqPos target_length = 0;
    // Without the sequence its length is unknown, and no clip can be given for the far end.
    if (target) {
        target_length = target.GetBioseqLength();
        if (TSeqPos(tstop) < target_length) {
            const std::string clip = std::to_string(target_length - TSeqPos(tstop)) + "H";
            if (flipped) {
                head = clip + head;
            } else {
                tail += clip;
            }
        }
    }
    std::string seq = "*";
    if (m_SamFlags & CSAM_Formatter::fSamSeqData) {
        if (target) {
            const int coding = target.GetInst_Mol() == CSeq_inst::eMol_aa ? CSeq_data::e_Iupacaa
                                                                          : CSeq_data::e_Iupacna;
            std::string residues;
            GetSeqResidues(target, coding, flipped, residues);
            // The residues were fetched already reversed when flipped, so the window is mirrored:
            // range 10-25 of 30 becomes 5-20.
            const TSeqPos from = flipped ? target_length - TSeqPos(tstop) : TSeqPos(tstart);
            const TSeqPos to = flipped ? target_length - TSeqPos(tstart) : TSeqPos(tstop);
            seq = from < to && to <= residues.size() ? residues.substr(from, to - from)
                                                      : std::string();
        } else {
            // A target that cannot be loaded is shown as N over its aligned range.
            seq = tstop > tstart ? std::string(size_t(tstop - tstart), 'N') : std::string();
        }
    }
    std::ostringstream record;
    // SAM positions count from 1, so a range start of 2 is written as 3. Flag 16 marks the reverse
    // strand, and 255 says that no mapping quality is available.
    record << x_GetIdText(target_id) << "\t" << (flipped ? 16 : 0) << "\t" << x_GetIdText(ref_id)
           << "\t" << GetRefRange().start + 1 << "\t255\t" << head << cigar << tail
           << "\t*\t0\t0\t" << seq << "\t*" << x_GetScoreTags();
    m_RecordsRef.push_back(record.str());
}

} // namespace objects
} // namespace vorn
