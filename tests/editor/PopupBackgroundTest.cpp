// The popups' call-out boxes hide what lies behind them, in every skin.
#include "EditorRig.h"

#include "editor/popups/ProgramMenuId.h"
#include "support/ComponentImage.h"
#include "support/MessagePump.h"

#include <functional>

namespace
{
juce::CallOutBox* openBox (juce::Component& window)
{
    for (auto* child : window.getChildren())
        if (auto* box = dynamic_cast<juce::CallOutBox*> (child))
            return box;
    return nullptr;
}

// Points inside the box's bubble but outside what the popup shows (the bubble runs 4.5 px
// around it), and one on the arrow, in window coordinates.
std::vector<juce::Point<int>> probesOf (const juce::CallOutBox& box, juce::Rectangle<int> pointedAt)
{
    const auto content = box.getChildComponent (0)->getBounds() + box.getPosition();
    std::vector<juce::Point<int>> probes = {
        { content.getX() - 2, content.getCentreY() },
        { content.getRight() + 1, content.getCentreY() },
        { content.getCentreX(), content.getY() - 2 },
        { content.getCentreX(), content.getBottom() + 1 },
    };
    // The arrow runs from the bubble's side that faces what it points at.
    if (pointedAt.getBottom() <= content.getY())
        probes.push_back ({ pointedAt.getCentreX(), content.getY() - 8 });
    else if (pointedAt.getY() >= content.getBottom())
        probes.push_back ({ pointedAt.getCentreX(), content.getBottom() + 7 });
    else if (pointedAt.getRight() <= content.getX())
        probes.push_back ({ content.getX() - 8, pointedAt.getCentreY() });
    else if (pointedAt.getX() >= content.getRight())
        probes.push_back ({ content.getRight() + 7, pointedAt.getCentreY() });
    return probes;
}
} // namespace

TEST (PopupBackground, EveryPopupBoxIsOpaqueInTheSkinsPanelColour)
{
    struct Case
    {
        const char* what;
        std::function<void (CorradoEditor&)> open;
    };
    const Case cases[] = {
        { "the effects editor", [] (CorradoEditor& e) { e.showEffects(); } },
        { "the controller routing", [] (CorradoEditor& e) { e.showSynthControllers (e.controllersButton.getBounds()); } },
        { "the About box", [] (CorradoEditor& e) { e.showAbout ({ 20, 10, 120, 30 }); } },
        { "the song list", [] (CorradoEditor& e)
          {
              e.seams.showMenu = [] (const juce::PopupMenu&, const juce::PopupMenu::Options&, std::function<void (int)> done)
              {
                  done (programEditSongs);
              };
              e.showProgramMenu (e.programButton.getScreenBounds());
          } },
        { "the organ sounds' browser", [] (CorradoEditor& e) { e.organScreen.showBrowser(); } },
    };

    for (int skin = 0; skin < 3; ++skin)
        for (const auto& c : cases)
        {
            const auto what = juce::String (c.what) + " in skin " + juce::String (skin);
            editortest::Rig rig (skin);
            auto& e = *rig.editor;
            // The framework's own call-out, noting where it points.
            juce::Rectangle<int> pointedAt;
            e.seams.launchCallout = [&pointedAt, launch = UiSeams::framework().launchCallout] (
                                        std::unique_ptr<juce::Component> content, juce::Rectangle<int> area,
                                        juce::Component* parent)
            {
                pointedAt = area;
                return launch (std::move (content), area, parent);
            };
            e.shareSeams();
            e.tick();
            c.open (e);
            auto* box = openBox (e);
            ASSERT_NE (box, nullptr) << what;

            // Over the window, the box shows its own colour wherever the popup draws nothing.
            const auto shown = testsupport::renderComponent (e);
            // Alone, the box covers those places fully: nothing behind it can show through.
            juce::Image alone (juce::Image::ARGB, box->getWidth(), box->getHeight(), true);
            {
                juce::Graphics g (alone);
                box->paintEntireComponent (g, false);
            }
            for (const auto p : probesOf (*box, pointedAt))
            {
                const auto seen = testsupport::pixelAt (shown, p.x, p.y);
                EXPECT_TRUE (testsupport::near (seen, CorradoLookAndFeel::panel, 2))
                    << what << " at " << p.toString() << ": " << seen.toDisplayString (true);
                const auto own = alone.getPixelAt (p.x - box->getX(), p.y - box->getY());
                EXPECT_EQ (own.getAlpha(), 255) << what << " at " << p.toString();
            }

            box->exitModalState (0);
            testsupport::pumpMessages (20);
        }
}
