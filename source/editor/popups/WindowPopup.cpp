// Popups letting go of the processor when their window goes.
#include "editor/popups/WindowPopup.h"

WindowPopup::~WindowPopup()
{
    if (auto* w = window.getComponent())
        w->removeComponentListener (this);
}

void WindowPopup::followWindow (juce::Component& w)
{
    if (auto* old = window.getComponent())
        old->removeComponentListener (this);
    window = &w;
    w.addComponentListener (this);
}

void WindowPopup::componentBeingDeleted (juce::Component& component)
{
    component.removeComponentListener (this);
    window = nullptr;
    detach();
    // The call-out would stay modal without the window it belonged to.
    if (auto* box = findParentComponentOfClass<juce::CallOutBox>())
    {
        box->exitModalState (0);
        box->setVisible (false);
    }
}
