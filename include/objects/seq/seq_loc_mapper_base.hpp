/*
 * Turns the coordinates of locations, graphs, alignments and annotations on one sequence into
 * those on another. The constructors take the relation from two locations, a feature, an alignment
 * or ready ranges, and hold it in m_Mappings as linear CMappingRange pieces filed by source id. A
 * Map call converts the parts of its input that these pieces cover, gathers them in m_MappedLocs
 * and assembles the result in m_DstLoc. Synonyms are reduced to a primary id, since their handles
 * do not compare equal. The work in progress is kept in members, so one mapper handles one object
 * at a time.
 */
#ifndef OBJECTS_SEQ___SEQ_LOC_MAPPER_BASE__HPP
#define OBJECTS_SEQ___SEQ_LOC_MAPPER_BASE__HPP

/// @file seq_loc_mapper_base.hpp
/// Mapping of locations, graphs and annotations from the coordinates of
/// one sequence into those of another.
///
/// Positions and lengths held here are in internal units: a protein
/// residue counts 3 (one per base of its codon), a nucleotide 1.

#include <corelib/vornobj.hpp>
#include <corelib/range.hpp>
#include <corelib/vornexpt.hpp>
#include <corelib/vorn_message.hpp>
#include <corelib/vorn_param.hpp>
#include <util/range_multimap.hpp>
#include <objects/seq/seq_id_handle.hpp>
#include <objects/seqloc/Seq_loc.hpp>
#include <objects/seqloc/Na_strand_.hpp>
#include <objects/general/Int_fuzz.hpp>
#include <objects/seqalign/Spliced_exon.hpp>

#include <list>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace vorn {
namespace objects {

/// [Mapper] NonMapping_As_Null (MAPPER_NONMAPPING_AS_NULL): parts that map
/// nowhere become null locations instead of being dropped.
VORN_PARAM_DECL(bool, Mapper, NonMapping_As_Null);


class CSeq_id;
class CSeq_interval;
class CPacked_seqpnt;
class CSeq_point;
class CSeq_feat;
class CSeq_align;
class CSeq_graph;
class CSeq_annot;
class CSeq_loc_CI;
class CSeq_align_Mapper_Base;
class CDense_diag;
class CDense_seg;
class CPacked_seg;
class CStd_seg;
class CSpliced_seg;
class CSpliced_exon_chunk;
class CSparse_seg;


/// One source range laid linearly onto a destination.
class CMappingRange : public CObject
{
public:
    typedef CRange<TSeqPos>                              TRange;
    // One fuzz for each end of a range; a null reference means that the end has none.
    typedef std::pair<CRef<CInt_fuzz>, CRef<CInt_fuzz>> TRangeFuzz;

    // Positions and lengths must already be in internal units: a protein stretch of residues 10 to
    // 12 starts at 30 and has length 9.
    CMappingRange(CSeq_id_Handle src_id, TSeqPos src_from, TSeqPos src_length,
                  ENa_strand src_strand, CSeq_id_Handle dst_id,
                  TSeqPos dst_from, ENa_strand dst_strand, bool ext_to,
                  int frame, TSeqPos src_bioseq_len, TSeqPos dst_len);

    TSeqPos Map_Pos(TSeqPos pos) const;
    /// False when no strand was written: the mapped range stays without one.
    bool Map_Strand(bool is_set_strand, ENa_strand src, ENa_strand* dst) const;
    bool CanMap(TSeqPos from, TSeqPos to, bool check_strand,
                ENa_strand strand) const;
    TRange Map_Range(TSeqPos from, TSeqPos to,
                     const TRangeFuzz* fuzz = 0) const;
    TRangeFuzz Map_Fuzz(const TRangeFuzz& fuzz) const;

