/*
 * Unit tests for the AppStrings translation table, run as a Qt Test class where each test slot
 * reads its rows from the matching _data slot. The tests cover how AppStrings::of picks one of
 * four languages and falls back to French, and how t, the named accessors and toVariantMap agree
 * for every key. They also check the table's key order and completeness, the reading of recorded
 * French texts through fromFrench, the plural category rules for each language, and the counted
 * texts built by plural. Every case builds its own AppStrings value, so no state is shared between
 * rows.
 */
#include "guarded_test_main.h"
#include "i18n/app_strings.h"

#include <QSet>
#include <QStringList>
#include <QTest>

#include <limits>

using Accessor = QString (AppStrings::*)() const;
// Registering the pointer-to-member type lets sampleTexts_data put an accessor in a QTest column,
// so each row can call the same text three different ways.
Q_DECLARE_METATYPE(Accessor)

class TestAppStrings : public QObject
{
    Q_OBJECT

private slots:
    void ofChoosesLanguage_data();
    void ofChoosesLanguage();
    void isRtlOnlyForArabic_data();
    void isRtlOnlyForArabic();
    void missingKeyReturnsKey_data();
    void missingKeyReturnsKey();
    void languageListAndNames_data();
    void languageListAndNames();
    void languageCodesInOrder();
    void keysInTableOrder();
    void recordedFrenchTextsRead_data();
    void recordedFrenchTextsRead();
    void everyLanguageHoldsEveryKey_data();
    void everyLanguageHoldsEveryKey();
    void sampleTexts_data();
    void sampleTexts();
    void noSurroundingWhitespace_data();
    void noSurroundingWhitespace();
    void typographicPunctuation_data();
    void typographicPunctuation();
    void pluralCategories_data();
    void pluralCategories();
    void countedTexts_data();
    void countedTexts();
    void everyCountReadsInEveryLanguage_data();
    void everyCountReadsInEveryLanguage();
};

using Plural = AppStrings::PluralCategory;
// QTest columns and QFETCH need a registered metatype, so this is what lets pluralCategories_data
// hold expected categories as row values.
Q_DECLARE_METATYPE(AppStrings::PluralCategory)

void TestAppStrings::ofChoosesLanguage_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("orderSent");

    // Each fallback row expects exactly this French text, so all rows share one value.
    const QString french = QStringLiteral("Commande envoyée en cuisine.");
    QTest::newRow("fr") << "fr"
                        << "fr" << french;
    QTest::newRow("ar") << "ar"
                        << "ar" << QStringLiteral("تم إرسال الطلب إلى المطبخ.");
    QTest::newRow("en") << "en"
                        << "en"
                        << "Order sent to the kitchen.";
    QTest::newRow("es") << "es"
                        << "es"
                        << "Pedido enviado a cocina.";
    // Only the exact lower-case codes fr, ar, en and es select a language. German, empty, null,
    // unknown, regional "en_US" and upper-case "AR" all expect French, so of does no trimming,
    // case folding or region stripping.
    QTest::newRow("german") << "de"
                            << "fr" << french;
    QTest::newRow("empty") << ""
                           << "fr" << french;
    QTest::newRow("no code") << QString() << "fr" << french;
    QTest::newRow("unknown") << "xx"
                             << "fr" << french;
    QTest::newRow("regional") << "en_US"
                              << "fr" << french;
    QTest::newRow("upper case") << "AR"
                                << "fr" << french;
}

// Checks both the language code that of reports and one text read two ways, through the named
// accessor and through t with its key, so both lookups must resolve to the same language.
void TestAppStrings::ofChoosesLanguage()
{
    QFETCH(QString, locale);
    QFETCH(QString, language);
    QFETCH(QString, orderSent);

    const AppStrings strings = AppStrings::of(locale);
    QCOMPARE(strings.language(), language);
    QCOMPARE(strings.orderSent(), orderSent);
    QCOMPARE(strings.t(QStringLiteral("orderSent")), orderSent);
}

