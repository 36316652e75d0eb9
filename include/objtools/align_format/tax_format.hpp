#ifndef OBJTOOLS_ALIGN_FORMAT___TAX_FORMAT__HPP
#define OBJTOOLS_ALIGN_FORMAT___TAX_FORMAT__HPP

/// @file tax_format.hpp
/// The organism report: the database sequences one query hit, grouped by
/// the organism of each sequence; and, from the taxonomy service, the
/// lineage and taxonomy reports over the tree of those organisms.

#include <corelib/vornobj.hpp>
#include <corelib/vornreg.hpp>
#include <objects/seqalign/Seq_align_set.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/taxon1/taxon1.hpp>
#include <objects/tovindl/Tovin_def_line.hpp>
#include <objmgr/bioseq_handle.hpp>
#include <objmgr/scope.hpp>

#include <deque>
#include <fstream>
#include <list>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace vorn {
namespace align_format {

class CTaxFormat
{
public:
    enum EDisplayOption {
        eHtml = 0,
        eText = 1
    };

    /// One hit line: a database sequence, or one definition line of it.
    struct SSeqInfo {
        int taxid = 0;
        int gi = 0;
        CConstRef<objects::CSeq_id> seqId;
        std::string label;
        std::string title;
        std::string bitScore;
        std::string evalue;
        int displayGi = 0;
    };

    /// One organism.
    struct STaxInfo {
        int taxid = 0;
        std::string commonName;
        std::string scientificName;
        std::string tovinName;
        int tovinNameTaxid = 0;
        std::vector<SSeqInfo*> seqInfoList;
        std::string giList;
        std::string accList;
        std::string taxidList;
        unsigned int numChildren = 0;
        unsigned int depth = 0;
        std::vector<int> lineage;
        unsigned int numHits = 0;
        unsigned int numOrgs = 0;
    };

    struct SResultTaxInfo {
        std::vector<int> orderedTaxids;
        std::map<int, STaxInfo> seqTaxInfoMap;
    };

    /// The kept nodes of the taxonomy tree.
    struct STreeTaxInfo {
        std::vector<int> orderedTaxids;
        std::map<int, STaxInfo> seqTaxInfoMap;
    };

    struct SReportTemplates {
        std::string nameLinkTmpl;
        std::string orgTableTmpl;
        std::string orgHeaderTmpl;
        std::string orgTableHeaderTmpl;
        std::string orgRowTmpl;
        std::string seqListInputTmpl;
        std::string lineageTableTmpl;
        std::string lineageHeaderTmpl;
        std::string lineageTableHeaderTmpl;
        std::string lineageRowTmpl;
        std::string taxTableTmpl;
        std::string taxHeaderTmpl;
        std::string taxTableHeaderTmpl;
        std::string taxRowTmpl;
    };

    /// A line length below 100 is taken as 100.
    CTaxFormat(const objects::CSeq_align_set& seqalign, objects::CScope& scope,
               unsigned int displayOption, bool connectToTaxServer, unsigned int lineLength);
    ~CTaxFormat(void);

    CTaxFormat(const CTaxFormat&) = delete;
    CTaxFormat& operator=(const CTaxFormat&) = delete;

    void DisplayOrgReport(std::ostream& out);
    /// The shared lineage of the organisms, then one row per organism.
    void DisplayLineageReport(std::ostream& out);
    /// One row per kept tree node, indented by depth.
    void DisplayTaxonomyReport(std::ostream& out);

    /// taxid is a result organism with at least one hit line.
    bool isTaxidInAlign(int taxid);

    /// Subjects left out of the report, by the reason: how many, and the
    /// id of the first. The owner says them once for a whole run, where
    /// one reason may recur at every hit of every query.
    struct SLeftOut {
        size_t count = 0;
        std::string first;
    };
    typedef std::map<std::string, SLeftOut> TLeftOut;
    const TLeftOut& GetLeftOut(void) const { return m_LeftOut; }
    /// The subjects of `more` counted into `total`.
    static void AddLeftOut(TLeftOut& total, const TLeftOut& more);
    /// One warning per reason, with its count; `left_out` is emptied.
    static void PostLeftOut(TLeftOut& left_out);

private:
    void x_InitTaxClient(void);
    void x_LoadTaxTree(void);
    void x_InitOrgTaxMetaData(void);
    void x_InitLineageMetaData(void);
    void x_InitTaxReport(void);
    void x_InitLineageReport(void);
    void x_PrintTaxInfo(const std::vector<int>& taxids, const std::string& heading);
    void x_PrintLineage(void);
    void x_InitTaxInfoMap(void);
    SSeqInfo* x_FillTaxDispParams(const objects::CTovin_def_line& bdl,
                                  const objects::CBioseq_Handle& bsp_handle, double bits,
                                  double evalue, std::list<std::string>& use_this_seq);
    SSeqInfo* x_FillTaxDispParams(const objects::CBioseq_Handle& bsp_handle, double bits,
                                  double evalue);
    void x_InitTovinDBTaxInfo(SSeqInfo* seqInfo);
    void x_InitTovinNameTaxInfo(STaxInfo& taxInfo);
    void x_InitTextFormatInfo(SSeqInfo* seqInfo);
    std::string x_Encoded(const std::string& text) const;
    std::string x_MapSeqTemplate(std::string seqTemplate, SSeqInfo* seqInfo);
    std::string x_MapSeqTemplate(std::string seqTemplate, STaxInfo& taxInfo);
    std::string x_MapTaxInfoTemplate(std::string tableRowTemplate, STaxInfo seqsForTaxID,
                                     unsigned int depth);

