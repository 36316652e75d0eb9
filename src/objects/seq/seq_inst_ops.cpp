// Instance, delta and sequence-data operations: molecule class names,
// deltas of literals made raw, Seq-data from text or bytes, and deltas
// built segment by segment.

#include <objects/seq/Delta_ext.hpp>
#include <objects/seq/Delta_seq.hpp>
#include <objects/seq/IUPACaa.hpp>
#include <objects/seq/IUPACna.hpp>
#include <objects/seq/Seq_data.hpp>
#include <objects/seq/Seq_ext.hpp>
#include <objects/seq/Seq_inst.hpp>
#include <objects/seq/Seq_literal.hpp>
#include <objects/seq/VORN2na.hpp>
#include <objects/seq/VORN4na.hpp>
#include <objects/seq/VORN8aa.hpp>
#include <objects/seq/VORN8na.hpp>
#include <objects/seq/VORNeaa.hpp>
#include <objects/seq/VORNpaa.hpp>
#include <objects/seq/VORNpna.hpp>
#include <objects/seq/VORNstdaa.hpp>
#include <objects/seq/seqport_util.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objects/seqloc/Seq_loc.hpp>
#include <util/sequtil/sequtil_expt.hpp>
#include <corelib/vornexpt.hpp>

#include <map>

