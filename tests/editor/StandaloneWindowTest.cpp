// The Standalone app's own window, opened for real: it scales the flat window to fit a
// small display and keeps the panel at 1:1, and the computer keys play from the start.
#include "editor/CorradoEditor.h"
#include "editor/ScalingWindow.h"
#include "editor/StandaloneSettings.h"
#include "panel/UiSeams.h"
#include "processor/PluginProcessor.h"
#include "support/ComputerKeys.h"
#include "support/FindChild.h"
#include "support/FullDisk.h"
#include "support/MessagePump.h"
#include "support/TempHome.h"
#include "support/WindowManager.h"

#include <gtest/gtest.h>

using testsupport::waitFor;
using testsupport::waitUntil;
namespace keysym = testsupport::keysym;

// The app itself, as its executable makes it.
juce::JUCEApplicationBase* juce_CreateApplication();

namespace
{
using testsupport::playsA;

// The app's window over its own settings file, as the app opens it: in a fresh home, or
// in the home of an earlier run (a restart).
struct AppWindow
{
    AppWindow() : AppWindow (nullptr) {}
    explicit AppWindow (std::shared_ptr<testsupport::TempHome> earlier)
        : home (earlier != nullptr ? std::move (earlier) : std::make_shared<testsupport::TempHome>())
    {
        testsupport::tolerateMissingWindowManager();
        CorradoLookAndFeel::setSkin (0);
        settings = standalonesettings::open ("Tavolin");
        window = std::make_unique<ScalingWindow> ("Tavolin", settings.get());
    }
    // As the app quits: the window keeps its place in the settings, which are then written.
    ~AppWindow()
    {
        // A box a failed check left open goes before the window whose parts it shows.
        juce::PopupMenu::dismissAllActiveMenus();
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        waitUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; });
        window.reset();
        if (settings != nullptr)
            settings->saveIfNeeded();
        settings.reset();
        CorradoLookAndFeel::setSkin (0);
    }

    CorradoEditor* editor() const
    {
        auto* processor = window->getAudioProcessor();
        return dynamic_cast<CorradoEditor*> (processor != nullptr ? processor->getActiveEditor() : nullptr);
    }
    CorradoProcessor& processor() const { return *dynamic_cast<CorradoProcessor*> (window->getAudioProcessor()); }

    std::shared_ptr<testsupport::TempHome> home;
    std::unique_ptr<tvlsettings::SettingsFile> settings;
    std::unique_ptr<ScalingWindow> window;
};

// The window holds the keys, at the desktop and within: on a later message than the one
// that gave them, so the test waits for it, and until the window has heard of every event
// the display sent it meanwhile (the desktop's word that it has the focus among them, which
// gives the framework's focus to the window again).
bool hasTheKeys (const AppWindow& app)
{
    const auto holds = [&] { return app.window->getPeer() != nullptr && app.window->getPeer()->isFocused()
                                    && app.editor()->keyboard.hasKeyboardFocus (false); };
    return waitUntil (holds) && testsupport::eventsHandled() && holds();
}

// Opens the app's window with the real pointer resting off it and its menus (a menu follows
// the pointer to the entry under it): whether the keys are then the keyboard's.
bool openedWithTheKeys (AppWindow& app, testsupport::ComputerKeys& keys)
{
    app.window->open();
    if (! waitUntil ([&] { return app.window->isShowing() && app.editor() != nullptr; }))
        return false;
    const auto screen = juce::Desktop::getInstance().getDisplays().getTotalBounds (false);
    keys.movePointer (screen.getRight() - 1, screen.getBottom() - 1);
    return hasTheKeys (app);
}

// A pointer event on a component at a local position, the button held since downAt.
juce::MouseEvent pointerAt (juce::Component& c, juce::Point<float> at, juce::Point<float> downAt)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at,
                             juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &c, &c, now, downAt, now, 1, at != downAt);
}

// The editor's own corner (the panel's), while it has one.
juce::Component* editorCorner (const AppWindow& app)
{
    for (auto* child : app.editor()->getChildren())
        if (dynamic_cast<juce::ResizableCornerComponent*> (child) != nullptr && child->isVisible())
            return child;
    return nullptr;
}

// What the pointer takes at the window's bottom-right corner to resize it: the window's own
// border, else the editor's corner; none where the window has a fixed size.
juce::Component* resizeHandle (const AppWindow& app)
{
    for (auto* child : app.window->getChildren())
        if ((dynamic_cast<juce::ResizableBorderComponent*> (child) != nullptr
             || dynamic_cast<juce::ResizableCornerComponent*> (child) != nullptr)
            && child->isVisible())
            return child;
    return editorCorner (app);
}

