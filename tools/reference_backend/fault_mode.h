#pragma once

#include "backend_answer.h"

#include <QJsonObject>
#include <QString>

#include <chrono>
#include <optional>

// A failure the backend plays instead of answering normally, so that every failure path of the
// terminal can be reached on purpose:
// - none: answer normally;
// - no_answer: read the request and never answer (nothing is changed);
// - slow: carry the request out at once, answer only after `delay_ms`;
// - refuse_422: answer 422 with `message` and `code` (nothing is changed);
// - html_500: answer 500 with an HTML page (nothing is changed);
// - unauthorized: answer 401 with `code` (default "unauthenticated") and `message`.
// A fault applies to the paths starting with `path_prefix` (every path when empty) and, when
// `times` is given, to that many requests only; then the backend answers normally again.
class FaultMode
{
public:
    enum class Kind { None, NoAnswer, Slow, Refuse422, Html500, Unauthorized };

    FaultMode() = default;

    // Reads the admin body; an unknown mode or a badly typed field is refused with 422.
    [[nodiscard]] static FaultMode fromJson(const QJsonObject &json, std::chrono::milliseconds defaultDelay);
    [[nodiscard]] QJsonObject toJson() const;

    // The fault this request meets, if any; counts the request against `times`.
    [[nodiscard]] std::optional<FaultMode> take(const QString &path);

    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] std::chrono::milliseconds delay() const { return m_delay; }
    // The answer of the kinds that answer at once (refuse_422, html_500, unauthorized).
    [[nodiscard]] BackendAnswer answer() const;

private:
    Kind m_kind = Kind::None;
    std::chrono::milliseconds m_delay{0};
    QString m_code;
    QString m_message;
    QString m_pathPrefix;
    std::optional<int> m_remaining;
};
