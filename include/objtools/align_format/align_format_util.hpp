#ifndef OBJTOOLS_ALIGN_FORMAT___ALIGN_FORMAT_UTIL__HPP
#define OBJTOOLS_ALIGN_FORMAT___ALIGN_FORMAT_UTIL__HPP

/// @file align_format_util.hpp
/// The shared helpers of the report writers: score strings, statistics,
/// identifiers, named scores, coverage and identity.

#include <objtools/alnmgr/alnvec.hpp>
#include <objects/seqalign/Seq_align.hpp>
#include <objects/seqalign/Seq_align_set.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seq/Bioseq.hpp>
#include <objects/general/Dbtag.hpp>
#include <objmgr/bioseq_handle.hpp>
#include <objmgr/scope.hpp>
#include <corelib/range.hpp>
#include <corelib/vorn_matrix.hpp>
#include <corelib/vornreg.hpp>

#include <climits>
#include <list>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace vorn {

class CCgiContext;
class CGeneInfoFileReader;
struct Tovin_GumbelBlk;

namespace objects {
class CTovin_def_line;
class CTovin_def_line_set;
}

namespace align_format {

/// The linkout database of the subjects; implemented outside this program.
class ILinkoutDB
{
public:
    virtual ~ILinkoutDB(void) {}
    /// The linkout bits of a gi for a map-viewer build.
    virtual int GetLinkoutBits(int gi, const std::string& build_name) = 0;
    /// The linkout bits of a sequence for a map-viewer build.
    virtual int GetLinkoutBitsById(const objects::CSeq_id& id, const std::string& build_name) = 0;
};

/// One error of a result set.
struct STovinError {
    int         severity;
    std::string message;
};

class CAlignFormatUtil
{
public:
    typedef objects::TGi TGi;
    typedef std::list<CRef<objects::CSeq_id>> TSeqIdList;

    enum ESpacesFlags {
        fSpacesCentered = 1,
        fSpacesAtEnd    = 4,
        fSpacesNewLines = 8
    };

    enum EDbType {
        eDbTypeGi      = 0,
        eDbTypeTrace   = 1,
        eDbTypeUnknown = 2
    };

    /// The values of one subject for the description table; the caller
    /// owns the record.
    struct SSeqAlignSetCalcParams {
        double eValue = 0.0;
        double bitScore = 0.0;
        double totalBitScore = 0.0;
        int percentCoverage = 0;
        int percentIdentity = 0;
        int hspCount = 0;
        Int8 totalAlignLength = 0;
        int rawScore = 0;
        std::list<TGi> useThisGis;
        std::list<std::string> useThisSeqs;
        int sumN = 0;
        int queryCoveredLength = 0;
        int identities = 0;
        int alignLength = 0;
        CConstRef<objects::CSeq_id> subjectId;
        CRange<TSeqPos> subjectRange;
        bool strandsDiffer = false;
    };

    /// One searched database.
    struct SDbInfo {
        bool is_protein = true;
        std::string db_names;
        std::string title;
        std::string date;
        Int8 total_letters = 0;
        int sequence_count = 0;
        bool is_subset = false;
        std::string mask_name;
        std::string mask_options;
    };

    /// Kinds of the custom links of a subject; added up in an int.
    enum ECustomLinkType {
        eCustomLinkGeneric     = 8,
        eCustomLinkTrace       = 16,
        eCustomLinkHalvo       = 32,
        eCustomLinkVariation   = 64,
        eCustomLinkGenomeFasta = 128
    };