    const CSeq_id_Handle& GetSrcId(void) const { return m_SrcId; }
    TSeqPos GetSrcFrom(void) const { return m_SrcFrom; }
    TSeqPos GetSrcTo(void) const { return m_SrcTo; }
    ENa_strand GetSrcStrand(void) const { return m_SrcStrand; }
    const CSeq_id_Handle& GetDstId(void) const { return m_DstId; }
    TSeqPos GetDstFrom(void) const { return m_DstFrom; }
    ENa_strand GetDstStrand(void) const { return m_DstStrand; }
    bool IsReverse(void) const { return m_Reverse; }
    bool GetExtendTo(void) const { return m_ExtendTo; }
    int GetFrame(void) const { return m_Frame; }
    TSeqPos GetSrcBioseqLen(void) const { return m_SrcBioseqLen; }
    TSeqPos GetDstLen(void) const { return m_DstLen; }
    int GetGroup(void) const { return m_Group; }
    // The group is not a constructor argument, so it has to be set before results can be merged by
    // group.
    void SetGroup(int group) { m_Group = group; }

private:
    typedef CInt_fuzz::ELim ELim;

    // Takes the reference itself by reference, so it can put a new fuzz in place of a shared one
    // instead of changing that object.
    void x_Map_Fuzz(CRef<CInt_fuzz>& fuzz) const;
    // On a reversed mapping the ends change places, so a "less than" limit has to become "greater
    // than" and the other way round.
    ELim x_ReverseFuzzLim(ELim lim) const;

    CSeq_id_Handle m_SrcId;
    TSeqPos        m_SrcFrom;
    TSeqPos        m_SrcTo;
    ENa_strand     m_SrcStrand;
    CSeq_id_Handle m_DstId;
    TSeqPos        m_DstFrom;
    ENa_strand     m_DstStrand;
    // True when source and destination run in opposite directions; low source positions then fall
    // on high destination positions.
    bool           m_Reverse;
    bool           m_ExtendTo;
    int            m_Frame;
    TSeqPos        m_SrcBioseqLen;
    TSeqPos        m_DstLen;
    int            m_Group;
};


/// Smaller source start first, for equal starts the longer range first,
/// then by identity.
struct CMappingRangeRef_Less
{
    // In this order a range comes before the ranges it contains: 10 to 50 precedes 10 to 20, and
    // both precede 15 to 18.
    bool operator()(const CRef<CMappingRange>& x, const CRef<CMappingRange>& y) const
    {
        if (x->GetSrcFrom() != y->GetSrcFrom()) {
            return x->GetSrcFrom() < y->GetSrcFrom();
        }
        if (x->GetSrcTo() != y->GetSrcTo()) {
            return x->GetSrcTo() > y->GetSrcTo();
        }
        // Keeps two objects with equal ranges distinct in an ordered container, though which comes
        // first depends on their addresses.
        return x.GetPointer() < y.GetPointer();
    }
};


/// The mapping ranges of a mapper, by source id and source range.
class CMappingRanges : public CObject
{
public:
    typedef CRange<TSeqPos>                        TRange;
    typedef vorn::CRangeMultimap<CRef<CMappingRange>, TSeqPos> TRangeMap;
    typedef TRangeMap::const_iterator              TRangeIterator;
    // The first step is an exact handle lookup, so ids have to be stored and looked up under the
    // same primary handle. Iteration follows the handles' fast order, which carries no meaning.
    typedef std::map<CSeq_id_Handle, TRangeMap>    TIdMap;

    CMappingRanges(void) : m_ReverseSrc(false), m_ReverseDst(false) {}

    void AddConversion(CRef<CMappingRange> cvt);
    // Returns the new range so that the caller can still adjust it, for example through SetGroup.
    CRef<CMappingRange> AddConversion(CSeq_id_Handle src_id, TSeqPos src_from,
                                      TSeqPos src_length, ENa_strand src_strand,
                                      CSeq_id_Handle dst_id, TSeqPos dst_from,
                                      ENa_strand dst_strand, bool ext_to,
                                      int frame, TSeqPos src_bioseq_len,
                                      TSeqPos dst_len);
    /// The ranges of `id` whose source intersects [from, to].
    TRangeIterator BeginMappingRanges(CSeq_id_Handle id, TSeqPos from,
                                      TSeqPos to) const;

