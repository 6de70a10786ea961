// The list of scenes every scene file adds itself to.
#include "Scenes.h"

namespace snapshot
{
std::vector<Scene>& scenes()
{
    // Built on first use, so registrations from any file's static initialisation find it.
    static std::vector<Scene> list;
    return list;
}

Registration::Registration (const char* name, const char* about, Build build)
{
    scenes().push_back ({ name, about, std::move (build) });
}
} // namespace snapshot