    /// The link parameters of one subject; the caller owns the record.
    struct SSeqURLInfo {
        SSeqURLInfo(std::string usurl, std::string bt, bool isnuc, std::string db,
                    std::string rid_in, int qn, int gi_in, std::string acc, int lnk,
                    int blrk, bool alnLink, bool nw, CRange<TSeqPos> range = CRange<TSeqPos>(0, 1),
                    bool flp = false, int txid = -1, bool addCssInf = false,
                    std::string seqSegs = "", std::string resURL = "",
                    bool useTmpl = false, bool advView = false)
            : userLinkUrl(usurl), searchType(bt), isNucleotideDb(isnuc), databaseNames(db),
              requestId(rid_in), queryIndex(qn), subjectGi(gi_in), subjectAccession(acc),
              linkoutBits(lnk), hitRank(blrk), inAlignmentSection(alnLink),
              openInNewWindow(nw), subjectRange(range), rangeFlag(flp), taxonomyId(txid),
              decorateLink(addCssInf), alignedSegments(seqSegs), resourceBaseUrl(resURL),
              templatedUrls(useTmpl), extendedView(advView)
        {
        }

        std::string userLinkUrl;
        std::string searchType;
        bool isNucleotideDb;
        std::string databaseNames;
        std::string requestId;
        int queryIndex;
        int subjectGi;
        std::string subjectAccession;
        int linkoutBits;
        int hitRank;
        bool inAlignmentSection;
        bool openInNewWindow;
        CRange<TSeqPos> subjectRange;
        bool rangeFlag;
        int taxonomyId;
        bool decorateLink;
        std::string alignedSegments;
        std::string resourceBaseUrl;
        bool templatedUrls;
        bool extendedView;
        std::string builtUrl;
        std::string deflineText;
    };

    /// The 23 protein letters of the ASCII matrix.
    static const char k_PSymbol[];
    /// The text of a query without hits.
    static const char kNoHitsFound[];

    // Report texts

    static void TovinPrintError(std::list<STovinError>& error_return, bool error_post,
                                std::ostream& out);
    static void PrintKAParameters(double lambda, double k, double h, size_t line_len,
                                  std::ostream& out, bool gapped,
                                  const Tovin_GumbelBlk* gbp = 0);
    static std::ostream& PrintPhiInfo(int num_patterns, const std::string& pattern,
                                      double prob, std::vector<int>& offsets,
                                      std::ostream& out);
    static void GetScoreString(double evalue, double bit_score, double total_bit_score,
                               int raw_score, std::string& evalue_str,
                               std::string& bit_score_str, std::string& total_bit_score_str,
                               std::string& raw_score_str);
    static int GetPercentMatch(int numerator, int denominator);
    static int GetFrame(int start, objects::ENa_strand strand,
                        const objects::CBioseq_Handle& handle);
    static std::ostream& AddSpace(std::ostream& out, int number);
    static std::string AddSpaces(std::string paste, unsigned int max_length, int spaces_flag = 0);
    /// The text as an unquoted attribute value of an anchor name or its
    /// fragment link: blanks, controls, quotes, "&", "<", ">", "=", "#" and
    /// "`" become "_", so the two spellings of one id still agree.
    static std::string AnchorName(const std::string& text);
    static void x_WrapOutputLine(std::string str, size_t line_len, std::ostream& out,
                                 bool html = false);
    static void PrintTildeSepLines(std::string str, size_t line_len, std::ostream& out);
    static std::string GetTitle(const objects::CBioseq_Handle& bh);
    /// The definition lines the database stored with the sequence, or null;
    /// shared and read only.  Decoded once per stored text on the thread:
    /// each part of a report reads the same subjects' lines.
    static CConstRef<objects::CTovin_def_line_set> GetStoredDeflines(
        const objects::CBioseq& bioseq);
    static std::string GetSeqDescrString(const objects::CBioseq& cbs);
    static void GetAsciiProteinMatrix(const char* matrix_name, CVornMatrix<int>& retval);

    // Templates: placeholders are "<@", a name and "@>"

    /// Every occurrence of the placeholder, left to right, without a
    /// second scan of what was inserted.
    static std::string MapTemplate(std::string inpString, std::string tmplParamName,
                                   std::string templParamVal);
    static std::string MapTemplate(std::string inpString, std::string tmplParamName,
                                   Int8 templParamVal);
    /// The value padded or cut to the width first (AddSpaces).
    static std::string MapSpaceTemplate(std::string inpString, std::string tmplParamName,
                                        std::string templParamVal, unsigned int maxParamLength,
                                        int spacesFormatFlag = fSpacesAtEnd);
    /// The protocol of links: "PROTOCOL" of the format configuration in the
    /// working directory, else "https:".
    static std::string GetProtocol(void);

