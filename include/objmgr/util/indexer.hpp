/*
 * Indexes one sequence entry as a tree of counted objects: the entry index holds a master, the
 * master lists indexes for sets and Bioseqs, and a Bioseq index lists its descriptors, gaps and
 * features. Strong references run down this chain and from a Bioseq or set up to its enclosing
 * set, while links back to a Bioseq index or to the master are weak, so no reference cycle keeps
 * the tree alive. Callers should therefore hold the entry index for as long as they work with
 * anything reached from it. A separate word indexer, sharing no state with the rest, splits free
 * text into words and word pairs.
 */
#ifndef OBJMGR_UTIL___INDEXER__HPP
#define OBJMGR_UTIL___INDEXER__HPP

/// @file indexer.hpp
/// Repeated access to the sequences of one entry and to their features:
/// an entry is indexed once, a sequence's features on first demand.

#include <objmgr/bioseq_handle.hpp>
#include <objmgr/bioseq_set_handle.hpp>
#include <objmgr/mapped_feat.hpp>
#include <objects/seq/Seqdesc.hpp>
#include <objects/seqfeat/SeqFeatData.hpp>
#include <objects/seqset/Bioseq_set.hpp>
#include <objmgr/util/feature.hpp>
#include <objmgr/seq_entry_handle.hpp>
#include <corelib/vornobj.hpp>

#include <atomic>
#include <map>
#include <string>
#include <vector>

namespace vorn {
namespace objects {

// Only declared here, which is enough for CRef, CConstRef and CWeakRef members. Code that looks
// inside a returned CMolInfo or CBioSource has to include that class's own header.
class CBioSource;
class CBioseq;
class CBioseqIndex;
class CBioseq_set;
class CDescriptorIndex;
class CFeatureIndex;
class CGapIndex;
class CMolInfo;
class CObjectManager;
class CScope;
class CSeqMasterIndex;
class CSeqVector;
class CSeq_entry;
class CSeq_descr;
class CSeq_feat;
class CSeq_submit;
class CSeqdesc;
class CSeqsetIndex;
class CSubmit_block;

/// Repeated access to the sequences of one entry: every Bioseq and set is
/// indexed once; what lies inside a Bioseq is collected on first demand.
class CSeqEntryIndex : public CObjectEx
{
public:
    /// How far the feature search reaches.
    enum EPolicy {
        // The policies are alternatives, not bits: eFetchFar is 3 but does not mean eFetchNear and
        // eFetchAdaptive together, so compare with == and never mask.
        eFetchDefault = 0,
        eFetchNear = 1,
        eFetchAdaptive = 2,
        eFetchFar = 3
    };
    /// Kinds of features left out of the feature search.
    enum EFlags {
        // Each value is a single bit, so kinds can be combined: fSkipImpFeatures |
        // fSkipStsFeatures is 1 | 4 = 5. A new flag has to take the next free power of two, 64.
        fSkipImpFeatures = 1,
        fSkipVariationFeatures = 2,
        fSkipStsFeatures = 4,
        fSkipExonFeatures = 8,
        fSkipIntronFeatures = 16,
        fSkipMiscFeatures = 32
    };
    // An int rather than EFlags, because OR-ing two enumerators gives an int that would not
    // convert back to the enum without a cast.
    typedef int TFlags;

    explicit CSeqEntryIndex(const CSeq_entry_Handle& topseh, EPolicy policy = eFetchDefault,
                            TFlags flags = 0, int depth = -1);
    explicit CSeqEntryIndex(CSeq_entry& topsep, EPolicy policy = eFetchDefault,
                            TFlags flags = 0, int depth = -1);
    explicit CSeqEntryIndex(CBioseq_set& seqset, EPolicy policy = eFetchDefault,
                            TFlags flags = 0, int depth = -1);
    explicit CSeqEntryIndex(CBioseq& bioseq, EPolicy policy = eFetchDefault,
                            TFlags flags = 0, int depth = -1);
    explicit CSeqEntryIndex(CSeq_submit& submit, EPolicy policy = eFetchDefault,
                            TFlags flags = 0, int depth = -1);
    CSeqEntryIndex(CSeq_entry& topsep, CSubmit_block& sblock, EPolicy policy = eFetchDefault,
                   TFlags flags = 0, int depth = -1);
    CSeqEntryIndex(CSeq_entry& topsep, CSeq_descr& descr, EPolicy policy = eFetchDefault,
                   TFlags flags = 0, int depth = -1);
    // Defined out of line because m_Idx points to CSeqMasterIndex, which is still incomplete here,
    // and releasing the last reference needs the complete type.
    ~CSeqEntryIndex(void) override;