    CConstRef<objects::CSeq_align_set> m_SeqAlignSet;
    objects::CScope& m_Scope;
    std::unique_ptr<SResultTaxInfo> m_ResTaxInfo;
    std::string m_Rid;
    std::unique_ptr<SReportTemplates> m_Templates;
    std::unique_ptr<std::ifstream> m_ConfigFile;
    std::unique_ptr<CVornRegistry> m_ConfigRegistry;
    std::string m_TaxBrowserURL;
    std::unique_ptr<objects::CTaxon1> m_TaxClient;
    bool m_Debug = false;
    unsigned int m_DisplayOption;
    bool m_ConnectToTaxServer;
    bool m_TaxTreeLoaded = false;
    CRef<objects::ITreeIterator> m_TreeIterator;
    std::unique_ptr<STreeTaxInfo> m_TreeTaxInfo;
    std::list<STaxInfo> m_LineageList;
    std::vector<int> m_RefLineage;
    unsigned int m_MaxAccLength = 0;
    unsigned int m_MaxDescrLength = 0;
    unsigned int m_MaxScoreLength = 0;
    unsigned int m_MaxEvalueLength = 0;
    unsigned int m_LineLength;
    std::string m_Protocol;
    TLeftOut m_LeftOut;
};

/// Walks the tree from the leaves up and keeps the leaves, the nodes with
/// hit lines of their own and the nodes where two counted children meet.
class CUpwardTreeFiller : public objects::ITreeIterator::I4Each
{
public:
    CUpwardTreeFiller(const std::map<int, CTaxFormat::STaxInfo>& seqTaxInfoMap, bool debug)
        : m_SeqTaxInfoMap(seqTaxInfoMap), m_TreeTaxInfo(new CTaxFormat::STreeTaxInfo),
          m_Debug(debug)
    {
    }
    ~CUpwardTreeFiller(void) override;

    objects::ITreeIterator::EAction LevelBegin(const objects::ITaxon1Node* node) override;
    objects::ITreeIterator::EAction Execute(const objects::ITaxon1Node* node) override;
    objects::ITreeIterator::EAction LevelEnd(const objects::ITaxon1Node* node) override;

    /// The tree data; the caller owns it from now on.
    CTaxFormat::STreeTaxInfo* GetTreeTaxInfo(void) { return m_TreeTaxInfo.release(); }

private:
    CTaxFormat::STaxInfo* x_InitTaxInfo(const objects::ITaxon1Node* node);
    void x_InitTreeTaxInfo(void);
    void x_Trace(const char* event) const;

    std::map<int, CTaxFormat::STaxInfo> m_SeqTaxInfoMap;
    std::unique_ptr<CTaxFormat::STreeTaxInfo> m_TreeTaxInfo;
    CTaxFormat::STaxInfo* m_Curr = nullptr;
    std::deque<CTaxFormat::STaxInfo*> m_Nodes;
    bool m_Debug;
};

/// Walks the tree from the root down and gives every kept node its depth
/// and the ids of its kept ancestors.
class CDownwardTreeFiller : public objects::ITreeIterator::I4Each
{
public:
    CDownwardTreeFiller(std::map<int, CTaxFormat::STaxInfo>* seqTaxInfoMap, bool debug)
        : m_TreeTaxInfoMap(seqTaxInfoMap), m_Debug(debug)
    {
    }

    objects::ITreeIterator::EAction LevelBegin(const objects::ITaxon1Node* node) override;
    objects::ITreeIterator::EAction Execute(const objects::ITaxon1Node* node) override;
    objects::ITreeIterator::EAction LevelEnd(const objects::ITaxon1Node* node) override;

private:
    bool x_IsKept(const objects::ITaxon1Node* node) const;
    void x_Trace(const char* event, const objects::ITaxon1Node* node) const;

    std::map<int, CTaxFormat::STaxInfo>* m_TreeTaxInfoMap;
    int m_Depth = 0;
    std::vector<int> m_Lineage;
    bool m_Debug;
};

}  // namespace align_format
}  // namespace vorn

#endif
