#pragma once

#include "printing/printed_job.h"

#include <QString>

#include <optional>

// Writes jobs into a folder as NNN.png (the paper), NNN.txt (the transcript) and NNN.bin (the
// bytes received, for replaying with --decode). Numbers go on from the highest one already
// in the folder, so a restarted printer does not overwrite earlier jobs; one folder serves
// one printer.
class JobFileWriter
{
public:
    struct Files
    {
        QString image;
        QString transcript;
        QString rawBytes;
    };

    JobFileWriter(QString directory, int dotWidth);

    // The files written, or nothing when one could not be written (see errorString()).
    [[nodiscard]] std::optional<Files> write(const PrintedJob &job);
    [[nodiscard]] QString errorString() const { return m_errorString; }
    [[nodiscard]] QString directory() const { return m_directory; }
    [[nodiscard]] int dotWidth() const { return m_dotWidth; }

private:
    [[nodiscard]] int highestNumberInUse() const;
    bool writeFile(const QString &path, const QByteArray &content);

    QString m_directory;
    int m_dotWidth;
    int m_nextNumber = 0; // 0 until the folder was looked at
    QString m_errorString;
};
