#pragma once

#include "printing/printed_job.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <memory>

class QSocketNotifier;

// A serial ESC/POS printer, as a paired Bluetooth printer's serial port looks to the terminal:
// a pseudo-terminal whose device side is reached through a link of the caller's choice
// (`link` → /dev/pts/N). A serial line has no connection per job: a job ends when nothing has
// arrived for the job gap, and is then decoded and published. Linux and other Unix systems.
class SerialPrinter : public QObject
{
    Q_OBJECT

public:
    explicit SerialPrinter(QObject *parent = nullptr);
    ~SerialPrinter() override;

    // Opens the pseudo-terminal and points the link at it (a link already there is replaced,
    // anything else there is left alone and fails). False with errorString() on failure.
    bool open(const QString &link);
    void close();

    [[nodiscard]] QString errorString() const { return m_error; }
    // The pseudo-terminal's device side (/dev/pts/N).
    [[nodiscard]] QString devicePath() const { return m_devicePath; }

    void setDefaultCodePage(int number) { m_codePage = number; }
    void setJobGap(std::chrono::milliseconds gap) { m_gap.setInterval(gap); }
    // Bytes taken at most per job; the rest of an endless stream is dropped.
    static constexpr qsizetype kMaxJobBytes = 16 * 1024 * 1024;

signals:
    void jobPrinted(const PrintedJob &job);

private:
    void readNow();
    void endJob();

    int m_printerSide = -1;
    int m_deviceSide = -1;
    QString m_link;
    QString m_devicePath;
    QString m_error;
    QByteArray m_pending;
    int m_codePage = 0;
    QTimer m_gap;
    std::unique_ptr<QSocketNotifier> m_readable;
};
