/*
 * Serves the update texts from a constant table with one row per key and one column per language.
 * A language code is narrowed to ar, en, es or French once, in forLocale, and each lookup then
 * picks the column for it. t() searches the table row by row, while keys() and toVariantMap() walk
 * it in table order. Texts that carry a number or are composed per language, such as the urgent
 * title and body and the pending-orders message, are built in code instead of stored.
 */
#include "update/update_labels.h"

#include <QStringView>

namespace {

// Each field points to a static UTF-16 literal, which lets kRows be constexpr.
struct Row
{
    const char16_t *key;
    const char16_t *fr;
    const char16_t *en;
    const char16_t *es;
    const char16_t *ar;
};

// One row per label, every language filled.
// Kept out of clang-format: one text per line, in the order of the columns.
// clang-format off
constexpr Row kRows[] = {
    {u"title",
     u"Mises à jour",
     u"Updates",
     u"Actualizaciones",
     u"التحديثات"},
    {u"installedVersion",
     u"Version installée",
     u"Installed version",
     u"Versión instalada",
     u"الإصدار المثبت"},
    {u"latestVersion",
     u"Dernière version disponible",
     u"Latest available version",
     u"Última versión disponible",
     u"أحدث إصدار متاح"},
    {u"installed",
     u"Installée",
     u"Installed",
     u"Instalada",
     u"مثبت"},
    {u"upToDate",
     u"Votre application est à jour.",
     u"Your application is up to date.",
     u"Su aplicación está actualizada.",
     u"تطبيقك محدث."},
    {u"updateAvailable",
     u"Mise à jour disponible",
     u"Update available",
     u"Actualización disponible",
     u"يتوفر تحديث"},
    {u"downloadAndInstall",
     u"Télécharger et installer",
     u"Download and install",
     u"Descargar e instalar",
     u"تنزيل وتثبيت"},
    {u"downloading",
     u"Téléchargement de la mise à jour…",
     u"Downloading update…",
     u"Descargando la actualización…",
     u"جارٍ تنزيل التحديث…"},
    {u"openingInstaller",
     u"Ouverture de l’installateur…",
     u"Opening the installer…",
     u"Abriendo el instalador…",
     u"جارٍ فتح المثبّت…"},
    {u"installAction",
     u"Installer",
     u"Install",
     u"Instalar",
     u"تثبيت"},
    {u"installNow",
     u"Installer maintenant",
     u"Install now",
     u"Instalar ahora",
     u"تثبيت الآن"},
    {u"retry",
     u"Réessayer",
     u"Retry",
     u"Reintentar",
     u"إعادة المحاولة"},
    {u"checkFailed",
     u"Impossible de vérifier les mises à jour.",
     u"Unable to check for updates.",
     u"No se han podido buscar actualizaciones.",
     u"تعذر التحقق من التحديثات."},
    {u"autoInstallUnavailable",
     u"Installation automatique non disponible sur cet appareil.",
     u"Automatic installation is not available on this device.",
     u"La instalación automática no está disponible en este dispositivo.",
     u"التثبيت التلقائي غير متاح على هذا الجهاز."},
    {u"downloadedFiles",
     u"APK téléchargés",
     u"Downloaded APKs",
     u"APK descargados",
     u"ملفات APK التي تم تنزيلها"},
    {u"noDownloadedFile",
     u"Aucun APK téléchargé pour le moment.",
     u"No APK downloaded yet.",
     u"Ningún APK descargado por el momento.",
     u"لا يوجد ملف APK تم تنزيله حتى الآن."},
    {u"delete",
     u"Supprimer",
     u"Delete",
     u"Eliminar",
     u"حذف"},
    {u"deleteConfirmTitle",
     u"Supprimer ce téléchargement ?",
     u"Delete this download?",
     u"¿Eliminar esta descarga?",
     u"حذف هذا التنزيل؟"},
    {u"deleteConfirmBody",
     u"Le fichier sera supprimé de l’appareil. Vous pourrez le télécharger à nouveau.",
     u"The file will be removed from the device. You can download it again.",
     u"El archivo se eliminará del dispositivo. Podrá volver a descargarlo.",
     u"سيُحذف الملف من الجهاز. يمكنك تنزيله مرة أخرى."},
    {u"versionHistory",
     u"Historique des versions",
     u"Version history",
     u"Historial de versiones",
     u"سجل الإصدارات"},
    {u"noPublishedVersion",
     u"Aucune version publiée.",
     u"No published version.",
     u"Ninguna versión publicada.",
     u"لا يوجد إصدار منشور."},
    {u"close",
     u"Fermer",
     u"Close",
     u"Cerrar",
     u"إغلاق"},
    {u"cancel",
     u"Annuler",
     u"Cancel",
     u"Cancelar",
     u"إلغاء"},
    {u"downloadedFile",
     u"APK téléchargé",
     u"Downloaded APK",
     u"APK descargado",
     u"ملف APK تم تنزيله"},
    {u"versionPrefix",
     u"Version",
     u"Version",
     u"Versión",
     u"الإصدار"},
    {u"refresh",
     u"Actualiser",
     u"Refresh",
     u"Actualizar",
     u"تحديث"},
    {u"corruptDownload",
     u"Le fichier téléchargé est incomplet ou corrompu. Téléchargez-le à nouveau.",
     u"The downloaded file is incomplete or corrupted. Download it again.",
     u"El archivo descargado está incompleto o dañado. Vuelva a descargarlo.",
     u"ملف التنزيل غير مكتمل أو تالف. يرجى تنزيله مرة أخرى."},
    {u"updateWindow",
     u"Fenêtre de mise à jour",
     u"Update window",
     u"Ventana de actualización",
     u"نافذة التحديث"},

    {u"finishingWork",
     u"Envoi des commandes et impressions en attente…",
     u"Sending the pending orders and prints…",
     u"Enviando los pedidos e impresiones pendientes…",
     u"جارٍ إرسال الطلبات والمطبوعات المعلقة…"},
    {u"printingBusy",
     u"Une impression est en cours. Réessayez dans un instant.",
     u"A print is in progress. Try again in a moment.",
     u"Hay una impresión en curso. Vuelva a intentarlo en un momento.",
     u"الطباعة جارية. أعد المحاولة بعد قليل."},
    {u"unverifiable",
     u"Ce fichier n’a pas d’empreinte SHA-256 publiée : il ne peut pas être installé.",
     u"This file has no published SHA-256 digest: it cannot be installed.",
     u"Este archivo no tiene huella SHA-256 publicada: no se puede instalar.",
     u"لا توجد بصمة SHA-256 منشورة لهذا الملف: لا يمكن تثبيته."},
};
// clang-format on

QString normalizedLanguage(const QString &code)
{
    // The comparison is exact and case-sensitive: "en" stays "en", but "en-US" or "EN" becomes
    // French.
    if (code == QLatin1String("ar") || code == QLatin1String("en") || code == QLatin1String("es"))
        return code;
    return QStringLiteral("fr");
}

QString column(const Row &row, const QString &language)
{
    if (language == QLatin1String("ar"))
        return QString::fromUtf16(row.ar);
    if (language == QLatin1String("en"))
        return QString::fromUtf16(row.en);
    if (language == QLatin1String("es"))
        return QString::fromUtf16(row.es);
    // Any code other than the three tested ones falls back to the French column.
    return QString::fromUtf16(row.fr);
}

// The text for each language code: ar, en, es, otherwise French.
QString byLanguage(const QString &language, const char16_t *fr, const char16_t *en, const char16_t *es,
                   const char16_t *ar)
{
    // Reuses column() with an empty key, so the built texts follow the same language choice as the
    // table.
    return column(Row{u"", fr, en, es, ar}, language);
}

} // namespace