    // Configured parts of links, checked before use: a refused value is
    // said once a run as a warning.

    /// The value when it is "http:", "https:" or empty (links relative to
    /// the page's own protocol); else "https:".
    static std::string CheckedProtocol(const std::string& value);
    /// The value when it is a host name (letters, digits, "-", "_" and ".")
    /// with an optional ":" and port number, or empty; else empty.
    static std::string CheckedHost(const std::string& key, const std::string& value);
    /// The value when it holds no markup, blank or quote outside its
    /// "<@...@>" placeholders and names no scheme but http or https; else
    /// empty.
    static std::string CheckedUrl(const std::string& key, const std::string& value);

    // Link templates: a configured URL of a link type, else the built-in one

    /// Loads the format configuration (FMTCFG, else ".vornrc", each also
    /// under the VORN directory) unless one is loaded.
    static void InitConfig(void);
    /// The configured URL of a link type, its host filled; else the
    /// built-in template.  An index of -1 asks for none.
    static std::string GetURLFromRegistry(const std::string url_name, int index = -1);
    /// The built-in template with its protocol, or a text naming the
    /// missing key.
    static std::string GetURLDefault(const std::string url_name, int index = -1);
    /// "<@protocol@>" filled from the configuration, else "https:".
    static std::string MapProtocol(std::string url_link);

    /// Process-wide, filled on first use by the single formatting thread.
    static std::unique_ptr<CVornRegistry> m_Reg;
    static std::string m_Protocol;
    static bool m_geturl_debug_flag;

    // Sequence URLs; an empty result means the subject has no such link

    static int SetCustomLinksTypes(SSeqURLInfo* seqUrlInfo, int customLinkTypesInp);
    /// Cuts the accession at its first "." as a side effect.
    static bool IsWGSPattern(std::string& wgsAccession);
    static bool IsWGSAccession(std::string& wgsAccession, std::string& wgsProjName);
    static std::string BuildUserUrl(const TSeqIdList& ids, int taxid, std::string user_url,
                                    std::string database, bool db_is_na, std::string rid,
                                    int query_number, bool for_alignment);
    static std::string BuildHalvoUrl(const TSeqIdList& ids, std::string user_url);
    static std::string GetIDUrlGen(SSeqURLInfo* seqUrlInfo, const TSeqIdList& ids);
    static std::string GetIDUrlGen(SSeqURLInfo* seqUrlInfo, const objects::CSeq_id& id,
                                   objects::CScope& scope);
    static std::string GetIDUrl(SSeqURLInfo* seqUrlInfo, const TSeqIdList& ids);
    static std::string GetIDUrl(SSeqURLInfo* seqUrlInfo, const objects::CSeq_id& id,
                                objects::CScope& scope);

    // Redraw links of a web request and mixed databases

    /// Appends the formatting parameters of the request.
    static void BuildFormatQueryString(CCgiContext& ctx, std::string& cgi_query);
    /// The request's parameters in its order; a parameter whose change is
    /// empty is left out.
    static void BuildFormatQueryString(CCgiContext& ctx,
                                       std::map<std::string, std::string>& parameters_to_change,
                                       std::string& cgi_query);
    static bool IsMixedDatabase(CCgiContext& ctx);
    static bool IsMixedDatabase(const objects::CSeq_align_set& alnset, objects::CScope& scope,
                                ILinkoutDB* linkoutdb, const std::string& mv_build_name);

    // Link variants of a subject

    static std::string GetFullIDLink(SSeqURLInfo* seqUrlInfo, const TSeqIdList& ids);
    static std::string GetAlignedRegionsURL(SSeqURLInfo* seqUrlInfo, const objects::CSeq_id& id,
                                            objects::CScope& scope);
    static std::string GetFASTALinkURL(SSeqURLInfo* seqUrlInfo, const objects::CSeq_id& id,
                                       objects::CScope& scope);
    static std::string GetGraphiscLink(SSeqURLInfo* seqUrlInfo, bool hspLink = false);

