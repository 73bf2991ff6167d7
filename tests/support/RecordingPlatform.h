#pragma once

#include "Platform.h"
#include "PlatformError.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace orvak::test {

// A platform that records every call, one line each ("MakeFolder c:\...", "WriteLine
// [UTF-8] text"), answers message boxes from a script and can make one operation fail.
class RecordingPlatform : public Platform {
public:
    // Answers for the coming Yes/No boxes, in order; when they run out, Yes.
    QList<int> answers;
    // The operation that fails, with this cause; none when empty.
    std::optional<Operation> failingOperation;
    FailureCause failureCause = FailureCause::Other;

    QStringList calls;

    int ShowMessage(const QString& prompt, int flags, const QString& title) override;
    void LaunchCommand(const QString& commandLine, int windowState) override;
    void OpenForOutput(const QString& path) override;
    void WriteLineInPieces(const std::vector<QStringView>& pieces,
                           PageEncoding encoding) override;
    void CloseOutput() override;
    void MakeFolder(const QString& path) override;
    void RemoveFolder(const QString& path) override;
    void DeleteFiles(const QString& pattern) override;
    void EndProgram() override;

private:
    // Records the call, and fails it when it is the failing operation's.
    void record(const QString& call, std::optional<Operation> operation = std::nullopt,
                const QString& subject = QString());
};

// The operation of that name in the platform interface; none for another name.
std::optional<Operation> operationNamed(const QString& name);

} // namespace orvak::test
