/*
 * Compares each generated text with the file on disk and replaces it, through a temporary name and
 * a rename, when they differ. The old manifest is loaded before anything is written. Names written
 * again leave that set, and whatever remains is deleted before the new manifest goes out.
 */
#include "outfiles.hpp"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <sys/stat.h>

namespace datagen {

namespace {

void s_MakeDirs(const std::string& path)
{
    // Starting at 1 skips the root slash of an absolute path. Results are ignored, as the
    // directories usually exist; a real failure surfaces when the temporary file cannot be opened.
    for (size_t p = path.find('/', 1);  p != std::string::npos;  p = path.find('/', p + 1)) {
        mkdir(path.substr(0, p).c_str(), 0777);
    }
}

void s_Write(const std::string& path, const std::string& text)
{
    std::ifstream old(path, std::ios::binary);
    if (old) {
        std::string have((std::istreambuf_iterator<char>(old)),
                         std::istreambuf_iterator<char>());
        if (have == text) {
            return;
        }
    }
    s_MakeDirs(path);
    std::string tmp = path + ".tmp";
    {
        // The enclosing scope closes the stream before the rename, and a failed open also makes
        // the flush test throw.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out.flush()) {
            throw CParseError(tmp + ": cannot write");
        }
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        throw CParseError(path + ": cannot write");
    }
}

} // namespace

void WriteFiles(const std::string& outDir, const std::string& manifest, const TFiles& files)
{
    std::string list = outDir + "/" + manifest;
    std::set<std::string> before;
    {
        std::ifstream in(list);
        for (std::string name;  std::getline(in, name);  ) {
            before.insert(name);
        }
    }
    std::string now;
    for (const auto& f : files) {
        if (f.second.empty()) {
            std::remove((outDir + "/" + f.first).c_str());
        } else {
            s_Write(outDir + "/" + f.first, f.second);
            before.erase(f.first);
            now += f.first + "\n";
        }
    }
    for (const std::string& name : before) {
        std::remove((outDir + "/" + name).c_str());
    }
    // written last: a failed run leaves the old list, which still names
    // every file a rerun may have to remove
    s_Write(list, now);
}

} // namespace datagen
