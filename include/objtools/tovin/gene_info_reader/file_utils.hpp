#ifndef OBJTOOLS_TOVIN_GENE_INFO_READER___FILE_UTILS__HPP
#define OBJTOOLS_TOVIN_GENE_INFO_READER___FILE_UTILS__HPP

// Record layouts and file helpers of the gene-information files, shared by
// the reader and by whatever writes the files.

#include <objtools/tovin/gene_info_reader/gene_info.hpp>

#include <cstdint>
#include <fstream>
#include <istream>
#include <ostream>
#include <string>

namespace vorn {

class CGeneFileUtils
{
public:
    /// One record of the gi-to-gene, gene-to-offset and gi-to-offset files,
    /// used in place in the mapping: native byte order, no padding.
    struct STwoIntRecord {
        std::int32_t n1;
        std::int32_t n2;
    };

    /// One record of the gene-to-gi file: gene id, RNA, protein and genomic
    /// gi.
    struct SFourIntRecord {
        std::int32_t n1;
        std::int32_t n2;
        std::int32_t n3;
        std::int32_t n4;
    };

    static bool CheckExistence(const std::string& path);
    static bool CheckDirExistence(const std::string& path);
    /// The size of a regular file, else -1.
    static std::int64_t GetLength(const std::string& path);

    static bool OpenTextInputFile(const std::string& path, std::ifstream& in);
    static bool OpenBinaryInputFile(const std::string& path, std::ifstream& in);
    static bool OpenTextOutputFile(const std::string& path, std::ofstream& out);
    static bool OpenBinaryOutputFile(const std::string& path, std::ofstream& out);

    /// Parses the data line that starts at byte `offset` into a new record.
    static void ReadGeneInfo(std::istream& in, int offset, CRef<CGeneInfo>& info);
    /// Writes the record as one data line and adds its length to `offset`.
    static void WriteGeneInfo(std::ostream& out, const CRef<CGeneInfo>& info, int& offset);
};

static_assert(sizeof(CGeneFileUtils::STwoIntRecord) == 8, "two-int record");
static_assert(sizeof(CGeneFileUtils::SFourIntRecord) == 16, "four-int record");

} // namespace vorn

#endif // OBJTOOLS_TOVIN_GENE_INFO_READER___FILE_UTILS__HPP
