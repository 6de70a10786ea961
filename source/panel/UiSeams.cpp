// The framework's side of the window's seams.
#include "panel/UiSeams.h"

#include <algorithm>
#include <vector>

namespace
{
// The framework's choosers must outlive their asynchronous run; one at a time is open,
// and each new one replaces the previous, as a desktop chooser does.
std::unique_ptr<juce::FileChooser>& openChooser()
{
    static std::unique_ptr<juce::FileChooser> chooser;
    return chooser;
}

// The window a menu opens over: that of its target, or the one at its target area.
juce::Component* windowBeneath (const juce::PopupMenu::Options& options)
{
    if (auto* target = options.getTargetComponent())
        return target->getTopLevelComponent();
    const auto area = options.getTargetScreenArea();
    if (area.isEmpty())
        return nullptr;
    auto* under = juce::Desktop::getInstance().findComponentAt (area.getCentre());
    return under != nullptr ? under->getTopLevelComponent() : nullptr;
}

// The box that asks for a name. Its text field is where the keyboard goes whenever the
// box gets it, with the name selected, so typing replaces the name at once; Return and
// Escape reach the box's OK and Cancel from there. Without this the framework hands the
// focus to whichever control its order puts first, and typing goes nowhere.
class NameBox : public juce::AlertWindow
{
public:
    NameBox (const juce::String& title, const juce::String& name, juce::Component* owner)
        : juce::AlertWindow (title, {}, juce::MessageBoxIconType::NoIcon, owner)
    {
        addTextEditor ("name", name);
        addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));
        addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    }

    // Gives the field the focus now when the box's window already has it; otherwise the
    // window passes it on through the traverser below as soon as the desktop focuses it.
    void focusField()
    {
        if (auto* field = getTextEditor ("name"))
            field->grabKeyboardFocus();
    }

private:
    struct FieldFirst : public juce::KeyboardFocusTraverser
    {
        juce::Component* getDefaultComponent (juce::Component* parent) override
        {
            if (auto* box = dynamic_cast<NameBox*> (parent))
                if (auto* field = box->getTextEditor ("name"))
                    return field;
            return juce::KeyboardFocusTraverser::getDefaultComponent (parent);
        }
    };

    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override
    {
        return std::make_unique<FieldFirst>();
    }
};
} // namespace

bool uiseams::revealWithoutShell (const juce::File& file)
{
#if JUCE_LINUX || JUCE_BSD
    // The opener is handed the folder itself (a file's parent): that is what a file
    // browser can show.
    const auto target = file.isDirectory() ? file : file.getParentDirectory();
    // Openers that have finished are reaped at the next reveal, so none is left behind
    // as a zombie for longer than that. Message thread only.
    static std::vector<std::unique_ptr<juce::ChildProcess>> openers;
    openers.erase (std::remove_if (openers.begin(), openers.end(), [] (const auto& p) { return ! p->isRunning(); }),
                   openers.end());
    auto opener = std::make_unique<juce::ChildProcess>();
    if (! opener->start (juce::StringArray { "xdg-open", target.getFullPathName() }, 0))
        return false;
    openers.push_back (std::move (opener));
    return true;
#else
    file.revealToUser();
    return true;
#endif
}

juce::MessageBoxOptions uiseams::warningBox (const juce::String& title, const juce::String& message, juce::Component* over)
{
    return juce::MessageBoxOptions()
        .withIconType (juce::MessageBoxIconType::WarningIcon)
        .withTitle (title)
        .withMessage (message)
        .withButton ("OK")
        .withAssociatedComponent (over);
}

void uiseams::warn (const UiSeams& seams, const juce::String& title, const juce::String& message, juce::Component* over,
                    std::function<void()> closed)
{
    if (! seams.showMessageBox)
        return;
    seams.showMessageBox (warningBox (title, message, over), [closed = std::move (closed)] (int)
    {
        if (closed)
            closed();
    });
}

UiSeams UiSeams::framework (std::unique_ptr<juce::FileChooser>* chooserHolder)
{
    UiSeams s;
    // Where the open chooser lives: the owner's holder, or one for the whole process.
    auto holder = [chooserHolder]() -> std::unique_ptr<juce::FileChooser>& { return chooserHolder != nullptr ? *chooserHolder : openChooser(); };
    s.showMenu = [] (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options, std::function<void (int)> done)
    {
        // The framework's menu shows a copy: the caller's menu may be gone by the time
        // the user picks.
        juce::PopupMenu shown (menu);
        juce::Component::SafePointer<juce::Component> beneath (windowBeneath (options));
        shown.showMenuAsync (options, [done, beneath] (int result)
        {
            if (done)
                done (result);
            // The menu's window goes only after this answer, and the window beneath is
            // not always painted again where it was: a popup the answer opened at once
            // then sat over the menu's last picture until it closed. Painted over once
            // the menu is gone.
            juce::MessageManager::callAsync ([beneath]
            {
                if (beneath != nullptr)
                    beneath->repaint();
            });
        });
    };
    s.showMessageBox = [] (const juce::MessageBoxOptions& options, std::function<void (int)> done)
    {
        juce::AlertWindow::showAsync (options, [done] (int result) { if (done) done (result); });
    };
    s.askName = [] (const juce::String& title, const juce::String& text, juce::Component* owner, std::function<void (const juce::String&)> done)
    {
        auto* box = new NameBox (title, text, owner);
        juce::Component::SafePointer<juce::AlertWindow> safe (box);
        box->enterModalState (true, juce::ModalCallbackFunction::create ([safe, done] (int result)
        {
            if (result == 1 && safe != nullptr && done)
                done (safe->getTextEditorContents ("name"));
        }), true);
        box->focusField();
    };
    s.chooseFile = [holder] (const juce::String& title, const juce::File& start, const juce::String& patterns, std::function<void (const juce::File&)> done)
    {
        auto& chooser = holder();
        chooser = std::make_unique<juce::FileChooser> (title, start, patterns);
        chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                              [done] (const juce::FileChooser& fc) { if (done) done (fc.getResult()); });
    };
    s.chooseFolderOrBundle = [holder] (const juce::String& title, std::function<void (const juce::File&)> done)
    {
        auto& chooser = holder();
        // From the home folder, with no pattern: a folder and a bundle file both qualify.
        chooser = std::make_unique<juce::FileChooser> (title, juce::File::getSpecialLocation (juce::File::userHomeDirectory), juce::String());
        chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                                  | juce::FileBrowserComponent::canSelectDirectories,
                              [done] (const juce::FileChooser& fc) { if (done) done (fc.getResult()); });
    };
    s.chooseFolder = [holder] (const juce::String& title, const juce::File& start, std::function<void (const juce::File&)> done)
    {
        auto& chooser = holder();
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
