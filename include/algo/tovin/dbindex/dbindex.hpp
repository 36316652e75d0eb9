#ifndef ALGO_TOVIN_DBINDEX___DBINDEX__HPP
#define ALGO_TOVIN_DBINDEX___DBINDEX__HPP

/// @file dbindex.hpp
/// Word indices of nucleotide databases: the volume and super headers, and
/// the loaded index volume.

#include <corelib/vornexpt.hpp>
#include <corelib/vornobj.hpp>
#include <corelib/vornstr.hpp>
#include <util/sequtil/sequtil_pos.hpp>

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace vorn {

struct TovinInitHitList;
struct TOVIN_SequenceBlk;
struct TovinSeqLoc;

namespace tovindbindex {

class CDbIndex_Exception : public CException
{
public:
    enum EErrCode : int {
        eCreationOption = 0,
        eSequenceData = 1,
        eWrongVersion = 2,
        eCorruptIndex = 3,
        eIOFailure = 4
    };
    const char* GetErrCodeString(void) const override;
    VORN_EXCEPTION_DEFAULT(CDbIndex_Exception, CException);
};

class CIndexSuperHeader_Exception : public CException
{
public:
    enum EErrCode : int {
        eAccessFailure = 0,
        eReadFailure = 1,
        eWriteFailure = 2,
        eEndiannessMismatch = 3,
        eUnknownFormat = 4,
        eHeaderSize = 5
    };
    const char* GetErrCodeString(void) const override;
    VORN_EXCEPTION_DEFAULT(CIndexSuperHeader_Exception, CException);
};

/// The fixed 44 bytes at the start of every index volume, as read.
struct SIndexHeader
{
    bool          legacy_layout = false;
    std::uint64_t hash_width = 0;
    std::uint64_t stride_length = 0;
    std::uint64_t word_hint = 0;
    std::uint64_t chunk_length = 0;
    std::uint64_t chunk_overlap_length = 0;
    std::uint32_t first_seq = 0;
    std::uint32_t first_chunk = 0;
    std::uint32_t end_seq = 0;
    std::uint32_t end_chunk = 0;
};

/// The file describing the index of one database volume.
class CIndexSuperHeader_Base : public CObject
{
public:
    CIndexSuperHeader_Base(size_t size, std::uint32_t endianness, std::uint32_t version)
        : file_size(size), byte_order(endianness), format_version(version) {}
    explicit CIndexSuperHeader_Base(std::uint32_t version)
        : file_size(0), byte_order(GetSystemEndianness()), format_version(version) {}

    virtual std::uint32_t GetNumSeq(void) const = 0;
    virtual std::uint32_t GetNumVol(void) const = 0;
    virtual void Save(const std::string& fname) = 0;

    static std::uint32_t GetSystemEndianness(void) { return 0; }
    static std::string GenerateIndexVolumeName(const std::string& idxname, size_t volume);

    size_t        GetSize(void) const { return file_size; }
    std::uint32_t GetEndianness(void) const { return byte_order; }
    std::uint32_t GetVersion(void) const { return format_version; }

protected:
    void Save(std::ostream& os, const std::string& fname);

    size_t        file_size;
    std::uint32_t byte_order;
    std::uint32_t format_version;
};

template <std::uint32_t VERSION>
class CIndexSuperHeader;

template <>
class CIndexSuperHeader<1> : public CIndexSuperHeader_Base
{
public:
    CIndexSuperHeader(std::uint32_t n_seq, std::uint32_t n_vol)
        : CIndexSuperHeader_Base(1), seq_count(n_seq), vol_count(n_vol) {}
    CIndexSuperHeader(size_t size, std::uint32_t endianness, std::uint32_t version,
                      const std::string& fname, std::istream& is);

    std::uint32_t GetNumSeq(void) const override { return seq_count; }
    std::uint32_t GetNumVol(void) const override { return vol_count; }
    void Save(const std::string& fname) override;

private:
    std::uint32_t seq_count;
    std::uint32_t vol_count;
};

unsigned GetIndexVersion(std::istream& is);

/// The header at the start of a mapped volume; LEGACY reads format 5.
template <bool LEGACY>
SIndexHeader ReadIndexHeader(const void* map);

template <bool LEGACY>
std::uint64_t GetIndexStride(const SIndexHeader& header)
{
    return LEGACY ? 5 : header.stride_length;
}

template <bool LEGACY>
std::uint64_t GetIndexWSHint(const SIndexHeader& header)
{
    return LEGACY ? 28 : header.word_hint;
}

/// Bits needed to write v, at least one.
std::uint64_t GetCodeBits(std::uint64_t v);
/// The smallest offset value: below it lie the boundary markers.
std::uint64_t GetMinOffset(std::uint64_t v);

CRef<CIndexSuperHeader_Base> GetIndexSuperHeader(const std::string& fname);
/// The number of sequences an index volume covers; 0 when unreadable.
size_t GetIdxVolNumOIDs(const std::string& fname);

class CSubjectMap;

/// One loaded index volume.
class CDbIndex : public CObject
{
public:
    typedef std::uint32_t TSeqNum;

    /// The options an index is built with.
    struct SOptions
    {
        bool          idmap;
        bool          legacy;
        std::uint64_t stride;
        std::uint64_t ws_hint;
        std::uint64_t hkey_width;
        std::uint64_t chunk_size;
        std::uint64_t chunk_overlap;
        std::uint64_t max_index_size;
        std::uint64_t volume_size;
        std::string   stat_file_name;
    };

    static SOptions DefaultSOptions(void);

    struct SSearchOptions
    {
        std::uint64_t word_size;
        /// 0 asks for the one-hit search.
        std::uint64_t two_hit_window;
    };

    /// Initial hits per chunk of the volume, owned.
    class CSearchResults : public CObject
    {
    public:
        CSearchResults(std::uint64_t word_size, std::uint32_t start, size_t n_chunks,
                       const Uint4* map, size_t map_size);
        ~CSearchResults(void) override;

        /// The hits of chunk number `chunk` (1-based); null when none.
        TovinInitHitList* GetResults(std::uint32_t chunk) const;
        size_t NumChunks(void) const { return results.size(); }
        size_t NumSubjects(void) const { return map.size(); }
        /// The 1-based number of subject `subject`'s first chunk.
        std::uint64_t GetFirstChunk(size_t subject) const { return map[subject]; }
        std::uint64_t GetWordSize(void) const { return word_size; }

        std::uint64_t                     word_size;
        std::uint32_t                     start;
        std::vector<TovinInitHitList*>  results;
        std::vector<std::uint64_t>        map;
    };

    /// The volume of `fname`; null when it cannot be mapped.
    static CRef<CDbIndex> Load(const std::string& fname, bool nomap = false);

    ~CDbIndex(void) override;

    virtual TSeqPos GetSeqLen(TSeqNum oid) const;
    virtual const Uint1* GetSeqData(TSeqNum oid) const;
    /// Keeps only the subject map mapped; the index is no longer searchable.
    virtual void Remap(void) {}

    /// The seeds of the query ranges in this volume.
    CRef<CSearchResults> Search(const TOVIN_SequenceBlk* query, const TovinSeqLoc* locs,
                                const SSearchOptions& search_options);

    TSeqNum StartSeq(void) const { return first_seq; }
    TSeqNum StopSeq(void) const { return end_seq; }
    const SIndexHeader& GetHeader(void) const { return header; }
    const CSubjectMap& GetSubjectMap(void) const { return *subject_map; }
    const std::vector<std::string>& GetIdMap(void) const { return idmap; }

protected:
    CDbIndex(void);

    template <bool LEGACY>
    static CRef<CDbIndex> LoadIndex(const std::string& fname, bool nomap);

    TSeqNum                     first_seq;
    TSeqNum                     first_chunk;
    TSeqNum                     end_seq;
    TSeqNum                     end_chunk;
    SIndexHeader                header;
    std::unique_ptr<CSubjectMap> subject_map;
    std::vector<std::string>    idmap;
};

} // namespace tovindbindex
} // namespace vorn

#endif
