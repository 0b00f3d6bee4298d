#pragma once

#include "printing/job_picture.h"
#include "printing/print_job.h"

#include <QCoro/QCoroTask>

#include <memory>

class Clock;
class SessionStore;

// A queued job drawn as it will print: its renderer runs as a flush would run it, onto a
// transport that keeps the bytes instead of sending them, and the bytes are drawn at the
// printer's dot width (JobPicture) on a worker thread, so a damaged job cannot hold up the
// screen. A payload larger than kMaxPayloadBytes is refused before anything is rendered.
class PrintJobPicture
{
public:
    static constexpr qsizetype kMaxPayloadBytes = 512 * 1024;

    // Never fails: a renderer's failure or a refusal comes back as the picture's error.
    static QCoro::Task<JobPicture> draw(PrintJob job, SessionStore &session, std::shared_ptr<const Clock> clock);

    // The paper width the job prints on: its printer entry's `width` for tickets and receipts,
    // the payload's `width` for labels; 384 when it is missing or unreadable.
    [[nodiscard]] static int dotWidthOf(const PrintJob &job);
};
