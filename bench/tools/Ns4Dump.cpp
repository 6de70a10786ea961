// Developer tool: prints every field of an NS4 program image as its raw value and text.
//
//   ns4_dump <file.ns4p>
//   ns4_dump <bundle> <entry inside it>      (or the joined path "<bundle>/<entry>")
#include "files/Bundles.h"
#include "ns4/Ns4Program.h"
#include "ns4/Ns4Tables.h"

#include <cstdio>

// Maps the file, decodes it as a program image and walks the field table, printing one line per
// field instance. The listing goes to stdout, usage and read errors to stderr. The exit status is
// 2 for a wrong argument count, 1 for a file that cannot be mapped or decoded, and 0 after a full
// listing.
int main (int argc, char** argv)
{
    if (argc < 2 || argc > 3)
    {
        std::fprintf (stderr, "usage: %s <program file> | <bundle> <entry>\n", argv[0]);
        return 2;
    }
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    // An absolute argument replaces the working directory here; a relative one is resolved against
    // it.
    auto path = cwd.getChildFile (juce::String::fromUTF8 (argv[1]));
    if (argc == 3)
        path = juce::File (path.getFullPathName() + "/" + juce::String::fromUTF8 (argv[2]));

    const auto view = bundles::map (path);
    if (view.empty())
    {
        std::fprintf (stderr, "%s: cannot be read\n", path.getFullPathName().toRawUTF8());
        return 1;
    }
    const ns4::Program program (view.data, view.size);
    std::printf ("%s\n%zu bytes, %s", path.getFullPathName().toRawUTF8(), view.size,
                 program.valid ? "valid" : "not an NS4 program image");
    if (program.valid)
        std::printf (", version %d", (int) program.version);
    std::printf ("\n");
    if (! program.valid)
        return 1;

    for (int i = 0; i < ns4gen::fieldCount; ++i)
    {
        const auto& f = ns4gen::fields[i];
        for (int k = 0; k < f.instances; ++k)
        {
            const auto raw = program.rawAt (i, k);
            // Instance 0 prints as A, 1 as B; fields of section 'm' get a blank, which keeps the
            // columns aligned.
            const char layer = f.section == 'm' ? ' ' : (char) ('A' + k);
            // A negative raw value prints as a dash, and its text is not asked for.
            if (raw < 0)
                std::printf ("%3d %c %c %-40s %12s\n", i, f.section, layer, f.name, "-");
            else
                std::printf ("%3d %c %c %-40s %12lld  %s\n", i, f.section, layer, f.name, (long long) raw,
                             program.textAt (i, k).toRawUTF8());
        }
    }
    return 0;
}
