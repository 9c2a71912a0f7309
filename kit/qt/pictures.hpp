// The pictures of the windows, rendered from the vector drawings in resources/pictures when
// first shown and kept: crisp at any scaling, as each is rendered for the screen's pixel ratio.
#pragma once

#include <QIcon>
#include <QSize>

namespace corvel {

enum class picture {
    port_closed,     // open/close button while the port is closed: a red diagonal cross
    port_open,       // ... while it is open: a filled green disc
    filter_add,      // a page with a red plus sign
    filter_delete,   // a page with a blue cross
    filter_modify,   // a page with a pencil
    upgrade_start,   // a red arrow pointing down onto a bar
    upgrade_browse,  // an open yellow folder
    upgrade_exit,    // a red arrow entering a blue door
    window_icon,     // the program's icon
};

// The picture at its natural size (16 x 16; the open-port disc 17 x 16; the icon 32 x 32),
// rendered from its drawing for each size and pixel ratio it is shown at.
const QIcon& picture_icon(picture which);
QSize picture_size(picture which);

}  // namespace corvel
