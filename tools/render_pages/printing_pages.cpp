/*
 * Draws pictures of the printing pages, which are label printer settings, the print queue, ticket
 * numbering and the startup switch, once in French and once in Arabic. renderPrintingPages puts
 * fixed printers, printer discovery, installed printers, startup and clock into ScreenServices and
 * builds the host window from kHost. It then runs renderLanguage for each locale. renderLanguage
 * fills the store with settings or queue jobs before opening the page that shows them, drives the
 * page's view model into each state and grabs a picture of it. Session settles the window before
 * each grab and calls the host's QML open and back functions. The result is the number of pictures
 * written, or -1 at the first failure.
 */
#include "printing_pages.h"

#include "page_renderer.h"

#include "core/clock.h"
#include "core/memory_secure_store.h"
#include "core/session_store.h"
#include "core/windows_startup.h"
#include "printing/network_interfaces.h"
#include "printing/print_job.h"
#include "printing/print_queue_service.h"
#include "printing/printer_channel.h"
#include "printing/printer_discovery.h"
#include "printing/printer_transport.h"
#include "ui/label_settings_view_model.h"
#include "ui/print_queue_view_model.h"
#include "ui/screen_services.h"
#include "ui/ticket_settings_view_model.h"

#include <QCoro/QCoroTimer>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTextStream>

#include <memory>

namespace {

// The page stack the pages are pushed on, with the start-with-Windows row and the version label
// in a card standing in for the profile tab, and the last message shown at the bottom.
const QByteArray kHost = R"(
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tavelo

ApplicationWindow {
    width: 1400
    height: 900
    visible: true
    color: Theme.background
    Material.theme: Material.Light
    Material.primary: Theme.primary
    Material.accent: Theme.primary
    Material.background: Theme.background
    Material.foreground: Theme.textColor
    LayoutMirroring.enabled: shell.rightToLeft
    LayoutMirroring.childrenInherit: true
    property string lastMessage
    function open(url) {
        const page = stack.push(url)
        page.message.connect((text, durationMs) => lastMessage = text)
        page.closeRequested.connect(() => stack.pop())
        return page
    }
    function back() { stack.pop() }
    StackView {
        id: stack
        anchors.fill: parent
        initialItem: Page {
            background: Rectangle { color: Theme.background }
            ColumnLayout {
                anchors.centerIn: parent
                width: 560
                spacing: Theme.spacing
                AppCard {
                    padding: 0
                    Layout.fillWidth: true
                    StartupSwitch { width: parent.width }
                }
                VersionLabel { Layout.fillWidth: true }
            }
        }
    }
    Label {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 96
        visible: lastMessage.length > 0
        text: lastMessage
        color: "white"
        padding: Theme.spacing
        background: Rectangle { color: "#322825"; radius: 4 }
    }
}
)";

// Receives what the renderers send, and sends nothing.
class NoPrinter : public PrinterTransport
{
public:
    // The coroutine finishes at once and writes nothing anywhere.
    QCoro::Task<> send(PrinterAddress, QByteArray) override { co_return; }
    QCoro::Task<QList<UsbPrinterDevice>> listUsbPrinters() override
    {
        // One fixed device, so the USB search has an entry to show.
        UsbPrinterDevice device;
        device.deviceId = 1002;
        device.name = QStringLiteral("T2 mini");
        device.manufacturer = QStringLiteral("Sunmi");
        co_return QList<UsbPrinterDevice>{device};
    }
};

// Probes that answer from a list, and wait while `held` is set: the scan touches no network.
class ListedPrinters : public PrinterDiscovery
{
public:
    // m_held refers to a flag owned by the caller, so setting that flag holds every probe in
    // progress; the flag must outlive this discovery.
    ListedPrinters(const NetworkInterfaces &interfaces, PrinterChannel &channel, const bool &held)
        : PrinterDiscovery(interfaces, channel), m_held(held)
    { }

private:
    QCoro::Task<bool> _probe(QString host) override
    {
        // Polls every 5 ms while the flag is set, so the scan stays in its searching state for as
        // long as the caller wants.
        while (m_held)
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        // Only hosts whose text ends in ".60" or ".61" answer as printers.
        co_return host.endsWith(QLatin1String(".60")) || host.endsWith(QLatin1String(".61"));
    }
    const bool &m_held;
};

