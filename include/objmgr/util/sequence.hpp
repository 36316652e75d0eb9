#ifndef OBJMGR_UTIL___SEQUENCE__HPP
#define OBJMGR_UTIL___SEQUENCE__HPP

/// @file sequence.hpp
/// Locations measured, compared and mapped in a scope, small lookups of a
/// sequence's source, molecule, parent and protein, the id a report shows
/// for a sequence, and the nucleotide pattern search.

#include <objmgr/scope.hpp>
#include <objmgr/bioseq_handle.hpp>
#include <objmgr/mapped_feat.hpp>
#include <objects/seq/seq_id_handle.hpp>
#include <objects/seqloc/Seq_loc.hpp>
#include <objects/seqloc/Na_strand_.hpp>
#include <objects/seqfeat/Cdregion.hpp>
#include <objects/seqfeat/SeqFeatData.hpp>
#include <objmgr/annot_selector.hpp>

#include <corelib/vorntime.hpp>

#include <cctype>
#include <list>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace vorn {
namespace objects {

class CBioseq;
class CBioSource;
class CMolInfo;
class COrg_ref;
class CSeq_feat;
class CSeq_interval;
class CSeq_point;
class CPacked_seqpnt;
class CSeq_loc_mix;
class CSeq_id_Mapper;
class CFeat_CI;
class CMappedFeat;

/// A child location in the coordinates of a parent location: positions
/// count from the parent's biological start along its pieces.
struct SRelLoc
{
    typedef int TFlags;
    enum EFlags {
        fKeepSeparate = 1   ///< adjacent relative ranges stay apart
    };
    typedef std::vector<CRef<CSeq_interval>> TRanges;

    SRelLoc(const CSeq_loc& parent, const CSeq_loc& child,
            CScope* scope = nullptr, TFlags flags = 0);

    /// The relative ranges placed on `new_parent`; the flags change
    /// nothing.
    CRef<CSeq_loc> Resolve(const CSeq_loc& new_parent, CScope* scope = nullptr,
                           TFlags flags = 0) const;

    CConstRef<CSeq_loc> m_Parent;
    TRanges             m_RelRanges;
};

/// Reduces every id to the best-ranked id of its sequence; one per call of
/// the merge operations.
class CDefaultSynonymMapper : public ISynonymMapper
{
public:
    explicit CDefaultSynonymMapper(CScope* scope);
    ~CDefaultSynonymMapper(void) override;
    CSeq_id_Handle GetBestSynonym(const CSeq_id& id) override;

private:
    typedef std::map<CSeq_id_Handle, CSeq_id_Handle> TSynonymMap;

    CRef<CSeq_id_Mapper> m_IdMapper;
    TSynonymMap          m_SynMap;
    CScope*              m_Scope;
};

/// Sequence lengths from the scope, for whole parts of a subtraction.
class CDefaultLengthGetter : public ILengthGetter
{
public:
    explicit CDefaultLengthGetter(CScope* scope);
    ~CDefaultLengthGetter(void) override;
    TSeqPos GetLength(const CSeq_id& id) override;

private:
    CScope* m_Scope;
};

/// The first element of the container with the strictly lowest score;
/// ties keep the earlier one, and an element scoring the largest int is
/// never chosen.
template<class TContainer, class TScoreFunc>
typename TContainer::value_type FindBestChoice(const TContainer& container,
                                               TScoreFunc score_func)
{
    typename TContainer::value_type best{};
    int best_score = 2147483647;
    for (const auto& elem : container) {
        const int score = score_func(elem);
        if (score < best_score) {
            best = elem;
            best_score = score;
        }
    }
    return best;
}

/// A multi-word matcher: a trie with failure links, fed one character at a
/// time, whose states tell which words end at the current character.
template<class MatchType>
class CTextFsm
{
public:
    class CState
    {
    public:
        std::map<char, int>    m_Edges;
        std::vector<MatchType> m_Outputs;
        int                    m_FailState = 0;
    };

    explicit CTextFsm(bool case_sensitive = false)
        : m_Ready(false), m_StateTable(1), m_MatchCase(case_sensitive)
    {}

    void AddWord(const std::string& word, const MatchType& match);
    /// Failure links and inherited outputs; once, after the last word.
    void ComputeFail(void);
    /// -1 when `state` is not a state of the automaton.
    int GetNextState(int state, char ch) const;

    /// The matches of the words that end on reaching `state`.
    const std::vector<MatchType>& GetOutputs(int state) const
    {
        static const std::vector<MatchType> kNone;
        return x_IsState(state) ? m_StateTable[state].m_Outputs : kNone;
    }
    bool IsReady(void) const { return m_Ready; }

private:
    bool x_IsState(int state) const
    {
        return state >= 0 && size_t(state) < m_StateTable.size();
    }
    char x_Fold(char ch) const
    {
        return m_MatchCase ? ch : char(toupper(static_cast<unsigned char>(ch)));
    }

