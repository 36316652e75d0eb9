#ifndef ALGO_TOVIN_FORMAT___TOVINXML2_FORMAT__HPP
#define ALGO_TOVIN_FORMAT___TOVINXML2_FORMAT__HPP

/// @file tovinxml2_format.hpp
/// The XML2 and JSON reports (output formats 13 to 16): one report per
/// query, in a file of its own or in one document.

#include <algo/tovin/format/data4xml2format.hpp>
#include <serial/objostrjson.hpp>
#include <serial/objostrxml.hpp>

#include <ostream>
#include <string>

namespace vorn {

/// An XML stream that writes no declaration: reports within one document.
class CTovinOStreamXml : public CObjectOStreamXml
{
public:
    CTovinOStreamXml(CVornOstream& out, EVornOwnership deleteOut)
        : CObjectOStreamXml(out, deleteOut) {}
    ~CTovinOStreamXml(void) override {}
    void WriteFileHeader(TTypeInfo type) override;
};

/// A JSON stream that writes a report as an element of the document's
/// array, without the wrapper object.
class CTovinOStreamJson : public CObjectOStreamJson
{
public:
    CTovinOStreamJson(CVornOstream& out, EVornOwnership deleteOut)
        : CObjectOStreamJson(out, deleteOut) {}
    ~CTovinOStreamJson(void) override {}
    void WriteFileHeader(TTypeInfo type) override;
    void EndOfWrite(void) override;
};

void TovinXML2_PrintHeader(std::ostream* out_stream);
void TovinJSON_PrintHeader(std::ostream* out_stream);

/// Into the one document; failures are posted, never thrown.
void TovinXML2_FormatReport(const ITovinXML2ReportData* data, std::ostream* out_stream);
void TovinJSON_FormatReport(const ITovinXML2ReportData* data, std::ostream* out_stream);

/// A whole document in `file_name`; CArgException "Cannot open output file".
void TovinXML2_FormatReport(const ITovinXML2ReportData* data, std::string file_name);
void TovinJSON_FormatReport(const ITovinXML2ReportData* data, std::string file_name);

void TovinXML2_FormatError(int error_code, std::string error_message,
                           std::ostream* out_stream);

}  // namespace vorn

#endif
