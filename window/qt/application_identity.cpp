#include "window/qt/application_identity.hpp"

#include <QGuiApplication>

namespace corvel {

void set_application_identity()
{
    QGuiApplication::setApplicationName(QStringLiteral("corvel-cfg"));
    QGuiApplication::setDesktopFileName(QStringLiteral("corvel-cfg"));
}

}  // namespace corvel
