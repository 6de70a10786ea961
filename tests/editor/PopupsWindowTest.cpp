// Every popup opened for real from the window on the desktop, and the window closed while
// they are all open (the sanitizer job runs this).
#include "EditorRig.h"
#include "PopupsTestSupport.h"

#include "editor/CorradoEditorDetail.h"
#include "editor/popups/AboutPopup.h"
#include "editor/popups/ControllersPopup.h"
#include "editor/popups/EffectsPopup.h"
#include "editor/popups/ProgramMenuId.h"
#include "editor/popups/SongListPopup.h"
#include "support/MessagePump.h"

namespace
{
// The popup a call-out of the window shows (inside the window's holder), or null.
template <typename Popup>
Popup* shownPopup (juce::Component::SafePointer<juce::Component>& holder)
{
    if (holder == nullptr || holder->getNumChildComponents() == 0)
        return nullptr;
    return dynamic_cast<Popup*> (holder->getChildComponent (0));
}
// What the window handed its call-out seam: the popup (inside the window's holder), the
// area pointed at and the parent.
struct Launched
{
    juce::Component* popup = nullptr;
    juce::Rectangle<int> area;
    juce::Component* parent = nullptr;
};

void recordCallouts (CorradoEditor& e, std::vector<Launched>& log, std::vector<std::unique_ptr<juce::Component>>& kept)
{
    e.seams.launchCallout = [&log, &kept] (std::unique_ptr<juce::Component> holder, juce::Rectangle<int> area,
                                          juce::Component* parent) -> juce::Component*
    {
        log.push_back ({ holder->getNumChildComponents() > 0 ? holder->getChildComponent (0) : nullptr, area, parent });
        kept.push_back (std::move (holder));
        return nullptr;
    };
    e.seams.showMenu = [] (const juce::PopupMenu&, const juce::PopupMenu::Options&, std::function<void (int)> done)
    {
        done (programEditSongs);
    };
}
} // namespace

TEST (PopupsWindow, EachPopupPointsAtWhatOpenedIt)
{
    struct Case
    {
        const char* what;
        int skin;
        int width; // 0: the window's own size
        std::function<void (CorradoEditor&)> open;
        std::function<juce::Rectangle<int> (CorradoEditor&)> area;
    };
    const juce::Rectangle<int> given (30, 40, 50, 20);
    const Case cases[] = {
        { "the song list at the program key", 0, 0, [] (CorradoEditor& e) { e.showProgramMenu ({}); },
          [] (CorradoEditor& e) { return e.programButton.getBounds(); } },
        { "the song list under the panel's program display", 2, 1600, [] (CorradoEditor& e) { e.showProgramMenu ({}); },
          [] (CorradoEditor&) { return juce::Rectangle<int> (760, 60, 80, 20); } },
        { "the song list on a panel drawn larger", 2, 1881, [] (CorradoEditor& e) { e.showProgramMenu ({}); },
          [] (CorradoEditor&) { return juce::Rectangle<int> (900, 71, 80, 20); } },
        { "the effects at the Effects key", 0, 0, [] (CorradoEditor& e) { e.showEffects(); },
          [] (CorradoEditor& e) { return e.effectsButton.getBounds(); } },
        { "the routing at the area given", 0, 0, [given] (CorradoEditor& e) { e.showSynthControllers (given); },
          [given] (CorradoEditor&) { return given; } },
        { "the About box at the area given", 0, 0, [given] (CorradoEditor& e) { e.showAbout (given); },
          [given] (CorradoEditor&) { return given; } },
    };
    for (const auto& c : cases)
    {
        editortest::Rig rig (c.skin);
        auto& e = *rig.editor;
        if (c.width > 0)
            e.setSize (c.width, juce::roundToInt (c.width * 520.0 / 1600.0));
        std::vector<Launched> log;
        std::vector<std::unique_ptr<juce::Component>> kept;
        recordCallouts (e, log, kept);

        c.open (e);
        ASSERT_EQ (log.size(), 1u) << c.what;
        EXPECT_EQ (log[0].area, c.area (e)) << c.what;
        EXPECT_EQ (log[0].parent, &e) << c.what;
        ASSERT_NE (log[0].popup, nullptr) << c.what;
        EXPECT_EQ (&log[0].popup->getLookAndFeel(), &e.lookAndFeel) << c.what;
        kept.clear();
    }
}

TEST (PopupsWindow, EveryPopupOpensFromTheWindowAndGoesWithIt)
{
    editortest::Rig rig;
    auto& e = *rig.editor;
    ASSERT_TRUE (SongStore::save (popupstest::songsOf ({ { "Ballad", 0, -3 }, { "Opener", 9, 0 } })));
    rig.processor->selectSong (1);
    testsupport::tolerateMissingWindowManager();
    e.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    e.setVisible (true);
    testsupport::pumpMessages (50);

    // The program menu's "Edit Song List…" item, answered as the user would.
    std::function<void (int)> answer;
    e.seams.showMenu = [&] (const juce::PopupMenu&, const juce::PopupMenu::Options&, std::function<void (int)> done) { answer = done; };
    e.showProgramMenu (e.programButton.getScreenBounds());
    ASSERT_TRUE (answer != nullptr);
    answer (programEditSongs);
    e.showEffects();
    e.showSynthControllers (e.controllersButton.getBounds());
    e.showAbout (e.logoSpot->getBounds());
    testsupport::pumpMessages (400); // the popups' own timers run
    testsupport::waitFor ([&]
    {
        if (e.openedCallouts.size() != 4u)
            return false;
        auto* shownSongs = shownPopup<SongListPopup> (e.openedCallouts[0]);
        for (auto& box : e.openedBoxes)
            if (box == nullptr || ! box->isShowing())
                return false;
        return shownSongs != nullptr && shownSongs->currentSong == 1;
    });

    ASSERT_EQ (e.openedCallouts.size(), 4u);
    auto* songs = shownPopup<SongListPopup> (e.openedCallouts[0]);
    auto* effects = shownPopup<EffectsPopup> (e.openedCallouts[1]);
    ASSERT_NE (songs, nullptr);
    ASSERT_NE (effects, nullptr);
    EXPECT_NE (shownPopup<ControllersPopup> (e.openedCallouts[2]), nullptr);
    EXPECT_NE (shownPopup<AboutPopup> (e.openedCallouts[3]), nullptr);
    EXPECT_EQ (songs->currentSong, 1);
    for (auto& box : e.openedBoxes)
        EXPECT_TRUE (box != nullptr && box->isShowing());

    // The song list is where the program key is, the effects where the Effects key is.
    const auto songBox = e.openedBoxes[0]->getBounds();
    EXPECT_LT (std::abs (songBox.getCentreX() - e.programButton.getBounds().getCentreX()), songBox.getWidth() / 2);

    // The effects popup's focus box moves the window's own effect controls too.
    effects->focusBox.setSelectedItemIndex (1, juce::sendNotificationSync);
    EXPECT_EQ (rig.processor->fxFocus.load(), 1);

    // The host closes the window while every popup is open, then unloads the instance.
    juce::Component::SafePointer<juce::Component> anyBox (e.openedBoxes[1]);
    rig.editor.reset();
    rig.processor.reset();
    testsupport::waitFor ([&] { return anyBox == nullptr; });
    EXPECT_EQ (anyBox, nullptr);
}
