// Answers the message boxes a test expects, and fails on those it does not.
#include "BoxAnswerer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>
#include <QTest>

namespace orvak::test {
namespace {

// The name a test uses for the button in its answers and in SeenBox; other buttons become "?".
QString nameOf(QMessageBox::StandardButton button)
{
    switch (button) {
    case QMessageBox::Ok:
        return QStringLiteral("OK");
    case QMessageBox::Yes:
        return QStringLiteral("Yes");
    case QMessageBox::No:
        return QStringLiteral("No");
    default:
        return QStringLiteral("?");
    }
}

} // namespace

BoxAnswerer::BoxAnswerer(QStringList answers) : m_answers(std::move(answers))
{
    // A modal box runs an event loop of its own, in which this timer still fires: the box is
    // answered while the test's code waits in the call that showed it.
    m_timer.setInterval(5);
    connect(&m_timer, &QTimer::timeout, this, &BoxAnswerer::poll);
    m_timer.start();
}

void BoxAnswerer::poll()
{
    // Another kind of modal window gives null here and is left alone.
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible() || m_answers.isEmpty())
        return;
    SeenBox seen;
    seen.title = box->windowTitle();
    seen.text = box->text();
    seen.icon = box->icon();
    for (QAbstractButton* button : box->buttons())
        seen.buttons << nameOf(box->standardButton(button));
    // Sorted, so that a test expects "No", "Yes" whatever order the box lists them in.
    seen.buttons.sort();
    if (box->defaultButton())
        seen.defaultButton = nameOf(box->standardButton(box->defaultButton()));
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // Windows without an object name are left out, as the list could not tell which they are.
        if (window != box && window->isVisible() && !window->objectName().isEmpty())
            seen.visibleWindows << window->objectName();
    }
    seen.applicationModal = box->windowModality() == Qt::ApplicationModal;
    // Recorded before the box is answered, since answering closes it.
    m_seen << seen;

    const QString answer = m_answers.takeFirst();
    if (answer == u"Escape") {
        QTest::keyClick(box, Qt::Key_Escape);
    } else if (answer == u"Enter") {
        QTest::keyClick(box, Qt::Key_Return);
    } else {
        for (QAbstractButton* button : box->buttons()) {
            if (nameOf(box->standardButton(button)) == answer) {
                button->click();
                // Past the loop no button had the name asked for, and qFatal() ends the test
                // program.
                return;
            }
        }
        qFatal("the message box has no button %s", qPrintable(answer));
    }
}

} // namespace orvak::test