// Drags the bottom-right corner by so many screen pixels, as the pointer would.
void dragCorner (juce::Component& handle, juce::Point<int> by)
{
    const juce::Point<float> from ((float) handle.getWidth() - 2.0f, (float) handle.getHeight() - 2.0f);
    const auto to = handle.getLocalPoint (nullptr, handle.localPointToGlobal (from) + by.toFloat());
    handle.mouseDown (pointerAt (handle, from, from));
    handle.mouseDrag (pointerAt (handle, (from + to) / 2.0f, from));
    handle.mouseDrag (pointerAt (handle, to, from));
    handle.mouseUp (pointerAt (handle, to, from));
}

// The editor fills the window but for its title bar and borders, and the window lies on the
// display; a flat skin is drawn as large as fits, the panel at 1:1.
::testing::AssertionResult filledAndOnScreen (const AppWindow& app, juce::Rectangle<int> userArea)
{
    auto& window = *app.window;
    auto* editor = app.editor();
    if (editor == nullptr)
        return ::testing::AssertionFailure() << "no editor";
    const auto inside = window.getContentComponentBorder().subtractedFrom (window.getLocalBounds());
    const auto shown = window.getLocalArea (editor, editor->getLocalBounds());
    const auto off = juce::jmax (std::abs (shown.getX() - inside.getX()), std::abs (shown.getY() - inside.getY()),
                                 std::abs (shown.getRight() - inside.getRight()),
                                 std::abs (shown.getBottom() - inside.getBottom()));
    if (off > 1)
        return ::testing::AssertionFailure() << "the editor is drawn at " << shown.toString() << " in a window of "
                                             << window.getBounds().toString() << " whose inside is " << inside.toString();
    if (! userArea.contains (window.getScreenBounds()))
        return ::testing::AssertionFailure() << window.getScreenBounds().toString() << " lies outside " << userArea.toString();
    const auto scale = editor->getTransform().mat00;
    if (editor->panel != nullptr && std::abs (scale - 1.0f) > 1.0e-6f)
        return ::testing::AssertionFailure() << "the panel is drawn at a scale of " << scale;
    if (editor->panel == nullptr && ! ((float) editor->getHeight() * scale > (float) userArea.getHeight() - 80.0f))
        return ::testing::AssertionFailure() << "the flat window is drawn at a scale of " << scale << ", smaller than fits";
    return ::testing::AssertionSuccess();
}
} // namespace

// The window takes the keys as it opens, and again when a notice it showed is closed; no
// click into it is needed. The pointer stays off the window, where the display server
// would hand it the keys of its own accord.
TEST (StandaloneWindow, TheComputerKeysPlayFromTheStartAndAfterANotice)
{
    testsupport::ComputerKeys keys;
    ASSERT_TRUE (keys.ready()) << "the display server's test extension (libxtst6) is needed";
    AppWindow app;
    app.window->open();
    ASSERT_TRUE (waitUntil ([&] { return app.window->isShowing() && app.editor() != nullptr; }));
    const auto area = app.window->getScreenBounds();
    const auto screen = juce::Desktop::getInstance().getDisplays().getTotalBounds (false);
    // The corner of the screen farthest from the window.
    keys.movePointer (area.getCentreX() < screen.getCentreX() ? screen.getRight() - 1 : screen.getX(),
                      area.getCentreY() < screen.getCentreY() ? screen.getBottom() - 1 : screen.getY());
    auto& state = app.processor().keyboardState;
    EXPECT_TRUE (hasTheKeys (app)) << "a fresh window";
    EXPECT_TRUE (playsA (keys, state, *app.window)) << "a fresh window";

    // A notice of the window, as one at start-up, closed with its button.
    juce::AlertWindow::showAsync (uiseams::warningBox ("Notice", "Something to say", app.editor()), nullptr);
    juce::AlertWindow* notice = nullptr;
    ASSERT_TRUE (waitUntil ([&]
    {
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents() && notice == nullptr; ++i)
            notice = dynamic_cast<juce::AlertWindow*> (juce::Desktop::getInstance().getComponent (i));
        return notice != nullptr && notice->hasKeyboardFocus (true);
    })) << "the notice opened and took the keys";
    juce::Component::SafePointer<juce::AlertWindow> open (notice);
    auto* ok = testsupport::findChild<juce::TextButton> (*notice);
    ASSERT_NE (ok, nullptr);
    ok->triggerClick();
    ASSERT_TRUE (waitUntil ([&] { return open == nullptr; })) << "the notice closed";
    EXPECT_TRUE (hasTheKeys (app)) << "after the notice closed";
    EXPECT_TRUE (playsA (keys, state, *app.window)) << "after the notice closed";
}

// The tests of a laptop's 1366 x 768 display, which CTest runs under a display of that size
// of its own; under any other display they skip.
class StandaloneWindowSmallDisplay : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto screen = juce::Desktop::getInstance().getDisplays().getTotalBounds (false);
        if (screen.getWidth() != 1366 || screen.getHeight() != 768)
        {
            // Its own run sets this, so there it cannot pass unseen.
            ASSERT_FALSE (juce::SystemStats::getEnvironmentVariable ("TAVOLIN_SMALL_DISPLAY", {}).isNotEmpty())
                << "the display is " << screen.toString() << ", not 1366 x 768";
            GTEST_SKIP() << "runs under a 1366 x 768 display of its own (the display is " << screen.toString() << ")";
        }
    }
};