    // Link lists and linkouts

    /// The id lists of the definition lines that have a linkout bit, by bit.
    typedef std::map<int, std::vector<TSeqIdList>> TLinkoutIdLists;

    static std::list<std::string> GetGiLinksList(SSeqURLInfo* seqUrlInfo, bool hspRange = false);
    static std::list<std::string> GetSeqLinksList(SSeqURLInfo* seqUrlInfo, bool hspRange = false);
    static std::list<std::string> GetCustomLinksList(SSeqURLInfo* seqUrlInfo,
                                                     const objects::CSeq_id& id,
                                                     objects::CScope& scope,
                                                     int customLinkTypes);
    static void GetBdlLinkoutInfo(const TSeqIdList& cur_id, TLinkoutIdLists& linkout_map,
                                  ILinkoutDB* linkoutdb, const std::string& mv_build_name);
    static void GetBdlLinkoutInfo(const std::list<CRef<objects::CTovin_def_line>>& bdl,
                                  TLinkoutIdLists& linkout_map, ILinkoutDB* linkoutdb,
                                  const std::string& mv_build_name);
    static std::list<std::string> GetLinkoutUrl(int linkout, const TSeqIdList& ids,
                                                const std::string& rid,
                                                const std::string& domain_rid,
                                                const std::string& search_term, bool is_na,
                                                int first_gi, bool structure_linkout_as_group,
                                                bool for_alignment, int cur_align,
                                                std::string preComputedResID);
    static std::list<std::string> GetFullLinkoutUrl(
        const std::list<CRef<objects::CTovin_def_line>>& bdl, const std::string& rid,
        const std::string& domain_rid, const std::string& search_term, bool is_na,
        bool structure_linkout_as_group, bool for_alignment, int cur_align,
        std::string& linkoutOrder, int taxid, std::string& database, int query_number,
        std::string& user_url, std::string& preComputedResID, ILinkoutDB* linkoutdb,
        const std::string& mv_build_name);
    static std::list<std::string> GetFullLinkoutUrl(
        const TSeqIdList& cur_id, const std::string& rid, const std::string& domain_rid,
        const std::string& search_term, bool is_na, bool structure_linkout_as_group,
        bool for_alignment, int cur_align, std::string& linkoutOrder, int taxid,
        std::string& database, int query_number, std::string& user_url,
        std::string& preComputedResID, ILinkoutDB* linkoutdb,
        const std::string& mv_build_name, bool getIdentProteins);

    // Database report and acknowledgements

    /// With `html` the database texts are written HTML-encoded.
    static void PrintDbReport(const std::vector<SDbInfo>& dbinfo_list, size_t line_length,
                              std::ostream& out, bool top = false, bool html = false);
    static void AcknowledgeTovinQuery(const objects::CBioseq& cbs, size_t line_len,
                                      std::ostream& out, bool believe_query, bool html,
                                      bool tabular = false, const std::string& rid = "");
    static void AcknowledgeTovinSubject(const objects::CBioseq& cbs, size_t line_len,
                                        std::ostream& out, bool believe_query, bool html,
                                        bool tabular = false);
    static void x_AcknowledgeTovinSequence(const objects::CBioseq& cbs, size_t line_len,
                                           std::ostream& out, bool believe_query, bool html,
                                           const std::string& label, bool tabular,
                                           const std::string& rid);
    static void GetTovinDbInfo(std::vector<SDbInfo>& retval, const std::string& tovin_db_name,
                               bool is_protein, int dbfilt_algorithm, bool is_remote = false);
    static void FillScanModeTovinDbInfo(std::vector<SDbInfo>& retval, bool is_protein,
                                        int numSeqs, Int8 numLetters, std::string& tag);
    static EDbType GetDbType(const objects::CSeq_align_set& actual_aln_list,
                             objects::CScope& scope);
    static int GetTaxidForSeqid(const objects::CSeq_id& id, objects::CScope& scope);
    static std::string GetGeneInfo(int giForGeneLookup);
    /// Process-wide, created by the first GetGeneInfo that needs it.
    static std::unique_ptr<CGeneInfoFileReader> m_GeneInfoReader;

