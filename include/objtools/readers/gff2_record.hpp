/*
 * Holds one parsed GFF line and writes it into a Seq-feat. AssignFromGff has to run first, since
 * it supplies the columns that the other methods read. InitializeFeature then fills a fresh
 * feature and UpdateFeature adds to an existing one; both are const, so the record is not used up.
 * The work is divided into virtual steps that a subclass can replace one by one, and the id
 * resolver is passed with each call rather than stored.
 */
#ifndef OBJTOOLS_READERS_GFF2_RECORD_HPP
#define OBJTOOLS_READERS_GFF2_RECORD_HPP

#include <corelib/tempstr.hpp>
#include <corelib/vornobj.hpp>
#include <objects/seqfeat/BioSource.hpp>
#include <objects/seqfeat/Cdregion.hpp>
#include <objects/seqfeat/Code_break.hpp>
#include <objects/seqfeat/Seq_feat.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objects/seqloc/Seq_loc.hpp>

#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vorn {
namespace objects {

/// One data line of a GFF file: the nine columns, the ninth also as a map
/// of raw attribute values.
class CGff2Record
{
public:
    // One entry per key, so an attribute repeated in a line cannot keep two separate entries.
    typedef std::map<std::string, std::string> TAttributes;
    // A plain function pointer, so a lambda with captures will not convert to it.
    typedef CRef<CSeq_id> (*TSeqIdResolver)(const std::string&, unsigned int, bool);

    CGff2Record(void);
    // Virtual because the reader holds records of derived classes through a unique_ptr to this
    // base.
    virtual ~CGff2Record(void);

    virtual bool AssignFromGff(const std::string& line);
    virtual bool InitializeFeature(int flags, CRef<CSeq_feat> feature,
                                   TSeqIdResolver resolver = nullptr) const;
    virtual bool UpdateFeature(int flags, CRef<CSeq_feat> feature,
                               TSeqIdResolver resolver = nullptr) const;

    // The columns are views into the text of the line, so that text must outlive them.
    static void TokenizeGFF(std::vector<CTempStringEx>& columns,
                            const CTempStringEx& line);

    bool GetAttribute(const std::string& name, std::string& value) const;
    // GFF3 packs several values into one attribute with commas, as in Parent=rna1,rna2; this
    // overload hands them out as a list.
    bool GetAttribute(const std::string& name, std::list<std::string>& values) const;

    CRef<CSeq_id> GetSeqId(int flags, TSeqIdResolver resolver = nullptr) const;
    CRef<CSeq_loc> GetSeqLoc(int flags, TSeqIdResolver resolver = nullptr) const;

    static unsigned int NextId(void);
    // The counter is shared by all records in the process, so after a reset a new feature can get
    // the same number as an older one.
    static void ResetId(void);

    const std::string& Id(void) const { return m_id; }
    const std::string& Source(void) const { return m_source; }
    const std::string& Type(void) const { return m_type; }
    std::uint64_t SeqStart(void) const { return m_seqStart; }
    std::uint64_t SeqStop(void) const { return m_seqStop; }
    bool IsSetScore(void) const { return m_score != nullptr; }
    // Call only when IsSetScore() is true, since this dereferences the pointer unchecked. The null
    // state keeps a missing score apart from a score of 0. Strand() and Phase() follow the same
    // rule.
    double Score(void) const { return *m_score; }
    bool IsSetStrand(void) const { return m_strand != nullptr; }
    ENa_strand Strand(void) const { return *m_strand; }
    bool IsSetPhase(void) const { return m_phase != nullptr; }
    CCdregion::EFrame Phase(void) const { return *m_phase; }
    const std::string& AttributesText(void) const { return m_attributesText; }
    const TAttributes& Attributes(void) const { return m_attributes; }

    static std::string xNormalizedAttributeKey(const CTempStringEx& text);
    static std::string xNormalizedAttributeValue(const CTempStringEx& text);

protected:
    virtual bool x_AssignAttributesFromGff(const std::string& type,
                                           const std::string& attributes);
    virtual bool x_MigrateId(CRef<CSeq_feat> feature) const;
    // These four default steps do nothing and report success, so a subclass overrides only the
    // columns it wants to map.
    virtual bool x_MigrateStartStopStrand(CRef<CSeq_feat>) const { return true; }
    virtual bool x_MigrateType(CRef<CSeq_feat>) const { return true; }
    virtual bool x_MigrateScore(CRef<CSeq_feat>) const { return true; }
    virtual bool x_MigratePhase(CRef<CSeq_feat>) const { return true; }
    // Being const, this cannot alter m_attributes; the helpers below take a modifiable map, so
    // they need a working copy, from which handled entries can be removed.
    virtual bool x_MigrateAttributes(int flags, CRef<CSeq_feat> feature) const;
    virtual bool x_InitFeatureLocation(int flags, CRef<CSeq_feat> feature,
                                       TSeqIdResolver resolver) const;
    virtual bool xInitFeatureData(int flags, CRef<CSeq_feat> feature) const;
    virtual bool xUpdateFeatureData(int flags, CRef<CSeq_feat> feature,
                                    TSeqIdResolver resolver) const;
    virtual bool x_MigrateAttributesSubSource(int flags, CRef<CSeq_feat> feature,
                                              TAttributes& attributes) const;
    virtual bool x_MigrateAttributesOrgName(int flags, CRef<CSeq_feat> feature,
                                            TAttributes& attributes) const;

    static bool xMigrateAttributeSingle(TAttributes& attributes, const std::string& name,
                                        CRef<CSeq_feat> feature,
                                        const std::string& qual_name, int flags);
    static bool xMigrateAttributeDefault(TAttributes& attributes, const std::string& name,
                                         CRef<CSeq_feat> feature,
                                         const std::string& qual_name, int flags);

    bool x_SplitGffAttributes(const std::string& text,
                              std::vector<std::string>& pieces) const;

    std::string m_id;
    std::uint64_t m_seqStart;
    std::uint64_t m_seqStop;
    std::string m_source;
    std::string m_type;
    // The unique_ptr members make a record non-copyable, so pass it by reference or pointer.
    std::unique_ptr<double> m_score;
    std::unique_ptr<ENa_strand> m_strand;
    std::unique_ptr<CCdregion::EFrame> m_phase;
    std::string m_attributesText;
    TAttributes m_attributes;

    // Atomic: readers on different threads number their features safely.
    static std::atomic<unsigned int> m_nextId;
};

CCdregion::EFrame FramePlusToMinus(CCdregion::EFrame frame);
CBioSource::EGenome s_StringToGenome(const std::string& text, int flags);
CRef<CCode_break> s_StringToCodeBreak(const std::string& text, CSeq_id& id, int flags);

// Takes the input by reference so that it can move past the attribute it returns; repeated calls
// walk the text from front to back. The results are views, valid only while the underlying text
// exists.
CTempStringEx x_GetNextAttribute(CTempStringEx& input);
bool x_GetNextAttribute(CTempStringEx& input, CTempStringEx& name,
                        CTempStringEx& value);

} // namespace objects
} // namespace vorn

#endif
