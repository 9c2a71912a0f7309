// The custom baud-rate dialog, opened from the main window as the user opens it: what it
// shows, the prescaler derived from a typed rate, the advanced options, OK's refusal, what
// reaches the record and the main window's label, and the suggested timing.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "timing/qt/custom_rate_dialog_template.hpp"
#include "window/qt/main_window_template.hpp"
#include "tests/gui/gui_support.hpp"
#include "timing/bit_timing.hpp"
#include "timing/qt/custom_rate_dialog.hpp"

namespace corvel::test {

using namespace custom_baud_controls;

class custom_rate_dialog_test : public QObject {
    Q_OBJECT

    private_config* config_ = nullptr;
    std::unique_ptr<main_window> window_;

    // Opens the dialog from the main window after a read of a module that holds this timing.
    custom_rate_dialog* open_with(BIT_TIMING timing)
    {
        DEVICE_PARAMS read;
        read.can_rate_code = CUSTOM_RATE_CODE;
        store_bit_timing(read, timing);
        window_->show_params(read);
        static_cast<QPushButton*>(window_->control(main_controls::custom_rate_button))->click();
        // A closed dialog goes when control is back in the event loop: take the open one.
        for (custom_rate_dialog* dialog : window_->findChildren<custom_rate_dialog*>())
            if (dialog->isVisible())
                return dialog;
        return nullptr;
    }
    static QString text(const custom_rate_dialog* d, int id) { return d->controls().widget(id)->property("text").toString(); }
    static void type_expected(custom_rate_dialog* d, const QString& rate)
    {
        auto* edit = d->controls().get<QLineEdit>(expected_edit);
        edit->clear();
        QTest::keyClicks(edit, rate);  // as typed: each key is a change by the user
    }
    static void click(custom_rate_dialog* d, int id) { d->controls().get<QPushButton>(id)->click(); }
    QString main_label() const { return window_->control(main_controls::custom_rate_label)->property("text").toString(); }
    // The timing the form holds: what the next save sends.
    BIT_TIMING record() const { return window_->form().state().custom_timing; }
    // Dismisses the one message box over the dialog; gives its text.
    static QString dismiss_box(custom_rate_dialog* d)
    {
        auto* box = static_cast<QMessageBox*>(open_message_box(d));
        if (box == nullptr)
            return {};
        const QString shown = box->text();
        box->button(QMessageBox::Ok)->click();
        return shown;
    }

private slots:
    void init()
    {
        config_ = new private_config;
        window_ = make_window(*config_);
        window_->show();
    }
    void cleanup()
    {
        window_.reset();
        delete config_;
    }

    void it_opens_with_the_record_and_a_stored_prescaler_of_0_shows_1()
    {
        custom_rate_dialog* d = open_with({0, 0, 0, 7});
        QVERIFY(d != nullptr);
        QCOMPARE(text(d, actual_label), QStringLiteral("1714.286 kbps"));
        QCOMPARE(text(d, expected_edit), QStringLiteral("1714.286"));
        QCOMPARE(text(d, brp_edit), QStringLiteral("7"));
        QCOMPARE(d->windowTitle(), QStringLiteral("自定义波特率"));
        QCOMPARE(text(d, formula_label), QStringLiteral("注:波特率=36000000/(同步段+相位缓冲段1+相位缓冲段2)/预分频"));
        for (int id : {sjw_list, tseg1_list, tseg2_list, brp_edit})
            QVERIFY(!d->controls().widget(id)->isEnabled());
        QCOMPARE(d->controls().get<QComboBox>(tseg2_list)->count(), 8);
        QCOMPARE(d->controls().get<QComboBox>(tseg1_list)->itemText(15), QStringLiteral("CAN_BIT_16TQ"));
        QVERIFY(!d->controls().widget(suggestion_label)->isVisible());  // the stored rate is met
        click(d, cancel_button);

        d = open_with({0, 12, 1, 0});
        QVERIFY(d != nullptr);
        QCOMPARE(text(d, brp_edit), QStringLiteral("1"));
        QTest::keyClick(d, Qt::Key_Escape);
        QCOMPARE(record(), (BIT_TIMING{0, 12, 1, 0}));  // cancelled: the record keeps its 0
    }

    void a_typed_rate_derives_the_prescaler_and_ok_takes_it()
    {
        custom_rate_dialog* d = open_with({0, 12, 1, 1});
        type_expected(d, QStringLiteral("250"));
        QCOMPARE(text(d, brp_edit), QStringLiteral("9"));
        QCOMPARE(text(d, actual_label), QStringLiteral("250.000 kbps"));
        QCOMPARE(text(d, sample_point_label), QStringLiteral("87.5 %"));
        click(d, ok_button);
        QVERIFY(!d->isVisible());
        QCOMPARE(record(), (BIT_TIMING{0, 12, 1, 9}));
        QCOMPARE(main_label(), QStringLiteral("250.00k bps"));
    }

    void enter_stores_nothing_only_ok_does()
    {
        custom_rate_dialog* d = open_with({0, 12, 1, 1});
        type_expected(d, QStringLiteral("250"));
        auto* ok = d->controls().get<QPushButton>(ok_button);
        for (QWidget* target : {d->controls().widget(expected_edit), static_cast<QWidget*>(ok),
                                static_cast<QWidget*>(d)}) {
            target->setFocus();
            QTest::keyClick(target, Qt::Key_Return);
            QTest::keyClick(target, Qt::Key_Enter, Qt::KeypadModifier);
            QVERIFY(d->isVisible());
            QVERIFY(!d->result());
        }
        QCOMPARE(record(), (BIT_TIMING{0, 12, 1, 1}));
        // Space on the focused OK button presses it.
        ok->setFocus();
        QTest::keyClick(ok, Qt::Key_Space);
        QVERIFY(!d->isVisible());
        QCOMPARE(record(), (BIT_TIMING{0, 12, 1, 9}));
    }

