/*
 * Carries the positions of rejected residues from the point of the throw to the handler, as
 * structured data beside the message text. The positions are keyed by line number, so a handler
 * can print them through ReportExtra or walk the map itself. The Throw and x_Clone overrides let
 * code that holds just a base-class reference rethrow or copy the exception with its positions.
 */
#ifndef OBJTOOLS_READERS___FASTA_EXCEPTION__HPP
#define OBJTOOLS_READERS___FASTA_EXCEPTION__HPP

/// @file fasta_exception.hpp
/// Invalid residues met by the FASTA reader, with their positions.

#include <objtools/readers/reader_exception.hpp>

#include <corelib/vornobj.hpp>
#include <objects/seqloc/seq_pos.hpp>

#include <map>
#include <ostream>
#include <vector>

namespace vorn {
namespace objects {

class CSeq_id;

class CBadResiduesException : public CObjReaderException
{
public:
    enum EErrCode : int {
        eBadResidues = 0
    };

    struct SBadResiduePositions
    {
        typedef std::vector<TSeqPos> TBadIndexes;
        typedef std::map<int, TBadIndexes> TBadIndexMap;

        SBadResiduePositions(void) {}
        // Records the positions of one line; further lines come in through AddBadIndexMap.
        SBadResiduePositions(CConstRef<CSeq_id> seq_id, const TBadIndexes& positions,
                             int line);

        void AddBadIndexMap(const TBadIndexMap& other);
        /// "On line 12: 1-3, 8", listing at most `limit` ranges.
        void ConvertBadIndexesToString(std::ostream& out, unsigned int limit = 100) const;

        // Null after the default constructor, so test it before use.
        CConstRef<CSeq_id> m_SeqId;
        TBadIndexMap       m_BadIndexMap;
    };

    CBadResiduesException(const CDiagCompileInfo& info, const CException* prev_exception,
                          EErrCode err_code, const std::string& message,
                          const SBadResiduePositions& positions,
                          EDiagSev severity = eDiag_Error);
    CBadResiduesException(const CBadResiduesException& other);
    ~CBadResiduesException(void) noexcept override {}

    void Throw(void) const override;
    void ReportExtra(std::ostream& out) const override;
    const char* GetType(void) const override { return "CBadResiduesException"; }
    const char* GetErrCodeString(void) const override;
    EErrCode GetErrCode(void) const;

    const SBadResiduePositions& GetBadResiduePositions(void) const { return m_BadResiduePositions; }
    // Looks at the map alone: a line entered with an empty position list still counts as not
    // empty.
    bool IsEmpty(void) const { return m_BadResiduePositions.m_BadIndexMap.empty(); }

protected:
    ::vorn::CException* x_Clone(void) const override;

private:
    // Assignment is deleted but copying stays, because throwing by value needs a copy constructor.
    CBadResiduesException& operator=(const CBadResiduesException&) = delete;

    SBadResiduePositions m_BadResiduePositions;
};

} // namespace objects
} // namespace vorn

#endif // OBJTOOLS_READERS___FASTA_EXCEPTION__HPP
