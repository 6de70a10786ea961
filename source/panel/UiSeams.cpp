// The framework's side of the window's seams.
#include "panel/UiSeams.h"

namespace
{
// The framework's choosers must outlive their asynchronous run; one at a time is open,
// and each new one replaces the previous, as a desktop chooser does.
std::unique_ptr<juce::FileChooser>& openChooser()
{
    static std::unique_ptr<juce::FileChooser> chooser;
    return chooser;
}
} // namespace

bool uiseams::revealWithoutShell (const juce::File& file)
{
#if JUCE_LINUX || JUCE_BSD
    // The opener is handed the folder itself (a file's parent): that is what a file
    // browser can show.
    const auto target = file.isDirectory() ? file : file.getParentDirectory();
    juce::ChildProcess opener;
    return opener.start (juce::StringArray { "xdg-open", target.getFullPathName() }, 0);
#else
    file.revealToUser();
    return true;
#endif
}

UiSeams UiSeams::framework()
{
    UiSeams s;
    s.showMenu = [] (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options, std::function<void (int)> done)
    {
        // The framework's menu shows a copy: the caller's menu may be gone by the time
        // the user picks.
        juce::PopupMenu shown (menu);
        shown.showMenuAsync (options, [done] (int result) { if (done) done (result); });
    };
    s.showMessageBox = [] (const juce::MessageBoxOptions& options, std::function<void (int)> done)
    {
        juce::AlertWindow::showAsync (options, [done] (int result) { if (done) done (result); });
    };
    s.askName = [] (const juce::String& title, const juce::String& text, std::function<void (const juce::String&)> done)
    {
        auto* box = new juce::AlertWindow (title, {}, juce::MessageBoxIconType::NoIcon);
        box->addTextEditor ("name", text);
        box->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));
        box->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
        juce::Component::SafePointer<juce::AlertWindow> safe (box);
        box->enterModalState (true, juce::ModalCallbackFunction::create ([safe, done] (int result)
        {
            if (result == 1 && safe != nullptr && done)
                done (safe->getTextEditorContents ("name"));
        }), true);
    };
    s.chooseFile = [] (const juce::String& title, const juce::File& start, const juce::String& patterns, std::function<void (const juce::File&)> done)
    {
        auto& chooser = openChooser();
        chooser = std::make_unique<juce::FileChooser> (title, start, patterns);
        chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                              [done] (const juce::FileChooser& fc) { if (done) done (fc.getResult()); });
    };
    s.chooseFolderOrBundle = [] (const juce::String& title, std::function<void (const juce::File&)> done)
    {
        auto& chooser = openChooser();
        chooser = std::make_unique<juce::FileChooser> (title, juce::File(), "*");
        chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                                  | juce::FileBrowserComponent::canSelectDirectories,
                              [done] (const juce::FileChooser& fc) { if (done) done (fc.getResult()); });
    };
    s.chooseFolder = [] (const juce::String& title, const juce::File& start, std::function<void (const juce::File&)> done)
    {
        auto& chooser = openChooser();
        chooser = std::make_unique<juce::FileChooser> (title, start, juce::String());
        chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                              [done] (const juce::FileChooser& fc) { if (done) done (fc.getResult()); });
    };
    s.reveal = [] (const juce::File& file) { uiseams::revealWithoutShell (file); };
    s.launchCallout = [] (std::unique_ptr<juce::Component> content, juce::Rectangle<int> area, juce::Component* parent) -> juce::Component*
    {
        return &juce::CallOutBox::launchAsynchronously (std::move (content), area, parent);
    };
    s.now = [] { return juce::Time::getMillisecondCounter(); };
    return s;
}
