#include "kit/qt/qt_texts.hpp"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace corvel {

void use_qt_texts(interface_language language)
{
    static QTranslator* chinese = nullptr;
    if (chinese != nullptr) {
        QCoreApplication::removeTranslator(chinese);
        delete chinese;
        chinese = nullptr;
    }
    if (language != interface_language::chinese)
        return;
    auto* translator = new QTranslator;
    if (translator->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
        QCoreApplication::installTranslator(translator)) {
        chinese = translator;
    } else {
        delete translator;
    }
}

}  // namespace corvel
