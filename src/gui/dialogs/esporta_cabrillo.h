#pragma once
// The Cabrillo export window: the operator fills in the header, and Generate asks for the
// path, writes the contacts it was given and opens the file.

#include "core/cabrillo_writer.h"
#include "core/qso.h"

#include <QDialog>
#include <QHash>

#include <functional>

class QComboBox;
class QLineEdit;
class QVBoxLayout;

namespace ludrano {

class EsportaCabrilloDialog : public QDialog {
    Q_OBJECT

public:
    // qsos: the contacts to write (only read); callsign_stazione: the sidebar's station
    // callsign, for the starting texts; filepath: the open log, for the proposed name.
    // Uso::Editor is the log editor's form: smaller, with a Cancel button, and the file is
    // reported but not opened.
    enum class Uso { Finestra, Editor };
    EsportaCabrilloDialog(QsoList qsos, const QString& callsign_stazione, const QString& filepath,
                          QWidget* parent = nullptr, Uso uso = Uso::Finestra);

    // Adds one labelled entry row to the scrolling area and returns the entry.
    QLineEdit* add_field(const QString& lbl, const QString& predefinito, const QString& ph);
    // The Generate button: checks the callsign, asks for the path, writes, reports.
    void genera_cbr();
    // The list that must still hold every contact when Generate writes (none: it has gone);
    // a contact that left it meanwhile stops the export with a message.
    void richiedi_presenti(std::function<const QsoList*()> dove) { m_dove = std::move(dove); }

    // The entry of a header tag ("CALLSIGN", "CLUB", ...), and the contest choice.
    QLineEdit* campo(const QString& tag) const { return m_campi.value(tag); }
    QComboBox* contest() const { return m_contest; }
    // The header as the form holds it now.
    cabrillo::Intestazione intestazione() const;

protected:
    void showEvent(QShowEvent* e) override;

private:
    QsoList m_qsos;
    std::function<const QsoList*()> m_dove;
    QString m_filepath;
    Uso m_uso = Uso::Finestra;
    QVBoxLayout* m_righe = nullptr;
    QHash<QString, QLineEdit*> m_campi;
    QComboBox* m_contest = nullptr;
};

} // namespace ludrano
