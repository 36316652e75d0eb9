#ifndef UTIL___ICACHE__HPP
#define UTIL___ICACHE__HPP

/// @file icache.hpp
/// A store of items named by key, version and subkey, kept by a driver
/// made by name; only what its callers rely on.

#include <corelib/reader_writer.hpp>
#include <corelib/vorn_tree.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace vorn {

class ICache
{
public:
    typedef CTreeNode<CTreePair<std::string, std::string> > TCacheParams;

    enum EKeepVersions {
        eKeepAll,
        eDropOlder,
        eDropAll
    };

    /// What a look-up asks for and what the cache answers.
    struct SBlobQuery {
        void*         buffer = nullptr;
        size_t        buffer_size = 0;
        unsigned      max_age = 0;          ///< seconds; 0 asks for no limit
        bool          want_current_version = false;
        size_t        blob_size = 0;
        bool          found = false;
        std::unique_ptr<IReader> reader;    ///< when the value does not fit
        std::uint32_t actual_age = 4294967295u;
        bool          current_version_known = false;
        int           current_version = 0;
        std::uint32_t flags = 1;
    };

    virtual ~ICache(void) {}

    virtual void QueryBlob(const std::string& key, int version, const std::string& subkey,
                           SBlobQuery& query) = 0;
    /// Stores the bytes as the item; no data and size 0 make an empty item.
    virtual void PutBlob(const std::string& key, int version, const std::string& subkey,
                         const void* data, size_t size, unsigned int time_to_live = 0,
                         const std::string& owner = std::string()) = 0;
    /// A writer that replaces the item, owned by the caller, or null; the
    /// item is complete once the writer is deleted.
    virtual IWriter* OpenBlobWriter(const std::string& key, int version,
                                    const std::string& subkey, unsigned int time_to_live = 0,
                                    const std::string& owner = std::string()) = 0;
    virtual void RemoveBlob(const std::string& key, int version, const std::string& subkey) = 0;
    virtual void MakeVersionCurrent(const std::string& key, const std::string& subkey,
                                    int version) = 0;
    virtual bool HasAnyVersion(const std::string& key, const std::string& subkey) = 0;
    virtual bool HasSameParams(const TCacheParams* params) const = 0;
    virtual void PurgeOlderThan(unsigned access_timeout, EKeepVersions keep_versions) = 0;
};

} // namespace vorn

#endif
