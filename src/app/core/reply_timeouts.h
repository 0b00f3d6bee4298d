#pragma once

#include <chrono>

class QNetworkReply;

// QNetworkAccessManager has no connect time-out: a single-shot timer runs from the issue of the
// request until something proves the connection is up (the request was sent, headers or data
// arrived, the reply finished) and aborts the reply otherwise. The reply then ends in
// OperationCanceledError.
void armConnectTimeout(QNetworkReply *reply, std::chrono::milliseconds timeout);
