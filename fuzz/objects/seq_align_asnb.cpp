// Alignments of every segment form read from arbitrary ASN.1 binary with
// the Dense-seg reserve hooks installed: a read either gives an object or
// throws a toolkit exception, without reserving what the counts claim; an
// object that can be written reads back equal; its rows, measures and
// conversions, splitting and mapping either work or throw.
#include <objects/seqalign/Dense_seg.hpp>
#include <objects/seqalign/Seq_align.hpp>
#include <objects/seqalign/seqalign_read_hooks.hpp>
#include <objects/seq/seq_loc_mapper_base.hpp>
#include <objects/seqloc/Seq_loc.hpp>
#include <serial/objistr.hpp>
#include <serial/objostr.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

using namespace vorn;
using namespace vorn::objects;

// Decodes one alignment per input and aborts when the reader or writer breaks a promise; toolkit
// exceptions count as ordinary refusals. This initialiser runs once at load, so the log level and
// global read hooks are in place before the first input. The entry point checks Dense-seg vector
// capacities, then writes, rereads and compares the object. Only an alignment that passes reaches
// s_Operate, where s_Try keeps one refusal from stopping the later groups of calls.
static const bool s_Setup = (SetDiagPostLevel(eDiag_Fatal),
                             CDense_seg::SetGlobalReserveHooks(),
                             CReadSharedScoreIdHook::SetGlobalHook(), true);

static std::string s_Write(const CSeq_align& align)
{
    std::ostringstream sink;
    {
        // The inner block destroys the object stream before sink is read, so output it still
        // buffers is not missing from the returned string.
        std::unique_ptr<CObjectOStream> out(CObjectOStream::Open(eSerial_AsnBinary, sink));
        out->Write(&align, align.GetThisTypeInfo());
    }
    return sink.str();
}

// Swallows only CException and std::runtime_error; a std::bad_alloc or std::out_of_range still
// propagates to the caller.
template <class F>
static void s_Try(F call)
{
    try {
        call();
    } catch (const CException&) {
    } catch (const std::runtime_error&) {
    }
}

static void s_Operate(const CSeq_align& align)
{
    s_Try([&] { align.Validate(true); });
    // Runs from -1 to 2 whatever the alignment's row count is, so rows outside it are asked for
    // too.
    for (CSeq_align::TDim row = -1;  row < 3;  ++row) {
        s_Try([&] { align.GetSeq_id(row); });
        s_Try([&] { align.GetSeqStrand(row); });
        s_Try([&] { align.GetSeqRange(row); });
        s_Try([&] { align.CreateRowSeq_loc(row); });
        s_Try([&] { align.GetTotalGapCount(row); });
        s_Try([&] { align.GetNumFrameshifts(row); });
        s_Try([&] { align.GetAlignedBases(row); });
    }
    s_Try([&] { align.CheckNumRows(); });
    s_Try([&] { align.GetAlignLength(false); });
    s_Try([&] { align.GapLengthRange(); });
    s_Try([&] { align.IntronLengthRange(); });
    s_Try([&] { align.AlignLengthRatio(); });
    s_Try([&] { align.CreateDensegFromStdseg(); });
    s_Try([&] { align.CreateDensegFromDisc(); });
    s_Try([&] { align.CreateTranslatedDensegFromNADenseg(); });
    s_Try([&] {
        CSeq_align::TAligns pieces;
        align.SplitOnLongDiscontinuity(pieces, 10);
    });
    // the alignment mapped through mappers built from itself
    for (size_t to_row = 0;  to_row < 3;  ++to_row) {
        s_Try([&] {
            CRef<CSeq_loc_Mapper_Base> mapper(new CSeq_loc_Mapper_Base(align, to_row));
            mapper->x_MapSeq_align(align, 0);
        });
        s_Try([&] {
            CRef<CSeq_loc_Mapper_Base> mapper(
                new CSeq_loc_Mapper_Base(align, to_row, CSeq_loc_Mapper_Options::fDensegWholeRows,
                                         0));
            // Gives 1, 0, 1 for to_row 0, 1, 2, so the source row differs from the target row each
            // time.
            size_t from_row = 1 - to_row % 2;
            mapper->x_MapSeq_align(align, &from_row);
        });
    }
    if (align.GetSegs().IsDenseg()) {
        s_Try([&] {
            // The edits need a deep copy because align is const. They share one s_Try: each call
            // sees what earlier ones did to ds, and the first throw skips the rest.
            CRef<CSeq_align> copy(new CSeq_align);
            copy->Assign(align);
            CDense_seg& ds = copy->SetSegs().SetDenseg();
            ds.Validate(true);
            ds.Compact();
            ds.TrimEndGaps();
            ds.OrderAdjacentGaps();
            ds.RemovePureGapSegs();
            ds.FillUnaligned();
            ds.ExtractRows({1, 0});
            ds.Reverse();
        });
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    (void) s_Setup;
    CRef<CSeq_align> align(new CSeq_align);
    try {
        std::unique_ptr<CObjectIStream> in(CObjectIStream::CreateFromBuffer(
            eSerial_AsnBinary, reinterpret_cast<const char*>(data), size));
        in->Read(align.GetPointer(), CSeq_align::GetTypeInfo());
    } catch (CException&) {
        return 0;
    }
    if (align->GetSegs().IsDenseg()) {
        // Growth by doubling stays within twice the size: five elements added one by one may end
        // with capacity 8, under the limit of 10.
        const CDense_seg& ds = align->GetSegs().GetDenseg();
        // what the counts claim is bounded; beyond it only ordinary growth
        if (ds.GetStarts().capacity() > std::max(CDense_seg::kMaxReserve, 2 * ds.GetStarts().size()) ||
            ds.GetStrands().capacity() > std::max(CDense_seg::kMaxReserve, 2 * ds.GetStrands().size()))
            abort();
    }
    std::string written;
    try {
        written = s_Write(*align);
    } catch (CException&) {
        return 0;
    }
    // No try surrounds this read: bytes the writer has just produced must be readable, so a throw
    // here escapes instead of counting as a refusal.
    CRef<CSeq_align> back(new CSeq_align);
    {
        std::unique_ptr<CObjectIStream> in(
            CObjectIStream::CreateFromBuffer(eSerial_AsnBinary, written.data(), written.size()));
        in->Read(back.GetPointer(), CSeq_align::GetTypeInfo());
    }
    // Comparing the second encoding as well catches differences that Equals does not see.
    if (!back->Equals(*align) || s_Write(*back) != written)
        abort();
    s_Operate(*align);
    return 0;
}
