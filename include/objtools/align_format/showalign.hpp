/*
 * Renders one query's alignments as text or HTML, either as pairwise blocks per subject or as rows
 * anchored to the query, and splits packed ungapped alignments into single ones. A caller builds
 * the view from an alignment set and a scope, applies the settings, then calls a display method
 * with the stream to write to. Each alignment travels through the private methods as an alignment
 * record with its prepared rows, while the options, the current alignment vector and the links per
 * subject sit in members. Settings must therefore come before the display call, and two displays
 * cannot share one object at the same time. The static preparation methods use none of this state.
 */
#ifndef OBJTOOLS_ALIGN_FORMAT___SHOWALIGN__HPP
#define OBJTOOLS_ALIGN_FORMAT___SHOWALIGN__HPP

/// @file showalign.hpp
/// The alignment view of one query's alignments: its options and settings,
/// and the preparation of ungapped alignments for every report.

#include <objtools/align_format/align_format_util.hpp>
#include <objtools/alnmgr/alnvec.hpp>
#include <objtools/readers/getfeature.hpp>
#include <objtools/tovin/gene_info_reader/gene_info_reader.hpp>
#include <corelib/range.hpp>
#include <corelib/vorn_matrix.hpp>
#include <corelib/vornobj.hpp>
#include <objects/seq/seq_loc_info.hpp>
#include <objects/seqalign/Seq_align_set.hpp>
#include <objects/seqfeat/SeqFeatData.hpp>
#include <objects/seqloc/Seq_loc.hpp>
#include <objmgr/scope.hpp>

#include <list>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <unordered_set>
#include <vector>

#include <string>

namespace vorn {
// Held only by pointer, so this header needs no CGI include; code that calls through the pointer
// must include the full class.
class CCgiContext;

namespace objects {
// A forward declaration is enough for the reference and list parameters below; code that creates,
// copies or destroys a CRef to it needs the full class.
class CTovin_def_line;
}

namespace align_format {

class CDisplaySeqalign
{
public:
    // Independent bits, combined with bitwise or into one int. The values 0x20 and 0x200000 are
    // not assigned, so the sequence has two holes; a new flag must not reuse a bit listed here,
    // since the two could then no longer be told apart.
    enum ViewOption {
        eHtmlView            = 0x1,
        eLinkouts            = 0x2,
        eSeqRetrieval        = 0x4,
        eQueryAnchored       = 0x8,
        eMiddleLine          = 0x10,
        eShowGi              = 0x40,
        eIdentityDots        = 0x80,
        eAlignInfo           = 0x100,
        eGenericRowIds       = 0x200,
        eNewWindowLinks      = 0x400,
        eCdsFeatures         = 0x800,
        eGeneFeatures        = 0x1000,
        eQueryInserts        = 0x2000,
        eColorMismatches     = 0x4000,
        eTranslatedFrames    = 0x8000,
        eTwoSeqLink          = 0x10000,
        eDynamicFeatures     = 0x20000,
        eTwoSeqMode          = 0x40000,
        eSubjectIdAnchors    = 0x80000,
        eQueryIdAnchor       = 0x100000,
        eIdMouseOverInfo     = 0x400000,
        eSortControls        = 0x800000,
        eGeneInfo            = 0x1000000,
        eRowCheckboxes       = 0x2000000,
        eEndGapDashes        = 0x4000000,
        eAllRowsEachLine     = 0x8000000,
        eRawScoreOnly        = 0x10000000,
        eLocalSeqTranslation = 0x20000000,
        eAlignStatsColumn    = 0x40000000,
        // The top bit does not fit a positive int, so the cast keeps the enumerator an int like
        // the option word that stores it. On a 32-bit int this gives -2147483648: an option word
        // with this flag set is negative, so flags have to be tested with != 0 and not with > 0.
        eSeqPropertyLabels   = int(0x80000000u)
    };

    // Alternatives, not bits: exactly one applies, and the values must be compared for equality.
    // Testing them with a bitwise and would fail for eMaskAsX, which is 0.
    enum SeqLocCharOption {
        eMaskAsX       = 0,
        eMaskAsN       = 1,
        eMaskLowerCase = 2
    };

