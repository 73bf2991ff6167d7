#pragma once

#include <QMessageBox>
#include <QObject>
#include <QStringList>
#include <QTimer>

namespace orvak::test {

// What a message box showed when it was answered.
struct SeenBox {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons; // "OK", "Yes", "No"
    QString defaultButton;
    bool applicationModal = false;
    // The top-level windows (by object name) that were visible while the box was up.
    QStringList visibleWindows;
};

// Answers real modal message boxes as they come up, with the buttons given in order, and
// records each one. How a box is answered: "OK", "Yes", "No" presses that button, "Escape"
// and "Enter" press those keys.
class BoxAnswerer : public QObject {
    Q_OBJECT
public:
    explicit BoxAnswerer(QStringList answers);

    const QList<SeenBox>& seen() const { return m_seen; }
    // The answers not yet used.
    const QStringList& pending() const { return m_answers; }

private:
    void poll();

    QStringList m_answers;
    QList<SeenBox> m_seen;
    QTimer m_timer;
};

} // namespace orvak::test
