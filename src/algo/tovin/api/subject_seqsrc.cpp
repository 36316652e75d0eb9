#include <algo/tovin/api/subject_seqsrc.hpp>
#include <algo/tovin/api/objmgr_query_source.hpp>
#include <algo/tovin/api/bioseq_set_source.hpp>
#include <algo/tovin/api/query_setup.hpp>
#include <algo/tovin/api/tovin_exception.hpp>
#include <algo/tovin/core/tovin_util.hpp>
#include <objects/seqset/Seq_entry.hpp>
#include <objmgr/bioseq_handle.hpp>
#include <objmgr/impl/scope_info.hpp>
#include <corelib/tempstr.hpp>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <stdexcept>

namespace vorn {
namespace tovin {

using namespace objects;

void SetupSubjects(TSeqLocVector& subjects, ETovinProgramType program,
                   std::vector<TOVIN_SequenceBlk*>* seqblk_vec, unsigned int* max_subjlen)
{
    CTovinQuerySourceOM source(subjects, program);
    SetupSubjects_OMF(source, program, seqblk_vec, max_subjlen);
}

namespace {

typedef std::vector<TOVIN_SequenceBlk*> TSeqBlkVector;

void s_FreeBlocks(TSeqBlkVector& blocks)
{
    for (TOVIN_SequenceBlk*& b : blocks)
        b = TovinSequenceBlkFree(b);
    blocks.clear();
}

/// Translated subjects are set up on both strands; returns the strands the
/// locations named, in order.
std::vector<Int2> s_SetUpLocations(TSeqLocVector subjects, ETovinProgramType program,
                                   TSeqBlkVector& blocks, unsigned int* max_len)
{
    std::vector<Int2> strands;
    if (Tovin_SubjectIsTranslated(program)) {
        TSeqLocVector both;
        for (const SSeqLoc& s : subjects) {
            if (s.seqloc.Empty())
                CObject::ThrowNullPointerException();
            strands.push_back(Int2(s.seqloc->GetStrand()));
            CRef<CSeq_loc> loc(new CSeq_loc);
            loc->Assign(*s.seqloc);
            loc->SetStrand(eNa_strand_both);
            CRef<CSeq_loc> mask;
            if (s.mask.NotEmpty()) {
                mask.Reset(new CSeq_loc);
                mask->Assign(*s.mask);
                mask->ResetStrand();
            }
            both.push_back(SSeqLoc(loc.GetPointer(), s.scope.GetPointer(), mask.GetPointer()));
        }
        subjects.swap(both);
    }
    try {
        SetupSubjects(subjects, program, &blocks, max_len);
    } catch (...) {
        s_FreeBlocks(blocks);
        throw;
    }
    return strands;
}

/// What both sources share: the blocks, the protein flag and the lazily
/// kept average, which racing first readers store as the same value.
class CSubjectBlocks : public CObject
{
public:
    explicit CSubjectBlocks(ETovinProgramType program)
        : m_IsProt(Tovin_SubjectIsProtein(program) != 0), m_AvgLength(0) {}
    ~CSubjectBlocks(void) override { s_FreeBlocks(m_SeqBlkVector); }

    CSubjectBlocks(const CSubjectBlocks&) = delete;
    CSubjectBlocks& operator=(const CSubjectBlocks&) = delete;

    bool GetIsProtein(void) const { return m_IsProt; }
    int GetNumBlocks(void) const { return int(m_SeqBlkVector.size()); }
    TOVIN_SequenceBlk* GetBlock(int index) const { return m_SeqBlkVector[index]; }

    /// The sum of the block lengths over `count`; 0 (kept only when
    /// `keep_zero`) for no sequences.
    int x_AverageLength(int count, bool keep_zero)
    {
        int avg = m_AvgLength.load(std::memory_order_relaxed);
        if (avg != 0)
            return avg;
        if (count == 0) {
            if (keep_zero)
                m_AvgLength.store(0, std::memory_order_relaxed);
            return 0;
        }
        Int8 total = 0;
        for (const TOVIN_SequenceBlk* b : m_SeqBlkVector)
            total += b->length;
        avg = int(total / count);
        m_AvgLength.store(avg, std::memory_order_relaxed);
        return avg;
    }

protected:
    bool             m_IsProt;
    TSeqBlkVector    m_SeqBlkVector;
    std::atomic<int> m_AvgLength;
};

class CMultiSeqInfo : public CSubjectBlocks
{
public:
    CMultiSeqInfo(TSeqLocVector& subjects, ETovinProgramType program, bool dbscan_mode)
        : CSubjectBlocks(program), m_MaxLength(0), m_TotalLength(0), m_DbscanMode(dbscan_mode)
    {
        unsigned int max_len = 0;
        s_SetUpLocations(subjects, program, m_SeqBlkVector, &max_len);
        if (m_DbscanMode) {
            for (const TOVIN_SequenceBlk* b : m_SeqBlkVector)
                m_TotalLength += b->length;
        }
    }

