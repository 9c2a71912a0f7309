#include "window/qt/console_recording.hpp"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>

#include "kit/qt/message_box.hpp"
#include "lang/added_texts.hpp"
#include "lang/console_texts.hpp"
#include "protocol/qt/traffic_recorder.hpp"
#include "window/qt/main_window_template.hpp"

namespace corvel {

using namespace main_controls;

console_recording::console_recording(const built_dialog& controls, QWidget* window, module_connection& connection,
                                     main_view& view)
    : controls_(controls), window_(window), connection_(connection), view_(view)
{
    connect(controls_.get<QPushButton>(record_button), &QPushButton::clicked, this,
            &console_recording::on_record_clicked);
}

console_recording::~console_recording() = default;

void console_recording::retranslate(interface_language language)
{
    language_ = language;
    controls_.widget(record_label)->setAccessibleDescription(qs(in_language(DESCRIPTION_RECORDING, language)));
    show_state();
}

void console_recording::apply_settings(const SETTINGS& settings) { folder_ = settings.record_folder; }

void console_recording::store_settings(SETTINGS& settings) const { settings.record_folder = folder_; }

std::filesystem::path console_recording::path() const { return recorder_ ? recorder_->path() : std::filesystem::path(); }

void console_recording::on_record_clicked()
{
    if (recording()) {
        stop();
        return;
    }
    QFileDialog* dialog = file_dialog();
    dialog->selectFile(QStringLiteral("corvel-%1.pcap")
                           .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"))));
    dialog->open();  // returns at once; the recording starts when the dialog closes
}

QFileDialog* console_recording::file_dialog()
{
    if (dialog_ == nullptr) {
        dialog_ = new QFileDialog(window_);
        dialog_->setObjectName(QStringLiteral("record_dialog"));
        dialog_->setAcceptMode(QFileDialog::AcceptSave);
        dialog_->setFileMode(QFileDialog::AnyFile);
        dialog_->setDefaultSuffix(QStringLiteral("pcap"));
        // The question before replacing a file is the window's own, asked without waiting.
        dialog_->setOption(QFileDialog::DontConfirmOverwrite, true);
        connect(dialog_, &QFileDialog::finished, this, [this](int result) {
            const QStringList chosen = dialog_->selectedFiles();
            if (result == QDialog::Accepted && !chosen.isEmpty())
                start_or_ask(chosen.first());
        });
    }
    dialog_->setWindowTitle(qs(in_language(TITLE_RECORD, language_)));
    dialog_->setNameFilters({qs(in_language(FILES_RECORDINGS, language_)), qs(in_language(FILES_ALL, language_))});
    const QString folder = qs(folder_);
    dialog_->setDirectory(!folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::homePath());
    return dialog_;
}

void console_recording::start_or_ask(const QString& file)
{
    if (!QFileInfo(file).isFile()) {
        start(to_std(file));
        return;
    }
    ask_question(window_, qs(in_language(with_arguments(TEXT_REPLACE_PROFILE, {to_std(file)}), language_)),
                 qs(in_language(BUTTON_REPLACE, language_)), qs(current_texts.button_cancel),
                 [this, file] { start(to_std(file)); });
}

bool console_recording::start(const std::filesystem::path& path)
{
    stop();
    BILINGUAL_TEXT reason;
    recorder_ = traffic_recorder::start(connection_, path, reason);
    if (!recorder_) {
        show_message(window_, qs(in_language(with_arguments(TEXT_RECORDING_REFUSED, {path.string(), reason}), language_)));
        show_state();
        return false;
    }
    recorder_->when_failed([this] { on_failed(); });
    folder_ = to_std(QFileInfo(qs(path.string())).absolutePath());
    // The status line names the file; the label's tooltip holds its whole path.
    view_.show_status(with_arguments(in_language(TEXT_RECORDING, language_), {path.filename().string()}));
    show_state();
    return true;
}

void console_recording::stop()
{
    if (!recorder_)
        return;
    recorder_->stop();
    const std::string file = recorder_->path().string();
    const BILINGUAL_TEXT problem = recorder_->problem();
    recorder_.reset();
    show_state();
    if (!problem.empty())
        show_message(window_, qs(in_language(with_arguments(TEXT_RECORDING_FAILED, {file, problem}), language_)));
    else
        view_.show_status(with_arguments(in_language(TEXT_RECORDING_ENDED, language_),
                                         {std::filesystem::path(file).filename().string()}));
}

void console_recording::on_failed()
{
    // Stopped by the file system: said once, and the button offers a new recording.
    stop();
}

void console_recording::show_state()
{
    auto* button = controls_.get<QPushButton>(record_button);
    set_widget_text(button, qs(in_language(recording() ? BUTTON_STOP_RECORDING : BUTTON_RECORD, language_)));
    auto* label = controls_.get<QLabel>(record_label);
    const QString file = recording() ? qs(recorder_->path().string()) : QString();
    // The file's name, shortened in its middle where the place is too narrow; the whole path
    // in its tooltip.
    const QString name = QFileInfo(file).fileName();
    show_value(label, name.isEmpty() ? QString() : label->fontMetrics().elidedText(QStringLiteral("● ") + name,
                                                                                   Qt::ElideMiddle, label->width()),
               language_);
    label->setToolTip(file);
}

}  // namespace corvel
