// The call-outs a window has opened, closed with the window so none outlives what it edits.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// A popup that polls or edits the processor. A call-out's content is owned by the
// desktop's modal machinery and is deleted only later, on the message loop; by then the
// processor may be gone (a host closes the window and unloads the instance in one go),
// so the window tells each open popup to let go of the processor first.
class DetachablePopup
{
public:
    virtual ~DetachablePopup() = default;
    // Stops polling and releases every attachment; afterwards the popup touches nothing
    // of the processor, not even when it is deleted.
    virtual void detach() = 0;
};

class LaunchedPopups
{
public:
    LaunchedPopups() = default;
    ~LaunchedPopups();

    // Records a call-out (the box the seams returned, may be null) and its content.
    void add (juce::Component* box, juce::Component* content);
    // Detaches the content of every call-out still open and closes its box.
    void closeAll();
    // How many recorded call-outs are still open.
    int numOpen() const;

private:
    struct Entry
    {
        juce::Component::SafePointer<juce::Component> box, content;
    };
    std::vector<Entry> entries;

    JUCE_DECLARE_NON_COPYABLE (LaunchedPopups)
};