    const TIdMap& GetIdMap(void) const { return m_IdMap; }
    bool GetReverseSrc(void) const { return m_ReverseSrc; }
    void SetReverseSrc(bool value) { m_ReverseSrc = value; }
    bool GetReverseDst(void) const { return m_ReverseDst; }
    void SetReverseDst(bool value) { m_ReverseDst = value; }

private:
    TIdMap m_IdMap;
    // This flag and the next describe the whole set; the direction of a single piece is in
    // CMappingRange::m_Reverse.
    bool   m_ReverseSrc;
    bool   m_ReverseDst;
};


/// The caller's source of facts about sequences.
class IMapper_Sequence_Info : public CObject
{
public:
    // The values of the known types equal the width of one position in internal units, 1 for a
    // base and 3 for a residue, so residue 10 starts at 10 * 3 = 30. The value 0 must not be used
    // as a factor.
    enum ESeqType {
        eSeq_Unknown = 0,
        eSeq_Nuc     = 1,
        eSeq_Prot    = 3
    };
    typedef std::set<CSeq_id_Handle> TSynonyms;

    virtual ESeqType GetSequenceType(const CSeq_id_Handle& idh) = 0;
    virtual TSeqPos  GetSequenceLength(const CSeq_id_Handle& idh) = 0;
    virtual void     CollectSynonyms(const CSeq_id_Handle& id,
                                     TSynonyms& synonyms) = 0;
};


/// Knows nothing: every type unknown, every length unknown.
class CDefault_Mapper_Sequence_Info : public IMapper_Sequence_Info
{
public:
    ESeqType GetSequenceType(const CSeq_id_Handle& idh) override;
    TSeqPos  GetSequenceLength(const CSeq_id_Handle& idh) override;
    void     CollectSynonyms(const CSeq_id_Handle& id,
                             TSynonyms& synonyms) override;
};


// Passed by value, yet copies share the sequence information object, as m_SeqInfo is a counted
// pointer.
class CSeq_loc_Mapper_Options
{
public:
    enum EMapOption {
        fDensegWholeRows = 0x1,
        fSparseSecondRow = 0x2,
        fSeqMapOneLevel  = 0x4,
        fClipToSeqEnds   = 0x8
    };
    typedef int TMapOptions;

    explicit CSeq_loc_Mapper_Options(IMapper_Sequence_Info* seq_info = 0,
                                     TMapOptions flags = 0)
        : m_SeqInfo(seq_info), m_Flags(flags) {}

    /// The held information, or a new default one stored here.
    IMapper_Sequence_Info& GetSeqInfo(void) const;
    // Null is accepted: the next GetSeqInfo call then stores a default object.
    void SetSeqInfo(IMapper_Sequence_Info* seq_info) { m_SeqInfo.Reset(seq_info); }
    TMapOptions GetFlags(void) const { return m_Flags; }
    void SetFlags(TMapOptions flags) { m_Flags = flags; }

private:
    // Mutable, because the const GetSeqInfo fills it when it is first needed.
    mutable CRef<IMapper_Sequence_Info> m_SeqInfo;
    TMapOptions                         m_Flags;
};


class CAnnotMapperException : public CException
{
public:
    enum EErrCode {
        eBadLocation   = 0,
        eUnknownLength = 1,
        eBadAlignment  = 2,
        eBadFeature    = 3,
        eCanNotMap     = 4,
        eOtherError    = 5
    };
    const char* GetErrCodeString(void) const override;
    VORN_EXCEPTION_DEFAULT(CAnnotMapperException, CException);
};


/// A mapper message with a copy of the object it is about.
class CSeq_loc_Mapper_Message : public CMessage_Basic
{
public:
    enum EMapperMsgObj {
        eMsgObj_None  = 0,
        eMsgObj_Loc   = 1,
        eMsgObj_Feat  = 2,
        eMsgObj_Align = 3,
        eMsgObj_Graph = 4
    };

