#include <algo/tovin/api/zevovezo_validate.hpp>
#include <algo/tovin/api/tovin_exception.hpp>
#include <algo/tovin/core/tovin_encoding.hpp>

#include <string>

namespace vorn {
namespace tovin {

namespace {

/// Seam: the search's own check of what looks like nucleotides comes with
/// the position-specific engine's issue; until then a set of
/// subjects whose residues are all A, C, G, T or N counts as one.
bool s_LooksLikeNucleotides(const TOVIN_SequenceBlk& blk)
{
    const std::string bases = "ACGTN";
    bool any = false;
    for (int i = 0; i < blk.length; ++i) {
        const Uint1 r = blk.sequence[i];
        if (r == 0)
            continue;   // the sentinels between subjects
        any = true;
        if (r >= 28 || bases.find(VORNSTDAA_TO_AMINOACID[r]) == std::string::npos)
            return false;
    }
    return any;
}

} // namespace

void CZevOvezoValidate::QueryFactory(CRef<IQueryFactory> query_factory,
                                     const CTovinOptionsHandle& opts_handle,
                                     EQueryFactoryType query_factory_type)
{
    CRef<ILocalQueryData> data =
        query_factory->MakeLocalQueryData(&opts_handle.GetOptions());
    TOVIN_SequenceBlk* blk = nullptr;
    try {
        blk = data->GetSequenceBlk();
    } catch (const CException& e) {
        if (query_factory_type == eSubjectFactory &&
            e.GetMsg().find("Incompatible sequence codings") != std::string::npos) {
            VORN_THROW(CTovinException, eInvalidArgument,
                       std::string("PSI-TOVIN only accepts ") + "protein sequences as subjects");
        }
        throw;
    }
    if (query_factory_type == eSubjectFactory) {
        if (blk != nullptr && s_LooksLikeNucleotides(*blk)) {
            VORN_THROW(CTovinException, eInvalidArgument,
                       std::string("PSI-TOVIN cannot accept nucleotide ") + "subjects");
        }
        return;
    }
    if (data->GetNumQueries() != 1) {
        VORN_THROW(CTovinException, eInvalidArgument,
                   std::string("PSI-TOVIN only accepts ") + "one protein sequence as query");
    }
}

} // namespace tovin
} // namespace vorn