// On a 1366 x 768 display (a laptop's) the flat window is drawn smaller, so that all of it
// fits the display, in each flat skin and after a switch between them; the panel keeps its
// size. CTest runs this under a display of that size of its own.
TEST_F (StandaloneWindowSmallDisplay, ScalesTheFlatWindowToFitAndKeepsThePanelAtOneToOne)
{
    AppWindow app;
    app.window->open();
    ASSERT_TRUE (waitUntil ([&] { return app.window->isShowing() && app.editor() != nullptr; }));
    const auto userArea = juce::Desktop::getInstance().getDisplays().getDisplayForRect (app.window->getScreenBounds())->userArea;

    struct Case
    {
        const char* what;
        int skin;
        bool scaled; // drawn smaller than 1:1, else at 1:1
    };
    const Case cases[] = {
        { "the first flat skin, as it opens", 0, true },
        { "the second flat skin", 1, true },
        { "the panel", 2, false },
        { "back to the first flat skin", 0, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto& editor = *app.editor();
        if (CorradoLookAndFeel::currentSkin != c.skin)
            editor.chooseSkin (c.skin);
        // The window mode follows the skin on a later message, and the window its size.
        ASSERT_TRUE (waitUntil ([&] { return (editor.panel != nullptr) == (c.skin == 2); }));
        const auto fits = [&] { return userArea.contains (app.window->getScreenBounds()); };
        const auto scale = [&] { return editor.getTransform().mat00; };
        EXPECT_TRUE (waitUntil ([&] { return c.scaled ? fits() && scale() < 0.999f : scale() == 1.0f; }));
        const auto& shown = editor;
        if (c.scaled)
        {
            EXPECT_LT (scale(), 0.999f);
            EXPECT_TRUE (fits())
                << app.window->getScreenBounds().toString() << " in " << userArea.toString();
            // Drawn as large as fits: the editor fills the window's height, less its title bar.
            EXPECT_GT ((float) shown.getHeight() * scale(), (float) userArea.getHeight() - 80.0f);
        }
        else
        {
            EXPECT_FLOAT_EQ (scale(), 1.0f);
        }
    }
}

// Resizes after skin switches and restarts, on a 1366 x 768 display: the editor fills the
// window and the window stays on the display at every step. (A window that opened in the
// panel skin kept the panel's resizable border in a flat skin, where a drag made it the
// flat editor's unscaled size, taller than the display, and drew the editor at a quarter
// of it.) The flat skins keep their size; the panel follows the corner in every session.
TEST_F (StandaloneWindowSmallDisplay, AResizeAfterSkinsAndRestartsKeepsTheEditorFillingTheWindow)
{
    enum class Do
    {
        skin,               // choose the skin
        dragTo,             // drag the corner until the window has the size, where it can be resized
        dragBy,             // drag the corner by so many pixels, where it can be resized
        dragEditorCornerBy, // drag the editor's own corner (the panel's) by so many pixels
        askSize,            // ask the window's size rule for its bounds grown by so many pixels,
                            // as the framework and a desktop's own resize do
        restart             // quit and start again
    };
    struct Step
    {
        const char* what;
        Do action;
        int skin;
        juce::Point<int> to;
    };
    const Step steps[] = {
        { "the panel", Do::skin, 2, {} },
        { "the panel dragged to 1128 x 394", Do::dragTo, 2, { 1128, 394 } },
        { "restarted in the panel", Do::restart, 2, {} },
        { "Dark after the restart", Do::skin, 0, {} },
        { "Dark dragged by -200, -150", Do::dragBy, 0, { -200, -150 } },
        { "Dark asked for a size 200, 150 larger", Do::askSize, 0, { 200, 150 } },
        { "the panel again", Do::skin, 2, {} },
        { "the panel dragged by -200, -150", Do::dragBy, 2, { -200, -150 } },
        { "Vavov Red", Do::skin, 1, {} },
        { "restarted in Vavov Red", Do::restart, 1, {} },
        { "Vavov Red dragged by 100, 100", Do::dragBy, 1, { 100, 100 } },
        { "the panel after that restart", Do::skin, 2, {} },
        { "the panel dragged by -300, -100", Do::dragBy, 2, { -300, -100 } },
        { "the panel dragged past the display's edge", Do::dragBy, 2, { 600, 200 } },
        { "the panel's own corner dragged past the display's edge", Do::dragEditorCornerBy, 2, { 600, 200 } },
        { "from there its window dragged by -200, -60", Do::dragBy, 2, { -200, -60 } },
        { "Dark from there", Do::skin, 0, {} },
        { "restarted in Dark", Do::restart, 0, {} },
        { "the panel from Dark", Do::skin, 2, {} },
        { "the panel dragged by -250, -60", Do::dragBy, 2, { -250, -60 } },
        { "the panel asked for a size 100, 0 larger", Do::askSize, 2, { 100, 0 } },
    };

    auto app = std::make_unique<AppWindow>();
    const auto opened = [&]
    {
        app->window->open();
        return waitUntil ([&] { return app->window->isShowing() && app->editor() != nullptr; });
    };
    ASSERT_TRUE (opened());
    const auto userArea = juce::Desktop::getInstance().getDisplays().getDisplayForRect (app->window->getScreenBounds())->userArea;
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        const bool panel = step.skin == 2;
        switch (step.action)
        {
            case Do::skin:
                app->editor()->chooseSkin (step.skin);
                break;
            case Do::restart:
            {
                const auto home = app->home;
                app.reset();
                app = std::make_unique<AppWindow> (home);
                ASSERT_TRUE (opened());
                break;
            }
            case Do::dragEditorCornerBy:
            {
                auto* corner = editorCorner (*app);
                ASSERT_NE (corner, nullptr);
                dragCorner (*corner, step.to);
                break;
            }
            case Do::askSize:
            {
                const auto before = app->window->getBounds();
                app->window->setBoundsConstrained (before.withSize (before.getWidth() + step.to.x, before.getHeight() + step.to.y));
                if (! panel)
                {
                    EXPECT_EQ (app->window->getBounds(), before) << "the flat window has a fixed size";
                }
                break;
            }
            case Do::dragTo:
            case Do::dragBy:
            {
                auto* handle = resizeHandle (*app);
                if (! panel)
                {
                    EXPECT_EQ (handle, nullptr) << "the flat window has a fixed size";
                    if (handle == nullptr)
                        break;
                }
                ASSERT_NE (handle, nullptr) << "the panel can be resized";
                const auto before = app->window->getBounds();
                const auto by = step.action == Do::dragBy ? step.to
                                                          : step.to - juce::Point<int> (before.getWidth(), before.getHeight());
                dragCorner (*handle, by);
                const auto after = app->window->getBounds();
                if (step.to.x < 500)
                {
                    // Where the display leaves room, the corner ends where it was dragged to, in
                    // one direction at least (the other keeps the panel's aspect).
                    EXPECT_LE (juce::jmin (std::abs (after.getRight() - (before.getRight() + by.x)),
                                           std::abs (after.getBottom() - (before.getBottom() + by.y))), 3)
                        << "the panel follows the corner from " << before.toString() << " to " << after.toString();
                }
                else
                {
                    EXPECT_NE (after, before) << "the panel follows the corner";
                }
                break;
            }
        }
        ASSERT_EQ (CorradoLookAndFeel::currentSkin, step.skin);
        // The window mode follows the skin on a later message, and the window its size.
        ASSERT_TRUE (waitUntil ([&] { return (app->editor()->panel != nullptr) == panel; }));
        waitUntil ([&] { return (bool) filledAndOnScreen (*app, userArea); });
        EXPECT_TRUE (filledAndOnScreen (*app, userArea));
        const auto bounds = app->window->getScreenBounds();
        if (step.action == Do::dragTo)
        {
            EXPECT_NEAR (bounds.getWidth(), step.to.x, 4) << bounds.toString();
        }
        if ((step.action == Do::dragBy || step.action == Do::dragEditorCornerBy) && panel && step.to.x > 500)
        {
            // Stopped at the display's edge (to within the rounding of the aspect ratio).
            EXPECT_LE (juce::jmin (userArea.getRight() - bounds.getRight(), userArea.getBottom() - bounds.getBottom()), 4)
                << bounds.toString() << " in " << userArea.toString();
        }
    }
}

