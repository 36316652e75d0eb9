#include "kept_readers.hpp"
#include "file_stamp.hpp"

#include <objtools/tovin/seqdb_reader/seqdbcommon.hpp>

#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace vorn {
namespace tovin {

namespace {

/// The files whose state says whether what was found from a database's
/// name still holds; empty when the name names no file here (a database
/// found through the search path), which is then not kept.
std::vector<SFileStamp> s_NameStamps(const std::string& db)
{
    // One name, quoted or not, is split as the reader splits it: a quoted
    // one is the path inside its quotes.
    std::vector<CTempString> names;
    SeqDB_SplitQuoted(db, names);
    const std::string path = names.size() == 1 ? std::string(names.front()) : db;
    std::vector<SFileStamp> stamps{StampOfFile(path + ".pal"), StampOfFile(path + ".pin")};
    if (!stamps[0].present && !stamps[1].present)
        stamps.clear();
    return stamps;
}

struct SKeptReader {
    std::vector<SFileStamp>  stamps;
    std::vector<std::string> volumes;
    CRef<CSeqDB>             reader;
};

// Never freed: nothing is left to do with them when the process ends.
std::mutex& s_Lock(void)
{
    static std::mutex& lock = *new std::mutex;
    return lock;
}

std::map<std::pair<std::thread::id, std::string>, SKeptReader>& s_Readers(void)
{
    static auto& readers = *new std::map<std::pair<std::thread::id, std::string>, SKeptReader>;
    return readers;
}

/// Drops every kept reader, under the lock.  While any reader is open the
/// readers share what they learnt of each file, its length too, so that a
/// file written again would be read as it was: once one has changed, none
/// is kept.
void s_DropReaders(void)
{
    s_Readers().clear();
}

// A few databases, and the threads of a run; threads that have ended leave
// theirs until the bound is met.
const size_t kReadersMax = 16;
const size_t kPathsMax = 256;

}  // namespace

std::vector<std::string> KeptProteinVolumePaths(const std::string& db, bool recursive)
{
    struct SEntry {
        std::vector<SFileStamp>  stamps;
        std::vector<std::string> paths;
    };
    static auto& kept = *new std::map<std::pair<std::string, bool>, SEntry>;

    const std::vector<SFileStamp> stamps = s_NameStamps(db);
    // A name without an alias file is one volume, listed alike with or
    // without the walk into alias files: the program asks both ways.
    const bool one_volume = !stamps.empty() && !stamps[0].present;
    const std::pair<std::string, bool> key(db, recursive || one_volume);
    if (!stamps.empty()) {
        std::lock_guard<std::mutex> hold(s_Lock());
        const auto found = kept.find(key);
        if (found != kept.end() && found->second.stamps == stamps)
            return found->second.paths;
        if (found != kept.end())
            s_DropReaders();
    }
    std::vector<std::string> paths;
    CSeqDB::FindVolumePaths(db, CSeqDB::eProtein, paths, nullptr, recursive, true);
    if (!stamps.empty()) {
        std::lock_guard<std::mutex> hold(s_Lock());
        if (kept.size() >= kPathsMax)
            kept.clear();
        kept[key] = SEntry{stamps, paths};
    }
    return paths;
}

CRef<CSeqDB> KeptProteinReader(const std::string& db)
{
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
    const std::pair<std::thread::id, std::string> key(std::this_thread::get_id(), db);
    {
        std::lock_guard<std::mutex> hold(s_Lock());
        const auto found = s_Readers().find(key);
        if (found != s_Readers().end() && stamps_of(found->second.volumes) == found->second.stamps)
            return found->second.reader;
        // Another thread's reader of the files as they were would give
        // the new reader their old lengths.
        for (const auto& entry : s_Readers()) {
            if (entry.first.second == db && stamps_of(entry.second.volumes) != entry.second.stamps) {
                s_DropReaders();
                break;
            }
        }
    }
    CRef<CSeqDB> reader(new CSeqDB(db, CSeqDB::eProtein));
    std::vector<std::string> volumes;
    reader->FindVolumePaths(volumes, true);
    std::vector<SFileStamp> stamps = stamps_of(volumes);
    if (stamps.empty())
        return reader;
    std::lock_guard<std::mutex> hold(s_Lock());
    if (s_Readers().size() >= kReadersMax)
        s_DropReaders();
    s_Readers()[key] = SKeptReader{std::move(stamps), std::move(volumes), reader};
    return reader;
}

std::string DbNameOfPath(const std::string& path)
{
    std::string name;
    SeqDB_CombineAndQuote(std::vector<std::string>(1, path), name);
    return name;
}

}  // namespace tovin
}  // namespace vorn
