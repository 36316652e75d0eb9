/*
 * Reads Variant Call Format text line by line and builds variation features in one annotation.
 * Meta lines declare INFO, FORMAT and FILTER entries, which are kept in maps held by the reader,
 * and the header line supplies the sample columns; data lines come after both and rely on them.
 * Each data line is split into a CVcfData, normalised in place, and then passed through the assign
 * and process steps, which add location, alleles, ids and properties to a feature. Nearly all
 * steps are virtual and return a bool, so a derived reader can replace one stage and leave the
 * rest.
 */
#ifndef OBJTOOLS_READERS_VCF_READER_HPP
#define OBJTOOLS_READERS_VCF_READER_HPP

/// @file vcf_reader.hpp
/// Variant Call Format text into a feature table of variations.

#include <objtools/readers/reader_base.hpp>

#include <objects/general/Dbtag.hpp>
#include <objects/seq/Annotdesc.hpp>
#include <objects/seq/Seq_annot.hpp>
#include <objects/seqfeat/Seq_feat.hpp>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vorn {
namespace objects {

enum ESpecType {
    eSpecType_Integer = 0,
    eSpecType_Float,
    eSpecType_Flag,
    eSpecType_Character,
    eSpecType_String
};

ESpecType SpecType(const std::string& name);
// The Number entry of a VCF declaration may be a count, but also A, R, G or a dot, so it is taken
// as text and reduced to the int that m_Number holds.
int SpecNumber(const std::string& number);

class CVcfInfoSpec
{
public:
    // A default constructor lets the spec maps create entries through operator[]. An entry made
    // that way by a mere lookup would look like a declared string with number 0, so use find to
    // test for presence.
    CVcfInfoSpec(void) : m_Number(0), m_Type(eSpecType_String) {}
    CVcfInfoSpec(const std::string& id, int number, ESpecType type,
                 const std::string& description)
        : m_Id(id), m_Number(number), m_Type(type), m_Description(description) {}

    std::string m_Id;
    int m_Number;
    ESpecType m_Type;
    std::string m_Description;
};

// The same four fields as an INFO record.
class CVcfFormatSpec : public CVcfInfoSpec
{
public:
    using CVcfInfoSpec::CVcfInfoSpec;
};

class CVcfFilterSpec
{
public:
    CVcfFilterSpec(void) {}
    CVcfFilterSpec(const std::string& id, const std::string& description)
        : m_Id(id), m_Description(description) {}

    std::string m_Id;
    std::string m_Description;
};

/// One data line, split and normalised.
class CVcfData
{
public:
    // There is one kind for the whole record, not one for each alternative. The constructor sets
    // eAltKind_Mixed, so a record not yet classified makes no claim that its alternatives agree.
    enum EAltKind {
        eAltKind_Snv = 0,
        eAltKind_Del = 1,
        eAltKind_Ins = 2,
        eAltKind_Mnv = 3,
        eAltKind_Mixed = 4
    };
    // Each key has a list, so an INFO entry such as AC=3,5 can be held as two separate strings
    // under one key.
    typedef std::map<std::string, std::vector<std::string>> TInfoMap;
    typedef std::map<std::string, std::vector<std::string>> TSampleMap;

    CVcfData(void) : m_Pos(0), m_AltKind(eAltKind_Mixed) {}

    std::string m_SourceLine;
    std::string m_Chrom;
    int m_Pos;
    std::vector<std::string> m_IdList;
    std::string m_Ref;
    std::vector<std::string> m_AltList;
    // A null pointer can express a missing quality, which a plain double could not tell from 0. It
    // also makes the record non-copyable, which is why the steps take it by reference.
    std::unique_ptr<double> m_Qual;
    std::string m_Filter;
    TInfoMap m_InfoMap;
    // A vector keeps the order of the FORMAT column, which VCF uses to match the values of a
    // sample to their names. The maps iterate in key order and cannot serve for that.
    std::vector<std::string> m_FormatNames;
    TSampleMap m_SampleMap;
    EAltKind m_AltKind;
};

class CVcfReader : public CReaderBase
{
public:
    explicit CVcfReader(int flags = 0);
    ~CVcfReader(void) override;

    using CReaderBase::ReadObject;
    using CReaderBase::ReadSeqAnnot;

    CRef<CSerialObject> ReadObject(ILineReader& reader,
                                   ILineErrorListener* listener = nullptr) override;
    CRef<CSeq_annot> ReadSeqAnnot(ILineReader& reader,
                                  ILineErrorListener* listener = nullptr) override;

protected:
    bool xIsCommentLine(const CTempString& line) override;