class PairedPrinters : public PrinterChannel
{
public:
    // Only "listBluetoothPrinters" gets an answer, a list with one paired device; any other method
    // gets a null QVariant.
    QCoro::Task<QVariant> invoke(QString method, QVariantMap) override
    {
        if (method == QLatin1String("listBluetoothPrinters"))
            co_return QVariantList{QVariantMap{{"name", "BT-58 Étiquettes"}, {"address", "66:22:A1:04:9C:10"}}};
        co_return QVariant();
    }
};

class StartsWithWindows : public WindowsStartup
{
public:
    // Reports the start entry as enabled, and accepts any change without acting on it.
    QCoro::Task<bool> isEnabled() override { co_return true; }
    QCoro::Task<bool> setEnabled(bool) override { co_return true; }
};

class FixedClockForPictures : public Clock
{
public:
    // A fixed instant in UTC, so every time shown in the pictures is the same on each run.
    [[nodiscard]] QDateTime now() const override { return QDateTime(QDate(2026, 3, 14), QTime(20, 42), Qt::UTC); }
    [[nodiscard]] QTimeZone localZone() const override { return QTimeZone::utc(); }
};

template <typename Condition>
bool waitFor(Condition condition, int ms = 5000)
{
    // Processes events while it waits and returns false if the condition is still false after ms
    // milliseconds.
    return QTest::qWaitFor(condition, ms);
}

QJsonObject order(const QString &reference, bool arabic)
{
    // The line totals match the price times quantity: 2 × 65 = 130 and 3 × 12 = 36, which add up
    // to the order total of 166 and 5 items.
    const QJsonArray items{
        QJsonObject{{"name", arabic ? "طاجين دجاج" : "Tajine poulet"},
                    {"quantity", 2},
                    {"unit_price", 65},
                    {"total", 130},
                    {"options", QJsonArray{arabic ? "زيتون" : "Olives"}}},
        QJsonObject{
            {"name", arabic ? "شاي بالنعناع" : "Thé à la menthe"}, {"quantity", 3}, {"unit_price", 12}, {"total", 36}}};
    return QJsonObject{{"id", 12},
                       {"reference", reference},
                       {"total", 166},
                       {"items_count", 5},
                       {"table", QJsonObject{{"name", "Table 3"}}},
                       {"waiter_name", "Salma"},
                       {"created_at", "2026-03-14T20:41:00"},
                       {"items", items}};
}

QList<PrintJob> demoJobs(const QString &locale)
{
    // Only the label job follows the locale; the preparation and receipt jobs always carry French
    // text.
    const bool arabic = locale == u"ar";
    const QJsonObject kitchen{{"name", "Cuisine"}, {"host", "192.168.1.60"}, {"port", 9100}, {"width", 576}};
    PrintJob preparation;
    preparation.id = QStringLiteral("1773520860000000-0");
    preparation.type = PrintJobType::Preparation;
    preparation.payload =
        QJsonObject{{"order", order("CMD-0012", false)}, {"printer", kitchen}, {"restaurant_name", "Café Atlas"}};
    // A failed job with two attempts and an error message, a job in the middle of printing, and a
    // label, so the queue shows several states at once.
    preparation.status = PrintJobStatus::Failed;
    preparation.attempts = 2;
    preparation.lastError = QStringLiteral("Imprimante inaccessible.");

    PrintJob receipt;
    receipt.id = QStringLiteral("1773520860000001-1");
    receipt.type = PrintJobType::Receipt;
    receipt.payload = QJsonObject{{"order", order("CMD-0012", false)},
                                  {"printer", kitchen},
                                  {"restaurant_name", "Café Atlas"},
                                  {"currency", "MAD"},
                                  {"payment_method", "cash"}};
    receipt.status = PrintJobStatus::Printing;

    PrintJob label;
    label.id = QStringLiteral("1773520860000002");
    label.type = PrintJobType::Label;
    label.payload = QJsonObject{{"order", order("CMD-0013", arabic)},
                                {"restaurant_name", arabic ? "مقهى الأطلس" : "Café Atlas"},
                                {"language", arabic ? "ar" : "fr"},
                                {"arabic_font_size", 36},
                                {"width", 384},
                                {"connection", "network"},
                                {"host", "192.168.1.61"},
                                {"port", 9100},
                                {"bluetooth_address", ""},
                                {"usb_device", QJsonValue::Null},
                                {"windows_printer", ""}};
    return {preparation, receipt, label};
}

