#pragma once

#include "core/async_mutex.h"
#include "core/durable_file.h"
#include "core/secure_store.h"

#include <memory>

// The fallback where no Secret Service runs: one JSON object (key -> value) in a file readable by
// its owner only (folder created 0700, file 0600), replaced durably on every change. A file that
// cannot be parsed reads as empty and the next change replaces it. Disk work runs off the event
// loop; every operation holds one mutex, so overlapping writes never lose a key. Temporary files
// that an interrupted write left beside the file are removed when the store first opens it.
class FileSecureStore : public SecureStore
{
public:
    explicit FileSecureStore(QString filePath);

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

    [[nodiscard]] QString filePath() const { return m_filePath; }

private:
    QString m_filePath;
    AsyncMutex m_mutex;
    // Shared with the worker threads that use it: a write still running when the store goes
    // away must not reach freed memory.
    std::shared_ptr<StaleTemporaryFileSweep> m_sweep = std::make_shared<StaleTemporaryFileSweep>();
};
