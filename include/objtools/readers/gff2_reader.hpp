/*
 * Turns lines of GFF text into annotations, with separate paths for features and for alignments. A
 * data line is first parsed into a record from the virtual x_CreateRecord, and the record is then
 * used to fill or update features and alignments. Alignment rows are gathered by id before they
 * are merged, and parent and child features are linked over a whole annotation. The reader carries
 * state from line to line, notably the features known by id and the track descriptors, so the
 * order of input lines matters.
 */
#ifndef OBJTOOLS_READERS_GFF2_READER_HPP
#define OBJTOOLS_READERS_GFF2_READER_HPP

/// @file gff2_reader.hpp
/// Reads GFF-family text into annotations; the base of the GFF3 reader.

#include <objtools/readers/gff2_record.hpp>
#include <objtools/readers/message_listener.hpp>
#include <objtools/readers/read_util.hpp>
#include <objtools/readers/reader_base.hpp>

#include <objects/general/Dbtag.hpp>
#include <objects/seq/Annotdesc.hpp>
#include <objects/seq/Seq_annot.hpp>
#include <objects/seqalign/Score.hpp>
#include <objects/seqalign/Seq_align.hpp>
#include <objects/seqfeat/Seq_feat.hpp>
#include <objects/seqset/Seq_entry.hpp>

#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace vorn {
namespace objects {

class CDense_seg;
class CSpliced_exon;
class CSpliced_seg;
class CUser_object;

class CGff2Reader : public CReaderBase
{
public:
    // The values are counted references, so a change made through this map is seen by whoever else
    // holds the same feature.
    typedef std::map<std::string, CRef<CSeq_feat>> TIdToFeature;
    typedef std::list<CRef<CSeq_annot>> TAnnotList;
    // The map of alignments iterates in sorted id order; this separate list is what can keep the
    // order in which ids turned up in the file.
    typedef std::list<std::string> TAlignIds;
    typedef std::map<std::string, std::list<CRef<CSeq_align>>> TAlignMap;
    typedef std::map<std::string, CRef<CScore::C_Value>> TScoreValueMap;

    CGff2Reader(int flags, const std::string& annot_name = std::string(),
                const std::string& annot_title = std::string(),
                IdResolverFn resolver = &CReadUtil::AsSeqId);
    ~CGff2Reader(void) override;

    using CReaderBase::ReadObject;
    using CReaderBase::ReadSeqAnnot;
    using CReaderBase::ReadSeqEntry;

    // The using declarations above keep the inherited overloads callable, which these overrides
    // would otherwise hide.
    CRef<CSerialObject> ReadObject(ILineReader& reader,
                                   ILineErrorListener* listener = nullptr) override;
    CRef<CSeq_annot> ReadSeqAnnot(ILineReader& reader,
                                  ILineErrorListener* listener = nullptr) override;
    void ReadSeqAnnots(TAnnots& annots, std::istream& in,
                       ILineErrorListener* listener = nullptr) override;
    void ReadSeqAnnots(TAnnots& annots, ILineReader& reader,
                       ILineErrorListener* listener = nullptr) override;
    CRef<CSeq_entry> ReadSeqEntry(ILineReader& reader,
                                  ILineErrorListener* listener = nullptr) override;

    // The most Parent links a feature's walk to its ancestors examines (a
    // chain that deep, or as many parents), and the most grandparents a
    // coding region is linked with; past it the links are refused.
    static constexpr size_t kMaxAncestorLinks = 64;

    static bool IsAlignmentData(const std::string& line);
    static bool IsExon(CRef<CSeq_feat> feature);
    static bool IsCds(CRef<CSeq_feat> feature);
    // Returns a pointer, not a copy: test it for null and do not keep it beyond the life of the
    // annotation.
    static const std::string* s_GetAnnotId(const CSeq_annot& annot);
    static CRef<CDbtag> x_ParseDbtag(const std::string& text);

protected:
    // The reference to the CRef lets this hook replace the annotation itself, not just edit it.
    void xPostProcessAnnot(CRef<CSeq_annot>& annot, ILineErrorListener* listener) override;

