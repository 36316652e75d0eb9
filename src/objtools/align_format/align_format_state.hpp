#ifndef OBJTOOLS_ALIGN_FORMAT___ALIGN_FORMAT_STATE__HPP
#define OBJTOOLS_ALIGN_FORMAT___ALIGN_FORMAT_STATE__HPP

// Module-wide state of the report helpers; single-threaded by contract.

#include <objtools/align_format/align_format_util.hpp>
#include <objmgr/bioseq_handle.hpp>

#include <list>
#include <string>
#include <utility>
#include <vector>

namespace vorn {
class CCgiContext;

namespace align_format {

/// The table `CAlignFormatUtil::GetAsciiProteinMatrix` copies out, shared
/// for the process (every query's alignment view reads the same one); empty
/// for no known matrix.
const CVornMatrix<int>& AsciiProteinMatrix(const char* matrix_name);

/// The title reports show for a sequence.
std::string GenerateTitle(const objects::CBioseq_Handle& handle);

/// A value of the web request, empty without one.
std::string RequestValue(const CCgiContext* context, const std::string& name);

/// A number of the web request; a value that is no decimal number counts
/// as absent and leaves `number` unchanged.
bool RequestNumber(const CCgiContext* context, const std::string& name, int& number);

/// The parameters of the web request as names and values, in its order.
std::vector<std::pair<std::string, std::string>> RequestEntries(const CCgiContext* context);

/// The range a link shows around an HSP's [from, to]: a twentieth of its
/// extent, truncated, added at each side, never starting below 0.
std::pair<Int8, Int8> RangeWithMargin(Int8 from, Int8 to);

/// The host of the built-in links to the maker's web pages.
const char* WebHost(void);

/// A built-in link template as it stands, its protocol unfilled; empty for
/// an unknown key.
std::string BuiltInLinkTemplate(const std::string& key);

/// The id of the lowest worst-rank value, the first among equals.
inline CRef<objects::CSeq_id> BestIdByWorstRank(const std::list<CRef<objects::CSeq_id>>& ids)
{
    return CAlignFormatUtil::FindBestChoice(ids, objects::CSeq_id::WorstRank);
}

/// The ids of the handle's sequence, in their stored order.
inline std::list<CRef<objects::CSeq_id>> SequenceIds(const objects::CBioseq_Handle& handle)
{
    std::list<CRef<objects::CSeq_id>> ids;
    CConstRef<objects::CBioseq> bioseq = handle.GetBioseqCore();
    if (bioseq  &&  bioseq->IsSetId()) {
        ids = bioseq->GetId();
    }
    return ids;
}

/// Alignment lengths are taken in translated coordinates; the hit sorts set
/// it, the identity filters read it.
extern bool kTranslation;

} // namespace align_format
} // namespace vorn

#endif
