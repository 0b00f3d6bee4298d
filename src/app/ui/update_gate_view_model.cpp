/*
 * Bridges the update gate to QML. The four input setters store their value and, once the gate
 * exists, pass it on, so start can hand all stored inputs to the gate at creation, whatever order
 * they arrived in. The gate is created at most once, as a child of this object, and its changed
 * signal is forwarded. Each read-only property is derived on read from the gate's state and gives
 * an empty or default value while no gate exists.
 */
#include "ui/update_gate_view_model.h"

#include "update/update_environment.h"
#include "update/update_gate.h"
#include "update/update_texts.h"

#include <QJsonObject>

UpdateGateViewModel::UpdateGateViewModel(QObject *parent) : QObject(parent)
{ }

UpdateGateViewModel::~UpdateGateViewModel()
{
    if (m_gate)
        m_gate->close();
}

UpdateGate *UpdateGateViewModel::gate() const
{
    return m_gate;
}

void UpdateGateViewModel::setServices(UpdateServices *services)
{
    if (m_services == services)
        return;
    m_services = services;
    emit inputsChanged();
}

void UpdateGateViewModel::setSettings(const QVariantMap &settings)
{
    if (m_settings == settings)
        return;
    m_settings = settings;
    // Settings feed no read-only property here, so only inputsChanged is emitted.
    if (m_gate)
        m_gate->setSettings(QJsonObject::fromVariantMap(m_settings));
    emit inputsChanged();
}

void UpdateGateViewModel::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    if (m_gate)
        m_gate->setBusy(busy);
    emit inputsChanged();
    // changed is emitted too because installEnabled depends on m_busy.
    emit changed();
}

void UpdateGateViewModel::setLocale(const QString &locale)
{
    if (m_locale == locale)
        return;
    m_locale = locale;
    if (m_gate)
        m_gate->setLabels(UpdateLabels::forLocale(locale));
    emit inputsChanged();
    // changed is emitted too because labels and detailsTitle depend on the locale.
    emit changed();
}

void UpdateGateViewModel::start()
{
    // Returns without effect when services or their environment are missing. setServices does not
    // call start, so start has to be called again once services arrive.
    if (m_gate || !m_services || !m_services->environment())
        return;
    m_gate = new UpdateGate(*m_services->environment(), this);
    m_gate->setSettings(QJsonObject::fromVariantMap(m_settings));
    m_gate->setBusy(m_busy);
    m_gate->setLabels(UpdateLabels::forLocale(m_locale));
    connect(m_gate, &UpdateGate::changed, this, &UpdateGateViewModel::changed);
    m_gate->start();
    emit changed();
}

void UpdateGateViewModel::install()
{
    // installEnabled is false while busy, so the banner's install button does nothing then.
    if (m_gate && installEnabled())
        m_gate->install();
}

void UpdateGateViewModel::retry()
{
    if (m_gate)
        m_gate->retry();
}

void UpdateGateViewModel::runDetailsAction()
{
    // The dialog's install button works also while the application is busy.
    const QString action = detailsAction();
    if (!m_gate)
        return;
    if (action == QLatin1String("install"))
        m_gate->install();
    else if (action == QLatin1String("retry"))
        m_gate->retry();
}

QVariantMap UpdateGateViewModel::labels() const
{
    return UpdateLabels::forLocale(m_locale).toVariantMap();
}

QColor UpdateGateViewModel::bannerColor() const
{
    // Built from a fresh UpdateAppConfig each read; the config holds the color as an RGBA value.
    return QColor::fromRgba(UpdateAppConfig().bannerColor);
}

bool UpdateGateViewModel::bannerVisible() const
{
    // The banner shows only while the gate's state holds a release, which lets the other getters
    // dereference release after this check.
    return m_gate && m_gate->state().release.has_value();
}

QString UpdateGateViewModel::bannerText() const
{
    return m_gate ? m_gate->bannerMessage() : QString();
}

QString UpdateGateViewModel::bannerIcon() const
{
    return m_gate && m_gate->state().file ? QStringLiteral("downloadDone") : QStringLiteral("update");
}

QString UpdateGateViewModel::trailing() const
{
    // Checked in precedence order. A running download wins over installing, a held file wins over
    // an error, and the countdown shows only for an urgent release with none of these. For
    // example, downloading with an error set gives "progress".
    if (!bannerVisible())
        return {};
    const UpdateGate::State &state = m_gate->state();
    if (state.downloading)
        return QStringLiteral("progress");
    if (state.installing)
        return QStringLiteral("spinner");
    if (state.file)
        return QStringLiteral("install");
    if (state.error)
        return QStringLiteral("retry");
    if (state.release->urgent)
        return QStringLiteral("countdown");
    return {};
}

double UpdateGateViewModel::progress() const
{
    return m_gate ? m_gate->state().progress : 0.0;
}

bool UpdateGateViewModel::downloading() const
{
    return m_gate && m_gate->state().downloading;
}

QString UpdateGateViewModel::countdownText() const
{
    // For example, a remaining of 30 gives "30 s".
    return m_gate ? QString::number(m_gate->state().remaining) + QStringLiteral(" s") : QString();
}

QString UpdateGateViewModel::detailsTitle() const
{
    const UpdateLabels labels = UpdateLabels::forLocale(m_locale);
    // bannerVisible is checked first, so release is dereferenced only when present.
    const bool urgent = bannerVisible() && m_gate->state().release->urgent;
    return urgent ? labels.urgentTitle() : labels.updateAvailable();
}

QString UpdateGateViewModel::progressText() const
{
    return UpdateTexts::percent(progress());
}

QString UpdateGateViewModel::errorText() const
{
    return m_gate ? m_gate->errorText() : QString();
}

QString UpdateGateViewModel::detailsAction() const
{
    // Unlike trailing, a running download or install does not hide the action: a held file gives
    // "install" even then.
    if (!bannerVisible())
        return {};
    if (m_gate->state().file)
        return QStringLiteral("install");
    if (m_gate->state().error)
        return QStringLiteral("retry");
    return {};
}