    bool                m_Ready;
    std::vector<CState> m_StateTable;
    bool                m_MatchCase;
};

template<class MatchType>
void CTextFsm<MatchType>::AddWord(const std::string& word, const MatchType& match)
{
    int state = 0;
    size_t i = 0;
    for (; i < word.size(); ++i) {
        const std::map<char, int>& edges = m_StateTable[state].m_Edges;
        auto next = edges.find(x_Fold(word[i]));
        if (next == edges.end()) {
            break;
        }
        state = next->second;
    }
    for (; i < word.size(); ++i) {
        const int added = int(m_StateTable.size());
        m_StateTable.emplace_back();
        m_StateTable[state].m_Edges[x_Fold(word[i])] = added;
        state = added;
    }
    m_StateTable[state].m_Outputs.push_back(match);
}

template<class MatchType>
void CTextFsm<MatchType>::ComputeFail(void)
{
    if (m_Ready) {
        return;
    }
    // Breadth first: a state's failure state is always shallower, so it is
    // complete, inherited outputs included, before the state is handled.
    // The queue is a chain of next-links, 0 ending it.
    std::vector<int> next_link(m_StateTable.size(), 0);
    int tail = 0;
    auto append = [&](int s) {
        next_link[tail] = s;
        next_link[s] = 0;
        tail = s;
    };
    for (const auto& edge : m_StateTable[0].m_Edges) {
        m_StateTable[edge.second].m_FailState = 0;
        append(edge.second);
    }
    for (int r = next_link[0]; r != 0; r = next_link[r]) {
        for (const auto& edge : m_StateTable[r].m_Edges) {
            const int s = edge.second;
            append(s);
            const int fail = GetNextState(m_StateTable[r].m_FailState, edge.first);
            m_StateTable[s].m_FailState = fail;
            const std::vector<MatchType>& inherited = m_StateTable[fail].m_Outputs;
            std::vector<MatchType>& outputs = m_StateTable[s].m_Outputs;
            outputs.insert(outputs.end(), inherited.begin(), inherited.end());
        }
    }
    m_Ready = true;
}

template<class MatchType>
int CTextFsm<MatchType>::GetNextState(int state, char ch) const
{
    if (!x_IsState(state)) {
        return -1;
    }
    const char key = x_Fold(ch);
    for (;;) {
        const std::map<char, int>& edges = m_StateTable[state].m_Edges;
        auto next = edges.find(key);
        if (next != edges.end()) {
            return next->second;
        }
        if (state == 0) {
            return 0;
        }
        state = m_StateTable[state].m_FailState;
    }
}

/// Named nucleotide patterns, ambiguity letters and both strands, found
/// in sequences and reported to a client.
class CSeqSearch
{
public:
    typedef unsigned int TPatternFlags;
    enum : unsigned int {
        fTopStrandOnly   = 1,   ///< no reverse complement
        fExpandAmbiguous = 2,   ///< every A/C/G/T reading of ambiguity letters
        fAddNVariants    = 4    ///< also each text with one position as 'N'
    };

    class CPatternInfo
    {
    public:
        CPatternInfo(const std::string& name, const std::string& text, Int2 cut_site,
                     ENa_strand strand)
            : m_PatternName(name), m_PatternText(text), m_CutOffset(cut_site),
              m_PatternStrand(strand)
        {}

        std::string m_PatternName;
        std::string m_PatternText;   ///< as stored, after expansion
        Int2        m_CutOffset;
        ENa_strand  m_PatternStrand;
    };

    class IClient
    {
    public:
        virtual ~IClient(void) {}
        /// False skips the remaining matches that end at this position.
        virtual bool OnMatch(const CPatternInfo& pattern, int position) = 0;
    };

    explicit CSeqSearch(IClient* client = nullptr, TPatternFlags flags = 0);

    /// Throws CUtilException eNoInput for a blank name or sequence.
    void AddNucleotidePattern(const std::string& name, const std::string& sequence,
                              Int2 cut_site, TPatternFlags flags = 0);

    /// The state after `ch`, reporting the matches that end at `position`
    /// and start below `length`; the first call passes state 0.
    int Search(int current_state, char ch, int position, int length);
    /// The whole sequence, across the origin when it is circular.
    void Search(const CBioseq_Handle& bsh);

private:
    void x_AddNucleotidePattern(const std::string& name, const std::string& pattern,
                                Int2 cut_site, ENa_strand strand, TPatternFlags flags);
    void x_ExpandPattern(const std::string& pattern, std::string& buffer, size_t pos,
                         CPatternInfo& info, TPatternFlags flags);
    void x_AddPattern(CPatternInfo& info, std::string text, TPatternFlags flags);
    void x_StorePattern(CPatternInfo& info, const std::string& text);

