#include "guarded_test_main.h"
#include "screen_fixture.h"
#include "ui/profile_view_model.h"

#include <QJsonDocument>
#include <QTest>

#include <memory>

class TestProfileViewModel : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScreenFixture<>> m_fixture;
    ScriptedController *m_controller = nullptr;
    std::unique_ptr<ProfileViewModel> m_profile;

    void signIn(const QByteArray &json)
    {
        m_controller->update({.waiter = WaiterProfile::fromJson(QJsonDocument::fromJson(json).object())});
    }

private slots:
    void init()
    {
        m_fixture = std::make_unique<ScreenFixture<>>();
        m_controller = &m_fixture->controller;
        m_controller->update({.phase = AppPhase::Ready});
        m_profile = std::make_unique<ProfileViewModel>();
        m_profile->setServices(&m_fixture->services);
    }
    void cleanup()
    {
        m_profile.reset();
        m_fixture.reset();
    }

    void whoIsSignedIn_data()
    {
        QTest::addColumn<QByteArray>("profile"); // empty: nobody
        QTest::addColumn<QString>("letter");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("role");
        QTest::newRow("small k") << QByteArray(R"({"name": "karim", "role": "waiter"})") << "K" << "karim" << "waiter";
        QTest::newRow("empty name") << QByteArray(R"({"name": "", "role": "cashier"})") << "?" << "" << "cashier";
        QTest::newRow("arabic name") << QByteArray(R"({"name": "نادية", "role": "manager"})")
                                     << QString::fromUtf8("ن") << QString::fromUtf8("نادية") << "manager";
        QTest::newRow("letter outside the first plane")
            << QByteArray(R"({"name": "𝒜lia", "role": "waiter"})") << QString::fromUtf8("𝒜")
            << QString::fromUtf8("𝒜lia") << "waiter";
        QTest::newRow("nobody") << QByteArray() << "?" << "Serveur" << "";
    }
    void whoIsSignedIn()
    {
        QFETCH(QByteArray, profile);
        QFETCH(QString, letter);
        QFETCH(QString, name);
        QFETCH(QString, role);
        if (!profile.isEmpty())
            signIn(profile);
        QCOMPARE(m_profile->avatarLetter(), letter);
        QCOMPARE(m_profile->name(), name);
        QCOMPARE(m_profile->role(), role);
        QCOMPARE(m_profile->restaurantName(), QString());
        m_controller->update({.restaurant = RestaurantInfo::fromJson(QJsonObject{{"name", "Café Atlas"}})});
        QCOMPARE(m_profile->restaurantName(), QStringLiteral("Café Atlas"));
    }

    void languageEntry()
    {
        QCOMPARE(m_profile->localeLabel(), QStringLiteral("FR"));
        m_profile->chooseLanguage(QStringLiteral("ar"));
        QTRY_COMPARE(m_controller->state().locale, QStringLiteral("ar"));
        QCOMPARE(m_profile->localeLabel(), QStringLiteral("AR"));
        QStringList codes;
        QStringList selected;
        for (const QVariant &row : m_profile->languages()) {
            codes.append(row.toMap().value("code").toString());
            if (row.toMap().value("selected").toBool())
                selected.append(row.toMap().value("code").toString());
        }
        QCOMPARE(codes, (QStringList{"fr", "ar", "en", "es"}));
        QCOMPARE(selected, QStringList{"ar"});
        QCOMPARE(m_profile->languages().at(1).toMap().value("name").toString(), QString::fromUtf8("العربية"));
    }

    void changeOfTerminal_data()
    {
        QTest::addColumn<QByteArray>("profile");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("manager") << QByteArray(R"({"role": "manager"})") << true;
        QTest::newRow("waiter") << QByteArray(R"({"role": "waiter"})") << false;
        QTest::newRow("waiter given the settings") << QByteArray(R"({"role": "waiter", "can_access_settings": true})")
                                                   << true;
        QTest::newRow("nobody") << QByteArray() << false;
    }
    void changeOfTerminal()
    {
        QFETCH(QByteArray, profile);
        QFETCH(bool, allowed);
        if (!profile.isEmpty())
            signIn(profile);
        QCOMPARE(m_profile->changeTerminalVisible(), allowed);
        m_profile->changeTerminal();
        if (allowed)
            QTRY_COMPARE(m_controller->state().phase, AppPhase::Pairing);
        else
            QCOMPARE(m_controller->state().phase, AppPhase::Ready);
    }

    void signOut()
    {
        signIn(R"({"role": "waiter", "name": "Youssef"})");
        m_profile->logout();
        QTRY_COMPARE(m_controller->state().phase, AppPhase::Login);
    }
};

TAVELO_TEST_MAIN(TestProfileViewModel)
#include "test_profile_view_model.moc"
