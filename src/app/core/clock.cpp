#include "core/clock.h"

#include <QDeadlineTimer>

#include <chrono>
#include <mutex>

namespace {

// A change of the system's zone shows within this time.
constexpr std::chrono::seconds kZoneLookUpInterval{10};

} // namespace

QTimeZone SystemClock::localZone() const
{
    static std::mutex mutex;
    static QTimeZone zone;
    static QDeadlineTimer lookUpAgain(QDeadlineTimer::Forever);
    const std::lock_guard lock(mutex);
    if (!zone.isValid() || lookUpAgain.hasExpired()) {
        zone = QTimeZone::systemTimeZone();
        lookUpAgain.setRemainingTime(kZoneLookUpInterval);
    }
    return zone;
}
