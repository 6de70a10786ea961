// Closing a window's open call-outs with the window.
#include "editor/popups/LaunchedPopups.h"

LaunchedPopups::~LaunchedPopups()
{
    closeAll();
}

void LaunchedPopups::add (juce::Component* box, juce::Component* content)
{
    // Forget the call-outs that have closed by themselves, so the list stays short.
    entries.erase (std::remove_if (entries.begin(), entries.end(),
                                   [] (const Entry& e) { return e.box == nullptr && e.content == nullptr; }),
                   entries.end());
    entries.push_back ({ box, content });
}

void LaunchedPopups::closeAll()
{
    for (auto& e : entries)
    {
        if (auto* popup = dynamic_cast<DetachablePopup*> (e.content.getComponent()))
            popup->detach();
        if (auto* box = e.box.getComponent())
        {
            // The modal machinery deletes the box and its content on the message loop.
            box->exitModalState (0);
            box->setVisible (false);
            if (auto* parent = box->getParentComponent())
                parent->removeChildComponent (box);
        }
    }
    entries.clear();
}

int LaunchedPopups::numOpen() const
{
    int n = 0;
    for (const auto& e : entries)
        if (e.box != nullptr)
            ++n;
    return n;
}