    CSeq_loc_Mapper_Message(const std::string& text, EDiagSev sev,
                            int err_code = 0, int sub_code = 0);

    void Write(CVornOstream& out) const override;
    IMessage* Clone(void) const override;

    void SetLoc(const CSeq_loc& loc);
    void SetFeat(const CSeq_feat& feat);
    void SetAlign(const CSeq_align& align);
    void SetGraph(const CSeq_graph& graph);
    const CSeq_loc*   GetLoc(void) const;
    const CSeq_feat*  GetFeat(void) const;
    const CSeq_align* GetAlign(void) const;
    const CSeq_graph* GetGraph(void) const;
    EMapperMsgObj GetObjType(void) const { return m_ObjType; }
    void ResetObject(void);

private:
    EMapperMsgObj m_ObjType;
    // Stored as a plain CObject, so m_ObjType is what tells which class it really is; the two must
    // be changed together.
    CRef<CObject> m_Obj;
};


/// Which stretches of a graph's source location survive a mapping.
class CGraphRanges : public CObject
{
public:
    typedef CRange<TSeqPos>     TRange;
    typedef std::vector<TRange> TGraphRanges;

    CGraphRanges(void) : m_Offset(0) {}

    int GetOffset(void) const { return m_Offset; }
    void SetOffset(int offset) { m_Offset = offset; }
    const TGraphRanges& GetRanges(void) const { return m_Ranges; }
    const TRange& GetTotalRange(void) const { return m_TotalRange; }
    // The one call that changes the ranges and the total range, so it has to keep the two in step.
    void AddRange(const TRange& rg);

private:
    int          m_Offset;
    TGraphRanges m_Ranges;
    TRange       m_TotalRange;
};


// Holds the rules of one mapping and the state of the Map call in progress, so settings have to be
// made before Map is called. The protected methods fall into three steps: building the mappings,
// mapping the pieces of a location, and assembling the result. Methods that merely fill caches are
// const and write to mutable members.
class CSeq_loc_Mapper_Base : public CObject
{
public:
    typedef CRange<TSeqPos>                    TRange;
    typedef CMappingRange::TRangeFuzz          TRangeFuzz;
    typedef IMapper_Sequence_Info::ESeqType    ESeqType;
    typedef IMapper_Sequence_Info::TSynonyms   TSynonyms;
    typedef CSeq_loc_Mapper_Options::TMapOptions TMapOptions;

    enum EMergeMode {
        eMerge_None      = 0,
        eMerge_Abutting  = 1,
        eMerge_Contained = 2,
        eMerge_ByGroup   = 3,
        eMerge_All       = 4
    };
    enum EGapMode {
        eGap_Preserve = 0,
        eGap_Remove   = 1
    };
    // Bits that can be combined, unlike the merge and gap modes, which are one choice at a time.
    enum EMiscFlags {
        fTrimSpliced     = 0x01,
        fKeepUnmapped    = 0x02,
        fStrandMustMatch = 0x04,
        fCollectSrcLocs  = 0x08,
        fMixedAsSpliced  = 0x10,
        fThrowOnPartial  = 0x20
    };
    typedef int TMiscFlags;
    enum EFuzzOption {
        fFuzzOption_KeepSource = 0x1,
        fFuzzOption_LtGt       = 0x2
    };
    enum EFeatMapDirection {
        eFeatMap_LocToProduct = 0,
        eFeatMap_ProductToLoc = 1
    };
    // The first two bits choose which parts of a feature are mapped, the last two what happens
    // when mapping fails.
    enum EAnnotMapFlags {
        fMapAnnot_Location       = 0x1,
        fMapAnnot_Product        = 0x2,
        fMapAnnot_DropFailed     = 0x4,
        fMapAnnot_ThrowOnFailure = 0x8
    };
    typedef int TAnnotMapFlags;
    enum EMapResult {
        eMapResult_None = 0,
        eMapResult_Some = 1,
        eMapResult_All  = 2
    };

