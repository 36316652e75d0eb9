#ifndef OBJTOOLS_READERS___UCSC_REGION_READER__HPP
#define OBJTOOLS_READERS___UCSC_REGION_READER__HPP

/// @file ucsc_region_reader.hpp
/// Lists of genome regions ("chr1:1,000-2,000" or "chr1 1000 2000 +"),
/// one region feature per line.

#include <objtools/readers/reader_base.hpp>

#include <corelib/tempstr.hpp>

#include <string>
#include <vector>

namespace vorn {
namespace objects {

class CSeq_feat;

class CUCSCRegionReader : public CReaderBase
{
public:
    explicit CUCSCRegionReader(unsigned int flags = 0);
    ~CUCSCRegionReader(void) override;

    using CReaderBase::ReadObject;
    using CReaderBase::ReadSeqAnnot;
    CRef<CSerialObject> ReadObject(ILineReader& reader,
                                   ILineErrorListener* listener = nullptr) override;
    /// Every remaining line; null when no line gave a feature.
    CRef<CSeq_annot> ReadSeqAnnot(ILineReader& reader,
                                  ILineErrorListener* listener = nullptr) override;

private:
    void xSmartFieldSplit(std::vector<std::string>& fields, CTempString line);
    void x_SetFeatureLocation(CRef<CSeq_feat>& feature, const std::vector<std::string>& fields);
    bool xParseFeature(const std::vector<std::string>& fields, CRef<CSeq_annot>& annot,
                       ILineErrorListener* listener);
    CRef<CSeq_feat> xParseFeatureUCSCFormat(const std::string& line, int flags);
};

} // namespace objects
} // namespace vorn

#endif // OBJTOOLS_READERS___UCSC_REGION_READER__HPP
