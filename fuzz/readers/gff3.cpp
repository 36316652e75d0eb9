// GFF data lines of any bytes: each line is parsed as a record, its
// attribute values cleaned and split, and its location built.
#include <objtools/readers/gff2_record.hpp>
#include <objtools/readers/line_error.hpp>

#include <cstdint>
#include <list>
#include <string>

using namespace vorn;
using namespace vorn::objects;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        CGff2Record record;
        try {
            if (!record.AssignFromGff(line))
                continue;
            for (const auto& attr : record.Attributes()) {
                CGff2Record::xNormalizedAttributeValue(attr.second);
                std::list<std::string> values;
                record.GetAttribute(attr.first, values);
            }
            record.GetSeqLoc(0);
        } catch (const CException&) {
        }
    }
    return 0;
}
