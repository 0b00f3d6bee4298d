#pragma once

#include <QObject>

// Tells whoever shows the print queue that it may have changed: the stored list was written
// (a job queued, picked, printed, failed or removed), the pause flag was stored, or a flush
// ended. One for the whole process; the signal carries nothing, listeners read the queue again.
class PrintQueueEvents : public QObject
{
    Q_OBJECT
public:
    [[nodiscard]] static PrintQueueEvents &instance();

    void notifyChanged() { emit queueChanged(); }

signals:
    void queueChanged();

private:
    PrintQueueEvents() = default;
};