    explicit CSeq_loc_Mapper_Base(
        CSeq_loc_Mapper_Options options = CSeq_loc_Mapper_Options());
    CSeq_loc_Mapper_Base(CMappingRanges* mapping_ranges,
                         CSeq_loc_Mapper_Options options = CSeq_loc_Mapper_Options());
    CSeq_loc_Mapper_Base(const CSeq_loc& source, const CSeq_loc& target,
                         CSeq_loc_Mapper_Options options = CSeq_loc_Mapper_Options());
    // The direction decides which of the feature's location and product is the source and which
    // the target.
    CSeq_loc_Mapper_Base(const CSeq_feat& map_feat, EFeatMapDirection dir,
                         CSeq_loc_Mapper_Options options = CSeq_loc_Mapper_Options());
    /// Every other row of the alignment onto the row of to_id.
    CSeq_loc_Mapper_Base(const CSeq_align& map_align, const CSeq_id& to_id,
                         CSeq_loc_Mapper_Options options = CSeq_loc_Mapper_Options());
    // Limits the source to the row of from_id, where the constructor above takes the other rows as
    // well.
    CSeq_loc_Mapper_Base(const CSeq_id& from_id, const CSeq_id& to_id,
                         const CSeq_align& map_align,
                         CSeq_loc_Mapper_Options options = CSeq_loc_Mapper_Options());
    CSeq_loc_Mapper_Base(const CSeq_align& map_align, const CSeq_id& to_id,
                         TMapOptions opts, IMapper_Sequence_Info* seq_info);
    /// Every other row of the alignment onto to_row.
    CSeq_loc_Mapper_Base(const CSeq_align& map_align, size_t to_row,
                         CSeq_loc_Mapper_Options options = CSeq_loc_Mapper_Options());
    CSeq_loc_Mapper_Base(size_t from_row, size_t to_row, const CSeq_align& map_align,
                         CSeq_loc_Mapper_Options options = CSeq_loc_Mapper_Options());
    CSeq_loc_Mapper_Base(const CSeq_align& map_align, size_t to_row,
                         TMapOptions opts, IMapper_Sequence_Info* seq_info);
    ~CSeq_loc_Mapper_Base(void) override;

    // Virtual, so that a derived mapper can supply its own kind of alignment mapper.
    virtual CSeq_align_Mapper_Base* InitAlignMapper(const CSeq_align& src_align);

    // Settings
    void SetMergeMode(EMergeMode mode) { m_MergeMode = mode; }
    EMergeMode GetMergeMode(void) const { return m_MergeMode; }
    void SetGapMode(EGapMode mode) { m_GapMode = mode; }
    EGapMode GetGapMode(void) const { return m_GapMode; }
    // Replaces the whole set; to add one flag, pass the value of GetMiscFlags() combined with it.
    void SetMiscFlags(TMiscFlags flags) { m_MiscFlags = flags; }
    TMiscFlags GetMiscFlags(void) const { return m_MiscFlags; }
    void SetFuzzOption(int newOption) { m_FuzzOption = newOption; }

    // Mapping
    CRef<CSeq_loc>   Map(const CSeq_loc& src_loc);
    CRef<CSeq_graph> Map(const CSeq_graph& src_graph);
    // Works on the annotation in place, so a caller who needs the original has to copy it first.
    EMapResult       Map(CSeq_annot& annot, TAnnotMapFlags flags);
    /// With `row` only that row is converted.
    CRef<CSeq_align> x_MapSeq_align(const CSeq_align& src_align, size_t* row);

    /// Some part of the last mapped object was dropped.
    bool HadUnmapped(void) const { return m_HadUnmapped; }

    // Sequence facts
    ESeqType GetSeqTypeById(const CSeq_id_Handle& idh) const;
    ESeqType GetSeqTypeById(const CSeq_id& id) const;
    TSeqPos GetSequenceLength(const CSeq_id& id) const;
    const CMappingRanges& GetMappingRanges(void) const { return *m_Mappings; }

