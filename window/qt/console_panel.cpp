#include "window/qt/console_panel.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTime>
#include <QTimer>

#include <array>
#include <optional>

#include "kit/qt/message_box.hpp"
#include "lang/added_texts.hpp"
#include "lang/console_texts.hpp"
#include "window/qt/console_recording.hpp"
#include "window/qt/main_window_template.hpp"
#include "window/qt/saved_sends_panel.hpp"

namespace corvel {

using namespace main_controls;

namespace {

// What shows only while the console band is unfolded.
constexpr int OPTION_CONTROLS[] = {clear_button,   hex_display_check, milliseconds_check, history_check,
                                   log_file_check, log_file_label,    record_button,      record_label};
// The send row below the log, the send box (the others' reference) last.
constexpr int SEND_ROW[] = {add_saved_button, checksum_list, repeat_check, repeat_interval,
                            repeat_count,     send_button,   hex_send_check, send_edit};
// What a running repeat holds as it was when it started.
constexpr int REPEAT_SETTINGS[] = {repeat_check, repeat_interval, repeat_count, checksum_list};

}  // namespace

console_panel::console_panel(const built_dialog& controls, QWidget* window, module_connection& connection,
                             main_view& view)
    : controls_(controls), window_(window), connection_(connection), view_(view),
      repeat_(std::make_unique<send_repeat>(connection.timers(), static_cast<send_repeat::sender&>(*this)))
{
    connect(controls_.get<QPushButton>(send_button), &QPushButton::clicked, this, &console_panel::on_send);
    connect(controls_.get<QLineEdit>(send_edit), &QLineEdit::returnPressed, this, &console_panel::on_send_once);
    connect(controls_.get<QPushButton>(clear_button), &QPushButton::clicked, this, &console_panel::on_clear);
    connect(controls_.get<QPushButton>(add_saved_button), &QPushButton::clicked, this, &console_panel::on_add_saved);
    connect(controls_.get<QCheckBox>(log_file_check), &QCheckBox::clicked, this, &console_panel::on_log_file_clicked);
    controls_.widget(send_edit)->installEventFilter(this);
    log_as_built_ = controls_.widget(console_log)->geometry();
    send_row_top_ = controls_.widget(send_edit)->y();
    send_row_bottom_ = controls_.widget(send_edit)->geometry().bottom() + 1;

    auto* checksums = controls_.get<QComboBox>(checksum_list);
    for (const SEND_CHECKSUM_KIND& row : SEND_CHECKSUM_KINDS)
        checksums->addItem(QString(), static_cast<int>(row.kind));
    auto* interval = controls_.get<QSpinBox>(repeat_interval);
    interval->setRange(static_cast<int>(REPEAT_MIN_MS), static_cast<int>(REPEAT_MAX_MS));
    interval->setSingleStep(10);
    interval->setValue(SETTINGS{}.repeat_ms);
    controls_.get<QSpinBox>(repeat_count)->setRange(0, static_cast<int>(REPEAT_COUNT_MAX));

    saved_ = std::make_unique<saved_sends_panel>(controls_, [this](const SAVED_SEND& send) {
        if (const std::optional<std::vector<std::uint8_t>> bytes = bytes_of(send.text, send.hex, checksum_of_saved(send)))
            send_once(*bytes, checksum_kind(checksum_of_saved(send)).size);
    });
    recording_ = std::make_unique<console_recording>(controls_, window_, connection_, view_);
    // A repeat ends at once when the port closes or goes, not at its next send.
    connect(&connection_.serial_link(), &CSerialLink::closed, this, &console_panel::stop_repeat_for_closing);
    connect(&connection_, &module_connection::port_lost, this, &console_panel::stop_repeat_for_closing);
}

console_panel::~console_panel()
{
    controls_.widget(send_edit)->removeEventFilter(this);
    stop_log_file();
    QObject::disconnect(&connection_.serial_link(), nullptr, this, nullptr);
    QObject::disconnect(&connection_, nullptr, this, nullptr);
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

    auto* checksums = controls_.get<QComboBox>(checksum_list);
    for (int i = 0; i < checksums->count(); ++i) {
        const SEND_CHECKSUM_KIND& row = checksum_kind(static_cast<send_checksum>(checksums->itemData(i).toInt()));
        checksums->setItemText(i, qs(in_language(row.text, language)));
        checksums->setItemData(i, qs(in_language(row.tip, language)), Qt::ToolTipRole);
    }
    checksums->setAccessibleDescription(qs(in_language(DESCRIPTION_CHECKSUM, language)));
    set_widget_text(controls_.widget(repeat_check), qs(in_language(CHECK_REPEAT, language)));
    controls_.widget(repeat_check)->setToolTip(qs(in_language(TIP_REPEAT, language)));
    auto* interval = controls_.get<QSpinBox>(repeat_interval);
    interval->setSuffix(qs(in_language(SUFFIX_REPEAT_MS, language)));
    interval->setAccessibleDescription(qs(in_language(DESCRIPTION_REPEAT_INTERVAL, language)));
    interval->setToolTip(interval->accessibleDescription());
    auto* count = controls_.get<QSpinBox>(repeat_count);
    count->setSuffix(qs(in_language(SUFFIX_REPEAT_COUNT, language)));
    count->setSpecialValueText(qs(in_language(TEXT_REPEAT_UNTIL_STOPPED, language)));
    count->setAccessibleDescription(qs(in_language(DESCRIPTION_REPEAT_COUNT, language)));
    count->setToolTip(count->accessibleDescription());
    // "+" says what it does by its name.
    controls_.widget(add_saved_button)->setAccessibleName(qs(in_language(NAME_ADD_SAVED, language)));
    controls_.widget(add_saved_button)->setToolTip(qs(in_language(NAME_ADD_SAVED, language)));
    set_widget_text(controls_.widget(saved_caption), qs(in_language(LABEL_SAVED_SENDS, language)));
    // A list is heard as a table, which a caption does not label: it is named by its caption.
    controls_.widget(saved_list)->setAccessibleName(qs(in_language(LABEL_SAVED_SENDS, language)));
    saved_->retranslate(language);
    recording_->retranslate(language);
    show_repeat_state();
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
    // The saved sends end where the log ends, below their caption.
    QWidget* saved = controls_.widget(saved_list);
    saved->resize(saved->width(), log->geometry().bottom() + 1 - saved->y());
    // The send row keeps its distance below the log; its controls keep their places within it.
    const int top = send_row_top_ + height - log_as_built_.height();
    for (const int id : SEND_ROW) {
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
    auto* checksums = controls_.get<QComboBox>(checksum_list);
    const send_checksum checksum = checksum_of_name(settings.checksum).value_or(send_checksum::none);
    checksums->setCurrentIndex(checksums->findData(static_cast<int>(checksum)));
    controls_.get<QSpinBox>(repeat_interval)->setValue(settings.repeat_ms);  // held within its range
    controls_.get<QSpinBox>(repeat_count)->setValue(settings.repeat_count);
    saved_->apply_settings(settings);
    recording_->apply_settings(settings);
}

void console_panel::store_settings(SETTINGS& settings) const
{
    settings.hex_display = controls_.get<QCheckBox>(hex_display_check)->isChecked() ? 1 : 0;
    settings.hex_send = controls_.get<QCheckBox>(hex_send_check)->isChecked() ? 1 : 0;
    settings.milliseconds = controls_.get<QCheckBox>(milliseconds_check)->isChecked() ? 1 : 0;
    settings.history = controls_.get<QCheckBox>(history_check)->isChecked() ? 1 : 0;
    settings.log_file = log_file_path();
    const send_checksum checksum = chosen_checksum();
    settings.checksum = checksum == send_checksum::none ? std::string() : std::string(checksum_kind(checksum).name);
    settings.repeat_ms = controls_.get<QSpinBox>(repeat_interval)->value();
    settings.repeat_count = controls_.get<QSpinBox>(repeat_count)->value();
    saved_->store_settings(settings);
    recording_->store_settings(settings);
}

send_checksum console_panel::chosen_checksum() const
{
    const QVariant kind = controls_.get<QComboBox>(checksum_list)->currentData();
    return kind.isValid() ? static_cast<send_checksum>(kind.toInt()) : send_checksum::none;
}

std::optional<std::vector<std::uint8_t>> console_panel::bytes_of(const std::string& text, bool hex,
                                                                 send_checksum checksum)
{
    const QByteArray gbk = QStringEncoder("GBK").encode(qs(text));
    std::array<std::uint8_t, SEND_BUFFER_SIZE> buffer{};
    const CONSOLE_SEND send =
        prepare_send(std::string_view(gbk.constData(), static_cast<std::size_t>(gbk.size())), hex, buffer, checksum);
    if (send.refused) {
        show_message(window_, qs(MSG_HEX_INPUT));
        return std::nullopt;
    }
    if (send.cut) {
        // Nothing is cut behind the user's back: one press sends at most the send buffer.
        show_message(window_, qs(with_arguments(in_language(TEXT_SEND_TOO_LONG, language_),
                                                {std::to_string(send.wanted), std::to_string(SEND_BUFFER_SIZE)})));
        return std::nullopt;
    }
    if (send.length == 0)
        return std::nullopt;
    return std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(send.length));
}

std::optional<std::vector<std::uint8_t>> console_panel::box_bytes()
{
    return bytes_of(to_std(controls_.get<QLineEdit>(send_edit)->text()),
                    controls_.get<QCheckBox>(hex_send_check)->isChecked(), chosen_checksum());
}

void console_panel::send_once(const std::vector<std::uint8_t>& bytes, std::size_t checksum_length)
{
    // With the port closed the session says so and the send is logged all the same, as it
    // always was; a send the full queue refused went nowhere and is not logged.
    if (connection_.session().send_console_bytes(bytes.data(), bytes.size()) == main_session::console_send::line_full) {
        view_.show_status(std::string(in_language(TEXT_SEND_NOT_TAKEN, language_)));
        return;
    }
    log_traffic(bytes.data(), bytes.size(), 'o', checksum_length);
}

void console_panel::on_send()
{
    if (repeat_->running())
        repeat_->stop();
    else if (controls_.get<QCheckBox>(repeat_check)->isChecked())
        start_repeat();
    else
        on_send_once();
}

void console_panel::on_send_once()
{
    const std::optional<std::vector<std::uint8_t>> bytes = box_bytes();
    if (!bytes)
        return;
    send_once(*bytes, checksum_kind(chosen_checksum()).size);
    if (controls_.get<QCheckBox>(history_check)->isChecked())
        history_.add(to_std(controls_.get<QLineEdit>(send_edit)->text()));
}

void console_panel::start_repeat()
{
    std::optional<std::vector<std::uint8_t>> bytes = box_bytes();
    if (!bytes)
        return;
    const auto interval = static_cast<unsigned>(controls_.get<QSpinBox>(repeat_interval)->value());
    const auto count = static_cast<unsigned>(controls_.get<QSpinBox>(repeat_count)->value());
    if (controls_.get<QCheckBox>(history_check)->isChecked())
        history_.add(to_std(controls_.get<QLineEdit>(send_edit)->text()));
    repeat_checksum_length_ = checksum_kind(chosen_checksum()).size;
    // The first send goes out now; a closed port or a single send ends the repeat at once.
    if (!repeat_->start(std::move(*bytes), interval, count) || !repeat_->running())
        return;
    view_.show_status(with_arguments(in_language(TEXT_REPEAT_RUNNING, language_), {std::to_string(interval)}));
    show_repeat_state();
}

main_session::console_send console_panel::send_repeated(const std::uint8_t* data, std::size_t length)
{
    // A closed port is the repeat's end, not a send to log; nor does the upgrade's port take one.
    if (!connection_.serial_link().port_is_open() || connection_.router().upgrade_mode())
        return main_session::console_send::port_not_open;
    const main_session::console_send sent = connection_.session().send_console_bytes(data, length);
    if (sent == main_session::console_send::sent)
        log_traffic(data, length, 'o', repeat_checksum_length_);
    return sent;
}

void console_panel::repeat_ended(repeat_end why, unsigned sent)
{
    const std::string count = std::to_string(sent);
    switch (why) {
    case repeat_end::done:
        view_.show_status(with_arguments(in_language(TEXT_REPEAT_DONE, language_), {count}));
        break;
    case repeat_end::stopped:
        view_.show_status(with_arguments(in_language(TEXT_REPEAT_STOPPED, language_), {count}));
        break;
    case repeat_end::port_closed:
        // Not open at the start: as a single send says it.
        view_.show_status(sent == 0 && !connection_.serial_link().port_is_open()
                              ? current_texts.msg_port_not_open
                              : with_arguments(in_language(TEXT_REPEAT_PORT_CLOSED, language_), {count}));
        break;
    case repeat_end::line_full:
        view_.show_status(with_arguments(in_language(TEXT_REPEAT_LINE_FULL, language_), {count}));
        break;
    }
    show_repeat_state();
}

void console_panel::run_repeats_on(timer_service& clock)
{
    repeat_->stop();
    repeat_ = std::make_unique<send_repeat>(clock, static_cast<send_repeat::sender&>(*this));
}

void console_panel::stop_repeat_for_closing() { repeat_->stop(repeat_end::port_closed); }

void console_panel::stop_repeat_for_upgrade()
{
    if (!repeat_->running())
        return;
    repeat_->stop();
    view_.show_status(with_arguments(in_language(TEXT_REPEAT_UPGRADE, language_), {std::to_string(repeat_->sent())}));
}

void console_panel::show_repeat_state()
{
    const bool running = repeat_->running();
    set_widget_text(controls_.widget(send_button),
                    qs(running ? std::string(in_language(BUTTON_STOP_REPEAT, language_)) : current_texts.button_send));
    for (const int id : REPEAT_SETTINGS)
        controls_.widget(id)->setEnabled(!running);
}

void console_panel::on_add_saved()
{
    const std::string text = to_std(controls_.get<QLineEdit>(send_edit)->text());
    if (text.empty()) {
        view_.show_status(std::string(in_language(TEXT_NOTHING_TO_SAVE, language_)));
        return;
    }
    if (!saved_->add(text, controls_.get<QCheckBox>(hex_send_check)->isChecked(), chosen_checksum()))
        view_.show_status(with_arguments(in_language(TEXT_SAVED_FULL, language_), {std::to_string(SAVED_SENDS_LIMIT)}));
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

void console_panel::log_traffic(const std::uint8_t* data, std::size_t length, char direction,
                                std::size_t checksum_length)
{
    const QTime now = QTime::currentTime();
    const std::string entry =
        format_log_entry(data, length, direction, controls_.get<QCheckBox>(hex_display_check)->isChecked(),
                         now.hour(), now.minute(), now.second(),
                         controls_.get<QCheckBox>(milliseconds_check)->isChecked() ? now.msec() : -1,
                         checksum_length);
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