    IClient*                 m_Listener;
    TPatternFlags            m_SearchFlags;
    size_t                   m_MaxPatternLength;
    CTextFsm<CPatternInfo>   m_Automaton;
};

// ---- translation ----

class CGenetic_code;
class CSeqVector;
class CSeq_inst;

/// Nucleotides to protein by a genetic code (the standard one, table 1,
/// when none is given).  Every form empties the protein string first.
class CSeqTranslator
{
public:
    typedef int TTranslateFlags;
    enum : int {
        fOmitStop         = 1,  ///< cut at the first stop, which goes too
        fTrimTrailingX    = 2,
        fFivePrimePartial = 4   ///< the first codon is an ordinary codon
    };

    static void Translate(const std::string& seq, std::string& prot,
                          const CGenetic_code* code, bool with_stop = true,
                          bool strip_trailing_x = false, bool* alt_start_out = nullptr,
                          bool five_prime_complete = true);
    static void Translate(const std::string& seq, std::string& prot, TTranslateFlags flags = 0,
                          const CGenetic_code* code = nullptr, bool* alt_start_out = nullptr);
    /// The vector's own coding is read unchanged.
    static void Translate(const CSeqVector& seq, std::string& prot,
                          const CGenetic_code* code, bool with_stop = true,
                          bool strip_trailing_x = false, bool* alt_start_out = nullptr,
                          bool five_prime_complete = true);
    static void Translate(const CSeqVector& seq, std::string& prot, TTranslateFlags flags = 0,
                          const CGenetic_code* code = nullptr, bool* alt_start_out = nullptr);
    /// 5' complete unless the location is partial at its biological start.
    static void Translate(const CSeq_loc& loc, const CBioseq_Handle& handle, std::string& prot,
                          const CGenetic_code* code = nullptr, bool with_stop = true,
                          bool strip_trailing_x = false, bool* alt_start_out = nullptr);
    static void Translate(const CSeq_loc& loc, CScope& scope, std::string& prot,
                          const CGenetic_code* code = nullptr, bool with_stop = true,
                          bool strip_trailing_x = false, bool* alt_start_out = nullptr);
    /// A coding region in its frame, with its code and code breaks.
    static void Translate(const CSeq_feat& feat, CScope& scope, std::string& prot,
                          bool with_stop = true, bool strip_trailing_x = false,
                          bool* alt_start_out = nullptr);

    /// A new protein keeping the nucleotide gaps as gaps; null when empty.
    static CRef<CBioseq> TranslateToProtein(const CSeq_feat& cds, CScope& scope);

    static CCdregion_Base::EFrame FindBestFrame(const CSeq_feat& cds, CScope& scope,
                                                bool& ambiguous);
    static CCdregion_Base::EFrame FindBestFrame(const CSeq_feat& cds, CScope& scope);

    static bool ChangeDeltaProteinToRawProtein(CRef<CBioseq> protein);

private:
    struct SFrameInfo {
        bool complete_end = false;
        bool has_stop = false;
        bool starts_with_met = false;
        size_t prot_length = size_t(-1);
        size_t frame_offset = 0;
    };

    template <class TContainer>
    static void x_Translate(const TContainer& seq, std::string& prot, int frame,
                            const CGenetic_code* code, bool five_prime_complete,
                            bool with_stop, bool strip_trailing_x, bool* alt_start_out);
};

/// The older entry points; the length option changes nothing.
class CCdregion_translate
{
public:
    enum ETranslationLengthProblemOptions {
        eLengthProblemIgnored = 0
    };

