#include "window/qt/about_box.hpp"

#include <QLabel>
#include <QPushButton>

#include "lang/lang.hpp"
#include "window/qt/about_box_template.hpp"
#include "kit/qt/pictures.hpp"

namespace corvel {

about_box::about_box(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("about_box"));
    setWindowTitle(QStringLiteral("About"));
    controls_ = build_dialog(this, ABOUT_BOX_TEMPLATE);
    auto* icon = static_cast<QLabel*>(controls_.widget("icon"));
    icon->setPixmap(picture_icon(picture::window_icon).pixmap(icon->size()));
    icon->setAccessibleName(QStringLiteral("Corvel_cfg"));
    // The same version as the main window's caption.
    static_cast<QLabel*>(controls_.widget("version_label"))->setText(qs(version_text));
    static_cast<QLabel*>(controls_.widget("rights_label"))->setText(QString::fromLatin1(RIGHTS_TEXT));
    auto* ok = controls_.get<QPushButton>(1);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    setFixedSize(size());
}

}  // namespace corvel
