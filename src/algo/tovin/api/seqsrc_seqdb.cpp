/*
 * Serves a sequence database, read through CSeqDB, to the search engine as a TovinSeqSrc, a table
 * of C callbacks around one SSeqDbSrcData record. Both init functions end in s_SeqDbSrcFillTable,
 * which hooks up the record and the callbacks. The engine then takes ids from s_IterNext, fetches
 * each with s_GetSequence and gives it back with s_ReleaseSequence before the next fetch, since
 * the record remembers how the last buffer was obtained. Exceptions from the guarded calls turn
 * into error codes; the first is kept, and SeqDbTovinSeqSrcRethrowError throws it once the engine
 * has returned.
 */
#include <algo/tovin/api/seqsrc_seqdb.hpp>
#include <algo/tovin/core/tovin_seqloc.hpp>
#include <algo/tovin/core/tovin_util.hpp>
#include <objects/seqloc/Seq_id.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <set>
#include <utility>
#include <vector>

namespace vorn {
namespace tovin {

namespace {

// Marks current_pos both before the first chunk and after the last id of a chunk. Database ids and
// list positions start at 0, so it cannot be mistaken for either.
const int kNoChunkYet = -1;

SSeqDbSrcData* s_Data(void* data)
{
    return static_cast<SSeqDbSrcData*>(data);
}

/// The copy's own record: same reader and mask settings, nothing fetched.
SSeqDbSrcData* s_CloneData(const SSeqDbSrcData& from)
{
    // A record without a reader cannot be cloned, because the sequence type below is asked of the
    // reader itself.
    if (from.seqdb.Empty())
        CObject::ThrowNullPointerException();
    SSeqDbSrcData* d = new SSeqDbSrcData;
    d->seqdb = from.seqdb;
    d->mask_algo_id = from.mask_algo_id;
    d->mask_type = from.mask_type;
    // The buffer state starts afresh: the clone holds no sequence, so it must not inherit how the
    // original got its last one.
    d->copied = false;
    d->is_protein = d->seqdb->GetSequenceType() == CSeqDB::eProtein;
    // Original and clone point to one error record, so a failure met through either is found by
    // SeqDbTovinSeqSrcRethrowError; this is why that record carries its own lock.
    d->error = from.error;
    return d;
}

/// Runs a reader call for the engine: an exception is kept for the caller
/// of the engine and the engine gets `on_error`.
template <class TValue, class TCall>
TValue s_Guarded(void* data, TValue on_error, TCall call)
{
    try {
        return call();
    } catch (...) {
        // Only the first exception is stored, as later ones are often its consequences and would
        // hide the cause. Without a record to store it in, the engine still gets on_error.
        SSeqDbSrcData* d = s_Data(data);
        if (d != nullptr && d->error) {
            std::lock_guard<std::mutex> guard(d->error->lock);
            if (!d->error->first)
                d->error->first = std::current_exception();
        }
        return on_error;
    }
}

// Whole-number mean: 1000 residues in 3 sequences give 333. With no sequences the total itself is
// returned, which avoids dividing by zero.
int s_GetAvgLength(const CSeqDB& db)
{
    const Int8 total = Int8(db.GetTotalLength());
    const int n = db.GetNumSeqs();
    return n < 1 ? int(total) : int(total / n);
}

// Fills arg->seq_blk with one sequence, either as a malloc'ed copy or as a view into the reader's
// memory. The choice is left in d->copied, which s_ReleaseSequence needs to hand the buffer back
// the right way.
int s_FetchSequence(void* data, TovinSeqSrcGetSeqArg* arg)
{
    SSeqDbSrcData* d = s_Data(data);
    if (d == nullptr || arg == nullptr)
        return kTovinSeqSrcError;
    CSeqDB& db = *d->seqdb;
    const int oid = arg->ordinal_id;
    const int encoding = arg->residue_encoding;
    // With an id filter in force, a sequence left without any visible id counts as excluded. This
    // is settled before anything is fetched, so nothing has to be released.
    if (arg->check_oid_exclusion && !db.GetIdSet().Blank() && db.GetSeqIDs(oid).empty())
        return kTovinSeqSrcExcluded;
    // The ranges land in the record and are read twice below: for masking the copy and for
    // attaching to the block.
    if (d->mask_type != eNoSubjectMasking)
        db.GetMaskData(oid, d->mask_algo_id, d->seq_ranges);
    // Both nucleotide encodings need a copy, as they are unpacked from the stored form. Otherwise
    // a copy is made only when hard masking has ranges to write over the residues, which must not
    // happen in the reader's memory.
    d->copied = encoding == eTovinEncodingNucleotide || encoding == eTovinEncodingVorn4na ||
        (d->mask_type == eHardSubjectMasking && !d->seq_ranges.empty() &&
         arg->check_oid_exclusion);
    // A block used again for the next subject is emptied first, so that no pointers or flags of
    // the previous one survive.
    if (arg->seq_blk != nullptr)
        TovinSequenceBlkClean(arg->seq_blk);
    // Goes before the fetch, so that ranges set earlier through s_SetSeqRange no longer limit what
    // is read for this id.
    if (arg->reset_ranges && !d->is_protein)
        db.RemoveOffsetRanges(oid);

    const char* buf = nullptr;
    int length = 0;
    if (d->copied) {
        char* copy = nullptr;
        // 1: with sentinel bytes.
        const int nucl_code = encoding == eTovinEncodingNucleotide ? 1 : 0;
        // Allocated with malloc because s_ReleaseSequence and the failure branch below return it
        // with free. Hard masking is applied while the copy is written; for other masking the
        // ranges are only attached to the block.
        length = db.GetAmbigSeqAlloc(
            oid, &copy, nucl_code, eAllocMalloc,
            d->mask_type == eHardSubjectMasking ? &d->seq_ranges : nullptr);
        buf = copy;
    } else {
        length = db.GetSequence(oid, &buf);
    }
    if (length <= 0) {
        // Neither attached nor handed out: released here or never.
        if (d->copied)
            std::free(const_cast<char*>(buf));
        else if (buf != nullptr)
            db.RetSequence(&buf);
        return kTovinSeqSrcError;
    }
    TovinSetUp_SeqBlkNew(reinterpret_cast<const Uint1*>(buf), length, &arg->seq_blk,
                         d->copied);
    TOVIN_SequenceBlk* blk = arg->seq_blk;
    if (!d->copied)
        blk->sequence_allocated = true;   // so that the view comes back to the reader
    else if (encoding != eTovinEncodingNucleotide)
        blk->sequence = blk->sequence_start;
    blk->ordinal_id = oid;
    if (d->mask_type != eNoSubjectMasking) {
        SSeqRange* stretches =
            static_cast<SSeqRange*>(const_cast<void*>(d->seq_ranges.get_data()));
        // The block is already attached to arg here, so after a failure its buffer can still be
        // given back through s_ReleaseSequence.
        if (TovinSeqBlkSetSeqRanges(blk, stretches, Uint4(d->seq_ranges.size() + 1), false,
                                    d->mask_type) != 0)
            return kTovinSeqSrcError;
    }
    return 0;
}

int s_GetSequence(void* data, TovinSeqSrcGetSeqArg* arg)
{
    return s_Guarded(data, int(kTovinSeqSrcError), [&] { return s_FetchSequence(data, arg); });
}

// Returns the buffer by the route it came: free for a copy, RetSequence for a view. The block
// itself stays for the next fetch, and the cleared flags make a second call do nothing.
void s_ReleaseSequence(void* data, TovinSeqSrcGetSeqArg* arg)
{
    SSeqDbSrcData* d = s_Data(data);
    if (d == nullptr || arg == nullptr || arg->seq_blk == nullptr)
        return;
    TOVIN_SequenceBlk* blk = arg->seq_blk;
    if (blk->sequence_start_allocated) {
        if (d->copied)
            std::free(blk->sequence_start);
        blk->sequence_start_allocated = false;
        blk->sequence_start = nullptr;
    }
    if (blk->sequence_allocated) {
        if (d->copied) {
            std::free(blk->sequence);
        } else {
            const char* view = reinterpret_cast<const char*>(blk->sequence);
            d->seqdb->RetSequence(&view);
        }
        blk->sequence_allocated = false;
        blk->sequence = nullptr;
    }
}

// Gets the next piece of work from the reader, either as an id range, kept in oid_range, or as an
// explicit list, kept in oid_list. Chunks whose list is empty are passed over.
int s_SeqDbGetNextChunk(CSeqDB& db, TovinSeqSrcIterator* itr)
{
    for (;;) {
        std::vector<int> oids;
        const CSeqDB::EChunkKind kind =
            db.GetNextOIDChunk(itr->oid_range[0], itr->oid_range[1], int(itr->chunk_sz), oids);
        // Tested before the kind of chunk, since an empty range means the database is used up
        // whichever kind was reported.
        if (itr->oid_range[0] >= itr->oid_range[1])
            return kTovinSeqSrcIterEnd;
        if (kind == CSeqDB::eChunkOidRange) {
            itr->itr_type = 1;
            itr->current_pos = itr->oid_range[0];
            return 0;
        }
        itr->itr_type = 0;
        if (oids.empty())
            continue;   // every id of the chunk is excluded
        itr->current_pos = 0;
        // The list is replaced only when the new ids outnumber chunk_sz. The old contents are not
        // needed, hence free and malloc instead of realloc.
        if (oids.size() > itr->chunk_sz) {
            std::free(itr->oid_list);
            itr->oid_list = static_cast<int*>(std::malloc(oids.size() * sizeof(int)));
            if (itr->oid_list == nullptr)
                return kTovinSeqSrcError;
        }
        // From here on chunk_sz is the number of ids in the list, which s_IterNext uses as its
        // limit, and also the size asked for next time.
        itr->chunk_sz = unsigned(oids.size());
        std::memcpy(itr->oid_list, oids.data(), oids.size() * sizeof(int));
        return 0;
    }
}

// Returns one id per call and loads a chunk when none is open. For the range 10 to 13 it returns
// 10, 11 and 12, while current_pos goes to 11, 12 and then kNoChunkYet, so the fourth call asks
// for a new chunk.
int s_IterNext(void* data, TovinSeqSrcIterator* itr)
{
    SSeqDbSrcData* d = s_Data(data);
    if (d == nullptr || itr == nullptr)
        return kTovinSeqSrcError;
    if (itr->current_pos == kNoChunkYet) {
        const int status = s_SeqDbGetNextChunk(*d->seqdb, itr);
        if (status == kTovinSeqSrcIterEnd || status == kTovinSeqSrcError)
            return status;
    }
    int oid = 0, limit = 0;
    if (itr->itr_type == 1) {
        oid = itr->current_pos;
        limit = itr->oid_range[1];
    } else if (itr->itr_type == 0) {
        oid = itr->oid_list[itr->current_pos];
        limit = int(itr->chunk_sz);
    } else {
        // An iterator of unknown kind has no valid position to read. Abort ends the process at
        // once, and s_Guarded does not turn it into an error code.
        std::fprintf(stderr, "Invalid iterator type: %d\n", itr->itr_type);
        std::abort();
    }
    itr->current_pos = itr->current_pos + 1 < limit ? itr->current_pos + 1 : kNoChunkYet;
    return oid;
}

void s_SetSeqRange(void* data, TovinSeqSrcSetRangesArg* arg)
{
    SSeqDbSrcData* d = s_Data(data);
    if (d == nullptr || arg == nullptr)
        return;
    CSeqDB::TRangeList ranges;
    // num_values counts pairs, not numbers: with 2 and the values 0, 100, 500, 900 the ranges are
    // 0 to 100 and 500 to 900. The array must hold twice num_values entries.
    for (int i = 0; i < arg->num_values; ++i)
        ranges.insert(std::make_pair(arg->range_values[2 * i], arg->range_values[2 * i + 1]));
    d->seqdb->SetOffsetRanges(arg->ordinal_id, ranges, false, false);
}

// Fetching parts pays off only for long nucleotide sequences: the longest must reach 5000 and the
// mean 2048. A total of 10,000,000 over 5000 sequences averages 2000 and is refused.
Boolean s_SupportsPartialFetching(void* data, void*)
{
    SSeqDbSrcData* d = s_Data(data);
    if (d->is_protein || d->seqdb->GetMaxLength() < 5000)
        return false;
    return s_GetAvgLength(*d->seqdb) > 2047;
}

void s_SeqDbSrcFillTable(TovinSeqSrc* src, SSeqDbSrcData* data)
{
    _TovinSeqSrcImpl_SetDataStructure(src, data);
    // The source owns its record, and deleting it drops the record's reference to the reader.
    _TovinSeqSrcImpl_SetDeleteFnPtr(src, [](TovinSeqSrc* s) -> TovinSeqSrc* {
        delete s_Data(_TovinSeqSrcImpl_GetDataStructure(s));
        _TovinSeqSrcImpl_SetDataStructure(s, nullptr);
        return nullptr;
    });
    // The source passed in still points to the record of the one it was copied from. That pointer
    // is replaced, not deleted, so each source ends up deleting its own record.
    _TovinSeqSrcImpl_SetCopyFnPtr(src, [](TovinSeqSrc* s) -> TovinSeqSrc* {
        const SSeqDbSrcData* from = s_Data(_TovinSeqSrcImpl_GetDataStructure(s));
        _TovinSeqSrcImpl_SetDataStructure(s, from ? s_CloneData(*from) : nullptr);
        return s;
    });
    _TovinSeqSrcImpl_SetSetNumberOfThreads(
        src, [](void* d, int n) { s_Data(d)->seqdb->SetNumberOfThreads(n, false); });
    _TovinSeqSrcImpl_SetGetNumSeqs(src, [](void* d, void*) { return s_Data(d)->seqdb->GetNumSeqs(); });
    _TovinSeqSrcImpl_SetGetNumSeqsStats(
        src, [](void* d, void*) { return int(s_Data(d)->seqdb->GetNumSeqsStats()); });
    _TovinSeqSrcImpl_SetGetMaxSeqLen(src, [](void* d, void*) { return s_Data(d)->seqdb->GetMaxLength(); });
    _TovinSeqSrcImpl_SetGetMinSeqLen(src, [](void* d, void*) { return s_Data(d)->seqdb->GetMinLength(); });
    _TovinSeqSrcImpl_SetGetAvgSeqLen(src, [](void* d, void*) { return s_GetAvgLength(*s_Data(d)->seqdb); });
    // The engine reads a total of 0 as subjects given as sequences, which a
    // database never is, not even one whose alias file states a length of 0.
    _TovinSeqSrcImpl_SetGetTotLen(src, [](void* d, void*) -> int64_t {
        return std::max<int64_t>(1, int64_t(s_Data(d)->seqdb->GetTotalLength()));
    });
    _TovinSeqSrcImpl_SetGetTotLenStats(src, [](void* d, void*) -> int64_t {
        return int64_t(s_Data(d)->seqdb->GetTotalLengthStats());
    });
    _TovinSeqSrcImpl_SetGetName(src, [](void* d, void*) -> const char* {
        return s_Data(d)->seqdb->GetDBNameList().c_str();
    });
    _TovinSeqSrcImpl_SetGetIsProt(src, [](void* d, void*) -> Boolean { return s_Data(d)->is_protein; });
    _TovinSeqSrcImpl_SetGetSupportsPartialFetching(src, &s_SupportsPartialFetching);
    // The comma expression gives the void call a value, as s_Guarded has to return something; the
    // result is ignored.
    _TovinSeqSrcImpl_SetSetSeqRange(src, [](void* d, TovinSeqSrcSetRangesArg* arg) {
        s_Guarded(d, false, [&] { return s_SetSeqRange(d, arg), true; });
    });
    _TovinSeqSrcImpl_SetGetSequence(src, &s_GetSequence);
    _TovinSeqSrcImpl_SetGetSeqLen(src, [](void* d, void* oid) {
        if (d == nullptr || oid == nullptr)
            return int(kTovinSeqSrcError);
        return s_Guarded(d, int(kTovinSeqSrcError), [&] {
            return s_Data(d)->seqdb->GetSeqLength(*static_cast<int*>(oid));
        });
    });
    _TovinSeqSrcImpl_SetReleaseSequence(src, [](void* d, TovinSeqSrcGetSeqArg* arg) {
        s_Guarded(d, false, [&] { return s_ReleaseSequence(d, arg), true; });
    });
    _TovinSeqSrcImpl_SetIterNext(src, [](void* d, TovinSeqSrcIterator* itr) {
        return s_Guarded(d, int(kTovinSeqSrcError), [&] { return s_IterNext(d, itr); });
    });
    _TovinSeqSrcImpl_SetResetChunkIterator(src, [](void* d) {
        s_Guarded(d, false, [&] {
            s_Data(d)->seqdb->ResetInternalChunkBookmark();
            s_Data(d)->seqdb->FlushOffsetRangeCache();
            return true;
        });
    });
}

// The argument lives on the stack of SeqDbTovinSeqSrcInit, so the source gets a clone and never
// the record itself.
TovinSeqSrc* s_SeqDbSrcNewFromReader(TovinSeqSrc* src, void* arg)
{
    if (src == nullptr)
        return nullptr;
    s_SeqDbSrcFillTable(src, s_CloneData(*static_cast<SSeqDbSrcData*>(arg)));
    return src;
}

// Opens the database by name. No failure in opening or checking leaves as an exception: its text
// becomes the source's init error, which the caller has to ask for before using the source.
TovinSeqSrc* s_SeqDbSrcNewFromName(TovinSeqSrc* src, void* arg)
{
    if (src == nullptr)
        return nullptr;
    const SSeqDbSrcNewArgs& a = *static_cast<SSeqDbSrcNewArgs*>(arg);
    SSeqDbSrcData* data = new SSeqDbSrcData;
    std::string error;
    try {
        data->seqdb.Reset(new CSeqDBExpert(a.dbname, a.is_protein ? CSeqDB::eProtein
                                                                  : CSeqDB::eNucleotide));
        data->seqdb->SetIterationRange(int(a.first_db_seq), int(a.final_db_seq));
        data->is_protein = a.is_protein;
        data->mask_algo_id = a.mask_algo_id;
        data->mask_type = a.mask_type;
        // An algorithm the database lacks is reported now, instead of failing at the first
        // GetMaskData call. Ids of 0 or less are not checked.
        if (a.mask_algo_id > 0) {
            std::vector<int> algorithms;
            data->seqdb->GetAvailableMaskAlgorithms(algorithms);
            bool found = false;
            for (int id : algorithms)
                found = found || id == a.mask_algo_id;
            if (!found) {
                throw std::runtime_error(
                    "Masking algorithm ID " + std::to_string(a.mask_algo_id) + " is " +
                    "not supported in " + (a.is_protein ? "protein" : "nucleotide") + " '" +
                    a.dbname + "' TOVIN database");
            }
        }
    } catch (const CException& e) {
        error = e.ReportThis(0x200);
    } catch (const std::exception& e) {
        error = e.what();
    } catch (...) {
        error = "Caught unknown exception from CSeqDB constructor";
    }
    if (!error.empty())
        _TovinSeqSrcImpl_SetInitErrorStr(src, TovinMemDupStr(error.c_str()));
    // Done after a failure as well, so that the source can be freed in the usual way and its
    // record goes with it.
    s_SeqDbSrcFillTable(src, data);
    return src;
}

} // namespace

void SeqDbTovinSeqSrcRethrowError(const TovinSeqSrc* seq_src)
{
    // The GetSequence pointer tells whether a source was built here. For a foreign source the data
    // pointer would be of another type and must not be cast.
    if (seq_src == nullptr || _TovinSeqSrcImpl_GetGetSequence(seq_src) != &s_GetSequence)
        return;
    SSeqDbSrcData* d = s_Data(_TovinSeqSrcImpl_GetDataStructure(seq_src));
    if (d == nullptr || !d->error)
        return;
    std::exception_ptr first;
    {
        // The pointer is copied under the lock and thrown after it is released. It is not cleared,
        // so a further call throws the same exception again.
        std::lock_guard<std::mutex> guard(d->error->lock);
        first = d->error->first;
    }
    if (first)
        std::rethrow_exception(first);
}

TovinSeqSrc* SeqDbTovinSeqSrcInit(CSeqDB* seqdb, int mask_algo_id, ESubjectMaskingType mask_type)
{
    if (seqdb == nullptr)
        CObject::ThrowNullPointerException();
    // A temporary carrier for the arguments: s_SeqDbSrcNewFromReader clones it during
    // TovinSeqSrcNew, and the clone keeps its own reference to the reader.
    SSeqDbSrcData data;
    data.seqdb.Reset(seqdb);
    data.mask_algo_id = mask_algo_id;
    data.mask_type = mask_type;
    TovinSeqSrcNewInfo info = {&s_SeqDbSrcNewFromReader, &data};
    return TovinSeqSrcNew(&info);
}

TovinSeqSrc* SeqDbTovinSeqSrcInit(const std::string& dbname, bool is_protein,
                                  Uint4 first_db_seq, Uint4 final_db_seq, int mask_algo_id,
                                  ESubjectMaskingType mask_type)
{
    SSeqDbSrcNewArgs args = {dbname, is_protein, first_db_seq, final_db_seq, mask_algo_id,
                             mask_type};
    // Unlike the overload taking a reader, this one reports a bad database through the init error
    // of the returned source, not by throwing.
    TovinSeqSrcNewInfo info = {&s_SeqDbSrcNewFromName, &args};
    return TovinSeqSrcNew(&info);
}

} // namespace tovin
} // namespace vorn
