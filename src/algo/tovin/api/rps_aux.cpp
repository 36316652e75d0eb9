#include <algo/tovin/api/rps_aux.hpp>
#include <algo/tovin/api/tovin_exception.hpp>
#include <algo/tovin/core/tovin_redo_alignment.hpp>

#include "kept_readers.hpp"

#include <corelib/vornfile.hpp>
#include <corelib/vornstr.hpp>
#include <objtools/tovin/seqdb_reader/seqdb.hpp>
#include <objtools/tovin/seqdb_reader/seqdbcommon.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <locale>
#include <new>
#include <sstream>

namespace vorn {
namespace tovin {

namespace {
// The rescoring's start matrices kept with an open database: about 340
// bytes a profile row, so some 790,000 rows.
const size_t kStartStoreBytes = size_t(256) << 20;
}  // namespace

const std::string CRpsAuxFile::kExtension(".aux");
const std::string CRpsLookupTblFile::kExtension(".loo");
const std::string CRpsPssmFile::kExtension(".rps");
const std::string CRpsFreqsFile::kExtension(".wcounts");
const std::string CRpsObsrFile::kExtension(".obsr");
const std::string CRpsFreqRatiosFile::kExtension(".freq");

// ---- the description ----------------------------------------------------

CTovinRPSAuxInfo::CTovinRPSAuxInfo(const std::string& matrix, int gap_open, int gap_extend,
                                   double scale_factor, const std::vector<double>& karlin_k)
    : m_Data(static_cast<TovinRPSAuxInfo*>(calloc(1, sizeof(TovinRPSAuxInfo))))
{
    if (m_Data) {
        m_Data->orig_score_matrix = strdup(matrix.c_str());
        m_Data->karlin_k = static_cast<double*>(malloc((karlin_k.size() + 1) * sizeof(double)));
    }
    if (!m_Data || !m_Data->orig_score_matrix || !m_Data->karlin_k) {
        x_Release();
        VORN_THROW(CTovinSystemException, eOutOfMemory,
                   "Failed to allocate memory for TovinRPSAuxInfo structure");
    }
    m_Data->gap_open_penalty = gap_open;
    m_Data->gap_extend_penalty = gap_extend;
    m_Data->scale_factor = scale_factor;
    if (!karlin_k.empty())
        memcpy(m_Data->karlin_k, karlin_k.data(), karlin_k.size() * sizeof(double));
    m_Data->karlin_k_count = static_cast<int32_t>(karlin_k.size());
}

CTovinRPSAuxInfo::~CTovinRPSAuxInfo(void)
{
    x_Release();
}

void CTovinRPSAuxInfo::x_Release(void)
{
    if (!m_Data)
        return;
    free(m_Data->orig_score_matrix);
    free(m_Data->karlin_k);
    free(m_Data);
    m_Data = nullptr;
}

namespace {

inline bool s_IsSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

/// Reads "index K" pairs from [at, end) into `karlin_k` while each is plain
/// text: an index of up to nine digits, a K of digits, point and exponent
/// that ends at white space or the end, which the stream reads alike.  A
/// K that is not a positive number is handed to `corrupt`.  Returns where
/// it stopped: the end, or the first pair the stream must read.
template <class FCorrupt>
const char* s_ReadPlainKs(const char* at, const char* end, std::vector<double>& karlin_k,
                          const FCorrupt& corrupt)
{
    for (;;) {
        const char* p = at;
        while (p < end && s_IsSpace(*p))
            ++p;
        if (p == end)
            return end;
        const char* const digits = p;
        while (p < end && *p >= '0' && *p <= '9' && p - digits < 10)
            ++p;
        if (p == digits || p - digits > 9 || p == end || !s_IsSpace(*p))
            return at;
        while (p < end && s_IsSpace(*p))
            ++p;
        const char* const first = p < end && *p == '-' ? p + 1 : p;
        if (first == end || !((*first >= '0' && *first <= '9') || *first == '.'))
            return at;
        double k = 0.0;
        const std::from_chars_result read = std::from_chars(p, end, k);
        if (read.ec != std::errc() || (read.ptr != end && !s_IsSpace(*read.ptr)))
            return at;
        if (!(k > 0.0) || !std::isfinite(k))
            corrupt("the K of profile " + std::to_string(karlin_k.size())
                    + " is not a positive number");
        karlin_k.push_back(k);
        at = read.ptr;
    }
}

}  // namespace

CRpsAuxFile::CRpsAuxFile(const std::string& filename_no_extn)
{
    const std::string path = filename_no_extn + kExtension;
    std::ifstream file(path);
    if (!file)
        VORN_THROW(CTovinException, eRpsInit, "Cannot open RPS-TOVIN auxiliary file: " + path);
    // One read of the file: a stream's number extraction costs about a
    // microsecond a K, thousands of them at every start.
    std::ostringstream whole;
    whole << file.rdbuf();
    const std::string text = whole.str();
    std::istringstream in(text);

    std::string matrix;
    int gap_open = 0, gap_extend = 0, ignored_int = 0;
    double ignored_real = 0.0, scale_factor = 0.0;
    in >> matrix >> gap_open >> gap_extend >> ignored_real >> ignored_real >> ignored_int
        >> ignored_int >> scale_factor;
    // A file that ends or holds text before the scaling factor would leave
    // the search with made-up costs.
    if (!in)
        VORN_THROW(CTovinException, eRpsInit,
                   "RPS TOVIN auxiliary file (" + path + ") is truncated or malformed");

    // Statistics from a K of 0 or below, or a scaling factor of 0 or below,
    // would be e-values of 0, infinite or negative bit scores, lost hits.
    auto corrupt = [&](const std::string& why) {
        VORN_THROW(CTovinException, eRpsInit,
                   "RPS TOVIN auxiliary file (" + path + ") is corrupt: " + why);
    };
    if (!(scale_factor > 0.0) || !std::isfinite(scale_factor))
        corrupt("its scaling factor is not a positive number");
    std::vector<double> karlin_k;
    if (in.good() && std::locale() == std::locale::classic()) {
        const std::streamoff from = in.tellg();
        if (from >= 0 && size_t(from) <= text.size()) {
            const char* const stop = s_ReadPlainKs(text.data() + from,
                                                   text.data() + text.size(), karlin_k, corrupt);
            if (stop == text.data() + text.size())
                in.setstate(std::ios::eofbit);
            else
                in.seekg(stop - text.data());
        }
    }
    while (in.good()) {
        int ignored = 0;
        double k = 0.0;
        in >> ignored >> k;
        if (in.fail())
            break;
        if (!(k > 0.0) || !std::isfinite(k))
            corrupt("the K of profile " + std::to_string(karlin_k.size())
                    + " is not a positive number");
        karlin_k.push_back(k);
    }
    m_Data.Reset(new CTovinRPSAuxInfo(matrix, gap_open, gap_extend, scale_factor, karlin_k));
}

// ---- mapped files ---------------------------------------------------------

CRpsMmappedFile::CRpsMmappedFile(const std::string& filename, const char* what)
    : m_Start(nullptr), m_Size(0)
{
    try {
        m_MmappedFile.reset(new CMemoryFile(filename, CMemoryFile::eProtRead,
                                            CMemoryFile::eShared, 0, 0,
                                            CMemoryFile::eOpenExisting));
    } catch (const CException& e) {
        VORN_THROW_EX(&e, CTovinException, eRpsInit,
                      "Cannot memory map RPS-TOVIN database file: " + filename, eDiag_Error);
    }
    m_Start = m_MmappedFile->GetPtr();
    m_Size = m_Start ? static_cast<size_t>(m_MmappedFile->GetSize()) : 0;
    // An empty or short file has no magic word to read.
    int32_t magic = 0;
    if (m_Size >= sizeof magic)
        memcpy(&magic, m_Start, sizeof magic);
    if (magic != kRPSMagic26 && magic != kRPSMagic28) {
        m_MmappedFile.reset();
        VORN_THROW(CTovinException, eRpsInit,
                   std::string("RPS TOVIN ") + what + " file (" + filename
                       + ") is either corrupt or constructed for an incompatible architecture");
    }
}

CRpsMmappedFile::~CRpsMmappedFile(void) = default;

void CRpsMmappedFile::DropPages(const void* from, size_t bytes) const
{
    // The mapping is shared and read-only, so that dropping loses nothing.
    TovinRPSDropFilePages(m_Start, m_Size, from, bytes, false);
}

CRpsLookupTblFile::CRpsLookupTblFile(const std::string& filename_no_extn)
    : CRpsMmappedFile(filename_no_extn + kExtension, "profile")
{
}

CRpsPssmFile::CRpsPssmFile(const std::string& filename_no_extn)
    : CRpsMmappedFile(filename_no_extn + kExtension, "profile")
{
}

CRpsFreqsFile::CRpsFreqsFile(const std::string& filename_no_extn)
    : CRpsMmappedFile(filename_no_extn + kExtension, "profile")
{
}

CRpsObsrFile::CRpsObsrFile(const std::string& filename_no_extn)
    : CRpsMmappedFile(filename_no_extn + kExtension, "profile")
{
}

CRpsFreqRatiosFile::CRpsFreqRatiosFile(const std::string& filename_no_extn)
    : CRpsMmappedFile(filename_no_extn + kExtension, "freq ratios")
{
}

// ---- the whole database ---------------------------------------------------

namespace {

/// The first volume of a database: its base path and the length of every
/// sequence in it.
struct SRpsVolume {
    std::string      base;
    std::vector<int> lengths;
};

}  // namespace

/// The profile files sit beside each volume; a search opens those of the
/// first volume of the name, in the reader's volume order.  The paths and
/// the volume's reader are those the search keeps for itself (the search of
/// a volume opens that volume), not found and opened a second time.
static SRpsVolume s_FindFirstVolume(const std::string& rps_dbname)
{
    const std::vector<std::string> paths = KeptProteinVolumePaths(rps_dbname, true);
    if (paths.empty())
        VORN_THROW(CSeqDBException, eFileErr, "No volume found for " + rps_dbname);
    SRpsVolume vol;
    vol.base = paths.front();
    CRef<CSeqDB> volume = KeptProteinReader(DbNameOfPath(vol.base));
    vol.lengths.resize(static_cast<size_t>(volume->GetNumOIDs()));
    for (size_t oid = 0; oid < vol.lengths.size(); ++oid)
        vol.lengths[oid] = volume->GetSeqLength(static_cast<int>(oid));
    return vol;
}

CTovinRPSInfo::CTovinRPSInfo(const std::string& rps_dbname)
    : m_RpsInfo(nullptr)
{
    x_Init(rps_dbname, fRpsOpenSearch);
}

CTovinRPSInfo::CTovinRPSInfo(const std::string& rps_dbname, int flags)
    : m_RpsInfo(nullptr)
{
    x_Init(rps_dbname, flags);
}

CTovinRPSInfo::~CTovinRPSInfo(void)
{
    RPSLookupTableDestruct(m_PreparedTable);
    if (m_RpsInfo)
        TovinRedoStartStoreFree(m_RpsInfo->start_store);
    free(m_RpsInfo);
}

bool CTovinRPSInfo::x_SharePreparedTable(TOVIN_SequenceBlk* queries, LookupTableWrap** lut_wrap,
                                         Tovin_Message** messages, int16_t* status) const
{
    std::call_once(m_PrepareOnce, [this] {
        if (!m_LutFile || !m_PssmFile)
            return;
        RPSLookupTable* lut = nullptr;
        if (RPSLookupTablePrepare(m_RpsInfo, &lut) == 0)
            m_PreparedTable = lut;
        else
            RPSLookupTableDestruct(lut);
    });
    if (!m_PreparedTable)
        return false;
    // The 16-bit rows and the cut hits are written into the prepared
    // table, which every share copies: both under the lock.
    std::lock_guard<std::mutex> hold(m_ShareLock);
    const int64_t before = m_SharedResidues;
    m_SharedResidues += queries ? std::max(queries->length, 0) : 0;
    if (before < kCutHitsAfter && m_SharedResidues >= kCutHitsAfter)
        x_MakeCopies();
    *status = RPSLookupTableWrapShare(queries, m_PreparedTable, lut_wrap, messages);
    return true;
}

// The scan and the ungapped extension read the copies alone; the gapped
// stages read the 32-bit rows of the profiles they align, which come back
// from the file cache as they are read.  Each copy's pages go before the
// next copy is made, so that the files are never resident whole beside
// the copies: the hits, which the start's checks read whole, go first, and
// the cut reads them again.
void CTovinRPSInfo::x_MakeCopies(void) const
{
    RPSLookupTable* lut = m_PreparedTable;
    const size_t rows = size_t(lut->profile_starts[lut->profile_count]) + 1;
    const size_t hits = size_t(std::max(lut->overflow_count, 0)) * sizeof(int32_t);
    if (m_LutFile)
        m_LutFile->DropPages(lut->overflow_hits, hits);
    RPSLookupTableNarrowRows(lut);
    if (lut->narrow_rows && m_PssmFile)
        m_PssmFile->DropPages(lut->score_rows[0], rows * lut->alphabet_letters * sizeof(int32_t));
    RPSLookupTableCutHits(lut);
    if (lut->range_hits && m_LutFile)
        m_LutFile->DropPages(lut->overflow_hits, hits);
}

void CTovinRPSInfo::x_Init(const std::string& rps_dbname, int flags)
{
    SRpsVolume vol;
    try {
        vol = s_FindFirstVolume(rps_dbname);
    } catch (const CException& e) {
        VORN_THROW_EX(&e, CTovinException, eRpsInit, "Cannot retrieve path to RPS database",
                      eDiag_Error);
    }

    m_RpsInfo = static_cast<TovinRPSInfo*>(calloc(1, sizeof(TovinRPSInfo)));
    if (!m_RpsInfo)
        VORN_THROW(CTovinSystemException, eOutOfMemory, "RPSInfo allocation failed");

    try {
        if (flags & fRpsOpenAux) {
            m_AuxFile.Reset(new CRpsAuxFile(vol.base));
            m_RpsInfo->aux_info = *(*m_AuxFile)();
        }
        if (flags & fRpsOpenLoo) {
            m_LutFile.Reset(new CRpsLookupTblFile(vol.base));
            m_RpsInfo->lookup_header = (*m_LutFile)();
            m_RpsInfo->lookup_size = m_LutFile->GetSize();
        }
        if (flags & fRpsOpenRps) {
            m_PssmFile.Reset(new CRpsPssmFile(vol.base));
            m_RpsInfo->profile_header = (*m_PssmFile)();
            m_RpsInfo->profile_size = m_PssmFile->GetSize();
        }
        if (flags & fRpsOpenWcounts) {
            m_FreqsFile.Reset(new CRpsFreqsFile(vol.base));
            m_RpsInfo->wcounts_header = (*m_FreqsFile)();
        }
        if (flags & fRpsOpenObsr) {
            m_ObsrFile.Reset(new CRpsObsrFile(vol.base));
            m_RpsInfo->obsr_header = (*m_ObsrFile)();
        }
        if (flags & fRpsOpenFreq) {
            try {
                m_FreqRatiosFile.Reset(new CRpsFreqRatiosFile(vol.base));
            } catch (const CException& e) {
                VORN_THROW_EX(&e, CTovinException, eRpsInit,
                              rps_dbname
                                  + " contains no frequency ratios needed for composition-based "
                                    "statistics.\nPlease disable composition-based statistics "
                                    "when searching against "
                                  + rps_dbname + ".",
                              eDiag_Error);
            }
            m_RpsInfo->freq_ratios_header = (*m_FreqRatiosFile)();
            m_RpsInfo->freq_ratios_size = m_FreqRatiosFile->GetSize();
        }
        x_CheckFiles(vol.base, vol.lengths, rps_dbname);
        m_RpsInfo->pages_droppable = true;
        m_Base = vol.base;
        // Only a rescoring search reads the frequencies, and only it makes
        // start matrices.
        if ((flags & fRpsOpenFreq)
            && !(m_RpsInfo->start_store = TovinRedoStartStoreNew(kStartStoreBytes)))
            VORN_THROW(CTovinSystemException, eOutOfMemory, "RPSInfo allocation failed");
    } catch (...) {
        // A throwing constructor never runs our destructor; the readers
        // go with the members, the record is ours to free.
        TovinRedoStartStoreFree(m_RpsInfo->start_store);
        free(m_RpsInfo);
        m_RpsInfo = nullptr;
        throw;
    }
}

// The engine trusts the offsets, N and the K array from here on: every
// size it would read past is checked once, at open.
void CTovinRPSInfo::x_CheckFiles(const std::string& base, const std::vector<int>& lengths,
                                 const std::string& rps_dbname)
{
    auto corrupt = [&](const std::string& ext, const std::string& why) {
        VORN_THROW(CTovinException, eRpsInit,
                   "RPS TOVIN profile file (" + base + ext + ") is corrupt: " + why);
    };
    if (m_LutFile && m_RpsInfo->lookup_size < sizeof(TovinRPSLookupFileHeader))
        corrupt(CRpsLookupTblFile::kExtension, "shorter than its header");
    if (!m_PssmFile)
        return;

    const TovinRPSProfileHeader* profile = m_RpsInfo->profile_header;
    const int32_t alphabet = profile->magic_number == kRPSMagic26 ? 26 : 28;
    if (m_RpsInfo->profile_size < sizeof(TovinRPSProfileHeader) || profile->num_profiles < 0)
        corrupt(CRpsPssmFile::kExtension, "shorter than its header");
    const int64_t n = profile->num_profiles;
    if (!TovinRPSProfilesFitFile(profile, alphabet, m_RpsInfo->profile_size))
        corrupt(CRpsPssmFile::kExtension, "its row offsets do not fit the file");
    // Profile i is database sequence i: both must agree in number and
    // length, or the traceback drops the hits of a mismatched profile.
    const std::string path = base + CRpsPssmFile::kExtension;
    if (static_cast<size_t>(n) != lengths.size())
        VORN_THROW(CTovinException, eRpsInit,
                   "RPS TOVIN profile file (" + path + ") holds " + std::to_string(n)
                       + " profiles, but its volume holds " + std::to_string(lengths.size())
                       + " sequences");
    // Equal offsets would make a profile of length -1.
    const int32_t* starts = TovinRPSProfileStarts(profile);
    for (int64_t i = 0; i < n; ++i) {
        if (starts[i + 1] <= starts[i])
            corrupt(CRpsPssmFile::kExtension,
                    "profile " + std::to_string(i) + " has no rows of its own");
        if (starts[i + 1] - starts[i] - 1 != lengths[i])
            VORN_THROW(CTovinException, eRpsInit,
                       "RPS TOVIN profile file (" + path + ") gives profile " + std::to_string(i)
                           + " a length other than its sequence's");
    }

    if (m_AuxFile && m_RpsInfo->aux_info.karlin_k_count != n)
        VORN_THROW(CTovinException, eRpsInit,
                   "RPS TOVIN auxiliary file (" + base + CRpsAuxFile::kExtension + ") holds "
                       + std::to_string(m_RpsInfo->aux_info.karlin_k_count)
                       + " K values for " + std::to_string(n) + " profiles");

    if (m_FreqRatiosFile) {
        const int64_t words = n + 3 + (int64_t(starts[n]) + 1) * alphabet;
        if (static_cast<int64_t>(m_RpsInfo->freq_ratios_size) < 4 * words)
            VORN_THROW(CTovinException, eRpsInit,
                       "RPS TOVIN freq ratios file (" + base + CRpsFreqRatiosFile::kExtension
                           + ") is shorter than the rows of " + rps_dbname);
    }
}

// Each position of a profile holds a frequency distribution, or nothing at
// all (every word 0): a rescoring search would otherwise fail on the
// profile without saying why.
void CTovinRPSInfo::CheckFrequencies(int32_t profile) const
{
    if (!m_FreqRatiosFile || !m_PssmFile)
        return;
    const TovinRPSProfileHeader* header = m_RpsInfo->profile_header;
    const int32_t n = header->num_profiles;
    if (profile < 0 || profile >= n)
        return;
    const int32_t alphabet = header->magic_number == kRPSMagic26 ? 26 : 28;
    const int32_t* starts = TovinRPSProfileStarts(header);
    const int32_t* rows = reinterpret_cast<const int32_t*>(m_RpsInfo->freq_ratios_header) + n + 3;
    for (int32_t pos = 0; pos < starts[profile + 1] - starts[profile] - 1; ++pos) {
        double sum = 0;
        const int status = TovinRPSFreqRowCheck(
            rows + (int64_t(starts[profile]) + pos) * alphabet, alphabet, &sum);
        if (!status)
            continue;
        VORN_THROW(CTovinException, eRpsInit,
                   "RPS TOVIN freq ratios file (" + m_Base + CRpsFreqRatiosFile::kExtension
                       + ") is corrupt: position " + std::to_string(pos) + " of profile "
                       + std::to_string(profile) + " "
                       + (status == kRPSFreqNegative
                              ? std::string("holds a negative frequency")
                              : "holds frequencies summing to " + NStr::DoubleToString(sum)
                                    + ", not 1"));
    }
}

const char* CTovinRPSInfo::GetMatrixName(void) const
{
    return m_RpsInfo->aux_info.orig_score_matrix;
}

int CTovinRPSInfo::GetGapOpeningCost(void) const
{
    return m_RpsInfo->aux_info.gap_open_penalty;
}

int CTovinRPSInfo::GetGapExtensionCost(void) const
{
    return m_RpsInfo->aux_info.gap_extend_penalty;
}

double CTovinRPSInfo::GetScalingFactor(void) const
{
    return m_RpsInfo->aux_info.scale_factor;
}

}  // namespace tovin
}  // namespace vorn
