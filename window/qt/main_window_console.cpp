// The test console band of the main window: folding, sending, and the traffic log.
//
// Entries are appended to the log in batches, once per turn of the event loop, so that a
// line flooding the port costs one insert per turn and not one per read.
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTime>
#include <QTimer>

#include <array>

#include "lang/added_texts.hpp"
#include "resources/templates/main_window.hpp"
#include "window/console_text.hpp"
#include "window/qt/corvel_cfgdlg.hpp"
#include "window/qt/message_box.hpp"

namespace corvel {

using namespace main_controls;

void CCorvel_cfgDlg::fold_console()
{
    // The window's bottom edge 20 pixels below the status line.
    set_window_height(control(status_line)->geometry().bottom() + 1 + 20);
    control(clear_button)->hide();
    control(hex_display_check)->hide();
    console_unfolded_ = false;
}

void CCorvel_cfgDlg::unfold_console()
{
    // The window's bottom edge 20 pixels below the send box.
    set_window_height(control(send_edit)->geometry().bottom() + 1 + 20);
    control(clear_button)->show();
    control(hex_display_check)->show();
    console_unfolded_ = true;
}

void CCorvel_cfgDlg::on_console_arrow(int action)
{
    auto* arrows = get<QScrollBar>(console_fold);
    if (action == QAbstractSlider::SliderSingleStepAdd)
        unfold_console();
    else if (action == QAbstractSlider::SliderSingleStepSub)
        fold_console();
    // Back to the middle, so that either arrow has a step to take again.
    arrows->setSliderPosition(1);
}

void CCorvel_cfgDlg::on_send()
{
    const QString text = get<QLineEdit>(send_edit)->text();
    const QByteArray gbk = QStringEncoder("GBK").encode(text);
    std::array<std::uint8_t, SEND_BUFFER_SIZE> buffer{};
    const CONSOLE_SEND send =
        prepare_send(std::string_view(gbk.constData(), static_cast<std::size_t>(gbk.size())),
                     get<QCheckBox>(hex_send_check)->isChecked(), buffer);
    if (send.refused) {
        show_message(this, qs(MSG_HEX_INPUT));
        return;
    }
    if (send.cut) {
        // Nothing is cut behind the user's back: one press sends at most the send buffer.
        show_message(this, qs(with_arguments(in_language(TEXT_SEND_TOO_LONG, language_flag_),
                                          {std::to_string(send.wanted), std::to_string(SEND_BUFFER_SIZE)})));
        return;
    }
    if (send.length == 0)
        return;
    session_->send_bytes(buffer.data(), send.length);
    log_traffic(buffer.data(), send.length, 'o');
}

void CCorvel_cfgDlg::on_clear()
{
    pending_log_.clear();
    clear_log_on_flush_ = false;
    log_length_ = 0;
    get<QPlainTextEdit>(console_log)->clear();
}

void CCorvel_cfgDlg::log_traffic(const std::uint8_t* data, std::size_t length, char direction)
{
    const QTime now = QTime::currentTime();
    const std::string entry = format_log_entry(data, length, direction,
                                               get<QCheckBox>(hex_display_check)->isChecked(), now.hour(),
                                               now.minute(), now.second());
    QString text = QStringDecoder("GBK").decode(QByteArrayView(entry.data(), static_cast<qsizetype>(entry.size())));
    // The capacity rule counts the log as the entries wrote it, line ends included.
    if (log_must_empty(log_length_)) {
        clear_log_on_flush_ = true;
        pending_log_.clear();
        log_length_ = 0;
    }
    log_length_ += static_cast<std::size_t>(text.size());
    // The log shows lines; each entry's own "\r\n" ends its line.
    text.chop(2);
    if (!pending_log_.isEmpty())
        pending_log_ += QLatin1Char('\n');
    pending_log_ += text;
    if (!log_flush_posted_) {
        log_flush_posted_ = true;
        QTimer::singleShot(0, this, &CCorvel_cfgDlg::flush_log);
    }
}

void CCorvel_cfgDlg::flush_log()
{
    log_flush_posted_ = false;
    auto* log = get<QPlainTextEdit>(console_log);
    if (clear_log_on_flush_) {
        log->clear();
        clear_log_on_flush_ = false;
    }
    if (pending_log_.isEmpty())
        return;
    log->appendPlainText(pending_log_);
    pending_log_.clear();
}

}  // namespace corvel
