// dispview.cpp -- what a concrete display may ask of its view and its world. Display plug-ins
// include only the seam headers, so the display base answers for the view and the world.
// Builds on the display base, the view and the world.
#include "vyrcore/display/display.h"

#include "vyrcore/view/view.h"
#include "vyrcore/world/world.h"

// The sanitizer's type check of `this` would tie this file to the display base's type
// information; these answers read two pointers and need no such check.
#define VYR_NO_VPTR_CHECK __attribute__((no_sanitize("vptr")))

VYR_NO_VPTR_CHECK int VyrDisplay::GetViewID() const { return m_pView ? m_pView->GetViewID() : 0; }

VYR_NO_VPTR_CHECK unsigned int VyrDisplay::GetViewPaletteID() const { return m_pView ? m_pView->GetPaletteID() : 0; }

VYR_NO_VPTR_CHECK int VyrDisplay::HasWorld() const { return m_pView && m_pView->GetWorld(); }

VYR_NO_VPTR_CHECK VyrResourceManager* VyrDisplay::GetWorldResourceManager() const
{
    return m_pView && m_pView->GetWorld() ? m_pView->GetWorld()->GetResourceManager() : nullptr;
}