    static bool GetNonMappingAsNull(void);

protected:
    // One mapped piece, kept until pieces are merged and turned into locations.
    struct SMappedRange
    {
        TRange     m_Range;
        TRangeFuzz m_Fuzz;
        int        m_Group;

        // Equal starts put the shorter range first, 10 to 20 before 10 to 50, the reverse of
        // CMappingRangeRef_Less. Fuzz and group take no part, so ranges that differ in those alone
        // are equivalent here.
        bool operator<(const SMappedRange& r) const
        {
            return m_Range.GetFrom() != r.m_Range.GetFrom()
                ? m_Range.GetFrom() < r.m_Range.GetFrom()
                : m_Range.GetToOpen() < r.m_Range.GetToOpen();
        }
    };
    typedef std::list<SMappedRange>                   TMappedRanges;
    // Indexed by strand number, the strand_idx of the methods below.
    typedef std::vector<TMappedRanges>                TRangesByStrand;
    typedef std::map<CSeq_id_Handle, TRangesByStrand> TRangesById;
    typedef std::list<TRange>                         TDstRanges;
    typedef std::map<CSeq_id_Handle, TDstRanges>      TDstIdMap;
    // Nested the other way round from TRangesById: strand first, then id.
    typedef std::vector<TDstIdMap>                    TDstStrandMap;
    typedef std::vector<CRef<CMappingRange>>          TSortedMappings;

    // Sequence types, synonyms, lengths
    ESeqType GetSeqType(const CSeq_id_Handle& idh) const;
    // Const although it records a type, because m_SeqTypes is a mutable cache.
    void SetSeqTypeById(const CSeq_id_Handle& idh, ESeqType seqtype) const;
    CSeq_id_Handle CollectSynonyms(const CSeq_id_Handle& id) const;
    void CollectSynonyms(const CSeq_id_Handle& id, TSynonyms& synonyms) const;
    // Mappings are filed under one handle, while a sequence may be named by several ids; this
    // gives the handle that stands for all of them.
    CSeq_id_Handle x_GetPrimaryId(const CSeq_id_Handle& synonym) const;
    bool x_IsSynonym(const CSeq_id& id, const TSynonyms& synonyms) const;
    TSeqPos x_GetRangeLength(const CSeq_loc_CI& it) const;
    bool x_CheckSeqTypes(const CSeq_loc& loc, ESeqType& seqtype,
                         TSeqPos& len) const;
    ESeqType x_ForceSeqTypes(const CSeq_loc& loc) const;
    // A type learnt late changes the scale of coordinates stored already: residues 10 to 12 held
    // as if they were bases have to become 30 to 38.
    void x_AdjustSeqTypesToProt(const CSeq_id_Handle& idh);

    // Changes one flag and leaves the others, unlike SetMiscFlags.
    void x_SetMiscFlag(EMiscFlags flag, bool value);
    bool x_ReverseRangeOrder(int str) const;

    // Building mappings
    void x_InitializeLocs(const CSeq_loc& source, const CSeq_loc& target,
                          int src_frame = 0, int dst_frame = 0);
    void x_InitializeFeat(const CSeq_feat& map_feat, EFeatMapDirection dir);
    void x_PreserveDestinationLocs(void);

