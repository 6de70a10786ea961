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
using testsupport::waitUntil;

namespace
{
namespace keysym = testsupport::keysym;
constexpr unsigned long keyA = keysym::a, keyS = keysym::s;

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
        EXPECT_TRUE (waitUntil ([] { return juce::PopupMenu::dismissAllActiveMenus(); })) << "the combo box's menu opened";
        EXPECT_TRUE (waitUntil ([&] { return ! combo->isPopupActive() && juce::Desktop::getInstance().getNumComponents() < windows + 1; }));
    }
    EXPECT_TRUE (waitUntil ([&] { return peer->isFocused(); })) << "the window has the keys";
    // The desktop's word that the window has the focus may come after the click, and moves
    // the framework's focus to the window: it is heard before the test goes on.
    EXPECT_TRUE (testsupport::eventsHandled());
}

using testsupport::notesOn;
using testsupport::notesOnAfterWaitingFor;
using testsupport::sendHeard;

// The notes started on a keyboard state, however short they were, with their velocities.
struct NotesStarted : juce::MidiKeyboardState::Listener
{
    explicit NotesStarted (juce::MidiKeyboardState& s) : state (s) { state.addListener (this); }
    ~NotesStarted() override { state.removeListener (this); }
    void handleNoteOn (juce::MidiKeyboardState*, int, int note, float velocity) override { started.push_back ({ note, velocity }); }
    void handleNoteOff (juce::MidiKeyboardState*, int, int, float) override {}

    int count() const { return (int) started.size(); }
    int countOf (int note) const
    {
        return (int) std::count_if (started.begin(), started.end(), [note] (const auto& n) { return n.first == note; });
    }
    // "72 74 ..." in the order they started, each with its velocity where that is not 1.
    juce::String text() const
    {
        juce::StringArray notes;
        for (const auto& [note, velocity] : started)
            notes.add (juce::String (note) + (velocity == 1.0f ? juce::String() : "@" + juce::String (velocity)));
        return notes.joinIntoString (" ");
    }

    juce::MidiKeyboardState& state;
    std::vector<std::pair<int, float>> started; // message thread only, as the keys play
};