void TestAppStrings::isRtlOnlyForArabic_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("rtl");

    QTest::newRow("fr") << "fr" << false;
    QTest::newRow("ar") << "ar" << true;
    QTest::newRow("en") << "en" << false;
    QTest::newRow("es") << "es" << false;
    // An unsupported code resolves to French, so it must report left-to-right like French.
    QTest::newRow("unknown falls back to French") << "de" << false;
}

void TestAppStrings::isRtlOnlyForArabic()
{
    QFETCH(QString, locale);
    QFETCH(bool, rtl);

    QCOMPARE(AppStrings::of(locale).isRtl(), rtl);
}

void TestAppStrings::missingKeyReturnsKey_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("key");

    // Builds five rows for each language. Row names get the code and a space as a prefix because
    // QTest needs a unique name for every row.
    for (const QString &code : AppStrings::languageCodes()) {
        const QByteArray prefix = code.toUtf8() + ' ';
        QTest::newRow(prefix + "unknown") << code << "noSuchKey";
        // Keys are compared case-sensitively, so "OrderSent" is not the key "orderSent" and must
        // come back unchanged.
        QTest::newRow(prefix + "case differs") << code << "OrderSent";
        // t looks up keys only. A French display text given as a key is not translated.
        QTest::newRow(prefix + "French text as key") << code << "Annuler";
        // An empty key must return the empty string and not some placeholder.
        QTest::newRow(prefix + "empty") << code << "";
        QTest::newRow(prefix + "non-Latin") << code << QStringLiteral("مفتاح");
    }
}

void TestAppStrings::missingKeyReturnsKey()
{
    QFETCH(QString, locale);
    QFETCH(QString, key);

    // For any unknown key, t returns the key itself, in every language.
    QCOMPARE(AppStrings::of(locale).t(key), key);
}

void TestAppStrings::languageListAndNames_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");

    QTest::newRow("fr") << "fr" << QStringLiteral("Français");
    QTest::newRow("ar") << "ar" << QStringLiteral("العربية");
    QTest::newRow("en") << "en"
                        << "English";
    QTest::newRow("es") << "es" << QStringLiteral("Español");
    // languageName returns the native name for the four table codes and returns any other code
    // unchanged, here "de".
    QTest::newRow("unknown code is returned as is") << "de"
                                                    << "de";
}

void TestAppStrings::languageListAndNames()
{
    QFETCH(QString, code);
    QFETCH(QString, name);

    QCOMPARE(AppStrings::languageName(code), name);
}

void TestAppStrings::languageCodesInOrder()
{
    // The order matters: it drives the rows of addAppStringsLanguageRows and
    // missingKeyReturnsKey_data, and fr comes first as the fallback language.
    QCOMPARE(AppStrings::languageCodes(), (QStringList{"fr", "ar", "en", "es"}));
}

void TestAppStrings::keysInTableOrder()
{
    const QStringList keys = AppStrings::keys();
    // The total must be updated whenever a key is added to or removed from the table.
    QCOMPARE(keys.size(), 182);
    // Building a set from the list and comparing sizes shows that no key appears twice.
    QCOMPARE(QSet<QString>(keys.cbegin(), keys.cend()).size(), keys.size());
    QCOMPARE(keys.first(), "appTitle");
    QCOMPARE(keys.at(1), "ticketNumbering");
    // Each pair pins two neighbouring keys. If the first key were missing, indexOf would give -1
    // and the check would read keys.at(0), "appTitle", so a removed key also fails here.
    QCOMPARE(keys.at(keys.indexOf("orderSent") + 1), "orderError");
    QCOMPARE(keys.at(keys.indexOf("sessionClosed") + 1), "storageError");
    QCOMPARE(keys.at(keys.indexOf("statusFailed") + 1), "paymentAlreadySent");
    QCOMPARE(keys.at(keys.indexOf("paymentAlreadySent") + 1), "noReceiptPrinter");
    QCOMPARE(keys.at(keys.indexOf("printFailuresTitle") + 1), "orderQueued");
    QCOMPARE(keys.at(keys.indexOf("unknownStaff") + 1), "back");
    QCOMPARE(keys.at(keys.indexOf("search") + 1), "kioskOrderTitle");
    QCOMPARE(keys.last(), "tableNumber");
}