// Wherever a box, a menu or a dialog that the window opened closes, the keys play again at
// once, with no click into the window: a knob's value box closed with Return or Escape,
// the title bar's Options menu closed with Escape, and the Audio/MIDI Settings dialog.
TEST (StandaloneWindow, TheComputerKeysPlayAgainOnceABoxAMenuOrADialogCloses)
{
    testsupport::ComputerKeys keys;
    ASSERT_TRUE (keys.ready()) << "the display server's test extension (libxtst6) is needed";
    using keysym::minus, keysym::six, keysym::returnKey, keysym::escape;
    enum class Opens { valueBox, optionsMenu, settingsDialog };
    struct Case
    {
        const char* what;
        Opens opens;
        std::initializer_list<unsigned long> typed; // then closed with this
    };
    const Case cases[] = {
        { "the master volume's value box, -6 and Return", Opens::valueBox, { minus, six, returnKey } },
        { "the master volume's value box, Escape", Opens::valueBox, { escape } },
        { "the Options menu, Escape", Opens::optionsMenu, { escape } },
        { "the Audio/MIDI Settings dialog, Escape", Opens::settingsDialog, { escape } },
    };
    AppWindow app;
    ASSERT_TRUE (openedWithTheKeys (app, keys));
    auto& state = app.processor().keyboardState;
    auto& editor = *app.editor();
    const auto modals = [] { return juce::ModalComponentManager::getInstance()->getNumModalComponents(); };
    // The last key closes what it was typed into, as it goes down. Its release goes wherever
    // the desktop's focus is by then: to no window at all once a dialog has gone with it.
    const auto typeAndClose = [&keys] (std::initializer_list<unsigned long> typed) -> ::testing::AssertionResult
    {
        const std::vector<unsigned long> all (typed);
        for (size_t i = 0; i + 1 < all.size(); ++i)
            if (auto heard = testsupport::typeKeys (keys, { all[i] }); ! heard)
                return heard;
        if (auto heard = testsupport::sendHeard (keys, all.back(), true); ! heard)
            return heard;
        keys.key (all.back(), false);
        return ::testing::AssertionSuccess();
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        if (c.opens == Opens::valueBox)
        {
            auto* value = testsupport::findChild<juce::Label> (editor.volume.slider);
            ASSERT_NE (value, nullptr);
            testsupport::clickThrough (*app.window, *value);
            ASSERT_TRUE (waitUntil ([&] { return value->getCurrentTextEditor() != nullptr
                                               && value->getCurrentTextEditor()->hasKeyboardFocus (false); }));
            EXPECT_TRUE (typeAndClose (c.typed));
            EXPECT_TRUE (waitUntil ([&] { return value->getCurrentTextEditor() == nullptr; })) << "the box closed";
        }
        else
        {
            auto& desktop = juce::Desktop::getInstance();
            const int windows = desktop.getNumComponents();
            if (c.opens == Opens::optionsMenu)
            {
                auto* options = testsupport::findChild<juce::TextButton> (*app.window);
                ASSERT_NE (options, nullptr);
                ASSERT_EQ (options->getButtonText(), "Options");
                testsupport::clickThrough (*app.window, *options);
            }
            else
            {
                app.window->pluginHolder->showAudioSettingsDialog();
            }
            ASSERT_TRUE (waitUntil ([&] { return modals() > 0 && desktop.getNumComponents() > windows; })) << "it opened";
            // The menu takes the keys that reach the window; the dialog takes the desktop's focus.
            auto* opened = desktop.getComponent (desktop.getNumComponents() - 1);
            ASSERT_TRUE (waitUntil ([&] { return opened->isShowing() && opened->getPeer() != nullptr
                                               && (c.opens == Opens::optionsMenu || opened->getPeer()->isFocused()); }));
            EXPECT_TRUE (typeAndClose (c.typed));
            EXPECT_TRUE (waitUntil ([&] { return modals() == 0; })) << "it closed";
        }
        EXPECT_TRUE (playsA (keys, state, *app.window));
    }
}

