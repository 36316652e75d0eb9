// Definition lines: the facts of a sequence, the choice of a title builder,
// prefixes and suffixes, and the text cleaning and joining every title goes
// through.

#include "sequence_priv.hpp"
#include "create_defline_priv.hpp"

#include <objmgr/util/feature.hpp>
#include <objmgr/util/indexer.hpp>

#include <corelib/vornstr.hpp>
#include <objects/biblio/Id_pat.hpp>
#include <objects/general/Dbtag.hpp>
#include <objects/general/Object_id.hpp>
#include <objects/general/User_field.hpp>
#include <objects/general/User_object.hpp>
#include <objects/seq/Bioseq.hpp>
#include <objects/seq/MolInfo.hpp>
#include <objects/seq/Map_ext.hpp>
#include <objects/seq/Seg_ext.hpp>
#include <objects/seq/Seq_ext.hpp>
#include <objects/seq/Seq_inst.hpp>
#include <objects/seq/Seqdesc.hpp>
#include <objects/seqblock/EMBL_block.hpp>
#include <objects/seqblock/PDB_block.hpp>
#include <objects/seqblock/VB_block.hpp>
#include <objects/seqfeat/BinomialOrgName.hpp>
#include <objects/seqfeat/BioSource.hpp>
#include <objects/seqfeat/Cdregion.hpp>
#include <objects/seqfeat/Gene_ref.hpp>
#include <objects/seqfeat/OrgMod.hpp>
#include <objects/seqfeat/OrgName.hpp>
#include <objects/seqfeat/Org_ref.hpp>
#include <objects/seqfeat/PartialOrgName.hpp>
#include <objects/seqfeat/Prot_ref.hpp>
#include <objects/seqfeat/Rsite_ref.hpp>
#include <objects/seqfeat/SeqFeatData.hpp>
#include <objects/seqfeat/SeqFeatXref.hpp>
#include <objects/seqfeat/Seq_feat.hpp>
#include <objects/seqfeat/SubSource.hpp>
#include <objects/seqfeat/TaxElement.hpp>
#include <objects/seqloc/PDB_seq_id.hpp>
#include <objects/seqloc/Patent_seq_id.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqloc/Seq_loc_mix.hpp>
#include <objects/seqloc/Textseq_id.hpp>
#include <objmgr/feat_ci.hpp>
#include <objmgr/scope.hpp>
#include <objmgr/seq_map_ci.hpp>
#include <objmgr/seqdesc_ci.hpp>

#include <algorithm>
#include <cctype>
#include <utility>

