#ifndef ALGO_TOVIN_FORMAT___TOVINXML_FORMAT__HPP
#define ALGO_TOVIN_FORMAT___TOVINXML_FORMAT__HPP

/// @file tovinxml_format.hpp
/// The XML report (output format 5): one document a run, written query by
/// query.

#include <algo/tovin/format/data4xmlformat.hpp>
#include <algo/tovin/format/tovinfmtutil.hpp>
#include <objects/tovinxml/TovinOutput.hpp>

#include <ostream>

namespace vorn {

/// With a stream, writes the document's head on the first call of a run
/// (the count of `incremental` at 0) and one iteration per query, and keeps
/// the closing text in `incremental`; without one, fills `report` whole.
void TovinXML_FormatReport(objects::CTovinOutput& report, const ITovinXMLReportData* data,
                           std::ostream* out_stream, STovinXMLIncremental* incremental);

}  // namespace vorn

#endif
