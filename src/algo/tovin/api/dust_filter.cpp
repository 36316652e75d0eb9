// The DUST query filter: DUST intervals mapped onto the query location and
// merged with the query's own mask.

#include <algo/dust/symdust.hpp>
#include <algo/tovin/api/dust_filter.hpp>
#include <algo/tovin/api/mask_locations.hpp>
#include <algo/tovin/api/tovin_options.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objmgr/seq_loc_mapper.hpp>
#include <objmgr/seq_vector.hpp>
#include <objmgr/util/sequence.hpp>
#include <corelib/vorndiag.hpp>

namespace vorn {
namespace tovin {

using namespace objects;

namespace {

// Both ways of building the merged mask, with and without an existing mask, pass this one value,
// so ranges are combined by the same rules in either case.
const int kMergeFlags = 0x2F;

/// Drops the object manager's posts about mapped ranges while it lives and
/// puts the caller's post filter back on every way out.
class CDustPostFilter
{
public:
    // The current filter text has to be read in the initializer list, before the body installs the
    // new one; read afterwards, it would save the replacement and the destructor would restore
    // nothing.
    CDustPostFilter(void) : m_Previous(GetDiagFilterText(eDiagFilter_Post))
    {
        SetDiagFilter(eDiagFilter_Post, "!(1305.31)");
    }
    ~CDustPostFilter(void)
    {
        // An exception that leaves a destructor ends the program, so a failed restore is swallowed
        // here.
        try {
            SetDiagFilter(eDiagFilter_Post, m_Previous.c_str());
        } catch (...) {
        }
    }

private:
    std::string m_Previous;
};

// Runs DUST over the query letters, moves the hits into the coordinates of seqloc and unites them
// with mask, which is both input and output. If DUST finds nothing, mask stays exactly as it came;
// if the union is empty, it becomes null; otherwise it is replaced by a packed-int location. An
// empty seqloc, scope or query_id throws.
void s_CombineDustMasksWithUserProvidedMasks(const CSeqVector& data,
                                             CConstRef<CSeq_loc> seqloc,
                                             CRef<CScope> scope, CRef<CSeq_id> query_id,
                                             CRef<CSeq_loc>& mask, Uint4 level, Uint4 window,
                                             Uint4 linker)
{
    if (seqloc.Empty() || scope.Empty() || query_id.Empty())
        CObject::ThrowNullPointerException();

    CSymDustMasker duster(level, window, linker);
    CRef<CPacked_seqint> ints = duster.GetMaskedInts(*query_id, data);
    if (ints->Get().empty())
        return;

    // The DUST intervals count from the first letter of data, not from the start of the underlying
    // sequence. They carry query_id only so that the mapper can match them.
    CSeq_loc dust_loc;
    for (const CRef<CSeq_interval>& itv : ints->Get()) {
        CSeq_loc part;
        part.SetInt().SetId().Assign(*query_id);
        part.SetInt().SetFrom(itv->GetFrom());
        part.SetInt().SetTo(itv->GetTo());
        dust_loc.Add(part);
    }

    // Must be created before the mapper and lives until the function returns, so posts from
    // building the mapper and from mapping are both covered.
    CDustPostFilter filter;
    CSeq_loc whole;
    whole.SetWhole().Assign(*query_id);
    // Position 0 of the whole location lands on the first base of seqloc. With a plus-strand
    // seqloc of 100..199, a DUST interval 5..14 comes out as 105..114.
    CSeq_loc_Mapper mapper(whole, *seqloc, scope.GetPointer());
    CRef<CSeq_loc> mapped = mapper.Map(dust_loc);

    CRef<CSeq_loc> merged;
    // A missing mask and one of the Null kind are treated alike: the mapped DUST ranges are merged
    // among themselves.
    if (mask.NotEmpty() && !mask->IsNull())
        merged = mask->Add(*mapped, kMergeFlags, nullptr);
    else
        merged = mapped->Merge(kMergeFlags, nullptr);

    if (merged->IsNull() || merged->IsEmpty()) {
        mask.Reset();
        return;
    }
    if (merged->IsWhole()) {
        // The length is taken while merged still holds the whole location, since the next line
        // replaces that object. Ends are inclusive, so a length of 500 gives 0..499.
        const TSeqPos length = sequence::GetLength(*merged, scope.GetPointer());
        merged.Reset(new CSeq_loc);
        merged->SetInt().SetId().Assign(*query_id);
        merged->SetInt().SetFrom(0);
        merged->SetInt().SetTo(length - 1);
    }
    merged->ChangeToPackedInt();
    mask = merged;
}

// Returns a separate copy of the location's id, or an empty reference when GetId finds no single
// id. The combining function turns that empty reference into an exception.
CRef<CSeq_id> s_QueryId(const CSeq_loc& loc)
{
    const CSeq_id* id = loc.GetId();
    if (id == nullptr)
        return CRef<CSeq_id>();
    CRef<CSeq_id> copy(new CSeq_id);
    copy->Assign(*id);
    return copy;
}

}  // namespace

// Updates the mask of each query in place. A query without a location or scope throws, and the
// queries before it have then already been updated.
void Tovin_FindDustFilterLoc(TSeqLocVector& queries, Uint4 level, Uint4 window, Uint4 linker)
{
    for (SSeqLoc& query : queries) {
        if (query.seqloc.Empty() || query.scope.Empty())
            CObject::ThrowNullPointerException();
        CSeqVector data(*query.seqloc, *query.scope, CBioseq_Handle::eVectorCoding_Iupac);
        s_CombineDustMasksWithUserProvidedMasks(data, query.seqloc, query.scope,
                                                s_QueryId(*query.seqloc), query.mask, level,
                                                window, linker);
    }
}

// Null options or DUST switched off leave the queries untouched.
void Tovin_FindDustFilterLoc(TSeqLocVector& queries,
                             const CTovinNucleotideOptionsHandle* options)
{
    if (options == nullptr || !options->GetOptions().GetDustFiltering())
        return;
    const CTovinOptions& opts = options->GetOptions();
    Tovin_FindDustFilterLoc(queries, Uint4(opts.GetDustFilteringLevel()),
                            Uint4(opts.GetDustFilteringWindow()),
                            Uint4(opts.GetDustFilteringLinker()));
}

void Tovin_FindDustFilterLoc(CTovinQueryVector& queries, Uint4 level, Uint4 window,
                             Uint4 linker)
{
    for (size_t i = 0; i < queries.Size(); ++i) {
        CConstRef<CSeq_loc> seqloc = queries.GetSeqLoc(i);
        CRef<CScope> scope = queries.GetScope(i);
        if (seqloc.Empty() || scope.Empty())
            CObject::ThrowNullPointerException();
        CSeqVector data(*seqloc, *scope, CBioseq_Handle::eVectorCoding_Iupac);
        // This mask is a local location converted from the stored regions, so the result must be
        // written back through SetMaskedRegions below. When it ends up null, the stored regions
        // stay as they are.
        CRef<CSeq_loc> mask = MaskedQueryRegionsToPackedSeqLoc(queries.GetMaskedRegions(i));
        s_CombineDustMasksWithUserProvidedMasks(data, seqloc, scope, s_QueryId(*seqloc), mask,
                                                level, window, linker);
        if (mask.NotEmpty()) {
            queries.SetMaskedRegions(
                i, PackedSeqLocToMaskedQueryRegions(CConstRef<CSeq_loc>(mask), eProgTovinn,
                                                    false));
        }
    }
}

}  // namespace tovin
}  // namespace vorn
