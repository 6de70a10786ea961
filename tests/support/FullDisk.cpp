// A stream that runs out of space, put in place of every save's file stream.
#include "support/FullDisk.h"

namespace testsupport
{
namespace
{
class ShortStream : public juce::OutputStream
{
public:
    ShortStream (const juce::File& file, std::size_t capacity, std::shared_ptr<int> failed)
        : out (file, 0), room (capacity), failures (std::move (failed)) {}

    bool write (const void* data, size_t size) override
    {
        const auto fits = juce::jmin (size, room);
        if (fits > 0 && ! out.write (data, fits))
            return false;
        room -= fits;
        if (fits < size)
        {
            ++*failures;
            return false;
        }
        return true;
    }

    void flush() override { out.flush(); }
    juce::int64 getPosition() override { return out.getPosition(); }
    bool setPosition (juce::int64 p) override { return out.setPosition (p); }

private:
    juce::FileOutputStream out;
    std::size_t room;
    std::shared_ptr<int> failures;
};
} // namespace

FullDisk::FullDisk (std::size_t capacity)
    : opener ([capacity, f = failed] (const juce::File& file) -> std::unique_ptr<juce::OutputStream>
      {
          return std::make_unique<ShortStream> (file, capacity, f);
      })
{
}
} // namespace testsupport
