// The window's network ports with the real programs: the virtual module behind a real
// ser2net on 127.0.0.1. A network port added in the port list's dialog is chosen, opened
// through RFC 2217 (AUTO finds the module), read, and kept in the settings file; a COMn whose
// ports-folder link names one shows it in the list; a port that cannot be reached is explained
// by the doctor in the window's language; a connection that ends is made again by itself once
// the server is back, and the module behind it checked.
#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <filesystem>

#include "ports/port_names.hpp"
#include "tests/e2e/programs.hpp"
#include "tests/e2e/ser2net_server.hpp"
#include "tests/gui/attached_module.hpp"
#include "tests/gui/gui_support.hpp"
#include "tests/vmodule/module_process.hpp"
#include "window/qt/main_window_template.hpp"
#include "window/qt/network_port_dialog.hpp"
#include "window/qt/port_row.hpp"

namespace corvel::test {

using namespace main_controls;

namespace {

QComboBox* port_combo(main_window& window) { return static_cast<QComboBox*>(window.control(port_list)); }

// Pictures of what the user sees, for a person to look at, when CORVEL_GRAB_DIR names a folder.
void grab(QWidget* widget, const char* name)
{
    const QByteArray folder = qgetenv("CORVEL_GRAB_DIR");
    if (!folder.isEmpty())
        widget->grab().save(QString::fromUtf8(folder) + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
}

QString status_of(main_window& window) { return window.control(status_line)->property("text").toString(); }

// The virtual module at 19200 bit/s behind ser2net, and a window's settings (with `settings`)
// that have its RFC 2217 port chosen.
struct module_behind_server {
    module_behind_server(const private_config& config, const std::string& settings)
    {
        if (!module.started())
            return;
        server = std::make_unique<ser2net_server>(home, module.device());
        config.write_settings(settings + "serial=" + std::to_string(PORT_COUNT) + "\n[network ports]\n1=" +
                              server->rfc2217_name() + "\n");
    }
    bool ready() const { return server && server->running(); }
    std::string problem() const { return server ? server->problem() : "the virtual module did not start"; }

    temp_home home;
    attached_module module{{"--baud", "19200"}};
    std::unique_ptr<ser2net_server> server;
};

}  // namespace

class window_network_e2e_test : public QObject {
    Q_OBJECT

    // Shows the window, opens the module's port in it (and reads the module, with `read`),
    // then stops the server: the window tries to connect again; the doctor's word is closed.
    void lose_the_server(main_window& window, module_behind_server& bench, bool read)
    {
        window.show();
        QVERIFY(open_port(window));
        if (read)
            QVERIFY(run_command(window, read_button));
        bench.server->stop();
        QTRY_VERIFY_WITH_TIMEOUT(window.ports().connection_retry().retrying(), 10000);
        close_message_boxes(&window);
    }

private slots:
    void a_network_port_added_in_the_dialog_is_opened_read_and_remembered()
    {
        for (const bool english : {false, true}) {
            private_config config;
            config.write_settings(english ? "bitrate=0\nenglish=e\n" : "bitrate=0\n");  // AUTO
            attached_module module({"--baud", "19200"});
            QVERIFY(module.started());
            temp_home home;
            ser2net_server server(home, module.device());
            QVERIFY2(server.running(), server.problem().c_str());

            auto window = make_window(config);
            window->show();
            QComboBox* ports = port_combo(*window);
            const int add_entry = ports->count() - 1;
            QCOMPARE(ports->itemText(add_entry), english ? QStringLiteral("Add a network port…") : QStringLiteral("添加网络端口…"));
            QVERIFY(ports->itemData(add_entry).toString().isEmpty());

            // Choosing the entry asks for the port; the list keeps the port chosen before.
            const int before = ports->currentIndex();
            ports->setCurrentIndex(add_entry);
            QMetaObject::invokeMethod(ports, "activated", Q_ARG(int, add_entry));
            auto* dialog = window->findChild<network_port_dialog*>();
            QVERIFY(dialog != nullptr);
            QTRY_VERIFY(dialog->isVisible());
            QCOMPARE(ports->currentIndex(), before);
            auto* add = dialog->findChild<QPushButton*>(QStringLiteral("network_add"));
            QVERIFY2(!add->isEnabled(), "nothing to add without a host");
            // A host that is no host name is refused in the dialog, which stays open.
            dialog->findChild<QLineEdit*>(QStringLiteral("network_host"))->setText(QStringLiteral("cab 3"));
            dialog->findChild<QSpinBox*>(QStringLiteral("network_port_number"))->setValue(server.rfc2217_port());
            add->click();
            QVERIFY(dialog->isVisible());
            const QString problem = dialog->findChild<QLabel*>(QStringLiteral("network_problem"))->text();
            QVERIFY2(problem.contains(english ? QStringLiteral("is no host name") : QStringLiteral("不是主机名")),
                     qPrintable(problem));
            grab(dialog, english ? "network_dialog_en" : "network_dialog_zh");
            dialog->findChild<QLineEdit*>(QStringLiteral("network_host"))->setText(QStringLiteral("127.0.0.1"));
            add->click();
            QTRY_VERIFY(window->findChild<network_port_dialog*>() == nullptr || !dialog->isVisible());

            const QString name = QString::fromStdString(server.rfc2217_name());
            QCOMPARE(ports->currentText(), name);
            QCOMPARE(ports->toolTip(), name);  // the closed list shows only its start
            // The open list keeps its text and the entry's.
            ports->showPopup();
            QCOMPARE(ports->currentText(), name);
            QCOMPARE(ports->itemText(ports->count() - 1),
                     english ? QStringLiteral("Add a network port…") : QStringLiteral("添加网络端口…"));
            ports->hidePopup();

            // Opened through RFC 2217: AUTO finds the module's rate there, and a read goes through.
            QVERIFY(open_port(*window));
            QVERIFY(window->connection().is_network());
            QVERIFY(run_command(*window, read_button));
            grab(window.get(), english ? "network_read_en" : "network_read_zh");
            window->close();
            window.reset();

            // Kept: the next window lists it, chosen, and AUTO tries the rate found first.
            const SETTINGS kept = load_settings(config.settings_file());
            QCOMPARE(kept.network_ports, std::vector<std::string>{server.rfc2217_name()});
            QCOMPARE(remembered_rate(kept, server.rfc2217_name()), 19200);
            auto again = make_window(config);
            QCOMPARE(port_combo(*again)->currentText(), name);
            QCOMPARE(port_combo(*again)->toolTip(), name);
        }
    }