    // The annotation reference is passed by reference here and in the meta and header steps, so
    // these may create or replace the caller's annotation.
    virtual bool xProcessTrackLine(const std::string& line, CRef<CSeq_annot>& annot,
                                   ILineErrorListener* listener);
    virtual bool xProcessMetaLine(const std::string& line, CRef<CSeq_annot>& annot,
                                  ILineErrorListener* listener);
    virtual bool xProcessMetaLineInfo(const std::string& line, CRef<CSeq_annot>& annot,
                                      ILineErrorListener* listener);
    virtual bool xProcessMetaLineFilter(const std::string& line, CRef<CSeq_annot>& annot,
                                        ILineErrorListener* listener);
    virtual bool xProcessMetaLineFormat(const std::string& line, CRef<CSeq_annot>& annot,
                                        ILineErrorListener* listener);
    virtual bool xProcessHeaderLine(const std::string& line, CRef<CSeq_annot>& annot);
    // Here the reference is passed by value: the step can add to the annotation but cannot swap
    // it, so it must already exist when the first data line arrives.
    virtual bool xProcessDataLine(const std::string& line, CRef<CSeq_annot> annot,
                                  ILineErrorListener* listener);
    virtual bool xAssignVcfMeta(CRef<CSeq_annot> annot, ILineErrorListener* listener);
    // The record is const in this step, as in the location and single-variant steps. The id,
    // property, score, filter, INFO and FORMAT steps take it non-const and may change it, so check
    // what they alter before reordering calls.
    virtual bool xAssignVariationAlleleSet(const CVcfData& data, CRef<CSeq_feat> feature);
    virtual bool xAssignFeatureLocationSet(const CVcfData& data, CRef<CSeq_feat> feature);
    virtual bool xAssignVariationIds(CVcfData& data, CRef<CSeq_feat> feature);
    // `index` selects one alternative of the record, so it must be below the size of m_AltList.
    // The four sibling methods follow the same pattern.
    virtual bool xAssignVariantSnv(const CVcfData& data, unsigned int index,
                                   CRef<CSeq_feat> feature);
    virtual bool xAssignVariantMnv(const CVcfData& data, unsigned int index,
                                   CRef<CSeq_feat> feature);
    virtual bool xAssignVariantDel(const CVcfData& data, unsigned int index,
                                   CRef<CSeq_feat> feature);
    virtual bool xAssignVariantIns(const CVcfData& data, unsigned int index,
                                   CRef<CSeq_feat> feature);
    virtual bool xAssignVariantDelins(const CVcfData& data, unsigned int index,
                                      CRef<CSeq_feat> feature);
    virtual bool xAssignVariantProps(CVcfData& data, CRef<CSeq_feat> feature,
                                     ILineErrorListener* listener);
    virtual bool xProcessScore(CVcfData& data, CRef<CSeq_feat> feature);
    virtual bool xProcessFilter(CVcfData& data, CRef<CSeq_feat> feature);
    virtual bool xProcessInfo(CVcfData& data, CRef<CSeq_feat> feature,
                              ILineErrorListener* listener);
    virtual bool xProcessFormat(CVcfData& data, CRef<CSeq_feat> feature);
    virtual bool xParseData(const std::string& line, CVcfData& data,
                            ILineErrorListener* listener);
    // Works in place on the record that xParseData filled, so it has to run after parsing and
    // before the steps that take the record as const.
    virtual bool xNormalizeData(CVcfData& data, ILineErrorListener* listener);

    void xAssignVariantSource(CVcfData& data, CRef<CSeq_feat> feature,
                              ILineErrorListener* listener);
    // The tag is passed by value as a reference to an object, so the caller must allocate it first
    // and should look at it only when the result is true.
    bool xAssignmovascTag(const std::vector<std::string>& ids, CRef<CDbtag> tag) const;

    CRef<CAnnotdesc> m_MetaDescriptor;
    std::map<std::string, CVcfInfoSpec> m_InfoSpecMap;
    std::map<std::string, CVcfFormatSpec> m_FormatSpecMap;
    std::map<std::string, CVcfFilterSpec> m_FilterSpecMap;
    std::vector<std::string> m_MetaLines;
    // Kept in a vector so that a position in the header can be matched to the same position among
    // a data line's sample columns.
    std::vector<std::string> m_SampleNames;
    // Has no default here, so its first value rests with the constructor.
    bool m_MetaStored;

private:
    void xReport(bool as_error, EDiagSev severity, ILineError::EProblem problem,
                 const std::string& message, ILineErrorListener* listener);
    // The prefix and the problem code are parameters, so different kinds of meta line can share
    // one parser while the virtual handlers stay separately replaceable.
    bool xProcessMetaLineSpec(const std::string& line, const std::string& prefix,
                              ILineError::EProblem problem, ILineErrorListener* listener);
};

} // namespace objects
} // namespace vorn

#endif