namespace vorn {
namespace objects {

// Moves sequence content between its stored forms: it flattens a delta instance made of literals
// into one raw text, fills CSeq_data from text or bytes, and appends segments to a CDelta_ext. The
// CSeq_data constructors and DoConstruct share the choice helpers in the unnamed namespace, and
// they test the choice before touching a buffer. ConvertDeltaToRaw finishes through DoConstruct.
// AddAndSplit either builds one literal through a CSeq_data constructor or hands CSeqConvert::Pack
// a CDelta_ext_PackTarget, whose NewSegment appends literals to that same delta and gives out
// their buffers.
const std::string& CSeq_inst::GetMoleculeClass(EMol mol)
{
    // Both the table and the fallback string are static because the function returns a reference,
    // which must stay valid after the call. A value that is not in the table gets the fallback
    // instead of an exception.
    static const std::map<int, std::string> s_Names = {
        {eMol_not_set, ""}, {eMol_dna, "DNA"}, {eMol_rna, "RNA"}, {eMol_aa, "protein"},
        {eMol_na, "nucleotide"}, {eMol_other, "other"},
    };
    static const std::string s_None;
    auto it = s_Names.find(int(mol));
    return it == s_Names.end() ? s_None : it->second;
}

// Works in two passes: the first only looks for location segments, the second joins the residues
// of the literals into one text. A false return therefore leaves the instance exactly as it was.
bool CSeq_inst::ConvertDeltaToRaw(void)
{
    if (!IsSetRepr() || GetRepr() != eRepr_delta || !IsSetExt() || !GetExt().IsDelta() ||
        !IsSetMol()) {
        return false;
    }
    const CDelta_ext::Tdata& segs = GetExt().GetDelta().Get();
    // One location segment is enough to refuse the whole delta, since its residues belong to
    // another sequence and are not available here.
    for (const CRef<CDelta_seq>& seg : segs) {
        if (seg->IsLoc()) {
            return false;
        }
    }
    const TSeqPos length = GetLength();
    const bool protein = GetMol() == eMol_aa;
    std::string text;
    for (const CRef<CDelta_seq>& seg : segs) {
        if (!seg->IsLiteral()) {
            // With locations ruled out above, this skips a segment that has no choice selected; it
            // adds nothing to the text.
            continue;
        }
        const CSeq_literal& lit = seg->GetLiteral();
        const TSeqPos len = lit.GetLength();
        // A literal without data and a literal whose data is an explicit gap are treated alike:
        // len unknown residues keep later segments at their positions. In a nucleotide delta,
        // "ACGT" followed by a gap of 3 gives "ACGTNNN".
        if (!lit.IsSetSeq_data() || lit.GetSeq_data().IsGap()) {
            text.append(len, protein ? 'X' : 'N');
            continue;
        }
        const CSeq_data& data = lit.GetSeq_data();
        // Receives the output of Convert. It stays empty for the two IUPAC cases, which append to
        // text directly, so the shared append after the switch adds nothing for them.
        std::string part;
        switch (data.Which()) {
        case CSeq_data::e_Iupacna: text += data.GetIupacna().Get(); break;
        case CSeq_data::e_Iupacaa: text += data.GetIupacaa().Get(); break;
        case CSeq_data::e_Vorn2na:
            // The residue count has to be passed because packed bytes can have unused room at the
            // end: 5 residues take 2 bytes, which could hold 8.
            CSeqConvert::Convert(data.GetVorn2na().Get(), CSeqUtil::e_Vorn2na, 0, len, part,
                                 CSeqUtil::e_Iupacna);
            break;
        case CSeq_data::e_Vorn4na:
            CSeqConvert::Convert(data.GetVorn4na().Get(), CSeqUtil::e_Vorn4na, 0, len, part,
                                 CSeqUtil::e_Iupacna);
            break;
        case CSeq_data::e_Vorn8na:
            CSeqConvert::Convert(data.GetVorn8na().Get(), CSeqUtil::e_Vorn8na, 0, len, part,
                                 CSeqUtil::e_Iupacna);
            break;
        case CSeq_data::e_Vorn8aa:
            CSeqConvert::Convert(data.GetVorn8aa().Get(), CSeqUtil::e_Vorn8aa, 0, len, part,
                                 CSeqUtil::e_Vorneaa);
            break;
        case CSeq_data::e_Vorneaa:
            CSeqConvert::Convert(CTempString(data.GetVorneaa().Get()), CSeqUtil::e_Vorneaa, 0,
                                 len, part, CSeqUtil::e_Vorneaa);
            break;
        case CSeq_data::e_Vornstdaa:
            CSeqConvert::Convert(data.GetVornstdaa().Get(), CSeqUtil::e_Vornstdaa, 0, len, part,
                                 CSeqUtil::e_Vorneaa);
            break;
        default:
            break;
        }
        text += part;
    }
    // The stored length must agree with the text that becomes the sequence data, so the joined
    // text decides when the two differ.
    if (text.size() != length) {
        SetLength(TSeqPos(text.size()));
    }
    // Changes to the instance start only after all segments have been converted, so an exception
    // thrown during the loop leaves the delta intact.
    SetRepr(eRepr_raw);
    if (protein) {
        // Protein text containing '*' or '-' is stored as Vorneaa, because the IUPAC amino acid
        // alphabet has neither symbol. "MKX" stays Iupacaa, while "MK*" becomes Vorneaa.
        bool plain = text.find_first_of("*-") == std::string::npos;
        SetSeq_data().DoConstruct(text, plain ? CSeq_data::e_Iupacaa : CSeq_data::e_Vorneaa);
    } else {
        SetSeq_data().DoConstruct(text, CSeq_data::e_Iupacna);
    }
    // Must come after the loop: segs, lit and data are references into the extension that is
    // dropped here.
    ResetExt();
    return true;
}

/////////////////////////////////////////////////////////////////////////////

namespace {

bool s_IsTextChoice(CSeq_data::E_Choice c)
{
    return c == CSeq_data::e_Iupacna || c == CSeq_data::e_Iupacaa || c == CSeq_data::e_Vorneaa;
}

/// The byte vector of a byte choice, selected; null for any other choice.
std::vector<char>* s_Bytes(CSeq_data& d, CSeq_data::E_Choice c)
{
    // Each Set call also selects that choice in d, so calling this changes the object even if the
    // returned vector is never written.
    switch (c) {
    case CSeq_data::e_Vorn2na:   return &d.SetVorn2na().Set();
    case CSeq_data::e_Vorn4na:   return &d.SetVorn4na().Set();
    case CSeq_data::e_Vorn8na:   return &d.SetVorn8na().Set();
    case CSeq_data::e_Vornpna:   return &d.SetVornpna().Set();
    case CSeq_data::e_Vorn8aa:   return &d.SetVorn8aa().Set();
    case CSeq_data::e_Vornpaa:   return &d.SetVornpaa().Set();
    case CSeq_data::e_Vornstdaa: return &d.SetVornstdaa().Set();
    default:                     return nullptr;
    }
}

bool s_IsByteChoice(CSeq_data::E_Choice c)
{
    return c == CSeq_data::e_Vorn2na || c == CSeq_data::e_Vorn4na ||
        c == CSeq_data::e_Vorn8na || c == CSeq_data::e_Vornpna ||
        c == CSeq_data::e_Vorn8aa || c == CSeq_data::e_Vornpaa ||
        c == CSeq_data::e_Vornstdaa;
}

// Any choice other than the two IUPAC ones falls through to Vorneaa, so callers must have
// confirmed s_IsTextChoice first.
std::string& s_Text(CSeq_data& d, CSeq_data::E_Choice c)
{
    switch (c) {
    case CSeq_data::e_Iupacna: return d.SetIupacna().Set();
    case CSeq_data::e_Iupacaa: return d.SetIupacaa().Set();
    default:                   return d.SetVorneaa().Set();
    }
}

// Copies the elements one for one without converting between codings; the value must already be
// encoded as index says. The index must be a text or byte choice, since s_Bytes returns null for
// anything else and the result is dereferenced.
template <class Buffer>
void s_Store(CSeq_data& d, const Buffer& value, CSeq_data::E_Choice index)
{
    if (s_IsTextChoice(index)) {
        s_Text(d, index).assign(value.begin(), value.end());
    } else {
        s_Bytes(d, index)->assign(value.begin(), value.end());
    }
}

} // namespace

// Accepts byte choices as well as text ones, in which case each character of the string becomes
// one byte of the vector. Choices that are neither, such as a gap, throw before anything is
// stored.
CSeq_data::CSeq_data(const std::string& value, E_Choice index)
{
    if (!s_IsTextChoice(index) && !s_IsByteChoice(index)) {
        VORN_THROW(CException, eUnknown, "CSeq_data constructor: Invalid E_Choice index");
    }
    s_Store(*this, value, index);
}

// Mirror of the string constructor: a text choice is allowed here too and takes the bytes as
// characters.
CSeq_data::CSeq_data(const std::vector<char>& value, E_Choice index)
{
    if (!s_IsTextChoice(index) && !s_IsByteChoice(index)) {
        VORN_THROW(CException, eUnknown, "CSeq_data constructor: Invalid E_Choice index");
    }
    s_Store(*this, value, index);
}

// Stricter than the constructor, as a string is accepted for text choices only. The check precedes
// the reset, so a rejected index leaves the current data in place.
void CSeq_data::DoConstruct(const std::string& value, E_Choice index)
{
    if (!s_IsTextChoice(index)) {
        VORN_THROW(CException, eUnknown, "CSeq_data::DoConstruct: Invalid E_Choice index");
    }
    if (Which() != index) {
        Reset();
    }
    s_Text(*this, index) = value;
}

// The byte counterpart: text choices throw here, although the vector constructor takes them.
void CSeq_data::DoConstruct(const std::vector<char>& value, E_Choice index)
{
    if (!s_IsByteChoice(index)) {
        VORN_THROW(CException, eUnknown, "CSeq_data::DoConstruct: Invalid E_Choice index");
    }
    if (Which() != index) {
        Reset();
    }
    *s_Bytes(*this, index) = value;
}

/////////////////////////////////////////////////////////////////////////////

CDelta_seq& CDelta_ext::AddLiteral(TSeqPos len)
{
    if (!Get().empty()) {
        CDelta_seq& last = *Set().back();
        // A preceding literal with neither data nor fuzz is extended instead of adding a
        // neighbour: lengths 100 and then 50 leave one segment of 150. The returned reference is
        // then the older segment, so changing it affects both stretches.
        if (last.IsLiteral() && !last.GetLiteral().IsSetSeq_data() &&
            !last.GetLiteral().IsSetFuzz()) {
            last.SetLiteral().SetLength() += len;
            return last;
        }
    }
    CRef<CDelta_seq> seg(new CDelta_seq);
    seg->SetLiteral().SetLength(len);
    Set().push_back(seg);
    return *seg;
}

// The length is the character count, one residue per character. The segment is appended only after
// the switch, so an unhandled molecule type throws without altering the delta.
CDelta_seq& CDelta_ext::AddLiteral(const CTempString& iupac_seq, CSeq_inst::EMol mol,
                                   bool do_pack)
{
    CRef<CDelta_seq> seg(new CDelta_seq);
    CSeq_literal& lit = seg->SetLiteral();
    lit.SetLength(TSeqPos(iupac_seq.size()));
    const std::string text(iupac_seq.data(), iupac_seq.size());
    switch (mol) {
    case CSeq_inst::eMol_dna:
    case CSeq_inst::eMol_rna:
    case CSeq_inst::eMol_na:
        lit.SetSeq_data().SetIupacna().Set() = text;
        // Packing applies to nucleotides only; do_pack has no effect on protein text.
        if (do_pack) {
            CSeqportUtil::Pack(&lit.SetSeq_data());
        }
        break;
    case CSeq_inst::eMol_aa:
        lit.SetSeq_data().SetIupacaa().Set() = text;
        break;
    default:
        VORN_THROW(CException, eUnknown, "CDelta_ext::AddLiteral(): unhandled mol type");
    }
    Set().push_back(seg);
    return *seg;
}

// Appends a reference to another sequence rather than residues. A delta holding such a segment can
// no longer be flattened by ConvertDeltaToRaw.
CDelta_seq& CDelta_ext::AddSeqRange(const CSeq_id& id, TSeqPos from, TSeqPos to,
                                    ENa_strand strand)
{
    CRef<CDelta_seq> seg(new CDelta_seq);
    CSeq_loc& loc = seg->SetLoc();
    CSeq_interval& itv = loc.SetInt();
    itv.SetFrom(from);
    itv.SetTo(to);
    itv.SetId().Assign(id);
    loc.SetStrand(strand);
    Set().push_back(seg);
    return *seg;
}

void CDelta_ext::AddAndSplit(const CTempString& src, CSeq_data::E_Choice format,
                             TSeqPos length, bool gaps_ok, bool allow_packing)
{
    // Without packing, the source becomes a single literal in its given format. The length comes
    // from the caller because it counts residues, not bytes: 10 residues of Vorn4na occupy 5
    // bytes.
    if (!allow_packing) {
        CRef<CDelta_seq> seg(new CDelta_seq);
        CSeq_literal& lit = seg->SetLiteral();
        CRef<CSeq_data> data(new CSeq_data(std::string(src.data(), src.size()), format));
        lit.SetLength(length);
        lit.SetSeq_data(*data);
        Set().push_back(seg);
        return;
    }
    CSeqUtil::TCoding coding;
    switch (format) {
    case CSeq_data::e_Iupacna:   coding = CSeqUtil::e_Iupacna; break;
    case CSeq_data::e_Iupacaa:   coding = CSeqUtil::e_Iupacaa; break;
    case CSeq_data::e_Vorn4na:   coding = CSeqUtil::e_Vorn4na; break;
    case CSeq_data::e_Vorn8na:   coding = CSeqUtil::e_Vorn8na; break;
    case CSeq_data::e_Vorn8aa:   coding = CSeqUtil::e_Vorn8aa; break;
    case CSeq_data::e_Vorneaa:   coding = CSeqUtil::e_Vorneaa; break;
    case CSeq_data::e_Vornstdaa: coding = CSeqUtil::e_Vornstdaa; break;
    default:                     coding = CSeqUtil::e_not_set; break;
    }
    // The target keeps a reference to this delta, so segments requested during Pack land directly
    // at its end, after those already present.
    CDelta_ext_PackTarget target(*this, gaps_ok);
    CSeqConvert::Pack(src.data(), length, coding, target);
}

/////////////////////////////////////////////////////////////////////////////

SIZE_TYPE CDelta_ext_PackTarget::GetOverhead(CSeqUtil::TCoding coding) const
{
    // A segment without residue data, coded e_not_set, reports a lower overhead than one that
    // carries data.
    return coding == CSeqUtil::e_not_set ? 96 : 128;
}

// Appends a literal of the given residue length and returns its buffer, sized for the coding, for
// the caller to fill. The memory belongs to the literal, so the pointer is valid only while that
// data exists and is not resized.
char* CDelta_ext_PackTarget::NewSegment(CSeqUtil::TCoding coding, TSeqPos length)
{
    CRef<CDelta_seq> seg(new CDelta_seq);
    CSeq_literal& lit = seg->SetLiteral();
    lit.SetLength(length);
    m_Delta.Set().push_back(seg);
    switch (coding) {
    case CSeqUtil::e_not_set:
        // A literal with a length but no data represents a gap, so there is no buffer to hand out.
        return nullptr;
    case CSeqUtil::e_Vorn2na: {
        std::vector<char>& v = lit.SetSeq_data().SetVorn2na().Set();
        // Four residues share a byte, rounded up: length 5 gives (5 + 3) / 4 = 2 bytes. The
        // addition is done in SIZE_TYPE, not in TSeqPos.
        v.resize((SIZE_TYPE(length) + 3) / 4);
        return v.data();
    }
    case CSeqUtil::e_Vorn4na: {
        std::vector<char>& v = lit.SetSeq_data().SetVorn4na().Set();
        // Two residues share a byte, rounded up: length 5 gives 3 bytes.
        v.resize((SIZE_TYPE(length) + 1) / 2);
        return v.data();
    }
    case CSeqUtil::e_Iupacaa: {
        std::string& s = lit.SetSeq_data().SetIupacaa().Set();
        s.resize(length);
        return &s[0];
    }
    case CSeqUtil::e_Vorn8aa: {
        std::vector<char>& v = lit.SetSeq_data().SetVorn8aa().Set();
        v.resize(length);
        return v.data();
    }
    case CSeqUtil::e_Vorneaa: {
        std::string& s = lit.SetSeq_data().SetVorneaa().Set();
        s.resize(length);
        return &s[0];
    }
    case CSeqUtil::e_Vornstdaa: {
        std::vector<char>& v = lit.SetSeq_data().SetVornstdaa().Set();
        v.resize(length);
        return v.data();
    }
    default:
        VORN_THROW(CSeqUtilException, eInvalidCoding, "CDelta_ext_PackTarget: unexpected coding");
    }
}

} // namespace objects
} // namespace vorn