    int GetMaxLength(void)
    {
        int cached = m_MaxLength.load(std::memory_order_relaxed);
        if (cached > 0)
            return cached;
        int longest = 0;
        for (const TOVIN_SequenceBlk* b : m_SeqBlkVector)
            longest = std::max(longest, b->length);
        m_MaxLength.store(longest, std::memory_order_relaxed);
        return longest;
    }
    int GetMinLength(void) const
    {
        if (m_SeqBlkVector.empty())
            return INT_MAX;
        int shortest = INT_MAX;
        for (const TOVIN_SequenceBlk* b : m_SeqBlkVector)
            shortest = std::min(shortest, b->length);
        // Shorter subjects would make word statistics meaningless.
        return std::max(shortest, 10);
    }
    int GetAvgLength(void) { return x_AverageLength(GetNumBlocks(), false); }
    Int8 GetTotLength(void) const { return m_TotalLength; }
    int Count(void) const { return GetNumBlocks(); }

private:
    std::atomic<int> m_MaxLength;
    Int8             m_TotalLength;
    bool             m_DbscanMode;
};

class CQueryFactoryInfo : public CSubjectBlocks
{
public:
    CQueryFactoryInfo(CRef<IQueryFactory> factory, ETovinProgramType program)
        : CSubjectBlocks(program), m_MaxLength(0), m_MinLength(1), m_NumSeqs(0)
    {
        CRef<IRemoteQueryData> remote = factory->MakeRemoteQueryData();
        CRef<CBioseq_set> set = remote->GetBioseqSet();
        m_QuerySource.Reset(new CTovinQuerySourceBioseqSet(*set, m_IsProt));
        try {
            SetupSubjects_OMF(*m_QuerySource, program, &m_SeqBlkVector, &m_MaxLength);
        } catch (...) {
            s_FreeBlocks(m_SeqBlkVector);
            throw;
        }
        m_NumSeqs = m_QuerySource->Size();
    }

    CQueryFactoryInfo(const TSeqLocVector& subjects, ETovinProgramType program)
        : CSubjectBlocks(program), m_MaxLength(0), m_MinLength(1),
          m_NumSeqs(Uint4(subjects.size()))
    {
        s_SetUpLocations(subjects, program, m_SeqBlkVector, &m_MaxLength);
    }

