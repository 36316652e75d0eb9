/*
 * Gathers the state of one feature-table read, namely the line source, line count, current
 * sequence id and message listener, so that the parsing, location and qualifier methods can share
 * it. A text line is split into positions and feature, qualifier and value strings, which come
 * back through out parameters. Intervals are then added to a feature's location, and qualifiers go
 * to a method chosen for the kind of feature data. Most of the methods report success as a bool,
 * and x_ProcessMsg takes the problem reports.
 */
#ifndef OBJTOOLS_READERS___READFEAT_IMP__HPP
#define OBJTOOLS_READERS___READFEAT_IMP__HPP

/// @file readfeat_imp.hpp
/// The per-call working object of the five-column feature-table reader:
/// line syntax, positions and location building.

#include <objtools/readers/line_error.hpp>
#include <objtools/readers/readfeat.hpp>
#include <objtools/readers/message_listener.hpp>

#include <corelib/tempstr.hpp>
#include <corelib/vornobj.hpp>
#include <objects/seq/Seq_annot.hpp>
#include <objects/seqfeat/OrgMod.hpp>
#include <objects/seqfeat/Seq_feat.hpp>
#include <objects/seqfeat/SubSource.hpp>
#include <objects/seqfeat/Trna_ext.hpp>
#include <objects/seqloc/Seq_loc.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <util/line_reader.hpp>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vorn {
namespace objects {

/// A feature of a table and the number of its feature line (0 for one the
/// reader made itself); ordered by line, then by identity.
struct SFeatAndLineNum {
    // A counted reference, so a map entry keeps its feature alive even when nothing else refers to
    // it.
    CConstRef<CSeq_feat> m_pFeat;
    unsigned int         m_uLineNum;

    bool operator<(const SFeatAndLineNum& other) const
    {
        if (m_uLineNum != other.m_uLineNum) {
            return m_uLineNum < other.m_uLineNum;
        }
        return m_pFeat.GetPointerOrNull() < other.m_pFeat.GetPointerOrNull();
    }
};

class CFeature_table_reader_imp
{
public:
    // A multimap, because a table can hold many features of one kind. It sorts by the kind alone:
    // entries of equal kind stay in insertion order, and the operator< above plays no part here.
    typedef std::multimap<CSeqFeatData::E_Choice, SFeatAndLineNum> TChoiceToFeatMap;
    typedef std::vector<std::string> TTokens;
    typedef ILineError::TVecOfLines  TLines;
    typedef CFeature_table_reader::TFlags TFlags;

    // Both pointers are plain ones and carry no ownership, so the caller has to keep the reader
    // and the listener alive while this object uses them.
    CFeature_table_reader_imp(ILineReader* reader, unsigned int line_number,
                              ILineErrorListener* listener);

    CRef<CSeq_annot> ReadPavletFeatureTable(const std::string& seqid,
                                            const std::string& annotname, TFlags flags,
                                            ITableFilter* filter);
    // Told apart from the overload above by its argument order: here the flags come first, and the
    // last string is a prefix rather than a complete id.
    CRef<CSeq_annot> ReadPavletFeatureTable(TFlags flags, ITableFilter* filter,
                                            const std::string& seqid_prefix);
    // The reference is passed by value, so changes to the feature itself reach the caller, but
    // pointing sfp at another feature would not. The x_Add methods that take a CRef by reference
    // can do both.
    void AddFeatQual(CRef<CSeq_feat> sfp, const std::string& feat_name,
                     const std::string& qual, const std::string& val, TFlags flags,
                     const std::string& seq_id);
    void x_InitId(const std::string& seq_id, TFlags flags);
    // The map is passed by non-const reference, so callers must expect its contents to differ
    // after the call.
    void x_CreateGenesFromCDSs(CRef<CSeq_annot> sap, TChoiceToFeatMap& choice_to_feats,
                               TFlags flags);
    void PutProgress(const std::string& seq_id, unsigned int line,
                     ILineErrorListener* listener);

    // Static, so a line can be tested before a working object exists; the results leave only
    // through the two strings and the return value.
    static bool ParseInitialFeatureLine(const CTempString& line, std::string& seqid,
                                        std::string& annotname);

    bool x_IsWebComment(CTempString line) const;
    // Success is returned apart from the offset, so the caller need not reserve some offset value
    // to mean failure.
    bool x_TryToParseOffset(const CTempString& line, int& offset) const;
    void x_TokenizeLenient(const CTempString& line, TTokens& tokens) const;
    void x_TokenizeStrict(const CTempString& line, TTokens& tokens) const;

    // The results go out through pointers, while offset comes in by value: parsing a line cannot
    // change the offset that applies to later lines.
    bool x_ParseFeatureTableLine(const CTempString& line, int* startP, int* stopP,
                                 bool* partial5P, bool* partial3P, bool* isPointP,
                                 bool* isMinusStrandP, std::string* featP,
                                 std::string* qualP, std::string* valP, int offset);

