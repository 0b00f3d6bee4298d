/*
 * Gives one network reply a single-shot timer that aborts the reply unless a sign of a live
 * connection stops it first. The timer is a child of the reply, so it goes away with it.
 */
#include "core/reply_timeouts.h"

#include <QNetworkReply>
#include <QTimer>

void armConnectTimeout(QNetworkReply *reply, std::chrono::milliseconds timeout)
{
    auto *timer = new QTimer(reply);
    timer->setSingleShot(true);
    for (const auto signal : {&QNetworkReply::requestSent, &QNetworkReply::metaDataChanged, &QNetworkReply::finished})
        QObject::connect(reply, signal, timer, &QTimer::stop);
    QObject::connect(reply, &QIODevice::readyRead, timer, &QTimer::stop);
    QObject::connect(timer, &QTimer::timeout, reply, &QNetworkReply::abort);
    timer->start(timeout);
}
