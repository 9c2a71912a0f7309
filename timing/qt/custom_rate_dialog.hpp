// The custom baud-rate dialog (class custom_rate_dialog): the user edits the custom CAN bit timing by
// typing a wanted rate, from which the prescaler is derived with the current segments, or,
// after opening the advanced options, by choosing the second and third segments and typing
// the prescaler. The actual rate and the sample point follow every change; when the wanted
// rate cannot be met with the current segments, a suggested timing is offered.
//
// The opener gives the stored timing to open_dialog (window-modal; the call returns at once)
// and takes result() when the dialog has closed (signal finished): the timing accepted with OK
// and a prescaler in 1..1024; none after Cancel, the close box or Escape. Enter does nothing.
#pragma once

#include <QDialog>

#include <cstdint>
#include <optional>

#include "timing/bit_timing.hpp"
#include "timing/timing_suggestion.hpp"
#include "kit/qt/template_builder.hpp"

namespace corvel {

class custom_rate_dialog : public QDialog {
    Q_OBJECT
public:
    explicit custom_rate_dialog(QWidget* parent, interface_language language);

    // Fills the controls from `stored` (a prescaler of 0, which has no rate, is shown as 1) and
    // opens the dialog; the result of an earlier opening is gone.
    void open_dialog(const BIT_TIMING& stored);

    // The timing accepted with OK; none while the dialog is open and after a cancel.
    std::optional<BIT_TIMING> result() const { return result_; }

    const built_dialog& controls() const { return controls_; }

    // The handlers, as the controls run them.
    void on_expected_edited();
    void on_advanced();
    void on_ok();
    void on_cancel();
    void on_use_suggestion();
    void reject() override;  // Escape and the close box: cancel

protected:
    void keyPressEvent(QKeyEvent* event) override;  // Enter: nothing

private:
    void read_segments();
    void recompute();
    void show_suggestion();
    void enable_advanced();

    // The timing the controls show: the segments as the lists hold them, the prescaler as
    // opened and, after OK, as accepted.
    std::uint8_t sjw_index = 0;
    std::uint8_t tseg1_index = 0;
    std::uint8_t tseg2_index = 0;
    std::uint16_t brp = 0;
    std::optional<BIT_TIMING> result_;

    built_dialog controls_;
    interface_language language_;
    std::optional<TIMING_SUGGESTION> suggestion_;  // the one shown, if any
    bool filling_ = false;  // the controls are being filled: no handler runs
};

}  // namespace corvel
