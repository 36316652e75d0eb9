// GFF reading loop: lines cut into annotations at track lines, terminators
// and changes between feature and alignment data.

#include <objtools/readers/gff2_reader.hpp>

#include <corelib/vornstr.hpp>
#include <objects/general/Object_id.hpp>
#include <objects/general/User_field.hpp>
#include <objects/general/User_object.hpp>
#include <objects/seq/Annot_descr.hpp>
#include <objects/seq/Annot_id.hpp>
#include <objects/seq/Bioseq.hpp>
#include <objects/seq/Seq_descr.hpp>
#include <objects/seq/Seq_inst.hpp>
#include <objects/seq/Seqdesc.hpp>
#include <objects/seqfeat/Feat_id.hpp>
#include <objects/seqfeat/Imp_feat.hpp>
#include <objects/seqfeat/SeqFeatData.hpp>
#include <objects/seqfeat/SeqFeatXref.hpp>
#include <objects/seqfeat/Vb_qual.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objects/seqloc/Seq_loc.hpp>
#include <objects/seqset/Bioseq_set.hpp>

#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace vorn {
namespace objects {

namespace {

// Accepts "match" and what starts with it, such as "match_part", and names ending in "_match",
// such as "cDNA_match". ReadSeqAnnot uses the answer to keep alignments and features in separate
// annotations.
bool s_IsAlignmentType(const std::string& type)
{
    return (type.size() >= 5 && type.compare(0, 5, "match") == 0) ||
           (type.size() >= 6 && type.compare(type.size() - 6, 6, "_match") == 0);
}

std::vector<std::string> s_SplitCommas(const std::string& text)
{
    std::vector<std::string> pieces;
    NStr::Split(text, ",", pieces);
    return pieces;
}

// Expects every id involved to be a local integer, both the wanted one and those in the
// cross-references already present.
bool sFeatureHasXref(const CSeq_feat& feature, const CFeat_id& id)
{
    if (!feature.IsSetXref()) {
        return false;
    }
    const int wanted = id.GetLocal().GetId();
    for (const auto& xref : feature.GetXref()) {
        if (xref->GetId().GetLocal().GetId() == wanted) {
            return true;
        }
    }
    return false;
}

void s_AppendXref(CSeq_feat& from, const CSeq_feat& to)
{
    CRef<CSeqFeatXref> xref(new CSeqFeatXref);
    xref->SetId().Assign(to.GetId());
    from.SetXref().push_back(xref);
}

// Links features with their ancestors through "Parent" for one annotation.
// Each feature's walk examines at most kMaxAncestorLinks Parent links, so
// neither a long chain nor a wide web of parents costs more than that per
// feature; the parents of a feature are resolved once per annotation.
class CAncestorLinker
{
public:
    // Only a reference to the map is kept, so the map has to outlive the linker. Parents are
    // cached on first use, so a change to the map during linking would go unseen.
    explicit CAncestorLinker(const CGff2Reader::TIdToFeature& by_id) : m_ById(by_id) {}

    // Cross-references the feature with every ancestor both ways, ancestors
    // in depth-first order with parents as listed; false, and nothing linked,
    // when more Parent links than the bound lie above the feature.
    bool Link(CSeq_feat& feature)
    {
        std::vector<CSeq_feat*> ancestors;
        // Starting with the feature itself in the set keeps a cycle in "Parent" from making a
        // feature its own ancestor, and ends the walk around that cycle.
        std::unordered_set<const CSeq_feat*> seen{&feature};
        struct SFrame {
            // Points into m_Parents. The pointer survives later insertions because an
            // unordered_map does not move its elements when it grows.
            const SParents* parents;
            size_t next;
            bool whole;
        };
        // The walk starts from the listed parents only; above them a
        // "Parent" holding a comma is also tried as one id.
        std::vector<SFrame> stack{{&xParents(feature), 0, false}};
        size_t links = 0;
        while (!stack.empty()) {
            // The push_back below may move the frames, so top must not be used after it; its
            // counters are therefore advanced before the push.
            SFrame& top = stack.back();
            CSeq_feat* next = nullptr;
            if (top.next < top.parents->listed.size()) {
                // For an exon whose parent is an mRNA whose parent is a gene, the walk takes the
                // mRNA, then the gene, and uses two links.
                next = top.parents->listed[top.next++];
            } else if (top.whole && top.parents->whole) {
                next = top.parents->whole;
                // Cleared at once so that the undivided "Parent" text is followed a single time,
                // after the listed parents.
                top.whole = false;
            } else {
                stack.pop_back();
                continue;
            }
            // Links are counted before the test for features already seen, so repeated paths to
            // the same ancestor use up the bound too.
            if (++links > CGff2Reader::kMaxAncestorLinks) {
                return false;
            }
            if (seen.insert(next).second) {
                ancestors.push_back(next);
                stack.push_back({&xParents(*next), 0, true});
            }
        }
        // Linking waits until the walk is complete, which is what leaves both sides untouched when
        // the bound is exceeded.
        for (CSeq_feat* ancestor : ancestors) {
            xAddXref(feature, *ancestor);
            xAddXref(*ancestor, feature);
        }
        return true;
    }

private:
    // The features named by one "Parent" value: listed holds those found for its comma-separated
    // pieces, whole the one whose id is the entire value. With "a,b" the ids a, b and "a,b" are
    // looked up.
    struct SParents {
        std::vector<CSeq_feat*> listed;
        CSeq_feat* whole = nullptr;
    };

