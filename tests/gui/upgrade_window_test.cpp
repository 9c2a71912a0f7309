// The firmware upgrade window as the main window opens it: the closed-port notice, the link
// handed over and back, the file chosen (and remembered), and the image checks' messages.
#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <fstream>

#include "window/qt/main_window_template.hpp"
#include "upgrade/qt/upgrade_window_template.hpp"
#include "tests/gui/gui_support.hpp"
#include "upgrade/qt/upgrade_window.hpp"

namespace corvel::test {

using namespace upgrade_controls;

namespace {

std::string write_image(const private_config& config, const std::string& name, const std::string& content)
{
    const std::filesystem::path path = config.root() / name;
    write_file(path, content);
    return path.string();
}

}  // namespace

class upgrade_window_test : public QObject {
    Q_OBJECT

    std::unique_ptr<window_on_pty> setup_;
    main_window* window() const { return setup_->window.get(); }

    upgrade_window& dialog() { return window()->upgrade(); }
    QString text(int id) { return dialog().controls().widget(id)->property("text").toString(); }
    void open_upgrade() { window()->findChild<QAction*>("menu_upgrade")->trigger(); }

private slots:
    void init() { setup_ = std::make_unique<window_on_pty>("bitrate=4\n", false); }
    void cleanup() { setup_.reset(); }

    void with_the_port_closed_only_a_notice_appears()
    {
        open_upgrade();
        QVERIFY(!dialog().isVisible());
        QVERIFY(!window()->connection().router().upgrade_mode());
        QCOMPARE(window()->control(main_controls::status_line)->property("text").toString(),
                 QStringLiteral("提示->串口未打开，请先打开串口！！！"));
    }

    void the_window_takes_the_link_and_gives_it_back()
    {
        window()->on_open_close();
        open_upgrade();
        QVERIFY(dialog().isVisible());
        QVERIFY(window()->connection().router().upgrade_mode());
        QCOMPARE(text(firmware_group), QString());  // a group box: its title below
        QCOMPARE(dialog().controls().widget(firmware_group)->property("title").toString(), QStringLiteral("固件"));
        QCOMPARE(text(start_button), QStringLiteral("开始升级"));
        QCOMPARE(text(exit_button), QStringLiteral("退出"));
        QVERIFY(dialog().controls().widget(start_button)->isEnabled());
        static_cast<QPushButton*>(dialog().controls().widget(exit_button))->click();
        QVERIFY(!dialog().isVisible());
        QVERIFY(!window()->connection().router().upgrade_mode());
        // Nothing was started: no word about a module waiting in upgrade mode.
        QVERIFY(!window()->control(main_controls::status_line)->property("text").toString().contains("115200"));
    }

    void enter_never_starts_a_transfer_space_on_start_does()
    {
        dialog().image_path = write_image(setup_->config, "firmware.bin", test_firmware_image(300));
        dialog().image_name = "firmware.bin";
        window()->on_open_close();
        open_upgrade();
        auto* start = dialog().controls().get<QPushButton>(start_button);
        for (QWidget* target : {static_cast<QWidget*>(start), dialog().controls().widget(path_edit),
                                static_cast<QWidget*>(&dialog())}) {
            target->setFocus();
            QTest::keyClick(target, Qt::Key_Return);
            QTest::keyClick(target, Qt::Key_Enter, Qt::KeypadModifier);
        }
        QVERIFY(dialog().isVisible());
        QVERIFY(!dialog().transfer().pausing());
        QCOMPARE(setup_->pty.take(600), std::string());  // not even after the start's pause
        QVERIFY(start->isEnabled());

        start->setFocus();
        QTest::keyClick(start, Qt::Key_Space);
        QVERIFY(dialog().transfer().pausing());  // started: the port's pause before the enter request
    }

    void a_chosen_file_is_shown_again_and_cancelling_the_choice_forgets_it()
    {
        const std::string image = write_image(setup_->config, "固件.bin", std::string(300, 'x'));
        window()->on_open_close();
        open_upgrade();
        static_cast<QPushButton*>(dialog().controls().widget(browse_button))->click();
        auto* files = dialog().findChild<QFileDialog*>("image_file_dialog");
        QVERIFY(files != nullptr && files->isVisible());
        // The choices read "(*.bin)" and "所有文件(*.*)"; the second matches names without a dot.
        auto* choices = files->findChild<QComboBox*>("fileTypeCombo");
        QVERIFY(choices != nullptr);
        QCOMPARE(choices->count(), 2);
        QCOMPARE(choices->itemText(0), QStringLiteral("(*.bin)"));
        QCOMPARE(choices->itemText(1), QStringLiteral("所有文件(*.*)"));
        auto* model = files->findChild<QFileSystemModel*>();
        QVERIFY(model != nullptr);
        QCOMPARE(model->nameFilters(), QStringList{"*.bin"});
        files->selectNameFilter(files->nameFilters().at(1));
        QCOMPARE(model->nameFilters(), QStringList{"*"});
        files->selectNameFilter(files->nameFilters().at(0));
        files->selectFile(QString::fromStdString(image));
        QMetaObject::invokeMethod(files, "accept");  // as its Open button does
        QCOMPARE(text(path_edit), QString::fromStdString(image));
        QCOMPARE(dialog().image_name, std::string("固件.bin"));
        QTest::keyClick(&dialog(), Qt::Key_Escape);
        QVERIFY(!dialog().isVisible());

        open_upgrade();  // the second opening shows the same file
        QCOMPARE(text(path_edit), QString::fromStdString(image));
        static_cast<QPushButton*>(dialog().controls().widget(browse_button))->click();
        files->reject();
        QCOMPARE(text(path_edit), QString());
        static_cast<QPushButton*>(dialog().controls().widget(start_button))->click();
        QTRY_VERIFY(open_message_box(&dialog()) != nullptr);  // after the start's pause
        auto* box = static_cast<QMessageBox*>(open_message_box(&dialog()));
        QCOMPARE(box->text(), QStringLiteral("请选择要升级的文件！"));
        QCOMPARE(box->windowTitle(), QStringLiteral("Corvel_cfg"));
        close_message_boxes(&dialog());
        QVERIFY(dialog().controls().widget(start_button)->isEnabled());
        QCOMPARE(setup_->pty.take(), std::string());  // nothing reached the module
    }

    void a_file_without_the_marker_is_refused_on_the_status_line()
    {
        dialog().image_path = write_image(setup_->config, "plain.bin", "CVFW and nothing after the first byte");
        dialog().image_name = "plain.bin";
        window()->on_open_close();
        open_upgrade();
        static_cast<QPushButton*>(dialog().controls().widget(start_button))->click();
        QVERIFY(dialog().controls().widget(start_button)->isEnabled());  // the window is not held
        QTRY_COMPARE(text(status_label), QStringLiteral("bin file is bad!!!"));
        QVERIFY(open_message_box(&dialog()) == nullptr);
        QCOMPARE(setup_->pty.take(), std::string());
    }

    void the_file_is_remembered_in_the_settings()
    {
        dialog().image_path = "/固件/新的.bin";
        dialog().image_name = "新的.bin";
        window()->close();
        setup_->window = make_window(setup_->config);
        QCOMPARE(dialog().image_path, std::string("/固件/新的.bin"));
        QCOMPARE(dialog().image_name, std::string("新的.bin"));
    }
};

}  // namespace corvel::test

QTEST_MAIN(corvel::test::upgrade_window_test)
#include "upgrade_window_test.moc"
