// The citations of the search methods and their links, filled once at
// program start.

#include <algo/tovin/api/publications.hpp>
#include <corelib/vornstr.hpp>

#include <array>

namespace vorn {
namespace tovin {

namespace {

const size_t kTableSize = CReference::ePublicationCount + 1;
typedef std::array<std::string, kTableSize> TTable;

struct SPublication {
    const char* citation;
    const char* link;
};

const SPublication kPublications[CReference::ePublicationCount] = {
#include "publications.inc"
};

TTable s_MakeCitations(void)
{
    TTable table;
    for (int i = 0; i < CReference::ePublicationCount; ++i)
        table[i] = kPublications[i].citation;
    return table;
}

TTable s_MakeLinks(void)
{
    TTable table;
    for (int i = 0; i < CReference::ePublicationCount; ++i)
        table[i] = kPublications[i].link;
    return table;
}

const TTable s_Citations = s_MakeCitations();
const TTable s_Links = s_MakeLinks();

// Anything past the end marker reads the empty end entry rather than past
// the tables.
size_t s_Index(CReference::EPublication pub)
{
    const size_t index = size_t(pub);
    return index < kTableSize ? index : size_t(CReference::ePublicationCount);
}

}  // namespace

std::string CReference::GetString(EPublication pub)
{
    return s_Citations[s_Index(pub)];
}

std::string CReference::GetHTMLFreeString(EPublication pub)
{
    return NStr::Replace(GetString(pub), "&auml;", "a", 0, 1);
}

std::string CReference::GetLexmoraUrl(EPublication pub)
{
    return s_Links[s_Index(pub)];
}

}  // namespace tovin
}  // namespace vorn
