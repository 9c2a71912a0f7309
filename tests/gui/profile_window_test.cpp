// Profiles in the real window, offscreen: Export writes what the controls show, Import lays a
// file over the controls (and only there) and marks what it changed until the next read or
// save, a file that cannot be taken changes nothing and says why in the window's language,
// and the last folder is remembered. The file dialogs are driven as a user drives them.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <fstream>

#include "app/settings.hpp"
#include "app/user_file.hpp"
#include "lang/added_texts.hpp"
#include "tests/gui/gui_support.hpp"
#include "tests/support/sample_params.hpp"
#include "profile/params_diff.hpp"
#include "profile/params_json.hpp"
#include "window/qt/main_window_template.hpp"
#include "window/qt/profile_commands.hpp"
#include "window/qt/profile_marks.hpp"

namespace corvel::test {

using namespace main_controls;

namespace {

// A module's configuration: 19200 8E1, custom CAN timing, two filters (entries 0 and 3).
DEVICE_PARAMS module_record() { return sample_params(); }

// What the session does when a read completes, without a module: the record is the session's,
// the controls show it, and the read ends.
void as_if_read(main_window& window, const DEVICE_PARAMS& record)
{
    window.connection().session().params() = record;
    window.show_params(record);
    window.command_ended(command_kind::read, command_outcome::success);
}

// The record a save would send now.
DEVICE_PARAMS shown(main_window& window)
{
    DEVICE_PARAMS record = window.connection().session().params();
    window.collect_params(record);
    return record;
}

QFileDialog* file_dialog(main_window& window, const char* name)
{
    return window.findChild<QFileDialog*>(QString::fromLatin1(name));
}

// Runs a Device menu command and chooses `path` in the file dialog it opens.
void choose_in_dialog(main_window& window, const char* action, const char* dialog, const std::string& path)
{
    window.findChild<QAction*>(QString::fromLatin1(action))->trigger();
    QFileDialog* files = file_dialog(window, dialog);
    QVERIFY(files != nullptr && files->isVisible());
    QVERIFY(files->isModal());
    files->selectFile(QString::fromStdString(path));
    QMetaObject::invokeMethod(files, "accept");  // as its Save or Open button does
    QVERIFY(!files->isVisible());
}

QString status_text(main_window& window) { return window.control(status_line)->property("text").toString(); }

// Whether a control shows the import's mark, by what it shows: its caption (or itself)
// underlined and in the mark's colour.
bool shows_mark(main_window& window, int id)
{
    QWidget* shown = window.controls().caption_of(id);
    if (shown == nullptr)
        shown = window.control(id);
    return shown->font().underline() && shown->palette().color(QPalette::Active, QPalette::WindowText) == MARK_TEXT_COLOUR;
}

constexpr int MARKABLE[] = {uart_rate_list, uart_parity_list, uart_data_bits_list, uart_stop_list, can_rate_list,
                            custom_rate_label, can_id_edit, frame_type_list, mode_list, direction_list,
                            id_offset_list, id_length_list, frame_info_check, frame_id_check};

std::vector<int> marked_controls(main_window& window)
{
    std::vector<int> found;
    for (const int id : MARKABLE)
        if (shows_mark(window, id))
            found.push_back(id);
    return found;
}

std::vector<int> marked_rows(main_window& window)
{
    auto* list = static_cast<QTableWidget*>(window.control(filter_list));
    std::vector<int> found;
    for (int r = 0; r < list->rowCount(); ++r)
        if (list->item(r, 0)->background().color() == MARK_ROW_COLOUR &&
            list->item(r, 3)->background().color() == MARK_ROW_COLOUR)
            found.push_back(r);
    return found;
}

}  // namespace

class profile_window_test : public QObject {
    Q_OBJECT
private slots:
    void export_writes_the_controls_and_import_brings_them_back()
    {
        private_config config;
        auto window = make_window(config);
        window->show();
        as_if_read(*window, module_record());
        // The user changes a few controls.
        static_cast<QComboBox*>(window->control(uart_rate_list))->setCurrentIndex(9);  // 115200
        static_cast<QLineEdit*>(window->control(can_id_edit))->setText(QStringLiteral("1abc"));
        static_cast<QCheckBox*>(window->control(frame_id_check))->setChecked(false);
        const DEVICE_PARAMS before = shown(*window);
        const FILTER_LIST filters = window->filters().list();
        QCOMPARE(before.uart_rate_code, 11);

        const std::string site = (config.root() / "site.json").string();
        choose_in_dialog(*window, "menu_export_profile", "export_profile_dialog", site);
        // The file is what `corvel read` prints of that record, the module's identity included.
        QCOMPARE(read_file(site), profile_text(before));
        QCOMPARE(status_text(*window), QStringLiteral("提示->导出配置文件：成功"));

        // Another configuration in the controls, then the file back.
        DEVICE_PARAMS other = module_record();
        other.uart_rate_code = 4;
        other.can_rate_code = 3;
        other.conv_mode = 1;
        other.filters = {};
        other.filters[5] = {1, 0x10, 0x20};
        as_if_read(*window, other);
        choose_in_dialog(*window, "menu_import_profile", "import_profile_dialog", site);
        QCOMPARE(shown(*window), before);
        QCOMPARE(window->filters().list(), filters);
        QCOMPARE(static_cast<QComboBox*>(window->control(uart_rate_list))->currentText(), QStringLiteral("115200"));
        QCOMPARE(window->control(can_id_edit)->property("text").toString(), QStringLiteral("1ABC"));
        QVERIFY(window->control(custom_rate_button)->isEnabled());  // the custom rate is back, and its button
        QCOMPARE(window->control(model_field)->property("text").toString(), QStringLiteral("CVL-CAN232"));
        QVERIFY(open_message_box(window.get()) == nullptr);
    }