    static void TranslateCdregion(std::string& prot, const CBioseq_Handle& handle,
                                  const CSeq_loc& loc, const CCdregion& cdr,
                                  bool with_stop = true, bool strip_trailing_x = false,
                                  bool* alt_start_out = nullptr,
                                  ETranslationLengthProblemOptions options =
                                      eLengthProblemIgnored);
    /// An empty protein when the scope has no bioseq for the location.
    static void TranslateCdregion(std::string& prot, const CSeq_feat& cds, CScope& scope,
                                  bool with_stop = true, bool strip_trailing_x = false,
                                  bool* alt_start_out = nullptr,
                                  ETranslationLengthProblemOptions options =
                                      eLengthProblemIgnored);
};

/// The residues of a raw or delta instance, reverse-complemented in place.
void ReverseComplement(CSeq_inst& inst, CScope* scope);

namespace sequence {

// ---- id choice ----

/// The low 8 bits choose what is wanted; the flag bits modify it.
typedef int EGetIdType;
enum : int {
    eGetId_Gi          = 0,
    eGetId_AccVer      = 1,
    eGetId_Best        = 2,
    eGetId_NoChoice    = 3,
    eGetId_TextScore   = 4,
    eGetId_Canonical   = 5,
    eGetId_WorstRank   = 6,
    eGetId_FastaAARank = 7,
    eGetId_FastaNARank = 8,
    eGetId_TypeMask    = 0xff,
    eGetId_Verify      = 0x100,
    eGetId_ThrowOnError = 0x200
};

typedef int EAccessionVersion;
enum : int {
    eWithVersion    = 0,
    eWithoutVersion = 1
};

class CSeqIdFromHandleException : public CException
{
public:
    enum EErrCode : int {
        eNoSynonyms,
        eRequestedIdNotFound
    };
    const char* GetErrCodeString(void) const override;
    VORN_EXCEPTION_DEFAULT(CSeqIdFromHandleException, CException);
};

/// Lower is better; the largest int means never chosen.
int Score_SeqIdHandle(const CSeq_id_Handle& idh);
int BestRank_SeqIdHandle(const CSeq_id_Handle& idh);
int WorstRank_SeqIdHandle(const CSeq_id_Handle& idh);
int FastaAARank_SeqIdHandle(const CSeq_id_Handle& idh);
int FastaNARank_SeqIdHandle(const CSeq_id_Handle& idh);

/// The choice from a list; the core of the other forms.
CSeq_id_Handle x_GetId(const std::vector<CSeq_id_Handle>& ids, EGetIdType type);
CSeq_id_Handle GetId(const CBioseq_Handle& handle, EGetIdType type = eGetId_Best);
CSeq_id_Handle GetId(const CSeq_id_Handle& idh, CScope& scope, EGetIdType type = eGetId_Best);
CSeq_id_Handle GetId(const CSeq_id& id, CScope& scope, EGetIdType type = eGetId_Best);
CSeq_id_Handle GetId(const std::list<CRef<CSeq_id>>& ids, EGetIdType type = eGetId_Best);
CSeq_id_Handle GetId(const CBioseq& seq, EGetIdType type = eGetId_Best);

/// In these four only the flag bits of `flags` count.
TGi GetGiForId(const CSeq_id& id, CScope& scope, EGetIdType flags = 0);
std::string GetAccessionForId(const CSeq_id& id, CScope& scope,
                              EAccessionVersion use_version = eWithVersion,
                              EGetIdType flags = 0);
TGi GetGiForAccession(const std::string& acc, CScope& scope, EGetIdType flags = 0);
std::string GetAccessionForGi(TGi gi, CScope& scope,
                              EAccessionVersion use_version = eWithVersion,
                              EGetIdType flags = 0);

/// The last sequence of the replacement history; empty on a cycle or a
/// broken link.
CSeq_id_Handle FindLatestSequence(const CSeq_id_Handle& idh, CScope& scope);
CSeq_id_Handle FindLatestSequence(const CSeq_id_Handle& idh, CScope& scope,
                                  const CTime& tlim);
/// Null when the walk finds no sequence.
CConstRef<CSeq_id> FindLatestSequence(const CSeq_id& id, CScope& scope);
CConstRef<CSeq_id> FindLatestSequence(const CSeq_id& id, CScope& scope, const CTime& tlim);

// ---- length, identity and extremes ----

enum EOffsetType {
    eOffsetFromBioStart  = 0,
    eOffsetFromBioEnd    = 1,
    eOffsetFromLowEnd    = 2,
    eOffsetFromHighEnd   = 3
};

/// The sequence's length in the scope; 0xFFFFFFFF without a scope or when
/// no source knows it.
TSeqPos GetLength(const CSeq_id& id, CScope* scope);
/// Residues covered; throws eUnknownLength for a location without one.
TSeqPos GetLength(const CSeq_loc& loc, CScope* scope);
TSeqPos GetLength(const CSeq_loc_mix& mix, CScope* scope);

bool IsValid(const CSeq_point& pt, CScope* scope);
bool IsValid(const CPacked_seqpnt& pts, CScope* scope);
bool IsValid(const CSeq_interval& ival, CScope* scope);

bool IsSameBioseq(const CSeq_id_Handle& id1, const CSeq_id_Handle& id2, CScope* scope,
                  CScope::EGetBioseqFlag get_flag = CScope::eGetBioseq_LoadIfNeeded);
bool IsSameBioseq(const CSeq_id& id1, const CSeq_id& id2, CScope* scope,
                  CScope::EGetBioseqFlag get_flag = CScope::eGetBioseq_LoadIfNeeded);

/// The id of the one sequence the location lies on; throws eNotUnique.
const CSeq_id& GetId(const CSeq_loc& loc, CScope* scope);
/// Empty when there is no single id.
CSeq_id_Handle GetIdHandle(const CSeq_loc& loc, CScope* scope);
bool IsOneBioseq(const CSeq_loc& loc, CScope* scope);

TSeqPos GetStart(const CSeq_loc& loc, CScope* scope,
                 ESeqLocExtremes ext = eExtreme_Positional);
TSeqPos GetStop(const CSeq_loc& loc, CScope* scope,
                ESeqLocExtremes ext = eExtreme_Positional);
/// 255 (other) when the parts disagree.
ENa_strand GetStrand(const CSeq_loc& loc, CScope* scope = nullptr);

/// A new location the caller owns; the scope is not used.
CSeq_loc* SeqLocRevCmpl(const CSeq_loc& loc, CScope* scope);

/// Where `inner` lies in `outer`; 0xFFFFFFFF when they share nothing.
TSeqPos LocationOffset(const CSeq_loc& outer, const CSeq_loc& inner,
                       EOffsetType how = eOffsetFromBioStart, CScope* scope = nullptr);

// ---- comparison ----

enum ELocCompare {
    eLocDisjoint            = 0,
    eLocInsideOther         = 1,   ///< the first lies in the second
    eLocHoldsOther          = 2,   ///< the first holds the second
    eLocIdentical           = 3,
    eLocOverlapping         = 4,
    eLocAdjacent            = 5,
    eLocAdjacentOverlapping = 6
};

typedef int TCompareFlags;
enum {
    fCmpAdjacent   = 1,
    fCmpOverlap    = 2,
    fCmpPositional = 4   ///< adjacency in positional, not biological, order
};

ELocCompare Compare(const CSeq_loc& loc1, const CSeq_loc& loc2, CScope* scope);
ELocCompare Compare(const CSeq_loc& loc1, const CSeq_loc& loc2, CScope* scope,
                    TCompareFlags flags);

// ---- overlap tests ----

/// A fixed underlying type: callers may pass any value, and get −1 for one
/// outside the eight.
enum EOverlapType : int {
    eOverlapAnyExtremes     = 0,
    eOverlapSecondWithin    = 1,
    eOverlapFirstWithin     = 2,
    eOverlapSecondSubset    = 3,
    eOverlapFirstSubset     = 4,
    eOverlapSecondIntervals = 5,
    eOverlapFirstIntervals  = 6,
    eOverlapAnyPair         = 7
};

typedef int TOverlapFlags;
enum {
    fOvlRejectMultiSeq    = 1,
    fOvlRejectMultiStrand = 2,
    fOvlIgnoreTopology    = 4
};

/// −1 when the relation does not hold, else a score, 0 for a perfect fit.
/// A circular length of 0 or 0xFFFFFFFF means none.
Int8 TestForOverlap64(const CSeq_loc& loc1, const CSeq_loc& loc2, EOverlapType type,
                      TSeqPos circular_len = kInvalidSeqPos, CScope* scope = nullptr);
/// The same score, capped at the largest int.
int TestForOverlap(const CSeq_loc& loc1, const CSeq_loc& loc2, EOverlapType type,
                   TSeqPos circular_len = kInvalidSeqPos, CScope* scope = nullptr);
Int8 TestForOverlapEx(const CSeq_loc& loc1, const CSeq_loc& loc2, EOverlapType type,
                      CScope* scope = nullptr, TOverlapFlags flags = 0);

// ---- features overlapping a location ----

typedef int TFeatAssocOpts;
enum : int {
    fFeatAssoc_ExplicitOnly = 1,   ///< no best-overlap fallback
    fFeatAssoc_NoFetch      = 2,   ///< no look at product sequences
    fFeatAssoc_LargestScore = 4,   ///< the worst fit instead of the best
    fFeatAssoc_IgnoreStrand = 8
};

/// Smaller scores fit closer; the features are the mapped ones.
typedef std::vector<std::pair<Int8, CConstRef<CSeq_feat>>> TFeatScoreList;

extern const char* const kRibosomalSlippageText;

/// Hooks into each step of GetOverlappingFeatures; every reference
/// argument may be changed and the search goes on with the new value.
class CGetOverlappingFeaturesPlugin
{
public:
    virtual ~CGetOverlappingFeaturesPlugin(void) {}
    virtual void processSAnnotSelector(SAnnotSelector& sel) = 0;
    /// Must leave a new iterator in `feat_it`; the search owns it.
    virtual void setUpFeatureIterator(CBioseq_Handle& bioseq, std::unique_ptr<CFeat_CI>& feat_it,
                                      TSeqPos circular_len, CRange<TSeqPos>& range,
                                      const CSeq_loc& loc, SAnnotSelector& sel,
                                      CScope& scope, ENa_strand strand) = 0;
    virtual void processLoc(CBioseq_Handle& bioseq, CRef<CSeq_loc>& loc,
                            TSeqPos circular_len) = 0;
    virtual void processMainLoop(bool& skip, CRef<CSeq_loc>& loc,
                                 CRef<CSeq_loc>& candidate_loc, EOverlapType& overlap,
                                 bool& swap, CBioseq_Handle& bioseq, const CMappedFeat& feat,
                                 TSeqPos circular_len,
                                 SAnnotSelector::EOverlapType sel_overlap) = 0;
    virtual void postProcessDiffAmount(Int8& score, CRef<CSeq_loc>& loc,
                                       CRef<CSeq_loc>& candidate_loc, CScope& scope,
                                       SAnnotSelector& sel, TSeqPos circular_len) = 0;
};

/// Tests ribosomal-slippage coding regions as a subset of the mRNA rather
/// than by matching intervals; forwards everything to the wrapped plug-in.
class CCdsForMrnaPlugin : public CGetOverlappingFeaturesPlugin
{
public:
    explicit CCdsForMrnaPlugin(CGetOverlappingFeaturesPlugin* wrapped = nullptr)
        : m_Wrapped(wrapped) {}
    void processSAnnotSelector(SAnnotSelector& sel) override;
    void setUpFeatureIterator(CBioseq_Handle& bioseq, std::unique_ptr<CFeat_CI>& feat_it,
                              TSeqPos circular_len, CRange<TSeqPos>& range,
                              const CSeq_loc& loc, SAnnotSelector& sel, CScope& scope,
                              ENa_strand strand) override;
    void processLoc(CBioseq_Handle& bioseq, CRef<CSeq_loc>& loc,
                    TSeqPos circular_len) override;
    void processMainLoop(bool& skip, CRef<CSeq_loc>& loc, CRef<CSeq_loc>& candidate_loc,
                         EOverlapType& overlap, bool& swap, CBioseq_Handle& bioseq,
                         const CMappedFeat& feat, TSeqPos circular_len,
                         SAnnotSelector::EOverlapType sel_overlap) override;
    void postProcessDiffAmount(Int8& score, CRef<CSeq_loc>& loc, CRef<CSeq_loc>& candidate_loc,
                               CScope& scope, SAnnotSelector& sel,
                               TSeqPos circular_len) override;

private:
    CGetOverlappingFeaturesPlugin* m_Wrapped;   ///< not owned, may be null
};

/// Score first; equal scores keep their order unless both are genes on
/// the same location, which then go by label.
class COverlapPairLess
{
public:
    explicit COverlapPairLess(CScope* scope) : m_Scope(scope) {}
    bool operator()(const TFeatScoreList::value_type& x,
                    const TFeatScoreList::value_type& y) const;

private:
    CScope* m_Scope;
};

/// Appends the features standing in `overlap` to `loc`, then sorts all
/// of `feats`.
void GetOverlappingFeatures(const CSeq_loc& loc, CSeqFeatData::E_Choice type,
                            CSeqFeatData::ESubtype subtype, EOverlapType overlap,
                            TFeatScoreList& feats, CScope& scope, TFeatAssocOpts opts = 0,
                            CGetOverlappingFeaturesPlugin* plugin = nullptr);

CConstRef<CSeq_feat> GetBestOverlappingFeat(const CSeq_loc& loc, CSeqFeatData::E_Choice type,
                                            EOverlapType overlap, CScope& scope,
                                            TFeatAssocOpts opts = 0,
                                            CGetOverlappingFeaturesPlugin* plugin = nullptr);
CConstRef<CSeq_feat> GetBestOverlappingFeat(const CSeq_loc& loc,
                                            CSeqFeatData::ESubtype subtype,
                                            EOverlapType overlap, CScope& scope,
                                            TFeatAssocOpts opts = 0,
                                            CGetOverlappingFeaturesPlugin* plugin = nullptr);
CConstRef<CSeq_feat> GetBestOverlappingFeat(const CSeq_feat& feat,
                                            CSeqFeatData::ESubtype subtype,
                                            EOverlapType overlap, CScope& scope,
                                            TFeatAssocOpts opts = 0,
                                            CGetOverlappingFeaturesPlugin* plugin = nullptr);
CConstRef<CSeq_feat> GetBestOverlappingFeat(const CSeq_feat& feat,
                                            CSeqFeatData::E_Choice type,
                                            EOverlapType overlap, CScope& scope,
                                            TFeatAssocOpts opts = 0,
                                            CGetOverlappingFeaturesPlugin* plugin = nullptr);

CConstRef<CSeq_feat> GetOverlappingmRNA(const CSeq_loc& loc, CScope& scope);
CConstRef<CSeq_feat> GetOverlappingCDS(const CSeq_loc& loc, CScope& scope);
CConstRef<CSeq_feat> GetOverlappingPub(const CSeq_loc& loc, CScope& scope);
CConstRef<CSeq_feat> GetOverlappingSource(const CSeq_loc& loc, CScope& scope);
CConstRef<CSeq_feat> GetOverlappingOperon(const CSeq_loc& loc, CScope& scope);

/// With `both_strands`, a miss is searched again on the other strand.
CConstRef<CSeq_feat> GetBestOverlapForSNP(const CSeq_feat& snp, CSeqFeatData::E_Choice type,
                                          CScope& scope, bool both_strands = true);
CConstRef<CSeq_feat> GetBestOverlapForSNP(const CSeq_feat& snp,
                                          CSeqFeatData::ESubtype subtype, CScope& scope,
                                          bool both_strands = true);

// ---- synonyms, id changes, merging and coverage ----

CRef<CSeq_loc> Seq_loc_Merge(const CSeq_loc& loc, int flags, CScope* scope);
CRef<CSeq_loc> Seq_loc_Add(const CSeq_loc& loc1, const CSeq_loc& loc2, int flags,
                           CScope* scope);
CRef<CSeq_loc> Seq_loc_Subtract(const CSeq_loc& loc1, const CSeq_loc& loc2, int flags,
                                CScope* scope);

/// Rewrites the id in place to the best (or worst) id of its sequence.
void ChangeSeqId(CSeq_id* id, bool best, CScope* scope);
void ChangeSeqLocId(CSeq_loc* loc, bool best, CScope* scope);

/// Distinct positions covered, ids taken as written.
TSeqPos GetCoverage(const CSeq_loc& loc, CScope* scope);

// ---- checks ----

enum ELocCheckResult {
    eLocCheckOk      = 0,
    eLocCheckWarning = 1,
    eLocCheckError   = 2
};

enum {
    fLocPartialStart      = 1,
    fLocPartialStop       = 2,
    fLocPartialInternal   = 4,
    fLocPartialOther      = 8,
    fLocPartialNoStart    = 16,
    fLocPartialNoStop     = 32,
    fLocPartialNoInternal = 64,
    fLocPartialLimWrong   = 128
};

ELocCheckResult SeqLocCheck(const CSeq_loc& loc, CScope* scope);
/// Only adds bits to `bits`.
void SeqIntPartialCheck(const CSeq_interval& itv, unsigned int& bits, bool is_first,
                        bool is_last, CScope& scope);
int SeqLocPartialCheck(const CSeq_loc& loc, CScope* scope);
bool BadSeqLocSortOrder(const CBioseq_Handle& bsh, const CSeq_loc& loc);
bool BadSeqLocSortOrder(const CBioseq& seq, const CSeq_loc& loc, CScope* scope);

// ---- product mapping ----

typedef int TS2PFlags;
enum {
    fS2P_KeepSeparate = 1,
    fS2P_ClipTerminal = 2
};

typedef int TProductToSourceFlags;
enum {
    fP2S_ExtendToEnds = 1
};

/// `frame`, when given, receives the reading frame (0 when there is none).
CRef<CSeq_loc> SourceToProduct(const CSeq_feat& feat, const CSeq_loc& source_loc,
                               TS2PFlags flags = 0, CScope* scope = nullptr,
                               int* frame = nullptr);
CRef<CSeq_loc> ProductToSource(const CSeq_feat& feat, const CSeq_loc& prod_loc,
                               TProductToSourceFlags flags = 0, CScope* scope = nullptr);

// ---- sequence lookups ----

const CBioSource* GetBioSource(const CBioseq& bioseq);
const CBioSource* GetBioSource(const CBioseq_Handle& handle);
const CMolInfo* GetMolInfo(const CBioseq& bioseq);
const CMolInfo* GetMolInfo(const CBioseq_Handle& handle);
const COrg_ref* GetOrg_refOrNull(const CBioseq_Handle& handle);
/// Throws "No organism set" when there is none.
const COrg_ref& GetOrg_ref(const CBioseq_Handle& handle);
/// 0 when there is no organism.
int GetTaxId(const CBioseq_Handle& handle);
bool IsTransSpliced(const CSeq_feat& feat);
CBioseq_Handle GetParentForPart(const CBioseq_Handle& part);
CBioseq_Handle GetNucleotideParent(const CBioseq_Handle& product);
const CBioseq* GetNucleotideParent(const CBioseq& product, CScope* scope);
const CSeq_feat* GetPROTForProduct(const CBioseq_Handle& product);
const CSeq_feat* GetPROTForProduct(const CBioseq& product, CScope* scope);
std::string GetProteinName(const CBioseq_Handle& seq);
/// Empty when the location lies on no sequence the scope can reach.
CBioseq_Handle GetBioseqFromSeqLoc(const CSeq_loc& loc, CScope& scope,
                                   CScope::EGetBioseqFlag flag = CScope::eGetBioseq_LoadedOnly);

// ---- features whose product a sequence is ----

/// Searched in the product's own entry first, then everywhere else.
CMappedFeat GetMappedCDSForProduct(const CBioseq_Handle& product);
const CSeq_feat* GetCDSForProduct(const CBioseq_Handle& product);
const CSeq_feat* GetCDSForProduct(const CBioseq& product, CScope* scope);
CMappedFeat GetMappedmRNAForProduct(const CBioseq_Handle& product);
const CSeq_feat* GetmRNAForProduct(const CBioseq_Handle& product);
const CSeq_feat* GetmRNAForProduct(const CBioseq& product, CScope* scope);

} // namespace sequence

// ---- FASTA output ----

class CSeq_entry;
class CSeq_entry_Handle;
class CSeq_gap;
class CSeqVector;
class CSeq_loc_Mapper;

namespace sequence {
class CDeflineGenerator;
}

/// Writes sequences as a definition line and residue lines. A writer
/// belongs to one thread.
class CFastaOstream
{
public:
    enum EFlags {
        fAssumeResolvable  = 0x0001,
        fExpandGaps        = 0x0002,
        fNoRangeInIds      = 0x0004,
        fOppositeStrand    = 0x0008,
        fKeepGreaterThan   = 0x0010,
        fMapMasksUp        = 0x0020,
        fMapMasksDown      = 0x0040,
        fNoTitleLookups    = 0x0080,
        fModifierTitles    = 0x0100,
        fAllowDuplicateIds = 0x0200,
        fGapModifiers      = 0x0400,
        fUnknownGapLengths = 0x0800,
        fZeroLengthGaps    = 0x1000,
        fGiAndBestId       = 0x2000,
        fHideIdPrefix      = 0x4000
    };
    typedef int TFlags;

