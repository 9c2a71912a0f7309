// Every text of the windows fits its place in both languages: each control's text needs no
// more room than its template gives it, measured with the fonts this platform renders with.
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTableWidget>
#include <QTest>

#include "window/qt/about_box.hpp"
#include "lang/added_texts.hpp"
#include "lang/console_texts.hpp"
#include "ports/port_names.hpp"
#include "protocol/line_shortfall.hpp"
#include "window/qt/main_window_template.hpp"
#include "timing/qt/custom_rate_dialog_template.hpp"
#include "timing/qt/custom_rate_dialog.hpp"
#include "upgrade/qt/upgrade_window.hpp"
#include "tests/gui/gui_support.hpp"
#include "window/qt/filter_editor.hpp"
#include "profile/params_diff.hpp"
#include "window/qt/compare_window.hpp"
#include "window/qt/compare_window_template.hpp"

namespace corvel::test {

namespace {

// What a control needs to show its whole text (and picture), without the minimum sizes a
// style adds on top for looks. An invalid size means there is nothing to measure.
QSize needed_size(const QWidget* widget)
{
    const QFontMetrics metrics = widget->fontMetrics();
    const QStyle* style = widget->style();
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        if (label->text().isEmpty())
            return {};
        const int frame = 2 * label->frameWidth();
        if (label->wordWrap())  // a text that may take several lines: the height they need
            return {0, label->heightForWidth(label->width())};
        return {metrics.horizontalAdvance(label->text()) + frame, metrics.height() + frame};
    }
    if (const auto* check = qobject_cast<const QCheckBox*>(widget)) {
        QStyleOptionButton option;
        option.initFrom(check);
        const int indicator = style->pixelMetric(QStyle::PM_IndicatorWidth, &option, check);
        const int spacing = style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &option, check);
        return {indicator + spacing + metrics.horizontalAdvance(check->text()),
                std::max(style->pixelMetric(QStyle::PM_IndicatorHeight, &option, check), metrics.height())};
    }
    if (const auto* button = qobject_cast<const QPushButton*>(widget)) {
        QStyleOptionButton option;
        option.initFrom(button);
        const bool has_text = !button->text().isEmpty();
        int width = metrics.horizontalAdvance(button->text());
        int height = metrics.height();
        if (!button->icon().isNull()) {
            width += button->iconSize().width() + (has_text ? 4 : 0);
            height = std::max(height, button->iconSize().height());
        }
        // A picture alone needs only the frame around it; a text its margins too.
        const int margin = has_text ? style->pixelMetric(QStyle::PM_ButtonMargin, &option, button) : 1;
        const int frame = style->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, button);
        return {width + 2 * (margin + frame), height + 2 * frame};
    }
    if (const auto* group = qobject_cast<const QGroupBox*>(widget))
        return {metrics.horizontalAdvance(group->title()) + 2 * metrics.averageCharWidth(), metrics.height()};
    if (const auto* list = qobject_cast<const QComboBox*>(widget)) {
        if (list->count() == 0)
            return {};
        // The closed list shows its item's text in the edit field, beside the arrow: the widest
        // text must fit that field (whatever data an item carries, the user reads its text).
        QStyleOptionComboBox option;
        option.initFrom(list);
        option.rect = list->rect();
        const QRect field = style->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, list);
        // The port list closed shows a COMn; the network ports after them are addresses of any
        // length, shown whole in the open list and in their tooltip, and the entry that adds one
        // is never shown closed.
        const int shown = list->objectName() == QLatin1String("port_list") ? std::min(list->count(), PORT_COUNT)
                                                                            : list->count();
        int widest = 0;
        for (int i = 0; i < shown; ++i)
            widest = std::max(widest, metrics.horizontalAdvance(list->itemText(i)));  // the texts the user sees
        return {list->width() - field.width() + widest + 2, std::min(list->height(), metrics.height())};
    }
    if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(widget))
        return {spin->sizeHint().width(), std::min(spin->height(), metrics.height())};  // its widest value, its arrows
    return {};
}

// "name: needs WxH, has WxH" for every control whose text does not fit.
QStringList misfits(const QWidget* window)
{
    QStringList found;
    for (const QWidget* widget : window->findChildren<QWidget*>()) {
        if (widget->objectName().isEmpty() || !widget->parentWidget())
            continue;
        const QSize needed = needed_size(widget);
        if (!needed.isValid())
            continue;
        const QSize has = widget->size();
        if (needed.width() > has.width() || needed.height() > has.height())
            found << QStringLiteral("%1: needs %2x%3, has %4x%5")
                         .arg(widget->objectName())
                         .arg(needed.width())
                         .arg(needed.height())
                         .arg(has.width())
                         .arg(has.height());
    }
    return found;
}

}  // namespace

