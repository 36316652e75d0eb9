// GFF3 lines to features: types remapped or ignored, then genes, RNAs,
// exons and coding regions linked through ID and Parent.

#include <objtools/readers/gff3_reader.hpp>

#include <corelib/vornstr.hpp>
#include <objects/general/Object_id.hpp>
#include <objects/seqfeat/Cdregion.hpp>
#include <objects/seqfeat/Code_break.hpp>
#include <objects/seqfeat/Feat_id.hpp>
#include <objects/seqfeat/Imp_feat.hpp>
#include <objects/seqfeat/RNA_ref.hpp>
#include <objects/seqfeat/SeqFeatData.hpp>
#include <objects/seqfeat/SeqFeatXref.hpp>
#include <objects/seqfeat/SoMap.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqloc/Seq_loc.hpp>

#include <list>
#include <memory>
#include <set>

namespace vorn {
namespace objects {

// Each line becomes a record whose type may be rewritten on assignment, and the reader picks a
// handler by the lower-cased type. Handlers grow a feature stored earlier or build a new one for
// the annotation, and features that later lines refer to are registered in m_FeaturesById. RNA
// bounds are kept apart in m_RnaIntervalsById, where exon lines are checked against them. Links
// are made while reading, so a parent has to come before its children to be found. Coding region
// lines are joined through a key derived from their parent or ID.
std::atomic<unsigned int> CGff3Reader::msGenericIdCounter{0};

namespace {

// Ordering without regard to case makes spellings such as "cDNA_match" and "CDNA_MATCH" the same
// key, so the type lists below need one spelling each.
struct SNocaseLess {
    bool operator()(const std::string& a, const std::string& b) const
    {
        return NStr::CompareNocase(a, b) < 0;
    }
};
typedef std::set<std::string, SNocaseLess> TNocaseSet;

// These types are dropped in both modes. The set is a local static, built on the first call and
// shared by later ones.
const TNocaseSet& s_AlwaysIgnoredTypes(void)
{
    static const TNocaseSet kAlwaysIgnoredTypes = {"protein"};
    return kAlwaysIgnoredTypes;
}

// Consulted only in Velbrin mode, and before the ignored list, so a hit here keeps the feature.
const TNocaseSet& s_VelbrinAcceptedTypes(void)
{
    static const TNocaseSet kVelbrinAcceptedTypes = {
        "antisense_RNA", "autocatalytically_spliced_intron", "guide_RNA",
        "hammerhead_ribozyme", "lnc_RNA", "miRNA", "piRNA", "rasiRNA", "ribozyme",
        "RNase_MRP_RNA", "RNase_P_RNA", "scRNA", "selenocysteine", "siRNA", "snoRNA",
        "snRNA", "SRP_RNA", "stop_codon_read_through", "telomerase_RNA", "vault_RNA",
        "Y_RNA"};
    return kVelbrinAcceptedTypes;
}

// Consulted only in Velbrin mode, after the accepted list. A type on neither list is kept.
const TNocaseSet& s_VelbrinIgnoredTypes(void)
{
    static const TNocaseSet kVelbrinIgnoredTypes = {
        "apicoplast_chromosome", "assembly", "cDNA_match", "chloroplast_chromosome",
        "chromoplast_chromosome", "chromosome", "contig", "cyanelle_chromosome",
        "dna_chromosome", "EST_match", "expressed_sequence_match", "intron",
        "leucoplast_chromosome", "macronuclear_chromosome", "match", "match_part",
        "micronuclear_chromosome", "mitochondrial_chromosome", "nuclear_chromosome",
        "nucleomorphic_chromosome", "nucleotide_motif", "nucleotide_to_protein_match",
        "partial_genomic_sequence_assembly", "protein_match", "replicon",
        "rna_chromosome", "sequence_assembly", "supercontig",
        "translated_nucleotide_match", "ultracontig"};
    return kVelbrinIgnoredTypes;
}

std::vector<std::string> s_SplitCommas(const std::string& text)
{
    std::vector<std::string> pieces;
    NStr::Split(text, ",", pieces);
    return pieces;
}

// Writes one direction only: "from" receives a copy of the id of "to", which must be set by then.
// Callers swap the arguments in a second call to get a link that can be followed both ways.
void s_AddXref(CSeq_feat& from, const CSeq_feat& to)
{
    CRef<CSeqFeatXref> xref(new CSeqFeatXref);
    xref->SetId().Assign(to.GetId());
    from.SetXref().push_back(xref);
}

// Whether the feature under the id names more parents than the limit.
// Only the commas up to the limit are counted: the parents of a gene are
// read once per coding region under it.
bool s_HasMoreParents(const std::string& id, size_t limit,
                      const CGff2Reader::TIdToFeature& by_id)
{
    // An id not read yet counts as within the limit; xFeatureSetXrefGrandParent then finds no such
    // parent either and adds nothing.
    auto found = by_id.find(id);
    if (found == by_id.end()) {
        return false;
    }
    const std::string& parents = found->second->GetNamedQual("Parent");
    // A list of n parents holds n - 1 commas, so reaching "limit" commas means at least limit + 1
    // parents. With a limit of 2, "a,b" has one comma and passes, while "a,b,c" returns true at
    // its second comma.
    size_t commas = 0;
    for (size_t pos = parents.find(','); pos != std::string::npos;
         pos = parents.find(',', pos + 1)) {
        if (++commas >= limit) {
            return true;
        }
    }
    return false;
}

} // namespace


// The base class parses the line first, since the remapping needs m_type and adds to m_attributes.
// Start and stop codons become CDS here, so they later reach the coding region handler like
// ordinary CDS lines.
bool CGff3ReadRecord::AssignFromGff(const std::string& line)
{
    if (!CGff2Record::AssignFromGff(line)) {
        return false;
    }
    static const struct {
        const char* from;
        const char* to;
        bool pseudo;
    } kRemap[] = {
        {"pseudogene", "gene", true},
        {"pseudogenic_transcript", "transcript", true},
        {"pseudogenic_tRNA", "tRNA", true},
        {"pseudogenic_rRNA", "rRNA", true},
        {"pseudogenic_exon", "exon", false},
        {"pseudogenic_CDS", "CDS", true},
        {"transcript", "misc_RNA", false},
        {"start_codon", "CDS", false},
        {"stop_codon", "CDS", false},
    };
    for (const auto& row : kRemap) {
        // The match is exact and case-sensitive; a type in another spelling stays as written.
        if (m_type == row.from) {
            m_type = row.to;
            if (row.pseudo) {
                m_attributes["pseudo"] = "true";
            }
            // Only the first matching row may apply. "pseudogenic_transcript" becomes "transcript"
            // and stays so; without the break the later "transcript" row would match the new value
            // and turn it into "misc_RNA".
            break;
        }
    }
    return true;
}

// Lets the rest of the reader look attributes up by one spelling. The base normalization runs
// first, then a reserved name in other case gets its canonical form: "PARENT" gives "Parent", and
// "db_xref" gives "Dbxref". Other keys keep what the base returned.
std::string CGff3ReadRecord::x_NormalizedAttributeKey(const CTempStringEx& key) const
{
    static const char* const kReserved[] = {
        "ID", "Name", "Alias", "Parent", "Target", "Gap", "Derives_from", "Note",
        "Dbxref", "Ontology_term"};
    const std::string name = xNormalizedAttributeKey(key);
    for (const char* reserved : kReserved) {
        if (NStr::EqualNocase(name, reserved)) {
            return reserved;
        }
    }
    return NStr::EqualNocase(name, "Db_xref") ? std::string("Dbxref") : name;
}


CGff3Reader::CGff3Reader(unsigned int flags, const std::string& name,
                         const std::string& title, CGff2Record::TSeqIdResolver resolver)
    : CGff2Reader(static_cast<int>(flags), name, title, resolver)
{
    // This is a call on the record class, not on an object, so what it resets is not held by this
    // reader.
    CGff2Record::ResetId();
}

CGff3Reader::~CGff3Reader(void)
{
}

bool CGff3Reader::xReadInit(void)
{
    if (!CGff2Reader::xReadInit()) {
        return false;
    }
    // The table must not outlive one read: an ID used again in the next input with another Parent
    // would fail xVerifyCdsParents.
    m_CdsParentsById.clear();
    return true;
}

CGff2Record* CGff3Reader::x_CreateRecord(void)
{
    // The reader keeps no pointer to the new record, so the caller owns it. Its class is what
    // brings in the type remapping and the key spelling above.
    return new CGff3ReadRecord;
}

bool CGff3Reader::xIsIgnoredFeatureType(const std::string& type)
{
    // The type counts as written and as its alias resolves: the alias table
    // itself turns "protein" into another term.
    const std::string resolved = CSoMap::ResolveSoAlias(type);
    // A type is listed if either of its two forms is, which is why the order of the checks below
    // matters: the two forms can fall on different lists.
    auto listed = [&](const TNocaseSet& types) {
        return types.count(type) != 0 || types.count(resolved) != 0;
    };
    if (listed(s_AlwaysIgnoredTypes())) {
        return true;
    }
    if (!IsInVelbrinMode()) {
        return false;
    }
    // Acceptance is tested first so that it wins when the written name is accepted but its
    // resolved alias is on the ignored list, or the reverse.
    if (listed(s_VelbrinAcceptedTypes())) {
        return false;
    }
    return listed(s_VelbrinIgnoredTypes());
}

bool CGff3Reader::x_UpdateAnnotFeature(const CGff2Record& record, CRef<CSeq_annot> annot,
                                       ILineErrorListener* listener)
{
    CRef<CSeq_feat> feature(new CSeq_feat);
    // Only this copy is lower-cased for the dispatch; the record keeps its own spelling, which the
    // handlers read. UTR lines take the exon path, and types without a handler of their own take
    // the generic one.
    std::string type = record.Type();
    NStr::ToLower(type);
    try {
        if (type == "exon" || type == "five_prime_utr" || type == "three_prime_utr") {
            return xUpdateAnnotExon(record, feature, annot, listener);
        }
        if (type == "cds") {
            return xUpdateAnnotCds(record, feature, annot, listener);
        }
        if (type == "gene") {
            return xUpdateAnnotGene(record, feature, annot, listener);
        }
        if (type == "mrna") {
            return xUpdateAnnotMrna(record, feature, annot, listener);
        }
        return xUpdateAnnotGeneric(record, feature, annot, listener);
    } catch (CObjReaderLineException& err) {
        // An attribute the feature cannot take drops the line.
        ProcessError(err, listener);
        return false;
    }
}

bool CGff3Reader::xAddFeatureToAnnot(CRef<CSeq_feat> feature, CRef<CSeq_annot> annot)
{
    // The annotation and m_FeaturesById refer to the same object, so an update made later through
    // the map also shows in the annotation.
    annot->SetData().SetFtable().push_back(feature);
    return true;
}

std::string CGff3Reader::xNextGenericId(void)
{
    // The counter is static and atomic, so readers running side by side draw different numbers.
    // The value before the increment is used: a fresh process starts with "generic0", then
    // "generic1".
    return "generic" + NStr::UIntToString(msGenericIdCounter++);
}

bool CGff3Reader::x_UpdateFeatureCds(const CGff2Record& record, CRef<CSeq_feat> feature)
{
    // The location is built in a scratch feature and then added, because setting it on the target
    // directly would replace the intervals already collected. On failure the target is left
    // untouched.
    CRef<CSeq_feat> piece(new CSeq_feat);
    if (!x_FeatureSetLocation(record, piece)) {
        return false;
    }
    feature->SetLocation().Add(piece->GetLocation());
    return true;
}

void CGff3Reader::xRememberRnaInterval(const CGff2Record& record, const CSeq_feat& feature)
{
    std::string id;
    record.GetAttribute("ID", id);
    CRef<CSeq_interval> interval(new CSeq_interval);
    // The feature's location must be a single interval at this point. Its bounds are copied, so a
    // later change to the feature does not move the limits that exons are checked against.
    interval->Assign(feature.GetLocation().GetInt());
    m_RnaIntervalsById[id] = interval;
}

// An ID seen before means another line of the same feature, so that feature is updated and nothing
// is added. Code breaks never enter m_FeaturesById under their ID, so several such lines with one
// ID each add a break.
bool CGff3Reader::xUpdateAnnotGeneric(const CGff2Record& record, CRef<CSeq_feat> feature,
                                      CRef<CSeq_annot> annot, ILineErrorListener* listener)
{
    const int flags = static_cast<int>(m_iFlags);
    std::string id;
    CRef<CSeq_feat> existing;
    if (record.GetAttribute("ID", id) && x_GetFeatureById(id, existing)) {
        return record.UpdateFeature(flags, existing);
    }
    if (record.Type() == "stop_codon_read_through" || record.Type() == "selenocysteine") {
        return xAddCodeBreak(record, listener);
    }
    if (!record.InitializeFeature(flags, feature)) {
        return false;
    }
    if (!xAddFeatureToAnnot(feature, annot)) {
        return false;
    }
    if (record.GetAttribute("ID", id)) {
        m_FeaturesById[id] = feature;
    }
    const CSeqFeatData& data = feature->GetData();
    // RNAs can come as RNA features or as misc_RNA import features. Both need their bounds
    // remembered, or exons below them would fail xVerifyExonLocation.
    if (data.IsRna() || (data.IsImp() && data.GetImp().GetKey() == "misc_RNA")) {
        xRememberRnaInterval(record, *feature);
    }
    return true;
}

// A code break gets no feature of its own: it is stored inside the coding region named by Parent,
// which must have been read already. Both failures are reported before anything is built, leaving
// the parent unchanged.
bool CGff3Reader::xAddCodeBreak(const CGff2Record& record, ILineErrorListener* listener)
{
    std::string parent_id;
    if (!record.GetAttribute("Parent", parent_id)) {
        xReportLineError(eDiag_Error, ILineError::eProblem_GeneralParsingError,
                         "Bad data line: Unassigned code break.", listener);
        return false;
    }
    CRef<CSeq_feat> parent;
    if (!x_GetFeatureById(parent_id, parent)) {
        xReportLineError(eDiag_Error, ILineError::eProblem_GeneralParsingError,
                         "Bad data line: Code break assigned to missing feature.", listener);
        return false;
    }
    CRef<CCode_break> code_break(new CCode_break);
    CSeq_interval& interval = code_break->SetLoc().SetInt();
    interval.SetId(*mSeqIdResolve(record.Id(), m_iFlags, true));
    interval.SetFrom(static_cast<TSeqPos>(record.SeqStart()));
    interval.SetTo(static_cast<TSeqPos>(record.SeqStop()));
    if (record.IsSetStrand()) {
        interval.SetStrand(record.Strand());
    }
    // U is the one-letter code for selenocysteine; a read-through stop gets X, the code for an
    // unspecified residue.
    code_break->SetAa().SetVorneaa(record.Type() == "selenocysteine" ? 'U' : 'X');
    parent->SetData().SetCdregion().SetCode_break().push_back(code_break);
    return true;
}

bool CGff3Reader::xUpdateAnnotGene(const CGff2Record& record, CRef<CSeq_feat> feature,
                                   CRef<CSeq_annot> annot, ILineErrorListener* listener)
{
    return xUpdateAnnotGeneric(record, feature, annot, listener);
}

// Differs from the generic path in that the interval is always remembered and, under
// fAncestorXrefs, the mRNA is linked with each parent it names. A parent not found costs a warning
// only; the mRNA is still added.
bool CGff3Reader::xUpdateAnnotMrna(const CGff2Record& record, CRef<CSeq_feat> feature,
                                   CRef<CSeq_annot> annot, ILineErrorListener* listener)
{
    const int flags = static_cast<int>(m_iFlags);
    std::string id;
    const bool has_id = record.GetAttribute("ID", id);
    CRef<CSeq_feat> existing;
    if (has_id && x_GetFeatureById(id, existing)) {
        return record.UpdateFeature(flags, existing);
    }
    if (!record.InitializeFeature(flags, feature)) {
        return false;
    }
    xRememberRnaInterval(record, *feature);
    std::string parents;
    if ((m_iFlags & fAncestorXrefs) && record.GetAttribute("Parent", parents)) {
        for (const auto& parent : s_SplitCommas(parents)) {
            if (!xFeatureSetXrefParent(parent, feature)) {
                xReportLineError(eDiag_Warning, ILineError::eProblem_ValueWithoutContext,
                                 "Bad data line: mRNA record with bad parent assignment.",
                                 listener);
            }
        }
    }
    const bool added = xAddFeatureToAnnot(feature, annot);
    // Registration waits until the feature is in the annotation, so later lines cannot attach to
    // an mRNA that was never added.
    if (added && has_id) {
        m_FeaturesById[id] = feature;
    }
    return added;
}

// False covers two cases: no RNA is known under the id, or the exon sticks out of it. Bounds are
// inclusive: for an RNA from 100 to 500, an exon from 450 to 500 passes and one from 450 to 520
// fails.
bool CGff3Reader::xVerifyExonLocation(const std::string& rna_id, const CGff2Record& record,
                                      ILineErrorListener*)
{
    auto it = m_RnaIntervalsById.find(rna_id);
    if (it == m_RnaIntervalsById.end()) {
        return false;
    }
    CRef<CSeq_loc> location = record.GetSeqLoc(static_cast<int>(m_iFlags), mSeqIdResolve);
    const CSeq_interval& rna = *it->second;
    return location->GetStart(eExtreme_Positional) >= rna.GetFrom() &&
           location->GetStop(eExtreme_Positional) <= rna.GetTo();
}

bool CGff3Reader::xUpdateAnnotExon(const CGff2Record& record, CRef<CSeq_feat> feature,
                                   CRef<CSeq_annot> annot, ILineErrorListener* listener)
{
    const int flags = static_cast<int>(m_iFlags);
    std::list<std::string> parents;
    if (!record.GetAttribute("Parent", parents)) {
        // An exon without Parent is passed over without a feature, and this does not count as an
        // error.
        return true;
    }
    for (const auto& parent_id : parents) {
        // An exon inside a known RNA is folded into that RNA's feature and gets no feature of its
        // own.
        if (xVerifyExonLocation(parent_id, record, listener)) {
            CRef<CSeq_feat> parent;
            if (x_GetFeatureById(parent_id, parent) && !record.UpdateFeature(flags, parent)) {
                return false;
            }
            continue;
        }
        // Reached when the parent is a gene, which has no remembered interval, or when the exon
        // lies outside its RNA. The feature must be initialized first because xGetParentFeature
        // works from the feature, not from the id.
        if (!record.InitializeFeature(flags, feature)) {
            return false;
        }
        CRef<CSeq_feat> parent;
        if (xGetParentFeature(*feature, parent)) {
            return xAddFeatureToAnnot(feature, annot);
        }
        xReportLineError(eDiag_Error, ILineError::eProblem_FeatureBadStartStop,
                         "Bad data line: Exon record referring to non-existing mRNA or gene "
                         "parent.",
                         listener);
        return false;
    }
    return true;
}

// Lines with the same key form one coding region. Under an RNA the parent decides: Parent=r1 gives
// "cds:r1" whatever the ID. Under a known gene the ID decides, so one gene can hold several coding
// regions. The "cds:" prefix keeps the key apart from the parent's own ID in m_FeaturesById.
std::string CGff3Reader::xCdsKey(const CGff2Record& record, const std::string& parent_id)
{
    std::string id;
    const bool has_id = record.GetAttribute("ID", id);
    if (!parent_id.empty()) {
        CRef<CSeq_feat> parent;
        if (has_id && x_GetFeatureById(parent_id, parent) && parent->GetData().IsGene()) {
            return id;
        }
        return "cds:" + parent_id;
    }
    if (has_id) {
        return id;
    }
    // Each line without ID or Parent is a coding region of its own: one
    // shared key would join unrelated ones.
    return xNextGenericId();
}

bool CGff3Reader::xUpdateAnnotCds(const CGff2Record& record, CRef<CSeq_feat> feature,
                                  CRef<CSeq_annot> annot, ILineErrorListener* listener)
{
    const int flags = static_cast<int>(m_iFlags);
    // Must come first: lines of one ID that disagree on their parents are refused before a parent
    // is touched.
    if (!xVerifyCdsParents(record)) {
        xReportLineError(eDiag_Error, ILineError::eProblem_GeneralParsingError,
                         "Bad data line: CDS record with bad parent assignments.", listener);
        return false;
    }
    std::list<std::string> parents;
    record.GetAttribute("Parent", parents);
    if (IsInVelbrinMode() && parents.size() > 1) {
        xReportLineError(eDiag_Error, ILineError::eProblem_GeneralParsingError,
                         "Unsupported: CDS record with multiple parents.", listener);
        return false;
    }

    // Maps each key to its parent, so parents that yield the same key lead to one coding region.
    // Parents r1 and r2, both RNAs, give "cds:r1" and "cds:r2" and so two coding regions.
    std::map<std::string, std::string> keyed;
    for (const auto& parent_id : parents) {
        CRef<CSeq_feat> parent;
        if (x_GetFeatureById(parent_id, parent)) {
            if (!record.UpdateFeature(flags, parent)) {
                return false;
            }
            CSeqFeatData& data = parent->SetData();
            // An RNA of unspecific type that turns out to have a coding region is promoted to
            // mRNA.
            if (data.IsRna() && data.GetRna().GetType() == CRNA_ref::eType_other) {
                data.SetRna().SetType(CRNA_ref::eType_mRNA);
            }
        }
        keyed[xCdsKey(record, parent_id)] = parent_id;
    }
    if (parents.empty()) {
        keyed[xCdsKey(record, std::string())] = std::string();
    }

    for (const auto& entry : keyed) {
        const std::string& key = entry.first;
        const std::string& parent_id = entry.second;
        CRef<CSeq_feat> existing;
        // The second lookup matters when the key is an ID under a gene: it finds a coding region
        // begun by an earlier line that had the same gene but no ID, and was therefore stored
        // under "cds:" and the gene.
        if (x_GetFeatureById(key, existing) ||
            x_GetFeatureById("cds:" + parent_id, existing)) {
            record.UpdateFeature(flags, existing);
            continue;
        }
        // Each key needs its own object. Reusing the one passed in would put the same feature into
        // the annotation several times.
        feature.Reset(new CSeq_feat);
        record.InitializeFeature(flags, feature);
        if (!parent_id.empty()) {
            // Set from this entry's parent alone, while the record may list several.
            xFeatureSetQualifier("Parent", parent_id, feature);
            xFeatureSetXrefParent(parent_id, feature);
            if (m_iFlags & fAncestorXrefs) {
                // The limit bounds the work and the links, since each grandparent costs two
                // cross-references per coding region. Exactly kMaxAncestorLinks are still linked;
                // beyond that the coding region stays, linked with its parent only.
                if (s_HasMoreParents(parent_id, kMaxAncestorLinks, m_FeaturesById)) {
                    xReportLineError(eDiag_Error, ILineError::eProblem_GeneralParsingError,
                                     "Bad data line: CDS record with more than " +
                                         std::to_string(kMaxAncestorLinks) +
                                         " grandparents; it is not cross-referenced with"
                                         " them.",
                                     listener);
                } else {
                    xFeatureSetXrefGrandParent(parent_id, feature);
                }
            }
        }
        xAddFeatureToAnnot(feature, annot);
        m_FeaturesById[key] = feature;
    }
    return true;
}

// The first line of an ID fixes its Parent text, and later lines must repeat it exactly: "r1,r2"
// and "r2,r1" count as different. A line without Parent is remembered as having none, and lines
// without ID are not checked.
bool CGff3Reader::xVerifyCdsParents(const CGff2Record& record)
{
    std::string id;
    if (!record.GetAttribute("ID", id)) {
        return true;
    }
    std::string parents;
    record.GetAttribute("Parent", parents);
    auto it = m_CdsParentsById.find(id);
    if (it != m_CdsParentsById.end()) {
        return it->second == parents;
    }
    m_CdsParentsById[id] = parents;
    return true;
}

// Links both ways, so the parent's feature changes too. It returns false and changes nothing if
// the parent has not been read yet.
bool CGff3Reader::xFeatureSetXrefParent(const std::string& parent_id,
                                        CRef<CSeq_feat> feature)
{
    CRef<CSeq_feat> parent;
    if (!x_GetFeatureById(parent_id, parent)) {
        return false;
    }
    s_AddXref(*feature, *parent);
    s_AddXref(*parent, *feature);
    return true;
}

bool CGff3Reader::xFeatureSetXrefGrandParent(const std::string& parent_id,
                                             CRef<CSeq_feat> feature)
{
    CRef<CSeq_feat> parent;
    if (!x_GetFeatureById(parent_id, parent)) {
        return false;
    }
    // The grandparents come from the Parent qualifier kept on the parent's feature. A parent
    // without one is top level, which counts as success.
    const std::string grand = parent->GetNamedQual("Parent");
    if (grand.empty()) {
        return true;
    }
    for (const auto& grand_id : s_SplitCommas(grand)) {
        CRef<CSeq_feat> grandparent;
        if (!x_GetFeatureById(grand_id, grandparent)) {
            // Stops at the first unknown grandparent; links made for the ones before it remain.
            return false;
        }
        s_AddXref(*feature, *grandparent);
        s_AddXref(*grandparent, *feature);
    }
    return true;
}

} // namespace objects
} // namespace vorn
