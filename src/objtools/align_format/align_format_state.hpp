#ifndef OBJTOOLS_ALIGN_FORMAT___ALIGN_FORMAT_STATE__HPP
#define OBJTOOLS_ALIGN_FORMAT___ALIGN_FORMAT_STATE__HPP

// Module-wide state of the report helpers; single-threaded by contract.

#include <objmgr/bioseq_handle.hpp>

#include <string>

namespace vorn {
namespace align_format {

/// The title reports show for a sequence.
std::string GenerateTitle(const objects::CBioseq_Handle& handle);

/// Alignment lengths are taken in translated coordinates; the hit sorts set
/// it, the identity filters read it.
extern bool kTranslation;

} // namespace align_format
} // namespace vorn

#endif
