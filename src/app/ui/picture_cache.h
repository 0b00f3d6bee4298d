#pragma once

#include <QMutex>
#include <QNetworkAccessManager>
#include <QQmlNetworkAccessManagerFactory>
#include <QString>

// The network access of the screens' images (product pictures): every picture downloaded is
// kept in a disk cache, and a picture in the cache is shown from it first, so the tiles keep
// their pictures when the backend cannot be reached.
class PictureCacheFactory : public QQmlNetworkAccessManagerFactory
{
public:
    static constexpr qint64 kMaximumCacheBytes = 200LL * 1024 * 1024;

    explicit PictureCacheFactory(QString cacheDir) : m_cacheDir(std::move(cacheDir)) { }

    // Called by the engine, possibly from its image loading thread.
    QNetworkAccessManager *create(QObject *parent) override;

    [[nodiscard]] QString cacheDir() const { return m_cacheDir; }

private:
    QString m_cacheDir;
    QMutex m_mutex;
};

// Reads from the disk cache whenever it holds the answer, however old, without asking the
// network.
class PictureNetworkAccessManager : public QNetworkAccessManager
{
    Q_OBJECT
public:
    using QNetworkAccessManager::QNetworkAccessManager;

protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &request, QIODevice *outgoingData) override;
};