void seed(MemorySecureStore &store, const QList<PrintJob> &jobs)
{
    QJsonArray array;
    for (const PrintJob &job : jobs)
        array.append(job.toJson());
    // Replaces any queue stored before, and stores "0" under the paused key so the queue opens
    // running.
    store.setValue(PrintQueueService::kQueueKey, QString::fromUtf8(QJsonDocument(array).toJson()));
    store.setValue(PrintQueueService::kPausedKey, QStringLiteral("0"));
}

void seedPrinterSettings(MemorySecureStore &store)
{
    // Settings for every connection type are filled, so switching the connection on the page
    // always has values to show.
    store.setValue(SessionStore::kLabelPrinterHost, QStringLiteral("192.168.1.61"));
    store.setValue(SessionStore::kLabelPrinterPort, QStringLiteral("9100"));
    store.setValue(SessionStore::kLabelPrinterWidth, QStringLiteral("384"));
    store.setValue(SessionStore::kLabelPrinterWindows, QStringLiteral("EPSON TM-T20III"));
    store.setValue(SessionStore::kLabelPrinterBluetoothAddress, QStringLiteral("66:22:A1:04:9C:10"));
    // The server printer list includes an entry without a usage label and one with only a usage
    // label, so the import shows entries with missing fields.
    store.setValue(SessionStore::kServerPrinters,
                   QStringLiteral(R"([{"name": "Cuisine", "usage_label": "Plats chauds", "host": "192.168.1.60",
                                       "port": 9100, "width": 576, "mode": "direct"},
                                      {"name": "Bar", "host": "192.168.1.62", "port": 9100},
                                      {"usage_label": "Caisse"}])"));
    store.setValue(SessionStore::kServerPrinterHost, QStringLiteral("192.168.1.60"));
}

// The pages pushed on the stack of the host window, each drawn once settled.
class Session : public PageRenderer
{
public:
    using PageRenderer::PageRenderer;

    bool grab(const QString &name, const QString &locale)
    {
        // Settles first, so each picture shows the page after its bindings and animations have
        // finished.
        settle();
        return PageRenderer::grab(name, locale);
    }
    QQuickItem *open(const QString &page)
    {
        // Clears the message from the page before, so the bottom label only shows what this page
        // sends.
        window().setProperty("lastMessage", QString());
        QVariant pushed;
        QMetaObject::invokeMethod(&window(), "open", Q_RETURN_ARG(QVariant, pushed),
                                  Q_ARG(QVariant, QStringLiteral("qrc:/Tavelo/%1.qml").arg(page)));
        settle();
        // Null when the host's open function returns something that is not an item.
        return pushed.value<QQuickItem *>();
    }
    void back()
    {
        QMetaObject::invokeMethod(&window(), "back");
        settle();
    }
};

