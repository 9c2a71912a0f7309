#include "kit/qt/template_builder.hpp"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableWidget>

#include "lang/added_texts.hpp"

namespace corvel {

void CDropList::showPopup()
{
    emit popup_about_to_show();
    QComboBox::showPopup();
}

void CDropList::hidePopup()
{
    QComboBox::hidePopup();
    emit popup_hidden();
}

DIALOG_BASE_UNITS base_units_of(const QFont& font)
{
    const QFontMetrics metrics(font);
    return dialog_base_units(metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")),
                             metrics.height());
}

QRect control_rect(const CONTROL_TEMPLATE& row, DIALOG_BASE_UNITS base)
{
    // Left and top edges are mapped, then the size, as dialog templates are.
    return {dialog_x(row.x, base), dialog_y(row.y, base), dialog_x(row.width, base), dialog_y(row.height, base)};
}

QSize client_size(const DIALOG_TEMPLATE& dialog, DIALOG_BASE_UNITS base)
{
    return {dialog_x(dialog.width, base), dialog_y(dialog.height, base)};
}

namespace {

QWidget* create_widget(const CONTROL_TEMPLATE& row, QWidget* parent)
{
    switch (row.kind) {
    case control_kind::label:
    case control_kind::label_right:
    case control_kind::value_field:
    case control_kind::status_line: {
        auto* label = new QLabel(parent);
        label->setAlignment((row.kind == control_kind::label_right ? Qt::AlignRight : Qt::AlignLeft) |
                            Qt::AlignVCenter);
        if (row.kind == control_kind::value_field)
            label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        if (row.kind == control_kind::status_line) {
            QPalette palette = label->palette();
            palette.setColor(QPalette::WindowText, QColor(0, 128, 0));
            label->setPalette(palette);
        }
        return label;
    }
    case control_kind::group_box:
        return new QGroupBox(parent);
    case control_kind::combo:
        return new CDropList(parent);
    case control_kind::edit:
    case control_kind::read_only_edit: {
        auto* edit = new QLineEdit(parent);
        edit->setReadOnly(row.kind == control_kind::read_only_edit);
        return edit;
    }
    case control_kind::log: {
        auto* log = new QPlainTextEdit(parent);
        log->setReadOnly(true);
        log->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        return log;
    }
    case control_kind::push_button:
    case control_kind::picture_button: {
        // No button becomes the default by itself: Enter presses a button only where a
        // window says so (the filter editor's OK, a message box's OK).
        auto* button = new QPushButton(parent);
        button->setAutoDefault(false);
        return button;
    }
    case control_kind::check_box:
        return new QCheckBox(parent);
    case control_kind::horizontal_line: {
        auto* line = new QFrame(parent);
        line->setFrameStyle(QFrame::HLine | QFrame::Sunken);
        return line;
    }
    case control_kind::fold_arrows: {
        // Only the arrows are used: the value stays in the middle of a range of three, so
        // that either arrow always has a step to take.
        auto* arrows = new QScrollBar(Qt::Vertical, parent);
        arrows->setRange(0, 2);
        arrows->setValue(1);
        arrows->setPageStep(1);
        arrows->setFocusPolicy(Qt::TabFocus);
        return arrows;
    }
    case control_kind::report_list: {
        auto* list = new QTableWidget(parent);
        list->setSelectionBehavior(QAbstractItemView::SelectRows);
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        list->setEditTriggers(QAbstractItemView::NoEditTriggers);
        list->setShowGrid(true);
        list->setWordWrap(false);
        list->verticalHeader()->hide();
        list->horizontalHeader()->setHighlightSections(false);
        list->horizontalHeader()->setStretchLastSection(false);
        list->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        return list;
    }
    case control_kind::picture_label:
        return new QLabel(parent);
    case control_kind::progress_bar: {
        auto* bar = new QProgressBar(parent);
        bar->setTextVisible(false);
        return bar;
    }
    case control_kind::spin_box:
        return new QSpinBox(parent);
    case control_kind::item_list: {
        auto* list = new QListWidget(parent);
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        list->setEditTriggers(QAbstractItemView::NoEditTriggers);
        return list;
    }
    }
    return new QWidget(parent);
}

}  // namespace

built_dialog build_dialog(QWidget* client, const DIALOG_TEMPLATE& dialog)
{
    const DIALOG_BASE_UNITS base = base_units_of(client->font());
    client->setFixedSize(client_size(dialog, base));
    built_dialog built(dialog);
    for (const CONTROL_TEMPLATE& row : dialog.controls) {
        QWidget* widget = create_widget(row, client);
        widget->setObjectName(qs(row.name));
        QRect place = control_rect(row, base);
        // A drop-down list's template height is that of its open list; closed, it is as
        // high as its font needs.
        if (row.kind == control_kind::combo)
            place.setHeight(widget->sizeHint().height());
        widget->setGeometry(place);
        if (row.kind == control_kind::group_box)
            widget->lower();
        if (row.hidden)
            widget->hide();
        built.add(row, widget);
    }
    // Fixed texts once (a value field's "..." is then the value's to change), then the texts
    // of the language.
    for (const CONTROL_TEMPLATE& row : dialog.controls)
        if (row.text.entry == nullptr && !row.text.fixed.empty())
            set_widget_text(built.widget_of(row), qs(row.text.fixed));
    built.apply_template_texts();
    built.connect_captions();
    return built;
}

QWidget* built_dialog::widget(int id) const
{
    const CONTROL_TEMPLATE* row = find_control(*dialog_, id);
    const auto found = row != nullptr ? widgets_.find(row) : widgets_.end();
    return found != widgets_.end() ? found->second : nullptr;
}

QWidget* built_dialog::widget(std::string_view name) const
{
    const CONTROL_TEMPLATE* row = find_control(*dialog_, name);
    const auto found = row != nullptr ? widgets_.find(row) : widgets_.end();
    return found != widgets_.end() ? found->second : nullptr;
}

void built_dialog::add(const CONTROL_TEMPLATE& row, QWidget* widget) { widgets_[&row] = widget; }

void built_dialog::apply_template_texts() const
{
    for (const auto& [row, w] : widgets_)
        if (row->text.entry != nullptr)
            set_widget_text(w, qs(row->text.text()));
}

QWidget* built_dialog::widget_of(const CONTROL_TEMPLATE& row) const
{
    const auto found = widgets_.find(&row);
    return found != widgets_.end() ? found->second : nullptr;
}

void built_dialog::connect_captions() const
{
    // A caption is its control's label: assistive technology hears it as the control's
    // label (labelled-by), and the control keeps its own name (a field its value, a list its
    // current item).
    for (const auto& [row, w] : widgets_)
        if (row->caption_of != NO_CONTROL)
            if (auto* caption = qobject_cast<QLabel*>(w))
                caption->setBuddy(widget(row->caption_of));
}

QString built_dialog::caption_text(int id) const
{
    const QWidget* caption = caption_of(id);
    return caption != nullptr ? widget_text(caption) : QString();
}

QWidget* built_dialog::caption_of(int id) const
{
    for (const auto& [row, w] : widgets_)
        if (row->caption_of == id)
            return w;
    return nullptr;
}

QString widget_text(const QWidget* widget)
{
    QString text;
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        text = label->text();
    else if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        text = button->text();
    else if (const auto* group = qobject_cast<const QGroupBox*>(widget))
        text = group->title();
    text.remove(QLatin1Char('&'));
    return text;
}

void set_widget_text(QWidget* widget, const QString& text)
{
    if (auto* label = qobject_cast<QLabel*>(widget))
        label->setText(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(widget))
        button->setText(text);
    else if (auto* group = qobject_cast<QGroupBox*>(widget))
        group->setTitle(text);
    else if (auto* edit = qobject_cast<QLineEdit*>(widget))
        edit->setText(text);
}

void show_value(QWidget* label, const QString& value, interface_language language)
{
    set_widget_text(label, value);
    label->setAccessibleName(value.isEmpty() ? qs(in_language(NAME_NO_VALUE, language)) : QString());
}

}  // namespace corvel
