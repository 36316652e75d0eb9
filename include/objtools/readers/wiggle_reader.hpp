/*
 * Scans wiggle and bedGraph lines, gathers their values and turns them into annotations holding a
 * graph or a table. The scanners consume m_CurLine, a view of m_LineBuf; the step and bed readers
 * produce SValueInfo items, which collect in m_Values until an annotation is made from them.
 * Statistics over those values then decide the scaling used by AsByte. ReadTrackData is a second
 * route that delivers plain intervals with values in a CRawWiggleTrack and makes no annotation.
 */
#ifndef OBJTOOLS_READERS___WIGGLE_READER__HPP
#define OBJTOOLS_READERS___WIGGLE_READER__HPP

/// @file wiggle_reader.hpp
/// Wiggle (fixedStep, variableStep) and bedGraph files, as byte graphs
/// (one per chromosome) or as one table of values.

#include <objtools/readers/reader_base.hpp>

#include <corelib/vornobj.hpp>
#include <objects/seqloc/Seq_interval.hpp>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

namespace vorn {
namespace objects {

class CSeq_graph;
class CSeq_loc;
class CSeq_table;

class CRawWiggleRecord
{
public:
    CRawWiggleRecord(CSeq_id& id, unsigned int from, unsigned int to, double value);

    // Shared, not copied: when a record is copied, both copies refer to the same interval, so a
    // change through one shows in the other.
    CRef<CSeq_interval> m_Interval;
    double              m_Value;
};

class CRawWiggleTrack
{
public:
    void Reset(void)
    {
        m_pObject.Reset();
        m_Records.clear();
    }
    // Looks at the records alone, so a track with m_pObject set but no records still counts as
    // empty.
    bool HasData(void) const { return !m_Records.empty(); }

    CRef<CObject>                 m_pObject;
    std::vector<CRawWiggleRecord> m_Records;
};

class CWiggleReader : public CReaderBase
{
public:
    // The values start at bit 8 (256), leaving bits 0 to 7 of the same int untouched. fJoinRuns
    // with fGraphOutput is 256 + 1024 = 1280.
    enum EWiggleFlags {
        fJoinRuns    = 1 << 8,
        fByteValues  = 1 << 9,
        fGraphOutput = 1 << 10
    };

    CWiggleReader(int flags = 0, const std::string& name = std::string(),
                  const std::string& title = std::string());
    ~CWiggleReader(void) override;

    using CReaderBase::ReadObject;
    using CReaderBase::ReadSeqAnnot;
    CRef<CSerialObject> ReadObject(ILineReader& reader,
                                   ILineErrorListener* listener = nullptr) override;
    /// The next annotation; null when nothing is left or reading was
    /// cancelled.
    CRef<CSeq_annot> ReadSeqAnnot(ILineReader& reader,
                                  ILineErrorListener* listener = nullptr) override;
    virtual bool ReadTrackData(ILineReader& reader, CRawWiggleTrack& track,
                               ILineErrorListener* listener = nullptr);

    struct SValueInfo {
        std::string   m_Chrom;
        std::uint32_t m_Pos;
        std::uint32_t m_Span;
        double        m_Value;

        // Orders by chromosome text, then by position; span and value play no part, so entries at
        // the same position are equivalent and std::sort may leave them in either order. The
        // comparison is by character, so "chr10" comes before "chr2".
        bool operator<(const SValueInfo& other) const
        {
            const int c = m_Chrom.compare(other.m_Chrom);
            return c != 0 ? c < 0 : m_Pos < other.m_Pos;
        }
    };
    // Wiggle positions count from 1 and a step of 0 would not advance, so the zeros can mark a
    // start or step not given. Span is optional in the format and defaults to 1.
    struct SFixedStepInfo {
        std::string   m_Chrom;
        std::uint32_t m_Start = 0;
        std::uint32_t m_Step = 0;
        std::uint32_t m_Span = 1;
    };
    struct SVarStepInfo {
        std::string   m_Chrom;
        std::uint32_t m_Span = 1;
    };
    // The defaults describe an empty set: the span and integer flags start true and can be
    // disproved value by value. Minimum 0 and multiplier 1 leave a value unscaled.
    struct SWiggleStat {
        bool          m_FixedSpan = true;
        bool          m_HaveGaps = false;
        bool          m_IntValues = true;
        std::uint32_t m_Span = 1;
        double        m_Min = 0;
        double        m_Max = 0;
        double        m_Step = 1;
        double        m_StepMul = 1;

