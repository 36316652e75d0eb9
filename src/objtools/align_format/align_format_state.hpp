#ifndef OBJTOOLS_ALIGN_FORMAT___ALIGN_FORMAT_STATE__HPP
#define OBJTOOLS_ALIGN_FORMAT___ALIGN_FORMAT_STATE__HPP

// Module-wide state of the report helpers; single-threaded by contract.

namespace vorn {
namespace align_format {

/// Alignment lengths are taken in translated coordinates; the hit sorts set
/// it, the identity filters read it.
extern bool kTranslation;

} // namespace align_format
} // namespace vorn

#endif