    // Dense-diag alignments

    static CRef<objects::CSeq_align> CreateDensegFromDendiag(const objects::CSeq_align& aln);

    // Use-this-sequence lists

    static void GetUseThisSequence(const objects::CSeq_align& aln, std::list<TGi>& use_this_gi);
    static void GetUseThisSequence(const objects::CSeq_align& aln,
                                   std::list<std::string>& use_this_seq);
    static bool IsGiList(const std::list<std::string>& use_this_seq);
    static std::list<TGi> StringGiToNumGiList(const std::list<std::string>& use_this_seq);
    static bool MatchSeqInSeqList(TGi cur_gi, CRef<objects::CSeq_id>& seq_id,
                                  const std::list<std::string>& use_this_seq,
                                  bool* is_gi_list = 0);
    static TGi GetGiForSeqIdList(const TSeqIdList& ids);

    /// The gi of the first gi id, 0 when there is none.
    template <class TContainer>
    static TGi FindGi(const TContainer& ids)
    {
        for (const auto& id : ids) {
            if (id  &&  id->IsGi()) {
                return id->GetGi();
            }
        }
        return 0;
    }

    /// The first id of the choice, null when there is none.
    template <class TContainer>
    static CConstRef<objects::CSeq_id> GetSeq_idByType(const TContainer& ids,
                                                       objects::CSeq_id::E_Choice choice)
    {
        for (const auto& id : ids) {
            if (id  &&  id->Which() == choice) {
                return CConstRef<objects::CSeq_id>(id.GetPointer());
            }
        }
        return CConstRef<objects::CSeq_id>();
    }

    /// The element of the lowest score, the first among equals; null for
    /// an empty container or when every score is the largest int.
    template <class TContainer, class TScoreFunc>
    static typename TContainer::value_type FindBestChoice(const TContainer& container,
                                                         TScoreFunc score_func)
    {
        typename TContainer::value_type best{};
        int best_score = INT_MAX;
        for (const auto& item : container) {
            const int score = score_func(item);
            if (score < best_score) {
                best = item;
                best_score = score;
            }
        }
        return best;
    }

    // Display identifiers

    static std::string GetGnlID(const objects::CDbtag& dtg);
    static std::string GetLabel(CConstRef<objects::CSeq_id> id, bool withVersion = false);
    static std::string GetBareId(const objects::CSeq_id& id);
    static std::string GetSeqIdString(const TSeqIdList& ids, bool showLocalIds);
    static std::string GetSeqIdString(const objects::CBioseq& cbs, bool believe_local_id);
    static TGi GetDisplayIds(const std::list<CRef<objects::CTovin_def_line>>& bdl,
                             const objects::CSeq_id& aln_id, std::list<TGi>& use_this_gi);
    static CRef<objects::CSeq_id> GetDisplayIds(const objects::CBioseq_Handle& handle,
                                                const objects::CSeq_id& aln_id,
                                                std::list<std::string>& use_this_seq,
                                                TGi* gi = 0, int* tax_id = 0,
                                                std::string* label = 0);
    static CRef<objects::CSeq_id> GetDisplayIds(const objects::CBioseq_Handle& handle,
                                                const objects::CSeq_id& aln_id,
                                                std::list<TGi>& use_this_gi, TGi& gi,
                                                int& tax_id);
    static CRef<objects::CSeq_id> GetDisplayIds(const objects::CBioseq_Handle& handle,
                                                const objects::CSeq_id& aln_id,
                                                std::list<TGi>& use_this_gi, TGi& gi);

    // Coverage, lengths and identity

    static int GetMasterCoverage(const objects::CSeq_align_set& alnset);
    static CRange<TSeqPos> GetSeqAlignCoverageParams(const objects::CSeq_align_set& alnset,
                                                     int* master_covered_length,
                                                     bool* flip);
    static int GetUniqSeqCoverage(objects::CSeq_align_set& alnset);
    static void GetAlignLengths(objects::CAlnVec& salv, int& align_length, int& num_gaps,
                                int& num_gap_opens);
    static int GetAlignmentLength(const objects::CSeq_align& aln, bool do_translation);
    static double GetPercentIdentity(const objects::CSeq_align& aln, objects::CScope& scope,
                                     bool do_translation);