        /// Values far outside the scale (or not numbers) saturate instead
        /// of overflowing the conversion.
        int AsByte(double value) const
        {
            // The cast below drops the fraction, so adding 0.5 rounds to nearest for values at or
            // above m_Min. With m_Min 10 and m_StepMul 2, 13.3 gives 6.6 + 0.5 = 7.1, hence 7.
            const double scaled = (value - m_Min) * m_StepMul + 0.5;
            // Written as a negated comparison so that a NaN, for which every ordering test is
            // false, also enters this branch; "scaled <= ..." would let it through to the next
            // test.
            if (!(scaled > -2147483648.0)) {
                // Only a NaN differs from itself: it becomes 0, and anything too low becomes
                // INT_MIN.
                return scaled != scaled ? 0 : INT_MIN;
            }
            // The result spans the whole int range and is not limited to 0..255; with the default
            // scale, 300 stays 300.
            return scaled < 2147483647.0 ? static_cast<int>(scaled) : INT_MAX;
        }
    };

protected:
    bool xReadInit(void) override;
    bool xParseTrackLine(const std::string& line, ILineErrorListener* listener) override;

private:
    bool xSkipWS(void);
    // The word is a view into the current line, not a copy. Store it as a string if it is needed
    // after the next line is read.
    CTempString xGetWord(ILineErrorListener* listener);
    CTempString xGetParamName(ILineErrorListener* listener);
    CTempString xGetParamValue(ILineErrorListener* listener);
    bool xGetPos(std::uint32_t& pos, ILineErrorListener* listener);
    // Takes no listener, so it can signal failure only through its result, and the caller decides
    // what to do next.
    bool xTryGetDoubleSimple(double& value);
    bool xTryGetDouble(double& value, ILineErrorListener* listener);
    bool xGetDouble(double& value, ILineErrorListener* listener);

    bool xProcessBrowserLine(ILineErrorListener* listener);
    void xGetFixedStepInfo(SFixedStepInfo& info, ILineErrorListener* listener);
    void xGetVarStepInfo(SVarStepInfo& info, ILineErrorListener* listener);
    // Takes the line reader because the data follow on later lines; xReadBedLine needs none, as a
    // bed line is complete in itself.
    void xReadFixedStepData(const SFixedStepInfo& info, ILineReader& reader,
                            ILineErrorListener* listener);
    void xReadVariableStepData(const SVarStepInfo& info, ILineReader& reader,
                               ILineErrorListener* listener);
    void xReadBedLine(CTempString chrom, ILineErrorListener* listener);

    CRef<CSeq_annot> xReadSeqAnnotTable(ILineReader& reader, ILineErrorListener* listener);
    CRef<CSeq_annot> xReadSeqAnnotGraph(ILineReader& reader, ILineErrorListener* listener);
    bool xReadFixedStepDataRaw(ILineReader& reader, CRawWiggleTrack& track,
                               ILineErrorListener* listener);
    bool xReadVariableStepDataRaw(ILineReader& reader, CRawWiggleTrack& track,
                                  ILineErrorListener* listener);

    void xSetChrom(CTempString chrom);
    void xResetChromValues(void);
    void xDumpChromValues(void);
    CRef<CSeq_annot> xGetAnnot(void);
    CRef<CSeq_annot> xMakeAnnot(void);
    CRef<CSeq_annot> xMakeGraphAnnot(void);
    CRef<CSeq_annot> xMakeTableAnnot(void);
    CRef<CSeq_graph> xMakeGraph(void);
    CRef<CSeq_table> xMakeTable(void);
    // Fills the statistics and is not const, so it may also change m_Values. Run it before AsByte,
    // which depends on m_Min and m_StepMul.
    void xPreprocessValues(SWiggleStat& stat);
    double xEstimateSize(size_t rows, bool fixed_span) const;
    bool xValuesAreFromSingleSequence(void) const;
    CRef<CSeq_id> xMakeChromId(void);
    void xSetTotalLoc(CSeq_loc& loc, CSeq_id& chrom_id);
    CRef<CSeq_loc> xGetContainingLoc(void);

    // Tells the caller why reading stopped. ReadSeqAnnot returns null both at the end and on
    // cancelling, so the distinction has to be kept here.
    enum EReadStop { eStop_End, eStop_Track, eStop_Chrom, eStop_Cancelled };
    EReadStop x_ReadLines(ILineReader& reader, ILineErrorListener* listener);
    void x_RequireWiggleTrack(ILineErrorListener* listener);
    void x_Message(EDiagSev severity, const char* message, ILineErrorListener* listener);
    void x_AddValue(const SValueInfo& value, ILineErrorListener* listener);

    // Owns the characters that m_CurLine points into; changing it invalidates that view and the
    // words taken from it.
    std::string               m_LineBuf;
    CTempString               m_CurLine;     ///< what the scanners have left of m_LineBuf
    std::string               m_ChromId;
    std::vector<SValueInfo>   m_Values;
    double                    m_GapValue;
    int                       m_TrackType;
    CRef<CSeq_annot>          m_Annot;
    // Not owned, and meaningful only while the call that received it is running.
    ILineErrorListener*       m_pListener;   ///< of the current call
    /// Held by the graphs made since ReadSeqAnnots began (or the reader was
    /// made, for calls of ReadSeqAnnot alone).
    std::uint64_t             m_GraphSlots;
};

} // namespace objects
} // namespace vorn

#endif // OBJTOOLS_READERS___WIGGLE_READER__HPP