// Printing failures are recorded in French; the screens show them in their own language.
void TestAppStrings::recordedFrenchTextsRead_data()
{
    // fromFrench maps a French text, not a key, to the text in the chosen language. A text not
    // found in the French table comes back untouched.
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("recorded");
    QTest::addColumn<QString>("shown");
    QTest::newRow("arabic") << "ar"
                            << "Imprimante USB débranchée pendant l’impression."
                            << "فُصلت طابعة USB أثناء الطباعة.";
    QTest::newRow("english") << "en"
                             << "Plus de papier."
                             << "Out of paper.";
    QTest::newRow("french") << "fr"
                            << "Plus de papier."
                            << "Plus de papier.";
    // A failure text that carries variable detail, such as an error code, cannot match a table
    // entry, so it is shown as recorded, even on an Arabic screen.
    QTest::newRow("not in the table") << "ar"
                                      << "Impression Windows impossible : Exception: OpenPrinterW failed (error 5)."
                                      << "Impression Windows impossible : Exception: OpenPrinterW failed (error 5).";
    // Passing a key instead of a French text gives no translation: the key is returned as is.
    QTest::newRow("a key is not a text") << "en"
                                         << "printerPaperEnd"
                                         << "printerPaperEnd";
}

void TestAppStrings::recordedFrenchTextsRead()
{
    QFETCH(QString, language);
    QFETCH(QString, recorded);
    QFETCH(QString, shown);
    QCOMPARE(AppStrings::of(language).fromFrench(recorded), shown);
}

void TestAppStrings::everyLanguageHoldsEveryKey_data()
{
    QTest::addColumn<QString>("locale");
    // A key missing everywhere reads as the key itself, one missing from a translation reads
    // as French: only these keys may legitimately look like that.
    QTest::addColumn<QStringList>("sameAsKey");
    // The check in everyLanguageHoldsEveryKey runs both ways. A key listed here must equal the
    // French text, and any key not listed must differ from it. So a new translation identical to
    // French has to be added to its language's list, and an untranslated key falling back to
    // French fails unless it is listed.
    QTest::addColumn<QStringList>("sameAsFrench");

    // For French itself every text trivially equals French, so the whole key list is passed.
    QTest::newRow("fr") << "fr" << QStringList() << AppStrings::keys();
    QTest::newRow("ar") << "ar" << QStringList() << QStringList{"loginWithPin"};
    QTest::newRow("en") << "en" << QStringList()
                        << QStringList{"email", "loginWithPin", "loginWithEmail",   "tables",
                                       "total", "options",      "labelPrinterPort", "viaAgent"};
    QTest::newRow("es") << "es" << QStringList() << QStringList{"loginWithPin", "free", "total"};
}

void TestAppStrings::everyLanguageHoldsEveryKey()
{
    QFETCH(QString, locale);
    QFETCH(QStringList, sameAsKey);
    QFETCH(QStringList, sameAsFrench);

    const AppStrings strings = AppStrings::of(locale);
    const AppStrings french = AppStrings::of(QStringLiteral("fr"));
    const QVariantMap map = strings.toVariantMap();
    // toVariantMap must hold exactly one entry per key, no more and no fewer.
    QCOMPARE(map.size(), AppStrings::keys().size());

    for (const QString &key : AppStrings::keys()) {
        const QString text = strings.t(key);
        // qPrintable(key) names the failing key in the test output, since a loop over all keys
        // would otherwise report only the line.
        QVERIFY2(!text.isEmpty(), qPrintable(key));
        QCOMPARE(map.value(key).toString(), text);
        // No language expects any text equal to its own key, because every sameAsKey list is
        // empty. A text that reads as its key is the sign of a key missing everywhere.
        QVERIFY2((text == key) == sameAsKey.contains(key), qPrintable(key));
        QVERIFY2((text == french.t(key)) == sameAsFrench.contains(key), qPrintable(key));
    }
}

