/*
 * Gives indexed access to the locations, masks, genetic codes, lengths and titles of queries,
 * whichever of the two container kinds holds them. The accessors use m_QueryVector when it is set
 * and m_TSeqLocVector otherwise. Construction settles the genetic codes, while masks wait for the
 * first call that asks for them; both are written back into the caller's queries. Free functions
 * at the end run the common setup over a temporary source and pack plain locations into a
 * CPacked_seqint.
 */
#include <algo/tovin/api/dust_filter.hpp>
#include <algo/tovin/api/objmgr_query_source.hpp>
#include <algo/tovin/api/repeats_filter.hpp>
#include <algo/tovin/api/winmask_filter.hpp>
#include <algo/tovin/api/seqvector_om.hpp>
#include <algo/tovin/api/tovin_exception.hpp>
#include <algo/tovin/api/tovin_options.hpp>
#include <algo/tovin/core/tovin_util.hpp>
#include <objects/seqfeat/BioSource.hpp>
#include <objects/seqloc/Seq_interval.hpp>
#include <objmgr/bioseq_handle.hpp>
#include <objmgr/seqdesc_ci.hpp>
#include <objmgr/util/create_defline.hpp>
#include <objmgr/util/sequence.hpp>
#include <serial/exception.hpp>

#include "tovin_aux_priv.hpp"

#include <string>