    CRef<CBioseqIndex> GetBioseqIndex(void) const;
    /// Counted from 1; 1 or less gives the first.
    CRef<CBioseqIndex> GetBioseqIndex(int n) const;
    CRef<CBioseqIndex> GetBioseqIndex(const std::string& accn) const;
    /// Null for a bioseq outside the indexed entry.
    CRef<CBioseqIndex> GetBioseqIndex(const CBioseq_Handle& bsh) const;
    CRef<CBioseqIndex> GetBioseqIndex(const CMappedFeat& mf) const;
    /// A new index over a location, on a temporary delta Bioseq.
    CRef<CBioseqIndex> GetBioseqIndex(const CSeq_loc& loc) const;
    // This form and the ones for a location and a bare range are const here although the master's
    // counterparts are not: constness of the entry index does not pass through m_Idx to the master
    // it points to.
    CRef<CBioseqIndex> GetBioseqIndex(const std::string& accn, int from, int to,
                                      bool rev_comp) const;
    CRef<CBioseqIndex> GetBioseqIndex(int from, int to, bool rev_comp) const;

    // Returned by reference, so the list is not kept alive for the caller. Copy the vector, or the
    // CRef elements needed, if they must outlast the entry index.
    const std::vector<CRef<CBioseqIndex>>& GetBioseqIndices(void) const;
    const std::vector<CRef<CSeqsetIndex>>& GetSeqsetIndices(void) const;
    bool IsFetchFailure(void) const;

private:
    // Copying is ruled out because a copied m_Idx would share one master between two entry
    // indexes, and the master would then no longer die with the index that created it.
    CSeqEntryIndex(const CSeqEntryIndex&) = delete;
    CSeqEntryIndex& operator=(const CSeqEntryIndex&) = delete;

    // The strong reference that keeps the master alive. When it goes, weak references held by
    // Bioseq indexes can no longer be locked, even if a caller still holds those Bioseq indexes.
    CRef<CSeqMasterIndex> m_Idx;
};

/// Does the work of an entry index, which owns it; bioseq indexes refer
/// to it weakly, so it dies with the entry index.
class CSeqMasterIndex : public CObjectEx
{
public:
    typedef CSeqEntryIndex::EPolicy EPolicy;
    typedef CSeqEntryIndex::TFlags TFlags;

    // Takes no entry, since the building is left to x_Initialize. Bioseq indexes need a reference
    // to the master while they are built, and a temporary counted reference taken inside this
    // constructor could drop the count back to zero and delete the object.
    CSeqMasterIndex(void);
    ~CSeqMasterIndex(void) override;

    // Once the master is held by a counted reference.
    void x_Initialize(const CSeq_entry_Handle& topseh, EPolicy policy, TFlags flags, int depth);
    void x_Initialize(CSeq_entry& topsep, EPolicy policy, TFlags flags, int depth);
    void x_Initialize(CSeq_entry& topsep, CSubmit_block& sblock, EPolicy policy,
                      TFlags flags, int depth);
    void x_Initialize(CSeq_entry& topsep, CSeq_descr& descr, EPolicy policy,
                      TFlags flags, int depth);