// The window takes the keys for the keyboard only where they would play nothing: a control
// of the window that holds them keeps them, and while a notice is still open the keys stay
// with it when another notice closes.
TEST (StandaloneWindow, TheWindowLeavesTheKeysWhereAControlOrANoticeHoldsThem)
{
    testsupport::ComputerKeys keys;
    ASSERT_TRUE (keys.ready()) << "the display server's test extension (libxtst6) is needed";
    AppWindow app;
    ASSERT_TRUE (openedWithTheKeys (app, keys));
    auto& editor = *app.editor();

    // A layer key clicked last holds the keys: what would give them to the keyboard (the
    // desktop making the window active, a notice closing) leaves them there.
    auto& layerKey = editor.layerKeys[1][0];
    {
        bool keptThen = false;
        testsupport::AfterFocusMoves moved (&layerKey, [&] { keptThen = layerKey.hasKeyboardFocus (false); });
        testsupport::clickThrough (*app.window, layerKey);
        ASSERT_TRUE (waitUntil ([&] { return moved.done(); })) << "the click gave the layer key the keys";
        EXPECT_TRUE (keptThen) << "the layer key kept the keys once the window heard they moved";
    }
    app.window->takeKeys();
    EXPECT_TRUE (layerKey.hasKeyboardFocus (false)) << "the layer key kept the keys";

    // Two notices; the second one closes while the first is open.
    auto& desktop = juce::Desktop::getInstance();
    const auto openNotice = [&] (const char* text) -> juce::AlertWindow*
    {
        const int windows = desktop.getNumComponents();
        juce::AlertWindow::showAsync (uiseams::warningBox ("Notice", text, &editor), nullptr);
        juce::AlertWindow* notice = nullptr;
        waitUntil ([&]
        {
            for (int i = windows; i < desktop.getNumComponents() && notice == nullptr; ++i)
                notice = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i));
            return notice != nullptr && notice->hasKeyboardFocus (true);
        });
        return notice;
    };
    auto* first = openNotice ("The first");
    ASSERT_NE (first, nullptr);
    auto* second = openNotice ("The second");
    ASSERT_NE (second, nullptr);
    juce::Component::SafePointer<juce::AlertWindow> firstOpen (first), secondOpen (second);
    bool keyboardTookThem = true;
    testsupport::AfterFocusMoves moved (nullptr, [&] { keyboardTookThem = editor.keyboard.hasKeyboardFocus (false); });
    testsupport::findChild<juce::TextButton> (*second)->triggerClick();
    ASSERT_TRUE (waitUntil ([&] { return secondOpen == nullptr && moved.done(); })) << "the second notice closed";
    EXPECT_FALSE (keyboardTookThem) << "the keyboard took the keys while the first notice was open";
    ASSERT_NE (firstOpen, nullptr);
    testsupport::findChild<juce::TextButton> (*firstOpen)->triggerClick();
    ASSERT_TRUE (waitUntil ([&] { return firstOpen == nullptr; })) << "the first notice closed";
    EXPECT_TRUE (playsA (keys, app.processor().keyboardState, *app.window)) << "with both closed, the keys play";
}

