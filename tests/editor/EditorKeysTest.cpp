// The computer's keys play the on-screen keyboard whatever was clicked last in the window,
// and type into a text box while it is open: real key presses through the display server.
#include "EditorRig.h"
#include "ScreenTestTools.h"

#include "panel/PerformanceWheels.h"
#include "panel/hw/HwButton.h"
#include "panel/hw/HwSliders.h"
#include "panel/screens/SectionScreenDetail.h"
#include "panel/stage/VavovPanel.h"
#include "panel/strips/DroneStrip.h"
#include "support/ComputerKeys.h"
#include "support/FindChild.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

using testsupport::ComputerKeys;
using testsupport::findChild;
using testsupport::waitFor;

namespace
{
constexpr unsigned long keyA = 0x61, keyS = 0x73;

// A press and release of the mouse on the middle of the component, as the window system
// hands them to the window; a menu the click opened is closed again.
void click (juce::Component& window, juce::Component& c)
{
    auto* peer = window.getPeer();
    ASSERT_NE (peer, nullptr);
    const auto at = window.getLocalPoint (&c, c.getLocalBounds().toFloat().getCentre());
    const auto time = juce::Time::currentTimeMillis();
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time);
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, juce::ModifierKeys(),
                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time + 40);
    // A combo box opens its menu on a later message; the menu is closed again and gone
    // from the desktop before the keys are pressed, or they would go to it.
    const int windows = juce::Desktop::getInstance().getNumComponents();
    if (auto* combo = dynamic_cast<juce::ComboBox*> (&c))
    {
        EXPECT_TRUE (waitFor ([] { return juce::PopupMenu::dismissAllActiveMenus(); })) << "the combo box's menu opened";
        EXPECT_TRUE (waitFor ([&] { return ! combo->isPopupActive() && juce::Desktop::getInstance().getNumComponents() < windows + 1; }));
    }
    EXPECT_TRUE (waitFor ([&] { return peer->isFocused(); })) << "the window has the keys";
}

using testsupport::notesOn;
using testsupport::notesOnAfterWaitingFor;
using testsupport::sendHeard;

// Counts the notes started on a keyboard state, however short they were.
struct NotesStarted : juce::MidiKeyboardState::Listener
{
    explicit NotesStarted (juce::MidiKeyboardState& s) : state (s) { state.addListener (this); }
    ~NotesStarted() override { state.removeListener (this); }
    void handleNoteOn (juce::MidiKeyboardState*, int, int, float) override { ++count; }
    void handleNoteOff (juce::MidiKeyboardState*, int, int, float) override {}

    juce::MidiKeyboardState& state;
    std::atomic<int> count { 0 };
};

// The component a host puts on the desktop, with the plug-in's window inside it.
struct HostWindow : juce::Component
{
    bool keyPressed (const juce::KeyPress& key) override
    {
        heard.add (key);
        return false;
    }
    juce::Array<juce::KeyPress> heard;
};

struct OpenWindow
{
    // On the desktop itself, or inside a host's window as a plug-in is.
    explicit OpenWindow (int skin, bool inHost = false) : rig (skin)
    {
        testsupport::tolerateMissingWindowManager();
        rig.editor->seams = UiSeams::framework();
        rig.editor->shareSeams();
        if (inHost)
        {
            host = std::make_unique<HostWindow>();
            host->setBounds (0, 0, rig.editor->getWidth(), rig.editor->getHeight());
            host->addAndMakeVisible (*rig.editor);
            host->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
            host->setVisible (true);
        }
        else
        {
            rig.editor->setTopLeftPosition (0, 0);
            rig.editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
            rig.editor->setVisible (true);
        }
        // The real pointer rests off the window and its menus: a menu follows the pointer
        // to the entry under it, and the display server hands keys to the window there.
        const auto screen = juce::Desktop::getInstance().getDisplays().getTotalBounds (false);
        ComputerKeys pointer;
        if (pointer.ready())
            pointer.movePointer (screen.getRight() - 1, screen.getBottom() - 1);
        waitFor ([this] { return rig.editor->isShowing() && rig.editor->getPeer() != nullptr; });
        testsupport::pumpMessages (100);
    }
    ~OpenWindow()
    {
        // Nothing a failed check left open outlives the test and takes the next one's keys.
        rig.editor.reset();
        host.reset();
        juce::PopupMenu::dismissAllActiveMenus();
        waitFor ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; });
    }

    // What is on the desktop: the host's window, or the editor itself.
    juce::Component& window() { return host != nullptr ? static_cast<juce::Component&> (*host) : *rig.editor; }

    // 'a' pressed and released: whether it sounded while down and stopped on release.
    ::testing::AssertionResult playsA (ComputerKeys& keys)
    {
        return testsupport::playsA (keys, rig.processor->keyboardState, window());
    }

    editortest::Rig rig;
    std::unique_ptr<HostWindow> host;
};