class layout_fit_test : public QObject {
    Q_OBJECT
private slots:
    void every_status_message_fits_the_status_line()
    {
        private_config config;
        config.write_settings("bitrate=4\n");
        linked_pty pty(config);
        auto window = make_window(config);
        window->show();
        window->on_open_close();
        QVERIFY(window->connection().serial_link().port_is_open());
        QWidget* status = window->control(main_controls::status_line);
        auto fits = [&](const QString& what) {
            const QSize needed = needed_size(status);
            return needed.width() <= status->width() && needed.height() <= status->height()
                       ? QString()
                       : QStringLiteral("%1 (needs %2, has %3); ").arg(what).arg(needed.width()).arg(status->width());
        };
        for (const interface_language language : {interface_language::chinese, interface_language::english}) {
            language == interface_language::chinese ? window->on_menu_chinese() : window->on_menu_english();
            QString found;
            const lang& t = current_texts;
            // The longest port and line these messages name.
            const std::string port = "COM255 (/dev/ttyUSB31)";
            const LINE_SETTINGS widest_line{1024000, 7, 2, 1};
            for (const std::string& message :
                 {t.msg_port_opened, t.msg_port_unavailable, t.msg_port_not_open, t.msg_probe_success + "1024000\r\n",
                  t.msg_probing + "1024000\r\n", t.msg_probe_failed, t.msg_save_ok, t.msg_read_ok, t.msg_restart_ok,
                  t.msg_reset_ok, t.msg_save_failed, t.msg_read_failed, t.msg_restart_failed, t.msg_reset_failed,
                  t.msg_upgrade_mode + "！！\r\n", std::string(in_language(TEXT_UPGRADE_INTERRUPTED, language)),
                  with_arguments(in_language(TEXT_LINE_SHORTFALL, language),
                                 {line_parts_text({1024000, 7, 1, 1}, LINE_PART_BAUD | LINE_PART_PARITY | LINE_PART_STOP_BITS,
                                                  language)}),
                  std::string(in_language(TEXT_PROFILE_EXPORTED, language)),
                  std::string(in_language(with_arguments(TEXT_PROFILE_IMPORTED, {"30"}), language)),
                  std::string(in_language(TEXT_PROFILE_IMPORTED_SAME, language)),
                  std::string(in_language(with_arguments(TEXT_PORT_BACK, {port}), language)),
                  std::string(in_language(with_arguments(TEXT_DEVICE_BACK, {port}), language)),
                  std::string(in_language(with_arguments(TEXT_PORT_BACK_CHECKING, {port}), language)),
                  std::string(in_language(with_arguments(TEXT_SAME_MODULE_BACK, {port, "0123456789ab"}), language)),
                  std::string(in_language(with_arguments(TEXT_MODULE_SILENT_BACK, {port}), language)),
                  std::string(in_language(with_arguments(TEXT_OTHER_MODULE_STATUS, {port, "0123456789ab"}), language)),
                  std::string(in_language(with_arguments(TEXT_PORT_CLOSED, {"COM255"}), language)),
                  std::string(in_language(TEXT_CHOOSE_PORT, language)) + "\r\n",
                  with_arguments(in_language(TEXT_LINE_APPLIED, language), {line_summary(widest_line, language)}),
                  with_arguments(in_language(TEXT_LINE_APPLIED_SHORTFALL, language),
                                 {line_summary(widest_line, language),
                                  line_parts_text(widest_line, LINE_PART_BAUD | LINE_PART_STOP_BITS, language)}),
                  with_arguments(in_language(TEXT_AUTO_AT_NEXT_OPENING, language), {line_summary(widest_line, language)}),
                  std::string(in_language(
                      with_arguments(TEXT_BOUND, {"COM255", "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"}),
                      language)),
                  std::string(in_language(TEXT_SEND_NOT_TAKEN, language)),
                  traffic_failure_text(command_kind::factory_reset, 99999, language),
                  // The console's repeat, saved sends and recording (the file by its name).
                  with_arguments(in_language(TEXT_REPEAT_RUNNING, language), {"3600000"}),
                  with_arguments(in_language(TEXT_REPEAT_DONE, language), {"99999"}),
                  with_arguments(in_language(TEXT_REPEAT_STOPPED, language), {"99999"}),
                  with_arguments(in_language(TEXT_REPEAT_PORT_CLOSED, language), {"99999"}),
                  with_arguments(in_language(TEXT_REPEAT_LINE_FULL, language), {"99999"}),
                  with_arguments(in_language(TEXT_REPEAT_UPGRADE, language), {"99999"}),
                  with_arguments(in_language(TEXT_SAVED_FULL, language), {"32"}),
                  std::string(in_language(TEXT_NOTHING_TO_SAVE, language)),
                  with_arguments(in_language(TEXT_RECORDING, language), {"corvel-20261231-235959.pcap"}),
                  with_arguments(in_language(TEXT_RECORDING_ENDED, language), {"corvel-20261231-235959.pcap"})}) {
                window->show_status(message);
                found += fits(QString::fromStdString(message));
            }
            // The refused save names each configuration list in turn, as the window words it.
            const int lists[] = {main_controls::uart_rate_list, main_controls::uart_parity_list,
                                 main_controls::uart_data_bits_list, main_controls::uart_stop_list,
                                 main_controls::can_rate_list, main_controls::frame_type_list,
                                 main_controls::mode_list, main_controls::direction_list,
                                 main_controls::id_length_list};
            for (const int id : lists)
                static_cast<QComboBox*>(window->control(id))->setCurrentIndex(-1);
            for (const int id : lists) {
                static_cast<QPushButton*>(window->control(main_controls::save_button))->click();
                found += fits(status->property("text").toString());
                static_cast<QComboBox*>(window->control(id))->setCurrentIndex(0);
            }
            QVERIFY2(found.isEmpty(), qPrintable(found));
        }
        QCOMPARE(pty.take(), std::string());  // no refused save sent anything
    }

