/*
 * Loads one print job's picture for the preview page. show() bumps a request counter, clears the
 * old state and starts _draw, which finds the job in the queue and draws it. After each await,
 * _draw checks the counter and the page's closed state, so a stale result is dropped. setPicture
 * cuts the image into strips that QML reads through strips().
 */
#include "ui/job_picture_view_model.h"

#include "core/session_store.h"
#include "printing/print_job_picture.h"
#include "printing/print_queue_service.h"
#include "ui/print_queue_view_model.h"

#include <QLocale>
#include <QVariantMap>

JobPictureViewModel::JobPictureViewModel(QObject *parent) : PageViewModel(parent)
{ }

void JobPictureViewModel::setPicture(JobPicture picture)
{
    m_picture = std::move(picture);
    m_strips.clear();
    const QImage &image = m_picture.image;
    // Each strip is kStripHeight rows tall except the last. For example, a 2500-row image gives
    // strips of 1024, 1024 and 452 rows, and a null image gives none.
    for (int top = 0; top < image.height(); top += kStripHeight) {
        const QImage strip = image.copy(0, top, image.width(), std::min(kStripHeight, image.height() - top));
        m_strips.append(QVariantMap{{QStringLiteral("image"), strip}, {QStringLiteral("height"), strip.height()}});
    }
}

QString JobPictureViewModel::note() const
{
    if (!m_picture.cutOff())
        return {};
    // Numbers are grouped the French way to match the French sentence.
    const QLocale french(QLocale::French, QLocale::France);
    return QStringLiteral("Aperçu limité aux %1 premiers points sur %2.")
        .arg(french.toString(m_picture.image.height()), french.toString(m_picture.paperLength));
}

void JobPictureViewModel::show(const QString &jobId)
{
    if (!services() || isClosed())
        return;
    // A new number invalidates any _draw still running for an earlier job.
    ++m_request;
    m_title.clear();
    setPicture({});
    m_loading = true;
    emit changed();
    _draw(jobId, m_request);
}

void JobPictureViewModel::hide()
{
    // Bumping the counter here too makes a draw still in flight find a different number and stop.
    ++m_request;
    m_loading = false;
    m_title.clear();
    setPicture({});
    emit changed();
}

QCoro::Task<> JobPictureViewModel::_draw(QString jobId, int request)
{
    // The guard tells whether the object was destroyed while the coroutine was suspended.
    const QPointer<JobPictureViewModel> self(this);
    SessionStore &session = services()->session();
    const std::shared_ptr<const Clock> clock = services()->printers().clock;
    PrintQueueService queue(session, services()->printers());
    std::optional<PrintJob> job;
    JobPicture picture;
    try {
        const QList<PrintJob> jobs = co_await queue.jobs();
        // If several queued jobs share the id, the last one wins.
        for (const PrintJob &queued : jobs) {
            if (queued.id == jobId)
                job = queued;
        }
    } catch (const std::exception &error) {
        // A failure to read the queue becomes a refusal picture that carries the error text.
        picture = JobPicture::refusal(QString::fromUtf8(error.what()), 384);
    }
    // Everything after this line touches members, so it runs only for a live, open page that still
    // wants this request.
    if (!self || self->isClosed() || self->m_request != request)
        co_return;
    if (job) {
        m_title = PrintQueueViewModel::jobTitle(*job);
        emit changed();
        const PrintJob drawn = *job;
        const JobPicture drawnPicture = co_await PrintJobPicture::draw(drawn, session, clock);
        picture = drawnPicture;
        if (!self || self->isClosed() || self->m_request != request)
            co_return;
    } else if (picture.error.isEmpty()) {
        picture = JobPicture::refusal(QString::fromUtf8(kJobGone), 384);
    }
    setPicture(picture);
    m_loading = false;
    emit changed();
}
