// scrmsgq.cpp -- the script message queue: an array of messages in queueing order that grows
// by 16 records; a message is handed out once the physical clock has reached its due time.
// Builds on the physical timer and the reporting macros.
#include "vyrcore/scrmsgq/scrmsgq.h"
#include "vyrcore/error/report.h"
#include "vyrcore/timer/timer.h"

#include <stdlib.h>
#include <string.h>

namespace {

// Copies a NUL-terminated text, terminator included, into a new heap block, so the queue owns
// texts that do not depend on the caller's buffers. pText must not be null, and the result is null
// when malloc fails, so the caller has to check it.
char* CopyText(const char* pText)
{
    size_t len = strlen(pText);
    char* p = static_cast<char*>(malloc(len + 1));
    if (p)
        memcpy(p, pText, len + 1);
    return p;
}

}  // namespace

// Starts with no array at all. The first QueueMessage allocates it.
VyrScriptMessageQueue::VyrScriptMessageQueue() : m_pEntries(0), m_EntryCount(0), m_SlotCount(0)
{
}

// Clear frees every message still waiting in the array. Messages already handed out by
// UnqueueMessage belong to the caller and are not touched here.
VyrScriptMessageQueue::~VyrScriptMessageQueue()
{
    Clear();
}

enumOK VyrScriptMessageQueue::QueueMessage(const char* pTargetName, const char* pMessage,
                                           unsigned Delay)
{
    // A null target or text is reported through the assertion and nothing is queued.
    if (!VYR_ASSERT_MSG(pTargetName, "m_pTargetName") || !VYR_ASSERT_MSG(pMessage, "m_pMessage"))
        return OK;
    // When every slot is in use, the array grows by SCRMSGQ_GROWTH records: 0, then 16, then 32.
    // Queueing a 17th message therefore costs one realloc, which may move the array and leave
    // earlier GetMessageStruct pointers stale.
    if (m_SlotCount <= m_EntryCount) {
        unsigned slots = m_SlotCount + SCRMSGQ_GROWTH;
        void* p = realloc(m_pEntries, slots * sizeof(VyrScriptMessage));
        // m_pEntries is replaced only after realloc succeeds, so on failure the old array and its
        // messages are left as they were.
        if (!VYR_ASSERT_MSG(p != 0, "m_pEntries!=0"))
            return OK;
        m_pEntries = static_cast<VyrScriptMessage*>(p);
        m_SlotCount = slots;
    }
    VYR_ASSERT_MSG(m_EntryCount <= m_SlotCount, "m_EntryCount<=m_SlotCount");
    VYR_ASSERT_MSG(m_pEntries != 0 || m_SlotCount == 0, "m_pEntries!=0 || m_SlotCount==0");
    VYR_ASSERT_MSG(m_pEntries == 0 || m_SlotCount > 0, "m_pEntries==0 || m_SlotCount>0");

    // The new record goes at the end, which keeps queue order. m_EntryCount rises only after both
    // copies exist, so an unfinished slot is never counted.
    VyrScriptMessage& message = m_pEntries[m_EntryCount];
    message.m_pTargetName = CopyText(pTargetName);
    message.m_pMessage = CopyText(pMessage);
    if (!message.m_pTargetName || !message.m_pMessage) {
        free(message.m_pTargetName);
        free(message.m_pMessage);
        VYR_ASSERT_MSG(false, "out of memory for a script message");
        return OK;
    }
    // Unsigned arithmetic: a due time past the 32-bit limit wraps like the clock does.
    message.m_DueTime = VyrPhysicalTimer::GetTime() + Delay;
    m_EntryCount++;
    return OK;
}

// Scans from the oldest message and takes the first whose due time is not later than now. A
// short-delay message can therefore overtake an earlier long-delay one: A queued at 1000 with
// delay 500 is due at 1500, B queued at 1100 with delay 100 is due at 1200, so at 1300 B comes out
// and A stays.
VyrScriptMessage* VyrScriptMessageQueue::UnqueueMessage()
{
    if (!m_pEntries)
        return 0;
    unsigned now = VyrPhysicalTimer::GetTime();
    for (unsigned i = 0; i < m_EntryCount; i++) {
        if (m_pEntries[i].m_DueTime > now)
            continue;
        // The record is copied into its own block so the array can be compacted while the caller
        // holds it. The text pointers travel with the copy, which passes their ownership to the
        // caller.
        VyrScriptMessage* pResult = static_cast<VyrScriptMessage*>(malloc(sizeof(VyrScriptMessage)));
        if (!VYR_ASSERT_MSG(pResult != 0, "out of memory for a script message"))
            return 0;
        *pResult = m_pEntries[i];
        // Closes the gap so queue order is kept. When i is the last entry, the byte count is 0 and
        // nothing moves.
        memmove(&m_pEntries[i], &m_pEntries[i + 1],
                (m_EntryCount - i - 1) * sizeof(VyrScriptMessage));
        m_EntryCount--;
        return pResult;
    }
    return 0;
}

// Frees both texts and the record itself, so it takes only pointers from UnqueueMessage, not ones
// from GetMessageStruct, which point into the array.
void VyrScriptMessageQueue::DeleteMessage(VyrScriptMessage* pMessage)
{
    if (!VYR_ASSERT_MSG(pMessage, "pMessage"))
        return;
    free(pMessage->m_pTargetName);
    free(pMessage->m_pMessage);
    free(pMessage);
}

// Returns the queue to its constructed state, so the queue can be filled again afterwards.
void VyrScriptMessageQueue::Clear()
{
    for (unsigned i = 0; i < m_EntryCount; i++) {
        free(m_pEntries[i].m_pTargetName);
        free(m_pEntries[i].m_pMessage);
    }
    free(m_pEntries);
    m_pEntries = 0;
    m_EntryCount = 0;
    m_SlotCount = 0;
}

VyrScriptMessage* VyrScriptMessageQueue::GetMessageStruct(unsigned Index)
{
    if (!m_pEntries || Index >= m_EntryCount)
        return 0;
    return &m_pEntries[Index];
}
