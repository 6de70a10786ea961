// Lets a test process open real windows on a bare X server (Xvfb without a window manager).
#pragma once

namespace testsupport
{
// The framework reads window-manager properties that a bare X server does not have; an
// application ignores the errors that come back, but a test process would be ended by
// the default X error handler. This installs a handler that ignores them, as the
// application does. Safe to call more than once; does nothing where X is not in use.
void ignoreDesktopErrors();
} // namespace testsupport