    // Named scores

    static void GetAlnScores(const objects::CSeq_align& aln, int& score, double& bits,
                             double& evalue, int& sum_n, int& num_ident,
                             std::list<TGi>& use_this_gi, int& comp_adj_method);
    static void GetAlnScores(const objects::CSeq_align& aln, int& score, double& bits,
                             double& evalue, int& sum_n, int& num_ident,
                             std::list<TGi>& use_this_gi);
    static void GetAlnScores(const objects::CSeq_align& aln, int& score, double& bits,
                             double& evalue, int& sum_n, int& num_ident,
                             std::list<std::string>& use_this_seq, int& comp_adj_method);
    static void GetAlnScores(const objects::CSeq_align& aln, int& score, double& bits,
                             double& evalue, int& sum_n, int& num_ident,
                             std::list<std::string>& use_this_seq);
    static SSeqAlignSetCalcParams* GetSeqAlignCalcParams(const objects::CSeq_align& aln);
    static SSeqAlignSetCalcParams* GetSeqAlignSetCalcParams(
        const objects::CSeq_align_set& aln, int query_length, bool do_translation);
    static SSeqAlignSetCalcParams* GetSeqAlignSetCalcParamsFromASN(
        const objects::CSeq_align_set& alnSet);

    // Cutting, filtering and regrouping alignment sets

    typedef std::list<CRef<objects::CSeq_align_set>> THitList;
    typedef std::map<std::string, CRef<objects::CSeq_align_set>> THitMap;

    /// Orders by start on the master (row 0), then by e-value, smaller
    /// first; for a stable sort.
    static bool SortHspByMasterStartAscending(const CRef<objects::CSeq_align>& info1,
                                              const CRef<objects::CSeq_align>& info2);

    // Orders of HSPs and hits: each predicate says whether its first
    // argument comes first, for the stable sort of a list.
    static bool SortHspByScoreDescending(const CRef<objects::CSeq_align>& info1,
                                         const CRef<objects::CSeq_align>& info2);
    static bool SortHspBySubjectStartAscending(const CRef<objects::CSeq_align>& info1,
                                               const CRef<objects::CSeq_align>& info2);
    static bool SortHspByPercentIdentityDescending(const CRef<objects::CSeq_align>& info1,
                                                   const CRef<objects::CSeq_align>& info2);
    static bool SortHitByTotalScoreDescending(const CRef<objects::CSeq_align_set>& info1,
                                              const CRef<objects::CSeq_align_set>& info2);
    /// Sorts the HSPs of both hits by score first.
    static bool SortHitByScoreDescending(const CRef<objects::CSeq_align_set>& info1,
                                         const CRef<objects::CSeq_align_set>& info2);
    /// Sorts the HSPs of both hits by master start first.
    static bool SortHitByMasterStartAscending(const CRef<objects::CSeq_align_set>& info1,
                                              const CRef<objects::CSeq_align_set>& info2);
    /// Sorts the HSPs of both hits by identity first.
    static bool SortHitByPercentIdentityDescendingEx(const CRef<objects::CSeq_align_set>& info1,
                                                     const CRef<objects::CSeq_align_set>& info2);
    static bool SortHitByMasterCoverageDescending(const CRef<objects::CSeq_align_set>& info1,
                                                  const CRef<objects::CSeq_align_set>& info2);