// A key held while the title bar's Options menu opens with the mouse sounds on with the
// menu open, and its release ends it there.
TEST (StandaloneWindow, AKeyHeldWhileTheOptionsMenuOpensSoundsUntilItIsLetGo)
{
    testsupport::ComputerKeys keys;
    ASSERT_TRUE (keys.ready()) << "the display server's test extension (libxtst6) is needed";
    constexpr unsigned long keyA = keysym::a;
    AppWindow app;
    ASSERT_TRUE (openedWithTheKeys (app, keys));
    auto& state = app.processor().keyboardState;
    ASSERT_TRUE (testsupport::sendHeard (keys, keyA, true));
    ASSERT_EQ (testsupport::notesOnAfterWaitingFor (state, 1), 1) << "the key plays";

    auto& desktop = juce::Desktop::getInstance();
    const int windows = desktop.getNumComponents();
    auto* options = testsupport::findChild<juce::TextButton> (*app.window);
    ASSERT_NE (options, nullptr);
    testsupport::clickThrough (*app.window, *options);
    ASSERT_TRUE (waitUntil ([&] { return desktop.getNumComponents() > windows && desktop.getComponent (windows)->isShowing(); }))
        << "the menu opened";
    // Once the focus moves have been told.
    bool notesThen = false;
    juce::MessageManager::callAsync ([&] { notesThen = true; });
    ASSERT_TRUE (waitUntil ([&] { return notesThen; }));
    // The window's 33 ms check looks at the keys with the menu open.
    app.editor()->tick();
    EXPECT_EQ (testsupport::notesOn (state), 1) << "the note sounds on with the menu open";
    ASSERT_TRUE (testsupport::sendHeard (keys, keyA, false));
    EXPECT_EQ (testsupport::notesOnAfterWaitingFor (state, 0), 0) << "its release ends it";
    EXPECT_GT (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0) << "the menu is still open";
    juce::PopupMenu::dismissAllActiveMenus();
    ASSERT_TRUE (waitUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }));
    EXPECT_TRUE (playsA (keys, state, *app.window)) << "nothing is left on, and the keys play";
}

// Tab and Shift+Tab move the keyboard focus among the controls of the window, never to the
// title bar's Options button, where the keys would play nothing: at each stop they play.
TEST (StandaloneWindow, TabMovesTheFocusAmongTheControlsAndTheKeysPlayAtEachStop)
{
    testsupport::ComputerKeys keys;
    ASSERT_TRUE (keys.ready()) << "the display server's test extension (libxtst6) is needed";
    AppWindow app;
    ASSERT_TRUE (openedWithTheKeys (app, keys));
    auto& state = app.processor().keyboardState;
    for (const bool back : { false, true })
    {
        SCOPED_TRACE (back ? "Shift+Tab" : "Tab");
        for (int stop = 0; stop < 3; ++stop)
        {
            auto* before = juce::Component::getCurrentlyFocusedComponent();
            if (back)
            {
                ASSERT_TRUE (testsupport::sendHeard (keys, keysym::shift, true));
            }
            ASSERT_TRUE (testsupport::typeKeys (keys, { keysym::tab }));
            if (back)
            {
                ASSERT_TRUE (testsupport::sendHeard (keys, keysym::shift, false));
            }
            EXPECT_NE (juce::Component::getCurrentlyFocusedComponent(), before) << "the focus moved";
            EXPECT_TRUE (playsA (keys, state, *app.window)) << "at stop " << stop;
        }
        app.editor()->keyboard.grabKeyboardFocus();
    }
}

