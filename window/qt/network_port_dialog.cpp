#include "window/qt/network_port_dialog.hpp"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "kit/qt/template_builder.hpp"
#include "lang/network_texts.hpp"
#include "ports/network_port.hpp"

namespace corvel {

namespace {

QString text_in(const ADDED_TEXT& text, interface_language language) { return qs(in_language(text, language)); }

}  // namespace

network_port_dialog::network_port_dialog(interface_language language, QWidget* parent)
    : QDialog(parent), language_(language)
{
    setObjectName(QStringLiteral("network_port_dialog"));
    setWindowTitle(text_in(TEXT_NETWORK_DIALOG_TITLE, language));
    auto* form = new QFormLayout;
    kind_ = new QComboBox(this);
    kind_->setObjectName(QStringLiteral("network_kind"));
    kind_->addItem(text_in(TEXT_NETWORK_KIND_RFC2217, language), QStringLiteral("rfc2217"));
    kind_->addItem(text_in(TEXT_NETWORK_KIND_RAW, language), QStringLiteral("tcp"));
    host_ = new QLineEdit(this);
    host_->setObjectName(QStringLiteral("network_host"));
    host_->setPlaceholderText(QStringLiteral("cab3, 192.168.1.20, [fe80::1]"));
    host_->setMinimumWidth(host_->fontMetrics().horizontalAdvance(QStringLiteral("x")) * 32);
    port_ = new QSpinBox(this);
    port_->setObjectName(QStringLiteral("network_port_number"));
    port_->setRange(1, 65535);
    port_->setValue(7000);
    // Captions are buddies: a screen reader says what each field is, Alt+letter reaches it.
    auto add_row = [&](const ADDED_TEXT& caption, QWidget* field) {
        auto* label = new QLabel(text_in(caption, language), this);
        label->setBuddy(field);
        form->addRow(label, field);
    };
    add_row(TEXT_NETWORK_KIND, kind_);
    add_row(TEXT_NETWORK_HOST, host_);
    add_row(TEXT_NETWORK_PORT_NUMBER, port_);
    problem_ = new QLabel(this);
    problem_->setObjectName(QStringLiteral("network_problem"));
    problem_->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(this);
    add_ = buttons->addButton(text_in(TEXT_NETWORK_ADD, language), QDialogButtonBox::AcceptRole);
    add_->setObjectName(QStringLiteral("network_add"));
    buttons->addButton(text_in(TEXT_NETWORK_CANCEL, language), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &network_port_dialog::on_add);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(host_, &QLineEdit::textChanged, this, &network_port_dialog::check);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(problem_);
    layout->addWidget(buttons);
    check();
}

void network_port_dialog::check()
{
    // Enter adds only a whole name.
    const bool whole = !host_->text().trimmed().isEmpty();
    add_->setEnabled(whole);
    add_->setDefault(whole);
    add_->setAutoDefault(whole);
    if (whole && !problem_->text().isEmpty()) {
        problem_->clear();
        adjustSize();
    }
}

void network_port_dialog::on_add()
{
    QString host = host_->text().trimmed();
    // An IPv6 address goes in brackets; the user may write it with or without them.
    if (host.contains(QLatin1Char(':')) && !host.startsWith(QLatin1Char('[')))
        host = QLatin1Char('[') + host + QLatin1Char(']');
    const QString name = kind_->currentData().toString() + QStringLiteral("://") + host + QLatin1Char(':') +
                         QString::number(port_->value());
    BILINGUAL_TEXT error;
    const std::optional<NETWORK_PORT> port = parse_network_port(name.toStdString(), error);
    if (!port) {
        problem_->setText(qs(in_language(error, language_)));
        adjustSize();  // the reason wraps within the dialog's width, every line of it shown
        host_->setFocus();
        return;
    }
    name_ = QString::fromStdString(network_port_name(*port));
    accept();
}

}  // namespace corvel
