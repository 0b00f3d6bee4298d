/*
 * Gives the rest of the program its two base folders through an interface. SystemPaths asks
 * QStandardPaths again at every call, so a changed location shows at once. FixedPaths returns the
 * strings it was built with, so tests and tools can point file work at folders of their own.
 */
#pragma once

#include <QStandardPaths>
#include <QString>

// Folder seam: the user's documents folder and the application-support folder.
class Paths
{
public:
    virtual ~Paths() = default;
    [[nodiscard]] virtual QString documentsDir() const = 0;
    [[nodiscard]] virtual QString appSupportDir() const = 0;
};

class SystemPaths : public Paths
{
public:
    [[nodiscard]] QString documentsDir() const override
    {
        return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    }
    [[nodiscard]] QString appSupportDir() const override
    {
        // AppLocalDataLocation is the same location createPlatformSecureStore puts its store files
        // in.
        return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    }
};

// Fixed folders, for tests and tools.
class FixedPaths : public Paths
{
public:
    FixedPaths(QString documents, QString appSupport)
        : m_documents(std::move(documents)), m_appSupport(std::move(appSupport))
    { }
    [[nodiscard]] QString documentsDir() const override { return m_documents; }
    [[nodiscard]] QString appSupportDir() const override { return m_appSupport; }

private:
    QString m_documents;
    QString m_appSupport;
};
