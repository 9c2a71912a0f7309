#include "window/qt/profile_commands.hpp"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>

#include "kit/qt/message_box.hpp"
#include "kit/qt/template_builder.hpp"
#include "lang/added_texts.hpp"
#include "profile/params_diff.hpp"
#include "profile/params_json.hpp"
#include "window/qt/compare_window.hpp"
#include "window/qt/config_form.hpp"
#include "window/qt/filter_table.hpp"

namespace corvel {

profile_commands::profile_commands(QWidget* window, config_form& form, filter_table& filters,
                                   module_connection& connection, main_view& view)
    : window_(window), form_(form), filters_(filters), connection_(connection), view_(view)
{
}

profile_commands::~profile_commands()
{
    // The dialogs are the window's children and go with it; nothing of theirs reaches here
    // any more.
    for (QObject* dialog : {static_cast<QObject*>(export_dialog_), static_cast<QObject*>(import_dialog_)})
        if (dialog != nullptr)
            QObject::disconnect(dialog, nullptr, this, nullptr);
}

void profile_commands::add_actions(QMenu* device_menu)
{
    device_menu->addSeparator();
    export_action_ = device_menu->addAction(QString());
    export_action_->setObjectName(QStringLiteral("menu_export_profile"));
    import_action_ = device_menu->addAction(QString());
    import_action_->setObjectName(QStringLiteral("menu_import_profile"));
    compare_action_ = device_menu->addAction(QString());
    compare_action_->setObjectName(QStringLiteral("menu_compare"));
    connect(export_action_, &QAction::triggered, this, &profile_commands::on_export);
    connect(import_action_, &QAction::triggered, this, &profile_commands::on_import);
    connect(compare_action_, &QAction::triggered, this, &profile_commands::on_compare);
}

void profile_commands::retranslate(interface_language language)
{
    language_ = language;
    export_action_->setText(qs(current_texts.export_profile));
    import_action_->setText(qs(current_texts.import_profile));
    compare_action_->setText(qs(in_language(MENU_COMPARE, language)));
    if (compare_window_ != nullptr)
        compare_window_->retranslate(language);
}

DEVICE_PARAMS profile_commands::shown_record() const
{
    // What a save would send: the session's record with the window's controls over it.
    DEVICE_PARAMS record = connection_.session().params();
    view_.collect_params(record);
    return record;
}

QFileDialog* profile_commands::file_dialog(bool saving)
{
    QFileDialog*& dialog = saving ? export_dialog_ : import_dialog_;
    if (dialog == nullptr) {
        dialog = new QFileDialog(window_);
        dialog->setObjectName(saving ? QStringLiteral("export_profile_dialog") : QStringLiteral("import_profile_dialog"));
        dialog->setAcceptMode(saving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dialog->setFileMode(saving ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        dialog->setDefaultSuffix(QStringLiteral("json"));
        // The question before replacing a file is the window's own, asked without waiting.
        dialog->setOption(QFileDialog::DontConfirmOverwrite, saving);
        connect(dialog, &QFileDialog::finished, this, [this, dialog, saving](int result) {
            const QStringList chosen = dialog->selectedFiles();
            if (result != QDialog::Accepted || chosen.isEmpty())
                return;
            // An export's folder is remembered once the file is written there.
            if (!saving)
                remember_folder(chosen.first());
            saving ? export_or_ask(to_std(chosen.first())) : import_from(to_std(chosen.first()));
        });
    }
    dialog->setWindowTitle(qs(in_language(saving ? TITLE_EXPORT_PROFILE : TITLE_IMPORT_PROFILE, language_)));
    dialog->setNameFilters({qs(in_language(FILES_PROFILES, language_)), qs(in_language(FILES_ALL, language_))});
    const QString folder = qs(folder_);
    dialog->setDirectory(!folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::homePath());
    return dialog;
}

void profile_commands::remember_folder(const QString& file) { folder_ = to_std(QFileInfo(file).absolutePath()); }

bool profile_commands::refused_as_save_would()
{
    // A profile is what a save would send; Save's rule holds for it too, so that no file holds
    // the codes of lists that show nothing (serial rate code 1, CAN rate code 255, mode 0).
    const std::string refusal = form_.unchosen_list_refusal(language_);
    if (!refusal.empty())
        view_.show_status(refusal);
    return !refusal.empty();
}

void profile_commands::on_export()
{
    if (refused_as_save_would())
        return;
    // Opens and returns; the file is written when the dialog closes.
    QFileDialog* dialog = file_dialog(true);
    const profile_identity identity = identity_read_ ? profile_identity::included : profile_identity::left_out;
    dialog->selectFile(qs(suggested_profile_name(connection_.session().params(), identity)));
    dialog->open();
}

void profile_commands::on_import() { file_dialog(false)->open(); }

void profile_commands::export_or_ask(const std::string& path)
{
    if (!QFileInfo::exists(qs(path))) {
        export_to(path);
        return;
    }
    ask_question(window_, qs(in_language(with_arguments(TEXT_REPLACE_PROFILE, {path}), language_)),
                 qs(in_language(BUTTON_REPLACE, language_)), qs(current_texts.button_cancel),
                 [this, path] { export_to(path); });
}

void profile_commands::export_to(const std::string& path)
{
    if (refused_as_save_would())  // a read may have ended while the dialog was open
        return;
    BILINGUAL_TEXT reason;
    const profile_identity identity = identity_read_ ? profile_identity::included : profile_identity::left_out;
    if (!write_profile(path, shown_record(), reason, identity)) {
        show_message(window_, qs(in_language(with_arguments(TEXT_EXPORT_FAILED, {path, reason}), language_)));
        return;
    }
    remember_folder(qs(path));
    view_.show_status(std::string(in_language(TEXT_PROFILE_EXPORTED, language_)));
}

void profile_commands::import_from(const std::string& path)
{
    // Read and laid over what the controls show as a save takes a profile; any refusal leaves
    // every control as it was.
    BILINGUAL_TEXT reason;
    const std::optional<nlohmann::json> profile = read_profile(path, reason);
    if (!profile) {
        show_refusal(path, reason);
        return;
    }
    const DEVICE_PARAMS shown = shown_record();
    DEVICE_PARAMS imported;
    if (!merge_config(*profile, shown, imported, reason)) {
        show_refusal(path, reason);
        return;
    }
    form_.import_params(shown, imported);
    filters_.import_params(shown, imported);
    std::size_t changes = form_.marked().size();
    for (const bool row : filters_.marked_rows())
        changes += row ? 1 : 0;
    if (changes == 0 && filters_.changed_by_import())
        changes = 1;  // filter rows went, none changed in place
    view_.show_status(changes == 0 ? std::string(in_language(TEXT_PROFILE_IMPORTED_SAME, language_))
                                   : std::string(in_language(
                                         with_arguments(TEXT_PROFILE_IMPORTED, {std::to_string(changes)}), language_)));
}

void profile_commands::show_refusal(const std::string& path, const BILINGUAL_TEXT& reason)
{
    show_message(window_,
                 qs(in_language(with_arguments(TEXT_BAD_PROFILE_DETAIL, {current_texts.bad_profile, path, reason}), language_)));
}

void profile_commands::on_compare()
{
    // As Read: with the port closed the status line asks to open it, and nothing starts.
    if (!connection_.serial_link().port_is_open()) {
        view_.show_status(current_texts.msg_port_not_open);
        return;
    }
    comparison_pending_ = true;
    connection_.session().on_read_params();
}

void profile_commands::compare_with(const DEVICE_PARAMS& module)
{
    DEVICE_PARAMS shown = module;
    view_.collect_params(shown);
    if (compare_window_ == nullptr)
        compare_window_ = new compare_window(window_);
    compare_window_->show_differences(params_differences(module, shown), language_);
}

void profile_commands::read_ended(bool succeeded)
{
    comparison_pending_ = false;
    identity_read_ = identity_read_ || succeeded;
}

void profile_commands::set_compare_enabled(bool enabled)
{
    if (compare_action_ != nullptr)
        compare_action_->setEnabled(enabled);
}

}  // namespace corvel
