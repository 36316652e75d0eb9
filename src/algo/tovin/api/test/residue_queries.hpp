#ifndef ALGO_TOVIN_API_TEST___RESIDUE_QUERIES__HPP
#define ALGO_TOVIN_API_TEST___RESIDUE_QUERIES__HPP

// Protein queries given as residue codes, as the search takes them: Bioseqs
// in one scope, one search query each.

#include <algo/tovin/tovininput/tovin_query_vector.hpp>
#include <objects/general/Object_id.hpp>
#include <objects/seq/Bioseq.hpp>
#include <objects/seq/Seq_data.hpp>
#include <objects/seq/Seq_inst.hpp>
#include <objects/seqset/Seq_entry.hpp>
#include <objmgr/object_manager.hpp>
#include <objmgr/scope.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace vorn {
namespace tovin {
namespace test {

/// Query i is "q<i>", a whole location on a raw Bioseq of its codes.
inline CRef<CTovinQueryVector> ResidueQueries(const std::vector<std::vector<uint8_t>>& residues,
                                              CRef<objects::CScope>& scope)
{
    using namespace objects;
    scope.Reset(new CScope(*CObjectManager::GetInstance()));
    CRef<CTovinQueryVector> queries(new CTovinQueryVector);
    for (size_t i = 0; i < residues.size(); ++i) {
        const std::string id = "q" + std::to_string(i);
        CRef<CBioseq> seq(new CBioseq);
        seq->SetId().push_back(CRef<CSeq_id>(new CSeq_id));
        seq->SetId().front()->SetLocal().SetStr(id);
        seq->SetInst().SetRepr(CSeq_inst::eRepr_raw);
        seq->SetInst().SetMol(CSeq_inst::eMol_aa);
        seq->SetInst().SetLength(static_cast<TSeqPos>(residues[i].size()));
        seq->SetInst().SetSeq_data().SetVornstdaa().Set().assign(residues[i].begin(),
                                                                 residues[i].end());
        CRef<CSeq_entry> entry(new CSeq_entry);
        entry->SetSeq(*seq);
        scope->AddTopLevelSeqEntry(*entry);
        CRef<CSeq_loc> loc(new CSeq_loc);
        loc->SetWhole().SetLocal().SetStr(id);
        queries->AddQuery(CRef<CTovinSearchQuery>(new CTovinSearchQuery(*loc, *scope)));
    }
    return queries;
}

}  // namespace test
}  // namespace tovin
}  // namespace vorn

#endif