    void a_profile_as_corvel_read_prints_it_imports_at_start_up()
    {
        private_config config;
        auto window = make_window(config);
        window->show();
        const std::string printed = (config.root() / "read.json").string();
        write_file(printed, profile_text(module_record()));
        const FORM_STATE start = window->form().state();
        choose_in_dialog(*window, "menu_import_profile", "import_profile_dialog", printed);
        DEVICE_PARAMS expected = module_record();
        DEVICE_PARAMS got = shown(*window);
        // The identity is the module's own and never comes from a file; the rest is the file's.
        got.model = expected.model;
        got.fw_version = expected.fw_version;
        got.serial_no = expected.serial_no;
        got.uart_reserved = expected.uart_reserved;
        got.register_view = expected.register_view;  // only shows the timing, never written
        collect_filters(filter_list_of(expected), expected);  // the table shows them packed, as after a read
        QCOMPARE(params_differences(got, expected).size(), std::size_t{0});
        QCOMPARE(got, expected);
        QCOMPARE(window->form().state().model_text, start.model_text);
        QCOMPARE(window->control(serial_no_field)->property("text").toString(), QStringLiteral("..."));
        QCOMPARE(window->filters().list().count, std::size_t{2});
        // Nothing went anywhere: the port is closed and the status line says what happened.
        QVERIFY(!window->connection().serial_link().port_is_open());
        QVERIFY(status_text(*window).startsWith(QStringLiteral("提示->已导入配置文件：")));
    }

