#pragma once

#include <QByteArray>
#include <QJsonObject>

// The object written in `text`; test data that is not a JSON object ends the test program.
[[nodiscard]] QJsonObject jsonObject(const QByteArray &text);