    // The caller names the problem to report, so one conversion routine can serve qualifiers whose
    // bad values count as different kinds of error.
    long x_StringToLongNoThrow(CTempString str, const CTempString& feature_name,
                               const CTempString& qualifier_name,
                               ILineError::EProblem problem);

    bool x_AddIntervalToFeature(CTempString feature_name, CRef<CSeq_feat>& sfp,
                                int start, int stop, bool partial5, bool partial3,
                                bool is_point, bool is_minus_strand);
    void x_FinishFeature(CRef<CSeq_feat>& feat);
    bool x_GetPointStrand(const CSeq_feat& feat, ENa_strand& strand) const;
    // The const covers this reader object only; the feature is passed by non-const reference and
    // is what gets changed.
    void x_UpdatePointStrand(CSeq_feat& feat, ENa_strand strand) const;


    bool x_SetupSeqFeat(CRef<CSeq_feat>& sfp, const std::string& feat, TFlags flags,
                        ITableFilter* filter);
    CRef<CSeq_feat> CreateSeqFeat(const std::string& feat, CSeq_loc& location, TFlags flags,
                                  const std::string& seq_id, ITableFilter* filter);
    bool x_AddQualifierToFeature(CRef<CSeq_feat>& sfp, const std::string& feat_name,
                                 const std::string& qual_name, const std::string& val,
                                 TFlags flags);
    bool x_AddQualifierToBioSrc(CSeqFeatData& sfdata, const std::string& feat_name,
                                const std::string& qual_name, const std::string& val);
    // This overload and the next differ in the enum type alone, so the subtype constant selects
    // the target. A bare integer matches neither, and an explicit cast to the wrong enum would
    // silently choose the other one.
    bool x_AddQualifierToBioSrc(CSeqFeatData& sfdata, CSubSource::ESubtype stype,
                                const std::string& val);
    bool x_AddQualifierToBioSrc(CSeqFeatData& sfdata, COrgMod::ESubtype mtype,
                                const std::string& val);
    bool x_AddQualifierToImp(CRef<CSeq_feat>& sfp, CSeqFeatData& sfdata,
                             const std::string& qual, const std::string& qual_name,
                             const std::string& val);
    bool x_AddVBQualToFeature(CRef<CSeq_feat>& sfp, const std::string& qual,
                              const std::string& val);
    bool x_AddNoteToFeature(CRef<CSeq_feat>& sfp, const std::string& note);
    // Takes the feature and qualifier names as well, which gives it what a message about the note
    // would need; the shorter form above has just the text.
    bool x_AddNoteToFeature(CRef<CSeq_feat>& sfp, const std::string& feat_name,
                            const std::string& qual_name, const std::string& val);
    bool x_AddQualifierToGene(CSeqFeatData& sfdata, const std::string& qual_name,
                              const std::string& val);
    bool x_AddQualifierToCdregion(CRef<CSeq_feat>& sfp, CSeqFeatData& sfdata,
                                  const std::string& qual_name, const std::string& val);
    bool x_AddQualifierToRna(CRef<CSeq_feat>& sfp, const std::string& qual_name,
                             const std::string& val);
    static int x_ParseTrnaString(const std::string& val);
    bool x_ParseTrnaExtString(CTrna_ext& ext_trna, const std::string& str);
    // The position is an index into str, so it holds good only while that string is unchanged.
    static size_t x_MatchingParenPos(const std::string& str, size_t open_paren_pos);
    static bool x_AddCodons(const std::string& val, CTrna_ext& trna_ext);
    bool x_AddGeneOntologyToFeature(CRef<CSeq_feat>& sfp, const std::string& qual_name,
                                    const std::string& val);
    static bool x_StringIsJustQuotes(const std::string& str);
    static bool IsValuelessQualifier(const std::string& qual_name);

    // Takes an explicit line number, for a problem that belongs to a line other than the current
    // one. The trailing arguments have defaults, but a caller who wants to pass other_lines must
    // supply all the strings before it.
    void x_ProcessMsg(unsigned int line, ILineError::EProblem problem, EDiagSev severity,
                      const std::string& feature_name = std::string(),
                      const std::string& qualifier_name = std::string(),
                      const std::string& qualifier_value = std::string(),
                      const std::string& error_message = std::string(),
                      const TLines& other_lines = TLines());
    void x_ProcessMsg(ILineError::EProblem problem, EDiagSev severity,
                      const std::string& feature_name = std::string(),
                      const std::string& qualifier_name = std::string(),
                      const std::string& qualifier_value = std::string(),
                      const std::string& error_message = std::string(),
                      const TLines& other_lines = TLines());

    CRef<CSeq_id>       m_SeqId;
    std::string         m_SeqIdLabel;
    // Not owned: destroying this object leaves the reader in place for the caller to go on with.
    ILineReader*        m_Reader;
    unsigned int        m_LineNumber;
    ILineErrorListener* m_Listener;
    // Belongs to the whole object and not to one feature, so a value set while handling one
    // feature is still there for the next unless it is reset.
    bool                m_NeedPointStrandFix;
};

} // namespace objects
} // namespace vorn

#endif // OBJTOOLS_READERS___READFEAT_IMP__HPP
