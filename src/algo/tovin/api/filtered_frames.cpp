/*
 * Keeps a query's masked intervals as one linked list per frame, checking a frame against the
 * program before its list is extended or handed out. AddSeqLoc appends, with m_SeqlocTails
 * remembering the last node of lists whose heads are in m_Seqlocs. Callers read or rewrite the
 * lists through operator[], and UseProteinCoords turns nucleotide positions into residue positions
 * for translated queries. The object frees the lists it still holds, so a caller that takes one
 * over must call Release for that frame.
 */
#include <algo/tovin/api/filtered_frames.hpp>
#include <algo/tovin/api/tovin_exception.hpp>

namespace vorn {
namespace tovin {

using namespace objects;

CTovinQueryFilteredFrames::CTovinQueryFilteredFrames(ETovinProgramType program)
    : m_Program(program), m_TranslateCoords(false)
{
    m_TranslateCoords = program == eProgTovinx || program == eProgTtovinx ||
        program == eProgRpsTtovinn;
}

// The delegated constructor has finished before the body runs, so if AddSeqLoc throws, the
// destructor still frees the lists built so far.
CTovinQueryFilteredFrames::CTovinQueryFilteredFrames(ETovinProgramType program,
                                                     const TMaskedQueryRegions& regions)
    : CTovinQueryFilteredFrames(program)
{
    const bool translated = Tovin_QueryIsTranslated(program) != 0;
    for (const CRef<CSeqLocInfo>& region : regions) {
        const CSeq_interval& interval = region.GetObject().GetInterval();
        const int frame = region->GetFrame();
        AddSeqLoc(interval, frame);
        // For a translated query, a mask given in frame 1 or -1 stands for its whole strand and is
        // copied to that strand's other two frames; a mask in another frame is added to that frame
        // alone.
        if (translated && frame == 1) {
            AddSeqLoc(interval, 2);
            AddSeqLoc(interval, 3);
        } else if (translated && frame == -1) {
            AddSeqLoc(interval, -2);
            AddSeqLoc(interval, -3);
        }
    }
}

CTovinQueryFilteredFrames::~CTovinQueryFilteredFrames(void)
{
    for (auto& entry : m_Seqlocs)
        TovinSeqLocFree(entry.second);
}

namespace {

/// Which frames a program's queries have.
enum EFrameKind { eNoFrames, eFrameZero, eStrandFrames, eSixFrames };

// A program not listed here gets eNoFrames, for which x_VerifyFrame rejects every frame and
// QueryHasMultipleFrames throws.
EFrameKind s_FrameKind(ETovinProgramType program)
{
    switch (program) {
    case eProgTovinp:
    case eProgTtovinn:
    case eProgZevOvezo:
    case eProgPsiTtovinn:
    case eProgRpsTovin:
    case eProgPhiTovinp:
        return eFrameZero;
    case eProgTovinn:
    case eProgMapping:
        return eStrandFrames;
    case eProgTovinx:
    case eProgTtovinx:
    case eProgRpsTtovinn:
        return eSixFrames;
    default:
        return eNoFrames;
    }
}

} // namespace

void CTovinQueryFilteredFrames::x_VerifyFrame(int frame) const
{
    bool ok = false;
    switch (s_FrameKind(m_Program)) {
    case eFrameZero:    ok = frame == 0; break;
    case eStrandFrames: ok = frame == 1 || frame == -1; break;
    case eSixFrames:    ok = frame >= -3 && frame <= 3 && frame != 0; break;
    case eNoFrames:     break;
    }
    if (!ok)
        VORN_THROW(CTovinException, eNotSupported, "Frame and program values are incompatible.");
}

bool CTovinQueryFilteredFrames::QueryHasMultipleFrames(void) const
{
    const EFrameKind kind = s_FrameKind(m_Program);
    if (kind == eNoFrames)
        VORN_THROW(CTovinException, eNotSupported, "IsMulti: unsupported program");
    return kind != eFrameZero;
}

void CTovinQueryFilteredFrames::AddSeqLoc(const CSeq_interval& interval, int frame)
{
    // Frame 0 means both strands for these programs; the nested calls pass 1 and -1, so the
    // recursion ends after one level.
    if (frame == 0 && (m_Program == eProgTovinn || m_Program == eProgMapping)) {
        x_VerifyFrame(1);
        x_VerifyFrame(-1);
        AddSeqLoc(interval, 1);
        AddSeqLoc(interval, -1);
        return;
    }
    x_VerifyFrame(frame);
    const int from = int(interval.GetFrom());
    const int to = int(interval.GetTo());
    auto tail = m_SeqlocTails.find(frame);
    TovinSeqLoc* node;
    // Starting from the last node spares a walk over the whole list for each interval added.
    if (tail != m_SeqlocTails.end() && tail->second != nullptr) {
        node = TovinSeqLocNew(&tail->second, from, to);
    } else {
        TovinSeqLoc*& head = m_Seqlocs[frame];
        node = TovinSeqLocNew(&head, from, to);
    }
    if (node == nullptr)
        VORN_THROW(CTovinSystemException, eOutOfMemory, "Query mask interval");
    m_SeqlocTails[frame] = node;
}

// Looking up a frame without masks creates a null head for it, which ListFrames leaves out.
TovinSeqLoc** CTovinQueryFilteredFrames::operator[](int frame)
{
    x_VerifyFrame(frame);
    // The caller may rewrite the list, so the next append walks from the head.
    m_SeqlocTails.erase(frame);
    return &m_Seqlocs[frame];
}

void CTovinQueryFilteredFrames::Release(int frame)
{
    m_Seqlocs.erase(frame);
    m_SeqlocTails.erase(frame);
}

const CTovinQueryFilteredFrames::TFrameSet& CTovinQueryFilteredFrames::ListFrames(void)
{
    if (m_Frames.empty()) {
        for (const auto& entry : m_Seqlocs) {
            if (entry.second != nullptr)
                m_Frames.insert(entry.first);
        }
    }
    return m_Frames;
}

bool CTovinQueryFilteredFrames::Empty(void)
{
    return ListFrames().empty();
}

void CTovinQueryFilteredFrames::UseProteinCoords(TSeqPos dna_length)
{
    if (!m_TranslateCoords)
        return;
    // Cleared first, so that a second call does not divide the positions by three again.
    m_TranslateCoords = false;
    const int L = int(dna_length);
    for (auto& entry : m_Seqlocs) {
        const int f = entry.first;
        const int shift = f < 0 ? -f - 1 : f - 1;
        // Counts whole codons after the frame's offset: 100 bases give 33 in frame 1 and 32 in
        // frame 3. The comparison keeps the unsigned subtraction from wrapping on very short
        // sequences.
        const int frame_len =
            dna_length < TSeqPos(shift) ? 0 : int((dna_length - TSeqPos(shift)) / 3);
        for (TovinSeqLoc* node = entry.second; node != nullptr; node = node->next_loc) {
            const int left = node->seq_range->left;
            const int right = node->seq_range->right;
            int from, to;
            // Reverse frames count from the far end, so the ends change places: with L 100 and
            // frame -1, bases 10 to 30 become residues 23 to 29. In frame 2 the same bases become
            // 3 to 9.
            if (f < 0) {
                from = (L + f - right) / 3;
                to = (L + f - left) / 3;
            } else {
                from = (left - f + 1) / 3;
                to = (right - f + 1) / 3;
            }
            if (from < 0)
                from = 0;
            if (to < 0)
                to = 0;
            // Bases of an incomplete last codon belong to no residue: with L 100, base 99 in frame
            // 1 gives 33, which is moved back to 32.
            if (from >= frame_len)
                from = frame_len - 1;
            if (to >= frame_len)
                to = frame_len - 1;
            node->seq_range->left = from;
            node->seq_range->right = to;
        }
    }
}

size_t CTovinQueryFilteredFrames::GetNumFrames(void) const
{
    return TOVIN_GetNumberOfContexts(m_Program);
}

} // namespace tovin
} // namespace vorn