    enum EGapMode {
        eGapMode_OneDash = 0,
        eGapMode_Dashes  = 1,
        eGapMode_Letters = 2,
        eGapMode_Count   = 3
    };

    enum EMaskType {
        eSoftMask = 1,
        eHardMask = 2
    };

    struct SGapModText
    {
        std::string            gap_type;
        std::list<std::string> linkage_evidences;

        void WriteAllModsAsFasta(std::ostream& out) const;
    };

    /// Position -> soft (1) and hard (2) bits, each from there to the next.
    typedef std::map<TSeqPos, int> TMSMap;

    explicit CFastaOstream(std::ostream& out);
    virtual ~CFastaOstream(void);

    virtual void Write(const CSeq_entry_Handle& handle, const CSeq_loc* location = nullptr);
    virtual void Write(const CBioseq_Handle& handle, const CSeq_loc* location = nullptr,
                       const std::string& custom_title = std::string());
    virtual void WriteTitle(const CBioseq_Handle& handle, const CSeq_loc* location = nullptr,
                            const std::string& custom_title = std::string());
    /// Throws when the sequence cannot be resolved; no residue is written.
    virtual void WriteSequence(const CBioseq_Handle& handle, const CSeq_loc* location = nullptr,
                               CSeq_loc::EOpFlags merge_flags = CSeq_loc::EOpFlags(14));
    virtual bool SkipBioseq(const CBioseq& bioseq);
    virtual bool SkipBioseq(const CBioseq_Handle& handle);

