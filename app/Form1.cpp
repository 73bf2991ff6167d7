#include "Form1.h"

#include "CaptionButton.h"
#include "EditorActions.h"
#include "FailureReport.h"
#include "HtmlBox.h"

#include <QCloseEvent>
#include <QPainter>
#include <QScreen>

namespace orvak {

Form1::Form1(Platform& platform, std::function<void()> showFolderOptions)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_platform(platform), m_controls(this, form1Layout()),
      m_htmlbox(m_controls.textBox(QStringLiteral("htmlbox")))
{
    onClick(QStringLiteral("savetext"), [this] { SaveSourceText(m_platform, *m_htmlbox); });
    onClick(QStringLiteral("save"), [this] { SaveHtmlPage(m_platform, *m_htmlbox); });
    onClick(QStringLiteral("Command1"), [this] { QuitProgram(m_platform); });
    onClick(QStringLiteral("folderopt"), std::move(showFolderOptions));
    onClick(QStringLiteral("preview"), [this] { PreviewPage(m_platform); });
    onClick(QStringLiteral("clearbox"), [this] { ClearText(*m_htmlbox); });
    onClick(QStringLiteral("Command2"), [this] { OpenWebSite(m_platform); });
    m_htmlbox->setFocus();
}

void Form1::onClick(const QString& name, std::function<void()> action)
{
    CaptionButton* button = m_controls.button(name);
    connect(button, &QPushButton::clicked, this,
            [this, caption = button->text(), action = std::move(action)] {
                runReported(m_platform, caption, action);
            });
}

void Form1::showCentred()
{
    const QRect screen = this->screen()->availableGeometry();
    QRect client(QPoint(0, 0), size());
    client.moveCenter(screen.center());
    setGeometry(client);
    show();
    activateWindow();
    m_htmlbox->setFocus();
}

void Form1::showEvent(QShowEvent* event)
{
    // Decoding the picture takes about 10 ms: done here, not while the credits are due.
    // It stays an image in the format it was decoded to, drawn as it is: a pixmap would be
    // converted first, on a pool of threads.
    if (m_background.isNull())
        m_background.load(QStringLiteral(":/artwork/background.jpg"));
    QWidget::showEvent(event);
}

void Form1::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(0, 0, m_background);
}

void Form1::closeEvent(QCloseEvent* event)
{
    // The program ends only through the quit action, which hides every window itself.
    event->ignore();
    runReported(m_platform, m_controls.button(QStringLiteral("Command1"))->accessibleName(),
                [this] { QuitProgram(m_platform); });
}

} // namespace orvak
