#pragma once

#include <QString>
#include <QStringList>

// Process seam: start a program detached from this one, and end this program.
class ProcessRunner
{
public:
    virtual ~ProcessRunner() = default;
    // Starts the program so that it outlives this one; false when it could not be started.
    [[nodiscard]] virtual bool startDetached(const QString &program, const QStringList &arguments) = 0;
    // Ends this program with the exit code: the event loop stops at once and the program
    // returns from its main function.
    virtual void endProgram(int exitCode) = 0;
};

class SystemProcessRunner : public ProcessRunner
{
public:
    [[nodiscard]] bool startDetached(const QString &program, const QStringList &arguments) override;
    void endProgram(int exitCode) override;
};