bool renderLanguage(Session &session, MemorySecureStore &store, bool &scanHeld, const QString &locale)
{
    // Filled again before each language, so both runs open the settings page from the same stored
    // values.
    seedPrinterSettings(store);
    QQuickItem *settingsPage = session.open(QStringLiteral("LabelSettingsPage"));
    auto *settings = settingsPage ? settingsPage->findChild<LabelSettingsViewModel *>() : nullptr;
    // A missing view model, or one that has not loaded within 5 seconds, ends the run.
    if (!settings || !waitFor([settings] { return settings->loaded(); }))
        return false;
    // Index 0 is the first name in the installed printer list given to the services.
    settings->printers()->chooseWindowsPrinter(0);
    if (!session.grab(QStringLiteral("printer_settings_network"), locale))
        return false;
    for (const QString &connection : {QStringLiteral("bluetooth"), QStringLiteral("usb"), QStringLiteral("windows")}) {
        settings->printers()->setConnection(connection);
        // The Bluetooth and USB searches are started so that their found devices appear in the
        // pictures.
        if (connection == u"bluetooth")
            settings->search()->searchBluetooth();
        if (connection == u"usb")
            settings->search()->searchUsb();
        if (!session.grab(QStringLiteral("printer_settings_") + connection, locale))
            return false;
    }
    settings->printers()->setConnection(QStringLiteral("network"));
    // The flag is set before the scan starts, so every probe waits and the picture catches the
    // scan in progress. It is cleared only after that grab.
    scanHeld = true;
    settings->search()->scanNetwork();
    if (!session.grab(QStringLiteral("printer_settings_scan"), locale))
        return false;
    scanHeld = false;
    // The result is not checked: a scan still running after 5 seconds is drawn as it stands.
    waitFor([settings] { return !settings->search()->searching(); });
    if (!session.grab(QStringLiteral("printer_settings_found"), locale))
        return false;
    // Closes the dialog of found printers, if there is one, so the next picture shows the form
    // behind it.
    if (auto *dialog = session.find<QObject>("discoveredDialog"))
        QMetaObject::invokeMethod(dialog, "close");
    if (auto *form = settingsPage->findChild<QObject *>(QStringLiteral("labelSettingsForm"))) {
        // Scrolls the form to its end, for example a content height of 1800 and a height of 700
        // gives contentY 1100.
        form->setProperty("contentY", form->property("contentHeight").toReal() - form->property("height").toReal());
    }
    if (!session.grab(QStringLiteral("printer_settings_imported"), locale))
        return false;
    session.back();

    // Queue jobs are seeded again for each language, and the label job is in that language.
    seed(store, demoJobs(locale));
    QQuickItem *queuePage = session.open(QStringLiteral("PrintQueuePage"));
    auto *queue = queuePage ? queuePage->findChild<PrintQueueViewModel *>() : nullptr;
    if (!queue || !waitFor([queue] { return queue->loaded(); }) || !session.grab(QStringLiteral("print_queue"), locale))
        return false;
    queue->togglePause();
    // togglePause may change the state only later, so the code waits until the view model reports
    // that the queue is paused.
    waitFor([queue] { return queue->paused(); });
    if (!session.grab(QStringLiteral("print_queue_paused"), locale))
        return false;
    auto *clearDialog = queuePage->findChild<QObject *>(QStringLiteral("clearDialog"));
    // The clear dialog is only opened for its picture and then closed, so the queue is not cleared
    // here.
    QMetaObject::invokeMethod(clearDialog, "open");
    if (!session.grab(QStringLiteral("print_queue_clear"), locale))
        return false;
    QMetaObject::invokeMethod(clearDialog, "close");
    auto *pictureDialog = queuePage->findChild<QObject *>(QStringLiteral("jobPictureDialog"));
    // Arabic shows the label job, index 2, whose text is Arabic; French shows the receipt job,
    // index 1. The ids are fixed, so a second call to demoJobs gives the ids of the seeded jobs.
    const QString pictured = demoJobs(locale).at(locale == u"ar" ? 2 : 1).id;
    QMetaObject::invokeMethod(pictureDialog, "showJob", Q_ARG(QVariant, pictured));
    // A longer wait than usual gives the dialog time to draw the job's picture.
    settle(1500);
    if (!session.grab(QStringLiteral("print_queue_picture"), locale))
        return false;
    QMetaObject::invokeMethod(pictureDialog, "close");
    queue->clear();
    // The queue is emptied and its pause turned off, so the last picture shows an empty queue that
    // is running.
    queue->togglePause();
    waitFor([queue] { return queue->empty() && !queue->paused(); });
    if (!session.grab(QStringLiteral("print_queue_empty"), locale))
        return false;
    session.back();

    QQuickItem *ticketPage = session.open(QStringLiteral("TicketSettingsPage"));
    auto *numbering = ticketPage ? ticketPage->findChild<TicketSettingsViewModel *>() : nullptr;
    if (!numbering)
        return false;
    numbering->choose(QStringLiteral("local"));
    // Saving is allowed up to 15 seconds, but the picture is drawn even if saving has not finished
    // by then.
    waitFor([numbering] { return !numbering->saving(); }, 15000);
    if (!session.grab(QStringLiteral("ticket_numbering"), locale))
        return false;
    session.back();
    // After the last back, the first page of the stack shows the startup switch and the version
    // label.
    return session.grab(QStringLiteral("startup_switch_version"), locale);
}

} // namespace

