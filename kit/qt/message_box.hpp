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

// A question with two buttons: `yes` runs only when the user presses `yes_text`. The other
// button is the default, so Enter or Escape never does what was asked about.
QMessageBox* ask_question(QWidget* parent, const QString& text, const QString& yes_text, const QString& no_text,
                          std::function<void()> yes);

}  // namespace corvel