    static void SortHitByPercentIdentityDescending(THitList& seqalign_hit_list,
                                                   bool do_translation);
    static void SortHitByMolecularType(THitList& seqalign_hit_list, objects::CScope& scope,
                                       ILinkoutDB* linkoutdb,
                                       const std::string& mv_build_name);
    /// Method 1 genomic sequences last, 2 summed score, 3 identity; any
    /// other leaves the order.
    static void SortHit(THitList& seqalign_hit_list, bool do_translation,
                        objects::CScope& scope, int sort_method, ILinkoutDB* linkoutdb,
                        const std::string& mv_build_name);
    /// The set itself when no order is asked for, else a new set.
    static CRef<objects::CSeq_align_set> SortSeqalignForSortableFormat(
        CCgiContext& ctx, objects::CScope& scope, objects::CSeq_align_set& aln_set,
        bool nuc_protein, int db_order, int hit_order, int hsp_order,
        ILinkoutDB* linkoutdb, const std::string& mv_build_name);
    static void PruneSeqalign(const objects::CSeq_align_set& source_aln,
                              objects::CSeq_align_set& new_aln, unsigned int num);
    static void PruneSeqalignAll(const objects::CSeq_align_set& source_aln,
                                 objects::CSeq_align_set& new_aln, unsigned int number);
    static int GetSubjectsNumber(const objects::CSeq_align_set& source_aln, unsigned int num);
    static CRef<objects::CSeq_align_set> LimitSeqalignByHsps(objects::CSeq_align_set& source_aln,
                                                             int maxAligns, int maxHsps);
    static CRef<objects::CSeq_align_set> ExtractQuerySeqAlign(
        CRef<objects::CSeq_align_set>& source_aln, int queryNumber);
    static CRef<objects::CSeq_align_set> FilterSeqalignByEval(
        objects::CSeq_align_set& source_aln, double evalueLow, double evalueHigh);
    static CRef<objects::CSeq_align_set> FilterSeqalignByPercentIdent(
        objects::CSeq_align_set& source_aln, double percentIdentLow, double percentIdentHigh);
    static CRef<objects::CSeq_align_set> FilterSeqalignByScoreParams(
        objects::CSeq_align_set& source_aln, double evalueLow, double evalueHigh,
        double percentIdentLow, double percentIdentHigh);
    static CRef<objects::CSeq_align_set> HitListToHspList(THitList& source);
    static void HspListToHitList(THitList& target, const objects::CSeq_align_set& source);
    static THitMap HspListToHitMap(std::vector<std::string> seqIdList,
                                   const objects::CSeq_align_set& source);
    static void ExtractSeqAlignForSeqList(CRef<objects::CSeq_align_set>& all_aln_set,
                                          std::string alignSeqList);
    static void ExtractSeqalignSetFromDiscSegs(objects::CSeq_align_set& target,
                                               const objects::CSeq_align_set& source);
    static void SplitSeqalignByMolecularType(
        std::vector<CRef<objects::CSeq_align_set>>& target, int sort_method,
        const objects::CSeq_align_set& source, objects::CScope& scope,
        ILinkoutDB* linkoutdb, const std::string& mv_build_name);

private:
    CAlignFormatUtil(void) = delete;
};

/// Orders hits with the genomic bit of their subject's linkouts last.
class CSortHitByMolecularTypeEx
{
public:
    CSortHitByMolecularTypeEx(ILinkoutDB* linkoutdb, const std::string& mv_build_name)
        : m_LinkoutDB(linkoutdb), m_MapViewerBuildName(mv_build_name)
    {
    }
    bool operator()(const CRef<objects::CSeq_align_set>& info1,
                    const CRef<objects::CSeq_align_set>& info2) const;

private:
    int x_GenomicBit(const objects::CSeq_align_set& hit) const;

    ILinkoutDB* m_LinkoutDB;
    std::string m_MapViewerBuildName;
};

// Templates shared by the link builders
extern const std::string kLinkDivTranscriptClusters;
extern const std::string kLinkDivStructure;
extern const std::string kLinkDivExpression;
extern const std::string kLinkDivGene;
extern const std::string kLinkDivBioassay;
extern const std::string kLinkDivGenomicContext;
extern const std::string kLinkDivGenomicSequence;
extern const std::string kLinkDivIdenticalProteins;
extern const std::string kGenomeMapUrlTemplate;
extern const std::string kUserUrlLinkTemplate;
extern const std::string kGraphicViewTracks;

} // namespace align_format
} // namespace vorn

#endif