    void every_filter_column_is_readable_without_scrolling()
    {
        private_config config;
        auto window = make_window(config);
        window->show();
        auto* list = static_cast<QTableWidget*>(window->control(main_controls::filter_list));
        DEVICE_PARAMS full;
        for (FILTER_ENTRY& entry : full.filters)
            entry = {2, 0xFFFFFFFF, 0xFFFFFFFF};
        full.filters[0].type = 1;
        for (const interface_language language : {interface_language::chinese, interface_language::english}) {
            language == interface_language::chinese ? window->on_menu_chinese() : window->on_menu_english();
            window->show_params(full);
            QCOMPARE(list->rowCount(), 14);
            QTest::qWait(1);  // the list lays out its scroll bars
            QCOMPARE(list->horizontalScrollBar()->maximum(), 0);
            const QFontMetrics metrics = list->fontMetrics();
            for (int column = 0; column < 4; ++column) {
                int widest = list->horizontalHeader()->sectionSizeHint(column);
                for (int r = 0; r < list->rowCount(); ++r)
                    widest = std::max(widest, metrics.horizontalAdvance(list->item(r, column)->text()) + 4);
                QVERIFY2(list->columnWidth(column) >= widest,
                         qPrintable(QStringLiteral("language %1, column %2: %3 < %4")
                                        .arg(QString::fromUtf8(setting_of_language(language))).arg(column).arg(list->columnWidth(column)).arg(widest)));
            }
        }
    }