    void Write(const CSeq_entry& entry, const CSeq_loc* location = nullptr, bool no_scope = false);
    void Write(const CBioseq& bioseq, const CSeq_loc* location = nullptr, bool no_scope = false,
               const std::string& custom_title = std::string());
    void WriteTitle(const CBioseq& bioseq, const CSeq_loc* location = nullptr,
                    bool no_scope = false, const std::string& custom_title = std::string());

    TFlags GetAllFlags(void) const { return m_Flags; }
    void SetAllFlags(TFlags flags) { m_Flags = flags; }
    void SetFlag(EFlags flag) { m_Flags |= flag; }
    void ResetFlag(EFlags flag) { m_Flags &= ~flag; }

    /// Throws for a width of 0, on which no line could ever end.
    void SetWidth(TSeqPos width);
    TSeqPos GetWidth(void) const { return m_Width; }

    void SetGapMode(EGapMode mode) { m_GapMode = mode; }
    EGapMode GetGapMode(void) const { return m_GapMode; }

    CConstRef<CSeq_loc> GetMask(EMaskType type) const;
    void SetMask(EMaskType type, CConstRef<CSeq_loc> location);

    static void GetGapModText(const CSeq_gap& gap, SGapModText& out);

protected:
    virtual void x_WriteSeqIds(const CBioseq& bioseq, const CSeq_loc* location);
    /// The id line's text up to the title, as it stands in the data.
    void x_WriteIdText(const CBioseq& bioseq, const CSeq_loc* location, bool show_range);
    virtual void x_WriteAsFasta(const CBioseq& bioseq);
    virtual void x_GetBestId(CConstRef<CSeq_id>& gi_id, CConstRef<CSeq_id>& best_id,
                             bool& hide_prefix, const CBioseq& bioseq);
    virtual void x_WriteSeqTitle(const CBioseq_Handle& handle, const std::string& custom_title);

