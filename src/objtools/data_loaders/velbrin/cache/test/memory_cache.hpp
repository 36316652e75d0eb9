/*
 * Keeps cache records in a map from key, version and subkey to a byte string, and serves the
 * ICache calls of the tested reader and writer from it. Put, Get and Has let a test plant and
 * inspect the same records directly. A cache built by a driver also keeps its parameter node, so
 * that HasSameParams can match it against a later configuration. The version is just a part of the
 * key: making one current or purging old ones does nothing.
 */
#ifndef VELBRIN_CACHE_TEST___MEMORY_CACHE__HPP
#define VELBRIN_CACHE_TEST___MEMORY_CACHE__HPP

// A cache that keeps its values in memory, for the cache reader's tests;
// values that do not fit the caller's buffer come through a reader.

#include <corelib/stream_utils.hpp>
#include <util/icache.hpp>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace vorn {
namespace objects {
namespace testing {

/// A value from its bytes.
inline std::string Bytes(const std::vector<int>& bytes)
{
    std::string s;
    for (int b : bytes) {
        // The cast turns each int from 0 to 255 into one byte, so 0xFF can stand in the list, and
        // zero bytes are kept like the others.
        s += char(b);
    }
    return s;
}

class CStoringCache : public ICache
{
public:
    CStoringCache(void) {}
    /// Made by a driver from its node; compares equal to a cache tree
    /// whose node of that name holds the same entries.
    explicit CStoringCache(const TPluginManagerParamTree& node) : m_Node(new TPluginManagerParamTree(node)) {}

    void Put(const std::string& key, int version, const std::string& subkey,
             const std::string& value)
    {
        m_Values[std::make_tuple(key, version, subkey)] = value;
    }

    void QueryBlob(const std::string& key, int version, const std::string& subkey,
                   SBlobQuery& q) override
    {
        // Misses are counted too, but only for this call: OpenBlobReader, Has and Get leave the
        // count alone.
        ++m_Queries;
        auto it = m_Values.find(std::make_tuple(key, version, subkey));
        q.blob_found = it != m_Values.end();
        if (!q.blob_found) {
            return;
        }
        q.blob_size = it->second.size();
        // A value of exactly the buffer's size is still copied. With a buffer of 4 bytes, a value
        // of 4 is copied, while one of 5 comes through q.reader and the buffer stays untouched.
        if (it->second.size() <= q.buffer_size) {
            std::memcpy(q.buffer, it->second.data(), it->second.size());
        }
        else {
            q.reader.reset(new CStringReader(it->second));
        }
    }
    IReader* OpenBlobReader(const std::string& key, int version,
                            const std::string& subkey) override
    {
        auto it = m_Values.find(std::make_tuple(key, version, subkey));
        return it == m_Values.end() ? nullptr : new CStringReader(it->second);
    }
    void MakeVersionCurrent(const std::string&, const std::string&, int) override {}
    void PutBlob(const std::string& key, int version, const std::string& subkey,
                 const void* data, size_t size, unsigned int, const std::string&) override
    {
        Put(key, version, subkey, std::string(static_cast<const char*>(data), size));
    }
    IWriter* OpenBlobWriter(const std::string& key, int version, const std::string& subkey,
                            unsigned int, const std::string&) override
    {
        // The caller owns the writer, which refers to this cache and so must be deleted before it.
        return new CItemWriter(*this, std::make_tuple(key, version, subkey));
    }
    void RemoveRecord(const std::string& key, int version, const std::string& subkey) override
    {
        m_Values.erase(std::make_tuple(key, version, subkey));
    }
    bool Has(const std::string& key, int version, const std::string& subkey) const
    {
        return m_Values.count(std::make_tuple(key, version, subkey)) != 0;
    }
    std::string Get(const std::string& key, int version, const std::string& subkey) const
    {
        auto it = m_Values.find(std::make_tuple(key, version, subkey));
        // An absent record and an empty one look alike here; Has tells them apart.
        return it == m_Values.end() ? std::string() : it->second;
    }
    bool HasAnyVersion(const std::string& key, const std::string& subkey) override
    {
        // The version stands between key and subkey in the map's order, so the records are scanned
        // to match the other two alone.
        for (const auto& v : m_Values) {
            if (std::get<0>(v.first) == key && std::get<2>(v.first) == subkey) {
                return true;
            }
        }
        return false;
    }
    bool HasSameParams(const TPluginManagerParamTree* params) const override
    {
        // A cache made without a node has nothing to compare and never counts as the same.
        if (!m_Node || !params) {
            return false;
        }
        const TPluginManagerParamTree* node = params->FindChild(m_Node->GetKey());
        return node && s_Entries(*node) == s_Entries(*m_Node);
    }
    void PurgeOlderThan(unsigned, EKeepVersions) override {}

    int m_Queries = 0;

private:
    typedef std::tuple<std::string, int, std::string> TKey;

    // The item appears when the writer is deleted, as a cache's would.
    class CItemWriter : public IWriter
    {
    public:
        CItemWriter(CStoringCache& cache, const TKey& key) : m_Cache(cache), m_Key(key) {}
        // Stores even when nothing was written, which leaves an empty record, and replaces an
        // earlier one under the same key.
        ~CItemWriter(void) override { m_Cache.m_Values[m_Key] = m_Bytes; }
        ERW_Result Write(const void* buf, size_t count, size_t* written = 0) override
        {
            m_Bytes.append(static_cast<const char*>(buf), count);
            if (written) {
                *written = count;
            }
            return eRW_Success;
        }
        ERW_Result Flush(void) override { return eRW_Success; }
    private:
        CStoringCache& m_Cache;
        TKey           m_Key;
        std::string    m_Bytes;
    };

    static std::map<std::string, std::string> s_Entries(const TPluginManagerParamTree& node)
    {
        std::map<std::string, std::string> entries;
        for (const auto& child : node.GetChildren()) {
            // Only direct children count. The map drops their order, so trees that differ just in
            // order compare equal, and of two children with one name the later wins.
            entries[child->GetKey()] = child->GetValue().value;
        }
        return entries;
    }

    std::map<TKey, std::string>   m_Values;
    std::unique_ptr<TPluginManagerParamTree> m_Node;
};

} // namespace testing
} // namespace objects
} // namespace vorn

#endif
