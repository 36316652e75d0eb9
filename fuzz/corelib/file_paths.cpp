// Path strings and permission texts from arbitrary bytes: the string-only
// operations of the directory entries never touch the file system here.

#include <corelib/vornfile.hpp>

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace vorn;

// The first newline splits the input into two paths, and the first part also serves as a
// permission text. Results are checked against each other, not against fixed answers: a broken
// round trip aborts, while file exceptions from the relative and absolute path calls count as
// refusals.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    size_t cut = text.find('\n');
    std::string first = cut == std::string::npos ? text : text.substr(0, cut);
    std::string second = cut == std::string::npos ? std::string() : text.substr(cut + 1);

    CDirEntry::TMode u, g, o;
    CDirEntry::TSpecialModeBits s;
    if (CDirEntry::StringToMode(first, &u, &g, &o, &s)) {
        // Each part is one octal digit, three bits, so 7 is its top value.
        if (u > 7  ||  g > 7  ||  o > 7  ||  s > 7)
            abort();
        // what is written back reads back the same
        std::string octal = CDirEntry::ModeToString(u, g, o, s);
        CDirEntry::TMode u2, g2, o2;
        CDirEntry::TSpecialModeBits s2;
        if (!CDirEntry::StringToMode(octal, &u2, &g2, &o2, &s2)
            ||  u2 != u  ||  g2 != g  ||  o2 != o  ||  s2 != s)
            abort();
    }

    std::string norm = CDirEntry::NormalizePath(first);
    // Normalising must settle in one pass: a second pass changes nothing.
    if (CDirEntry::NormalizePath(norm) != norm)
        abort();
    std::string dir, base, ext;
    CDirEntry::SplitPath(first, &dir, &base, &ext);
    // The parts must join without loss, so dir keeps its separator: "a/b.txt" gives "a/", "b" and
    // ".txt".
    if (dir + base + ext != first)
        abort();
    CDirEntry::SplitPathEx(first, &dir, &dir, &base, &ext);
    CDirEntry::ConvertToOSPath(first);
    CDirEntry::ConcatPathEx(first, second);
    try {
        CDirEntry::CreateRelativePath(first, second);
    } catch (const CFileException&) {
    }
    try {
        CDirEntry::CreateAbsolutePath(second, first);
    } catch (const CFileException&) {
    }
    return 0;
}
