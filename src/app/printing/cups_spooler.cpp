/*
 * Implements the spooler over libcups on the default connection. printRaw creates a job, starts
 * one raw document, writes the bytes and finishes the document, cancelling the job when a middle
 * step fails. listPrinters returns destination names in case-insensitive order. Without
 * TAVELO_HAVE_CUPS, printing throws and listing returns nothing.
 */
#include "printing/cups_spooler.h"

#include <algorithm>

#ifdef TAVELO_HAVE_CUPS
#include <cups/cups.h>

namespace {
// Same shape as the Windows spooler's errors, with the scheduler's own explanation.
SpoolerException callFailed(const char *function)
{
    // Must run right after the failing call, before another CUPS call replaces the last error.
    const int status = static_cast<int>(cupsLastError());
    const QString explanation = QString::fromUtf8(cupsLastErrorString());
    return SpoolerException(QStringLiteral("Exception: %1 failed (error %2: %3).")
                                .arg(QLatin1String(function))
                                .arg(status)
                                .arg(explanation));
}

const char *const documentName = "Tavelo";
} // namespace

void CupsSpooler::printRaw(QString printerName, QByteArray bytes)
{
    const QByteArray name = printerName.toUtf8();
    http_t *const http = CUPS_HTTP_DEFAULT;

    const int job = cupsCreateJob(http, name.constData(), documentName, 0, nullptr);
    // cupsCreateJob returns 0 on failure and the job id otherwise.
    if (job == 0)
        throw callFailed("cupsCreateJob");

    if (cupsStartDocument(http, name.constData(), job, documentName, CUPS_FORMAT_RAW, 1) != HTTP_STATUS_CONTINUE) {
        // The error is captured before cancelling, because cupsCancelJob2 would replace the last
        // error.
        const SpoolerException error = callFailed("cupsStartDocument");
        cupsCancelJob2(http, name.constData(), job, 0);
        throw error;
    }

    // Empty content skips the write and goes straight to finishing the document.
    if (!bytes.isEmpty()
        && cupsWriteRequestData(http, bytes.constData(), static_cast<size_t>(bytes.size())) != HTTP_STATUS_CONTINUE) {
        const SpoolerException error = callFailed("cupsWriteRequestData");
        // Reads the pending answer so the shared connection stays usable, then drops the job.
        cupsFinishDocument(http, name.constData());
        cupsCancelJob2(http, name.constData(), job, 0);
        throw error;
    }

    // Statuses up to IPP_STATUS_OK_CONFLICTING are the successful ones; anything above fails.
    if (cupsFinishDocument(http, name.constData()) > IPP_STATUS_OK_CONFLICTING)
        throw callFailed("cupsFinishDocument");
}

QStringList CupsSpooler::listPrinters()
{
    cups_dest_t *dests = nullptr;
    const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    QStringList names;
    for (int i = 0; i < count; ++i) {
        // Skips instances and nameless or empty-named entries, so only base destinations are
        // listed.
        if (dests[i].instance == nullptr && dests[i].name != nullptr && dests[i].name[0] != '\0')
            names.append(QString::fromUtf8(dests[i].name));
    }
    cupsFreeDests(count, dests);
    // Stable, so names that differ only in case keep the scheduler's order.
    std::stable_sort(names.begin(), names.end(),
                     [](const QString &a, const QString &b) { return a.toLower() < b.toLower(); });
    return names;
}

bool CupsSpooler::isAvailable()
{
    return true;
}

#else

void CupsSpooler::printRaw(QString printerName, QByteArray bytes)
{
    Q_UNUSED(printerName);
    Q_UNUSED(bytes);
    throw SpoolerException(QStringLiteral("no spooler"));
}

QStringList CupsSpooler::listPrinters()
{
    return {};
}

bool CupsSpooler::isAvailable()
{
    return false;
}

#endif