    // Building mappings from alignments
    enum ESplicedRow {
        eSplicedRow_Product = 0,
        eSplicedRow_Genomic = 1
    };
    // from_id is a pointer, since a constructor that names no source id has none to pass.
    void x_InitializeAlign(const CSeq_align& map_align, const CSeq_id& to_id,
                           const CSeq_id* from_id);
    // Works on sets of synonyms, because a row may name the sequence by another of its ids.
    void x_InitializeAlign(const CSeq_align& map_align, const TSynonyms& to_ids,
                           const TSynonyms* from_ids);
    /// from_row: the largest size_t value for every row but to_row.
    void x_InitializeAlign(const CSeq_align& map_align, size_t to_row, size_t from_row);
    void x_InitAlign(const CDense_diag& diag, size_t to_row, size_t from_row);
    void x_InitAlign(const CDense_seg& denseg, size_t to_row, size_t from_row);
    void x_InitAlign(const CPacked_seg& packed, size_t to_row, size_t from_row);
    // Takes no source row, unlike the three overloads above, so a caller cannot limit the source
    // here.
    void x_InitAlign(const CStd_seg& sseg, size_t to_row);
    void x_InitSpliced(const CSpliced_seg& spliced, const TSynonyms& to_ids);
    void x_InitSpliced(const CSpliced_seg& spliced, ESplicedRow to_row);
    // Starts and lengths are references, so that the walk over the parts can move them on and the
    // caller sees where it stopped.
    void x_IterateExonParts(const CSpliced_exon::TParts& parts, ESplicedRow to_row,
                            const CSeq_id& gen_id, TSeqPos& gen_start, TSeqPos& gen_len,
                            ENa_strand gen_strand, const CSeq_id& prod_id,
                            TSeqPos& prod_start, TSeqPos& prod_len, ENa_strand prod_strand);
    // mapping_len is the length of the run gathered so far. It is a reference, so that it can be
    // cleared once the run has become a mapping.
    void x_AddExonPartsMapping(TSeqPos& mapping_len, ESplicedRow to_row,
                               const CSeq_id& gen_id, TSeqPos& gen_start, TSeqPos& gen_len,
                               ENa_strand gen_strand, const CSeq_id& prod_id,
                               TSeqPos& prod_start, TSeqPos& prod_len,
                               ENa_strand prod_strand);
    static TSeqPos sx_GetExonPartLength(const CSpliced_exon_chunk& part);
    void x_InitSparse(const CSparse_seg& sparse, int row);
    // Starts and lengths are references, so that a call can use up the stretch that both sides
    // have and leave the rest for the next call: with 30 left in the source and 20 in the
    // destination, the common stretch is 20 and 10 of the source remain.
    void x_NextMappingRange(const CSeq_id& src_id, TSeqPos& src_start,
                            TSeqPos& src_len, ENa_strand src_strand,
                            const CSeq_id& dst_id, TSeqPos& dst_start,
                            TSeqPos& dst_len, ENa_strand dst_strand,
                            const CInt_fuzz* fuzz_from = 0,
                            const CInt_fuzz* fuzz_to = 0, int frame = 0,
                            TSeqPos src_bioseq_len = kInvalidSeqPos);
    // Gets stretches already cut to fit, which is why there is one length for both sides.
    void x_AddConversion(const CSeq_id& src_id, TSeqPos src_start,
                         ENa_strand src_strand, const CSeq_id& dst_id,
                         TSeqPos dst_start, ENa_strand dst_strand,
                         TSeqPos length, bool ext_right, int frame,
                         TSeqPos src_bioseq_len, TSeqPos dst_length);

    // Mapping a location
    void x_MapSeq_loc(const CSeq_loc& src_loc);
    void x_Map_PackedInt_Element(const CSeq_interval& si);
    void x_Map_PackedPnt_Element(const CPacked_seqpnt& pp, TSeqPos p);
    bool x_MapInterval(const CSeq_id& src_id, TRange src_rg,
                       bool is_set_strand, ENa_strand src_strand,
                       TRangeFuzz orig_fuzz);
    // Tries the one mapping at cvt_idx. last_src_to carries the end of the source covered so far
    // from call to call, so that a gap between two mappings can be noticed.
    bool x_MapNextRange(const TRange& src_rg, bool is_set_strand,
                        ENa_strand src_strand, const TRangeFuzz& src_fuzz,
                        TSortedMappings& mappings, size_t cvt_idx,
                        TSeqPos* last_src_to);
    void x_SetLastTruncated(void);

