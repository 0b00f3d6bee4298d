#pragma once

#include "printing/label_printer_settings.h"
#include "ui/page_view_model.h"
#include "ui/printer_search_view_model.h"
#include "ui/printer_settings_view_model.h"

#include <QCoro/QCoroTask>
#include <QVariantList>

// The printer settings page: it loads the stored settings once, holds the label settings (print
// mode and language), and saves everything, then asks the page to close. The local printer, the
// print modes and the imported printers are `printers`; the searches and test prints are
// `search`. Their messages are the page's. Nothing is stored until save().
class LabelSettingsViewModel : public PageViewModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    Q_PROPERTY(QString loadError READ loadError NOTIFY changed)
    Q_PROPERTY(QString labelMode READ labelMode WRITE setLabelMode NOTIFY changed)
    Q_PROPERTY(bool localMode READ localMode NOTIFY changed)
    Q_PROPERTY(QString modeHint READ modeHint NOTIFY changed)
    Q_PROPERTY(QVariantList languageChoices READ languageChoices CONSTANT)
    Q_PROPERTY(int languageIndex READ languageIndex NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(PrinterSettingsViewModel *printers READ printers CONSTANT)
    Q_PROPERTY(PrinterSearchViewModel *search READ search CONSTANT)

public:
    explicit LabelSettingsViewModel(QObject *parent = nullptr);

    [[nodiscard]] bool loaded() const { return m_loaded; }
    [[nodiscard]] QString loadError() const { return m_loadError; }

    [[nodiscard]] QString labelMode() const { return m_labelMode; }
    // "local" or "agent"; any other value is ignored. The connection block keeps its values.
    void setLabelMode(const QString &mode);
    [[nodiscard]] bool localMode() const { return m_labelMode == QLatin1String("local"); }
    [[nodiscard]] QString modeHint() const;

    // Rows of the drop-down: value and text.
    [[nodiscard]] QVariantList languageChoices() const;
    [[nodiscard]] int languageIndex() const;
    [[nodiscard]] bool saving() const { return m_saving; }

    [[nodiscard]] PrinterSettingsViewModel *printers() { return &m_printers; }
    [[nodiscard]] const PrinterSettingsViewModel *printers() const { return &m_printers; }
    [[nodiscard]] PrinterSearchViewModel *search() { return &m_search; }
    [[nodiscard]] const PrinterSearchViewModel *search() const { return &m_search; }

    // The settings as save() stores them.
    [[nodiscard]] LabelPrinterSettings settingsToSave() const;

    Q_INVOKABLE void chooseLanguage(int index);
    Q_INVOKABLE void save();

signals:
    void changed();
    // The scan found printers: the page lists them in a dialog.
    void discoveredPrintersFound();
    // Saved: the page closes.
    void closeRequested();

protected:
    void opened() override;
    void closed() override;

private:
    QCoro::Task<> _load();
    QCoro::Task<> _save();

    PrinterSettingsViewModel m_printers;
    PrinterSearchViewModel m_search;
    bool m_loaded = false;
    QString m_loadError;
    QString m_labelMode = QStringLiteral("local");
    QString m_language = QStringLiteral("fr");
    int m_arabicFontSize = 36;
    bool m_saving = false;
};
