/*
 * Helpers for the stored print-queue text, which is a JSON array of job objects, and for a
 * separate flush-progress record. decodeJobs splits the array into readable jobs and elements set
 * aside unchanged. elementIndex, removeElements and applyProgress edit the raw array by id, so
 * unreadable elements survive a rewrite. decodeProgress and encodeProgress read and write which
 * jobs a flush has printed and which are printing.
 */
#include "printing/print_queue_list.h"

#include "models/json_format_exception.h"
#include "models/ordered_json.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace PrintQueueList {

FlushProgress decodeProgress(const std::optional<QString> &stored)
{
    FlushProgress progress;
    if (!stored || stored->trimmed().isEmpty())
        return progress;
    // Malformed text or a non-object gives an empty object here, and non-string ids are skipped,
    // so a damaged record reads as no progress instead of throwing.
    const QJsonObject object = QJsonDocument::fromJson(stored->toUtf8()).object();
    for (const QJsonValue &id : object.value(QLatin1String("printed")).toArray()) {
        if (id.isString())
            progress.printed.append(id.toString());
    }
    // One job printing (as a single id) or one per printer (a list).
    const QJsonValue printing = object.value(QLatin1String("printing"));
    if (printing.isString())
        progress.printing.append(printing.toString());
    for (const QJsonValue &id : printing.toArray()) {
        if (id.isString())
            progress.printing.append(id.toString());
    }
    return progress;
}

QString encodeProgress(const QByteArray &printedText, const QStringList &printing)
{
    // printedText is spliced in raw, so it must already be comma-separated JSON strings: "\"a\""
    // with printing ["b"] gives {"printed":["a"],"printing":["b"]}.
    QByteArray text = "{\"printed\":[" + printedText + "],\"printing\":[";
    for (qsizetype i = 0; i < printing.size(); ++i) {
        if (i > 0)
            text += ',';
        OrderedJson(printing.at(i)).appendTo(text);
    }
    text += "]}";
    return QString::fromUtf8(text);
}

QJsonArray storedArray(const std::optional<QString> &stored)
{
    if (!stored || stored->trimmed().isEmpty())
        return {};
    const QJsonDocument document = QJsonDocument::fromJson(stored->toUtf8());
    // Unparsable text or a top-level object also gives an empty array.
    return document.isArray() ? document.array() : QJsonArray();
}

DecodedQueue decodeJobs(const QJsonArray &elements, const Clock &clock)
{
    DecodedQueue queue;
    queue.jobs.reserve(elements.size());
    for (const QJsonValue &element : elements) {
        if (!element.isObject()) {
            queue.setAside.append(element);
            continue;
        }
        try {
            queue.jobs.append(PrintJob::fromJson(element.toObject(), clock));
        } catch (const JsonFormatException &) {
            queue.setAside.append(element);
        }
    }
    return queue;
}

qsizetype elementIndex(const QJsonArray &elements, const QString &id)
{
    for (qsizetype i = 0; i < elements.size(); ++i) {
        const QJsonValue element = elements.at(i);
        // Compared as JSON values, so an id stored as a number never matches the text.
        if (element.isObject() && element.toObject().value(QLatin1String("id")) == QJsonValue(id))
            return i;
    }
    return -1;
}

QString elementId(const QJsonValue &element)
{
    return element.isObject() ? element.toObject().value(QLatin1String("id")).toString() : QString();
}

bool removeElements(QJsonArray &elements, const QSet<QString> &ids)
{
    bool removed = false;
    // Walks backwards so each removal leaves the indexes still to visit unchanged; every match
    // goes, duplicates included.
    for (qsizetype i = elements.size() - 1; i >= 0; --i) {
        const QJsonValue element = elements.at(i);
        if (element.isObject() && ids.contains(elementId(element))) {
            elements.removeAt(i);
            removed = true;
        }
    }
    return removed;
}

void applyProgress(QJsonArray &elements, const FlushProgress &progress)
{
    if (!progress.printed.isEmpty()) {
        // Printed jobs are removed first, so an id in both lists is dropped rather than marked
        // printing.
        const QSet<QString> printed(progress.printed.cbegin(), progress.printed.cend());
        removeElements(elements, printed);
    }
    for (const QString &id : progress.printing) {
        const qsizetype index = elementIndex(elements, id);
        if (index < 0)
            continue;
        QJsonObject job = elements.at(index).toObject();
        job.insert(QStringLiteral("status"), PrintJob::statusName(PrintJobStatus::Printing));
        // Marking a job printing also clears its last error, in keeping with lastError being set
        // only while a job has failed.
        job.insert(QStringLiteral("last_error"), QJsonValue(QJsonValue::Null));
        elements[index] = job;
    }
}

} // namespace PrintQueueList