    enum MaskColor {
        eMaskBlack = 0,
        eMaskGrey  = 1,
        eMaskRed   = 2
    };

    // Zero is kept for "not set" and is the starting value of m_AlignKind, so an omitted
    // SetAlignKind call can be told from both real kinds.
    enum AlignKind {
        eAlignKindNotSet = 0,
        eNucleotideAlign = 1,
        eProteinAlign    = 2
    };

    // The view starts with eMiddleLineBars, not with the zero value, so a caller who wants residue
    // characters has to ask for them.
    enum MiddleLineStyle {
        eMiddleLineChars = 0,
        eMiddleLineBars  = 1
    };

    /// A feature of the query supplied by the caller.
    struct FeatureInfo : public CObject {
        // A counted reference, so the location stays alive as long as the feature does, even after
        // the caller drops its own.
        CConstRef<objects::CSeq_loc> seqloc;
        char featureChar = ' ';
        std::string featureId;
    };

    /// A domain annotation of the query and its place on the subject.
    struct DomainInfo : public CObject {
        CConstRef<objects::CSeq_loc> seqloc;
        std::string domainName;
        CConstRef<objects::CSeq_loc> subjectSeqloc;
        // Both ends start as not valid; whoever fills in subjectSeqloc has to set each flag for
        // the end it could place, since the location alone does not tell.
        bool isSubjectStartValid = false;
        bool isSubjectStopValid = false;
    };

    /// A feature drawn under a row, over the whole alignment.
    struct SAlnFeatureInfo : public CObject {
        CRef<FeatureInfo> feature;
        std::string featureString;
        std::list<int> featureStarts;
        // Signed, unlike the TSeqPos ranges elsewhere: a negative position stays negative here
        // instead of wrapping round to a huge unsigned one.
        CRange<TSignedSeqPos> alnRange;
    };

    /// The link parameters of one subject over its HSPs.
    struct SAlnLinksParams {
        std::string segments;
        // Starts at 1, so an entry made for a subject's first HSP already counts it: three HSPs
        // take two increments. The operator[] of m_LinksParams also creates an entry with 1 for an
        // unknown id, so a pure look-up should use find().
        int hspCount = 1;
        // Null until a range is known, so test it before use. The unique_ptr also makes the struct
        // movable but not copyable; work on the map's entry by reference.
        std::unique_ptr<CRange<TSeqPos>> subjectRange;
        bool flipped = false;
    };

    /// The display parameters of one definition line of a subject.
    struct SAlnDispParams : public CObject {
        // Owned by this object and freed with it; pointers taken from it with get() must not
        // outlive the parameters.
        std::unique_ptr<CAlignFormatUtil::SSeqURLInfo> urlInfo;
        int gi = 0;
        CConstRef<objects::CSeq_id> seqId;
        std::string label;
        std::string idUrl;
        std::string linkouts;
        std::string downloadUrl;
        std::string title;
    };

    /// The templates of the template mode; owned by the user of the view.
    struct SAlnTemplates {
        std::string headerTemplate;
        std::string sortLinksTemplate;
        std::string deflineTemplate;
        std::string titlesLinkTemplate;
        std::string titlesTemplate;
        std::string idLinkTemplate;
        std::string scoreTemplate;
        std::string frameTemplate;
        std::string methodTemplate;
        std::string featureTemplate;
        std::string featureLinkTemplate;
        std::string rowsTemplate;
        std::string lastRowsTemplate;
    };

    /// A masked region placed in alignment columns (half-open).
    struct SAlnSeqlocInfo : public CObject {
        CConstRef<objects::CSeqLocInfo> seqloc;
        CRange<TSignedSeqPos> alnRange;
    };

