// Profiles and the comparison in the real window against the virtual module: Compare with
// module reads the module with the ordinary read and shows exactly the fields the user changed
// in the window, without touching the controls; a comparison whose read fails says so and
// leaves the next read to the controls; a profile printed by the real `corvel read` imports,
// and the save that writes it ends the marks.
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

#include <nlohmann/json.hpp>

#include "tests/gui/attached_module.hpp"
#include "tests/gui/gui_support.hpp"
#include "window/qt/compare_window.hpp"
#include "window/qt/compare_window_template.hpp"
#include "window/qt/main_window_template.hpp"
#include "window/qt/profile_commands.hpp"

namespace corvel::test {

using namespace main_controls;

namespace {

QString text_of(main_window& window, int id) { return window.control(id)->property("text").toString(); }

// Runs Compare with module and waits for its read to end; true when it succeeded.
bool run_compare(main_window& window)
{
    QSignalSpy ended(&window, &main_window::command_finished);
    window.findChild<QAction*>(QStringLiteral("menu_compare"))->trigger();
    return (!ended.isEmpty() || ended.wait(20000)) && ended.first().at(0).value<command_kind>() == command_kind::read &&
           ended.first().at(1).toBool();
}

// The comparison's rows as "caption | module | window".
QStringList rows(const compare_window& shown)
{
    auto* table = shown.controls().get<QTableWidget>(compare_controls::difference_list);
    QStringList out;
    for (int r = 0; r < table->rowCount(); ++r)
        out << table->item(r, 0)->text() + " | " + table->item(r, 1)->text() + " | " + table->item(r, 2)->text();
    return out;
}

QString summary(const compare_window& shown)
{
    return shown.controls().widget(compare_controls::summary_label)->property("text").toString();
}

}  // namespace

class window_profile_e2e_test : public QObject {
    Q_OBJECT
private slots:
    void compare_shows_exactly_the_fields_changed_in_the_window()
    {
        private_config config;
        config.write_settings("bitrate=4\n");  // the module's factory rate, 9600
        attached_module module;
        QVERIFY(module.started());
        const DEVICE_PARAMS saved = module.saved_configuration();
        auto window = open_window(config);
        QVERIFY(window != nullptr);
        QVERIFY(run_command(*window, read_button));

        // Three changes in the window, none saved.
        auto list = [&](int id) { return static_cast<QComboBox*>(window->control(id)); };
        list(uart_rate_list)->setCurrentIndex(9);  // 115200
        static_cast<QLineEdit*>(window->control(can_id_edit))->setText(QStringLiteral("7FF"));
        list(mode_list)->setCurrentIndex(2);
        emit list(mode_list)->activated(2);
        const FORM_STATE form = window->form().state();
        const FILTER_LIST filters = window->filters().list();

        QVERIFY(run_compare(*window));
        compare_window* shown = window->profiles().comparison();
        QVERIFY(shown != nullptr && shown->isVisible() && shown->isModal());
        QCOMPARE(rows(*shown), (QStringList{QStringLiteral("串口波特率 | 9600 bit/s | 115200 bit/s"),
                                            QStringLiteral("CAN标识符 | 0x123 | 0x7FF"),
                                            QStringLiteral("转换模式 | 透明转换 | 格式转换")}));
        QCOMPARE(summary(*shown), QStringLiteral("模块与窗口有 3 处不同："));
        QCOMPARE(shown->windowTitle(), QStringLiteral("与模块比较"));
        // The read was an ordinary one, reported as such, and the controls kept the user's values.
        QCOMPARE(text_of(*window, status_line), QStringLiteral("提示->获取参数：成功"));
        QVERIFY(window->form().state() == form);
        QCOMPARE(window->filters().list(), filters);
        QCOMPARE(list(uart_rate_list)->currentText(), QStringLiteral("115200"));
        QVERIFY(!window->profiles().comparison_pending());

        // The same comparison in English, as a language switch shows it.
        window->on_menu_english();
        QCOMPARE(rows(*shown), (QStringList{QStringLiteral("Serial baud rate | 9600 bit/s | 115200 bit/s"),
                                            QStringLiteral("CAN ID | 0x123 | 0x7FF"),
                                            QStringLiteral("Conversion mode | Transparent transform | Transform with format")}));
        QCOMPARE(summary(*shown), QStringLiteral("3 fields differ between the module and the window:"));
        // Enter closes the table, which only shows.
        QTest::keyClick(shown, Qt::Key_Return);
        QVERIFY(!shown->isVisible());

        // Back to the module's values: nothing differs.
        QVERIFY(run_command(*window, read_button));
        QVERIFY(run_compare(*window));
        QVERIFY(shown->isVisible());
        QCOMPARE(rows(*shown), QStringList());
        QCOMPARE(summary(*shown), QStringLiteral("The module holds exactly what the window shows."));
        shown->reject();
        QCOMPARE(module.saved_configuration(), saved);  // nothing was written
        window->close();
    }

