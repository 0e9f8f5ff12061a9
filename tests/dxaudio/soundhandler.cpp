// soundhandler.cpp -- the test output handler that owns a sound manager of the test's choice.
// Builds on soundhandler.h.
#include "tests/dxaudio/soundhandler.h"

VYR_IMPLEMENT_CLASS(TestSoundHandler, VyrOutputHandler, nullptr)

VyrSoundManager* (*TestSoundHandler::m_pfnMakeManager)() = nullptr;

TestSoundHandler::TestSoundHandler()
{
    VyrSoundManager* pManager = m_pfnMakeManager ? m_pfnMakeManager() : nullptr;
    if (pManager && pManager->Create(nullptr) == OK)
        m_pSoundManager = pManager;
    else if (pManager)
        VyrDestroyAndDelete(pManager);
}

enumOK TestSoundHandler::OnShutdown()
{
    VyrDestroyAndDelete(m_pSoundManager);
    return VyrOutputHandler::OnShutdown();
}