// The component a host puts on the desktop, with the plug-in's window inside it.
struct HostWindow : juce::Component
{
    bool keyPressed (const juce::KeyPress& key) override
    {
        heard.add (key);
        return false;
    }
    bool keyStateChanged (bool) override
    {
        ++stateChanges;
        return false;
    }
    juce::Array<juce::KeyPress> heard;
    int stateChanges = 0;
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
        waitUntil ([this] { return rig.editor->isShowing() && rig.editor->getPeer() != nullptr; });
    }
    ~OpenWindow()
    {
        // Nothing a failed check left open outlives the test and takes the next one's keys.
        rig.editor.reset();
        host.reset();
        juce::PopupMenu::dismissAllActiveMenus();
        waitUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; });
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
        ASSERT_TRUE (waitUntil ([&] { return findChild<juce::CallOutBox> (e) != nullptr; }));
        auto* box = findChild<juce::CallOutBox> (e);
        auto* inner = findChild<juce::ComboBox> (*box);
        ASSERT_NE (inner, nullptr);
        click (e, *inner);
        EXPECT_TRUE (w.playsA (keys)) << "after a click on a combo box of the effects editor";
        e.dismissLaunched();
        EXPECT_TRUE (waitUntil ([&] { return findChild<juce::CallOutBox> (e) == nullptr; }));
        EXPECT_TRUE (waitUntil ([&] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }));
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
    ASSERT_TRUE (waitUntil ([&] { return typing->hasKeyboardFocus (true); }));
    NotesStarted started (state);
    for (const auto& [keysym, down] : { std::pair { keyA, true }, { keyS, true }, { keyA, false }, { keyS, false } })
    {
        EXPECT_TRUE (sendHeard (keys, keysym, down));
    }
    EXPECT_EQ (started.count(), 0) << "typing into the knob's value plays nothing";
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
    using keysym::minus, keysym::six, keysym::returnKey, keysym::escape;
    struct Case
    {
        const char* what;
        bool cutoff; // else the master volume
        std::initializer_list<unsigned long> typed;
    };
    const Case cases[] = {
        { "the master volume, -6 and Return", false, { minus, six, returnKey } },
        { "the master volume, Escape", false, { escape } },
        { "the synth's cutoff, -6 and Return", true, { minus, six, returnKey } },
        { "the synth's cutoff, Escape", true, { escape } },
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
            ASSERT_TRUE (waitUntil ([&] { return value->getCurrentTextEditor() != nullptr
                                               && value->getCurrentTextEditor()->hasKeyboardFocus (false); }))
                << "a click on the value opens its box";
            ASSERT_TRUE (testsupport::typeKeys (keys, c.typed));
            ASSERT_TRUE (waitUntil ([&] { return value->getCurrentTextEditor() == nullptr; })) << "the box closed";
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
        ASSERT_TRUE (waitUntil ([&] { return e.getPeer()->isFocused(); })) << "the window has the desktop's focus";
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
            ASSERT_TRUE (waitUntil ([&] { return value->getCurrentTextEditor()->hasKeyboardFocus (true); }));
        }
        else if (c.goes == Goes::browser)
        {
            e.synthScreen.showBrowser();
            auto* browser = findChild<sectionscreen::SoundBrowser> (e);
            ASSERT_NE (browser, nullptr);
            ASSERT_TRUE (waitUntil ([&] { return browser->search.hasKeyboardFocus (false); }));
        }
        else
        {
            other.setWantsKeyboardFocus (true);
            other.setBounds (40, 40, 200, 120);
            other.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
            other.setVisible (true);
            ASSERT_TRUE (waitUntil ([&] { other.grabKeyboardFocus(); return other.hasKeyboardFocus (false)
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
        ASSERT_TRUE (waitUntil ([&] { return e.getPeer()->isFocused(); })) << "the window has the desktop's focus";
        NotesStarted started (state);
        const int aBefore = keys.pressesSent (keyA), sBefore = keys.pressesSent (keyS);
        ASSERT_TRUE (sendHeard (keys, keyA, true));
        ASSERT_TRUE (sendHeard (keys, keyS, true));
        ASSERT_EQ (notesOnAfterWaitingFor (state, 2), 2) << "the chord plays";

        // Pressed with the mouse, as the window system hands the press and release to the
        // window (a menu opens on the press or the release).
        const int windows = juce::Desktop::getInstance().getNumComponents();
        testsupport::clickThrough (e, *control);
        if (c.opensMenu)
        {
            ASSERT_TRUE (waitUntil ([&] { return modalsOpen() > 0 && juce::Desktop::getInstance().getNumComponents() > windows; }))
                << "the menu opened";
            ASSERT_TRUE (waitUntil ([&] { auto* menu = juce::Desktop::getInstance().getComponent (windows);
                                        return menu != nullptr && menu->isShowing(); }));
        }
        ASSERT_TRUE (waitUntil ([&] { return control->hasKeyboardFocus (true) || e.keyboard.hasKeyboardFocus (false); }));
        // The window's 33 ms check looks at the keys with the menu open.
        e.tick();
        EXPECT_EQ (notesOn (state), 2) << "the chord sounds on";

        // One key let go, then the other, while the menu is open.
        ASSERT_TRUE (sendHeard (keys, keyA, false));
        EXPECT_EQ (notesOnAfterWaitingFor (state, 1), 1) << "a's note ends with its key";
        ASSERT_TRUE (sendHeard (keys, keyS, false));
        EXPECT_EQ (notesOnAfterWaitingFor (state, 0), 0) << "s's note ends with its key";
        if (c.opensMenu)
        {
            EXPECT_EQ (modalsOpen(), 1) << "the menu is still open";
            // A key pressed while the menu has the keys is the menu's; held as the menu
            // closes, it plays nothing when the next key goes down.
            ASSERT_TRUE (sendHeard (keys, keysym::d, true));
            e.tick();
        }

        juce::PopupMenu::dismissAllActiveMenus();
        ASSERT_TRUE (waitUntil ([&] { return modalsOpen() == 0; })) << "the menu closed";
        EXPECT_TRUE (w.playsA (keys)) << "the keys play once the menu closed";
        if (c.opensMenu)
        {
            ASSERT_TRUE (sendHeard (keys, keysym::d, false));
        }
        // Each key struck as often as it was pressed here, no more: the chord, then the last a.
        EXPECT_EQ (started.countOf (72), keys.pressesSent (keyA) - aBefore) << "a: " << started.text();
        EXPECT_EQ (started.countOf (74), keys.pressesSent (keyS) - sBefore) << "s: " << started.text();
        EXPECT_EQ (started.text(), "72 74 72") << "the chord and the last a, at full velocity";
    }
}

// A note sounds exactly while its key is held: Shift, Ctrl or Alt pressed and let go while
// one key or a chord is held ends nothing and starts nothing, also when the window's 33 ms
// check looks at the keys in between. A key pressed while Ctrl or Alt is held is a
// shortcut and plays nothing, not even as it repeats once the modifier is let go; with
// Shift held it plays.
TEST (EditorKeys, AModifierPressedOrLetGoWhileKeysAreHeldChangesNothing)
{
    ComputerKeys keys;
    ASSERT_TRUE (keys.ready()) << "the display server's test extension (libxtst6) is needed";
    struct Case
    {
        const char* what;
        unsigned long modifier;
        bool chord;          // 'a' and 's' held, else 'a'
        const char* started; // the notes started, 'd' pressed with the modifier held among them
    };
    const Case cases[] = {
        { "Shift, one key held", keysym::shift, false, "72 76" },
        { "Shift, a chord held", keysym::shift, true, "72 74 76" },
        { "Ctrl, one key held", keysym::ctrl, false, "72" },
        { "Ctrl, a chord held", keysym::ctrl, true, "72 74" },
        { "Alt, one key held", keysym::alt, false, "72" },
        { "Alt, a chord held", keysym::alt, true, "72 74" },
    };
    OpenWindow w (0);
    auto& e = *w.rig.editor;
    auto& state = w.rig.processor->keyboardState;
    click (e, e.keyboard);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        NotesStarted started (state);
        const int held = c.chord ? 2 : 1;
        ASSERT_TRUE (sendHeard (keys, keyA, true));
        if (c.chord)
        {
            ASSERT_TRUE (sendHeard (keys, keyS, true));
        }
        ASSERT_EQ (notesOn (state), held) << "the keys play";

        ASSERT_TRUE (sendHeard (keys, c.modifier, true));
        e.tick();
        EXPECT_EQ (notesOn (state), held) << "pressed, the modifier ends nothing";
        ASSERT_TRUE (sendHeard (keys, keysym::d, true));
        const int withD = notesOn (state);
        ASSERT_TRUE (sendHeard (keys, c.modifier, false));
        e.tick();
        EXPECT_EQ (notesOn (state), withD) << "let go, the modifier ends nothing and starts nothing";
        // d held on repeats, as a held key does: the framework hands the window its state
        // and its press again (the display's test extension sends no repeats). That starts
        // nothing either.
        e.getPeer()->handleKeyUpOrDown (true);
        e.getPeer()->handleKeyPress (juce::KeyPress ('d', juce::ModifierKeys::currentModifiers.withoutMouseButtons(), 'd'));
        EXPECT_EQ (notesOn (state), withD) << "d repeats";
        ASSERT_TRUE (sendHeard (keys, keysym::d, false));
        EXPECT_EQ (notesOn (state), held) << "d let go";

        ASSERT_TRUE (sendHeard (keys, keyA, false));
        EXPECT_EQ (notesOn (state), held - 1) << "a's note ends with its key";
        if (c.chord)
        {
            ASSERT_TRUE (sendHeard (keys, keyS, false));
            EXPECT_EQ (notesOn (state), 0) << "s's note ends with its key";
        }
        e.tick();
        EXPECT_EQ (started.text(), c.started) << "d pressed with the modifier held sounded " << withD - held << " note";
    }
}

// After the window's Alt was let go in another program's window (as alt+Tab leaves it),
// the keys play at once when the desktop makes the window active again: the window's own
// record of the modifiers still holds Alt down, as the last key it was handed left it.
TEST (EditorKeys, TheKeysPlayAtOnceWhenTheWindowIsActiveAgainAfterAltWasLetGoElsewhere)
{
    ComputerKeys keys;
    ASSERT_TRUE (keys.ready()) << "the display server's test extension (libxtst6) is needed";
    auto& desktop = testsupport::DisplayLink::get();
    for (const bool inHost : { false, true })
    {
        SCOPED_TRACE (inHost ? "in a host's window" : "on the desktop");
        OpenWindow w (0, inHost);
        auto& e = *w.rig.editor;
        click (e, e.keyboard);
        const testsupport::OtherProgramWindow other ({ 300, 300, 200, 120 });
        ASSERT_TRUE (sendHeard (keys, keysym::alt, true)) << "Alt goes down in the window";
        desktop.focus (other.window);
        ASSERT_TRUE (waitUntil ([&] { return ! e.keyboard.hasKeyboardFocus (false); })) << "the window heard the keys left";
        ASSERT_EQ (keys.key (keysym::alt, false), other.window) << "Alt is let go in the other program's window";
        ASSERT_TRUE (juce::ModifierKeys::currentModifiers.isAltDown())
            << "the case needs the window's record to hold Alt down still";

        desktop.focus (testsupport::nativeWindowOf (w.window()));
        EXPECT_TRUE (w.playsA (keys)) << "'a' plays at once";

        // And a key the window hands on carries the modifiers as they are.
        struct Heard : juce::KeyListener
        {
            bool keyPressed (const juce::KeyPress& key, juce::Component*) override
            {
                presses.add (key);
                return false;
            }
            juce::Array<juce::KeyPress> presses;
        } heard;
        w.window().addKeyListener (&heard);
        EXPECT_TRUE (testsupport::typeKeys (keys, { keysym::f5 }));
        w.window().removeKeyListener (&heard);
        ASSERT_EQ (heard.presses.size(), 1);
        EXPECT_FALSE (heard.presses[0].getModifiers().isAltDown()) << "F5 reads as Alt+F5";
    }
}

// Every note the window holds ends when the window closes, as a host or the player closes
// it with a key still down or the mouse still on a key of the on-screen keyboard; opened
// again, the window shows no key lit.
TEST (EditorKeys, ANoteHeldWhileTheWindowClosesEnds)
{
    ComputerKeys keys;
    ASSERT_TRUE (keys.ready()) << "the display server's test extension (libxtst6) is needed";
    struct Case
    {
        const char* what;
        bool inHost;
        bool mouse; // a key of the on-screen keyboard held with the mouse, else two computer keys
    };
    const Case cases[] = {
        { "two computer keys held, on the desktop", false, false },
        { "two computer keys held, in a host's window", true, false },
        { "the mouse held on a key, on the desktop", false, true },
        { "the mouse held on a key, in a host's window", true, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        OpenWindow w (0, c.inHost);
        auto& e = *w.rig.editor;
        auto& state = w.rig.processor->keyboardState;
        click (e, e.keyboard);
        ASSERT_TRUE (waitUntil ([&] { return w.window().getPeer()->isFocused(); })) << "the window has the desktop's focus";
        if (c.mouse)
        {
            const auto key = e.keyboard.getRectangleForKey (60);
            const auto at = w.window().getLocalPoint (&e.keyboard, juce::Point<float> (key.getCentreX(), key.getBottom() - 10.0f));
            w.window().getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at,
                                                    juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                                    juce::MouseInputSource::defaultPressure,
                                                    juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
            ASSERT_TRUE (state.isNoteOn (1, 60)) << "the key under the mouse plays";
        }
        else
        {
            ASSERT_TRUE (sendHeard (keys, keyA, true));
            ASSERT_TRUE (sendHeard (keys, keyS, true));
            ASSERT_EQ (notesOnAfterWaitingFor (state, 2), 2) << "the keys play";
        }

        w.rig.editor.reset();
        EXPECT_EQ (notesOn (state), 0) << "the notes ended as the window closed";
        // The releases reach no window that plays now: the host's, or another one.
        juce::Component other;
        if (! c.inHost)
        {
            other.setWantsKeyboardFocus (true);
            other.setBounds (40, 40, 200, 120);
            other.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
            other.setVisible (true);
            ASSERT_TRUE (waitUntil ([&] { other.grabKeyboardFocus(); return other.getPeer()->isFocused(); }));
        }
        auto& stillOpen = c.inHost ? w.window() : other;
        if (c.mouse)
        {
            stillOpen.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, {}, juce::ModifierKeys(),
                                                   juce::MouseInputSource::defaultPressure,
                                                   juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
        }
        else
        {
            EXPECT_TRUE (sendHeard (keys, keyA, false));
            EXPECT_TRUE (sendHeard (keys, keyS, false));
        }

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
            EXPECT_TRUE (waitUntil ([&] { return browser->search.getText() == expected; })) << "typed " << *c;
            EXPECT_TRUE (sendHeard (keys, keysym, false)) << *c;
            expected = browser->search.getText();
        }
    };

    // What Search… in the screen's menu opens.
    e.synthScreen.showBrowser();
    ASSERT_TRUE (waitUntil ([&] { return findChild<sectionscreen::SoundBrowser> (e) != nullptr; })) << "the browser opened";
    browser = findChild<sectionscreen::SoundBrowser> (e);
    // The field has the keys as the call-out opens, and is given them again once it is on
    // the screen: a click in the list before that would lose them to it.
    ASSERT_TRUE (waitUntil ([&] { return browser->search.hasKeyboardFocus (false) && ! browser->focusLater.isTimerRunning(); }));
    type ("zen");
    EXPECT_EQ (browser->search.getText(), "zen");

    click (e, browser->list);
    ASSERT_TRUE (browser->list.hasKeyboardFocus (true)) << "the list has the keys";
    type (" u");
    EXPECT_EQ (browser->search.getText(), "zen u") << "typed in the list";

    // A letter typed with Alt held while the list has the keys is a shortcut, not text:
    // the field is left as it was.
    // (A second click on the list could count as a double-click, which picks and closes.)
    browser->list.grabKeyboardFocus();
    ASSERT_TRUE (browser->list.hasKeyboardFocus (true));
    ASSERT_TRUE (sendHeard (keys, keysym::alt, true));
    ASSERT_TRUE (testsupport::typeKeys (keys, { 0x78 }));
    ASSERT_TRUE (sendHeard (keys, keysym::alt, false));
    EXPECT_EQ (browser->search.getText(), "zen u") << "Alt+x typed nothing";

    // With nothing focused the keys go to the browser's call-out, and the keyboard does
    // not take them while the call-out is open.
    {
        bool keyboardTookThem = true;
        testsupport::AfterFocusMoves moved (nullptr, [&] { keyboardTookThem = e.keyboard.hasKeyboardFocus (false); });
        juce::Component::unfocusAllComponents();
        ASSERT_TRUE (waitUntil ([&] { return moved.done(); }));
        EXPECT_FALSE (keyboardTookThem) << "the keyboard took the keys from the open browser";
    }
    // The first letter, a key of the keyboard, plays nothing either.
    type ("pri");
    EXPECT_EQ (browser->search.getText(), "zen upri") << "typed with nothing focused";
    EXPECT_EQ ((int) browser->rows.size(), 10) << "the list shows the uprights";
    EXPECT_EQ (started.count(), 0) << "no letter played a note";
    e.dismissLaunched();
}

// While the sound browser takes the keys with nothing in it focused (its call-out is
// handed them), what they type goes into its search, and the host's window around the
// plug-in hears neither their presses nor their going down and up: a key the on-screen
// keyboard has no note for first, then one of its own.
TEST (EditorKeys, KeysTheSoundBrowserTakesAreNotPassedOnToTheHost)
{
    ComputerKeys keys;
    ASSERT_TRUE (keys.ready()) << "the display server's test extension (libxtst6) is needed";
    OpenWindow w (0, true);
    auto& e = *w.rig.editor;
    auto& host = *w.host;
    screentest::ItemSet set (20, { "Zen Upright", "Grand" });
    e.synthScreen.getItems = [&set] { return set.items; };
    e.synthScreen.getFavourites = [] { return juce::StringArray(); };
    e.synthScreen.setFavourite = [] (const juce::String&, bool) {};
    click (e, e.keyboard);
    ASSERT_TRUE (waitUntil ([&] { return host.getPeer()->isFocused(); }));

    e.synthScreen.showBrowser();
    sectionscreen::SoundBrowser* browser = nullptr;
    ASSERT_TRUE (waitUntil ([&] { return (browser = findChild<sectionscreen::SoundBrowser> (e)) != nullptr; }));
    ASSERT_TRUE (waitUntil ([&] { return browser->search.hasKeyboardFocus (false) && ! browser->focusLater.isTimerRunning(); }));
    {
        testsupport::AfterFocusMoves moved (nullptr, [] {});
        juce::Component::unfocusAllComponents();
        ASSERT_TRUE (waitUntil ([&] { return moved.done(); }));
    }
    NotesStarted started (w.rig.processor->keyboardState);
    host.heard.clear();
    host.stateChanges = 0;
    // The first key reaches the call-out and the window around it; the search field has
    // the keys from then on.
    for (const auto keysym : { (unsigned long) 'z', keysym::s })
    {
        ASSERT_TRUE (sendHeard (keys, keysym, true));
        ASSERT_TRUE (sendHeard (keys, keysym, false));
    }
    EXPECT_TRUE (waitUntil ([&] { return browser->search.getText() == "zs"; })) << browser->search.getText();
    EXPECT_EQ (started.count(), 0) << "no key played a note";
    EXPECT_EQ (host.heard.size(), 0) << "the host heard a press";
    EXPECT_EQ (host.stateChanges, 0) << "the host heard keys go down or up";
    e.dismissLaunched();
}

// A key the on-screen keyboard plays is used up by the window: the window around it (the
// host's) hears neither its press nor its release. Any other goes on up, as hosts expect
// for their own shortcuts: a key the keyboard has no note for, and one of its keys pressed
// with Ctrl, which is a shortcut and plays nothing.
TEST (EditorKeys, AKeyTheKeyboardPlaysIsUsedAndNotPassedOnToTheHost)
{
    ComputerKeys keys;
    ASSERT_TRUE (keys.ready()) << "the display server's test extension (libxtst6) is needed";
    struct Case
    {
        const char* what;
        unsigned long key;
        bool withCtrl;
        int code;          // the key code of its press
        const char* plays; // the notes it starts
    };
    const Case cases[] = {
        { "a key of the keyboard", keysym::a, false, 'a', "72" },
        { "another key of it", keysym::k, false, 'k', "84" },
        { "a key it does not play", keysym::f5, false, juce::KeyPress::F5Key, "" },
        { "a key of it with Ctrl held", keysym::a, true, 'a', "" },
    };

    OpenWindow w (0, true);
    auto& e = *w.rig.editor;
    auto& host = *w.host;
    // A combo box holds the focus, as after a click on it: the keys reach the window from it.
    ASSERT_TRUE (waitUntil ([&] { e.vibType.box.grabKeyboardFocus();
                                  return e.vibType.box.hasKeyboardFocus (true) && host.getPeer()->isFocused(); }));
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const bool used = *c.plays != 0;
        NotesStarted started (w.rig.processor->keyboardState);
        host.heard.clear();
        host.stateChanges = 0;
        if (c.withCtrl)
        {
            ASSERT_TRUE (sendHeard (keys, keysym::ctrl, true));
        }
        ASSERT_TRUE (sendHeard (keys, c.key, true));
        ASSERT_TRUE (sendHeard (keys, c.key, false));
        if (c.withCtrl)
        {
            ASSERT_TRUE (sendHeard (keys, keysym::ctrl, false));
        }
        EXPECT_EQ (started.text(), c.plays);
        const bool hostHeardThePress = std::any_of (host.heard.begin(), host.heard.end(),
                                                    [&c] (const juce::KeyPress& k) { return k.getKeyCode() == c.code; });
        EXPECT_EQ (hostHeardThePress, ! used);
        EXPECT_EQ (host.stateChanges, used ? 0 : 2) << "the host hears the key go down and up";
    }
}
