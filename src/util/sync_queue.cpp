/*
 * Raises the errors of the synchronized queue: each function only throws a CSyncQueueException
 * with its own error code and message, so control does not come back to the caller.
 */
#include <util/sync_queue.hpp>

namespace vorn {
namespace NSyncQueue {

void ThrowSyncQueueNoRoom(void)
{
    VORN_THROW(CSyncQueueException, eNoRoom,
               "The queue has reached its size limit. Cannot push to it anymore.");
}

void ThrowSyncQueueEmpty(void)
{
    VORN_THROW(CSyncQueueException, eEmpty,
               "The queue is empty. Can't pop from it any value.");
}

// The separate eTimeout code lets a catcher tell an expired wait from a full or an empty queue.
void ThrowSyncQueueTimeout(void)
{
    VORN_THROW(CSyncQueueException, eTimeout,
               "Cannot obtain necessary queue state within a given timeout.");
}

void ThrowIterNotValid(void)
{
    VORN_THROW(CSyncQueueException, eIterNotValid,
               "Iterator can't be used after destroying related access guard.");
}

void ThrowMismatchedIters(void)
{
    VORN_THROW(CSyncQueueException, eMismatchedIters,
               "Cannot compare iterators from different queue guards.");
}

void ThrowWrongGuardIter(void)
{
    VORN_THROW(CSyncQueueException, eWrongGuardIter,
               "Cannot work with iterators from another access guards.");
}

} // namespace NSyncQueue
} // namespace vorn
