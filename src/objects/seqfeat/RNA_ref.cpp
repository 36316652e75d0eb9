/*
 * Converts between an RNA feature's product name and the form its extension stores it in. What
 * SetRnaProductName does depends on the RNA type: plain text for messenger, ribosomal and
 * precursor RNA, an amino acid with codons for transfer RNA, and a product field in the Gen
 * variant for the rest. GetRnaProductName goes by the extension's variant instead and, for
 * transfer RNA, rebuilds the name from the amino acid alone, so codons do not appear in it. Both
 * directions use s_TrnaNames, where index plus 64 is the letter code.
 */
#include <objects/seqfeat/RNA_ref.hpp>
#include <objects/seqfeat/RNA_gen.hpp>
#include <objects/seqfeat/Trna_ext.hpp>
#include <corelib/vornstr.hpp>

#include <algorithm>
#include <cctype>
#include <utility>

namespace vorn {
namespace objects {

namespace {

// GetRnaTypeName searches this by binary search, so rows must stay in ascending EType order; a
// type with no row gives an empty string.
const std::pair<CRNA_ref::EType, const char*> s_RnaTypeNames[] = {
    { CRNA_ref::eType_premsg,  "precursor_RNA" },
    { CRNA_ref::eType_mRNA,    "mRNA" },
    { CRNA_ref::eType_tRNA,    "tRNA" },
    { CRNA_ref::eType_rRNA,    "rRNA" },
    { CRNA_ref::eType_snRNA,   "snRNA" },
    { CRNA_ref::eType_scRNA,   "scRNA" },
    { CRNA_ref::eType_snoRNA,  "snoRNA" },
    { CRNA_ref::eType_ncRNA,   "ncRNA" },
    { CRNA_ref::eType_tmRNA,   "tmRNA" },
    { CRNA_ref::eType_miscRNA, "misc_RNA" },
    { CRNA_ref::eType_other,   "misc_RNA" },
};

// by letter code minus 64: the gap, A to Z, and the stop after Z
const char* const s_TrnaNames[] = {
    "tRNA-Gap", "tRNA-Ala", "tRNA-Asx", "tRNA-Cys", "tRNA-Asp", "tRNA-Glu", "tRNA-Phe",
    "tRNA-Gly", "tRNA-His", "tRNA-Ile", "tRNA-Xle", "tRNA-Lys", "tRNA-Leu", "tRNA-Met",
    "tRNA-Asn", "tRNA-Pyl", "tRNA-Pro", "tRNA-Gln", "tRNA-Arg", "tRNA-Ser", "tRNA-Thr",
    "tRNA-Sec", "tRNA-Val", "tRNA-Trp", "tRNA-OTHER", "tRNA-Tyr", "tRNA-Glx", "tRNA-TERM",
};
const int kTrnaNames = int(sizeof(s_TrnaNames) / sizeof(s_TrnaNames[0]));

bool s_StartsWithNocase(const std::string& text, const std::string& prefix)
{
    return text.size() >= prefix.size()  &&
           NStr::CompareNocase(text, 0, prefix.size(), prefix) == 0;
}

/// Reads a transfer RNA name into the amino acid of `trna` and, from a
/// codon in parentheses right after the name, its codons.
void SetTrnaProductName(CTrna_ext& trna, const std::string& product, std::string& remainder)
{
    remainder.clear();
    if (NStr::IsBlank(product)) {
        trna.ResetAa();
        return;
    }
    std::string name = product;
    if (product.size() < 5  ||  product.compare(0, 5, "tRNA-") != 0) {
        name = "tRNA-" + product;
    }
    // Stops are handled before the table scan so that they are stored as '*'; matching the last
    // entry of s_TrnaNames would store 64 + 27 = 91 instead. Both spellings take nine characters,
    // which is why the rest starts at 9.
    if (s_StartsWithNocase(name, "tRNA-TERM")  ||  s_StartsWithNocase(name, "tRNA-STOP")) {
        trna.SetAa().SetVorneaa('*');
        if (name.size() > 9) {
            remainder = NStr::TruncateSpaces(name.substr(9));
        }
    } else {
        // Until something is recognized the whole product counts as unread, so unknown text goes
        // back to the caller.
        remainder = product;
        bool found = false;
        for (int i = 0;  i < kTrnaNames  &&  !found;  ++i) {
            std::string known = s_TrnaNames[i];
            if (s_StartsWithNocase(name, known)) {
                // For "Met(cat)" the name is "tRNA-Met(cat)"; entry 13 matches, 64 + 13 = 77 is
                // 'M', and "(cat)" is left for the codon step.
                trna.SetAa().SetVorneaa(64 + i);
                remainder = name.substr(known.size());
                found = true;
            }
        }
        // a one-letter code: "tRNA-W", "tRNA-W(cca)"
        if ( !found  &&  name.size() > 5  &&
             (name.size() == 6  ||  !isalpha(static_cast<unsigned char>(name[6]))) ) {
            char code = name[5];
            if (isalpha(static_cast<unsigned char>(code))  ||  code == '*') {
                trna.SetAa().SetVorneaa(static_cast<unsigned char>(code));
                remainder = name.substr(6);
            }
        }
    }
    // The remainder must be exactly a parenthesized triplet: "(uga)" becomes "TGA". Text that does
    // not parse as a codon stays in remainder, and the codons of trna are left as they were.
    if (remainder.size() == 5  &&  remainder[0] == '('  &&  remainder[4] == ')') {
        std::string codon = remainder.substr(1, 3);
        NStr::ToUpper(codon);
        std::replace(codon.begin(), codon.end(), 'U', 'T');
        CTrna_ext parsed;
        if (CTrna_ext::ParseDegenerateCodon(parsed, codon)) {
            trna.SetCodon() = parsed.GetCodon();
            remainder.clear();
        }
    }
}

} // namespace

std::string CRNA_ref::GetRnaTypeName(EType type)
{
    auto end = std::end(s_RnaTypeNames);
    auto it = std::lower_bound(std::begin(s_RnaTypeNames), end, type,
        [](const std::pair<EType, const char*>& entry, EType t) { return entry.first < t; });
    return it != end  &&  it->first == type ? it->second : std::string();
}

std::string CRNA_ref::GetRnaProductName(void) const
{
    if ( !IsSetExt() ) {
        return std::string();
    }
    const C_Ext& ext = GetExt();
    switch (ext.Which()) {
    case C_Ext::e_Name:
        return ext.GetName();
    case C_Ext::e_Gen:
        return ext.GetGen().IsSetProduct() ? ext.GetGen().GetProduct() : std::string();
    case C_Ext::e_TRNA:
        break;
    default:
        return std::string();
    }
    const CTrna_ext& trna = ext.GetTRNA();
    if ( !trna.IsSetAa() ) {
        return std::string();
    }
    int code;
    switch (trna.GetAa().Which()) {
    case CTrna_ext::C_Aa::e_Iupacaa:
        code = trna.GetAa().GetIupacaa();
        break;
    case CTrna_ext::C_Aa::e_Vorneaa:
        code = trna.GetAa().GetVorneaa();
        break;
    default:
        return std::string();
    }
    // '*' is 42, below 'A', so the range test further down would miss it.
    if (code == '*') {
        return "tRNA-TERM";
    }
    // from A up to the code after Z
    if (code >= 'A'  &&  code - 64 < kTrnaNames) {
        return s_TrnaNames[code - 64];
    }
    return std::string();
}

void CRNA_ref::SetRnaProductName(const std::string& product, std::string& remainder)
{
    // the failure leaves the caller's remainder as it was
    EType type = GetType();
    remainder.clear();
    switch (type) {
    case eType_premsg:
    case eType_mRNA:
    case eType_rRNA:
        if (NStr::IsBlank(product)) {
            ResetExt();
        } else {
            SetExt().SetName(product);
        }
        break;
    case eType_tRNA:
        SetTrnaProductName(SetExt().SetTRNA(), product, remainder);
        break;
    default:
        if ( !NStr::IsBlank(product) ) {
            SetExt().SetGen().SetProduct(product);
        } else {
            // A blank name removes only the product; the extension itself goes only if no class or
            // qualifiers remain, so those are not lost.
            CRNA_gen& gen = SetExt().SetGen();
            gen.ResetProduct();
            if ( !gen.IsSetClass()  &&  !gen.IsSetQuals() ) {
                ResetExt();
            }
        }
        break;
    }
}

} // namespace objects
} // namespace vorn
