#include "upgrade/qt/upgrade_window.hpp"

#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include "lang/added_texts.hpp"
#include "upgrade/qt/upgrade_window_template.hpp"
#include "kit/qt/enter_key.hpp"
#include "kit/qt/message_box.hpp"
#include "kit/qt/pictures.hpp"

namespace corvel {

using namespace upgrade_controls;

QStringList image_file_filters()
{
    // The same in both languages, shown as "(*.bin)" and "所有文件(*.*)": the dialog hides
    // each filter's last parenthesis, the pattern it matches. The second choice shows every
    // file, names without a dot included.
    return {QStringLiteral("(*.bin) (*.bin)"), QStringLiteral("所有文件(*.*) (*)")};
}

upgrade_window::upgrade_window(QWidget* parent, link& port, timer_service& timers, upgrade_host& host, firmware_image& image)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      transfer_(port, timers, *this, host, image)
{
    setObjectName(QStringLiteral("upgrade_window"));
    setWindowTitle(QStringLiteral(" "));  // a title bar without a title
    controls_ = build_dialog(this, UPGRADE_WINDOW_TEMPLATE);
    connect(controls_.get<QPushButton>(browse_button), &QPushButton::clicked, this, &upgrade_window::choose_image_file);
    connect(controls_.get<QPushButton>(start_button), &QPushButton::clicked, this, &upgrade_window::on_start);
    connect(controls_.get<QPushButton>(exit_button), &QPushButton::clicked, this, &upgrade_window::on_exit);
    controls_.get<QLabel>(status_label)->setTextFormat(Qt::PlainText);
}

upgrade_window::~upgrade_window()
{
    // Its widgets (the file dialog among them) go after its members: nothing of theirs
    // reaches it any more.
    for (QObject* child : findChildren<QObject*>())
        QObject::disconnect(child, nullptr, this, nullptr);
    transfer_.abandon();
}

void upgrade_window::open_window(interface_language language)
{
    const std::pair<int, picture> pictures[] = {
        {start_button, picture::upgrade_start}, {browse_button, picture::upgrade_browse}, {exit_button, picture::upgrade_exit}};
    for (const auto& [id, which] : pictures) {
        controls_.get<QPushButton>(id)->setIcon(picture_icon(which));
        controls_.get<QPushButton>(id)->setIconSize(picture_size(which));
    }
    show_path();
    controls_.get<QProgressBar>(progress_bar)->setValue(0);
    controls_.get<QLabel>(status_label)->clear();
    controls_.get<QPushButton>(start_button)->setEnabled(true);
    controls_.apply_template_texts();
    // The browse button shows only a picture: it is named. The others show what they hold
    // and are described.
    controls_.widget(browse_button)->setAccessibleName(qs(in_language(NAME_BROWSE, language)));
    controls_.widget(browse_button)->setToolTip(qs(in_language(NAME_BROWSE, language)));
    const std::pair<int, const ADDED_TEXT*> descriptions[] = {{path_edit, &DESCRIPTION_UPGRADE_PATH},
                                                              {status_label, &DESCRIPTION_UPGRADE_STATUS},
                                                              {progress_bar, &DESCRIPTION_UPGRADE_PROGRESS}};
    for (const auto& [id, description] : descriptions)
        controls_.widget(id)->setAccessibleDescription(qs(in_language(*description, language)));
    open();
    controls_.widget(start_button)->setFocus();
}

void upgrade_window::choose_image_file()
{
    // Opens and returns; the choice is taken when the file dialog closes.
    if (file_dialog_ == nullptr) {
        file_dialog_ = new QFileDialog(this);
        file_dialog_->setObjectName(QStringLiteral("image_file_dialog"));
        file_dialog_->setFileMode(QFileDialog::ExistingFile);
        file_dialog_->setOption(QFileDialog::HideNameFilterDetails);
        file_dialog_->setNameFilters(image_file_filters());
        connect(file_dialog_, &QFileDialog::finished, this, [this](int result) {
            const QStringList chosen = file_dialog_->selectedFiles();
            if (result == QDialog::Accepted && !chosen.isEmpty()) {
                image_path = to_std(chosen.first());
                image_name = to_std(QFileInfo(chosen.first()).fileName());
            } else {
                image_path.clear();
                image_name.clear();
            }
            show_path();
        });
    }
    if (!image_path.empty())
        file_dialog_->setDirectory(QFileInfo(qs(image_path)).absolutePath());
    file_dialog_->open();
}

void upgrade_window::show_path()
{
    // The end of a long path, where the file's name is, stays in view.
    auto* path = controls_.get<QLineEdit>(path_edit);
    path->setText(qs(image_path));
    path->setCursorPosition(static_cast<int>(path->text().size()));
    path->setToolTip(path->text());
}

void upgrade_window::on_start() { transfer_.start_upgrade(image_path, image_name); }

void upgrade_window::on_exit() { done(QDialog::Rejected); }

void upgrade_window::reject() { on_exit(); }

void upgrade_window::keyPressEvent(QKeyEvent* event)
{
    // Enter never starts a transfer: Start is pressed by a click, or by Space on the focused
    // button. Escape closes the window.
    if (is_enter_key(event)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void upgrade_window::set_status_text(const std::string& text) { controls_.get<QLabel>(status_label)->setText(qs(text)); }

void upgrade_window::set_progress_range(std::uint32_t low, std::uint32_t high)
{
    // A progress bar holds int: a range beyond it is shown scaled by the bar itself.
    controls_.get<QProgressBar>(progress_bar)->setRange(static_cast<int>(low), static_cast<int>(std::min<std::uint32_t>(high, INT32_MAX)));
}

void upgrade_window::set_progress_position(std::uint32_t position)
{
    controls_.get<QProgressBar>(progress_bar)->setValue(static_cast<int>(std::min<std::uint32_t>(position, INT32_MAX)));
}

void upgrade_window::set_start_enabled(bool enabled) { controls_.get<QPushButton>(start_button)->setEnabled(enabled); }

void upgrade_window::message_box(const std::string& text) { show_message(this, qs(text)); }

void upgrade_window::upgrade_ended(upgrade_outcome outcome) { emit ended(outcome); }

}  // namespace corvel
