// soundhandler.h -- for the sound tests that run a game: an output handler whose sound manager
// the test chooses. Start the kernel with the handler class "TestSoundHandler".
// Builds on the output handler and the sound manager base.
#ifndef VYR_TESTS_SOUNDHANDLER_H
#define VYR_TESTS_SOUNDHANDLER_H

#include "vyrcore/outputhd/outputhd.h"
#include "vyrcore/soundman/soundman.h"

class TestSoundHandler : public VyrOutputHandler {
    VYR_DECLARE_CLASS(TestSoundHandler)
public:
    // Makes the manager of the next handler, which creates it at once (the kernel script
    // creates the world before the handler's own start) and keeps it only when its Create
    // succeeds.
    static VyrSoundManager* (*m_pfnMakeManager)();
    TestSoundHandler();
    // Keeps the manager made here: the handler's own start would choose one by class name.
    using VyrOutputHandler::OnStartup;
    enumOK OnStartup(VyrInstanceInfo*) override { return OK; }
    // Destroys the manager, then the handler's own shutdown.
    enumOK OnShutdown() override;
};

#endif