// A drag of the top edge or of a top corner of the panel's window keeps its bottom edge
// where it was, and a drag of a left corner its right edge, where the size rule gives the
// window another size than the pointer asked for (the smallest size, the panel's aspect).
TEST (StandaloneWindow, ADragOfTheTopOrALeftEdgeKeepsTheEdgeAcrossWhereItWas)
{
    struct Case
    {
        const char* what;
        juce::Point<float> at; // where the drag starts, as a share of the window's width and height
        juce::Point<int> by;
        bool keepsBottom, keepsRight;
    };
    const Case cases[] = {
        { "the top edge down past the smallest size", { 0.5f, 0.0f }, { 0, 150 }, true, false },
        { "the top-right corner mostly up", { 1.0f, 0.0f }, { 6, -120 }, true, false },
        { "the top-left corner mostly up", { 0.0f, 0.0f }, { -6, -120 }, true, true },
        { "the top-left corner mostly left", { 0.0f, 0.0f }, { -200, -6 }, true, true },
        { "the bottom-left corner mostly left", { 0.0f, 1.0f }, { -200, 6 }, false, true },
    };
    AppWindow app;
    app.window->open();
    ASSERT_TRUE (waitUntil ([&] { return app.window->isShowing() && app.editor() != nullptr; }));
    app.editor()->chooseSkin (2);
    ASSERT_TRUE (waitUntil ([&] { return app.editor()->panel != nullptr && app.window->isResizable(); }));
    juce::ResizableBorderComponent* border = nullptr;
    ASSERT_TRUE (waitUntil ([&] { return (border = testsupport::findChild<juce::ResizableBorderComponent> (*app.window)) != nullptr; }));
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // From a middling size in the middle of the display, where every drag has room.
        const auto userArea = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
        app.window->setBoundsConstrained (juce::Rectangle<int> (1100, 400).withCentre (userArea.getCentre()));
        const auto before = app.window->getBounds();
        const juce::Point<float> from (juce::jlimit (1.0f, (float) border->getWidth() - 2.0f, c.at.x * (float) border->getWidth()),
                                       juce::jlimit (1.0f, (float) border->getHeight() - 2.0f, c.at.y * (float) border->getHeight()));
        const auto to = from + c.by.toFloat();
        auto& handle = static_cast<juce::Component&> (*border);
        handle.mouseDown (pointerAt (handle, from, from));
        handle.mouseDrag (pointerAt (handle, to, from));
        handle.mouseUp (pointerAt (handle, to, from));
        const auto after = app.window->getBounds();
        EXPECT_NE (after, before) << "the window follows the drag";
        if (c.keepsBottom)
        {
            EXPECT_EQ (after.getBottom(), before.getBottom()) << before.toString() << " to " << after.toString();
        }
        if (c.keepsRight)
        {
            EXPECT_EQ (after.getRight(), before.getRight()) << before.toString() << " to " << after.toString();
        }
    }
}

// Under a window manager: Alt goes down in the window, the desktop makes another
// program's window active (as alt+Tab does), Alt comes up there, and the desktop makes this
// window active again: the keys play at once, as the window takes them for the keyboard.
// (The window's own record held Alt down, as the last key it was handed left it.)
TEST (StandaloneWindow, UnderAWindowManagerTheKeysPlayAtOnceWhenTheWindowIsActiveAgain)
{
    testsupport::ComputerKeys keys;
    ASSERT_TRUE (keys.ready()) << "the display server's test extension (libxtst6) is needed";
    testsupport::WindowManager manager;
    ASSERT_TRUE (manager.problem.isEmpty()) << manager.problem;
    if (! testsupport::inOwnProcess())
        return;
    auto& desktop = testsupport::DisplayLink::get();
    const testsupport::OtherProgramWindow other ({ 60, 60, 300, 200 });
    AppWindow app;
    app.window->open();
    ASSERT_TRUE (waitUntil ([&] { return app.window->isShowing() && app.editor() != nullptr; }));
    ASSERT_TRUE (hasTheKeys (app)) << "the window opens with the keys";
    auto& state = app.processor().keyboardState;
    const auto window = testsupport::nativeWindowOf (*app.window);

    struct Case
    {
        const char* what;
        bool keyboardFocused; // else the window itself holds the keys as it goes
    };
    for (const auto& c : { Case { "the keyboard had the keys", true }, Case { "the window itself had them", false } })
    {
        SCOPED_TRACE (c.what);
        if (c.keyboardFocused)
            app.editor()->keyboard.grabKeyboardFocus();
        else
            app.window->grabKeyboardFocus();
        ASSERT_TRUE (testsupport::sendHeard (keys, keysym::alt, true));
        desktop.activate (other.window);
        ASSERT_TRUE (waitUntil ([&] { return desktop.focusWindow() == other.window && ! app.window->hasKeyboardFocus (true); }))
            << "the other window is active";
        ASSERT_EQ (keys.key (keysym::alt, false), other.window) << "Alt came up in the other window";
        desktop.activate (window);
        EXPECT_TRUE (hasTheKeys (app)) << "the keyboard has the keys again";
        EXPECT_TRUE (playsA (keys, state, *app.window)) << "the keys play at once";
    }
}