    void a_comn_bound_to_a_network_port_shows_it_and_an_unreachable_one_is_explained()
    {
        for (const bool english : {false, true}) {
            private_config config;
            const std::uint16_t nobody = free_local_port();
            const std::string address = "rfc2217://127.0.0.1:" + std::to_string(nobody);
            std::filesystem::create_directories(config.root() / "velmora" / "ports");
            std::filesystem::create_symlink(address, config.root() / "velmora" / "ports" / "COM40");
            config.write_settings(english ? "serial=39\nbitrate=4\nenglish=e\n" : "serial=39\nbitrate=4\n");
            auto window = make_window(config);
            window->show();
            QComboBox* ports = port_combo(*window);
            QCOMPARE(ports->currentText(), QStringLiteral("COM40"));
            QVERIFY(ports->toolTip().isEmpty());
            ports->showPopup();
            QCOMPARE(ports->itemText(39), QStringLiteral("COM40  rfc2217 \u00b7 127.0.0.1:%1").arg(nobody));
            grab(ports->view()->window(), english ? "network_list_en" : "network_list_zh");
            ports->hidePopup();

            window->on_open_close();
            QWidget* box = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT((box = open_message_box(window.get())) != nullptr, 10000);
            const QString text = message_box_text(box);
            const QString says = english ? QStringLiteral("COM40 (%1): connection refused").arg(QString::fromStdString(address))
                                         : QStringLiteral("COM40 (%1)：连接被拒绝").arg(QString::fromStdString(address));
            QVERIFY2(text.startsWith(says), qPrintable(text));
            QVERIFY(!window->connection().port_is_open());
            QCOMPARE(window->control(open_close_button)->property("text").toString(),
                     english ? QStringLiteral("Open Serial") : QStringLiteral("打开串口"));
            grab(window.get(), english ? "network_refused_en" : "network_refused_zh");
            close_message_boxes(window.get());
        }
    }