    void a_file_that_cannot_be_taken_changes_nothing_and_says_why_in_both_languages()
    {
        private_config config;
        const std::filesystem::path dir = config.root() / "profiles";
        std::filesystem::create_directories(dir);
        write_file(dir / "unknown.json", R"({"can_idd": 5})");
        write_file(dir / "wrong.json", R"({"can_id": "five"})");
        write_file(dir / "big.json", std::string(CONFIG_FILE_LIMIT + 1, ' '));
        write_file(dir / "broken.json", "{ \"can_id\": 1,");
        write_file(dir / "good.json", R"({"can_id_hex": "0x7FF"})");
        struct CASE {
            std::filesystem::path path;
            const char* chinese;  // the reason
            const char* english;
        };
        const CASE cases[] = {
            {dir / "unknown.json", "can_idd：不是配置字段（是不是想写 can_id？）",
             "can_idd: not a configuration field (did you mean can_id?)"},
            {dir / "wrong.json", "can_id：\"five\" 不是从 0 起的整数（也不是这样一个数的文本，例如 \"0x1F\"）",
             "can_id: \"five\" is not a whole number from 0 (or a text of one, such as \"0x1F\")"},
            {dir / "big.json", "有 1048577 字节，超过了配置文件最多可有的 1 MiB（1048576 字节）",
             "is 1048577 bytes, more than the 1 MiB (1048576 bytes) a configuration file may hold"},
            {dir / "broken.json", "不是有效的 JSON：第 1 行第 15 列有误", "not valid JSON: parse error at line 1, column 15"},
            {dir, "是一个目录，不是普通文件或管道", "is a directory, not a regular file or a pipe"},
        };
        auto window = make_window(config);
        window->show();
        as_if_read(*window, module_record());
        choose_in_dialog(*window, "menu_import_profile", "import_profile_dialog", (dir / "good.json").string());
        const std::vector<int> marks = window->form().marked();
        QCOMPARE(marks, std::vector<int>{can_id_edit});
        const FORM_STATE form = window->form().state();
        const FILTER_LIST filters = window->filters().list();
        const DEVICE_PARAMS record = window->connection().session().params();
        for (const interface_language language : {interface_language::chinese, interface_language::english}) {
            language == interface_language::chinese ? window->on_menu_chinese() : window->on_menu_english();
            const QString status = status_text(*window);
            for (const CASE& c : cases) {
                if (std::filesystem::is_directory(c.path)) {
                    // The dialog does not take a folder (it opens it); named otherwise, it is refused.
                    window->profiles().import_from(c.path.string());
                } else {
                    choose_in_dialog(*window, "menu_import_profile", "import_profile_dialog", c.path.string());
                }
                QWidget* box = open_message_box(window.get());
                QVERIFY2(box != nullptr, qPrintable(QString::fromStdString(c.path.string())));
                const bool chinese = language == interface_language::chinese;
                const QString expected =
                    chinese ? QStringLiteral("无法导入该配置文件，窗口中的设置都没有改变。\n\n%1：%2\n\n请改正该文件，或选择另一个文件。")
                                  .arg(QString::fromStdString(c.path.string()), QString::fromUtf8(c.chinese))
                            : QStringLiteral("The profile cannot be imported; nothing in the window was changed.\n\n%1: %2\n\n"
                                             "Correct the file, or choose another one.")
                                  .arg(QString::fromStdString(c.path.string()), QString::fromUtf8(c.english));
                if (c.path.filename() == "broken.json" && !chinese)  // the parser's own words follow
                    QVERIFY2(message_box_text(box).startsWith(expected.left(expected.indexOf(QStringLiteral("column 15")) + 9)),
                             qPrintable(message_box_text(box)));
                else
                    QCOMPARE(message_box_text(box), expected);
                QVERIFY(static_cast<QWidget*>(box)->isModal());
                close_message_boxes(window.get());
                // Every control as it was, the marks of the last good import too.
                QVERIFY(window->form().state() == form);
                QCOMPARE(window->filters().list(), filters);
                QCOMPARE(window->form().marked(), marks);
                QCOMPARE(marked_controls(*window), marks);
                QVERIFY(window->connection().session().params() == record);
                QCOMPARE(status_text(*window), status);
            }
        }
    }

