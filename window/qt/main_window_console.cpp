// The test console band of the main window: folding, sending, and the traffic log.
//
// Entries are appended to the log in batches, once per turn of the event loop, so that a
// line flooding the port costs one insert per turn and not one per read.
#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTableWidget>
#include <QTime>
#include <QTimer>

#include <array>

#include "lang/added_texts.hpp"
#include "window/qt/main_window_template.hpp"
#include "window/console_text.hpp"
#include "window/qt/main_window.hpp"
#include "kit/qt/message_box.hpp"

namespace corvel {

using namespace main_controls;

namespace {

// What shows only while the console band is unfolded.
constexpr int CONSOLE_OPTION_CONTROLS[] = {clear_button, hex_display_check, milliseconds_check, history_check,
                                           log_file_check, log_file_label};

}  // namespace

void main_window::fold_console()
{
    // The window's bottom edge 20 pixels below the status line.
    set_window_height(control(status_line)->geometry().bottom() + 1 + 20);
    for (int id : CONSOLE_OPTION_CONTROLS)
        control(id)->hide();
    console_unfolded_ = false;
}

void main_window::unfold_console()
{
    // The window's bottom edge 20 pixels below the send box.
    set_window_height(control(send_edit)->geometry().bottom() + 1 + 20);
    for (int id : CONSOLE_OPTION_CONTROLS)
        control(id)->show();
    console_unfolded_ = true;
}

void main_window::on_console_arrow(int action)
{
    auto* arrows = get<QScrollBar>(console_fold);
    if (action == QAbstractSlider::SliderSingleStepAdd)
        unfold_console();
    else if (action == QAbstractSlider::SliderSingleStepSub)
        fold_console();
    // Back to the middle, so that either arrow has a step to take again.
    arrows->setSliderPosition(1);
}

void main_window::on_send()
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
        show_message(this, qs(with_arguments(in_language(TEXT_SEND_TOO_LONG, language_),
                                          {std::to_string(send.wanted), std::to_string(SEND_BUFFER_SIZE)})));
        return;
    }
    if (send.length == 0)
        return;
    session_->send_bytes(buffer.data(), send.length);
    log_traffic(buffer.data(), send.length, 'o');
    if (get<QCheckBox>(history_check)->isChecked())
        history_.add(to_std(text));
}

bool main_window::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonDblClick && watched == get<QTableWidget>(filter_list)->viewport()) {
        on_modify_filter();
        return true;
    }
    // With the history on, the up and down arrows of the send box walk through the texts sent.
    if (event->type() == QEvent::KeyPress && watched == control(send_edit) &&
        get<QCheckBox>(history_check)->isChecked()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            auto* edit = get<QLineEdit>(send_edit);
            const std::optional<std::string> text = key == Qt::Key_Up ? history_.older(to_std(edit->text())) : history_.newer();
            if (text)
                edit->setText(qs(*text));
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void main_window::on_log_file_clicked(bool checked)
{
    if (!checked) {
        stop_log_file();
        return;
    }
    // The box stays clear until a file is chosen and opened.
    get<QCheckBox>(log_file_check)->setChecked(false);
    auto* dialog = new QFileDialog(this);
    dialog->setObjectName(QStringLiteral("log_file_dialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setOption(QFileDialog::DontConfirmOverwrite);  // the log is appended, never overwritten
    dialog->setNameFilters({QStringLiteral("(*.log)"), QStringLiteral("(*)")});
    dialog->setDefaultSuffix(QStringLiteral("log"));
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString& file) { start_log_file(to_std(file)); });
    dialog->open();
}

bool main_window::start_log_file(const std::string& path)
{
    stop_log_file();
    auto file = std::make_unique<QFile>(qs(path));
    if (!file->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        show_message(this, qs(with_arguments(in_language(TEXT_LOG_FILE_FAILED, language_),
                                             {path, to_std(file->errorString())})));
        return false;
    }
    log_file_ = std::move(file);
    get<QCheckBox>(log_file_check)->setChecked(true);
    get<QLabel>(log_file_label)->setText(qs(path));
    get<QLabel>(log_file_label)->setToolTip(qs(path));
    return true;
}

void main_window::stop_log_file()
{
    if (log_file_) {
        log_file_->write(pending_file_.toUtf8());
        log_file_.reset();
    }
    pending_file_.clear();
    get<QCheckBox>(log_file_check)->setChecked(false);
    get<QLabel>(log_file_label)->clear();
    get<QLabel>(log_file_label)->setToolTip(QString());
}

std::string main_window::log_file_path() const { return log_file_ ? to_std(log_file_->fileName()) : std::string(); }

void main_window::on_clear()
{
    pending_log_.clear();
    clear_log_on_flush_ = false;
    log_length_ = 0;
    get<QPlainTextEdit>(console_log)->clear();
}

void main_window::log_traffic(const std::uint8_t* data, std::size_t length, char direction)
{
    const QTime now = QTime::currentTime();
    const std::string entry = format_log_entry(data, length, direction,
                                               get<QCheckBox>(hex_display_check)->isChecked(), now.hour(),
                                               now.minute(), now.second(),
                                               get<QCheckBox>(milliseconds_check)->isChecked() ? now.msec() : -1);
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
    if (log_file_) {
        pending_file_ += text;
        pending_file_ += QLatin1Char('\n');
    }
    if (!pending_log_.isEmpty())
        pending_log_ += QLatin1Char('\n');
    pending_log_ += text;
    if (!log_flush_posted_) {
        log_flush_posted_ = true;  // one flush per turn of the event loop, however many entries
        QTimer::singleShot(0, this, &main_window::flush_log);
    }
}

void main_window::flush_log()
{
    log_flush_posted_ = false;
    auto* log = get<QPlainTextEdit>(console_log);
    if (clear_log_on_flush_) {
        log->clear();
        clear_log_on_flush_ = false;
    }
    if (log_file_ && !pending_file_.isEmpty()) {
        const QByteArray bytes = pending_file_.toUtf8();
        pending_file_.clear();
        if (log_file_->write(bytes) != bytes.size() || !log_file_->flush()) {
            const std::string path = log_file_path();
            const std::string reason = to_std(log_file_->errorString());
            stop_log_file();
            show_message(this, qs(with_arguments(in_language(TEXT_LOG_FILE_FAILED, language_), {path, reason})));
        }
    }
    if (pending_log_.isEmpty())
        return;
    log->appendPlainText(pending_log_);
    pending_log_.clear();
}

}  // namespace corvel
