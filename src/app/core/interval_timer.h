#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>

// A repeating timer that screens use for polling. Its operations are virtual so that tests
// replace it and fire ticks at once instead of waiting for the period.
class IntervalTimer : public QObject
{
    Q_OBJECT
public:
    explicit IntervalTimer(QObject *parent = nullptr);

    // (Re)starts the timer from now with this period.
    virtual void start(std::chrono::milliseconds period);
    virtual void stop();
    [[nodiscard]] virtual bool isActive() const;
    // The period of the last start.
    [[nodiscard]] virtual std::chrono::milliseconds period() const;

signals:
    void tick();

private:
    QTimer m_timer;
};
