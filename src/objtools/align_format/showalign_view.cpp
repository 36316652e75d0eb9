// The pairwise alignment view: per HSP the subject header, the score and
// identity lines, and the rows in line blocks.

#include <objtools/align_format/showalign.hpp>
#include <objtools/align_format/align_format_util.hpp>
#include "align_format_state.hpp"

#include <objtools/tovin/seqdb_reader/seqdb.hpp>
#include <objtools/data_loaders/velbrin/vbloader.hpp>
#include <objects/seq/Seq_data.hpp>
#include <objects/seqalign/Dense_seg.hpp>
#include <objects/seqalign/Std_seg.hpp>
#include <objects/seqloc/Seq_loc.hpp>
#include <objtools/alnmgr/alnmix.hpp>
#include <objmgr/seq_vector.hpp>
#include <objects/seqalign/Seq_align.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objects/tovindl/Tovin_def_line.hpp>
#include <objects/tovindl/Tovin_def_line_set.hpp>
#include <corelib/vorndiag.hpp>
#include <corelib/vornexpt.hpp>
#include <corelib/vornstr.hpp>
#include <html/htmlhelper.hpp>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <cctype>
#include <memory>
#include <sstream>

namespace vorn {
namespace align_format {

using namespace objects;

namespace {

const char* const kLengthLabel = "Length=";
const char* const kQueryLabel = "Query";
const char* const kSubjectLabel = "Sbjct";
const size_t kTitleWrapWidth = 60;
// one after the remote loader's default priority
const CScope::TPriority kFeatureScopeOwnPriority = 100;
const char* const kMismatchTmpl = "<font color=\"#FF0000\"><b><@alndata@></b></font>";
const char* const kMaskTmpl = "<font color=\"<@color@>\"><@alndata@></font>";
const char* const kFeatureDifferenceTmpl = "<font color=\"#F805F5\"><b><@alndata@></b></font>";
// The same holder, left empty, is also written in front of lines that have no check box of their
// own, so that they start at the same place as lines that have one.
const char* const kCheckboxHolderTmpl = "<span class=\"smn\"><@chkbox@></span>";
// Both anchor templates get an AnchorName text for id_lbl. The check box templates use the same
// placeholder for a different text, so the anchors must be filled before a box is appended.
const char* const kAnchorTmpl = "<a name=<@id_lbl@>></a>";
const char* const kResultAnchorTmpl = "<a name=#_<@resultPositionIndex@>_<@id_lbl@>></a>";
const char* const kCheckedBoxTmpl =
    "<input type=\"checkbox\" name=\"getSeqGi\" value=\"<@id_lbl@>\" checked=\"checked\" "
    "onClick=\"synchAl(this);\">";
// The form name passed to the script is getSeqAlignment plus the query number, the same name
// DisplaySeqalign gives its form. The two must be changed together.
const char* const kSubjectCheckboxTmpl =
    "<input type=\"checkbox\" name=\"getSeqGi\" value=\"<@id_lbl@>\" "
    "onClick=\"synchronizeCheck(this.value, 'getSeqAlignment<@queryNumber@>', 'getSeqGi', "
    "this.checked)\">";

// The reading frame of a translated row from its first (plus strand) or
// last (minus strand) position.
int s_GetFrame(int start, ENa_strand strand, const CSeq_id& id, CScope& scope)
{
    // On the plus strand position 0 is frame 1 and position 4 is frame 2. On the minus strand
    // counting starts at the far end: in a sequence of 100, position 99 is frame -1 and position
    // 97 is frame -3.
    if (strand != eNa_strand_minus) {
        return start % 3 + 1;
    }
    const int length = int(scope.GetSequenceLength(id));
    return -((length - start - 1) % 3 + 1);
}

// Identities and aligned length of a row against the query over the row's
// span; the row's own gaps count only where the query has a residue.
void s_CalculateIdentity(const std::string& query, const std::string& row, char gap,
                         int& match, int& length)
{
    match = 0;
    length = 0;
    if (row.empty()) {
        return;
    }
    // Gaps in front of the row's first residue are outside its span. For query "ACG-T" and row
    // "-CGA-" the span is columns 1 to 3, which gives 2 identities in an aligned length of 3.
    size_t first = row.find_first_not_of(gap);
    if (first == std::string::npos) {
        first = 0;
    }
    size_t last = row.size() - 1;
    if (row[last] == gap) {
        for (size_t i = row.size() - 1; i-- > 1;) {
            if (row[i] != gap) {
                last = i;
                break;
            }
        }
    }
    for (size_t i = first; i <= last  &&  i < row.size()  &&  i < query.size(); ++i) {
        if (row[i] == gap) {
            if (query[i] != gap) {
                ++length;
            }
        } else {
            ++length;
            if (row[i] == query[i]) {
                ++match;
            }
        }
    }
}

// One character of a piece: gathered into the styled run, or (false) left
// for the caller to write; a run is written through the template when it
// ends or the piece does.
bool s_WriteStyledRun(const std::string& piece, size_t index, bool styled, bool end_run,
                      const std::string& tmpl, std::string& run, std::ostream& out)
{
    // Outside a run a plain character is left to the caller. Inside one it joins the run unless
    // end_run is set. In "..A.", with dots plain, A is gathered, and the dot after it ends the run
    // and is written by the caller.
    if ( !styled  &&  run.empty() ) {
        return false;
    }
    const bool last = index + 1 == piece.size();
    // A plain character that ends the run does not belong to it. The run is written first and
    // false is returned, so the caller's output of that character follows in the right order.
    const bool taken = styled  ||  !end_run;
    if (taken) {
        run += piece[index];
        if ( !end_run  &&  !last ) {
            return true;
        }
    }
    // Reaching the last character also writes the run, so nothing stays gathered once the piece is
    // done.
    out << CAlignFormatUtil::MapTemplate(tmpl, "alndata", run);
    run.clear();
    return taken;
}

bool s_IsProtein(int align_kind)
{
    return (align_kind & CDisplaySeqalign::eProteinAlign) != 0;
}

size_t s_Digits(long value)
{
    return NStr::Int8ToString(value).size();
}

// After each positive multiple of the width the next white space ends the
// line; a title without white space there is not broken.
void s_WrapDeflineTitle(const std::string& title, std::ostream& out)
{
    if (title.size() <= kTitleWrapWidth) {
        out << title;
        return;
    }
    // With blanks at 57 and 66, the test at position 60 starts the waiting and the line ends after
    // the blank at 66. The blank itself is kept before the line break.
    bool waiting = false;
    for (size_t i = 0; i < title.size(); ++i) {
        const char c = title[i];
        out << c;
        if (waiting  &&  isspace(static_cast<unsigned char>(c))) {
            out << "\n";
            waiting = false;
        } else if (i > 0  &&  i % kTitleWrapWidth == 0) {
            waiting = true;
            if (isspace(static_cast<unsigned char>(c))) {
                out << "\n";
                waiting = false;
            }
        }
    }
}

}  // namespace

// The masks and external features are kept as the caller's pointers, so the lists must live as
// long as the display is used. Either may be null, which means there are none.
CDisplaySeqalign::CDisplaySeqalign(const CSeq_align_set& seqalign, CScope& scope,
                                   std::list<CRef<CSeqLocInfo>>* mask_seqloc,
                                   std::list<FeatureInfo*>* external_feature,
                                   const char* matrix_name)
    : m_AlignSet(&seqalign),
      m_QueryMasks(mask_seqloc),
      m_ExternalFeatures(external_feature),
      m_Scope(scope)
{
    // A matrix name that yields no rows falls back to BLOSUM62, so positives can still be scored.
    m_ScoreMatrix = &AsciiProteinMatrix(matrix_name ? matrix_name : "BLOSUM62");
    if (m_ScoreMatrix->GetRows() == 0) {
        m_ScoreMatrix = &AsciiProteinMatrix("BLOSUM62");
    }
}

CDisplaySeqalign::~CDisplaySeqalign(void)
{
}

// Stores each subject's masks under the id of the first mask in its list. A later list for the
// same id replaces the earlier one.
void CDisplaySeqalign::SetSubjectMasks(const std::vector<TMaskedQueryRegions>& masks)
{
    for (const TMaskedQueryRegions& list : masks) {
        // A subject without masks names no id.
        if (list.empty()) {
            continue;
        }
        const CSeq_id& id = list.front()->GetInterval().GetId();
        m_SubjectMasks[SSeqIdKey(id)] = list;
    }
}

// Turns an alignment of any supported segment type into an alignment vector with the query in row
// 0. A segment type other than the three handled here throws, and the callers' own checks do not
// cover that case.
CRef<CAlnVec> CDisplaySeqalign::x_GetAlnVecForSeqalign(const CSeq_align& align)
{
    CConstRef<CSeq_align> converted;
    const CSeq_align::C_Segs& segs = align.GetSegs();
    if (segs.IsDenseg()) {
        converted.Reset(&align);
    } else if (segs.IsStd()) {
        converted = align.CreateDensegFromStdseg();
    } else if (segs.IsDendiag()) {
        converted = CAlignFormatUtil::CreateDensegFromDendiag(align);
    } else {
        VORN_THROW(CException, eUnknown, "Seq-align should be Denseg, Stdseg or Dendiag!");
    }
    // The translated form must be made before the strands and widths are looked at, since the test
    // below has to see the segments that are really shown.
    if (m_ViewOptions & eTranslatedFrames) {
        converted = converted->CreateTranslatedDensegFromNADenseg();
    }
    const CDense_seg& ds = converted->GetSegs().GetDenseg();
    CRef<CAlnVec> vec;
    // The query row is shown on the plus strand.
    if (ds.IsSetStrands()  &&  !ds.GetStrands().empty()  &&
        ds.GetStrands().front() == eNa_strand_minus  &&
        ( !ds.IsSetWidths()  ||  ds.GetWidths().empty()  ||  ds.GetWidths().front() != 3)) {
        // A copy is reversed, because the segments may still belong to the caller's alignment. A
        // query of width 3 is not turned round, as its minus strand is part of its reading frame.
        CRef<CDense_seg> reversed(new CDense_seg);
        reversed->Assign(ds);
        reversed->Reverse();
        vec.Reset(new CAlnVec(*reversed, m_Scope));
    } else {
        vec.Reset(new CAlnVec(ds, m_Scope));
    }
    vec->SetAaCodingChoice(CSeq_data::e_Vorneaa);
    return vec;
}

// Shows the whole alignment set, either as pairs or as one query-anchored block. The set is
// flattened first, and an empty one writes nothing, not even the form.
void CDisplaySeqalign::DisplaySeqalign(std::ostream& out)
{
    CSeq_align_set flat;
    CAlignFormatUtil::ExtractSeqalignSetFromDiscSegs(flat, *m_AlignSet);
    if (flat.Get().empty()) {
        return;
    }
    // This must come before the form test, because it sets m_SeqRetrievable, which
    // x_RetrievalFormShown reads.
    x_InitAlignParams(flat);
    const bool form = x_RetrievalFormShown();
    if (form) {
        out << "<form name=\"getSeqAlignment" << m_QueryNumber << "\">\n";
    }
    m_HspIndex = 0;
    // x_PrintDefLine and the template header add 1 before a subject is shown, so the count starts
    // one below the first number.
    m_CurrentAlign = m_FirstAlignNumber - 1;
    x_PreProcessSeqAlign(flat);
    if (m_ViewOptions & eQueryAnchored) {
        x_DisplayQueryAnchored(flat, out);
    } else {
        CConstRef<CSeq_id> previous;
        int count = 0;
        for (const CRef<CSeq_align>& align : flat.Get()) {
            // An alignment counts toward the limit even if its sequence turns out to be missing.
            if (count++ >= m_MaxAlignments) {
                break;
            }
            x_DisplayPairwiseAlign(*align, previous, out);
        }
    }
    if (form) {
        out << "</form>\n";
    }
}

// This one test decides on the form, the subject check boxes and the empty box holders, so that
// boxes and form agree in DisplaySeqalign.
bool CDisplaySeqalign::x_RetrievalFormShown(void) const
{
    return (m_ViewOptions & eHtmlView)  &&  (m_ViewOptions & eSeqRetrieval)  &&
           m_SeqRetrievable;
}

// Shows only the alignments of the selected subjects, in the order of the set. It counts the
// subjects started so that the walk can stop early, which relies on the alignments of one subject
// standing next to each other.
void CDisplaySeqalign::DisplayPairwiseSeqalign(std::ostream& out,
                                               std::unordered_set<std::string> selected)
{
    CSeq_align_set flat;
    CAlignFormatUtil::ExtractSeqalignSetFromDiscSegs(flat, *m_AlignSet);
    if (flat.Get().empty()) {
        return;
    }
    x_InitAlignParams(flat);
    m_HspIndex = 0;
    CConstRef<CSeq_id> previous;
    size_t started = 0;
    for (auto it = flat.Get().cbegin(); it != flat.Get().cend(); ++it) {
        const CSeq_align* align = it->GetPointer();
        const CSeq_id& subject = align->GetSeq_id(1);
        // The selection must hold the same text: the bare number for a gi, otherwise the id string
        // made with true.
        const std::string text = subject.IsGi() ? NStr::IntToString(subject.GetGi())
                                                : subject.GetSeqIdString(true);
        if (selected.count(text) == 0) {
            // All selected subjects have been started and this alignment belongs to another one,
            // so nothing more can follow.
            if (started >= selected.size()) {
                break;
            }
            continue;
        }
        const bool changed =
            previous.Empty()  ||  subject.Compare(*previous) != CSeq_id::eSeqIdMatch_Yes;
        if (changed) {
            ++started;
            // The link parameters of the new subject must be ready before its header is written.
            // The tool address is read only when more than one subject is selected.
            x_PreProcessSingleAlign(it, flat, selected.size() > 1);
        }
        // The finished subject is taken out of the scope's history before the next one is shown,
        // so the scope need not keep each sequence of a long result.
        if (previous.NotEmpty()  &&  changed) {
            CBioseq_Handle done = m_Scope.GetBioseqHandle(*previous);
            if (done) {
                m_Scope.RemoveFromHistory(done);
            }
        }
        x_DisplayPairwiseAlign(*align, previous, out);
        // x_DisplayPairwiseAlign leaves previous alone when a sequence is missing. Setting it here
        // keeps further HSPs of such a subject from counting as a new one.
        previous.Reset(&subject);
    }
}

// The link parameters of one subject, from its first alignment at
// `position` through the run of its alignments that follows.
void CDisplaySeqalign::x_PreProcessSingleAlign(CSeq_align_set::Tdata::const_iterator position,
                                               CSeq_align_set& flat, bool readToolUrl)
{
    // Without a tool address the link parameters are still gathered, with empty text in its place.
    const std::string tool_url = readToolUrl ? x_ToolUrl() : std::string();
    const std::string first = (*position)->GetSeq_id(1).GetSeqIdString(false);
    for (auto it = position; it != flat.Get().cend(); ++it) {
        const std::string text = (*it)->GetSeq_id(1).GetSeqIdString(false);
        // The run ends at the first alignment with another id text. The same text is the key under
        // which m_LinksParams is read later.
        if (text != first) {
            break;
        }
        x_CalcUrlLinksParams(**it, text, tool_url);
    }
}

// Prepares what all display calls need: the scope for annotated features, the retrievable flag and
// the configuration. It must run before anything is written or any row is prepared.
void CDisplaySeqalign::x_InitAlignParams(CSeq_align_set& flat)
{
    // Set anew by every display call.
    m_FeatureSource.reset();
    m_FeatureScope.Reset();
    if ( !(m_ViewOptions & eQueryInserts)  &&  (m_ViewOptions & (eCdsFeatures | eGeneFeatures)) ) {
        m_FeatureObjMgr = CObjectManager::GetInstance();
        m_FeatureScope.Reset(new CScope(*m_FeatureObjMgr));
        // Failure to register or add the remote loader is only a warning. The display's own scope
        // is still added below, so features it holds can be found.
        try {
            CVBDataLoader::RegisterInObjectManager(*m_FeatureObjMgr,
                                                   static_cast<CReader*>(nullptr),
                                                   CObjectManager::eDefault,
                                                   CObjectManager::kPriority_Default);
            m_FeatureScope->AddDataLoader(
                CVBDataLoader::GetLoaderNameFromArgs(static_cast<CReader*>(nullptr)));
        } catch (const CException& e) {
            ERR_POST(Warning << "Remote sequence loader not available for features: "
                             << e.GetMsg());
        }
        // After the remote loader: what the service does not know keeps the
        // features the display's own scope holds.
        m_FeatureScope->AddScope(m_Scope, kFeatureScopeOwnPriority);
    }
    m_SeqRetrievable =
        CAlignFormatUtil::GetDbType(flat, m_Scope) != CAlignFormatUtil::eDbTypeUnknown;
    if (m_ViewOptions & (eHtmlView | eDynamicFeatures)) {
        // An empty registry is set first, so lookups work without the file. If reading the file
        // throws, the reset does not take place and the empty registry stays.
        m_Config.reset(new CVornRegistry);
        std::ifstream in(".vornrc");
        if (in) {
            try {
                m_Config.reset(new CVornRegistry(in));
            } catch (const CException& e) {
                ERR_POST(Warning << "Format configuration .vornrc cannot be read: "
                                 << e.GetMsg());
            }
        }
        const std::string feat_file = m_Config->Get("FEATURE_INFO", "FEATURE_FILE");
        const std::string index_file = m_Config->Get("FEATURE_INFO", "FEATURE_FILE_INDEX");
        // Both file names are needed. With only one of them there is no feature source.
        if ( !feat_file.empty()  &&  !index_file.empty() ) {
            m_FeatureSource.reset(new CGetFeature(feat_file, index_file));
        }
        if ( !m_ServiceType.empty() ) {
            m_LinkoutOrder = m_Config->Get(m_ServiceType, "LINKOUT_ORDER");
        }
        // The default order applies whenever no order has been set, whether the service is unnamed
        // or its section has no entry.
        if (m_LinkoutOrder.empty()) {
            m_LinkoutOrder = "G,U,E,S,B,R,M";
        }
    }
}

// One HSP of the pairwise view; `previous` names the subject shown last and
// becomes this one.
void CDisplaySeqalign::x_DisplayPairwiseAlign(const CSeq_align& align,
                                              CConstRef<CSeq_id>& previous, std::ostream& out)
{
    // The vector is made outside the try block, because the message in the handler still needs the
    // subject id that refers into it.
    CRef<CAlnVec> vec = x_GetAlnVecForSeqalign(align);
    const CSeq_id& subject = vec->GetSeqId(1);
    try {
        std::vector<int> codes(size_t(vec->GetRowCount()), m_SubjectGeneticCode);
        // Row 0 is the query and takes the query's genetic code; the other rows keep the subject's
        // code they were created with.
        codes[0] = m_QueryGeneticCode;
        vec->SetRowGenCodes(codes);
        // Returning here leaves previous unchanged, so the next alignment is still compared with
        // the last subject that was really shown.
        if ( !m_Scope.GetBioseqHandle(subject) ) {
            return;
        }
        CRef<SAlnInfo> info(new SAlnInfo);
        int num_ident = 0;
        CAlignFormatUtil::GetAlnScores(align, info->score, info->bits, info->evalue,
                                       info->sumN, num_ident, info->useThisSeqIds,
                                       info->compAdjMethod);
        info->alnVec = vec;
        // A header is written only when the subject changes, so the HSPs of one subject share the
        // header above the first.
        const bool header =
            previous.Empty()  ||  subject.Compare(*previous) != CSeq_id::eSeqIdMatch_Yes;
        x_DisplayAlnvecInfo(out, info.GetPointer(), header);
        previous.Reset(&align.GetSeq_id(1));
    } catch (const CException&) {
        out << "Sequence with id " << subject.GetSeqIdString(false)
            << " no longer exists in database...alignment skipped\n";
    }
}

// Shows the alignments stacked under the query. They are first sorted into groups by query frame,
// then each group is merged into one multiple alignment, and finally the groups are written in the
// order +1, +2, +3, -1, -2, -3. Alignments with an untranslated query go into the first group.
void CDisplaySeqalign::x_DisplayQueryAnchored(const CSeq_align_set& flat, std::ostream& out)
{
    // One group per query frame: +1, +2, +3, -1, -2, -3.
    static const char* const kFrameLabels[] = {"+1", "+2", "+3", "-1", "-2", "-3"};
    std::vector<std::unique_ptr<CAlnMix>> mixes;
    std::vector<CSeq_align_set> groups(6);
    for (int g = 0; g < 6; ++g) {
        mixes.emplace_back(new CAlnMix(m_Scope));
    }
    int count = 0;
    for (const CRef<CSeq_align>& align : flat.Get()) {
        if (count++ >= m_MaxAlignments) {
            break;
        }
        // A subject the scope cannot find is left out, but it has already been counted toward the
        // limit.
        if ( !m_Scope.GetBioseqHandle(align->GetSeq_id(1)) ) {
            continue;
        }
        const CSeq_align::C_Segs& segs = align->GetSegs();
        int group = 0;
        CRef<CSeq_align> member;
        if (segs.IsStd()) {
            member = align->CreateDensegFromStdseg();
            const CDense_seg& ds = member->GetSegs().GetDenseg();
            if ((ds.IsSetWidths()  &&  !ds.GetWidths().empty()  &&  ds.GetWidths().front() == 3)  ||
                (m_ViewOptions & eTranslatedFrames)) {
                const CSeq_loc& loc = *segs.GetStd().front()->GetLoc().front();
                int frame = 0;
                // The frame is taken from the query location of the first segment. In a minus
                // strand query of length 100 whose location stops at 98, (100 - 98 - 1) % 3 + 1 is
                // 2, so the frame is -2.
                if (loc.GetStrand() != eNa_strand_minus) {
                    frame = int(loc.GetStart(eExtreme_Positional) % 3) + 1;
                } else {
                    const int length = int(m_Scope.GetSequenceLength(*loc.GetId()));
                    frame = -((length - int(loc.GetStop(eExtreme_Positional)) - 1) % 3 + 1);
                }
                // Frames 1 to 3 become groups 0 to 2 and frames -1 to -3 become groups 3 to 5, in
                // the order of the frame labels: -2 gives 2 + 2 = 4.
                group = frame > 0 ? frame - 1 : (frame < 0 ? 2 - frame : -1);
                if (group < 0  ||  group > 5) {
                    continue;
                }
            }
        } else if (segs.IsDenseg()) {
            member = align;
        } else if (segs.IsDendiag()) {
            member = CAlignFormatUtil::CreateDensegFromDendiag(*align);
        } else {
            VORN_THROW(CException, eUnknown, "Input Seq-align should be Denseg, Stdseg or Dendiag!");
        }
        groups[size_t(group)].Set().push_back(member);
    }

    int used = 0;
    for (int g = 0; g < 6; ++g) {
        if (groups[size_t(g)].Get().empty()) {
            continue;
        }
        for (const CRef<CSeq_align>& member : groups[size_t(g)].Get()) {
            const CDense_seg& ds = member->GetSegs().GetDenseg();
            // Translation is forced by the view option, or for a query of width 3 on the minus
            // strand. Other alignments are added with their rows kept as they came in.
            const bool translated = (m_ViewOptions & eTranslatedFrames)  ||
                (ds.IsSetWidths()  &&  !ds.GetWidths().empty()  &&  ds.GetWidths().front() == 3  &&
                 ds.IsSetStrands()  &&  !ds.GetStrands().empty()  &&
                 ds.GetStrands().front() == eNa_strand_minus);
            try {
                mixes[size_t(g)]->Add(ds, translated ? CAlnMix::fForceTranslation
                                                     : CAlnMix::fKeepInputRows);
            } catch (const CException&) {
                // The rest of this alignment is left out of the mix.
            }
        }
        mixes[size_t(g)]->Merge(0x188);
        // Only groups with members are counted. The frame headings are written if there are at
        // least two of them.
        ++used;
    }
    out << "\n";
    for (int g = 0; g < 6; ++g) {
        if (groups[size_t(g)].Get().empty()) {
            continue;
        }
        try {
            CRef<CAlnVec> vec(new CAlnVec(mixes[size_t(g)]->GetDenseg(), m_Scope));
            vec->SetAaCodingChoice(CSeq_data::e_Vorneaa);
            std::vector<int> codes(size_t(vec->GetRowCount()), m_SubjectGeneticCode);
            codes[0] = m_QueryGeneticCode;
            vec->SetRowGenCodes(codes);
            // The row methods read the alignment through m_AlnVec, so it must name this group's
            // vector before x_DisplayAlnvec runs. It is cleared on both ways out, because the
            // vector belongs to this block.
            m_AlnVec = vec.GetPointer();
            if (used > 1) {
                out << "For reading frame " << kFrameLabels[g] << " of query sequence:\n\n";
            }
            x_DisplayAlnvec(out);
            m_AlnVec = nullptr;
        } catch (const CException&) {
            m_AlnVec = nullptr;
        }
    }
}

void CDisplaySeqalign::x_DisplayAlnvec(std::ostream& out)
{
    CRef<SAlnRowInfo> rows(x_PrepareRowData());
    x_DisplayRowData(rows.GetPointer(), out);
}

// Prepares and writes one HSP. The order matters: m_AlnVec first, as all later steps read it, then
// the rows, then the identity counts, which need the row texts, and only then the output, which
// changes those texts.
void CDisplaySeqalign::x_DisplayAlnvecInfo(std::ostream& out, SAlnInfo* aln_vec_info,
                                           bool show_defline)
{
    m_AlnVec = aln_vec_info->alnVec.GetPointer();
    x_PrepareDynamicFeatureInfo(aln_vec_info);
    CRef<SAlnRowInfo> rows(x_PrepareRowData());
    aln_vec_info->rowInfo = rows.GetPointer();
    // This stores the middle line and the flag for coloured mismatches in the rows, so it has to
    // precede the output.
    if (m_ViewOptions & (eAlignInfo | eMiddleLine)) {
        x_PrepareIdentityInfo(aln_vec_info);
    }
    if (m_Templates) {
        x_ShowAlnvecInfoTemplate(out, aln_vec_info, show_defline);
    } else {
        x_ShowAlnvecInfo(out, aln_vec_info, show_defline);
    }
    // rowInfo is a plain pointer to an object that is released when this method returns, so it
    // must not be left set.
    aln_vec_info->rowInfo = nullptr;
    out << "\n";
}

// Writes one HSP without templates: the subject header if asked for, then the score and identity
// lines, then the rows.
void CDisplaySeqalign::x_ShowAlnvecInfo(std::ostream& out, SAlnInfo* aln_vec_info,
                                        bool show_defline)
{
    bool shown = false;
    if (show_defline) {
        if (m_ViewOptions & eAlignInfo) {
            // In two-sequence mode the definition line and the gene information are left out, but
            // the anchor below is still written.
            if ( !(m_ViewOptions & eTwoSeqMode) ) {
                const CBioseq_Handle subject = m_AlnVec->GetBioseqHandle(1);
                out << x_PrintDefLine(subject, aln_vec_info)
                    << x_DisplayGeneInfo(subject, aln_vec_info);
            }
            const int two_seq = eHtmlView | eAlignInfo | eTwoSeqLink;
            // All three options have to be set, hence the comparison with the whole mask instead
            // of a test for any bit.
            if ((m_ViewOptions & two_seq) == two_seq) {
                x_DisplayTv2SeqLink(out);
            }
            out << "\n";
            x_DisplayMpvAnchor(out, aln_vec_info);
        }
        shown = true;
    }
    x_DisplaySingleAlignParams(out, aln_vec_info, shown);
    x_DisplayRowData(aln_vec_info->rowInfo, out);
}

// Chooses the text in front of a row. With generic ids row 0 is "Query" and, in the pairwise view,
// any other row is "Sbjct". In the query-anchored view the subject rows keep their real ids, as
// they could not be told apart otherwise.
std::string CDisplaySeqalign::x_FillSeqid(int row)
{
    if ((m_ViewOptions & eGenericRowIds)  &&  row == 0) {
        return kQueryLabel;
    }
    if ((m_ViewOptions & eGenericRowIds)  &&  !(m_ViewOptions & eQueryAnchored)) {
        return kSubjectLabel;
    }
    const std::list<CRef<CSeq_id>> ids = SequenceIds(m_AlnVec->GetBioseqHandle(row));
    const std::string label = CAlignFormatUtil::GetLabel(CConstRef<CSeq_id>(BestIdByWorstRank(ids)));
    if ( !(m_ViewOptions & eShowGi) ) {
        return label;
    }
    const CSeq_id& id = m_AlnVec->GetSeqId(row);
    TGi gi = id.IsGi() ? id.GetGi() : 0;
    // The alignment may name the row by another kind of id, so the gi is then looked for among all
    // ids of the sequence. Without one the label is used.
    if (gi <= 0) {
        gi = CAlignFormatUtil::GetGiForSeqIdList(ids);
    }
    return gi > 0 ? NStr::IntToString(gi) : label;
}

// Turns masks given in sequence positions into ranges of alignment columns. Each mask is attached
// to the first row that has its id and overlaps it, and a null list adds nothing.
void CDisplaySeqalign::x_FillLocList(std::list<CRef<SAlnSeqlocInfo>>& loc_list,
                                     const std::list<CRef<CSeqLocInfo>>* masks)
{
    if ( !masks ) {
        return;
    }
    for (const CRef<CSeqLocInfo>& mask : *masks) {
        const CSeq_interval& interval = mask->GetInterval();
        for (CAlnVec::TNumrow row = 0; row < m_AlnVec->GetRowCount(); ++row) {
            if (m_AlnVec->GetSeqId(row).Compare(interval.GetId()) != CSeq_id::eSeqIdMatch_Yes) {
                continue;
            }
            const TSignedSeqPos first = m_AlnVec->GetSeqStart(row);
            const TSignedSeqPos last = m_AlnVec->GetSeqStop(row);
            const TSignedSeqPos from = TSignedSeqPos(interval.GetFrom());
            const TSignedSeqPos to = TSignedSeqPos(interval.GetTo());
            // The mask must share at least one residue with the row. For a row over 10 to 59 and a
            // mask over 50 to 80, 50 is below 60, so the mask is kept.
            if ( !(std::max(first, from) < std::min(last + 1, to + 1)) ) {
                continue;
            }
            const bool plus = m_AlnVec->IsRowPlusStrand(row);
            // On the minus strand positions fall as columns rise, so the mask's upper end gives
            // the first column. Only an overlap was tested, so an end may lie outside the row; the
            // search arguments are there for such positions.
            TSignedSeqPos start = m_AlnVec->GetAlnPosFromSeqPos(
                row, TSeqPos(plus ? from : to), IAlnExplorer::eSearchBackward, true);
            TSignedSeqPos stop = m_AlnVec->GetAlnPosFromSeqPos(
                row, TSeqPos(plus ? to : from), IAlnExplorer::eSearchBackward, true);
            CRef<SAlnSeqlocInfo> info(new SAlnSeqlocInfo);
            info->seqloc.Reset(mask.GetPointer());
            // Ranges of columns are half open in this code, so the last masked column is stop.
            info->alnRange = CRange<TSignedSeqPos>(start, stop + 1);
            loc_list.push_back(info);
            break;
        }
    }
}

// Collects all that is needed to write the rows: texts, positions per line block, ids, widths,
// masks, frames and features. The result is a new object without an owner that the callers hold in
// a CRef. The lists of line positions are used up as the line blocks are written, so the result
// serves one output only.
CDisplaySeqalign::SAlnRowInfo* CDisplaySeqalign::x_PrepareRowData(void)
{
    const int rows = int(m_AlnVec->GetRowCount());
    // With the query as anchor, residues of other rows that stand against a gap in the query come
    // back as inserts instead of columns. x_DisplayInsertsForQueryAnchored writes them under the
    // row.
    if (m_ViewOptions & eQueryInserts) {
        m_AlnVec->SetAnchor(0);
    }
    // The gap and end characters must be set before the row strings are fetched below, since they
    // become part of the texts.
    m_AlnVec->SetGapCharacter('-');
    m_AlnVec->SetEndCharacter((m_ViewOptions & eEndGapDashes) ? '-' : ' ');

    SAlnRowInfo* info = new SAlnRowInfo;
    info->rowText.resize(size_t(rows));
    info->lineStarts.resize(size_t(rows));
    info->lineStops.resize(size_t(rows));
    info->insertSeqStarts.resize(size_t(rows));
    info->insertAlnStarts.resize(size_t(rows));
    info->insertLengths.resize(size_t(rows));
    info->rowIds.resize(size_t(rows));
    info->rowRanges.resize(size_t(rows));
    info->rowFrames.assign(size_t(rows), 0);
    info->rowTaxIds.assign(size_t(rows), 0);
    info->rowMasks.resize(size_t(rows));

    x_FillLocList(info->rowMasks[0], m_QueryMasks);
    for (int r = 1; r < rows; ++r) {
        // Looking up a subject that has no masks adds an empty list under its id, so the address
        // passed on is not null.
        x_FillLocList(info->rowMasks[size_t(r)],
                      &m_SubjectMasks[SSeqIdKey(m_AlnVec->GetSeqId(r))]);
    }
    std::string service = NStr::TruncateSpaces(m_ServiceType);
    // The service name is compared trimmed and in lower case. The mavrel names ask for taxonomy
    // ids only without templates, the gsfasta names in either mode.
    NStr::ToLower(service);
    const bool all_taxids = ((service == "mavrel"  ||  service == "mavrel_prev")  &&
                             !m_Templates)  ||
                            service == "gsfasta"  ||  service == "gsfasta_prev";
    for (int r = 0; r < rows; ++r) {
        const size_t i = size_t(r);
        const CSeq_id& row_id = m_AlnVec->GetSeqId(r);
        if (all_taxids  ||  ((m_ViewOptions & eHtmlView)  &&  r >= 1  &&  row_id.IsLocal())) {
            info->rowTaxIds[i] = CAlignFormatUtil::GetTaxidForSeqid(row_id, m_Scope);
        }
        info->rowRanges[i] =
            CRange<int>(m_AlnVec->GetSeqAlnStart(r), m_AlnVec->GetSeqAlnStop(r) + 1);
        // Only rows of width 3 are translated and get a frame. Frame 0 marks an untranslated row,
        // and the masks are matched against this value later.
        if (m_AlnVec->GetRowWidth(r) == 3) {
            info->rowFrames[i] =
                m_AlnVec->IsRowPlusStrand(r)
                    ? s_GetFrame(int(m_AlnVec->GetSeqStart(r)), eNa_strand_plus, row_id, m_Scope)
                    : s_GetFrame(int(m_AlnVec->GetSeqStop(r)), eNa_strand_minus, row_id,
                                 m_Scope);
        }
        // One call delivers the text of the whole row, its inserts, and a start and stop position
        // for each line block. The line length given here must be the one used when the blocks are
        // written.
        m_AlnVec->GetWholeAlnSeqString(r, info->rowText[i], &info->insertAlnStarts[i],
                                       &info->insertSeqStarts[i], &info->insertLengths[i],
                                       (unsigned int)m_LineLength, &info->lineStarts[i],
                                       &info->lineStops[i]);
        info->rowIds[i] = x_FillSeqid(r);
        info->idWidth = std::max(info->idWidth, info->rowIds[i].size());
        const long largest = std::max(m_AlnVec->GetSeqStart(r), m_AlnVec->GetSeqStop(r));
        info->coordWidth = std::max(info->coordWidth, s_Digits(largest));
    }
    // The statistics and property columns of the query-anchored view.
    const bool columns = (m_ViewOptions & eQueryAnchored)  &&  x_IsUntranslated();
    if (rows > 1) {
        // These columns describe subjects only, so entry 0 belongs to row 1 and row r is found at
        // r - 1.
        info->rowMatches.assign(size_t(rows - 1), 0);
        info->rowAlignLengths.assign(size_t(rows - 1), 0);
        info->rowPercentIdentity.assign(size_t(rows - 1), 0.0);
        info->rowStatsText.assign(size_t(rows - 1), std::string());
        info->rowPropertyLabels.assign(size_t(rows - 1), std::string());
    }
    for (int r = 1; columns  &&  r < rows; ++r) {
        const size_t k = size_t(r - 1);
        if (m_ViewOptions & eAlignStatsColumn) {
            int match = 0, length = 0;
            s_CalculateIdentity(info->rowText[0], info->rowText[size_t(r)], '-', match, length);
            info->rowMatches[k] = match;
            info->rowAlignLengths[k] = length;
            // Two identities in three columns give "66.7% (2/3)". A row without aligned columns
            // gets "0", which avoids a division by zero.
            if (length >= 1) {
                info->rowPercentIdentity[k] = double(match) / length * 100;
                char percent[32];
                std::snprintf(percent, sizeof(percent), "%.1f", info->rowPercentIdentity[k]);
                info->rowStatsText[k] = std::string(percent) + "% (" + NStr::IntToString(match) +
                                        "/" + NStr::IntToString(length) + ")";
            } else {
                info->rowStatsText[k] = "0";
            }
            info->statsWidth = std::max(info->statsWidth, int(info->rowStatsText[k].size()));
        }
        if (m_ViewOptions & eSeqPropertyLabels) {
            // Subject row r takes the r-th label of the caller's list.
            if (k < m_SeqPropertyLabels.size()) {
                info->rowPropertyLabels[k] = *std::next(m_SeqPropertyLabels.begin(), long(k));
            }
            info->propertyLabelWidth =
                std::max(info->propertyLabelWidth, int(info->rowPropertyLabels[k].size()));
        }
    }
    const int aln_stop = m_AlnVec->GetAlnStop();
    // This call sets up the feature lists anew for all rows, so it has to come before the domain
    // and translation steps, which append to them.
    x_GetQueryFeatureList(rows, aln_stop, info->rowFeatures);
    if (m_DomainList  &&  !m_DomainList->empty()) {
        x_GetDomainInfo(rows, aln_stop, info->rowFeatures);
    }
    // Translations and annotated features of nucleotide rows.
    for (int r = 0; r < rows  &&  !s_IsProtein(m_AlignKind); ++r) {
        // Only the first subject row is translated here, and only if it is not already shown as a
        // translation.
        if (r == 1  &&  (m_ViewOptions & eLocalSeqTranslation)  &&
            m_AlnVec->GetRowWidth(1) != 3) {
            x_AddTranslationForLocalSeq(info->rowFeatures, info->rowText);
        }
        if (m_ViewOptions & (eCdsFeatures | eGeneFeatures)) {
            x_AddAnnotatedFeatureLines(info, r);
        }
    }
    // Feature lines share the id column with the rows, so the column must also be wide enough for
    // the longest feature id.
    for (const std::list<CRef<SAlnFeatureInfo>>& features : info->rowFeatures) {
        for (const CRef<SAlnFeatureInfo>& feature : features) {
            info->idWidth = std::max(info->idWidth, feature->feature->featureId.size());
        }
        info->maxFeatureCount = std::max(info->maxFeatureCount, int(features.size()));
    }
    info->rowCount = rows;
    return info;
}

// Completes one feature line. Text handed in is used as it is; otherwise a line of blanks is made
// with the feature character in its columns. Columns 2 to 4 with a last column of 6 give seven
// characters, of which the third to the fifth are marked.
void CDisplaySeqalign::x_SetFeatureInfo(CRef<SAlnFeatureInfo> featInfo, const CSeq_loc& seqloc,
                                        int alnFrom, int alnTo, int alnStop,
                                        char featureChar, std::string featureId,
                                        std::string& lineText) const
{
    CRef<FeatureInfo> feature(new FeatureInfo);
    feature->seqloc.Reset(&seqloc);
    feature->featureChar = featureChar;
    feature->featureId = featureId;
    if ( !lineText.empty() ) {
        featInfo->featureString = lineText;
    } else {
        featInfo->featureString.assign(size_t(alnStop + 1), ' ');
        // The loop is held within the line, so a range that reaches past either end marks only the
        // columns that exist.
        for (int col = std::max(alnFrom, 0); col <= alnTo  &&  col <= alnStop; ++col) {
            featInfo->featureString[size_t(col)] = featureChar;
        }
    }
    featInfo->alnRange = CRange<TSignedSeqPos>(alnFrom, alnTo + 1);
    featInfo->feature = feature;
}

// Builds the feature lines for the caller's external features. A feature goes to each row that
// carries its id, not only to the query, and despite the name subject rows can have them.
void CDisplaySeqalign::x_GetQueryFeatureList(
    int row_num, int aln_stop, std::vector<std::list<CRef<SAlnFeatureInfo>>>& features) const
{
    features.assign(size_t(row_num), std::list<CRef<SAlnFeatureInfo>>());
    if ( !m_ExternalFeatures ) {
        return;
    }
    for (const FeatureInfo* feature : *m_ExternalFeatures) {
        const CSeq_interval& interval = feature->seqloc->GetInt();
        for (int r = 0; r < row_num; ++r) {
            if (interval.GetId().Compare(m_AlnVec->GetSeqId(r)) != CSeq_id::eSeqIdMatch_Yes) {
                continue;
            }
            const TSeqPos from = std::max(interval.GetFrom(), TSeqPos(m_AlnVec->GetSeqStart(r)));
            const TSeqPos to = std::min(interval.GetTo(), TSeqPos(m_AlnVec->GetSeqStop(r)));
            int first = int(m_AlnVec->GetAlnPosFromSeqPos(r, from));
            int last = int(m_AlnVec->GetAlnPosFromSeqPos(r, to));
            // On a minus strand row the lower position has the higher column, so the ends are
            // swapped to run from left to right.
            if ( !m_AlnVec->IsRowPlusStrand(r) ) {
                std::swap(first, last);
            }
            if (last < first) {
                continue;
            }
            CRef<SAlnFeatureInfo> line(new SAlnFeatureInfo);
            std::string no_text;
            x_SetFeatureInfo(line, *feature->seqloc, first, last, aln_stop, feature->featureChar,
                             feature->featureId, no_text);
            features[size_t(r)].push_back(line);
        }
    }
}

// Draws the query's domains into one text line and adds it to the features of row 0. Only domains
// on the query's own id are used, and only if the query is shown on the plus strand.
void CDisplaySeqalign::x_GetDomainInfo(
    int, int aln_stop, std::vector<std::list<CRef<SAlnFeatureInfo>>>& features) const
{
    std::string line(size_t(aln_stop + 1), ' ');
    // With this start value the minimum taken further down has no effect on the first domain,
    // which therefore begins at its own column.
    int previous_end = aln_stop;
    const TSeqPos query_start = TSeqPos(m_AlnVec->GetSeqStart(0));
    const TSeqPos query_stop = TSeqPos(m_AlnVec->GetSeqStop(0));
    CConstRef<CSeq_id> first_id;
    for (const CRef<DomainInfo>& domain : *m_DomainList) {
        const CSeq_interval& interval = domain->seqloc->GetInt();
        if (interval.GetId().Compare(m_AlnVec->GetSeqId(0)) != CSeq_id::eSeqIdMatch_Yes  ||
            !m_AlnVec->IsRowPlusStrand(0)) {
            continue;
        }
        if ( !first_id ) {
            first_id.Reset(&interval.GetId());
        }
        const TSeqPos s = std::max(query_start, interval.GetFrom());
        const TSeqPos e = std::min(interval.GetTo(), query_stop);
        // a domain outside the aligned part of the query has no columns
        if (s > e) {
            continue;
        }
        int c1 = int(m_AlnVec->GetAlnPosFromSeqPos(0, s));
        // If the residue before the domain is more than one column away, the query has a gap just
        // in front of it. The domain's start on the subject then decides which column in that gap
        // it begins at. The end is treated the same way.
        if (s > 0  &&  domain->isSubjectStartValid  &&
            int(m_AlnVec->GetAlnPosFromSeqPos(0, s - 1)) < c1 - 1) {
            c1 = int(m_AlnVec->GetAlnPosFromSeqPos(1, domain->subjectSeqloc->GetInt().GetFrom()));
        }
        int c2 = int(m_AlnVec->GetAlnPosFromSeqPos(0, e));
        if (e < query_stop  &&  domain->isSubjectStopValid  &&
            int(m_AlnVec->GetAlnPosFromSeqPos(0, e + 1)) > c2 + 1) {
            c2 = int(m_AlnVec->GetAlnPosFromSeqPos(1, domain->subjectSeqloc->GetInt().GetTo()));
        }
        // A gap after the previous domain is closed.
        const int start = std::min(c1, previous_end + 1);
        if (c2 < start) {
            return;
        }
        const size_t length = size_t(c2 - start + 1);
        std::string piece(length, ' ');
        // Below three columns there is no room for both brackets and a character between them, so
        // the piece stays blank.
        if (length >= 3) {
            piece.assign(length, '-');
            piece.front() = '<';
            piece.back() = '>';
            const std::string& name = domain->domainName;
            // The name is centred but never covers a bracket. In 8 columns a name of 6 letters
            // starts at max(1, 4 - 3) = 1 and just fits. In 6 columns only its first 4 letters are
            // written.
            const size_t at = std::max<long>(1, long(length / 2) - long(name.size() / 2));
            for (size_t i = 0; i < name.size()  &&  at + i + 1 < length; ++i) {
                piece[at + i] = name[i];
            }
        }
        // Both lengths are cut to what is left of the line, so the line keeps its width of
        // aln_stop + 1.
        line.replace(size_t(start), std::min(length, line.size() - size_t(start)), piece, 0,
                     std::min(length, line.size() - size_t(start)));
        previous_end = c2;
    }
    if ( !first_id ) {
        return;
    }
    CRef<CSeq_loc> whole(new CSeq_loc);
    // The location carries the query's id, but its range is given in alignment columns, as the
    // line spans the whole alignment.
    whole->SetInt().SetId().Assign(*first_id);
    whole->SetInt().SetFrom(0);
    whole->SetInt().SetTo(TSeqPos(aln_stop));
    CRef<SAlnFeatureInfo> feature(new SAlnFeatureInfo);
    x_SetFeatureInfo(feature, *whole, 0, aln_stop, aln_stop, ' ', " ", line);
    features[0].push_back(feature);
}

// Compares two row texts column by column, counts identities and positives, and builds the middle
// line. Positives do not include the identities, so users of the counts add the two. For "MKV"
// against "MRL" with BLOSUM62 there are 1 match and 2 positives, and the middle line is "M++".
void CDisplaySeqalign::x_FillIdentityInfo(const std::string& sequence_standard,
                                          const std::string& sequence, int& match,
                                          int& positive, std::string& middle_line)
{
    match = 0;
    positive = 0;
    const bool middle = (m_ViewOptions & eMiddleLine) != 0;
    if (middle) {
        // The copy only gives the middle line its length; each compared column is overwritten
        // below.
        middle_line = sequence;
    }
    const bool bars = m_MiddleLineStyle == eMiddleLineBars;
    const size_t columns = std::min(sequence_standard.size(), sequence.size());
    for (size_t i = 0; i < columns; ++i) {
        const unsigned char q = static_cast<unsigned char>(sequence_standard[i]);
        const unsigned char s = static_cast<unsigned char>(sequence[i]);
        if (q == s) {
            ++match;
            if (middle) {
                middle_line[i] = bars ? '|' : char(q);
            }
        } else if (s_IsProtein(m_AlignKind)  &&  m_ScoreMatrix->GetRows() > 0  &&
                   q < m_ScoreMatrix->GetRows()  &&  s < m_ScoreMatrix->GetCols()  &&
                   (*m_ScoreMatrix)(q, s) > 0) {
            ++positive;
            if (middle) {
                // In the bar style only identities are marked, so a positive stays blank although
                // it is counted.
                middle_line[i] = bars ? ' ' : '+';
            }
        } else if (middle) {
            middle_line[i] = ' ';
        }
    }
}

// Counts gap columns over all rows, within the part of the alignment that the query covers. Gaps
// in the query and in the subject are added up in one number.
int CDisplaySeqalign::x_GetNumGaps(void)
{
    int gaps = 0;
    const CRange<int> span(m_AlnVec->GetSeqAlnStart(0), m_AlnVec->GetSeqAlnStop(0) + 1);
    for (CAlnVec::TNumrow row = 0; row < m_AlnVec->GetRowCount(); ++row) {
        CRef<CAlnMap::CAlnChunkVec> chunks = m_AlnVec->GetAlnChunks(
            row, span, CAlnMap::fChunkSkipUnalignedGaps | CAlnMap::fChunkSkipInserts);
        for (int i = 0; i < chunks->size(); ++i) {
            CConstRef<CAlnMap::CAlnChunk> chunk = (*chunks)[i];
            if (chunk->IsChunkGap()) {
                // Both ends of a chunk's span belong to it, so a gap from column 5 to column 7
                // counts 3.
                gaps += chunk->GetAlnSpan().GetTo() - chunk->GetAlnSpan().GetFrom() + 1;
            }
        }
    }
    return gaps;
}

// Compares rows 0 and 1 and stores the counts in the HSP's information and the middle line in its
// rows. The percentage and the gaps are worked out only for the score lines, so a view with just
// the middle line keeps them at 0.
void CDisplaySeqalign::x_PrepareIdentityInfo(SAlnInfo* aln_vec_info)
{
    const int length = m_AlnVec->GetAlnStop() + 1;
    aln_vec_info->match = aln_vec_info->positive = aln_vec_info->gap = 0;
    aln_vec_info->identity = 0;
    SAlnRowInfo* rows = aln_vec_info->rowInfo;
    x_FillIdentityInfo(rows->rowText[0], rows->rowText[1], aln_vec_info->match,
                       aln_vec_info->positive, rows->middleLine);
    if (m_ViewOptions & eAlignInfo) {
        aln_vec_info->identity = CAlignFormatUtil::GetPercentMatch(aln_vec_info->match, length);
        // With an identity of 100 percent the mismatch colouring is switched off for the HSP.
        if (aln_vec_info->identity < 100  &&  (m_ViewOptions & eColorMismatches)) {
            rows->colourMismatches = true;
        }
        aln_vec_info->gap = x_GetNumGaps();
    }
}

// Returns the subject header as text: one title line per accepted definition line, then the
// sequence length. It also advances m_CurrentAlign and sets the idLabel that the sort links of
// this HSP use.
std::string CDisplaySeqalign::x_PrintDefLine(const CBioseq_Handle& bsp_handle,
                                             SAlnInfo* aln_vec_info)
{
    std::ostringstream out;
    ++m_CurrentAlign;
    CConstRef<CBioseq> bioseq = bsp_handle.GetBioseqCore();
    CConstRef<CTovin_def_line_set> deflines =
        bioseq ? CAlignFormatUtil::GetStoredDeflines(*bioseq) : CConstRef<CTovin_def_line_set>();
    const bool show_gi = (m_ViewOptions & eShowGi) != 0;
    const bool html = (m_ViewOptions & eHtmlView) != 0;
    // Writes one id in the form the options ask for. A gi prefix is added only if the id is not a
    // gi itself, which would show the number twice.
    auto write_id = [&](const CSeq_id& id, TGi gi, bool hide_subject_ids) {
        if (show_gi  &&  gi > 0  &&  !id.IsGi()) {
            out << "gi|" << gi << "|";
        }
        const std::string fasta = id.AsFastaString();
        // Ordinal database ids are not shown. Generated subject ids are hidden only if the caller
        // asks for it, which is the case for subjects without definition lines.
        if (fasta.find("gnl|TV_ORD_ID") != std::string::npos  ||
            (hide_subject_ids  &&  fasta.find("lcl|Subject_") != std::string::npos)) {
            return;
        }
        std::string text;
        if (fasta.compare(0, 4, "lcl|") == 0) {
            text = CAlignFormatUtil::GetLabel(CConstRef<CSeq_id>(&id));
        } else if (m_UseLongIds  ||  (show_gi  &&  gi > 0)) {
            text = fasta;
        } else {
            text = CAlignFormatUtil::GetBareId(id);
        }
        out << (html ? CHTMLHelper::HTMLEncode(text) : text);
    };
    // In HTML the id is a link, and the header an anchor named by the gi or
    // the id.
    auto close_link = [&](const SAlnDispParams& params) {
        if ( !params.idUrl.empty() ) {
            out << "</a>";
        }
        out << "<a name="
            << CAlignFormatUtil::AnchorName(params.gi != 0 ? NStr::IntToString(params.gi)
                                                           : params.seqId->GetSeqIdString(false))
            << "></a>";
        // Also an element id and a fragment link inside quoted attributes.
        aln_vec_info->idLabel = CAlignFormatUtil::AnchorName(
            params.gi != 0 ? NStr::IntToString(params.gi) : params.label);
    };
    auto write_title = [&](const std::string& title) {
        if ( !title.empty() ) {
            s_WrapDeflineTitle(html ? CHTMLHelper::HTMLEncode(title) : title, out);
        }
    };

    // Without stored definition lines the header has a single title made from the sequence itself,
    // and here the id may be missing.
    if ( !deflines  ||  deflines->Get().empty() ) {
        CRef<SAlnDispParams> params(x_FillAlnDispParams(bsp_handle));
        out << ">";
        if (params->seqId) {
            out << x_SubjectCheckbox(params->gi > 0 ? NStr::IntToString(params->gi)
                                                    : params->label);
            if (html) {
                out << params->idUrl;
            }
            write_id(*params->seqId, params->gi, true);
            if (html) {
                close_link(*params);
            }
        }
        out << " ";
        write_title(params->title);
        out << "\n";
    } else {
        // With an id filter the size of the filter stands for the number of titles, since lines
        // outside it are not shown.
        const size_t titles = aln_vec_info->useThisSeqIds.empty()
                                  ? deflines->Get().size()
                                  : aln_vec_info->useThisSeqIds.size();
        bool box_open = false;
        int shown = 0;
        TGi first_gi = 0;
        for (const CRef<CTovin_def_line>& line : deflines->Get()) {
            // A line without a usable id is passed over, because the code below dereferences its
            // seqId without a further test.
            if ( !BestIdByWorstRank(line->GetSeqid()) ) {
                continue;
            }
            CRef<SAlnDispParams> params(
                x_FillAlnDispParams(line, bsp_handle, aln_vec_info->useThisSeqIds, first_gi));
            if ( !params ) {
                continue;
            }
            ++shown;
            if (shown == 1) {
                out << ">";
                // The first shown line's gi is passed on to the parameters of the lines after it.
                first_gi = params->gi;
                out << x_SubjectCheckbox(params->gi > 0 ? NStr::IntToString(params->gi)
                                                        : params->label);
            } else {
                out << " ";
                // From 9 titles on, three stay visible and the others go into a hidden box. For 10
                // titles the link announces 7 more. The link and the box are both named by the
                // idLabel that the third title has just set.
                if (html  &&  titles > 8  &&  shown == 4) {
                    out << "<a href=\"#\" title=\"Other sequence titles\"  "
                           "onmouseover=\"showInfo(this)\" class=\"resArrowLinkW mdl hiding\" "
                           "id=\""
                        << aln_vec_info->idLabel << "\">" << titles - 3
                        << " more sequence titles" << "</a>" << "\n"
                        << " <div id=\"" << "info_" << aln_vec_info->idLabel
                        << "\" class=\"helpbox mdlbox hidden\">";
                    box_open = true;
                }
            }
            if (html) {
                out << params->idUrl;
            }
            write_id(*params->seqId, params->gi, false);
            if (html) {
                close_link(*params);
                if (m_ViewOptions & eLinkouts) {
                    out << " " << params->linkouts << params->downloadUrl;
                }
            }
            out << " ";
            write_title(params->title);
            out << "\n";
        }
        // The box is opened only when a fourth title is reached, so its closing element depends on
        // that having happened.
        if (box_open) {
            out << "</div>";
        }
    }
    out << kLengthLabel << bsp_handle.GetBioseqLength() << "\n";
    return out.str();
}

// The retrieval check box of a subject header, or nothing.
std::string CDisplaySeqalign::x_SubjectCheckbox(const std::string& id_label) const
{
    if ( !x_RetrievalFormShown() ) {
        return std::string();
    }
    std::string box = CAlignFormatUtil::MapTemplate(kSubjectCheckboxTmpl, "queryNumber",
                                                    Int8(m_QueryNumber));
    // The label may come from sequence data and stands inside an attribute, so it is encoded.
    return CAlignFormatUtil::MapTemplate(box, "id_lbl", CHTMLHelper::HTMLEncode(id_label));
}

// Writes the score line in one of three forms: the plain score of a global alignment, the raw
// score alone, or bit score, raw score and expect value with the number of summed HSPs and the
// adjustment method.
void CDisplaySeqalign::x_DisplayAlignInfo(std::ostream& out, SAlnInfo* aln_vec_info)
{
    // The type of the first alignment in the caller's set decides for all of them.
    const CSeq_align& first = *m_AlignSet->Get().front();
    if (first.IsSetType()  &&  first.GetType() == CSeq_align::eType_global) {
        out << " NW Score = " << aln_vec_info->score << "\n";
        return;
    }
    if (m_ViewOptions & eRawScoreOnly) {
        out << " Score = " << aln_vec_info->score << "\n" << "\n";
        return;
    }
    std::string evalue, bits, total, raw;
    CAlignFormatUtil::GetScoreString(aln_vec_info->evalue, aln_vec_info->bits, 0, 0, evalue,
                                     bits, total, raw);
    out << " Score = " << bits << " " << "bits (" << aln_vec_info->score << ")," << "  "
        << "Expect";
    if (aln_vec_info->sumN > 0) {
        out << "(" << aln_vec_info->sumN << ")";
    }
    out << " = " << evalue;
    if (aln_vec_info->compAdjMethod == 1) {
        out << ", Method: Composition-based stats.";
    } else if (aln_vec_info->compAdjMethod == 2) {
        out << ", Method: Compositional matrix adjust.";
    }
    out << "\n";
}

// Writes the lines between the header and the rows: sort links, features, score, identities, gaps,
// strands and frames. The counts must already be filled in by x_PrepareIdentityInfo.
void CDisplaySeqalign::x_DisplaySingleAlignParams(std::ostream& out, SAlnInfo* aln_vec_info,
                                                  bool show_defline)
{
    if (m_ViewOptions & eAlignInfo) {
        if (show_defline  &&  (m_ViewOptions & eHtmlView)) {
            const SAlnLinksParams& params =
                m_LinksParams[m_AlnVec->GetSeqId(1).GetSeqIdString(false)];
            // Sort links appear once per subject, under its header, and only if it has more than
            // one HSP.
            if (params.hspCount > 1  &&  (m_ViewOptions & eSortControls)) {
                x_DisplayAlignSortInfo(out, aln_vec_info->idLabel);
            }
        }
        if ( !aln_vec_info->dynFeatures.empty()  ||  aln_vec_info->featureBefore  ||
             aln_vec_info->featureAfter ) {
            x_PrintDynamicFeatures(out, aln_vec_info);
        }
        x_DisplayAlignInfo(out, aln_vec_info);
    }
    if ( !(m_ViewOptions & (eMiddleLine | eAlignInfo)) ) {
        return;
    }
    const int length = m_AlnVec->GetAlnStop() + 1;
    out << " Identities = " << aln_vec_info->match << "/" << length << " ("
        << aln_vec_info->identity << "%" << ")";
    if (s_IsProtein(m_AlignKind)) {
        // The stored positives leave out the identities, so 40 matches and 15 positives are
        // reported as 55.
        const int positives = aln_vec_info->match + aln_vec_info->positive;
        out << ", Positives = " << positives << "/" << length << " ("
            << CAlignFormatUtil::GetPercentMatch(positives, length) << "%" << ")";
    }
    out << ", Gaps = " << aln_vec_info->gap << "/" << length << " ("
        << CAlignFormatUtil::GetPercentMatch(aln_vec_info->gap, length) << "%" << ")" << "\n";
    if ( !s_IsProtein(m_AlignKind) ) {
        out << " Strand=" << (m_AlnVec->IsRowPlusStrand(0) ? "Plus" : "Minus") << "/"
            << (m_AlnVec->IsRowPlusStrand(1) ? "Plus" : "Minus") << "\n";
    }
    const int qframe = aln_vec_info->rowInfo->rowFrames[0];
    const int sframe = aln_vec_info->rowInfo->rowFrames[1];
    auto signed_frame = [](int frame) {
        return (frame > 0 ? "+" : "") + NStr::IntToString(frame);
    };
    if (qframe != 0  &&  sframe != 0) {
        out << " Frame = " << signed_frame(qframe) << "/" << signed_frame(sframe) << "\n";
    } else if (qframe != 0  ||  sframe != 0) {
        out << " Frame = " << signed_frame(qframe != 0 ? qframe : sframe) << "\n";
    }
    out << "\n";
}

// Tells whether neither of the first two rows has width 3. Segments without widths count as
// untranslated. The extra columns of the query-anchored view depend on it.
bool CDisplaySeqalign::x_IsUntranslated(void) const
{
    const CDense_seg& ds = m_AlnVec->GetDenseg();
    if ( !ds.IsSetWidths()  ||  ds.GetWidths().empty() ) {
        return true;
    }
    const CDense_seg::TWidths& widths = ds.GetWidths();
    return widths[0] != 3  &&  (widths.size() < 2  ||  widths[1] != 3);
}

// The blanks the statistics and property columns take in front of a row.
int CDisplaySeqalign::x_LabelColumnsWidth(const SAlnRowInfo* alnRoInfo) const
{
    // The 2 is the space behind each column, the same as the padding written with the row ids.
    // Both flags are set by x_DisplayRowData, so the width is valid only once that has run.
    return (alnRoInfo->showStats ? alnRoInfo->statsWidth + 2 : 0) +
           (alnRoInfo->showPropertyLabels ? alnRoInfo->propertyLabelWidth + 2 : 0);
}

std::string CDisplaySeqalign::x_DisplayRowData(SAlnRowInfo* alnRoInfo)
{
    std::ostringstream out;
    CDisplaySeqalign::x_DisplayRowData(alnRoInfo, out);
    return out.str();
}

// Writes all rows in blocks of m_LineLength columns. A last column of 149 and a line length of 60
// give blocks starting at 0, 60 and 120.
void CDisplaySeqalign::x_DisplayRowData(SAlnRowInfo* alnRoInfo, std::ostream& out)
{
    const int last = m_AlnVec->GetAlnStop();
    const bool anchored = (m_ViewOptions & eQueryAnchored)  &&  x_IsUntranslated();
    alnRoInfo->showStats = anchored  &&  (m_ViewOptions & eAlignStatsColumn);
    alnRoInfo->showPropertyLabels = anchored  &&  (m_ViewOptions & eSeqPropertyLabels);
    // Keeps for each row the stop position it printed last, which lets the next block recognise a
    // line that adds no residue.
    std::vector<int> prev_stop(size_t(alnRoInfo->rowCount), 0);
    for (int start = 0; start <= last; start += int(m_LineLength)) {
        x_DisplayRowDataSet(alnRoInfo, start, prev_stop, out);
    }
}

// Writes one block: the query with its features, then each subject that has columns in it. It
// takes this block's entries off the position lists and may change the row texts, so blocks must
// be written once each and from left to right.
void CDisplaySeqalign::x_DisplayRowDataSet(SAlnRowInfo* alnRoInfo, int aln_start,
                                           std::vector<int>& prev_stop, std::ostream& out)
{
    const int last = m_AlnVec->GetAlnStop();
    alnRoInfo->lineStart = aln_start;
    // The last block is cut to the columns that are left: from 120 to a last column of 149 it is
    // 30 wide.
    alnRoInfo->lineWidth = std::min(int(m_LineLength), last - aln_start + 1);
    alnRoInfo->lineRange = CRange<int>(aln_start, aln_start + alnRoInfo->lineWidth);
    std::string master_feat_str;
    for (int r = 0; r < alnRoInfo->rowCount; ++r) {
        const size_t i = size_t(r);
        const CRange<int>& range = alnRoInfo->rowRanges[i];
        // A row is printed if its columns overlap the block, unless the option asks for all rows
        // in each block.
        const bool printed =
            (m_ViewOptions & eAllRowsEachLine)  ||
            std::max(range.GetFrom(), alnRoInfo->lineRange.GetFrom()) <
                std::min(range.GetToOpen(), alnRoInfo->lineRange.GetToOpen());
        if (printed  &&  !alnRoInfo->lineStops[i].empty()) {
            const int stop = int(alnRoInfo->lineStops[i].front()) + 1;
            bool differs = false;
            if (r > 0  &&  (m_ViewOptions & eIdentityDots)) {
                // Identities are replaced by dots in the stored text itself. The query row is
                // never changed, so it stays valid for the rows compared after it.
                std::string& text = alnRoInfo->rowText[i];
                const std::string& query = alnRoInfo->rowText[0];
                const int end = std::min(aln_start + alnRoInfo->lineWidth, int(text.size()));
                for (int col = aln_start; col < end; ++col) {
                    // Only letters equal to the query's are identities.
                    if (col < int(query.size())  &&  text[size_t(col)] == query[size_t(col)]  &&
                        isalpha(static_cast<unsigned char>(text[size_t(col)]))) {
                        text[size_t(col)] = '.';
                    } else {
                        differs = true;
                    }
                }
            }
            // The query's features go above its line and those of a subject below its line. This
            // order also fills master_feat_str before the subjects' features are compared with it.
            if (r == 0) {
                x_PrintFeatures(alnRoInfo, r, master_feat_str, out);
            }
            if (m_ViewOptions & (eQueryAnchored | eSubjectIdAnchors | eQueryIdAnchor)) {
                x_DisplaySequenceIDForQueryAnchored(alnRoInfo, r, out);
            } else {
                x_DisplaySequenceIDForPairwise(alnRoInfo, r, differs, out);
            }
            x_DisplaySequenceLine(alnRoInfo, r, prev_stop[i], out);
            if (m_ViewOptions & eQueryInserts) {
                x_DisplayInsertsForQueryAnchored(alnRoInfo, r, out);
            }
            if (r > 0) {
                x_PrintFeatures(alnRoInfo, r, master_feat_str, out);
            } else if ((m_ViewOptions & eMiddleLine)  &&  !(m_ViewOptions & eQueryAnchored)) {
                x_DisplayMiddLine(alnRoInfo, r, out);
            }
            prev_stop[i] = stop;
        }
        // The entries are removed even if the row was not printed, so that the front always
        // belongs to the current block.
        if ( !alnRoInfo->lineStarts[i].empty() ) {
            alnRoInfo->lineStarts[i].pop_front();
        }
        if ( !alnRoInfo->lineStops[i].empty() ) {
            alnRoInfo->lineStops[i].pop_front();
        }
    }
    out << "\n";
}

void CDisplaySeqalign::x_DisplaySequenceIDForPairwise(SAlnRowInfo* alnRoInfo, int row,
                                                      bool rowDiffers,
                                                      std::ostream& out) const
{
    const std::string& id = alnRoInfo->rowIds[size_t(row)];
    const int highlight = eHtmlView | eIdentityDots | eColorMismatches;
    // The subject id is highlighted only if dots and mismatch colours are both on and this block
    // of the row has a difference.
    if (row > 0  &&  (m_ViewOptions & highlight) == highlight  &&
        !(m_ViewOptions & eQueryAnchored)  &&  rowDiffers) {
        out << CAlignFormatUtil::MapTemplate(kMismatchTmpl, "alndata",
                                             CHTMLHelper::HTMLEncode(id));
    } else {
        out << ((m_ViewOptions & eHtmlView) ? CHTMLHelper::HTMLEncode(id) : id);
    }
}

// Writes what stands in front of a row in the query-anchored view: anchor and check box in HTML,
// the label and statistics columns, and the id, which is a link if the row has an anchor. Padding
// after the id is left to x_DisplaySequenceLine.
void CDisplaySeqalign::x_DisplaySequenceIDForQueryAnchored(SAlnRowInfo* alnRoInfo, int row,
                                                           std::ostream& out)
{
    std::string id_link;
    const std::string& id = alnRoInfo->rowIds[size_t(row)];
    if (m_ViewOptions & eHtmlView) {
        const CSeq_id& row_id = m_AlnVec->GetSeqId(row);
        TGi gi = row_id.IsGi() ? row_id.GetGi() : 0;
        if (gi <= 0) {
            gi = CAlignFormatUtil::GetGiForSeqIdList(SequenceIds(m_AlnVec->GetBioseqHandle(row)));
        }
        const std::string anchor_label = gi > 0 ? NStr::IntToString(gi) : id;
        const bool anchor = row > 0 ? (m_ViewOptions & eSubjectIdAnchors) != 0
                                    : (m_ViewOptions & eQueryIdAnchor) != 0;
        const bool box = (m_ViewOptions & eRowCheckboxes)  ||
                         ((m_ViewOptions & eSeqRetrieval)  &&  (m_ViewOptions & eQueryAnchored)  &&
                          m_SeqRetrievable);
        std::string text;
        if (anchor) {
            text = m_ResultPosition >= 0
                       ? CAlignFormatUtil::MapTemplate(kResultAnchorTmpl, "resultPositionIndex",
                                                       Int8(m_ResultPosition))
                       : std::string(kAnchorTmpl);
            // The anchor takes its name now, because the box appended below has an id_lbl
            // placeholder of its own.
            text = CAlignFormatUtil::MapTemplate(text, "id_lbl",
                                                 CAlignFormatUtil::AnchorName(anchor_label));
        }
        std::string box_label;
        if (box) {
            std::string inner;
            if (m_ViewOptions & eRowCheckboxes) {
                inner = kCheckedBoxTmpl;
                CRef<CSeq_id> best =
                    BestIdByWorstRank(SequenceIds(m_AlnVec->GetBioseqHandle(row)));
                if (best) {
                    box_label = (best->IsLocal() ? "lcl|" : "") +
                                CAlignFormatUtil::GetLabel(CConstRef<CSeq_id>(best), false);
                }
            } else if (row > 0) {
                // The query row gets no box of this kind, but the empty holder is still written.
                inner = kSubjectCheckboxTmpl;
            }
            std::string holder = CAlignFormatUtil::MapTemplate(kCheckboxHolderTmpl, "chkbox", inner);
            text += CAlignFormatUtil::MapTemplate(holder, "queryNumber", Int8(m_QueryNumber));
        }
        if (anchor  ||  box) {
            const std::string& label = box_label.empty() ? anchor_label : box_label;
            out << CAlignFormatUtil::MapTemplate(text, "id_lbl", CHTMLHelper::HTMLEncode(label));
        }
        if (anchor) {
            // The row number must be in m_CurrentAlign before the link is built, since the link
            // methods can read the position from there.
            m_CurrentAlign = row;
            id_link = x_HTMLSeqIDLink(alnRoInfo, row, gi);
        }
    }
    if (alnRoInfo->showPropertyLabels) {
        // Labels are stored for subjects only, at row - 1. The query row gets an empty column of
        // the same width.
        const std::string label = row > 0 ? alnRoInfo->rowPropertyLabels[size_t(row - 1)] : "";
        out << label;
        CAlignFormatUtil::AddSpace(out, alnRoInfo->propertyLabelWidth + 2 - int(label.size()));
    }
    if (alnRoInfo->showStats) {
        const std::string stats = row > 0 ? alnRoInfo->rowStatsText[size_t(row - 1)] : "";
        out << stats;
        CAlignFormatUtil::AddSpace(out, alnRoInfo->statsWidth + 2 - int(stats.size()));
    }
    if ( !id_link.empty() ) {
        out << id_link;
    } else {
        out << ((m_ViewOptions & eHtmlView) ? CHTMLHelper::HTMLEncode(id) : id);
    }
}

// Writes the inserts of one row under it: a line of backslashes that marks the places, then pairs
// of lines with bars and residues. Nothing is written if no insert starts in this block.
void CDisplaySeqalign::x_DisplayInsertsForQueryAnchored(SAlnRowInfo* alnRoInfo, int row,
                                                        std::ostream& out)
{
    const size_t i = size_t(row);
    std::list<CRef<SInsertInformation>> inserts;
    x_GetInserts(inserts, alnRoInfo->insertAlnStarts[i], alnRoInfo->insertSeqStarts[i],
                 alnRoInfo->insertLengths[i], alnRoInfo->lineStart + int(m_LineLength));
    std::string marker;
    std::list<std::string> lines;
    x_FillInserts(row, alnRoInfo->lineRange, alnRoInfo->lineStart, lines, marker, inserts);
    if (lines.empty()) {
        return;
    }
    // The 4 stands for the two gaps of two blanks that x_DisplaySequenceLine writes around the
    // start position. With an id width of 10 and a coordinate width of 4 the lines start 18 blanks
    // in.
    const int indent = int(alnRoInfo->idWidth + alnRoInfo->coordWidth) + 4 +
                       x_LabelColumnsWidth(alnRoInfo);
    const bool box = (m_ViewOptions & eHtmlView)  &&  (m_ViewOptions & eQueryAnchored)  &&
                     x_RetrievalFormShown();
    const std::string prefix =
        box ? CAlignFormatUtil::MapTemplate(kCheckboxHolderTmpl, "chkbox", "") : "";
    // The marker line is made for each block, but it is shown only together with at least one
    // insert, hence the test for empty lines above.
    lines.push_front(marker);
    for (const std::string& line : lines) {
        out << prefix;
        CAlignFormatUtil::AddSpace(out, indent);
        out << line << "\n";
    }
}

// Takes the inserts that start before `lineEnd` off the fronts of the
// row's lists: each is shown once, on the first line block reaching it.
void CDisplaySeqalign::x_GetInserts(std::list<CRef<SInsertInformation>>& inserts,
                                    std::list<TSeqPos>& insertAlnStarts,
                                    std::list<TSeqPos>& insertSeqStarts,
                                    std::list<TSeqPos>& insertLengths, int lineEnd) const
{
    while ( !insertAlnStarts.empty()  &&  int(insertAlnStarts.front()) < lineEnd ) {
        CRef<SInsertInformation> insert(new SInsertInformation);
        // The stored column is the one before the insert. The methods that place it add the 1
        // back, so an insert listed at column 65 in a block starting at 60 is marked at offset 5.
        insert->alnStart = int(insertAlnStarts.front()) - 1;
        insert->seqStart = int(insertSeqStarts.front());
        insert->insertLen = int(insertLengths.front());
        // The three lists run in parallel, so an entry must leave all of them together.
        insertAlnStarts.pop_front();
        insertSeqStarts.pop_front();
        insertLengths.pop_front();
        inserts.push_back(insert);
    }
}

void CDisplaySeqalign::x_FillInserts(int row, const CRange<int>& lineRange, int lineStart,
                                     std::list<std::string>& lines, std::string& markerLine,
                                     std::list<CRef<SInsertInformation>>& inserts) const
{
    // The marker line is always made with the width of the block, even if there are no inserts to
    // mark.
    markerLine.assign(size_t(std::max(lineRange.GetLength(), 0)), ' ');
    if (inserts.empty()) {
        return;
    }
    for (const CRef<SInsertInformation>& insert : inserts) {
        const int col = insert->alnStart - lineStart + 1;
        if (col >= 0  &&  col < int(markerLine.size())) {
            markerLine[size_t(col)] = '\\';
        }
    }
    x_DoFills(row, lineRange, lineStart, inserts, lines);
}

// Places the residues of the inserts on as few line pairs as their spacing allows. Each pass
// writes one line of bars and one of residues and keeps those that do not fit for the next pass.
// The inserts must come in the order of their columns, and the list is empty afterwards.
void CDisplaySeqalign::x_DoFills(int row, const CRange<int>& lineRange, int lineStart,
                                 std::list<CRef<SInsertInformation>>& inserts,
                                 std::list<std::string>& lines) const
{
    const CBioseq_Handle& handle = m_AlnVec->GetBioseqHandle(row);
    const bool plus = m_AlnVec->IsRowPlusStrand(row);
    const bool translated = m_AlnVec->GetRowWidth(row) == 3;
    const int code = row == 0 ? m_QueryGeneticCode : m_SubjectGeneticCode;
    // Each pass places at least its first insert, so the passes end.
    while ( !inserts.empty() ) {
        std::string bars(size_t(std::max(lineRange.GetLength(), 0)), ' ');
        std::string residues;
        std::list<CRef<SInsertInformation>> kept;
        bool first = true;
        for (const CRef<SInsertInformation>& insert : inserts) {
            const int col = insert->alnStart - lineStart + 1;
            // Bars are drawn for all inserts still waiting, so those left for a later pass keep a
            // line leading down to them.
            if (col >= 0  &&  col < int(bars.size())) {
                bars[size_t(col)] = '|';
            }
            // An insert fits if the text so far ends before its column. With block start 0, "AC"
            // at offset 5 ends there, so one at offset 6 has to wait, while one at offset 7 is
            // placed.
            const bool place =
                first  ||  insert->alnStart > lineStart + int(residues.size()) - 1;
            first = false;
            if (place) {
                std::string text;
                CSeqVector vec = handle.GetSeqVector(CBioseq_Handle::eVectorCoding_Iupac,
                                                     plus ? eNa_strand_plus : eNa_strand_minus);
                const TSeqPos length = handle.GetBioseqLength();
                // A minus strand vector is indexed from the other end. In a sequence of 100, an
                // insert of 5 residues at 20 is read from 100 - 25 = 75.
                const TSeqPos from = plus ? TSeqPos(insert->seqStart)
                                          : length - TSeqPos(insert->seqStart + insert->insertLen);
                vec.GetSeqData(from, from + TSeqPos(insert->insertLen), text);
                if (translated) {
                    std::string protein;
                    // Only whole codons are translated, so one or two residues left over at the
                    // end are dropped.
                    text.resize(text.size() - text.size() % 3);
                    CAlnVec::TranslateNAToAA(text, protein, code);
                    text.swap(protein);
                }
                // The padding makes the insert end under its bar: two residues at offset 5 get 5 +
                // 1 - 0 - 2 = 4 blanks. If there is no room for that, the text follows the
                // previous one after a single blank.
                const int pad = col + 1 - int(residues.size()) - int(text.size());
                if (pad > 0) {
                    residues += std::string(size_t(pad), ' ') + text;
                } else {
                    residues += residues.empty() ? text : " " + text;
                }
            } else {
                kept.push_back(insert);
                // A waiting insert gets a bar in the residue line too. If the text ends at offset
                // 5, one at offset 6 has its bar directly behind it, and one further on is reached
                // with blanks.
                const int r = col - (int(residues.size()) - 1);
                if (r > 1) {
                    residues += std::string(size_t(r - 1), ' ') + "|";
                } else if (r == 1) {
                    residues += "|";
                }
            }
        }
        lines.push_back(bars);
        lines.push_back(residues);
        inserts.swap(kept);
    }
}

// Writes the rest of a sequence line after the id: padding, start, residues and stop. Positions
// are counted from 1 here, while the lists hold them from 0.
void CDisplaySeqalign::x_DisplaySequenceLine(SAlnRowInfo* alnRoInfo, int row, int prev_stop,
                                             std::ostream& out)
{
    const size_t i = size_t(row);
    const int start = int(alnRoInfo->lineStarts[i].front()) + 1;
    const int stop = int(alnRoInfo->lineStops[i].front()) + 1;
    CAlignFormatUtil::AddSpace(out, int(alnRoInfo->idWidth) - int(alnRoInfo->rowIds[i].size()) + 2);
    // A block that consists only of gaps repeats the stop of the block before, so its numbers are
    // left out. In the first block a start and stop of 1 are treated the same way.
    const bool hidden = (alnRoInfo->lineStart > 0  &&  stop == prev_stop)  ||
                        (alnRoInfo->lineStart == 0  &&  start == 1  &&  stop == 1);
    std::string start_text;
    if ( !hidden ) {
        start_text = NStr::IntToString(start);
        out << start_text;
    }
    // Hidden numbers leave start_text empty, so the padding fills the whole column and the
    // residues stay aligned.
    CAlignFormatUtil::AddSpace(out, int(alnRoInfo->coordWidth) - int(start_text.size()) + 2);
    x_OutputSeq(alnRoInfo->rowText[i], &m_AlnVec->GetSeqId(row), alnRoInfo->lineStart,
                alnRoInfo->lineWidth, alnRoInfo->rowFrames[i], row,
                row > 0 && alnRoInfo->colourMismatches, alnRoInfo->rowMasks[i], out);
    CAlignFormatUtil::AddSpace(out, 2);
    if ( !hidden ) {
        out << stop;
    }
    out << "\n";
}

void CDisplaySeqalign::x_DisplayMiddLine(SAlnRowInfo* alnRoInfo, int row, std::ostream& out)
{
    // The 4 matches the two gaps of two blanks in a sequence line, which puts the middle line
    // exactly under the residues.
    CAlignFormatUtil::AddSpace(out, int(alnRoInfo->idWidth + alnRoInfo->coordWidth) + 4);
    // Without an id no mask applies, so the middle line is written without mask characters or
    // colours.
    x_OutputSeq(alnRoInfo->middleLine, nullptr, alnRoInfo->lineStart, alnRoInfo->lineWidth, 0,
                row, false, alnRoInfo->rowMasks[size_t(row)], out);
    out << "\n";
}

// Writes the feature lines of one row for the current block. When called for row 0 it leaves the
// query's feature text in queryFeatureText, and the later calls for subject rows compare their own
// text with it.
void CDisplaySeqalign::x_PrintFeatures(SAlnRowInfo* alnRoInfo, int row,
                                       std::string& queryFeatureText, std::ostream& out)
{
    const bool html = (m_ViewOptions & eHtmlView) != 0;
    const int start = alnRoInfo->lineStart;
    const size_t width = size_t(alnRoInfo->lineWidth);
    for (const CRef<SAlnFeatureInfo>& feature : alnRoInfo->rowFeatures[size_t(row)]) {
        const std::string& text = feature->featureString;
        if (std::max(int(feature->alnRange.GetFrom()), alnRoInfo->lineRange.GetFrom()) >=
            std::min(int(feature->alnRange.GetToOpen()), alnRoInfo->lineRange.GetToOpen())) {
            continue;
        }
        const std::string piece =
            size_t(start) < text.size() ? text.substr(size_t(start), width) : std::string();
        const bool blank = piece.find_first_not_of(' ') == std::string::npos;
        // Blank pieces are dropped only in the view with coding regions. In other views the line
        // is written with its id and no visible text.
        if (blank  &&  (m_ViewOptions & eCdsFeatures)) {
            continue;
        }
        if (html  &&  (m_ViewOptions & eQueryAnchored)  &&  x_RetrievalFormShown()) {
            out << CAlignFormatUtil::MapTemplate(kCheckboxHolderTmpl, "chkbox", "");
        }
        // Ids may come from annotation data: encoded in HTML, padded by
        // their visible width.
        const std::string& id = feature->feature->featureId;
        out << (html ? CHTMLHelper::HTMLEncode(id) : id);
        const int id_width = int(alnRoInfo->idWidth) + x_LabelColumnsWidth(alnRoInfo);
        // A feature without a start number for this block gets blanks over the whole coordinate
        // column, so its text still begins where the residues do.
        if (feature->featureStarts.empty()  ||  feature->featureStarts.front() < 1) {
            CAlignFormatUtil::AddSpace(out, id_width + int(alnRoInfo->coordWidth) + 4 -
                                                int(id.size()));
        } else {
            const int number = feature->featureStarts.front();
            CAlignFormatUtil::AddSpace(out, id_width + 2 - int(id.size()));
            out << number;
            CAlignFormatUtil::AddSpace(out, int(alnRoInfo->coordWidth) + 2 -
                                                int(s_Digits(number)));
        }
        // One number is used per printed line. A line that was skipped above keeps its number for
        // the next one that is printed.
        if ( !feature->featureStarts.empty() ) {
            feature->featureStarts.pop_front();
        }
        if (size_t(start) < text.size()) {
            const std::string query = !queryFeatureText.empty()  &&
                                              size_t(start) < queryFeatureText.size()
                                          ? queryFeatureText.substr(size_t(start), width)
                                          : std::string();
            // Differences are coloured only on a subject row, and only if the query has feature
            // text in this block. Otherwise there would be nothing to compare with.
            const bool colour =
                html  &&  (m_ViewOptions & (eCdsFeatures | eLocalSeqTranslation))  &&  row > 0  &&
                query.find_first_not_of(' ') != std::string::npos;
            if (colour) {
                x_WriteFeatureDifferences(piece, query, out);
            } else {
                out << (html ? CHTMLHelper::HTMLEncode(piece) : piece);
            }
        }
        if (row == 0) {
            queryFeatureText = text;
        }
        out << "\n";
    }
}

// Runs of a subject's translation that differ from the query's, coloured.
void CDisplaySeqalign::x_WriteFeatureDifferences(const std::string& piece,
                                                 const std::string& query,
                                                 std::ostream& out) const
{
    const size_t n = std::min(piece.size(), query.size());
    // Blanks and "~" are not compared, so neither starts a run.
    const auto differs = [&](size_t i) {
        const char c = piece[i];
        return i < n  &&  c != ' '  &&  c != '~'  &&  query[i] != '~'  &&  c != query[i];
    };
    const auto matches = [&](size_t i) {
        return i < n  &&  piece[i] != ' '  &&  piece[i] == query[i];
    };
    std::string run;
    bool in_run = false;
    for (size_t i = 0; i < piece.size(); ++i) {
        in_run = in_run  ||  differs(i);
        // A run goes on over blanks until the next character matches. With "MKVL" against "MRAL"
        // it starts at K, and as L matches it ends with V, so "KV" is coloured as one run.
        const bool end = in_run  &&  matches(i + 1);
        if ( !s_WriteStyledRun(piece, i, in_run, end, kFeatureDifferenceTmpl, run, out) ) {
            out << piece[i];
        }
        if (end) {
            in_run = false;
        }
    }
}

// Writes one block of a text, with masked residues replaced and, in HTML, masks or mismatches
// coloured. A block that has masked runs shows the mask colour only, and mismatches in it are not
// coloured.
void CDisplaySeqalign::x_OutputSeq(const std::string& sequence, const CSeq_id* id, int start,
                                   int len, int frame, int, bool color_mismatch,
                                   const std::list<CRef<SAlnSeqlocInfo>>& loc_list,
                                   std::ostream& out) const
{
    if (start >= int(sequence.size())) {
        return;
    }
    std::string piece = sequence.substr(size_t(start), size_t(len));
    const bool html = (m_ViewOptions & eHtmlView) != 0;
    // Masked runs of this line, as first and last column of the piece.
    std::vector<std::pair<int, int>> runs;
    if (id) {
        for (const CRef<SAlnSeqlocInfo>& mask : loc_list) {
            // A mask has to belong to this sequence and to the frame the row is shown in, because
            // a translated query can carry masks for several frames.
            if (mask->seqloc->GetInterval().GetId().Compare(*id) != CSeq_id::eSeqIdMatch_Yes  ||
                mask->seqloc->GetFrame() != frame) {
                continue;
            }
            // The mask is cut to the block. A mask over columns 55 to 64 in a block starting at 60
            // gives columns 60 to 64, which is the run 0 to 4 of the piece.
            const int from = std::max(int(mask->alnRange.GetFrom()), start);
            const int to = std::min(int(mask->alnRange.GetToOpen()) - 1, start + len - 1);
            for (int col = from; col <= to  &&  col - start < int(piece.size()); ++col) {
                char& c = piece[size_t(col - start)];
                switch (m_MaskChar) {
                case eMaskAsX:
                    // Only letters are replaced, so gaps inside a masked range stay visible.
                    if (isalpha(static_cast<unsigned char>(c))) {
                        c = 'X';
                    }
                    break;
                case eMaskAsN:
                    c = 'n';
                    break;
                case eMaskLowerCase:
                    c = char(tolower(static_cast<unsigned char>(c)));
                    break;
                }
            }
            const int last = std::min(to, start + int(piece.size()) - 1);
            // Runs are needed for colouring only. In plain text the changed characters are all
            // that shows a mask.
            if (html  &&  from <= last) {
                runs.emplace_back(from - start, last - start);
            }
        }
    }
    std::string run;
    if (runs.empty()) {
        const int colour = eHtmlView | eColorMismatches | eIdentityDots;
        // Mismatch colouring needs the dots, since it takes each character other than a dot for a
        // mismatch. Without them the piece is written as it is.
        if ((m_ViewOptions & colour) != colour  ||  !color_mismatch) {
            out << piece;
            return;
        }
        for (size_t i = 0; i < piece.size(); ++i) {
            const bool dot = piece[i] == '.';
            if ( !s_WriteStyledRun(piece, i, !dot, dot, kMismatchTmpl, run, out) ) {
                out << piece[i];
            }
        }
        return;
    }
    static const char* const kMaskColours[] = {"#000000", "#808080", "#FF0000"};
    // m_MaskColor indexes the table directly, so its values must follow the order of the three
    // colours.
    const std::string tmpl =
        CAlignFormatUtil::MapTemplate(kMaskTmpl, "color", std::string(kMaskColours[m_MaskColor]));
    bool open = false;
    for (size_t i = 0; i < piece.size(); ++i) {
        bool closes = false;
        for (const std::pair<int, int>& r : runs) {
            open = open  ||  r.first == int(i);
            closes = closes  ||  r.second == int(i);
        }
        // The last column of a run still belongs to it: the character is taken into the run first,
        // and then the run is written and closed.
        const bool end = open  &&  closes;
        if ( !s_WriteStyledRun(piece, i, open, end, tmpl, run, out) ) {
            out << piece[i];
        }
        if (end) {
            open = false;
        }
    }
}

}  // namespace align_format
}  // namespace vorn