int modalsOpen() { return juce::ModalComponentManager::getInstance()->getNumModalComponents(); }
} // namespace

// After a click on a knob, a combo box, a toggle, a key, a strip's slider or a control in
// a popup, the computer keys still play, in the flat window and under the front panel;
// only a text box that is open keeps them.
TEST (EditorKeys, TheComputerKeysKeepPlayingAfterAClickOnAnyControl)
{
    ComputerKeys keys;
    ASSERT_TRUE (keys.ready()) << "the display server's test extension (libxtst6) is needed";
    for (const int skin : { 0, 2 })
    {
        SCOPED_TRACE ("skin " + juce::String (skin));
        OpenWindow w (skin);
        auto& e = *w.rig.editor;
        click (e, e.keyboard);
        EXPECT_TRUE (w.playsA (keys)) << "on the keyboard itself";

        std::vector<std::pair<const char*, juce::Component*>> controls;
        if (skin == 0)
        {
            controls = { { "a knob", &e.cutoff.slider }, { "a combo box", &e.vibType.box }, { "a toggle", &e.percOn.button },
                         { "a layer key", &e.layerKeys[0][1] }, { "the split box", &e.splitBox }, { "the skin box", &e.skinBox },
                         { "the wheels", e.wheels.get() } };
        }
        else
        {
            ASSERT_NE (e.panel, nullptr);
            controls = { { "a panel knob", findChild<hw::Knob> (*e.panel) }, { "a panel key", findChild<hw::Button> (*e.panel) },
                         { "the panel's skin box", &e.panel->skinBox },
                         { "the strip's volume", findChild<juce::Slider> (*e.panel->droneStrip) } };
        }
        for (const auto& [what, control] : controls)
        {
            ASSERT_NE (control, nullptr) << what;
            click (e, *control);
            EXPECT_TRUE (w.playsA (keys)) << "after a click on " << what;
        }

        // A control inside a popup of the window.
        e.showEffects();
        ASSERT_TRUE (waitFor ([&] { return findChild<juce::CallOutBox> (e) != nullptr; }));
        auto* box = findChild<juce::CallOutBox> (e);
        auto* inner = findChild<juce::ComboBox> (*box);
        ASSERT_NE (inner, nullptr);
        click (e, *inner);
        EXPECT_TRUE (w.playsA (keys)) << "after a click on a combo box of the effects editor";
        e.dismissLaunched();
        EXPECT_TRUE (waitFor ([&] { return findChild<juce::CallOutBox> (e) == nullptr; }));
        EXPECT_TRUE (waitFor ([&] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }));
        EXPECT_TRUE (w.playsA (keys)) << "once the effects editor closed";
    }

    // A text box that is open takes the keys, and no note sounds while one types into it,
    // even as the keys overlap; closed, the keys play again.
    OpenWindow w (0);
    auto& e = *w.rig.editor;
    auto& state = w.rig.processor->keyboardState;
    click (e, e.keyboard);
    auto* value = findChild<juce::Label> (e.cutoff.slider);
    ASSERT_NE (value, nullptr);
    value->showEditor();
    auto* typing = value->getCurrentTextEditor();
    ASSERT_NE (typing, nullptr);
    ASSERT_TRUE (waitFor ([&] { return typing->hasKeyboardFocus (true); }));
    NotesStarted started (state);
    for (const auto& [keysym, down] : { std::pair { keyA, true }, { keyS, true }, { keyA, false }, { keyS, false } })
    {
        EXPECT_TRUE (sendHeard (keys, keysym, down));
    }
    EXPECT_EQ (started.count.load(), 0) << "typing into the knob's value plays nothing";
    EXPECT_TRUE (typing->getText().endsWith ("as")) << typing->getText();

    // Closed as Escape or a click elsewhere closes it.
    value->hideEditor (true);
    ASSERT_EQ (value->getCurrentTextEditor(), nullptr);
    EXPECT_TRUE (w.playsA (keys)) << "closed, the keys play again";
}

