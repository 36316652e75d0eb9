/*
 * Ties each query's location to the scope it is looked up in, its masks and its genetic code, and
 * keeps such queries in the order they were added. The batch holds counted references, and its
 * indexed getters forward to the query object. A query may therefore sit in several batches at
 * once, and masks set through one of them show in the others.
 */
#ifndef ALGO_TOVIN_TOVININPUT___TOVIN_QUERY_VECTOR__HPP
#define ALGO_TOVIN_TOVININPUT___TOVIN_QUERY_VECTOR__HPP

/// @file tovin_query_vector.hpp
/// A batch of queries as read: each a location in a scope with its masks.

// Counted scope references need the parts a scope holds complete.
#include <objmgr/impl/scope_info.hpp>
#include <objmgr/scope.hpp>
#include <objects/seq/seq_loc_info.hpp>
#include <objects/seqloc/Seq_loc.hpp>
#include <corelib/vornobj.hpp>
#include <vector>

namespace vorn {
namespace tovin {

class CTovinSearchQuery : public CObject
{
public:
    // Keeps references to the caller's location and scope, so a later change to either shows here,
    // while the masks are copied. Without further arguments the query has no masks and genetic
    // code 1.
    CTovinSearchQuery(const objects::CSeq_loc& seqloc, objects::CScope& scope,
                      const objects::TMaskedQueryRegions& masks =
                          objects::TMaskedQueryRegions(),
                      Uint4 genetic_code_id = 1)
        : m_SeqLoc(&seqloc), m_Scope(&scope), m_Masks(masks),
          m_GeneticCodeId(genetic_code_id) {}

    CConstRef<objects::CSeq_loc> GetSeqLoc(void) const { return m_SeqLoc; }
    CRef<objects::CScope> GetScope(void) const { return m_Scope; }
    const objects::TMaskedQueryRegions& GetMaskedRegions(void) const { return m_Masks; }
    void SetMaskedRegions(const objects::TMaskedQueryRegions& masks) { m_Masks = masks; }
    Uint4 GetGeneticCodeId(void) const { return m_GeneticCodeId; }
    void SetGeneticCodeId(Uint4 id) { m_GeneticCodeId = id; }

private:
    CConstRef<objects::CSeq_loc> m_SeqLoc;
    CRef<objects::CScope>        m_Scope;
    objects::TMaskedQueryRegions m_Masks;
    Uint4                        m_GeneticCodeId;
};

class CTovinQueryVector : public CObject
{
public:
    typedef std::vector<CRef<CTovinSearchQuery>> TQueries;

    // The reference is stored without a test and the forwarding getters dereference it, so a null
    // query must not be added.
    void AddQuery(CRef<CTovinSearchQuery> query) { m_Queries.push_back(query); }
    size_t Size(void) const { return m_Queries.size(); }
    bool Empty(void) const { return m_Queries.empty(); }

    /// Indexes are checked: std::out_of_range past the last query.
    CRef<CTovinSearchQuery> GetQuery(size_t i) const { return m_Queries.at(i); }
    CConstRef<objects::CSeq_loc> GetSeqLoc(size_t i) const
    {
        return m_Queries.at(i)->GetSeqLoc();
    }
    CRef<objects::CScope> GetScope(size_t i) const { return m_Queries.at(i)->GetScope(); }
    const objects::TMaskedQueryRegions& GetMaskedRegions(size_t i) const
    {
        return m_Queries.at(i)->GetMaskedRegions();
    }
    // Replaces the query's masks instead of adding to them; to extend them, read the present ones
    // first and pass the combined set.
    void SetMaskedRegions(size_t i, const objects::TMaskedQueryRegions& masks)
    {
        m_Queries.at(i)->SetMaskedRegions(masks);
    }

private:
    TQueries m_Queries;
};

} // namespace tovin
} // namespace vorn

#endif
