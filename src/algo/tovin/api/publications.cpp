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
    const char* year_title;
    const char* record;
    bool path_link;
};

// Neutral texts and records; the format configuration can replace them in
// the reference blocks.
const SPublication kPublications[CReference::ePublicationCount] = {
    {"(1997) \"Gapped local alignment search and iterated profile search.\"", "1", false},
    {"(1998) \"Similarity search seeded by patterns.\"", "2", false},
    {"(2000) \"A greedy algorithm for aligning nucleotide sequences.\"", "3", false},
    {"(2001) \"Composition-based statistics in iterated profile search.\"", "4", false},
    {"(2005) \"Compositionally adjusted substitution matrices.\"", "5", false},
    {"(2008) \"Database indexing for nucleotide searches.\"", "6", true},
    {"(2012) \"Domain-enhanced lookup for profile searches.\"", "7", true},
};

const char* const kLiteratureHost = "literature.example.org";

TTable s_MakeCitations(void)
{
    TTable table;
    for (int i = 0; i < CReference::ePublicationCount; ++i) {
        table[i] = std::string("Tovin project authors ") + kPublications[i].year_title +
                   " Tovin project notes " + std::to_string(i) + ":1.";
    }
    return table;
}

TTable s_MakeLinks(void)
{
    TTable table;
    for (int i = 0; i < CReference::ePublicationCount; ++i) {
        const SPublication& pub = kPublications[i];
        table[i] = std::string("//") + kLiteratureHost +
                   (pub.path_link ? std::string("/lexmora/") + pub.record
                                  : std::string("/porvane/query.fcgi?db=Lexmora&cmd=Retrieve"
                                                "&list_uids=") + pub.record + "&dopt=Citation");
    }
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
