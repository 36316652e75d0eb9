#ifndef ALGO_TOVIN_API___RPS_AUX__HPP
#define ALGO_TOVIN_API___RPS_AUX__HPP

/// @file rps_aux.hpp
/// Readers of the six files that sit beside every volume of a profile
/// database, and the record the engine reads them through.

#include <algo/tovin/core/tovin_lookup.hpp>
#include <corelib/vornobj.hpp>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vorn {

class CMemoryFile;

namespace tovin {

/// Owns one TovinRPSAuxInfo: the matrix name and the K array are its own.
class CTovinRPSAuxInfo : public CObject
{
public:
    CTovinRPSAuxInfo(const std::string& matrix, int gap_open, int gap_extend,
                     double scale_factor, const std::vector<double>& karlin_k);
    ~CTovinRPSAuxInfo(void) override;
    CTovinRPSAuxInfo(const CTovinRPSAuxInfo&) = delete;
    CTovinRPSAuxInfo& operator=(const CTovinRPSAuxInfo&) = delete;

    const TovinRPSAuxInfo* operator()(void) const { return m_Data; }

private:
    void x_Release(void);

    TovinRPSAuxInfo* m_Data;
};

/// The text description (".aux"): matrix name, gap costs, scaling factor
/// and one K value per profile.
class CRpsAuxFile : public CObject
{
public:
    static const std::string kExtension;
    explicit CRpsAuxFile(const std::string& filename_no_extn);

    const TovinRPSAuxInfo* operator()(void) const { return (*m_Data)(); }

private:
    CRef<CTovinRPSAuxInfo> m_Data;
};

/// A whole profile file mapped read-only; the first word must be one of
/// the two magic numbers.
class CRpsMmappedFile : public CObject
{
public:
    ~CRpsMmappedFile(void) override;

    /// Bytes mapped.
    size_t GetSize(void) const { return m_Size; }

    /// Gives the whole pages of [from, from + bytes) back to the system's
    /// file cache, from which a later read maps them again: for a range the
    /// search has copied and reads no more, whose pages would otherwise
    /// stay resident beside the copy.  Bytes outside the mapping are left.
    void DropPages(const void* from, size_t bytes) const;

protected:
    /// `what` names the kind of file in the bad-magic message.
    CRpsMmappedFile(const std::string& filename, const char* what);
    const void* x_Start(void) const { return m_Start; }

private:
    std::unique_ptr<CMemoryFile> m_MmappedFile;
    const void*                  m_Start;
    size_t                       m_Size;
};

class CRpsLookupTblFile : public CRpsMmappedFile
{
public:
    static const std::string kExtension;
    explicit CRpsLookupTblFile(const std::string& filename_no_extn);
    const TovinRPSLookupFileHeader* operator()(void) const
    {
        return static_cast<const TovinRPSLookupFileHeader*>(x_Start());
    }
};

class CRpsPssmFile : public CRpsMmappedFile
{
public:
    static const std::string kExtension;
    explicit CRpsPssmFile(const std::string& filename_no_extn);
    const TovinRPSProfileHeader* operator()(void) const
    {
        return static_cast<const TovinRPSProfileHeader*>(x_Start());
    }
};

class CRpsFreqsFile : public CRpsMmappedFile
{
public:
    static const std::string kExtension;
    explicit CRpsFreqsFile(const std::string& filename_no_extn);
    const int32_t* operator()(void) const { return static_cast<const int32_t*>(x_Start()); }
};

class CRpsObsrFile : public CRpsMmappedFile
{
public:
    static const std::string kExtension;
    explicit CRpsObsrFile(const std::string& filename_no_extn);
    const int32_t* operator()(void) const { return static_cast<const int32_t*>(x_Start()); }
};

class CRpsFreqRatiosFile : public CRpsMmappedFile
{
public:
    static const std::string kExtension;
    explicit CRpsFreqRatiosFile(const std::string& filename_no_extn);
    const TovinRPSFreqRatiosHeader* operator()(void) const
    {
        return static_cast<const TovinRPSFreqRatiosHeader*>(x_Start());
    }
};

/// The profile files of the first volume of a database, opened as asked,
/// checked against each other and against the volume, as one record.
class CTovinRPSInfo : public CObject
{
public:
    enum EOpenFlags {
        fRpsOpenLoo = 1,
        fRpsOpenRps = 2,
        fRpsOpenAux = 4,
        fRpsOpenWcounts = 8,
        fRpsOpenObsr = 16,
        fRpsOpenFreq = 32,
        fRpsOpenSearch = fRpsOpenLoo | fRpsOpenRps | fRpsOpenAux,
        fRpsOpenSearchWithCbs = fRpsOpenSearch | fRpsOpenFreq
    };

    explicit CTovinRPSInfo(const std::string& rps_dbname);
    CTovinRPSInfo(const std::string& rps_dbname, int flags);
    ~CTovinRPSInfo(void) override;
    CTovinRPSInfo(const CTovinRPSInfo&) = delete;
    CTovinRPSInfo& operator=(const CTovinRPSInfo&) = delete;

    const TovinRPSInfo* operator()(void) const { return m_RpsInfo; }

    const char* GetMatrixName(void) const;
    int         GetGapOpeningCost(void) const;
    int         GetGapExtensionCost(void) const;
    double      GetScalingFactor(void) const;

    /// Throws, naming the file, the profile and the position, when a
    /// position of the profile holds no frequency distribution; does
    /// nothing without frequencies. Opening reads no rows: a search whose
    /// traceback fails asks this of its profiles.
    void CheckFrequencies(int32_t profile) const;

private:
    friend class CSetupFactory;

    /// A search's table sharing the one over these files, which is made
    /// once, into *lut_wrap with the status of RPSLookupTableWrapShare;
    /// false when that table cannot be made, and the search's own table
    /// then says why.  The table's 16-bit rows and cut hits are made once
    /// the searches that shared it have reached kCutHitsAfter residues.
    bool x_SharePreparedTable(TOVIN_SequenceBlk* queries, LookupTableWrap** lut_wrap,
                              Tovin_Message** messages, int16_t* status) const;

    /// About the residues of one full query batch: a search of fewer
    /// spends less reading the files than the copies cost to make.
    static const int64_t kCutHitsAfter = 10000;

    /// The prepared table's 16-bit rows and cut hits, and the pages of the
    /// files whose content they hold given back (see
    /// CRpsMmappedFile::DropPages); under m_ShareLock.
    void x_MakeCopies(void) const;

    void x_Init(const std::string& rps_dbname, int flags);
    void x_CheckFiles(const std::string& base, const std::vector<int>& lengths,
                      const std::string& rps_dbname);

    CRef<CRpsAuxFile>        m_AuxFile;
    CRef<CRpsPssmFile>       m_PssmFile;
    CRef<CRpsLookupTblFile>  m_LutFile;
    CRef<CRpsFreqsFile>      m_FreqsFile;
    CRef<CRpsObsrFile>       m_ObsrFile;
    CRef<CRpsFreqRatiosFile> m_FreqRatiosFile;
    std::string              m_Base;   ///< the volume's files without extension
    TovinRPSInfo*            m_RpsInfo;
    mutable std::once_flag   m_PrepareOnce;
    mutable RPSLookupTable*  m_PreparedTable = nullptr;
    /// Guards the prepared table's copies and the residues counted.
    mutable std::mutex       m_ShareLock;
    mutable int64_t          m_SharedResidues = 0;
};

}  // namespace tovin
}  // namespace vorn

#endif