    void a_comparison_whose_read_fails_says_so_and_the_next_read_fills_the_controls()
    {
        private_config config;
        config.write_settings("bitrate=4\n");
        attached_module module({"--drop-reply", "2"});  // the comparison's second request
        QVERIFY(module.started());
        auto window = open_window(config);
        QVERIFY(window != nullptr);
        QVERIFY(!run_compare(*window));
        QCOMPARE(text_of(*window, status_line), QStringLiteral("提示->获取参数：失败"));
        QVERIFY(window->profiles().comparison() == nullptr);
        QVERIFY(!window->profiles().comparison_pending());
        QVERIFY(window->findChild<QAction*>(QStringLiteral("menu_compare"))->isEnabled());
        QCOMPARE(window->form().state(), FORM_STATE{});  // the controls as at start-up

        QVERIFY(run_command(*window, read_button));
        QCOMPARE(static_cast<QComboBox*>(window->control(uart_rate_list))->currentText(), QStringLiteral("9600"));
        QVERIFY(window->profiles().comparison() == nullptr);
        window->close();
    }

    void compare_is_offered_only_while_no_command_runs()
    {
        private_config config;
        config.write_settings("bitrate=4\n");
        attached_module module;
        QVERIFY(module.started());
        auto window = open_window(config);
        QVERIFY(window != nullptr);
        QAction* compare = window->findChild<QAction*>(QStringLiteral("menu_compare"));
        QSignalSpy ended(window.get(), &main_window::command_finished);
        static_cast<QPushButton*>(window->control(read_button))->click();
        QVERIFY(!compare->isEnabled());
        compare->trigger();  // a disabled action does nothing
        QVERIFY(!window->profiles().comparison_pending());
        QVERIFY(ended.wait(20000));
        QVERIFY(compare->isEnabled());
        QVERIFY(window->profiles().comparison() == nullptr);  // the read went to the controls
        window->close();
    }

    void a_profile_from_corvel_read_imports_and_the_save_that_writes_it_ends_the_marks()
    {
        private_config config;
        config.write_settings("bitrate=4\n");
        attached_module module;
        QVERIFY(module.started());

        // The real command line prints the module's profile (the window has not opened the port).
        QProcess corvel;
        corvel.start(QStringLiteral(CORVEL_PROGRAM), {"--port", "COM1", "--baud", "9600", "read"});
        QVERIFY(corvel.waitForFinished(30000));
        QCOMPARE(corvel.exitCode(), 0);
        nlohmann::json profile = nlohmann::json::parse(corvel.readAllStandardOutput().toStdString());
        QCOMPARE(profile.at("model").get<std::string>(), std::string("CVL-CAN232"));
        profile["can_id"] = 0x7FF;  // one change, in both of its forms
        profile["can_id_hex"] = "0x7FF";
        const std::string file = (config.root() / "site.json").string();
        write_file(file, profile.dump(2));

        auto window = open_window(config);
        QVERIFY(window != nullptr);
        QVERIFY(run_command(*window, read_button));
        window->profiles().import_from(file);
        QVERIFY(open_message_box(window.get()) == nullptr);
        QCOMPARE(window->form().marked(), std::vector<int>{can_id_edit});
        QCOMPARE(text_of(*window, can_id_edit), QStringLiteral("7FF"));
        QCOMPARE(text_of(*window, status_line), QStringLiteral("提示->已导入配置文件：1 处改变已标出，保存设备参数后写入模块。"));

        QVERIFY(run_command(*window, save_button));
        QVERIFY(window->form().marked().empty());
        QVERIFY(!window->controls().caption_of(can_id_edit)->font().underline());
        QCOMPARE(module.saved_configuration().can_id, 0x7FFu);

        // An export after a read carries the module's identity, as corvel read prints it.
        const std::string exported = (config.root() / "back.json").string();
        window->profiles().export_to(exported);
        const nlohmann::json back = nlohmann::json::parse(read_file(exported));
        QCOMPARE(back.at("model").get<std::string>(), std::string("CVL-CAN232"));
        QCOMPARE(back.at("serial_no").get<std::string>(), std::string("0123456789ab"));
        QCOMPARE(back.at("can_id_hex").get<std::string>(), std::string("0x7FF"));
        window->close();
    }
};

}  // namespace corvel::test

QTEST_MAIN(corvel::test::window_profile_e2e_test)
#include "window_profile_e2e_test.moc"
