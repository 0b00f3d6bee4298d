#include "ui/picture_cache.h"

#include <QAbstractNetworkCache>
#include <QMutexLocker>
#include <QNetworkDiskCache>
#include <QNetworkRequest>

QNetworkAccessManager *PictureCacheFactory::create(QObject *parent)
{
    const QMutexLocker lock(&m_mutex);
    auto *network = new PictureNetworkAccessManager(parent);
    auto *cache = new QNetworkDiskCache(network);
    cache->setCacheDirectory(m_cacheDir);
    cache->setMaximumCacheSize(kMaximumCacheBytes);
    network->setCache(cache);
    return network;
}

QNetworkReply *PictureNetworkAccessManager::createRequest(Operation op, const QNetworkRequest &request,
                                                          QIODevice *outgoingData)
{
    QNetworkRequest cached(request);
    // A picture kept on disk is read from there, whatever its age: the network is not asked.
    // Anything else goes to the network, and its answer is kept.
    QAbstractNetworkCache *disk = cache();
    if (op == GetOperation && disk && disk->metaData(request.url()).isValid())
        cached.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysCache);
    return QNetworkAccessManager::createRequest(op, cached, outgoingData);
}
