// The filter editor: a small dialog without a title bar in which the user enters one filter,
// opened by Add and Modify of the filter table just below the table's lower left corner. One
// instance is reused. It opens window-modal and returns at once; the table takes the result
// when it has closed (signal finished).
//
// Enter runs OK (with its range checks); Escape and Cancel leave no result.
#pragma once

#include <QDialog>
#include <QPoint>

#include <optional>

#include "kit/qt/template_builder.hpp"
#include "window/filter_rows.hpp"

namespace corvel {

class filter_editor : public QDialog {
    Q_OBJECT
public:
    explicit filter_editor(QWidget* parent);

    // Places the editor's top-left corner at `corner` (screen coordinates), shows `prefill`
    // (the type position to select, EDITOR_NO_TYPE for none, and the two codes) and opens it.
    void open_editor(QPoint corner, const FILTER_EDITOR_VALUES& prefill);

    // The filter accepted with OK: type 1 standard, 2 extended, 0 when no type was selected;
    // none when the editor was cancelled.
    std::optional<FILTER_ENTRY> result() const { return result_; }

    const built_dialog& controls() const { return controls_; }

    void reject() override;  // Escape and the window's close: cancel

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void on_ok();

    built_dialog controls_;
    std::optional<FILTER_ENTRY> result_;
};

}  // namespace corvel
