// How far a save follows a chain of links: as far as the system itself opens one.
#include <gtest/gtest.h>

#include "files/SafeSave.h"
#include "support/TempHome.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace
{
using testsupport::namesIn;

// "0.lnk" -> "1.lnk" -> ... -> "<links - 1>.lnk" -> "real.xml": the links hops a lookup
// of "0.lnk" follows to reach the file.
juce::File chainOf (const testsupport::TempFolder& tmp, int links)
{
    for (int i = 0; i < links; ++i)
    {
        const auto next = i + 1 < links ? juce::String (i + 1) + ".lnk" : juce::String ("real.xml");
        EXPECT_TRUE (juce::File::createSymbolicLink (tmp.file (juce::String (i) + ".lnk"), next, false)) << i;
    }
    return tmp.file ("0.lnk");
}
} // namespace

// A chain of links is saved through, into the file at its end, while the system opens it
// (40 hops on this system); one hop more is refused, and nothing is written anywhere.
TEST (SaveGuards, AChainOfLinksIsSavedAsFarAsTheSystemOpensIt)
{
    struct Case
    {
        int links;
        bool saved;
    };
    const Case cases[] = { { 5, true }, { 40, true }, { 41, false } };
    for (const auto& c : cases)
    {
        testsupport::TempFolder tmp;
        const auto real = tmp.file ("real.xml");
        ASSERT_TRUE (real.replaceWithText ("old"));
        const auto named = chainOf (tmp, c.links);
        const auto before = namesIn (tmp.folder());

        // What the system makes of the same chain, so that the case is the system's.
        const int fd = ::open (named.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
        const int openError = fd < 0 ? errno : 0;
        if (fd >= 0)
            ::close (fd);
        ASSERT_EQ (openError, c.saved ? 0 : ELOOP) << c.links << " links";

        // A save that looks first (as the settings file's does, before it re-reads the file)
        // goes by what that look found, as a save that looks at its last step does.
        for (const bool looksFirst : { false, true })
        {
            ASSERT_TRUE (real.replaceWithText ("old"));
            const auto how = juce::String (c.links) + " links" + (looksFirst ? ", looked at first" : "");
            if (looksFirst)
            {
                const safesave::FirstLook look (named);
                EXPECT_EQ (safesave::replace (look, "new", 3) == safesave::Outcome::done, c.saved) << how;
            }
            else
            {
                EXPECT_EQ (safesave::replace (named, "new", 3), c.saved) << how;
            }
            EXPECT_EQ (real.loadFileAsString(), c.saved ? "new" : "old") << how;
            EXPECT_EQ (namesIn (tmp.folder()), before) << how << ": no temporary file left, no link replaced";
            for (int i = 0; i < c.links; ++i)
            {
                EXPECT_TRUE (tmp.file (juce::String (i) + ".lnk").isSymbolicLink()) << how << ": link " << i;
            }
            EXPECT_FALSE (real.isSymbolicLink()) << how;
        }
    }
}
