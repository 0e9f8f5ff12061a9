// videoply.cpp -- VyrVideoPlayer: the base of full-motion video players. The engine ships no
// concrete player on this platform, so this base, which can play nothing, is all there is:
// Create and Play answer NOT_OK, and PlayVideo reports that no video player is available
// before it ever gets here. Builds on the run-time classes and the reporting macros.
#include "vyrcore/videoply/videoply.h"
#include "vyrcore/error/report.h"

VYR_IMPLEMENT_CLASS(VyrVideoPlayer, VyrObject, "VideoPly")

VyrVideoPlayer::VyrVideoPlayer() : m_pLogFile(nullptr) {}

VyrVideoPlayer::~VyrVideoPlayer()
{
    if (m_pLogFile)
        fclose(m_pLogFile);
    m_pLogFile = nullptr;
}

enumOK VyrVideoPlayer::Create(VyrDisplay* pDisplay, const char* pFilename, int p1, int p2, int p3)
{
    VYR_TRACE(0, "this=%p file=%s.\n", static_cast<void*>(this), pFilename ? pFilename : "");
    return NOT_OK;
}

enumOK VyrVideoPlayer::Play(enumVideoPlayerSyncType syncType) { return NOT_OK; }

enumOK VyrVideoPlayer::Destroy() { return OK; }
