// The menus' shared small writes to the processor and their one-button message box.
#include "editor/popups/MenuContext.h"

void setProgramName (CorradoProcessor& processor, const juce::String& name)
{
    const juce::ScopedLock sl (processor.pathsLock);
    processor.programName = name;
}

void setProgramStored (CorradoProcessor& processor, bool stored)
{
    const juce::ScopedLock sl (processor.pathsLock);
    processor.programStored = stored;
    // Whatever set it (a deleted slot, a preset in no slot), the slot's file is no longer shown.
    processor.slotUnreadable = false;
}

void setSongIndex (CorradoProcessor& processor, int index)
{
    const juce::ScopedLock sl (processor.pathsLock);
    processor.songIndex = index;
}

void tellUser (const MenuContext& context, juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message)
{
    if (! context.seams.showMessageBox)
        return;
    const auto options = uiseams::warningBox (title, message, context.window.getComponent()).withIconType (icon);
    context.seams.showMessageBox (options, nullptr);
}
