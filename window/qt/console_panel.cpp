#include "window/qt/console_panel.hpp"

#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTime>
#include <QTimer>

#include <array>
#include <optional>

#include "kit/qt/message_box.hpp"
#include "lang/added_texts.hpp"
#include "window/qt/main_window_template.hpp"

namespace corvel {

using namespace main_controls;

namespace {

// What shows only while the console band is unfolded.
constexpr int OPTION_CONTROLS[] = {clear_button, hex_display_check, milliseconds_check, history_check,
                                   log_file_check, log_file_label};

}  // namespace

console_panel::console_panel(const built_dialog& controls, QWidget* window)
    : controls_(controls), window_(window)
{
    connect(controls_.get<QPushButton>(send_button), &QPushButton::clicked, this, &console_panel::on_send);
    connect(controls_.get<QLineEdit>(send_edit), &QLineEdit::returnPressed, this, &console_panel::on_send);
    connect(controls_.get<QPushButton>(clear_button), &QPushButton::clicked, this, &console_panel::on_clear);
    connect(controls_.get<QCheckBox>(log_file_check), &QCheckBox::clicked, this, &console_panel::on_log_file_clicked);
    controls_.widget(send_edit)->installEventFilter(this);
    log_as_built_ = controls_.widget(console_log)->geometry();
    send_row_top_ = controls_.widget(send_edit)->y();
    send_row_bottom_ = controls_.widget(send_edit)->geometry().bottom() + 1;
}

console_panel::~console_panel()
{
    controls_.widget(send_edit)->removeEventFilter(this);
    stop_log_file();
}

void console_panel::retranslate(interface_language language)
{
    language_ = language;
    set_widget_text(controls_.widget(milliseconds_check), qs(in_language(CHECK_MILLISECONDS, language)));
    set_widget_text(controls_.widget(history_check), qs(in_language(CHECK_HISTORY, language)));
    set_widget_text(controls_.widget(log_file_check), qs(in_language(CHECK_LOG_FILE, language)));
    // The two "HEX" boxes look alike: each is told apart by what it does.
    const std::pair<int, const ADDED_TEXT*> descriptions[] = {{console_log, &DESCRIPTION_CONSOLE_LOG},
                                                              {send_edit, &DESCRIPTION_SEND_EDIT},
                                                              {hex_display_check, &DESCRIPTION_HEX_DISPLAY},
                                                              {hex_send_check, &DESCRIPTION_HEX_SEND}};
    for (const auto& [id, description] : descriptions)
        controls_.widget(id)->setAccessibleDescription(qs(in_language(*description, language)));
}

void console_panel::set_unfolded(bool unfolded)
{
    for (int id : OPTION_CONTROLS)
        controls_.widget(id)->setVisible(unfolded);
}

int console_panel::fit_log(int height)
{
    QWidget* log = controls_.widget(console_log);
    log->resize(log->width(), height);
    // The send row keeps its distance below the log; its controls keep their places within it.
    const int top = send_row_top_ + height - log_as_built_.height();
    for (const int id : {send_button, hex_send_check, send_edit}) {  // the send box, their reference, last
        QWidget* control = controls_.widget(id);
        control->move(control->x(), control->y() - controls_.widget(send_edit)->y() + top);
    }
    return top + send_row_bottom_ - send_row_top_;
}

void console_panel::apply_settings(const SETTINGS& settings)
{
    controls_.get<QCheckBox>(hex_display_check)->setChecked(settings.hex_display != 0);
    controls_.get<QCheckBox>(hex_send_check)->setChecked(settings.hex_send != 0);
    controls_.get<QCheckBox>(milliseconds_check)->setChecked(settings.milliseconds != 0);
    controls_.get<QCheckBox>(history_check)->setChecked(settings.history != 0);
    if (!settings.log_file.empty() && settings.log_file != log_file_path())
        start_log_file(settings.log_file);
}

void console_panel::store_settings(SETTINGS& settings) const
{
    settings.hex_display = controls_.get<QCheckBox>(hex_display_check)->isChecked() ? 1 : 0;
    settings.hex_send = controls_.get<QCheckBox>(hex_send_check)->isChecked() ? 1 : 0;
    settings.milliseconds = controls_.get<QCheckBox>(milliseconds_check)->isChecked() ? 1 : 0;
    settings.history = controls_.get<QCheckBox>(history_check)->isChecked() ? 1 : 0;
    settings.log_file = log_file_path();
}

void console_panel::on_send()
{
    const QString text = controls_.get<QLineEdit>(send_edit)->text();
    const QByteArray gbk = QStringEncoder("GBK").encode(text);
    std::array<std::uint8_t, SEND_BUFFER_SIZE> buffer{};
    const CONSOLE_SEND send = prepare_send(std::string_view(gbk.constData(), static_cast<std::size_t>(gbk.size())),
                                           controls_.get<QCheckBox>(hex_send_check)->isChecked(), buffer);
    if (send.refused) {
        show_message(window_, qs(MSG_HEX_INPUT));
        return;
    }
    if (send.cut) {
        // Nothing is cut behind the user's back: one press sends at most the send buffer.
        show_message(window_, qs(with_arguments(in_language(TEXT_SEND_TOO_LONG, language_),
                                                {std::to_string(send.wanted), std::to_string(SEND_BUFFER_SIZE)})));
        return;
    }
    if (send.length == 0)
        return;
    // The window sends and logs what went out (see send_requested).
    emit send_requested(QByteArray(reinterpret_cast<const char*>(buffer.data()), static_cast<qsizetype>(send.length)));
    if (controls_.get<QCheckBox>(history_check)->isChecked())
        history_.add(to_std(text));
}

bool console_panel::eventFilter(QObject* watched, QEvent* event)
{
    // With the history on, the up and down arrows of the send box walk through the texts sent.
    if (event->type() == QEvent::KeyPress && watched == controls_.widget(send_edit) &&
        controls_.get<QCheckBox>(history_check)->isChecked()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            auto* edit = controls_.get<QLineEdit>(send_edit);
            const std::optional<std::string> text =
                key == Qt::Key_Up ? history_.older(to_std(edit->text())) : history_.newer();
            if (text)
                edit->setText(qs(*text));
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void console_panel::on_log_file_clicked(bool checked)
{
    if (!checked) {
        stop_log_file();
        return;
    }
    // The box stays clear until a file is chosen and opened.
    controls_.get<QCheckBox>(log_file_check)->setChecked(false);
    auto* dialog = new QFileDialog(window_);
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

bool console_panel::start_log_file(const std::string& path)
{
    stop_log_file();
    auto file = std::make_unique<QFile>(qs(path));
    if (!file->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        report_log_file_failure(path, to_std(file->errorString()));
        return false;
    }
    log_file_ = std::move(file);
    controls_.get<QCheckBox>(log_file_check)->setChecked(true);
    controls_.get<QLabel>(log_file_label)->setText(qs(path));
    controls_.get<QLabel>(log_file_label)->setToolTip(qs(path));
    return true;
}

void console_panel::stop_log_file()
{
    if (log_file_) {
        log_file_->write(pending_file_.toUtf8());
        log_file_.reset();
    }
    pending_file_.clear();
    controls_.get<QCheckBox>(log_file_check)->setChecked(false);
    controls_.get<QLabel>(log_file_label)->clear();
    controls_.get<QLabel>(log_file_label)->setToolTip(QString());
}

void console_panel::report_log_file_failure(const std::string& path, const std::string& reason)
{
    show_message(window_, qs(with_arguments(in_language(TEXT_LOG_FILE_FAILED, language_), {path, reason})));
}

std::string console_panel::log_file_path() const { return log_file_ ? to_std(log_file_->fileName()) : std::string(); }

void console_panel::on_clear()
{
    pending_log_.clear();
    clear_log_on_flush_ = false;
    log_length_ = 0;
    controls_.get<QPlainTextEdit>(console_log)->clear();
}

void console_panel::log_traffic(const std::uint8_t* data, std::size_t length, char direction)
{
    const QTime now = QTime::currentTime();
    const std::string entry =
        format_log_entry(data, length, direction, controls_.get<QCheckBox>(hex_display_check)->isChecked(),
                         now.hour(), now.minute(), now.second(),
                         controls_.get<QCheckBox>(milliseconds_check)->isChecked() ? now.msec() : -1);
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
        QTimer::singleShot(0, this, &console_panel::flush_log);
    }
}

void console_panel::flush_log()
{
    log_flush_posted_ = false;
    auto* log = controls_.get<QPlainTextEdit>(console_log);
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
            report_log_file_failure(path, reason);
        }
    }
    if (pending_log_.isEmpty())
        return;
    log->appendPlainText(pending_log_);
    pending_log_.clear();
}

}  // namespace corvel
