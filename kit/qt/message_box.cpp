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

QMessageBox* ask_question(QWidget* parent, const QString& text, const QString& yes_text, const QString& no_text,
                          std::function<void()> yes)
{
    auto* box = new QMessageBox(QMessageBox::NoIcon, application_caption(), text, QMessageBox::NoButton, parent);
    box->setObjectName(QStringLiteral("question_box"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton* accept = box->addButton(yes_text, QMessageBox::AcceptRole);
    accept->setObjectName(QStringLiteral("yes_button"));
    QPushButton* refuse = box->addButton(no_text, QMessageBox::RejectRole);
    refuse->setObjectName(QStringLiteral("no_button"));
    box->setDefaultButton(refuse);
    box->setEscapeButton(refuse);
    QObject::connect(box, &QMessageBox::finished, box, [box, accept, yes = std::move(yes)](int) {
        if (box->clickedButton() == accept)
            yes();
    });
    box->open();
    return box;
}

}  // namespace corvel
