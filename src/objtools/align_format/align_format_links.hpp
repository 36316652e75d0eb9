#ifndef OBJTOOLS_ALIGN_FORMAT___ALIGN_FORMAT_LINKS__HPP
#define OBJTOOLS_ALIGN_FORMAT___ALIGN_FORMAT_LINKS__HPP

// Shared by the sequence URL builders and the link lists.

#include <objtools/align_format/align_format_util.hpp>

#include <string>

namespace vorn {
namespace align_format {

/// The anchor of every custom link.
extern const std::string kCustomAnchorTemplate;

/// The URL-encoded id that user links name a sequence by, or empty.
std::string s_GetBestIDForURL(const CAlignFormatUtil::TSeqIdList& ids);

/// Database, gi, log, rank, request id and protocol of a link template.
std::string s_FillCommonUrlParams(const std::string& viewerUrl,
                                  const CAlignFormatUtil::SSeqURLInfo* seqUrlInfo);

/// The custom anchor around a URL; the sequence id is HTML-encoded.
std::string s_FillCustomLinkTemplate(const std::string& customLinkUrl,
                                     const std::string& customReportType,
                                     const std::string& seqid, const std::string& linkText,
                                     const std::string& linkTarget,
                                     const std::string& linkTitle, const std::string& linkCls);

/// The content label with version of an id.
std::string ContentLabelWithVersion(const objects::CSeq_id& id);

} // namespace align_format
} // namespace vorn

#endif
