#ifndef OBJECTS_TOVINXML2___REPORT_SITE__HPP
#define OBJECTS_TOVINXML2___REPORT_SITE__HPP

/// @file report_site.hpp
/// The web site that the XML reports name.

namespace vorn {
namespace objects {

/// The maker's web site, plain web scheme and host alone: the default
/// namespace of XML2 documents, and the root under which their schema
/// ("/data_specs/schema_alt/") and the XML report's document type ("/dtd/")
/// are published.  Every report of the program names this one value.  It
/// is a placeholder under the reserved ".invalid" domain, so no document
/// points at a real host.
constexpr const char kTovinReportSite[] = "http://rpstovin.invalid";

} // namespace objects
} // namespace vorn

#endif
