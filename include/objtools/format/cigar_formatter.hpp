/*
 * Describes each pair of alignment rows as a CIGAR string and passes it to virtual hooks that a
 * subclass overrides. A caller fixes the reference or the target side, by id or by row, and
 * private methods work down from the alignment to a dense segment and a single line. The current
 * rows, ids, ranges and signs are kept in members that hooks read through protected getters, so
 * one formatter must not run two format calls at once.
 */
#ifndef OBJTOOLS_FORMAT___CIGAR_FORMATTER__HPP
#define OBJTOOLS_FORMAT___CIGAR_FORMATTER__HPP

/// @file cigar_formatter.hpp
/// CIGAR strings of the row pairs of an alignment, handed to hooks.

#include <objtools/alnmgr/alnmap.hpp>
#include <objtools/alnmgr/alnvec.hpp>
#include <objects/seqalign/Seq_align_set.hpp>
#include <objects/seqalign/Seq_align.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <corelib/vornexpt.hpp>

#include <ostream>
#include <string>

namespace vorn {
namespace objects {

// A new code also needs its text in GetErrCodeString.
class CFlatException : public CException
{
public:
    enum EErrCode : int {
        eNotSupported  = 0,
        eInternal      = 1,
        eInvalidParam  = 2,
        eHaltRequested = 3,
        eUnknown       = 4
    };
    const char* GetErrCodeString(void) const override;
    VORN_EXCEPTION_DEFAULT(CFlatException, CException);
};

class CCIGAR_Formatter
{
public:
    typedef int TCIGARFlags;

    /// Reference positions start and stop (exclusive).
    struct SRange {
        // Length is stop minus start: 10 and 25 cover 15 positions, 10 to 24. The target range
        // uses this struct too.
        int start;
        int stop;
    };

    // Keeps a reference to aln, not a copy, so the alignment must outlive the formatter; do not
    // pass a temporary.
    explicit CCIGAR_Formatter(const CSeq_align& aln, CScope* scope = 0, TCIGARFlags flags = 0);
    virtual ~CCIGAR_Formatter(void);

    void FormatByReferenceId(const CSeq_id& ref_id);
    void FormatByTargetId(const CSeq_id& target_id);
    void FormatByReferenceRow(int ref_row);
    void FormatByTargetRow(int target_row);

protected:
    virtual void StartAlignment(void) {}
    virtual void EndAlignment(void) {}
    virtual void StartSubAlignment(void) {}
    virtual void EndSubAlignment(void) {}
    virtual void StartRows(void) {}
    virtual void EndRows(void) {}
    virtual void StartRow(void) {}
    // The default discards the string, so a subclass must override this to produce output.
    virtual void AddRow(const std::string& cigar) { (void) cigar; }
    virtual void EndRow(void) {}
    virtual void AddSegment(std::ostream& cigar, char seg_type, unsigned int seg_len);
    // An override may replace the reference with another id, but cannot modify the CSeq_id it
    // points to.
    virtual void AdjustSeqIdType(CConstRef<CSeq_id>& id) { (void) id; }

    // Falls back to the whole alignment while m_SubAlignment is null, so hooks need not test for
    // that case.
    const CSeq_align& GetCurrentSeqAlign(void) const
    { return m_SubAlignment ? *m_SubAlignment : m_Alignment; }
    const CSeq_align& GetSeqAlign(void) const { return m_Alignment; }
    const CSeq_align* GetSubAlignment(void) const { return m_SubAlignment; }
    CScope* GetScope(void) const { return m_Scope.GetPointerOrNull(); }
    // Refers to the member itself; copy the CConstRef to keep the id after the formatter moves on.
    const CConstRef<CSeq_id>& GetRefId(void) const { return m_ReferenceId; }
    const CConstRef<CSeq_id>& GetTargetId(void) const { return m_TargetId; }
    int GetRefRow(void) const { return m_ReferenceRow; }
    int GetTargetRow(void) const { return m_TargetRow; }
    const SRange& GetRefRange(void) const { return m_ReferenceRange; }
    const SRange& GetTargetRange(void) const { return m_TargetRange; }
    int GetRefSign(void) const { return m_ReferenceSign; }
    int GetTargetSign(void) const { return m_TargetSign; }
    int GetRefWidth(void) const { return m_ReferenceWidth; }
    int GetTargetWidth(void) const { return m_TargetWidth; }
    TCIGARFlags GetCigarFlags(void) const { return m_CigarFlags; }

private:
    CCIGAR_Formatter(const CCIGAR_Formatter&) = delete;
    CCIGAR_Formatter& operator=(const CCIGAR_Formatter&) = delete;

    void x_FormatAlignmentRows(void);
    void x_FormatAlignmentRows(const CSeq_align& sa, bool width_inverted);
    void x_FormatDensegRows(const CDense_seg& ds, bool width_inverted);
    void x_FormatLine(bool width_inverted);
    int x_GetRowById(const CSeq_id& id);
    void x_ResetDenseg(void);

    const CSeq_align&   m_Alignment;
    // Borrowed, so it must not be used after the alignment it points to is gone.
    const CSeq_align*   m_SubAlignment;
    CRef<CScope>        m_Scope;
    TCIGARFlags         m_CigarFlags;
    // m_Map describes the rows of one dense segment, so the two have to change together.
    CConstRef<CDense_seg> m_DenseSegment;
    CRef<CAlnMap>       m_Map;
    int                 m_ReferenceRow;
    CConstRef<CSeq_id>  m_ReferenceId;
    SRange              m_ReferenceRange;
    int                 m_ReferenceSign;
    int                 m_ReferenceWidth;
    int                 m_TargetRow;
    CConstRef<CSeq_id>  m_TargetId;
    SRange              m_TargetRange;
    int                 m_TargetSign;
    int                 m_TargetWidth;
    int                 m_Mode;
};

} // namespace objects
} // namespace vorn

#endif