    void the_marks_show_exactly_what_an_import_changed_until_the_next_read_or_save()
    {
        private_config config;
        auto window = make_window(config);
        window->show();
        as_if_read(*window, module_record());
        // Three controls and the second filter row; the rest is what the window shows. The
        // filters are laid over the table's rows as a save would send them (entries 0 and 1;
        // the module held them in entries 0 and 3).
        nlohmann::json profile = {{"uart_rate", 115200}, {"can_id_hex", "0x7FF"}, {"carry_frame_info", 2},
                                  {"conv_direction", 3}, {"filters", nlohmann::json::array()}};
        for (std::size_t k = 0; k < FILTER_COUNT; ++k)
            profile["filters"].push_back(k == 1 ? nlohmann::json{{"mask_hex", "0x1"}} : nlohmann::json::object());
        const std::string file = (config.root() / "partial.json").string();
        write_file(file, profile.dump());
        const std::vector<int> expected{uart_rate_list, can_id_edit, frame_info_check};
        auto* list = static_cast<QTableWidget*>(window->control(filter_list));
        // The next read (first round) or a save that succeeded (second round) ends the marks.
        for (const bool by_save : {false, true}) {
            as_if_read(*window, module_record());
            choose_in_dialog(*window, "menu_import_profile", "import_profile_dialog", file);
            QCOMPARE(window->form().marked(), expected);
            QCOMPARE(marked_controls(*window), expected);
            QCOMPARE(marked_rows(*window), std::vector<int>{1});
            QCOMPARE(status_text(*window), QStringLiteral("提示->已导入配置文件：4 处改变已标出，保存设备参数后写入模块。"));
            // What a screen reader hears: the changed controls say so, the others nothing more.
            QCOMPARE(window->control(uart_rate_list)->accessibleDescription(), QStringLiteral("已被导入的配置文件更改"));
            QCOMPARE(window->control(mode_list)->accessibleDescription(), QString());
            QCOMPARE(window->control(custom_rate_label)->accessibleDescription(), QStringLiteral("实际波特率"));
            QCOMPARE(list->item(1, 2)->data(Qt::AccessibleDescriptionRole).toString(), QStringLiteral("已被导入的配置文件更改"));
            QVERIFY(!list->item(0, 2)->data(Qt::AccessibleDescriptionRole).isValid());
            QCOMPARE(list->accessibleDescription(), QStringLiteral("滤波列表（已被导入的配置文件更改）"));
            // A language switch keeps the marks and says them in the other language.
            window->on_menu_english();
            QCOMPARE(marked_controls(*window), expected);
            QCOMPARE(marked_rows(*window), std::vector<int>{1});
            QCOMPARE(window->control(can_id_edit)->accessibleDescription(), QStringLiteral("Changed by the imported profile"));
            QCOMPARE(list->accessibleDescription(), QStringLiteral("Filter list (changed by the imported profile)"));
            window->on_menu_chinese();
            if (by_save) {
                window->command_ended(command_kind::save, command_outcome::timed_out);
                QCOMPARE(marked_controls(*window), expected);  // a save that failed may have written nothing
                window->command_ended(command_kind::save, command_outcome::success);
            } else {
                as_if_read(*window, module_record());
            }
            QVERIFY(marked_controls(*window).empty());
            QVERIFY(marked_rows(*window).empty());
            QVERIFY(window->form().marked().empty());
            QCOMPARE(window->control(uart_rate_list)->accessibleDescription(), QString());
            QCOMPARE(list->accessibleDescription(), QStringLiteral("滤波列表"));
        }
        // The next import replaces the marks: the same file again changes nothing more.
        as_if_read(*window, module_record());
        choose_in_dialog(*window, "menu_import_profile", "import_profile_dialog", file);
        choose_in_dialog(*window, "menu_import_profile", "import_profile_dialog", file);
        QVERIFY(marked_controls(*window).empty());
        QVERIFY(marked_rows(*window).empty());
        QCOMPARE(status_text(*window), QStringLiteral("提示->已导入配置文件：与窗口中的设置相同，没有改变。"));
    }

