// testplugin.cpp -- a plug-in for the run-time class tests: registers VyrTestPluginObject from
// its static initialiser when the library is loaded. Builds on the run-time classes.
#include "vyrcore/vyrobj/vyrobj.h"

class VyrTestPluginObject : public VyrObject {
    VYR_DECLARE_CLASS(VyrTestPluginObject)
};

VYR_IMPLEMENT_CLASS(VyrTestPluginObject, VyrObject, "testplug.cpp")
