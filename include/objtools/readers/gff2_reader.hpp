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
#include <objects/seqfeat/Seq_feat.hpp>
#include <objects/seqset/Seq_entry.hpp>

#include <list>
#include <map>
#include <set>
#include <string>

namespace vorn {
namespace objects {

class CUser_object;

class CGff2Reader : public CReaderBase
{
public:
    typedef std::map<std::string, CRef<CSeq_feat>> TIdToFeature;
    typedef std::list<CRef<CSeq_annot>> TAnnotList;

    CGff2Reader(int flags, const std::string& annot_name = std::string(),
                const std::string& annot_title = std::string(),
                IdResolverFn resolver = &CReadUtil::AsSeqId);
    ~CGff2Reader(void) override;

    using CReaderBase::ReadObject;
    using CReaderBase::ReadSeqAnnot;
    using CReaderBase::ReadSeqEntry;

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

    static bool IsAlignmentData(const std::string& line);
    static bool IsExon(CRef<CSeq_feat> feature);
    static bool IsCds(CRef<CSeq_feat> feature);
    static const std::string* s_GetAnnotId(const CSeq_annot& annot);
    static CRef<CDbtag> x_ParseDbtag(const std::string& text);

protected:
    void xPostProcessAnnot(CRef<CSeq_annot>& annot, ILineErrorListener* listener) override;

    virtual bool x_ParseTrackLineGff(const std::string& line, CRef<CAnnotdesc>& desc);
    virtual bool xParseStructuredComment(const std::string& line);
    virtual bool xParseFeature(const std::string& line, CRef<CSeq_annot>& annot,
                               ILineErrorListener* listener);
    virtual bool xIsCurrentDataType(const std::string& line);
    virtual void xAssignAnnotId(CRef<CSeq_annot>& annot, const std::string& given_id);
    virtual bool x_ParseFeatureGff(const std::string& line, TAnnotList& annots,
                                   ILineErrorListener* listener);
    virtual bool x_InitAnnot(const CGff2Record& record, CRef<CSeq_annot> annot,
                             ILineErrorListener* listener);
    virtual bool x_UpdateAnnotFeature(const CGff2Record& record, CRef<CSeq_annot> annot,
                                      ILineErrorListener* listener);
    virtual bool xAddFeatureToAnnot(CRef<CSeq_feat> feature, CRef<CSeq_annot> annot);
    virtual bool x_ProcessQualifierSpecialCase(CGff2Record::TAttributes::const_iterator it,
                                               CRef<CSeq_feat> feature);
    virtual bool x_FeatureSetLocation(const CGff2Record& record, CRef<CSeq_feat> feature);
    virtual bool xAnnotPostProcess(CRef<CSeq_annot> annot);
    virtual bool xGenerateParentChildXrefs(CRef<CSeq_annot> annot);
    virtual bool xIsIgnoredFeatureType(const std::string& type);
    virtual bool xIsIgnoredFeatureId(const std::string& id);
    virtual CGff2Record* x_CreateRecord(void);
    virtual void x_SetTrackDataToSeqEntry(CRef<CSeq_entry>& entry,
                                          CRef<CUser_object>& track_data,
                                          const std::string& key, const std::string& value);

    bool x_ParseBrowserLineGff(const std::string& line, CRef<CAnnotdesc>& desc);

    bool x_FeatureSetQualifiers(const CGff2Record& record, CRef<CSeq_feat> feature);
    bool x_FeatureTrimQualifiers(const CGff2Record& record, CRef<CSeq_feat> feature);
    bool xFeatureSetQualifier(const std::string& key, const std::string& value,
                              CRef<CSeq_feat> feature);
    bool x_GetFeatureById(const std::string& id, CRef<CSeq_feat>& feature);
    bool xGetExistingFeature(const CSeq_feat& feature, CRef<CSeq_annot> annot,
                             CRef<CSeq_feat>& existing);
    bool xGetParentFeature(const CSeq_feat& feature, CRef<CSeq_feat>& parent);
    bool xFeatureMergeCds(CRef<CSeq_feat> new_feature, CRef<CSeq_feat> existing);
    bool xFeatureMergeExon(CRef<CSeq_feat> new_feature, CRef<CSeq_feat> existing);
    bool x_HasTemporaryLocation(const CSeq_feat& feature);
    void xSetAncestryLine(CSeq_feat& feature, const std::string& ancestor_id);
    void xSetAncestorXrefs(CSeq_feat& feature, CSeq_feat& ancestor);
    void xSetXrefFromTo(CSeq_feat& from, CSeq_feat& to);

    CMessageListenerLenient m_PrivateErrors;
    TIdToFeature m_FeaturesById;
    std::uint32_t m_RecordCount;
    bool m_AlignmentMode;
    CRef<CAnnotdesc> m_TrackDesc;
    CRef<CAnnotdesc> m_BrowserDesc;

private:
    void xSetAncestryLine(CSeq_feat& feature, const std::string& ancestor_id,
                          std::set<const CSeq_feat*>& visited);
};

} // namespace objects
} // namespace vorn

#endif
