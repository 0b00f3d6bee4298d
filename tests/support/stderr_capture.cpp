/*
 * Duplicates descriptor 2 onto a temporary file. finish() flushes, puts the saved descriptor back
 * and reads the file from its start. A later finish() returns nothing.
 */
#include "stderr_capture.h"

#include <cstdio>
#include <unistd.h>

StderrCapture::StderrCapture()
{
    if (!m_file.open())
        return;
    std::fflush(stderr);
    m_savedFd = ::dup(STDERR_FILENO);
    if (m_savedFd >= 0)
        ::dup2(m_file.handle(), STDERR_FILENO);
}

StderrCapture::~StderrCapture()
{
    (void)finish();
}

QByteArray StderrCapture::finish()
{
    if (m_savedFd < 0)
        return {};
    std::fflush(stderr);
    ::dup2(m_savedFd, STDERR_FILENO);
    ::close(m_savedFd);
    m_savedFd = -1;
    m_file.seek(0);
    return m_file.readAll();
}
