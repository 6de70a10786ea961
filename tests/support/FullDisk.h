// A disk that fills up part-way through a save.
#pragma once

#include "files/SafeSave.h"

#include <cstddef>

// A disk that fills up part-way through a save: while the object lives, every save's
// temporary file takes only `capacity` bytes, and the write that does not fit reports
// failure after writing what did, as a full disk or a quota does.
namespace testsupport
{
class FullDisk
{
public:
    explicit FullDisk (std::size_t capacity);

    // Saves that ran out of space since construction.
    int failures() const { return *failed; }

private:
    std::shared_ptr<int> failed = std::make_shared<int> (0);
    safesave::ScopedStreamOpener opener;
};
} // namespace testsupport
