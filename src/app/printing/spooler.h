#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <stdexcept>

// A failure of the system's print spooler; the text names the call that failed.
class SpoolerException : public std::runtime_error
{
public:
    explicit SpoolerException(const QString &text) : std::runtime_error(text.toStdString()), m_text(text) { }
    [[nodiscard]] QString text() const { return m_text; }

private:
    QString m_text;
};

// The system's print spooler: winspool on Windows, CUPS on Linux. Calls are synchronous and
// block their caller until the spooler answers.
class Spooler
{
public:
    virtual ~Spooler() = default;

    // Writes the bytes unchanged as one raw document to the named printer.
    // Throws SpoolerException.
    virtual void printRaw(QString printerName, QByteArray bytes) = 0;
    // Names of the installed printers, sorted case-insensitively.
    [[nodiscard]] virtual QStringList listPrinters() = 0;

    // The spooler of the platform this program runs on, created on first use.
    [[nodiscard]] static Spooler &platform();
};