void TestAppStrings::sampleTexts_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("key");
    // The pointer-to-member column lets sampleTexts call the named accessor with the ->* syntax
    // below, without one test slot per accessor.
    QTest::addColumn<Accessor>("accessor");
    QTest::addColumn<QString>("text");

    QTest::newRow("fr pairingInstruction")
        << "fr"
        << "pairingInstruction" << &AppStrings::pairingInstruction
        << QStringLiteral("Dans l’espace client : Serveurs → Terminaux → Connecter, puis saisissez ce code.");
    QTest::newRow("fr pairingWaiting") << "fr"
                                       << "pairingWaiting" << &AppStrings::pairingWaiting
                                       << QStringLiteral("En attente de connexion…");
    QTest::newRow("fr takeAway") << "fr"
                                 << "takeAway" << &AppStrings::takeAway << QStringLiteral("À emporter");
    QTest::newRow("fr confirmCloseSession")
        << "fr"
        << "confirmCloseSession" << &AppStrings::confirmCloseSession
        << QStringLiteral("Fermer votre session de travail ? Vous devrez vous reconnecter.");
    QTest::newRow("en ticketNumberingHint")
        << "en"
        << "ticketNumberingHint" << &AppStrings::ticketNumberingHint
        << "Setting shared with the POS. In server mode, an order created offline temporarily "
           "keeps its local number.";
    QTest::newRow("en relaunch") << "en"
                                 << "relaunch" << &AppStrings::relaunch << "Retry all";
    QTest::newRow("en labelLocalHint") << "en"
                                       << "labelLocalHint" << &AppStrings::labelLocalHint
                                       << "The phone prints directly to the network printer (same Wi-Fi).";
    // The key "language" is served by the accessor languageLabel, so key and accessor names need
    // not match.
    QTest::newRow("es language") << "es"
                                 << "language" << &AppStrings::languageLabel << "Idioma";
    QTest::newRow("es ticketNumberingServer")
        << "es"
        << "ticketNumberingServer" << &AppStrings::ticketNumberingServer << "Servidor (CMD-0001)";
    QTest::newRow("es sessionClosed") << "es"
                                      << "sessionClosed" << &AppStrings::sessionClosed
                                      << QStringLiteral("Sesión cerrada. Vuelva a conectarse.");
    QTest::newRow("es statusFailed") << "es"
                                     << "statusFailed" << &AppStrings::statusFailed << "Con error";
    QTest::newRow("ar appTitle") << "ar"
                                 << "appTitle" << &AppStrings::appTitle << QStringLiteral("النادل");
    QTest::newRow("ar sessionClosed") << "ar"
                                      << "sessionClosed" << &AppStrings::sessionClosed
                                      << QStringLiteral("انتهت الجلسة. أعد تسجيل الدخول.");
    QTest::newRow("ar paymentCash") << "ar"
                                    << "paymentCash" << &AppStrings::paymentCash << QStringLiteral("نقدًا");
    QTest::newRow("ar statusPrinting") << "ar"
                                       << "statusPrinting" << &AppStrings::statusPrinting
                                       << QStringLiteral("قيد الطباعة");
}

void TestAppStrings::sampleTexts()
{
    QFETCH(QString, locale);
    QFETCH(QString, key);
    QFETCH(Accessor, accessor);
    QFETCH(QString, text);

    // Each row checks one text three ways: t by key, the accessor, and the map entry, so all three
    // must stay in step.
    const AppStrings strings = AppStrings::of(locale);
    QCOMPARE(strings.t(key), text);
    QCOMPARE((strings.*accessor)(), text);
    QCOMPARE(strings.toVariantMap().value(key).toString(), text);
}

// One row per language of the table, in a column "locale".
static void addAppStringsLanguageRows()
{
    QTest::addColumn<QString>("locale");
    for (const QString &code : AppStrings::languageCodes())
        QTest::newRow(code.toUtf8()) << code;
}

void TestAppStrings::noSurroundingWhitespace_data()
{
    addAppStringsLanguageRows();
}

void TestAppStrings::noSurroundingWhitespace()
{
    QFETCH(QString, locale);

    const AppStrings strings = AppStrings::of(locale);
    for (const QString &key : AppStrings::keys()) {
        const QString text = strings.t(key);
        // Comparing with trimmed() rejects leading or trailing spaces, tabs or newlines in any
        // text.
        QVERIFY2(text == text.trimmed(), qPrintable(key));
    }
}