    CRef<CBioseqIndex> GetBioseqIndex(void) const;
    CRef<CBioseqIndex> GetBioseqIndex(int n) const;
    CRef<CBioseqIndex> GetBioseqIndex(const std::string& accn) const;
    CRef<CBioseqIndex> GetBioseqIndex(const CBioseq_Handle& bsh) const;
    CRef<CBioseqIndex> GetBioseqIndex(const CMappedFeat& mf) const;
    CRef<CBioseqIndex> GetBioseqIndex(const CSeq_loc& loc);
    CRef<CBioseqIndex> GetBioseqIndex(const std::string& accn, int from, int to,
                                      bool rev_comp);
    CRef<CBioseqIndex> GetBioseqIndex(int from, int to, bool rev_comp);

    const std::vector<CRef<CBioseqIndex>>& GetBioseqIndices(void) const { return m_BsxList; }
    const std::vector<CRef<CSeqsetIndex>>& GetSeqsetIndices(void) const { return m_SsxList; }
    bool IsFetchFailure(void) const;

    // Dereferences m_Scope, so the scope must have been set before this is called.
    CScope& GetScope(void) const { return *m_Scope; }
    const CSeq_entry_Handle& GetTopSEH(void) const { return m_Tseh; }
    CConstRef<CSeq_entry> GetTopSEP(void) const { return m_Tsep; }
    CConstRef<CSubmit_block> GetSbtBlk(void) const;
    CConstRef<CSeq_descr> GetTopDescr(void) const;

private:
    CSeqMasterIndex(const CSeqMasterIndex&) = delete;
    CSeqMasterIndex& operator=(const CSeqMasterIndex&) = delete;

    void x_Init(CSeq_entry& topsep, EPolicy policy, TFlags flags, int depth);
    // Takes the enclosing set's index as `prnt`. A set's own index has to exist before those of
    // its members, because their constructors take it as their parent.
    void x_InitSeqs(const CSeq_entry& sep, CRef<CSeqsetIndex> prnt);
    CRef<CSeq_id> x_MakeUniqueId(void);
    CRef<CBioseqIndex> x_DeltaIndex(const CSeq_loc& loc);
    CConstRef<CSeq_loc> x_SubRangeLoc(const std::string& accn, int from, int to,
                                      bool rev_comp);

    // Declared before the scope and the handles, and members are destroyed in reverse order, so
    // this reference is released after theirs. Keep it first.
    CRef<CObjectManager> m_Objmgr;
    CRef<CScope> m_Scope;
    CSeq_entry_Handle m_Tseh;
    CConstRef<CSeq_entry> m_Tsep;
    CConstRef<CSubmit_block> m_SbtBlk;
    CConstRef<CSeq_descr> m_TopDescr;
    EPolicy m_Policy;
    TFlags m_Flags;
    int m_Depth;
    std::vector<CRef<CBioseqIndex>> m_BsxList;
    std::map<std::string, CRef<CBioseqIndex>> m_AccnIndexMap;
    std::map<std::string, CRef<CBioseqIndex>> m_BestIdIndexMap;
    std::vector<CRef<CSeqsetIndex>> m_SsxList;
    // Atomic, so that concurrent increments cannot yield the same value twice.
    std::atomic<Int8> m_Counter;
};

class CSeqsetIndex : public CObjectEx
{
public:
    typedef CBioseq_set_Base::EClass TClass;

    CSeqsetIndex(const CBioseq_set_Handle& ssh, const CBioseq_set& bssp,
                 CRef<CSeqsetIndex> prnt);
    ~CSeqsetIndex(void) override;

