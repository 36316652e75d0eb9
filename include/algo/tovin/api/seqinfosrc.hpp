/*
 * Lets calling code ask about a subject sequence without knowing where it is stored. The interface
 * takes an ordinal in its const lookups, and three classes answer from a sequence database, a
 * vector of locations or raw Bioseqs. Each gets its backing store at construction. An ordinal has
 * meaning only for the store it came from, so a source must present the same subjects in the same
 * order as the search that produced the index.
 */
#ifndef ALGO_TOVIN_API___SEQINFOSRC__HPP
#define ALGO_TOVIN_API___SEQINFOSRC__HPP

/// @file seqinfosrc.hpp
/// Subject ids, locations, lengths and masks by ordinal id.

#include <algo/tovin/api/bioseq_set_source.hpp>
#include <algo/tovin/api/sseqloc.hpp>
#include <objects/seq/seq_loc_info.hpp>
#include <objects/seqset/Bioseq_set.hpp>
#include <objtools/tovin/seqdb_reader/seqdb.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqloc/Seq_loc.hpp>
#include <objects/seqloc/seq_pos.hpp>
#include <corelib/vornobj.hpp>

#include <list>
#include <string>
#include <vector>

namespace vorn {
namespace tovin {

// An alias, not a new type: the compiler will not notice query masks passed where subject masks
// are meant.
typedef objects::TMaskedQueryRegions TMaskedSubjRegions;

class ITovinSeqInfoSrc : public CObject
{
public:
    // A list, since one sequence can carry several ids. The list belongs to the caller, but its
    // elements are counted references, so the id objects may be shared.
    virtual std::list<CRef<objects::CSeq_id>> GetId(Uint4 index) const = 0;
    virtual CConstRef<objects::CSeq_loc> GetSeqLoc(Uint4 index) const = 0;
    virtual Uint4 GetLength(Uint4 index) const = 0;
    virtual size_t Size(void) const = 0;
    virtual bool HasGiList(void) const = 0;
    virtual bool GetMasks(Uint4 index, const TSeqRange& target,
                          TMaskedSubjRegions& retval) const = 0;
    // Both forms are pure, so an implementation supplies the two together. Declaring just one in a
    // derived class would also hide the other from calls through that class.
    virtual bool GetMasks(Uint4 index, const std::vector<TSeqRange>& targets,
                          TMaskedSubjRegions& retval) const = 0;
    virtual bool CanReturnPartialSequence(void) const = 0;
};

/// Over a sequence database; subject masks stay off until an algorithm id
/// is set.
class CSeqDbSeqInfoSrc : public ITovinSeqInfoSrc
{
public:
    // The raw pointer ends up in the counted reference m_SeqDb, so the reader object lives at
    // least as long as this source.
    explicit CSeqDbSeqInfoSrc(CSeqDB* seqdb);
    CSeqDbSeqInfoSrc(const std::string& dbname, bool is_protein);
    ~CSeqDbSeqInfoSrc(void) override;

    std::list<CRef<objects::CSeq_id>> GetId(Uint4 index) const override;
    CConstRef<objects::CSeq_loc> GetSeqLoc(Uint4 index) const override;
    Uint4 GetLength(Uint4 index) const override;
    size_t Size(void) const override;
    bool HasGiList(void) const override;
    bool GetMasks(Uint4 index, const TSeqRange& target,
                  TMaskedSubjRegions& retval) const override;
    bool GetMasks(Uint4 index, const std::vector<TSeqRange>& targets,
                  TMaskedSubjRegions& retval) const override;
    bool CanReturnPartialSequence(void) const override;

    // Neither constructor takes the id, so call this before GetMasks when masks are wanted. The id
    // is a plain int without a lock; set it before other threads use the source.
    void SetFilteringAlgorithmId(int algo_id);

private:
    CRef<CSeqDB> m_SeqDb;
    int m_FilteringAlgoId;
};

/// Over locations in scopes; the vector is copied, the objects shared.
class CSeqVecSeqInfoSrc : public ITovinSeqInfoSrc
{
public:
    // If the caller passes three locations and later appends a fourth, m_SeqVec still holds three.
    // A change made inside one of the shared objects does show through.
    explicit CSeqVecSeqInfoSrc(const TSeqLocVector& seqv);
    ~CSeqVecSeqInfoSrc(void) override;

    std::list<CRef<objects::CSeq_id>> GetId(Uint4 index) const override;
    CConstRef<objects::CSeq_loc> GetSeqLoc(Uint4 index) const override;
    Uint4 GetLength(Uint4 index) const override;
    size_t Size(void) const override;
    bool HasGiList(void) const override;
    bool GetMasks(Uint4 index, const TSeqRange& target,
                  TMaskedSubjRegions& retval) const override;
    bool GetMasks(Uint4 index, const std::vector<TSeqRange>& targets,
                  TMaskedSubjRegions& retval) const override;
    bool CanReturnPartialSequence(void) const override;

private:
    // Ordinals are positions in this vector, so two locations on the same sequence count as two
    // subjects.
    TSeqLocVector m_SeqVec;
};

/// Over raw Bioseqs, without masks.
class CBioseqSeqInfoSrc : public ITovinSeqInfoSrc
{
public:
    CBioseqSeqInfoSrc(const objects::CBioseq_set& bss, bool is_prot);
    // A single Bioseq acts as a set of one, its only ordinal being 0.
    CBioseqSeqInfoSrc(const objects::CBioseq& bioseq, bool is_prot);
    ~CBioseqSeqInfoSrc(void) override;

    std::list<CRef<objects::CSeq_id>> GetId(Uint4 index) const override;
    CConstRef<objects::CSeq_loc> GetSeqLoc(Uint4 index) const override;
    Uint4 GetLength(Uint4 index) const override;
    size_t Size(void) const override;
    bool HasGiList(void) const override;
    // Present because the interface demands it, although this source has no masks to give.
    bool GetMasks(Uint4 index, const TSeqRange& target,
                  TMaskedSubjRegions& retval) const override;
    bool GetMasks(Uint4 index, const std::vector<TSeqRange>& targets,
                  TMaskedSubjRegions& retval) const override;
    bool CanReturnPartialSequence(void) const override;

private:
    CTovinQuerySourceBioseqSet m_DataSource;
};

}  // namespace tovin
}  // namespace vorn

#endif