// A knob's value box closed with Return or with Escape leaves the keys with nothing to
// hold them while the desktop still sends them to the window: the keyboard takes them
// back at once, with no click, in a host's window as on the desktop.
TEST (EditorKeys, TheKeysPlayAgainOnceAValueBoxCloses)
{
    ComputerKeys keys;
    ASSERT_TRUE (keys.ready()) << "the display server's test extension (libxtst6) is needed";
    constexpr unsigned long returnKey = 0xff0d, escapeKey = 0xff1b, minus = 0x2d, six = 0x36;
    struct Case
    {
        const char* what;
        bool cutoff; // else the master volume
        std::initializer_list<unsigned long> typed;
    };
    const Case cases[] = {
        { "the master volume, -6 and Return", false, { minus, six, returnKey } },
        { "the master volume, Escape", false, { escapeKey } },
        { "the synth's cutoff, -6 and Return", true, { minus, six, returnKey } },
        { "the synth's cutoff, Escape", true, { escapeKey } },
    };
    for (const bool inHost : { true, false })
    {
        OpenWindow w (0, inHost);
        auto& e = *w.rig.editor;
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.what) + (inHost ? ", in a host's window" : ", on the desktop"));
            auto* value = findChild<juce::Label> (c.cutoff ? e.cutoff.slider : e.volume.slider);
            ASSERT_NE (value, nullptr);
            testsupport::clickThrough (w.window(), *value);
            ASSERT_TRUE (waitFor ([&] { return value->getCurrentTextEditor() != nullptr
                                               && value->getCurrentTextEditor()->hasKeyboardFocus (false); }))
                << "a click on the value opens its box";
            testsupport::typeKeys (keys, c.typed);
            ASSERT_TRUE (waitFor ([&] { return value->getCurrentTextEditor() == nullptr; })) << "the box closed";
            EXPECT_TRUE (w.playsA (keys));
        }
    }
}

