// Translation of nucleotides into protein, and reverse-complementing of
// sequence instances.

#include "sequence_priv.hpp"

#include <objmgr/objmgr_exception.hpp>
#include <objmgr/seq_vector.hpp>
#include <objmgr/seq_map.hpp>
#include <objmgr/seq_map_ci.hpp>
#include <objmgr/seq_vector_ci.hpp>
#include <objects/general/Int_fuzz.hpp>
#include <objects/seq/IUPACaa.hpp>
#include <objects/seq/Seq_gap.hpp>
#include <objects/seq/VORNeaa.hpp>
#include <objects/seq/Bioseq.hpp>
#include <objects/seq/Delta_ext.hpp>
#include <objects/seq/Delta_seq.hpp>
#include <objects/seq/Seq_data.hpp>
#include <objects/seq/Seq_ext.hpp>
#include <objects/seq/Seq_inst.hpp>
#include <objects/seq/Seq_literal.hpp>
#include <objects/seq/seqport_util.hpp>
#include <objects/seqfeat/Code_break.hpp>
#include <objects/seqfeat/Gen_code_table.hpp>
#include <objects/seqfeat/Seq_feat.hpp>
#include <objects/seqfeat/SeqFeatData.hpp>

#include <algorithm>
#include <map>

namespace vorn {
namespace objects {

namespace {

// Bases one after the other: from a string by index, from a vector through
// its iterator (which may throw at the end of its data).
class CStringBases
{
public:
    // Holds a reference, so the string must outlive the reader. Next does no bounds check:
    // x_Translate asks for no more bases than the size allows.
    explicit CStringBases(const std::string& seq) : m_Seq(seq) {}
    unsigned char Next(void) { return static_cast<unsigned char>(m_Seq[m_Pos++]); }

private:
    const std::string& m_Seq;
    size_t m_Pos = 0;
};

class CVectorBases
{
public:
    explicit CVectorBases(const CSeqVector& seq) : m_It(seq, 0) {}
    unsigned char Next(void)
    {
        const unsigned char base = *m_It;
        ++m_It;
        return base;
    }

private:
    CSeqVector_CI m_It;
};

// Picks the reader from the container type at compile time, so x_Translate serves strings and
// vectors with one body.
template <class TContainer> struct SBasesOf;
template <> struct SBasesOf<std::string> { typedef CStringBases TReader; };
template <> struct SBasesOf<CSeqVector> { typedef CVectorBases TReader; };

const CTrans_table& s_Table(const CGenetic_code* code)
{
    return code ? CGen_code_table::GetTransTable(*code) : CGen_code_table::GetTransTable(1);
}

// Cuts at the first stop, not the last: MK*LV becomes MK.
void s_CutAtStop(std::string& prot)
{
    const size_t stop = prot.find('*');
    if (stop != std::string::npos) {
        prot.erase(stop);
    }
}

// Frame offset and code of a feature: those of a coding region, else none.
int s_FrameOffset(const CSeq_feat& feat, const CGenetic_code*& code)
{
    // code points into the feature, which must outlive its use. It stays null for a non-coding
    // feature or an unset code, and s_Table then falls back to table 1.
    code = nullptr;
    if ( !feat.GetData().IsCdregion() ) {
        return 0;
    }
    const CCdregion& cdr = feat.GetData().GetCdregion();
    if (cdr.IsSetCode()) {
        code = &cdr.GetCode();
    }
    if ( !cdr.IsSetFrame() ) {
        return 0;
    }
    switch (cdr.GetFrame()) {
    case CCdregion::eFrame_two:   return 1;
    case CCdregion::eFrame_three: return 2;
    default:                      return 0;
    }
}

bool s_IsGapLiteral(const CDelta_seq& part)
{
    // The data must be set and of gap type, so a literal with nothing but a length does not count
    // as a gap.
    return part.IsLiteral()  &&  part.GetLiteral().IsSetSeq_data()  &&
           part.GetLiteral().GetSeq_data().IsGap();
}

// Residue literals grow in place; '-' and '*' need the extended letters.
void s_AppendProteinResidue(CDelta_ext& delta, char residue)
{
    CDelta_ext::Tdata& parts = delta.Set();
    // An empty list or a trailing gap calls for a new literal. It starts at length 0 because the
    // length is raised with each letter below.
    if (parts.empty()  ||  s_IsGapLiteral(*parts.back())) {
        CRef<CDelta_seq> part(new CDelta_seq);
        part->SetLiteral().SetLength(0);
        parts.push_back(part);
    }
    CSeq_literal& lit = parts.back()->SetLiteral();
    std::string* letters = nullptr;
    if (residue == '-'  ||  residue == '*') {
        if (lit.IsSetSeq_data()  &&  lit.GetSeq_data().IsIupacaa()) {
            // The letters are copied first because selecting Vorneaa discards the Iupacaa data.
            // From then on the literal stays in Vorneaa, and later plain residues join it there.
            const std::string moved = lit.GetSeq_data().GetIupacaa().Get();
            lit.SetSeq_data().SetVorneaa().Set() = moved;
        }
        letters = &lit.SetSeq_data().SetVorneaa().Set();
    } else if (lit.IsSetSeq_data()  &&  lit.GetSeq_data().IsVorneaa()) {
        letters = &lit.SetSeq_data().SetVorneaa().Set();
    } else {
        letters = &lit.SetSeq_data().SetIupacaa().Set();
    }
    *letters += residue;
    lit.SetLength(lit.GetLength() + 1);
}

void s_AppendProteinGap(CDelta_ext& delta, bool unknown_length, TSeqPos length)
{
    CDelta_ext::Tdata& parts = delta.Set();
    // Neighbouring gap codons add up in one literal, three of them giving length 3. Gaps of known
    // and unknown length stay apart, told by whether fuzz is set.
    if ( !parts.empty()  &&  s_IsGapLiteral(*parts.back())  &&
         parts.back()->GetLiteral().IsSetFuzz() == unknown_length ) {
        CSeq_literal& lit = parts.back()->SetLiteral();
        lit.SetLength(lit.GetLength() + length);
        return;
    }
    CRef<CDelta_seq> part(new CDelta_seq);
    CSeq_literal& lit = part->SetLiteral();
    lit.SetLength(length);
    lit.SetSeq_data().SetGap().SetType(CSeq_gap::eType_unknown);
    if (unknown_length) {
        lit.SetFuzz().SetLim(CInt_fuzz::eLim_unk);
    }
    parts.push_back(part);
}

}  // namespace

template <class TContainer>
void CSeqTranslator::x_Translate(const TContainer& seq, std::string& prot, int frame,
                                 const CGenetic_code* code, bool five_prime_complete,
                                 bool with_stop, bool strip_trailing_x, bool* alt_start_out)
{
    prot.erase();
    const CTrans_table& table = s_Table(code);
    const size_t n = seq.size();
    const size_t offset = size_t(frame);
    // A sequence shorter than the frame offset translates to nothing.
    const size_t usable = n >= offset ? n - offset : 0;
    // Codons and leftover bases are counted after the frame offset: 11 bases at frame 1 leave 10,
    // so length is 3 and mod is 1.
    const size_t length = usable / 3;
    const size_t mod = usable % 3;
    prot.reserve(length + (mod ? 1 : 0));
    // With a frame offset the first codon read does not open the location, so it gets no start
    // mark even if the 5' end is complete.
    const bool check_start = five_prime_complete  &&  frame == 0;

    int state = 0;
    int start_state = 0;
    // last_codon records full codons alone, as the padded tail must not decide the terminal stop
    // test below. read_any tells whether start_state was ever filled.
    int last_codon = 0;
    bool read_any = false;
    try {
        typename SBasesOf<TContainer>::TReader bases(seq);
        for (size_t i = 0;  i < offset  &&  i < n;  ++i) {
            bases.Next();
        }
        for (size_t i = 0;  i < length;  ++i) {
            for (int k = 0;  k < 3;  ++k) {
                state = CTrans_table::AdvanceState(state, bases.Next());
            }
            last_codon = state;
            if (i == 0) {
                start_state = state;
                read_any = true;
                prot += check_start ? table.StartMarkOfState(state) : table.ResidueOfState(state);
            } else {
                prot += table.ResidueOfState(state);
            }
        }
        // One or two leftover bases are padded with N. After full codons the residue is kept only
        // if it is certain: GC reads as GCN, which is A in the standard code, while an X is
        // dropped. With no full codon before it, the tail serves as the start codon.
        if (mod) {
            for (size_t k = 0;  k < mod;  ++k) {
                state = CTrans_table::AdvanceState(state, bases.Next());
            }
            for (size_t k = mod;  k < 3;  ++k) {
                state = CTrans_table::AdvanceState(state, 'N');
            }
            if (length == 0) {
                start_state = state;
                read_any = true;
            }
            if (length == 0  &&  check_start) {
                prot += table.StartMarkOfState(state);
            } else if (table.ResidueOfState(state) != 'X') {
                prot += table.ResidueOfState(state);
            }
        }
    } catch (const CSeqVectorException&) {
        // The data ends early: what was translated is kept.
    }

    // Some genetic codes read a stop codon as a residue as well. If the last full codon counts as
    // a stop and no bases follow it, its letter is turned into '*'.
    if (with_stop  &&  mod == 0  &&  !prot.empty()  &&  prot.back() != '*'  &&
        table.IsStopState(last_codon)) {
        prot.back() = '*';
    }
    // The caller's flag is written only for a complete 5' end. Otherwise it keeps its earlier
    // value, so a caller that reads it must initialise it.
    if (alt_start_out  &&  five_prime_complete) {
        *alt_start_out = read_any  &&  table.IsAlternativeStartState(start_state);
    }
    // Cutting comes before trimming, so an X in front of the stop goes too: MKXX* becomes MKXX and
    // then MK. When stops are kept, the final '*' shields those letters.
    if ( !with_stop ) {
        s_CutAtStop(prot);
    }
    if (strip_trailing_x) {
        const size_t last = prot.find_last_not_of('X');
        prot.erase(last == std::string::npos ? 0 : last + 1);
    }
}

void CSeqTranslator::Translate(const std::string& seq, std::string& prot,
                               const CGenetic_code* code, bool with_stop, bool strip_trailing_x,
                               bool* alt_start_out, bool five_prime_complete)
{
    x_Translate(seq, prot, 0, code, five_prime_complete, with_stop, strip_trailing_x,
                alt_start_out);
}

void CSeqTranslator::Translate(const std::string& seq, std::string& prot, TTranslateFlags flags,
                               const CGenetic_code* code, bool* alt_start_out)
{
    // Two of these flags are negative, so a flags value of 0 means a complete 5' end, stops kept
    // and trailing X left in place.
    x_Translate(seq, prot, 0, code, !(flags & fFivePrimePartial), !(flags & fOmitStop),
                (flags & fTrimTrailingX) != 0, alt_start_out);
}

void CSeqTranslator::Translate(const CSeqVector& seq, std::string& prot,
                               const CGenetic_code* code, bool with_stop, bool strip_trailing_x,
                               bool* alt_start_out, bool five_prime_complete)
{
    x_Translate(seq, prot, 0, code, five_prime_complete, with_stop, strip_trailing_x,
                alt_start_out);
}

void CSeqTranslator::Translate(const CSeqVector& seq, std::string& prot, TTranslateFlags flags,
                               const CGenetic_code* code, bool* alt_start_out)
{
    x_Translate(seq, prot, 0, code, !(flags & fFivePrimePartial), !(flags & fOmitStop),
                (flags & fTrimTrailingX) != 0, alt_start_out);
}

void CSeqTranslator::Translate(const CSeq_loc& loc, const CBioseq_Handle& handle,
                               std::string& prot, const CGenetic_code* code, bool with_stop,
                               bool strip_trailing_x, bool* alt_start_out)
{
    Translate(loc, handle.GetScope(), prot, code, with_stop, strip_trailing_x, alt_start_out);
}

void CSeqTranslator::Translate(const CSeq_loc& loc, CScope& scope, std::string& prot,
                               const CGenetic_code* code, bool with_stop, bool strip_trailing_x,
                               bool* alt_start_out)
{
    CSeqVector seq(loc, scope, CBioseq_Handle::eVectorCoding_Iupac);
    // A location partial at its biological start may begin inside the coding sequence, so its
    // first codon gets no start mark and alt_start_out is not written.
    x_Translate(seq, prot, 0, code, !loc.IsPartialStart(eExtreme_Biological), with_stop,
                strip_trailing_x, alt_start_out);
}

void CSeqTranslator::Translate(const CSeq_feat& feat, CScope& scope, std::string& prot,
                               bool with_stop, bool strip_trailing_x, bool* alt_start_out)
{
    const CGenetic_code* code = nullptr;
    const int frame = s_FrameOffset(feat, code);
    const CCdregion* cdr = feat.GetData().IsCdregion() ? &feat.GetData().GetCdregion() : nullptr;
    const bool breaks = cdr  &&  cdr->IsSetCode_break()  &&  !cdr->GetCode_break().empty();
    const CSeq_loc& loc = feat.GetLocation();
    CSeqVector seq(loc, scope, CBioseq_Handle::eVectorCoding_Iupac);
    // With code breaks present, stops are kept for now because a break may replace one: MK*LV with
    // U at residue 2 becomes MKULV, where an early cut would leave MK. The cut at the end then
    // follows with_stop.
    x_Translate(seq, prot, frame, code, !loc.IsPartialStart(eExtreme_Biological),
                breaks ? true : with_stop, strip_trailing_x, alt_start_out);
    if ( !breaks ) {
        return;
    }
    const Uint4 length = Uint4(prot.size());
    // Break positions are bases along the location: offset 7 with frame 1 gives (7 - 1) / 3,
    // residue 2. Breaks whose residue is not in Vorneaa form are passed over.
    for (const CRef<CCode_break>& brk : cdr->GetCode_break()) {
        // An offset not found wraps around and lands past the protein.
        const Uint4 pos = (Uint4(sequence::LocationOffset(loc, brk->GetLoc(),
                                                          sequence::eOffsetFromBioStart,
                                                          &scope)) -
                           Uint4(frame)) / 3;
        if ( !brk->GetAa().IsVorneaa() ) {
            continue;
        }
        const char aa = char(brk->GetAa().GetVorneaa());
        if (pos < length) {
            prot[pos] = aa;
        } else if (pos == length  &&  aa == '*') {
            // A stop just past the end belongs to an incomplete last codon, such as TA completed
            // by the poly-A tail, whose uncertain residue was not written.
            prot += '*';
        }
    }
    if ( !with_stop ) {
        s_CutAtStop(prot);
    }
}

// Builds a protein that keeps gaps as gap literals. Residues and gaps gather in a delta, code
// breaks are applied, a terminal stop is removed, and a delta of one residue literal is turned
// into raw data. The result is a null reference when the length comes to zero, so callers must
// test it.
CRef<CBioseq> CSeqTranslator::TranslateToProtein(const CSeq_feat& cds, CScope& scope)
{
    const CGenetic_code* code = nullptr;
    const int frame = s_FrameOffset(cds, code);
    const CTrans_table& table = s_Table(code);
    const CSeq_loc& loc = cds.GetLocation();
    const bool check_start = frame == 0  &&  !loc.IsPartialStart(eExtreme_Biological);
    CSeqVector seq(loc, scope, CBioseq_Handle::eVectorCoding_Iupac);
    CConstRef<CSeqMap> map(&seq.GetSeqMap());

    CRef<CBioseq> protein(new CBioseq);
    CSeq_inst& inst = protein->SetInst();
    inst.SetRepr(CSeq_inst::eRepr_delta);
    inst.SetMol(CSeq_inst::eMol_aa);
    inst.SetLength(0);
    CDelta_ext& delta = inst.SetExt().SetDelta();

    const TSeqPos n = seq.size();
    const TSeqPos offset = TSeqPos(frame);
    const TSeqPos usable = n >= offset ? n - offset : 0;
    const TSeqPos length = usable / 3;
    const TSeqPos mod = usable % 3;
    // Whether the segment at a gap base has no fixed length.
    auto unknown_gap = [&](TSeqPos pos) {
        CSeqMap_CI seg(map, &scope, SSeqMapSelector(), pos);
        return seg  &&  seg.GetType() == CSeqMap::eSegGap  &&  seg.IsUnknownLength();
    };
    try {
        CSeqVector_CI it(seq, offset < n ? offset : n);
        bool first = true;
        for (TSeqPos i = 0;  i < length;  ++i) {
            // A zero-length gap has no base for the loop below to meet, so it is asked for before
            // the codon is read and recorded as an unknown gap of length 0.
            if (it.HasZeroGapBefore()) {
                s_AppendProteinGap(delta, true, 0);
            }
            int state = 0;
            bool all_gap = true;
            bool unknown = false;
            for (int k = 0;  k < 3;  ++k) {
                const TSeqPos pos = it.GetPos();
                const bool gap = it.IsInGap();
                // The segment is looked up only while the codon can still be all gap and no
                // unknown segment has turned up; after that the answer would not be used.
                if (gap  &&  all_gap  &&  !unknown) {
                    unknown = unknown_gap(pos);
                }
                // A codon becomes a gap position only if all three bases lie in a gap. One that
                // merely touches a gap is translated from its bases as read.
                all_gap = all_gap  &&  gap;
                state = CTrans_table::AdvanceState(state, *it);
                ++it;
            }
            if (all_gap) {
                s_AppendProteinGap(delta, unknown, 1);
            } else {
                s_AppendProteinResidue(delta, first  &&  check_start
                                                  ? table.StartMarkOfState(state)
                                                  : table.ResidueOfState(state));
            }
            // Cleared after a gap codon too, so the start mark is confined to the location's first
            // codon.
            first = false;
        }
        if (mod) {
            int state = 0;
            bool all_gap = true;
            bool unknown = false;
            for (TSeqPos k = 0;  k < mod;  ++k) {
                const TSeqPos pos = it.GetPos();
                const bool gap = it.IsInGap();
                if (gap  &&  all_gap  &&  !unknown) {
                    unknown = unknown_gap(pos);
                }
                all_gap = all_gap  &&  gap;
                state = CTrans_table::AdvanceState(state, *it);
                ++it;
            }
            // The padded tail adds a residue only when it does not come out as X; a tail wholly
            // inside a gap adds one gap position.
            for (TSeqPos k = mod;  k < 3;  ++k) {
                state = CTrans_table::AdvanceState(state, 'N');
            }
            if (all_gap) {
                s_AppendProteinGap(delta, unknown, 1);
            } else if (table.ResidueOfState(state) != 'X') {
                s_AppendProteinResidue(delta, first  &&  check_start
                                                  ? table.StartMarkOfState(state)
                                                  : table.ResidueOfState(state));
            }
        }
    } catch (const CSeqVectorException&) {
        // The data ends early: what was translated is kept.
    }

    CDelta_ext::Tdata& parts = delta.Set();
    auto total = [&parts]() {
        TSeqPos sum = 0;
        for (const CRef<CDelta_seq>& part : parts) {
            sum += part->GetLiteral().GetLength();
        }
        return sum;
    };
    // Taken before the breaks are applied, so a '*' appended for one does not change what counts
    // as just past the end for the next.
    const TSeqPos total_length = total();
    if (cds.GetData().IsCdregion()  &&  cds.GetData().GetCdregion().IsSetCode_break()) {
        for (const CRef<CCode_break>& brk : cds.GetData().GetCdregion().GetCode_break()) {
            const Uint4 pos = (Uint4(sequence::LocationOffset(loc, brk->GetLoc(),
                                                              sequence::eOffsetFromBioStart,
                                                              &scope)) -
                               Uint4(frame)) / 3;
            if ( !brk->GetAa().IsVorneaa() ) {
                continue;
            }
            const char aa = char(brk->GetAa().GetVorneaa());
            if (pos < total_length) {
                // start is the residue offset where the current literal begins: with literals of
                // length 10, 5 and 20, position 17 is letter 2 of the third. A break that falls in
                // a gap changes nothing.
                TSeqPos start = 0;
                for (CRef<CDelta_seq>& part : parts) {
                    const TSeqPos len = part->GetLiteral().GetLength();
                    if (start <= pos  &&  pos < start + len) {
                        if ( !s_IsGapLiteral(*part)  &&  part->GetLiteral().IsSetSeq_data() ) {
                            CSeq_data& data = part->SetLiteral().SetSeq_data();
                            std::string& letters = data.IsVorneaa() ? data.SetVorneaa().Set()
                                                                    : data.SetIupacaa().Set();
                            if (pos - start < letters.size()) {
                                letters[pos - start] = aa;
                            }
                        }
                        break;
                    }
                    start += len;
                }
            } else if (pos == total_length  &&  aa == '*') {
                s_AppendProteinResidue(delta, '*');
            }
        }
    }
    // A terminal stop never stays in the protein.
    if ( !parts.empty()  &&  !s_IsGapLiteral(*parts.back())  &&
         parts.back()->GetLiteral().IsSetSeq_data() ) {
        CSeq_literal& lit = parts.back()->SetLiteral();
        CSeq_data& data = lit.SetSeq_data();
        std::string& letters = data.IsVorneaa() ? data.SetVorneaa().Set()
                                                : data.SetIupacaa().Set();
        // One '*' at the very end goes. Stops inside the protein stay, and they keep their literal
        // in Vorneaa below.
        if ( !letters.empty()  &&  letters.back() == '*' ) {
            letters.pop_back();
            lit.SetLength(TSeqPos(letters.size()));
        }
    }
    for (CRef<CDelta_seq>& part : parts) {
        if (s_IsGapLiteral(*part)  ||  !part->GetLiteral().IsSetSeq_data()  ||
            !part->GetLiteral().GetSeq_data().IsVorneaa()) {
            continue;
        }
        // A literal moved to Vorneaa just for its final stop, MK* and now MK, returns to Iupacaa.
        // The copy is needed because the switch discards the letters.
        const std::string letters = part->GetLiteral().GetSeq_data().GetVorneaa().Get();
        if (letters.find_first_of("*-") == std::string::npos) {
            part->SetLiteral().SetSeq_data().SetIupacaa().Set() = letters;
        }
    }
    // Measured again because an appended or removed stop changes the sum.
    inst.SetLength(total());
    if (inst.GetLength() == 0) {
        return CRef<CBioseq>();
    }
    if (parts.size() == 1  &&  !s_IsGapLiteral(*parts.front())  &&
        parts.front()->GetLiteral().IsSetSeq_data()) {
        // The data is copied before ResetExt lets go of the delta that holds it. A lone gap, or
        // more than one literal, stays a delta.
        CRef<CSeq_data> data(new CSeq_data);
        data->Assign(parts.front()->GetLiteral().GetSeq_data());
        inst.ResetExt();
        inst.SetSeq_data(*data);
        inst.SetRepr(CSeq_inst::eRepr_raw);
    }
    return protein;
}

CCdregion_Base::EFrame CSeqTranslator::FindBestFrame(const CSeq_feat& cds, CScope& scope)
{
    bool ambiguous = false;
    return FindBestFrame(cds, scope, ambiguous);
}

// Translates the region in all three frames and takes the first that fits: the given frame if it
// ends in a flush stop; with a complete 3' end, another frame that does; with a complete 5' end,
// frame one if it opens with M and has no stop; the given frame if it has no stop; then the lowest
// frame without one. If all three have stops, the given frame stands.
CCdregion_Base::EFrame CSeqTranslator::FindBestFrame(const CSeq_feat& cds, CScope& scope,
                                                     bool& ambiguous)
{
    ambiguous = false;
    if ( !cds.IsSetLocation()  ||  !cds.IsSetData()  ||  !cds.GetData().IsCdregion() ) {
        return CCdregion::eFrame_not_set;
    }
    const CCdregion& cdr = cds.GetData().GetCdregion();
    CCdregion::EFrame given = CCdregion::eFrame_one;
    if (cdr.IsSetFrame()  &&  cdr.GetFrame() != CCdregion::eFrame_not_set) {
        given = cdr.GetFrame();
    }
    std::map<CCdregion::EFrame, SFrameInfo> frames;
    frames[CCdregion::eFrame_one].frame_offset = 0;
    frames[CCdregion::eFrame_two].frame_offset = 1;
    frames[CCdregion::eFrame_three].frame_offset = 2;

    // The copy takes the trial frames, so the caller's feature keeps its own.
    CSeq_feat copy;
    copy.Assign(cds);
    const TSeqPos length = sequence::GetLength(cds.GetLocation(), &scope);
    const bool partial_start = cds.GetLocation().IsPartialStart(eExtreme_Biological);
    const bool partial_stop = cds.GetLocation().IsPartialStop(eExtreme_Biological);
    for (auto& f : frames) {
        copy.SetData().SetCdregion().SetFrame(f.first);
        std::string prot;
        Translate(copy, scope, prot, true, false);
        SFrameInfo& info = f.second;
        info.prot_length = prot.size();
        // A final stop is complete only if no bases are left over: 301 bases at offset 1 leave
        // 300, and 301 % 3 is 1. A final stop with bases after it counts as has_stop, like an
        // inner one.
        const size_t stop = prot.find('*');
        if ( !prot.empty()  &&  stop == prot.size() - 1  &&
             length % 3 == TSeqPos(info.frame_offset) ) {
            info.complete_end = true;
        } else if (stop != std::string::npos) {
            info.has_stop = true;
        }
        info.starts_with_met = info.frame_offset == 0  &&  !prot.empty()  &&  prot[0] == 'M';
    }

    if (frames[given].complete_end) {
        return given;
    }
    // Skipped for a partial 3' end, where the coding sequence may go on beyond the location. The
    // map runs from frame one to three, so the lowest such frame wins.
    if ( !partial_stop ) {
        for (const auto& f : frames) {
            if (f.second.complete_end) {
                return f.first;
            }
        }
    }
    if ( !partial_start ) {
        const SFrameInfo& one = frames[CCdregion::eFrame_one];
        if (one.starts_with_met  &&  !one.has_stop) {
            return CCdregion::eFrame_one;
        }
    }
    if ( !frames[given].has_stop ) {
        return given;
    }
    // The given frame has a stop by now, so the count covers the other two. If both are open the
    // lower one is returned and ambiguous is set.
    CCdregion::EFrame best = given;
    int without_stop = 0;
    for (const auto& f : frames) {
        if ( !f.second.has_stop ) {
            if (without_stop == 0) {
                best = f.first;
            }
            ++without_stop;
        }
    }
    ambiguous = without_stop > 1;
    return best;
}

bool CSeqTranslator::ChangeDeltaProteinToRawProtein(CRef<CBioseq> protein)
{
    // A null reference, a non-protein or a missing instance gives false. Otherwise the conversion
    // works on the caller's own object and its result is passed on.
    if ( !protein  ||  !protein->IsAa()  ||  !protein->IsSetInst() ) {
        return false;
    }
    return protein->SetInst().ConvertDeltaToRaw();
}

void CCdregion_translate::TranslateCdregion(std::string& prot, const CBioseq_Handle& handle,
                                            const CSeq_loc& loc, const CCdregion& cdr,
                                            bool with_stop, bool strip_trailing_x,
                                            bool* alt_start_out,
                                            ETranslationLengthProblemOptions)
{
    // A temporary feature carries copies of loc and cdr, so frame, code and code breaks take
    // effect through the feature overload. The unnamed length option is not used.
    CSeq_feat feat;
    feat.SetLocation().Assign(loc);
    feat.SetData().SetCdregion().Assign(cdr);
    CSeqTranslator::Translate(feat, handle.GetScope(), prot, with_stop, strip_trailing_x,
                              alt_start_out);
}

void CCdregion_translate::TranslateCdregion(std::string& prot, const CSeq_feat& cds,
                                            CScope& scope, bool with_stop,
                                            bool strip_trailing_x, bool* alt_start_out,
                                            ETranslationLengthProblemOptions)
{
    // Cleared first, so a location that does not resolve leaves an empty protein. alt_start_out is
    // then not written.
    prot.erase();
    CBioseq_Handle handle = scope.GetBioseqHandle(cds.GetLocation());
    if (handle) {
        CSeqTranslator::Translate(cds, handle.GetScope(), prot, with_stop, strip_trailing_x,
                                  alt_start_out);
    }
}

// Works in place on raw data or on a delta; other representations throw before anything is
// changed.
void ReverseComplement(CSeq_inst& inst, CScope* scope)
{
    if (inst.GetRepr() == CSeq_inst::eRepr_raw) {
        CSeqportUtil::ReverseComplement(&inst.SetSeq_data(), 0, inst.GetLength());
        return;
    }
    if (inst.GetRepr() != CSeq_inst::eRepr_delta  ||  !inst.IsSetExt()  ||
        !inst.GetExt().IsDelta()) {
        VORN_THROW(CObjmgrUtilException, eBadSequenceType,
                   "Sequence of this type cannot be reverse-complemented.");
    }
    CDelta_ext::Tdata& parts = inst.SetExt().SetDelta().Set();
    // Reversing the order is half the job and flipping the parts the other half: literal, gap,
    // location becomes flipped location, gap, flipped literal. Gaps and literals without data have
    // no letters to complement and just move.
    parts.reverse();
    for (CRef<CDelta_seq>& part : parts) {
        if (part->IsLoc()) {
            CRef<CSeq_loc> flipped(sequence::SeqLocRevCmpl(part->GetLoc(), scope));
            part->SetLoc(*flipped);
        } else if (part->IsLiteral()  &&  part->GetLiteral().IsSetSeq_data()  &&
                   !part->GetLiteral().GetSeq_data().IsGap()) {
            CSeq_literal& lit = part->SetLiteral();
            CSeqportUtil::ReverseComplement(&lit.SetSeq_data(), 0, lit.GetLength());
        }
    }
}

}  // namespace objects
}  // namespace vorn
