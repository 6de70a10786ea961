// The base of the popups that edit or poll the processor: they let go of it when the window
// that opened them goes.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A call-out's content is owned by the desktop's modal machinery and deleted only later,
// on the message loop; by then the processor may be gone (a host closes the window and
// unloads the instance in one go). So a popup watches the window it was opened from:
// when the window is deleted, the popup detaches (stops polling, releases its
// attachments) and closes its call-out, while the processor still exists.
class WindowPopup : public juce::Component,
                    private juce::ComponentListener
{
public:
    WindowPopup() = default;
    ~WindowPopup() override;

    // Detaches when `window` is deleted.
    void followWindow (juce::Component& window);

    // Stops polling and releases every attachment; afterwards the popup touches nothing of
    // the processor, not even when it is deleted. Idempotent.
    virtual void detach() = 0;

private:
    void componentBeingDeleted (juce::Component& component) override;

    juce::Component::SafePointer<juce::Component> window;

    JUCE_DECLARE_NON_COPYABLE (WindowPopup)
};
