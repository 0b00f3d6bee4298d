#pragma once

#include "models/order_request_line.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>

// The object written in `text`; test data that is not a JSON object ends the test program.
[[nodiscard]] QJsonObject jsonObject(const QByteArray &text);

// The objects of the JSON list written in `text`; test data that is not a list of objects ends
// the test program.
[[nodiscard]] QList<QJsonObject> jsonObjects(const QByteArray &text);

// The order lines of the JSON list written in `text`; test data with a line that does not read
// ends the test program.
[[nodiscard]] QList<OrderRequestLine> requestLines(const QByteArray &text);