// A minimised window is never brought back to take the keys: it stays down, and the keys
// stay where they are.
TEST (StandaloneWindow, UnderAWindowManagerAMinimisedWindowStaysMinimisedWhenItIsAskedToTakeTheKeys)
{
    testsupport::WindowManager manager;
    ASSERT_TRUE (manager.problem.isEmpty()) << manager.problem;
    if (! testsupport::inOwnProcess())
        return;
    AppWindow app;
    app.window->open();
    ASSERT_TRUE (waitUntil ([&] { return app.window->isShowing() && app.editor() != nullptr; }));
    ASSERT_TRUE (hasTheKeys (app));
    app.window->setMinimised (true);
    // A window still holding the desktop's focus would not be asked to come forward.
    ASSERT_TRUE (waitUntil ([&] { return app.window->isMinimised() && ! app.window->getPeer()->isFocused(); }))
        << "the window manager minimised it and took its focus";
    app.window->takeKeys();
    // What the window asked of the desktop leaves with the framework's next question to the
    // display (the framework holds its requests until then), and the window manager handles
    // it before it takes in a window made after that.
    (void) app.window->isMinimised();
    const testsupport::OtherProgramWindow other ({ 60, 60, 300, 200 });
    EXPECT_TRUE (app.window->isMinimised()) << "the window came back";
}

// Where the desktop leaves a new window without the focus, the window takes the keys once
// it is on the screen: the keys play from the start.
TEST (StandaloneWindow, UnderAWindowManagerThatFocusesNoNewWindowTheKeysPlayFromTheStart)
{
    testsupport::ComputerKeys keys;
    ASSERT_TRUE (keys.ready()) << "the display server's test extension (libxtst6) is needed";
    testsupport::WindowManager manager (false);
    ASSERT_TRUE (manager.problem.isEmpty()) << manager.problem;
    if (! testsupport::inOwnProcess())
        return;
    const testsupport::OtherProgramWindow other ({ 60, 60, 300, 200 });
    testsupport::DisplayLink::get().focus (other.window);
    AppWindow app;
    app.window->open();
    ASSERT_TRUE (waitUntil ([&] { return app.window->isShowing() && app.editor() != nullptr; }));
    EXPECT_TRUE (hasTheKeys (app));
    EXPECT_TRUE (playsA (keys, app.processor().keyboardState, *app.window));
}

// The app's window closed by its own button (the window manager's close) with the disk full:
// the quit writes the app's settings, and the box "Settings not saved" names the file that
// could not be written, rather than the app quitting without a word.
TEST (StandaloneWindow, ClosedByItsButtonWithTheDiskFullItTellsWhichFileWasNotSaved)
{
    testsupport::TempHome home;
    testsupport::tolerateMissingWindowManager();
    CorradoLookAndFeel::setSkin (0);
    std::unique_ptr<juce::JUCEApplicationBase> app (juce_CreateApplication());
    app->initialise ({});
    ScalingWindow* window = nullptr;
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents() && window == nullptr; ++i)
        window = dynamic_cast<ScalingWindow*> (juce::Desktop::getInstance().getComponent (i));
    ASSERT_NE (window, nullptr);
    ASSERT_TRUE (waitFor ([&] { return window->getPeer() != nullptr; }));

    juce::AlertWindow* box = nullptr;
    const auto findBox = [&box]
    {
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents() && box == nullptr; ++i)
            box = dynamic_cast<juce::AlertWindow*> (juce::Desktop::getInstance().getComponent (i));
        return box != nullptr;
    };
    {
        testsupport::FullDisk disk (0);
        window->getPeer()->handleUserClosingWindow();
        EXPECT_TRUE (waitFor ([&] { return findBox() || juce::MessageManager::getInstance()->hasStopMessageBeenSent(); }));
        EXPECT_GT (disk.failures(), 0);
    }
    const auto file = standalonesettings::options ("Tavolin").getDefaultFile();
    ASSERT_NE (box, nullptr) << "the app quit without telling";
    EXPECT_EQ (box->getName(), "Settings not saved");
    EXPECT_TRUE (box->getDescription().contains ("\"" + file.getFullPathName() + "\"")) << box->getDescription();

    // The box's answer quits the app; with the app gone first, it quits nothing here.
    juce::Component::SafePointer<juce::AlertWindow> open (box);
    app->shutdown();
    app.reset();
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    EXPECT_TRUE (waitFor ([&] { return open == nullptr; }));
    EXPECT_FALSE (juce::MessageManager::getInstance()->hasStopMessageBeenSent());
    CorradoLookAndFeel::setSkin (0);
}