    /// The prepared rows of one alignment vector.
    struct SAlnRowInfo : public CObject {
        // The vectors of this struct run in parallel: index r means the same row in each of them.
        // Code that adds or drops a row has to do so in every vector that is filled, and in
        // rowCount.
        std::vector<std::string> rowText;
        std::vector<std::list<TSeqPos>> lineStarts;
        std::vector<std::list<TSeqPos>> lineStops;
        // This list and the next two belong together: the nth entries give the sequence start, the
        // alignment column and the length of the same insert. Removing an entry from one list
        // alone would pair the later inserts with wrong values.
        std::vector<std::list<TSeqPos>> insertSeqStarts;
        std::vector<std::list<TSeqPos>> insertAlnStarts;
        std::vector<std::list<TSeqPos>> insertLengths;
        std::vector<std::string> rowIds;
        std::string middleLine;
        std::vector<CRange<int>> rowRanges;
        std::vector<int> rowFrames;
        std::vector<int> rowTaxIds;
        std::vector<std::list<CRef<SAlnSeqlocInfo>>> rowMasks;
        std::vector<std::list<CRef<SAlnFeatureInfo>>> rowFeatures;
        std::vector<int> rowMatches;
        std::vector<int> rowAlignLengths;
        std::vector<double> rowPercentIdentity;
        std::vector<std::string> rowStatsText;
        int statsWidth = 0;
        std::vector<std::string> rowPropertyLabels;
        int propertyLabelWidth = 0;
        bool showStats = false;
        bool showPropertyLabels = false;
        size_t idWidth = 0;
        size_t coordWidth = 0;
        int maxFeatureCount = 0;
        bool colourMismatches = false;
        int rowCount = 0;
        // The place of the line being written, unlike the row data above, which covers the whole
        // alignment. It changes from line to line, so a method that reads it depends on its caller
        // having set it for the current line.
        int lineStart = 0;
        int lineWidth = 0;
        CRange<int> lineRange;
    };

    /// A residue stretch of a row that the query lacks.
    struct SInsertInformation : public CObject {
        int alnStart = 0;
        int seqStart = 0;
        int insertLen = 0;
    };

    /// One alignment (HSP) being displayed.
    struct SAlnInfo : public CObject {
        // Owns a share of the alignment vector. m_AlnVec is a plain pointer and keeps nothing
        // alive, so a reference such as this one must exist while methods work through m_AlnVec.
        CRef<objects::CAlnVec> alnVec;
        int score = 0;
        double bits = 0;
        double evalue = 0;
        std::list<std::string> useThisSeqIds;
        int compAdjMethod = 0;
        int sumN = 0;
        std::string idLabel;
        // A plain pointer that holds no reference, although the row data is a counted object.
        // Something else has to keep the rows alive for as long as they are read through this
        // record.
        SAlnRowInfo* rowInfo = nullptr;
        int subjectGi = 0;
        /// Features of the feature files overlapping the aligned part of
        /// the subject, owned by the feature source until its next look-up.
        std::vector<SFeatInfo*> dynFeatures;
        CRange<TSeqPos> dynFeatureRange;
        // Null when there is no such neighbour. Like the entries of dynFeatures, these are plain
        // pointers that this record does not free.
        SFeatInfo* featureBefore = nullptr;
        SFeatInfo* featureAfter = nullptr;
        int match = 0;
        int positive = 0;
        int gap = 0;
        int identity = 0;
    };

    /// The list pointers are neither owned nor required; an absent or
    /// unknown matrix name takes the default matrix.
    CDisplaySeqalign(const objects::CSeq_align_set& seqalign, objects::CScope& scope,
                     std::list<CRef<objects::CSeqLocInfo>>* mask_seqloc,
                     std::list<FeatureInfo*>* external_feature, const char* matrix_name);
    // Virtual because the row output can be overridden, so a derived view may be deleted through a
    // pointer to this class.
    virtual ~CDisplaySeqalign(void);

    // The unique_ptr members already rule out a member-wise copy; deleting it openly says so at
    // the point of use. A copy would also share the plain pointers and the working state of a
    // display in progress.
    CDisplaySeqalign(const CDisplaySeqalign&) = delete;
    CDisplaySeqalign& operator=(const CDisplaySeqalign&) = delete;

