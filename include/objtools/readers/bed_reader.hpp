/*
 * Reads BED text in two ways: into annotations whose features carry locations, ids and display
 * data, or into light batches of intervals with scores. For annotations, a data line is split into
 * columns and passed to one of three layouts: user, three-feature or gene model. Each layout
 * appends its features through a shared routine that is told which location and id setters to
 * apply. Raw reading bypasses features and fills one record per line. Both ways take their lines
 * from the caller's line reader, so successive calls carry on through the same input.
 */
#ifndef OBJTOOLS_READERS___BED_READER__HPP
#define OBJTOOLS_READERS___BED_READER__HPP

/// @file bed_reader.hpp
/// BED files: one to three features per data line, one annotation per
/// track; and raw reading into batches of intervals with scores.

#include <objtools/readers/reader_base.hpp>

#include <corelib/vornobj.hpp>
#include <objects/seqloc/Na_strand_.hpp>
#include <objects/seqloc/Seq_interval.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace vorn {
namespace objects {

// Forward declarations are enough because both types appear here only inside CRef; code that
// creates or opens such objects needs their full headers.
class CSeq_feat;
class CUser_object;

/// One data line of raw reading.
class CRawBedRecord
{
public:
    // m_Interval starts out null, so a record has no location until SetInterval is called.
    CRawBedRecord(void) : m_Score(-1) {}
    // BED ends are exclusive while CSeq_interval ends are inclusive: a line with start 10 and end
    // 20 covers positions 10 to 19. Keep this in mind when passing or changing `end`.
    void SetInterval(CSeq_id& id, unsigned int start, unsigned int end, ENa_strand strand);
    void SetScore(int score) { m_Score = score; }

    CRef<CSeq_interval> m_Interval;
    int                 m_Score;   ///< -1: none
};

/// One batch of raw reading.
class CRawBedTrack
{
public:
    std::vector<CRawBedRecord> m_Records;
};

class CBedReader : public CReaderBase
{
public:
    enum EBedFlags {
        // The values are 256 and 512, which leaves bits 0 to 7 of the shared flags integer free
        // for other reader flags. Each picks a layout for the features of a line; the user layout
        // has no flag here.
        fThreeFeatFormat = 1 << 8,
        fGeneModelFormat = 1 << 9
    };
    typedef std::vector<std::string> TColumns;

    CBedReader(int flags = 0, const std::string& annot_name = std::string(),
               const std::string& annot_title = std::string());
    ~CBedReader(void) override;

    using CReaderBase::ReadObject;
    // The using declaration above is needed because this override would otherwise hide the base
    // class's other ReadObject overloads.
    CRef<CSerialObject> ReadObject(ILineReader& reader,
                                   ILineErrorListener* listener = nullptr) override;
    CRef<CSeq_annot> ReadSeqAnnot(std::istream& in,
                                  ILineErrorListener* listener = nullptr) override;
    /// The next track's annotation; null when no feature line is left.
    CRef<CSeq_annot> ReadSeqAnnot(ILineReader& reader,
                                  ILineErrorListener* listener = nullptr) override;

    /// The next batch of at most 10000 records; false when it is empty.
    virtual bool ReadTrackData(ILineReader& reader, CRawBedTrack& track,
                               ILineErrorListener* listener = nullptr);

protected:
    bool xParseTrackLine(const std::string& line, ILineErrorListener* listener) override;
    void xPostProcessAnnot(CRef<CSeq_annot>& annot, ILineErrorListener* listener) override;
    virtual void xAssignBedColumnCount(CSeq_annot& annot);

    bool xReadBedDataRaw(ILineReader& reader, CRawBedTrack& track,
                         ILineErrorListener* listener);
    bool xReadBedRecordRaw(const std::string& line, CRawBedRecord& record,
                           ILineErrorListener* listener);

    // The overload taking a line works on raw text, the one taking columns on text already split.
    // Only the latter returns a bool.
    void xParseFeature(const std::string& line, CRef<CSeq_annot>& annot,
                       ILineErrorListener* listener);
    bool xParseFeature(const TColumns& columns, CRef<CSeq_annot>& annot,
                       ILineErrorListener* listener);
    // Changes the columns in place, so whatever reads them afterwards sees the cleaned values.
    static void xCleanColumnValues(TColumns& columns);
    ENa_strand xGetStrand(const TColumns& columns) const;

    bool xParseFeatureUserFormat(const TColumns& columns, CRef<CSeq_annot>& annot,
                                 ILineErrorListener* listener);
    bool xParseFeatureThreeFeatFormat(const TColumns& columns, CRef<CSeq_annot>& annot,
                                      ILineErrorListener* listener);
    bool xParseFeatureGeneModelFormat(const TColumns& columns, CRef<CSeq_annot>& annot,
                                      ILineErrorListener* listener);

