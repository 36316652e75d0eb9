/*
 * Flattens a feature's cross-references into plain integers that a test can compare directly; a
 * feature with none set gives an empty vector.
 */
#ifndef OBJTOOLS_READERS_TEST_FEATURE_XREFS_HPP
#define OBJTOOLS_READERS_TEST_FEATURE_XREFS_HPP

// The local ids a feature's cross-references point to, in order.

#include <objects/general/Object_id.hpp>
#include <objects/seqfeat/Feat_id.hpp>
#include <objects/seqfeat/SeqFeatXref.hpp>
#include <objects/seqfeat/Seq_feat.hpp>

#include <vector>

inline std::vector<int> s_XrefIds(const vorn::objects::CSeq_feat& feature)
{
    std::vector<int> ids;
    if (feature.IsSetXref()) {
        for (const auto& xref : feature.GetXref()) {
            // Each reference must hold a local id of the numeric kind.
            ids.push_back(xref->GetId().GetLocal().GetId());
        }
    }
    return ids;
}

#endif