    // Resolves the parents once and returns a reference into the cache, which stays valid while
    // further features are added to it.
    const SParents& xParents(const CSeq_feat& feature)
    {
        auto found = m_Parents.find(&feature);
        if (found != m_Parents.end()) {
            return found->second;
        }
        SParents& parents = m_Parents[&feature];
        const std::string& text = feature.GetNamedQual("Parent");
        for (const auto& piece : s_SplitCommas(text)) {
            // A piece that names no known feature is dropped without a report.
            if (CSeq_feat* parent = xFind(piece)) {
                parents.listed.push_back(parent);
            }
        }
        // Without a comma the entire value is the single piece already looked up, and a second try
        // would only spend another link on the same parent.
        if (text.find(',') != std::string::npos) {
            parents.whole = xFind(text);
        }
        return parents;
    }

    CSeq_feat* xFind(const std::string& id) const
    {
        // An empty piece, as between the commas of "a,,b", names no parent.
        if (id.empty()) {
            return nullptr;
        }
        auto it = m_ById.find(id);
        return it == m_ById.end() ? nullptr : it->second.GetPointer();
    }

    // The duplicate check looks in a set of the ids a feature points to,
    // filled from its cross-references on first use: a feature with many
    // descendants is not scanned once per descendant.
    void xAddXref(CSeq_feat& from, const CSeq_feat& to)
    {
        auto found = m_XrefIds.find(&from);
        if (found == m_XrefIds.end()) {
            found = m_XrefIds.emplace(&from, std::unordered_set<int>()).first;
            if (from.IsSetXref()) {
                for (const auto& xref : from.GetXref()) {
                    found->second.insert(xref->GetId().GetLocal().GetId());
                }
            }
        }
        // The insertion doubles as the duplicate test: only an id new to the set is appended,
        // which keeps the set and the feature's list in step.
        if (found->second.insert(to.GetId().GetLocal().GetId()).second) {
            s_AppendXref(from, to);
        }
    }

