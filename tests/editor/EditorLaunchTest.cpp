// What the window pops up never answers after the host has closed the window, and is
// closed with it: through the seams, and for real on the desktop.
#include "EditorRig.h"

#include "panel/stage/VavovPanel.h"
#include "panel/strips/DroneStrip.h"
#include "panel/strips/MidiLearnStrip.h"
#include "panel/strips/TransposeStrip.h"
#include "support/MessagePump.h"

#include <functional>

using editortest::Rig;

namespace
{
// Seams that keep every callback for the test to answer later.
struct Captured
{
    std::function<void (int)> menu, box;
    std::function<void (const juce::String&)> name;
    juce::Component* nameOwner = nullptr;
    std::function<void (const juce::File&)> file, folder;

    UiSeams seams()
    {
        UiSeams s = UiSeams::framework();
        s.showMenu = [this] (const juce::PopupMenu&, const juce::PopupMenu::Options&, std::function<void (int)> done) { menu = done; };
        s.showMessageBox = [this] (const juce::MessageBoxOptions&, std::function<void (int)> done) { box = done; };
        s.askName = [this] (const juce::String&, const juce::String&, juce::Component* owner, std::function<void (const juce::String&)> done)
        {
            name = done;
            nameOwner = owner;
        };
        s.chooseFile = [this] (const juce::String&, const juce::File&, const juce::String&, std::function<void (const juce::File&)> done) { file = done; };
        s.chooseFolderOrBundle = [this] (const juce::String&, std::function<void (const juce::File&)> done) { folder = done; };
        return s;
    }
};

// A call-out's content that keeps touching the window it belongs to, as a popup with a
// timer does: after the window is gone it would read freed memory.
class WindowWatcher : public juce::Component,
                      private juce::Timer
{
public:
    WindowWatcher (CorradoEditor& e, int& ticks) : editor (e), count (ticks)
    {
        setSize (120, 60);
        startTimer (5);
    }

private:
    void timerCallback() override { count += editor.getWidth() > 0 ? 1 : 0; }

    CorradoEditor& editor;
    int& count;
};

int modalCount() { return juce::ModalComponentManager::getInstance()->getNumModalComponents(); }
} // namespace

TEST (EditorLaunch, AnswersAfterTheWindowClosedAreDropped)
{
    Rig rig;
    Captured captured;
    rig.editor->seams = captured.seams();
    int answered = 0;
    rig.editor->launchMenu (juce::PopupMenu(), {}, [&] (int) { ++answered; });
    rig.editor->launchMessageBox (juce::MessageBoxOptions(), [&] (int) { ++answered; });
    rig.editor->launchAskName ("Name", "x", [&] (const juce::String&) { ++answered; });
    // The name box sits over the window that asked.
    EXPECT_EQ (captured.nameOwner, rig.editor.get());
    rig.editor->launchChooseFile ("File", {}, "*", [&] (const juce::File&) { ++answered; });
    rig.editor->launchChooseFolderOrBundle ("Folder", [&] (const juce::File&) { ++answered; });

    // While the window is open the answers arrive.
    captured.menu (1);
    EXPECT_EQ (answered, 1);
    EXPECT_EQ (rig.editor->openMenus, 0);

    rig.editor->launchMenu (juce::PopupMenu(), {}, [&] (int) { ++answered; });
    rig.editor.reset();
    captured.menu (1);
    captured.box (1);
    captured.name ("late");
    captured.file (juce::File ("/tmp/x.npno"));
    captured.folder (juce::File ("/tmp"));
    EXPECT_EQ (answered, 1);
}

TEST (EditorLaunch, ChildrenGetTheWindowsSeams)
{
    Rig rig;
    auto& e = *rig.editor;
    e.seams.now = [] { return (juce::uint32) 4242; };
    e.shareSeams();
    EXPECT_EQ (e.pianoScreen.seams.now(), 4242u);
    EXPECT_EQ (e.synthScreen.seams.now(), 4242u);

    // The front panel, built later, and the strips it builds for itself get them too.
    CorradoLookAndFeel::setSkin (2);
    e.updateMode();
    ASSERT_NE (e.panel, nullptr);
    EXPECT_EQ (e.panel->seams.now(), 4242u);
    EXPECT_EQ (e.panel->droneStrip->seams.now(), 4242u);
    EXPECT_EQ (e.panel->midiLearnStrip->seams.now(), 4242u);
    EXPECT_EQ (e.panel->transposeStrip->seams.now(), 4242u);
    CorradoLookAndFeel::setSkin (0);
    e.updateMode();
}

// Under a real display: a call-out, a menu and a message box open on the desktop while
// the host closes the window. Run under the address sanitizer, a late touch of the
// window would be reported.
TEST (EditorLaunch, ClosingTheWindowClosesWhatItOpened)
{
    Rig rig;
    auto& e = *rig.editor;
    testsupport::tolerateMissingWindowManager();
    e.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    e.setVisible (true);
    testsupport::pumpMessages (50);

    int watcherTicks = 0;
    auto* box = e.launchCallout (std::make_unique<WindowWatcher> (e, watcherTicks), e.effectsButton.getBounds());
    ASSERT_NE (box, nullptr);
    juce::Component::SafePointer<juce::Component> boxAlive (box);

    bool menuAnswered = false;
    juce::PopupMenu menu;
    menu.addItem (1, "One");
    e.launchMenu (menu, juce::PopupMenu::Options().withTargetComponent (&e.storeButton), [&] (int) { menuAnswered = true; });

    bool boxAnswered = false;
    e.launchMessageBox (juce::MessageBoxOptions().withTitle ("Title").withMessage ("Message").withButton ("OK"),
                        [&] (int) { boxAnswered = true; });
    testsupport::waitFor ([&] { return watcherTicks > 0 && modalCount() > 0; });
    EXPECT_GT (watcherTicks, 0);
    EXPECT_GT (modalCount(), 0);

    juce::Component::SafePointer<juce::Component> contentAlive (box->getChildComponent (0)->getChildComponent (0));
    ASSERT_NE (contentAlive, nullptr);
    rig.editor.reset();
    // What the call-out showed is gone with the window; the box follows when the message
    // loop has run.
    EXPECT_EQ (contentAlive, nullptr);
    const int ticksAtClose = watcherTicks;
    testsupport::waitFor ([&] { return boxAlive == nullptr && modalCount() == 0; });
    testsupport::pumpMessages (100); // time for a late tick or answer to show
    EXPECT_EQ (watcherTicks, ticksAtClose);
    EXPECT_EQ (boxAlive, nullptr);
    EXPECT_FALSE (menuAnswered);
    EXPECT_FALSE (boxAnswered);
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus());
    EXPECT_EQ (modalCount(), 0);
}

TEST (EditorLaunch, AnOpenFileChooserBelongsToTheWindowAndGoesWithIt)
{
    Rig rig;
    auto& e = *rig.editor;
    testsupport::tolerateMissingWindowManager();
    e.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    e.setVisible (true);
    testsupport::pumpMessages (50);

    bool answered = false;
    e.launchChooseFile ("Open a piano", juce::File(), "*.npno", [&] (const juce::File&) { answered = true; });
    testsupport::pumpMessages (100);
    ASSERT_NE (e.fileChooser, nullptr);

    // A second chooser replaces the first.
    const auto* first = e.fileChooser.get();
    e.launchChooseFolderOrBundle ("Add a folder", [&] (const juce::File&) { answered = true; });
    testsupport::pumpMessages (100);
    EXPECT_NE (e.fileChooser.get(), first);

    rig.editor.reset();
    testsupport::pumpMessages (200);
    EXPECT_FALSE (answered);
}
