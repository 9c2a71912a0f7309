// The firmware upgrade window as the main window opens it: the closed-port notice, the link
// handed over and back, the file chosen (and remembered), and the image checks' messages.
#include <QAction>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <fstream>

#include "resources/templates/main_window.hpp"
#include "resources/templates/upgrade_window.hpp"
#include "tests/gui/gui_support.hpp"
#include "upgrade/qt/upgrade_dialog.hpp"

namespace corvel::test {

using namespace upgrade_controls;

namespace {

std::string write_image(const private_config& config, const std::string& name, std::string content)
{
    const std::filesystem::path path = config.root() / name;
    std::ofstream(path, std::ios::binary) << content;
    return path.string();
}

}  // namespace

class upgrade_window_test : public QObject {
    Q_OBJECT

    private_config* config_ = nullptr;
    std::unique_ptr<linked_pty> pty_;
    std::unique_ptr<CCorvel_cfgDlg> window_;

    upgrade& dialog() { return window_->upgrade_window(); }
    QString text(int id) { return dialog().controls().widget(id)->property("text").toString(); }
    void open_upgrade() { window_->findChild<QAction*>("menu_upgrade")->trigger(); }

private slots:
    void init()
    {
        config_ = new private_config;
        config_->write_settings("bitrate=4\n");
        pty_ = std::make_unique<linked_pty>(*config_);
        window_ = make_window(*config_);
        window_->show();
    }
    void cleanup()
    {
        window_.reset();
        pty_.reset();
        delete config_;
    }

    void with_the_port_closed_only_a_notice_appears()
    {
        open_upgrade();
        QVERIFY(!dialog().isVisible());
        QVERIFY(!window_->router().upgrade_mode());
        QCOMPARE(window_->control(main_controls::status_line)->property("text").toString(),
                 QStringLiteral("提示->串口未打开，请先打开串口！！！"));
    }

    void the_window_takes_the_link_and_gives_it_back()
    {
        window_->on_open_close();
        open_upgrade();
        QVERIFY(dialog().isVisible());
        QVERIFY(window_->router().upgrade_mode());
        QCOMPARE(text(firmware_group), QString());  // a group box: its title below
        QCOMPARE(dialog().controls().widget(firmware_group)->property("title").toString(), QStringLiteral("固件"));
        QCOMPARE(text(start_button), QStringLiteral("开始升级"));
        QCOMPARE(text(exit_button), QStringLiteral("退出"));
        QVERIFY(dialog().controls().widget(start_button)->isEnabled());
        static_cast<QPushButton*>(dialog().controls().widget(exit_button))->click();
        QVERIFY(!dialog().isVisible());
        QVERIFY(!window_->router().upgrade_mode());
        // Nothing was started: no word about a module waiting in upgrade mode.
        QVERIFY(!window_->control(main_controls::status_line)->property("text").toString().contains("115200"));
    }

    void a_chosen_file_is_shown_again_and_cancelling_the_choice_forgets_it()
    {
        const std::string image = write_image(*config_, "固件.bin", std::string(300, 'x'));
        window_->on_open_close();
        open_upgrade();
        static_cast<QPushButton*>(dialog().controls().widget(browse_button))->click();
        auto* files = dialog().findChild<QFileDialog*>("image_file_dialog");
        QVERIFY(files != nullptr && files->isVisible());
        QCOMPARE(files->nameFilters(), (QStringList{"(*.bin)", "所有文件(*.*) (*)"}));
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
        QTest::qWait(600);  // the start's pause before the image is read
        auto* box = static_cast<QMessageBox*>(open_message_box(&dialog()));
        QVERIFY(box != nullptr);
        QCOMPARE(box->text(), QStringLiteral("请选择要升级的文件！"));
        QCOMPARE(box->windowTitle(), QStringLiteral("Corvel_cfg"));
        close_message_boxes(&dialog());
        QVERIFY(dialog().controls().widget(start_button)->isEnabled());
        QCOMPARE(pty_->take(), std::string());  // nothing reached the module
    }

    void a_file_without_the_marker_is_refused_on_the_status_line()
    {
        dialog().image_path = write_image(*config_, "plain.bin", "CVFW and nothing after the first byte");
        dialog().image_name = "plain.bin";
        window_->on_open_close();
        open_upgrade();
        static_cast<QPushButton*>(dialog().controls().widget(start_button))->click();
        QVERIFY(dialog().controls().widget(start_button)->isEnabled());  // the window is not held
        QTRY_COMPARE(text(status_label), QStringLiteral("bin file is bad!!!"));
        QVERIFY(open_message_box(&dialog()) == nullptr);
        QCOMPARE(pty_->take(), std::string());
    }

    void the_file_is_remembered_in_the_settings()
    {
        dialog().image_path = "/固件/新的.bin";
        dialog().image_name = "新的.bin";
        window_->close();
        window_ = make_window(*config_);
        QCOMPARE(dialog().image_path, std::string("/固件/新的.bin"));
        QCOMPARE(dialog().image_name, std::string("新的.bin"));
    }
};

}  // namespace corvel::test

QTEST_MAIN(corvel::test::upgrade_window_test)
#include "upgrade_window_test.moc"