int renderPrintingPages(QQmlEngine &engine, ScreenServices &services, MemorySecureStore &store,
                        const std::function<void(const QString &locale)> &showLanguage, const QString &outDir)
{
    // Stand-ins: nothing reaches a printer, the start entry is left alone, and the scan's network
    // is a loopback one whose probes answer from a list without connecting.
    static const FixedNetworkInterfaces network([] {
        QNetworkAddressEntry entry;
        entry.setIp(QHostAddress(QStringLiteral("127.0.9.20")));
        entry.setPrefixLength(24);
        return QList<NetworkInterfaceInfo>{NetworkInterfaceInfo{QStringLiteral("demo0"), false, {entry}}};
    }());
    static PairedPrinters channel;
    static bool scanHeld = false;
    // Each call to the transport factory returns this same transport.
    const auto transport = std::make_shared<NoPrinter>();
    services.setPrinters(PrintQueuePrinters{[transport]() -> std::shared_ptr<PrinterTransport> { return transport; },
                                            std::make_shared<FixedClockForPictures>()});
    // Each discovery it makes shares the one network, channel and hold flag.
    services.setDiscoveryFactory([] { return std::make_unique<ListedPrinters>(network, channel, scanHeld); });
    services.setInstalledPrinters([] { return QStringList{"EPSON TM-T20III", "Microsoft Print to PDF"}; });
    services.setStartup(std::make_shared<StartsWithWindows>());

    QQmlComponent host(&engine);
    // On failure, create() returns null and the component's errors are printed.
    host.setData(kHost, QUrl(QStringLiteral("qrc:/Tavelo/PrintingPagesHost.qml")));
    auto *window = qobject_cast<QQuickWindow *>(host.create());
    if (!window) {
        QTextStream(stderr) << "render_pages: " << host.errorString() << "\n";
        return -1;
    }
    // The cast is needed because QWindow::setParent takes a QWindow and hides the QObject
    // overload; with the engine as parent, the window is deleted along with the engine.
    static_cast<QObject *>(window)->setParent(&engine);
    Session session(*window, outDir);
    for (const QString &locale : {QStringLiteral("fr"), QStringLiteral("ar")}) {
        // The language is switched before any page of that locale is opened.
        showLanguage(locale);
        if (!renderLanguage(session, store, scanHeld, locale)) {
            QTextStream(stderr) << "render_pages: the printing pages in " << locale << " could not be drawn\n";
            return -1;
        }
    }
    window->close();
    // The count covers the pictures of both languages.
    return session.written();
}
