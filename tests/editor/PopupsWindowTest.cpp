// Every popup opened for real in a call-out on the desktop, and the window that opened
// them closed while they are open (the sanitizer job runs this).
#include "PopupsTestSupport.h"

#include "editor/popups/AboutPopup.h"
#include "editor/popups/ControllersPopup.h"
#include "editor/popups/EffectsPopup.h"
#include "editor/popups/SongListPopup.h"
#include "support/ComponentImage.h"

namespace juce
{
// The framework's own step of its message loop (one message, or none when the queue is
// empty); the tests run the loop for a while with it, since the modal loops are not built.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
void runMessages (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    while (juce::Time::getMillisecondCounter() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (2);
}

// Where the pictures of the open popups go, when asked for.
juce::File pictureFolder()
{
    const auto dir = juce::SystemStats::getEnvironmentVariable ("TAVOLIN_POPUP_PNGS", {});
    return dir.isNotEmpty() ? juce::File (dir) : juce::File();
}

struct Opened
{
    const char* name;
    juce::Component::SafePointer<juce::Component> box, content;
};
} // namespace

TEST (PopupsWindow, EveryPopupOpensAndClosesWithItsWindow)
{
    popupstest::Rig rig;
    juce::LookAndFeel_V4 look;
    auto window = std::make_unique<juce::Component>();
    window->setLookAndFeel (&look);
    window->setSize (1100, 700);
    window->addToDesktop (0);
    window->setVisible (true);
    ASSERT_NE (window->getPeer(), nullptr);

    ASSERT_TRUE (SongStore::save (popupstest::songsOf ({ { "Ballad", 0, -3 }, { "Opener", 9, 0 }, { "Encore", 130, 2 } })));
    rig.p->selectSong (1);

    const auto seams = UiSeams::framework();
    std::vector<Opened> opened;
    auto open = [&] (const char* name, std::unique_ptr<juce::Component> content, juce::Rectangle<int> area)
    {
        auto* raw = content.get();
        raw->setLookAndFeel (&look);
        if (auto* popup = dynamic_cast<WindowPopup*> (raw))
            popup->followWindow (*window);
        auto* box = seams.launchCallout (std::move (content), area, window.get());
        ASSERT_NE (box, nullptr) << name;
        opened.push_back ({ name, box, raw });
    };
    open ("song-list", std::make_unique<SongListPopup> (*rig.p), { 510, 20, 80, 20 });
    open ("effects", std::make_unique<EffectsPopup> (*rig.p, [&] (int i) { rig.p->fxFocus.exchange (juce::jlimit (0, 3, i)); }),
          { 40, 400, 60, 24 });
    open ("controllers", std::make_unique<ControllersPopup> (*rig.p), { 900, 400, 80, 24 });
    open ("about", std::make_unique<AboutPopup> (rig.p->wrapperType), { 20, 20, 60, 30 });

    runMessages (400); // the popups' timers run against the processor
    for (const auto& o : opened)
    {
        ASSERT_NE (o.box, nullptr) << o.name;
        EXPECT_TRUE (o.box->isShowing()) << o.name;
        EXPECT_TRUE (o.box->getBounds().contains (o.box->getLocalArea (o.content, o.content->getLocalBounds()).getTopLeft()
                                                  + o.box->getPosition())) << o.name;
        if (const auto dir = pictureFolder(); dir != juce::File())
            testsupport::writePng (testsupport::renderComponent (*o.box), dir.getChildFile (juce::String (o.name) + ".png"));
    }

    // The window goes first, then the processor, while every popup is still open.
    window.reset();
    rig.p.reset();
    runMessages (300);
    for (const auto& o : opened)
        EXPECT_EQ (o.box, nullptr) << o.name;
}

TEST (PopupsWindow, APopupLetsGoOfTheProcessorWhenItsWindowGoes)
{
    popupstest::Rig rig;
    ASSERT_TRUE (SongStore::save (popupstest::songsOf ({ { "Ballad", 0, 0 } })));
    auto window = std::make_unique<juce::Component>();
    auto songs = std::make_unique<SongListPopup> (*rig.p);
    auto effects = std::make_unique<EffectsPopup> (*rig.p, nullptr);
    auto controllers = std::make_unique<ControllersPopup> (*rig.p);
    for (WindowPopup* popup : { (WindowPopup*) songs.get(), (WindowPopup*) effects.get(), (WindowPopup*) controllers.get() })
        popup->followWindow (*window);

    window.reset();
    EXPECT_TRUE (effects->columns.empty());
    for (const auto& a : controllers->attachments)
        EXPECT_EQ (a, nullptr);

    // With the processor gone the popups still poll and go without touching it.
    rig.p.reset();
    songs->tick();
    effects->tick();
    controllers->tick();
    songs->rowAction (0, SongListPopup::Action::takeOff);
    songs.reset();
    effects.reset();
    controllers.reset();
}
