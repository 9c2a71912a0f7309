// An empty Qt dialog started like corvel-cfg: the yardstick of window_bench's start-up time.
#include <QApplication>
#include <QDialog>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("empty"));
    dialog.show();
    return QApplication::exec();
}