void TestAppStrings::typographicPunctuation_data()
{
    QTest::addColumn<QString>("locale");
    // Only French and Spanish are checked. Arabic and English texts may still contain these ASCII
    // characters.
    QTest::newRow("fr") << "fr";
    QTest::newRow("es") << "es";
}

void TestAppStrings::typographicPunctuation()
{
    QFETCH(QString, locale);

    const AppStrings strings = AppStrings::of(locale);
    for (const QString &key : AppStrings::keys()) {
        const QString text = strings.t(key);
        // A straight ASCII apostrophe is rejected. The table uses the typographic apostrophe, as
        // in the sample pairingInstruction text.
        QVERIFY2(!text.contains(u'\''), qPrintable(key));
        // Three dots are rejected in favour of the single ellipsis character seen in the
        // pairingWaiting sample.
        QVERIFY2(!text.contains(QLatin1String("...")), qPrintable(key));
    }
}

void TestAppStrings::pluralCategories_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<qint64>("count");
    QTest::addColumn<Plural>("category");

    // One row of expectations per count: French treats 0 and 1 as One, English and Spanish only 1.
    // Arabic follows the remainder by 100: 3 to 10 are Few, 11 to 99 are Many, and 100 to 102 are
    // Other. So 103 is Few and 111 and 1011 are Many.
    struct Case
    {
        qint64 count;
        Plural french;
        Plural arabic;
        Plural english; // Spanish alike
    };
    const Case cases[] = {
        {0, Plural::One, Plural::Zero, Plural::Other},       {1, Plural::One, Plural::One, Plural::One},
        {2, Plural::Other, Plural::Two, Plural::Other},      {3, Plural::Other, Plural::Few, Plural::Other},
        {10, Plural::Other, Plural::Few, Plural::Other},     {11, Plural::Other, Plural::Many, Plural::Other},
        {99, Plural::Other, Plural::Many, Plural::Other},    {100, Plural::Other, Plural::Other, Plural::Other},
        {101, Plural::Other, Plural::Other, Plural::Other},  {102, Plural::Other, Plural::Other, Plural::Other},
        {103, Plural::Other, Plural::Few, Plural::Other},    {111, Plural::Other, Plural::Many, Plural::Other},
        {1000, Plural::Other, Plural::Other, Plural::Other}, {1011, Plural::Other, Plural::Many, Plural::Other},
        {-1, Plural::One, Plural::One, Plural::One},         {-3, Plural::Other, Plural::Few, Plural::Other},
    };
    for (const Case &c : cases) {
        // addRow builds the row name printf-style from the count, so each language and count pair
        // gets its own name.
        QTest::addRow("fr %lld", c.count) << "fr" << c.count << c.french;
        QTest::addRow("ar %lld", c.count) << "ar" << c.count << c.arabic;
        QTest::addRow("en %lld", c.count) << "en" << c.count << c.english;
        // Spanish reuses the English column because the two share the same rule in these cases.
        QTest::addRow("es %lld", c.count) << "es" << c.count << c.english;
        // An unknown language code follows the French rule, matching the French fallback of of.
        QTest::addRow("unknown language %lld", c.count) << "de" << c.count << c.french;
    }
    // The largest qint64 ends in 07, so its remainder by 100 is 7 and falls in the Few range of 3
    // to 10.
    QTest::newRow("ar largest count") << "ar" << std::numeric_limits<qint64>::max() << Plural::Few; // …807
    // The smallest qint64 has no positive counterpart in the type, yet French must still give
    // Other for it.
    QTest::newRow("fr smallest count") << "fr" << std::numeric_limits<qint64>::min() << Plural::Other;
}

void TestAppStrings::pluralCategories()
{
    QFETCH(QString, language);
    QFETCH(qint64, count);
    QFETCH(Plural, category);

    // pluralCategory is static and takes the language code directly, so no AppStrings value is
    // built.
    QCOMPARE(AppStrings::pluralCategory(language, count), category);
}

