#pragma once

#include <QByteArray>
#include <QMutex>
#include <QSet>
#include <QString>

#include <stdexcept>

// A file could not be replaced; its old content, if any, is still in place.
class DurableFileException : public std::runtime_error
{
public:
    explicit DurableFileException(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message)
    { }
    [[nodiscard]] QString message() const { return m_message; }

private:
    QString m_message;
};

enum class FileAccess {
    Default,   // the usual rights for a new file of this user
    OwnerOnly, // read and write for the owner only (0600), set before any byte is written
};

// Replaces the file at path with bytes so that a crash at any moment leaves either the old or
// the new content: a temporary file in the same folder is written, flushed and synced, renamed
// over the target, and the folder is synced. On failure the temporary file is removed. The
// folder must exist. A failure of the very last step (syncing the folder) is still reported,
// although the new content is then already in place.
void writeFileDurably(const QString &path, const QByteArray &bytes, FileAccess access = FileAccess::Default);

// Moves a finished file over target so that a crash leaves either the old target or the whole
// new file: the file's content is synced first, the rename replaces target, and the folder is
// synced. Both paths must be in the same folder. On failure the file stays where it was.
void moveFileDurably(const QString &source, const QString &target);

// Removes the temporary files that writeFileDurably left beside `path` when the process died
// between creating one and renaming it over the target. Only names of this target's temporary
// form are touched (either platform's form); one that cannot be removed stays. A write of the
// same target running at that moment would lose its temporary file: call it under the lock that
// orders the writes of `path`. Returns how many were removed.
int removeStaleTemporaryFiles(const QString &path);

// Removes the stale temporary files of each target once, the first time its folder is opened by
// the store that owns the target (see removeStaleTemporaryFiles). Thread-safe.
class StaleTemporaryFileSweep
{
public:
    // The first call for a path removes its stale temporary files; later calls do nothing.
    void sweepOnce(const QString &path);

private:
    QMutex m_mutex;
    QSet<QString> m_swept;
};