    /// Writes every alignment of the set.
    void DisplaySeqalign(std::ostream& out);
    /// Writes the pairwise blocks of the subjects whose id text (a gi, or
    /// the id with its version) is selected.
    void DisplayPairwiseSeqalign(std::ostream& out, std::unordered_set<std::string> selected);
    /// Keeps the masked regions of each subject, named by the id of its
    /// first region.
    void SetSubjectMasks(const std::vector<objects::TMaskedQueryRegions>& masks);

    // Replaces the whole option word and adds nothing to the earlier one. eHtmlView | eMiddleLine
    // | eAlignInfo stores 0x111; a later call with eShowGi alone leaves 0x40 and drops the other
    // three.
    void SetViewOptions(int option) { m_ViewOptions = option; }
    // Takes a plain int and stores it unchecked, so the caller has to pass one of the AlignKind
    // values.
    void SetAlignKind(int kind) { m_AlignKind = kind; }
    void SetMaxAlignments(int max_align) { m_MaxAlignments = max_align; }
    void SetMaskChar(SeqLocCharOption option) { m_MaskChar = option; }
    void SetMaskColor(MaskColor color) { m_MaskColor = color; }
    void SetLineLength(size_t len) { m_LineLength = len; }
    void SetDbIsNucleotide(bool is_na) { m_DbIsNucleotide = is_na; }
    void SetDbName(const std::string& name) { m_DbName = name; }
    void SetMiddleLineStyle(MiddleLineStyle style) { m_MiddleLineStyle = style; }
    void SetQueryGeneticCode(int code) { m_QueryGeneticCode = code; }
    void SetSubjectGeneticCode(int code) { m_SubjectGeneticCode = code; }
    void SetFirstAlignNumber(int number) { m_FirstAlignNumber = number; }
    void SetUseLongIds(bool use) { m_UseLongIds = use; }
    void SetQueryNumber(int number) { m_QueryNumber = number; }
    // Only the pointer is kept, so the list must still exist, and not be changed elsewhere, while
    // a display method runs. The strings and labels given to the neighbouring setters are copied
    // instead.
    void SetDomainList(std::list<CRef<DomainInfo>>* domains) { m_DomainList = domains; }
    void SetServiceType(const std::string& type) { m_ServiceType = type; }
    void SetSeqPropertyLabels(const std::list<std::string>& labels) { m_SeqPropertyLabels = labels; }
    void SetRequestId(const std::string& rid) { m_RequestId = rid; }
    void SetDomainRequestId(const std::string& rid) { m_DomainRequestId = rid; }
    void SetSearchTerm(const std::string& term) { m_SearchTerm = term; }
    void SetTemplates(SAlnTemplates* templates) { m_Templates = templates; }
    void SetPrecomputedResId(const std::string& id) { m_PrecomputedResId = id; }
    // Stores the bare pointer, as SetLinkoutDb does, whereas SetGeneInfoReader hands its argument
    // to a unique_ptr. The context must remain valid for every display that follows.
    void SetCgiContext(CCgiContext* context) { m_CgiContext = context; }
    void SetLinkoutDb(ILinkoutDB* linkoutdb) { m_LinkoutDb = linkoutdb; }
    /// Takes ownership.
    void SetGeneInfoReader(CGeneInfoFileReader* reader) { m_GeneInfoReader.reset(reader); }
    void SetMavrelBuildName(const std::string& name) { m_MavrelBuildName = name; }
    void SetResultPosition(int position) { m_ResultPosition = position; }
    void SetTranslationOffset(int offset) { m_TranslationOffset = offset; }

    // Every packed Dense-diag or Std-seg segment of an ungapped search
    // becomes an alignment of its own; segments and scores are shared.

