// dispview.cpp -- what a concrete display may ask of its view and its world. Display plug-ins
// include only the seam headers, so the display base answers for the view and the world.
// Builds on the display base, the view and the world.
#include "vyrcore/display/display.h"

#include "vyrcore/view/view.h"
#include "vyrcore/world/world.h"

int VyrDisplay::GetViewID() const { return m_pView ? m_pView->GetViewID() : 0; }

unsigned int VyrDisplay::GetViewPaletteID() const { return m_pView ? m_pView->GetPaletteID() : 0; }

int VyrDisplay::HasWorld() const { return m_pView && m_pView->GetWorld(); }

VyrResourceManager* VyrDisplay::GetWorldResourceManager() const
{
    return m_pView && m_pView->GetWorld() ? m_pView->GetWorld()->GetResourceManager() : nullptr;
}
