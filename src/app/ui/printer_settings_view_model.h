#pragma once

#include "printing/label_printer_settings.h"
#include "ui/screen_view_model.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QStringList>
#include <QVariantList>

#include <optional>

// The printers of the printer settings page and their settings: the local printer (network,
// Bluetooth, USB or Windows) as edited, the print modes of receipts and preparation tickets,
// and the printers imported from the backend. Part of the page's view-model, which loads and
// saves it; nothing is stored here.
class PrinterSettingsViewModel : public ScreenViewModel
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QString connection READ connection WRITE setConnection NOTIFY changed)
    Q_PROPERTY(QVariantList connectionChoices READ connectionChoices NOTIFY changed)
    Q_PROPERTY(QVariantList receiptModeChoices READ receiptModeChoices NOTIFY changed)
    Q_PROPERTY(int receiptModeIndex READ receiptModeIndex NOTIFY changed)
    Q_PROPERTY(QVariantList preparationModeChoices READ preparationModeChoices NOTIFY changed)
    Q_PROPERTY(int preparationModeIndex READ preparationModeIndex NOTIFY changed)
    Q_PROPERTY(QString bluetoothAddress READ bluetoothAddress WRITE setBluetoothAddress NOTIFY changed)
    Q_PROPERTY(QStringList windowsPrinters READ windowsPrinters NOTIFY changed)
    Q_PROPERTY(int windowsPrinterIndex READ windowsPrinterIndex NOTIFY changed)
    Q_PROPERTY(QString hostText READ hostText WRITE setHostText NOTIFY changed)
    Q_PROPERTY(QString portText READ portText WRITE setPortText NOTIFY changed)
    Q_PROPERTY(QString widthText READ widthText WRITE setWidthText NOTIFY changed)
    Q_PROPERTY(int numberMaxLength READ numberMaxLength CONSTANT)
    Q_PROPERTY(QVariantList serverPrinterRows READ serverPrinterRows NOTIFY changed)
    Q_PROPERTY(bool defaultPrinterVisible READ defaultPrinterVisible NOTIFY changed)
    Q_PROPERTY(QString defaultPrinterSubtitle READ defaultPrinterSubtitle NOTIFY changed)
    Q_PROPERTY(bool noImportedPrinter READ noImportedPrinter NOTIFY changed)
    Q_PROPERTY(bool importing READ importing NOTIFY changed)

public:
    static constexpr int kNumberMaxLength = 5;
    static constexpr int kDefaultPort = 9100;
    static constexpr int kDefaultWidth = 384;

    // What the page loaded: the printers' part of it.
    struct Loaded
    {
        LabelPrinterSettings settings;
        QString receiptMode;
        QString preparationMode;
        QStringList windowsPrinters;
        QList<QJsonObject> serverPrinters;
        std::optional<QString> serverHost;
        std::optional<int> serverPort;
        std::optional<int> serverWidth;
    };

    explicit PrinterSettingsViewModel(QObject *parent = nullptr);

    void load(const Loaded &loaded);
    [[nodiscard]] bool isLoaded() const { return m_loaded; }

    [[nodiscard]] QString connection() const { return m_settings.connection; }
    // "network", "bluetooth", "usb" or "windows", when this terminal reaches printers that way;
    // the other blocks keep their values.
    void setConnection(const QString &connection);
    // The ways offered: value, text and icon of each. Only the ways this terminal reaches
    // printers, and the one stored (so it shows, and can be left).
    [[nodiscard]] QVariantList connectionChoices() const;

    // Rows of the drop-downs: value and text.
    [[nodiscard]] QVariantList receiptModeChoices() const;
    [[nodiscard]] int receiptModeIndex() const;
    [[nodiscard]] QVariantList preparationModeChoices() const;
    [[nodiscard]] int preparationModeIndex() const;
    [[nodiscard]] QString receiptMode() const { return m_receiptMode; }
    [[nodiscard]] QString preparationMode() const { return m_preparationMode; }

    [[nodiscard]] QString bluetoothAddress() const { return m_settings.bluetoothAddress; }
    void setBluetoothAddress(const QString &address);
    // A printer found by a search becomes the local one.
    void chooseBluetoothPrinter(const QString &address, const QString &name);
    [[nodiscard]] const std::optional<UsbPrinterDevice> &usbDevice() const { return m_settings.usbDevice; }
    void setUsbDevice(std::optional<UsbPrinterDevice> device);
    [[nodiscard]] QStringList windowsPrinters() const { return m_windowsPrinters; }
    [[nodiscard]] int windowsPrinterIndex() const { return int(m_windowsPrinters.indexOf(m_settings.windowsPrinter)); }

    [[nodiscard]] QString hostText() const { return m_hostText; }
    void setHostText(const QString &text);
    [[nodiscard]] QString portText() const { return m_portText; }
    // Keeps digits only, at most kNumberMaxLength.
    void setPortText(const QString &text);
    [[nodiscard]] QString widthText() const { return m_widthText; }
    void setWidthText(const QString &text);
    [[nodiscard]] int numberMaxLength() const { return kNumberMaxLength; }
    // A printer found by the scan: its host and port go into the fields.
    void takeNetworkAddress(const QString &host, int port);

    // One row per imported printer: title and subtitle.
    [[nodiscard]] QVariantList serverPrinterRows() const;
    [[nodiscard]] const QList<QJsonObject> &serverPrinters() const { return m_serverPrinters; }
    [[nodiscard]] bool defaultPrinterVisible() const;
    [[nodiscard]] QString defaultPrinterSubtitle() const;
    [[nodiscard]] bool noImportedPrinter() const;
    [[nodiscard]] bool importing() const { return m_importing; }

    // The local printer as edited (label mode, language and font size as loaded).
    [[nodiscard]] LabelPrinterSettings localPrinter() const;
    // The local printer as a printer entry, for a test print.
    [[nodiscard]] QJsonObject localPrinterEntry() const;

    Q_INVOKABLE void chooseReceiptMode(int index);
    Q_INVOKABLE void choosePreparationMode(int index);
    Q_INVOKABLE void chooseWindowsPrinter(int index);
    // Reloads the server printers from the backend; the label mode then becomes "local".
    Q_INVOKABLE void importFromServer();

signals:
    void changed();
    // The server printers were imported: labels then print locally.
    void imported();

private:
    [[nodiscard]] QStringList offeredConnections() const;
    void setDigits(QString &field, const QString &text);
    QCoro::Task<> _import();

    bool m_loaded = false;
    LabelPrinterSettings m_settings;
    QString m_receiptMode = QStringLiteral("local");
    QString m_preparationMode = QStringLiteral("local");
    QStringList m_windowsPrinters;
    // The ways this terminal reaches printers, read once at loading.
    QStringList m_reached;
    QList<QJsonObject> m_serverPrinters;
    std::optional<QString> m_serverHost;
    std::optional<int> m_serverPort;
    std::optional<int> m_serverWidth;
    QString m_hostText;
    QString m_portText;
    QString m_widthText;
    bool m_importing = false;
};