    void x_GetMaskingStates(TMSMap& masking_states, const CSeq_id* base_seq_id,
                            const CSeq_loc* location, CScope* scope);
    CConstRef<CSeq_loc> x_MapMask(CSeq_loc_Mapper& mapper, const CSeq_loc& mask,
                                  const CSeq_id* base_seq_id, CScope* scope);
    void x_WriteSequence(const CSeqVector& vec, const TMSMap& masking_states);
    void x_WriteBuffer(const char* data, TSeqPos length, TSeqPos& col);

    std::ostream&                                m_Out;
    std::unique_ptr<sequence::CDeflineGenerator> m_Gen;
    TFlags                                       m_Flags;
    CConstRef<CSeq_loc>                          m_SoftMask;
    CConstRef<CSeq_loc>                          m_HardMask;
    TSeqPos                                      m_Width;
    EGapMode                                     m_GapMode;
    std::set<CSeq_id_Handle>                     m_PreviousWholeIds;
    std::unique_ptr<char[]>                      m_Dashes;
    std::unique_ptr<char[]>                      m_LC_Ns;
    std::unique_ptr<char[]>                      m_LC_Xs;
    std::unique_ptr<char[]>                      m_UC_Ns;
    std::unique_ptr<char[]>                      m_UC_Xs;

private:
    CFastaOstream(const CFastaOstream&) = delete;
    CFastaOstream& operator=(const CFastaOstream&) = delete;
};

} // namespace objects
} // namespace vorn

#endif
