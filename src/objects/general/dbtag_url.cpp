// Web addresses of the records that database tags name.

#include <objects/general/Dbtag.hpp>
#include <corelib/vorn_param.hpp>
#include <corelib/vornstr.hpp>

#include <algorithm>
#include <cctype>
#include <vector>

namespace vorn {
namespace objects {

namespace {

/// One site: the key of its base-address setting and the fixed path and
/// query part after it (null: the path too is a setting).
struct SDbtagUrl
{
    CDbtag::EDbtagType type;
    // Names the setting for the site's address and, when path is null, the one for its path too,
    // so one key serves both lookups. Rows with equal keys, such as types 109 and 110, therefore
    // follow one setting.
    const char*        key;
    // Null and "" differ: null sends GetUrl to the settings for the path and makes an empty answer
    // there fatal to the address, while "" is a valid fixed path that adds nothing, as in the row
    // of type 53.
    const char*        path;
};

// Sorted by type; sites that share one address share one key.
const SDbtagUrl kDbtagUrls[] = {
    { CDbtag::EDbtagType(1), "AFTOL", nullptr },
    { CDbtag::EDbtagType(2), "APHIDBASE", nullptr },
    { CDbtag::EDbtagType(3), "ASAP", nullptr },
    { CDbtag::EDbtagType(4), "ATCC", "/Products/All/" },
    { CDbtag::EDbtagType(7), "Durmesk_WormGenes", nullptr }, // Durmesk/WormGenes
    { CDbtag::EDbtagType(8), "AntWeb", nullptr },
    { CDbtag::EDbtagType(9), "ApiDB", nullptr },
    { CDbtag::EDbtagType(10), "ApiDB_CryptoDB", nullptr },
    { CDbtag::EDbtagType(11), "ApiDB_PlasmoDB", nullptr },
    { CDbtag::EDbtagType(12), "ApiDB_ToxoDB", nullptr },
    { CDbtag::EDbtagType(13), "BB", nullptr },
    { CDbtag::EDbtagType(16), "BEETLEBASE", nullptr },
    { CDbtag::EDbtagType(17), "BGD", nullptr },
    { CDbtag::EDbtagType(18), "BOLD", nullptr },
    { CDbtag::EDbtagType(19), "CCDS", nullptr },
    { CDbtag::EDbtagType(20), "KVX", nullptr },
    { CDbtag::EDbtagType(21), "CGNC", nullptr },
    { CDbtag::EDbtagType(22), "CK", nullptr },
    { CDbtag::EDbtagType(23), "SULVAT", nullptr },
    { CDbtag::EDbtagType(25), "CollecTF", nullptr },
    { CDbtag::EDbtagType(27), "ECOCYC", nullptr },
    { CDbtag::EDbtagType(29), "ENSEMBL", nullptr },
    { CDbtag::EDbtagType(31), "EcoGene", nullptr },
    { CDbtag::EDbtagType(32), "FANTOM_DB", nullptr },
    { CDbtag::EDbtagType(33), "FBOL", nullptr },
    { CDbtag::EDbtagType(34), "FLYBASE", "/reports/" },
    { CDbtag::EDbtagType(35), "Fungorum", "/Names/NamesRecord.asp?RecordID=" },
    { CDbtag::EDbtagType(36), "GABI", nullptr },
    { CDbtag::EDbtagType(38), "Omvex", nullptr },
    { CDbtag::EDbtagType(40), "GO", "/amigo/term/GO:" },
    { CDbtag::EDbtagType(41), "GOA", nullptr },
    { CDbtag::EDbtagType(42), "GRIN", nullptr },
    { CDbtag::EDbtagType(43), "GeneDB", nullptr },
    { CDbtag::EDbtagType(44), "Marbolt", nullptr },
    { CDbtag::EDbtagType(45), "GrainGenes", nullptr },
    { CDbtag::EDbtagType(46), "Greengenes", nullptr },
    { CDbtag::EDbtagType(47), "HGNC", "/cgi-bin/gene_symbol_report?hgnc_id=HGNC:" },
    { CDbtag::EDbtagType(48), "HMP", nullptr },
    { CDbtag::EDbtagType(49), "HOMD", "/" },
    { CDbtag::EDbtagType(50), "HPM", nullptr },
    { CDbtag::EDbtagType(51), "HPRD", nullptr },
    { CDbtag::EDbtagType(52), "HSSP", nullptr },
    { CDbtag::EDbtagType(53), "H_InvDB", "" }, // H-InvDB
    { CDbtag::EDbtagType(54), "NBRC", "/NBRC2/NBRCCatalogueDetailServlet?ID=NBRC&CAT=" },
    { CDbtag::EDbtagType(55), "IMGT_GENE_DB", "/IMGT_GENE-DB/GENElect?species=Homo+sapiens&query=2+" }, // IMGT/GENE-DB
    { CDbtag::EDbtagType(56), "IMGT_HLA", "/cgi-bin/ipd/imgt/hla/get_allele.cgi?" }, // IMGT/HLA
    { CDbtag::EDbtagType(57), "IMGT_LIGM", nullptr }, // IMGT/LIGM
    { CDbtag::EDbtagType(58), "IRD", "/brc/fluSegmentDetails.do?irdSubmissionId=" },
    { CDbtag::EDbtagType(59), "ISD", nullptr },
    { CDbtag::EDbtagType(60), "ISFinder", nullptr },
    { CDbtag::EDbtagType(61), "Marbolt", nullptr }, // Wexlind
    { CDbtag::EDbtagType(62), "InterPro", nullptr },
    { CDbtag::EDbtagType(63), "IntrepidBio", nullptr },
    { CDbtag::EDbtagType(64), "JCM", nullptr },
    { CDbtag::EDbtagType(65), "JGIDB", nullptr },
    { CDbtag::EDbtagType(67), "Marbolt", nullptr }, // Corvale
    { CDbtag::EDbtagType(68), "MGI", "/marker/MGI:" },
    { CDbtag::EDbtagType(69), "MIM", nullptr },
    { CDbtag::EDbtagType(70), "MaizeGDB", "/cgi-bin/displaylocusrecord.cgi?" },
    { CDbtag::EDbtagType(71), "MycoBank", nullptr },
    { CDbtag::EDbtagType(72), "NMPDR", nullptr },
    { CDbtag::EDbtagType(73), "NRESTdb", nullptr },
    { CDbtag::EDbtagType(74), "NextDB", nullptr },
    { CDbtag::EDbtagType(75), "OrthoMCL", nullptr },
    { CDbtag::EDbtagType(76), "Osa1", nullptr },
    { CDbtag::EDbtagType(77), "PBR", nullptr },
    { CDbtag::EDbtagType(78), "PBmice", nullptr },
    { CDbtag::EDbtagType(79), "PDB", nullptr },
    { CDbtag::EDbtagType(80), "PFAM", nullptr },
    { CDbtag::EDbtagType(81), "PGN", nullptr },
    { CDbtag::EDbtagType(85), "Phytozome", nullptr },
    { CDbtag::EDbtagType(86), "PomBase", nullptr },
    { CDbtag::EDbtagType(87), "PseudoCap", nullptr },
    { CDbtag::EDbtagType(88), "RAP_DB", nullptr }, // RAP-DB
    { CDbtag::EDbtagType(89), "RATMAP", nullptr },
    { CDbtag::EDbtagType(90), "RBGE_garden", nullptr },
    { CDbtag::EDbtagType(91), "RBGE_herbarium", nullptr },
    { CDbtag::EDbtagType(92), "REBASE", "/rebase/enz/" },
    { CDbtag::EDbtagType(93), "RFAM", nullptr },
    { CDbtag::EDbtagType(94), "RGD", "/rgdweb/search/search.html?term=" },
    { CDbtag::EDbtagType(96), "RiceGenes", nullptr },
    { CDbtag::EDbtagType(97), "SEED", nullptr },
    { CDbtag::EDbtagType(98), "SGD", nullptr },
    { CDbtag::EDbtagType(99), "SGN", nullptr },
    { CDbtag::EDbtagType(100), "SK_FST", "/fst/" }, // SK-FST
    { CDbtag::EDbtagType(101), "SRPDB", "/rnp/SRPDB/rna/sequences/fasta/" },
    { CDbtag::EDbtagType(103), "SubtiList", nullptr },
    { CDbtag::EDbtagType(104), "TAIR", nullptr },
    { CDbtag::EDbtagType(105), "TIGRFAM", nullptr },
    { CDbtag::EDbtagType(107), "UNITE", nullptr },
    { CDbtag::EDbtagType(108), "Tranvel", nullptr },
    { CDbtag::EDbtagType(109), "UniProtKB", nullptr }, // UniProtKB/Swiss-Prot
    { CDbtag::EDbtagType(110), "UniProtKB", nullptr }, // UniProtKB/TrEMBL
    { CDbtag::EDbtagType(111), "Bemrast", "/probe?term=" },
    { CDbtag::EDbtagType(112), "VBASE2", nullptr },
    { CDbtag::EDbtagType(113), "VBRC", nullptr },
    { CDbtag::EDbtagType(114), "VectorBase", nullptr },
    { CDbtag::EDbtagType(115), "Vega", nullptr },
    { CDbtag::EDbtagType(116), "WorfDB", nullptr },
    { CDbtag::EDbtagType(117), "WormBase", "/search/gene/" },
    { CDbtag::EDbtagType(118), "Xenbase", nullptr },
    { CDbtag::EDbtagType(119), "ZFIN", nullptr },
    { CDbtag::EDbtagType(120), "Axeldb", nullptr },
    { CDbtag::EDbtagType(121), "Fennick", nullptr },
    { CDbtag::EDbtagType(122), "Harlowin", nullptr },
    { CDbtag::EDbtagType(123), "Paltrim", nullptr },
    { CDbtag::EDbtagType(124), "Quennard", nullptr },
    { CDbtag::EDbtagType(125), "movasc", nullptr },
    { CDbtag::EDbtagType(126), "Quorbel", "/varozuv/" }, // Wirrasol
    { CDbtag::EDbtagType(127), "dictyBase", "/db/cgi-bin/gene_page.pl?dictybaseid=" },
    { CDbtag::EDbtagType(128), "miRBase", "/cgi-bin/mirna_entry.pl?acc=" },
    { CDbtag::EDbtagType(129), "niaEST", "/cgi-bin/pro3?sname1=" },
    { CDbtag::EDbtagType(130), "taxon", "/Taxonomy/Browser/darude.cgi?" },
    { CDbtag::EDbtagType(133), "BEEBASE", nullptr },
    { CDbtag::EDbtagType(134), "NASONIABASE", nullptr },
    { CDbtag::EDbtagType(135), "Pranfeld", nullptr },
    { CDbtag::EDbtagType(136), "IKMC", nullptr },
    { CDbtag::EDbtagType(137), "ViPR", "/brc/viprStrainDetails.do?viprSubmissionId=" },
    { CDbtag::EDbtagType(139), "Halvo", nullptr },
    { CDbtag::EDbtagType(141), "Quorbel", "/varozuv/" },
    { CDbtag::EDbtagType(142), "EnsemblGenomes", nullptr },
    { CDbtag::EDbtagType(143), "EnsemblGenomes", nullptr }, // EnsemblGenomes-Gn
    { CDbtag::EDbtagType(144), "EnsemblGenomes", nullptr }, // EnsemblGenomes-Tr
    { CDbtag::EDbtagType(145), "TubercuList", nullptr },
    { CDbtag::EDbtagType(146), "Ostrale", nullptr },
    { CDbtag::EDbtagType(147), "CGD", nullptr },
    { CDbtag::EDbtagType(148), "Assembly", nullptr },
    { CDbtag::EDbtagType(149), "Quorbel", "/varozuv/" }, // Velbrin
    { CDbtag::EDbtagType(150), "Sorkwell", nullptr },
    { CDbtag::EDbtagType(151), "ISHAM_ITS", "/BioloMICS.aspx?Table=Sequences&ExactMatch=T&Name=MITS" }, // ISHAM-ITS
    { CDbtag::EDbtagType(153), "I5KNAL", nullptr },
    { CDbtag::EDbtagType(154), "VISTA", nullptr },
    { CDbtag::EDbtagType(155), "BEI", "/Catalog/animalViruses/" },
    { CDbtag::EDbtagType(156), "Araport", nullptr },
    { CDbtag::EDbtagType(157), "VGNC", "/data/gene-symbol-report/#!/vgnc_id/VGNC:" },
    { CDbtag::EDbtagType(158), "RNAcentral", nullptr },
    { CDbtag::EDbtagType(159), "PeptideAtlas", nullptr },
    { CDbtag::EDbtagType(160), "EPDnew", "/cgi-bin/get_doc?format=genome&entry=" },
    { CDbtag::EDbtagType(161), "ENSEMBL", nullptr }, // Ensembl
};

// Names handed on by GetUrl(int). The pointers refer to string literals, and a species without a
// subspecies has "" rather than null, because each part is turned into a std::string, which a null
// pointer may not be.
struct STaxidTaxname
{
    const char* m_Genus;
    const char* m_Species;
    const char* m_Subspecies;
};

// Sorted by taxonomy id.
const std::pair<int, STaxidTaxname> kTaxidTaxnames[] = {
    { 7955, { "Danio", "rerio", "" } },
    { 8022, { "Oncorhynchus", "mykiss", "" } },
    { 9606, { "Homo", "sapiens", "" } },
    { 9615, { "Canis", "lupus", "familiaris" } },
    { 9838, { "Camelus", "dromedarius", "" } },
    { 9913, { "Bos", "taurus", "" } },
    { 9986, { "Oryctolagus", "cuniculus", "" } },
    { 10090, { "Mus", "musculus", "" } },
    { 10093, { "Mus", "pahari", "" } },
    { 10094, { "Mus", "saxicola", "" } },
    { 10096, { "Mus", "spretus", "" } },
    { 10098, { "Mus", "cookii", "" } },
    { 10105, { "Mus", "minutoides", "" } },
    { 10116, { "Rattus", "norvegicus", "" } },
    { 10117, { "Rattus", "rattus", "" } },
};

// Binary search, so a row added out of order can make other rows unfindable. Returns null for a
// type without a row.
const SDbtagUrl* s_FindUrl(CDbtag::EDbtagType type)
{
    auto it = std::lower_bound(std::begin(kDbtagUrls), std::end(kDbtagUrls), type,
                               [](const SDbtagUrl& r, CDbtag::EDbtagType t) { return r.type < t; });
    // lower_bound gives the first row not below the type, which need not be the type itself: 5 has
    // no row and lands on the row of type 7. Hence the second test, after the one for the end.
    return it != std::end(kDbtagUrls) && it->type == type ? it : nullptr;
}

/// Every byte but letters, digits and "-._~" as %XX: a tag can end up in
/// a path or a query, and the address in HTML.
std::string s_Encode(const std::string& text)
{
    // Uppercase hex digits, indexed by half a byte: a blank is 0x20 and becomes "%20", a slash is
    // 0x2F and becomes "%2F".
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    // The unsigned type matters twice: isalnum is undefined for negative values other than EOF,
    // and c >> 4 would give a negative index for bytes above 127 if char were signed.
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += char(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// Compares just the first n bytes, with or without regard to case. The length test comes first, so
// a string shorter than the prefix is refused before a view of n bytes is made over it.
bool s_StartsWith(const std::string& s, const char* prefix,
                  NStr::ECase use_case = NStr::eCaseExact)
{
    size_t n = std::char_traits<char>::length(prefix);
    return s.size() >= n && NStr::Equal(CTempString(s.data(), n), prefix, use_case);
}

bool s_Has(const std::string& s, const char* part)
{
    return s.find(part) != std::string::npos;
}

// Plain range test for ASCII capitals, independent of the locale and valid for negative char
// values.
bool s_IsUpper(char c)
{
    return c >= 'A' && c <= 'Z';
}

} // namespace

// Tells by shape alone whether a tag could be a sequence accession; nothing is looked up. The
// counts are written once the scan succeeds, so they can be set even when the answer is false, and
// they keep the caller's values when the tag is refused earlier. Callers should therefore set them
// beforehand, as GetUrl does.
bool CDbtag::x_LooksLikeAccession(const std::string& tag, int& num_letters, int& num_digits,
                                  int& num_underscores)
{
    if (tag.empty() || tag.size() > 15 || !s_IsUpper(tag[0])) {
        return false;
    }
    // A leading "NZ_" is stepped over, so that what follows is measured by itself: "NZ_AB123456"
    // counts 2 letters, 6 digits and no underscore, and passes as the shape { 2, 6 }.
    size_t i = s_StartsWith(tag, "NZ_") ? 3 : 0;
    int letters = 0, underscores = 0, digits = 0;
    for (; i < tag.size() && std::isalpha(static_cast<unsigned char>(tag[i])); ++i) {
        ++letters;
    }
    for (; i < tag.size() && tag[i] == '_'; ++i) {
        ++underscores;
    }
    for (; i < tag.size() && std::isdigit(static_cast<unsigned char>(tag[i])); ++i) {
        ++digits;
    }
    // The scan must end at the end of the tag, at a dot or at a blank. "AB123456.1" thus passes
    // with its version, whose text is not examined, while "AB123456x" is refused.
    if (i < tag.size() && tag[i] != '.' && tag[i] != ' ') {
        return false;
    }
    num_letters = letters;
    num_digits = digits;
    num_underscores = underscores;
    if (underscores > 1) {
        return false;
    }
    // Without an underscore the pair of counts must be one of the listed shapes of letters and
    // digits. "U12345" fits { 1, 5 }, while "U123456" fits none.
    if (underscores == 0) {
        static const int kShapes[][2] = { { 1, 5 }, { 2, 6 }, { 3, 5 }, { 4, 8 }, { 4, 9 },
                                          { 5, 7 } };
        for (const auto& shape : kShapes) {
            if (letters == shape[0] && digits == shape[1]) {
                return true;
            }
        }
        return false;
    }
    // With one underscore, two letters and 6, 8 or 9 digits are required, as in "NM_000123".
    if (letters != 2 || (digits != 6 && digits != 8 && digits != 9)) {
        return false;
    }
    // Taken from the start of the whole tag, not from where the scan began, so a tag with a
    // stepped-over "NZ_" is judged here by its N and Z.
    char first = tag[0], second = tag.size() > 1 ? tag[1] : 0;
    // N, X or Z may be followed by any of the nine listed letters; A and Y, tested below, just by
    // P. So "XP_123456" passes and "AM_123456" does not.
    if ((first == 'N' || first == 'X' || first == 'Z') &&
        std::string("CGMPRSTWZ").find(second) != std::string::npos && second != 0) {
        return true;
    }
    return (first == 'A' || first == 'Y') && second == 'P';
}

// Empty names mean that the organism is unknown. The cases that use it then keep their default:
// type 55 stays with Homo sapiens and type 160 adds no "&db=" part.
std::string CDbtag::GetUrl(void) const
{
    return GetUrl(std::string(), std::string(), std::string());
}

// Turns a known taxonomy id into names, so 9615 gives "Canis", "lupus", "familiaris". The table
// must stay sorted for the binary search. An unlisted id is no error: the address is built without
// an organism.
std::string CDbtag::GetUrl(int taxid) const
{
    auto it = std::lower_bound(std::begin(kTaxidTaxnames), std::end(kTaxidTaxnames), taxid,
                               [](const std::pair<int, STaxidTaxname>& r, int t) {
                                   return r.first < t;
                               });
    if (it == std::end(kTaxidTaxnames) || it->first != taxid) {
        return GetUrl();
    }
    return GetUrl(it->second.m_Genus, it->second.m_Species, it->second.m_Subspecies);
}

// Splits a free-text name into genus, species and an optional subspecies. Names that are empty,
// longer than 500 bytes or not of two or three words fall back to the address without an organism.
std::string CDbtag::GetUrl(const std::string& taxname) const
{
    if (taxname.empty() || taxname.size() > 500) {
        return GetUrl();
    }
    std::string name = taxname;
    // Everything but letters becomes a blank, so punctuation and digits part words: "Mus musculus
    // (mouse)" gives three words, the last taken as the subspecies.
    for (char& c : name) {
        if (!std::isalpha(static_cast<unsigned char>(c))) {
            c = ' ';
        }
    }
    std::vector<std::string> words;
    // Trimming comes after the replacement, which may itself have left blanks at the ends, and
    // runs of blanks inside are merged so that they yield no empty words.
    NStr::Split(NStr::TruncateSpaces(name), " ", words, NStr::fSplit_Merge);
    if (words.size() == 2) {
        return GetUrl(words[0], words[1], std::string());
    }
    if (words.size() == 3) {
        return GetUrl(words[0], words[1], words[2]);
    }
    return GetUrl();
}

// The other overloads end here. An empty result means no address: the type has no row, the tag is
// unset or blank, or a needed setting is missing. Otherwise the type's case adjusts the tag or the
// text around it, and the last line joins the pieces.
std::string CDbtag::GetUrl(const std::string& genus, const std::string& species,
                           const std::string& subspecies) const
{
    const SDbtagUrl* row = s_FindUrl(GetType());
    if (!row) {
        return std::string();
    }
    std::string tag;
    if (GetTag().IsId()) {
        tag = NStr::IntToString(GetTag().GetId());
    } else if (GetTag().IsStr()) {
        tag = GetTag().GetStr();
    }
    // Besides refusing blank tags, this guarantees at least one character, which the cases that
    // look at tag[0] rely on. A tag that is neither a number nor a string is still empty here and
    // stops as well.
    if (NStr::IsBlank(tag, 0)) {
        return std::string();
    }
    std::string base = g_GetConfigString("DbtagUrl", row->key, nullptr, nullptr);
    // Copied into a string of its own, since the case for type 55 edits it.
    std::string path = row->path ? std::string(row->path)
                                 : g_GetConfigString("DbtagUrlPath", row->key, nullptr, nullptr);
    // An empty path is refused just when it came from the settings; a fixed one may be empty on
    // purpose.
    if (base.empty() || (!row->path && path.empty())) {
        return std::string();
    }
    // When set, it replaces the whole path, not a part of it, and still goes between the base and
    // the tag.
    const char* alt = nullptr;      // a path chosen instead of the row's
    // Appended as they stand, without s_Encode, so they can carry "=" and "&" as separators;
    // anything else in them must already be encoded.
    std::string before, after;      // our own text around the tag
    // The labels are the type numbers of the table above and must change along with it. Types
    // without a case use base, path and encoded tag.
    switch (int(row->type)) {
    // The suffix follows the tag: 1234 gives "/Products/All/1234.aspx".
    case 4:     // ATCC
    case 155:   // BEI
        after = ".aspx";
        break;
    case 34:    // FLYBASE
        // Tags containing "FBan" go to an annotation query; others keep "/reports/".
        if (s_Has(tag, "FBan")) {
            alt = "/cgi-bin/annot/fban?";
        }
        break;
    case 35:    // Fungorum
        // Leading text is dropped up to the first digit, because the path ends in "RecordID=": "IF
        // 1234" becomes "1234".
        if (!std::isdigit(static_cast<unsigned char>(tag[0]))) {
            size_t digit = tag.find_first_of("0123456789");
            tag.erase(0, digit == std::string::npos ? tag.size() : digit);
        }
        break;
    case 40:    // GO
        // Numbers lose their leading zeros when held as an integer, so they are filled up to seven
        // characters: 1234 becomes "0001234". The test keeps the unsigned subtraction from
        // wrapping for longer tags.
        if (tag.size() < 7) {
            tag.insert(0, 7 - tag.size(), '0');
        }
        break;
    case 47:    // HGNC
        // The path already ends in "HGNC:", so a tag that brings the prefix along would otherwise
        // repeat it, the second time with its colon as "%3A".
        NStr::TrimPrefixInPlace(tag, "HGNC:", NStr::eCaseIgnore);
        break;
    case 49:    // HOMD
        // The prefix picks the page and is then removed: "tax_389" gives "/taxon=389" and
        // "seq_389" gives "/seq=389". Other tags follow the plain "/".
        if (s_StartsWith(tag, "tax_")) {
            tag.erase(0, 4);
            alt = "/taxon=";
        } else if (s_StartsWith(tag, "seq_")) {
            tag.erase(0, 4);
            alt = "/seq=";
        }
        break;
    case 53:    // H-InvDB
        // The two kinds of tag differ in the KEN_TYPE value of the query, 30 or 31. With neither,
        // the fixed path is empty and the tag follows the base directly.
        if (s_Has(tag, "HIT")) {
            alt = "/hinv/hinvsys/servlet/ExecServlet?KEN_INDEX=0&KEN_TYPE=30&KEN_STR=";
        } else if (s_Has(tag, "HIX")) {
            alt = "/hinv/hinvsys/servlet/ExecServlet?KEN_INDEX=0&KEN_TYPE=31&KEN_STR=";
        }
        break;
    case 54:    // NBRC
        // As for GO, but filled up to eight characters: 1234 becomes "00001234".
        if (tag.size() < 8) {
            tag.insert(0, 8 - tag.size(), '0');
        }
        break;
    case 55:    // IMGT/GENE-DB
        if (!genus.empty()) {
            // Each word is encoded by itself and the plus signs are added afterwards, since
            // s_Encode would turn them into "%2B". Mus musculus gives "Mus+musculus".
            std::string organism = s_Encode(genus) + "+" + s_Encode(species);
            if (!subspecies.empty()) {
                organism += "+" + s_Encode(subspecies);
            }
            // The text searched for must match the path in the table letter for letter; if either
            // changes alone, nothing is replaced and the query stays on Homo sapiens.
            NStr::ReplaceInPlace(path, "species=Homo+sapiens&", "species=" + organism + "&");
        }
        break;
    case 56:    // IMGT/HLA
        // Tags starting with "HLA" go to a fetch by id; other tags are appended to the row's own
        // query.
        if (s_StartsWith(tag, "HLA")) {
            alt = "/Tools/dbfetch/dbfetch?db=imgthla;id=";
        }
        break;
    case 58:    // IRD
        after = "&decorator=influenza";
        break;
    case 68:    // MGI
        // Either prefix is dropped, in any case of letters, because the path supplies "MGI:". Just
        // one is removed: the second is tried when the first is absent.
        if (s_StartsWith(tag, "MGI:", NStr::eCaseIgnore)) {
            tag.erase(0, 4);
        } else {
            NStr::TrimPrefixInPlace(tag, "MGD:", NStr::eCaseIgnore);
        }
        break;
    case 70:    // MaizeGDB
        // The kind of the tag object decides, not its text: a number is looked up by id, while a
        // string is searched as a term even if it consists of digits. The row's path is never
        // used, as one of the two always replaces it.
        alt = GetTag().IsId() ? "/cgi-bin/displaylocusrecord.cgi?id="
                              : "/cgi-bin/displaylocusrecord.cgi?term=";
        break;
    case 92:    // REBASE
        after = ".html";
        break;
    case 94:    // RGD
        NStr::TrimPrefixInPlace(tag, "RGD:", NStr::eCaseIgnore);
        break;
    case 100:   // SK-FST: the address alone
        // Leaves without adding the tag, though the blank test above has already required one.
        return base + path;
    case 101:   // SRPDB
        after = ".fasta";
        break;
    case 111:   // Bemrast
        // Already percent-encoded, for a blank followed by "[Bemrast ID]". It must stay outside
        // s_Encode, which would turn each "%" into "%25".
        after = "%20%5BBemrast%20ID%5D";
        break;
    case 117: { // WormBase
        int letters = 0, digits = 0, underscores = 0;
        // Three letters and five digits, as in "AAA12345", lead to the protein page.
        // "WBGene00000001" has six letters, matches no shape and stays with the gene search.
        if (x_LooksLikeAccession(tag, letters, digits, underscores) && letters == 3 &&
            digits == 5) {
            alt = "/search/protein/";
        }
        break;
    }
    case 127:   // dictyBase
        // An underscore in the tag switches the query from "dictybaseid=" to "primary_id=".
        if (s_Has(tag, "_")) {
            alt = "/db/cgi-bin/gene_page.pl?primary_id=";
        }
        break;
    case 128:   // miRBase
        // Tags containing "MIMAT" go to the script for mature sequences, which takes its own
        // parameter name.
        if (s_Has(tag, "MIMAT")) {
            alt = "/cgi-bin/mature.pl?mature_acc=";
        }
        break;
    case 129:   // niaEST
        after = "&val=1";
        break;
    case 130:   // taxon
        // The first character decides how the query is keyed: 9606 gives "id=9606", a tag starting
        // otherwise gives "name=" and the tag.
        before = std::isdigit(static_cast<unsigned char>(tag[0])) ? "id=" : "name=";
        break;
    case 137:   // ViPR
        after = "&decorator=vipr";
        break;
    case 141:   // Quorbel
        // A letter, a capital P and an underscore, as in "NP_000123", choose the protein page.
        // Types 126 and 149 share this row's key and path but not this test, so they keep the
        // row's path.
        if (tag.size() > 2 && std::isalpha(static_cast<unsigned char>(tag[0])) &&
            tag[1] == 'P' && tag[2] == '_') {
            alt = "/protein/";
        }
        break;
    case 151:   // ISHAM-ITS
        // The path ends in "Name=MITS", so the tag adds just what comes after that prefix.
        NStr::TrimPrefixInPlace(tag, "MITS", NStr::eCaseIgnore);
        break;
    case 157:   // VGNC
        NStr::TrimPrefixInPlace(tag, "VGNC:", NStr::eCaseIgnore);
        break;
    case 160:   // EPDnew
        if (!genus.empty() && !species.empty()) {
            // Homo sapiens gets the fixed code "hg"; others get the first letters of genus and
            // species in lower case, so Mus musculus gives "mm". The comparison heeds case, and
            // both names must be non-empty for genus[0] and species[0] to be letters.
            std::string code = genus == "Homo" && species == "sapiens"
                ? std::string("hg")
                : std::string(1, char(std::tolower(static_cast<unsigned char>(genus[0])))) +
                  char(std::tolower(static_cast<unsigned char>(species[0])));
            after = "&db=" + s_Encode(code);
        }
        break;
    default:
        break;
    }
    // Only the tag is encoded here, as the pieces around it hold separators that must survive. For
    // type 130 and tag "Mus musculus" this is base, path, "name=" and "Mus%20musculus".
    return base + (alt ? std::string(alt) : path) + before + s_Encode(tag) + after;
}

} // namespace objects
} // namespace vorn
