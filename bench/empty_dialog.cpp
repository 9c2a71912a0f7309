// The yardsticks of window_bench's start-up time, started like corvel-cfg: an empty Qt dialog,
// and with --text the same dialog showing one line of Chinese text (what any window with
// text pays before it shows: the font database and a font for the Chinese characters).
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QVBoxLayout>

#include <cstring>

int main(int argc, char** argv)
{
    const bool with_text = argc > 1 && std::strcmp(argv[1], "--text") == 0;
    QApplication app(argc, argv);
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("empty"));
    if (with_text)
        (new QVBoxLayout(&dialog))->addWidget(new QLabel(QStringLiteral("CAN\u8f6c\u4e32\u53e3\u914d\u7f6e"), &dialog));
    dialog.show();
    return QApplication::exec();
}
