// The values of one tabular line: identifiers, taxonomy, coverage and what
// the alignment itself gives.

#include <objtools/align_format/tabular.hpp>
#include <objtools/align_format/defline_list.hpp>
#include <objmgr/scope.hpp>
#include <objtools/align_format/align_format_util.hpp>
#include <objtools/alnmgr/alnvec.hpp>
#include <objtools/tovin/seqdb_reader/seqdb.hpp>
#include <objtools/tovin/seqdb_reader/seqdbcommon.hpp>

#include <objects/seqalign/Dense_seg.hpp>
#include <objects/seq/Seq_data.hpp>
#include <objects/seqfeat/BioSource.hpp>
#include <objects/seqfeat/Org_ref.hpp>
#include <objmgr/seqdesc_ci.hpp>
#include <objmgr/seq_vector.hpp>
#include <objmgr/util/sequence.hpp>
#include <corelib/vornexpt.hpp>

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace vorn {
namespace align_format {

using namespace objects;

namespace {

typedef std::list<CRef<CSeq_id>> TIdList;

std::string s_FirstWord(const std::string& text)
{
    // With no space in the text, find returns npos and the whole text comes back. A text that
    // starts with a space gives an empty word, which s_ReplaceLocalId takes as no title.
    return text.substr(0, text.find(' '));
}

std::string s_LocalContent(const CSeq_id& id)
{
    const CObject_id& local = id.GetLocal();
    return local.IsStr() ? local.GetStr() : std::to_string(local.GetId());
}

// Returns a new id object in each case, so the record's own ids are never changed. Only local ids
// are rewritten: with a title "abc1 some kinase", local id "Query_1" becomes "abc1", or stays
// "Query_1" when keep_local is true or the title yields no word. A numeric local id such as 7
// comes out as the string "7".
CRef<CSeq_id> s_ReplaceLocalId(const CBioseq_Handle& bh, const CSeq_id& id, bool keep_local)
{
    CRef<CSeq_id> result(new CSeq_id);
    if ( !id.IsLocal() ) {
        result->Assign(id);
        return result;
    }
    std::string word = s_FirstWord(CAlignFormatUtil::GetTitle(bh));
    if (word.empty()  ||  keep_local) {
        word = s_LocalContent(id);
    }
    result->SetLocal().SetStr(word);
    return result;
}

// A dash and "unclassified" are placeholders; callers leave the field empty for them rather than
// print them.
bool s_IsValidName(const std::string& name)
{
    return name != "-"  &&  name != "unclassified";
}

// The description list's id list of the given ids.
void s_GetSeqIdList(const CBioseq_Handle& bh, const TIdList& ids, TIdList& result)
{
    const std::vector<CConstRef<CSeq_id>> originals(ids.begin(), ids.end());
    CShowTovinDefline::GetSeqIdList(bh, originals, result);
}

// The handle's own ids; the handle gives them only through its Bioseq.
TIdList s_HandleIds(const CBioseq_Handle& bh)
{
    CConstRef<CBioseq> bioseq = bh.GetBioseqCore();
    TIdList ids;
    if (bioseq  &&  bioseq->IsSetId()) {
        for (const auto& id : bioseq->GetId()) {
            ids.push_back(id);
        }
    }
    return ids;
}

// The tax ids of the sequence's source and organism descriptors, in that
// order, zeros left out.
std::vector<int> s_DescriptorTaxIds(const CBioseq_Handle& bh)
{
    std::vector<int> taxids;
    for (CSeqdesc_CI it(bh, CSeqdesc::e_Source); it; ++it) {
        const CBioSource& source = it->GetSource();
        const int taxid = source.IsSetOrg() ? source.GetOrg().GetTaxId() : 0;
        if (taxid != 0) {
            taxids.push_back(taxid);
        }
    }
    for (CSeqdesc_CI it(bh, CSeqdesc::e_Org); it; ++it) {
        const int taxid = it->GetOrg().GetTaxId();
        if (taxid != 0) {
            taxids.push_back(taxid);
        }
    }
    return taxids;
}

// Also guards callers against a null reference, so the list can be walked without further checks.
bool s_HasDeflines(const CConstRef<CTovin_def_line_set>& lines)
{
    return lines  &&  lines->IsSet()  &&  !lines->Get().empty();
}

bool s_IsNucleotide(CSeq_inst::TMol mol)
{
    return mol == CSeq_inst::eMol_dna  ||  mol == CSeq_inst::eMol_rna  ||
           mol == CSeq_inst::eMol_na;
}

// Looks only at the strand of the first segment, as strands are stored row by row within each
// segment. Absent or short strand data counts as plus.
bool s_IsMinus(const CDense_seg& ds, int row)
{
    return ds.IsSetStrands()  &&  int(ds.GetStrands().size()) > row  &&
           ds.GetStrands()[row] == eNa_strand_minus;
}

ENa_strand s_Strand(const CDense_seg& ds, int row)
{
    return s_IsMinus(ds, row) ? eNa_strand_minus : eNa_strand_plus;
}

// Two rows on plus strands, one residue a column, no empty segment, and each
// row's residues in one unbroken run: the alignment reads the same straight
// from its segments as through an alignment map.  Anything else, including
// what the map refuses, takes the general way.
bool s_IsPlainProtein(const CDense_seg& ds)
{
    const CDense_seg::TStarts& starts = ds.GetStarts();
    const CDense_seg::TLens& lens = ds.GetLens();
    const size_t numseg = lens.size();
    // These size checks come first because the loop below indexes starts by 2 * seg + row, and
    // because a count that disagrees with the lists has to go the general way.
    if (ds.GetDim() != 2  ||  ds.GetIds().size() != 2  ||  !ds.GetIds().front()  ||
        !ds.GetIds().back()  ||  numseg == 0  ||  size_t(ds.GetNumseg()) != numseg  ||
        starts.size() != 2 * numseg) {
        return false;
    }
    // An empty strand list means plus for both rows. Strands other than minus, unknown ones
    // included, are accepted.
    if ( !ds.GetStrands().empty() ) {
        if (ds.GetStrands().size() != 2 * numseg) {
            return false;
        }
        for (ENa_strand strand : ds.GetStrands()) {
            if (strand == eNa_strand_minus) {
                return false;
            }
        }
    }
    // Widths may be absent or must be 1 for both rows; a width of 3, as for a translated row,
    // would break the one residue a column rule.
    if ( !ds.GetWidths().empty()  &&  ds.GetWidths() != CDense_seg::TWidths(2, 1) ) {
        return false;
    }
    long long columns = 0;
    // The start each row must have in its next segment with residues; -1 until the row has had
    // one.
    long long next[2] = {-1, -1};
    for (size_t seg = 0; seg < numseg; ++seg) {
        if (lens[seg] == 0) {
            return false;
        }
        columns += lens[seg];
        for (int row = 0; row < 2; ++row) {
            const long long start = starts[2 * seg + row];
            // A gap is stored as -1 and leaves the expected position alone. With lengths 5, 2, 4
            // and starts 0, -1, 5, the expected position goes to 5, stays 5, matches, and ends at
            // 9; a last start of 6 would be refused. The sums are kept in long long so that they
            // can't wrap before the limits are tested.
            if (start < -1  ||  (start >= 0  &&  next[row] >= 0  &&  start != next[row])) {
                return false;
            }
            if (start >= 0) {
                next[row] = start + lens[seg];
            }
        }
    }
    // Column totals and row ends must fit a signed position, since x_SetPlainProteinValues keeps
    // them in int. The molecule type is not looked at here; that method tests it.
    return columns <= std::numeric_limits<TSignedSeqPos>::max()  &&
           next[0] <= std::numeric_limits<TSignedSeqPos>::max()  &&
           next[1] <= std::numeric_limits<TSignedSeqPos>::max();
}

// The stored coverage pair follows the score; HSPs without it keep the
// subject's pair, a new subject without it clears the pair.
void s_SetCoverage(const CSeq_align& align, const char* score_name,
                   std::pair<std::string, int>& pair)
{
    int percent = -1;
    const bool has = align.GetNamedScore(score_name, percent);
    const std::string id = align.GetSeq_id(1).AsFastaString();
    // The id in the pair tells whose percentage it is. If the first HSP of subject A stores 80, a
    // second HSP of A without the score keeps 80, while an HSP of B without it sets "N/A" and -1.
    if (has) {
        pair = std::make_pair(id, percent);
    } else if (id != pair.first) {
        pair = std::make_pair(std::string("N/A"), -1);
    }
}

// The list kept for the handle's record in `lists`, or null; `record` is
// set to the record when there is a list to keep.
template <class TLists>
const TIdList* s_KeptIds(TLists* lists, const CBioseq_Handle& bh, bool setting,
                         CConstRef<CBioseq>& record)
{
    if ( !lists ) {
        return nullptr;
    }
    record = bh.GetBioseqCore();
    if ( !record ) {
        return nullptr;
    }
    const auto found = lists->find(std::make_pair(record.GetPointer(), setting));
    return found == lists->end() ? nullptr : &found->second.second;
}

template <class TLists>
void s_KeepIds(TLists* lists, const CConstRef<CBioseq>& record, bool setting,
               const TIdList& ids)
{
    if ( !lists  ||  !record ) {
        return;
    }
    // An owner that never clears still holds a bounded number of records.
    if (lists->size() >= 4096) {
        lists->clear();
    }
    (*lists)[std::make_pair(record.GetPointer(), setting)] = std::make_pair(record, ids);
}

// The extended protein letters of a raw record whose data is all stored in
// one of the one-byte protein codings, converted as a sequence vector would;
// false, leaving `residues` alone, for any other record.
bool s_StoredProteinLetters(const CBioseq_Handle& bh, std::string& residues)
{
    CSeq_data::E_Choice coding = CSeq_data::e_not_set;
    size_t size = 0;
    const char* stored = GetStoredProteinData(bh, coding, size);
    if ( !stored ) {
        return false;
    }
    // The tables are made once for the process; asking costs a lock.
    static const CSeqVectorTypes::TResidue* const kFromIupacaa =
        CSeqVectorTypes::sx_GetConvertTable(CSeq_data::e_Iupacaa, CSeq_data::e_Vorneaa, false,
                                            CSeqVectorTypes::eCase_Keep);
    static const CSeqVectorTypes::TResidue* const kFromStdaa =
        CSeqVectorTypes::sx_GetConvertTable(CSeq_data::e_Vornstdaa, CSeq_data::e_Vorneaa,
                                            false, CSeqVectorTypes::eCase_Keep);
    const CSeqVectorTypes::TResidue* table = nullptr;
    // Letters already in the target coding need no table, so the pointer stays null for them. For
    // the other codings a null table means no conversion is known, and the caller has to read the
    // sequence another way.
    if (coding != CSeq_data::e_Vorneaa) {
        table = coding == CSeq_data::e_Iupacaa ? kFromIupacaa : kFromStdaa;
        if ( !table ) {
            return false;
        }
    }
    // The explicit size matters: residue codes are bytes that may be zero, so the data can't be
    // treated as a terminated string.
    residues.assign(stored, size);
    if (table  &&  table != CSeqVectorTypes::sm_TrivialTable) {
        for (char& c : residues) {
            // The cast keeps bytes of 128 and above from becoming negative indexes where char is
            // signed.
            c = char(table[static_cast<unsigned char>(c)]);
        }
    }
    return true;
}

// Local ids, what queries mostly have, are told apart without the general
// comparison.
bool s_SameId(const CSeq_id& a, const CSeq_id& b)
{
    if (a.IsLocal()  &&  b.IsLocal()) {
        const CObject_id& x = a.GetLocal();
        const CObject_id& y = b.GetLocal();
        // A string id and a numeric one are not matched here; a mixed pair goes on to the general
        // comparison below.
        if (x.IsStr()  &&  y.IsStr()) {
            return x.GetStr() == y.GetStr();
        }
        if (x.IsId()  &&  y.IsId()) {
            return x.GetId() == y.GetId();
        }
    }
    return a.CompareOrdered(b) == 0;
}

}  // namespace

// Works in three stages: nothing to do for the same handle and setting as last time, then a copy
// of the list kept for the record, and only then a fresh build that is kept for later. The setting
// is compared too, since changing m_ParseLocalIds changes the ids made from an unchanged handle.
void CTovinTabularInfo::SetQueryId(const CBioseq_Handle& bh)
{
    if (bh  &&  bh == m_QueryIdSource  &&  m_QueryIdSetting == m_ParseLocalIds) {
        return;
    }
    m_QueryIdSource = bh;
    m_QueryIdSetting = m_ParseLocalIds;
    CConstRef<CBioseq> record;
    auto* lists = m_IdLists ? &m_IdLists->m_Queries : nullptr;
    if (const TIdList* kept = s_KeptIds(lists, bh, m_ParseLocalIds, record)) {
        m_QueryId = *kept;
        return;
    }
    m_QueryId.clear();
    for (const auto& id : s_HandleIds(bh)) {
        m_QueryId.push_back(s_ReplaceLocalId(bh, *id, m_ParseLocalIds));
    }
    s_KeepIds(lists, record, m_ParseLocalIds, m_QueryId);
}

void CTovinTabularInfo::SetQueryId(const std::list<CRef<CSeq_id>>& id)
{
    // Forgetting the source handle is needed: otherwise a later call with the previous handle
    // would return early and leave this list in place.
    m_QueryIdSource.Reset();
    m_QueryId = id;
}

// Remembers the last query found, by scope and id. The tests at the top run in an order that
// matters: m_LastQueryId is dereferenced only once m_LastQuery is known to be valid.
CBioseq_Handle CTovinTabularInfo::x_QueryHandle(const CSeq_id& id, CScope& scope)
{
    // The lines of a writer are mostly those of one query.
    if (m_LastQueryScope != &scope  ||  !m_LastQuery  ||  !s_SameId(*m_LastQueryId, id)) {
        // Cleared before the look-up, so that if it fails or throws, the next call can't match and
        // asks the scope again. It is set again only after handle and id are both in place.
        m_LastQueryScope = nullptr;
        m_LastQuery = scope.GetBioseqHandle(id);
        if ( !m_LastQuery ) {
            return m_LastQuery;
        }
        // The id is copied because the caller's belongs to an alignment that may be gone by the
        // next call.
        CRef<CSeq_id> copy(new CSeq_id);
        copy->Assign(id);
        m_LastQueryId = copy;
        m_LastQueryScope = &scope;
    }
    return m_LastQuery;
}

// Differs from the query's version in two ways: local ids are kept unless
// m_TitleWordForLocalSubjects is set, and the collected ids pass through the description list's
// own id selection before they are stored. The stored result is the one kept for the record, so a
// later hit skips both steps.
void CTovinTabularInfo::SetSubjectId(const CBioseq_Handle& bh)
{
    const bool keep_local = !m_TitleWordForLocalSubjects;
    CConstRef<CBioseq> record;
    auto* lists = m_IdLists ? &m_IdLists->m_Subjects : nullptr;
    if (const TIdList* kept = s_KeptIds(lists, bh, keep_local, record)) {
        m_SubjectId = *kept;
        return;
    }
    TIdList collected;
    for (const auto& id : s_HandleIds(bh)) {
        collected.push_back(s_ReplaceLocalId(bh, *id, keep_local));
    }
    s_GetSeqIdList(bh, collected, m_SubjectId);
    s_KeepIds(lists, record, keep_local, m_SubjectId);
}

// Adds one list to m_SubjectIds, the lists of all subject ids, and leaves m_SubjectId alone.
// SetFields sets both when the subject can't be read.
void CTovinTabularInfo::SetSubjectId(const std::list<CRef<CSeq_id>>& id)
{
    m_SubjectIds.push_back(id);
}

// Gives one id list for each description line, so a record that stands for three merged sequences
// gives three lists. Without description lines there is a single list made from the handle's ids,
// with local ids treated according to m_ParseLocalIds.
void CTovinTabularInfo::x_SetSubjectIds(const CBioseq_Handle& bh,
                                        CConstRef<CTovin_def_line_set> bdlRef)
{
    m_SubjectIds.clear();
    if (s_HasDeflines(bdlRef)) {
        for (const auto& line : bdlRef->Get()) {
            TIdList ids;
            s_GetSeqIdList(bh, line->GetSeqid(), ids);
            m_SubjectIds.push_back(ids);
        }
        return;
    }
    TIdList ids;
    for (const auto& id : s_HandleIds(bh)) {
        ids.push_back(s_ReplaceLocalId(bh, *id, m_ParseLocalIds));
    }
    m_SubjectIds.push_back(ids);
}

// Fills the single-value taxonomy fields. The first nonzero tax id among the description lines
// wins, and the sequence's own tax id is the fallback. Everything is cleared first so that nothing
// from an earlier subject remains when a look-up finds nothing.
void CTovinTabularInfo::x_SetTaxInfo(const CBioseq_Handle& bh,
                                     CConstRef<CTovin_def_line_set> bdlRef)
{
    m_SubjectTaxId = 0;
    m_SubjectSciName.clear();
    m_SubjectCommonName.clear();
    m_SubjectTovinName.clear();
    m_SubjectSuperKingdom.clear();
    if (bdlRef  &&  bdlRef->IsSet()) {
        for (const auto& line : bdlRef->Get()) {
            if (line->IsSetTaxid()  &&  line->GetTaxid() != 0) {
                m_SubjectTaxId = line->GetTaxid();
                break;
            }
        }
    }
    if (m_SubjectTaxId == 0) {
        m_SubjectTaxId = sequence::GetTaxId(bh);
    }
    // Names need a look-up in the taxonomy database, so it is skipped when only the number is
    // wanted or no tax id is known.
    if (m_SubjectTaxId == 0  ||
        !(x_IsFieldRequested(eField_ssciname)  ||  x_IsFieldRequested(eField_scomname)  ||
          x_IsFieldRequested(eField_stovinname)  ||  x_IsFieldRequested(eField_sskingdom))) {
        return;
    }
    SSeqDBTaxInfo info;
    if ( !CSeqDBTaxInfo::GetTaxNames(m_SubjectTaxId, info) ) {
        if (x_IsFieldRequested(eField_staxids)) {
            m_SubjectSciName = m_SubjectCommonName = "N/A";
        }
        return;
    }
    m_SubjectSciName = info.scientific_name;
    m_SubjectCommonName = info.common_name;
    if (s_IsValidName(info.tovin_name)) {
        m_SubjectTovinName = info.tovin_name;
    }
    if (s_IsValidName(info.super_kingdom)) {
        m_SubjectSuperKingdom = info.super_kingdom;
    }
}

// The list version of x_SetTaxInfo: it gathers the tax ids of all description lines instead of
// stopping at the first. The descriptors are used only if no line has a nonzero id; the two
// sources are never mixed.
void CTovinTabularInfo::x_SetTaxInfoAll(const CBioseq_Handle& bh,
                                        CConstRef<CTovin_def_line_set> bdlRef)
{
    m_SubjectTaxIds.clear();
    m_SubjectSciNames.clear();
    m_SubjectCommonNames.clear();
    m_SubjectTovinNames.clear();
    m_SubjectSuperKingdoms.clear();
    if (bdlRef  &&  bdlRef->IsSet()) {
        for (const auto& line : bdlRef->Get()) {
            if (line->IsSetTaxid()  &&  line->GetTaxid() != 0) {
                m_SubjectTaxIds.insert(line->GetTaxid());
            }
        }
    }
    if (m_SubjectTaxIds.empty()) {
        for (int taxid : s_DescriptorTaxIds(bh)) {
            m_SubjectTaxIds.insert(taxid);
        }
    }
    if (m_SubjectTaxIds.empty()  ||
        !(x_IsFieldRequested(eField_sscinames)  ||  x_IsFieldRequested(eField_scomnames)  ||
          x_IsFieldRequested(eField_stovinnames)  ||  x_IsFieldRequested(eField_sskingdoms))) {
        return;
    }
    for (int taxid : m_SubjectTaxIds) {
        SSeqDBTaxInfo info;
        if ( !CSeqDBTaxInfo::GetTaxNames(taxid, info) ) {
            // When the tax ids are printed too, an id without names still takes a place in both
            // name lists, so that names and ids stay in step.
            if (x_IsFieldRequested(eField_staxids)) {
                m_SubjectSciNames.push_back("N/A");
                m_SubjectCommonNames.push_back("N/A");
            }
            continue;
        }
        // Scientific and common names are added once per tax id, repeats included. The other two
        // names are inserted into collections by value, and placeholders are dropped.
        m_SubjectSciNames.push_back(info.scientific_name);
        m_SubjectCommonNames.push_back(info.common_name);
        if (s_IsValidName(info.tovin_name)) {
            m_SubjectTovinNames.insert(info.tovin_name);
        }
        if (s_IsValidName(info.super_kingdom)) {
            m_SubjectSuperKingdoms.insert(info.super_kingdom);
        }
    }
}

bool CTovinTabularInfo::x_IsFieldRequested(ETabularField field) const
{
    // The range test comes first because the field is used directly as an index into
    // m_FieldsRequested.
    return field >= 0  &&  field < eField_Count  &&  m_FieldsRequested[field];
}

bool CTovinTabularInfo::x_IsAnyFieldRequested(std::initializer_list<ETabularField> fields) const
{
    for (ETabularField field : fields) {
        if (x_IsFieldRequested(field)) {
            return true;
        }
    }
    return false;
}

// Prefers the coverage stored with the alignment and otherwise computes it from the query's
// extent, end points included. The unstored case divides by query_len, so the caller passes the
// length of the found query, or of its range. The member gets the whole percentage, the return
// value the fraction as well.
double CTovinTabularInfo::x_SetQueryCovSeqalign(const CSeq_align& align, int query_len)
{
    double coverage = 0;
    if (align.GetNamedScore("hsp_percent_coverage", coverage)) {
        m_QueryCovSeqalign = int(coverage);
        return coverage;
    }
    const int span = std::abs(int(align.GetSeqStop(0)) - int(align.GetSeqStart(0))) + 1;
    coverage = span * 100.0 / query_len;
    // Rounds to the nearest percent below 99 but truncates from there on, so 100 is shown only for
    // full coverage. A span of 197 in 200 is 98.5, becomes 99.0 and gives 99; 399 in 400 is 99.75
    // and also gives 99.
    if (coverage < 99) {
        coverage += 0.5;
    }
    m_QueryCovSeqalign = int(coverage);
    return coverage;
}

void CTovinTabularInfo::x_SetQueryCovSubject(const CSeq_align& align)
{
    s_SetCoverage(align, "seq_percent_coverage", m_QueryCovSubject);
}

void CTovinTabularInfo::x_SetQueryCovUniqSubject(const CSeq_align& align)
{
    s_SetCoverage(align, "uniq_seq_percent_coverage", m_QueryCovUniqSubject);
}

// Fills the members for one line, computing just what the requested fields need: scores first,
// then query, subject, lengths, and last the values read from the alignment. Returns 0, or -1 when
// a sequence or length can't be found; the ids then come from the alignment, so the line can still
// be identified. The reset has to come first, as later steps leave unrequested members untouched.
int CTovinTabularInfo::SetFields(const CSeq_align& align, CScope& scope,
                                 const CVornMatrix<int>* matrix)
{
    x_ResetFields();
    const bool ident_fields = x_IsAnyFieldRequested({eField_nident, eField_mismatch, eField_pident});
    // Stays -1 unless scores are read, and x_SetAlignmentValues may replace it with its own count.
    int num_ident = -1;
    if (x_IsAnyFieldRequested({eField_evalue, eField_bitscore, eField_score}) || ident_fields) {
        int score = -1, sum_n = -1;
        double bits = -1, evalue = -1;
        std::list<TGi> use_this_gi;
        CAlignFormatUtil::GetAlnScores(align, score, bits, evalue, sum_n, num_ident,
                                       use_this_gi);
        SetScores(score, bits, evalue);
    }

    const bool has_range = m_QueryRangeFrom < m_QueryRangeTo;
    bool query_fetched = true;
    CBioseq_Handle query, subject;
    if (x_IsAnyFieldRequested({eField_qseqid, eField_qgi, eField_qacc, eField_qaccver, eField_qcovhsp})) {
        try {
            query = x_QueryHandle(align.GetSeq_id(0), scope);
            if ( !query ) {
                VORN_THROW(CCoreException, eNullPtr, "query sequence not found");
            }
            SetQueryId(query);
            m_QueryLength = has_range ? m_QueryRangeTo - m_QueryRangeFrom
                                      : query.GetBioseqLength();
            if (x_IsFieldRequested(eField_qcovhsp)) {
                x_SetQueryCovSeqalign(align, int(m_QueryLength));
            }
        } catch (const CException&) {
            // The alignment's id stands in for the missing query. The return is put off until the
            // subject has been handled, so that a line without its query still gets its subject
            // values.
            CRef<CSeq_id> id(new CSeq_id);
            id->Assign(align.GetSeq_id(0));
            SetQueryId(TIdList(1, id));
            query_fetched = false;
        }
    }
    if (x_IsFieldRequested(eField_qcovs)) {
        x_SetQueryCovSubject(align);
    }
    if (x_IsFieldRequested(eField_qcovus)) {
        x_SetQueryCovUniqSubject(align);
    }

    const bool subject_ids = x_IsAnyFieldRequested({eField_sseqid, eField_sgi, eField_sacc, eField_saccver});
    const bool all_ids = x_IsAnyFieldRequested({eField_sallseqid, eField_sallgi, eField_sallacc});
    const bool single_tax = x_IsAnyFieldRequested({eField_staxid, eField_ssciname, eField_scomname,
                                   eField_stovinname, eField_sskingdom});
    const bool tax_lists = x_IsAnyFieldRequested({eField_staxids, eField_sscinames, eField_scomnames,
                                  eField_stovinnames, eField_sskingdoms});
    const bool titles = x_IsAnyFieldRequested({eField_stitle, eField_salltitles});
    if (subject_ids || all_ids || single_tax || tax_lists || titles ||
        x_IsFieldRequested(eField_sstrand)) {
        try {
            subject = scope.GetBioseqHandle(align.GetSeq_id(1));
            if ( !subject ) {
                VORN_THROW(CCoreException, eNullPtr, "subject sequence not found");
            }
            if (subject_ids) {
                SetSubjectId(subject);
            }
            m_SubjectLength = subject.GetBioseqLength();
            if (all_ids || single_tax || tax_lists || titles) {
                // The complete record is asked for only when description lines are needed; plain
                // subject ids, the length and the strand do without it.
                CConstRef<CBioseq> bioseq = subject.GetCompleteBioseq();
                CConstRef<CTovin_def_line_set> lines(
                    bioseq ? CAlignFormatUtil::GetStoredDeflines(*bioseq)
                           : CConstRef<CTovin_def_line_set>());
                if (all_ids) {
                    x_SetSubjectIds(subject, lines);
                }
                if (tax_lists) {
                    x_SetTaxInfoAll(subject, lines);
                }
                if (single_tax) {
                    x_SetTaxInfo(subject, lines);
                }
                if (titles) {
                    m_SubjectDefline = lines;
                }
            }
        } catch (const CException&) {
            CRef<CSeq_id> id(new CSeq_id);
            id->Assign(align.GetSeq_id(1));
            // Both the single id and the list of all ids are set, since either may be requested.
            m_SubjectId = TIdList(1, id);
            SetSubjectId(m_SubjectId);
            return -1;
        }
    }
    if ( !query_fetched ) {
        return -1;
    }

    // A length that cannot be found fails the line like a missing sequence
    // instead of ending the report.
    try {
        // Zero stands for a length not yet known. If the sequence was fetched above, its length is
        // already there and the scope isn't asked again.
        if (x_IsFieldRequested(eField_qlen)  &&  m_QueryLength == 0) {
            m_QueryLength = has_range ? m_QueryRangeTo - m_QueryRangeFrom
                                      : scope.GetSequenceLength(align.GetSeq_id(0));
        }
        if (x_IsFieldRequested(eField_slen)  &&  m_SubjectLength == 0) {
            m_SubjectLength = scope.GetSequenceLength(align.GetSeq_id(1));
        }
    } catch (const CException&) {
        return -1;
    }

    if (x_IsAnyFieldRequested({eField_qstart, eField_qend, eField_sstart, eField_send, eField_length,
               eField_gaps, eField_gapopen, eField_qseq, eField_sseq, eField_positive,
               eField_mismatch, eField_ppos, eField_pident, eField_frames, eField_qframe,
               eField_sframe, eField_ttop, eField_sstrand}) ||
        (x_IsFieldRequested(eField_nident)  &&  num_ident > 0)) {
        // The handles are empty for sequences that no requested field made the code fetch; the
        // callee then gets them from the scope itself.
        x_SetAlignmentValues(align, scope, matrix, num_ident, query, subject);
    }
    return 0;
}

void CTovinTabularInfo::x_SetAlignmentValues(const CSeq_align& align, CScope& scope,
                                             const CVornMatrix<int>* matrix, int num_ident)
{
    // Empty handles make the main overload look both sequences up by the alignment's ids.
    x_SetAlignmentValues(align, scope, matrix, num_ident, CBioseq_Handle(), CBioseq_Handle());
}

// Tries the short way for plain protein pairs and otherwise builds an alignment vector over a
// dense segment. The short way is meant to give the same values, so a change to one usually has to
// be made in the other as well.
void CTovinTabularInfo::x_SetAlignmentValues(const CSeq_align& align, CScope& scope,
                                             const CVornMatrix<int>* matrix, int num_ident,
                                             const CBioseq_Handle& query,
                                             const CBioseq_Handle& subject)
{
    const CSeq_align::TSegs& segs = align.GetSegs();
    if (segs.IsDenseg()  &&  s_IsPlainProtein(segs.GetDenseg())) {
        // Found handles are the scope's answer to the same ids.
        const CBioseq_Handle q = query ? query : scope.GetBioseqHandle(align.GetSeq_id(0));
        const CBioseq_Handle s = subject ? subject : scope.GetBioseqHandle(align.GetSeq_id(1));
        // A false result has changed no output member and not num_ident, which is passed by value,
        // so the general way can start from scratch.
        if (q  &&  s  &&
            x_SetPlainProteinValues(segs.GetDenseg(), q, s, matrix, num_ident)) {
            return;
        }
    }
    const bool is_std = segs.IsStd();
    const bool query_na = s_IsNucleotide(scope.GetSequenceType(align.GetSeq_id(0)));
    const bool subject_na = s_IsNucleotide(scope.GetSequenceType(align.GetSeq_id(1)));

    CConstRef<CSeq_align> work(&align);
    // Everything below works on a dense segment, so the other forms are converted first. Standard
    // segments are the translated case here; when both sequences are nucleotide, a further step
    // turns the result into a translated one. The reference in work keeps the converted alignment
    // alive for ds.
    if (is_std) {
        work = align.CreateDensegFromStdseg();
        if (query_na  &&  subject_na) {
            work = work->CreateTranslatedDensegFromNADenseg();
        }
    } else if (segs.IsDendiag()) {
        work = CAlignFormatUtil::CreateDensegFromDendiag(align);
    }
    const CDense_seg& ds = work->GetSegs().GetDenseg();

    CConstRef<CDense_seg> view(&ds);
    // An untranslated query is always read on its plus strand, so an alignment with a minus query
    // is turned round as a whole. That is done on a copy, because the caller's alignment is const;
    // ds keeps the original strands for the tests further down.
    if ( !is_std  &&  s_IsMinus(ds, 0) ) {
        CRef<CDense_seg> reversed(new CDense_seg);
        reversed->Assign(ds);
        reversed->Reverse();
        view = reversed;
    }
    CAlnVec vec(*view, scope);
    vec.SetAaCodingChoice(CSeq_data::e_Vorneaa);

    int length = 0, gaps = 0, gap_opens = 0;
    if (x_IsAnyFieldRequested({eField_length, eField_gaps, eField_mismatch, eField_ppos, eField_pident,
               eField_gapopen})) {
        CAlignFormatUtil::GetAlignLengths(vec, length, gaps, gap_opens);
    }

    const bool ident_fields = x_IsAnyFieldRequested({eField_nident, eField_mismatch, eField_pident});
    int positives = 0;
    // With m_IsTovinn set, identity fields alone don't cause the rows to be read, and num_ident
    // keeps the value passed in. If the rows are needed for another field, the identities are
    // counted again from them.
    if (x_IsAnyFieldRequested({eField_qseq, eField_sseq, eField_positive, eField_ppos, eField_ttop}) ||
        ( !m_IsTovinn  &&  ident_fields )) {
        vec.SetGapCharacter('-');
        // Rows are translated with their own genetic codes: row 0 uses the query's and row 1 the
        // database's. The vector must have one entry per row.
        std::vector<int> codes(vec.GetRowCount(), 1);
        codes[0] = m_QueryGenCode;
        codes[1] = m_DbGenCode;
        vec.SetRowGenCodes(codes);
        vec.GetWholeAlnSeqString(0, m_QuerySeq);
        vec.GetWholeAlnSeqString(1, m_SubjectSeq);

        if (ident_fields  ||  x_IsAnyFieldRequested({eField_positive, eField_ppos, eField_ttop})) {
            x_CountColumns(matrix, num_ident, positives);
        }
    }

    const bool query_minus = s_IsMinus(ds, 0);
    const bool subject_minus = s_IsMinus(ds, 1);
    // Positions are zero-based in the vector and one-based in the output. The vector gives the
    // lower position first, so a reversed row has to be swapped to show its direction: a minus
    // subject covering 10 to 19 is reported as 20 to 11.
    int q_start = vec.GetSeqStart(0) + 1, q_end = vec.GetSeqStop(0) + 1;
    if (is_std  &&  query_minus) {
        std::swap(q_start, q_end);
    }
    int s_start = vec.GetSeqStart(1) + 1, s_end = vec.GetSeqStop(1) + 1;
    // For an untranslated minus query the alignment was turned round above, which puts a plus
    // subject on the minus strand; its ends are swapped for that reason.
    if (subject_minus  ||  ( !is_std  &&  query_minus )) {
        std::swap(s_start, s_end);
    }
    if (x_IsFieldRequested(eField_sstrand)) {
        m_SubjectStrand = subject_na  &&  !is_std ? (s_start > s_end ? "minus" : "plus")
                                                  : "N/A";
    }
    SetEndpoints(q_start, q_end, s_start, s_end);

    int q_frame = 1, s_frame = 1;
    const bool frames = x_IsFieldRequested(eField_frames);
    if (is_std) {
        if (frames  ||  x_IsFieldRequested(eField_qframe)) {
            // Must follow the swaps: on a minus strand the larger end is where translation begins,
            // and taking off 1 makes it zero-based again.
            q_frame = CAlignFormatUtil::GetFrame(q_start - 1, s_Strand(ds, 0),
                                                 scope.GetBioseqHandle(align.GetSeq_id(0)));
        }
        if (frames  ||  x_IsFieldRequested(eField_sframe)) {
            s_frame = CAlignFormatUtil::GetFrame(s_start - 1, s_Strand(ds, 1),
                                                 scope.GetBioseqHandle(align.GetSeq_id(1)));
        }
    } else if (frames  ||  x_IsFieldRequested(eField_sframe)) {
        s_frame = s_start <= s_end ? 1 : -1;
    }
    SetCounts(num_ident, length, gaps, gap_opens, positives, q_frame, s_frame);
}

// Walks both rows once and gives identities, positives and the m_TTOP text. The incoming num_ident
// is discarded, while positives is added to, so callers pass it as zero. In m_TTOP, runs of equal
// letters become their length and unequal columns the two letters, query first: ACDEF against
// ACWEF gives 2DW2, and AC-E against ACGE gives 2-G1.
void CTovinTabularInfo::x_CountColumns(const CVornMatrix<int>* matrix, int& num_ident,
                                       int& positives)
{
    const bool use_matrix = matrix  &&  matrix->GetRows() > 0  &&  matrix->GetCols() > 0;
    const bool want_ttop = x_IsFieldRequested(eField_ttop);
    // The shorter row sets the limit, so rows of unequal length can't be read past their end.
    const size_t columns = std::min(m_QuerySeq.size(), m_SubjectSeq.size());
    const char* const qs = m_QuerySeq.data();
    const char* const ss = m_SubjectSeq.data();
    int run = 0;
    num_ident = 0;
    m_TTOP.clear();
    for (size_t i = 0; i < columns; ++i) {
        const char q = qs[i], s = ss[i];
        if (q == s) {
            ++num_ident;
            // Equal letters count as positive without asking the matrix.
            ++positives;
            ++run;
            continue;
        }
        if (want_ttop) {
            if (run > 0) {
                m_TTOP += std::to_string(run);
            }
            m_TTOP += q;
            m_TTOP += s;
        }
        run = 0;
        // Characters outside the matrix score nothing.
        if (use_matrix  &&  q >= 0  &&  s >= 0  &&
            size_t(q) < matrix->GetRows()  &&  size_t(s) < matrix->GetCols()  &&
            (*matrix)(size_t(q), size_t(s)) > 0) {
            ++positives;
        }
    }
    // The last run has no unequal column after it to write it out. Identical rows of 50 letters
    // give just 50.
    if (want_ttop  &&  run > 0) {
        m_TTOP += std::to_string(run);
    }
}

// Returns the record's whole sequence from the store, reading it on first use, or null if the
// record isn't raw. The result points into the store and lasts until the store is cleared. As the
// caller holds one result while asking for the next, the container must not move its elements on
// insertion.
const std::string* CTovinTabularInfo::x_ProteinResidues(const CBioseq_Handle& bh,
                                                        CIdLists::SResidues& store)
{
    // Only a raw record's letters are its own; others may be read through
    // whatever the scope holds.
    if ( !bh.CanGetInst_Repr()  ||  bh.GetInst_Repr() != CSeq_inst::eRepr_raw ) {
        return nullptr;
    }
    CConstRef<CBioseq> record = bh.GetBioseqCore();
    if ( !record ) {
        return nullptr;
    }
    auto found = store.m_Records.find(record.GetPointer());
    if (found == store.m_Records.end()) {
        std::string residues;
        if ( !s_StoredProteinLetters(bh, residues) ) {
            GetSeqResidues(bh, CSeq_data::e_Vorneaa, false, residues);
        }
        store.m_Bytes += residues.size();
        // Holding the record next to its letters keeps its address, the key, from being reused
        // while the entry exists.
        found = store.m_Records.emplace(record.GetPointer(),
                                        std::make_pair(record, std::move(residues))).first;
    }
    return &found->second.second;
}

// Works straight from the segments and needs an alignment that s_IsPlainProtein accepted. Each
// refusal comes before the first output member is written, which is what lets the caller fall back
// to the general way.
bool CTovinTabularInfo::x_SetPlainProteinValues(const CDense_seg& ds,
                                                const CBioseq_Handle& query,
                                                const CBioseq_Handle& subject,
                                                const CVornMatrix<int>* matrix, int num_ident)
{
    if (query.GetInst_Mol() != CSeq_inst::eMol_aa  ||
        subject.GetInst_Mol() != CSeq_inst::eMol_aa) {
        return false;
    }
    const CDense_seg::TStarts& starts = ds.GetStarts();
    const CDense_seg::TLens& lens = ds.GetLens();
    const size_t numseg = lens.size();
    // First and last segment in which each row has residues. With starts -1, 0, 5 these are
    // segments 1 and 2.
    int first[2], last[2];
    for (int row = 0; row < 2; ++row) {
        first[row] = last[row] = -1;
        for (size_t seg = 0; seg < numseg; ++seg) {
            if (starts[2 * seg + row] >= 0) {
                first[row] = first[row] < 0 ? int(seg) : first[row];
                last[row] = int(seg);
            }
        }
    }
    // A row made only of gaps has no start or end to report.
    if (first[0] < 0  ||  first[1] < 0) {
        return false;
    }
    TSeqPos stop[2];
    const CBioseq_Handle* handles[2] = {&query, &subject};
    for (int row = 0; row < 2; ++row) {
        // One past the last residue, zero-based, which is also the one-based end: start 4 and
        // length 10 give 14, reported as 5 to 14. An alignment running past the end of its
        // sequence is left to the general way.
        stop[row] = TSeqPos(starts[2 * last[row] + row]) + lens[last[row]];
        if (stop[row] > handles[row]->GetBioseqLength()) {
            return false;
        }
    }

    int length = 0, gaps = 0, gap_opens = 0;
    if (x_IsAnyFieldRequested({eField_length, eField_gaps, eField_mismatch, eField_ppos, eField_pident,
               eField_gapopen})) {
        // The query's aligned extent; a run of gap segments opens one gap.
        for (int row = 0; row < 2; ++row) {
            // Restarted for each row, so a gap in the query right next to one in the subject
            // counts as two openings. For segment lengths 5, 2, 4 with the middle one a query gap,
            // the length is 11, with 2 gaps and 1 opening.
            bool in_gap = false;
            for (int seg = first[0]; seg <= last[0]; ++seg) {
                const bool gap = starts[2 * seg + row] < 0;
                if (gap) {
                    gap_opens += !in_gap;
                    gaps += int(lens[seg]);
                }
                in_gap = gap;
            }
        }
        for (int seg = first[0]; seg <= last[0]; ++seg) {
            length += int(lens[seg]);
        }
    }

    const bool ident_fields = x_IsAnyFieldRequested({eField_nident, eField_mismatch, eField_pident});
    int positives = 0;
    if (x_IsAnyFieldRequested({eField_qseq, eField_sseq, eField_positive, eField_ppos, eField_ttop}) ||
        ( !m_IsTovinn  &&  ident_fields )) {
        // An owner that never clears still holds a bounded store; it is
        // emptied before, not between, the two look-ups that are used.
        CIdLists::SResidues& store = m_IdLists ? m_IdLists->m_Residues : m_OwnResidues;
        // The limits are 4096 records or 67,108,864 letters. The store may go over them by the two
        // sequences read next, as it isn't checked again until the following call.
        if (store.m_Records.size() >= 4096  ||  store.m_Bytes >= (size_t(64) << 20)) {
            store.Clear();
        }
        const std::string* residues[2] = {x_ProteinResidues(query, store),
                                          x_ProteinResidues(subject, store)};
        // The letters are checked against the aligned ends as well, since the stored text may be
        // shorter than the length the handle reports and append would then copy too little or
        // throw.
        if ( !residues[0]  ||  !residues[1]  ||
             residues[0]->size() < stop[0]  ||  residues[1]->size() < stop[1] ) {
            return false;
        }
        std::string* text[2] = {&m_QuerySeq, &m_SubjectSeq};
        for (int row = 0; row < 2; ++row) {
            std::string& out = *text[row];
            out.clear();
            for (size_t seg = 0; seg < numseg; ++seg) {
                const TSignedSeqPos start = starts[2 * seg + row];
                if (start >= 0) {
                    out.append(*residues[row], size_t(start), lens[seg]);
                } else {
                    // Gaps outside the row's residues are blank, as the
                    // aligned rows show them.
                    const bool outside = int(seg) < first[row]  ||  int(seg) > last[row];
                    out.append(lens[seg], outside ? ' ' : '-');
                }
            }
        }
        if (ident_fields  ||  x_IsAnyFieldRequested({eField_positive, eField_ppos, eField_ttop})) {
            x_CountColumns(matrix, num_ident, positives);
        }
    }

    const int q_start = starts[2 * first[0]] + 1, q_end = int(stop[0]);
    const int s_start = starts[2 * first[1] + 1] + 1, s_end = int(stop[1]);
    if (x_IsFieldRequested(eField_sstrand)) {
        m_SubjectStrand = "N/A";
    }
    SetEndpoints(q_start, q_end, s_start, s_end);
    // Both frames are 1 because nothing is translated and both rows run forward, which is also why
    // no ends are swapped here.
    SetCounts(num_ident, length, gaps, gap_opens, positives, 1, 1);
    return true;
}

}  // namespace align_format
}  // namespace vorn
