#ifndef OBJTOOLS_TOVIN_SEQDB_READER_IMPL___SEQDBATLAS__HPP
#define OBJTOOLS_TOVIN_SEQDB_READER_IMPL___SEQDBATLAS__HPP

// The process-wide owner of the reader lock, the file mappings and the
// search path, and the small classes that reach files through it.

#include <atomic>
#include <objtools/tovin/seqdb_reader/seqdbcommon.hpp>

#include <corelib/vornmtx.hpp>
#include <corelib/vornobj.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace vorn {

class CMemoryFile;
class CSeqDBAtlas;

/// The lock token carried by every internal call: it takes the reader lock
/// at most once and releases it when it goes.
class CSeqDBLockHold
{
public:
    explicit CSeqDBLockHold(CSeqDBAtlas& atlas) : m_Atlas(atlas), m_Locked(false) {}
    ~CSeqDBLockHold(void);
    CSeqDBLockHold(const CSeqDBLockHold&) = delete;
    CSeqDBLockHold& operator=(const CSeqDBLockHold&) = delete;

private:
    CSeqDBAtlas& m_Atlas;
    bool         m_Locked;

    friend class CSeqDBAtlas;
};

/// A byte count registered with the atlas by its owner.
struct CSeqDBMemReg {
    CSeqDBMemReg(void) : m_Bytes(0) {}
    size_t m_Bytes;
};

class CSeqDBAtlas
{
public:
    explicit CSeqDBAtlas(bool use_atlas_lock);
    ~CSeqDBAtlas(void);
    CSeqDBAtlas(const CSeqDBAtlas&) = delete;
    CSeqDBAtlas& operator=(const CSeqDBAtlas&) = delete;

    /// Current directory, then TOVINDB from the environment and from the
    /// registry, each followed by ":".
    static std::string GenerateSearchPath(void);
    const std::string& GetSearchPath(void) const { return m_SearchPath; }

    void Lock(CSeqDBLockHold& locked);
    void Unlock(CSeqDBLockHold& locked);

    bool GetFileSize(const std::string& fname, std::int64_t& length, CSeqDBLockHold& locked);
    bool GetFileSizeL(const std::string& fname, std::int64_t& length);
    /// The longest file measured so far; it sizes the per-thread buffers.
    std::int64_t GetLargestFileSize(void) const { return m_LargestFileSize; }
    bool DoesFileExist(const std::string& fname, CSeqDBLockHold& locked);

    char* Alloc(size_t length, CSeqDBLockHold& locked, bool clear = true);
    bool  Free(const char* freeme, CSeqDBLockHold& locked);
    bool  x_Free(const char* freeme);
    void  x_RetRegion(const char* freeme);

    void RegisterExternal(CSeqDBMemReg& memreg, size_t bytes, CSeqDBLockHold& locked);
    void UnregisterExternal(CSeqDBMemReg& memreg);

    /// Mappings made through file maps and not yet released.
    int GetOpenedFilesCount(void) const { return m_OpenedFilesCount; }

private:
    // The file maps create and release mappings under the reader lock.
    CMemoryFile* x_GetMemoryFile(const std::string& fname, bool is_index);
    void         x_ReleaseMemoryFile(CMemoryFile* file);

    SSystemMutex                       m_Lock;
    std::int64_t                       m_CurAlloc;
    std::map<const char*, size_t>      m_Pool;
    std::map<std::string, std::pair<bool, std::int64_t>> m_FileSize;
    std::string                        m_SearchPath;
    bool                               m_OutstandingAllocs;
    std::map<std::string, std::unique_ptr<CMemoryFile>> m_IndexFiles;
    // changed under the lock, read without it by volumes deciding to unlease
    std::atomic<int>                   m_OpenedFilesCount;
    std::int64_t                       m_LargestFileSize = 0;

    friend class CSeqDBFileMemMap;
};

/// A counted claim on the one atlas of the process.
class CSeqDBAtlasHolder
{
public:
    CSeqDBAtlasHolder(bool use_atlas_lock, CSeqDBLockHold* lockedp);
    ~CSeqDBAtlasHolder(void);
    CSeqDBAtlasHolder(const CSeqDBAtlasHolder&) = delete;
    CSeqDBAtlasHolder& operator=(const CSeqDBAtlasHolder&) = delete;

    CSeqDBAtlas& Get(void);

private:
    static SSystemFastMutex m_Lock;
    static CSeqDBAtlas*     m_Atlas;
    static int              m_Count;
};

/// A pointer into one whole mapped file.  Index files are shared through
/// the atlas; every other file is mapped by its map alone.
class CSeqDBFileMemMap
{
public:
    explicit CSeqDBFileMemMap(CSeqDBAtlas& atlas)
        : m_Atlas(atlas), m_DataPtr(nullptr), m_MappedFile(nullptr), m_Mapped(false) {}
    CSeqDBFileMemMap(CSeqDBAtlas& atlas, const std::string& filename)
        : m_Atlas(atlas), m_DataPtr(nullptr), m_Filename(filename), m_MappedFile(nullptr),
          m_Mapped(false) {}
    ~CSeqDBFileMemMap(void) { Clear(); }
    CSeqDBFileMemMap(const CSeqDBFileMemMap&) = delete;
    CSeqDBFileMemMap& operator=(const CSeqDBFileMemMap&) = delete;

    void Init(void);
    void Init(const std::string& filename)
    {
        Clear();
        m_Filename = filename;
        Init();
    }
    void Clear(void);
    bool IsMapped(void) const { return m_Mapped; }
    const std::string& GetFileName(void) const { return m_Filename; }

    /// The mapping plus `offset`; binds and maps `filename` first when the
    /// map holds another file or none.  No bounds check: the caller keeps
    /// offsets inside the file.
    const char* GetFileDataPtr(const std::string& filename, std::int64_t offset)
    {
        if (!m_MappedFile || m_Filename != filename) {
            Clear();
            m_Filename = filename;
            Init();
        }
        return m_DataPtr + offset;
    }

private:
    static bool x_IsIndexFile(const std::string& name);

    CSeqDBAtlas& m_Atlas;
    const char*  m_DataPtr;
    std::string  m_Filename;
    CMemoryFile* m_MappedFile;
    bool         m_Mapped;
};

/// Owner of a region that points into a mapping.
class CSeqDB_AtlasRegionHolder : public CObject
{
public:
    CSeqDB_AtlasRegionHolder(CSeqDBAtlas& atlas, const char* ptr)
        : m_Atlas(atlas), m_Ptr(ptr) {}
    ~CSeqDB_AtlasRegionHolder(void);

private:
    CSeqDBAtlas& m_Atlas;
    const char*  m_Ptr;
};

}  // namespace vorn

#endif
