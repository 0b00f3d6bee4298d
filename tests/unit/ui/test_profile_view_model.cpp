/*
 * Exercises the profile view-model against a scripted controller and the services of a fresh
 * screen fixture. Each test pushes state through the controller's update, reads the view-model's
 * properties or calls its actions, and then checks the controller state those actions produced.
 * Sign-in is simulated by turning JSON into a waiter profile; in data rows an empty profile means
 * nobody is signed in. Actions that finish later, such as language or phase changes and reads of
 * the offline queue, are checked with the QTRY macros, and cleanup waits for pending reads before
 * anything is destroyed.
 */
#include "guarded_test_main.h"
#include "run_sync.h"
#include "screen_fixture.h"
#include "ui/profile_view_model.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <array>
#include <memory>

class TestProfileViewModel : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScreenFixture<>> m_fixture;
    // Points into m_fixture and is set again in each init, so it is only valid while that fixture
    // lives.
    ScriptedController *m_controller = nullptr;
    // Created after the controller's state is set, so its first reads already see the Ready phase.
    std::unique_ptr<ProfileViewModel> m_profile;

    void signIn(const QByteArray &json)
    {
        // Only the waiter field is given, and the tests rely on the rest of the state, such as the
        // Ready phase, staying as it was. Malformed JSON gives a null document whose object() is
        // empty.
        m_controller->update({.waiter = WaiterProfile::fromJson(QJsonDocument::fromJson(json).object())});
    }