    /// Lists of more than one segment are split.
    static CRef<objects::CSeq_align_set> PrepareTovinUngappedSeqalign(
        const objects::CSeq_align_set& alnset);
    /// Every list is split, also a single segment; no type is carried.
    static CRef<objects::CSeq_align_set> PrepareTovinUngappedSeqalignEx(
        const objects::CSeq_align_set& alnset);
    /// As the Ex form; the first piece with scores also takes the parent's
    /// named scores it lacks.
    static CRef<objects::CSeq_align_set> PrepareTovinUngappedSeqalignEx2(
        objects::CSeq_align_set& alnset);

protected:
    // Two overloads, one returning the text and one writing to a stream. A derived class that
    // overrides just one hides the other name in its own scope; calls through this class still
    // reach both, so override them together if the output is to agree.
    virtual std::string x_DisplayRowData(SAlnRowInfo* alnRoInfo);
    virtual void x_DisplayRowData(SAlnRowInfo* alnRoInfo, std::ostream& out);

private:
    /// Subject ids in the sequence-id order.
    struct SSeqIdKey {
        // Explicit, so an id does not turn into a key unnoticed. The key keeps a counted reference
        // to the id, not a copy of it, and the id must not change while the key is in a map.
        explicit SSeqIdKey(const objects::CSeq_id& id) : m_Id(&id) {}
        // Compares the ids themselves and not their addresses, so two separate objects with equal
        // ids find the same map entry.
        bool operator<(const SSeqIdKey& other) const { return *m_Id < *other.m_Id; }
        CConstRef<objects::CSeq_id> m_Id;
    };

