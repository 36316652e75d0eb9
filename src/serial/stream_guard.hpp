#ifndef SERIAL___STREAM_GUARD__HPP
#define SERIAL___STREAM_GUARD__HPP

// Shared by the walks over input data: the nesting limit, and the way the
// frames of a choice are left when a failure passes through them.

#include <serial/exception.hpp>
#include <serial/objistr.hpp>
#include <serial/objostr.hpp>
#include <util/util_exception.hpp>

namespace vorn {

/// Refuses data nested deeper than real data ever is.  Reading, skipping
/// and copying recurse once per level, so untrusted data nested without
/// end would exhaust the native stack first.
void CheckInputDepth(CObjectIStream& in);

/// The end of data inside the frames a choice pushed above `depth`.
/// Before the variant is known the choice frame decides, as a class frame
/// does: at the top level that is the clean end between objects.  Inside
/// a known variant the value was cut, which is a serial failure.
[[noreturn]] void ChoiceEndOfData(CObjectIStream& in, size_t depth, CEofException& e);

/// The output has no data of its own to end: its frames just go.
[[noreturn]] inline void ChoiceEndOfData(CObjectOStream& out, size_t depth, CEofException&)
{
    while (out.GetStackDepth() > depth) out.PopFrame();
    throw;
}

/// Runs a stage of a choice inside the frames it pushes: a serial failure
/// gets the top frame's name, any other the frame information; the frames
/// pushed here are popped before the failure goes on.
template<class TStream, class TAction>
void InChoiceFrames(TStream& stream, size_t depth, TAction action, bool decorate = true)
{
    try {
        action();
    } catch (CSerialException& e) {
        if (decorate  &&  stream.GetStackDepth() > depth) {
            e.AddFrameInfo(stream.TopFrame().GetFrameName());
        }
        while (stream.GetStackDepth() > depth) stream.PopFrame();
        throw;
    } catch (CEofException& e) {
        ChoiceEndOfData(stream, depth, e);
    } catch (CException& e) {
        if (decorate  &&  stream.GetStackDepth() > depth) {
            e.AddBacklog(DIAG_COMPILE_INFO, stream.TopFrame().GetFrameInfo(),
                         e.GetSeverity());
        }
        while (stream.GetStackDepth() > depth) stream.PopFrame();
        throw;
    }
}

} // namespace vorn

#endif
