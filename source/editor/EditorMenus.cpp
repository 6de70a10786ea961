// The program, store and settings menus and the popups the window's keys open (the menus'
// own slice).
#include "editor/CorradoEditor.h"

// Until the menus' owner fills this slice in, the keys open nothing.
void CorradoEditor::showProgramMenu (juce::Rectangle<int>) {}
void CorradoEditor::showStoreMenu (juce::Rectangle<int>) {}
void CorradoEditor::showFoldersMenu (juce::Component*) {}
void CorradoEditor::showAbout (juce::Rectangle<int>) {}
void CorradoEditor::showSynthControllers (juce::Rectangle<int>) {}
void CorradoEditor::showEffects() {}
void CorradoEditor::stepProgram (int) {}
