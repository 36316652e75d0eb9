// GFF text of any bytes: each line parsed as a record (attributes cleaned,
// location and feature built), then the whole text read by the GFF3 reader
// under flags taken from the first byte, with an accepting listener.
#include <objtools/readers/gff2_record.hpp>
#include <objtools/readers/gff3_reader.hpp>
#include <objtools/readers/line_error.hpp>
#include <objtools/readers/message_listener.hpp>

#include <cstdint>
#include <list>
#include <string>

using namespace vorn;
using namespace vorn::objects;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    if (size < 1) {
        return 0;
    }
    static const unsigned int kFlags[] = {
        0, CGff3Reader::fAncestorXrefs, CGff3Reader::fVelbrinMode,
        CReaderBase::fNumbersAsLocalIds};
    const unsigned int flags = kFlags[data[0] % 4];
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);

    size_t pos = 0;
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        CGff3ReadRecord record;
        try {
            if (!record.AssignFromGff(line))
                continue;
            for (const auto& attr : record.Attributes()) {
                CGff2Record::xNormalizedAttributeValue(attr.second);
                std::list<std::string> values;
                record.GetAttribute(attr.first, values);
            }
            CRef<CSeq_feat> feature(new CSeq_feat);
            if (record.InitializeFeature(0, feature))
                record.UpdateFeature(0, feature);
        } catch (const CException&) {
        }
    }

    CMemoryLineReader lines(text.data(), text.size());
    CGff3Reader reader(flags);
    CMessageListenerLenient listener;
    try {
        CGff2Reader::TAnnots annots;
        reader.ReadSeqAnnots(annots, lines, &listener);
    } catch (const CException&) {
    }
    return 0;
}