    void texts_fit_in_both_languages()
    {
        private_config config;
        auto window = make_window(config);
        for (const interface_language language : {interface_language::chinese, interface_language::english}) {
            language == interface_language::chinese ? window->on_menu_chinese() : window->on_menu_english();
            window->show_params(DEVICE_PARAMS{});  // no marks, and values that every import below changes
            // The longest texts the value places show.
            static_cast<QLabel*>(window->controls().widget("custom_rate_label"))->setText("12000.00k bps");
            static_cast<QLabel*>(window->controls().widget("model_field"))->setText("MMMMMMMMMMMMMMMM");
            static_cast<QLabel*>(window->controls().widget("serial_no_field"))->setText("0123456789ab");
            static_cast<QLabel*>(window->controls().widget("fw_version_field"))->setText("WWWW");
            // The longest status message.
            window->show_status(std::string(in_language(TEXT_UPGRADE_INTERRUPTED, language)));
            // Every control an import can change marked as changed: the marks change no width.
            DEVICE_PARAMS shown;
            window->collect_params(shown);
            DEVICE_PARAMS imported = shown;
            imported.uart_rate_code = 17;
            imported.uart_parity_code = shown.uart_parity_code == 2 ? 3 : 2;  // a read keeps an unknown parity
            imported.uart_data_bits = 9;
            imported.uart_stop_code = 2;
            imported.can_rate_code = CUSTOM_RATE_CODE;
            imported.brp = 9;
            imported.can_id = 0x1FFFFFFF;
            imported.frame_type = 4;
            imported.conv_mode = 1;
            imported.conv_direction = 3;
            imported.id_length = 4;
            imported.id_offset = 1;  // outside its list: it then shows nothing, marked
            imported.carry_frame_info = 1;
            imported.carry_frame_id = 1;
            window->form().import_params(shown, imported);
            QCOMPARE(window->form().marked().size(), std::size_t{14});
            // Both states of the open/close button, and of the console's Send and Record (a
            // repeat and a recording running).
            for (const bool open : {false, true}) {
                static_cast<QPushButton*>(window->controls().widget("open_close_button"))
                    ->setText(QString::fromStdString(open ? current_texts.button_close_port
                                                          : current_texts.button_open_port));
                static_cast<QPushButton*>(window->controls().widget("send_button"))
                    ->setText(open ? QString::fromStdString(std::string(in_language(BUTTON_STOP_REPEAT, language)))
                                   : QString::fromStdString(current_texts.button_send));
                static_cast<QPushButton*>(window->controls().widget("record_button"))
                    ->setText(QString::fromStdString(
                        std::string(in_language(open ? BUTTON_STOP_RECORDING : BUTTON_RECORD, language))));
                const QStringList found = misfits(window.get());
                QVERIFY2(found.isEmpty(), qPrintable(QStringLiteral("language %1: ").arg(QString::fromUtf8(setting_of_language(language))) +
                                                     found.join(QStringLiteral("; "))));
            }
            window->filters().on_add();
            const QStringList in_editor = misfits(&window->filters().editor());
            window->filters().editor().reject();
            QVERIFY2(in_editor.isEmpty(), qPrintable(in_editor.join(QStringLiteral("; "))));

            // The custom baud-rate dialog with its longest texts: a suggestion shown.
            custom_rate_dialog custom(window.get(), language);
            custom.open_dialog({0, 12, 1, 9});
            auto* expected = custom.controls().get<QLineEdit>(custom_baud_controls::expected_edit);
            expected->setText(QStringLiteral("1000"));
            emit expected->textEdited(expected->text());
            QVERIFY(custom.controls().widget(custom_baud_controls::suggestion_label)->isVisible());
            const QStringList in_custom = misfits(&custom);
            custom.reject();
            QVERIFY2(in_custom.isEmpty(), qPrintable(in_custom.join(QStringLiteral("; "))));

            // The comparison with its longest captions and values.
            compare_window comparison(window.get());
            DEVICE_PARAMS module = shown;
            DEVICE_PARAMS longest = module;
            longest.can_rate_code = CUSTOM_RATE_CODE;
            longest.brp = 1;
            longest.conv_mode = 5;
            longest.conv_direction = 3;
            for (FILTER_ENTRY& entry : longest.filters)
                entry = {2, 0x1FFFFFFF, 0x1FFFFFFF};
            comparison.show_differences(params_differences(module, longest), language);
            const QStringList in_comparison = misfits(&comparison);
            auto* table = comparison.controls().get<QTableWidget>(compare_controls::difference_list);
            QTest::qWait(1);  // the table lays out its scroll bars
            QCOMPARE(table->horizontalScrollBar()->maximum(), 0);
            comparison.reject();
            QVERIFY2(in_comparison.isEmpty(), qPrintable(in_comparison.join(QStringLiteral("; "))));

            // The upgrade window with its longest status text.
            upgrade_window& up = window->upgrade();
            up.open_window(language);
            up.set_status_text(current_texts.msg_upgrade_failed + "(bad checksum)");
            const QStringList in_upgrade = misfits(&up);
            up.reject();
            QVERIFY2(in_upgrade.isEmpty(), qPrintable(in_upgrade.join(QStringLiteral("; "))));
        }
        about_box about;
        const QStringList in_about = misfits(&about);
        QVERIFY2(in_about.isEmpty(), qPrintable(in_about.join(QStringLiteral("; "))));
    }
};

}  // namespace corvel::test

QTEST_MAIN(corvel::test::layout_fit_test)
#include "layout_fit_test.moc"