    void an_export_that_cannot_be_written_names_the_file_and_why()
    {
        private_config config;
        auto window = make_window(config);
        window->show();
        as_if_read(*window, module_record());
        const std::string nowhere = (config.root() / "absent" / "site.json").string();
        for (const interface_language language : {interface_language::chinese, interface_language::english}) {
            language == interface_language::chinese ? window->on_menu_chinese() : window->on_menu_english();
            // A folder that is not there: the dialog cannot show it, but a name typed or kept
            // from before may point into one. What the dialog does with a chosen file:
            window->profiles().export_to(nowhere);
            QWidget* box = open_message_box(window.get());
            QVERIFY(box != nullptr);
            QCOMPARE(message_box_text(box),
                     language == interface_language::chinese
                         ? QStringLiteral("配置文件没有导出。\n\n%1：无法写入：文件或文件夹不存在\n\n请选择其他文件夹或文件名。")
                               .arg(QString::fromStdString(nowhere))
                         : QStringLiteral("The profile was not exported.\n\n%1: cannot be written: no such file or folder\n\n"
                                          "Choose another folder or name.")
                               .arg(QString::fromStdString(nowhere)));
            close_message_boxes(window.get());
        }
        QVERIFY(!std::filesystem::exists(config.root() / "absent"));
        // Chosen in the dialog, a folder the file cannot be written to is not remembered as the
        // last one: the next dialog opens where the last export went.
        const std::filesystem::path good = config.root() / "good";
        std::filesystem::create_directories(good);
        choose_in_dialog(*window, "menu_export_profile", "export_profile_dialog", (good / "a.json").string());
        QCOMPARE(window->profiles().folder(), good.string());
        choose_in_dialog(*window, "menu_export_profile", "export_profile_dialog", "/proc/nope.json");
        QVERIFY(open_message_box(window.get()) != nullptr);
        close_message_boxes(window.get());
        QCOMPARE(window->profiles().folder(), good.string());
    }

    // A profile is what a save would send: before a read, while a list shows nothing, Export
    // is refused with Save's own message, and no file holds the codes of empty lists.
    void an_export_follows_saves_rule_for_lists_that_show_nothing()
    {
        private_config config;
        auto window = make_window(config);
        window->show();
        const std::string site = (config.root() / "start.json").string();
        for (const interface_language language : {interface_language::chinese, interface_language::english}) {
            language == interface_language::chinese ? window->on_menu_chinese() : window->on_menu_english();
            window->findChild<QAction*>(QStringLiteral("menu_export_profile"))->trigger();
            QFileDialog* files = file_dialog(*window, "export_profile_dialog");
            QVERIFY(files == nullptr || !files->isVisible());
            const QString expected =
                language == interface_language::chinese
                    ? QStringLiteral("提示->“串口参数设置: 波特率”未选择：请先获取设备参数，或选择一个值后再保存。")
                    : QStringLiteral("Tips->Choose \"Serial Parameters: Baudrate\" first, or read the module; then save.");
            QCOMPARE(status_text(*window), expected);
            QCOMPARE(window->focusWidget(), window->control(uart_rate_list));  // the list to choose
            // What the dialog does with a chosen file, had it been open: the same refusal.
            window->profiles().export_to(site);
            QVERIFY(!std::filesystem::exists(site));
            QCOMPARE(status_text(*window), expected);
        }
        // One list still empty is named.
        for (const int list : {uart_rate_list, uart_parity_list, uart_data_bits_list, uart_stop_list, can_rate_list,
                               frame_type_list, mode_list, direction_list})
            static_cast<QComboBox*>(window->control(list))->setCurrentIndex(0);
        window->profiles().export_to(site);
        QVERIFY(!std::filesystem::exists(site));
        QVERIFY2(status_text(*window).contains(window->form().list_name(id_length_list)), qPrintable(status_text(*window)));
        // Every list chosen by hand: exported, without an identity (none was read), and its
        // suggested name says so.
        static_cast<QComboBox*>(window->control(id_length_list))->setCurrentIndex(3);
        window->findChild<QAction*>(QStringLiteral("menu_export_profile"))->trigger();
        QFileDialog* files = file_dialog(*window, "export_profile_dialog");
        QVERIFY(files != nullptr && files->isVisible());
        QCOMPARE(QFileInfo(files->selectedFiles().value(0)).fileName(), QStringLiteral("profile.json"));
        files->reject();
        choose_in_dialog(*window, "menu_export_profile", "export_profile_dialog", site);
        const nlohmann::json written = nlohmann::json::parse(read_file(site));
        QVERIFY(!written.contains("model") && !written.contains("serial_no"));
        QCOMPARE(written["uart_rate_code"].get<int>(), 2);
        QCOMPARE(written["can_rate_code"].get<int>(), 0);
        QCOMPARE(written["conv_mode"].get<int>(), 1);
        QCOMPARE(written["id_length"].get<int>(), 4);
    }

