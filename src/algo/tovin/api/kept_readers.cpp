#include "kept_readers.hpp"
#include "file_stamp.hpp"

#include <map>
#include <mutex>
#include <utility>

namespace vorn {
namespace tovin {

namespace {

/// The files whose state says whether what was found from a database's
/// name still holds; empty when the name names no file here (a database
/// found through the search path), which is then not kept.
std::vector<SFileStamp> s_NameStamps(const std::string& db)
{
    std::vector<SFileStamp> stamps{StampOfFile(db + ".pal"), StampOfFile(db + ".pin")};
    if (!stamps[0].present && !stamps[1].present)
        stamps.clear();
    return stamps;
}

// Bounded for a process that searches many databases.
const size_t kKeptMax = 256;

}  // namespace

std::vector<std::string> KeptProteinVolumePaths(const std::string& db, bool recursive)
{
    struct SEntry {
        std::vector<SFileStamp>  stamps;
        std::vector<std::string> paths;
    };
    // Never freed: nothing is left to do with it when the process ends.
    static std::mutex& lock = *new std::mutex;
    static auto& kept = *new std::map<std::pair<std::string, bool>, SEntry>;

    const std::vector<SFileStamp> stamps = s_NameStamps(db);
    const std::pair<std::string, bool> key(db, recursive);
    if (!stamps.empty()) {
        std::lock_guard<std::mutex> hold(lock);
        const auto found = kept.find(key);
        if (found != kept.end() && found->second.stamps == stamps)
            return found->second.paths;
    }
    std::vector<std::string> paths;
    CSeqDB::FindVolumePaths(db, CSeqDB::eProtein, paths, nullptr, recursive, true);
    if (!stamps.empty()) {
        std::lock_guard<std::mutex> hold(lock);
        if (kept.size() >= kKeptMax)
            kept.clear();
        kept[key] = SEntry{stamps, paths};
    }
    return paths;
}

CRef<CSeqDB> KeptProteinReader(const std::string& db)
{
    struct SEntry {
        std::vector<SFileStamp>  stamps;
        std::vector<std::string> volumes;
        CRef<CSeqDB>             reader;
    };
    // The thread's own, gone with the thread.
    thread_local std::map<std::string, SEntry> kept;

    // The name's files and each volume's files the reader maps.
    auto stamps_of = [&db](const std::vector<std::string>& volumes) {
        std::vector<SFileStamp> stamps = s_NameStamps(db);
        if (stamps.empty())
            return stamps;
        for (const std::string& volume : volumes)
            for (const char* ext : {".pin", ".phr", ".psq"})
                stamps.push_back(StampOfFile(volume + ext));
        return stamps;
    };
    const auto found = kept.find(db);
    if (found != kept.end() && stamps_of(found->second.volumes) == found->second.stamps)
        return found->second.reader;
    CRef<CSeqDB> reader(new CSeqDB(db, CSeqDB::eProtein));
    std::vector<std::string> volumes;
    reader->FindVolumePaths(volumes, true);
    std::vector<SFileStamp> stamps = stamps_of(volumes);
    if (stamps.empty()) {
        kept.erase(db);
        return reader;
    }
    if (kept.size() >= kKeptMax)
        kept.clear();
    kept[db] = SEntry{std::move(stamps), std::move(volumes), reader};
    return reader;
}

}  // namespace tovin
}  // namespace vorn
