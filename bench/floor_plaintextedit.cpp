// The floor for typing: a plain QPlainTextEdit with the editor's text box's size, font and
// colours, alone in a window ("floor: QPlainTextEdit"). Its text comes as the editor's does,
// pasted with Ctrl+V.
#include "Layouts.h"

#include <QApplication>
#include <QPlainTextEdit>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    const orvak::ControlLayout& box = orvak::form1Layout().control(QStringLiteral("htmlbox"));
    QPlainTextEdit edit;
    edit.setWindowTitle(QStringLiteral("floor: QPlainTextEdit"));
    QFont font(box.font->family);
    font.setPointSizeF(box.font->pointSize);
    font.setBold(box.font->bold);
    edit.setFont(font);
    QPalette palette = edit.palette();
    palette.setColor(QPalette::Base, Qt::black);
    palette.setColor(QPalette::Text, Qt::yellow);
    edit.setPalette(palette);
    edit.resize(box.geometry.size());
    edit.show();
    return application.exec();
}
