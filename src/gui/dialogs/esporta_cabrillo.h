#pragma once
// The Cabrillo export window: the operator fills in the header, and Generate asks for the
// path, writes the contacts it was opened on as they are once the path is confirmed, and
// opens the file.

#include "core/cabrillo_writer.h"
#include "core/contatti_del_comando.h"
#include "core/qso.h"

#include <QDialog>
#include <QHash>

class QComboBox;
class QLineEdit;
class QVBoxLayout;

namespace ludrano {

class EsportaCabrilloDialog : public QDialog {
    Q_OBJECT

public:
    // contatti: what to write (only read), taken when Generate's path is confirmed;
    // callsign_stazione: the sidebar's station callsign, for the starting texts; filepath: the
    // open log, for the proposed name. Uso::Editor is the log editor's form: smaller, with a
    // Cancel button, and the file is reported but not opened.
    enum class Uso { Finestra, Editor };
    EsportaCabrilloDialog(ContattiDelComando contatti, const QString& callsign_stazione, const QString& filepath,
                          QWidget* parent = nullptr, Uso uso = Uso::Finestra);

    // Adds one labelled entry row to the scrolling area and returns the entry.
    QLineEdit* add_field(const QString& lbl, const QString& predefinito, const QString& ph);
    // The Generate button: checks the callsign, asks for the path, writes, reports. A picked
    // contact that left its list meanwhile (or a list that has gone) stops it with a message.
    void genera_cbr();

    // The entry of a header tag ("CALLSIGN", "CLUB", ...), and the contest choice.
    QLineEdit* campo(const QString& tag) const { return m_campi.value(tag); }
    QComboBox* contest() const { return m_contest; }
    // The header as the form holds it now.
    cabrillo::Intestazione intestazione() const;

protected:
    void showEvent(QShowEvent* e) override;

private:
    ContattiDelComando m_contatti;
    QString m_filepath;
    Uso m_uso = Uso::Finestra;
    QVBoxLayout* m_righe = nullptr;
    QHash<QString, QLineEdit*> m_campi;
    QComboBox* m_contest = nullptr;
};

} // namespace ludrano
