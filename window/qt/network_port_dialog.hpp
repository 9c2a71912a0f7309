// The dialog that adds a network port to the window's port list: its kind (RFC 2217, raw
// TCP), host and port number, in the window's language. The name it makes is checked as every
// network port name is (ports/network_port); what is wrong is said in the dialog, which
// stays open. Add is the default button only once the name is whole.
#pragma once

#include <QDialog>
#include <QString>

#include "lang/lang.hpp"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace corvel {

class network_port_dialog : public QDialog {
    Q_OBJECT
public:
    network_port_dialog(interface_language language, QWidget* parent);
    // The port's name once accepted: "rfc2217://cab3:7003".
    QString name() const { return name_; }

private:
    void check();
    void on_add();

    interface_language language_;
    QComboBox* kind_ = nullptr;
    QLineEdit* host_ = nullptr;
    QSpinBox* port_ = nullptr;
    QLabel* problem_ = nullptr;
    QPushButton* add_ = nullptr;
    QString name_;
};

}  // namespace corvel
