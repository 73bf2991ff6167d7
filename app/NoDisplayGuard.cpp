// A clear message, not a crash, when the program starts where no display can be reached.
#include "NoDisplayGuard.h"

#include <QList>
#include <QMessageLogContext>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace orvak {

const char* const noDisplayMessage =
    "orvak-html-editor cannot reach a display to show its windows: start it from a desktop "
    "session, or without one under xvfb-run.\n";
const char* const noWaylandMessage =
    "This is a Wayland desktop: install Qt's Wayland platform (the package qt6-wayland).\n";

namespace {

struct HeldMessage {
    QtMsgType type;
    QString category;
    QString text;
};

QList<HeldMessage>& held()
{
    static QList<HeldMessage> messages;
    return messages;
}

// Ends the program where no display could be reached: the line that says so, then the
// toolkit's own reasons, indented, and what to install when it is Qt's Wayland platform
// that is missing on a Wayland desktop.
[[noreturn]] void endWithoutDisplay(const QString& fatal)
{
    std::fputs(noDisplayMessage, stderr);
    QStringList reasons;
    for (const HeldMessage& message : held())
        reasons.append(message.text.split(u'\n', Qt::SkipEmptyParts));
    reasons.append(fatal.split(u'\n', Qt::SkipEmptyParts));
    bool waylandMissing = false;
    for (const QString& reason : reasons) {
        std::fprintf(stderr, "  %s\n", reason.trimmed().toLocal8Bit().constData());
        waylandMissing |=
            reason.contains(QLatin1String("Could not find the Qt platform plugin \"wayland\""));
    }
    if (waylandMissing && qEnvironmentVariableIsSet("WAYLAND_DISPLAY"))
        std::fputs(noWaylandMessage, stderr);
    std::_Exit(2);
}

void holdBack(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    // While the application object is made, a fatal message means that no window system
    // plugin could start: the toolkit would abort after it.
    if (type == QtFatalMsg)
        endWithoutDisplay(text);
    held().append({type, QString::fromUtf8(context.category ? context.category : ""), text});
}

} // namespace

NoDisplayGuard::NoDisplayGuard() : m_previous(qInstallMessageHandler(holdBack)) {}

NoDisplayGuard::~NoDisplayGuard()
{
    qInstallMessageHandler(m_previous);
    const QList<HeldMessage> messages = std::exchange(held(), {});
    for (const HeldMessage& message : messages) {
        const QByteArray category = message.category.toUtf8();
        const QMessageLogContext context(nullptr, 0, nullptr, category.constData());
        qt_message_output(message.type, context, message.text);
    }
}

} // namespace orvak
