// FASTA gap lines (">?") and segmented sets ("[" ... "]").

#include <objtools/readers/fasta.hpp>

#include <corelib/vornstr.hpp>
#include <objects/seq/Seg_ext.hpp>
#include <objects/seq/Seq_ext.hpp>
#include <objects/seqloc/Packed_seqint.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objects/seqset/Bioseq_set.hpp>
#include <serial/enumvalues.hpp>

#include <algorithm>
#include <map>

namespace vorn {
namespace objects {

namespace {

// Restores the flags a segmented or aligned read pushed, also on a throw.
class CFlagGuard
{
public:
    // Adds bits to the flags on top of the stack, so the settings in force stay valid below the
    // guard. The stack must not be empty.
    CFlagGuard(std::stack<CFastaReader::TFlags>& flags, CFastaReader::TFlags add)
        : m_Flags(flags)
    {
        m_Flags.push(m_Flags.top() | add);
    }
    ~CFlagGuard(void) { m_Flags.pop(); }

private:
    // Held by reference, so the guard has to be destroyed before the stack is.
    std::stack<CFastaReader::TFlags>& m_Flags;
};

// Null for a sequence without ids. x_ReadSegSet dereferences the result, so its members need at
// least one id each.
CRef<CSeq_id> s_BestRankedId(const CBioseq& seq)
{
    CRef<CSeq_id> best;
    int best_score = 0;
    for (const auto& id : seq.GetId()) {
        const int score = CSeq_id::BestRank(id);
        if (!best || score < best_score) {
            best = id;
            best_score = score;
        }
    }
    return best;
}

// Strips blanks but not tabs. A text of nothing but blanks becomes empty, which is what ends the
// modifier loop in ParseGapLine.
std::string s_TrimLeft(const std::string& text)
{
    size_t start = text.find_first_not_of(' ');
    return start == std::string::npos ? std::string() : text.substr(start);
}

} // namespace


// Lets spellings of a name compare equal: "Linkage_Evidence" and "linkage evidence" both become
// "linkage-evidence".
std::string CFastaReader::CanonicalizeString(const CTempString& text)
{
    std::string out(text);
    for (char& ch : out) {
        if (ch >= 'A' && ch <= 'Z') {
            ch = char(ch - 'A' + 'a');
        } else if (ch == ' ' || ch == '_') {
            ch = '-';
        }
    }
    return out;
}

// Sets the defaults that ParseGapLine uses for a line without modifiers. A type of -1 means no
// default type, and the evidences replace the former ones instead of joining them.
void CFastaReader::SetGapLinkageEvidences(int type, const std::set<int>& evidences)
{
    if (type == -1) {
        m_gap_type.reset();
    } else {
        m_gap_type = static_cast<CSeq_gap::EType>(type);
    }
    m_DefaultLinkageEvidence.clear();
    for (int evidence : evidences) {
        m_DefaultLinkageEvidence.insert(static_cast<CLinkage_evidence::EType>(evidence));
    }
}

// Reads a line such as ">?unk100 [gap-type=scaffold]" in the order size, modifiers, evidence
// rules, length check. Mistakes in the text cause warnings and a fallback value, while a gap that
// makes the sequence too long throws. The line must have at least its two leading characters.
bool CFastaReader::ParseGapLine(const CTempString& line, ILineErrorListener* listener)
{
    // A gap still open is closed first, so that the position and the total gap length used below
    // already take it into account.
    if (m_CurrentGapLength) {
        x_CloseGap(m_CurrentGapLength, true, nullptr);
        m_CurrentGapLength = 0;
    }
    // Counts residues without gaps, whose lengths are summed apart in m_TotalGapLength.
    const TSeqPos pos = m_CurrentPos;
    std::string rest = NStr::TruncateSpaces(std::string(line.substr(2)));
    const std::uint32_t line_no = LineNumber();
    auto warn = [&](const std::string& message, ILineError::EProblem problem,
                    const std::string& qualifier = std::string(),
                    const std::string& value = std::string()) {
        PostWarning(listener, eDiag_Warning, LineNumber(), message,
                    CObjReaderParseException::eFormat, problem, "gapline", qualifier, value);
    };

    SGap::EKnownSize known = SGap::eKnownSize_Yes;
    // The prefix marks the length as an estimate: "unk100" leaves "100" to be read as the size. It
    // is matched in lower case.
    if (rest.size() > 2 && rest.compare(0, 3, "unk") == 0) {
        known = SGap::eKnownSize_No;
        rest = s_TrimLeft(rest.substr(3));
    }
    size_t digits = 0;
    while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') {
        ++digits;
    }
    std::uint64_t size = 0;
    // Stops as soon as the value exceeds 32 bits, so a long row of digits cannot overflow. For
    // 99999999999 it ends at 9999999999, which is still large enough to be refused below.
    for (size_t i = 0; i < digits && size <= 0xFFFFFFFFULL; ++i) {
        size = size * 10 + std::uint64_t(rest[i] - '0');
    }
    // Lengths are signed 32-bit in the gap record.
    if (size == 0 || size > 0x7FFFFFFFULL) {
        warn("CFastaReader: Bad gap size at line " + std::to_string(line_no),
             ILineError::eProblem_ZeroLengthFeature);
        // A missing number arrives here as zero too. The gap is kept with length 1 rather than
        // dropped.
        size = 1;
    }
    // Cuts after all the digits, even if the loop above stopped before reading them all.
    rest = s_TrimLeft(rest.substr(digits));

