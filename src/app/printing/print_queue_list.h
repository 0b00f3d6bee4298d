#pragma once

#include "printing/print_job.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonValue>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

class Clock;

// The print queue's stored list as JSON (PrintQueueService): its elements read as jobs or set
// aside, changed in place by id, and the progress of a running flush applied over it.
namespace PrintQueueList {

// What a running flush has done since it last wrote the stored list: the jobs it printed
// (gone from the queue) and the one it prints now (shown as printing). Kept under its own small
// key, so that a printed job costs one small write instead of a rewrite of the whole list;
// every read of the list applies it, and every write of the list takes it in and clears it.
struct FlushProgress
{
    QStringList printed;
    QStringList printing;
};

[[nodiscard]] FlushProgress decodeProgress(const std::optional<QString> &stored);

// The progress as stored: the printed ids come already encoded, so that a job costs the
// encoding of its own id rather than of every id printed before it.
[[nodiscard]] QString encodeProgress(const QByteArray &printedText, const QStringList &printing);

struct DecodedQueue
{
    QList<PrintJob> jobs;
    QJsonArray setAside;
};

// The stored array, or an empty one when the text is absent, blank or no JSON array (nothing
// to salvage: the next write replaces it).
[[nodiscard]] QJsonArray storedArray(const std::optional<QString> &stored);

// A damaged element (not an object, or a field of the wrong JSON type) is set aside as it
// stands; the other jobs are read as usual.
[[nodiscard]] DecodedQueue decodeJobs(const QJsonArray &elements, const Clock &clock);

// Where the element of the job with this id stands, or -1. The steps of a flush change one
// element of the stored array in place, without reading and writing back every job.
[[nodiscard]] qsizetype elementIndex(const QJsonArray &elements, const QString &id);

[[nodiscard]] QString elementId(const QJsonValue &element);

// Drops the elements of these jobs; true when any went.
bool removeElements(QJsonArray &elements, const QSet<QString> &ids);

// The list as a running flush has left it: its printed jobs gone, the job it prints marked
// printing (without error), as if each step had rewritten the list.
void applyProgress(QJsonArray &elements, const FlushProgress &progress);

} // namespace PrintQueueList
