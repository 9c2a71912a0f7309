// Enter and Return in the windows: they press a button only where the user has just typed
// something to confirm (the send box sends, the filter editor's OK, a message box's OK).
// Every other window takes the key and does nothing with it, so that it never reaches a
// default button the user did not ask for.
#pragma once

#include <QKeyEvent>

namespace corvel {

inline bool is_enter_key(const QKeyEvent* event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

}  // namespace corvel
