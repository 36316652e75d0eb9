#ifndef ALGO_TOVIN_API___IGTOVIN__HPP
#define ALGO_TOVIN_API___IGTOVIN__HPP

/// @file igtovin.hpp
/// The immunoglobulin search's settings, the annotation it gives a query
/// and its per-query results, as the reports read them.

#include <algo/tovin/api/local_db_adapter.hpp>
#include <algo/tovin/api/tovin_results.hpp>
#include <corelib/vornobj.hpp>

#include <string>
#include <vector>

namespace vorn {
namespace tovin {


/// Settings of the immunoglobulin and T-cell-receptor search, with its
/// germline databases.
class CIgTovinOptions : public CObject
{
public:
    bool        m_ProteinSearch = false;
    std::string m_Organism;
    std::string m_DomainSystem;
    std::string m_ReceptorType;
    int         m_MinDMatches = 0;
    int         m_DMismatchPenalty = 0;
    int         m_JMismatchPenalty = 0;
    std::string m_AuxDataFile;
    std::string m_InternalDataDir;
    /// V, D and J germline subjects, then the V annotation database.
    CRef<tovin::CLocalDbAdapter> m_GermlineDb[4];
    int         m_NumAlignments[3] = {0, 0, 0};
    bool        m_FocusOnV = false;
    bool        m_ShowTranslation = false;
    bool        m_ExtendAlign5End = false;
    int         m_MinVLength = 0;
    int         m_MinJLength = 0;
    bool        m_AllowVdjOverlap = false;

    ~CIgTovinOptions(void) override;
};

/// Where the germline genes and the framework and complementarity-
/// determining regions lie on one query.  Every position is 0-based on the
/// query (or on the top V gene for the germline domains); -1 means "not
/// found".  A gene's end is one past its last position; a domain's end is
/// its last position.
class CIgAnnotation : public CObject
{
public:
    enum EGene { eV = 0, eD = 1, eJ = 2 };

    /// The query was found on the minus strand of a V gene.
    bool m_MinusStrand = false;
    /// Top V, D and J gene ids; several equal matches are comma-separated.
    std::vector<std::string> m_TopGeneIds = std::vector<std::string>(3);
    /// Chain type of each alignment, in the alignments' order.
    std::vector<std::string> m_HitChainTypes;
    /// Chain type of the query.
    std::string m_QueryChainType;
    /// Start and end of V, D and J.
    int m_GeneRanges[6] = {-1, -1, -1, -1, -1, -1};
    /// Frame start, the V gene's frame position, the J gene's frame position.
    int m_FramePositions[3] = {-1, -1, -1};
    /// Start and last position of FR1, CDR1, FR2, CDR2, FR3 and the V part
    /// of CDR3 on the query.
    int m_QueryDomains[12] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    /// Start and last position of FR1 to FR3 on the top V gene.
    int m_GermlineDomains[10] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    /// Start and last position of the whole CDR3.
    int m_Cdr3Start = -1;
    int m_Cdr3End = -1;

    int GeneStart(EGene gene) const { return m_GeneRanges[2 * gene]; }
    int GeneEnd(EGene gene) const { return m_GeneRanges[2 * gene + 1]; }
};

/// One query's results of the immunoglobulin search.
class CIgTovinResults : public CSearchResults
{
public:
    CIgTovinResults(CConstRef<objects::CSeq_id> query, CRef<objects::CSeq_align_set> align,
                    const TQueryMessages& errs, CRef<CTovinAncillaryData> ancillary_data,
                    CRef<CIgAnnotation> annotation)
        : CSearchResults(query, align, errs, ancillary_data, nullptr, std::string(), nullptr),
          m_Annotation(annotation)
    {
    }

    CIgAnnotation& SetIgAnnotation(void) { return *m_Annotation; }
    const CIgAnnotation& GetIgAnnotation(void) const { return *m_Annotation; }

private:
    CRef<CIgAnnotation> m_Annotation;
};

} // namespace tovin
} // namespace vorn

#endif
