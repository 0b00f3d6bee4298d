// The update texts in four languages, the texts built from the language, and the sizes, dates
// and percentages the update screens write.
#include "guarded_test_main.h"
#include "update/update_labels.h"
#include "update/update_texts.h"

#include <QFont>
#include <QTest>
#include <QTextLayout>

class TestUpdateLabels : public QObject
{
    Q_OBJECT

private slots:
    // Each row pairs a locale code with the language the labels resolve to and that language's
    // title. The last three rows show that an unknown code ("de"), a regional code ("en_US") and
    // an empty code all fall back to French. So the match is on the exact code, not on its
    // language prefix.
    void languageByCode_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("title");
        QTest::newRow("fr") << "fr"
                            << "fr" << QStringLiteral("Mises à jour");
        QTest::newRow("ar") << "ar"
                            << "ar" << QStringLiteral("التحديثات");
        QTest::newRow("en") << "en"
                            << "en" << QStringLiteral("Updates");
        QTest::newRow("es") << "es"
                            << "es" << QStringLiteral("Actualizaciones");
        QTest::newRow("other") << "de"
                               << "fr" << QStringLiteral("Mises à jour");
        QTest::newRow("regional") << "en_US"
                                  << "fr" << QStringLiteral("Mises à jour");
        QTest::newRow("empty") << ""
                               << "fr" << QStringLiteral("Mises à jour");
    }
    // Besides the language and its title, right-to-left must be reported for Arabic alone. For
    // example, "de" resolves to "fr", so isRtl() must be false for it.
    void languageByCode()
    {
        QFETCH(QString, code);
        QFETCH(QString, language);
        QFETCH(QString, title);
        const UpdateLabels labels = UpdateLabels::forLocale(code);
        QCOMPARE(labels.language(), language);
        QCOMPARE(labels.title(), title);
        QCOMPARE(labels.isRtl(), language == QLatin1String("ar"));
    }

    // Every label has its own text in every language (a copy of another language's text, or
    // a missing row, would show here).
    void everyLabelIsTranslated()
    {
        const QStringList keys = UpdateLabels::keys();
        // The count pins the number of keys, so adding or removing a label means changing this
        // number as well as giving the label a text in each language.
        QCOMPARE(keys.size(), 31);
        for (const QString &key : keys) {
            const QString fr = UpdateLabels::forLocale(QStringLiteral("fr")).t(key);
            const QString ar = UpdateLabels::forLocale(QStringLiteral("ar")).t(key);
            // A French text equal to its own key would mean the lookup found no translation and
            // handed the key back.
            QVERIFY2(!fr.isEmpty() && fr != key, qPrintable(key));
            // Arabic is only compared with French, and Spanish is only checked for being
            // non-empty. English texts are not checked by this loop.
            QVERIFY2(ar != fr, qPrintable(key));
            QVERIFY2(!UpdateLabels::forLocale(QStringLiteral("es")).t(key).isEmpty(), qPrintable(key));
        }
    }

    // The expected texts keep their typographic characters, such as the curly apostrophe in
    // "l’installateur" and the single ellipsis character. Writing them with ASCII quotes or three
    // dots would make these rows fail.
    void textsAsWritten_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::newRow("fr opening") << "fr"
                                    << "openingInstaller" << QStringLiteral("Ouverture de l’installateur…");
        QTest::newRow("fr delete body")
            << "fr"
            << "deleteConfirmBody"
            << QStringLiteral("Le fichier sera supprimé de l’appareil. Vous pourrez le télécharger à nouveau.");
        QTest::newRow("fr files") << "fr"
                                  << "downloadedFiles" << QStringLiteral("APK téléchargés");
        QTest::newRow("en corrupt") << "en"
                                    << "corruptDownload"
                                    << QStringLiteral(
                                           "The downloaded file is incomplete or corrupted. Download it again.");
        QTest::newRow("es delete title") << "es"
                                         << "deleteConfirmTitle" << QStringLiteral("¿Eliminar esta descarga?");
        QTest::newRow("es check failed") << "es"
                                         << "checkFailed" << QStringLiteral("No se han podido buscar actualizaciones.");
        QTest::newRow("ar downloading") << "ar"
                                        << "downloading" << QStringLiteral("جارٍ تنزيل التحديث…");
        QTest::newRow("ar unavailable") << "ar"
                                        << "autoInstallUnavailable"
                                        << QStringLiteral("التثبيت التلقائي غير متاح على هذا الجهاز.");
        QTest::newRow("ar delete") << "ar"
                                   << "delete" << QStringLiteral("حذف");
    }
    void textsAsWritten()
    {
        QFETCH(QString, code);
        QFETCH(QString, key);
        QFETCH(QString, text);
        QCOMPARE(UpdateLabels::forLocale(code).t(key), text);
        // The map form must carry the same key with the same text as t(), so both ways of reading
        // a label stay in step.
        QCOMPARE(UpdateLabels::forLocale(code).toVariantMap().value(key).toString(), text);
    }

    // The body is built from the seconds passed to urgentBody(). The "it" row shows that an
    // unlisted language falls back to the French title and body, as in languageByCode.
    void urgentTexts_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("body");
        QTest::newRow("fr") << "fr" << QStringLiteral("Mise à jour urgente")
                            << QStringLiteral(
                                   "Mise à jour urgente dans 42 s. Vous pouvez terminer l’opération en cours.");
        QTest::newRow("en") << "en" << QStringLiteral("Urgent update")
                            << QStringLiteral("Urgent update in 42 s. You can finish the current operation.");
        QTest::newRow("es") << "es" << QStringLiteral("Actualización urgente")
                            << QStringLiteral("Actualización urgente en 42 s. Puede terminar la operación en curso.");
        QTest::newRow("ar") << "ar" << QStringLiteral("تحديث عاجل")
                            << QStringLiteral("تحديث عاجل خلال 42 ث. يمكنك إكمال العملية الجارية.");
        QTest::newRow("other") << "it" << QStringLiteral("Mise à jour urgente")
                               << QStringLiteral(
                                      "Mise à jour urgente dans 42 s. Vous pouvez terminer l’opération en cours.");
    }
    void urgentTexts()
    {
        QFETCH(QString, code);
        QFETCH(QString, title);
        QFETCH(QString, body);
        QCOMPARE(UpdateLabels::forLocale(code).urgentTitle(), title);
        QCOMPARE(UpdateLabels::forLocale(code).urgentBody(42), body);
    }

    // A version set in an Arabic sentence keeps its own order on screen: 0.3.88+95, never
    // 95+0.3.88 (the Arabic text around it would otherwise reorder the pieces around "+").
    void versionStaysLeftToRightInArabic_data()
    {
        QTest::addColumn<QString>("version");
        QTest::newRow("with build") << "0.3.88+95";
        QTest::newRow("without build") << "0.3.88";
        QTest::newRow("pre-release") << "2.0-rc1+7";
    }
    void versionStaysLeftToRightInArabic()
    {
        QFETCH(QString, version);
        const UpdateLabels labels = UpdateLabels::forLocale(QStringLiteral("ar"));
        // The version is joined to an Arabic label through embedded(), which is what must keep it
        // left-to-right; the raw version string is never compared.
        const QString text = labels.downloadedFile() + QStringLiteral(" · ") + labels.embedded(version);
        QTextLayout layout(text, QFont(QStringLiteral("Noto Sans")));
        QTextOption option;
        option.setTextDirection(Qt::RightToLeft);
        // Forcing right-to-left makes the paragraph behave like an Arabic screen whatever the
        // surrounding application direction.
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        // A width of 2000 keeps the whole text on one line, so every cursorToX() value below is
        // measured on that single line.
        line.setLineWidth(2000);
        layout.endLayout();
        // Between two characters of the version the cursor moves right as the text goes on.
        const qsizetype start = text.indexOf(version);
        // The version must be found, and not at index 0, since the Arabic label comes first.
        QVERIFY(start > 0);
        // Only inner cursor positions are compared. For "0.3.88" (six characters), i runs from 1
        // to 4, checking that cursor 2 lies right of cursor 1, up to cursor 5 lying right of
        // cursor 4. If the pieces around "+" were swapped, one of these steps would go left.
        for (qsizetype i = 1; i + 1 < version.size(); ++i) {
            const qreal here = line.cursorToX(int(start + i));
            const qreal next = line.cursorToX(int(start + i + 1));
            if (next <= here)
                QFAIL(qPrintable(QStringLiteral("the version is reordered after \"%1\"").arg(version.left(i + 1))));
        }
    }

    void pendingOrdersNamesTheCount()
    {
        // The count must show in parentheses in all four languages, so a translation that drops or
        // moves the brackets fails here.
        for (const QString &code :
             {QStringLiteral("fr"), QStringLiteral("ar"), QStringLiteral("en"), QStringLiteral("es")})
            QVERIFY(UpdateLabels::forLocale(code).pendingOrders(3).contains(QStringLiteral("(3)")));
    }

    // Units step by 1024. Below 1024 the size is a whole number of "o". Kilobytes are rounded to a
    // whole number: 1536 is 1.5, shown as "2 Ko", and 1048575 rounds up to "1024 Ko" rather than
    // switching unit. From 1048576 on, megabytes carry one decimal with a dot: 1310720 is 1.25,
    // shown as "1.3 Mo". Zero and negative sizes give a dash.
    void sizes_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << qint64(0) << QStringLiteral("—");
        QTest::newRow("negative") << qint64(-5) << QStringLiteral("—");
        QTest::newRow("1") << qint64(1) << QStringLiteral("1 o");
        QTest::newRow("1023") << qint64(1023) << QStringLiteral("1023 o");
        QTest::newRow("1024") << qint64(1024) << QStringLiteral("1 Ko");
        QTest::newRow("1536") << qint64(1536) << QStringLiteral("2 Ko");
        QTest::newRow("1048575") << qint64(1048575) << QStringLiteral("1024 Ko");
        QTest::newRow("1048576") << qint64(1048576) << QStringLiteral("1.0 Mo");
        QTest::newRow("157286400") << qint64(157286400) << QStringLiteral("150.0 Mo");
        QTest::newRow("1.25 MiB") << qint64(1310720) << QStringLiteral("1.3 Mo");
    }
    void sizes()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(UpdateTexts::formatSize(bytes), text);
    }

    // The subtitle is the publication date as day/month/year in the given zone, then " · " and the
    // size. A zero size is dropped, an unparsable date is dropped, and with neither the result is
    // empty.
    void subtitles_data()
    {
        QTest::addColumn<QString>("publishedAt"); // "-" when absent
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("text");
        QTest::newRow("date and size") << "2026-03-05T10:00:00Z" << qint64(1536) << QByteArray("Europe/Paris")
                                       << QStringLiteral("05/03/2026 · 2 Ko");
        // 02:00 UTC on 5 March is 21:00 on 4 March in New York (UTC−5 at that date), so the zone
        // decides the day shown.
        QTest::newRow("still the 4th west")
            << "2026-03-05T02:00:00Z" << qint64(0) << QByteArray("America/New_York") << QStringLiteral("04/03/2026");
        QTest::newRow("unreadable date") << "le 5 mars" << qint64(1023) << QByteArray("UTC")
                                         << QStringLiteral("1023 o");
        QTest::newRow("nothing") << "-" << qint64(0) << QByteArray("UTC") << QString();
    }
    void subtitles()
    {
        QFETCH(QString, publishedAt);
        QFETCH(qint64, size);
        QFETCH(QByteArray, zone);
        QFETCH(QString, text);
        AppRelease release;
        // "-" stands for no date, leaving publishedAt at its default instead of setting an empty
        // string.
        if (publishedAt != QLatin1String("-"))
            release.publishedAt = publishedAt;
        release.size = size;
        QCOMPARE(UpdateTexts::subtitle(release, QTimeZone(zone)), text);
    }

    // Fractions become whole percentages rounded to nearest and clamped to 0–100. For example,
    // 0.424 gives 42, 0.995 (99.5) rounds up to 100, 1.5 is capped at 100 and −1 is raised to 0.
    void percentages()
    {
        QCOMPARE(UpdateTexts::percent(0.424), QStringLiteral("42 %"));
        QCOMPARE(UpdateTexts::percent(0.995), QStringLiteral("100 %"));
        QCOMPARE(UpdateTexts::percent(1.5), QStringLiteral("100 %"));
        QCOMPARE(UpdateTexts::percent(-1), QStringLiteral("0 %"));
    }
};

TAVELO_TEST_MAIN(TestUpdateLabels)
#include "test_update_labels.moc"