    void an_export_over_a_file_asks_first_and_enter_keeps_the_file()
    {
        private_config config;
        auto window = make_window(config);
        window->show();
        as_if_read(*window, module_record());
        const std::string site = (config.root() / "site.json").string();
        write_file(site, "old");
        for (const interface_language language : {interface_language::chinese, interface_language::english}) {
            language == interface_language::chinese ? window->on_menu_chinese() : window->on_menu_english();
            choose_in_dialog(*window, "menu_export_profile", "export_profile_dialog", site);
            auto* box = static_cast<QMessageBox*>(open_message_box(window.get()));
            QVERIFY(box != nullptr && box->isModal());
            const bool chinese = language == interface_language::chinese;
            QCOMPARE(box->text(), (chinese ? QStringLiteral("%1 已经存在。要替换它吗？") : QStringLiteral("%1 exists already. Replace it?"))
                                      .arg(QString::fromStdString(site)));
            QCOMPARE(box->findChild<QPushButton*>(QStringLiteral("yes_button"))->text(),
                     chinese ? QStringLiteral("替换") : QStringLiteral("Replace"));
            QCOMPARE(box->defaultButton()->text(), chinese ? QStringLiteral("取消") : QStringLiteral("Cancel"));
            QCOMPARE(read_file(site), std::string("old"));  // nothing written while it asks
            QTest::keyClick(box, Qt::Key_Return);  // Enter keeps the file
            QVERIFY(open_message_box(window.get()) == nullptr);
            QCOMPARE(read_file(site), std::string("old"));
        }
        choose_in_dialog(*window, "menu_export_profile", "export_profile_dialog", site);
        auto* box = static_cast<QMessageBox*>(open_message_box(window.get()));
        QVERIFY(box != nullptr);
        box->findChild<QPushButton*>(QStringLiteral("yes_button"))->click();
        QCOMPARE(read_file(site), profile_text(shown(*window)));
    }

    void the_file_dialogs_speak_the_windows_language_too()
    {
        private_config config;
        auto window = make_window(config);
        window->show();
        for (const interface_language language : {interface_language::chinese, interface_language::english}) {
            language == interface_language::chinese ? window->on_menu_chinese() : window->on_menu_english();
            window->findChild<QAction*>(QStringLiteral("menu_import_profile"))->trigger();
            QFileDialog* files = file_dialog(*window, "import_profile_dialog");
            auto* buttons = files->findChild<QDialogButtonBox*>();
            QVERIFY(buttons != nullptr);
            // Qt's own words in the window's language (they follow a switch with the next turn
            // of the event loop).
            const bool chinese = language == interface_language::chinese;
            auto shown = [&](QDialogButtonBox::StandardButton which) {
                return buttons->button(which)->text().remove(QLatin1Char('&'));
            };
            QTRY_VERIFY(shown(QDialogButtonBox::Open).startsWith(chinese ? QStringLiteral("打开") : QStringLiteral("Open")));
            QTRY_COMPARE(shown(QDialogButtonBox::Cancel), chinese ? QStringLiteral("取消") : QStringLiteral("Cancel"));
            QCOMPARE(files->windowTitle(), language == interface_language::chinese ? QStringLiteral("导入配置文件")
                                                                                   : QStringLiteral("Import profile"));
            files->reject();
        }
    }

