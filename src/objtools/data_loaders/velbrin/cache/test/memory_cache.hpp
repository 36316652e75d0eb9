#ifndef VELBRIN_CACHE_TEST___MEMORY_CACHE__HPP
#define VELBRIN_CACHE_TEST___MEMORY_CACHE__HPP

// A cache that keeps its values in memory, for the cache reader's tests;
// values that do not fit the caller's buffer come through a reader.

#include <corelib/stream_utils.hpp>
#include <util/icache.hpp>

#include <cstring>
#include <map>
#include <string>
#include <tuple>

namespace vorn {
namespace objects {
namespace testing {

class CStoringCache : public ICache
{
public:
    void Put(const std::string& key, int version, const std::string& subkey,
             const std::string& value)
    {
        m_Values[std::make_tuple(key, version, subkey)] = value;
    }

    void QueryBlob(const std::string& key, int version, const std::string& subkey,
                   SBlobQuery& q) override
    {
        ++m_Queries;
        auto it = m_Values.find(std::make_tuple(key, version, subkey));
        q.found = it != m_Values.end();
        if (!q.found) {
            return;
        }
        q.blob_size = it->second.size();
        if (it->second.size() <= q.buffer_size) {
            std::memcpy(q.buffer, it->second.data(), it->second.size());
        }
        else {
            q.reader.reset(new CStringReader(it->second));
        }
    }
    void MakeVersionCurrent(const std::string&, const std::string&, int) override {}
    bool HasAnyVersion(const std::string& key, const std::string& subkey) override
    {
        for (const auto& v : m_Values) {
            if (std::get<0>(v.first) == key && std::get<2>(v.first) == subkey) {
                return true;
            }
        }
        return false;
    }
    bool HasSameParams(const TCacheParams*) const override { return false; }
    void PurgeOlderThan(unsigned, EKeepVersions) override {}

    int m_Queries = 0;

private:
    std::map<std::tuple<std::string, int, std::string>, std::string> m_Values;
};

} // namespace testing
} // namespace objects
} // namespace vorn

#endif