    void an_unsupported_prescaler_keeps_the_dialog_open()
    {
        custom_rate_dialog* d = open_with({0, 0, 0, 7});
        type_expected(d, QStringLiteral("20000"));
        QCOMPARE(text(d, brp_edit), QStringLiteral("0"));
        click(d, ok_button);
        QCOMPARE(dismiss_box(d), QStringLiteral("不支持的波特率"));
        QVERIFY(d->isVisible());
        type_expected(d, QStringLiteral("abc"));
        QCOMPARE(text(d, brp_edit), QString());  // no prescaler at all: empty, read as 0
        click(d, ok_button);
        QCOMPARE(dismiss_box(d), QStringLiteral("不支持的波特率"));
        click(d, cancel_button);
        QCOMPARE(record(), (BIT_TIMING{0, 0, 0, 7}));
    }

    void the_advanced_options_open_after_their_message_but_never_the_first_segment()
    {
        custom_rate_dialog* d = open_with({0, 0, 0, 7});
        click(d, advanced_button);
        QVERIFY(!d->controls().widget(brp_edit)->isEnabled());  // not before the message is read
        QCOMPARE(dismiss_box(d), QString::fromStdString(current_texts.msg_advanced_help));
        for (int id : {tseg1_list, tseg2_list, brp_edit})
            QVERIFY(d->controls().widget(id)->isEnabled());
        QVERIFY(!d->controls().widget(sjw_list)->isEnabled());

        auto* brp = d->controls().get<QLineEdit>(brp_edit);
        for (const char* refused : {"1025", "65537", "-1", ""}) {
            brp->setText(QString::fromLatin1(refused));
            click(d, ok_button);
            QCOMPARE(dismiss_box(d), QStringLiteral("不支持的波特率"));
        }
        d->controls().get<QComboBox>(tseg1_list)->setCurrentIndex(15);
        d->controls().get<QComboBox>(tseg2_list)->setCurrentIndex(7);
        brp->setText(QStringLiteral("1024"));
        QCOMPARE(text(d, actual_label), QStringLiteral("1.406 kbps"));  // 36000 / 25 / 1024
        click(d, ok_button);
        QCOMPARE(record(), (BIT_TIMING{0, 15, 7, 1024}));
        QCOMPARE(main_label(), QStringLiteral("1.41k bps"));
    }

    void a_rate_the_segments_cannot_meet_gets_a_suggestion_to_take()
    {
        window_->on_menu_english();
        custom_rate_dialog* d = open_with({0, 12, 1, 9});
        type_expected(d, QStringLiteral("1000"));
        QCOMPARE(text(d, brp_edit), QStringLiteral("2"));
        QCOMPARE(text(d, actual_label), QStringLiteral("1125.000 kbps"));
        QVERIFY(d->controls().widget(suggestion_label)->isVisible());
        QCOMPARE(text(d, suggestion_label),
                 QStringLiteral("Suggested: TSEG1 8TQ, TSEG2 3TQ, BRP 3, giving 1000.000 kbps, sample point 75.0 %"));
        click(d, use_suggestion_button);
        QCOMPARE(text(d, actual_label), QStringLiteral("1000.000 kbps"));
        QCOMPARE(text(d, sample_point_label), QStringLiteral("75.0 %"));
        QVERIFY(!d->controls().widget(suggestion_label)->isVisible());
        QVERIFY(d->controls().widget(brp_edit)->isEnabled());
        QVERIFY(!d->controls().widget(sjw_list)->isEnabled());
        click(d, ok_button);
        QCOMPARE(record(), (BIT_TIMING{0, 7, 2, 3}));
        QCOMPARE(main_label(), QStringLiteral("1000.00k bps"));
    }

    // Above the highest rate the clock allows, the highest is suggested and called so, in both
    // languages, however far above the wanted rate lies.
    void a_rate_above_the_highest_gets_the_highest()
    {
        for (const interface_language language : {interface_language::english, interface_language::chinese}) {
            language == interface_language::english ? window_->on_menu_english() : window_->on_menu_chinese();
            for (const QString& wanted : {QStringLiteral("20000"), QStringLiteral("99999999999999999999999")}) {
                custom_rate_dialog* d = open_with({0, 12, 1, 9});
                type_expected(d, wanted);
                QVERIFY(d->controls().widget(suggestion_label)->isVisible());
                QCOMPARE(text(d, suggestion_label),
                         language == interface_language::english
                             ? QStringLiteral("Highest rate: TSEG1 1TQ, TSEG2 1TQ, BRP 1, giving 12000.000 kbps, sample "
                                              "point 66.7 %")
                             : QStringLiteral("最高只能达到 12000.000 kbps：相位缓冲段1 1TQ，相位缓冲段2 1TQ，预分频 1，"
                                              "采样点 66.7 %"));
                click(d, use_suggestion_button);
                QCOMPARE(text(d, actual_label), QStringLiteral("12000.000 kbps"));
                click(d, cancel_button);
            }
        }
    }
};

}  // namespace corvel::test

QTEST_MAIN(corvel::test::custom_rate_dialog_test)
#include "custom_rate_dialog_test.moc"
