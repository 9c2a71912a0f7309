// Every text of the windows fits its place in both languages: each control's text needs no
// more room than its template gives it, measured with the fonts this platform renders with.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTest>

#include "app/qt/about_dialog.hpp"
#include "lang/added_texts.hpp"
#include "resources/templates/custom_baud.hpp"
#include "timing/qt/custom_baud_dialog.hpp"
#include "upgrade/qt/upgrade_dialog.hpp"
#include "tests/gui/gui_support.hpp"
#include "window/qt/filter_editor.hpp"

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
        // The closed list shows its item in the edit field, beside the arrow: the widest item
        // must fit that field.
        QStyleOptionComboBox option;
        option.initFrom(list);
        option.rect = list->rect();
        const QRect field = style->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, list);
        int widest = 0;
        for (int i = 0; i < list->count(); ++i) {
            const QVariant own = list->itemData(i);  // the port list's items keep their own text here
            widest = std::max(widest, metrics.horizontalAdvance(own.isValid() ? own.toString() : list->itemText(i)));
        }
        return {list->width() - field.width() + widest + 2, std::min(list->height(), metrics.height())};
    }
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
    void texts_fit_in_both_languages()
    {
        private_config config;
        auto window = make_window(config);
        for (const char language : {'c', 'e'}) {
            language == 'c' ? window->on_menu_chinese() : window->on_menu_english();
            // The longest texts the value places show.
            static_cast<QLabel*>(window->controls().widget("custom_rate_label"))->setText("12000.00k bps");
            static_cast<QLabel*>(window->controls().widget("model_field"))->setText("MMMMMMMMMMMMMMMM");
            static_cast<QLabel*>(window->controls().widget("serial_no_field"))->setText("0123456789ab");
            static_cast<QLabel*>(window->controls().widget("fw_version_field"))->setText("WWWW");
            // The longest status message.
            window->show_status(std::string(in_language(TEXT_UPGRADE_INTERRUPTED, language)));
            // Both states of the open/close button.
            for (const bool open : {false, true}) {
                static_cast<QPushButton*>(window->controls().widget("open_close_button"))
                    ->setText(QString::fromStdString(open ? current_texts.button_close_port
                                                          : current_texts.button_open_port));
                const QStringList found = misfits(window.get());
                QVERIFY2(found.isEmpty(), qPrintable(QStringLiteral("language %1: ").arg(language) +
                                                     found.join(QStringLiteral("; "))));
            }
            window->filter_editor().open_editor();
            const QStringList in_editor = misfits(&window->filter_editor());
            window->filter_editor().reject();
            QVERIFY2(in_editor.isEmpty(), qPrintable(in_editor.join(QStringLiteral("; "))));

            // The custom baud-rate dialog with its longest texts: a suggestion shown.
            self custom(window.get(), language);
            custom.brp = 9;
            custom.tseg1_index = 12;
            custom.tseg2_index = 1;
            custom.open_dialog();
            auto* expected = custom.controls().get<QLineEdit>(custom_baud_controls::expected_edit);
            expected->setText(QStringLiteral("1000"));
            emit expected->textEdited(expected->text());
            QVERIFY(custom.controls().widget(custom_baud_controls::suggestion_label)->isVisible());
            const QStringList in_custom = misfits(&custom);
            custom.reject();
            QVERIFY2(in_custom.isEmpty(), qPrintable(in_custom.join(QStringLiteral("; "))));

            // The upgrade window with its longest status text.
            upgrade& up = window->upgrade_window();
            up.open_window(language);
            up.set_status_text(current_texts.msg_upgrade_failed + "(bad checksum)");
            const QStringList in_upgrade = misfits(&up);
            up.reject();
            QVERIFY2(in_upgrade.isEmpty(), qPrintable(in_upgrade.join(QStringLiteral("; "))));
        }
        CAboutDlg about;
        const QStringList in_about = misfits(&about);
        QVERIFY2(in_about.isEmpty(), qPrintable(in_about.join(QStringLiteral("; "))));
    }
};

}  // namespace corvel::test

QTEST_MAIN(corvel::test::layout_fit_test)
#include "layout_fit_test.moc"
