// The section display: item cache, content, arrow zones, stepping, wheel and the pop-ups.
#include "panel/screens/SectionScreen.h"

#include "panel/screens/SectionScreenDetail.h"

#include <cmath>

namespace sectionscreen
{
// Every text of the screens that is not plain ASCII, built from UTF-8 here only.
juce::String searchEntryText() { return juce::String::fromUTF8 ("Search\xe2\x80\xa6"); }
juce::String favouritesText() { return juce::String::fromUTF8 ("\xe2\x98\x85 Favourites"); }
juce::String middleDot() { return juce::String::fromUTF8 ("\xc2\xb7"); }
namespace
{
juce::String cutMark() { return juce::String::fromUTF8 ("\xe2\x80\xa6"); }
juce::String groupDash() { return juce::String::fromUTF8 (" \xe2\x80\x93 "); }

// A long name cut in its middle to at most `most` characters: its beginning and its end,
// where names of one library differ ("Grand...Close 12"), cut between words where it can.
struct Cut
{
    juce::String head, tail; // whole when the name fits: head is the name, tail empty
    bool whole() const { return tail.isEmpty(); }
};

Cut cutOf (const juce::String& name, int most)
{
    if (name.length() <= most)
        return { name, {} };
    const int headLength = (most - 1) / 2, tailLength = most - 1 - headLength;
    auto head = name.substring (0, headLength);
    if (const int space = head.lastIndexOfChar (' '); space >= 3)
        head = head.substring (0, space);
    auto tail = name.substring (name.length() - tailLength);
    if (const int space = tail.indexOfChar (' '); space >= 0 && space < tailLength - 3)
        tail = tail.substring (space + 1);
    return { head.trimEnd(), tail.trimStart() };
}

juce::String shortened (const juce::String& name, int most)
{
    const auto cut = cutOf (name, most);
    return cut.whole() ? cut.head : cut.head + cutMark() + cut.tail;
}

// True when shortening the name cuts away the character at `at`.
bool lostInCut (const juce::String& name, int at)
{
    const auto cut = cutOf (name, kGroupNameEnd);
    return ! cut.whole() && at < name.length() && at >= cut.head.length() && at < name.length() - cut.tail.length();
}

// The name shortened, keeping the word at `differsAt` when the plain cut would lose it:
// where the name parts from a name it would otherwise be shortened alike to.
juce::String shortenedKeeping (const juce::String& name, int differsAt)
{
    if (differsAt < 0 || ! lostInCut (name, differsAt))
        return shortened (name, kGroupNameEnd);
    const auto rest = name.substring (name.substring (0, differsAt).lastIndexOfChar (' ') + 1);
    const auto firstWord = name.upToFirstOccurrenceOf (" ", false, false);
    if (firstWord.length() + 1 + rest.length() <= kGroupNameEnd && firstWord.length() < differsAt)
        return firstWord + cutMark() + rest;
    return cutMark() + shortened (rest, kGroupNameEnd - 1);
}

// Where two names first differ (the shorter one's length when one begins the other).
int firstDifference (const juce::String& a, const juce::String& b)
{
    const int n = juce::jmin (a.length(), b.length());
    int i = 0;
    while (i < n && a[i] == b[i])
        ++i;
    return i;
}
} // namespace

juce::String groupName (const juce::String& first, const juce::String& last)
{
    // Each end is shortened, so that a group of long names is not twice as wide as they
    // are, which would lay its submenu over the menu it opens from.
    return shortened (first, kGroupNameEnd) + groupDash() + shortened (last, kGroupNameEnd);
}

std::vector<juce::String> groupNames (const std::vector<std::pair<juce::String, juce::String>>& ends)
{
    std::vector<juce::String> names;
    for (const auto& [first, last] : ends)
        names.push_back (groupName (first, last));

    // The groups that share a name with another one, each with those others.
    const auto clashes = [&names]
    {
        std::vector<std::vector<size_t>> with (names.size());
        for (size_t a = 0; a < names.size(); ++a)
            for (size_t b = a + 1; b < names.size(); ++b)
                if (names[a] == names[b])
                {
                    with[a].push_back (b);
                    with[b].push_back (a);
                }
        return with;
    };

    // Each end keeps the first word where it differs from a neighbouring end (its group's
    // other end, those of the groups beside it, and those of any group named alike)
    // when both are cut and the plain cut of this one would lose it: a name shown whole
    // beside it tells itself apart.
    auto with = clashes();
    const auto endOf = [&ends] (size_t g, bool last) -> const juce::String& { return last ? ends[g].second : ends[g].first; };
    std::vector<juce::String> kept;
    for (size_t g = 0; g < names.size(); ++g)
    {
        auto others = with[g];
        others.push_back (g);
        if (g > 0)
            others.push_back (g - 1);
        if (g + 1 < names.size())
            others.push_back (g + 1);
        juce::String parts[2];
        for (const bool last : { false, true })
        {
            const auto& end = endOf (g, last);
            int at = -1;
            for (const auto o : others)
                for (const bool otherLast : { false, true })
                {
                    const auto& other = endOf (o, otherLast);
                    const int d = firstDifference (end, other);
                    if (other != end && ! cutOf (other, kGroupNameEnd).whole() && lostInCut (end, d) && (at < 0 || d < at))
                        at = d;
                }
            parts[last ? 1 : 0] = shortenedKeeping (end, at);
        }
        kept.push_back (parts[0] + groupDash() + parts[1]);
    }
    names = kept;
    // Names that still clash are given whole; the same ends twice are numbered.
    with = clashes();
    for (size_t g = 0; g < names.size(); ++g)
        if (! with[g].empty())
            names[g] = ends[g].first + groupDash() + ends[g].second;
    with = clashes();
    for (size_t g = 0; g < names.size(); ++g)
        if (! with[g].empty())
        {
            int number = 1;
            for (const auto o : with[g])
                number += o < g ? 1 : 0;
            names[g] << " (" << number << ")";
        }
    return names;
}

int zoneWidth (int w) { return w < 112 ? 14 : juce::jmin (w / 8, 26); }

int zoneAt (int x, int w)
{
    const int dc = juce::jmin (zoneWidth (w), w);
    if (x >= 0 && x < dc)
        return -1;
    if (x >= w - dc && x < w)
        return 1;
    return 0;
}

juce::String counterText (int cur, size_t count, const char* separator)
{
    return (cur < 0 ? juce::String ("-") : juce::String (cur + 1)) + separator + juce::String ((juce::int64) count);
}

int counterWidth (const juce::String& text, const juce::Font& font, int least, int available)
{
    const int whole = (int) std::ceil (font.getStringWidthFloat (text)) + 1;
    return juce::jlimit (0, juce::jmax (available, 0), juce::jmax (least, whole));
}
} // namespace sectionscreen