namespace vorn {
namespace tovin {

using namespace objects;

namespace {

// Length value that stands for "not found". GetLength turns it into an exception, while
// TSeqLocVector2Packed_seqint falls back on a very large end position.
const TSeqPos kInvalidLength = 0xFFFFFFFF;

} // namespace

TSeqPos GetLocationLength(const CSeq_loc& loc, CScope& scope)
{
    return sequence::GetLength(loc, &scope);
}

// Without options there is no filter to run, so the masks count as calculated from the start and
// those on the entries are used as given. The genetic codes must come last in the constructor,
// since detection reads the container, the options and the program.
CTovinQuerySourceOM::CTovinQuerySourceOM(TSeqLocVector& v, ETovinProgramType program)
    : m_TSeqLocVector(&v),
      m_OwnTSeqLocVector(false),
      m_Options(nullptr),
      m_CalculatedMasks(true),
      m_Program(program)
{
    x_AutoDetectGeneticCodes();
}

// The options must not be null: the initialiser list reads the program type from them. The mask
// flag starts false, so the first mask request runs the filters they ask for.
CTovinQuerySourceOM::CTovinQuerySourceOM(TSeqLocVector& v, const CTovinOptions* opts)
    : m_TSeqLocVector(&v),
      m_OwnTSeqLocVector(false),
      m_Options(opts),
      m_CalculatedMasks(false),
      m_Program(opts->GetProgramType())
{
    x_AutoDetectGeneticCodes();
}

// The flag starts false here, but with null options x_CalculateMasks runs no filter and merely
// sets it, so the masks already on the queries are returned.
CTovinQuerySourceOM::CTovinQuerySourceOM(CTovinQueryVector& v, ETovinProgramType program)
    : m_QueryVector(&v),
      m_TSeqLocVector(nullptr),
      m_OwnTSeqLocVector(false),
      m_Options(nullptr),
      m_CalculatedMasks(false),
      m_Program(program)
{
    x_AutoDetectGeneticCodes();
}

CTovinQuerySourceOM::CTovinQuerySourceOM(CTovinQueryVector& v, const CTovinOptions* opts)
    : m_QueryVector(&v),
      m_TSeqLocVector(nullptr),
      m_OwnTSeqLocVector(false),
      m_Options(opts),
      m_CalculatedMasks(false),
      m_Program(opts->GetProgramType())
{
    x_AutoDetectGeneticCodes();
}

CTovinQuerySourceOM::~CTovinQuerySourceOM(void)
{
    // The constructors here set m_OwnTSeqLocVector to false, so a vector passed by the caller is
    // left alone.
    if (m_OwnTSeqLocVector)
        delete m_TSeqLocVector;
    m_QueryVector.Reset();
}

// Picks a genetic code per query and stores it on the query. An option other than 1 wins, then the
// query's own code if it is not 1, then the code in the sequence's source descriptor, and finally
// 1. With option 11 and query code 4 the result is 11; with option 1 and query code 4 it is 4;
// with both at 1 the descriptor decides. Programs that translate neither side leave the codes
// untouched.
void CTovinQuerySourceOM::x_AutoDetectGeneticCodes(void)
{
    if (!Tovin_QueryIsTranslated(m_Program) && !Tovin_SubjectIsTranslated(m_Program))
        return;
    const int n = int(Size());
    for (int i = 0; i < n; ++i) {
        Uint4 code = GetGeneticCodeId(i);
        if (m_Options != nullptr && m_Options->GetQueryGeneticCode() != 1)
            code = Uint4(m_Options->GetQueryGeneticCode());
        // The value 1 is read as "not chosen", so a caller who set 1 on purpose can still get the
        // descriptor's code.
        if (code == 1) {
            const CSeq_id* id = GetSeqLoc(i)->GetId();
            // Nothing needs writing back: the code can be 1 at this point only if the query
            // already stores 1.
            if (id == nullptr)
                continue;
            CBioseq_Handle bh = x_GetScope(i).GetBioseqHandle(*id);
            CSeqdesc_CI desc(bh, CSeqdesc::e_Source);
            if (desc) {
                try {
                    // The argument is the default for a source that gives no code. The catch below
                    // keeps a descriptor with an unset member from failing the whole construction.
                    code = Uint4(desc->GetSource().GetGenCode(1));
                } catch (const CUnassignedMember&) {
                    code = 1;
                }
            }
        }
        if (m_QueryVector.NotEmpty())
            m_QueryVector->GetQuery(i)->SetGeneticCodeId(code);
        else
            (*m_TSeqLocVector)[i].genetic_code_id = code;
    }
}

// Throws on a missing scope, so callers need no check of their own. The local CRef is released on
// return; the reference relies on the container still holding the scope.
CScope& CTovinQuerySourceOM::x_GetScope(int index) const
{
    CRef<CScope> scope = m_QueryVector.NotEmpty() ? m_QueryVector->GetScope(index)
                                                  : (*m_TSeqLocVector)[index].scope;
    if (scope.Empty())
        CObject::ThrowNullPointerException();
    return *scope;
}

/// DUST, then repeats, then the window masker, each as the options ask;
/// each stores its masks on the queries themselves.  A filter that fails
/// leaves the masks to be computed again on the next request.
void CTovinQuerySourceOM::x_CalculateMasks(void)
{
    if (m_Options != nullptr) {
        const ETovinProgramType program = m_Options->GetProgramType();
        // Filters run only when the query is nucleotide and is searched untranslated. For other
        // programs the method just sets the flag, and the masks already on the queries stand.
        if (Tovin_QueryIsNucleotide(program) && !Tovin_QueryIsTranslated(program)) {
            if (m_Options->GetDustFiltering()) {
                const Uint4 level = Uint4(m_Options->GetDustFilteringLevel());
                const Uint4 window = Uint4(m_Options->GetDustFilteringWindow());
                const Uint4 linker = Uint4(m_Options->GetDustFilteringLinker());
                if (m_QueryVector.NotEmpty())
                    Tovin_FindDustFilterLoc(*m_QueryVector, level, window, linker);
                else
                    Tovin_FindDustFilterLoc(*m_TSeqLocVector, level, window, linker);
            }
            if (m_Options->GetRepeatFiltering()) {
                const char* db = m_Options->GetRepeatFilteringDB();
                if (m_QueryVector.NotEmpty())
                    Tovin_FindRepeatFilterLoc(*m_QueryVector, db);
                else
                    Tovin_FindRepeatFilterLoc(*m_TSeqLocVector, db);
            }
            // Either setting is enough to start the window masker; the whole options object is
            // passed on so that the callee can see which one was given.
            if (m_Options->GetWindowMaskerDatabase() != nullptr ||
                m_Options->GetWindowMaskerTaxId() != 0) {
                if (m_QueryVector.NotEmpty())
                    Tovin_FindWindowMaskerLoc(*m_QueryVector, m_Options);
                else
                    Tovin_FindWindowMaskerLoc(*m_TSeqLocVector, m_Options);
            }
        }
    }
    // Set even when no filter applied, so that later requests do not repeat the work.
    m_CalculatedMasks = true;
}

ENa_strand CTovinQuerySourceOM::GetStrand(int index) const
{
    return GetSeqLoc(index)->GetStrand();
}

TSeqPos CTovinQuerySourceOM::Size(void) const
{
    return TSeqPos(m_QueryVector.NotEmpty() ? m_QueryVector->Size() : m_TSeqLocVector->size());
}

// Not const, because the first call may run the filters and change the queries. The result for a
// location entry is its stored mask and is null if it has none; query vector masks are converted
// from regions on each call.
CConstRef<CSeq_loc> CTovinQuerySourceOM::GetMask(int index)
{
    if (!m_CalculatedMasks)
        x_CalculateMasks();
    if (m_QueryVector.NotEmpty()) {
        return CConstRef<CSeq_loc>(
            MaskedQueryRegionsToPackedSeqLoc(m_QueryVector->GetMaskedRegions(index)));
    }
    return CConstRef<CSeq_loc>((*m_TSeqLocVector)[index].mask);
}

// Delivers the same masks as GetMask in region form. A query vector already keeps them so; a
// location entry's mask is converted for m_Program, with ignore_strand_in_mask deciding whether
// its strand counts.
TMaskedQueryRegions CTovinQuerySourceOM::GetMaskedRegions(int index)
{
    if (!m_CalculatedMasks)
        x_CalculateMasks();
    if (m_QueryVector.NotEmpty())
        return m_QueryVector->GetMaskedRegions(index);
    const SSeqLoc& e = (*m_TSeqLocVector)[index];
    return PackedSeqLocToMaskedQueryRegions(CConstRef<CSeq_loc>(e.mask), m_Program,
                                            e.ignore_strand_in_mask);
}

// Throws on a missing location, which is why the other methods dereference the result directly.
CConstRef<CSeq_loc> CTovinQuerySourceOM::GetSeqLoc(int index) const
{
    CConstRef<CSeq_loc> loc = m_QueryVector.NotEmpty() ? m_QueryVector->GetSeqLoc(index)
                                                       : (*m_TSeqLocVector)[index].seqloc;
    if (loc.Empty())
        CObject::ThrowNullPointerException();
    return loc;
}

const CSeq_id* CTovinQuerySourceOM::GetSeqId(int index) const
{
    return GetSeqLoc(index)->GetId();
}

Uint4 CTovinQuerySourceOM::GetGeneticCodeId(int index) const
{
    return m_QueryVector.NotEmpty() ? m_QueryVector->GetQuery(index)->GetGeneticCodeId()
                                    : (*m_TSeqLocVector)[index].genetic_code_id;
}

STovinSequence CTovinQuerySourceOM::GetTovinSequence(int index, ETovinEncoding encoding,
                                                     ENa_strand strand, ESentinelType sentinel,
                                                     std::string* warnings) const
{
    return GetSequence(*GetSeqLoc(index), encoding, &x_GetScope(index), strand, sentinel,
                       warnings);
}

TSeqPos CTovinQuerySourceOM::GetLength(int index) const
{
    CConstRef<CSeq_loc> loc = GetSeqLoc(index);
    const TSeqPos length = GetLocationLength(*loc, x_GetScope(index));
    // An unknown length must not get through as a number, since it would pass for a sequence of
    // 4294967295 letters. The index in the message counts from 0, and the brackets stay empty when
    // the location has no single id.
    if (length == kInvalidLength) {
        const CSeq_id* id = loc->GetId();
        VORN_THROW(CTovinException, eInvalidArgument,
                   "Could not find length of query # " + std::to_string(index) +
                       " with Seq-id [" + (id ? id->AsFastaString() : std::string()) + "]");
    }
    return length;
}

namespace {

// Gives an empty title when the location has no single id or the scope cannot find the sequence.
// Nothing is cached, so each call generates the title again.
std::string s_TitleOf(const CSeq_loc& loc, CScope& scope)
{
    const CSeq_id* id = loc.GetId();
    if (!id) {
        return std::string();
    }
    CBioseq_Handle bh = scope.GetBioseqHandle(*id);
    if (!bh) {
        return std::string();
    }
    sequence::CDeflineGenerator gen;
    return gen.GenerateDefline(bh);
}

} // namespace

std::string CTovinQuerySourceOM::GetTitle(int index) const
{
    return s_TitleOf(*GetSeqLoc(index), x_GetScope(index));
}

// Returns a function that makes the title when it is called. It holds its own references to the
// location and scope, so it can outlive this source and the container. A missing location or scope
// still throws here, at once; errors during the later call give an empty title, whereas GetTitle
// lets them through.
std::function<std::string(void)> CTovinQuerySourceOM::GetTitleMaker(int index) const
{
    CConstRef<CSeq_loc> loc = GetSeqLoc(index);
    CRef<CScope> scope(&x_GetScope(index));
    return [loc, scope]() -> std::string {
        try {
            return s_TitleOf(*loc, *scope);
        } catch (const std::exception&) {
            return std::string();
        }
    };
}

bool CTovinQuerySourceOM::IsFirstOfAPair(int index) const
{
    (void)index;
    VORN_THROW(CException, eInvalid,
               "Function CTovimQuerySourceOM::IsFirstOfAPair was not implemented");
}

int CTovinQuerySourceOM::GetSegmentInfo(int index) const
{
    (void)index;
    VORN_THROW(CException, eInvalid,
               "Function CTovimQuerySourceOM::GetSegmentInfo was not implemented");
}

// The temporary source has no options, so no filter runs, but for translated programs its
// constructor may change the genetic codes stored in the queries.
void SetupQueryInfo(TSeqLocVector& queries, ETovinProgramType program,
                    ENa_strand strand_option, TovinQueryInfo** qinfo)
{
    CTovinQuerySourceOM source(queries, program);
    SetupQueryInfo_OMF(source, program, strand_option, qinfo);
}

// Reads qinfo as input, so the query info for the same queries has to be set up first. Masks are
// taken as they stand on the queries.
void SetupQueries(TSeqLocVector& queries, TovinQueryInfo* qinfo, TOVIN_SequenceBlk** seqblk,
                  ETovinProgramType program, ENa_strand strand_option,
                  TSearchMessages& messages)
{
    CTovinQuerySourceOM source(queries, program);
    SetupQueries_OMF(source, qinfo, seqblk, program, strand_option, messages);
}

// Converts each query to one interval, in order. Empty input gives a null reference, not an empty
// object, so callers must check it. Locations other than a whole sequence or a single interval are
// refused.
CRef<CPacked_seqint> TSeqLocVector2Packed_seqint(const TSeqLocVector& sequences)
{
    CRef<CPacked_seqint> out;
    if (sequences.empty())
        return out;
    out.Reset(new CPacked_seqint);
    for (const SSeqLoc& s : sequences) {
        if (s.seqloc.Empty())
            CObject::ThrowNullPointerException();
        const CSeq_loc& loc = *s.seqloc;
        if (!loc.IsWhole() && !loc.IsInt()) {
            VORN_THROW(CTovinException, eNotSupported, "Unsupported Seq-loc type used for query");
        }
        const CSeq_id* id = loc.GetId();
        if (id == nullptr)
            CObject::ThrowNullPointerException();
        // This end is kept for a whole sequence whose length is unknown or zero. A length of 1000
        // gives 0..999. Without the test for zero, length - 1 would wrap round to 4294967295.
        TSeqPos from = 0, to = 4294967294u;
        if (loc.IsInt()) {
            from = loc.GetInt().GetFrom();
            to = loc.GetInt().GetTo();
        } else {
            // The scope is needed only to measure a whole sequence, so an interval may come
            // without one.
            if (s.scope.Empty())
                CObject::ThrowNullPointerException();
            const TSeqPos length = GetLocationLength(loc, *s.scope);
            if (length != kInvalidLength && length != 0)
                to = length - 1;
        }
        // The strand of the input location is not carried over; each interval is added with an
        // unknown strand.
        out->AddInterval(*id, from, to, eNa_strand_unknown);
    }
    return out;
}

} // namespace tovin
} // namespace vorn
