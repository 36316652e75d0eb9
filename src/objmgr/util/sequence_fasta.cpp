// FASTA output: the definition line (ids, range, title) and the residue
// lines, with masks and gaps in the writer's chosen style.

#include "sequence_priv.hpp"

#include <objmgr/util/create_defline.hpp>
#include <objmgr/objmgr_exception.hpp>
#include <objects/general/Dbtag.hpp>
#include <objects/general/Int_fuzz.hpp>
#include <objects/general/Object_id.hpp>
#include <objects/general/User_field.hpp>
#include <objects/general/User_object.hpp>
#include <objects/seq/Bioseq.hpp>
#include <objects/seq/Delta_ext.hpp>
#include <objects/seq/Delta_seq.hpp>
#include <objects/seq/Linkage_evidence.hpp>
#include <objects/seq/Seq_data.hpp>
#include <objects/seq/Seq_descr.hpp>
#include <objects/seq/Seq_ext.hpp>
#include <objects/seq/Seq_gap.hpp>
#include <objects/seq/Seq_inst.hpp>
#include <objects/seq/Seq_literal.hpp>
#include <objects/seq/Seqdesc.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objects/seqloc/Textseq_id.hpp>
#include <objects/seqloc/seq_loc_ci.hpp>
#include <objects/seqset/Bioseq_set.hpp>
#include <objects/seqset/Seq_entry.hpp>
#include <objmgr/bioseq_ci.hpp>
#include <objmgr/object_manager.hpp>
#include <objmgr/seq_entry_handle.hpp>
#include <objmgr/seq_loc_mapper.hpp>
#include <objmgr/seq_map.hpp>
#include <objmgr/seq_map_ci.hpp>
#include <objmgr/seq_vector.hpp>
#include <objmgr/seq_vector_ci.hpp>
#include <corelib/vornstr.hpp>

#include <algorithm>
#include <cstring>
#include <limits>
#include <sstream>