// A note the computer keys started ends when its key is released, or as soon as the keys
// go elsewhere, whichever comes first: the release of a key held while the focus moves
// goes to where the focus went, and never comes back to the keyboard. The note ends while
// the key is still down.
TEST (EditorKeys, AHeldKeysNoteEndsWhenTheKeysGoElsewhere)
{
    ComputerKeys keys;
    ASSERT_TRUE (keys.ready()) << "the display server's test extension (libxtst6) is needed";
    enum class Goes { otherWindow, valueBox, browser };
    struct Case
    {
        const char* what;
        bool knobFocused; // else the keyboard itself has the focus
        Goes goes;
    };
    const Case cases[] = {
        { "the keyboard focused, another window takes the focus", false, Goes::otherWindow },
        { "a knob focused, another window takes the focus", true, Goes::otherWindow },
        { "a knob focused, its value box opens", true, Goes::valueBox },
        { "the keyboard focused, the sound browser opens", false, Goes::browser },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        OpenWindow w (0);
        auto& e = *w.rig.editor;
        auto& state = w.rig.processor->keyboardState;
        screentest::ItemSet set (20, { "Zen Upright", "Grand" });
        e.synthScreen.getItems = [&set] { return set.items; };
        e.synthScreen.getFavourites = [] { return juce::StringArray(); };
        e.synthScreen.setFavourite = [] (const juce::String&, bool) {};
        click (e, c.knobFocused ? static_cast<juce::Component&> (e.cutoff.slider) : e.keyboard);
        // Each key goes to the window that holds the desktop's focus when it is sent.
        ASSERT_TRUE (waitFor ([&] { return e.getPeer()->isFocused(); })) << "the window has the desktop's focus";
        ASSERT_TRUE (sendHeard (keys, keyA, true));
        ASSERT_EQ (notesOnAfterWaitingFor (state, 1), 1) << "the key plays";

        juce::Component other;
        juce::Label* value = nullptr;
        if (c.goes == Goes::valueBox)
        {
            value = findChild<juce::Label> (e.cutoff.slider);
            ASSERT_NE (value, nullptr);
            value->showEditor();
            ASSERT_NE (value->getCurrentTextEditor(), nullptr);
            ASSERT_TRUE (waitFor ([&] { return value->getCurrentTextEditor()->hasKeyboardFocus (true); }));
        }
        else if (c.goes == Goes::browser)
        {
            e.synthScreen.showBrowser();
            auto* browser = findChild<sectionscreen::SoundBrowser> (e);
            ASSERT_NE (browser, nullptr);
            ASSERT_TRUE (waitFor ([&] { return browser->search.hasKeyboardFocus (false); }));
        }
        else
        {
            other.setWantsKeyboardFocus (true);
            other.setBounds (40, 40, 200, 120);
            other.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
            other.setVisible (true);
            ASSERT_TRUE (waitFor ([&] { other.grabKeyboardFocus(); return other.hasKeyboardFocus (false)
                                                                   && other.getPeer() != nullptr && other.getPeer()->isFocused(); }))
                << "the other window has the keys, at the desktop too";
        }
        EXPECT_EQ (notesOnAfterWaitingFor (state, 0), 0) << "the note ends with the key still down";
        ASSERT_TRUE (sendHeard (keys, keyA, false));
        if (value != nullptr)
            value->hideEditor (true);
        EXPECT_EQ (notesOnAfterWaitingFor (state, 0), 0) << "no note is left on";
        e.dismissLaunched();
    }
}

