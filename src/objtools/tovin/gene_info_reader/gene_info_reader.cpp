/*
 * Answers lookups by gi and by gene id from binary index files and one data file of gene records.
 * Construction settles the paths, opens the data file and maps the index files read-only; a lookup
 * then does a binary search on the first integer of the records, which must be sorted by it. The
 * results are gene ids, gis, or offsets at which ReadGeneInfo reads a record from the shared data
 * stream. Records fetched by gene id are kept in a cache, while those fetched through a gi's
 * offsets bypass it.
 */
#include <objtools/tovin/gene_info_reader/gene_info_reader.hpp>

#include <corelib/env_reg.hpp>
#include <corelib/vornfile.hpp>
#include <corelib/vornreg.hpp>
#include <corelib/vornstr.hpp>

#include <algorithm>
#include <sstream>

namespace vorn {

namespace {

const char* const kGiToGeneName = "geneinfo.g2i";
const char* const kGeneToOffsetName = "geneinfo.i2o";
const char* const kGiToOffsetName = "geneinfo.g2o";
const char* const kGeneToGiName = "geneinfo.i2g";
const char* const kDataName = "geneinfo.dat";

const char* const kGiToGeneAccess =
    "Cannot access the memory-mapped file for Gi to Gene ID conversion.";
const char* const kGeneToOffsetAccess =
    "Cannot access the memory-mapped file for Gene ID to Gene Info Offset conversion.";
const char* const kGiToOffsetAccess =
    "Cannot access the memory-mapped file for Gi to Gene Info Offset conversion.";
const char* const kGeneToGiAccess =
    "Cannot access the memory-mapped file for Gene ID to Gi conversion.";

typedef CGeneFileUtils::STwoIntRecord TTwoInt;
typedef CGeneFileUtils::SFourIntRecord TFourInt;

// The directory holding the files: the environment, seen as section TOVIN,
// over the system-wide configuration file.
std::string s_FindGeneInfoDir(void)
{
    // An empty stream stands in for a registry file, so the entries come from the system-wide file
    // and from the environment added below.
    std::istringstream no_file;
    CRef<CVornRegistry> reg(new CVornRegistry(no_file, IRegistry::fWithSystemFile));
    CRef<CEnvironmentRegistry> env(new CEnvironmentRegistry);
    env->AddMapper(*new CSimpleEnvRegMapper("TOVIN", std::string()));
    reg->Add(*env, CVornRegistry::ePriority_MaxUser);

    std::string path = reg->Get("TOVIN", "GENE_INFO_PATH");
    if (path.empty()) {
        // TOVINDB is consulted when no GENE_INFO_PATH is set. If it has no "gene_info" directory,
        // the path is cleared again so that the working directory takes over.
        const std::string db = reg->Get("TOVIN", "TOVINDB");
        if ( !db.empty() ) {
            path = CDirEntry::ConcatPath(db, "gene_info");
            if ( !CGeneFileUtils::CheckDirExistence(path) ) {
                path.clear();
            }
        }
    }
    if (path.empty()) {
        path = CDir::GetCwd();
    }
    // A GENE_INFO_PATH that names no directory ends here with an exception; it does not fall back
    // to TOVINDB or the working directory.
    if (path.empty()  ||  !CGeneFileUtils::CheckDirExistence(path)) {
        VORN_THROW(CGeneInfoException, eFileNotFoundError,
                   "Invalid path to Gene info directory: " + path);
    }
    // The constructor appends bare file names to this result, so it has to end in a separator.
    return CDirEntry::AddTrailingPathSeparator(path);
}

void s_MapFile(const std::string& path, const std::string& missing,
               std::unique_ptr<CMemoryFile>& mem)
{
    // Checked before mapping so that the exception carries the wording for this particular index
    // and the path that was looked for.
    if ( !CGeneFileUtils::CheckExistence(path) ) {
        VORN_THROW(CGeneInfoException, eFileNotFoundError, missing + path);
    }
    mem.reset(new CMemoryFile(path, CMemoryFile::eProtRead, CMemoryFile::eShared, 0, 0,
                              CMemoryFile::eOpenExisting));
}

// The records of a mapping in place; a mapping that holds no whole record
// is unusable and makes every lookup in it throw.
template <class TRecord>
const TRecord* s_Records(const std::unique_ptr<CMemoryFile>& mem, const char* unusable,
                         size_t& count)
{
    // The mapped length, not the file's current size: a file that grew
    // since would be read past the mapping.
    count = mem  &&  mem->GetPtr() ? static_cast<size_t>(mem->GetSize() / sizeof(TRecord)) : 0;
    if (count == 0) {
        VORN_THROW(CGeneInfoException, eFileNotFoundError, unusable);
    }
    return static_cast<const TRecord*>(mem->GetPtr());
}

// The first position whose key is not below `key`, when it holds `key`.
template <class TRecord>
bool s_SearchSortedArray(const TRecord* records, size_t count, int key, size_t& index)
{
    // Positions below `lo` hold smaller keys, and positions from `hi` on hold keys not below
    // `key`. With keys -5, 100, 100, 100, 200, 300 and key 100, `hi` goes 6, 3, 1, then `lo`
    // becomes 1: the first of the equal keys, which is where s_CollectValues has to start.
    size_t lo = 0;
    size_t hi = count;
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        if (records[mid].n1 < key) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    // `lo` equals `count` when all keys are smaller, so the bound is tested before the record is
    // read. `index` is left untouched on a miss.
    if (lo < count  &&  records[lo].n1 == key) {
        index = lo;
        return true;
    }
    return false;
}

// Columns count from zero, and column 0 is the key the files are sorted by.
int s_GetField(const TTwoInt& record, int n)
{
    return n == 0 ? record.n1 : record.n2;
}

int s_GetField(const TFourInt& record, int n)
{
    switch (n) {
    case 0:  return record.n1;
    case 1:  return record.n2;
    case 2:  return record.n3;
    default: return record.n4;
    }
}

void s_SortAndFilter(std::list<int>& values, bool drop_zeros)
{
    // unique() removes only adjacent duplicates, so the sort has to come first.
    values.sort();
    values.unique();
    if (drop_zeros) {
        while ( !values.empty()  &&  values.front() == 0 ) {
            values.pop_front();
        }
    }
}

// Adds the values of all records with this key to what `values` already holds, then sorts and
// filters the whole list, the caller's earlier entries included. On a miss the list is not
// touched, not even sorted. A key whose values are all zero still returns true, with nothing added
// when `drop_zeros` is set.
template <class TRecord>
bool s_CollectValues(const TRecord* records, size_t count, int key, int column,
                     bool drop_zeros, std::list<int>& values)
{
    size_t index = 0;
    if ( !s_SearchSortedArray(records, count, key, index) ) {
        return false;
    }
    // Equal keys are neighbours in a sorted file, so the scan stops at the first different key or
    // at the end of the mapping.
    for ( ;  index < count  &&  records[index].n1 == key;  ++index) {
        values.push_back(s_GetField(records[index], column));
    }
    s_SortAndFilter(values, drop_zeros);
    return true;
}

}  // namespace

const char* CGeneInfoException::GetErrCodeString(void) const
{
    switch (GetErrCode()) {
    case eInputError:        return "eInputError";
    case eNetworkError:      return "eNetworkError";
    case eDataFormatError:   return "eDataFormatError";
    case eFileNotFoundError: return "eFileNotFoundError";
    case eMemoryError:       return "eMemoryError";
    case eInternalError:     return "eInternalError";
    default:                 return CException::GetErrCodeString();
    }
}

CGeneInfoFileReader::CGeneInfoFileReader(bool gi_to_offset_lookup)
    : m_bGiToOffsetLookup(gi_to_offset_lookup)
{
    // Throws before any file is opened if no usable directory is found.
    const std::string dir = s_FindGeneInfoDir();
    m_strGiToGeneFile = dir + kGiToGeneName;
    m_strGeneToOffsetFile = dir + kGeneToOffsetName;
    m_strGiToOffsetFile = dir + kGiToOffsetName;
    m_strGeneToGiFile = dir + kGeneToGiName;
    m_strDataFile = dir + kDataName;
    x_Open();
}

CGeneInfoFileReader::CGeneInfoFileReader(const std::string& gi_to_gene_file,
                                         const std::string& gene_to_offset_file,
                                         const std::string& gi_to_offset_file,
                                         const std::string& data_file,
                                         const std::string& gene_to_gi_file,
                                         bool gi_to_offset_lookup)
    : m_strGiToGeneFile(gi_to_gene_file), m_strGeneToOffsetFile(gene_to_offset_file),
      m_strGiToOffsetFile(gi_to_offset_file), m_strGeneToGiFile(gene_to_gi_file),
      m_strDataFile(data_file), m_bGiToOffsetLookup(gi_to_offset_lookup)
{
    x_Open();
}

CGeneInfoFileReader::~CGeneInfoFileReader(void)
{
    x_UnmapMemFiles();
    m_mapGeneInfoCache.clear();
    m_inDataFile.close();
}

// The data file comes first, so when several files are missing it is the one reported.
void CGeneInfoFileReader::x_Open(void)
{
    if ( !OpenBinaryInputFile(m_strDataFile, m_inDataFile) ) {
        VORN_THROW(CGeneInfoException, eFileNotFoundError,
                   "Cannot open the Gene Data file for reading: " + m_strDataFile);
    }
    x_MapMemFiles();
}

void CGeneInfoFileReader::x_MapMemFiles(void)
{
    s_MapFile(m_strGiToGeneFile, "Gi->GeneId processed file not found: ", m_memGiToGene);
    s_MapFile(m_strGeneToOffsetFile, "GeneId->Offset processed file not found: ",
              m_memGeneToOffset);
    // Without the offset lookup this file is neither required nor mapped, and x_GiToOffset refuses
    // to run.
    if (m_bGiToOffsetLookup) {
        s_MapFile(m_strGiToOffsetFile, "Gi->Offset processed file not found: ",
                  m_memGiToOffset);
    }
    s_MapFile(m_strGeneToGiFile, "Gene->Gi processed file not found: ", m_memGeneToGi);
}

// Works on pointers to the members, so that reset() empties the members themselves; a mapping that
// was not made is skipped.
void CGeneInfoFileReader::x_UnmapMemFiles(void)
{
    for (std::unique_ptr<CMemoryFile>* mem :
             {&m_memGiToGene, &m_memGeneToOffset, &m_memGiToOffset, &m_memGeneToGi}) {
        if (*mem) {
            (*mem)->Unmap();
            mem->reset();
        }
    }
}

bool CGeneInfoFileReader::x_GiToGeneId(int gi, std::list<int>& gene_ids)
{
    size_t count = 0;
    const TTwoInt* records = s_Records<TTwoInt>(m_memGiToGene, kGiToGeneAccess, count);
    return s_CollectValues(records, count, gi, 1, false, gene_ids);
}

bool CGeneInfoFileReader::x_GiToOffset(int gi, std::list<int>& offsets)
{
    // Tested ahead of s_Records, so a disabled lookup is reported as an internal error and not as
    // an inaccessible file.
    if ( !m_bGiToOffsetLookup ) {
        VORN_THROW(CGeneInfoException, eInternalError, "Gi to offset lookup is disabled.");
    }
    size_t count = 0;
    const TTwoInt* records = s_Records<TTwoInt>(m_memGiToOffset, kGiToOffsetAccess, count);
    return s_CollectValues(records, count, gi, 1, false, offsets);
}

// Takes one offset, from the first record with this gene id, unlike the lookups that collect a
// list.
bool CGeneInfoFileReader::x_GeneIdToOffset(int gene_id, int& offset)
{
    size_t count = 0;
    const TTwoInt* records =
        s_Records<TTwoInt>(m_memGeneToOffset, kGeneToOffsetAccess, count);
    size_t index = 0;
    if ( !s_SearchSortedArray(records, count, gene_id, index) ) {
        return false;
    }
    offset = s_GetField(records[index], 1);
    return true;
}

// `column` selects the kind of gi: 1 for RNA, 2 for protein, 3 for genomic. Zeros mark a missing
// gi in these records and are dropped.
bool CGeneInfoFileReader::x_GeneIdToGi(int gene_id, int column, std::list<int>& gis)
{
    size_t count = 0;
    const TFourInt* records = s_Records<TFourInt>(m_memGeneToGi, kGeneToGiAccess, count);
    return s_CollectValues(records, count, gene_id, column, true, gis);
}

bool CGeneInfoFileReader::GetGeneIdsForGi(int gi, std::list<int>& gene_ids)
{
    return x_GiToGeneId(gi, gene_ids);
}

bool CGeneInfoFileReader::GetRNAGisForGeneId(int gene_id, std::list<int>& gis)
{
    return x_GeneIdToGi(gene_id, 1, gis);
}

bool CGeneInfoFileReader::GetProteinGisForGeneId(int gene_id, std::list<int>& gis)
{
    return x_GeneIdToGi(gene_id, 2, gis);
}

bool CGeneInfoFileReader::GetGenomicGisForGeneId(int gene_id, std::list<int>& gis)
{
    return x_GeneIdToGi(gene_id, 3, gis);
}

bool CGeneInfoFileReader::GetGeneInfoForId(int gene_id, TGeneInfoList& infos)
{
    // A cached record is handed out as another reference to the same object, without touching the
    // index or the data file.
    const auto cached = m_mapGeneInfoCache.find(gene_id);
    if (cached != m_mapGeneInfoCache.end()) {
        infos.push_back(cached->second);
        return true;
    }
    int offset = 0;
    if ( !x_GeneIdToOffset(gene_id, offset) ) {
        return false;
    }
    CRef<CGeneInfo> info;
    // If the read throws, neither `infos` nor the cache has been changed yet, so a failed record
    // is not remembered.
    ReadGeneInfo(m_inDataFile, offset, info);
    infos.push_back(info);
    m_mapGeneInfoCache[gene_id] = info;
    return true;
}

// Adds the records linked from a gi to `infos`. Without the offset lookup it goes from gi to gene
// ids to cached records, in ascending gene id order; with it, it goes straight to offsets and
// reads in ascending offset order. False means that the gi itself is not in the index.
bool CGeneInfoFileReader::GetGeneInfoForGi(int gi, TGeneInfoList& infos)
{
    std::list<int> keys;
    if ( !m_bGiToOffsetLookup ) {
        if ( !x_GiToGeneId(gi, keys) ) {
            return false;
        }
        for (int gene_id : keys) {
            // A gene id that the gi index names but the offset index lacks means the files
            // disagree, so it is an exception and not a plain miss. Records found for smaller gene
            // ids are already in `infos` by then.
            if ( !GetGeneInfoForId(gene_id, infos) ) {
                VORN_THROW(CGeneInfoException, eDataFormatError,
                           "Gene info not found for Gene ID:" + NStr::IntToString(gene_id) +
                           " linked from valid Gi:" + NStr::IntToString(gi));
            }
        }
        return true;
    }
    if ( !x_GiToOffset(gi, keys) ) {
        return false;
    }
    for (int offset : keys) {
        CRef<CGeneInfo> info;
        ReadGeneInfo(m_inDataFile, offset, info);
        infos.push_back(info);
    }
    return true;
}

} // namespace vorn
