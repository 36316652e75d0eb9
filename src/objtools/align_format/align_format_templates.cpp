// Placeholders of the report templates and the protocol of links.

#include <objtools/align_format/align_format_util.hpp>

#include <corelib/vorndiag.hpp>
#include <corelib/vornexpt.hpp>
#include <corelib/vornreg.hpp>
#include <corelib/vornstr.hpp>

#include <fstream>

namespace vorn {
namespace align_format {

std::string CAlignFormatUtil::MapTemplate(std::string inpString, std::string tmplParamName,
                                          std::string templParamVal)
{
    const std::string key = "<@" + tmplParamName + "@>";
    std::string result;
    size_t from = 0;
    for (size_t at = inpString.find(key); at != std::string::npos;
         at = inpString.find(key, from)) {
        result.append(inpString, from, at - from);
        result += templParamVal;
        from = at + key.size();
    }
    result.append(inpString, from, std::string::npos);
    return result;
}

std::string CAlignFormatUtil::MapTemplate(std::string inpString, std::string tmplParamName,
                                          Int8 templParamVal)
{
    return MapTemplate(inpString, tmplParamName, NStr::Int8ToString(templParamVal));
}

std::string CAlignFormatUtil::MapSpaceTemplate(std::string inpString, std::string tmplParamName,
                                               std::string templParamVal,
                                               unsigned int maxParamLength,
                                               int spacesFormatFlag)
{
    return MapTemplate(inpString, tmplParamName,
                       AddSpaces(templParamVal, maxParamLength, spacesFormatFlag));
}

std::string CAlignFormatUtil::GetProtocol(void)
{
    std::ifstream in(".vornrc");
    if (in) {
        try {
            CVornRegistry config(in);
            const std::string protocol = config.Get("TOVINFMTUTIL", "PROTOCOL");
            if (config.HasEntry("TOVINFMTUTIL", "PROTOCOL")) {
                return protocol;
            }
        } catch (const CException& e) {
            ERR_POST(Warning << "Format configuration .vornrc cannot be read: " << e.GetMsg());
        }
    }
    return "https:";
}

}  // namespace align_format
}  // namespace vorn
