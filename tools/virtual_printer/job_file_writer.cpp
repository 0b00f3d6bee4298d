/*
 * Saves each decoded job as a numbered trio of files in one folder: the rendered paper as PNG, the
 * transcript as UTF-8 text and the bytes received. write() picks the number lazily, scanning the
 * folder once for the highest job number already there, then counts up in memory. A failure leaves
 * the number unchanged and puts the reason in m_errorString.
 */
#include "job_file_writer.h"

#include <QDir>
#include <QRegularExpression>
#include <QSaveFile>

JobFileWriter::JobFileWriter(QString directory, int dotWidth) : m_directory(std::move(directory)), m_dotWidth(dotWidth)
{ }

std::optional<JobFileWriter::Files> JobFileWriter::write(const PrintedJob &job)
{
    const QDir folder(m_directory);
    if (!folder.mkpath(QStringLiteral("."))) {
        m_errorString = QStringLiteral("cannot create the folder %1").arg(m_directory);
        return std::nullopt;
    }
    // The scan runs only on the first write, so files that something else adds to the folder later
    // are not seen.
    if (m_nextNumber == 0)
        m_nextNumber = highestNumberInUse() + 1;
    // Zero-padded to three digits: job 7 gives 007, while job 1234 stays 1234.
    const QString stem = folder.filePath(QStringLiteral("%1").arg(m_nextNumber, 3, 10, QLatin1Char('0')));
    const Files files{stem + QStringLiteral(".png"), stem + QStringLiteral(".txt"), stem + QStringLiteral(".bin")};

    const QImage paper = job.render(m_dotWidth);
    if (!paper.save(files.image, "PNG")) {
        m_errorString = QStringLiteral("cannot write %1").arg(files.image);
        return std::nullopt;
    }
    // The PNG is already on disk if a later file fails; m_nextNumber is not advanced, so the next
    // write reuses this stem and overwrites it.
    if (!writeFile(files.transcript, job.transcript().toUtf8()) || !writeFile(files.rawBytes, job.rawBytes()))
        return std::nullopt;
    ++m_nextNumber;
    return files;
}

int JobFileWriter::highestNumberInUse() const
{
    // Any of the three extensions counts, so a folder holding only 012.bin still makes the next
    // job 013.
    static const QRegularExpression jobFile(QStringLiteral("^(\\d+)\\.(png|txt|bin)$"));
    int highest = 0;
    const QStringList names = QDir(m_directory).entryList(QDir::Files);
    for (const QString &name : names) {
        const QRegularExpressionMatch match = jobFile.match(name);
        if (match.hasMatch())
            highest = std::max(highest, match.captured(1).toInt());
    }
    return highest;
}

bool JobFileWriter::writeFile(const QString &path, const QByteArray &content)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit(), so a short
    // write leaves no half-written file behind.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(content) == content.size() && file.commit())
        return true;
    m_errorString = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
    return false;
}
