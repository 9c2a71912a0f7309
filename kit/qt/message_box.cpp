#include "kit/qt/message_box.hpp"

#include <QPushButton>

#include "lang/lang.hpp"
#include "kit/qt/template_builder.hpp"

namespace corvel {

QString application_caption() { return qs(application_name); }

QMessageBox* show_message(QWidget* parent, const QString& text, const QString& caption, const QString& ok_text,
                          std::function<void()> closed)
{
    auto* box = new QMessageBox(QMessageBox::NoIcon, caption, text, QMessageBox::NoButton, parent);
    box->setObjectName(QStringLiteral("message_box"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton* ok = box->addButton(QMessageBox::Ok);
    ok->setText(ok_text.isEmpty() ? qs(current_texts.button_ok.empty() ? std::string("OK") : current_texts.button_ok)
                                  : ok_text);
    box->setDefaultButton(ok);
    box->setEscapeButton(ok);
    if (closed)
        QObject::connect(box, &QMessageBox::finished, box, [closed = std::move(closed)](int) { closed(); });
    box->open();
    return box;
}

}  // namespace corvel
