#pragma once

#include <QByteArray>
#include <QTemporaryFile>

// Sends everything written to standard error (file descriptor 2, so C, C++ and Qt output alike)
// into a temporary file until finish() or destruction, for tests of what a program announces.
class StderrCapture
{
public:
    StderrCapture();
    ~StderrCapture();
    StderrCapture(const StderrCapture &) = delete;
    StderrCapture &operator=(const StderrCapture &) = delete;

    // Restores standard error and returns what was written meanwhile.
    [[nodiscard]] QByteArray finish();

private:
    QTemporaryFile m_file;
    int m_savedFd = -1;
};