    virtual bool x_ParseTrackLineGff(const std::string& line, CRef<CAnnotdesc>& desc);
    virtual bool xParseStructuredComment(const std::string& line);
    // Works on a single annotation, whereas x_ParseFeatureGff below is given the whole list of
    // annotations.
    virtual bool xParseFeature(const std::string& line, CRef<CSeq_annot>& annot,
                               ILineErrorListener* listener);
    virtual bool xParseAlignment(const std::string& line, CRef<CSeq_annot>& annot,
                                 ILineErrorListener* listener);
    virtual bool xIsCurrentDataType(const std::string& line);
    virtual void xAssignAnnotId(CRef<CSeq_annot>& annot, const std::string& given_id);
    virtual bool x_ParseFeatureGff(const std::string& line, TAnnotList& annots,
                                   ILineErrorListener* listener);
    // Only collects: rows go into the map under their id, and x_ProcessAlignmentsGff later takes
    // the list and the map to fill an annotation. The overload below works on the annotation list
    // directly.
    virtual bool x_ParseAlignmentGff(const std::string& line, TAlignIds& ids,
                                     TAlignMap& alignments);
    // The CRef is passed by reference, so a newly made alignment can be handed back through it.
    virtual bool x_CreateAlignment(const CGff2Record& record, CRef<CSeq_align>& align);
    virtual bool x_ParseAlignmentGff(const std::string& line, TAnnotList& annots);
    // Here the CRef is passed by value: edits reach the shared annotation, but assigning a new
    // object to the parameter would be lost to the caller.
    virtual bool x_InitAnnot(const CGff2Record& record, CRef<CSeq_annot> annot,
                             ILineErrorListener* listener);
    virtual bool x_UpdateAnnotFeature(const CGff2Record& record, CRef<CSeq_annot> annot,
                                      ILineErrorListener* listener);
    virtual bool x_UpdateAnnotAlignment(const CGff2Record& record, CRef<CSeq_annot> annot,
                                        ILineErrorListener* listener);
    virtual bool xAddFeatureToAnnot(CRef<CSeq_feat> feature, CRef<CSeq_annot> annot);
    // The iterator must point at a real entry, not the end, and holds only while the record it
    // came from exists.
    virtual bool x_ProcessQualifierSpecialCase(CGff2Record::TAttributes::const_iterator it,
                                               CRef<CSeq_feat> feature);
    virtual bool x_FeatureSetLocation(const CGff2Record& record, CRef<CSeq_feat> feature);
    virtual bool xAnnotPostProcess(CRef<CSeq_annot> annot);
    // Takes the whole annotation rather than one feature, so a parent that stands after its child
    // in the file can still be found.
    virtual bool xGenerateParentChildXrefs(CRef<CSeq_annot> annot);
    virtual bool xIsIgnoredFeatureType(const std::string& type);
    virtual bool xIsIgnoredFeatureId(const std::string& id);
    // The caller owns the returned record. Derived readers override this to have lines parsed by
    // their own record class, as the GFF3 reader does.
    virtual CGff2Record* x_CreateRecord(void);
    virtual void x_SetTrackDataToSeqEntry(CRef<CSeq_entry>& entry,
                                          CRef<CUser_object>& track_data,
                                          const std::string& key, const std::string& value);

    bool x_ParseBrowserLineGff(const std::string& line, CRef<CAnnotdesc>& desc);

    bool xAlignmentSetScore(const CGff2Record& record, CRef<CSeq_align> align);
    bool xAlignmentSetSegment(const CGff2Record& record, CRef<CSeq_align> align);
    bool xAlignmentSetSpliced_seg(const CGff2Record& record, CRef<CSeq_align> align);
    bool xAlignmentSetDenseg(const CGff2Record& record, CRef<CSeq_align> align);
    bool xGetTargetParts(const CGff2Record& record, std::vector<std::string>& parts) const;
    bool xSetDensegStarts(const std::vector<std::string>& gaps, ENa_strand genomic_strand,
                          ENa_strand target_strand, unsigned int target_start,
                          unsigned int target_end, const CGff2Record& record,
                          CDense_seg& denseg);
    bool xGetStartsOnPlusStrand(unsigned int first, const std::vector<std::string>& gaps,
                                bool is_target, std::vector<int>& starts) const;
    // On the minus strand the alignment runs from high to low coordinates, so the walk begins at
    // the last position and steps down instead of up.
    bool xGetStartsOnMinusStrand(unsigned int last, const std::vector<std::string>& gaps,
                                 bool is_target, std::vector<int>& starts) const;
    bool xUpdateSplicedAlignment(const CGff2Record& record, CRef<CSeq_align> align) const;
    bool xUpdateSplicedSegment(const CGff2Record& record, CSpliced_seg& segment) const;
    bool xSetSplicedExon(const CGff2Record& record, CRef<CSpliced_exon> exon) const;