    // Assembling the result
    void x_PushMappedRange(const CSeq_id_Handle& id, size_t strand_idx,
                           const TRange& range, const TRangeFuzz& fuzz,
                           bool push_reverse, int group);
    void x_PushSourceRange(const CSeq_id_Handle& idh, size_t src_strand,
                           size_t dst_strand, const TRange& range,
                           bool push_reverse);
    // Const, yet the list it returns can be filled by the caller, as it lies in the mutable
    // m_MappedLocs.
    TMappedRanges& x_GetMappedRanges(const CSeq_id_Handle& id,
                                     size_t strand_idx) const;
    // Moves the gathered ranges on to the destination mix. This has to happen before another
    // location is appended there directly, or the parts of the result would change order.
    void x_PushRangesToDstMix(void);
    void x_PushLocToDstMix(CRef<CSeq_loc> loc);
    void x_PushNullLoc(void);
    CRef<CSeq_loc> x_GetMappedSeq_loc(void);
    CRef<CSeq_loc> x_RangeToSeq_loc(const CSeq_id_Handle& idh, TSeqPos from,
                                    TSeqPos to, size_t strand_idx,
                                    TRangeFuzz rg_fuzz);
    void x_OptimizeSeq_loc(CRef<CSeq_loc>& loc) const;
    // Takes and returns a const location, so the caller must use the returned one and not expect
    // its own piece to change.
    CConstRef<CSeq_loc> x_FixNonsenseFuzz(CConstRef<CSeq_loc> loc_piece) const;
    void x_StripExtraneousFuzz(CRef<CSeq_loc>& loc) const;

    EMergeMode                      m_MergeMode;
    EGapMode                        m_GapMode;
    TMiscFlags                      m_MiscFlags;
    // Working store of a Map call: mapped ranges by id and strand, waiting to be merged and moved
    // to m_DstLoc.
    mutable TRangesById             m_MappedLocs;
    CRef<CSeq_loc>                  m_SrcLocs;
    CRef<CGraphRanges>              m_GraphRanges;
    // Leads from a synonym to the primary handle under which mappings are filed.
    mutable std::map<CSeq_id_Handle, CSeq_id_Handle> m_SynonymMap;
    mutable std::map<CSeq_id_Handle, TSeqPos>        m_LengthMap;
    // The type decides whether positions are multiplied by 3 or by 1, so it has to be known before
    // coordinates of that sequence are converted.
    mutable std::map<CSeq_id_Handle, ESeqType>       m_SeqTypes;
    bool                            m_HadUnmapped;
    bool                            m_LastTruncated;
    CRef<CMappingRanges>            m_Mappings;
    CRef<CSeq_loc>                  m_DstLoc;
    TDstStrandMap                   m_DstRanges;
    // Number for the mapping ranges being built, from which eMerge_ByGroup can tell what belongs
    // together.
    int                             m_CurrentGroup;
    int                             m_FuzzOption;
    CSeq_loc_Mapper_Options         m_MapOptions;

private:
    // the alignment mapper converts through the mappings and types kept here
    friend class CSeq_align_Mapper_Base;

    // Not copyable: a copy would share m_Mappings, m_DstLoc and the other counted objects with the
    // original, and mapping with one would disturb the other.
    CSeq_loc_Mapper_Base(const CSeq_loc_Mapper_Base&) = delete;
    CSeq_loc_Mapper_Base& operator=(const CSeq_loc_Mapper_Base&) = delete;

    void x_Unmapped(const CSeq_loc& part);
    void x_CopyToDstMix(const CSeq_loc& part);
    bool x_MapBondPoint(const CSeq_point& pnt, CRef<CSeq_loc>& result);
    bool x_MapFeature(CSeq_feat& feat, TAnnotMapFlags flags);
    ESeqType x_GetGraphLocType(const CSeq_loc& loc, const char* conflict) const;
    TSeqPos x_WholePieceLength(const CSeq_loc_CI& it, bool single_id,
                               TSeqPos width) const;
};

} // namespace objects
} // namespace vorn

#endif