void TestAppStrings::countedTexts_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("key");
    QTest::addColumn<qint64>("count");
    QTest::addColumn<QString>("text");

    // French puts zero in the singular ("0 couvert"), since 0 falls in One for French, while
    // English gives "0 covers" from Other.
    QTest::newRow("fr no cover") << "fr"
                                 << "guestCount" << qint64(0) << "0 couvert";
    QTest::newRow("fr one cover") << "fr"
                                  << "guestCount" << qint64(1) << "1 couvert";
    QTest::newRow("fr covers") << "fr"
                               << "guestCount" << qint64(2) << "2 couverts";
    QTest::newRow("fr one item") << "fr"
                                 << "itemCount" << qint64(1) << "1 article";
    QTest::newRow("fr items") << "fr"
                              << "itemCount" << qint64(3) << "3 articles";
    QTest::newRow("fr one occupied") << "fr"
                                     << "occupiedCount" << qint64(1) << QStringLiteral("1 occupée");
    QTest::newRow("fr occupied") << "fr"
                                 << "occupiedCount" << qint64(4) << QStringLiteral("4 occupées");
    QTest::newRow("fr one more kiosk order") << "fr"
                                             << "kioskMoreOrders" << qint64(1) << "+ 1 autre commande borne";
    QTest::newRow("fr more kiosk orders") << "fr"
                                          << "kioskMoreOrders" << qint64(2) << "+ 2 autres commandes borne";
    QTest::newRow("fr one order not sent")
        << "fr"
        << "ordersNotSent" << qint64(1) << QStringLiteral("1 commande n’est pas encore envoyée.");
    QTest::newRow("fr orders to discard")
        << "fr"
        << "discardKeptOrders" << qint64(12)
        << QStringLiteral("12 commandes seront supprimées sans être envoyées. Continuer ?");
    QTest::newRow("en no cover") << "en"
                                 << "guestCount" << qint64(0) << "0 covers";
    QTest::newRow("en one cover") << "en"
                                  << "guestCount" << qint64(1) << "1 cover";
    QTest::newRow("en covers") << "en"
                               << "guestCount" << qint64(2) << "2 covers";
    QTest::newRow("en one item") << "en"
                                 << "itemCount" << qint64(1) << "1 item";
    QTest::newRow("en one order to discard")
        << "en"
        << "discardKeptOrders" << qint64(1) << "1 order will be deleted without being sent. Continue?";
    QTest::newRow("es no cover") << "es"
                                 << "guestCount" << qint64(0) << "0 cubiertos";
    QTest::newRow("es one cover") << "es"
                                  << "guestCount" << qint64(1) << "1 cubierto";
    QTest::newRow("es covers") << "es"
                               << "guestCount" << qint64(2) << "2 cubiertos";
    QTest::newRow("es one occupied") << "es"
                                     << "occupiedCount" << qint64(1) << "1 ocupada";
    QTest::newRow("es occupied") << "es"
                                 << "occupiedCount" << qint64(4) << "4 ocupadas";
    QTest::newRow("es one order to discard")
        << "es"
        << "discardKeptOrders" << qint64(1) << QStringLiteral("Se eliminará 1 pedido sin enviarlo. ¿Continuar?");
    QTest::newRow("ar zero items") << "ar"
                                   << "itemCount" << qint64(0) << QStringLiteral("0 منتج");
    // For Arabic One and Two the count is written in words with no digits. For Few, Many and Other
    // the digits appear, with a different noun form for each category.
    QTest::newRow("ar one item") << "ar"
                                 << "itemCount" << qint64(1) << QStringLiteral("منتج واحد");
    QTest::newRow("ar two items") << "ar"
                                  << "itemCount" << qint64(2) << QStringLiteral("منتجان");
    QTest::newRow("ar few items") << "ar"
                                  << "itemCount" << qint64(3) << QStringLiteral("3 منتجات");
    QTest::newRow("ar ten items") << "ar"
                                  << "itemCount" << qint64(10) << QStringLiteral("10 منتجات");
    QTest::newRow("ar many items") << "ar"
                                   << "itemCount" << qint64(11) << QStringLiteral("11 منتجًا");
    QTest::newRow("ar 99 items") << "ar"
                                 << "itemCount" << qint64(99) << QStringLiteral("99 منتجًا");
    // 100 falls in Other, so it takes the same noun form as the zero row rather than the Few or
    // Many form.
    QTest::newRow("ar 100 items") << "ar"
                                  << "itemCount" << qint64(100) << QStringLiteral("100 منتج");
    QTest::newRow("ar 103 items") << "ar"
                                  << "itemCount" << qint64(103) << QStringLiteral("103 منتجات");
    QTest::newRow("ar two guests") << "ar"
                                   << "guestCount" << qint64(2) << QStringLiteral("شخصان");
    QTest::newRow("ar few guests") << "ar"
                                   << "guestCount" << qint64(4) << QStringLiteral("4 أشخاص");
    QTest::newRow("ar one order not sent") << "ar"
                                           << "ordersNotSent" << qint64(1) << QStringLiteral("طلب واحد لم يُرسل بعد.");
    QTest::newRow("ar many orders not sent") << "ar"
                                             << "ordersNotSent" << qint64(12) << QStringLiteral("12 طلبًا لم يُرسل بعد.");
    // An unknown counted key returns the key itself, as t does for plain keys.
    QTest::newRow("unknown key") << "fr"
                                 << "noSuchCount" << qint64(2) << "noSuchCount";
    // plural reads only the counted texts, so a plain key such as orderSent is not found there and
    // is returned as the key.
    QTest::newRow("a plain text key is no counted text") << "en"
                                                         << "orderSent" << qint64(2) << "orderSent";
}