namespace vorn {
namespace objects {
namespace sequence {

// One matcher serves the generators as a static member, and CSafeStatic builds it on first use
// instead of at program start. x_CDShasLowQualityException is its reader.
CSafeStatic<CDeflineGenerator::CLowQualityTextFsm> CDeflineGenerator::ms_p_Low_Quality_Fsa;

CDeflineGenerator::CLowQualityTextFsm::CLowQualityTextFsm(void)
    : CTextFsm<int>(false)
{
    // The numbers tell the phrases apart inside the matcher, but x_CDShasLowQualityException only
    // asks whether a state has any output, so a new phrase needs just another AddWord line before
    // ComputeFail.
    AddWord("heterogeneous population sequenced", 1);
    AddWord("low-quality sequence region", 2);
    AddWord("unextendable partial coding region", 3);
    // The failure links are derived from the complete set of words, so this has to come after the
    // last AddWord.
    ComputeFail();
}

// Rewrites the text in one pass, holding one character back: `pending` has been read but not
// written, and `prev` is the left half of the pair now being judged. Holding it back lets a space
// be dropped once the next character is known. For example, "a ( b ) ,c" comes out as "a (b), c".
// The result replaces dest, so src must not be a view of dest.
void x_CleanAndCompress(std::string& dest, const CTempString& src, bool is_protein)
{
    size_t begin = 0;
    size_t end = src.size();
    while (begin < end && src[begin] == ' ') {
        ++begin;
    }
    while (end > begin && src[end - 1] == ' ') {
        --end;
    }
    dest.clear();
    // Text that is empty or holds nothing but spaces ends here with dest empty; the code below
    // relies on at least one character when it reads src[begin].
    if (begin == end) {
        return;
    }
    dest.reserve(end - begin);

    // The first character is neither a space nor past the end, thanks to the trimming above.
    // `pending` and `prev` start equal but part ways in the branches that swallow a character.
    char pending = src[begin];
    char prev = pending;
    for (size_t i = begin + 1; i < end; ++i) {
        // After a character that starts no pair, every step below writes
        // the pending character and takes the next: a run up to the next
        // such starter is written at once.
        if (prev != ' ' && prev != '(' && prev != ',' && prev != ';') {
            size_t run = i;
            while (run < end && src[run] != ' ' && src[run] != '(' && src[run] != ','
                   && src[run] != ';') {
                ++run;
            }
            if (run == end) {
                dest += pending;
                // The last character is left out of the append and becomes `pending`, so the
                // shared ending after the loop writes it exactly once.
                dest.append(src.data() + i, end - 1 - i);
                pending = src[end - 1];
                prev = pending;
                break;
            }
            dest += pending;
            dest.append(src.data() + i, run - i);
            pending = src[run];
            prev = pending;
            // The loop's ++i then steps past the starter just taken as `pending`, so the next
            // round judges the pair it opens.
            i = run;
            continue;
        }
        const char cur = src[i];
        if (prev == ' ' && cur == ' ') {
            pending = ' ';
        }
        else if (prev == ' ' && cur == ')') {
            // The held space is overwritten by the bracket and so vanishes: "b )" becomes "b)".
            pending = ')';
        }
        else if (prev == ' ' && (cur == ',' || cur == ';')) {
            // the space moves behind the punctuation, which then starts no pair
            dest += cur;
            // Both `pending` and `prev` stay a space. In "a ,b" the comma goes out at once and the
            // held space follows when 'b' arrives, giving "a, b"; in "a , b" the second space
            // merges with the held one.
            continue;
        }
        else if (prev == '(' && cur == ' ') {
            // The bracket stays in `pending` and `prev`, so a longer run of spaces after '(' is
            // swallowed one by one.
            continue;
        }
        else if ((prev == ',' || prev == ';') && cur == ' ') {
            dest += prev;
            dest += ' ';
            size_t next = i + 1;
            // Skips further spaces and repeats of the same mark, so "a, , b" becomes "a, b". A
            // different mark stops the skip: in "a, ;b" the semicolon is kept.
            while (next < end && (src[next] == ' ' || src[next] == prev)) {
                ++next;
            }
            if (next == end) {
                pending = ' ';
                break;
            }
            // The character after the skipped run takes the place of a freshly read one; i moves
            // up to it so that it is not read twice.
            pending = src[next];
            prev = pending;
            i = next;
            continue;
        }
        else if (prev == ',' && cur == ',') {
            dest += ',';
            // The second comma is turned into a held space: "a,,b" becomes "a, b".
            pending = ' ';
            continue;
        }
        else {
            dest += pending;
            pending = cur;
        }
        prev = cur;
    }
    if (pending != ' ') {
        dest += pending;
    }

    if (is_protein) {
        // A protein title carries its organism in brackets at the end, and a period or comma left
        // before the bracket is dropped: "kinase. [Homo sapiens]" becomes "kinase [Homo sapiens]".
        // This must follow the pass above, which has reduced the gap to one space.
        NStr::ReplaceInPlace(dest, ". [", " [");
        NStr::ReplaceInPlace(dest, ", [", " [");
    }
}

// Cuts periods, commas, semicolons, tildes and spaces off the end. A title made of nothing else is
// left as it is, because find_last_not_of then finds no character to keep. Callers use it before
// looking for a tail and again after cutting one, so that the next comparison meets a bare end.
void s_TrimTitleEnd(std::string& title)
{
    const size_t last = title.find_last_not_of(".,;~ ");
    if (last != std::string::npos) {
        title.resize(last + 1);
    }
}

namespace {

/// The start of the last case-insensitive occurrence of `what` in `text`.
size_t s_RFindNoCase(const CTempString& text, const CTempString& what)
{
    // The sizes are unsigned, so without this test the subtraction below would wrap to a huge
    // start position.
    if (what.size() > text.size()) {
        return std::string::npos;
    }
    // The post-decrement in the condition lets the loop try position 0 and still end: a plain `pos
    // >= 0` would hold forever for an unsigned value.
    for (size_t pos = text.size() - what.size() + 1; pos-- > 0;) {
        if (NStr::CompareNocase(text, pos, what.size(), what) == 0) {
            return pos;
        }
    }
    return std::string::npos;
}

} // namespace

// Returns the position of '[' when the title ends in " [name]", compared without regard to case,
// and npos otherwise. In "kinase [Homo sapiens]" the length is 21 and the name has 12 characters,
// so the bracket is expected at 21 - 12 - 2 = 7. The caller cuts the title at the returned
// position.
size_t s_FindTaxnameBracket(const CTempString& title, const CTempString& name)
{
    const size_t len = title.size();
    const size_t n = name.size();
    // Space, two brackets and name take n + 3 characters, so passing this test leaves at least two
    // characters of real title. It also keeps `open` and `open - 1` below from wrapping.
    if (n + 4 >= len) {
        return std::string::npos;
    }
    const size_t open = len - n - 2;
    if (title[len - 1] != ']' || title[open] != '[' || title[open - 1] != ' ') {
        return std::string::npos;
    }
    // The brackets are already in place at the right distance, so a last occurrence starting right
    // after '[' fills the space between them exactly.
    return s_RFindNoCase(title, name) == open + 1 ? open : std::string::npos;
}

// Tells whether an organism name already ends in a strain, isolate or similar, so that title
// builders do not write it twice. "Escherichia coli K-12" with "K-12" gives true: the match starts
// at 17, ends at the full length 21 and has a space before it.
bool s_EndsWithQualifier(const CTempString& taxname, const CTempString& qual)
{
    const size_t len = taxname.size();
    if (qual.size() >= len || len == 0) {
        return false;
    }
    // Two spaces mean at least three words. A plain "Genus species" name has one space and gives
    // false, even if the qualifier happens to equal its second word. Counting stops at two because
    // more makes no difference.
    size_t spaces = 0;
    for (size_t i = 0; i < len && spaces < 2; ++i) {
        spaces += taxname[i] == ' ';
    }
    if (spaces < 2) {
        return false;
    }
    const size_t pos = s_RFindNoCase(taxname, qual);
    if (pos == std::string::npos || pos == 0) {
        return false;
    }
    // The character before the match must be a separator, otherwise "12" would count as present in
    // a name ending in "K12". It is unsigned because ispunct and isspace are undefined for
    // negative values.
    const unsigned char before = (unsigned char) taxname[pos - 1];
    if (pos + qual.size() == len) {
        return ispunct(before) || isspace(before);
    }
    // One character remains after the match: this accepts a qualifier in single quotes, such as a
    // name ending in 'Gala' with both quote marks there.
    if (pos + qual.size() + 1 == len) {
        return before == '\'' && taxname[len - 1] == '\'';
    }
    return false;
}

// Drops a trailing "[organism]" from a protein name, since x_AddProteinOrganismTail writes the
// organism itself and it would otherwise appear twice. The name comes back unchanged unless the
// bracket holds exactly the given organism, with the same case.
std::string s_RemoveTaxnameBracket(const std::string& name, const std::string& taxname)
{
    if (name.empty() || taxname.empty() || name.size() <= 4 || name.back() != ']') {
        return name;
    }
    const size_t open = name.rfind('[');
    if (open == std::string::npos) {
        return name;
    }
    // The view runs from after '[' to the end and so includes the closing ']'. That is why the
    // size test below compares with the organism's length plus one: 13 against 12 for "Homo
    // sapiens".
    const CTempString inside(name.data() + open + 1, name.size() - open - 1);
    // A bracket that begins with NAD belongs to the enzyme's name, as in "dehydrogenase [NADP]",
    // and stays.
    if (inside.size() >= 3 && inside.substr(0, 3) == "NAD") {
        return name;
    }
    if (inside.size() == taxname.size() + 1 &&
        inside.substr(0, taxname.size()) == CTempString(taxname)) {
        std::string cleaned;
        // Cutting at the bracket leaves a space and perhaps punctuation behind; the cleaning trims
        // the spaces and tidies the rest in protein style.
        x_CleanAndCompress(cleaned, CTempString(name.data(), open), true);
        return cleaned;
    }
    return name;
}

// Adds one item in one of two forms. For a title it writes " label value", or just " value" with
// eHideLabel; for a modifier line it writes " [label=value]". The leading space comes with each
// piece, so a value such as ", complete sequence" yields " , complete sequence" here, and
// x_CleanAndCompress closes the gap at the end of GenerateDefline.
void CDefLineJoiner::Add(const CTempString& name, const CTempString& value, EHidePart hide)
{
    if (!m_ShowMods) {
        // In the title form label and value are tested separately: a label with an empty value
        // still prints, so callers check the value first where a bare label is not wanted.
        if (hide == eShowLabel && !name.empty()) {
            m_Joiner.Add(" ").Add(name);
        }
        if (!value.empty()) {
            m_Joiner.Add(" ").Add(value);
        }
        return;
    }
    // The modifier form needs both halves and ignores `hide`. Callers may therefore pass an empty
    // value, as x_GetModifiers does with the organelle, and get no entry.
    if (name.empty() || value.empty()) {
        return;
    }
    if (value.find('"') == CTempString::npos && value.find('=') == CTempString::npos) {
        m_Joiner.Add(" [").Add(name).Add("=").Add(value).Add("]");
        return;
    }
    // A value with '=' or '"' would blur the key=value form, so it is quoted and its own double
    // quotes become single ones: K=12 is written as [strain="K=12"]. The altered copy goes into a
    // member, so it outlives this call and is still there when the pieces are joined.
    m_Quoted.emplace_back(value.data(), value.size());
    std::string& quoted = m_Quoted.back();
    for (char& ch : quoted) {
        if (ch == '"') {
            ch = '\'';
        }
    }
    m_Joiner.Add(" [").Add(name).Add("=\"").Add(quoted).Add("\"]");
}

// The generator: facts, decision list, prefix and suffix

namespace {

bool s_Contains(const CTempString& text, const CTempString& what)
{
    return text.find(what) != CTempString::npos;
}

bool s_ContainsNoCase(const CTempString& text, const CTempString& what)
{
    return NStr::FindNoCase(text, what) != std::string::npos;
}

bool s_StartsWithNoCase(const CTempString& text, const CTempString& what)
{
    return text.size() >= what.size() &&
        NStr::EqualNocase(text.substr(0, what.size()), what);
}

bool s_EndsWith(const CTempString& text, const CTempString& what)
{
    return text.size() >= what.size() && text.substr(text.size() - what.size()) == what;
}

// Several values may share one field, separated by semicolons; titles show the first, so "A; B"
// gives "A". The result is a view of the argument's text and must not outlive it.
CTempString s_UpToSemicolon(const CTempString& text)
{
    const size_t semi = text.find(';');
    return semi == CTempString::npos ? text : text.substr(0, semi);
}

/// Organelle names of protein titles, by genome value.
CTempString s_ProteinOrganelle(int genome)
{
    // x_AddProteinOrganismTail writes these words and x_AdjustProteinTitleSuffix strips them, both
    // through this table, so a word that is written can also be recognised and removed later.
    // Locations without an entry, such as a chromosome, give an empty view and no bracket.
    switch (genome) {
    case CBioSource::eGenome_chloroplast:      return "chloroplast";
    case CBioSource::eGenome_chromoplast:      return "chromoplast";
    case CBioSource::eGenome_kinetoplast:      return "kinetoplast";
    case CBioSource::eGenome_mitochondrion:    return "mitochondrion";
    case CBioSource::eGenome_plastid:          return "plastid";
    case CBioSource::eGenome_macronuclear:     return "macronuclear";
    case CBioSource::eGenome_plasmid:          return "plasmid";
    case CBioSource::eGenome_cyanelle:         return "cyanelle";
    case CBioSource::eGenome_nucleomorph:      return "nucleomorph";
    case CBioSource::eGenome_apicoplast:       return "apicoplast";
    case CBioSource::eGenome_leucoplast:       return "leucoplast";
    case CBioSource::eGenome_proplastid:       return "protoplast";
    case CBioSource::eGenome_endogenous_virus: return "endogenous virus";
    case CBioSource::eGenome_hydrogenosome:    return "hydrogenosome";
    case CBioSource::eGenome_chromatophore:    return "chromatophore";
    default:                                   return CTempString();
    }
}

bool s_IsVirusName(const CTempString& taxname)
{
    return s_ContainsNoCase(taxname, "virus") || s_ContainsNoCase(taxname, "phage");
}

// The location word for nucleotide titles. Where other words follow it, because the sequence is
// whole genome shotgun or a plasmid name is known, some locations switch to the adjective:
// "mitochondrial" instead of "mitochondrion". The words are string literals, so the returned view
// stays valid for the whole run.
CTempString s_OrganelleWord(int genome, const CTempString& taxname, bool wgs,
                            const CTempString& plasmid)
{
    switch (genome) {
    case CBioSource::eGenome_chloroplast:   return "chloroplast";
    case CBioSource::eGenome_chromoplast:   return "chromoplast";
    case CBioSource::eGenome_kinetoplast:   return "kinetoplast";
    case CBioSource::eGenome_mitochondrion:
        return wgs || !plasmid.empty() ? "mitochondrial" : "mitochondrion";
    case CBioSource::eGenome_plastid:       return "plastid";
    case CBioSource::eGenome_macronuclear:  return "macronuclear";
    case CBioSource::eGenome_extrachrom:    return wgs ? "" : "extrachromosomal";
    case CBioSource::eGenome_plasmid:       return wgs ? "" : "plasmid";
    case CBioSource::eGenome_cyanelle:      return "cyanelle";
    case CBioSource::eGenome_proviral:
        // For a name that already says virus or phage, "provirus" would add nothing, so the
        // location is left out; the virion case below applies the same test.
        if (s_IsVirusName(taxname)) {
            return CTempString();
        }
        return wgs || !plasmid.empty() ? "proviral" : "provirus";
    case CBioSource::eGenome_virion:
        return s_IsVirusName(taxname) ? "" : "virus";
    case CBioSource::eGenome_nucleomorph:   return wgs ? "" : "nucleomorph";
    case CBioSource::eGenome_apicoplast:    return "apicoplast";
    case CBioSource::eGenome_leucoplast:    return "leucoplast";
    case CBioSource::eGenome_proplastid:    return "proplastid";
    case CBioSource::eGenome_endogenous_virus: return "endogenous virus";
    case CBioSource::eGenome_hydrogenosome: return "hydrogenosome";
    case CBioSource::eGenome_chromosome:    return "chromosome";
    case CBioSource::eGenome_chromatophore: return "chromatophore";
    default:                                return CTempString();
    }
}

/// Gap segments of a delta bioseq, references left unresolved.
int s_CountGaps(const CBioseq_Handle& bsh)
{
    // Returns the number of gaps, not of pieces: callers add one, since two gaps separate three
    // pieces.
    int gaps = 0;
    SSeqMapSelector sel(SSeqMapSelector::fStopAtGap, 0);
    for (CSeqMap_CI it(bsh, sel); it; ++it) {
        if (it.GetType() == CSeqMap::eSegGap) {
            ++gaps;
        }
    }
    return gaps;
}

} // namespace

// Without an entry there is nothing to build a whole feature tree from, so gene lookups grow a
// small tree one coding region at a time; see x_GetGeneRefViaCDS.
CDeflineGenerator::CDeflineGenerator(void)
    : m_TreeRequested(false), m_TreeInitialised(false)
{
    x_Init();
}

// Just notes the entry and the wish for a tree. The tree is built in x_GetGeneRefViaCDS when a
// gene is first needed, so titles that need no gene lookup do not pay for scanning the entry.
CDeflineGenerator::CDeflineGenerator(const CSeq_entry_Handle& tseh)
    : m_TopSEH(tseh), m_TreeRequested(true), m_TreeInitialised(false)
{
    x_Init();
}

CDeflineGenerator::~CDeflineGenerator(void)
{
}

void CDeflineGenerator::x_Init(void)
{
}

// Resets the facts left by the previous sequence, then gathers new ones in a fixed order:
// instance, identifiers, descriptors, keywords. Later steps read what earlier ones set, for
// example the virtual flag when a master record is recognised and the technique when keywords are
// judged. The organism details are just cleared here; x_SetBioSrc fills them when a title has to
// be built.
void CDeflineGenerator::x_SetFlags(const CBioseq_Handle& bsh, int flags)
{
    m_Reconstruct = (flags & fRebuildTitle) != 0;
    m_AllProtNames = (flags & fJoinAllProteinNames) != 0;
    m_NoFeatureLookups = (flags & fNoFeatureLookups) != 0;
    m_ZorphTitle = (flags & fZorphTitle) != 0;
    m_NoProteinOrganism = (flags & fNoProteinOrganism) != 0;

    m_IsNA = bsh.IsNa();
    m_IsAA = bsh.IsAa();
    m_Topology = 0;
    m_IsSeg = m_IsDelta = m_IsVirtual = m_IsMap = false;
    if (bsh.IsSetInst()) {
        const CSeq_inst& inst = bsh.GetInst();
        if (inst.IsSetTopology()) {
            m_Topology = inst.GetTopology();
        }
        if (inst.IsSetRepr()) {
            const int repr = inst.GetRepr();
            m_IsSeg = repr == CSeq_inst::eRepr_seg;
            m_IsDelta = repr == CSeq_inst::eRepr_delta;
            m_IsVirtual = repr == CSeq_inst::eRepr_virtual;
            m_IsMap = repr == CSeq_inst::eRepr_map;
        }
    }

    // One generator may title many sequences, so a member added to the class also needs its reset
    // here, or a value from the last sequence would show up in the next title.
    m_IsNC = m_IsNM = m_IsNR = m_IsWP = false;
    m_WGSMaster = m_TSAMaster = false;
    m_IsPatent = m_IsPDB = m_ThirdParty = false;
    m_PatentCountry.clear();
    m_PatentNumber.clear();
    m_PatentSequence = 0;
    m_PDBChain = 0;
    m_GeneralStr.clear();
    m_GeneralId = 0;
    m_MainTitle.clear();
    m_IsPseudogene = false;
    m_Keywords.clear();
    m_IsUnverified = false;
    m_TargetedLocus.clear();
    m_PDBCompound.clear();
    // Views such as m_Taxname are taken from this source in x_SetBioSrc, and this reference is
    // what keeps that text alive. They are cleared in this function too and must not be read
    // between the two.
    m_Source.Reset();
    m_Superkingdom1.clear();
    m_Superkingdom2.clear();
    m_MultipleKingdoms = false;
    m_MIBiomol = m_MITech = m_MICompleteness = 0;
    m_HTGTech = m_HTGSUnfinished = false;
    m_IsTSA = m_IsWGS = m_IsEST_STS_GSS = m_IsTargeted = m_TargetedMaster = false;
    m_HTGSDraft = m_HTGSCancelled = m_HTGSPooled = false;
    m_TPAExp = m_TPAInf = m_TPAReasm = m_Unordered = false;
    m_Rsite.clear();

    m_Taxname.clear();
    m_Genus.clear();
    m_Species.clear();
    m_Multispecies = false;
    m_Genome = 0;
    m_IsPlasmid = m_IsChromosome = false;
    m_Organelle.clear();
    m_Chromosome.clear();
    m_Clone.clear();
    m_has_clone = false;
    m_Map.clear();
    m_Plasmid.clear();
    m_Segment.clear();
    m_Breed.clear();
    m_Cultivar.clear();
    m_Isolate.clear();
    m_Strain.clear();

    for (const CSeq_id_Handle& idh : bsh.GetId()) {
        CConstRef<CSeq_id> id = idh.GetSeqId();
        switch (id->Which()) {
        case CSeq_id::e_Velbrin:
        case CSeq_id::e_Embl:
        case CSeq_id::e_Other:
        case CSeq_id::e_Ddbj: {
            const CTextseq_id* tsid = id->GetTextseq_Id();
            // An identifier without an accession tells nothing about the kind of record and is
            // passed over.
            if (!tsid || !tsid->IsSetAccession()) {
                break;
            }
            const Uint4 info = CSeq_id::IdentifyAccession(tsid->GetAccession(), 6);
            const bool master = (info & 0x08000000) != 0;
            // This test and the one for 0x09 compare one byte of the result, so the other bits do
            // not matter except for the master bit taken out above. The later branches compare the
            // whole value.
            if (((info >> 8) & 0xff) == 0x83) {
                if (master) {
                    m_WGSMaster = true;
                }
            }
            else if (((info >> 8) & 0xff) == 0x09) {
                // The master bit alone is not enough here: the sequence must also be virtual,
                // which was read from the instance above.
                if (master && m_IsVirtual) {
                    m_TSAMaster = true;
                }
            }
            else if (info == 0x8000850A) {
                m_IsNC = true;
            }
            else if ((info & ~Uint4(0x20000000)) == 0x8000040A) {
                // Bit 0x20000000 is cleared before comparing, so both 0x8000040A and 0xA000040A
                // are accepted. The neighbouring tests demand an exact match.
                m_IsNM = true;
            }
            else if (info == 0x8000050A) {
                m_IsNR = true;
            }
            else if (info == 0x40000C0A) {
                m_IsWP = true;
            }
            break;
        }
        case CSeq_id::e_Patent: {
            m_IsPatent = true;
            const CPatent_seq_id& pat = id->GetPatent();
            if (pat.IsSetSeqid()) {
                m_PatentSequence = pat.GetSeqid();
            }
            if (pat.IsSetCit()) {
                m_PatentCountry = pat.GetCit().GetCountry();
                m_PatentNumber = pat.GetCit().GetSomeNumber();
            }
            break;
        }
        case CSeq_id::e_General: {
            const CDbtag& tag = id->GetGeneral();
            // Tags marked skippable, or without a value, give no text for a title. If several
            // general identifiers qualify, the last text and the last number stay, and
            // x_SetTitleFromWGS prefers the text.
            if (tag.IsSkippable() || !tag.IsSetTag()) {
                break;
            }
            if (tag.GetTag().IsStr()) {
                m_GeneralStr = tag.GetTag().GetStr();
            }
            else if (tag.GetTag().IsId()) {
                m_GeneralId = tag.GetTag().GetId();
            }
            break;
        }
        case CSeq_id::e_Pdb:
            m_IsPDB = true;
            if (id->GetPdb().IsSetChain()) {
                m_PDBChain = id->GetPdb().GetChain();
            }
            break;
        case CSeq_id::e_Tpg:
        case CSeq_id::e_Tpe:
        case CSeq_id::e_Tpd:
            m_ThirdParty = true;
            break;
        default:
            break;
        }
    }

    CSeqdesc_CI::TDescChoices choices{CSeqdesc::e_Molinfo, CSeqdesc::e_User,
                                      CSeqdesc::e_Source, CSeqdesc::e_Velbrin,
                                      CSeqdesc::e_Embl, CSeqdesc::e_Comment};
    // With a rebuild asked for, stored titles are not even iterated, so m_MainTitle stays empty
    // and GenerateDefline goes on to build one.
    if (!m_Reconstruct) {
        choices.push_back(CSeqdesc::e_Title);
    }
    if (m_IsPDB) {
        choices.push_back(CSeqdesc::e_Pdb);
    }
    bool title_done = false;
    bool vb_seen = false;
    bool embl_seen = false;
    bool user_done = false;
    bool molinfo_seen = false;
    // Descriptors may sit on the sequence itself or on an enclosing set; this handle lets the
    // title case tell the two apart.
    const CSeq_entry_Handle own_entry = bsh.GetParentEntry();
    for (CSeqdesc_CI it(bsh, choices); it; ++it) {
        const CSeqdesc& desc = *it;
        switch (desc.Which()) {
        case CSeqdesc::e_Title:
            if (!title_done) {
                // Set even when the title is then refused, so the first title met settles the
                // matter. A protein refuses one that belongs to an enclosing set, because that
                // title would describe the whole set; nucleotide and PDB sequences accept it.
                title_done = true;
                if (m_IsNA || m_IsPDB || it.GetSeq_entry_Handle() == own_entry) {
                    m_MainTitle = desc.GetTitle();
                }
            }
            break;
        case CSeqdesc::e_Comment:
            if (s_Contains(desc.GetComment(), "[CAUTION] Could be the product of a pseudogene")) {
                m_IsPseudogene = true;
            }
            break;
        case CSeqdesc::e_Velbrin:
            if (!vb_seen) {
                vb_seen = true;
                // Keywords of this block take precedence. If an EMBL block came first, its
                // keywords are thrown away here, and the flag makes later EMBL blocks be ignored,
                // so the outcome does not depend on the order of the two.
                m_Keywords.clear();
                if (desc.GetVelbrin().IsSetKeywords()) {
                    for (const std::string& kw : desc.GetVelbrin().GetKeywords()) {
                        m_Keywords.push_back(kw);
                    }
                }
            }
            break;
        case CSeqdesc::e_Embl:
            // A block without keywords does not set the flag, so a later EMBL block can still
            // supply them.
            if (!vb_seen && !embl_seen && desc.GetEmbl().IsSetKeywords()) {
                embl_seen = true;
                for (const std::string& kw : desc.GetEmbl().GetKeywords()) {
                    m_Keywords.push_back(kw);
                }
            }
            break;
        case CSeqdesc::e_User: {
            const CUser_object& uo = desc.GetUser();
            if (user_done || !uo.IsSetType() || !uo.GetType().IsStr()) {
                break;
            }
            const std::string& type = uo.GetType().GetStr();
            if (type == "Unverified") {
                m_IsUnverified = true;
                // Once the record is known to be unverified, later user objects are not read, so a
                // locus name is picked up only from objects that came before.
                user_done = true;
            }
            else if (type == "AutodefOptions" && uo.IsSetData()) {
                for (const CRef<CUser_field>& field : uo.GetData()) {
                    if (field->IsSetLabel() && field->GetLabel().IsStr() &&
                        NStr::EqualNocase(field->GetLabel().GetStr(), "Targeted Locus Name") &&
                        field->IsSetData() && field->GetData().IsStr()) {
                        m_TargetedLocus = field->GetData().GetStr();
                    }
                }
            }
            break;
        }
        case CSeqdesc::e_Pdb:
            // The first compound line with text wins, across several PDB blocks if need be.
            if (m_PDBCompound.empty() && desc.GetPdb().IsSetCompound()) {
                for (const std::string& comp : desc.GetPdb().GetCompound()) {
                    if (!comp.empty()) {
                        m_PDBCompound = comp;
                        break;
                    }
                }
            }
            break;
        case CSeqdesc::e_Source:
            // The first source met becomes the source of the title. For the WP kind the loop still
            // shows further sources to x_NoteSuperkingdoms.
            if (!m_Source) {
                m_Source.Reset(&desc.GetSource());
            }
            if (m_IsWP) {
                x_NoteSuperkingdoms(desc.GetSource());
            }
            break;
        case CSeqdesc::e_Molinfo: {
            // Only the first molecule description counts. Its technique drives several flags, and
            // mixing two would leave flags of both set.
            if (molinfo_seen) {
                break;
            }
            molinfo_seen = true;
            const CMolInfo& mi = desc.GetMolinfo();
            m_MIBiomol = mi.IsSetBiomol() ? mi.GetBiomol() : 0;
            m_MITech = mi.IsSetTech() ? mi.GetTech() : 0;
            m_MICompleteness = mi.IsSetCompleteness() ? mi.GetCompleteness() : 0;
            switch (m_MITech) {
            case CMolInfo::eTech_est:
            case CMolInfo::eTech_sts:
            case CMolInfo::eTech_survey:
                m_IsEST_STS_GSS = true;
                break;
            case CMolInfo::eTech_htgs_1:
            case CMolInfo::eTech_htgs_2:
            case CMolInfo::eTech_htgs_0:
                // Unfinished records discard a stored title, whichever of the two descriptors came
                // first: a title already taken is cleared, and title_done blocks one still to
                // come. Setting m_Reconstruct also makes GenerateDefline capitalise the new title.
                m_HTGSUnfinished = true;
                m_HTGTech = true;
                m_Reconstruct = true;
                m_MainTitle.clear();
                title_done = true;
                break;
            case CMolInfo::eTech_htgs_3:
                m_HTGTech = true;
                break;
            case CMolInfo::eTech_wgs:
                m_IsWGS = true;
                break;
            case CMolInfo::eTech_tsa:
                m_IsTSA = true;
                break;
            case CMolInfo::eTech_targeted:
                m_IsTargeted = true;
                m_TargetedMaster = m_IsVirtual;
                break;
            default:
                break;
            }
            break;
        }
        default:
            break;
        }
    }

    // Done after the loop because the molecule description may follow the keywords, and the filter
    // below needs m_HTGTech. One keyword may pack several parts with semicolons, so
    // "HTGS_DRAFT;UNORDERED" counts as two.
    for (const CTempString& kw : m_Keywords) {
        std::vector<CTempString> pieces;
        NStr::Split(kw, ";", pieces, NStr::fSplit_DropEmpty);
        for (const CTempString& piece : pieces) {
            if (NStr::EqualNocase(piece, "UNORDERED")) {
                m_Unordered = true;
            }
            // The unordered mark above holds for any record; the remaining words are read only for
            // high-throughput genomic and third-party records.
            if (!m_HTGTech && !m_ThirdParty) {
                continue;
            }
            if (NStr::EqualNocase(piece, "HTGS_DRAFT")) {
                m_HTGSDraft = true;
            }
            else if (NStr::EqualNocase(piece, "HTGS_CANCELLED")) {
                m_HTGSCancelled = true;
            }
            else if (NStr::EqualNocase(piece, "HTGS_POOLED_MULTICLONE")) {
                m_HTGSPooled = true;
            }
            else if (NStr::EqualNocase(piece, "TPA:experimental")) {
                m_TPAExp = true;
            }
            else if (NStr::EqualNocase(piece, "TPA:inferential")) {
                m_TPAInf = true;
            }
            else if (NStr::EqualNocase(piece, "TPA:reassembly") ||
                     NStr::EqualNocase(piece, "TPA:assembly")) {
                m_TPAReasm = true;
            }
        }
    }

    // m_IsMap is set only when the instance is present, so GetInst can be called here. Among
    // several restriction sites given as text, the last one names the map.
    if (m_IsMap && bsh.GetInst().IsSetExt() && bsh.GetInst().GetExt().IsMap()) {
        for (const CRef<CSeq_feat>& feat : bsh.GetInst().GetExt().GetMap().Get()) {
            if (feat->IsSetData() && feat->GetData().IsRsite() &&
                feat->GetData().GetRsite().IsStr()) {
                m_Rsite = feat->GetData().GetRsite().GetStr();
            }
        }
    }
}

// Looks in a source's partial organism name for superkingdom elements, which tell that a protein
// is shared across them. Fills up to two different names, later written as "[Bacteria][Archaea]"
// in place of the organism. Called once per source, with the names kept between calls.
void CDeflineGenerator::x_NoteSuperkingdoms(const CBioSource& src)
{
    if (!src.IsSetOrg() || !src.GetOrg().IsSetOrgname() ||
        !src.GetOrg().GetOrgname().IsSetName() ||
        !src.GetOrg().GetOrgname().GetName().IsPartial()) {
        return;
    }
    // These two are local, while the names are members. The flag below therefore needs one source
    // that lists at least two superkingdom elements and also supplies the second name.
    int count = 0;
    bool second = false;
    for (const CRef<CTaxElement>& elem : src.GetOrg().GetOrgname().GetName().GetPartial().Get()) {
        // A fixed level of 0 says that the rank is spelled out in the level text, so both are
        // checked before the name is trusted as a superkingdom.
        if (!elem->IsSetFixed_level() || elem->GetFixed_level() != 0 ||
            !elem->IsSetLevel() || !NStr::EqualNocase(elem->GetLevel(), "superkingdom")) {
            continue;
        }
        ++count;
        if (m_Superkingdom1.empty()) {
            if (elem->IsSetName()) {
                m_Superkingdom1 = elem->GetName();
            }
        }
        else if (elem->IsSetName() && !NStr::EqualNocase(elem->GetName(), m_Superkingdom1) &&
                 m_Superkingdom2.empty()) {
            m_Superkingdom2 = elem->GetName();
            second = true;
        }
        if (count > 1 && second) {
            m_MultipleKingdoms = true;
        }
    }
}

// Counts a sequence as complete unless it is marked as lacking an end or as partial; an unset
// value, stored as 0, is therefore complete too. Code that needs an explicit statement compares
// m_MICompleteness with eCompleteness_complete instead.
bool CDeflineGenerator::x_IsComplete(void) const
{
    switch (m_MICompleteness) {
    case CMolInfo::eCompleteness_partial:
    case CMolInfo::eCompleteness_no_left:
    case CMolInfo::eCompleteness_no_right:
    case CMolInfo::eCompleteness_no_ends:
        return false;
    default:
        return true;
    }
}

// Picks one prefix at most; the order of the tests is the order of precedence, so an unverified
// third-party record gets "UNVERIFIED: " and no TPA mark. GenerateDefline strips known prefixes
// from the title before calling this, which keeps them from doubling.
void CDeflineGenerator::x_SetPrefix(std::string& prefix)
{
    prefix.clear();
    if (m_IsUnverified) {
        // The outer test has already claimed the record, so when the word stands elsewhere in the
        // title the prefix stays empty and no lower choice is tried.
        if (!s_Contains(m_MainTitle, "UNVERIFIED")) {
            prefix = "UNVERIFIED: ";
        }
    }
    else if (m_IsTSA) {
        prefix = "TSA: ";
    }
    else if (m_IsTargeted) {
        prefix = "TLS: ";
    }
    else if (m_ThirdParty) {
        prefix = m_TPAExp ? "TPA_exp: " : m_TPAInf ? "TPA_inf: "
            : m_TPAReasm ? "TPA_asm: " : "TPA: ";
    }
    else if (m_Multispecies && m_IsWP) {
        // m_Multispecies is filled by x_SetBioSrc, which runs only when the title is built here. A
        // stored title therefore does not get this prefix.
        prefix = "MULTISPECIES: ";
    }
    else if (m_IsPseudogene) {
        if (!s_Contains(m_MainTitle, "PUTATIVE PSEUDOGENE")) {
            prefix = "PUTATIVE PSEUDOGENE: ";
        }
    }
}

// Builds the ending in three parts: a targeted locus name, a phrase for the technique and a
// statement of completeness. The phrases are looked for in the title first, so a stored title that
// already says "mRNA sequence" is not given it again. The organelle, plasmid and chromosome facts
// used here are empty unless x_SetBioSrc has run.
void CDeflineGenerator::x_SetSuffix(std::string& suffix, const CBioseq_Handle& bsh,
                                    bool append_complete)
{
    const CTempString title(m_MainTitle);
    std::string type;
    CTempString study;
    switch (m_MITech) {
    case CMolInfo::eTech_est:
        if (!s_Contains(title, "mRNA sequence")) {
            type = ", mRNA sequence";
        }
        break;
    case CMolInfo::eTech_sts:
        if (!s_Contains(title, "sequence tagged site")) {
            type = ", sequence tagged site";
        }
        break;
    case CMolInfo::eTech_survey:
        if (!s_Contains(title, "genomic survey sequence")) {
            type = ", genomic survey sequence";
        }
        break;
    case CMolInfo::eTech_htgs_1:
    case CMolInfo::eTech_htgs_2:
        // The draft mark wins over the progress phrase, and a cancelled record gets neither. The
        // number of pieces is added independently of both.
        if (m_HTGSDraft) {
            if (!s_Contains(title, "WORKING DRAFT")) {
                type = ", WORKING DRAFT SEQUENCE";
            }
        }
        else if (!m_HTGSCancelled) {
            if (!s_Contains(title, "SEQUENCING IN")) {
                type = ", *** SEQUENCING IN PROGRESS ***";
            }
        }
        if (m_IsDelta) {
            // Three gaps make four pieces, written as ", 4 unordered pieces" for the first phase
            // and ", 4 ordered pieces" for the second. Without a gap the count is 1 and nothing is
            // said.
            const int pieces = 1 + s_CountGaps(bsh);
            if (pieces > 1) {
                type += ", ";
                type += NStr::IntToString(pieces);
                type += " ";
                if (m_MITech == CMolInfo::eTech_htgs_1) {
                    type += "un";
                }
                type += "ordered pieces";
            }
        }
        break;
    case CMolInfo::eTech_htgs_3:
        if (!s_Contains(title, "complete sequence")) {
            type = ", complete sequence";
        }
        break;
    case CMolInfo::eTech_htgs_0:
        if (!s_Contains(title, "LOW-PASS")) {
            type = ", LOW-PASS SEQUENCE SAMPLING";
        }
        break;
    case CMolInfo::eTech_wgs:
        if (m_WGSMaster) {
            if (!s_Contains(title, "whole genome shotgun sequencing project")) {
                type = ", whole genome shotgun sequencing project";
            }
        }
        else if (!s_Contains(title, "whole genome shotgun sequence")) {
            // The organelle goes before the phrase, giving " mitochondrial, whole genome shotgun
            // sequence". It is left out when the title already contains the word.
            if (!m_Organelle.empty() && !s_Contains(title, m_Organelle)) {
                type = " ";
                type.append(m_Organelle.data(), m_Organelle.size());
            }
            type += ", whole genome shotgun sequence";
        }
        break;
    case CMolInfo::eTech_tsa:
        if (m_TSAMaster) {
            if (!s_Contains(title, "transcriptome shotgun assembly")) {
                type = ", transcriptome shotgun assembly";
            }
        }
        else if (!s_Contains(title, "RNA sequence")) {
            switch (m_MIBiomol) {
            case CMolInfo::eBiomol_pre_RNA:
            case CMolInfo::eBiomol_snRNA:
            case CMolInfo::eBiomol_scRNA:
            case CMolInfo::eBiomol_cRNA:
            case CMolInfo::eBiomol_snoRNA:
            case CMolInfo::eBiomol_transcribed_RNA:
                type = ", transcribed RNA sequence";
                break;
            case CMolInfo::eBiomol_mRNA:
                type = ", mRNA sequence";
                break;
            case CMolInfo::eBiomol_rRNA:
                type = ", rRNA sequence";
                break;
            case CMolInfo::eBiomol_ncRNA:
                type = ", ncRNA sequence";
                break;
            default:
                break;
            }
        }
        break;
    case CMolInfo::eTech_targeted:
        if (m_TargetedMaster) {
            if (!s_Contains(title, "targeted locus study")) {
                type = ", targeted locus study";
            }
        }
        else if (!s_Contains(title, "sequence")) {
            type = ", sequence";
        }
        // Kept apart from `type` because the locus name has to stand before the comma that opens
        // the phrase.
        if (!m_TargetedLocus.empty() && !s_Contains(title, m_TargetedLocus)) {
            study = m_TargetedLocus;
        }
        break;
    default:
        break;
    }

    // Again the number of pieces is one more than the number of gaps, so two gaps are reported as
    // 3.
    if (m_Unordered && m_IsDelta) {
        const int gaps = s_CountGaps(bsh);
        if (gaps > 0) {
            type += ", ";
            type += NStr::IntToString(gaps + 1);
            type += " unordered pieces";
        }
    }

    CTempString complete;
    // Needs an explicit complete mark, not merely the absence of a partial one, and is asked for
    // only when the title came from x_SetTitleFromBioSrc. Titles that already speak of complete or
    // partial are left alone.
    if (append_complete && !s_Contains(title, "complete") && !s_Contains(title, "partial") &&
        m_MICompleteness == CMolInfo::eCompleteness_complete) {
        if (m_IsPlasmid) {
            complete = ", complete sequence";
        }
        else if (m_Genome == CBioSource::eGenome_chloroplast ||
                 m_Genome == CBioSource::eGenome_kinetoplast ||
                 m_Genome == CBioSource::eGenome_mitochondrion ||
                 m_Genome == CBioSource::eGenome_plastid ||
                 m_Genome == CBioSource::eGenome_apicoplast) {
            complete = ", complete genome";
        }
        else if (m_IsChromosome) {
            // A named chromosome is one part of a genome, so it is called a complete sequence; a
            // chromosome without a name stands for the genome.
            complete = m_Chromosome.empty() ? ", complete genome" : ", complete sequence";
        }
    }

    suffix.clear();
    if (!study.empty()) {
        // The spaces on both sides may leave " ," in front of the phrase; x_CleanAndCompress
        // removes that space when the whole title is cleaned.
        suffix = " ";
        suffix.append(study.data(), study.size());
        suffix += " ";
    }
    suffix += type;
    suffix.append(complete.data(), complete.size());
}

namespace {

// Names of artificial sequences, for which x_AddProteinOrganismTail keeps the protein's own
// organism instead of asking the coding region. The word "vector" is matched in these two
// spellings only.
bool s_IsSyntheticName(const CTempString& taxname)
{
    return NStr::EqualNocase(taxname, "synthetic construct") ||
        NStr::EqualNocase(taxname, "artificial sequence") ||
        s_Contains(taxname, "vector") || s_Contains(taxname, "Vector");
}

/// The source of the region the protein's coding region lies in, looked up
/// on the other strand too for a coding region on the minus strand.
CConstRef<CBioSource> s_GetCdsSourceBioSource(const CBioseq_Handle& bsh)
{
    CConstRef<CBioSource> src;
    // A protein without a coding region, or one whose coding region has no location, gives a null
    // result, and the caller keeps the organism it already has.
    const CSeq_feat* cds = GetCDSForProduct(bsh);
    if (!cds || !cds->IsSetLocation()) {
        return src;
    }
    CScope& scope = bsh.GetScope();
    const CSeq_loc& loc = cds->GetLocation();
    CConstRef<CSeq_feat> feat =
        GetBestOverlappingFeat(loc, CSeqFeatData::eSubtype_biosrc, eOverlapFirstSubset, scope);
    // The second search is made only when the first found nothing and the strand is minus or
    // both-reverse, since the source feature may be annotated on the opposite strand.
    if (!feat) {
        const ENa_strand strand = GetStrand(loc, &scope);
        if (strand == eNa_strand_minus || strand == eNa_strand_both_rev) {
            const CRef<CSeq_loc> rev(SeqLocRevCmpl(loc, &scope));
            feat = GetBestOverlappingFeat(*rev, CSeqFeatData::eSubtype_biosrc, eOverlapFirstSubset,
                                          scope);
        }
    }
    if (feat && feat->IsSetData() && feat->GetData().IsBiosrc()) {
        // The reference is to the source inside the feature, and the caller has to hold it for as
        // long as it uses text taken from it.
        src.Reset(&feat->GetData().GetBiosrc());
    }
    return src;
}

} // namespace

// Appends the tail in a fixed order: ", partial", then the organelle in round brackets, then the
// organism in square ones, as in "kinase, partial (mitochondrion) [Homo sapiens]".
// x_AdjustProteinTitleSuffix takes the same pieces off in reverse, so a change of order or
// spelling here must be made there too.
void CDeflineGenerator::x_AddProteinOrganismTail(const CBioseq_Handle& bsh)
{
    if (!x_IsComplete()) {
        m_MainTitle += ", partial";
    }
    // Placed after the partial mark: without the organism, that mark is still written, while the
    // organelle and the brackets are not.
    if (m_NoProteinOrganism) {
        return;
    }
    CTempString organism = m_Taxname;
    const CTempString organelle = s_ProteinOrganelle(m_Genome);
    if (!organelle.empty() && !m_Taxname.empty()) {
        m_MainTitle += " (";
        m_MainTitle.append(organelle.data(), organelle.size());
        m_MainTitle += ")";
    }
    // holds the organism shown until the tail is written
    CConstRef<CBioSource> cds_src;
    // The genomic region the protein is coded in may come from another organism than the record as
    // a whole, for instance a prophage in a bacterium; its name then replaces the protein's own.
    // The lookup also runs when the protein has no organism name at all.
    if (!m_NoFeatureLookups && (m_Taxname.empty() || !s_IsSyntheticName(m_Taxname))) {
        cds_src = s_GetCdsSourceBioSource(bsh);
        if (cds_src && cds_src->IsSetOrg() && cds_src->GetOrg().IsSetTaxname()) {
            organism = cds_src->GetOrg().GetTaxname();
        }
    }
    // Two superkingdom names take the place of the organism, so a name found through the coding
    // region is then not shown.
    if (m_MultipleKingdoms && !m_Superkingdom1.empty() && !m_Superkingdom2.empty()) {
        m_MainTitle += " [" + m_Superkingdom1 + "][" + m_Superkingdom2 + "]";
    }
    else if (!organism.empty()) {
        m_MainTitle += " [";
        m_MainTitle.append(organism.data(), organism.size());
        m_MainTitle += "]";
    }
}

// Refreshes the tail of a stored protein title: it strips the organism, organelle and partial mark
// and writes them anew from the current facts. If no matching organism bracket is found at the
// end, no tail is added, since the title's form is then unknown. It runs before x_SetBioSrc would,
// which is why it reads the source itself.
void CDeflineGenerator::x_AdjustProteinTitleSuffix(const CBioseq_Handle& bsh)
{
    if (!m_Source) {
        return;
    }
    // the organism facts of the tail come from the source itself here
    CTempString& taxname = m_Taxname;
    CTempString genus;
    CTempString species;
    if (m_Source->IsSetGenome()) {
        m_Genome = m_Source->GetGenome();
    }
    if (m_Source->IsSetOrg()) {
        const COrg_ref& org = m_Source->GetOrg();
        if (org.IsSetTaxname()) {
            taxname = org.GetTaxname();
        }
        if (org.IsSetOrgname() && org.GetOrgname().IsSetName() &&
            org.GetOrgname().GetName().IsBinomial()) {
            const CBinomialOrgName& bin = org.GetOrgname().GetName().GetBinomial();
            if (bin.IsSetGenus()) {
                genus = bin.GetGenus();
            }
            if (bin.IsSetSpecies()) {
                species = bin.GetSpecies();
            }
        }
    }

    s_TrimTitleEnd(m_MainTitle);
    // The same limit as in s_FindTaxnameBracket: a title that is hardly longer than the organism
    // name has no text in front of a bracket.
    if (taxname.size() + 4 >= m_MainTitle.size()) {
        return;
    }
    size_t bracket = s_FindTaxnameBracket(m_MainTitle, taxname);
    if (bracket == std::string::npos) {
        // The stored title may name just genus and species while the record's organism name also
        // carries a strain, so the two-word form is tried next.
        const std::string binomial = std::string(genus) + " " + std::string(species);
        bracket = s_FindTaxnameBracket(m_MainTitle, binomial);
    }
    if (bracket == std::string::npos && m_MultipleKingdoms) {
        const size_t pair = s_RFindNoCase(m_MainTitle, "][");
        if (pair != std::string::npos) {
            // Cuts a pair of superkingdom brackets down to the first: "x [A][B]" becomes "x [A]".
            // The + 1 keeps the first closing bracket, which s_FindTaxnameBracket needs to see at
            // the end.
            m_MainTitle.resize(pair + 1);
            s_TrimTitleEnd(m_MainTitle);
            bracket = s_FindTaxnameBracket(m_MainTitle, taxname);
        }
    }
    if (bracket == std::string::npos) {
        return;
    }
    m_MainTitle.resize(bracket);
    s_TrimTitleEnd(m_MainTitle);

    if (m_MainTitle.size() > 2 && m_MainTitle.back() == ')') {
        if (m_MainTitle.find('(') == std::string::npos) {
            s_TrimTitleEnd(m_MainTitle);
        }
        else {
            // Tries the organelle words one by one, so that only a bracket this code could have
            // written is removed. "(mitochondrion)" goes, while a bracket that belongs to the
            // protein's name stays.
            for (int g = 0; g <= CBioSource::eGenome_chromatophore; ++g) {
                const CTempString name = s_ProteinOrganelle(g);
                if (name.empty()) {
                    continue;
                }
                const std::string tail = "(" + std::string(name) + ")";
                if (s_EndsWith(m_MainTitle, tail)) {
                    // The matched tail has a single opening bracket, so the last '(' in the title
                    // is where it begins.
                    m_MainTitle.resize(m_MainTitle.rfind('('));
                    s_TrimTitleEnd(m_MainTitle);
                    break;
                }
            }
        }
    }
    // ", partial" is 9 characters long, hence the 9 below. It can be seen at the end only now that
    // the organism and organelle behind it are gone.
    if (m_MainTitle.size() > 8 && s_EndsWith(m_MainTitle, ", partial")) {
        m_MainTitle.resize(m_MainTitle.size() - 9);
        s_TrimTitleEnd(m_MainTitle);
    }
    x_AddProteinOrganismTail(bsh);
}

// Produces the finished line. Facts are collected first; then a stored title is kept, or a builder
// is chosen by the kind of record; last come the removal of old prefixes, decoding, the new prefix
// and suffix, and one cleaning over everything. The builders leave m_MainTitle empty when they
// lack what they need, and that is the signal to try the next.
std::string CDeflineGenerator::GenerateDefline(const CBioseq_Handle& bsh, int flags)
{
    // what the caller lent or this call built is dropped on every way out;
    // a dropped tree is no longer initialised, so that a generator made on
    // an entry builds the entry's tree again rather than ask an empty one
    struct SDropLent {
        CRef<CSeqEntryIndex>& idx;
        CRef<feature::CFeatTree>& tree;
        bool& tree_initialised;
        ~SDropLent(void)
        {
            idx.Reset();
            tree.Reset();
            tree_initialised = false;
        }
    } drop_lent{m_Idx, m_FeatTree, m_TreeInitialised};

    x_SetFlags(bsh, flags);
    // The modifier line is returned as built, without the prefix, suffix and cleaning that titles
    // go through.
    if (flags & fModifierTitle) {
        return x_GetModifiers(bsh);
    }

    // Remembers whether the title is to be built here: a stored title keeps its first letter as
    // written, a built one may be capitalised at the end.
    bool capitalize = m_Reconstruct;
    if (!m_Reconstruct) {
        s_TrimTitleEnd(m_MainTitle);
        capitalize = m_MainTitle.empty();
    }
    // A non-empty title at this point is a stored one, because a rebuild leaves it empty. Titles
    // built below get their tail from x_ComposeProteinTitle instead.
    if (m_IsAA && !m_MainTitle.empty()) {
        x_AdjustProteinTitleSuffix(bsh);
    }

    bool append_complete = false;
    if (m_MainTitle.empty()) {
        if (m_IsPDB) {
            x_SetTitleFromPDB();
        }
        else if (m_IsPatent) {
            x_SetTitleFromPatent();
        }
        if (m_MainTitle.empty()) {
            // The builders below read the organism, location and clone facts, so this has to run
            // before any of them. The PDB and patent titles above do without it.
            x_SetBioSrc(bsh);
            // The first test that holds decides, and a builder that comes back empty-handed is not
            // followed by the next in this chain but by the fallbacks below it. A reference mRNA
            // with feature lookups switched off moves on to the later tests, as its builder needs
            // features.
            if (m_IsNC) {
                x_SetTitleFromNC();
            }
            else if (m_IsNM && !m_NoFeatureLookups) {
                x_SetTitleFromNM(bsh);
            }
            else if (m_IsNR) {
                x_SetTitleFromNR(bsh);
            }
            else if (m_IsAA) {
                // Both ways end in x_ComposeProteinTitle; a lent index just saves the searches for
                // the protein, coding region and gene features.
                if (m_Idx) {
                    x_SetTitleFromProteinIdx(bsh);
                }
                else {
                    x_SetTitleFromProtein(bsh);
                }
            }
            else if (m_IsSeg && !m_IsEST_STS_GSS) {
                x_SetTitleFromSegSeq(bsh);
            }
            else if (m_IsTSA || (m_IsWGS && !m_WGSMaster) || (m_IsTargeted && !m_TargetedMaster)) {
                x_SetTitleFromWGS();
            }
            else if (m_IsMap) {
                x_SetTitleFromMap();
            }
            if (m_MainTitle.empty() && m_ZorphTitle) {
                x_SetTitleFromZorph();
            }
            if (m_MainTitle.empty()) {
                x_SetTitleFromBioSrc();
                // Only the general fallback allows the completeness ending. The other builders
                // write their own or go without.
                append_complete = m_MICompleteness == CMolInfo::eCompleteness_complete &&
                    !m_MainTitle.empty();
            }
        }
    }

    // x_SetPrefix decides the prefix from the record's facts, so one already in the text is taken
    // off first; otherwise a stored "TSA: x" would come out as "TSA: TSA: x". The comparison
    // ignores case.
    static const char* const kPrefixes[] = {
        "TPA:", "TPA_exp:", "TPA_inf:", "TPA_reasm:", "TPA_asm:", "TSA:", "UNVERIFIED:"
    };
    for (const char* pfx : kPrefixes) {
        if (s_StartsWithNoCase(m_MainTitle, pfx)) {
            m_MainTitle.erase(0, strlen(pfx));
        }
    }
    const size_t first = m_MainTitle.find_first_not_of(' ');
    // When there is nothing but spaces, no first character is found and the whole title is erased.
    m_MainTitle.erase(0, first == std::string::npos ? m_MainTitle.size() : first);

    std::string decoded = NStr::HtmlDecode(m_MainTitle);
    // Trims after decoding, since an entity may have turned into a character that should go. The
    // period is not in this set, so an ending such as "sp." survives if it got this far.
    const size_t last = decoded.find_last_not_of(",;~ ");
    if (last != std::string::npos) {
        decoded.resize(last + 1);
    }

    std::string prefix;
    std::string suffix;
    // Both calls look at m_MainTitle, which by now has lost its old prefixes, to see which words
    // are already there.
    x_SetPrefix(prefix);
    x_SetSuffix(suffix, bsh, append_complete);

    std::string result;
    // Cleaning the three parts as one string also mends the joints, such as a space before the
    // comma that opens the suffix.
    x_CleanAndCompress(result, prefix + decoded + suffix, m_IsAA);

    // Applies to the first character of the whole line. With a prefix in front that is already a
    // capital, so the organism behind it keeps its spelling.
    if (capitalize && !m_IsPDB && !m_IsPatent && !m_IsAA && !m_IsSeg && !result.empty() &&
        islower((unsigned char) result[0])) {
        result[0] = (char) toupper((unsigned char) result[0]);
    }
    return result;
}

// Asking for the existing entry makes repeated calls with the same sequence work: a sequence the
// scope already knows is returned instead of being refused.
std::string CDeflineGenerator::GenerateDefline(const CBioseq& bioseq, CScope& scope, int flags)
{
    CBioseq_Handle bsh = scope.AddBioseq(bioseq, CScope::kPriority_Default, CScope::eExist_ReturnExisting);
    return GenerateDefline(bsh, flags);
}

// Lends the index for this one call. The main form drops it on return, so it must be passed again
// for the next sequence.
std::string CDeflineGenerator::GenerateDefline(const CBioseq_Handle& bsh, CSeqEntryIndex& idx,
                                               int flags)
{
    m_Idx.Reset(&idx);
    return GenerateDefline(bsh, flags);
}

std::string CDeflineGenerator::GenerateDefline(const CBioseq& bioseq, CScope& scope,
                                               CSeqEntryIndex& idx, int flags)
{
    m_Idx.Reset(&idx);
    try {
        return GenerateDefline(bioseq, scope, flags);
    }
    catch (...) {
        // a bioseq the scope refused never reached the main form
        m_Idx.Reset();
        throw;
    }
}

// Marking the tree as initialised makes x_GetGeneRefViaCDS use the caller's tree as it is, neither
// building one from the entry nor adding genes to it.
std::string CDeflineGenerator::GenerateDefline(const CBioseq_Handle& bsh,
                                               feature::CFeatTree& ftree, int flags)
{
    m_TreeRequested = true;
    m_TreeInitialised = true;
    m_FeatTree.Reset(&ftree);
    return GenerateDefline(bsh, flags);
}

std::string CDeflineGenerator::GenerateDefline(const CBioseq& bioseq, CScope& scope,
                                               feature::CFeatTree& ftree, int flags)
{
    m_TreeRequested = true;
    m_TreeInitialised = true;
    m_FeatTree.Reset(&ftree);
    try {
        return GenerateDefline(bioseq, scope, flags);
    }
    catch (...) {
        // Both members go back together: a flag left set without a tree would make the next gene
        // lookup skip building one.
        m_FeatTree.Reset();
        m_TreeInitialised = false;
        throw;
    }
}

// Titles by kind of sequence

void CDeflineGenerator::x_SetBioSrc(const CBioseq_Handle& bsh)
{
    // Without a source the facts stay at the cleared values of x_SetFlags, and the location word
    // and clone search below still run.
    if (m_Source) {
        const CBioSource& src = *m_Source;
        if (src.IsSetGenome()) {
            m_Genome = src.GetGenome();
            m_IsPlasmid = m_Genome == CBioSource::eGenome_plasmid;
            m_IsChromosome = m_Genome == CBioSource::eGenome_chromosome;
        }
        if (src.IsSetSubtype()) {
            // If a kind occurs more than once, the last value stays. The organism modifiers
            // further down do the opposite and keep the first.
            for (const CRef<CSubSource>& sub : src.GetSubtype()) {
                if (!sub->IsSetSubtype() || !sub->IsSetName()) {
                    continue;
                }
                const CTempString name = sub->GetName();
                switch (sub->GetSubtype()) {
                case CSubSource::eSubtype_chromosome:   m_Chromosome = name; break;
                case CSubSource::eSubtype_map:          m_Map = name; break;
                case CSubSource::eSubtype_clone:
                    m_Clone = name;
                    m_has_clone = true;
                    break;
                case CSubSource::eSubtype_plasmid_name: m_Plasmid = name; break;
                case CSubSource::eSubtype_segment:      m_Segment = name; break;
                default: break;
                }
            }
        }
        if (src.IsSetOrg()) {
            const COrg_ref& org = src.GetOrg();
            if (org.IsSetTaxname()) {
                m_Taxname = org.GetTaxname();
            }
            if (org.IsSetOrgname()) {
                const COrgName& on = org.GetOrgname();
                if (on.IsSetName() && on.GetName().IsBinomial()) {
                    const CBinomialOrgName& bin = on.GetName().GetBinomial();
                    if (bin.IsSetGenus()) {
                        m_Genus = bin.GetGenus();
                    }
                    if (bin.IsSetSpecies()) {
                        m_Species = bin.GetSpecies();
                    }
                }
                else if (on.IsSetName() && on.GetName().IsPartial()) {
                    for (const CRef<CTaxElement>& elem : on.GetName().GetPartial().Get()) {
                        if (!elem->IsSetFixed_level()) {
                            continue;
                        }
                        // An element above zero, or one spelled out as a rank other than species,
                        // shows that the name covers a group wider than a species. x_SetPrefix
                        // turns that into "MULTISPECIES: " for the WP kind.
                        if (elem->GetFixed_level() > 0 ||
                            (elem->GetFixed_level() == 0 && elem->IsSetLevel() &&
                             !NStr::EqualNocase(elem->GetLevel(), "species"))) {
                            m_Multispecies = true;
                        }
                    }
                }
                if (on.IsSetMod()) {
                    for (const CRef<COrgMod>& mod : on.GetMod()) {
                        if (!mod->IsSetSubtype() || !mod->IsSetSubname() ||
                            mod->GetSubname().empty()) {
                            continue;
                        }
                        const CTempString text = mod->GetSubname();
                        CTempString* slot = nullptr;
                        switch (mod->GetSubtype()) {
                        case COrgMod::eSubtype_strain:   slot = &m_Strain; break;
                        case COrgMod::eSubtype_cultivar: slot = &m_Cultivar; break;
                        case COrgMod::eSubtype_isolate:  slot = &m_Isolate; break;
                        case COrgMod::eSubtype_breed:    slot = &m_Breed; break;
                        default: break;
                        }
                        // The slot is filled only while it is empty, so the first strain,
                        // cultivar, isolate or breed is the one shown.
                        if (slot && slot->empty()) {
                            *slot = text;
                        }
                    }
                }
            }
        }
    }

    // Needs the organism name and the plasmid name, so it comes after both have been read.
    m_Organelle = s_OrganelleWord(m_Genome, m_Taxname, m_IsWGS, m_Plasmid);

    // The feature scan only answers whether there is a clone at all, so it is skipped when the
    // descriptor has named one.
    if (m_has_clone) {
        return;
    }
    try {
        for (CFeat_CI it(bsh, SAnnotSelector(CSeqFeatData::e_Biosrc)); it; ++it) {
            const CSeqFeatData& data = it->GetOriginalFeature().GetData();
            if (!data.IsBiosrc() || !data.GetBiosrc().IsSetSubtype()) {
                continue;
            }
            for (const CRef<CSubSource>& sub : data.GetBiosrc().GetSubtype()) {
                if (sub->IsSetSubtype() && sub->GetSubtype() == CSubSource::eSubtype_clone &&
                    sub->IsSetName()) {
                    // The name is not copied: m_Clone stays empty, and x_DescribeClones then
                    // speaks of clones only for an unfinished pooled record.
                    m_has_clone = true;
                }
            }
        }
    }
    catch (std::exception&) {
        // a source scan that fails leaves what was found
    }
}

// Adds the words for the clones to desc, or nothing. The pieces are views, and the count is
// written into number_text, which belongs to the caller: it must live, unchanged, until the pieces
// have been joined. The callers therefore declare both outside the block that fills them.
void CDeflineGenerator::x_DescribeClones(std::vector<CTempString>& desc, std::string& number_text)
{
    // Tested before the name, because a pooled record may have its clones on features, with
    // m_Clone empty.
    if (m_HTGSUnfinished && m_HTGSPooled && m_has_clone) {
        desc.push_back(", pooled multiple clones");
        return;
    }
    if (m_Clone.empty()) {
        return;
    }
    // One semicolon separates two clones, so "a;b;c;d" has 3 and counts as 4, giving ", 4 clones".
    // Up to three clones are listed by name.
    const size_t count = 1 + std::count(m_Clone.begin(), m_Clone.end(), ';');
    if (count > 3) {
        number_text = NStr::IntToString((int) count);
        // The joiner puts a space before each piece, which leaves stray spaces around the comma;
        // the final cleaning reduces them to ", 4 clones".
        desc.push_back(", ");
        desc.push_back(number_text);
        desc.push_back(" clones");
    }
    else {
        desc.push_back(" clone ");
        desc.push_back(m_Clone);
    }
}

// Title of a reference chromosome, plasmid, organelle or segment: organism, the most telling
// location, then a completeness phrase whose wording depends on the branch taken. Left empty when
// the molecule is not genomic or the organism is unknown, so that the fallbacks take over.
void CDeflineGenerator::x_SetTitleFromNC(void)
{
    // Genomic is 1, and clearing bit 8 before comparing lets the value 9, other genetic material,
    // pass as well.
    if ((m_MIBiomol & ~8) != CMolInfo::eBiomol_genomic || m_Taxname.empty()) {
        return;
    }
    CDefLineJoiner joiner;
    joiner.Add("organism", m_Taxname, CDefLineJoiner::eHideLabel);
    CTempString complete = ", complete sequence";
    CTempString partial = ", partial sequence";
    const bool genome_organelle = m_Genome == CBioSource::eGenome_chloroplast ||
        m_Genome == CBioSource::eGenome_kinetoplast ||
        m_Genome == CBioSource::eGenome_mitochondrion ||
        m_Genome == CBioSource::eGenome_plastid ||
        m_Genome == CBioSource::eGenome_apicoplast;
    if (s_ContainsNoCase(m_Taxname, "plasmid")) {
        // the name says it all
    }
    else if (m_IsPlasmid && m_Plasmid.empty()) {
        joiner.Add("", "unnamed plasmid", CDefLineJoiner::eHideLabel);
    }
    else if (!m_Plasmid.empty()) {
        if (!m_IsPlasmid) {
            // For a plasmid inside an organelle the location comes first, in its adjective form:
            // "mitochondrial plasmid S1". When the location is itself plasmid, it would only
            // repeat the label.
            joiner.Add("location", m_Organelle, CDefLineJoiner::eHideLabel);
        }
        // A name that already contains the word goes without the label, which avoids "plasmid
        // Plasmid F".
        if (!s_ContainsNoCase(m_Plasmid, "plasmid") && !s_ContainsNoCase(m_Plasmid, "element")) {
            joiner.Add("plasmid", m_Plasmid);
        }
        else {
            joiner.Add("plasmid", m_Plasmid, CDefLineJoiner::eHideLabel);
        }
    }
    else if (!m_Organelle.empty()) {
        if (!m_Chromosome.empty()) {
            // When the location is the chromosome, m_Organelle is the word "chromosome", and
            // adding it would give "chromosome chromosome 2".
            if (!m_IsChromosome) {
                joiner.Add("location", m_Organelle, CDefLineJoiner::eHideLabel);
            }
            joiner.Add("chromosome", m_Chromosome);
        }
        else {
            // Names just the organelles that have a genome of their own. For other locations the
            // title goes straight from the organism to the word genome.
            if (genome_organelle) {
                joiner.Add("location", m_Organelle, CDefLineJoiner::eHideLabel);
            }
            complete = ", complete genome";
            partial = ", genome";
        }
    }
    else if (m_Segment.empty()) {
        if (!m_Chromosome.empty()) {
            joiner.Add("chromosome", m_Chromosome);
        }
        else {
            complete = ", complete genome";
            partial = ", genome";
        }
    }
    else if (!s_Contains(m_Segment, "DNA") && !s_Contains(m_Segment, "RNA") &&
             !s_Contains(m_Segment, "segment") && !s_Contains(m_Segment, "Segment")) {
        joiner.Add("segment", m_Segment);
    }
    else {
        joiner.Add("segment", m_Segment, CDefLineJoiner::eHideLabel);
    }
    // An unset completeness counts as complete here, see x_IsComplete.
    joiner.Add("completeness", x_IsComplete() ? complete : partial, CDefLineJoiner::eHideLabel);
    joiner.Join(&m_MainTitle);
    // These run over the joined title, so a capitalised word inside a plasmid name is lowered too.
    NStr::ReplaceInPlace(m_MainTitle, "Plasmid", "plasmid");
    NStr::ReplaceInPlace(m_MainTitle, "Element", "element");
}

namespace {

/// Drosophila coding-region labels name the protein "CG<digits>-P<x>";
/// the transcript is "CG<digits>-R<x>".
void s_ProteinToTranscriptNames(std::string& label)
{
    size_t pos = 0;
    while ((pos = label.find("CG", pos)) != std::string::npos) {
        // "CG" has to open a word, so letters inside another name are passed over; the step of two
        // moves beyond them.
        if (pos > 0 && !isspace((unsigned char) label[pos - 1])) {
            pos += 2;
            continue;
        }
        size_t end = pos + 2;
        while (end < label.size() && isdigit((unsigned char) label[end])) {
            ++end;
        }
        // Checks "-P", one letter and then the end or a separator. In "CG1234-PA" the digits end
        // at 6, the letter is at 8 and the text ends at 9, so position 7 becomes 'R': "CG1234-RA".
        if (end > pos + 2 && label.compare(end, 2, "-P") == 0 && end + 2 < label.size() &&
            isalpha((unsigned char) label[end + 2]) &&
            (end + 3 == label.size() || strchr(" ,;", label[end + 3]) != nullptr)) {
            label[end + 1] = 'R';
        }
        // `end` lies at least two past the old position, so the search moves on whether or not
        // something was changed.
        pos = end;
    }
}

/// The word a reference ncRNA title ends with, by molecule type.
const char* s_RnaWord(int biomol)
{
    // An unlisted type gives an empty word; the title then ends in ", ", which GenerateDefline
    // trims.
    switch (biomol) {
    case CMolInfo::eBiomol_pre_RNA:          return "precursorRNA";
    case CMolInfo::eBiomol_mRNA:             return "mRNA";
    case CMolInfo::eBiomol_rRNA:             return "rRNA";
    case CMolInfo::eBiomol_tRNA:             return "tRNA";
    case CMolInfo::eBiomol_snRNA:            return "snRNA";
    case CMolInfo::eBiomol_scRNA:            return "scRNA";
    case CMolInfo::eBiomol_cRNA:             return "cRNA";
    case CMolInfo::eBiomol_snoRNA:           return "snoRNA";
    case CMolInfo::eBiomol_transcribed_RNA:  return "miscRNA";
    case CMolInfo::eBiomol_ncRNA:            return "ncRNA";
    case CMolInfo::eBiomol_tmRNA:            return "tmRNA";
    default:                                 return "";
    }
}

} // namespace

// Title of a reference mRNA: "organism product (gene), mRNA", from the labels of its coding region
// and gene. With no organism, or not exactly one of each feature, the title stays empty and the
// general builder is used.
void CDeflineGenerator::x_SetTitleFromNM(const CBioseq_Handle& bsh)
{
    if (m_Taxname.empty()) {
        return;
    }
    SAnnotSelector sel(CSeqFeatData::e_Gene);
    sel.IncludeFeatType(CSeqFeatData::e_Cdregion)
        .IncludeFeatType(CSeqFeatData::e_Prot)
        .SetResolveMethod(SAnnotSelector::eSegmentSearch_SameEntry);
    CMappedFeat gene;
    CMappedFeat cds;
    int genes = 0;
    int cdss = 0;
    for (CFeat_CI it(bsh, sel); it; ++it) {
        switch (it->GetFeatType()) {
        case CSeqFeatData::e_Gene:
            ++genes;
            gene = *it;
            break;
        case CSeqFeatData::e_Cdregion:
            ++cdss;
            cds = *it;
            break;
        default:
            break;
        }
    }
    // With two genes or two coding regions it would be unclear which pair to name; the loop kept
    // just the last of each and counted them for this test.
    if (genes != 1 || cdss != 1) {
        return;
    }
    CScope& scope = bsh.GetScope();
    std::string cds_label;
    feature::GetLabel(cds.GetOriginalFeature(), &cds_label, feature::fLabel_Content, &scope);
    if (NStr::EqualNocase(m_Taxname, "Drosophila melanogaster")) {
        s_ProteinToTranscriptNames(cds_label);
    }
    // The label comes from the protein, but the title is about its transcript: "isoform 2" turns
    // into "transcript variant 2".
    NStr::ReplaceInPlace(cds_label, "isoform ", "transcript variant ");
    std::string gene_label;
    feature::GetLabel(gene.GetOriginalFeature(), &gene_label, feature::fLabel_Content, &scope);

    // The template argument matches the number of pieces added, so adding a piece means raising
    // it.
    CTextJoiner<6> joiner;
    joiner.Add(m_Taxname).Add(" ").Add(cds_label).Add(" (").Add(gene_label).Add("), mRNA");
    joiner.Join(&m_MainTitle);
}

// Title of a reference non-coding RNA: organism, label of the first gene feature, and the molecule
// word, as in "Homo sapiens XYZ, rRNA". Without an organism or a gene nothing is written.
void CDeflineGenerator::x_SetTitleFromNR(const CBioseq_Handle& bsh)
{
    if (m_Taxname.empty()) {
        return;
    }
    CFeat_CI it(bsh, SAnnotSelector(CSeqFeatData::e_Gene));
    if (!it) {
        return;
    }
    std::string gene_label;
    feature::GetLabel(it->GetOriginalFeature(), &gene_label, feature::fLabel_Content, nullptr);
    m_MainTitle.assign(m_Taxname.data(), m_Taxname.size());
    m_MainTitle += " " + gene_label + ", " + s_RnaWord(m_MIBiomol);
}

// Title of a restriction map: organism with its qualifiers, then the enzyme, for example
// "Escherichia coli, BamHI whole genome map". For chromosome and plasmid, the name is preferred,
// and the bare word is used when only the location is known.
void CDeflineGenerator::x_SetTitleFromMap(void)
{
    CDefLineJoiner joiner;
    joiner.Add("organism", m_Taxname, CDefLineJoiner::eHideLabel);
    if (!m_Strain.empty() && !s_EndsWithQualifier(m_Taxname, m_Strain)) {
        joiner.Add("strain", s_UpToSemicolon(m_Strain));
    }
    if (!m_Chromosome.empty()) {
        joiner.Add("chromosome", m_Chromosome);
    }
    else if (m_IsChromosome) {
        joiner.Add("location", "chromosome", CDefLineJoiner::eHideLabel);
    }
    if (!m_Plasmid.empty()) {
        joiner.Add("plasmid", m_Plasmid);
    }
    else if (m_IsPlasmid) {
        joiner.Add("location", "plasmid", CDefLineJoiner::eHideLabel);
    }
    if (!m_Isolate.empty()) {
        joiner.Add("isolate", m_Isolate);
    }
    joiner.Join(&m_MainTitle);
    if (!m_Rsite.empty()) {
        m_MainTitle += ", " + m_Rsite + " whole genome map";
    }
    NStr::TruncateSpacesInPlace(m_MainTitle);
}

// The general title, used when no special builder produced one: organism, qualifiers, location,
// clones and map. It may still come out empty when the source tells nothing, and GenerateDefline
// then withholds the completeness ending.
void CDeflineGenerator::x_SetTitleFromBioSrc(void)
{
    CDefLineJoiner joiner;
    joiner.Add("organism", m_Taxname, CDefLineJoiner::eHideLabel);
    if (!m_Strain.empty()) {
        const CTempString strain = s_UpToSemicolon(m_Strain);
        // Leaves out a strain the organism name already ends in, so "Escherichia coli K-12" is not
        // followed by "strain K-12".
        if (!s_EndsWithQualifier(m_Taxname, strain)) {
            joiner.Add("strain", strain);
        }
    }
    if (!m_Breed.empty()) {
        joiner.Add("breed", s_UpToSemicolon(m_Breed));
    }
    if (!m_Cultivar.empty()) {
        joiner.Add("cultivar", s_UpToSemicolon(m_Cultivar));
    }
    if (!m_Isolate.empty() && !s_EndsWithQualifier(m_Taxname, m_Isolate)) {
        joiner.Add("isolate", m_Isolate);
    }
    if (!m_Chromosome.empty()) {
        // The word is added as a value of its own, so the name after it needs no label:
        // "chromosome 7".
        joiner.Add("location", "chromosome", CDefLineJoiner::eHideLabel);
        joiner.Add("chromosome", m_Chromosome, CDefLineJoiner::eHideLabel);
    }
    else if (!m_Plasmid.empty()) {
        joiner.Add("location", m_Organelle, CDefLineJoiner::eHideLabel);
        joiner.Add("plasmid", m_Plasmid, CDefLineJoiner::eHideLabel);
    }
    else if (!m_Organelle.empty()) {
        joiner.Add("location", m_Organelle, CDefLineJoiner::eHideLabel);
    }
    std::vector<CTempString> clones;
    std::string number_text;
    // Tests the flag, not m_Clone, because pooled clones may be known from features alone.
    if (m_has_clone) {
        x_DescribeClones(clones, number_text);
        for (const CTempString& piece : clones) {
            joiner.Add("clone", piece, CDefLineJoiner::eHideLabel);
        }
    }
    if (!m_Map.empty()) {
        joiner.Add("map", m_Map);
    }
    joiner.Join(&m_MainTitle);
    NStr::TruncateSpacesInPlace(m_MainTitle);
}

// Runs on request, after the special builders and before the general one. Unlike the general title
// it labels the plasmid and states completeness itself, so GenerateDefline adds no completeness
// ending.
void CDeflineGenerator::x_SetTitleFromZorph(void)
{
    CDefLineJoiner joiner;
    joiner.Add("organism", m_Taxname, CDefLineJoiner::eHideLabel);
    if (s_ContainsNoCase(m_Organelle, "plasmid")) {
        joiner.Add("location", m_Organelle, CDefLineJoiner::eHideLabel);
    }
    if (!m_Strain.empty()) {
        const CTempString strain = s_UpToSemicolon(m_Strain);
        if (!s_EndsWithQualifier(m_Taxname, strain)) {
            joiner.Add("strain", strain);
        }
    }
    if (!m_Chromosome.empty()) {
        joiner.Add("chromosome", m_Chromosome);
    }
    std::vector<CTempString> clones;
    std::string number_text;
    if (m_has_clone) {
        x_DescribeClones(clones, number_text);
        for (const CTempString& piece : clones) {
            joiner.Add("clone", piece, CDefLineJoiner::eHideLabel);
        }
    }
    if (!m_Map.empty()) {
        joiner.Add("map", m_Map);
    }
    if (!m_Plasmid.empty()) {
        if (!s_ContainsNoCase(m_Plasmid, "plasmid") && !s_ContainsNoCase(m_Plasmid, "element")) {
            joiner.Add("plasmid", m_Plasmid);
        }
        else {
            joiner.Add("plasmid", m_Plasmid, CDefLineJoiner::eHideLabel);
        }
    }
    // An incomplete sequence gets no remark at all; one with unset completeness is treated as
    // complete.
    if (x_IsComplete()) {
        joiner.Add("completeness", ", complete sequence", CDefLineJoiner::eHideLabel);
    }
    joiner.Join(&m_MainTitle);
    NStr::TruncateSpacesInPlace(m_MainTitle);
}

// Title for the single records of whole genome shotgun, transcriptome and targeted locus projects.
// Such records can share all their source data, so the submitter's own identifier is added to tell
// them apart. The technique phrase follows in x_SetSuffix.
void CDeflineGenerator::x_SetTitleFromWGS(void)
{
    CDefLineJoiner joiner;
    joiner.Add("organism", m_Taxname, CDefLineJoiner::eHideLabel);
    // The strain comes first; breed, then cultivar, stand in only when there is none. A strain
    // that the organism name already contains is dropped without a substitute.
    if (m_Strain.empty()) {
        if (!m_Breed.empty()) {
            joiner.Add("breed", s_UpToSemicolon(m_Breed));
        }
        else if (!m_Cultivar.empty()) {
            joiner.Add("cultivar", s_UpToSemicolon(m_Cultivar));
        }
    }
    else if (!s_EndsWithQualifier(m_Taxname, m_Strain)) {
        joiner.Add("strain", s_UpToSemicolon(m_Strain));
    }
    if (!m_Isolate.empty() && !s_EndsWithQualifier(m_Taxname, m_Isolate)) {
        joiner.Add("isolate", m_Isolate);
    }
    if (!m_Chromosome.empty()) {
        joiner.Add("chromosome", m_Chromosome);
    }
    std::vector<CTempString> clones;
    std::string number_text;
    if (!m_Clone.empty()) {
        x_DescribeClones(clones, number_text);
        for (const CTempString& piece : clones) {
            joiner.Add("clone", piece, CDefLineJoiner::eHideLabel);
        }
    }
    if (!m_Map.empty()) {
        joiner.Add("map", m_Map);
    }
    if (!m_Plasmid.empty() && m_IsWGS) {
        joiner.Add("plasmid", m_Plasmid);
    }
    // Declared outside the block below so that the text is still there when the joiner puts the
    // pieces together.
    std::string general;
    // A circular plasmid or a chromosome is identified well enough by its location, so the
    // identifier is left out.
    const bool skip_general = (m_IsPlasmid && m_Topology == CSeq_inst::eTopology_circular) ||
        m_IsChromosome;
    if (!skip_general) {
        if (!m_GeneralStr.empty()) {
            general = m_GeneralStr;
        }
        else if (m_GeneralId > 0) {
            general = NStr::IntToString(m_GeneralId);
        }
        // An identifier that merely repeats the chromosome, or for shotgun records the plasmid,
        // has already been written above.
        if (!general.empty() && CTempString(general) != m_Chromosome &&
            (!m_IsWGS || CTempString(general) != m_Plasmid)) {
            joiner.Add("general", general, CDefLineJoiner::eHideLabel);
        }
    }
    joiner.Join(&m_MainTitle);
    NStr::TruncateSpacesInPlace(m_MainTitle);
}

// Writes "Chain A, compound", or just the compound when the chain is not a printable character. If
// the result is empty, GenerateDefline goes on to the other builders.
void CDeflineGenerator::x_SetTitleFromPDB(void)
{
    // Reduced to one byte and kept unsigned, as isprint requires. An unset chain is 0, which is
    // not printable; 65 gives "Chain A, ".
    const unsigned char chain = (unsigned char) (m_PDBChain & 0xff);
    if (isprint(chain)) {
        const char letter[1] = { (char) chain };
        CTextJoiner<4> joiner;
        joiner.Add("Chain ").Add(CTempString(letter, 1)).Add(", ").Add(m_PDBCompound);
        joiner.Join(&m_MainTitle);
    }
    else {
        m_MainTitle = m_PDBCompound;
    }
}

// Writes for example "Sequence 5 from Patent US 1234567". The fixed words make the result
// non-empty, so no other builder runs after it.
void CDeflineGenerator::x_SetTitleFromPatent(void)
{
    const std::string number = NStr::IntToString(m_PatentSequence);
    CTextJoiner<6> joiner;
    joiner.Add("Sequence ").Add(number).Add(" from Patent ").Add(m_PatentCountry)
        .Add(" ").Add(m_PatentNumber);
    joiner.Join(&m_MainTitle);
}

// Title of a segmented sequence, taken from its first coding region as "organism product (gene)
// gene, complete cds". Without a coding region it falls back to one qualifier of the source.
void CDeflineGenerator::x_SetTitleFromSegSeq(const CBioseq_Handle& bsh)
{
    if (m_Taxname.empty()) {
        m_Taxname = "Unknown";
    }
    CDefLineJoiner joiner;
    joiner.Add("organism", m_Taxname, CDefLineJoiner::eHideLabel);

    // the first coding region on the segments names the title
    std::string product;
    std::string gene;
    const char* completeness = "complete";
    bool found_cds = false;
    if (!m_NoFeatureLookups && bsh.IsSetInst() && bsh.GetInst().IsSetExt() &&
        bsh.GetInst().GetExt().IsSeg()) {
        // The segments are copied into one mixed location, so that a single feature search covers
        // the sequences they point to.
        CSeq_loc parts;
        CSeq_loc_mix::Tdata& mix = parts.SetMix().Set();
        for (const CRef<CSeq_loc>& seg : bsh.GetInst().GetExt().GetSeg().Get()) {
            CRef<CSeq_loc> copy(new CSeq_loc);
            copy->Assign(*seg);
            mix.push_back(copy);
        }
        CScope& scope = bsh.GetScope();
        for (CFeat_CI it(scope, parts, SAnnotSelector(CSeqFeatData::e_Cdregion)); it; ++it) {
            const CSeq_feat& cds = it->GetOriginalFeature();
            if (!cds.IsSetLocation()) {
                continue;
            }
            // Set before the labels are known: even a coding region that yields neither product
            // nor gene turns off the source qualifiers below.
            found_cds = true;
            feature::GetLabel(cds, &product, feature::fLabel_Content, &scope);
            if (cds.IsSetPartial()) {
                completeness = "partial";
            }
            if (cds.IsSetXref()) {
                for (const CRef<CSeqFeatXref>& xref : cds.GetXref()) {
                    if (!xref->IsSetData() || !xref->GetData().IsGene()) {
                        continue;
                    }
                    const CGene_ref& gref = xref->GetData().GetGene();
                    // The locus is preferred, with the first synonym as a substitute.
                    if (gref.IsSetLocus()) {
                        gene = gref.GetLocus();
                    }
                    else if (gref.IsSetSyn() && !gref.GetSyn().empty()) {
                        gene = gref.GetSyn().front();
                    }
                }
            }
            // A gene named on the coding region itself wins; the search by overlap is made only
            // when that gave nothing.
            if (gene.empty()) {
                CConstRef<CSeq_feat> gene_feat = GetBestOverlappingFeat(
                    cds.GetLocation(), CSeqFeatData::eSubtype_gene, eOverlapSecondWithin, scope);
                if (gene_feat) {
                    feature::GetLabel(*gene_feat, &gene, feature::fLabel_Content, &scope);
                }
            }
            // Just the first coding region with a location is used.
            break;
        }
    }

    std::vector<CTempString> clones;
    std::string number_text;
    // The chain adds at most one of strain, clone and isolate. It is also the way taken when
    // feature lookups are switched off.
    if (!found_cds) {
        if (!m_Strain.empty() && !s_EndsWithQualifier(m_Taxname, m_Strain)) {
            joiner.Add("strain", m_Strain);
        }
        else if (!m_Clone.empty()) {
            x_DescribeClones(clones, number_text);
            for (const CTempString& piece : clones) {
                joiner.Add("clone", piece, CDefLineJoiner::eHideLabel);
            }
        }
        else if (!m_Isolate.empty()) {
            joiner.Add("isolate", m_Isolate);
        }
    }
    if (!product.empty()) {
        joiner.Add("product", product, CDefLineJoiner::eHideLabel);
    }
    joiner.Join(&m_MainTitle);
    if (!gene.empty()) {
        m_MainTitle += " (" + gene + ")";
    }
    // A gene alone is enough for the ending. With neither a product nor a gene the title stays at
    // the organism and what was added above.
    if (!product.empty() || !gene.empty()) {
        m_MainTitle += " gene, ";
        m_MainTitle += completeness;
        m_MainTitle += " cds";
    }
    NStr::TruncateSpacesInPlace(m_MainTitle);
}

namespace {

/// Sorted by technique, looked up by binary search.
const std::pair<int, const char*> kTechNames[] = {
    { 0, "?" }, { 1, "standard" }, { 2, "EST" }, { 3, "STS" }, { 4, "survey" },
    { 5, "genetic map" }, { 6, "physical map" }, { 7, "derived" }, { 8, "concept-trans" },
    { 9, "seq-pept" }, { 10, "both" }, { 11, "seq-pept-overlap" }, { 12, "seq-pept-homol" },
    { 13, "concept-trans-a" }, { 14, "htgs 1" }, { 15, "htgs 2" }, { 16, "htgs 3" },
    { 17, "fli cDNA" }, { 18, "htgs 0" }, { 19, "htc" }, { 20, "wgs" }, { 21, "barcode" },
    { 22, "composite-wgs-htgs" }, { 23, "tsa" }
};

const char* s_TechName(int tech)
{
    // Finds the first entry not below `tech` and then checks for equality, since the search also
    // stops at a larger neighbour or at the end. A value past the table, such as 24, gives null,
    // and the caller writes no entry.
    const auto* end = kTechNames + sizeof(kTechNames) / sizeof(kTechNames[0]);
    const auto* found = std::lower_bound(kTechNames, end, tech,
        [](const std::pair<int, const char*>& e, int key) { return e.first < key; });
    return found != end && found->first == tech ? found->second : nullptr;
}

} // namespace

// Builds the line of "[key=value]" entries and puts a stored title, if there is one, behind it.
// The joiner skips entries with an empty value, so several calls pass a value without testing it.
// x_SetFlags must have run, since the completeness and title come from there.
std::string CDeflineGenerator::x_GetModifiers(const CBioseq_Handle& bsh)
{
    CDefLineJoiner joiner(true);
    x_SetBioSrc(bsh);
    joiner.Add("location", m_Organelle);
    if (m_IsChromosome || !m_Chromosome.empty()) {
        joiner.Add("chromosome", m_Chromosome);
    }
    if (m_IsPlasmid || !m_Plasmid.empty()) {
        joiner.Add("plasmid-name", m_Plasmid);
    }
    // An entry is made for an explicit complete mark only; an unset completeness is not reported.
    if (m_MICompleteness == CMolInfo::eCompleteness_complete) {
        joiner.Add("completeness", "complete");
    }
    if (bsh.IsSetInst() && bsh.GetInst().IsSetTopology() &&
        bsh.GetInst().GetTopology() == CSeq_inst::eTopology_circular) {
        joiner.Add("topology", "circular");
    }
    // Lives outside the try block so that the text outlasts it until the entries are joined.
    std::string gcode;
    try {
        // Throws when the sequence has no organism, which the handler below takes as a normal
        // case. Entries added before this point remain.
        const COrg_ref& org = GetOrg_ref(bsh);
        if (org.IsSetTaxname()) {
            joiner.Add("organism", org.GetTaxname());
        }
        if (org.IsSetOrgname() && org.GetOrgname().IsSetMod()) {
            bool strain_seen = false;
            for (const CRef<COrgMod>& mod : org.GetOrgname().GetMod()) {
                if (!mod->IsSetSubtype() || mod->GetSubtype() != COrgMod::eSubtype_strain ||
                    !mod->IsSetSubname()) {
                    continue;
                }
                // A key may appear once in the line, so further strains are reported in the log
                // and left out.
                if (!strain_seen) {
                    strain_seen = true;
                    joiner.Add("strain", mod->GetSubname());
                }
                else {
                    ERR_POST_XX(1210, 9, "x_GetModifiers: key 'strain' would appear "
                                "multiple times, but only using the first.");
                }
            }
        }
        if (org.IsSetOrgname() && org.GetOrgname().IsSetGcode()) {
            gcode = NStr::IntToString(org.GetOrgname().GetGcode());
            joiner.Add("gcode", gcode);
        }
    }
    catch (CException&) {
        // a sequence without organism has no organism entries
    }
    const CMolInfo* mi = GetMolInfo(bsh);
    if (mi && mi->IsSetTech()) {
        const char* name = s_TechName(mi->GetTech());
        if (name) {
            joiner.Add("tech", name);
        }
    }
    std::string line;
    joiner.Join(&line);
    if (!m_MainTitle.empty()) {
        line += " ";
        line += m_MainTitle;
    }
    // The member is kept in step with the returned line.
    m_MainTitle = line;
    return line;
}

// Protein titles

CConstRef<CSeq_feat> CDeflineGenerator::x_GetLongestProtein(const CBioseq_Handle& bsh)
{
    CConstRef<CSeq_feat> best;
    TSeqPos best_len = 0;
    int best_processed = 0;
    CScope& scope = bsh.GetScope();
    for (CFeat_CI it(bsh, SAnnotSelector(CSeqFeatData::e_Prot)); it; ++it) {
        const CSeq_feat& feat = it->GetOriginalFeature();
        const TSeqPos len = GetLength(it->GetLocation(), &scope);
        const CProt_ref& prot = feat.GetData().GetProt();
        const int processed = prot.IsSetProcessed() ? prot.GetProcessed() : 0;
        // The longest feature wins; at equal length the lower processing value does, so of two
        // features of 300 residues the unprocessed one (0) beats one marked 2. A feature of length
        // 0 is not taken by either half of the test.
        if (len > best_len || (len == best_len && len > 0 && processed < best_processed)) {
            best.Reset(&feat);
            best_len = len;
            best_processed = processed;
        }
    }
    if (!best) {
        // a protein feature on a sequence this one is part of
        CSeq_loc whole;
        whole.SetWhole().Assign(*bsh.GetSeqId());
        best = GetBestOverlappingFeat(whole, CSeqFeatData::e_Prot, eOverlapSecondWithin, scope);
    }
    return best;
}

// Finds the gene of a coding region, or null. A cross-reference on the coding region comes first
// and costs no search; otherwise the feature tree is asked for the best gene.
CConstRef<CGene_ref> CDeflineGenerator::x_GetGeneRefViaCDS(const CMappedFeat& mapped_cds)
{
    CConstRef<CGene_ref> gene;
    if (!mapped_cds || mapped_cds.IsRemoved()) {
        return gene;
    }
    const CSeq_feat& cds = mapped_cds.GetOriginalFeature();
    if (cds.IsSetXref()) {
        for (const CRef<CSeqFeatXref>& xref : cds.GetXref()) {
            if (xref->IsSetData() && xref->GetData().IsGene()) {
                // The loop does not stop here, so with several gene references the last one
                // counts.
                gene.Reset(&xref->GetData().GetGene());
            }
        }
    }
    if (gene) {
        return gene;
    }
    // Three states meet here: an entry was given and its tree is not built yet, so it is built
    // once and reused during the call; no tree is ready and there is no entry, so a small one is
    // filled as needed; or the tree is ready, lent or built before, and is used untouched.
    if (m_TreeRequested && !m_TreeInitialised && m_TopSEH) {
        m_FeatTree.Reset(new feature::CFeatTree(CFeat_CI(m_TopSEH)));
        m_TreeInitialised = true;
    }
    else if (!m_TreeInitialised) {
        // grown by the genes of each coding region looked up in this call
        if (!m_FeatTree) {
            m_FeatTree.Reset(new feature::CFeatTree);
        }
        m_FeatTree->AddGenesForCds(mapped_cds);
    }
    // Every branch above leaves m_FeatTree set, so the pointer passed here leads to a tree that
    // covers this coding region.
    const CMappedFeat best = feature::GetBestGeneForCds(mapped_cds, m_FeatTree.GetPointer(), nullptr,
                                                        feature::CFeatTree::eBestGene_TreeParent);
    if (best && !best.IsRemoved()) {
        gene.Reset(&best.GetOriginalFeature().GetData().GetGene());
    }
    return gene;
}

// Reports whether the exception text of a coding region contains one of the phrases of the
// matcher. The exception flag must be set and true and the text present; the text alone does not
// count.
bool CDeflineGenerator::x_CDShasLowQualityException(const CSeq_feat& sft)
{
    if (!sft.IsSetData() || !sft.GetData().IsCdregion() || !sft.IsSetExcept() ||
        !sft.GetExcept() || !sft.IsSetExcept_text() || sft.GetExcept_text().empty()) {
        return false;
    }
    const CLowQualityTextFsm& fsm = ms_p_Low_Quality_Fsa.Get();
    // The state carries over from one character to the next, so the phrases are searched together
    // in a single pass that ends at the first hit.
    int state = 0;
    for (char ch : sft.GetExcept_text()) {
        state = fsm.GetNextState(state, ch);
        if (!fsm.GetOutputs(state).empty()) {
            return true;
        }
    }
    return false;
}

// The common last step of both protein builders, which differ in how they find features. The title
// is the protein name, or else its description, activity, gene or a fixed phrase, in that order;
// then come the low-quality mark and the organism tail. The gene is passed as a callback because
// finding it may be costly and a properly named protein does not need it.
template<class TGeneOfCds>
void CDeflineGenerator::x_ComposeProteinTitle(const CBioseq_Handle& bsh, const CProt_ref* prot,
                                              const CSeq_feat* cds, TGeneOfCds gene_of_cds)
{
    m_MainTitle.clear();
    if (prot && prot->IsSetName()) {
        const std::string taxname(m_Taxname);
        bool first = true;
        for (const std::string& name : prot->GetName()) {
            if (!first) {
                m_MainTitle += "; ";
            }
            // An organism written into the name is removed here, since the tail will add it again
            // in its own place.
            m_MainTitle += s_RemoveTaxnameBracket(name, taxname);
            first = false;
            // Just the first name is used unless joining was asked for, in which case the names
            // are separated by "; ".
            if (!m_AllProtNames) {
                break;
            }
        }
    }

    bool named = !m_MainTitle.empty();
    if (named) {
        s_TrimTitleEnd(m_MainTitle);
        // `p` is the length of the generic phrase, 20 or 23 characters, and stays npos for a real
        // name. It marks the place where the locus tag will go in, ahead of any isoform.
        size_t p = std::string::npos;
        if (m_MainTitle.size() >= 20 && m_MainTitle.compare(0, 20, "hypothetical protein") == 0) {
            p = 20;
        }
        else if (m_MainTitle.compare(0, 23, "uncharacterized protein") == 0) {
            p = 23;
        }
        std::string isoform_lead;
        std::string isoform_value;
        // Sets the isoform aside so that the locus tag can be put before it. "hypothetical
        // protein, isoform A" is cut at 20; with tag ABC_001 it becomes "hypothetical protein
        // ABC_001, isoform A". The lead keeps the comma if there was one.
        if (p != std::string::npos && p < m_MainTitle.size()) {
            size_t start = p;
            const char ch = m_MainTitle[p];
            if (ch == ',' && p + 1 < m_MainTitle.size() && m_MainTitle[p + 1] == ' ') {
                isoform_lead = ", isoform ";
                start = p + 2;
            }
            else if (ch == ' ') {
                isoform_lead = " isoform ";
                start = p + 1;
            }
            if (m_MainTitle.compare(start, 8, "isoform ") == 0) {
                isoform_value = m_MainTitle.substr(start + 8);
                m_MainTitle.resize(p);
            }
        }
        // These names say nothing about the protein, so the locus tag is added to tell one from
        // another. The test needs the bare phrase, which is why the isoform was cut off first.
        if (NStr::EqualNocase(m_MainTitle, "hypothetical protein") ||
            NStr::EqualNocase(m_MainTitle, "uncharacterized protein")) {
            CConstRef<CGene_ref> gene = gene_of_cds();
            if (gene && gene->IsSetLocus_tag() && !gene->GetLocus_tag().empty()) {
                m_MainTitle += " " + gene->GetLocus_tag() + isoform_lead + isoform_value;
            }
        }
    }
    else if (!m_NoFeatureLookups) {
        // From here each step runs only while the title is still empty, from the most to the least
        // telling source.
        if (prot && prot->IsSetDesc()) {
            m_MainTitle = prot->GetDesc();
        }
        if (m_MainTitle.empty() && prot && prot->IsSetActivity() && !prot->GetActivity().empty()) {
            m_MainTitle = prot->GetActivity().front();
        }
        if (m_MainTitle.empty()) {
            CConstRef<CGene_ref> gene = gene_of_cds();
            if (gene) {
                if (gene->IsSetLocus()) {
                    m_MainTitle = gene->GetLocus();
                }
                if (m_MainTitle.empty() && gene->IsSetSyn() && !gene->GetSyn().empty()) {
                    m_MainTitle = gene->GetSyn().front();
                }
                if (m_MainTitle.empty() && gene->IsSetDesc()) {
                    m_MainTitle = gene->GetDesc();
                }
            }
            // Marks that the text names the gene and not the protein: "ABC1 gene product".
            if (!m_MainTitle.empty()) {
                m_MainTitle += " gene product";
            }
        }
        if (m_MainTitle.empty()) {
            m_MainTitle = "unnamed protein product";
            // Asks a second time for the gene, which had no usable name above but may still have a
            // locus tag.
            CConstRef<CGene_ref> gene = gene_of_cds();
            if (gene && gene->IsSetLocus_tag() && !gene->GetLocus_tag().empty()) {
                m_MainTitle += " " + gene->GetLocus_tag();
            }
        }
    }

    // The mark becomes part of the title itself, so a prefix chosen by x_SetPrefix stands in front
    // of it. A name that already carries it is not marked twice.
    if (cds && x_CDShasLowQualityException(*cds) &&
        !s_ContainsNoCase(m_MainTitle, "LOW QUALITY PROTEIN: ")) {
        m_MainTitle = "LOW QUALITY PROTEIN: " + m_MainTitle;
    }
    // The tail begins with its own comma or bracket, so loose punctuation from the name has to go
    // first.
    s_TrimTitleEnd(m_MainTitle);
    x_AddProteinOrganismTail(bsh);
}

void CDeflineGenerator::x_SetTitleFromProtein(const CBioseq_Handle& bsh)
{
    // This reference has to stay in scope for the whole function, because `prot` points into the
    // feature it holds.
    CConstRef<CSeq_feat> prot_feat = x_GetLongestProtein(bsh);
    const CProt_ref* prot = nullptr;
    if (prot_feat && prot_feat->IsSetData() && prot_feat->GetData().IsProt()) {
        prot = &prot_feat->GetData().GetProt();
    }
    const CMappedFeat cds = GetMappedCDSForProduct(bsh);
    // A removed coding region is passed on as null, and x_GetGeneRefViaCDS makes the same check
    // before it reads the feature.
    const CSeq_feat* live_cds = cds && !cds.IsRemoved() ? &cds.GetOriginalFeature() : nullptr;
    // The callback captures `cds` by reference; that works because x_ComposeProteinTitle uses it
    // only before returning.
    x_ComposeProteinTitle(bsh, prot, live_cds, [&]() { return x_GetGeneRefViaCDS(cds); });
}

// The same title as x_SetTitleFromProtein, with the protein, coding region and gene taken from the
// index in m_Idx, which must be set. A sequence the index does not know leaves the title empty,
// and GenerateDefline moves on to its fallbacks.
void CDeflineGenerator::x_SetTitleFromProteinIdx(const CBioseq_Handle& bsh)
{
    m_MainTitle.clear();
    const CRef<CBioseqIndex> bsx = m_Idx->GetBioseqIndex(bsh);
    if (!bsx) {
        return;
    }
    // the feature indexes keep the features they name alive for the call
    const CRef<CFeatureIndex> prot_idx = bsx->GetBestProteinFeature();
    const CProt_ref* prot = nullptr;
    if (prot_idx) {
        const CSeq_feat& feat = prot_idx->GetMappedFeat().GetMappedFeature();
        if (feat.IsSetData() && feat.GetData().IsProt()) {
            prot = &feat.GetData().GetProt();
        }
    }
    const CRef<CFeatureIndex> cds_idx = bsx->GetFeatureForProduct();
    const CSeq_feat* cds = cds_idx ? &cds_idx->GetMappedFeat().GetOriginalFeature() : nullptr;
    // Declared outside the callback for two reasons: the gene found by a first call is reused by a
    // second, and its feature stays held until the title is done.
    CRef<CFeatureIndex> gene_idx;
    x_ComposeProteinTitle(bsh, prot, cds, [&]() {
        CConstRef<CGene_ref> gene;
        if (cds_idx && !gene_idx) {
            gene_idx = cds_idx->GetBestGene();
        }
        if (gene_idx) {
            const CSeq_feat& feat = gene_idx->GetMappedFeat().GetOriginalFeature();
            if (feat.IsSetData() && feat.GetData().IsGene()) {
                gene.Reset(&feat.GetData().GetGene());
            }
        }
        return gene;
    });
}

} // namespace sequence
} // namespace objects
} // namespace vorn