    void a_lost_connection_is_made_again_by_itself_and_the_module_behind_it_checked()
    {
        // The server stops while the port is open and starts again on the same port: with the
        // same module behind it, the port is open again by itself; with another module
        // behind it, that module is named and the port closed, so that nothing meant for the
        // first reaches it.
        const struct {
            const char* label;
            bool same_module;
            bool english;
        } cases[] = {{"the same module back", true, false}, {"another module behind the server", false, true}};
        for (const auto& c : cases) {
            qInfo("%s", c.label);
            private_config config;
            module_behind_server bench(config, std::string(c.english ? "english=e\n" : "") + "bitrate=0\n");
            QVERIFY2(bench.ready(), bench.problem().c_str());
            ser2net_server& server = *bench.server;
            const std::string name = server.rfc2217_name();
            auto window = make_window(config);
            window->show();
            QCOMPARE(port_combo(*window)->currentText(), QString::fromStdString(name));
            QVERIFY(open_port(*window));
            QVERIFY(run_command(*window, read_button));  // the module's identity is known

            server.stop();
            QMessageBox* loss = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT((loss = window->findChild<QMessageBox*>(QStringLiteral("port_doctor_box"))) != nullptr &&
                                         loss->isVisible(),
                                     10000);
            QVERIFY(!window->connection().port_is_open());
            QVERIFY(window->ports().connection_retry().retrying());
            QCOMPARE(status_of(*window),
                     c.english ? QStringLiteral("Tips->The connection to %1 has ended: connecting again every second, for "
                                                "up to ten minutes.")
                                     .arg(QString::fromStdString(name))
                               : QStringLiteral("提示->%1 的连接已断开：每秒尝试重新连接一次，最多十分钟。")
                                     .arg(QString::fromStdString(name)));
            // Tries against a server that is not there yet fail and go on.
            QTRY_VERIFY_WITH_TIMEOUT(window->ports().connection_retry().attempts() >= 2, 10000);
            QVERIFY(!window->connection().port_is_open());

            std::unique_ptr<module_process> other;
            if (!c.same_module) {
                other = std::make_unique<module_process>(
                    std::vector<std::string>{"--baud", "19200", "--model", "CVL-CAN485", "--serial", "fedcba987654"});
                QVERIFY(!other->device().empty());
            }
            QVERIFY2(server.start_again(c.same_module ? bench.module.device() : other->device()), server.problem().c_str());
            QSignalSpy checked(window.get(), &main_window::identity_check_finished);
            QVERIFY(checked.wait(15000));
            QVERIFY(!window->ports().connection_retry().retrying());
            QVERIFY2(window->findChild<QMessageBox*>(QStringLiteral("port_doctor_box")) == nullptr ||
                         !window->findChild<QMessageBox*>(QStringLiteral("port_doctor_box"))->isVisible(),
                     "the word on the loss is out of date");
            if (c.same_module) {
                QCOMPARE(checked.first().at(0).value<identity_check>(), identity_check::same);
                QVERIFY(window->connection().port_is_open());
                QCOMPARE(status_of(*window), QStringLiteral("提示->%1 已重新打开，仍是原来的模块（S/N 0123456789ab）。")
                                                 .arg(QString::fromStdString(name)));
                QVERIFY(run_command(*window, read_button));  // and it works as before
            } else {
                QCOMPARE(checked.first().at(0).value<identity_check>(), identity_check::other);
                QVERIFY(!window->connection().port_is_open());
                QCOMPARE(status_of(*window), QStringLiteral("Tips->Another module is at %1 now (S/N fedcba987654); the port "
                                                            "was closed.")
                                                 .arg(QString::fromStdString(name)));
                QMessageBox* box = window->findChild<QMessageBox*>(QStringLiteral("other_module_box"));
                QVERIFY(box != nullptr && box->isVisible());
                grab(window.get(), "network_other_module_en");
                QVERIFY2(!window->ports().connection_retry().retrying(), "not connected again behind the user's back");
            }
            close_message_boxes(window.get());
            window->close();
        }
    }

    void a_lost_connection_is_no_longer_tried_once_the_user_chooses_another_port()
    {
        private_config config;
        module_behind_server bench(config, "bitrate=6\n");  // 19200
        QVERIFY2(bench.ready(), bench.problem().c_str());
        auto window = make_window(config);
        lose_the_server(*window, bench, false);
        if (QTest::currentTestFailed())
            return;
        QComboBox* ports = port_combo(*window);
        ports->setCurrentIndex(0);
        QMetaObject::invokeMethod(ports, "activated", Q_ARG(int, 0));
        QVERIFY(!window->ports().connection_retry().retrying());
        QVERIFY(!window->connection().port_is_open() && !window->connection().connecting());
        window->close();
    }

    void nothing_reaches_the_far_end_while_a_connection_is_made_again()
    {
        // Until a try has connected and the module there has been checked, the port is closed
        // for everything the user may start: what answers at the address could be another
        // module. Here something takes the connection and never answers, so the try waits for
        // the server's telnet answer.
        private_config config;
        module_behind_server bench(config, "bitrate=6\n");  // 19200
        QVERIFY2(bench.ready(), bench.problem().c_str());
        auto window = make_window(config);
        lose_the_server(*window, bench, true);
        if (QTest::currentTestFailed())
            return;
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost, bench.server->rfc2217_port()));
        // A try has connected and waits (up to 2 s) for the server's telnet answer.
        QTRY_VERIFY_WITH_TIMEOUT(silent.hasPendingConnections(), 10000);
        QVERIFY(window->ports().connection_retry().retrying());

        QVERIFY(!window->connection().port_is_open());
        QVERIFY(!window->connection().core_link().port_is_open());
        static_cast<QPushButton*>(window->control(save_button))->click();
        QCOMPARE(status_of(*window), QStringLiteral("提示->串口未打开，请先打开串口！！！"));
        const std::uint8_t request[] = {0x68, 0x3a, 0x52, 0x01};
        QVERIFY(!window->connection().core_link().write_bytes(request, sizeof request));
        QCOMPARE(window->control(open_close_button)->property("text").toString(), QStringLiteral("打开串口"));
        window->close();
    }
};

}  // namespace corvel::test

QTEST_MAIN(corvel::test::window_network_e2e_test)
#include "window_network_e2e_test.moc"
