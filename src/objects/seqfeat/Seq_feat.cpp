#include <objects/seqfeat/Seq_feat.hpp>
#include <objects/seqfeat/SeqFeatData.hpp>
#include <objects/seqfeat/SeqFeatXref.hpp>
#include <objects/seqfeat/Vb_qual.hpp>
#include <objects/general/Dbtag.hpp>
#include <corelib/vornstr.hpp>

namespace vorn {
namespace objects {

namespace {

/// The data of the first cross-reference whose data is of that variant.
const CSeqFeatData* s_XrefData(const CSeq_feat& feat, CSeqFeatData::E_Choice which)
{
    if (feat.IsSetXref()) {
        for (const CRef<CSeqFeatXref>& xref : feat.GetXref()) {
            if (xref->IsSetData()  &&  xref->GetData().Which() == which) {
                return &xref->GetData();
            }
        }
    }
    return 0;
}

} // namespace

const CGene_ref* CSeq_feat::GetGeneXref(void) const
{
    const CSeqFeatData* data = s_XrefData(*this, CSeqFeatData::e_Gene);
    return data ? &data->GetGene() : 0;
}

const CProt_ref* CSeq_feat::GetProtXref(void) const
{
    const CSeqFeatData* data = s_XrefData(*this, CSeqFeatData::e_Prot);
    return data ? &data->GetProt() : 0;
}

CConstRef<CDbtag> CSeq_feat::GetNamedDbxref(const CTempString& db) const
{
    if (IsSetDbxref()) {
        for (const CRef<CDbtag>& tag : GetDbxref()) {
            if (tag->IsSetDb()  &&  tag->GetDb() == db) {
                return CConstRef<CDbtag>(tag);
            }
        }
    }
    return CConstRef<CDbtag>();
}

const std::string& CSeq_feat::GetNamedQual(const CTempString& qual_name) const
{
    if (IsSetQual()) {
        for (const CRef<CVb_qual>& qual : GetQual()) {
            if (qual->IsSetQual()  &&  qual->IsSetVal()  &&  qual->GetQual() == qual_name) {
                return qual->GetVal();
            }
        }
    }
    return CVornEmptyString::Get();
}

int CSeq_feat::GetTypeSortingOrder(CSeqFeatData::E_Choice type)
{
    switch (type) {
    case CSeqFeatData::e_Gene:
        return 0;
    case CSeqFeatData::e_Rna:
        return 1;
    case CSeqFeatData::e_Cdregion:
        return 2;
    default:
        return 3;
    }
}

} // namespace objects
} // namespace vorn