void TestAppStrings::countedTexts()
{
    QFETCH(QString, language);
    QFETCH(QString, key);
    QFETCH(qint64, count);
    QFETCH(QString, text);

    // Each row builds AppStrings for its language and compares the whole rendered text, count
    // included.
    QCOMPARE(AppStrings::of(language).plural(key, count), text);
}

void TestAppStrings::everyCountReadsInEveryLanguage_data()
{
    addAppStringsLanguageRows();
}

// Every counted text, for the counts a screen shows, reads complete: the count in figures
// (Arabic names one and two in words instead), no placeholder left, nothing around it.
void TestAppStrings::everyCountReadsInEveryLanguage()
{
    QFETCH(QString, locale);

    const AppStrings strings = AppStrings::of(locale);
    const QStringList keys = AppStrings::pluralKeys();
    // The table holds six counted keys. They live apart from the plain keys checked in
    // keysInTableOrder.
    QCOMPARE(keys.size(), 6);
    QCOMPARE(keys.first(), "guestCount");
    for (const QString &key : keys) {
        // A counted key must never also appear among the plain keys, so t and plural never share a
        // name.
        QVERIFY2(!AppStrings::keys().contains(key), qPrintable(key));
        // Every count from 0 to 250 covers every Arabic category at least once: Zero, One, Two,
        // Few, Many, and Other from 100 to 102.
        for (qint64 count = 0; count <= 250; ++count) {
            const QString text = strings.plural(key, count);
            const QString where = key + QLatin1Char(' ') + QString::number(count);
            const Plural category = AppStrings::pluralCategory(locale, count);
            // inWords is true exactly where Arabic writes the count as a word. The next check then
            // requires the digits to be absent there and present in every other case.
            const bool inWords = locale == QLatin1String("ar") && (category == Plural::One || category == Plural::Two);
            // Comparing contains with != inWords catches both faults: a missing number in figures
            // and stray digits in a worded Arabic form.
            QVERIFY2(text.contains(QString::number(count)) != inWords, qPrintable(where));
            // Any remaining percent sign means a placeholder was not replaced by the count.
            QVERIFY2(!text.contains(QLatin1Char('%')), qPrintable(where));
            // A counted text must be neither empty nor padded with whitespace at either end, the
            // same rule noSurroundingWhitespace applies to plain texts.
            QVERIFY2(text == text.trimmed() && !text.isEmpty(), qPrintable(where));
        }
    }
}

TAVELO_TEST_GUILESS_MAIN(TestAppStrings)
#include "test_app_strings.moc"