    // Works on a separate flat set that it may change; m_AlignSet is held as const and stays as
    // the caller gave it.
    void x_InitAlignParams(objects::CSeq_align_set& flat);
    bool x_RetrievalFormShown(void) const;
    bool x_IsUntranslated(void) const;
    int x_LabelColumnsWidth(const SAlnRowInfo* alnRoInfo) const;
    std::string x_SubjectCheckbox(const std::string& id_label) const;
    // The argument "previous" carries the last subject's id from one call to the next, which is
    // how a further HSP of the same subject can be told from a new subject. The loop has to pass
    // the same variable each time and start with it empty.
    void x_DisplayPairwiseAlign(const objects::CSeq_align& align,
                                CConstRef<objects::CSeq_id>& previous, std::ostream& out);
    // The returned reference is the caller's share of the vector; dropping it while m_AlnVec
    // points there would leave that pointer dangling.
    CRef<objects::CAlnVec> x_GetAlnVecForSeqalign(const objects::CSeq_align& align);
    void x_DisplaySequenceIDForPairwise(SAlnRowInfo* alnRoInfo, int row, bool rowDiffers,
                                        std::ostream& out) const;
    void x_DisplaySequenceIDForQueryAnchored(SAlnRowInfo* alnRoInfo, int row,
                                             std::ostream& out);
    void x_DisplayAlnvecInfo(std::ostream& out, SAlnInfo* aln_vec_info, bool show_defline);
    void x_ShowAlnvecInfo(std::ostream& out, SAlnInfo* aln_vec_info, bool show_defline);
    SAlnRowInfo* x_PrepareRowData(void);
    void x_PrepareIdentityInfo(SAlnInfo* aln_vec_info);
    // The counts and the middle line come back through the reference arguments; the two texts are
    // only read and are compared column by column, so they have to cover the same columns.
    void x_FillIdentityInfo(const std::string& sequence_standard, const std::string& sequence,
                            int& match, int& positive, std::string& middle_line);
    int x_GetNumGaps(void);
    std::string x_FillSeqid(int row);
    void x_FillLocList(std::list<CRef<SAlnSeqlocInfo>>& loc_list,
                       const std::list<CRef<objects::CSeqLocInfo>>* masks);
    std::string x_PrintDefLine(const objects::CBioseq_Handle& bsp_handle, SAlnInfo* aln_vec_info);
    void x_DisplaySingleAlignParams(std::ostream& out, SAlnInfo* aln_vec_info,
                                    bool show_defline);
    void x_DisplayAlignInfo(std::ostream& out, SAlnInfo* aln_vec_info);
    // prev_stop has one entry per row and lives across all lines of an alignment, so a line knows
    // where its row stopped before. Creating it anew for each line would lose that, notably for
    // lines that hold only gaps.
    void x_DisplayRowDataSet(SAlnRowInfo* alnRoInfo, int aln_start,
                             std::vector<int>& prev_stop, std::ostream& out);
    void x_DisplaySequenceLine(SAlnRowInfo* alnRoInfo, int row, int prev_stop,
                               std::ostream& out);
    void x_DisplayMiddLine(SAlnRowInfo* alnRoInfo, int row, std::ostream& out);
    void x_DisplayQueryAnchored(const objects::CSeq_align_set& flat, std::ostream& out);
    void x_DisplayAlnvec(std::ostream& out);
    void x_DisplayInsertsForQueryAnchored(SAlnRowInfo* alnRoInfo, int row, std::ostream& out);
    // First step of the insert display: it gathers inserts up to lineEnd from the three parallel
    // lists, which x_FillInserts and x_DoFills then lay out as text. The lists come by non-const
    // reference, so callers must not count on them being unchanged afterwards.
    void x_GetInserts(std::list<CRef<SInsertInformation>>& inserts,
                      std::list<TSeqPos>& insertAlnStarts, std::list<TSeqPos>& insertSeqStarts,
                      std::list<TSeqPos>& insertLengths, int lineEnd) const;
    void x_FillInserts(int row, const CRange<int>& lineRange, int lineStart,
                       std::list<std::string>& lines, std::string& markerLine,
                       std::list<CRef<SInsertInformation>>& inserts) const;
    void x_DoFills(int row, const CRange<int>& lineRange, int lineStart,
                   std::list<CRef<SInsertInformation>>& inserts,
                   std::list<std::string>& lines) const;
    void x_PreProcessSeqAlign(objects::CSeq_align_set& flat);
    // The position has to be an iterator into the list of "flat", since it gives access to the
    // neighbouring alignments as well as to its own. An iterator from another set must not be
    // passed.
    void x_PreProcessSingleAlign(objects::CSeq_align_set::Tdata::const_iterator position,
                                 objects::CSeq_align_set& flat, bool readToolUrl);
    std::string x_ToolUrl(void) const;
    // idText is the key under which the parameters of a subject are gathered, so all HSPs of one
    // subject need the same spelling of it. Totals such as the HSP count are complete only after
    // the whole set has been walked, which is why this belongs before the output.
    void x_CalcUrlLinksParams(const objects::CSeq_align& align, const std::string& idText,
                              const std::string& toolUrl);
    std::string x_GetSegs(int row) const;
    void x_DisplayAlignSortInfo(std::ostream& out, const std::string& idLabel);
    CAlignFormatUtil::SSeqURLInfo* x_InitSeqUrl(objects::TGi giToUse, std::string accession,
                                                int linkout, int taxid,
                                                const std::list<CRef<objects::CSeq_id>>& ids);
    std::string x_HTMLSeqIDLink(SAlnRowInfo* alnRoInfo, int row, objects::TGi giToUse);
    std::string x_GetDumpgnlLink(const std::list<CRef<objects::CSeq_id>>& ids);
    void x_InitAlignLinks(CAlignFormatUtil::SSeqURLInfo* urlInfo,
                          const std::list<CRef<objects::CTovin_def_line>>& bdl_list,
                          const objects::CSeq_id& seqId, int lnkDispParams);
    SAlnDispParams* x_FillAlnDispParams(const objects::CBioseq_Handle& bsp_handle);
    // Handles a single definition line, where the overload above starts from the sequence handle
    // alone. Both return a plain pointer to a counted object; put it into a CRef at once so that
    // it is released.
    SAlnDispParams* x_FillAlnDispParams(const CRef<objects::CTovin_def_line>& iter,
                                        const objects::CBioseq_Handle& bsp_handle,
                                        std::list<std::string>& use_this_seqid,
                                        objects::TGi firstGi);
    void x_ShowAlnvecInfoTemplate(std::ostream& out, SAlnInfo* aln_vec_info, bool show_defline);
    std::string x_FormatDefLinesHeader(const objects::CBioseq_Handle& bsp_handle,
                                       SAlnInfo* aln_vec_info);
    std::string x_InitDefLinesHeader(const objects::CBioseq_Handle& bsp_handle,
                                     SAlnInfo* aln_vec_info);
    std::string x_MapDefLine(SAlnDispParams* alnDispParams, bool isFirst, bool linkout,
                             bool hideDefline, int seqLength);
    std::string x_FormatSingleAlign(SAlnInfo* aln_vec_info);
    std::string x_FormatAlnTovinInfo(SAlnInfo* aln_vec_info);
    // Takes the template text by value and returns the filled copy, so the caller must assign the
    // result or the substitution is lost. The next method differs: it receives the text by
    // non-const reference and may change it in place.
    std::string x_FormatIdentityInfo(std::string alignInfo, SAlnInfo* aln_vec_info);
    std::string x_FormatAlnHSPLinks(std::string& alignInfo);
    std::string x_FormatAlignSortInfo(void);
    void x_DisplayTv2SeqLink(std::ostream& out);
    void x_DisplayMpvAnchor(std::ostream& out, SAlnInfo* aln_vec_info);
    bool x_IsGeneInfoAvailable(SAlnInfo* aln_vec_info) const;
    std::string x_DisplayGeneInfo(const objects::CBioseq_Handle& bsp_handle,
                                  SAlnInfo* aln_vec_info);
    std::string x_GetGeneLinkUrl(int gene_id);
    void x_SetFeatureInfo(CRef<SAlnFeatureInfo> featInfo, const objects::CSeq_loc& seqloc,
                          int alnFrom, int alnTo, int alnStop, char featureChar,
                          std::string featureId, std::string& lineText) const;
    void x_PrintFeatures(SAlnRowInfo* alnRoInfo, int row, std::string& queryFeatureText,
                         std::ostream& out);
    void x_WriteFeatureDifferences(const std::string& piece, const std::string& query,
                                   std::ostream& out) const;
    void x_GetQueryFeatureList(int row_num, int aln_stop,
                               std::vector<std::list<CRef<SAlnFeatureInfo>>>& features) const;
    void x_GetDomainInfo(int row_num, int aln_stop,
                         std::vector<std::list<CRef<SAlnFeatureInfo>>>& features) const;
    void x_PrepareDynamicFeatureInfo(SAlnInfo* aln_vec_info);
    void x_PrintDynamicFeatures(std::ostream& out, SAlnInfo* aln_vec_info);
    std::string x_FormatDynamicFeaturesInfo(std::string alignInfo, SAlnInfo* aln_vec_info);
    std::string x_FormatOneDynamicFeature(const std::string& viewerURL, int gi, int fromRange,
                                          int toRange, const std::string& featText);
    void x_AddTranslationForLocalSeq(std::vector<std::list<CRef<SAlnFeatureInfo>>>& features,
                                     std::vector<std::string>& rowTexts);
    /// Query ranges of the coding regions found, for the query's own
    /// translation in the same frame, with their orientation to the row.
    typedef std::list<std::list<CRange<TSeqPos>>> TQueryRanges;
    // queryRanges and strandRelations are read as a pair: the nth strand belongs to the nth inner
    // list, and each inner list holds the pieces of one coding region. fillQueryRanges tells
    // whether the call is to supply them. The scope is an argument because features may be looked
    // up in another scope than m_Scope.
    void x_GetFeatureInfo(std::list<CRef<SAlnFeatureInfo>>& features, objects::CScope& scope,
                          objects::CSeqFeatData::E_Choice featureType, int row,
                          std::string& rowText, TQueryRanges& queryRanges,
                          std::list<objects::ENa_strand>& strandRelations,
                          bool fillQueryRanges);
    void x_AddAnnotatedFeatureLines(SAlnRowInfo* info, int row);
    void x_OutputSeq(const std::string& sequence, const objects::CSeq_id* id, int start,
                     int len, int frame, int row, bool color_mismatch,
                     const std::list<CRef<SAlnSeqlocInfo>>& loc_list, std::ostream& out) const;

