// A clear message, not a crash, when the program starts where no display can be reached.
#include "NoDisplayGuard.h"

#include <QList>
#include <QMessageLogContext>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace orvak {

const char* const noDisplayMessage =
    "orvak-html-editor cannot reach a display to show its windows: start it from a desktop "
    "session, or without one under xvfb-run.\n";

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

void holdBack(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    // While the application object is made, a fatal message means that no window system
    // plugin could start: the toolkit would abort after it.
    if (type == QtFatalMsg) {
        std::fputs(noDisplayMessage, stderr);
        std::_Exit(2);
    }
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
