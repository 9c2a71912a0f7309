// What a screen reader hears, through the accessibility bus of a real X server: each caption
// is its control's label, values are the names of the controls that show them, controls
// without a caption are described in the window's language, and the status line is named by
// its message and announces each new one.
#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QAccessibleTableInterface>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "window/qt/main_window_template.hpp"
#include "upgrade/qt/upgrade_window_template.hpp"
#include "tests/gui/attached_module.hpp"
#include "tests/gui/gui_support.hpp"
#include "timing/bit_timing.hpp"
#include "timing/qt/custom_rate_dialog.hpp"
#include "timing/qt/custom_rate_dialog_template.hpp"
#include "upgrade/qt/upgrade_window.hpp"
#include "window/qt/compare_window.hpp"
#include "window/qt/compare_window_template.hpp"
#include "window/qt/profile_commands.hpp"

namespace corvel::test {

namespace {

QAccessibleInterface* iface(QWidget* widget) { return QAccessible::queryAccessibleInterface(widget); }

bool labelled_by(QWidget* control, QWidget* caption)
{
    for (const auto& [label, relation] : iface(control)->relations(QAccessible::Label))
        if (label->object() == caption)
            return true;
    return false;
}

// The objects whose name changed, as the bridge hears of them.
QList<QObject*> renamed;

}  // namespace

class screen_reader_test : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QTRY_VERIFY_WITH_TIMEOUT(QAccessible::isActive(), 10000); }

    void captions_label_their_controls_and_values_are_names()
    {
        private_config config;
        auto window = make_window(config);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        for (const interface_language language : {interface_language::chinese, interface_language::english}) {
            language == interface_language::chinese ? window->on_menu_chinese() : window->on_menu_english();
            for (const CONTROL_TEMPLATE& row : MAIN_WINDOW_TEMPLATE.controls) {
                if (row.caption_of == NO_CONTROL)
                    continue;
                QWidget* caption = window->controls().widget(row.name);
                QWidget* control = window->control(row.caption_of);
                // A list is heard as a table, which has no labelled-by: its caption is its name.
                if (qobject_cast<QAbstractItemView*>(control) != nullptr)
                    QCOMPARE(iface(control)->text(QAccessible::Name), widget_text(caption));
                else
                    QVERIFY2(labelled_by(control, caption), row.name.data());
                QCOMPARE(iface(caption)->text(QAccessible::Name), widget_text(caption));
            }
            // Described, not named: the name stays what the control shows.
            const QString log = language == interface_language::chinese ? QStringLiteral("收发记录") : QStringLiteral("Traffic log");
            QCOMPARE(iface(window->control(main_controls::console_log))->text(QAccessible::Description), log);
            for (const int id : {main_controls::filter_list, main_controls::status_line, main_controls::console_fold,
                                 main_controls::send_edit, main_controls::custom_rate_label}) {
                QVERIFY(!iface(window->control(id))->text(QAccessible::Description).isEmpty());
                QVERIFY(window->control(id)->accessibleName().isEmpty());
            }
            // The console's two "HEX" boxes are named by what they show and told apart by what
            // they do.
            const bool chinese = language == interface_language::chinese;
            const std::pair<int, QString> hex_boxes[] = {
                {main_controls::hex_display_check,
                 chinese ? QStringLiteral("以十六进制显示收到的数据") : QStringLiteral("Show received data as hex")},
                {main_controls::hex_send_check, chinese ? QStringLiteral("以十六进制发送") : QStringLiteral("Send as hex")},
            };
            for (const auto& [id, description] : hex_boxes) {
                QCOMPARE(iface(window->control(id))->text(QAccessible::Name), QStringLiteral("HEX"));
                QCOMPARE(iface(window->control(id))->text(QAccessible::Description), description);
            }
        }
        static_cast<QLabel*>(window->control(main_controls::custom_rate_label))->setText(QStringLiteral("250.00k bps"));
        QCOMPARE(iface(window->control(main_controls::custom_rate_label))->text(QAccessible::Name),
                 QStringLiteral("250.00k bps"));
        auto* parity = static_cast<QComboBox*>(window->control(main_controls::parity_list));
        parity->setCurrentIndex(2);
        QCOMPARE(iface(parity)->text(QAccessible::Name), QStringLiteral("EVEN"));
        static_cast<QLineEdit*>(window->control(main_controls::can_id_edit))->setText(QStringLiteral("7FF"));
        QCOMPARE(iface(window->control(main_controls::can_id_edit))->text(QAccessible::Value), QStringLiteral("7FF"));

        // The upgrade window: the picture-only browse button is named, the rest described.
        window->on_open_close();
        upgrade_window& up = window->upgrade();
        up.open_window(interface_language::english);
        QCOMPARE(iface(up.controls().widget(upgrade_controls::browse_button))->text(QAccessible::Name),
                 QStringLiteral("Choose the firmware file"));
        up.set_status_text("3/25");
        QCOMPARE(iface(up.controls().widget(upgrade_controls::status_label))->text(QAccessible::Name),
                 QStringLiteral("3/25"));
        QCOMPARE(iface(up.controls().widget(upgrade_controls::status_label))->text(QAccessible::Description),
                 QStringLiteral("Upgrade status"));
        up.reject();
    }

    void an_empty_value_of_the_custom_rate_dialog_is_heard_as_none_not_as_its_caption()
    {
        private_config config;
        auto window = make_window(config);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        DEVICE_PARAMS read;
        read.can_rate_code = CUSTOM_RATE_CODE;
        store_bit_timing(read, {0, 0, 0, 7});
        window->show_params(read);
        for (const interface_language language : {interface_language::chinese, interface_language::english}) {
            language == interface_language::chinese ? window->on_menu_chinese() : window->on_menu_english();
            static_cast<QPushButton*>(window->control(main_controls::custom_rate_button))->click();
            custom_rate_dialog* dialog = nullptr;
            for (custom_rate_dialog* d : window->findChildren<custom_rate_dialog*>())
                if (d->isVisible())
                    dialog = d;
            QVERIFY(dialog != nullptr);
            QWidget* actual = dialog->controls().widget(custom_baud_controls::actual_label);
            QVERIFY(labelled_by(actual, dialog->controls().widget(custom_baud_controls::actual_caption)));
            QCOMPARE(iface(actual)->text(QAccessible::Name), QStringLiteral("1714.286 kbps"));
            // A wanted rate that is no number leaves no prescaler and no rate to show.
            auto* expected = dialog->controls().get<QLineEdit>(custom_baud_controls::expected_edit);
            expected->clear();
            QTest::keyClicks(expected, QStringLiteral("x"));
            QCOMPARE(actual->property("text").toString(), QString());
            QCOMPARE(iface(actual)->text(QAccessible::Name),
                     language == interface_language::chinese ? QStringLiteral("无") : QStringLiteral("none"));
            expected->clear();
            QTest::keyClicks(expected, QStringLiteral("250"));
            QCOMPARE(iface(actual)->text(QAccessible::Name), actual->property("text").toString());
            QVERIFY(!actual->property("text").toString().isEmpty());
            dialog->reject();
        }
    }

    void what_an_import_changed_is_heard_and_the_comparison_is_described()
    {
        private_config config;
        auto window = make_window(config);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        const std::string file = (config.root() / "p.json").string();
        write_file(file, R"({"can_id_hex": "0x7FF", "filters": [{"type": 1, "acceptance": 1, "mask": 2}, {}, {}, {}, {},
                             {}, {}, {}, {}, {}, {}, {}, {}, {}]})");
        window->profiles().import_from(file);
        QWidget* can_id = window->control(main_controls::can_id_edit);
        QCOMPARE(iface(can_id)->text(QAccessible::Description), QStringLiteral("已被导入的配置文件更改"));
        QCOMPARE(iface(can_id)->text(QAccessible::Value), QStringLiteral("7FF"));
        QVERIFY(labelled_by(can_id, window->controls().caption_of(main_controls::can_id_edit)));
        QVERIFY(iface(window->control(main_controls::mode_list))->text(QAccessible::Description).isEmpty());
        QAccessibleInterface* table = iface(window->control(main_controls::filter_list));
        QCOMPARE(table->text(QAccessible::Description), QStringLiteral("滤波列表（已被导入的配置文件更改）"));
        QAccessibleInterface* cell = table->tableInterface()->cellAt(0, 2);
        QVERIFY(cell != nullptr);
        QCOMPARE(cell->text(QAccessible::Name), QStringLiteral("00 00 00 01"));
        QCOMPARE(cell->text(QAccessible::Description), QStringLiteral("已被导入的配置文件更改"));

        // The comparison's summary describes its table.
        compare_window comparison(window.get());
        comparison.show_differences({}, interface_language::english);
        QWidget* differences = comparison.controls().widget(compare_controls::difference_list);
        QCOMPARE(iface(differences)->text(QAccessible::Description),
                 QStringLiteral("The module holds exactly what the window shows."));
        QCOMPARE(iface(comparison.controls().widget(compare_controls::summary_label))->text(QAccessible::Name),
                 QStringLiteral("The module holds exactly what the window shows."));
        comparison.reject();
    }

    void after_a_read_the_status_line_names_the_result_and_announced_it()
    {
        private_config config;
        config.write_settings("bitrate=4\n");  // the module's factory rate, 9600
        attached_module module;
        QVERIFY(module.started());
        auto window = open_window(config);
        QVERIFY(window != nullptr);
        renamed.clear();
        QAccessible::installUpdateHandler([](QAccessibleEvent* event) {
            if (event->type() == QAccessible::NameChanged)
                renamed << event->object();
        });
        const bool read = run_command(*window, main_controls::read_button);
        QAccessible::installUpdateHandler(nullptr);
        QVERIFY(read);
        QWidget* status = window->control(main_controls::status_line);
        QCOMPARE(iface(status)->text(QAccessible::Name), QStringLiteral("提示->获取参数：成功"));
        QVERIFY(renamed.contains(status));
        QCOMPARE(iface(window->control(main_controls::model_field))->text(QAccessible::Name),
                 QStringLiteral("CVL-CAN232"));
        QVERIFY(labelled_by(window->control(main_controls::model_field), window->control(main_controls::model_caption)));
        window->close();
    }
};

}  // namespace corvel::test

QTEST_MAIN(corvel::test::screen_reader_test)
#include "screen_reader_test.moc"
