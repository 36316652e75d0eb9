#ifndef OBJTOOLS_READERS___MICROARRAY_READER__HPP
#define OBJTOOLS_READERS___MICROARRAY_READER__HPP

/// @file microarray_reader.hpp
/// Micro-array data in 15-column BED-like lines; one annotation per run of
/// lines on one sequence.

#include <objtools/readers/reader_base.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace vorn {
namespace objects {

class CSeq_feat;

class CMicroArrayReader : public CReaderBase
{
public:
    enum EFlags {
        /// Track lines need no experiment settings; no experiment fields.
        fReadAsBed = 1 << 0
    };

    explicit CMicroArrayReader(int flags = 0);
    ~CMicroArrayReader(void) override;

    using CReaderBase::ReadObject;
    using CReaderBase::ReadSeqAnnot;
    CRef<CSerialObject> ReadObject(ILineReader& reader,
                                   ILineErrorListener* listener = nullptr) override;
    /// The next annotation; null when no feature was read.
    CRef<CSeq_annot> ReadSeqAnnot(ILineReader& reader,
                                  ILineErrorListener* listener = nullptr) override;

protected:
    bool xParseTrackLine(const std::string& line, ILineErrorListener* listener) override;
    bool xParseFeature(const std::vector<std::string>& columns, CRef<CSeq_annot>& annot,
                       ILineErrorListener* listener);
    void xCleanColumnValues(std::vector<std::string>& columns);
    void xSetFeatureLocation(CRef<CSeq_feat>& feature, const std::vector<std::string>& columns);
    void xSetFeatureDisplayData(CRef<CSeq_feat>& feature,
                                const std::vector<std::string>& columns);

    std::string   m_currentId;
    std::uint64_t m_columncount;
    bool          m_usescore;
    std::string   m_strExpNames;
    int           m_iExpScale;
    int           m_iExpStep;
};

} // namespace objects
} // namespace vorn

#endif // OBJTOOLS_READERS___MICROARRAY_READER__HPP