SectionScreen::SectionScreen (juce::Colour accent) : colour (accent)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

SectionScreen::~SectionScreen()
{
    // The browser's items load sounds into the editor that owns this screen: it must not
    // outlive it with anything it could still run.
    if (auto* browser = dynamic_cast<sectionscreen::SoundBrowser*> (openBrowser.getComponent()))
        browser->screenGone();
}

void SectionScreen::refresh (bool force)
{
    const juce::uint32 now = seams.now ? seams.now() : juce::Time::getMillisecondCounter();
    // Unsigned difference: the counter wraps.
    if (! force && itemsValid && now - itemsReadAt <= 1999)
        return;
    if (getItems)
        items = getItems();
    itemsReadAt = now;
    itemsValid = true;
    repaint();
}

void SectionScreen::setContent (const Content& c)
{
    if (c.title == content.title && c.detail == content.detail && c.message == content.message
        && c.loading == content.loading && c.failed == content.failed && c.nothingLoaded == content.nothingLoaded
        && c.layerOff == content.layerOff && std::abs (c.progress - content.progress) < 0.004f)
        return;
    content = c;
    repaint();
}

int SectionScreen::currentIndex() const
{
    return getCurrentIndex ? getCurrentIndex (items) : -1;
}

void SectionScreen::stepBy (int s)
{
    const int n = (int) items.size();
    const int cur = currentIndex();
    const int target = cur < 0 ? (s > 0 ? 0 : n - 1) : ((cur + s) % n + n) % n;
    if (target != cur)
    {
        // A copy: the action may replace the item list.
        if (auto action = items[(size_t) target].action)
            action();
    }
}

void SectionScreen::step (int s)
{
    refresh (false);
    if (items.empty())
    {
        showMenu();
        return;
    }
    stepBy (s);
    repaint();
}

void SectionScreen::mouseMove (const juce::MouseEvent& e)
{
    const int z = sectionscreen::zoneAt (e.x, getWidth());
    if (z != hover)
    {
        hover = z;
        repaint();
    }
}

void SectionScreen::mouseExit (const juce::MouseEvent&)
{
    hover = 2;
    repaint();
}

void SectionScreen::mouseDown (const juce::MouseEvent& e)
{
    const int z = sectionscreen::zoneAt (e.x, getWidth());
    if (z != 0)
    {
        step (z);
        return;
    }
    // Right button or ctrl: the pop-up click.
    if ((e.mods.getRawFlags() & 0x22) != 0)
    {
        refresh (false);
        if (getFavourites && setFavourite && items.size() >= 13)
            showBrowser();
        else
            showMenu();
        return;
    }
    showMenu();
}

void SectionScreen::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    wheelTotal += wheel.deltaY;
    if (std::abs (wheelTotal) < 0.1f)
        return;
    refresh (false);
    if (items.empty())
        showMenu();
    else
    {
        // Wheel up goes back.
        stepBy (wheelTotal > 0.0f ? -1 : 1);
        repaint();
    }
    wheelTotal = 0.0f;
}

void SectionScreen::showMenu()
{
    refresh (true);
    auto snapshot = std::make_shared<sectionscreen::MenuSnapshot>();
    const auto menu = sectionscreen::buildMenu (*this, *snapshot, sectionscreen::menuLevelLimit (*this));
    if (! seams.showMenu)
        return;
    const auto options = juce::PopupMenu::Options().withTargetComponent (this).withMinimumWidth (getWidth())
                                                   .withMaximumNumColumns (sectionscreen::kMenuColumns);
    seams.showMenu (menu, options, [safe = juce::Component::SafePointer<SectionScreen> (this), snapshot] (int result)
    {
        sectionscreen::handleMenuResult (safe, result, *snapshot);
    });
}

void SectionScreen::showBrowser()
{
    refresh (true);
    if (items.empty())
    {
        showMenu();
        return;
    }
    if (! seams.launchCallout)
        return;
    auto browser = std::make_unique<sectionscreen::SoundBrowser> (*this, colour);
    openBrowser = browser.get();
    const auto area = calloutParent != nullptr ? calloutParent->getLocalArea (this, getLocalBounds())
                                               : getScreenBounds();
    seams.launchCallout (std::move (browser), area, calloutParent);
}
