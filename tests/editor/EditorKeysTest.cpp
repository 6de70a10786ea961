// The computer's keys play the on-screen keyboard whatever was clicked last in the window,
// and type into a text box while it is open: real key presses through the display server.
#include "EditorRig.h"

#include "panel/PerformanceWheels.h"
#include "panel/hw/HwButton.h"
#include "panel/hw/HwSliders.h"
#include "panel/stage/VavovPanel.h"
#include "panel/strips/DroneStrip.h"
#include "support/FindChild.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#if JUCE_LINUX
 #include <dlfcn.h>
#endif

using testsupport::findChild;

namespace
{
// Presses and releases keys as a keyboard does: through the display server's test
// extension, to whichever window has the keyboard focus there.
class ComputerKeys
{
public:
    ComputerKeys()
    {
#if JUCE_LINUX
        auto* x11 = dlopen ("libX11.so.6", RTLD_LAZY);
        auto* xtst = dlopen ("libXtst.so.6", RTLD_LAZY);
        if (x11 == nullptr || xtst == nullptr)
            return;
        auto open = reinterpret_cast<void* (*) (const char*)> (dlsym (x11, "XOpenDisplay"));
        toCode = reinterpret_cast<unsigned char (*) (void*, unsigned long)> (dlsym (x11, "XKeysymToKeycode"));
        flush = reinterpret_cast<int (*) (void*)> (dlsym (x11, "XFlush"));
        fake = reinterpret_cast<int (*) (void*, unsigned, int, unsigned long)> (dlsym (xtst, "XTestFakeKeyEvent"));
        if (open != nullptr && toCode != nullptr && flush != nullptr && fake != nullptr)
            display = open (nullptr);
#endif
    }

    bool ready() const { return display != nullptr; }

    // A key by its X key symbol ('a' is 0x61), down or up; the window
    // hears of it on a later message.
    void key (unsigned long keysym, bool down)
    {
        fake (display, toCode (display, keysym), down ? 1 : 0, 0);
        flush (display);
    }

private:
    void* display = nullptr;
    unsigned char (*toCode) (void*, unsigned long) = nullptr;
    int (*flush) (void*) = nullptr;
    int (*fake) (void*, unsigned, int, unsigned long) = nullptr;
};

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
    testsupport::pumpMessages (60);
    juce::PopupMenu::dismissAllActiveMenus();
    testsupport::pumpMessages (60);
}

int notesOn (const juce::MidiKeyboardState& state)
{
    int on = 0;
    for (int channel = 1; channel <= 16; ++channel)
        for (int note = 0; note < 128; ++note)
            on += state.isNoteOn (channel, note) ? 1 : 0;
    return on;
}

// The notes on once `count` of them are, or after a second and a half of messages.
int notesOnAfterWaitingFor (const juce::MidiKeyboardState& state, int count)
{
    for (int i = 0; i < 75 && notesOn (state) != count; ++i)
        testsupport::pumpMessages (20);
    return notesOn (state);
}

struct OpenWindow
{
    explicit OpenWindow (int skin) : rig (skin)
    {
        testsupport::tolerateMissingWindowManager();
        rig.editor->seams = UiSeams::framework();
        rig.editor->shareSeams();
        rig.editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        rig.editor->setVisible (true);
        testsupport::pumpMessages (200);
    }
    ~OpenWindow() { rig.editor.reset(); }

    // 'a' pressed and released: whether it sounded while down and stopped on release.
    ::testing::AssertionResult playsA (ComputerKeys& keys)
    {
        auto& state = rig.processor->keyboardState;
        if (notesOn (state) != 0)
            return ::testing::AssertionFailure() << "a note was on before";
        keys.key (keyA, true);
        const int down = notesOnAfterWaitingFor (state, 1);
        keys.key (keyA, false);
        const int up = notesOnAfterWaitingFor (state, 0);
        if (down != 1 || up != 0)
            return ::testing::AssertionFailure() << down << " notes with the key down, " << up << " after";
        return ::testing::AssertionSuccess();
    }

    editortest::Rig rig;
};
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
        testsupport::pumpMessages (200);
        auto* box = findChild<juce::CallOutBox> (e);
        ASSERT_NE (box, nullptr);
        auto* inner = findChild<juce::ComboBox> (*box);
        ASSERT_NE (inner, nullptr);
        click (e, *inner);
        EXPECT_TRUE (w.playsA (keys)) << "after a click on a combo box of the effects editor";
        e.dismissLaunched();
        testsupport::pumpMessages (200);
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
    testsupport::pumpMessages (60);
    auto* typing = value->getCurrentTextEditor();
    ASSERT_NE (typing, nullptr);
    ASSERT_TRUE (typing->hasKeyboardFocus (true));
    int sounded = 0;
    for (const auto& [keysym, down] : { std::pair { keyA, true }, { keyS, true }, { keyA, false }, { keyS, false } })
    {
        keys.key (keysym, down);
        for (int i = 0; i < 10; ++i)
        {
            testsupport::pumpMessages (20);
            sounded = juce::jmax (sounded, notesOn (state));
        }
    }
    EXPECT_EQ (sounded, 0) << "typing into the knob's value plays nothing";
    EXPECT_TRUE (typing->getText().endsWith ("as")) << typing->getText();

    // Closed as Escape or a click elsewhere closes it.
    value->hideEditor (true);
    testsupport::pumpMessages (60);
    ASSERT_EQ (value->getCurrentTextEditor(), nullptr);
    EXPECT_TRUE (w.playsA (keys)) << "closed, the keys play again";
}
