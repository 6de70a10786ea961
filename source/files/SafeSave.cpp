// Saves that either replace the target whole or leave it alone.
#include "files/SafeSave.h"

namespace safesave
{
namespace
{
StreamOpener& opener()
{
    static StreamOpener current;
    return current;
}

// Unbuffered, so each write's result is the system's answer for exactly those bytes: a
// buffered stream would report a short write of its last buffer nowhere.
std::unique_ptr<juce::OutputStream> openFile (const juce::File& file)
{
    auto stream = std::make_unique<juce::FileOutputStream> (file, 0);
    if (! stream->openedOk())
        return nullptr;
    return stream;
}

// The file a chain of symbolic links ends at (the file itself when it is no link). A
// save writes there, so a link the user keeps (into a synchronised folder, say) stays a
// link. A chain that never ends is taken as the link itself.
juce::File endOfLinks (const juce::File& file)
{
    auto f = file;
    for (int hops = 0; hops < 40; ++hops)
    {
        if (! f.isSymbolicLink())
            return f;
        f = f.getLinkedTarget();
    }
    return file;
}

bool writeAll (juce::OutputStream& out, const char* data, std::size_t size)
{
    constexpr std::size_t chunk = 1u << 16;
    for (std::size_t done = 0; done < size; done += chunk)
        if (! out.write (data + done, juce::jmin (chunk, size - done)))
            return false;
    out.flush();
    if (auto* file = dynamic_cast<juce::FileOutputStream*> (&out))
        return file->getStatus().wasOk();
    return true;
}
} // namespace

bool replace (const juce::File& named, const void* data, std::size_t size)
{
    if (named == juce::File() || named.isDirectory())
        return false;
    const auto target = endOfLinks (named);

    // The temporary file lies beside the target, so replacing is a rename on one disk.
    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
    {
        auto out = opener() ? opener() (temporary.getFile()) : openFile (temporary.getFile());
        if (out == nullptr || ! writeAll (*out, static_cast<const char*> (data), size))
            return false; // the temporary file is removed with `temporary`
    }
    return temporary.overwriteTargetFileWithTemporary();
}

bool replaceWithXml (const juce::File& target, const juce::XmlElement& element,
                     const juce::XmlElement::TextFormat& format)
{
    juce::MemoryOutputStream text;
    element.writeTo (text, format);
    return replace (target, text.getData(), text.getDataSize());
}

ScopedStreamOpener::ScopedStreamOpener (StreamOpener o) : previous (std::move (opener()))
{
    opener() = std::move (o);
}

ScopedStreamOpener::~ScopedStreamOpener()
{
    opener() = std::move (previous);
}
} // namespace safesave