// A note sounds exactly while its key is held, whatever the mouse does meanwhile: a chord
// held while the mouse moves the focus to another control of the window, or opens a menu
// there, keeps sounding; a key let go while the menu holds the keys ends its note then,
// and nothing sounds again when the menu closes.
TEST (EditorKeys, AChordHeldWhileTheMouseOpensAMenuSoundsUntilItsKeysAreLetGo)
{
    ComputerKeys keys;
    ASSERT_TRUE (keys.ready()) << "the display server's test extension (libxtst6) is needed";
    enum class Control { programButton, comboBox, layerKey };
    struct Case
    {
        const char* what;
        Control control;
        bool opensMenu;
    };
    const Case cases[] = {
        { "the program menu", Control::programButton, true },
        { "a combo box's menu", Control::comboBox, true },
        { "a layer key, which takes the focus", Control::layerKey, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        OpenWindow w (0);
        auto& e = *w.rig.editor;
        auto& state = w.rig.processor->keyboardState;
        juce::Component* control = c.control == Control::programButton ? static_cast<juce::Component*> (&e.programButton)
                                   : c.control == Control::comboBox    ? static_cast<juce::Component*> (&e.vibType.box)
                                                                       : static_cast<juce::Component*> (&e.layerKeys[1][0]);
        click (e, e.keyboard);
        ASSERT_TRUE (waitFor ([&] { return e.getPeer()->isFocused(); })) << "the window has the desktop's focus";
        NotesStarted started (state);
        const int pressesBefore = keys.pressesSent();
        ASSERT_TRUE (sendHeard (keys, keyA, true));
        ASSERT_TRUE (sendHeard (keys, keyS, true));
        ASSERT_EQ (notesOnAfterWaitingFor (state, 2), 2) << "the chord plays";

        // Pressed with the mouse, as the window system hands the press and release to the
        // window (a menu opens on the press or the release).
        const int windows = juce::Desktop::getInstance().getNumComponents();
        testsupport::clickThrough (e, *control);
        if (c.opensMenu)
        {
            ASSERT_TRUE (waitFor ([&] { return modalsOpen() > 0 && juce::Desktop::getInstance().getNumComponents() > windows; }))
                << "the menu opened";
            ASSERT_TRUE (waitFor ([&] { auto* menu = juce::Desktop::getInstance().getComponent (windows);
                                        return menu != nullptr && menu->isShowing(); }));
        }
        ASSERT_TRUE (waitFor ([&] { return control->hasKeyboardFocus (true) || e.keyboard.hasKeyboardFocus (false); }));
        EXPECT_EQ (notesOn (state), 2) << "the chord sounds on";

        // One key let go, then the other, while the menu is open.
        ASSERT_TRUE (sendHeard (keys, keyA, false));
        EXPECT_EQ (notesOnAfterWaitingFor (state, 1), 1) << "a's note ends with its key";
        ASSERT_TRUE (sendHeard (keys, keyS, false));
        EXPECT_EQ (notesOnAfterWaitingFor (state, 0), 0) << "s's note ends with its key";
        if (c.opensMenu)
        {
            EXPECT_EQ (modalsOpen(), 1) << "the menu is still open";
        }

        juce::PopupMenu::dismissAllActiveMenus();
        ASSERT_TRUE (waitFor ([&] { return modalsOpen() == 0; })) << "the menu closed";
        EXPECT_TRUE (w.playsA (keys)) << "the keys play once the menu closed";
        // The chord and the last a, and nothing struck again: no more notes started than
        // presses were sent (a key the display server was slow to hand on is sent again by
        // sendHeard, and may start a note of its own).
        EXPECT_GE (started.count.load(), 3) << "the chord and the last a";
        EXPECT_LE (started.count.load(), keys.pressesSent() - pressesBefore) << "nothing was struck again";
    }
}

// Every note the computer keys started ends when the window closes, as a host or the
// player closes it with a key still down; opened again, the window shows no key lit.
TEST (EditorKeys, ANoteHeldWhileTheWindowClosesEnds)
{
    ComputerKeys keys;
    ASSERT_TRUE (keys.ready()) << "the display server's test extension (libxtst6) is needed";
    for (const bool inHost : { false, true })
    {
        SCOPED_TRACE (inHost ? "in a host's window" : "on the desktop");
        OpenWindow w (0, inHost);
        auto& state = w.rig.processor->keyboardState;
        click (*w.rig.editor, w.rig.editor->keyboard);
        ASSERT_TRUE (waitFor ([&] { return w.window().getPeer()->isFocused(); })) << "the window has the desktop's focus";
        ASSERT_TRUE (sendHeard (keys, keyA, true));
        ASSERT_TRUE (sendHeard (keys, keyS, true));
        ASSERT_EQ (notesOnAfterWaitingFor (state, 2), 2) << "the keys play";

        w.rig.editor.reset();
        EXPECT_EQ (notesOn (state), 0) << "the notes ended as the window closed";
        // The releases reach no window of this process now.
        keys.key (keyA, false);
        keys.key (keyS, false);
        testsupport::pumpMessages (0);

        w.rig.editor = std::make_unique<CorradoEditor> (*w.rig.processor);
        EXPECT_EQ (notesOn (state), 0) << "opened again, no key is lit";
    }
}

// The sound browser's search field takes what is typed while the browser is open: from
// the moment it opens, after a click in the list, and when the
// window got the keys back without handing them to a control; no letter plays a note.
TEST (EditorKeys, LettersGoIntoTheSoundBrowsersSearch)
{
    ComputerKeys keys;
    ASSERT_TRUE (keys.ready()) << "the display server's test extension (libxtst6) is needed";
    OpenWindow w (0);
    auto& e = *w.rig.editor;
    auto& state = w.rig.processor->keyboardState;
    // Enough sounds for the screen to offer Search…, ten of them uprights.
    screentest::ItemSet set (20, { "Zen Upright", "Grand" });
    e.synthScreen.getItems = [&set] { return set.items; };
    e.synthScreen.getFavourites = [] { return juce::StringArray(); };
    e.synthScreen.setFavourite = [] (const juce::String&, bool) {};
    click (e, e.keyboard);

    NotesStarted started (state);
    sectionscreen::SoundBrowser* browser = nullptr;
    // Each key is let go as soon as the field shows it, so that it never repeats.
    juce::String expected;
    auto type = [&] (const char* text)
    {
        for (const char* c = text; *c != 0; ++c)
        {
            const auto keysym = (unsigned long) (unsigned char) *c;
            expected << *c;
            EXPECT_TRUE (sendHeard (keys, keysym, true)) << *c;
            EXPECT_TRUE (waitFor ([&] { return browser->search.getText() == expected; })) << "typed " << *c;
            EXPECT_TRUE (sendHeard (keys, keysym, false)) << *c;
            expected = browser->search.getText();
        }
    };

    // What Search… in the screen's menu opens.
    e.synthScreen.showBrowser();
    ASSERT_TRUE (waitFor ([&] { return findChild<sectionscreen::SoundBrowser> (e) != nullptr; })) << "the browser opened";
    browser = findChild<sectionscreen::SoundBrowser> (e);
    ASSERT_TRUE (waitFor ([&] { return browser->search.hasKeyboardFocus (false); }));
    type ("zen");
    EXPECT_EQ (browser->search.getText(), "zen");

    click (e, browser->list);
    ASSERT_TRUE (browser->list.hasKeyboardFocus (true)) << "the list has the keys";
    type (" u");
    EXPECT_EQ (browser->search.getText(), "zen u") << "typed in the list";

    // A letter typed with Alt held while the list has the keys is a shortcut, not text:
    // the field is left as it was. (The virtual display's keyboard has no Alt modifier, so
    // the key is handed to the window as its system would hand it.)
    // (A second click on the list could count as a double-click, which picks and closes.)
    browser->list.grabKeyboardFocus();
    ASSERT_TRUE (browser->list.hasKeyboardFocus (true));
    e.getPeer()->handleKeyPress (juce::KeyPress ('x', juce::ModifierKeys::altModifier, 'x'));
    EXPECT_EQ (browser->search.getText(), "zen u") << "Alt+x typed nothing";

    // With nothing focused the keys go to the browser's call-out, and the keyboard does
    // not take them while the call-out is open.
    {
        bool keyboardTookThem = true;
        testsupport::AfterFocusMoves moved (nullptr, [&] { keyboardTookThem = e.keyboard.hasKeyboardFocus (false); });
        juce::Component::unfocusAllComponents();
        ASSERT_TRUE (waitFor ([&] { return moved.done(); }));
        EXPECT_FALSE (keyboardTookThem) << "the keyboard took the keys from the open browser";
    }
    // The first letter, a key of the keyboard, plays nothing either.
    type ("pri");
    EXPECT_EQ (browser->search.getText(), "zen upri") << "typed with nothing focused";
    EXPECT_EQ ((int) browser->rows.size(), 10) << "the list shows the uprights";
    EXPECT_EQ (started.count.load(), 0) << "no letter played a note";
    e.dismissLaunched();
}

// A key the on-screen keyboard plays is used up by the window: the window around it (the
// host's) never hears of it. A key it does not play goes on up, as hosts expect for their
// own shortcuts.
TEST (EditorKeys, AKeyTheKeyboardPlaysIsUsedAndNotPassedOnToTheHost)
{
    struct Case
    {
        const char* what;
        juce::KeyPress key;
        bool used; // by the window, else passed on to the host
    };
    const Case cases[] = {
        { "a key of the keyboard", juce::KeyPress ('a', 0, 'a'), true },
        { "another key of it", juce::KeyPress ('k', 0, 'k'), true },
        { "a key it does not play", juce::KeyPress (juce::KeyPress::F5Key), false },
    };

    testsupport::tolerateMissingWindowManager();
    editortest::Rig rig (0);
    auto& e = *rig.editor;
    HostWindow host;
    host.setBounds (60, 60, e.getWidth(), e.getHeight());
    host.addAndMakeVisible (e);
    host.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    host.setVisible (true);
    // A combo box holds the focus, as after a click on it: the keys reach the window from it.
    ASSERT_TRUE (waitFor ([&] { e.vibType.box.grabKeyboardFocus(); return e.vibType.box.hasKeyboardFocus (true); }));
    auto* peer = host.getPeer();
    ASSERT_NE (peer, nullptr);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        host.heard.clear();
        EXPECT_EQ (peer->handleKeyPress (c.key), c.used);
        EXPECT_EQ (host.heard.contains (c.key), ! c.used);
    }
    host.removeChildComponent (&e);
}
