// videoply.h -- VyrVideoPlayer: the abstract player of full-motion video on a display. The
// output handler creates a player by class name for one video at a time and drives it through
// Create, Play and Destroy inside one PlayVideo call. This engine ships no concrete player;
// the base answers as a player that can play nothing. Builds on the run-time classes.
#ifndef VYR_VIDEOPLY_H
#define VYR_VIDEOPLY_H

#include "vyrcore/vyrobj/vyrobj.h"

#include <stdio.h>

class VyrDisplay;

// How Play waits for the video; the output handler plays with VYR_VIDEOSYNC_WAIT.
enum enumVideoPlayerSyncType {
    VYR_VIDEOSYNC_NONE = 0,
    VYR_VIDEOSYNC_WAIT = 1
};

class VYR_EXPORT VyrVideoPlayer : public VyrObject {
    VYR_DECLARE_CLASS(VyrVideoPlayer)
public:
    VyrVideoPlayer();
    // Closes the protocol file when one was set.
    ~VyrVideoPlayer() override;
    VyrVideoPlayer(const VyrVideoPlayer&) = delete;
    VyrVideoPlayer& operator=(const VyrVideoPlayer&) = delete;

    // Output handler's PlayVideo, first: prepares the video file on the display (p1 is 1, p2
    // and p3 are PlayVideo's parameters). Base: NOT_OK. Pair: Destroy.
    virtual enumOK Create(VyrDisplay* pDisplay, const char* pFilename, int p1, int p2, int p3);
    // PlayVideo, after a successful Create: plays to the end before returning. Base: NOT_OK.
    virtual enumOK Play(enumVideoPlayerSyncType syncType);
    // PlayVideo, last, whatever Create answered: releases what Create took. Base: OK.
    virtual enumOK Destroy();

    void SetLogFile(FILE* pFile) { m_pLogFile = pFile; }
    FILE* GetPlayerLogFile() const { return m_pLogFile; }

private:
    FILE* m_pLogFile;
};

#endif
