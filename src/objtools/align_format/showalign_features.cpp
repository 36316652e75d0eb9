// Feature lines of the alignment view: the features of long subjects
// looked up in the feature files, translations of nucleotide rows, and the
// genes and coding regions annotated on a row's sequence.

#include <objtools/align_format/showalign.hpp>
#include <objtools/align_format/align_format_util.hpp>

#include <corelib/vornstr.hpp>
#include <objects/seqloc/Seq_id.hpp>

#include <ostream>
#include <string>

namespace vorn {
namespace align_format {

using namespace objects;

namespace {

// Subjects shorter than this are not looked up in the feature files.
const TSeqPos kMinDynamicFeatureLength = 200000;

std::string s_MapFeatureUrl(std::string url, int gi, const std::string& db, int from, int to,
                            const std::string& rid)
{
    url = CAlignFormatUtil::MapTemplate(url, "db", db);
    url = CAlignFormatUtil::MapTemplate(url, "gi", Int8(gi));
    url = CAlignFormatUtil::MapTemplate(url, "rid", rid);
    url = CAlignFormatUtil::MapTemplate(url, "from", Int8(from));
    url = CAlignFormatUtil::MapTemplate(url, "to", Int8(to));
    return url;
}

}  // namespace

void CDisplaySeqalign::x_PrepareDynamicFeatureInfo(SAlnInfo* aln_vec_info)
{
    aln_vec_info->featureBefore = nullptr;
    aln_vec_info->featureAfter = nullptr;
    aln_vec_info->dynFeatures.clear();
    if ( !(m_ViewOptions & eDynamicFeatures)  ||  !m_FeatureSource  ||
         m_AlnVec->GetBioseqHandle(1).GetBioseqLength() < kMinDynamicFeatureLength ) {
        return;
    }
    aln_vec_info->dynFeatureRange.Set(TSeqPos(m_AlnVec->GetSeqStart(1)),
                                      TSeqPos(m_AlnVec->GetSeqStop(1)) + 1);
    std::string key;
    m_AlnVec->GetSeqId(1).GetLabel(&key, CSeq_id::eLabelType_Both, CSeq_id::fLabel_WithVersion);
    aln_vec_info->subjectGi =
        int(CAlignFormatUtil::FindGi(m_AlnVec->GetBioseqHandle(1).GetBioseqCore()->GetId()));
    aln_vec_info->dynFeatures =
        m_FeatureSource->GetFeatInfo(key, aln_vec_info->dynFeatureRange,
                                     aln_vec_info->featureBefore, aln_vec_info->featureAfter, 2);
}

void CDisplaySeqalign::x_PrintDynamicFeatures(std::ostream& out, SAlnInfo* aln_vec_info)
{
    const bool linked = (m_ViewOptions & eHtmlView)  &&  aln_vec_info->subjectGi > 0;
    const std::string url =
        linked ? CAlignFormatUtil::GetURLFromRegistry("PORVANE_SUBSEQ") : std::string();
    const std::string db = m_DbIsNucleotide ? "nucleotide" : "protein";
    const CRange<TSeqPos>& range = aln_vec_info->dynFeatureRange;
    auto write = [&](const SFeatInfo& feat, const std::string& lead) {
        out << "   ";
        if (linked) {
            out << s_MapFeatureUrl(url, aln_vec_info->subjectGi, db,
                                   int(feat.range.GetFrom()) + 1, int(feat.range.GetToOpen()),
                                   m_RequestId);
        }
        out << lead << feat.featureText;
        if (linked) {
            out << "</a>";
        }
        out << "\n";
    };
    bool written = false;
    if ( !aln_vec_info->dynFeatures.empty() ) {
        out << " Features in this part of subject sequence:\n";
        for (const SFeatInfo* feat : aln_vec_info->dynFeatures) {
            write(*feat, std::string());
        }
        written = true;
    } else if (aln_vec_info->featureBefore  ||  aln_vec_info->featureAfter) {
        out << " Features flanking this part of subject sequence:\n";
        if (const SFeatInfo* before = aln_vec_info->featureBefore) {
            const TSeqPos distance = range.GetFrom() - before->range.GetToOpen() + 1;
            write(*before, NStr::UIntToString(distance) + " bp at 5' side: ");
        }
        if (const SFeatInfo* after = aln_vec_info->featureAfter) {
            const TSeqPos distance = after->range.GetFrom() - range.GetToOpen() + 1;
            write(*after, NStr::UIntToString(distance) + " bp at 3' side: ");
        }
        written = true;
    }
    if (written) {
        out << "\n";
    }
}

}  // namespace align_format
}  // namespace vorn
