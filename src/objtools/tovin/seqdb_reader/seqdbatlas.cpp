// The atlas: the one reader lock, file sizes, mappings, buffers and the
// search path.

#include <objtools/tovin/seqdb_reader/impl/seqdbatlas.hpp>

#include <corelib/vornapp.hpp>
#include <corelib/vornenv.hpp>
#include <corelib/vornfile.hpp>
#include <corelib/vornreg.hpp>
#include <corelib/vornthr.hpp>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iostream>

namespace vorn {

CSeqDBLockHold::~CSeqDBLockHold(void)
{
    m_Atlas.Unlock(*this);
}

CSeqDBAtlas::CSeqDBAtlas(bool /*use_atlas_lock*/)
    : m_CurAlloc(0), m_OutstandingAllocs(false), m_OpenedFilesCount(0)
{
    m_Lock.InitializeDynamic();
    m_SearchPath = GenerateSearchPath();
}

CSeqDBAtlas::~CSeqDBAtlas(void)
{
    for (auto& entry : m_IndexFiles)
        entry.second->Unmap();
    m_IndexFiles.clear();
    for (auto& block : m_Pool)
        free(const_cast<char*>(block.first));
    m_Pool.clear();
    m_Lock.Destroy();
}

static void s_AppendSearchDir(std::string& path, const std::string& dir)
{
    if (!dir.empty())
        path += CDirEntry::NormalizePath(dir, eLinks_Follow);
    path += ":";
}

std::string CSeqDBAtlas::GenerateSearchPath(void)
{
    std::string path;
    s_AppendSearchDir(path, CDir::GetCwd());
    CVornEnvironment env;
    s_AppendSearchDir(path, env.Get("TOVINDB"));
    if (CVornApplication* app = CVornApplication::Instance()) {
        const CVornRegistry& reg = app->GetRegistry();
        if (reg.HasEntry("TOVIN", "TOVINDB"))
            s_AppendSearchDir(path, reg.Get("TOVIN", "TOVINDB"));
    }
    return path;
}

void CSeqDBAtlas::Lock(CSeqDBLockHold& locked)
{
    if (!locked.m_Locked) {
        m_Lock.Lock();
        locked.m_Locked = true;
    }
}

void CSeqDBAtlas::Unlock(CSeqDBLockHold& locked)
{
    if (locked.m_Locked) {
        locked.m_Locked = false;
        m_Lock.Unlock();
    }
}

bool CSeqDBAtlas::GetFileSize(const std::string& fname, std::int64_t& length,
                              CSeqDBLockHold& locked)
{
    Lock(locked);
    return GetFileSizeL(fname, length);
}

bool CSeqDBAtlas::GetFileSizeL(const std::string& fname, std::int64_t& length)
{
    auto it = m_FileSize.find(fname);
    if (it == m_FileSize.end()) {
        std::int64_t len = CFile(fname).GetLength();
        std::pair<bool, std::int64_t> entry(len >= 0, len >= 0 ? len : 0);
        it = m_FileSize.emplace(fname, entry).first;
        m_LargestFileSize = std::max(m_LargestFileSize, entry.second);
    }
    length = it->second.second;
    return it->second.first;
}

bool CSeqDBAtlas::DoesFileExist(const std::string& fname, CSeqDBLockHold& locked)
{
    std::int64_t length = 0;
    return GetFileSize(fname, length, locked);
}

char* CSeqDBAtlas::Alloc(size_t length, CSeqDBLockHold& locked, bool clear)
{
    Lock(locked);
    if (length == 0)
        length = 1;
    char* block = static_cast<char*>(malloc(length));
    if (!block)
        SeqDB_ThrowException(CSeqDBException::eAllocErr,
                             "CSeqDBAtlas::Alloc: allocation failed.");
    if (clear)
        memset(block, 0, length);
    auto it = m_Pool.find(block);
    if (it != m_Pool.end()) {
        m_CurAlloc -= it->second;
        it->second = length;
    } else {
        m_Pool.emplace(block, length);
    }
    m_CurAlloc += length;
    m_OutstandingAllocs = true;
    return block;
}

bool CSeqDBAtlas::Free(const char* freeme, CSeqDBLockHold& locked)
{
    Lock(locked);
    return x_Free(freeme);
}

bool CSeqDBAtlas::x_Free(const char* freeme)
{
    if (!m_OutstandingAllocs)
        return true;
    auto it = m_Pool.find(freeme);
    if (it == m_Pool.end())
        return false;
    m_CurAlloc -= it->second;
    if (m_CurAlloc == 0)
        m_OutstandingAllocs = false;
    free(const_cast<char*>(freeme));
    m_Pool.erase(it);
    return true;
}

void CSeqDBAtlas::x_RetRegion(const char* freeme)
{
    if (!x_Free(freeme))
        std::cerr << "Address leak in CSeqDBAtlas::RetRegion" << std::endl;
}

void CSeqDBAtlas::RegisterExternal(CSeqDBMemReg& memreg, size_t bytes, CSeqDBLockHold& locked)
{
    if (bytes != 0) {
        Lock(locked);
        memreg.m_Bytes = bytes;
    }
}

void CSeqDBAtlas::UnregisterExternal(CSeqDBMemReg& memreg)
{
    if (memreg.m_Bytes != 0)
        memreg.m_Bytes = 0;
}

CMemoryFile* CSeqDBAtlas::x_GetMemoryFile(const std::string& fname, bool is_index)
{
    if (is_index) {
        auto it = m_IndexFiles.find(fname);
        if (it != m_IndexFiles.end())
            return it->second.get();
    }
    std::unique_ptr<CMemoryFile> file;
    try {
        file.reset(new CMemoryFile(fname, CMemoryFile::eProtRead, CMemoryFile::eShared, 0, 0,
                                   CMemoryFile::eOpenExisting, 0));
    } catch (...) {
        std::cerr << "Error memory mapping:" << fname
                  << " openedFilesCount=" << m_OpenedFilesCount
                  << " threadID=" << CThread::GetSelf() << std::endl;
        SeqDB_ThrowException(CSeqDBException::eFileErr,
                             "Cannot memory map " + fname + ". Number of files opened: "
                                 + std::to_string(m_OpenedFilesCount));
    }
    ++m_OpenedFilesCount;
    CMemoryFile* raw = file.get();
    if (is_index)
        m_IndexFiles.emplace(fname, std::move(file));
    else
        file.release();
    return raw;
}

void CSeqDBAtlas::x_ReleaseMemoryFile(CMemoryFile* file)
{
    file->Unmap();
    --m_OpenedFilesCount;
    delete file;
}

SSystemFastMutex CSeqDBAtlasHolder::m_Lock = STATIC_FAST_MUTEX_INITIALIZER;
CSeqDBAtlas*     CSeqDBAtlasHolder::m_Atlas = nullptr;
int              CSeqDBAtlasHolder::m_Count = 0;

CSeqDBAtlasHolder::CSeqDBAtlasHolder(bool use_atlas_lock, CSeqDBLockHold* /*lockedp*/)
{
    CFastMutexGuard guard(m_Lock);
    if (m_Count == 0)
        m_Atlas = new CSeqDBAtlas(use_atlas_lock);
    ++m_Count;
}

CSeqDBAtlasHolder::~CSeqDBAtlasHolder(void)
{
    CFastMutexGuard guard(m_Lock);
    if (--m_Count == 0) {
        delete m_Atlas;
        m_Atlas = nullptr;
    }
}

CSeqDBAtlas& CSeqDBAtlasHolder::Get(void)
{
    return *m_Atlas;
}

bool CSeqDBFileMemMap::x_IsIndexFile(const std::string& name)
{
    return name.find(".pin") != std::string::npos || name.find(".nin") != std::string::npos;
}

void CSeqDBFileMemMap::Init(void)
{
    CSeqDBLockHold locked(m_Atlas);
    m_Atlas.Lock(locked);
    // A second Init of an ordinary file must not leak the first mapping.
    Clear();
    m_MappedFile = nullptr;
    m_Mapped = false;
    CMemoryFile* file = m_Atlas.x_GetMemoryFile(m_Filename, x_IsIndexFile(m_Filename));
    // Readers keep their offsets inside the length the atlas reported; a
    // file cut since then would let them read past the mapping.
    std::int64_t length = 0;
    m_Atlas.GetFileSizeL(m_Filename, length);
    if (file->GetSize() < static_cast<std::uint64_t>(length)) {
        if (!x_IsIndexFile(m_Filename))
            m_Atlas.x_ReleaseMemoryFile(file);
        SeqDB_ThrowException(CSeqDBException::eFileErr,
                             "Error: File (" + m_Filename + ") is shorter than when it was found.");
    }
    m_MappedFile = file;
    m_Mapped = true;
    m_DataPtr = static_cast<const char*>(m_MappedFile->GetPtr());
}

void CSeqDBFileMemMap::Clear(void)
{
    if (m_MappedFile && m_Mapped && !x_IsIndexFile(m_Filename)) {
        CSeqDBLockHold locked(m_Atlas);
        m_Atlas.Lock(locked);
        m_Atlas.x_ReleaseMemoryFile(m_MappedFile);
        m_MappedFile = nullptr;
        m_Mapped = false;
    }
}

CSeqDB_AtlasRegionHolder::~CSeqDB_AtlasRegionHolder(void)
{
    if (m_Ptr) {
        CSeqDBLockHold locked(m_Atlas);
        m_Atlas.Lock(locked);
        m_Ptr = nullptr;
    }
}

}  // namespace vorn