    const CBioseq_set_Handle& GetSeqsetHandle(void) const { return m_Ssh; }
    const CBioseq_set& GetSeqset(void) const { return *m_Bssp; }
    CRef<CSeqsetIndex> GetParent(void) const { return m_Prnt; }
    TClass GetClass(void) const { return m_Class; }

private:
    CBioseq_set_Handle m_Ssh;
    CConstRef<CBioseq_set> m_Bssp;
    // A strong link upwards. It makes no cycle because a set index keeps no list of its members,
    // and it keeps the enclosing sets alive for anyone holding only an inner one.
    CRef<CSeqsetIndex> m_Prnt;
    TClass m_Class;
};

/// Features in the order of their handles: annotation set, then slot.
struct SFeatHandleLess
{
    // Must stay a strict weak ordering, because it orders the keys of m_FeatIndexMap: two features
    // for which neither comes first count as the same key.
    bool operator()(const CSeq_feat_Handle& a, const CSeq_feat_Handle& b) const;
};

class CBioseqIndex : public CObjectEx
{
public:
    CBioseqIndex(const CBioseq_Handle& bsh, const CBioseq& bsp, const CBioseq_Handle& obsh,
                 CRef<CSeqsetIndex> prnt, const CSeq_entry_Handle& tseh, CRef<CScope> scope,
                 CSeqMasterIndex& idx, CSeqEntryIndex::EPolicy policy,
                 CSeqEntryIndex::TFlags flags, int depth, bool surrogate);
    ~CBioseqIndex(void) override;

    const CBioseq_Handle& GetBioseqHandle(void) const { return m_Bsh; }
    const CBioseq& GetBioseq(void) const { return *m_Bsp; }
    const CBioseq_Handle& GetOrigBioseqHandle(void) const { return m_OrigBsh; }
    CRef<CSeqsetIndex> GetParent(void) const { return m_Prnt; }
    CScope& GetScope(void) const { return *m_Scope; }
    // The result has to be locked and tested before use, since the master may already be gone
    // while this index is still held elsewhere.
    CWeakRef<CSeqMasterIndex> GetMaster(void) const { return m_Idx; }

    const std::string& GetAccession(void) const { return m_Accession; }
    bool IsNA(void) const { return m_IsNA; }
    bool IsAA(void) const { return m_IsAA; }
    int GetTopology(void) const { return m_Topology; }
    TSeqPos GetLength(void) const { return m_Length; }
    bool IsDelta(void) const { return m_IsDelta; }
    bool IsVirtual(void) const { return m_IsVirtual; }
    bool IsMap(void) const { return m_IsMap; }
    bool IsSurrogate(void) const { return m_Surrogate; }
    bool IsFetchFailure(void) const { return m_FetchFailure; }
    void SetFetchFailure(bool value) { m_FetchFailure = value; }

    // descriptors, built on first demand
    const std::string& GetTitle(void);
    // Like the other getters in this group, not const, because the first call may have to build
    // the descriptor data. A caller with only a const index cannot use them.
    CConstRef<CMolInfo> GetMolInfo(void);
    int GetBiomol(void);
    int GetTech(void);
    int GetCompleteness(void);
    CConstRef<CBioSource> GetBioSource(void);
    const std::string& GetTaxname(void);
    bool IsOnlyNearFeatures(void);
    const std::vector<CRef<CDescriptorIndex>>& GetDescriptorIndices(void);

    // gaps, built on first demand
    const std::vector<CRef<CGapIndex>>& GetGapIndices(void);

    // features, collected on first demand
    const std::vector<CRef<CFeatureIndex>>& GetFeatureIndices(void);
    bool HasSourceFeats(void);
    /// The longest protein feature, the unprocessed one among equals.
    CRef<CFeatureIndex> GetBestProteinFeature(void);
    /// The coding region (else RNA, else protein feature) whose product
    /// this bioseq is; may collect the features of the bioseq it lies on.
    CRef<CFeatureIndex> GetFeatureForProduct(void);
    // Weak, so the result does not keep the other Bioseq index alive. Lock it and check for null
    // before use.
    CWeakRef<CBioseqIndex> GetBioseqForProduct(void);
    /// Never collects features.
    CRef<CFeatureIndex> GetFeatIndex(const CMappedFeat& mf);

    void GetSequence(int from, int to, std::string& buffer);
    void GetSequence(std::string& buffer) { GetSequence(0, -1, buffer); }
    std::string GetSequence(int from, int to);
    std::string GetSequence(void) { return GetSequence(0, -1); }

private:
    // Gives a feature index access to private state such as m_FeatTree, which has no public getter
    // and serves to find the gene of a feature.
    friend class CFeatureIndex;

