// Script message queue: due times on the manual clock, queue order, growth and clearing.
#include "vyrcore/scrmsgq/scrmsgq.h"
#include "tests/support/support.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// Takes out the next due message and returns "target:message", or "" when none is due.
std::string Take(VyrScriptMessageQueue& queue)
{
    // UnqueueMessage returns null when no message is due yet, which includes an empty queue.
    VyrScriptMessage* p = queue.UnqueueMessage();
    if (!p)
        return "";
    // The strings are copied into s before the message is handed to DeleteMessage.
    std::string s = std::string(p->m_pTargetName) + ":" + p->m_pMessage;
    queue.DeleteMessage(p);
    return s;
}

}  // namespace

TEST(ScriptMessageQueue, MessagesComeOutWhenDueInQueueOrder)
{
    RecordingHook hook;
    // The clock starts at 5000, so a message is due at 5000 plus its delay: door becomes 6000.
    ManualClock clock(5000);
    VyrScriptMessageQueue queue;
    EXPECT_EQ("", Take(queue)) << "an empty queue has nothing to hand out";

    EXPECT_EQ(OK, queue.QueueMessage("door", "OPEN", 1000));
    EXPECT_EQ(OK, queue.QueueMessage("lamp", "\"on now\"", 0));
    EXPECT_EQ(OK, queue.QueueMessage("bell", "RING", 0));
    ASSERT_EQ(3, queue.GetMessageCount());
    EXPECT_EQ(6000u, queue.GetMessageStruct(0)->m_DueTime);

    // A later message with a shorter delay overtakes one that is not yet due; equal due times
    // keep the queueing order; string constants keep their quotes.
    EXPECT_EQ("lamp:\"on now\"", Take(queue));
    // Taking lamp out leaves door at index 0 and bell at 1, in queueing order.
    EXPECT_EQ(2, queue.GetMessageCount());
    EXPECT_STREQ("door", queue.GetMessageStruct(0)->m_pTargetName);
    EXPECT_STREQ("bell", queue.GetMessageStruct(1)->m_pTargetName);
    EXPECT_EQ(nullptr, queue.GetMessageStruct(2));
    EXPECT_EQ("bell:RING", Take(queue));
    EXPECT_EQ("", Take(queue)) << "door is due only at 6000";

    // At 5999 door is not due yet; one more tick reaches 6000 exactly, and a message counts as due
    // at its due time.
    clock.Advance(999);
    EXPECT_EQ("", Take(queue));
    clock.Advance(1);
    EXPECT_EQ("door:OPEN", Take(queue));
    EXPECT_EQ(0, queue.GetMessageCount());
    EXPECT_EQ("", Take(queue));
    EXPECT_EQ(0, hook.Assertions()) << hook.All();
}

TEST(ScriptMessageQueue, GrowsBySixteenAndClears)
{
    ManualClock clock;
    VyrScriptMessageQueue queue;
    EXPECT_EQ(nullptr, queue.GetMessageStruct(0));
    // Sixteen messages fill the first 16 slots exactly; the seventeenth makes the array grow by 16
    // to 32.
    for (int i = 0; i < 16; i++)
        queue.QueueMessage("t", std::to_string(i).c_str(), 10);
    EXPECT_EQ(16u, queue.GetSlotCount());
    queue.QueueMessage("t", "16", 10);
    EXPECT_EQ(32u, queue.GetSlotCount());
    EXPECT_EQ(17, queue.GetMessageCount());
    EXPECT_STREQ("16", queue.GetMessageStruct(16)->m_pMessage);

    // Advancing by 10 makes all 17 due at the same time, so they come out in the order they were
    // queued.
    clock.Advance(10);
    for (int i = 0; i < 17; i++)
        ASSERT_EQ("t:" + std::to_string(i), Take(queue));
    EXPECT_EQ(32u, queue.GetSlotCount()) << "the array does not shrink before Clear";

    queue.QueueMessage("t", "left over", 0);
    // Clear drops the queued message and also frees the slots.
    queue.Clear();
    EXPECT_EQ(0, queue.GetMessageCount());
    EXPECT_EQ(0u, queue.GetSlotCount());
    EXPECT_EQ("", Take(queue));
}

TEST(ScriptMessageQueue, NullArgumentsAreAssertionsNotCrashes)
{
    RecordingHook hook;
    ManualClock clock;
    VyrScriptMessageQueue queue;
    // A null target or a null message still returns OK but queues nothing, so the count stays 0.
    // Each null field is named in exactly one assertion, and with DeleteMessage(nullptr) there are
    // three assertions in all.
    EXPECT_EQ(OK, queue.QueueMessage(nullptr, "m", 0));
    EXPECT_EQ(OK, queue.QueueMessage("t", nullptr, 0));
    queue.DeleteMessage(nullptr);
    EXPECT_EQ(0, queue.GetMessageCount());
    EXPECT_EQ(1, hook.Count(VYR_DIALOG_ASSERTION, "m_pTargetName")) << hook.All();
    EXPECT_EQ(1, hook.Count(VYR_DIALOG_ASSERTION, "m_pMessage")) << hook.All();
    EXPECT_EQ(3, hook.Assertions()) << hook.All();
}
