#ifndef OBJTOOLS_TOVIN_GENE_INFO_READER___GENE_INFO_READER__HPP
#define OBJTOOLS_TOVIN_GENE_INFO_READER___GENE_INFO_READER__HPP

// Gene lookups by gi and by gene id over one directory of precomputed
// files: four sorted binary lookup files searched in place through memory
// mappings, and a text file of gene records read by byte offset.

#include <objtools/tovin/gene_info_reader/file_utils.hpp>
#include <objtools/tovin/gene_info_reader/gene_info.hpp>

#include <corelib/vornexpt.hpp>

#include <fstream>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vorn {

class CMemoryFile;

class CGeneInfoException : public CException
{
public:
    enum EErrCode : int {
        eInputError        = 0,
        eNetworkError      = 1,
        eDataFormatError   = 2,
        eFileNotFoundError = 3,
        eMemoryError       = 4,
        eInternalError     = 5
    };
    const char* GetErrCodeString(void) const override;
    VORN_EXCEPTION_DEFAULT(CGeneInfoException, CException);
};

/// What a source of gene information answers.  Each lookup adds to the
/// list it is given and answers whether the key was found.
class IGeneInfoInput
{
public:
    typedef std::vector<CRef<CGeneInfo>> TGeneInfoList;

    virtual ~IGeneInfoInput(void) {}

    virtual bool GetGeneIdsForGi(int gi, std::list<int>& gene_ids) = 0;
    virtual bool GetRNAGisForGeneId(int gene_id, std::list<int>& gis) = 0;
    virtual bool GetProteinGisForGeneId(int gene_id, std::list<int>& gis) = 0;
    virtual bool GetGenomicGisForGeneId(int gene_id, std::list<int>& gis) = 0;
    virtual bool GetGeneInfoForGi(int gi, TGeneInfoList& infos) = 0;
    virtual bool GetGeneInfoForId(int gene_id, TGeneInfoList& infos) = 0;
};

class CGeneInfoFileReader : public IGeneInfoInput, public CGeneFileUtils
{
public:
    /// The files of the directory named by GENE_INFO_PATH, else by
    /// TOVINDB's "gene_info", else of the working directory.
    explicit CGeneInfoFileReader(bool gi_to_offset_lookup);
    CGeneInfoFileReader(const std::string& gi_to_gene_file,
                        const std::string& gene_to_offset_file,
                        const std::string& gi_to_offset_file,
                        const std::string& data_file,
                        const std::string& gene_to_gi_file,
                        bool gi_to_offset_lookup);
    ~CGeneInfoFileReader(void) override;

    bool GetGeneIdsForGi(int gi, std::list<int>& gene_ids) override;
    bool GetRNAGisForGeneId(int gene_id, std::list<int>& gis) override;
    bool GetProteinGisForGeneId(int gene_id, std::list<int>& gis) override;
    bool GetGenomicGisForGeneId(int gene_id, std::list<int>& gis) override;
    bool GetGeneInfoForGi(int gi, TGeneInfoList& infos) override;
    bool GetGeneInfoForId(int gene_id, TGeneInfoList& infos) override;

private:
    CGeneInfoFileReader(const CGeneInfoFileReader&) = delete;
    CGeneInfoFileReader& operator=(const CGeneInfoFileReader&) = delete;

    void x_Open(void);
    void x_MapMemFiles(void);
    void x_UnmapMemFiles(void);

    bool x_GiToGeneId(int gi, std::list<int>& gene_ids);
    bool x_GiToOffset(int gi, std::list<int>& offsets);
    bool x_GeneIdToOffset(int gene_id, int& offset);
    bool x_GeneIdToGi(int gene_id, int column, std::list<int>& gis);

    std::string m_strGiToGeneFile;
    std::string m_strGeneToOffsetFile;
    std::string m_strGiToOffsetFile;
    std::string m_strGeneToGiFile;
    std::string m_strDataFile;
    bool m_bGiToOffsetLookup;

    std::unique_ptr<CMemoryFile> m_memGiToGene;
    std::unique_ptr<CMemoryFile> m_memGeneToOffset;
    std::unique_ptr<CMemoryFile> m_memGiToOffset;
    std::unique_ptr<CMemoryFile> m_memGeneToGi;

    std::ifstream m_inDataFile;
    std::map<int, CRef<CGeneInfo>> m_mapGeneInfoCache;
};

} // namespace vorn

#endif // OBJTOOLS_TOVIN_GENE_INFO_READER___GENE_INFO_READER__HPP
