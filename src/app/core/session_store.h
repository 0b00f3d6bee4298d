#pragma once

#include "core/async_mutex.h"
#include "core/secure_store.h"
#include "printing/label_printer_settings.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// Everything the terminal remembers between runs (apart from the offline files), one text
// value per key in the secure store. Nothing is cached: every call reads or writes the store.
class SessionStore
{
public:
    explicit SessionStore(SecureStore &store) : m_store(store) { }

    // Credentials and identity.
    QCoro::Task<std::optional<QString>> terminalToken();
    QCoro::Task<std::optional<QString>> apiToken();
    QCoro::Task<std::optional<QString>> terminalUuid();
    QCoro::Task<> setTerminalToken(QString token);
    QCoro::Task<> setApiToken(QString token);
    // An absent or empty value removes the key.
    QCoro::Task<> setTerminalUuid(std::optional<QString> uuid);
    QCoro::Task<> setWaiterName(std::optional<QString> name);
    // The id of the staff member signed in on this terminal, known from the sign-in on: the
    // orders they queued offline are sent under their session only. Nothing when it does not read.
    QCoro::Task<std::optional<qint64>> staffId();
    QCoro::Task<> setStaffId(std::optional<qint64> id);
    QCoro::Task<> setClientName(std::optional<QString> name);
    QCoro::Task<> clearStaff();
    QCoro::Task<> clearAll();

    // Preferences.
    QCoro::Task<QString> locale();
    QCoro::Task<> setLocale(QString code);
    QCoro::Task<std::optional<bool>> showProductImagesOverride();
    QCoro::Task<> setShowProductImagesOverride(bool value);
    QCoro::Task<> setTicketNumberMode(QString mode);

    // Local ticket numbers: each call consumes one number; overlapping calls never get the same.
    QCoro::Task<QString> nextLocalReference();

    // Printers.
    QCoro::Task<> setServerPrinters(QList<QJsonObject> printers);
    QCoro::Task<QList<QJsonObject>> serverPrinters();
    QCoro::Task<> setServerPrinterDefaults(std::optional<QString> host, std::optional<int> port,
                                           std::optional<int> width);
    QCoro::Task<std::optional<QString>> serverPrinterHost();
    QCoro::Task<std::optional<int>> serverPrinterPort();
    QCoro::Task<std::optional<int>> serverPrinterWidth();
    QCoro::Task<QString> receiptPrintMode();
    QCoro::Task<QString> preparationPrintMode();
    // The preparation mode an order carries to the backend: a stored "auto" goes as "local",
    // which means that this terminal prints the tickets; the others as they are.
    [[nodiscard]] static QString preparationModeSent(const QString &stored);
    QCoro::Task<> setReceiptPrintMode(QString mode);
    QCoro::Task<> setPreparationPrintMode(QString mode);
    QCoro::Task<LabelPrinterSettings> labelPrinterSettings();
    QCoro::Task<> setLabelPrinterSettings(LabelPrinterSettings settings);

    [[nodiscard]] SecureStore &store() const { return m_store; }

    // Keys of the secure store.
    static constexpr auto kTerminalToken = "waiter_terminal_token";
    static constexpr auto kTerminalUuid = "waiter_terminal_uuid";
    static constexpr auto kApiToken = "waiter_api_token";
    static constexpr auto kStaffName = "waiter_staff_name";
    static constexpr auto kStaffId = "waiter_staff_id";
    static constexpr auto kClientName = "waiter_client_name";
    static constexpr auto kLocale = "waiter_locale";
    static constexpr auto kShowProductImages = "waiter_show_product_images";
    static constexpr auto kTicketNumberMode = "ticket_number_mode";
    static constexpr auto kLocalTicketSequence = "local_ticket_sequence";
    static constexpr auto kServerPrinters = "server_printers_json";
    static constexpr auto kServerPrinterHost = "server_printer_host";
    static constexpr auto kServerPrinterPort = "server_printer_port";
    static constexpr auto kServerPrinterWidth = "server_printer_width";
    static constexpr auto kReceiptPrintMode = "receipt_print_mode";
    static constexpr auto kPreparationPrintMode = "preparation_print_mode";
    static constexpr auto kLabelPrintMode = "label_print_mode";
    static constexpr auto kLabelPrinterHost = "label_printer_host";
    static constexpr auto kLabelPrinterPort = "label_printer_port";
    static constexpr auto kLabelPrinterWidth = "label_printer_width";
    static constexpr auto kLabelPrinterLanguage = "label_printer_language";
    static constexpr auto kLabelPrinterArabicFontSize = "label_printer_arabic_font_size";
    static constexpr auto kLabelPrinterConnection = "label_printer_connection";
    static constexpr auto kLabelPrinterBluetoothAddress = "label_printer_bluetooth_address";
    static constexpr auto kLabelPrinterBluetoothName = "label_printer_bluetooth_name";
    static constexpr auto kLabelPrinterWindows = "label_printer_windows";
    static constexpr auto kLabelPrinterUsbDevice = "label_printer_usb_device";

private:
    QCoro::Task<std::optional<QString>> read(const char *key);
    QCoro::Task<> write(const char *key, QString value);
    QCoro::Task<> remove(const char *key);
    QCoro::Task<> writeOrRemove(const char *key, std::optional<QString> value);
    QCoro::Task<QString> printMode(const char *key);
    QCoro::Task<QHash<QString, std::optional<QString>>> readAll(QList<const char *> keys);

    SecureStore &m_store;
    AsyncMutex m_sequenceMutex; // the counter is read, then written
};
