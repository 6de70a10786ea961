// The section screens' texts and hooks, and what they show (the screens' own slice).
#include "editor/CorradoEditor.h"

#include "processor/PluginProcessor.h"

// The least the window needs until the screens' owner fills this slice in: the texts,
// the shared favourites list, the call-out parent and a first reading of the items.
void CorradoEditor::setupScreens()
{
    pianoScreen.emptyText = "No pianos yet: add a folder with .npno files";
    synthScreen.emptyText = "Nothing to play";
    pianoScreen.searchHint = "Search pianos";
    synthScreen.searchHint = "Search waves and samples";
    for (auto* screen : { &pianoScreen, &organScreen, &synthScreen })
    {
        screen->getFavourites = [this] { return processorRef.getFavourites(); };
        screen->calloutParent = this;
        screen->refresh (true);
    }
}

void CorradoEditor::updateScreens() {}