    Uint4 GetNumSeqs(void) const { return m_NumSeqs; }
    Uint4 GetMaxLength(void) const { return m_MaxLength; }
    Uint4 GetMinLength(void) const { return m_MinLength; }
    int GetAvgLength(void) { return x_AverageLength(int(m_NumSeqs), true); }
    int Count(void) const { return int(m_NumSeqs); }
    Int8 GetTotLength(void) const { return 0; }

private:
    Uint4                   m_MaxLength;
    Uint4                   m_MinLength;
    CRef<ITovinQuerySource> m_QuerySource;
    Uint4                   m_NumSeqs;
};

template <class TInfo>
TInfo* s_Info(void* data)
{
    return static_cast<CRef<TInfo>*>(data)->GetPointerOrNull();
}

template <class TInfo>
TovinSeqSrc* s_Delete(TovinSeqSrc* src)
{
    delete static_cast<CRef<TInfo>*>(_TovinSeqSrcImpl_GetDataStructure(src));
    _TovinSeqSrcImpl_SetDataStructure(src, nullptr);
    return nullptr;
}

template <class TInfo>
TovinSeqSrc* s_Copy(TovinSeqSrc* src)
{
    // The copy holds another reference to the same info object.
    CRef<TInfo>* held = static_cast<CRef<TInfo>*>(_TovinSeqSrcImpl_GetDataStructure(src));
    _TovinSeqSrcImpl_SetDataStructure(src, new CRef<TInfo>(*held));
    return src;
}

int s_GetSequence(CSubjectBlocks* info, TovinSeqSrcGetSeqArg* arg, bool in_range)
{
    if (arg == nullptr || info == nullptr || info->GetNumBlocks() == 0)
        return kTovinSeqSrcError;
    if (!in_range)
        return kTovinSeqSrcIterEnd;
    const int index = arg->ordinal_id;
    TovinSequenceBlkCopy(&arg->seq_blk, info->GetBlock(index));
    if (arg->seq_blk == nullptr)
        return kTovinSeqSrcError;
    if (arg->residue_encoding == eTovinEncodingNucleotide)
        arg->seq_blk->sequence = arg->seq_blk->sequence_start + 1;
    else if (arg->residue_encoding == eTovinEncodingVorn4na)
        arg->seq_blk->sequence = arg->seq_blk->sequence_start;
    arg->seq_blk->ordinal_id = index;
    return 0;
}

void s_ReleaseSequence(void*, TovinSeqSrcGetSeqArg* arg)
{
    TOVIN_SequenceBlk* blk = arg ? arg->seq_blk : nullptr;
    if (blk != nullptr && blk->sequence_start_allocated) {
        std::free(blk->sequence_start);
        blk->sequence_start = nullptr;
        blk->sequence_start_allocated = false;
    }
}

int s_IterNext(TovinSeqSrcIterator* itr, Uint4 count)
{
    if (itr->current_pos == -1)
        itr->current_pos = 0;
    if (Uint4(itr->current_pos) >= count)
        return kTovinSeqSrcIterEnd;
    return itr->current_pos++;
}

/// Builds the info object inside a guard: a failure becomes the source's
/// init error, never an exception.
template <class TInfo, class TMake>
void s_Construct(TovinSeqSrc* src, const char* unknown_text, TMake make)
{
    CRef<TInfo>* holder = new CRef<TInfo>;
    _TovinSeqSrcImpl_SetDataStructure(src, holder);
    std::string error;
    try {
        holder->Reset(make());
    } catch (const CException& e) {
        error = e.ReportAll(0xF81F);
    } catch (const std::exception& e) {
        error = e.what();
    } catch (...) {
        error = unknown_text;
    }
    if (!error.empty())
        _TovinSeqSrcImpl_SetInitErrorStr(src, TovinMemDupStr(error.c_str()));
}

/// The slots both sources fill alike, over their info type.
template <class I>
void s_InstallSlots(TovinSeqSrc* src)
{
    _TovinSeqSrcImpl_SetDeleteFnPtr(src, &s_Delete<I>);
    _TovinSeqSrcImpl_SetCopyFnPtr(src, &s_Copy<I>);
    _TovinSeqSrcImpl_SetGetNumSeqsStats(src, [](void*, void*) { return 0; });
    _TovinSeqSrcImpl_SetGetTotLenStats(src, [](void*, void*) -> int64_t { return 0; });
    _TovinSeqSrcImpl_SetGetName(src, [](void*, void*) -> const char* { return kEmptyCStr; });
    _TovinSeqSrcImpl_SetReleaseSequence(src, &s_ReleaseSequence);
    _TovinSeqSrcImpl_SetResetChunkIterator(src, [](void*) {});
    _TovinSeqSrcImpl_SetGetNumSeqs(src, [](void* d, void*) {
        I* info = s_Info<I>(d);
        return info ? info->Count() : 0;
    });
    _TovinSeqSrcImpl_SetGetMaxSeqLen(src, [](void* d, void*) {
        I* info = s_Info<I>(d);
        return info ? int(info->GetMaxLength()) : 0;
    });
    _TovinSeqSrcImpl_SetGetAvgSeqLen(src, [](void* d, void*) {
        I* info = s_Info<I>(d);
        return info ? info->GetAvgLength() : 0;
    });
    _TovinSeqSrcImpl_SetGetTotLen(src, [](void* d, void*) -> int64_t {
        I* info = s_Info<I>(d);
        return info ? info->GetTotLength() : 0;
    });
    _TovinSeqSrcImpl_SetGetIsProt(src, [](void* d, void*) -> Boolean {
        I* info = s_Info<I>(d);
        return info && info->GetIsProtein();
    });
    _TovinSeqSrcImpl_SetGetSequence(src, [](void* d, TovinSeqSrcGetSeqArg* a) {
        I* info = s_Info<I>(d);
        // A negative id would index before the blocks.
        return s_GetSequence(info, a,
                             info && a && a->ordinal_id >= 0 && a->ordinal_id < info->Count());
    });
    _TovinSeqSrcImpl_SetGetSeqLen(src, [](void* d, void* oid) {
        I* info = s_Info<I>(d);
        const int index = *static_cast<int*>(oid);
        if (info == nullptr || index < 0 || index >= info->Count())
            throw std::out_of_range("");
        return info->GetBlock(index)->length;
    });
    _TovinSeqSrcImpl_SetIterNext(src, [](void* d, TovinSeqSrcIterator* itr) {
        I* info = s_Info<I>(d);
        return s_IterNext(itr, info ? Uint4(info->Count()) : 0);
    });
}

struct SMultiSeqSrcNewArgs {
    TSeqLocVector     seq_vector;
    ETovinProgramType program;
    bool              dbscan_mode;
};

TovinSeqSrc* s_MultiSeqSrcNew(TovinSeqSrc* src, void* arg)
{
    if (src == nullptr)
        return nullptr;
    SMultiSeqSrcNewArgs* args = static_cast<SMultiSeqSrcNewArgs*>(arg);
    s_Construct<CMultiSeqInfo>(src, "Caught unknown exception from CMultiSeqInfo constructor",
                               [args] {
                                   return new CMultiSeqInfo(args->seq_vector, args->program,
                                                            args->dbscan_mode);
                               });
    s_InstallSlots<CMultiSeqInfo>(src);
    _TovinSeqSrcImpl_SetGetMinSeqLen(src, [](void* d, void*) {
        CMultiSeqInfo* info = s_Info<CMultiSeqInfo>(d);
        return info ? info->GetMinLength() : INT_MAX;
    });
    return src;
}

struct SQueryFactorySrcNewArgs {
    CRef<IQueryFactory> query_factory;
    TSeqLocVector       subj_seqs;
    ETovinProgramType   program;
};

TovinSeqSrc* s_QueryFactorySrcNew(TovinSeqSrc* src, void* arg)
{
    if (src == nullptr)
        return nullptr;
    SQueryFactorySrcNewArgs* args = static_cast<SQueryFactorySrcNewArgs*>(arg);
    s_Construct<CQueryFactoryInfo>(
        src, "Caught unknown exception from CQueryFactoryInfo constructor", [args] {
            return args->query_factory.NotEmpty()
                ? new CQueryFactoryInfo(args->query_factory, args->program)
                : new CQueryFactoryInfo(args->subj_seqs, args->program);
        });
    s_InstallSlots<CQueryFactoryInfo>(src);
    _TovinSeqSrcImpl_SetGetMinSeqLen(src, [](void*, void*) { return 1; });
    return src;
}

TovinSeqSrc* s_QueryFactorySrcInit(CRef<IQueryFactory> factory, const TSeqLocVector& subjects,
                                   ETovinProgramType program)
{
    if (factory.Empty() && subjects.empty()) {
        VORN_THROW(CTovinException, eInvalidArgument,
                   "Must provide either a query factory or subject sequences");
    }
    SQueryFactorySrcNewArgs args = {factory, subjects, program};
    TovinSeqSrcNewInfo info = {&s_QueryFactorySrcNew, &args};
    return TovinSeqSrcNew(&info);
}

} // namespace

TovinSeqSrc* MultiSeqTovinSeqSrcInit(TSeqLocVector& seq_vector, ETovinProgramType program,
                                     bool dbscan_mode)
{
    SMultiSeqSrcNewArgs args = {seq_vector, program, dbscan_mode};
    TovinSeqSrcNewInfo info = {&s_MultiSeqSrcNew, &args};
    return TovinSeqSrcNew(&info);
}

TovinSeqSrc* QueryFactoryTovinSeqSrcInit(CRef<IQueryFactory> query_factory,
                                         ETovinProgramType program)
{
    return s_QueryFactorySrcInit(query_factory, TSeqLocVector(), program);
}

TovinSeqSrc* QueryFactoryTovinSeqSrcInit(const TSeqLocVector& subj_seqs,
                                         ETovinProgramType program)
{
    return s_QueryFactorySrcInit(CRef<IQueryFactory>(), subj_seqs, program);
}

} // namespace tovin
} // namespace vorn
