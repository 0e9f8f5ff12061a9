// outputhd.cpp -- the output handler's lifecycle and per-cycle calls as the kernel drives them.
// Views, displays and the sound manager are opened through this object; until those modules
// exist here the handler holds no view and no sound manager, and the steps that would walk
// them have nothing to walk. Builds on engine objects, the kernel and the reporting macros.
#include "vyrcore/outputhd/outputhd.h"
#include "vyrcore/error/report.h"
#include "vyrcore/kernel/kernel.h"
#include "vyrcore/view/view.h"

#include <stdlib.h>

VYR_IMPLEMENT_CLASS(VyrOutputHandler, VyrEngineObject, "outputhd")

VyrOutputHandler* global_pOutputHandler = nullptr;

VyrOutputHandler* VyrGetOutputHandler() { return global_pOutputHandler; }

VyrOutputHandler::VyrOutputHandler() : m_pViewList(nullptr), m_ViewCount(0), m_pSoundManager(nullptr)
{
    VYR_TRACE(0, "Constructor this=%p.\n", static_cast<void*>(this));
}

VyrOutputHandler::~VyrOutputHandler()
{
    VYR_TRACE(0, "Destructor this=%p.\n", static_cast<void*>(this));
    // OnShutdown must have closed every view and destroyed the sound manager.
    VYR_ASSERT_MSG(m_pViewList == nullptr, "m_pViewList==0");
    VYR_ASSERT_MSG(m_pSoundManager == nullptr, "m_pSoundManager==0");
}

enumOK VyrOutputHandler::OnStartup(VyrInstanceInfo* pInstanceInfo)
{
    VYR_TRACE(0, "this=%p.\n", static_cast<void*>(this));
    // The sound manager is created here by class name once the sound module is part of the
    // engine; until then there is none to create.
    return OK;
}

enumOK VyrOutputHandler::OnStartOfCycle()
{
    VYR_TRACE(1, "this=%p.\n", static_cast<void*>(this));
    // Each open view is updated here, in list order; no view can be open yet.
    return OK;
}

enumOK VyrOutputHandler::OnShutdown()
{
    VYR_TRACE(0, "doing nothing (so far).\n");
    CloseAllViews();
    DestroySoundManager();
    return OK;
}

enumOK VyrOutputHandler::CloseAllViews()
{
    VYR_TRACE(0, "this=%p.\n", static_cast<void*>(this));
    // Closing, destroying and deleting each view joins with the view module; the list itself
    // is released here so that the handler always ends empty.
    free(m_pViewList);
    m_pViewList = nullptr;
    m_ViewCount = 0;
    return DestroySoundManager();
}

enumOK VyrOutputHandler::DestroySoundManager()
{
    // Destroying the sound manager joins with the sound module; none can exist yet.
    return OK;
}

enumOK VyrOutputHandler::InputFilter(VyrInteractionEvent* pEvent, VyrView* pView)
{
    VYR_TRACE(4, "this=%p.\n", static_cast<void*>(this));
    // The view's world is asked first once worlds exist, the sound manager last once it exists.
    VyrKernel* pKernel = VyrGetKernel();
    if (pKernel && pKernel->InputFilter(pEvent, pView) == OK)
        return OK;
    return NOT_OK;
}

VyrDisplay* VyrOutputHandler::GetDisplay(int index)
{
    if (!VYR_ASSERT_MSG(index >= 0 && index < m_ViewCount && m_pViewList, "index out of range in GetDisplay()"))
        return nullptr;
    return m_pViewList[index]->GetDisplay();
}