    CBioseqIndex(const CBioseqIndex&) = delete;
    CBioseqIndex& operator=(const CBioseqIndex&) = delete;

    void x_InitDescs(void);
    void x_InitGaps(void);
    void x_InitFeats(void);
    void x_LinkProduct(CFeatureIndex& feat);

    CBioseq_Handle m_Bsh;
    CConstRef<CBioseq> m_Bsp;
    CBioseq_Handle m_OrigBsh;
    CRef<CSeqsetIndex> m_Prnt;
    CSeq_entry_Handle m_Tseh;
    CRef<CScope> m_Scope;
    CWeakRef<CSeqMasterIndex> m_Idx;
    bool m_GapsInitialized;
    std::vector<CRef<CGapIndex>> m_GapList;
    // Tells "not built yet" from "built and empty", which the list alone cannot: a Bioseq without
    // descriptors has an empty m_SdxList in both cases. The flags for gaps and features serve the
    // same purpose.
    bool m_DescsInitialized;
    std::vector<CRef<CDescriptorIndex>> m_SdxList;
    bool m_FeatsInitialized;
    std::vector<CRef<CFeatureIndex>> m_SfxList;
    // every collected feature, for the genes of features
    feature::CFeatTree m_FeatTree;
    // May point to a feature index belonging to another Bioseq index, the one the feature lies on.
    // Holding it strongly is harmless to ownership because a feature refers to its Bioseq index
    // only weakly.
    CRef<CFeatureIndex> m_FeatForProdPtr;
    CRef<CFeatureIndex> m_BestProtFeatPtr;
    // Keys compare by feature handle, not by mapped location, so two mapped views of one feature
    // find the same entry.
    std::map<CMappedFeat, CRef<CFeatureIndex>, SFeatHandleLess> m_FeatIndexMap;
    bool m_HasSourceFeats;
    CRef<CSeqVector> m_SeqVec;
    CSeqEntryIndex::EPolicy m_Policy;
    CSeqEntryIndex::TFlags m_Flags;
    int m_Depth;
    bool m_FetchFailure;
    std::string m_Accession;
    bool m_IsNA;
    bool m_IsAA;
    int m_Topology;
    TSeqPos m_Length;
    bool m_IsDelta;
    bool m_IsVirtual;
    bool m_IsMap;
    std::string m_Title;
    CConstRef<CMolInfo> m_MolInfo;
    int m_Biomol;
    int m_Tech;
    int m_Completeness;
    CConstRef<CBioSource> m_BioSource;
    std::string m_Taxname;
    bool m_ForceOnlyNearFeats;
    bool m_Surrogate;
};

// Derives from plain CObject, as gap and feature indexes do: they are held by counted references
// only, while the classes that are targets of weak references derive from CObjectEx.
class CDescriptorIndex : public CObject
{
public:
    CDescriptorIndex(const CSeqdesc& sd, CBioseqIndex& bsx);
    ~CDescriptorIndex(void) override;

    const CSeqdesc& GetSeqDesc(void) const { return *m_Sd; }
    CWeakRef<CBioseqIndex> GetBioseqIndex(void) const { return m_Bsx; }
    CSeqdesc_Base::E_Choice GetType(void) const { return m_Type; }

private:
    CConstRef<CSeqdesc> m_Sd;
    CWeakRef<CBioseqIndex> m_Bsx;
    CSeqdesc_Base::E_Choice m_Type;
};

class CGapIndex : public CObject
{
public:
    CGapIndex(TSeqPos start, TSeqPos end, TSeqPos length, const std::string& type,
              const std::vector<std::string>& evidence, bool unknown_length,
              bool is_assembly_gap, CBioseqIndex& bsx);
    ~CGapIndex(void) override;

