// The guarded XML reader against hostile documents and the formats it serves.
#include <gtest/gtest.h>

#include "files/GuardedXml.h"
#include "files/RegularFile.h"
#include "support/Fifo.h"
#include "support/HostileXml.h"
#include "support/TempHome.h"

using guardedxml::Verdict;

// Calls check directly instead of parse, so a row pins the exact verdict and not just a refusal.
// That matters where two rules compete: in `<R><P"><a><b><c><d>` a scanner that let the stray
// quote pass would count R, P, a, b and answer TooDeep, while the expected answer is Malformed.
TEST (GuardedXml, LooksAtMarkupAsTheParserDoes)
{
    guardedxml::Limits small;
    // The root counts as level 1: `<a><b><c/></b></a>` reaches 3 and passes, and a `<d/>` inside c
    // makes 4. Depth means elements open at once, so five elements that close again in between
    // still peak at 3.
    small.maxDepth = 3;
    // The table's texts all stay below this bound, so none of them can end in TooLarge.
    small.maxBytes = 200;
    struct Case { const char* what; const char* text; Verdict expected; };
    const Case cases[] = {
        { "a plain document", "<?xml version=\"1.0\"?>\n<R a=\"1\"><P id=\"x\"/><P/></R>", Verdict::Accepted },
        { "an instruction inside an element", "<R><?pi x?>text</R>", Verdict::Instruction },
        { "references the parser knows", "<R a=\"&amp;&LT;&#10;&#x20AC;\">&quot;&apos;&gt;</R>", Verdict::Accepted },
        { "an entity of no declaration", "<R>&nbsp;</R>", Verdict::Malformed },
        { "a reference that runs into markup", "<R>&x</R><?pi?>;</R>", Verdict::Malformed },
        { "a reference in a value that runs past its quote", "<R a=\"&x\"/><?pi?>;\"/>", Verdict::Malformed },
        { "a number reference that takes its quote for a digit", "<R a=\"&#1\" b=\"><a><b><c><d>\"/>", Verdict::Malformed },
        { "a quote where an attribute belongs", "<R><P\"><a><b><c><d>", Verdict::Malformed },
        { "a tag the parser gives up on", "<R><V name=\"skin\"odi<?xm</R>?></R>", Verdict::Malformed },
        { "a value without quotes", "<R a=1/>", Verdict::Malformed },
        { "a tag without a name", "<R>< P/></R>", Verdict::Malformed },
        { "a declaration in a comment", "<R><!-- <!DOCTYPE x> --></R>", Verdict::Accepted },
        { "markup in CDATA", "<R><![CDATA[<!ENTITY <a><a><a><a>]]></R>", Verdict::Accepted },
        { "'>' and '/>' inside a value", "<R a=\"x/>\" b='<!DOCTYPE'><P/></R>", Verdict::Accepted },
        { "exactly the depth", "<a><b><c/></b></a>", Verdict::Accepted },
        { "closed elements do not add up", "<a><b><c></c></b><b><c></c></b></a>", Verdict::Accepted },
        { "one level too deep", "<a><b><c><d/></c></b></a>", Verdict::TooDeep },
        { "a document type", "<!DOCTYPE R><R/>", Verdict::Declaration },
        { "an entity after the root", "<R/><!ENTITY x \"y\">", Verdict::Declaration },
        { "any other declaration", "<R><!ELEMENT R ANY></R>", Verdict::Declaration },
        { "a start tag that never ends", "<R a=\"1", Verdict::Malformed },
        { "a comment that never ends", "<R><!-- x", Verdict::Malformed },
        { "a broken UTF-8 sequence", "<R a=\"\xff\xff\"/>", Verdict::Malformed },
        { "a sequence cut by the end", "<R/>\xe2\x82", Verdict::Malformed },
        { "valid UTF-8", "<R a=\"Fl\xc3\xbcgel \xe2\x82\xac\"/>", Verdict::Accepted },
    };
    for (const auto& c : cases)
        EXPECT_EQ (guardedxml::check (c.text, std::strlen (c.text), small), c.expected) << c.what;

    // 6 bytes before the value, 200 in it and 3 after make 209, over the bound of 200. The text is
    // otherwise well formed and one level deep, so only its size can refuse it.
    const juce::String big = "<R a=\"" + juce::String::repeatedString ("x", 200) + "\"/>";
    EXPECT_EQ (guardedxml::check (big.toRawUTF8(), big.getNumBytesAsUTF8(), small), Verdict::TooLarge);
}

