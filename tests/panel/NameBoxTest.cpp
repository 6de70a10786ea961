// The name box on the desktop: typing replaces the name at once, Return confirms, Escape cancels.
#include "panel/UiSeams.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

namespace
{
// The name box the seams opened: the topmost modal window.
juce::AlertWindow* openNameBox()
{
    auto* manager = juce::ModalComponentManager::getInstance();
    const int n = manager->getNumModalComponents();
    return n > 0 ? dynamic_cast<juce::AlertWindow*> (manager->getModalComponent (n - 1)) : nullptr;
}

// Keys as the desktop delivers them: to the window, which hands them to its focused part.
void press (juce::Component& window, const juce::KeyPress& key)
{
    ASSERT_NE (window.getPeer(), nullptr);
    window.getPeer()->handleKeyPress (key);
}

void type (juce::Component& window, const juce::String& text)
{
    for (auto c : text)
        press (window, juce::KeyPress ((int) c, {}, c));
}
} // namespace

TEST (NameBox, TypingReplacesTheNameAndReturnConfirms)
{
    testsupport::tolerateMissingWindowManager();
    auto seams = UiSeams::framework();
    int answers = 0;
    juce::String answer;
    seams.askName ("Store A:11", "Init", nullptr, [&] (const juce::String& name)
    {
        ++answers;
        answer = name;
    });
    // Typed into once the message loop has run and the desktop has focused its window,
    // as a user could.
    testsupport::pumpMessages (300);
    testsupport::waitFor ([]
    {
        auto* shown = openNameBox();
        return shown != nullptr && shown->getPeer() != nullptr && shown->getPeer()->isFocused()
            && shown->getTextEditor ("name") != nullptr && shown->getTextEditor ("name")->hasKeyboardFocus (false);
    });

    auto* box = openNameBox();
    ASSERT_NE (box, nullptr);
    auto* field = box->getTextEditor ("name");
    ASSERT_NE (field, nullptr);
    EXPECT_TRUE (field->hasKeyboardFocus (false));
    EXPECT_EQ (field->getHighlightedRegion(), juce::Range<int> (0, 4));

    type (*box, "Ballad");
    EXPECT_EQ (field->getText(), "Ballad");
    EXPECT_EQ (answers, 0);

    press (*box, juce::KeyPress (juce::KeyPress::returnKey));
    testsupport::waitFor ([&] { return answers > 0 && openNameBox() == nullptr; });
    EXPECT_EQ (answers, 1);
    EXPECT_EQ (answer, "Ballad");
    EXPECT_EQ (openNameBox(), nullptr);
}

TEST (NameBox, EscapeCancelsWithoutAnAnswer)
{
    testsupport::tolerateMissingWindowManager();
    auto seams = UiSeams::framework();
    int answers = 0;
    seams.askName ("Rename A:11", "Ballad", nullptr, [&] (const juce::String&) { ++answers; });
    testsupport::pumpMessages (300);
    testsupport::waitFor ([] { return openNameBox() != nullptr && openNameBox()->getPeer() != nullptr && openNameBox()->getPeer()->isFocused(); });

    auto* box = openNameBox();
    ASSERT_NE (box, nullptr);
    type (*box, "Opener");
    press (*box, juce::KeyPress (juce::KeyPress::escapeKey));
    testsupport::waitFor ([] { return openNameBox() == nullptr; });
    testsupport::pumpMessages (100); // time for a late answer to show
    EXPECT_EQ (answers, 0);
    EXPECT_EQ (openNameBox(), nullptr);
}