private slots:
    void init()
    {
        m_fixture = std::make_unique<ScreenFixture<>>();
        m_controller = &m_fixture->controller;
        // Ready is the phase the leave and close tests compare against when nothing should happen.
        m_controller->update({.phase = AppPhase::Ready});
        m_profile = std::make_unique<ProfileViewModel>();
        m_profile->setServices(&m_fixture->services);
    }
    void cleanup()
    {
        // A read of the queue still on its way runs on a worker thread: let it end before the
        // store goes.
        QTRY_VERIFY(!m_profile->keptOrdersLoading() && !m_profile->leaving());
        // The view-model goes before the fixture because it was handed the fixture's services.
        m_profile.reset();
        m_fixture.reset();
    }

    void whoIsSignedIn_data()
    {
        // The letter is the upper-cased first character of the name, or "?" when there is none;
        // the role shows in French, the state's starting language.
        QTest::addColumn<QByteArray>("profile"); // empty: nobody
        QTest::addColumn<QString>("letter");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("role");
        QTest::newRow("small k") << QByteArray(R"({"name": "karim", "role": "waiter"})") << "K"
                                 << "karim"
                                 << "Serveur";
        QTest::newRow("empty name") << QByteArray(R"({"name": "", "role": "cashier"})") << "?"
                                    << ""
                                    << "Caissier";
        QTest::newRow("arabic name") << QByteArray(R"({"name": "نادية", "role": "manager"})") << QString::fromUtf8("ن")
                                     << QString::fromUtf8("نادية") << QStringLiteral("Gérant");
        // For a name starting outside the Basic Multilingual Plane the expected letter is the
        // whole surrogate pair, so the first character is taken by code point, not as one UTF-16
        // unit.
        QTest::newRow("letter outside the first plane")
            << QByteArray(R"({"name": "𝒜lia", "role": "waiter"})") << QString::fromUtf8("𝒜")
            << QString::fromUtf8("𝒜lia") << "Serveur";
        // With nobody signed in the name reads "Serveur", the role is empty and the letter is "?".
        QTest::newRow("nobody") << QByteArray() << "?"
                                << "Serveur"
                                << "";
    }
    void whoIsSignedIn()
    {
        QFETCH(QByteArray, profile);
        QFETCH(QString, letter);
        QFETCH(QString, name);
        QFETCH(QString, role);
        // Skipping sign-in leaves the state without a waiter profile.
        if (!profile.isEmpty())
            signIn(profile);
        QCOMPARE(m_profile->avatarLetter(), letter);
        QCOMPARE(m_profile->name(), name);
        QCOMPARE(m_profile->role(), role);
        // The restaurant name stays empty until restaurant info is in the state, then follows it
        // with no wait.
        QCOMPARE(m_profile->restaurantName(), QString());
        m_controller->update({.restaurant = RestaurantInfo::fromJson(QJsonObject{{"name", "Café Atlas"}})});
        QCOMPARE(m_profile->restaurantName(), QStringLiteral("Café Atlas"));
    }

    void languageEntry()
    {
        // The starting locale labels as "FR"; the label is the upper-cased code, as "ar" gives
        // "AR" below.
        QCOMPARE(m_profile->localeLabel(), QStringLiteral("FR"));
        m_profile->chooseLanguage(QStringLiteral("ar"));
        // chooseLanguage reaches the controller asynchronously, hence QTRY before the label is
        // read.
        QTRY_COMPARE(m_controller->state().locale, QStringLiteral("ar"));
        QCOMPARE(m_profile->localeLabel(), QStringLiteral("AR"));
        QStringList codes;
        QStringList selected;
        // Each row of languages() is a map with code, name and selected; the order is fixed and
        // only the current locale's row is selected.
        for (const QVariant &row : m_profile->languages()) {
            codes.append(row.toMap().value("code").toString());
            if (row.toMap().value("selected").toBool())
                selected.append(row.toMap().value("code").toString());
        }
        QCOMPARE(codes, (QStringList{"fr", "ar", "en", "es"}));
        QCOMPARE(selected, QStringList{"ar"});
        // The Arabic entry's name is written in its own script, not in the current language.
        QCOMPARE(m_profile->languages().at(1).toMap().value("name").toString(), QString::fromUtf8("العربية"));
    }

    void changeOfTerminal_data()
    {
        QTest::addColumn<QByteArray>("profile");
        QTest::addColumn<bool>("allowed");
        // Changing terminal is offered to managers, to waiters with can_access_settings, and to
        // nobody when no one is signed in.
        QTest::newRow("manager") << QByteArray(R"({"role": "manager"})") << true;
        QTest::newRow("waiter") << QByteArray(R"({"role": "waiter"})") << false;
        QTest::newRow("waiter given the settings")
            << QByteArray(R"({"role": "waiter", "can_access_settings": true})") << true;
        QTest::newRow("nobody") << QByteArray() << false;
    }
    void changeOfTerminal()
    {
        QFETCH(QByteArray, profile);
        QFETCH(bool, allowed);
        if (!profile.isEmpty())
            signIn(profile);
        QCOMPARE(m_profile->changeTerminalVisible(), allowed);
        // Called in every row: when not offered it must do nothing, so the phase is still Ready at
        // once; when offered, the move to Pairing comes later.
        m_profile->changeTerminal();
        if (allowed)
            QTRY_COMPARE(m_controller->state().phase, AppPhase::Pairing);
        else
            QCOMPARE(m_controller->state().phase, AppPhase::Ready);
    }

    void entriesFollowTheProfile_data()
    {
        QTest::addColumn<QByteArray>("profile"); // empty: nobody
        QTest::addColumn<bool>("settings");
        QTest::addColumn<bool>("printQueue");
        QTest::addColumn<bool>("closeSession");
        // Settings and terminal change share one visibility; the print queue follows the role or
        // show_print_queue; closing the session needs the close_session permission whatever the
        // role, so a manager without it gets no entry.
        QTest::newRow("manager") << QByteArray(R"({"role": "manager"})") << true << true << false;
        QTest::newRow("manager who may close the session")
            << QByteArray(R"({"role": "manager", "permissions": ["close_session"]})") << true << true << true;
        QTest::newRow("waiter") << QByteArray(R"({"role": "waiter"})") << false << false << false;
        QTest::newRow("waiter shown the print queue")
            << QByteArray(R"({"role": "waiter", "show_print_queue": true, "permissions": ["close_session"]})") << false
            << true << true;
        QTest::newRow("nobody") << QByteArray() << false << false << false;
    }
    void entriesFollowTheProfile()
    {
        QFETCH(QByteArray, profile);
        QFETCH(bool, settings);
        QFETCH(bool, printQueue);
        QFETCH(bool, closeSession);
        if (!profile.isEmpty())
            signIn(profile);
        QCOMPARE(m_profile->settingsVisible(), settings);
        QCOMPARE(m_profile->changeTerminalVisible(), settings);
        QCOMPARE(m_profile->printQueueVisible(), printQueue);
        QCOMPARE(m_profile->closeSessionVisible(), closeSession);

        // What a profile is not offered does not happen through the view-model either.
        m_profile->setShowProductImages(false);
        // Called in every row; without the entry the phase must stay at Ready.
        m_profile->closeSession();
        // The product-image switch only takes effect where settings are shown; elsewhere the state
        // keeps showProductImages true, checked at the end.
        if (settings)
            QTRY_VERIFY(!m_controller->state().showProductImages);
        if (closeSession) {
            QTRY_COMPARE(m_controller->state().phase, AppPhase::Login);
            // value_or turns a missing notice into an empty string, so the compare fails cleanly;
            // the notice must be the localized session-closed text.
            QCOMPARE(m_controller->state().notice.value_or(QString()), m_controller->state().strings().sessionClosed());
        } else {
            // A short wait gives a queued action time to run, so staying at Ready is a real result
            // rather than an early read.
            QTest::qWait(20);
            QCOMPARE(m_controller->state().phase, AppPhase::Ready);
        }
        if (!settings)
            QVERIFY(m_controller->state().showProductImages);
    }

    void updatesEntryFollowsTheLanguage_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("fr") << "fr" << QString::fromUtf8("Mises à jour") << QString::fromUtf8("Version installée");
        QTest::newRow("ar") << "ar" << QString::fromUtf8("التحديثات") << QString::fromUtf8("الإصدار المثبت");
        QTest::newRow("en") << "en"
                            << "Updates"
                            << "Installed version";
        QTest::newRow("es") << "es"
                            << "Actualizaciones" << QString::fromUtf8("Versión instalada");
        // A code with no texts of its own, such as "de", falls back to French.
        QTest::newRow("other code") << "de" << QString::fromUtf8("Mises à jour")
                                    << QString::fromUtf8("Version installée");
    }
    void updatesEntryFollowsTheLanguage()
    {
        QFETCH(QString, locale);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        // The locale is set straight in the state, not through chooseLanguage, so only the
        // view-model's reading of it is under test.
        m_controller->update({.locale = locale});
        QCOMPARE(m_profile->updatesTitle(), title);
        QCOMPARE(m_profile->updatesSubtitle(), subtitle);
    }

    // The role reads in the state's language; a role the screens do not know shows as it is.
    void roleFollowsTheLanguage_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("shown");
        const QList<std::array<QString, 4>> names{
            {"fr", QStringLiteral("Serveur"), QStringLiteral("Gérant"), QStringLiteral("Caissier")},
            {"ar", QStringLiteral("نادل"), QStringLiteral("مدير"), QStringLiteral("أمين الصندوق")},
            {"en", "Waiter", "Manager", "Cashier"},
            {"es", "Camarero", "Gerente", "Cajero"}};
        // Each array gives one locale's words for waiter, manager and cashier; a fourth row per
        // locale checks that an unknown role passes through.
        for (const auto &[locale, waiter, manager, cashier] : names) {
            QTest::addRow("%s waiter", qPrintable(locale)) << locale << "waiter" << waiter;
            QTest::addRow("%s manager", qPrintable(locale)) << locale << "manager" << manager;
            QTest::addRow("%s cashier", qPrintable(locale)) << locale << "cashier" << cashier;
            QTest::addRow("%s unknown role", qPrintable(locale)) << locale << "sommelier"
                                                                 << "sommelier";
        }
        // Roles match case-sensitively: "Waiter" and "MANAGER" are not the lower-case role codes
        // and show unchanged.
        QTest::newRow("a known role in other letters") << "en"
                                                       << "Waiter"
                                                       << "Waiter";
        QTest::newRow("fr role in capitals") << "fr"
                                             << "MANAGER"
                                             << "MANAGER";
    }
    void roleFollowsTheLanguage()
    {
        QFETCH(QString, locale);
        QFETCH(QString, role);
        QFETCH(QString, shown);
        // Built with QJsonObject so any role string is escaped properly, then parsed again by
        // signIn.
        signIn(QJsonDocument(QJsonObject{{"name", "Nadia"}, {"role", role}}).toJson());
        // The spy starts after sign-in, so it sees only what the locale update announces.
        QSignalSpy announced(m_profile.get(), &ScreenViewModel::appStateChanged);
        m_controller->update({.locale = locale});
        QVERIFY(!announced.isEmpty());
        QCOMPARE(m_profile->role(), shown);
    }

    void signOut()
    {
        signIn(R"({"role": "waiter", "name": "Youssef"})");
        // With no queued orders logout goes straight to Login, with no question asked.
        m_profile->logout();
        QTRY_COMPARE(m_controller->state().phase, AppPhase::Login);
    }

    // Orders the person queued and that cannot go now: the question says how many, and only
    // "leave anyway" leaves; the orders stay queued, marked with that person.
    void leavingWithOrdersQueued_data()
    {
        // kind names both the action called and the first argument of the question signal; the
        // question's French agrees with the count, plural for 2 and singular for 1.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("uuids");
        QTest::addColumn<QString>("question");
        const QStringList two{"a", "b"};
        QTest::newRow("sign-out") << "logout" << two << QStringLiteral("2 commandes ne sont pas encore envoyées.");
        QTest::newRow("close of the session")
            << "closeSession" << two << QStringLiteral("2 commandes ne sont pas encore envoyées.");
        QTest::newRow("sign-out, one order")
            << "logout" << QStringList{"a"} << QStringLiteral("1 commande n’est pas encore envoyée.");
    }
    void leavingWithOrdersQueued()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, uuids);
        QFETCH(QString, question);
        // Id 5 matches the waiter_id of the queued orders, so they belong to the person leaving;
        // close_session lets this manager take either way out.
        signIn(R"({"id": 5, "role": "manager", "name": "Salma", "permissions": ["close_session"]})");
        // Offline, so the queue is not sent before the question; the empty createOrder call list
        // below confirms it.
        m_controller->update({.online = false});
        for (const QString &uuid : uuids) {
            // runSync waits for each enqueue, so the queue holds every order before the view-model
            // reads it.
            runSync(m_fixture->offline.enqueueOrder(
                QJsonObject{{"client_uuid", uuid}, {"waiter_id", 5}, {"local_id", -1}, {"reference", "S-1"}}));
        }
        // The spy must exist before the action, as the question comes after an asynchronous read
        // of the queue.
        QSignalSpy asked(m_profile.get(), &ProfileViewModel::queuedOrdersQuestion);
        if (kind == "logout")
            m_profile->logout();
        else
            m_profile->closeSession();
        QTRY_COMPARE(asked.size(), 1);
        QCOMPARE(asked.first().at(0).toString(), kind);
        QCOMPARE(asked.first().at(1).toString(), question);
        QCOMPARE(m_controller->state().phase, AppPhase::Ready);   // staying is not answering
        QVERIFY(m_fixture->api.callsTo("createOrder").isEmpty()); // offline: not tried

        // An answer for closeSession is scripted ahead so the close-session row can complete and
        // reach Login.
        m_fixture->api.answer("closeSession", QJsonObject());
        m_profile->leaveAnyway(kind);
        QTRY_COMPARE(m_controller->state().phase, AppPhase::Login);
        // Leaving anyway keeps the orders: the pending count still equals the number enqueued.
        QCOMPARE(runSync(m_fixture->offline.pendingCount()), int(uuids.size()));
    }

    // A manager sees the orders kept for the others: how many, whose, when, how much.
    void managerSeesKeptOrders()
    {
        // Order "a" belongs to another waiter (id 6) and "b" to the signed-in manager (id 5), so
        // one order is kept for others.
        signIn(R"({"id": 5, "role": "manager", "name": "Salma"})");
        runSync(m_fixture->offline.enqueueOrder(QJsonObject{{"client_uuid", "a"},
                                                            {"waiter_id", 6},
                                                            {"waiter_name", "Nadia"},
                                                            {"reference", "SAB-7"},
                                                            {"created_at", "2024-05-01T11:00:00.000Z"},
                                                            {"total", 12.5}}));
        runSync(m_fixture->offline.enqueueOrder(
            QJsonObject{{"client_uuid", "b"}, {"waiter_id", 5}, {"reference", "SAB-8"}}));
        // The read of the queue is asynchronous, hence the QTRY on visibility.
        m_profile->reloadKeptOrders();
        QTRY_VERIFY(m_profile->keptOrdersVisible());
        QCOMPARE(m_profile->keptOrdersTitle(), QStringLiteral("Commandes gardées pour d’autres : 1"));
        QCOMPARE(m_profile->keptOrderRows().size(), 1);
        // The row joins reference, waiter name, time of day and total with " · "; 12.5 shows as
        // "12,50", then a non-breaking space and the currency.
        QCOMPARE(m_profile->keptOrderRows().first().toMap().value("text").toString(),
                 QString::fromUtf8("SAB-7 · Nadia · 11:00 · 12,50\u00a0MAD"));
        QCOMPARE(m_profile->discardKeptQuestion(),
                 QStringLiteral("1 commande sera supprimée sans être envoyée. Continuer ?"));

        // Discarding removes only the others' orders; the manager's own "b" stays, so the pending
        // count is 1.
        m_profile->discardKeptOrders();
        QTRY_VERIFY(!m_profile->keptOrdersVisible());
        QCOMPARE(runSync(m_fixture->offline.pendingCount()), 1); // the manager's own stays

        // A waiter sees none of it.
        signIn(R"({"id": 6, "role": "waiter", "name": "Nadia"})");
        m_profile->reloadKeptOrders();
        QTest::qWait(20);
        QVERIFY(!m_profile->keptOrdersVisible());
    }
};

TAVELO_TEST_MAIN(TestProfileViewModel)
#include "test_profile_view_model.moc"