TEST (GuardedXml, RefusesHostileDocumentsQuicklyAndReadsNothingTheyName)
{
    testsupport::TempFolder tmp;
    const auto secret = tmp.file ("secret.txt");
    secret.replaceWithText ("SECRET-TEXT");
    // Each document goes through both entrances, as text and as a file, since either could let it
    // through on its own.
    for (const auto& doc : testsupport::hostileDocuments ("R", "a", secret))
    {
        // Taken before the first parse, so the time limit covers both calls and the writing of the
        // file between them.
        const auto start = juce::Time::getMillisecondCounterHiRes();
        EXPECT_EQ (guardedxml::parse (doc.text), nullptr) << doc.what;

        const auto file = tmp.file ("doc.xml");
        // Asserted because parseFile also gives null for a missing file: a failed write could pass
        // for a refusal.
        ASSERT_TRUE (file.replaceWithText (doc.text));
        EXPECT_EQ (guardedxml::parseFile (file), nullptr) << doc.what;
        EXPECT_LT (testsupport::elapsedMs (start), testsupport::kHangGuardMs) << doc.what;
    }
}

TEST (GuardedXml, TextThatHangsTheParserIsRefused)
{
    // The framework's parser loops for ever on an instruction followed by text inside an
    // element (found by fuzzing the song list).
    EXPECT_EQ (guardedxml::parse ("<TavolinSongs><SONG name=\"a\"/><?x?>more</TavolinSongs>"), nullptr);
    // 0x90 and 0x8d are UTF-8 continuation bytes with no lead byte before them. The pointer and
    // length hand them over raw, and the length leaves out the literal's closing zero.
    const char broken[] = "<TavolinSongs><SONG name=\"\x90\x8d\"/></TavolinSongs>";
    EXPECT_EQ (guardedxml::parse (broken, sizeof (broken) - 1), nullptr) << "broken UTF-8 is not converted into something else";
}

TEST (GuardedXml, ReadsFilesInTheirEncodings)
{
    testsupport::TempFolder tmp;
    const auto utf8 = tmp.file ("utf8.xml");
    utf8.replaceWithText (juce::String::fromUTF8 ("<R name=\"Fl\xc3\xbcgel\"/>"), false, false, "\n");
    auto a = guardedxml::parseFile (utf8);
    ASSERT_NE (a, nullptr);
    EXPECT_EQ (a->getStringAttribute ("name"), juce::String::fromUTF8 ("Fl\xc3\xbcgel"));

    const auto utf16 = tmp.file ("utf16.xml");
    // The flags ask for UTF-16 with a byte order mark. The text has no XML declaration, so that
    // mark is the only explicit sign of its encoding; the UTF-8 file above has neither.
    utf16.replaceWithText ("<R name=\"wide\"/>", true, true, "\n");
    auto b = guardedxml::parseFile (utf16);
    ASSERT_NE (b, nullptr);
    EXPECT_EQ (b->getStringAttribute ("name"), juce::String ("wide"));

    // A missing file and a folder give the same null as a refused document, so callers can't tell
    // these apart by the result.
    EXPECT_EQ (guardedxml::parseFile (tmp.file ("missing.xml")), nullptr);
    EXPECT_EQ (guardedxml::parseFile (tmp.folder()), nullptr) << "a folder";
}

TEST (GuardedXml, AFifoOrADeviceIsNeverOpened)
{
    testsupport::TempFolder tmp;
    const auto fifo = tmp.file ("Song List.xml");
    ASSERT_TRUE (testsupport::makeFifo (fifo));
    std::unique_ptr<juce::XmlElement> xml;
    // Opening a FIFO for reading normally blocks until a writer appears, so the call has to return
    // with nobody writing.
    EXPECT_TRUE (testsupport::returnsByItself (fifo, [&] { xml = guardedxml::parseFile (fifo); }));
    EXPECT_EQ (xml, nullptr);
    EXPECT_FALSE (regularfile::isRegular (fifo));

    juce::MemoryBlock bytes;
    // /dev/zero would readily fill the 1048576 bytes allowed, so a bound on size alone would not
    // refuse it. The block must also stay empty.
    EXPECT_FALSE (regularfile::read (juce::File ("/dev/zero"), 1 << 20, bytes)) << "a device that never ends";
    EXPECT_EQ (bytes.getSize(), 0u);
}

TEST (GuardedXml, AFileLargerThanTheBoundIsNotRead)
{
    testsupport::TempFolder tmp;
    const auto file = tmp.file ("big.xml");
    // 5009 bytes in all: refused at 1000, read at 10000. Only the bound changes between the two
    // calls, so it alone decides.
    file.replaceWithText ("<R a=\"" + juce::String::repeatedString ("x", 5000) + "\"/>");
    guardedxml::Limits limits;
    limits.maxBytes = 1000;
    EXPECT_EQ (guardedxml::parseFile (file, limits), nullptr);
    limits.maxBytes = 10000;
    EXPECT_NE (guardedxml::parseFile (file, limits), nullptr);
}
