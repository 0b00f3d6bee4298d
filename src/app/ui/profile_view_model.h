#pragma once

#include "state/queued_order.h"
#include "ui/screen_view_model.h"

#include <QCoro/QCoroTask>
#include <QVariantList>

// The profile tab: who is signed in, the language, the terminal's settings and maintenance
// pages as the profile may reach them, and the three ways to leave (sign out, close the work
// session, change of terminal).
class ProfileViewModel : public ScreenViewModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString avatarLetter READ avatarLetter NOTIFY appStateChanged)
    Q_PROPERTY(QString name READ name NOTIFY appStateChanged)
    Q_PROPERTY(QString role READ role NOTIFY appStateChanged)
    Q_PROPERTY(QString restaurantName READ restaurantName NOTIFY appStateChanged)
    Q_PROPERTY(QString localeLabel READ localeLabel NOTIFY appStateChanged)
    Q_PROPERTY(QVariantList languages READ languages NOTIFY appStateChanged)
    Q_PROPERTY(bool settingsVisible READ settingsVisible NOTIFY appStateChanged)
    Q_PROPERTY(bool showProductImages READ showProductImages NOTIFY appStateChanged)
    Q_PROPERTY(QString updatesTitle READ updatesTitle NOTIFY appStateChanged)
    Q_PROPERTY(QString updatesSubtitle READ updatesSubtitle NOTIFY appStateChanged)
    Q_PROPERTY(bool printQueueVisible READ printQueueVisible NOTIFY appStateChanged)
    Q_PROPERTY(bool closeSessionVisible READ closeSessionVisible NOTIFY appStateChanged)
    Q_PROPERTY(bool changeTerminalVisible READ changeTerminalVisible NOTIFY appStateChanged)
    Q_PROPERTY(bool leaving READ leaving NOTIFY leavingChanged)
    Q_PROPERTY(bool keptOrdersVisible READ keptOrdersVisible NOTIFY keptOrdersChanged)
    Q_PROPERTY(QString keptOrdersTitle READ keptOrdersTitle NOTIFY keptOrdersChanged)
    Q_PROPERTY(QVariantList keptOrders READ keptOrderRows NOTIFY keptOrdersChanged)
    Q_PROPERTY(QString discardKeptQuestion READ discardKeptQuestion NOTIFY keptOrdersChanged)
    Q_PROPERTY(bool keptOrdersBusy READ keptOrdersBusy NOTIFY keptOrdersChanged)

public:
    explicit ProfileViewModel(QObject *parent = nullptr);

    // The name's first character in capitals, "?" without a profile or a name.
    [[nodiscard]] QString avatarLetter() const;
    // The profile's name, or the application's title without a profile.
    [[nodiscard]] QString name() const;
    // The profile's role in the current language; empty without a profile.
    [[nodiscard]] QString role() const;
    // A role as the screens name it ("waiter": "Serveur"); a role they do not know, as it is.
    [[nodiscard]] static QString roleName(const QString &role, const AppStrings &strings);
    [[nodiscard]] QString restaurantName() const;
    // The current language code in capitals ("FR").
    [[nodiscard]] QString localeLabel() const { return language().toUpper(); }
    // The chooser's rows (fr, ar, en, es): code, name, selected.
    [[nodiscard]] QVariantList languages() const;
    // The product pictures and start-with-Windows switches, the printer settings, the ticket
    // numbering and the change of terminal: profiles that may reach the settings.
    [[nodiscard]] bool settingsVisible() const;
    [[nodiscard]] bool showProductImages() const { return state().showProductImages; }
    // The updates entry, in the update texts of the current language ("Mises à jour" over
    // "Version installée").
    [[nodiscard]] QString updatesTitle() const;
    [[nodiscard]] QString updatesSubtitle() const;
    [[nodiscard]] bool printQueueVisible() const;
    // The permission "close_session".
    [[nodiscard]] bool closeSessionVisible() const;
    [[nodiscard]] bool changeTerminalVisible() const { return settingsVisible(); }

    // Applies a language, also the current one.
    Q_INVOKABLE void chooseLanguage(const QString &code);
    Q_INVOKABLE void setShowProductImages(bool value);
    // After the confirmation: the orders this person queued are sent if they can be; when some
    // are left, queuedOrdersQuestion asks first; otherwise the login screen follows.
    Q_INVOKABLE void logout();
    // The same, then the login screen with its "session closed" notice.
    Q_INVOKABLE void closeSession();
    // The answer to queuedOrdersQuestion: leave all the same (the orders stay queued for this
    // person's next sign-in). Staying is not answering.
    Q_INVOKABLE void leaveAnyway(const QString &kind);
    // After the confirmation: the pairing screen follows.
    Q_INVOKABLE void changeTerminal();

    // Sending the queued orders before leaving.
    [[nodiscard]] bool leaving() const { return m_leaving; }

    // A manager's view of the orders kept for other staff members: how many, whose, when, for
    // how much; sent under the manager's session, or discarded after a confirmation.
    [[nodiscard]] bool keptOrdersVisible() const;
    // The kept orders are being read from the queue file.
    [[nodiscard]] bool keptOrdersLoading() const { return m_keptLoading; }
    [[nodiscard]] QString keptOrdersTitle() const;
    [[nodiscard]] QVariantList keptOrderRows() const;
    [[nodiscard]] QString discardKeptQuestion() const;
    [[nodiscard]] bool keptOrdersBusy() const { return m_keptBusy; }
    Q_INVOKABLE void sendKeptOrders();
    Q_INVOKABLE void discardKeptOrders();
    // Reads the kept orders again.
    Q_INVOKABLE void reloadKeptOrders();

signals:
    void leavingChanged();
    void keptOrdersChanged();
    // Orders of this person are still queued: "N commandes ne sont pas encore envoyées.";
    // `kind` is "logout" or "closeSession", handed back to leaveAnyway.
    void queuedOrdersQuestion(const QString &kind, const QString &text);

protected:
    void stateChanged() override;

private:
    QCoro::Task<> _leave(QString kind);
    QCoro::Task<> _loadKeptOrders();
    QCoro::Task<> _dealWithKeptOrders(bool send);
    void leaveNow(const QString &kind);

    bool m_leaving = false;
    bool m_keptBusy = false;
    bool m_keptLoading = false;
    QList<QueuedOrder::KeptOrder> m_kept;
    int m_seenPendingCount = -1;
};
