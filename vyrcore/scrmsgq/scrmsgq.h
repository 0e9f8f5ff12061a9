// scrmsgq.h -- the script message queue: messages that scripts send with SENDMESSAGE (a target
// name, a message text and a due time in physical milliseconds), kept in the order they were
// queued and handed out once due. Builds on the physical timer and the reporting macros.
#ifndef VYR_SCRMSGQ_H
#define VYR_SCRMSGQ_H

#include "vyrcore/vyrobj/vyrdefs.h"

// The queue's array grows by this many records.
#define SCRMSGQ_GROWTH 16

struct VyrScriptMessage {
    char* m_pTargetName;  // owned copy
    char* m_pMessage;     // owned copy
    unsigned m_DueTime;   // physical time (ms) at which the message becomes due
};

class VYR_EXPORT VyrScriptMessageQueue {
public:
    VyrScriptMessageQueue();
    ~VyrScriptMessageQueue();
    VyrScriptMessageQueue(const VyrScriptMessageQueue&) = delete;
    VyrScriptMessageQueue& operator=(const VyrScriptMessageQueue&) = delete;

    // Appends a copy of the message, due Delay milliseconds from now; always OK.
    enumOK QueueMessage(const char* pTargetName, const char* pMessage, unsigned Delay);
    // Takes out the first message (in queue order) that is due, or null. The caller owns the
    // result and frees it with DeleteMessage.
    VyrScriptMessage* UnqueueMessage();
    void DeleteMessage(VyrScriptMessage* pMessage);
    // Frees every message and the array.
    void Clear();

    int GetMessageCount() const { return int(m_EntryCount); }
    // Waiting message Index (queue order), null without an array or past the end; valid until
    // the queue changes.
    VyrScriptMessage* GetMessageStruct(unsigned Index);
    unsigned GetSlotCount() const { return m_SlotCount; }

private:
    VyrScriptMessage* m_pEntries;
    unsigned m_EntryCount;
    unsigned m_SlotCount;
};

#endif
