/*
 * Drives the printer settings page. On open, one coroutine reads every stored printer setting;
 * most of them go to the printers part, and the page keeps the label mode, language and Arabic
 * font size itself. save() checks state and permission, then writes the label settings and both
 * print modes in order, reports the result and asks the page to close. The two child view models
 * use the page's services and forward their messages through it; closing the page closes them too.
 */
#include "ui/label_settings_view_model.h"

#include "core/session_store.h"
#include "ui/settings_choices.h"

#include <QVariantMap>

#include <exception>

using SettingsChoices::choice;
using SettingsChoices::messageOf;

// m_search is built from m_printers, so m_printers must stay declared before it in the class.
LabelSettingsViewModel::LabelSettingsViewModel(QObject *parent) : PageViewModel(parent), m_search(m_printers)
{
    // Any app-state change re-notifies every property bound to changed, which includes modeHint.
    connect(this, &PageViewModel::appStateChanged, this, &LabelSettingsViewModel::changed);
    // The parts work with the page's services and speak through its messages.
    connect(this, &ScreenViewModel::servicesChanged, this, [this] {
        m_printers.setServices(services());
        m_search.setServices(services());
    });
    for (ScreenViewModel *part : std::initializer_list<ScreenViewModel *>{&m_printers, &m_search})
        connect(part, &ScreenViewModel::message, this, &ScreenViewModel::message);
    connect(&m_search, &PrinterSearchViewModel::discoveredPrintersFound, this,
            &LabelSettingsViewModel::discoveredPrintersFound);
    // setLabelMode ignores this call when the mode is already local.
    connect(&m_printers, &PrinterSettingsViewModel::imported, this, [this] { setLabelMode(QStringLiteral("local")); });
}

void LabelSettingsViewModel::opened()
{
    // The task is not awaited; results arrive later through changed.
    _load();
}

void LabelSettingsViewModel::closed()
{
    m_printers.close();
    m_search.close();
}

QCoro::Task<> LabelSettingsViewModel::_load()
{
    // The guard tells whether the page was destroyed during one of the awaits.
    const QPointer<LabelSettingsViewModel> self(this);
    SessionStore &session = services()->session();
    PrinterSettingsViewModel::Loaded loaded;
    std::optional<QString> failure;
    // The reads run one after another, and the first failure skips the rest. In that case nothing
    // is applied.
    try {
        loaded.settings = co_await session.labelPrinterSettings();
        loaded.preparationMode = co_await session.preparationPrintMode();
        loaded.receiptMode = co_await session.receiptPrintMode();
        loaded.serverHost = co_await session.serverPrinterHost();
        loaded.serverPort = co_await session.serverPrinterPort();
        loaded.serverWidth = co_await session.serverPrinterWidth();
        loaded.serverPrinters = co_await session.serverPrinters();
    } catch (const std::exception &error) {
        failure = messageOf(error);
    }
    if (!self || self->isClosed())
        co_return;
    if (failure) {
        // Without the stored values there is nothing to edit: saving would overwrite them.
        m_loadError = *failure;
        emit changed();
        co_return;
    }
    // Installed printers are asked for only after every stored value was read.
    loaded.windowsPrinters = services()->installedPrinters();
    m_labelMode = loaded.settings.mode;
    m_language = loaded.settings.language;
    m_arabicFontSize = loaded.settings.arabicFontSize;
    m_printers.load(loaded);
    // m_loaded is what unlocks save(). After a load error it stays false.
    m_loaded = true;
    emit changed();
}

void LabelSettingsViewModel::setLabelMode(const QString &mode)
{
    // Values other than local and agent are dropped silently, and an unchanged mode emits nothing.
    if ((mode != QLatin1String("local") && mode != QLatin1String("agent")) || mode == m_labelMode)
        return;
    m_labelMode = mode;
    emit changed();
}

QString LabelSettingsViewModel::modeHint() const
{
    return localMode() ? strings().labelLocalHint() : strings().labelAgentHint();
}

QVariantList LabelSettingsViewModel::languageChoices() const
{
    return {choice(QStringLiteral("fr"), QStringLiteral("Français")),
            choice(QStringLiteral("ar"), QStringLiteral("العربية")),
            choice(QStringLiteral("en"), QStringLiteral("English"))};
}

int LabelSettingsViewModel::languageIndex() const
{
    static const QStringList codes{QStringLiteral("fr"), QStringLiteral("ar"), QStringLiteral("en")};
    // Gives -1 when the stored code is not fr, ar or en.
    return int(codes.indexOf(m_language));
}

void LabelSettingsViewModel::chooseLanguage(int index)
{
    const QVariantList choices = languageChoices();
    // Out-of-range indices are ignored. The code is read from the same list languageChoices
    // returns, so index and code stay aligned.
    if (index < 0 || index >= choices.size())
        return;
    m_language = choices.at(index).toMap().value(QStringLiteral("value")).toString();
    emit changed();
}

LabelPrinterSettings LabelSettingsViewModel::settingsToSave() const
{
    // Starts from the local printer's connection fields, then overwrites the label-specific ones.
    LabelPrinterSettings settings = m_printers.localPrinter();
    settings.mode = m_labelMode;
    settings.language = m_language;
    settings.arabicFontSize = m_arabicFontSize; // as loaded: the page has no control for it
    return settings;
}

void LabelSettingsViewModel::save()
{
    // Refused until the load has finished, while another save runs, after the page closed, or
    // without the settings-access permission.
    if (!m_loaded || m_saving || isClosed()
        || !permitted([](const WaiterProfile &profile) { return profile.canAccessSettings; }))
        return;
    _save();
}

QCoro::Task<> LabelSettingsViewModel::_save()
{
    const QPointer<LabelSettingsViewModel> self(this);
    // m_saving is set before any await, so a second save() in the meantime is refused.
    m_saving = true;
    emit changed();
    SessionStore &session = services()->session();
    // The values are taken before the first await, so edits made while saving do not change what
    // is written.
    const LabelPrinterSettings settings = settingsToSave();
    const QString preparationMode = m_printers.preparationMode();
    const QString receiptMode = m_printers.receiptMode();
    std::optional<QString> failure;
    try {
        // The writes run in order, and a failure stops the later ones. Earlier writes may already
        // be stored when a message is shown.
        co_await session.setLabelPrinterSettings(settings);
        co_await session.setPreparationPrintMode(preparationMode);
        co_await session.setReceiptPrintMode(receiptMode);
    } catch (const std::exception &error) {
        failure = messageOf(error);
    }
    // Once the page is closed or destroyed, no message is shown and no close is requested.
    if (!self || self->isClosed())
        co_return;
    m_saving = false;
    emit changed();
    if (failure) {
        showMessage(*failure);
        co_return;
    }
    // On success, the save string is shown as the message before the page is asked to close.
    showMessage(strings().save());
    emit closeRequested();
}