    // Ordered by the id's value through SSeqIdKey, so a subject is found from any equal id object.
    std::map<SSeqIdKey, objects::TMaskedQueryRegions> m_SubjectMasks;
    // A counted reference that keeps the set alive. The two list pointers and the scope reference
    // that follow have no such hold, so the caller has to keep those objects until the view is
    // done.
    CConstRef<objects::CSeq_align_set> m_AlignSet;
    std::list<CRef<objects::CSeqLocInfo>>* m_QueryMasks;
    std::list<FeatureInfo*>* m_ExternalFeatures;
    objects::CScope& m_Scope;
    objects::CAlnVec* m_AlnVec = nullptr;
    /// Scores by residue letter, the process's shared table.
    const CVornMatrix<int>* m_ScoreMatrix;
    int m_ViewOptions = 0;
    int m_AlignKind = eAlignKindNotSet;
    int m_MaxAlignments = 1000000;
    SeqLocCharOption m_MaskChar = eMaskAsX;
    MaskColor m_MaskColor = eMaskBlack;
    size_t m_LineLength = 60;
    bool m_DbIsNucleotide = true;
    // No public setter changes this; it is worked out inside the class and so is not an option a
    // caller can rely on setting.
    bool m_SeqRetrievable = false;
    std::string m_DbName;
    MiddleLineStyle m_MiddleLineStyle = eMiddleLineBars;
    int m_QueryGeneticCode = 1;
    int m_SubjectGeneticCode = 1;
    int m_CurrentAlign = 0;
    int m_HspIndex = 0;
    int m_FirstAlignNumber = 1;
    bool m_UseLongIds = false;
    int m_QueryNumber = 0;
    // Starts at -1, which leaves 0 free as a position that a caller can pass.
    int m_ResultPosition = -1;
    std::list<CRef<DomainInfo>>* m_DomainList = nullptr;
    std::string m_ServiceType;
    std::list<std::string> m_SeqPropertyLabels;
    std::string m_RequestId = "0";
    CCgiContext* m_CgiContext = nullptr;
    ILinkoutDB* m_LinkoutDb = nullptr;
    // Null until SetGeneInfoReader is called. Setting a second reader deletes the first, so no
    // pointer to the old one may remain in use.
    std::unique_ptr<CGeneInfoFileReader> m_GeneInfoReader;
    std::string m_MavrelBuildName;
    std::unique_ptr<CVornRegistry> m_Config;
    // Members are destroyed in reverse order of declaration: the feature scope goes first, then
    // the object manager, then this source. Keep the scope after the manager when rearranging
    // them.
    std::unique_ptr<CGetFeature> m_FeatureSource;
    CRef<objects::CObjectManager> m_FeatureObjMgr;
    CRef<objects::CScope> m_FeatureScope;
    int m_TranslationOffset = 0;
    // Keyed by the subject's id text and shared by all its HSPs, so it outlives the handling of a
    // single alignment.
    std::map<std::string, SAlnLinksParams> m_LinksParams;
    std::string m_LinkoutOrder;
    std::string m_DomainRequestId = "0";
    std::string m_SearchTerm;
    std::string m_PrecomputedResId;
    SAlnTemplates* m_Templates = nullptr;
    // The links of the current subject, for the template header.
    std::list<std::string> m_CustomLinks;
    // These lists and the two addresses after them describe one subject only; they have to be
    // emptied or replaced when the next subject begins, or its header would show the links of the
    // one before.
    std::list<std::string> m_LinkoutLinks;
    std::list<std::string> m_SeqLinks;
    std::string m_FastaLinkUrl;
    std::string m_AlignedRegionsUrl;
    // The current subject of the template mode.
    int m_DeflineCount = 0;
    // Belongs to the subject now being written, whereas SAlnLinksParams keeps a count for each
    // subject of the set.
    int m_SubjectHspCount = 0;
    std::string m_CurrentSubjectGi;
    std::string m_CurrentSubjectDbLabel;
    std::string m_FirstSubjectId;
};

}  // namespace align_format
}  // namespace vorn

#endif
