// The window on a real X server (run under xvfb-run): it maps at its fixed size, what it draws
// reaches the screen (the red cross of the closed port, the green status text), and closing
// it through its window saves the settings.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include "resources/templates/main_window.hpp"
#include "tests/gui/gui_support.hpp"

namespace corvel::test {

namespace {

// Pixels of an area of the screen that are close to a colour.
int pixels_like(const QImage& image, const QRect& area, const QColor& colour)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) < 60 && std::abs(c.green() - colour.green()) < 60 &&
                std::abs(c.blue() - colour.blue()) < 60)
                ++count;
        }
    return count;
}

}  // namespace

class x11_smoke_test : public QObject {
    Q_OBJECT
private slots:
    void the_window_shows_on_a_real_display_and_closes_with_a_save()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        private_config config;
        auto window = make_window(config);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        const QSize fixed = window->size();
        QCOMPARE(window->minimumSize(), fixed);
        QCOMPARE(window->maximumSize(), fixed);

        window->show_status(current_texts.msg_port_not_open);
        // What the window drew reaches the screen (a loaded machine may take a moment).
        auto area_of = [&](const QImage& screen, int id) {
            QWidget* w = window->control(id);
            return QRect(w->mapTo(window.get(), QPoint(0, 0)), w->size()) & screen.rect();
        };
        auto drawn = [&] {
            const QImage screen = window->screen()->grabWindow(window->winId()).toImage();
            return !screen.isNull() &&
                   pixels_like(screen, area_of(screen, main_controls::open_close_button), QColor(224, 32, 27)) > 10 &&
                   pixels_like(screen, area_of(screen, main_controls::status_line), QColor(0, 128, 0)) > 20;
        };
        QTRY_VERIFY_WITH_TIMEOUT(drawn(), 10000);

        window->windowHandle()->close();  // as the window manager's close does
        QTRY_VERIFY(!window->isVisible());
        QVERIFY(std::filesystem::exists(config.settings_file()));
    }
};

}  // namespace corvel::test

QTEST_MAIN(corvel::test::x11_smoke_test)
#include "x11_smoke_test.moc"