    CWeakRef<CBioseqIndex> GetBioseqIndex(void) const { return m_Bsx; }
    TSeqPos GetStart(void) const { return m_Start; }
    TSeqPos GetEnd(void) const { return m_End; }
    TSeqPos GetLength(void) const { return m_Length; }
    const std::string& GetGapType(void) const { return m_GapType; }
    const std::vector<std::string>& GetGapEvidence(void) const { return m_GapEvidence; }
    bool IsUnknownLength(void) const { return m_IsUnknownLength; }
    bool IsAssemblyGap(void) const { return m_IsAssemblyGap; }

private:
    CWeakRef<CBioseqIndex> m_Bsx;
    TSeqPos m_Start;
    TSeqPos m_End;
    TSeqPos m_Length;
    std::string m_GapType;
    std::vector<std::string> m_GapEvidence;
    bool m_IsUnknownLength;
    bool m_IsAssemblyGap;
};

class CFeatureIndex : public CObject
{
public:
    CFeatureIndex(const CSeq_feat_Handle& sfh, const CMappedFeat& mf, CBioseqIndex& bsx);
    ~CFeatureIndex(void) override;

    const CSeq_feat_Handle& GetSeqFeatHandle(void) const { return m_Sfh; }
    const CMappedFeat& GetMappedFeat(void) const { return m_Mf; }
    CConstRef<CSeq_loc> GetMappedLocation(void) const { return m_Fl; }
    CWeakRef<CBioseqIndex> GetBioseqIndex(void) const { return m_Bsx; }
    CSeqFeatData_Base::E_Choice GetType(void) const { return m_Type; }
    CSeqFeatData::ESubtype GetSubtype(void) const { return m_Subtype; }
    TSeqPos GetStart(void) const { return m_Start; }
    TSeqPos GetEnd(void) const { return m_End; }

    /// The gene of this feature among the features of its bioseq index;
    /// null without one or once that index is gone.
    CRef<CFeatureIndex> GetBestGene(void);

    // The forms without a range pass 0 and -1, so -1 as `to` stands for the end of the feature's
    // sequence and must not be treated as a position.
    void GetSequence(int from, int to, std::string& buffer);
    void GetSequence(std::string& buffer) { GetSequence(0, -1, buffer); }
    std::string GetSequence(int from, int to);
    std::string GetSequence(void) { return GetSequence(0, -1); }

    // No field of this class stores the value. The flag and its matching setter are in
    // CBioseqIndex, which is reached through the weak m_Bsx and may be gone.
    void SetFetchFailure(bool value);

private:
    CSeq_feat_Handle m_Sfh;
    CMappedFeat m_Mf;
    CConstRef<CSeq_loc> m_Fl;
    CRef<CSeqVector> m_SeqVec;
    CWeakRef<CBioseqIndex> m_Bsx;
    CSeqFeatData_Base::E_Choice m_Type;
    CSeqFeatData::ESubtype m_Subtype;
    TSeqPos m_Start;
    TSeqPos m_End;
};

/// The normalized words of a free text and the pairs of adjacent words,
/// each list sorted and free of duplicates; stop words are left out and
/// break the chain of pairs.
class CWordPairIndexer
{
public:
    // Takes its text by value, so it can be changed while being split without affecting the
    // caller's string.
    void PopulateWordPairIndex(std::string str);

    // Refers to the member itself, so a later PopulateWordPairIndex on the same object can change
    // what the caller sees. Copy the list to keep it.
    const std::vector<std::string>& GetWordList(void) const { return m_Norm; }
    const std::vector<std::string>& GetPairList(void) const { return m_Pair; }

    // Static like the three helpers after it, so a single word can be treated without building an
    // index and without touching the lists.
    static std::string ConvertUTF8ToAscii(const std::string& str);
    static bool IsStopWord(const std::string& str);
    static std::string TrimPunctuation(const std::string& str);
    static std::string TrimMixedContent(const std::string& str);

private:
    // Needs the preceding word as well as the current one, because a pair joins neighbours. With a
    // stop word between A and B, the chain is broken and no pair A B arises.
    std::string x_AddToWordPairIndex(std::string item, std::string prev);

    std::vector<std::string> m_Norm;
    std::vector<std::string> m_Pair;
};

} // namespace objects
} // namespace vorn

#endif