    // The append methods share one signature and differ in the location and id setters that suit
    // them. All features of a line can be given the same base_id, which lets their ids be derived
    // from one number and refer to each other.
    bool xAppendFeatureChrom(const TColumns& columns, CRef<CSeq_annot>& annot,
                             unsigned int base_id, ILineErrorListener* listener);
    bool xAppendFeatureThick(const TColumns& columns, CRef<CSeq_annot>& annot,
                             unsigned int base_id, ILineErrorListener* listener);
    bool xAppendFeatureBlock(const TColumns& columns, CRef<CSeq_annot>& annot,
                             unsigned int base_id, ILineErrorListener* listener);
    bool xAppendFeatureGene(const TColumns& columns, CRef<CSeq_annot>& annot,
                            unsigned int base_id, ILineErrorListener* listener);
    bool xAppendFeatureCds(const TColumns& columns, CRef<CSeq_annot>& annot,
                           unsigned int base_id, ILineErrorListener* listener);
    bool xAppendFeatureRna(const TColumns& columns, CRef<CSeq_annot>& annot,
                           unsigned int base_id, ILineErrorListener* listener);

    void x_SetFeatureLocation(CRef<CSeq_feat>& feature, const TColumns& columns);
    void xSetFeatureLocationChrom(CRef<CSeq_feat>& feature, const TColumns& columns);
    void xSetFeatureLocationThick(CRef<CSeq_feat>& feature, const TColumns& columns);
    // BED block starts count from the start of the feature, not of the chromosome. With a feature
    // start of 1000, block starts 0,500 and sizes 100,200, the blocks cover 1000 to 1099 and 1500
    // to 1699.
    void xSetFeatureLocationBlock(CRef<CSeq_feat>& feature, const TColumns& columns);
    void xSetFeatureLocationGene(CRef<CSeq_feat>& feature, const TColumns& columns);
    void xSetFeatureLocationCds(CRef<CSeq_feat>& feature, const TColumns& columns);
    void xSetFeatureLocationRna(CRef<CSeq_feat>& feature, const TColumns& columns);

    // The id setters mirror the location setters and add base_id. Ids must stay distinct within an
    // annotation, or links between features become ambiguous.
    void xSetFeatureIdsChrom(CRef<CSeq_feat>& feature, const TColumns& columns,
                             unsigned int base_id);
    void xSetFeatureIdsThick(CRef<CSeq_feat>& feature, const TColumns& columns,
                             unsigned int base_id);
    void xSetFeatureIdsBlock(CRef<CSeq_feat>& feature, const TColumns& columns,
                             unsigned int base_id);
    void xSetFeatureIdsGene(CRef<CSeq_feat>& feature, const TColumns& columns,
                            unsigned int base_id);
    void xSetFeatureIdsCds(CRef<CSeq_feat>& feature, const TColumns& columns,
                           unsigned int base_id);
    void xSetFeatureIdsRna(CRef<CSeq_feat>& feature, const TColumns& columns,
                           unsigned int base_id);

    // These tests guard the optional features, since a BED line needs only its first three columns
    // and may stop before the thick or block ones. A thick range whose start equals its end is
    // empty, because the end is exclusive.
    bool xContainsThickFeature(const TColumns& columns) const;
    bool xContainsBlockFeature(const TColumns& columns) const;
    bool xContainsCdsFeature(const TColumns& columns) const;
    bool xContainsRnaFeature(const TColumns& columns) const;

    void xSetFeatureTitle(CRef<CSeq_feat>& feature, const TColumns& columns);
    void x_SetFeatureDisplayData(CRef<CSeq_feat>& feature, const TColumns& columns);
    void xSetFeatureBedData(CRef<CSeq_feat>& feature, const TColumns& columns);

    // The CRef is passed by value, but the copy points to the same user object, so fields set here
    // show up in the caller's display data.
    void xSetFeatureScore(CRef<CUser_object> display, const TColumns& columns);
    void xSetFeatureColor(CRef<CUser_object> display, const TColumns& columns);
    void xSetFeatureColorDefault(CRef<CUser_object> display);
    // The colour setters take the raw column text, such as "255,0,0" for an RGB value, so
    // converting and checking it falls to them.
    void xSetFeatureColorFromScore(CRef<CUser_object> display, const std::string& score);
    void xSetFeatureColorFromItemRgb(CRef<CUser_object> display, const std::string& rgb);
    void xSetFeatureColorByStrand(CRef<CUser_object> display, const std::string& setting,
                                  ENa_strand strand);

    CRef<CSeq_annot> x_AppendAnnot(std::vector<CRef<CSeq_annot>>& annots);

    std::string   m_LastSeqId;
    size_t        m_ColumnCount;
    std::uint32_t m_FeatureCount;
    // Progress within a batch and its upper bound; the count has to start over for each batch, or
    // later ones would come out short.
    int           m_BatchCount;
    int           m_BatchLimit;

private:
    // Pointers to members let x_AppendFeature hold the common steps once. A setter passed to it
    // must match these signatures exactly and is called on this reader, as in
    // (this->*location)(feature, columns).
    typedef void (CBedReader::*TLocationSetter)(CRef<CSeq_feat>&, const TColumns&);
    typedef void (CBedReader::*TIdSetter)(CRef<CSeq_feat>&, const TColumns&, unsigned int);
    bool x_AppendFeature(const TColumns& columns, CRef<CSeq_annot>& annot,
                         unsigned int base_id, ILineErrorListener* listener,
                         TLocationSetter location, TIdSetter ids);
    CRef<CSeq_id> x_SeqId(const TColumns& columns) const;
};

} // namespace objects
} // namespace vorn

#endif // OBJTOOLS_READERS___BED_READER__HPP