    // Repeated names are kept, which is what allows conflicting gap types to be noticed.
    std::multimap<std::string, std::string> mods;
    while (!rest.empty()) {
        // The search for the closing bracket begins after the equals sign, so both have to be
        // present in this order.
        const size_t eq = rest.size() >= 2 && rest[0] == '[' ? rest.find('=', 1)
                                                             : std::string::npos;
        const size_t close = eq == std::string::npos || eq + 1 >= rest.size()
            ? std::string::npos : rest.find(']', eq + 1);
        if (close == std::string::npos) {
            warn("CFastaReader: Problem parsing gap mods at line "
                 + std::to_string(line_no), ILineError::eProblem_UnparsableModifiers);
            // The rest of the line is given up, but the modifiers read before it still count.
            break;
        }
        // For "[linkage-evidence=pcr;map]" the first part is "linkage-evidence" and the second
        // "pcr;map", both without outer blanks.
        mods.emplace(NStr::TruncateSpaces(rest.substr(1, eq - 1)),
                     NStr::TruncateSpaces(rest.substr(eq + 1, close - eq - 1)));
        rest = s_TrimLeft(rest.substr(close + 1));
    }

    SGap::TNullableGapType gap_type;
    // This rule stays in force when no known gap type is named, including the case below where
    // evidence alone makes the type unknown.
    CSeq_gap::EEvidenceRule rule = CSeq_gap::eEvidence_UnspecifiedOnly;
    SGap::TLinkEvidSet evidences;
    bool conflict = false;
    // Any modifier that could be read turns the defaults off completely: they are not mixed with
    // what the line says.
    if (m_gap_type && mods.empty()) {
        gap_type = m_gap_type;
        evidences = m_DefaultLinkageEvidence;
        // The defaults hold the type without its evidence rule, so the rule is looked up by type.
        for (const auto& entry : CSeq_gap::GetNameToGapTypeInfoMap()) {
            if (entry.second.m_GapType == *m_gap_type) {
                rule = entry.second.m_EvidenceRule;
            }
        }
    } else {
        const CEnumeratedTypeValues* evidence_names =
            CLinkage_evidence::GetTypeInfo_enum_EType();
        for (const auto& mod : mods) {
            const std::string name = CanonicalizeString(mod.first);
            if (name == "gap-type") {
                const CSeq_gap::SGapTypeInfo* info = CSeq_gap::NameToGapTypeInfo(mod.second);
                if (!info) {
                    warn("Unknown gap-type: " + mod.second,
                         ILineError::eProblem_UnparsableModifiers, "gap-type", mod.second);
                } else if (!gap_type) {
                    // The first type read wins. Naming it again is harmless, and a different one
                    // raises the conflict but does not replace it.
                    gap_type = static_cast<CSeq_gap::EType>(info->m_GapType);
                    rule = info->m_EvidenceRule;
                } else if (info->m_GapType != *gap_type) {
                    conflict = true;
                }
            } else if (name == "linkage-evidence") {
                std::vector<CTempString> pieces;
                NStr::Split(mod.second, ";", pieces, NStr::fSplit_Merge | NStr::fSplit_DropEmpty);
                for (const CTempString& piece : pieces) {
                    // Each piece is put in canonical form before the lookup, so "Paired_Ends" is
                    // found as "paired-ends".
                    const std::string key = CanonicalizeString(NStr::TruncateSpaces(std::string(piece)));
                    if (evidence_names->IsValidName(key)) {
                        evidences.insert(
                            static_cast<CLinkage_evidence::EType>(evidence_names->FindValue(key)));
                    } else {
                        // The message quotes the whole value, while just the unknown piece is
                        // skipped.
                        warn("Unknown linkage-evidence: " + mod.second,
                             ILineError::eProblem_UnparsableModifiers, "linkage-evidence",
                             mod.second);
                    }
                }
            } else {
                warn("Unknown gap modifier name(s): " + mod.first,
                     ILineError::eProblem_UnrecognizedQualifierName, mod.first);
            }
        }
    }
    if (conflict) {
        warn("There were conflicting gap-types around line " + std::to_string(line_no),
             ILineError::eProblem_ConflictingModifierValues, "gap-type");
    }
    // A line with evidence paired-ends and no type becomes type unknown. The rule is then still
    // eEvidence_UnspecifiedOnly, so the evidence is replaced by unspecified with a warning.
    if (!gap_type && !evidences.empty()) {
        gap_type = CSeq_gap::eType_unknown;
    }
    // A gap with neither type nor evidence skips the rules and is stored as a plain gap.
    if (gap_type || !evidences.empty()) {
        const SGap::TLinkEvidSet unspecified = { CLinkage_evidence::eType_unspecified };
        switch (rule) {
        case CSeq_gap::eEvidence_UnspecifiedOnly:
            if (evidences.empty()) {
                evidences = unspecified;
            }
            // Filling in missing evidence is silent. The warning is for evidence that was given
            // and has to be replaced.
            if (evidences != unspecified) {
                warn("FASTA-Reader: Unknown gap-type can have linkage-evidence of type "
                     "'unspecified' only.", ILineError::eProblem_ExtraneousModifiers);
                evidences = unspecified;
            }
            break;
        case CSeq_gap::eEvidence_Forbidden:
            if (!evidences.empty()) {
                warn("FASTA-Reader: This gap-type cannot have any linkage-evidence specified, "
                     "so any will be ignored.", ILineError::eProblem_UnexpectedModifiers);
                evidences.clear();
            }
            break;
        case CSeq_gap::eEvidence_Required:
            if (evidences.empty()) {
                evidences = unspecified;
            }
            // Also true when the evidence was missing and has just been filled in, so both cases
            // warn. The value unspecified is kept.
            if (evidences == unspecified) {
                warn("CFastaReader: This gap-type should have at least one specified "
                     "linkage-evidence.", ILineError::eProblem_MissingModifier);
            }
            break;
        }
    }
    // Comes before the gap is recorded, so that a throw leaves the list and the total length
    // unchanged.
    x_CheckGapFits(size, line_no);
    m_Gaps.push_back(CRef<SGap>(new SGap(pos, int(size), known, line_no, gap_type, evidences)));
    m_TotalGapLength += TSeqPos(size);
    return true;
}

// Throws if residues, earlier gaps and the new gap together exceed the limit. With a limit of
// 1000, 900 residues and 50 gap positions, a gap of 50 still fits and one of 51 does not.
void CFastaReader::x_CheckGapFits(std::uint64_t gap_length, std::uint32_t line_no) const
{
    const std::uint64_t max_length = std::min<std::uint64_t>(m_MaxSeqLength, 0x7FFFFFFF);
    // Added up in 64 bits, since a sum of 32-bit values could wrap and appear to fit.
    const std::uint64_t length = std::uint64_t(m_CurrentPos) + m_TotalGapLength + gap_length;
    if (length > max_length) {
        throw CObjReaderParseException(
            DIAG_COMPILE_INFO, 0, CObjReaderParseException::eFormat,
            "CFastaReader: Gap at line " + std::to_string(line_no)
                + " makes the sequence longer than " + std::to_string(max_length)
                + " residues",
            line_no);
    }
}

// Reads the sequences between the brackets and returns a segmented set of two entries: a master
// that refers to the members, and a parts set that holds them.
CRef<CSeq_entry> CFastaReader::x_ReadSegSet(ILineErrorListener* listener)
{
    // The nested ReadSet sees the flag for segments. The guard takes it away again on every way
    // out, exceptions included.
    CFlagGuard guard(m_Flags, fReadingSegments);
    CRef<CSeq_entry> result(new CSeq_entry);
    CRef<CSeq_entry> master(new CSeq_entry);
    ++*m_LineReader;   // the "[" line

    CRef<CSeq_entry> parts;
    try {
        parts = ReadSet(0x7FFFFFFF, listener);
    } catch (const CObjReaderParseException&) {
        // An error is swallowed just when the reader stands at the closing bracket. The parts are
        // then still null, so the test for members below reports the empty set.
        if (m_LineReader->AtEOF() || m_LineReader->PeekChar() != ']') {
            throw;
        }
    }
    // The end of input must be tested before PeekChar looks at the next line.
    if (m_LineReader->AtEOF()) {
        throw CObjReaderParseException(
            DIAG_COMPILE_INFO, 0, CObjReaderParseException::eBadSegSet,
            "CFastaReader: Segmented set not properly terminated around line "
            + std::to_string(LineNumber()), LineNumber());
    }
    // The closing bracket belongs to the set: taken here, reading goes on
    // after it.
    if (m_LineReader->PeekChar() == ']') {
        ++*m_LineReader;
    }

    std::list<CRef<CSeq_entry>> members;
    // A lone sequence may come back as the entry itself and not as a set. It is treated as a list
    // of one.
    if (parts && parts->IsSet()) {
        members = parts->GetSet().GetSeq_set();
    } else if (parts && parts->IsSeq()) {
        members.push_back(parts);
    }
    if (members.empty()) {
        throw CObjReaderParseException(
            DIAG_COMPILE_INFO, 0, CObjReaderParseException::eBadSegSet,
            "CFastaReader: Segmented set contains no sequences around line "
            + std::to_string(LineNumber()), LineNumber());
    }

    CBioseq& master_seq = master->SetSeq();
    CRef<CSeq_id> master_id = m_IDHandler->GetGenerator().GenerateID(true);
    master_seq.SetId().push_back(master_id);
    // The intervals of the mask are moved to the master, whose id did not exist while the members
    // were being read.
    if (m_CurrentMask && m_CurrentMask->IsPacked_int()) {
        for (auto& ival : m_CurrentMask->SetPacked_int().Set()) {
            ival->SetId(*master_id);
        }
    }
    CSeq_inst& inst = master_seq.SetInst();
    inst.SetRepr(CSeq_inst::eRepr_seg);
    // The molecule type of the first member stands for all. If it has none, the master's stays
    // unset.
    const CBioseq& first = members.front()->GetSeq();
    if (first.IsSetInst() && first.GetInst().IsSetMol()) {
        inst.SetMol(first.GetInst().GetMol());
    }
    // Each member's assembly advanced the base by its length.
    inst.SetLength(m_SegmentBase);
    for (const auto& member : members) {
        CRef<CSeq_loc> whole(new CSeq_loc);
        // Refers to each member in full by its best id. The order of the list is the order of the
        // segments.
        whole->SetWhole(*s_BestRankedId(member->GetSeq()));
        inst.SetExt().SetSeg().Set().push_back(whole);
    }

    CRef<CSeq_entry> parts_entry(new CSeq_entry);
    parts_entry->SetSet().SetClass(CBioseq_set::eClass_parts);
    // Copies references, not sequences, so the parts set shares its entries with the list.
    parts_entry->SetSet().SetSeq_set() = members;
    result->SetSet().SetClass(CBioseq_set::eClass_segset);
    // The master goes in before the parts, so it is the first entry of the set.
    result->SetSet().SetSeq_set().push_back(master);
    result->SetSet().SetSeq_set().push_back(parts_entry);
    // Sets the links from child to parent and therefore waits until the tree is complete.
    result->Parentize();
    return result;
}

} // namespace objects
} // namespace vorn
