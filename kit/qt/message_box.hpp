// Message boxes of the windows: one OK button in the current language, no icon, caption given
// (the application's name by default). They open window-modal and return at once, so that
// received data and timers go on being handled while a box is shown; `closed` runs when the
// user dismisses it.
#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

namespace corvel {

// The platform's default caption: the application's name.
QString application_caption();

QMessageBox* show_message(QWidget* parent, const QString& text, const QString& caption = application_caption(),
                          const QString& ok_text = {}, std::function<void()> closed = {});

}  // namespace corvel
