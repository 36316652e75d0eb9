// A GFF record made into a feature: location, data kind, id, and the
// attributes carried over into fields and qualifiers.

#include <objtools/readers/gff2_record.hpp>

#include "amino_acid_names.hpp"

#include <corelib/vorndiag.hpp>
#include <corelib/vornstr.hpp>
#include <objects/general/Dbtag.hpp>
#include <objects/general/Object_id.hpp>
#include <objects/seqfeat/Feat_id.hpp>
#include <objects/seqfeat/Gene_ref.hpp>
#include <objects/seqfeat/Genetic_code.hpp>
#include <objects/seqfeat/OrgMod.hpp>
#include <objects/seqfeat/OrgName.hpp>
#include <objects/seqfeat/Org_ref.hpp>
#include <objects/seqfeat/RNA_gen.hpp>
#include <objects/seqfeat/RNA_ref.hpp>
#include <objects/seqfeat/SeqFeatData.hpp>
#include <objects/seqfeat/SoMap.hpp>
#include <objects/seqfeat/SubSource.hpp>
#include <objects/seqloc/Seq_loc_mix.hpp>
#include <objtools/readers/gff2_reader.hpp>
#include <objtools/readers/line_error.hpp>

#include <memory>

namespace vorn {
namespace objects {

namespace {

typedef std::map<std::string, int> TNameTable;

const TNameTable& s_GenomeTable(void)
{
    // s_StringToGenome casts these numbers to CBioSource::EGenome, so each has to match that
    // enum's value for the name.
    static const TNameTable table = {
        {"genomic", 1}, {"chloroplast", 2}, {"chromoplast", 3}, {"kinetoplast", 4},
        {"mitochondrion", 5}, {"plastid", 6}, {"macronuclear", 7}, {"extrachrom", 8},
        {"plasmid", 9}, {"transposon", 10}, {"insertion_seq", 11}, {"cyanelle", 12},
        {"proviral", 13}, {"virion", 14}, {"nucleomorph", 15}, {"apicoplast", 16},
        {"leucoplast", 17}, {"proplastid", 18}, {"endogenous_virus", 19},
        {"hydrogenosome", 20}, {"chromosome", 21}, {"chromatophore", 22}};
    return table;
}

// Maps attribute names to the subtype numbers handed to CSubSource. x_MigrateAttributesSubSource
// walks the map, so the sorted names, not the numbers, set the order of the subtypes on the
// source: altitude (43) comes before chromosome (1).
const TNameTable& s_SubSourceTable(void)
{
    static const TNameTable table = {
        {"chromosome", 1}, {"map", 2}, {"clone", 3}, {"subclone", 4}, {"haplotype", 5},
        {"genotype", 6}, {"sex", 7}, {"cell_line", 8}, {"cell_type", 9},
        {"tissue_type", 10}, {"clone_lib", 11}, {"dev_stage", 12}, {"frequency", 13},
        {"germline", 14}, {"rearranged", 15}, {"lab_host", 16}, {"pop_variant", 17},
        {"tissue_lib", 18}, {"plasmid_name", 19}, {"transposon_name", 20},
        {"insertion_seq_name", 21}, {"plastid_name", 22}, {"country", 23},
        {"segment", 24}, {"endogenous_virus_name", 25}, {"transgenic", 26},
        {"environmental_sample", 27}, {"isolation_source", 28}, {"lat_lon", 29},
        {"collection_date", 30}, {"collected_by", 31}, {"identified_by", 32},
        {"fwd_primer_seq", 33}, {"rev_primer_seq", 34}, {"fwd_primer_name", 35},
        {"rev_primer_name", 36}, {"metagenomic", 37}, {"mating_type", 38},
        {"linkage_group", 39}, {"haplogroup", 40}, {"whole_replicon", 41},
        {"phenotype", 42}, {"altitude", 43}, {"note", 255}};
    return table;
}

// These numbers are cast to COrgMod::TSubtype. The name "note" is in the sub-source table too;
// that pass runs first and erases what it uses, so a note on a source feature becomes a sub-source
// entry.
const TNameTable& s_OrgModTable(void)
{
    static const TNameTable table = {
        {"strain", 2}, {"substrain", 3}, {"type", 4}, {"subtype", 5}, {"variety", 6},
        {"serotype", 7}, {"serogroup", 8}, {"serovar", 9}, {"cultivar", 10},
        {"pathovar", 11}, {"chemovar", 12}, {"biovar", 13}, {"biotype", 14},
        {"group", 15}, {"subgroup", 16}, {"isolate", 17}, {"common", 18},
        {"acronym", 19}, {"dosage", 20}, {"nat_host", 21}, {"sub_species", 22},
        {"specimen_voucher", 23}, {"authority", 24}, {"forma", 25},
        {"forma_specialis", 26}, {"ecotype", 27}, {"synonym", 28}, {"anamorph", 29},
        {"teleomorph", 30}, {"breed", 31}, {"vb_acronym", 32}, {"vb_anamorph", 33},
        {"vb_synonym", 34}, {"culture_collection", 35}, {"bio_material", 36},
        {"old_lineage", 253}, {"old_name", 254}, {"note", 255}};
    return table;
}

// Any split at commas has to come before this call: once "%2C" is decoded, a comma that belongs to
// the text looks like a separator.
std::string s_Clean(const std::string& raw)
{
    return CGff2Record::xNormalizedAttributeValue(CTempStringEx(raw.data(), raw.size()));
}

// Every comma separates; an empty text gives no pieces.
std::vector<std::string> s_SplitKeepEmpty(const std::string& raw)
{
    std::vector<std::string> pieces;
    if (!raw.empty()) {
        NStr::Split(raw, ",", pieces);
    }
    return pieces;
}

// Empty pieces vanish, so "a,,b" yields two where s_SplitKeepEmpty yields three. It serves lists
// in which an empty entry would carry nothing, such as cross-references and synonyms.
std::vector<std::string> s_SplitDropEmpty(const std::string& raw)
{
    std::vector<std::string> pieces;
    NStr::Split(raw, ",", pieces, NStr::fSplit_Merge | NStr::fSplit_DropEmpty);
    return pieces;
}

// A number the attribute must hold: a bad one drops the line with a line
// error the reader reports, instead of a conversion failure escaping it.
int s_IntegerAttribute(const std::string& name, const std::string& raw)
{
    try {
        return NStr::StringToInt(raw);
    } catch (const CStringException&) {
        std::unique_ptr<CObjReaderLineException> error(CObjReaderLineException::Create(
            eDiag_Error, 0,
            "Bad data line: attribute " + name + " must be an integer (" + raw + ").",
            ILineError::eProblem_GeneralParsingError, std::string(), std::string(), name,
            raw));
        error->Throw();
        throw; // not reached: Throw always throws
    }
}

// Strict decimal of a 1-based position, 0-based on success.
bool s_CodeBreakPosition(const std::string& text, TSeqPos& position)
{
    // The conversion throws on text that is not a plain number, so a stray bracket also ends in
    // false. position is written only on success: "7" gives 6.
    try {
        const int value = NStr::StringToInt(text);
        if (value < 1) {
            return false;   // no 0-based position below zero
        }
        position = static_cast<TSeqPos>(value - 1);
        return true;
    } catch (const CStringException&) {
        return false;
    }
}

// A single capital letter or '*' is its own code, so "M" gives 77. All other text, a lower-case
// letter included, goes to AminoAcidCode. s_StringToCodeBreak takes a result of 0 as unknown.
int s_ResidueCode(const std::string& residue)
{
    if (residue.size() == 1 &&
        ((residue[0] >= 'A' && residue[0] <= 'Z') || residue[0] == '*')) {
        return residue[0];
    }
    return AminoAcidCode(residue);
}

} // namespace


// Runs the steps in order and stops at the first that returns false, which leaves the feature
// partly filled. x_MigrateAttributes must follow xInitFeatureData, because it branches on the data
// kind chosen there and its codon_start overrides the frame set from the phase. The id is drawn
// after the data kind is settled, so a line of unknown type uses up no number.
bool CGff2Record::InitializeFeature(int flags, CRef<CSeq_feat> feature,
                                    TSeqIdResolver resolver) const
{
    return x_InitFeatureLocation(flags, feature, resolver) &&
           xInitFeatureData(flags, feature) &&
           x_MigrateId(feature) &&
           x_MigrateStartStopStrand(feature) &&
           x_MigrateType(feature) &&
           x_MigrateScore(feature) &&
           x_MigratePhase(feature) &&
           x_MigrateAttributes(flags, feature);
}

// The whole span goes in as one plain interval. UpdateFeature relies on that form to recognise a
// feature that has no pieces yet.
bool CGff2Record::x_InitFeatureLocation(int flags, CRef<CSeq_feat> feature,
                                        TSeqIdResolver resolver) const
{
    feature->SetLocation(*GetSeqLoc(flags, resolver));
    return true;
}

bool CGff2Record::xInitFeatureData(int, CRef<CSeq_feat> feature) const
{
    std::string value;
    // This mark outranks the type column: whatever the type, such a line becomes a source feature.
    if (GetAttribute("vbkey", value) && value == "Src") {
        feature->SetData().SetBiosrc();
        return true;
    }
    // The class is tried before the type column, and one that SoTypeToFeature does not accept
    // falls through to the plain type below. Only the local copy of "other" is changed, so
    // x_MigrateAttributes still sees the class as it was written.
    if (m_type == "ncRNA" && GetAttribute("ncrna_class", value)) {
        if (value == "other") {
            value = "ncRNA";
        }
        if (CSoMap::SoTypeToFeature(value, *feature)) {
            return true;
        }
    }
    // A type without a mapping gives false, and InitializeFeature then skips its remaining steps.
    if (!CSoMap::SoTypeToFeature(m_type, *feature)) {
        return false;
    }
    if (feature->GetData().GetSubtype() == CSeqFeatData::eSubtype_cdregion) {
        feature->SetData().SetCdregion().SetFrame(
            m_phase && *m_phase != CCdregion::eFrame_not_set ? *m_phase
                                                             : CCdregion::eFrame_one);
    }
    return true;
}

// Every call draws a new number, so running this twice on one feature changes its id.
bool CGff2Record::x_MigrateId(CRef<CSeq_feat> feature) const
{
    CRef<CFeat_id> id(new CFeat_id);
    id->SetLocal().SetId(static_cast<CObject_id::TId>(NextId()));
    feature->SetId(*id);
    return true;
}

// Adds the span of a further line to a feature that already exists; a gene keeps the location it
// has. For others the location passes from a plain interval to a mix of pieces. Say it is 0 to 99:
// the piece 10 to 19 replaces it with a mix holding just that piece, and 30 to 39 is then added as
// a second one.
bool CGff2Record::UpdateFeature(int flags, CRef<CSeq_feat> feature,
                                TSeqIdResolver resolver) const
{
    if (feature->GetData().GetSubtype() == CSeqFeatData::eSubtype_gene) {
        return true;
    }
    CSeq_loc& location = feature->SetLocation();
    CRef<CSeq_loc> piece = GetSeqLoc(flags, resolver);
    if (location.IsInt() && location.GetInt().GetFrom() <= m_seqStart &&
        location.GetInt().GetTo() >= m_seqStop) {
        // The old interval only held the place of the pieces to come.
        CRef<CSeq_loc> mix(new CSeq_loc);
        mix->SetMix().Set().push_back(piece);
        feature->SetLocation(*mix);
    } else {
        CRef<CSeq_loc> merged = location.Add(
            *piece, CSeq_loc::fOpSort | CSeq_loc::fOpMergeAbutting | CSeq_loc::fOpMergeContained,
            nullptr);
        // Pieces 10 to 19 and 20 to 29 abut and merge into one interval. Left bare, it would pass
        // the test above for a mere placeholder, and a later piece lying inside it would replace
        // it. The mix around it prevents that.
        if (merged->IsInt()) {
            CRef<CSeq_loc> mix(new CSeq_loc);
            mix->SetMix().Set().push_back(merged);
            merged = mix;
        }
        feature->SetLocation(*merged);
    }
    // Has to follow the location change, because the frame check compares this piece with the ends
    // of the updated location.
    return xUpdateFeatureData(flags, feature, resolver);
}

// Takes the frame of a coding region from the piece where translation begins: the one at the
// lowest start on the plus strand, at the highest stop on the minus strand. If minus pieces 10 to
// 19 and 30 to 39 arrive in that order, the second reaches the overall stop of 39 and its phase
// replaces the earlier frame. On the plus strand the second piece would change nothing. Any other
// strand value leaves the frame alone.
bool CGff2Record::xUpdateFeatureData(int flags, CRef<CSeq_feat> feature,
                                     TSeqIdResolver resolver) const
{
    const CSeq_loc& location = feature->GetLocation();
    CRef<CSeq_loc> piece = GetSeqLoc(flags, resolver);
    if (feature->GetData().GetSubtype() != CSeqFeatData::eSubtype_cdregion ||
        !piece->GetInt().IsSetStrand()) {
        return true;
    }
    const ENa_strand strand = piece->GetInt().GetStrand();
    const bool starts =
        (strand == eNa_strand_plus && location.GetStart(eExtreme_Positional) == m_seqStart) ||
        (strand == eNa_strand_minus && location.GetStop(eExtreme_Positional) == m_seqStop);
    if (starts) {
        feature->SetData().SetCdregion().SetFrame(m_phase ? *m_phase
                                                          : CCdregion::eFrame_not_set);
    }
    return true;
}

// Swaps the first and third frames and keeps the second, so applying it twice gives the original
// frame back. Every other value becomes eFrame_not_set.
CCdregion::EFrame FramePlusToMinus(CCdregion::EFrame frame)
{
    switch (frame) {
    case CCdregion::eFrame_one: return CCdregion::eFrame_three;
    case CCdregion::eFrame_two: return CCdregion::eFrame_two;
    case CCdregion::eFrame_three: return CCdregion::eFrame_one;
    default: return CCdregion::eFrame_not_set;
    }
}

// Works on a copy of the attributes, so the record stays unchanged. Names with a place of their
// own on the feature are handled first, and whatever is still in the copy at the end becomes a
// qualifier of the same name. A branch that also tests the feature kind leaves its attribute to
// that fallback when the kind does not match: gene on an exon, for example, ends up as a
// qualifier.
bool CGff2Record::x_MigrateAttributes(int flags, CRef<CSeq_feat> feature) const
{
    TAttributes attrs = m_attributes;
    const CSeqFeatData& data = feature->GetData();
    const bool is_gene = data.IsGene();
    const bool is_cds = data.IsCdregion();
    const bool is_biosrc = data.IsBiosrc();
    std::string raw;

    // Copies the value into the shared raw and leaves the entry in place; only a drop keeps it
    // from the loop at the end. Each successful take overwrites raw, so a value must be used
    // before the next one is taken.
    auto take = [&](const char* name) -> bool {
        auto it = attrs.find(name);
        if (it == attrs.end()) {
            return false;
        }
        raw = it->second;
        return true;
    };
    auto drop = [&](const char* name) { attrs.erase(name); };

    if (take("Note")) {
        feature->SetComment(s_Clean(raw));
        drop("Note");
    }
    if (take("Dbxref")) {
        for (const auto& piece : s_SplitDropEmpty(raw)) {
            feature->SetDbxref().push_back(CGff2Reader::x_ParseDbtag(s_Clean(piece)));
        }
        drop("Dbxref");
    }
    if (is_biosrc && take("Is_circular")) {
        CRef<CSubSource> sub(new CSubSource(CSubSource::eSubtype_other, "is_circular"));
        feature->SetData().SetBiosrc().SetSubtype().push_back(sub);
    }
    if (take("Parent")) {
        if (m_type == "CDS") {
            drop("Parent");
        } else {
            // Several parents stay in one qualifier: "a,b" is kept whole here, where the default
            // handling would make two.
            xMigrateAttributeSingle(attrs, "Parent", feature, "Parent", flags);
        }
    }
    if (take("Name") && (NStr::EqualNocase(m_type, "cds") || NStr::EqualNocase(m_type, "mRNA"))) {
        drop("Name");
    }
    if (is_cds && take("codon_start")) {
        const int start = s_IntegerAttribute("codon_start", raw);
        // An explicit codon_start replaces the frame that came from the phase. The cast relies on
        // the enum giving frames one to three the values 1 to 3. Any other integer is discarded
        // and the earlier frame stands.
        if (start >= 1 && start <= 3) {
            feature->SetData().SetCdregion().SetFrame(static_cast<CCdregion::EFrame>(start));
        }
        drop("codon_start");
    }
    if (is_gene && take("description")) {
        feature->SetData().SetGene().SetDesc(s_Clean(raw));
        drop("description");
    }
    if (take("exception")) {
        feature->SetExcept(true);
        feature->SetExcept_text(s_Clean(raw));
        drop("exception");
    }
    if (take("exon_number")) {
        feature->AddQualifier("number", raw);
        drop("exon_number");
    }
    if (take("experiment")) {
        const std::string value = s_Clean(raw);
        // The fixed phrase becomes an evidence flag and leaves no text behind. The comparison uses
        // the cleaned value, so quotes around the phrase do not matter. inference below follows
        // the same pattern with its own phrase.
        if (value == "experimental evidence, no additional details recorded") {
            feature->SetExp_ev(CSeq_feat::eExp_ev_experimental);
        } else {
            feature->AddQualifier("experiment", value);
        }
        drop("experiment");
    }
    // xInitFeatureData has already used this key to choose the data kind; left in, it would come
    // out as a qualifier.
    drop("vbkey");
    if (is_gene && take("gene")) {
        // "abc,def" gives the locus abc and the synonym def. Empty pieces are kept so that places
        // keep their meaning: in ",def" the locus is empty and def is still a synonym.
        const auto pieces = s_SplitKeepEmpty(raw);
        CGene_ref& gene = feature->SetData().SetGene();
        for (size_t i = 0; i < pieces.size(); ++i) {
            if (i == 0) {
                gene.SetLocus(s_Clean(pieces[i]));
            } else {
                gene.SetSyn().push_back(s_Clean(pieces[i]));
            }
        }
        drop("gene");
    }
    if (is_biosrc && take("genome")) {
        feature->SetData().SetBiosrc().SetGenome(s_StringToGenome(raw, flags));
        drop("genome");
    }
    // Runs after gene, so these names follow the synonyms from that list. On other features the
    // attribute is removed without leaving a qualifier, as is locus_tag below.
    if (take("gene_synonym")) {
        if (is_gene) {
            for (const auto& piece : s_SplitDropEmpty(raw)) {
                feature->SetData().SetGene().SetSyn().push_back(s_Clean(piece));
            }
        }
        drop("gene_synonym");
    }
    if (take("inference")) {
        const std::string value = s_Clean(raw);
        if (value == "non-experimental evidence, no additional details recorded") {
            feature->SetExp_ev(CSeq_feat::eExp_ev_not_experimental);
        } else {
            feature->AddQualifier("inference", value);
        }
        drop("inference");
    }
    if (take("locus_tag")) {
        if (is_gene) {
            feature->SetData().SetGene().SetLocus_tag(s_Clean(raw));
        }
        drop("locus_tag");
    }
    if (is_gene && take("map")) {
        feature->SetData().SetGene().SetMaploc(s_Clean(raw));
    }
    if (take("ncrna_class")) {
        if (feature->GetData().GetSubtype() == CSeqFeatData::eSubtype_ncRNA) {
            feature->SetData().SetRna().SetExt().SetGen().SetClass(s_Clean(raw));
        }
        drop("ncrna_class");
    }
    if (take("partial")) {
        feature->SetPartial(true);
        drop("partial");
    }
    if (take("pseudo")) {
        feature->SetPseudo(true);
        drop("pseudo");
    }
    if (is_cds && take("transl_except")) {
        // Commas separate the code breaks, so the comma inside each one has to be escaped.
        // "(pos:4..6%2Caa:Met)" survives the split as one piece, and s_Clean restores its comma
        // before parsing. A piece that cannot be parsed gives a null reference and is passed over,
        // while the others are still added.
        for (const auto& piece : s_SplitDropEmpty(raw)) {
            CRef<CSeq_id> id = GetSeqId(flags);
            CRef<CCode_break> code_break = s_StringToCodeBreak(s_Clean(piece), *id, flags);
            if (code_break) {
                feature->SetData().SetCdregion().SetCode_break().push_back(code_break);
            }
        }
        drop("transl_except");
    }
    if (is_cds && take("transl_table")) {
        CRef<CGenetic_code::C_E> code(new CGenetic_code::C_E);
        code->SetId(s_IntegerAttribute("transl_table", raw));
        feature->SetData().SetCdregion().SetCode().Set().push_back(code);
        drop("transl_table");
    }

    // Has to come before the loop below, which would otherwise turn the names known to the two
    // modifier tables into plain qualifiers.
    if (feature->GetData().IsBiosrc()) {
        if (!x_MigrateAttributesSubSource(flags, feature, attrs) ||
            !x_MigrateAttributesOrgName(flags, feature, attrs)) {
            return false;
        }
    }
    while (!attrs.empty()) {
        // A copy, because the helper erases the map entry that owns this key. That erase is also
        // what brings the loop to its end.
        const std::string name = attrs.begin()->first;
        if (!xMigrateAttributeDefault(attrs, name, feature, name, flags)) {
            return false;
        }
    }
    return true;
}

bool CGff2Record::xMigrateAttributeSingle(TAttributes& attributes, const std::string& name,
                                          CRef<CSeq_feat> feature,
                                          const std::string& qual_name, int)
{
    auto it = attributes.find(name);
    if (it != attributes.end()) {
        feature->AddQualifier(qual_name, s_Clean(it->second));
        attributes.erase(it);
    }
    return true;
}

// Makes one qualifier for each piece between commas, empty ones included. An empty value has no
// pieces at all, so such an attribute is erased without leaving a qualifier.
bool CGff2Record::xMigrateAttributeDefault(TAttributes& attributes, const std::string& name,
                                           CRef<CSeq_feat> feature,
                                           const std::string& qual_name, int)
{
    auto it = attributes.find(name);
    if (it != attributes.end()) {
        for (const auto& piece : s_SplitKeepEmpty(it->second)) {
            feature->AddQualifier(qual_name, s_Clean(piece));
        }
        attributes.erase(it);
    }
    return true;
}

bool CGff2Record::x_MigrateAttributesSubSource(int, CRef<CSeq_feat> feature,
                                               TAttributes& attributes) const
{
    CBioSource& source = feature->SetData().SetBiosrc();
    source.SetSubtype();
    // Walks the table, not the attributes, so names that the table lacks stay in the map for the
    // steps that follow.
    for (const auto& row : s_SubSourceTable()) {
        auto it = attributes.find(row.first);
        if (it == attributes.end()) {
            continue;
        }
        CRef<CSubSource> sub(new CSubSource(row.second, s_Clean(it->second)));
        source.SetSubtype().push_back(sub);
        attributes.erase(it);
    }
    return true;
}

bool CGff2Record::x_MigrateAttributesOrgName(int, CRef<CSeq_feat> feature,
                                             TAttributes& attributes) const
{
    COrgName& name = feature->SetData().SetBiosrc().SetOrg().SetOrgname();
    name.SetMod();
    for (const auto& row : s_OrgModTable()) {
        auto it = attributes.find(row.first);
        if (it == attributes.end()) {
            continue;
        }
        CRef<COrgMod> mod(new COrgMod);
        mod->SetSubtype(static_cast<COrgMod::TSubtype>(row.second));
        mod->SetSubname(it->second);
        name.SetMod().push_back(mod);
        attributes.erase(it);
    }
    return true;
}

// Text that is not in the table, including other capitals such as "Plasmid", gives eGenome_unknown
// and no error.
CBioSource::EGenome s_StringToGenome(const std::string& text, int)
{
    const TNameTable& table = s_GenomeTable();
    auto it = table.find(text);
    return it == table.end() ? CBioSource::eGenome_unknown
                             : static_cast<CBioSource::EGenome>(it->second);
}

// Parses text such as "(pos:complement(4..6),aa:Met)". It is cut into the position
// "complement(4..6)" and the residue "Met"; then the prefix and its closing bracket are removed,
// which leaves "4..6" on the minus strand, stored 0-based as 3 to 5. Text that does not fit gives
// a null reference, so the caller has to test the result.
CRef<CCode_break> s_StringToCodeBreak(const std::string& text, CSeq_id& id, int)
{
    static const std::string kPos = "(pos:";
    static const std::string kAa = ",aa:";
    static const std::string kComplement = "complement(";
    if (text.compare(0, kPos.size(), kPos) != 0 || text.empty() ||
        text[text.size() - 1] != ')') {
        return CRef<CCode_break>();
    }
    std::string position;
    std::string residue;
    const size_t aa = text.find(kAa);
    if (aa == std::string::npos) {
        position = text.substr(kPos.size());
    } else {
        position = text.substr(kPos.size(), aa - kPos.size());
        // Leaves out the closing bracket checked above. In "(pos:4..6,aa:Met)", 17 characters long
        // with ",aa:" at 9, the residue starts at 13 and has 17 - 1 - 9 - 4 = 3 characters.
        residue = text.substr(aa + kAa.size(), text.size() - 1 - aa - kAa.size());
    }
    ENa_strand strand = eNa_strand_plus;
    if (position.compare(0, kComplement.size(), kComplement) == 0) {
        position = position.substr(kComplement.size());
        if (!position.empty()) {
            position.erase(position.size() - 1);
        }
        strand = eNa_strand_minus;
    }
    // A range is required: a lone position, as in "(pos:5,aa:Met)", is refused.
    const size_t dots = position.find("..");
    if (dots == std::string::npos) {
        return CRef<CCode_break>();
    }
    TSeqPos from = 0;
    TSeqPos to = 0;
    if (!s_CodeBreakPosition(position.substr(0, dots), from) ||
        !s_CodeBreakPosition(position.substr(dots + 2), to)) {
        return CRef<CCode_break>();
    }
    // The residue text names the amino acid; one we cannot name makes no
    // code break rather than a wrong one.
    const int code = s_ResidueCode(residue);
    if (code == 0) {
        ERR_POST(Warning << "Code break " << text << ": unknown amino acid \"" << residue
                         << "\"");
        return CRef<CCode_break>();
    }
    CRef<CCode_break> code_break(new CCode_break);
    CSeq_interval& interval = code_break->SetLoc().SetInt();
    interval.SetId(id);
    interval.SetFrom(from);
    interval.SetTo(to);
    interval.SetStrand(strand);
    code_break->SetAa().SetVorneaa(code);
    return code_break;
}

} // namespace objects
} // namespace vorn
