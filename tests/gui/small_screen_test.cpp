// The unfolded test console on the screens of small laptops, on a real X server (run under
// xvfb-run at 1280x720, 1366x768 and 1280x1024): the window ends on the screen with the send
// row in it, the log giving up height only as far as the screen is too short, and the
// template's layout where the screen is tall enough.
#include <QPlainTextEdit>
#include <QScreen>
#include <QTest>

#include "tests/gui/gui_support.hpp"
#include "window/qt/main_window_template.hpp"

namespace corvel::test {

using namespace main_controls;

class small_screen_test : public QObject {
    Q_OBJECT
private slots:
    void the_unfolded_console_keeps_the_send_row_on_the_screen()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        private_config config;
        auto window = make_window(config);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        const QRect available = window->screen()->availableGeometry();
        auto* log = static_cast<QPlainTextEdit*>(window->control(console_log));
        const int log_as_built = log->height();
        const int gap_as_built = window->control(send_edit)->y() - log->geometry().bottom();
        // The unfolded window as the template places it: 20 pixels below the send box.
        const int unfolded_as_built = window->frameGeometry().height() + window->control(send_edit)->geometry().bottom() -
                                      window->control(status_line)->geometry().bottom();
        for (int round = 0; round < 2; ++round) {  // unfolding again gives the same
            window->unfold_console();
            QTRY_VERIFY(window->frameGeometry().top() >= available.top());
            QVERIFY2(available.contains(window->frameGeometry()),
                     qPrintable(QStringLiteral("window %1,%2 %3x%4 on %5x%6")
                                    .arg(window->frameGeometry().x()).arg(window->frameGeometry().y())
                                    .arg(window->frameGeometry().width()).arg(window->frameGeometry().height())
                                    .arg(available.width()).arg(available.height())));
            for (const int id : {send_edit, send_button, hex_send_check}) {
                QWidget* control = window->control(id);
                QVERIFY(control->isVisible());
                QVERIFY(available.contains(QRect(control->mapToGlobal(QPoint(0, 0)), control->size())));
            }
            // The log ends above the send row, as far from it as the template places it, and
            // keeps at least one line.
            QCOMPARE(window->control(send_edit)->y() - log->geometry().bottom(), gap_as_built);
            QVERIFY(log->height() >= log->fontMetrics().lineSpacing());
            if (unfolded_as_built <= available.height()) {
                QCOMPARE(log->height(), log_as_built);
                QCOMPARE(window->findChild<QWidget*>("client")->height(),
                         window->control(send_edit)->geometry().bottom() + 1 + 20);
            } else {
                QVERIFY(log->height() < log_as_built);
                QCOMPARE(window->frameGeometry().height(), std::min(available.height(), unfolded_as_built));
            }
            window->fold_console();
            QVERIFY(!window->control(clear_button)->isVisible());
        }
        if (const QByteArray shot = qgetenv("CORVEL_SHOT"); !shot.isEmpty()) {
            window->unfold_console();
            QTest::qWait(200);
            window->screen()->grabWindow(0).save(QString::fromLocal8Bit(shot));
        }
    }
};

}  // namespace corvel::test

QTEST_MAIN(corvel::test::small_screen_test)
#include "small_screen_test.moc"
