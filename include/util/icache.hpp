#ifndef UTIL___ICACHE__HPP
#define UTIL___ICACHE__HPP

/// @file icache.hpp
/// Blob storage addressed by key, version and subkey.  The system holds
/// no storage of its own: programs and plug-ins supply it.

#include <corelib/plugin_manager.hpp>
#include <corelib/reader_writer.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace vorn {

/// One look-up: set up by the caller, filled by QueryBlob.
struct SBlobQuery
{
    /// The value when it does not fit into the buffer.
    std::unique_ptr<IReader> reader;
    char*         buffer = nullptr;
    size_t        buffer_size = 0;
    size_t        blob_size = 0;
    bool          blob_found = false;
    /// Oldest acceptable age in seconds; 0 for any.
    uint32_t      max_age = 0;
    /// Left at all bits set when the storage cannot tell it.
    uint32_t      actual_age = 0xFFFFFFFFu;
    bool          return_current_version = false;
    bool          current_version_supported = false;
    int32_t       current_version = 0;
    int32_t       storage_hint = 1;
};

class ICache
{
public:
    enum EKeepVersions {
        eKeepAll = 0,
        eDropOlder = 1,
        eDropAll = 2
    };

    virtual ~ICache(void) {}

    virtual void PutBlob(const std::string& key, int version, const std::string& subkey,
                         const void* data, size_t size,
                         unsigned int time_to_live = 0,
                         const std::string& owner = std::string()) = 0;
    /// A reader the caller owns, or null when there is no such blob.
    virtual IReader* OpenBlobReader(const std::string& key, int version,
                                    const std::string& subkey) = 0;
    /// A writer replacing the blob, owned by the caller, or null.
    virtual IWriter* OpenBlobWriter(const std::string& key, int version,
                                    const std::string& subkey,
                                    unsigned int time_to_live = 0,
                                    const std::string& owner = std::string()) = 0;
    virtual void QueryBlob(const std::string& key, int version, const std::string& subkey,
                           SBlobQuery& query) = 0;
    /// Drops the item, as a writer does with an incomplete blob.
    virtual void RemoveRecord(const std::string& key, int version,
                              const std::string& subkey) = 0;
    virtual void MakeVersionCurrent(const std::string& key, const std::string& subkey,
                                    int version) = 0;
    virtual bool HasAnyVersion(const std::string& key, const std::string& subkey) = 0;
    virtual bool HasSameParams(const TPluginManagerParamTree* params) const = 0;
    virtual void PurgeOlderThan(unsigned int access_timeout, EKeepVersions keep) = 0;
};

} // namespace vorn

#endif // UTIL___ICACHE__HPP