    void the_last_folder_is_remembered_in_the_settings_file()
    {
        private_config config;
        const std::filesystem::path folder = config.root() / "现场 配置";
        std::filesystem::create_directories(folder);
        {
            auto window = make_window(config);
            window->show();
            as_if_read(*window, module_record());
            window->findChild<QAction*>(QStringLiteral("menu_export_profile"))->trigger();
            QFileDialog* files = file_dialog(*window, "export_profile_dialog");
            // The suggested name is the module's model and serial number.
            QCOMPARE(QFileInfo(files->selectedFiles().value(0)).fileName(), QStringLiteral("CVL-CAN232_0123456789ab.json"));
            QVERIFY(QFileInfo(files->directory().absolutePath()) == QFileInfo(QDir::homePath()));
            files->reject();
            choose_in_dialog(*window, "menu_export_profile", "export_profile_dialog", (folder / "a.json").string());
            QCOMPARE(window->profiles().folder(), folder.string());
            window->close();
        }
        const std::string settings = read_file(config.settings_file());
        QVERIFY2(settings.find("[profiles]\nfolder=" + folder.string() + "\n") != std::string::npos, settings.c_str());
        QCOMPARE(load_settings(config.settings_file()).profile_folder, folder.string());
        auto again = make_window(config);
        again->show();
        again->findChild<QAction*>(QStringLiteral("menu_import_profile"))->trigger();
        QFileDialog* files = file_dialog(*again, "import_profile_dialog");
        QVERIFY(files != nullptr && files->isVisible());
        QCOMPARE(files->directory().absolutePath(), QString::fromStdString(folder.string()));
        files->reject();
    }

    void the_menu_speaks_the_windows_language_and_compare_needs_the_open_port()
    {
        private_config config;
        auto window = make_window(config);
        window->show();
        auto text = [&](const char* name) { return window->findChild<QAction*>(QString::fromLatin1(name))->text(); };
        QCOMPARE(text("menu_export_profile"), QStringLiteral("导出配置文件…"));
        QCOMPARE(text("menu_import_profile"), QStringLiteral("导入配置文件…"));
        QCOMPARE(text("menu_compare"), QStringLiteral("与模块比较…"));
        window->on_menu_english();
        QCOMPARE(text("menu_export_profile"), QStringLiteral("Export profile…"));
        QCOMPARE(text("menu_import_profile"), QStringLiteral("Import profile…"));
        QCOMPARE(text("menu_compare"), QStringLiteral("Compare with module…"));
        window->findChild<QAction*>(QStringLiteral("menu_import_profile"))->trigger();
        QCOMPARE(file_dialog(*window, "import_profile_dialog")->windowTitle(), QStringLiteral("Import profile"));
        QCOMPARE(file_dialog(*window, "import_profile_dialog")->nameFilters(),
                 (QStringList{QStringLiteral("Profiles (*.json)"), QStringLiteral("All files (*)")}));
        file_dialog(*window, "import_profile_dialog")->reject();

        // As Read: a closed port is named on the status line and nothing starts.
        const FORM_STATE form = window->form().state();
        window->findChild<QAction*>(QStringLiteral("menu_compare"))->trigger();
        QCOMPARE(status_text(*window),
                 QStringLiteral("Tips->The serial port is not open,please open the serial port first!!!"));
        QVERIFY(!window->profiles().comparison_pending());
        QVERIFY(window->profiles().comparison() == nullptr);
        QVERIFY(window->control(read_button)->isEnabled());
        QVERIFY(window->form().state() == form);
    }
};

}  // namespace corvel::test

QTEST_MAIN(corvel::test::profile_window_test)
#include "profile_window_test.moc"
