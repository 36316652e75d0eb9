// Feature lines of the alignment view: the features of long subjects
// looked up in the feature files, translations of nucleotide rows, and the
// genes and coding regions annotated on a row's sequence.

#include <objtools/align_format/showalign.hpp>
#include <objtools/align_format/align_format_util.hpp>

#include <corelib/vornstr.hpp>
#include <html/htmlhelper.hpp>
#include <objects/seq/Bioseq.hpp>
#include <objects/seqfeat/Cdregion.hpp>
#include <objects/seqfeat/Genetic_code.hpp>
#include <objects/seqfeat/Seq_feat.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objects/seqloc/Seq_loc.hpp>
#include <objects/seqloc/Seq_loc_mix.hpp>
#include <objects/seqloc/seq_loc_ci.hpp>
#include <objmgr/feat_ci.hpp>
#include <objmgr/seq_vector.hpp>
#include <objmgr/util/create_defline.hpp>
#include <objmgr/util/feature.hpp>
#include <objmgr/util/sequence.hpp>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace vorn {
namespace align_format {

using namespace objects;

namespace {

// Subjects shorter than this are not looked up in the feature files.
const TSeqPos kMinDynamicFeatureLength = 200000;

// Fills the placeholders of a link to a part of a sequence. `from` and `to` are expected as
// positions counted from 1, both inside the part, so callers convert first. The request id is
// encoded for use in a URL.
std::string s_MapFeatureUrl(std::string url, int gi, const std::string& db, int from, int to,
                            const std::string& rid)
{
    url = CAlignFormatUtil::MapTemplate(url, "db", db);
    url = CAlignFormatUtil::MapTemplate(url, "gi", Int8(gi));
    url = CAlignFormatUtil::MapTemplate(url, "rid", NStr::URLEncode(rid));
    url = CAlignFormatUtil::MapTemplate(url, "from", Int8(from));
    url = CAlignFormatUtil::MapTemplate(url, "to", Int8(to));
    return url;
}

// The lead of a flanking feature's text: its distance to the aligned part,
// at least 1 since the neighbours lie outside it.
std::string s_FlankLead(const SFeatInfo& before_or_after, const CRange<TSeqPos>& range,
                        bool before)
{
    // The positions are unsigned, so the feature must really lie outside the aligned part, or the
    // difference would wrap. A part starting at 100 and a feature whose open end is 90 give 11. A
    // feature that touches the part gives 1.
    const TSeqPos distance = before ? range.GetFrom() - before_or_after.range.GetToOpen() + 1
                                    : before_or_after.range.GetFrom() - range.GetToOpen() + 1;
    return NStr::UIntToString(distance) + (before ? " bp at 5' side: " : " bp at 3' side: ");
}

// The view fills gaps of every row with this character.
const char kGapChar = '-';

// Residues land over the middle base of each codon: the 2nd, 5th, 8th, ...
// residue of the row from `aln_start` on.
std::string s_MakeTranslationLine(int aln_start, int line_length, const std::string& protein,
                                  const std::string& row_text, char gap_char)
{
    std::string line(size_t(std::max(line_length, 0)), ' ');
    size_t next = 0;
    int count = 0;
    // Stops at whichever ends first: the line, the row's text or the protein. A negative start, as
    // for a position without a column, is taken as column 0.
    for (int c = std::max(aln_start, 0);
         c < line_length  &&  size_t(c) < row_text.size()  &&  next < protein.size(); ++c) {
        if (row_text[size_t(c)] == gap_char) {
            continue;
        }
        // Gaps do not count, so a codon may stretch across them. For the row text "AT-GCC" and the
        // protein "MA", the M lands in column 1 and the A in column 5, over the 2nd and 5th
        // residues.
        if (++count % 3 == 2) {
            line[size_t(c)] = protein[next++];
        }
    }
    return line;
}

// An interval on `id`, both ends open, as translations of parts of a row use.
CRef<CSeq_loc> s_PartialInterval(const CSeq_id& id, TSeqPos from, TSeqPos to)
{
    CRef<CSeq_loc> loc(new CSeq_loc);
    loc->SetInt().SetId().Assign(id);
    loc->SetInt().SetFrom(from);
    loc->SetInt().SetTo(to);
    loc->SetPartialStart(true, eExtreme_Biological);
    loc->SetPartialStop(true, eExtreme_Biological);
    return loc;
}

// One interval of a feature that lies on the row's sequence.
struct SFeatPiece {
    TSeqPos from;
    // One past the last base, so the length is simply `to_open - from`.
    TSeqPos to_open;
};

}  // namespace

// Looks up the features around the aligned part of the subject, which is row 1. Both the plain
// text and the template output read only what is stored here, so this has to run before either.
void CDisplaySeqalign::x_PrepareDynamicFeatureInfo(SAlnInfo* aln_vec_info)
{
    // Cleared before the tests, so that an early return leaves no features of an earlier alignment
    // behind and nothing is printed.
    aln_vec_info->featureBefore = nullptr;
    aln_vec_info->featureAfter = nullptr;
    aln_vec_info->dynFeatures.clear();
    if ( !(m_ViewOptions & eDynamicFeatures)  ||  !m_FeatureSource  ||
         m_AlnVec->GetBioseqHandle(1).GetBioseqLength() < kMinDynamicFeatureLength ) {
        return;
    }
    aln_vec_info->dynFeatureRange.Set(TSeqPos(m_AlnVec->GetSeqStart(1)),
                                      TSeqPos(m_AlnVec->GetSeqStop(1)) + 1);
    // The key holds the id's type, accession and version, and it has to match the way the feature
    // files name their sequences.
    std::string key;
    m_AlnVec->GetSeqId(1).GetLabel(&key, CSeq_id::eLabelType_Both, CSeq_id::fLabel_WithVersion);
    // Only used for links: without a positive gi the features are still listed, but as plain text.
    aln_vec_info->subjectGi =
        int(CAlignFormatUtil::FindGi(m_AlnVec->GetBioseqHandle(1).GetBioseqCore()->GetId()));
    aln_vec_info->dynFeatures =
        m_FeatureSource->GetFeatInfo(key, aln_vec_info->dynFeatureRange,
                                     aln_vec_info->featureBefore, aln_vec_info->featureAfter, 2);
}

// Features inside the aligned part take precedence. The neighbours on either side are shown only
// when there are none inside, and without both nothing is written, not even the blank line.
void CDisplaySeqalign::x_PrintDynamicFeatures(std::ostream& out, SAlnInfo* aln_vec_info)
{
    const bool linked = (m_ViewOptions & eHtmlView)  &&  aln_vec_info->subjectGi > 0;
    const std::string url =
        linked ? CAlignFormatUtil::GetURLFromRegistry("PORVANE_SUBSEQ") : std::string();
    const std::string db = m_DbIsNucleotide ? "nucleotide" : "protein";
    const CRange<TSeqPos>& range = aln_vec_info->dynFeatureRange;
    auto write = [&](const SFeatInfo& feat, const std::string& lead) {
        out << "   ";
        if (linked) {
            // The range counts from 0 with an open end, the link from 1 with a closed one. Bases
            // 99 to 199 are held as 99 and 200 and so become 100 and 200: only the start needs the
            // 1. The text from the registry must open the anchor, as only its end is written
            // below.
            out << s_MapFeatureUrl(url, aln_vec_info->subjectGi, db,
                                   int(feat.range.GetFrom()) + 1, int(feat.range.GetToOpen()),
                                   m_RequestId);
        }
        // The texts come from the feature file: encoded in HTML.
        out << lead
            << ((m_ViewOptions & eHtmlView) ? CHTMLHelper::HTMLEncode(feat.featureText)
                                            : feat.featureText);
        if (linked) {
            out << "</a>";
        }
        out << "\n";
    };
    bool written = false;
    if ( !aln_vec_info->dynFeatures.empty() ) {
        out << " Features in this part of subject sequence:\n";
        for (const SFeatInfo* feat : aln_vec_info->dynFeatures) {
            write(*feat, std::string());
        }
        written = true;
    } else if (aln_vec_info->featureBefore  ||  aln_vec_info->featureAfter) {
        out << " Features flanking this part of subject sequence:\n";
        if (const SFeatInfo* before = aln_vec_info->featureBefore) {
            write(*before, s_FlankLead(*before, range, true));
        }
        if (const SFeatInfo* after = aln_vec_info->featureAfter) {
            write(*after, s_FlankLead(*after, range, false));
        }
        written = true;
    }
    if (written) {
        out << "\n";
    }
}

// Does for templates what the plain text output does, with the same choice between features inside
// and neighbours. The lines are collected first and put into the alignment's template at once.
std::string CDisplaySeqalign::x_FormatDynamicFeaturesInfo(std::string alignInfo,
                                                          SAlnInfo* aln_vec_info)
{
    const std::string url = CAlignFormatUtil::GetURLFromRegistry("PORVANE_SUBSEQ_TM");
    const int gi = aln_vec_info->subjectGi;
    const CRange<TSeqPos>& range = aln_vec_info->dynFeatureRange;
    std::string features;
    if ( !aln_vec_info->dynFeatures.empty() ) {
        for (const SFeatInfo* feat : aln_vec_info->dynFeatures) {
            // Here the closed end is passed, not the open one, because the called method adds 1 to
            // both ends.
            features += x_FormatOneDynamicFeature(url, gi, int(feat->range.GetFrom()),
                                                  int(feat->range.GetTo()), feat->featureText);
        }
    } else {
        if (const SFeatInfo* before = aln_vec_info->featureBefore) {
            features += x_FormatOneDynamicFeature(
                url, gi, int(before->range.GetFrom()), int(before->range.GetTo()),
                s_FlankLead(*before, range, true) + before->featureText);
        }
        if (const SFeatInfo* after = aln_vec_info->featureAfter) {
            features += x_FormatOneDynamicFeature(
                url, gi, int(after->range.GetFrom()), int(after->range.GetTo()),
                s_FlankLead(*after, range, false) + after->featureText);
        }
    }
    alignInfo = CAlignFormatUtil::MapTemplate(alignInfo, "all_aln_features", features);
    // The block stays in the page in any case. Without features it gets the class "hidden" and its
    // place for the lines is empty.
    return CAlignFormatUtil::MapTemplate(alignInfo, "aln_feat_show",
                                         features.empty() ? "hidden" : "");
}

std::string CDisplaySeqalign::x_FormatOneDynamicFeature(const std::string& viewerURL, int gi,
                                                        int fromRange, int toRange,
                                                        const std::string& featText)
{
    // Templates are HTML; the texts come from the feature file.
    const std::string text = CHTMLHelper::HTMLEncode(featText);
    std::string feature = m_Templates->featureTemplate;
    // Without a gi there is nothing to link to, so the text takes the place that the link template
    // would otherwise fill.
    if (gi <= 0) {
        return CAlignFormatUtil::MapTemplate(feature, "aln_feat_info", text);
    }
    // The link template has to go in first, because it brings the placeholders for the URL and the
    // text that are filled next.
    feature = CAlignFormatUtil::MapTemplate(feature, "aln_feat_info",
                                            m_Templates->featureLinkTemplate);
    feature = CAlignFormatUtil::MapTemplate(
        feature, "aln_feat_url",
        s_MapFeatureUrl(viewerURL, gi, m_DbIsNucleotide ? "nucleotide" : "protein",
                        fromRange + 1, toRange + 1, m_RequestId));
    return CAlignFormatUtil::MapTemplate(feature, "aln_feat", text);
}

// Writes a translation under query and subject when both are on the plus strand. Both start at the
// same column, so that the residues of the two rows can be compared one above the other.
void CDisplaySeqalign::x_AddTranslationForLocalSeq(
    std::vector<std::list<CRef<SAlnFeatureInfo>>>& features, std::vector<std::string>& rowTexts)
{
    if ( !m_AlnVec->IsRowPlusStrand(0)  ||  !m_AlnVec->IsRowPlusStrand(1) ) {
        return;
    }
    const std::string& query = rowTexts[0];
    const std::string& subject = rowTexts[1];
    const size_t columns = std::min(query.size(), subject.size());
    int first = 0;
    // Looks for the first three columns in a row without a gap on either side. Adding 2 to `c`,
    // rather than taking 2 from `columns`, keeps texts shorter than three characters from wrapping
    // the unsigned count. If no such place exists, the search position stays at column 0.
    for (size_t c = 0; c + 2 < columns; ++c) {
        if (query[c] != kGapChar  &&  query[c + 1] != kGapChar  &&  query[c + 2] != kGapChar  &&
            subject[c] != kGapChar  &&  subject[c + 1] != kGapChar  &&
            subject[c + 2] != kGapChar) {
            first = int(c);
            break;
        }
    }
    const int aln_stop = m_AlnVec->GetAlnStop();
    const TSignedSeqPos p = m_AlnVec->GetSeqPosFromAlnPos(0, TSeqPos(first));
    if (p < 0) {
        return;
    }
    // Moves on to the nearest position in the wanted frame, by 0, 1 or 2 bases. With an offset of
    // 1 and p = 5 the step is (1 - 2 + 3) % 3 = 2, so the translation starts at 7, and 7 % 3 is 1.
    // Three columns free of gaps ensure that the start still faces a subject base.
    const TSignedSeqPos start = p + ((m_TranslationOffset - p % 3 + 3) % 3);
    const TSignedSeqPos starts[2] = {
        start, m_AlnVec->GetSeqPosFromSeqPos(1, 0, TSeqPos(start))
    };
    for (int row = 0; row < 2; ++row) {
        const TSignedSeqPos from = starts[row];
        const TSignedSeqPos to = m_AlnVec->GetSeqStop(row);
        // A negative start means that no base faces the query's start, and one beyond the row's
        // end leaves nothing to translate. Either way only this row goes without a line.
        if (from < 0  ||  from > to) {
            continue;
        }
        CRef<CSeq_loc> loc = s_PartialInterval(m_AlnVec->GetSeqId(row), TSeqPos(from),
                                               TSeqPos(to));
        std::string protein;
        // With no genetic code given, the standard one is used. Stop codons stay in the protein,
        // so the residues keep their places three bases apart.
        CSeqTranslator::Translate(*loc, m_Scope, protein, nullptr, true, false);
        std::string line = s_MakeTranslationLine(
            m_AlnVec->GetAlnPosFromSeqPos(row, TSeqPos(from)), aln_stop + 1, protein,
            rowTexts[size_t(row)], kGapChar);
        CRef<SAlnFeatureInfo> feature(new SAlnFeatureInfo);
        x_SetFeatureInfo(feature, *loc, 0, aln_stop, aln_stop, ' ', " ", line);
        features[size_t(row)].push_back(feature);
    }
}

// Adds one line to `features` for each gene or coding region found on the aligned part of the row.
// A coding region takes several steps: its protein, a text with one character per coding base, the
// copy of that text into alignment columns and the residue number for each line block. With
// `fillQueryRanges` it also records the query ranges facing the coding region, one entry each in
// `queryRanges` and `strandRelations`.
void CDisplaySeqalign::x_GetFeatureInfo(std::list<CRef<SAlnFeatureInfo>>& features,
                                        CScope& scope, CSeqFeatData::E_Choice featureType,
                                        int row, std::string& rowText,
                                        TQueryRanges& queryRanges,
                                        std::list<ENa_strand>& strandRelations,
                                        bool fillQueryRanges)
{
    if (featureType != CSeqFeatData::e_Gene  &&  featureType != CSeqFeatData::e_Cdregion) {
        return;
    }
    const CSeq_id& row_id = m_AlnVec->GetSeqId(row);
    const TGi gi = CAlignFormatUtil::FindGi(m_AlnVec->GetBioseqHandle(row).GetBioseqCore()->GetId());
    // Rows other than the query need a positive gi. The query is exempt, which lets its putative
    // coding regions be drawn even if it has none. The sequence must be known to the given scope
    // in any case.
    if ((gi <= 0  &&  row != 0)  ||  !scope.GetBioseqHandle(row_id)) {
        return;
    }
    const int aln_stop = m_AlnVec->GetAlnStop();
    // The positions at the first and last column. On a minus row `s0` is the higher one, which the
    // clipping below relies on, while the search takes them in ascending order. A gap at either
    // end gives a negative position, and then the row gets no features.
    const TSignedSeqPos s0 = m_AlnVec->GetSeqPosFromAlnPos(row, 0);
    const TSignedSeqPos s1 = m_AlnVec->GetSeqPosFromAlnPos(row, TSeqPos(aln_stop));
    if (s0 < 0  ||  s1 < 0) {
        return;
    }
    const TSeqPos low = TSeqPos(std::min(s0, s1));
    const TSeqPos high = TSeqPos(std::max(s0, s1));
    // Held by the feature lines made below.
    CRef<CSeq_loc> search_loc(new CSeq_loc);
    CSeq_loc& search = *search_loc;
    search.SetInt().SetId().Assign(row_id);
    search.SetInt().SetFrom(low);
    search.SetInt().SetTo(high);
    const bool row_plus = m_AlnVec->IsRowPlusStrand(row);

    SAnnotSelector sel(featureType);
    sel.SetAdaptiveDepth(true).SetResolveMethod(SAnnotSelector::eSegmentSearch_All);
    for (CFeat_CI it(scope, search, sel); it; ++it) {
        const CSeq_feat& feat = it->GetOriginalFeature();
        std::vector<SFeatPiece> pieces;
        TSeqPos prefix = 0;
        TSeqPos union_from = 0;
        TSeqPos union_to_open = 0;
        bool minus = false;
        bool mixed = false;
        // Collects the parts of the feature that lie on this row's sequence, in the order of its
        // location. A location may also name other sequences, as when a gene is spread over
        // several records.
        for (CSeq_loc_CI ci(feat.GetLocation()); ci; ++ci) {
            const CSeq_loc_CI::TRange range = ci.GetRange();
            if ( !sequence::IsSameBioseq(ci.GetSeq_id(), row_id, &scope) ) {
                // Only bases before the first part on this sequence are counted. They decide where
                // in a codon this sequence takes over. Parts elsewhere that come later have no
                // bearing on that.
                if (pieces.empty()) {
                    prefix += range.GetLength();
                }
                continue;
            }
            const bool piece_minus = ci.GetStrand() == eNa_strand_minus;
            // A feature with parts on both strands has no single reading direction, so it is left
            // out altogether.
            if ( !pieces.empty()  &&  piece_minus != minus ) {
                mixed = true;
            }
            minus = piece_minus;
            if (pieces.empty()) {
                union_from = range.GetFrom();
                union_to_open = range.GetToOpen();
            } else {
                // The span from the lowest to the highest base, with the introns between the parts
                // included.
                union_from = std::min(union_from, range.GetFrom());
                union_to_open = std::max(union_to_open, range.GetToOpen());
            }
            pieces.push_back({range.GetFrom(), range.GetToOpen()});
        }
        if (pieces.empty()  ||  mixed) {
            continue;
        }
        std::string id_text;
        feature::GetLabel(feat, &id_text, feature::fLabel_Both, &scope);
        id_text = id_text.substr(0, 16);
        const TSeqPos union_last = union_to_open - 1;
        TSeqPos first, last;
        // Clips the feature to the aligned part. `first` is the end that lies further left in the
        // alignment, so on a minus row it is the higher position: a feature over 100 to 400 in a
        // row running from 300 down to 50 gives 300 and 100.
        if (row_plus) {
            first = std::max(union_from, TSeqPos(s0));
            last = std::min(union_last, TSeqPos(s1));
        } else {
            first = std::min(union_last, TSeqPos(s0));
            last = std::max(union_from, TSeqPos(s1));
        }
        const int aln_from = m_AlnVec->GetAlnPosFromSeqPos(row, first);
        const int aln_to = m_AlnVec->GetAlnPosFromSeqPos(row, last);
        std::string no_text;
        // A gene has no residues to show, so a line of "^" over its extent is enough and the
        // coding steps are skipped.
        if (featureType == CSeqFeatData::e_Gene) {
            CRef<SAlnFeatureInfo> line(new SAlnFeatureInfo);
            x_SetFeatureInfo(line, search, aln_from, aln_to, aln_stop, '^', id_text, no_text);
            features.push_back(line);
            continue;
        }

        // The protein: the product's own residues, or a translation of the
        // pieces on this sequence in the frame the earlier part leaves.
        const TSeqPos offset = prefix % 3 ? 3 - prefix % 3 : 0;
        std::string protein;
        CBioseq_Handle product;
        // The product's own residues can be used only if no part on another sequence comes first,
        // as the protein would otherwise begin with residues that have no base here.
        if ( !it->IsTableSNP()  &&  feat.IsSetProduct()  &&  feat.GetProduct().IsWhole()  &&
             prefix == 0 ) {
            product = scope.GetBioseqHandle(feat.GetProduct().GetWhole());
        }
        if (product) {
            // Replaces the label made above. The 16 characters are those of the product's title,
            // so the whole label can have 20.
            id_text = "CDS:" + sequence::CDeflineGenerator().GenerateDefline(product).substr(0, 16);
            CSeqVector vec = product.GetSeqVector(CBioseq_Handle::eVectorCoding_Iupac,
                                                  eNa_strand_plus);
            vec.GetSeqData(0, vec.size(), protein);
        } else if ( !(feat.IsSetProduct()  &&  feat.GetProduct().IsWhole()  &&  prefix == 0  &&
                      !it->IsTableSNP()) ) {
            CRef<CSeq_loc> mix_loc(new CSeq_loc);
            CSeq_loc& mix = *mix_loc;
            for (const SFeatPiece& piece : pieces) {
                TSeqPos from = piece.from;
                TSeqPos to = piece.to_open - 1;
                if (minus) {
                    to -= std::min(offset, to - from);
                } else {
                    from += std::min(offset, to - from);
                }
                CRef<CSeq_loc> part(new CSeq_loc);
                part->SetInt().SetId().Assign(row_id);
                part->SetInt().SetFrom(from);
                part->SetInt().SetTo(to);
                part->SetInt().SetStrand(minus ? eNa_strand_minus : eNa_strand_plus);
                mix.SetMix().Set().push_back(part);
            }
            mix.SetPartialStart(true, eExtreme_Biological);
            mix.SetPartialStop(true, eExtreme_Biological);
            CRef<CGenetic_code> code(new CGenetic_code);
            CRef<CGenetic_code::C_E> code_id(new CGenetic_code::C_E);
            code_id->SetId(m_SubjectGeneticCode);
            code->Set().push_back(code_id);
            CSeqTranslator::Translate(mix, scope, protein, code.GetPointer(), true, false);
        }
        if (protein.empty()) {
            continue;
        }

        // The coding text: one character per base of the pieces, the
        // residues over the middle bases of their codons.
        TSeqPos coding_length = 0;
        // Introns are not counted. Position 0 of the coding text is the lowest base on the
        // sequence for both strands, so a feature on the minus strand is filled from the end
        // backwards.
        for (const SFeatPiece& piece : pieces) {
            coding_length += piece.to_open - piece.from;
        }
        std::string coding(coding_length, ' ');
        const CCdregion& cdr = feat.GetData().GetCdregion();
        // The frame is 1, 2 or 3, and a missing one is read as 1. The putative coding regions made
        // for the query rely on this, as they set none.
        const int f = cdr.IsSetFrame()  &&  cdr.GetFrame() != CCdregion::eFrame_not_set
                          ? int(cdr.GetFrame()) : 1;
        if ( !minus ) {
            // `k` counts bases from 1 within the reading frame, so k = 2, 5, 8 are the middle
            // bases and k / 3 is the residue's index. In frame 1 without an offset, residues 0, 1
            // and 2 land on positions 1, 4 and 7. In frame 2 they move to 2, 5 and 8.
            const long begin = long(f) - 1 + long(offset);
            for (long pos = begin, k = 1; pos < long(coding_length); ++pos, ++k) {
                if (k % 3 == 2) {
                    // A protein shorter than its coding region leaves the rest of the text blank.
                    if (size_t(k / 3) >= protein.size()) {
                        break;
                    }
                    coding[size_t(pos)] = protein[size_t(k / 3)];
                }
            }
        } else {
            // The mirror image for the minus strand: the first codon lies at the highest
            // positions. With 9 bases in frame 1 the count starts at position 8, and the residues
            // land on 7, 4 and 1.
            const long begin = long(coding_length) - f - long(offset);
            for (long pos = begin, k = 1; pos >= 0  &&  k <= begin; --pos, ++k) {
                if (k % 3 == 2) {
                    if (size_t(k / 3) >= protein.size()) {
                        break;
                    }
                    coding[size_t(pos)] = protein[size_t(k / 3)];
                }
            }
        }

        // The line: "~" over the feature's columns, the coding text over
        // the columns of its pieces, blanks where the row has gaps.
        std::string line(size_t(aln_stop) + 1, ' ');
        // Covers introns as well. Where a part of the feature lies, the coding text replaces the
        // marks later, blanks included, so "~" remains only between the parts.
        for (int c = std::min(aln_from, aln_to); c <= std::max(aln_from, aln_to); ++c) {
            if (c >= 0  &&  c <= aln_stop) {
                line[size_t(c)] = '~';
            }
        }
        std::vector<SFeatPiece> ascending = pieces;
        // The parts of a minus feature come from the highest position to the lowest. The copying
        // below sums up the introns from the left of the sequence and needs them the other way
        // round.
        if (minus) {
            std::reverse(ascending.begin(), ascending.end());
        }
        TSeqPos gaps = 0;
        long leftmost_letter = -1;   // coding position of the leftmost column with a letter
        long largest_copied = -1;
        int leftmost_column = aln_stop + 1;
        for (size_t i = 0; i < ascending.size(); ++i) {
            // Added up before the test for the aligned part, since the introns before a part
            // outside the view still shift all later positions.
            if (i > 0  &&  ascending[i].from > ascending[i - 1].to_open) {
                gaps += ascending[i].from - ascending[i - 1].to_open;
            }
            const TSeqPos from = std::max(ascending[i].from, low);
            const TSeqPos to_open = std::min(ascending[i].to_open, high + 1);
            if (from >= to_open) {
                continue;
            }
            // `c1` is always the left column. On a minus row the highest base stands leftmost, so
            // the two ends change places.
            int c1 = m_AlnVec->GetAlnPosFromSeqPos(row, row_plus ? from : to_open - 1);
            int c2 = m_AlnVec->GetAlnPosFromSeqPos(row, row_plus ? to_open - 1 : from);
            if (c1 < 0  ||  c2 < 0) {
                continue;
            }
            for (int c = c1; c <= c2  &&  c <= aln_stop; ++c) {
                if (size_t(c) < rowText.size()  &&  rowText[size_t(c)] == kGapChar) {
                    line[size_t(c)] = ' ';
                    continue;
                }
                const TSignedSeqPos pos = m_AlnVec->GetSeqPosFromAlnPos(row, TSeqPos(c));
                // Turns a sequence position into one in the coding text by taking off the start
                // and the introns passed so far. With parts 100 to 129 and 200 to 219, base 205
                // gives 205 - 100 - 70 = 35: the 30 bases of the first part and 5 of the second.
                const long idx = long(pos) - long(union_from) - long(gaps);
                if (pos < 0  ||  idx < 0  ||  idx >= long(coding_length)) {
                    continue;
                }
                line[size_t(c)] = coding[size_t(idx)];
                largest_copied = std::max(largest_copied, idx);
                // Columns run from left to right, but on a minus row the coding positions fall.
                // The leftmost letter is therefore found by its column and remembered by its
                // position.
                if (coding[size_t(idx)] != ' '  &&  c < leftmost_column) {
                    leftmost_column = c;
                    leftmost_letter = idx;
                }
            }
        }
        CRef<SAlnFeatureInfo> feature(new SAlnFeatureInfo);
        x_SetFeatureInfo(feature, search, aln_from, aln_to, aln_stop, ' ', id_text, line);

        // The residue number at the start of each line block.
        const long shown = !row_plus  &&  !minus ? largest_copied : leftmost_letter;
        if (shown >= 0) {
            int number = 0;
            // Counts residues from the protein's start up to the shown one, including those
            // outside the aligned part. If the alignment begins at the 41st residue, the number is
            // 41. On the minus strand the protein starts at the end of the text.
            if ( !minus ) {
                for (long i = 0; i <= shown; ++i) {
                    number += coding[size_t(i)] != ' ';
                }
            } else {
                for (long i = long(coding_length) - 1; i >= shown; --i) {
                    number += coding[size_t(i)] != ' ';
                }
            }
            // True if the protein reads from left to right in the view: a plus feature on a plus
            // row, or a minus feature on a minus row.
            const bool same = minus != row_plus;
            int counted = 0;
            // The line is cut into the same blocks in which the view prints its rows. If the first
            // letter has number 41 and the first block holds 20 letters, the second block starts
            // at 61, or at 21 if the protein reads from right to left.
            for (size_t chunk = 0; chunk < line.size(); chunk += m_LineLength) {
                const std::string piece = line.substr(chunk, m_LineLength);
                const int letters = int(std::count_if(piece.begin(), piece.end(), [](char ch) {
                    return ch != ' '  &&  ch != '~';
                }));
                if (letters > 0) {
                    feature->featureStarts.push_back(same ? number + counted : number - counted);
                    counted += letters;
                } else if (piece.find('~') != std::string::npos) {
                    // A block that shows only an intron gets 0 in place of a number. A block
                    // without any part of the feature gets no entry, so the entries do not count
                    // all blocks of the alignment.
                    feature->featureStarts.push_back(0);
                }
            }
        }
        features.push_back(feature);

        if ( !fillQueryRanges ) {
            continue;
        }
        // The query ranges facing the coding parts the row covers.
        std::list<CRange<TSeqPos>> ranges;
        const bool subject_plus = m_AlnVec->IsRowPlusStrand(1);
        const TSeqPos row_first = TSeqPos(m_AlnVec->GetSeqStart(row));
        const TSeqPos row_last = TSeqPos(m_AlnVec->GetSeqStop(row));
        // Coding bases before the current part, whether the row covers them or not. Without them
        // the position within the codon would be lost at every intron.
        TSeqPos passed = 0;
        bool first_part = true;
        for (const SFeatPiece& piece : pieces) {
            const TSeqPos lo = std::max(piece.from, row_first);
            const TSeqPos hi = std::min(piece.to_open, row_last + 1);
            const TSeqPos piece_length = piece.to_open - piece.from;
            if (lo >= hi) {
                passed += piece_length;
                continue;
            }
            int skip = 0;
            // Only the first covered part is trimmed to the start of a codon, as the later ones
            // carry on where the one before ended.
            if (first_part) {
                const TSeqPos d = minus ? piece.to_open - hi : lo - piece.from;
                // `d` is the number of bases of this part cut off at its coding start. In frame 1
                // with no offset and d + passed = 4, one base of a codon is gone, so (1 + 0 + 2 -
                // 1) % 3 = 2 bases are skipped to reach the next codon.
                skip = int((TSeqPos(f) + offset + 2 - (d + passed) % 3) % 3);
                first_part = false;
            }
            TSeqPos a, b;
            // `a` becomes the left and `b` the right end in the alignment. The skipped bases come
            // off where the coding region begins, the low end for a plus feature and the high end
            // for a minus one. A minus subject swaps left and right.
            if ( !minus  &&  subject_plus ) {
                a = lo + TSeqPos(skip);
                b = hi - 1;
            } else if (minus  &&  subject_plus) {
                a = lo;
                b = hi - 1 - TSeqPos(skip);
            } else if ( !minus ) {
                a = hi - 1;
                b = lo + TSeqPos(skip);
            } else {
                a = hi - 1 - TSeqPos(skip);
                b = lo;
            }
            const TSignedSeqPos ca = m_AlnVec->GetAlnPosFromSeqPos(row, a, CAlnMap::eSearchRight);
            const TSignedSeqPos cb = m_AlnVec->GetAlnPosFromSeqPos(row, b, CAlnMap::eSearchLeft);
            passed += piece_length;
            if (ca < 0  ||  cb < 0) {
                continue;
            }
            // Where the query has a gap, the left end moves right and the right end moves left.
            // The range can only shrink inward and does not take in bases that do not face the
            // coding part.
            const TSignedSeqPos qa = m_AlnVec->GetSeqPosFromAlnPos(0, TSeqPos(ca), CAlnMap::eSearchRight);
            const TSignedSeqPos qb = m_AlnVec->GetSeqPosFromAlnPos(0, TSeqPos(cb), CAlnMap::eSearchLeft);
            if (qa < 0  ||  qb < 0) {
                continue;
            }
            ranges.push_back(CRange<TSeqPos>(TSeqPos(qa), TSeqPos(qb) + 1));
        }
        // Both lists grow together and only for features with a range, because the caller walks
        // them in step.
        if ( !ranges.empty() ) {
            queryRanges.push_back(ranges);
            // Minus if the coding region reads from right to left in the alignment: a minus
            // feature on a plus subject or a plus feature on a minus subject.
            strandRelations.push_back(minus != !subject_plus ? eNa_strand_minus : eNa_strand_plus);
        }
    }
}

// Adds the annotated coding regions and then the genes of one row. For the subject row it can also
// add lines to row 0, so the texts and feature lists of both rows must be in place.
void CDisplaySeqalign::x_AddAnnotatedFeatureLines(SAlnRowInfo* info, int row)
{
    // Query-anchored views get no such lines, nor do rows of width 3, where one residue stands for
    // three bases and the columns would not match base positions.
    if ((m_ViewOptions & (eQueryAnchored | eQueryInserts))  ||
        m_AlnVec->GetRowWidth(row) == 3  ||  !m_FeatureScope) {
        return;
    }
    std::list<CRef<SAlnFeatureInfo>>& features = info->rowFeatures[size_t(row)];
    std::string& text = info->rowText[size_t(row)];
    TQueryRanges ranges;
    std::list<ENa_strand> strands;
    if (m_ViewOptions & eCdsFeatures) {
        const CBioseq_Handle query = m_AlnVec->GetBioseqHandle(0);
        // Query ranges are collected only for the subject of a query without a gi, as such a query
        // has no annotation of its own to look up.
        const bool local = row == 1  &&
                           CAlignFormatUtil::FindGi(query.GetBioseqCore()->GetId()) <= 0;
        x_GetFeatureInfo(features, *m_FeatureScope, CSeqFeatData::e_Cdregion, row, text, ranges,
                         strands, local);
        if (row == 1  &&  !ranges.empty()) {
            // The query's putative coding regions, one per subject coding
            // region, drawn from a copy of the query of their own.
            CRef<CSeq_entry> entry(new CSeq_entry);
            // The annotation below is attached to this copy, so the query held by the scope stays
            // as it was.
            entry->SetSeq().Assign(*query.GetCompleteBioseq());
            CRef<CSeq_annot> annot(new CSeq_annot);
            int number = 0;
            auto strand = strands.begin();
            for (const std::list<CRange<TSeqPos>>& list : ranges) {
                CRef<CSeq_feat> cds(new CSeq_feat);
                // Neither a frame nor a product is set. The lookup then reads the region from its
                // first base and translates it, which fits because the ranges were trimmed to
                // begin at a codon.
                cds->SetData().SetCdregion();
                cds->SetComment("Putative " + NStr::IntToString(++number));
                for (const CRange<TSeqPos>& r : list) {
                    CRef<CSeq_loc> part(new CSeq_loc);
                    part->SetInt().SetId().Assign(m_AlnVec->GetSeqId(0));
                    part->SetInt().SetFrom(r.GetFrom());
                    // The location stores its last base, not the open end: a range with the open
                    // end 200 is stored with 199.
                    part->SetInt().SetTo(r.GetToOpen() - 1);
                    part->SetInt().SetStrand(*strand);
                    cds->SetLocation().SetMix().Set().push_back(part);
                }
                // One strand belongs to each list of ranges, so it moves on once per coding
                // region, not once per part.
                ++strand;
                annot->SetData().SetFtable().push_back(cds);
            }
            entry->SetSeq().SetAnnot().push_back(annot);
            // A scope of its own keeps the putative regions out of `m_FeatureScope`, where later
            // lookups would take them for real annotation.
            CRef<CScope> putative(new CScope(*CObjectManager::GetInstance()));
            putative->AddDefaults();
            putative->AddTopLevelSeqEntry(*entry);
            TQueryRanges unused_ranges;
            std::list<ENa_strand> unused_strands;
            // Runs the same lookup for the query row against the copy. `fillQueryRanges` is false,
            // so the two lists passed stay empty.
            x_GetFeatureInfo(info->rowFeatures[0], *putative, CSeqFeatData::e_Cdregion, 0,
                             info->rowText[0], unused_ranges, unused_strands, false);
        }
    }
    // Comes after the coding regions, so the gene lines follow them in the row's list. No query
    // ranges are collected for genes.
    if (m_ViewOptions & eGeneFeatures) {
        x_GetFeatureInfo(features, *m_FeatureScope, CSeqFeatData::e_Gene, row, text, ranges,
                         strands, false);
    }
}

}  // namespace align_format
}  // namespace vorn
