// Positions of invalid residues and their text.

#include <objtools/readers/fasta_exception.hpp>

#include <objects/seqloc/Seq_id.hpp>

namespace vorn {
namespace objects {

// No entry is made for an empty list, so a line number in the map stands for at least one bad
// position.
CBadResiduesException::SBadResiduePositions::SBadResiduePositions(
    CConstRef<CSeq_id> seq_id, const TBadIndexes& positions, int line)
    : m_SeqId(seq_id)
{
    if (!positions.empty()) {
        m_BadIndexMap[line] = positions;
    }
}

// Appends line by line without sorting or removing repeats: {3, 4} merged with {4, 9} for the same
// line becomes {3, 4, 4, 9}.
void CBadResiduesException::SBadResiduePositions::AddBadIndexMap(const TBadIndexMap& other)
{
    for (const auto& entry : other) {
        if (entry.second.empty()) {
            continue;
        }
        // The index operator creates a missing entry, which is why empty lists are skipped before
        // it. Otherwise a line heading with no positions would be printed.
        TBadIndexes& mine = m_BadIndexMap[entry.first];
        mine.insert(mine.end(), entry.second.begin(), entry.second.end());
    }
}

void CBadResiduesException::SBadResiduePositions::ConvertBadIndexesToString(
    std::ostream& out, unsigned int limit) const
{
    unsigned int listed = 0;
    bool first_line = true;
    for (const auto& entry : m_BadIndexMap) {
        // Ranges of consecutive positions.
        std::vector<std::pair<TSeqPos, TSeqPos>> ranges;
        for (TSeqPos pos : entry.second) {
            // Grows a range just for the direct successor of its end. A repeated or out-of-order
            // position starts a range of its own.
            if (!ranges.empty() && pos == ranges.back().second + 1) {
                ranges.back().second = pos;
            } else {
                ranges.emplace_back(pos, pos);
            }
        }
        if (!first_line) {
            out << ", ";
        }
        first_line = false;
        out << "On line " << entry.first << ": ";
        bool cut = false;
        for (size_t i = 0; i < ranges.size(); ++i) {
            // The first range of a line is written whatever the limit, so that no heading stands
            // without a position. The total can therefore exceed the limit.
            if (i > 0 && listed >= limit) {
                cut = true;
                break;
            }
            if (i > 0) {
                out << ", ";
            }
            // Positions are stored from zero and shown from one.
            out << ranges[i].first + 1;
            if (ranges[i].second != ranges[i].first) {
                out << "-" << ranges[i].second + 1;
            }
            ++listed;
        }
        if (cut) {
            out << ", and more";
            // Ends the whole list, not just this line: later lines are not mentioned.
            return;
        }
    }
}


CBadResiduesException::CBadResiduesException(const CDiagCompileInfo& info,
                                             const CException* prev_exception,
                                             EErrCode err_code, const std::string& message,
                                             const SBadResiduePositions& positions,
                                             EDiagSev severity)
    : CObjReaderException(info, prev_exception, message, severity, 0),
      m_BadResiduePositions(positions)
{
    x_Init(info, message, prev_exception, severity);
    // The code passes through the enum type of the base class. GetErrCode casts it back.
    x_InitErrCode(static_cast<CException::EErrCode>(err_code));
}

// Throw and x_Clone both rely on this copy, so the error code and the positions have to be carried
// over here.
CBadResiduesException::CBadResiduesException(const CBadResiduesException& other)
    : CObjReaderException(other), m_BadResiduePositions(other.m_BadResiduePositions)
{
    x_AssignErrCode(other);
}

CBadResiduesException::EErrCode CBadResiduesException::GetErrCode(void) const
{
    // The code is meaningful for exactly this class. An object of a derived class gets eInvalid,
    // as its codes would belong to another enum.
    return typeid(*this) == typeid(CBadResiduesException)
        ? static_cast<EErrCode>(x_GetErrCode())
        : static_cast<EErrCode>(CException::eInvalid);
}

const char* CBadResiduesException::GetErrCodeString(void) const
{
    return GetErrCode() == eBadResidues ? "eBadResidues" : CException::GetErrCodeString();
}

void CBadResiduesException::Throw(void) const
{
    throw CBadResiduesException(*this);
}

// Copies with this class's own type, so the positions survive. The caller owns the new object.
CException* CBadResiduesException::x_Clone(void) const
{
    return new CBadResiduesException(*this);
}

void CBadResiduesException::ReportExtra(std::ostream& out) const
{
    if (IsEmpty()) {
        out << "No Bad Residues";
        return;
    }
    out << "Bad Residues = ";
    // The id is optional, and a null one is printed as a fixed text instead of being dereferenced.
    if (m_BadResiduePositions.m_SeqId) {
        out << m_BadResiduePositions.m_SeqId->GetSeqIdString(true);
    } else {
        out << "Seq-id ::= NULL";
    }
    out << ", positions: ";
    m_BadResiduePositions.ConvertBadIndexesToString(out, 1000);
}

} // namespace objects
} // namespace vorn
