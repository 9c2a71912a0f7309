#include "window/qt/filter_editor.hpp"

#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyleOptionFrame>

#include "window/qt/filter_editor_template.hpp"
#include "kit/qt/message_box.hpp"

namespace corvel {

using namespace filter_controls;

filter_editor::filter_editor(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("filter_editor"));
    controls_ = build_dialog(this, FILTER_EDITOR_TEMPLATE);
    auto* ok = controls_.get<QPushButton>(ok_button);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &filter_editor::on_ok);
    connect(controls_.get<QPushButton>(cancel_button), &QPushButton::clicked, this, &filter_editor::reject);
}

void filter_editor::open_editor(QPoint corner, const FILTER_EDITOR_VALUES& prefill)
{
    move(corner);
    result_.reset();
    auto* types = controls_.get<QComboBox>(type_list);
    types->clear();
    for (const CODE_ROW& row : EDITOR_TYPE_CODES.rows)
        types->addItem(qs(row_text(row.text, current_texts.language)));
    types->setCurrentIndex(prefill.editor_type < types->count() ? prefill.editor_type : -1);
    controls_.get<QLineEdit>(acceptance_edit)->setText(qs(code_text(prefill.editor_acceptance)));
    controls_.get<QLineEdit>(mask_edit)->setText(qs(code_text(prefill.editor_mask)));
    controls_.apply_template_texts();
    controls_.get<QLineEdit>(acceptance_edit)->setFocus();
    open();
}

void filter_editor::on_ok()
{
    const FILTER_EDITOR_CHECK check =
        check_editor_input(controls_.get<QComboBox>(type_list)->currentIndex(),
                           to_std(controls_.get<QLineEdit>(acceptance_edit)->text()),
                           to_std(controls_.get<QLineEdit>(mask_edit)->text()));
    if (!check.accepted) {
        // The editor stays open with every typed text; the box concerned gets the focus.
        QLineEdit* box = controls_.get<QLineEdit>(check.focus == filter_editor_box::mask ? mask_edit : acceptance_edit);
        show_message(this, qs(current_texts.*check.message), qs(current_texts.caption_prompt), {},
                     [box] { box->setFocus(); });
        box->setFocus();
        return;
    }
    result_ = FILTER_ENTRY{check.values.editor_type, check.values.editor_acceptance, check.values.editor_mask};
    done(QDialog::Accepted);
}

void filter_editor::reject()
{
    result_.reset();
    QDialog::reject();
}

void filter_editor::paintEvent(QPaintEvent* event)
{
    // No title bar: a raised frame shows the editor's edge.
    QDialog::paintEvent(event);
    QPainter painter(this);
    QStyleOptionFrame frame;
    frame.initFrom(this);
    frame.rect = rect();
    frame.lineWidth = 1;
    frame.state |= QStyle::State_Raised;
    style()->drawPrimitive(QStyle::PE_Frame, &frame, &painter, this);
}

}  // namespace corvel