namespace vorn {
namespace objects {

namespace {

// Marks that no further mask change lies ahead. x_WriteSequence leaves a distance of this value
// uncounted, so the current mask state then holds to the end of the sequence.
const TSeqPos kUnlimited = std::numeric_limits<TSeqPos>::max();

// A local id is temporary, and so is a general id that has no db or has one of the db names below,
// compared without regard to case. Only when each id of a bioseq passes this test does
// x_WriteIdText look for an OriginalID name to print instead.
bool s_IsTemporaryId(const CSeq_id& id)
{
    if (id.IsLocal()) {
        return true;
    }
    if (!id.IsGeneral()) {
        return false;
    }
    const CDbtag& tag = id.GetGeneral();
    if (!tag.IsSetDb()) {
        return true;
    }
    const std::string& db = tag.GetDb();
    return NStr::EqualNocase(db, "QUVENTA") || NStr::EqualNocase(db, "Frandel") ||
        NStr::EqualNocase(db, "VORNFILE");
}

/// The text of an "OriginalID" user descriptor's "LocalId" field, or "".
std::string s_OriginalLocalId(const CBioseq& bioseq)
{
    if (!bioseq.IsSetDescr()) {
        return std::string();
    }
    for (const CRef<CSeqdesc>& desc : bioseq.GetDescr().Get()) {
        if (!desc->IsUser()) {
            continue;
        }
        const CUser_object& uo = desc->GetUser();
        // Both spellings of the type string are accepted, in upper or lower case. A descriptor
        // without a string type or without data is passed over and the search goes on.
        if (!uo.IsSetType() || !uo.GetType().IsStr() || !uo.IsSetData() ||
            !(NStr::EqualNocase(uo.GetType().GetStr(), "OrginalID") ||
              NStr::EqualNocase(uo.GetType().GetStr(), "OriginalID"))) {
            continue;
        }
        for (const CRef<CUser_field>& field : uo.GetData()) {
            if (field->IsSetLabel() && field->GetLabel().IsStr() &&
                NStr::EqualNocase(field->GetLabel().GetStr(), "LocalId") &&
                field->IsSetData() && field->GetData().IsStr()) {
                // The first string field with this label wins, even if it is blank, so the caller
                // still has to test for a blank name.
                return field->GetData().GetStr();
            }
        }
    }
    return std::string();
}

// Gives the opposite strand for fOppositeStrand. Unknown is treated as plus and becomes minus, so
// reversing it twice ends at plus, not at unknown. Values outside the cases come back unchanged.
ENa_strand s_Reverse(ENa_strand strand)
{
    switch (strand) {
    case eNa_strand_unknown:
    case eNa_strand_plus:      return eNa_strand_minus;
    case eNa_strand_minus:     return eNa_strand_plus;
    case eNa_strand_both:      return eNa_strand_both_rev;
    case eNa_strand_both_rev:  return eNa_strand_both;
    default:                   return strand;
    }
}

/// Whether the gap the iterator is in was given with an unknown length.
bool s_IsUnknownLengthGap(const CSeqVector& vec, const CSeqVector_CI& it)
{
    const TSeqPos size = vec.size();
    TSeqPos pos = it.GetPos();
    // On the minus strand the iterator counts from the far end while the sequence map counts from
    // the start, so the position is mirrored: in a vector of 100 residues, 10 becomes 89. The test
    // against size keeps the unsigned subtraction from wrapping.
    if (it.GetStrand() == eNa_strand_minus && pos < size) {
        pos = size - 1 - pos;
    }
    try {
        SSeqMapSelector sel(SSeqMapSelector::fStopAtData | SSeqMapSelector::fStopAtGap, size_t(-1));
        CSeqMap_CI seg(CConstRef<CSeqMap>(&vec.GetSeqMap()), &vec.GetScope(), sel, pos);
        return seg && seg.GetType() == CSeqMap::eSegGap && seg.IsUnknownLength();
    }
    catch (CException&) {
        // A map that cannot be walked here counts as a gap of known length. The gap line then
        // lacks its "unk" mark, but the record is still written.
        return false;
    }
}

// The buffer has no terminating null, so it must be written with an explicit count of at most
// width characters.
std::unique_ptr<char[]> s_Run(TSeqPos width, char ch)
{
    std::unique_ptr<char[]> run(new char[width]);
    std::memset(run.get(), ch, width);
    return run;
}

} // namespace

CFastaOstream::CFastaOstream(std::ostream& out)
    : m_Out(out),
      m_Gen(new sequence::CDeflineGenerator),
      m_Flags(fAssumeResolvable | fExpandGaps | fGiAndBestId),
      m_Width(0),
      m_GapMode(eGapMode_Letters)
{
    // Going through SetWidth also builds the run buffers. x_WriteSequence takes raw pointers to
    // them, so they have to exist before the first record.
    SetWidth(70);
}

CFastaOstream::~CFastaOstream(void)
{
    // The stream is only borrowed, so it is flushed and left open for the caller.
    m_Out.flush();
}

void CFastaOstream::SetWidth(TSeqPos width)
{
    if (width == 0) {
        // A width of 0 would keep x_WriteBuffer looping forever, since every length is at least 0
        // and no characters would be used up. The throw comes before any field changes, so the
        // earlier width stays in force.
        VORN_THROW(CObjmgrUtilException, eBadLocation, "CFastaOstream: a line width of 0");
    }
    // The width and the five runs must change together: masks and gaps are written in pieces of up
    // to m_Width characters taken straight from these buffers.
    m_Width = width;
    m_Dashes = s_Run(width, '-');
    m_LC_Ns = s_Run(width, 'n');
    m_LC_Xs = s_Run(width, 'x');
    m_UC_Ns = s_Run(width, 'N');
    m_UC_Xs = s_Run(width, 'X');
}

CConstRef<CSeq_loc> CFastaOstream::GetMask(EMaskType type) const
{
    return type == eSoftMask ? m_SoftMask : m_HardMask;
}

// The location is shared, not copied, so a change made to it later affects records written after
// that. A null reference turns this kind of mask off.
void CFastaOstream::SetMask(EMaskType type, CConstRef<CSeq_loc> location)
{
    (type == eSoftMask ? m_SoftMask : m_HardMask) = location;
}

bool CFastaOstream::SkipBioseq(const CBioseq& /*bioseq*/)
{
    return false;
}

// Fetches the complete bioseq so that the overload above can decide by its contents. The entry
// writer asks this before it writes anything of the record.
bool CFastaOstream::SkipBioseq(const CBioseq_Handle& handle)
{
    return SkipBioseq(*handle.GetCompleteBioseq());
}

// Writes one record, the definition line first and then the residues. Both steps get the same
// location, so the range shown after the id is the one whose residues follow. A repeated id throws
// before anything of the record is out, while a location out of range is noticed only in
// WriteSequence, after the definition line.
void CFastaOstream::Write(const CBioseq_Handle& handle, const CSeq_loc* location,
                          const std::string& custom_title)
{
    WriteTitle(handle, location, custom_title);
    WriteSequence(handle, location, CSeq_loc::EOpFlags(14));
}

// The id part leaves the line open and the title part ends it, also when there is no title, so the
// two calls must stay in this order.
void CFastaOstream::WriteTitle(const CBioseq_Handle& handle, const CSeq_loc* location,
                               const std::string& custom_title)
{
    x_WriteSeqIds(*handle.GetBioseqCore(), location);
    x_WriteSeqTitle(handle, custom_title);
}

void CFastaOstream::x_WriteSeqIds(const CBioseq& bioseq, const CSeq_loc* location)
{
    const bool show_range = location && !location->IsWhole() && !(m_Flags & fNoRangeInIds);
    // Only records without a printed range are checked, so several parts of one sequence can be
    // written under the same id as long as their ranges show. All ids of the bioseq are recorded,
    // not just the one that gets printed, and a repeat of any of them throws.
    if (!show_range && !(m_Flags & fAllowDuplicateIds) && bioseq.IsSetId()) {
        for (const CRef<CSeq_id>& id : bioseq.GetId()) {
            if (!m_PreviousWholeIds.insert(CSeq_id_Handle::GetHandle(*id)).second) {
                VORN_THROW(CObjmgrUtilException, eBadLocation,
                           "Duplicate Seq-id " + id->AsFastaString() + " in FASTA output");
            }
        }
    }

    // Ids come from the data: one holding a line end would end the line
    // early and start a record of its own.  The line is gathered first and
    // each CR or LF in it becomes an underscore.
    std::ostringstream line;
    {
        // Points m_Out at the string buffer while the id text is written. The destructor puts the
        // saved buffer back, also when x_WriteIdText throws, and the surrounding braces make that
        // happen before the cleaned text is sent to m_Out.
        struct SRedirect {
            std::ostream& out;
            std::streambuf* saved;
            ~SRedirect() { out.rdbuf(saved); }
        } redirect{m_Out, m_Out.rdbuf(line.rdbuf())};
        x_WriteIdText(bioseq, location, show_range);
    }
    // Each character is replaced on its own, so a CR followed by LF inside an id becomes two
    // underscores and the text keeps its length.
    std::string text = line.str();
    std::replace(text.begin(), text.end(), '\n', '_');
    std::replace(text.begin(), text.end(), '\r', '_');
    m_Out << text;
}

void CFastaOstream::x_WriteIdText(const CBioseq& bioseq, const CSeq_loc* location,
                                  bool show_range)
{
    m_Out << '>';
    // Stays true for a bioseq without ids, which can therefore still be named by its OriginalID
    // descriptor. If that is missing too, nothing follows the '>' but the range and the title.
    bool all_temporary = true;
    if (bioseq.IsSetId()) {
        for (const CRef<CSeq_id>& id : bioseq.GetId()) {
            if (!s_IsTemporaryId(*id)) {
                all_temporary = false;
                break;
            }
        }
    }
    if (all_temporary) {
        const std::string local = s_OriginalLocalId(bioseq);
        if (!NStr::IsBlank(local)) {
            m_Out << "lcl|" << local;
        }
        else {
            x_WriteAsFasta(bioseq);
        }
    }
    else {
        x_WriteAsFasta(bioseq);
    }

    // Positions are stored from 0 and printed from 1 with both ends included. The range 0 to 9
    // gives ":1-10", or ":c10-1" on a reverse strand, and a second range 20 to 29 is joined with a
    // comma as ":1-10,21-30".
    if (show_range) {
        char delim = ':';
        for (CSeq_loc_CI it(*location); it; ++it) {
            const CSeq_loc_CI::TRange range = it.GetRange();
            m_Out << delim;
            if (it.IsSetStrand() && (it.GetStrand() == eNa_strand_minus ||
                                     it.GetStrand() == eNa_strand_both_rev)) {
                m_Out << 'c' << range.GetTo() + 1 << '-' << range.GetFrom() + 1;
            }
            else {
                m_Out << range.GetFrom() + 1 << '-' << range.GetTo() + 1;
            }
            delim = ',';
        }
    }
}

// Finds the id with the lowest FASTA rank, where the first of several equal ones wins, and picks
// up the first GI in the same pass. best_id is reset on entry, but a gi_id that is already set is
// kept, so the caller passes it in empty.
void CFastaOstream::x_GetBestId(CConstRef<CSeq_id>& gi_id, CConstRef<CSeq_id>& best_id,
                                bool& hide_prefix, const CBioseq& bioseq)
{
    best_id.Reset();
    if (!bioseq.IsSetId() || bioseq.GetId().empty()) {
        hide_prefix = false;
        return;
    }
    // Proteins and nucleotides rank their id types differently, so the molecule type decides which
    // rank function is asked.
    const bool protein = bioseq.GetInst().GetMol() == CSeq_inst::eMol_aa;
    int best_rank = std::numeric_limits<int>::max();
    for (const CRef<CSeq_id>& id : bioseq.GetId()) {
        const int rank = protein ? CSeq_id::FastaAARank(id) : CSeq_id::FastaNARank(id);
        if (rank < best_rank) {
            best_rank = rank;
            best_id = id;
        }
        if (!gi_id && id->IsGi()) {
            gi_id = id;
        }
    }
    hide_prefix = false;
    // The prefix is dropped only for the listed id types, and only while fGiAndBestId is off. The
    // constructor turns that flag on, so fHideIdPrefix has no effect until it is cleared.
    if (best_id && (m_Flags & fHideIdPrefix) && !(m_Flags & fGiAndBestId)) {
        switch (best_id->Which()) {
        case CSeq_id::e_Velbrin:
        case CSeq_id::e_Embl:
        case CSeq_id::e_Other:
        case CSeq_id::e_Ddbj:
        case CSeq_id::e_Tpg:
        case CSeq_id::e_Tpe:
        case CSeq_id::e_Tpd:
            hide_prefix = true;
            break;
        default:
            break;
        }
    }
}

void CFastaOstream::x_WriteAsFasta(const CBioseq& bioseq)
{
    CConstRef<CSeq_id> gi_id;
    CConstRef<CSeq_id> best_id;
    bool hide_prefix = false;
    x_GetBestId(gi_id, best_id, hide_prefix, bioseq);
    if (!best_id) {
        return;
    }
    // The GI goes in front of the best id, so GI 5 with a best local id "a" gives gi|5|lcl|a. When
    // the best id is itself the GI it is written just once, by the code below.
    if (gi_id && (m_Flags & fGiAndBestId) && !best_id->IsGi()) {
        gi_id->WriteAsFasta(m_Out);
        m_Out << '|';
    }
    const CTextseq_id* text = hide_prefix ? best_id->GetTextseq_Id() : nullptr;
    if (text) {
        // Without its prefix an id is reduced to accession and version: accession AB123456 with
        // version 2 prints as AB123456.2, and without a version there is no dot either.
        if (text->IsSetAccession()) {
            m_Out << text->GetAccession();
            if (text->IsSetVersion()) {
                m_Out << '.' << text->GetVersion();
            }
        }
    }
    else {
        best_id->WriteAsFasta(m_Out);
    }
}

void CFastaOstream::x_WriteSeqTitle(const CBioseq_Handle& handle, const std::string& custom_title)
{
    std::string title = custom_title;
    // A custom title replaces the generated one completely, and the generator and its flags then
    // play no part.
    if (title.empty()) {
        int flags = 0;
        if (m_Flags & fNoTitleLookups) {
            flags |= sequence::CDeflineGenerator::fNoFeatureLookups;
        }
        if (m_Flags & fModifierTitles) {
            flags |= sequence::CDeflineGenerator::fModifierTitle;
        }
        title = m_Gen->GenerateDefline(handle, flags);
    }
    if (!title.empty()) {
        // In FASTA a '>' opens a record, so it becomes an underscore unless the caller asks to
        // keep it.
        if (!(m_Flags & fKeepGreaterThan)) {
            std::replace(title.begin(), title.end(), '>', '_');
        }
        // A line break inside the title would start a record of its own.
        std::replace(title.begin(), title.end(), '\n', ' ');
        std::replace(title.begin(), title.end(), '\r', ' ');
        // The id text ends without a blank, so one is added here. This test comes after the line
        // breaks were replaced, so a title that began with a break already has its blank.
        if (title[0] != ' ') {
            m_Out << ' ';
        }
        m_Out << title;
    }
    m_Out << '\n';
}

void CFastaOstream::WriteSequence(const CBioseq_Handle& handle, const CSeq_loc* location,
                                  CSeq_loc::EOpFlags merge_flags)
{
    if (!(m_Flags & fAssumeResolvable)) {
        const CSeq_inst& inst = handle.GetInst();
        // A raw sequence with its own data refers to no other sequence, so it needs no resolving.
        // Other kinds are tested across their whole map before any residue is written.
        // fAssumeResolvable, which the constructor sets, skips all of this.
        const bool raw = inst.IsSetRepr() && inst.GetRepr() == CSeq_inst::eRepr_raw &&
            inst.IsSetSeq_data();
        if (!raw) {
            SSeqMapSelector sel(SSeqMapSelector::fStopAtFollowedRef, size_t(-1));
            SSeqMapSelector::TUsedTSEs used;
            sel.SetTopTSE(handle.GetTSE_Handle()).SetUsedTSEs(used);
            if (!handle.GetSeqMap().CanResolveRange(&handle.GetScope(), sel)) {
                // Residue lines left out without a word would read as an
                // empty sequence.
                VORN_THROW(CObjMgrException, eFindFailed,
                           "CFastaOstream: the sequence cannot be resolved: " +
                           handle.GetSeqId()->AsFastaString());
            }
        }
    }

    CScope& scope = handle.GetScope();
    CSeqVector vec;
    if (location) {
        // The location is checked before it is merged, so the message shows it as the caller gave
        // it.
        if (sequence::SeqLocCheck(*location, &scope) == sequence::eLocCheckError) {
            std::string label;
            location->GetLabel(&label);
            VORN_THROW(CObjmgrUtilException, eBadLocation,
                       "CFastaOstream: location out of range: " + label);
        }
        // The vector covers just the merged location and numbers its residues from 0.
        // x_WriteSequence therefore works in positions within the location, and the mask states
        // have to be brought into the same numbering.
        CRef<CSeq_loc> merged = sequence::Seq_loc_Merge(*location, merge_flags, &scope);
        vec = CSeqVector(*merged, scope, CBioseq_Handle::eVectorCoding_Iupac);
    }
    else {
        vec = handle.GetSeqVector(CBioseq_Handle::eVectorCoding_Iupac, eNa_strand_plus);
    }
    // The coding is switched before x_WriteSequence runs, because that method asks the vector for
    // its gap character to choose how gaps are written.
    if (vec.IsProtein()) {
        vec.SetCoding(CSeq_data::e_Vorneaa);
    }

    // Left empty when no mask is set, which x_WriteSequence reads as one unmasked stretch.
    TMSMap states;
    if (m_SoftMask || m_HardMask) {
        x_GetMaskingStates(states, handle.GetSeqId().GetPointer(), location, &scope);
    }
    x_WriteSequence(vec, states);
}

// Brings a mask into the numbering of the output. The optional steps add the mapped parts to the
// mask and keep what it already held. Mapping down comes first, so mapping up also sees the parts
// that step added. The mapper passed in does the final conversion.
CConstRef<CSeq_loc> CFastaOstream::x_MapMask(CSeq_loc_Mapper& mapper, const CSeq_loc& mask,
                                             const CSeq_id* base_seq_id, CScope* scope)
{
    CConstRef<CSeq_loc> result(&mask);
    if ((m_Flags & fMapMasksDown) && scope) {
        try {
            CBioseq_Handle mask_bsh = scope->GetBioseqHandle(sequence::GetId(*result, scope));
            CSeq_loc_Mapper down(mask_bsh, CSeq_loc_Mapper::eSeqMap_Down);
            CRef<CSeq_loc> mapped = down.Map(*result);
            result = result->Add(*mapped, 46, nullptr);
        }
        catch (CObjmgrUtilException&) {
            // a mask on several sequences stays as it was
        }
    }
    if ((m_Flags & fMapMasksUp) && scope && base_seq_id) {
        CBioseq_Handle base = scope->GetBioseqHandle(*base_seq_id);
        if (base) {
            CSeq_loc_Mapper up(base, CSeq_loc_Mapper::eSeqMap_Up);
            CRef<CSeq_loc> mapped = up.Map(*result);
            result = result->Add(*mapped, 46, nullptr);
        }
    }
    return CConstRef<CSeq_loc>(mapper.Map(*result));
}

void CFastaOstream::x_GetMaskingStates(TMSMap& masking_states, const CSeq_id* base_seq_id,
                                       const CSeq_loc* location, CScope* scope)
{
    if (!m_SoftMask && !m_HardMask) {
        return;
    }
    // The base is the target of the mapping: the location laid out from 0 on the base id. For a
    // location 100 to 199 it is 0 to 99, so a mask at 120 to 129 ends up at 20 to 29 and yields
    // the states 0 at 0, masked at 20 and 0 at 30.
    CRef<CSeq_loc> base(new CSeq_loc);
    std::unique_ptr<CSeq_loc_Mapper> mapper;
    if (location) {
        TSeqPos length = kInvalidSeqPos;
        try {
            length = sequence::GetLength(*location, scope);
        }
        catch (CException&) {
            // A length that cannot be worked out is no failure here, because the base then falls
            // back to the whole sequence.
            length = kInvalidSeqPos;
        }
        if (base_seq_id && length != kInvalidSeqPos && length > 0) {
            base->SetInt().SetId().Assign(*base_seq_id);
            base->SetInt().SetFrom(0);
            base->SetInt().SetTo(length - 1);
        }
        else if (base_seq_id) {
            base->SetWhole().Assign(*base_seq_id);
        }
        mapper.reset(new CSeq_loc_Mapper(*location, *base, scope));
    }
    else {
        if (base_seq_id) {
            base->SetWhole().Assign(*base_seq_id);
        }
        // Without a location the base is mapped onto itself. Positions stay as they are, but the
        // mask still goes through the mapper and so gets its ranges merged.
        mapper.reset(new CSeq_loc_Mapper(*base, *base, scope));
    }
    // The first loop below sets a start and an end for each range without looking at the others,
    // so overlaps must be gone by then. Unmerged ranges 10 to 19 and 15 to 29 would leave a 0 at
    // 20 and unmask 20 to 29.
    mapper->SetMergeMode(CSeq_loc_Mapper::eMerge_All);

    const bool soft_first = m_SoftMask.NotEmpty();
    const int first_state = soft_first ? eSoftMask : eHardMask;
    CConstRef<CSeq_loc> first =
        x_MapMask(*mapper, soft_first ? *m_SoftMask : *m_HardMask, base_seq_id, scope);
    // An entry at 0 gives the sequence a state from its first residue on, and it lets the
    // hard-mask loop step back with std::prev without leaving the map. A mask that starts at 0
    // overwrites it.
    masking_states.emplace(0, 0);
    for (CSeq_loc_CI it(*first); it; ++it) {
        const CSeq_loc_CI::TRange range = it.GetRange();
        if (range.Empty()) {
            continue;
        }
        // Each key is the position where a state begins, and that state lasts until the next key.
        // An end is therefore stored as one past the last masked residue.
        masking_states[range.GetFrom()] = first_state;
        masking_states[range.GetTo() + 1] = 0;
    }
    if (!soft_first || !m_HardMask) {
        return;
    }
    CConstRef<CSeq_loc> hard = x_MapMask(*mapper, *m_HardMask, base_seq_id, scope);
    for (CSeq_loc_CI it(*hard); it; ++it) {
        const CSeq_loc_CI::TRange range = it.GetRange();
        if (range.Empty()) {
            continue;
        }
        const TSeqPos from = range.GetFrom();
        const TSeqPos end = range.GetTo() + 1;
        // Lays the hard range over the soft states by splitting them at its two ends. With soft at
        // 10 to 19 and hard at 15 to 24, the keys 0, 10 and 20 become 10 soft, 15 soft and hard,
        // 20 hard, and 25 back to 0.
        TMSMap::iterator pos = masking_states.lower_bound(from);
        // The range starts beyond the last key. That key carries state 0, as the end of an earlier
        // range or the entry at 0, so there is nothing to combine with.
        if (pos == masking_states.end()) {
            masking_states[from] = eHardMask;
            masking_states[end] = 0;
            continue;
        }
        int before = 0;
        if (pos->first == from) {
            before = pos->second;
            pos->second |= eHardMask;
        }
        else {
            before = std::prev(pos)->second;
            pos = masking_states.emplace_hint(pos, from, before | eHardMask);
        }
        // Each state that begins inside the range gains the hard bit, while before keeps its old
        // value. The last one kept is what must come back once the hard range ends.
        for (++pos; pos != masking_states.end() && pos->first < end; ++pos) {
            before = pos->second;
            pos->second |= eHardMask;
        }
        // If a state already begins at the end position it takes over by itself. Otherwise the
        // state that held there without the hard mask is entered again.
        if (pos == masking_states.end() || pos->first != end) {
            masking_states.emplace(end, before);
        }
    }
}

// Writes characters and breaks lines, where col is the room left on the current line. A line that
// fills up is ended at once, so col is never 0 and a col equal to m_Width means that the output
// stands at the start of a line. With width 70 and col 10, 85 characters go out as 10, 70 and 5,
// leaving col at 65.
void CFastaOstream::x_WriteBuffer(const char* data, TSeqPos length, TSeqPos& col)
{
    while (length >= col) {
        m_Out.write(data, col);
        m_Out << '\n';
        data += col;
        length -= col;
        col = m_Width;
    }
    if (length > 0) {
        m_Out.write(data, length);
        col -= length;
    }
}

void CFastaOstream::x_WriteSequence(const CSeqVector& vec, const TMSMap& masking_states)
{
    TSeqPos col = m_Width;
    CSeqVector_CI it(vec, 0);
    if (m_Flags & fOppositeStrand) {
        it.SetStrand(s_Reverse(it.GetStrand()));
    }
    const bool protein = vec.IsProtein();
    const char* uc_hard = protein ? m_UC_Xs.get() : m_UC_Ns.get();
    const char* lc_hard = protein ? m_LC_Xs.get() : m_LC_Ns.get();
    // The vector can deliver its own gap characters as residues, either dashes or letters. If the
    // chosen mode wants that same style, gaps are simply read along with the data. If it wants the
    // other, alt_gap supplies the characters.
    const EGapMode native = vec.GetGapChar() == '-' ? eGapMode_Dashes : eGapMode_Letters;
    const char* alt_gap = native == eGapMode_Dashes ? uc_hard : m_Dashes.get();
    const bool native_gaps = m_GapMode == native && (m_Flags & fExpandGaps);

    int state = 0;
    TMSMap::const_iterator next = masking_states.begin();
    // Counts the residues left until the next state begins. An entry at position 0 makes it 0, so
    // the loop picks up the first state before it writes anything.
    TSeqPos distance = next == masking_states.end() ? kUnlimited : next->first;
    std::string chunk;
    const TSeqPos size = vec.size();

    // A run buffer holds only m_Width characters, so a longer stretch is cut into pieces and
    // written from the same buffer again. A stretch of 150 at width 70 takes pieces of 70, 70 and
    // 10.
    auto write_run = [&](const char* run, TSeqPos count) {
        while (count > 0) {
            const TSeqPos piece = std::min(count, m_Width);
            x_WriteBuffer(run, piece, col);
            count -= piece;
        }
    };

    while (it && it.GetPos() < size) {
        // Keys rise strictly, so the new distance is at least 1 and the read below moves forward.
        if (distance == 0) {
            state = next->second;
            ++next;
            distance = next == masking_states.end() ? kUnlimited : next->first - it.GetPos();
        }
        if ((m_Flags & fZeroLengthGaps) && it.HasZeroGapBefore()) {
            if (col != m_Width) {
                m_Out << '\n';
            }
            m_Out << "-\n";
            col = m_Width;
        }
        if (native_gaps || !it.IsInGap()) {
            // as many residues as lie before the next state change and the
            // next gap, read in one piece
            TSeqPos count = std::min(distance, size - it.GetPos());
            if (!native_gaps) {
                // stop where the next gap begins
                TSeqPos n = 0;
                // Looks ahead with a copy, so the real iterator stays at the start of the piece
                // that GetSeqData is about to read.
                CSeqVector_CI probe(it);
                while (n < count && probe && !probe.IsInGap()) {
                    ++probe;
                    ++n;
                }
                count = n;
            }
            it.GetSeqData(chunk, count);
            // Hard-masked residues are replaced by a run of the same length, in lower case when
            // the soft bit is set too. The piece has been read all the same, since that read is
            // what moves the iterator on.
            if (state & eHardMask) {
                write_run((state & eSoftMask) ? lc_hard : uc_hard, count);
            }
            else {
                if (state & eSoftMask) {
                    NStr::ToLower(chunk);
                }
                x_WriteBuffer(chunk.data(), TSeqPos(chunk.size()), col);
            }
            if (distance != kUnlimited) {
                distance -= count;
            }
            continue;
        }

        const TSeqPos gap = it.GetGapSizeForward();
        if (m_GapMode == eGapMode_OneDash || !(m_Flags & fExpandGaps)) {
            // The dash must stand on a line of its own, so a line already begun is ended first. At
            // the start of a line no break is needed, and one would leave an empty line.
            if (col != m_Width) {
                m_Out << '\n';
            }
            m_Out << "-\n";
            col = m_Width;
        }
        else if (m_GapMode == eGapMode_Count) {
            if (col != m_Width) {
                m_Out << '\n';
            }
            CConstRef<CSeq_literal> literal = it.GetGapSeq_literal();
            const bool unknown = s_IsUnknownLengthGap(vec, it);
            // A gap of unknown length prints its stored length only with fUnknownGapLengths and
            // only if that is not 0, else 100. A stored length of 50 thus gives ">?unk50" with the
            // flag and ">?unk100" without it.
            if (unknown) {
                m_Out << ">?unk" << ((gap != 0 && (m_Flags & fUnknownGapLengths)) ? gap : 100);
            }
            else {
                m_Out << ">?" << gap;
            }
            if ((m_Flags & fGapModifiers) && literal && literal->IsSetSeq_data() &&
                literal->GetSeq_data().IsGap()) {
                SGapModText mods;
                GetGapModText(literal->GetSeq_data().GetGap(), mods);
                std::ostringstream text;
                mods.WriteAllModsAsFasta(text);
                // The blank is written only when there is text to follow, so a gap without
                // modifiers leaves none at the end of its line.
                if (!text.str().empty()) {
                    m_Out << ' ' << text.str();
                }
            }
            m_Out << '\n';
            col = m_Width;
        }
        else {
            write_run(alt_gap, gap);
        }
        // This moves the iterator past the gap, so its size, literal and unknown mark had to be
        // taken before.
        it.SkipGap();
        if (distance != kUnlimited && distance >= gap) {
            // The next state begins behind the gap or right at its end, so only the count changes.
            // At its end the distance becomes 0 and the state is taken at the top of the loop.
            distance -= gap;
        }
        else if (distance != kUnlimited) {
            const TSeqPos pos = it.GetPos();
            // States that begin inside the skipped gap are used up here, and the last of them
            // applies after it. With 5 residues to the next change and a gap of 12, that change is
            // passed and the distance is counted afresh from the new position. A state that begins
            // exactly there gives 0 and is taken at the top of the loop.
            while (next != masking_states.end() && next->first < pos) {
                state = next->second;
                ++next;
            }
            distance = next == masking_states.end() ? kUnlimited : next->first - pos;
        }
    }
    // Full lines have already been ended, so only a partly filled last line still needs its break.
    if (col != m_Width) {
        m_Out << '\n';
    }
}

void CFastaOstream::Write(const CSeq_entry_Handle& handle, const CSeq_loc* location)
{
    for (CBioseq_CI it(handle); it; ++it) {
        if (SkipBioseq(*it)) {
            continue;
        }
        if (location) {
            CSeq_loc whole;
            whole.SetWhole().Assign(*it->GetSeqId());
            // A negative result means that the location does not touch this sequence, which is
            // then left out without a definition line.
            if (sequence::TestForOverlap(*location, whole, sequence::EOverlapType(7),
                                         kInvalidSeqPos, &handle.GetScope()) < 0) {
                continue;
            }
        }
        Write(*it, location, std::string());
    }
}

void CFastaOstream::Write(const CSeq_entry& entry, const CSeq_loc* location, bool no_scope)
{
    // A location can only be judged with a scope, so giving one overrides no_scope. The entry is
    // then loaded into a scope of its own, which lives until the writing is done.
    if (location || !no_scope) {
        CScope scope(*CObjectManager::GetInstance());
        Write(scope.AddTopLevelSeqEntry(entry), location);
        return;
    }
    if (entry.IsSeq()) {
        Write(entry.GetSeq(), nullptr, true, std::string());
        return;
    }
    if (entry.GetSet().IsSetSeq_set()) {
        // Nested sets are followed by recursion, so the sequences come out in the order in which
        // the entry stores them.
        for (const CRef<CSeq_entry>& member : entry.GetSet().GetSeq_set()) {
            Write(*member, nullptr, true);
        }
    }
}

void CFastaOstream::Write(const CBioseq& bioseq, const CSeq_loc* location, bool no_scope,
                          const std::string& custom_title)
{
    CScope scope(*CObjectManager::GetInstance());
    CBioseq_Handle handle = scope.AddBioseq(bioseq);
    if (location || !no_scope) {
        Write(handle, location, custom_title);
        return;
    }
    x_WriteSeqIds(bioseq, nullptr);
    x_WriteSeqTitle(handle, custom_title);

    // Raw sequences, and delta sequences made only of literals, can be read from the object
    // itself. A single delta segment that is a location refers to another sequence and needs a
    // scope to be read.
    bool direct = bioseq.GetInst().GetRepr() == CSeq_inst::eRepr_raw;
    if (bioseq.GetInst().GetRepr() == CSeq_inst::eRepr_delta) {
        direct = true;
        if (bioseq.GetInst().IsSetExt() && bioseq.GetInst().GetExt().IsDelta()) {
            for (const CRef<CDelta_seq>& seg : bioseq.GetInst().GetExt().GetDelta().Get()) {
                if (seg->IsLoc()) {
                    direct = false;
                }
            }
        }
    }
    // No mask positions are mapped on this path. An empty map keeps the state at 0 throughout.
    const TMSMap no_masks;
    if (direct) {
        // The null scope means that no reference can be followed, which is why direct was worked
        // out first.
        CSeqVector vec(bioseq, nullptr, CBioseq_Handle::eVectorCoding_Iupac);
        if (vec.IsProtein()) {
            vec.SetCoding(CSeq_data::e_Vorneaa);
        }
        x_WriteSequence(vec, no_masks);
    }
    else {
        CScope other(*CObjectManager::GetInstance());
        CSeqVector vec = other.AddBioseq(bioseq).GetSeqVector(CBioseq_Handle::eVectorCoding_Iupac);
        if (vec.IsProtein()) {
            vec.SetCoding(CSeq_data::e_Vorneaa);
        }
        x_WriteSequence(vec, no_masks);
    }
}

void CFastaOstream::WriteTitle(const CBioseq& bioseq, const CSeq_loc* location, bool /*no_scope*/,
                               const std::string& custom_title)
{
    x_WriteSeqIds(bioseq, location);
    // The ids and the range come from the object alone. The scope serves the title, which the
    // generator builds from a handle.
    CScope scope(*CObjectManager::GetInstance());
    x_WriteSeqTitle(scope.AddBioseq(bioseq), custom_title);
}

// ---- gap annotation ----

void CFastaOstream::GetGapModText(const CSeq_gap& gap, SGapModText& out)
{
    // The result object may be used again for several gaps, so what an earlier one left is
    // cleared.
    out.gap_type.clear();
    out.linkage_evidences.clear();
    // Any evidence list counts as linked, even without the linkage field. The type below may still
    // override this either way.
    bool linked = gap.IsSetLinkage_evidence() ||
        (gap.IsSetLinkage() && gap.GetLinkage() == CSeq_gap::eLinkage_linked);
    if (gap.IsSetType()) {
        const int type = gap.GetType();
        switch (type) {
        case 0: out.gap_type = "unknown"; break;
        case 1: out.gap_type = "within scaffold"; linked = true; break;
        // The same type reads differently by linkage: linked gives "within scaffold", otherwise
        // "between scaffolds". Type 7 makes the same choice for repeats.
        case 2: out.gap_type = linked ? "within scaffold" : "between scaffolds"; break;
        case 3: out.gap_type = "short arm"; linked = false; break;
        case 4: out.gap_type = "heterochromatin"; linked = false; break;
        case 5: out.gap_type = "centromere"; linked = false; break;
        case 6: out.gap_type = "telomere"; linked = false; break;
        case 7: out.gap_type = linked ? "repeat within scaffold" : "repeat between scaffolds"; break;
        case 8: out.gap_type = "between scaffolds"; linked = false; break;
        case 9: out.gap_type = "within scaffold"; break;
        case 255: out.gap_type = "other"; linked = false; break;
        default:
            // An unknown number is put into the text instead of failing, so the record is still
            // written and the value can be seen.
            out.gap_type = "(ERROR: UNRECOGNIZED_GAP_TYPE:" + NStr::IntToString(type) + ")";
            linked = false;
            break;
        }
    }
    else {
        linked = false;
    }
    if (gap.IsSetLinkage_evidence()) {
        for (const CRef<CLinkage_evidence>& ev : gap.GetLinkage_evidence()) {
            if (!ev->IsSetType()) {
                continue;
            }
            const int type = ev->GetType();
            switch (type) {
            case 0: out.linkage_evidences.push_back("paired-ends"); break;
            case 1: out.linkage_evidences.push_back("align genus"); break;
            case 2: out.linkage_evidences.push_back("align xgenus"); break;
            case 3: out.linkage_evidences.push_back("align trnscpt"); break;
            case 4: out.linkage_evidences.push_back("within clone"); break;
            case 5: out.linkage_evidences.push_back("clone contig"); break;
            case 6: out.linkage_evidences.push_back("map"); break;
            case 7: out.linkage_evidences.push_back("strobe"); break;
            case 8: out.linkage_evidences.push_back("unspecified"); break;
            case 9: out.linkage_evidences.push_back("pcr"); break;
            case 255: out.linkage_evidences.push_back("other"); break;
            default:
                out.linkage_evidences.push_back("(UNRECOGNIZED LINKAGE EVIDENCE:" +
                                                NStr::IntToString(type) + ")");
                break;
            }
        }
    }
    // A linked gap must name some evidence, so one without a usable entry gets "unspecified". A
    // type 1 gap with no evidence list ends up that way.
    if (linked && out.linkage_evidences.empty()) {
        out.linkage_evidences.push_back("unspecified");
    }
    // Evidence was gathered whatever the type, so it is dropped here for gaps that ended up
    // unlinked, such as a centromere that carries a list.
    if (!linked) {
        out.linkage_evidences.clear();
    }
}

void CFastaOstream::SGapModText::WriteAllModsAsFasta(std::ostream& out) const
{
    // The separator turns into a blank only after the type was written, so either part can stand
    // alone. With both, the text reads "[gap-type=within scaffold]
    // [linkage-evidence=paired-ends;map]".
    const char* sep = "";
    if (!gap_type.empty()) {
        out << sep << "[gap-type=" << gap_type << "]";
        sep = " ";
    }
    if (!linkage_evidences.empty()) {
        out << sep << "[linkage-evidence=";
        const char* join = "";
        for (const std::string& ev : linkage_evidences) {
            out << join << ev;
            join = ";";
        }
        out << "]";
    }
}

} // namespace objects
} // namespace vorn
