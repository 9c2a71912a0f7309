// Builds a window's widgets from its template table: one widget per row, placed by the
// dialog font's metrics, with its object name (the row's role), its text, its hidden state,
// and each caption as the label (buddy) of the control it names. Windows only list their rows
// and connect signals. No push button it makes is a default button.
#pragma once

#include <QComboBox>
#include <QFont>
#include <QRect>
#include <QWidget>

#include <map>
#include <string_view>

#include "kit/dialog_template.hpp"

namespace corvel {

// A drop-down list that says when its list is about to open and when it has closed, so
// that the window can refresh its items (the port list shows the devices present then).
class CDropList : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    void showPopup() override;
    void hidePopup() override;
signals:
    void popup_about_to_show();
    void popup_hidden();
};

// The dialog base units of a font (see window/dialog_template.hpp).
DIALOG_BASE_UNITS base_units_of(const QFont& font);
// The place of a row in pixels.
QRect control_rect(const CONTROL_TEMPLATE& row, DIALOG_BASE_UNITS base);
// The client size of a template in pixels.
QSize client_size(const DIALOG_TEMPLATE& dialog, DIALOG_BASE_UNITS base);

class built_dialog {
public:
    built_dialog() = default;
    explicit built_dialog(const DIALOG_TEMPLATE& dialog) : dialog_(&dialog) {}

    QWidget* widget(int id) const;
    QWidget* widget(std::string_view name) const;
    template <class W>
    W* get(int id) const { return static_cast<W*>(widget(id)); }

    void add(const CONTROL_TEMPLATE& row, QWidget* widget);

    // Sets every text of the language table the template names (current_texts as they are
    // now); the fixed texts were set when the widgets were built.
    void apply_template_texts() const;
    QWidget* widget_of(const CONTROL_TEMPLATE& row) const;
    // Makes each caption the label (buddy) of the control it names.
    void connect_captions() const;
    // The text of the caption that names control `id`; empty when none does.
    QString caption_text(int id) const;
    // The caption that names control `id`; null when none does.
    QWidget* caption_of(int id) const;

private:
    const DIALOG_TEMPLATE* dialog_ = nullptr;
    std::map<const CONTROL_TEMPLATE*, QWidget*> widgets_;
};

// Creates the controls of `dialog` as children of `client`, which gets the template's
// client size (fixed). The widgets use client's font.
built_dialog build_dialog(QWidget* client, const DIALOG_TEMPLATE& dialog);

// The visible text of a widget of the kinds a template creates (label, button, check box,
// group box), with "&" access-key markers removed; empty for other kinds.
QString widget_text(const QWidget* widget);
void set_widget_text(QWidget* widget, const QString& text);
// Shows a value in a label that a caption names. An empty value is named "none" in the
// language: with no name of its own, assistive technology would name the label by its caption
// and say the caption twice.
void show_value(QWidget* label, const QString& value, interface_language language);

// UTF-8 text of the core to a QString, and back.
inline QString qs(const std::string& text) { return QString::fromStdString(text); }
inline QString qs(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }
inline std::string to_std(const QString& text) { return text.toStdString(); }

}  // namespace corvel
