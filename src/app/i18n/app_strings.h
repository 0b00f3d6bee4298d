#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// The texts of the screens in one language, taken from a fixed built-in table of four
// languages. French is the default and fills any gap of the other languages.
class AppStrings
{
public:
    // Unknown, empty or regional codes ("de", "", "en_US") give French.
    [[nodiscard]] static AppStrings of(const QString &locale);

    // fr, ar, en, es: the order of every language chooser.
    [[nodiscard]] static QStringList languageCodes();
    // The language's own name ("Français", "العربية", …); an unknown code is returned as is.
    [[nodiscard]] static QString languageName(const QString &code);
    // Every message key, in table order.
    [[nodiscard]] static QStringList keys();

    // The code this value was made for: fr, ar, en or es.
    [[nodiscard]] QString language() const { return m_language; }
    [[nodiscard]] bool isRtl() const;

    // The text of key in this language, else in French, else the key itself.
    [[nodiscard]] QString t(const QString &key) const;
    // A French text of the table (a printer's failure as recorded, say) in this language;
    // a text the table does not hold is returned as is.
    [[nodiscard]] QString fromFrench(const QString &frenchText) const;

    // Every key with its text, for QML bindings.
    [[nodiscard]] QVariantMap toVariantMap() const;

    // The forms a counted text may take (the CLDR plural categories).
    enum class PluralCategory { Zero, One, Two, Few, Many, Other };
    // The form a count takes in a language: French 0 and 1 take "one", English and Spanish 1
    // only; Arabic has all six (0; 1; 2; 3-10, 11-99 and the rest, by the last two digits).
    // Unknown codes count as French; a negative count as its magnitude.
    [[nodiscard]] static PluralCategory pluralCategory(const QString &language, qint64 count);
    // Every counted-text key, in table order.
    [[nodiscard]] static QStringList pluralKeys();
    // The counted text of key in this language, in the form count takes, with its %1 replaced
    // by count ("1 couvert", "2 couverts"); a form a language leaves out reads as its "other"
    // form. An unknown key is returned as is.
    [[nodiscard]] QString plural(const QString &key, qint64 count) const;

#define TAVELO_APP_STRING(key)                                                                                         \
    [[nodiscard]] QString key() const                                                                                  \
    {                                                                                                                  \
        return t(QStringLiteral(#key));                                                                                \
    }
    TAVELO_APP_STRING(appTitle)
    TAVELO_APP_STRING(ticketNumbering)
    TAVELO_APP_STRING(ticketNumberingServer)
    TAVELO_APP_STRING(ticketNumberingLocal)
    TAVELO_APP_STRING(ticketNumberingHint)
    TAVELO_APP_STRING(ticketNumberingNeedsNetwork)
    TAVELO_APP_STRING(pairingTitle)
    TAVELO_APP_STRING(pairingInstruction)
    TAVELO_APP_STRING(pairingCode)
    TAVELO_APP_STRING(pairingWaiting)
    TAVELO_APP_STRING(pairingRetry)
    TAVELO_APP_STRING(loginTitle)
    TAVELO_APP_STRING(pin)
    TAVELO_APP_STRING(email)
    TAVELO_APP_STRING(password)
    TAVELO_APP_STRING(signIn)
    TAVELO_APP_STRING(loginWithPin)
    TAVELO_APP_STRING(loginWithEmail)
    TAVELO_APP_STRING(invalidLogin)
    TAVELO_APP_STRING(tables)
    TAVELO_APP_STRING(orders)
    TAVELO_APP_STRING(profile)
    TAVELO_APP_STRING(takeAway)
    TAVELO_APP_STRING(free)
    TAVELO_APP_STRING(occupied)
    TAVELO_APP_STRING(noTables)
    TAVELO_APP_STRING(searchTable)
    TAVELO_APP_STRING(searchItem)
    TAVELO_APP_STRING(all)
    TAVELO_APP_STRING(cart)
    TAVELO_APP_STRING(noItems)
    TAVELO_APP_STRING(total)
    TAVELO_APP_STRING(note)
    TAVELO_APP_STRING(add)
    TAVELO_APP_STRING(cancel)
    TAVELO_APP_STRING(options)
    TAVELO_APP_STRING(leaveOrder)
    TAVELO_APP_STRING(cartLost)
    TAVELO_APP_STRING(discardCart)
    TAVELO_APP_STRING(orderSent)
    TAVELO_APP_STRING(orderError)
    TAVELO_APP_STRING(noOrders)
    TAVELO_APP_STRING(myOrders)
    TAVELO_APP_STRING(allOrders)
    TAVELO_APP_STRING(refresh)
    TAVELO_APP_STRING(offline)
    TAVELO_APP_STRING(online)
    TAVELO_APP_STRING(logout)
    TAVELO_APP_STRING(showProductImages)
    TAVELO_APP_STRING(startWithWindows)
    TAVELO_APP_STRING(startWithWindowsHint)
    TAVELO_APP_STRING(retry)
    TAVELO_APP_STRING(orderDetails)
    TAVELO_APP_STRING(waiter)
    TAVELO_APP_STRING(roleWaiter)
    TAVELO_APP_STRING(roleManager)
    TAVELO_APP_STRING(roleCashier)
    TAVELO_APP_STRING(clearCart)
    TAVELO_APP_STRING(confirmLeave)
    TAVELO_APP_STRING(emptyCart)
    TAVELO_APP_STRING(changeServer)
    TAVELO_APP_STRING(tableOrderHint)
    TAVELO_APP_STRING(takeAwayHint)
    TAVELO_APP_STRING(noTableHint)
    TAVELO_APP_STRING(sessionClosed)
    TAVELO_APP_STRING(storageError)
    TAVELO_APP_STRING(closeSession)
    TAVELO_APP_STRING(confirmCloseSession)
    TAVELO_APP_STRING(waiterFilter)
    TAVELO_APP_STRING(allWaiters)
    TAVELO_APP_STRING(coupon)
    TAVELO_APP_STRING(noProducts)
    TAVELO_APP_STRING(send)
    TAVELO_APP_STRING(labelPrinter)
    TAVELO_APP_STRING(labelPrintMode)
    TAVELO_APP_STRING(labelAgentMode)
    TAVELO_APP_STRING(labelLocalMode)
    TAVELO_APP_STRING(labelAgentHint)
    TAVELO_APP_STRING(labelLocalHint)
    TAVELO_APP_STRING(labelPrinterHost)
    TAVELO_APP_STRING(labelPrinterPort)
    TAVELO_APP_STRING(labelPrinterWidth)
    TAVELO_APP_STRING(printLanguage)
    TAVELO_APP_STRING(printLabels)
    TAVELO_APP_STRING(labelsSent)
    TAVELO_APP_STRING(labelsError)
    TAVELO_APP_STRING(save)
    TAVELO_APP_STRING(permissionsMissing)
    TAVELO_APP_STRING(checkout)
    TAVELO_APP_STRING(paymentMethod)
    TAVELO_APP_STRING(paymentCash)
    TAVELO_APP_STRING(paymentCard)
    TAVELO_APP_STRING(amountReceived)
    TAVELO_APP_STRING(change)
    TAVELO_APP_STRING(exactAmount)
    TAVELO_APP_STRING(confirmPayment)
    TAVELO_APP_STRING(paymentDone)
    TAVELO_APP_STRING(paymentError)
    TAVELO_APP_STRING(paid)
    TAVELO_APP_STRING(unpaid)
    TAVELO_APP_STRING(toCollect)
    TAVELO_APP_STRING(payLater)
    TAVELO_APP_STRING(insufficientAmount)
    TAVELO_APP_STRING(noPaymentMethods)
    TAVELO_APP_STRING(noPrinterDetected)
    TAVELO_APP_STRING(networkPrinters)
    TAVELO_APP_STRING(noBluetoothPrinter)
    TAVELO_APP_STRING(usbSearchFailed)
    TAVELO_APP_STRING(serverPrintersImported)
    TAVELO_APP_STRING(noImportedPrinter)
    TAVELO_APP_STRING(directServer)
    TAVELO_APP_STRING(viaAgent)
    TAVELO_APP_STRING(automaticServer)
    TAVELO_APP_STRING(testAllPrinters)
    TAVELO_APP_STRING(defaultPrinter)
    TAVELO_APP_STRING(importLabel)
    TAVELO_APP_STRING(noPreparationPrinter)
    TAVELO_APP_STRING(preparationTicketsQueued)
    TAVELO_APP_STRING(chooseTableNumber)
    TAVELO_APP_STRING(kioskOrderConfirmed)
    TAVELO_APP_STRING(kioskHeader)
    TAVELO_APP_STRING(kioskBadge)
    TAVELO_APP_STRING(kioskBadgeNumber)
    TAVELO_APP_STRING(kioskToConfirm)
    TAVELO_APP_STRING(printQueueLabel)
    TAVELO_APP_STRING(printQueueSubtitle)
    TAVELO_APP_STRING(clearPrintQueue)
    TAVELO_APP_STRING(clearLabel)
    TAVELO_APP_STRING(relaunch)
    TAVELO_APP_STRING(noPendingTicket)
    TAVELO_APP_STRING(network)
    TAVELO_APP_STRING(testSentTo)
    TAVELO_APP_STRING(deleteLabel)
    TAVELO_APP_STRING(attemptsLabel)
    TAVELO_APP_STRING(queuePausedLabel)
    TAVELO_APP_STRING(statusPending)
    TAVELO_APP_STRING(statusPrinting)
    TAVELO_APP_STRING(statusFailed)
    TAVELO_APP_STRING(paymentAlreadySent)
    TAVELO_APP_STRING(noReceiptPrinter)
    TAVELO_APP_STRING(printerPaperEnd)
    TAVELO_APP_STRING(printerCoverOpen)
    TAVELO_APP_STRING(printerOffline)
    TAVELO_APP_STRING(printerUnreachable)
    TAVELO_APP_STRING(printerPaperNearEnd)
    TAVELO_APP_STRING(usbPrinterNotFound)
    TAVELO_APP_STRING(usbPrinterNoAccess)
    TAVELO_APP_STRING(usbPrinterBusy)
    TAVELO_APP_STRING(usbPrinterGone)
    TAVELO_APP_STRING(usbPrinterTimeout)
    TAVELO_APP_STRING(usbPrinterRefused)
    TAVELO_APP_STRING(bluetoothPrinterNotFound)
    TAVELO_APP_STRING(bluetoothPrinterNoAccess)
    TAVELO_APP_STRING(bluetoothPrinterBusy)
    TAVELO_APP_STRING(bluetoothPrinterGone)
    TAVELO_APP_STRING(bluetoothPrinterTimeout)
    TAVELO_APP_STRING(bluetoothPrinterRefused)
    TAVELO_APP_STRING(testLocalPrinter)
    TAVELO_APP_STRING(printFailuresTitle)
    TAVELO_APP_STRING(orderQueued)
    TAVELO_APP_STRING(confirmSignOut)
    TAVELO_APP_STRING(stay)
    TAVELO_APP_STRING(leaveAnyway)
    TAVELO_APP_STRING(keptOrders)
    TAVELO_APP_STRING(sendKeptOrders)
    TAVELO_APP_STRING(discard)
    TAVELO_APP_STRING(unknownStaff)
    TAVELO_APP_STRING(back)
    TAVELO_APP_STRING(close)
    TAVELO_APP_STRING(clearSearch)
    TAVELO_APP_STRING(increaseQuantity)
    TAVELO_APP_STRING(decreaseQuantity)
    TAVELO_APP_STRING(preview)
    TAVELO_APP_STRING(search)
    TAVELO_APP_STRING(kioskOrderTitle)
    TAVELO_APP_STRING(kioskPickup)
    TAVELO_APP_STRING(kioskOrderConfirmedStatus)
    TAVELO_APP_STRING(kioskAwaitingConfirmation)
    TAVELO_APP_STRING(kioskChooseTableAndConfirm)
    TAVELO_APP_STRING(kioskConfirmOrder)
    TAVELO_APP_STRING(tableNumber)
#undef TAVELO_APP_STRING
#define TAVELO_APP_PLURAL(key)                                                                                         \
    [[nodiscard]] QString key(qint64 count) const                                                                      \
    {                                                                                                                  \
        return plural(QStringLiteral(#key), count);                                                                    \
    }
    TAVELO_APP_PLURAL(guestCount)
    TAVELO_APP_PLURAL(itemCount)
    TAVELO_APP_PLURAL(occupiedCount)
    TAVELO_APP_PLURAL(kioskMoreOrders)
    TAVELO_APP_PLURAL(ordersNotSent)
    TAVELO_APP_PLURAL(discardKeptOrders)
#undef TAVELO_APP_PLURAL
    // The "language" text ("Langue"); language() already names the value's code.
    [[nodiscard]] QString languageLabel() const
    {
        return t(QStringLiteral("language"));
    }

private:
    AppStrings(QString language, QHash<QString, QString> texts);

    QString m_language;
    QHash<QString, QString> m_texts;
};
