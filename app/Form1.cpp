// The main window: the text box and the buttons around it, each wired to its action.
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
      m_htmlbox(m_controls.textBox(QStringLiteral("htmlbox"))), m_document(*m_htmlbox)
{
    m_controls.onClick(QStringLiteral("savetext"), m_platform,
                       [this] { SaveSourceText(m_platform, m_document); });
    m_controls.onClick(QStringLiteral("save"), m_platform,
                       [this] { SaveHtmlPage(m_platform, m_document); });
    m_controls.onClick(QStringLiteral("Command1"), m_platform, [this] { QuitProgram(m_platform); });
    m_controls.onClick(QStringLiteral("folderopt"), m_platform, std::move(showFolderOptions));
    m_controls.onClick(QStringLiteral("preview"), m_platform, [this] { PreviewPage(m_platform); });
    m_controls.onClick(QStringLiteral("clearbox"), m_platform, [this] { ClearText(m_document); });
    m_controls.onClick(QStringLiteral("Command2"), m_platform, [this] { OpenWebSite(m_platform); });
    connect(m_htmlbox, &HtmlBox::clipboardUnreadable, this, [this] {
        const Message report = describeUnreadableClipboard();
        m_platform.ShowMessage(report.prompt, MB_OK | MB_ICONEXCLAMATION, report.title);
    });
    m_htmlbox->setFocus();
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

namespace {

QColor edgeColour(const QImage& picture)
{
    constexpr int kStrip = 32;
    const auto average = [&](const QRect& strip) {
        return picture.copy(strip)
            .scaled(1, 1, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
            .pixelColor(0, 0);
    };
    const QColor right = average({picture.width() - kStrip, 0, kStrip, picture.height()});
    const QColor bottom = average({0, picture.height() - kStrip, picture.width(), kStrip});
    return QColor((right.red() + bottom.red()) / 2, (right.green() + bottom.green()) / 2,
                  (right.blue() + bottom.blue()) / 2);
}

} // namespace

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
    // Where the desktop made the window larger than its picture, the rest takes the average
    // colour of the picture's right and bottom edges. (The picture keeps its size and place:
    // its darker panel lies behind the text box.)
    if (width() > m_background.width() || height() > m_background.height()) {
        if (!m_beyondBackground.isValid())
            m_beyondBackground = edgeColour(m_background);
        painter.fillRect(rect(), m_beyondBackground);
    }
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
