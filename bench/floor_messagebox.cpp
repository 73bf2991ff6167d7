// The toolkit's floor for start-up: a Qt 6 program that shows one message box and nothing
// else.
#include <QApplication>
#include <QMessageBox>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QMessageBox::information(nullptr, QStringLiteral("floor"), QStringLiteral("floor"));
    return 0;
}
