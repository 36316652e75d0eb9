/*
 * Extends the GFF2 reader to gene models in which exons and coding regions name their parents by
 * id. It plugs in through the inherited virtual methods: its own record class parses the line, and
 * separate update methods exist for genes, mRNAs, exons, coding regions and other features. Two
 * maps remember coding-region parents and RNA intervals between lines, so that a later line can be
 * checked against earlier ones.
 */
#ifndef OBJTOOLS_READERS_GFF3_READER_HPP
#define OBJTOOLS_READERS_GFF3_READER_HPP

/// @file gff3_reader.hpp
/// GFF3 (and GTF) text into feature tables with gene models linked by ID
/// and Parent.

#include <objtools/readers/gff2_reader.hpp>
#include <objtools/readers/gff2_record.hpp>

#include <objects/seqloc/Seq_interval.hpp>

#include <atomic>
#include <map>
#include <string>

namespace vorn {
namespace objects {

class CGff3ReadRecord : public CGff2Record
{
public:
    CGff3ReadRecord(void) {}
    ~CGff3ReadRecord(void) override {}

    bool AssignFromGff(const std::string& line) override;

    // Neither virtual nor an override, so code working through a CGff2Record pointer cannot reach
    // it.
    std::string x_NormalizedAttributeKey(const CTempStringEx& key) const;
};

class CGff3Reader : public CGff2Reader
{
public:
    // Single bits, combined with | in the same flag word as the inherited flags: 0x3000 sets both.
    // A new flag needs a bit that the base classes do not use.
    enum EGff3Flags {
        fAncestorXrefs = 0x1000,
        fVelbrinMode   = 0x2000
    };

    CGff3Reader(unsigned int flags, const std::string& name = std::string(),
                const std::string& title = std::string(),
                CGff2Record::TSeqIdResolver resolver = &CReadUtil::AsSeqId);
    ~CGff3Reader(void) override;

    bool IsInVelbrinMode(void) const { return (m_iFlags & fVelbrinMode) != 0; }

protected:
    bool xReadInit(void) override;
    bool x_UpdateAnnotFeature(const CGff2Record& record, CRef<CSeq_annot> annot,
                              ILineErrorListener* listener) override;
    bool xAddFeatureToAnnot(CRef<CSeq_feat> feature, CRef<CSeq_annot> annot) override;
    bool xIsIgnoredFeatureType(const std::string& type) override;
    CGff2Record* x_CreateRecord(void) override;

    virtual bool x_UpdateFeatureCds(const CGff2Record& record, CRef<CSeq_feat> feature);
    virtual bool xUpdateAnnotExon(const CGff2Record& record, CRef<CSeq_feat> feature,
                                  CRef<CSeq_annot> annot, ILineErrorListener* listener);
    virtual bool xUpdateAnnotCds(const CGff2Record& record, CRef<CSeq_feat> feature,
                                 CRef<CSeq_annot> annot, ILineErrorListener* listener);
    virtual bool xUpdateAnnotGene(const CGff2Record& record, CRef<CSeq_feat> feature,
                                  CRef<CSeq_annot> annot, ILineErrorListener* listener);
    virtual bool xUpdateAnnotGeneric(const CGff2Record& record, CRef<CSeq_feat> feature,
                                     CRef<CSeq_annot> annot, ILineErrorListener* listener);
    virtual bool xUpdateAnnotMrna(const CGff2Record& record, CRef<CSeq_feat> feature,
                                  CRef<CSeq_annot> annot, ILineErrorListener* listener);
    virtual bool xVerifyCdsParents(const CGff2Record& record);
    // With gene1 over rna1 over cds1, the coding region names only rna1; gene1 is reached through
    // the Parent of rna1.
    virtual bool xFeatureSetXrefGrandParent(const std::string& parent_id,
                                            CRef<CSeq_feat> feature);
    virtual bool xFeatureSetXrefParent(const std::string& parent_id, CRef<CSeq_feat> feature);

    // Static, so numbering runs on across readers and files instead of starting afresh for each.
    static std::string xNextGenericId(void);
    bool xVerifyExonLocation(const std::string& rna_id, const CGff2Record& record,
                             ILineErrorListener* listener);

    std::map<std::string, std::string> m_CdsParentsById;
    // Keyed by RNA id. An RNA has to be entered here before its exons are read, or
    // xVerifyExonLocation has no interval to compare them with.
    std::map<std::string, CRef<CSeq_interval>> m_RnaIntervalsById;

    // Atomic: readers on different threads draw distinct generic ids.
    static std::atomic<unsigned int> msGenericIdCounter;

private:
    bool xAddCodeBreak(const CGff2Record& record, ILineErrorListener* listener);
    // The parent id is part of the input, so a line with Parent=rna1,rna2 can get a separate key
    // for each parent.
    std::string xCdsKey(const CGff2Record& record, const std::string& parent_id);
    void xRememberRnaInterval(const CGff2Record& record, const CSeq_feat& feature);
};

} // namespace objects
} // namespace vorn

#endif
