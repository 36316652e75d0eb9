// FASTA definition lines: ids, best id, range history, titles.

#include <objtools/readers/fasta.hpp>

#include <corelib/vornstr.hpp>
#include <objects/general/Object_id.hpp>
#include <objects/general/User_field.hpp>
#include <objects/general/User_object.hpp>
#include <objects/seq/Seq_descr.hpp>
#include <objects/seq/Seq_hist.hpp>
#include <objects/seq/Seqdesc.hpp>
#include <objects/seqalign/Dense_seg.hpp>
#include <objects/seqalign/Seq_align.hpp>
#include <objects/seqloc/Seq_id.hpp>

namespace vorn {
namespace objects {

namespace {

// The best-ranked id of a list, the first among equals.
CRef<CSeq_id> s_BestRanked(const std::list<CRef<CSeq_id>>& ids)
{
    CRef<CSeq_id> best;
    // The starting value has no effect: the first id is taken because best is still null, and its
    // score replaces this one.
    int best_score = 0;
    for (const auto& id : ids) {
        const int score = CSeq_id::BestRank(id);
        // A lower score ranks better. With scores 20, 10, 10 the second id wins, because the third
        // is not strictly lower.
        if (!best || score < best_score) {
            best = id;
            best_score = score;
        }
    }
    // An empty list gives a null reference, so a caller must either test the result or be sure
    // that there is an id.
    return best;
}

// Just the four bases in either case count. N, U and the ambiguity codes end a run, as do spaces
// and digits.
bool s_IsNucLetter(char ch)
{
    return ch == 'A' || ch == 'C' || ch == 'G' || ch == 'T'
        || ch == 'a' || ch == 'c' || ch == 'g' || ch == 't';
}

// Plain range tests keep the answer independent of the locale and well defined for bytes above
// 127, which isalpha on a signed char would not be.
bool s_IsAsciiLetter(char ch)
{
    return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
}

// The size test must come first: it keeps end() - count from pointing before the start of the
// text. With a count of 20, a text of 19 characters gives false without looking at any of them.
template<class TPred>
bool s_LastAre(const std::string& text, size_t count, TPred pred)
{
    return text.size() >= count
        && std::all_of(text.end() - std::ptrdiff_t(count), text.end(), pred);
}

} // namespace


// Works without the state of the reader: flags, length limit and line number come in through info,
// and every result goes out through the reference arguments. The overload below takes these values
// from the current reader instead.
void CFastaReader::ParseDefLine(const CTempString& defline, const SDeflineParseInfo& info,
                                const TIgnoredProblems& ignored, TIds& ids, bool& has_range,
                                TSeqPos& range_start, TSeqPos& range_end, TSeqTitles& titles,
                                ILineErrorListener* listener)
{
    CFastaDeflineReader::ParseDefline(std::string(defline), info, ignored, ids, has_range,
                                      range_start, range_end, titles, listener);
}

bool CFastaReader::ParseIDs(const CTempString& id_string, const SDeflineParseInfo& info,
                            const TIgnoredProblems& ignored, TIds& ids,
                            ILineErrorListener* listener)
{
    return CFastaDeflineReader::ParseIDs(std::string(id_string), info, ignored, ids, listener);
}

bool CFastaReader::IsValidLocalID(const CTempString& id_string, TFlags fasta_flags)
{
    return CFastaDeflineReader::x_IsValidLocalID(id_string, std::uint32_t(fasta_flags));
}

// Judges the id by the flags in force at the time of the call, so the answer can change while
// flags are pushed or popped.
bool CFastaReader::IsValidLocalID(const std::string& id_string) const
{
    return IsValidLocalID(CTempString(id_string), GetFlags());
}

size_t CFastaReader::ParseRange(const CTempString& token, TSeqPos& start, TSeqPos& end,
                                ILineErrorListener* listener)
{
    return CFastaDeflineReader::ParseRange(token, start, end, listener);
}

// Appends to the ids the sequence already has. A caller that wants the generated id to stand alone
// has to clear the list first, as PostProcessIDs does for a range.
void CFastaReader::GenerateID(void)
{
    CRef<CSeq_id> id = m_IDHandler->GenerateID((GetFlags() & fDistinctIds) != 0);
    m_CurrentSeq->SetId().push_back(id);
}

// Takes one definition line into the current sequence. The steps depend on each other: parsing
// fills local variables, PostProcessIDs settles which ids the sequence really gets, and the best
// id, the progress message and the duplicate test then read those settled ids.
void CFastaReader::ParseDefLine(const CTempString& defline, ILineErrorListener* listener)
{
    // The line number is fixed here, so that problems found while parsing and the missing-id
    // message below name the same line.
    const SDeflineParseInfo info = { m_iFlags, std::uint32_t(GetFlags()), m_MaxIDLength,
                                     LineNumber() };
    const std::string line(defline);
    // Collected apart from the sequence, since with a range these ids end up in the history and
    // not on the sequence itself.
    TIds ids;
    bool has_range = false;
    TSeqPos range_start = kInvalidSeqPos, range_end = kInvalidSeqPos;
    // Titles go to a copy first, so that a throw leaves the record as it was.
    TSeqTitles titles = m_CurrentSeqTitles;
    CFastaDeflineReader::ParseDefline(line, info, m_ignorable, ids, has_range, range_start,
                                      range_end, titles, listener);
    // Reached when parsing did not throw. From here on the new titles belong to the reader.
    m_CurrentSeqTitles.swap(titles);

    const TFlags flags = GetFlags();
    if (ids.empty()) {
        // Whether or not an id is required, an empty list that gets past this point is filled by
        // PostProcessIDs with a generated id.
        if (flags & fIdRequired) {
            PostWarning(listener, eDiag_Error, info.lineNumber,
                        "CFastaReader: Defline lacks a proper ID around line "
                        + std::to_string(info.lineNumber),
                        CObjReaderParseException::eNoIDs,
                        ILineError::eProblem_GeneralParsingError);
        }
    } else if (!(flags & fFixedMolType)) {
        CSeq_inst::EMol mol = CSeq_inst::eMol_not_set;
        // The molecule type is written just when the ids settle it. Otherwise the instance is left
        // as it was, and with fFixedMolType the ids are not consulted at all.
        if (xSetSeqMol(ids, mol)) {
            m_CurrentSeq->SetInst().SetMol(mol);
        }
    }
    // Has to precede the choice of the best id and the duplicate test, because it may replace the
    // parsed ids by a generated one.
    PostProcessIDs(ids, line, has_range, range_start, range_end);

    // For a line with a range this is the generated id, since the original one has by now moved to
    // the assembly history.
    m_BestID = m_CurrentSeq->IsSetId() ? s_BestRanked(m_CurrentSeq->GetId()) : CRef<CSeq_id>();
    if (listener) {
        listener->PutProgress("Processing Seq-id: "
                              + (m_BestID ? m_BestID->AsFastaString() : std::string("UNKNOWN")),
                              0, 0);
    }
    if (!(flags & fNoDeflineObject)) {
        CRef<CUser_object> user(new CUser_object);
        user->SetType().SetStr("CFastaReader");
        // Keeps the whole line, ids and modifiers included, in printable form, so that it stays
        // available after the title has been edited by x_ApplyAllMods.
        user->AddField("DefLine", NStr::PrintableString(line));
        CRef<CSeqdesc> desc(new CSeqdesc);
        desc->SetUser(*user);
        m_CurrentSeq->SetDescr().Set().push_back(desc);
    }
    // Each id of the sequence is checked, not just the best one. For a line with a range the
    // original id is no longer in this list, so two ranges cut from the same source do not clash
    // through it.
    if ((flags & fDistinctIds) && m_CurrentSeq->IsSetId()) {
        for (const auto& id : m_CurrentSeq->GetId()) {
            CSeq_id_Handle handle = CSeq_id_Handle::GetHandle(*id);
            // The insertion does both jobs: it registers the handle for later records and, through
            // its second result, tells whether the handle was there before.
            if (!m_IDHandler->SetIds().insert(handle).second) {
                const std::uint32_t line_no = LineNumber();
                PostWarning(listener, eDiag_Error, line_no,
                            "CFastaReader: Seq-id " + handle.AsString()
                            + " is a duplicate around line " + std::to_string(line_no),
                            CObjReaderParseException::eDuplicateID,
                            ILineError::eProblem_GeneralParsingError);
            }
        }
    }
}

// Parses straight into the id list of the current sequence, unlike ParseDefLine, which gathers ids
// locally and hands them to PostProcessIDs.
bool CFastaReader::ParseIDs(const CTempString& id_string, ILineErrorListener* listener)
{
    const SDeflineParseInfo info = { m_iFlags, std::uint32_t(GetFlags()), m_MaxIDLength,
                                     LineNumber() };
    return CFastaDeflineReader::ParseIDs(std::string(id_string), info, m_ignorable,
                                         m_CurrentSeq->SetId(), listener);
}

// Makes sure that the sequence has an id, then turns a range into history: the sequence gets a
// fresh id, and an alignment records which stretch of the original id it stands for.
void CFastaReader::PostProcessIDs(const TIds& ids, const std::string&, bool has_range,
                                  TSeqPos range_start, TSeqPos range_end)
{
    if (ids.empty()) {
        GenerateID();
    } else if (&ids != &m_CurrentSeq->GetId()) {
        // Skipped when the caller passed the sequence's own list, which is already in place.
        m_CurrentSeq->SetId() = ids;
    }
    if (has_range) {
        // The original id must be fetched before the list is cleared. The first branch above
        // guarantees that there is one to find.
        CRef<CSeq_id> old_id = s_BestRanked(m_CurrentSeq->GetId());
        m_CurrentSeq->SetId().clear();
        GenerateID();
        // The list was emptied just before, so its front is the id GenerateID has appended.
        CRef<CSeq_id> new_id = m_CurrentSeq->GetId().front();
        m_CurrentSeq->SetInst().SetHist().SetAssembly().push_back(
            xCreateAlignment(old_id, new_id, range_start, range_end));
    }
}

// Builds a pairwise alignment of one segment. A range from 10 to 19 gives starts 0 and 10 and
// length 10: position 0 of the new id lies on position 10 of the old one.
CRef<CSeq_align> CFastaReader::xCreateAlignment(CRef<CSeq_id> old_id, CRef<CSeq_id> new_id,
                                                TSeqPos range_start, TSeqPos range_end)
{
    CRef<CSeq_align> align(new CSeq_align);
    align->SetType(CSeq_align::eType_partial);
    align->SetDim(2);
    CDense_seg& denseg = align->SetSegs().SetDenseg();
    denseg.SetDim(2);
    denseg.SetNumseg(1);
    // The order new, old sets the row order. Starts and strands below are listed in the same order
    // and have to change together with it.
    denseg.SetIds().push_back(new_id);
    denseg.SetIds().push_back(old_id);
    denseg.SetStarts().push_back(0);
    denseg.SetStarts().push_back(int(range_start));
    // Both ends belong to the range, hence the + 1: equal ends give length 1. The larger end is
    // the minuend in each branch, so the unsigned subtraction cannot wrap.
    if (range_end >= range_start) {
        denseg.SetLens().push_back(int(range_end - range_start + 1));
    } else {
        denseg.SetLens().push_back(int(range_start - range_end + 1));
        // A range given backwards, such as 19 to 10, also has length 10 but needs a strand for
        // each row. A forward range leaves the strands unset.
        denseg.SetStrands().push_back(eNa_strand_plus);
        denseg.SetStrands().push_back(eNa_strand_minus);
    }
    return align;
}

// Stores one title as a descriptor and then lets x_ApplyAllMods work on it in place. Both checks
// before that merely warn, so a suspicious title is kept.
void CFastaReader::ParseTitle(const SLineTextAndLoc& title, ILineErrorListener* listener)
{
    const std::string& text = title.m_Text;
    const std::uint32_t line = title.m_LineNumber;
    // A title of 1000 characters passes and one of 1001 gets the warning. The text is not cut.
    if (text.size() > 1000) {
        PostWarning(listener, eDiag_Warning, line,
                    "FASTA-Reader: Title is very long: " + std::to_string(text.size())
                    + " characters (max is " + std::to_string(1000) + ")",
                    CObjReaderParseException::eFormat, ILineError::eProblem_FeatureTooLong,
                    "defline");
    }
    CreateWarningsForSeqDataInTitle(text, line, listener);
    CRef<CSeqdesc> desc(new CSeqdesc);
    desc->SetTitle(NStr::TruncateSpaces(text));
    // The descriptor must be attached before the next call, which looks for the title among the
    // descriptors of the sequence. A title of blanks is added here and removed there.
    m_CurrentSeq->SetDescr().Set().push_back(desc);
    x_ApplyAllMods(*m_CurrentSeq, line, listener);
}

// Posts at most one warning and returns whether it did. The nucleotide test goes first because a
// long run of bases would also pass as a run of letters.
bool CFastaReader::CreateWarningsForSeqDataInTitle(const std::string& title,
                                                   std::uint32_t line,
                                                   ILineErrorListener* listener) const
{
    // A title needs at least one character besides the 20 that are tested, so a title of exactly
    // 20 bases is not reported.
    if (title.size() < 21) {
        return false;
    }
    const TFlags flags = GetFlags();
    auto warn = [&](size_t count, const char* kind, ILineError::EProblem problem) {
        PostWarning(listener, eDiag_Warning, line,
                    "FASTA-Reader: Title ends with at least " + std::to_string(count)
                    + " valid " + kind + " characters.  Was the sequence "
                      "accidentally put in the title line?",
                    CObjReaderParseException::eFormat, problem, "defline");
        return true;
    };
    // Left out for protein input, where A, C, G and T are ordinary residues.
    if (!(flags & fProteinByDefault) && s_LastAre(title, 20, s_IsNucLetter)) {
        return warn(20, "nucleotide", ILineError::eProblem_UnexpectedNucleotides);
    }
    // The same margin as above, one character more than the 50 tested. When nucleotides are the
    // default, a run of letters is not taken for protein.
    if (title.size() < 51 || (flags & fNucleotideByDefault)) {
        return false;
    }
    if (s_LastAre(title, 50, s_IsAsciiLetter)) {
        return warn(50, "amino acid", ILineError::eProblem_UnexpectedAminoAcids);
    }
    return false;
}

// Gives a yes or no without a warning and is stricter than CreateWarningsForSeqDataInTitle: the
// run must be longer than 20, not just 20. A title of "x " and 20 bases draws the warning there
// but returns false here.
bool CFastaReader::ExcessiveSeqDataInTitle(const std::string& title, TFlags flags)
{
    if ((flags & fProteinByDefault) || title.size() <= 20) {
        return false;
    }
    size_t nuc_run = 0;
    // Counts backwards from the end and stops at the first character that is no base, so bases
    // earlier in the title do not matter.
    for (auto it = title.rbegin(); it != title.rend() && s_IsNucLetter(*it); ++it) {
        ++nuc_run;
    }
    if (nuc_run > 20) {
        return true;
    }
    size_t letter_run = 0;
    for (auto it = title.rbegin(); it != title.rend() && s_IsAsciiLetter(*it); ++it) {
        ++letter_run;
    }
    // A space ends the run, so a title of ordinary words stays far below 50 however long it is.
    return title.size() > 50 && letter_run > 50;
}

// Works on the first title descriptor of the sequence. Depending on the flags, modifiers such as
// [key=value] are applied and taken out of the title, or left there with a warning.
void CFastaReader::x_ApplyAllMods(CBioseq& bioseq, TSeqPos line, ILineErrorListener* listener)
{
    const TFlags flags = GetFlags();
    // Tested first because SetDescr would create an empty descriptor list on a sequence that has
    // none.
    if (!bioseq.IsSetDescr()) {
        return;
    }
    auto& descs = bioseq.SetDescr().Set();
    auto title_it = std::find_if(descs.begin(), descs.end(),
                                 [](const CRef<CSeqdesc>& d) { return d->IsTitle(); });
    if (title_it == descs.end()) {
        return;
    }
    // A reference into the descriptor, so the assignments below change the stored title directly.
    std::string& title = (*title_it)->SetTitle();
    // Has to be the last use of the title: erasing the descriptor leaves both title and title_it
    // dangling. Both places that call it return right after.
    const auto trim_title = [&]() {
        title = NStr::TruncateSpaces(title);
        if (title.empty()) {
            descs.erase(title_it);
        }
    };
    // A title without a bracket holds no modifier: there is nothing to apply
    // or to warn of.
    if (!(flags & fApplyModifiers) && title.find('[') == std::string::npos) {
        trim_title();
        return;
    }
    CSourceModParser parser((flags & fThrowOnBadModifier)
                            ? CSourceModParser::eBadModAction_Throw
                            : CSourceModParser::eBadModAction_Ignore);
    if (m_pModFilter) {
        parser.SetModFilter(m_pModFilter);
    }
    // Stays null when the sequence has no id. The message below then says "sequence" in place of
    // the id.
    CConstRef<CSeq_id> first_id;
    if (bioseq.IsSetId() && !bioseq.GetId().empty()) {
        first_id.Reset(bioseq.GetId().front().GetPointer());
    }
    if (flags & fApplyModifiers) {
        // Parsing comes before applying, since the parser can apply just what it has read. The
        // title is replaced by the text that ParseTitle hands back.
        title = parser.ParseTitle(title, first_id);
        parser.ApplyAllMods(bioseq);
        if (flags & fThrowOnUnusedModifier) {
            // Has meaning only after ApplyAllMods, which is what separates the used modifiers from
            // the unused ones.
            const CSourceModParser::TMods unused =
                parser.GetMods(CSourceModParser::eModSel_Unused);
            if (!unused.empty()) {
                std::string message = "CFastaReader: Inapplicable or unrecognized modifiers on "
                    + (first_id ? first_id->GetSeqIdString(false) : std::string("sequence"))
                    + ":";
                // Lists each leftover in its bracket form: key foo with value bar adds "
                // [foo=bar]".
                for (const auto& mod : unused) {
                    message += " [" + mod.key + "=" + mod.value + "]";
                }
                message += " around line " + std::to_string(line);
                throw CObjReaderParseException(DIAG_COMPILE_INFO, 0,
                                               CObjReaderParseException::eUnusedMods, message,
                                               line);
            }
        }
        // Modifiers that found no use are handed back to the title as a label, so their text is
        // not lost when no exception was asked for.
        parser.GetLabel(&title, CSourceModParser::eModSel_Unused);
    } else {
        // The returned text is dropped on purpose: the title keeps its brackets, and the parse
        // serves to find out whether they hold a modifier at all. Nothing is applied in this
        // branch, so what was found counts as unused.
        parser.ParseTitle(title, first_id, 1);
        if (!parser.GetMods(CSourceModParser::eModSel_Unused).empty()) {
            PostWarning(listener, eDiag_Warning, line,
                        "FASTA-Reader: Ignoring FASTA modifier(s) found because the input was "
                        "not expected to have any.",
                        CObjReaderParseException::eFormat,
                        ILineError::eProblem_UnexpectedModifiers, "defline");
        }
    }
    trim_title();
}

} // namespace objects
} // namespace vorn
