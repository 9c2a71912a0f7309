// The window on a real X server (run under xvfb-run): it maps at its fixed size, what it draws
// reaches the screen (the red cross of the closed port, the green status text), and closing
// it through its window saves the settings; and the captions the window manager shows are
// exactly the windows' own texts.
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <xcb/xcb.h>

#include "window/qt/main_window_template.hpp"
#include "tests/gui/gui_support.hpp"
#include "timing/qt/custom_rate_dialog.hpp"
#include "upgrade/qt/upgrade_window.hpp"
#include "window/qt/application_identity.hpp"
#include "kit/qt/message_box.hpp"

namespace corvel::test {

namespace {

// The caption the window manager shows for a window: its _NET_WM_NAME.
QString shown_caption(const QWidget* window)
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11->connection();
    auto atom = [c](const char* name) {
        xcb_intern_atom_reply_t* reply =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t found = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
        return found;
    };
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, static_cast<xcb_window_t>(window->winId()), atom("_NET_WM_NAME"), atom("UTF8_STRING"), 0, 1024),
        nullptr);
    QString caption;
    if (reply != nullptr)
        caption = QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(reply)),
                                    xcb_get_property_value_length(reply));
    std::free(reply);
    return caption;
}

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

    void every_caption_is_the_window_s_own_text()
    {
        set_application_identity();  // as the program does
        private_config config;
        auto window = make_window(config);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QTRY_COMPARE(shown_caption(window.get()), QStringLiteral("Orlesk CAN转串口配置软件   V1.15"));
        window->on_menu_english();
        QTRY_COMPARE(shown_caption(window.get()), QStringLiteral("CAN to Serial Port Configuration Tool   V1.15"));
        window->on_menu_chinese();

        window->findChild<QAction*>("menu_about")->trigger();
        QWidget* about = window->findChild<QDialog*>("about_box");
        QVERIFY(about != nullptr && QTest::qWaitForWindowExposed(about));
        QTRY_COMPARE(shown_caption(about), QStringLiteral("About"));
        about->close();

        window->filters().on_modify();  // no row chosen: the box captioned "信息"
        QWidget* box = open_message_box(window.get());
        QVERIFY(box != nullptr && QTest::qWaitForWindowExposed(box));
        QTRY_COMPARE(shown_caption(box), QStringLiteral("信息"));
        close_message_boxes(window.get());
        QMessageBox* plain = show_message(window.get(), QStringLiteral("protocol is wrong!"));
        QVERIFY(QTest::qWaitForWindowExposed(plain));
        QTRY_COMPARE(shown_caption(plain), QStringLiteral("Corvel_cfg"));
        close_message_boxes(window.get());

        custom_rate_dialog custom(window.get(), interface_language::chinese);
        custom.open_dialog({});
        QVERIFY(QTest::qWaitForWindowExposed(&custom));
        QTRY_COMPARE(shown_caption(&custom), QStringLiteral("自定义波特率"));
        custom.reject();

        upgrade_window& up = window->upgrade();
        up.open_window(interface_language::chinese);
        QVERIFY(QTest::qWaitForWindowExposed(&up));
        QTRY_COMPARE(shown_caption(&up), QStringLiteral(" "));  // a title bar without a title
        up.reject();
    }
};

}  // namespace corvel::test

QTEST_MAIN(corvel::test::x11_smoke_test)
#include "x11_smoke_test.moc"
