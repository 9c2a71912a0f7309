// Who the program is to the desktop: its name (also the settings and the fallback caption of a
// window without a title) and its desktop entry. The application's display name stays unset:
// Qt would append it to every window's caption ("About — ..."), and every caption is exactly
// the window's own text.
#pragma once

namespace corvel {

void set_application_identity();

}  // namespace corvel