UpdateLabels UpdateLabels::forLocale(const QString &code)
{
    return UpdateLabels(normalizedLanguage(code));
}

QStringList UpdateLabels::keys()
{
    QStringList keys;
    // Only stored keys are listed; urgentTitle is built and does not appear.
    for (const Row &row : kRows)
        keys.append(QString::fromUtf16(row.key));
    return keys;
}

QString UpdateLabels::t(const QString &key) const
{
    // The first row whose key matches wins.
    for (const Row &row : kRows) {
        if (QStringView(row.key) == key)
            return column(row, m_language);
    }
    // An unknown key comes back unchanged: t("missing") returns "missing".
    return key;
}

QVariantMap UpdateLabels::toVariantMap() const
{
    QVariantMap map;
    for (const Row &row : kRows)
        map.insert(QString::fromUtf16(row.key), column(row, m_language));
    // urgentTitle is added because it is not in the table. urgentBody and pendingOrders need a
    // number, so QML cannot get them from this map.
    map.insert(QStringLiteral("urgentTitle"), urgentTitle());
    return map;
}

QString UpdateLabels::urgentTitle() const
{
    return byLanguage(m_language, u"Mise à jour urgente", u"Urgent update", u"Actualización urgente", u"تحديث عاجل");
}

QString UpdateLabels::urgentBody(qint64 seconds) const
{
    // QString::number gives plain digits in every language: with 42 the English text is "Urgent
    // update in 42 s. You can finish the current operation."
    const QString n = QString::number(seconds);
    if (m_language == QLatin1String("ar"))
        return QStringLiteral(u"تحديث عاجل خلال ") + n + QStringLiteral(u" ث. يمكنك إكمال العملية الجارية.");
    if (m_language == QLatin1String("en"))
        return QStringLiteral("Urgent update in ") + n + QStringLiteral(" s. You can finish the current operation.");
    if (m_language == QLatin1String("es"))
        return QStringLiteral(u"Actualización urgente en ") + n
            + QStringLiteral(u" s. Puede terminar la operación en curso.");
    return QStringLiteral(u"Mise à jour urgente dans ") + n
        + QStringLiteral(u" s. Vous pouvez terminer l’opération en cours.");
}

QString UpdateLabels::embedded(const QString &version) const
{
    // Outside Arabic the version is returned unchanged.
    return isRtl() ? QChar(0x2066) + version + QChar(0x2069) : version;
}

QString UpdateLabels::pendingOrders(int count) const
{
    // The count is inserted in parentheses between the two halves of each sentence.
    const QString n = QString::number(count);
    if (m_language == QLatin1String("ar"))
        return QStringLiteral(u"تعذر التثبيت: طلبات لم تُرسل بعد إلى الخادم (") + n
            + QStringLiteral(u"). أعد الاتصال بالخادم ثم أعد المحاولة.");
    if (m_language == QLatin1String("en"))
        return QStringLiteral("Cannot install: orders not sent to the server yet (") + n
            + QStringLiteral("). Restore the connection, then retry.");
    if (m_language == QLatin1String("es"))
        return QStringLiteral(u"No se puede instalar: pedidos aún no enviados al servidor (") + n
            + QStringLiteral(u"). Restablezca la conexión y vuelva a intentarlo.");
    return QStringLiteral(u"Installation impossible : commandes pas encore envoyées au serveur (") + n
        + QStringLiteral(u"). Rétablissez la connexion, puis réessayez.");
}