    const CGff2Reader::TIdToFeature& m_ById;
    std::unordered_map<const CSeq_feat*, SParents> m_Parents;
    std::unordered_map<const CSeq_feat*, std::unordered_set<int>> m_XrefIds;
};

} // namespace


CGff2Reader::CGff2Reader(int flags, const std::string& annot_name,
                         const std::string& annot_title, IdResolverFn resolver)
    : CReaderBase(static_cast<TReaderFlags>(flags), annot_name, annot_title, resolver),
      m_RecordCount(0), m_AlignmentMode(false)
{
}

CGff2Reader::~CGff2Reader(void)
{
    m_TrackDesc.Reset();
    m_BrowserDesc.Reset();
    m_FeaturesById.clear();
}

CRef<CSerialObject> CGff2Reader::ReadObject(ILineReader& reader,
                                            ILineErrorListener* listener)
{
    CRef<CSeq_entry> entry = ReadSeqEntry(reader, listener);
    return entry ? CRef<CSerialObject>(entry.GetPointer()) : CRef<CSerialObject>();
}

// Reads lines until one of them closes the current annotation, and returns that annotation, or
// null when no record was counted. Callers repeat the call to get the next one. The record count
// and the alignment mode start afresh each time, so the first data line decides the kind of data.
CRef<CSeq_annot> CGff2Reader::ReadSeqAnnot(ILineReader& reader,
                                           ILineErrorListener* listener)
{
    CRef<CSeq_annot> annot(new CSeq_annot);
    m_RecordCount = 0;
    m_AlignmentMode = false;
    TAlignIds align_ids;
    TAlignMap alignments;

    std::string line;
    while (xGetLine(reader, line)) {
        // On cancellation the annotation is returned as far as it got, without an id, conversion
        // info or cross-references, and collected alignments are not added to it.
        if (m_pCanceler && m_pCanceler->IsCanceled()) {
            std::unique_ptr<CObjReaderLineException> stop(CObjReaderLineException::Create(
                eDiag_Info, 0, "Reader stopped by user.", ILineError::eProblem_ProgressInfo));
            ProcessError(*stop, listener);
            return annot;
        }
        xReportProgress(listener);

        // Lines starting with "##" are skipped here, but "##sequence-region" goes on to the tests
        // below.
        if (xParseStructuredComment(line) &&
            line.compare(0, 17, "##sequence-region") != 0) {
            continue;
        }
        // Before any record, a track line describes the annotation being read. After one, it
        // belongs to the next annotation, so it is kept in m_PendingLine and this annotation ends.
        if (xIsTrackLine(line)) {
            if (m_RecordCount == 0) {
                xParseTrackLine(line, listener);
                continue;
            }
            m_PendingLine = line;
            break;
        }
        // With nothing recorded yet there is no annotation to close; the terminator is then
        // handled like a track line without settings.
        if (xIsTrackTerminator(line)) {
            if (m_RecordCount == 0) {
                xParseTrackLine("track", listener);
                continue;
            }
            break;
        }
        if (xParseBrowserLine(line, annot, listener)) {
            continue;
        }
        // A change between features and alignments closes the annotation. The line is put back
        // first, since it is the first data line of the next one; without that it would be lost.
        if (!xIsCurrentDataType(line)) {
            xUngetLine(reader);
            break;
        }
        if (IsAlignmentData(line)) {
            // Alignment lines are used only when no reader flag is set; with any flag they are
            // passed over.
            if (m_iFlags != 0) {
                continue;
            }
            try {
                // A refused line falls through to xParseFeature, which turns down alignment data,
                // so it adds nothing.
                if (x_ParseAlignmentGff(line, align_ids, alignments)) {
                    continue;
                }
            } catch (CObjReaderLineException& err) {
                // A number in Target, Gap or a score that is not one.
                ProcessError(err, listener);
                continue;
            }
        }
        // The result is not needed: a line that could not be used adds no record, and reading goes
        // on.
        xParseFeature(line, annot, listener);
    }

    // Null is also the signal that ends the loop in ReadSeqAnnots, so an empty annotation must not
    // be returned from here.
    if (m_RecordCount == 0) {
        return CRef<CSeq_annot>();
    }
    // Rows of alignments are gathered over the whole loop and turned into alignments only now.
    // This comes before xPostProcessAnnot, which looks at the kind of data the annotation holds.
    if (!alignments.empty()) {
        x_ProcessAlignmentsGff(align_ids, alignments, annot);
    }
    xPostProcessAnnot(annot, listener);
    return annot;
}

void CGff2Reader::ReadSeqAnnots(TAnnots& annots, std::istream& in,
                                ILineErrorListener* listener)
{
    CStreamLineReader reader(in);
    ReadSeqAnnots(annots, reader, listener);
}

// Appends annotations until ReadSeqAnnot returns null. Entries already in the list are kept.
void CGff2Reader::ReadSeqAnnots(TAnnots& annots, ILineReader& reader,
                                ILineErrorListener* listener)
{
    xProgressInit(reader);
    for (CRef<CSeq_annot> annot = ReadSeqAnnot(reader, listener); annot;
         annot = ReadSeqAnnot(reader, listener)) {
        annots.push_back(annot);
    }
}

// Gives each annotation a sequence of its own inside one set. These sequences serve as carriers
// and all have the same local id, "gff-import".
CRef<CSeq_entry> CGff2Reader::ReadSeqEntry(ILineReader& reader,
                                           ILineErrorListener* listener)
{
    xProgressInit(reader);
    TAnnots annots;
    ReadSeqAnnots(annots, reader, listener);

    CRef<CSeq_entry> entry(new CSeq_entry);
    CBioseq_set& set = entry->SetSet();
    // Creates the member list even when no annotation was read, so the entry returned is then an
    // empty set and not null.
    set.SetSeq_set();
    for (const auto& annot : annots) {
        CRef<CBioseq> seq(new CBioseq);
        seq->SetAnnot().push_back(annot);
        seq->SetId().push_back(CRef<CSeq_id>(new CSeq_id(CSeq_id::e_Local, "gff-import")));
        seq->SetInst().SetRepr(static_cast<CSeq_inst::ERepr>(0));
        seq->SetInst().SetMol(static_cast<CSeq_inst::EMol>(0));
        CRef<CSeq_entry> member(new CSeq_entry);
        member->SetSeq(*seq);
        set.SetSeq_set().push_back(member);
    }
    return entry;
}

// A line with fewer than nine columns does not count as alignment data, whatever its third column,
// the type, says.
bool CGff2Reader::IsAlignmentData(const std::string& line)
{
    std::vector<CTempStringEx> columns;
    CGff2Record::TokenizeGFF(columns, CTempStringEx(line.data(), line.size()));
    if (columns.size() < 9) {
        return false;
    }
    return s_IsAlignmentType(std::string(columns[2]));
}

// Before the first counted record either kind is accepted, as m_AlignmentMode has no meaning until
// then.
bool CGff2Reader::xIsCurrentDataType(const std::string& line)
{
    if (m_RecordCount == 0) {
        return true;
    }
    return IsAlignmentData(line) == m_AlignmentMode;
}

// "###" is left out because it is not a comment to skip; ReadSeqAnnot passes it on to its later
// tests.
bool CGff2Reader::xParseStructuredComment(const std::string& line)
{
    return line.compare(0, 2, "##") == 0 && line.compare(0, 3, "###") != 0;
}

// Parses one line into a fresh record, which the caller then owns. A parse exception is handed to
// ProcessError; if that returns, the answer is false, the same as for a line the record refused.
bool CGff2Reader::xMakeRecord(const std::string& line, std::unique_ptr<CGff2Record>& record,
                              ILineErrorListener* listener)
{
    record.reset(x_CreateRecord());
    try {
        return record->AssignFromGff(line);
    } catch (CObjReaderLineException& err) {
        ProcessError(err, listener);
        return false;
    }
}

// True means that the line was dealt with, not that it was stored: an ignored type or id returns
// true without being counted. Count and mode change only after the record has been accepted, so a
// bad line cannot decide the kind of data of an annotation.
bool CGff2Reader::xParseFeature(const std::string& line, CRef<CSeq_annot>& annot,
                                ILineErrorListener* listener)
{
    if (IsAlignmentData(line)) {
        return false;
    }
    std::unique_ptr<CGff2Record> record;
    if (!xMakeRecord(line, record, listener)) {
        return false;
    }
    if (xIsIgnoredFeatureType(record->Type()) || xIsIgnoredFeatureId(record->Id())) {
        return true;
    }
    if (!x_UpdateAnnotFeature(*record, annot, listener)) {
        return false;
    }
    ++m_RecordCount;
    m_AlignmentMode = false;
    return true;
}

// Mirrors xParseFeature for alignment rows. Setting m_AlignmentMode makes xIsCurrentDataType
// refuse feature lines from then on, until the next annotation starts.
bool CGff2Reader::xParseAlignment(const std::string& line, CRef<CSeq_annot>& annot,
                                  ILineErrorListener* listener)
{
    if (!IsAlignmentData(line)) {
        return false;
    }
    std::unique_ptr<CGff2Record> record;
    if (!xMakeRecord(line, record, listener)) {
        return false;
    }
    if (!x_UpdateAnnotAlignment(*record, annot, listener)) {
        return false;
    }
    ++m_RecordCount;
    m_AlignmentMode = true;
    return true;
}

// The first record creates the annotation through x_InitAnnot, later ones go to the last
// annotation in the list. An annotation whose first record fails is not appended, so the next line
// tries again with a new one.
bool CGff2Reader::x_ParseFeatureGff(const std::string& line, TAnnotList& annots,
                                    ILineErrorListener* listener)
{
    std::unique_ptr<CGff2Record> record;
    if (!xMakeRecord(line, record, listener)) {
        return false;
    }
    if (xIsIgnoredFeatureType(record->Type())) {
        return true;
    }
    if (annots.empty()) {
        CRef<CSeq_annot> annot(new CSeq_annot);
        if (!x_InitAnnot(*record, annot, listener)) {
            return false;
        }
        annots.push_back(annot);
        return true;
    }
    return x_UpdateAnnotFeature(*record, annots.back(), listener);
}

bool CGff2Reader::x_InitAnnot(const CGff2Record& record, CRef<CSeq_annot> annot,
                              ILineErrorListener* listener)
{
    xAddAnnotDescriptors(*annot);
    if (s_IsAlignmentType(record.Type())) {
        // The kind of data is chosen before the record is added, from the type of this first
        // record alone.
        annot->SetData().SetAlign();
        return x_UpdateAnnotAlignment(record, annot, nullptr);
    }
    annot->SetData().SetFtable();
    return x_UpdateAnnotFeature(record, annot, listener);
}

void CGff2Reader::xAddAnnotDescriptors(CSeq_annot& annot)
{
    if (m_TrackDesc) {
        // The descriptor itself is pushed, not a copy, so annotations read under one track line
        // share it and a later change would show in each.
        annot.SetDesc().Set().push_back(m_TrackDesc);
    }
    if (!m_pTrackDefaults->IsEmpty()) {
        m_pTrackDefaults->WriteToAnnot(annot);
    }
    if (!m_AnnotName.empty()) {
        annot.SetNameDesc(m_AnnotName);
    }
    if (!m_AnnotTitle.empty()) {
        annot.SetTitleDesc(m_AnnotTitle);
    }
}

// This version takes no record and adds nothing; with it xParseFeature returns false before it
// counts the line.
bool CGff2Reader::x_UpdateAnnotFeature(const CGff2Record&, CRef<CSeq_annot>,
                                       ILineErrorListener*)
{
    return false;
}

// Runs once per annotation, after its last line, since "Parent" may name a feature that comes
// later in the input. The id is assigned whatever the flags; conversion info and cross-references
// are added only when no flag is set.
void CGff2Reader::xPostProcessAnnot(CRef<CSeq_annot>& annot, ILineErrorListener* listener)
{
    xAssignAnnotId(annot, std::string());
    if (m_iFlags != 0) {
        return;
    }
    xAddConversionInfo(annot, listener);
    // One error is reported for the annotation however many features went over the bound, and the
    // rest remain linked.
    if (!xGenerateParentChildXrefs(annot)) {
        xReportLineError(eDiag_Error, ILineError::eProblem_GeneralParsingError,
                         "Bad data line: Feature with more than " +
                             std::to_string(kMaxAncestorLinks) +
                             " Parent links above it (its ancestry too deep or too wide);"
                             " it is not cross-referenced with its ancestors.",
                         listener);
    }
}

// Reports with line number 0, as the problems sent here are not tied to one input line. Whether
// reading goes on is decided in ProcessError.
void CGff2Reader::xReportLineError(EDiagSev severity, ILineError::EProblem problem,
                                   const std::string& message,
                                   ILineErrorListener* listener)
{
    std::unique_ptr<CObjReaderLineException> error(
        CObjReaderLineException::Create(severity, 0, message, problem));
    ProcessError(*error, listener);
}

bool CGff2Reader::xAnnotPostProcess(CRef<CSeq_annot> annot)
{
    return xGenerateParentChildXrefs(annot);
}

// A given id is used as it stands. Without one, a feature table takes the sequence id of its first
// feature, while alignments and empty tables get no id. The id is appended, so a second call would
// leave the annotation with two, and s_GetAnnotId then returns null.
void CGff2Reader::xAssignAnnotId(CRef<CSeq_annot>& annot, const std::string& given_id)
{
    const bool is_align = annot->IsSetData() && annot->GetData().IsAlign();
    const bool is_ftable = annot->IsSetData() && annot->GetData().IsFtable();
    if (given_id.empty() && is_align) {
        return;
    }
    std::string id = given_id;
    if (id.empty() && is_ftable) {
        const auto& ftable = annot->GetData().GetFtable();
        if (ftable.empty()) {
            return;
        }
        // A first feature on several sequences names the annotation after
        // none of them: its id is left empty.
        const CSeq_id* seq_id = ftable.front()->GetLocation().GetId();
        if (seq_id) {
            id = seq_id->GetSeqIdString(true);
        }
    }
    CRef<CAnnot_id> annot_id(new CAnnot_id);
    annot_id->SetLocal().SetStr(id);
    annot->SetId().push_back(annot_id);
}

// Gives the id only when there is exactly one and it is local; otherwise null. The pointer leads
// into the annotation, so it must not be used after that is changed or gone. The local id is
// expected to be a string, the form xAssignAnnotId writes.
const std::string* CGff2Reader::s_GetAnnotId(const CSeq_annot& annot)
{
    if (!annot.IsSetId() || annot.GetId().size() != 1) {
        return nullptr;
    }
    const CAnnot_id& id = *annot.GetId().front();
    if (!id.IsLocal()) {
        return nullptr;
    }
    return &id.GetLocal().GetStr();
}

// False means that this is no track line and desc is untouched. True with an empty desc means a
// track line without settings. Otherwise desc holds a user object of type "track" with one field
// per key=value word.
bool CGff2Reader::x_ParseTrackLineGff(const std::string& line, CRef<CAnnotdesc>& desc)
{
    if (line.size() < 5 || line.compare(0, 5, "track") != 0) {
        return false;
    }
    std::string text = line;
    bool quoted = false;
    // Blanks inside quotes are replaced by '+' so that the split below does not cut a quoted
    // value; they are put back after it. For name="my track" the word is name="my+track" and the
    // stored value is my track.
    for (char& c : text) {
        if (c == '"') {
            quoted = !quoted;
        } else if (quoted && c == ' ') {
            c = '+';
        }
    }
    std::vector<std::string> words;
    NStr::Split(text, " \t", words, NStr::fSplit_Merge | NStr::fSplit_SkipLeading | NStr::fSplit_DropEmpty);
    if (words.size() < 2) {
        desc.Reset();
        return true;
    }
    desc.Reset(new CAnnotdesc);
    CUser_object& user = desc->SetUser();
    user.SetType().SetStr("track");
    for (size_t i = 1; i < words.size(); ++i) {
        std::string key;
        std::string value;
        NStr::SplitInTwo(words[i], "=", key, value);
        key = NStr::TruncateSpaces(key, NStr::eTrunc_Trailing);
        if (!value.empty()) {
            if (value[0] == '"') {
                value.erase(0, 1);
            }
            // Removing the opening quote may have emptied the value, so its length is tested again
            // before the last character is read.
            if (!value.empty() && value[value.size() - 1] == '"') {
                value.erase(value.size() - 1);
            }
            NStr::ReplaceInPlace(value, "+", " ");
        }
        value = NStr::TruncateSpaces(value, NStr::eTrunc_Leading);
        user.AddField(key, value);
    }
    return true;
}

// Returns as x_ParseTrackLineGff does: false for another kind of line, true with an empty desc
// when the words do not fit. The words after "browser" are taken as pairs of key and value.
bool CGff2Reader::x_ParseBrowserLineGff(const std::string& line, CRef<CAnnotdesc>& desc)
{
    if (line.size() < 7 || line.compare(0, 7, "browser") != 0) {
        return false;
    }
    std::vector<std::string> words;
    NStr::Split(line, " \t", words, NStr::fSplit_Merge | NStr::fSplit_SkipLeading | NStr::fSplit_DropEmpty);
    // Pairs after the first word make the total odd: "browser position chr1:1-100" has 3 words and
    // gives one field. An even total leaves a key without a value, and the line gives no
    // descriptor.
    if (words.size() < 3 || words.size() % 2 == 0) {
        desc.Reset();
        return true;
    }
    desc.Reset(new CAnnotdesc);
    CUser_object& user = desc->SetUser();
    user.SetType().SetStr("browser");
    for (size_t i = 1; i + 1 < words.size(); i += 2) {
        user.AddField(words[i], words[i + 1]);
    }
    return true;
}

// "name" and "description" become descriptors of the entry itself, as its name and title. Other
// keys are collected in track_data, which must already exist; attaching it to the entry is not
// done here.
void CGff2Reader::x_SetTrackDataToSeqEntry(CRef<CSeq_entry>& entry,
                                           CRef<CUser_object>& track_data,
                                           const std::string& key, const std::string& value)
{
    CRef<CSeqdesc> desc(new CSeqdesc);
    if (key == "name") {
        desc->SetName(value);
        entry->SetDescr().Set().push_back(desc);
    } else if (key == "description") {
        desc->SetTitle(value);
        entry->SetDescr().Set().push_back(desc);
    } else {
        track_data->AddField(key, value);
    }
}

// Answers false for every type, so on this ground xParseFeature and x_ParseFeatureGff leave out
// nothing.
bool CGff2Reader::xIsIgnoredFeatureType(const std::string&)
{
    return false;
}

bool CGff2Reader::xIsIgnoredFeatureId(const std::string&)
{
    return false;
}

// The new record passes to the caller; xMakeRecord puts it into a unique_ptr at once, so it is
// freed even when parsing throws.
CGff2Record* CGff2Reader::x_CreateRecord(void)
{
    return new CGff2Record;
}

// Features, qualifiers and parent links.

bool CGff2Reader::x_FeatureSetLocation(const CGff2Record& record, CRef<CSeq_feat> feature)
{
    CRef<CSeq_id> id = mSeqIdResolve(record.Id(), m_iFlags, true);
    CRef<CSeq_loc> location(new CSeq_loc);
    // SetInt makes the location an interval and returns a reference to it, so the calls below fill
    // in the location itself.
    CSeq_interval& interval = location->SetInt();
    interval.SetId(*id);
    interval.SetFrom(static_cast<TSeqPos>(record.SeqStart()));
    interval.SetTo(static_cast<TSeqPos>(record.SeqStop()));
    // A record without a strand leaves the field unset, which is not the same as storing a plus
    // strand.
    if (record.IsSetStrand()) {
        interval.SetStrand(record.Strand());
    }
    feature->SetLocation(*location);
    return true;
}

bool CGff2Reader::x_FeatureSetQualifiers(const CGff2Record& record, CRef<CSeq_feat> feature)
{
    const auto& attributes = record.Attributes();
    for (auto it = attributes.begin(); it != attributes.end(); ++it) {
        // An attribute claimed by the special case handler is not stored as a plain qualifier as
        // well.
        if (x_ProcessQualifierSpecialCase(it, feature)) {
            continue;
        }
        CRef<CVb_qual> qual(new CVb_qual);
        qual->SetQual(it->first);
        qual->SetVal(it->second);
        feature->SetQual().push_back(qual);
    }
    return true;
}

bool CGff2Reader::x_ProcessQualifierSpecialCase(CGff2Record::TAttributes::const_iterator,
                                                CRef<CSeq_feat>)
{
    return false;
}

// Removes qualifiers that the given record does not repeat with the same value. If the feature has
// note=A and the record note=B, the note goes. Applied for each further row of a feature, this
// leaves what the rows agree on, plus the names that are kept without comparison.
bool CGff2Reader::x_FeatureTrimQualifiers(const CGff2Record& record, CRef<CSeq_feat> feature)
{
    if (!feature->IsSetQual()) {
        return true;
    }
    auto& quals = feature->SetQual();
    for (auto it = quals.begin(); it != quals.end();) {
        const std::string& name = (*it)->GetQual();
        bool keep = name.compare(0, 4, "gff_") == 0 || name == "locus_tag" ||
                    name == "old_locus_tag" || name == "product" || name == "protein_id";
        if (!keep) {
            std::string value;
            keep = record.GetAttribute(name, value) && value == (*it)->GetVal();
        }
        // Erasing invalidates the iterator, so the loop goes on from the one erase returns and has
        // no increment of its own.
        it = keep ? it + 1 : quals.erase(it);
    }
    return true;
}

// Sets a single value for the key, replacing one that is already there; x_FeatureSetQualifiers
// appends instead.
bool CGff2Reader::xFeatureSetQualifier(const std::string& key, const std::string& value,
                                       CRef<CSeq_feat> feature)
{
    if (!feature) {
        return false;
    }
    feature->AddOrReplaceQualifier(key, value);
    return true;
}

// Splits at the first colon: "GeneID:1234" gives the database GeneID and the number 1234, while
// "HGNC:HGNC:5" gives HGNC and the string "HGNC:5". Text with nothing after a colon is kept whole
// under the database "unknown".
CRef<CDbtag> CGff2Reader::x_ParseDbtag(const std::string& text)
{
    CRef<CDbtag> tag(new CDbtag);
    std::string db;
    std::string value;
    NStr::SplitInTwo(text, ":", db, value);
    if (value.empty()) {
        tag->SetDb("unknown");
        tag->SetTag().SetStr(text);
        return tag;
    }
    tag->SetDb(db == "VORN_gi" ? std::string("GI") : db);
    // Only a value made entirely of digits is stored as a number, so leading zeros are not
    // preserved: "007" becomes 7.
    if (value.find_first_not_of("0123456789") == std::string::npos) {
        tag->SetTag().SetId(static_cast<CObject_id::TId>(NStr::StringToUInt(value)));
    } else {
        tag->SetTag().SetStr(value);
    }
    return tag;
}

// On a miss the caller's feature reference is left as it was, so the returned bool has to be
// tested.
bool CGff2Reader::x_GetFeatureById(const std::string& id, CRef<CSeq_feat>& feature)
{
    auto it = m_FeaturesById.find(id);
    if (it == m_FeaturesById.end()) {
        return false;
    }
    feature = it->second;
    return true;
}

bool CGff2Reader::xGetExistingFeature(const CSeq_feat& feature, CRef<CSeq_annot>,
                                      CRef<CSeq_feat>& existing)
{
    const std::string& id = feature.GetNamedQual("ID");
    return !id.empty() && x_GetFeatureById(id, existing);
}

// The value of "Parent" is looked up as one id and is not split at commas, unlike in
// CAncestorLinker. A feature with "Parent" set to "a,b" therefore has a parent here only if some
// id is exactly "a,b".
bool CGff2Reader::xGetParentFeature(const CSeq_feat& feature, CRef<CSeq_feat>& parent)
{
    const std::string& id = feature.GetNamedQual("Parent");
    return !id.empty() && x_GetFeatureById(id, parent);
}

bool CGff2Reader::IsExon(CRef<CSeq_feat> feature)
{
    const CSeqFeatData& data = feature->GetData();
    return data.IsImp() && data.GetImp().GetKey() == "exon";
}

bool CGff2Reader::IsCds(CRef<CSeq_feat> feature)
{
    return feature->GetData().GetSubtype() == CSeqFeatData::eSubtype_cdregion;
}

// True while the location is still the one from the feature's own row and has not yet been built
// from exons. The mark is the "gff-cooked" field, with the value "false", in the "gff-info"
// extension; the first such extension decides.
bool CGff2Reader::x_HasTemporaryLocation(const CSeq_feat& feature)
{
    if (!feature.IsSetExts()) {
        return false;
    }
    for (const auto& ext : feature.GetExts()) {
        if (!ext->GetType().IsStr() || ext->GetType().GetStr() != "gff-info") {
            continue;
        }
        if (!ext->HasField("gff-cooked")) {
            return false;
        }
        return ext->GetField("gff-cooked").GetData().GetStr() == "false";
    }
    return false;
}

// The first exon replaces the parent's location and later ones are added to it. An mRNA marked 100
// to 900 becomes 100 to 200 with its first exon, and an exon 800 to 900 then gives both pieces.
// Without the replacement, the full span would remain and cover the introns.
bool CGff2Reader::xFeatureMergeExon(CRef<CSeq_feat> new_feature, CRef<CSeq_feat> existing)
{
    if (!x_HasTemporaryLocation(*existing)) {
        existing->SetLocation().Add(new_feature->GetLocation());
        return true;
    }
    CRef<CSeq_loc> location(new CSeq_loc);
    // Works on a copy, so that exons added later do not also change the location of the first
    // exon.
    location->Assign(new_feature->GetLocation());
    existing->SetLocation(*location);
    for (auto& ext : existing->SetExts()) {
        if (ext->GetType().IsStr() && ext->GetType().GetStr() == "gff-info") {
            // Changing the mark is what makes the next exon take the adding branch above.
            ext->SetField("gff-cooked").SetData().SetStr("true");
        }
    }
    return true;
}

bool CGff2Reader::xFeatureMergeCds(CRef<CSeq_feat> new_feature, CRef<CSeq_feat> existing)
{
    existing->SetLocation().Add(new_feature->GetLocation());
    return true;
}

// Not every feature gets an entry in the table. An exon whose parent is known only extends the
// parent's location, and a coding region with a known id extends the earlier one. The rest are
// appended. Nothing is entered in m_FeaturesById here, so the caller has to register a feature
// before later rows can find it.
bool CGff2Reader::xAddFeatureToAnnot(CRef<CSeq_feat> feature, CRef<CSeq_annot> annot)
{
    auto& ftable = annot->SetData().SetFtable();
    if (IsExon(feature)) {
        CRef<CSeq_feat> parent;
        if (xGetParentFeature(*feature, parent)) {
            return xFeatureMergeExon(feature, parent);
        }
        ftable.push_back(feature);
        return true;
    }
    if (!IsCds(feature)) {
        ftable.push_back(feature);
        return true;
    }
    CRef<CSeq_feat> existing;
    if (xGetExistingFeature(*feature, annot, existing)) {
        return xFeatureMergeCds(feature, existing);
    }
    ftable.push_back(feature);
    return true;
}

bool CGff2Reader::xGenerateParentChildXrefs(CRef<CSeq_annot> annot)
{
    if (!annot->IsSetData() || !annot->GetData().IsFtable()) {
        return true;
    }
    // One linker serves the whole table, so parents shared by many features are resolved once.
    CAncestorLinker linker(m_FeaturesById);
    bool all_linked = true;
    for (auto& feature : annot->SetData().SetFtable()) {
        // A failure does not end the loop, so the features after it are still linked.
        if (!linker.Link(*feature)) {
            all_linked = false;
        }
    }
    return all_linked;
}

// Links one way only, and searches the list on each call; CAncestorLinker keeps sets of ids
// instead for its bulk work.
void CGff2Reader::xSetXrefFromTo(CSeq_feat& from, CSeq_feat& to)
{
    if (!sFeatureHasXref(from, to.GetId())) {
        s_AppendXref(from, to);
    }
}

} // namespace objects
} // namespace vorn
