// The filter editor (class filter_editor): a small modal dialog without a title bar in which the
// user enters one filter, opened by Add and Modify of the main window just below the lower
// left corner of the filter list. One instance is reused, so its members keep their last
// values between uses. It opens window-modal and returns at once; the main window reads the
// result when it has closed (signal finished).
//
// On entry editor_type is the type list position to select (0 standard, 1 extended,
// EDITOR_NO_TYPE nothing); on exit 1 (standard) or 2 (extended) when accepted, 0 when
// accepted with no type selected, EDITOR_NO_TYPE when cancelled. Enter runs OK (with its
// range checks); Escape cancels.
#pragma once

#include <QDialog>

#include <cstdint>

#include "window/filter_rows.hpp"
#include "kit/qt/template_builder.hpp"

namespace corvel {

class filter_editor : public QDialog {
    Q_OBJECT
public:
    explicit filter_editor(QWidget* parent);

    std::int32_t anchor_x = 0;
    std::int32_t anchor_y = 0;
    std::uint8_t editor_type = 0;
    std::uint32_t editor_acceptance = 0;
    std::uint32_t editor_mask = 0;

    // Places, fills and opens the editor with the members above.
    void open_editor();

    const built_dialog& controls() const { return controls_; }

    void reject() override;  // Escape and the window's close: cancel

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void on_ok();
    void on_cancel();

    built_dialog controls_;
};

}  // namespace corvel