    void x_ProcessAlignmentsGff(const TAlignIds& ids, const TAlignMap& alignments,
                                CRef<CSeq_annot> annot);
    // The merged alignment comes back through the CRef reference; use it only when the result is
    // true.
    bool x_MergeAlignments(const std::list<CRef<CSeq_align>>& group,
                           CRef<CSeq_align>& merged);
    void x_GetAlignmentScores(const CSeq_align& align, TScoreValueMap& scores) const;
    void x_InitializeScoreSums(TScoreValueMap scores,
                               std::map<std::string, unsigned int>& sums) const;
    // Called for one alignment at a time; sums and common are both passed by reference so that
    // they build up over a group.
    void x_ProcessAlignmentScores(const CSeq_align& align,
                                  std::map<std::string, unsigned int>& sums,
                                  TScoreValueMap& common) const;
    // Yields score names, not values; the values have to be looked up again in one of the maps.
    void x_FindMatchingScores(const TScoreValueMap& first, const TScoreValueMap& second,
                              std::set<std::string>& matching) const;

    bool x_FeatureSetQualifiers(const CGff2Record& record, CRef<CSeq_feat> feature);
    bool x_FeatureTrimQualifiers(const CGff2Record& record, CRef<CSeq_feat> feature);
    bool xFeatureSetQualifier(const std::string& key, const std::string& value,
                              CRef<CSeq_feat> feature);
    bool x_GetFeatureById(const std::string& id, CRef<CSeq_feat>& feature);
    bool xGetExistingFeature(const CSeq_feat& feature, CRef<CSeq_annot> annot,
                             CRef<CSeq_feat>& existing);
    bool xGetParentFeature(const CSeq_feat& feature, CRef<CSeq_feat>& parent);
    // A coding region broken up by introns is written as several lines, one for each piece. The
    // new piece is folded into the existing feature, which changes in place for all who hold it.
    bool xFeatureMergeCds(CRef<CSeq_feat> new_feature, CRef<CSeq_feat> existing);
    bool xFeatureMergeExon(CRef<CSeq_feat> new_feature, CRef<CSeq_feat> existing);
    bool x_HasTemporaryLocation(const CSeq_feat& feature);
    void xReportLineError(EDiagSev severity, ILineError::EProblem problem,
                          const std::string& message, ILineErrorListener* listener);
    // Both features are taken by non-const reference, so expect either of them to be changed.
    void xSetXrefFromTo(CSeq_feat& from, CSeq_feat& to);

    CMessageListenerLenient m_PrivateErrors;
    // Not guarded by a lock, unlike the atomic counters for feature numbers, so use one reader on
    // one thread at a time.
    TIdToFeature m_FeaturesById;
    std::uint32_t m_RecordCount;
    bool m_AlignmentMode;
    CRef<CAnnotdesc> m_TrackDesc;
    CRef<CAnnotdesc> m_BrowserDesc;

    // The descriptors every new annotation starts with: track, track data,
    // name and title.
    void xAddAnnotDescriptors(CSeq_annot& annot);

private:
    // Not virtual: derived readers vary the record through x_CreateRecord, and the unique_ptr
    // takes over the raw pointer that call returns.
    bool xMakeRecord(const std::string& line, std::unique_ptr<CGff2Record>& record,
                     ILineErrorListener* listener);
};

} // namespace objects
} // namespace vorn

#endif
